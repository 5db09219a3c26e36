# Installs the build into an empty prefix: exactly orv, its manual page, the module, its
# guide (with the documentation) and the Blender add-on arrive, the module's guide lies where
# the module looks for it, and the installed orv finds the installed module.
file(REMOVE_RECURSE ${PREFIX})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD} --prefix ${PREFIX}
                RESULT_VARIABLE rc OUTPUT_QUIET)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "cmake --install failed (${rc})")
endif()
file(GLOB_RECURSE installed RELATIVE ${PREFIX} ${PREFIX}/*)
list(SORT installed)
file(GLOB_RECURSE pictures RELATIVE ${GUIDE} ${GUIDE}/orvmorvandel-guide/*)
set(expected ${BINDIR}/orv ${MANDIR}/man1/orv.1 ${LIBDIR}/liborvmorvandel.so
             ${DOCDIR}/liborvmorvandel.html)
foreach(picture ${pictures})
  list(APPEND expected ${DOCDIR}/${picture})
endforeach()
set(addon ${DATADIR}/orv-morvandel/blender)
list(APPEND expected ${addon}/orv_morvandel.zip)
foreach(source __init__.py _locations.py face_frame.py module.py texture.py)
  list(APPEND expected ${addon}/orv_morvandel/${source})
endforeach()
list(SORT expected)
if(NOT installed STREQUAL expected)
  message(FATAL_ERROR "installed [${installed}], expected [${expected}]")
endif()
# The module looks for its guide in the documentation folder seen from its own folder.
if(NOT EXISTS ${PREFIX}/${LIBDIR}/${GUIDE_FROM_MODULE}/liborvmorvandel.html)
  message(FATAL_ERROR "no guide at ${GUIDE_FROM_MODULE} from the installed module")
endif()
# The manual page describes every command.
file(READ ${PREFIX}/${MANDIR}/man1/orv.1 manual)
foreach(command info convert guess texture batch dialog)
  if(NOT manual MATCHES "\n\\.SS ${command}\n")
    message(FATAL_ERROR "the manual page has no section for ${command}")
  endif()
endforeach()
# Without a display the module ends the run at once, as not accepted.
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=DISPLAY --unset=WAYLAND_DISPLAY
                        --unset=QT_QPA_PLATFORM ${PREFIX}/${BINDIR}/orv dialog
                ERROR_VARIABLE said OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT said MATCHES "DLLInitialization returned")
  message(FATAL_ERROR "the installed orv did not run the installed module: ${said}")
endif()
file(REMOVE_RECURSE ${PREFIX})

# Installs the build into an empty prefix: exactly orv, its manual page, the module and the
# shared object of its decomposition, the guide (with the documentation) and the Blender
# add-on arrive, the module's guide lies where the module looks for it, and the installed orv
# finds the installed module and the installed decomposition.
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
             ${LIBDIR}/liborvmorvandel-svd.so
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
# The installed orv builds a texture: it loads the installed decomposition, not the build's.
set(work ${PREFIX}/../install-texture)
file(REMOVE_RECURSE ${work})
file(MAKE_DIRECTORY ${work})
execute_process(COMMAND ${SAMPLE} ${work}/photo.jpg OUTPUT_VARIABLE printed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT printed MATCHES "corners: ([^\n]+)")
  message(FATAL_ERROR "the sample photograph was not written: ${printed}")
endif()
separate_arguments(corners UNIX_COMMAND "${CMAKE_MATCH_1}")
execute_process(COMMAND ${CMAKE_COMMAND} -E env --unset=LD_LIBRARY_PATH
                        ${PREFIX}/${BINDIR}/orv texture ${work}/photo.jpg --corners ${corners}
                        --size 64x64 -o ${work}/texture.jpg
                ERROR_VARIABLE said OUTPUT_QUIET RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT EXISTS ${work}/texture.jpg)
  message(FATAL_ERROR "the installed orv built no texture: ${said}")
endif()
file(REMOVE_RECURSE ${work})
file(REMOVE_RECURSE ${PREFIX})

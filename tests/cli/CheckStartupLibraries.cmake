# orv and the module load libtiff, libheif, libwebp and OpenCV's core only when a job needs
# them: neither binary lists them as needed, and `orv --help` and `orv info` of a JPEG load
# none of them, while `orv texture` (the homography) does load OpenCV, so that a check that
# has stopped seeing the loads cannot pass; and an orv whose decomposition library is missing
# says so.
#   cmake -DORV=<orv> -DMODULE=<module> -DSAMPLE=<orv_sample_photo> -DSCRATCH=<folder>
#         -P CheckStartupLibraries.cmake
cmake_minimum_required(VERSION 3.25)
set(deferred "libtiff|libheif|libwebp|libopencv")

foreach(binary ${ORV} ${MODULE})
  execute_process(COMMAND objdump -p ${binary} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "objdump failed on ${binary}")
  endif()
  string(REGEX MATCHALL "NEEDED +[^\n]+" needed "${headers}")
  foreach(entry ${needed})
    if(entry MATCHES "${deferred}")
      message(FATAL_ERROR "${binary} links what it should load on first use: ${entry}")
    endif()
  endforeach()
endforeach()

file(REMOVE_RECURSE ${SCRATCH})
file(MAKE_DIRECTORY ${SCRATCH})
execute_process(COMMAND ${SAMPLE} ${SCRATCH}/photo.jpg OUTPUT_VARIABLE printed RESULT_VARIABLE rc)
if(NOT rc EQUAL 0 OR NOT printed MATCHES "corners: ([^\n]+)")
  message(FATAL_ERROR "the sample photograph was not written: ${printed}")
endif()
separate_arguments(corners UNIX_COMMAND "${CMAKE_MATCH_1}")

# The libraries a run of orv loads, as the dynamic linker reports them.
function(loaded_by out)
  execute_process(COMMAND ${CMAKE_COMMAND} -E env LD_DEBUG=files ${ORV} ${ARGN}
                  OUTPUT_QUIET ERROR_VARIABLE trace RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "orv ${ARGN} failed (${rc})")
  endif()
  string(REGEX MATCHALL "file=[^ ]+ +\\[0\\]; +(needed|dynamically loaded) by" loads "${trace}")
  if(NOT loads)
    message(FATAL_ERROR "no loads reported for orv ${ARGN}")
  endif()
  set(${out} "${loads}" PARENT_SCOPE)
endfunction()

foreach(job "--help" "info;${SCRATCH}/photo.jpg")
  loaded_by(loads ${job})
  foreach(load ${loads})
    if(load MATCHES "${deferred}")
      message(FATAL_ERROR "orv ${job} loaded ${load}")
    endif()
  endforeach()
endforeach()
loaded_by(loads texture ${SCRATCH}/photo.jpg --corners ${corners} --size 32x32
          -o ${SCRATCH}/texture.jpg)
if(NOT loads MATCHES "libopencv_core")
  message(FATAL_ERROR "orv texture did not report loading OpenCV: ${loads}")
endif()

# An orv without the shared object beside it (a broken installation) names what is missing.
file(COPY ${ORV} DESTINATION ${SCRATCH}/lone)
get_filename_component(name ${ORV} NAME)
execute_process(COMMAND ${SCRATCH}/lone/${name} texture ${SCRATCH}/photo.jpg --corners ${corners}
                        --size 32x32 -o ${SCRATCH}/lone.jpg
                OUTPUT_QUIET ERROR_VARIABLE said RESULT_VARIABLE rc)
if(NOT rc EQUAL 1 OR NOT said MATCHES "texture construction failed[^\n]*: liborvmorvandel-svd[.]so: ")
  message(FATAL_ERROR "a lone orv texture gave ${rc}: ${said}")
endif()
file(REMOVE_RECURSE ${SCRATCH})

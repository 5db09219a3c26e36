# Third-party libraries, all from Debian 12.
find_package(Threads REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
# HEIC and AVIF through libheif, WebP through libwebp and its demuxer (animations, chunks).
find_package(PkgConfig REQUIRED)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)

# The name a shared library is loaded by at run time (its SONAME), read from the file
# `pattern` matches in `libraries` (a list of full paths, as pkg-config's results give).
function(orv_library_soname out libraries pattern)
  set(file "")
  foreach(library ${libraries})
    get_filename_component(name ${library} NAME)
    if(name MATCHES "${pattern}")
      set(file ${library})
    endif()
  endforeach()
  if(file STREQUAL "")
    message(FATAL_ERROR "no library matching ${pattern} in [${libraries}]")
  endif()
  execute_process(COMMAND ${CMAKE_OBJDUMP} -p ${file} OUTPUT_VARIABLE headers RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0 OR NOT headers MATCHES "SONAME +([^ \n]+)")
    message(FATAL_ERROR "no SONAME read from ${file}")
  endif()
  set(${out} ${CMAKE_MATCH_1} PARENT_SCOPE)
endfunction()

# The TIFF, HEIF and WebP readers (and the TIFF writer) load these libraries when they first
# read such a file.
orv_library_soname(ORV_LIBTIFF_SONAME "${TIFF_LIBRARIES}" "^libtiff\\.")
orv_library_soname(ORV_LIBHEIF_SONAME "${HEIF_LINK_LIBRARIES}" "^libheif\\.")
orv_library_soname(ORV_LIBWEBP_SONAME "${WEBP_LINK_LIBRARIES}" "^libwebp\\.")
orv_library_soname(ORV_LIBWEBPDEMUX_SONAME "${WEBP_LINK_LIBRARIES}" "^libwebpdemux\\.")

# OpenCV's core ships no CMake package file on its own: find its header and library directly.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIBRARY opencv_core REQUIRED)
add_library(orv_opencv_core INTERFACE)
target_include_directories(orv_opencv_core SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(orv_opencv_core INTERFACE ${OPENCV_CORE_LIBRARY})

find_package(nlohmann_json 3 REQUIRED)

# The window side: Qt 6 Widgets (QtTest for the widget tests is found with the tests).
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)

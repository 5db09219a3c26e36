# Third-party libraries, all from Debian 12.
find_package(Threads REQUIRED)
find_package(JPEG REQUIRED)
find_package(PNG REQUIRED)
find_package(TIFF REQUIRED)
# HEIC and AVIF through libheif, WebP through libwebp and its demuxer (animations, chunks).
find_package(PkgConfig REQUIRED)
pkg_check_modules(HEIF REQUIRED IMPORTED_TARGET libheif)
pkg_check_modules(WEBP REQUIRED IMPORTED_TARGET libwebp libwebpdemux)

# OpenCV's core ships no CMake package file on its own: find its header and library directly.
find_path(OPENCV_INCLUDE_DIR opencv2/core.hpp PATH_SUFFIXES opencv4 REQUIRED)
find_library(OPENCV_CORE_LIBRARY opencv_core REQUIRED)
add_library(orv_opencv_core INTERFACE)
target_include_directories(orv_opencv_core SYSTEM INTERFACE ${OPENCV_INCLUDE_DIR})
target_link_libraries(orv_opencv_core INTERFACE ${OPENCV_CORE_LIBRARY})

find_package(nlohmann_json 3 REQUIRED)

# The window side: Qt 6 Widgets (QtTest for the widget tests is found with the tests).
find_package(Qt6 REQUIRED COMPONENTS Gui Widgets)

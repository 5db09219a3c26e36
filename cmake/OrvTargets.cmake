# orv_library(name SOURCES ... [DEPS ...]): one static library per source folder.
function(orv_library name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS;PRIVATE_DEPS" ${ARGN})
  add_library(${name} STATIC ${ARG_SOURCES})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${ARG_DEPS} PRIVATE ${ARG_PRIVATE_DEPS})
endfunction()

# In the sanitizer build the tests' own sources are compiled without optimisation: a fifth of
# the time, and the code under test, in the libraries, keeps the build's optimisation and
# every check. The Release build compiles them as it compiles everything.
function(orv_test_options name)
  if(ORV_SANITIZE)
    target_compile_options(${name} PRIVATE -O0)
  endif()
endfunction()

# orv_test(name SOURCES ... DEPS ...): a GoogleTest executable registered with ctest.
function(orv_test name)
  cmake_parse_arguments(ARG "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES})
  orv_test_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} GTest::gtest GTest::gmock GTest::gtest_main)
  target_compile_definitions(${name} PRIVATE
    ORV_CORPUS_DIR="${PROJECT_SOURCE_DIR}/../shared/corpus")
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60)
endfunction()

# orv_qt_test(name SOURCES ... DEPS ... [SCREEN file]): a GoogleTest executable on Qt's
# offscreen platform (its main makes the application object); ORV_SCREENSHOT_DIR is where it
# may save pictures. SCREEN names an offscreen configuration file with the screens to show.
function(orv_qt_test name)
  cmake_parse_arguments(ARG "" "SCREEN" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${ARG_SOURCES} ${PROJECT_SOURCE_DIR}/tests/support/QtTestMain.cpp)
  orv_test_options(${name})
  target_link_libraries(${name} PRIVATE ${ARG_DEPS} orv_platform_qt Qt6::Widgets Qt6::Test
                        GTest::gtest GTest::gmock)
  target_compile_definitions(${name} PRIVATE
    ORV_SCREENSHOT_DIR="${PROJECT_BINARY_DIR}/screenshots")
  if(ARG_SCREEN)
    target_compile_definitions(${name} PRIVATE ORV_QT_PLATFORM="offscreen:configfile=${ARG_SCREEN}")
  endif()
  gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
    PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

# The Qt headers nearly every source of the window side includes, parsed once per library.
set(orv_qt_headers <QApplication> <QWidget> <QDialog> <QPainter> <QString> <QLabel> <QLineEdit>
    <QAbstractButton> <QMouseEvent> <QTimer>)

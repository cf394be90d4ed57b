# Helpers shared by the subsystem folders.
#
# quarnel_wx: the toolkit's include folders, definitions and libraries, for GUI
# libraries and executables.
add_library(quarnel_wx INTERFACE)
target_include_directories(quarnel_wx SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(quarnel_wx INTERFACE ${wxWidgets_DEFINITIONS})
target_compile_options(quarnel_wx INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_libraries(quarnel_wx INTERFACE ${wxWidgets_LIBRARIES})

# quarnel_library(NAME DIR [GUI] [DEPS ...]): one static library from every .cpp
# file of DIR (new files are picked up without touching CMake). GUI libraries
# link wxWidgets; the others must not.
function(quarnel_library name dir)
  cmake_parse_arguments(Q "GUI" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${_src})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(${name} PUBLIC ${Q_DEPS} Threads::Threads)
  if(Q_GUI)
    target_link_libraries(${name} PUBLIC quarnel_wx)
  endif()
endfunction()

# quarnel_tests(NAME DIR [GUI] [DEPS ...]): one test executable from the .cpp
# files of DIR. Headless tests are registered one CTest test per GoogleTest
# case; GUI tests run as one CTest test under xvfb-run (one X server for the
# whole executable) with the toolkit's own leaks suppressed.
function(quarnel_tests name dir)
  cmake_parse_arguments(Q "GUI" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QUARNEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    QUARNEL_CORPUS="${PROJECT_SOURCE_DIR}/../shared/corpus")
  if(Q_GUI)
    target_link_libraries(${name} PRIVATE ${Q_DEPS} quarnel_guitest_main GTest::gtest)
    add_test(NAME ${name}
      COMMAND xvfb-run -a -s "-screen 0 1280x1024x24" $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan-gui.supp:print_suppressions=0;NO_AT_BRIDGE=1"
      TIMEOUT 600)
  else()
    target_link_libraries(${name} PRIVATE ${Q_DEPS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" TIMEOUT 600)
  endif()
endfunction()

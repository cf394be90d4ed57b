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
# whole executable) with the toolkit's own leaks suppressed. CTest's limit on
# each grows with QUARNEL_TEST_SLOWDOWN (tests/CMakeLists.txt).
function(quarnel_tests name dir)
  cmake_parse_arguments(Q "GUI" "" "DEPS" ${ARGN})
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  if(NOT _src)
    return()
  endif()
  add_executable(${name} ${_src})
  # Ten minutes in a Release build, longer in a slower one.
  math(EXPR _timeout "600 * ${QUARNEL_TEST_SLOWDOWN}")
  target_include_directories(${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(${name} PRIVATE
    QUARNEL_TEST_DATA="${PROJECT_SOURCE_DIR}/tests/data"
    QUARNEL_CORPUS="${PROJECT_SOURCE_DIR}/../shared/corpus")
  if(Q_GUI)
    target_link_libraries(${name} PRIVATE ${Q_DEPS} quarnel_guitest_main GTest::gtest)
    add_test(NAME ${name}
      COMMAND bash ${PROJECT_SOURCE_DIR}/tests/support/xvfb.sh $<TARGET_FILE:${name}>)
    set_tests_properties(${name} PROPERTIES
      ENVIRONMENT "LSAN_OPTIONS=suppressions=${PROJECT_SOURCE_DIR}/tests/support/lsan-gui.supp:print_suppressions=0;NO_AT_BRIDGE=1;LIBGL_ALWAYS_SOFTWARE=1"
      TIMEOUT ${_timeout})
  else()
    target_link_libraries(${name} PRIVATE ${Q_DEPS} GTest::gtest GTest::gtest_main)
    gtest_discover_tests(${name} DISCOVERY_TIMEOUT 60
      PROPERTIES ENVIRONMENT "ASAN_OPTIONS=detect_leaks=1:abort_on_error=0" TIMEOUT ${_timeout})
  endif()
endfunction()

# quarnel_dialog_resources(NAME DIR PLAIN layout...): one GUI library from the
# .cpp files of DIR and the registration code that wxrc makes of every .xrc
# layout in DIR (a new layout file is picked up without touching CMake). The
# layouts listed after PLAIN are registered without a MIME type.
find_program(QUARNEL_WXRC wxrc REQUIRED)
function(quarnel_dialog_resources name dir)
  cmake_parse_arguments(Q "" "" "PLAIN" ${ARGN})
  set(_srcdir ${CMAKE_CURRENT_SOURCE_DIR}/${dir})
  file(GLOB _layouts CONFIGURE_DEPENDS ${_srcdir}/*.xrc)
  file(GLOB _pictures CONFIGURE_DEPENDS ${_srcdir}/*.bmp ${_srcdir}/*.png)
  set(_generated)
  foreach(_xrc IN LISTS _layouts)
    get_filename_component(_base ${_xrc} NAME_WE)
    set(_plain OFF)
    if(_base IN_LIST Q_PLAIN)
      set(_plain ON)
    endif()
    set(_out ${CMAKE_CURRENT_BINARY_DIR}/${dir}/init${_base}.cpp)
    add_custom_command(OUTPUT ${_out}
      COMMAND ${CMAKE_COMMAND} -DWXRC=${QUARNEL_WXRC} -DSRC_DIR=${_srcdir} -DNAME=${_base}
              -DOUT=${_out} -DPLAIN=${_plain} -P ${PROJECT_SOURCE_DIR}/cmake/XrcCompile.cmake
      DEPENDS ${_xrc} ${_pictures} ${PROJECT_SOURCE_DIR}/cmake/XrcCompile.cmake
      COMMENT "Compiling dialog layout ${_base}.xrc"
      VERBATIM)
    list(APPEND _generated ${_out})
  endforeach()
  file(MAKE_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/${dir})
  file(GLOB _src CONFIGURE_DEPENDS ${dir}/*.cpp)
  add_library(${name} STATIC ${_src} ${_generated})
  target_include_directories(${name} PUBLIC ${PROJECT_SOURCE_DIR}/src)
  target_include_directories(${name} SYSTEM PUBLIC ${wxWidgets_INCLUDE_DIRS})
  target_compile_definitions(${name} PUBLIC ${wxWidgets_DEFINITIONS})
  target_compile_options(${name} PUBLIC ${wxWidgets_CXX_FLAGS})
  target_link_libraries(${name} PUBLIC ${wxWidgets_LIBRARIES})
endfunction()

# Helpers that keep each folder's CMakeLists short.

# zeph_glob_sources(<var> <dir> [EXCLUDE <regex>...]): every .cpp below <dir>.
function(zeph_glob_sources out dir)
  cmake_parse_arguments(ARG "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE found CONFIGURE_DEPENDS "${dir}/*.cpp")
  foreach(pattern IN LISTS ARG_EXCLUDE)
    list(FILTER found EXCLUDE REGEX "${pattern}")
  endforeach()
  list(SORT found)
  set(${out} ${found} PARENT_SCOPE)
endfunction()

# zeph_add_test_folder(<folder> LIBS <targets...> [GUI]): one GoogleTest program per folder of
# tests/. GUI programs get the main that starts JUCE's GUI layer, need a display (tools/test runs
# them under Xvfb) and carry the CTest label "gui".
function(zeph_add_test_folder folder)
  cmake_parse_arguments(ARG "GUI" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "test_${folder}")
  add_executable(${name} ${sources})
  set(properties ENVIRONMENT "ZEPH_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data")
  if(ARG_GUI)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zeph_gui_test_main zeph_test_support GTest::gtest GTest::gmock)
    list(APPEND properties LABELS gui)
  else()
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zeph_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  gtest_discover_tests(${name} WORKING_DIRECTORY "${CMAKE_CURRENT_BINARY_DIR}" DISCOVERY_TIMEOUT 60
                       PROPERTIES ${properties})
endfunction()

# zeph_add_bench_folder(<folder> LIBS <targets...>): one benchmark program per folder of bench/.
function(zeph_add_bench_folder folder)
  cmake_parse_arguments(ARG "" "" "LIBS" ${ARGN})
  file(GLOB sources CONFIGURE_DEPENDS "${CMAKE_CURRENT_SOURCE_DIR}/${folder}/*.cpp")
  if(NOT sources)
    return()
  endif()
  string(REPLACE "/" "_" name "bench_${folder}")
  add_executable(${name} ${sources})
  target_link_libraries(${name} PRIVATE ${ARG_LIBS} benchmark::benchmark benchmark::benchmark_main)
endfunction()

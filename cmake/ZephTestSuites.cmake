# Run as a script after a test program is linked (cmake -P): lists the program's GoogleTest
# suites and writes one CTest test per suite into CTEST_FILE, named "<PREFIX>/<Suite>" and run
# as "<program> --gtest_filter=<Suite>.*".
#
# One process per suite rather than per test: most tests take milliseconds, and starting a
# program (loading its libraries, JUCE's GUI layer, a connection to the display) cost more than
# the tests themselves when each ran alone. A failing suite's output names its failing tests.
#
# Inputs: TEST_EXECUTABLE, CTEST_FILE, PREFIX, WORKING_DIR, TEST_ENVIRONMENT, TEST_LABELS and
# INPUT_SUITES, a pattern of the tests that drive a window with real pointer and key events: each
# runs through OWN_DISPLAY, on an X server of its own, so that no two of them move one pointer,
# and has the label "input";
# TIMED_SUITES, a pattern of the tests that each take TIMED_SLOTS of CTest's job slots (3 when
# not given) and are started first;
# LONG_SUITES, "<test>=<cost>" pairs separated by commas: long one-slot tests and their CTest COST
# (below the timed suites' 1000), started after the timed suites and before the rest;
# DEFAULT_TIMEOUT, every test's time-out in seconds, SUITE_TIMEOUTS, "<regex>=<seconds>" pairs
# separated by commas for the long ones (the first that matches the test's name), and
# TIMEOUT_SCALE, a factor for both (an instrumented build).

execute_process(
  COMMAND "${TEST_EXECUTABLE}" --gtest_list_tests
  WORKING_DIRECTORY "${WORKING_DIR}"
  OUTPUT_VARIABLE listing
  ERROR_VARIABLE errors
  RESULT_VARIABLE status
  TIMEOUT 60)
if(NOT status EQUAL 0)
  file(REMOVE "${CTEST_FILE}")
  message(FATAL_ERROR "Listing the tests of ${TEST_EXECUTABLE} failed (${status}):\n${listing}\n${errors}")
endif()

string(REPLACE ";" "\\;" listing "${listing}")
string(REPLACE "\n" ";" lines "${listing}")
set(suites "")
foreach(line IN LISTS lines)
  # Suite lines start at the margin and end with a dot (a typed suite adds "  # TypeParam = ...");
  # test lines are indented.
  if(line MATCHES "^([^ #]+)\\.( |$)")
    list(APPEND suites "${CMAKE_MATCH_1}")
  endif()
endforeach()
list(REMOVE_DUPLICATES suites)

string(REPLACE "," ";" long_suites "${LONG_SUITES}")
string(REPLACE "," ";" suite_timeouts "${SUITE_TIMEOUTS}")
if(NOT DEFAULT_TIMEOUT)
  set(DEFAULT_TIMEOUT 300)
endif()
if(NOT TIMEOUT_SCALE)
  set(TIMEOUT_SCALE 1)
endif()

set(script "")
foreach(suite IN LISTS suites)
  set(name "${PREFIX}/${suite}")
  set(launcher "")
  if(INPUT_SUITES AND name MATCHES "${INPUT_SUITES}")
    set(launcher "[==[${OWN_DISPLAY}]==] ")
  endif()
  string(APPEND script "add_test([==[${name}]==] ${launcher}[==[${TEST_EXECUTABLE}]==] [==[--gtest_filter=${suite}.*]==])\n")
  string(APPEND script "set_tests_properties([==[${name}]==] PROPERTIES WORKING_DIRECTORY [==[${WORKING_DIR}]==]")
  set(environment "${TEST_ENVIRONMENT}")
  if(environment)
    string(APPEND script " ENVIRONMENT [==[${environment}]==]")
  endif()
  set(labels "${TEST_LABELS}")
  if(INPUT_SUITES AND name MATCHES "${INPUT_SUITES}")
    list(APPEND labels input)
  endif()
  if(labels)
    string(APPEND script " LABELS [==[${labels}]==]")
  endif()
  if(TIMED_SUITES AND name MATCHES "${TIMED_SUITES}")
    if(NOT TIMED_SLOTS)
      set(TIMED_SLOTS 3)
    endif()
    # Started before the other suites: a suite that needs several free slots waits while
    # one-slot suites keep taking every slot that frees, so without this the timed suites all ran
    # one after another at the end of a run, with the rest of the machine idle beside them.
    string(APPEND script " PROCESSORS ${TIMED_SLOTS} COST 1000")
  else()
    # Without a cost every other test keeps the order it was added in, and a long one added late
    # ran alone at the end of a run.
    foreach(pair IN LISTS long_suites)
      if(pair MATCHES "^(.+)=([0-9]+)$" AND name STREQUAL CMAKE_MATCH_1)
        string(APPEND script " COST ${CMAKE_MATCH_2}")
      endif()
    endforeach()
  endif()
  set(timeout "${DEFAULT_TIMEOUT}")
  foreach(pair IN LISTS suite_timeouts)
    if(pair MATCHES "^(.+)=([0-9]+)$")
      set(seconds "${CMAKE_MATCH_2}")
      if(name MATCHES "${CMAKE_MATCH_1}")
        set(timeout "${seconds}")
        break()
      endif()
    endif()
  endforeach()
  math(EXPR timeout "${timeout} * ${TIMEOUT_SCALE}")
  string(APPEND script " TIMEOUT ${timeout}")
  if(suite MATCHES "^DISABLED_|/DISABLED_")
    string(APPEND script " DISABLED TRUE")
  endif()
  string(APPEND script ")\n")
endforeach()
file(WRITE "${CTEST_FILE}.tmp" "${script}")
file(RENAME "${CTEST_FILE}.tmp" "${CTEST_FILE}")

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

set(ZEPH_TEST_PCH_HEADERS <gtest/gtest.h> <gmock/gmock.h> <algorithm> <array> <atomic> <cmath>
  <cstdint> <cstring> <functional> <map> <memory> <string> <thread> <vector>)

# The tests' own code is built at -O1 with line tables (the libraries they test keep their flags):
# code generation for the assertion macros is the other half of a test's compile time. A sanitizer
# tree builds it at -O0: still instrumented and with line tables, but GCC's optimisation passes
# over the instrumented assertion macros were most of that tree's compile time (a test batch takes
# about half as long), while the work the tests drive runs in the libraries at their own level.
# The plain tree keeps -O1: at -O0 its test batches compile only 5 to 15 % faster, and the inline
# functions of the libraries' headers that a test program's own objects emit are then linked at
# -O0 too (the linker keeps one copy of each), so suites that loop in header code ran up to half
# as slow again (the controller state's damaged streams, the processor's renders).
function(zeph_test_compile_options target)
  # GCC 12 at -O1 reports out-of-bounds copies inside std::string's operator+ with a literal
  # operand (known false positives of GCC 12): silenced for the tests' code only.
  if(ZEPH_SANITIZE)
    set(level -O0)
  else()
    set(level -O1)
  endif()
  target_compile_options(${target} PRIVATE
    "$<$<CONFIG:RelWithDebInfo,Release>:${level};-g1;-Wno-array-bounds;-Wno-stringop-overflow;-Wno-stringop-overread>")
endfunction()

# GoogleTest's and the standard library's headers are half of a test's compile time: parsed once
# for every program without a display (a precompiled header of ~100 MB each would otherwise be
# built per program). The programs' own definitions (paths, JUCE's and the SDK's switches) are
# never tested by these headers, so one header serves them all; GCC says so (-Winvalid-pch) if
# it ever cannot.
function(zeph_test_shared_pch)
  if(TARGET zeph_test_pch)
    return()
  endif()
  set(anchor "${PROJECT_BINARY_DIR}/zeph_test_pch.cpp")
  if(NOT EXISTS "${anchor}")
    file(WRITE "${anchor}" "// Builds the tests' shared precompiled header.\nint main() { return 0; }\n")
  endif()
  # A program, as the tests are: the header must be built with their code model (-fPIE).
  add_executable(zeph_test_pch "${anchor}")
  target_link_libraries(zeph_test_pch PRIVATE GTest::gtest GTest::gmock)
  zeph_test_compile_options(zeph_test_pch)
  target_precompile_headers(zeph_test_pch PRIVATE ${ZEPH_TEST_PCH_HEADERS})
endfunction()

# The headers every screen source reads: JUCE's GUI layers and the signals our views connect with
# (Boost's signals alone were two seconds of every GUI batch's parse). Third-party headers only:
# editing one of ours never rebuilds the precompiled headers.
set(ZEPH_GUI_PCH_HEADERS <juce_gui_basics/juce_gui_basics.h> <juce_gui_extra/juce_gui_extra.h>
  <boost/any.hpp> <boost/signals2/connection.hpp> <boost/signals2/signal.hpp>)

# The same for the programs that run JUCE's GUI layer, with JUCE's GUI headers on top (about
# 280 MB and half a minute of compile each, once instead of once per program).
function(zeph_gui_test_shared_pch)
  if(TARGET zeph_gui_test_pch)
    return()
  endif()
  set(anchor "${PROJECT_BINARY_DIR}/zeph_gui_test_pch.cpp")
  if(NOT EXISTS "${anchor}")
    file(WRITE "${anchor}" "// Builds the GUI tests' shared precompiled header.\nint main() { return 0; }\n")
  endif()
  add_executable(zeph_gui_test_pch "${anchor}")
  target_link_libraries(zeph_gui_test_pch PRIVATE zeph_juce GTest::gtest GTest::gmock)
  zeph_test_compile_options(zeph_gui_test_pch)
  target_precompile_headers(zeph_gui_test_pch PRIVATE ${ZEPH_TEST_PCH_HEADERS} ${ZEPH_GUI_PCH_HEADERS})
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
  zeph_test_compile_options(${name})
  set(labels "")
  if(ARG_GUI)
    zeph_gui_test_shared_pch()
    target_precompile_headers(${name} REUSE_FROM zeph_gui_test_pch)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zeph_gui_test_main zeph_test_support GTest::gtest GTest::gmock)
    set(labels gui)
  else()
    zeph_test_shared_pch()
    target_precompile_headers(${name} REUSE_FROM zeph_test_pch)
    target_link_libraries(${name} PRIVATE ${ARG_LIBS} zeph_test_support GTest::gtest GTest::gmock GTest::gtest_main)
  endif()
  # One CTest test per suite (cmake/ZephTestSuites.cmake), listed each time the program is linked.
  # Suites that move the pointer and type keys through XTEST: each runs on an X server of its own
  # (tools/own-display), so that no two of them share one pointer and one keyboard focus.
  set(ZEPH_INPUT_TEST_SUITES "^(tools/vst3host/(EditorInput|EditorKeys|Hosts/EditorKeys|MidiLearnPanel|MacroPanelHost|HostedEditor|Scales/HostedEditorAtScale|XEmbedHost|KeysStrip|KeysStyles|HostedFilterScreens|HostedMeters|HostedOutputPanel|StandaloneHost|HostedStorePage|PlaylistHost|ModulationView|SaveForm|HostedPatchCables|HostedScaleWheel|HostedParts|HostedBrowserDrop|HostedBrowserImport|HostedTutorials|HostedTips|HostedScreenFaults|HostedSmallView|HostedMessageTimeout|HostedMessageLine)|tools/vst2host/Vst2ModuleDrag|jucekestovalib/widgets/(TextAndListScreen|TimeRulerPage|SamplePage|SampleBrowserPage|RackPage|HistogramPage|PianoRollPage|StepSequencerPage|SampleMissingPopupScreen|AboutPanelScreen|DynaListScreen|FileDropTargetScreen|EQPage|WebPageScreen|MenuScreen|WidgetSlotsScreen|SelectorRowScreen|TutorialFocusScreen|SliderScreen|MessagePopupScreen|ModulableButtonScreen|TextTooltipScreen|ParameterPressScreen)|jucekestovalib/PresetBrowserViews/PlaylistViewClicks|wrapperlib/GUI/MessageLineThroughController|wrapperlib/VST3/JuceMessageThreadPointer|zeph/editor/(SoundDesignWindow|SoundDesignPages)|zeph/editor/SoundDesignWindow|zeph/editor/TutorialEditorWindow)$")
  # Suites that time a real pointer, keys or live audio against the plug-in's own threads (the
  # test host's message and audio threads and an X server): each reserves three of CTest's job
  # slots, so that a busy run does not starve the plug-in between a step and its probes.
  set(ZEPH_TIMED_TEST_SUITES
    "^(tools/vst3host/(EditorInput|MidiLearnPanel|MacroPanelHost|Hosts/EditorKeys|HostedEditor|HostedEditorLife|Scales/HostedEditorAtScale|XEmbedHost|KeysStrip|KeysStyles|HostedFilterScreens|PresetRootHost|HostedMeters|HostedOutputPanel|StandaloneHost|HostedStorePage|PlaylistHost|ModulationView|SaveForm|HostedPatchCables|HostedScaleWheel|HostedParts|HostedBrowserDrop|HostedBrowserImport|HostedTutorials|HostedTips|HostedScreenFaults|HostedSmallView|HostedMessageTimeout)|hostbridge/(BridgeInProcess|BridgeWithPlugin)|jucekestovalib/widgets/(SamplePage|SampleBrowserPage|RackPage|HistogramPage|PianoRollPage|StepSequencerPage|SampleMissingPopupScreen|AboutPanelScreen|DynaListScreen|FileDropTargetScreen|EQPage|WidgetSlotsScreen|SelectorRowScreen|TutorialFocusScreen)|jucekestovalib/PresetBrowserViews/PlaylistViewClicks|zeph/editor/(SoundDesignWindow|SoundDesignPages)|zeph/editor/SoundDesignWindow|zeph/editor/TutorialEditorWindow)$")
  # Long suites that take one slot, with their cost (about their seconds in the sanitizer tree on two
  # cores): started after the timed suites and before the rest, longest first, so that without
  # CTest's cost history (a fresh clone) none of them starts last and runs alone at the end.
  set(ZEPH_LONG_TEST_SUITES
    "wrapperlib/VST3/ControllerState=170,engine/osc/OscSectionGrouping=100,tools/vst3host/FactoryBank=50,engine/filter/FilterGroup=50,tools/vst3host/JuceHost=40,engine/synth/ZephProcessor=35,tools/vst3host/RepeatableRender=30,zeph/controller/ZephStateFuzz=30,tools/vst2host/Vst2Module=15")
  # Every test has a time-out, so that a test that hangs (a window that never opens, a child
  # process that keeps the output open) ends the run's test stage with a failure instead of holding
  # it until CI's own limit: ZEPH_TEST_TIMEOUT seconds, or for the long suites, "<regex>=<seconds>"
  # pairs separated by commas (the first that matches), a few times their slowest run on a loaded
  # machine (15 cores, load 50-70: HostedEditor 589 s, ControllerState 548 s, JuceHost 470 s,
  # SynthIdleRest 387 s, the preset browser's suites about 300 s, FilterGroup 171 s,
  # StandaloneHost 121 s). An instrumented build multiplies them by three.
  set(ZEPH_TEST_TIMEOUT 300)
  set(ZEPH_TEST_TIMEOUTS
    "^tools/vst3host/HostedEditor$=1800,^wrapperlib/VST3/ControllerState$=1800,^tools/vst3host/JuceHost$=1500,^engine/synth/SynthIdleRest$=1200,^jucekestovalib/(PresetBrowser/.*|Midi/MidiConfigFileTest|Preset/PresetArchive)$=900,^engine/filter/FilterGroup$=600,^tools/vst3host/StandaloneHost$=600")
  # An instrumented build runs the plug-in several times slower: its timed suites take more slots.
  if(ZEPH_SANITIZE OR ZEPH_TSAN)
    set(timed_slots 5)
    set(timeout_scale 3)
  else()
    set(timed_slots 3)
    set(timeout_scale 1)
  endif()
  # The suites tools/test runs once more when they fail (and only they fail), each with why its
  # result depends on the machine's speed: elements "<test>|<reason>". A suite earns a place here
  # only when no wait for a state can take the machine's speed out of it. None does today.
  set(ZEPH_SECOND_RUN_TEST_SUITES "")
  set(second_runs "")
  foreach(entry IN LISTS ZEPH_SECOND_RUN_TEST_SUITES)
    if(NOT entry MATCHES "^([^|]+)\\|(.+)$")
      message(FATAL_ERROR "ZEPH_SECOND_RUN_TEST_SUITES: \"${entry}\" is not \"<test>|<reason>\"")
    endif()
    string(APPEND second_runs "${CMAKE_MATCH_1}\t${CMAKE_MATCH_2}\n")
  endforeach()
  # One line a suite, "<test>\t<reason>", read by tools/test.
  file(WRITE "${PROJECT_BINARY_DIR}/second-run-test-suites.txt" "${second_runs}")
  set(suites_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_suites.cmake")
  add_custom_command(TARGET ${name} POST_BUILD
    COMMAND "${CMAKE_COMMAND}" "-DTEST_EXECUTABLE=$<TARGET_FILE:${name}>" "-DCTEST_FILE=${suites_file}"
            "-DPREFIX=${folder}" "-DWORKING_DIR=${CMAKE_CURRENT_BINARY_DIR}"
            "-DTEST_ENVIRONMENT=ZEPH_TEST_DATA=${CMAKE_CURRENT_SOURCE_DIR}/data" "-DTEST_LABELS=${labels}"
            "-DINPUT_SUITES=${ZEPH_INPUT_TEST_SUITES}" "-DTIMED_SUITES=${ZEPH_TIMED_TEST_SUITES}"
            "-DTIMED_SLOTS=${timed_slots}" "-DLONG_SUITES=${ZEPH_LONG_TEST_SUITES}" "-DOWN_DISPLAY=${PROJECT_SOURCE_DIR}/tools/own-display"
            "-DDEFAULT_TIMEOUT=${ZEPH_TEST_TIMEOUT}" "-DSUITE_TIMEOUTS=${ZEPH_TEST_TIMEOUTS}" "-DTIMEOUT_SCALE=${timeout_scale}"
            -P "${PROJECT_SOURCE_DIR}/cmake/ZephTestSuites.cmake"
    BYPRODUCTS "${suites_file}"
    VERBATIM)
  set(include_file "${CMAKE_CURRENT_BINARY_DIR}/${name}_include.cmake")
  file(WRITE "${include_file}"
    "if(EXISTS [==[${suites_file}]==])\n"
    "  include([==[${suites_file}]==])\n"
    "else()\n"
    "  add_test([==[${folder}/NOT_BUILT]==] [==[${name}_NOT_BUILT]==])\n"
    "endif()\n")
  set_property(DIRECTORY APPEND PROPERTY TEST_INCLUDE_FILES "${include_file}")
endfunction()

# zeph_use_juce_pch(<target>): the target's sources are JUCE GUI code: JUCE's GUI headers are
# parsed once for every such library instead of once per source file. The header is built by a
# library of its own that depends on nothing else of ours, so no library waits for another's
# sources (a library that reuses a target's header depends on that target).
function(zeph_use_juce_pch target)
  if(NOT TARGET zeph_juce_gui_pch)
    set(anchor "${PROJECT_BINARY_DIR}/zeph_juce_gui_pch.cpp")
    if(NOT EXISTS "${anchor}")
      file(WRITE "${anchor}" "// Builds the GUI libraries' shared precompiled header.\n")
    endif()
    add_library(zeph_juce_gui_pch STATIC "${anchor}")
    target_link_libraries(zeph_juce_gui_pch PRIVATE zeph_juce)
    zeph_gui_library_compile_options(zeph_juce_gui_pch)
    target_precompile_headers(zeph_juce_gui_pch PRIVATE ${ZEPH_GUI_PCH_HEADERS})
  endif()
  zeph_gui_library_compile_options(${target})
  target_precompile_headers(${target} REUSE_FROM zeph_juce_gui_pch)
endfunction()

# The GUI libraries' own code: -O1 in a plain tree, -Og (instrumented, line tables) in a sanitizer
# tree. Screen code is glue between JUCE's widgets, layouts and the controller, and what it draws
# JUCE's graphics draw (JUCE stays at the build type's level, as do the engine, the audio path and
# the libraries the audio thread runs); -O2's passes over it were about a quarter of the GUI
# libraries' compile time. docs/building.md has the measurements of both.
function(zeph_gui_library_compile_options target)
  if(ZEPH_SANITIZE)
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo,Release>:-Og>")
  else()
    target_compile_options(${target} PRIVATE "$<$<CONFIG:RelWithDebInfo,Release>:-O1>")
  endif()
endfunction()

# zeph_gui_number_crunching(<source>...): the few GUI sources that loop over samples or pixels on
# the message thread (spectrum analysis, blur, the patch cables' simulation) keep the build type's
# level in a plain tree: at -O1 the swinging cables' tick took half as long again. Each compiles
# on its own (CMake keeps sources with options of their own out of the batches) and without the
# precompiled header, which GCC cannot take at another optimisation level than its own.
function(zeph_gui_number_crunching)
  if(NOT ZEPH_SANITIZE)
    set_source_files_properties(${ARGN} PROPERTIES
      COMPILE_OPTIONS "$<$<CONFIG:RelWithDebInfo>:-O2>;$<$<CONFIG:Release>:-O3>" SKIP_PRECOMPILE_HEADERS ON)
  endif()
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

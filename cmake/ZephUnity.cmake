# Unity builds for our own targets: each target's sources are compiled in batches, one
# translation unit per batch, so that the headers, the template instantiations and the inline
# functions every source of a folder shares are compiled once per batch instead of once per file.
# Included after JUCE and the SDK are set up: their targets keep their own module sources.
#
# A batch is one translation unit, so names local to a file (an anonymous namespace, `static`)
# meet the other files' local names: tools/unity-collisions lists the ones that two sources of one
# target share, and they are renamed rather than kept apart. Sources that cannot share a unit at
# all (the X11 headers' macros clash with JUCE's names) stay out with zeph_unity_exclude().
# CMake itself keeps out every source with compile options or definitions of its own.
option(ZEPH_UNITY_BUILD "Compile each target's sources in batches (unity builds)" ON)
set(CMAKE_UNITY_BUILD ${ZEPH_UNITY_BUILD})
# Default batch size; targets whose sources are heavy or edited often set UNITY_BUILD_BATCH_SIZE
# themselves (zeph_unity_batch).
set(CMAKE_UNITY_BUILD_BATCH_SIZE 24)
# GCC warns of a type that derives from a type of an anonymous namespace when the two are not
# defined in the main file, which a batch's sources never are (a test fixture and its tests).
if(ZEPH_UNITY_BUILD AND CMAKE_CXX_COMPILER_ID STREQUAL "GNU")
  add_compile_options(-Wno-subobject-linkage)
endif()

# zeph_unity_batch(<target> <size>): the target's batch size (0: all sources in one unit).
function(zeph_unity_batch target size)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${size})
endfunction()

# zeph_unity_exclude(<source>...): sources compiled on their own in a unity build (relative paths
# are taken from the calling folder).
function(zeph_unity_exclude)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Once every target exists, the batches are planned (tools/unity-collisions --plan): two sources
# that declare one file-local name (a using-declaration counts as one of the file's names) never
# share a batch, nor the using-directives of namespaces whose names clash with a source that uses
# those names unqualified; each batch holds at most the target's UNITY_BUILD_BATCH_SIZE sources,
# and the planner warns of file-local functions of one name with different parameters (they would
# become overloads of each other if the batches ever changed: rename them). Without Universal
# Ctags the batches are CMake's own, in file order. Sources are read at configure time: after
# adding a colliding name to an existing file, re-run CMake.
#
# Some sources are compiled on their own: those that include the X11 or GL headers, whose macros
# (None, Bool, Status...) would rename whatever the batch's later sources declare under those
# names, those that ask JUCE for its X headers before including it (JUCE_GUI_BASICS_INCLUDE_XHEADERS
# acts only where JUCE is first included), and those that instantiate Boost's archive
# implementation files (not meant to be included twice).
find_program(ZEPH_CTAGS NAMES ctags-universal universal-ctags ctags)
find_package(Python3 COMPONENTS Interpreter)
set(ZEPH_UNITY_PLANNED OFF)
if(ZEPH_CTAGS AND Python3_Interpreter_FOUND)
  execute_process(COMMAND "${ZEPH_CTAGS}" --version OUTPUT_VARIABLE ctags_version ERROR_QUIET)
  if(ctags_version MATCHES "Universal Ctags")
    set(ZEPH_UNITY_PLANNED ON)
  endif()
endif()

function(zeph_unity_collect dir manifest_var)
  set(manifest "${${manifest_var}}")
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(type STREQUAL "INTERFACE_LIBRARY" OR type STREQUAL "UTILITY")
      continue()
    endif()
    get_target_property(unity ${target} UNITY_BUILD)
    if(NOT unity)
      continue()
    endif()
    get_target_property(size ${target} UNITY_BUILD_BATCH_SIZE)
    if(NOT size AND NOT size STREQUAL "0")
      set(size ${CMAKE_UNITY_BUILD_BATCH_SIZE})
    endif()
    get_target_property(target_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$" OR source MATCHES "^\\$<")
        continue()
      endif()
      if(NOT IS_ABSOLUTE "${source}")
        set(source "${target_dir}/${source}")
      endif()
      if(NOT EXISTS "${source}")
        continue()
      endif()
      file(STRINGS "${source}" apart REGEX "^#include <(X11/|GL/|boost/archive/impl/)|^#define JUCE_[A-Z_]*INCLUDE")
      if(apart)
        set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
        continue()
      endif()
      set(own "")
      foreach(property IN ITEMS SKIP_UNITY_BUILD_INCLUSION COMPILE_OPTIONS COMPILE_DEFINITIONS COMPILE_FLAGS INCLUDE_DIRECTORIES)
        get_source_file_property(value "${source}" TARGET_DIRECTORY ${target} ${property})
        if(value)
          set(own "${property}")
        endif()
      endforeach()
      if(NOT own)
        string(APPEND manifest "${target}\t${size}\t${source}\n")
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zeph_unity_collect("${subdir}" manifest)
  endforeach()
  set(${manifest_var} "${manifest}" PARENT_SCOPE)
endfunction()

# The planned batches become sources of our own: each includes its sources by their paths
# relative to the batch file, so that a clone of the tree at another path (a second work tree, a
# CI run's fresh clone) compiles the same text and gets ccache's entries of the first. CMake's own
# unity sources name every file by its absolute path, which made each batch of every clone a miss.
# The batch files keep CMake's names and place (CMakeFiles/<target>.dir/Unity/unity_<batch>_cxx.cxx),
# where tools/unity-collisions reads them; a file is rewritten only when its list changes.
function(zeph_unity_write_batches manifest)
  string(REPLACE "\n" ";" lines "${manifest}")
  set(targets "")
  foreach(line IN LISTS lines)
    if(line STREQUAL "")
      continue()
    endif()
    string(REPLACE "\t" ";" fields "${line}")
    list(GET fields 0 target)
    list(GET fields 2 source)
    get_source_file_property(group "${source}" TARGET_DIRECTORY ${target} UNITY_GROUP)
    if(NOT group)
      continue()
    endif()
    list(APPEND batch_${target}_${group} "${source}")
    list(APPEND groups_${target} "${group}")
    list(APPEND targets "${target}")
  endforeach()
  list(REMOVE_DUPLICATES targets)
  foreach(target IN LISTS targets)
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(folder "${binary_dir}/CMakeFiles/${target}.dir/Unity")
    list(REMOVE_DUPLICATES groups_${target})
    set(batched "")
    set(batches "")
    foreach(group IN LISTS groups_${target})
      set(text "/* generated by cmake/ZephUnity.cmake: one batch of ${target} */\n")
      foreach(source IN LISTS batch_${target}_${group})
        file(RELATIVE_PATH relative "${folder}" "${source}")
        string(APPEND text "\n#include \"${relative}\"\n")
      endforeach()
      set(batch "${folder}/unity_${group}_cxx.cxx")
      file(WRITE "${batch}.new" "${text}")
      file(COPY_FILE "${batch}.new" "${batch}" ONLY_IF_DIFFERENT)
      file(REMOVE "${batch}.new")
      list(APPEND batches "${batch}")
      list(APPEND batched ${batch_${target}_${group}})
    endforeach()
    # The batched sources leave the target's list (a source property would reach the other
    # targets of the folder that compile the same file); its remaining sources, kept out of the
    # batches, compile one by one as before.
    get_target_property(target_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    set(kept "")
    foreach(source IN LISTS sources)
      set(path "${source}")
      if(NOT source MATCHES "^\\$<" AND NOT IS_ABSOLUTE "${source}")
        set(path "${target_dir}/${source}")
      endif()
      if(NOT path IN_LIST batched)
        list(APPEND kept "${source}")
      endif()
    endforeach()
    set_target_properties(${target} PROPERTIES SOURCES "${kept};${batches}" UNITY_BUILD OFF)
  endforeach()
endfunction()

function(zeph_unity_plan)
  set(manifest "")
  zeph_unity_collect("${PROJECT_SOURCE_DIR}" manifest)
  if(NOT ZEPH_UNITY_PLANNED)
    message(STATUS "Unity batches in file order (no Universal Ctags to plan them)")
    return()
  endif()
  set(manifest_file "${PROJECT_BINARY_DIR}/unity-sources.txt")
  set(plan_file "${PROJECT_BINARY_DIR}/unity-batches.cmake")
  file(WRITE "${manifest_file}" "${manifest}")
  execute_process(COMMAND "${Python3_EXECUTABLE}" "${PROJECT_SOURCE_DIR}/tools/unity-collisions"
      --plan "${manifest_file}" "${plan_file}"
    RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "tools/unity-collisions --plan failed (${status})")
  endif()
  include("${plan_file}")
  zeph_unity_write_batches("${manifest}")
endfunction()
if(ZEPH_UNITY_BUILD)
  cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL zeph_unity_plan)
endif()

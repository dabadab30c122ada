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
set(CMAKE_UNITY_BUILD_BATCH_SIZE 8)

# zeph_unity_batch(<target> <size>): the target's batch size (0: all sources in one unit).
function(zeph_unity_batch target size)
  set_target_properties(${target} PROPERTIES UNITY_BUILD_BATCH_SIZE ${size})
endfunction()

# zeph_unity_exclude(<source>...): sources compiled on their own in a unity build (relative paths
# are taken from the calling folder).
function(zeph_unity_exclude)
  set_source_files_properties(${ARGN} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
endfunction()

# Sources compiled on their own, found by reading the sources once all targets exist (a file that
# moves keeps its opt-out): those that include the X11 or GL headers, whose macros (None, Bool,
# Status...) would rename whatever the batch's later sources declare under those names, and those
# that instantiate Boost's archive implementation files (not meant to be included twice).
function(zeph_unity_keep_apart dir)
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(unity ${target} UNITY_BUILD)
    get_target_property(type ${target} TYPE)
    if(NOT unity OR type STREQUAL "INTERFACE_LIBRARY")
      continue()
    endif()
    get_target_property(target_dir ${target} SOURCE_DIR)
    get_target_property(sources ${target} SOURCES)
    foreach(source IN LISTS sources)
      if(NOT source MATCHES "\\.cpp$")
        continue()
      endif()
      if(NOT IS_ABSOLUTE "${source}")
        set(source "${target_dir}/${source}")
      endif()
      if(NOT EXISTS "${source}")
        continue()
      endif()
      file(STRINGS "${source}" apart REGEX "^#include <(X11/|GL/|boost/archive/impl/)")
      if(apart)
        set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
      endif()
    endforeach()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zeph_unity_keep_apart("${subdir}")
  endforeach()
endfunction()
if(ZEPH_UNITY_BUILD)
  cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL zeph_unity_keep_apart "${PROJECT_SOURCE_DIR}")
endif()

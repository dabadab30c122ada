# JUCE and the VST 3 SDK are never instrumented by AddressSanitizer/UBSan (ZEPH_THIRD_PARTY_OPTIONS),
# so a sanitizer tree need not compile them again: given ZEPH_PLAIN_BUILD_DIR, a plain tree of the
# same sources (tools/setup --sanitize passes build/), it links that tree's archives of them. Each
# build of this tree first brings them up to date there (a no-op when they are).
# ThreadSanitizer instruments them too, and a plain tree compiles its own.
set(ZEPH_PLAIN_BUILD_DIR "" CACHE PATH
  "A plain build tree of these sources whose JUCE and SDK archives a sanitizer tree links")
set(ZEPH_THIRD_PARTY_FROM "")
if(ZEPH_SANITIZE AND ZEPH_PLAIN_BUILD_DIR)
  # Only a plain tree of these very sources, configured with the same compiler.
  set(plain_cache "${ZEPH_PLAIN_BUILD_DIR}/CMakeCache.txt")
  set(plain_source "")
  set(plain_compiler "")
  set(plain_sanitize "")
  if(EXISTS "${plain_cache}")
    file(STRINGS "${plain_cache}" plain_source REGEX "^CMAKE_HOME_DIRECTORY:INTERNAL=")
    file(STRINGS "${plain_cache}" plain_compiler REGEX "^CMAKE_CXX_COMPILER:[A-Z]+=")
    file(STRINGS "${plain_cache}" plain_sanitize REGEX "^ZEPH_(SANITIZE|TSAN):BOOL=ON")
    string(REGEX REPLACE "^[^=]*=" "" plain_source "${plain_source}")
    string(REGEX REPLACE "^[^=]*=" "" plain_compiler "${plain_compiler}")
  endif()
  if(plain_source STREQUAL CMAKE_SOURCE_DIR AND plain_compiler STREQUAL CMAKE_CXX_COMPILER AND NOT plain_sanitize)
    set(ZEPH_THIRD_PARTY_FROM "${ZEPH_PLAIN_BUILD_DIR}")
    message(STATUS "JUCE and the VST 3 SDK: the archives of ${ZEPH_PLAIN_BUILD_DIR}")
  else()
    message(STATUS "JUCE and the VST 3 SDK: compiled here (${ZEPH_PLAIN_BUILD_DIR} is not a plain tree of these sources)")
  endif()
endif()

set(zeph_plain_libraries zeph_juce zeph_vst3sdk zeph_juce_vst3_hosting)
if(ZEPH_THIRD_PARTY_FROM)
  set(archives "")
  foreach(library IN LISTS zeph_plain_libraries)
    list(APPEND archives "${ZEPH_THIRD_PARTY_FROM}/lib${library}.a")
  endforeach()
  # The archives are this target's byproducts: every link that names one waits for it.
  add_custom_target(zeph_plain_third_party
    COMMAND "${CMAKE_COMMAND}" --build "${ZEPH_THIRD_PARTY_FROM}" --target ${zeph_plain_libraries}
    BYPRODUCTS ${archives}
    COMMENT "Bringing JUCE and the VST 3 SDK up to date in ${ZEPH_THIRD_PARTY_FROM}"
    VERBATIM)
endif()

# zeph_link_plain_library(<interface target> <archive file name>): <target> stands for the archive
# of the plain tree.
function(zeph_link_plain_library target archive)
  target_link_libraries(${target} INTERFACE "${ZEPH_THIRD_PARTY_FROM}/${archive}")
  add_dependencies(${target} zeph_plain_third_party)
endfunction()

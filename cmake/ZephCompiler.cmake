# Compiler set-up shared by every target of the project.

# ccache, when present, with paths inside the source tree hashed relative to it: clones and
# work trees at other paths (a CI run's fresh clone among them) share one warm cache.
find_program(ZEPH_CCACHE ccache)
if(ZEPH_CCACHE)
  # The sloppiness lets it cache the compiles that use a precompiled header (see ZephTargets);
  # tools/compile-launcher builds those headers themselves outside it, with a checksum file that
  # ccache hashes in their place (their bytes differ from build to build).
  # The plain and sanitizer builds together need about 6 GB: a limit of 12 GB keeps both warm
  # (ccache's own default of 5 GB would evict one build while the other fills it).
  # Depend mode, and no sloppiness about the headers' times: a header edited while it is being
  # compiled (an editor saving, a checkout or a merge during a build) must never be stored as the
  # key of an object built from its other text. In its preprocessor mode ccache hashes the
  # headers before the compiler reads them again, so such an edit filed the new object under the
  # old text, and going back to that text later linked the wrong object without a warning. In
  # depend mode it hashes the headers the compiler listed after the compile, and refuses to store
  # a result if one of them changed since the compile began. Its entries are the same as direct
  # mode's: a warm cache stays warm.
  set(launcher /usr/bin/env "CCACHE_BASEDIR=${CMAKE_SOURCE_DIR}" CCACHE_NOHASHDIR=1 CCACHE_MAXSIZE=12G
    CCACHE_DEPEND=1 CCACHE_SLOPPINESS=pch_defines,time_macros CCACHE_PCH_EXTSUM=1
    "${CMAKE_SOURCE_DIR}/tools/compile-launcher" "${ZEPH_CCACHE}")
  set(CMAKE_C_COMPILER_LAUNCHER ${launcher})
  set(CMAKE_CXX_COMPILER_LAUNCHER ${launcher})
  # The launcher, one argument a line, for the test that edits a header during a compile through it.
  string(REPLACE ";" "\n" launcher_lines "${launcher}")
  file(WRITE "${CMAKE_BINARY_DIR}/compiler-launcher.txt" "${launcher_lines}\n")
else()
  file(WRITE "${CMAKE_BINARY_DIR}/compiler-launcher.txt" "")
endif()

# Every module hides its symbols; deliverables export their entry points explicitly.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

add_compile_options(-Wall -Wextra)

# Line tables only, by default: backtraces, sanitizer reports and profiles keep file and line,
# while the full type information (most of it JUCE's, emitted again in every GUI source) made each
# test program ~250 MB of debug sections and every compile a fifth slower. Turn it on for a
# debugging session with -DZEPH_FULL_DEBUG_INFO=ON.
option(ZEPH_FULL_DEBUG_INFO "Full debug information (-g) instead of line tables (-g1)" OFF)
if(NOT ZEPH_FULL_DEBUG_INFO)
  add_compile_options("$<$<CONFIG:RelWithDebInfo>:-g1>")
endif()

if(ZEPH_SANITIZE AND ZEPH_TSAN)
  message(FATAL_ERROR "ZEPH_SANITIZE and ZEPH_TSAN cannot be combined")
endif()
# Options for the sources of JUCE and the VST 3 SDK: not ours to keep warning-free, line tables
# only (full debug information of JUCE's unity sources dominates compile and link time), and
# outside AddressSanitizer/UBSan (they check our code; instrumenting JUCE doubles the sanitizer
# build). ThreadSanitizer keeps them instrumented: it must see every access to report races.
set(ZEPH_THIRD_PARTY_OPTIONS -w -g1)
if(ZEPH_SANITIZE)
  list(APPEND ZEPH_THIRD_PARTY_OPTIONS -fno-sanitize=all)
endif()

if(ZEPH_SANITIZE)
  # Line tables are all a sanitizer's stack trace needs; full debug information only slows the
  # build that CI makes a second time. -O1 is the level the sanitizers are made for: GCC's -O2
  # passes over the UndefinedBehaviorSanitizer's checks double a source's compile time, and -O1
  # takes a quarter off the whole sanitizer build while the suite runs about as fast.
  # UBSan's null and alignment checks go out: together they are one check at every pointer and
  # reference use, a third of an instrumented source's compile time and half its object. A null
  # dereference still stops the run (AddressSanitizer reports the fault with its stack), and x86
  # loads misaligned data as it is; every other check of UBSan stays.
  add_compile_options(-fsanitize=address,undefined -fno-sanitize=null,alignment -fno-omit-frame-pointer
    -fno-sanitize-recover=undefined -g1 -O1)
  # Debian's compiler links --as-needed by default, but not with -fsanitize (its runtimes go in
  # with --no-as-needed of their own): without this every instrumented program would name each
  # library it is given, libGL among them, which the plain programs name only when they call it
  # (the test host would carry libGL whether or not the plug-in opens it).
  add_link_options(-fsanitize=address,undefined LINKER:--as-needed)
  # Programs not position-independent: GCC gives every UBSan check site a static record that
  # AddressSanitizer then pads as a global, so an instrumented test program holds some 100 MB of
  # such records, and as a PIE each of their pointers is a run-time relocation (another 90 MB per
  # program, a third of the tree's disk). Linked at a fixed address the pointers are resolved once.
  add_link_options("$<$<STREQUAL:$<TARGET_PROPERTY:TYPE>,EXECUTABLE>:-no-pie>")
endif()
if(ZEPH_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# LLVM's linker when present: it links the test programs (each carries JUCE) several times
# faster than the default one.
include(CheckLinkerFlag)
check_linker_flag(CXX -fuse-ld=lld ZEPH_HAVE_LLD)
if(ZEPH_HAVE_LLD)
  add_link_options(-fuse-ld=lld)
  # Debug sections compressed as they are linked: each test program carries the line tables of
  # all of JUCE and the GUI, and uncompressed they made most of a build tree's size. Debuggers,
  # addr2line and the sanitizers' symbolizer read the compressed form.
  check_linker_flag(CXX LINKER:--compress-debug-sections=zlib ZEPH_HAVE_DEBUG_COMPRESSION)
  if(ZEPH_HAVE_DEBUG_COMPRESSION)
    add_link_options(LINKER:--compress-debug-sections=zlib)
  endif()
endif()

# Thin archives: a library's archive names its objects instead of holding a second copy of them
# (the copies were a tenth of a build tree). Every archive is an intermediate of this build,
# linked from where it was made, and both linkers read the thin form.
foreach(lang C CXX)
  set(CMAKE_${lang}_ARCHIVE_CREATE "<CMAKE_AR> qcT <TARGET> <LINK_FLAGS> <OBJECTS>")
  set(CMAKE_${lang}_ARCHIVE_APPEND "<CMAKE_AR> qT <TARGET> <LINK_FLAGS> <OBJECTS>")
endforeach()

# Shared libraries must not leave symbols undefined (a host would fail to load them).
set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} -Wl,--no-undefined")

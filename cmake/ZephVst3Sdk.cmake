# The VST 3 SDK sources that Debian's JUCE carries, compiled once into one static library.
#
# Nothing of the SDK is copied into the repository: the sources are compiled from JUCE's copy
# where the package installed them. zeph_vst3sdk hands consumers the SDK's include root.

function(zeph_add_vst3sdk)
  find_path(ZEPH_VST3_SDK_DIR
    NAMES pluginterfaces/base/funknown.h
    PATHS /usr/share/juce/modules/juce_audio_processors/format_types/VST3_SDK
    NO_DEFAULT_PATH)
  if(NOT ZEPH_VST3_SDK_DIR)
    message(FATAL_ERROR "The VST 3 SDK sources of juce-modules-source were not found")
  endif()
  set(sdk "${ZEPH_VST3_SDK_DIR}")

  if(ZEPH_THIRD_PARTY_FROM)
    # Compiled once, in the plain tree (see ZephThirdParty.cmake).
    add_library(zeph_vst3sdk INTERFACE)
    zeph_link_plain_library(zeph_vst3sdk libzeph_vst3sdk.a)
    target_include_directories(zeph_vst3sdk SYSTEM INTERFACE "${sdk}")
    target_compile_definitions(zeph_vst3sdk INTERFACE RELEASE=1)
    target_link_libraries(zeph_vst3sdk INTERFACE Threads::Threads)
    return()
  endif()
  add_library(zeph_vst3sdk STATIC
    "${sdk}/pluginterfaces/base/conststringtable.cpp"
    "${sdk}/pluginterfaces/base/coreiids.cpp"
    "${sdk}/pluginterfaces/base/funknown.cpp"
    "${sdk}/pluginterfaces/base/ustring.cpp"
    "${sdk}/base/source/baseiids.cpp"
    "${sdk}/base/source/fbuffer.cpp"
    "${sdk}/base/source/fdebug.cpp"
    "${sdk}/base/source/fobject.cpp"
    "${sdk}/base/source/fstreamer.cpp"
    "${sdk}/base/source/fstring.cpp"
    "${sdk}/base/source/updatehandler.cpp"
    "${sdk}/base/thread/source/flock.cpp"
    "${sdk}/public.sdk/source/common/memorystream.cpp"
    "${sdk}/public.sdk/source/common/pluginview.cpp"
    "${sdk}/public.sdk/source/vst/vstbus.cpp"
    "${sdk}/public.sdk/source/vst/vstcomponent.cpp"
    "${sdk}/public.sdk/source/vst/vstcomponentbase.cpp"
    "${sdk}/public.sdk/source/vst/vsteditcontroller.cpp"
    "${sdk}/public.sdk/source/vst/vstinitiids.cpp"
    "${sdk}/public.sdk/source/vst/vstparameters.cpp"
    "${sdk}/public.sdk/source/vst/vstpresetfile.cpp")
  target_include_directories(zeph_vst3sdk SYSTEM PUBLIC "${sdk}")
  # RELEASE keeps the SDK's debug tracing out; the SDK picks Linux from the compiler's defines.
  target_compile_definitions(zeph_vst3sdk PUBLIC RELEASE=1)
  set_target_properties(zeph_vst3sdk PROPERTIES POSITION_INDEPENDENT_CODE ON
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_link_libraries(zeph_vst3sdk PUBLIC Threads::Threads)
  target_compile_options(zeph_vst3sdk PRIVATE ${ZEPH_THIRD_PARTY_OPTIONS})
endfunction()

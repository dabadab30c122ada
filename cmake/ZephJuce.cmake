# JUCE, compiled once into one static library from Debian's module sources.
#
# zeph_juce_config owns every JUCE configuration define; zeph_juce compiles the modules once and
# hands consumers the headers and defines without handing them the module sources again.

# zeph_juce_module_link_libraries(<var> <module>...): the libraries that linking the JUCE modules
# <module>... (and the modules they depend on) links, without the modules themselves: a module
# target would hand its consumer the module's sources to compile again.
function(zeph_juce_module_link_libraries out)
  set(pending ${ARGN})
  set(seen "")
  set(libraries "")
  while(pending)
    list(POP_FRONT pending item)
    string(REGEX REPLACE "^juce::" "" name "${item}")
    if(name IN_LIST seen)
      continue()
    endif()
    list(APPEND seen "${name}")
    if(TARGET juce::${name})
      get_target_property(links juce::${name} INTERFACE_LINK_LIBRARIES)
      if(name MATCHES "^pkgconfig_")
        # Its libraries and link flags; its headers and compile flags stay the modules' own.
        list(APPEND libraries "$<LINK_ONLY:juce::${name}>")
      elseif(links)
        list(APPEND pending ${links})
      endif()
    else()
      list(APPEND libraries "${item}")
    endif()
  endwhile()
  list(REMOVE_DUPLICATES libraries)
  set(${out} ${libraries} PARENT_SCOPE)
endfunction()

function(zeph_add_juce)
  find_package(JUCE 7.0.5 CONFIG REQUIRED)

  add_library(zeph_juce_config INTERFACE)
  target_compile_definitions(zeph_juce_config INTERFACE
    JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1
    JUCE_STANDALONE_APPLICATION=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_USE_DARK_SPLASH_SCREEN=0
    JUCE_REPORT_APP_USAGE=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_LOAD_CURL_SYMBOLS_LAZILY=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_STRICT_REFCOUNTEDPOINTER=1
    JUCE_CHECK_MEMORY_LEAKS=0
    JUCE_DONT_DECLARE_PROJECTINFO=1)

  # The editor's modules need FreeType (through pkg-config), the X11 headers and libGL; JUCE
  # opens the X11 libraries itself at run time. juce_audio_basics is what the plug-in test host's
  # juce_audio_processors builds on (see zeph_add_juce_vst3_hosting).
  # juce_cryptography gives the digests that compare imported sample files.
  set(modules juce_core juce_events juce_data_structures
    juce_graphics juce_gui_basics juce_gui_extra juce_opengl juce_audio_basics juce_cryptography)

  if(ZEPH_THIRD_PARTY_FROM)
    # Compiled once, in the plain tree (see ZephThirdParty.cmake): the archive comes without the
    # modules' sources, but the system libraries the modules link (FreeType, libGL ...) still come
    # with it, as they come with the compiled library below.
    add_library(zeph_juce INTERFACE)
    zeph_link_plain_library(zeph_juce libzeph_juce.a)
    zeph_juce_module_link_libraries(system_libraries ${modules})
    target_link_libraries(zeph_juce INTERFACE ${system_libraries})
    set(scope INTERFACE)
  else()
    add_library(zeph_juce STATIC)
    foreach(module IN LISTS modules)
      target_link_libraries(zeph_juce PRIVATE juce::${module})
    endforeach()
    set_target_properties(zeph_juce PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(zeph_juce PRIVATE ${ZEPH_THIRD_PARTY_OPTIONS})
    set(scope PUBLIC)
  endif()
  foreach(module IN LISTS modules)
    target_include_directories(zeph_juce SYSTEM ${scope}
      "$<TARGET_PROPERTY:juce::${module},INTERFACE_INCLUDE_DIRECTORIES>")
    target_compile_definitions(zeph_juce ${scope}
      "$<TARGET_PROPERTY:juce::${module},INTERFACE_COMPILE_DEFINITIONS>")
  endforeach()
  # Debian's JUCE is patched to use the system's image and compression libraries.
  find_package(PkgConfig REQUIRED)
  pkg_check_modules(ZEPH_JUCE_SYSTEM_LIBS REQUIRED IMPORTED_TARGET libpng libjpeg zlib)
  target_link_libraries(zeph_juce ${scope} zeph_juce_config PkgConfig::ZEPH_JUCE_SYSTEM_LIBS ${CMAKE_DL_LIBS}
    Threads::Threads rt)

  # juce_audio_processors with VST 3 hosting, for the host programs (zeph_add_juce_vst3_hosting).
  get_target_property(module_dir juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
  if(NOT module_dir)
    set(module_dir "/usr/share/juce/modules")
  endif()
  set(source "${module_dir}/juce_audio_processors/juce_audio_processors.cpp")
  if(NOT EXISTS "${source}")
    set(source "${module_dir}/juce_audio_processors.cpp")
  endif()
  set_property(GLOBAL PROPERTY ZEPH_JUCE_AUDIO_PROCESSORS_SOURCE "${source}")
  if(ZEPH_THIRD_PARTY_FROM)
    add_library(zeph_juce_vst3_hosting INTERFACE)
    zeph_link_plain_library(zeph_juce_vst3_hosting libzeph_juce_vst3_hosting.a)
    zeph_juce_module_link_libraries(system_libraries juce_audio_processors)
    target_link_libraries(zeph_juce_vst3_hosting INTERFACE ${system_libraries})
    set(scope INTERFACE)
  else()
    add_library(zeph_juce_vst3_hosting STATIC "${source}")
    set_target_properties(zeph_juce_vst3_hosting PROPERTIES POSITION_INDEPENDENT_CODE ON)
    target_compile_options(zeph_juce_vst3_hosting PRIVATE ${ZEPH_THIRD_PARTY_OPTIONS})
    set(scope PUBLIC)
  endif()
  target_include_directories(zeph_juce_vst3_hosting SYSTEM ${scope}
    "$<TARGET_PROPERTY:juce::juce_audio_processors,INTERFACE_INCLUDE_DIRECTORIES>")
  target_compile_definitions(zeph_juce_vst3_hosting ${scope}
    JUCE_MODULE_AVAILABLE_juce_audio_processors=1 JUCE_PLUGINHOST_VST3=1)
  target_link_libraries(zeph_juce_vst3_hosting ${scope} zeph_juce)
endfunction()

# zeph_add_juce_vst3_hosting(<target>): links juce_audio_processors with VST 3 hosting into <target>
# (a host program) on top of zeph_juce. It stays out of zeph_juce because JUCE's hosting compiles its
# own copy of the SDK's sources: in the shared library, the plug-in's references to SDK symbols
# (interface ids) would pull the whole hosting module into zeph_vst3.so. The module is compiled once
# for every host program (zeph_juce_vst3_hosting).
function(zeph_add_juce_vst3_hosting target)
  target_link_libraries(${target} PRIVATE zeph_juce_vst3_hosting)
endfunction()

# zeph_add_juce_lv2_hosting(<target>): VST 3 and LV2 hosting in a host program: its own copy of
# juce_audio_processors with both switches on and the LV2 support libraries JUCE carries (lilv,
# serd, sord, sratom), compiled once into <target>. Only programs that host LV2 peers (the reverb
# comparison benchmark) pay for it.
function(zeph_add_juce_lv2_hosting target)
  get_property(processors GLOBAL PROPERTY ZEPH_JUCE_AUDIO_PROCESSORS_SOURCE)
  target_sources(${target} PRIVATE "${processors}")
  set_source_files_properties("${processors}" PROPERTIES COMPILE_OPTIONS "${ZEPH_THIRD_PARTY_OPTIONS}")
  target_include_directories(${target} SYSTEM PRIVATE
    "$<TARGET_PROPERTY:juce::juce_audio_processors,INTERFACE_INCLUDE_DIRECTORIES>")
  target_compile_definitions(${target} PRIVATE
    JUCE_MODULE_AVAILABLE_juce_audio_processors=1 JUCE_PLUGINHOST_VST3=1)
  target_link_libraries(${target} PRIVATE zeph_juce)
  get_target_property(module_dir juce::juce_audio_processors INTERFACE_JUCE_MODULE_PATH)
  if(NOT module_dir)
    set(module_dir "/usr/share/juce/modules")
  endif()
  set(source "${module_dir}/juce_audio_processors/juce_audio_processors_lv2_libs.cpp")
  if(NOT EXISTS "${source}")
    set(source "${module_dir}/juce_audio_processors_lv2_libs.cpp")
  endif()
  target_sources(${target} PRIVATE "${source}")
  set_source_files_properties("${source}" PROPERTIES COMPILE_OPTIONS "${ZEPH_THIRD_PARTY_OPTIONS}")
  target_include_directories(${target} SYSTEM PRIVATE
    "$<TARGET_PROPERTY:juce::juce_lilv_headers,INTERFACE_INCLUDE_DIRECTORIES>")
  target_compile_definitions(${target} PRIVATE JUCE_PLUGINHOST_LV2=1)
endfunction()

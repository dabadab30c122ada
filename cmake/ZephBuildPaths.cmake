# Paths of this build that programs are compiled with (the bundle, the test host, the committed
# test data, a module they load): a definition NAME="<absolute path>" made every source of its
# target compile to other text in a clone at another path, and so miss the compile cache that
# clones of one machine share. Once every target exists, each such definition moves into one
# small source of the target's own (CMakeFiles/<target>.dir/BuildPaths.cpp, generated, the only
# source a clone compiles anew), and NAME becomes an expression naming the constant it defines,
# the same text in every clone. NAME is still a macro (#ifdef holds), and reads as a C string
# anywhere but in a literal's concatenation (GCC's assembler labels name the constant).
function(zeph_build_paths_collect dir targets_var)
  set(found "${${targets_var}}")
  get_property(targets DIRECTORY "${dir}" PROPERTY BUILDSYSTEM_TARGETS)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type STREQUAL "INTERFACE_LIBRARY" AND NOT type STREQUAL "UTILITY")
      list(APPEND found ${target})
    endif()
  endforeach()
  get_property(subdirs DIRECTORY "${dir}" PROPERTY SUBDIRECTORIES)
  foreach(subdir IN LISTS subdirs)
    zeph_build_paths_collect("${subdir}" found)
  endforeach()
  set(${targets_var} "${found}" PARENT_SCOPE)
endfunction()

function(zeph_move_build_paths)
  set(targets "")
  zeph_build_paths_collect("${PROJECT_SOURCE_DIR}" targets)
  foreach(target IN LISTS targets)
    get_target_property(definitions ${target} COMPILE_DEFINITIONS)
    if(NOT definitions)
      continue()
    endif()
    set(kept "")
    set(text "")
    string(MAKE_C_IDENTIFIER "${target}" target_id)
    foreach(definition IN LISTS definitions)
      set(moved OFF)
      if(definition MATCHES "^([A-Za-z_][A-Za-z0-9_]*)=(\".*\")$")
        set(name "${CMAKE_MATCH_1}")
        set(value "${CMAKE_MATCH_2}")
        string(FIND "${value}" "$<TARGET_FILE" module)
        string(FIND "${value}" "${PROJECT_SOURCE_DIR}" in_source)
        string(FIND "${value}" "${PROJECT_BINARY_DIR}" in_build)
        if(module GREATER -1 OR in_source GREATER -1 OR in_build GREATER -1)
          set(moved ON)
        endif()
      endif()
      if(moved)
        # One symbol per target and name, in C linkage and named by an assembler label where it
        # is used: a declaration inside a function of an anonymous namespace would otherwise name
        # a symbol of that namespace.
        set(symbol "zeph_build_path_${target_id}_${name}")
        string(APPEND text "extern \"C\" const char ${symbol}[] = ${value};\n")
        # The semicolons escaped: one element of the definitions' list.
        list(APPEND kept
          "${name}=([] { extern const char ${symbol}[] __asm__(\"${symbol}\")\\; return ${symbol}\\; }())")
      else()
        list(APPEND kept "${definition}")
      endif()
    endforeach()
    if(text STREQUAL "")
      continue()
    endif()
    get_target_property(binary_dir ${target} BINARY_DIR)
    set(source "${binary_dir}/CMakeFiles/${target}.dir/BuildPaths.cpp")
    file(GENERATE OUTPUT "${source}"
      CONTENT "// The paths of this build that ${target}'s sources name (cmake/ZephBuildPaths.cmake).\n${text}")
    set_target_properties(${target} PROPERTIES COMPILE_DEFINITIONS "${kept}")
    target_sources(${target} PRIVATE "${source}")
    set_source_files_properties("${source}" TARGET_DIRECTORY ${target} PROPERTIES GENERATED ON
      SKIP_UNITY_BUILD_INCLUSION ON SKIP_PRECOMPILE_HEADERS ON)
  endforeach()
endfunction()
cmake_language(DEFER DIRECTORY "${PROJECT_SOURCE_DIR}" CALL zeph_move_build_paths)

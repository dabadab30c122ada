# Compiler set-up shared by every target of the project.

find_program(ZEPH_CCACHE ccache)
if(ZEPH_CCACHE)
  set(CMAKE_C_COMPILER_LAUNCHER "${ZEPH_CCACHE}")
  set(CMAKE_CXX_COMPILER_LAUNCHER "${ZEPH_CCACHE}")
endif()

# Every module hides its symbols; deliverables export their entry points explicitly.
set(CMAKE_CXX_VISIBILITY_PRESET hidden)
set(CMAKE_C_VISIBILITY_PRESET hidden)
set(CMAKE_VISIBILITY_INLINES_HIDDEN ON)

add_compile_options(-Wall -Wextra)

if(ZEPH_SANITIZE AND ZEPH_TSAN)
  message(FATAL_ERROR "ZEPH_SANITIZE and ZEPH_TSAN cannot be combined")
endif()
if(ZEPH_SANITIZE)
  add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
  add_link_options(-fsanitize=address,undefined)
endif()
if(ZEPH_TSAN)
  add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
  add_link_options(-fsanitize=thread)
endif()

# Shared libraries must not leave symbols undefined (a host would fail to load them).
set(CMAKE_SHARED_LINKER_FLAGS "${CMAKE_SHARED_LINKER_FLAGS} -Wl,--no-undefined")

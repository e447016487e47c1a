# The oldest libraries the game builds with, those of the oldest system it is
# meant for (Ubuntu 22.04: SDL 2.0.20, the GNU C library 2.35). Found older,
# the configuration stops here and says what is missing, rather than the
# build stopping later on a name the old headers lack. Where a newer SDL has
# a better call the code takes it, chosen at build time
# (SDL_VERSION_ATLEAST), with a fallback of its own; the test
# oldest_versions (tools/check-imports) holds the built programs to that,
# against what SDL 2.0.20 itself has (tools/oldest-sdl).
set(CATGAME_OLDEST_SDL 2.0.20)
set(CATGAME_OLDEST_GLIBC 2.35)

# Every build-time choice takes its fallback, as on the oldest SDL: a build
# that checks the fallbacks compile where a newer SDL is installed.
option(CATGAME_SDL_FALLBACKS "Build the fallbacks for calls of SDL newer than ${CATGAME_OLDEST_SDL}" OFF)
if(CATGAME_SDL_FALLBACKS)
    add_compile_definitions(CATGAME_SDL_FALLBACKS)
endif()

# SDL: its CMake package where it has one that makes the SDL2::SDL2 target,
# otherwise pkg-config's word (both come with libsdl2-dev).
find_package(SDL2 CONFIG QUIET)
if(NOT TARGET SDL2::SDL2)
    find_package(PkgConfig QUIET)
    if(PKG_CONFIG_FOUND)
        pkg_check_modules(CATGAME_SDL2 QUIET IMPORTED_TARGET sdl2)
    endif()
    if(NOT CATGAME_SDL2_FOUND)
        message(FATAL_ERROR "SDL ${CATGAME_OLDEST_SDL} or later is needed, with its development files "
                            "(the package libsdl2-dev); none was found. tools/install-deps installs it.")
    endif()
    add_library(SDL2::SDL2 INTERFACE IMPORTED)
    target_link_libraries(SDL2::SDL2 INTERFACE PkgConfig::CATGAME_SDL2)
endif()
# The version the headers the build compiles with state.
get_target_property(catgame_sdl_includes SDL2::SDL2 INTERFACE_INCLUDE_DIRECTORIES)
if(NOT catgame_sdl_includes)
    set(catgame_sdl_includes "")
endif()
find_path(CATGAME_SDL_INCLUDE_DIR SDL_version.h
          HINTS ${catgame_sdl_includes} ${SDL2_INCLUDE_DIRS} ${CATGAME_SDL2_INCLUDE_DIRS} PATH_SUFFIXES SDL2 NO_CACHE)
if(NOT CATGAME_SDL_INCLUDE_DIR)
    message(FATAL_ERROR "SDL ${CATGAME_OLDEST_SDL} or later is needed; SDL was found, "
                        "but not its header SDL_version.h.")
endif()
file(STRINGS "${CATGAME_SDL_INCLUDE_DIR}/SDL_version.h" catgame_sdl_version_lines
     REGEX "^#define[ \t]+SDL_(MAJOR_VERSION|MINOR_VERSION|PATCHLEVEL)[ \t]+[0-9]+")
set(catgame_sdl_version "")
foreach(part MAJOR_VERSION MINOR_VERSION PATCHLEVEL)
    string(REGEX MATCH "SDL_${part}[ \t]+([0-9]+)" catgame_found "${catgame_sdl_version_lines}")
    list(APPEND catgame_sdl_version "${CMAKE_MATCH_1}")
endforeach()
list(JOIN catgame_sdl_version "." catgame_sdl_version)
if(catgame_sdl_version VERSION_LESS CATGAME_OLDEST_SDL)
    message(FATAL_ERROR "SDL ${CATGAME_OLDEST_SDL} or later is needed; the one found is SDL ${catgame_sdl_version} "
                        "(${CATGAME_SDL_INCLUDE_DIR}).")
endif()
message(STATUS "SDL ${catgame_sdl_version}")

# The GNU C library: its version as the compiler's headers state it.
# (FaultNames.cpp names a fault's addresses without the loader's lock
# through _dl_find_object, which came with 2.35.)
set(catgame_probe "${CMAKE_BINARY_DIR}/CMakeFiles/catgame_glibc_version.c")
file(WRITE "${catgame_probe}"
     "#include <limits.h>\n#ifdef __GLIBC__\ncatgame_glibc __GLIBC__ . __GLIBC_MINOR__\n#endif\n")
execute_process(COMMAND ${CMAKE_C_COMPILER} -E -P "${catgame_probe}" OUTPUT_VARIABLE catgame_probed
                RESULT_VARIABLE catgame_probe_failed ERROR_QUIET)
string(REGEX MATCH "catgame_glibc ([0-9]+) \\. ([0-9]+)" catgame_found "${catgame_probed}")
if(catgame_probe_failed OR NOT catgame_found)
    message(FATAL_ERROR "The GNU C library ${CATGAME_OLDEST_GLIBC} or later is needed; "
                        "the compiler ${CMAKE_C_COMPILER} builds against another C library.")
endif()
set(catgame_glibc_version "${CMAKE_MATCH_1}.${CMAKE_MATCH_2}")
if(catgame_glibc_version VERSION_LESS CATGAME_OLDEST_GLIBC)
    message(FATAL_ERROR "The GNU C library ${CATGAME_OLDEST_GLIBC} or later is needed; "
                        "the one found is ${catgame_glibc_version}.")
endif()
message(STATUS "GNU C library ${catgame_glibc_version}")

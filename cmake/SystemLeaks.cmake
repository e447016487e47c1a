# The leak check's list of what the system's libraries leak, and the
# sanitizer options every program needs beside the system's libraries, are
# compiled into the sanitized programs (the runtime asks every program for
# them through __lsan_default_suppressions and __asan_default_options), so
# the checked game started by hand in a window ends as cleanly as under the
# tests. Options given in LSAN_OPTIONS and ASAN_OPTIONS still add to them.
set(CATGAME_SYSTEM_LEAKS_LIST ${CMAKE_SOURCE_DIR}/tools/system-leaks.supp)
set(CATGAME_SYSTEM_LEAKS_SOURCE ${CMAKE_BINARY_DIR}/SystemLeaks.cpp)
file(READ ${CATGAME_SYSTEM_LEAKS_LIST} CATGAME_SYSTEM_LEAKS)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${CATGAME_SYSTEM_LEAKS_LIST})
file(CONFIGURE OUTPUT ${CATGAME_SYSTEM_LEAKS_SOURCE} CONTENT
"// Written by cmake/SystemLeaks.cmake from tools/system-leaks.supp.
extern \"C\" const char* __lsan_default_suppressions()
{
    return R\"leaks(@CATGAME_SYSTEM_LEAKS@)leaks\";
}

// The runtime follows each thread's blocks of a loaded library's
// thread-local storage for the leak check, and takes a block that starts 16
// bytes into a page for the layout of older C libraries (2.19 to 2.24),
// reading its bounds from the 16 bytes in front of it. Here those are the
// allocator's own header, so the leak check at the end of about one run in
// a hundred scanned from a small number and died (\"Tracer caught signal
// 11\"). The blocks are the C library's allocations, which the check
// reaches from the thread's static storage without that guess.
extern \"C\" const char* __asan_default_options()
{
    return \"intercept_tls_get_addr=0\";
}
" @ONLY)

function(catgame_system_leaks target)
    if(CATGAME_SANITIZE OR CATGAME_FUZZ)
        target_sources(${target} PRIVATE ${CATGAME_SYSTEM_LEAKS_SOURCE})
        set_source_files_properties(${CATGAME_SYSTEM_LEAKS_SOURCE} TARGET_DIRECTORY ${target}
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endfunction()

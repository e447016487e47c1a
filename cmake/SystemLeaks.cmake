# The leak check's list of what the system's libraries leak is compiled into
# the sanitized programs (LeakSanitizer asks every program for it through
# __lsan_default_suppressions), so the checked game started by hand in a
# window ends as cleanly as under the tests. Options given in LSAN_OPTIONS
# still add to it.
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
" @ONLY)

function(catgame_system_leaks target)
    if(CATGAME_SANITIZE OR CATGAME_FUZZ)
        target_sources(${target} PRIVATE ${CATGAME_SYSTEM_LEAKS_SOURCE})
        set_source_files_properties(${CATGAME_SYSTEM_LEAKS_SOURCE} TARGET_DIRECTORY ${target}
                                    PROPERTIES SKIP_UNITY_BUILD_INCLUSION ON)
    endif()
endfunction()

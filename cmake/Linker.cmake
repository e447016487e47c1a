# The linker. GNU ld links a sanitized test program in several seconds, and
# every test program, tool and the game are linked anew after any change to
# a library below them; LLVM's lld does the same in a fraction of the time
# (tools/install-deps installs it). Where it is missing the default linker
# is used, and the build is the same but slower.
include(CheckLinkerFlag)
option(CATGAME_LLD "Link with LLVM's lld where the compiler can use it" ON)
if(CATGAME_LLD)
    check_linker_flag(CXX "-fuse-ld=lld" CATGAME_HAVE_LLD)
    if(CATGAME_HAVE_LLD)
        add_link_options(-fuse-ld=lld)
    endif()
endif()

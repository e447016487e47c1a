/*
 * Runs tables of paths through the name helpers and ResolveRelativePath and compares the returned
 * text exactly. Slash and backslash both count as separators, and the rows fix which one a result
 * is written with.
 */
#include "base/Paths.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace {

using namespace Zest;

TEST(Paths, NameHelpers) {
    struct Case {
        std::string (*function)(std::string_view);
        const char* name;
        const char* in;
        const char* out;
    };
    // The stem ends at the last dot after the last separator, so "a/b.c.txt" gives "b.c" while the
    // dot in "a.b/c" belongs to a folder. RemoveTrailingSlash takes off one separator only, and
    // AddTrailingSlash leaves empty text empty.
    const Case cases[] = {
        {GetFileStem, "stem", "a/b.c.txt", "b.c"},
        {GetFileStem, "stem", "a.b/c", "c"},
        {GetFileStem, "stem", ".txt", ""},
        {GetFileStem, "stem", "dir\\.hidden", ""},
        {GetFileStem, "stem", "noext", "noext"},
        {GetFileStem, "stem", "a\\b/", ""},
        {GetFileDirectory, "directory", "a\\b/c.txt", "a\\b"},
        {GetFileDirectory, "directory", "c.txt", ""},
        {GetFileDirectory, "directory", "/x", ""},
        {GetFileDirectory, "directory", "a/b/", "a/b"},
        {RemoveTrailingSlash, "remove", "a\\", "a"},
        {RemoveTrailingSlash, "remove", "a//", "a/"},
        {RemoveTrailingSlash, "remove", "a", "a"},
        {RemoveTrailingSlash, "remove", "", ""},
        {AddTrailingSlash, "add", "a", "a\\"},
        {AddTrailingSlash, "add", "a/", "a/"},
        {AddTrailingSlash, "add", "a\\", "a\\"},
        {AddTrailingSlash, "add", "", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(c.function(c.in), c.out) << c.name << " of " << c.in;
}

TEST(Paths, ResolveRelativePath) {
    struct Case {
        const char* path;
        const char* base;
        const char* result;
    };
    // Each leading "../" takes one folder off the base: "../img/a.png" against "data\fonts\" drops
    // "fonts" and gives "data\img\a.png". A backslash in either input turns the joined result's
    // separators into backslashes; a path with a drive letter comes back as it was.
    const Case cases[] = {
        {"../img/a.png", "data\\fonts\\", "data\\img\\a.png"},
        {"x.png", "E:/gfx", "E:/gfx/x.png"},
        {"C:\\x/y.png", "data\\", "C:\\x/y.png"},     // a drive letter: untouched
        {"../x.png", "D:\\games\\data", "D:\\games\\x.png"},
        {"../a.png", "..\\", "..\\..\\a.png"},         // climbing over a climb
        {"../../a.png", "data/", "../a.png"},          // the base runs out
        {"/abs/x.png", "data/", "/abs/x.png"},         // a leading separator
        {"./../x", "a/b/", "a/x"},
        {"a/../b", "base/", "base/a/../b"},            // the first name ends the walk
        {"a/b.png", "gfx\\", "gfx\\a\\b.png"},
        {"a\\b.png", "gfx/", "gfx\\a\\b.png"},
        {"a/b.png", "", "a/b.png"},
        {"a\\b/c.png", "", "a\\b\\c.png"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ResolveRelativePath(c.path, c.base), c.result) << c.path << " against " << c.base;
    }
}

} // namespace

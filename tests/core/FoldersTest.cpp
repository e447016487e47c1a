/*
 * Runs folder creation, tree deletion, modified times and the app data setting against the real
 * file system. The fixture makes a root folder with mkdtemp, the tests reach below it through
 * Path, and TearDown removes the whole tree. Tests that change the disk by direct system calls
 * clear the resolver cache before they check anything, so that names are looked up afresh. The app
 * data test needs no disk and runs without the fixture.
 */
#include "core/files/Folders.h"
#include "platform/files/Files.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using namespace Zest;

// Each test works in a fresh folder of its own under the temporary folder.
class Folders : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir();
        if (pattern.empty() || pattern.back() != '/') pattern += '/';
        pattern += "zest_folders_XXXXXX";
        // mkdtemp writes the chosen name over the six X's in place, so the pattern must be
        // writable and mRoot may be copied from it only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mRoot = pattern;
        plat::ClearResolverCache();
    }

    void TearDown() override {
        plat::RemoveTree(mRoot);
        plat::ClearResolverCache();
    }

    std::string Path(const std::string& relative) const { return mRoot + "/" + relative; }

    void WriteFile(const std::string& relative, const std::string& text) {
        ASSERT_TRUE(plat::WriteFileAtomic(Path(relative), text.data(), text.size())) << relative;
    }

    // Names in a folder as they are spelled on disk, in byte order.
    std::vector<std::string> Names(const std::string& relative) const {
        std::vector<plat::DirEntry> entries;
        std::vector<std::string> names;
        // A search that fails leaves the list empty, so a missing folder looks the same as an
        // empty one.
        if (plat::FindFiles(Path(relative) + "/*", entries)) {
            for (const plat::DirEntry& entry : entries) names.push_back(entry.name);
        }
        // Makes the comparisons independent of the listing order. Capitals sort first, hence
        // "Three" before "four" below.
        std::sort(names.begin(), names.end());
        return names;
    }

    std::string mRoot;
};

TEST_F(Folders, MakeDirectoriesCreatesEveryMissingFolder) {
    MakeDirectories(Path("One\\two/Three"));
    EXPECT_TRUE(plat::DirectoryExists(Path("One/two/Three")));
    // Existing folders are matched without regard to case and kept.
    MakeDirectories(Path("one\\TWO\\four\\"));
    // A single entry shows that "TWO" was matched to "two" and made no second folder beside it.
    EXPECT_EQ(Names("One"), std::vector<std::string>{"two"});
    EXPECT_EQ(Names("One/two"), (std::vector<std::string>{"Three", "four"}));
    // Asking again for what exists changes nothing.
    MakeDirectories(Path("One/two/Three"));
    EXPECT_EQ(Names("One/two"), (std::vector<std::string>{"Three", "four"}));
}

TEST_F(Folders, DeleteDirectoryTreeRemovesEverythingButFollowsNoLink) {
    MakeDirectories(Path("tree/a/b"));
    WriteFile("tree/top.txt", "1");
    WriteFile("tree/a/mid.txt", "2");
    WriteFile("tree/a/b/deep.txt", "3");
    MakeDirectories(Path("outside"));
    WriteFile("outside/keep.txt", "4");
    // The target lies outside the tree to be deleted, so a deletion that went through the link
    // would take keep.txt with it.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("tree/a/link").c_str()), 0);
    ASSERT_EQ(symlink(Path("outside/keep.txt").c_str(), Path("tree/filelink").c_str()), 0);
    plat::ClearResolverCache();

    // Wrong case and a trailing backslash must still lead to "tree".
    EXPECT_TRUE(DeleteDirectoryTree(Path("TREE\\")));
    EXPECT_FALSE(plat::DirectoryExists(Path("tree")));
    EXPECT_TRUE(plat::FileExists(Path("outside/keep.txt")));
    EXPECT_EQ(Names(""), std::vector<std::string>{"outside"});

    // Asked to delete a link to a folder, only the link goes.
    ASSERT_EQ(symlink(Path("outside").c_str(), Path("alias").c_str()), 0);
    plat::ClearResolverCache();
    EXPECT_TRUE(DeleteDirectoryTree(Path("alias")));
    EXPECT_EQ(Names(""), std::vector<std::string>{"outside"});
    EXPECT_TRUE(plat::FileExists(Path("outside/keep.txt")));
}

TEST_F(Folders, DeleteDirectoryTreeRefusesWhatIsNoFolder) {
    WriteFile("plain.txt", "x");
    EXPECT_FALSE(DeleteDirectoryTree(Path("plain.txt")));
    EXPECT_TRUE(plat::FileExists(Path("plain.txt")));
    EXPECT_FALSE(DeleteDirectoryTree(Path("missing")));
    EXPECT_FALSE(DeleteDirectoryTree("/"));
    EXPECT_FALSE(DeleteDirectoryTree(""));
}

TEST_F(Folders, FileModifiedTimeInSecondsSince1970) {
    WriteFile("Stamp.TXT", "x");
    WriteFile("other.dat", "y");
    // One nanosecond short of the next second: rounding would give 1234567891, so the checks show
    // that the fraction is dropped.
    const timespec times[2] = {{1234567890, 999999999}, {1234567890, 999999999}};
    ASSERT_EQ(utimensat(AT_FDCWD, Path("Stamp.TXT").c_str(), times, 0), 0);
    plat::ClearResolverCache();

    EXPECT_EQ(FileModifiedTime(Path("stamp.txt")), 1234567890);
    EXPECT_EQ(FileModifiedTime(Path("*.txt")), 1234567890);  // the first match
    EXPECT_EQ(FileModifiedTime(Path("missing.txt")), 0);
    EXPECT_EQ(FileModifiedTime(Path("*.none")), 0);
}

TEST_F(Folders, PathsTooLongForTheSystemAreRefused) {
    // Linux allows 255 bytes for a name and 4096 for a path. "first" alone would be valid, but it
    // must not be left behind when the whole path is refused.
    std::string longName(5000, 'n');
    MakeDirectories(Path("first/" + longName + "/last"));
    EXPECT_FALSE(plat::DirectoryExists(Path("first")));
    EXPECT_EQ(FileModifiedTime(Path(longName)), 0);
    EXPECT_FALSE(DeleteDirectoryTree(Path(longName)));
}

// The added separator follows the backslashes of the path, one already present is not doubled, and
// an empty folder stays empty.
TEST(AppDataFolder, StoredWithATrailingSeparator) {
    SetAppDataFolder("C:\\ProgramData\\Game");
    EXPECT_EQ(GetAppDataFolder(), "C:\\ProgramData\\Game\\");
    SetAppDataFolder("/data/game/");
    EXPECT_EQ(GetAppDataFolder(), "/data/game/");
    SetAppDataFolder("");
    EXPECT_EQ(GetAppDataFolder(), "");
}

} // namespace

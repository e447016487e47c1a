/*
 * Exercises the plat file layer against real temporary folders, checking that Windows-style paths
 * with backslashes and any letter case reach the right names on a case-sensitive disk. Most tests
 * build a tree with MakeFile, call plat functions with differently spelled paths, then inspect the
 * disk through ListNames, ReadText or std::filesystem, which bypass the resolver. Several pieces
 * of state belong to the whole process: the resolver's cached listings, the current directory, the
 * atomic write limit and the missing-file hook. Tests therefore clear or restore them, and a file
 * made directly on disk may stay unseen until ClearResolverCache runs.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Files.h"
#include "platform/files/MappedFile.h"
#include "tests/platform/TempFolder.h"

namespace {

using testutil::ChangeDirectory;
using testutil::ListNames;
using testutil::MakeFile;
using testutil::ReadText;
using testutil::TempFolder;

// Googletest builds a new fixture object for each test, so every test starts with its own folder,
// while the resolver cache outlives the object and has to be emptied separately.
class Files : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp makes googletest skip the test body, so no test runs without a
        // folder to work in.
        ASSERT_FALSE(tmp.Path().empty());
        plat::ClearResolverCache();
    }
    TempFolder tmp;
};

TEST_F(Files, ResolvesEveryComponentWithoutRegardToCase)
{
    MakeFile(tmp / "Data/Maps/Map1-1.MAP", "level");
    // An absolute request gives an absolute result; the relative one below stays relative to the
    // current directory.
    EXPECT_EQ(plat::ResolvePath(tmp / "DATA\\maps\\map1-1.map"), tmp / "Data/Maps/Map1-1.MAP");

    ChangeDirectory cd(tmp.Path());
    EXPECT_EQ(plat::ResolvePath("DATA\\maps\\map1-1.map"), "Data/Maps/Map1-1.MAP");
    EXPECT_TRUE(plat::FileExists("data\\MAPS\\MAP1-1.map"));
    EXPECT_TRUE(plat::DirectoryExists("DATA\\MAPS"));
    // The name exists but is a folder, so FileExists must say no even though the path resolves.
    EXPECT_FALSE(plat::FileExists("DATA\\MAPS"));
    std::vector<uint8_t> bytes;
    ASSERT_TRUE(plat::ReadWholeFile("data\\maps\\map1-1.map", bytes));
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "level");
}

TEST_F(Files, MissingComponentsKeepTheirGivenSpelling)
{
    MakeFile(tmp / "Data/readme.txt");
    ChangeDirectory cd(tmp.Path());
    // Resolution corrects the parts that exist and stops at the first missing one: DATA becomes
    // Data, New is absent, and the rest keeps its case, with only the separators changed.
    EXPECT_EQ(plat::ResolvePath("DATA\\New\\Sub\\File.TXT"), "Data/New/Sub/File.TXT");
    // A file is no folder: what is asked below it stays as given.
    EXPECT_EQ(plat::ResolvePath("data\\README.TXT\\x"), "Data/readme.txt/x");
}

TEST_F(Files, PrefersTheExactSpellingAmongCaseTwins)
{
    // Both names can coexist only on a case-sensitive file system, which this test needs.
    MakeFile(tmp / "Twin/readme.txt", "lower");
    MakeFile(tmp / "Twin/README.TXT", "upper");
    ChangeDirectory cd(tmp.Path());
    EXPECT_EQ(plat::ResolvePath("twin/readme.txt"), "Twin/readme.txt");
    EXPECT_EQ(plat::ResolvePath("twin/README.TXT"), "Twin/README.TXT");
    // Neither twin matches this spelling exactly, so either is acceptable; callers must not rely
    // on which one they get.
    std::string other = plat::ResolvePath("twin/ReadMe.Txt");
    EXPECT_TRUE(other == "Twin/readme.txt" || other == "Twin/README.TXT") << other;
}

TEST_F(Files, FoldsDotsLexically)
{
    MakeFile(tmp / "Data/Maps/m.map");
    ChangeDirectory cd(tmp / "Data");
    struct Case { const char* in; const char* out; };
    // Dots are folded on the text, so the folders need not exist. In a/../../x the first ..
    // cancels a, the second has nothing left to cancel and stays, giving ../x. At the root, .. has
    // nowhere to go and is dropped. Folding everything away leaves a single dot, while an empty
    // input stays empty.
    const Case cases[] = {
        {"", ""},
        {".", "."},
        {"a\\.\\b", "a/b"},
        {"a/b/../c", "a/c"},
        {"a/..", "."},
        {"a/../../x", "../x"},
        {"maps\\..\\MAPS\\M.MAP", "Maps/m.map"},
        {"..\\DATA\\maps", "../Data/Maps"},
        {"dir/", "dir"},
        {"a//b", "a/b"},
        {"/..", "/"},
        {"C:\\x", "C:/x"},  // a drive letter is an ordinary name here
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::ResolvePath(c.in), c.out) << "input: " << c.in;
    // substr(1) drops the leading slash of the temporary folder's path, because the prefix already
    // supplies one.
    EXPECT_EQ(plat::ResolvePath("/../" + tmp.Path().substr(1) + "/data/./MAPS/../maps"), tmp / "Data/Maps");
}

TEST_F(Files, CacheFollowsTheCurrentDirectory)
{
    // The two folders hold the same relative path in different case. No cache clear happens
    // between the lookups, so an answer remembered by relative path alone would wrongly return
    // x/FILE.txt the second time.
    TempFolder other;
    MakeFile(tmp / "x/FILE.txt");
    MakeFile(other / "x/file.TXT");
    {
        ChangeDirectory cd(tmp.Path());
        EXPECT_EQ(plat::ResolvePath("X\\File.Txt"), "x/FILE.txt");
    }
    ChangeDirectory cd(other.Path());
    EXPECT_EQ(plat::ResolvePath("X\\File.Txt"), "x/file.TXT");
}

TEST_F(Files, NewFileGoesIntoTheRealFolderUnderItsGivenName)
{
    MakeFile(tmp / "Data/Maps/Map1-1.MAP");
    // Opening for writing resolves the folders to Data/Maps but creates the last part as given,
    // since no file matches it.
    FILE* f = plat::OpenFile(tmp / "DATA\\MAPS\\New.Txt", "wb");
    ASSERT_NE(f, nullptr);
    std::fputs("made", f);
    std::fclose(f);
    EXPECT_EQ(ListNames(tmp / "Data/Maps"), (std::vector<std::string>{"Map1-1.MAP", "New.Txt"}));
    // A single entry proves that no second folder named DATA was made beside Data.
    EXPECT_EQ(ListNames(tmp.Path()), std::vector<std::string>{"Data"});
    // The listing cached before the create does not hide the new file.
    EXPECT_EQ(plat::ResolvePath(tmp / "data/maps/NEW.TXT"), tmp / "Data/Maps/New.Txt");
    EXPECT_EQ(plat::OpenFile(tmp / "data/missing/x.txt", "rb"), nullptr);
}

TEST_F(Files, ChangesMadeHereAreSeenAtOnceOthersAfterClearing)
{
    MakeFile(tmp / "Data/a.TXT", "a");
    ChangeDirectory cd(tmp.Path());
    EXPECT_EQ(plat::ResolvePath("data/NEW.map"), "Data/NEW.map");  // caches the listing

    const std::string content = "written";
    // The listing cached just above lacks this file. The write has to add it, or the next lookup
    // would return the requested NEW.MAP instead of the real new.MAP.
    ASSERT_TRUE(plat::WriteFileAtomic("data/new.MAP", content.data(), content.size()));
    EXPECT_EQ(plat::ResolvePath("DATA/NEW.MAP"), "Data/new.MAP");

    // Both sides go through the resolver, and the cached listing must lose the old name as well as
    // gain the new one.
    ASSERT_TRUE(plat::RenameFile("data/A.txt", "DATA/B.txt"));
    EXPECT_TRUE(plat::FileExists("data/b.TXT"));
    EXPECT_FALSE(plat::FileExists("data/a.txt"));

    ASSERT_TRUE(plat::CreateDirectory("data/Sub"));
    EXPECT_FALSE(plat::CreateDirectory("DATA/SUB"));  // exists, whatever the case
    EXPECT_TRUE(plat::DirectoryExists("data/sub"));
    EXPECT_TRUE(plat::RemoveDirectory("data/SUB"));
    EXPECT_FALSE(plat::DirectoryExists("data/sub"));

    ASSERT_TRUE(plat::DeleteFile("DATA/NEW.MAP"));
    EXPECT_FALSE(plat::FileExists("data/new.map"));

    MakeFile(tmp / "Data/Outside.Bin");  // made behind the resolver's back
    plat::ClearResolverCache();
    EXPECT_EQ(plat::ResolvePath("data/outside.bin"), "Data/Outside.Bin");
}

// Needs no fixture, as matching works on strings alone. The pattern must cover the whole name,
// which is why *.dmo rejects demo1.dmo.bak. A trailing .* may match nothing, so map*.* accepts
// map1, while ? takes exactly one character, so map?.map rejects map.map.
TEST(Wildcard, MatchesLikeWindows)
{
    struct Case { const char* pattern; const char* name; bool match; };
    const Case cases[] = {
        {"*.DMO", "demo1.dmo", true},
        {"*.dmo", "demo1.dmo.bak", false},
        {"*.*", "noext", true},
        {"*.*", "a.b.c", true},
        {"map*.*", "map1", true},
        {"map?.map", "MAP1.MAP", true},
        {"map?.map", "map.map", false},
        {"*a*b", "xaxxab", true},
        {"*a*b", "xaxxa", false},
        {"a**b", "ab", true},
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::WildcardMatch(c.pattern, c.name), c.match) << c.pattern << " vs " << c.name;
}

TEST_F(Files, FindFilesListsMatchesSorted)
{
    for (const char* name : {"b.dmo", "A.DMO", "c.txt", "noext"})
        MakeFile(tmp / (std::string("Demos/") + name), "12345");
    // A folder among the files shows that matches are not limited to plain files.
    std::filesystem::create_directory(tmp / "Demos/Sub");

    // The expected order ignores case: Sub comes last, though plain byte order would put it before
    // b.dmo. A pattern without matches in an existing folder still succeeds with an empty list,
    // and the entries . and .. do not show up under *.
    struct Case { const char* pattern; std::vector<std::string> names; };
    const Case cases[] = {
        {"DEMOS\\*.dmo", {"A.DMO", "b.dmo"}},
        {"demos\\?.DMO", {"A.DMO", "b.dmo"}},
        {"demos\\*.*", {"A.DMO", "b.dmo", "c.txt", "noext", "Sub"}},
        {"demos\\*", {"A.DMO", "b.dmo", "c.txt", "noext", "Sub"}},
        {"demos\\NOEXT.*", {"noext"}},
        {"demos\\z*", {}},
        {"demos\\.", {"."}},
    };
    ChangeDirectory cd(tmp.Path());
    for (const Case& c : cases) {
        std::vector<plat::DirEntry> found;
        ASSERT_TRUE(plat::FindFiles(c.pattern, found)) << c.pattern;
        std::vector<std::string> names;
        for (const auto& e : found)
            names.push_back(e.name);
        EXPECT_EQ(names, c.names) << c.pattern;
    }

    std::vector<plat::DirEntry> found;
    ASSERT_TRUE(plat::FindFiles("demos/*", found));
    ASSERT_EQ(found.size(), 5u);
    // In sorted order, index 0 is A.DMO with its five bytes and index 4 is the folder Sub.
    EXPECT_FALSE(found[0].isDirectory);
    EXPECT_EQ(found[0].size, 5u);
    EXPECT_TRUE(found[4].isDirectory);

    // The vector still holds five entries from the previous call, so this also checks that a
    // failed search empties it.
    EXPECT_FALSE(plat::FindFiles("nowhere\\*.*", found));
    EXPECT_TRUE(found.empty());
}

TEST_F(Files, RemoveTreeNeverFollowsLinks)
{
    MakeFile(tmp / "outside/keep.txt", "precious");
    MakeFile(tmp / "tree/a/b/file.txt", "x");
    // One link to a folder and one to a file, both inside the tree: descending through the first
    // would delete keep.txt.
    std::filesystem::create_directory_symlink(tmp / "outside", tmp / "tree/a/link");
    std::filesystem::create_symlink(tmp / "outside/keep.txt", tmp / "tree/filelink");

    ASSERT_TRUE(plat::RemoveTree(tmp / "TREE"));
    EXPECT_EQ(ListNames(tmp.Path()), std::vector<std::string>{"outside"});
    EXPECT_EQ(ReadText(tmp / "outside/keep.txt"), "precious");

    // Named directly, a link is removed and its target left alone.
    std::filesystem::create_directory_symlink(tmp / "outside", tmp / "direct");
    ASSERT_TRUE(plat::RemoveTree(tmp / "direct"));
    EXPECT_EQ(ListNames(tmp.Path()), std::vector<std::string>{"outside"});
    EXPECT_EQ(ListNames(tmp / "outside"), std::vector<std::string>{"keep.txt"});

    EXPECT_FALSE(plat::RemoveTree(tmp / "missing"));
}

TEST_F(Files, AtomicWriteReplacesContentAndLeavesNoTemporaryFile)
{
    const std::string path = tmp / "profile.dat";
    // The old text is longer than the new, so overwriting in place without truncating would leave
    // a tail behind.
    MakeFile(path, "old content that is longer");
    // 0640 differs from both the 0600 that mkstemp gives and the common default of 0644, so a
    // match later can't be a coincidence.
    chmod(path.c_str(), 0640);
    const std::string fresh = "new";
    ASSERT_TRUE(plat::WriteFileAtomic(tmp / "PROFILE.DAT", fresh.data(), fresh.size()));
    EXPECT_EQ(ReadText(path), "new");
    EXPECT_EQ(ListNames(tmp.Path()), std::vector<std::string>{"profile.dat"});
    struct stat st{};
    ASSERT_EQ(stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0640u);  // the old file's permissions carry over

    // A null pointer is valid when the size is zero, and the result is an empty file rather than a
    // failure.
    ASSERT_TRUE(plat::WriteFileAtomic(tmp / "empty.dat", nullptr, 0));
    EXPECT_EQ(ReadText(tmp / "empty.dat"), "");
}

TEST_F(Files, FailedAtomicWriteLeavesNothingBehind)
{
    MakeFile(tmp / "Taken/inside.txt", "kept");
    const std::string data = "data";
    // Missing parent folders are not created; the listing below would otherwise contain no.
    EXPECT_FALSE(plat::WriteFileAtomic(tmp / "no/such/folder/file.dat", data.data(), data.size()));
    // The name is a folder: the rename must fail, and the temporary go.
    EXPECT_FALSE(plat::WriteFileAtomic(tmp / "taken", data.data(), data.size()));
    EXPECT_EQ(ListNames(tmp.Path()), std::vector<std::string>{"Taken"});
    EXPECT_EQ(ReadText(tmp / "Taken/inside.txt"), "kept");
}

TEST_F(Files, AtomicWriteCutShortKeepsTheOldFile)
{
    MakeFile(tmp / "save.dat", "old");
    const std::string data = "new content";
    // The content is 11 bytes long, so the limits are 0, 4 and 10: nothing written, a part, and
    // all but the last byte.
    for (size_t limit : {size_t(0), size_t(4), data.size() - 1}) {
        plat::SetAtomicWriteLimit(limit);
        EXPECT_FALSE(plat::WriteFileAtomic(tmp / "save.dat", data.data(), data.size())) << limit;
        // The limit applies to the whole process, so it is lifted before anything else is checked.
        // The write above uses EXPECT, not ASSERT, so a failure there can't skip this line.
        plat::SetAtomicWriteLimit(SIZE_MAX);
        EXPECT_EQ(ReadText(tmp / "save.dat"), "old") << limit;
        EXPECT_EQ(ListNames(tmp.Path()), std::vector<std::string>{"save.dat"}) << limit;
    }
    plat::SetAtomicWriteLimit(data.size());  // exactly enough
    EXPECT_TRUE(plat::WriteFileAtomic(tmp / "save.dat", data.data(), data.size()));
    plat::SetAtomicWriteLimit(SIZE_MAX);
    EXPECT_EQ(ReadText(tmp / "save.dat"), data);
}

TEST_F(Files, AtomicWriteRemovesOnlyTheLeftoversOfTheFileItWrites)
{
    // What killed saves of this very file left: its hidden name, ".tmp" and
    // six letters or digits, whatever case the name was once given in.
    const std::vector<std::string> leftovers = {".profile.dat.tmpAbC123", ".PROFILE.DAT.tmp9zZ9zz"};
    for (const std::string& name : leftovers)
        MakeFile(tmp / name, "half");
    // Other programs' files and other saves' leftovers, names that only look
    // alike, and what is not a plain file.
    const std::vector<std::string> kept = {".notes.txt.tmpAb12Cd",    ".report.pdf.tmp000001",
                                           ".highscore.dat.tmp9zZ9zz", ".x.tmpQWERTY",
                                           ".profile.dat.tmp",         ".profile.dat.tmpAbC12",
                                           ".profile.dat.tmpAbC1234",  "profile.dat.tmpAbC123",
                                           ".profile.dat.tmpAb-123",   ".profile.dat.tmpAbC1\xc3\xa9",
                                           "..profile.dat.tmpAbC123",  ".tmpAbC123",
                                           "notes.txt"};
    for (const std::string& name : kept)
        MakeFile(tmp / name, "mine");
    // The folder and the link below have names that fit the leftover pattern exactly, so only
    // their type can save them.
    std::filesystem::create_directory(tmp / ".profile.dat.tmpABCDEF");
    MakeFile(tmp / "target.txt", "pointed at");
    std::filesystem::create_symlink(tmp / "target.txt", tmp / ".profile.dat.tmpLINK00");
    MakeFile(tmp / "Sub/.profile.dat.tmpAbC123", "another folder");
    // A write of the same file in progress elsewhere holds a lock on its
    // temporary file.
    const std::string live = tmp / ".profile.dat.tmpL1VE00";
    MakeFile(live, "being written");
    // flock belongs to the open file description, so a lock taken through this descriptor
    // conflicts with one tried through another open, even in the same process. That lets a single
    // process stand in for a second writer.
    const int liveFd = open(live.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_GE(liveFd, 0);
    ASSERT_EQ(flock(liveFd, LOCK_EX), 0);

    const std::string data = "players";
    ASSERT_TRUE(plat::WriteFileAtomic(tmp / "profile.dat", data.data(), data.size()));
    // Closing the descriptor drops the lock, so from here on the file counts as abandoned; it
    // still exists because the write has already passed it by.
    close(liveFd);

    // The names in leftovers are left out on purpose: their absence from the folder is what proves
    // they were removed.
    std::vector<std::string> expected = kept;
    expected.insert(expected.end(), {".profile.dat.tmpABCDEF", ".profile.dat.tmpLINK00", ".profile.dat.tmpL1VE00",
                                     "Sub", "profile.dat", "target.txt"});
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(ListNames(tmp.Path()), expected);
    EXPECT_EQ(ReadText(tmp / "profile.dat"), "players");
    EXPECT_EQ(ReadText(tmp / "target.txt"), "pointed at");
    EXPECT_EQ(ListNames(tmp / "Sub"), std::vector<std::string>{".profile.dat.tmpAbC123"});

    // Writing another file leaves it; once its writer is gone, the next
    // write of its own file takes it.
    ASSERT_TRUE(plat::WriteFileAtomic(tmp / "other.dat", data.data(), data.size()));
    EXPECT_TRUE(std::filesystem::exists(live));
    EXPECT_EQ(plat::ResolvePath(tmp / "OTHER.DAT"), tmp / "other.dat");  // the folder's listing knows it
    // The different case still resolves to profile.dat, and the unlocked temporary is now taken as
    // that file's leftover.
    ASSERT_TRUE(plat::WriteFileAtomic(tmp / "Profile.Dat", data.data(), data.size()));
    EXPECT_FALSE(std::filesystem::exists(live));
    EXPECT_TRUE(std::filesystem::exists(tmp / ".notes.txt.tmpAb12Cd"));
    EXPECT_TRUE(std::filesystem::exists(tmp / ".report.pdf.tmp000001"));
}

TEST_F(Files, AtomicWritesLookForLeftoversInTheCachedListingNotAFreshReadOfTheFolder)
{
    // A folder written into again and again (the image dump) is read once:
    // what appears in it behind the resolver's back is not seen by later
    // saves until the listings are forgotten.
    const std::string data = "shot";
    ASSERT_TRUE(plat::WriteFileAtomic(tmp / "shot.png", data.data(), data.size()));
    MakeFile(tmp / ".shot.png.tmpAbC123", "half");
    // These saves change the folder themselves, so the cached listing must be updated in place;
    // dropping and rereading it after a save would reveal the planted file.
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(plat::WriteFileAtomic(tmp / "shot.png", data.data(), data.size()));
    EXPECT_TRUE(std::filesystem::exists(tmp / ".shot.png.tmpAbC123"));
    plat::ClearResolverCache();
    ASSERT_TRUE(plat::WriteFileAtomic(tmp / "shot.png", data.data(), data.size()));
    EXPECT_FALSE(std::filesystem::exists(tmp / ".shot.png.tmpAbC123"));
    EXPECT_EQ(ListNames(tmp.Path()), std::vector<std::string>{"shot.png"});
}

TEST_F(Files, MovingAsideKeepsEveryEarlierFile)
{
    const std::string path = tmp / "profile.dat";
    std::string keptAs;
    EXPECT_FALSE(plat::MoveAside(path, &keptAs));  // nothing there
    MakeFile(tmp / "profile.dat.bad.3", "not ours, but kept too");
    // Numbering starts at .bad, continues with .bad.2 and skips names already taken: .bad.3
    // exists, so the third move lands on .bad.4.
    const std::vector<std::string> expected = {path + ".bad", path + ".bad.2", path + ".bad.4"};
    for (size_t i = 0; i < expected.size(); ++i) {
        MakeFile(path, "damaged " + std::to_string(i));
        plat::ClearResolverCache();  // made behind the resolver's back
        ASSERT_TRUE(plat::MoveAside(tmp / "PROFILE.DAT", &keptAs)) << i;
        // The reported path carries the spelling on disk, not the PROFILE.DAT that was asked for.
        EXPECT_EQ(keptAs, expected[i]);
        EXPECT_FALSE(plat::FileExists(path)) << i;
    }
    // Checked after all the moves, so a later one that overwrote an earlier file would show up
    // here.
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(ReadText(expected[i]), "damaged " + std::to_string(i));
    EXPECT_EQ(ReadText(tmp / "profile.dat.bad.3"), "not ours, but kept too");
}

TEST_F(Files, ModifiedTimeComesFromTheFile)
{
    MakeFile(tmp / "Stamp.txt");
    // utimensat takes the access time first and the modification time second. The two differ, so
    // reading the wrong one would fail the test.
    const timespec times[2] = {{1000000000, 0}, {1234567890, 123456789}};
    ASSERT_EQ(utimensat(AT_FDCWD, (tmp / "Stamp.txt").c_str(), times, 0), 0);
    plat::FileTime t;
    ASSERT_TRUE(plat::GetModifiedTime(tmp / "STAMP.TXT", t));
    EXPECT_EQ(t.seconds, 1234567890);
    EXPECT_EQ(t.nanoseconds, 123456789u);
    EXPECT_FALSE(plat::GetModifiedTime(tmp / "none.txt", t));
}

TEST_F(Files, CurrentDirectoryIsSetThroughTheResolver)
{
    std::filesystem::create_directories(tmp / "Work/Dir");
    // SetCurrentDirectory changes the directory of the whole process, so this guard is set up
    // before the call.
    ChangeDirectory restore(tmp.Path());
    ASSERT_TRUE(plat::SetCurrentDirectory("WORK\\dir"));
    // The system reports the current directory with symbolic links resolved, so the expected path
    // is made canonical too, in case the temporary folder is reached through a link.
    EXPECT_EQ(plat::GetCurrentDirectory(), std::filesystem::canonical(tmp / "Work/Dir").string());
    EXPECT_FALSE(plat::SetCurrentDirectory("missing"));
}

// Every look that finds nothing is reported with the path as asked; found
// files, folders asked as files, and files opened for writing are not.
std::vector<std::string> gMisses;
// Copies the characters into a string, so the record does not depend on how long the viewed path
// lives.
void NoteMiss(std::string_view path) { gMisses.emplace_back(path); }

TEST_F(Files, EveryLookForAMissingFileIsReported)
{
    MakeFile(tmp / "Data/there.txt", "x");
    ChangeDirectory cd(tmp.Path());
    // The record is a global, so misses noted by an earlier run of this test in the same process
    // must go first.
    gMisses.clear();
    plat::SetMissingFileHook(&NoteMiss);
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(plat::FileExists("DATA\\THERE.TXT"));
    EXPECT_FALSE(plat::FileExists("DATA"));  // a folder, not a missing file
    EXPECT_FALSE(plat::FileExists("data\\gone.txt"));
    EXPECT_EQ(plat::OpenFile("data\\gone.tga", "rb"), nullptr);
    EXPECT_FALSE(plat::ReadWholeFile("nofolder\\x.bin", bytes));
    plat::MappedFile mapped;
    EXPECT_FALSE(mapped.Open("main.pak"));
    // This file does not exist yet either, but opening it for writing creates it, so it is no
    // miss.
    FILE* written = plat::OpenFile("data\\new.txt", "wb");
    ASSERT_NE(written, nullptr);
    std::fclose(written);
    // With the hook removed, the lookup of after.txt still fails but must leave no entry in the
    // record.
    plat::SetMissingFileHook(nullptr);
    EXPECT_FALSE(plat::FileExists("data\\after.txt"));
    // Compares order as well as content: one entry per failed look, with backslashes and case as
    // passed in, not as resolved.
    EXPECT_EQ(gMisses, (std::vector<std::string>{"data\\gone.txt", "data\\gone.tga", "nofolder\\x.bin", "main.pak"}));
}

} // namespace

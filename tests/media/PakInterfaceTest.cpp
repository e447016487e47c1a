/*
 * Tests the file layer that lets a program read from mounted archives and from disk with the same
 * calls. The fixture registers a layer of its own, and the global functions such as PakOpen and
 * PakRead then go through it. Archive entries are looked up by a normalised name; other names are
 * looked for on disk by a resolver that remembers folder contents. Tests that write files directly
 * therefore clear that memory before they read. The later tests take archives apart byte by byte
 * and search archives and folders together.
 */
#include "media/archive/PakInterface.h"

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "platform/files/Files.h"
#include "tests/platform/TempFolder.h"
#include "tools/PakWriter.h"

namespace {

using paktools::PakSource;
using testutil::ChangeDirectory;
using testutil::MakeFile;
using testutil::TempFolder;

// Takes the string's own length, so zero bytes inside it survive. A literal that contains them
// must be turned into a string with an explicit size, or it ends at the first zero.
std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Each test reads through a layer of its own, in a folder of its own.
class PakTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An assertion, so that a test without a folder stops here instead of working in whatever
        // folder is current.
        ASSERT_FALSE(mFolder.Path().empty());
        mCwd = std::make_unique<ChangeDirectory>(mFolder.Path());
        mLayer = std::make_unique<PakInterface>();
        // The program's own layer already holds the place, so the new one does not register itself
        // and has to be put there by hand.
        RegisterPakInterface(mLayer.get());
        plat::ClearResolverCache();
    }
    void TearDown() override
    {
        // The global pointer is set back before the layer is deleted, so it never points at a dead
        // object. The current folder is left next, while mFolder still exists.
        RegisterPakInterface(PakInterfaceInstance);
        mLayer.reset();
        mCwd.reset();
        plat::ClearResolverCache();
    }

    // Writes an archive into the test folder.
    void WriteArchive(const std::string& name, const std::vector<PakSource>& files)
    {
        ASSERT_TRUE(paktools::WritePak(mFolder / name, files));
        plat::ClearResolverCache();
    }
    // Writes the bytes as they are, which is how damaged archives get onto the disk. WriteArchive
    // builds a well-formed one.
    void WriteRaw(const std::string& name, const std::vector<uint8_t>& bytes)
    {
        MakeFile(mFolder / name, std::string(bytes.begin(), bytes.end()));
        plat::ClearResolverCache();
    }

    // Goes through the global functions, so the layer registered at the moment decides where the
    // file comes from. A file that cannot be opened gives a marker text, which keeps it apart from
    // an empty file.
    std::string ReadAll(const std::string& name)
    {
        PakFileHandle* file = PakOpen(name);
        if (!file)
            return "<missing>";
        std::string out;
        // Small and odd on purpose: the 21 bytes of DATA.XML take three full reads and a fourth
        // that returns 0, so the position has to carry over between calls.
        char chunk[7];
        size_t got;
        while ((got = PakRead(chunk, 1, sizeof chunk, file)) > 0)
            out.append(chunk, got);
        PakClose(file);
        return out;
    }

    TempFolder mFolder;
    std::unique_ptr<ChangeDirectory> mCwd;
    std::unique_ptr<PakInterface> mLayer;
};

// Names in both cases, contents with zero bytes and a distinctive time on the first entry, whose
// two halves the search test looks for. The sizes are 21, 9, 3 and 5 bytes.
const std::vector<PakSource> kStandardFiles = {
    {"DATA\\DATA.XML", Bytes("<a>\r\nline two\r\n</a>\r\n"), 0x01D2000012345678ull},
    {"DATA\\IMAGES\\CAT.PNG", Bytes(std::string("\x89PNG\0\1\2\3\xFF", 9)), 7},
    {"DATA\\IMAGES\\DOG.PNG", Bytes("dog"), 8},
    {"readme.txt", Bytes("hello"), 9},
};

// FindFirst already delivers the first match, hence the loop that tests at its end. The limit of
// 100 names keeps a search that never finishes from hanging the test.
std::vector<std::string> Search(PakInterface& layer, const std::string& pattern)
{
    std::vector<std::string> names;
    PakFindFileData data;
    PakFindHandle search = layer.FindFirst(pattern, &data);
    if (search == kPakInvalidFind)
        return names;
    do {
        names.push_back(data.mFileName);
    } while (layer.FindNext(search, &data) && names.size() < 100);
    EXPECT_EQ(layer.FindClose(search), 1);
    return names;
}

// The key is in upper case with single backslashes. A parent step removes the folder before it,
// but stays when the path begins with it. A single dot is kept as a folder name, and a path that
// ends in a parent step keeps its last separator: a/b/.. becomes A\.
TEST(NormalizePakPath, FoldsSeparatorsParentStepsAndCase)
{
    struct Case {
        const char* path;
        const char* key;
    } cases[] = {
        {"data/images//cat.png", "DATA\\IMAGES\\CAT.PNG"},
        {"data\\sub\\..\\x.xml", "DATA\\X.XML"},
        {"a\\..\\b", "B"},
        {"x\\y\\..\\z", "X\\Z"},
        {"..\\x", "..\\X"},
        {"\\\\a", "\\A"},
        {"a/./b", "A\\.\\B"},
        {"a\\..\\..\\b", "B"},
        {"a/b/..", "A\\"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizePakPath(c.path), c.key) << c.path;
}

// An absolute path into the current folder has to give the same key as the relative one, or
// archive entries could not be found by their full path.
TEST(NormalizePakPath, DropsTheCurrentFolderFromAbsolutePaths)
{
    TempFolder folder;
    ChangeDirectory cwd(folder.Path());
    std::string here = plat::GetCurrentDirectory();
    EXPECT_EQ(NormalizePakPath(here + "/data/data.xml"), "DATA\\DATA.XML");
    // Outside the current folder a path stays absolute.
    EXPECT_EQ(NormalizePakPath("/elsewhere/data.xml"), "\\ELSEWHERE\\DATA.XML");
    // The byte 0xE9 stays as it is: case folding here covers the plain letters a to z.
    EXPECT_EQ(StringToUpper("abc\xe9-Z"), "ABC\xe9-Z");
}

TEST_F(PakTest, ArchivedFileIsFoundUnderEverySpellingOfItsName)
{
    WriteArchive("main.pak", kStandardFiles);
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    const std::string expected = "<a>\r\nline two\r\n</a>\r\n";
    std::string here = plat::GetCurrentDirectory();
    // The folder Sub does not exist anywhere; the parent step is resolved in the text of the name,
    // without asking the disk.
    const std::vector<std::string> names = {"data/data.xml", "DATA\\data.xml", "data//data.xml",
                                            "Data\\Sub\\..\\DATA.xml", here + "/data/data.xml"};
    for (const std::string& name : names) {
        EXPECT_EQ(ReadAll(name), expected) << name;
    }
    EXPECT_EQ(ReadAll("data/images/cat.png"), std::string("\x89PNG\0\1\2\3\xFF", 9));
    EXPECT_EQ(ReadAll("README.TXT"), "hello");
    EXPECT_EQ(ReadAll("data/missing.xml"), "<missing>");
}

// The file ends in data/data.xml like an archive entry, but its key stays absolute and so matches
// none.
TEST_F(PakTest, AbsolutePathOutsideTheCurrentFolderReadsThePlainFile)
{
    WriteArchive("main.pak", kStandardFiles);
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    TempFolder other;
    MakeFile(other / "data/data.xml", "plain");
    plat::ClearResolverCache();
    EXPECT_EQ(ReadAll(other / "data/data.xml"), "plain");
}

// An open handle has either mEntry, for an archived file, or mFile, for one on disk. Reading modes
// look in the archive first; an archive cannot be written to, so "wb" goes straight to the disk.
TEST_F(PakTest, ArchiveWinsOverDiskButWritingOpensTheDiskFile)
{
    WriteArchive("main.pak", kStandardFiles);
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    MakeFile(mFolder / "readme.txt", "from disk");
    plat::ClearResolverCache();
    EXPECT_EQ(ReadAll("readme.txt"), "hello");

    for (const char* mode : {"r", "rb", "rt", "RB"}) {
        PakFileHandle* file = PakOpen("readme.txt", mode);
        ASSERT_NE(file, nullptr) << mode;
        EXPECT_NE(file->mEntry, nullptr) << mode;
        PakClose(file);
    }
    PakFileHandle* file = PakOpen("readme.txt", "wb");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->mEntry, nullptr);
    ASSERT_NE(file->mFile, nullptr);
    std::fputs("written", file->mFile);
    // The text was written through the plain FILE, so closing is what makes sure it has reached
    // the disk before it is read back.
    EXPECT_EQ(PakClose(file), 0);
    EXPECT_EQ(testutil::ReadText(mFolder / "readme.txt"), "written");
}

// The entry is the five bytes of "hello", and the position is kept within 0 ... 5. Seeking too far
// is no error: the call returns 0 and stops at the nearest end.
TEST_F(PakTest, SeekClampsToTheEntryAndTellReportsThePosition)
{
    WriteArchive("main.pak", kStandardFiles);
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    struct Case {
        int32_t start;   // position before the seek
        int32_t offset;
        int origin;
        int expected;
    } cases[] = {
        {0, 0, SEEK_END, 5}, {0, -2, SEEK_END, 3}, {0, 3, SEEK_SET, 3}, {2, 2, SEEK_CUR, 4},
        {2, -1, SEEK_CUR, 1}, {0, 100, SEEK_SET, 5}, {3, -100, SEEK_CUR, 0}, {0, 7, SEEK_END, 5},
        {3, 1, 9, 3}, {0, INT32_MAX, SEEK_END, 5}, {4, INT32_MAX, SEEK_CUR, 5},
    };
    for (const Case& c : cases) {
        PakFileHandle* file = PakOpen("readme.txt");
        ASSERT_NE(file, nullptr);
        // Puts the handle at the starting position of the case, which matters for SEEK_CUR.
        PakSeek(file, c.start, SEEK_SET);
        EXPECT_EQ(PakSeek(file, c.offset, c.origin), 0);
        EXPECT_EQ(PakTell(file), c.expected) << c.start << " " << c.offset << " " << c.origin;
        EXPECT_EQ(PakAtEnd(file) != 0, c.expected == 5);
        PakClose(file);
    }
}

// Like fread, the call returns whole elements but uses up the bytes of a partial one too. From
// position 4 there are 6 bytes left: one element of 4 is counted, all 6 are copied, and the
// position ends at 10.
TEST_F(PakTest, ReadCountsWholeElementsAndConsumesTheRest)
{
    WriteArchive("main.pak", {{"TEN.BIN", Bytes("0123456789"), 0}});
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    PakFileHandle* file = PakOpen("ten.bin");
    ASSERT_NE(file, nullptr);
    PakSeek(file, 4, SEEK_SET);
    // Zeroed, so that the 6 bytes copied can be compared as a string.
    char buffer[40] = {};
    EXPECT_EQ(PakRead(buffer, 4, 10, file), 1u);
    EXPECT_EQ(std::string(buffer), "456789");
    EXPECT_EQ(PakTell(file), 10);
    EXPECT_NE(PakAtEnd(file), 0);
    EXPECT_EQ(PakRead(buffer, 1, 1, file), 0u);
    EXPECT_EQ(PakGetChar(file), -1);
    // Sizes whose product overflows are cut to what is left.
    PakSeek(file, 8, SEEK_SET);
    EXPECT_EQ(PakRead(buffer, SIZE_MAX / 2, 4, file), 0u);
    EXPECT_EQ(PakTell(file), 10);
    // An element size of 0 must give 0 and not lead to a division by zero.
    EXPECT_EQ(PakRead(buffer, 0, 4, file), 0u);
    PakClose(file);
}

// Character and line reading turn CR LF into LF for archived entries, as text mode would. PakRead
// leaves the bytes alone, as the earlier comparison with the full text shows.
TEST_F(PakTest, CharactersAndLinesOfArchivedTextDropCarriageReturns)
{
    WriteArchive("main.pak", kStandardFiles);
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    PakFileHandle* file = PakOpen("data/data.xml");
    ASSERT_NE(file, nullptr);
    std::string chars;
    // c is an int, so the end value -1 cannot be confused with a byte of 0xFF.
    for (int c; (c = PakGetChar(file)) != -1;) {
        EXPECT_NE(c, 13);
        chars += char(c);
    }
    EXPECT_EQ(chars, "<a>\nline two\n</a>\n");

    PakSeek(file, 0, SEEK_SET);
    char line[64];
    std::vector<std::string> lines;
    while (mLayer->GetLine(line, sizeof line, file))
        lines.push_back(line);
    EXPECT_EQ(lines, (std::vector<std::string>{"<a>\n", "line two\n", "</a>\n"}));

    // A short buffer takes length - 1 characters at a time.
    PakSeek(file, 0, SEEK_SET);
    ASSERT_NE(mLayer->GetLine(line, 3, file), nullptr);
    // Two characters and the terminating zero fill the three bytes.
    EXPECT_STREQ(line, "<a");
    // With a length of 0 there is no room even for the zero.
    EXPECT_EQ(mLayer->GetLine(line, 0, file), nullptr);
    PakClose(file);
}

// For an archived entry, ungetting moves the position back by one and stores nothing. At the start
// there is nowhere to go: 'x' is returned as if accepted, but the next character read is still
// 'h'.
TEST_F(PakTest, UngetCharStepsBackButNeverBeforeTheStart)
{
    WriteArchive("main.pak", kStandardFiles);
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    PakFileHandle* file = PakOpen("readme.txt");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(PakUngetChar('x', file), 'x');
    EXPECT_EQ(PakTell(file), 0);
    EXPECT_EQ(PakGetChar(file), 'h');
    EXPECT_EQ(PakGetChar(file), 'e');
    PakUngetChar('e', file);
    EXPECT_EQ(PakGetChar(file), 'e');
    PakClose(file);
}

// B.TXT and b.txt fold to the same key, so the later record hides the earlier one within one
// archive. Between archives the one mounted last wins, even for a name that has been read before.
TEST_F(PakTest, LaterArchivesAndLaterRecordsReplaceEarlierOnes)
{
    WriteArchive("one.pak", {{"A.TXT", Bytes("one"), 0}, {"B.TXT", Bytes("first b"), 0}, {"b.txt", Bytes("second b"), 0}});
    WriteArchive("two.pak", {{"a.txt", Bytes("two"), 0}});
    ASSERT_TRUE(mLayer->AddArchive("one.pak"));
    EXPECT_EQ(ReadAll("a.txt"), "one");
    EXPECT_EQ(ReadAll("b.txt"), "second b");
    ASSERT_TRUE(mLayer->AddArchive("two.pak"));
    EXPECT_EQ(ReadAll("a.txt"), "two");
    EXPECT_EQ(mLayer->ArchiveCount(), 2u);
}

// An archive without files is valid and counts as mounted. It differs from a file of zero bytes,
// which has no header and is refused.
TEST_F(PakTest, ArchiveWithOnlyAnEndRecordMountsEmpty)
{
    WriteArchive("empty.pak", {});
    EXPECT_TRUE(mLayer->AddArchive("empty.pak"));
    EXPECT_EQ(mLayer->ArchiveCount(), 1u);
    EXPECT_TRUE(Search(*mLayer, "DATA\\*").empty());
    EXPECT_EQ(ReadAll("readme.txt"), "<missing>");
}

// The archive is opened from its own place, while the names inside stay relative to whatever
// folder is current.
TEST_F(PakTest, ArchiveNamedByAnAbsolutePathMounts)
{
    WriteArchive("main.pak", kStandardFiles);
    TempFolder elsewhere;
    ChangeDirectory away(elsewhere.Path());
    EXPECT_TRUE(mLayer->AddArchive(mFolder / "main.pak"));
    EXPECT_EQ(ReadAll("readme.txt"), "hello");
}

// Fields of a well-formed archive, unscrambled, for damaging one by one.
std::vector<uint8_t> PlainArchive()
{
    std::vector<uint8_t> bytes;
    EXPECT_TRUE(paktools::BuildPak({{"A.TXT", Bytes("abc"), 0}, {"B.TXT", Bytes("de"), 0}}, bytes));
    // BuildPak delivers scrambled bytes, and scrambling a second time undoes the first. The tests
    // can so change a plain byte and scramble the result again.
    paktools::Scramble(bytes);
    return bytes;
}

// Each case damages one thing in a sound archive. A refusal has to be complete: where the last
// data byte is missing, A.TXT is still whole, yet it must not be readable.
TEST_F(PakTest, CorruptOrTruncatedArchivesAreRejectedWithNoEntries)
{
    const std::vector<uint8_t> good = PlainArchive();
    // header 8, records "A.TXT" 19 bytes and "B.TXT" 19 bytes, end record, 5 data bytes
    ASSERT_EQ(good.size(), 8u + 19 + 19 + 1 + 5);
    struct Case {
        const char* what;
        std::vector<uint8_t> plain;
        bool scramble;
    };
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(size)); };
    std::vector<Case> cases = {
        {"not scrambled", good, false},
        {"wrong magic", with(0, 0xC1), true},
        {"wrong version", with(4, 1), true},
        {"header cut short", cut(6), true},
        {"only the magic", cut(4), true},
        {"record name cut short", cut(8 + 5), true},
        {"record size cut short", cut(8 + 2 + 5 + 2), true},
        {"data cut short", cut(good.size() - 1), true},
        {"no end record, no data", cut(8 + 19 + 19), true},
        {"size beyond the file", with(8 + 2 + 5 + 3, 0x7F), true},
        {"size of 4 GB", [&] { auto b = with(8 + 2 + 5 + 3, 0xFF); b[8 + 2 + 5 + 2] = 0xFF; return b; }(), true},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = c.plain;
        if (c.scramble)
            paktools::Scramble(bytes);
        WriteRaw("bad.pak", bytes);
        // A new layer for each case, so that no entry left by an earlier one can be found.
        PakInterface layer;
        EXPECT_FALSE(layer.AddArchive("bad.pak")) << c.what;
        PakFileHandle* file = layer.Open("a.txt", "rb");
        EXPECT_EQ(file, nullptr) << c.what;
        if (file)
            layer.Close(file);
    }
    PakInterface layer;
    EXPECT_FALSE(layer.AddArchive("missing.pak"));
    WriteRaw("zero.pak", {});
    EXPECT_FALSE(layer.AddArchive("zero.pak"));
}

// The reason is written for a person to read and names the first thing found wrong. In the record
// case the cut comes 5 bytes into the second record, so one file had been read by then.
TEST_F(PakTest, ARefusedArchiveSaysWhatIsWrongWithIt)
{
    const std::vector<uint8_t> good = PlainArchive();
    auto with = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> b = good;
        b[at] = value;
        return b;
    };
    auto cut = [&](size_t size) { return std::vector<uint8_t>(good.begin(), good.begin() + std::ptrdiff_t(size)); };
    const struct {
        const char* what;
        std::vector<uint8_t> plain;
        std::string why;
    } cases[] = {
        {"wrong magic", with(0, 0xC1), "it does not begin with the archive's mark"},
        {"only part of the magic", cut(3), "it ends inside its header"},
        {"wrong version", with(4, 1), "its version is 1, not 0"},
        {"header cut short", cut(6), "it ends inside its header"},
        {"record cut short", cut(8 + 19 + 5), "its table of files is cut short after 1 file"},
        {"data cut short", cut(good.size() - 1), "the contents of B.TXT run past the end of the file"},
        {"size beyond the file", with(8 + 2 + 5 + 3, 0x7F), "the contents of A.TXT run past the end of the file"},
    };
    for (const auto& c : cases) {
        std::vector<uint8_t> bytes = c.plain;
        paktools::Scramble(bytes);
        WriteRaw("bad.pak", bytes);
        PakInterface layer;
        // A starting text that is no possible answer shows that the call really writes the reason.
        std::string why = "untouched";
        EXPECT_FALSE(layer.AddArchive("bad.pak", &why)) << c.what;
        EXPECT_EQ(why, c.why) << c.what;
    }
    PakInterface layer;
    std::string why = "untouched";
    EXPECT_FALSE(layer.AddArchive("missing.pak", &why));
    EXPECT_EQ(why, "");  // no archive is no fault
    WriteRaw("zero.pak", {});
    EXPECT_FALSE(layer.AddArchive("zero.pak", &why));
    EXPECT_EQ(why, "it is empty");
    std::filesystem::create_directory(mFolder / "folder.pak");
    EXPECT_FALSE(layer.AddArchive("folder.pak", &why));
    EXPECT_EQ(why, "it is a folder");
    WriteRaw("good.pak", [&] { auto b = good; paktools::Scramble(b); return b; }());
    EXPECT_TRUE(layer.AddArchive("good.pak", &why));
    // Success clears the reason left by the refused folder before it.
    EXPECT_EQ(why, "");
}

TEST_F(PakTest, WithoutALayerThePlainFileIsReadThroughTheResolver)
{
    RegisterPakInterface(nullptr);
    MakeFile(mFolder / "data/Data.xml", "plain\r\ntext");
    plat::ClearResolverCache();
    PakFileHandle* file = PakOpen("DATA\\DATA.XML");
    ASSERT_NE(file, nullptr);
    EXPECT_EQ(file->mEntry, nullptr);
    EXPECT_EQ(PakGetChar(file), 'p');
    PakUngetChar('p', file);
    char buffer[32] = {};
    // All 11 characters, including the 'p' that was read and pushed back.
    EXPECT_EQ(PakRead(buffer, 1, sizeof buffer, file), 11u);
    EXPECT_STREQ(buffer, "plain\r\ntext");  // plain files keep their CRs
    EXPECT_NE(PakAtEnd(file), 0);
    EXPECT_EQ(PakSeek(file, 0, SEEK_END), 0);
    EXPECT_EQ(PakTell(file), 11);
    EXPECT_EQ(PakClose(file), 0);
    EXPECT_EQ(PakOpen("data/none.xml"), nullptr);
}

// A null handle gives what the C library's functions return on failure. PakAtEnd reports the end,
// so a loop that reads until then finishes.
TEST(PakNullHandles, AnswerWithTheFailureValue)
{
    EXPECT_EQ(PakClose(nullptr), EOF);
    EXPECT_EQ(PakSeek(nullptr, 0, SEEK_SET), -1);
    EXPECT_EQ(PakTell(nullptr), -1);
    char b;
    EXPECT_EQ(PakRead(&b, 1, 1, nullptr), 0u);
    EXPECT_EQ(PakGetChar(nullptr), EOF);
    EXPECT_EQ(PakUngetChar('a', nullptr), EOF);
    EXPECT_NE(PakAtEnd(nullptr), 0);
    PakInterface layer;
    EXPECT_EQ(layer.OpenW(L"a", L"rb"), nullptr);
    wchar_t wide[4] = L"abc";
    EXPECT_EQ(layer.GetLineW(wide, 4, nullptr), wide);
    EXPECT_FALSE(layer.FindNext(kPakInvalidFind, nullptr));
    EXPECT_EQ(layer.FindClose(kPakInvalidFind), 1);
}

// A layer registers itself when the place is free and clears it again when it is destroyed. A
// layer built while another one is registered leaves that one alone, both on creation and on
// destruction.
TEST(PakRegistration, FirstLayerRegistersAndADeletedLayerUnregisters)
{
    EXPECT_EQ(FindPakInterface(), PakInterfaceInstance);
    {
        PakInterface second;
        EXPECT_EQ(FindPakInterface(), PakInterfaceInstance);
    }
    RegisterPakInterface(nullptr);
    {
        PakInterface first;
        EXPECT_EQ(FindPakInterface(), &first);
    }
    EXPECT_EQ(FindPakInterface(), nullptr);
    // The test emptied the place, so the program's own layer is put back for the tests that
    // follow.
    RegisterPakInterface(PakInterfaceInstance);
}

// Archive matches come with their upper-case keys, disk matches with the names on disk. A file
// present in both is listed twice, as CAT.PNG and cat.png, and "*.*" finds the same as "*". The
// folder search stays in one folder, which is why data\*.png lists no disk file.
TEST_F(PakTest, SearchListsArchiveMatchesFirstThenTheFolders)
{
    WriteArchive("main.pak", kStandardFiles);
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    MakeFile(mFolder / "data/images/cat.png", "disk cat");
    MakeFile(mFolder / "data/images/zebra.png", "disk zebra");
    MakeFile(mFolder / "data/images/notes.txt", "");
    plat::ClearResolverCache();

    struct Case {
        const char* pattern;
        std::vector<std::string> names;
    } cases[] = {
        {"data/images/*.png", {"CAT.PNG", "DOG.PNG", "cat.png", "zebra.png"}},
        {"DATA\\IMAGES\\*", {"CAT.PNG", "DOG.PNG", "cat.png", "notes.txt", "zebra.png"}},
        {"data\\images\\*.*", {"CAT.PNG", "DOG.PNG", "cat.png", "notes.txt", "zebra.png"}},
        {"data\\images\\c*", {"CAT.PNG", "cat.png"}},
        // The part after the '*' may reach into sub-folders of the archive.
        {"data\\*.png", {"CAT.PNG", "DOG.PNG"}},
        // Without a '*' archive entries never match.
        {"data\\images\\cat.png", {"cat.png"}},
        {"data\\images\\dog.png", {}},
        {"data\\*.xml", {"DATA.XML"}},
        // Prefix and ending may not overlap inside the key.
        {"readme.txt*readme.txt", {}},
        {"nowhere\\*", {}},
    };
    // In "readme.txt*readme.txt" the two parts need at least 20 characters, and the key has 10.
    for (const Case& c : cases)
        EXPECT_EQ(Search(*mLayer, c.pattern), c.names) << c.pattern;

    PakFindFileData data;
    PakFindHandle search = mLayer->FindFirst("data/*.xml", &data);
    ASSERT_NE(search, kPakInvalidFind);
    // Archive entries carry no attributes, unlike plain disk files, which are marked normal. The
    // 64-bit time of the entry is split into halves and also given as creation time.
    EXPECT_EQ(data.mAttributes, 0u);
    EXPECT_EQ(data.mFileSizeLow, 21u);
    EXPECT_EQ(data.mFileSizeHigh, 0u);
    EXPECT_EQ(data.mLastWriteTime.mLow, 0x12345678u);
    EXPECT_EQ(data.mLastWriteTime.mHigh, 0x01D20000u);
    EXPECT_EQ(data.mCreationTime.mLow, 0x12345678u);
    mLayer->FindClose(search);
}

// Pattern and folder names match without regard to case, and the names come back as spelled on
// disk. c.xml is not listed because it lies one folder deeper.
TEST_F(PakTest, SearchWithoutArchivesIsTheFolderSearch)
{
    MakeFile(mFolder / "data/a.xml", "1234");
    MakeFile(mFolder / "data/b.XML", "");
    MakeFile(mFolder / "data/sub/c.xml", "");
    plat::ClearResolverCache();
    EXPECT_EQ(Search(*mLayer, "DATA\\*.XML"), (std::vector<std::string>{"a.xml", "b.XML"}));
    PakFindFileData data;
    PakFindHandle search = mLayer->FindFirst("data/*", &data);
    ASSERT_NE(search, kPakInvalidFind);
    EXPECT_EQ(data.mFileName, "a.xml");
    EXPECT_EQ(data.mFileSizeLow, 4u);
    EXPECT_EQ(data.mAttributes, kPakAttributeNormal);
    ASSERT_TRUE(mLayer->FindNext(search, &data));
    ASSERT_TRUE(mLayer->FindNext(search, &data));
    // A folder is a match like a file and is told apart by its attribute.
    EXPECT_EQ(data.mFileName, "sub");
    EXPECT_EQ(data.mAttributes, kPakAttributeDirectory);
    EXPECT_FALSE(mLayer->FindNext(search, &data));
    mLayer->FindClose(search);
    EXPECT_EQ(mLayer->FindFirst("data/*.png", &data), kPakInvalidFind);
}

// The record stores the length of a name in one byte, so 255 characters is the longest that fits.
// A refusal leaves the output empty.
TEST(PakWriterTool, RefusesNamesLongerThanTheRecordHolds)
{
    std::vector<uint8_t> bytes;
    EXPECT_FALSE(paktools::BuildPak({{std::string(256, 'a'), {}, 0}}, bytes));
    EXPECT_TRUE(bytes.empty());
    EXPECT_TRUE(paktools::BuildPak({{std::string(255, 'a'), {}, 0}}, bytes));
}

// The names in the archive are relative to the collected folder, with backslashes, and come
// sorted, so deep\y.bin stands before x.txt.
TEST_F(PakTest, FolderCollectedByTheWriterReadsBackThroughTheArchive)
{
    MakeFile(mFolder / "tree/data/x.txt", "x");
    MakeFile(mFolder / "tree/data/deep/y.bin", std::string("\0y", 2));
    MakeFile(mFolder / "tree/top.txt", "top");
    plat::ClearResolverCache();
    std::vector<PakSource> files;
    ASSERT_TRUE(paktools::CollectFolder(mFolder / "tree", files));
    ASSERT_EQ(files.size(), 3u);
    EXPECT_EQ(files[0].name, "data\\deep\\y.bin");
    WriteArchive("tree.pak", files);
    testutil::TempFolder empty;
    // Moving to an empty folder means the names can be found in the archive alone, not among the
    // files it was made from.
    ChangeDirectory away(empty.Path());
    plat::ClearResolverCache();
    ASSERT_TRUE(mLayer->AddArchive(mFolder / "tree.pak"));
    EXPECT_EQ(ReadAll("DATA/DEEP/Y.BIN"), std::string("\0y", 2));
    EXPECT_EQ(ReadAll("data\\x.txt"), "x");
    EXPECT_EQ(ReadAll("top.txt"), "top");
}

} // namespace

/*
 * Checks a registry-like settings store kept in memory, the text form it is saved in, and the
 * store that writes that text to a file with each change. The in-memory tests fill a store,
 * compare its serialized text byte for byte, and parse text back to read the values again. The
 * file tests work in a temporary folder and look at the file itself or open another store on the
 * same path. Some tests change process-wide state, such as the message box handler, the write
 * limit and the current store, and reset it as they finish, because later tests in the process
 * share it.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/files/FailedSave.h"
#include "platform/window/FailedSaveBox.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/files/Settings.h"
#include "tests/platform/TempFolder.h"

namespace {

using testutil::ListNames;
using testutil::MakeFile;
using testutil::ReadText;
using testutil::TempFolder;

// Stores the number with its lowest byte first: Dword(80) gives 50 00 00 00 in hex, and 0xDEADBEEF
// gives ef be ad de.
plat::RegValue Dword(uint32_t n)
{
    return {plat::kRegDword, {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)}};
}

// Takes exactly the string's bytes and adds no terminator, so a stored trailing zero has to be
// part of the string passed in.
plat::RegValue Str(const std::string& s) { return {plat::kRegString, {s.begin(), s.end()}}; }

const char kKey[] = "SOFTWARE\\Cat Game";

TEST(MemorySettings, ValuesOfEveryTypeSurviveTheTextForm)
{
    plat::MemorySettingsStore store;
    // Only the deepest key is made here; the writes to kKey below rely on its parents having been
    // made with it.
    ASSERT_TRUE(store.CreateKey("SOFTWARE\\Cat Game\\Test3D"));
    ASSERT_TRUE(store.WriteValue(kKey, "MusicVolume", Dword(50)));
    // The length 5 is needed: without it the string would end at the zero, and the \x00 expected
    // in the text would be missing.
    ASSERT_TRUE(store.WriteValue(kKey, "DemoJumpTime", Str(std::string("1:20\0", 5))));
    ASSERT_TRUE(store.WriteValue(kKey, "Blob", {plat::kRegBinary, {1, 2, 0xff}}));
    // The path differs in case from the one created, yet must reach the same key. The empty name
    // is the key's default value, which the text shows as @.
    ASSERT_TRUE(store.WriteValue("software\\cat game\\TEST3D", "", Dword(0xDEADBEEF)));

    // Values come out ordered by name, not by time of writing: Blob was written last of the three
    // but is listed first. The number 50 appears as eight hex digits, 00000032.
    EXPECT_EQ(store.Serialize(),
              "[SOFTWARE]\n"
              "\n"
              "[SOFTWARE\\Cat Game]\n"
              "\"Blob\"=hex:01,02,ff\n"
              "\"DemoJumpTime\"=\"1:20\\x00\"\n"
              "\"MusicVolume\"=dword:00000032\n"
              "\n"
              "[SOFTWARE\\Cat Game\\Test3D]\n"
              "@=dword:deadbeef\n");

    plat::MemorySettingsStore copy;
    ASSERT_TRUE(copy.Parse(store.Serialize()));
    plat::RegValue v;
    ASSERT_TRUE(copy.ReadValue("software\\CAT GAME", "musicvolume", v));
    EXPECT_EQ(v.type, plat::kRegDword);
    EXPECT_EQ(v.data, Dword(50).data);
    ASSERT_TRUE(copy.ReadValue(kKey, "DEMOJUMPTIME", v));
    EXPECT_EQ(v.type, plat::kRegString);
    EXPECT_EQ(v.data, Str(std::string("1:20\0", 5)).data);
    ASSERT_TRUE(copy.ReadValue(kKey, "blob", v));
    EXPECT_EQ(v.type, plat::kRegBinary);
    EXPECT_EQ(v.data, (std::vector<uint8_t>{1, 2, 0xff}));
    ASSERT_TRUE(copy.ReadValue("Software\\Cat Game\\test3d", "", v));
    EXPECT_EQ(v.data, Dword(0xDEADBEEF).data);
    // Comparing the whole text also covers spelling and order, which the case-insensitive reads
    // above cannot show.
    EXPECT_EQ(copy.Serialize(), store.Serialize());
}

TEST(MemorySettings, AnyBytesAndAnyTypeComeBackUnchanged)
{
    std::string all;
    // The counter is an int because an 8-bit one would wrap before reaching 256 and the loop would
    // not end.
    for (int c = 0; c < 256; ++c)
        all += char(c);
    plat::MemorySettingsStore store;
    ASSERT_TRUE(store.CreateKey("K ]odd[ \"name\""));
    ASSERT_TRUE(store.WriteValue("K ]odd[ \"name\"", "quote\" back\\ tab\t", Str(all)));
    // A DWORD of two bytes must come back as two bytes with its type kept, not padded to four.
    ASSERT_TRUE(store.WriteValue("K ]odd[ \"name\"", "ShortDword", {plat::kRegDword, {1, 2}}));
    // The type is a bare number here: a type other than string, DWORD and binary has to keep its
    // number through the text.
    ASSERT_TRUE(store.WriteValue("K ]odd[ \"name\"", "MultiString", {7, {'a', 0, 0}}));
    ASSERT_TRUE(store.WriteValue("K ]odd[ \"name\"", "EmptyBinary", {plat::kRegBinary, {}}));

    std::string text = store.Serialize();
    plat::MemorySettingsStore copy;
    std::string error;
    ASSERT_TRUE(copy.Parse(text, &error)) << error << "\n" << text;
    EXPECT_EQ(copy.Serialize(), text);

    plat::RegValue v;
    ASSERT_TRUE(copy.ReadValue("k ]ODD[ \"NAME\"", "QUOTE\" BACK\\ TAB\t", v));
    EXPECT_EQ(v.data, Str(all).data);
    ASSERT_TRUE(copy.ReadValue("K ]odd[ \"name\"", "shortdword", v));
    EXPECT_EQ(v.type, plat::kRegDword);
    EXPECT_EQ(v.data, (std::vector<uint8_t>{1, 2}));
    ASSERT_TRUE(copy.ReadValue("K ]odd[ \"name\"", "multistring", v));
    EXPECT_EQ(v.type, 7u);
    EXPECT_EQ(v.data, (std::vector<uint8_t>{'a', 0, 0}));
    ASSERT_TRUE(copy.ReadValue("K ]odd[ \"name\"", "emptybinary", v));
    EXPECT_TRUE(v.data.empty());
}

TEST(MemorySettings, KeysAndNamesKeepTheirFirstSpelling)
{
    plat::MemorySettingsStore store;
    ASSERT_TRUE(store.CreateKey("Software\\Cat"));
    // Software\Cat is already there under another case, so only Sub is new, and it is listed under
    // the parent's first spelling.
    ASSERT_TRUE(store.CreateKey("SOFTWARE\\CAT\\Sub"));
    ASSERT_TRUE(store.WriteValue("software\\cat", "Volume", Dword(1)));
    // Replaces the 1 with 2 in the same value; the name stays Volume as first written.
    ASSERT_TRUE(store.WriteValue("SOFTWARE\\CAT", "VOLUME", Dword(2)));
    EXPECT_EQ(store.Serialize(),
              "[Software]\n\n[Software\\Cat]\n\"Volume\"=dword:00000002\n\n[Software\\Cat\\Sub]\n");
}

TEST(MemorySettings, KeysMustExistAndDeleteTakesSubKeys)
{
    plat::MemorySettingsStore store;
    EXPECT_FALSE(store.WriteValue("A", "v", Dword(1)));  // create the key first
    EXPECT_FALSE(store.CreateKey(""));
    EXPECT_FALSE(store.CreateKey("bad\nname"));
    ASSERT_TRUE(store.CreateKey("A\\B\\C"));
    ASSERT_TRUE(store.CreateKey("A\\BC"));
    EXPECT_TRUE(store.KeyExists("a"));
    EXPECT_TRUE(store.KeyExists("a\\b"));
    ASSERT_TRUE(store.WriteValue("A\\B", "v", Dword(1)));

    // Takes A\B\C and the value v along, though the path is given in another case. A second delete
    // of the same key finds nothing and returns false.
    EXPECT_TRUE(store.DeleteKey("a\\b"));
    EXPECT_FALSE(store.KeyExists("A\\B"));
    EXPECT_FALSE(store.KeyExists("A\\B\\C"));
    EXPECT_TRUE(store.KeyExists("A\\BC"));  // a sibling sharing the prefix stays
    EXPECT_FALSE(store.DeleteKey("a\\b"));

    ASSERT_TRUE(store.WriteValue("A", "gone", Dword(1)));
    EXPECT_TRUE(store.DeleteValue("a", "GONE"));
    EXPECT_FALSE(store.DeleteValue("a", "gone"));
    plat::RegValue v;
    EXPECT_FALSE(store.ReadValue("a", "gone", v));
}

TEST(MemorySettings, AcceptsHandWrittenVariants)
{
    plat::MemorySettingsStore store;
    std::string error;
    // Mixes CRLF line ends, blanks around tokens, upper-case hex and a last line with no line end,
    // all of which Parse has to take.
    ASSERT_TRUE(store.Parse("; saved settings\r\n"
                            "# also a comment\r\n"
                            "\r\n"
                            "  [Key]  \r\n"
                            "\t\"A\" = dword:1F\r\n"
                            "\"B\"=HEX: 0A , FF \r\n"
                            "\"C\"=hex(2):41,00\r\n"
                            "\"D\"=hex:\r\n"
                            "\"\"=\"default\"",
                            &error))
        << error;
    // Whatever the input looked like, the output has one form: 1F becomes 0000001f, the blanks in
    // the hex list go, and the empty name turns into @ and comes first.
    EXPECT_EQ(store.Serialize(),
              "[Key]\n@=\"default\"\n\"A\"=dword:0000001f\n\"B\"=hex:0a,ff\n\"C\"=hex(2):41,00\n\"D\"=hex:\n");
}

TEST(MemorySettings, RejectsMalformedTextWithTheLine)
{
    struct Case { const char* text; const char* line; };
    const Case cases[] = {
        {"\"v\"=dword:1\n", "line 1:"},               // value before any key
        {"[K]\nplain text\n", "line 2:"},
        {"[K\n", "line 1:"},
        {"[]\n", "line 1:"},
        {"[\\\\]\n", "line 1:"},
        {"[K] x\n", "line 1:"},
        {"[K\tx]\n", "line 1:"},
        {"[K]\n\"v\"\n", "line 2:"},
        {"[K]\n\"v\"=\n", "line 2:"},
        {"[K]\n\"v=\"x\"\n", "line 2:"},
        {"[K]\n\"v\"=\"abc\n", "line 2:"},
        {"[K]\n\"v\"=\"a\\qb\"\n", "line 2:"},
        {"[K]\n\"v\"=\"\\x4\"\n", "line 2:"},
        {"[K]\n\"v\"=\"\\x", "line 2:"},
        {"[K]\n\"v\"=\"x\\", "line 2:"},
        {"[K]\n\"v\"=dword:\n", "line 2:"},
        {"[K]\n\"v\"=dword:123456789\n", "line 2:"},
        {"[K]\n\"v\"=dword:12g\n", "line 2:"},
        {"[K]\n\"v\"=hex:1\n", "line 2:"},
        {"[K]\n\"v\"=hex:01,\n", "line 2:"},
        {"[K]\n\"v\"=hex:01 02\n", "line 2:"},
        {"[K]\n\"v\"=hex(:01\n", "line 2:"},
        {"[K]\n\"v\"=hex(1g):01\n", "line 2:"},
        {"[K]\n\"v\"=hex(4)01\n", "line 2:"},
        {"[K]\n\"v\"=word:1\n", "line 2:"},
        {"[K]\n\n\n\"v\"=\"ok\" trailing\n", "line 4:"},
    };
    for (const Case& c : cases) {
        plat::MemorySettingsStore store;
        // Gives the store something to lose: a failed Parse must leave the earlier contents alone,
        // which the last check in the loop confirms.
        ASSERT_TRUE(store.CreateKey("Before"));
        std::string error;
        EXPECT_FALSE(store.Parse(c.text, &error)) << c.text;
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.text << " gave: " << error;
        EXPECT_GT(error.size(), std::string(c.line).size() + 2) << c.text;
        EXPECT_TRUE(store.KeyExists("before")) << "contents changed by: " << c.text;
    }
}

// Gives each test a temporary folder of its own, so files left by one test cannot be seen by
// another.
class FileSettings : public ::testing::Test {
protected:
    // A fatal failure here keeps the test body from running, so no test builds its paths on an
    // empty folder name.
    void SetUp() override { ASSERT_FALSE(tmp.Path().empty()); }
    TempFolder tmp;
};

TEST_F(FileSettings, EveryChangeIsSavedAndReloads)
{
    // Neither config nor catgame exists yet; the first save has to make both.
    const std::string path = tmp / "config/catgame/registry.txt";
    plat::FileSettingsStore store(path);
    std::string error;
    ASSERT_TRUE(store.Load(&error)) << error;  // no file yet: empty
    EXPECT_FALSE(std::filesystem::exists(path));

    ASSERT_TRUE(store.CreateKey(kKey));
    ASSERT_TRUE(store.WriteValue(kKey, "MusicVolume", Dword(80)));
    ASSERT_TRUE(store.WriteValue(kKey, "Gone", Dword(1)));
    ASSERT_TRUE(store.DeleteValue(kKey, "gone"));
    // No save is called for by name: the file matches only if the changes above each reached it,
    // the deletion included.
    EXPECT_EQ(ReadText(path), store.Serialize());
    // The settings file must be alone in its folder, with no temporary file left behind by the
    // saves.
    EXPECT_EQ(ListNames(tmp / "config/catgame"), std::vector<std::string>{"registry.txt"});

    plat::FileSettingsStore again(path);
    ASSERT_TRUE(again.Load(&error)) << error;
    plat::RegValue v;
    ASSERT_TRUE(again.ReadValue("software\\cat game", "musicvolume", v));
    EXPECT_EQ(v.data, Dword(80).data);
    EXPECT_FALSE(again.ReadValue(kKey, "Gone", v));

    // Deleting the top key takes kKey with it. The third store reads the file afresh, so it shows
    // that the deletion was saved and not just made in memory.
    ASSERT_TRUE(again.DeleteKey("SOFTWARE"));
    plat::FileSettingsStore third(path);
    ASSERT_TRUE(third.Load());
    EXPECT_FALSE(third.KeyExists(kKey));
}

TEST_F(FileSettings, FailedSaveIsReported)
{
    // The folder cannot be made: a file sits where it would go.
    MakeFile(tmp / "blocker", "x");
    plat::FileSettingsStore store(tmp / "blocker/registry.txt");
    // Nothing can be read at this path, but that counts as no file yet and not as an error; the
    // trouble shows only when a change has to be saved.
    ASSERT_TRUE(store.Load());
    EXPECT_FALSE(store.CreateKey(kKey));
}

TEST_F(FileSettings, AFailedSaveIsToldInABoxOncePerFile)
{
    std::vector<plat::MessageBoxRecord> boxes;
    // The handler holds a reference to boxes, so it must be removed before boxes goes out of
    // scope. Up to that point the test uses only EXPECT checks, as a fatal one would return early
    // and leave the handler set.
    plat::SetMessageBoxHandler([&](std::string_view text, std::string_view caption, uint32_t style) {
        // The record takes the caption before the text, the reverse of the handler's own
        // arguments.
        boxes.push_back({std::string(caption), std::string(text), style, plat::kIdOk});
        return plat::kIdOk;
    });
    plat::TellFailedSavesInBoxes();
    // Which files have failed is remembered across the process, so it is cleared here and again
    // after the test.
    plat::ResetFailedSaves();
    testing::internal::CaptureStderr();

    // A full disk: the first failure shows a box, later ones of the same
    // file only the log line.
    const std::string full = tmp / "registry.txt";
    plat::FileSettingsStore store(full);
    // With a limit of 0 the write fails as if the disk were full. The limit is lifted before the
    // next case, so that one fails because of its folder alone.
    plat::SetAtomicWriteLimit(0);
    EXPECT_FALSE(store.CreateKey(kKey));
    EXPECT_FALSE(store.WriteValue(kKey, "MusicVolume", Dword(80)));
    plat::SetAtomicWriteLimit(SIZE_MAX);
    // A folder that cannot be made (a file sits where it would go) is
    // another file: a box of its own.
    MakeFile(tmp / "blocker", "x");
    const std::string blocked = tmp / "blocker/registry.txt";
    plat::FileSettingsStore other(blocked);
    EXPECT_FALSE(other.CreateKey(kKey));

    // Ends the capture before the fatal checks, so that they can print the log and stderr is back
    // to normal if they stop the test.
    const std::string log = testing::internal::GetCapturedStderr();
    plat::SetMessageBoxHandler(nullptr);
    plat::ResetFailedSaves();
    // Three calls failed but only two files were involved, hence two boxes.
    ASSERT_EQ(boxes.size(), 2u) << log;
    EXPECT_EQ(boxes[0].text.rfind(full + " could not be written: No space left on device.", 0), 0u)
        << boxes[0].text;
    EXPECT_EQ(boxes[1].text.rfind(blocked + " could not be written: its folder cannot be made", 0), 0u)
        << boxes[1].text;
    for (const plat::MessageBoxRecord& box : boxes) {
        EXPECT_EQ(box.caption, "Could Not Save");
        EXPECT_EQ(box.style, plat::kMbOk | plat::kMbIconWarning);
    }
    // The log has the failure once: the second, for the same reason, adds
    // nothing.
    size_t lines = 0;
    // Each search starts one character past the last match, so repeated messages are counted one
    // by one.
    for (size_t at = log.find(full + " could not be written"); at != std::string::npos;
         at = log.find(full + " could not be written", at + 1))
        ++lines;
    EXPECT_EQ(lines, 1u) << log;
}

TEST_F(FileSettings, MalformedFileIsMovedAsideOnFirstSave)
{
    const std::string path = tmp / "registry.txt";
    MakeFile(path, "[SOFTWARE\\Cat Game]\n\"MusicVolume\"=dword:zz\n");
    plat::FileSettingsStore store(path);
    std::string error;
    EXPECT_FALSE(store.Load(&error));
    EXPECT_NE(error.find("line 2"), std::string::npos) << error;
    // The first line of the file is well formed, but nothing of a malformed file is kept.
    EXPECT_FALSE(store.KeyExists(kKey));
    EXPECT_EQ(ReadText(path), "[SOFTWARE\\Cat Game]\n\"MusicVolume\"=dword:zz\n");  // untouched until a change

    // The first change is what moves the malformed file to .bad; only then is the new text written
    // under the old name.
    ASSERT_TRUE(store.CreateKey(kKey));
    EXPECT_EQ(ReadText(path + ".bad"), "[SOFTWARE\\Cat Game]\n\"MusicVolume\"=dword:zz\n");
    EXPECT_EQ(ReadText(path), store.Serialize());

    // Later saves write over the good file only.
    ASSERT_TRUE(store.WriteValue(kKey, "Muted", Dword(1)));
    EXPECT_EQ(ReadText(path + ".bad"), "[SOFTWARE\\Cat Game]\n\"MusicVolume\"=dword:zz\n");
    EXPECT_EQ(ListNames(tmp.Path()), (std::vector<std::string>{"registry.txt", "registry.txt.bad"}));

    // A file malformed again later is kept beside the first one, never over it.
    MakeFile(path, "[SOFTWARE\\Cat Game\n");
    // A new store stands for a later run: it has to find .bad already taken on disk and go on to
    // .bad.2.
    plat::FileSettingsStore again(path);
    EXPECT_FALSE(again.Load());
    ASSERT_TRUE(again.CreateKey(kKey));
    EXPECT_EQ(ReadText(path + ".bad"), "[SOFTWARE\\Cat Game]\n\"MusicVolume\"=dword:zz\n");
    EXPECT_EQ(ReadText(path + ".bad.2"), "[SOFTWARE\\Cat Game\n");
    EXPECT_EQ(ListNames(tmp.Path()),
              (std::vector<std::string>{"registry.txt", "registry.txt.bad", "registry.txt.bad.2"}));
}

TEST_F(FileSettings, ProcessStoreOpensTheDefaultFileOnFirstUse)
{
    // Points the default path into the temporary folder, so the test neither reads nor changes the
    // user's own settings.
    testutil::ScopedEnv config("XDG_CONFIG_HOME", tmp.Path().c_str());
    const std::string path = tmp / "catgame/registry.txt";
    EXPECT_EQ(plat::DefaultSettingsPath(), path);
    MakeFile(path, "[SOFTWARE\\Cat Game]\n\"Muted\"=dword:00000001\n");

    // Drops whatever store is current, so that the next GetSettingsStore opens the default file,
    // which by now has contents.
    plat::SetSettingsStore(nullptr);
    plat::SettingsStore& store = plat::GetSettingsStore();
    EXPECT_EQ(&store, &plat::GetSettingsStore());
    plat::RegValue v;
    ASSERT_TRUE(store.ReadValue(kKey, "Muted", v));
    EXPECT_EQ(v.data, Dword(1).data);

    auto memory = std::make_unique<plat::MemorySettingsStore>();
    // The address is taken before the move, since memory is null afterwards.
    plat::SettingsStore* raw = memory.get();
    plat::SetSettingsStore(std::move(memory));
    EXPECT_EQ(&plat::GetSettingsStore(), raw);
    // Leaves no store of this test behind for later tests in the process.
    plat::SetSettingsStore(nullptr);
}

} // namespace

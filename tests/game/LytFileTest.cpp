/*
 * Exercises the .lyt layout loader end to end, plus the small value and path parsers it relies on.
 * A test describes a layout in memory, has it serialized to data/resources.lyt, loads the
 * directory into tables shared by the whole process, then builds items into object vectors and
 * looks up texts, properties and images. The directory must be loaded before an item or key can be
 * found, and the shared tables are reset around each fixture test so that nothing carries over.
 * Damaged files are made by overwriting single fields at offsets the writer reports. Image tests
 * follow the use count of a table entry, which decides when a picture is deleted.
 */
#include "game/ui/LytFile.h"

#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "game/ui/LytFactory.h"
#include "game/ui/LytRecord.h"
#include "game/ui/LytValue.h"
#include "game/ui/Sprite.h"
#include "media/images/Image.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "tests/core/AppFixture.h"
#include "tools/ImageFixtures.h"
#include "tools/LytWriter.h"

namespace {

using lyttools::Layout;
using lyttools::Object;
using lyttools::Offsets;
using lyttools::Properties;

// Gives a test an application object, a data folder and empty layout tables, and takes them down
// in an order that lets images be deleted while the application still lives.
class LytFileTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The tables are global, so entries from an earlier test would still answer lookups here
        // without this reset.
        ResetLytGlobals();
        mApp = std::make_unique<Zest::ZestAppBase>();
        plat::CreateDirectory("data");
        plat::ClearResolverCache();
    }
    void TearDown() override
    {
        // Both vectors are unloaded even if the test already did so or left a null placeholder in
        // one, so the call has to cope with null slots.
        for (sObjectVector* objects : {&mObjects, &mOther})
            UnloadLytImages(*objects);
        ResetLytGlobals();  // images go while the application still exists
        mApp.reset();
        AppTest::TearDown();
    }

    // Serializes a layout and, if asked, reports where its parts landed so that a test can
    // overwrite them. It uses EXPECT rather than ASSERT because ASSERT needs a function that
    // returns void.
    static std::vector<uint8_t> Bytes(const Layout& layout, Offsets* offsets = nullptr)
    {
        std::vector<uint8_t> bytes;
        std::string error;
        EXPECT_TRUE(lyttools::WriteLyt(layout, bytes, &error, offsets)) << error;
        return bytes;
    }

    // The resolver cache is dropped after the write, so that a lookup remembered from before
    // cannot hide the new file.
    static void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
    {
        ASSERT_TRUE(plat::WriteFileAtomic(path, bytes.data(), bytes.size()));
        plat::ClearResolverCache();
    }

    // The loader takes no path, so the bytes must go to this fixed name to be seen by
    // LoadLytDirectory.
    static void WriteLayout(const std::vector<uint8_t>& bytes) { WriteFile("data/resources.lyt", bytes); }

    // Writes the layout and loads its directory.
    static void Load(const Layout& layout)
    {
        WriteLayout(Bytes(layout));
        ASSERT_TRUE(LoadLytDirectory());
    }

    // A width x height picture of one colour.
    static void WriteImage(const std::string& path, uint16_t width, uint16_t height)
    {
        // Three bytes are appended per pixel, so the buffer ends up with width * height * 3 bytes.
        fixtures::TgaLayout tga;
        tga.width = width;
        tga.height = height;
        for (int i = 0; i < width * height; ++i)
            tga.pixels.insert(tga.pixels.end(), {10, 20, 30});
        WriteFile(path, fixtures::MakeTga(tga));
    }

    // Flattens a vector to names so that order and count can be compared in one step; a null slot
    // shows as "(null)" instead of being dereferenced.
    static std::vector<std::string> Names(const sObjectVector& objects)
    {
        std::vector<std::string> names;
        for (const sObject* object : objects)
            names.push_back(object != nullptr ? object->mName : "(null)");
        return names;
    }

    // Must outlive the loaded images, so TearDown resets it only after the vectors and tables are
    // emptied.
    std::unique_ptr<Zest::ZestAppBase> mApp;
    // Objects keep the address of the vector that holds them in mOwner, so the tests load straight
    // into these members and do not move them.
    sObjectVector mObjects;
    sObjectVector mOther;
};

// The smallest whole file: one menu with one sprite.
Layout OneSpriteMenu()
{
    Layout layout;
    // The arguments of Object are name, type, subtype, properties and children; a property is a
    // key and a value.
    layout.items.push_back({"Menu", Object("root", 1, 0, {}, {Object("spr", 3, 0, {{"_keyImg", "btn"}})})});
    return layout;
}

TEST_F(LytFileTest, SizesAddUpAsTheWorkedExampleSays)
{
    const Layout layout = OneSpriteMenu();
    // A record header takes 36 bytes. The root has a header alone, and the child a header plus one
    // property of 14 bytes, so 36 + 36 + 14 = 86.
    EXPECT_EQ(lyttools::RecordSize(layout.items[0].root), 86u);
    Offsets where;
    const std::vector<uint8_t> bytes = Bytes(layout, &where);
    // The directory entry gives the record's size.
    EXPECT_EQ(bytes[where.directory + 28], 86);
    // The size is stored low byte first, so 86 fills the first byte and leaves this one zero.
    EXPECT_EQ(bytes[where.directory + 29], 0);

    std::vector<LytRecord> records;
    ASSERT_TRUE(ParseLytItem(bytes.data() + where.records[0][0], 86, records));
    ASSERT_EQ(records.size(), 2u);
    // The root's body takes in its children: 86 - 36 = 50, which is the child's 36 byte header and
    // its 14 byte property.
    EXPECT_EQ(records[0].bodySize, 50u);  // everything after the root's header
    // A property is two 16-bit lengths, then the key and the value without terminators: 4 bytes, 7
    // for "_keyImg" and 3 for "btn".
    EXPECT_EQ(records[1].bodySize, 14u);  // 4 + 7 + 3
    EXPECT_EQ(records[1].properties[0].key, "_keyImg");
    EXPECT_EQ(records[1].properties[0].value, "btn");

    // One byte less and the child's property runs past the item.
    EXPECT_FALSE(ParseLytItem(bytes.data() + where.records[0][0], 85, records));
    // The vector still held the two records of the successful parse, so this shows that a failed
    // parse clears its output and leaves no partial tree.
    EXPECT_TRUE(records.empty());

    WriteLayout(bytes);
    ASSERT_TRUE(LoadLytDirectory());
    ASSERT_TRUE(LoadLytItem("Menu", mObjects));
    EXPECT_EQ(Names(mObjects), (std::vector<std::string>{"root", "spr"}));
}

// Duplicates are put at each level that can be looked up by name: items, objects, properties and
// texts. The first one in file order wins.
TEST_F(LytFileTest, LookupsTakeTheFirstOfEqualNamesAndMatchCase)
{
    Layout layout;
    layout.items.push_back({"Menu", Object("first", 1, 0)});
    layout.items.push_back({"Menu", Object("second", 1, 0)});
    // The two children share a name but differ in property "n", which lets the test tell them
    // apart by position.
    layout.items.push_back({"Twins", Object("root", 2, 0, {{"_intX", "5"}, {"_intX", "9"}},
                                             {Object("same", 4, 0, {{"n", "1"}}), Object("same", 4, 0, {{"n", "2"}})})});
    layout.resources = {{{"key", "img"}, {"path", "a.png"}}, {{"key", "img"}, {"path", "b.png"}}};
    layout.texts = {{{"key", "hello"}, {"text", "Hello"}},
                    {{"key", "hello"}, {"text", "Again"}},
                    {{"key", "Bye"}, {"text", "Bye"}}};
    Load(layout);

    ASSERT_TRUE(LoadLytItem("Menu", mObjects));
    ASSERT_EQ(mObjects.size(), 1u);
    EXPECT_EQ(mObjects[0]->mName, "first");

    // Unknown and differently cased names append nothing.
    mOther.push_back(nullptr);
    // A null placeholder sits in the vector, so a size of 1 afterwards proves that a failed load
    // neither appends nor clears. The names cover wrong case, a prefix, a trailing space and the
    // empty string.
    for (const char* name : {"menu", "MENU", "Men", "Menu ", "", "Nothing"})
        EXPECT_FALSE(LoadLytItem(name, mOther)) << name;
    EXPECT_EQ(mOther.size(), 1u);
    // The placeholder is removed so that the indexes below start at the item's root.
    mOther.clear();

    ASSERT_TRUE(LoadLytItem("Twins", mOther));
    ASSERT_EQ(mOther.size(), 3u);
    EXPECT_EQ(FindLytObject("same", mOther), mOther[1]);
    EXPECT_EQ(FindLytObject("Same", mOther), nullptr);
    EXPECT_EQ(FindLytObject("none", mOther), nullptr);
    EXPECT_EQ(GetLytProperty("_intX", mOther[0]), "5");
    EXPECT_EQ(mOther[0]->mX, 0);  // a dialog root takes no rectangle
    EXPECT_EQ(GetLytProperty("n", mOther[2]), "2");
    EXPECT_EQ(GetLytProperty("_intx", mOther[0]), "");
    // A null object is valid input and gives the empty string, the same answer as a missing key.
    EXPECT_EQ(GetLytProperty("n", nullptr), "");

    EXPECT_EQ(GetLytText("hello"), "Hello");
    // Stored keys are "hello" and "Bye", so this spelling matches neither and gives the empty
    // string.
    EXPECT_EQ(GetLytText("Hello"), "");
    EXPECT_EQ(GetLytText("Bye"), "Bye");
    EXPECT_EQ(GetLytText("nothing"), "");

    // An unknown image key is null without a word.
    const int boxes = plat::MessageBoxCount();
    EXPECT_EQ(GetLytImage("nothing"), nullptr);
    EXPECT_EQ(GetLytImage("IMG"), nullptr);
    EXPECT_EQ(plat::MessageBoxCount(), boxes);
}

// A section entry is read on top of a copy of the one before it, so a field it does not name keeps
// the previous value. This holds for resources and for texts.
TEST_F(LytFileTest, EntriesStartFromTheEntryBefore)
{
    Layout layout;
    layout.items.push_back({"Menu", Object("root", 1, 0)});
    // Every entry of a section has the same number of properties; an entry
    // that names a key twice or an unknown key leaves others as they were.
    layout.resources = {
        {{"key", "a"}, {"path", "data\\a.png"}, {"column", "3"}},
        {{"key", "b"}, {"preload", ""}, {"row", "2"}},
        {{"key", "c"}, {"key", "d"}, {"other", "x"}},
        {{"preload", "0"}, {"path", "data\\e.png"}, {"column", "-4"}},
    };
    layout.texts = {{{"key", "t1"}, {"text", "One"}}, {{"key", "t2"}, {"note", "n"}}, {{"text", "Three"}, {"x", ""}}};
    Load(layout);

    const std::vector<LytResource>& resources = LytResources();
    ASSERT_EQ(resources.size(), 4u);
    struct Expected {
        const char* key;
        const char* path;
        bool preload;
        int column;
        int row;
    };
    // Traced in order: entry 1 names no path or column and keeps a.png and 3, while its empty
    // preload value switches the flag on. Entry 2 changes only the key, with "d" overwriting "c".
    // Entry 3 names no key or row, so it stays "d" and 2, and its preload "0" switches the flag
    // off again.
    const Expected expected[] = {
        {"a", "data\\a.png", false, 3, 0},  // the first starts from nothing
        {"b", "data\\a.png", true, 3, 2},   // an empty flag is on
        {"d", "data\\a.png", true, 3, 2},   // the later of two keys; preload inherited
        {"d", "data\\e.png", false, -4, 2},
    };
    for (size_t i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(resources[i].key, expected[i].key);
        EXPECT_EQ(resources[i].path, expected[i].path);
        EXPECT_EQ(resources[i].preload, expected[i].preload);
        EXPECT_EQ(resources[i].column, expected[i].column);
        EXPECT_EQ(resources[i].row, expected[i].row);
        // Loading the directory only fills the table; pictures are read later, on request or by
        // the preload.
        EXPECT_EQ(resources[i].image, nullptr);
    }
    const std::vector<LytText>& texts = LytTexts();
    ASSERT_EQ(texts.size(), 3u);
    // The second text names a key but no text, so it inherits "One"; the third names a text but no
    // key, so it inherits "t2".
    EXPECT_EQ(texts[1].key, "t2");
    EXPECT_EQ(texts[1].text, "One");
    EXPECT_EQ(texts[2].key, "t2");
    EXPECT_EQ(texts[2].text, "Three");
    // Inheritance has produced two entries with key "t2", and the lookup takes the earlier one.
    EXPECT_EQ(GetLytText("t2"), "One");
}

// These parsers are plain functions of their text, so the test needs neither the application
// fixture nor a file.
TEST(LytValueTest, Notations)
{
    struct IntCase {
        const char* text;
        int32_t value;
    };
    // Leading blanks and one sign are accepted, and reading stops at the first character that is
    // not a digit, so "  -17px" gives -17 and "x12" gives 0. Values out of range are held at the
    // nearest 32-bit limit instead of wrapping. The minimum is written as -2147483647 - 1 because
    // 2147483648 does not fit an int before it is negated.
    for (const IntCase& c : std::vector<IntCase>{{"42", 42},
                                                 {"  -17px", -17},
                                                 {"+8", 8},
                                                 {"\t 3 4", 3},
                                                 {"x12", 0},
                                                 {"", 0},
                                                 {"-", 0},
                                                 {"2147483647", 2147483647},
                                                 {"99999999999", 2147483647},
                                                 {"-2147483648", -2147483647 - 1},
                                                 {"-99999999999", -2147483647 - 1}})
        EXPECT_EQ(LytParseInt(c.text), c.value) << c.text;

    EXPECT_DOUBLE_EQ(LytParseReal("0.5"), 0.5);
    // The exponent is read and the trailing letter ignored: -1.5 times 100 is -150.
    EXPECT_DOUBLE_EQ(LytParseReal(" -1.5e2x"), -150.0);
    EXPECT_DOUBLE_EQ(LytParseReal("abc"), 0.0);
    EXPECT_DOUBLE_EQ(LytParseReal(""), 0.0);

    struct ColorCase {
        const char* text;
        int red, green, blue;
    };
    // The number is decimal with red in the lowest byte. 1193046 is 0x123456, which gives red
    // 0x56, green 0x34 and blue 0x12; -1 has all bits set and so gives white. The text carries no
    // alpha, which is 255 in each case.
    for (const ColorCase& c : std::vector<ColorCase>{{"255", 255, 0, 0},
                                                     {"65280", 0, 255, 0},
                                                     {"16711680", 0, 0, 255},
                                                     {"1193046", 0x56, 0x34, 0x12},
                                                     {"-1", 255, 255, 255},
                                                     {"", 0, 0, 0}}) {
        const Zest::Color color = LytParseColor(c.text);
        EXPECT_EQ(color.mRed, c.red) << c.text;
        EXPECT_EQ(color.mGreen, c.green) << c.text;
        EXPECT_EQ(color.mBlue, c.blue) << c.text;
        EXPECT_EQ(color.mAlpha, 255) << c.text;
    }

    // The flag is off for the exact text "0" alone. Even a blank beside the zero, a second zero or
    // the word "false" leaves it on.
    for (const char* on : {"", "1", "00", " 0", "0 ", "no", "false"})
        EXPECT_TRUE(LytParseFlag(on)) << on;
    EXPECT_FALSE(LytParseFlag("0"));
}

TEST(LytImagePathTest, OnlyTheLastDotIsCut)
{
    struct Case {
        const char* path;
        const char* loaded;
    };
    // The search for the last dot covers the whole path and not just the file name, which is why a
    // path without an extension can lose part of a folder's name.
    for (const Case& c : std::vector<Case>{
             {"data\\menu\\btn.png", "data\\menu\\btn"},
             {"data\\v1.2\\btn.png", "data\\v1.2\\btn"},  // the folder's dot stays
             {"data\\v1.2\\btn", "data\\v1"},             // no extension: cut at the folder's dot
             {"data\\menu\\btn", "data\\menu\\btn"},      // no dot at all: whole
             {"data\\btn.tar.gz", "data\\btn.tar"},
             {"btn.", "btn"},
             {".png", ""},
             {"", ""},
         })
        EXPECT_EQ(LytImagePath(c.path), c.loaded) << c.path;
}

// A parent is appended before its children, and its first child's whole subtree before the second
// child. Skipping a record must also step over all its descendants, or the siblings after it would
// be read from the wrong place.
TEST_F(LytFileTest, ItemsBuildInPreOrderWithParentLinks)
{
    Layout layout;
    layout.items.push_back(
        {"Tree", Object("root", 1, 0, {{"_intX", "1"}},
                        {Object("a", 6, 0, {},
                                {Object("a1", 4, 0, {{"_intX", "7"}, {"_intY", "8"}, {"_intWidth", "9"}, {"_intHeight", "10"}}),
                                 Object("a2", 5, 0)}),
                         // No object is made of these kinds: skipped with all below them.
                         Object("odd", 7, 0, {{"_intX", "3"}}, {Object("lost", 3, 0), Object("lost2", 1, 0)}),
                         Object("settings", 0, 0, {}, {Object("lost3", 3, 0)}),
                         Object("b", 2, 0, {}, {Object("b1", 3, 5)}),
                         Object("big", 0xFFFFFFFFu, 0)})});
    Load(layout);
    ASSERT_TRUE(LoadLytItem("Tree", mObjects));
    // "lost2" and "lost3" are of kinds that build elsewhere in this tree, but they go with their
    // skipped parents. "b" shows that reading goes on correctly after a skipped subtree.
    ASSERT_EQ(Names(mObjects), (std::vector<std::string>{"root", "a", "a1", "a2", "b", "b1"}));
    // Each number is the index of the parent in the vector, with -1 for the root; "b1" has 4
    // because "b" is the fifth object built.
    const std::vector<int> parents = {-1, 0, 1, 1, 0, 4};
    for (size_t i = 0; i < mObjects.size(); ++i) {
        SCOPED_TRACE(mObjects[i]->mName);
        const sObject* expected = parents[i] < 0 ? nullptr : mObjects[size_t(parents[i])];
        EXPECT_EQ(mObjects[i]->mParent, expected);
        // The owner is the vector itself, not an object in it, so it is the same at every depth.
        EXPECT_EQ(mObjects[i]->mOwner, &mObjects);
        EXPECT_EQ(mObjects[i]->mFocusedChild, nullptr);
        EXPECT_TRUE(mObjects[i]->mVisible);
    }
    EXPECT_EQ(mObjects[2]->mType, 4);
    EXPECT_EQ(mObjects[2]->mX, 7);
    EXPECT_EQ(mObjects[2]->mHeight, 10);
    EXPECT_EQ(mObjects[5]->mType, 3);
    EXPECT_EQ(mObjects[5]->mSubtype, 5);
    EXPECT_NE(dynamic_cast<sSprite*>(mObjects[5]), nullptr);  // a sprite kind without a class of its own yet

    // A second build appends after what the vector holds.
    ASSERT_TRUE(LoadLytItem("Tree", mObjects));
    EXPECT_EQ(mObjects.size(), 12u);
    // Links of the second tree stay inside it: index 6 is the new root and 7 its first child, not
    // a child of the old root at 0.
    EXPECT_EQ(mObjects[7]->mParent, mObjects[6]);
}

// Skipping a record takes its children with it, so when the root is skipped nothing remains to
// build, although "spr" is of a known kind. The load then reports failure.
TEST_F(LytFileTest, AnItemWhoseRootIsOfNoKnownKindBuildsNothing)
{
    Layout layout;
    layout.items.push_back({"Odd", Object("odd", 7, 0, {}, {Object("spr", 3, 0)})});
    Load(layout);
    EXPECT_FALSE(LoadLytItem("Odd", mObjects));
    EXPECT_TRUE(mObjects.empty());
}

// Type 0 is skipped as a child but builds an sMain as the root of an item. Its values come from
// its properties alone.
TEST_F(LytFileTest, TheSettingsItemIgnoresItsChildren)
{
    Layout layout;
    layout.items.push_back({"Trellis", Object("named", 0, 0,
                                              {{"_intXResolution", "800"},
                                               {"_intYResolution", "600"},
                                               {"_strNameGame", "Cat"},
                                               {"_strVersion", "1.0"},
                                               {"_strCompany", "Paws"},
                                               {"_intX", "5"}},
                                              {Object("child", 3, 0, {{"_keyImg", "x"}})})});
    Offsets where;
    std::vector<uint8_t> bytes = Bytes(layout, &where);
    // The children are never read: even a child count far beyond the item
    // does not stop the settings.
    lyttools::PutU16(bytes, where.records[0][0] + 34, 500);
    WriteLayout(bytes);
    ASSERT_TRUE(LoadLytDirectory());
    ASSERT_TRUE(LoadLytItem("Trellis", mObjects));
    ASSERT_EQ(mObjects.size(), 1u);
    auto* settings = dynamic_cast<sMain*>(mObjects[0]);
    ASSERT_NE(settings, nullptr);
    // The record is called "named", but the settings object does not take over the name.
    EXPECT_EQ(settings->mName, "");
    EXPECT_EQ(settings->mType, 0);
    EXPECT_EQ(settings->mParent, nullptr);
    EXPECT_EQ(settings->mXResolution, 800);
    EXPECT_EQ(settings->mYResolution, 600);
    EXPECT_EQ(settings->mGameName, "Cat");
    EXPECT_EQ(settings->mVersion, "1.0");
    EXPECT_EQ(settings->mCompany, "Paws");
    // "_intX" is kept among the six properties but not applied as a position.
    EXPECT_EQ(settings->mX, 0);
    EXPECT_TRUE(settings->mVisible);
    EXPECT_EQ(settings->mProperties.size(), 6u);
}

// A file with two items and both sections, and every way of damaging it.
class DamagedLytTest : public LytFileTest {
protected:
    // The first item has records 0 to 2 for "root", "spr" and "txt". "Other" stays untouched, so
    // it can show whether damage to "Menu" spreads.
    static Layout Sample()
    {
        Layout layout;
        layout.items.push_back({"Menu", Object("root", 1, 0, {{"_intX", "1"}},
                                               {Object("spr", 3, 0, {{"_intY", "2"}}), Object("txt", 4, 0)})});
        layout.items.push_back({"Other", Object("dlg", 2, 0)});
        layout.resources = {{{"key", "a"}, {"path", "a.png"}}};
        layout.texts = {{{"key", "t"}, {"text", "T"}}};
        return layout;
    }
};

// The header, the directory and both sections are read together, so a fault in one of them leaves
// all the tables empty, not just the one concerned.
TEST_F(DamagedLytTest, ADamagedDirectoryOrSectionFailsTheLoad)
{
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, const Offsets&)> damage;
    };
    // The file header is 36 bytes: directory offset at 12, entry count at 16, resource offset and
    // size at 20 and 24, text size at 32. The wrapping count matters because an entry takes 32
    // bytes: 0x08000001 * 32 is 0x100000020, which cut to 32 bits is 32 and would pass for a
    // single entry. In a section the entry count is at 34 and the first key length at 36.
    const std::vector<Case> cases = {
        {"header cut short", [](std::vector<uint8_t>& b, const Offsets&) { b.resize(35); }},
        {"empty file", [](std::vector<uint8_t>& b, const Offsets&) { b.clear(); }},
        {"directory offset beyond the end",
         [](std::vector<uint8_t>& b, const Offsets&) { lyttools::PutU32(b, 12, uint32_t(b.size()) + 1); }},
        {"directory count beyond the end",
         [](std::vector<uint8_t>& b, const Offsets&) { lyttools::PutU32(b, 16, 0x10000000); }},
        {"directory count wrapping 32 bits",
         [](std::vector<uint8_t>& b, const Offsets&) { lyttools::PutU32(b, 16, 0x08000001); }},
        {"no directory entries", [](std::vector<uint8_t>& b, const Offsets&) { lyttools::PutU32(b, 16, 0); }},
        {"resource section beyond the end",
         [](std::vector<uint8_t>& b, const Offsets&) { lyttools::PutU32(b, 24, uint32_t(b.size())); }},
        {"resource section offset beyond the end",
         [](std::vector<uint8_t>& b, const Offsets&) { lyttools::PutU32(b, 20, 0xFFFFFFF0u); }},
        {"text section beyond the end",
         [](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU32(b, 32, uint32_t(b.size() - o.texts + 1)); }},
        {"empty text section", [](std::vector<uint8_t>& b, const Offsets&) { lyttools::PutU32(b, 32, 0); }},
        {"section shorter than its header", [](std::vector<uint8_t>& b, const Offsets&) { lyttools::PutU32(b, 24, 20); }},
        {"entries beyond their section",
         [](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU16(b, o.resources + 34, 2); }},
        {"oversize key in a section",
         [](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU16(b, o.texts + 36, 2048); }},
    };
    Offsets where;
    const std::vector<uint8_t> good = Bytes(Sample(), &where);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this, tables filled by an earlier round could make a failed load look like a
        // partial one.
        ResetLytGlobals();
        // Each case damages its own copy, so the faults do not add up.
        std::vector<uint8_t> bytes = good;
        c.damage(bytes, where);
        WriteLayout(bytes);
        EXPECT_FALSE(LoadLytDirectory());
        EXPECT_FALSE(LytDirectoryLoaded());
        EXPECT_TRUE(LytDirectory().empty());
        EXPECT_TRUE(LytResources().empty());
        EXPECT_TRUE(LytTexts().empty());
        EXPECT_FALSE(LoadLytItem("Menu", mObjects));
        EXPECT_EQ(GetLytText("t"), "");
        EXPECT_EQ(GetLytImage("a"), nullptr);
    }
    // Checked once after the loop, since no round may have added an object.
    EXPECT_TRUE(mObjects.empty());

    // No file at all fails the same way.
    ResetLytGlobals();
    ASSERT_TRUE(plat::DeleteFile("data/resources.lyt"));
    // The deleted file may still be known to the resolver from the rounds above.
    plat::ClearResolverCache();
    EXPECT_FALSE(LoadLytDirectory());
    EXPECT_FALSE(LoadLytItem("Menu", mObjects));
}

// Items are checked when they are asked for, not when the directory loads. The directory load
// therefore succeeds in each round, and the fault shows only in LoadLytItem for the damaged name.
TEST_F(DamagedLytTest, ADamagedItemFailsOnlyThatItem)
{
    // Offsets of the first item: the root's header, then "spr" and "txt".
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&, const Offsets&)> damage;
    };
    // "Menu" is the first item, so its entry is at the start of the directory, with the item's
    // offset at 24 and its size at 28.
    auto menuEntry = [](const Offsets& o) { return o.directory; };
    // In a record the property count is at 32 and the child count at 34; the first property starts
    // at 36 with its key length, then its value length at 38. The whole item is 46 + 46 + 36 = 128
    // bytes, so a value length of 200 must overrun it. The last case cuts the size to 92 + 20 =
    // 112, leaving "txt" only 20 bytes of its header.
    const std::vector<Case> cases = {
        {"item size beyond the end",
         [&](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU32(b, menuEntry(o) + 28, uint32_t(b.size())); }},
        {"item offset beyond the end",
         [&](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU32(b, menuEntry(o) + 24, 0xFFFFFF00u); }},
        {"item shorter than a header",
         [&](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU32(b, menuEntry(o) + 28, 35); }},
        {"item of no bytes", [&](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU32(b, menuEntry(o) + 28, 0); }},
        {"child overrunning its item",
         [](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU16(b, o.records[0][0] + 34, 3); }},
        {"grandchild overrunning its item",
         [](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU16(b, o.records[0][2] + 34, 1); }},
        {"property overrunning its item",
         [](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU16(b, o.records[0][2] + 32, 1); }},
        {"property length overrunning its item",
         [](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU16(b, o.records[0][1] + 38, 200); }},
        {"item size cutting the last child",
         [&](std::vector<uint8_t>& b, const Offsets& o) { lyttools::PutU32(b, menuEntry(o) + 28, uint32_t(o.records[0][2] - o.records[0][0] + 20)); }},
    };
    Offsets where;
    const std::vector<uint8_t> good = Bytes(Sample(), &where);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ResetLytGlobals();
        std::vector<uint8_t> bytes = good;
        c.damage(bytes, where);
        WriteLayout(bytes);
        ASSERT_TRUE(LoadLytDirectory());
        // The null placeholder makes it visible if a failed load clears the vector or leaves part
        // of a tree behind.
        sObjectVector objects = {nullptr};
        EXPECT_FALSE(LoadLytItem("Menu", objects));
        EXPECT_EQ(objects.size(), 1u);
        // The rest of the file is as good as before.
        EXPECT_TRUE(LoadLytItem("Other", objects));
        EXPECT_EQ(objects.size(), 2u);
        EXPECT_EQ(GetLytText("t"), "T");
        // The vector holds raw pointers and is local to this round, so its objects must be
        // released before it goes out of scope and the tables are reset.
        UnloadLytImages(objects);
    }
}

// The limit is 2047 bytes for a key and for a value. The one byte more is tried as a key in a
// child and as a value in the root, and either one fails the whole item, while the directory still
// loads.
TEST_F(LytFileTest, KeysAndValuesOverTheLimitFailTheirItem)
{
    const std::string longest(2047, 'k');
    const std::string over(2048, 'k');
    Layout layout;
    layout.items.push_back({"Longest", Object("root", 1, 0, {{longest, longest}})});
    layout.items.push_back({"LongKey", Object("root", 1, 0, {}, {Object("c", 3, 0, {{over, "v"}})})});
    layout.items.push_back({"LongValue", Object("root", 1, 0, {{"_intX", over}})});
    layout.texts = {{{"key", "long"}, {"text", longest}}};
    Load(layout);

    ASSERT_TRUE(LoadLytItem("Longest", mObjects));
    EXPECT_EQ(GetLytProperty(longest, mObjects[0]), longest);
    EXPECT_EQ(GetLytText("long"), longest);
    mOther.push_back(nullptr);
    EXPECT_FALSE(LoadLytItem("LongKey", mOther));
    EXPECT_FALSE(LoadLytItem("LongValue", mOther));
    EXPECT_EQ(mOther.size(), 1u);
}

// Stored lengths count the bytes after a nul, but the loaded text ends before it. The strings are
// built with explicit lengths because a plain literal would already stop at the nul when it is
// converted.
TEST_F(LytFileTest, TextsStopAtTheirFirstNul)
{
    Layout layout;
    layout.items.push_back({std::string("Me\0nu", 5), Object(std::string("ro\0ot", 5), 1, 0,
                                                              {{std::string("_int\0X", 6), std::string("12\0 34", 6)}})});
    layout.texts = {{{"key", std::string("t\0x", 3)}, {"text", std::string("ab\0cd", 5)}}};
    Load(layout);
    ASSERT_TRUE(LoadLytItem("Me", mObjects));
    EXPECT_EQ(mObjects[0]->mName, "ro");
    // Both halves of the property are cut: the key "_int\0X" is found as "_int", and its value
    // ends after "12".
    EXPECT_EQ(GetLytProperty("_int", mObjects[0]), "12");
    EXPECT_EQ(GetLytText("t"), "ab");
}

TEST_F(LytFileTest, ImagesLoadWithTheirCelGridAndMessagesForMissingFiles)
{
    plat::CreateDirectory("data/menu");
    // The picture is btn.tga while the table asks for BTN.png. It is found because the extension
    // is cut before loading and the name is matched without regard to case.
    WriteImage("data/menu/btn.tga", 12, 8);
    WriteImage("data/menu/flat.tga", 4, 4);
    Layout layout;
    layout.items.push_back({"Menu", Object("root", 1, 0)});
    layout.resources = {
        {{"key", "btn"}, {"path", "data\\menu\\BTN.png"}, {"column", "3"}, {"row", "2"}},
        {{"key", "flat"}, {"path", "data\\menu\\flat.png"}, {"column", "0"}, {"row", "0"}},
        {{"key", "gone"}, {"path", "data\\menu\\gone.png"}, {"column", "1"}, {"row", "1"}},
    };
    Load(layout);

    Zest::Image* btn = GetLytImage("btn");
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(btn->GetWidth(), 12);
    EXPECT_EQ(btn->mNumCols, 3);
    EXPECT_EQ(btn->mNumRows, 2);
    // A cel is the image size divided by the grid: 12 / 3 = 4 wide and 8 / 2 = 4 high.
    EXPECT_EQ(btn->GetCelWidth(), 4);
    EXPECT_EQ(btn->GetCelHeight(), 4);
    EXPECT_EQ(GetLytImage("btn"), btn);  // cached
    // Each successful request counts as a user, including one answered from the cache, so each
    // needs its own release.
    EXPECT_EQ(LytResources()[0].users, 2);

    // A grid of no columns and no rows is one cel.
    Zest::Image* flat = GetLytImage("flat");
    ASSERT_NE(flat, nullptr);
    // The zeros from the table are raised to 1, which keeps the division for the cel size valid.
    EXPECT_EQ(flat->mNumCols, 1);
    EXPECT_EQ(flat->mNumRows, 1);
    EXPECT_EQ(flat->GetCelWidth(), 4);

    const int boxes = plat::MessageBoxCount();
    EXPECT_EQ(GetLytImage("gone"), nullptr);
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 1);
    EXPECT_EQ(plat::LastMessageBox().text, "Not Found Item!");
    EXPECT_EQ(plat::LastMessageBox().caption, "data\\menu\\gone.png");
    EXPECT_EQ(plat::LastMessageBox().style & plat::kMbTypeMask, plat::kMbOk);
    // Nothing is remembered: the next request tries again.
    EXPECT_EQ(GetLytImage("gone"), nullptr);
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 2);
    // A failed request adds no user, so there is nothing to release for it.
    EXPECT_EQ(LytResources()[2].users, 0);
}

// Preloading walks the table by slot and not by key, so an entry whose key repeats an earlier one
// still gets its own picture. A missing file brings up a message, and the walk then goes on to the
// next entry.
TEST_F(LytFileTest, PreloadLoadsFlaggedEntriesAndNamesTheMissingOnes)
{
    WriteImage("data/a.tga", 2, 2);
    WriteImage("data/b.tga", 2, 2);
    WriteImage("data/c.tga", 2, 2);
    Layout layout;
    layout.items.push_back({"Menu", Object("root", 1, 0)});
    // 5 + 300 + 4 = 309 characters, enough to push the message past its limit of 255.
    const std::string longPath = "data\\" + std::string(300, 'p') + ".png";
    layout.resources = {
        {{"key", "a"}, {"path", "data\\a.png"}, {"note", ""}},  // not flagged: the first starts off
        {{"key", "b"}, {"path", "data\\b.png"}, {"preload", "1"}},
        {{"key", "c"}, {"path", "data\\c.png"}, {"note", ""}},  // inherits the flag
        {{"key", "b"}, {"path", "data\\c.png"}, {"note", ""}},  // same key: still loaded into its own slot
        {{"key", "empty"}, {"path", ""}, {"note", ""}},           // flagged, but no path
        {{"key", "missing"}, {"path", "data\\missing.png"}, {"note", ""}},
        {{"key", "far"}, {"path", longPath}, {"note", ""}},
    };
    Load(layout);
    plat::ClearScriptedAnswers();
    const int boxes = plat::MessageBoxCount();
    PreloadLytImages();
    const std::vector<LytResource>& r = LytResources();
    EXPECT_EQ(r[0].image, nullptr);
    EXPECT_NE(r[1].image, nullptr);
    EXPECT_NE(r[2].image, nullptr);
    EXPECT_NE(r[3].image, nullptr);
    // Both slots have key "b", but slot 3 names c.png and holds a separate image.
    EXPECT_NE(r[3].image, r[1].image);
    EXPECT_EQ(r[4].image, nullptr);
    // The two messages are for "missing" and "far"; the flagged entry with an empty path is passed
    // over silently.
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 2);
    EXPECT_EQ(plat::LastMessageBox().caption, "Error");
    // The message is cut at 255 characters, so the long path loses its end and " - not found" is
    // missing altogether.
    const std::string expected = ("far - resource\n " + longPath + " - not found").substr(0, 255);
    EXPECT_EQ(plat::LastMessageBox().text, expected);
    EXPECT_EQ(plat::LastMessageBox().text.size(), 255u);
    // A second preload has nothing left to load but the missing ones.
    PreloadLytImages();
    // Two more messages, for the same two files, since a failure is not remembered.
    EXPECT_EQ(plat::MessageBoxCount(), boxes + 4);

    // Preloaded images stay through every release; clearing deletes them.
    EXPECT_EQ(GetLytImage("b"), r[1].image);
    ReleaseLytImage("b");
    ReleaseLytImage("b");
    EXPECT_NE(r[1].image, nullptr);
    ClearLytTables();
    for (const LytResource& entry : r)
        EXPECT_EQ(entry.image, nullptr);
    EXPECT_EQ(r.size(), 7u);  // the entries stay
    // Clearing also makes the items unavailable, so the directory must be loaded again before one
    // can be built.
    EXPECT_FALSE(LoadLytItem("Menu", mObjects));
}

// Sprites hold a pointer to a shared image and one use each. Unloading a vector gives back the
// uses of its own sprites, and an image that was not preloaded is deleted when the count reaches
// zero.
TEST_F(LytFileTest, AnImageSharedByTwoVectorsGoesWithTheLastOfThem)
{
    WriteImage("data/btn.tga", 2, 2);
    WriteImage("data/bg.tga", 2, 2);
    Layout layout;
    layout.items.push_back({"One", Object("root", 1, 0, {},
                                          {Object("s1", 3, 0, {{"_keyImg", "btn"}}), Object("s2", 3, 2, {{"_keyImg", "btn"}}),
                                           Object("bg", 3, 0, {{"_keyImg", "bg"}}), Object("none", 3, 0, {{"_keyImg", "nokey"}})})});
    layout.items.push_back({"Two", Object("root", 2, 0, {}, {Object("s", 3, 0, {{"_keyImg", "btn"}})})});
    layout.resources = {{{"key", "btn"}, {"path", "data\\btn.png"}, {"preload", "0"}},
                        {{"key", "bg"}, {"path", "data\\bg.png"}, {"preload", "1"}}};
    Load(layout);
    PreloadLytImages();
    Zest::Image* bg = LytResources()[1].image;
    ASSERT_NE(bg, nullptr);

    ASSERT_TRUE(LoadLytItem("One", mObjects));
    ASSERT_TRUE(LoadLytItem("Two", mOther));
    Zest::Image* btn = static_cast<sSprite*>(mObjects[1])->mImage;
    ASSERT_NE(btn, nullptr);
    EXPECT_EQ(static_cast<sSprite*>(mObjects[2])->mImage, btn);
    EXPECT_EQ(static_cast<sSprite*>(mOther[1])->mImage, btn);
    EXPECT_EQ(static_cast<sSprite*>(mObjects[3])->mImage, bg);
    // A key that is not in the table leaves the sprite without an image but does not fail the
    // item.
    EXPECT_EQ(static_cast<sSprite*>(mObjects[4])->mImage, nullptr);
    // Two sprites in "One" and one in "Two" use the button.
    EXPECT_EQ(LytResources()[0].users, 3);

    UnloadLytImages(mObjects);
    // Unloading sets the slots to null but does not shrink the vector, so code that walks it
    // afterwards must expect nulls.
    EXPECT_EQ(mObjects.size(), 5u);
    for (const sObject* object : mObjects)
        EXPECT_EQ(object, nullptr);
    // The other vector still draws it.
    EXPECT_EQ(LytResources()[0].image, btn);
    // 3 uses less the two sprites of the first vector.
    EXPECT_EQ(LytResources()[0].users, 1);
    EXPECT_EQ(static_cast<sSprite*>(mOther[1])->mImage, btn);
    EXPECT_EQ(LytResources()[1].image, bg);

    UnloadLytImages(mOther);
    EXPECT_EQ(LytResources()[0].image, nullptr);
    EXPECT_EQ(LytResources()[0].users, 0);
    EXPECT_EQ(LytResources()[1].image, bg);  // preloaded: kept

    // A released key loads its file again.
    EXPECT_NE(GetLytImage("btn"), nullptr);
    // The count starts afresh from zero after the image has been deleted, so the reloaded picture
    // has one user.
    EXPECT_EQ(LytResources()[0].users, 1);
}

// Lookup, load and counting must act as one step under concurrent calls. Otherwise two images
// could be made for one entry, or an increment could be lost.
TEST_F(LytFileTest, TwoThreadsAskingForOneImageShareOneLoad)
{
    WriteImage("data/btn.tga", 2, 2);
    Layout layout;
    layout.items.push_back({"Menu", Object("root", 1, 0)});
    layout.resources = {{{"key", "btn"}, {"path", "data\\btn.png"}}};
    Load(layout);
    // Each thread writes only its own row, so the array itself needs no lock.
    Zest::Image* seen[2][50] = {};
    std::thread other([&] {
        for (Zest::Image*& image : seen[1])
            image = GetLytImage("btn");
    });
    for (Zest::Image*& image : seen[0])
        image = GetLytImage("btn");
    // The join has to come before the checks, as it makes the other thread's row complete and
    // visible here.
    other.join();
    ASSERT_NE(seen[0][0], nullptr);
    for (const auto& row : seen) {
        for (Zest::Image* image : row)
            EXPECT_EQ(image, seen[0][0]);
    }
    // 2 threads with 50 requests each; a lower number would mean that a use was not counted.
    EXPECT_EQ(LytResources()[0].users, 100);
}

} // namespace

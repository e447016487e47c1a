/*
 * Writes small level files to a temporary folder, loads them with cLevel::Load and checks what the
 * level then holds. TinyLevel describes one valid level; tests load it as it stands, change the
 * description before it becomes bytes, or patch the bytes at places the writer reports in
 * LevelOffsets. A refused load has to leave the same emptied level whatever the cause, which
 * ExpectEmpty spells out. The collision file beside the map, with the map's name and the ending
 * .cln, takes part too: it is read, or written when absent, and a damaged one refuses the whole
 * level.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "platform/files/Files.h"
#include "tools/ClnWriter.h"
#include "tools/LevelWriter.h"
#include "world/collision/CollisionFile.h"
#include "world/objects/Folder.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/level/LevelFile.h"
#include "world/objects/ObjectFlags.h"
#include "world/level/ObjectGrid.h"
#include "tests/world/LevelKit.h"

using leveltools::LayerChunk;
using leveltools::LevelFile;
using leveltools::LevelOffsets;
using leveltools::ObjectChunk;
using leveltools::TemplateChunk;
using worldtest::CallLog;
using worldtest::kRecordingType;
using worldtest::kUpdatedObject;
using worldtest::LevelTest;
using worldtest::RecordingObject;

namespace {

std::vector<int32_t>& Progress()
{
    // A function-local static, because NoteProgress is a plain function with no fixture to store
    // into. The list outlives a test, so it has to be cleared before the load that is measured.
    static std::vector<int32_t> values;
    return values;
}

void NoteProgress(int32_t percent)
{
    Progress().push_back(percent);
}

// Template indices count from 0, while parent indices count from 1 and 0 stands for no parent:
// Object(1, 0) uses the second template and lies in no folder, Object(0, 3) lies in the third
// object of the file.
ObjectChunk Object(uint16_t templateIndex, uint16_t parentIndex, leveltools::PropertyRecords records = {})
{
    ObjectChunk chunk;
    chunk.templateIndex = templateIndex;
    chunk.parentIndex = parentIndex;
    chunk.properties = std::move(records);
    return chunk;
}

// Member numbers count from 1 like parent indices, so {1, 2} names the first two objects.
LayerChunk Layer(const std::string& name, std::vector<uint16_t> members, float parallaxX = 1.0f)
{
    LayerChunk chunk;
    chunk.name = name;
    chunk.members = std::move(members);
    // A parallax of 1 is written by leaving the record out, which makes the reader's default part
    // of the test: "back" has a record for x alone, and its y is expected to be 1.
    if (parallaxX != 1.0f)
        chunk.properties.FloatText(49, parallaxX);
    return chunk;
}

// The small level every reading test starts from: three templates (plain
// at half alpha, folder, the recording class), five objects and two layers.
//   1 plain, parent 3, x 300, its first corner coloured
//   2 plain, parent 3, x 100
//   3 folder sorting by centre x  4 recorder, parent 1 (not a folder)
//   5 plain, parent 99 (no such object), y -50
// Layer "back" (parallax 0.5) names 1 and 2; layer "player" names 2 again,
// 4, and the bad indices 0 and 77.
LevelFile TinyLevel()
{
    LevelFile file;
    // Version 3 has no settings block: the header block follows the version byte directly, and the
    // loaded level keeps its default settings.
    file.version = 3;
    // Marks at both ends of 128 bytes, so that a block copied from the wrong place or cut short
    // shows up.
    file.header[0] = 0xAB;
    file.header[127] = 0xCD;
    file.width = 2000;
    file.height = 1000;

    TemplateChunk plain;
    plain.type = kPlainObjectType;
    // The reader has to step over the value of id 500 by its size to reach id 14. If it stopped
    // there or misjudged the size, red would not come out as 7.
    plain.properties.Byte(17, 128).Int(500, 12345).Byte(14, 7);  // an id no template takes between two it takes
    TemplateChunk folder;
    folder.type = kFolderType;
    TemplateChunk recorder;
    recorder.type = kRecordingType;
    recorder.properties = worldtest::FlagRecords(kUpdatedObject);
    file.templates = {plain, folder, recorder};

    // The child with the larger x comes first in the file, so the folder's sort has work to do:
    // 300 then 100 in the file, 100 then 300 in the folder.
    ObjectChunk first = Object(0, 3, leveltools::PropertyRecords().Float(39, 300));
    first.corners[0] = {10, 20, 30, 40, 1, 2, 3};
    file.objects = {
        first,
        Object(0, 3, leveltools::PropertyRecords().Float(39, 100)),
        Object(1, 0, leveltools::PropertyRecords().Byte(48, kSortCentreX)),
        Object(2, 1),
        Object(0, 99, leveltools::PropertyRecords().Float(40, -50)),
    };
    file.layers = {Layer("back", {1, 2}, 0.5f), Layer("player", {2, 4, 0, 77})};
    return file;
}

// What a refused load leaves behind. The settings go back to their defaults, which are not all
// zero, and the particle system has to exist all the same, because tests go on to run Update and
// Draw on the emptied level.
void ExpectEmpty(const cLevel& level)
{
    EXPECT_TRUE(level.mTemplates.empty());
    EXPECT_EQ(level.mObjects.count, 0u);
    EXPECT_EQ(level.mLayers.count, 0u);
    EXPECT_EQ(level.mPlainCount, 0u);
    EXPECT_EQ(level.mPlainObjects.get(), nullptr);
    EXPECT_EQ(level.mWidth, 0);
    EXPECT_EQ(level.mHeight, 0);
    EXPECT_EQ(level.mSettings.flags, kLevelWaterBelowZero);
    EXPECT_EQ(level.mSettings.dynamicCoinsAtOnce, 0);
    EXPECT_EQ(level.mActiveList.count, 0u);
    EXPECT_NE(level.mParticles, nullptr);
}

using LevelFileTest = LevelTest;

TEST_F(LevelFileTest, TheTinyLevelLoadsToItsTemplatesObjectsFoldersAndLayers)
{
    // Set before the load, since the values are reported while it runs.
    SetLevelProgressHandler(&NoteProgress);
    Progress().clear();
    const std::string path = WriteLevel("tiny.map", TinyLevel());
    cLevel level;
    ASSERT_TRUE(level.Load(path));
    EXPECT_EQ(level.mLoadError, "");

    EXPECT_EQ(level.mHeaderBlock[0], 0xAB);
    EXPECT_EQ(level.mHeaderBlock[127], 0xCD);
    EXPECT_EQ(level.mWidth, 2000);
    EXPECT_EQ(level.mHeight, 1000);
    EXPECT_EQ(level.mSettings.flags, kLevelWaterBelowZero);  // version 3: the defaults stand

    ASSERT_EQ(level.mTemplates.size(), 3u);
    EXPECT_EQ(level.mTemplates[0].mType, kPlainObjectType);
    EXPECT_EQ(level.mTemplates[1].mType, kFolderType);
    EXPECT_EQ(level.mTemplates[2].mType, kRecordingType);
    EXPECT_EQ(level.mTemplates[0].mColour[kAlpha], 128);
    EXPECT_EQ(level.mTemplates[0].mColour[kRed], 7);  // found after the record nobody takes
    EXPECT_EQ(level.mTemplates[2].mFlags, kUpdatedObject);

    // Objects in file order; the plain ones from the block, sharing their
    // template; the others made by the factory with a copy of theirs.
    ASSERT_EQ(level.mObjects.count, 5u);
    // Spawned objects later join this same list, so it has room beyond the five of the file.
    EXPECT_EQ(level.mObjects.capacity, 5u + 1000u);
    ASSERT_EQ(level.mPlainCount, 3u);
    cInstance* const* objects = level.mObjects.items;
    // The block numbers the plain objects alone: the fifth object of the file is the third plain
    // one, so entry 4 of the list points at entry 2 of the block.
    EXPECT_EQ(objects[0], &level.mPlainObjects[0]);
    EXPECT_EQ(objects[1], &level.mPlainObjects[1]);
    EXPECT_EQ(objects[4], &level.mPlainObjects[2]);
    EXPECT_EQ(objects[0]->mProto, &level.mTemplates[0]);
    EXPECT_EQ(objects[4]->mProto, &level.mTemplates[0]);
    EXPECT_FLOAT_EQ(objects[0]->mPosition[0], 300);
    EXPECT_FLOAT_EQ(objects[4]->mPosition[1], -50);
    cFolder* folder = objects[2]->AsFolder();
    ASSERT_NE(folder, nullptr);
    auto* recorder = dynamic_cast<RecordingObject*>(objects[3]);
    ASSERT_NE(recorder, nullptr);
    // A different address with the same type: a change to this object's proto does not reach the
    // template.
    EXPECT_NE(recorder->mProto, &level.mTemplates[2]);
    EXPECT_EQ(recorder->mProto->mType, kRecordingType);
    // The fixed block's colours; the alpha comes from the template's.
    EXPECT_EQ(objects[0]->mCornerColour[0], 0x7F0A141Eu);
    // The first corner's 10, 20, 30 come out as 0A 14 1E in the first colour. Its fourth value,
    // 40, does not appear there, as the top byte 7F comes from the template's alpha of 128. The
    // second colour 1, 2, 3 has FF on top.
    EXPECT_EQ(objects[0]->mCornerSecondColour[0], 0xFF010203u);
    // A corner the file leaves uncoloured is white under the same template alpha.
    EXPECT_EQ(objects[0]->mCornerColour[1], 0x7FFFFFFFu);
    for (uint32_t k = 0; k < 5; ++k)
        EXPECT_EQ(objects[k]->mLevel, &level);

    // Folders: children sorted by centre x whatever the chunk order; parent
    // indices naming a non-folder or no object are passed over.
    ASSERT_EQ(folder->mChildren.count, 2u);
    EXPECT_EQ(folder->mChildren.items[0], objects[1]);
    EXPECT_EQ(folder->mChildren.items[1], objects[0]);
    EXPECT_EQ(objects[0]->mParent, folder);
    // Object 4 names object 1, which is plain, and object 5 names number 99 of 5. Neither is an
    // error: they stay without a parent and the load succeeds.
    EXPECT_EQ(objects[3]->mParent, nullptr);
    EXPECT_EQ(objects[4]->mParent, nullptr);

    // Layers: the later layer keeps an object named twice; bad indices name
    // nobody.
    ASSERT_EQ(level.mLayers.count, 2u);
    cLayer* back = level.mLayers.items[0];
    cLayer* player = level.mLayers.items[1];
    EXPECT_STREQ(back->mName, "back");
    EXPECT_STREQ(player->mName, "player");
    EXPECT_FLOAT_EQ(back->mParallax[0], 0.5f);
    EXPECT_FLOAT_EQ(back->mParallax[1], 1.0f);
    EXPECT_EQ(back->mIndex, 0);
    EXPECT_EQ(player->mIndex, 1);
    EXPECT_EQ(objects[0]->mLayer, back);
    EXPECT_EQ(objects[1]->mLayer, player);
    EXPECT_EQ(objects[3]->mLayer, player);
    EXPECT_EQ(objects[2]->mLayer, nullptr);
    EXPECT_EQ(objects[4]->mLayer, nullptr);
    EXPECT_EQ(level.FindPlayerLayer(), player);

    // Every object had its Init once; the grids and the collision file came
    // after the objects.
    EXPECT_EQ(CallLog(), std::vector<std::string>{"#" + std::to_string(recorder->mId) + " Init"});
    EXPECT_EQ(level.mObjectGrids.count, 2u);  // parallax 0.5 and 1
    // No tiny.cln was there before, so the load itself wrote it. The grid then has no lines but
    // still has its cells.
    EXPECT_TRUE(plat::FileExists(mFolder / "tiny.cln"));
    EXPECT_FALSE(level.mCollisionGrid.mCells.empty());

    // Progress once per distinct value: templates 10-40, objects 40-70, Init 70-90.
    EXPECT_EQ(Progress(), (std::vector<int32_t>{10, 20, 30, 40, 46, 52, 58, 64, 70, 74, 78, 82, 86}));
}

TEST_F(LevelFileTest, AVersionFourFileAppliesItsSettingsAndReadsItsBodyAfterThem)
{
    LevelFile file = TinyLevel();
    file.version = 4;
    file.settings.flags = kLevelWater | kLevelViewAboveMinus80;
    file.settings.allCoins = 1;
    file.settings.timeLimit = 300;
    file.settings.dynamicCoinTime = 7;
    file.settings.dynamicCoinsAtOnce = 3;
    file.settings.reserved[57] = 0x5A;
    LevelOffsets offsets;
    const std::vector<uint8_t> bytes = leveltools::BuildLevel(file, &offsets);
    // Eight bytes of magic, one of version and 64 of settings put the body at 73. The indices
    // below count from 9, where the settings begin.
    ASSERT_EQ(offsets.body, 73u);
    EXPECT_EQ(bytes[9 + 2], 0x2C);  // 300 little-endian
    EXPECT_EQ(bytes[9 + 3], 0x01);

    cLevel level;
    ASSERT_TRUE(level.Load(WriteFile("four.map", bytes)));
    EXPECT_EQ(level.mSettings.flags, kLevelWater | kLevelViewAboveMinus80);
    EXPECT_EQ(level.mSettings.allCoins, 1);
    EXPECT_EQ(level.mSettings.timeLimit, 300);
    EXPECT_EQ(level.mSettings.dynamicCoinTime, 7);
    EXPECT_EQ(level.mSettings.dynamicCoinsAtOnce, 3);
    EXPECT_EQ(level.mSettings.reserved[57], 0x5A);
    // The header block and the width lie behind the settings, so a reader that moved on by the
    // wrong number of bytes would miss these values.
    EXPECT_EQ(level.mHeaderBlock[0], 0xAB);
    EXPECT_EQ(level.mWidth, 2000);
    ASSERT_EQ(level.mObjects.count, 5u);
    EXPECT_FLOAT_EQ(level.mObjects.items[1]->mPosition[0], 100);
    EXPECT_EQ(level.mLayers.count, 2u);

    // A later load of a file without settings starts from the defaults.
    file.version = 3;
    // The same level object is loaded again, and the description still carries its version 4
    // settings; just the version number has changed. Neither the old load nor the description may
    // show in the result.
    ASSERT_TRUE(level.Load(WriteLevel("three.map", file)));
    EXPECT_EQ(level.mSettings.flags, kLevelWaterBelowZero);
    EXPECT_EQ(level.mSettings.dynamicCoinsAtOnce, 0);
}

TEST_F(LevelFileTest, ALevelWithoutLayersLoadsItsObjectsButDrawsNothing)
{
    LevelFile file = TinyLevel();
    file.layers.clear();
    cLevel level;
    ASSERT_TRUE(level.Load(WriteLevel("bare.map", file)));
    EXPECT_EQ(level.mObjects.count, 5u);
    // Object grids are made per distinct parallax of the layers, so without layers there are none,
    // although the five objects are loaded.
    EXPECT_EQ(level.mObjectGrids.count, 0u);
    level.EnableObjects();
    // Drops the calls logged by the load and by EnableObjects, so that what is searched below
    // comes from InitCamera and Draw.
    CallLog().clear();
    const int32_t screen[2] = {800, 600};
    const float centre[2] = {0, 0};
    InitCamera(level, screen, centre);
    worldtest::LevelFrame frame;
    level.Draw(0, 0);
    for (const std::string& call : CallLog())
        EXPECT_EQ(call.find("Draw"), std::string::npos) << call;
    EXPECT_TRUE(frame.mTarget.mQuads.empty());
}

// --- files that are refused --------------------------------------------------------

struct RefusedCase {
    // Becomes part of the test's name, so it must be unique within its table and hold letters,
    // digits or underscores.
    const char* name;
    // Called when the test runs, so the tables hold recipes and no file is built during static
    // initialisation.
    std::function<std::vector<uint8_t>()> bytes;
};

class LevelRefusedTest : public LevelTest, public ::testing::WithParamInterface<RefusedCase> {};

// The checks are the same however far the reading got before it failed: nothing may remain of the
// good level loaded just before, the reason must be filled in, and a .cln is written beside the
// map although the map was refused.
TEST_P(LevelRefusedTest, LeavesAnEmptyLevelWithAReasonAndStillBuildsTheCollisionGrid)
{
    const std::string path = WriteFile("refused.map", GetParam().bytes());
    cLevel level;
    ASSERT_TRUE(level.Load(WriteLevel("good.map", TinyLevel())));  // something to throw away
    EXPECT_FALSE(level.Load(path));
    EXPECT_NE(level.mLoadError, "");
    ExpectEmpty(level);
    EXPECT_TRUE(plat::FileExists(mFolder / "refused.cln"));

    // An empty level runs and draws.
    worldtest::LevelFrame frame;
    // Both calls have to cope with no objects, no layers and a size of 0 by 0.
    level.Update();
    level.Draw(0, 0);
}

// The default argument is evaluated anew at each call, so a case gets a fresh TinyLevel.
std::vector<uint8_t> Tiny(LevelFile file = TinyLevel())
{
    return leveltools::BuildLevel(file);
}

// The magic has to match exactly, case included, and needs a version byte after it: the third case
// holds the right eight characters and ends there.
const RefusedCase kNotLevels[] = {
    {"EmptyFile", [] { return std::vector<uint8_t>(); }},
    {"OtherMagic",
     [] {
         LevelFile file = TinyLevel();
         file.magic = "MAP_V2.0";
         return Tiny(file);
     }},
    {"MagicWithoutVersion", [] { return std::vector<uint8_t>{'M', 'A', 'P', '_', 'V', '3', '.', '0'}; }},
    {"LowerCaseMagic",
     [] {
         LevelFile file = TinyLevel();
         file.magic = "map_v3.0";
         return Tiny(file);
     }},
};
INSTANTIATE_TEST_SUITE_P(BadMagic, LevelRefusedTest, ::testing::ValuesIn(kNotLevels),
                         [](const auto& param) { return std::string(param.param.name); });

// Low byte first, through unsigned so that negative values shift predictably: -36 is 0xFFFFFFDC
// and is stored as DC FF FF FF.
void PutInt32(std::vector<uint8_t>& bytes, size_t at, int32_t value)
{
    for (int k = 0; k < 4; ++k)
        bytes[at + k] = static_cast<uint8_t>(static_cast<uint32_t>(value) >> (8 * k));
}

int32_t GetInt32(const std::vector<uint8_t>& bytes, size_t at)
{
    // Collected unsigned, because a last byte of 0x80 or more lands in the sign bit; the cast at
    // the end turns DC FF FF FF back into -36.
    uint32_t value = 0;
    for (int k = 0; k < 4; ++k)
        value |= uint32_t(bytes[at + k]) << (8 * k);
    return static_cast<int32_t>(value);
}

// The tiny level's bytes with one thing damaged.
std::vector<uint8_t> Damaged(const std::function<void(std::vector<uint8_t>&, const LevelOffsets&)>& damage,
                             LevelFile file = TinyLevel())
{
    // The writer fills in where the chunks begin, so a case can overwrite one length in place
    // while the bytes around it stay as written.
    LevelOffsets offsets;
    std::vector<uint8_t> bytes = leveltools::BuildLevel(file, &offsets);
    damage(bytes, offsets);
    return bytes;
}

// Changes the description before it is written, unlike Damaged: the chunks stay well formed, and a
// count or an index disagrees with them. Counts that are not set here are written to match the
// chunks.
LevelFile WithCounts(std::function<void(LevelFile&)> change)
{
    LevelFile file = TinyLevel();
    change(file);
    return file;
}

// Numbers read from the file have to be checked before use. With three templates, 3 is the first
// index out of range; counts of 40000 and 60000 ask for more chunks than so small a file can hold.
// The lengths include 0, -36 and 0x7FFFFFF0, to which adding 16 or more would overflow 32 signed
// bits.
const RefusedCase kCorrupt[] = {
    {"TemplateIndexOutOfRange", [] { return Tiny(WithCounts([](LevelFile& f) { f.objects[3].templateIndex = 3; })); }},
    {"MorePlainObjectsThanAnnounced",
     [] {
         return Tiny(WithCounts([](LevelFile& f) {
             // The total is still 5 and just the split is wrong: the file holds three plain
             // objects where two are announced. Plain objects come from one block, so the third
             // has to be refused.
             f.plainCount = 2;
             f.otherCount = 3;
         }));
     }},
    {"LayerAmongTheObjects",
     [] {
         return Tiny(WithCounts([](LevelFile& f) {
             TemplateChunk layer;
             // This becomes the fourth template, so index 3 is in range here and the refusal comes
             // from its type.
             layer.type = kLayerType;
             f.templates.push_back(layer);
             f.objects[4].templateIndex = 3;
         }));
     }},
    {"TemplateCountBeyondTheFile", [] { return Tiny(WithCounts([](LevelFile& f) { f.templateCount = 40000; })); }},
    {"ObjectCountBeyondTheFile", [] { return Tiny(WithCounts([](LevelFile& f) { f.otherCount = 60000; })); }},
    {"ObjectsFewerThanCounted", [] { return Tiny(WithCounts([](LevelFile& f) { f.otherCount = 4; })); }},
    {"LayerCountBeyondTheFile", [] { return Tiny(WithCounts([](LevelFile& f) { f.layerCount = 9; })); }},
    {"ZeroTemplateLength",
     [] { return Damaged([](auto& b, const LevelOffsets& o) { PutInt32(b, o.templates[1], 0); }); }},
    {"NegativeObjectLength",
     [] { return Damaged([](auto& b, const LevelOffsets& o) { PutInt32(b, o.objects[2], -36); }); }},
    {"ObjectLengthPastTheEnd",
     [] { return Damaged([](auto& b, const LevelOffsets& o) { PutInt32(b, o.objects[4], 1 << 30); }); }},
    {"ObjectLengthInsideItsFixedBlock",
     [] { return Damaged([](auto& b, const LevelOffsets& o) { PutInt32(b, o.objects[0], 20); }); }},
    {"LayerTemplatePartPastTheEnd",
     [] { return Damaged([](auto& b, const LevelOffsets& o) { PutInt32(b, o.layers[0], 0x7FFFFFF0); }); }},
    {"LayerObjectPartTooShort",
     [] {
         return Damaged([](auto& b, const LevelOffsets& o) {
             // Length A counts from the start of the chunk, itself included, so adding it to that
             // start leads to length B. A value of 10 there is too small for the 30-byte fixed
             // block that follows.
             const size_t part = o.layers[0] + static_cast<size_t>(GetInt32(b, o.layers[0]));
             PutInt32(b, part, 10);
         });
     }},
    {"LayerMembersPastItsEnd",
     [] {
         return Damaged([](auto& b, const LevelOffsets& o) {
             // length A, then length B, two bytes, the fixed block, "player" and its zero
             const size_t count = o.layers[1] + static_cast<size_t>(GetInt32(b, o.layers[1])) + 4 + 2 + 30 + 7;
             // Low and high byte together give 0x03E8, a thousand members in a chunk that was
             // written with four.
             b[count] = 0xE8;
             b[count + 1] = 0x03;  // 1000 members
         });
     }},
    {"CutInsideTheHeaderBlock", [] { return Damaged([](auto& b, const LevelOffsets&) { b.resize(9 + 50); }); }},
    {"CutInsideTheObjects",
     [] { return Damaged([](auto& b, const LevelOffsets& o) { b.resize(o.objects[3] + 10); }); }},
    {"CutBeforeTheLayerCount",
     [] { return Damaged([](auto& b, const LevelOffsets& o) { b.resize(o.layerCount + 1); }); }},
    {"CutInsideTheSettings",
     [] {
         LevelFile file = TinyLevel();
         // Version 3 would have no settings to cut; here the file ends 20 bytes into the 64.
         file.version = 4;
         return Damaged([](auto& b, const LevelOffsets&) { b.resize(9 + 20); }, file);
     }},
};
INSTANTIATE_TEST_SUITE_P(Corrupt, LevelRefusedTest, ::testing::ValuesIn(kCorrupt),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(LevelFileTest, AMissingFileGivesAnEmptyLevelAndAnEmptyCollisionFile)
{
    cLevel level;
    // An absent map ends like a refused one, down to the collision file that the load creates.
    EXPECT_FALSE(level.Load(mFolder / "nowhere.map"));
    EXPECT_NE(level.mLoadError, "");
    ExpectEmpty(level);
    EXPECT_TRUE(plat::FileExists(mFolder / "nowhere.cln"));
}

// --- the collision file beside a good map ------------------------------------------
// A map whose lines are refused would leave a level without floors, where
// the cat falls for ever: the level is refused with the file's reason, and
// the damaged file stays as it was for whoever can mend it.

std::vector<uint8_t> TwoLines()
{
    // Two well-formed records, used whole as a good collision file and cut to half their bytes as
    // a damaged one.
    return clntools::BuildCln({{-500, 100, 500, 100, 0, 1}, {-500, -100, -400, 100, 0, 0}});
}

struct DamagedClnCase {
    const char* name;
    std::function<std::vector<uint8_t>()> bytes;
};

class DamagedCollisionFileTest : public LevelTest, public ::testing::WithParamInterface<DamagedClnCase> {};

TEST_P(DamagedCollisionFileTest, RefusesTheLevelAndKeepsTheFile)
{
    const std::vector<uint8_t> cln = GetParam().bytes();
    // Has to lie beside the map under the map's name before the load, which would otherwise write
    // an empty one.
    WriteFile("cut.cln", cln);
    const std::string map = WriteLevel("cut.map", TinyLevel());
    cLevel level;
    EXPECT_FALSE(level.Load(map));
    // The reason has to tell this refusal apart from one caused by the map itself, hence the
    // search for both the kind of file and its name.
    EXPECT_NE(level.mLoadError.find("collision file"), std::string::npos) << level.mLoadError;
    EXPECT_NE(level.mLoadError.find("cut.cln"), std::string::npos) << level.mLoadError;
    ExpectEmpty(level);
    // Records that could still be read, as in the file cut to half, must not be kept either.
    EXPECT_TRUE(level.mCollisionGrid.mLines.empty());
    std::vector<uint8_t> after;
    ASSERT_TRUE(plat::ReadWholeFile(mFolder / "cut.cln", after));
    // An absent file is replaced by an empty one, but doing the same to a damaged file would lose
    // the lines still in it, so the bytes must be identical.
    EXPECT_EQ(after, cln);

    // The refused level still runs and draws, empty.
    worldtest::LevelFrame frame;
    level.Update();
    level.Draw(0, 0);
}

// The second argument of BuildCln sets the header's numbers: with one record present, a count of
// -1 and a count of 2 are both refused. A file of zero bytes is damage too, unlike no file at all.
const DamagedClnCase kDamagedCln[] = {
    {"CutToHalf",
     [] {
         std::vector<uint8_t> bytes = TwoLines();
         bytes.resize(bytes.size() / 2);
         return bytes;
     }},
    {"CutInsideTheHeader", [] { return std::vector<uint8_t>{3, 2, 0}; }},
    {"NegativeCount", [] { return clntools::BuildCln({{0, 0, 10, 0, 0, 1}}, {3, -1}); }},
    {"CountBeyondTheRecords", [] { return clntools::BuildCln({{0, 0, 10, 0, 0, 1}}, {3, 2}); }},
    {"EmptyFile", [] { return std::vector<uint8_t>(); }},
};
INSTANTIATE_TEST_SUITE_P(Cln, DamagedCollisionFileTest, ::testing::ValuesIn(kDamagedCln),
                         [](const auto& param) { return std::string(param.param.name); });

TEST_F(LevelFileTest, AGoodOrMissingCollisionFileLetsTheLevelLoad)
{
    WriteFile("lined.cln", TwoLines());
    cLevel lined;
    EXPECT_TRUE(lined.Load(WriteLevel("lined.map", TinyLevel())));
    EXPECT_EQ(lined.mLoadError, "");
    EXPECT_EQ(lined.mCollisionGrid.mLines.size(), 2u);

    // No file is no damage: it is written empty and the level plays.
    cLevel bare;
    // The fixture makes its folder anew for each test, so the bare.map of another test has left no
    // bare.cln here.
    EXPECT_TRUE(bare.Load(WriteLevel("bare.map", TinyLevel())));
    EXPECT_TRUE(bare.mCollisionGrid.mLines.empty());
    EXPECT_TRUE(plat::FileExists(mFolder / "bare.cln"));
}

TEST_F(LevelFileTest, BytesAfterTheLastLayerAreIgnored)
{
    std::vector<uint8_t> bytes = Tiny();
    // Reading ends after the announced number of layers, so a file that is too long loads where
    // one that is too short is refused.
    bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
    cLevel level;
    EXPECT_TRUE(level.Load(WriteFile("trailing.map", bytes)));
    EXPECT_EQ(level.mLayers.count, 2u);
}

// --- folders and counts ---------------------------------------------------------

TEST_F(LevelFileTest, FolderCyclesAreRefusedSoTheWalkToTheTopEnds)
{
    LevelFile file;
    TemplateChunk folder;
    folder.type = kFolderType;
    TemplateChunk recorder;
    recorder.type = kRecordingType;
    recorder.properties = worldtest::FlagRecords(kUpdatedObject);
    file.templates = {folder, recorder};
    // 1 and 2 name each other, 3 names itself, 4 sits in 1.
    file.objects = {Object(0, 2), Object(0, 1), Object(0, 3), Object(1, 1)};
    cLevel level;
    ASSERT_TRUE(level.Load(WriteLevel("cycle.map", file)));
    cInstance* const* objects = level.mObjects.items;
    // Parents are linked in file order. Object 1 goes into object 2 first, so it is the link from
    // 2 to 1 that would close the loop and is dropped; what remains is 4 inside 1 inside 2.
    EXPECT_EQ(objects[0]->mParent, objects[1]->AsFolder());
    EXPECT_EQ(objects[1]->mParent, nullptr);  // would close the loop
    EXPECT_EQ(objects[2]->mParent, nullptr);  // its own parent
    EXPECT_EQ(objects[3]->mParent, objects[0]->AsFolder());

    RecordingObject* inner = Recorder(level, 3, "inner");
    ASSERT_NE(inner, nullptr);
    level.EnableObjects();
    CallLog().clear();
    // The update climbs from the recorder through its parents to the topmost folder; with a loop
    // left in the chain, that climb would not end.
    level.Update();
    // The topmost folder (2) was asked, brought its children in, and the
    // recorder ran.
    EXPECT_EQ(CallLog(), (std::vector<std::string>{"inner Activate", "inner Update", "inner PostUpdate",
                                                   "inner Move", "inner Integrate"}));
}

TEST_F(LevelFileTest, MoreThan65535ObjectsAllLoad)
{
    LevelFile file;
    TemplateChunk plain;
    TemplateChunk recorder;
    recorder.type = kRecordingType;
    file.templates = {plain, recorder};
    // The largest 16-bit count. Plain and other objects are counted apart, 65535 and 1, so each
    // count fits, but their sum of 65536 would wrap to 0 in 16 bits and needs a wider type.
    file.objects.assign(65535, Object(0, 0));
    file.objects.push_back(Object(1, 0));
    cLevel level;
    ASSERT_TRUE(level.Load(WriteLevel("crowd.map", file)));
    ASSERT_EQ(level.mObjects.count, 65536u);
    EXPECT_EQ(level.mPlainCount, 65535u);
    ASSERT_NE(Recorder(level, 65535, "last"), nullptr);
    EXPECT_EQ(CallLog().size(), 1u);  // its Init
}

} // namespace

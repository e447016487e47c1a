#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/LevelWriter.h"
#include "world/objects/Dynamic.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "tests/world/QuadRecorder.h"
#include "tests/world/WorldFixture.h"

using worldtest::LevelFrame;
using worldtest::PlainImage;
using worldtest::WorldTest;

namespace {

// A level whose object list holds four plain objects, and a layer read from
// a chunk the way the level reader reads one: the template part into a
// temporary template, the layer attached with it, then the object part.
class LayerTest : public WorldTest {
protected:
    void SetUp() override
    {
        WorldTest::SetUp();
        for (cDynamic& object : mObjects)
            PtrArrayPush(mLevel.mObjects, static_cast<cInstance*>(&object));
    }
    // The level deletes the objects of its list; these belong to the test.
    void TearDown() override
    {
        mLevel.mObjects.count = 0;
        WorldTest::TearDown();
    }

    // False when the layer's Read refused the object part.
    bool ReadLayer(std::vector<uint8_t>& bytes, cLayer& layer)
    {
        cPropertyStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        int32_t lengthA = 0;
        int16_t type = 0;
        EXPECT_TRUE(stream.ReadInt32(lengthA));
        EXPECT_TRUE(stream.ReadInt16(type));
        cProto temporary(kPlainObjectType);
        temporary.mType = static_cast<uint16_t>(type);
        ReadPropertyList(lengthA, stream, &temporary);
        stream.mPosition = lengthA;
        layer.Attach(&mLevel, &temporary);
        int32_t lengthB = 0;
        uint16_t skipped = 0;
        EXPECT_TRUE(stream.ReadInt32(lengthB));
        EXPECT_TRUE(stream.ReadUInt16(skipped));
        const int32_t end = lengthA + lengthB;
        stream.mReadEnd = end;  // the object part's records stop at its end
        if (!layer.Read(stream))
            return false;
        EXPECT_TRUE(ReadPropertyList(end, stream, &layer));
        return true;
    }

    cLevel mLevel;
    cDynamic mObjects[4];
};

TEST_F(LayerTest, ReadsNameMembersAndParallax)
{
    leveltools::LayerChunk chunk;
    chunk.templateProperties.Byte(4, 1);  // the template's solid flag
    chunk.corners[2].alpha = 0x40;
    chunk.name = "player";
    chunk.members = {2, 4, 0, 5, 2};  // 0 and 5 name nothing in a list of four
    chunk.properties.FloatText(49, 0.5f).FloatText(50, 0.25f).Float(39, 7);
    std::vector<uint8_t> bytes = leveltools::LayerChunkBytes(chunk);

    cLayer layer;
    ASSERT_TRUE(ReadLayer(bytes, layer));
    EXPECT_STREQ(layer.mName, "player");
    EXPECT_EQ(layer.mParallax[0], 0.5f);
    EXPECT_EQ(layer.mParallax[1], 0.25f);
    EXPECT_EQ(layer.mPosition[0], 7);
    EXPECT_EQ(layer.mOwnProto.mType, kLayerType);
    EXPECT_EQ(layer.mOwnProto.mFlags, kProtoSolid);
    EXPECT_EQ(layer.mCornerColour[2] >> 24, 0x40u);
    EXPECT_EQ(mObjects[0].mLayer, nullptr);
    EXPECT_EQ(mObjects[1].mLayer, &layer);
    EXPECT_EQ(mObjects[2].mLayer, nullptr);
    EXPECT_EQ(mObjects[3].mLayer, &layer);
    EXPECT_EQ(layer.GetLayer(), &layer);
}

TEST_F(LayerTest, ALaterLayerTakesTheObjectItNamesToo)
{
    leveltools::LayerChunk back;
    back.members = {1, 2};
    leveltools::LayerChunk front;
    front.members = {2};
    std::vector<uint8_t> backBytes = leveltools::LayerChunkBytes(back);
    std::vector<uint8_t> frontBytes = leveltools::LayerChunkBytes(front);
    cLayer first;
    cLayer second;
    ASSERT_TRUE(ReadLayer(backBytes, first));
    ASSERT_TRUE(ReadLayer(frontBytes, second));
    EXPECT_EQ(mObjects[0].mLayer, &first);
    EXPECT_EQ(mObjects[1].mLayer, &second);
}

TEST_F(LayerTest, ALongNameKeeps127Characters)
{
    leveltools::LayerChunk chunk;
    chunk.name = std::string(200, 'n');
    chunk.members = {3};
    std::vector<uint8_t> bytes = leveltools::LayerChunkBytes(chunk);
    cLayer layer;
    ASSERT_TRUE(ReadLayer(bytes, layer));
    EXPECT_EQ(std::string(layer.mName), std::string(127, 'n'));
    EXPECT_EQ(mObjects[2].mLayer, &layer);  // the members after the name are still found
}

TEST_F(LayerTest, AMemberListCutShortFailsTheRead)
{
    leveltools::LayerChunk chunk;
    chunk.name = "back";
    chunk.members = {1, 2, 3};
    std::vector<uint8_t> bytes = leveltools::LayerChunkBytes(chunk);
    bytes.resize(bytes.size() - 3);  // the last index and a half are gone
    cLayer layer;
    EXPECT_FALSE(ReadLayer(bytes, layer));
    EXPECT_EQ(mObjects[0].mLayer, &layer);  // the indices before the cut were taken
    EXPECT_EQ(mObjects[2].mLayer, nullptr);

    leveltools::LayerChunk unnamed;
    unnamed.name = "back";
    std::vector<uint8_t> cut = leveltools::LayerChunkBytes(unnamed);
    cut.resize(cut.size() - 3);  // the count and the name's zero are gone
    cLayer other;
    EXPECT_FALSE(ReadLayer(cut, other));
}

TEST_F(LayerTest, TheFactoryMakesLayersOfTypeOne)
{
    cDynamic* made = CreateObjectByType(kLayerType);
    EXPECT_NE(dynamic_cast<cLayer*>(made), nullptr);
    EXPECT_EQ(made->GetLayer(), made);
    delete made;
}

TEST_F(LayerTest, DrawsItsEnabledMembersInListOrder)
{
    LevelFrame frame;
    PlainImage a(8, 8);
    PlainImage b(8, 8);
    PlainImage own(8, 8);
    cLayer layer;
    layer.mOwnProto.mImage = &own;  // never drawn: a layer draws only its members
    layer.mSize[0] = layer.mSize[1] = 8;
    cDynamic objects[3];
    PlainImage* images[3] = {&a, &b, &a};
    for (int k = 0; k < 3; ++k) {
        objects[k].mOwnProto.mImage = images[k];
        objects[k].mSize[0] = objects[k].mSize[1] = 8;
        objects[k].mLayer = &layer;
        objects[k].mState = kStateEnabled;
        PtrArrayPush(layer.mMembers, static_cast<cInstance*>(&objects[k]));
    }
    objects[1].mState = kStateActive;  // switched off
    layer.Draw();
    ASSERT_EQ(frame.mTarget.mQuads.size(), 2u);
    EXPECT_EQ(frame.mTarget.mQuads[0].image, &a);
    EXPECT_EQ(frame.mTarget.mQuads[1].image, &a);
}

TEST_F(LayerTest, MembersGroupByImageInIdOrder)
{
    PlainImage a(8, 8);
    PlainImage b(8, 8);
    PlainImage second(8, 8);
    cLayer layer;
    // Ids come from the constructors: made in this order they are rising.
    cDynamic objects[6];
    objects[0].mOwnProto.mImage = &a;
    objects[1].mOwnProto.mImage = &b;
    objects[2].mOwnProto.mImage = &a;
    objects[3].mOwnProto.mImage = &a;
    objects[4].mOwnProto.mImage = &a;
    objects[4].mOwnProto.mSecondImage = &second;  // another group: the second image differs
    objects[5].mOwnProto.mImage = &b;
    for (int k : {0, 1, 3, 2, 4, 5})
        layer.AddMember(&objects[k]);
    const int expected[6] = {0, 2, 3, 1, 5, 4};
    ASSERT_EQ(layer.mMembers.count, 6u);
    for (int k = 0; k < 6; ++k)
        EXPECT_EQ(layer.mMembers.items[k], &objects[expected[k]]) << "place " << k;
}

struct ListCase {
    uint16_t type;
    uint16_t flags;
    int list;  // 0 none, 1 active, 2 always, 3 lights
};

TEST_F(LayerTest, TheLevelListsAnObjectByItsTemplate)
{
    const ListCase cases[] = {
        {1116, kProtoUpdated, 1},
        {1116, kProtoUpdated | kProtoAlwaysUpdated, 2},
        {1116, kProtoAlwaysUpdated, 0},
        {10, kProtoLightChannel2, 3},
        {10, kProtoLightChannel2 | kProtoUpdated, 1},
        {10, kProtoLightChannel1, 0},
        {210, kProtoLightChannel2, 0},
    };
    for (const ListCase& c : cases) {
        cLevel level;
        cLayer layer;
        cProto proto(c.type);
        proto.mFlags = c.flags;
        cDynamic object;
        object.Attach(&level, &proto);
        object.mLayer = &layer;
        level.AddToLists(&object);
        const uint32_t counts[4] = {0, level.mActiveList.count, level.mAlwaysList.count, level.mLightList.count};
        for (int list = 1; list < 4; ++list)
            EXPECT_EQ(counts[list], list == c.list ? 1u : 0u) << "type " << c.type << " flags " << c.flags;
        EXPECT_EQ(layer.mMembers.count, 1u);
    }
}

} // namespace

/*
 * Checks the built-in table of particle types that CreateParticleTypes puts into gParticleTypes.
 * The tests pass ShelfLookup as the image source; it forwards to the fixture's ImageShelf through
 * gShelf, and the shelf records the requests and owns the images. The results are compared by
 * index with two tables written out here: kKeys covers image and flags for the whole table,
 * kFullRows the remaining columns for selected entries. The last test follows gCoinEffectTypes,
 * whose pointers refer to entries of the same table and go when it is deleted.
 */
#include "world/particles/ParticleTypes.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "world/level/Context.h"
#include "world/particles/ParticleType.h"
#include "world/WorldGlobals.h"
#include "tests/world/QuadRecorder.h"

namespace {

constexpr float kPi = 3.1415927f;

// Hands out one image per key, made on first request, and remembers the
// keys asked for; the keys in mMissing give null.
struct ImageShelf {
    Zest::Image* Get(const char* key)
    {
        // The request is recorded before the test for a missing key, so failed lookups count as
        // well.
        mAsked.push_back(key);
        if (mMissing.count(key) != 0)
            return nullptr;
        // A new key first gets a null entry in the map, which is then filled. Later requests for
        // that key return the same address, so tests can tell images apart by pointer. A missing
        // key returns earlier and gets no entry.
        auto& image = mImages[key];
        if (image == nullptr)
            image = std::make_unique<worldtest::PlainImage>(16, 16);
        return image.get();
    }
    std::map<std::string, std::unique_ptr<worldtest::PlainImage>> mImages;
    std::set<std::string> mMissing;
    std::vector<std::string> mAsked;
};

// CreateParticleTypes takes a plain function, which cannot carry the fixture along, so the current
// shelf is reached through this pointer. ShelfLookup does not test it for null and may only be
// called between SetUp and TearDown.
ImageShelf* gShelf = nullptr;

Zest::Image* ShelfLookup(const char* key)
{
    return gShelf->Get(key);
}

class ParticleTypesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ResetWorldGlobals();
        gShelf = &mShelf;
    }
    void TearDown() override
    {
        // mShelf is a member and is destroyed after TearDown, so images the types point to still
        // exist while the globals are reset.
        ResetWorldGlobals();
        gShelf = nullptr;
    }

    ImageShelf mShelf;
};

// Image key and flags of every entry; empty entries have no key.
struct KeyAndFlags {
    const char* key;
    uint16_t flags;
};
// The position in this list is the index in gParticleTypes, so the order matters; the two empty
// entries are 49 and 50. Too many rows would not compile, but a forgotten one would leave a null
// key at the end and read as an empty entry.
const KeyAndFlags kKeys[kParticleTypeCount] = {
    {"bubble_big", 0x895}, {"bubble_small", 0x895}, {"bomb_dust", 0x101f}, {"bomb_spark", 0x101f},
    {"rocks1", 0x1d}, {"rocks2", 0x1d}, {"rocks3", 0x1d}, {"rocks4", 0x1d}, {"rocks5", 0x1d},
    {"dark_bomb_spark", 0x1d}, {"bomb_dust", 0x1d}, {"ray", 0x17}, {"firework_spark", 0x17},
    {"rocket_spark", 0x1f}, {"rocks1", 0x1d}, {"rocks2", 0x1d}, {"rocks3", 0x1d}, {"rocks4", 0x1d},
    {"rocks5", 0x1d}, {"bomb_dust", 0x1d}, {"bomb_spark", 0x1f}, {"wood1", 0x1d}, {"wood2", 0x1d},
    {"wood3", 0x1d}, {"bomb_dust", 0x1d}, {"bubble_big", 0x95}, {"bubble_small", 0x95}, {"bubble_big", 0x895},
    {"bubble_small", 0x895}, {"bubble_big", 0x95}, {"bubble_small", 0x95}, {"bomb_cloud", 0x1f},
    {"bomb_cloud", 0x1f}, {"bomb_spark", 0x1b}, {"bomb_dust", 0x1d}, {"glow_spot", 0x17},
    {"firework_spark", 0x13}, {"bomb_spark", 0x13}, {"bomb_spark", 0x1f}, {"bomb_spark", 0x81f},
    {"bomb_dust", 0x1d}, {"bomb_dust", 0x1d}, {"bomb_dust", 0x1d}, {"bomb_dust", 0x1d}, {"bomb_dust", 0x1d},
    {"bomb_dust", 0x1d}, {"bomb_dust", 0x1d}, {"bomb_dust", 0x1d}, {"bomb_dust", 0x1d}, {nullptr, 0},
    {nullptr, 0}, {"glow_spot", 0x1b}, {"fall_star", 0x1f}, {"rocket_spark", 0x9f}, {"firework_spark", 0x9b},
    {"rocket_spark", 0x1f}, {"firework_spark", 0x1b}, {"rocket_spark", 0x17}, {"firework_spark", 0x1f},
    {"glow_spot", 0x17}, {"bomb_spark", 0x17}, {"bomb_dust", 0x1f}, {"bomb_spark", 0x1f}, {"bomb_cloud", 0x1f},
    {"bomb_dust", 0x1d}, {"bomb_dust", 0x1f}, {"bomb_dust", 0x1d}, {"bomb_dust", 0x1f}, {"bomb_spark", 0x1f},
    {"bomb_dust", 0x1d}, {"bomb_spark", 0x1f}, {"bomb_dust", 0x1f}, {"bomb_dust", 0x1d}, {"bomb_dust", 0x1d},
    {"dark_bomb_spark", 0x1d}, {"bomb_dust", 0x1d}, {"bomb_dust", 0x1d}, {"dark_bomb_spark", 0x1d},
    {"bomb_dust", 0x1d}, {"dark_bomb_spark", 0x1f}, {"bomb_dust", 0x1f}, {"rocket_spark", 0x1b},
    {"firework_spark", 0x1b}, {"bonus_glow", 0x1f},
};

TEST_F(ParticleTypesTest, EveryEntryButTheTwoEmptyOnesIsADistinctTypeWithTheImageOfItsKey)
{
    CreateParticleTypes(&ShelfLookup);
    std::set<const cParticleType*> seen;
    for (int i = 0; i < kParticleTypeCount; ++i) {
        SCOPED_TRACE(i);
        const cParticleType* type = gParticleTypes[i];
        if (kKeys[i].key == nullptr) {
            EXPECT_EQ(type, nullptr);
            continue;
        }
        ASSERT_NE(type, nullptr);
        // insert reports false for a pointer already in the set. Entries 4 and 14 have the same
        // key and flags, yet each must be an object of its own.
        EXPECT_TRUE(seen.insert(type).second);
        EXPECT_EQ(type->mFlags, kKeys[i].flags);
        // at() throws if the key was never asked for, so a wrong key in the table fails here too
        // instead of adding an empty entry.
        EXPECT_EQ(type->mImage, mShelf.mImages.at(kKeys[i].key).get());
        // What every entry shares.
        EXPECT_EQ(type->mAcceleration[0], 0.0f);
        EXPECT_EQ(type->mPivot[0], 0.0f);
        EXPECT_EQ(type->mPivot[1], 0.0f);
        // Emitters accept every entry.
        EXPECT_TRUE(type->CanRun());
    }
    EXPECT_EQ(seen.size(), 82u);
    // Keys repeat, but the lookup is called once for each filled entry: 84 entries less the 2
    // empty ones make 82 requests.
    EXPECT_EQ(mShelf.mAsked.size(), 82u);
}

// One expected row, with entry as its index in gParticleTypes. The fields follow the order of the
// initialisers in kFullRows, so moving one here shifts the meaning of the numbers there.
struct FullRow {
    int entry;
    float damping, accelerationY, middle;
    int32_t cycles;
    float floorY;
    int32_t wobblePeriod;
    float wobbleAmplitude;
    // Rotations are in radians and negative ones turn the other way. In entry 2 the middle
    // rotation 0.9424779 is 0.3 * kPi, the row's middle value times its last rotation; entry 5
    // follows the same rule with 0.95 * -2 * kPi = -1.9 * kPi.
    float keys[3][6];  // scale, rotation, red, green, blue, alpha
};

// Rows of the built-in table, chosen to cover each column's unusual
// values: wobble, floor lines, cycles, turning backwards, colours that
// change, alpha that does not end at 0.
const FullRow kFullRows[] = {
    {0, 1, -0.02f, 0.7f, 1, 0, 500, 0.05f, {{0, 0, 255, 255, 255, 255}, {0.7f, 0, 255, 255, 255, 255}, {1, 0, 255, 255, 255, 0}}},
    {2, 1, 0.1f, 0.3f, 1, 40, 0, 0,
     {{0.5f, 0, 255, 255, 255, 0}, {0.45f, 0.9424779f, 255, 255, 255, 64}, {1.5f, kPi, 0, 0, 255, 0}}},
    {5, 1, 0, 0.95f, 1, 0, 0, 0,
     {{0.5f, 0, 255, 255, 255, 255}, {0.5f, -1.9f * kPi, 255, 255, 255, 255}, {0, -2 * kPi, 255, 255, 255, 0}}},
    {13, 1, 0, 0.5f, 1, 0, 0, 0,
     {{0, 0, 255, 200, 128, 255}, {1, 0.5f * kPi, 255, 200, 128, 255}, {1, kPi, 255, 200, 128, 0}}},
    {29, 1, -0.02f, 0.7f, 1, 0, 200, 0.05f, {{0, 0, 255, 255, 255, 255}, {2.1f, 0, 255, 255, 255, 255}, {3, 0, 255, 255, 255, 0}}},
    {31, 1, 0, 0.3f, 1, 0, 0, 0, {{5, 0, 255, 200, 180, 0}, {2.5f, 0, 255, 200, 180, 255}, {0, 0, 255, 200, 128, 0}}},
    {33, 1, 0, 1, 1, 0, 0, 0, {{1, 0, 255, 200, 0, 255}, {1, 0, 255, 0, 0, 0}, {1, 0, 255, 200, 0, 0}}},
    {35, 1, 0, 0.3f, 1, 0, 0, 0, {{5, 0, 255, 255, 255, 0}, {2.5f, 0, 255, 255, 255, 64}, {0, 0, 255, 255, 255, 128}}},
    {39, 1, -0.02f, 0.3f, 1, 32, 0, 0,
     {{0.5f, 0, 255, 255, 255, 0}, {0.3f, 0, 255, 255, 255, 255}, {1, 0, 0, 0, 255, 0}}},
    {45, 0.98f, -0.01f, 0.2f, 1, 0, 0, 0,
     {{1, 0, 180, 140, 100, 0}, {1.1f, 0.5f * kPi, 180, 140, 100, 128}, {2, kPi, 180, 140, 100, 0}}},
    {51, 1, 0, 0.9f, 1, 0, 0, 0,
     {{1, 0, 255, 255, 255, 0}, {1, 1.8f * kPi, 255, 255, 255, 80}, {1, 2 * kPi, 255, 255, 255, 0}}},
    {53, 0.99f, 0, 0.5f, 3, 0, 500, 0.02f,
     {{0.5f, 0, 255, 255, 255, 0}, {0.5f, kPi, 255, 255, 255, 255}, {0.5f, 2 * kPi, 255, 255, 255, 0}}},
    {66, 1, 0, 0.2f, 1, 0, 0, 0, {{0.5f, 0, 128, 64, 0, 0}, {0.7f, 0, 128, 96, 64, 128}, {1.5f, 0, 64, 64, 64, 0}}},
    {67, 0.99f, 0, 0.1f, 1, 0, 0, 0,
     {{0.25f, 0, 255, 128, 0, 255}, {0.5f, 0, 128, 64, 32, 255}, {0.2f, 0, 0, 0, 0, 255}}},
    {73, 1, 0, 0.2f, 1, 0, 0, 0,
     {{0.5f, 0, 180, 140, 100, 0}, {0.7f, -0.2f * kPi, 180, 140, 100, 255}, {0.9f, -kPi, 180, 140, 100, 0}}},
    {79, 0.99f, 0, 0.5f, 3, 0, 0, 0, {{0.5f, 0, 0, 255, 0, 0}, {0.5f, 0, 64, 255, 0, 255}, {0.5f, 0, 0, 128, 0, 0}}},
    {80, 1, 0.1f, 0.1f, 1, 0, 0, 0, {{0.2f, 0, 80, 180, 0, 255}, {0.4f, 0, 80, 180, 0, 255}, {0.8f, 0, 80, 180, 32, 0}}},
    {83, 1, 0, 0.5f, 1, 0, 0, 0,
     {{0.1f, 0, 255, 200, 100, 0}, {1, kPi, 255, 200, 100, 128}, {1.5f, 2 * kPi, 255, 200, 100, 0}}},
};

TEST_F(ParticleTypesTest, RowsCarryTheirMotionKeyframesFloorAndWobble)
{
    CreateParticleTypes(&ShelfLookup);
    for (const FullRow& row : kFullRows) {
        SCOPED_TRACE(row.entry);
        const cParticleType* type = gParticleTypes[row.entry];
        ASSERT_NE(type, nullptr);
        // The float columns are compared with a tolerance of a few units in the last place,
        // because products such as -1.9f * kPi may round differently from the value in the table.
        // Integer columns must match exactly.
        EXPECT_FLOAT_EQ(type->mDamping, row.damping);
        EXPECT_FLOAT_EQ(type->mAcceleration[1], row.accelerationY);
        EXPECT_FLOAT_EQ(type->mMiddle, row.middle);
        EXPECT_EQ(type->mCycles, row.cycles);
        EXPECT_FLOAT_EQ(type->mFloorY, row.floorY);
        EXPECT_EQ(type->mWobblePeriod, row.wobblePeriod);
        EXPECT_FLOAT_EQ(type->mWobbleAmplitude, row.wobbleAmplitude);
        for (int k = 0; k < 3; ++k) {
            // This trace adds to the one for the row, so a failed check names both the entry and
            // the keyframe.
            SCOPED_TRACE(k);
            const cParticleKeyframe& key = type->mKeyframes[k];
            EXPECT_FLOAT_EQ(key.scale, row.keys[k][0]);
            EXPECT_FLOAT_EQ(key.rotation, row.keys[k][1]);
            EXPECT_FLOAT_EQ(key.red, row.keys[k][2]);
            EXPECT_FLOAT_EQ(key.green, row.keys[k][3]);
            EXPECT_FLOAT_EQ(key.blue, row.keys[k][4]);
            EXPECT_FLOAT_EQ(key.alpha, row.keys[k][5]);
        }
    }
}

TEST_F(ParticleTypesTest, AMissingImageStillBuildsTheTypeWithoutOne)
{
    // These keys belong to entries 11 and 22, one use each, so no other entry loses its image.
    // Entry 21 uses wood1 and serves as the check that its neighbour is not affected.
    mShelf.mMissing = {"ray", "wood2"};
    CreateParticleTypes(&ShelfLookup);
    for (int entry : {11, 22}) {
        ASSERT_NE(gParticleTypes[entry], nullptr);
        EXPECT_EQ(gParticleTypes[entry]->mImage, nullptr);
        // A type without an image cannot be drawn but can still run, so an emitter may use it even
        // when its picture is absent.
        EXPECT_FALSE(gParticleTypes[entry]->CanDraw());
        EXPECT_TRUE(gParticleTypes[entry]->CanRun());
    }
    EXPECT_NE(gParticleTypes[21]->mImage, nullptr);

    // A null lookup is allowed and means no images at all. The table is also rebuilt here without
    // a delete in between, so the images of the first build must not remain.
    CreateParticleTypes(nullptr);  // built anew, all without images
    for (const cParticleType* type : gParticleTypes)
        EXPECT_TRUE(type == nullptr || type->mImage == nullptr);
}

TEST_F(ParticleTypesTest, TheCoinEffectTakesTheBonusEntriesUntilTheTableGoes)
{
    CreateParticleTypes(&ShelfLookup);
    // The pairing does not follow the order of the fields: spark is entry 82 and rocketSpark is
    // 81. Comparing pointers shows that the effect uses the table's own objects and not copies;
    // the image checks then confirm that the right entries were chosen.
    EXPECT_EQ(gCoinEffectTypes.spark, gParticleTypes[82]);
    EXPECT_EQ(gCoinEffectTypes.rocketSpark, gParticleTypes[81]);
    EXPECT_EQ(gCoinEffectTypes.glow, gParticleTypes[83]);
    EXPECT_EQ(gCoinEffectTypes.spark->mImage, mShelf.mImages.at("firework_spark").get());
    EXPECT_EQ(gCoinEffectTypes.rocketSpark->mImage, mShelf.mImages.at("rocket_spark").get());
    EXPECT_EQ(gCoinEffectTypes.glow->mImage, mShelf.mImages.at("bonus_glow").get());

    // The coin effect's pointers have to be cleared along with the table, as they would otherwise
    // refer to deleted types.
    DeleteParticleTypes();
    for (const cParticleType* type : gParticleTypes)
        EXPECT_EQ(type, nullptr);
    EXPECT_EQ(gCoinEffectTypes.spark, nullptr);
    EXPECT_EQ(gCoinEffectTypes.rocketSpark, nullptr);
    EXPECT_EQ(gCoinEffectTypes.glow, nullptr);
}

} // namespace

/*
 * Checks the table that ties resource names to ids and ids to global variables, and the two
 * fetches that fill those variables from a resource manager. A fake manager supplies known values
 * and logs each request, so both the stored results and the order of the requests can be compared.
 * The variables are shared by the whole program, so the fixture resets them around every test.
 */
#include "world/ResourceIds.h"

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/resources/ResourceManager.h"
#include "world/WorldGlobals.h"

namespace {

// A manifest stand-in: answers the sounds and fonts it was given and throws
// for the rest, remembering the order of the requests.
class FakeResources : public Zest::ResourceManager {
public:
    FakeResources() : Zest::ResourceManager(nullptr) {}

    int32_t GetSoundOrThrow(const std::string& id) override
    {
        // Logged before the lookup, so a request that ends in a throw is counted too; the
        // missing-sound test relies on this.
        mAsked.push_back(id);
        auto found = mSounds.find(id);
        if (found == mSounds.end())
            throw Zest::ResourceManagerException("Sound resource not found: " + id);
        return found->second;
    }
    Zest::Font* GetFontOrThrow(const std::string& id) override
    {
        mAsked.push_back(id);
        auto found = mFonts.find(id);
        if (found == mFonts.end())
            throw Zest::ResourceManagerException("Font resource not found: " + id);
        return found->second;
    }

    std::map<std::string, int32_t> mSounds;
    std::map<std::string, Zest::Font*> mFonts;
    std::vector<std::string> mAsked;
};

class ResourceIdsTest : public ::testing::Test {
protected:
    void SetUp() override { ResetWorldGlobals(); }
    void TearDown() override { ResetWorldGlobals(); }

    // Every sound of the table at 100 + its id.
    static void AddAllSounds(FakeResources& resources)
    {
        // Ids below kFirstSoundResource are fonts. Adding 100 keeps every value away from 0, which
        // is what a sound variable holds after a reset.
        for (ResourceId id = kFirstSoundResource; id < RESOURCE_ID_COUNT; ++id)
            resources.mSounds[ResourceName(id)] = 100 + id;
    }
};

TEST_F(ResourceIdsTest, NamesMapToTheirIdsExactly)
{
    struct Case {
        const char* name;
        ResourceId id;
    };
    // Names must match exactly: another case, a trailing blank, an empty name and null all give
    // RESOURCE_ID_COUNT, one past the last valid id.
    const Case cases[] = {
        {"FONT_GENERAL", 0},
        {"FONT_STORY", 7},
        {"SOUND_BUTTON", 8},
        {"SOUND_BOX", 54},
        {"SOUND_TUTORIAL_SPEECH4", 142},
        {"sound_box", RESOURCE_ID_COUNT},
        {"SOUND_BOX ", RESOURCE_ID_COUNT},
        {"", RESOURCE_ID_COUNT},
        {nullptr, RESOURCE_ID_COUNT},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ResourceIdByName(c.name), c.id) << (c.name ? c.name : "(null)");
    EXPECT_EQ(RESOURCE_ID_COUNT, 143);
    // The table holds the address of the variable itself, so writing through an entry changes the
    // global that the game code reads.
    EXPECT_EQ(gResourceVars[54], static_cast<void*>(&SOUND_BOX));
    EXPECT_EQ(gResourceVars[0], static_cast<void*>(&FONT_GENERAL));
}

TEST_F(ResourceIdsTest, AnUnknownNameReachesNoVariable)
{
    ResourceId unknown = ResourceIdByName("SOUND_NOT_THERE");
    ASSERT_EQ(unknown, RESOURCE_ID_COUNT);
    EXPECT_EQ(ResourceVar(unknown), nullptr);
    EXPECT_EQ(ResourceVar(-1), nullptr);
    EXPECT_EQ(ResourceName(unknown), nullptr);
    // 77 is a marker: a failed lookup must return false and leave the caller's value alone.
    int32_t sound = 77;
    EXPECT_FALSE(ResourceSound(unknown, &sound));
    EXPECT_EQ(sound, 77);
    // A font id is no sound and a sound id no font.
    EXPECT_FALSE(ResourceSound(ResourceIdByName("FONT_STAGE"), &sound));
    EXPECT_EQ(ResourceFont(ResourceIdByName("SOUND_BOX")), nullptr);
    EXPECT_EQ(ResourceFont(unknown), nullptr);
}

TEST_F(ResourceIdsTest, TheMapIsBuiltAgainAfterRelease)
{
    // Looking a name up before the release makes sure that there is a map to release.
    EXPECT_EQ(ResourceIdByName("SOUND_SPLASH"), 9);
    ReleaseResourceIdMap();
    EXPECT_EQ(ResourceIdByName("SOUND_SPLASH"), 9);
}

TEST_F(ResourceIdsTest, GameResourcesFillEverySoundVariable)
{
    FakeResources resources;
    AddAllSounds(resources);
    ASSERT_TRUE(ExtractGameResources(resources));
    // This call is logged as well, but after the requests of the fetch, so the positions checked
    // below are not moved.
    EXPECT_EQ(SOUND_BOX, resources.GetSoundOrThrow("SOUND_BOX"));
    int32_t sound = 0;
    ASSERT_TRUE(ResourceSound(ResourceIdByName("SOUND_TUTORIAL_SPEECH4"), &sound));
    // Id 142 was stored as 100 + 142.
    EXPECT_EQ(sound, 242);
    // Alphabetical order of the names.
    EXPECT_EQ(resources.mAsked.front(), "SOUND_ACID_CHARGE");
    // Sounds take ids 8 to 142, which makes 135 of them, so index 134 is the last request of the
    // fetch.
    EXPECT_EQ(resources.mAsked[134], "SOUND_WIN_START_DESTRUCTION");
}

TEST_F(ResourceIdsTest, AMissingSoundStopsTheFetchWhereItIs)
{
    FakeResources resources;
    AddAllSounds(resources);
    // This name is asked for first, so without it the fetch ends after a single request and no
    // variable is filled.
    resources.mSounds.erase("SOUND_ACID_CHARGE");
    EXPECT_FALSE(ExtractGameResources(resources));
    EXPECT_EQ(resources.mAsked.size(), 1u);
    EXPECT_EQ(SOUND_BOX, 0);
    EXPECT_EQ(SOUND_ACID_LAND, 0);

    // Missing later: the names before it keep what they fetched.
    FakeResources later;
    AddAllSounds(later);
    later.mSounds.erase("SOUND_BOX");
    EXPECT_FALSE(ExtractGameResources(later));
    EXPECT_EQ(SOUND_ACID_CHARGE, 100 + ResourceIdByName("SOUND_ACID_CHARGE"));
    EXPECT_EQ(SOUND_BOX, 0);
    // Alphabetically after SOUND_BOX, so it is never reached and keeps its reset value.
    EXPECT_EQ(SOUND_WIN_FLAG, 0);
}

TEST_F(ResourceIdsTest, FontsAreFetchedTheSameWay)
{
    FakeResources resources;
    // Stand-in addresses: only compared, never used.
    auto fake = [](int32_t k) { return reinterpret_cast<Zest::Font*>(static_cast<uintptr_t>(0x1000 + 16 * k)); };
    for (ResourceId id = 0; id < kFirstSoundResource; ++id)
        resources.mFonts[ResourceName(id)] = fake(id);
    ASSERT_TRUE(ExtractFontResources(resources));
    EXPECT_EQ(FONT_STAGE, fake(1));
    EXPECT_EQ(ResourceFont(ResourceIdByName("FONT_STORY")), fake(7));
    EXPECT_EQ(resources.mAsked.front(), "FONT_GENERAL");

    // Clears the pointers of the first fetch. Otherwise FONT_STORY would still hold its old value
    // and the null check below would fail.
    ResetResourceIdGlobals();
    resources.mFonts.erase("FONT_MESSAGE");
    EXPECT_FALSE(ExtractFontResources(resources));
    EXPECT_EQ(FONT_GENERAL, fake(0));
    EXPECT_EQ(FONT_STORY, nullptr);
}

} // namespace

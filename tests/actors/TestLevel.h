#pragma once
// A level built in code for the tests of the hero, the props and the
// enemies: a private data tree under a temporary folder, every world and
// actor global reset, the headless clock, an application (to load images)
// without a sound manager, a context that records what it is told, the
// level made by the context's CreateLevel with collision lines from a list,
// objects made by the factory, and a tick that runs the level as the game
// screen does.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "actors/hero/Hero.h"
#include "base/Random.h"
#include "core/app/ZestAppBase.h"
#include "tests/core/AppFixture.h"
#include "tests/world/QuadRecorder.h"
#include "tools/AnimationStrip.h"
#include "tools/IniWriter.h"
#include "tools/LevelWriter.h"
#include "world/collision/CollisionLine.h"
#include "world/level/Context.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/objects/ObjectFactory.h"
#include "world/level/ObjectGrid.h"
#include "world/particles/ParticleTypes.h"
#include "world/objects/PropertyStream.h"
#include "world/RandomSeed.h"
#include "world/SinCos.h"
#include "world/SoundTable.h"
#include "world/WorldGlobals.h"

namespace actortest {

// The world tests' recording drawing target: while one lives, the level's
// draws go to its quad and line lists.
using worldtest::LevelFrame;
using worldtest::QuadRecorder;

// --- recorders ---------------------------------------------------------------------

// Every game-sound name asked to play, in order, sound manager or not.
inline std::vector<std::string>& PlayedSounds()
{
    static std::vector<std::string> sounds;
    return sounds;
}

inline void RecordSound(const char* name)
{
    PlayedSounds().push_back(name);
}

// How often a name was asked to play.
inline int CountSound(const std::string& name)
{
    int count = 0;
    for (const std::string& played : PlayedSounds())
        count += played == name ? 1 : 0;
    return count;
}

// A level context that writes down every notification in order and answers
// the game screen's questions from values the test sets. As the game
// screen, it is also the running game (gCurrentGame) whose last pointer
// position the hero reads.
class RecordingContext : public cContext {
public:
    void OnLostLife() override { mEvents.push_back("lost life"); }
    void OnGameOver() override { mEvents.push_back("game over"); }
    void OnWin() override { mEvents.push_back("win"); }
    void OnTimeOut() override { mEvents.push_back("time-out"); }
    void OnItemsGathered() override { mEvents.push_back("items gathered"); }
    void OnBonusCollected(cInstance* object) override
    {
        mEvents.push_back("bonus collected");
        cContext::OnBonusCollected(object);
    }
    void OnExitReached(cInstance* exit) override
    {
        mEvents.push_back("exit reached");
        cContext::OnExitReached(exit);
    }
    void ShowHint(const char* hint) override
    {
        mEvents.push_back(std::string("hint ") + (hint != nullptr ? hint : ""));
        mHints.push_back(hint != nullptr ? hint : "");
    }
    bool IsHintShown() const override { return mHintShown; }
    bool AreBootsActive() const override { return mBootsTime > 0; }
    bool IsFreezeActive() const override { return mFreezeTime > 0; }
    bool IsSleepActive() const override { return mSleepTime > 0; }
    int32_t GetFreezeTime() const override { return mFreezeTime; }
    int32_t GetSleepTime() const override { return mSleepTime; }
    bool IsStoryActive() const override { return mStory; }

    std::vector<std::string> mEvents;
    std::vector<std::string> mHints;
    bool mHintShown = false;
    bool mStory = false;
    int32_t mBootsTime = 0;  // ms left of lava or ice boots
    int32_t mFreezeTime = 0;
    int32_t mSleepTime = 0;
};

// The application, with every cursor kind it is asked to show written
// down: setting a kind applies it, and applying is where the recorder sits.
class CursorRecordingApp : public Zest::ZestAppBase {
public:
    void ApplyCursor() override
    {
        mCursorKinds.push_back(mCursorKind);
        Zest::ZestAppBase::ApplyCursor();
    }

    std::vector<int32_t> mCursorKinds;
};

// --- level parts ---------------------------------------------------------------------

struct LineSpec {
    float x1, y1, x2, y2;
    uint8_t flags;
};

// An object of the level: made by the factory from its template's type,
// placed at a position with its drawn box and its collision records.
struct ObjectSpec {
    uint16_t type = kPlainObjectType;
    uint16_t flags = 0;       // template flags
    uint8_t frameCount = 0;   // template frame count
    std::string image;        // template image name
    float position[2] = {0, 0};
    float boxOffset[2] = {0, 0};  // the drawn box (properties 41, 42)
    float size[2] = {0, 0};       // (43, 44)
    uint16_t parentIndex = 0;     // 1-based index of a folder among the objects; 0 none
    leveltools::PropertyRecords properties;  // further records of the object's class
};

// Frames of each of the hero's animations in the test data (time = frames x
// 10 ms: one frame per tick). 0 writes the section without an image.
struct HeroData {
    int32_t frames[kHeroAnimCount] = {4, 4, 4, 2, 2, 3, 3, 2, 3, 3, 4, 2, 2, 2, 2, 2, 2, 2, 2, 2, 3, 5, 6, 5};
    // The collision box of every animation, from the "default" section.
    int32_t box[4] = {-10, -40, 20, 40};
    int32_t sprite[2] = {-16, -48};
};

// --- the fixture -----------------------------------------------------------------------

class LevelTest : public testsupport::AppTest {
protected:
    static constexpr int32_t kMapSize = 4096;

    void SetUp() override
    {
        AppTest::SetUp();
        ResetWorldGlobals();
        ResetActorGlobals();
        BuildSinCosTables();
        mApp = std::make_unique<CursorRecordingApp>();
        gImageCache = new cImageCache();
        CreateParticleTypes(nullptr);
        RegisterActorTypes();
        PlayedSounds().clear();
        SetGameSoundObserver(&RecordSound);
        gRandomSeed.state = kRandomSeedStart;
        Zest::SeedRandom(4357);

        mContext = std::make_unique<RecordingContext>();
        mContext->CreateLevel();
        mContext->mRandom.state = kRandomSeedStart;
        gCurrentGame = mContext.get();
        mLevel = mContext->mLevel;
        mLevel->mWidth = kMapSize;
        mLevel->mHeight = kMapSize;
        // Dry level: no water, no lava.
        mLevel->mSettings.flags = 0;
        ASSERT_TRUE(mLevel->mCollisionGrid.Setup(kMapSize, kMapSize));
        mLayer = new cLayer();
        PtrArrayPush(mLevel->mLayers, mLayer);
        cProto layerProto(kLayerType);
        mLayer->Attach(mLevel, &layerProto);
        std::strcpy(mLayer->mName, "player");
        mLayer->mIndex = 0;
        mLayer->Init();
    }

    void TearDown() override
    {
        gCurrentGame = nullptr;
        mContext.reset();
        SetGameSoundObserver(nullptr);
        ResetActorGlobals();
        ResetWorldGlobals();  // while the application still exists
        mApp.reset();
        AppTest::TearDown();
    }

    // --- data tree -----------------------------------------------------------------------

    // "data\objects\hero\cat.ini" with every animation section (an image
    // strip each, or none), the periodic sounds "HERO_RUN" and so on with
    // period 0, and the shadow and wave images.
    void WriteHeroData(const HeroData& data = HeroData())
    {
        fixtures::IniWriter ini;
        ini.Section("default")
            .Key("bbx", data.box[0])
            .Key("bby", data.box[1])
            .Key("bbxs", data.box[2])
            .Key("bbys", data.box[3])
            .Key("sprx", data.sprite[0])
            .Key("spry", data.sprite[1]);
        for (int k = 0; k < kHeroAnimCount; ++k) {
            const std::string section = kHeroAnimSections[k];
            ini.Section(section);
            if (data.frames[k] > 0) {
                const std::string image = "data\\objects\\hero\\" + section + ".tga";
                ASSERT_TRUE(fixtures::WriteAnimationStrip(image, data.frames[k]));
                ini.Key("name", image).Key("frames", data.frames[k]).Key("time", data.frames[k] * 10);
            } else {
                ini.Key("frames", 1);
            }
        }
        for (int k = 0; k < kHeroSoundCount; ++k) {
            std::string name = kHeroSoundSections[k];
            for (char& c : name)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            ini.Section(kHeroSoundSections[k]).Key("name", "HERO_" + name.substr(4)).Key("period", 0);
        }
        ASSERT_TRUE(ini.Write(kHeroIniPath));
        ASSERT_TRUE(fixtures::WriteAnimationStrip(kHeroShadowImage, 1));
        ASSERT_TRUE(fixtures::WriteAnimationStrip(kHeroWaveImage, 1));
        IniFreeCache();
    }

    // --- level building ----------------------------------------------------------------------

    // The level's collision lines, in the grid.
    void SetLines(const std::vector<LineSpec>& specs)
    {
        std::vector<cCollisionLine> lines;
        for (const LineSpec& spec : specs) {
            cCollisionLine line{};
            line.x1 = spec.x1;
            line.y1 = spec.y1;
            line.x2 = spec.x2;
            line.y2 = spec.y2;
            line.flags = spec.flags;
            lines.push_back(line);
        }
        ASSERT_TRUE(mLevel->mCollisionGrid.SetLines(std::move(lines)));
    }

    // Makes, attaches and places an object in the player layer; the level
    // owns it. Init comes with StartLevel.
    cInstance* AddObject(const ObjectSpec& spec)
    {
        cInstance* object = CreateObjectByType(spec.type);
        PtrArrayPush(mLevel->mObjects, object);
        cProto proto(spec.type);
        proto.mFlags = spec.flags;
        proto.mFrameCount = spec.frameCount;
        std::snprintf(proto.mImageName, sizeof(proto.mImageName), "%s", spec.image.c_str());
        object->Attach(mLevel, &proto);
        object->mLayer = mLayer;
        object->mParentIndex = spec.parentIndex;
        leveltools::PropertyRecords records;
        records.Float(39, spec.position[0]).Float(40, spec.position[1]);
        records.Float(41, spec.boxOffset[0]).Float(42, spec.boxOffset[1]);
        records.Float(43, spec.size[0]).Float(44, spec.size[1]);
        std::vector<uint8_t> bytes = records.Bytes();
        bytes.insert(bytes.end(), spec.properties.Bytes().begin(), spec.properties.Bytes().end());
        cPropertyStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
        EXPECT_TRUE(ReadPropertyList(static_cast<int32_t>(bytes.size()), stream, object));
        object->ResolveResources(0);
        return object;
    }

    // The hero, made by the factory, standing at the point.
    cHero* AddHero(float x, float y)
    {
        ObjectSpec spec;
        spec.type = cHero::kTypeId;
        spec.position[0] = x;
        spec.position[1] = y;
        auto* hero = dynamic_cast<cHero*>(AddObject(spec));
        EXPECT_NE(hero, nullptr);
        mHero = hero;
        return hero;
    }

    // As a level load finishes: folders linked, every object's Init, the
    // object grids, the hero found, RestartLevel, everything switched on and
    // the camera at the hero.
    void StartLevel()
    {
        LinkFolders(*mLevel);
        for (uint32_t k = 0; k < mLevel->mObjects.count; ++k)
            mLevel->mObjects.items[k]->Init();
        BuildObjectGrids(*mLevel);
        mContext->mHero = dynamic_cast<cLevelHero*>(mLevel->FindHero());
        mContext->RestartLevel();
        mLevel->EnableObjects();
        float centre[2] = {0.0f, 0.0f};
        mContext->GetHeroCentre(centre);
        mContext->mCamera.Init(centre, mContext.get());
    }

    // A flat floor of the given line flags under x -1000 .. 1000 at y = 0,
    // the hero standing on it at x, after its respawn float.
    cHero* StartOnFloor(uint8_t floorFlags = 0, float x = 0.0f)
    {
        WriteHeroData();
        SetLines({{-1000, 0, 1000, 0, floorFlags}});
        cHero* hero = AddHero(x, 0.0f);
        StartLevel();
        FinishRespawn();
        return hero;
    }

    // Runs the respawn float out (151 ticks).
    void FinishRespawn()
    {
        for (int k = 0; k < 1000 && mHero != nullptr && mHero->mRespawning != 0; ++k)
            Tick(1);
        EXPECT_EQ(mHero->mRespawning, 0);
    }

    // --- play ----------------------------------------------------------------------------------

    // Each tick adds 10 ms of game time and runs one level update.
    void Tick(int count = 1)
    {
        for (int k = 0; k < count; ++k) {
            mContext->mGameTime += 10;
            mContext->UpdateLevel();
        }
    }

    // A key slot going down or up now, as the game screen writes it.
    void Key(uint8_t slot, bool down)
    {
        mContext->SetHeroKey(slot, down, static_cast<int32_t>(mContext->mGameTime));
    }

    // A pointer event at a screen point, as the game screen hands it on:
    // mode +1 a direction key went down, -1 a mouse button, 0 anything else.
    void Pointer(int32_t mode, int32_t x, int32_t y)
    {
        mContext->mPointer[0] = x;
        mContext->mPointer[1] = y;
        const int32_t point[2] = {x, y};
        mContext->MouseToHero(mode, point);
    }

    // Puts the view's centre at a world point and keeps it there: the camera
    // stops following the hero, as after a fall into a lose trigger.
    void MoveView(float x, float y)
    {
        mContext->mHeroLost = 1;
        const float centre[2] = {x, y};
        SetCamera(*mLevel, centre);
    }

    // The pointer shape the application was last asked for.
    int32_t CursorKind() const { return mApp->mCursorKind; }
    // Every cursor kind asked for since the test began, in order.
    const std::vector<int32_t>& CursorKinds() const { return mApp->mCursorKinds; }

    std::unique_ptr<CursorRecordingApp> mApp;
    std::unique_ptr<RecordingContext> mContext;
    cLevel* mLevel = nullptr;  // owned by the context
    cLayer* mLayer = nullptr;  // owned by the level
    cHero* mHero = nullptr;    // owned by the level
};

} // namespace actortest

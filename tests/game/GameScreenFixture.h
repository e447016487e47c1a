#pragma once
// The game screen in the whole headless application: the game fixture's
// data folder with an "mnGame" item (menu button, its picture, skip
// button) and the dialogs the screen opens, the hero's and the bonus
// kinds' data, a HUD layout file, and a small level written by the level
// writer: a floor, the hero on it, coins, lucky stars, tutorial
// characters, a warrior and an exit, as the test asks.
//
// The game screen is made as the level-loading screen makes it
// (CreateGameScreen through slot 15's maker, from the level-choice
// globals) or through the level-loading screen itself; Update runs its
// ticks directly, without the frame loop, unless a test runs the loop.
// The statistics dialog is a stand-in that writes down what it was asked
// to show.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "actors/BonusKinds.h"
#include "actors/hero/Hero.h"
#include "enemies/EnemyTypes.h"
#include "game/dialogs/BaseDialog.h"
#include "game/play/Game.h"
#include "game/play/LevelUpMaker.h"
#include "tests/game/GameAppFixture.h"
#include "tools/AnimationStrip.h"
#include "tools/ClnWriter.h"
#include "tools/IniWriter.h"
#include "tools/LevelWriter.h"
#include "world/level/BonusInfo.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/level/LevelCoin.h"
#include "world/level/LevelExit.h"
#include "world/level/LevelWarrior.h"
#include "world/SoundTable.h"

namespace gamescreentest {

using gameapptest::Rect;
using lyttools::Object;

// The level the test plays. Positions are world units; the floor runs at
// y = 0 from x = 0 to the level's width, and the hero stands on it.
struct LevelSpec {
    bool hero = true;
    float heroX = 200.0f;
    // Placed coins of these kinds, each at (x, -20), x from 600 in steps
    // of 100; star indices of the lucky stars among them follow.
    std::vector<uint8_t> coins = {kBonusCoinSmall, kBonusCoinBig};
    // Lucky stars (kind 18) with these star indices, at (x, starY), x from
    // starX in steps of 100: by default out of the hero's reach.
    std::vector<uint16_t> stars = {0, 1};
    float starX = 600.0f;  // where the first lucky star is
    float starY = -300.0f;
    std::vector<std::string> tutorials;  // a tutorial character per hint name
    bool warrior = false;
    bool exit = false;
    uint16_t timeLimit = 0;  // seconds
    uint8_t allCoins = 0;
    uint8_t flags = 0;  // level flags: 2 water everywhere
    int32_t width = 3000;
};

// What the stand-in statistics dialog was asked to show.
struct LevelUpCall {
    std::string item;
    int32_t id = 0;
    Zest::LevelUpValues values;
};

class GameScreenTest : public gameapptest::GameAppTest {
protected:
    static constexpr const char* kLevelPath = "DATA\\MAPS\\map1-1.map";

    void SetUp() override
    {
        GameAppTest::SetUp();
        ResetActorGlobals();
        RegisterActorTypes();
        RegisterEnemyTypes();
        Zest::RegisterGameScreens();
        Zest::TypedWordBuffer::Clear();
        mLevelUps.clear();
        Zest::SetLevelUpMaker([this](const std::string& item, int32_t id, Zest::Widget* owner,
                                     const Zest::LevelUpValues& values) -> Zest::CBaseDialog* {
            mLevelUps.push_back({item, id, values});
            return new Zest::CBaseDialog(item, id, owner);
        });
    }

    void TearDown() override
    {
        Zest::SetLevelUpMaker(nullptr);
        // The screen goes with the application's slots; the level's objects
        // still find their globals.
        mApp.reset();
        gCurrentGame = nullptr;
        ResetActorGlobals();
        GameAppTest::TearDown();
    }

    void AddLayoutItems(lyttools::Layout& layout) override
    {
        const lyttools::Properties full = Rect(0, 0, 800, 600);
        std::vector<lyttools::Record> children;
        if (mMenuObjects) {
            children.push_back(Object("sprMenu", 3, 0, Rect(700, 0, 100, 40)));
            children.push_back(Object("btnMenu", 5, 0, Rect(700, 0, 100, 40)));
            children.push_back(Object("btnSkip", 5, 0, Rect(700, 550, 100, 40)));
        }
        layout.items.push_back({"mnGame", Object("root", 1, 0, full, children)});
        for (const char* dialog : {"dlgGame", "dlgLevelUp", "dlgBonusComplete"})
            layout.items.push_back({dialog, Object("root", 2, 0, Rect(200, 150, 400, 300))});
        for (const auto& [key, path] : mLayoutImages)
            layout.resources.push_back({{"key", key}, {"path", path}});
    }

    // Ends the application and its run's state for the next case of a
    // table that boots once per case; the players' file goes too.
    void NextCase()
    {
        mApp.reset();
        gCurrentGame = nullptr;
        ResetAll();
        ResetActorGlobals();
        RegisterActorTypes();
        RegisterEnemyTypes();
        Zest::RegisterGameScreens();
        plat::DeleteFile(kProfileFileName);
        plat::ClearResolverCache();
        mLevelUps.clear();
    }

    // --- data ------------------------------------------------------------------------

    // The hero's animations (one frame each, a 20 x 40 box on its feet) and
    // sounds, and every bonus kind (two frames, score 10 x (kind + 1)).
    static void WriteActorData()
    {
        fixtures::IniWriter hero;
        hero.Section("default").Key("bbx", -10).Key("bby", -40).Key("bbxs", 20).Key("bbys", 40).Key("sprx", -16).Key(
            "spry", -48);
        for (int k = 0; k < kHeroAnimCount; ++k) {
            const std::string section = kHeroAnimSections[k];
            const std::string image = "data\\objects\\hero\\" + section + ".tga";
            ASSERT_TRUE(fixtures::WriteAnimationStrip(image, 1));
            hero.Section(section).Key("name", image).Key("frames", 1).Key("time", 10);
        }
        ASSERT_TRUE(hero.Write(kHeroIniPath));
        ASSERT_TRUE(fixtures::WriteAnimationStrip(kHeroShadowImage, 1));
        ASSERT_TRUE(fixtures::WriteAnimationStrip(kHeroWaveImage, 1));

        fixtures::IniWriter bonus;
        for (int32_t kind = 0; kind < kBonusKindCount; ++kind) {
            const std::string section = kBonusSectionNames[kind];
            const std::string image = "data\\objects\\bonus\\" + section + ".tga";
            ASSERT_TRUE(fixtures::WriteAnimationStrip(image, 2));
            bonus.Section(section)
                .Key("score", 10 * (kind + 1))
                .Key("name", image)
                .Key("frames", 2)
                .Key("time", 20)
                .Key("bbx", -8)
                .Key("bby", -8)
                .Key("bbxs", 16)
                .Key("bbys", 16);
        }
        ASSERT_TRUE(bonus.Write(kBonusIniPath));
        IniFreeCache();
    }

    // The level file, its collision lines (the floor) and the actor data.
    static void WriteLevel(const LevelSpec& spec, const std::string& path = kLevelPath)
    {
        WriteActorData();
        leveltools::LevelFile file;
        file.width = spec.width;
        file.height = 1200;
        file.settings.flags = spec.flags;
        file.settings.timeLimit = spec.timeLimit;
        file.settings.allCoins = spec.allCoins;

        leveltools::LayerChunk layer;
        layer.name = "player";
        auto addObject = [&](uint16_t type, leveltools::PropertyRecords properties) {
            uint16_t index = 0;
            for (; index < file.templates.size(); ++index) {
                if (file.templates[index].type == type)
                    break;
            }
            if (index == file.templates.size()) {
                leveltools::TemplateChunk chunk;
                chunk.type = type;
                chunk.properties.Byte(3, 1).Byte(4, 1);  // updated, solid
                file.templates.push_back(chunk);
            }
            leveltools::ObjectChunk object;
            object.templateIndex = index;
            object.properties = std::move(properties);
            file.objects.push_back(object);
            layer.members.push_back(static_cast<uint16_t>(file.objects.size()));
        };

        if (spec.hero)
            addObject(cHero::kTypeId, leveltools::PropertyRecords().Float(39, spec.heroX).Float(40, 0.0f));
        float x = 600.0f;
        for (uint8_t kind : spec.coins) {
            addObject(cLevelCoin::kPlacedType,
                      leveltools::PropertyRecords().Float(39, x).Float(40, -20.0f).Byte(75, kind).UShort(157, 0));
            x += 100.0f;
        }
        x = spec.starX;
        for (uint16_t index : spec.stars) {
            addObject(cLevelCoin::kPlacedType, leveltools::PropertyRecords()
                                                   .Float(39, x)
                                                   .Float(40, spec.starY)
                                                   .Byte(75, kBonusLuckyStar)
                                                   .UShort(157, index));
            x += 100.0f;
        }
        x = 400.0f;
        for (const std::string& hint : spec.tutorials) {
            addObject(207, leveltools::PropertyRecords().Float(39, x).Float(40, 0.0f).String(97, hint));
            x += 50.0f;
        }
        if (spec.warrior)
            addObject(cLevelWarrior::kTypeId, leveltools::PropertyRecords().Float(39, 2000.0f).Float(40, 0.0f));
        if (spec.exit)
            addObject(cLevelExit::kTypeId, leveltools::PropertyRecords().Float(39, 2500.0f).Float(40, 0.0f));
        file.layers.push_back(layer);
        ASSERT_TRUE(fixtures::WriteGameFile(path, leveltools::BuildLevel(file)));

        std::string cln = ToSlashes(path);
        cln.replace(cln.size() - 4, 4, ".cln");
        clntools::ClnLine floor;
        floor.x1 = 0.0f;
        floor.y1 = 0.0f;
        floor.x2 = static_cast<float>(spec.width);
        floor.y2 = 0.0f;
        ASSERT_TRUE(clntools::WriteCln(cln, {floor}));
        plat::ClearResolverCache();
    }

    static std::string ToSlashes(std::string path)
    {
        for (char& c : path) {
            if (c == '\\')
                c = '/';
        }
        return path;
    }

    // "DATA\game_menu.ini" with every number key of the layout set to a
    // value of its own (see HudValue) and the fonts named; images only where
    // the test put layout-file pictures.
    static void WriteHudLayout(const fixtures::IniWriter& ini)
    {
        ASSERT_TRUE(ini.Write("DATA\\game_menu.ini"));
        IniFreeCache();
        plat::ClearResolverCache();
    }

    // A player who is current, at this world and level.
    cProfile& AddPlayer(int32_t world = 1, int32_t level = 2, int32_t score = 500, int32_t lives = 4)
    {
        EXPECT_TRUE(AddProfile("Tom"));
        cProfile& profile = *gCurrentProfile;
        profile.world = world;
        profile.level = level;
        profile.maxWorld = world;
        profile.maxLevel = level;
        profile.score = score;
        profile.lives = lives;
        return profile;
    }

    // --- the screen ---------------------------------------------------------------------

    // Data and the application, booted, with the level written.
    void BootWith(const LevelSpec& spec = LevelSpec())
    {
        Boot(gameapptest::SmallWindow());
        WriteLevel(spec);
    }

    // The game screen as the level-loading screen makes it; added to the
    // widget manager and sized like the window.
    Zest::cGame* MakeGame(bool bonusLevel = false, bool finalLevel = false, bool worldEnd = false,
                          const std::string& path = kLevelPath)
    {
        Zest::gLevelMapName = path;
        Zest::gIsBonusLevel = bonusLevel;
        Zest::gIsFinalLevel = finalLevel;
        Zest::gIsWorldEnd = worldEnd;
        Zest::Widget* screen = Zest::CreateGameScreen(*mApp);
        auto* game = dynamic_cast<Zest::cGame*>(screen);
        EXPECT_NE(game, nullptr);
        return game;
    }

    // Drops the game screen from its slot (as leaving it does).
    void LeaveGame()
    {
        Zest::Widget* screen = mApp->mScreens[Zest::SLOT_GAME];
        mApp->mScreens[Zest::SLOT_GAME] = nullptr;
        delete screen;
    }

    // n updates of the screen itself.
    static void Update(Zest::cGame* game, int n = 1)
    {
        for (int i = 0; i < n; ++i)
            game->Update();
    }

    static cHero* HeroOf(Zest::cGame* game) { return dynamic_cast<cHero*>(game->mHero); }

    // The placed coins of the level in object order.
    static std::vector<cInstance*> Coins(Zest::cGame* game, uint8_t kind)
    {
        std::vector<cInstance*> coins;
        for (uint32_t i = 0; i < game->mLevel->mObjects.count; ++i) {
            cInstance* object = game->mLevel->mObjects.items[i];
            const auto* coin = dynamic_cast<const cLevelCoin*>(object);
            if (coin != nullptr && object->mProto != nullptr && object->mProto->mType == cLevelCoin::kPlacedType &&
                coin->CoinKind() == kind)
                coins.push_back(object);
        }
        return coins;
    }

    bool mMenuObjects = true;  // the item has its three objects
    std::vector<std::pair<std::string, std::string>> mLayoutImages;
    std::vector<LevelUpCall> mLevelUps;
};

} // namespace gamescreentest

#pragma once
// The world map in the whole headless application: the game fixture's data
// folder with an "mnMapMenu" item (level texts, score and star texts, tips,
// the shop's glow, the play, menu and trophy buttons), the buy-level and
// not-enough-stars dialogs, the texts the map and its tooltips name, the
// points' and the cat's animations, the lucky star's bonus kind, and a map
// level written by the level writer: a folder sorted by world and level
// holding the points (written out of order), in the "player" layer.
//
// The default map has two worlds: world 0 with levels 0 and 1, a bonus
// level 2 priced 3 stars, and world 1 with levels 0 and 1. Map x runs from
// -1200 to 1200 (width 2400), the points stand on y = 0, 300 apart from
// x = -900. Screens other than the map are stand-ins. The test runs the
// map's updates itself (UpdateMap) with the fade finished, so nothing
// else moves; a level start shows as the fade's target.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "actors/BonusKinds.h"
#include "core/widgets/Dialog.h"
#include "game/dialogs/GameDialogs.h"
#include "game/map/MapHero.h"
#include "game/map/MapMenu.h"
#include "game/map/MapPoint.h"
#include "game/map/MapTypes.h"
#include "game/ui/Text.h"
#include "tests/game/GameAppFixture.h"
#include "tools/IniWriter.h"
#include "tools/LevelWriter.h"
#include "world/IniReader.h"
#include "world/level/Level.h"

namespace maptest {

using gameapptest::Rect;
using lyttools::Object;

struct PointSpec {
    uint8_t world = 0;
    uint8_t level = 0;
    uint8_t price = 0;
    uint8_t bonus = 0;
    float x = 0;
    std::string tutorial;
};

struct MapSpec {
    // In file order; the folder sorts them.
    std::vector<PointSpec> points = {
        {1, 0, 0, 0, 0.0f, "hint2-1"},   {0, 1, 0, 0, -600.0f, "hint1-2"}, {0, 0, 0, 0, -900.0f, "hint1-1"},
        {1, 1, 0, 0, 300.0f, "hint2-2"}, {0, 2, 3, 1, -300.0f, "bonus1"},
    };
    bool folder = true;  // false: the points are loose in the layer
    int32_t width = 2400;
};

// The default map's points in the order of play.
enum : int32_t { P11 = 0, P12 = 1, PBonus = 2, P21 = 3, P22 = 4 };

class MapMenuTest : public gameapptest::GameAppTest {
protected:
    void SetUp() override
    {
        GameAppTest::SetUp();
        ResetActorGlobals();
        RegisterActorTypes();
        RegisterMapTypes();
        Zest::RegisterGameScreens();
        for (int32_t slot : {Zest::SLOT_MAIN_MENU, Zest::SLOT_INTRO_STORY, Zest::SLOT_SHOP, Zest::SLOT_LOAD_LEVEL})
            Zest::SetScreenMaker(slot, gameapptest::StandIn("mnLoadLevel"));
    }

    void TearDown() override
    {
        mApp.reset();
        ResetActorGlobals();
        GameAppTest::TearDown();
    }

    void AddLayoutItems(lyttools::Layout& layout) override
    {
        std::vector<lyttools::Record> children;
        if (mMenuObjects) {
            for (const char* text : {"txtLevel0", "txtLevel1", "txt_scores", "txt_stars", "txtTips"})
                children.push_back(Object(text, 4, 0, Rect(10, 10, 200, 20)));
            for (const char* sprite : {"sprTips", "shopGlow0", "shopGlow1"})
                children.push_back(Object(sprite, 3, 0, Rect(10, 40, 20, 20)));
            children.push_back(Object("btnPlay", 5, 0, Rect(700, 550, 100, 50)));
            children.push_back(Object("btnTrophy", 5, 0, Rect(0, 550, 100, 50)));
        }
        children.push_back(Object("btnMenu", 5, 0, Rect(700, 0, 100, 40)));
        layout.items.push_back({"mnMapMenu", Object("root", 1, 0, Rect(0, 0, 800, 600), children)});
        layout.items.push_back({"dlgBuyLevel", Object("root", 2, 0, Rect(200, 150, 400, 300),
                                                      {Object("txtDlg", 4, 0, Rect(210, 160, 380, 20)),
                                                       Object("btnYes", 5, 0, Rect(210, 400, 100, 40)),
                                                       Object("btnNo", 5, 0, Rect(490, 400, 100, 40))})});
        layout.items.push_back({"dlgNotStar", Object("root", 2, 0, Rect(200, 150, 400, 300))});
        const std::pair<const char*, const char*> texts[] = {
            {"stage", "World"},
            {"level", "Level"},
            {"map1-1", "Green Hill"},
            {"map_bonus_level", "Bonus"},
            {"map_not_available", "closed"},
            {"map_click_for_play", "click"},
            {"map_bonus_cost1", "costs"},
            {"map_bonus_cost2", "stars"},
            {"map_not_enought", "too few"},
            {"txtBuyLevelMsg0", "Buy for"},
            {"txtBuyLevelMsg1", "stars?"},
        };
        for (const auto& [key, value] : texts)
            layout.texts.push_back({{"key", key}, {"text", value}});
    }

    // --- data ------------------------------------------------------------------------

    // The points' eight animations (one 32 x 32 frame each, hot spot at the
    // centre; the star icons advance 20), the cat's two (a 20 x 40 box on
    // its feet) and the lucky star's bonus kind.
    static void WriteMapData()
    {
        fixtures::IniWriter points;
        for (const char* section : kMapPointSections) {
            const std::string image = std::string("data\\objects\\map_point\\") + section + ".tga";
            WritePicture(image, 32, 32);
            points.Section(section)
                .Key("name", image)
                .Key("frames", 1)
                .Key("time", 10)
                .Key("sprx", -16)
                .Key("spry", -16)
                .Key("bbx", -16)
                .Key("bby", -16)
                .Key("bbxs", 20)
                .Key("bbys", 20);
        }
        ASSERT_TRUE(points.Write(kMapPointIniPath));

        fixtures::IniWriter hero;
        for (const char* section : {"idle", "move"}) {
            const std::string image = std::string("data\\objects\\map_hero\\") + section + ".tga";
            WritePicture(image, 20, 40);
            hero.Section(section)
                .Key("name", image)
                .Key("frames", 1)
                .Key("time", 10)
                .Key("sprx", -10)
                .Key("spry", -40)
                .Key("bbx", -10)
                .Key("bby", -40)
                .Key("bbxs", 20)
                .Key("bbys", 40);
        }
        ASSERT_TRUE(hero.Write(kMapHeroIniPath));

        fixtures::IniWriter bonus;
        WritePicture("data\\objects\\bonus\\lucky_star.tga", 16, 16);
        bonus.Section("lucky_star").Key("name", "data\\objects\\bonus\\lucky_star.tga").Key("frames", 1).Key("time", 10);
        ASSERT_TRUE(bonus.Write(kBonusIniPath));
        IniFreeCache();
    }

    static void WriteMapLevel(const MapSpec& spec)
    {
        leveltools::LevelFile file;
        file.width = spec.width;
        file.height = 600;
        leveltools::TemplateChunk folderTemplate;
        folderTemplate.type = 100;
        leveltools::TemplateChunk pointTemplate;
        pointTemplate.type = cMapPoint::kTypeId;
        pointTemplate.properties.Byte(3, 1);  // updated
        file.templates = {folderTemplate, pointTemplate};

        leveltools::LayerChunk layer;
        layer.name = "player";
        uint16_t folderIndex = 0;
        if (spec.folder) {
            leveltools::ObjectChunk folder;
            folder.templateIndex = 0;
            folder.properties.Float(39, 0.0f).Float(40, 0.0f).Byte(48, 3);  // sorted by key
            file.objects.push_back(folder);
            folderIndex = static_cast<uint16_t>(file.objects.size());
        }
        for (const PointSpec& p : spec.points) {
            leveltools::ObjectChunk point;
            point.templateIndex = 1;
            point.parentIndex = folderIndex;
            point.properties.Float(39, p.x)
                .Float(40, 0.0f)
                .Byte(kMapPointPropWorld, p.world)
                .Byte(kMapPointPropLevel, p.level)
                .Byte(kMapPointPropPrice, p.price)
                .String(kMapPointPropTutorial, p.tutorial)
                .Byte(kMapPointPropBonus, p.bonus);
            file.objects.push_back(point);
            layer.members.push_back(static_cast<uint16_t>(file.objects.size()));
        }
        file.layers.push_back(layer);
        ASSERT_TRUE(fixtures::WriteGameFile(Zest::kMapLevelPath, leveltools::BuildLevel(file)));
        plat::ClearResolverCache();
    }

    // Data and the application, booted in a small window, with the map
    // level and its data written.
    void BootWith(const MapSpec& spec = MapSpec())
    {
        Boot(gameapptest::SmallWindow());
        WriteMapData();
        WriteMapLevel(spec);
    }

    // A player who is current, at this world and level, with these stars;
    // reached up to the same point.
    cProfile& AddPlayer(int32_t world = 0, int32_t level = 1, int32_t stars = 0)
    {
        EXPECT_TRUE(AddProfile("Tom"));
        cProfile& profile = *gCurrentProfile;
        profile.world = world;
        profile.level = level;
        profile.maxWorld = world;
        profile.maxLevel = level;
        profile.stars = stars;
        std::fill(std::begin(profile.shopLevel), std::end(profile.shopLevel), int8_t(-1));
        return profile;
    }

    // The map as the screen switch makes it, with the fade finished; an
    // open map is replaced by a new one (its dialogs closed first), which
    // reads the map level again.
    Zest::CMapMenu* OpenMap()
    {
        mApp->CloseDialog(Zest::DIALOG_BUY_LEVEL);
        mApp->CloseDialog(Zest::DIALOG_NOT_STAR);
        mApp->ProcessDeferredDeletes();
        Zest::SwitchScreen(Zest::SLOT_MAP, mApp.get(), Zest::SLOT_MAP);
        auto* map = dynamic_cast<Zest::CMapMenu*>(Screen(Zest::SLOT_MAP));
        EXPECT_NE(map, nullptr);
        FinishFade();
        return map;
    }

    void FinishFade()
    {
        mApp->mFade->mState = Zest::FADE_DONE;
        mApp->mFade->mTo = -1;
        Zest::gFadeAlpha = 0;
    }

    // Ends the application for the next case of a table that boots per case.
    void NextCase()
    {
        mApp.reset();
        ResetAll();
        ResetActorGlobals();
        RegisterActorTypes();
        RegisterMapTypes();
        Zest::RegisterGameScreens();
        for (int32_t slot : {Zest::SLOT_MAIN_MENU, Zest::SLOT_INTRO_STORY, Zest::SLOT_SHOP, Zest::SLOT_LOAD_LEVEL})
            Zest::SetScreenMaker(slot, gameapptest::StandIn("mnLoadLevel"));
        plat::DeleteFile(kProfileFileName);
        plat::ClearResolverCache();
    }

    static void UpdateMap(Zest::CMapMenu* map, int n = 1)
    {
        for (int i = 0; i < n; ++i)
            map->Update();
    }

    static cMapPoint* PointAt(Zest::CMapMenu* map, int32_t index)
    {
        return map->Points().at(static_cast<size_t>(index));
    }

    static std::string TextOf(Zest::CMapMenu* map, const char* name)
    {
        auto* text = dynamic_cast<sText*>(FindLytObject(name, map->mObjects));
        return text != nullptr ? text->mText : std::string("(none)");
    }

    static bool Shown(Zest::CMapMenu* map, const char* name)
    {
        sObject* object = FindLytObject(name, map->mObjects);
        return object != nullptr && object->mVisible;
    }

    template <class T = Zest::Dialog>
    T* OpenDialog(int32_t id)
    {
        return dynamic_cast<T*>(mApp->FindDialog(id));
    }

    // The slot the fade is heading for, or -1 while it rests.
    int32_t FadeTarget() const
    {
        return mApp->mFade->mState == Zest::FADE_OUT ? mApp->mFade->mTo : -1;
    }

    // A point's screen position as the map sees it.
    static void ScreenOf(Zest::CMapMenu* map, const cMapPoint* point, int32_t out[2])
    {
        float screen[2];
        map->PointToScreen(*point, screen);
        out[0] = static_cast<int32_t>(screen[0]);
        out[1] = static_cast<int32_t>(screen[1]);
    }

    bool mMenuObjects = true;
};

} // namespace maptest

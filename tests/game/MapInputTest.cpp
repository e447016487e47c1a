// The world map's input: pressing and clicking points, the notice of a
// locked bonus point, the hit test, the keys and buttons, and the tooltips.
#include <cstdint>
#include <string>
#include <vector>

#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "tests/game/MapMenuFixture.h"
#include "world/level/ObjectGrid.h"
#include "world/ResourceIds.h"

namespace maptest {
namespace {

using Zest::CMapMenu;

// Every character 6 pixels wide; writes down each drawn piece of text with
// its place and colour.
class ColourFont : public Zest::Font {
public:
    // Fixed metrics, independent of any font file, let a test work out text positions by hand.
    ColourFont()
    {
        mAscent = 12;
        mHeight = 20;
    }
    // The character itself is ignored, so a string's width is 6 times its length: "closed" is 36
    // pixels wide, and blanks count like any other character.
    int32_t CharWidth(char) override { return 6; }
    int32_t StringWidth(const std::string& text) override { return 6 * static_cast<int32_t>(text.size()); }
    // Draws no pixels. Each call becomes one line of the form "text@x,y rrggbb", the colour as six
    // hex digits; the clip rectangle is not recorded, and a line is cut at 255 characters.
    void DrawString(Zest::Graphics*, int32_t x, int32_t y, const std::string& text, const Zest::Color& color,
                    const Zest::Rect&) override
    {
        char line[256];
        std::snprintf(line, sizeof line, "%s@%d,%d %02x%02x%02x", text.c_str(), x, y, color.mRed, color.mGreen,
                      color.mBlue);
        mDrawn.push_back(line);
    }
    // The copy has an mDrawn of its own, so text drawn through a duplicate does not show up in the
    // original's list.
    Zest::Font* Duplicate() override { return new ColourFont(*this); }

    std::vector<std::string> mDrawn;
};

class MapInputTest : public MapMenuTest {
protected:
    // The move comes before the button, as with a real mouse, so the point is already hovered when
    // the press arrives.
    static void Press(CMapMenu* map, const cMapPoint* point)
    {
        int32_t at[2];
        ScreenOf(map, point, at);
        map->MouseMove(at[0], at[1]);
        map->MouseDown(at[0], at[1], 1);
    }
    // Also moves first. Releasing on a point other than the pressed one therefore drops the press
    // during the move, before the button goes up.
    static void Release(CMapMenu* map, const cMapPoint* point)
    {
        int32_t at[2];
        ScreenOf(map, point, at);
        map->MouseMove(at[0], at[1]);
        map->MouseUp(at[0], at[1], 1);
    }
};

TEST_F(MapInputTest, PressAndReleaseOnTheSamePointStartsItsLevel)
{
    BootWith();
    cProfile& profile = AddPlayer(0, 1);
    // World and level count from 0: the highest point reached is the first level of the second
    // world, which puts both P11 and P21 within reach.
    profile.maxWorld = 1;
    profile.maxLevel = 0;
    CMapMenu* map = OpenMap();
    UpdateMap(map);
    cMapPoint* first = PointAt(map, P11);

    Press(map, first);
    EXPECT_EQ(map->mHoveredPoint, first);
    EXPECT_EQ(first->mIsHovered, 1);
    EXPECT_EQ(map->mPressedPoint, first);
    EXPECT_EQ(first->mIsPressed, 1);
    EXPECT_FALSE(map->mStartPending);
    Release(map, first);
    EXPECT_EQ(map->mPressedPoint, nullptr);
    EXPECT_EQ(first->mIsPressed, 0);
    EXPECT_EQ(profile.world, 0);
    EXPECT_EQ(profile.level, 0);
    EXPECT_EQ(map->mCurrentPoint, first);
    EXPECT_TRUE(map->mStartPending);
    // The hero vanishes where it stands.
    EXPECT_TRUE(map->mMapHero->IsVanishing());

    // Leaving the pressed point releases it; the release elsewhere clicks
    // nothing.
    map = OpenMap();
    // A fresh map is needed here because the start on the previous one stays pending.
    UpdateMap(map);
    cMapPoint* second = PointAt(map, P21);
    Press(map, second);
    EXPECT_EQ(map->mPressedPoint, second);
    int32_t at[2];
    ScreenOf(map, PointAt(map, P12), at);
    map->MouseMove(at[0], at[1]);
    EXPECT_EQ(map->mPressedPoint, nullptr);
    EXPECT_EQ(second->mIsPressed, 0);
    EXPECT_EQ(second->mIsHovered, 0);
    EXPECT_EQ(PointAt(map, P12)->mIsHovered, 1);
    // The second release is back on the point that was pressed first. It still starts nothing,
    // since leaving the point ended the press for good; a start on P21 would have set
    // profile.world to 1.
    Release(map, PointAt(map, P12));
    Release(map, second);
    EXPECT_FALSE(map->mStartPending);
    EXPECT_EQ(profile.world, 0);
    EXPECT_EQ(profile.level, 0);

    // A press and release beside every point does nothing either.
    map->MouseMove(5, 5);
    map->MouseDown(5, 5, 1);
    map->MouseUp(5, 5, 1);
    EXPECT_FALSE(map->mStartPending);
    EXPECT_EQ(map->mHoveredPoint, nullptr);
}

TEST_F(MapInputTest, NoPressWhileAPurchaseIsOfferedButTheHoverWorks)
{
    BootWith();
    AddPlayer(0, 2, 5);
    CMapMenu* map = OpenMap();
    // The states are listed in the order the map goes through them: the first holds right after
    // opening, and the update at the end of the pass leads to the second.
    for (int32_t state : {Zest::MapStateOfferPurchase, Zest::MapStatePurchaseDialog}) {
        SCOPED_TRACE(state);
        EXPECT_EQ(map->mMapState, state);
        cMapPoint* first = PointAt(map, P11);
        Press(map, first);
        EXPECT_EQ(map->mPressedPoint, nullptr);
        EXPECT_EQ(map->mHoveredPoint, first);
        Release(map, first);
        EXPECT_FALSE(map->mStartPending);
        UpdateMap(map);
    }
}

TEST_F(MapInputTest, ALockedBonusPointSaysItWantsStars)
{
    struct Case {
        const char* name;
        int32_t maxWorld, maxLevel;
        int32_t point;
        bool notice;
    };
    // All three points are locked, so only their kind and the player's progress decide about the
    // notice: it takes a bonus point that has been reached. The rows that expect none come after
    // the one that opens it, so a notice left over from an earlier map would fail them.
    const Case cases[] = {
        {"reached, too few stars", 1, 0, PBonus, true},
        {"beyond the highest point", 0, 1, PBonus, false},
        {"a locked normal point", 0, 1, P22, false},
    };
    BootWith();
    cProfile& profile = AddPlayer(0, 1, 2);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile.maxWorld = c.maxWorld;
        profile.maxLevel = c.maxLevel;
        CMapMenu* map = OpenMap();
        cMapPoint* point = PointAt(map, c.point);
        ASSERT_EQ(point->mIsLocked, 1);
        Press(map, point);
        EXPECT_EQ(map->mPressedPoint, nullptr);
        EXPECT_EQ(point->mIsPressed, 0);
        Zest::Dialog* notice = OpenDialog(Zest::DIALOG_NOT_STAR);
        EXPECT_EQ(notice != nullptr, c.notice);
        Release(map, point);
        EXPECT_FALSE(map->mStartPending);
        EXPECT_EQ(OpenDialog(Zest::DIALOG_BUY_LEVEL), nullptr);
    }
}

// With the camera at 0 the view's centre is pixel 400,300. The first box, 32 pixels wide from -16,
// covers x 384 to 415, and the second, 10 pixels further right, 394 to 425; both cover y 284 to
// 315. The right and bottom edges are exclusive.
TEST_F(MapInputTest, FindPointAtTakesTheFirstUnscaledBox)
{
    MapSpec spec;
    // Written against the order of play; the boxes overlap by 22 pixels.
    spec.points = {{0, 1, 0, 0, 10.0f, ""}, {0, 0, 0, 0, 0.0f, ""}};
    BootWith(spec);
    AddPlayer(0, 0);
    CMapMenu* map = OpenMap();
    cMapPoint* first = PointAt(map, 0);
    cMapPoint* second = PointAt(map, 1);
    ASSERT_FLOAT_EQ(first->mPosition[0], 0.0f);
    ASSERT_FLOAT_EQ(first->mBoxOffset[0], -16.0f);
    ASSERT_FLOAT_EQ(first->mSize[0], 32.0f);
    ASSERT_FLOAT_EQ(map->mLevel->mCameraCentre[0], 0.0f);

    struct Probe {
        int32_t x, y;
        cMapPoint* found;
    };
    // 410 and 415 lie in both boxes and go to the point earlier in play, although it is written
    // last in the map; 416 is the first pixel that belongs to the second alone.
    const Probe probes[] = {
        {400, 300, first},   {410, 300, first}, {415, 300, first}, {416, 300, second}, {425, 315, second},
        {384, 284, first},   {383, 300, nullptr}, {400, 283, nullptr}, {426, 300, nullptr}, {425, 316, nullptr},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(map->FindPointAt(p.x, p.y), p.found) << p.x << "," << p.y;

    // Hovered (drawn at 1.2) the box stays the same.
    map->MouseMove(400, 300);
    // Scaled by 1.2 the box would reach 19.2 pixels from its middle instead of 16, and both
    // probes, 17 and 19 pixels away, would hit.
    ASSERT_EQ(first->mIsHovered, 1);
    EXPECT_EQ(map->FindPointAt(383, 300), nullptr);
    EXPECT_EQ(map->FindPointAt(400, 281), nullptr);

    // Each edge is rounded to the nearest pixel.
    const float nearLeft[2] = {0.4f, 0.0f};
    // The left edge falls at 384 - 0.4 = 383.6 and rounds to 384, so 383 still misses. At 0.6 it
    // falls at 383.4 and rounds to 383, which then hits.
    SetCamera(*map->mLevel, nearLeft);
    EXPECT_EQ(map->FindPointAt(383, 300), nullptr);
    EXPECT_EQ(map->FindPointAt(384, 300), first);
    const float pastHalf[2] = {0.6f, 0.0f};
    SetCamera(*map->mLevel, pastHalf);
    EXPECT_EQ(map->FindPointAt(383, 300), first);
}

TEST_F(MapInputTest, EnterStartsTheLevelDuringAWalkAndOnlyOnce)
{
    BootWith();
    cProfile& profile = AddPlayer(0, 1);
    CMapMenu* map = OpenMap();
    // Enough updates to get past the 150 of the appearing and the one that ends it, so that Enter
    // comes in the middle of the walk.
    UpdateMap(map, 160);
    cMapHero* hero = map->mMapHero;
    ASSERT_TRUE(hero->IsWalking());
    ASSERT_FALSE(hero->IsAppearing());

    map->KeyUp('A');
    map->KeyUp(plat::VK_ESCAPE_);
    EXPECT_FALSE(map->mStartPending);

    map->KeyUp(plat::VK_RETURN_);
    EXPECT_TRUE(map->mStartPending);
    EXPECT_TRUE(hero->IsVanishing());
    EXPECT_EQ(profile.world, 0);
    EXPECT_EQ(profile.level, 1);
    // Without these updates the tick count would still be 0, and a vanishing begun anew by the
    // second request would go unnoticed.
    UpdateMap(map, 3);
    const int32_t ticks = hero->mStateTicks;
    const int32_t timer = map->mStartTimer;
    map->KeyUp(plat::VK_SPACE_);
    map->OnClick("btnPlay");
    EXPECT_EQ(hero->mStateTicks, ticks);
    EXPECT_EQ(map->mStartTimer, timer);
    EXPECT_TRUE(hero->IsVanishing());

    // Space and the play button start as well.
    for (int k = 0; k < 2; ++k) {
        // Each way of starting gets a new map, because one with a start pending ignores further
        // requests.
        map = OpenMap();
        UpdateMap(map);
        if (k == 0)
            map->KeyUp(plat::VK_SPACE_);
        else
            map->OnClick("btnPlay");
        EXPECT_TRUE(map->mStartPending) << k;
    }
}

TEST_F(MapInputTest, TheShopAndMenuButtons)
{
    BootWith();
    cProfile& profile = AddPlayer(0, 1);
    profile.shopIntroState = 2;
    CMapMenu* map = OpenMap();
    ASSERT_TRUE(map->mTipsShown);
    // Neither name may start a fade. The second begins with the shop button's full name, so
    // comparing only the beginning would be caught here.
    map->OnClick("btnOther");
    map->OnClick("btnTrophyX");
    EXPECT_EQ(FadeTarget(), -1);
    map->OnClick("btnTrophy");
    EXPECT_FALSE(map->mTipsShown);
    EXPECT_FALSE(Shown(map, "txtTips"));
    EXPECT_EQ(FadeTarget(), Zest::SLOT_SHOP);
    // The shop's fade is completed first, so the target read after the next click is the menu
    // button's own.
    FinishFade();
    map->OnClick("btnMenu");
    EXPECT_EQ(FadeTarget(), Zest::SLOT_MAIN_MENU);
}

TEST_F(MapInputTest, TooltipRows)
{
    struct Case {
        const char* name;
        int32_t maxWorld, maxLevel, stars;
        int32_t point;
        bool unlocked;
        int32_t price;  // -1: as in the map
        const char* text;
        int32_t height;
    };
    // Progress outranks stars: with 9 stars a point beyond the highest one is still closed. The
    // unlocked flag outranks the kind of point, so even a normal one reads "Bonus". A price of 3
    // is met by exactly 3 stars. The height does not follow the number of lines: a reached bonus
    // point not yet bought gets 120 even at price 0, with two lines.
    const Case cases[] = {
        {"beyond, bonus", 0, 1, 9, PBonus, false, -1, "Bonus\n^ff0000 closed", 60},
        {"beyond, normal", 0, 1, 9, P22, false, -1, "World 2 Level 2 \n^ff0000 closed", 60},
        {"reached, bought", 1, 0, 0, PBonus, true, -1, "Bonus\nclick", 60},
        {"a bought normal point", 1, 0, 0, P11, true, -1, "Bonus\nclick", 60},
        {"reached, affordable", 1, 0, 3, PBonus, false, -1, "Bonus\ncosts 3 stars\nclick", 120},
        {"reached, too few stars", 1, 0, 2, PBonus, false, -1, "Bonus\ncosts 3 stars\n^ff0000 too few", 120},
        {"reached, bonus without price", 1, 0, 0, PBonus, false, 0, "Bonus\nclick", 120},
        {"reached, normal", 1, 0, 0, P12, false, -1, "World 1 Level 2 \nclick", 60},
    };
    BootWith();
    cProfile& profile = AddPlayer(0, 1);
    CMapMenu* map = OpenMap();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        profile.maxWorld = c.maxWorld;
        profile.maxLevel = c.maxLevel;
        profile.stars = c.stars;
        cMapPoint* point = PointAt(map, c.point);
        profile.LevelEntryAt(point->mWorld, point->mLevelIndex)->unlocked = c.unlocked ? 1 : 0;
        // All rows share one map and one profile, so the price and the unlocked flag are put back
        // at the end of each pass.
        const uint8_t price = point->mPrice;
        if (c.price >= 0)
            point->mPrice = static_cast<uint8_t>(c.price);
        int32_t height = 0;
        EXPECT_EQ(map->TooltipText(*point, height), c.text);
        EXPECT_EQ(height, c.height);
        point->mPrice = price;
        profile.LevelEntryAt(point->mWorld, point->mLevelIndex)->unlocked = 0;
    }
}

TEST_F(MapInputTest, TheTooltipsSecondLineDrawsRed)
{
    BootWith();
    AddPlayer(0, 1);
    CMapMenu* map = OpenMap();
    cMapPoint* point = PointAt(map, P22);
    const float over[2] = {300.0f, 0.0f};
    // Brings the point to the middle of the view, under the mouse position used next.
    SetCamera(*map->mLevel, over);
    map->MouseMove(400, 300);
    ASSERT_EQ(map->mHoveredPoint, point);

    ColourFont font;
    Zest::Font* saved = FONT_STAT_LIGHT;
    // The global font is swapped only for the one Draw. It has to be restored before the test
    // ends, since it points to a local object.
    FONT_STAT_LIGHT = &font;
    Zest::MemoryImage image;
    image.Create(800, 600);
    Zest::Graphics g(&image);
    map->Draw(&g);
    FONT_STAT_LIGHT = saved;

    // Each line centred in the 120 pixels from 340; the escape's blank is
    // part of the escape.
    std::vector<std::string> tooltip;
    // Keeps the text and the colour and drops the position. The blank is searched from the '@' on,
    // because the text contains blanks too; the title's own trailing blank is why two stand before
    // "ffffff".
    for (const std::string& line : font.mDrawn) {
        if (line.find("closed") != std::string::npos || line.find("World") != std::string::npos)
            tooltip.push_back(line.substr(0, line.find('@')) + line.substr(line.find(' ', line.find('@'))));
    }
    const std::vector<std::string> expected = {"World 2 Level 2  ffffff", "closed ff0000"};
    EXPECT_EQ(tooltip, expected);
    // "closed" is 36 pixels wide, so it starts at 340 + (120 - 36) / 2 = 382. Counting the
    // escape's blank would make it 42 wide and move it to 379.
    for (const std::string& line : font.mDrawn) {
        if (line.rfind("closed@", 0) == 0) {
            EXPECT_EQ(line.substr(0, line.find(',')), "closed@382");
        }
    }
}

// The map in the running application: reached through the fade, drawn by
// the frame loop, Enter through the window, and the level-loading screen
// after the cat has gone.
TEST_F(MapInputTest, EnterThroughTheWindowLeadsToTheLevelLoadingScreen)
{
    BootWith();
    AddPlayer(0, 1);
    Zest::FadeToScreen(-1, mApp.get(), Zest::SLOT_MAP);
    ASSERT_GE(RunUntilFadeDone(1000, false), 0);
    ASSERT_EQ(CurrentScreen(), Zest::SLOT_MAP);
    auto* map = dynamic_cast<CMapMenu*>(Screen(Zest::SLOT_MAP));
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(Tick(2));
    EXPECT_EQ(map->mMapState, Zest::MapStateFree);

    PressKey(plat::VK_RETURN_);
    EXPECT_TRUE(map->mStartPending);
    int updates = 0;
    // The loading screen waits for the cat's vanishing, which alone takes over 150 updates; the
    // limit of 600 ends the test if the screen never comes.
    while (Screen(Zest::SLOT_LOAD_LEVEL) == nullptr && updates < 600) {
        ASSERT_TRUE(UpdateOnly(1));
        ++updates;
    }
    EXPECT_NE(Screen(Zest::SLOT_LOAD_LEVEL), nullptr);
    // The map's slot is empty by now, so the map pointer taken above must not be used from here
    // on.
    EXPECT_EQ(Screen(Zest::SLOT_MAP), nullptr);
    // World 0, level 1 of the profile becomes "1-2" in the names, which count from 1.
    EXPECT_EQ(Zest::gLevelMapName, "DATA\\MAPS\\map1-2.map");
    EXPECT_EQ(Zest::gTutorialName, "hint1-2");
}

} // namespace
} // namespace maptest

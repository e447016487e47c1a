// The game screen's HUD on the sample tree the build writes, drawn as the
// game draws it and read back: every panel (plates, icons, the health row,
// the air panel, the running timed bonuses) stands inside the 800 x 600
// picture, clear of the other panels and of the screen's buttons; each text
// lies inside its panel, for every timed bonus and for timers of one and of
// two minute digits; the air panel's fill lies in its frame; the air panel
// leaves the cat free while it swims in the pool of 2-1; and nothing a
// player collects in a level ever lies under the HUD, wherever the camera
// goes.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "actors/StaticCoin.h"
#include "game/play/Game.h"
#include "game/play/TimedBonusHud.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "platform/files/Files.h"
#include "tests/game/SampleTreeAppFixture.h"
#include "tests/media/RecordingImage.h"
#include "tests/world/QuadRecorder.h"
#include "world/CameraGlobals.h"
#include "world/level/BonusInfo.h"
#include "world/level/Level.h"
#include "world/level/LevelCoin.h"
#include "world/objects/Unit.h"

namespace {

using sampletreeapp::HeroOnScreen;
using sampletreeapp::LevelScreen;

constexpr int32_t kHudPictureWidth = 800;
constexpr int32_t kHudPictureHeight = 600;
// What a panel keeps free along the picture's edges, and a text or an icon
// along its plate's edges (the plates have a rim 3 pixels wide).
constexpr int32_t kHudEdgeMargin = 4;
constexpr int32_t kHudRimMargin = 4;
// Room around the cat's box for its picture, which reaches past its body.
constexpr int32_t kHudCatMargin = 16;

std::string BoxText(const Zest::Rect& r)
{
    return "(" + testsupport::RecordingImage::R(r) + ")";
}

bool Overlap(const Zest::Rect& a, const Zest::Rect& b)
{
    const Zest::Rect both = a.Intersection(b);
    return both.mWidth > 0 && both.mHeight > 0;
}

Zest::Rect Inset(const Zest::Rect& r, int32_t by)
{
    return Zest::Rect(r.mX + by, r.mY + by, r.mWidth - 2 * by, r.mHeight - 2 * by);
}

bool Within(const Zest::Rect& inner, const Zest::Rect& outer)
{
    return inner.mX >= outer.mX && inner.mY >= outer.mY && inner.mX + inner.mWidth <= outer.mX + outer.mWidth &&
           inner.mY + inner.mHeight <= outer.mY + outer.mHeight;
}

// The box around both; an empty one adds nothing.
Zest::Rect Joined(const Zest::Rect& a, const Zest::Rect& b)
{
    if (a.mWidth <= 0 || a.mHeight <= 0)
        return b;
    if (b.mWidth <= 0 || b.mHeight <= 0)
        return a;
    const int32_t left = std::min(a.mX, b.mX);
    const int32_t top = std::min(a.mY, b.mY);
    const int32_t right = std::max(a.mX + a.mWidth, b.mX + b.mWidth);
    const int32_t bottom = std::max(a.mY + a.mHeight, b.mY + b.mHeight);
    return Zest::Rect(left, top, right - left, bottom - top);
}

Zest::Rect ImageBox(Zest::Image* image, int32_t x, int32_t y)
{
    return image != nullptr ? Zest::Rect(x, y, image->GetWidth(), image->GetHeight()) : Zest::Rect(x, y, 0, 0);
}

// A drawing target with room around the picture, so that what is drawn past
// the picture's edges is read back whole. Boxes are in picture pixels.
class HudCanvas {
public:
    static constexpr int32_t kBorder = 200;
    static constexpr int32_t kWidth = kHudPictureWidth + 2 * kBorder;
    static constexpr int32_t kHeight = kHudPictureHeight + 2 * kBorder;

    explicit HudCanvas(Zest::ZestAppBase* app) : mImage(app) { mImage.Create(kWidth, kHeight); }

    using Drawing = std::function<void(Zest::Graphics&)>;

    // The box of the pixels the drawing leaves not fully transparent on a
    // transparent picture.
    Zest::Rect Ink(const Drawing& draw)
    {
        Draw(draw);
        const uint32_t* bits = mImage.GetBits();
        return Box([&](size_t i) { return (bits[i] >> 24) != 0; });
    }

    // The box of the pixels the second drawing gives another value than
    // the first.
    Zest::Rect Changed(const Drawing& first, const Drawing& second)
    {
        Draw(first);
        const uint32_t* bits = mImage.GetBits();
        const std::vector<uint32_t> before(bits, bits + static_cast<size_t>(kWidth) * kHeight);
        Draw(second);
        bits = mImage.GetBits();
        return Box([&](size_t i) { return bits[i] != before[i]; });
    }

private:
    void Draw(const Drawing& draw)
    {
        std::memset(mImage.GetBits(), 0, static_cast<size_t>(kWidth) * kHeight * sizeof(uint32_t));
        mImage.OnBitsChanged();
        Zest::Graphics g(&mImage);
        g.Translate(kBorder, kBorder);
        draw(g);
    }

    Zest::Rect Box(const std::function<bool(size_t)>& marked)
    {
        int32_t left = kWidth, top = kHeight, right = -1, bottom = -1;
        for (int32_t y = 0; y < kHeight; ++y) {
            for (int32_t x = 0; x < kWidth; ++x) {
                if (!marked(static_cast<size_t>(y) * kWidth + x))
                    continue;
                left = std::min(left, x);
                right = std::max(right, x);
                top = std::min(top, y);
                bottom = std::max(bottom, y);
            }
        }
        if (right < 0)
            return Zest::Rect(0, 0, 0, 0);
        return Zest::Rect(left - kBorder, top - kBorder, right - left + 1, bottom - top + 1);
    }

    Zest::MemoryImage mImage;
};

// The screen box of what a level object draws (its quads) over every view
// centre of the box low .. high the camera may take: its place on the screen
// moves with the centre on each axis alone, so the two corners bound it. A
// placed collectible is drawn at every moment of its glow's turn (the glow
// is a turning square), every degree of it.
Zest::Rect DrawnReach(const cLevel& level, cInstance& object, const float low[2], const float high[2])
{
    worldtest::LevelFrame frame;
    // What the level's frame sets before its layers draw.
    const float savedCentre[2] = {gCameraCentre[0], gCameraCentre[1]};
    gDrawOffset[0] = gDrawOffset[1] = 0.0f;
    gScreenHalfSize[0] = static_cast<float>(level.mScreenSize[0]) * 0.5f;
    gScreenHalfSize[1] = static_cast<float>(level.mScreenSize[1]) * 0.5f;
    std::vector<uint32_t> clocks{0};
    auto* coin = dynamic_cast<cStaticCoin*>(&object);
    const uint32_t savedClock = coin != nullptr ? coin->mGlowClock : 0;
    if (coin != nullptr && coin->mBonus != nullptr) {
        for (const cBonusGlow& glow : coin->mBonus->glow) {
            const int64_t turn = glow.image != nullptr ? std::llabs(int64_t{glow.rotationPeriod}) : 0;
            for (int64_t degree = 1; turn != 0 && degree < 360; ++degree)
                clocks.push_back(static_cast<uint32_t>(degree * turn / 360));
        }
    }
    float box[4] = {1e9f, 1e9f, -1e9f, -1e9f};
    for (const uint32_t clock : clocks) {
        if (coin != nullptr)
            coin->mGlowClock = clock;
        for (const float* centre : {low, high}) {
            gCameraCentre[0] = centre[0];
            gCameraCentre[1] = centre[1];
            frame.mTarget.mQuads.clear();
            object.Draw();
            for (const worldtest::QuadCall& quad : frame.mTarget.mQuads) {
                float extent[4];
                worldtest::QuadExtent(quad, extent);
                box[0] = std::min(box[0], extent[0]);
                box[1] = std::min(box[1], extent[1]);
                box[2] = std::max(box[2], extent[2]);
                box[3] = std::max(box[3], extent[3]);
            }
        }
    }
    if (coin != nullptr)
        coin->mGlowClock = savedClock;
    gCameraCentre[0] = savedCentre[0];
    gCameraCentre[1] = savedCentre[1];
    if (box[2] < box[0])
        return Zest::Rect(0, 0, 0, 0);
    const auto left = static_cast<int32_t>(std::floor(box[0]));
    const auto top = static_cast<int32_t>(std::floor(box[1]));
    return Zest::Rect(left, top, static_cast<int32_t>(std::ceil(box[2])) - left,
                      static_cast<int32_t>(std::ceil(box[3])) - top);
}

// One thing the HUD shows: a panel, or a text or icon that belongs in one.
struct HudPiece {
    std::string name;
    Zest::Rect box;
    int32_t panel = -1;          // the index of the panel it lies in; -1 a panel of its own
    bool screenObject = false;   // one of the screen's buttons: they may lie on each other
};

class SampleHudTest : public sampletreeapp::SampleTreeAppTest {
protected:
    void TearDown() override
    {
        if (mGame != nullptr && mDetachedLevel != nullptr)
            mGame->mLevel = mDetachedLevel;
        mGame.reset();
        gCurrentGame = nullptr;
        // The canvas's picture belongs to the application.
        mCanvas.reset();
        SampleTreeAppTest::TearDown();
    }

    void StartLevel(const std::string& path, int world, int level)
    {
        ASSERT_NO_FATAL_FAILURE(BootTree());
        ASSERT_TRUE(AddProfile("Hud"));
        mGame = LevelScreen(mApp, path, world, level);
        ASSERT_NE(mGame, nullptr) << path;
        mCanvas = std::make_unique<HudCanvas>(mApp.get());
    }

    // A text as the HUD draws it.
    Zest::Rect TextInk(Zest::Font* font, const std::string& text, int32_t x, int32_t y, int32_t width,
                       int32_t justification)
    {
        return mCanvas->Ink([&](Zest::Graphics& g) {
            g.SetFont(font);
            g.SetColor(Zest::Color::White);
            g.DrawColoredString(text, x, y, width, justification, true, 0, -1, -1);
        });
    }

    // The whole screen drawn without its level (the HUD stands on the
    // picture, not in the level), so two states compare pixel by pixel.
    HudCanvas::Drawing ScreenWithout(int32_t oxygenFade, float air)
    {
        return [this, oxygenFade, air](Zest::Graphics& g) {
            mGame->mOxygenFade = oxygenFade;
            mGame->mAir = air;
            mDetachedLevel = mGame->mLevel;
            mGame->mLevel = nullptr;
            mGame->Draw(&g);
            mGame->mLevel = mDetachedLevel;
            mDetachedLevel = nullptr;
        };
    }

    // The air panel's frame (shown, no air) and its fill (all the air).
    std::pair<Zest::Rect, Zest::Rect> AirPanel()
    {
        constexpr float kMaxAir = 40000.0f;
        mGame->mMaxAir = kMaxAir;
        const Zest::Rect frame = mCanvas->Changed(ScreenWithout(0, 0.0f), ScreenWithout(20, 0.0f));
        const Zest::Rect fill = mCanvas->Changed(ScreenWithout(20, 0.0f), ScreenWithout(20, kMaxAir));
        mGame->mOxygenFade = 0;
        return {frame, fill};
    }

    // What every level shows: the lives, the score, the level, the full
    // health row, the air panel, the tutorial plate and the screen's buttons.
    std::vector<HudPiece> CommonPieces(const std::string& levelLabel)
    {
        std::vector<HudPiece> pieces;
        const Zest::HudLayout& hud = mGame->mHud;
        struct Line {
            const char* name;
            const Zest::HudIconText& line;
            std::string text;
            int32_t width;
            int32_t justification;
        };
        for (const Line& line : {Line{"lives", hud.life, "x 3", -1, -1}, Line{"score", hud.scores, "0000000", -1, -1},
                                 Line{"level", hud.level, levelLabel, -1, 1}}) {
            pieces.push_back(
                {std::string(line.name) + " icon", ImageBox(line.line.icon, line.line.iconX, line.line.iconY)});
            pieces.push_back({std::string(line.name) + " \"" + line.text + "\"",
                              TextInk(line.line.font, line.text, line.line.textX, line.line.textY, line.width,
                                      line.justification)});
        }
        constexpr int kFullHealth = 5;
        if (hud.hit.image != nullptr) {
            for (int i = 0; i < kFullHealth; ++i) {
                const int32_t x = hud.hit.x + i * (hud.hit.image->GetWidth() + hud.hit.space);
                pieces.push_back({"health " + std::to_string(i + 1), ImageBox(hud.hit.image, x, hud.hit.y)});
            }
        }
        const auto [frame, fill] = AirPanel();
        pieces.push_back({"air panel", Joined(frame, fill)});
        if (mGame->mTutorial.plate != nullptr) {
            pieces.push_back({"tutorial plate",
                              ImageBox(mGame->mTutorial.plate, mGame->mTutorial.plateX, mGame->mTutorial.plateY)});
        }
        for (sObject* object : {mGame->sprMenu, mGame->btnMenu, mGame->btnSkip}) {
            if (object != nullptr) {
                pieces.push_back({object->mName, Zest::Rect(object->mX, object->mY, object->mWidth, object->mHeight),
                                  -1, true});
            }
        }
        return pieces;
    }

    // The HUD that stands over the level while it is played: the lives,
    // the score, the level, the full health row and the screen's buttons;
    // the air panel where the level has water; the condition plates of a
    // level with a time limit or a coin goal, the star counter's plate
    // otherwise. (The tutorial plate comes and goes with its hint, and a
    // timed bonus's plate with the bonus.)
    std::vector<HudPiece> PlayingHud(const std::string& levelLabel)
    {
        std::vector<HudPiece> pieces;
        const cLevelSettings& settings = mGame->mLevel->mSettings;
        const bool water = (settings.flags & kLevelWater) != 0;
        for (HudPiece& piece : CommonPieces(levelLabel)) {
            if (piece.name == "tutorial plate" || (piece.name == "air panel" && !water))
                continue;
            pieces.push_back(std::move(piece));
        }
        const Zest::HudLayout& hud = mGame->mHud;
        const Zest::HudLayout::Condition& c = hud.condition;
        const bool timed = settings.timeLimit != 0;
        const bool coins = settings.allCoins != 0 || settings.dynamicCoinsAtOnce != 0;
        const int32_t plateX = static_cast<int32_t>(c.plateX);
        const int32_t plateY = static_cast<int32_t>(c.plateY);
        if (timed && coins) {
            pieces.push_back({"time plate", ImageBox(c.timePlate, c.timePlateX, c.timePlateY)});
            pieces.push_back({"coin plate", ImageBox(c.itemPlate, c.itemPlateX, c.itemPlateY)});
        } else if (timed) {
            pieces.push_back({"time plate", ImageBox(c.timePlate, plateX, plateY)});
        } else if (coins) {
            pieces.push_back({"coin plate", ImageBox(c.itemPlate, plateX, plateY)});
        } else {
            pieces.push_back({"star plate", ImageBox(hud.star.plate, hud.star.plateX, hud.star.plateY)});
        }
        return pieces;
    }

    // The four timed bonuses running at once, in record order, each with
    // the time left.
    void AddTimedBonuses(std::vector<HudPiece>& pieces, int32_t remaining)
    {
        const BonusHudLayout& layout = mGame->mHud.bonus;
        for (int32_t i = 0; i < kTimedBonusCount; ++i) {
            TimedBonusHud record = mGame->mTimedBonuses[i];
            // Past its fade-in and its last second: drawn opaque.
            record.remaining = remaining;
            record.total = remaining + 1000;
            const int32_t place[2] = {layout.x, layout.y + i * layout.step};
            const std::string name = "timed bonus " + std::to_string(i);
            const int32_t plate = static_cast<int32_t>(pieces.size());
            pieces.push_back(
                {name + " plate", ImageBox(record.plate, place[0] + record.plateX, place[1] + record.plateY)});
            // Only the time: the plate and the icon left out.
            TimedBonusHud timeOnly = record;
            timeOnly.plate = nullptr;
            timeOnly.icon.mAnimation = nullptr;
            const Zest::Rect time = mCanvas->Ink([&](Zest::Graphics& g) { DrawTimedBonusHud(timeOnly, place, &g); });
            const int32_t seconds = remaining / 1000;
            char shown[16];
            std::snprintf(shown, sizeof shown, "%d:%02d", seconds / 60, seconds % 60);
            pieces.push_back({name + " time " + shown, time, plate});
            // The icon is a textured quad of the given size there.
            pieces.push_back({name + " icon",
                              Zest::Rect(place[0] + record.iconX, place[1] + record.iconY, record.iconWidth,
                                         record.iconHeight),
                              plate});
        }
    }

    // Every panel inside the picture, every text and icon inside its panel,
    // nothing over anything else but the screen's buttons over each other.
    static void ExpectHudFits(const std::vector<HudPiece>& pieces, const std::string& where)
    {
        const Zest::Rect picture = Inset(Zest::Rect(0, 0, kHudPictureWidth, kHudPictureHeight), kHudEdgeMargin);
        for (const HudPiece& piece : pieces) {
            EXPECT_TRUE(piece.box.mWidth > 0 && piece.box.mHeight > 0)
                << where << ": " << piece.name << " draws nothing";
            EXPECT_TRUE(Within(piece.box, picture))
                << where << ": " << piece.name << " at " << BoxText(piece.box) << " is not inside the picture "
                << BoxText(picture);
            if (piece.panel >= 0) {
                const HudPiece& panel = pieces[static_cast<size_t>(piece.panel)];
                const Zest::Rect inner = Inset(panel.box, kHudRimMargin);
                EXPECT_TRUE(Within(piece.box, inner)) << where << ": " << piece.name << " at " << BoxText(piece.box)
                                                      << " is not inside " << panel.name << " "
                                                      << BoxText(inner) << " (within its rim)";
            }
        }
        for (size_t a = 0; a < pieces.size(); ++a) {
            for (size_t b = a + 1; b < pieces.size(); ++b) {
                const HudPiece& first = pieces[a];
                const HudPiece& second = pieces[b];
                if ((first.screenObject && second.screenObject) || first.panel == static_cast<int32_t>(b) ||
                    second.panel == static_cast<int32_t>(a)) {
                    continue;
                }
                EXPECT_FALSE(Overlap(first.box, second.box))
                    << where << ": " << first.name << " at " << BoxText(first.box) << " lies over " << second.name
                    << " at " << BoxText(second.box);
            }
        }
    }

    std::unique_ptr<Zest::cGame> mGame;
    std::unique_ptr<HudCanvas> mCanvas;
    cLevel* mDetachedLevel = nullptr;
};

// Times left: the two bonus lengths (0:15, 0:10), the last ten seconds
// (0:09) and two minute digits (10:00, 59:59).
constexpr int32_t kTimedBonusTimesLeft[] = {15000, 10000, 9990, 600000, 3599000};

// An ordinary level (2-2, the clock's level) with all four timed bonuses
// running under the star counter.
TEST_F(SampleHudTest, EveryPanelOfAnOrdinaryLevelLiesInsideThePictureWithItsTextsInside)
{
    ASSERT_NO_FATAL_FAILURE(StartLevel("DATA\\MAPS\\map2-2.map", 2, 2));
    const Zest::HudLayout& hud = mGame->mHud;
    ASSERT_NE(hud.bonus.plate, nullptr) << "DATA\\game_menu.ini [bonus] plate_image";
    ASSERT_NE(hud.bonus.font, nullptr) << "DATA\\game_menu.ini [bonus] font";
    ASSERT_NE(hud.star.plate, nullptr) << "DATA\\game_menu.ini [star] plate";
    const std::vector<HudPiece> common = CommonPieces("2-2");
    for (const int32_t stars : {0, 30}) {
        for (const int32_t remaining : kTimedBonusTimesLeft) {
            std::vector<HudPiece> pieces = common;
            const int32_t plate = static_cast<int32_t>(pieces.size());
            pieces.push_back({"star plate", ImageBox(hud.star.plate, hud.star.plateX, hud.star.plateY)});
            mGame->mLuckyStarsCollected = stars;
            Zest::Image* starPlate = mGame->mHud.star.plate;
            const Zest::Rect count = mCanvas->Ink([&](Zest::Graphics& g) {
                mGame->mHud.star.plate = nullptr;
                mGame->DrawStarCounter(&g);
                mGame->mHud.star.plate = starPlate;
            });
            pieces.push_back({"star count " + std::to_string(stars), count, plate});
            AddTimedBonuses(pieces, remaining);
            ExpectHudFits(pieces, "2-2, " + std::to_string(stars) + " stars, " + std::to_string(remaining) +
                                      " ms left of each timed bonus");
        }
    }
}

// The bonus level (1-4) with each of its condition plates: time and coins,
// time alone, coins alone; its own time limit and coins, and timers and
// counts of up to two digits each (09:59, 99:59, 99/99).
TEST_F(SampleHudTest, EveryPanelOfABonusLevelLiesInsideThePictureWithItsTextsInside)
{
    ASSERT_NO_FATAL_FAILURE(StartLevel("DATA\\MAPS\\map1-4.map", 1, 4));
    const Zest::HudLayout::Condition& c = mGame->mHud.condition;
    ASSERT_NE(c.timePlate, nullptr) << "DATA\\game_menu.ini [condition] time_plate";
    ASSERT_NE(c.itemPlate, nullptr) << "DATA\\game_menu.ini [condition] item_plate";
    ASSERT_NE(c.font, nullptr) << "DATA\\game_menu.ini [condition] text_font";
    cLevelSettings& settings = mGame->mLevel->mSettings;
    const uint16_t ownLimit = settings.timeLimit;
    const int32_t ownCoins = mGame->mCoinsTotal;
    ASSERT_NE(ownLimit, 0) << "1-4 has a time limit";
    ASSERT_NE(settings.allCoins, 0) << "1-4 asks for every coin";
    const std::vector<HudPiece> common = CommonPieces("1-4");

    struct Plate {
        const char* name;
        Zest::Image* image;
        int32_t x, y;      // the plate
        int32_t textX, textY;
        bool time;         // the time, else the coins
    };
    struct Case {
        const char* name;
        bool timed, coins;
        std::vector<Plate> plates;
    };
    const Case cases[] = {
        {"time and coins", true, true,
         {{"time plate", c.timePlate, c.timePlateX, c.timePlateY, c.timeX, c.timeY, true},
          {"coin plate", c.itemPlate, c.itemPlateX, c.itemPlateY, c.itemX, c.itemY, false}}},
        {"time alone", true, false,
         {{"time plate", c.timePlate, static_cast<int32_t>(c.plateX), static_cast<int32_t>(c.plateY), c.textX,
           c.textY, true}}},
        {"coins alone", false, true,
         {{"coin plate", c.itemPlate, static_cast<int32_t>(c.plateX), static_cast<int32_t>(c.plateY), c.textX,
           c.textY, false}}},
    };
    struct Count {
        uint16_t limit;  // seconds
        int32_t collected, total;
    };
    const Count counts[] = {{ownLimit, 0, ownCoins}, {599, ownCoins, ownCoins}, {5999, 99, 99}};
    for (const Case& one : cases) {
        for (const Count& count : counts) {
            settings.timeLimit = one.timed ? count.limit : 0;
            settings.allCoins = one.coins ? 1 : 0;
            settings.dynamicCoinsAtOnce = 0;
            mGame->mGameTime = 0;
            mGame->mCoinsCollected = count.collected;
            mGame->mCoinsTotal = count.total;
            std::vector<HudPiece> pieces = common;
            for (const Plate& plate : one.plates) {
                const int32_t panel = static_cast<int32_t>(pieces.size());
                pieces.push_back({plate.name, ImageBox(plate.image, plate.x, plate.y)});
                const int32_t at[2] = {plate.textX, plate.textY};
                const Zest::Rect text = mCanvas->Ink([&](Zest::Graphics& g) {
                    if (plate.time)
                        mGame->DrawTimeText(&g, at);
                    else
                        mGame->DrawItemText(&g, at);
                });
                pieces.push_back({std::string(plate.name) + "'s text", text, panel});
            }
            ExpectHudFits(pieces, std::string("1-4, ") + one.name + ", " + std::to_string(count.limit) + " s, " +
                                      std::to_string(count.collected) + " of " + std::to_string(count.total) +
                                      " coins");
        }
    }
}

// The air panel's fill lies in its frame, as far from its top as from its
// bottom and, full, as far from its left as from its right.
TEST_F(SampleHudTest, TheAirPanelsFillLiesInItsFrame)
{
    ASSERT_NO_FATAL_FAILURE(StartLevel("DATA\\MAPS\\map2-1.map", 2, 1));
    ASSERT_NE(mGame->mHud.oxygen.back, nullptr) << "DATA\\game_menu.ini [oxygen] back_image";
    ASSERT_NE(mGame->mHud.oxygen.bar, nullptr) << "DATA\\game_menu.ini [oxygen] bar_image";
    const auto [frame, fill] = AirPanel();
    ASSERT_GT(frame.mWidth, 0) << "the frame draws nothing";
    ASSERT_GT(fill.mWidth, 0) << "the fill draws nothing";
    EXPECT_TRUE(Within(fill, frame)) << "the fill at " << BoxText(fill) << ", its frame at " << BoxText(frame);
    const int32_t above = fill.mY - frame.mY;
    const int32_t below = frame.mY + frame.mHeight - (fill.mY + fill.mHeight);
    const int32_t left = fill.mX - frame.mX;
    const int32_t right = frame.mX + frame.mWidth - (fill.mX + fill.mWidth);
    EXPECT_LE(std::abs(above - below), 1) << "the fill at " << BoxText(fill) << ", its frame at " << BoxText(frame);
    EXPECT_LE(std::abs(left - right), 1) << "the fill at " << BoxText(fill) << ", its frame at " << BoxText(frame);
}

// The cat on the floor of the pool of 2-1, at its left wall, in its middle
// and at its right wall: while the air panel shows, it stays clear of the
// cat and of the room its picture takes around its body.
TEST_F(SampleHudTest, TheAirPanelLeavesTheCatInThePoolFree)
{
    ASSERT_NO_FATAL_FAILURE(StartLevel("DATA\\MAPS\\map2-1.map", 2, 1));
    const auto [frame, fill] = AirPanel();
    const Zest::Rect panel = Joined(frame, fill);
    ASSERT_GT(panel.mWidth, 0) << "the air panel draws nothing";
    auto* hero = dynamic_cast<cUnit*>(mGame->mLevel->FindHero());
    ASSERT_NE(hero, nullptr);
    // The pool lies between x = -400 and 400, its floor at y = 192.
    constexpr float kPoolFloor = 192.0f;
    for (const float x : {-370.0f, -200.0f, 0.0f, 200.0f, 370.0f}) {
        hero->mPosition[0] = x;
        hero->mPosition[1] = kPoolFloor - 4.0f;
        hero->mVelocity[0] = 0.0f;
        hero->mVelocity[1] = 0.0f;
        int shown = 0;
        int faults = 0;
        for (int update = 0; update < 400 && faults < 3; ++update) {
            mGame->Update();
            if (mGame->mOxygenFade == 0)
                continue;
            ++shown;
            const Zest::Rect cat = Inset(HeroOnScreen(*mGame, *hero), -kHudCatMargin);
            if (Overlap(cat, panel)) {
                ADD_FAILURE() << "the cat at x " << x << " after " << update << " updates: its room "
                              << BoxText(cat) << " under the air panel " << BoxText(panel);
                ++faults;
            }
        }
        EXPECT_GT(shown, 0) << "the cat at x " << x << " did not swim";
    }
}

// Every level of the tree as it is played: nothing a player collects
// (coins, big coins, lucky stars, bonuses of every kind) is ever drawn
// under a piece of the HUD, at any place the camera can take. The camera
// keeps its view inside the level, so what lies near the level's edges
// reaches the screen's edges, where the HUD stands.
TEST_F(SampleHudTest, NothingToCollectLiesUnderTheHudWhereverTheCameraGoes)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Hud"));
    mCanvas = std::make_unique<HudCanvas>(mApp.get());
    std::vector<plat::DirEntry> maps;
    ASSERT_TRUE(plat::FindFiles("DATA\\MAPS\\*.map", maps)) << "DATA\\MAPS";
    int levels = 0;
    int collectibles = 0;
    for (const plat::DirEntry& map : maps) {
        std::string name = map.name;
        for (char& c : name)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        int world = 0;
        int level = 0;
        if (std::sscanf(name.c_str(), "map%d-%d.map", &world, &level) != 2)
            continue;
        const std::string path = "DATA\\MAPS\\" + map.name;
        const std::string label = std::to_string(world) + "-" + std::to_string(level);
        mGame = sampletreeapp::LevelScreen(mApp, path, world, level);
        ASSERT_NE(mGame, nullptr) << path;
        ++levels;
        const std::vector<HudPiece> hud = PlayingHud(label);
        // The view centres the camera can take: what it keeps in the level.
        float low[2] = {-1e9f, -1e9f};
        float high[2] = {1e9f, 1e9f};
        mGame->mCamera.ClampToLevel(low);
        mGame->mCamera.ClampToLevel(high);
        cLevel& played = *mGame->mLevel;
        for (uint32_t i = 0; i < played.mObjects.count; ++i) {
            cInstance* object = played.mObjects.items[i];
            const auto* coin = dynamic_cast<const cLevelCoin*>(object);
            if (coin == nullptr || coin->IsCoinOff())
                continue;
            ++collectibles;
            const uint8_t kind = coin->CoinKind();
            const std::string what = path + ": the " + (kind < kBonusKindCount ? kBonusSectionNames[kind] : "?") +
                                     " at (" + std::to_string(static_cast<int>(object->mPosition[0])) + ", " +
                                     std::to_string(static_cast<int>(object->mPosition[1])) + ")";
            const Zest::Rect reach = DrawnReach(played, *object, low, high);
            ASSERT_GT(reach.mWidth, 0) << what << " draws nothing";
            for (const HudPiece& piece : hud) {
                EXPECT_FALSE(Overlap(reach, piece.box))
                    << what << ", drawn within " << BoxText(reach) << " as the camera moves, comes under the "
                    << piece.name << " at " << BoxText(piece.box);
            }
        }
        mGame.reset();
        gCurrentGame = nullptr;
    }
    EXPECT_GE(levels, 7) << "the sample tree's levels";
    EXPECT_GT(collectibles, 0) << "no level holds anything to collect";
}

} // namespace

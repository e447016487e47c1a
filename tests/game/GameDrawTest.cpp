// The game screen's picture: the draw order of the level, the HUD, the
// tutorial plate, the letters, the story, the screen's own objects and the
// flying bonus icons; the HUD's texts, the air panel, the health row, the
// bonus-level plates and the star counter; the running timed bonuses with
// their fade-in and last-second blink; and the texts level objects put into
// the world.
//
// The screen is made on a level file that does not exist (an empty level),
// and its HUD is given pictures and a font of the test directly, so every
// draw lands in one log: a recording target names each picture it is given
// and the font writes down each text it draws. In the whole application
// (the game screen fixture): the screen kept dark while the level-loading
// screen fades out over it, and the HUD layout file's pictures at its
// places over a level.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "game/play/Game.h"
#include "game/play/StoryState.h"
#include "game/screens/GameApp.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "media/images/Graphics.h"
#include "tests/game/GameScreenFixture.h"
#include "tests/game/PlayFixture.h"
#include "tests/media/RecordingImage.h"
#include "tests/world/QuadRecorder.h"
#include "world/CameraGlobals.h"
#include "world/particles/FlyerManager.h"
#include "world/ImageCache.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/Proto.h"
#include "world/ResourceIds.h"

namespace {

using testsupport::RecordingImage;
using worldtest::PlainImage;

// A drawing target that writes one line per call, naming the picture drawn
// by the name the test gave it: "<name> x,y src x,y,w,h AARRGGBB" for a
// plain copy, "<name> f ..." for a float placement, "<name> quad
// left,top,right,bottom AARRGGBB" for a textured quad (its first corner's
// colour), "fill x,y,w,h AARRGGBB" for a filled rectangle.
class HudRecorder : public Zest::Image {
public:
    HudRecorder()
    {
        mWidth = 800;
        mHeight = 600;
    }

    static std::string Hex(uint32_t word)
    {
        char text[16];
        std::snprintf(text, sizeof text, "%08x", word);
        return text;
    }

    std::string Name(const Zest::Image* image) const
    {
        auto found = mNames.find(image);
        return found != mNames.end() ? found->second : "?";
    }

    void FillRect(const Zest::Rect& rect, const Zest::Color& color, Zest::DrawMode) override
    {
        mLog.push_back("fill " + RecordingImage::R(rect) + " " + RecordingImage::C(color));
    }
    void Blt(Zest::Image* src, int32_t x, int32_t y, const Zest::Rect& s, const Zest::Color& color,
             Zest::DrawMode) override
    {
        mLog.push_back(Name(src) + " " + std::to_string(x) + "," + std::to_string(y) + " src " + RecordingImage::R(s) +
                       " " + RecordingImage::C(color));
    }
    void BltF(Zest::Image* src, float x, float y, const Zest::Rect& s, const Zest::Rect&, const Zest::Color& color,
              Zest::DrawMode) override
    {
        mLog.push_back(Name(src) + " f " + RecordingImage::N(x) + "," + RecordingImage::N(y) + " src " +
                       RecordingImage::R(s) + " " + RecordingImage::C(color));
    }
    void BltRotated(Zest::Image* src, float, float, const Zest::Rect&, const Zest::Rect&, const Zest::Color& color,
                    Zest::DrawMode, double, float, float) override
    {
        mLog.push_back(Name(src) + " rotated " + RecordingImage::C(color));
    }
    void BltTransformed(Zest::Image* src, float, float, const Zest::Matrix3&, const Zest::Rect&,
                        const Zest::Color& color, Zest::DrawMode, const Zest::Rect&, bool) override
    {
        mLog.push_back(Name(src) + " transformed " + RecordingImage::C(color));
    }
    void StretchBlt(Zest::Image* src, const Zest::Rect& d, const Zest::Rect&, const Zest::Rect&,
                    const Zest::Color& color, Zest::DrawMode, bool) override
    {
        mLog.push_back(Name(src) + " stretched " + RecordingImage::R(d) + " " + RecordingImage::C(color));
    }
    void BltColoredTriangles(Zest::Image* src, const Zest::ColoredTriVertex* triangles, int32_t count,
                             const Zest::Rect&, const Zest::Color&, Zest::DrawMode, float, float, bool) override
    {
        float left = triangles[0].mX;
        float top = triangles[0].mY;
        float right = left;
        float bottom = top;
        for (int32_t i = 0; i < count * 3; ++i) {
            left = std::min(left, triangles[i].mX);
            right = std::max(right, triangles[i].mX);
            top = std::min(top, triangles[i].mY);
            bottom = std::max(bottom, triangles[i].mY);
        }
        mLog.push_back(Name(src) + " quad " + RecordingImage::N(left) + "," + RecordingImage::N(top) + "," +
                       RecordingImage::N(right) + "," + RecordingImage::N(bottom) + " " +
                       Hex(triangles[0].mDiffuse));
    }

    std::map<const Zest::Image*, std::string> mNames;
    std::vector<std::string> mLog;
};

// A picture of the test with a name in the recording.
class Picture : public PlainImage {
public:
    Picture(HudRecorder& recorder, const std::string& name, int32_t width, int32_t height, int32_t rows = 1)
        : PlainImage(width, height, rows)
    {
        recorder.mNames[this] = name;
    }
};

// The level's place in the frame: a layer that labels itself in the world,
// as a level object does through its context.
class LabelLayer : public cLayer {
public:
    void Draw() override
    {
        const float where[2] = {100.0f, 50.0f};
        const float parallax[2] = {0.0f, 0.0f};
        mLevel->mContext->DrawWorldText(where, "lvl", parallax);
    }
};

// The screen's own objects draw here.
class MarkerObject : public sObject {
public:
    explicit MarkerObject(std::vector<std::string>* log) : mLogTo(log) {}
    void Draw(Zest::Graphics*) override { mLogTo->push_back("objects"); }

private:
    std::vector<std::string>* mLogTo;
};

class GameDrawTest : public playtest::PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        Zest::ResetGameAppGlobals();
        ResetProfileGlobals();
        gProfiles.emplace_back();
        gCurrentProfile = &gProfiles.back();
        gCurrentProfile->world = 1;
        gCurrentProfile->level = 2;
        gCurrentProfile->score = 345;
        gCurrentProfile->lives = 4;
        mGame = std::make_unique<Zest::cGame>("mnGame", false, false, "missing.map", false);
        mGame->Resize(0, 0, 800, 600);
        FONT_GENERAL = &mFontOnLog;

        Zest::HudLayout& hud = mGame->mHud;
        hud.scores = {10, 10, &mScoresIcon, 30, 20, &mFontOnLog};
        hud.level = {700, 10, &mLevelIcon, 790, 20, &mFontOnLog};
        hud.life = {10, 40, &mLifeIcon, 30, 50, &mFontOnLog};
        hud.oxygen = {305, 15, &mOxygenBar, 300, 10, &mOxygenBack};
        hud.hit = {10, 80, 4, &mHit};
        hud.star = {10, 110, &mStarPlate, &mFontOnLog, 60, 125};
        hud.condition.font = &mFontOnLog;
        hud.condition.timePlate = &mTimePlate;
        hud.condition.itemPlate = &mItemPlate;
        hud.condition.textX = 420;
        hud.condition.textY = 30;
        hud.condition.timeX = 440;
        hud.condition.timeY = 31;
        hud.condition.itemX = 540;
        hud.condition.itemY = 32;
        hud.condition.timePlateX = 430;
        hud.condition.timePlateY = 11;
        hud.condition.itemPlateX = 530;
        hud.condition.itemPlateY = 12;
        hud.condition.plateX = 410.75f;
        hud.condition.plateY = 13.5f;
        hud.bonus.x = 600;
        hud.bonus.y = 100;
        hud.bonus.step = 40;
        hud.bonus.plateX = 1;
        hud.bonus.plateY = 2;
        hud.bonus.plate = &mBonusPlate;
        hud.bonus.fontX = 30;
        hud.bonus.fontY = 20;
        hud.bonus.font = &mFontOnLog;
        hud.bonus.iconX = 4;
        hud.bonus.iconY = 5;
        hud.bonus.iconWidth = 16;
        hud.bonus.iconHeight = 18;

        mGame->mScore = 12;
        mGame->mLives = 4;
        mGame->mHealth = 0;
        mGame->mMaxAir = 40000.0f;
    }

    void TearDown() override
    {
        mGame.reset();
        delete gStoryState;
        gStoryState = nullptr;
        ResetProfileGlobals();
        Zest::ResetGameAppGlobals();
        PlayTest::TearDown();
    }

    // The first timed bonus record started with these times, its icon an
    // animation of two frames.
    TimedBonusHud& StartTimedBonus(int32_t index, int32_t total, int32_t remaining)
    {
        cBonusInfo& bonus = mGame->mBonusInfo[kTimedBonusFirstKind + index];
        bonus.animation.frames = 2;
        bonus.animation.time = 10;
        bonus.animation.image = &mBonusIcon;
        TimedBonusHud& record = mGame->mTimedBonuses[index];
        InitTimedBonusHud(bonus, record, mGame->mHud.bonus);
        record.total = total;
        record.remaining = remaining;
        mGame->mRunningBonuses.push_back(&record);
        return record;
    }

    std::vector<std::string>& Draw()
    {
        mRecorder.mLog.clear();
        mGame->Draw(&mFrame);
        return mRecorder.mLog;
    }

    // The lines of the last frame that start with a picture's name or are
    // texts.
    std::vector<std::string> Lines(const std::string& prefix) const
    {
        std::vector<std::string> out;
        for (const std::string& line : mRecorder.mLog) {
            if (line.rfind(prefix, 0) == 0)
                out.push_back(line);
        }
        return out;
    }

    static std::string Text(const std::string& text, int x, int y, const std::string& colour = "ffffffff")
    {
        return "Text \"" + text + "\" " + std::to_string(x) + "," + std::to_string(y) + " " + colour;
    }

    HudRecorder mRecorder;
    Zest::Graphics mFrame{&mRecorder};
    playtest::LoggingFont mFontOnLog{&mRecorder.mLog};
    Picture mScoresIcon{mRecorder, "scores", 16, 16};
    Picture mLevelIcon{mRecorder, "level", 16, 16};
    Picture mLifeIcon{mRecorder, "life", 16, 16};
    Picture mOxygenBack{mRecorder, "oxygenBack", 100, 20};
    Picture mOxygenBar{mRecorder, "oxygenBar", 80, 10};
    Picture mHit{mRecorder, "hit", 20, 20};
    Picture mStarPlate{mRecorder, "starPlate", 40, 30};
    Picture mTimePlate{mRecorder, "timePlate", 90, 30};
    Picture mItemPlate{mRecorder, "itemPlate", 90, 30};
    Picture mBonusPlate{mRecorder, "bonusPlate", 60, 30};
    Picture mBonusIcon{mRecorder, "bonusIcon", 16, 32, 2};
    Picture mTutorialPlate{mRecorder, "tutorialPlate", 200, 100};
    Picture mGlyphs{mRecorder, "letter", 64, 16};
    Picture mFlyerIcon{mRecorder, "flyer", 12, 12};
    std::unique_ptr<Zest::cGame> mGame;
};

// What each line of the frame stands for: the picture's name, or the text.
std::vector<std::string> Kinds(const std::vector<std::string>& log)
{
    std::vector<std::string> kinds;
    for (const std::string& line : log) {
        if (line.rfind("Text ", 0) == 0)
            kinds.push_back(line.substr(0, line.find('"', 6) + 1));
        else
            kinds.push_back(line.substr(0, line.find(' ')));
    }
    return kinds;
}

TEST_F(GameDrawTest, DrawsLevelHudPlatesLettersStoryObjectsAndFlyersInThatOrder)
{
    cLayer* layer = new LabelLayer();
    PtrArrayPush(mGame->mLevel->mLayers, layer);
    cProto layerProto(kLayerType);
    layer->Attach(mGame->mLevel, &layerProto);

    mGame->mOxygenFade = 20;
    mGame->mAir = 20000.0f;
    StartTimedBonus(TimedSleep, 10000, 5000);
    mGame->mHealth = 2.5f;
    mGame->mTutorial.plate = &mTutorialPlate;
    mGame->mTutorial.hints.push_back(std::make_unique<TutorialHint>());
    mGame->mTutorial.current = mGame->mTutorial.hints.back().get();
    mGame->mTutorial.fade = kTutorialFadeSteps;

    LetterSprite letter;
    letter.image = &mGlyphs;
    letter.glyph = Zest::Rect(8, 0, 8, 16);
    letter.state = LetterShown;
    letter.baseX = 400;
    letter.baseY = 280;
    mGame->mLetterGroups[1].letters.push_back(letter);

    gStoryState = new cStoryState();
    gStoryState->lines.push_back(StoryLine{"hello", "nobody", 400});
    gStoryState->state = StoryShowing;

    mGame->mObjects.push_back(new MarkerObject(&mRecorder.mLog));

    cFlyer flyer;
    flyer.mAnimation.frames = 1;
    flyer.mAnimation.time = 10;
    flyer.mAnimation.image = &mFlyerIcon;
    flyer.mPosition[0] = 100;
    flyer.mPosition[1] = 500;
    flyer.mTarget[0] = 30;
    flyer.mTarget[1] = 20;
    mGame->mFlyers->Add(flyer);

    const std::vector<std::string> expected = {
        "fill",           "Text \"lvl\"",  "scores",    "Text \"0000357\"", "level",     "Text \"2-3\"",
        "life",           "Text \"x 4\"",  "oxygenBack", "oxygenBar",       "bonusPlate", "Text \"0:05\"",
        "bonusIcon",      "hit",           "hit",        "hit",             "starPlate", "Text \"0\"",
        "tutorialPlate",  "letter",        "fill",       "fill",            "objects",   "flyer",
    };
    EXPECT_EQ(Kinds(Draw()), expected);
    // The frame starts black over the whole screen, and the story's bars
    // are black too.
    EXPECT_EQ(mRecorder.mLog.front(), "fill 0,0,800,600 ff000000");
    // The level frame's context is this frame only while it draws.
    EXPECT_EQ(Zest::gLevelGraphics, nullptr);
}

TEST_F(GameDrawTest, ScoreLevelAndLivesTextsWithTheirIcons)
{
    struct Case {
        int32_t levelScore;
        int32_t profileScore;
        const char* text;
    };
    // Seven digits at least; a sum of eight or more digits in full, even
    // past what 32 bits hold.
    const Case cases[] = {
        {0, 0, "0000000"},
        {12, 345, "0000357"},
        {9999999, 0, "9999999"},
        {99999999, 1, "100000000"},
        {INT32_MAX, INT32_MAX, "4294967294"},
        {-5, 0, "-000005"},
    };
    for (const Case& c : cases) {
        mGame->mScore = c.levelScore;
        gCurrentProfile->score = c.profileScore;
        Draw();
        EXPECT_EQ(Lines("Text")[0], Text(c.text, 30, 20)) << c.levelScore << " + " << c.profileScore;
    }
    EXPECT_EQ(Lines("scores"), std::vector<std::string>{"scores 10,10 src 0,0,16,16 ffffffff"});
    EXPECT_EQ(Lines("level"), std::vector<std::string>{"level 700,10 src 0,0,16,16 ffffffff"});
    EXPECT_EQ(Lines("life"), std::vector<std::string>{"life 10,40 src 0,0,16,16 ffffffff"});
    // World 2, level 3: "2-3" is 18 pixels wide and ends one pixel left of
    // its point; the lives from the context.
    const std::vector<std::string> texts = Lines("Text");
    ASSERT_EQ(texts.size(), 4u);
    EXPECT_EQ(texts[1], Text("2-3", 790 - 1 - 18, 20));
    EXPECT_EQ(texts[2], Text("x 4", 30, 50));

    mGame->mPlayWorld = 9;
    mGame->mPlayLevel = 19;
    mGame->mLives = 0;
    Draw();
    EXPECT_EQ(Lines("Text")[1], Text("10-20", 790 - 1 - 30, 20));
    EXPECT_EQ(Lines("Text")[2], Text("x 0", 30, 50));

    // A player's file may hold any world and level.
    mGame->mPlayWorld = INT32_MAX;
    mGame->mPlayLevel = -1;
    Draw();
    EXPECT_EQ(Lines("Text")[1], Text("2147483648-0", 790 - 1 - 72, 20));
}

// Once the level is won the player moves on to the next level (the end of
// world 1 here) while the finished level still shows behind its
// statistics: the label keeps the finished level's number.
TEST_F(GameDrawTest, LevelLabelKeepsTheFinishedLevelAfterTheProfileMovesOn)
{
    mGame->mIsWorldEnd = false;
    Zest::AdvanceProfileLevel(*mGame);
    ASSERT_EQ(gCurrentProfile->level, 3);
    Draw();
    EXPECT_EQ(Lines("Text")[1], Text("2-3", 790 - 1 - 18, 20));

    gCurrentProfile->world = 2;
    gCurrentProfile->level = 0;
    Draw();
    EXPECT_EQ(Lines("Text")[1], Text("2-3", 790 - 1 - 18, 20));
}

TEST_F(GameDrawTest, AMissingPictureOrFontDrawsNothingOfIt)
{
    Zest::HudLayout& hud = mGame->mHud;
    hud.scores.icon = nullptr;
    hud.level.font = nullptr;
    hud.life = {};
    hud.star.plate = nullptr;
    Draw();
    const std::vector<std::string> expected = {"fill", "Text \"0000357\"", "level", "Text \"0\""};
    EXPECT_EQ(Kinds(mRecorder.mLog), expected);
}

TEST_F(GameDrawTest, OxygenPanelFadesWithTheFadeStepAndShowsTheAirLeft)
{
    struct Case {
        int32_t fade;
        float air;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {0, 20000.0f, {}},
        {1, 20000.0f, {"oxygenBack 300,10 src 0,0,100,20 0cffffff", "oxygenBar 305,15 src 0,0,40,10 0cffffff"}},
        {10, 20000.0f, {"oxygenBack 300,10 src 0,0,100,20 7fffffff", "oxygenBar 305,15 src 0,0,40,10 7fffffff"}},
        {20, 40000.0f, {"oxygenBack 300,10 src 0,0,100,20 ffffffff", "oxygenBar 305,15 src 0,0,80,10 ffffffff"}},
        // 80 x 0.0125 x 0.5 rounds half up to one pixel; no air, no bar.
        {20, 250.0f, {"oxygenBack 300,10 src 0,0,100,20 ffffffff", "oxygenBar 305,15 src 0,0,1,10 ffffffff"}},
        {20, 0.0005f, {"oxygenBack 300,10 src 0,0,100,20 ffffffff"}},
    };
    for (const Case& c : cases) {
        mGame->mOxygenFade = c.fade;
        mGame->mAir = c.air;
        Draw();
        std::vector<std::string> lines = Lines("oxygen");
        EXPECT_EQ(lines, c.lines) << c.fade << " " << c.air;
    }
    // The texts after the panel are opaque again.
    EXPECT_EQ(Lines("Text").back(), Text("0", 60 - 6, 125));
}

TEST_F(GameDrawTest, HealthRowDrawsWholePicturesThenTheFractionsLeftPart)
{
    struct Case {
        float health;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {0.0f, {}},
        {2.5f,
         {"hit 10,80 src 0,0,20,20 ffffffff", "hit 34,80 src 0,0,20,20 ffffffff", "hit 58,80 src 0,0,10,20 ffffffff"}},
        {3.0f,
         {"hit 10,80 src 0,0,20,20 ffffffff", "hit 34,80 src 0,0,20,20 ffffffff", "hit 58,80 src 0,0,20,20 ffffffff"}},
        // 0.02 x 20 = 0.4 rounds to nothing; 0.26 x 20 = 5.2 to 5.
        {1.02f, {"hit 10,80 src 0,0,20,20 ffffffff"}},
        {0.26f, {"hit 10,80 src 0,0,5,20 ffffffff"}},
    };
    for (const Case& c : cases) {
        mGame->mHealth = c.health;
        Draw();
        EXPECT_EQ(Lines("hit"), c.lines) << c.health;
    }
}

TEST_F(GameDrawTest, BonusLevelPlatesByTimeLimitAndCoinRule)
{
    mGame->mBonusLevel = 1;
    mGame->mCoinsCollected = 3;
    mGame->mCoinsTotal = 12;
    mGame->mGameTime = 15000;
    struct Case {
        uint16_t timeLimit;
        uint8_t allCoins;
        uint8_t coinsAtOnce;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {90, 1, 0,
         {"timePlate 430,11 src 0,0,90,30 ffffffff", "itemPlate 530,12 src 0,0,90,30 ffffffff",
          Text("01:15", 440, 31), Text("03/12", 540, 32)}},
        // Respawning coins count as a coin rule; the counter then has no total.
        {90, 0, 2,
         {"timePlate 430,11 src 0,0,90,30 ffffffff", "itemPlate 530,12 src 0,0,90,30 ffffffff",
          Text("01:15", 440, 31), Text("03", 540, 32)}},
        // One condition: one plate at the float place, truncated.
        {90, 0, 0, {"timePlate 410,13 src 0,0,90,30 ffffffff", Text("01:15", 420, 30)}},
        {0, 1, 0, {"itemPlate 410,13 src 0,0,90,30 ffffffff", Text("03/12", 420, 30)}},
        {0, 0, 0, {}},
    };
    for (const Case& c : cases) {
        mGame->mLevel->mSettings.timeLimit = c.timeLimit;
        mGame->mLevel->mSettings.allCoins = c.allCoins;
        mGame->mLevel->mSettings.dynamicCoinsAtOnce = c.coinsAtOnce;
        Draw();
        std::vector<std::string> lines;
        for (const std::string& line : mRecorder.mLog) {
            if (line.rfind("timePlate", 0) == 0 || line.rfind("itemPlate", 0) == 0 ||
                (line.rfind("Text", 0) == 0 && line.find(":") != std::string::npos) ||
                (line.rfind("Text \"0", 0) == 0 && line.find("\"0000") == std::string::npos))
                lines.push_back(line);
        }
        EXPECT_EQ(lines, c.lines) << c.timeLimit << " " << int(c.allCoins) << " " << int(c.coinsAtOnce);
        // A bonus level shows no star counter.
        EXPECT_TRUE(Lines("starPlate").empty());
    }
}

TEST_F(GameDrawTest, StarCounterEndsAtItsPointWithEarlierAndThisPlaysStars)
{
    mGame->mExtraStarCount = 7;
    mGame->mLuckyStarsCollected = 5;
    Draw();
    EXPECT_EQ(Lines("starPlate"), std::vector<std::string>{"starPlate 10,110 src 0,0,40,30 ffffffff"});
    EXPECT_EQ(Lines("Text").back(), Text("12", 60 - 12, 125));
    EXPECT_TRUE(Lines("timePlate").empty());
}

TEST_F(GameDrawTest, RemainingTimeNeverReadsBelowZero)
{
    struct Case {
        uint16_t limit;  // seconds
        uint32_t gameTime;
        const char* text;
    };
    const Case cases[] = {
        {90, 0, "01:30"},        {90, 30500, "00:59"},    {90, 89001, "00:00"},
        {90, 90000, "00:00"},    {90, 125000, "00:00"},   {6000, 0, "100:00"},
        {65535, 0, "1092:15"},
    };
    mGame->mBonusLevel = 1;
    mFrame.SetColor(Zest::Color::White);
    for (const Case& c : cases) {
        mGame->mLevel->mSettings.timeLimit = c.limit;
        mGame->mGameTime = c.gameTime;
        mRecorder.mLog.clear();
        const int32_t at[2] = {5, 6};
        mGame->DrawTimeText(&mFrame, at);
        EXPECT_EQ(mRecorder.mLog, std::vector<std::string>{Text(c.text, 5, 6)}) << c.limit << " " << c.gameTime;
    }
}

TEST_F(GameDrawTest, TimedBonusFadesInThenBlinksInItsLastSecond)
{
    struct Case {
        int32_t remaining;
        const char* alpha;
        const char* text;
    };
    // Started with 10 s: 200 ms of fade-in, then opaque until its last
    // second, which blinks off whenever remaining / 80 is odd.
    const Case cases[] = {
        {10000, "00", "0:10"}, {9990, "0c", "0:09"}, {9900, "7f", "0:09"}, {9810, "f2", "0:09"},
        {9800, "ff", "0:09"},  {1000, "ff", "0:01"}, {999, "ff", "0:00"},  {960, "ff", "0:00"},
        {959, "00", "0:00"},   {880, "00", "0:00"},  {800, "ff", "0:00"},  {79, "ff", "0:00"},
        {80, "00", "0:00"},
    };
    TimedBonusHud& record = StartTimedBonus(TimedFreeze, 10000, 10000);
    const int32_t at[2] = {600, 100};
    for (const Case& c : cases) {
        record.remaining = c.remaining;
        mRecorder.mLog.clear();
        DrawTimedBonusHud(record, at, &mFrame);
        const std::string colour = std::string(c.alpha) + "ffffff";
        const std::vector<std::string> expected = {
            "bonusPlate 601,102 src 0,0,60,30 " + colour,
            Text(c.text, 600 + 30 + (-1 - 24) / 2, 120, colour),
            "bonusIcon quad 604,105,620,123 " + colour,
        };
        EXPECT_EQ(mRecorder.mLog, expected) << c.remaining;
        // The HUD's later texts are not taken into the blink.
        EXPECT_EQ(RecordingImage::C(mFrame.GetColor()), "ffffffff");
        EXPECT_FALSE(mFrame.GetTintImages());
    }
    // A record that was never started draws nothing.
    record.total = 0;
    mRecorder.mLog.clear();
    DrawTimedBonusHud(record, at, &mFrame);
    EXPECT_TRUE(mRecorder.mLog.empty());
}

TEST_F(GameDrawTest, RunningTimedBonusesStackDownInListOrder)
{
    StartTimedBonus(TimedIceBoots, 15000, 14000);
    StartTimedBonus(TimedFreeze, 70000, 65000);
    Draw();
    EXPECT_EQ(Lines("bonusPlate"),
              (std::vector<std::string>{"bonusPlate 601,102 src 0,0,60,30 ffffffff",
                                        "bonusPlate 601,142 src 0,0,60,30 ffffffff"}));
    const std::vector<std::string> texts = Lines("Text \"");
    EXPECT_NE(std::find(texts.begin(), texts.end(), Text("0:14", 618, 120)), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), Text("1:05", 618, 160)), texts.end());
}

TEST_F(GameDrawTest, TimedBonusIconPlaysItsKindsAnimationLooping)
{
    cBonusInfo bonus;
    bonus.animation.frames = 4;
    bonus.animation.time = 8;
    bonus.animation.image = &mBonusIcon;
    TimedBonusHud record;
    record.remaining = 123;
    record.total = 456;
    InitTimedBonusHud(bonus, record, mGame->mHud.bonus);
    EXPECT_EQ(record.remaining, 0);
    EXPECT_EQ(record.total, 0);
    EXPECT_EQ(record.iconX, 4);
    EXPECT_EQ(record.iconY, 5);
    EXPECT_EQ(record.iconWidth, 16);
    EXPECT_EQ(record.iconHeight, 18);
    EXPECT_EQ(record.plateX, 1);
    EXPECT_EQ(record.plateY, 2);
    EXPECT_EQ(record.plate, &mBonusPlate);
    EXPECT_EQ(record.textX, 30);
    EXPECT_EQ(record.textY, 20);
    EXPECT_EQ(record.font, &mFontOnLog);
    EXPECT_EQ(record.icon.mAnimation, &bonus.animation);
    EXPECT_EQ(record.icon.mLength, 4096);
    EXPECT_EQ(record.icon.mStep, 512);
    EXPECT_EQ(record.icon.mFlags, kAnimPlaying | kAnimLoop);
    EXPECT_EQ(record.icon.mPosition, 0);
    // Eight updates make one loop of the four frames.
    std::vector<int32_t> frames;
    for (int i = 0; i < 9; ++i) {
        frames.push_back(record.icon.GetFrame());
        StepTimedBonusIcon(record);
    }
    EXPECT_EQ(frames, (std::vector<int32_t>{0, 0, 1, 1, 2, 2, 3, 3, 0}));

    // A reversed animation starts at its last position; a time of 0 stands.
    bonus.animation.reverse = 1;
    bonus.animation.time = 0;
    InitTimedBonusHud(bonus, record, mGame->mHud.bonus);
    EXPECT_EQ(record.icon.mFlags, kAnimPlaying | kAnimLoop | kAnimReverse);
    EXPECT_EQ(record.icon.mPosition, 4095);
    EXPECT_EQ(record.icon.mStep, 0);
}

TEST_F(GameDrawTest, WorldTextIsCentredHalfTransparentAtTheScreenPointOfItsPlace)
{
    Zest::gLevelGraphics = &mFrame;
    gCameraCentre[0] = 100.0f;
    gCameraCentre[1] = 50.0f;
    gScreenHalfSize[0] = 400.0f;
    gScreenHalfSize[1] = 300.0f;
    gDrawOffset[0] = 3.0f;
    gDrawOffset[1] = 0.0f;
    struct Case {
        float position[2];
        float parallax[2];
        int x;  // the text's left: the point less half of 30 pixels
        int y;
    };
    const Case cases[] = {
        {{150.7f, 80.2f}, {1.0f, 1.0f}, 453 - 15, 330},
        {{150.7f, 80.2f}, {0.5f, 0.0f}, 503 - 15, 380},
        {{-450.0f, -400.0f}, {1.0f, 1.0f}, -147 - 15, -150},
    };
    for (const Case& c : cases) {
        mRecorder.mLog.clear();
        mGame->DrawWorldText(c.position, "hello", c.parallax);
        EXPECT_EQ(mRecorder.mLog, std::vector<std::string>{Text("hello", c.x, c.y, "80ffffff")});
    }
    Zest::gLevelGraphics = nullptr;
    mRecorder.mLog.clear();
    mGame->DrawWorldText(cases[0].position, "hello", cases[0].parallax);
    EXPECT_TRUE(mRecorder.mLog.empty());
}

TEST_F(GameDrawTest, LettersDrawTintedWithTheirColourAndTransformAboutTheGlyphCentre)
{
    LetterSprite letter;
    letter.image = &mGlyphs;
    letter.glyph = Zest::Rect(16, 0, 8, 16);
    letter.baseX = 400;
    letter.baseY = 280;
    letter.color = Zest::Color(255, 255, 255, 128);
    letter.transform.Translate(-12.0f, -8.0f);
    const int32_t states[] = {LetterIdle, LetterAppearing, LetterShown, LetterDisappearing, LetterGone};
    for (int32_t state : states) {
        letter.state = state;
        mGame->mLetterGroups[2].letters.push_back(letter);
    }
    LetterSprite blank = letter;
    blank.image = nullptr;
    mGame->mLetterGroups[0].letters.push_back(blank);
    Draw();
    // Centre (404, 288) moved by (-12, -8), less half the glyph, plus the
    // half pixel of a float placement.
    const std::string line = "letter f 388.5,272.5 src 16,0,8,16 80ffffff";
    EXPECT_EQ(Lines("letter"), (std::vector<std::string>{line, line, line}));
    EXPECT_FALSE(mFrame.GetTintImages());
}

// --- in the whole application ---------------------------------------------------------------

class GameScreenDrawTest : public gamescreentest::GameScreenTest {};

// Outside test mode the screen stays dark behind the level-loading screen
// while that fades out; it draws once the fade is over, once the loading
// screen has gone, and always in test mode.
TEST_F(GameScreenDrawTest, NothingIsDrawnWhileTheLevelLoadingScreenFadesOutOverIt)
{
    BootWith();
    AddPlayer();
    Zest::cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    ASSERT_EQ(Screen(Zest::SLOT_LOAD_LEVEL), nullptr);
    ASSERT_NE(mApp->mFade, nullptr);
    auto* loading = new gameapptest::StandInScreen("mnLoadLevel");
    const std::string black = "fill 0,0," + std::to_string(game->mWidth) + "," + std::to_string(game->mHeight) +
                              " ff000000";

    struct Case {
        bool loadingInSlot;
        int32_t fadeState;
        bool testMode;
        bool drawn;
    };
    const Case cases[] = {
        {true, Zest::FADE_OUT, false, false},
        {true, Zest::FADE_IN, false, true},
        {true, Zest::FADE_DONE, false, true},
        {false, Zest::FADE_OUT, false, true},
        {true, Zest::FADE_OUT, true, true},
    };
    for (const Case& c : cases) {
        mApp->mScreens[Zest::SLOT_LOAD_LEVEL] = c.loadingInSlot ? loading : nullptr;
        mApp->mFade->mState = c.fadeState;
        Zest::gTestMapName = c.testMode ? "test.map" : "";
        HudRecorder recorder;
        Zest::Graphics g(&recorder);
        game->Draw(&g);
        if (c.drawn) {
            ASSERT_FALSE(recorder.mLog.empty());
            EXPECT_EQ(recorder.mLog.front(), black);
        } else {
            EXPECT_TRUE(recorder.mLog.empty());
        }
    }
    mApp->mScreens[Zest::SLOT_LOAD_LEVEL] = nullptr;
    mApp->mFade->mState = Zest::FADE_DONE;
    Zest::gTestMapName.clear();
    delete loading;
}

// The pictures "DATA\game_menu.ini" names are drawn at its places over the
// level: the score icon, a health row of the four points a level starts
// with, and the star plate of an ordinary level.
TEST_F(GameScreenDrawTest, TheHudLayoutFilesPicturesAreDrawnAtItsPlaces)
{
    mLayoutImages = {{"hud_icon", "data\\ui\\icon.tga"}, {"hud_plate", "data\\ui\\plate.tga"}};
    BootWith();
    WritePicture("data\\ui\\icon.tga", 8, 4);
    WritePicture("data\\ui\\plate.tga", 30, 12);
    fixtures::IniWriter ini;
    ini.Section("star").Key("plate_x", 3).Key("plate_y", 60).Key("plate", "hud_plate");
    ini.Section("scores").Key("icon_x", 5).Key("icon_y", 6).Key("icon_image", "hud_icon");
    ini.Section("hit").Key("x", 40).Key("y", 8).Key("space", 2).Key("image", "hud_icon");
    WriteHudLayout(ini);
    AddPlayer(1, 2);
    Zest::cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(game->mHud.hit.image, nullptr);

    HudRecorder recorder;
    recorder.mNames[game->mHud.scores.icon] = "icon";
    recorder.mNames[game->mHud.star.plate] = "plate";
    Zest::Graphics g(&recorder);
    game->Draw(&g);
    std::vector<std::string> hud;
    for (const std::string& line : recorder.mLog) {
        if (line.rfind("icon", 0) == 0 || line.rfind("plate", 0) == 0)
            hud.push_back(line);
    }
    const std::vector<std::string> expected = {
        "icon 5,6 src 0,0,8,4 ffffffff",  "icon 40,8 src 0,0,8,4 ffffffff",    "icon 50,8 src 0,0,8,4 ffffffff",
        "icon 60,8 src 0,0,8,4 ffffffff", "icon 70,8 src 0,0,8,4 ffffffff",    "plate 3,60 src 0,0,30,12 ffffffff",
    };
    EXPECT_EQ(hud, expected);
}

} // namespace

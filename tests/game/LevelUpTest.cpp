// The statistics dialog at the end of a level: the lines one after the
// other with their sound and sparks, a bonus level's stars counted one by
// one, Enter and Space, and where its buttons lead (a diamond story, the
// shop once, the map, the level again, the in-game menu), with the profile
// moving on once per finished level.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/dialogs/GameDialogs.h"
#include "game/dialogs/LevelUp.h"
#include "game/map/MapMenu.h"
#include "game/map/MapPoint.h"
#include "game/map/MapTypes.h"
#include "game/play/Game.h"
#include "game/screens/Music.h"
#include "game/ui/ObjButton.h"
#include "game/ui/Text.h"
#include "media/sound/SoundManager.h"
#include "tests/game/GameScreenFixture.h"
#include "tests/game/MapMenuFixture.h"
#include "tests/world/QuadRecorder.h"
#include "world/particles/ParticleSystem.h"
#include "world/ResourceIds.h"

namespace gamescreentest {
namespace {

using Zest::CLevelUp;
using Zest::cGame;

// Writes down the sounds asked for and plays none.
class CountingSounds : public Zest::SoundManager {
public:
    CountingSounds() : Zest::SoundManager(nullptr, false) {}
    std::shared_ptr<Zest::SoundInstance> CreateInstance(int id) override
    {
        mIds.push_back(id);
        return nullptr;
    }
    std::vector<int> mIds;
};

// Every whole-image draw with its place and colour, besides what the
// recorder keeps.
class ImageRecorder : public worldtest::QuadRecorder {
public:
    struct Draw {
        Zest::Image* image;
        int32_t x;
        int32_t y;
        Zest::Color color;
    };
    void Blt(Zest::Image* src, int32_t x, int32_t y, const Zest::Rect&, const Zest::Color& color,
             Zest::DrawMode) override
    {
        mDraws.push_back({src, x, y, color});
    }
    std::vector<Draw> mDraws;
};

// The map fixture's writers of the map level and its data.
struct MapFiles : maptest::MapMenuTest {
    using MapMenuTest::WriteMapData;
    using MapMenuTest::WriteMapLevel;
};

class LevelUpTest : public GameScreenTest {
protected:
    void SetUp() override
    {
        GameScreenTest::SetUp();
        // The program's own dialog in place of the fixture's stand-in, and
        // stand-ins for the screens it leads to.
        Zest::RegisterGameScreens();
        StandInsForTheNextScreens();
    }

    static void StandInsForTheNextScreens()
    {
        for (int32_t slot = Zest::SLOT_INTRO_STORY; slot <= Zest::SLOT_DIAMOND_MAGENTA; ++slot)
            Zest::SetScreenMaker(slot, gameapptest::StandIn("mnSlide"));
        Zest::SetScreenMaker(Zest::SLOT_SHOP, gameapptest::StandIn("mnShop"));
        Zest::SetScreenMaker(Zest::SLOT_MAP, gameapptest::StandIn("mnMapMenu"));
    }

    void NextCase()
    {
        GameScreenTest::NextCase();
        StandInsForTheNextScreens();
    }

    // The two statistics items ahead of the fixture's plain ones: the five
    // lines as texts, a sprite, and the three buttons, in a 320 x 240 window.
    void AddLayoutItems(lyttools::Layout& layout) override
    {
        for (const char* item : {"dlgLevelUp", "dlgBonusComplete"}) {
            std::vector<lyttools::Record> children;
            int y = 20;
            for (const char* line : Zest::kLevelUpLines) {
                children.push_back(Object(line, 4, 0, Rect(100, y, 80, 20)));
                y += 24;
            }
            children.push_back(Object("sprStats", 3, 0, Rect(10, 10, 20, 20)));
            children.push_back(Object("btnReplay", 5, 0, Rect(20, 200, 80, 30)));
            children.push_back(Object("btnMenu", 5, 0, Rect(120, 200, 80, 30)));
            children.push_back(Object("btnNextLevel", 5, 0, Rect(220, 200, 80, 30)));
            layout.items.push_back({item, Object("root", 2, 0, Rect(0, 0, 320, 240), children)});
        }
        for (const char* screen : {"mnSlide", "mnShop", "mnMapMenu"})
            layout.items.push_back({screen, Object("root", 1, 0, Rect(0, 0, 320, 240))});
        mLayoutImages = {{"stats-star", "data\\ui\\stats-star.tga"}};
        GameScreenTest::AddLayoutItems(layout);
    }

    // A player at world, level with the level's game screen in the window.
    cGame* Play(int32_t world, int32_t level, int32_t score = 500, bool bonus = false, bool worldEnd = false)
    {
        BootWith();
        // The start's own fade over, so that its end gives the keyboard to
        // no screen while the test runs.
        EXPECT_GE(RunUntilFadeDone(1000, false), 0);
        WritePicture("data\\ui\\stats-star.tga", 8, 6);
        mProfile = &AddPlayer(world, level, score);
        cGame* game = MakeGame(bonus, false, worldEnd);
        if (game != nullptr) {
            game->Resize(0, 0, mApp->mWidth, mApp->mHeight);
            mApp->mWidgetManager->AddWidget(game);
        }
        return game;
    }

    CLevelUp* Dialog() const { return dynamic_cast<CLevelUp*>(mApp->FindDialog(Zest::DIALOG_LEVEL_UP)); }

    // The game screen's own end of an ordinary level: commit and dialog.
    CLevelUp* FinishLevel(cGame* game)
    {
        game->mEndState = Zest::EndLevelUp;
        game->ShowLevelUp();
        return Dialog();
    }

    // Direct updates of the dialog until its fade is still.
    static int FadeIn(CLevelUp* dialog)
    {
        int n = 0;
        while (dialog->mFade.direction != 0 && n < 100) {
            dialog->Update();
            ++n;
        }
        return n;
    }

    // Runs the application until the slot's screen has replaced the game
    // screen and the fade is over.
    void RunUntilShown(int32_t slot)
    {
        for (int i = 0; i < 400 && (Screen(slot) == nullptr || !Zest::GameFadeDone()); ++i)
            ASSERT_TRUE(UpdateOnly(1));
        ASSERT_NE(Screen(slot), nullptr);
        ASSERT_TRUE(Zest::GameFadeDone());
    }

    // Closes the in-game menu through one of its buttons.
    void CloseGameMenu()
    {
        auto* menu = dynamic_cast<Zest::CDialogGameMenu*>(mApp->FindDialog(Zest::DIALOG_GAME));
        ASSERT_NE(menu, nullptr);
        menu->OnClick("btnResume");
        for (int i = 0; i < 100 && mApp->FindDialog(Zest::DIALOG_GAME) != nullptr; ++i)
            ASSERT_TRUE(UpdateOnly(1));
        ASSERT_EQ(mApp->FindDialog(Zest::DIALOG_GAME), nullptr);
    }

    // After "btnReplay": the level-loading screen makes the game screen of
    // the level again, for the profile's world and level.
    cGame* ReplayedGame()
    {
        RunUntilShown(Zest::SLOT_LOAD_LEVEL);
        for (int i = 0; i < 5 && Screen(Zest::SLOT_GAME) == nullptr; ++i)
            EXPECT_TRUE(UpdateOnly(1));
        return dynamic_cast<cGame*>(Screen(Zest::SLOT_GAME));
    }

    static bool Visible(const sObject* object) { return object != nullptr && object->mVisible; }
    sObject* Line(CLevelUp* dialog, const char* name) const { return FindLytObject(name, dialog->mObjects); }
    std::string Text(CLevelUp* dialog, const char* name) const
    {
        const auto* text = dynamic_cast<const sText*>(Line(dialog, name));
        return text != nullptr ? text->mText : std::string("<none>");
    }

    // Whether a burst of sparks runs centred on (x, y): its ring emitters
    // run for 100 ms after their start.
    static int BurstsAt(CLevelUp* dialog, float x, float y)
    {
        int count = 0;
        for (int32_t i = 0; i < dialog->mParticles->mEmitterCount; ++i) {
            const cParticleEmitter& emitter = dialog->mParticles->mEmitters[i];
            if (emitter.IsActive() && emitter.mPositionShape.type == kShapeRing && emitter.mPositionShape.s1 == x &&
                emitter.mPositionShape.s2 == y)
                ++count;
        }
        return count;
    }

    // The star row as drawn: each star's index with "b" bright (opaque
    // white) or "g" grey (200 at 100 / 256 of the alpha), in drawing order;
    // every star is centred on its place.
    static std::vector<std::string> Row(CLevelUp* dialog)
    {
        ImageRecorder target;
        Zest::Graphics g(&target);
        dialog->Draw(&g);
        std::vector<std::string> stars;
        const int32_t halfWidth = dialog->mStarImage->GetWidth() / 2;
        const int32_t halfHeight = dialog->mStarImage->GetHeight() / 2;
        for (const ImageRecorder::Draw& draw : target.mDraws) {
            if (draw.image != dialog->mStarImage)
                continue;
            EXPECT_EQ(draw.y, 370 - halfHeight);
            const int index = (draw.x + halfWidth - 270) / 10;
            EXPECT_EQ(draw.x, 270 + 10 * index - halfWidth);
            const bool bright = draw.color.mAlpha == 255;
            EXPECT_EQ(draw.color.mRed, bright ? 255 : 200);
            EXPECT_TRUE(bright || draw.color.mAlpha == 255 * 100 / 256) << draw.color.mAlpha;
            stars.push_back(std::to_string(index) + (bright ? "b" : "g"));
        }
        return stars;
    }

    // The application with the real world map behind a first level whose
    // win the cheat keys have just started. The map's data comes first: the
    // game level's bonus kinds then replace its lone lucky star with all of
    // them.
    void WinTheFirstLevelBeforeTheRealMap(cGame*& game)
    {
        Boot(gameapptest::SmallWindow());
        ASSERT_GE(RunUntilFadeDone(1000, false), 0);
        MapFiles::WriteMapData();
        MapFiles::WriteMapLevel(maptest::MapSpec());
        WriteLevel(LevelSpec());
        WritePicture("data\\ui\\stats-star.tga", 8, 6);
        RegisterMapTypes();
        Zest::SetScreenMaker(Zest::SLOT_MAP,
                             [](Zest::GameApp&, int32_t) -> Zest::Widget* { return new Zest::CMapMenu("mnMapMenu"); });
        Zest::SetScreenMaker(Zest::SLOT_LOAD_LEVEL, gameapptest::StandIn("mnLoadLevel"));
        mProfile = &AddPlayer(0, 0, 0);
        game = MakeGame();
        ASSERT_NE(game, nullptr);
        game->Resize(0, 0, mApp->mWidth, mApp->mHeight);
        mApp->mWidgetManager->AddWidget(game);
        mApp->mWidgetManager->SetFocus(game);

        for (const char c : std::string("qzadvance"))
            Char(c);
    }

    cProfile* mProfile = nullptr;
};

// --- the lines -----------------------------------------------------------------------

// The five lines come 210 ms apart (21 updates), 60 ms (6 updates) once a
// key has gone down, each with the splash sound and a burst of sparks at
// its centre; the texts are filled at construction and hidden.
TEST_F(LevelUpTest, LinesAppearOneAfterTheOtherFasterAfterAKey)
{
    struct Case {
        int keyBefore;  // the key goes down before this update; 0 never
        std::vector<int> reveals;
    };
    const Case cases[] = {
        {0, {21, 42, 63, 84, 105}},
        {1, {6, 12, 18, 24, 30}},
        {31, {21, 31, 37, 43, 49}},  // hurried from the timer's 90 ms on
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyBefore);
        cGame* game = Play(1, 2, 500);
        ASSERT_NE(game, nullptr);
        game->mScore = 1234;
        game->mEnemiesTotal = 7;
        game->mEnemiesDefeated = 3;
        game->mSecretsTotal = 2;
        game->mSecretsFound = 1;
        game->mGameTime = 125999;
        CLevelUp* dialog = FinishLevel(game);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(Text(dialog, "txtScoresVal"), "0001734");
        EXPECT_EQ(Text(dialog, "txtStarsVal"), "0 / 2");
        EXPECT_EQ(Text(dialog, "txtMonstersVal"), "3 / 7");
        EXPECT_EQ(Text(dialog, "txtSecretsVal"), "1 / 2");
        EXPECT_EQ(Text(dialog, "txtTimeVal"), "2 : 05");
        for (const char* line : Zest::kLevelUpLines)
            EXPECT_FALSE(Visible(Line(dialog, line))) << line;

        CountingSounds sounds;
        Zest::SoundManager* real = mApp->mSoundManager;
        mApp->mSoundManager = &sounds;
        std::vector<int> reveals;
        for (int update = 1; update <= 120; ++update) {
            if (update == c.keyBefore)
                dialog->KeyDown('A');
            dialog->Update();
            const size_t shown = reveals.size();
            if (shown < 5 && Visible(Line(dialog, Zest::kLevelUpLines[shown]))) {
                reveals.push_back(update);
                const sObject* line = Line(dialog, Zest::kLevelUpLines[shown]);
                EXPECT_EQ(BurstsAt(dialog, static_cast<float>(line->mX + line->mWidth / 2),
                                   static_cast<float>(line->mY + line->mHeight / 2)),
                          2)
                    << line->mName;
                EXPECT_EQ(sounds.mIds.size(), reveals.size());
            }
        }
        mApp->mSoundManager = real;
        EXPECT_EQ(reveals, c.reveals);
        EXPECT_EQ(dialog->mStage, 6);
        ASSERT_EQ(sounds.mIds.size(), 5u);
        for (int id : sounds.mIds)
            EXPECT_EQ(id, SOUND_SPLASH);
        // An ordinary level draws no star row.
        ImageRecorder target;
        Zest::Graphics g(&target);
        dialog->Draw(&g);
        for (const ImageRecorder::Draw& draw : target.mDraws)
            EXPECT_NE(draw.image, dialog->mStarImage);
        NextCase();
    }
}

// Showing a line that is missing or already shown does nothing: no sound,
// no sparks, the timer runs on.
TEST_F(LevelUpTest, ALineMissingOrShownRevealsNothing)
{
    cGame* game = Play(1, 2);
    ASSERT_NE(game, nullptr);
    CLevelUp* dialog = FinishLevel(game);
    ASSERT_NE(dialog, nullptr);
    CountingSounds sounds;
    Zest::SoundManager* real = mApp->mSoundManager;
    mApp->mSoundManager = &sounds;
    dialog->mTimer = 70;
    dialog->RevealLine("txtNoSuchLine");
    EXPECT_EQ(dialog->mTimer, 70);
    dialog->RevealLine("txtTimeVal");
    EXPECT_EQ(dialog->mTimer, 0);
    dialog->mTimer = 70;
    dialog->RevealLine("txtTimeVal");
    EXPECT_EQ(dialog->mTimer, 70);
    // A hidden button is shown with its sound, but without sparks.
    Line(dialog, "btnReplay")->SetVisible(false);
    dialog->RevealLine("btnReplay");
    EXPECT_TRUE(Visible(Line(dialog, "btnReplay")));
    mApp->mSoundManager = real;
    EXPECT_EQ(sounds.mIds.size(), 2u);
    int bursts = 0;
    for (int32_t i = 0; i < dialog->mParticles->mEmitterCount; ++i)
        bursts += dialog->mParticles->mEmitters[i].IsActive() ? 1 : 0;
    EXPECT_EQ(bursts, 3);  // the text's glow and two rings
}

// --- a bonus level's stars ---------------------------------------------------------------

// 30 stars available, 9 collected: the star line waits for the count,
// which runs one star every 60 ms after the last line, sparks at stars 0, 4
// and 8, and ends with "9 / 30"; stars 0 to 8 are drawn bright, 9 to 29
// grey, and the row follows the dialog's fade.
TEST_F(LevelUpTest, ABonusLevelCountsItsStarsOneByOne)
{
    cGame* game = Play(1, 2, 500, true);
    ASSERT_NE(game, nullptr);
    Zest::LevelUpValues values;
    values.starsTotal = 30;
    values.stars = 9;
    values.bonusLevel = true;
    auto* dialog = dynamic_cast<CLevelUp*>(Zest::MakeLevelUp("dlgBonusComplete", Zest::DIALOG_LEVEL_UP, nullptr,
                                                             values));
    ASSERT_NE(dialog, nullptr);
    dialog->Show();
    ASSERT_NE(dialog->mStarImage, nullptr);

    std::vector<int> reveals;
    std::vector<int> counts;       // the update of each counted star
    std::vector<int> sparkStars;   // the stars counted with sparks
    std::vector<std::string> texts;
    std::vector<std::string> rowAt5;
    std::vector<std::string> rowAt12;
    for (int update = 1; update <= 300; ++update) {
        const int32_t before = dialog->mCounted;
        dialog->Update();
        const char* const lines[] = {"txtScoresVal", "txtMonstersVal", "txtSecretsVal", "txtTimeVal"};
        if (reveals.size() < 4 && Visible(Line(dialog, lines[reveals.size()])))
            reveals.push_back(update);
        if (dialog->mCounted != before) {
            ASSERT_EQ(dialog->mCounted, before + 1);
            counts.push_back(update);
            texts.push_back(Text(dialog, "txtStarsVal"));
            if (BurstsAt(dialog, static_cast<float>(270 + 10 * before), 370.0f) == 2)
                sparkStars.push_back(before);
            EXPECT_TRUE(Visible(Line(dialog, "txtStarsVal")));
            if (dialog->mCounted == 5)
                rowAt5 = Row(dialog);
            if (dialog->mCounted == 12)
                rowAt12 = Row(dialog);
        } else if (counts.empty()) {
            EXPECT_FALSE(Visible(Line(dialog, "txtStarsVal"))) << update;
        }
    }
    // The star line's stage shows nothing and passes on at once.
    EXPECT_EQ(reveals, (std::vector<int>{21, 43, 64, 85}));
    ASSERT_EQ(counts.size(), 30u);
    EXPECT_EQ(counts.front(), 91);
    EXPECT_EQ(counts.back(), 91 + 29 * 6);
    EXPECT_EQ(sparkStars, (std::vector<int>{0, 4, 8}));
    EXPECT_EQ(texts[0], "1 / 30");
    EXPECT_EQ(texts[7], "8 / 30");
    EXPECT_EQ(texts[8], "9 / 30");
    EXPECT_EQ(texts[9], "9 / 30");
    EXPECT_EQ(texts.back(), "9 / 30");
    EXPECT_EQ(dialog->mCounted, 30);

    // The row: grey from the last counted star down to the last collected
    // one, then the collected ones counted so far bright, on their places.
    EXPECT_EQ(rowAt5, (std::vector<std::string>{"0b", "1b", "2b", "3b", "4b"}));
    EXPECT_EQ(rowAt12, (std::vector<std::string>{"11g", "10g", "9g", "8g", "0b", "1b", "2b", "3b", "4b", "5b", "6b",
                                                 "7b", "8b"}));
    std::vector<std::string> expected;
    for (int i = 29; i >= 8; --i)
        expected.push_back(std::to_string(i) + "g");
    for (int j = 0; j < 9; ++j)
        expected.push_back(std::to_string(j) + "b");
    EXPECT_EQ(Row(dialog), expected);

    // While the dialog fades, the row takes the fade's alpha.
    dialog->mFade.direction = 1;
    dialog->mFade.alpha = 128;
    ImageRecorder faded;
    Zest::Graphics fg(&faded);
    dialog->Draw(&fg);
    int bright = 0;
    for (const ImageRecorder::Draw& draw : faded.mDraws) {
        if (draw.image != dialog->mStarImage)
            continue;
        EXPECT_TRUE(draw.color.mAlpha == 128 || draw.color.mAlpha == 128 * 100 / 256) << draw.color.mAlpha;
        bright += draw.color.mAlpha == 128 ? 1 : 0;
    }
    EXPECT_EQ(bright, 9);
    dialog->mFade.direction = 0;
}

// A bonus level with no star earned counts all its stars grey and draws no
// star to the left of the row.
TEST_F(LevelUpTest, ABonusLevelWithoutStarsCountsThemAllGrey)
{
    cGame* game = Play(1, 2, 500, true);
    ASSERT_NE(game, nullptr);
    Zest::LevelUpValues values;
    values.starsTotal = 30;
    values.stars = 0;
    values.bonusLevel = true;
    auto* dialog = dynamic_cast<CLevelUp*>(Zest::MakeLevelUp("dlgBonusComplete", Zest::DIALOG_LEVEL_UP, nullptr,
                                                             values));
    ASSERT_NE(dialog, nullptr);
    dialog->Show();
    for (int i = 0; i < 300; ++i)
        dialog->Update();
    EXPECT_EQ(dialog->mCounted, 30);
    EXPECT_EQ(Text(dialog, "txtStarsVal"), "0 / 30");
    ImageRecorder target;
    Zest::Graphics g(&target);
    dialog->Draw(&g);
    int grey = 0;
    for (const ImageRecorder::Draw& draw : target.mDraws) {
        if (draw.image != dialog->mStarImage)
            continue;
        EXPECT_GE(draw.x, 270 - 4);
        EXPECT_NE(draw.color.mAlpha, 255);
        ++grey;
    }
    EXPECT_EQ(grey, 30);
}

// --- music and keys ------------------------------------------------------------------------

TEST_F(LevelUpTest, TheDialogPlaysTheMenuMusic)
{
    cGame* game = Play(1, 2);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(Zest::gMusicTrack, Zest::kMusicMenu);  // the level's theme
    ASSERT_NE(FinishLevel(game), nullptr);
    EXPECT_EQ(Zest::gMusicTrack, Zest::kMusicMenu);
}

// Enter and Space lift as "btnNextLevel" only while the dialog's fade is
// still: not while it fades in, nor once it fades out; other keys never.
// Any key down hurries the lines.
TEST_F(LevelUpTest, EnterAndSpaceActOnlyWhileTheFadeIsStill)
{
    struct Case {
        int key;
        int fade;  // -1 fading in, 0 still, +1 fading out
        bool acts;
    };
    const Case cases[] = {
        {plat::VK_RETURN_, -1, false}, {plat::VK_SPACE_, -1, false}, {plat::VK_RETURN_, 0, true},
        {plat::VK_SPACE_, 0, true},    {'A', 0, false},              {plat::VK_ESCAPE_, 0, false},
    };
    cGame* game = Play(1, 2);
    ASSERT_NE(game, nullptr);
    CLevelUp* dialog = FinishLevel(game);
    ASSERT_NE(dialog, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.key) + " " + std::to_string(c.fade));
        dialog->mPendingCommand.clear();
        dialog->mFade.direction = static_cast<int8_t>(c.fade);
        dialog->mFade.alpha = c.fade == 0 ? 255 : 100;
        dialog->KeyUp(c.key);
        EXPECT_EQ(dialog->mPendingCommand, c.acts ? "btnNextLevel" : "");
        EXPECT_EQ(dialog->mFade.direction, c.acts ? 1 : c.fade);
    }
    dialog->mPendingCommand.clear();
    dialog->mFade.direction = 0;

    // Through the window: Enter while the dialog fades in does nothing, a
    // key down hurries the lines, and after the fade-in Enter leaves.
    NextCase();
    game = Play(1, 2);
    ASSERT_NE(game, nullptr);
    dialog = FinishLevel(game);
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->mFade.direction, -1);
    KeyDown(plat::VK_RETURN_);
    KeyUp(plat::VK_RETURN_);
    EXPECT_TRUE(dialog->mHurry);
    EXPECT_EQ(dialog->mPendingCommand, "");
    EXPECT_GT(FadeIn(dialog), 0);
    KeyUp(plat::VK_RETURN_);
    EXPECT_EQ(dialog->mPendingCommand, "btnNextLevel");
    EXPECT_EQ(dialog->mFade.direction, 1);
    // The fade-out ignores a second Enter.
    KeyUp(plat::VK_SPACE_);
    EXPECT_EQ(dialog->mPendingCommand, "btnNextLevel");
    EXPECT_EQ(mProfile->level, 2);  // the profile moves on only at the end of the fade-out
}

// --- where the buttons lead ------------------------------------------------------------------

// The screen after "btnNextLevel", from the profile that has moved on: the
// first matching row wins.
TEST(LevelUpNextScreen, TheNextScreenTable)
{
    struct Case {
        int32_t world;
        int32_t level;
        uint8_t shopIntro;
        int32_t score;
        int32_t slot;
        uint8_t shopIntroAfter;
    };
    const Case cases[] = {
        {0, 6, 0, 0, 4, 0},          // "diamond_red"
        {1, 7, 0, 0, 5, 0},          // "diamond_yellow"
        {2, 8, 0, 0, 6, 0},          // "diamond_green"
        {3, 7, 0, 0, 7, 0},          // "diamond_blue"
        {4, 6, 0, 0, 8, 0},          // "diamond_magenta"
        {0, 6, 0, 5000, 4, 0},       // a story comes before the shop
        {0, 6, 1, 0, 4, 1},          // and leaves the shop's steps alone
        {0, 7, 0, 0, 13, 0},
        {1, 6, 0, 0, 13, 0},
        {5, 6, 0, 0, 13, 0},
        {0, 7, 0, 2999, 13, 0},
        {0, 7, 0, 3000, 12, 1},      // the shop, once
        {0, 7, 1, 3000, 13, 2},
        {0, 7, 1, 0, 13, 2},
        {0, 7, 2, 9000, 13, 2},
        {0, 7, 3, 9000, 13, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        cProfile profile;
        profile.world = c.world;
        profile.level = c.level;
        profile.shopIntroState = c.shopIntro;
        profile.score = c.score;
        EXPECT_EQ(Zest::NextScreenAfterLevel(profile), c.slot);
        EXPECT_EQ(profile.shopIntroState, c.shopIntroAfter);
    }
}

// "btnNextLevel" in the whole application: the profile moves on once, the
// dialog closes and the game screen fades to the row's screen.
TEST_F(LevelUpTest, NextLevelLeadsToTheStoryTheShopOnceOrTheMap)
{
    struct Case {
        int32_t world;
        int32_t level;   // the finished level
        int32_t score;   // before the level's own
        uint8_t shopIntro;
        int32_t slot;
        uint8_t shopIntroAfter;
    };
    const Case cases[] = {
        {0, 5, 100, 0, 4, 0},
        {3, 6, 100, 0, 7, 0},
        {1, 2, 3000, 0, 12, 1},
        {1, 2, 3000, 1, 13, 2},
        {1, 2, 100, 0, 13, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(&c - cases));
        cGame* game = Play(c.world, c.level, c.score);
        ASSERT_NE(game, nullptr);
        mProfile->shopIntroState = c.shopIntro;
        CLevelUp* dialog = FinishLevel(game);
        ASSERT_NE(dialog, nullptr);
        FadeIn(dialog);
        dialog->OnClick("btnNextLevel");
        for (int i = 0; i < 100 && Dialog() == dialog; ++i)
            ASSERT_TRUE(UpdateOnly(1));
        EXPECT_EQ(Dialog(), nullptr);
        EXPECT_EQ(mProfile->world, c.world);
        EXPECT_EQ(mProfile->level, c.level + 1);
        EXPECT_EQ(mProfile->shopIntroState, c.shopIntroAfter);
        EXPECT_EQ(mApp->mFade->mFrom, Zest::SLOT_GAME);
        EXPECT_EQ(mApp->mFade->mTo, c.slot);
        RunUntilShown(c.slot);
        EXPECT_EQ(Screen(Zest::SLOT_GAME), nullptr);
        EXPECT_EQ(CurrentScreen(), c.slot);
        NextCase();
    }
}

// "btnReplay" closes the dialog and loads the level again: the profile
// stays on the finished level.
TEST_F(LevelUpTest, ReplayLoadsTheSameLevelAgain)
{
    cGame* game = Play(1, 2, 500);
    ASSERT_NE(game, nullptr);
    CLevelUp* dialog = FinishLevel(game);
    ASSERT_NE(dialog, nullptr);
    FadeIn(dialog);
    dialog->OnClick("btnReplay");
    dialog->OnClick("btnNextLevel");  // only the first click counts
    for (int i = 0; i < 100 && Dialog() == dialog; ++i)
        ASSERT_TRUE(UpdateOnly(1));
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(mApp->mFade->mTo, Zest::SLOT_LOAD_LEVEL);
    EXPECT_EQ(mProfile->world, 1);
    EXPECT_EQ(mProfile->level, 2);
    cGame* again = ReplayedGame();
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->mPlayWorld, 1);
    EXPECT_EQ(again->mPlayLevel, 2);
    EXPECT_FALSE(again->mProfileAdvanced);
}

// "btnMenu" moves the profile on and opens the in-game menu over the
// dialog; closing the menu and then "btnNextLevel" does not move it again,
// and "btnReplay" puts world and level back on the finished level while
// the highest ones reached stay.
TEST_F(LevelUpTest, TheMenuThenNextLevelOrReplayMovesTheProfileOnOnce)
{
    struct Case {
        bool worldEnd;
        const char* then;
        int32_t world, level, maxWorld, maxLevel;  // afterwards
    };
    const Case cases[] = {
        {false, "btnNextLevel", 1, 3, 1, 3},
        {false, "btnReplay", 1, 2, 1, 3},
        {true, "btnNextLevel", 2, 0, 2, 0},
        {true, "btnReplay", 1, 19, 2, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.then) + (c.worldEnd ? " world end" : ""));
        cGame* game = Play(1, c.worldEnd ? 19 : 2, 500, false, c.worldEnd);
        ASSERT_NE(game, nullptr);
        CLevelUp* dialog = FinishLevel(game);
        ASSERT_NE(dialog, nullptr);
        FadeIn(dialog);

        dialog->OnClick("btnMenu");
        EXPECT_TRUE(dialog->mPendingCommand.empty());  // the dialog stays
        auto* menu = dynamic_cast<Zest::CDialogGameMenu*>(mApp->FindDialog(Zest::DIALOG_GAME));
        ASSERT_NE(menu, nullptr);
        EXPECT_EQ(menu->mOwner, dialog);
        EXPECT_EQ(menu->mFromSlot, Zest::SLOT_GAME);
        EXPECT_EQ(mProfile->world, c.worldEnd ? 2 : 1);
        EXPECT_EQ(mProfile->level, c.worldEnd ? 0 : 3);
        // A second visit to the menu moves nothing either.
        CloseGameMenu();
        dialog->OnClick("btnMenu");
        CloseGameMenu();
        EXPECT_EQ(mApp->mWidgetManager->mFocusWidget, dialog);  // the keyboard comes back
        EXPECT_EQ(Zest::gGamePaused, 0);
        EXPECT_EQ(mProfile->world, c.worldEnd ? 2 : 1);
        EXPECT_EQ(mProfile->level, c.worldEnd ? 0 : 3);

        dialog->OnClick(c.then);
        for (int i = 0; i < 100 && Dialog() == dialog; ++i)
            ASSERT_TRUE(UpdateOnly(1));
        EXPECT_EQ(Dialog(), nullptr);
        EXPECT_EQ(mProfile->world, c.world);
        EXPECT_EQ(mProfile->level, c.level);
        EXPECT_EQ(mProfile->maxWorld, c.maxWorld);
        EXPECT_EQ(mProfile->maxLevel, c.maxLevel);
        if (std::string(c.then) == "btnReplay") {
            EXPECT_EQ(mApp->mFade->mTo, Zest::SLOT_LOAD_LEVEL);
            // The level played again is the finished one.
            cGame* again = ReplayedGame();
            ASSERT_NE(again, nullptr);
            EXPECT_EQ(again->mPlayWorld, 1);
            EXPECT_EQ(again->mPlayLevel, c.worldEnd ? 19 : 2);
        } else {
            EXPECT_EQ(mApp->mFade->mTo, Zest::SLOT_MAP);
            RunUntilShown(Zest::SLOT_MAP);
        }
        NextCase();
    }
}

// "Menu" clicked with the mouse is lit while the pointer is on it; the
// pointer then goes to the in-game menu's "Resume" elsewhere. When the menu
// has closed, "Menu" is no longer lit though the mouse has not moved since.
TEST_F(LevelUpTest, MenuIsNoLongerLitWhenTheInGameMenuClosesUnderAStillMouse)
{
    cGame* game = Play(1, 2);
    ASSERT_NE(game, nullptr);
    CLevelUp* dialog = FinishLevel(game);
    ASSERT_NE(dialog, nullptr);
    FadeIn(dialog);
    auto* button = dynamic_cast<sObjButton*>(Line(dialog, "btnMenu"));
    ASSERT_NE(button, nullptr);
    MouseMove(150, 210);
    EXPECT_EQ(button->mState, sObjButton::kOver);
    Click(150, 210);
    ASSERT_NE(mApp->FindDialog(Zest::DIALOG_GAME), nullptr);
    MouseMove(40, 60);  // over the in-game menu, away from "Menu"
    EXPECT_EQ(button->mState, sObjButton::kOver);  // the menu has the mouse
    CloseGameMenu();
    EXPECT_EQ(button->mState, sObjButton::kNormal);
}

// The in-game menu opened over the statistics leads to the main menu: the
// profile has moved on once, and the statistics leave with the game screen
// instead of staying over the main menu.
TEST_F(LevelUpTest, TheMenuToTheMainMenuTakesTheDialogAlong)
{
    cGame* game = Play(1, 2);
    ASSERT_NE(game, nullptr);
    Zest::SetScreenMaker(Zest::SLOT_MAIN_MENU, gameapptest::StandIn("mnMainMenu"));
    CLevelUp* dialog = FinishLevel(game);
    ASSERT_NE(dialog, nullptr);
    FadeIn(dialog);
    dialog->OnClick("btnMenu");
    auto* menu = dynamic_cast<Zest::CDialogGameMenu*>(mApp->FindDialog(Zest::DIALOG_GAME));
    ASSERT_NE(menu, nullptr);
    menu->OnClick("btnMenu");
    EXPECT_NE(Dialog(), nullptr);  // until the game screen goes
    RunUntilShown(Zest::SLOT_MAIN_MENU);
    EXPECT_EQ(Screen(Zest::SLOT_GAME), nullptr);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_GAME), nullptr);
    EXPECT_EQ(mApp->GetDialogCount(), 0);
    EXPECT_EQ(mProfile->world, 1);
    EXPECT_EQ(mProfile->level, 3);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAIN_MENU);
}

// A whole run in the application's loop, input through the window: the
// level is won through the hero's win (the typed word), the win message is
// confirmed by a key once its letters are in place, the statistics show
// their lines, Enter during their fade-in does nothing, Enter after it
// leaves them, and the map comes with the profile on the next level.
TEST_F(LevelUpTest, AWonLevelLeadsThroughTheStatisticsToTheMap)
{
    cGame* game = Play(1, 2, 500);
    ASSERT_NE(game, nullptr);
    ASSERT_NE(HeroOf(game), nullptr);
    mApp->mWidgetManager->SetFocus(game);
    for (const char c : std::string("qzadvance"))
        Char(c);
    EXPECT_NE(HeroOf(game)->mWinState, 0);
    EXPECT_EQ(game->mEndState, Zest::EndLevelUp);

    auto allShown = [&] {
        for (const auto& group : game->mLetterGroups) {
            if (!group.AllShown())
                return false;
        }
        return true;
    };
    for (int i = 0; i < 400 && !allShown(); ++i)
        ASSERT_TRUE(UpdateOnly(1));
    ASSERT_TRUE(allShown());
    EXPECT_EQ(Dialog(), nullptr);
    KeyDown('X');
    KeyUp('X');
    ASSERT_TRUE(UpdateOnly(1));
    CLevelUp* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(game->mResultsCommitted);
    EXPECT_EQ(Zest::gMusicTrack, Zest::kMusicMenu);

    KeyDown(plat::VK_RETURN_);
    KeyUp(plat::VK_RETURN_);
    EXPECT_TRUE(dialog->mPendingCommand.empty());
    for (int i = 0; i < 200 && (dialog->mStage < 6 || dialog->mFade.direction != 0); ++i)
        ASSERT_TRUE(UpdateOnly(1));
    for (const char* line : Zest::kLevelUpLines)
        EXPECT_TRUE(Visible(Line(dialog, line))) << line;
    KeyDown(plat::VK_RETURN_);
    KeyUp(plat::VK_RETURN_);
    EXPECT_EQ(dialog->mPendingCommand, "btnNextLevel");

    RunUntilShown(Zest::SLOT_MAP);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAP);
    EXPECT_EQ(Screen(Zest::SLOT_GAME), nullptr);
    EXPECT_EQ(gCurrentGame, nullptr);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(mProfile->world, 1);
    EXPECT_EQ(mProfile->level, 3);
    EXPECT_EQ(mProfile->maxLevel, 3);
}

// The whole way from a level to the next in the application's loop, with
// the real world map: the first level is won through the hero's win, the
// statistics are left with Enter, the map comes with the next level's
// point current, and Enter there starts that level.
TEST_F(LevelUpTest, AWonLevelLeadsToTheMapWhichStartsTheNextLevel)
{
    cGame* game = nullptr;
    ASSERT_NO_FATAL_FAILURE(WinTheFirstLevelBeforeTheRealMap(game));
    ASSERT_EQ(game->mEndState, Zest::EndLevelUp);
    // The win message leaves by itself, and the statistics come.
    for (int i = 0; i < 800 && Dialog() == nullptr; ++i)
        ASSERT_TRUE(UpdateOnly(1));
    CLevelUp* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 200 && dialog->mFade.direction != 0; ++i)
        ASSERT_TRUE(UpdateOnly(1));
    KeyDown(plat::VK_RETURN_);
    KeyUp(plat::VK_RETURN_);

    RunUntilShown(Zest::SLOT_MAP);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAP);
    EXPECT_EQ(Dialog(), nullptr);
    EXPECT_EQ(mProfile->world, 0);
    EXPECT_EQ(mProfile->level, 1);
    auto* map = dynamic_cast<Zest::CMapMenu*>(Screen(Zest::SLOT_MAP));
    ASSERT_NE(map, nullptr);
    ASSERT_NE(map->mCurrentPoint, nullptr);
    EXPECT_EQ(map->mCurrentPoint->mWorld, 0);
    EXPECT_EQ(map->mCurrentPoint->mLevelIndex, 1);
    EXPECT_NE(map->mCurrentPoint->mIsCurrent, 0);

    KeyDown(plat::VK_RETURN_);
    KeyUp(plat::VK_RETURN_);
    for (int i = 0; i < 600 && Screen(Zest::SLOT_LOAD_LEVEL) == nullptr; ++i)
        ASSERT_TRUE(UpdateOnly(1));
    EXPECT_NE(Screen(Zest::SLOT_LOAD_LEVEL), nullptr);
    EXPECT_EQ(Screen(Zest::SLOT_MAP), nullptr);
    EXPECT_EQ(Zest::gLevelMapName, "DATA\\MAPS\\map1-2.map");
    EXPECT_FALSE(Zest::gIsBonusLevel);
    EXPECT_FALSE(Zest::gIsWorldEnd);
}

// A key that is already down when the statistics or the map come up was
// pressed for the screen before: the Space of the jump into the exit does
// not press "Next" on the statistics when it is let go, and the Enter held
// through the statistics' fade-out does not start a level on the map. A
// new press of the same key acts on each.
TEST_F(LevelUpTest, AKeyHeldFromTheScreenBeforeIsNoPressOnTheStatisticsOrTheMap)
{
    cGame* game = nullptr;
    ASSERT_NO_FATAL_FAILURE(WinTheFirstLevelBeforeTheRealMap(game));
    KeyDown(plat::VK_SPACE_);  // the jump, held
    for (int i = 0; i < 800 && Dialog() == nullptr; ++i)
        ASSERT_TRUE(UpdateOnly(1));
    CLevelUp* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    for (int i = 0; i < 200 && dialog->mFade.direction != 0; ++i)
        ASSERT_TRUE(UpdateOnly(1));
    KeyDown(plat::VK_SPACE_);  // the key's repeat
    EXPECT_FALSE(dialog->mHurry);
    KeyUp(plat::VK_SPACE_);
    EXPECT_EQ(dialog->mPendingCommand, "");
    ASSERT_TRUE(UpdateOnly(1));
    ASSERT_EQ(Dialog(), dialog);
    // Pressed anew, Space acts.
    KeyDown(plat::VK_SPACE_);
    EXPECT_TRUE(dialog->mHurry);
    KeyUp(plat::VK_SPACE_);
    EXPECT_EQ(dialog->mPendingCommand, "btnNextLevel");

    KeyDown(plat::VK_RETURN_);  // held while the map comes
    RunUntilShown(Zest::SLOT_MAP);
    auto* map = dynamic_cast<Zest::CMapMenu*>(Screen(Zest::SLOT_MAP));
    ASSERT_NE(map, nullptr);
    ASSERT_TRUE(UpdateOnly(1));
    KeyUp(plat::VK_RETURN_);
    EXPECT_FALSE(map->mStartPending);
    for (int i = 0; i < 300; ++i)
        ASSERT_TRUE(UpdateOnly(1));
    EXPECT_EQ(Screen(Zest::SLOT_LOAD_LEVEL), nullptr);
    EXPECT_EQ(Screen(Zest::SLOT_MAP), map);
    KeyDown(plat::VK_RETURN_);
    KeyUp(plat::VK_RETURN_);
    EXPECT_TRUE(map->mStartPending);
}

// The game screen's end of a level opens the program's own dialog through
// the maker that the screens' registration installs.
TEST_F(LevelUpTest, TheGameScreenOpensTheStatisticsDialog)
{
    cGame* game = Play(1, 2);
    ASSERT_NE(game, nullptr);
    game->mEndState = Zest::EndLevelUp;
    for (auto& group : game->mLetterGroups)
        group.letters.clear();
    game->Update();
    CLevelUp* dialog = Dialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_FALSE(dialog->mBonus);
    EXPECT_EQ(dialog->mOwner, nullptr);
    EXPECT_EQ(dialog->mFade.direction, -1);
    EXPECT_TRUE(mLevelUps.empty());  // not the fixture's stand-in
}

} // namespace
} // namespace gamescreentest

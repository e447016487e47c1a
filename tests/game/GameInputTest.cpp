// The game screen's input: the player's keys to the hero's control slots,
// the press edge, Escape and the in-game menu, the mouse, the buttons and
// the typed words.
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <string>

#include "game/dialogs/BaseDialog.h"
#include "game/dialogs/GameDialogs.h"
#include "game/play/Game.h"
#include "game/play/StoryState.h"
#include "game/screens/GameApp.h"
#include "game/screens/Music.h"
#include "game/ui/ObjButton.h"
#include "tests/game/GameScreenFixture.h"

namespace gamescreentest {
namespace {

using Zest::cGame;
using Zest::TypedWordBuffer;

class GameInputTest : public GameScreenTest {
protected:
    // A player at world 1, level 2 with the default keys, the level with
    // its hero, and the game screen after its first update.
    cGame* Start()
    {
        BootWith();
        AddPlayer();
        cGame* game = MakeGame();
        if (game != nullptr)
            Update(game);
        return game;
    }

    static const cHeroKeySlot& Slot(cGame* game, int slot) { return HeroOf(game)->mControls.keys[slot]; }

    static void Type(cGame* game, const std::string& text)
    {
        for (char c : text)
            game->KeyChar(static_cast<unsigned char>(c));
    }

    bool MenuOpen() const { return mApp->FindDialog(Zest::DIALOG_GAME) != nullptr; }
};

// --- keys --------------------------------------------------------------------------------

struct KeyCase {
    int profileIndex;  // left, right, up, down, jump, slink, walk
    int slot;          // the hero's control slot it fills
    bool direction;    // takes the steering back from the mouse
};

const KeyCase kKeyCases[] = {
    {0, kKeyLeft, true},  {1, kKeyRight, true},   {2, kKeyUp, true},   {3, kKeyDown, true},
    {4, kKeyJump, false}, {5, kKeyAction, false}, {6, kKeyWalk, false},
};

TEST_F(GameInputTest, EachProfileKeyFillsItsControlSlotWithDefaultAndReboundKeys)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(HeroOf(game), nullptr);
    cProfile& profile = game->Profile();
    const uint32_t defaults[kProfileKeyCount] = {37, 39, 38, 40, 32, 17, 16};
    for (int i = 0; i < kProfileKeyCount; ++i)
        ASSERT_EQ(profile.keys[i], defaults[i]);
    const uint32_t rebound[kProfileKeyCount] = {'A', 'D', 'W', 'S', 'K', 'J', 'L'};

    for (const uint32_t* keys : {defaults, rebound}) {
        for (int i = 0; i < kProfileKeyCount; ++i)
            profile.keys[i] = keys[i];
        for (const KeyCase& c : kKeyCases) {
            SCOPED_TRACE(testing::Message() << "key " << keys[c.profileIndex] << " slot " << c.slot);
            // The mouse steers first; a direction key takes the steering back.
            game->OnMouseDown(10, 10, 1);
            game->OnMouseUp(10, 10, 1);
            ASSERT_EQ(HeroOf(game)->mControls.keyboardMode, 0);
            Update(game, 3);
            const uint32_t downTime = game->mGameTime;

            game->KeyDown(static_cast<int32_t>(keys[c.profileIndex]));
            EXPECT_EQ(Slot(game, c.slot).down, 1);
            EXPECT_EQ(Slot(game, c.slot).pressTime, downTime);
            EXPECT_EQ(HeroOf(game)->mControls.keyboardMode, c.direction ? 1 : 0);
            for (int other = 0; other < kKeySlotCount; ++other) {
                if (other != c.slot) {
                    EXPECT_EQ(Slot(game, other).down, 0) << "slot " << other;
                }
            }

            Update(game, 2);
            game->KeyUp(static_cast<int32_t>(keys[c.profileIndex]));
            EXPECT_EQ(Slot(game, c.slot).down, 0);
            EXPECT_EQ(Slot(game, c.slot).pressTime, downTime + 20);
        }
    }

    // After rebinding, the old default keys fill nothing.
    game->KeyDown(37);
    game->KeyDown(32);
    for (int slot = 0; slot < kKeySlotCount; ++slot)
        EXPECT_EQ(Slot(game, slot).down, 0) << "slot " << slot;
}

TEST_F(GameInputTest, APressCountsOnceWhileAKeyIsHeld)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    EXPECT_FALSE(game->mPressed);

    game->KeyDown(32);
    EXPECT_TRUE(game->mPressed);
    EXPECT_TRUE(game->mKeyHeld);
    Update(game);
    EXPECT_FALSE(game->mPressed);
    // The key repeats while held: no new press.
    game->KeyDown(32);
    game->KeyDown(32);
    EXPECT_FALSE(game->mPressed);
    // Another key going down while the first is held is no new press either.
    game->KeyDown(37);
    EXPECT_FALSE(game->mPressed);

    // Any key going up ends the hold; the next key down, even one bound to
    // nothing, is a press.
    game->KeyUp('Q');
    EXPECT_FALSE(game->mKeyHeld);
    game->KeyDown('Q');
    EXPECT_TRUE(game->mPressed);
    Update(game);

    // A mouse button is a press too, and its release ends the hold.
    game->KeyUp('Q');
    game->OnMouseDown(50, 60, 1);
    EXPECT_TRUE(game->mPressed);
    Update(game);
    game->OnMouseDown(50, 60, 1);
    EXPECT_FALSE(game->mPressed);
    game->OnMouseUp(50, 60, 1);
    EXPECT_FALSE(game->mKeyHeld);
}

TEST_F(GameInputTest, EscapeOpensTheGameMenuUnlessItIsBoundToAnAction)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    mApp->SetCursorKind(11);

    game->KeyDown(27);
    ASSERT_TRUE(MenuOpen());
    auto* menu = dynamic_cast<Zest::CDialogGameMenu*>(mApp->FindDialog(Zest::DIALOG_GAME));
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->mFromSlot, Zest::SLOT_GAME);
    EXPECT_EQ(Zest::gGamePaused, 1);
    EXPECT_EQ(mApp->mCursorKind, 0);
    // The press is kept while the paused screen does not update: it
    // confirms a waiting message once the menu is gone.
    EXPECT_TRUE(game->mPressed);
    Update(game);
    EXPECT_TRUE(game->mPressed);
    menu->Close();
    Zest::gGamePaused = 0;
    mApp->ProcessDeferredDeletes();
    ASSERT_FALSE(MenuOpen());

    // Escape as the jump key jumps and opens nothing.
    game->KeyUp(27);
    game->Profile().keys[4] = 27;
    game->KeyDown(27);
    EXPECT_FALSE(MenuOpen());
    EXPECT_EQ(Slot(game, kKeyJump).down, 1);
}

// --- mouse -------------------------------------------------------------------------------

struct ButtonCase {
    int clickCount;
    int slot;  // -1: no slot
};

const ButtonCase kButtonCases[] = {
    {1, kKeyJumpButton}, {2, kKeyJumpButton}, {-1, kKeyActionButton}, {-2, kKeyActionButton},
    {0, -1},             {3, -1},             {-3, -1},
};

TEST_F(GameInputTest, MouseButtonsFillTheirSlotsByClickCount)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    int x = 100;
    for (const ButtonCase& c : kButtonCases) {
        SCOPED_TRACE(c.clickCount);
        Update(game);
        const uint32_t time = game->mGameTime;
        game->KeyDown(37);  // the keyboard steers
        game->KeyUp(37);
        game->OnMouseDown(x, 200, c.clickCount);
        EXPECT_EQ(game->mMousePos[0], x);
        EXPECT_EQ(game->mMousePos[1], 200);
        // Any button takes the steering to the mouse.
        EXPECT_EQ(HeroOf(game)->mControls.keyboardMode, 0);
        for (int slot = 0; slot < kKeySlotCount; ++slot) {
            if (slot == kKeyLeft)
                continue;
            EXPECT_EQ(Slot(game, slot).down, slot == c.slot ? 1 : 0) << "slot " << slot;
        }
        if (c.slot >= 0) {
            EXPECT_EQ(Slot(game, c.slot).pressTime, time);
        }
        game->OnMouseUp(x + 5, 210, c.clickCount);
        EXPECT_EQ(game->mMousePos[0], x + 5);
        EXPECT_EQ(game->mMousePos[1], 210);
        EXPECT_FALSE(game->mKeyHeld);
        if (c.slot >= 0) {
            EXPECT_EQ(Slot(game, c.slot).down, 0);
        }
        x += 10;
    }
}

TEST_F(GameInputTest, MouseMovesAreStoredExceptOverTheMenuButton)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    // In the widget manager, as the level-loading screen puts it: its
    // buttons take the pointer.
    mApp->mWidgetManager->AddWidget(game);
    game->MouseMove(120, 130);
    EXPECT_EQ(game->mMousePos[0], 120);
    EXPECT_EQ(game->mMousePos[1], 130);
    game->MouseDrag(140, 150);
    EXPECT_EQ(game->mMousePos[0], 140);
    EXPECT_EQ(game->mMousePos[1], 150);

    // Over the menu button (700, 0, 100 x 40) the pointer aims at the
    // button and the hero's pointer stays where it was.
    game->MouseMove(750, 20);
    auto* button = dynamic_cast<sObjButton*>(game->btnMenu);
    ASSERT_NE(button, nullptr);
    ASSERT_EQ(button->mState, sObjButton::kOver);
    EXPECT_EQ(game->mMousePos[0], 140);
    EXPECT_EQ(game->mMousePos[1], 150);
    game->MouseMove(300, 300);
    EXPECT_EQ(game->mMousePos[0], 300);
}

// --- buttons -------------------------------------------------------------------------------

TEST_F(GameInputTest, TheMenuButtonOpensTheMenuAndOtherNamesDoNothing)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsStoryActive());
    game->OnClick("btnSkip");
    game->OnClick("btnmenu");
    game->OnClick("btnMenu ");
    EXPECT_FALSE(MenuOpen());
    game->OnClick("btnMenu");
    EXPECT_TRUE(MenuOpen());
}

TEST_F(GameInputTest, WhileAStoryRunsOnlyTheSkipButtonActsAndHintsWait)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    ASSERT_NE(gStoryState, nullptr);
    gStoryState->lines = {StoryLine{"Hello there", "", 800}, StoryLine{"Bye", "", 400}};
    gStoryState->current = 0;
    gStoryState->state = StoryShowing;
    ASSERT_TRUE(game->IsStoryActive());

    game->ShowHint("hint_jump");
    EXPECT_FALSE(game->mTutorial.pending.has_value());
    game->OnClick("btnMenu");
    EXPECT_FALSE(MenuOpen());
    game->OnClick("btnSkip");
    EXPECT_EQ(gStoryState->current, 2u);
    EXPECT_EQ(gStoryState->state, StoryChanging);

    // Once the story is over the skip button does nothing.
    gStoryState->state = StoryDone;
    EXPECT_FALSE(game->IsStoryActive());
    gStoryState->current = 0;
    game->OnClick("btnSkip");
    EXPECT_EQ(gStoryState->current, 0u);
    game->ShowHint("hint_jump");
    EXPECT_TRUE(game->mTutorial.pending.has_value());
}

// --- typed words ---------------------------------------------------------------------------

TEST_F(GameInputTest, TypedWordsWorkInsideLongerTextAreCaseSensitiveAndEmptyTheBuffer)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    game->mScore = 7;

    Type(game, "QZCASH qzCash");
    EXPECT_EQ(game->mScore, 7);
    Type(game, "hello qzcash");
    EXPECT_EQ(game->mScore, 100007);
    EXPECT_EQ(TypedWordBuffer::Contents(), "");
    Type(game, "x");
    EXPECT_EQ(TypedWordBuffer::Contents(), "x");

    // "qzimm" switches invulnerability on and off again.
    gGodMode = 0;
    Type(game, "abqzimm");
    EXPECT_EQ(gGodMode, 1);
    Type(game, "qzimm");
    EXPECT_EQ(gGodMode, 0);

    for (int track = 1; track <= 5; ++track) {
        Type(game, "zzqzmusic" + std::to_string(track));
        EXPECT_EQ(Zest::gMusicTrack, track);
        EXPECT_EQ(TypedWordBuffer::Contents(), "");
    }

    ASSERT_EQ(HeroOf(game)->mWinState, 0);
    Type(game, "qzadvance");
    EXPECT_NE(HeroOf(game)->mWinState, 0);
}

TEST_F(GameInputTest, TheTypedWordBufferKeepsItsLastSixteenCharacters)
{
    TypedWordBuffer::Clear();
    for (int i = 0; i < 1000; ++i)
        TypedWordBuffer::Append('a' + i % 26);
    EXPECT_EQ(TypedWordBuffer::Contents().size(), TypedWordBuffer::kTypedWordKeep);
    // The 1000th letter was 'l'.
    EXPECT_EQ(TypedWordBuffer::Contents(), "wxyzabcdefghijkl");
    // The longest word still fits behind what was typed before.
    for (char c : std::string("qzadvance"))
        TypedWordBuffer::Append(c);
    EXPECT_TRUE(TypedWordBuffer::EndsWith("qzadvance"));
    EXPECT_EQ(TypedWordBuffer::Contents(), "");
    EXPECT_FALSE(TypedWordBuffer::EndsWith("qzadvance"));
}

TEST_F(GameInputTest, CashAndFreeHoldTheScoreAtTheLargestThirtyTwoBitValue)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    game->mScore = INT_MAX - 5;
    Type(game, "qzcash");
    EXPECT_EQ(game->mScore, INT_MAX);
    game->mScore = INT_MAX - 999999;
    Type(game, "qzfree");
    EXPECT_EQ(game->mScore, INT_MAX);
}

TEST_F(GameInputTest, FreeOpensTheWorldsAndGivesStarsAndScore)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    game->mScore = 10;
    const int32_t stars = game->mLuckyStarsCollected;
    Type(game, "qzfree");
    const cProfile& profile = game->Profile();
    EXPECT_EQ(profile.maxWorld, 5);
    EXPECT_EQ(profile.maxLevel, 10);
    for (int world = 0; world < kWorldCount; ++world) {
        for (int level = 0; level < kLevelsPerWorld; ++level) {
            const bool set = world <= 4 && level <= 6;
            EXPECT_EQ(profile.LevelEntryAt(world, level)->starBits, set ? 7u : 0u) << world << "-" << level;
        }
    }
    EXPECT_EQ(game->mScore, 1000010);
    EXPECT_EQ(game->mLuckyStarsCollected, stars + 60);
}

} // namespace
} // namespace gamescreentest

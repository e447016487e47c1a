#include <algorithm>

#include "media/images/Graphics.h"
#include "tests/game/GameAppFixture.h"
#include "tests/media/RecordingImage.h"

using gameapptest::GameAppTest;
using gameapptest::StandIn;
using gameapptest::StandInScreen;

namespace {

class ScreenSlotsTest : public GameAppTest {
protected:
    // Stand-in screens in every slot a switch makes (not 15, the game
    // screen, which the loading screens make), counting their makings;
    // booted, with the first screen's fade-in over.
    void BootWithStandIns()
    {
        for (int slot = 0; slot < Zest::SLOT_GAME; ++slot) {
            Zest::SetScreenMaker(slot, [this, slot](Zest::GameApp&, int32_t from) -> Zest::Widget* {
                ++mMade[slot];
                return new StandInScreen("mnMainMenu", from);
            });
        }
        Zest::SetScreenMaker(Zest::SLOT_GAME, StandIn("mnMainMenu"));
        Boot(gameapptest::SmallWindow());
        // Boot has already run one of the 51 updates, so 50 remain. A failed ASSERT here leaves
        // only this helper, and the calling test goes on.
        ASSERT_EQ(RunUntilFadeDone(), 50);
    }

    // The cast is unchecked: use it only for slots below SLOT_GAME, whose makers in
    // BootWithStandIns return a StandInScreen. An empty slot gives null.
    StandInScreen* StandInAt(int slot) { return static_cast<StandInScreen*>(Screen(slot)); }

    // Counts by pointer, so a screen added twice shows up as 2.
    int CountInManager(Zest::Widget* widget) const
    {
        const auto& widgets = mApp->mWidgetManager->mWidgets;
        return static_cast<int>(std::count(widgets.begin(), widgets.end(), widget));
    }
    // The end of the manager's list counts as the front and its beginning as the back. The list
    // must not be empty.
    bool FadeInFront() const { return mApp->mWidgetManager->mWidgets.back() == mApp->mFade; }
    bool FadeAtBack() const { return mApp->mWidgetManager->mWidgets.front() == mApp->mFade; }
    Zest::Widget* Focus() const { return mApp->mWidgetManager->mFocusWidget; }

    // Puts the screen of a slot up at once, as if the run had got there.
    void GoTo(int slot)
    {
        // Read before the game screen is made, because making it fills slot 15 while the old
        // screen is still in its own slot.
        int current = CurrentScreen();
        if (slot == Zest::SLOT_GAME) {
            // CreateGameScreen fills the slot but does not add the widget, and a switch to a
            // filled slot adds nothing, so it is added here.
            Zest::Widget* game = Zest::CreateGameScreen(*mApp);
            ASSERT_NE(game, nullptr);
            mApp->mWidgetManager->AddWidget(game);
        }
        Zest::SwitchScreen(current, mApp.get(), slot);
        ASSERT_EQ(CurrentScreen(), slot);
    }

    // Indexed by slot. The game slot stays at 0, since its maker does not count.
    int mMade[Zest::kScreenSlotCount] = {};
};

TEST_F(ScreenSlotsTest, TheFirstScreenFadesInFromBlackAndTakesTheFocus)
{
    BootWithStandIns();
    // Boot ran one update: 51 in all, from 255 down in steps of 5.
    EXPECT_EQ(Zest::gFadeAlpha, 0);
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_DONE);
    EXPECT_TRUE(FadeAtBack());
    EXPECT_EQ(Focus(), Screen(Zest::SLOT_SPLASH));
    EXPECT_TRUE(Zest::GameFadeDone());
    EXPECT_TRUE(Zest::ScreenFadeDone());
}

TEST_F(ScreenSlotsTest, AWholeChangeOfScreenDarkensFiftyOneUpdatesAndLightensFiftyOne)
{
    BootWithStandIns();
    Zest::Widget* splash = Screen(Zest::SLOT_SPLASH);
    Zest::FadeToScreen(Zest::SLOT_SPLASH, mApp.get(), Zest::SLOT_MAIN_MENU);
    // The fade comes to the front in the call itself, before any update has run.
    EXPECT_TRUE(FadeInFront());
    EXPECT_FALSE(Zest::GameFadeDone());
    for (int n = 1; n <= 50; ++n) {
        ASSERT_TRUE(Tick(1));
        ASSERT_EQ(Zest::gFadeAlpha, 5 * n);
        // The old screen stays under the darkening until full black.
        ASSERT_EQ(Screen(Zest::SLOT_SPLASH), splash);
        ASSERT_EQ(Screen(Zest::SLOT_MAIN_MENU), nullptr);
    }
    // 50 updates gave 250. This one reaches 255 and makes the switch in the same update.
    ASSERT_TRUE(Tick(1));
    EXPECT_EQ(Zest::gFadeAlpha, 255);
    EXPECT_EQ(Screen(Zest::SLOT_SPLASH), nullptr);
    Zest::Widget* menu = Screen(Zest::SLOT_MAIN_MENU);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(StandInAt(Zest::SLOT_MAIN_MENU)->mFrom, Zest::SLOT_SPLASH);
    EXPECT_EQ(menu->mWidth, 320);
    EXPECT_EQ(menu->mHeight, 240);
    EXPECT_EQ(CountInManager(menu), 1);
    // The menu was added in this update, yet the fade is still in front of it, so the new screen
    // starts under full black.
    EXPECT_TRUE(FadeInFront());
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_IN);

    for (int n = 1; n <= 50; ++n) {
        ASSERT_TRUE(Tick(1));
        ASSERT_EQ(Zest::gFadeAlpha, 255 - 5 * n);
        // The focus is held back until the fade has finished, so the new screen gets no keys while
        // it is still dark.
        ASSERT_NE(Focus(), menu);
    }
    ASSERT_TRUE(Tick(1));
    EXPECT_EQ(Zest::gFadeAlpha, 0);
    EXPECT_EQ(mApp->mFade->mState, Zest::FADE_DONE);
    EXPECT_TRUE(FadeAtBack());
    EXPECT_EQ(Focus(), menu);

    // The new screen hears Enter at once.
    KeyDown(13);
    EXPECT_EQ(StandInAt(Zest::SLOT_MAIN_MENU)->mKeys, (std::vector<int32_t>{13}));
    EXPECT_EQ(mMade[Zest::SLOT_MAIN_MENU], 1);
}

TEST_F(ScreenSlotsTest, ASecondFadeToScreenTakesOverFromTheCurrentAlpha)
{
    BootWithStandIns();
    Zest::FadeToScreen(Zest::SLOT_SPLASH, mApp.get(), Zest::SLOT_MAIN_MENU);
    ASSERT_TRUE(Tick(20));
    ASSERT_EQ(Zest::gFadeAlpha, 100);
    Zest::FadeToScreen(Zest::SLOT_SPLASH, mApp.get(), Zest::SLOT_GAME_OVER);
    // The second call keeps the alpha of 100: 155 are left, which takes 31 updates. A restart from
    // 0 would need 51.
    ASSERT_TRUE(Tick(30));
    EXPECT_EQ(Zest::gFadeAlpha, 250);
    EXPECT_EQ(Screen(Zest::SLOT_GAME_OVER), nullptr);
    ASSERT_TRUE(Tick(1));
    EXPECT_NE(Screen(Zest::SLOT_GAME_OVER), nullptr);
    EXPECT_EQ(mMade[Zest::SLOT_MAIN_MENU], 0);

    // During the fade-in too: darkening again from where it is.
    ASSERT_TRUE(Tick(10));
    // 255 less 10 steps of 5. Darkening again from 205 needs 10 updates, so after 9 the alpha is
    // 250 and the map is not yet made.
    ASSERT_EQ(Zest::gFadeAlpha, 205);
    Zest::FadeToScreen(Zest::SLOT_GAME_OVER, mApp.get(), Zest::SLOT_MAP);
    EXPECT_TRUE(FadeInFront());
    ASSERT_TRUE(Tick(9));
    EXPECT_EQ(Zest::gFadeAlpha, 250);
    EXPECT_EQ(Screen(Zest::SLOT_MAP), nullptr);
    ASSERT_TRUE(Tick(1));
    EXPECT_NE(Screen(Zest::SLOT_MAP), nullptr);
    EXPECT_EQ(Screen(Zest::SLOT_GAME_OVER), nullptr);
}

TEST_F(ScreenSlotsTest, OfTwoFadesAskedInOneUpdateOnlyTheSecondCounts)
{
    BootWithStandIns();
    Zest::FadeToScreen(Zest::SLOT_SPLASH, mApp.get(), Zest::SLOT_MAIN_MENU);
    Zest::FadeToScreen(Zest::SLOT_SPLASH, mApp.get(), Zest::SLOT_MAP);
    // 51 updates down and 51 up: the replaced request adds no time of its own.
    ASSERT_EQ(RunUntilFadeDone(), 102);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAP);
    EXPECT_EQ(mMade[Zest::SLOT_MAIN_MENU], 0);
    EXPECT_EQ(mMade[Zest::SLOT_MAP], 1);
}

TEST_F(ScreenSlotsTest, ASwitchToAFilledSlotMakesAndAddsNothing)
{
    BootWithStandIns();
    Zest::Widget* game = Zest::CreateGameScreen(*mApp);
    ASSERT_NE(game, nullptr);
    // Making the game screen is enough to fill its slot; the manager learns of it only through
    // AddWidget below.
    EXPECT_EQ(Screen(Zest::SLOT_GAME), game);
    mApp->mWidgetManager->AddWidget(game);
    // The finished fade lies at the back and the game was just added, so the fade has to come
    // forward again before it can cover anything.
    EXPECT_FALSE(FadeInFront());
    Zest::FadeToScreen(Zest::SLOT_SPLASH, mApp.get(), Zest::SLOT_GAME);
    ASSERT_TRUE(Tick(51));
    EXPECT_EQ(Screen(Zest::SLOT_GAME), game);
    EXPECT_EQ(CountInManager(game), 1);
    EXPECT_TRUE(FadeInFront());
    EXPECT_EQ(Screen(Zest::SLOT_SPLASH), nullptr);
    ASSERT_EQ(RunUntilFadeDone(), 51);
    EXPECT_EQ(Focus(), game);
}

TEST_F(ScreenSlotsTest, SlotSixteenStopsTheMusicAndEndsTheRunWithoutFadingIn)
{
    BootWithStandIns();
    GoTo(Zest::SLOT_MAIN_MENU);
    // Cleared so that the first call recorded afterwards is one that the way to slot 16 caused.
    MusicCalls().clear();
    Zest::FadeToScreen(Zest::SLOT_MAIN_MENU, mApp.get(), Zest::SLOT_QUIT);
    // At 250 the run and the music are still untouched; both end only in the update that reaches
    // full black.
    ASSERT_TRUE(Tick(50));
    EXPECT_FALSE(mApp->mShutdown.load());
    EXPECT_TRUE(MusicCalls().empty());
    ASSERT_TRUE(Tick(1));
    EXPECT_TRUE(mApp->mShutdown.load());
    ASSERT_FALSE(MusicCalls().empty());
    EXPECT_EQ(MusicCalls().front(), "outall stop 0.005");
    EXPECT_EQ(Zest::gMusicTrack, -1);
    for (int slot = 0; slot < Zest::kScreenSlotCount; ++slot)
        EXPECT_EQ(Screen(slot), nullptr) << slot;
    EXPECT_EQ(Zest::gFadeAlpha, 255);
    // The loop has ended: no update lightens the black again.
    EXPECT_FALSE(Tick(1));
    EXPECT_EQ(Zest::gFadeAlpha, 255);
}

TEST_F(ScreenSlotsTest, ASlotWithoutAScreenYetShowsNothingAndSaysSoOnce)
{
    BootWithStandIns();
    Zest::SetScreenMaker(Zest::SLOT_SHOP, nullptr);
    Zest::FadeToScreen(Zest::SLOT_SPLASH, mApp.get(), Zest::SLOT_SHOP);
    ASSERT_TRUE(Tick(50));
    // Capturing starts after 50 updates, so only the output of the switching update is counted.
    // One newline means one message.
    testing::internal::CaptureStderr();
    ASSERT_TRUE(Tick(1));
    const std::string said = testing::internal::GetCapturedStderr();
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    EXPECT_NE(said.find("12"), std::string::npos) << said;
    EXPECT_EQ(CurrentScreen(), -1);
    // The old screen is gone and no new one came, but the fade still lightens in its 51 updates
    // and the application runs on.
    EXPECT_EQ(RunUntilFadeDone(), 51);
    EXPECT_FALSE(mApp->mShutdown.load());
}

TEST_F(ScreenSlotsTest, TheFadeDrawsAWindowOfBlackAtItsAlphaUntilItIsDone)
{
    BootWithStandIns();
    testsupport::RecordingImage target(320, 240);
    Zest::Graphics g(&target);
    mApp->mFade->Draw(&g);
    EXPECT_TRUE(target.mCalls.empty());  // done: nothing
    Zest::FadeToScreen(Zest::SLOT_SPLASH, mApp.get(), Zest::SLOT_MAIN_MENU);
    ASSERT_TRUE(Tick(3));
    mApp->mFade->Draw(&g);
    // Three updates give an alpha of 15, which is 0f in the top byte of the colour. The rest is
    // black, and the rectangle is the whole window.
    EXPECT_EQ(target.mCalls, (std::vector<std::string>{"FillRect 0,0,320,240 0f000000 m0"}));
}

// The changes of screen this program makes so far, each from its screen to
// the next through the fade; the maker hears where the switch came from
// (the shop's asks whether it was the main menu).
TEST_F(ScreenSlotsTest, TheRowsOfTheFlowBetweenScreensSwitchAsTheyAsk)
{
    struct Row {
        int from;
        int to;
    };
    const Row rows[] = {
        {Zest::SLOT_SPLASH, Zest::SLOT_LOADING},       // all splash pictures shown
        {Zest::SLOT_LOADING, Zest::SLOT_MAIN_MENU},    // continue after loading
        {Zest::SLOT_LOADING, Zest::SLOT_GAME},         // the same in test mode
        {Zest::SLOT_MAIN_MENU, Zest::SLOT_INTRO_STORY},  // a new player's first start
        {Zest::SLOT_MAIN_MENU, Zest::SLOT_MAP},        // start otherwise
        {Zest::SLOT_MAIN_MENU, Zest::SLOT_SHOP},       // the shop button
        {Zest::SLOT_LOAD_LEVEL, Zest::SLOT_GAME},      // play after the level loaded
        {Zest::SLOT_GAME_OVER, Zest::SLOT_LOAD_LEVEL},  // play the level again
        {Zest::SLOT_GAME_OVER, Zest::SLOT_MAP},        // no
        {Zest::SLOT_GAME, Zest::SLOT_MAIN_MENU},       // the in-game menu's way out
        {Zest::SLOT_SHOP, Zest::SLOT_MAIN_MENU},
    };
    BootWithStandIns();
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to));
        // All rows share one application, so this switches away from whatever screen the row
        // before left up.
        GoTo(row.from);
        // Cleared after GoTo, which may itself have made the from screen through a counting maker.
        std::fill(std::begin(mMade), std::end(mMade), 0);
        Zest::Widget* game = nullptr;
        if (row.to == Zest::SLOT_GAME) {
            game = Zest::CreateGameScreen(*mApp);  // made first by the loading screens
            mApp->mWidgetManager->AddWidget(game);
        }
        Zest::FadeToScreen(row.from, mApp.get(), row.to);
        ASSERT_EQ(RunUntilFadeDone(1000, false), 102);
        EXPECT_EQ(CurrentScreen(), row.to);
        EXPECT_EQ(Screen(row.from), nullptr);
        EXPECT_EQ(Focus(), Screen(row.to));
        // The game slot is compared by pointer, because its screen is made outside the counting
        // makers and records no from.
        if (game != nullptr) {
            EXPECT_EQ(Screen(row.to), game);
        } else {
            EXPECT_EQ(StandInAt(row.to)->mFrom, row.from);
            EXPECT_EQ(mMade[row.to], 1);
        }
    }
}

} // namespace

/*
 * Keeps the application's screens in a table of slots and moves between them behind a black fade.
 * RegisterGameScreens fills a table of makers, and FadeToScreen records the two slots on the
 * application's CFade. The fade's Update then raises gFadeAlpha step by step, calls SwitchScreen
 * at full black and lowers it again. SwitchScreen deletes the old screen before it asks the maker
 * for the new one, so the makers must be registered before the first switch. The app's mScreens
 * array owns the screens.
 */
#include "game/screens/ScreenSlots.h"

#include <array>
#include <cstdio>

#include "core/widgets/WidgetManager.h"
#include "game/dialogs/LevelUp.h"
#include "game/map/MapMenu.h"
#include "game/play/Game.h"
#include "game/screens/GameApp.h"
#include "game/screens/GameOver.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/LoadingScreens.h"
#include "game/screens/MainMenu.h"
#include "game/screens/Music.h"
#include "game/screens/ShopMenu.h"
#include "game/screens/SlideMenu.h"
#include "game/screens/Splash.h"
#include "game/screens/WinMenu.h"
#include "media/Color.h"
#include "media/images/Graphics.h"
#include "world/SoundTable.h"

namespace Zest {

int32_t gFadeAlpha = 255;

namespace {

// Alpha change per update. From 0, fifty updates reach 250 and the next one switches at 255, so a
// full darkening takes 51 updates.
constexpr int32_t kFadeStep = 5;

std::array<ScreenMaker, kScreenSlotCount>& Makers()
{
    // Built on the first call, so a registration during static initialisation still finds a table.
    static std::array<ScreenMaker, kScreenSlotCount> makers;
    return makers;
}

bool IsSlot(int32_t slot)
{
    return slot >= 0 && slot < kScreenSlotCount;
}

void RemoveScreen(GameApp* app, int32_t slot)
{
    Widget* screen = app->mScreens[slot];
    if (screen == nullptr)
        return;
    // The slot is emptied before the widget is removed and deleted, so code run by either step
    // finds null here and not a dying screen.
    app->mScreens[slot] = nullptr;
    if (slot == SLOT_LOADING)
        app->mLoadingScreen = nullptr;
    if (app->mWidgetManager != nullptr)
        app->mWidgetManager->RemoveWidget(screen);
    delete screen;
}

// Makes a slot's screen through its maker; one line and null without one.
Widget* MakeScreen(GameApp& app, int32_t slot, int32_t from)
{
    const ScreenMaker& maker = Makers()[static_cast<size_t>(slot)];
    Widget* screen = maker ? maker(app, from) : nullptr;
    if (screen == nullptr)
        std::fprintf(stderr, "screen slot %d has no screen yet; nothing shown\n", static_cast<int>(slot));
    return screen;
}

} // namespace

void SetScreenMaker(int32_t slot, ScreenMaker maker)
{
    if (IsSlot(slot))
        Makers()[static_cast<size_t>(slot)] = std::move(maker);
}

const ScreenMaker& GetScreenMaker(int32_t slot)
{
    static const ScreenMaker none;
    return IsSlot(slot) ? Makers()[static_cast<size_t>(slot)] : none;
}

void RegisterGameScreens()
{
    // One line per screen of this program; the screens' own files provide
    // the classes.
    SetScreenMaker(SLOT_LOADING, [](GameApp& app, int32_t) -> Widget* {
        auto* screen = new CLoadingMenuGame();
        app.mLoadingScreen = screen;
        return screen;
    });
    SetScreenMaker(SLOT_SPLASH, [](GameApp&, int32_t) -> Widget* { return new cIntroSplash(); });
    // A level that cannot be played goes back to the screen that chose it:
    // the world map, or the main menu whose first start led through the
    // intro.
    SetScreenMaker(SLOT_LOAD_LEVEL, [](GameApp&, int32_t from) -> Widget* {
        return new CLoadLevel(from == SLOT_INTRO_STORY ? gLevelReturnSlot : static_cast<int32_t>(SLOT_MAP));
    });
    SetScreenMaker(SLOT_MAIN_MENU, [](GameApp&, int32_t) -> Widget* { return new CMainMenu(); });
    static const char* const kStoryScenes[] = {"scene", "diamond_red", "diamond_yellow", "diamond_green",
                                               "diamond_blue", "diamond_magenta"};
    // The scene is found by its distance from the intro slot: slot 5 takes entry 5 - 3 = 2,
    // "diamond_yellow", and goes on to the map, while slot 3 goes on to the level loader. The slot
    // range and the name array must change together.
    for (int32_t slot = SLOT_INTRO_STORY; slot <= SLOT_DIAMOND_MAGENTA; ++slot) {
        const int32_t next = slot == SLOT_INTRO_STORY ? SLOT_LOAD_LEVEL : SLOT_MAP;
        SetScreenMaker(slot, [slot, next](GameApp&, int32_t) -> Widget* {
            return new CSlideMenu("mnSlide", kStoryScenes[slot - SLOT_INTRO_STORY], slot, next);
        });
    }
    SetScreenMaker(SLOT_FINAL, [](GameApp&, int32_t) -> Widget* { return new CFinalMenu(); });
    SetScreenMaker(SLOT_GAME_OVER, [](GameApp&, int32_t) -> Widget* { return new CGameOver(); });
    SetScreenMaker(SLOT_MAP, [](GameApp&, int32_t) -> Widget* { return new CMapMenu("mnMapMenu"); });
    SetScreenMaker(SLOT_WIN, [](GameApp&, int32_t) -> Widget* { return new CWinMenu(); });
    // The shop opened from the main menu goes back there; from anywhere
    // else its menu button opens the in-game menu.
    SetScreenMaker(SLOT_SHOP, [](GameApp&, int32_t from) -> Widget* {
        return new CShopMenu("mnShop", from != SLOT_MAIN_MENU);
    });
    SetScreenMaker(SLOT_GAME, [](GameApp&, int32_t) -> Widget* {
        // The level globals are read when the game is made, not at registration, so they must be
        // set before then.
        auto* game = new cGame("mnGame", gIsFinalLevel, gIsWorldEnd, gLevelMapName, gIsBonusLevel);
        gCurrentGame = game;
        return game;
    });
    SetLevelUpMaker(MakeLevelUp);
}

void ClearScreenMakers()
{
    for (ScreenMaker& maker : Makers())
        maker = nullptr;
    SetLevelUpMaker(nullptr);
}

void DeleteScreen(GameApp* app, int32_t slot)
{
    if (app != nullptr && IsSlot(slot))
        RemoveScreen(app, slot);
}

Widget* CreateGameScreen(GameApp& app)
{
    // -1 means that no slot is being left. The new game is made before the old one is removed, so
    // when nothing could be made the old game stays in its slot.
    Widget* screen = MakeScreen(app, SLOT_GAME, -1);
    if (screen != nullptr) {
        RemoveScreen(&app, SLOT_GAME);
        app.mScreens[SLOT_GAME] = screen;
    }
    return screen;
}

void SwitchScreen(int32_t from, GameApp* app, int32_t to)
{
    if (app == nullptr || !IsSlot(to))
        return;
    // The old screen goes first, so when both slots are the same it is made afresh below. If the
    // maker then gives nothing, neither slot holds a screen.
    if (IsSlot(from))
        RemoveScreen(app, from);

    // A filled slot is taken as it stands, with no resize and no adding to the widget manager. A
    // game stored by CreateGameScreen is therefore not added here.
    if (app->mScreens[to] == nullptr) {
        if (to == SLOT_QUIT) {
            StopMusic();
            app->Shutdown();
            return;
        }
        Widget* screen = MakeScreen(*app, to, from);
        if (screen != nullptr) {
            app->mScreens[to] = screen;
            if (to == SLOT_LOADING)
                app->mLoadingScreen = dynamic_cast<CLoadingMenuGame*>(screen);
            screen->Resize(0, 0, app->mWidth, app->mHeight);
            if (app->mWidgetManager != nullptr)
                app->mWidgetManager->AddWidget(screen);
        }
    }
    if (app->mFade != nullptr && app->mWidgetManager != nullptr)
        app->mWidgetManager->BringToFront(app->mFade);
}

void FadeToScreen(int32_t from, GameApp* app, int32_t to)
{
    if (app == nullptr || app->mFade == nullptr)
        return;
    CFade* fade = app->mFade;
    fade->mFrom = from;
    fade->mTo = to;
    if (app->mWidgetManager != nullptr)
        app->mWidgetManager->BringToFront(fade);
    // gFadeAlpha is left alone, so a call at alpha 100 while the picture is lightening darkens
    // from 105 on.
    fade->mState = FADE_OUT;
}

void DeleteAllScreens(GameApp* app)
{
    if (app == nullptr)
        return;
    for (int32_t slot = 0; slot < kScreenSlotCount; ++slot)
        RemoveScreen(app, slot);
}

CFade::CFade(int32_t from, int32_t to) : mFrom(from), mTo(to)
{
}

CFade::~CFade() = default;

void CFade::Update()
{
    Widget::Update();
    GameApp* app = gGameApp;
    if (mState == FADE_OUT) {
        // At 250 the sum is no longer below 255, so that update sets full black and makes the
        // switch behind it.
        if (gFadeAlpha + kFadeStep < 255) {
            gFadeAlpha += kFadeStep;
        } else {
            gFadeAlpha = 255;
            // The switch may delete widgets the manager is walking; the
            // manager's own removal keeps its walk safe.
            SwitchScreen(mFrom, app, mTo);
            mState = FADE_IN;
        }
        MarkDirty();
    } else if (mState == FADE_IN) {
        if (gFadeAlpha - kFadeStep > 0) {
            gFadeAlpha -= kFadeStep;
        } else {
            mState = FADE_DONE;
            gFadeAlpha = 0;
            if (app != nullptr && app->mWidgetManager != nullptr) {
                // The finished fade goes behind the screens, and focus moves only if the target
                // slot really holds a screen.
                app->mWidgetManager->BringToBack(this);
                if (IsSlot(mTo) && app->mScreens[mTo] != nullptr)
                    app->mWidgetManager->SetFocus(app->mScreens[mTo]);
            }
        }
        MarkDirty();
    }
}

void CFade::Draw(Graphics* g)
{
    GameApp* app = gGameApp;
    if (app == nullptr || mState == FADE_DONE)
        return;
    g->SetColor(Color(0, 0, 0, gFadeAlpha));
    g->FillRect(0, 0, app->mWidth, app->mHeight);
}

bool GameFadeDone()
{
    GameApp* app = gGameApp;
    // Counts as done without a fade, so code that waits for it, such as the shop's tutorial, is
    // not held up for good.
    if (app == nullptr || app->mFade == nullptr)
        return true;
    return app->mFade->mState == FADE_DONE;
}

} // namespace Zest

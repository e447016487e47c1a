#include "game/screens/LoadingScreens.h"

#include "base/Strings.h"
#include "core/widgets/WidgetManager.h"
#include "game/play/Game.h"
#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "game/ui/ObjectBar.h"
#include "media/Color.h"
#include "media/images/Graphics.h"
#include "platform/window/MessageBox.h"
#include "world/level/LevelFile.h"

namespace Zest {

namespace {

constexpr int32_t kKeyEnter = 13;
constexpr int32_t kKeySpace = 32;
// One world picture per world, "sprLoading1" for world 0.
constexpr int32_t kWorldPictureCount = 5;

void SetObjectVisible(const sObjectVector& objects, const char* name, bool visible)
{
    if (sObject* object = FindLytObject(name, objects))
        object->SetVisible(visible);
}

sObjectBar* FindBar(const sObjectVector& objects, const char* name)
{
    return dynamic_cast<sObjectBar*>(FindLytObject(name, objects));
}

bool IsContinueKey(int32_t key)
{
    return key == kKeyEnter || key == kKeySpace;
}

} // namespace

// --- resource-loading screen ---------------------------------------------

CLoadingMenuGame::CLoadingMenuGame() : CBaseMenu("mnLoading")
{
    mBar = FindBar(mObjects, "loadingBar");
    mButton = FindLytObject("btnClickHere", mObjects);
    if (mButton != nullptr)
        mButton->SetVisible(false);
}

CLoadingMenuGame::~CLoadingMenuGame() = default;

void CLoadingMenuGame::Update()
{
    // The loading thread only publishes; the bar glides to the latest value
    // in its own update below.
    if (gGameApp != nullptr && gGameApp->mLoadingBarRedraw.exchange(false)) {
        if (mBar != nullptr)
            mBar->SetValue(gGameApp->mLoadingBarValue.load());
        MarkDirty();
    }

    CBaseMenu::Update();
    if (gLoadingState.load() == 1) {
        if (mButton != nullptr)
            mButton->SetVisible(true);
        SetObjectVisible(mObjects, "txtLoading", false);
        gLoadingState.store(2);
    }
}

void CLoadingMenuGame::KeyUp(int32_t key)
{
    CBaseMenu::KeyUp(key);
    if (IsContinueKey(key))
        Continue();
}

void CLoadingMenuGame::OnClick(std::string objectName)
{
    if (objectName == "btnClickHere")
        Continue();
}

void CLoadingMenuGame::Continue()
{
    // Until the screen offers to continue the loading thread still fills
    // the game's tables: a key released that early is ignored.
    if (mContinued || gLoadingState.load() != 2)
        return;
    mContinued = true;
    if (gTestMapName.empty()) {
        FadeToScreen(SLOT_LOADING, gGameApp, SLOT_MAIN_MENU);
        return;
    }
    gLevelMapName = gTestMapName;
    gIsFinalLevel = false;
    gIsWorldEnd = false;
    gIsBonusLevel = false;
    if (gGameApp == nullptr)
        return;
    Widget* game = CreateGameScreen(*gGameApp);
    if (game == nullptr || RefuseUnplayableLevel(*gGameApp, SLOT_LOADING, SLOT_MAIN_MENU))
        return;
    game->Resize(0, 0, mWidth, mHeight);
    if (gGameApp->mWidgetManager != nullptr)
        gGameApp->mWidgetManager->AddWidget(game);
    FadeToScreen(SLOT_LOADING, gGameApp, SLOT_GAME);
}

// --- level-loading screen ------------------------------------------------

CLoadLevel::CLoadLevel(int32_t returnSlot) : CBaseMenu("mnLoadLevel"), mReturnSlot(returnSlot)
{
    mBar = FindBar(mObjects, "sprBar");
    if (mBar != nullptr)
        mBar->mInteractive = false;
    SetObjectVisible(mObjects, "btnClickHere", false);
    mState = LOADLEVEL_WAITING;

    // Without a current player no world picture is shown.
    for (int32_t i = 1; i <= kWorldPictureCount; ++i) {
        const bool shown = gCurrentProfile != nullptr && i - 1 == gCurrentProfile->world;
        SetObjectVisible(mObjects, FormatString("sprLoading%d", i).c_str(), shown);
    }

    LoadTutorialPlate(mHintStyle, "tips");
    FillTutorialHint(gTutorialName, mHint);

    // The reader reports through slot 14, so a load while no level-loading
    // screen exists reports to nobody.
    SetLevelProgressHandler(&ReportLoadLevelProgress);
}

CLoadLevel::~CLoadLevel() = default;

void CLoadLevel::Update()
{
    CBaseMenu::Update();
    MarkDirty();
    if (mState == LOADLEVEL_WAITING && GameFadeDone()) {
        mState = LOADLEVEL_LOADING;
        // The whole level loads in here; SetProgress paints meanwhile.
        if (gGameApp != nullptr && CreateGameScreen(*gGameApp) != nullptr &&
            RefuseUnplayableLevel(*gGameApp, SLOT_LOAD_LEVEL, mReturnSlot)) {
            mState = LOADLEVEL_REFUSED;
            SetObjectVisible(mObjects, "btnClickHere", false);
        }
    }
}

void CLoadLevel::SetProgress(int32_t percent)
{
    if (mState != LOADLEVEL_LOADING)
        return;
    if (mBar != nullptr) {
        mBar->SetValue(static_cast<float>(percent * 0.01));
        mBar->Update(mUpdateCnt);
    }

    // The frame loop is blocked by the load: this is the only way the
    // screen changes until it ends.
    if (gAppBase != nullptr) {
        if (Image* screen = gAppBase->GetWidgetScreenImage()) {
            Graphics g(screen);
            Draw(&g);
            if (gAppBase->mDDInterface != nullptr)
                gAppBase->Redraw(nullptr);
        }
    }

    if (percent == 100) {
        mState = LOADLEVEL_LOADED;
        SetObjectVisible(mObjects, "txtLoading", false);
        SetObjectVisible(mObjects, "btnClickHere", true);
    }
}

void CLoadLevel::Draw(Graphics* g)
{
    CBaseMenu::Draw(g);
    g->SetColor(Color(255, 255, 255));
    g->SetTintImages(true);
    DrawTutorialHint(mHintStyle, mHint, g);
    g->SetTintImages(false);
}

void CLoadLevel::KeyUp(int32_t key)
{
    CBaseMenu::KeyUp(key);
    if (IsContinueKey(key))
        Continue();
}

void CLoadLevel::OnClick(std::string objectName)
{
    if (objectName == "btnClickHere")
        Continue();
}

void CLoadLevel::Continue()
{
    // The game screen exists only once the level has loaded: a key released
    // before is ignored.
    if (mContinued || mState != LOADLEVEL_LOADED || gGameApp == nullptr)
        return;
    Widget* game = gGameApp->mScreens[SLOT_GAME];
    if (game == nullptr)
        return;
    mContinued = true;
    game->Resize(0, 0, mWidth, mHeight);
    if (gGameApp->mWidgetManager != nullptr)
        gGameApp->mWidgetManager->AddWidget(game);
    FadeToScreen(SLOT_LOAD_LEVEL, gGameApp, SLOT_GAME);
}

std::string LevelErrorText(const std::string& levelFile, const std::string& reason)
{
    return "This level cannot be played.\n\n" + levelFile + ": " + reason;
}

bool RefuseUnplayableLevel(GameApp& app, int32_t from, int32_t back)
{
    auto* game = dynamic_cast<cGame*>(app.mScreens[SLOT_GAME]);
    if (game == nullptr || game->mLevelError.empty())
        return false;
    const std::string text = LevelErrorText(game->mLevelFile, game->mLevelError);
    // The screen goes before the box: nothing of the level is left to run
    // or draw behind it.
    DeleteScreen(&app, SLOT_GAME);
    app.MessageBoxNarrow(text, kLevelErrorCaption, plat::kMbOk | plat::kMbIconError);
    FadeToScreen(from, &app, back);
    return true;
}

void ReportLoadLevelProgress(int32_t percent)
{
    if (gGameApp == nullptr)
        return;
    if (auto* screen = dynamic_cast<CLoadLevel*>(gGameApp->mScreens[SLOT_LOAD_LEVEL]))
        screen->SetProgress(percent);
}

} // namespace Zest

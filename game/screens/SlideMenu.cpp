#include "game/screens/SlideMenu.h"

#include "core/app/ZestAppBase.h"
#include "game/dialogs/BaseDialog.h"
#include "game/dialogs/GameDialogs.h"
#include "game/play/SceneList.h"
#include "game/play/StoryState.h"
#include "game/screens/GameApp.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "media/Color.h"
#include "media/images/DrawMode.h"
#include "media/images/Graphics.h"
#include "world/ImageCache.h"

namespace Zest {

namespace {

constexpr const char* kStoryFolder = "DATA\\STORY\\";
constexpr const char* kFinalScenes = "DATA\\STORY\\final";
constexpr const char* kEpilogue[] = {"DATA\\STORY\\epilog0.ini", "DATA\\STORY\\epilog1.ini",
                                     "DATA\\STORY\\epilog2.ini"};

// The slides' own picture space; the window shows it from its top-left.
constexpr int32_t kSlideWidth = 800;
constexpr int32_t kSlideHeight = 600;

std::unique_ptr<SceneList> LoadScenes(const std::string& base)
{
    auto scenes = std::make_unique<SceneList>();
    LoadSceneList(*scenes, base.c_str());
    return scenes;
}

// The scenes go first, then every picture no one has locked: the slides'
// pictures are used nowhere else.
void FreeScenes(std::unique_ptr<SceneList>& scenes)
{
    if (scenes != nullptr)
        ClearSceneList(*scenes);
    scenes.reset();
    if (gImageCache != nullptr)
        gImageCache->PurgeUnlocked();
}

void DrawSlides(const SceneList& scenes, Graphics* g)
{
    g->SetDrawMode(DRAWMODE_NORMAL);
    g->SetTintImages(true);
    g->SetColor(Color(0, 0, 0, 255));
    g->FillRect(0, 0, kSlideWidth, kSlideHeight);
    DrawSceneList(scenes, g);
    g->SetTintImages(false);
}

bool EpilogueOver()
{
    return gStoryState == nullptr || gStoryState->IsStoryOver();
}

// The speakers enter as at a level's start; the slides' own bars stand
// where the story's bars would slide in, so only the timing shows.
void StartEpilogue(int32_t index)
{
    if (gStoryState == nullptr)
        return;
    gStoryState->lines.clear();
    gStoryState->LoadStory(kEpilogue[index]);
    gStoryState->StartStory(true, true);
}

} // namespace

// --- story slides ------------------------------------------------------------

CSlideMenu::CSlideMenu(const std::string& itemName, const std::string& sceneName, int32_t ownSlot, int32_t next)
    : CBaseMenu(itemName), mScenes(LoadScenes(kStoryFolder + sceneName)), mNext(next), mOwnSlot(ownSlot)
{
}

CSlideMenu::~CSlideMenu()
{
    FreeScenes(mScenes);
}

void CSlideMenu::Update()
{
    CBaseMenu::Update();
    if (gGamePaused != 0)
        return;
    UpdateSceneList(*mScenes);
    if (!mDone && mScenes->finished)
        Advance();
}

void CSlideMenu::Draw(Graphics* g)
{
    DrawSlides(*mScenes, g);
    CBaseMenu::Draw(g);
}

void CSlideMenu::OnClick(std::string name)
{
    if (name == "btnSkip") {
        Advance();
    } else if (name == "btnMenu") {
        // As the game screen's menu button: the arrow cursor, and the menu
        // pauses this screen while it is open.
        if (gAppBase != nullptr)
            gAppBase->SetCursorKind(0);
        auto* menu = new CDialogGameMenu("dlgGame", DIALOG_GAME, this, mOwnSlot);
        menu->Show();
    }
}

void CSlideMenu::Advance()
{
    // A skip after the scenes have finished (or a second skip) would step
    // the shop intro on and turn the fade away from the shop.
    if (mDone)
        return;
    mDone = true;
    cProfile* player = gCurrentProfile;
    if (mNext != SLOT_MAP) {
        FadeToScreen(mOwnSlot, gGameApp, mNext);
        return;
    }
    if (player != nullptr && player->shopIntroState == 0) {
        if (player->score >= kShopIntroScore) {
            FadeToScreen(mOwnSlot, gGameApp, SLOT_SHOP);
            player->shopIntroState = 1;
        } else {
            FadeToScreen(mOwnSlot, gGameApp, SLOT_MAP);
        }
        return;
    }
    if (player != nullptr && player->shopIntroState == 1)
        player->shopIntroState = 2;
    FadeToScreen(mOwnSlot, gGameApp, SLOT_MAP);
}

// --- ending ------------------------------------------------------------------

CFinalMenu::CFinalMenu() : CBaseMenu("mnFinal"), mScenes(LoadScenes(kFinalScenes))
{
    StartEpilogue(0);
    // The slides wait for the first text.
    mScenes->paused = true;
}

CFinalMenu::~CFinalMenu()
{
    FreeScenes(mScenes);
}

void CFinalMenu::Update()
{
    CBaseMenu::Update();
    UpdateSceneList(*mScenes);
    if (gStoryState != nullptr)
        gStoryState->UpdateStory();

    if (!mDone && mScenes->finished) {
        FadeToScreen(SLOT_FINAL, gGameApp, SLOT_WIN);
        mDone = true;
        return;
    }
    switch (mStep) {
    case FINAL_FIRST_TEXT:
    case FINAL_TEXT:
        if (EpilogueOver()) {
            SkipScene(*mScenes);
            mScenes->paused = false;
            mCountdown = mStep == FINAL_FIRST_TEXT ? kFinalFirstWait : kFinalWait;
            mStep = mStep == FINAL_FIRST_TEXT ? FINAL_FIRST_WAIT : FINAL_WAIT;
        }
        break;
    case FINAL_FIRST_WAIT:
    case FINAL_WAIT:
        if (mCountdown > 0)
            --mCountdown;
        if (mCountdown == 0) {
            mScenes->paused = true;
            StartEpilogue(mStep == FINAL_FIRST_WAIT ? 1 : 2);
            mStep = FINAL_TEXT;
        }
        break;
    default:
        break;
    }
}

void CFinalMenu::Draw(Graphics* g)
{
    DrawSlides(*mScenes, g);
    if (gStoryState != nullptr)
        gStoryState->DrawStory(g);
    CBaseMenu::Draw(g);
}

void CFinalMenu::KeyUp(int32_t key)
{
    CBaseMenu::KeyUp(key);
    if (gStoryState != nullptr)
        gStoryState->NextStoryLine();
}

void CFinalMenu::OnMouseUp(int32_t /*x*/, int32_t /*y*/, int32_t /*clickCount*/)
{
    if (gStoryState != nullptr)
        gStoryState->NextStoryLine();
}

void CFinalMenu::OnClick(std::string name)
{
    if (name == "btnSkip" && !mDone) {
        FadeToScreen(SLOT_FINAL, gGameApp, SLOT_WIN);
        mDone = true;
    }
}

} // namespace Zest

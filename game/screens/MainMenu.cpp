/*
 * Runs the main menu screen: it turns clicks and keys into dialogs or a fade to another screen,
 * and keeps the greeting in step with the current player. The dialogs and the menu share
 * mNameDialogShown: it is set when the name or player dialog opens and cleared by WelcomeUpdate,
 * so Update asks for a name only while it is clear and no player exists. StartGame picks between
 * the intro story and the world map from the current player's progress.
 */
#include "game/screens/MainMenu.h"

#include "game/dialogs/GameDialogs.h"
#include "game/dialogs/OptionsDialogs.h"
#include "game/dialogs/PlayerDialogs.h"
#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/Music.h"
#include "game/screens/Profiles.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "game/ui/MenuMouseSprite.h"
#include "game/ui/Text.h"

namespace Zest {

CMainMenu* MainMenuScreen()
{
    if (gGameApp == nullptr)
        return nullptr;
    return dynamic_cast<CMainMenu*>(gGameApp->mScreens[SLOT_MAIN_MENU]);
}

CMainMenu::CMainMenu() : CBaseMenu("mnMainMenu")
{
    PlayMusicTrack(kMusicMenu);
    WelcomeUpdate();
}

CMainMenu::~CMainMenu() = default;

void CMainMenu::AddedToManager(WidgetManager* manager)
{
    CBaseMenu::AddedToManager(manager);
    WelcomeUpdate();
}

void CMainMenu::WelcomeUpdate()
{
    // Cleared ahead of the early return below, so the name dialog can open again even when the
    // layout has no welcome text.
    mNameDialogShown = false;
    auto* welcome = dynamic_cast<sText*>(FindLytObject("welcome_txt", mObjects));
    if (welcome == nullptr)
        return;
    // Read once: an empty template must not pick up a greeting shown since.
    if (!mWelcomeRead) {
        mWelcomeTemplate = welcome->mText;
        mWelcomeRead = true;
    }
    // Built from the template each time: "Welcome" and a player "Max" give "Welcome Max", however
    // often this runs.
    if (!gProfiles.empty() && gCurrentProfile != nullptr)
        welcome->mText = mWelcomeTemplate + " " + gCurrentProfile->name;
}

void CMainMenu::Update()
{
    CBaseMenu::Update();
    // Update runs again and again, so without the flag each pass would open another dialog while
    // the player list is still empty.
    if (!mNameDialogShown && gProfiles.empty() && ScreenFadeDone()) {
        auto* dialog = new CDialogName(nullptr);
        dialog->Show();
        mNameDialogShown = true;
    }
}

void CMainMenu::MouseMove(int32_t x, int32_t y)
{
    CBaseMenu::MouseMove(x, y);
    // The first move has no earlier position to measure from; a push would otherwise get the whole
    // distance from 0,0.
    if (mHasPrev) {
        for (sObject* object : mObjects) {
            if (object == nullptr || object->mType != 3)
                continue;
            auto* sprite = dynamic_cast<sMenuMouseSprite*>(object);
            if (sprite == nullptr)
                continue;
            switch (object->mSubtype) {
            case kSpriteSubtypeHorde:
                sprite->Avoid(x, y);
                break;
            case kSpriteSubtypeSkew:
                // The last two arguments are the mouse's step: from 100,50 to 110,45 passes 10 and
                // -5.
                sprite->Push(x, y, x - mPrevX, y - mPrevY);
                break;
            case kSpriteSubtypeFishArea:
                sprite->ScareAll(x, y);
                break;
            default:
                break;
            }
        }
    }
    // Stored only after the loop, which still needs the old position.
    mPrevX = x;
    mPrevY = y;
    mHasPrev = true;
}

void CMainMenu::KeyUp(int32_t key)
{
    CBaseMenu::KeyUp(key);
    if (key == kKeyEnter || key == kKeySpace)
        StartGame();
}

void CMainMenu::OnClick(std::string name)
{
    if (name == "btnStart") {
        StartGame();
    } else if (name == "btnOptions") {
        // The options reach the current player's volumes and keys.
        if (gCurrentProfile == nullptr)
            return;
        OpenOptionsDialog();
    } else if (name == "btnExit") {
        OpenExitDialog();
    } else if (name == "btnWelcome") {
        auto* dialog = new CDialogPlayer();
        dialog->Show();
        // Keeps Update from opening the name dialog as well if the last player is deleted while
        // this one is open.
        mNameDialogShown = true;
    } else if (name == "btnScore") {
        OpenScoreDialog();
    } else if (name == "btnShop") {
        // The shop spends the current player's score.
        if (gCurrentProfile == nullptr)
            return;
        FadeToScreen(SLOT_MAIN_MENU, gGameApp, SLOT_SHOP);
    }
}

void CMainMenu::StartGame()
{
    cProfile* player = gCurrentProfile;
    if (player == nullptr)
        return;
    if (player->firstStart != 0 && player->level == 0 && player->world == 0) {
        char mapName[64];
        // World and level count from 0, file names from 1: world 0, level 0 gives
        // "DATA\MAPS\map1-1.map".
        FormatString64(mapName, "DATA\\MAPS\\map%d-%d.map", player->world + 1, player->level + 1);
        gLevelMapName = mapName;
        gTutorialName = "tu_jump";
        gIsBonusLevel = false;
        gIsFinalLevel = false;
        gIsWorldEnd = false;
        gLevelReturnSlot = SLOT_MAIN_MENU;
        FadeToScreen(SLOT_MAIN_MENU, gGameApp, SLOT_INTRO_STORY);
        // From now on Start leads this player to the map, even with world and level still 0.
        player->firstStart = 0;
        return;
    }
    FadeToScreen(SLOT_MAIN_MENU, gGameApp, SLOT_MAP);
}

void CMainMenu::OpenOptionsDialog()
{
    auto* dialog = new CDialogOptions();
    dialog->Show();
}

void CMainMenu::OpenExitDialog()
{
    auto* dialog = new CDialogExit();
    dialog->Show();
}

void CMainMenu::OpenScoreDialog()
{
    // Place 0: no row highlighted.
    auto* dialog = new CDialogHighscore(0);
    dialog->Show();
}

} // namespace Zest

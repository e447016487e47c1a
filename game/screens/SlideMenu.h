#pragma once
// The story screens: comic-like slides played by a scene list
// (game/play/SceneList.h).
//
// CSlideMenu (item "mnSlide", slots 3..8) plays one scene set and moves on:
// the intro story ("scene", slot 3) before the first level goes on to the
// level-loading screen, the five diamond stories ("diamond_red" ..
// "diamond_magenta", slots 4..8) after the levels that complete a world's
// diamond go on to the world map, or once to the shop.
//
// CFinalMenu (item "mnFinal", slot 9) plays the final slides while the story
// characters speak the epilogue ("DATA\STORY\epilog0.ini" .. "epilog2.ini"),
// then goes on to the win screen.
#include <cstdint>
#include <memory>
#include <string>

#include "game/dialogs/BaseMenu.h"

struct SceneList;

namespace Zest {

// The score from which a diamond story sends the player to the shop, once.
inline constexpr int32_t kShopIntroScore = 3000;

class CSlideMenu : public CBaseMenu {
public:
    // Loads the scenes "DATA\STORY\<sceneName>_0.ini", ...; ownSlot is this
    // screen's slot, next where it leads (14 for the intro, 13 after a
    // diamond story).
    CSlideMenu(const std::string& itemName, const std::string& sceneName, int32_t ownSlot, int32_t next);
    // Frees the scenes, then the cache's unlocked images (the slides').
    ~CSlideMenu() override;

    // Stands still while the in-game menu is open (gGamePaused); moves on
    // once the scenes have finished.
    void Update() override;
    // The slides on black, then the item's objects (skip and menu buttons).
    void Draw(Graphics* g) override;
    // "btnSkip" moves on at once; "btnMenu" opens the in-game menu, which
    // leaves from this screen's slot.
    void OnClick(std::string name) override;

    // Fades to where the story leads. Runs once per screen: the shop visit
    // it may start is never turned into a second step of the shop intro.
    void Advance();

    std::unique_ptr<SceneList> mScenes;
    bool mDone = false;  // the switch has been requested
    int32_t mNext = 0;
    int32_t mOwnSlot = 0;
};

// The epilogue's steps.
enum FinalStep : int32_t {
    FINAL_FIRST_TEXT = 0,   // epilogue 0 over the first slide
    FINAL_FIRST_WAIT = 1,   // the second slide alone
    FINAL_TEXT = 2,         // epilogue 1, later 2, over a paused slide
    FINAL_WAIT = 3,         // the next slide alone
};

// Updates a slide is shown alone after the first and after each later text.
inline constexpr int32_t kFinalFirstWait = 200;
inline constexpr int32_t kFinalWait = 300;

class CFinalMenu : public CBaseMenu {
public:
    // Item "mnFinal", scenes "DATA\STORY\final"; starts epilogue 0 and holds
    // the slides until it is over.
    CFinalMenu();
    ~CFinalMenu() override;

    void Update() override;
    // As the slide screen, with the speakers between slides and objects.
    void Draw(Graphics* g) override;
    // A released key, or a release no object took, only moves the epilogue
    // to its next line: it never skips a slide.
    void KeyUp(int32_t key) override;
    void OnMouseUp(int32_t x, int32_t y, int32_t clickCount) override;
    // "btnSkip" goes to the win screen.
    void OnClick(std::string name) override;

    std::unique_ptr<SceneList> mScenes;
    bool mDone = false;  // the switch to the win screen has been requested
    int32_t mStep = FINAL_FIRST_TEXT;
    int32_t mCountdown = 0;  // updates before the next text
};

} // namespace Zest

#pragma once
// The world map (screen slot 13, layout item "mnMapMenu"): the screen
// between levels. It is a full-window menu (its texts, the play, shop and
// menu buttons) and hosts a level, "DATA\MAPS\map.map", whose folder of map
// points (sorted by world and level: the order of play) shows one badge per
// level, and into which it spawns the player's cat. The player scrolls the
// map with the mouse at the window's edges, picks an open level with a
// click, plays the current one with Enter, Space or the play button, and
// buys bonus levels with stars, which fly off the star counter to the
// bought point. A level start writes the level-choice globals
// (game/screens/LevelChoice.h) and fades to the level-loading screen.
//
// Where the parts live: construction, the update, the scroll, the purchase
// and the level start in MapMenu.cpp; keys, mouse, buttons, the hit test,
// the drawing and the tooltips in MapInput.cpp.
//
// The points' world and level are bytes of the map file: a point whose world
// or level has no entry in a player's record (world 10 or more, level 20 or
// more) takes no part in the map's logic: it is never current, never found
// under the mouse, never resolved to; it shows as locked. A map level
// without a folder of points, or with an empty one, shows the map and its
// buttons and keeps the player where they are. Missing layout objects are
// skipped.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "game/dialogs/BaseMenu.h"
#include "game/dialogs/MapPurchase.h"
#include "game/screens/Profiles.h"
#include "game/ui/HeldKeys.h"
#include "world/level/BonusInfo.h"
#include "world/level/Context.h"

class cFlyerManager;
class cFolder;
class cMapHero;
class cMapPoint;

namespace Zest {

class Graphics;

inline constexpr const char* kMapLevelPath = "DATA\\MAPS\\map.map";
inline constexpr const char* kMapLevelFormat = "DATA\\MAPS\\map%d-%d.map";

enum MapState : int32_t {
    MapStateStart = 0,          // construction, before the current point is first resolved
    MapStateOfferPurchase = 1,  // the next update offers the current (bonus) point for sale
    MapStatePurchaseDialog = 2, // that offer's dialog is open
    MapStateFree = 3,           // points may be pressed and clicked
};

// The lowest price of the shop's next item, by the number of items of the
// category with the fewest: the shop glows when the player's score reaches
// it. No glow from five items on.
inline constexpr int32_t kShopGlowPrices[5] = {3000, 9000, 15000, 21000, 27000};

class CMapMenu : public CBaseMenu, public cContext, public MapPurchase {
public:
    static constexpr int32_t kEdgeLeft = 50;     // mouse x below: scroll left
    static constexpr int32_t kEdgeRight = 750;   // mouse x above: scroll right
    static constexpr float kScrollAcceleration = 0.05f;
    static constexpr float kScrollTopSpeed = 3.0f;
    static constexpr float kScrollEaseDistance = 100.0f;
    static constexpr float kScrollGlide = 0.95f;
    static constexpr int32_t kStarLaunchGap = 10;  // updates between two stars, after the one that launches
    static constexpr int32_t kTipsUpdates = 300;
    static constexpr int32_t kStartWaitMs = 2000;
    static constexpr float kStarCounterPoint[2] = {713.0f, 16.0f};  // where the flying stars leave
    static constexpr float kFollowMargin = 100.0f;  // the walking cat's nearest to the view's side

    explicit CMapMenu(const std::string& itemName = "mnMapMenu");
    ~CMapMenu() override;

    using CBaseMenu::MouseDown;
    using CBaseMenu::MouseUp;

    // --- widget (update in MapMenu.cpp; the rest in MapInput.cpp) -----------
    void Update() override;
    void Draw(Graphics* g) override;
    void KeyUp(int32_t key) override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseDown(int32_t x, int32_t y, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t clickCount) override;
    void MouseDrag(int32_t x, int32_t y) override;
    void OnClick(std::string name) override;

    // --- the buy-level dialog's answers ----------------------------------------
    // "btnYes": the price leaves the player's stars, the level is unlocked,
    // and the stars fly (the purchase step).
    void BuyPendingPoint() override;
    // "btnNo": no point to buy; the current point is resolved again unless
    // the map is already free, and it is free afterwards.
    void DropPendingPoint() override;

    // --- the map's operations ----------------------------------------------------
    // Settles the current point, a purchase offer, and where the hero walks.
    // Nothing without points.
    void ResolveCurrentPoint();
    // Star counts, bought and locked states of every point; the level texts.
    void RefreshPoints();
    // A level start: the hero vanishes, then StartLevel runs.
    void BeginLevelStart();
    // The level-choice globals of the profile's point and the fade to the
    // level-loading screen (the intro slide for world 0, level 0). Nothing
    // without points.
    void StartLevel();
    void HideTips();
    void ShowScore();
    void ShowStars(int32_t stars);
    // The first point, in folder order, whose unscaled box on the screen
    // holds (x, y) (left and top edges in, right and bottom out); null when
    // none does.
    cMapPoint* FindPointAt(int32_t x, int32_t y) const;

    // --- steps of the update ------------------------------------------------------
    // Keeps the walking cat in sight: once it comes within kFollowMargin of
    // the view's side while the view waits (it does not seek a new point),
    // the scroll seeks the cat until it arrives, unless the player scrolls
    // with the mouse.
    void FollowWalkingHero();
    void ScrollStep();
    void PurchaseStep();

    // --- queries --------------------------------------------------------------------
    // The player whose map this is: the current profile, or without one a
    // profile of the screen's own that no file sees.
    cProfile& Profile();
    const cProfile& Profile() const;
    // The map points that take part, in folder order.
    const std::vector<cMapPoint*>& Points() const { return mPoints; }
    // The point of the profile's world and level, or null.
    cMapPoint* FindProfilePoint() const;
    // Whether the point lies beyond the highest point reached.
    bool IsBeyondReached(const cMapPoint& point) const;
    // Whether the profile's entry of the point's level is unlocked (bought).
    bool IsBought(const cMapPoint& point) const;
    // A point's position on the screen (the level's camera, draw offset 0).
    void PointToScreen(const cMapPoint& point, float out[2]) const;
    // The tooltip of a point and its height, as drawn over it.
    std::string TooltipText(const cMapPoint& point, int32_t& height) const;
    // The scroll range: the camera's x from the left end to the right end.
    float ScrollLeft() const;
    float ScrollRight() const;

    // --- state ------------------------------------------------------------------------
    cMapPoint* mCurrentPoint = nullptr;
    cMapPoint* mHoveredPoint = nullptr;
    cMapPoint* mPressedPoint = nullptr;
    cMapHero* mMapHero = nullptr;    // owned by the level
    cFolder* mPointFolder = nullptr; // owned by the level
    sObject* mTxtLevel0 = nullptr;
    sObject* mTxtLevel1 = nullptr;
    sObject* mTxtScores = nullptr;
    sObject* mTxtStars = nullptr;
    float mCameraVelocity = 0;
    float mCameraX = 0;
    float mCameraY = 0;
    float mCameraTargetX = 0;
    bool mCameraDrifting = true;
    bool mCameraRecentring = false;
    bool mStartAfterPurchase = false;
    int32_t mMapState = MapStateStart;
    int32_t mMouseX = 400;
    int32_t mMouseY = 300;
    std::unique_ptr<cFlyerManager> mFlyers;
    cBonusInfo mLuckyStar;
    cMapPoint* mPointToBuy = nullptr;
    int32_t mLaunchTimer = 0;
    int32_t mStarsToLaunch = 0;
    bool mIsBuying = false;
    bool mTipsShown = false;
    int32_t mTipsTimer = 0;
    bool mStartPending = false;
    int32_t mStartTimer = 0;
    bool mCameraFollowsHero = false;  // the scroll seeks the walking cat
    // Down when the screen was built: their release starts no level.
    HeldKeys mHeldKeys;

private:
    // Sets the level's view to the followed point, kept inside the level.
    void FollowCamera();
    // The nearest point after (forward) or before index that is free or
    // bought; null when none.
    cMapPoint* NearestPlayable(size_t index, bool forward) const;
    size_t IndexOf(const cMapPoint* point) const;
    // The next point in the order of play, or null.
    cMapPoint* NextPoint(const cMapPoint* point) const;

    std::vector<cMapPoint*> mPoints;
    cProfile mNoProfile;
    std::string mMapError;  // why the map could not be loaded, until told
};

} // namespace Zest

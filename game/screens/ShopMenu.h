#pragma once
// The shop (slot 12, item "mnShop"): the player spends score on
// decorations in four categories ("home", "land", "ship", "veran"), each a
// row of five items bought in order. A purchase plays for a few seconds:
// the price counts down on the score display while coins fly from it to
// the category's icon, sparks rise over the item and the next picture
// fades in over the previous one. What is bought lives in the current
// player's shopLevel. The first visit of each player shows a tutorial.
#include <cstdint>
#include <memory>
#include <string>

#include "game/dialogs/BaseMenu.h"
#include "game/screens/Profiles.h"
#include "world/level/BonusInfo.h"

class cFlyerManager;
class cParticleSystem;
class sSprite;
class sText;

namespace Zest {

class Image;

inline constexpr int32_t kShopItemCount = 5;
// pressedCategory when no button is held; also the hit test's miss.
inline constexpr int32_t kShopNoCategory = kShopCategoryCount;
// Updates of cross-fade after the count.
inline constexpr int32_t kShopFadeUpdates = 70;
// Updates between two coins, less one.
inline constexpr int32_t kShopCoinGap = 5;

extern const char* const kShopCategoryNames[kShopCategoryCount];

// A profile's shop level as an index the shop can use: -1 (nothing bought)
// to 4 (all bought). A damaged file may hold any byte.
int32_t ClampShopLevel(int32_t level);

enum ShopBuyState : int32_t {
    SHOP_IDLE = 0,
    SHOP_COUNTING = 1,   // the price counts down, coins fly
    SHOP_FINISHING = 2,  // the rest of the cross-fade
};

struct ShopCategory {
    sSprite* items[kShopItemCount] = {};
    sSprite* icon = nullptr;
    Image* smallImages[kShopItemCount] = {};
    sText* iconText = nullptr;
    Image* greenImage = nullptr;
    Image* redImage = nullptr;
    Image* grayImage = nullptr;
    sSprite* buyButton = nullptr;
    int32_t costs[kShopItemCount] = {};
    int32_t level = -1;  // last item bought, -1 none
    bool previewShown = false;
    bool buttonPressed = false;
};

class CShopMenu : public CBaseMenu {
public:
    CShopMenu(const std::string& itemName, bool fromOutsideMenu);
    // A purchase still running is completed: the score stays where the
    // purchase takes it only together with the item.
    ~CShopMenu() override;

    using CBaseMenu::MouseDown;
    using CBaseMenu::MouseUp;

    void Update() override;
    void Draw(Graphics* g) override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseDrag(int32_t x, int32_t y) override;
    void MouseDown(int32_t x, int32_t y, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t clickCount) override;
    // "button_next" to the world map; "button_menu" back to the main menu
    // when the shop was opened there, else the in-game menu.
    void OnClick(std::string name) override;

    // Shows item n (hiding the others) and points the icon and its text at
    // the next item, or at the completion text once all five are bought.
    void SetLevel(ShopCategory& category, int32_t n);
    // The buy buttons' faces and the score display from the player's score.
    void Refresh();
    // The first category whose buy button or icon holds the point, else
    // kShopNoCategory.
    int32_t HitTest(int32_t x, int32_t y) const;

    sText* mScoreText = nullptr;
    ShopCategory mCategories[kShopCategoryCount];
    int32_t mPressedCategory = kShopNoCategory;
    std::unique_ptr<cFlyerManager> mFlyers;
    cBonusInfo mCoinLook;
    int32_t mBuyState = SHOP_IDLE;
    int32_t mBuyCategory = 0;
    int32_t mStartScore = 0;
    int32_t mTargetScore = 0;
    int32_t mTick = 0;
    int32_t mDuration = 0;
    int32_t mCoinCountdown = 0;
    std::unique_ptr<cParticleSystem> mParticles;
    bool mFromOutsideMenu = false;

private:
    // The current player, or a stand-in with nothing bought and no score.
    cProfile& Profile();
    void MovePointer(int32_t x, int32_t y);
    void ShowPreview(ShopCategory& category);
    void EndPreview(ShopCategory& category);
    void ReleasePressed();
    void StartPurchase(int32_t index);
    void StartSparks(const sSprite* item);
    void FinishPurchase();
    void ReleaseImages();

    cProfile mNoProfile;
    // What the icons and buttons showed before the shop changed them: the
    // layout gives back their own images by their own keys.
    Image* mIconImages[kShopCategoryCount] = {};
    Image* mButtonImages[kShopCategoryCount] = {};
};

} // namespace Zest

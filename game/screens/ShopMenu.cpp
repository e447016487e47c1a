/*
 * Runs the shop, where each category's items are bought one after the other in a fixed order. The
 * constructor binds the layout's sprites and prices and takes each category's level from the
 * player. Pointer events show a half-transparent preview and press buttons, and a release on the
 * pressed category calls StartPurchase. From there Update drives the purchase by mTick: it counts
 * the score down, blends the two items and ends in FinishPurchase, which stores the new level.
 * mBuyState blocks the shop's own pointer handling meanwhile, and the destructor completes a
 * purchase cut short.
 */
#include "game/screens/ShopMenu.h"

#include <algorithm>
#include <iterator>

#include "actors/BonusKinds.h"
#include "game/dialogs/BaseDialog.h"
#include "game/dialogs/GameDialogs.h"
#include "game/screens/GameApp.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "game/ui/LytValue.h"
#include "game/ui/Sprite.h"
#include "game/ui/Text.h"
#include "world/particles/FlyerManager.h"
#include "world/particles/ParticleShape.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"

namespace Zest {

const char* const kShopCategoryNames[kShopCategoryCount] = {"home", "land", "ship", "veran"};

namespace {

constexpr int32_t kEmitterCount = 50;
constexpr int32_t kParticleCount = 500;
constexpr int32_t kUpdatesPerItem = 50;
constexpr int32_t kPreviewAlpha = 128;
constexpr int32_t kPressShift = 2;
// Where the coins leave the score display.
constexpr float kCoinStart[2] = {42.0f, 26.0f};

// The sparks over an item being bought: three slow coloured streams and
// three dense bright ones.
struct SparkStream {
    int32_t type;
    float rate;
    float colour[3];
};
constexpr SparkStream kSparkStreams[] = {
    {53, 30.0f, {1.0f, 0.0f, 0.0f}},   {53, 30.0f, {0.0f, 1.0f, 0.0f}},   {53, 30.0f, {0.0f, 0.0f, 1.0f}},
    {54, 100.0f, {1.0f, 0.9f, 0.0f}},  {54, 100.0f, {0.0f, 1.0f, 0.9f}},  {54, 100.0f, {0.9f, 0.0f, 1.0f}},
};
constexpr int32_t kSparkLifeMin = 500;
constexpr int32_t kSparkLifeRange = 700;

std::string CategoryKey(const char* format, int32_t category, int32_t item)
{
    char text[64];
    FormatString64(text, format, kShopCategoryNames[category], item);
    return text;
}

std::string CategoryKey(const char* format, int32_t category)
{
    char text[64];
    FormatString64(text, format, kShopCategoryNames[category]);
    return text;
}

template <class T>
T* FindAs(const std::string& name, const sObjectVector& objects)
{
    return dynamic_cast<T*>(FindLytObject(name, objects));
}

void ShowItem(sSprite* item, int32_t alpha)
{
    if (item == nullptr)
        return;
    // Alpha 0 also hides the sprite, and so does a negative value, which the blend in Update can
    // produce on its last step.
    item->mColor.mAlpha = alpha;
    item->SetVisible(alpha > 0);
}

bool HoldsPoint(const sObject* object, int32_t x, int32_t y)
{
    return object != nullptr && x >= object->mX && x < object->mX + object->mWidth && y >= object->mY &&
           y < object->mY + object->mHeight;
}

void ShiftButton(ShopCategory& category, int32_t by)
{
    if (category.buyButton == nullptr)
        return;
    category.buyButton->mX += by;
    category.buyButton->mY += by;
}

const char* const kFaceKeys[] = {"shop_green", "shop_red", "shop_gray"};

} // namespace

int32_t ClampShopLevel(int32_t level)
{
    // Levels index the item arrays and the stored value comes from a file the player can edit, so
    // -5 becomes -1 and anything too large becomes the last item.
    return std::clamp(level, -1, kShopItemCount - 1);
}

CShopMenu::CShopMenu(const std::string& itemName, bool fromOutsideMenu) : CBaseMenu(itemName)
{
    // A fresh cProfile holds 0 here, which would mean that the first item is owned; -1 means none.
    std::fill(std::begin(mNoProfile.shopLevel), std::end(mNoProfile.shopLevel), int8_t(-1));
    mScoreText = FindAs<sText>("txt_scores", mObjects);
    mFlyers = std::make_unique<cFlyerManager>();
    LoadBonusInfo(kBonusCoinSmall, kBonusSectionNames[kBonusCoinSmall], &mCoinLook);

    for (int32_t c = 0; c < kShopCategoryCount; ++c) {
        ShopCategory& category = mCategories[c];
        for (int32_t i = 0; i < kShopItemCount; ++i) {
            // Layout names count items from 1 and the arrays from 0: category 1, item 0 is
            // "spr_land01".
            sSprite* item = FindAs<sSprite>(CategoryKey("spr_%s%02d", c, i + 1), mObjects);
            category.items[i] = item;
            if (item != nullptr) {
                item->EnableTint();
                // An empty price leaves the item free.
                category.costs[i] = LytParseInt(GetLytProperty("_iCost", item));
            }
            category.smallImages[i] = GetLytImage(CategoryKey("small_%s%02d", c, i + 1));
        }
        category.icon = FindAs<sSprite>(CategoryKey("spr_icon_%s", c), mObjects);
        category.iconText = FindAs<sText>(CategoryKey("txt_%s_icon", c), mObjects);
        category.greenImage = GetLytImage(kFaceKeys[0]);
        category.redImage = GetLytImage(kFaceKeys[1]);
        category.grayImage = GetLytImage(kFaceKeys[2]);
        category.buyButton = FindAs<sSprite>(CategoryKey("spr_btn_%s", c), mObjects);
        // Kept before SetLevel and Refresh swap the images, so that ReleaseImages can put the
        // layout's own images back.
        mIconImages[c] = category.icon != nullptr ? category.icon->mImage : nullptr;
        mButtonImages[c] = category.buyButton != nullptr ? category.buyButton->mImage : nullptr;
        SetLevel(category, ClampShopLevel(Profile().shopLevel[c]));
    }
    Refresh();

    mParticles = std::make_unique<cParticleSystem>();
    mParticles->Init(kEmitterCount, kParticleCount);
    mFromOutsideMenu = fromOutsideMenu;
}

CShopMenu::~CShopMenu()
{
    // Leaving during a purchase: the price is paid (or being paid), so the
    // item is the player's.
    if (mBuyState != SHOP_IDLE) {
        cProfile& profile = Profile();
        profile.score = mTargetScore;
        // The category's level is still the one from before the purchase, because FinishPurchase
        // raises it and sets SHOP_IDLE together. The item is therefore not granted twice.
        profile.shopLevel[mBuyCategory] =
            static_cast<int8_t>(ClampShopLevel(mCategories[mBuyCategory].level + 1));
        mBuyState = SHOP_IDLE;
    }
    for (ShopCategory& category : mCategories) {
        if (category.buttonPressed) {
            category.buttonPressed = false;
            ShiftButton(category, -kPressShift);
        }
    }
    mFlyers.reset();
    mParticles.reset();
    ReleaseImages();
}

void CShopMenu::ReleaseImages()
{
    for (int32_t c = 0; c < kShopCategoryCount; ++c) {
        ShopCategory& category = mCategories[c];
        // The sprites get their own images back first, so that no icon or button is left pointing
        // at an image released below.
        if (category.icon != nullptr)
            category.icon->mImage = mIconImages[c];
        if (category.buyButton != nullptr)
            category.buyButton->mImage = mButtonImages[c];
        for (int32_t i = 0; i < kShopItemCount; ++i) {
            if (category.smallImages[i] != nullptr)
                ReleaseLytImage(CategoryKey("small_%s%02d", c, i + 1));
            category.smallImages[i] = nullptr;
        }
        Image* faces[] = {category.greenImage, category.redImage, category.grayImage};
        for (size_t f = 0; f < std::size(faces); ++f) {
            if (faces[f] != nullptr)
                ReleaseLytImage(kFaceKeys[f]);
        }
        category.greenImage = category.redImage = category.grayImage = nullptr;
    }
}

cProfile& CShopMenu::Profile()
{
    // Without a current player the shop works on mNoProfile, so its callers need no null test.
    return gCurrentProfile != nullptr ? *gCurrentProfile : mNoProfile;
}

// Makes n the owned level: of the category's items only item n is shown, and the icon and price
// move on to the next one to buy. With n = -1 no item shows, and the icon and price are those of
// item 0. At the last level there is no next item, so the icon keeps the last image and a text
// replaces the price. n must already be clamped.
void CShopMenu::SetLevel(ShopCategory& category, int32_t n)
{
    for (sSprite* item : category.items) {
        if (item != nullptr)
            item->SetVisible(false);
    }
    if (n >= 0)
        ShowItem(category.items[n], 255);
    category.level = n;
    const int32_t shown = n >= kShopItemCount - 1 ? n : n + 1;
    if (category.icon != nullptr)
        category.icon->mImage = category.smallImages[shown];
    if (category.iconText != nullptr) {
        if (n >= kShopItemCount - 1) {
            category.iconText->mText = GetLytText("shop_complete");
        } else {
            char text[64];
            FormatString64(text, "%d", category.costs[n + 1]);
            category.iconText->mText = text;
        }
    }
}

void CShopMenu::Refresh()
{
    const int32_t score = Profile().score;
    for (ShopCategory& category : mCategories) {
        if (category.buyButton == nullptr)
            continue;
        // The complete category is tested first, because costs[level + 1] would lie past the end
        // of the array there.
        if (category.level >= kShopItemCount - 1)
            category.buyButton->mImage = category.grayImage;
        else if (category.costs[category.level + 1] > score)
            category.buyButton->mImage = category.redImage;
        else
            category.buyButton->mImage = category.greenImage;
    }
    if (mScoreText != nullptr) {
        char text[64];
        FormatString64(text, "%07d", score);
        mScoreText->mText = text;
    }
}

int32_t CShopMenu::HitTest(int32_t x, int32_t y) const
{
    for (int32_t c = 0; c < kShopCategoryCount; ++c) {
        if (HoldsPoint(mCategories[c].buyButton, x, y) || HoldsPoint(mCategories[c].icon, x, y))
            return c;
    }
    return kShopNoCategory;
}

// Swaps the owned item for the next one at half alpha. The category must have a next item;
// MovePointer skips the complete ones.
void CShopMenu::ShowPreview(ShopCategory& category)
{
    if (category.level >= 0 && category.items[category.level] != nullptr)
        category.items[category.level]->SetVisible(false);
    ShowItem(category.items[category.level + 1], kPreviewAlpha);
    category.previewShown = true;
}

// Undoes ShowPreview by the current level, so it must run before that level changes. The next item
// is hidden but gets its full alpha back.
void CShopMenu::EndPreview(ShopCategory& category)
{
    if (category.level >= 0 && category.items[category.level] != nullptr)
        category.items[category.level]->SetVisible(true);
    if (sSprite* next = category.items[category.level + 1]) {
        next->SetVisible(false);
        next->mColor.mAlpha = 255;
    }
    category.previewShown = false;
}

void CShopMenu::ReleasePressed()
{
    if (mPressedCategory == kShopNoCategory)
        return;
    ShopCategory& category = mCategories[mPressedCategory];
    if (category.buttonPressed) {
        category.buttonPressed = false;
        ShiftButton(category, -kPressShift);
    }
    mPressedCategory = kShopNoCategory;
}

void CShopMenu::MovePointer(int32_t x, int32_t y)
{
    // During a purchase Update sets the alpha and visibility of the same sprites, so previews have
    // to wait.
    if (mBuyState != SHOP_IDLE)
        return;
    const int32_t hit = HitTest(x, y);
    for (int32_t c = 0; c < kShopCategoryCount; ++c) {
        ShopCategory& category = mCategories[c];
        if (category.level >= kShopItemCount - 1)
            continue;
        if (c == hit && !category.previewShown)
            ShowPreview(category);
        else if (c != hit && category.previewShown)
            EndPreview(category);
    }
    // Leaving the category cancels the press for good: coming back with the mouse button held does
    // not buy.
    if (mPressedCategory != kShopNoCategory && mPressedCategory != hit)
        ReleasePressed();
}

void CShopMenu::MouseMove(int32_t x, int32_t y)
{
    CBaseMenu::MouseMove(x, y);
    MovePointer(x, y);
}

void CShopMenu::MouseDrag(int32_t x, int32_t y)
{
    CBaseMenu::MouseDrag(x, y);
    MovePointer(x, y);
}

void CShopMenu::MouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    CBaseMenu::MouseDown(x, y, clickCount);
    if (mBuyState != SHOP_IDLE)
        return;
    ReleasePressed();
    mPressedCategory = HitTest(x, y);
    if (mPressedCategory == kShopNoCategory)
        return;
    ShopCategory& category = mCategories[mPressedCategory];
    // A price equal to the score shows green but does not buy.
    if (category.level < kShopItemCount - 1 && category.costs[category.level + 1] < Profile().score) {
        if (!category.buttonPressed) {
            category.buttonPressed = true;
            ShiftButton(category, kPressShift);
        }
    } else {
        // A refused press is forgotten, so MouseUp reaches StartPurchase only for a category that
        // has a next item costing less than the score.
        mPressedCategory = kShopNoCategory;
    }
}

void CShopMenu::MouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    CBaseMenu::MouseUp(x, y, clickCount);
    if (mBuyState != SHOP_IDLE || mPressedCategory == kShopNoCategory)
        return;
    if (HitTest(x, y) == mPressedCategory)
        StartPurchase(mPressedCategory);
    // Comes last because it clears mPressedCategory, which the test and the purchase above still
    // need.
    ReleasePressed();
}

void CShopMenu::StartPurchase(int32_t index)
{
    ShopCategory& category = mCategories[index];
    cProfile& profile = Profile();
    mBuyCategory = index;
    // Later items take longer: 50 updates for the first (level -1), 100 for the second. The level
    // is at least -1, so the result is never 0 and Update can divide by it.
    mDuration = (category.level + 2) * kUpdatesPerItem;
    mStartScore = profile.score;
    // A score of 1000 and a price of 300 give 700, the value the countdown ends on.
    mTargetScore = profile.score - category.costs[category.level + 1];
    mTick = 0;
    mCoinCountdown = 0;
    mBuyState = SHOP_COUNTING;
    // Brings the owned item back into view, where the blend starts, and clears the flag while the
    // level it was set for still holds.
    if (category.previewShown)
        EndPreview(category);
    StartSparks(category.items[category.level + 1]);
    Refresh();
}

void CShopMenu::StartSparks(const sSprite* item)
{
    cEmitterShape area;
    if (item != nullptr)
        area.SetRect(static_cast<float>(item->mX), static_cast<float>(item->mY),
                     static_cast<float>(item->mX + item->mWidth), static_cast<float>(item->mY + item->mHeight));
    else
        area.SetRect(0.0f, 0.0f, 0.0f, 0.0f);
    cEmitterShape upwards;
    upwards.SetRing(0.0f, -1.0f, 0.5f, 0.0f, 1.0f, 1.0f);
    for (const SparkStream& stream : kSparkStreams) {
        cParticleEmitter* emitter = mParticles->FindFreeEmitter();
        // With no free emitter the remaining streams would find none either; the purchase goes on
        // with fewer sparks.
        if (emitter == nullptr)
            break;
        if (!emitter->Start(mDuration * 10, area, upwards, stream.rate, gParticleTypes[stream.type], kSparkLifeMin,
                            kSparkLifeRange, 0))
            continue;
        std::copy(std::begin(stream.colour), std::end(stream.colour), emitter->mColour);
    }
}

// Called by Update once the blend is over. Writes the final alphas, stores the level in the
// player's record and moves the category on, then lets pointer input in again with SHOP_IDLE. The
// price was already settled when the counting ended.
void CShopMenu::FinishPurchase()
{
    ShopCategory& category = mCategories[mBuyCategory];
    const int32_t level = category.level;
    if (level >= 0 && category.items[level] != nullptr) {
        category.items[level]->mColor.mAlpha = 0;
        category.items[level]->SetVisible(false);
    }
    ShowItem(category.items[level + 1], 255);
    cProfile& profile = Profile();
    const int32_t bought = ClampShopLevel(level + 1);
    profile.shopLevel[mBuyCategory] = static_cast<int8_t>(bought);
    SetLevel(category, bought);
    Refresh();
    mBuyState = SHOP_IDLE;
}

void CShopMenu::Update()
{
    CBaseMenu::Update();

    cProfile* player = gCurrentProfile;
    // Tests the real player and not mNoProfile, and waits until the fade is over. The flag is set
    // at once, so later updates do not open the dialog again.
    if (player != nullptr && player->shopTutorialShown == 0 && GameFadeDone()) {
        (new CBaseDialog("dlgShopTutorial", DIALOG_SHOP_TUTORIAL, nullptr))->Show();
        player->shopTutorialShown = 1;
    }

    if (mBuyState != SHOP_IDLE) {
        ShopCategory& category = mCategories[mBuyCategory];
        const int32_t level = category.level;
        // Blends from the owned item to the new one. If mDuration and kShopFadeUpdates were both
        // 50, tick 25 would give 25 * 255 / 100 = 63, leaving the old item at 192. The last tick
        // can pass 255, which FinishPurchase corrects in the same update.
        const int32_t b = mTick * 255 / (mDuration + kShopFadeUpdates);
        if (level >= 0)
            ShowItem(category.items[level], 255 - b);
        ShowItem(category.items[level + 1], b);

        cProfile& profile = Profile();
        if (mBuyState == SHOP_COUNTING && mTick < mDuration) {
            // A coin starts and the score drops only when the countdown is at 0, that is, once
            // every kShopCoinGap + 1 updates.
            if (mCoinCountdown > 0) {
                --mCoinCountdown;
            } else {
                if (category.icon != nullptr) {
                    cFlyer coin;
                    coin.mAnimation = mCoinLook.animation;
                    coin.mPosition[0] = kCoinStart[0];
                    coin.mPosition[1] = kCoinStart[1];
                    coin.mTarget[0] = static_cast<float>(category.icon->mX) + category.icon->mWidth / 2.0f;
                    coin.mTarget[1] = static_cast<float>(category.icon->mY) + category.icon->mHeight / 2.0f;
                    mFlyers->Add(coin);
                }
                // The share of the price paid so far: going from 1000 to 700 over 50 updates, a
                // coin at tick 25 gives -150 and a score of 850. The product needs 64 bits, since
                // a price of 10,000,000 at tick 300 already passes the 32-bit range.
                const int64_t paid = (int64_t(mTargetScore) - mStartScore) * mTick / mDuration;
                profile.score = static_cast<int32_t>(mStartScore + paid);
                mCoinCountdown = kShopCoinGap;
                Refresh();
            }
        } else if (mBuyState == SHOP_COUNTING) {
            // The score moves only with the coins and can stop short of the target, so the exact
            // value is set here.
            profile.score = mTargetScore;
            Refresh();
            mBuyState = SHOP_FINISHING;
        } else if (mBuyState == SHOP_FINISHING && mTick > mDuration + kShopFadeUpdates) {
            FinishPurchase();
        }
        ++mTick;
    }

    mFlyers->Update();
    mParticles->Update();
}

void CShopMenu::Draw(Graphics* g)
{
    CBaseMenu::Draw(g);
    if (g == nullptr)
        return;
    // Drawn after the layout, so that coins and sparks lie over it.
    mFlyers->Draw(*g);
    mParticles->Draw(*g);
}

void CShopMenu::OnClick(std::string name)
{
    if (name == "button_next") {
        // This only starts the fade. The shop is deleted at full black, and a purchase still
        // running then is completed by the destructor.
        FadeToScreen(SLOT_SHOP, gGameApp, SLOT_MAP);
    } else if (name == "button_menu") {
        if (!mFromOutsideMenu)
            FadeToScreen(SLOT_SHOP, gGameApp, SLOT_MAIN_MENU);
        else
            (new CDialogGameMenu(this, SLOT_SHOP))->Show();
    }
}

} // namespace Zest

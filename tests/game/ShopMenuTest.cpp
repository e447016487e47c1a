// The shop in the whole headless application (small window): an "mnShop"
// item with four categories side by side, each with five item pictures
// priced in "_iCost", an icon, an icon text and a buy button, and the
// button faces and small pictures as resources. The main menu and the map
// are stand-ins. Most tests open the shop by a direct switch with the fade
// finished and run its updates themselves, so nothing else moves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "actors/BonusKinds.h"
#include "game/dialogs/BaseDialog.h"
#include "game/screens/ShopMenu.h"
#include "game/ui/Sprite.h"
#include "game/ui/Text.h"
#include "tests/game/GameAppFixture.h"
#include "tools/IniWriter.h"
#include "world/particles/FlyerManager.h"
#include "world/IniReader.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"

namespace {

using gameapptest::Rect;
using lyttools::Object;
using Zest::CShopMenu;
using Zest::kShopCategoryNames;
using Zest::kShopNoCategory;
using Zest::ShopCategory;

// Prices by category and item; an empty text writes no "_iCost".
const char* const kCosts[4][5] = {
    {"100", "200", "300", "400", "500"},
    {"10", "20", "30", "40", "50"},
    {"1000", "2000", "3000", "4000", "5000"},
    {"", "5", "6", "7", "8"},
};

// Category c stands in column 10 + 70 c: items at y 40, icon at y 100,
// button at y 140.
int ColumnX(int c)
{
    // The columns start at 10, 80, 150 and 220. Nothing in them is wider than 60, so neighbours
    // stay 10 apart and a point belongs to one category at most.
    return 10 + 70 * c;
}
struct Point {
    int x;
    int y;
};
Point ButtonPoint(int c)
{
    // The middle of the 60 by 30 button at y 140. For category 1 that is 110, 155.
    return {ColumnX(c) + 30, 155};
}
Point IconPoint(int c)
{
    // The middle of the 30 by 30 icon at y 100, which is also where the coins fly to. For category
    // 1 that is 95, 115.
    return {ColumnX(c) + 15, 115};
}
// Right of the last column, which ends at x 280, and below the buy buttons, which end at y 170, so
// it hits no category.
constexpr Point kNowhere = {300, 230};

// Builds the layout and pictures the shop needs, opens the shop with a finished fade and sends it
// mouse events and updates directly. The purchase state is read from the shop's own fields, and
// the lasting result from gCurrentProfile.
class ShopMenuTest : public gameapptest::GameAppTest {
protected:
    void SetUp() override
    {
        GameAppTest::SetUp();
        Zest::RegisterGameScreens();
        Zest::SetScreenMaker(Zest::SLOT_MAIN_MENU, gameapptest::StandIn("mnMainMenu"));
        Zest::SetScreenMaker(Zest::SLOT_MAP, gameapptest::StandIn("mnMainMenu"));
    }

    void AddLayoutItems(lyttools::Layout& layout) override
    {
        std::vector<lyttools::Record> children;
        children.push_back(Object("txt_scores", 4, 0, Rect(0, 0, 100, 20)));
        for (int c = 0; c < 4; ++c) {
            const std::string name = kShopCategoryNames[c];
            for (int i = 0; i < 5; ++i) {
                // The five pictures of a category share one rectangle, so only their visibility
                // and alpha tell which of them the player sees.
                lyttools::Properties properties = Rect(ColumnX(c), 40, 60, 40);
                // Leaves the property out altogether for the first item of category 3, which the
                // shop then treats as costing 0.
                if (kCosts[c][i][0] != '\0')
                    properties.push_back({"_iCost", kCosts[c][i]});
                char item[32];
                // The names count from 01 while the arrays count from 0, so item 0 ends in 01 and
                // item 4 in 05.
                std::snprintf(item, sizeof item, "spr_%s%02d", name.c_str(), i + 1);
                children.push_back(Object(item, 3, 0, properties));
            }
            children.push_back(Object("spr_icon_" + name, 3, 0, Rect(ColumnX(c), 100, 30, 30)));
            children.push_back(Object("txt_" + name + "_icon", 4, 0, Rect(ColumnX(c) + 30, 100, 30, 20)));
            children.push_back(Object("spr_btn_" + name, 3, 0, Rect(ColumnX(c), 140, 60, 30)));
        }
        children.push_back(Object("button_next", 5, 0, Rect(260, 200, 50, 30)));
        children.push_back(Object("button_menu", 5, 0, Rect(200, 200, 50, 30)));
        layout.items.push_back({"mnShop", Object("root", 1, 0, Rect(0, 0, 320, 240), children)});
        // Bare dialogs, enough for the shop to open its tutorial and the game dialog.
        for (const char* dialog : {"dlgShopTutorial", "dlgGame"})
            layout.items.push_back({dialog, Object("root", 2, 0, Rect(20, 20, 200, 150))});
        // Uses the same keys and paths as the pictures written in BootShop. A key added to only
        // one side would leave a resource without its file.
        for (const std::string& key : ImageKeys())
            layout.resources.push_back({{"key", key}, {"path", "data\\ui\\" + key + ".tga"}});
        layout.texts.push_back({{"key", "shop_complete"}, {"text", "All bought"}});
    }

    static std::vector<std::string> ImageKeys()
    {
        // Three button faces and 4 times 5 small pictures, 23 keys in all.
        std::vector<std::string> keys = {"shop_green", "shop_red", "shop_gray"};
        for (const char* name : kShopCategoryNames) {
            for (int i = 1; i <= 5; ++i) {
                char key[32];
                std::snprintf(key, sizeof key, "small_%s%02d", name, i);
                keys.push_back(key);
            }
        }
        return keys;
    }

    // The application in a small window with the pictures, the coin's
    // bonus kind and a current player "Tom" who has seen the tutorial.
    void BootShop()
    {
        // Written before Boot, so that the files behind the layout's resources exist when the
        // application starts.
        for (const std::string& key : ImageKeys())
            WritePicture("data\\ui\\" + key + ".tga", 4, 4);
        Boot(gameapptest::SmallWindow());
        fixtures::IniWriter bonus;
        WritePicture("data\\objects\\bonus\\coin_small.tga", 8, 8);
        bonus.Section("coin_small").Key("name", "data\\objects\\bonus\\coin_small.tga").Key("frames", 1).Key("time", 10);
        ASSERT_TRUE(bonus.Write(kBonusIniPath));
        // Drops cached ini contents, so that the bonus file written just now is the one that is
        // read.
        IniFreeCache();
        AddPlayer("Tom", 0);
        // Keeps the tutorial dialog from opening over the shop; the tutorial's own test sets this
        // back to 0.
        gCurrentProfile->shopTutorialShown = 1;
    }

    static cProfile& AddPlayer(const char* name, int32_t score)
    {
        EXPECT_TRUE(AddProfile(name));
        cProfile& profile = *gCurrentProfile;
        profile.score = score;
        // A level is the index of the last item owned, so -1 means that the player owns nothing in
        // that category.
        std::fill(std::begin(profile.shopLevel), std::end(profile.shopLevel), int8_t(-1));
        return profile;
    }

    // The shop as the switch makes it from slot from, with the fade over.
    CShopMenu* OpenShop(int32_t from = Zest::SLOT_MAP)
    {
        // An earlier test step may have opened the game dialog. It is closed and its deferred
        // deletion carried out before the screens change.
        mApp->CloseDialog(Zest::DIALOG_GAME);
        mApp->ProcessDeferredDeletes();
        // An open shop is left first, so the switch makes a new one.
        if (from != Zest::SLOT_SHOP && Screen(Zest::SLOT_SHOP) != nullptr)
            Zest::SwitchScreen(Zest::SLOT_SHOP, mApp.get(), from);
        Zest::SwitchScreen(from, mApp.get(), Zest::SLOT_SHOP);
        auto* shop = dynamic_cast<CShopMenu*>(Screen(Zest::SLOT_SHOP));
        EXPECT_NE(shop, nullptr);
        FinishFade();
        return shop;
    }

    void FinishFade()
    {
        // Ends the fade by hand instead of running its updates. The target is cleared too, so a
        // later FadeTarget reports only what the shop itself asked for.
        mApp->mFade->mState = Zest::FADE_DONE;
        mApp->mFade->mTo = -1;
        Zest::gFadeAlpha = 0;
    }

    // Gives a slot only while the screen darkens; once it lightens or is done the answer is -1.
    int32_t FadeTarget() const { return mApp->mFade->mState == Zest::FADE_OUT ? mApp->mFade->mTo : -1; }

    static void Update(CShopMenu* shop, int n = 1)
    {
        for (int i = 0; i < n; ++i)
            shop->Update();
    }

    static void Press(CShopMenu* shop, Point p) { shop->MouseDown(p.x, p.y, 1); }
    static void Release(CShopMenu* shop, Point p) { shop->MouseUp(p.x, p.y, 1); }
    static void Move(CShopMenu* shop, Point p) { shop->MouseMove(p.x, p.y); }
    static void Buy(CShopMenu* shop, int c)
    {
        Press(shop, ButtonPoint(c));
        Release(shop, ButtonPoint(c));
    }

    static const char* Face(const ShopCategory& category)
    {
        const Zest::Image* face = category.buyButton->mImage;
        // Null is tested first, or a button without a picture would pass for the colour of any
        // face that is null as well.
        if (face == nullptr)
            return "none";
        if (face == category.greenImage)
            return "green";
        if (face == category.redImage)
            return "red";
        if (face == category.grayImage)
            return "gray";
        return "other";
    }

    // Flyers started in the last update: a new one has taken one step.
    static int NewCoins(CShopMenu* shop)
    {
        int count = 0;
        for (const cFlyer* flyer : shop->mFlyers->mFlying) {
            // The clock reads 10 only after a coin's first step, so each coin is counted in one
            // update and not again later.
            if (flyer->mClock == 10)
                ++count;
        }
        return count;
    }

    // Visible items of a category, with their alphas: "1:255 2:40".
    static std::string Shown(const ShopCategory& category)
    {
        // Numbers are indexes from 0, so "2:128" is the third picture at half alpha. An empty text
        // means that no picture is visible.
        std::string out;
        for (int i = 0; i < 5; ++i) {
            if (!category.items[i]->mVisible)
                continue;
            if (!out.empty())
                out += ' ';
            out += std::to_string(i) + ":" + std::to_string(category.items[i]->mColor.mAlpha);
        }
        return out;
    }
};

TEST_F(ShopMenuTest, ButtonFacesIconsAndPrices)
{
    BootShop();
    struct Case {
        int category;
        int level;
        int score;
        const char* face;
        const char* iconText;
        int iconImage;  // index of the small picture the icon shows
        bool pressable;
    };
    // The price is that of the item after the level: level 2 asks for index 3, which costs 400.
    // The face turns green as soon as the score equals the price, but a press is taken only when
    // the score is greater. At level 4 there is no next item, so the icon stays on the last
    // picture.
    const Case cases[] = {
        {0, -1, 99, "red", "100", 0, false},
        {0, -1, 100, "green", "100", 0, false},  // green, but the price must be below the score
        {0, -1, 101, "green", "100", 0, true},
        {0, 2, 399, "red", "400", 3, false},
        {0, 3, 10000, "green", "500", 4, true},
        {0, 4, 10000, "gray", "All bought", 4, false},
        {3, -1, 0, "green", "0", 0, false},  // no price: free, yet a score of 0 is not above it
        {3, -1, 1, "green", "0", 0, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.category) + " level " + std::to_string(k.level) + " score " +
                     std::to_string(k.score));
        // The score and level go into the profile before OpenShop, since the new shop takes its
        // faces, texts and pictures from them.
        gCurrentProfile->score = k.score;
        gCurrentProfile->shopLevel[k.category] = static_cast<int8_t>(k.level);
        CShopMenu* shop = OpenShop();
        ShopCategory& category = shop->mCategories[k.category];
        EXPECT_EQ(category.level, k.level);
        EXPECT_STREQ(Face(category), k.face);
        EXPECT_EQ(category.iconText->mText, k.iconText);
        EXPECT_EQ(category.icon->mImage, category.smallImages[k.iconImage]);
        EXPECT_NE(category.smallImages[k.iconImage], nullptr);
        EXPECT_EQ(Shown(category), k.level >= 0 ? std::to_string(k.level) + ":255" : "");
        char score[16];
        std::snprintf(score, sizeof score, "%07d", k.score);
        EXPECT_EQ(shop->mScoreText->mText, score);

        Press(shop, ButtonPoint(k.category));
        EXPECT_EQ(shop->mPressedCategory, k.pressable ? k.category : kShopNoCategory);
        EXPECT_EQ(category.buttonPressed, k.pressable);
        // A pressed button stands 2 to the right and 2 down, and the release puts it back. A
        // refused press must not move it at all.
        EXPECT_EQ(category.buyButton->mX, ColumnX(k.category) + (k.pressable ? 2 : 0));
        EXPECT_EQ(category.buyButton->mY, 140 + (k.pressable ? 2 : 0));
        Release(shop, ButtonPoint(k.category));
        EXPECT_EQ(shop->mBuyState, k.pressable ? Zest::SHOP_COUNTING : Zest::SHOP_IDLE);
        EXPECT_EQ(category.buyButton->mX, ColumnX(k.category));
        // Leaving completes a purchase: set the player back for the next case.
        Zest::SwitchScreen(Zest::SLOT_SHOP, mApp.get(), Zest::SLOT_MAP);
        gCurrentProfile->shopLevel[k.category] = -1;
    }
}

TEST_F(ShopMenuTest, PressMoveAndReleaseRules)
{
    BootShop();
    struct Case {
        const char* name;
        // Both lists must have the same length, since step i is made at point i.
        std::vector<char> steps;  // d down, u up, m move; at the point of the same index
        std::vector<Point> at;
        bool buys;
    };
    const Point button = ButtonPoint(1);
    const Point icon = IconPoint(1);
    const Point other = ButtonPoint(2);
    // Button and icon count as one area per category. Moving off cancels the press for good, so
    // coming back does not buy. Without a move in between, the release itself checks that it is
    // over the pressed category.
    const Case cases[] = {
        {"release on the button", {'d', 'u'}, {button, button}, true},
        {"release on the icon", {'d', 'u'}, {button, icon}, true},
        {"press on the icon", {'d', 'u'}, {icon, icon}, true},
        {"moved within the category", {'d', 'm', 'u'}, {button, icon, icon}, true},
        {"released elsewhere", {'d', 'u'}, {button, kNowhere}, false},
        {"moved off and released elsewhere", {'d', 'm', 'u'}, {button, kNowhere, kNowhere}, false},
        {"moved off and back", {'d', 'm', 'm', 'u'}, {button, kNowhere, button, button}, false},
        {"released over another category", {'d', 'u'}, {button, other}, false},
        {"press elsewhere, release on the button", {'d', 'u'}, {kNowhere, button}, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Set again for each case, because leaving after a purchase has taken the price of 10 off.
        gCurrentProfile->score = 1000;
        CShopMenu* shop = OpenShop();
        ShopCategory& category = shop->mCategories[1];
        for (size_t i = 0; i < k.steps.size(); ++i) {
            if (k.steps[i] == 'd')
                Press(shop, k.at[i]);
            else if (k.steps[i] == 'u')
                Release(shop, k.at[i]);
            else
                Move(shop, k.at[i]);
        }
        EXPECT_EQ(shop->mBuyState, k.buys ? Zest::SHOP_COUNTING : Zest::SHOP_IDLE);
        EXPECT_EQ(shop->mPressedCategory, kShopNoCategory);
        EXPECT_FALSE(category.buttonPressed);
        EXPECT_EQ(category.buyButton->mX, ColumnX(1));
        EXPECT_EQ(category.buyButton->mY, 140);
        if (k.buys) {
            EXPECT_EQ(shop->mBuyCategory, 1);
            EXPECT_EQ(shop->mStartScore, 1000);
            // The first item of category 1 costs 10. The target is fixed at the release, while the
            // profile's score moves only in the updates.
            EXPECT_EQ(shop->mTargetScore, 990);
        }
        Zest::SwitchScreen(Zest::SLOT_SHOP, mApp.get(), Zest::SLOT_MAP);
        // Comes after the switch, which writes level 0 for an unfinished purchase and would
        // otherwise overwrite the reset.
        gCurrentProfile->shopLevel[1] = -1;
    }
}

TEST_F(ShopMenuTest, MovingOffReleasesThePressedButton)
{
    BootShop();
    gCurrentProfile->score = 1000;
    CShopMenu* shop = OpenShop();
    ShopCategory& category = shop->mCategories[0];
    Press(shop, ButtonPoint(0));
    EXPECT_TRUE(category.buttonPressed);
    Move(shop, IconPoint(0));  // still the same category
    EXPECT_TRUE(category.buttonPressed);
    Move(shop, kNowhere);
    EXPECT_FALSE(category.buttonPressed);
    // The press is forgotten at the move, not at a later release.
    EXPECT_EQ(shop->mPressedCategory, kShopNoCategory);
    EXPECT_EQ(category.buyButton->mX, ColumnX(0));
}

TEST_F(ShopMenuTest, HoverPreviewsTheNextItemHalfTransparent)
{
    BootShop();
    // Far below the 300 that the third item costs: the preview does not depend on the player being
    // able to pay.
    gCurrentProfile->score = 50;
    gCurrentProfile->shopLevel[0] = 1;
    gCurrentProfile->shopLevel[1] = 4;
    CShopMenu* shop = OpenShop();
    ShopCategory& home = shop->mCategories[0];
    Move(shop, IconPoint(0));
    EXPECT_TRUE(home.previewShown);
    // The preview replaces the owned picture: index 1 is hidden while index 2 shows at 128.
    EXPECT_EQ(Shown(home), "2:128");
    Move(shop, ButtonPoint(0));  // same category: unchanged
    EXPECT_EQ(Shown(home), "2:128");
    Move(shop, kNowhere);
    EXPECT_FALSE(home.previewShown);
    EXPECT_EQ(Shown(home), "1:255");
    // The previewed picture is hidden again, but its alpha must be back at 255 too, or it would
    // keep the half-transparent look.
    EXPECT_EQ(home.items[2]->mColor.mAlpha, 255);

    // A complete category has nothing to preview.
    ShopCategory& land = shop->mCategories[1];
    Move(shop, IconPoint(1));
    EXPECT_FALSE(land.previewShown);
    EXPECT_EQ(Shown(land), "4:255");
}

TEST_F(ShopMenuTest, InputIsIgnoredDuringAPurchase)
{
    BootShop();
    gCurrentProfile->score = 10000;
    CShopMenu* shop = OpenShop();
    Buy(shop, 1);
    ASSERT_EQ(shop->mBuyState, Zest::SHOP_COUNTING);
    // With 10000 this press would be taken in an idle shop, so only the running purchase can be
    // the reason that it is refused.
    Press(shop, ButtonPoint(0));
    EXPECT_EQ(shop->mPressedCategory, kShopNoCategory);
    EXPECT_FALSE(shop->mCategories[0].buttonPressed);
    Move(shop, IconPoint(0));
    EXPECT_FALSE(shop->mCategories[0].previewShown);
    Release(shop, ButtonPoint(0));
    // The release over category 0 must not turn the purchase to another category either.
    EXPECT_EQ(shop->mBuyCategory, 1);
}

// Counting, then the cross-fade, for the first and the fifth item of a
// category: the state after each update, the score reaching its target
// exactly when the count ends, the coins, and the pictures' alphas.
TEST_F(ShopMenuTest, CountingAndCrossFadeForTheFirstAndTheFifthItem)
{
    BootShop();
    struct Case {
        int level;
        int duration;
    };
    for (const Case& k : {Case{-1, 50}, Case{3, 250}}) {
        SCOPED_TRACE(k.level);
        // The item after the level: level -1 pays 100 and level 3 pays 500.
        const int32_t price = std::atoi(kCosts[0][k.level + 1]);
        gCurrentProfile->score = 10000;
        gCurrentProfile->shopLevel[0] = static_cast<int8_t>(k.level);
        CShopMenu* shop = OpenShop();
        ShopCategory& home = shop->mCategories[0];
        Buy(shop, 0);
        ASSERT_EQ(shop->mBuyState, Zest::SHOP_COUNTING);
        // Both durations fit 50 updates times the number of the item: 50 for the first and 250 for
        // the fifth.
        EXPECT_EQ(shop->mDuration, k.duration);
        EXPECT_EQ(shop->mTargetScore, 10000 - price);

        // The sparks over the item being bought.
        int running = 0;
        for (int32_t e = 0; e < shop->mParticles->mEmitterCount; ++e) {
            const cParticleEmitter& emitter = shop->mParticles->mEmitters[e];
            if (!emitter.IsActive())
                continue;
            ++running;
            // Emitter time runs at 10 for each update, so 50 updates are 500 and the sparks are
            // set to last as long as the count.
            EXPECT_EQ(emitter.mDuration, k.duration * 10);
            EXPECT_EQ(emitter.mPositionShape.type, kShapeRect);
            EXPECT_EQ(emitter.mPositionShape.s1, static_cast<float>(ColumnX(0)));
            // The item starts at y 40 and is 40 high, so this value is its bottom edge and not its
            // height.
            EXPECT_EQ(emitter.mPositionShape.s4, 80.0f);
            EXPECT_EQ(emitter.mLifetimeMin, 500);
            EXPECT_EQ(emitter.mLifetimeRange, 700);
            // The active emitters are told apart by their index: the first three use one particle
            // type and rate, the other three another.
            EXPECT_EQ(emitter.mTypes[0], gParticleTypes[e < 3 ? 53 : 54]);
            EXPECT_EQ(emitter.mRate, e < 3 ? 30.0f : 100.0f);
        }
        EXPECT_EQ(running, 6);
        EXPECT_EQ(shop->mParticles->mEmitters[0].mColour[0], 1.0f);
        EXPECT_EQ(shop->mParticles->mEmitters[4].mColour[2], 0.9f);

        int coins = 0;
        int32_t lastScore = 10000;
        for (int update = 1; update <= k.duration; ++update) {
            Update(shop);
            ASSERT_EQ(shop->mBuyState, Zest::SHOP_COUNTING) << update;
            // Ticks count from 0, so the first update already sends a coin, and further ones
            // follow at 6, 12 and so on.
            const int tick = update - 1;
            const bool coin = tick % 6 == 0;
            EXPECT_EQ(NewCoins(shop), coin ? 1 : 0) << update;
            coins += coin ? 1 : 0;
            if (coin)
                lastScore = 10000 - price * tick / k.duration;
            // The score moves only together with a coin. For a price of 100 over 50 updates, tick
            // 6 takes off 100 * 6 / 50 = 12, giving 9988, and that stays until tick 12.
            EXPECT_EQ(gCurrentProfile->score, lastScore) << update;
        }
        // For 50 updates the coins leave at ticks 0 to 48, which makes 55 / 6 = 9. For 250 updates
        // it is 255 / 6 = 42.
        EXPECT_EQ(coins, (k.duration + 5) / 6);
        // The last coin leaves before the end, at tick 48 for the short count, when the score is
        // 9904. Ending the count has to bring it to the exact target.
        EXPECT_GT(gCurrentProfile->score, 10000 - price);

        Update(shop);  // the count ends
        EXPECT_EQ(shop->mBuyState, Zest::SHOP_FINISHING);
        EXPECT_EQ(gCurrentProfile->score, 10000 - price);
        EXPECT_EQ(NewCoins(shop), 0);
        char score[16];
        std::snprintf(score, sizeof score, "%07d", 10000 - price);
        EXPECT_EQ(shop->mScoreText->mText, score);

        // Half-way through the whole run, the two pictures share the alpha.
        const int32_t b = (k.duration + 35) * 255 / (k.duration + 70);
        Update(shop, 35 - 1);
        Update(shop);
        // At level -1 there is no old picture to fade out, so only the new one is expected.
        const std::string half =
            (k.level >= 0 ? std::to_string(k.level) + ":" + std::to_string(255 - b) + " " : std::string()) +
            std::to_string(k.level + 1) + ":" + std::to_string(b);
        EXPECT_EQ(Shown(home), half);

        // This reaches the last update of the cross-fade. The profile must still hold the old
        // level, as the item is given only when the state returns to idle.
        Update(shop, 70 - 35);
        EXPECT_EQ(shop->mBuyState, Zest::SHOP_FINISHING);
        EXPECT_EQ(gCurrentProfile->shopLevel[0], k.level);
        Update(shop);
        EXPECT_EQ(shop->mBuyState, Zest::SHOP_IDLE);
        EXPECT_EQ(gCurrentProfile->shopLevel[0], k.level + 1);
        EXPECT_EQ(home.level, k.level + 1);
        EXPECT_EQ(Shown(home), std::to_string(k.level + 1) + ":255");
        EXPECT_EQ(gCurrentProfile->score, 10000 - price);
        Zest::SwitchScreen(Zest::SLOT_SHOP, mApp.get(), Zest::SLOT_MAP);
    }
}

TEST_F(ShopMenuTest, CoinsFlyFromTheScoreToTheIcon)
{
    BootShop();
    gCurrentProfile->score = 1000;
    CShopMenu* shop = OpenShop();
    Buy(shop, 1);
    Update(shop);
    ASSERT_EQ(shop->mFlyers->mFlying.size(), 1u);
    const cFlyer* coin = shop->mFlyers->mFlying.front();
    // The target is the middle of the category's icon, 95 and 115 for category 1.
    EXPECT_EQ(coin->mTarget[0], ColumnX(1) + 15.0f);
    EXPECT_EQ(coin->mTarget[1], 115.0f);
    EXPECT_EQ(coin->mAnimation.image, shop->mCoinLook.animation.image);
    EXPECT_NE(coin->mAnimation.image, nullptr);

    // Frames drawn through the loop while coins and sparks are in the air.
    const size_t flying = shop->mFlyers->mFlying.size();
    // The first coin left at tick 0, so these 12 updates cover ticks 1 to 12 and send two more, at
    // 6 and 12.
    ASSERT_TRUE(Tick(12));
    EXPECT_GT(shop->mFlyers->mFlying.size(), flying);
    EXPECT_NE(shop->mParticles->mHead, nullptr);
}

TEST_F(ShopMenuTest, TheFifthItemCompletesTheCategory)
{
    BootShop();
    // The fifth item costs 50, so the price is covered and 50 remain.
    gCurrentProfile->score = 100;
    gCurrentProfile->shopLevel[1] = 3;
    CShopMenu* shop = OpenShop();
    ShopCategory& land = shop->mCategories[1];
    EXPECT_EQ(land.iconText->mText, "50");
    Buy(shop, 1);
    // 250 updates count, the next one ends the count, 70 more run the cross-fade and the last one
    // returns the shop to idle.
    Update(shop, 250 + 72);
    ASSERT_EQ(shop->mBuyState, Zest::SHOP_IDLE);
    EXPECT_EQ(land.level, 4);
    EXPECT_EQ(land.iconText->mText, "All bought");
    EXPECT_STREQ(Face(land), "gray");
    EXPECT_EQ(land.icon->mImage, land.smallImages[4]);
    EXPECT_EQ(gCurrentProfile->score, 50);

    // A complete category takes no press, so the remaining 50 cannot be spent on it.
    Press(shop, ButtonPoint(1));
    Release(shop, ButtonPoint(1));
    EXPECT_EQ(shop->mBuyState, Zest::SHOP_IDLE);
    EXPECT_EQ(gCurrentProfile->score, 50);
}

TEST_F(ShopMenuTest, ALevelOutOfRangeInTheProfileIsClamped)
{
    BootShop();
    struct Case {
        int8_t stored;
        int32_t level;
    };
    // Levels below -1 become -1 and levels above 4 become 4, so the next item's index stays within
    // the five pictures.
    const Case cases[] = {{-128, -1}, {-2, -1}, {-1, -1}, {0, 0}, {4, 4}, {5, 4}, {127, 4}};
    for (const Case& k : cases) {
        SCOPED_TRACE(int(k.stored));
        // More than the dearest price of 5000, so each category that still has an item to sell
        // shows green.
        gCurrentProfile->score = 100000;
        for (int8_t& level : gCurrentProfile->shopLevel)
            level = k.stored;
        CShopMenu* shop = OpenShop();
        for (int c = 0; c < 4; ++c) {
            EXPECT_EQ(shop->mCategories[c].level, k.level);
            EXPECT_STREQ(Face(shop->mCategories[c]), k.level == 4 ? "gray" : "green");
        }
        Move(shop, IconPoint(0));
        Buy(shop, 0);
        EXPECT_EQ(shop->mBuyState, k.level == 4 ? Zest::SHOP_IDLE : Zest::SHOP_COUNTING);
        Zest::SwitchScreen(Zest::SLOT_SHOP, mApp.get(), Zest::SLOT_MAP);
        // The clamped level is not written back by itself: with nothing to buy, a stored 127 stays
        // 127. After a purchase the new level comes from the clamped one, so a stored -128 becomes
        // 0.
        EXPECT_EQ(gCurrentProfile->shopLevel[0], k.level == 4 ? k.stored : k.level + 1);
    }
}

// Leaving during a purchase, in the count or in the cross-fade, pays the
// whole price and gives the item; leaving while idle changes nothing.
TEST_F(ShopMenuTest, LeavingDuringAPurchaseCompletesIt)
{
    BootShop();
    // The first item counts for 50 updates: 0 leaves right after the release, 1 to 50 during the
    // count, 51 as the cross-fade begins and 121 in its last update before idle.
    for (int updates : {0, 1, 20, 50, 51, 121}) {
        SCOPED_TRACE(updates);
        gCurrentProfile->score = 1000;
        gCurrentProfile->shopLevel[0] = -1;
        CShopMenu* shop = OpenShop();
        Buy(shop, 0);
        Update(shop, updates);
        ASSERT_NE(shop->mBuyState, Zest::SHOP_IDLE);
        Zest::SwitchScreen(Zest::SLOT_SHOP, mApp.get(), Zest::SLOT_MAP);
        EXPECT_EQ(gCurrentProfile->score, 900);
        EXPECT_EQ(gCurrentProfile->shopLevel[0], 0);
    }
    // Without a purchase under way, leaving must neither take a price nor raise the level.
    gCurrentProfile->score = 1000;
    gCurrentProfile->shopLevel[0] = -1;
    OpenShop();
    Zest::SwitchScreen(Zest::SLOT_SHOP, mApp.get(), Zest::SLOT_MAP);
    EXPECT_EQ(gCurrentProfile->score, 1000);
    EXPECT_EQ(gCurrentProfile->shopLevel[0], -1);
}

// The way a player leaves: "button_next" fades to the map while the fifth
// item still counts down.
TEST_F(ShopMenuTest, LeavingThroughTheNextButtonDuringAPurchase)
{
    BootShop();
    gCurrentProfile->score = 10000;
    gCurrentProfile->shopLevel[2] = 3;
    CShopMenu* shop = OpenShop();
    Buy(shop, 2);
    // 100 of 250 updates are done. The fade needs 51 more to reach the switch, so the count cannot
    // have finished by itself when the shop goes.
    Update(shop, 100);
    shop->OnClick("button_next");
    EXPECT_EQ(FadeTarget(), Zest::SLOT_MAP);
    ASSERT_GE(RunUntilFadeDone(200, false), 0);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_MAP);
    EXPECT_EQ(Screen(Zest::SLOT_SHOP), nullptr);
    // The fifth item of category 2 costs 5000. The whole price is paid although the count was cut
    // short.
    EXPECT_EQ(gCurrentProfile->score, 5000);
    EXPECT_EQ(gCurrentProfile->shopLevel[2], 4);
}

TEST_F(ShopMenuTest, ButtonsLeaveForTheMapAndTheMenu)
{
    BootShop();
    CShopMenu* shop = OpenShop(Zest::SLOT_MAIN_MENU);
    EXPECT_FALSE(shop->mFromOutsideMenu);
    // Coming from the main menu, the button leads straight back to it and no game dialog opens.
    shop->OnClick("button_menu");
    EXPECT_EQ(FadeTarget(), Zest::SLOT_MAIN_MENU);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_GAME), nullptr);
    // Clicked while the first fade is still darkening; the later request replaces the target.
    shop->OnClick("button_next");
    EXPECT_EQ(FadeTarget(), Zest::SLOT_MAP);

    // This leaves the first shop and makes another, so the pointer has to be taken anew. The fade
    // is reset as well, which is why -1 below means that the click asked for none.
    shop = OpenShop(Zest::SLOT_MAP);
    EXPECT_TRUE(shop->mFromOutsideMenu);
    // Coming from the map, the same button opens the game dialog over the shop instead of changing
    // the screen.
    shop->OnClick("button_menu");
    EXPECT_EQ(FadeTarget(), -1);
    EXPECT_NE(mApp->FindDialog(Zest::DIALOG_GAME), nullptr);
}

// The tutorial waits for the shop's fade-in, opens once and is remembered
// per player.
TEST_F(ShopMenuTest, TutorialOncePerPlayerAfterTheFade)
{
    BootShop();
    gCurrentProfile->shopTutorialShown = 0;
    // Must return void for the ASSERTs inside, and a failing one ends only this call. The limit of
    // 300 updates is well above the 102 of a full change.
    auto fadeToShop = [&](int32_t from) {
        Zest::FadeToScreen(from, mApp.get(), Zest::SLOT_SHOP);
        int opened = 0;
        for (int n = 0; n < 300 && !Zest::GameFadeDone(); ++n) {
            ASSERT_TRUE(UpdateOnly(1));
            // Looks after each update that leaves the fade running, so a tutorial that opened too
            // early would be noticed even if it closed again before the end.
            if (!Zest::GameFadeDone() && mApp->FindDialog(Zest::DIALOG_SHOP_TUTORIAL) != nullptr)
                ++opened;
        }
        EXPECT_EQ(opened, 0);
        ASSERT_EQ(CurrentScreen(), Zest::SLOT_SHOP);
        // One update past the end of the fade is enough for the shop to open the tutorial.
        ASSERT_TRUE(UpdateOnly(1));
    };
    fadeToShop(Zest::SLOT_MAIN_MENU);
    EXPECT_NE(mApp->FindDialog(Zest::DIALOG_SHOP_TUTORIAL), nullptr);
    // Marked as seen when the dialog opens, not when the player closes it.
    EXPECT_EQ(gCurrentProfile->shopTutorialShown, 1);

    // Closed and deleted first, so that a dialog found after the next fade can only be a new one.
    mApp->CloseDialog(Zest::DIALOG_SHOP_TUTORIAL);
    mApp->ProcessDeferredDeletes();
    fadeToShop(Zest::SLOT_SHOP);
    EXPECT_EQ(mApp->FindDialog(Zest::DIALOG_SHOP_TUTORIAL), nullptr);

    // Adding a player makes her the current one, and her own flag starts at 0, whatever the player
    // before has seen.
    cProfile& ann = AddPlayer("Ann", 0);
    EXPECT_EQ(ann.shopTutorialShown, 0);
    fadeToShop(Zest::SLOT_SHOP);
    EXPECT_NE(mApp->FindDialog(Zest::DIALOG_SHOP_TUTORIAL), nullptr);
    EXPECT_EQ(ann.shopTutorialShown, 1);
}

} // namespace

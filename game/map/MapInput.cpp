// The world map's keys, buttons, mouse, hit test, drawing and tooltips.
#include <cmath>
#include <cstdio>

#include "game/dialogs/BaseDialog.h"
#include "game/dialogs/GameDialogs.h"
#include "game/map/MapHero.h"
#include "game/map/MapMenu.h"
#include "game/map/MapPoint.h"
#include "game/screens/GameApp.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "media/Color.h"
#include "media/images/Graphics.h"
#include "platform/window/VirtualKeys.h"
#include "world/particles/FlyerManager.h"
#include "world/level/Level.h"
#include "world/QuadDraw.h"
#include "world/ResourceIds.h"

namespace Zest {

namespace {

// The text wraps within this width, centred on the point: at screen x 400 the box runs from 340 to
// 460.
constexpr int32_t kTooltipWidth = 120;

// Halves round away from zero, so 10.5 becomes 11. The hit test rounds both sides of a box this
// way, so two boxes that share an edge share no pixel column.
int32_t RoundEdge(float value)
{
    return static_cast<int32_t>(std::lround(value));
}

} // namespace

// --- keys and buttons -------------------------------------------------------------

void CMapMenu::KeyUp(int32_t key)
{
    // No key release reaches the layout's objects. A key that was already
    // down when the map came up is no press here.
    if (!mHeldKeys.Up(key))
        return;
    // The level started is the one the player's record names, not the point under the mouse.
    // Pressing again merely sets the same flag.
    if (key == plat::VK_RETURN_ || key == plat::VK_SPACE_)
        BeginLevelStart();
}

void CMapMenu::OnClick(std::string name)
{
    if (name == "btnPlay") {
        BeginLevelStart();
    } else if (name == "btnMenu") {
        FadeToScreen(SLOT_MAP, gGameApp, SLOT_MAIN_MENU);
    } else if (name == "btnTrophy") {
        HideTips();
        FadeToScreen(SLOT_MAP, gGameApp, SLOT_SHOP);
    }
}

// --- the mouse ----------------------------------------------------------------------

void CMapMenu::MouseMove(int32_t x, int32_t y)
{
    CBaseMenu::MouseMove(x, y);
    cMapPoint* point = FindPointAt(x, y);
    // A press is dropped once the cursor leaves its point. Coming back does not restore it; the
    // button has to go down again.
    if (mPressedPoint != nullptr && mPressedPoint != point) {
        mPressedPoint->mIsPressed = 0;
        mPressedPoint = nullptr;
    }
    // The old mark is cleared before the new one is set, so a single point is hovered at a time.
    if (point != mHoveredPoint) {
        if (mHoveredPoint != nullptr)
            mHoveredPoint->mIsHovered = 0;
        mHoveredPoint = point;
        if (point != nullptr)
            point->mIsHovered = 1;
    }
    // ScrollStep and FollowWalkingHero read this position on later updates to tell whether the
    // mouse is at a scrolling edge.
    mMouseX = x;
    mMouseY = y;
}

void CMapMenu::MouseDrag(int32_t x, int32_t y)
{
    // Dragging counts as moving, so a press dragged off its point is dropped too. The qualified
    // name calls this class's version directly.
    CMapMenu::MouseMove(x, y);
}

void CMapMenu::MouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    CBaseMenu::MouseDown(x, y, clickCount);
    // While a purchase is offered or being answered, points take no presses.
    if (mMapState != MapStateFree)
        return;
    cMapPoint* point = FindPointAt(x, y);
    if (point == nullptr)
        return;
    if (mPressedPoint != nullptr) {
        mPressedPoint->mIsPressed = 0;
        mPressedPoint = nullptr;
    }
    // An open point is just marked here; MouseUp acts on it if the release lands on the same
    // point.
    if (point->mIsLocked == 0) {
        mPressedPoint = point;
        point->mIsPressed = 1;
        return;
    }
    if (point->mIsBonus == 0)
        return;
    // A locked bonus level says that it wants more stars, unless it lies
    // beyond the highest level reached.
    const cProfile& profile = Profile();
    // With maxWorld 1 and maxLevel 4, a locked bonus point in world 1 at index 6 stays silent,
    // while one at index 3 gets the notice.
    if (point->mWorld >= profile.maxWorld && point->mLevelIndex > profile.maxLevel)
        return;
    auto* notice = new CBaseDialog("dlgNotStar", DIALOG_NOT_STAR, nullptr);
    notice->Show();
}

void CMapMenu::MouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    CBaseMenu::MouseUp(x, y, clickCount);
    if (mMapState != MapStateFree)
        return;
    cMapPoint* point = FindPointAt(x, y);
    if (point == nullptr || mPressedPoint == nullptr)
        return;
    // A pending purchase blocks this until its last star has been launched, because mPointToBuy
    // stays set that long.
    if (point == mPressedPoint && mPointToBuy == nullptr) {
        cProfile& profile = Profile();
        if (point->mPrice == 0 || IsBought(*point)) {
            // The record is moved first: ResolveCurrentPoint and the later StartLevel both look
            // the point up through it.
            profile.world = point->mWorld;
            profile.level = point->mLevelIndex;
            ResolveCurrentPoint();
            BeginLevelStart();
        } else if (point->mPrice <= profile.stars) {
            // The record stays put until the purchase is done; PurchaseStep then moves it and,
            // because of mStartAfterPurchase, starts the level. With too few stars neither branch
            // runs.
            mPointToBuy = point;
            auto* dialog = new CDialogBuyLevel("dlgBuyLevel", DIALOG_BUY_LEVEL, this, this, point->mPrice);
            dialog->Show();
            mStartAfterPurchase = true;
        }
    }
    mPressedPoint->mIsPressed = 0;
    mPressedPoint = nullptr;
}

cMapPoint* CMapMenu::FindPointAt(int32_t x, int32_t y) const
{
    // Where boxes overlap, the earlier point in mPoints wins. Left and top edges belong to a box,
    // right and bottom ones do not.
    for (cMapPoint* point : mPoints) {
        float min[2];
        float max[2];
        point->GetScaledBox(1.0f, min, max);
        float screenMin[2];
        float screenMax[2];
        // The box moves with the point: its corners as points of its layer.
        const float shift[2] = {min[0] - point->mPosition[0], min[1] - point->mPosition[1]};
        // Parallax applies to the point and the box keeps its offset from it. A point at x 500
        // with a box from 480 to 520 has a shift of -20; drawn at screen x 200, it is hit from 180
        // up to 219.
        PointToScreen(*point, screenMin);
        screenMin[0] += shift[0];
        screenMin[1] += shift[1];
        screenMax[0] = screenMin[0] + (max[0] - min[0]);
        screenMax[1] = screenMin[1] + (max[1] - min[1]);
        if (x >= RoundEdge(screenMin[0]) && x < RoundEdge(screenMax[0]) && y >= RoundEdge(screenMin[1]) &&
            y < RoundEdge(screenMax[1]))
            return point;
    }
    return nullptr;
}

// --- drawing ------------------------------------------------------------------------

std::string CMapMenu::TooltipText(const cMapPoint& point, int32_t& height) const
{
    const cProfile& profile = Profile();
    // The order of the cases matters: an unreached point hides its price, and a bought one is
    // recognised before its price is compared with the stars.
    const bool beyond = IsBeyondReached(point);
    const bool bonus = point.mIsBonus != 0;
    const int32_t world = point.mWorld + 1;
    const int32_t level = point.mLevelIndex + 1;
    const int32_t price = point.mPrice;
    // Returns a string by value; the temporaries live until the end of the full snprintf call, so
    // their c_str() pointers hold that long.
    auto text = [](const char* key) { return GetLytText(key); };
    char out[1024];
    // The height also places the box, since Draw puts its top this far above the point. A larger
    // value therefore moves the text up.
    height = 60;
    if (beyond && bonus) {
        std::snprintf(out, sizeof out, "%s\n^ff0000 %s", text("map_bonus_level").c_str(),
                      text("map_not_available").c_str());
    } else if (beyond) {
        std::snprintf(out, sizeof out, "%s %d %s %d \n^ff0000 %s", text("stage").c_str(), world,
                      text("level").c_str(), level, text("map_not_available").c_str());
    } else if (IsBought(point)) {
        std::snprintf(out, sizeof out, "%s\n%s", text("map_bonus_level").c_str(), text("map_click_for_play").c_str());
    } else if (bonus && price > 0 && price <= profile.stars) {
        // With a price of 10, 12 stars lead here and 8 stars to the next case; a bonus point with
        // price 0 falls through to the one after.
        height = 120;
        std::snprintf(out, sizeof out, "%s\n%s %d %s\n%s", text("map_bonus_level").c_str(),
                      text("map_bonus_cost1").c_str(), price, text("map_bonus_cost2").c_str(),
                      text("map_click_for_play").c_str());
    } else if (bonus && price > profile.stars) {
        height = 120;
        std::snprintf(out, sizeof out, "%s\n%s %d %s\n^ff0000 %s", text("map_bonus_level").c_str(),
                      text("map_bonus_cost1").c_str(), price, text("map_bonus_cost2").c_str(),
                      text("map_not_enought").c_str());
    } else if (bonus) {
        height = 120;
        std::snprintf(out, sizeof out, "%s\n%s", text("map_bonus_level").c_str(), text("map_click_for_play").c_str());
    } else {
        std::snprintf(out, sizeof out, "%s %d %s %d \n%s", text("stage").c_str(), world, text("level").c_str(),
                      level, text("map_click_for_play").c_str());
    }
    return out;
}

void CMapMenu::Draw(Graphics* g)
{
    if (g == nullptr)
        return;
    // The level draws through this global, so it is pointed at the given surface for one call and
    // then put back.
    Graphics* levelGraphics = gLevelGraphics;
    gLevelGraphics = g;
    mLevel->Draw(0, 0);
    gLevelGraphics = levelGraphics;

    g->SetTintImages(false);
    g->SetDrawMode(DRAWMODE_NORMAL);
    g->SetFont(FONT_STAT_LIGHT);
    g->SetColor(Color::White);
    // Drawn after the level but before the layout's objects and the flying stars, which therefore
    // cover the tooltip.
    if (mHoveredPoint != nullptr) {
        int32_t height = 0;
        const std::string text = TooltipText(*mHoveredPoint, height);
        float screen[2];
        PointToScreen(*mHoveredPoint, screen);
        const int32_t sx = RoundEdge(screen[0]);
        const int32_t sy = RoundEdge(screen[1]);
        g->DrawWrappedString(Rect(sx - kTooltipWidth / 2, sy - height, kTooltipWidth, height), text, -1, 0);
    }

    CBaseMenu::Draw(g);
    mFlyers->Draw(*g);
}

} // namespace Zest

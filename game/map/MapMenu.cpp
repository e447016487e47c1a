// The world map's construction, its update, the scroll, the purchase of
// bonus levels with flying stars and the level start.
#include "game/map/MapMenu.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>

#include "actors/BonusKinds.h"
#include "game/dialogs/GameDialogs.h"
#include "game/map/MapHero.h"
#include "game/map/MapPoint.h"
#include "game/screens/GameApp.h"
#include "game/screens/LevelChoice.h"
#include "game/screens/LoadingScreens.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "game/ui/Text.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "world/particles/FlyerManager.h"
#include "world/objects/Folder.h"
#include "world/ImageCache.h"
#include "world/objects/Instance.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/Preset.h"
#include "world/level/ObjectGrid.h"
#include "world/objects/Proto.h"

namespace Zest {

namespace {

// The lower 30 bits, 0x3FFFFFFF. The top two bits of a record's star word are not counted as
// stars.
constexpr uint32_t kStarBitsMask = (1u << 30) - 1;

// Null is accepted, so a lookup's result can be passed in unchecked.
void SetObjectShown(sObject* object, bool shown)
{
    if (object != nullptr)
        object->SetVisible(shown);
}

// Null, or an object that is not a text, is left alone.
void SetObjectText(sObject* object, const std::string& text)
{
    if (auto* label = dynamic_cast<sText*>(object))
        label->mText = text;
}

// Zero has a sign of its own, so in ScrollStep a view at rest never counts as moving towards a
// target.
int32_t Sign(float value)
{
    return value > 0.0f ? 1 : (value < 0.0f ? -1 : 0);
}

bool IsMapPoint(const cInstance* object)
{
    return object != nullptr && object->mProto != nullptr && object->mProto->mType == cMapPoint::kTypeId;
}

} // namespace

// --- construction -------------------------------------------------------------

CMapMenu::CMapMenu(const std::string& itemName) : CBaseMenu(itemName)
{
    // Without any player the map shows on a record of its own, at the start.
    std::fill(std::begin(mNoProfile.shopLevel), std::end(mNoProfile.shopLevel), int8_t(-1));
    // Writes through this reference land in the player's record, or in mNoProfile when there is no
    // player.
    cProfile& profile = Profile();
    // A key still held from the screen before (the statistics' Space) is
    // no press on the map.
    mHeldKeys.TakeHeldNow();

    CreateLevel();
    // A damaged map leaves an empty level; the first update says why and
    // goes back to the menu. (Without the file the empty map stays, its
    // menu button the way out.)
    if (!LoadLevel(kMapLevelPath) && plat::FileExists(kMapLevelPath))
        mMapError = mLevel != nullptr && !mLevel->mLoadError.empty() ? mLevel->mLoadError : "cannot be loaded";

    // World x runs from minus half the width to plus half: a map 3000 wide starts at -1500.
    const float start[2] = {static_cast<float>(-(mLevel->mWidth / 2)), 0.0f};
    mCamera.Init(start, this);
    mScore = 0;
    mLives = 0;
    UpdateLevel();

    mTxtLevel0 = FindLytObject("txtLevel0", mObjects);
    mTxtLevel1 = FindLytObject("txtLevel1", mObjects);
    mTxtScores = FindLytObject("txt_scores", mObjects);
    mTxtStars = FindLytObject("txt_stars", mObjects);

    mMapState = MapStateStart;
    // The first map point whose parent is a folder decides the folder, and the search stops there.
    // Points outside it do not enter mPoints.
    for (uint32_t k = 0; k < mLevel->mObjects.count && mPointFolder == nullptr; ++k) {
        cInstance* object = mLevel->mObjects.items[k];
        if (IsMapPoint(object) && object->mParent != nullptr)
            mPointFolder = object->mParent->AsFolder();
    }
    // The points that take part: a point without an entry in a player's
    // record shows locked and is otherwise passed over.
    if (mPointFolder != nullptr) {
        // The order of the children becomes the order of mPoints, which NextPoint, NearestPlayable
        // and StartLevel take as the order of play.
        for (uint32_t k = 0; k < mPointFolder->mChildren.count; ++k) {
            cInstance* child = mPointFolder->mChildren.items[k];
            auto* point = IsMapPoint(child) ? dynamic_cast<cMapPoint*>(child) : nullptr;
            if (point == nullptr)
                continue;
            if (point->HasLevelEntry())
                mPoints.push_back(point);
            else
                point->SetStarAnimation(true);
        }
    }

    // The hero comes into view at the nearest free point before the
    // player's, so that it walks there; after a bonus point the way opens
    // up to the next free point.
    cMapPoint* startPoint = nullptr;
    if (cMapPoint* match = FindProfilePoint()) {
        const size_t index = IndexOf(match);
        // Counts down from index - 1 to 0 without the unsigned k wrapping; at index 0 the body
        // never runs. For a match at index 4 and a bonus point at 3, the hero starts at 2.
        for (size_t k = index; k-- > 0;) {
            if (mPoints[k]->mPrice == 0) {
                startPoint = mPoints[k];
                break;
            }
        }
        if (match->mPrice > 0) {
            for (size_t k = index + 1; k < mPoints.size(); ++k) {
                cMapPoint* next = mPoints[k];
                if (next->mPrice != 0)
                    continue;
                // The highest level reached is raised here but never lowered. The search ends at
                // the first free point whether or not it was already open.
                if (IsBeyondReached(*next)) {
                    profile.maxWorld = next->mWorld;
                    profile.maxLevel = next->mLevelIndex;
                }
                break;
            }
        }
    }

    // Set before ResolveCurrentPoint, which turns a drifting view into a recentring one when the
    // current point changes.
    mCameraDrifting = true;
    mCameraRecentring = false;
    mPointToBuy = nullptr;
    mStarsToLaunch = 0;
    mLaunchTimer = 0;
    mIsBuying = false;

    mMapHero = dynamic_cast<cMapHero*>(mLevel->SpawnObject(cMapHero::kTypeId));
    if (mMapHero != nullptr)
        mMapHero->mLayer = mLevel->FindPlayerLayer();

    // Needs the points, the hero and MapStateStart in place: it may offer a purchase in that state
    // alone, and it gives the hero its target. WalkTo just stores that target, so moving the hero
    // to its start point afterwards still lets it walk there.
    ResolveCurrentPoint();

    const cMapPoint* heroPoint = startPoint != nullptr ? startPoint : mCurrentPoint;
    float heroAt[2] = {0.0f, 0.0f};
    if (heroPoint != nullptr) {
        heroAt[0] = heroPoint->mPosition[0];
        heroAt[1] = heroPoint->mPosition[1];
    }
    if (mMapHero != nullptr) {
        if (heroPoint != nullptr)
            mMapHero->SetPosition(heroAt);
        // Read back from the hero so that the camera opens on it even when there is no point to
        // place it on.
        heroAt[0] = mMapHero->mPosition[0];
        heroAt[1] = mMapHero->mPosition[1];
    }
    mCameraX = heroAt[0];
    mCameraY = heroAt[1];
    mCameraVelocity = 0.0f;
    mMouseX = 400;
    mMouseY = 300;
    // Replaces the target ResolveCurrentPoint has just set, so the view opens at rest on the hero
    // instead of scrolling to the current point.
    mCameraTargetX = mCameraX;
    FollowCamera();

    mFlyers = std::make_unique<cFlyerManager>();
    // PurchaseStep copies this animation into the stars it launches.
    LoadBonusInfo(kBonusLuckyStar, kBonusSectionNames[kBonusLuckyStar], &mLuckyStar);

    ShowScore();
    ShowStars(profile.stars);

    // Moving the state from 2 to 3 makes the tip appear on one visit and not on the next.
    if (profile.shopIntroState == 2) {
        mTipsShown = true;
        mTipsTimer = kTipsUpdates;
        SetObjectShown(FindLytObject("txtTips", mObjects), true);
        SetObjectShown(FindLytObject("sprTips", mObjects), true);
        profile.shopIntroState = 3;
    } else {
        HideTips();
    }

    mStartPending = false;
    mStartTimer = 0;
    mStartAfterPurchase = false;

    // The shop glows while the player can afford the next item of the
    // category with the fewest.
    const int32_t fewest = *std::min_element(std::begin(profile.shopLevel), std::end(profile.shopLevel)) + 1;
    // The lowest shop level plus one is the next item's index. Levels 2, 0 and 3 give 1, and a
    // category at -1 gives 0. A lowest level of 4 gives 5, past the last price used, so nothing
    // glows.
    const bool affordable = fewest >= 0 && fewest < 5 && profile.score >= kShopGlowPrices[fewest];
    if (!affordable) {
        SetObjectShown(FindLytObject("shopGlow0", mObjects), false);
        SetObjectShown(FindLytObject("shopGlow1", mObjects), false);
    }
}

CMapMenu::~CMapMenu()
{
    // The level before the presets, which its points still use as they go.
    delete mLevel;
    mLevel = nullptr;
    ClearPresets(mPresets);
    mFlyers.reset();
    if (gImageCache != nullptr)
        gImageCache->PurgeUnlocked();
}

// --- queries ---------------------------------------------------------------------

cProfile& CMapMenu::Profile()
{
    // Looked up on each call, so a change of the current player takes effect at once.
    return gCurrentProfile != nullptr ? *gCurrentProfile : mNoProfile;
}

const cProfile& CMapMenu::Profile() const
{
    return gCurrentProfile != nullptr ? *gCurrentProfile : mNoProfile;
}

// Null when the record names no point in mPoints. ResolveCurrentPoint and StartLevel then both
// fall back to the last point, and must agree on that.
cMapPoint* CMapMenu::FindProfilePoint() const
{
    const cProfile& profile = Profile();
    for (cMapPoint* point : mPoints) {
        if (point->mWorld == profile.world && point->mLevelIndex == profile.level)
            return point;
    }
    return nullptr;
}

bool CMapMenu::IsBeyondReached(const cMapPoint& point) const
{
    const cProfile& profile = Profile();
    // The world decides before the level. With world 1 and level 4 reached, (1, 4) and (0, 9) are
    // within reach while (1, 5) and (2, 0) are beyond.
    if (point.mWorld != profile.maxWorld)
        return point.mWorld > profile.maxWorld;
    return point.mLevelIndex > profile.maxLevel;
}

bool CMapMenu::IsBought(const cMapPoint& point) const
{
    const LevelEntry* entry = point.LevelEntryIn(Profile());
    // A point without an entry in the record counts as not bought.
    return entry != nullptr && entry->unlocked != 0;
}

size_t CMapMenu::IndexOf(const cMapPoint* point) const
{
    const auto found = std::find(mPoints.begin(), mPoints.end(), point);
    // A point not in the list, or null, gives mPoints.size(). NextPoint then returns null and a
    // forward search finds nothing.
    return static_cast<size_t>(found - mPoints.begin());
}

cMapPoint* CMapMenu::NextPoint(const cMapPoint* point) const
{
    const size_t index = IndexOf(point);
    return index + 1 < mPoints.size() ? mPoints[index + 1] : nullptr;
}

cMapPoint* CMapMenu::NearestPlayable(size_t index, bool forward) const
{
    // Free or bought is enough; whether the point has been reached is not asked.
    auto playable = [this](const cMapPoint* p) { return p->mPrice == 0 || IsBought(*p); };
    if (forward) {
        for (size_t k = index + 1; k < mPoints.size(); ++k) {
            if (playable(mPoints[k]))
                return mPoints[k];
        }
    } else {
        // The limit keeps an index past the end inside the list. The given index itself is not
        // tried in either direction.
        for (size_t k = std::min(index, mPoints.size()); k-- > 0;) {
            if (playable(mPoints[k]))
                return mPoints[k];
        }
    }
    return nullptr;
}

void CMapMenu::PointToScreen(const cMapPoint& point, float out[2]) const
{
    float parallax[2] = {1.0f, 1.0f};
    if (point.mLayer != nullptr) {
        parallax[0] = point.mLayer->mParallax[0];
        parallax[1] = point.mLayer->mParallax[1];
    }
    // With parallax 1, a point at 900, the camera at 700 and a screen 800 wide give 900 - 700 +
    // 400 = 600. At parallax 0.5 the camera counts half and the result is 950.
    for (int axis = 0; axis < 2; ++axis) {
        out[axis] = point.mPosition[axis] - parallax[axis] * mLevel->mCameraCentre[axis] +
                    static_cast<float>(mLevel->mScreenSize[axis]) / 2.0f;
    }
}

float CMapMenu::ScrollLeft() const
{
    // The leftmost view centre that shows no space beyond the map: 400 - 1500 = -1100 for a screen
    // of 800 and a map of 3000. On a map narrower than the screen this exceeds ScrollRight, so
    // callers that clamp raise the upper bound to match, as std::clamp requires.
    return static_cast<float>(mLevel->mScreenSize[0] / 2 - mLevel->mWidth / 2);
}

float CMapMenu::ScrollRight() const
{
    return static_cast<float>(mLevel->mWidth / 2 - mLevel->mScreenSize[0] / 2);
}

void CMapMenu::FollowCamera()
{
    // The map's camera takes the followed point itself as the view centre.
    float view[2] = {mCameraX, mCameraY};
    // The clamping works on the local copy; mCameraX and mCameraY keep the values ScrollStep
    // calculates with.
    mCamera.mPosition[0] = view[0];
    mCamera.mPosition[1] = view[1];
    mCamera.ClampToLevel(view);
    SetCamera(*mLevel, view);
}

// --- the map's operations ------------------------------------------------------

void CMapMenu::ResolveCurrentPoint()
{
    if (mPoints.empty())
        return;
    cProfile& profile = Profile();
    cMapPoint* s = FindProfilePoint();
    if (s == nullptr)
        s = mPoints.back();

    bool walk = true;
    // Three outcomes: a playable point is taken as it is, an affordable bonus point is offered
    // while the map opens, and otherwise the record moves to a playable neighbour.
    if (s->mPrice == 0 || IsBought(*s)) {
        mMapState = MapStateFree;
    } else if (mMapState == MapStateStart && s->mPrice <= profile.stars) {
        // The dialog itself waits for Update, which opens it once the fade is done.
        mPointToBuy = s;
        mMapState = MapStateOfferPurchase;
    } else {
        mMapState = MapStateFree;
        const size_t index = IndexOf(s);
        // Later points are tried before earlier ones, so a player stopped at a closed bonus point
        // moves on rather than back.
        cMapPoint* playable = NearestPlayable(index, true);
        if (playable == nullptr)
            playable = NearestPlayable(index, false);
        if (playable == nullptr) {
            // Nowhere to go: the player stays where they are, and so does
            // the hero.
            walk = false;
        } else {
            s = playable;
            // Written back so that StartLevel and the labels, which read the record, agree with
            // the point the hero walks to.
            profile.world = s->mWorld;
            profile.level = s->mLevelIndex;
            // Entering a higher world replaces the level as well, even by a smaller number: 0 and
            // 9 become 1 and 0 for the first level of the next world.
            if (profile.world > profile.maxWorld) {
                profile.maxWorld = s->mWorld;
                profile.maxLevel = s->mLevelIndex;
            }
            if (profile.world == profile.maxWorld && profile.level > profile.maxLevel)
                profile.maxLevel = profile.level;
            // Needed when this point is already the current one, since RefreshPoints is then not
            // called below.
            s->SetStarAnimation(false);
        }
    }

    if (s != mCurrentPoint) {
        if (mCurrentPoint != nullptr)
            mCurrentPoint->mIsCurrent = 0;
        s->mIsCurrent = 1;
        mCurrentPoint = s;
        // A view the mouse is scrolling at an edge is not drifting, so it is left to the mouse.
        if (mCameraDrifting) {
            mCameraDrifting = false;
            mCameraRecentring = true;
        }
        RefreshPoints();
    }

    // While a purchase is on offer the hero waits. PurchaseStep or DropPendingPoint resolves the
    // point again and sends it off then.
    if (mMapState == MapStateFree && walk && mMapHero != nullptr)
        mMapHero->WalkTo(s->mPosition);

    mCameraTargetX = std::clamp(s->mPosition[0], ScrollLeft(), std::max(ScrollLeft(), ScrollRight()));
}

void CMapMenu::RefreshPoints()
{
    const cProfile& profile = Profile();
    for (cMapPoint* point : mPoints) {
        const LevelEntry* entry = point->LevelEntryIn(profile);
        const uint32_t bits = entry != nullptr ? entry->starBits : 0;
        // One star for each set bit: 0b1011 gives 3.
        point->mStarCount = static_cast<uint8_t>(std::popcount(bits & kStarBitsMask));
        point->mIsBought = entry != nullptr && entry->unlocked != 0 ? 1 : 0;
        bool locked = IsBeyondReached(*point);
        // A bonus point within reach still locks when its price exceeds the stars, unless it is
        // bought. At price 10 a player with 8 stars sees it locked; once bought it stays open
        // however few stars remain.
        if (!locked && point->mPrice > profile.stars && point->mIsBought == 0)
            locked = true;
        point->SetStarAnimation(locked);
    }

    char text[512];
    std::snprintf(text, sizeof text, "%s %d %s %d", GetLytText("stage").c_str(), profile.world + 1,
                  GetLytText("level").c_str(), profile.level + 1);
    SetObjectText(mTxtLevel0, text);
    char key[64];
    // The record counts from 0 and the keys from 1: world 0, level 2 looks up "map1-3". A level
    // without a name shows its key instead.
    std::snprintf(key, sizeof key, "map%d-%d", profile.world + 1, profile.level + 1);
    const std::string name = GetLytText(key);
    SetObjectText(mTxtLevel1, name.empty() ? std::string(key) : name);
}

void CMapMenu::BeginLevelStart()
{
    // Just a request. Update carries it out once the hero has faded or is out of view.
    mStartPending = true;
    if (mMapHero != nullptr)
        mMapHero->StartVanishing();
}

void CMapMenu::StartLevel()
{
    if (mPoints.empty())
        return;
    const cProfile& profile = Profile();
    const cMapPoint* c = FindProfilePoint();
    if (c == nullptr)
        c = mPoints.back();
    // The neighbour in play order settles the ending flags: a next point in another world makes
    // this level the end of its world, and no next point makes it both that and the final level.
    const cMapPoint* n = NextPoint(c);

    char name[64];
    std::snprintf(name, sizeof name, kMapLevelFormat, c->mWorld + 1, c->mLevelIndex + 1);
    // These globals describe the level to the screens that follow, so they are filled in before
    // the fade begins.
    gLevelMapName = name;
    gTutorialName = c->mTutorialName;
    gIsBonusLevel = c->mIsBonus != 0;
    if (n != nullptr) {
        gIsFinalLevel = false;
        gIsWorldEnd = n->mWorld != c->mWorld;
    } else {
        gIsFinalLevel = true;
        gIsWorldEnd = true;
    }
    gLevelReturnSlot = SLOT_MAP;
    // The very first level is preceded by the intro story; the others go straight to loading.
    const int32_t to = profile.world == 0 && profile.level == 0 ? SLOT_INTRO_STORY : SLOT_LOAD_LEVEL;
    FadeToScreen(SLOT_MAP, gGameApp, to);
}

void CMapMenu::HideTips()
{
    mTipsShown = false;
    mTipsTimer = 0;
    SetObjectShown(FindLytObject("txtTips", mObjects), false);
    SetObjectShown(FindLytObject("sprTips", mObjects), false);
}

void CMapMenu::ShowScore()
{
    char text[32];
    // Padded with zeros to seven digits, so 1250 reads 0001250. A longer score is printed in full.
    std::snprintf(text, sizeof text, "%07d", Profile().score);
    SetObjectText(mTxtScores, text);
}

// Takes the number instead of reading the record, because during a purchase the counter runs
// behind the record.
void CMapMenu::ShowStars(int32_t stars)
{
    char text[32];
    std::snprintf(text, sizeof text, "%d", stars);
    SetObjectText(mTxtStars, text);
}

// --- the purchase dialog's answers ------------------------------------------------

void CMapMenu::BuyPendingPoint()
{
    if (mPointToBuy == nullptr)
        return;
    cProfile& profile = Profile();
    mIsBuying = true;
    // The whole price leaves the record at once, while the counter goes down star by star. With 20
    // stars and a price of 5 the record holds 15 immediately and the display counts from 20 to 15.
    mStarsToLaunch = mPointToBuy->mPrice;
    profile.stars -= mPointToBuy->mPrice;
    // Unlocked before the stars fly, so the purchase does not depend on the animation finishing.
    if (LevelEntry* entry = mPointToBuy->LevelEntryIn(profile))
        entry->unlocked = 1;
    mMapState = MapStateFree;
}

void CMapMenu::DropPendingPoint()
{
    mPointToBuy = nullptr;
    // After an offer made as the map opened, the record still names the unbought point. The state
    // is no longer MapStateStart, so resolving moves on to a playable one. A purchase begun by a
    // click has the state free already and changes nothing here.
    if (mMapState != MapStateFree)
        ResolveCurrentPoint();
    mMapState = MapStateFree;
}

// --- the update ----------------------------------------------------------------------

void CMapMenu::Update()
{
    if (!mMapError.empty()) {
        const std::string text = LevelErrorText(kMapLevelPath, mMapError);
        // Cleared before the message box is shown, so the error is reported once.
        mMapError.clear();
        gGameApp->MessageBoxNarrow(text, kLevelErrorCaption, plat::kMbOk | plat::kMbIconError);
        FadeToScreen(SLOT_MAP, gGameApp, SLOT_MAIN_MENU);
    }
    // The hero, the view, purchases and level starts all stand still until the fade in is over.
    if (GameFadeDone()) {
        if (mMapState == MapStateOfferPurchase && mPointToBuy != nullptr) {
            auto* dialog = new CDialogBuyLevel("dlgBuyLevel", DIALOG_BUY_LEVEL, this, this, mPointToBuy->mPrice);
            dialog->Show();
            // The change of state keeps the next update from opening a second dialog.
            mMapState = MapStatePurchaseDialog;
        }
        // The order counts: this may set the scroll target, ScrollStep moves towards it, and
        // FollowCamera hands the result to the level.
        FollowWalkingHero();
        ScrollStep();
        FollowCamera();
        if (mIsBuying)
            PurchaseStep();
        if (mStartPending) {
            mStartTimer += 10;
            // A start asked for before the hero joined the level (during the
            // fade in) is undone by its appearing: it vanishes once more.
            if (mMapHero != nullptr && !mMapHero->IsVanishing())
                mMapHero->StartVanishing();
            // Without a hero there is no fade to wait for. With one, both the minimum wait and the
            // end of its vanishing are required.
            bool start = mMapHero == nullptr;
            if (!start && mStartTimer > kStartWaitMs && mMapHero->IsGone())
                start = true;
            if (!start) {
                const float min[2] = {mMapHero->mPosition[0] + mMapHero->mBoxOffset[0],
                                      mMapHero->mPosition[1] + mMapHero->mBoxOffset[1]};
                const float max[2] = {min[0] + mMapHero->mSize[0], min[1] + mMapHero->mSize[1]};
                // A hero outside the view has no visible fade, so the level starts without waiting
                // for it.
                start = !BoxIntersectsView(mLevel, min, max);
            }
            if (start)
                StartLevel();
        }
        mFlyers->Update();
        UpdateLevel();
    }
    if (mTipsShown) {
        // Counted outside the fade test, so the tip's time also runs during the fade in.
        --mTipsTimer;
        if (mTipsTimer <= 0)
            HideTips();
    }
    CBaseMenu::Update();
    MarkDirty();
}

void CMapMenu::FollowWalkingHero()
{
    // The camera stays where the map opened until the player scrolls or the
    // current point changes; a cat that walks from far away (after a bonus
    // point it passes, or on a map opened anew) would walk out of the
    // picture while the view waits. So the view takes it up near the side.
    const bool walking = mMapHero != nullptr && !mMapHero->IsAppearing() && !mMapHero->IsVanishing() &&
                         mMapHero->IsWalking();
    // The mouse has priority: scrolling at an edge ends the following, which begins again only
    // when the hero comes near a side.
    const bool mouseScrolls = mMouseX < kEdgeLeft || mMouseX > kEdgeRight;
    if (!walking || mouseScrolls) {
        mCameraFollowsHero = false;
        return;
    }
    const float parallax = mMapHero->mLayer != nullptr ? mMapHero->mLayer->mParallax[0] : 1.0f;
    const float screenX = mMapHero->mPosition[0] - parallax * mLevel->mCameraCentre[0] +
                          static_cast<float>(mLevel->mScreenSize[0]) / 2.0f;
    // A view that already seeks the cat's new point is left to it.
    const bool nearSide =
        screenX < kFollowMargin || screenX > static_cast<float>(mLevel->mScreenSize[0]) - kFollowMargin;
    // Once set, this lasts until the walk ends or the mouse scrolls, even after the hero is back
    // in the middle. Testing the margin alone would stop and restart the view along the way.
    if (nearSide && !mCameraRecentring)
        mCameraFollowsHero = true;
    if (mCameraFollowsHero) {
        mCameraTargetX = std::clamp(mMapHero->mPosition[0], ScrollLeft(), std::max(ScrollLeft(), ScrollRight()));
        mCameraDrifting = false;
        // Without this, ScrollStep would go back to drifting whenever the mouse is between the
        // edges.
        mCameraRecentring = true;
    }
}

void CMapMenu::ScrollStep()
{
    const float left = ScrollLeft();
    const float right = ScrollRight();
    if (mMouseX < kEdgeLeft) {
        mCameraTargetX = left;
        mCameraDrifting = false;
        mCameraRecentring = false;
    } else if (mMouseX > kEdgeRight) {
        mCameraTargetX = right;
        mCameraDrifting = false;
        mCameraRecentring = false;
    } else if (!mCameraRecentring) {
        // With the mouse between the edges and no point to seek, the view stops accelerating and
        // glides.
        mCameraDrifting = true;
    }

    const float d = mCameraTargetX - mCameraX;
    const float a = std::fabs(d);
    // Within 0.1 of the target the view counts as arrived, which ends the recentring and avoids
    // trembling around it.
    if (a > 0.1f && !mCameraDrifting) {
        mCameraVelocity += static_cast<float>(Sign(d)) * kScrollAcceleration;
    } else {
        mCameraDrifting = true;
        mCameraRecentring = false;
    }
    // A drifting view has its speed scaled on each update instead of being set to zero.
    if (mCameraDrifting)
        mCameraVelocity *= kScrollGlide;
    mCameraVelocity = std::clamp(mCameraVelocity, -kScrollTopSpeed, kScrollTopSpeed);

    if (mCameraVelocity > a) {
        mCameraX = mCameraTargetX;
        mCameraVelocity = 0.0f;
    } else if (Sign(d) == Sign(mCameraVelocity) && a < kScrollEaseDistance) {
        // The permitted speed falls with the square of the distance: at half of
        // kScrollEaseDistance it is a quarter of the top speed. It can slow the view but never
        // speeds it up.
        const float share = a / kScrollEaseDistance;
        const float m = kScrollTopSpeed * share * share * static_cast<float>(Sign(d));
        if (std::fabs(m) < std::fabs(mCameraVelocity))
            mCameraVelocity = m;
    }
    // The view is held during a purchase because each star's target is a screen position fixed at
    // launch; scrolling would make the stars miss the point.
    if (!mIsBuying && mPointToBuy == nullptr)
        mCameraX += mCameraVelocity;
}

void CMapMenu::PurchaseStep()
{
    // Counts down the gap after a launch. It also runs after the last star, so the purchase ends
    // one gap later.
    if (mLaunchTimer > 0) {
        --mLaunchTimer;
        return;
    }
    cProfile& profile = Profile();
    // The record has already paid, so the stars not yet launched are added back for display.
    ShowStars(profile.stars + mStarsToLaunch);
    if (mPointToBuy != nullptr && mStarsToLaunch > 0) {
        mLaunchTimer = kStarLaunchGap;
        --mStarsToLaunch;
        cFlyer flyer;
        flyer.mAnimation = mLuckyStar.animation;
        flyer.mStartFrame = 0;
        flyer.mColour = 0xFFFFFFFFu;
        flyer.mSecondColour = 0;
        flyer.mClock = 0;
        flyer.mKind = 0;
        flyer.mPosition[0] = kStarCounterPoint[0];
        flyer.mPosition[1] = kStarCounterPoint[1];
        // Stars fly in screen coordinates, from the counter to where the point is drawn at this
        // moment.
        PointToScreen(*mPointToBuy, flyer.mTarget);
        mFlyers->Add(flyer);
        return;
    }
    if (mPointToBuy != nullptr) {
        // The record moves to the bought point before it is resolved; its entry is already
        // unlocked, so it becomes current and the hero walks there.
        profile.world = mPointToBuy->mWorld;
        profile.level = mPointToBuy->mLevelIndex;
    }
    ResolveCurrentPoint();
    mPointToBuy = nullptr;
    mIsBuying = false;
    // Called again because ResolveCurrentPoint refreshes only when the current point changes,
    // while the spent stars may have locked other bonus points.
    RefreshPoints();
    // True after a purchase begun by clicking a point. One offered as the map opened leaves the
    // player on the map.
    if (mStartAfterPurchase)
        BeginLevelStart();
    mStartAfterPurchase = false;
}

} // namespace Zest

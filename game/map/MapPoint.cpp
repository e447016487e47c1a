/*
 * Stores, animates and draws one level's point on the map: a badge, a flag while the point is
 * current, and a star line while it is unlocked. Init fetches the preset of animations through the
 * level's context and starts two players, one for the badge and one for the flag; Update advances
 * them and Draw paints their frames. SetStarAnimation picks the badge from the lock, bonus, bought
 * and price fields, so it has to run again after one of these changes. The badge's box is kept
 * unscaled, and the hover or press scale is applied only when a box is worked out or drawn.
 */
#include "game/map/MapPoint.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "game/screens/Profiles.h"
#include "media/Color.h"
#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "world/CameraGlobals.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/ResourceIds.h"

namespace {

// Sections in the order the preset reads them (the image cache loads the
// images in this order), each with its slot in the table.
struct SectionSlot {
    const char* section;
    int32_t slot;
};
// The slot, not the position, decides where an animation lands, so rows may be reordered at the
// cost of a different load order. A row dropped from the table would leave a null section name
// with slot 0 at its end.
constexpr SectionSlot kReadOrder[kMapPointAnimationCount] = {
    {"enable", kMapPointEnable},         {"disable", kMapPointDisable},
    {"star_enable", kMapPointStarEnable}, {"star_disable", kMapPointStarDisable},
    {"flag", kMapPointFlag},             {"empty_star", kMapPointEmptyStar},
    {"full_star", kMapPointFullStar},     {"flag_stock", kMapPointFlagStock},
};

// The cel rows an animation cuts its image into: its frame count (0: the
// image's own rows).
int32_t RowsOf(const cAnimation& animation)
{
    return animation.frames;
}

} // namespace

// --- the preset -------------------------------------------------------------------

void cMapPointPreset::Load(const char* name, const char* iniPath)
{
    cPreset::Load(name, iniPath);
    for (const SectionSlot& entry : kReadOrder)
        LoadAnimation(iniPath, &mAnimations[entry.slot], entry.section);
}

cMapPointPreset* GetMapPointPreset(cPresetList& list)
{
    return FindOrLoadPreset<cMapPointPreset>(list, kMapPointPresetName, kMapPointIniPath);
}

// --- the point ----------------------------------------------------------------------

cMapPoint::cMapPoint() = default;

bool cMapPoint::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    // World and level are taken as stored, without a range check; HasLevelEntry does that later.
    // Ids not listed here go on to the base class.
    switch (id) {
    case kMapPointPropWorld: TransferByte(reading, text, stream, &mWorld); return true;
    case kMapPointPropLevel: TransferByte(reading, text, stream, &mLevelIndex); return true;
    case kMapPointPropPrice: TransferByte(reading, text, stream, &mPrice); return true;
    case kMapPointPropTutorial:
        TransferString(reading, text, stream, mTutorialName);
        // Ends the text inside its buffer even when the stream filled all of it.
        mTutorialName[kTutorialNameSize - 1] = 0;
        return true;
    case kMapPointPropBonus: TransferByte(reading, text, stream, &mIsBonus); return true;
    default: return cInstance::TransferProperty(id, reading, text, stream, typeCode);
    }
}

// Without a preset the player is given a null animation.
void cMapPoint::Restart(cAnimPlayer& player, int32_t animation)
{
    cAnimation* next = mPreset != nullptr ? &mPreset->mAnimations[animation] : nullptr;
    player.SetAnimation(next, true);
    // Start clears the loop counters, plays looped, and begins a reversed
    // animation at its last frame.
    player.Start(0, true, false);
}

// Copies the badge frame's geometry into the instance's own box. When the player has no geometry
// to give, the earlier box stays.
void cMapPoint::TakeBadgeBox()
{
    float offset[2];
    float size[2];
    if (!mBadgePlayer.GetFrameGeometry(offset, size, nullptr, nullptr, false))
        return;
    mBoxOffset[0] = offset[0];
    mBoxOffset[1] = offset[1];
    mSize[0] = size[0];
    mSize[1] = size[1];
}

void cMapPoint::Init()
{
    UpdateBounds();
    if (mLevel != nullptr && mLevel->mContext != nullptr)
        mPreset = GetMapPointPreset(mLevel->mContext->mPresets);
    // The level's entry is tested first because a point outside the record must not start with an
    // open badge.
    if (!HasLevelEntry()) {
        // No entry in any player's record: locked for good.
        SetStarAnimation(true);
    } else {
        // This first look goes by the price alone and leaves mIsLocked untouched; a later
        // SetStarAnimation call also weighs the bonus and bought fields.
        Restart(mBadgePlayer, mPrice > 0 ? kMapPointStarEnable : kMapPointEnable);
        TakeBadgeBox();
    }
    Restart(mFlagPlayer, kMapPointFlag);
    // The flag's rectangle is taken once, here, and reused by Draw for all its frames. Zeroes give
    // it a defined, empty size if there is no geometry.
    if (!mFlagPlayer.GetFrameGeometry(mFlagOffset, mFlagSize, nullptr, nullptr, false)) {
        mFlagOffset[0] = mFlagOffset[1] = 0.0f;
        mFlagSize[0] = mFlagSize[1] = 0.0f;
    }
}

void cMapPoint::Update()
{
    mBadgePlayer.Advance();
    // The flag stands still while the point is not current and goes on from the same frame when it
    // is current again.
    if (mIsCurrent != 0)
        mFlagPlayer.Advance();
}

// Orders points by world, then level: world 2, level 5 gives 205. Keys stay distinct only while
// levels are below 100; world 1, level 105 would give 205 too.
int32_t cMapPoint::GetSortKey() const
{
    return static_cast<int32_t>(mWorld) * 100 + static_cast<int32_t>(mLevelIndex);
}

// Sets the lock and restarts the matching badge from its beginning, then takes the box again
// because the new animation may have another size. A bonus point with price 5 that is not bought
// shows the star form; once bought it shows the plain form, locked or not.
void cMapPoint::SetStarAnimation(bool locked)
{
    // Overrides the caller: a point with no entry in the record can't be unlocked.
    if (!HasLevelEntry())
        locked = true;
    mIsLocked = locked ? 1 : 0;
    const bool starForm = mIsBonus != 0 && mIsBought == 0 && mPrice > 0;
    int32_t animation;
    if (locked)
        animation = starForm ? kMapPointStarDisable : kMapPointDisable;
    else
        animation = starForm ? kMapPointStarEnable : kMapPointEnable;
    Restart(mBadgePlayer, animation);
    TakeBadgeBox();
}

// Guards the use of the two bytes as indices into a player's record: world 9, level 19 passes,
// while world 10 or level 20 does not.
bool cMapPoint::HasLevelEntry() const
{
    return mWorld < kWorldCount && mLevelIndex < kLevelsPerWorld;
}

LevelEntry* cMapPoint::LevelEntryIn(cProfile& profile) const
{
    return profile.LevelEntryAt(mWorld, mLevelIndex);
}

const LevelEntry* cMapPoint::LevelEntryIn(const cProfile& profile) const
{
    return profile.LevelEntryAt(mWorld, mLevelIndex);
}

float cMapPoint::DrawScale() const
{
    // Pressed is tested first, so it wins when the point is hovered as well.
    if (mIsPressed != 0)
        return kPressedScale;
    if (mIsHovered != 0)
        return kHoveredScale;
    return 1.0f;
}

// Scales about the point's position, not the box's centre. With position 100, offset -20, size 40
// and scale 1.5 the box runs from 70 to 130, against 80 to 120 unscaled.
void cMapPoint::GetScaledBox(float scale, float min[2], float max[2]) const
{
    for (int axis = 0; axis < 2; ++axis) {
        min[axis] = mPosition[axis] + mBoxOffset[axis] * scale;
        max[axis] = min[axis] + mSize[axis] * scale;
    }
}

// --- drawing ------------------------------------------------------------------------

void cMapPoint::DrawQuad(Zest::Image* image, int32_t rows, int32_t row, const float offset[2], const float size[2])
{
    if (image == nullptr || mProto == nullptr)
        return;
    // The instance's own image drawing works on its box; lend it this
    // rectangle for the one quad.
    const float savedOffset[2] = {mBoxOffset[0], mBoxOffset[1]};
    const float savedSize[2] = {mSize[0], mSize[1]};
    mBoxOffset[0] = offset[0];
    mBoxOffset[1] = offset[1];
    mSize[0] = size[0];
    mSize[1] = size[1];
    DrawImageQuad(image, rows, row, false);
    // The badge's box has to come back before returning: GetScaledBox and the next Draw read the
    // same fields, and a scaled box left here would be scaled again.
    mBoxOffset[0] = savedOffset[0];
    mBoxOffset[1] = savedOffset[1];
    mSize[0] = savedSize[0];
    mSize[1] = savedSize[1];
}

void cMapPoint::Draw()
{
    // This test also covers DrawStarLine, which uses the preset without checking it.
    if (mPreset == nullptr)
        return;
    // The still stock and the flag are drawn before the badge, so the badge covers them where they
    // overlap.
    if (mIsCurrent != 0) {
        cAnimation& stock = mPreset->mAnimations[kMapPointFlagStock];
        if (stock.image != nullptr) {
            const int32_t rows = RowsOf(stock) > 0 ? RowsOf(stock) : stock.image->mNumRows;
            // Its first cel, still, at its hot spot.
            const float offset[2] = {static_cast<float>(stock.frameOffset[0]),
                                     static_cast<float>(stock.frameOffset[1])};
            // One cel's height is the image's height divided by its rows: 120 pixels in 4 rows
            // give 30. Zero rows give height 0 instead of a division by zero.
            const float size[2] = {static_cast<float>(stock.image->GetCelWidth()),
                                   static_cast<float>(rows > 0 ? stock.image->mHeight / rows : 0)};
            DrawQuad(stock.image, rows, 0, offset, size);
        }
        if (mFlagPlayer.mAnimation != nullptr)
            DrawQuad(mFlagPlayer.mAnimation->image, RowsOf(*mFlagPlayer.mAnimation), mFlagPlayer.GetFrame(),
                     mFlagOffset, mFlagSize);
    }
    if (mBadgePlayer.mAnimation != nullptr) {
        const float scale = DrawScale();
        // Scaled copies go to DrawQuad, so the stored box keeps its unscaled values from frame to
        // frame.
        const float offset[2] = {mBoxOffset[0] * scale, mBoxOffset[1] * scale};
        const float size[2] = {mSize[0] * scale, mSize[1] * scale};
        DrawQuad(mBadgePlayer.mAnimation->image, RowsOf(*mBadgePlayer.mAnimation), mBadgePlayer.GetFrame(), offset,
                 size);
    }
    if (mIsLocked == 0)
        DrawStarLine();
}

// The star line is centred kStarLineDrop pixels below the point on the
// screen. Widths and half heights are whole pixels: the halves are integer
// divisions, truncated toward zero.
void cMapPoint::DrawStarLine()
{
    Zest::Graphics* g = Zest::gLevelGraphics;
    if (g == nullptr)
        return;
    float parallax[2];
    GetParallax(parallax);
    float screen[2];
    // The line hangs from the point's position, so it neither moves nor grows when the badge is
    // hovered or pressed.
    WorldToScreen(screen, mPosition, parallax);
    const float sx = screen[0];
    const float y = screen[1] + static_cast<float>(kStarLineDrop);
    g->SetColor(Zest::Color(255, 255, 255, 255));
    g->SetDrawMode(Zest::DRAWMODE_NORMAL);

    const cAnimation& full = mPreset->mAnimations[kMapPointFullStar];
    const cAnimation& empty = mPreset->mAnimations[kMapPointEmptyStar];
    // Takes x as the icon's left edge and y as its middle: a box height of 15 lifts it by 7
    // pixels, before the frame offset is added.
    auto drawIcon = [&](const cAnimation& icon, float x) {
        if (icon.image == nullptr)
            return;
        g->DrawImageF(icon.image, x + static_cast<float>(icon.frameOffset[0]),
                      y - static_cast<float>(icon.box[3] / 2) + static_cast<float>(icon.frameOffset[1]));
    };

    if (mIsBonus != 0) {
        // A bonus point still for sale shows no stars; one with price 0 shows its count without
        // being bought.
        if (mIsBought == 0 && mPrice != 0)
            return;
        const cAnimation& icon = mStarCount > 0 ? full : empty;
        char text[32];
        std::snprintf(text, sizeof(text), "%d/%d", static_cast<int>(mStarCount), kStarsPerLevel);
        Zest::Font* font = FONT_TUTORIAL;
        const int32_t textWidth = font != nullptr ? font->StringWidth(text) : 0;
        // Icon and text are centred as one block: text 30 wide and an icon 21 wide make 51, so the
        // icon starts 25 pixels left of the point and the text 21 pixels after that. Without a
        // font the icon alone is centred.
        const int32_t width = textWidth + icon.box[2];
        const float x0 = sx - static_cast<float>(width / 2);
        drawIcon(icon, x0);
        if (font != nullptr) {
            g->SetFont(font);
            g->DrawString(text, static_cast<int32_t>(std::lround(x0 + static_cast<float>(icon.box[2]))),
                          static_cast<int32_t>(std::lround(y)));
        }
        return;
    }

    const int32_t collected = mStarCount;
    // An ordinary level shows a row of three icons, full ones first, for counts from 0 to 3. With
    // 2 stars and icons 20 wide the row is 60 wide: it starts 30 pixels left of the point, and the
    // empty star begins 10 pixels right of it.
    const int32_t missing = 3 - collected;
    const int32_t width = collected * full.box[2] + missing * empty.box[2];
    float x = sx - static_cast<float>(width / 2);
    for (int32_t k = 0; k < collected; ++k) {
        drawIcon(full, x);
        x += static_cast<float>(full.box[2]);
    }
    for (int32_t k = 0; k < missing; ++k) {
        drawIcon(empty, x);
        x += static_cast<float>(empty.box[2]);
    }
}

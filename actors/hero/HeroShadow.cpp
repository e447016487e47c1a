/*
 * Draws a soft shadow on the floor lines below an anchor point, fainter the farther down they lie.
 * DrawHeroShadow() fills one ShadowQuery and hands it to DrawShadowOnLine() for each line the
 * collision grid reports in the box under the anchor, so several floors can take a piece each. A
 * line that passes the tests gets the image cut to its ends: a level one as a plain image with one
 * alpha, a sloped one as a quad whose ends fade separately. The image must not be null by the time
 * a line is drawn, as only DrawHeroShadow() checks it.
 */
#include "actors/hero/HeroShadow.h"

#include <algorithm>

#include "actors/Rounding.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "world/CameraGlobals.h"
#include "world/collision/CollisionGrid.h"
#include "world/collision/CollisionLine.h"
#include "world/objects/Instance.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/QuadDraw.h"
#include "world/collision/SweptCollision.h"

namespace {

void OwnerParallax(const cInstance* owner, float out[2])
{
    // An owner without a layer is drawn with parallax 1 on both axes.
    if (owner != nullptr && owner->mLayer != nullptr) {
        out[0] = owner->mLayer->mParallax[0];
        out[1] = owner->mLayer->mParallax[1];
    } else {
        out[0] = out[1] = 1.0f;
    }
}

void ToScreen(const ShadowQuery& query, float x, float y, float out[2])
{
    float parallax[2];
    // The owner's parallax is used, not one belonging to the line, so the shadow keeps its place
    // under the owner on the screen.
    OwnerParallax(query.owner, parallax);
    const float world[2] = {x, y};
    WorldToScreen(out, world, parallax);
}

// Opaque (distance 0) to transparent (distance depth), halves to even:
// 127.5 becomes 128.
int32_t ShadowAlpha(float distance, float depth)
{
    return RoundHalfEven(255.0f * (depth - distance) / depth);
}

uint32_t WhiteWithAlpha(int32_t alpha)
{
    // The mask keeps only the low 8 bits, so alpha must already lie within 0 to 255; 128 gives
    // 0x80FFFFFF.
    return (static_cast<uint32_t>(alpha) & 0xFFu) << 24 | 0x00FFFFFFu;
}

} // namespace

// The segment is relative to the anchor while the box is in world coordinates. Anchor (200, 300),
// width 60 and depth 100 give a segment from -30 to 30 and a box from (170, 300) to (230, 400).
void ShadowQuery::Init(const float anchorPoint[2], float shadowWidth, float shadowDepth,
                       const cInstance* shadowOwner, Zest::Image* shadowImage)
{
    const float half = shadowWidth / 2.0f;
    segment[0][0] = -half;
    segment[0][1] = 0.0f;
    segment[1][0] = half;
    segment[1][1] = 0.0f;
    anchor[0] = anchorPoint[0];
    anchor[1] = anchorPoint[1];
    motion[0] = 0.0f;
    motion[1] = shadowDepth;
    box[0] = anchorPoint[0] - half;
    box[1] = anchorPoint[1];
    box[2] = anchorPoint[0] + half;
    box[3] = anchorPoint[1] + shadowDepth;
    // Image and owner are kept as plain pointers, so both must outlive the query.
    image = shadowImage;
    owner = shadowOwner;
    width = shadowWidth;
    depth = shadowDepth;
    for (int k = 0; k < 4; ++k) {
        secondColours[k] = 0;
        cornerColours[k] = 0xFFFFFFFFu;
    }
}

void DrawHeroShadow(const float anchor[2], float width, float depth, cLevel* level, Zest::Image* image,
                    const cInstance* owner)
{
    Zest::Graphics* graphics = Zest::gLevelGraphics;
    if (image == nullptr || level == nullptr || graphics == nullptr)
        return;
    graphics->SetTintImages(true);
    ShadowQuery query;
    query.Init(anchor, width, depth, owner, image);
    const float min[2] = {query.box[0], query.box[1]};
    const float max[2] = {query.box[2], query.box[3]};
    level->mCollisionGrid.ForEachLineInBox(min, max, false,
                                           [&query](cCollisionLine& line) { DrawShadowOnLine(query, line); });
    // Tinting is needed for the alpha to act on the image, and it is switched off again so that
    // later drawing does not inherit it.
    graphics->SetTintImages(false);
}

void DrawShadowOnLine(ShadowQuery& query, const cCollisionLine& line)
{
    const float left = query.box[0];
    const float top = query.box[1];
    const float right = query.box[2];
    const float bottom = query.box[3];
    const float minX = std::min(line.x1, line.x2);
    const float maxX = std::max(line.x1, line.x2);
    const float minY = std::min(line.y1, line.y2);
    const float maxY = std::max(line.y1, line.y2);
    // A line that just touches the edge of the box still goes on to the sweep.
    if (maxX < left || minX > right || maxY < top || minY > bottom)
        return;

    // Only a line that the image's bottom edge meets from above on the
    // line's front side (a floor drawn left to right) takes the shadow.
    const float offset[2] = {query.anchor[0] - line.x1, query.anchor[1] - line.y1};
    // The line is given relative to its own first point, to match the offset, which is the anchor
    // seen from that same point.
    const float target[2][2] = {{0.0f, 0.0f}, {line.x2 - line.x1, line.y2 - line.y1}};
    float normal[2] = {0.0f, 0.0f};
    float time = 1.0f;
    // Screen and world y grow down, so a negative normal y points up. The negated comparison also
    // turns away a result that is not a number.
    if (!SweepSegments(query.segment, target, offset, query.motion, normal, &time) || !(normal[1] < -0.4f))
        return;

    // Guards the divisions by x2 - x1 further down.
    if (line.x1 == line.x2)
        return;
    float pieceLeft = left;
    float pieceRight = right;
    int32_t u0 = 0;
    float u1 = query.width;
    // One image column stands for one world unit. With the box from 170 to 230, a line from 180.4
    // to 210 gives u0 = 10 and u1 = 60 - 20 = 40, so columns 10 to 40 are drawn.
    if (minX > left) {
        u0 = RoundHalfEven(minX - left);
        pieceLeft = minX;
    }
    if (maxX < right) {
        u1 = query.width - static_cast<float>(RoundHalfEven(right - maxX));
        pieceRight = maxX;
    }
    // Rounding can leave no column at all on a line that barely reaches into the box.
    if (static_cast<float>(u0) >= u1)
        return;

    Zest::Image* image = query.image;
    const int32_t height = image->GetHeight();
    const float h = static_cast<float>(height);

    if (line.y1 == line.y2) {
        const float distance = line.y1 - query.anchor[1];
        // Outside this range the alpha would leave 0 to 255: a distance of -10 at depth 100 gives
        // about 280. At the full depth it would be 0, so nothing is lost.
        if (distance < 0.0f || distance >= query.depth)
            return;
        Zest::Graphics* graphics = Zest::gLevelGraphics;
        if (graphics == nullptr)
            return;
        graphics->SetColor(Zest::Color(255, 255, 255, ShadowAlpha(distance, query.depth)));
        graphics->SetTintImages(true);
        graphics->SetDrawMode(Zest::DRAWMODE_NORMAL);
        float at[2];
        // The image is centred on the line, half above and half below.
        ToScreen(query, pieceLeft, line.y1 - h / 2.0f, at);
        const int32_t first = u0;
        const int32_t last = static_cast<int32_t>(u1);
        graphics->DrawImageF(image, at[0], at[1], Zest::Rect(first, 0, last - first, height));
        return;
    }

    // Height of the line at the cut ends: from (100, 200) to (200, 250), a piece starting at x 120
    // has y 210.
    const float yLeft = line.y1 + (pieceLeft - line.x1) * (line.y2 - line.y1) / (line.x2 - line.x1);
    const float yRight = line.y1 + (pieceRight - line.x1) * (line.y2 - line.y1) / (line.x2 - line.x1);
    // A slope may rise above the anchor or drop below the depth within the piece. Clamping makes
    // those ends fully opaque or fully transparent; unclamped, an alpha of 280 would wrap to 24.
    const float dLeft = std::clamp(yLeft - query.anchor[1], 0.0f, query.depth);
    const float dRight = std::clamp(yRight - query.anchor[1], 0.0f, query.depth);
    const uint32_t leftColour = WhiteWithAlpha(ShadowAlpha(dLeft, query.depth));
    const uint32_t rightColour = WhiteWithAlpha(ShadowAlpha(dRight, query.depth));
    // The order matches the corners below: top left, top right, bottom right, bottom left. Top and
    // bottom of one end share a colour, so the fade runs along the slope.
    query.cornerColours[0] = leftColour;
    query.cornerColours[1] = rightColour;
    query.cornerColours[2] = rightColour;
    query.cornerColours[3] = leftColour;
    QuadPoints corners;
    // On a slope 0.6 of the image's height lies above the line and 0.4 below, a little higher than
    // on level ground.
    ToScreen(query, pieceLeft, yLeft - 0.6f * h, corners[0]);
    ToScreen(query, pieceRight, yRight - 0.6f * h, corners[1]);
    ToScreen(query, pieceRight, yRight + 0.4f * h, corners[2]);
    ToScreen(query, pieceLeft, yLeft + 0.4f * h, corners[3]);
    DrawSpriteQuadScrolled(corners, query.cornerColours, query.secondColours, image, 0, 0, 0,
                           static_cast<float>(u0), 0.0f, u1, h);
}

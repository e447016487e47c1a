/*
 * Gives level objects their shared base behaviour: loading, drawing, box geometry and do-nothing
 * defaults for the operations descendants override. Attach binds an object to its level and
 * template and clears it, so Read and TransferProperty must fill it afterwards, and
 * ResolveResources and Init then derive the corner alphas and mBounds from what was loaded. Box
 * offset, size, corners and mBounds are relative to mPosition, and angles turn about that point,
 * so a move needs no new bounds. Drawing goes from world points through WorldToScreen with the
 * layer's parallax. The free functions at the top hold the angle, overlap and colour arithmetic.
 */
#include "world/objects/Instance.h"

#include <cmath>

#include "media/images/Image.h"
#include "world/CameraGlobals.h"
#include "world/ImageCache.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/QuadDraw.h"
#include "world/SinCos.h"

// Taken and raised by the cInstance constructor. After a reset the count starts again at 0, so an
// id is unique only among objects made since then.
int32_t gNextObjectId = 0;

namespace {

constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

// Nearest integer, ties to even, held inside a range that no level reaches
// so that a wild value cannot overflow the conversion.
int32_t RoundToInt(float v)
{
    // 2^30 is exact as a float and fits an int32_t, so the clamped value converts without
    // overflow.
    constexpr float kLimit = 1073741824.0f;  // 2^30
    // The negated comparison is also true for NaN, which therefore comes out as -2^30 instead of
    // reaching the conversion below.
    if (!(v > -kLimit))
        return -static_cast<int32_t>(kLimit);
    if (!(v < kLimit))
        return static_cast<int32_t>(kLimit);
    return static_cast<int32_t>(std::nearbyint(v));
}

uint32_t WithAlpha(uint32_t colour, uint32_t alpha)
{
    // Only the low eight bits of alpha are kept, so a larger value wraps instead of spilling over.
    return (colour & 0x00FFFFFFu) | ((alpha & 0xFFu) << 24);
}

// The corner colour at a relative place (fx, fy) of the box, from the four
// corner colours top-left, top-right, bottom-right, bottom-left.
uint32_t BilinearColour(const uint32_t corners[4], float fx, float fy)
{
    // LerpColor gives its first argument at t = 1, so the right corner goes first and the left
    // second: fx = 0 is the left edge.
    uint32_t top = LerpColor(corners[1], corners[0], fx);
    uint32_t bottom = LerpColor(corners[2], corners[3], fx);
    return LerpColor(bottom, top, fy);
}

} // namespace

int32_t AngleTableIndex(float degrees)
{
    // The factor is about 1024 / (2 pi), so a full turn spans the table: 90 degrees gives 256, and
    // -90 gives -256, which the mask below turns into 768.
    float scaled = degrees * 3.1415927f / 180.0f * 162.9748f;
    // Only the low ten bits count, so a wild angle may wrap: take it modulo
    // 1024 in floats first so the conversion stays in range.
    if (!(std::fabs(scaled) < 1073741824.0f))
        scaled = std::fmod(scaled, 1024.0f);
    // NaN arrives here from a NaN angle, or from an infinite one because fmod of infinity is NaN;
    // both use entry 0.
    if (std::isnan(scaled))
        return 0;
    return static_cast<int32_t>(std::nearbyint(scaled)) & (kSinCosTableSize - 1);
}

void RotateByTable(float point[2], float degrees)
{
    int32_t index = AngleTableIndex(degrees);
    float c = gCosTable[index];
    float s = gSinTable[index];
    // Both coordinates are copied first because the result overwrites point, and the second line
    // still needs the old x. With y growing downward a positive angle turns upward from the x
    // axis: (10, 0) at 90 degrees becomes about (0, -10).
    float x = point[0];
    float y = point[1];
    point[0] = x * c + y * s;
    point[1] = -x * s + y * c;
}

bool BoxesOverlapAsView(const float min[2], const float max[2], const float otherMin[2], const float otherMax[2])
{
    for (int axis = 0; axis < 2; ++axis) {
        // Spans 0 to 10 and 10 to 20 only touch: 0 starts before 10 but does not reach past it, so
        // the answer is false. In the other branch max is not looked at, so a box of no size at 12
        // still overlaps 10 to 20.
        if (min[axis] < otherMin[axis]) {
            if (!(max[axis] > otherMin[axis]))
                return false;
        } else if (!(min[axis] < otherMax[axis])) {
            return false;
        }
    }
    return true;
}

bool BoxIntersectsView(const cLevel* level, const float min[2], const float max[2])
{
    if (level == nullptr)
        return false;
    // The view is held as left, top, right, bottom in world units, the same order as mBounds.
    const float* view = level->mView;
    const float low[2] = {view[0], view[1]};
    const float high[2] = {view[2], view[3]};
    return BoxesOverlapAsView(min, max, low, high);
}

uint32_t LerpColor(uint32_t a, uint32_t b, float t)
{
    uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        float ca = static_cast<float>((a >> shift) & 0xFFu);
        float cb = static_cast<float>((b >> shift) & 0xFFu);
        // t is meant to lie in 0 to 1, because the channel is masked to eight bits and not
        // clamped. From b = 0 to a = 255 at t = 0.5 the value 127.5 rounds to the even 128.
        int32_t channel = RoundToInt(cb + (ca - cb) * t);
        out |= (static_cast<uint32_t>(channel) & 0xFFu) << shift;
    }
    return out;
}

void ResetObjectGlobals()
{
    gNextObjectId = 0;
}

// --- cInstance ------------------------------------------------------------

cInstance::cInstance() : mId(gNextObjectId++) {}

// The parent, layer, template and level are plain pointers that the object does not own, so
// destroying it leaves them alone.
cInstance::~cInstance() = default;

bool cInstance::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    // The ids handled here are all single floats, so the switch only picks the field and one
    // shared call moves it in either direction.
    float* field = nullptr;
    switch (id) {
    case 39: field = &mPosition[0]; break;
    case 40: field = &mPosition[1]; break;
    case 41: field = &mBoxOffset[0]; break;
    case 42: field = &mBoxOffset[1]; break;
    case 43: field = &mSize[0]; break;
    case 44: field = &mSize[1]; break;
    case 45: field = &mAngle; break;
    default: break;
    }
    if (field != nullptr) {
        TransferFloat(reading, text, stream, field);
        return true;
    }
    // The template gets its turn only after the object's own ids, so ids 39 to 45 never reach it.
    if (mProto != nullptr && mProto->TransferProperty(id, reading, text, stream, typeCode))
        return true;
    // Skipping keeps the raw stream lined up on the next property. The result is still false, so a
    // caller can tell that nobody took the id.
    if (reading && !text && typeCode >= kPropInt32 && typeCode <= kPropString)
        SkipPropertyValue(typeCode, stream);
    return false;
}

void cInstance::ResolveResources(int32_t)
{
    if (mProto == nullptr)
        return;
    cProto& proto = *mProto;
    bool images = (proto.mFlags & kProtoNoImages) == 0;
    if (images && proto.mImageName[0] != 0 && gImageCache != nullptr)
        proto.mImage = gImageCache->GetImage(proto.mImageName, 0)->image;
    // Cleared first, so a template with no second name or with kProtoNoImages ends without a
    // second image. mImage is not cleared and keeps its value in those cases.
    proto.mSecondImage = nullptr;
    if (images && proto.mSecondImageName[0] != 0 && gImageCache != nullptr)
        proto.mSecondImage = gImageCache->GetSecondImage(proto.mSecondImageName)->image;
    uint32_t alpha = proto.mColour[kAlpha];
    // The corner's old alpha is replaced, not multiplied, so running this again gives the same
    // result. The shift divides by 256, not 255: two alphas of 255 give 65025 >> 8 = 254.
    for (int k = 0; k < 4; ++k)
        mCornerColour[k] = WithAlpha(mCornerColour[k], (proto.mCornerAlpha[k] * alpha) >> 8);
}

void cInstance::Attach(cLevel* level, cProto* proto)
{
    // This must run before Read and the properties, since it wipes the parent index, geometry and
    // colours they set. mId and mClassWord are left as they are.
    mLevel = level;
    mProto = proto;
    mPosition[0] = mPosition[1] = 0;
    mBoxOffset[0] = mBoxOffset[1] = 0;
    mSize[0] = mSize[1] = 0;
    mAngle = 0;
    mState = 0;
    mParent = nullptr;
    mParentIndex = 0;
    mLayer = nullptr;
    for (int k = 0; k < 4; ++k) {
        mCornerColour[k] = kOpaqueWhite;
        mCornerSecondColour[k] = 0;
        mBounds[k] = 0;
        mCells[k] = 0;
    }
}

bool cInstance::Read(cPropertyStream& stream)
{
    constexpr int32_t kBlockSize = 30;
    uint8_t block[kBlockSize];
    // The whole block is fetched before a member is touched, so a failed read leaves the object as
    // it was.
    if (!stream.ReadBytes(block, kBlockSize))
        return false;
    // The index is stored low byte first: bytes 5 and 1 give 5 + 256 = 261.
    mParentIndex = static_cast<uint16_t>(block[0] | (block[1] << 8));
    for (int k = 0; k < 4; ++k) {
        const uint8_t* corner = block + 2 + 7 * k;  // red, green, blue, alpha, then second red, green, blue
        mCornerColour[k] = (static_cast<uint32_t>(corner[3]) << 24) | (static_cast<uint32_t>(corner[0]) << 16) |
                           (static_cast<uint32_t>(corner[1]) << 8) | corner[2];
        // The block has no alpha for the second colour, so it is set to full here, unlike the
        // all-zero value from Attach.
        mCornerSecondColour[k] = 0xFF000000u | (static_cast<uint32_t>(corner[4]) << 16) |
                                 (static_cast<uint32_t>(corner[5]) << 8) | corner[6];
    }
    return true;
}

void cInstance::Init()
{
    // Needs the box and angle to be loaded already; IsInActiveArea depends on the bounds made
    // here.
    UpdateBounds();
}

void cInstance::GetParallax(float out[2]) const
{
    if (mLayer != nullptr) {
        out[0] = mLayer->mParallax[0];
        out[1] = mLayer->mParallax[1];
    } else {
        out[0] = out[1] = 1.0f;
    }
}

void cInstance::Draw()
{
    // DrawImageQuad uses both the template and the image without checking them, so this test has
    // to come first.
    if (mProto == nullptr || mProto->mImage == nullptr)
        return;
    DrawImageQuad(mProto->mImage, mProto->mFrameCount, mProto->mFrame, true);
}

void cInstance::DrawImageQuad(Zest::Image* image, int32_t rows, int32_t row, bool turn)
{
    const uint16_t flags = mProto->mFlags;
    const int16_t mirrorX = (flags & kProtoMirrorX) != 0 ? 1 : 0;
    const int16_t mirrorY = (flags & kProtoMirrorY) != 0 ? 1 : 0;
    const int16_t additive = (flags & kProtoAdditive) != 0 ? 1 : 0;
    if (rows <= 0)
        rows = image->mNumRows;
    float parallax[2];
    GetParallax(parallax);

    if ((flags & kProtoTiled) == 0) {
        const float l = mBoxOffset[0];
        const float t = mBoxOffset[1];
        const float r = l + mSize[0];
        const float b = t + mSize[1];
        // The order is top-left, top-right, bottom-right, bottom-left, to match the corner colours
        // handed over with the points.
        float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
        if (turn && mAngle != 0.0f) {
            // The drawn quad uses the exact sine and cosine, while GetCorners and UpdateBounds go
            // through the 1024-step table, so the two can differ by up to about 0.18 degrees.
            float theta = mAngle * 3.14159265f / 180.0f;
            float c = std::cos(theta);
            float s = std::sin(theta);
            for (auto& p : corners) {
                float x = p[0];
                float y = p[1];
                p[0] = x * c + y * s;
                p[1] = -x * s + y * c;
            }
        }
        QuadPoints screen;
        for (int k = 0; k < 4; ++k) {
            // The position is added after the turn, so the box turns about mPosition and not about
            // its own centre.
            float world[2] = {mPosition[0] + corners[k][0], mPosition[1] + corners[k][1]};
            WorldToScreen(screen[k], world, parallax);
        }
        DrawSpriteQuad(screen, mCornerColour, mCornerSecondColour, image, mirrorX, mirrorY, additive, row, rows);
        return;
    }

    // Tiled: the box is cut at the first cel boundary so that each piece's
    // texture rectangle starts inside the image; a piece longer than a cel
    // runs past the image, which the display repeats.
    if (rows <= 0 || image->mNumCols <= 0)
        return;
    // The row and column counts are tested above because the cel size comes from dividing by them.
    const int32_t cw = image->GetCelWidth();
    const int32_t ch = image->mHeight / rows;
    if (cw <= 0 || ch <= 0)
        return;
    const float left = mPosition[0] + mBoxOffset[0];
    const float top = mPosition[1] + mBoxOffset[1];
    // The pattern is fixed to the world origin, not to the box, so neighbouring boxes continue
    // each other's tiles. The remainder of a negative edge is negative and is brought back into
    // the cel: -10 with a cel 64 wide gives -10, then 54.
    int32_t ox = RoundToInt(left) % cw;
    if (ox < 0)
        ox += cw;
    int32_t oy = RoundToInt(top) % ch;
    if (oy < 0)
        oy += ch;
    const int32_t w = RoundToInt(mSize[0]);
    const int32_t h = RoundToInt(mSize[1]);
    // A side of half a unit or less rounds to 0 and draws nothing; this also keeps the divisions
    // by w and h below valid.
    if (w <= 0 || h <= 0)
        return;
    // Piece edges relative to the box: {0, cut, w} or {0, w}.
    const int32_t xs[3] = {0, ox + w > cw ? cw - ox : w, w};
    const int32_t ys[3] = {0, oy + h > ch ? ch - oy : h, h};
    // With a cel 64 wide, ox = 54 and w = 100, the sum 154 passes 64, so the cut falls at 10 and
    // there are two pieces: 0 to 10 and 10 to 100. When the box ends within the first cel, one
    // piece covers it.
    const int nx = ox + w > cw ? 2 : 1;
    const int ny = oy + h > ch ? 2 : 1;
    const float rowTop = static_cast<float>(row) * static_cast<float>(ch);
    for (int j = 0; j < ny; ++j) {
        for (int i = 0; i < nx; ++i) {
            const int32_t x0 = xs[i];
            const int32_t x1 = xs[i + 1];
            const int32_t y0 = ys[j];
            const int32_t y1 = ys[j + 1];
            // Only the first piece starts partway into the cel; the second begins at a cel
            // boundary. In the example above the pieces take texture columns 54 to 64 and 0 to 90.
            const float texLeft = static_cast<float>(i == 0 ? ox : 0);
            const float texTop = static_cast<float>(j == 0 ? oy : 0) + rowTop;
            const int32_t px[4] = {x0, x1, x1, x0};
            const int32_t py[4] = {y0, y0, y1, y1};
            QuadPoints screen;
            uint32_t colours[4];
            uint32_t seconds[4];
            for (int k = 0; k < 4; ++k) {
                float world[2] = {left + static_cast<float>(px[k]), top + static_cast<float>(py[k])};
                WorldToScreen(screen[k], world, parallax);
                // Colours are taken at the corner's place in the whole box, so the gradient runs
                // on across the pieces and corners that meet at a cut get equal colours.
                float fx = static_cast<float>(px[k]) / static_cast<float>(w);
                float fy = static_cast<float>(py[k]) / static_cast<float>(h);
                colours[k] = BilinearColour(mCornerColour, fx, fy);
                seconds[k] = BilinearColour(mCornerSecondColour, fx, fy);
            }
            // The texture rectangle is as large as the piece, so the image is repeated at its own
            // scale and not stretched.
            DrawSpriteQuadScrolled(screen, colours, seconds, image, mirrorX, mirrorY, additive, texLeft, texTop,
                                   texLeft + static_cast<float>(x1 - x0), texTop + static_cast<float>(y1 - y0));
        }
    }
}

// Empty defaults let the level call these on any object; a descendant overrides the ones it needs,
// as cKinematic does with Move, Integrate and ApplyContact.
void cInstance::OnRemove() {}
void cInstance::OnSpawnedFinished(cInstance*) {}
void cInstance::Update() {}
void cInstance::PostUpdate() {}
void cInstance::Move() {}
void cInstance::Integrate() {}
void cInstance::OnTouch(cInstance*) {}
void cInstance::ApplyContact(const cContact&, const float*, const float*) {}
// Null means the object is not of that kind, so these calls serve as type tests; the matching
// class overrides its own to return itself.
cFolder* cInstance::AsFolder() { return nullptr; }
cOmni* cInstance::AsOmni() { return nullptr; }
cKinematic* cInstance::AsKinematic() { return nullptr; }
cWayPoint* cInstance::AsWayPoint() { return nullptr; }
cInstance* cInstance::AsInstance() { return this; }
cLayer* cInstance::GetLayer() { return mLayer; }
bool cInstance::IsVisible() { return true; }

void cInstance::DebugDrawBounds(uint32_t colour)
{
    float parallax[2];
    GetParallax(parallax);
    float min[2];
    float max[2];
    // This is the unturned box, not mBounds, so the rectangle does not follow the object's angle.
    GetWorldBox(min, max);
    float a[2];
    float b[2];
    WorldToScreen(a, min, parallax);
    WorldToScreen(b, max, parallax);
    DebugDrawRect(colour, static_cast<int32_t>(a[0]), static_cast<int32_t>(a[1]), static_cast<int32_t>(b[0]),
                  static_cast<int32_t>(b[1]));
}

void cInstance::DebugDrawCorners()
{
    constexpr uint32_t kCornerColour = 0xFFFFFF00u;  // yellow
    float parallax[2];
    GetParallax(parallax);
    float corners[5][2];
    // The virtual call shows the same corners that cKinematic::Move builds its collision shapes
    // from, with offsets, mirroring and angle applied.
    GetCorners(corners);
    int32_t screen[5][2];
    for (int k = 0; k < 5; ++k) {
        float world[2] = {mPosition[0] + corners[k][0], mPosition[1] + corners[k][1]};
        float s[2];
        WorldToScreen(s, world, parallax);
        screen[k][0] = static_cast<int32_t>(s[0]);
        screen[k][1] = static_cast<int32_t>(s[1]);
    }
    for (int k = 0; k < 4; ++k)
        DebugDrawLine(kCornerColour, screen[k][0], screen[k][1], screen[k + 1][0], screen[k + 1][1]);
    float at[2];
    // A small square, two units to each side, marks mPosition, the point the corners turn about.
    WorldToScreen(at, mPosition, parallax);
    int32_t x = static_cast<int32_t>(at[0]);
    int32_t y = static_cast<int32_t>(at[1]);
    DebugDrawRect(kCornerColour, x - 2, y - 2, x + 2, y + 2);
}

void cInstance::GetPosition(float out[2]) const
{
    out[0] = mPosition[0];
    out[1] = mPosition[1];
}

void cInstance::GetSize(float out[2]) const
{
    out[0] = mSize[0];
    out[1] = mSize[1];
}

void cInstance::GetBox(float offset[2], float size[2]) const
{
    offset[0] = mBoxOffset[0];
    offset[1] = mBoxOffset[1];
    size[0] = mSize[0];
    size[1] = mSize[1];
}

void cInstance::GetWorldBox(float min[2], float max[2]) const
{
    // The angle is left out here; GetWorldAABB is the one that encloses the turned box.
    min[0] = mPosition[0] + mBoxOffset[0];
    min[1] = mPosition[1] + mBoxOffset[1];
    max[0] = min[0] + mSize[0];
    max[1] = min[1] + mSize[1];
}

void cInstance::GetCentre(float out[2]) const
{
    float position[2];
    float offset[2];
    float size[2];
    // The virtual getters are used instead of the fields, so a descendant that overrides them
    // moves its centre too. Position 100, offset -16 and size 32 give a centre of 100.
    GetPosition(position);
    GetBox(offset, size);
    out[0] = position[0] + offset[0] + size[0] / 2.0f;
    out[1] = position[1] + offset[1] + size[1] / 2.0f;
}

void cInstance::GetCorners(float out[5][2]) const
{
    const float l = mBoxOffset[0];
    const float t = mBoxOffset[1];
    const float r = l + mSize[0];
    const float b = t + mSize[1];
    const float* d = mProto != nullptr ? mProto->mCornerOffsets : nullptr;
    // The outline runs from the top-left down, along the bottom and up to the top-right, which is
    // listed twice so that the template's offsets can pull the two points apart.
    const float base[5][2] = {{l, t}, {l, b}, {r, b}, {r, t}, {r, t}};
    float p[5][2];
    for (int k = 0; k < 5; ++k) {
        p[k][0] = base[k][0] + (d != nullptr ? d[2 * k] : 0.0f);
        p[k][1] = base[k][1] + (d != nullptr ? d[2 * k + 1] : 0.0f);
    }
    const uint16_t flags = mProto != nullptr ? mProto->mFlags : 0;
    const bool mirrorX = (flags & kProtoMirrorX) != 0;
    const bool mirrorY = (flags & kProtoMirrorY) != 0;
    for (auto& point : p) {
        // Mirroring is about the middle of the box and comes after the offsets, so they are
        // mirrored as well: with l = -10 and r = 30, a point at -8 goes to 28.
        if (mirrorX)
            point[0] = l + r - point[0];
        if (mirrorY)
            point[1] = t + b - point[1];
    }
    // Mirroring reverses the winding of the outline; these orders restore it
    // and keep the first point at the same kind of corner.
    static constexpr int kOrder[4][5] = {
        {0, 1, 2, 3, 4},
        {4, 3, 2, 1, 0},
        {1, 0, 4, 3, 2},
        {2, 3, 4, 0, 1},
    };
    // The row is 0 for no mirroring, 1 for x, 2 for y and 3 for both. With x alone, point 4 from
    // the top-right now lies at the top-left and comes first; without offsets all four rows start
    // at the top-left.
    const int* order = kOrder[(mirrorX ? 1 : 0) + (mirrorY ? 2 : 0)];
    for (int k = 0; k < 5; ++k) {
        out[k][0] = p[order[k]][0];
        out[k][1] = p[order[k]][1];
        // The turn comes last, since the mirroring above works along the axes of the unturned box.
        if (mAngle != 0.0f)
            RotateByTable(out[k], mAngle);
    }
}

void cInstance::SetPosition(const float point[2])
{
    // mBounds stays valid because it is relative to the position; mCells is not updated here.
    mPosition[0] = point[0];
    mPosition[1] = point[1];
}

void cInstance::GetWorldAABB(float min[2], float max[2]) const
{
    // Relies on mBounds being current, so UpdateBounds must have run since the box or angle last
    // changed.
    min[0] = mPosition[0] + mBounds[0];
    min[1] = mPosition[1] + mBounds[1];
    max[0] = mPosition[0] + mBounds[2];
    max[1] = mPosition[1] + mBounds[3];
}

bool cInstance::IsInActiveArea()
{
    float min[2];
    float max[2];
    GetWorldAABB(min, max);
    // The answer is false until Attach has given the object a level.
    return BoxIntersectsView(mLevel, min, max);
}

void cInstance::Activate() {}
void cInstance::Deactivate() {}

void cInstance::GetVelocity(float out[2]) const
{
    out[0] = 0;
    out[1] = 0;
}

bool cInstance::IsMovingPlatform() const { return false; }
bool cInstance::OnDamage(float, cInstance*, float*, bool) { return false; }
// Equal keys leave the children of a kSortKey folder in the order they were added.
int32_t cInstance::GetSortKey() const { return 0; }

void cInstance::UpdateBounds()
{
    // Call this again after changing the box offset, size or angle. The template's corner offsets
    // are not counted, so points from GetCorners can lie outside these bounds.
    const float l = mBoxOffset[0];
    const float t = mBoxOffset[1];
    const float r = l + mSize[0];
    const float b = t + mSize[1];
    if (mAngle == 0.0f) {
        mBounds[0] = l;
        mBounds[1] = t;
        mBounds[2] = r;
        mBounds[3] = b;
        return;
    }
    float corners[4][2] = {{l, t}, {r, t}, {r, b}, {l, b}};
    for (int k = 0; k < 4; ++k) {
        RotateByTable(corners[k], mAngle);
        // The first corner overwrites the old bounds; without that, values from an earlier call
        // would stay in and the box could only grow. A box from -10 to 10 by -5 to 5 turned by 90
        // degrees ends at about -5 to 5 by -10 to 10.
        if (k == 0 || corners[k][0] < mBounds[0])
            mBounds[0] = corners[k][0];
        if (k == 0 || corners[k][1] < mBounds[1])
            mBounds[1] = corners[k][1];
        if (k == 0 || corners[k][0] > mBounds[2])
            mBounds[2] = corners[k][0];
        if (k == 0 || corners[k][1] > mBounds[3])
            mBounds[3] = corners[k][1];
    }
}

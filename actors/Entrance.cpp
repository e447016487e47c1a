/*
 * Runs a level exit: a door whose pupils follow the hero until he touches it, and which then
 * crumbles piece by piece. Init reads the layout and pictures and divides the door into two
 * matching grids, one of average alpha per cell and one of jittered mesh pieces. OnTouch starts
 * the sequence, Update advances it one state per tick, and the state only moves forward: closed,
 * flag rising (if the folder holds a flag), breaking, open. While breaking, BreakCell takes cells
 * out of the alpha grid and marks the mesh piece at the same column and row as fading. The exit
 * opens once no piece is fading.
 */
#include "actors/Entrance.h"

#include <algorithm>
#include <cmath>

#include "actors/EntranceFlag.h"
#include "actors/ParticleNames.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "world/CameraGlobals.h"
#include "world/level/Context.h"
#include "world/objects/Folder.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/particles/ParticleSystem.h"
#include "world/RandomSeed.h"

namespace {

constexpr const char* kEntranceIni = "data\\objects\\entrance\\entrance.ini";
constexpr int32_t kNameLength = 512;
constexpr int32_t kCellsPerTick = 5;
constexpr int32_t kFlagWaitMs = 1000;
constexpr float kSweepMs = 2000.0f;
constexpr int32_t kShakeTicks = 200;
constexpr float kShakeAmplitude = 2.0f;
constexpr uint16_t kHeroTypeId = 1001;
constexpr uint16_t kFlagType = cEntranceFlag::kTypeId;

// A key that cannot be read counts as 0. The value comes back through the global gIniInt, so it
// has to be taken before the next read.
int32_t ReadInt(const char* section, const char* key)
{
    return IniReadInt(kEntranceIni, section, key) ? gIniInt : 0;
}

Zest::Image* ReadImage(const char* section, const char* key, bool second)
{
    // The buffer has one element more than the length passed on and starts zeroed, which leaves
    // room for the terminator after a name of full length.
    char name[kNameLength + 1] = {};
    if (!IniReadString(kEntranceIni, section, key, name, kNameLength))
        name[0] = '\0';
    // Callers must accept null: it is returned without a cache and without an entry for the name.
    if (gImageCache == nullptr)
        return nullptr;
    cImageCacheEntry* entry = second ? gImageCache->GetSecondImage(name) : gImageCache->GetImage(name, 0);
    return entry != nullptr ? entry->image : nullptr;
}

// Serves for positions and velocities alike; as a velocity, the point 0, 0 means that the
// particles stand still.
cEmitterShape PointShape(float x, float y)
{
    cEmitterShape shape;
    shape.type = kShapePoint;
    shape.s1 = x;
    shape.s2 = y;
    return shape;
}

// Restarts an embedded emitter as a burst of one particle into the system
// and steps it once, so the particle leaves at once.
void BurstOne(cParticleEmitter& emitter, cParticleSystem* system, const cEmitterShape& position,
              const cEmitterShape& velocity, const cParticleType* type, int32_t lifeMin, int32_t lifeRange,
              const cParticleType* const* extraTypes = nullptr, int32_t extraCount = 0)
{
    emitter.mOwner = system;
    emitter.Start(0, position, velocity, 1.0f, type, lifeMin, lifeRange, 0);
    // Set again after Start so that the Update below runs with this system as owner, whatever
    // Start does to the field.
    emitter.mOwner = system;
    // Extra types beyond the emitter's capacity are dropped silently.
    for (int32_t k = 0; k < extraCount && emitter.mTypeCount < kEmitterMaxTypes; ++k)
        emitter.AddType(extraTypes[k]);
    emitter.Update();
}

} // namespace

// The mean of the alpha bytes of the pixels x0..x1-1, y0..y1-1; a cell that
// holds no pixel is empty.
int32_t CellAverageAlpha(const uint32_t* pixels, int32_t imageWidth, int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    int64_t count = static_cast<int64_t>(x1 - x0) * static_cast<int64_t>(y1 - y0);
    // Both spans are tested separately because two negative spans would multiply to a positive
    // count.
    if (pixels == nullptr || x1 <= x0 || y1 <= y0 || count <= 0)
        return 0;
    uint64_t sum = 0;
    for (int32_t y = y0; y < y1; ++y) {
        const uint32_t* row = pixels + static_cast<int64_t>(y) * imageWidth;
        for (int32_t x = x0; x < x1; ++x)
            sum += row[x] >> 24;
    }
    // The division truncates, so a nearly transparent cell can come out as 0: 100 pixels with an
    // alpha sum of 99 give 0, and BuildAlphaGrid then treats the cell as empty.
    return static_cast<int32_t>(sum / static_cast<uint64_t>(count));
}

// --- the pieces ---------------------------------------------------------------------

void cShatterPiece::Init(const float meshSize[2], cShatterMesh* mesh)
{
    (void)meshSize;
    // A plain pointer back to the mesh, read for its origin when drawing. The mesh must therefore
    // stay at its address once its pieces are built.
    mMesh = mesh;
    for (Corner& corner : mCorners)
        corner.colour = 0xFFFFFFFFu;
    // The timer stands at its full value until BreakCell sets mFading; only then does the mesh
    // count it down.
    mFadeTimer = kShatterFadeMs;
    mAlive = true;
    mFading = false;
}

// Writes six vertices in screen coordinates, or returns false and leaves the output untouched for
// a piece that is gone.
bool cShatterPiece::BuildTriangles(Zest::TriVertex out[6]) const
{
    if (!mAlive || mMesh == nullptr)
        return false;
    const int32_t timer = mFadeTimer > 0 ? mFadeTimer : 0;
    // Alpha falls in step with the timer: the full time gives 255, half of it 127.
    const uint32_t alpha = static_cast<uint32_t>(timer * 255 / kShatterFadeMs) & 0xFFu;
    const uint32_t colour = (alpha << 24) | 0x00FFFFFFu;
    // The corners run around the cell from the top left, so 0 1 2 and 2 3 0 are two triangles that
    // share the diagonal from corner 0 to corner 2.
    static constexpr int kOrder[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k) {
        const Corner& c = mCorners[kOrder[k]];
        // Corner plus centre is a point within the mesh, the origin makes it a world position, and
        // the camera terms turn that into a screen position.
        out[k].mX = c.x + mCentre[0] + mMesh->mOrigin[0] - gCameraCentre[0] + gScreenHalfSize[0] + gDrawOffset[0];
        out[k].mY = c.y + mCentre[1] + mMesh->mOrigin[1] - gCameraCentre[1] + gScreenHalfSize[1] + gDrawOffset[1];
        out[k].mU = c.u;
        out[k].mV = c.v;
        out[k].mColor = colour;
    }
    return true;
}

// --- the mesh -----------------------------------------------------------------------

void cShatterMesh::Init(Zest::Image* image, int32_t columns, int32_t rows, const float size[2], const float origin[2])
{
    // Builds one grid of shifted points and cuts the pieces from it. Neighbouring pieces read the
    // same grid points, so the unbroken door has no gaps. Columns and rows must be above zero,
    // since the size is divided by them.
    mImage = image;
    mColumns = columns;
    mRows = rows;
    mPieceCount = columns * rows;
    mOrigin[0] = origin[0];
    mOrigin[1] = origin[1];
    mFadingCount = 0;
    const float width = size[0];
    const float height = size[1];
    const float cw = width / static_cast<float>(columns);
    const float ch = height / static_cast<float>(rows);
    const int32_t stride = columns + 1;
    // A grid of n cells has n + 1 points along each side; each point takes two floats.
    mGrid.assign(static_cast<size_t>(stride) * static_cast<size_t>(rows + 1) * 2, 0.0f);
    for (int32_t r = 0; r <= rows; ++r) {
        for (int32_t c = 0; c <= columns; ++c) {
            const float s1 = static_cast<float>(gRandomSeed.NextSigned()) / 32768.0f;
            const float s2 = static_cast<float>(gRandomSeed.NextSigned()) / 32768.0f;
            // A draw of 1 shifts a point by 0.3 of a cell. While draws stay within -1..1,
            // neighbouring points remain at least 0.4 of a cell apart and keep their order.
            float x = static_cast<float>(c) * cw + 0.3f * cw * s1;
            float y = static_cast<float>(r) * ch + 0.3f * ch * s2;
            // Keeps border points inside the picture. With cells 20 wide, a draw of 0.5 moves a
            // point of the left border in to x = 3, while -0.5 would give -3 and is held at 0.
            x = x < 0.0f ? 0.0f : (x > width ? width : x);
            y = y < 0.0f ? 0.0f : (y > height ? height : y);
            float* point = &mGrid[(static_cast<size_t>(r) * stride + c) * 2];
            point[0] = x;
            point[1] = y;
        }
    }
    mPieces.assign(static_cast<size_t>(mPieceCount), cShatterPiece());
    for (int32_t r = 0; r < rows; ++r) {
        for (int32_t c = 0; c < columns; ++c) {
            cShatterPiece& piece = mPieces[static_cast<size_t>(r) * columns + c];
            piece.Init(size, this);
            // This order, clockwise from the top left, is what the triangle order in
            // BuildTriangles relies on.
            const int32_t at[4][2] = {{c, r}, {c + 1, r}, {c + 1, r + 1}, {c, r + 1}};
            float sum[2] = {0, 0};
            for (int k = 0; k < 4; ++k) {
                const float* point = &mGrid[(static_cast<size_t>(at[k][1]) * stride + at[k][0]) * 2];
                piece.mCorners[k].x = point[0];
                piece.mCorners[k].y = point[1];
                // Texture coordinates come from the shifted point, not the regular grid, so the
                // picture looks undistorted while the pieces are in place. A size of zero gives 0
                // instead of a division by zero.
                piece.mCorners[k].u = width != 0.0f ? point[0] / width : 0.0f;
                piece.mCorners[k].v = height != 0.0f ? point[1] / height : 0.0f;
                sum[0] += point[0];
                sum[1] += point[1];
            }
            piece.mCentre[0] = sum[0] / 4.0f;
            piece.mCentre[1] = sum[1] / 4.0f;
            // A second pass, because the centre is known only after all four corners are summed.
            // BuildTriangles adds it back.
            for (cShatterPiece::Corner& corner : piece.mCorners) {
                corner.x -= piece.mCentre[0];
                corner.y -= piece.mCentre[1];
            }
        }
    }
    // Room for all the pieces at six vertices each, so Draw can fill the array without checking
    // its size.
    mVertices.assign(static_cast<size_t>(mPieceCount) * 6, Zest::TriVertex());
}

void cShatterMesh::Update()
{
    int32_t fading = 0;
    for (cShatterPiece& piece : mPieces) {
        if (!piece.mAlive || !piece.mFading)
            continue;
        // Counted before the timer is lowered, so a piece whose fade ends in this tick still
        // counts. The count therefore reaches 0 one tick after the last piece is gone.
        ++fading;
        piece.mFadeTimer -= 10;
        if (piece.mFadeTimer <= 0)
            piece.mAlive = false;
    }
    mFadingCount = fading;
}

void cShatterMesh::Draw()
{
    if (mImage == nullptr || Zest::gLevelGraphics == nullptr || mVertices.empty())
        return;
    int32_t alive = 0;
    for (const cShatterPiece& piece : mPieces) {
        // The index advances only when a piece was written, so living pieces are packed at the
        // front and the slot of a dead one is reused by the next.
        if (piece.BuildTriangles(&mVertices[static_cast<size_t>(alive) * 6]))
            ++alive;
    }
    if (alive == 0)
        return;
    // The count is in triangles, two for each piece.
    Zest::gLevelGraphics->DrawTexturedTriangles(mImage, mVertices.data(), alive * 2);
}

cShatterPiece* cShatterMesh::PieceAt(int32_t column, int32_t row)
{
    // Null outside the grid and before Init has made any pieces; BreakCell depends on this check.
    if (column < 0 || row < 0 || column >= mColumns || row >= mRows || mPieces.empty())
        return nullptr;
    return &mPieces[static_cast<size_t>(row) * mColumns + column];
}

int32_t cShatterMesh::AlivePieces() const
{
    int32_t alive = 0;
    for (const cShatterPiece& piece : mPieces)
        alive += piece.mAlive ? 1 : 0;
    return alive;
}

// --- the exit -----------------------------------------------------------------------

cEntrance::cEntrance()
{
    mClassWord = 8;
}

cEntrance::~cEntrance() = default;

// The top left corner of the door in world coordinates, from which the eyes, crystal and particles
// are placed.
void cEntrance::QuadCorner(float out[2]) const
{
    out[0] = mPosition[0] + mBoxOffset[0];
    out[1] = mPosition[1] + mBoxOffset[1];
}

uint8_t cEntrance::CellAlpha(int32_t column, int32_t row) const
{
    if (column < 0 || row < 0 || column >= mGridColumns || row >= mGridRows || mCellAlpha.empty())
        return 0;
    return mCellAlpha[static_cast<size_t>(row) * mGridColumns + column];
}

// Loads the layout, then builds the alpha grid and the mesh. Layout keys that are missing become
// 0, and a picture that cannot be found stays null.
void cEntrance::Init()
{
    InitRememberPosition();
    // Resolving the exit's resources leaves its collision box empty, and no
    // animation gives it one. It collides over the outline of its door: the
    // cat meets the exit wherever it overlaps the door, in the air as on the
    // ground, not only at the one point the exit stands on.
    if (mCollisionSize[0] == 0.0f && mCollisionSize[1] == 0.0f)
        TakeCollisionBoxFromOutline();
    mEyePlateOffset[0] = ReadInt("eye_plate", "x");
    mEyePlateOffset[1] = ReadInt("eye_plate", "y");
    mEyePlateImage = ReadImage("eye_plate", "image", false);
    mEyeRadius = static_cast<float>(ReadInt("eye", "radius"));
    mEyeRest[0][0] = static_cast<float>(ReadInt("eye", "x0"));
    mEyeRest[0][1] = static_cast<float>(ReadInt("eye", "y0"));
    mEyeRest[1][0] = static_cast<float>(ReadInt("eye", "x1"));
    mEyeRest[1][1] = static_cast<float>(ReadInt("eye", "y1"));
    mPupilImage = ReadImage("eye", "image", false);
    mCrystalOffset[0] = ReadInt("crystal", "x");
    mCrystalOffset[1] = ReadInt("crystal", "y");
    mCrystalImage = ReadImage("crystal", "image", false);
    mGateOffset[0] = ReadInt("gate", "x");
    mGateOffset[1] = ReadInt("gate", "y");
    mGateImage = ReadImage("gate", "image", false);
    mBlinkImage = ReadImage("gate", "blink", true);
    for (int k = 0; k < 2; ++k) {
        mPupil[k][0] = mEyeRest[k][0];
        mPupil[k][1] = mEyeRest[k][1];
    }
    mExitState = kExitClosed;

    // Without an image in its template the exit has no door: no cells, no
    // pieces, so the first breaking tick opens it.
    Zest::Image* door = mProto != nullptr ? mProto->mImage : nullptr;
    mHasDoor = door != nullptr;
    // The alpha grid and the mesh must get the same columns and rows, because BreakCell uses one
    // cell index for both.
    BuildAlphaGrid(door, kShatterColumns, kShatterRows);
    if (mHasDoor) {
        float origin[2];
        QuadCorner(origin);
        // The mesh copies the corner here, so its pieces stay where they are if the exit moves
        // later.
        mMesh.Init(door, kShatterColumns, kShatterRows, mSize, origin);
    }
    mParticles = std::make_unique<cParticleSystem>();
    mParticles->Init(20, 500);
    mParticles->Clear();
    mBlinkClock = 0;
    mBlinkOn = false;
    mBlinkPause = 0;
    mOpenTime = 0;
}

// Averages the door's alpha per cell and counts the non-empty cells of each column and the columns
// that have any. BreakCell chooses from these counts.
void cEntrance::BuildAlphaGrid(Zest::Image* image, int32_t columns, int32_t rows)
{
    mGridColumns = columns;
    mGridRows = rows;
    // Everything is sized and zeroed before the early returns, so an unusable image leaves a valid
    // grid with nothing to break.
    mCellAlpha.assign(static_cast<size_t>(columns) * static_cast<size_t>(rows), 0);
    mColumnCounts.assign(static_cast<size_t>(columns), 0);
    mNonEmptyColumns = 0;
    auto* memory = dynamic_cast<Zest::MemoryImage*>(image);
    if (memory == nullptr)
        return;
    memory->UpdateAlphaFlags();
    const uint32_t* pixels = memory->GetBits();
    const int32_t w = memory->mWidth;
    const int32_t h = memory->mHeight;
    if (pixels == nullptr || w <= 0 || h <= 0)
        return;
    for (int32_t c = 0; c < columns; ++c) {
        for (int32_t r = 0; r < rows; ++r) {
            // Each edge is computed as index * size / count, so adjacent cells share it and the
            // cells cover the whole image despite rounding. A width of 100 in 8 columns gives
            // edges 0, 12, 25, 37, 50 and so on.
            const int32_t value = CellAverageAlpha(pixels, w, c * w / columns, r * h / rows, (c + 1) * w / columns,
                                                   (r + 1) * h / rows);
            mCellAlpha[static_cast<size_t>(r) * columns + c] = static_cast<uint8_t>(value);
            if (value > 0)
                ++mColumnCounts[static_cast<size_t>(c)];
        }
        if (mColumnCounts[static_cast<size_t>(c)] > 0)
            ++mNonEmptyColumns;
    }
}

void cEntrance::Update()
{
    cContext* context = mLevel != nullptr ? mLevel->mContext : nullptr;
    const bool hasHero = context != nullptr && context->mHero != nullptr;
    // While the exit is closed and there is a hero, only the eyes move; its own particle system is
    // not updated.
    if (hasHero && mExitState == kExitClosed) {
        UpdateEyes();
        return;
    }
    if (mParticles != nullptr) {
        if (mLevel != nullptr) {
            // The negated view position shifts the particles from world to view coordinates.
            mParticles->mDrawOffset[0] = -mLevel->mView[0];
            mParticles->mDrawOffset[1] = -mLevel->mView[1];
        }
        mParticles->Update();
    }
    switch (mExitState) {
    case kExitFlagRising: UpdateFlagRising(); break;
    case kExitBreaking: UpdateBreaking(); break;
    case kExitOpen: UpdateOpen(); break;
    default: break;
    }
}

// Reacts only to the hero and only while closed, so staying in contact does not restart the
// sequence.
void cEntrance::OnTouch(cInstance* other)
{
    if (mExitState != kExitClosed || other == nullptr || other->mProto == nullptr ||
        other->mProto->mType != kHeroTypeId)
        return;
    // The fallback if no flag is found below: breaking starts at once, without the wait, sound,
    // dust and shake that UpdateFlagRising provides.
    mExitState = kExitBreaking;
    cFolder* folder = mParent != nullptr ? mParent->AsFolder() : nullptr;
    if (folder == nullptr)
        return;
    cEntranceFlag* flag = nullptr;
    // Searches the direct children of the exit's own folder and stops at the first flag.
    for (uint32_t k = 0; k < folder->mChildren.count && flag == nullptr; ++k) {
        cInstance* child = folder->mChildren.items[k];
        if (child != nullptr && child->mProto != nullptr && child->mProto->mType == kFlagType)
            flag = dynamic_cast<cEntranceFlag*>(child);
    }
    if (flag == nullptr)
        return;
    mFlag = flag;
    if (flag->mRaised == 0)
        flag->mRaised = 1;
    mExitState = kExitFlagRising;
    StartCrystalSparkles();
    PlaySound("WIN_FLAG", 1.0f);
}

void cEntrance::StartCrystalSparkles()
{
    if (mParticles == nullptr)
        return;
    float corner[2];
    QuadCorner(corner);
    const float x1 = corner[0] + static_cast<float>(mCrystalOffset[0]);
    const float y1 = corner[1] + static_cast<float>(mCrystalOffset[1]);
    // Without a crystal picture the rectangle shrinks to a single point.
    const float w = mCrystalImage != nullptr ? static_cast<float>(mCrystalImage->mWidth) : 0.0f;
    const float h = mCrystalImage != nullptr ? static_cast<float>(mCrystalImage->mHeight) : 0.0f;
    cEmitterShape rect;
    rect.SetRect(x1, y1, x1 + w, y1 + h);
    const cEmitterShape still = PointShape(0.0f, 0.0f);
    const ParticleName names[2] = {ParticleName::CrystalSpark, ParticleName::CrystalRocketSpark};
    for (ParticleName name : names) {
        // If no emitter is free, that kind of spark is left out.
        if (cParticleEmitter* emitter = mParticles->FindFreeEmitter())
            emitter->Start(-1, rect, still, 50.0f, FindParticleType(name), 500, 250, 0);
    }
}

// Uses the level, context and hero without checking them; Update calls it only after it has
// checked all three.
void cEntrance::UpdateEyes()
{
    cContext* context = mLevel->mContext;
    cInstance* hero = context->mHero->HeroObject();
    if (hero == nullptr)
        return;
    float position[2];
    float offset[2];
    float size[2];
    hero->GetPosition(position);
    hero->GetBox(offset, size);
    // The pupils aim at the middle of the top edge of the hero's box.
    const float target[2] = {position[0] + offset[0] + size[0] / 2.0f, position[1] + offset[1]};
    AimPupil(target, mEyeRest[0], mPupil[0]);
    AimPupil(target, mEyeRest[1], mPupil[1]);
}

void cEntrance::AimPupil(const float target[2], const float rest[2], float pupil[2]) const
{
    float corner[2];
    QuadCorner(corner);
    // The direction is taken from the midpoint between the eyes, not from each eye, so both pupils
    // shift by the same amount and never squint.
    const float mid[2] = {(mEyeRest[0][0] + mEyeRest[1][0]) / 2.0f, (mEyeRest[0][1] + mEyeRest[1][1]) / 2.0f};
    float d[2] = {target[0] - (mid[0] + corner[0]), target[1] - (mid[1] + corner[1])};
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
    // Limits the shift to the eye radius and keeps its direction: with radius 4, an offset of 30,
    // 40 has length 50 and becomes 2.4, 3.2. Shorter offsets are used as they are, so a length of
    // 0 is not divided by as long as the radius is not negative.
    if (length > mEyeRadius) {
        d[0] = d[0] / length * mEyeRadius;
        d[1] = d[1] / length * mEyeRadius;
    }
    pupil[0] = rest[0] + d[0];
    pupil[1] = rest[1] + d[1];
}

void cEntrance::UpdateFlagRising()
{
    // Holds the sequence until the flag's counter reaches kFlagWaitMs; a missing flag does not
    // hold it up.
    if (mFlag != nullptr && mFlag->mCounter < static_cast<uint32_t>(kFlagWaitMs))
        return;
    PlaySound("WIN_START_DESTRUCTION", 1.0f);
    mExitState = kExitBreaking;
    StartDust();
    cContext* context = mLevel != nullptr ? mLevel->mContext : nullptr;
    if (context != nullptr)
        context->mCamera.StartShake(kShakeTicks, kShakeAmplitude, kShakeAmplitude);
}

void cEntrance::StartDust()
{
    // The dust goes into the level's particle system, not the exit's own.
    cParticleSystem* system = mLevel != nullptr ? mLevel->mParticles.get() : nullptr;
    if (system == nullptr)
        return;
    const cContext* context = mLevel->mContext;
    const int32_t group = DustGroup(context != nullptr ? context->mWorld : 0);
    const cParticleType* dust = FindParticleType(ParticleName::Dust, group);
    float corner[2];
    QuadCorner(corner);
    const float left = corner[0];
    const float bottom = corner[1] + mSize[1];
    const float w = mSize[0];
    struct Side {
        float startFraction;
        float vx1, vx2;
    };
    // Two lines cover the middle half of the door's bottom edge. For a door 200 wide they span 50
    // to 100, drifting left, and 100 to 150, drifting right.
    const Side sides[2] = {{0.25f, -2.0f, 0.0f}, {0.5f, 0.0f, 2.0f}};
    for (const Side& side : sides) {
        cEmitterShape line;
        line.type = kShapeLine;
        line.s1 = left + side.startFraction * w;
        line.s2 = bottom;
        line.s3 = 0.25f * w;
        line.s4 = 0.0f;
        cEmitterShape velocity;
        velocity.SetRect(side.vx1, -1.0f, side.vx2, 0.0f);
        if (cParticleEmitter* emitter = system->FindFreeEmitter())
            emitter->Start(2000, line, velocity, 100.0f, dust, 1000, 500, 500);
    }
}

void cEntrance::UpdateBreaking()
{
    // Cells are broken before the mesh update so that the new pieces count as fading in the same
    // tick. Otherwise the count would still be 0 on the first tick and the exit would open at
    // once.
    for (int32_t k = 0; k < kCellsPerTick; ++k)
        BreakCell();
    mMesh.Update();
    if (mMesh.mFadingCount == 0) {
        mExitState = kExitOpen;
        PlaySound("WIN_FINISH_DESTRUCTION", 1.0f);
    }
}

// Removes one cell: a random column among those with cells left, and its topmost remaining cell,
// so columns crumble from the top down. Then it throws particles from that spot.
void cEntrance::BreakCell()
{
    if (mNonEmptyColumns == 0)
        return;
    const int32_t roll = gRandomSeed.Next();
    // Scales a 15-bit roll to an index below the number of non-empty columns: a roll of 16384 with
    // 6 columns gives 98304 >> 15 = 3, the fourth of them. Each column weighs the same, however
    // many cells it has left.
    int32_t n = (roll * static_cast<int32_t>(mNonEmptyColumns)) >> 15;
    int32_t column = -1;
    for (int32_t c = 0; c < mGridColumns; ++c) {
        if (mColumnCounts[static_cast<size_t>(c)] == 0)
            continue;
        if (n == 0) {
            column = c;
            break;
        }
        --n;
    }
    if (column < 0)
        return;
    int32_t row = -1;
    for (int32_t r = 0; r < mGridRows; ++r) {
        if (mCellAlpha[static_cast<size_t>(r) * mGridColumns + column] != 0) {
            row = r;
            break;
        }
    }
    if (row < 0)
        return;
    // Zero marks the cell as taken. The column count and the number of non-empty columns must be
    // lowered with it, or later rolls would land on columns without cells.
    mCellAlpha[static_cast<size_t>(row) * mGridColumns + column] = 0;
    if (cShatterPiece* piece = mMesh.PieceAt(column, row))
        piece->mFading = true;
    uint16_t& count = mColumnCounts[static_cast<size_t>(column)];
    --count;
    if (count == 0)
        --mNonEmptyColumns;

    float corner[2];
    QuadCorner(corner);
    // The cell's corner on the regular grid; the jitter of the mesh points is ignored here.
    const float p[2] = {corner[0] + static_cast<float>(column) * mSize[0] / static_cast<float>(kShatterColumns),
                        corner[1] + static_cast<float>(row) * mSize[1] / static_cast<float>(kShatterRows)};
    // Pieces from the left half of the door fly left and those from the right half fly right.
    const float sx = column < kShatterColumns / 2 ? -2.0f : 2.0f;
    cParticleSystem* level = mLevel != nullptr ? mLevel->mParticles.get() : nullptr;

    cEmitterShape debrisVelocity;
    debrisVelocity.SetRing(sx, -7.0f, 0.0f, 0.5f, 1.0f, 1.0f);
    const cParticleType* rocks[4] = {
        FindParticleType(ParticleName::GateRocks2), FindParticleType(ParticleName::GateRocks3),
        FindParticleType(ParticleName::GateRocks4), FindParticleType(ParticleName::GateRocks5)};
    BurstOne(mDebrisEmitter, level, PointShape(p[0], p[1]), debrisVelocity,
             FindParticleType(ParticleName::GateRocks1), 700, 500, rocks, 4);

    cEmitterShape around;
    around.SetRing(p[0], p[1], 0.0f, 16.0f, 1.0f, 1.0f);
    cEmitterShape sideways;
    sideways.SetRing(sx, 0.0f, 0.0f, 0.5f, 1.0f, 1.0f);
    BurstOne(mDustEmitter, level, around, sideways, FindParticleType(ParticleName::GateDust), 250, 500);
    BurstOne(mSparkEmitter, level, around, sideways, FindParticleType(ParticleName::GateSpark), 250, 500);
    // The ray goes into the exit's own particle system and stands still, unlike the debris, dust
    // and sparks, which go into the level's.
    BurstOne(mRayEmitter, mParticles.get(), around, PointShape(0.0f, 0.0f), FindParticleType(ParticleName::GateRay),
             250, 250);
}

// Alternates between a sweep and a random pause, counting 10 ms per tick. Init leaves the sweep
// off and the pause at 0, so the first open tick starts a sweep.
void cEntrance::UpdateOpen()
{
    mOpenTime += 10;
    if (mBlinkOn) {
        mBlinkClock += 10.0f;
        // The comparison is strict: from 0 in steps of 10 the clock reaches 2000 after 200 ticks,
        // and the sweep ends on the next one.
        if (mBlinkClock > kSweepMs) {
            mBlinkOn = false;
            // The pause is drawn in milliseconds and stored in ticks of 10 ms: a draw of 0 gives
            // 500 ms, or 50 ticks.
            mBlinkPause = static_cast<uint32_t>((gRandomSeed.NextInt(4000) + 500) * 100 / 1000);
        }
    } else if (mBlinkPause > 0) {
        --mBlinkPause;
    } else {
        mBlinkOn = true;
        mBlinkClock = 0.0f;
    }
}

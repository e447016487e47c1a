#pragma once
// The level exit: a closed door whose eyes follow the cat. The cat's touch
// raises the flag beside it; a second later the door crumbles cell by cell
// into fading pieces over a gate and a crystal, and once the last piece has
// faded the exit is open and the cat's win may finish. The door is the
// template's image; eyes, crystal and gate come from entrance.ini.
#include <cstdint>
#include <memory>
#include <vector>

#include "media/images/Image.h"
#include "world/level/LevelExit.h"
#include "world/particles/ParticleEmitter.h"
#include "world/objects/Unit.h"

class cEntranceFlag;
class cParticleSystem;
class cShatterMesh;

constexpr int32_t kShatterColumns = 32;
constexpr int32_t kShatterRows = 32;
constexpr int32_t kShatterFadeMs = 250;

// The mean alpha byte of the ARGB pixels x0..x1-1 by y0..y1-1 (truncated);
// 0 for a cell that holds no pixel.
int32_t CellAverageAlpha(const uint32_t* pixels, int32_t imageWidth, int32_t x0, int32_t y0, int32_t x1, int32_t y1);

// One cell of the door. It never moves; only its fade timer runs.
class cShatterPiece {
public:
    // Corners relative to the centre, in the order the quad is cut into
    // triangles (0, 1, 2) and (2, 3, 0).
    struct Corner {
        float x = 0;
        float y = 0;
        float u = 0;
        float v = 0;
        uint32_t colour = 0xFFFFFFFFu;
    };

    // Back to whole: opaque corners, full timer, alive and not fading.
    void Init(const float meshSize[2], cShatterMesh* mesh);
    // Six vertices in screen pixels; false, nothing written, for a dead piece.
    bool BuildTriangles(Zest::TriVertex out[6]) const;

    Corner mCorners[4];
    float mCentre[2] = {0, 0};  // door-local
    cShatterMesh* mMesh = nullptr;
    int32_t mFadeTimer = kShatterFadeMs;  // ms
    bool mAlive = true;
    bool mFading = false;
};

// The door cut once into a grid of pieces whose inner grid points are
// jittered, drawn as one batch of textured triangles.
class cShatterMesh {
public:
    // Cuts a door of the given size whose quad corner lies at origin (world).
    // The random jitter takes two steps of gRandomSeed per grid point. The
    // vertex array for every piece is made here, so that drawing allocates
    // nothing.
    void Init(Zest::Image* image, int32_t columns, int32_t rows, const float size[2], const float origin[2]);
    // One tick: fading pieces lose 10 ms and die at 0; the fading count is
    // the number that were alive and fading when the pass began.
    void Update();
    // Every alive piece as two triangles in one call to the level frame;
    // nothing when no piece is alive or there is no door image.
    void Draw();

    cShatterPiece* PieceAt(int32_t column, int32_t row);
    int32_t AlivePieces() const;

    Zest::Image* mImage = nullptr;
    int32_t mColumns = 0;
    int32_t mRows = 0;
    int32_t mPieceCount = 0;
    std::vector<cShatterPiece> mPieces;  // row-major
    std::vector<float> mGrid;            // (columns + 1) x (rows + 1) points, x then y, door-local
    std::vector<Zest::TriVertex> mVertices;  // six per piece
    float mOrigin[2] = {0, 0};
    int32_t mFadingCount = 0;
};

// Exit states.
enum : int32_t {
    kExitClosed = 0,
    kExitFlagRising = 1,
    kExitBreaking = 2,
    kExitOpen = 3,
};

class cEntrance : public cUnit, public cLevelExit {
public:
    static constexpr uint16_t kTypeId = cLevelExit::kTypeId;

    cEntrance();
    ~cEntrance() override;

    void Init() override;
    void Draw() override;
    void Update() override;
    void OnTouch(cInstance* other) override;

    bool IsExitOpen() const override { return mExitState == kExitOpen; }

    // The mean alpha of every cell of the door image; cells that hold no
    // pixel (an image narrower or lower than the grid) are empty.
    void BuildAlphaGrid(Zest::Image* image, int32_t columns, int32_t rows);
    // Breaks the top unbroken cell of a randomly chosen non-empty column.
    void BreakCell();
    // Points a pupil from its rest position toward the target, as far as the
    // radius lets it; both eyes share one direction.
    void AimPupil(const float target[2], const float rest[2], float pupil[2]) const;

    // The quad corner: position + quad offset.
    void QuadCorner(float out[2]) const;
    uint8_t CellAlpha(int32_t column, int32_t row) const;

    // --- entrance.ini ---
    Zest::Image* mEyePlateImage = nullptr;
    int32_t mEyePlateOffset[2] = {0, 0};
    Zest::Image* mPupilImage = nullptr;
    float mEyeRadius = 0;
    float mEyeRest[2][2] = {{0, 0}, {0, 0}};
    float mPupil[2][2] = {{0, 0}, {0, 0}};
    Zest::Image* mCrystalImage = nullptr;
    int32_t mCrystalOffset[2] = {0, 0};
    Zest::Image* mGateImage = nullptr;
    int32_t mGateOffset[2] = {0, 0};
    Zest::Image* mBlinkImage = nullptr;

    cEntranceFlag* mFlag = nullptr;  // found at the first touch; the level owns it

    // --- the door's cells ---
    int32_t mGridColumns = kShatterColumns;
    int32_t mGridRows = kShatterRows;
    std::vector<uint8_t> mCellAlpha;       // row-major; 0 empty or broken
    std::vector<uint16_t> mColumnCounts;   // unbroken non-empty cells per column
    uint16_t mNonEmptyColumns = 0;
    cShatterMesh mMesh;
    bool mHasDoor = false;  // the template has an image

    std::unique_ptr<cParticleSystem> mParticles;  // crystal sparkles and rays
    cParticleEmitter mDebrisEmitter;
    cParticleEmitter mDustEmitter;
    cParticleEmitter mSparkEmitter;
    cParticleEmitter mRayEmitter;

    // --- open ---
    float mBlinkClock = 0;   // ms into the current sweep
    bool mBlinkOn = false;
    uint32_t mBlinkPause = 0;  // ticks
    int32_t mOpenTime = 0;     // ms
    int32_t mExitState = kExitClosed;

private:
    void UpdateEyes();
    void UpdateFlagRising();
    void UpdateBreaking();
    void UpdateOpen();
    void StartCrystalSparkles();
    void StartDust();
    // An image quad as the object draws its own, over the rectangle at
    // offset from the quad corner with the given size, cel row 0.
    void DrawPiece(Zest::Image* image, const float offset[2], const float size[2], int32_t rows,
                   const uint32_t* secondColours);
    void DrawOwnSize(Zest::Image* image, float offsetX, float offsetY, const uint32_t* secondColours = nullptr);
    void DrawGateSweep();
};

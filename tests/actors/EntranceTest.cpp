// The level exit: the alpha grid of its door and the cut of its mesh, the
// eyes, the walk from the cat's touch through the flag's rise and the
// breaking to the open gate (with and without a flag), its timing, sounds,
// dust and camera shake, the light sweep, and the cat's win that waits for
// it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "actors/ParticleNames.h"
#include "tests/actors/ExitFixture.h"
#include "world/objects/Folder.h"
#include "world/particles/ParticleSystem.h"

namespace actortest {
namespace {

// The fixture builds one level per StartExit call and keeps the exit and flag in mExit and mFlag,
// which the helpers below read, so StartExit must come before them. A test that runs several cases
// calls TearDown and SetUp itself and then StartExit again, because the kept pointers belong to
// the level built before. The helpers compare the exit's live alpha grid, particle pool and update
// list with values worked out here, independently of the actor.
class EntranceTest : public ExitTest {
protected:
    // The cat on a floor at x = 0 after its respawn float; the exit at
    // (100, 0) and, with a flag, the flag at (160, 0) in one folder with it.
    // Without a flag the exit stands alone, or in a folder of its own.
    cEntrance* StartExit(bool withFlag, bool folder = true, const std::string& door = kDoorPath)
    {
        WriteExitData();
        WriteKnownDoor();
        WriteHeroData();
        SetLines({{-1000, 0, 1000, 0, 0}});
        AddHero(0.0f, 0.0f);
        // A flag forces a folder even when the caller asks for none, because the exit finds its
        // flag through the parent they share. Parent 0 stands for no folder at all.
        const uint16_t parent = folder || withFlag ? AddFolder() : 0;
        cEntrance* exit = AddExit(100.0f, 0.0f, parent, door);
        if (withFlag)
            mFlag = AddFlag(160.0f, 0.0f, parent);
        StartLevel();
        FinishRespawn();
        mExit = exit;
        return exit;
    }

    // Ticks until the exit leaves the state, at most limit ticks; how many.
    int TicksUntilStateChanges(int limit)
    {
        // The starting state is taken before the first tick, so the result counts the tick in
        // which the change happens: a change during the very next tick gives 1. If the limit
        // passes without a change the result is -1, which no expected wait can equal.
        const int32_t from = mExit->mExitState;
        for (int k = 1; k <= limit; ++k) {
            Tick();
            if (mExit->mExitState != from)
                return k;
        }
        return -1;
    }

    // A cell counts as broken when the known door has alpha there but the exit's grid now reads 0.
    // Cells that were empty from the start are therefore left out, and an untouched door gives 0.
    int32_t BrokenCells() const
    {
        int32_t broken = 0;
        for (int32_t c = 0; c < 32; ++c)
            for (int32_t r = 0; r < 32; ++r)
                broken += KnownDoorAlpha(c, r) != 0 && mExit->CellAlpha(c, r) == 0 ? 1 : 0;
        return broken;
    }

    // The expected grid of the known door: column 3 and row 5 are empty, and so is cell (10, 2).
    // That leaves 1024 - 63 - 1 = 960 cells with alpha, spread over 31 columns. Cell (7, 9) has
    // the partial mean 63, so a grid that merely stored empty or full would be noticed.
    static int32_t KnownDoorAlpha(int32_t c, int32_t r)
    {
        if (c == 3 || r == 5 || (c == 10 && r == 2))
            return 0;
        return c == 7 && r == 9 ? 63 : 255;
    }

    // The level's pool emitters started for the dust (2000 ms, 100 a second).
    std::vector<const cParticleEmitter*> DustEmitters() const
    {
        std::vector<const cParticleEmitter*> out;
        const cParticleSystem& system = *mLevel->mParticles;
        for (int32_t k = 0; k < system.mEmitterCount; ++k) {
            const cParticleEmitter& e = system.mEmitters[k];
            if (e.IsActive() && e.mDuration == 2000 && e.mRate == 100.0f)
                out.push_back(&e);
        }
        return out;
    }

    // Walks the system's linked list from its head, so the count covers the particles alive now,
    // whichever emitter made them.
    static int32_t LiveParticles(const cParticleSystem& system)
    {
        int32_t count = 0;
        for (const cParticle* p = system.mHead; p != nullptr; p = p->next)
            ++count;
        return count;
    }

    // Tells whether the exit comes before the flag in the level's active list. This decides if the
    // exit sees the flag's counter as of this tick or of the tick before, which shifts the
    // expected waits by one. Both must be in the list: the index starts at list.count as "not
    // found", and the two checks fail if it stays there.
    bool ExitUpdatedBeforeFlag() const
    {
        const cPtrArray<cInstance>& list = mLevel->mActiveList;
        uint32_t exitAt = list.count;
        uint32_t flagAt = list.count;
        for (uint32_t k = 0; k < list.count; ++k) {
            if (list.items[k] == mExit)
                exitAt = k;
            if (list.items[k] == mFlag)
                flagAt = k;
        }
        EXPECT_LT(exitAt, list.count);
        EXPECT_LT(flagAt, list.count);
        return exitAt < flagAt;
    }

    cEntrance* mExit = nullptr;
    cEntranceFlag* mFlag = nullptr;
};

TEST_F(EntranceTest, InitReadsTheDescriptionAndStartsClosed)
{
    cEntrance* exit = StartExit(true);
    EXPECT_EQ(exit->mClassWord, 8);
    EXPECT_EQ(exit->mExitState, kExitClosed);
    EXPECT_EQ(exit->mEyePlateOffset[0], 12);
    EXPECT_EQ(exit->mEyePlateOffset[1], 20);
    EXPECT_EQ(exit->mEyeRadius, 4.0f);
    EXPECT_EQ(exit->mEyeRest[1][0], 40.0f);
    EXPECT_EQ(exit->mCrystalOffset[0], 24);
    EXPECT_EQ(exit->mGateOffset[1], 6);
    ASSERT_NE(exit->mPupilImage, nullptr);
    EXPECT_EQ(exit->mPupilImage->mWidth, 7);
    ASSERT_NE(exit->mBlinkImage, nullptr);
    EXPECT_EQ(exit->mBlinkImage, gImageCache->GetSecondImage("data\\objects\\entrance\\blink.tga")->image);
    ASSERT_NE(exit->mParticles, nullptr);
    EXPECT_EQ(exit->mParticles->mEmitterCount, 20);
    EXPECT_EQ(exit->mParticles->mParticleCount, 500);
    EXPECT_EQ(exit->mMesh.mPieceCount, 1024);
    // Six vertices for each of the 32 x 32 pieces, enough for two triangles per four-cornered
    // piece.
    EXPECT_EQ(exit->mMesh.mVertices.size(), 1024u * 6u);
    // The exit stands at (100, 0) and its door is 64 x 64, centred on x with its bottom on the
    // floor: 100 - 32 = 68 and 0 - 64 = -64. Later tests build their expected positions on this
    // corner.
    EXPECT_EQ(exit->mMesh.mOrigin[0], 68.0f);
    EXPECT_EQ(exit->mMesh.mOrigin[1], -64.0f);
    EXPECT_FALSE(exit->IsExitOpen());
}

TEST_F(EntranceTest, TheAlphaGridHoldsTheMeanAlphaOfEveryCellOfTheKnownDoor)
{
    cEntrance* exit = StartExit(true);
    int32_t nonEmpty = 0;
    for (int32_t c = 0; c < 32; ++c) {
        int32_t column = 0;
        for (int32_t r = 0; r < 32; ++r) {
            SCOPED_TRACE(testing::Message() << "cell " << c << ", " << r);
            ASSERT_EQ(exit->CellAlpha(c, r), KnownDoorAlpha(c, r));
            column += KnownDoorAlpha(c, r) > 0 ? 1 : 0;
        }
        // The column counts must agree with the grid, since the breaking picks its columns by
        // them. Column 10 shows it: 32 rows less the empty row 5 and the empty cell at row 2 make
        // 30.
        EXPECT_EQ(exit->mColumnCounts[static_cast<size_t>(c)], column);
        nonEmpty += column;
    }
    EXPECT_EQ(nonEmpty, kKnownDoorCells);
    EXPECT_EQ(exit->mColumnCounts[3], 0);
    EXPECT_EQ(exit->mColumnCounts[10], 30);
    EXPECT_EQ(exit->mNonEmptyColumns, kKnownDoorColumns);
}

TEST_F(EntranceTest, ADoorSmallerThanTheGridLeavesTheCellsWithoutPixelsEmpty)
{
    cEntrance* exit = StartExit(true);
    // 16 x 8 pixels of alpha 200: only odd columns and every fourth row of
    // cells hold a pixel (cell c spans c * 16 / 32 .. (c + 1) * 16 / 32).
    ASSERT_TRUE(WriteArgbImage("data\\small.tga", 16, 8, [](int32_t, int32_t) { return 0xC8000000u; }));
    // The exit already holds the grid of the known door from its start, with 31 cells in column 0
    // and 31 columns in use. The counts checked below can only come out right if the rebuild
    // starts them afresh instead of adding to them.
    exit->BuildAlphaGrid(CachedImage("data\\small.tga"), 32, 32);
    for (int32_t c = 0; c < 32; ++c)
        for (int32_t r = 0; r < 32; ++r)
            ASSERT_EQ(exit->CellAlpha(c, r), (c % 2 == 1 && r % 4 == 3) ? 200 : 0) << c << ", " << r;
    EXPECT_EQ(exit->mColumnCounts[0], 0);
    // Rows 3, 7, 11 and so on up to 31 hold a pixel, which is 8 cells in an odd column. The 16 odd
    // columns are then the non-empty ones.
    EXPECT_EQ(exit->mColumnCounts[1], 8);
    EXPECT_EQ(exit->mNonEmptyColumns, 16);

    const uint32_t pixels[4] = {0xFF000000u, 0x01000000u, 0x80000000u, 0x02000000u};
    // Alpha is the top byte of each pixel, so the sum is 386 and the mean 96 after integer
    // division. The two calls below pass a range with no width and one with no height: both must
    // give 0, with no division by a pixel count of zero.
    EXPECT_EQ(CellAverageAlpha(pixels, 2, 0, 0, 2, 2), (255 + 1 + 128 + 2) / 4);
    EXPECT_EQ(CellAverageAlpha(pixels, 2, 1, 0, 1, 2), 0);  // no column
    EXPECT_EQ(CellAverageAlpha(pixels, 2, 0, 1, 2, 1), 0);  // no row
}

TEST_F(EntranceTest, TheMeshCutsTheDoorAtJitteredGridPointsKeptInsideTheQuad)
{
    StartExit(true);
    const uint32_t seed = 0x1234567u;
    // Pinned only after StartExit, because building the exit's own mesh may use up random numbers
    // as well. From here the mesh and the expected grid start from the same state.
    gRandomSeed.state = seed;
    Zest::Image* door = CachedImage(kDoorPath);
    const float size[2] = {64.0f, 96.0f};
    const float origin[2] = {10.0f, 20.0f};
    cShatterMesh mesh;
    mesh.Init(door, 32, 32, size, origin);

    cRandomSeed expected;
    expected.state = seed;
    std::vector<float> grid;
    const float cw = 64.0f / 32.0f;
    const float ch = 96.0f / 32.0f;
    // The rolls must be drawn in the order the mesh draws them: row by row, column by column
    // within a row, x before y. Swapping the loops or the two rolls would give each point another
    // point's jitter. 32 cells need 33 points along each side.
    for (int r = 0; r <= 32; ++r) {
        for (int c = 0; c <= 32; ++c) {
            const float s1 = static_cast<float>(expected.NextSigned()) / 32768.0f;
            const float s2 = static_cast<float>(expected.NextSigned()) / 32768.0f;
            const float x = static_cast<float>(c) * cw + 0.3f * cw * s1;
            const float y = static_cast<float>(r) * ch + 0.3f * ch * s2;
            // Points on the border can be pushed outside the quad, so they are pulled back. With
            // cells 2 wide, a roll of -0.5 at column 0 gives 0 - 0.3 * 2 * 0.5 = -0.3, which
            // becomes 0.
            grid.push_back(std::clamp(x, 0.0f, 64.0f));
            grid.push_back(std::clamp(y, 0.0f, 96.0f));
        }
    }
    // Equal end states show that the mesh drew exactly two numbers per grid point, 33 * 33 * 2 =
    // 2178, and none for anything else.
    EXPECT_EQ(gRandomSeed.state, expected.state);
    ASSERT_EQ(mesh.mGrid, grid);
    EXPECT_EQ(mesh.mFadingCount, 0);
    EXPECT_EQ(mesh.mPieceCount, 1024);
    for (float v : mesh.mGrid) {
        EXPECT_GE(v, 0.0f);
        EXPECT_LE(v, 96.0f);
    }
    const int pieces[][2] = {{0, 0}, {31, 0}, {5, 17}, {31, 31}};
    for (const auto& at : pieces) {
        SCOPED_TRACE(testing::Message() << "piece " << at[0] << ", " << at[1]);
        const cShatterPiece* piece = mesh.PieceAt(at[0], at[1]);
        ASSERT_NE(piece, nullptr);
        // The corners run round the piece from top left by way of top right and bottom right to
        // bottom left. The checks of mCorners[k] below depend on this order.
        const int corners[4][2] = {{at[0], at[1]}, {at[0] + 1, at[1]}, {at[0] + 1, at[1] + 1}, {at[0], at[1] + 1}};
        float sum[2] = {0, 0};
        for (const auto& p : corners) {
            // The grid is one flat array with 33 points to a row and two floats to a point. Point
            // (5, 17) is number 17 * 33 + 5 = 566, so its x is at 1132 and its y at 1133.
            sum[0] += grid[(static_cast<size_t>(p[1]) * 33 + p[0]) * 2];
            sum[1] += grid[(static_cast<size_t>(p[1]) * 33 + p[0]) * 2 + 1];
        }
        EXPECT_FLOAT_EQ(piece->mCentre[0], sum[0] / 4.0f);
        EXPECT_FLOAT_EQ(piece->mCentre[1], sum[1] / 4.0f);
        for (int k = 0; k < 4; ++k) {
            const float x = grid[(static_cast<size_t>(corners[k][1]) * 33 + corners[k][0]) * 2];
            const float y = grid[(static_cast<size_t>(corners[k][1]) * 33 + corners[k][0]) * 2 + 1];
            // Corners are stored relative to the piece's centre, so the centre has to be added to
            // get back to the grid point. The texture coordinates come from the jittered point
            // itself, so an unmoved piece shows its own part of the door and neighbours join
            // without a seam.
            EXPECT_FLOAT_EQ(piece->mCorners[k].x + piece->mCentre[0], x);
            EXPECT_FLOAT_EQ(piece->mCorners[k].y + piece->mCentre[1], y);
            EXPECT_FLOAT_EQ(piece->mCorners[k].u, x / 64.0f);
            EXPECT_FLOAT_EQ(piece->mCorners[k].v, y / 96.0f);
            EXPECT_EQ(piece->mCorners[k].colour, 0xFFFFFFFFu);
        }
        EXPECT_EQ(piece->mFadeTimer, 250);
        EXPECT_TRUE(piece->mAlive);
        EXPECT_FALSE(piece->mFading);
    }
}

TEST_F(EntranceTest, TheCatsTouchRaisesTheFlagWaitsASecondThenBreaksAndOpens)
{
    cEntrance* exit = StartExit(true);
    mContext->OnExitReached(exit);

    // Nothing but the cat counts, and only while closed.
    exit->OnTouch(mFlag);
    EXPECT_EQ(exit->mExitState, kExitClosed);
    exit->OnTouch(mHero);
    EXPECT_EQ(exit->mExitState, kExitFlagRising);
    EXPECT_EQ(exit->mFlag, mFlag);
    EXPECT_EQ(mFlag->mRaised, 1);
    EXPECT_EQ(CountSound("WIN_FLAG"), 1);
    // The crystal's sparkles: two endless emitters over the crystal.
    int sparkles = 0;
    for (int32_t k = 0; k < exit->mParticles->mEmitterCount; ++k) {
        const cParticleEmitter& e = exit->mParticles->mEmitters[k];
        if (!e.IsActive())
            continue;
        ++sparkles;
        EXPECT_EQ(e.mDuration, -1);
        EXPECT_EQ(e.mRate, 50.0f);
        EXPECT_EQ(e.mLifetimeMin, 500);
        EXPECT_EQ(e.mLifetimeRange, 250);
        EXPECT_EQ(e.mDelay, 0);
        EXPECT_EQ(e.mPositionShape.type, kShapeRect);
        EXPECT_EQ(e.mPositionShape.s1, 68.0f + 24.0f);
        EXPECT_EQ(e.mPositionShape.s2, -64.0f + 8.0f);
        EXPECT_EQ(e.mPositionShape.s3, 68.0f + 24.0f + 16.0f);
        EXPECT_EQ(e.mPositionShape.s4, -64.0f + 8.0f + 24.0f);
        EXPECT_EQ(e.mVelocityShape.type, kShapePoint);
        EXPECT_EQ(e.mTypes[0], FindParticleType(sparkles == 1 ? ParticleName::CrystalSpark
                                                              : ParticleName::CrystalRocketSpark));
    }
    EXPECT_EQ(sparkles, 2);
    exit->OnTouch(mHero);  // a second touch changes nothing
    EXPECT_EQ(CountSound("WIN_FLAG"), 1);
    EXPECT_EQ(exit->mExitState, kExitFlagRising);

    // The wait for the flag's counter of one second.
    const int expectedWait = ExitUpdatedBeforeFlag() ? 101 : 100;
    EXPECT_EQ(TicksUntilStateChanges(200), expectedWait);
    EXPECT_EQ(exit->mExitState, kExitBreaking);
    EXPECT_GE(mFlag->mCounter, 1000u);
    EXPECT_EQ(CountSound("WIN_START_DESTRUCTION"), 1);
    // The tick that ends the wait only starts the breaking. The first cells fall in the next tick,
    // which is why the count of 192 breaking ticks starts after this point.
    EXPECT_EQ(BrokenCells(), 0);
    EXPECT_FALSE(mContext->IsExitOpen());
    // The camera shake, untouched by this tick's camera step.
    const cCamera& camera = mContext->mCamera;
    EXPECT_EQ(camera.mShakeCount, 1);
    EXPECT_EQ(camera.mShakeRemaining, 200);
    EXPECT_EQ(camera.mShakeLength, 200);
    EXPECT_EQ(camera.mShakeAmplitude[0], 2.0f);
    EXPECT_EQ(camera.mShakeAmplitude[1], 2.0f);
    EXPECT_EQ(camera.mShakeOffset[0], 0.0f);
    EXPECT_EQ(camera.mShakeOffset[1], 0.0f);
    EXPECT_EQ(DustEmitters().size(), 2u);

    // Five cells a tick, each piece fading for 25 ticks.
    Tick();
    EXPECT_EQ(BrokenCells(), 5);
    EXPECT_EQ(exit->mMesh.mFadingCount, 5);
    int fading = 0;
    for (const cShatterPiece& piece : exit->mMesh.mPieces) {
        if (piece.mFading) {
            ++fading;
            // The timer starts at 250 and has already lost 10, so a piece begins to fade in the
            // same tick its cell breaks.
            EXPECT_EQ(piece.mFadeTimer, 240);
        }
    }
    EXPECT_EQ(fading, 5);
    Tick();
    EXPECT_EQ(BrokenCells(), 10);

    // 960 cells take 192 ticks; the last pieces die 24 ticks later and the
    // exit opens on the tick after.
    Tick(190);
    EXPECT_EQ(BrokenCells(), kKnownDoorCells);
    EXPECT_EQ(exit->mNonEmptyColumns, 0);
    Tick(24);
    EXPECT_EQ(exit->mExitState, kExitBreaking);
    // The pieces over the 64 empty cells are never broken and stay alive. The exit therefore can't
    // wait for the mesh to have no living pieces; it opens once no columns are left and no piece
    // is still fading.
    EXPECT_EQ(exit->mMesh.AlivePieces(), 1024 - kKnownDoorCells);
    EXPECT_EQ(CountSound("WIN_FINISH_DESTRUCTION"), 0);
    EXPECT_FALSE(mContext->IsExitOpen());
    Tick();
    EXPECT_EQ(exit->mExitState, kExitOpen);
    EXPECT_TRUE(mContext->IsExitOpen());
    EXPECT_EQ(CountSound("WIN_FINISH_DESTRUCTION"), 1);
    // The cell whose mean truncates to 0 never broke: its piece stays whole.
    EXPECT_TRUE(exit->mMesh.PieceAt(10, 2)->mAlive);
    EXPECT_FALSE(exit->mMesh.PieceAt(10, 2)->mFading);

    Tick(300);
    EXPECT_EQ(exit->mExitState, kExitOpen);
    EXPECT_EQ(CountSound("WIN_FLAG"), 1);
    EXPECT_EQ(CountSound("WIN_START_DESTRUCTION"), 1);
    EXPECT_EQ(CountSound("WIN_FINISH_DESTRUCTION"), 1);
    // Clears the context's pointer to the exit before the level is taken down.
    mContext->mExit = nullptr;
}

TEST_F(EntranceTest, WithoutAFlagSiblingTheTouchBreaksAtOnceWithoutFlagDustOrShake)
{
    struct Case {
        const char* name;
        bool folder;
    };
    const Case cases[] = {{"no parent folder", false}, {"a folder without a flag", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a level of its own. The sound counts start again too, which is why one
        // finishing sound is expected in both cases and not two in the second.
        TearDown();
        SetUp();
        cEntrance* exit = StartExit(false, c.folder);
        exit->OnTouch(mHero);
        EXPECT_EQ(exit->mExitState, kExitBreaking);
        EXPECT_EQ(exit->mFlag, nullptr);
        for (int32_t k = 0; k < exit->mParticles->mEmitterCount; ++k)
            EXPECT_FALSE(exit->mParticles->mEmitters[k].IsActive());
        Tick();
        EXPECT_EQ(BrokenCells(), 5);
        EXPECT_TRUE(DustEmitters().empty());
        EXPECT_EQ(mContext->mCamera.mShakeCount, 0);
        // One tick of breaking has already passed, so 191 remain to clear 960 cells at five a
        // tick. Then come 24 ticks for the last pieces to fade and one more in which the exit
        // opens.
        EXPECT_EQ(TicksUntilStateChanges(400), 191 + 25);
        EXPECT_EQ(CountSound("WIN_FLAG"), 0);
        EXPECT_EQ(CountSound("WIN_START_DESTRUCTION"), 0);
        EXPECT_EQ(CountSound("WIN_FINISH_DESTRUCTION"), 1);
    }
}

TEST_F(EntranceTest, AFlagAlreadyRaisedIsLeftAsItIsAndStillWaitedFor)
{
    cEntrance* exit = StartExit(true);
    mFlag->mRaised = 1;
    // 300 short of the 1000 the exit waits for, which is 30 updates of 10. A touch that restarted
    // the counter would show up as a wait of about 100 ticks.
    mFlag->mCounter = 700;
    exit->OnTouch(mHero);
    EXPECT_EQ(mFlag->mRaised, 1);
    EXPECT_EQ(mFlag->mCounter, 700u);
    EXPECT_EQ(exit->mExitState, kExitFlagRising);
    const int expectedWait = ExitUpdatedBeforeFlag() ? 31 : 30;
    EXPECT_EQ(TicksUntilStateChanges(200), expectedWait);

    // A flag the level does not update holds the exit in its rise.
    TearDown();
    SetUp();
    exit = StartExit(true);
    mFlag->mRaised = 2;  // raised, but not in the way the flag runs its counter
    exit->OnTouch(mHero);
    EXPECT_EQ(mFlag->mRaised, 2);
    // Far longer than the usual wait of about 100 ticks. The exit takes the value 2 as already
    // raised and leaves it, the flag's counter stands still, and nothing else moves the exit on,
    // so there is no timeout.
    Tick(300);
    EXPECT_EQ(exit->mExitState, kExitFlagRising);
}

TEST_F(EntranceTest, TheDustOfTheBreakingFollowsTheWorld)
{
    // Dust entries of the built-in table: pale 42, brown 45, snow 48.
    const int32_t expected[] = {42, 45, 45, 48, 42};
    for (uint8_t world = 0; world < 5; ++world) {
        SCOPED_TRACE(static_cast<int>(world));
        TearDown();
        SetUp();
        cEntrance* exit = StartExit(true);
        mContext->mWorld = world;
        exit->OnTouch(mHero);
        // Skips the wait: with the counter already at 1000 the next tick starts the breaking,
        // whichever of the two actors updates first.
        mFlag->mCounter = 1000;
        Tick();
        ASSERT_EQ(exit->mExitState, kExitBreaking);
        const std::vector<const cParticleEmitter*> dust = DustEmitters();
        ASSERT_EQ(dust.size(), 2u);
        const float left = 68.0f;
        const float bottom = 0.0f;
        const float w = 64.0f;
        // The two emitters are expected in the pool with the left one first. Its line starts at 68
        // + 16 = 84 and its dust drifts left, with x speeds from -2 to 0. The second starts at the
        // door's middle, 68 + 32 = 100, and drifts right.
        for (size_t k = 0; k < 2; ++k) {
            const cParticleEmitter& e = *dust[k];
            EXPECT_EQ(e.mTypes[0], gParticleTypes[expected[world]]);
            EXPECT_EQ(e.mTypeCount, 1);
            EXPECT_EQ(e.mLifetimeMin, 1000);
            EXPECT_EQ(e.mLifetimeRange, 500);
            EXPECT_EQ(e.mDelay, 500);
            EXPECT_EQ(e.mPositionShape.type, kShapeLine);
            EXPECT_EQ(e.mPositionShape.s1, left + (k == 0 ? 0.25f : 0.5f) * w);
            EXPECT_EQ(e.mPositionShape.s2, bottom);
            EXPECT_EQ(e.mPositionShape.s3, 0.25f * w);
            EXPECT_EQ(e.mPositionShape.s4, 0.0f);
            EXPECT_EQ(e.mVelocityShape.type, kShapeRect);
            EXPECT_EQ(e.mVelocityShape.s1, k == 0 ? -2.0f : 0.0f);
            EXPECT_EQ(e.mVelocityShape.s2, -1.0f);
            EXPECT_EQ(e.mVelocityShape.s3, k == 0 ? 0.0f : 2.0f);
            EXPECT_EQ(e.mVelocityShape.s4, 0.0f);
        }
    }
}

// Works out the expected cell with a copy of the random generator, then pins the global seed to
// the same state and calls BreakCell directly, so no tick fades a piece or moves a particle
// between the call and the checks.
TEST_F(EntranceTest, ABrokenCellIsTheTopOfAColumnChosenByTheRollWithItsBursts)
{
    cEntrance* exit = StartExit(true);
    const int32_t levelBefore = LiveParticles(*mLevel->mParticles);
    const int32_t ownBefore = LiveParticles(*exit->mParticles);
    struct Roll {
        uint32_t seed;
    };
    // The last seed comes twice on purpose. Four breaks can't empty a column of 30 or more cells,
    // so the number of columns stays the same and the repeated roll picks the same column, where
    // the next filled cell down must go.
    const Roll rolls[] = {{0u}, {0x7FFF0000u}, {0x12345678u}, {0x12345678u}};
    int32_t bursts = 0;
    for (const Roll& roll : rolls) {
        SCOPED_TRACE(roll.seed);
        cRandomSeed expected;
        expected.state = roll.seed;
        // Scales a 15-bit roll to an index from 0 to one less than the number of non-empty
        // columns. With 31 columns a roll of 16384 gives 507904 >> 15 = 15.
        const int32_t n = (expected.Next() * exit->mNonEmptyColumns) >> 15;
        int32_t column = -1;
        // The index counts non-empty columns from the left, not grid columns. With column 3 empty,
        // index 3 means column 4.
        for (int32_t c = 0, skipped = 0; c < 32; ++c) {
            if (exit->mColumnCounts[static_cast<size_t>(c)] == 0)
                continue;
            if (skipped++ == n) {
                column = c;
                break;
            }
        }
        ASSERT_GE(column, 0);
        int32_t row = 0;
        // Needs no bound, because the column was chosen for a count above zero and so holds a
        // filled cell.
        while (exit->CellAlpha(column, row) == 0)
            ++row;
        const uint16_t countBefore = exit->mColumnCounts[static_cast<size_t>(column)];

        gRandomSeed.state = roll.seed;
        exit->BreakCell();
        ++bursts;
        // BreakCell may draw a single number from the global generator. Another draw, for a burst
        // say, would leave a different state here.
        EXPECT_EQ(gRandomSeed.state, expected.state);
        EXPECT_EQ(exit->CellAlpha(column, row), 0);
        EXPECT_TRUE(exit->mMesh.PieceAt(column, row)->mFading);
        EXPECT_EQ(exit->mColumnCounts[static_cast<size_t>(column)], countBefore - 1);

        // The bursts start at the top left corner of the cell in the even grid, without the jitter
        // of the mesh. Column 4 gives 68 + 4 * 2 = 76.
        const float p[2] = {68.0f + static_cast<float>(column) * 64.0f / 32.0f,
                            -64.0f + static_cast<float>(row) * 64.0f / 32.0f};
        // Debris and dust fly away from the door's middle: left from columns 0 to 15, right from
        // 16 to 31.
        const float sx = column < 16 ? -2.0f : 2.0f;
        const cParticleEmitter& debris = exit->mDebrisEmitter;
        EXPECT_EQ(debris.mOwner, mLevel->mParticles.get());
        EXPECT_EQ(debris.mDuration, 0);
        EXPECT_EQ(debris.mRate, 1.0f);
        EXPECT_EQ(debris.mTypeCount, 5);
        EXPECT_EQ(debris.mTypes[0], FindParticleType(ParticleName::GateRocks1));
        EXPECT_EQ(debris.mTypes[4], FindParticleType(ParticleName::GateRocks5));
        EXPECT_EQ(debris.mLifetimeMin, 700);
        EXPECT_EQ(debris.mLifetimeRange, 500);
        EXPECT_EQ(debris.mPositionShape.type, kShapePoint);
        EXPECT_EQ(debris.mPositionShape.s1, p[0]);
        EXPECT_EQ(debris.mPositionShape.s2, p[1]);
        EXPECT_EQ(debris.mVelocityShape.type, kShapeRing);
        EXPECT_EQ(debris.mVelocityShape.s1, sx);
        EXPECT_EQ(debris.mVelocityShape.s2, -7.0f);
        EXPECT_EQ(debris.mVelocityShape.s9, 0.5f);
        EXPECT_EQ(debris.mVelocityShape.s10, 0.0f);
        for (const cParticleEmitter* e : {&exit->mDustEmitter, &exit->mSparkEmitter, &exit->mRayEmitter}) {
            EXPECT_EQ(e->mPositionShape.type, kShapeRing);
            EXPECT_EQ(e->mPositionShape.s1, p[0]);
            EXPECT_EQ(e->mPositionShape.s2, p[1]);
            EXPECT_EQ(e->mPositionShape.s9, 16.0f);
            EXPECT_EQ(e->mPositionShape.s10, 0.0f);
            EXPECT_EQ(e->mLifetimeMin, 250);
        }
        EXPECT_EQ(exit->mDustEmitter.mTypes[0], FindParticleType(ParticleName::GateDust));
        EXPECT_EQ(exit->mSparkEmitter.mTypes[0], FindParticleType(ParticleName::GateSpark));
        EXPECT_EQ(exit->mRayEmitter.mTypes[0], FindParticleType(ParticleName::GateRay));
        EXPECT_EQ(exit->mDustEmitter.mVelocityShape.s1, sx);
        EXPECT_EQ(exit->mRayEmitter.mVelocityShape.type, kShapePoint);
        EXPECT_EQ(exit->mRayEmitter.mLifetimeRange, 250);
        EXPECT_EQ(exit->mSparkEmitter.mLifetimeRange, 500);
        EXPECT_EQ(exit->mRayEmitter.mOwner, exit->mParticles.get());
        // One particle each, at once: three into the level, the ray into the exit's own.
        EXPECT_EQ(LiveParticles(*mLevel->mParticles), levelBefore + 3 * bursts);
        EXPECT_EQ(LiveParticles(*exit->mParticles), ownBefore + bursts);
    }
}

TEST_F(EntranceTest, TheEyesFollowTheCatInParallelWithinTheRadius)
{
    cEntrance* exit = StartExit(true);
    float box[2][2];
    // Read once and used for all poses: box[0] is the offset of the box from the cat's position
    // and box[1] its size. The eyes look at the middle of the box's top edge.
    mHero->GetBox(box[0], box[1]);
    struct Case {
        const char* name;
        float hero[2];
    };
    // The eyes' midpoint is (30, 30) from the quad corner (68, -64): (98, -34).
    const Case cases[] = {{"far to the left", {0.0f, 0.0f}}, {"close by", {0.0f, 0.0f}}, {"above", {98.0f, -300.0f}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        float hero[2] = {c.hero[0], c.hero[1]};
        if (std::string(c.name) == "close by") {
            // The cat's box top centre 2 right of and 1 below the midpoint.
            hero[0] = 98.0f + 2.0f - (box[0][0] + box[1][0] / 2.0f);
            hero[1] = -34.0f + 1.0f - box[0][1];
        }
        mHero->mPosition[0] = hero[0];
        mHero->mPosition[1] = hero[1];
        // Only the exit is updated. A full tick would also run the cat, which could move it away
        // from the place the expected values are worked out from.
        exit->Update();
        const float target[2] = {hero[0] + box[0][0] + box[1][0] / 2.0f, hero[1] + box[0][1]};
        float d[2] = {target[0] - 98.0f, target[1] + 34.0f};
        const float length = std::sqrt(d[0] * d[0] + d[1] * d[1]);
        // A longer offset keeps its direction and is cut to the eye radius. Both pupils get the
        // same offset, measured from the eyes' common midpoint and not from each eye, so they
        // never squint.
        if (length > 4.0f) {
            d[0] = d[0] / length * 4.0f;
            d[1] = d[1] / length * 4.0f;
        }
        EXPECT_FLOAT_EQ(exit->mPupil[0][0], 20.0f + d[0]);
        EXPECT_FLOAT_EQ(exit->mPupil[0][1], 30.0f + d[1]);
        EXPECT_FLOAT_EQ(exit->mPupil[1][0], 40.0f + d[0]);
        EXPECT_FLOAT_EQ(exit->mPupil[1][1], 30.0f + d[1]);
        const float moved = std::hypot(exit->mPupil[0][0] - 20.0f, exit->mPupil[0][1] - 30.0f);
        EXPECT_LE(moved, 4.0f + 1e-5f);
    }
    EXPECT_FLOAT_EQ(exit->mPupil[0][0], 20.0f);  // straight up
    EXPECT_FLOAT_EQ(exit->mPupil[0][1], 26.0f);

    // Without a cat in the context the pupils keep their places and only
    // the exit's own particles run.
    mContext->mHero = nullptr;
    // The cat is moved so that pupils still following it would leave the values checked below.
    mHero->mPosition[0] = 0.0f;
    exit->Update();
    EXPECT_FLOAT_EQ(exit->mPupil[0][0], 20.0f);
    EXPECT_FLOAT_EQ(exit->mPupil[0][1], 26.0f);
    EXPECT_EQ(exit->mExitState, kExitClosed);
}

// Both doors start with no column to break and no piece fading, so the condition for opening holds
// at once. The transparent door still has its 1024 whole pieces, which don't delay it.
TEST_F(EntranceTest, ADoorWithoutPixelsOrWithoutAnImageOpensOnItsFirstBreakingTick)
{
    struct Case {
        const char* name;
        std::string door;
    };
    const Case cases[] = {{"fully transparent", "data\\objects\\entrance\\clear.tga"}, {"no image", ""}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (!c.door.empty()) {
            ASSERT_TRUE(WriteArgbImage(c.door, 64, 64, [](int32_t, int32_t) { return 0x00FFFFFFu; }));
        }
        cEntrance* exit = StartExit(false, false, c.door);
        EXPECT_EQ(exit->mNonEmptyColumns, 0);
        EXPECT_EQ(exit->mMesh.mPieceCount, c.door.empty() ? 0 : 1024);
        exit->OnTouch(mHero);
        EXPECT_EQ(exit->mExitState, kExitBreaking);
        Tick();
        EXPECT_EQ(exit->mExitState, kExitOpen);
        EXPECT_EQ(CountSound("WIN_FINISH_DESTRUCTION"), 1);
    }
}

TEST_F(EntranceTest, TheOpenGateSweepsItsLightAtRandomPauses)
{
    cEntrance* exit = StartExit(false, false);
    exit->mExitState = kExitOpen;
    exit->Update();  // the first tick of the open state starts a sweep
    EXPECT_TRUE(exit->mBlinkOn);
    EXPECT_EQ(exit->mBlinkClock, 0.0f);
    EXPECT_EQ(exit->mOpenTime, 10);
    // The starting update leaves the clock at 0 and each further one adds 10, so 200 of them reach
    // exactly 2000. The sweep is still on there, because it ends only once the clock has gone past
    // 2000.
    for (int k = 0; k < 200; ++k)
        exit->Update();
    EXPECT_TRUE(exit->mBlinkOn);
    EXPECT_EQ(exit->mBlinkClock, 2000.0f);
    // The sweep ends past 2000 ms; the pause comes from the pinned roll.
    gRandomSeed.state = 0x2468ACEu;
    cRandomSeed expected;
    expected.state = 0x2468ACEu;
    // The pause is rolled in milliseconds, 500 to 4499, and turned into ticks at 100 a second with
    // the fraction dropped. A roll of 1234 makes 1734 ms and so 173 ticks; the ends of the range
    // give the 50 and 449 checked below.
    const uint32_t pause = static_cast<uint32_t>((expected.NextInt(4000) + 500) * 100 / 1000);
    exit->Update();
    EXPECT_FALSE(exit->mBlinkOn);
    EXPECT_EQ(exit->mBlinkClock, 2010.0f);
    EXPECT_EQ(exit->mBlinkPause, pause);
    EXPECT_GE(pause, 50u);
    EXPECT_LE(pause, 449u);
    // Each update takes one off the pause. The update that brings it to 0 doesn't start the light
    // yet; the one after it does, with the clock back at 0.
    for (uint32_t k = 0; k < pause; ++k)
        exit->Update();
    EXPECT_FALSE(exit->mBlinkOn);
    EXPECT_EQ(exit->mBlinkPause, 0u);
    EXPECT_EQ(exit->mBlinkClock, 2010.0f);  // kept through the pause
    exit->Update();
    EXPECT_TRUE(exit->mBlinkOn);
    EXPECT_EQ(exit->mBlinkClock, 0.0f);
    // The open time grows by 10 in each update, sweep or pause: the first update, the 200 of the
    // sweep, the one that ended it, the pause, and the one that started the next sweep.
    EXPECT_EQ(exit->mOpenTime, 10 * (1 + 200 + 1 + static_cast<int32_t>(pause) + 1));
    // Open for good: a reset of the unit leaves the state alone.
    exit->Reset();
    EXPECT_EQ(exit->mExitState, kExitOpen);
}

TEST_F(EntranceTest, ACatWaitingAtTheExitWinsOnlyOnceItOpens)
{
    cEntrance* exit = StartExit(true);
    // The cat walks into the door: the level's collision pass touches the exit.
    mHero->mPosition[0] = 100.0f;
    mContext->OnExitReached(exit);
    mHero->mWinState = 1;  // as the cat's own side of the touch leaves it
    Tick();
    ASSERT_EQ(exit->mExitState, kExitFlagRising);
    int ticks = 1;
    // The limit only keeps a stuck exit from hanging the test. The rise and the breaking together
    // take a little over 300 ticks.
    while (exit->mExitState != kExitOpen && ticks < 1000) {
        EXPECT_EQ(mHero->mWinState, 1);
        EXPECT_EQ(mHero->mAirborne, 0);
        Tick();
        ++ticks;
    }
    ASSERT_EQ(exit->mExitState, kExitOpen);
    EXPECT_EQ(mHero->mWinState, 1);  // the cat updated before the exit opened this tick, or just now
    EXPECT_EQ(CountSound("HERO_WIN"), 0);
    EXPECT_EQ(mContext->mEvents, std::vector<std::string>{"exit reached"});
    Tick();
    EXPECT_EQ(mHero->mWinState, 2);
    EXPECT_EQ(CountSound("HERO_WIN"), 1);
    Tick(5 + 150);
    EXPECT_EQ(mHero->mWinState, 4);
    EXPECT_EQ(mContext->mEvents, (std::vector<std::string>{"exit reached", "win"}));
    // The win is reported once. Further ticks in the final state must not add a second event.
    Tick(100);
    EXPECT_EQ(mContext->mEvents, (std::vector<std::string>{"exit reached", "win"}));
    mContext->mExit = nullptr;
}

} // namespace
} // namespace actortest

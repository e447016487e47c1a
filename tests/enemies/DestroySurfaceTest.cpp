// Breakable surfaces: hits from the cat's hard landings counted for every
// piece below the topmost folder, the crack stages and the rows drawn, and
// the group breaking with its owners' collision lines.
#include <algorithm>
#include <string>
#include <vector>

#include "enemies/DestroySurface.h"
#include "tests/enemies/HazardFixture.h"
#include "world/objects/Folder.h"

namespace {

using hazardtest::HazardTest;

constexpr uint16_t kPieceFlags = kProtoUpdated | kProtoFindable | cDestroySurface::kCrackOverlayFlag;
constexpr float kPieceBox[4] = {0, 0, 100, 20};

class DestroySurfaceTest : public HazardTest {
protected:
    cDestroySurface* AddPiece(float x, uint16_t parent, uint16_t flags = kPieceFlags)
    {
        auto* piece = dynamic_cast<cDestroySurface*>(
            Place(cDestroySurface::kTypeId, x, 0.0f, kPieceBox, flags, leveltools::PropertyRecords(), parent));
        EXPECT_NE(piece, nullptr);
        return piece;
    }

    // A group in nested folders: the top folder holds a folder with pieces
    // at x 0 and 100, pieces at 200 and 300 and a decoration at 400 that
    // owns no lines. Every piece and the decoration has its top edge as a
    // line that belongs to an object; a plain floor runs on either side.
    void BuildGroup()
    {
        mTop = PlaceFolder();
        mInner = PlaceFolder(IndexOf(mTop));
        mPieces.push_back(AddPiece(0.0f, IndexOf(mInner)));
        mPieces.push_back(AddPiece(100.0f, IndexOf(mInner)));
        mPieces.push_back(AddPiece(200.0f, IndexOf(mTop)));
        mPieces.push_back(AddPiece(300.0f, IndexOf(mTop)));
        mDecoration = Place(kPlainObjectType, 400.0f, 0.0f, kPieceBox, kProtoUpdated, leveltools::PropertyRecords(),
                            IndexOf(mTop));
        std::vector<actortest::LineSpec> lines = {{-1000, 0, 0, 0, 0}, {500, 0, 1500, 0, 0}};
        for (int k = 0; k < 5; ++k) {
            const float x = 100.0f * static_cast<float>(k);
            lines.push_back({x, 0, x + 100.0f, 0, kLineOutline});
        }
        SetLines(lines);
    }

    cCollisionLine* TopLine(int k)
    {
        const float x = 100.0f * static_cast<float>(k);
        return LineAt(x, 0.0f, x + 100.0f, 0.0f);
    }

    // The cat falls onto the piece at x 250 from 100 above at speed 6, and
    // lands.
    void DropCat()
    {
        mHero->mPosition[0] = 250.0f;
        mHero->mPosition[1] = -100.0f;
        mHero->mVelocity[0] = 0.0f;
        mHero->mVelocity[1] = 6.0f;
        Tick(30);
    }

    std::vector<int32_t> HitsLeft() const
    {
        std::vector<int32_t> left;
        for (const cDestroySurface* piece : mPieces)
            left.push_back(piece->mHitsLeft);
        return left;
    }

    cInstance* mTop = nullptr;
    cInstance* mInner = nullptr;
    cInstance* mDecoration = nullptr;
    std::vector<cDestroySurface*> mPieces;
};

TEST_F(DestroySurfaceTest, EachHitRaisesTheCrackTarget)
{
    cDestroySurface* piece = AddPiece(0.0f, 0);
    StartWithoutHero({});
    EXPECT_EQ(piece->mHitsLeft, 3);
    EXPECT_EQ(piece->mClassWord, 0u);
    const int32_t targets[] = {167, 334, 500, 666, 833};
    float push[2] = {0.0f, 0.0f};
    for (int32_t target : targets) {
        // Without a folder a propagated hit counts for the piece itself;
        // the division is cut toward zero (-2 hits left: 500 + 333).
        EXPECT_FALSE(piece->OnDamage(-1.0f, nullptr, push, true));
        EXPECT_EQ(piece->mCrackTarget, target);
    }
    EXPECT_EQ(piece->mHitsLeft, -2);
    EXPECT_TRUE(actortest::PlayedSounds().empty());
    // A piece without a folder cracks but never breaks.
    Tick(100);
    EXPECT_EQ(piece->mCrackClock, 840);  // steps of 10 up to the target
    EXPECT_TRUE(Enabled(piece));
}

// The cat standing on a piece counts nothing; each hard landing counts one
// hit for every piece below the top folder, with one "BREAK_SURFACE". After
// the third the clocks reach 500 and on the next tick both folders' members
// go with the owners' lines, "DESTROY_SURFACE" once per folder; the cat
// falls through.
TEST_F(DestroySurfaceTest, HardLandingsCrackTheWholeGroupAndTheThirdBreaksIt)
{
    WriteHeroData();
    BuildGroup();
    AddHero(250.0f, 0.0f);
    StartLevel();
    FinishRespawn();
    Tick(50);
    EXPECT_EQ(HitsLeft(), (std::vector<int32_t>{3, 3, 3, 3}));
    EXPECT_EQ(actortest::CountSound("BREAK_SURFACE"), 0);

    for (int hit = 1; hit <= 2; ++hit) {
        DropCat();
        EXPECT_EQ(HitsLeft(), std::vector<int32_t>(4, 3 - hit));
        EXPECT_EQ(actortest::CountSound("BREAK_SURFACE"), hit);
        for (cDestroySurface* piece : mPieces)
            EXPECT_EQ(piece->mCrackTarget, hit == 1 ? 167 : 334);
        EXPECT_EQ(mHero->mPosition[1], 0.0f);
    }
    mHero->mPosition[1] = -100.0f;
    mHero->mVelocity[1] = 6.0f;
    int ticks = 0;
    while (mPieces[0]->mHitsLeft > 0 && ticks < 100) {
        Tick();
        ++ticks;
    }
    ASSERT_EQ(HitsLeft(), (std::vector<int32_t>{0, 0, 0, 0}));
    EXPECT_EQ(actortest::CountSound("BREAK_SURFACE"), 3);
    // The clock still runs from 340 to 500.
    while (mPieces[0]->mCrackClock < 500) {
        EXPECT_TRUE(Enabled(mPieces[0]));
        Tick();
    }
    for (cDestroySurface* piece : mPieces) {
        EXPECT_EQ(piece->mCrackClock, 500);
        EXPECT_TRUE(Enabled(piece));
    }
    for (int k = 0; k < 5; ++k)
        EXPECT_EQ(TopLine(k)->flags & kLineOff, 0) << k;
    EXPECT_EQ(actortest::CountSound("DESTROY_SURFACE"), 0);
    Tick();
    EXPECT_EQ(actortest::CountSound("DESTROY_SURFACE"), 2);
    for (cInstance* member : {static_cast<cInstance*>(mPieces[0]), static_cast<cInstance*>(mPieces[1]),
                              static_cast<cInstance*>(mPieces[2]), static_cast<cInstance*>(mPieces[3]), mInner,
                              mDecoration})
        EXPECT_FALSE(Enabled(member));
    EXPECT_TRUE(Enabled(mTop));
    for (int k = 0; k < 4; ++k)
        EXPECT_NE(TopLine(k)->flags & kLineOff, 0) << k;
    // The decoration owns no lines: its line stays.
    EXPECT_EQ(TopLine(4)->flags & kLineOff, 0);
    Tick(10);
    EXPECT_GT(mHero->mPosition[1], 0.0f);
    EXPECT_EQ(actortest::CountSound("DESTROY_SURFACE"), 2);
}

// Hits in quick succession run the clock through; a fourth hit while the
// third crack grows pushes the break to the tick after the clock reaches
// 670.
TEST_F(DestroySurfaceTest, QuickHitsAndAFourthHitWhileCracking)
{
    cInstance* folder = PlaceFolder();
    cDestroySurface* piece = AddPiece(0.0f, IndexOf(folder));
    cDestroySurface* other = AddPiece(100.0f, IndexOf(folder));
    StartWithoutHero({{0, 0, 100, 0, kLineOutline}, {100, 0, 200, 0, kLineOutline}});
    float push[2] = {0.0f, 0.0f};
    piece->OnDamage(0.0f, nullptr, push, true);
    Tick(3);
    piece->OnDamage(0.0f, nullptr, push, true);
    EXPECT_EQ(other->mCrackTarget, 334);
    Tick(31);
    EXPECT_EQ(other->mCrackClock, 340);  // 10 steps to cross 334, no stop at 170
    piece->OnDamage(0.0f, nullptr, push, true);
    Tick(5);
    piece->OnDamage(0.0f, nullptr, push, true);
    EXPECT_EQ(piece->mCrackTarget, 666);
    EXPECT_EQ(piece->mHitsLeft, -1);
    EXPECT_EQ(actortest::CountSound("BREAK_SURFACE"), 4);
    int ticks = 0;
    while (Enabled(piece) && ticks < 100) {
        if (piece->mCrackClock >= 500) {
            EXPECT_EQ(piece->CrackRow(), 8);
        }
        const int32_t clock = piece->mCrackClock;
        Tick();
        ++ticks;
        if (!Enabled(piece)) {
            EXPECT_EQ(clock, 670);
        }
    }
    EXPECT_FALSE(Enabled(piece));
    EXPECT_FALSE(Enabled(other));
    EXPECT_EQ(actortest::CountSound("DESTROY_SURFACE"), 1);
}

// The overlay is the crack image's row clock * 9 / 500 (row 8 from 500),
// drawn over the piece's box, from row 0 before any hit; a template without
// the crack flag, or a missing image, shows none.
TEST_F(DestroySurfaceTest, CrackRowsDrawnOverThePiece)
{
    ASSERT_TRUE(fixtures::WriteAnimationStrip(cDestroySurface::kCrackImage, 9));
    cDestroySurface* cracked = AddPiece(0.0f, 0);
    cDestroySurface* plain = AddPiece(200.0f, 0, kProtoUpdated | kProtoFindable);
    StartWithoutHero({});
    ASSERT_NE(cracked->mCrackImage, nullptr);
    struct Case {
        int32_t clock;
        int32_t row;
    };
    const Case cases[] = {{0, 0}, {50, 0}, {60, 1}, {170, 3}, {340, 6}, {490, 8}, {500, 8}, {670, 8}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.clock);
        cracked->mCrackClock = c.clock;
        EXPECT_EQ(cracked->CrackRow(), c.row);
        worldtest::LevelFrame frame;
        cracked->Draw();
        ASSERT_EQ(frame.mTarget.mQuads.size(), 1u);
        const worldtest::QuadCall& quad = frame.mTarget.mQuads[0];
        EXPECT_EQ(quad.image, cracked->mCrackImage);
        float top = 2.0f;
        float bottom = -1.0f;
        float left = 1e9f;
        float right = -1e9f;
        for (const Zest::ColoredTriVertex& v : quad.vertices) {
            top = std::min(top, v.mV);
            bottom = std::max(bottom, v.mV);
            left = std::min(left, v.mX);
            right = std::max(right, v.mX);
        }
        EXPECT_NEAR(top, static_cast<float>(c.row) / 9.0f, 1e-5f);
        EXPECT_NEAR(bottom, static_cast<float>(c.row + 1) / 9.0f, 1e-5f);
        EXPECT_FLOAT_EQ(right - left, 100.0f);
    }
    // The shared image keeps its own cut.
    EXPECT_EQ(cracked->mCrackImage->mNumRows, 1);

    {
        worldtest::LevelFrame frame;
        plain->Draw();
        EXPECT_TRUE(frame.mTarget.mQuads.empty());
    }
    // A missing image: cracks counted, nothing drawn.
    cracked->mCrackImage = nullptr;
    float push[2] = {0.0f, 0.0f};
    cracked->OnDamage(0.0f, nullptr, push, false);
    EXPECT_EQ(cracked->mCrackTarget, 167);
    worldtest::LevelFrame frame;
    cracked->Draw();
    EXPECT_TRUE(frame.mTarget.mQuads.empty());
}

} // namespace

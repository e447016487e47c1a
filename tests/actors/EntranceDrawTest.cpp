// The exit's drawing through the recording target: the closed door with its
// eyes, the crystal and gate under the crumbling door as one batch of
// textured triangles, the open gate's glow and light sweep, and what is left
// out when an image is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "tests/actors/ExitFixture.h"
#include "world/particles/ParticleSystem.h"
#include "world/QuadDraw.h"

namespace actortest {
namespace {

// The picture of the firework spark look (entry 36, drawn as a plain image
// cel): the exit's own particles of that look show in the recording.
worldtest::PlainImage gSparkImage(4, 4);
Zest::Image* SparkLookup(const char* key)
{
    return std::string(key) == "firework_spark" ? &gSparkImage : nullptr;
}

class EntranceDrawTest : public ExitTest {
protected:
    // The exit alone at (100, 0), its quad corner at (68, -64).
    cEntrance* StartExit(const ExitData& data = ExitData(), const std::string& door = kDoorPath)
    {
        WriteExitData(data);
        WriteKnownDoor();
        WriteHeroData();
        SetLines({{-1000, 0, 1000, 0, 0}});
        AddHero(0.0f, 0.0f);
        mExit = AddExit(100.0f, 0.0f, 0, door);
        StartLevel();
        FinishRespawn();
        return mExit;
    }

    void Draw()
    {
        mFrame.reset();
        mFrame = std::make_unique<LevelFrame>();
        PlaceCamera();
        mExit->Draw();
    }

    // The images of the last draw in order: quads, dual quads ("gate+blink"),
    // image draws and triangle batches ("mesh").
    std::vector<std::string> Pieces() const
    {
        std::vector<std::pair<int32_t, std::string>> calls;
        for (const worldtest::QuadCall& q : mFrame->mTarget.mQuads)
            calls.emplace_back(q.sequence, Name(q.image) + (q.second != nullptr ? "+" + Name(q.second) : ""));
        for (const worldtest::ImageCall& i : mFrame->mTarget.mImages)
            calls.emplace_back(i.sequence, Name(i.image));
        for (const worldtest::TriangleCall& t : mFrame->mTarget.mTriangles)
            calls.emplace_back(t.sequence, "mesh");
        std::sort(calls.begin(), calls.end());
        std::vector<std::string> out;
        for (const auto& call : calls)
            out.push_back(call.second);
        return out;
    }

    std::string Name(const Zest::Image* image) const
    {
        if (image == nullptr)
            return "none";
        if (image == mExit->mProto->mImage)
            return "door";
        if (image == mExit->mPupilImage)
            return "pupil";
        if (image == mExit->mEyePlateImage)
            return "plate";
        if (image == mExit->mCrystalImage)
            return "crystal";
        if (image == mExit->mGateImage)
            return "gate";
        if (image == mExit->mBlinkImage)
            return "blink";
        if (image == &gSparkImage)
            return "spark";
        return "other";
    }

    const worldtest::QuadCall* QuadOf(const std::string& name) const
    {
        for (const worldtest::QuadCall& q : mFrame->mTarget.mQuads)
            if (Name(q.image) == name)
                return &q;
        return nullptr;
    }

    // Checks a quad drawn at its image's own size at a point of the world.
    void ExpectAt(const std::string& name, float x, float y, float width, float height) const
    {
        SCOPED_TRACE(name);
        const worldtest::QuadCall* q = QuadOf(name);
        ASSERT_NE(q, nullptr);
        const QuadRect r = q->second != nullptr ? RectOf(q->dualVertices) : RectOf(q->vertices);
        EXPECT_FLOAT_EQ(r.left, ScreenX(x));
        EXPECT_FLOAT_EQ(r.top, ScreenY(y));
        EXPECT_FLOAT_EQ(r.right - r.left, width);
        EXPECT_FLOAT_EQ(r.bottom - r.top, height);
    }

    cEntrance* mExit = nullptr;
    std::unique_ptr<LevelFrame> mFrame;
};

TEST_F(EntranceDrawTest, ClosedTheDoorIsDrawnWithItsPupilsUnderTheEyePlate)
{
    cEntrance* exit = StartExit();
    for (int32_t state : {kExitClosed, kExitFlagRising}) {
        SCOPED_TRACE(state);
        exit->mExitState = state;
        exit->mPupil[0][0] = 21.5f;
        exit->mPupil[0][1] = 29.0f;
        exit->mPupil[1][0] = 41.5f;
        exit->mPupil[1][1] = 29.0f;
        Draw();
        EXPECT_EQ(Pieces(), (std::vector<std::string>{"door", "pupil", "pupil", "plate"}));
        EXPECT_TRUE(mFrame->mTarget.mTriangles.empty());
        ExpectAt("door", 68.0f, -64.0f, 64.0f, 64.0f);
        // The 7 x 5 pupil centred by halves truncated to 3 and 2.
        const worldtest::QuadCall& second = mFrame->mTarget.mQuads[2];
        const QuadRect r = RectOf(second.vertices);
        EXPECT_FLOAT_EQ(r.left, ScreenX(68.0f + 41.5f - 3.0f));
        EXPECT_FLOAT_EQ(r.top, ScreenY(-64.0f + 29.0f - 2.0f));
        ExpectAt("pupil", 68.0f + 21.5f - 3.0f, -64.0f + 29.0f - 2.0f, 7.0f, 5.0f);
        ExpectAt("plate", 68.0f + 12.0f, -64.0f + 20.0f, 40.0f, 12.0f);
    }
}

TEST_F(EntranceDrawTest, BreakingTheDoorIsOneBatchOfTrianglesOverTheGateAndCrystal)
{
    cEntrance* exit = StartExit();
    exit->OnTouch(mHero);
    Tick(3);  // fifteen cells broken, their rays flying
    ASSERT_EQ(exit->mExitState, kExitBreaking);
    // One piece further into its fade, one gone; both at the bottom, where
    // three ticks of breaking cannot reach.
    cShatterPiece* halfway = exit->mMesh.PieceAt(7, 31);
    halfway->mFading = true;
    halfway->mFadeTimer = 125;
    exit->mMesh.PieceAt(31, 31)->mAlive = false;
    size_t first = 0;  // the half-faded piece's first vertex
    for (const cShatterPiece& piece : exit->mMesh.mPieces) {
        if (&piece == halfway)
            break;
        first += piece.mAlive ? 6 : 0;
    }
    Draw();
    const std::vector<std::string> pieces = Pieces();
    ASSERT_EQ(pieces, (std::vector<std::string>{"crystal", "gate", "mesh"}));
    ExpectAt("crystal", 68.0f + 24.0f, -64.0f + 8.0f, 16.0f, 24.0f);
    ExpectAt("gate", 68.0f + 4.0f, -64.0f + 6.0f, 40.0f, 50.0f);

    ASSERT_EQ(mFrame->mTarget.mTriangles.size(), 1u);
    const worldtest::TriangleCall& mesh = mFrame->mTarget.mTriangles[0];
    EXPECT_EQ(mesh.image, exit->mProto->mImage);
    EXPECT_EQ(mesh.count, 2 * 1023);
    EXPECT_EQ(mesh.count, 2 * exit->mMesh.AlivePieces());
    // Corners 0, 1, 2 and 2, 3, 0 at their grid points,
    // moved by the camera, without parallax; alpha from the fade timer.
    const int order[6] = {0, 1, 2, 2, 3, 0};
    for (int k = 0; k < 6; ++k) {
        const cShatterPiece::Corner& c = halfway->mCorners[order[k]];
        const Zest::TriVertex& v = mesh.vertices[first + static_cast<size_t>(k)];
        EXPECT_FLOAT_EQ(v.mX, c.x + halfway->mCentre[0] + 68.0f - 100.0f + 400.0f + 3.0f);
        EXPECT_FLOAT_EQ(v.mY, c.y + halfway->mCentre[1] + -64.0f - 50.0f + 300.0f + 4.0f);
        EXPECT_EQ(v.mU, c.u);
        EXPECT_EQ(v.mV, c.v);
        EXPECT_EQ(v.mColor, (static_cast<uint32_t>(125 * 255 / 250) << 24) | 0x00FFFFFFu);
    }
    // Every other piece: 255 while whole, 240 ms into a fade 244.
    int whole = 0;
    int fading = 0;
    for (size_t k = 0; k < mesh.vertices.size(); k += 6) {
        if (k == first)
            continue;
        const uint32_t alpha = mesh.vertices[k].mColor >> 24;
        whole += alpha == 255 ? 1 : 0;
        fading += alpha == 255u * 220u / 250u ? 1 : 0;  // broken on the first tick: 220 ms left
    }
    EXPECT_EQ(whole, 1023 - 1 - 15);
    EXPECT_EQ(fading, 5);
}

TEST_F(EntranceDrawTest, OpenTheCrystalGlowsAndTheLightSweepsOverTheGate)
{
    cEntrance* exit = StartExit();
    exit->mExitState = kExitOpen;
    struct Case {
        int32_t openTime;
        float blinkClock;
        int32_t glow;
        bool sweep;
    };
    const Case cases[] = {
        {0, 0.0f, 16, false},     {250, 10.0f, 27, true},   {500, 1000.0f, 32, true},
        {1000, 2000.0f, 16, true}, {1500, 2010.0f, 0, true}, {2000, 0.0f, 16, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.openTime);
        exit->mOpenTime = c.openTime;
        exit->mBlinkClock = c.blinkClock;
        Draw();
        const std::vector<std::string> pieces = Pieces();
        ASSERT_GE(pieces.size(), 2u);
        EXPECT_EQ(pieces[0], "crystal");
        EXPECT_EQ(pieces[1], c.sweep ? "gate+blink" : "gate");
        EXPECT_TRUE(mFrame->mTarget.mTriangles.empty());
        const worldtest::QuadCall* crystal = QuadOf("crystal");
        ASSERT_NE(crystal, nullptr);
        for (const Zest::ColoredTriVertex& v : crystal->vertices) {
            EXPECT_EQ(v.mSpecular, PackColor(c.glow, c.glow, c.glow, 0));
            EXPECT_EQ(v.mDiffuse, exit->mCornerColour[0]);
        }
        ExpectAt("crystal", 68.0f + 24.0f, -64.0f + 8.0f, 16.0f, 24.0f);
        const worldtest::QuadCall* gate = QuadOf("gate");
        ASSERT_NE(gate, nullptr);
        if (!c.sweep) {
            EXPECT_EQ(gate->second, nullptr);
            continue;
        }
        EXPECT_EQ(gate->flag, 1);
        ExpectAt("gate", 68.0f + 4.0f, -64.0f + 6.0f, 40.0f, 50.0f);
        // The window's top-left in the light image: 1 at the sweep's start,
        // 0 after 2000 ms, just below 0 while the clock rests past 2000.
        const float v = 1.0f - c.blinkClock / 2000.0f;
        const QuadRect r = RectOf(gate->dualVertices);
        for (const Zest::DualTriVertex& vertex : gate->dualVertices) {
            const bool left = vertex.mX == r.left;
            const bool top = vertex.mY == r.top;
            EXPECT_EQ(vertex.mU2, left ? v : v + 0.5f);
            EXPECT_EQ(vertex.mV2, top ? v : v + 0.5f);
        }
    }
}

TEST_F(EntranceDrawTest, TheExitsOwnParticlesShowFromTheBreakingOnBetweenTheGateAndTheDoor)
{
    cEntrance* exit = StartExit();
    CreateParticleTypes(&SparkLookup);
    cParticleEmitter* emitter = exit->mParticles->FindFreeEmitter();
    ASSERT_TRUE(emitter->Start(-1, cEmitterShape().SetRect(90.0f, -50.0f, 100.0f, -40.0f), cEmitterShape(), 100.0f,
                               gParticleTypes[36], 1000, 0, 0));
    exit->mParticles->Update();
    exit->mParticles->Update();
    ASSERT_NE(exit->mParticles->mHead, nullptr);
    const int32_t live = [&] {
        int32_t n = 0;
        for (const cParticle* p = exit->mParticles->mHead; p != nullptr; p = p->next)
            ++n;
        return n;
    }();
    const std::vector<std::string> sparks(static_cast<size_t>(live), "spark");
    struct Case {
        int32_t state;
        std::vector<std::string> before;  // the pieces before the particles
        std::vector<std::string> after;
    };
    const Case cases[] = {
        {kExitClosed, {"door", "pupil", "pupil", "plate"}, {}},
        {kExitFlagRising, {"door", "pupil", "pupil", "plate"}, {}},
        {kExitBreaking, {"crystal", "gate"}, {"mesh"}},
        {kExitOpen, {"crystal", "gate"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        exit->mExitState = c.state;
        Draw();
        std::vector<std::string> expected = c.before;
        if (c.state >= kExitBreaking)
            expected.insert(expected.end(), sparks.begin(), sparks.end());
        expected.insert(expected.end(), c.after.begin(), c.after.end());
        EXPECT_EQ(Pieces(), expected);
    }
}

TEST_F(EntranceDrawTest, AMissingImageLeavesOnlyItsPieceOut)
{
    ExitData data;
    data.pupilImage.clear();
    data.plateImage.clear();
    data.crystalImage.clear();
    data.blinkImage.clear();
    cEntrance* exit = StartExit(data);
    Draw();
    EXPECT_EQ(Pieces(), std::vector<std::string>{"door"});

    exit->OnTouch(mHero);
    Tick();
    Draw();
    EXPECT_EQ(Pieces(), (std::vector<std::string>{"gate", "mesh"}));

    // Without the light image the sweep shows the plain gate.
    exit->mExitState = kExitOpen;
    exit->mBlinkClock = 1000.0f;
    Draw();
    ASSERT_FALSE(Pieces().empty());
    EXPECT_EQ(Pieces()[0], "gate");
    EXPECT_EQ(QuadOf("gate")->second, nullptr);
}

TEST_F(EntranceDrawTest, AnExitWithoutADoorImageDrawsNoDoorAndNoMesh)
{
    cEntrance* exit = StartExit(ExitData(), "");
    Draw();
    EXPECT_EQ(Pieces(), (std::vector<std::string>{"pupil", "pupil", "plate"}));
    exit->OnTouch(mHero);
    Draw();
    EXPECT_TRUE(mFrame->mTarget.mTriangles.empty());
    EXPECT_EQ(Pieces(), (std::vector<std::string>{"crystal", "gate"}));
    Tick();
    EXPECT_EQ(exit->mExitState, kExitOpen);
}

} // namespace
} // namespace actortest

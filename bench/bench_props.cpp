// The level's props as a player feels them: one frame (a 10 ms level update
// and the level's drawing) of a level with a prop at work, beside the same
// level without it, so the difference is the prop's own cost.
//
// The exit: its door of 128 x 128 opaque pixels is cut into the full 32 x 32
// = 1024 pieces. While breaking, five cells break per tick and every alive
// piece goes out in one textured-triangle batch; when the door is gone the
// run puts it back whole (outside the timing) and breaks it again; a second
// run repeats the first breaking frame, with all 1024 pieces drawn. While
// open, the crystal glows and the light sweeps over the gate. The drawing
// goes to the world tests' recording target, cleared every frame.
//
// The coins: many dynamic coins thrown up over the floor, falling, bouncing
// lower each time until they rest, and thrown again from where they started
// every 300 ticks, so that most of them are always in the air. Only the
// level's update is timed, per tick, beside the same level without coins.
//
// No public library does this work, so there is nothing to run beside it.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "bench/BenchLevel.h"
#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "actors/DynamicCoin.h"
#include "actors/Entrance.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "tests/world/QuadRecorder.h"
#include "world/collision/CollisionLine.h"
#include "world/level/Context.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/level/ObjectGrid.h"
#include "world/particles/ParticleTypes.h"
#include "world/SinCos.h"
#include "world/WorldGlobals.h"

namespace {

constexpr int32_t kMapSize = 4096;
constexpr int32_t kDoorPixels = 128;

// A level with a floor and a "player" layer, drawn into a recording
// target; with an exit of a 1024-piece door standing on the floor in view.
class PropsScene {
public:
    explicit PropsScene(bool withExit) : mGraphics(&mTarget)
    {
        ResetWorldGlobals();
        ResetActorGlobals();
        BuildSinCosTables();
        CreateParticleTypes(nullptr);
        RegisterActorTypes();

        mLayer = StartBenchLevel(mContext, kMapSize, kMapSize, BenchFloor());
        cLevel* level = mContext->mLevel;

        if (withExit) {
            mDoor = std::make_unique<Zest::MemoryImage>(nullptr);
            mDoor->Create(kDoorPixels, kDoorPixels);
            uint32_t* bits = mDoor->GetBits();
            for (int32_t k = 0; k < kDoorPixels * kDoorPixels; ++k)
                bits[k] = 0xFF806040u;
            cInstance* object = CreateObjectByType(cEntrance::kTypeId);
            PtrArrayPush(level->mObjects, object);
            cProto proto(cEntrance::kTypeId);
            proto.mFlags = kProtoUpdated;
            object->Attach(level, &proto);
            object->mLayer = mLayer;
            object->mPosition[0] = 0.0f;
            object->mPosition[1] = 0.0f;
            object->mBoxOffset[0] = -64.0f;
            object->mBoxOffset[1] = -128.0f;
            object->mSize[0] = 128.0f;
            object->mSize[1] = 128.0f;
            object->mProto->mImage = mDoor.get();
            mExit = dynamic_cast<cEntrance*>(object);
            if (mExit == nullptr)
                std::abort();
        }
        LinkFolders(*level);
        for (uint32_t k = 0; k < level->mObjects.count; ++k)
            level->mObjects.items[k]->Init();
        BuildObjectGrids(*level);
        mContext->RestartLevel();
        level->EnableObjects();
        const float centre[2] = {0.0f, -64.0f};
        mContext->mCamera.Init(centre, mContext.get());
        Zest::gLevelGraphics = &mGraphics;

        if (mExit != nullptr) {
            mExit->mCrystalImage = &mCrystal;
            mExit->mGateImage = &mGate;
            mExit->mBlinkImage = &mBlink;
            mExit->mCrystalOffset[0] = 48;
            mExit->mCrystalOffset[1] = 32;
            mExit->mGateOffset[0] = 16;
            mExit->mGateOffset[1] = 16;
            mWholeAlpha = mExit->mCellAlpha;
            mWholeCounts = mExit->mColumnCounts;
            mWholeColumns = mExit->mNonEmptyColumns;
            mWholePieces = mExit->mMesh.mPieces;
        }
    }

    ~PropsScene()
    {
        Zest::gLevelGraphics = nullptr;
        mContext.reset();
        ResetActorGlobals();
        ResetWorldGlobals();
    }

    PropsScene(const PropsScene&) = delete;
    PropsScene& operator=(const PropsScene&) = delete;

    // One frame: the update and the level's drawing.
    void Frame()
    {
        mTarget.mQuads.clear();
        mTarget.mTriangles.clear();
        mTarget.mImages.clear();
        mContext->mGameTime += 10;
        mContext->UpdateLevel();
        mContext->mLevel->Draw(0, 0);
        for (const worldtest::TriangleCall& call : mTarget.mTriangles)
            mTriangles += call.count;
        mQuads += static_cast<int64_t>(mTarget.mQuads.size());
    }

    // The whole door back, breaking.
    void RestoreDoor()
    {
        mExit->mCellAlpha = mWholeAlpha;
        mExit->mColumnCounts = mWholeCounts;
        mExit->mNonEmptyColumns = mWholeColumns;
        mExit->mMesh.mPieces = mWholePieces;
        mExit->mMesh.mFadingCount = 0;
        mExit->mExitState = kExitBreaking;
    }

    std::unique_ptr<cContext> mContext;
    cLayer* mLayer = nullptr;
    cEntrance* mExit = nullptr;
    worldtest::QuadRecorder mTarget;  // the world tests' recording target
    Zest::Graphics mGraphics;
    std::unique_ptr<Zest::MemoryImage> mDoor;
    worldtest::PlainImage mCrystal{32, 48};
    worldtest::PlainImage mGate{96, 112};
    worldtest::PlainImage mBlink{64, 64};
    std::vector<uint8_t> mWholeAlpha;
    std::vector<uint16_t> mWholeCounts;
    uint16_t mWholeColumns = 0;
    std::vector<cShatterPiece> mWholePieces;
    int64_t mTriangles = 0;
    int64_t mQuads = 0;
};

void Report(benchmark::State& state, const PropsScene& scene)
{
    const double frames = static_cast<double>(state.iterations());
    state.counters["triangles/frame"] = static_cast<double>(scene.mTriangles) / frames;
    state.counters["quads/frame"] = static_cast<double>(scene.mQuads) / frames;
}

void BM_LevelWithoutExit(benchmark::State& state)
{
    PropsScene scene(false);
    for (auto _ : state)
        scene.Frame();
    Report(state, scene);
}
BENCHMARK(BM_LevelWithoutExit)->Unit(benchmark::kMicrosecond);

void BM_ExitBreaking(benchmark::State& state)
{
    PropsScene scene(true);
    scene.RestoreDoor();
    int64_t cycles = 0;
    for (auto _ : state) {
        scene.Frame();
        if (scene.mExit->mExitState != kExitBreaking) {
            state.PauseTiming();
            scene.RestoreDoor();
            ++cycles;
            state.ResumeTiming();
        }
    }
    Report(state, scene);
    state.counters["doors"] = static_cast<double>(cycles);
}
BENCHMARK(BM_ExitBreaking)->Unit(benchmark::kMicrosecond);

// The first breaking frame over and over: the whole door is put back before
// each frame (outside the timing), so every frame draws all 1024 pieces.
void BM_ExitBreakingWholeDoor(benchmark::State& state)
{
    PropsScene scene(true);
    for (auto _ : state) {
        state.PauseTiming();
        scene.RestoreDoor();
        state.ResumeTiming();
        scene.Frame();
    }
    Report(state, scene);
}
BENCHMARK(BM_ExitBreakingWholeDoor)->Unit(benchmark::kMicrosecond);

void BM_ExitOpen(benchmark::State& state)
{
    PropsScene scene(true);
    scene.mExit->mExitState = kExitOpen;
    for (auto _ : state)
        scene.Frame();
    Report(state, scene);
}
BENCHMARK(BM_ExitOpen)->Unit(benchmark::kMicrosecond);

// --- coins ------------------------------------------------------------------------------

// Dynamic coins over the floor of a scene without an exit, in view, each
// with a small and a big coin's animation of a 16 x 16 box.
class CoinShower {
public:
    static constexpr int32_t kRethrowTicks = 300;

    CoinShower(PropsScene& scene, int32_t count) : mScene(scene)
    {
        cContext& context = *scene.mContext;
        for (uint8_t kind : {kBonusCoinSmall, kBonusCoinBig}) {
            cAnimation& animation = context.mBonusInfo[kind].animation;
            animation.frames = 4;
            animation.time = 8;
            animation.image = &mPicture;
            const int16_t box[4] = {-8, -8, 16, 16};
            for (int k = 0; k < 4; ++k)
                animation.box[k] = box[k];
            animation.frameOffset[0] = -8;
            animation.frameOffset[1] = -8;
        }
        cLevel* level = context.mLevel;
        const float gravity[2] = {0.0f, 0.3f};
        for (int32_t k = 0; k < count; ++k) {
            auto* coin = dynamic_cast<cDynamicCoin*>(level->SpawnObject(cDynamicCoin::kTypeId));
            if (coin == nullptr)
                std::abort();
            const float still[2] = {0.0f, 0.0f};
            const float start[2] = {-300.0f + 600.0f * Random01(), -20.0f - 100.0f * Random01()};
            coin->mLayer = scene.mLayer;
            coin->SetBonus(k % 5 == 0 ? kBonusCoinBig : kBonusCoinSmall, still);
            coin->SetPosition(start);
            // No end of life: the run keeps every coin.
            coin->SetupRespawn(0, 0, gravity, false);
            mCoins.push_back(coin);
        }
        Throw();
        Tick();  // the coins join
    }

    // One update of the level.
    void Tick()
    {
        cContext& context = *mScene.mContext;
        context.mGameTime += 10;
        context.UpdateLevel();
        if (++mTicks % kRethrowTicks == 0)
            Throw();
    }

    // Every coin from its start, upward at a random speed, bouncing fully.
    void Throw()
    {
        for (cDynamicCoin* coin : mCoins) {
            coin->mPosition[0] = coin->mStartPosition[0];
            coin->mPosition[1] = coin->mStartPosition[1];
            coin->mVelocity[0] = 2.0f * Random01() - 1.0f;
            coin->mVelocity[1] = -2.0f - 4.0f * Random01();
            coin->mRestitution = 1.0f;
        }
    }

    // Coins in the air (not resting on the floor) right now.
    int32_t Flying() const
    {
        int32_t flying = 0;
        for (const cDynamicCoin* coin : mCoins)
            flying += coin->mVelocity[1] < -0.01f || coin->mVelocity[1] > 0.31f ? 1 : 0;
        return flying;
    }

    float Random01()
    {
        mSeed = mSeed * 214013u + 2531011u;
        return static_cast<float>((mSeed >> 16) & 0x7fff) / 32768.0f;
    }

    PropsScene& mScene;
    worldtest::PlainImage mPicture{16, 64, 4};
    std::vector<cDynamicCoin*> mCoins;  // the level owns them; none leaves during the run
    int64_t mTicks = 0;
    uint32_t mSeed = 125423;
};

// Arg 0 is the same level without coins.
void BM_CoinsBouncing(benchmark::State& state)
{
    PropsScene scene(false);
    CoinShower shower(scene, static_cast<int32_t>(state.range(0)));
    int64_t flying = 0;
    for (auto _ : state) {
        shower.Tick();
        flying += shower.Flying();
    }
    // Every coin must still be in the level, or the run measured less.
    int32_t alive = 0;
    const cLevel& level = *scene.mContext->mLevel;
    for (uint32_t k = 0; k < level.mObjects.count; ++k)
        alive += dynamic_cast<const cDynamicCoin*>(level.mObjects.items[k]) != nullptr ? 1 : 0;
    if (alive != state.range(0))
        state.SkipWithError("coins left the level");
    state.SetItemsProcessed(state.iterations());
    state.counters["coins"] = static_cast<double>(alive);
    state.counters["flying/tick"] = static_cast<double>(flying) / static_cast<double>(state.iterations());
}
BENCHMARK(BM_CoinsBouncing)->Arg(0)->Arg(100)->Arg(400)->Arg(1000)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

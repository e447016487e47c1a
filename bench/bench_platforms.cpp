// The level's platforms at work: the cost of one 10 ms level update of a
// level full of elevators running smooth paths through the points of their
// folders, beside the same level with every elevator still (its travel
// time 0: it is updated and stays at its start), so the difference is the
// cost of the motion itself.
//
// Every platform is placed in view, so that none leaves the active list
// during the run. Only the level's update is timed; nothing is drawn.
//
// The hanging stairs: long rope bridges and rope ladders, each run by its
// first segment once per tick (the ladders start swung out and swing as
// damped chains), beside the same level with the stairs fixed.
//
// No public library does this work, so there is nothing to run beside it.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "bench/BenchLevel.h"
#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "actors/Elevator.h"
#include "actors/Stair.h"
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
constexpr int32_t kPathPoints = 6;  // the elevator and five more points in each folder

// What the level holds and whether it moves.
struct PlatformsSetup {
    int32_t elevators = 0;
    bool moving = true;  // false: the same elevators, still
    int32_t stairs = 0;         // half rope bridges, half rope ladders
    int32_t stairSegments = 0;  // segments of each stair
    bool stairsFixed = false;   // the same stairs, fixed
};

// A level with a floor and a "player" layer, its platforms in view.
class PlatformsScene {
public:
    explicit PlatformsScene(const PlatformsSetup& setup)
    {
        ResetWorldGlobals();
        ResetActorGlobals();
        BuildSinCosTables();
        CreateParticleTypes(nullptr);
        RegisterActorTypes();

        mLayer = StartBenchLevel(mContext, kMapSize, kMapSize, BenchFloor());
        mLevel = mContext->mLevel;

        for (int32_t k = 0; k < setup.elevators; ++k)
            AddElevator(k, setup.moving);
        for (int32_t k = 0; k < setup.stairs; ++k)
            AddStair(k, setup.stairSegments, setup.stairsFixed);

        LinkFolders(*mLevel);
        for (uint32_t k = 0; k < mLevel->mObjects.count; ++k)
            mLevel->mObjects.items[k]->Init();
        BuildObjectGrids(*mLevel);
        mContext->RestartLevel();
        mLevel->EnableObjects();
        const float centre[2] = {0.0f, -150.0f};
        mContext->mCamera.Init(centre, mContext.get());
        Tick();  // everything in view joins
    }

    ~PlatformsScene()
    {
        mContext.reset();
        ResetActorGlobals();
        ResetWorldGlobals();
    }

    PlatformsScene(const PlatformsScene&) = delete;
    PlatformsScene& operator=(const PlatformsScene&) = delete;

    void Tick()
    {
        mContext->mGameTime += 10;
        mContext->UpdateLevel();
    }

    // Elevators that are in the active list right now.
    int32_t ActiveElevators() const
    {
        int32_t active = 0;
        for (uint32_t k = 0; k < mLevel->mActiveList.count; ++k)
            active += dynamic_cast<const cElevator*>(mLevel->mActiveList.items[k]) != nullptr ? 1 : 0;
        return active;
    }

    std::unique_ptr<cContext> mContext;
    cLevel* mLevel = nullptr;  // owned by the context
    cLayer* mLayer = nullptr;  // owned by the level

private:
    cInstance* Add(uint16_t type, uint16_t flags, float x, float y, uint16_t parent)
    {
        cInstance* object = CreateObjectByType(type);
        if (object == nullptr)
            std::abort();
        PtrArrayPush(mLevel->mObjects, object);
        cProto proto(type);
        proto.mFlags = flags;
        object->Attach(mLevel, &proto);
        object->mLayer = mLayer;
        object->mParentIndex = parent;
        object->mPosition[0] = x;
        object->mPosition[1] = y;
        return object;
    }

    // Stair k: even ones rope bridges across the view, sagging from level
    // ends; odd ones rope ladders hanging from the top, swung out by 0.5.
    void AddStair(int32_t k, int32_t segments, bool fixed)
    {
        const bool ladder = k % 2 == 1;
        const uint16_t flags = static_cast<uint16_t>((ladder ? cHeroStair::kHanging : 0) |
                                                     (fixed ? cHeroStair::kFixed : 0));
        Add(kFolderType, kProtoUpdated, 0.0f, 0.0f, 0);
        const auto folder = static_cast<uint16_t>(mLevel->mObjects.count);
        const float row = static_cast<float>((k / 2) % 16);
        for (int32_t j = 0; j < segments; ++j) {
            const float t = static_cast<float>(j);
            float x = -380.0f + 20.0f * row;
            float y = -440.0f;
            if (ladder) {
                x += 12.0f * t * std::sin(0.5f);
                y += 12.0f * t * std::cos(0.5f);
            } else {
                x = -380.0f + 760.0f * t / static_cast<float>(segments - 1);
                y = -400.0f + 30.0f * row + (j == 0 || j == segments - 1 ? 0.0f : 20.0f);
            }
            auto* segment = dynamic_cast<cStair*>(Add(cStair::kTypeId, kProtoUpdated | kProtoSolid, x, y, folder));
            if (segment == nullptr)
                std::abort();
            segment->mFlags = flags;
            segment->mCollisionOffset[0] = segment->mCollisionOffset[1] = -5.0f;
            segment->mCollisionSize[0] = segment->mCollisionSize[1] = 10.0f;
        }
    }

    // Elevator k of a grid of 8 columns in view: a folder of the elevator
    // and five points on a loop around it, run in 1.5 to 3 s with easing.
    void AddElevator(int32_t k, bool moving)
    {
        const float x = -320.0f + 80.0f * static_cast<float>(k % 8);
        const float y = -300.0f + 40.0f * static_cast<float>((k / 8) % 8);
        Add(kFolderType, kProtoUpdated, 0.0f, 0.0f, 0);
        const auto folder = static_cast<uint16_t>(mLevel->mObjects.count);
        auto* elevator = dynamic_cast<cElevator*>(Add(cElevator::kTypeId, kProtoUpdated, x, y, folder));
        if (elevator == nullptr)
            std::abort();
        elevator->mBoxOffset[0] = -24.0f;
        elevator->mBoxOffset[1] = -4.0f;
        elevator->mSize[0] = 48.0f;
        elevator->mSize[1] = 8.0f;
        elevator->mCollisionOffset[0] = -24.0f;
        elevator->mCollisionOffset[1] = -4.0f;
        elevator->mCollisionSize[0] = 48.0f;
        elevator->mCollisionSize[1] = 8.0f;
        elevator->mSmoothPath = 1;
        elevator->mTravelTime = moving ? 1500 + 100 * (k % 16) : 0;
        elevator->mEasing = 150;
        elevator->mEndWait = 200;
        elevator->mFaceMotion = 1;
        for (int32_t p = 1; p < kPathPoints; ++p) {
            const float dx = (p % 2 == 0 ? 30.0f : -30.0f) + 6.0f * static_cast<float>(p);
            const float dy = (p < kPathPoints / 2 ? 12.0f : -12.0f) * static_cast<float>(p % 3);
            Add(kPlainObjectType, 0, x + dx, y + dy, folder);
        }
    }
};

// Arg: the number of elevators; the still level beside the moving one.
void RunPlatforms(benchmark::State& state, bool moving)
{
    PlatformsSetup setup;
    setup.elevators = static_cast<int32_t>(state.range(0));
    setup.moving = moving;
    PlatformsScene scene(setup);
    for (auto _ : state)
        scene.Tick();
    // Every elevator must still be updated, or the run measured less.
    const int32_t active = scene.ActiveElevators();
    if (active != setup.elevators)
        state.SkipWithError("elevators left the active list");
    state.SetItemsProcessed(state.iterations());
    state.counters["elevators"] = static_cast<double>(active);
}

void BM_ElevatorsSmoothPaths(benchmark::State& state) { RunPlatforms(state, true); }
BENCHMARK(BM_ElevatorsSmoothPaths)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

void BM_ElevatorsStill(benchmark::State& state) { RunPlatforms(state, false); }
BENCHMARK(BM_ElevatorsStill)->Arg(16)->Arg(64)->Unit(benchmark::kMicrosecond);

// Arg: the number of stairs of 40 segments; the fixed level beside the
// moving one.
void RunStairs(benchmark::State& state, bool fixed)
{
    PlatformsSetup setup;
    setup.stairs = static_cast<int32_t>(state.range(0));
    setup.stairSegments = 40;
    setup.stairsFixed = fixed;
    PlatformsScene scene(setup);
    for (auto _ : state)
        scene.Tick();
    state.SetItemsProcessed(state.iterations());
    state.counters["segments"] = static_cast<double>(setup.stairs * setup.stairSegments);
}

void BM_RopeBridgesAndLadders(benchmark::State& state) { RunStairs(state, false); }
BENCHMARK(BM_RopeBridgesAndLadders)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

void BM_StairsFixed(benchmark::State& state) { RunStairs(state, true); }
BENCHMARK(BM_StairsFixed)->Arg(8)->Arg(32)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

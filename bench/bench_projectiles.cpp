// Projectiles as a player feels them: the cost of one 10 ms level update
// with many bouncing stones on the floor, beside the same level without
// them. The level is built in code: a floor the width of the view with
// bumps along it, so that stones bounce off slopes as well as the flat.
// Each stone is fired from above the floor as a cannon fires one (decay on
// every contact, a lifetime of 500 ms in contact, kept while out of the
// active area) and, once it has rested long enough and exploded, a new one
// is fired in its place, so the count on the floor stays the same while
// the stones fly, bounce, settle and go.
//
// Rolling barrels share the floor: each is dropped onto it already set
// rolling left or right (its push spread over 300 ms, as a kick spreads
// it), rolls over the bumps raising dust (the floor is ground that does)
// and meets the others and the walls. Without friction most keep rolling;
// one that rests for 200 ms in all breaks with its explosion, and a new
// one is dropped in its place.
//
// The goal: 800 stones on the floor cost at most 150 µs per tick.
//
// No public library does this work, so there is nothing to run beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench/BenchLevel.h"
#include "actors/RollingItem.h"
#include "enemies/Bullet.h"
#include "enemies/EnemyTypes.h"
#include "media/images/Image.h"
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

constexpr int32_t kMapWidth = 4096;
constexpr int32_t kMapHeight = 4096;
constexpr float kFloorHalfWidth = 380.0f;  // inside the 800-wide view

uint32_t gSeed = 125423;
float Random01()
{
    gSeed = gSeed * 214013u + 2531011u;
    return static_cast<float>((gSeed >> 16) & 0x7fff) / 32768.0f;
}

// The stone's picture; nothing reads its pixels.
class Picture : public Zest::Image {
public:
    Picture(int32_t width, int32_t height)
    {
        mWidth = width;
        mHeight = height;
        mNumRows = 1;
        mNumCols = 1;
    }
};

cCollisionLine Line(float x1, float y1, float x2, float y2)
{
    cCollisionLine line{};
    line.x1 = x1;
    line.y1 = y1;
    line.x2 = x2;
    line.y2 = y2;
    line.flags = kLineSolid;
    return line;
}

// What moves on the floor.
struct Population {
    int32_t bullets = 0;
    int32_t barrels = 0;
};

// A barrel that tells the scene when it breaks.
int32_t gBarrelsBroken = 0;
class CountedBarrel : public cRollingBarell {
public:
    void Destroy() override
    {
        cRollingBarell::Destroy();
        ++gBarrelsBroken;
    }
};

class ProjectileScene {
public:
    explicit ProjectileScene(const Population& population) : mPopulation(population)
    {
        gSeed = 125423;
        ResetWorldGlobals();
        BuildSinCosTables();
        CreateParticleTypes(nullptr);
        RegisterEnemyTypes();
        RegisterObjectType(cRollingBarell::kTypeId, &CreateObjectOf<CountedBarrel>);
        gBarrelsBroken = 0;

        mLayer = StartBenchLevel(mContext, kMapWidth, kMapHeight, Lines());
        cLevel* level = mContext->mLevel;
        LinkFolders(*level);
        BuildObjectGrids(*level);
        mContext->RestartLevel();
        level->EnableObjects();
        const float centre[2] = {0.0f, 0.0f};
        mContext->mCamera.Init(centre, mContext.get());
        mContext->mHeroLost = 1;
        SetCamera(*level, centre);

        for (int32_t k = 0; k < mPopulation.bullets; ++k)
            Fire();
        for (int32_t k = 0; k < mPopulation.barrels; ++k)
            DropBarrel();
        // Past the first fall: stones in the air, on the floor and resting.
        for (int k = 0; k < 300; ++k)
            Tick();
    }

    ~ProjectileScene()
    {
        mContext.reset();
        ResetWorldGlobals();
    }

    ProjectileScene(const ProjectileScene&) = delete;
    ProjectileScene& operator=(const ProjectileScene&) = delete;

    void Tick()
    {
        mContext->mGameTime += 10;
        mContext->UpdateLevel();
        // Every stone that went off tells the scene; as many are fired anew.
        const int32_t gone = mFinished;
        mFinished = 0;
        for (int32_t k = 0; k < gone; ++k)
            Fire();
        mExploded += gone;
        const int32_t broken = gBarrelsBroken;
        gBarrelsBroken = 0;
        for (int32_t k = 0; k < broken; ++k)
            DropBarrel();
        mBroken += broken;
    }

    int64_t mExploded = 0;
    int64_t mBroken = 0;
    std::unique_ptr<cContext> mContext;

private:
    // Tells the scene when a stone has gone off.
    class Owner : public cInstance {
    public:
        explicit Owner(ProjectileScene* scene) : mScene(scene) {}
        void OnSpawnedFinished(cInstance*) override { ++mScene->mFinished; }

    private:
        ProjectileScene* mScene;
    };

    void Fire()
    {
        auto* bullet = dynamic_cast<cBullet*>(mContext->mLevel->SpawnObject(cBullet::kTypeId));
        if (bullet == nullptr)
            std::abort();
        bullet->mLayer = mLayer;
        bullet->SetModeWord(kBulletDecay | kBulletKeepInactive);
        bullet->mProto->mImage = &mStone;
        bullet->mProto->mFrameCount = 1;
        bullet->mLingerLimit = 100;
        bullet->mAcceleration[0] = 0.0f;
        bullet->mAcceleration[1] = 0.3f;
        bullet->mLifetime = 500;
        bullet->SetOwner(&mOwner);
        // Never higher than the walls: every stone stays in view.
        bullet->mVelocity[0] = (Random01() - 0.5f) * 12.0f;
        bullet->mVelocity[1] = -1.0f - Random01() * 4.0f;
        const float at[2] = {(Random01() - 0.5f) * 2.0f * (kFloorHalfWidth - 20.0f), -60.0f - Random01() * 100.0f};
        bullet->SetPosition(at);
        const float scale[2] = {1.0f, 1.0f};
        bullet->SetScale(scale);
    }

    // A barrel as the level makes a spawned one live at once: switched on,
    // active and updated, so that it keeps the push it is given.
    void DropBarrel()
    {
        auto* barrel = dynamic_cast<cRollingBarell*>(mContext->mLevel->SpawnObject(cRollingBarell::kTypeId));
        if (barrel == nullptr)
            std::abort();
        barrel->mLayer = mLayer;
        barrel->mProto->mFlags |= kProtoUpdated | kProtoSolid;
        barrel->mState |= kStateEnabled | kStateActive;
        barrel->mBoxOffset[0] = barrel->mBoxOffset[1] = -12.0f;
        barrel->mSize[0] = barrel->mSize[1] = 24.0f;
        const float at[2] = {(Random01() - 0.5f) * 2.0f * (kFloorHalfWidth - 30.0f), -30.0f - Random01() * 60.0f};
        barrel->SetPosition(at);
        const float push[2] = {(Random01() < 0.5f ? -1.0f : 1.0f) * (0.1f + Random01() * 0.2f), 0.0f};
        barrel->Push(push, cRollingItem::kKickMilliseconds);
    }

    // The floor with a bump every 40 units, and walls at its ends.
    static std::vector<cCollisionLine> Lines()
    {
        std::vector<cCollisionLine> lines;
        for (float x = -kFloorHalfWidth; x < kFloorHalfWidth; x += 40.0f) {
            lines.push_back(Line(x, 0.0f, x + 20.0f, 0.0f));
            lines.push_back(Line(x + 20.0f, 0.0f, x + 30.0f, -6.0f));
            lines.push_back(Line(x + 30.0f, -6.0f, x + 40.0f, 0.0f));
        }
        for (cCollisionLine& line : lines)
            line.flags |= kLineHero;  // ground: rolling raises dust
        lines.push_back(Line(-kFloorHalfWidth, -290.0f, -kFloorHalfWidth, 0.0f));
        lines.push_back(Line(kFloorHalfWidth, 0.0f, kFloorHalfWidth, -290.0f));
        return lines;
    }

    Population mPopulation;
    cLayer* mLayer = nullptr;
    Picture mStone{16, 16};
    Owner mOwner{this};
    int32_t mFinished = 0;
};

void Run(benchmark::State& state, const Population& population)
{
    ProjectileScene scene(population);
    const int64_t before = scene.mExploded;
    const int64_t brokenBefore = scene.mBroken;
    for (auto _ : state)
        scene.Tick();
    state.counters["objects"] = static_cast<double>(scene.mContext->mLevel->mActiveList.count);
    int32_t inView = 0;
    cLevel* level = scene.mContext->mLevel;
    for (uint32_t k = 0; k < level->mActiveList.count; ++k) {
        const cInstance* object = level->mActiveList.items[k];
        inView += object != nullptr && (object->mState & kStateActive) != 0 && object->mPosition[1] < 1.0f ? 1 : 0;
    }
    state.counters["active above the floor"] = static_cast<double>(inView);
    state.counters["explosions/s of play"] =
        static_cast<double>(scene.mExploded - before) * 100.0 / static_cast<double>(state.iterations());
    state.counters["barrels broken/s of play"] =
        static_cast<double>(scene.mBroken - brokenBefore) * 100.0 / static_cast<double>(state.iterations());
}

void BM_LevelWithoutProjectiles(benchmark::State& state)
{
    Run(state, Population{});
}
BENCHMARK(BM_LevelWithoutProjectiles)->Unit(benchmark::kMicrosecond);

void BM_BouncingBullets(benchmark::State& state)
{
    Population population;
    population.bullets = static_cast<int32_t>(state.range(0));
    Run(state, population);
}
BENCHMARK(BM_BouncingBullets)->Arg(50)->Arg(200)->Arg(800)->Unit(benchmark::kMicrosecond);

void BM_RollingBarrels(benchmark::State& state)
{
    Population population;
    population.barrels = static_cast<int32_t>(state.range(0));
    Run(state, population);
}
BENCHMARK(BM_RollingBarrels)->Arg(10)->Arg(30)->Unit(benchmark::kMicrosecond);

// Bullets and barrels together. Their masks keep them apart; beyond the
// two costs comes only the object pass over the longer active list.
void BM_BulletsAndBarrels(benchmark::State& state)
{
    Population population;
    population.bullets = static_cast<int32_t>(state.range(0));
    population.barrels = static_cast<int32_t>(state.range(1));
    Run(state, population);
}
BENCHMARK(BM_BulletsAndBarrels)->Args({200, 10})->Args({800, 30})->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

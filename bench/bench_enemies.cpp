// Enemies and hazards as a player feels them: the cost of one 10 ms level
// update of a level crowded with them, beside the same level without them,
// so that the difference is their own cost.
//
// The level is built in code: a floor across the view and, in bands of
// their own so that none sets another off, ground warriors patrolling a
// ledge (probing the way ahead every tick, resting at the ends of their
// legs), fish warriors patrolling their
// stretches on their waves (every fourth a free jumper leaping out of its
// band and back), bomb birds crossing the view on their waves again and
// again, mines swinging on their paths just above the floor, and traps on
// the floor firing their projectiles in bursts of three with a pause after
// each burst (the projectiles fly, fall and go at the end of their life, so
// their number stays the same on average). Every object's placement is in
// view, so none leaves the active list; there is no cat, so nothing is
// defeated or set off during the run. Only the level's update is timed.
//
// No public library runs these enemies. As a yardstick that travels between
// machines, SDL's rectangle routines run beside each scene in the same
// program doing the bare geometry of as many bodies: each tick every body
// moves on a sine wave along its stretch and its box is tested against the
// view, the floor line and a target box (SDL_HasIntersectionF,
// SDL_IntersectFRectAndLine; before SDL 2.0.22 their whole-pixel forms). The table at the end gives each scene's cost
// per object and tick (the level with them less the level without them,
// over their number), SDL's cost per body and tick, and their ratio. The
// goal is that an enemy's whole tick (state, wave, probes, animation,
// collision pass, active-area test) costs at most 40 times SDL's bare box
// tests for one body, and a ground warrior's at most 20 times; the table
// marks each scene "met" or "BELOW".
//
// A warrior's probes sweep only the active objects whose class word meets
// their mask (the moving platforms), and the collision pass meets only the
// objects near each one, so a crowd of other objects costs a warrior little.
#include <benchmark/benchmark.h>

#include <SDL.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchLevel.h"
#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "enemies/BombBird.h"
#include "enemies/EnemyTypes.h"
#include "enemies/FishWarrior.h"
#include "enemies/Mine.h"
#include "enemies/Trap.h"
#include "enemies/Warrior.h"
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

constexpr int32_t kMapSize = 4096;
constexpr double kGoalRatio = 40.0;
constexpr double kWarriorGoalRatio = 20.0;  // ground warriors alone
constexpr float kLedgeY = -150.0f;
// The view: 800 x 600 centred here.
constexpr float kViewCentre[2] = {0.0f, -250.0f};

uint32_t gSeed = 125423;
float Random01()
{
    gSeed = gSeed * 214013u + 2531011u;
    return static_cast<float>((gSeed >> 16) & 0x7fff) / 32768.0f;
}

// An animation strip's picture; nothing reads its pixels.
class Picture : public Zest::Image {
public:
    Picture(int32_t width, int32_t height, int32_t rows)
    {
        mWidth = width;
        mHeight = height;
        mNumRows = rows;
        mNumCols = 1;
    }
};

// Four frames of 32 x 32 over 80 ms, a 28 x 28 box centred on the position.
void SetAnimation(cAnimation& animation, Zest::Image* picture)
{
    animation.frames = 4;
    animation.time = 8;
    animation.image = picture;
    animation.frameOffset[0] = -16;
    animation.frameOffset[1] = -16;
    const int16_t box[4] = {-14, -14, 28, 28};
    for (int k = 0; k < 4; ++k)
        animation.box[k] = box[k];
}

struct Population {
    int32_t warriors = 0;
    int32_t fish = 0;
    int32_t birds = 0;
    int32_t mines = 0;
    int32_t traps = 0;

    int32_t Total() const { return warriors + fish + birds + mines + traps; }
};

class EnemyScene {
public:
    explicit EnemyScene(const Population& population)
    {
        gSeed = 125423;
        ResetWorldGlobals();
        ResetActorGlobals();
        BuildSinCosTables();
        CreateParticleTypes(nullptr);
        RegisterActorTypes();
        RegisterEnemyTypes();

        cCollisionLine floor{};
        floor.x1 = -1000.0f;
        floor.x2 = 1000.0f;
        floor.flags = kLineSolid;
        // The warriors' ledge, its ends inside the view.
        cCollisionLine ledge{};
        ledge.x1 = -390.0f;
        ledge.y1 = ledge.y2 = kLedgeY;
        ledge.x2 = 390.0f;
        ledge.flags = kLineSolid;
        mLayer = StartBenchLevel(mContext, kMapSize, kMapSize, {floor, ledge});
        MakePresets();

        for (int32_t k = 0; k < population.warriors; ++k)
            AddWarrior(k);
        for (int32_t k = 0; k < population.fish; ++k)
            AddFish(k);
        for (int32_t k = 0; k < population.birds; ++k)
            AddBird(k);
        for (int32_t k = 0; k < population.mines; ++k)
            AddMine(k, population.mines);
        for (int32_t k = 0; k < population.traps; ++k)
            AddTrap(k, population.traps);

        cLevel* level = mContext->mLevel;
        LinkFolders(*level);
        for (uint32_t k = 0; k < level->mObjects.count; ++k)
            level->mObjects.items[k]->Init();
        BuildObjectGrids(*level);
        mContext->RestartLevel();
        level->EnableObjects();
        mContext->mCamera.Init(kViewCentre, mContext.get());
        mContext->mHeroLost = 1;
        SetCamera(*level, kViewCentre);
        // Past the start: the birds spread over their crossings, the traps
        // into their bursts.
        for (int k = 0; k < 500; ++k)
            Tick();
    }

    ~EnemyScene()
    {
        mContext.reset();
        ResetActorGlobals();
        ResetWorldGlobals();
    }

    EnemyScene(const EnemyScene&) = delete;
    EnemyScene& operator=(const EnemyScene&) = delete;

    void Tick()
    {
        mContext->mGameTime += 10;
        mContext->UpdateLevel();
    }

    std::unique_ptr<cContext> mContext;

private:
    // The presets every unit of a kind finds by name, made here in place of
    // their files.
    void MakePresets()
    {
        auto* fish = new cFishPreset();
        fish->mName = "f_fish";
        for (cAnimation& animation : fish->mAnimations)
            SetAnimation(animation, &mPicture);
        fish->mMoveDampX = 0.95f;
        fish->mDelayDampX = 0.9f;
        fish->mVelocityX = 0.2f;
        fish->mMaxVelocityX = 2.0f;
        fish->mVelocityY = 0.1f;
        fish->mMaxVelocityY = 1.5f;
        fish->mDampY = 0.9f;
        fish->mAttackDist = 20.0f;
        fish->mImpulseJump[1] = 2.0f;
        fish->mJumpDamp[0] = fish->mJumpDamp[1] = 0.99f;
        fish->mStartJump = 0.2f;
        fish->mFinishJump = -0.2f;
        mContext->mPresets.push_back(fish);

        auto* warrior = new cWarriorPreset();
        warrior->mName = "w_dog";
        for (cAnimation& animation : warrior->mAnimations)
            SetAnimation(animation, &mPicture);
        warrior->mGravity = 0.3f;
        warrior->mAccel = 0.2f;
        warrior->mMaxVelocity = 1.5f;
        warrior->mDamp = 0.9f;
        warrior->mIdleDamp = 0.8f;
        warrior->mRunDist = 200.0f;
        warrior->mAttackDist = 20.0f;
        mContext->mPresets.push_back(warrior);

        auto* bird = new cBirdPreset();
        bird->mName = "b_bombbird";
        for (cAnimation& animation : bird->mAnimations)
            SetAnimation(animation, &mPicture);
        bird->mStartVelocity = 4.0f;
        bird->mStartAccel = 0.2f;
        bird->mIdleDamp = 0.9f;
        bird->mBomb = &mBomb;
        mContext->mPresets.push_back(bird);

        auto* mine = new cMinePreset();
        mine->mName = kMinePresetName;
        SetAnimation(mine->mIdle, &mPicture);
        mContext->mPresets.push_back(mine);
    }

    cInstance* Add(uint16_t type, float x, float y)
    {
        cLevel* level = mContext->mLevel;
        cInstance* object = CreateObjectByType(type);
        if (object == nullptr)
            std::abort();
        PtrArrayPush(level->mObjects, object);
        cProto proto(type);
        proto.mFlags = kProtoUpdated | kProtoSolid;
        object->Attach(level, &proto);
        object->mLayer = mLayer;
        object->mPosition[0] = x;
        object->mPosition[1] = y;
        object->mBoxOffset[0] = object->mBoxOffset[1] = -16.0f;
        object->mSize[0] = object->mSize[1] = 32.0f;
        return object;
    }

    // Patrolling the ledge, probing the way ahead every tick, resting half
    // a second at each end of its leg.
    void AddWarrior(int32_t k)
    {
        auto* warrior = dynamic_cast<cWarrior*>(Add(cWarrior::kTypeId, -360.0f + 720.0f * Random01(), kLedgeY - 20.0f));
        if (warrior == nullptr)
            std::abort();
        const auto leg = static_cast<int16_t>(100.0f + 100.0f * Random01());
        warrior->mRange[0] = k % 2 == 0 ? leg : static_cast<int16_t>(-leg);
        warrior->mIdleTime = 500;
    }

    // Patrolling a stretch of 150 to 250 on a wave of 20 to 40; every
    // fourth also leaps 60 up on its own rhythm.
    void AddFish(int32_t k)
    {
        auto* fish = dynamic_cast<cFishWarrior*>(
            Add(cFishWarrior::kTypeId, -380.0f + 560.0f * Random01(), -420.0f + 160.0f * Random01()));
        if (fish == nullptr)
            std::abort();
        const auto stretch = static_cast<int16_t>(150.0f + 100.0f * Random01());
        fish->mRange[0] = k % 2 == 0 ? stretch : static_cast<int16_t>(-stretch);
        fish->mRange[1] = static_cast<int16_t>(20.0f + 20.0f * Random01());
        fish->mHalfPeriod = static_cast<uint16_t>(400.0f + 400.0f * Random01());
        fish->mDelay = 300;
        if (k % 4 == 3) {
            fish->mJumpRange = -60;
            fish->mRange[0] = 0;
        }
    }

    // Crossing near the top of the view, again half a second after each
    // crossing.
    void AddBird(int32_t k)
    {
        auto* bird = dynamic_cast<cBombBird*>(
            Add(cBombBird::kTypeId, -300.0f + 600.0f * Random01(), -545.0f + 10.0f * Random01()));
        if (bird == nullptr)
            std::abort();
        bird->mRange[0] = k % 2 == 0 ? 1 : -1;
        bird->mRange[1] = static_cast<int16_t>(10.0f + 20.0f * Random01());
        bird->mHalfPeriod = static_cast<uint16_t>(300.0f + 300.0f * Random01());
        bird->mRepeatDelay = 500;
        bird->mStartDelay = static_cast<uint32_t>(1000.0f * Random01());
    }

    // Swinging 40 across and 10 up and down just above the floor.
    void AddMine(int32_t k, int32_t count)
    {
        const float x = -380.0f + 760.0f * (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
        auto* mine = dynamic_cast<cMine*>(Add(cMine::kTypeId, x, -50.0f));
        if (mine == nullptr)
            std::abort();
        mine->mAmplitude[0] = 40;
        mine->mAmplitude[1] = 10;
        mine->mHalfPeriod[0] = static_cast<int16_t>(600.0f + 600.0f * Random01());
        mine->mHalfPeriod[1] = static_cast<int16_t>(400.0f + 400.0f * Random01());
        mine->mPhase = static_cast<uint32_t>(2000.0f * Random01());
    }

    // On the floor, firing on a timer in bursts of three 300 ms apart with
    // a pause of a second after each, the projectiles thrown a little up and
    // to the side, gone after 1.5 s.
    void AddTrap(int32_t k, int32_t count)
    {
        const float x = -380.0f + 760.0f * (static_cast<float>(k) + 0.5f) / static_cast<float>(count);
        auto* trap = dynamic_cast<cTrap*>(Add(cTrap::kTypeId, x, -16.0f));
        if (trap == nullptr)
            std::abort();
        trap->mProto->mImage = &mBomb;
        trap->mProto->mFrameCount = 1;
        trap->mCollisionOffset[0] = trap->mCollisionOffset[1] = -16.0f;
        trap->mCollisionSize[0] = trap->mCollisionSize[1] = 32.0f;
        trap->mKind = 6;
        trap->mTimedTrigger = 10 + static_cast<int32_t>(1000.0f * Random01());
        trap->mShakeTime = 0;
        trap->mReloadDelay = 300;
        trap->mShotsPerBurst = 2;
        trap->mBurstPause = 1000;
        trap->mLaunchVelocity[0] = static_cast<int16_t>(k % 2 == 0 ? 150 : -150);
        trap->mLaunchVelocity[1] = -300;
        trap->mVelocitySpread[0] = 50;
        trap->mAcceleration[1] = 30;
        trap->mProjectileLifetime = 1500;
    }

    cLayer* mLayer = nullptr;
    Picture mPicture{32, 128, 4};
    Picture mBomb{16, 16, 1};
};

void RunScene(benchmark::State& state, const Population& population)
{
    EnemyScene scene(population);
    for (auto _ : state)
        scene.Tick();
    const cLevel& level = *scene.mContext->mLevel;
    state.counters["objects"] = static_cast<double>(population.Total());
    state.counters["active"] = static_cast<double>(level.mActiveList.count);
    // The run counts only if what it placed is still there: nothing set
    // off, nothing defeated.
    int32_t alive = 0;
    for (uint32_t k = 0; k < level.mObjects.count; ++k) {
        const cInstance* object = level.mObjects.items[k];
        const bool placed = dynamic_cast<const cWarrior*>(object) != nullptr ||
                            dynamic_cast<const cFishWarrior*>(object) != nullptr ||
                            dynamic_cast<const cBombBird*>(object) != nullptr ||
                            dynamic_cast<const cMine*>(object) != nullptr ||
                            dynamic_cast<const cTrap*>(object) != nullptr;
        alive += placed && (object->mState & kStateEnabled) != 0 ? 1 : 0;
    }
    if (alive != population.Total()) {
        static std::string message;
        message = std::to_string(population.Total() - alive) + " placed objects left the level during the run";
        state.SkipWithError(message.c_str());
    }
}

// --- SDL's yardstick ------------------------------------------------------------------

// SDL's tests of a box against a box and against a line. Before SDL 2.0.22
// SDL has them for whole-pixel rectangles only, and there the yardstick
// takes those, the boxes rounded to pixels: the same work on integers.
#if SDL_VERSION_ATLEAST(2, 0, 22) && !defined(CATGAME_SDL_FALLBACKS)
bool SdlBoxesMeet(const SDL_FRect& a, const SDL_FRect& b)
{
    return SDL_HasIntersectionF(&a, &b);
}

bool SdlBoxMeetsLine(const SDL_FRect& box, float x1, float y1, float x2, float y2)
{
    return SDL_IntersectFRectAndLine(&box, &x1, &y1, &x2, &y2);
}
#else
SDL_Rect SdlPixelBox(const SDL_FRect& box)
{
    return SDL_Rect{static_cast<int>(std::lround(box.x)), static_cast<int>(std::lround(box.y)),
                    static_cast<int>(std::lround(box.w)), static_cast<int>(std::lround(box.h))};
}

bool SdlBoxesMeet(const SDL_FRect& a, const SDL_FRect& b)
{
    const SDL_Rect pa = SdlPixelBox(a);
    const SDL_Rect pb = SdlPixelBox(b);
    return SDL_HasIntersection(&pa, &pb);
}

bool SdlBoxMeetsLine(const SDL_FRect& box, float x1, float y1, float x2, float y2)
{
    const SDL_Rect pixels = SdlPixelBox(box);
    int ix1 = static_cast<int>(std::lround(x1));
    int iy1 = static_cast<int>(std::lround(y1));
    int ix2 = static_cast<int>(std::lround(x2));
    int iy2 = static_cast<int>(std::lround(y2));
    return SDL_IntersectRectAndLine(&pixels, &ix1, &iy1, &ix2, &iy2);
}
#endif

// Bodies moving on sine waves along their stretches, their boxes tested
// each tick against the view, the floor line and a target box.
class SdlBodies {
public:
    explicit SdlBodies(int32_t count)
    {
        gSeed = 125423;
        for (int32_t k = 0; k < count; ++k) {
            Body body;
            body.start = -380.0f + 560.0f * Random01();
            body.baseY = -420.0f + 160.0f * Random01();
            body.stretch = 150.0f + 100.0f * Random01();
            body.amplitude = 20.0f + 20.0f * Random01();
            body.halfPeriod = 400.0f + 400.0f * Random01();
            body.box = {body.start - 14.0f, body.baseY - 14.0f, 28.0f, 28.0f};
            body.velocity = k % 2 == 0 ? 2.0f : -2.0f;
            mBodies.push_back(body);
        }
    }

    void Tick()
    {
        const SDL_FRect view = {kViewCentre[0] - 400.0f, kViewCentre[1] - 300.0f, 800.0f, 600.0f};
        const SDL_FRect target = {-10.0f, -40.0f, 20.0f, 40.0f};
        for (Body& body : mBodies) {
            body.phase += 10.0f;
            if (body.phase >= 2.0f * body.halfPeriod)
                body.phase -= 2.0f * body.halfPeriod;
            const float x = body.box.x + 14.0f + body.velocity;
            if (x > body.start + body.stretch || x < body.start - body.stretch)
                body.velocity = -body.velocity;
            body.box.x = x - 14.0f;
            body.box.y = body.baseY + body.amplitude * std::sin(body.phase * 3.1415927f / body.halfPeriod) - 14.0f;
            mHits += SdlBoxesMeet(body.box, view) ? 1 : 0;
            mHits += SdlBoxMeetsLine(body.box, -1000.0f, 0.0f, 1000.0f, 0.0f) ? 1 : 0;
            mHits += SdlBoxesMeet(body.box, target) ? 1 : 0;
        }
    }

    int64_t mHits = 0;

private:
    struct Body {
        SDL_FRect box{};
        float start = 0;
        float baseY = 0;
        float stretch = 0;
        float amplitude = 0;
        float halfPeriod = 1;
        float phase = 0;
        float velocity = 0;
    };
    std::vector<Body> mBodies;
};

void RunSdl(benchmark::State& state, int32_t count)
{
    SdlBodies bodies(count);
    for (auto _ : state)
        bodies.Tick();
    benchmark::DoNotOptimize(bodies.mHits);
    state.counters["objects"] = static_cast<double>(count);
}

// --- the scenes -------------------------------------------------------------------------

struct SceneInfo {
    const char* name;
    Population population;
};

constexpr int32_t kCount = 200;
const SceneInfo kScenes[] = {
    {"warriors", {kCount, 0, 0, 0, 0}},
    {"fish", {0, kCount, 0, 0, 0}},
    {"birds", {0, 0, kCount, 0, 0}},
    {"mines", {0, 0, 0, kCount, 0}},
    {"traps", {0, 0, 0, 0, kCount}},
    {"all", {kCount / 5, kCount / 5, kCount / 5, kCount / 5, kCount / 5}},
};

// Microseconds per iteration of each run by name; the median with
// repetitions.
class TimeReporter : public benchmark::ConsoleReporter {
public:
    std::map<std::string, double> micros;

    void ReportRuns(const std::vector<Run>& runs) override
    {
        for (const Run& run : runs) {
            if (run.error_occurred)
                continue;
            const std::string name = run.run_name.function_name;
            const double time = run.GetAdjustedRealTime();
            if (run.run_type == Run::RT_Aggregate) {
                if (run.aggregate_name == "median")
                    micros[name] = time;
            } else if (!micros.count(name) || run.repetitions <= 1) {
                micros[name] = time;
            }
        }
        ConsoleReporter::ReportRuns(runs);
    }
};

} // namespace

int main(int argc, char** argv)
{
    benchmark::RegisterBenchmark("Level/empty", RunScene, Population{})->Unit(benchmark::kMicrosecond);
    for (const SceneInfo& scene : kScenes) {
        benchmark::RegisterBenchmark((std::string("Level/") + scene.name).c_str(), RunScene, scene.population)
            ->Unit(benchmark::kMicrosecond);
        benchmark::RegisterBenchmark((std::string("SDL/") + scene.name).c_str(), RunSdl, scene.population.Total())
            ->Unit(benchmark::kMicrosecond);
    }

    // Short runs by default so the whole program takes seconds; a later
    // --benchmark_min_time on the command line wins.
    std::vector<char*> args(argv, argv + argc);
    static char minTime[] = "--benchmark_min_time=0.2";
    args.insert(args.begin() + 1, minTime);
    int count = static_cast<int>(args.size());
    benchmark::Initialize(&count, args.data());
    if (benchmark::ReportUnrecognizedArguments(count, args.data()))
        return 1;
    TimeReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();

    const auto empty = reporter.micros.find("Level/empty");
    if (empty == reporter.micros.end())
        return 0;
    std::printf("\n%-8s %8s %14s %14s %14s %8s  %s\n", "scene", "objects", "tick us", "ours ns/obj", "SDL ns/body",
                "ratio", "goal (x SDL)");
    for (const SceneInfo& scene : kScenes) {
        const auto ours = reporter.micros.find(std::string("Level/") + scene.name);
        const auto theirs = reporter.micros.find(std::string("SDL/") + scene.name);
        if (ours == reporter.micros.end() || theirs == reporter.micros.end())
            continue;
        const double objects = static_cast<double>(scene.population.Total());
        const double oursPer = (ours->second - empty->second) * 1000.0 / objects;
        const double theirsPer = theirs->second * 1000.0 / objects;
        const double ratio = theirsPer > 0.0 ? oursPer / theirsPer : 0.0;
        const double goal = std::string(scene.name) == "warriors" ? kWarriorGoalRatio : kGoalRatio;
        std::printf("%-8s %8.0f %14.1f %14.1f %14.2f %8.1f  <= %.0f %s\n", scene.name, objects, ours->second, oursPer,
                    theirsPer, ratio, goal, ratio <= goal ? "met" : "BELOW");
    }
    return 0;
}

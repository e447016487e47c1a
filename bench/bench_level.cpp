// The level as a player feels it: how long a large level takes to load, and
// how long one 10 ms update of a busy level takes.
//
// The level is written by the tools' level writer: 36000 scenery objects in
// three parallax layers over a map 40000 units wide (a sixth of them in
// folders of four), 600 point lights, 100 way-point paths, and 400 balls in
// the player layer that fall, bounce off a box of collision lines and off
// each other. The update run adds 16 endless particle emitters and moves the
// camera across the map and back, so grids bring objects in and prune them
// every tick. Each iteration of the update benchmark is 1000 updates; the
// "update" counter is the time of one.
//
// No public library does this work, so there is nothing to run beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "media/images/Image.h"
#include "platform/files/Files.h"
#include "tools/ClnWriter.h"
#include "tools/LevelWriter.h"
#include "world/collision/CollisionLine.h"
#include "world/objects/Kinematic.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFactory.h"
#include "world/objects/ObjectFlags.h"
#include "world/level/ObjectGrid.h"
#include "world/particles/ParticleSystem.h"
#include "world/SinCos.h"
#include "world/WorldGlobals.h"

namespace {

using leveltools::LayerChunk;
using leveltools::LevelFile;
using leveltools::ObjectChunk;
using leveltools::PropertyRecords;
using leveltools::TemplateChunk;

constexpr uint16_t kBallType = 6000;
constexpr int kScenery = 36000;
constexpr int kFolders = 1500;  // of four scenery objects each
constexpr int kLights = 600;
constexpr int kPaths = 100;
constexpr int kPathPoints = 8;
constexpr int kBalls = 400;
constexpr int kUpdatesPerIteration = 1000;
constexpr int32_t kMapWidth = 40000;
constexpr int32_t kMapHeight = 4000;

// The game's generator, so that the scene is the same in every run.
uint32_t gSeed = 125423;
float Random01()
{
    gSeed = gSeed * 214013u + 2531011u;
    return static_cast<float>((gSeed >> 16) & 0x7fff) / 32768.0f;
}

// A ball: falls, bounces off lines (restitution 0.8) and off other balls,
// and gets a kick when it comes to rest so the scene stays busy.
class Ball : public cKinematic {
public:
    Ball()
    {
        mTouchMask = kTouchSolidLines | kTouchOneWayLines | kClassRolling;
        mResponseMask = kClassRolling;
        mMass = 1;
        mRestitution = 0.8f;
        mFriction = 0.05f;
    }
    void Init() override
    {
        cKinematic::Init();
        mClassWord = kClassRolling;
    }
    void Update() override
    {
        mVelocity[1] += 0.3f;
        if (mVelocity[0] * mVelocity[0] + mVelocity[1] * mVelocity[1] < 0.5f) {
            mVelocity[0] = (Random01() - 0.5f) * 16;
            mVelocity[1] = -4 - Random01() * 10;
        }
    }
    bool IsInActiveArea() override { return true; }
    void Activate() override {}
};

PropertyRecords Box(float x, float y, float w, float h)
{
    return PropertyRecords().Float(39, x).Float(40, y).Float(41, -w / 2).Float(42, -h / 2).Float(43, w).Float(44, h);
}

ObjectChunk Object(uint16_t templateIndex, uint16_t parent, PropertyRecords records)
{
    ObjectChunk chunk;
    chunk.templateIndex = templateIndex;
    chunk.parentIndex = parent;
    chunk.properties = std::move(records);
    return chunk;
}

LevelFile BuildLargeLevel()
{
    LevelFile file;
    file.width = kMapWidth;
    file.height = kMapHeight;
    TemplateChunk scenery;  // plain, drawn, never updated
    scenery.properties.Byte(14, 220).Byte(15, 200);
    TemplateChunk folder;
    folder.type = kFolderType;
    TemplateChunk light;
    light.type = 10;
    light.properties.Byte(74, 1).Byte(73, 1);
    TemplateChunk wayPoint;
    wayPoint.type = kWayPointType;
    TemplateChunk ball;
    ball.type = kBallType;
    ball.properties.Byte(4, 1).Byte(3, 1).Byte(2, 1);  // solid, updated, persistent
    file.templates = {scenery, folder, light, wayPoint, ball};

    LayerChunk layers[3];
    const char* names[3] = {"far", "player", "near"};
    const float parallax[3] = {0.5f, 1.0f, 1.5f};
    for (int k = 0; k < 3; ++k) {
        layers[k].name = names[k];
        layers[k].properties.FloatText(49, parallax[k]).FloatText(50, parallax[k]);
    }
    auto add = [&](ObjectChunk chunk, int layer) {
        file.objects.push_back(std::move(chunk));
        if (layer >= 0)
            layers[layer].members.push_back(static_cast<uint16_t>(file.objects.size()));
    };

    // Folders first, their scenery right after them.
    const float half = kMapWidth / 2.0f;
    for (int f = 0; f < kFolders; ++f) {
        const float x = -half + Random01() * kMapWidth;
        const float y = -1500 + Random01() * 3000;
        add(Object(1, 0, Box(x, y, 0, 0)), -1);
        const uint16_t parent = static_cast<uint16_t>(file.objects.size());
        for (int c = 0; c < 4; ++c)
            add(Object(0, parent, Box(x + c * 40.0f, y, 64, 64)), 1);
    }
    for (int s = kFolders * 4; s < kScenery; ++s) {
        const int layer = s % 3;
        const float x = (-half + Random01() * kMapWidth) * parallax[layer];
        add(Object(0, 0, Box(x, -1800 + Random01() * 3600, 32 + Random01() * 200, 32 + Random01() * 120)), layer);
    }
    for (int l = 0; l < kLights; ++l)
        add(Object(2, 0, Box(-half + Random01() * kMapWidth, -1500 + Random01() * 3000, 300, 300)), 1);
    for (int p = 0; p < kPaths; ++p) {
        add(Object(1, 0, PropertyRecords().Byte(48, 3)), -1);
        const uint16_t parent = static_cast<uint16_t>(file.objects.size());
        const float x = -half + Random01() * kMapWidth;
        for (int k = 0; k < kPathPoints; ++k) {
            ObjectChunk point = Object(3, parent, Box(x + k * 100.0f, 100.0f * (k % 3), 0, 0));
            point.properties.UInt(99, static_cast<uint32_t>(k));
            add(point, -1);
        }
    }
    for (int b = 0; b < kBalls; ++b)
        add(Object(4, 0, Box(-1500 + Random01() * 3000, -700 + Random01() * 900, 16, 16)), 1);
    file.layers = {layers[0], layers[1], layers[2]};
    return file;
}

// A box of solid lines around the balls, a floor under the whole map and
// some one-way ledges.
std::vector<clntools::ClnLine> Lines()
{
    auto line = [](float x1, float y1, float x2, float y2, uint8_t flags) {
        clntools::ClnLine out;
        out.x1 = x1;
        out.y1 = y1;
        out.x2 = x2;
        out.y2 = y2;
        out.flags = flags;
        return out;
    };
    std::vector<clntools::ClnLine> lines = {
        line(-19000, 300, 19000, 300, kLineSolid),    line(-2000, -1000, -2000, 300, kLineSolid),
        line(2000, 300, 2000, -1000, kLineSolid),     line(2000, -1000, -2000, -1000, kLineSolid),
    };
    for (int k = 0; k < 200; ++k) {
        const float x = -19000 + k * 190.0f;
        lines.push_back(line(x, 100 - (k % 7) * 60.0f, x + 120, 100 - (k % 7) * 60.0f, 0));
    }
    return lines;
}

// A folder of this process's own with the level and its collision file.
class LevelFiles {
public:
    LevelFiles()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/zest-bench-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr)
            std::abort();
        mFolder = name.data();
        mPath = mFolder + "/large.map";
        const LevelFile file = BuildLargeLevel();
        mObjects = file.objects.size();
        if (!leveltools::WriteLevel(mPath, file) || !clntools::WriteCln(mFolder + "/large.cln", Lines()))
            std::abort();
    }
    ~LevelFiles() { plat::RemoveTree(mFolder); }

    std::string mFolder;
    std::string mPath;
    size_t mObjects = 0;
};

const LevelFiles& Files()
{
    static const LevelFiles files;
    return files;
}

void Prepare()
{
    ResetWorldGlobals();
    BuildSinCosTables();
    RegisterObjectType(kBallType, &CreateObjectOf<Ball>);
}

void BM_LoadLargeLevel(benchmark::State& state)
{
    const LevelFiles& files = Files();
    Prepare();
    cLevel level;
    for (auto _ : state) {
        if (!level.Load(files.mPath)) {
            state.SkipWithError(("the level did not load: " + level.mLoadError).c_str());
            break;
        }
        benchmark::DoNotOptimize(level.mObjects.count);
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(files.mObjects));
    state.counters["objects"] = static_cast<double>(level.mObjects.count);
}
BENCHMARK(BM_LoadLargeLevel)->Unit(benchmark::kMillisecond);

// A sprite for the particles: nothing is drawn, but the types must have one.
class Sprite : public Zest::Image {
public:
    Sprite()
    {
        mWidth = 8;
        mHeight = 8;
    }
};

void BM_UpdateBusyLevel(benchmark::State& state)
{
    const LevelFiles& files = Files();
    Prepare();
    cLevel level;
    if (!level.Load(files.mPath)) {
        state.SkipWithError(("the level did not load: " + level.mLoadError).c_str());
        return;
    }
    level.EnableObjects();
    const int32_t screen[2] = {800, 600};
    float centre[2] = {0, 0};
    InitCamera(level, screen, centre);

    Sprite sprite;
    const float gravity[2] = {0, 0.05f};
    cParticleType spark(gravity, &sprite, kParticleAlive, 0.99f, 0.5f, 1);
    for (int k = 0; k < 16; ++k) {
        cEmitterShape where;
        where.SetRect(-1800 + k * 240.0f, -200, -1760 + k * 240.0f, -160);
        cEmitterShape speed;
        speed.SetRect(-2, -4, 2, 0);
        if (!level.mParticles->FindFreeEmitter()->Start(-1, where, speed, 1000, &spark, 800, 400, 0)) {
            state.SkipWithError("an emitter did not start");
            return;
        }
    }

    // The camera sweeps 4000 units each way, 4 units a tick.
    float step = 4;
    for (auto _ : state) {
        for (int k = 0; k < kUpdatesPerIteration; ++k) {
            centre[0] += step;
            if (centre[0] > 2000 || centre[0] < -2000)
                step = -step;
            SetCamera(level, centre);
            level.Update();
        }
    }
    state.counters["update"] = benchmark::Counter(kUpdatesPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                                            benchmark::Counter::kInvert);
    state.counters["active"] = static_cast<double>(level.mActiveList.count);
    int32_t live = 0;
    for (const cParticle* p = level.mParticles->mHead; p != nullptr; p = p->next)
        ++live;
    state.counters["particles"] = live;
}
BENCHMARK(BM_UpdateBusyLevel)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

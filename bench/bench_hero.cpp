// The hero as a player feels it: one 10 ms tick of a level with many floor
// lines together with the hero's drawing (shadow, sprite) of that frame;
// and under it the shadow alone, walking the collision grid's cells under
// the shadow, beside a naive form that tests every line of the level.
//
// The level is built in code: a floor the hero runs along, 4000 short
// ledges in the band the shadow reaches below it, and 60000 more spread over
// a map 40000 units wide. The hero runs back and forth across the band. The
// drawing goes to a target that only counts what it receives, so the
// numbers are the hero's own work. Both shadow forms must draw the same
// pieces; the run stops with an error when they do not.
//
// No public library does this work, so there is nothing to run beside it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "bench/BenchLevel.h"
#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "actors/hero/Hero.h"
#include "actors/hero/HeroShadow.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "platform/files/Files.h"
#include "tests/world/LineKit.h"
#include "tools/IniWriter.h"
#include "world/CameraGlobals.h"
#include "world/collision/CollisionLine.h"
#include "world/level/Context.h"
#include "world/IniReader.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFactory.h"
#include "world/level/ObjectGrid.h"
#include "world/particles/ParticleTypes.h"
#include "world/SinCos.h"
#include "world/WorldGlobals.h"

namespace {

constexpr int32_t kMapWidth = 40000;
constexpr int32_t kMapHeight = 4000;
constexpr int kBandLedges = 4000;
constexpr int kSpreadLedges = 60000;
constexpr int kFrames = 4;

uint32_t gSeed = 125423;
float Random01()
{
    gSeed = gSeed * 214013u + 2531011u;
    return static_cast<float>((gSeed >> 16) & 0x7fff) / 32768.0f;
}

// Counts the quads and image draws it receives and draws nothing.
class CountingTarget : public Zest::Image {
public:
    CountingTarget()
    {
        mWidth = 800;
        mHeight = 600;
    }
    void BltColoredTriangles(Zest::Image*, const Zest::ColoredTriVertex*, int32_t, const Zest::Rect&,
                             const Zest::Color&, Zest::DrawMode, float, float, bool) override
    {
        ++mQuads;
    }
    void BltF(Zest::Image*, float, float, const Zest::Rect&, const Zest::Rect&, const Zest::Color&,
              Zest::DrawMode) override
    {
        ++mImages;
    }
    int64_t mQuads = 0;
    int64_t mImages = 0;
};

// An image of a size and a cel grid; nothing reads its pixels.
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

// The level, its hero and a drawing target, in a private folder that holds
// the hero's description file.
class HeroScene {
public:
    HeroScene() : mGraphics(&mTarget)
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/zest-bench-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (mkdtemp(name.data()) == nullptr)
            std::abort();
        mFolder = name.data();
        if (!plat::SetCurrentDirectory(mFolder) || !WriteHeroFile())
            std::abort();

        ResetWorldGlobals();
        ResetActorGlobals();
        BuildSinCosTables();
        CreateParticleTypes(nullptr);
        RegisterActorTypes();

        mLayer = StartBenchLevel(mContext, kMapWidth, kMapHeight, Lines());
        cLevel* level = mContext->mLevel;

        cInstance* object = CreateObjectByType(cHero::kTypeId);
        PtrArrayPush(level->mObjects, object);
        cProto heroProto(cHero::kTypeId);
        object->Attach(level, &heroProto);
        object->mLayer = mLayer;
        object->mPosition[0] = 0.0f;
        object->mPosition[1] = 0.0f;
        mHero = dynamic_cast<cHero*>(object);
        if (mHero == nullptr)
            std::abort();
        LinkFolders(*level);
        mHero->Init();
        // The frames are pictures of their own: no image files to load.
        for (cAnimation& animation : mHero->mHeroAnimations)
            animation.image = &mSprite;
        mHero->mShadowImage = &mShadow;
        mHero->mWaveImage = &mWave;
        BuildObjectGrids(*level);
        mContext->mHero = mHero;
        mContext->RestartLevel();
        level->EnableObjects();
        Zest::gLevelGraphics = &mGraphics;
        // The respawn float, then running.
        for (int k = 0; k < 200; ++k)
            Tick();
        mContext->SetHeroKey(kKeyRight, true, static_cast<int32_t>(mContext->mGameTime));
    }

    ~HeroScene()
    {
        Zest::gLevelGraphics = nullptr;
        mContext.reset();
        ResetActorGlobals();
        ResetWorldGlobals();
        plat::RemoveTree(mFolder);
    }

    HeroScene(const HeroScene&) = delete;
    HeroScene& operator=(const HeroScene&) = delete;

    // One update; the hero turns at the ends of the band.
    void Tick()
    {
        mContext->mGameTime += 10;
        mContext->UpdateLevel();
        const int32_t now = static_cast<int32_t>(mContext->mGameTime);
        if (mHero->mPosition[0] > 1800.0f && mDirection > 0) {
            mContext->SetHeroKey(kKeyRight, false, now);
            mContext->SetHeroKey(kKeyLeft, true, now);
            mDirection = -1;
            ++mTurns;
        } else if (mHero->mPosition[0] < -1800.0f && mDirection < 0) {
            mContext->SetHeroKey(kKeyLeft, false, now);
            mContext->SetHeroKey(kKeyRight, true, now);
            mDirection = 1;
            ++mTurns;
        }
    }

    // The hero's feet: where the drawing anchors its shadow.
    void Anchor(float out[2]) const
    {
        out[0] = mHero->mPosition[0] + mHero->mCollisionOffset[0] + mHero->mCollisionSize[0] / 2.0f;
        out[1] = mHero->mPosition[1] + mHero->mCollisionOffset[1] + mHero->mCollisionSize[1];
    }

    std::unique_ptr<cContext> mContext;
    cLayer* mLayer = nullptr;
    cHero* mHero = nullptr;
    CountingTarget mTarget;
    Zest::Graphics mGraphics;
    Picture mSprite{32, 48 * kFrames, kFrames};
    Picture mShadow{64, 16, 1};
    Picture mWave{40, 20, 1};
    int mDirection = 1;
    int64_t mTurns = 0;  // the hero really runs across the band

private:
    static bool WriteHeroFile()
    {
        fixtures::IniWriter ini;
        ini.Section("default").Key("bbx", -10).Key("bby", -40).Key("bbxs", 20).Key("bbys", 40);
        ini.Key("sprx", -16).Key("spry", -48);
        for (int k = 0; k < kHeroAnimCount; ++k)
            ini.Section(kHeroAnimSections[k]).Key("frames", kFrames).Key("time", kFrames * 40);
        const bool written = ini.Write(kHeroIniPath);
        IniFreeCache();
        return written;
    }

    // The floor (dust-raising), the ledges under it within the shadow's
    // reach, and ledges everywhere else; a third of them sloped.
    static std::vector<cCollisionLine> Lines()
    {
        std::vector<cCollisionLine> lines;
        lines.push_back(worldtest::CollisionLineOf(-19000.0f, 0.0f, 19000.0f, 0.0f, kLineHero));
        for (int k = 0; k < kBandLedges; ++k) {
            const float x = -2000.0f + Random01() * 4000.0f;
            const float y = 10.0f + Random01() * 80.0f;
            const float rise = k % 3 == 0 ? 20.0f * (Random01() - 0.5f) : 0.0f;
            lines.push_back(worldtest::CollisionLineOf(x, y, x + 40.0f + Random01() * 80.0f, y + rise, 0));
        }
        for (int k = 0; k < kSpreadLedges; ++k) {
            const float x = -19500.0f + Random01() * 39000.0f;
            const float y = -1900.0f + Random01() * 3800.0f;
            if (y > -60.0f && y < 160.0f)
                continue;  // keep the hero's band to the band's own ledges
            const float rise = k % 3 == 0 ? 40.0f * (Random01() - 0.5f) : 0.0f;
            lines.push_back(worldtest::CollisionLineOf(x, y, x + 40.0f + Random01() * 160.0f, y + rise, 0));
        }
        return lines;
    }

    std::string mFolder;
};

HeroScene& Scene()
{
    static HeroScene scene;
    return scene;
}

void BM_HeroTickAndDraw(benchmark::State& state)
{
    HeroScene& scene = Scene();
    const int64_t quads = scene.mTarget.mQuads;
    const int64_t images = scene.mTarget.mImages;
    for (auto _ : state) {
        scene.Tick();
        scene.mHero->Draw();
    }
    const double frames = static_cast<double>(state.iterations());
    state.counters["quads/frame"] = static_cast<double>(scene.mTarget.mQuads - quads) / frames;
    state.counters["images/frame"] = static_cast<double>(scene.mTarget.mImages - images) / frames;
    state.counters["lines"] = static_cast<double>(scene.mContext->mLevel->mCollisionGrid.mLines.size());
    state.counters["turns"] = static_cast<double>(scene.mTurns);
}
BENCHMARK(BM_HeroTickAndDraw)->Unit(benchmark::kMicrosecond);

// The shadow from a fixed point over the band, one call per iteration.
void ShadowBench(benchmark::State& state, bool everyLine)
{
    HeroScene& scene = Scene();
    cLevel* level = scene.mContext->mLevel;
    float anchor[2];
    scene.Anchor(anchor);
    anchor[0] = 0.0f;
    const int64_t before = scene.mTarget.mQuads + scene.mTarget.mImages;
    for (auto _ : state) {
        if (!everyLine) {
            DrawHeroShadow(anchor, 64.0f, 100.0f, level, &scene.mShadow, scene.mHero);
            continue;
        }
        scene.mGraphics.SetTintImages(true);
        ShadowQuery query;
        query.Init(anchor, 64.0f, 100.0f, scene.mHero, &scene.mShadow);
        for (const cCollisionLine& line : level->mCollisionGrid.mLines)
            if ((line.flags & kLineOff) == 0)
                DrawShadowOnLine(query, line);
        scene.mGraphics.SetTintImages(false);
    }
    const double pieces =
        static_cast<double>(scene.mTarget.mQuads + scene.mTarget.mImages - before) / static_cast<double>(state.iterations());
    state.counters["pieces"] = pieces;

    // Both forms draw the same pieces from the same point.
    const int64_t start = scene.mTarget.mQuads + scene.mTarget.mImages;
    DrawHeroShadow(anchor, 64.0f, 100.0f, level, &scene.mShadow, scene.mHero);
    const int64_t grid = scene.mTarget.mQuads + scene.mTarget.mImages - start;
    if (static_cast<double>(grid) != pieces)
        state.SkipWithError("the two forms drew different pieces");
}

void BM_HeroShadowGridCells(benchmark::State& state) { ShadowBench(state, false); }
BENCHMARK(BM_HeroShadowGridCells)->Unit(benchmark::kMicrosecond);

void BM_HeroShadowEveryLine(benchmark::State& state) { ShadowBench(state, true); }
BENCHMARK(BM_HeroShadowEveryLine)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

// One frame of the world map as the player sees it: the map screen's update
// (the scroll, a purchase with its flying stars, the level with its 200
// points and the walking cat, the sparks) and the drawing of the whole
// screen in software into an 800 x 600 frame.
//
// The map level is written by the tools' level writer: ten worlds of twenty
// levels, every fifth a bonus level priced in stars, in one folder sorted by
// world and level, over a map 8000 units wide. The player stands in the
// middle of world 5 with stars collected all over the map. Every second of
// play (100 frames) buys the nearest bonus level again: six stars leave the
// counter one every 11 frames and fly to the point; the mouse sits at the
// right edge for the first half of the second and at the left edge for the
// other, so the view scrolls whenever the purchase lets it; a point is
// hovered, so its tooltip is drawn too. The cat comes into view in its rain
// of sparks when the screen is built, then walks to the points it is sent
// to.
//
// Software drawing leaves out the level objects' textured quads (only the
// 3-D display draws them); what it draws is the points' star lines and
// counters, the tooltip, the particles and the flying stars.
//
// Reported: the time of one frame (update and draw), of its update and of
// its draw, and the frame's share of the 10 ms update step. Beside it,
// pixman composes the same frame: the draws of one frame of ours are
// recorded and pixman replays them onto a frame of the same size; the
// ratio of our whole frame (update included) to pixman's drawing closes
// the report.
#include <benchmark/benchmark.h>

#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "FrameReplay.h"
#include "FrameReport.h"
#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "actors/BonusKinds.h"
#include "bench/BenchHeadless.h"
#include "bench/BenchPictures.h"
#include "core/app/ZestAppBase.h"
#include "game/map/MapHero.h"
#include "game/map/MapMenu.h"
#include "game/map/MapPoint.h"
#include "game/map/MapTypes.h"
#include "game/screens/Profiles.h"
#include "media/images/Graphics.h"
#include "media/fonts/ImageFont.h"
#include "media/imagefiles/ImageLib.h"
#include "media/images/MemoryImage.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/files/Settings.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "tools/ImageFixtures.h"
#include "tools/IniWriter.h"
#include "tools/LevelWriter.h"
#include "world/particles/FlyerManager.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleTypes.h"
#include "world/ResourceIds.h"
#include "world/SinCos.h"
#include "world/WorldGlobals.h"

namespace {

using Zest::MemoryImage;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFramesPerIteration = 100;  // one second of play
constexpr int kWorlds = 10;
constexpr int kLevels = 20;
constexpr int kMapWidth = 8000;
constexpr int kStarsPerPurchase = 6;

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_map: %s\n", what);
        std::abort();
    }
}

using benchpictures::SoftPicture;

// The soft picture as a 32-bit TGA with its alpha, rows top first.
void WriteSoftPicture(const std::string& gamePath, int w, int h, uint32_t rgb)
{
    fixtures::TgaLayout tga;
    tga.depth = 32;
    tga.width = static_cast<uint16_t>(w);
    tga.height = static_cast<uint16_t>(h);
    tga.descriptor = 0x28;
    for (uint32_t argb : SoftPicture(w, h, rgb)) {
        tga.pixels.insert(tga.pixels.end(), {static_cast<uint8_t>(argb), static_cast<uint8_t>(argb >> 8),
                                             static_cast<uint8_t>(argb >> 16), static_cast<uint8_t>(argb >> 24)});
    }
    Check(fixtures::WriteGameFile(gamePath, fixtures::MakeTga(tga)), "picture");
}

// --- the data folder ----------------------------------------------------------------------

void WriteMapData()
{
    fixtures::IniWriter points;
    for (int32_t k = 0; k < kMapPointAnimationCount; ++k) {
        const std::string section = kMapPointSections[k];
        const std::string image = "data\\objects\\map_point\\" + section + ".tga";
        const bool star = k == kMapPointEmptyStar || k == kMapPointFullStar;
        const int size = star ? 16 : 40;
        WriteSoftPicture(image, size, size, star ? 0xFFE040 : 0x40A0FF + static_cast<uint32_t>(k) * 0x101010);
        points.Section(section)
            .Key("name", image)
            .Key("frames", 1)
            .Key("time", 10)
            .Key("sprx", -size / 2)
            .Key("spry", -size / 2)
            .Key("bbx", -size / 2)
            .Key("bby", -size / 2)
            .Key("bbxs", star ? 18 : size)
            .Key("bbys", size);
    }
    Check(points.Write(kMapPointIniPath), "point ini");

    fixtures::IniWriter hero;
    for (const char* section : {"idle", "move"}) {
        const std::string image = std::string("data\\objects\\map_hero\\") + section + ".tga";
        WriteSoftPicture(image, 32, 48, 0xE08040);
        hero.Section(section)
            .Key("name", image)
            .Key("frames", 1)
            .Key("time", 10)
            .Key("sprx", -16)
            .Key("spry", -48)
            .Key("bbx", -16)
            .Key("bby", -48)
            .Key("bbxs", 32)
            .Key("bbys", 48);
    }
    Check(hero.Write(kMapHeroIniPath), "hero ini");

    fixtures::IniWriter bonus;
    WriteSoftPicture("data\\objects\\bonus\\lucky_star.tga", 24, 24, 0xFFF080);
    bonus.Section("lucky_star").Key("name", "data\\objects\\bonus\\lucky_star.tga").Key("frames", 1).Key("time", 10);
    Check(bonus.Write(kBonusIniPath), "bonus ini");
    IniFreeCache();
}

bool IsBonus(int level)
{
    return level % 5 == 4;
}

void WriteMapLevel()
{
    leveltools::LevelFile file;
    file.width = kMapWidth;
    file.height = 600;
    leveltools::TemplateChunk folderTemplate;
    folderTemplate.type = 100;
    leveltools::TemplateChunk pointTemplate;
    pointTemplate.type = cMapPoint::kTypeId;
    pointTemplate.properties.Byte(3, 1);
    file.templates = {folderTemplate, pointTemplate};

    leveltools::LayerChunk layer;
    layer.name = "player";
    leveltools::ObjectChunk folder;
    folder.properties.Float(39, 0.0f).Float(40, 0.0f).Byte(48, 3);
    file.objects.push_back(folder);
    // Written world by world from the last, so the folder has to sort.
    for (int w = kWorlds - 1; w >= 0; --w) {
        for (int l = 0; l < kLevels; ++l) {
            const int index = w * kLevels + l;
            const float x = -3900.0f + static_cast<float>(index) * 39.0f;
            const float y = 120.0f * std::sin(static_cast<float>(index) * 0.3f);
            leveltools::ObjectChunk point;
            point.templateIndex = 1;
            point.parentIndex = 1;
            point.properties.Float(39, x)
                .Float(40, y)
                .Byte(kMapPointPropWorld, static_cast<uint8_t>(w))
                .Byte(kMapPointPropLevel, static_cast<uint8_t>(l))
                .Byte(kMapPointPropPrice, IsBonus(l) ? kStarsPerPurchase : 0)
                .String(kMapPointPropTutorial, "hint")
                .Byte(kMapPointPropBonus, IsBonus(l) ? 1 : 0);
            file.objects.push_back(point);
            layer.members.push_back(static_cast<uint16_t>(file.objects.size()));
        }
    }
    file.layers.push_back(layer);
    Check(fixtures::WriteGameFile(Zest::kMapLevelPath, leveltools::BuildLevel(file)), "map level");
}


// --- the world the screen lives in --------------------------------------------------------

MemoryImage* gSpark = nullptr;

Zest::Image* SparkPicture(const char*)
{
    return gSpark;
}

struct MapWorld {
    std::string folder;
    plat::TestClock clock{1000};
    std::unique_ptr<Zest::ZestAppBase> app;
    std::unique_ptr<Zest::ImageFont> font;
    std::unique_ptr<MemoryImage> spark;

    MapWorld()
    {
        folder = benchheadless::StartHeadlessPlatform("map");
        plat::SetClock(&clock);
        plat::CreateDirectory("data");

        ResetWorldGlobals();
        ResetActorGlobals();
        BuildSinCosTables();
        RegisterActorTypes();
        RegisterMapTypes();
        app = std::make_unique<Zest::ZestAppBase>();
        gImageCache = new cImageCache();
        WriteMapData();
        WriteMapLevel();
        benchpictures::WriteBlockFont("map");
        plat::ClearResolverCache();
        font = std::make_unique<Zest::ImageFont>(app.get(), "fonts/map.txt");
        Check(font->mFontData != nullptr && font->mFontData->mInitialized, "font");
        FONT_STAT_LIGHT = font.get();
        FONT_TUTORIAL = font.get();

        spark = std::make_unique<MemoryImage>(nullptr);
        const std::vector<uint32_t> bits = SoftPicture(12, 12, 0xFFC040);
        spark->SetBits(bits.data(), 12, 12, true);
        gSpark = spark.get();
        CreateParticleTypes(SparkPicture);

        ResetProfileGlobals();
        gProfiles.emplace_back();
        cProfile& profile = gProfiles.back();
        gCurrentProfile = &profile;
        profile.world = 4;
        profile.level = 10;
        profile.maxWorld = 4;
        profile.maxLevel = 10;
        profile.score = 123456;
        profile.stars = 1000;
        for (int w = 0; w < kWorlds; ++w) {
            for (int l = 0; l < kLevels; ++l)
                profile.LevelEntryAt(w, l)->starBits = (0x9249249u >> ((w + l) % 3)) & 0x3FFFFFFFu;
        }
        std::fill(std::begin(profile.shopLevel), std::end(profile.shopLevel), int8_t(-1));
    }

    ~MapWorld()
    {
        FONT_STAT_LIGHT = nullptr;
        FONT_TUTORIAL = nullptr;
        DeleteParticleTypes();
        gSpark = nullptr;
        spark.reset();
        font.reset();
        delete gImageCache;
        gImageCache = nullptr;
        app.reset();
        ResetProfileGlobals();
        plat::SetClock(nullptr);
        plat::SetWindowSystem(nullptr);
        plat::SetSettingsStore(nullptr);
        plat::RemoveTree(folder);
    }
};

MapWorld& World()
{
    static MapWorld world;
    return world;
}

// The nearest reached bonus point to the view's centre.
cMapPoint* NearestBonus(Zest::CMapMenu& map)
{
    cMapPoint* best = nullptr;
    float bestDistance = 1e9f;
    for (cMapPoint* point : map.Points()) {
        if (point->mIsBonus == 0 || map.IsBeyondReached(*point))
            continue;
        const float distance = std::fabs(point->mPosition[0] - map.mLevel->mCameraCentre[0]);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = point;
        }
    }
    return best;
}

// What a busy second of the map keeps going: the nearest bonus level
// bought again with six stars, a hovered point.
void StartBusySecond(Zest::CMapMenu& map)
{
    cProfile& profile = *gCurrentProfile;
    profile.stars = 1000;
    if (cMapPoint* bonus = NearestBonus(map)) {
        profile.LevelEntryAt(bonus->mWorld, bonus->mLevelIndex)->unlocked = 0;
        map.mPointToBuy = bonus;
        map.mLaunchTimer = 0;
        map.BuyPendingPoint();
    }
    map.MouseMove(400, 300);
    if (map.mHoveredPoint == nullptr && map.mCurrentPoint != nullptr) {
        map.mHoveredPoint = map.mCurrentPoint;
        map.mHoveredPoint->mIsHovered = 1;
    }
}

void Frame(Zest::CMapMenu& map, Zest::Graphics& g, int frame, bool update, bool draw)
{
    if (update) {
        map.mMouseX = frame < kFramesPerIteration / 2 ? 780 : 20;
        map.Update();
    }
    if (draw)
        map.Draw(&g);
}

struct Scene {
    std::unique_ptr<Zest::CMapMenu> map;
    std::unique_ptr<MemoryImage> frame;
    std::unique_ptr<Zest::Graphics> graphics;
};

Scene MakeScene()
{
    World();
    Scene s;
    s.map = std::make_unique<Zest::CMapMenu>("mnMapMenu");
    Check(s.map->Points().size() == static_cast<size_t>(kWorlds * kLevels), "the map has not all its points");
    Check(s.map->mMapHero != nullptr, "the map has no cat");
    s.map->Resize(0, 0, kWidth, kHeight);
    s.frame = std::make_unique<MemoryImage>(nullptr);
    std::vector<uint32_t> black(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
    s.frame->SetBits(black.data(), kWidth, kHeight, true);
    s.graphics = std::make_unique<Zest::Graphics>(s.frame.get());
    // Two seconds first: the cat has appeared, stars are in flight.
    for (int second = 0; second < 2; ++second) {
        StartBusySecond(*s.map);
        for (int f = 0; f < kFramesPerIteration; ++f)
            Frame(*s.map, *s.graphics, f, true, true);
    }
    return s;
}

void RunFrames(benchmark::State& state, bool update, bool draw)
{
    Scene s = MakeScene();
    int64_t flyers = 0;
    int64_t particles = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        StartBusySecond(*s.map);
        for (int f = 0; f < kFramesPerIteration; ++f) {
            Frame(*s.map, *s.graphics, f, update, draw);
            if (f % 25 == 5) {
                flyers += static_cast<int64_t>(s.map->mFlyers->mFlying.size());
                for (const cParticle* p = s.map->mLevel->mParticles->mHead; p != nullptr; p = p->next)
                    ++particles;
                ++samples;
            }
        }
        benchmark::DoNotOptimize(s.frame->GetBits());
    }
    state.counters["frame"] = benchmark::Counter(kFramesPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
    state.counters["points"] = static_cast<double>(s.map->Points().size());
    state.counters["flyers"] = samples > 0 ? static_cast<double>(flyers) / static_cast<double>(samples) : 0;
    state.counters["particles"] = samples > 0 ? static_cast<double>(particles) / static_cast<double>(samples) : 0;
}

void BM_MapFrame(benchmark::State& state)
{
    RunFrames(state, true, true);
}
BENCHMARK(BM_MapFrame)->Unit(benchmark::kMillisecond);

void BM_MapUpdateOnly(benchmark::State& state)
{
    RunFrames(state, true, false);
}
BENCHMARK(BM_MapUpdateOnly)->Unit(benchmark::kMillisecond);

// A frame in the middle of a purchase, with stars in flight.
Scene MakeBusyFrame()
{
    Scene s = MakeScene();
    StartBusySecond(*s.map);
    for (int f = 0; f < 30; ++f)
        Frame(*s.map, *s.graphics, f, true, false);
    return s;
}

// The draw of one and the same frame, again and again.
void BM_MapDrawOnly(benchmark::State& state)
{
    Scene s = MakeBusyFrame();
    for (auto _ : state) {
        s.map->Draw(s.graphics.get());
        benchmark::DoNotOptimize(s.frame->GetBits());
    }
}
BENCHMARK(BM_MapDrawOnly)->Unit(benchmark::kMicrosecond);

// --- pixman composing the same frame ------------------------------------------------------

void BM_PixmanComposesTheSameFrame(benchmark::State& state)
{
    // The pictures must outlive the replay: the scene keeps the map, and
    // with it the image cache's pictures, alive.
    Scene s = MakeBusyFrame();
    framereplay::DrawRecorder recorder(kWidth, kHeight);
    Zest::Graphics g(&recorder);
    s.map->Draw(&g);

    framereplay::PixmanFrame p(recorder.calls, kWidth, kHeight);
    framereplay::TimeReplay(state, p);
}
BENCHMARK(BM_PixmanComposesTheSameFrame)->Unit(benchmark::kMicrosecond);

} // namespace

int main(int argc, char** argv)
{
    framereplay::FrameReporter reporter;
    if (!framereplay::RunBenchmarks(argc, argv, reporter))
        return 1;

    const double frame = reporter.At("BM_MapFrame");
    const double update = reporter.At("BM_MapUpdateOnly");
    const double draw = reporter.At("BM_MapDrawOnly");
    const double pixman = reporter.At("BM_PixmanComposesTheSameFrame");
    if (frame > 0) {
        std::printf("\none world-map frame: %.1f us = %.1f %% of the 10 ms step\n", frame, frame / 100.0);
        if (update > 0)
            std::printf("  its update alone %.1f us, its draw alone %.1f us\n", update, draw);
        if (pixman > 0) {
            std::printf("  pixman composing the same draws: %.1f us; our whole frame / pixman's draws = %.2f, "
                        "our draw / pixman's = %.2f\n",
                        pixman, frame / pixman, draw > 0 ? draw / pixman : 0.0);
            // Goal: a whole frame within 4 times pixman's drawing of it.
            // Pixman filters the turned and placed pictures where ours
            // filters them (bench/FrameReplay.h); ours also updates the
            // points, the cat, the counters and the particles: ratio 1.5
            // to 2.6 measured on a shared machine, the two timed apart;
            // past 4 a step has grown by half.
            std::printf("  goal: whole frame / pixman <= 4: %s\n", frame / pixman <= 4.0 ? "met" : "not met");
        }
    }
    return 0;
}

// One frame of the game screen as the player sees it: the update of a busy
// level (the 10 ms step) and the drawing of the whole screen in software
// into an 800 x 600 frame.
//
// The level is written by the tools' level writer: the cat on a floor 6000
// units wide, 400 coins of every kind (some of them lucky stars) and 3000
// scenery objects in the player layer, 24 endless particle emitters around
// the cat (additive sparks, and tinted puffs that grow and turn), a homing
// bonus icon launched every tenth frame, three letter messages flying in
// letter by letter (they start anew every 100 frames, so every frame of the
// run has letters growing, turning and fading), all four timed bonuses
// running, the air panel shown and the whole HUD (score, level, lives,
// health, stars). Pictures and fonts are made in code: the letters and the
// HUD texts come from one bitmap font, as the game's own fonts do.
//
// Software drawing leaves out the level objects' textured quads (only the
// 3-D display draws them); what it draws is the HUD, the particles, the
// letters and the plates.
//
// Reported: the time of one frame (update and draw), of its update and of
// its draw. Beside it, pixman composes the same frames: the draws of every
// frame of a busy second of ours are recorded (every picture at its place,
// with its colour, mode and transform) and pixman replays each onto a
// frame of the same size, filtering where ours filters
// (bench/FrameReplay.h). A frame of ours and pixman's composing of the
// draws recorded at its moment run in turns, each timed alone
// (bench/FrameReport.h, TurnClock), so the load of the shared machine falls
// on both alike; the ratio of the two stands at the end with its goal and
// the player's bound. Every scene plays the same from its making, so each
// timed second is that second of a scene made anew, untimed; before the
// turns a live second made so, every frame drawn through a tee onto the
// frame as the timed ones are drawn, is held to the recording frame by
// frame: where one draws less of any kind (bench/DrawCensus.h) the run
// fails, and so does a timed second that ends on another picture than
// that live second.
//
// Where the time of a frame goes (sampled with perf): the update is half a
// percent of it, the drawing the rest. Of the drawing, some two fifths are
// the 820 sparks: each is drawn at a place between pixels, which ours draws
// bilinearly through the turned picture's path (MemoryImage::BltRotated at
// no angle), some 140 000 pixels a frame at about the rate pixman turns a
// picture bilinearly (bench_memoryimage); a third the 270 puffs and
// letters, turned and scaled, through the triangle scanner; a tenth the 23
// filtered stretches; the rest the HUD, the full-screen shade and the
// copies.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

#include "DrawCensus.h"
#include "FrameReplay.h"
#include "FrameReport.h"
#include "PixmanSide.h"
#include "actors/ActorGlobals.h"
#include "actors/ActorTypes.h"
#include "actors/BonusKinds.h"
#include "actors/hero/Hero.h"
#include "base/Random.h"
#include "bench/BenchHeadless.h"
#include "bench/BenchPictures.h"
#include "core/app/ZestAppBase.h"
#include "enemies/EnemyTypes.h"
#include "game/play/Game.h"
#include "game/screens/GameApp.h"
#include "game/screens/Profiles.h"
#include "game/ui/LytFile.h"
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
#include "tools/AnimationStrip.h"
#include "tools/ClnWriter.h"
#include "tools/ImageFixtures.h"
#include "tools/IniWriter.h"
#include "tools/LevelWriter.h"
#include "world/level/BonusInfo.h"
#include "world/particles/FlyerManager.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/level/LevelCoin.h"
#include "world/particles/ParticleSystem.h"
#include "world/particles/ParticleType.h"
#include "world/ResourceIds.h"
#include "world/SinCos.h"
#include "world/WorldGlobals.h"

namespace {

using Zest::MemoryImage;

constexpr int kWidth = 800;
constexpr int kHeight = 600;
constexpr int kFramesPerIteration = 100;  // one second of play
constexpr int kCoins = 400;
constexpr int kScenery = 3000;
constexpr int kEmitters = 24;
constexpr int kLevelWidth = 6000;
constexpr const char* kLevelPath = "DATA\\MAPS\\map2-3.map";
// The frame of a busy second whose draws pixman composes timed alone.
constexpr int kRecordedFrame = 29;

uint32_t gSeed = 125423;
float Random01()
{
    gSeed = gSeed * 214013u + 2531011u;
    return static_cast<float>((gSeed >> 16) & 0x7fff) / 32768.0f;
}

void Check(bool ok, const char* what)
{
    if (!ok) {
        std::fprintf(stderr, "bench_game: %s\n", what);
        std::abort();
    }
}

using benchpictures::SoftPicture;

MemoryImage* NewPicture(int w, int h, uint32_t rgb)
{
    auto* image = new MemoryImage(nullptr);
    const std::vector<uint32_t> bits = SoftPicture(w, h, rgb);
    image->SetBits(bits.data(), w, h, true);
    return image;
}

// --- the data folder ----------------------------------------------------------------------

void WriteActorData()
{
    fixtures::IniWriter hero;
    hero.Section("default").Key("bbx", -10).Key("bby", -40).Key("bbxs", 20).Key("bbys", 40).Key("sprx", -16).Key(
        "spry", -48);
    for (int k = 0; k < kHeroAnimCount; ++k) {
        const std::string section = kHeroAnimSections[k];
        const std::string image = "data\\objects\\hero\\" + section + ".tga";
        Check(fixtures::WriteAnimationStrip(image, 1), "hero picture");
        hero.Section(section).Key("name", image).Key("frames", 1).Key("time", 10);
    }
    Check(hero.Write(kHeroIniPath), "hero ini");
    Check(fixtures::WriteAnimationStrip(kHeroShadowImage, 1), "shadow");
    Check(fixtures::WriteAnimationStrip(kHeroWaveImage, 1), "wave");

    fixtures::IniWriter bonus;
    for (int32_t kind = 0; kind < kBonusKindCount; ++kind) {
        const std::string section = kBonusSectionNames[kind];
        const std::string image = "data\\objects\\bonus\\" + section + ".tga";
        Check(fixtures::WriteAnimationStrip(image, 4), "bonus picture");
        bonus.Section(section)
            .Key("score", 10 * (kind + 1))
            .Key("name", image)
            .Key("frames", 4)
            .Key("time", 40)
            .Key("bbx", -8)
            .Key("bby", -8)
            .Key("bbxs", 16)
            .Key("bbys", 16);
    }
    Check(bonus.Write(kBonusIniPath), "bonus ini");
    IniFreeCache();
}

void WriteLevel()
{
    leveltools::LevelFile file;
    file.width = kLevelWidth;
    file.height = 1200;
    file.settings.flags = 0;

    leveltools::TemplateChunk heroTemplate;
    heroTemplate.type = cHero::kTypeId;
    heroTemplate.properties.Byte(3, 1).Byte(4, 1);
    leveltools::TemplateChunk coinTemplate;
    coinTemplate.type = cLevelCoin::kPlacedType;
    coinTemplate.properties.Byte(3, 1).Byte(4, 1);
    leveltools::TemplateChunk scenery;  // plain, drawn, never updated
    scenery.properties.Byte(14, 220).Byte(15, 200);
    file.templates = {heroTemplate, coinTemplate, scenery};

    leveltools::LayerChunk layer;
    layer.name = "player";
    auto add = [&](uint16_t templateIndex, leveltools::PropertyRecords properties) {
        leveltools::ObjectChunk object;
        object.templateIndex = templateIndex;
        object.properties = std::move(properties);
        file.objects.push_back(object);
        layer.members.push_back(static_cast<uint16_t>(file.objects.size()));
    };
    add(0, leveltools::PropertyRecords().Float(39, 400.0f).Float(40, 0.0f));
    uint16_t star = 0;
    for (int i = 0; i < kCoins; ++i) {
        const uint8_t kind = static_cast<uint8_t>(i % kBonusKindCount);
        const float x = 100.0f + static_cast<float>(i % 100) * (kLevelWidth - 200) / 100.0f;
        const float y = -40.0f - static_cast<float>(i / 100) * 60.0f;
        leveltools::PropertyRecords coin;
        coin.Float(39, x).Float(40, y).Byte(75, kind).UShort(157, kind == kBonusLuckyStar ? star++ : 0);
        add(1, coin);
    }
    for (int i = 0; i < kScenery; ++i) {
        const float x = Random01() * kLevelWidth;
        const float y = -1000.0f + Random01() * 1000.0f;
        const float w = 32.0f + Random01() * 160.0f;
        const float h = 32.0f + Random01() * 120.0f;
        add(2, leveltools::PropertyRecords().Float(39, x).Float(40, y).Float(41, -w / 2).Float(42, -h / 2).Float(43, w).Float(
                   44, h));
    }
    file.layers.push_back(layer);
    std::filesystem::create_directories("DATA/MAPS");
    Check(leveltools::WriteLevel("DATA/MAPS/map2-3.map", file), "level file");
    clntools::ClnLine floor;
    floor.x1 = 0.0f;
    floor.x2 = static_cast<float>(kLevelWidth);
    Check(clntools::WriteCln("DATA/MAPS/map2-3.cln", {floor}), "collision file");
}


// --- the world the screen lives in --------------------------------------------------------

struct GameWorld {
    std::string folder;
    plat::TestClock clock{1000};
    std::unique_ptr<Zest::ZestAppBase> app;
    std::unique_ptr<Zest::ImageFont> font;
    std::vector<std::unique_ptr<MemoryImage>> pictures;
    std::unique_ptr<MemoryImage> spark;
    std::unique_ptr<MemoryImage> puff;
    std::unique_ptr<cParticleType> sparkType;
    std::unique_ptr<cParticleType> puffType;

    GameWorld()
    {
        folder = benchheadless::StartHeadlessPlatform("game");
        plat::SetClock(&clock);
        plat::CreateDirectory("data");

        ResetWorldGlobals();
        ResetActorGlobals();
        BuildSinCosTables();
        RegisterActorTypes();
        RegisterEnemyTypes();
        app = std::make_unique<Zest::ZestAppBase>();
        gImageCache = new cImageCache();
        WriteActorData();
        WriteLevel();
        benchpictures::WriteBlockFont("hud");
        plat::ClearResolverCache();
        font = std::make_unique<Zest::ImageFont>(app.get(), "fonts/hud.txt");
        Check(font->mFontData != nullptr && font->mFontData->mInitialized, "font");
        FONT_STAGE = font.get();
        FONT_GENERAL = font.get();

        ResetProfileGlobals();
        gProfiles.emplace_back();
        gCurrentProfile = &gProfiles.back();
        gCurrentProfile->world = 1;
        gCurrentProfile->level = 2;
        gCurrentProfile->score = 123456;
        gCurrentProfile->lives = 5;

        spark.reset(NewPicture(12, 12, 0xFFC040));
        puff.reset(NewPicture(24, 24, 0x80A0FF));
        const float gravity[2] = {0.0f, 0.04f};
        const float rise[2] = {0.0f, -0.02f};
        sparkType = std::make_unique<cParticleType>(gravity, spark.get(), kParticleAlive | kParticleAdditive, 0.99f,
                                                    0.5f, 1);
        puffType = std::make_unique<cParticleType>(
            rise, puff.get(), kParticleAlive | kParticleTint | kParticleTransform | kParticleRotate, 0.98f, 0.5f, 1);
        puffType->mKeyframes[0].scale = 0.5f;
        puffType->mKeyframes[2].scale = 1.6f;
        puffType->mKeyframes[2].rotation = 3.0f;
        puffType->mKeyframes[2].alpha = 0.0f;
    }

    ~GameWorld()
    {
        FONT_STAGE = nullptr;
        FONT_GENERAL = nullptr;
        font.reset();
        pictures.clear();
        delete gImageCache;
        gImageCache = nullptr;
        app.reset();
        ResetProfileGlobals();
        plat::SetClock(nullptr);
        plat::SetWindowSystem(nullptr);
        plat::SetSettingsStore(nullptr);
        plat::RemoveTree(folder);
    }

    MemoryImage* Picture(int w, int h, uint32_t rgb)
    {
        pictures.emplace_back(NewPicture(w, h, rgb));
        return pictures.back().get();
    }
};

GameWorld& World()
{
    static GameWorld world;
    return world;
}

// The game screen on the busy level, its HUD given the pictures and font
// the layout file would name.
std::unique_ptr<Zest::cGame> MakeGame(GameWorld& world)
{
    auto game = std::make_unique<Zest::cGame>("mnGame", false, false, kLevelPath, false);
    Check(game->mHero != nullptr, "the level has no cat");
    game->Resize(0, 0, kWidth, kHeight);
    Zest::Font* font = world.font.get();
    Zest::HudLayout& hud = game->mHud;
    hud.scores = {10, 10, world.Picture(32, 32, 0xFFD000), 48, 32, font};
    hud.level = {700, 10, world.Picture(32, 32, 0x40C0FF), 690, 32, font};
    hud.life = {10, 50, world.Picture(32, 32, 0xFF6060), 48, 72, font};
    hud.hit = {10, 92, 4, world.Picture(24, 24, 0xFF2020)};
    hud.star = {10, 124, world.Picture(64, 32, 0xFFFF80), font, 100, 148};
    hud.oxygen = {318, 16, world.Picture(160, 16, 0x40A0FF), 310, 8, world.Picture(176, 32, 0x203040)};
    hud.bonus = {640, 120, 44, 0, 0, world.Picture(140, 40, 0x304050), 70, 28, font, 6, 4, 32, 32};
    for (int32_t i = 0; i < kTimedBonusCount; ++i)
        InitTimedBonusHud(game->mBonusInfo[kTimedBonusFirstKind + i], game->mTimedBonuses[i], hud.bonus);
    return game;
}

// What a busy second of play keeps going: the messages, the bonuses, the
// emitters; called at the start of every 100 frames.
void StartBusySecond(GameWorld& world, Zest::cGame& game)
{
    const LetterAnim appear = MessageAppear();
    LetterAnim disappear = MessageDisappear();
    game.mLetterGroups[0].Set("LEVEL COMPLETE!", FONT_STAGE, 400, 260, 700, appear, disappear);
    game.mLetterGroups[1].Set("PRESS ANY KEY TO GO ON", FONT_GENERAL, 400, 320, 700, appear, disappear);
    LetterAnim secret = SecretAppear();
    game.mLetterGroups[2].Set("SECRET FOUND", FONT_STAGE, 400, 450, 800, secret, SecretDisappear());
    for (LetterText& group : game.mLetterGroups)
        group.StartAppear();

    game.mRunningBonuses.clear();
    for (int32_t i = 0; i < kTimedBonusCount; ++i) {
        game.mTimedBonuses[i].total = 10000;
        game.mTimedBonuses[i].remaining = 10000 - 150 * i;
        game.mRunningBonuses.push_back(&game.mTimedBonuses[i]);
    }
    game.mHealth = 3.5f;

    cParticleSystem* particles = game.mLevel->mParticles.get();
    if (particles == nullptr)
        return;
    float heroCentre[2] = {400.0f, -20.0f};
    game.GetHeroCentre(heroCentre);
    for (int k = 0; k < kEmitters; ++k) {
        cParticleEmitter& emitter = particles->mEmitters[k];
        if (emitter.IsActive())
            continue;
        const float x = heroCentre[0] - 380.0f + static_cast<float>(k) * 33.0f;
        cEmitterShape where;
        where.SetRect(x, -260.0f, x + 30.0f, -20.0f);
        cEmitterShape speed;
        speed.SetRect(-1.5f, -3.0f, 1.5f, 0.0f);
        const bool sparks = k % 2 == 0;
        Check(emitter.Start(-1, where, speed, sparks ? 60 : 20, sparks ? world.sparkType.get() : world.puffType.get(),
                            900, 500, 0),
              "an emitter did not start");
    }
}

// One frame: the update, the HUD kept busy as a swimming cat's, a bonus
// icon every tenth frame, and the draw.
void Frame(Zest::cGame& game, Zest::Graphics& g, int frame, bool update, bool draw)
{
    if (update) {
        game.Update();
        game.mOxygenFade = 20;
        game.mMaxAir = 40000.0f;
        game.mAir = 25000.0f;
        if (frame % 10 == 0 && game.mFlyers != nullptr) {
            cFlyer flyer;
            flyer.mAnimation = game.mBonusInfo[frame % 12].animation;
            flyer.mPosition[0] = 100.0f + static_cast<float>((frame * 37) % 600);
            flyer.mPosition[1] = 500.0f;
            flyer.mTarget[0] = 48.0f;
            flyer.mTarget[1] = 32.0f;
            flyer.mKind = frame % 20 == 0 ? 1 : 0;
            game.mFlyers->Add(flyer);
        }
    }
    if (draw)
        game.Draw(&g);
}

struct Scene {
    std::unique_ptr<Zest::cGame> game;
    std::unique_ptr<MemoryImage> frame;
    std::unique_ptr<Zest::Graphics> graphics;
};

Scene MakeScene()
{
    GameWorld& world = World();
    // Every scene from the same draws of the generator, so that a scene's
    // frame at a moment is the frame another showed there.
    Zest::SeedRandom(0);
    Scene s;
    s.game = MakeGame(world);
    s.frame = std::make_unique<MemoryImage>(nullptr);
    std::vector<uint32_t> black(static_cast<size_t>(kWidth) * kHeight, 0xFF000000u);
    s.frame->SetBits(black.data(), kWidth, kHeight, true);
    s.graphics = std::make_unique<Zest::Graphics>(s.frame.get());
    // A second of play first, so that particles and flyers are in full flow.
    StartBusySecond(world, *s.game);
    for (int f = 0; f < kFramesPerIteration; ++f)
        Frame(*s.game, *s.graphics, f, true, true);
    return s;
}

void RunFrames(benchmark::State& state, bool update, bool draw)
{
    Scene s = MakeScene();
    GameWorld& world = World();
    int64_t particles = 0;
    int64_t samples = 0;
    for (auto _ : state) {
        StartBusySecond(world, *s.game);
        for (int f = 0; f < kFramesPerIteration; ++f) {
            Frame(*s.game, *s.graphics, f, update, draw);
            if (f % 25 == 0 && s.game->mLevel->mParticles != nullptr) {
                for (const cParticle* p = s.game->mLevel->mParticles->mHead; p != nullptr; p = p->next)
                    ++particles;
                ++samples;
            }
        }
        benchmark::DoNotOptimize(s.frame->GetBits());
    }
    state.counters["frame"] = benchmark::Counter(kFramesPerIteration, benchmark::Counter::kIsIterationInvariantRate |
                                                                          benchmark::Counter::kInvert);
    state.counters["particles"] = samples > 0 ? static_cast<double>(particles) / static_cast<double>(samples) : 0;
    state.counters["objects"] = static_cast<double>(s.game->mLevel->mObjects.count);
    state.counters["flyers"] = static_cast<double>(s.game->mFlyers->mFlying.size());
}

void BM_GameScreenFrame(benchmark::State& state)
{
    RunFrames(state, true, true);
}
BENCHMARK(BM_GameScreenFrame)->Unit(benchmark::kMillisecond);

void BM_GameScreenUpdateOnly(benchmark::State& state)
{
    RunFrames(state, true, false);
}
BENCHMARK(BM_GameScreenUpdateOnly)->Unit(benchmark::kMillisecond);

// The draw of one and the same frame, again and again.
void BM_GameScreenDrawOnly(benchmark::State& state)
{
    Scene s = MakeScene();
    StartBusySecond(World(), *s.game);
    for (int f = 0; f < 30; ++f)
        Frame(*s.game, *s.graphics, f, true, false);
    for (auto _ : state) {
        s.game->Draw(s.graphics.get());
        benchmark::DoNotOptimize(s.frame->GetBits());
    }
}
BENCHMARK(BM_GameScreenDrawOnly)->Unit(benchmark::kMicrosecond);

// --- pixman composing the same frames -----------------------------------------------------

// The draws of every frame of a busy second, frame by frame, from a scene
// made as each timed one is. The pictures must outlive the replays: the
// font's, the HUD's and the particles' belong to the world; the bonus
// pictures to the image cache.
std::vector<std::vector<framereplay::DrawCall>> RecordSecond()
{
    Scene s = MakeScene();
    StartBusySecond(World(), *s.game);
    std::vector<std::vector<framereplay::DrawCall>> second;
    for (int f = 0; f < kFramesPerIteration; ++f) {
        framereplay::DrawRecorder recorder(kWidth, kHeight);
        Zest::Graphics g(&recorder);
        Frame(*s.game, g, f, true, true);
        second.push_back(std::move(recorder.calls));
    }
    return second;
}

// The draws of the frame in the middle of the busy second.
std::vector<framereplay::DrawCall> RecordFrame()
{
    return RecordSecond()[kRecordedFrame];
}

void BM_PixmanComposesTheSameFrame(benchmark::State& state)
{
    framereplay::PixmanFrame p(RecordFrame(), kWidth, kHeight);
    framereplay::TimeReplay(state, p);
    double turned = 0;
    double stretched = 0;
    for (const framereplay::DrawCall& c : p.calls) {
        turned += c.kind == framereplay::DrawCall::Rotated || c.kind == framereplay::DrawCall::Transformed ? 1 : 0;
        stretched += c.kind == framereplay::DrawCall::Stretched ? 1 : 0;
    }
    state.counters["turned"] = turned;
    state.counters["stretched"] = stretched;
}
BENCHMARK(BM_PixmanComposesTheSameFrame)->Unit(benchmark::kMicrosecond);

// A live busy second, untimed, made as each timed one is, every frame
// drawn through a tee onto the frame and held to the draws recorded at its
// moment; the reason the first that draws less falls short, empty where
// none does. The picture the second ends on is kept.
std::string HoldLiveSecond(const std::vector<std::vector<framereplay::DrawCall>>& second, benchmark::State& state,
                           std::vector<uint32_t>& lastPicture)
{
    Scene s = MakeScene();
    StartBusySecond(World(), *s.game);
    double recordedDraws = 0;
    double liveDraws = 0;
    double leftOut = 0;
    for (int f = 0; f < kFramesPerIteration; ++f) {
        framereplay::DrawTee tee(s.frame.get());
        Zest::Graphics teeGraphics(&tee);
        Frame(*s.game, teeGraphics, f, true, true);
        const drawcensus::Census recorded = framereplay::CensusOf(second[f]);
        const drawcensus::Census drawn = framereplay::CensusOf(tee.calls);
        const std::string shortfall = drawcensus::Shortfall(recorded, drawn);
        if (!shortfall.empty())
            return "frame " + std::to_string(f) + " " + shortfall;
        recordedDraws += static_cast<double>(recorded.Total().draws);
        liveDraws += static_cast<double>(drawn.Total().draws);
        leftOut += static_cast<double>(tee.unrecorded.Total().draws);
    }
    state.counters["draws"] = recordedDraws / kFramesPerIteration;
    state.counters["live draws"] = liveDraws / kFramesPerIteration;
    // Draws the recorder leaves out (the level's coloured quads, which
    // only the 3-D display carries out) can only have ours do more.
    state.counters["left out"] = leftOut / kFramesPerIteration;
    const uint32_t* bits = s.frame->GetBits();
    lastPicture.assign(bits, bits + static_cast<size_t>(kWidth) * kHeight);
    return {};
}

// A whole frame of ours (update and draw) and pixman composing the draws
// recorded at its moment, in turns: each frame of the busy second is
// followed by pixman's of the same moment. Every timed second is the
// second held to the recording: a scene made anew, untimed, before each.
void BM_GameFrameBesidePixman(benchmark::State& state)
{
    const std::vector<std::vector<framereplay::DrawCall>> second = RecordSecond();
    framereplay::PixmanFrame p({}, kWidth, kHeight);
    for (const std::vector<framereplay::DrawCall>& calls : second)
        framereplay::Replay(p, calls);  // makes the source pictures
    std::vector<uint32_t> lastPicture;
    const std::string shortfall = HoldLiveSecond(second, state, lastPicture);
    if (!shortfall.empty()) {
        const std::string why = "the live second draws less than the recorded one pixman composes: " + shortfall;
        state.SkipWithError(why.c_str());
        return;
    }
    GameWorld& world = World();
    std::optional<Scene> s;
    framereplay::TurnClock ours;
    framereplay::TurnClock pixman;
    for (auto _ : state) {
        state.PauseTiming();
        s.reset();
        s.emplace(MakeScene());
        StartBusySecond(world, *s->game);
        // The first turn of ours follows pixman's, as every other does.
        framereplay::Replay(p, second.back());
        state.ResumeTiming();
        for (int f = 0; f < kFramesPerIteration; ++f) {
            ours([&] { Frame(*s->game, *s->graphics, f, true, true); });
            pixman([&] {
                framereplay::Replay(p, second[f]);
                benchmark::DoNotOptimize(p.frameBits.data());
            });
        }
        benchmark::DoNotOptimize(s->frame->GetBits());
        // A second that played otherwise than the one held (a scene made
        // anew that does not play the same) ends on another picture.
        if (!std::equal(lastPicture.begin(), lastPicture.end(), s->frame->GetBits())) {
            state.SkipWithError("a timed second ended on another picture than the live second held to the recording");
            break;
        }
    }
    ours.Report(state, "ours");
    pixman.Report(state, "pixman");
}
BENCHMARK(BM_GameFrameBesidePixman)->Unit(benchmark::kMillisecond)->MinTime(2.0);

} // namespace

int main(int argc, char** argv)
{
    framereplay::FrameReporter reporter;
    if (!framereplay::RunBenchmarks(argc, argv, reporter))
        return 1;

    const double frame = reporter.At("BM_GameScreenFrame");
    const double update = reporter.At("BM_GameScreenUpdateOnly");
    const double draw = reporter.At("BM_GameScreenDrawOnly");
    const double pixman = reporter.At("BM_PixmanComposesTheSameFrame");
    if (frame > 0) {
        std::printf("\none game-screen frame, processor time alone: %.1f us = %.1f %% of the 10 ms step\n", frame,
                    frame / 100.0);
        if (update > 0)
            std::printf("  its update alone %.1f us, its draw alone %.1f us\n", update, draw);
        if (pixman > 0)
            std::printf("  pixman composing the same draws, timed alone: %.1f us\n", pixman);
    }

    // The goal: our whole frame within pixman's composing of its draws
    // times the goal, in processor time, the two timed in turns. Pixman
    // only composes the recorded draws, filtering where ours filters; ours
    // also updates the level, the particles and the letters and lays out
    // the texts. Measured in turns on a shared machine (load 8 to 26 on 8
    // cores): 0.99 to 1.09. Past 1.4 a frame of ours spends a quarter more
    // than the most measured: a drawing path has lost its fast loop or the
    // update has grown.
    //
    // The player's bound: the frame timed alone (processor time, as the
    // game runs it) within the 10 ms step of the game's loop; past it the
    // loop runs more updates before each drawn frame and the motion
    // stutters. The share of the step stands beside it: what is left of
    // the step is for the present's copy of the frame, the sound and the
    // window's messages. On a machine busy with other work it may pass
    // while the ratio holds (3.0 ms measured at load 8 and 12, 5.1 ms at
    // 17).
    const std::string run = "BM_GameFrameBesidePixman";
    const double ours = reporter.CounterOf(run, "ours us");
    const double theirs = reporter.CounterOf(run, "pixman us");
    const double oursCpu = reporter.CounterOf(run, "ours cpu");
    const double theirsCpu = reporter.CounterOf(run, "pixman cpu");
    if (ours >= 0 && theirs > 0 && oursCpu >= 0 && theirsCpu > 0) {
        constexpr double kGoal = 1.4;
        constexpr double kStepUs = 10000.0;
        const double ratio = oursCpu / theirsCpu;
        std::printf("\n%-28s %9s %9s %9s %9s %6s %5s %8s %10s %11s\n", "work", "ours us", "pixman us", "ours cpu",
                    "pixman cpu", "ratio", "goal", "", "alone cpu", "player us");
        std::printf("%-28s %9.1f %9.1f %9.1f %9.1f %6.2f %5.1f %8s", "game-screen frame, in turns", ours, theirs,
                    oursCpu, theirsCpu, ratio, kGoal, ratio <= kGoal ? "met" : "not met");
        if (frame > 0)
            std::printf(" %10.1f %11.0f %s (%.1f %% of the step)", frame, kStepUs, frame <= kStepUs ? "within" : "over",
                        frame / kStepUs * 100.0);
        std::printf("\n");
    }
    for (const std::string& failed : reporter.failed)
        std::printf("%s failed\n", failed.c_str());
    return reporter.failed.empty() ? 0 : 1;
}

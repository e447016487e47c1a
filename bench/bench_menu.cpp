// The main menu of the sample data tree, as a player sees it:
//
// - One frame of the menu (its update and its drawing into an 800 x 600
//   software frame) with every kind of moving decoration the tree puts
//   there: clouds, leaves, eyes, a turning glow and a pulsing one, a frame
//   animation, the masked sea with its scrolling ripples, foam and light,
//   swaying reeds, two bands of fish and a swarm of three squads; the mouse
//   circles over the sea, so the swarm, the reeds and the fish react to it
//   every frame. Beside it, pixman composes the same frame's draws (each
//   picture with its place, transform, colour and mode as our drawing
//   received it; the meshes' triangles through pixman's triangle mask with
//   the texture mapped onto them; the sea's ripples through its mask) onto
//   a frame of the same size.
// - The start to the main menu's first frame: the whole application built
//   on a copy of the tree, the splash, the loading screen with the fonts
//   and the loading thread through every sound and picture of the tree,
//   continuing with Enter as soon as the loading screen offers it, the
//   fade and the first frame with the menu. The loop's sleeps skip ahead
//   but for the main thread's beside the loading thread, which rest for
//   real as in the game (bench/StartClock.h): what is measured is the work
//   and the loading, not the pacing. Beside it, the public libraries do
//   the same work: SDL reads every file of the tree once and decodes its
//   waves and TGA pictures, libpng and libjpeg its PNG and JPEG pictures,
//   pixman composes the frames the start drew (from its 3-D device's
//   recorded calls) and SDL copies each presented one into a window-sized
//   surface (bench/SampleTreeBench.h). A start of ours and the libraries'
//   work take turns, each timed by itself in the processor time of the
//   whole process (the start's loading thread works beside its main
//   thread; bench/FrameReport.h, TurnClock), so the load of the shared
//   machine falls on both alike.
//
// Where the time of the start goes (sampled with perf; 105 to 165 ms of
// processor time a start, with the machine's load): three fifths in its
// 100 frames, drawn under the loading screen's fade in and fade out (the
// loading screen's drawing two fifths of the whole start, the fade's
// full-screen fill a tenth) and presented (a ninth); a seventh in the
// loading group's fonts, their PNG pages decoded on the main thread; a
// seventh on the loading thread; a twentieth each in the updates and in
// making the main menu.
//
// The goals, each with its reason, stand in the table at the end.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <pixman.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchHeadless.h"
#include "bench/FrameReplay.h"
#include "bench/FrameReport.h"
#include "bench/PixmanSide.h"
#include "bench/SampleTreeBench.h"
#include "game/screens/GameApp.h"
#include "game/screens/MainMenu.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/Sprite.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"

namespace {

using Zest::MemoryImage;

constexpr int kWidth = 800;
constexpr int kHeight = 600;

// The tree copied into a private folder; the game booted on it and run to
// its main menu with the fade done, again when the start benchmark took it
// down.
struct MenuWorld : sampletreebench::TreeSession {
    MenuWorld() : TreeSession("menu") {}

    Zest::CMainMenu& Ready()
    {
        if (app == nullptr) {
            sampletreebench::ResetGame();
            sampletreebench::WritePlayer();
            app = sampletreebench::Boot(folder);
            sampletreebench::RunToTheOffer(*app);
            sampletreebench::ContinueToTheMainMenu(*app);
            sampletreebench::StepUntil(
                *app, [&] { return sampletreebench::ScreenShown(*app, Zest::SLOT_MAIN_MENU); }, 1000,
                "the main menu's end of fade");
        }
        Zest::CMainMenu* menu = Zest::MainMenuScreen();
        if (menu == nullptr)
            std::abort();
        return *menu;
    }
};

// Made on first use and taken down at the end of main, while the game's
// own tables still live (not among the exit handlers).
std::unique_ptr<MenuWorld>& MenuWorldSlot()
{
    static std::unique_ptr<MenuWorld> world;
    return world;
}

MenuWorld& Menu()
{
    if (MenuWorldSlot() == nullptr)
        MenuWorldSlot() = std::make_unique<MenuWorld>();
    return *MenuWorldSlot();
}

// The moving decorations of the menu: each sprite subtype present, the
// fish areas (12) and the swarms (7) counted.
std::map<int, int> SpriteKinds(const Zest::CMainMenu& menu)
{
    std::map<int, int> kinds;
    for (sObject* object : menu.mObjects) {
        if (object != nullptr && object->mType == 3 && object->mSubtype >= 2)
            ++kinds[object->mSubtype];
    }
    return kinds;
}

// The mouse's place in frame n: a slow circle over the sea and the reeds.
void MouseAt(int n, int& x, int& y)
{
    const double a = n * 0.02;
    x = 400 + static_cast<int>(std::lround(330.0 * std::cos(a)));
    y = 500 + static_cast<int>(std::lround(60.0 * std::sin(a)));
}

void OneFrame(Zest::CMainMenu& menu, Zest::Graphics& g, int n)
{
    int x = 0;
    int y = 0;
    MouseAt(n, x, y);
    menu.MouseMove(x, y);
    menu.Update();
    menu.Draw(&g);
}

void BM_MainMenuFrame(benchmark::State& state)
{
    Zest::CMainMenu& menu = Menu().Ready();
    const std::map<int, int> kinds = SpriteKinds(menu);
    for (int subtype : {2, 3, 4, 7, 8, 9, 10, 11, 12, 14, 15}) {
        if (kinds.count(subtype) == 0) {
            state.SkipWithError(("the main menu has no sprite of subtype " + std::to_string(subtype)).c_str());
            return;
        }
    }
    if (kinds.at(12) < 2) {
        state.SkipWithError("the main menu has fewer than two fish areas");
        return;
    }
    MemoryImage frame;
    frame.Create(kWidth, kHeight);
    Zest::Graphics g(&frame);
    int n = 0;
    for (auto _ : state) {
        OneFrame(menu, g, n++);
        benchmark::DoNotOptimize(frame.GetBits());
    }
    state.counters["kinds"] = static_cast<double>(kinds.size());
    state.counters["fishAreas"] = static_cast<double>(kinds.at(12));
}
BENCHMARK(BM_MainMenuFrame)->Unit(benchmark::kMicrosecond);

// --- pixman's side -----------------------------------------------------------
// The frame recorder of the other frame benchmarks, and the draws it does
// not know: textured triangles, the masked texture and the stretched
// texture range. Each of those is kept with the number of plain draws
// before it, so the replay keeps the frame's order.
struct Triangle {
    float x[3];
    float y[3];
    float u[3];
    float v[3];
};

struct ExtraDraw {
    enum Kind { Triangles, Dual, StretchedUV } kind = Triangles;
    size_t before = 0;  // plain draws before it
    Zest::Image* source = nullptr;
    Zest::Image* second = nullptr;
    std::vector<Triangle> triangles;
    float x = 0;
    float y = 0;
    float width = 0;
    float height = 0;
    float left = 0;
    float top = 0;
    float right = 1;
    float bottom = 1;
    Zest::Color color;
    int mode = 0;
};

class MenuRecorder : public framereplay::DrawRecorder {
public:
    MenuRecorder() : DrawRecorder(kWidth, kHeight) {}

    void BltTriangles(Zest::Image* src, const Zest::TriVertex* tris, int32_t count, const Zest::Rect&,
                      const Zest::Color& color, Zest::DrawMode mode, float offsetX, float offsetY, bool) override
    {
        ExtraDraw d = Begin(ExtraDraw::Triangles, src, color, mode);
        for (int32_t t = 0; t < count; ++t) {
            Triangle tri{};
            for (int i = 0; i < 3; ++i) {
                const Zest::TriVertex& v = tris[t * 3 + i];
                tri.x[i] = v.mX + offsetX;
                tri.y[i] = v.mY + offsetY;
                tri.u[i] = v.mU;
                tri.v[i] = v.mV;
            }
            d.triangles.push_back(tri);
        }
        extras.push_back(std::move(d));
    }
    void BltDualTexture(Zest::Image* src, float x, float y, float width, float height, const Zest::Rect&,
                        const Zest::Color& color, Zest::DrawMode mode, Zest::Image* second, float l, float t, float r,
                        float b, int32_t) override
    {
        ExtraDraw d = Begin(ExtraDraw::Dual, src, color, mode);
        d.second = second;
        Place(d, x, y, width, height, l, t, r, b);
        extras.push_back(std::move(d));
    }
    void StretchBltUV(Zest::Image* src, float x, float y, float width, float height, const Zest::Color& color,
                      Zest::DrawMode mode, bool, float l, float t, float r, float b) override
    {
        ExtraDraw d = Begin(ExtraDraw::StretchedUV, src, color, mode);
        Place(d, x, y, width, height, l, t, r, b);
        extras.push_back(std::move(d));
    }

    std::vector<ExtraDraw> extras;

private:
    ExtraDraw Begin(ExtraDraw::Kind kind, Zest::Image* src, const Zest::Color& color, Zest::DrawMode mode)
    {
        ExtraDraw d;
        d.kind = kind;
        d.before = calls.size();
        d.source = src;
        d.color = color;
        d.mode = mode;
        return d;
    }
    static void Place(ExtraDraw& d, float x, float y, float w, float h, float l, float t, float r, float b)
    {
        d.x = x;
        d.y = y;
        d.width = w;
        d.height = h;
        d.left = l;
        d.top = t;
        d.right = r;
        d.bottom = b;
    }
};

// The frame's draws split at the extra draws: segment k is replayed, then
// extra k, and the last segment after the last extra.
struct MenuReplay {
    framereplay::PixmanFrame frame;
    std::vector<std::vector<framereplay::DrawCall>> segments;
    std::vector<ExtraDraw> extras;

    MenuReplay(const MenuRecorder& recorded) : frame({}, kWidth, kHeight), extras(recorded.extras)
    {
        size_t from = 0;
        for (const ExtraDraw& e : extras) {
            segments.emplace_back(recorded.calls.begin() + static_cast<std::ptrdiff_t>(from),
                                  recorded.calls.begin() + static_cast<std::ptrdiff_t>(e.before));
            from = e.before;
        }
        segments.emplace_back(recorded.calls.begin() + static_cast<std::ptrdiff_t>(from), recorded.calls.end());
    }

    // The texture's map from frame pixels to its pixels: the rectangle
    // (x, y, w, h) onto the range (l, t) to (r, b) in texture widths.
    static void MapRange(pixman_image_t* src, const Zest::Image* image, const ExtraDraw& e)
    {
        const double tw = image->GetWidth();
        const double th = image->GetHeight();
        const double sx = (e.right - e.left) * tw / std::max(1.0f, e.width);
        const double sy = (e.bottom - e.top) * th / std::max(1.0f, e.height);
        pixside::SetTransform(src, sx, 0, e.left * tw - sx * e.x, 0, sy, e.top * th - sy * e.y);
        pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
        pixman_image_set_repeat(src, PIXMAN_REPEAT_NORMAL);
    }

    void ReplayExtra(const ExtraDraw& e)
    {
        const pixman_op_t op = e.mode == 1 ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
        if (e.source == nullptr)
            return;
        switch (e.kind) {
        case ExtraDraw::Triangles: {
            pixman_image_t* src = frame.Source(e.source);
            const double tw = e.source->GetWidth();
            const double th = e.source->GetHeight();
            pixman_image_set_filter(src, PIXMAN_FILTER_NEAREST, nullptr, 0);
            for (const Triangle& t : e.triangles) {
                // The affine map frame -> texture that takes the three
                // corners to their texture points.
                const double x1 = t.x[1] - t.x[0];
                const double y1 = t.y[1] - t.y[0];
                const double x2 = t.x[2] - t.x[0];
                const double y2 = t.y[2] - t.y[0];
                const double det = x1 * y2 - x2 * y1;
                if (std::fabs(det) < 1e-6)
                    continue;
                const double u1 = (t.u[1] - t.u[0]) * tw;
                const double v1 = (t.v[1] - t.v[0]) * th;
                const double u2 = (t.u[2] - t.u[0]) * tw;
                const double v2 = (t.v[2] - t.v[0]) * th;
                const double a = (u1 * y2 - u2 * y1) / det;
                const double b = (u2 * x1 - u1 * x2) / det;
                const double d = (v1 * y2 - v2 * y1) / det;
                const double f = (v2 * x1 - v1 * x2) / det;
                pixside::SetTransform(src, a, b, t.u[0] * tw - a * t.x[0] - b * t.y[0], d, f,
                                      t.v[0] * th - d * t.x[0] - f * t.y[0]);
                pixman_triangle_t tri;
                tri.p1 = {pixman_double_to_fixed(t.x[0]), pixman_double_to_fixed(t.y[0])};
                tri.p2 = {pixman_double_to_fixed(t.x[1]), pixman_double_to_fixed(t.y[1])};
                tri.p3 = {pixman_double_to_fixed(t.x[2]), pixman_double_to_fixed(t.y[2])};
                pixman_composite_triangles(op, src, frame.frame, PIXMAN_a8, 0, 0, 0, 0, 1, &tri);
            }
            pixman_image_set_transform(src, nullptr);
            break;
        }
        case ExtraDraw::Dual: {
            if (e.second == nullptr)
                return;
            // The texture through the masked picture's alpha.
            pixman_image_t* texture = frame.Source(e.second);
            pixman_image_t* mask = frame.Source(e.source);
            MapRange(texture, e.second, e);
            const int x = static_cast<int>(std::lround(e.x));
            const int y = static_cast<int>(std::lround(e.y));
            pixman_image_composite32(op, texture, mask, frame.frame, x, y, 0, 0, x, y, static_cast<int>(e.width),
                                     static_cast<int>(e.height));
            pixman_image_set_transform(texture, nullptr);
            pixman_image_set_repeat(texture, PIXMAN_REPEAT_NONE);
            break;
        }
        case ExtraDraw::StretchedUV: {
            pixman_image_t* texture = frame.Source(e.source);
            MapRange(texture, e.source, e);
            const pixman_color_t colour = pixside::PixmanColor(e.color);
            pixman_image_t* tint = pixman_image_create_solid_fill(&colour);
            const int x = static_cast<int>(std::lround(e.x));
            const int y = static_cast<int>(std::lround(e.y));
            pixman_image_composite32(op, texture, tint, frame.frame, x, y, 0, 0, x, y, static_cast<int>(e.width),
                                     static_cast<int>(e.height));
            pixman_image_unref(tint);
            pixman_image_set_transform(texture, nullptr);
            pixman_image_set_repeat(texture, PIXMAN_REPEAT_NONE);
            break;
        }
        }
    }

    void Replay()
    {
        for (size_t k = 0; k < segments.size(); ++k) {
            frame.calls.swap(segments[k]);
            framereplay::Replay(frame);
            frame.calls.swap(segments[k]);
            if (k < extras.size())
                ReplayExtra(extras[k]);
        }
    }
};

void BM_PixmanComposesTheSameMenuFrame(benchmark::State& state)
{
    Zest::CMainMenu& menu = Menu().Ready();
    // A frame a while into the menu, every fish swimming.
    MemoryImage scratch;
    scratch.Create(kWidth, kHeight);
    Zest::Graphics warm(&scratch);
    for (int n = 0; n < 100; ++n)
        OneFrame(menu, warm, n);
    MenuRecorder recorder;
    Zest::Graphics g(&recorder);
    menu.Draw(&g);
    MenuReplay replay(recorder);
    replay.Replay();  // makes the source pictures
    for (auto _ : state) {
        replay.Replay();
        benchmark::DoNotOptimize(replay.frame.frameBits.data());
    }
    state.counters["draws"] = static_cast<double>(recorder.calls.size() + recorder.extras.size());
    state.counters["meshDraws"] = static_cast<double>(recorder.extras.size());
}
BENCHMARK(BM_PixmanComposesTheSameMenuFrame)->Unit(benchmark::kMicrosecond);

// --- the start ---------------------------------------------------------------------

// A start of ours to the main menu's first frame and the libraries' load
// and composing of the same, in turns, each in the processor time of the
// whole process (the start's loading thread works beside its main thread,
// bench/FrameReport.h, TurnClock). The recording of the start the
// libraries compose runs it once untimed before, as does one load by the
// libraries.
void BM_StartToTheMainMenusFirstFrameBesideTheLibraries(benchmark::State& state)
{
    MenuWorld& world = Menu();
    // The menu's application goes first: one game at a time.
    world.app.reset();
    sampletreebench::LibrarySide libraries(world.folder, true, kWidth, kHeight);
    framereplay::TurnClock ours(framereplay::TurnClock::Cpu::Process);
    int32_t frames = 0;
    int32_t updates = 0;
    for (auto _ : state) {
        sampletreebench::ResetGame();
        sampletreebench::WritePlayer();
        std::unique_ptr<Zest::GameApp> app;
        ours([&] {
            app = sampletreebench::Boot(world.folder);
            sampletreebench::RunToTheOffer(*app);
            sampletreebench::ContinueToTheMainMenu(*app);
        });
        if (Zest::MainMenuScreen() == nullptr)
            std::abort();
        frames = app->mDrawCount;
        updates = app->mUpdateCount;
        app.reset();
        libraries.Turn();
    }
    sampletreebench::ResetGame();
    ours.Report(state, "ours");
    libraries.Report(state);
    state.counters["frames"] = frames;
    state.counters["updates"] = updates;
    state.counters["draws"] = static_cast<double>(libraries.start.frames->DrawCount());
}
BENCHMARK(BM_StartToTheMainMenusFirstFrameBesideTheLibraries)->Unit(benchmark::kMillisecond)->Iterations(10);

} // namespace

int main(int argc, char** argv)
{
    framereplay::FrameReporter reporter;
    if (!framereplay::RunBenchmarks(argc, argv, reporter))
        return 1;
    MenuWorldSlot().reset();
    // Each goal is a ratio to the library doing the same work in the same
    // run: past it, a step of ours has grown. The start takes turns with
    // the libraries, each timed in processor time, and its ratio is of
    // those; the frame is timed apart, in real time. For the start, what
    // the player waits for stands beside it, the bound its real time is to
    // stay within; on a machine busy with other work that bound may pass
    // while the ratio holds.
    struct Pair {
        const char* work;
        const char* run;     // a start in turns
        const char* ours;    // or ours and theirs timed apart
        const char* theirs;
        const char* library;
        double goal;
        double waitUs;  // the player's bound; 0: none
    };
    const Pair pairs[] = {
        // We also update the sprites, steer the swarm and rasterise the
        // meshes in software, where pixman only composes (filtering where
        // ours filters): ratio 1.6 to 2.1 measured on a shared machine,
        // past 3 a step has grown by two fifths.
        {"main-menu frame, every decoration", nullptr, "BM_MainMenuFrame", "BM_PixmanComposesTheSameMenuFrame",
         "pixman", 3.0, 0.0},
        // The libraries read and decode the same tree and compose the same
        // frames; ours adds the resource manager, palettes, uploads, font
        // descriptions, the start-up 3-D test and a rasteriser that is not
        // pixman's, but reaches the menu with only a part of the tree's
        // pictures and waves decoded, where the libraries decode them all:
        // ratio 0.60 to 0.79 measured in turns on a shared machine (load
        // 2.5 to 14.5 on 8 cores; timed apart, in real time, 0.8 to 1.8).
        // Past 1.0 our start's processor time has grown by more than a
        // quarter beside theirs, a step of it by a quarter of the whole
        // (the frames under the fades are three fifths). The player
        // watches the game's fades whatever our speed, the loading
        // screen's fade in and, Enter pressed at the offer, its fade out
        // (1020 ms, counted on the game's fade, bench/SampleTreeBench.h):
        // work that fits in them is never waited for, and a slower start
        // does not lengthen them.
        {"start to the main menu's 1st frame, in turns", "BM_StartToTheMainMenusFirstFrameBesideTheLibraries",
         nullptr, nullptr, "SDL, libpng, libjpeg, pixman", 1.0, sampletreebench::MainMenuWaitUs()},
    };
    std::printf("\n%-45s %11s %11s %11s %11s %6s %5s %8s %11s\n", "work", "ours us", "theirs us", "ours cpu",
                "theirs cpu", "ratio", "goal", "", "player us");
    for (const Pair& p : pairs) {
        const std::optional<framereplay::GoalFigures> figures =
            framereplay::GoalFiguresOf(reporter, p.run, p.ours, p.theirs);
        if (!figures)
            continue;
        std::printf("%-45s", p.work);
        figures->Print(p.goal);
        if (p.waitUs > 0)
            std::printf(" %11.0f %s", p.waitUs, figures->ours <= p.waitUs ? "within" : "over");
        else
            std::printf(" %11s", "");
        std::printf(" (%s)\n", p.library);
    }
    return 0;
}

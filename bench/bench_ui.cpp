// What every change of screen pays: building a large layout item into its
// objects (and releasing them again), and drawing a full-window menu made of
// it.
//
// The layout is written by the tools' layout writer: one item of 482
// objects, a menu root over an 800 x 600 background and 30 panels, each
// with 8 sprites (plain, tinted, translucent and additive, some mirrored),
// 3 texts, 3 buttons and a check box, every object with its rectangle and
// looks as the game's files give them; 24 pictures of 96 x 32 in three
// cels, preloaded as the game preloads its menus, so building measures the
// objects and not the image files. Texts have no font here (the fonts come
// from the resource manifest), so they cost their lookup but draw nothing.
//
// No public library builds or draws these objects, so there is nothing to
// run beside it.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/BenchHeadless.h"
#include "core/app/ZestAppBase.h"
#include "game/dialogs/BaseMenu.h"
#include "game/ui/LytFile.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/files/Settings.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "tools/ImageFixtures.h"
#include "tools/LytWriter.h"

namespace {

using lyttools::Object;
using lyttools::Properties;
using lyttools::Record;

constexpr int kPanels = 30;
constexpr int kPictures = 24;
constexpr int kWidth = 800;
constexpr int kHeight = 600;

Properties Rect(int x, int y, int width, int height)
{
    return {{"_intX", std::to_string(x)},
            {"_intY", std::to_string(y)},
            {"_intWidth", std::to_string(width)},
            {"_intHeight", std::to_string(height)}};
}

Properties With(Properties base, const Properties& more)
{
    base.insert(base.end(), more.begin(), more.end());
    return base;
}

std::string Picture(int i)
{
    return "pic" + std::to_string(i % kPictures);
}

Record Panel(int index)
{
    const int x = (index % 6) * 130 + 10;
    const int y = (index / 6) * 115 + 20;
    std::vector<Record> children;
    for (int i = 0; i < 8; ++i) {
        Properties looks = {{"_keyImg", Picture(index + i)}};
        if (i % 4 == 1)
            looks.push_back({"_colorItemSpr", "8421631"});
        if (i % 4 == 2)
            looks.push_back({"_intAlphaSpr", "160"});
        if (i % 4 == 3)
            looks.push_back({"_strModeDraw", "ADD"});
        const int width = i % 3 == 0 ? -40 : 40;  // every third one mirrored
        children.push_back(
            Object("spr" + std::to_string(i), 3, 0, With(Rect(x + (i % 4) * 30, y + (i / 4) * 30, width, 28), looks)));
    }
    for (int i = 0; i < 3; ++i) {
        children.push_back(Object("txt" + std::to_string(i), 4, 0,
                                  With(Rect(x, y + 60 + i * 12, 120, 12), {{"_keyText", "text" + std::to_string(i)},
                                                                           {"_intAlign", "0"},
                                                                           {"_strFontName", "FONT_GENERAL"},
                                                                           {"_intLineSpacing", "-1"},
                                                                           {"_colorItem", "16777215"}})));
    }
    for (int i = 0; i < 4; ++i) {
        children.push_back(Object("btn" + std::to_string(i), 5, i == 3 ? 1 : 0,
                                  With(Rect(x + i * 30, y + 98, 28, 16), {{"_keyImg", Picture(index * 3 + i)},
                                                                           {"_keyText", "text0"},
                                                                           {"_strFontName", "FONT_GENERAL"},
                                                                           {"_colorItem", "0"}})));
    }
    return Object("panel" + std::to_string(index), 6, 0, Rect(x, y, 120, 110), std::move(children));
}

lyttools::Layout BigLayout()
{
    std::vector<Record> children;
    children.push_back(Object("sprBack", 3, 0, With(Rect(0, 0, kWidth, kHeight), {{"_keyImg", "back"}})));
    for (int i = 0; i < kPanels; ++i)
        children.push_back(Panel(i));
    lyttools::Layout layout;
    layout.items.push_back({"Big", Object("root", 1, 0, Rect(0, 0, kWidth, kHeight), std::move(children))});
    layout.resources.push_back({{"key", "back"}, {"path", "data\\back.tga"}, {"preload", "1"}, {"column", "1"}});
    for (int i = 0; i < kPictures; ++i) {
        layout.resources.push_back(
            {{"key", Picture(i)}, {"path", "data\\" + Picture(i) + ".tga"}, {"preload", "1"}, {"column", "3"}});
    }
    for (int i = 0; i < 3; ++i)
        layout.texts.push_back({{"key", "text" + std::to_string(i)}, {"text", "Some words " + std::to_string(i)}});
    return layout;
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes)
{
    if (!plat::WriteFileAtomic(path, bytes.data(), bytes.size()))
        std::abort();
}

void WritePicture(const std::string& path, int width, int height, int seed)
{
    fixtures::TgaLayout tga;
    tga.width = static_cast<uint16_t>(width);
    tga.height = static_cast<uint16_t>(height);
    tga.pixels.reserve(static_cast<size_t>(width) * height * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            tga.pixels.push_back(static_cast<uint8_t>(x * 3 + seed));
            tga.pixels.push_back(static_cast<uint8_t>(y * 5 + seed * 7));
            tga.pixels.push_back(static_cast<uint8_t>((x ^ y) + seed * 13));
        }
    }
    WriteFile(path, fixtures::MakeTga(tga));
}

// A headless application in a folder of its own, holding the layout file
// and its pictures, with every preloaded picture in memory.
struct UiWorld {
    std::string folder;
    std::unique_ptr<Zest::ZestAppBase> app;

    UiWorld()
    {
        folder = benchheadless::StartHeadlessPlatform("ui");
        plat::CreateDirectory("data");
        std::vector<uint8_t> bytes;
        if (!lyttools::WriteLyt(BigLayout(), bytes))
            std::abort();
        WriteFile("data/resources.lyt", bytes);
        WritePicture("data/back.tga", kWidth, kHeight, 0);
        for (int i = 0; i < kPictures; ++i)
            WritePicture("data/" + Picture(i) + ".tga", 96, 32, i + 1);
        plat::ClearResolverCache();
        app = std::make_unique<Zest::ZestAppBase>();
        app->mWidth = kWidth;
        app->mHeight = kHeight;
        if (!LoadLytDirectory())
            std::abort();
        PreloadLytImages();
    }
    ~UiWorld()
    {
        ClearLytTables();
        ResetLytGlobals();
        app.reset();
        plat::SetWindowSystem(nullptr);
        plat::SetSettingsStore(nullptr);
        plat::RemoveTree(folder);
    }
};

UiWorld& World()
{
    static UiWorld world;
    return world;
}

void BM_BuildLargeItem(benchmark::State& state)
{
    World();
    size_t count = 0;
    for (auto _ : state) {
        sObjectVector objects;
        if (!LoadLytItem("Big", objects))
            std::abort();
        count = objects.size();
        UnloadLytImages(objects);
        benchmark::DoNotOptimize(objects.data());
    }
    state.counters["objects"] = static_cast<double>(count);
}
BENCHMARK(BM_BuildLargeItem)->Unit(benchmark::kMicrosecond);

void BM_DrawFullWindowMenu(benchmark::State& state)
{
    World();
    Zest::CBaseMenu menu("Big");
    if (menu.mObjects.size() != 2 + kPanels * 16)
        std::abort();
    menu.Resize(0, 0, kWidth, kHeight);
    Zest::MemoryImage screen;
    screen.Create(kWidth, kHeight);
    Zest::Graphics g(&screen);
    for (auto _ : state) {
        menu.Draw(&g);
        benchmark::DoNotOptimize(screen.GetBits());
    }
    state.counters["objects"] = static_cast<double>(menu.mObjects.size());
}
BENCHMARK(BM_DrawFullWindowMenu)->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();

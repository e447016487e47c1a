// Font descriptors and legacy character-width files are outside data. Every
// input must end in a loaded font or a reported failure, and the font made
// from it must measure and draw whatever the file said.
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "media/fonts/ImageFont.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"

namespace {

void Exercise(Zest::ImageFont& font)
{
    std::string all;
    for (int c = 1; c < 256; ++c)
        all += static_cast<char>(c);
    auto canvas = std::make_unique<Zest::MemoryImage>(static_cast<Zest::ZestAppBase*>(nullptr));
    canvas->Create(64, 32);
    Zest::Graphics g(canvas.get());
    for (int32_t size : {font.GetDefaultPointSize(), 0, 7, 31}) {
        font.SetPointSize(size);
        font.StringWidth(all);
        std::vector<Zest::Rect> rects;
        int32_t width = 0;
        font.DrawStringWithRects(&g, 3, 20, all, Zest::Color::White, Zest::Rect(), &rects, &width);
        if (!font.mFontData->mInitialized && (width != 0 || !rects.empty()))
            std::abort();
    }
    font.AddTag("bold");
    font.StringWidth("AV");
    std::unique_ptr<Zest::Font> copy(font.Duplicate());
    copy->StringWidth(all);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzutil::WriteInput("fuzz_font.txt", data, size);

    Zest::ImageFont font(static_cast<Zest::ZestAppBase*>(nullptr), path);
    if (!font.mFontData->mInitialized && font.mFontData->mError.empty())
        std::abort();
    Exercise(font);

    auto picture = std::make_unique<Zest::MemoryImage>(static_cast<Zest::ZestAppBase*>(nullptr));
    picture->Create(16, 8);
    Zest::ImageFont legacy(picture.get(), path);
    if (!legacy.mFontData->mInitialized)
        std::abort();
    Exercise(legacy);
    return 0;
}

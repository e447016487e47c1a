// A character a font's face lacks is taken from the face offered for it;
// each such face is opened once for the font, also when it turns out to
// lack the character too (fontconfig's list and FreeType's map of a face can
// disagree) or cannot be opened at all: a text of many such characters never
// opens a face for each.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>

#include "platform/SystemFont.h"
#include "platform/surface/Surface.h"

namespace {

// What the finder offers for every character.
std::string gOfferedFile;
int gOfferedIndex = 0;
int gFinderAsked = 0;

bool OfferTheSameFace(uint32_t, bool, std::string& file, int& index)
{
    ++gFinderAsked;
    if (gOfferedFile.empty())
        return false;
    file = gOfferedFile;
    index = gOfferedIndex;
    return true;
}

class FallbackFaces : public ::testing::Test {
protected:
    void SetUp() override { plat::SetFallbackFaceFinder(&OfferTheSameFace); }
    void TearDown() override { plat::SetFallbackFaceFinder(nullptr); }
};

TEST_F(FallbackFaces, EachFaceOfferedIsOpenedOnceForAFont)
{
    plat::FontDesc sansDesc;
    sansDesc.face = "DejaVu Sans";
    sansDesc.height = -16;
    plat::FontDesc monoDesc = sansDesc;
    monoDesc.face = "DejaVu Sans Mono";
    const std::string sansFile = plat::SystemFont::Create(sansDesc)->GetFile();
    const std::string monoFile = plat::SystemFont::Create(monoDesc)->GetFile();
    ASSERT_FALSE(sansFile.empty());
    ASSERT_FALSE(monoFile.empty());
    ASSERT_NE(sansFile, monoFile);

    // Sixty Chinese characters, which neither face has.
    std::string text;
    for (uint32_t code = 0x4E00; code < 0x4E00 + 60; ++code) {
        text += static_cast<char>(0xE0 | (code >> 12));
        text += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (code & 0x3F));
    }
    struct Case {
        const char* what;
        std::string file;   // offered for every character; empty: none
        uint64_t opened;    // faces opened past the font's own
    } cases[] = {
        {"another face that lacks them too", monoFile, 1},
        {"the font's own face", sansFile, 0},
        {"a face that cannot be opened", "/nonexistent/catgame-no-such-face.ttf", 1},
        {"no face at all", "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        gOfferedFile = c.file;
        gFinderAsked = 0;
        auto font = plat::SystemFont::Create(sansDesc);
        ASSERT_FALSE(font->IsEmpty());
        const uint64_t before = plat::SystemFontFacesOpened();
        const int width = font->Utf8TextWidth(text);
        std::vector<uint32_t> pixels(64 * 32, 0);
        plat::TextTarget target{pixels.data(), 64 * 4, 64, 32, plat::kFormatX8R8G8B8};
        font->DrawUtf8Text(target, 0, 0, text, 0xFFFFFF, plat::RectI{0, 0, 64, 32});
        EXPECT_EQ(plat::SystemFontFacesOpened() - before, c.opened);
        // Each character was asked for once, and each is the face's blank.
        EXPECT_EQ(gFinderAsked, 60);
        EXPECT_EQ(width, 60 * font->CharAdvance(0x4E00));
        EXPECT_GT(font->CharAdvance(0x4E00), 0);
    }
}

} // namespace

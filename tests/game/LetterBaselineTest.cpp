// The game screen's letter messages on the sample tree: every line of every
// message, laid out by the letter text from its font as the screen lays it
// out, stands on one line. The layout places a letter by its glyph
// rectangle alone, so each glyph's base line must sit at the same row of its
// rectangle; a font cut tight around each glyph would lift the short letters
// and drop the tall ones.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <string>

#include "game/play/GameEvents.h"
#include "game/play/LetterText.h"
#include "game/ui/LytFile.h"
#include "media/fonts/ImageFont.h"
#include "media/images/Graphics.h"
#include "media/images/MemoryImage.h"
#include "tests/game/SampleTreeAppFixture.h"
#include "world/ResourceIds.h"

namespace {

constexpr int32_t kLetterScreenWidth = 800;
constexpr int32_t kLetterScreenHeight = 600;

// Characters of DejaVu Sans whose ink rests on the base line: letters and
// digits without a descender, and the marks that end a sentence.
bool RestsOnBaseLine(int32_t character)
{
    if (character > 127)
        return false;
    if (std::strchr("gjpqyJQ", character) != nullptr)
        return false;
    return std::isalnum(character) != 0 || std::strchr("!?.", character) != nullptr;
}

// The last screen row of a shown letter's ink (alpha of at least half),
// drawn alone as the game screen draws it; -1 without ink.
int32_t InkBottom(Zest::ZestAppBase* app, LetterSprite& letter)
{
    Zest::MemoryImage screen(app);
    screen.Create(kLetterScreenWidth, kLetterScreenHeight);
    Zest::Graphics g(&screen);
    g.SetTintImages(true);
    g.SetColor(letter.color);
    g.DrawImageTransformF(letter.image, letter.transform, letter.glyph,
                          letter.baseX + 0.5f * static_cast<float>(letter.glyph.mWidth),
                          letter.baseY + 0.5f * static_cast<float>(letter.glyph.mHeight));
    const uint32_t* bits = screen.GetBits();
    for (int32_t row = kLetterScreenHeight - 1; row >= 0; --row) {
        for (int32_t column = 0; column < kLetterScreenWidth; ++column) {
            if ((bits[row * kLetterScreenWidth + column] >> 24) >= 128)
                return row;
        }
    }
    return -1;
}

class LetterBaselineTest : public sampletreeapp::SampleTreeAppTest {};

// For each letter two views of its base line: where the font data puts it
// (the layer's ascent less the glyph's vertical offset, below the glyph
// rectangle's top) must be the line of the message's first letter, and the
// ink of the letters that rest on it must end on one row.
TEST_F(LetterBaselineTest, EveryLetterOfEveryMessageStandsOnTheMessagesLine)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    int32_t lines = 0;
    for (int32_t event = 0; event < Zest::GameEventCount; ++event) {
        const Zest::EventMessage& message = Zest::GetEventMessage(static_cast<Zest::GameEvent>(event));
        for (const Zest::EventMessageLine& line : message.lines) {
            if (line.text == nullptr)
                continue;
            const std::string text = GetLytText(line.text);
            SCOPED_TRACE("event " + std::to_string(event) + ", \"" + text + "\" (" + line.text + ")");
            ASSERT_FALSE(text.empty());
            auto* font = dynamic_cast<Zest::ImageFont*>(ResourceFont(line.font));
            ASSERT_NE(font, nullptr) << "the message's font is no bitmap font";
            ++lines;

            LetterText group;
            group.Set(text, font, line.x, line.y, -1, message.secret ? SecretAppear() : MessageAppear(),
                      message.secret ? SecretDisappear() : MessageDisappear());
            group.StartAppear();
            for (int32_t step = 0; step < 1000 && !group.AllShown(); ++step)
                group.Update();
            ASSERT_TRUE(group.AllShown());

            font->EnsureActiveLayers();
            const Zest::FontLayer& layer = *font->mActiveLayerList.front().mBaseFontLayer;
            const Zest::FontData& data = *font->mFontData;
            auto baseLine = [&](const LetterSprite& letter) {
                const Zest::CharData& glyph = layer.mCharData[data.mCharMap[letter.character]];
                return static_cast<int32_t>(letter.baseY + letter.y) + layer.mAscent - glyph.mOffsetY -
                       layer.mOffsetY;
            };
            const int32_t onLine = baseLine(group.letters.front());

            int32_t lowestInk = -1;
            int32_t highestInk = kLetterScreenHeight;
            std::string inkRows;
            for (LetterSprite& letter : group.letters) {
                const char shown = static_cast<char>(letter.character);
                ASSERT_NE(letter.image, nullptr) << "'" << shown << "'";
                EXPECT_EQ(baseLine(letter), onLine)
                    << "'" << shown << "' (letter " << letter.index << ") stands " << baseLine(letter) - onLine
                    << " pixels off the line (less: above it)";
                if (!RestsOnBaseLine(letter.character))
                    continue;
                const int32_t bottom = InkBottom(mApp.get(), letter);
                ASSERT_GE(bottom, 0) << "'" << shown << "' draws no ink";
                lowestInk = std::max(lowestInk, bottom);
                highestInk = std::min(highestInk, bottom);
                inkRows += std::string(" ") + shown + ":" + std::to_string(bottom - onLine);
            }
            // One row of play for round letters, which reach a little
            // below the line.
            EXPECT_LE(lowestInk - highestInk, 1) << "the ink ends this many rows below the line:" << inkRows;
        }
    }
    EXPECT_GE(lines, 10) << "the game's letter message lines";
}

} // namespace

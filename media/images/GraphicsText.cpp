// Text layout of the drawing context: colour escapes, justification and
// word wrap over the context's font.
//
// Escapes, read only while the context's colour-escape flag is on:
//   "^rrggbb^"  red, green and blue in hexadecimal (the alpha is kept); the
//               eighth character closes the escape and is not examined
//   "^oldclr^"  back to the colour the string started with
//   "^^"        one caret
#include <algorithm>
#include <cstdint>
#include <string>

#include "media/fonts/Font.h"
#include "media/images/Graphics.h"
#include "base/HexDigit.h"

namespace Zest {

namespace {

constexpr int32_t kEscapeLength = 8;

// The 0xRRGGBB value of the six characters after a caret.
uint32_t EscapeValue(const std::string& text, size_t at, uint32_t initialColor)
{
    if (text[at] == 'o')
        return text.compare(at, 6, "oldclr") == 0 ? initialColor : 0;
    // A character that is no hexadecimal digit counts as 0.
    uint32_t value = 0;
    for (size_t i = 0; i < 6; ++i)
        value = value * 16 + static_cast<uint32_t>(std::max(base::HexDigitValue(text[at + i]), 0));
    return value;
}

} // namespace

int32_t Graphics::DrawColoredString(const std::string& text, int32_t x, int32_t y, int32_t width,
                                    int32_t justification, bool draw, int32_t start, int32_t length,
                                    int32_t initialColor)
{
    if (mFont == nullptr)
        return 0;
    if (initialColor == -1)
        initialColor = static_cast<int32_t>(mColor.ToARGB());

    if (draw && (justification == 0 || justification == 1)) {
        int32_t measured = DrawColoredString(text, x, y, width, -1, false, start, length, initialColor);
        if (justification == 0)
            x += (width - measured) / 2;
        else
            x += width - measured;
    }

    const int32_t size = static_cast<int32_t>(text.size());
    if (start < 0)
        start = 0;
    if (start > size)
        start = size;
    int32_t end = length < 0 || length > size - start ? size : start + length;

    std::string run;
    int32_t offset = 0;
    int32_t i = start;
    while (i < end) {
        char c = text[static_cast<size_t>(i)];
        if (c != '^' || !mColorEscapes) {
            run += c;
            ++i;
            continue;
        }
        if (i + 1 < end && text[static_cast<size_t>(i) + 1] == '^') {
            run += '^';
            i += 2;
            continue;
        }
        // An escape cut short by the end ends the walk: nothing from the
        // caret on is drawn or measured.
        if (end - i < kEscapeLength)
            break;
        uint32_t value = EscapeValue(text, static_cast<size_t>(i) + 1, static_cast<uint32_t>(initialColor));
        if (draw) {
            DrawString(run, x + offset, y);
            mColor = Color(static_cast<int32_t>((value >> 16) & 0xFF), static_cast<int32_t>((value >> 8) & 0xFF),
                           static_cast<int32_t>(value & 0xFF), mColor.mAlpha);
        }
        offset += mFont->StringWidth(run);
        run.clear();
        i += kEscapeLength;
    }

    if (draw)
        DrawString(run, x + offset, y);
    return offset + mFont->StringWidth(run);
}

int32_t Graphics::DrawColoredStringPart(int32_t start, int32_t length, int32_t totalLength, const std::string& text,
                                        int32_t x, int32_t y, int32_t width, int32_t justification, int32_t color)
{
    if (static_cast<int64_t>(start) + length > totalLength)
        length = totalLength - start;
    if (length <= 0)
        return -1;
    return DrawColoredString(text, x, y, width, justification, true, start, length, color);
}

int32_t Graphics::DrawWrappedString(const Rect& rect, const std::string& text, int32_t lineSpacing,
                                    int32_t justification)
{
    if (mFont == nullptr)
        return 0;
    const Color savedColor = mColor;
    // Every line starts from the colour the text started with; opaque
    // colours lose their alpha byte so that opaque white is never taken for
    // -1 ("the current colour").
    uint32_t packed = mColor.ToARGB();
    if ((packed >> 24) == 0xFF)
        packed &= 0x00FFFFFF;
    const int32_t initialColor = static_cast<int32_t>(packed);

    int32_t lineY = mFont->GetAscent() - mFont->GetAscentPadding();
    if (lineSpacing == -1)
        lineSpacing = mFont->GetLineSpacing();

    const int32_t size = static_cast<int32_t>(text.size());
    int32_t lineStart = 0;
    int32_t lineWidth = 0;
    char prev = 0;
    int32_t breakAt = -1;
    bool lastWasNewline = false;

    int32_t i = 0;
    while (i < size) {
        char c = text[static_cast<size_t>(i)];
        lastWasNewline = c == '\n';
        const int32_t measured = i;  // where the line is cut if this overflows
        int32_t unit = 1;              // characters that must stay together

        if (c == '^' && mColorEscapes && i + 1 < size) {
            if (text[static_cast<size_t>(i) + 1] != '^') {
                i = i + kEscapeLength < size ? i + kEscapeLength : size;
                continue;
            }
            ++i;  // two carets measure as one
            unit = 2;
        }

        if (c == '\n') {
            breakAt = i;
            lineWidth = rect.mWidth + 1;
            ++i;
        } else {
            if (c == ' ')
                breakAt = i;
            lineWidth += mFont->CharWidthKern(c, prev);
            prev = c;
            ++i;
        }

        if (lineWidth <= rect.mWidth)
            continue;

        if (breakAt >= 0) {
            int32_t top = static_cast<int32_t>(static_cast<double>(mTransY) + rect.mY + lineY);
            if (top >= mClipRect.mY && top <= mClipRect.mY + mClipRect.mHeight + lineSpacing - 1)
                DrawColoredStringPart(lineStart, breakAt - lineStart, size, text, rect.mX, rect.mY + lineY,
                                      rect.mWidth, justification, initialColor);
            bool forced = text[static_cast<size_t>(breakAt)] == '\n';
            i = breakAt + 1;
            if (!forced) {
                while (i < size && text[static_cast<size_t>(i)] == ' ')
                    ++i;
            }
        } else {
            // A word longer than the line is cut before the character that
            // overflows, keeping at least one character per line.
            int32_t lineEnd = measured > lineStart ? measured : lineStart + unit;
            if (DrawColoredStringPart(lineStart, lineEnd - lineStart, size, text, rect.mX, rect.mY + lineY,
                                      rect.mWidth, justification, initialColor) < 0)
                break;
            i = lineEnd;
        }
        lineStart = i;
        lineY += lineSpacing;
        lineWidth = 0;
        prev = 0;
        breakAt = -1;
    }

    if (lineStart < size) {
        DrawColoredStringPart(lineStart, size - lineStart, size, text, rect.mX, rect.mY + lineY, rect.mWidth,
                              justification, initialColor);
        lineY += lineSpacing;
    } else if (lastWasNewline) {
        lineY += lineSpacing;
    }

    mColor = savedColor;
    return lineY - lineSpacing + mFont->GetDescent();
}

int32_t Graphics::MeasureWrappedString(const std::string& text, int32_t width, int32_t lineSpacing)
{
    Graphics measure(nullptr);
    measure.mFont = mFont;
    return measure.DrawWrappedString(Rect(0, 0, width, 0), text, lineSpacing, -1);
}

} // namespace Zest

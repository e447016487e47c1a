#pragma once
// The abstract font that the drawing context, the widgets and the game draw
// text with: metrics, string and character widths, and string drawing. The
// bitmap font and the system font derive from it.
#include <cstdint>
#include <string>

#include "media/Color.h"
#include "media/Rect.h"

namespace Zest {

class Graphics;

class Font {
public:
    Font() = default;
    Font(const Font& other) = default;
    Font& operator=(const Font&) = delete;
    virtual ~Font();

    virtual int32_t GetAscent();         // pixels above the base line
    virtual int32_t GetAscentPadding();
    virtual int32_t GetDescent();        // height minus ascent
    virtual int32_t GetHeight();
    virtual int32_t GetLineSpacingOffset();
    virtual int32_t GetLineSpacing();    // height plus line-spacing offset

    virtual int32_t StringWidth(const std::string& text);
    virtual int32_t CharWidth(char c);
    // Kerning against the previous character is the derived font's business.
    virtual int32_t CharWidthKern(char c, char prev);
    // Draws with the base line at y.
    virtual void DrawString(Graphics* g, int32_t x, int32_t y, const std::string& text, const Color& color,
                            const Rect& clipRect);
    virtual Font* Duplicate() = 0;

    int32_t mAscent = 0;
    int32_t mAscentPadding = 0;
    int32_t mHeight = 0;
    int32_t mLineSpacingOffset = 0;
};

} // namespace Zest

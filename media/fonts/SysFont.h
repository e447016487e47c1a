#pragma once
// A font of the system's font service: the framework's dialogs and widgets
// draw with it at the screen's resolution, and the resource manifest's
// "!sys:" fonts are made at 96 dots per inch. Measuring and both ways of
// drawing (straight onto a display surface, or rendered apart and copied
// onto a software image) go through the one platform renderer.
#include <cstdint>
#include <memory>
#include <string>

#include "media/fonts/Font.h"
#include "platform/SystemFont.h"

namespace Zest {

class ZestAppBase;

class SysFont : public Font {
public:
    // On the global application object, at 96 dots per inch, ANSI
    // character set.
    SysFont(const std::string& face, int32_t pointSize, bool bold = false, bool italic = false,
            bool underline = false);
    // At the screen's resolution; not bold, italic or underlined.
    SysFont(ZestAppBase* app, const std::string& face, int32_t pointSize, int32_t charSet);
    SysFont(const SysFont&) = delete;
    SysFont& operator=(const SysFont&) = delete;
    ~SysFont() override;

    int32_t StringWidth(const std::string& text) override;
    // Base line at y. On a display surface the text's top row is
    // y - ascent + 1, on a software image y - ascent.
    void DrawString(Graphics* g, int32_t x, int32_t y, const std::string& text, const Color& color,
                    const Rect& clipRect) override;
    // Same face and size; the shadow and simulated bold are not carried over.
    Font* Duplicate() override;

    std::unique_ptr<plat::SystemFont> mHFont;
    ZestAppBase* mApp = nullptr;
    bool mDrawShadow = false;    // a black copy one pixel right and down
    bool mSimulateBold = false;  // everything drawn again one pixel right

private:
    SysFont(ZestAppBase* app, const plat::FontDesc& desc, int32_t ascent, int32_t height);
    void CreateGdiFont(ZestAppBase* app, bool bold, const std::string& face, int32_t pointSize, int32_t charSet,
                       bool italic, bool underline, bool useScreenResolution);
    // The text and its shadow as the flags ask, with the cell's top-left
    // corner at (x, y).
    void RenderText(const plat::TextTarget& target, int32_t x, int32_t y, const std::string& text,
                    const Color& color, const plat::RectI& clip);
};

// One pixel of a text rendering rebuilt from the rendering on white (w) and
// the one on black (k), both 0xRRGGBB: the ARGB pixel that, laid over any
// background, gives what the text drew there.
uint32_t RebuildTextPixel(uint32_t onWhite, uint32_t onBlack);

} // namespace Zest

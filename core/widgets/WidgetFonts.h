#pragma once
// The default fonts of the ready-made widgets are system fonts, named by face,
// point size and character set. The system font is made by the font library,
// which registers its maker here when it starts; without a maker the widgets
// have no default font and draw no label text (a font set on a widget is
// used either way).
#include <cstdint>
#include <string>

namespace Zest {

class Font;

// Character sets as Windows numbers them.
enum : int32_t {
    ANSI_CHARSET = 0,
    DEFAULT_CHARSET = 1,
};

// Returns a new font the caller owns, or null.
using SystemFontMaker = Font* (*)(const std::string& face, int32_t pointSize, int32_t charSet);
void SetSystemFontMaker(SystemFontMaker maker);
SystemFontMaker GetSystemFontMaker();
Font* CreateSystemFont(const std::string& face, int32_t pointSize, int32_t charSet);

} // namespace Zest

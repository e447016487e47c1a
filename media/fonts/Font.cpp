/*
 * Supplies the defaults of a font: metrics come from the stored fields, text measures zero wide
 * and drawing does nothing until a derived font overrides them.
 */
#include "media/fonts/Font.h"

namespace Zest {

Font::~Font() = default;

int32_t Font::GetAscent()
{
    return mAscent;
}

int32_t Font::GetAscentPadding()
{
    return mAscentPadding;
}

int32_t Font::GetDescent()
{
    return mHeight - mAscent;
}

int32_t Font::GetHeight()
{
    return mHeight;
}

int32_t Font::GetLineSpacingOffset()
{
    return mLineSpacingOffset;
}

int32_t Font::GetLineSpacing()
{
    return mHeight + mLineSpacingOffset;
}

int32_t Font::StringWidth(const std::string&)
{
    return 0;
}

// Goes through the virtual StringWidth, so overriding that one also changes CharWidth and
// CharWidthKern.
int32_t Font::CharWidth(char c)
{
    return StringWidth(std::string(1, c));
}

int32_t Font::CharWidthKern(char c, char)
{
    return CharWidth(c);
}

void Font::DrawString(Graphics*, int32_t, int32_t, const std::string&, const Color&, const Rect&) {}

} // namespace Zest

/*
 * Resolves a text object's font name once on load, then draws its string wrapped into the object's
 * rectangle while it is visible, non-empty and has a font.
 */
#include "game/ui/Text.h"

#include "media/images/Graphics.h"
#include "world/ResourceIds.h"

Zest::Font* LytFontByName(const std::string& name)
{
    return ResourceFont(ResourceIdByName(name.c_str()));
}

void sText::OnLoaded()
{
    mFont = LytFontByName(mFontName);
}

void sText::Draw(Zest::Graphics* g)
{
    if (!mVisible || mText.empty() || mFont == nullptr)
        return;
    g->SetFont(mFont);
    g->SetColor(mColor);
    g->DrawWrappedString(Zest::Rect(mX, mY, mWidth, mHeight), mText, mLineSpacing, mAlign);
}

#pragma once
// A text object of a layout item: a text-table entry drawn word-wrapped
// into the object's rectangle in a font of the game's resource table.
#include <string>

#include "game/ui/Object.h"
#include "media/Color.h"

namespace Zest {
class Font;
}

class sText : public sObject {
public:
    // Resolves the font name; a name the resource table lacks leaves the
    // font unset and the text undrawn.
    void OnLoaded() override;
    void Draw(Zest::Graphics* g) override;
    virtual void SetFont(Zest::Font* font) { mFont = font; }

    std::string mText;
    std::string mFontName;
    // Every text of the game's file gives both; without them a text is
    // left-aligned (-1) in the font's own spacing (-1).
    int32_t mAlign = -1;
    int32_t mLineSpacing = -1;
    Zest::Color mColor = Zest::Color(0, 0, 0, 255);
    Zest::Font* mFont = nullptr;
};

// The font of a resource-table name; null for a name the table lacks.
Zest::Font* LytFontByName(const std::string& name);

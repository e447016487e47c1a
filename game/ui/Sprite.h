#pragma once
// A picture object of a layout item. Its image belongs to the layout file's
// resource table, which counts the sprites that use it.
//
// Drawing runs the pre-draw callbacks, the draw function and the post-draw
// callbacks in turn; the callbacks switch Graphics state (tint, additive
// mode) on and off around the draw, so a sprite's looks come from its
// properties without a class per look.
#include <vector>

#include "game/ui/Object.h"
#include "media/Color.h"
#include "media/Rect.h"

namespace Zest {
class Image;
}

class sSprite;
using SpriteDrawFn = void (*)(sSprite* sprite, Zest::Graphics* g);

class sSprite : public sObject {
public:
    void Draw(Zest::Graphics* g) override;
    virtual void PreDraw(Zest::Graphics* g);
    virtual void PostDraw(Zest::Graphics* g);

    // Adds the tint pair unless it is already there.
    void EnableTint();

    Zest::Image* mImage = nullptr;
    Zest::Color mColor = Zest::Color(0, 0, 0, 255);
    std::vector<SpriteDrawFn> mPreDraw;
    SpriteDrawFn mDrawFn = nullptr;
    std::vector<SpriteDrawFn> mPostDraw;
};

// The sprite callbacks. The tint pair modulates images by the sprite's
// colour; the additive pair adds them to what is below.
void BeginTint(sSprite* sprite, Zest::Graphics* g);
void EndTint(sSprite* sprite, Zest::Graphics* g);
void BeginAdditive(sSprite* sprite, Zest::Graphics* g);
void EndAdditive(sSprite* sprite, Zest::Graphics* g);

// The whole image stretched over the sprite's rectangle; a negative width
// or height mirrors it across the same area. Under a scaled Graphics the
// rectangle is scaled about the scale origin, its corner rounded down and
// its size up, so scaled neighbours leave no gap.
void DrawSpriteStretched(sSprite* sprite, Zest::Graphics* g);
// The destination rectangle DrawSpriteStretched draws into; buttons draw
// their state cels into the same one.
Zest::Rect SpriteDestRect(const sObject* object, const Zest::Graphics* g);

/*
 * Draws a sprite by running its pre-draw callbacks, its draw function and its post-draw callbacks
 * over one Graphics. The Begin and End callbacks switch tint or blend state on that shared
 * Graphics, so each Begin in the first list needs its End in the second, or the state leaks into
 * whatever is drawn next. DrawSpriteStretched is a draw function for this scheme and takes its
 * target area from SpriteDestRect.
 */
#include "game/ui/Sprite.h"

#include <algorithm>
#include <cmath>

#include "media/images/Graphics.h"
#include "media/images/Image.h"

void sSprite::Draw(Zest::Graphics* g)
{
    if (!mVisible || mImage == nullptr || mDrawFn == nullptr)
        return;
    PreDraw(g);
    mDrawFn(this, g);
    PostDraw(g);
}

void sSprite::PreDraw(Zest::Graphics* g)
{
    for (SpriteDrawFn callback : mPreDraw)
        callback(this, g);
}

void sSprite::PostDraw(Zest::Graphics* g)
{
    for (SpriteDrawFn callback : mPostDraw)
        callback(this, g);
}

void sSprite::EnableTint()
{
    // Searching the pre-draw list alone is enough here, because the two halves of the pair are
    // pushed together.
    if (std::find(mPreDraw.begin(), mPreDraw.end(), &BeginTint) != mPreDraw.end())
        return;
    mPreDraw.push_back(&BeginTint);
    mPostDraw.push_back(&EndTint);
}

void BeginTint(sSprite* sprite, Zest::Graphics* g)
{
    g->SetTintImages(true);
    g->SetColor(sprite->mColor);
}

void EndTint(sSprite* /*sprite*/, Zest::Graphics* g)
{
    g->SetTintImages(false);
}

void BeginAdditive(sSprite* /*sprite*/, Zest::Graphics* g)
{
    g->SetDrawMode(Zest::DRAWMODE_ADDITIVE);
}

void EndAdditive(sSprite* /*sprite*/, Zest::Graphics* g)
{
    g->SetDrawMode(Zest::DRAWMODE_NORMAL);
}

Zest::Rect SpriteDestRect(const sObject* object, const Zest::Graphics* g)
{
    // The size keeps its sign, which carries the mirroring: x 100 with width -40 gives left 140
    // and width -40.
    int32_t left = object->mX;
    int32_t top = object->mY;
    int32_t width = object->mWidth;
    int32_t height = object->mHeight;
    // A negative size keeps the area and mirrors: the corner moves to the
    // other end.
    if (width < 0)
        left += -width;
    if (height < 0)
        top += -height;
    if (g->mScaleX != 1.0f || g->mScaleY != 1.0f) {
        // With origin 100 and scale 1.5, a left of 111 becomes floor(16.5) + 100 = 116, and a
        // width of 5 becomes ceil(7.5) = 8.
        left = static_cast<int32_t>(std::floor((static_cast<float>(left) - g->mScaleOrigX) * g->mScaleX) +
                                    g->mScaleOrigX);
        top = static_cast<int32_t>(std::floor((static_cast<float>(top) - g->mScaleOrigY) * g->mScaleY) +
                                   g->mScaleOrigY);
        width = static_cast<int32_t>(std::ceil(static_cast<float>(width) * g->mScaleX));
        height = static_cast<int32_t>(std::ceil(static_cast<float>(height) * g->mScaleY));
    }
    return Zest::Rect(left, top, width, height);
}

void DrawSpriteStretched(sSprite* sprite, Zest::Graphics* g)
{
    Zest::Image* image = sprite->mImage;
    g->DrawImageStretched(image, SpriteDestRect(sprite, g), Zest::Rect(0, 0, image->GetWidth(), image->GetHeight()));
}

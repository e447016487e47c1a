// The GL device's other surfaces: memory alone, and how memory reads a
// surface whose picture may be on the card.
#include "platform/gl/GlInternal.h"

namespace plat {

Surface* GlUnwrap(Surface* surface, const RectI* rect)
{
    if (auto* target = dynamic_cast<GlTargetSurface*>(surface)) {
        if (rect != nullptr)
            target->CopyRectToMemory(target->ToSurfaceSpace(*rect));
        else
            target->CopyToMemory();
        return target->Inner();
    }
    if (auto* texture = dynamic_cast<GlTextureSurface*>(surface))
        return texture->Inner();
    return surface;
}

SurfaceResult GlMemorySurface::Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                                   const BltFx* fx)
{
    auto* card = dynamic_cast<GlTargetSurface*>(src);
    if (card != nullptr && !card->ReachableFromThisThread())
        return DDERR_SURFACEBUSY_;
    Surface* from = src == this ? mInner.get() : GlUnwrap(src, srcRect);
    return mInner->Blt(dstRect, from, srcRect, flags, fx);
}

} // namespace plat

#pragma once
// What fonts and the resource manager need of the display's surface image
// (a MemoryImage that can keep its pixels in a display surface). By default
// the hooks are the surface image's own (display/surface/DDImage.h), which
// answer false for every other image; tests put stand-ins in their place,
// and empty hooks treat no image as a surface image.
#include <functional>

#include "platform/surface/Surface.h"

namespace Zest {

class Image;

struct DisplayImageHooks {
    // Whether the image already holds its display surface.
    bool (*mHasSurface)(Image* image) = nullptr;
    // Asks the image to keep its pixels in a display surface once its load
    // options are applied.
    void (*mRequestSurface)(Image* image) = nullptr;
    // Text drawn straight onto a surface image. False when the image is not
    // a surface image (or has no surface): the caller draws another way.
    // Otherwise the hook leaves any lock of the image's own, ends a pending
    // 3-D scene when the image is the 3-D screen, locks the whole surface
    // and calls draw with it, then drops the image's memory copies (the
    // surface now holds the only up-to-date pixels) and restores the lock
    // state; a surface that cannot be locked draws nothing but still
    // answers true.
    bool (*mDrawOnSurface)(Image* image, const std::function<void(const plat::SurfaceDesc& locked)>& draw) = nullptr;
};

void SetDisplayImageHooks(const DisplayImageHooks& hooks);
const DisplayImageHooks& GetDisplayImageHooks();

} // namespace Zest

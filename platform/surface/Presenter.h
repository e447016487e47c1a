#pragma once
// Where the primary surface's picture is shown: a back end's window, the
// GL device's framebuffer, or nowhere (headless).
#include "platform/surface/Surface.h"

#include <cstdint>

namespace plat {

// Shows the primary's picture somewhere; called after every change to it.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void Present(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                         const PixelFormat& format) = 0;
};

} // namespace plat

#pragma once
// The screen a surface back end adds to the memory surfaces both back ends
// share: the desktop's format, the monitor's frequency, how a display mode
// is set, and where the primary's picture goes.
#include "platform/surface/Presenter.h"
#include "platform/surface/Surface.h"

#include <cstdint>
#include <memory>
#include <mutex>

namespace plat {

// The one screen that every device of a library shares. Devices keep it alive
// with a shared pointer, so a device may outlive its library.
class ScreenBackEnd {
public:
    virtual ~ScreenBackEnd() = default;

    virtual PixelFormat DesktopFormat() const = 0;
    // The format of a display mode: the desktop's when the bit counts agree,
    // else the usual layout of that bit count.
    PixelFormat ModeFormat(int32_t bitsPerPixel) const;
    // Null when the window has nothing to show a picture in.
    virtual std::unique_ptr<Presenter> CreatePresenter(WindowHandle window) = 0;
    virtual SurfaceResult ApplyDisplayMode(WindowHandle window, int32_t width, int32_t height,
                                           int32_t bitsPerPixel) = 0;
    virtual void RestoreDisplayMode(WindowHandle window) = 0;
    virtual SurfaceResult MonitorFrequency(WindowHandle window, uint32_t& hertz) = 0;

    // Who holds the screen exclusively and the display mode it set.
    struct ModeState {
        const void* owner = nullptr;
        WindowHandle window = nullptr;
        bool modeSet = false;
        int32_t width = 0;
        int32_t height = 0;
        int32_t bitsPerPixel = 0;
    };
    ModeState GetModeState() const;
    // DDERR_EXCLUSIVEMODEALREADYSET_ while another device holds the screen.
    SurfaceResult TakeExclusive(const void* owner, WindowHandle window);
    // Gives the screen back, restoring the desktop's mode when one was set.
    void ReleaseExclusive(const void* owner);
    SurfaceResult SetMode(const void* owner, int32_t width, int32_t height, int32_t bitsPerPixel);
    // DDERR_NOEXCLUSIVEMODE_ unless the owner holds the screen.
    SurfaceResult RestoreMode(const void* owner);

private:
    mutable std::mutex mModeMutex;
    ModeState mMode;
};

} // namespace plat

#pragma once
// What both surface back ends share: memory surfaces and the device that
// makes them. A back end adds only its screen: the desktop's format, the
// monitor's frequency, how a display mode is set, and where the primary's
// picture goes.
#include "platform/Surface.h"

#include <cstring>
#include <memory>
#include <mutex>

namespace plat {

// The source pixel a stretched pixel takes, counted from the start of each
// span: the one under the destination pixel's centre. A graphics card's
// nearest-pixel copy follows the same rule, so every stretch, in memory or
// on the card, gives the same picture.
inline int32_t NearestSource(int64_t destOffset, int64_t sourceSpan, int64_t destSpan)
{
    return static_cast<int32_t>((2 * destOffset + 1) * sourceSpan / (2 * destSpan));
}

// The rows of a nearest-pixel stretch: destination rows [first, last) of a
// span that starts at destStart take their source rows from a span that
// starts at sourceStart. fillRow(row, sourceRow) writes a row anew; a row
// that takes the same source row as the one above it is a copy of that row.
template <class RowAt, class FillRow>
void StretchRowsNearest(int32_t first, int32_t last, int64_t destStart, int64_t destSpan, int32_t sourceStart,
                        int64_t sourceSpan, size_t rowBytes, RowAt rowAt, FillRow fillRow)
{
    int32_t previousSy = -1;
    const uint8_t* previousRow = nullptr;
    for (int32_t y = first; y < last; ++y) {
        const int32_t sy = sourceStart + NearestSource(y - destStart, sourceSpan, destSpan);
        uint8_t* row = rowAt(y);
        if (sy == previousSy) {
            std::memcpy(row, previousRow, rowBytes);
            continue;
        }
        fillRow(row, sy);
        previousSy = sy;
        previousRow = row;
    }
}

// Shows the primary's picture somewhere; called after every change to it.
class Presenter {
public:
    virtual ~Presenter() = default;
    virtual void Present(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                         const PixelFormat& format) = 0;
};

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

std::shared_ptr<SurfaceDevice> CreateSoftwareDevice(std::shared_ptr<ScreenBackEnd> screen);

// The 3-D side every software device offers (platform/device3d/Device3DSoftware.cpp).
std::shared_ptr<Direct3D> CreateSoftwareDirect3D();
// Whether the test configuration makes the named call fail.
bool Device3DCallFails(const char* name);
// The device draws the usual state combinations through specialised span
// loops; tests turn them off to compare with the general path.
void SetDevice3DFastPaths(bool enabled);
// Where the processor has AVX2 the fast paths' rows go eight pixels at a
// time; tests turn that off to compare with the four-pixel rows, and ask
// whether there is anything to compare.
void SetDevice3DWideRows(bool enabled);
bool Device3DWideRowsAvailable();

} // namespace plat

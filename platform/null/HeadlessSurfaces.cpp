// Surfaces without a screen: the desktop is a format and a size, the monitor
// a fixed frequency, a display mode a record, and the primary's picture is
// kept as the last presented frame for tests to read.
#include "platform/surface/SoftwareDevice.h"

#include <atomic>
#include <cstring>

namespace plat {
namespace {

constexpr uint32_t kDefaultMonitorHertz = 60;

// The last frame, shared by the library and every presenter it made.
struct FrameStore {
    // Held for the whole copy in Present and in GetLastFrame, so a reader does not get half of one
    // frame and half of the next.
    mutable std::mutex mutex;
    PresentedFrame frame;
};

// Copies each presented picture into the shared store. Its shared pointer keeps the store alive
// even if the library that made it goes first.
class HeadlessPresenter final : public Presenter {
public:
    explicit HeadlessPresenter(std::shared_ptr<FrameStore> store) : mStore(std::move(store)) {}

    void Present(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                 const PixelFormat& format) override
    {
        // The bytes of one row without padding: 640 pixels of 4 bytes give 2560, whatever the
        // pitch. The stored frame is packed this way, so its readers step by this length and not
        // by the source's pitch.
        size_t row = static_cast<size_t>(width) * static_cast<size_t>(BytesPerPixel(format));
        std::lock_guard<std::mutex> guard(mStore->mutex);
        PresentedFrame& f = mStore->frame;
        f.width = width;
        f.height = height;
        f.format = format;
        f.pixels.resize(row * static_cast<size_t>(height));
        for (int32_t y = 0; y < height; ++y)
            std::memcpy(f.pixels.data() + row * y, pixels + static_cast<size_t>(pitch) * y, row);
        // Lets a test tell a repeated present of the same picture from none.
        ++f.presentCount;
    }

private:
    std::shared_ptr<FrameStore> mStore;
};

class HeadlessScreen final : public ScreenBackEnd {
public:
    PixelFormat DesktopFormat() const override
    {
        std::lock_guard<std::mutex> guard(mMutex);
        return mDesktopFormat;
    }

    void SetDesktopFormat(const PixelFormat& format)
    {
        std::lock_guard<std::mutex> guard(mMutex);
        mDesktopFormat = format;
    }

    std::unique_ptr<Presenter> CreatePresenter(WindowHandle) override
    {
        // All presenters of this screen write to one store, so the last frame is that of whichever
        // presented last, for any window.
        return std::make_unique<HeadlessPresenter>(mFrames);
    }

    // Any mode is accepted, as there is no monitor to refuse it. GetDisplayMode reads the mode
    // from the base class's state, not from here.
    SurfaceResult ApplyDisplayMode(WindowHandle, int32_t, int32_t, int32_t) override { return DD_OK_; }
    void RestoreDisplayMode(WindowHandle) override {}

    SurfaceResult MonitorFrequency(WindowHandle, uint32_t& hertz) override
    {
        hertz = mHertz.load();
        return DD_OK_;
    }

    std::shared_ptr<FrameStore> mFrames = std::make_shared<FrameStore>();
    // Written directly by the library's SetMonitorFrequency and read by MonitorFrequency; being
    // atomic, it needs no mutex.
    std::atomic<uint32_t> mHertz{kDefaultMonitorHertz};

private:
    // Guards mDesktopFormat, a structure that could otherwise be read half changed; mutable
    // because DesktopFormat is const.
    mutable std::mutex mMutex;
    PixelFormat mDesktopFormat = kFormatX8R8G8B8;
};

class HeadlessSurfaces final : public HeadlessSurfaceLibrary {
public:
    bool HasCreateDeviceEx() const override { return true; }

    // Does the same as CreateDevice: each call makes a new device, but all of them share this
    // library's one screen, and with it the desktop format, frequency and frames.
    SurfaceResult CreateDeviceEx(std::shared_ptr<SurfaceDevice>& out) override
    {
        out = CreateSoftwareDevice(mScreen);
        return DD_OK_;
    }

    SurfaceResult CreateDevice(std::shared_ptr<SurfaceDevice>& out) override
    {
        out = CreateSoftwareDevice(mScreen);
        return DD_OK_;
    }

    void SetDesktopFormat(const PixelFormat& format) override { mScreen->SetDesktopFormat(format); }
    PixelFormat GetDesktopFormat() const override { return mScreen->DesktopFormat(); }
    void SetMonitorFrequency(uint32_t hertz) override { mScreen->mHertz = hertz; }

    // Returns a copy made under the lock, so later presents do not alter what the caller holds.
    // Before the first present it is a default frame.
    PresentedFrame GetLastFrame() const override
    {
        std::lock_guard<std::mutex> guard(mScreen->mFrames->mutex);
        return mScreen->mFrames->frame;
    }

    bool GetDisplayMode(int32_t& width, int32_t& height, int32_t& bitsPerPixel) const override
    {
        // While no mode is set the answer is false and the three outputs stay untouched.
        ScreenBackEnd::ModeState mode = mScreen->GetModeState();
        if (!mode.modeSet)
            return false;
        width = mode.width;
        height = mode.height;
        bitsPerPixel = mode.bitsPerPixel;
        return true;
    }

private:
    std::shared_ptr<HeadlessScreen> mScreen = std::make_shared<HeadlessScreen>();
};

} // namespace

std::unique_ptr<HeadlessSurfaceLibrary> CreateHeadlessSurfaceLibrary()
{
    return std::make_unique<HeadlessSurfaces>();
}

} // namespace plat

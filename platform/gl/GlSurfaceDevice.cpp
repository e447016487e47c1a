// The GL device's surface device: the software device's surfaces, with the
// frame's surfaces and the textures kept on the card too, the GL present in
// the window, and the GL device as its 3-D side.
#include "platform/gl/GlDevice3D.h"
#include "platform/gl/GlInternal.h"
#include "platform/surface/SoftwareDevice.h"
#include "platform/device3d/Device3DTestHooks.h"

#include "platform/window/WindowCommon.h"

#include <cstring>
#include <utility>

namespace plat {

namespace {

SDL_Window* NativeWindowOf(WindowHandle window)
{
    if (window == nullptr || !GetWindowSystem().IsWindow(window))
        return nullptr;
    return static_cast<SDL_Window*>(window->native);
}

// The SDL screen with the GL present in place of the SDL renderer's.
class GlScreen final : public ScreenBackEnd {
public:
    GlScreen(std::shared_ptr<ScreenBackEnd> screen, GlContext* gl) : mScreen(std::move(screen)), mGl(gl) {}

    PixelFormat DesktopFormat() const override { return mScreen->DesktopFormat(); }
    std::unique_ptr<Presenter> CreatePresenter(WindowHandle window) override
    {
        SDL_Window* native = NativeWindowOf(window);
        if (native == nullptr || !(SDL_GetWindowFlags(native) & SDL_WINDOW_OPENGL))
            return mScreen->CreatePresenter(window);
        return CreateGlPresenter(native, mGl, mLastPresenter);
    }
    // The GL presenter made for the primary just made, if it was one.
    GlCardPresenter* TakeLastPresenter() { return std::exchange(mLastPresenter, nullptr); }
    SurfaceResult ApplyDisplayMode(WindowHandle window, int32_t width, int32_t height, int32_t bitsPerPixel) override
    {
        return mScreen->ApplyDisplayMode(window, width, height, bitsPerPixel);
    }
    void RestoreDisplayMode(WindowHandle window) override { mScreen->RestoreDisplayMode(window); }
    SurfaceResult MonitorFrequency(WindowHandle window, uint32_t& hertz) override
    {
        return mScreen->MonitorFrequency(window, hertz);
    }

private:
    std::shared_ptr<ScreenBackEnd> mScreen;
    GlContext* mGl;
    GlCardPresenter* mLastPresenter = nullptr;
};

// The software device's surfaces, with render targets and textures kept on
// the card too, and the GL device as its 3-D side.
class GlSurfaceDevice final : public SurfaceDevice, public std::enable_shared_from_this<GlSurfaceDevice> {
public:
    GlSurfaceDevice(std::shared_ptr<SurfaceDevice> inner, std::shared_ptr<GlScreen> screen, GlContext* gl)
        : mInner(std::move(inner)), mScreen(std::move(screen)), mGl(gl)
    {
    }

    bool HardwareFailed(std::string& reason) override
    {
        if (!mGl->Failed())
            return false;
        reason = mGl->FailureReason();
        return true;
    }

    SurfaceResult QueryInterface(DeviceInterface, std::shared_ptr<SurfaceDevice>& out) override
    {
        out = shared_from_this();
        return DD_OK_;
    }
    SurfaceResult SetCooperativeLevel(WindowHandle window, uint32_t flags) override
    {
        return mInner->SetCooperativeLevel(window, flags);
    }
    SurfaceResult SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) override
    {
        return mInner->SetDisplayMode(width, height, bitsPerPixel);
    }
    SurfaceResult RestoreDisplayMode() override { return mInner->RestoreDisplayMode(); }

    SurfaceResult CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out) override
    {
        std::shared_ptr<Surface> made;
        mScreen->TakeLastPresenter();
        SurfaceResult result = mInner->CreateSurface(desc, made);
        GlCardPresenter* presenter = mScreen->TakeLastPresenter();
        if (SurfaceFailed(result) || !made) {
            out = std::move(made);
            return result;
        }
        // The primary keeps its picture on the card where the window shows
        // it through GL, as do the surfaces the frame is drawn and composed
        // in; other surfaces read from those only the part they take.
        if (desc.caps & DDSCAPS_PRIMARYSURFACE_) {
            if (presenter != nullptr)
                out = std::make_shared<GlTargetSurface>(std::move(made), mGl, presenter);
            else
                out = std::move(made);
        } else if (desc.caps & (DDSCAPS_3DDEVICE_ | DDSCAPS_VIDEOMEMORY_))
            out = std::make_shared<GlTargetSurface>(std::move(made), mGl);
        else if (desc.caps & DDSCAPS_TEXTURE_)
            out = std::make_shared<GlTextureSurface>(std::move(made), mGl);
        else
            out = std::make_shared<GlMemorySurface>(std::move(made), mGl);
        return result;
    }

    SurfaceResult CreateClipper(uint32_t flags, std::shared_ptr<Clipper>& out) override
    {
        return mInner->CreateClipper(flags, out);
    }
    SurfaceResult GetMonitorFrequency(uint32_t& hertz) override { return mInner->GetMonitorFrequency(hertz); }
    SurfaceResult FlipToGDISurface() override { return mInner->FlipToGDISurface(); }
    SurfaceResult GetAvailableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) override
    {
        return mInner->GetAvailableVidMem(caps, total, free);
    }

    // The card as its driver names itself; the identifier follows the
    // driver's strings, so another card or driver is tested anew.
    SurfaceResult GetDeviceIdentifier(DeviceIdentifier& out, uint32_t) override
    {
        out.driver = mGl->driverPath;
        out.description = "OpenGL: " + mGl->renderer;
        std::string identity = mGl->vendor + "|" + mGl->renderer + "|" + mGl->version;
        uint64_t a = 1469598103934665603ull;
        uint64_t b = 1099511628211ull;
        for (unsigned char c : identity) {
            a = (a ^ c) * 1099511628211ull;
            b = (b + c) * 6364136223846793005ull + 1442695040888963407ull;
        }
        std::memcpy(out.guid, &a, 8);
        std::memcpy(out.guid + 8, &b, 8);
        return DD_OK_;
    }

    SurfaceResult CreatePalette(uint32_t caps, const PaletteEntry* entries, std::shared_ptr<Palette>& out) override
    {
        out.reset();
        if (Device3DCallFails("CreatePalette"))
            return DDERR_GENERIC_;
        out = CreateMemoryPalette(caps, entries);
        return DD_OK_;
    }

    SurfaceResult GetDirect3D(std::shared_ptr<Direct3D>& out) override
    {
        out.reset();
        if (Device3DCallFails("QueryDirect3D"))
            return DDERR_GENERIC_;
        out = CreateGlDirect3D(mGl);
        return DD_OK_;
    }

private:
    std::shared_ptr<SurfaceDevice> mInner;
    std::shared_ptr<GlScreen> mScreen;
    GlContext* mGl;
};

} // namespace

std::shared_ptr<SurfaceDevice> CreateGlSurfaceDevice(std::shared_ptr<ScreenBackEnd> screen)
{
    GlContext* gl = GlContext::Get();
    if (gl == nullptr)
        return nullptr;
    gl->ClearFailure();
    auto glScreen = std::make_shared<GlScreen>(std::move(screen), gl);
    return std::make_shared<GlSurfaceDevice>(CreateSoftwareDevice(glScreen), glScreen, gl);
}

} // namespace plat

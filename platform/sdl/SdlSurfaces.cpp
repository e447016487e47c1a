// Surfaces shown in SDL windows. The primary's picture is scaled into the
// window's own pixels in one pass, its aspect kept by the one letterbox rule;
// a full-screen display mode is a window over the whole screen showing the
// mode's picture that way.
#include "platform/device3d/Device3D.h"
#include "platform/surface/SoftwareDevice.h"
#include "platform/surface/StretchRule.h"
#include "platform/window/WindowCommon.h"
#include "platform/gl/GlDevice3D.h"
#include "platform/sdl/SdlPresenter.h"
#include "platform/sdl/SdlWindowManager.h"
#include "platform/surface/WindowPixels.h"

#include <SDL.h>

#include <string>
#include <thread>
#include <vector>

namespace plat {
namespace {

// The SDL window behind a handle of the SDL window system, or null.
SDL_Window* NativeWindow(WindowHandle window)
{
    if (window == nullptr || !GetWindowSystem().IsWindow(window))
        return nullptr;
    return static_cast<SDL_Window*>(window->native);
}

// SDL draws only from the thread that made the window's surface or
// renderer. A picture changed on another thread (the cursor thread moving
// the cursor) is shown with the next present on that thread.
//
// The picture goes straight into the window's own pixels (SDL's window
// surface, shared memory with the X server where there is one), scaled there
// in one pass by the nearest-pixel rule. The bars beside it are made black
// when the window's pixels are new (a new window, another size, another
// picture size); nothing else writes there. The whole window is sent each
// time, so a window uncovered gets its bars back with the next picture.
// A window that already has a renderer is drawn through it instead.
class SdlPresenter final : public Presenter {
public:
    explicit SdlPresenter(SDL_Window* window)
        : mWindow(window), mWindowId(SDL_GetWindowID(window)), mThread(std::this_thread::get_id())
    {
        mRenderer = SDL_GetRenderer(window);
        if (mRenderer == nullptr) {
            // SDL would otherwise make the window's pixels a texture of a GL
            // renderer: on a processor's GL that is two more copies of every
            // frame, and on a card a round trip through it.
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (SDL_GetWindowSurface(window) != nullptr) {
                mDirect = true;
                SDL_SetWindowData(window, kWindowSurfaceKey, this);
                return;
            }
            // A window without GL, or whose GL failed, is never drawn through
            // GL: SDL's software renderer writes the window's own pixels.
            std::string reason;
            bool withoutGl = !(SDL_GetWindowFlags(window) & SDL_WINDOW_OPENGL) || GlDeviceFailed(reason);
            mRenderer = SDL_CreateRenderer(window, -1, withoutGl ? SDL_RENDERER_SOFTWARE : 0);
            mOwnsRenderer = mRenderer != nullptr;
        }
    }

    ~SdlPresenter() override
    {
        // A window destroyed first took its renderer and textures with it.
        if (SDL_GetWindowFromID(mWindowId) != mWindow)
            return;
        if (mDirect && SDL_GetWindowData(mWindow, kWindowSurfaceKey) == this)
            SDL_SetWindowData(mWindow, kWindowSurfaceKey, nullptr);
        if (mTexture)
            SDL_DestroyTexture(mTexture);
        if (mOwnsRenderer)
            SDL_DestroyRenderer(mRenderer);
    }

    // Whether the window's pixels are the picture a presenter last showed
    // there, readable after the present.
    static bool ShowsInWindowSurface(SDL_Window* window) { return SDL_GetWindowData(window, kWindowSurfaceKey); }

    void Present(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                 const PixelFormat& format) override
    {
        // The window goes with its renderer; a picture still shown after
        // that (before the display starts anew) has nowhere to go.
        if ((mRenderer == nullptr && !mDirect) || std::this_thread::get_id() != mThread ||
            SDL_GetWindowFromID(mWindowId) != mWindow)
            return;
        if (mDirect)
            PresentDirect(pixels, pitch, width, height, format);
        else
            PresentByRenderer(pixels, pitch, width, height, format);
    }

private:
    static constexpr const char* kWindowSurfaceKey = "catgame.window-surface";

    void PresentDirect(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                       const PixelFormat& format)
    {
        SDL_Surface* surface = SDL_GetWindowSurface(mWindow);
        if (surface == nullptr || surface->w <= 0 || surface->h <= 0 || width <= 0 || height <= 0)
            return;
        if (width != mWidth || height != mHeight) {
            mWidth = width;
            mHeight = height;
            mNewBars = true;
            SetWindowPictureSize(mWindow, width, height);
        }
        if (surface != mSurface || surface->w != mSurfaceWidth || surface->h != mSurfaceHeight ||
            surface->format->format != mSurfaceFormat) {
            mSurface = surface;
            mSurfaceWidth = surface->w;
            mSurfaceHeight = surface->h;
            mSurfaceFormat = surface->format->format;
            mNewBars = true;
            mConverterFor = PixelFormat{};
        }
        if (!(mConverterFor == format)) {
            mConverterFor = format;
            const SDL_PixelFormat& to = *surface->format;
            mConverts = mWriter.Init(format, WindowPixelLayout{to.BytesPerPixel, to.Rmask, to.Gmask, to.Bmask});
        }
        if (!mConverts)
            return;
        const PictureRect shown = LetterboxRect(surface->w, surface->h, width, height);
        if (shown.width <= 0 || shown.height <= 0)
            return;
        if (mNewBars) {
            mNewBars = false;
            SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        }
        mWriter.Write(static_cast<uint8_t*>(surface->pixels), surface->pitch, shown, pixels, pitch, width, height);
        SDL_UpdateWindowSurface(mWindow);
    }

    void PresentByRenderer(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                           const PixelFormat& format)
    {
        Uint32 sdlFormat = SDL_MasksToPixelFormatEnum(static_cast<int>(format.bitCount), format.redMask,
                                                      format.greenMask, format.blueMask, format.alphaMask);
        if (sdlFormat == SDL_PIXELFORMAT_UNKNOWN)
            return;
        if (mTexture == nullptr || width != mWidth || height != mHeight || sdlFormat != mFormat) {
            if (mTexture)
                SDL_DestroyTexture(mTexture);
            mTexture = SDL_CreateTexture(mRenderer, sdlFormat, SDL_TEXTUREACCESS_STREAMING, width, height);
            if (mTexture == nullptr)
                return;
            mWidth = width;
            mHeight = height;
            mFormat = sdlFormat;
            SetWindowPictureSize(mWindow, width, height);
        }
        SDL_UpdateTexture(mTexture, nullptr, pixels, pitch);
        SDL_SetRenderDrawColor(mRenderer, 0, 0, 0, 255);
        SDL_RenderClear(mRenderer);
        // Placed by the letterbox rule that maps the pointer back, not by
        // SDL's logical size: that would scale the mouse events a second
        // time on top of our own mapping.
        int outputWidth = 0, outputHeight = 0;
        if (SDL_GetRendererOutputSize(mRenderer, &outputWidth, &outputHeight) == 0 && outputWidth > 0 &&
            outputHeight > 0) {
            const PictureRect shown = LetterboxRect(outputWidth, outputHeight, width, height);
            const SDL_Rect to{shown.x, shown.y, shown.width, shown.height};
            SDL_RenderCopy(mRenderer, mTexture, nullptr, &to);
        }
        SDL_RenderPresent(mRenderer);
    }

    SDL_Window* mWindow;
    Uint32 mWindowId;
    std::thread::id mThread;
    SDL_Renderer* mRenderer = nullptr;
    bool mOwnsRenderer = false;
    SDL_Texture* mTexture = nullptr;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    Uint32 mFormat = SDL_PIXELFORMAT_UNKNOWN;

    // The window's own pixels.
    bool mDirect = false;
    bool mNewBars = true;
    SDL_Surface* mSurface = nullptr;
    int mSurfaceWidth = 0;
    int mSurfaceHeight = 0;
    Uint32 mSurfaceFormat = SDL_PIXELFORMAT_UNKNOWN;
    PixelFormat mConverterFor{};  // the format mWriter was made ready for
    bool mConverts = false;
    WindowPictureWriter mWriter;
};

class SdlScreen final : public ScreenBackEnd {
public:
    PixelFormat DesktopFormat() const override
    {
        SDL_DisplayMode mode;
        if (SDL_GetDesktopDisplayMode(0, &mode) != 0)
            return kFormatX8R8G8B8;
        switch (SDL_BYTESPERPIXEL(mode.format)) {
        case 1: return kFormatPalette8;
        case 2:
            return (mode.format == SDL_PIXELFORMAT_RGB555 || mode.format == SDL_PIXELFORMAT_ARGB1555)
                       ? kFormatX1R5G5B5
                       : kFormatR5G6B5;
        case 3: return kFormatR8G8B8;
        default: return kFormatX8R8G8B8;
        }
    }

    std::unique_ptr<Presenter> CreatePresenter(WindowHandle window) override
    {
        SDL_Window* native = NativeWindow(window);
        if (native == nullptr)
            return nullptr;
        return std::make_unique<SdlPresenter>(native);
    }

    SurfaceResult ApplyDisplayMode(WindowHandle window, int32_t width, int32_t height, int32_t) override
    {
        SDL_Window* native = NativeWindow(window);
        if (native == nullptr)
            return DDERR_INVALIDMODE_;
        // Without a window manager to act on SDL's request the window covers
        // the screen itself; failing that, the application falls back to a
        // window.
        if (SdlDisplayLacksWindowManager(native)) {
            SDL_Rect before;
            if (!CoverDisplay(native, before)) {
                UncoverDisplay(native, before);
                return DDERR_INVALIDMODE_;
            }
            mCovered = SDL_GetWindowID(native);
            mBeforeCover = before;
        } else if (SDL_SetWindowFullscreen(native, SDL_WINDOW_FULLSCREEN_DESKTOP) != 0) {
            return DDERR_INVALIDMODE_;
        }
        // The pointer is in the mode's pixels from the mode's start, before
        // any picture is shown: a mouse event the new window gets at once
        // (the pointer already over it) is mapped as every later one.
        SetWindowPictureSize(native, width, height);
        return DD_OK_;
    }

    void RestoreDisplayMode(WindowHandle window) override
    {
        SDL_Window* native = NativeWindow(window);
        if (native == nullptr)
            return;
        if (mCovered != 0 && SDL_GetWindowID(native) == mCovered) {
            mCovered = 0;
            UncoverDisplay(native, mBeforeCover);
            return;
        }
        SDL_SetWindowFullscreen(native, 0);
    }

    SurfaceResult MonitorFrequency(WindowHandle window, uint32_t& hertz) override
    {
        int display = 0;
        if (SDL_Window* native = NativeWindow(window))
            display = SDL_GetWindowDisplayIndex(native);
        SDL_DisplayMode mode;
        if (display < 0 || SDL_GetCurrentDisplayMode(display, &mode) != 0 || mode.refresh_rate <= 0)
            return DDERR_UNSUPPORTED_;
        hertz = static_cast<uint32_t>(mode.refresh_rate);
        return DD_OK_;
    }

private:
    // The window that covers its display by itself, and where it was.
    Uint32 mCovered = 0;
    SDL_Rect mBeforeCover{};
};

class SdlSurfaces final : public SurfaceLibrary {
public:
    bool HasCreateDeviceEx() const override { return true; }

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

    // The card through OpenGL where a context can be had, then the software
    // device, as a machine with a card and a reference rasteriser lists them.
    // A GL that rasterises on the processor is no card, and the software
    // device, made for the game's draws, is the faster of the two there.
    std::vector<DeviceChoice> EnumerateDevices() override
    {
        std::vector<DeviceChoice> list;
        std::string description;
        if (HardwareDevicesAllowed() && GlDeviceAvailable(description) &&
            (GetDevice3DConfig().softwareGl || !GlRendererIsSoftware(description)))
            list.push_back(DeviceChoice{"OpenGL", description, true});
        list.push_back(DeviceChoice{"Software", "Zest software 3-D device", false});
        return list;
    }

    SurfaceResult CreateChosenDevice(size_t choice, std::shared_ptr<SurfaceDevice>& out) override
    {
        std::vector<DeviceChoice> list = EnumerateDevices();
        if (choice >= list.size())
            return DDERR_INVALIDPARAMS_;
        if (!list[choice].hardware)
            return CreateDeviceEx(out);
        out = CreateGlSurfaceDevice(mScreen);
        return out ? DD_OK_ : DDERR_GENERIC_;
    }

    // The renderer's output as the last present left it. Only the software
    // renderer keeps that picture defined after a present (it stays in the
    // window's surface that went to the display); a hardware renderer's back
    // buffer may hold anything by then. The picture is read where the
    // presenter put it, so the window's black borders come back as borders.
    bool ReadWindowPixels(WindowHandle window, PresentedFrame& out) override
    {
        SDL_Window* native = NativeWindow(window);
        if (native != nullptr && ReadGlWindowPixels(native, out))
            return true;
        if (native != nullptr && SdlPresenter::ShowsInWindowSurface(native)) {
            SDL_Surface* surface = SDL_GetWindowSurface(native);
            if (surface == nullptr || surface->w <= 0 || surface->h <= 0)
                return false;
            std::vector<uint8_t> pixels(static_cast<size_t>(surface->w) * static_cast<size_t>(surface->h) * 4u, 0);
            if (SDL_ConvertPixels(surface->w, surface->h, surface->format->format, surface->pixels, surface->pitch,
                                  SDL_PIXELFORMAT_ARGB8888, pixels.data(), surface->w * 4) != 0)
                return false;
            out.TakeWindowPixels(surface->w, surface->h, std::move(pixels));
            return true;
        }
        SDL_Renderer* renderer = native != nullptr ? SDL_GetRenderer(native) : nullptr;
        int width = 0;
        int height = 0;
        if (renderer == nullptr || SDL_GetRendererOutputSize(renderer, &width, &height) != 0 || width <= 0 ||
            height <= 0)
            return false;
        std::vector<uint8_t> pixels(static_cast<size_t>(width) * static_cast<size_t>(height) * 4u, 0);
        const SDL_Rect whole{0, 0, width, height};
        if (SDL_RenderReadPixels(renderer, &whole, SDL_PIXELFORMAT_ARGB8888, pixels.data(), width * 4) != 0)
            return false;
        out.TakeWindowPixels(width, height, std::move(pixels));
        return true;
    }

private:
    std::shared_ptr<SdlScreen> mScreen = std::make_shared<SdlScreen>();
};

} // namespace

std::unique_ptr<Presenter> CreateSdlPresenter(SDL_Window* window)
{
    if (window == nullptr)
        return nullptr;
    return std::make_unique<SdlPresenter>(window);
}

std::unique_ptr<SurfaceLibrary> CreateSdlSurfaceLibrary()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    return std::make_unique<SdlSurfaces>();
}

} // namespace plat

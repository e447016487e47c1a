#pragma once
// The surface service: pixel surfaces in memory that the display draws into,
// blits between and presents, with the calls, flags and results the display
// was written against (a device with a cooperative level and a display mode,
// surfaces with lock, blit, colour key and flip, clippers).
//
// Every surface lives in ordinary memory. Lock hands out a pointer and a pitch
// that stay the same for the surface's whole life; a flip copies the back
// buffer into the front one instead of swapping memory. The primary surface
// is the picture of a window: in a window it covers the window's client area
// and is addressed in screen coordinates; in exclusive full-screen mode it is
// the display mode's picture. Whatever reaches the primary is shown: by SDL
// in the window, or kept headless as the last presented frame for tests.
//
// Results are numbered as DirectDraw numbers them, so the names logged above
// this layer are the familiar ones.
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/window/Window.h"

namespace plat {

using SurfaceResult = int32_t;  // negative for a failure

constexpr SurfaceResult SurfaceCode(uint32_t bits) { return static_cast<SurfaceResult>(bits); }
constexpr SurfaceResult DirectDrawError(uint32_t code) { return SurfaceCode(0x88760000u | code); }

constexpr SurfaceResult DD_OK_ = 0;
constexpr SurfaceResult DDERR_UNSUPPORTED_ = SurfaceCode(0x80004001u);
constexpr SurfaceResult DDERR_NOINTERFACE_ = SurfaceCode(0x80004002u);
constexpr SurfaceResult DDERR_GENERIC_ = SurfaceCode(0x80004005u);
constexpr SurfaceResult DDERR_OUTOFMEMORY_ = SurfaceCode(0x8007000Eu);
constexpr SurfaceResult DDERR_INVALIDPARAMS_ = SurfaceCode(0x80070057u);
constexpr SurfaceResult DDERR_NOTINITIALIZED_ = SurfaceCode(0x800401F0u);
constexpr SurfaceResult DDERR_INVALIDMODE_ = DirectDrawError(120);
constexpr SurfaceResult DDERR_INVALIDOBJECT_ = DirectDrawError(130);
constexpr SurfaceResult DDERR_INVALIDPIXELFORMAT_ = DirectDrawError(145);
constexpr SurfaceResult DDERR_INVALIDRECT_ = DirectDrawError(150);
constexpr SurfaceResult DDERR_NOCOOPERATIVELEVELSET_ = DirectDrawError(212);
constexpr SurfaceResult DDERR_NOCOLORKEY_ = DirectDrawError(215);
constexpr SurfaceResult DDERR_NOEXCLUSIVEMODE_ = DirectDrawError(225);
constexpr SurfaceResult DDERR_NOTFOUND_ = DirectDrawError(255);
constexpr SurfaceResult DDERR_COLORKEYNOTSET_ = DirectDrawError(400);
constexpr SurfaceResult DDERR_SURFACEBUSY_ = DirectDrawError(430);
constexpr SurfaceResult DDERR_SURFACELOST_ = DirectDrawError(450);
constexpr SurfaceResult DDERR_PRIMARYSURFACEALREADYEXISTS_ = DirectDrawError(564);
constexpr SurfaceResult DDERR_NOPALETTEATTACHED_ = DirectDrawError(572);
constexpr SurfaceResult DDERR_EXCLUSIVEMODEALREADYSET_ = DirectDrawError(581);
constexpr SurfaceResult DDERR_NOTFLIPPABLE_ = DirectDrawError(582);
constexpr SurfaceResult DDERR_NOTLOCKED_ = DirectDrawError(584);

inline bool SurfaceFailed(SurfaceResult result) { return result < 0; }

// Which fields of a surface description are meaningful.
enum : uint32_t {
    DDSD_CAPS_ = 0x00000001u,
    DDSD_HEIGHT_ = 0x00000002u,
    DDSD_WIDTH_ = 0x00000004u,
    DDSD_PITCH_ = 0x00000008u,
    DDSD_BACKBUFFERCOUNT_ = 0x00000020u,
    DDSD_PIXELFORMAT_ = 0x00001000u,
    DDSD_CKSRCBLT_ = 0x00010000u,
};

// Surface capabilities (first caps word).
enum : uint32_t {
    DDSCAPS_BACKBUFFER_ = 0x00000004u,
    DDSCAPS_COMPLEX_ = 0x00000008u,
    DDSCAPS_FLIP_ = 0x00000010u,
    DDSCAPS_FRONTBUFFER_ = 0x00000020u,
    DDSCAPS_OFFSCREENPLAIN_ = 0x00000040u,
    DDSCAPS_PRIMARYSURFACE_ = 0x00000200u,
    DDSCAPS_SYSTEMMEMORY_ = 0x00000800u,
    DDSCAPS_TEXTURE_ = 0x00001000u,
    DDSCAPS_3DDEVICE_ = 0x00002000u,
    DDSCAPS_VIDEOMEMORY_ = 0x00004000u,
};

// Second caps word.
enum : uint32_t {
    DDSCAPS2_TEXTUREMANAGE_ = 0x00000010u,
    DDSCAPS2_D3DTEXTUREMANAGE_ = 0x00020000u,
};

// Pixel-format flags.
enum : uint32_t {
    DDPF_ALPHAPIXELS_ = 0x00000001u,
    DDPF_PALETTEINDEXED8_ = 0x00000020u,
    DDPF_RGB_ = 0x00000040u,
};

// Cooperative levels.
enum : uint32_t {
    DDSCL_FULLSCREEN_ = 0x00000001u,
    DDSCL_NORMAL_ = 0x00000008u,
    DDSCL_EXCLUSIVE_ = 0x00000010u,
};

// Lock, blit and flip flags. Everything here finishes at once, so the wait
// flags are accepted and change nothing.
enum : uint32_t {
    DDLOCK_WAIT_ = 0x00000001u,
    DDLOCK_READONLY_ = 0x00000010u,
    DDLOCK_WRITEONLY_ = 0x00000020u,
    DDBLT_KEYSRC_ = 0x00008000u,
    DDBLT_WAIT_ = 0x01000000u,
    DDFLIP_WAIT_ = 0x00000001u,
};

// Blit effects (BltFx::ddfx). Stretching is nearest-pixel whatever is asked.
enum : uint32_t { DDBLTFX_ARITHSTRETCHY_ = 0x00000001u };

// Colour-key kinds; only the source blit key is kept.
enum : uint32_t { DDCKEY_SRCBLT_ = 0x00000008u };

// A pixel layout: bits per pixel and where each channel lies in a pixel value.
struct PixelFormat {
    uint32_t flags = 0;
    uint32_t bitCount = 0;
    uint32_t redMask = 0;
    uint32_t greenMask = 0;
    uint32_t blueMask = 0;
    uint32_t alphaMask = 0;

    bool operator==(const PixelFormat&) const = default;
};

constexpr PixelFormat kFormatX8R8G8B8{DDPF_RGB_, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
constexpr PixelFormat kFormatA8R8G8B8{DDPF_RGB_ | DDPF_ALPHAPIXELS_, 32, 0x00FF0000u, 0x0000FF00u, 0x000000FFu,
                                      0xFF000000u};
constexpr PixelFormat kFormatR5G6B5{DDPF_RGB_, 16, 0xF800u, 0x07E0u, 0x001Fu, 0};
constexpr PixelFormat kFormatX1R5G5B5{DDPF_RGB_, 16, 0x7C00u, 0x03E0u, 0x001Fu, 0};
constexpr PixelFormat kFormatA4R4G4B4{DDPF_RGB_ | DDPF_ALPHAPIXELS_, 16, 0x0F00u, 0x00F0u, 0x000Fu, 0xF000u};
constexpr PixelFormat kFormatR8G8B8{DDPF_RGB_, 24, 0x00FF0000u, 0x0000FF00u, 0x000000FFu, 0};
constexpr PixelFormat kFormatPalette8{DDPF_PALETTEINDEXED8_, 8, 0, 0, 0, 0};

// Pixel values from low to high, both inclusive, that a keyed blit skips.
struct ColorKey {
    uint32_t low = 0;
    uint32_t high = 0;
};

struct SurfaceDesc {
    uint32_t flags = 0;  // DDSD_*
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;  // bytes from one row to the next
    uint32_t backBufferCount = 0;
    uint32_t caps = 0;   // DDSCAPS_*
    uint32_t caps2 = 0;  // DDSCAPS2_*
    PixelFormat pixelFormat;
    ColorKey srcBltKey;
    void* surface = nullptr;  // the pixels, filled in by Lock
};

struct BltFx {
    uint32_t ddfx = 0;  // DDBLTFX_*
};

struct DeviceIdentifier {
    std::string driver;
    std::string description;
    uint8_t guid[16] = {};
};

// Limits a primary's blits to a window's client area.
class Clipper {
public:
    virtual ~Clipper() = default;
    // Null clips to nothing but the surface itself.
    virtual SurfaceResult SetHWnd(uint32_t flags, WindowHandle window);
    WindowHandle GetHWnd() const;

private:
    mutable std::mutex mMutex;
    WindowHandle mWindow = nullptr;
};

class Palette;
struct PaletteEntry;
struct PresentedFrame;
class Direct3D;

class Surface {
public:
    virtual ~Surface() = default;

    // Null rect locks the whole surface; otherwise out.surface points at the
    // rect's first pixel. A surface is locked once at a time.
    virtual SurfaceResult Lock(const RectI* rect, SurfaceDesc& out, uint32_t flags) = 0;
    virtual SurfaceResult Unlock(const RectI* rect) = 0;
    // Copies src's srcRect onto dstRect, stretching when the sizes differ;
    // null rects mean the whole surface. With DDBLT_KEYSRC_ source pixels
    // inside src's colour key are skipped. Both surfaces share one format.
    virtual SurfaceResult Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                              const BltFx* fx) = 0;
    // Shows the back buffer: its pixels become the front buffer's.
    virtual SurfaceResult Flip(Surface* targetOverride, uint32_t flags) = 0;
    virtual SurfaceResult GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>& out) = 0;
    virtual SurfaceResult GetSurfaceDesc(SurfaceDesc& out) = 0;
    // A null key removes it.
    virtual SurfaceResult SetColorKey(uint32_t flags, const ColorKey* key) = 0;
    virtual SurfaceResult GetColorKey(uint32_t flags, ColorKey& out) = 0;
    virtual SurfaceResult SetClipper(std::shared_ptr<Clipper> clipper) = 0;
    // The palette of an 8-bit palettized surface (platform/device3d/Device3D.h).
    virtual SurfaceResult SetPalette(std::shared_ptr<Palette> palette);
    virtual SurfaceResult GetPalette(std::shared_ptr<Palette>& out);
    // Returns once drawing still pending on the surface has finished: a
    // read-only lock and unlock at once. A surface kept on the graphics card
    // answers it without copying its picture to memory.
    virtual SurfaceResult FinishDrawing();
    // A number that changes whenever the pixels may have changed (a lock
    // that may write, a blit or flip onto the surface), never shared by two
    // surfaces; 0 when the surface cannot tell, so nothing made from its
    // pixels may be kept.
    virtual uint64_t ContentVersion() const;
    // A rectangle given to the surface, in the surface's own pixels: a
    // primary in a window is addressed in screen coordinates, relative to
    // its clipper's window (else the device's); any other surface as it is.
    virtual RectI ToSurfaceSpace(const RectI& rect) const;
};

// Both interface generations of the device are this one object; asking for
// either gives it back.
enum class DeviceInterface { kDirectDraw, kDirectDraw7 };

class SurfaceDevice {
public:
    virtual ~SurfaceDevice() = default;

    virtual SurfaceResult QueryInterface(DeviceInterface which, std::shared_ptr<SurfaceDevice>& out) = 0;
    // DDSCL_NORMAL_, or DDSCL_FULLSCREEN_ | DDSCL_EXCLUSIVE_ with a window.
    virtual SurfaceResult SetCooperativeLevel(WindowHandle window, uint32_t flags) = 0;
    // Needs the exclusive level. 8, 16, 24 or 32 bits per pixel.
    virtual SurfaceResult SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) = 0;
    virtual SurfaceResult RestoreDisplayMode() = 0;
    // A primary takes the size and format of the window or the display mode.
    // Other surfaces need a width and a height; without a pixel format they
    // take the primary's.
    virtual SurfaceResult CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out) = 0;
    virtual SurfaceResult CreateClipper(uint32_t flags, std::shared_ptr<Clipper>& out) = 0;
    virtual SurfaceResult GetMonitorFrequency(uint32_t& hertz) = 0;
    virtual SurfaceResult FlipToGDISurface() = 0;
    virtual SurfaceResult GetAvailableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) = 0;
    virtual SurfaceResult GetDeviceIdentifier(DeviceIdentifier& out, uint32_t flags) = 0;
    // 256 entries, DDPCAPS_* flags (platform/device3d/Device3D.h).
    virtual SurfaceResult CreatePalette(uint32_t caps, const PaletteEntry* entries,
                                        std::shared_ptr<Palette>& out);
    // The 3-D side of the device; DDERR_NOINTERFACE_ when there is none.
    virtual SurfaceResult GetDirect3D(std::shared_ptr<Direct3D>& out);
    // Whether a device on the graphics card failed for good while drawing or
    // presenting (the driver refused a shader, a framebuffer, a call), and
    // why; the display then moves to the software device. Never for the
    // software device.
    virtual bool HardwareFailed(std::string& reason);
};

// One device a library can make, as its list names it.
struct DeviceChoice {
    std::string name;         // "OpenGL", "Software"
    std::string description;  // the driver's own name for it
    bool hardware = false;    // draws through the graphics card
};

// The two ways a device is made: the newer entry point may be missing, as it
// was from early versions of the service.
class SurfaceLibrary {
public:
    virtual ~SurfaceLibrary() = default;
    virtual bool HasCreateDeviceEx() const = 0;
    virtual SurfaceResult CreateDeviceEx(std::shared_ptr<SurfaceDevice>& out) = 0;
    virtual SurfaceResult CreateDevice(std::shared_ptr<SurfaceDevice>& out) = 0;
    // The devices this library can make, in the order a display tries them:
    // a hardware device first where one can be had (and hardware devices are
    // allowed), the software device last. By default the one device that
    // CreateDeviceEx makes.
    virtual std::vector<DeviceChoice> EnumerateDevices();
    // Makes the device of that entry of the list with the newer entry point;
    // by default CreateDeviceEx.
    virtual SurfaceResult CreateChosenDevice(size_t choice, std::shared_ptr<SurfaceDevice>& out);
    // What the window shows now, read back from the window after the
    // primary's last present: the whole client area in X8R8G8B8, borders
    // around a scaled picture included. False where the library cannot read
    // a window back (headless keeps its frames in GetLastFrame instead).
    virtual bool ReadWindowPixels(WindowHandle window, PresentedFrame& out);
};

// A copy of what the primary showed last, rows packed without padding.
struct PresentedFrame {
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat format;
    std::vector<uint8_t> pixels;
    uint32_t presentCount = 0;  // frames presented so far

    // The pixel value at (x, y), or 0 outside the frame.
    uint32_t PixelAt(int32_t x, int32_t y) const;
    // Takes a window's read-back rows (32-bit, X8R8G8B8); the unused byte
    // says nothing there, so it reads as opaque.
    void TakeWindowPixels(int32_t w, int32_t h, std::vector<uint8_t> rows);
};

// What a test drives on the headless back end: a desktop of the window
// system's screen size in a chosen format and a monitor of fixed frequency,
// so runs repeat.
class HeadlessSurfaceLibrary : public SurfaceLibrary {
public:
    // 32-bit X8R8G8B8 by default; a 16-bit display mode takes the desktop's
    // 16-bit layout when the desktop has one, else 5-6-5.
    virtual void SetDesktopFormat(const PixelFormat& format) = 0;
    virtual PixelFormat GetDesktopFormat() const = 0;
    virtual void SetMonitorFrequency(uint32_t hertz) = 0;  // 60 by default
    virtual PresentedFrame GetLastFrame() const = 0;
    // The display mode set in exclusive mode; false while none is set.
    virtual bool GetDisplayMode(int32_t& width, int32_t& height, int32_t& bitsPerPixel) const = 0;
};

// Whether libraries list hardware devices: off for runs that must draw the
// same pixels everywhere (demos, their frame hashes) and when the player
// forces the software device. On by default; read when windows are made and
// devices listed.
void SetHardwareDevicesAllowed(bool allowed);
bool HardwareDevicesAllowed();

// The process-wide library, made by the process's back end
// (platform/Backend.h) at first use. Tests install their own.
SurfaceLibrary& GetSurfaceLibrary();
void SetSurfaceLibrary(std::unique_ptr<SurfaceLibrary> library);
std::unique_ptr<HeadlessSurfaceLibrary> CreateHeadlessSurfaceLibrary();
std::unique_ptr<SurfaceLibrary> CreateSdlSurfaceLibrary();

// Bytes a pixel of the format takes (1 to 4), 0 for a bit count that is not
// a whole number of bytes.
int32_t BytesPerPixel(const PixelFormat& format);

} // namespace plat

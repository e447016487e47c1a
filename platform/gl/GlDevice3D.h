#pragma once
// The hardware 3-D device: the device interface of platform/device3d/Device3D.h on
// OpenGL 3.3 core, drawing through the graphics card into the SDL window.
// The software device stays the reference: this one reproduces its
// rasterisation (pixel centres on integer coordinates, positions snapped to
// 1/256 pixel, colours and texture coordinates interpolated without
// perspective) and its fragment arithmetic (texture sampling, stage
// operations and the specular add in integers, in one shader per state
// combination), so that only the frame-buffer blend rounds on the card.
//
// Every surface has its memory, and the frame's surfaces (the draw surface,
// the primary and its back buffer) a framebuffer on the card beside it: the
// frame is drawn, copied to the primary and shown from there with a GL swap
// of the window without leaving the card. Memory gets only the rectangles a
// lock or a blit of the game reads, and sends back only what it wrote.
// Textures go up when their pixels or palette changed.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/surface/ScreenBackEnd.h"

struct SDL_Window;

namespace plat {

// The GL attributes every window meant for GL is made with, so that the
// device's one context can draw into it. Call before SDL_CreateWindow.
void PrepareGlWindowAttributes();

// A window the GL device can draw into, made with the attributes above;
// null where no GL context can be had or the display refuses the window
// (then the caller makes it without GL).
SDL_Window* CreateGlWindow(const char* title, int x, int y, int width, int height, uint32_t flags);

// Whether a GL 3.3 core context can be had on this display (made at the
// first ask, on the asking thread, and kept for the process), and the
// driver's name for it.
bool GlDeviceAvailable(std::string& description);

// Whether the GL device failed while drawing, and why; the window is then
// shown without GL.
bool GlDeviceFailed(std::string& reason);

// Whether a GL renderer's name is one of Mesa's rasterisers on the
// processor (llvmpipe, softpipe, the old software rasteriser): no card.
bool GlRendererIsSoftware(const std::string& renderer);

// A surface device whose 3-D side is the GL device; its primary shows its
// picture through GL in the window. Null when no context can be had.
std::shared_ptr<SurfaceDevice> CreateGlSurfaceDevice(std::shared_ptr<ScreenBackEnd> screen);

// Texels that crossed between memory and the card since the process
// started, and the primary's presents from the card and from memory.
// Textures that are not the GL device's own (made by another surface
// device) have no copy on the card: they are sent at every draw, and
// counted apart as well. A picture that is not 32-bit is converted in
// memory before it goes up; the buffers taken for that are counted too.
struct GlTraffic {
    uint64_t texelsRead = 0;
    uint64_t texelsSent = 0;
    uint64_t cardPresents = 0;
    uint64_t memoryPresents = 0;
    uint64_t foreignTextureSends = 0;
    uint64_t conversionBuffers = 0;
};
GlTraffic GetGlTraffic();

// The window's picture as the GL presenter showed it last, in X8R8G8B8 with
// the window's borders; false when GL never presented in that window.
bool ReadGlWindowPixels(SDL_Window* window, PresentedFrame& out);

} // namespace plat

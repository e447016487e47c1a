#pragma once
// The display's image: a software image that can also keep its pixels in a
// display surface of the display's pixel format. The pixels live in the
// memory copy (ARGB bits, or palette and indices, with the caches built from
// them), in the surface, or in both. Every drawing operation first chooses
// where it draws:
//   1. the 3-D renderer, while the image is the renderer's draw target;
//   2. the software image's code on the memory copy, when the image has
//      alpha or transparency or the display is in 3-D mode: the surface is
//      read back first (GetBits) and dropped afterwards (OnBitsChanged);
//   3. otherwise the surface code straight on the locked surface, after
//      which the memory copy, no longer up to date, is freed.
// The surface is made again from the memory copy whenever it is needed.
//
// The display wraps its draw surface (the screen image), its back surface
// and its two cursor buffers in images of this class; such an image holds an
// external surface and never trades its memory copy for it.
//
// Threads: the loading thread makes images and their surfaces while the
// main thread draws, so surface creation runs under the display lock. The
// lock count is not guarded: one image is drawn by one thread at a time,
// every LockSurface is paired with an UnlockSurface on the same thread, and
// debug builds assert both.
#include <cstdint>
#include <functional>
#include <memory>
#include <thread>

#include "media/images/MemoryImage.h"
#include "platform/surface/Surface.h"

namespace Zest {

class DDInterface;
class D3DRoute;

// A rectangle as the platform's surfaces take it: its edges, not its size.
inline plat::RectI ToRectI(const Rect& r) { return plat::RectI{r.mX, r.mY, r.mX + r.mWidth, r.mY + r.mHeight}; }

class DDImage : public MemoryImage {
public:
    explicit DDImage(DDInterface* display);
    DDImage(const DDImage&) = delete;
    DDImage& operator=(const DDImage&) = delete;
    ~DDImage() override;

    // --- drawing (overrides of Image) ---------------------------------------
    bool FillPoly(const int32_t* points, int32_t count, const Rect* clip, const Color& color, DrawMode drawMode,
                  int32_t offsetX, int32_t offsetY) override;
    void FillRect(const Rect& rect, const Color& color, DrawMode drawMode) override;
    void DrawLine(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode) override;
    void DrawLineAA(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode) override;
    void FillSpansMasked(const Span* spans, int32_t count, const Color& color, DrawMode drawMode,
                         const uint8_t* coverage, int32_t maskX, int32_t maskY, int32_t maskWidth,
                         int32_t maskHeight) override;
    void Blt(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color, DrawMode drawMode) override;
    void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
              DrawMode drawMode) override;
    void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
                    DrawMode drawMode, double angle, float centerX, float centerY) override;
    void StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect, const Color& color,
                    DrawMode drawMode, bool fastStretch) override;
    void BltTransformed(Image* src, float x, float y, const Matrix3& matrix, const Rect& clipRect,
                        const Color& color, DrawMode drawMode, const Rect& srcRect, bool bilinear) override;
    void BltTriangles(Image* src, const TriVertex* triangles, int32_t triangleCount, const Rect& clipRect,
                      const Color& color, DrawMode drawMode, float offsetX, float offsetY, bool bilinear) override;
    void BltMirror(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                   DrawMode drawMode) override;
    void StretchBltMirror(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                          const Color& color, DrawMode drawMode, bool fastStretch) override;
    void BltDualTexture(Image* src, float x, float y, float width, float height, const Rect& srcRect,
                        const Color& color, DrawMode drawMode, Image* second, float left2, float top2, float right2,
                        float bottom2, int32_t flag) override;
    void StretchBltUV(Image* src, float x, float y, float width, float height, const Color& color,
                      DrawMode drawMode, bool bilinear, float left, float top, float right, float bottom) override;
    void BltColoredTriangles(Image* src, const ColoredTriVertex* triangles, int32_t triangleCount,
                             const Rect& clipRect, const Color& color, DrawMode drawMode, float offsetX,
                             float offsetY, bool bilinear) override;
    void BltColoredTrianglesDual(Image* src, const DualTriVertex* triangles, int32_t triangleCount,
                                 const Rect& clipRect, const Color& color, DrawMode drawMode, float offsetX,
                                 float offsetY, bool bilinear, Image* second, int32_t flag) override;

    // --- storage (overrides of MemoryImage) ---------------------------------
    void ReleaseBits() override;
    void FreeAllCaches() override;
    void ApplyLoadOptions() override;
    void OnBitsChanged() override;
    void UpdateAlphaFlags() override;
    void FreeNativeData() override;
    void Create(int32_t width, int32_t height) override;
    uint32_t* GetBits() override;
    bool Palletize() override;

    // --- the surface image's own operations ---------------------------------
    // The next use makes the surface in the other memory.
    virtual void SetVideoMemory(bool on);
    virtual bool ResetColorKey();
    virtual void NormalFillRect(const Rect& rect, const Color& color);
    virtual void AdditiveFillRect(const Rect& rect, const Color& color);
    virtual void NormalBlt(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color);
    virtual void AdditiveBlt(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color);
    virtual void NormalDrawLine(double x0, double y0, double x1, double y1, const Color& color);
    virtual void AdditiveDrawLine(double x0, double y0, double x1, double y1, const Color& color);
    virtual void NormalDrawLineAA(double x0, double y0, double x1, double y1, const Color& color);
    // Additive anti-aliased lines are not drawn.
    virtual void AdditiveDrawLineAA(double x0, double y0, double x1, double y1, const Color& color);
    virtual void NormalBltMirror(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color);
    virtual void AdditiveBltMirror(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color);
    // Counted: only the outermost call locks the surface, into
    // mLockedSurfaceDesc. False on the 3-D draw target, without a surface,
    // or when the surface refuses the lock.
    virtual bool LockSurface();
    // Pairs a successful LockSurface; the last one unlocks the surface.
    virtual bool UnlockSurface();
    // Adopts a surface made elsewhere (the display's); its size becomes the
    // image's.
    virtual void SetSurface(std::shared_ptr<plat::Surface> surface);

    // The display is in 3-D mode, has a renderer and this image wraps its
    // draw surface.
    bool IsD3DDrawTarget() const;
    // The surface, made from the memory copy when there is none; null when
    // it cannot be made (partial alpha, or the display refuses).
    plat::Surface* GetSurface();
    bool GenerateDDSurface();
    // Reads the surface back first when it holds the only copy.
    void DeleteDDSurface();
    // After drawing on the surface: the memory copy and every cache built
    // from it are freed, and the surface holds the only copy. Nothing is
    // freed while the image has no surface.
    void DeleteMemoryBuffers();

    DDInterface* mDDInterface = nullptr;  // borrowed
    std::shared_ptr<plat::Surface> mSurface;
    bool mExternalSurface = false;
    // The screen image while the display draws into video memory: only the
    // hardware copies draw on it, and its pixels cannot be read.
    bool mNoLock = false;
    bool mVideoMemory = false;
    // Releasing the bits keeps the surface as the only copy, and applying the
    // load options makes the surface again.
    bool mWantDDSurface = false;
    int32_t mLockCount = 0;
    // Valid while mLockCount is above 0.
    plat::SurfaceDesc mLockedSurfaceDesc;

private:
    // The renderer while this image is its draw target, else null.
    D3DRoute* D3DTarget() const;
    // The software image's drawing can run: the memory copy exists or can be
    // read back from the surface.
    bool HasSoftwarePixels();
    void WriteSurfacePixels(const plat::SurfaceDesc& locked);
    void SurfaceBlt(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color, DrawMode drawMode);
    // DrawLine and DrawLineAA, which differ only in the line code at the end.
    void RouteLine(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode,
                   bool antiAliased);

#ifndef NDEBUG
    std::thread::id mLockThread;
#endif
};

// What fonts and the resource manager ask of surface images (see
// media/images/DisplayImageHooks.h, whose defaults these are). Any other image
// answers false and is left alone.
bool DDImageHasSurface(Image* image);
// The image keeps its pixels in a surface once its load options are applied.
void DDImageRequestSurface(Image* image);
// Text drawn straight onto the image's surface: any lock of the image's own
// is let go, a pending 3-D scene ends when the image is the screen in 3-D
// mode, the whole surface is locked for draw, the memory copy is dropped and
// the image's lock is restored. False when the image has no surface.
bool DrawOnDDImageSurface(Image* image, const std::function<void(const plat::SurfaceDesc& locked)>& draw);

} // namespace Zest

#pragma once
// The abstract drawable: a size, a grid of cels, an optional animation and
// the table of drawing operations through which the drawing context draws
// into it. The base does nothing for most operations, so drawing into an
// image that cannot do something is harmless.
#include <cstdint>
#include <string>
#include <vector>

#include "media/Color.h"
#include "media/Matrix.h"
#include "media/Rect.h"
#include "media/images/DrawMode.h"

namespace Zest {

class Graphics;

// One row piece of a fill: {y, x, width}.
struct Span {
    int32_t mY = 0;
    int32_t mX = 0;
    int32_t mWidth = 0;
};

// A vertex of the textured triangles; u and v run from 0 to 1 across the
// image, a colour of 0 means no vertex colour. Three make a triangle.
struct TriVertex {
    float mX = 0;
    float mY = 0;
    float mU = 0;
    float mV = 0;
    uint32_t mColor = 0;
};

// Vertices of the triangle operations that only the 3-D display carries out.
struct ColoredTriVertex {
    float mX = 0;
    float mY = 0;
    float mU = 0;
    float mV = 0;
    uint32_t mDiffuse = 0;
    uint32_t mSpecular = 0;
};

struct DualTriVertex {
    float mX = 0;
    float mY = 0;
    float mU = 0;
    float mV = 0;
    uint32_t mDiffuse = 0;
    uint32_t mSpecular = 0;
    float mU2 = 0;
    float mV2 = 0;
};

enum ImageAnimType : int32_t {
    AnimType_None = 0,
    AnimType_Once = 1,
    AnimType_PingPong = 2,
    AnimType_Loop = 3,
};

// How the cels of an image animate. The resource manifest fills the type,
// the frame delay, the per-frame delays and the frame map, then calls Compute.
class ImageAnim {
public:
    ImageAnim() = default;
    ImageAnim(const ImageAnim& other) = default;
    ImageAnim& operator=(const ImageAnim& other) = default;

    // Grows the per-frame delays (new entries 0) to reach the index.
    void SetFrameDelay(int32_t delay, int32_t frame);
    void Compute(int32_t numCels, int32_t beginFrameDelay, int32_t endFrameDelay);

    int32_t mAnimType = AnimType_None;
    int32_t mFrameDelay = 1;
    int32_t mNumCels = 1;  // frame count
    std::vector<int32_t> mPerFrameDelay;
    std::vector<int32_t> mFrameMap;  // cel index per frame
    int32_t mTotalAnimTime = 0;
};

class Image {
public:
    Image() = default;
    // Size, cel grid and a deep copy of the animation; the path stays empty.
    Image(const Image& other);
    Image& operator=(const Image&) = delete;

    virtual ~Image();  // 0

    // 1: carried out only by the 3-D display's polygon fill. points holds
    // count (x, y) pairs; clip may be null.
    virtual bool FillPoly(const int32_t* points, int32_t count, const Rect* clip, const Color& color,
                          DrawMode drawMode, int32_t offsetX, int32_t offsetY);
    virtual void FillRect(const Rect& rect, const Color& color, DrawMode drawMode);  // 2
    // 3: an outline of (w + 1) x (h + 1) pixels from four fills; the corners
    // belong to the top and bottom rows only.
    virtual void DrawRect(const Rect& rect, const Color& color, DrawMode drawMode);
    virtual void ClearRect(const Rect& rect);  // 4
    virtual void DrawLine(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode);    // 5
    virtual void DrawLineAA(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode);  // 6
    // 7: one FillRect per span.
    virtual void FillSpans(const Span* spans, int32_t count, const Color& color, DrawMode drawMode);
    // 8: coverage holds one byte per pixel, maskWidth bytes per row.
    virtual void FillSpansMasked(const Span* spans, int32_t count, const Color& color, DrawMode drawMode,
                                 const uint8_t* coverage, int32_t maskX, int32_t maskY, int32_t maskWidth,
                                 int32_t maskHeight);
    virtual void Blt(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                     DrawMode drawMode);  // 9
    virtual void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
                      DrawMode drawMode);  // 10
    virtual void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect,
                            const Color& color, DrawMode drawMode, double angle, float centerX,
                            float centerY);  // 11
    virtual void StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                            const Color& color, DrawMode drawMode, bool fastStretch);  // 12
    virtual void BltTransformed(Image* src, float x, float y, const Matrix3& matrix, const Rect& clipRect,
                                const Color& color, DrawMode drawMode, const Rect& srcRect,
                                bool bilinear);  // 13
    // 14: triangleCount triangles of three vertices each.
    virtual void BltTriangles(Image* src, const TriVertex* triangles, int32_t triangleCount, const Rect& clipRect,
                              const Color& color, DrawMode drawMode, float offsetX, float offsetY, bool bilinear);
    virtual void BltMirror(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color,
                           DrawMode drawMode);  // 15
    virtual void StretchBltMirror(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                                  const Color& color, DrawMode drawMode, bool fastStretch);  // 16
    // 17 and 18: the software image and the display image draw these too;
    // 19 and 20: carried out only by the 3-D display.
    virtual void BltDualTexture(Image* src, float x, float y, float width, float height, const Rect& srcRect,
                                const Color& color, DrawMode drawMode, Image* second, float left2, float top2,
                                float right2, float bottom2, int32_t flag);
    virtual void StretchBltUV(Image* src, float x, float y, float width, float height, const Color& color,
                              DrawMode drawMode, bool bilinear, float left, float top, float right, float bottom);
    virtual void BltColoredTriangles(Image* src, const ColoredTriVertex* triangles, int32_t triangleCount,
                                     const Rect& clipRect, const Color& color, DrawMode drawMode, float offsetX,
                                     float offsetY, bool bilinear);
    virtual void BltColoredTrianglesDual(Image* src, const DualTriVertex* triangles, int32_t triangleCount,
                                         const Rect& clipRect, const Color& color, DrawMode drawMode,
                                         float offsetX, float offsetY, bool bilinear, Image* second, int32_t flag);

    int32_t GetWidth() const { return mWidth; }
    int32_t GetHeight() const { return mHeight; }
    int32_t GetCelWidth() const { return mWidth / mNumCols; }
    int32_t GetCelHeight() const { return mHeight / mNumRows; }

    // The target takes this image's cel grid and a copy of its animation.
    void CopyCelGrid(Image* target) const;
    // A new drawing context on this image; the caller deletes it. Defined
    // with the drawing context.
    Graphics* CreateGraphics();

    bool mDrawn = false;  // has been the source of a copy
    std::string mFilePath;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    int32_t mNumRows = 1;
    int32_t mNumCols = 1;
    ImageAnim* mAnimInfo = nullptr;  // owned; null = not animated
};

// An image shared by name: the application's map owns the image, every
// handle that points at the entry holds one reference.
struct SharedImageEntry {
    Image* mImage = nullptr;
    int32_t mRefCount = 0;
};

class SharedImageHandle {
public:
    SharedImageHandle() = default;
    SharedImageHandle(const SharedImageHandle& other);
    ~SharedImageHandle();

    // Drops this handle's reference. The last release does not delete the
    // image: it only asks the application to clean up unused entries later.
    void Release();

    SharedImageHandle& operator=(const SharedImageHandle& other);
    SharedImageHandle& operator=(SharedImageEntry* entry);
    SharedImageHandle& operator=(Image* image);

    Image* GetImage() const;
    Image* GetEntryImage() const;

    SharedImageEntry* mEntry = nullptr;
    Image* mUnsharedImage = nullptr;  // not owned
};

} // namespace Zest

#pragma once
// What the surface image hands to the 3-D renderer while it is the
// renderer's draw target (the display is in 3-D mode and the image wraps the
// display's draw surface). The renderer implements it; the display reports
// it through DDInterface::Renderer, and without one no image is the 3-D
// target, so every drawing stays with the surface code or the software image.
#include <cstdint>

#include "media/Color.h"
#include "media/Matrix.h"
#include "media/Rect.h"
#include "media/images/DrawMode.h"
#include "media/images/Image.h"

namespace Zest {

class D3DRoute {
public:
    virtual ~D3DRoute() = default;

    virtual void Blt(Image* src, float x, float y, const Rect& srcRect, const Color& color, DrawMode drawMode) = 0;
    virtual void BltMirror(Image* src, float x, float y, const Rect& srcRect, const Color& color,
                           DrawMode drawMode) = 0;
    virtual void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
                      DrawMode drawMode) = 0;
    virtual void StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect,
                            const Color& color, DrawMode drawMode, bool mirror) = 0;
    // The centre is relative to the source rectangle.
    virtual void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect,
                            const Color& color, DrawMode drawMode, float centerX, float centerY, double angle) = 0;
    // centred: the matrix applies about the source rectangle's centre.
    virtual void BltTransformed(Image* src, const Rect* clipRect, const Color& color, DrawMode drawMode,
                                const Rect& srcRect, const Matrix3& matrix, float x, float y, bool centred) = 0;
    virtual void DrawLine(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode) = 0;
    virtual void FillRect(const Rect& rect, const Color& color, DrawMode drawMode) = 0;
    virtual void FillPoly(const int32_t* points, int32_t count, const Rect* clip, const Color& color,
                          DrawMode drawMode, int32_t offsetX, int32_t offsetY) = 0;
    virtual void BltTriangles(Image* src, const TriVertex* triangles, int32_t triangleCount, const Color& color,
                              DrawMode drawMode, float offsetX, float offsetY) = 0;
    virtual void BltColoredTriangles(Image* src, const ColoredTriVertex* triangles, int32_t triangleCount,
                                     const Color& color, DrawMode drawMode, float offsetX, float offsetY) = 0;
    virtual void BltColoredTrianglesDual(Image* src, Image* second, const DualTriVertex* triangles,
                                         int32_t triangleCount, const Color& color, DrawMode drawMode,
                                         float offsetX, float offsetY, int32_t flag) = 0;
    virtual void BltDualTexture(Image* src, Image* second, float x, float y, const Rect& srcRect, const Color& color,
                                DrawMode drawMode, float left2, float top2, float right2, float bottom2,
                                int32_t flag) = 0;
    virtual void StretchBltUV(Image* src, float x, float y, float width, float height, const Color& color,
                              DrawMode drawMode, float left, float top, float right, float bottom) = 0;
};

} // namespace Zest

// Image blits, lines, rectangles and polygons through the 3-D device.
// (Being written: entry points only.)
#include "display/d3d/D3DInterface.h"

namespace Zest {

void D3DInterface::Blt(Image*, float, float, const Rect&, const Color&, DrawMode) {}
void D3DInterface::BltMirror(Image*, float, float, const Rect&, const Color&, DrawMode) {}
void D3DInterface::BltF(Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode) {}
void D3DInterface::StretchBlt(Image*, const Rect&, const Rect&, const Rect&, const Color&, DrawMode, bool) {}
void D3DInterface::BltRotated(Image*, float, float, const Rect&, const Rect&, const Color&, DrawMode, float, float,
                              double)
{
}
void D3DInterface::BltTransformed(Image*, const Rect*, const Color&, DrawMode, const Rect&, const Matrix3&, float,
                                  float, bool)
{
}
void D3DInterface::DrawLine(double, double, double, double, const Color&, DrawMode) {}
void D3DInterface::FillRect(const Rect&, const Color&, DrawMode) {}
void D3DInterface::FillPoly(const int32_t*, int32_t, const Rect*, const Color&, DrawMode, int32_t, int32_t) {}

} // namespace Zest

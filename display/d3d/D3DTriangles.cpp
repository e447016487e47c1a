// Triangle lists, two-texture drawing and free texture ranges through the 3-D
// device. (Being written: entry points only.)
#include "display/d3d/D3DInterface.h"

namespace Zest {

void D3DInterface::BltTriangles(Image*, const TriVertex*, int32_t, const Color&, DrawMode, float, float) {}
void D3DInterface::BltColoredTriangles(Image*, const ColoredTriVertex*, int32_t, const Color&, DrawMode, float,
                                       float)
{
}
void D3DInterface::BltColoredTrianglesDual(Image*, Image*, const DualTriVertex*, int32_t, const Color&, DrawMode,
                                           float, float, int32_t)
{
}
void D3DInterface::BltDualTexture(Image*, Image*, float, float, const Rect&, const Color&, DrawMode, float, float,
                                  float, float, int32_t)
{
}
void D3DInterface::StretchBltUV(Image*, float, float, float, float, const Color&, DrawMode, float, float, float,
                                float)
{
}

} // namespace Zest

#pragma once
// How the display addresses a picture's texels along one direction where
// the texture coordinates of its triangles may run past it (the tiled
// boxes of a level): the triangle drawing chooses its addressing here, and
// the sample data's lints ask it which row or column the filter takes in
// beyond the edge of what a box shows, so the two cannot tell it apart.
//
// Coordinates that leave the picture one way repeat it that way. A picture
// that fills its one texture piece exactly is repeated by the sampler,
// which wraps round that way only; the other way it stays clamped, so the
// filter at the edge takes in the picture's own edge texels or those beside
// what it shows, never the far edge of the picture. A picture with texels
// to spare, or cut into several pieces, is cut at its repetitions instead,
// each part drawn clamped from the picture's own texels (the piece repeats
// the picture's last row and column past its edge).
#include <algorithm>
#include <cstdint>

#include "display/d3d/TextureData.h"
#include "platform/device3d/Device3D.h"

namespace Zest {

// Whether a texture coordinate lies outside a picture extent long (in any
// unit, the extent in the same); a coordinate that is not a number does.
inline bool OutsidePicture(float coordinate, float extent)
{
    return !(coordinate >= 0.0f && coordinate <= extent);
}

// Whether the picture's copy is one texture piece it fills exactly: the
// sampler can repeat it.
inline bool FillsOnePiece(const TextureData& texture)
{
    return texture.mWidthInPieces == 1.0f && texture.mHeightInPieces == 1.0f;
}

// The addressing along one direction of a picture whose coordinates leave
// it that way (leaves) or not.
inline uint32_t TiledAddressing(bool leaves, bool fillsOnePiece)
{
    return leaves && fillsOnePiece ? plat::D3DTADDRESS_WRAP_ : plat::D3DTADDRESS_CLAMP_;
}

// The texel the linear filter takes in a step (-1 before, +1 after) beyond
// the texel edge, along a direction extent texels long, under the
// addressing: wrapped round, or held at the picture's first or last.
inline int32_t TexelBeyond(int32_t edge, int32_t step, int32_t extent, uint32_t addressing)
{
    if (extent <= 0)
        return 0;
    const int64_t beyond = int64_t{edge} + step;
    if (addressing == plat::D3DTADDRESS_WRAP_) {
        const int64_t wrapped = beyond % extent;
        return static_cast<int32_t>(wrapped < 0 ? wrapped + extent : wrapped);
    }
    return static_cast<int32_t>(std::clamp<int64_t>(beyond, 0, extent - 1));
}

} // namespace Zest

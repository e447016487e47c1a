#pragma once
// What the fast spans' files share: the loops' table, by what a draw's
// states ask (Device3DSoftwareFast.cpp), the A8R8G8B8 copies of textures in
// the other formats the loops read (Device3DSoftwareTexels.cpp), and the
// choice of loop from a draw's states (Device3DSoftwareChoice.cpp).
#include <cstdint>

#include "platform/device3d/Device3DSoftware.h"
#include "platform/device3d/Device3DSoftwareLanes.h"

namespace plat::swdev {

// What stage 1 does in the fast spans: nothing, or with its texture
// (bilinear, wrapped, a power of two on each side) the colour of the
// texture (select) or its product with stage 0's (modulate), and the alpha
// the product of both: the water's two-texture draw.
enum class FastStage1 { kOff, kSelect, kModulate };

// How a draw's texture is addressed: clamped or wrapped both ways, or
// wrapped one way and clamped the other (a picture repeated across but not
// down, or the other way round).
enum class FastAddress { kClamp, kWrap, kMixed };

// The loop for stage 0 alone into a 32-bit ARGB target (wide) or a 16-bit
// one, with or without a texture; null where the build has no such loops.
FastSpanFn PickFastSpan(bool wide, bool textured, bool bilinear, FastAddress address, FastBlend blend);
// The loop for both stages (the water's draw): only into 32-bit targets
// with the alpha blend, else null.
FastSpanFn PickFastSpan(bool wide, bool bilinear, FastAddress address, FastBlend blend, FastStage1 stage1);

#if defined(__SSE2__)
// The stage's texture as A8R8G8B8, with every row a span from v0 to v1
// reads (and the next ones for bilinear sampling) made; its pitch is the
// texture's width. For textures in the other formats; kept for the draw
// (DrawState::serial), and across draws while the surface's content
// version stays.
template <bool kWrap>
const uint32_t* TexelRows(const DrawState& st, int stage, int32_t v0, int32_t v1, bool bilinear);
#endif

} // namespace plat::swdev

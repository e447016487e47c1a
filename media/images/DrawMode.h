#pragma once
#include <cstdint>

namespace Zest {

// How a drawing call lays its colour over the destination. The drawing
// context passes the value through unchanged; each image decides what it
// does with values it does not know.
using DrawMode = int32_t;

constexpr DrawMode DRAWMODE_NORMAL = 0;    // source-over alpha blend
constexpr DrawMode DRAWMODE_ADDITIVE = 1;  // channels added, saturating

} // namespace Zest

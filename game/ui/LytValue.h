#pragma once
// The value notations of layout-file properties. Every property is stored as
// text; these turn it into the number, colour or flag its reader wants.
#include <cstdint>
#include <string_view>

#include "media/Color.h"

// Decimal integer: leading blanks skipped, an optional sign, then digits up
// to the first other character; no digits gives 0. Values beyond 32 bits
// stop at the nearest end of the range instead of wrapping.
int32_t LytParseInt(std::string_view text);

// Decimal real with optional fraction and exponent; no number gives 0.
double LytParseReal(std::string_view text);

// One decimal integer read as 0x00BBGGRR: low byte red, then green, then
// blue. The colour is always opaque.
Zest::Color LytParseColor(std::string_view text);

// Only the text "0" is off; any other text, the empty one too, is on.
bool LytParseFlag(std::string_view text);

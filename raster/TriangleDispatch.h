#pragma once
// The records a triangle filler works on, the 71 fillers and the 128-entry
// table that picks one of them by destination format and feature flags.
#include <cstdint>

namespace Zest {

// A vertex as a filler receives it: every field 16.16 fixed point. Colour
// channels hold 0 ... 255 in the integer part, u and v are in texels.
struct SWFixedVertex {
    int32_t x;
    int32_t y;
    int32_t alpha;
    int32_t red;
    int32_t green;
    int32_t blue;
    int32_t u;
    int32_t v;
};

// The texture as a filler receives it: ARGB texels row after row with no
// gap, the width in texels and width x height.
struct SWTexture {
    const uint32_t* bits;
    int32_t width;
    int32_t texelCount;
};

// The global colour, 0 ... 255 each, in this order.
struct SWTint {
    int32_t alpha;
    int32_t red;
    int32_t green;
    int32_t blue;
};

// A filler may change the three records it is handed; they are its caller's
// scratch copies.
using TriFiller = void (*)(SWFixedVertex* vertices, void* bits, int32_t pitch, const SWTexture* texture,
                           const SWTint* tint);

// Destination format codes.
constexpr int32_t kRasterFormat8888 = 0x8888;
constexpr int32_t kRasterFormat888 = 0x888;
constexpr int32_t kRasterFormat565 = 0x565;
constexpr int32_t kRasterFormat555 = 0x555;

// Bits of the table index below the format offset.
constexpr int32_t kTriBilinear = 1;
constexpr int32_t kTriGlobalColour = 2;
constexpr int32_t kTriVertexColours = 4;
constexpr int32_t kTriTexAlpha = 8;
constexpr int32_t kTriTextured = 16;

// Index = format offset (0 for 0x8888, 32 for 0x888, 64 for 0x565, 96 for
// 0x555) + the feature bits above. Null until InitTriangleDispatchTable.
extern TriFiller TriangleDispatchTable[128];

// Fills every entry. Called once by the application at start-up, before
// anything is drawn; calling it again stores the same values.
void InitTriangleDispatchTable();

// Empties the table again, as at program start, so that tests can see the
// rasteriser before it is set up.
void ResetRasterGlobals();

// Table offset of a destination format, or -1 for a code that is none of
// the four: such a destination is never drawn into, since its pixel size
// is unknown. Inline: the entry asks it on every call.
inline int32_t TriangleFormatOffset(int32_t format)
{
    switch (format) {
    case kRasterFormat8888:
        return 0;
    case kRasterFormat888:
        return 32;
    case kRasterFormat565:
        return 64;
    case kRasterFormat555:
        return 96;
    default:
        return -1;
    }
}

// Picks the entry for one triangle and calls it; does nothing while the
// entry is null or the format unknown.
void TriangleDispatch(bool textured, bool texAlpha, bool vertexColours, bool globalColour, SWFixedVertex* vertices,
                      void* bits, int32_t pitch, const SWTexture* texture, const SWTint* tint, int32_t format,
                      bool bilinear);

// --- the fillers, named by format and feature letters ---------------------
// T textured, A texture alpha, V vertex colours, G global colour, B bilinear;
// "32" serves both 32-bit formats.

void TriFillNone(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);

void TriFill32_T(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_T(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_T(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill32_TB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);

void TriFill8888_V(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_V(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_V(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_V(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill8888_VG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_VG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_VG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_VG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);

void TriFill8888_TA(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TA(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TA(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TA(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill8888_TAB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TAB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TAB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TAB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);

void TriFill8888_TG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill8888_TGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);

void TriFill8888_TV(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TV(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TV(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TV(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill8888_TVB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TVB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TVB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TVB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);

void TriFill8888_TVG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TVG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TVG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TVG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill8888_TVGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TVGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TVGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TVGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);

void TriFill8888_TAG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TAG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TAG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TAG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill8888_TAGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TAGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TAGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TAGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);

void TriFill8888_TAV(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TAV(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TAV(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TAV(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill8888_TAVB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TAVB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TAVB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TAVB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);

void TriFill8888_TAVG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TAVG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TAVG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TAVG(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill8888_TAVGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill888_TAVGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill565_TAVGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);
void TriFill555_TAVGB(SWFixedVertex*, void*, int32_t, const SWTexture*, const SWTint*);

} // namespace Zest

// The filler table: one entry for every destination format and combination
// of the five feature flags.
#include "raster/TriangleDispatch.h"

namespace Zest {

// Maps a destination format and five feature flags to a filler through one shared table.
// InitTriangleDispatchTable writes it as four blocks of 32 entries, each block built by FillFormat
// from an untextured and a textured half. TriangleDispatch computes the same index from its
// arguments and calls what it finds. Until the table is initialised, or after a reset, its entries
// are null and dispatching draws nothing.
TriFiller TriangleDispatchTable[128] = {};

namespace {

// Textured rows 0x10 ... 0x1F of one format, in index order.
struct TexturedRow {
    // The position is the sum of the low four flag bits, so the order of the lists below must
    // follow the kTri constants: position 5 is vertex colours (4) plus bilinear (1), a TVB filler.
    TriFiller fillers[16];
};

// The 32-bit formats share the plain textured fillers.
constexpr TexturedRow kTextured8888 = {{
    TriFill32_T, TriFill32_TB, TriFill8888_TG, TriFill8888_TGB,
    TriFill8888_TV, TriFill8888_TVB, TriFill8888_TVG, TriFill8888_TVGB,
    TriFill8888_TA, TriFill8888_TAB, TriFill8888_TAG, TriFill8888_TAGB,
    TriFill8888_TAV, TriFill8888_TAVB, TriFill8888_TAVG, TriFill8888_TAVGB,
}};
constexpr TexturedRow kTextured888 = {{
    TriFill32_T, TriFill32_TB, TriFill888_TG, TriFill888_TGB,
    TriFill888_TV, TriFill888_TVB, TriFill888_TVG, TriFill888_TVGB,
    TriFill888_TA, TriFill888_TAB, TriFill888_TAG, TriFill888_TAGB,
    TriFill888_TAV, TriFill888_TAVB, TriFill888_TAVG, TriFill888_TAVGB,
}};
constexpr TexturedRow kTextured565 = {{
    TriFill565_T, TriFill565_TB, TriFill565_TG, TriFill565_TGB,
    TriFill565_TV, TriFill565_TVB, TriFill565_TVG, TriFill565_TVGB,
    TriFill565_TA, TriFill565_TAB, TriFill565_TAG, TriFill565_TAGB,
    TriFill565_TAV, TriFill565_TAVB, TriFill565_TAVG, TriFill565_TAVGB,
}};
constexpr TexturedRow kTextured555 = {{
    TriFill555_T, TriFill555_TB, TriFill555_TG, TriFill555_TGB,
    TriFill555_TV, TriFill555_TVB, TriFill555_TVG, TriFill555_TVGB,
    TriFill555_TA, TriFill555_TAB, TriFill555_TAG, TriFill555_TAGB,
    TriFill555_TAV, TriFill555_TAVB, TriFill555_TAVG, TriFill555_TAVGB,
}};

// Writes the 32 entries from offset on. The global colour matters in the untextured half only
// together with vertex colours: low = 6 takes vertexTint, low = 2 stays TriFillNone.
void FillFormat(int32_t offset, const TexturedRow& textured, TriFiller vertexOnly, TriFiller vertexTint)
{
    // Untextured entries ignore the texture-alpha and bilinear bits.
    for (int32_t low = 0; low < 16; ++low) {
        TriFiller filler = TriFillNone;
        if ((low & kTriVertexColours) != 0)
            filler = (low & kTriGlobalColour) != 0 ? vertexTint : vertexOnly;
        TriangleDispatchTable[offset + low] = filler;
    }
    for (int32_t low = 0; low < 16; ++low)
        TriangleDispatchTable[offset + kTriTextured + low] = textured.fillers[low];
}

} // namespace

// The offsets must agree with TriangleFormatOffset, which TriangleDispatch uses to find the block
// again.
void InitTriangleDispatchTable()
{
    FillFormat(0, kTextured8888, TriFill8888_V, TriFill8888_VG);
    FillFormat(32, kTextured888, TriFill888_V, TriFill888_VG);
    FillFormat(64, kTextured565, TriFill565_V, TriFill565_VG);
    FillFormat(96, kTextured555, TriFill555_V, TriFill555_VG);
}

void ResetRasterGlobals()
{
    for (TriFiller& entry : TriangleDispatchTable)
        entry = nullptr;
}

void TriangleDispatch(bool textured, bool texAlpha, bool vertexColours, bool globalColour, SWFixedVertex* vertices,
                      void* bits, int32_t pitch, const SWTexture* texture, const SWTint* tint, int32_t format,
                      bool bilinear)
{
    int32_t offset = TriangleFormatOffset(format);
    // Must come before the index is formed: -1 plus the flag bits would select another format's
    // filler or fall before the table.
    if (offset < 0)
        return;
    // For example, 0x565 with texture, vertex colours and bilinear gives 64 + 16 + 4 + 1 = 85,
    // which holds TriFill565_TVB.
    int32_t index = offset + (textured ? kTriTextured : 0) + (texAlpha ? kTriTexAlpha : 0) +
                    (vertexColours ? kTriVertexColours : 0) + (globalColour ? kTriGlobalColour : 0) +
                    (bilinear ? kTriBilinear : 0);
    TriFiller filler = TriangleDispatchTable[index];
    if (filler != nullptr)
        filler(vertices, bits, pitch, texture, tint);
}

} // namespace Zest

#pragma once
// Small helpers shared by the rasteriser tests: fixed-point vertices,
// destination buffers and textures.
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "raster/TriangleDispatch.h"

namespace RasterTest {

using Zest::SWFixedVertex;
using Zest::SWTexture;
using Zest::SWTint;

constexpr int32_t Fix(double value)
{
    return static_cast<int32_t>(value * 65536.0);
}

// A vertex at (x, y) with texture position (u, v) in texels and colour ARGB.
inline SWFixedVertex Vertex(double x, double y, double u = 0, double v = 0, uint32_t argb = 0)
{
    return SWFixedVertex{Fix(x),
                         Fix(y),
                         static_cast<int32_t>((argb >> 24) << 16),
                         static_cast<int32_t>(((argb >> 16) & 0xFF) << 16),
                         static_cast<int32_t>(((argb >> 8) & 0xFF) << 16),
                         static_cast<int32_t>((argb & 0xFF) << 16),
                         Fix(u),
                         Fix(v)};
}

// A destination of width x height pixels of 2 or 4 bytes, with a pitch in
// bytes that may exceed a row.
struct Buffer {
    int width;
    int height;
    int pixelBytes;
    int pitch;
    std::vector<uint8_t> bytes;

    Buffer(int w, int h, int pixelSize, int pitchBytes = 0)
        : width(w), height(h), pixelBytes(pixelSize), pitch(pitchBytes != 0 ? pitchBytes : w * pixelSize),
          bytes(static_cast<size_t>(pitch) * static_cast<size_t>(h), 0)
    {
    }

    void* Bits() { return bytes.data(); }

    // Pixel (x, y), rows advancing by the pitch rounded down to whole pixels.
    uint32_t Get(int x, int y) const
    {
        size_t offset = static_cast<size_t>(y) * static_cast<size_t>(pitch / pixelBytes * pixelBytes) +
                        static_cast<size_t>(x) * static_cast<size_t>(pixelBytes);
        if (pixelBytes == 4) {
            uint32_t v;
            std::memcpy(&v, &bytes[offset], 4);
            return v;
        }
        uint16_t v;
        std::memcpy(&v, &bytes[offset], 2);
        return v;
    }

    void Set(int x, int y, uint32_t value)
    {
        size_t offset = static_cast<size_t>(y) * static_cast<size_t>(pitch / pixelBytes * pixelBytes) +
                        static_cast<size_t>(x) * static_cast<size_t>(pixelBytes);
        if (pixelBytes == 4) {
            std::memcpy(&bytes[offset], &value, 4);
        } else {
            uint16_t v = static_cast<uint16_t>(value);
            std::memcpy(&bytes[offset], &v, 2);
        }
    }

    void FillWith(uint32_t value)
    {
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                Set(x, y, value);
    }
};

// Pixel size of a table index's format.
inline int PixelBytesOf(int index)
{
    return index < 64 ? 4 : 2;
}

inline int32_t FormatOf(int index)
{
    static const int32_t formats[4] = {Zest::kRasterFormat8888, Zest::kRasterFormat888, Zest::kRasterFormat565,
                                       Zest::kRasterFormat555};
    return formats[index >> 5];
}

// Texels of a texture, kept alive beside its record.
struct Texture {
    std::vector<uint32_t> texels;
    int width = 0;
    int height = 0;

    Texture(int w, int h, uint32_t fill = 0) : texels(static_cast<size_t>(w * h), fill), width(w), height(h) {}
    SWTexture Record() const { return SWTexture{texels.data(), width, width * height}; }
    uint32_t& At(int x, int y) { return texels[static_cast<size_t>(y * width + x)]; }
};

inline SWTint Tint(int alpha, int red, int green, int blue)
{
    return SWTint{alpha, red, green, blue};
}

} // namespace RasterTest

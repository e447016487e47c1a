#pragma once
#include <cstdint>

namespace Zest {

// A straight (not premultiplied) colour. Components are meant to lie in
// 0 ... 255, but nothing clamps them: callers are trusted.
struct Color {
    int32_t mRed = 0;
    int32_t mGreen = 0;
    int32_t mBlue = 0;
    int32_t mAlpha = 255;

    // Tag for the form that copies another colour's red, green and blue and
    // makes it opaque; the copy constructor itself keeps the alpha.
    struct OpaqueTag {};
    static constexpr OpaqueTag Opaque{};

    constexpr Color() = default;
    // A packed ARGB word. An alpha byte of 0 reads as 255, so 0x00RRGGBB is
    // opaque and no fully transparent colour can come from a packed word.
    constexpr explicit Color(uint32_t argb)
        : mRed(static_cast<int32_t>((argb >> 16) & 0xFF)),
          mGreen(static_cast<int32_t>((argb >> 8) & 0xFF)),
          mBlue(static_cast<int32_t>(argb & 0xFF)),
          mAlpha((argb >> 24) == 0 ? 255 : static_cast<int32_t>(argb >> 24))
    {
    }
    constexpr Color(int32_t red, int32_t green, int32_t blue) : mRed(red), mGreen(green), mBlue(blue), mAlpha(255) {}
    constexpr Color(int32_t red, int32_t green, int32_t blue, int32_t alpha)
        : mRed(red), mGreen(green), mBlue(blue), mAlpha(alpha)
    {
    }
    constexpr Color(const Color& other, OpaqueTag) : mRed(other.mRed), mGreen(other.mGreen), mBlue(other.mBlue), mAlpha(255) {}
    constexpr Color(const Color&) = default;
    constexpr Color& operator=(const Color&) = default;

    constexpr int32_t GetRed() const { return mRed; }
    constexpr int32_t GetGreen() const { return mGreen; }
    constexpr int32_t GetBlue() const { return mBlue; }
    constexpr int32_t GetAlpha() const { return mAlpha; }

    // Packed without masking: out-of-range components spill into their
    // neighbours, as they always have.
    constexpr uint32_t ToARGB() const
    {
        uint32_t v = static_cast<uint32_t>(mAlpha);
        v = (v << 8) | static_cast<uint32_t>(mRed);
        v = (v << 8) | static_cast<uint32_t>(mGreen);
        v = (v << 8) | static_cast<uint32_t>(mBlue);
        return v;
    }

    // White is the neutral colour: images drawn with it are not modulated.
    constexpr bool IsWhite() const;

    constexpr bool operator==(const Color& other) const
    {
        return mRed == other.mRed && mGreen == other.mGreen && mBlue == other.mBlue && mAlpha == other.mAlpha;
    }
    constexpr bool operator!=(const Color& other) const { return !(*this == other); }

    static const Color White;
    static const Color Black;
};

// Constant-initialised, so they exist before any static constructor draws.
inline constexpr Color Color::White{255, 255, 255, 255};
inline constexpr Color Color::Black{0, 0, 0, 255};

constexpr bool Color::IsWhite() const
{
    return *this == White;
}

} // namespace Zest

#pragma once
// What a level object draws, read back from the quads it hands the level's
// frame: the screen pixels where a picture's opaque texels land (the quads
// carry the texture's places, so a mirrored or turned picture reads
// right), and the screen box of an object drawn alone at the level's
// camera, as the frame of that moment would draw it.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "media/Rect.h"
#include "media/images/MemoryImage.h"
#include "tests/world/QuadRecorder.h"
#include "world/level/Level.h"
#include "world/objects/Instance.h"

namespace drawnpicture {

// Every screen pixel whose centre a triangle of the quad covers and whose
// texel there is opaque (alpha 128 and up), handed on as the pixel's
// centre in screen units.
template <class Visit>
void OpaquePixels(const worldtest::QuadCall& quad, Zest::MemoryImage& picture, Visit visit)
{
    const int32_t width = picture.GetWidth();
    const int32_t height = picture.GetHeight();
    const uint32_t* bits = picture.GetBits();
    if (bits == nullptr || width <= 0 || height <= 0)
        return;
    for (size_t t = 0; t + 2 < quad.vertices.size(); t += 3) {
        const Zest::ColoredTriVertex& a = quad.vertices[t];
        const Zest::ColoredTriVertex& b = quad.vertices[t + 1];
        const Zest::ColoredTriVertex& c = quad.vertices[t + 2];
        const float area = (b.mX - a.mX) * (c.mY - a.mY) - (c.mX - a.mX) * (b.mY - a.mY);
        if (std::fabs(area) < 1e-6f)
            continue;
        const auto left = static_cast<int32_t>(std::floor(std::min({a.mX, b.mX, c.mX})));
        const auto right = static_cast<int32_t>(std::ceil(std::max({a.mX, b.mX, c.mX})));
        const auto top = static_cast<int32_t>(std::floor(std::min({a.mY, b.mY, c.mY})));
        const auto bottom = static_cast<int32_t>(std::ceil(std::max({a.mY, b.mY, c.mY})));
        for (int32_t y = top; y < bottom; ++y) {
            for (int32_t x = left; x < right; ++x) {
                const float px = static_cast<float>(x) + 0.5f;
                const float py = static_cast<float>(y) + 0.5f;
                // The pixel centre's weights of b and c; a's is the rest.
                const float wb = ((px - a.mX) * (c.mY - a.mY) - (c.mX - a.mX) * (py - a.mY)) / area;
                const float wc = ((b.mX - a.mX) * (py - a.mY) - (px - a.mX) * (b.mY - a.mY)) / area;
                const float wa = 1.0f - wb - wc;
                if (wa < 0.0f || wb < 0.0f || wc < 0.0f)
                    continue;
                const float u = wa * a.mU + wb * b.mU + wc * c.mU;
                const float v = wa * a.mV + wb * b.mV + wc * c.mV;
                const int32_t tx =
                    std::clamp(static_cast<int32_t>(std::floor(u * static_cast<float>(width))), 0, width - 1);
                const int32_t ty =
                    std::clamp(static_cast<int32_t>(std::floor(v * static_cast<float>(height))), 0, height - 1);
                const size_t at = static_cast<size_t>(ty) * static_cast<size_t>(width) + static_cast<size_t>(tx);
                if ((bits[at] >> 24) >= 128)
                    visit(px, py);
            }
        }
    }
}

// A box on the screen that grows to take in what it is given.
struct Extent {
    float left = 1e9f;
    float top = 1e9f;
    float right = -1e9f;
    float bottom = -1e9f;

    void Take(float x0, float y0, float x1, float y1)
    {
        left = std::min(left, x0);
        top = std::min(top, y0);
        right = std::max(right, x1);
        bottom = std::max(bottom, y1);
    }
    bool Empty() const { return right < left; }
    // The whole pixels it covers, grown by a margin on every side; an
    // empty box for an empty extent.
    Zest::Rect Grown(int32_t margin) const
    {
        if (Empty())
            return Zest::Rect(0, 0, 0, 0);
        const auto x = static_cast<int32_t>(std::floor(left)) - margin;
        const auto y = static_cast<int32_t>(std::floor(top)) - margin;
        return Zest::Rect(x, y, static_cast<int32_t>(std::ceil(right)) + margin - x,
                          static_cast<int32_t>(std::ceil(bottom)) + margin - y);
    }
};

// The object drawn alone at the level's camera: its quads.
inline std::vector<worldtest::QuadCall> DrawnAlone(const cLevel& level, cInstance& object)
{
    worldtest::LevelFrame frame;
    level.PublishCamera();
    object.Draw();
    return frame.mTarget.mQuads;
}

// Where the object's opaque pixels from the picture lie on the screen (the
// cat's figure, not its whole cel), grown by the margin; empty when it
// draws none, as the cat blinking unseen after a hurt.
inline Zest::Rect OpaqueBox(const cLevel& level, cInstance& object, Zest::Image* picture, int32_t margin)
{
    auto* pixels = dynamic_cast<Zest::MemoryImage*>(picture);
    Extent extent;
    if (pixels == nullptr)
        return extent.Grown(margin);
    for (const worldtest::QuadCall& quad : DrawnAlone(level, object)) {
        if (quad.image == picture)
            OpaquePixels(quad, *pixels, [&](float x, float y) { extent.Take(x - 0.5f, y - 0.5f, x + 0.5f, y + 0.5f); });
    }
    return extent.Grown(margin);
}

// Where every quad the object draws lies on the screen (a coin with its
// glow), grown by the margin; empty when it draws nothing.
inline Zest::Rect QuadsBox(const cLevel& level, cInstance& object, int32_t margin)
{
    Extent extent;
    for (const worldtest::QuadCall& quad : DrawnAlone(level, object)) {
        float box[4];
        worldtest::QuadExtent(quad, box);
        if (!quad.vertices.empty())
            extent.Take(box[0], box[1], box[2], box[3]);
    }
    return extent.Grown(margin);
}

} // namespace drawnpicture

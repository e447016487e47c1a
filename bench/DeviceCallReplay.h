/*
 * Records device calls into a list of self-contained draws, which can then be counted by kind or
 * composed with pixman into a private frame. Adding calls updates a copy of the device's states,
 * and a kept draw takes from it what the replay needs, so later state changes don't reach it.
 * Textures are copied on their first kept use and referred to by index. Calls must be added in the
 * order they were made, including those of frames that aren't kept, or the states will be wrong.
 */
#pragma once
// Pixman composing the draws one frame of ours sent the 3-D device: every
// recorded draw with the states it had (texture, filter, blend) as pixman
// composites onto a frame of the same size. A triangle of a textured draw
// becomes the affine map from the frame to its texture (taken from the
// triangle's three corners), filtered as the device filters, masked by the
// vertex colour, through pixman's triangle rasteriser; an axis-aligned quad
// is one rectangle composite with that map and no triangle mask, as a
// renderer built on pixman would do it. Textures are copied when the frame
// is recorded (premultiplied A8R8G8B8), so the replay needs no live surface.
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "bench/DeviceCallTable.h"
#include "bench/DrawCensus.h"
#include "bench/PixmanSide.h"
#include "platform/device3d/Device3D.h"

namespace devicereplay {

// The image reads its pixels straight from bits. Moving a Texture keeps the vector's buffer where
// it is, so the image stays valid; a copied one would still point at the first one's pixels.
// Nothing is released here: the Frame drops the image.
struct Texture {
    std::vector<uint32_t> bits;
    int width = 0;
    int height = 0;
    pixman_image_t* image = nullptr;
};

// One recorded draw or clear with its states already resolved. A clear uses nothing but its flag
// and colour.
struct Draw {
    std::vector<plat::RecordedVertex> vertices;
    plat::PrimitiveType type = plat::PrimitiveType::kTriangleFan;
    int texture = -1;  // index into the textures, -1 none
    bool bilinear = false;
    bool repeat = false;
    pixman_op_t op = PIXMAN_OP_SRC;
    bool clear = false;
    uint32_t clearColor = 0;
};

// Owns the target pixels, the texture copies and their pixman images for the whole of its life.
class Frame {
public:
    // A frame kept only to be counted (Census) copies no textures.
    Frame(int width, int height, bool copyTextures = true)
        : mWidth(width), mHeight(height), mCopyTextures(copyTextures),
          mBits(static_cast<size_t>(width) * height, 0xFF000000u)
    {
        // The image draws directly into mBits, which therefore must not be resized afterwards. The
        // stride is in bytes, four to a pixel.
        mFrame = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, mBits.data(), width * 4);
    }
    ~Frame()
    {
        // The images are dropped in the destructor's body, while the pixel vectors they point into
        // still exist.
        for (Texture& t : mTextures)
            if (t.image != nullptr)
                pixman_image_unref(t.image);
        pixman_image_unref(mFrame);
    }
    // Two frames sharing the same images would both release them, so copying is ruled out.
    Frame(const Frame&) = delete;
    Frame& operator=(const Frame&) = delete;

    // Follows the calls' states from the device's defaults; the draws
    // while counting are kept (their textures copied now, while the
    // surfaces live).
    void Add(const std::vector<plat::Device3DCall>& calls, bool keep)
    {
        for (const plat::Device3DCall& c : calls) {
            using K = plat::Device3DCall::Kind;
            switch (c.kind) {
            // The masks keep any state number inside the arrays.
            case K::kSetRenderState: mRender[c.state & 255u] = c.value; break;
            case K::kSetTextureStageState: mStageValues[c.stage & 1][c.state & 31u] = c.value; break;
            case K::kSetTexture:
                // The replay models a single texture, so what is bound to stage 1 is ignored.
                if (c.stage == 0)
                    mTexture = const_cast<plat::Surface*>(c.texture);
                break;
            case K::kClear:
                // States are followed whether or not keep is set; it decides just whether clears
                // and draws are stored.
                if (keep) {
                    Draw d;
                    d.clear = true;
                    d.clearColor = c.value;
                    mDraws.push_back(std::move(d));
                }
                break;
            case K::kDrawPrimitive:
                if (keep)
                    Keep(c);
                break;
            default: break;
            }
        }
    }

    size_t DrawCount() const { return mDraws.size(); }

    // The kept draws kind by kind (a clear; textured, filtered and
    // repeated or not; the blend; the primitive), each covering its
    // triangles' area on the frame.
    drawcensus::Census Census() const
    {
        drawcensus::Census census;
        for (const Draw& d : mDraws) {
            if (d.clear) {
                // A clear counts as the full frame, which is also what the replay fills.
                census.Add("clear", static_cast<double>(mWidth) * mHeight);
                continue;
            }
            std::string kind = d.texture < 0 ? "colour" : d.bilinear ? "texture bilinear" : "texture nearest";
            kind += d.repeat ? " wrap" : "";
            kind += d.op == PIXMAN_OP_SRC ? " opaque" : d.op == PIXMAN_OP_ADD ? " add" : " over";
            kind += d.type == plat::PrimitiveType::kTriangleFan     ? " fan"
                    : d.type == plat::PrimitiveType::kTriangleStrip ? " strip"
                    : d.type == plat::PrimitiveType::kTriangleList  ? " list"
                                                                     : " lines/points";
            // Triangles as the device assembles them.
            double pixels = 0;
            const auto& v = d.vertices;
            // Each i is a possible first corner. Six vertices make four triangles as a fan or
            // strip, but two as a list, at i = 0 and 3. Lines and points make none and so count
            // with no pixels.
            for (size_t i = 0; i + 2 < v.size(); ++i) {
                const bool fan = d.type == plat::PrimitiveType::kTriangleFan;
                const bool strip = d.type == plat::PrimitiveType::kTriangleStrip;
                const bool list = d.type == plat::PrimitiveType::kTriangleList && i % 3 == 0;
                if (!fan && !strip && !list)
                    continue;
                // A fan's triangles share vertex 0; the other types start at i.
                const plat::RecordedVertex& a = v[fan ? 0 : i];
                const double xs[3] = {a.x, v[i + 1].x, v[i + 2].x};
                const double ys[3] = {a.y, v[i + 1].y, v[i + 2].y};
                pixels += calltable::ClippedArea(xs, ys, 0, 0, mWidth, mHeight);
            }
            census.Add(kind, pixels);
        }
        return census;
    }

    // The composed frame, opaque black until the first replay. The pointer stays good as long as
    // the Frame lives.
    const uint32_t* Bits() const { return mBits.data(); }

    // Goes through the draws in recorded order, since blending depends on it. The frame isn't
    // reset first, so without a recorded clear a second run draws over the first.
    void Replay()
    {
        for (const Draw& d : mDraws) {
            if (d.clear) {
                // Alpha is forced to full, so a clear leaves an opaque frame whatever its recorded
                // alpha.
                const pixman_color_t colour = Color(d.clearColor | 0xFF000000u);
                const pixman_box32_t box = {0, 0, mWidth, mHeight};
                pixman_image_fill_boxes(PIXMAN_OP_SRC, mFrame, &colour, 1, &box);
                continue;
            }
            ReplayDraw(d);
        }
    }

private:
    static pixman_color_t Color(uint32_t argb)
    {
        // Pixman wants 16-bit channels already multiplied by alpha. For 0x80FF0000 red becomes
        // (255 * 128 + 127) / 255 = 128, then 128 * 257 = 32896; the factor 257 takes 255 to
        // exactly 65535.
        const uint32_t a = argb >> 24;
        auto ch = [&](uint32_t v) { return static_cast<uint16_t>(((v * a + 127) / 255) * 257); };
        return {ch((argb >> 16) & 0xFF), ch((argb >> 8) & 0xFF), ch(argb & 0xFF), static_cast<uint16_t>(a * 257)};
    }

    int TextureIndex(plat::Surface* surface)
    {
        // The copy made at a surface's first kept draw serves its later draws too.
        auto found = mIndex.find(surface);
        if (found != mIndex.end())
            return found->second;
        plat::SurfaceDesc desc;
        // A failed lock isn't remembered, so the next draw tries again; this one is then treated
        // as untextured.
        if (plat::SurfaceFailed(surface->Lock(nullptr, desc, plat::DDLOCK_READONLY_ | plat::DDLOCK_WAIT_)))
            return -1;
        Texture t;
        t.width = desc.width;
        t.height = desc.height;
        // Pixels that are neither 32 nor 16 bits deep stay this opaque grey.
        std::vector<uint32_t> argb(static_cast<size_t>(t.width) * t.height, 0xFF808080u);
        const plat::PixelFormat& f = desc.pixelFormat;
        for (int y = 0; y < t.height; ++y) {
            // Rows are stepped by the surface's pitch, which can be larger than the width in
            // bytes.
            const auto* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
            for (int x = 0; x < t.width; ++x) {
                uint32_t p = 0xFF808080u;
                if (f.bitCount == 32) {
                    std::memcpy(&p, row + x * 4, 4);
                } else if (f.bitCount == 16) {
                    uint16_t v;
                    std::memcpy(&v, row + x * 2, 2);
                    // Multiplying by 0x11 repeats a 4-bit value, so 0x8 becomes 0x88 and 0xF
                    // becomes 0xFF. The 5- and 6-bit channels are scaled so that their largest
                    // values, 31 and 63, also reach 255.
                    if (f.alphaMask == 0xF000u)
                        p = ((v >> 12) & 0xF) * 0x11u << 24 | ((v >> 8) & 0xF) * 0x11u << 16 |
                            ((v >> 4) & 0xF) * 0x11u << 8 | (v & 0xF) * 0x11u;
                    else
                        p = 0xFF000000u | ((v >> 11) & 0x1F) * 255 / 31 << 16 | ((v >> 5) & 0x3F) * 255 / 63 << 8 |
                            (v & 0x1F) * 255 / 31;
                }
                argb[static_cast<size_t>(y) * t.width + x] = p;
            }
        }
        // The pixel pointer belongs to the lock, so this comes after the last read.
        surface->Unlock(nullptr);
        t.bits = pixside::Premultiply(argb);
        t.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, t.width, t.height, t.bits.data(), t.width * 4);
        mTextures.push_back(std::move(t));
        const int index = static_cast<int>(mTextures.size()) - 1;
        mIndex[surface] = index;
        return index;
    }

    // Turns the states in force at this call into one Draw. The call's value holds the primitive
    // type.
    void Keep(const plat::Device3DCall& c)
    {
        Draw d;
        d.type = static_cast<plat::PrimitiveType>(c.value);
        for (int32_t i = 0; i < c.vertexCount; ++i)
            d.vertices.push_back(plat::ReadRecordedVertex(c, i));
        auto ss = [&](plat::StageState s) { return mStageValues[0][static_cast<uint32_t>(s)]; };
        const bool textured = mTexture != nullptr && ss(plat::StageState::kColorOp) != plat::D3DTOP_DISABLE_;
        // Without copies, 0 merely marks the draw as textured for Census; there is no stored
        // texture behind it, so such a frame must not be replayed.
        d.texture = !textured ? -1 : mCopyTextures ? TextureIndex(mTexture) : 0;
        // A linear filter in either direction makes the whole draw bilinear.
        d.bilinear = ss(plat::StageState::kMagFilter) >= 2 || ss(plat::StageState::kMinFilter) >= 2;
        // The U addressing stands for both axes, as a pixman image has one repeat mode.
        d.repeat = ss(plat::StageState::kAddressU) == plat::D3DTADDRESS_WRAP_;
        const bool blend = mRender[static_cast<uint32_t>(plat::RenderState::kAlphaBlendEnable)] != 0;
        const uint32_t dest = mRender[static_cast<uint32_t>(plat::RenderState::kDestBlend)];
        // The destination factor alone picks the operator once blending is on: ONE adds, anything
        // else composes over.
        d.op = !blend ? PIXMAN_OP_SRC : dest == plat::D3DBLEND_ONE_ ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
        mDraws.push_back(std::move(d));
    }

    // Frame to texel coordinates from three corners.
    static bool Map(const plat::RecordedVertex& a, const plat::RecordedVertex& b, const plat::RecordedVertex& c, int w,
                    int h, double* m)
    {
        // Solves the two edge vectors for an affine map; m[0] to m[2] give the texel x and m[3] to
        // m[5] the texel y. Corners (0,0), (100,0), (100,50) with texture coordinates (0,0),
        // (1,0), (1,1) on a 200 by 50 texture give det 5000, m[0] = 2 and m[4] = 1, the rest 0.
        const double x1 = b.x - a.x, y1 = b.y - a.y, x2 = c.x - a.x, y2 = c.y - a.y;
        const double det = x1 * y2 - x2 * y1;
        // Corners on one line have no area and no such map; the caller then drops the draw.
        if (std::fabs(det) < 1e-9)
            return false;
        const double u1 = (b.u0 - a.u0) * w, v1 = (b.v0 - a.v0) * h, u2 = (c.u0 - a.u0) * w, v2 = (c.v0 - a.v0) * h;
        m[0] = (u1 * y2 - u2 * y1) / det;
        m[1] = (u2 * x1 - u1 * x2) / det;
        m[3] = (v1 * y2 - v2 * y1) / det;
        m[4] = (v2 * x1 - v1 * x2) / det;
        m[2] = a.u0 * w - m[0] * a.x - m[1] * a.y;
        m[5] = a.v0 * h - m[3] * a.x - m[4] * a.y;
        return true;
    }

    void ReplayDraw(const Draw& d)
    {
        const auto& v = d.vertices;
        // Lines and points with fewer than three vertices have nothing to fill.
        if (v.size() < 3)
            return;
        pixman_image_t* src = nullptr;
        pixman_image_t* mask = nullptr;
        // The first vertex's colour is used for the whole draw, as is the map of the first three
        // corners.
        const uint32_t diffuse = v[0].diffuse;
        if (d.texture >= 0) {
            const Texture& t = mTextures[static_cast<size_t>(d.texture)];
            src = t.image;
            double m[6];
            // Leaving here frees nothing, because the mask isn't made yet and the source belongs
            // to the frame.
            if (!Map(v[0], v[1], v[2], t.width, t.height, m))
                return;
            pixside::SetTransform(src, m[0], m[1], m[2], m[3], m[4], m[5]);
            // Draws share the texture's image, so filter and repeat are set afresh for each one.
            pixman_image_set_filter(src, d.bilinear ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST, nullptr, 0);
            pixman_image_set_repeat(src, d.repeat ? PIXMAN_REPEAT_NORMAL : PIXMAN_REPEAT_PAD);
            // Opaque white would multiply by one, so it gets no mask and pixman has less to do.
            if (diffuse != 0xFFFFFFFFu) {
                const pixman_color_t colour = Color(diffuse);
                mask = pixman_image_create_solid_fill(&colour);
            }
        } else {
            const pixman_color_t colour = Color(diffuse);
            src = pixman_image_create_solid_fill(&colour);
        }
        // An axis-aligned quad is one rectangle; anything else goes as
        // triangles.
        float minX = v[0].x, maxX = v[0].x, minY = v[0].y, maxY = v[0].y;
        for (const auto& p : v) {
            minX = std::min(minX, p.x);
            maxX = std::max(maxX, p.x);
            minY = std::min(minY, p.y);
            maxY = std::max(maxY, p.y);
        }
        // Four vertices, each on a side of the bounding box in both x and y, make a rectangle.
        bool rect = v.size() == 4;
        for (const auto& p : v)
            rect = rect && (p.x == minX || p.x == maxX) && (p.y == minY || p.y == maxY);
        // A plain copy is kept for textures without a mask. An opaque draw with a mask or a solid
        // colour goes as OVER instead, while add and blend keep their operator.
        const pixman_op_t op = d.op == PIXMAN_OP_SRC && mask == nullptr && d.texture >= 0 ? PIXMAN_OP_SRC : d.op == PIXMAN_OP_SRC ? PIXMAN_OP_OVER : d.op;
        if (rect) {
            // All four edges round alike, so quads sharing an edge neither overlap nor leave a
            // gap: 10.5 gives 10 and 10.6 gives 11.
            const int x0 = static_cast<int>(std::ceil(minX - 0.5f));
            const int y0 = static_cast<int>(std::ceil(minY - 0.5f));
            const int x1 = static_cast<int>(std::ceil(maxX - 0.5f));
            const int y1 = static_cast<int>(std::ceil(maxY - 0.5f));
            // The source origin equals the destination's because the transform expects frame
            // coordinates.
            pixman_image_composite32(op, src, mask, mFrame, x0, y0, 0, 0, x0, y0, x1 - x0, y1 - y0);
        } else {
            std::vector<pixman_triangle_t> tris;
            // Pixman's triangles take 16.16 fixed-point corners, shifted here by half a pixel.
            auto fx = [](float f) { return pixman_double_to_fixed(f + 0.5); };
            auto add = [&](const plat::RecordedVertex& a, const plat::RecordedVertex& b, const plat::RecordedVertex& c) {
                tris.push_back({{fx(a.x), fx(a.y)}, {fx(b.x), fx(b.y)}, {fx(c.x), fx(c.y)}});
            };
            for (size_t i = 0; i + 2 < v.size(); ++i) {
                if (d.type == plat::PrimitiveType::kTriangleFan)
                    add(v[0], v[i + 1], v[i + 2]);
                else if (d.type == plat::PrimitiveType::kTriangleStrip)
                    add(v[i], v[i + 1], v[i + 2]);
                else if (d.type == plat::PrimitiveType::kTriangleList && i % 3 == 0)
                    add(v[i], v[i + 1], v[i + 2]);
            }
            // Pixman's triangles take no mask of their own: a coloured
            // textured triangle goes without its colour (less work than ours).
            if (!tris.empty())
                pixman_composite_triangles(op, src, mFrame, PIXMAN_a8, 0, 0, 0, 0, static_cast<int>(tris.size()),
                                           tris.data());
        }
        // A shared texture gets its transform cleared for the next draw; a solid fill was made for
        // this draw and is released.
        if (d.texture >= 0)
            pixman_image_set_transform(src, nullptr);
        else
            pixman_image_unref(src);
        if (mask != nullptr)
            pixman_image_unref(mask);
    }

    int mWidth;
    int mHeight;
    bool mCopyTextures;
    std::vector<uint32_t> mBits;
    pixman_image_t* mFrame = nullptr;
    // Starting values by state number, in force until a recorded call replaces them; entries not
    // listed are 0.
    uint32_t mRender[256] = {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 1};
    uint32_t mStageValues[2][32] = {{0, 4, 2, 1, 2, 2, 1, 0, 0, 0, 0, 0, 0, 1, 1, 0, 1, 1}, {0, 1, 2, 1, 1, 2, 1}};
    // Borrowed from the recorded calls, and locked when a draw is kept with texture copying on.
    plat::Surface* mTexture = nullptr;
    // Draws hold indexes rather than pointers, because this vector may move as it grows; entries
    // are never removed.
    std::vector<Texture> mTextures;
    // Keyed by address, so the surfaces must outlive the recording: a new one at a reused address
    // would be taken for the old.
    std::map<plat::Surface*, int> mIndex;
    std::vector<Draw> mDraws;
};

} // namespace devicereplay

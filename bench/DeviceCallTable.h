/*
 * Works out which shading combinations a stream of device calls uses and how many pixels fall to
 * each. The calls update a copy of the device's states; a draw reads that copy, builds a text key
 * from it and adds its clipped triangle area to the entry of that key. Printing turns the totals
 * into figures per frame, largest first. Surfaces are borrowed and queried while the calls are
 * being added, so they must be alive then. The clipping function stands alone and also serves the
 * replay's census.
 */
#pragma once
// The state combinations of recorded 3-D device calls and the pixels each
// covers: the calls are replayed through a small copy of the device's
// states, every draw is keyed by what decides its shading (target and
// texture formats, filter, addressing, the stage operations, the blend)
// and by the shape of its triangles (an axis-aligned quad at the texture's
// own size, an axis-aligned stretched one, anything else), and its
// triangles' area inside the viewport is summed under that key.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/device3d/Device3D.h"

namespace calltable {

// Totals over everything counted under one key. Pixels are fractional because they are geometric
// areas, not rasterised counts.
struct Entry {
    int64_t draws = 0;
    double pixels = 0;
};

// The palette flag is tested before the depth, and the 16-bit formats are told apart by their
// masks. A missing surface or a failed query still gives a name, so a key can always be built.
inline std::string FormatName(plat::Surface* surface)
{
    if (surface == nullptr)
        return "none";
    plat::SurfaceDesc desc;
    if (plat::SurfaceFailed(surface->GetSurfaceDesc(desc)))
        return "?";
    const plat::PixelFormat& f = desc.pixelFormat;
    if (f.flags & plat::DDPF_PALETTEINDEXED8_)
        return "pal8";
    if (f.bitCount == 32)
        return (f.flags & plat::DDPF_ALPHAPIXELS_) ? "argb32" : "rgb32";
    // The alpha mask counts only when the format says it has alpha.
    if (f.alphaMask == 0xF000u && (f.flags & plat::DDPF_ALPHAPIXELS_))
        return "argb4444";
    // A green mask of 0x07E0 has six bits; what remains is named as the five-bit layout.
    return f.greenMask == 0x07E0u ? "rgb565" : "rgb555";
}

inline const char* OpName(uint32_t op)
{
    switch (op) {
    case plat::D3DTOP_DISABLE_: return "off";
    case plat::D3DTOP_SELECTARG1_: return "arg1";
    case plat::D3DTOP_SELECTARG2_: return "arg2";
    case plat::D3DTOP_MODULATE_: return "mod";
    case plat::D3DTOP_MODULATE2X_: return "mod2x";
    case plat::D3DTOP_MODULATE4X_: return "mod4x";
    case plat::D3DTOP_ADD_: return "add";
    default: return "op?";
    }
}

inline const char* ArgName(uint32_t arg)
{
    // The low four bits select the source. Modifier flags above them are dropped, so a modified
    // argument shares the plain one's name.
    switch (arg & 0x0Fu) {
    case plat::D3DTA_DIFFUSE_: return "dif";
    case plat::D3DTA_CURRENT_: return "cur";
    case plat::D3DTA_TEXTURE_: return "tex";
    default: return "arg?";
    }
}

inline const char* BlendName(uint32_t f)
{
    // Indexed by the Direct3D blend factor, which starts at 1: 5 and 6, source alpha and its
    // inverse, read "sa" and "1-sa". Values past the table give "?".
    static const char* names[] = {"?", "0", "1", "sc", "1-sc", "sa", "1-sa", "da", "1-da", "dc", "1-dc"};
    return f < 11 ? names[f] : "?";
}

// Area of a triangle inside a rectangle (Sutherland-Hodgman, then the
// shoelace formula).
inline double ClippedArea(const double* xs, const double* ys, double l, double t, double r, double b)
{
    // The triangle is cut by one side of the rectangle at a time. With corners (0,0), (10,0),
    // (0,10) and a right side at 5, the cut leaves (0,0), (5,0), (5,5), (0,10), an area of 37.5.
    std::vector<std::pair<double, double>> poly{{xs[0], ys[0]}, {xs[1], ys[1]}, {xs[2], ys[2]}};
    for (int edge = 0; edge < 4 && !poly.empty(); ++edge) {
        // Signed distance to the current side, zero or positive inside.
        auto dist = [&](const std::pair<double, double>& p) {
            switch (edge) {
            case 0: return p.first - l;
            case 1: return r - p.first;
            case 2: return p.second - t;
            default: return b - p.second;
            }
        };
        std::vector<std::pair<double, double>> next;
        for (size_t i = 0; i < poly.size(); ++i) {
            const auto& p = poly[i];
            const auto& q = poly[(i + 1) % poly.size()];
            const double dp = dist(p);
            const double dq = dist(q);
            if (dp >= 0)
                next.push_back(p);
            if ((dp >= 0) != (dq >= 0)) {
                // The ends lie on different sides, so dp - dq can't be zero. Distances 5 and -5
                // give s = 0.5, the middle of the edge.
                const double s = dp / (dp - dq);
                next.push_back({p.first + (q.first - p.first) * s, p.second + (q.second - p.second) * s});
            }
        }
        poly.swap(next);
    }
    // A polygon cut away completely has no corners left and gives 0.
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const auto& p = poly[i];
        const auto& q = poly[(i + 1) % poly.size()];
        area += p.first * q.second - q.first * p.second;
    }
    // The sum's sign follows the winding; the absolute value makes both directions count alike.
    return std::fabs(area) / 2;
}

// Keeps the followed states and the totals together, so calls may be added in several batches as
// long as their order is kept.
class Table {
public:
    // The device's defaults; record from the device's making on, so every
    // state the counted frames use is known.
    Table()
    {
        using plat::StageState;
        mRender[static_cast<uint32_t>(plat::RenderState::kSrcBlend)] = plat::D3DBLEND_ONE_;
        mRender[static_cast<uint32_t>(plat::RenderState::kDestBlend)] = plat::D3DBLEND_ZERO_;
        // Stage 0 starts by modulating the texture with the current colour, and stage 1 starts
        // switched off.
        for (int s = 0; s < 2; ++s) {
            mStage[s][static_cast<uint32_t>(StageState::kColorOp)] = s == 0 ? plat::D3DTOP_MODULATE_ : plat::D3DTOP_DISABLE_;
            mStage[s][static_cast<uint32_t>(StageState::kColorArg1)] = plat::D3DTA_TEXTURE_;
            mStage[s][static_cast<uint32_t>(StageState::kColorArg2)] = plat::D3DTA_CURRENT_;
            mStage[s][static_cast<uint32_t>(StageState::kAlphaOp)] = s == 0 ? plat::D3DTOP_SELECTARG1_ : plat::D3DTOP_DISABLE_;
            mStage[s][static_cast<uint32_t>(StageState::kAlphaArg1)] = plat::D3DTA_TEXTURE_;
            mStage[s][static_cast<uint32_t>(StageState::kAlphaArg2)] = plat::D3DTA_CURRENT_;
            mStage[s][static_cast<uint32_t>(StageState::kAddressU)] = plat::D3DTADDRESS_WRAP_;
            mStage[s][static_cast<uint32_t>(StageState::kMagFilter)] = plat::D3DTFG_POINT_;
            mStage[s][static_cast<uint32_t>(StageState::kMinFilter)] = plat::D3DTFN_POINT_;
        }
    }

    // Whether the draws replayed now are counted (states are followed
    // either way).
    bool counting = true;

    // Replays the calls of one frame (or more) into the table; the surfaces
    // they name must still live.
    void Add(const std::vector<plat::Device3DCall>& calls)
    {
        for (const plat::Device3DCall& c : calls) {
            using K = plat::Device3DCall::Kind;
            switch (c.kind) {
            // Setting a target also replaces the viewport with the one recorded in the call.
            case K::kSetRenderTarget:
                mTarget = const_cast<plat::Surface*>(c.texture);
                mView = c.viewport;
                break;
            case K::kSetViewport: mView = c.viewport; break;
            // The masks keep state and stage numbers within the arrays.
            case K::kSetRenderState: mRender[c.state & 255u] = c.value; break;
            case K::kSetTextureStageState: mStage[c.stage & 1][c.state & 31u] = c.value; break;
            case K::kSetTexture: mTexture[c.stage & 1] = const_cast<plat::Surface*>(c.texture); break;
            case K::kClear: {
                if (!counting)
                    break;
                // A clear is counted by the viewport recorded with it, not the one followed here.
                Entry& e = mEntries["clear"];
                ++e.draws;
                e.pixels += static_cast<double>(c.viewport.width) * c.viewport.height;
                break;
            }
            case K::kDrawPrimitive: Draw(c); break;
            default: break;
            }
        }
    }

    const std::map<std::string, Entry>& Entries() const { return mEntries; }

    void Print(const char* title, int frames) const
    {
        double total = 0;
        for (const auto& [key, e] : mEntries)
            total += e.pixels;
        // The map is ordered by key, so the rows are copied out to be sorted by pixels.
        std::vector<std::pair<std::string, Entry>> rows(mEntries.begin(), mEntries.end());
        std::sort(rows.begin(), rows.end(), [](const auto& a, const auto& b) { return a.second.pixels > b.second.pixels; });
        std::printf("\n%s: %d frames, %.0f pixels a frame\n", title, frames, total / std::max(frames, 1));
        std::printf("  %-92s %9s %11s %6s\n", "combination", "draws/fr", "pixels/fr", "share");
        for (const auto& [key, e] : rows)
            std::printf("  %-92s %9.1f %11.0f %5.1f%%\n", key.c_str(), static_cast<double>(e.draws) / frames,
                        e.pixels / frames, total > 0 ? 100.0 * e.pixels / total : 0.0);
    }

private:
    uint32_t SS(int s, plat::StageState state) const { return mStage[s][static_cast<uint32_t>(state)]; }
    uint32_t RS(plat::RenderState state) const { return mRender[static_cast<uint32_t>(state)]; }

    std::string StageKey(int s) const
    {
        using plat::StageState;
        // Reads like "mod(tex,cur)/arg1(tex,cur) argb32 lin clamp": colour operation, alpha
        // operation, texture format, filter, addressing. Both arguments are named even where the
        // operation uses one.
        std::string k = std::string(OpName(SS(s, StageState::kColorOp))) + "(" + ArgName(SS(s, StageState::kColorArg1)) +
                        "," + ArgName(SS(s, StageState::kColorArg2)) + ")/" + OpName(SS(s, StageState::kAlphaOp)) + "(" +
                        ArgName(SS(s, StageState::kAlphaArg1)) + "," + ArgName(SS(s, StageState::kAlphaArg2)) + ")";
        k += " " + FormatName(mTexture[s]);
        // Filter and addressing mean nothing without a texture, so they are left out to keep such
        // draws under one key.
        if (mTexture[s] != nullptr) {
            // Linear in either direction counts as linear.
            const bool linear = SS(s, StageState::kMagFilter) >= 2 || SS(s, StageState::kMinFilter) >= 2;
            k += linear ? " lin" : " pt";
            const uint32_t au = SS(s, StageState::kAddressU);
            // The U addressing speaks for both axes, and anything but clamp or wrap is put under
            // mirror.
            k += au == plat::D3DTADDRESS_CLAMP_ ? " clamp" : au == plat::D3DTADDRESS_WRAP_ ? " wrap" : " mirror";
        }
        return k;
    }

    void Draw(const plat::Device3DCall& c)
    {
        if (!counting)
            return;
        std::vector<plat::RecordedVertex> v(static_cast<size_t>(c.vertexCount));
        bool specular = false;
        for (int32_t i = 0; i < c.vertexCount; ++i) {
            v[static_cast<size_t>(i)] = plat::ReadRecordedVertex(c, i);
            // One vertex with a non-black specular colour is enough; the top byte isn't part of
            // that colour and is masked off.
            specular |= (v[static_cast<size_t>(i)].specular & 0xFFFFFFu) != 0;
        }
        // Triangles as the device assembles them.
        std::vector<std::array<int, 3>> tris;
        const auto type = static_cast<plat::PrimitiveType>(c.value);
        for (int32_t i = 0; i + 2 < c.vertexCount; ++i) {
            if (type == plat::PrimitiveType::kTriangleFan)
                tris.push_back({0, i + 1, i + 2});
            else if (type == plat::PrimitiveType::kTriangleStrip)
                tris.push_back({i, i + 1, i + 2});
            else if (type == plat::PrimitiveType::kTriangleList && i % 3 == 0)
                tris.push_back({i, i + 1, i + 2});
        }
        double pixels = 0;
        for (const auto& t : tris) {
            double xs[3];
            double ys[3];
            for (int k = 0; k < 3; ++k) {
                xs[k] = v[static_cast<size_t>(t[k])].x;
                ys[k] = v[static_cast<size_t>(t[k])].y;
            }
            // Areas are added per triangle, so pixels covered twice count twice.
            pixels += ClippedArea(xs, ys, mView.x, mView.y, mView.x + mView.width, mView.y + mView.height);
        }
        // The shape: an axis-aligned quad of four corners, at the texture's
        // own size or stretched, or anything else.
        std::string shape = "other";
        if (tris.empty()) {
            shape = "lines/points";
        } else if (c.vertexCount == 4 && tris.size() == 2) {
            std::vector<float> xs;
            std::vector<float> ys;
            for (const auto& p : v) {
                // Coordinates are compared exactly. Two distinct x and two distinct y values mean
                // the sides run along the axes.
                if (std::find(xs.begin(), xs.end(), p.x) == xs.end())
                    xs.push_back(p.x);
                if (std::find(ys.begin(), ys.end(), p.y) == ys.end())
                    ys.push_back(p.y);
            }
            if (xs.size() == 2 && ys.size() == 2) {
                shape = "quad";
                if (mTexture[0] != nullptr) {
                    plat::SurfaceDesc desc;
                    mTexture[0]->GetSurfaceDesc(desc);
                    const float w = std::fabs(xs[1] - xs[0]);
                    const float h = std::fabs(ys[1] - ys[0]);
                    float du = 0;
                    float dv = 0;
                    for (const auto& p : v)
                        for (const auto& q : v) {
                            // Vertices at the same height give the texture's span across, in
                            // texels, and those at the same x its span down. On a 64 texel wide
                            // texture, u from 0 to 0.5 is 32 texels: one to one on a quad 32
                            // pixels wide, stretched on one of 48. A mirrored picture still counts
                            // as one to one, since the differences are absolute.
                            if (p.y == q.y)
                                du = std::max(du, std::fabs(p.u0 - q.u0) * desc.width);
                            if (p.x == q.x)
                                dv = std::max(dv, std::fabs(p.v0 - q.v0) * desc.height);
                        }
                    // The small tolerance absorbs float rounding in the texture coordinates.
                    shape = (std::fabs(du - w) < 1e-3f && std::fabs(dv - h) < 1e-3f) ? "quad 1:1" : "quad stretched";
                }
            }
        }
        // A finished key reads like "rgb565 | mod(tex,cur)/arg1(tex,cur) argb4444 pt wrap |
        // sa,1-sa | quad 1:1".
        std::string key = FormatName(mTarget) + " | " + StageKey(0);
        // The second stage is named just when it is on, so leftover settings there don't split a
        // combination.
        if (SS(1, plat::StageState::kColorOp) != plat::D3DTOP_DISABLE_)
            key += " + " + StageKey(1);
        if (RS(plat::RenderState::kAlphaBlendEnable) != 0)
            key += std::string(" | ") + BlendName(RS(plat::RenderState::kSrcBlend)) + "," +
                   BlendName(RS(plat::RenderState::kDestBlend));
        else
            key += " | opaque";
        // Specular counts when the state is on and a vertex carries some; either alone leaves the
        // key unchanged.
        if (specular && RS(plat::RenderState::kSpecularEnable) != 0)
            key += " +spec";
        key += " | " + shape;
        // A new key starts as a zeroed entry.
        Entry& e = mEntries[key];
        ++e.draws;
        e.pixels += pixels;
    }

    plat::Surface* mTarget = nullptr;
    // Holds until a call sets the target or the viewport.
    plat::Viewport mView{0, 0, 800, 600, 0, 1};
    uint32_t mRender[256] = {};
    uint32_t mStage[2][32] = {};
    // Borrowed pointers, one per stage; they are queried again at each counted draw.
    plat::Surface* mTexture[2] = {};
    std::map<std::string, Entry> mEntries;
};

} // namespace calltable

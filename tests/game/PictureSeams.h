#pragma once
// Where two pictures of a level meet, nothing behind them shows, wherever the
// camera stands, between pixels included. A level's pictures (its plain
// picture objects: grounds, fills, platforms, water, beams, the world map's
// pieces) are drawn by the display as the frame draws them, at a camera
// place moved by eighths of a pixel, over a background no level uses; the
// sky's layer, which stands still on the screen, is left out, the
// background standing in for it. Drawn once over magenta and once over
// green, each pixel tells how much of the background shows through it:
// none where a picture covers it, all where none does, the picture's own
// share where it lets some through (water). A seam is a line one, two or
// three pixels thick through each pixel of which more shows than through
// the pixels on both sides of the line, across or down, for three pixels
// along it at least: where two pictures meet, or a picture meets its own
// repetition (the filter spreads a gap of one pixel over two when the
// camera stands between pixels, and a gap of two over three).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "core/widgets/Widget.h"
#include "media/Color.h"
#include "media/images/Graphics.h"
#include "world/Camera.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/level/ObjectGrid.h"
#include "world/objects/Instance.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/Proto.h"

namespace pictureseams {

// The two backgrounds: every channel as far apart as it can be.
constexpr uint32_t kMagenta = 0xFF00FFu;
constexpr uint32_t kGreen = 0x00FF00u;

// A pixel lets the background show through it by at least this much (of 1)
// more than both its neighbours across the line: past the rounding of two
// blends, below the faintest line it was made for (an eighth of the
// background, with the camera an eighth of a pixel off).
constexpr float kShowsMore = 8.0f / 255.0f;

// Draws the level's pictures at the level's camera over a background.
class PicturesOver : public Zest::Widget {
public:
    PicturesOver(cLevel& level, uint32_t background) : mLevel(level), mBackground(background)
    {
        Resize(0, 0, level.mScreenSize[0], level.mScreenSize[1]);
    }

    void Draw(Zest::Graphics* g) override
    {
        g->SetColor(Zest::Color(static_cast<int32_t>(mBackground >> 16),
                                static_cast<int32_t>((mBackground >> 8) & 255u),
                                static_cast<int32_t>(mBackground & 255u)));
        g->FillRect(0, 0, mWidth, mHeight);
        Zest::Graphics* before = Zest::gLevelGraphics;
        Zest::gLevelGraphics = g;
        mLevel.PublishCamera();
        for (uint32_t k = 0; k < mLevel.mLayers.count; ++k) {
            const cLayer* layer = mLevel.mLayers.items[k];
            if (layer == nullptr || (layer->mParallax[0] == 0.0f && layer->mParallax[1] == 0.0f))
                continue;
            for (uint32_t m = 0; m < layer->mMembers.count; ++m) {
                cInstance* member = layer->mMembers.items[m];
                if (member != nullptr && (member->mState & kStateEnabled) != 0 && member->mProto != nullptr &&
                    member->mProto->mType == kPlainObjectType)
                    member->Draw();
            }
        }
        g->SetTintImages(false);
        g->SetDrawMode(Zest::DRAWMODE_NORMAL);
        Zest::gLevelGraphics = before;
    }

private:
    cLevel& mLevel;
    uint32_t mBackground;
};

// A frame as shown: 0xRRGGBB pixels, row by row.
struct Frame {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> pixels;
};

// How much of the background shows through each pixel (0 to 1), from the
// frames drawn over magenta and over green.
inline std::vector<float> BackgroundShown(const Frame& overMagenta, const Frame& overGreen)
{
    const size_t count = std::min(overMagenta.pixels.size(), overGreen.pixels.size());
    std::vector<float> shown(count);
    const uint32_t* a = overMagenta.pixels.data();
    const uint32_t* b = overGreen.pixels.data();
    for (size_t i = 0; i < count; ++i) {
        int most = 0;
        for (int shift = 0; shift < 24; shift += 8) {
            const int d = static_cast<int>((a[i] >> shift) & 255u) - static_cast<int>((b[i] >> shift) & 255u);
            const int off = d < 0 ? -d : d;
            most = off > most ? off : most;
        }
        shown[i] = static_cast<float>(most) * (1.0f / 255.0f);
    }
    return shown;
}

struct Seam {
    int32_t x = 0;  // the line's first pixel: its top one, or its left one
    int32_t y = 0;
    bool down = false;      // a line across the screen (neighbours above and below)
    int32_t thickness = 1;  // rows (or columns) the line is thick
    float shown = 0.0f;     // through the pixel of the line that lets least through
    float before = 0.0f;    // above, or on the left
    float after = 0.0f;     // below, or on the right
};

// The thickest line a seam is: a gap of two pixels, which the filter
// spreads over three when the camera stands between pixels.
constexpr int32_t kSeamThickest = 3;

// A seam runs along a meeting for at least this many pixels. A picture's
// own edge against the background leaves lines of two that show more than
// those beside them: a beam's end, the background between its cord's
// turns over the beam's two soft edge rows, and the corner where those
// rows meet the rock's face. Two pictures meet over more than that.
constexpr int32_t kSeamLength = 3;

// The seams of a frame: every pixel of each line that lets more of the
// background through (shown, row by row) than the pixels on both sides of
// it, over kSeamLength pixels along it at least.
inline std::vector<Seam> FindSeams(const std::vector<float>& shown, int32_t width, int32_t height)
{
    std::vector<Seam> seams;
    if (width < 3 || height < 3 || shown.size() < static_cast<size_t>(width) * static_cast<size_t>(height))
        return seams;
    const float* pixels = shown.data();
    for (const bool down : {true, false}) {
        // Lines across the screen run along x, lines down it along y; the
        // neighbours across a line lie a row (or a pixel) before its first
        // and after its last.
        const int32_t lines = down ? height : width;
        const int32_t length = down ? width : height;
        const ptrdiff_t across = down ? width : 1;
        for (int32_t thickness = 1; thickness <= kSeamThickest; ++thickness) {
            for (int32_t line = 1; line + thickness < lines; ++line) {
                // The pixel of the line at k along it, its first row's.
                const auto at = [&](int32_t k) {
                    return pixels + (down ? static_cast<ptrdiff_t>(line) * width + k
                                          : static_cast<ptrdiff_t>(k) * width + line);
                };
                // What the line lets through at k: the least of its rows.
                const auto least = [&](int32_t k) {
                    const float* p = at(k);
                    float fewest = p[0];
                    for (int32_t t = 1; t < thickness; ++t)
                        fewest = std::min(fewest, p[t * across]);
                    return fewest;
                };
                // Every row of the line lets more through than both sides:
                // the first row alone already fails almost everywhere.
                const auto more = [&](int32_t k) {
                    const float* p = at(k);
                    const float before = p[-across] + kShowsMore;
                    const float after = p[thickness * across] + kShowsMore;
                    for (int32_t t = 0; t < thickness; ++t) {
                        if (!(p[t * across] > before && p[t * across] > after))
                            return false;
                    }
                    return true;
                };
                int32_t runStart = -1;
                for (int32_t k = 0; k <= length; ++k) {
                    if (k < length && more(k)) {
                        if (runStart < 0)
                            runStart = k;
                        continue;
                    }
                    if (runStart >= 0 && k - runStart >= kSeamLength) {
                        for (int32_t m = runStart; m < k; ++m) {
                            const float* p = at(m);
                            seams.push_back({down ? m : line, down ? line : m, down, thickness, least(m),
                                             p[-across], p[thickness * across]});
                        }
                    }
                    runStart = -1;
                }
            }
        }
    }
    return seams;
}

// The camera places that show a whole level between them: across it a
// screen's width apart, at the lowest view the camera takes there (the
// ground and what stands on it).
inline std::vector<std::pair<float, float>> CameraPlaces(cCamera& camera, const cLevel& level)
{
    std::vector<std::pair<float, float>> places;
    const float screen = static_cast<float>(level.mScreenSize[0]);
    float lowest[2] = {-1e6f, 1e6f};
    float highest[2] = {1e6f, 1e6f};
    camera.ClampToLevel(lowest);
    camera.ClampToLevel(highest);
    for (float x = lowest[0];; x += screen) {
        const float at = std::min(x, highest[0]);
        places.emplace_back(std::round(at), std::round(lowest[1]));
        if (at >= highest[0])
            break;
    }
    return places;
}

// The camera offsets tried at each place: every eighth of a pixel, across
// and down at once (the filter weighs the two directions apart, so each
// eighth across meets every line down, and the other way round).
inline std::vector<std::pair<float, float>> EighthOffsets()
{
    std::vector<std::pair<float, float>> offsets;
    for (int k = 0; k < 8; ++k)
        offsets.emplace_back(static_cast<float>(k) / 8.0f, static_cast<float>(k) / 8.0f);
    return offsets;
}

// The level's pictures drawn with the camera at centre, over both
// backgrounds; draw(widget) shows the widget alone and gives the frame.
// covered: how many pixels let next to nothing of the background through
// (a picture's corner alpha of 255 draws it at 254).
inline std::vector<Seam> SeamsAt(cLevel& level, const float centre[2],
                                 const std::function<Frame(Zest::Widget&)>& draw, int32_t& width, int32_t& height,
                                 size_t& covered)
{
    // Every object in view joins the lists, as at a level's start.
    const int32_t screen[2] = {level.mScreenSize[0], level.mScreenSize[1]};
    InitCamera(level, screen, centre);
    PicturesOver magenta(level, kMagenta);
    PicturesOver green(level, kGreen);
    const Frame a = draw(magenta);
    const Frame b = draw(green);
    width = a.width;
    height = a.height;
    covered = 0;
    if (a.pixels.empty() || a.pixels.size() != b.pixels.size())
        return {};
    const std::vector<float> shown = BackgroundShown(a, b);
    for (const float s : shown)
        covered += s < kShowsMore;
    return FindSeams(shown, a.width, a.height);
}

// What the seams of one frame say, the first few of them.
inline std::string Describe(const std::vector<Seam>& seams, size_t most = 4)
{
    std::string text;
    for (size_t k = 0; k < seams.size() && k < most; ++k) {
        const Seam& s = seams[k];
        char line[200];
        std::snprintf(line, sizeof line, "\n  at (%d, %d) %s, %d thick: %.2f shows, %.2f %s, %.2f %s", s.x, s.y,
                      s.down ? "across" : "down", s.thickness, s.shown, s.before, s.down ? "above" : "left",
                      s.after, s.down ? "below" : "right");
        text += line;
    }
    if (seams.size() > most)
        text += "\n  and " + std::to_string(seams.size() - most) + " more";
    return text;
}


// The level drawn at every camera place and offset, through draw; a test
// failure names the first frames where the background shows between its
// pictures, or where nothing was drawn. Gives the frames drawn.
inline int ExpectNoSeams(const std::string& name, cLevel& level, cCamera& camera,
                         const std::function<Frame(Zest::Widget&)>& draw)
{
    int frames = 0;
    int reported = 0;
    for (const auto& [x, y] : CameraPlaces(camera, level)) {
        for (const auto& [dx, dy] : EighthOffsets()) {
            const float centre[2] = {x + dx, y + dy};
            int32_t width = 0;
            int32_t height = 0;
            size_t covered = 0;
            const std::vector<Seam> seams = SeamsAt(level, centre, draw, width, height, covered);
            if (width != level.mScreenSize[0] || covered == 0) {
                ADD_FAILURE() << name << ", the camera at (" << centre[0] << ", " << centre[1] << "): "
                              << (width != level.mScreenSize[0] ? "no frame read back" : "no picture drawn");
                return frames;
            }
            ++frames;
            if (!seams.empty() && reported++ < 3) {
                ADD_FAILURE() << name << ", the camera at (" << centre[0] << ", " << centre[1]
                              << "): the background shows where pictures meet" << Describe(seams);
            }
        }
    }
    return frames;
}

} // namespace pictureseams

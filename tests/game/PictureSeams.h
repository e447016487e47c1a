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
//
// The camera goes over the whole level, across and up, a screen apart, and
// the frames drawn at one offset are joined into one picture of the level
// before the seams are looked for: a line on a frame's first or last row
// has its neighbours in the next frame, so a meeting is judged wherever it
// falls on the screen, and each pixel of the level is looked at once an
// offset.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// How much of the background (0 to 1) shows through a pixel that is a over
// magenta and b over green: the channel they differ most in.
inline float ShownThrough(uint32_t a, uint32_t b)
{
    int most = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const int d = static_cast<int>((a >> shift) & 255u) - static_cast<int>((b >> shift) & 255u);
        const int off = d < 0 ? -d : d;
        most = off > most ? off : most;
    }
    return static_cast<float>(most) * (1.0f / 255.0f);
}

// How much of the background shows through each pixel (0 to 1), from the
// frames drawn over magenta and over green.
inline std::vector<float> BackgroundShown(const Frame& overMagenta, const Frame& overGreen)
{
    const size_t count = std::min(overMagenta.pixels.size(), overGreen.pixels.size());
    std::vector<float> shown(count);
    for (size_t i = 0; i < count; ++i)
        shown[i] = ShownThrough(overMagenta.pixels[i], overGreen.pixels[i]);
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

// Whether each of a line's rows (thickness of them, the first at p, the
// next across from it) lets more through than both its neighbours: the
// pixel before the first and the one after the last.
inline bool ShowsMoreThanBothSides(const float* p, ptrdiff_t across, int32_t thickness)
{
    const float before = p[-across] + kShowsMore;
    const float after = p[thickness * across] + kShowsMore;
    for (int32_t t = 0; t < thickness; ++t) {
        if (!(p[t * across] > before && p[t * across] > after))
            return false;
    }
    return true;
}

// The seams of a frame: every pixel of each line that lets more of the
// background through (shown, row by row) than the pixels on both sides of
// it, over kSeamLength pixels along it at least. A line is judged where both
// its neighbours are in the frame: from its second row to the one before
// its last (a frame joined from the level's frames has its outermost rows
// on the level's edge, beyond which nothing is drawn).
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
        const ptrdiff_t along = down ? 1 : width;
        for (int32_t line = 1; line + 1 < lines; ++line) {
            const float* first = pixels + (down ? static_cast<ptrdiff_t>(line) * width : line);
            const int32_t thickest = std::min(kSeamThickest, lines - 1 - line);
            // Where the line of each thickness began to show more, or -1.
            int32_t runStart[kSeamThickest] = {-1, -1, -1};
            bool running = false;
            for (int32_t k = 0; k <= length; ++k) {
                const float* p = k < length ? first + k * along : nullptr;
                // A line of any thickness lets more through at its first row
                // than before it, which almost no pixel does.
                const bool rises = p != nullptr && p[0] > p[-across] + kShowsMore;
                if (!rises && !running)
                    continue;
                running = false;
                for (int32_t thickness = 1; thickness <= thickest; ++thickness) {
                    int32_t& start = runStart[thickness - 1];
                    if (rises && ShowsMoreThanBothSides(p, across, thickness)) {
                        start = start < 0 ? k : start;
                        running = true;
                        continue;
                    }
                    for (int32_t m = start; start >= 0 && k - start >= kSeamLength && m < k; ++m) {
                        const float* q = first + m * along;
                        float least = q[0];
                        for (int32_t t = 1; t < thickness; ++t)
                            least = std::min(least, q[t * across]);
                        seams.push_back({down ? m : line, down ? line : m, down, thickness, least, q[-across],
                                         q[thickness * across]});
                    }
                    start = -1;
                }
            }
        }
    }
    return seams;
}

// The camera places that show a whole level between them, rounded to whole
// pixels: across it a screen's width apart, and at each of those from the
// highest view the camera takes down to its lowest a screen's height apart,
// the last of each way where the camera stops at the level's edge.
inline std::vector<std::pair<float, float>> CameraPlaces(cCamera& camera, const cLevel& level)
{
    float first[2] = {-1e6f, -1e6f};  // the left edge, the highest view
    float last[2] = {1e6f, 1e6f};     // the right edge, the lowest view
    camera.ClampToLevel(first);
    camera.ClampToLevel(last);
    const auto steps = [](float from, float to, int32_t screen) {
        std::vector<float> at;
        for (float p = from;; p += static_cast<float>(screen)) {
            at.push_back(std::round(std::min(p, to)));
            if (p >= to)
                break;
        }
        return at;
    };
    std::vector<std::pair<float, float>> places;
    for (const float y : steps(first[1], last[1], level.mScreenSize[1])) {
        for (const float x : steps(first[0], last[0], level.mScreenSize[0]))
            places.emplace_back(x, y);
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

// The level as the frames drawn at one camera offset show it between them:
// how much of the background shows through each of its pixels, row by row,
// its first pixel the first frame's. The places lie whole pixels apart, so
// a pixel of the level is the same pixel in every frame that shows it.
struct LevelPicture {
    int32_t width = 0;
    int32_t height = 0;
    std::vector<float> shown;

    // Nothing shown yet: NaN everywhere, a value no pixel takes.
    void Clear(int32_t pictureWidth, int32_t pictureHeight)
    {
        width = pictureWidth;
        height = pictureHeight;
        shown.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
        std::memset(shown.data(), 0xFF, shown.size() * sizeof(float));
    }

    // The frames drawn over magenta and over green at a place left, top
    // pixels from the first frame's. covered: the frame's pixels that let
    // next to nothing of the background through (a picture's corner alpha
    // of 255 draws it at 254); apart: those that another frame showed
    // otherwise, which a joined picture would turn into lines of its own.
    void Add(const Frame& overMagenta, const Frame& overGreen, int32_t left, int32_t top, size_t& covered,
             size_t& apart)
    {
        covered = 0;
        apart = 0;
        const size_t count = static_cast<size_t>(overMagenta.width) * static_cast<size_t>(overMagenta.height);
        if (overMagenta.width != overGreen.width || overMagenta.height != overGreen.height ||
            overMagenta.pixels.size() != count || overGreen.pixels.size() != count)
            return;
        const int32_t fromX = std::max(0, -left);
        const int32_t toX = std::min(overMagenta.width, width - left);
        for (int32_t y = std::max(0, -top); y < overMagenta.height && top + y < height; ++y) {
            const uint32_t* a = overMagenta.pixels.data() + static_cast<ptrdiff_t>(y) * overMagenta.width;
            const uint32_t* b = overGreen.pixels.data() + static_cast<ptrdiff_t>(y) * overGreen.width;
            float* to = shown.data() + static_cast<ptrdiff_t>(top + y) * width + left;
            for (int32_t x = fromX; x < toX; ++x) {
                const float through = ShownThrough(a[x], b[x]);
                covered += through < kShowsMore;
                apart += !std::isnan(to[x]) && std::fabs(to[x] - through) > kShowsMore;
                to[x] = through;
            }
        }
    }
};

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

// Draws the widget alone and fills the frame with what shows; false when
// nothing could be read back. The frame is handed back for the next draw,
// so that its pixels are not made anew for each.
using DrawAloneInto = std::function<bool(Zest::Widget&, Frame&)>;

// The level drawn at every camera place and offset, through draw; a test
// failure names the first offsets at which the background shows between
// its pictures, at the level's pixels (the level's x and y of each seam's
// first pixel, less the offset), or a place whose frame was not read back,
// drew nothing at the lowest view, or drew a pixel otherwise than another
// place. Gives the frames drawn.
inline int ExpectNoSeams(const std::string& name, cLevel& level, cCamera& camera, const DrawAloneInto& draw)
{
    const std::vector<std::pair<float, float>> places = CameraPlaces(camera, level);
    if (places.empty())
        return 0;
    const int32_t screen[2] = {level.mScreenSize[0], level.mScreenSize[1]};
    const float firstX = places.front().first;
    const float firstY = places.front().second;
    const auto pictureWidth = static_cast<int32_t>(places.back().first - firstX) + screen[0];
    const auto pictureHeight = static_cast<int32_t>(places.back().second - firstY) + screen[1];
    // The level's x and y of the picture's first pixel, at offset 0.
    const float pictureLeft = firstX - static_cast<float>(screen[0]) / 2.0f;
    const float pictureTop = firstY - static_cast<float>(screen[1]) / 2.0f;
    PicturesOver magenta(level, kMagenta);
    PicturesOver green(level, kGreen);
    Frame overMagenta;
    Frame overGreen;
    LevelPicture picture;
    int frames = 0;
    int reported = 0;
    for (const auto& [dx, dy] : EighthOffsets()) {
        picture.Clear(pictureWidth, pictureHeight);
        for (const auto& [x, y] : places) {
            const float centre[2] = {x + dx, y + dy};
            // Every object in view joins the lists, as at a level's start.
            InitCamera(level, screen, centre);
            const bool read = draw(magenta, overMagenta) && draw(green, overGreen) &&
                              overMagenta.width == screen[0] && overMagenta.height == screen[1];
            size_t covered = 0;
            size_t apart = 0;
            if (read) {
                picture.Add(overMagenta, overGreen, static_cast<int32_t>(x - firstX), static_cast<int32_t>(y - firstY),
                            covered, apart);
            }
            // The lowest view shows the ground wherever the camera stands;
            // one higher up may show the sky alone.
            const bool bare = covered == 0 && y == places.back().second;
            if (!read || bare || apart != 0) {
                ADD_FAILURE() << name << ", the camera at (" << centre[0] << ", " << centre[1] << "): "
                              << (!read  ? "no frame read back"
                                  : bare ? "no picture drawn"
                                         : std::to_string(apart) + " pixels drawn otherwise than at another place");
                return frames;
            }
            ++frames;
        }
        std::vector<Seam> seams = FindSeams(picture.shown, picture.width, picture.height);
        if (!seams.empty() && reported++ < 3) {
            for (Seam& s : seams) {
                s.x += static_cast<int32_t>(std::floor(pictureLeft));
                s.y += static_cast<int32_t>(std::floor(pictureTop));
            }
            ADD_FAILURE() << name << ", the camera moved by (" << dx << ", " << dy
                          << ") from whole pixels: the background shows where pictures meet" << Describe(seams);
        }
    }
    return frames;
}

} // namespace pictureseams

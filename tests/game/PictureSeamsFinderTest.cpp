// The seam finder the levels' seam tests rely on (PictureSeams.h), on
// frames of its own: pictures painted over magenta and over green as the
// display would draw them, with lines of the background between them that
// it must find, and frames it must pass (pictures' own edges, pictures
// apart, stray pixels, the shading of a picture that lets some through).
// Each frame is also cut into four, a quarter each, and a fifth over their
// middle, and joined again as the level's test joins the frames its camera
// places draw: the joined picture holds the same lines, those on the first
// or last row or column of a quarter included.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/PictureSeams.h"

namespace pictureseamsfindertest {

constexpr uint32_t kGrey = 0x808080u;

// A rectangle of a frame painted with a picture's colour, letting through
// background (of 255) of what lies behind it.
struct Paint {
    int32_t left;
    int32_t top;
    int32_t width;
    int32_t height;
    int background;
};

// The line a frame holds: its first pixel (its top one, or its left one),
// which way it runs, how thick it is and how long.
struct Line {
    int32_t x;
    int32_t y;
    bool down;  // across the screen, its neighbours above and below
    int32_t thickness;
    int32_t length;
};

struct FinderCase {
    const char* name;
    uint32_t colour;    // the pictures' colour
    int background;     // what the frame's picture lets through before the paints
    std::vector<Paint> paints;
    bool found;
    Line line;
};

constexpr int32_t kWidth = 16;
constexpr int32_t kHeight = 12;

// The frames a case's frame is cut into: their top left corners, each half
// the frame's width and height; the last lies over the others as the
// camera's last place at a level's edge lies over the one before it.
constexpr int32_t kCutWidth = kWidth / 2;
constexpr int32_t kCutHeight = kHeight / 2;
constexpr int32_t kCuts[][2] = {{0, 0}, {kCutWidth, 0}, {0, kCutHeight}, {kCutWidth, kCutHeight}, {4, 3}};

// The frame as the display shows it over the background: each channel the
// picture's and the background's, weighed by what the picture lets through.
pictureseams::Frame Over(const FinderCase& c, uint32_t backdrop)
{
    std::vector<int> through(static_cast<size_t>(kWidth * kHeight), c.background);
    for (const Paint& p : c.paints) {
        for (int32_t y = p.top; y < p.top + p.height; ++y) {
            for (int32_t x = p.left; x < p.left + p.width; ++x)
                through[static_cast<size_t>(y * kWidth + x)] = p.background;
        }
    }
    pictureseams::Frame frame;
    frame.width = kWidth;
    frame.height = kHeight;
    for (const int b : through) {
        uint32_t rgb = 0;
        for (int shift = 16; shift >= 0; shift -= 8) {
            const uint32_t picture = (c.colour >> shift) & 255u;
            const uint32_t behind = (backdrop >> shift) & 255u;
            const uint32_t mixed = (picture * static_cast<uint32_t>(255 - b) + behind * static_cast<uint32_t>(b) + 127u) / 255u;
            rgb |= mixed << shift;
        }
        frame.pixels.push_back(rgb);
    }
    return frame;
}

// The frame's rectangle kCutWidth by kCutHeight from left, top.
pictureseams::Frame Cut(const pictureseams::Frame& whole, int32_t left, int32_t top)
{
    pictureseams::Frame cut;
    cut.width = kCutWidth;
    cut.height = kCutHeight;
    for (int32_t y = top; y < top + kCutHeight; ++y) {
        for (int32_t x = left; x < left + kCutWidth; ++x)
            cut.pixels.push_back(whole.pixels[static_cast<size_t>(y * whole.width + x)]);
    }
    return cut;
}

bool Inside(const pictureseams::Seam& s, const Line& line)
{
    const int32_t alongLength = line.down ? s.x - line.x : s.y - line.y;
    const int32_t acrossThickness = line.down ? s.y - line.y : s.x - line.x;
    return s.down == line.down && alongLength >= 0 && alongLength < line.length && acrossThickness >= 0 &&
           acrossThickness + s.thickness <= line.thickness;
}

const FinderCase kCases[] = {
    // Lines it must find.
    {"a gap one pixel thick across, three long, the whole background through it", kGrey, 0, {{5, 4, 3, 1, 255}},
     true, {5, 4, true, 1, 3}},
    {"a gap one pixel thick down, three long, an eighth of the background through it (the camera an eighth of "
     "a pixel off)",
     kGrey, 0, {{7, 2, 1, 3, 32}}, true, {7, 2, false, 1, 3}},
    {"a gap of one pixel that the filter spreads over two rows, half the background through each", kGrey, 0,
     {{2, 5, 10, 2, 128}}, true, {2, 5, true, 2, 10}},
    {"a gap of one pixel spread over two columns, an eighth and seven eighths", kGrey, 0,
     {{6, 1, 1, 8, 32}, {7, 1, 1, 8, 224}}, true, {6, 1, false, 2, 8}},
    {"a gap of two pixels spread over three rows, half the background through each, across the whole frame",
     kGrey, 0, {{0, 3, 16, 3, 128}}, true, {0, 3, true, 3, 16}},
    {"a line three columns thick on a magenta picture, which only the frame over green shows", 0xFF00FFu, 0,
     {{9, 4, 3, 5, 160}}, true, {9, 4, false, 3, 5}},
    {"a line three pixels long on a green picture, which only the frame over magenta shows, from the frame's "
     "left edge",
     0x00FF00u, 0, {{0, 8, 3, 1, 255}}, true, {0, 8, true, 1, 3}},
    {"a line two pixels thick down to the frame's bottom edge, a magenta picture", 0xFF00FFu, 0,
     {{12, 9, 2, 3, 255}}, true, {12, 9, false, 2, 3}},
    {"a gap between a picture and water, which lets some of the background through itself", kGrey, 0,
     {{0, 7, 16, 5, 80}, {4, 6, 6, 1, 200}}, true, {4, 6, true, 1, 6}},
    {"a beam's end meeting the rock's face with a line of the background three rows long", kGrey, 255,
     {{0, 3, 14, 6, 0}, {13, 4, 1, 3, 170}, {14, 0, 2, 12, 0}}, true, {13, 4, false, 1, 3}},
    {"a gap one pixel thick across on the first row of the lower quarters, the whole background through it",
     kGrey, 0, {{2, 6, 10, 1, 255}}, true, {2, 6, true, 1, 10}},
    {"a gap one pixel thick across on the last row of the upper quarters, a third of the background through it",
     kGrey, 0, {{1, 5, 12, 1, 85}}, true, {1, 5, true, 1, 12}},
    {"a gap one pixel thick down on the first column of the right quarters", kGrey, 0, {{8, 1, 1, 10, 255}}, true,
     {8, 1, false, 1, 10}},
    {"a gap one pixel thick down on the last column of the left quarters, an eighth of the background through it",
     kGrey, 0, {{7, 2, 1, 4, 32}}, true, {7, 2, false, 1, 4}},
    {"a gap of one pixel spread over the last row of the upper quarters and the first of the lower", kGrey, 0,
     {{3, 5, 9, 1, 64}, {3, 6, 9, 1, 192}}, true, {3, 5, true, 2, 9}},
    {"a gap of one pixel spread over the last column of the left quarters and the first of the right", kGrey, 0,
     {{7, 3, 2, 7, 128}}, true, {7, 3, false, 2, 7}},
    {"a line down three pixels long, two in an upper quarter and one in the lower", kGrey, 0, {{12, 4, 1, 3, 255}},
     true, {12, 4, false, 1, 3}},
    {"a line across three pixels long, two in a left quarter and one in the right", kGrey, 0, {{6, 9, 3, 1, 255}},
     true, {6, 9, true, 1, 3}},
    // Frames it must pass.
    {"a row of the background along the top edge and a column along the right edge, beyond which nothing is "
     "drawn: the pictures' edges against the sky, which nothing meets from beyond",
     kGrey, 0, {{0, 0, 16, 1, 255}, {15, 0, 1, 12, 255}}, false, {}},
    {"one picture over the whole frame", kGrey, 0, {}, false, {}},
    {"nothing drawn: the background everywhere", kGrey, 255, {}, false, {}},
    {"a picture that lets more through row by row, in steps far larger than a line's", kGrey, 0,
     {{0, 1, 16, 1, 20}, {0, 2, 16, 1, 40}, {0, 3, 16, 1, 60}, {0, 4, 16, 1, 80}, {0, 5, 16, 1, 100},
      {0, 6, 16, 1, 120}, {0, 7, 16, 1, 140}, {0, 8, 16, 1, 160}, {0, 9, 16, 1, 180}, {0, 10, 16, 1, 200},
      {0, 11, 16, 1, 220}},
     false, {}},
    {"a picture whose share of the background rises and falls again a little a column", kGrey, 0,
     {{4, 0, 1, 12, 5}, {5, 0, 1, 12, 10}, {6, 0, 1, 12, 15}, {7, 0, 1, 12, 20}, {8, 0, 1, 12, 15},
      {9, 0, 1, 12, 10}, {10, 0, 1, 12, 5}},
     false, {}},
    {"a stray pixel", kGrey, 0, {{8, 6, 1, 1, 255}}, false, {}},
    {"two pixels side by side across, and two down: too short for a line", kGrey, 0,
     {{3, 3, 2, 1, 255}, {10, 7, 1, 2, 255}}, false, {}},
    {"a picture's edges against the background, across and down", kGrey, 0,
     {{8, 0, 8, 12, 255}, {0, 9, 8, 3, 255}}, false, {}},
    {"a cord one pixel thick alone over the background", kGrey, 255, {{2, 6, 12, 1, 0}, {5, 1, 1, 10, 0}}, false,
     {}},
    {"a beam's end, the background between its cord's turns over its two soft edge rows", kGrey, 255,
     {{0, 3, 14, 6, 0}, {0, 3, 14, 2, 96}, {2, 3, 1, 2, 0}, {6, 3, 1, 2, 0}, {10, 3, 1, 2, 0}}, false, {}},
    {"a beam's soft edge rows meeting the rock's face, its last column softer", kGrey, 255,
     {{0, 3, 14, 6, 0}, {0, 7, 13, 2, 128}, {13, 7, 1, 2, 170}, {14, 0, 2, 12, 0}}, false, {}},
    {"two pictures four pixels apart", kGrey, 0, {{0, 4, 16, 4, 255}}, false, {}},
    {"two pictures four pixels apart, the filter softening their edges", kGrey, 0,
     {{2, 0, 1, 12, 64}, {3, 0, 4, 12, 255}, {7, 0, 1, 12, 192}}, false, {}},
};

void PrintTo(const FinderCase& c, std::ostream* out) { *out << c.name; }

class PictureSeamsFinder : public ::testing::TestWithParam<FinderCase> {};

TEST_P(PictureSeamsFinder, FindsTheLinesOfTheBackgroundBetweenPicturesAndNothingElse)
{
    const FinderCase& c = GetParam();
    const pictureseams::Frame overMagenta = Over(c, pictureseams::kMagenta);
    const pictureseams::Frame overGreen = Over(c, pictureseams::kGreen);
    const std::vector<float> shown = pictureseams::BackgroundShown(overMagenta, overGreen);
    ASSERT_EQ(shown.size(), static_cast<size_t>(kWidth * kHeight));
    const std::vector<pictureseams::Seam> whole = pictureseams::FindSeams(shown, kWidth, kHeight);
    // The frame joined again from its cuts, where they lie over one another
    // alike.
    pictureseams::LevelPicture joined;
    joined.Clear(kWidth, kHeight);
    for (const auto& [left, top] : kCuts) {
        size_t covered = 0;
        size_t apart = 0;
        joined.Add(Cut(overMagenta, left, top), Cut(overGreen, left, top), left, top, covered, apart);
        EXPECT_EQ(apart, 0u) << "the cut at (" << left << ", " << top << ")";
    }
    const std::vector<pictureseams::Seam> seams = pictureseams::FindSeams(joined.shown, kWidth, kHeight);
    ASSERT_EQ(seams.size(), whole.size()) << "joined:" << pictureseams::Describe(seams) << "\nwhole:"
                                          << pictureseams::Describe(whole);
    for (size_t k = 0; k < seams.size(); ++k) {
        EXPECT_TRUE(seams[k].x == whole[k].x && seams[k].y == whole[k].y && seams[k].down == whole[k].down &&
                    seams[k].thickness == whole[k].thickness)
            << "joined:" << pictureseams::Describe({seams[k]}) << "\nwhole:" << pictureseams::Describe({whole[k]});
    }
    if (!c.found) {
        EXPECT_TRUE(seams.empty()) << pictureseams::Describe(seams);
        return;
    }
    // The line whole, at its thickness, and nothing outside it.
    int32_t found = 0;
    for (const pictureseams::Seam& s : seams) {
        EXPECT_TRUE(Inside(s, c.line)) << "outside the line:" << pictureseams::Describe({s});
        found += s.thickness == c.line.thickness && (c.line.down ? s.y == c.line.y : s.x == c.line.x);
    }
    EXPECT_EQ(found, c.line.length) << "the line, " << c.line.thickness << " thick, found over " << found
                                    << " pixels of " << c.line.length << ":" << pictureseams::Describe(seams);
}

INSTANTIATE_TEST_SUITE_P(Frames, PictureSeamsFinder, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<FinderCase>& frame) {
                             return "Case" + std::to_string(frame.index);
                         });

} // namespace pictureseamsfindertest

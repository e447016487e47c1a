/*
 * The overrides turn their arguments into text through R, C, N and Tail and append it to mCalls in
 * the order the calls arrive, so a test can compare a whole drawing sequence as strings. Only Blt
 * and BltMirror go on to Paint, which writes letters into mGrid and adds a further line to mCalls
 * for each pixel that misses the image. Nothing here clears the two vectors, so they gather up
 * over the object's life, and a test that wants only the later calls has to clear them itself.
 */
#pragma once
// A destination image that writes down every drawing call it receives, one
// line of text per call, and paints the plain and mirrored copies into a
// grid of letters that name the source pixel each destination pixel came
// from. It clips nothing itself, so anything drawn outside the context's
// clip shows up.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "media/images/Image.h"

namespace testsupport {

// A source of the given size; its pixel (x, y) is named in the recording's
// grid by the letter 'a' + y * width + x.
class SizedImage : public Zest::Image {
public:
    // Only the width enters the letters, as the row stride in Paint. A 4 by 3 source ends at 'l';
    // one of more than 26 pixels runs past 'z' into other characters.
    SizedImage(int width, int height)
    {
        mWidth = width;
        mHeight = height;
    }
};

class RecordingImage : public Zest::Image {
public:
    // The grid starts as dots, which mark cells no copy has touched. Paint checks bounds against
    // mWidth and mHeight but writes into mGrid, so the two must keep the same size. The sizes must
    // not be negative, since they become string and vector lengths.
    RecordingImage(int width, int height) : mGrid(static_cast<size_t>(height), std::string(width, '.'))
    {
        mWidth = width;
        mHeight = height;
    }

    std::vector<std::string> mCalls;
    // Indexed by row first: mGrid[y][x].
    std::vector<std::string> mGrid;

    static std::string R(const Zest::Rect& r)
    {
        return std::to_string(r.mX) + "," + std::to_string(r.mY) + "," + std::to_string(r.mWidth) + "," +
               std::to_string(r.mHeight);
    }
    // Eight lower-case hex digits padded with zeros, alpha first: opaque red gives "ffff0000".
    static std::string C(const Zest::Color& c)
    {
        char text[16];
        std::snprintf(text, sizeof(text), "%08x", c.ToARGB());
        return text;
    }
    // %g keeps six significant digits and drops trailing zeros, so 2.0 reads "2" and 0.5 reads
    // "0.5". Differences past the sixth digit do not show in a recording.
    static std::string N(double v)
    {
        char text[32];
        std::snprintf(text, sizeof(text), "%g", v);
        return text;
    }
    // Starts with a space so callers can append it straight after a rectangle or number. The mode
    // appears as its integer value.
    static std::string Tail(const Zest::Color& c, Zest::DrawMode mode)
    {
        return " " + C(c) + " m" + std::to_string(mode);
    }

    // Places s with its top-left corner at (x, y) and counts what falls outside instead of hiding
    // it. A 4-wide copy at x = -1 in a 10-wide image has first 1, last 4 and inside 3, so each row
    // inside the image adds one "painted outside" line and writes three letters. Later copies
    // overwrite earlier ones.
    void Paint(Zest::Image* src, int x, int y, const Zest::Rect& s, bool mirror)
    {
        // Row by row, the part inside the image found once per row: the
        // content tests paint whole levels every update under the
        // sanitizers, where a checked call per pixel (the source's width,
        // the grid's row) was most of a drawn frame.
        const int srcWidth = src->GetWidth();
        const int first = std::max(0, -x);
        const int last = std::min(s.mWidth, mWidth - x);  // one past the last column inside
        // A copy wholly beside the image makes last - first negative: at x = 12 in a 10-wide image
        // it is -2. Without the clamp the count of outside pixels would exceed the row's width.
        const int inside = std::max(0, last - first);
        for (int j = 0; j < s.mHeight; ++j) {
            const int dy = y + j;
            // A row above or below the image counts in full, whatever its columns.
            const int outside = dy < 0 || dy >= mHeight ? s.mWidth : s.mWidth - inside;
            for (int n = 0; n < outside; ++n)
                mCalls.push_back("painted outside the image");
            // Has to come before the row lookup, because dy is used as an unchecked index there.
            if (dy < 0 || dy >= mHeight || inside == 0)
                continue;
            char* row = mGrid[static_cast<size_t>(dy)].data();
            const int sy = s.mY + j;
            for (int i = first; i < last; ++i) {
                // Mirroring reverses the columns within s, not within the whole source: with s.mX
                // 4 and width 3, i = 0 reads column 6 and i = 2 reads column 4.
                const int sx = mirror ? s.mX + s.mWidth - 1 - i : s.mX + i;
                // In a 4-wide source, column 1 of row 2 is 'a' + 9, so 'j'.
                row[x + i] = static_cast<char>('a' + sy * srcWidth + sx);
            }
        }
    }

    // A fill leaves no mark in the grid, so a dot there does not prove that a cell was never drawn
    // on.
    void FillRect(const Zest::Rect& rect, const Zest::Color& color, Zest::DrawMode mode) override
    {
        mCalls.push_back("FillRect " + R(rect) + Tail(color, mode));
    }
    void DrawRect(const Zest::Rect& rect, const Zest::Color& color, Zest::DrawMode mode) override
    {
        mCalls.push_back("DrawRect " + R(rect) + Tail(color, mode));
    }
    void DrawLine(double x0, double y0, double x1, double y1, const Zest::Color& color, Zest::DrawMode mode) override
    {
        mCalls.push_back("DrawLine " + N(x0) + "," + N(y0) + "," + N(x1) + "," + N(y1) + Tail(color, mode));
    }
    // The call is recorded before Paint runs, so "painted outside" lines follow the call that
    // caused them. Colour and mode reach the text but not the letters.
    void Blt(Zest::Image* src, int32_t x, int32_t y, const Zest::Rect& s, const Zest::Color& color,
             Zest::DrawMode mode) override
    {
        mCalls.push_back("Blt " + std::to_string(x) + "," + std::to_string(y) + " src " + R(s) + Tail(color, mode));
        Paint(src, x, y, s, false);
    }
    void BltMirror(Zest::Image* src, int32_t x, int32_t y, const Zest::Rect& s, const Zest::Color& color,
                   Zest::DrawMode mode) override
    {
        mCalls.push_back("BltMirror " + std::to_string(x) + "," + std::to_string(y) + " src " + R(s) +
                         Tail(color, mode));
        Paint(src, x, y, s, true);
    }
    // The source goes unnamed here and in the overrides below, so the recorded line cannot tell
    // which image was drawn.
    void BltF(Zest::Image*, float x, float y, const Zest::Rect& s, const Zest::Rect& clip, const Zest::Color& color,
              Zest::DrawMode mode) override
    {
        mCalls.push_back("BltF " + N(x) + "," + N(y) + " src " + R(s) + " clip " + R(clip) + Tail(color, mode));
    }
    void BltRotated(Zest::Image*, float x, float y, const Zest::Rect& s, const Zest::Rect& clip,
                    const Zest::Color& color, Zest::DrawMode mode, double angle, float cx, float cy) override
    {
        mCalls.push_back("BltRotated " + N(x) + "," + N(y) + " src " + R(s) + " clip " + R(clip) + Tail(color, mode) +
                         " angle " + N(angle) + " centre " + N(cx) + "," + N(cy));
    }
    // The word "fast" is added only when the flag is set, so an exact comparison checks both
    // values of it.
    void StretchBlt(Zest::Image*, const Zest::Rect& d, const Zest::Rect& s, const Zest::Rect& clip,
                    const Zest::Color& color, Zest::DrawMode mode, bool fast) override
    {
        mCalls.push_back("StretchBlt " + R(d) + " src " + R(s) + " clip " + R(clip) + Tail(color, mode) +
                         (fast ? " fast" : ""));
    }
    void StretchBltMirror(Zest::Image*, const Zest::Rect& d, const Zest::Rect& s, const Zest::Rect& clip,
                          const Zest::Color& color, Zest::DrawMode mode, bool fast) override
    {
        mCalls.push_back("StretchBltMirror " + R(d) + " src " + R(s) + " clip " + R(clip) + Tail(color, mode) +
                         (fast ? " fast" : ""));
    }
    // Of the matrix, only the entries at index 0 to 5 are written.
    void BltTransformed(Zest::Image*, float x, float y, const Zest::Matrix3& m, const Zest::Rect& clip,
                        const Zest::Color& color, Zest::DrawMode mode, const Zest::Rect& s, bool bilinear) override
    {
        mCalls.push_back("BltTransformed " + N(x) + "," + N(y) + " matrix " + N(m.m[0]) + "," + N(m.m[1]) + "," +
                         N(m.m[2]) + "," + N(m.m[3]) + "," + N(m.m[4]) + "," + N(m.m[5]) + " src " + R(s) + " clip " +
                         R(clip) + Tail(color, mode) + (bilinear ? " bilinear" : ""));
    }
    // Records how many triangles came, not their vertices; a test of the geometry needs another
    // way to see it.
    void BltTriangles(Zest::Image*, const Zest::TriVertex*, int32_t count, const Zest::Rect& clip,
                      const Zest::Color& color, Zest::DrawMode mode, float ox, float oy, bool bilinear) override
    {
        mCalls.push_back("BltTriangles " + std::to_string(count) + " clip " + R(clip) + Tail(color, mode) +
                         " offset " + N(ox) + "," + N(oy) + (bilinear ? " bilinear" : ""));
    }
    void BltDualTexture(Zest::Image*, float x, float y, float w, float h, const Zest::Rect& s,
                        const Zest::Color& color, Zest::DrawMode mode, Zest::Image*, float l, float t, float r,
                        float b, int32_t flag) override
    {
        mCalls.push_back("BltDualTexture " + N(x) + "," + N(y) + "," + N(w) + "," + N(h) + " src " + R(s) +
                         Tail(color, mode) + " range " + N(l) + "," + N(t) + "," + N(r) + "," + N(b) + " flag " +
                         std::to_string(flag));
    }
    // Here "bilinear" stands before the range, not at the end of the line, and expected strings
    // must follow that.
    void StretchBltUV(Zest::Image*, float x, float y, float w, float h, const Zest::Color& color, Zest::DrawMode mode,
                      bool bilinear, float l, float t, float r, float b) override
    {
        mCalls.push_back("StretchBltUV " + N(x) + "," + N(y) + "," + N(w) + "," + N(h) + Tail(color, mode) +
                         (bilinear ? " bilinear" : "") + " range " + N(l) + "," + N(t) + "," + N(r) + "," + N(b));
    }
    // The unnamed bool is left out of the text, unlike the bilinear flag of BltTriangles.
    void BltColoredTriangles(Zest::Image*, const Zest::ColoredTriVertex*, int32_t count, const Zest::Rect& clip,
                             const Zest::Color& color, Zest::DrawMode mode, float ox, float oy, bool) override
    {
        mCalls.push_back("BltColoredTriangles " + std::to_string(count) + " clip " + R(clip) + Tail(color, mode) +
                         " offset " + N(ox) + "," + N(oy));
    }
    void BltColoredTrianglesDual(Zest::Image*, const Zest::DualTriVertex*, int32_t count, const Zest::Rect& clip,
                                 const Zest::Color& color, Zest::DrawMode mode, float ox, float oy, bool,
                                 Zest::Image*, int32_t flag) override
    {
        mCalls.push_back("BltColoredTrianglesDual " + std::to_string(count) + " clip " + R(clip) + Tail(color, mode) +
                         " offset " + N(ox) + "," + N(oy) + " flag " + std::to_string(flag));
    }
};

} // namespace testsupport

// Replaying one frame of our drawing with pixman: a drawing target that
// records every draw that reaches it (fills, copies, stretched, turned and
// transformed pictures, with colour and mode), and pixman composing the
// same draws onto a frame of the same size, so a frame benchmark can put
// its time beside the public library's for the same pixels. A draw ours
// filters (a picture at a place between pixels, a turned one, a filtered
// stretch or transform) pixman filters too, bilinearly; the others it
// samples at the nearest pixel, as ours does.
#pragma once

#include <benchmark/benchmark.h>
#include <pixman.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "DrawCensus.h"
#include "PixmanSide.h"
#include "media/Color.h"
#include "media/Matrix.h"
#include "media/images/Image.h"
#include "media/images/MemoryImage.h"

namespace framereplay {

using Zest::Color;
using Zest::MemoryImage;
using Zest::Rect;

// Every draw of one frame of ours, as it reached the frame image.
struct DrawCall {
    // The order is also an index: CensusOf looks up its kind names by this value, so a kind added
    // or moved here needs the same change in that table, and a case in Replay.
    enum Kind { Fill, Copy, Rotated, Stretched, Transformed } kind = Copy;
    // Not owned, and left null by a fill, which Replay handles before it asks for a source. For
    // the other kinds the picture must still be alive when Replay first converts it.
    Zest::Image* source = nullptr;
    // Set by fills and stretches only. A plain copy leaves it at its default and is placed by x
    // and y with the size of src, which is why CensusOf measures the two groups differently.
    Rect dest;      // fill rectangle, or the copy's place and size
    Rect src;       // source rectangle
    Color color;
    // Kept as a plain number. Replay tells only 1 apart, which adds; other values compose as over.
    // CensusOf puts the number in the kind's name, so draws of different modes are tallied apart.
    int mode = 0;
    bool filtered = false;  // ours mixes neighbouring source pixels
    // The place on the frame of copied, turned and transformed pictures, kept as floats so that a
    // place between pixels survives until the replay.
    float x = 0;
    float y = 0;
    double angle = 0;
    // The turning centre, measured from the corner of the source rectangle and not from the
    // frame's: Replay adds it to x and y on the frame side and to src on the picture side.
    float cx = 0;
    float cy = 0;
    Zest::Matrix3 matrix;
};

// Stands where the frame image would and draws nothing: each override turns its arguments into a
// DrawCall and appends it. Clip rectangles are not stored, so the census and the replay work from
// whole pictures. Sources are kept as bare pointers, not copied.
class DrawRecorder : public Zest::Image {
public:
    DrawRecorder(int width, int height)
    {
        // The size is what drawing code can ask of its target, so it is set to the real frame's
        // although no pixels are held here.
        mWidth = width;
        mHeight = height;
    }
    void FillRect(const Rect& rect, const Color& color, Zest::DrawMode mode) override
    {
        DrawCall c;
        c.kind = DrawCall::Fill;
        c.dest = rect;
        c.color = color;
        c.mode = mode;
        calls.push_back(c);
    }
    void Blt(Zest::Image* src, int32_t x, int32_t y, const Rect& s, const Color& color, Zest::DrawMode mode) override
    {
        // Whole-number places pass through float, which holds integers exactly up to 16777216, far
        // beyond a frame's size, so Replay's cast back to int gives the same place.
        Copy(src, static_cast<float>(x), static_cast<float>(y), s, color, mode, false);
    }
    // Ours draws a picture at a place between pixels bilinearly (the turned
    // picture's path at no angle).
    void BltF(Zest::Image* src, float x, float y, const Rect& s, const Rect&, const Color& color,
              Zest::DrawMode mode) override
    {
        Copy(src, x, y, s, color, mode, true);
    }
    void BltMirror(Zest::Image* src, int32_t x, int32_t y, const Rect& s, const Color& color,
                   Zest::DrawMode mode) override
    {
        // The mirroring itself is not recorded: the replay composes the same source rectangle
        // unmirrored, over the same number of pixels.
        Copy(src, static_cast<float>(x), static_cast<float>(y), s, color, mode, false);
    }
    void BltRotated(Zest::Image* src, float x, float y, const Rect& s, const Rect&, const Color& color,
                    Zest::DrawMode mode, double angle, float cx, float cy) override
    {
        DrawCall c;
        c.kind = DrawCall::Rotated;
        c.filtered = true;  // bilinear, as ours turns pictures
        c.source = src;
        c.src = s;
        c.color = color;
        c.mode = mode;
        c.x = x;
        c.y = y;
        c.angle = angle;
        c.cx = cx;
        c.cy = cy;
        calls.push_back(c);
    }
    void StretchBlt(Zest::Image* src, const Rect& d, const Rect& s, const Rect&, const Color& color,
                    Zest::DrawMode mode, bool fast) override
    {
        DrawCall c;
        c.kind = DrawCall::Stretched;
        // The fast stretch takes the nearest pixel and the other one mixes neighbours, so the flag
        // is inverted here to choose pixman's filter later.
        c.filtered = !fast;
        c.source = src;
        c.dest = d;
        c.src = s;
        c.color = color;
        c.mode = mode;
        calls.push_back(c);
    }
    void StretchBltMirror(Zest::Image* src, const Rect& d, const Rect& s, const Rect& clip, const Color& color,
                          Zest::DrawMode mode, bool fast) override
    {
        // A virtual call: in a derived class it reaches that class's StretchBlt, not necessarily
        // the one above. DrawTee's own mirrored stretch depends on avoiding this route.
        StretchBlt(src, d, s, clip, color, mode, fast);
    }
    void BltTransformed(Zest::Image* src, float x, float y, const Zest::Matrix3& m, const Rect&, const Color& color,
                        Zest::DrawMode mode, const Rect& s, bool bilinear) override
    {
        DrawCall c;
        c.kind = DrawCall::Transformed;
        c.filtered = bilinear;
        c.source = src;
        c.src = s;
        c.color = color;
        c.mode = mode;
        c.x = x;
        c.y = y;
        c.matrix = m;
        calls.push_back(c);
    }

    // In the order drawn, which Replay keeps because blending over earlier draws depends on it.
    // Nothing here empties the list, so a recorder used for several frames gathers them all unless
    // its user clears it between them.
    std::vector<DrawCall> calls;

private:
    // Shared by whole-pixel, between-pixel and mirrored copies. It is not virtual, so a derived
    // class can call those overrides to record a draw without setting off its own forwarding.
    void Copy(Zest::Image* src, float x, float y, const Rect& s, const Color& color, Zest::DrawMode mode,
              bool filtered)
    {
        DrawCall c;
        c.kind = DrawCall::Copy;
        c.filtered = filtered;
        c.source = src;
        c.x = x;
        c.y = y;
        c.src = s;
        c.color = color;
        c.mode = mode;
        calls.push_back(c);
    }
};

// A drawing target that records what the recorder records while every
// draw goes on to the frame it stands before, so a live frame is drawn as
// it is timed and its draws are known. An outline and spans the recorder
// records as the fills they are made of; draws it does not know are
// counted.
class DrawTee : public DrawRecorder {
public:
    // The frame is read for its size before anything else, so it must not be null. It is not owned
    // and must outlive the tee.
    explicit DrawTee(Zest::Image* frame) : DrawRecorder(frame->GetWidth(), frame->GetHeight()), mFrame(frame) {}

    bool FillPoly(const int32_t* points, int32_t count, const Rect* clip, const Color& color, Zest::DrawMode mode,
                  int32_t offsetX, int32_t offsetY) override
    {
        // Counted with zero pixels because no area is worked out for it; the count alone shows
        // that the replay lacks this draw. The result returned is the frame's own, so the caller
        // sees what it would without the tee.
        unrecorded.Add("polygon", 0);
        return mFrame->FillPoly(points, count, clip, color, mode, offsetX, offsetY);
    }
    void FillRect(const Rect& rect, const Color& color, Zest::DrawMode mode) override
    {
        DrawRecorder::FillRect(rect, color, mode);
        // False only while RecordOnly runs, when the real frame has already drawn the whole shape
        // and this fill is one of its parts.
        if (mForward)
            mFrame->FillRect(rect, color, mode);
    }
    void DrawRect(const Rect& rect, const Color& color, Zest::DrawMode mode) override
    {
        // The frame gets the outline as one call, the path being timed. The base class then draws
        // it again on this object, where its fills come back through FillRect and are recorded.
        // Without RecordOnly they would also reach the frame, and a translucent outline would be
        // blended twice.
        mFrame->DrawRect(rect, color, mode);
        RecordOnly([&] { Image::DrawRect(rect, color, mode); });
    }
    void ClearRect(const Rect& rect) override
    {
        unrecorded.Add("clear", 0);
        mFrame->ClearRect(rect);
    }
    void DrawLine(double x0, double y0, double x1, double y1, const Color& color, Zest::DrawMode mode) override
    {
        unrecorded.Add("line", 0);
        mFrame->DrawLine(x0, y0, x1, y1, color, mode);
    }
    void DrawLineAA(double x0, double y0, double x1, double y1, const Color& color, Zest::DrawMode mode) override
    {
        unrecorded.Add("smooth line", 0);
        mFrame->DrawLineAA(x0, y0, x1, y1, color, mode);
    }
    void FillSpans(const Zest::Span* spans, int32_t count, const Color& color, Zest::DrawMode mode) override
    {
        // Same two steps as the outline: the spans go to the frame whole, then the base class
        // breaks them up for the record alone.
        mFrame->FillSpans(spans, count, color, mode);
        RecordOnly([&] { Image::FillSpans(spans, count, color, mode); });
    }
    void FillSpansMasked(const Zest::Span* spans, int32_t count, const Color& color, Zest::DrawMode mode,
                         const uint8_t* coverage, int32_t maskX, int32_t maskY, int32_t maskWidth,
                         int32_t maskHeight) override
    {
        unrecorded.Add("masked spans", 0);
        mFrame->FillSpansMasked(spans, count, color, mode, coverage, maskX, maskY, maskWidth, maskHeight);
    }
    void Blt(Zest::Image* src, int32_t x, int32_t y, const Rect& s, const Color& color, Zest::DrawMode mode) override
    {
        DrawRecorder::Blt(src, x, y, s, color, mode);
        if (mForward)
            mFrame->Blt(src, x, y, s, color, mode);
    }
    void BltF(Zest::Image* src, float x, float y, const Rect& s, const Rect& clip, const Color& color,
              Zest::DrawMode mode) override
    {
        DrawRecorder::BltF(src, x, y, s, clip, color, mode);
        if (mForward)
            mFrame->BltF(src, x, y, s, clip, color, mode);
    }
    void BltRotated(Zest::Image* src, float x, float y, const Rect& s, const Rect& clip, const Color& color,
                    Zest::DrawMode mode, double angle, float cx, float cy) override
    {
        DrawRecorder::BltRotated(src, x, y, s, clip, color, mode, angle, cx, cy);
        if (mForward)
            mFrame->BltRotated(src, x, y, s, clip, color, mode, angle, cx, cy);
    }
    void StretchBlt(Zest::Image* src, const Rect& d, const Rect& s, const Rect& clip, const Color& color,
                    Zest::DrawMode mode, bool fast) override
    {
        DrawRecorder::StretchBlt(src, d, s, clip, color, mode, fast);
        if (mForward)
            mFrame->StretchBlt(src, d, s, clip, color, mode, fast);
    }
    void BltTransformed(Zest::Image* src, float x, float y, const Zest::Matrix3& m, const Rect& clip,
                        const Color& color, Zest::DrawMode mode, const Rect& s, bool bilinear) override
    {
        DrawRecorder::BltTransformed(src, x, y, m, clip, color, mode, s, bilinear);
        if (mForward)
            mFrame->BltTransformed(src, x, y, m, clip, color, mode, s, bilinear);
    }
    void BltTriangles(Zest::Image* src, const Zest::TriVertex* triangles, int32_t count, const Rect& clip,
                      const Color& color, Zest::DrawMode mode, float offsetX, float offsetY, bool bilinear) override
    {
        unrecorded.Add("triangles", 0);
        mFrame->BltTriangles(src, triangles, count, clip, color, mode, offsetX, offsetY, bilinear);
    }
    void BltMirror(Zest::Image* src, int32_t x, int32_t y, const Rect& s, const Color& color,
                   Zest::DrawMode mode) override
    {
        DrawRecorder::BltMirror(src, x, y, s, color, mode);
        if (mForward)
            mFrame->BltMirror(src, x, y, s, color, mode);
    }
    void StretchBltMirror(Zest::Image* src, const Rect& d, const Rect& s, const Rect& clip, const Color& color,
                          Zest::DrawMode mode, bool fast) override
    {
        // Calls the recorder's StretchBlt by name rather than its StretchBltMirror. That one calls
        // StretchBlt virtually, which would land in this class's override and send the frame an
        // unmirrored stretch as well as the mirrored one below.
        DrawRecorder::StretchBlt(src, d, s, clip, color, mode, fast);
        if (mForward)
            mFrame->StretchBltMirror(src, d, s, clip, color, mode, fast);
    }
    void BltDualTexture(Zest::Image* src, float x, float y, float width, float height, const Rect& s,
                        const Color& color, Zest::DrawMode mode, Zest::Image* second, float l, float t, float r,
                        float b, int32_t flag) override
    {
        unrecorded.Add("two textures", 0);
        mFrame->BltDualTexture(src, x, y, width, height, s, color, mode, second, l, t, r, b, flag);
    }
    void StretchBltUV(Zest::Image* src, float x, float y, float width, float height, const Color& color,
                      Zest::DrawMode mode, bool bilinear, float l, float t, float r, float b) override
    {
        unrecorded.Add("stretched texture range", 0);
        mFrame->StretchBltUV(src, x, y, width, height, color, mode, bilinear, l, t, r, b);
    }
    void BltColoredTriangles(Zest::Image* src, const Zest::ColoredTriVertex* triangles, int32_t count,
                             const Rect& clip, const Color& color, Zest::DrawMode mode, float offsetX, float offsetY,
                             bool bilinear) override
    {
        unrecorded.Add("coloured triangles", 0);
        mFrame->BltColoredTriangles(src, triangles, count, clip, color, mode, offsetX, offsetY, bilinear);
    }
    void BltColoredTrianglesDual(Zest::Image* src, const Zest::DualTriVertex* triangles, int32_t count,
                                 const Rect& clip, const Color& color, Zest::DrawMode mode, float offsetX,
                                 float offsetY, bool bilinear, Zest::Image* second, int32_t flag) override
    {
        unrecorded.Add("coloured triangles of two textures", 0);
        mFrame->BltColoredTrianglesDual(src, triangles, count, clip, color, mode, offsetX, offsetY, bilinear, second,
                                        flag);
    }

    // Draws the frame received but calls does not hold, by kind. When its kinds are empty, no such
    // draw came through, and a replay of calls leaves none of them out.
    drawcensus::Census unrecorded;

private:
    // Runs the given draws with forwarding off, so the overrides that record still record but the
    // frame is not touched. The overrides that only count do not look at the flag and would still
    // forward.
    template <class Draws>
    void RecordOnly(Draws&& draws)
    {
        mForward = false;
        draws();
        mForward = true;
    }

    Zest::Image* mFrame;
    bool mForward = true;
};

// The recorded draws kind by kind (what they are, filtered or not, their
// mode), each covering its place on the frame.
inline drawcensus::Census CensusOf(const std::vector<DrawCall>& calls)
{
    // Indexed by DrawCall::Kind, so the order must match the enum. A filtered stretch of mode 1,
    // for example, is tallied as "stretched filtered mode 1".
    static const char* const names[] = {"fill", "copy", "turned", "stretched", "transformed"};
    drawcensus::Census census;
    for (const DrawCall& c : calls) {
        std::string kind = names[c.kind];
        kind += c.filtered ? " filtered" : "";
        kind += " mode " + std::to_string(c.mode);
        // The source's area serves for copies and turned pictures, since turning keeps area. It is
        // worked out in double so that large sizes do not overflow an int. Parts that fall outside
        // the frame are counted too.
        double pixels = static_cast<double>(c.src.mWidth) * c.src.mHeight;
        if (c.kind == DrawCall::Fill || c.kind == DrawCall::Stretched)
            pixels = static_cast<double>(c.dest.mWidth) * c.dest.mHeight;
        else if (c.kind == DrawCall::Transformed)
            pixels *= std::fabs(c.matrix.m[0] * c.matrix.m[4] - c.matrix.m[1] * c.matrix.m[3]);
        census.Add(kind, pixels);
    }
    return census;
}

// Holds everything pixman needs for a replay: the draws, the frame and the converted pictures. The
// pixman images point into the vectors beside them, so those vectors must not be resized while the
// images live.
struct PixmanFrame {
    std::vector<DrawCall> calls;
    std::vector<uint32_t> frameBits;
    pixman_image_t* frame = nullptr;
    // Each picture's converted pixels and the pixman image over them, by the picture's address.
    // Map entries do not move when others are added, so the pixel pointers already given to pixman
    // stay good.
    std::map<Zest::Image*, std::pair<std::vector<uint32_t>, pixman_image_t*>> sources;

    // The draws to compose, onto a black frame of the given size.
    PixmanFrame(std::vector<DrawCall> draws, int width, int height)
        : calls(std::move(draws)), frameBits(static_cast<size_t>(width) * height, 0xFF000000u)
    {
        // The stride is in bytes, four to a pixel. Pixman draws straight into frameBits and makes
        // no copy, so the result can be read there.
        frame = pixman_image_create_bits(PIXMAN_a8r8g8b8, width, height, frameBits.data(), width * 4);
    }
    // A copy would share the pixman images, which would then be released twice and would still
    // point at the first object's pixels.
    PixmanFrame(const PixmanFrame&) = delete;
    PixmanFrame& operator=(const PixmanFrame&) = delete;

    ~PixmanFrame()
    {
        // Runs before the members are destroyed, so the images are let go while the vectors they
        // point into still exist.
        for (auto& [image, entry] : sources)
            pixman_image_unref(entry.second);
        if (frame != nullptr)
            pixman_image_unref(frame);
    }

    // Converts a picture on first use and returns the kept image afterwards, so later changes to
    // the picture's pixels are not picked up. The image stays owned by the map. Its transform and
    // filter are shared by every draw of that picture, which is why Replay clears the transform
    // after use.
    pixman_image_t* Source(Zest::Image* image)
    {
        auto found = sources.find(image);
        if (found != sources.end())
            return found->second.second;
        auto* memory = dynamic_cast<MemoryImage*>(image);
        const int w = image->GetWidth();
        const int h = image->GetHeight();
        // A picture that is not a MemoryImage offers no pixels to read here, so an opaque grey one
        // of the same size takes its place: the amount composed stays the same, though the colours
        // do not.
        std::vector<uint32_t> bits(static_cast<size_t>(w) * h, 0xFF808080u);
        if (memory != nullptr)
            bits.assign(memory->GetBits(), memory->GetBits() + static_cast<size_t>(w) * h);
        auto& entry = sources[image];
        // Pixman's formats with alpha expect colours already multiplied by it. The result is
        // stored in the map entry first, because the image made next points at that storage.
        entry.first = pixside::Premultiply(bits);
        entry.second = pixman_image_create_bits(PIXMAN_a8r8g8b8, w, h, entry.first.data(), w * 4);
        return entry.second;
    }
};

// Pixman composes the given draws (those of another frame of the same
// pictures) onto the frame, or the frame's own.
inline void Replay(PixmanFrame& p, const std::vector<DrawCall>& calls)
{
    for (const DrawCall& c : calls) {
        const pixman_op_t op = c.mode == 1 ? PIXMAN_OP_ADD : PIXMAN_OP_OVER;
        if (c.kind == DrawCall::Fill) {
            const pixman_color_t colour = pixside::PixmanColor(c.color);
            // Pixman's boxes hold two corners, the second exclusive: a 30 by 40 fill at 10, 20
            // becomes 10, 20, 40, 60.
            const pixman_box32_t box = {c.dest.mX, c.dest.mY, c.dest.mX + c.dest.mWidth, c.dest.mY + c.dest.mHeight};
            // An opaque colour blended over a pixel simply replaces it, so the source operator
            // gives the same result without reading the frame.
            pixman_image_fill_boxes(c.color.mAlpha == 255 ? PIXMAN_OP_SRC : PIXMAN_OP_OVER, p.frame, &colour, 1, &box);
            continue;
        }
        pixman_image_t* src = p.Source(c.source);
        pixman_image_t* mask = nullptr;
        // Opaque white changes nothing, so those draws go without a mask and pixman is spared the
        // extra work. A mask made here belongs to this one draw and is released at the end of the
        // pass.
        if (c.color.mRed != 255 || c.color.mGreen != 255 || c.color.mBlue != 255 || c.color.mAlpha != 255) {
            const pixman_color_t colour = pixside::PixmanColor(c.color);
            mask = pixman_image_create_solid_fill(&colour);
        }
        const pixman_filter_t filter = c.filtered ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST;
        switch (c.kind) {
        case DrawCall::Copy:
            if (!c.filtered) {
                // No transform is in force here, so pixman takes the source rectangle pixel for
                // pixel. The casts lose nothing, as unfiltered copies are recorded from whole
                // numbers.
                pixman_image_composite32(op, src, mask, p.frame, c.src.mX, c.src.mY, 0, 0, static_cast<int>(c.x),
                                         static_cast<int>(c.y), c.src.mWidth, c.src.mHeight);
                break;
            }
            {
                // Moved by the place's fraction, over the frame's pixels it
                // reaches.
                pixside::SetTransform(src, 1, 0, c.src.mX - c.x, 0, 1, c.src.mY - c.y);
                // Set for each transformed draw, since an earlier draw of the same picture may
                // have left the other filter on the shared image.
                pixman_image_set_filter(src, filter, nullptr, 0);
                // Rounded down, not cut toward zero, so a copy at -0.5 starts at -1. With the ends
                // rounded up, a 20 pixel wide copy at 10.25 runs from 10 to 31, 21 pixels, taking
                // in both partly covered edges.
                const int left = static_cast<int>(std::floor(c.x));
                const int top = static_cast<int>(std::floor(c.y));
                // The source position passed is the frame position itself, because the transform
                // maps frame coordinates to source ones. The stretched and turned cases do the
                // same.
                pixman_image_composite32(op, src, mask, p.frame, left, top, 0, 0, left, top,
                                         static_cast<int>(std::ceil(c.x + c.src.mWidth)) - left,
                                         static_cast<int>(std::ceil(c.y + c.src.mHeight)) - top);
                // The image is kept for later draws; a plain copy of this picture would otherwise
                // be sampled through this draw's transform.
                pixman_image_set_transform(src, nullptr);
            }
            break;
        case DrawCall::Stretched: {
            // Destination to source: scale about the corners.
            const double sx = static_cast<double>(c.src.mWidth) / std::max(1, c.dest.mWidth);
            // The floor of 1 keeps an empty destination from dividing by zero; its zero size then
            // composes nothing. As an example across, a source 10 wide at 0 stretched to 40 at 100
            // has a scale of 0.25 and an offset of -25, so frame 100 maps to 0 and frame 140 to
            // 10.
            const double sy = static_cast<double>(c.src.mHeight) / std::max(1, c.dest.mHeight);
            pixside::SetTransform(src, sx, 0, c.src.mX - sx * c.dest.mX, 0, sy, c.src.mY - sy * c.dest.mY);
            pixman_image_set_filter(src, filter, nullptr, 0);
            pixman_image_composite32(op, src, mask, p.frame, c.dest.mX, c.dest.mY, 0, 0, c.dest.mX, c.dest.mY,
                                     c.dest.mWidth, c.dest.mHeight);
            pixman_image_set_transform(src, nullptr);
            break;
        }
        case DrawCall::Rotated:
        case DrawCall::Transformed: {
            // The turned picture's box on the frame, and the map back.
            double a;
            double b;
            double d;
            double e;
            double tx;
            double ty;
            // Both kinds end in the same six numbers, which take a frame point to the source: x' =
            // a x + b y + tx and y' = d x + e y + ty. The code after the branches needs nothing
            // else.
            if (c.kind == DrawCall::Rotated) {
                const double cs = std::cos(c.angle);
                const double sn = std::sin(c.angle);
                // Frame = place + centre + R (source - centre); inverted.
                a = cs;
                // The angle is in radians, and a positive one turns the picture's right side
                // toward smaller y.
                b = -sn;
                d = sn;
                e = cs;
                const double ox = c.x + c.cx;
                const double oy = c.y + c.cy;
                // Chosen so that the centre lands on itself. For a quarter turn of a 10 by 10
                // source at 0, 0, placed at 100, 50 with centre 5, 5, tx is 60 and ty -100, and
                // frame point 105, 55 maps back to 5, 5.
                tx = c.src.mX + c.cx - (a * ox + b * oy);
                ty = c.src.mY + c.cy - (d * ox + e * oy);
            } else {
                const Zest::Matrix3& m = c.matrix;
                const double det = m.m[0] * m.m[4] - m.m[1] * m.m[3];
                // A matrix that flattens the picture has no inverse. Zero here makes a, b, d and e
                // zero, the corner loop below then puts every corner at 0, 0, and the box comes
                // out empty.
                const double inv = std::fabs(det) > 1e-9 ? 1.0 / det : 0.0;
                a = m.m[4] * inv;
                b = -m.m[1] * inv;
                d = -m.m[3] * inv;
                e = m.m[0] * inv;
                const double ox = c.x + m.m[2];
                const double oy = c.y + m.m[5];
                // Unlike a turned picture, a transformed one is laid out around the middle of its
                // source rectangle: that middle lands at x and y plus the matrix's own shift, m[2]
                // and m[5].
                tx = c.src.mX + c.src.mWidth / 2.0 - (a * ox + b * oy);
                ty = c.src.mY + c.src.mHeight / 2.0 - (d * ox + e * oy);
            }
            pixside::SetTransform(src, a, b, tx, d, e, ty);
            pixman_image_set_filter(src, filter, nullptr, 0);
            // Only the box the source's corners reach on the frame.
            const double det = a * e - b * d;
            const double inv = std::fabs(det) > 1e-9 ? 1.0 / det : 0.0;
            // Started inside out, so the first corner sets all four bounds.
            double minX = 1e9;
            double minY = 1e9;
            double maxX = -1e9;
            double maxY = -1e9;
            for (int corner = 0; corner < 4; ++corner) {
                // Bit 0 of the corner number picks the right edge and bit 1 the bottom one, giving
                // all four corners. Taking off the shift and applying the inverse leads from
                // source back to frame: in the quarter turn above, source 0, 0 lands on 100, 60
                // and 10, 10 on 110, 50.
                const double qx = c.src.mX + ((corner & 1) != 0 ? c.src.mWidth : 0) - tx;
                const double qy = c.src.mY + ((corner & 2) != 0 ? c.src.mHeight : 0) - ty;
                const double fx = (e * qx - b * qy) * inv;
                const double fy = (-d * qx + a * qy) * inv;
                minX = std::min(minX, fx);
                minY = std::min(minY, fy);
                maxX = std::max(maxX, fx);
                maxY = std::max(maxY, fy);
            }
            const int left = static_cast<int>(std::floor(minX));
            const int top = static_cast<int>(std::floor(minY));
            pixman_image_composite32(op, src, mask, p.frame, left, top, 0, 0, left, top,
                                     static_cast<int>(std::ceil(maxX)) - left, static_cast<int>(std::ceil(maxY)) - top);
            pixman_image_set_transform(src, nullptr);
            break;
        }
        default:
            break;
        }
        if (mask != nullptr)
            pixman_image_unref(mask);
    }
}

inline void Replay(PixmanFrame& p)
{
    // The list is passed by reference to p's own member, so Replay may add to sources but must not
    // change calls while it walks them.
    Replay(p, p.calls);
}

// Times pixman composing the frame's draws; the first replay, outside the
// timing, makes the source pictures.
inline void TimeReplay(benchmark::State& state, PixmanFrame& p)
{
    // Source converts a picture only once, so after this pass the timed ones find them all ready
    // and measure composing alone. The frame is not cleared between passes; each one composes over
    // what the last left.
    Replay(p);
    for (auto _ : state) {
        Replay(p);
        benchmark::DoNotOptimize(p.frameBits.data());
    }
    // The draws in one pass, not the sum over all iterations.
    state.counters["draws"] = static_cast<double>(p.calls.size());
}

} // namespace framereplay

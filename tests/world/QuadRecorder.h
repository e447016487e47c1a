#pragma once
// A drawing target that keeps every coloured triangle batch it receives
// (vertices, draw mode and colour), so tests can read the quads that level
// objects build; and a fixture that points the level frame at one.
#include <algorithm>
#include <cstdint>
#include <vector>

#include "media/images/Graphics.h"
#include "media/images/Image.h"

namespace worldtest {

// A source image of a given size and cel grid; nothing is ever drawn from it.
class PlainImage : public Zest::Image {
public:
    PlainImage(int32_t width, int32_t height, int32_t rows = 1, int32_t columns = 1)
    {
        mWidth = width;
        mHeight = height;
        mNumRows = rows;
        mNumCols = columns;
    }
};

struct QuadCall {
    Zest::Image* image = nullptr;
    Zest::Image* second = nullptr;
    std::vector<Zest::ColoredTriVertex> vertices;
    std::vector<Zest::DualTriVertex> dualVertices;
    Zest::DrawMode mode = 0;
    Zest::Color color;
    int32_t flag = 0;
    int32_t sequence = 0;  // place among all quads and image draws
};

// The spread of a recorded quad on the screen: left, top, right, bottom.
inline void QuadExtent(const QuadCall& quad, float out[4])
{
    out[0] = out[1] = 1e9f;
    out[2] = out[3] = -1e9f;
    for (const Zest::ColoredTriVertex& v : quad.vertices) {
        out[0] = std::min(out[0], v.mX);
        out[1] = std::min(out[1], v.mY);
        out[2] = std::max(out[2], v.mX);
        out[3] = std::max(out[3], v.mY);
    }
}

// One image draw at a point (DrawImageF): where, which part, and the colour
// and mode the context gave it (white unless tinting was on).
struct ImageCall {
    Zest::Image* image = nullptr;
    float x = 0;
    float y = 0;
    Zest::Rect source;
    Zest::Color color;
    Zest::DrawMode mode = 0;
    int32_t sequence = 0;
};

// One batch of textured triangles (DrawTexturedTriangles): the image, the
// vertices (three per triangle) and the triangle count.
struct TriangleCall {
    Zest::Image* image = nullptr;
    std::vector<Zest::TriVertex> vertices;
    int32_t count = 0;
    int32_t sequence = 0;
};

class QuadRecorder : public Zest::Image {
public:
    QuadRecorder()
    {
        mWidth = 800;
        mHeight = 600;
    }

    void BltColoredTriangles(Zest::Image* src, const Zest::ColoredTriVertex* triangles, int32_t count,
                             const Zest::Rect&, const Zest::Color& color, Zest::DrawMode mode, float, float,
                             bool) override
    {
        QuadCall call;
        call.image = src;
        call.vertices.assign(triangles, triangles + count * 3);
        call.mode = mode;
        call.color = color;
        call.sequence = mSequence++;
        mQuads.push_back(call);
    }
    void BltColoredTrianglesDual(Zest::Image* src, const Zest::DualTriVertex* triangles, int32_t count,
                                 const Zest::Rect&, const Zest::Color& color, Zest::DrawMode mode, float, float,
                                 bool, Zest::Image* second, int32_t flag) override
    {
        QuadCall call;
        call.image = src;
        call.second = second;
        call.dualVertices.assign(triangles, triangles + count * 3);
        call.mode = mode;
        call.color = color;
        call.flag = flag;
        call.sequence = mSequence++;
        mQuads.push_back(call);
    }
    void BltF(Zest::Image* src, float x, float y, const Zest::Rect& srcRect, const Zest::Rect&,
              const Zest::Color& color, Zest::DrawMode mode) override
    {
        ImageCall call;
        call.image = src;
        call.x = x;
        call.y = y;
        call.source = srcRect;
        call.color = color;
        call.mode = mode;
        call.sequence = mSequence++;
        mImages.push_back(call);
    }
    void BltTriangles(Zest::Image* src, const Zest::TriVertex* triangles, int32_t count, const Zest::Rect&,
                      const Zest::Color&, Zest::DrawMode, float, float, bool) override
    {
        TriangleCall call;
        call.image = src;
        call.vertices.assign(triangles, triangles + count * 3);
        call.count = count;
        call.sequence = mSequence++;
        mTriangles.push_back(call);
    }
    void DrawLine(double x0, double y0, double x1, double y1, const Zest::Color& color, Zest::DrawMode) override
    {
        mLines.push_back({x0, y0, x1, y1});
        mLineColors.push_back(color);
    }

    std::vector<QuadCall> mQuads;
    std::vector<ImageCall> mImages;
    std::vector<TriangleCall> mTriangles;
    int32_t mSequence = 0;
    std::vector<std::vector<double>> mLines;
    std::vector<Zest::Color> mLineColors;
};

// Points the level frame at a recorder for the test's length.
class LevelFrame {
public:
    LevelFrame() : mGraphics(&mTarget) { Zest::gLevelGraphics = &mGraphics; }
    ~LevelFrame() { Zest::gLevelGraphics = nullptr; }
    LevelFrame(const LevelFrame&) = delete;
    LevelFrame& operator=(const LevelFrame&) = delete;

    QuadRecorder mTarget;
    Zest::Graphics mGraphics;
};

} // namespace worldtest

#pragma once
// The drawing context handed to every draw operation. It keeps a
// destination, a translation, a clip rectangle, a colour, a font and a draw
// mode; each operation translates, clips, picks the colour to hand on and
// forwards to one drawing operation of the destination image, which does
// the pixel work. The context owns no pixels.
#include <cstdint>
#include <string>
#include <vector>

#include "media/Color.h"
#include "media/Matrix.h"
#include "media/Rect.h"
#include "media/Transform.h"
#include "media/images/DrawMode.h"
#include "media/images/Image.h"

namespace Zest {

class Font;

// The empty image a context draws into when it is given none: 0 x 0, and
// every drawing operation does nothing.
extern Image* const gNullImage;

// Whether the image is the display's Direct3D draw surface: a surface image
// that is its display renderer's draw target (DDImage::IsD3DDrawTarget).
// A test may put a stand-in in its place; null restores the display's own.
using D3DDrawTargetTest = bool (*)(Image* image);
void SetD3DDrawTargetTest(D3DDrawTargetTest test);
bool IsD3DDrawTarget(Image* image);

class GraphicsState {
public:
    // Every field, the destination included.
    void CopyFrom(const GraphicsState& other);

    Image* mDestImage = nullptr;  // never null once a context is made
    float mTransX = 0;
    float mTransY = 0;
    // Honoured only by the plain image draws (and the cel draws on them).
    float mScaleX = 1;
    float mScaleY = 1;
    float mScaleOrigX = 0;
    float mScaleOrigY = 0;
    Rect mClipRect;
    Color mColor{0, 0, 0, 255};
    Font* mFont = nullptr;  // not owned
    DrawMode mDrawMode = DRAWMODE_NORMAL;
    bool mTintImages = false;         // off: images are drawn with white
    bool mUnfilteredStretch = false;  // stretched copies sample nearest
    bool mColorEscapes = true;        // text layout reads carets
    bool mBilinear = false;
    bool mIs3D = false;  // the destination is the display's 3-D target
};

class Graphics : public GraphicsState {
public:
    explicit Graphics(Image* dest = nullptr);
    // The state only; the copy starts with an empty state stack.
    Graphics(const Graphics& other);
    Graphics& operator=(const Graphics&) = delete;
    virtual ~Graphics();

    Graphics* CreateCopy() const;

    void PushState();
    void PopState();

    void SetFont(Font* font) { mFont = font; }
    Font* GetFont() const { return mFont; }
    void SetColor(const Color& color) { mColor = color; }
    const Color& GetColor() const { return mColor; }
    void SetDrawMode(DrawMode mode) { mDrawMode = mode; }
    DrawMode GetDrawMode() const { return mDrawMode; }
    void SetTintImages(bool tint) { mTintImages = tint; }
    bool GetTintImages() const { return mTintImages; }
    void SetUnfilteredStretch(bool unfiltered) { mUnfilteredStretch = unfiltered; }
    void SetBilinear(bool bilinear) { mBilinear = bilinear; }

    void Translate(int32_t dx, int32_t dy);
    // The clip can only shrink.
    void ClipRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void ClearClipRect();

    // --- shapes and text ----------------------------------------------------
    void FillRect(int32_t x, int32_t y, int32_t width, int32_t height);
    // Outlines (width + 1) x (height + 1) pixels.
    void DrawRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void DrawRect(const Rect& rect);
    void DrawLine(int32_t x0, int32_t y0, int32_t x1, int32_t y1);
    // Clips the segment to the clip rectangle in place; the first end comes
    // back as the upper one. False when nothing is left.
    bool ClipLine(double& x0, double& y0, double& x1, double& y1);
    void DrawString(const std::string& text, int32_t x, int32_t y);

    // --- text layout --------------------------------------------------------
    // Justification: -1 left, 0 centre, 1 right. An initial colour of -1
    // means the current colour. Returns the width walked; the colour of the
    // last escape stays in force.
    int32_t DrawColoredString(const std::string& text, int32_t x, int32_t y, int32_t width, int32_t justification,
                              bool draw, int32_t start, int32_t length, int32_t initialColor);
    // One line of a wrapped text; -1 when the part is empty.
    int32_t DrawColoredStringPart(int32_t start, int32_t length, int32_t totalLength, const std::string& text,
                                  int32_t x, int32_t y, int32_t width, int32_t justification, int32_t color);
    // Returns the height from rect's top to the bottom of the last line. A
    // line spacing of -1 means the font's.
    int32_t DrawWrappedString(const Rect& rect, const std::string& text, int32_t lineSpacing,
                              int32_t justification);
    int32_t MeasureWrappedString(const std::string& text, int32_t width, int32_t lineSpacing);

    // --- images -------------------------------------------------------------
    void DrawImage(Image* image, int32_t x, int32_t y);
    void DrawImage(Image* image, int32_t x, int32_t y, const Rect& srcRect);
    void DrawImageF(Image* image, float x, float y);
    void DrawImageF(Image* image, float x, float y, const Rect& srcRect);
    void DrawImageMirror(Image* image, int32_t x, int32_t y, const Rect& srcRect);
    void DrawImageStretched(Image* image, const Rect& destRect, const Rect& srcRect);
    void DrawImageStretchedMirror(Image* image, const Rect& destRect, const Rect& srcRect, bool mirror);
    // The centre is relative to the source rectangle's corner and is not
    // translated; a null source means the whole image.
    void DrawImageRotated(Image* image, int32_t x, int32_t y, double angle, int32_t centerX, int32_t centerY,
                          const Rect* srcRect);
    void DrawImageRotatedF(Image* image, float x, float y, double angle, float centerX, float centerY,
                           const Rect* srcRect);
    void DrawImageMatrix(Image* image, const Matrix3& matrix, float x, float y);
    void DrawImageMatrix(Image* image, const Matrix3& matrix, const Rect& srcRect, float x, float y);
    // The source drawn centred on (x, y), transformed about its centre.
    void DrawImageTransform(Image* image, Transform& transform, float x, float y);
    void DrawImageTransform(Image* image, Transform& transform, const Rect& srcRect, float x, float y);
    void DrawImageTransformF(Image* image, Transform& transform, float x, float y);
    void DrawImageTransformF(Image* image, Transform& transform, const Rect& srcRect, float x, float y);
    void DrawImageTransformCore(const Rect& srcRect, Transform& transform, Image* image, float x, float y,
                                bool floatForm);

    void DrawImageCel(Image* image, int32_t x, int32_t y, int32_t cel);
    void DrawImageCel(Image* image, int32_t x, int32_t y, int32_t column, int32_t row);
    void DrawImageCel(Image* image, const Rect& destRect, int32_t cel);
    void DrawImageCel(Image* image, const Rect& destRect, int32_t column, int32_t row);
    // Column 0 of the row.
    void DrawImageCelF(Image* image, float x, float y, int32_t row);
    void DrawImageCelRotatedF(Image* image, float x, float y, int32_t row, double angle, int32_t centerX,
                              int32_t centerY);
    void DrawImageCelTransformF(Image* image, Transform& transform, float x, float y, int32_t row);

    // Corners once, edges and centre tiled, from a source cut in thirds.
    void DrawImageNineSlice(Image* image, const Rect& destRect);
    void DrawImageNineSlice(Image* image, const Rect& destRect, const Rect& srcRect);

    void DrawTexturedTriangles(Image* image, const TriVertex* triangles, int32_t triangleCount);
    void DrawImageDualTexture(Image* image, int32_t x, int32_t y, Image* second, float left2, float top2,
                              float right2, float bottom2);
    void DrawImageStretchedUV(Image* image, float x, float y, float width, float height, float left, float top,
                              float right, float bottom);

    // The colour image draws hand on: the colour when tinting, else white.
    const Color& GetImageColor() const { return mTintImages ? mColor : Color::White; }

private:
    // Translation plus an int coordinate, truncated toward zero.
    int32_t TransX(int32_t x) const;
    int32_t TransY(int32_t y) const;

    std::vector<GraphicsState> mStateStack;
};

// The context of the level frame being drawn; valid only while it is drawn.
extern Graphics* gLevelGraphics;

// Textured quads with corner colours on gLevelGraphics, as two triangles
// (six vertices); only the 3-D display draws them.
void DrawColoredQuad(Image* image, const ColoredTriVertex* vertices);
void DrawColoredQuadDual(Image* image, const DualTriVertex* vertices, Image* second, int32_t flag);

} // namespace Zest

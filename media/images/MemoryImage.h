#pragma once
// The software image: 32-bit ARGB pixels in memory, or a 256-entry palette
// with one index byte per pixel, together with the caches that the copies
// build on demand and drop whenever the pixels change.
#include <cstdint>

#include "media/images/Image.h"
#include "media/images/NativeDisplay.h"

namespace Zest {

class ZestAppBase;
class TextureData;  // the 3-D display's copy of an image

// Written after the last pixel of every bits buffer. The filtered stretch
// may read one word past the last pixel (with weight 0); this word keeps
// that read inside the buffer.
constexpr uint32_t kBitsSentinel = 0x4BEEFADE;

// Pixel format codes of the destinations handed to the triangle rasteriser.
constexpr int32_t kPixelFormat8888 = 0x8888;  // 32-bit with alpha
constexpr int32_t kPixelFormat888 = 0x888;    // 32-bit, alpha ignored

class MemoryImage : public Image {
public:
    MemoryImage();                              // on gAppBase
    explicit MemoryImage(ZestAppBase* app);
    MemoryImage(const MemoryImage& other);
    MemoryImage& operator=(const MemoryImage&) = delete;
    ~MemoryImage() override;

    // --- drawing (overrides of Image) ---------------------------------------
    void FillRect(const Rect& rect, const Color& color, DrawMode drawMode) override;
    void ClearRect(const Rect& rect) override;
    void DrawLine(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode) override;
    void DrawLineAA(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode) override;
    void FillSpansMasked(const Span* spans, int32_t count, const Color& color, DrawMode drawMode,
                         const uint8_t* coverage, int32_t maskX, int32_t maskY, int32_t maskWidth,
                         int32_t maskHeight) override;
    void Blt(Image* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color, DrawMode drawMode) override;
    void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
              DrawMode drawMode) override;
    void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
                    DrawMode drawMode, double angle, float centerX, float centerY) override;
    void StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect, const Color& color,
                    DrawMode drawMode, bool fastStretch) override;
    void BltTransformed(Image* src, float x, float y, const Matrix3& matrix, const Rect& clipRect,
                        const Color& color, DrawMode drawMode, const Rect& srcRect, bool bilinear) override;
    void BltTriangles(Image* src, const TriVertex* triangles, int32_t triangleCount, const Rect& clipRect,
                      const Color& color, DrawMode drawMode, float offsetX, float offsetY, bool bilinear) override;
    // Filtered bilinearly, with wrapping texture coordinates; normal and additive
    // modes only; always filtered, as the 3-D renderer draws them.
    void BltDualTexture(Image* src, float x, float y, float width, float height, const Rect& srcRect,
                        const Color& color, DrawMode drawMode, Image* second, float left2, float top2, float right2,
                        float bottom2, int32_t flag) override;
    void StretchBltUV(Image* src, float x, float y, float width, float height, const Color& color, DrawMode drawMode,
                      bool bilinear, float left, float top, float right, float bottom) override;

    // --- storage (slots 21 to 38) -------------------------------------------
    virtual uint32_t* GetNativeAlphaData(NativeDisplay* display);
    virtual uint8_t* GetRLAlphaData();
    virtual uint8_t* GetRLAdditiveData(NativeDisplay* display);
    virtual void ReleaseBits();
    virtual void FreeDrawCaches();
    virtual void FreeTextureData();
    virtual void FreeAllCaches();
    virtual void ApplyLoadOptions();
    virtual void OnBitsChanged();
    virtual void UpdateAlphaFlags();
    virtual void FreeNativeData();
    virtual void ClearBits();
    virtual void SetBits(const uint32_t* bits, int32_t width, int32_t height, bool commit);
    virtual void Create(int32_t width, int32_t height);
    virtual uint32_t* GetBits();
    virtual void ForceAlphaFlags(bool hasTrans, bool hasAlpha);
    virtual void SetVolatile(bool isVolatile);
    virtual bool Palletize();

    // --- stretch workers, shared with the display image ---------------------
    // Nearest neighbour over the clipped destination; draws only with white.
    void StretchBltNearest(Image* src, const Rect& destRect, const RectD& srcRect, const Color& color);
    // Separable area filter; the colour and mode take no part.
    void StretchBltFiltered(Image* src, const Rect& destRect, const RectD& srcRect);

    // --- fields -------------------------------------------------------------
    // Every buffer is owned and allocated with new[].
    uint32_t* mBits = nullptr;  // width x height words plus kBitsSentinel
    int32_t mBitsChangedCount = 0;
    TextureData* mD3DData = nullptr;  // made and freed by the display
    int32_t mD3DFlags = 0;            // texture flags: 1 minsubdivide, 4 a4r4g4b4, 8 a8r8g8b8
    uint32_t* mColorTable = nullptr;    // palette, 256 words
    uint8_t* mColorIndices = nullptr;   // width x height palette indices, plus one 0
    bool mForcedMode = false;           // alpha flags forced
    bool mHasTrans = false;             // some pixel has alpha 0
    bool mHasAlpha = false;             // some pixel has alpha 1 ... 254
    bool mIsVolatile = false;
    bool mPurgeBits = false;            // release-bits request
    bool mWantPal = false;              // palletized (request, then result)
    uint32_t* mNativeAlphaData = nullptr;  // premultiplied, display layout
    uint8_t* mRLAlphaData = nullptr;
    uint8_t* mRLAdditiveData = nullptr;
    bool mBitsChanged = false;  // pixels changed since the alpha flags were computed
    ZestAppBase* mApp = nullptr;

protected:
    void Init();

    // The saturation table of the additive drawing: the application's when
    // there is one, else an identical built-in table.
    const uint8_t* SaturationTable() const;

    void NormalBlt(MemoryImage* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color);
    void AdditiveBlt(MemoryImage* src, int32_t x, int32_t y, const Rect& srcRect, const Color& color);
    void NormalDrawLine(double x0, double y0, double x1, double y1, const Color& color);
    void AdditiveDrawLine(double x0, double y0, double x1, double y1, const Color& color);
    void NormalDrawLineAA(double x0, double y0, double x1, double y1, const Color& color);
};

// One straight ARGB pixel into the display's layout, premultiplied by
// (alpha + 1) / 256 with the alpha kept in the top byte, and back.
uint32_t ARGBToNative(uint32_t argb, const NativeDisplay& display);
uint32_t NativeToARGB(uint32_t native, const NativeDisplay& display);

// Turns the pixels into a palette (distinct values in order of first
// appearance) and one index per pixel; false at the 257th distinct value.
bool BuildPalette(const uint32_t* bits, uint8_t* indices, int32_t width, int32_t height, uint32_t* palette);

// Clipping of stretched and rotated copies and the two triangle routines,
// shared with the display image's software path.
bool ClipStretchRects(const Rect& destRect, Rect& clippedRect, const Rect& srcRect, const Rect& clipRect,
                      RectD& srcOut);
bool ClipStretchRectsMirror(const Rect& destRect, Rect& clippedRect, const Rect& srcRect, const Rect& clipRect,
                            RectD& srcOut);
bool GetRotatedDestRect(const Rect& clipRect, const Rect& srcRect, float x, float y, double angle, float centerX,
                        float centerY, RectD& out);
void BltTransformedToBits(const Rect& srcRect, Image* src, float x, float y, const Matrix3& matrix,
                          const Rect& clipRect, const Color& color, void* bits, int32_t pitch, int32_t format,
                          bool bilinear);
void BltTrianglesToBits(Image* src, int32_t triangleCount, const TriVertex* triangles, const Rect& clipRect,
                        const Color& color, void* bits, int32_t pitch, int32_t format, float offsetX, float offsetY,
                        bool bilinear);

} // namespace Zest

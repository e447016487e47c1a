#pragma once
// The 3-D renderer: draws the display's frame through the 3-D device whose
// render target is the display's draw surface. The display makes one,
// starts it in 3-D mode and tears it down with its own clean-up; while 3-D
// mode is on, every surface image that wraps the draw surface hands its
// drawing here (D3DRoute). Textured drawing goes through each image's grid
// of texture pieces (display/d3d/TextureData.h), one primitive per piece.
#include <cstdint>
#include <memory>
#include <set>
#include <string>

#include "display/DirectXErrors.h"
#include "display/surface/D3DRoute.h"
#include "platform/device3d/Device3D.h"
#include "platform/surface/Surface.h"
#include "platform/window/Window.h"

namespace Zest {

class DDInterface;
class MemoryImage;
class TextureData;

// Texture format codes, one bit each in a supported-format set.
enum TextureFormat : int32_t {
    TEXFMT_A8R8G8B8 = 1,
    TEXFMT_A4R4G4B4 = 2,
    TEXFMT_R5G6B5 = 4,
    TEXFMT_PAL8 = 8,
};

// The limits of texture pieces, shared by every grid of the process.
struct TextureCapsInfo {
    int32_t mMaxWidth = 64;
    int32_t mMaxHeight = 64;
    int32_t mMinWidth = 64;
    int32_t mMinHeight = 64;
    int32_t mMaxAspectRatio = 1;
    int32_t mSupportedFormats = 0;  // TextureFormat bits
};
extern TextureCapsInfo TextureCaps;
// "<call>: <error name>" of the last failed 3-D call; empty when none is
// pending. The display reads it at its next present.
extern std::string LastD3DErrorText;
// A scene was refused its render target (cleared when a scene begins).
extern bool D3DRenderTargetFailed;

plat::PixelFormat MakeTexturePixelFormat(int32_t format);
int32_t TexturePixelFormatCode(const plat::PixelFormat& format);  // 0 when none
int32_t TextureBytesPerTexel(int32_t format);

// The logger every 3-D call whose result matters goes through: true when
// the result is a failure, which is then the pending error (and the
// settings value "Test3D\RuntimeError").
bool CheckD3DResult(const char* callName, HResult result);

class D3DInterface : public D3DRoute {
public:
    D3DInterface();
    ~D3DInterface() override;
    D3DInterface(const D3DInterface&) = delete;
    D3DInterface& operator=(const D3DInterface&) = delete;

    bool InitFromDDInterface(DDInterface* display);
    // Opens the scene if needed; false draws nothing.
    bool PreDraw();
    void SetDrawMode(DrawMode mode);
    void Flush();
    void Cleanup();

    // --- texture grids ---------------------------------------------------------
    bool GetTextureData(MemoryImage* image);
    void RemoveImageData(MemoryImage* image);
    bool RecoverBits(MemoryImage* image);

    // --- draw operations (D3DRoute) ---------------------------------------------
    void Blt(Image* src, float x, float y, const Rect& srcRect, const Color& color, DrawMode drawMode) override;
    void BltMirror(Image* src, float x, float y, const Rect& srcRect, const Color& color,
                   DrawMode drawMode) override;
    void BltF(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
              DrawMode drawMode) override;
    void StretchBlt(Image* src, const Rect& destRect, const Rect& srcRect, const Rect& clipRect, const Color& color,
                    DrawMode drawMode, bool mirror) override;
    void BltRotated(Image* src, float x, float y, const Rect& srcRect, const Rect& clipRect, const Color& color,
                    DrawMode drawMode, float centerX, float centerY, double angle) override;
    void BltTransformed(Image* src, const Rect* clipRect, const Color& color, DrawMode drawMode,
                        const Rect& srcRect, const Matrix3& matrix, float x, float y, bool centred) override;
    void DrawLine(double x0, double y0, double x1, double y1, const Color& color, DrawMode drawMode) override;
    void FillRect(const Rect& rect, const Color& color, DrawMode drawMode) override;
    void FillPoly(const int32_t* points, int32_t count, const Rect* clip, const Color& color, DrawMode drawMode,
                  int32_t offsetX, int32_t offsetY) override;
    void BltTriangles(Image* src, const TriVertex* triangles, int32_t triangleCount, const Color& color,
                      DrawMode drawMode, float offsetX, float offsetY) override;
    void BltColoredTriangles(Image* src, const ColoredTriVertex* triangles, int32_t triangleCount,
                             const Color& color, DrawMode drawMode, float offsetX, float offsetY) override;
    void BltColoredTrianglesDual(Image* src, Image* second, const DualTriVertex* triangles, int32_t triangleCount,
                                 const Color& color, DrawMode drawMode, float offsetX, float offsetY,
                                 int32_t flag) override;
    void BltDualTexture(Image* src, Image* second, float x, float y, const Rect& srcRect, const Color& color,
                        DrawMode drawMode, float left2, float top2, float right2, float bottom2,
                        int32_t flag) override;
    void StretchBltUV(Image* src, float x, float y, float width, float height, const Color& color,
                      DrawMode drawMode, float left, float top, float right, float bottom) override;

    // --- fields -----------------------------------------------------------------
    DDInterface* mDisplay = nullptr;
    plat::WindowHandle mWindow = nullptr;
    std::shared_ptr<plat::SurfaceDevice> mDirectDraw;  // the display's; never released here
    std::shared_ptr<plat::Surface> mDrawSurface;       // the render target
    std::shared_ptr<plat::Direct3D> mD3D;
    std::shared_ptr<plat::Device3D> mD3DDevice;
    plat::Viewport mViewport;
    bool mSceneBegun = false;
    std::set<MemoryImage*> mImageSet;  // every image that owns a TextureData
};

} // namespace Zest

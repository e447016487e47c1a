#pragma once
// The start-up 3-D test: before the display turns 3-D mode on, it asks
// whether this machine can be trusted with it. The tester identifies the
// adapter, checks its video memory, the driver's age and the optional card
// lists "vhw.dat" (accepted) and "vhwb.dat" (refused), then draws five small
// scenes on a private device and reads the pixels back: alpha blending,
// additive blending, alpha-weighted adding, modulated alpha and clipping.
//
// The outcome is two texts, FailureReason (3-D must not be used) and Warning
// (3-D works but should not be chosen on its own), and whether the result is
// new for this adapter. Results are kept in the settings under the
// application's key + "\Test3D", so the render tests run once per adapter
// and video-memory limits; a kept refusal is tested again at every start.
#include <cstdint>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "display/DirectXErrors.h"
#include "platform/device3d/Device3D.h"
#include "platform/surface/Surface.h"
#include "platform/window/Window.h"

namespace Zest {

class ZestAppBase;

// ARGB pixels, row-major: what the tests draw and what they read back.
class D3DTestImage {
public:
    D3DTestImage() = default;
    D3DTestImage(int32_t width, int32_t height) { Create(width, height); }
    virtual ~D3DTestImage() = default;

    // Frees the pixels, then allocates width x height when both are positive.
    void Create(int32_t width, int32_t height);
    void Free();
    // Fills the first rows (from row 0) from the first column on.
    void FillRect(int32_t rows, int32_t firstColumn, int32_t columns, uint32_t color);
    // Odd columns opaque white, even columns opaque black.
    void FillStripes();

    uint32_t At(int32_t x, int32_t y) const { return mBits[static_cast<size_t>(y) * mWidth + x]; }

    std::vector<uint32_t> mBits;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
};

class D3DTester {
public:
    // The only failure that is thrown: a refused 3-D call inside the test,
    // turned into FailureReason where the test catches it.
    class TestException : public std::exception {
    public:
        explicit TestException(std::string message) : mMessage(std::move(message)) {}
        const char* what() const noexcept override { return mMessage.c_str(); }
        std::string mMessage;
    };

    D3DTester();
    virtual ~D3DTester();
    D3DTester(const D3DTester&) = delete;
    D3DTester& operator=(const D3DTester&) = delete;

    // In MB.
    void SetVidMemoryConstraints(uint32_t minimum, uint32_t recommended);
    // The whole test, on the display's device (null makes one of its own);
    // afterwards FailureReason, Warning and mResultIsNew hold the outcome.
    void TestD3D(std::shared_ptr<plat::SurfaceDevice> directDraw, plat::WindowHandle window);

    // --- the steps -----------------------------------------------------------
    // True when the render tests are to run; false when the outcome is
    // settled (refused, or a kept acceptance).
    bool Init(std::shared_ptr<plat::SurfaceDevice> directDraw, plat::WindowHandle window);
    void RunTests();
    bool TestAlphaBlend();
    bool TestAdditiveBlend();
    bool TestAlphaAddBlend();
    bool TestAlphaModulatedBlend();
    bool TestClipping();
    // True only for a kept result of this adapter and these limits whose
    // FailureReason is empty.
    bool ReadCachedResult();
    void WriteCachedResult();
    bool IsCardAccepted(const std::string& description);
    void ReleaseObjects();
    bool Fail(const std::string& text);  // always false
    bool Warn(const std::string& text);  // always true
    // Copies the render target into the read-back image as opaque ARGB.
    void ReadRenderTarget();

    // --- fields --------------------------------------------------------------
    ZestAppBase* mApp = nullptr;  // whose settings key and demo; the running application by default
    std::shared_ptr<plat::SurfaceDevice> mDirectDraw;
    std::shared_ptr<plat::Surface> mRenderTarget;  // 100 x 100, the tests draw here
    std::shared_ptr<plat::Surface> mTexture1;      // 64 x 64, uploaded before every draw
    std::shared_ptr<plat::Surface> mTexture2;      // made as the first, never drawn with
    std::shared_ptr<plat::Direct3D> mDirect3D;
    std::shared_ptr<plat::Device3D> mDevice;
    // The settings key of the kept result; empty while none is open.
    std::string mRegistryKey;
    uint8_t mDisplayGUID[16] = {};
    std::string mDriver;
    std::string mDescription;
    D3DTestImage mImage;  // the render target after a test

    std::string FailureReason;
    std::string Warning;
    uint32_t MinVidMemory = 0;
    uint32_t RecVidMemory = 0;
    bool mNeedsSaving = false;
    bool mResultIsNew = false;
    int32_t mDriverYear = 0;
    // The tests' textures are A8R8G8B8 when the device offers it, else A4R4G4B4.
    bool TesterTextureIsA8R8G8B8 = true;

private:
    struct BlendTest;
    bool RunBlendTest(const BlendTest& test);
    void BeginTest(uint32_t srcBlend, uint32_t destBlend);
    void ReadDriverYear();
};

// Throws a TestException "DXError - <call>: <error name>" for a failure.
void ThrowIfFailed(const char* callName, HResult result);

// Whether a card list names the description: a trimmed, non-empty line that
// the description contains, ignoring case. Lines are read whole.
bool MatchCardList(FILE* file, const std::string& description);

// Draws the image in 64 x 64 tiles through the texture (A8R8G8B8 or
// A4R4G4B4, as the texture is), the image at (x, y) and the vertices in the
// colour.
void DrawTestImage(const std::shared_ptr<plat::Surface>& texture, const D3DTestImage& image, plat::Device3D& device,
                   float x, float y, uint32_t vertexColor);

// The adapter's identity from a second, newer 3-D runtime, where the
// system has one.
bool GetD3D8AdapterInfo(std::string& driver, std::string& description, uint8_t guid[16]);

} // namespace Zest

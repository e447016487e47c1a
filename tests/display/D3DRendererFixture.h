#pragma once
// A started 3-D renderer on the headless surface device: a 160 x 120
// X8R8G8B8 render target, the software 3-D device recording every call it
// gets (and drawing), and helpers to make images, pick the draw calls out of
// the record and read the target's pixels.
//
// The renderer starts on a display object that is never started itself: it
// only holds the surface device and the render target.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "display/d3d/D3DInterface.h"
#include "display/d3d/D3DVertex.h"
#include "display/d3d/TextureData.h"
#include "media/images/MemoryImage.h"
#include "platform/system/Clock.h"
#include "platform/device3d/Device3D.h"
#include "platform/window/MessageBox.h"
#include "platform/files/Settings.h"
#include "platform/surface/Surface.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"
#include "tests/display/HeadlessWorld.h"

namespace d3dtest {

using Call = plat::Device3DCall;
using Kind = plat::Device3DCall::Kind;

inline bool Near(float a, float b) { return a - b < 1e-4f && b - a < 1e-4f; }

// One channel of an X8R8G8B8 pixel.
inline int32_t Channel(uint32_t pixel, int shift) { return static_cast<int32_t>((pixel >> shift) & 0xFFu); }

class D3DRendererTest : public ::testing::Test, protected displaytest::HeadlessWorld {
protected:
    static constexpr int32_t kWidth = 160;
    static constexpr int32_t kHeight = 120;

    void SetUp() override
    {
        EnterHeadlessWorld("zestd3d");
        plat::SetSurfaceLibrary(plat::CreateHeadlessSurfaceLibrary());
        plat::ResetDevice3DConfig();
        Zest::LastD3DErrorText.clear();
        mApp = std::make_unique<Zest::ZestAppBase>();
    }

    void TearDown() override
    {
        mRenderer.reset();  // frees the images' grids
        mImages.clear();
        mHost.reset();
        mTarget.reset();
        mDevice.reset();
        mApp.reset();
        plat::SetDevice3DRecording(false);
        plat::TakeDevice3DCalls();
        plat::ResetDevice3DConfig();
        Zest::LastD3DErrorText.clear();
        LeaveHeadlessWorld();
    }

    // Starts the renderer on a fresh render target cleared to the colour;
    // false when the software device or the renderer did not start.
    bool Start(uint32_t clearColour = 0xFF000000u)
    {
        // Only devices made while recording is on record.
        plat::SetDevice3DRecording(true, true);
        if (plat::SurfaceFailed(plat::GetSurfaceLibrary().CreateDeviceEx(mDevice)) || !mDevice)
            return false;
        mDevice->SetCooperativeLevel(nullptr, plat::DDSCL_NORMAL_);
        plat::SurfaceDesc desc;
        desc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_ | plat::DDSD_PIXELFORMAT_;
        desc.caps = plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_3DDEVICE_;
        desc.width = kWidth;
        desc.height = kHeight;
        desc.pixelFormat = plat::kFormatX8R8G8B8;
        if (plat::SurfaceFailed(mDevice->CreateSurface(desc, mTarget)) || !mTarget)
            return false;
        mHost = std::make_unique<Zest::DDInterface>(mApp.get());
        mHost->mDirectDraw = mDevice;
        mHost->mDirectDraw7 = mDevice;
        mHost->mDrawSurface = mTarget;
        mRenderer = std::make_unique<Zest::D3DInterface>();
        if (!mRenderer->InitFromDDInterface(mHost.get()) || !mRenderer->mD3DDevice)
            return false;
        mRenderer->mD3DDevice->Clear(0, nullptr, plat::D3DCLEAR_TARGET_, clearColour, 1.0f, 0);
        // A scene that opens proves the renderer's scene bracket is there.
        if (!mRenderer->PreDraw())
            return false;
        mRenderer->Flush();
        plat::TakeDevice3DCalls();
        return true;
    }

    // The software device starts wherever the program runs: a start that
    // fails is the test's failure, never a skip.
#define START_RENDERER(...) \
    ASSERT_TRUE(Start(__VA_ARGS__)) << "the software 3-D device or the renderer did not start: " << Zest::LastD3DErrorText

    Zest::MemoryImage* MakeImage(int32_t width, int32_t height, const std::vector<uint32_t>& argb)
    {
        auto image = std::make_unique<Zest::MemoryImage>(mApp.get());
        image->SetBits(argb.data(), width, height, true);
        mImages.push_back(std::move(image));
        return mImages.back().get();
    }

    Zest::MemoryImage* MakeFilled(int32_t width, int32_t height, uint32_t argb)
    {
        return MakeImage(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, argb));
    }

    // Columns of colours, each a band of equal width.
    Zest::MemoryImage* MakeBands(int32_t width, int32_t height, const std::vector<uint32_t>& bands)
    {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        const int32_t bandWidth = width / static_cast<int32_t>(bands.size());
        for (int32_t y = 0; y < height; ++y)
            for (int32_t x = 0; x < width; ++x)
                pixels[static_cast<size_t>(y) * width + x] = bands[static_cast<size_t>(x / bandWidth)];
        return MakeImage(width, height, pixels);
    }

    // Ends the scene and hands back every call the device got.
    std::vector<Call> Take()
    {
        mRenderer->Flush();
        return plat::TakeDevice3DCalls();
    }

    static std::vector<Call> Draws(const std::vector<Call>& calls)
    {
        std::vector<Call> out;
        for (const Call& call : calls)
            if (call.kind == Kind::kDrawPrimitive)
                out.push_back(call);
        return out;
    }

    // The stage states set after the first draw call (or from the start).
    static std::vector<Call> StageStates(const std::vector<Call>& calls, int32_t stage, plat::StageState state)
    {
        std::vector<Call> out;
        for (const Call& call : calls)
            if (call.kind == Kind::kSetTextureStageState && call.stage == stage &&
                call.state == static_cast<uint32_t>(state))
                out.push_back(call);
        return out;
    }

    static plat::RecordedVertex Vertex(const Call& call, int32_t i) { return plat::ReadRecordedVertex(call, i); }

    // The texture stage 0 held for each draw call, in order.
    static std::vector<const plat::Surface*> TexturesAtDraws(const std::vector<Call>& calls, int32_t stage)
    {
        std::vector<const plat::Surface*> out;
        const plat::Surface* current = nullptr;
        for (const Call& call : calls) {
            if (call.kind == Kind::kSetTexture && call.stage == stage)
                current = call.texture;
            if (call.kind == Kind::kDrawPrimitive)
                out.push_back(current);
        }
        return out;
    }

    uint32_t Pixel(int32_t x, int32_t y)
    {
        mRenderer->Flush();
        plat::SurfaceDesc d;
        if (plat::SurfaceFailed(mTarget->Lock(nullptr, d, plat::DDLOCK_WAIT_))) {
            ADD_FAILURE() << "the render target could not be read";
            return 0;
        }
        uint32_t v = 0;
        std::memcpy(&v, static_cast<const uint8_t*>(d.surface) + y * d.pitch + x * 4, 4);
        mTarget->Unlock(nullptr);
        return v & 0x00FFFFFFu;
    }

    std::unique_ptr<Zest::ZestAppBase> mApp;
    std::shared_ptr<plat::SurfaceDevice> mDevice;
    std::shared_ptr<plat::Surface> mTarget;
    std::unique_ptr<Zest::DDInterface> mHost;
    std::unique_ptr<Zest::D3DInterface> mRenderer;
    std::vector<std::unique_ptr<Zest::MemoryImage>> mImages;
};

} // namespace d3dtest

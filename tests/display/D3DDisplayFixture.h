#pragma once
// A headless display started in 3-D mode with its own renderer on the
// software 3-D device, owned by the application object as in the program,
// so that images reach the renderer through the application's display.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "display/d3d/D3DInterface.h"
#include "display/d3d/TextureData.h"
#include "platform/device3d/Device3D.h"
#include "tests/display/DisplayImageFixture.h"

namespace d3dtest {

class D3DDisplayTest : public displaytest::DisplayImageTest {
protected:
    void SetUp() override
    {
        DisplayImageTest::SetUp();
        plat::ResetDevice3DConfig();
        Zest::LastD3DErrorText.clear();
        Zest::D3DRenderTargetFailed = false;
        mApp->mRegKey = "Zest D3D Test";
    }

    void TearDown() override
    {
        plat::SetDevice3DRecording(false);
        plat::TakeDevice3DCalls();
        DisplayImageTest::TearDown();  // the application deletes the display
        mDisplay3D = nullptr;
        plat::ResetDevice3DConfig();
        Zest::LastD3DErrorText.clear();
        Zest::D3DRenderTargetFailed = false;
    }

    // Starts the display in 3-D mode on a desktop of the format, in a window
    // of the given size (the draw buffer keeps the application's size); the
    // display's Init result.
    int Start3D(const plat::PixelFormat& format = plat::kFormatX8R8G8B8, int32_t windowWidth = kWidth,
                int32_t windowHeight = kHeight)
    {
        mSurfaces->SetDesktopFormat(format);
        mFormat = format;
        mDisplay3D = new Zest::DDInterface(mApp.get());
        mApp->mDDInterface = mDisplay3D;
        mDisplay3D->mIs3D = true;
        plat::WindowDesc desc;
        desc.className = "MainWindow";
        desc.style = plat::WS_POPUP_ | plat::WS_VISIBLE_;
        desc.x = kWindowX;
        desc.y = kWindowY;
        desc.width = windowWidth;
        desc.height = windowHeight;
        mWindow = plat::GetWindowSystem().CreateWindow(desc);
        // Only devices made while recording is on record; a test takes what
        // the start recorded before it looks.
        plat::SetDevice3DRecording(true, true);
        return mDisplay3D->Init(mWindow, true);
    }

    Zest::D3DInterface& Renderer() { return *mDisplay3D->GetD3DInterface(); }

    // The calls recorded since the last take, of one kind.
    static std::vector<plat::Device3DCall> CallsOfKind(const std::vector<plat::Device3DCall>& calls,
                                                       plat::Device3DCall::Kind kind)
    {
        std::vector<plat::Device3DCall> out;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(out),
                     [kind](const plat::Device3DCall& c) { return c.kind == kind; });
        return out;
    }

    static std::string ErrorName(plat::SurfaceResult result) { return Zest::DirectXErrorName(result); }

    Zest::DDInterface* mDisplay3D = nullptr;  // owned by the application
};

} // namespace d3dtest

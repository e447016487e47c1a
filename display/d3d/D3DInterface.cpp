// The 3-D renderer's device, scene and states: starting the device on the
// display's draw surface, the texture limits and formats it reports, the
// scene bracket with the fixed states every frame starts from, the four draw
// modes, the error logger and clean-up.
#include "display/d3d/D3DInterface.h"

#include <algorithm>

#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "display/d3d/TextureData.h"
#include "media/images/MemoryImage.h"

namespace Zest {

TextureCapsInfo TextureCaps;
std::string LastD3DErrorText;
bool D3DRenderTargetFailed = false;

namespace {

// The largest texture piece the renderer asks for, whatever the device says.
constexpr int32_t kMaxTextureSide = 1024;
// A device that gives no aspect limit takes any piece this lopsided.
constexpr int32_t kAnyAspect = 65536;
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

int32_t CapsValue(uint32_t value) { return static_cast<int32_t>(std::min<uint32_t>(value, 0x7FFFFFFFu)); }

} // namespace

plat::PixelFormat MakeTexturePixelFormat(int32_t format)
{
    plat::PixelFormat f;
    switch (format) {
    case TEXFMT_A8R8G8B8:
        f.flags = plat::DDPF_RGB_ | plat::DDPF_ALPHAPIXELS_;
        f.bitCount = 32;
        f.alphaMask = 0xFF000000u;
        f.redMask = 0x00FF0000u;
        f.greenMask = 0x0000FF00u;
        f.blueMask = 0x000000FFu;
        break;
    case TEXFMT_A4R4G4B4:
        f.flags = plat::DDPF_RGB_ | plat::DDPF_ALPHAPIXELS_;
        f.bitCount = 16;
        f.alphaMask = 0xF000u;
        f.redMask = 0x0F00u;
        f.greenMask = 0x00F0u;
        f.blueMask = 0x000Fu;
        break;
    case TEXFMT_R5G6B5:
        f.flags = plat::DDPF_RGB_;
        f.bitCount = 16;
        f.redMask = 0xF800u;
        f.greenMask = 0x07E0u;
        f.blueMask = 0x001Fu;
        break;
    case TEXFMT_PAL8:
        f.flags = plat::DDPF_RGB_ | plat::DDPF_PALETTEINDEXED8_;
        f.bitCount = 8;
        break;
    default:
        break;
    }
    return f;
}

int32_t TexturePixelFormatCode(const plat::PixelFormat& format)
{
    for (int32_t code : {TEXFMT_A8R8G8B8, TEXFMT_A4R4G4B4, TEXFMT_R5G6B5}) {
        if (format == MakeTexturePixelFormat(code))
            return code;
    }
    // A palette format is known by its flags and depth alone.
    plat::PixelFormat pal8 = MakeTexturePixelFormat(TEXFMT_PAL8);
    if (format.flags == pal8.flags && format.bitCount == pal8.bitCount)
        return TEXFMT_PAL8;
    return 0;
}

int32_t TextureBytesPerTexel(int32_t format)
{
    switch (format) {
    case TEXFMT_A8R8G8B8: return 4;
    case TEXFMT_A4R4G4B4: return 2;
    case TEXFMT_R5G6B5: return 2;
    case TEXFMT_PAL8: return 1;
    default: return 0;
    }
}

bool CheckD3DResult(const char* callName, HResult result)
{
    if (result >= 0)
        return false;
    LastD3DErrorText = std::string(callName != nullptr ? callName : "") + ": " + DirectXErrorName(result);
    WriteRegString("Test3D\\RuntimeError", LastD3DErrorText);
    return true;
}

D3DInterface::D3DInterface()
{
    TextureCaps.mMaxWidth = 64;
    TextureCaps.mMaxHeight = 64;
    TextureCaps.mMinWidth = 64;
    TextureCaps.mMinHeight = 64;
    TextureCaps.mMaxAspectRatio = 1;
}

D3DInterface::~D3DInterface()
{
    Cleanup();
}

bool D3DInterface::InitFromDDInterface(DDInterface* display)
{
    LastD3DErrorText.clear();
    if (display == nullptr)
        return !CheckD3DResult("Query DrawSurface", E_NOINTERFACE);
    mDisplay = display;
    mDirectDraw = display->mDirectDraw7 ? display->mDirectDraw7 : display->mDirectDraw;
    mWindow = display->mWindow;

    mDrawSurface = display->mDrawSurface;
    if (CheckD3DResult("Query DrawSurface", mDrawSurface ? DD_OK : E_NOINTERFACE))
        return false;

    HResult result = mDirectDraw ? plat::QueryDirect3D(*mDirectDraw, mD3D) : E_NOINTERFACE;
    if (result >= 0 && !mD3D)
        result = E_NOINTERFACE;
    if (CheckD3DResult("QueryInterface IID_IDirect3D7", result))
        return false;

    result = mD3D->CreateDevice(plat::DeviceKind::kHal, mDrawSurface, mD3DDevice);
    if (result >= 0 && !mD3DDevice)
        result = DDERR_GENERIC;
    if (CheckD3DResult("CreateDevice IID_IDirect3DHALDevice", result))
        return false;

    plat::DeviceCaps caps{};
    if (CheckD3DResult("", mD3DDevice->GetCaps(caps)))
        return false;

    if (caps.maxTextureWidth == 0) {
        // A device that names no limit gets the smallest pieces that any
        // device takes.
        TextureCaps.mMaxWidth = 64;
        TextureCaps.mMaxHeight = 64;
        TextureCaps.mMinWidth = 64;
        TextureCaps.mMinHeight = 64;
        TextureCaps.mMaxAspectRatio = 1;
    } else {
        TextureCaps.mMaxWidth = std::min(CapsValue(caps.maxTextureWidth), kMaxTextureSide);
        TextureCaps.mMaxHeight = std::min(CapsValue(caps.maxTextureHeight), kMaxTextureSide);
        TextureCaps.mMinWidth = std::max(CapsValue(caps.minTextureWidth), 1);
        TextureCaps.mMinHeight = std::max(CapsValue(caps.minTextureHeight), 1);
        TextureCaps.mMaxAspectRatio =
            caps.maxTextureAspectRatio == 0 ? kAnyAspect : CapsValue(caps.maxTextureAspectRatio);
    }

    TextureCaps.mSupportedFormats = 0;
    mD3DDevice->EnumTextureFormats([](const plat::PixelFormat& format) {
        TextureCaps.mSupportedFormats |= TexturePixelFormatCode(format);
        return true;
    });
    // Palette textures are only worth having when their entries carry alpha.
    if ((caps.triTextureCaps & plat::D3DPTEXTURECAPS_ALPHAPALETTE_) == 0)
        TextureCaps.mSupportedFormats &= ~TEXFMT_PAL8;

    // The viewport is the render target's own size: in full screen with the
    // buffer pillar-boxed the window is larger than the draw surface.
    plat::SurfaceDesc target;
    target.flags = plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_;
    mDrawSurface->GetSurfaceDesc(target);
    mViewport = plat::Viewport();
    mViewport.width = target.width;
    mViewport.height = target.height;
    mViewport.minZ = 0.0f;
    mViewport.maxZ = 1.0f;
    mD3DDevice->SetViewport(mViewport);

    mD3DDevice->Clear(0, nullptr, plat::D3DCLEAR_TARGET_, kOpaqueBlack, 1.0f, 0);
    return true;
}

bool D3DInterface::PreDraw()
{
    ZestAppBase* app = (mDisplay != nullptr && mDisplay->mApp != nullptr) ? mDisplay->mApp : gAppBase;
    if (app != nullptr && app->mMinimized)
        return false;
    if (mSceneBegun)
        return true;
    if (!mD3DDevice)
        return false;

    HResult result = mD3DDevice->SetRenderTarget(mDrawSurface, 0);
    if (result < 0) {
        // A frame drawn without its target would be presented blank; as a
        // pending error it makes the next present leave 3-D mode instead.
        D3DRenderTargetFailed = true;
        CheckD3DResult("SetRenderTarget", result);
        return false;
    }
    D3DRenderTargetFailed = false;
    mD3DDevice->BeginScene();

    using plat::RenderState;
    using plat::StageState;
    plat::Device3D& d = *mD3DDevice;
    d.SetRenderState(RenderState::kAlphaBlendEnable, 1);
    d.SetRenderState(RenderState::kSrcBlend, plat::D3DBLEND_SRCALPHA_);
    d.SetRenderState(RenderState::kDestBlend, plat::D3DBLEND_INVSRCALPHA_);
    d.SetRenderState(RenderState::kLighting, 0);
    d.SetTextureStageState(0, StageState::kMinFilter, plat::D3DTFN_POINT_);
    d.SetTextureStageState(0, StageState::kMagFilter, plat::D3DTFG_POINT_);
    d.SetTextureStageState(0, StageState::kMipFilter, plat::D3DTFP_NONE_);
    d.SetTextureStageState(0, StageState::kAddressU, plat::D3DTADDRESS_CLAMP_);
    d.SetTextureStageState(0, StageState::kAddressV, plat::D3DTADDRESS_CLAMP_);
    d.SetTextureStageState(0, StageState::kColorOp, plat::D3DTOP_MODULATE_);
    d.SetTextureStageState(0, StageState::kColorArg1, plat::D3DTA_TEXTURE_);
    d.SetTextureStageState(0, StageState::kColorArg2, plat::D3DTA_DIFFUSE_);
    d.SetTextureStageState(0, StageState::kAlphaOp, plat::D3DTOP_MODULATE_);
    d.SetTextureStageState(0, StageState::kAlphaArg1, plat::D3DTA_TEXTURE_);
    d.SetTextureStageState(0, StageState::kAlphaArg2, plat::D3DTA_DIFFUSE_);
    d.SetTextureStageState(1, StageState::kMinFilter, plat::D3DTFN_LINEAR_);
    d.SetTextureStageState(1, StageState::kMagFilter, plat::D3DTFG_LINEAR_);
    d.SetTextureStageState(1, StageState::kMipFilter, plat::D3DTFP_POINT_);
    d.SetTextureStageState(1, StageState::kColorArg1, plat::D3DTA_TEXTURE_);
    d.SetTextureStageState(1, StageState::kColorArg2, plat::D3DTA_CURRENT_);
    d.SetTextureStageState(1, StageState::kColorOp, plat::D3DTOP_DISABLE_);
    d.SetTextureStageState(1, StageState::kAlphaOp, plat::D3DTOP_DISABLE_);
    d.SetTextureStageState(1, StageState::kAddressU, plat::D3DTADDRESS_WRAP_);
    d.SetTextureStageState(1, StageState::kAddressV, plat::D3DTADDRESS_WRAP_);
    // Stage 0 ends up filtering linearly: these override the point filters
    // above.
    d.SetTextureStageState(0, StageState::kMinFilter, plat::D3DTFN_LINEAR_);
    d.SetTextureStageState(0, StageState::kMagFilter, plat::D3DTFG_LINEAR_);
    d.SetTextureStageState(0, StageState::kMipFilter, plat::D3DTFP_POINT_);
    d.SetRenderState(RenderState::kDitherEnable, 0);
    d.SetRenderState(RenderState::kZWriteEnable, 0);
    d.SetRenderState(RenderState::kZEnable, 0);
    d.SetRenderState(RenderState::kCullMode, plat::D3DCULL_NONE_);
    d.SetRenderState(RenderState::kSpecularEnable, 1);
    d.SetRenderState(RenderState::kDiffuseMaterialSource, plat::D3DMCS_COLOR1_);
    d.SetRenderState(RenderState::kSpecularMaterialSource, plat::D3DMCS_COLOR2_);
    d.SetRenderState(RenderState::kAmbientMaterialSource, plat::D3DMCS_MATERIAL_);
    d.SetRenderState(RenderState::kEmissiveMaterialSource, plat::D3DMCS_MATERIAL_);
    d.SetRenderState(RenderState::kVertexBlend, plat::D3DVBLEND_DISABLE_);

    mSceneBegun = true;
    return true;
}

void D3DInterface::SetDrawMode(DrawMode mode)
{
    if (!mD3DDevice)
        return;
    uint32_t source = 0;
    uint32_t dest = 0;
    switch (mode) {
    case 0:
        source = plat::D3DBLEND_SRCALPHA_;
        dest = plat::D3DBLEND_INVSRCALPHA_;
        break;
    case 1:
        source = plat::D3DBLEND_SRCALPHA_;
        dest = plat::D3DBLEND_ONE_;
        break;
    case 2:
        source = plat::D3DBLEND_ZERO_;
        dest = plat::D3DBLEND_SRCCOLOR_;
        break;
    case 3:
        source = plat::D3DBLEND_DESTCOLOR_;
        dest = plat::D3DBLEND_SRCCOLOR_;
        break;
    default:
        // Unknown modes draw with whatever the previous operation set.
        return;
    }
    mD3DDevice->SetRenderState(plat::RenderState::kSrcBlend, source);
    mD3DDevice->SetRenderState(plat::RenderState::kDestBlend, dest);
}

// A pending error survives: the display's next present must see it to leave
// 3-D mode, and system-font text flushes in the middle of frames.
void D3DInterface::Flush()
{
    if (!mSceneBegun)
        return;
    if (mD3DDevice)
        mD3DDevice->EndScene();
    mSceneBegun = false;
}

// Runs inside the display's clean-up, which holds the display lock.
void D3DInterface::Cleanup()
{
    Flush();
    for (MemoryImage* image : mImageSet) {
        delete image->mD3DData;
        image->mD3DData = nullptr;
    }
    mImageSet.clear();
    mD3DDevice.reset();
    mD3D.reset();
    mDrawSurface.reset();
    // Only our reference to the display's device goes; the device is the
    // display's.
    mDirectDraw.reset();
}

} // namespace Zest

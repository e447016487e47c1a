// The 3-D renderer's device start, texture limits and formats, scene bracket,
// draw modes, error logging and clean-up, checked through the software 3-D
// device's recording and the display that owns the renderer.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "display/d3d/D3DInterface.h"
#include "display/d3d/TextureData.h"
#include "platform/device3d/Device3D.h"
#include "tests/display/D3DDisplayFixture.h"

namespace {

using Call = plat::Device3DCall;
using Kind = plat::Device3DCall::Kind;
using plat::RenderState;
using plat::StageState;
using Zest::DDInterface;

// Adds nothing to the shared fixture and exists to give these tests a suite name. The
// parameterised suites below derive from the same fixture, so they start the display the same way.
class D3DInterfaceTest : public d3dtest::D3DDisplayTest {};

// --- pixel formats ---------------------------------------------------------------------

TEST(TexturePixelFormat, EachCodeRoundTripsAndOnlyExactFormatsAreKnown)
{
    struct Case {
        int32_t code;
        int32_t bytes;
        plat::PixelFormat format;
    };
    // Code, size and format are checked in both directions: the code makes the format, and the
    // format leads back to the code. The codes are also combined with OR into the mask of
    // supported formats tested further down.
    const Case cases[] = {
        {Zest::TEXFMT_A8R8G8B8, 4, plat::kTextureFormatA8R8G8B8},
        {Zest::TEXFMT_A4R4G4B4, 2, plat::kTextureFormatA4R4G4B4},
        {Zest::TEXFMT_R5G6B5, 2, plat::kTextureFormatR5G6B5},
        {Zest::TEXFMT_PAL8, 1, plat::kTextureFormatPal8},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        EXPECT_EQ(Zest::MakeTexturePixelFormat(c.code), c.format);
        EXPECT_EQ(Zest::TexturePixelFormatCode(c.format), c.code);
        EXPECT_EQ(Zest::TextureBytesPerTexel(c.code), c.bytes);
    }
    // A number that names none of the four formats gives a size of 0 and a default-made format,
    // not an error the caller could miss.
    EXPECT_EQ(Zest::TextureBytesPerTexel(3), 0);
    EXPECT_EQ(Zest::MakeTexturePixelFormat(16), plat::PixelFormat());

    // No alpha, a different layout, a palette without the RGB flag: none is
    // a texture format.
    EXPECT_EQ(Zest::TexturePixelFormatCode(plat::kFormatX8R8G8B8), 0);
    EXPECT_EQ(Zest::TexturePixelFormatCode(plat::kFormatX1R5G5B5), 0);
    EXPECT_EQ(Zest::TexturePixelFormatCode(plat::kFormatPalette8), 0);
    // A palette format is known by flags and depth alone.
    plat::PixelFormat palWithMasks = plat::kTextureFormatPal8;
    palWithMasks.redMask = 0xE0;
    EXPECT_EQ(Zest::TexturePixelFormatCode(palWithMasks), Zest::TEXFMT_PAL8);
}

// --- error logging -------------------------------------------------------------------------

TEST_F(D3DInterfaceTest, CheckD3DResultKeepsTheCallAndErrorAsPendingAndInTheSettings)
{
    // The return value is true for an error. Zero and positive results count as success, since
    // failure codes are the negative ones, so 1 is not logged either.
    EXPECT_FALSE(Zest::CheckD3DResult("EndScene", plat::DD_OK_));
    EXPECT_FALSE(Zest::CheckD3DResult("EndScene", 1));
    // Successful calls leave the pending text as it was, here still empty.
    EXPECT_EQ(Zest::LastD3DErrorText, "");

    EXPECT_TRUE(Zest::CheckD3DResult("Lock Texture", plat::DDERR_SURFACELOST_));
    // The text is the call's name, a colon and the name of the error. Other code tests this text
    // for being empty to learn whether something has failed.
    EXPECT_EQ(Zest::LastD3DErrorText, "Lock Texture: DDERR_SURFACELOST");
    std::string stored;
    ASSERT_TRUE(Zest::ReadRegString("Test3D\\RuntimeError", stored));
    EXPECT_EQ(stored, "Lock Texture: DDERR_SURFACELOST");
}

// --- device start -------------------------------------------------------------------------

TEST_F(D3DInterfaceTest, ConstructorResetsTheTextureLimits)
{
    // The limits are shared by the whole program and could still hold values from an earlier
    // renderer. Three of them are changed on purpose, so the defaults checked below must come from
    // the constructor.
    Zest::TextureCaps.mMaxWidth = 1024;
    Zest::TextureCaps.mMinHeight = 1;
    Zest::TextureCaps.mMaxAspectRatio = 8;
    Zest::D3DInterface renderer;
    EXPECT_EQ(Zest::TextureCaps.mMaxWidth, 64);
    EXPECT_EQ(Zest::TextureCaps.mMaxHeight, 64);
    EXPECT_EQ(Zest::TextureCaps.mMinWidth, 64);
    EXPECT_EQ(Zest::TextureCaps.mMinHeight, 64);
    EXPECT_EQ(Zest::TextureCaps.mMaxAspectRatio, 1);
    // A renderer that was constructed but not started has no device, so it must refuse to open a
    // scene.
    EXPECT_FALSE(renderer.PreDraw());
}

// Pairs the capabilities the device reports with the limits the renderer should derive from them.
struct CapsCase {
    const char* name;
    plat::DeviceCaps caps;
    int32_t maxWidth, maxHeight, minWidth, minHeight, aspect;
};

// GoogleTest finds this function through the type's namespace and prints the case by name. Without
// it, a failure would show the raw bytes of the struct.
void PrintTo(const CapsCase& c, std::ostream* os) { *os << c.name; }

// Joins the display fixture with a test parameter, which TEST_P needs for GetParam.
class D3DCapsTest : public d3dtest::D3DDisplayTest, public ::testing::WithParamInterface<CapsCase> {};

TEST_P(D3DCapsTest, TextureLimitsFollowTheCaps)
{
    const CapsCase& c = GetParam();
    plat::Device3DConfig config;
    config.caps = c.caps;
    // Must come before Start3D, because the limits are worked out from the capabilities during the
    // start.
    plat::SetDevice3DConfig(config);
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    EXPECT_EQ(Zest::TextureCaps.mMaxWidth, c.maxWidth);
    EXPECT_EQ(Zest::TextureCaps.mMaxHeight, c.maxHeight);
    EXPECT_EQ(Zest::TextureCaps.mMinWidth, c.minWidth);
    EXPECT_EQ(Zest::TextureCaps.mMinHeight, c.minHeight);
    EXPECT_EQ(Zest::TextureCaps.mMaxAspectRatio, c.aspect);
}

// With no maximum width, all limits fall back to 64 and the aspect ratio to 1, although a height
// of 4096 was reported. In the second case 2048 is cut to 1024, a minimum of 0 becomes 1 and an
// aspect ratio of 0 becomes 65536. The third case passes through unchanged.
INSTANTIATE_TEST_SUITE_P(
    Caps, D3DCapsTest,
    ::testing::Values(
        // No maximum named: the smallest pieces, whatever else is said.
        CapsCase{"NoMaximum", {0, 4096, 1, 1, 0, 0}, 64, 64, 64, 64, 1},
        CapsCase{"LargeCappedAndZeroMinimumRaised", {2048, 2048, 0, 0, 0, 0}, 1024, 1024, 1, 1, 65536},
        CapsCase{"TakenAsTheyAre", {512, 256, 8, 4, 8, 0}, 512, 256, 8, 4, 8}),
    [](const ::testing::TestParamInfo<CapsCase>& param) { return std::string(param.param.name); });

TEST_F(D3DInterfaceTest, PaletteTexturesNeedPalettesWithAlpha)
{
    plat::Device3DConfig config;
    // With no capability flags set, the palette format is missing from the mask. The next test
    // keeps the default flags, and there the same format stays in.
    config.caps.triTextureCaps = 0;
    plat::SetDevice3DConfig(config);
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    EXPECT_EQ(Zest::TextureCaps.mSupportedFormats,
              Zest::TEXFMT_A8R8G8B8 | Zest::TEXFMT_A4R4G4B4 | Zest::TEXFMT_R5G6B5);
}

TEST_F(D3DInterfaceTest, SupportedFormatsAreTheEnumeratedOnes)
{
    plat::Device3DConfig config;
    // The middle format has no alpha and its code is 0, so it adds no bit to the mask. The result
    // holds the two formats that are known.
    config.textureFormats = {plat::kTextureFormatR5G6B5, plat::kFormatX8R8G8B8, plat::kTextureFormatPal8};
    plat::SetDevice3DConfig(config);
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    EXPECT_EQ(Zest::TextureCaps.mSupportedFormats, Zest::TEXFMT_R5G6B5 | Zest::TEXFMT_PAL8);
}

// The name by which the device is told to fail a call and the name the renderer logs for it are
// different strings, so both are kept.
struct StartFailure {
    const char* name;
    const char* failingCall;
    const char* loggedCall;
};

// Prints the case by its name in failure messages, as for the capability cases.
void PrintTo(const StartFailure& c, std::ostream* os) { *os << c.name; }

class D3DStartFailureTest : public d3dtest::D3DDisplayTest, public ::testing::WithParamInterface<StartFailure> {};

TEST_P(D3DStartFailureTest, DisplayReportsTheLoggedCall)
{
    const StartFailure& c = GetParam();
    plat::Device3DConfig config;
    // One step of the start is refused at a time, so the logged call shows exactly where the start
    // ended.
    config.failingCalls = {c.failingCall};
    plat::SetDevice3DConfig(config);
    EXPECT_EQ(Start3D(), DDInterface::RESULT_3D_FAIL);
    // The expected message is built once and then looked for in three places: the pending text,
    // the display's own error string and the settings.
    std::string text = std::string(c.loggedCall) + ": " + ErrorName(plat::DDERR_GENERIC_);
    EXPECT_EQ(Zest::LastD3DErrorText, text);
    // The display puts its own prefix before the renderer's text, so a user of the display learns
    // which step failed without asking the renderer.
    EXPECT_EQ(mDisplay3D->mErrorString, "3D init error: " + text);
    std::string stored;
    ASSERT_TRUE(Zest::ReadRegString("Test3D\\RuntimeError", stored));
    EXPECT_EQ(stored, text);
    EXPECT_FALSE(mDisplay3D->mInitialized);
    // After a failed start the display hands out no renderer, so drawing cannot reach one that is
    // only half set up.
    EXPECT_EQ(mDisplay3D->Renderer(), nullptr);
}

INSTANTIATE_TEST_SUITE_P(Calls, D3DStartFailureTest,
                         ::testing::Values(StartFailure{"Query", "QueryDirect3D", "QueryInterface IID_IDirect3D7"},
                                           StartFailure{"Device", "CreateDevice",
                                                        "CreateDevice IID_IDirect3DHALDevice"},
                                           // The capability query logs with no call name.
                                           StartFailure{"Caps", "GetCaps", ""}),
                         [](const ::testing::TestParamInfo<StartFailure>& param) {
                             return std::string(param.param.name);
                         });

TEST_F(D3DInterfaceTest, StartSetsTheDrawSurfacesViewportAndClearsItBlack)
{
    // A window larger than the draw buffer: the viewport still covers the
    // draw surface only.
    ASSERT_EQ(Start3D(plat::kFormatX8R8G8B8, kWidth + 140, kHeight + 80), DDInterface::RESULT_OK)
        << mDisplay3D->mErrorString;
    // Taking the calls also empties the recording, so this vector holds what the start itself did.
    std::vector<Call> calls = plat::TakeDevice3DCalls();
    std::vector<Call> viewports = CallsOfKind(calls, Kind::kSetViewport);
    ASSERT_EQ(viewports.size(), 1u);
    EXPECT_EQ(viewports[0].viewport.x, 0);
    EXPECT_EQ(viewports[0].viewport.y, 0);
    EXPECT_EQ(viewports[0].viewport.width, kWidth);
    EXPECT_EQ(viewports[0].viewport.height, kHeight);
    // The full depth range from 0 to 1.
    EXPECT_EQ(viewports[0].viewport.minZ, 0.0f);
    EXPECT_EQ(viewports[0].viewport.maxZ, 1.0f);
    std::vector<Call> clears = CallsOfKind(calls, Kind::kClear);
    // One clear and no more: the start leaves a black frame behind without drawing anything into
    // it.
    ASSERT_EQ(clears.size(), 1u);
    EXPECT_EQ(clears[0].value, 0xFF000000u);
    EXPECT_EQ(Zest::LastD3DErrorText, "");

    // The frame is opaque black.
    EXPECT_EQ(SurfacePixel(mDisplay3D->GetDrawSurface(), 5, 5) & 0x00FFFFFFu, 0u);
}

TEST_F(D3DInterfaceTest, TheScreenImageDrawsThroughTheRendererOnlyIn3D)
{
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    // Outside 3-D mode Renderer() gives null, while GetD3DInterface() names the object itself. In
    // 3-D mode the two agree.
    EXPECT_EQ(mDisplay3D->Renderer(), mDisplay3D->GetD3DInterface());
    EXPECT_TRUE(mDisplay3D->GetScreenImage()->IsD3DDrawTarget());
    EXPECT_EQ(mApp->mDDInterface, mDisplay3D);

    // Just the flag is changed and the device stays alive. Both answers below must follow the flag
    // at once, so images stop drawing through the renderer as soon as 3-D mode ends.
    mDisplay3D->mIs3D = false;
    EXPECT_EQ(mDisplay3D->Renderer(), nullptr);
    EXPECT_FALSE(mDisplay3D->GetScreenImage()->IsD3DDrawTarget());
}

TEST_F(D3DInterfaceTest, AnImageDrawnOnTheScreenImageReachesTheFrameThroughTheDevice)
{
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    // Green 0x82 is 32 in six bits and blue 0x84 is 16 in five bits. Widening these again gives
    // 0x82 and 0x84, so the colour comes back unchanged even through a 16-bit texture.
    Zest::MemoryImage* image = MakeMemoryImage(3, 2, std::vector<uint32_t>(6, 0xFFFF8284u));  // exact in 5-6-5
    // Drops the calls made by the start, so the draw found below must come from the blit.
    plat::TakeDevice3DCalls();
    mDisplay3D->GetScreenImage()->Blt(image, 10, 20, Zest::Rect(0, 0, 3, 2), Zest::Color(255, 255, 255), 0);
    EXPECT_FALSE(CallsOfKind(plat::TakeDevice3DCalls(), Kind::kDrawPrimitive).empty());
    ASSERT_NE(image->mD3DData, nullptr);
    // The blit opens the scene and leaves it open, so further draws can join it. Redraw closes it
    // before the frame is shown.
    EXPECT_TRUE(Renderer().mSceneBegun);

    EXPECT_TRUE(mDisplay3D->Redraw(nullptr));
    EXPECT_FALSE(Renderer().mSceneBegun);
    plat::Surface* target = mDisplay3D->GetDrawSurface();
    EXPECT_EQ(SurfacePixel(target, 10, 20) & 0x00FFFFFFu, 0xFF8284u);
    // The image is 3 by 2 and starts at (10, 20), so (12, 21) is its last pixel. The next column,
    // 13, and the next row, 22, must still be black. The mask drops the top byte, which carries no
    // colour.
    EXPECT_EQ(SurfacePixel(target, 12, 21) & 0x00FFFFFFu, 0xFF8284u);
    EXPECT_EQ(SurfacePixel(target, 13, 21) & 0x00FFFFFFu, 0u);
    EXPECT_EQ(SurfacePixel(target, 10, 22) & 0x00FFFFFFu, 0u);
}

// --- scene and states ------------------------------------------------------------------------

struct StateCall {
    // One expected device call. The stage has a meaning for texture stage states only; render
    // states carry a 0 that is not compared.
    Kind kind;
    int32_t stage;
    uint32_t state;
    uint32_t value;
};

// The order is part of the expectation, since the test compares call by call. Stage 0 has its
// filters set twice, first to point and then to linear, so the later setting is the one in force
// when drawing begins. Stage 0 multiplies texture and diffuse colour, and stage 1 is switched off.
std::vector<StateCall> SceneStates()
{
    auto rs = [](RenderState s, uint32_t v) {
        return StateCall{Kind::kSetRenderState, 0, static_cast<uint32_t>(s), v};
    };
    auto ts = [](int32_t stage, StageState s, uint32_t v) {
        return StateCall{Kind::kSetTextureStageState, stage, static_cast<uint32_t>(s), v};
    };
    return {
        rs(RenderState::kAlphaBlendEnable, 1),
        rs(RenderState::kSrcBlend, plat::D3DBLEND_SRCALPHA_),
        rs(RenderState::kDestBlend, plat::D3DBLEND_INVSRCALPHA_),
        rs(RenderState::kLighting, 0),
        ts(0, StageState::kMinFilter, plat::D3DTFN_POINT_),
        ts(0, StageState::kMagFilter, plat::D3DTFG_POINT_),
        ts(0, StageState::kMipFilter, plat::D3DTFP_NONE_),
        ts(0, StageState::kAddressU, plat::D3DTADDRESS_CLAMP_),
        ts(0, StageState::kAddressV, plat::D3DTADDRESS_CLAMP_),
        ts(0, StageState::kColorOp, plat::D3DTOP_MODULATE_),
        ts(0, StageState::kColorArg1, plat::D3DTA_TEXTURE_),
        ts(0, StageState::kColorArg2, plat::D3DTA_DIFFUSE_),
        ts(0, StageState::kAlphaOp, plat::D3DTOP_MODULATE_),
        ts(0, StageState::kAlphaArg1, plat::D3DTA_TEXTURE_),
        ts(0, StageState::kAlphaArg2, plat::D3DTA_DIFFUSE_),
        ts(1, StageState::kMinFilter, plat::D3DTFN_LINEAR_),
        ts(1, StageState::kMagFilter, plat::D3DTFG_LINEAR_),
        ts(1, StageState::kMipFilter, plat::D3DTFP_POINT_),
        ts(1, StageState::kColorArg1, plat::D3DTA_TEXTURE_),
        ts(1, StageState::kColorArg2, plat::D3DTA_CURRENT_),
        ts(1, StageState::kColorOp, plat::D3DTOP_DISABLE_),
        ts(1, StageState::kAlphaOp, plat::D3DTOP_DISABLE_),
        ts(1, StageState::kAddressU, plat::D3DTADDRESS_WRAP_),
        ts(1, StageState::kAddressV, plat::D3DTADDRESS_WRAP_),
        ts(0, StageState::kMinFilter, plat::D3DTFN_LINEAR_),
        ts(0, StageState::kMagFilter, plat::D3DTFG_LINEAR_),
        ts(0, StageState::kMipFilter, plat::D3DTFP_POINT_),
        rs(RenderState::kDitherEnable, 0),
        rs(RenderState::kZWriteEnable, 0),
        rs(RenderState::kZEnable, 0),
        rs(RenderState::kCullMode, plat::D3DCULL_NONE_),
        rs(RenderState::kSpecularEnable, 1),
        rs(RenderState::kDiffuseMaterialSource, plat::D3DMCS_COLOR1_),
        rs(RenderState::kSpecularMaterialSource, plat::D3DMCS_COLOR2_),
        rs(RenderState::kAmbientMaterialSource, plat::D3DMCS_MATERIAL_),
        rs(RenderState::kEmissiveMaterialSource, plat::D3DMCS_MATERIAL_),
        rs(RenderState::kVertexBlend, plat::D3DVBLEND_DISABLE_),
    };
}

TEST_F(D3DInterfaceTest, PreDrawOpensTheSceneWithTheFixedStatesInOrder)
{
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    plat::TakeDevice3DCalls();
    ASSERT_TRUE(Renderer().PreDraw());
    std::vector<Call> calls = plat::TakeDevice3DCalls();

    std::vector<StateCall> expected = SceneStates();
    // Guards the table itself: a row lost or added by mistake is noticed here and not as a shifted
    // comparison below.
    ASSERT_EQ(expected.size(), 37u);
    // The two extra calls are the render target and the start of the scene. The loop indexes both
    // vectors, so a length that does not match has to stop the test.
    ASSERT_EQ(calls.size(), 2 + expected.size());
    EXPECT_EQ(calls[0].kind, Kind::kSetRenderTarget);
    EXPECT_EQ(calls[1].kind, Kind::kBeginScene);
    for (size_t i = 0; i < expected.size(); ++i) {
        // Numbers the states from 1 in the failure message, so a mismatch can be counted off in
        // the table.
        SCOPED_TRACE(i + 1);
        const Call& c = calls[i + 2];
        EXPECT_EQ(c.kind, expected[i].kind);
        EXPECT_EQ(c.state, expected[i].state);
        EXPECT_EQ(c.value, expected[i].value);
        if (c.kind == Kind::kSetTextureStageState) {
            EXPECT_EQ(c.stage, expected[i].stage);
        }
    }
    EXPECT_FALSE(Zest::D3DRenderTargetFailed);
}

TEST_F(D3DInterfaceTest, TwoDrawsOpenOneSceneAndOnlyTheFirstFlushClosesIt)
{
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    plat::TakeDevice3DCalls();
    ASSERT_TRUE(Renderer().PreDraw());
    // The scene is already open, so this call reports success without beginning another.
    ASSERT_TRUE(Renderer().PreDraw());
    Renderer().Flush();
    // No scene is open any more, so the second flush must not end one again. The checks below
    // count a single end.
    Renderer().Flush();
    std::vector<Call> calls = plat::TakeDevice3DCalls();
    EXPECT_EQ(CallsOfKind(calls, Kind::kBeginScene).size(), 1u);
    EXPECT_EQ(CallsOfKind(calls, Kind::kEndScene).size(), 1u);
    EXPECT_EQ(calls.back().kind, Kind::kEndScene);

    // The next draw opens a new scene.
    ASSERT_TRUE(Renderer().PreDraw());
    EXPECT_EQ(CallsOfKind(plat::TakeDevice3DCalls(), Kind::kBeginScene).size(), 1u);
}

TEST_F(D3DInterfaceTest, DrawModesSetTheBlendFactorsAndUnknownModesKeepThem)
{
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    // Opens the scene first, so its own blend states are recorded before the recording is emptied
    // and do not mix with those of the modes.
    ASSERT_TRUE(Renderer().PreDraw());
    struct Mode {
        Zest::DrawMode mode;
        uint32_t source;
        uint32_t dest;
    };
    // Mode 0 is ordinary alpha blending, and mode 1 adds the source, scaled by its alpha, to the
    // target. Mode 2 multiplies the target by the source. Mode 3 adds source times target to
    // target times source, which is twice the product.
    const Mode modes[] = {
        {0, plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_INVSRCALPHA_},
        {1, plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_ONE_},
        {2, plat::D3DBLEND_ZERO_, plat::D3DBLEND_SRCCOLOR_},
        {3, plat::D3DBLEND_DESTCOLOR_, plat::D3DBLEND_SRCCOLOR_},
    };
    plat::TakeDevice3DCalls();
    for (const Mode& m : modes) {
        SCOPED_TRACE(m.mode);
        Renderer().SetDrawMode(m.mode);
        std::vector<Call> calls = plat::TakeDevice3DCalls();
        // A mode sets exactly two states, the source factor first. The indexing below depends on
        // this count.
        ASSERT_EQ(calls.size(), 2u);
        EXPECT_EQ(calls[0].state, static_cast<uint32_t>(RenderState::kSrcBlend));
        EXPECT_EQ(calls[0].value, m.source);
        EXPECT_EQ(calls[1].state, static_cast<uint32_t>(RenderState::kDestBlend));
        EXPECT_EQ(calls[1].value, m.dest);
    }

    // Puts a known pair of factors in place. The unknown mode 7 must then send nothing, so the
    // device keeps the factors of mode 1.
    Renderer().SetDrawMode(1);
    plat::TakeDevice3DCalls();
    Renderer().SetDrawMode(7);
    EXPECT_TRUE(plat::TakeDevice3DCalls().empty());
    uint32_t source = 0;
    uint32_t dest = 0;
    // Asks the device itself, because an empty recording shows that nothing was sent but not which
    // factors are in force.
    Renderer().mD3DDevice->GetRenderState(RenderState::kSrcBlend, source);
    Renderer().mD3DDevice->GetRenderState(RenderState::kDestBlend, dest);
    EXPECT_EQ(source, plat::D3DBLEND_SRCALPHA_);
    EXPECT_EQ(dest, plat::D3DBLEND_ONE_);
}

TEST_F(D3DInterfaceTest, NothingIsBegunWhileTheWindowIsMinimized)
{
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    // PreDraw looks at this flag of the application before it touches the device. False tells the
    // caller to skip its draw, and no error is logged for it.
    mApp->mMinimized = true;
    plat::TakeDevice3DCalls();
    EXPECT_FALSE(Renderer().PreDraw());
    EXPECT_TRUE(plat::TakeDevice3DCalls().empty());
    EXPECT_FALSE(Renderer().mSceneBegun);

    mApp->mMinimized = false;
    // Nothing has to be started again: once the flag is cleared, the same renderer opens its
    // scene.
    EXPECT_TRUE(Renderer().PreDraw());
}

TEST_F(D3DInterfaceTest, ARefusedRenderTargetIsAnErrorThatEnds3DModeAtThePresent)
{
    plat::Device3DConfig config;
    config.failingCalls = {"SetRenderTarget"};
    plat::SetDevice3DConfig(config);
    // The start succeeds although this call is refused, so the failure first appears when a scene
    // is to be opened.
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;

    EXPECT_FALSE(Renderer().PreDraw());
    // The failure is kept in a flag of its own besides the error text, and the application reports
    // it through Display3DSceneFailed.
    EXPECT_TRUE(Zest::D3DRenderTargetFailed);
    EXPECT_FALSE(Renderer().mSceneBegun);
    EXPECT_EQ(Zest::LastD3DErrorText, "SetRenderTarget: " + ErrorName(plat::DDERR_GENERIC_));
    EXPECT_TRUE(mApp->Display3DSceneFailed());

    // The count from before the attempt. It must be the same afterwards, because a frame that
    // failed is not to be shown.
    uint32_t presented = mSurfaces->GetLastFrame().presentCount;
    // Redraw finds the failure, returns false, leaves 3-D mode and empties the pending text, so
    // the same error is not met again at the next present.
    EXPECT_FALSE(mDisplay3D->Redraw(nullptr));
    EXPECT_FALSE(mDisplay3D->mIs3D);
    EXPECT_EQ(Zest::LastD3DErrorText, "");
    EXPECT_EQ(mSurfaces->GetLastFrame().presentCount, presented);
}

TEST_F(D3DInterfaceTest, FlushKeepsAPendingErrorForThePresent)
{
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    ASSERT_TRUE(Renderer().PreDraw());
    // Plants an error by hand as a failed draw would leave it, so the test needs no device that
    // fails.
    Zest::CheckD3DResult("DrawPrimitive Blt", plat::DDERR_GENERIC_);
    // System-font text flushes in the middle of a frame.
    mDisplay3D->FlushRenderer();
    // The flush closes the scene but must leave the text alone. If it cleared the text, the
    // present below would take the frame for a good one.
    EXPECT_FALSE(Renderer().mSceneBegun);
    EXPECT_EQ(Zest::LastD3DErrorText, "DrawPrimitive Blt: " + ErrorName(plat::DDERR_GENERIC_));

    EXPECT_FALSE(mDisplay3D->Redraw(nullptr));
    EXPECT_FALSE(mDisplay3D->mIs3D);
    EXPECT_EQ(Zest::LastD3DErrorText, "");
    // The text moves into the display's error string before it is cleared, so the reason for
    // leaving 3-D mode can still be read.
    EXPECT_EQ(mDisplay3D->mErrorString, "DrawPrimitive Blt: " + ErrorName(plat::DDERR_GENERIC_));
}

TEST_F(D3DInterfaceTest, APresentClosesTheScene)
{
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    ASSERT_TRUE(Renderer().PreDraw());
    plat::TakeDevice3DCalls();
    EXPECT_TRUE(mDisplay3D->Redraw(nullptr));
    // Redraw ends the open scene itself, so callers need not flush first. With no error pending,
    // the display stays in 3-D mode.
    EXPECT_EQ(CallsOfKind(plat::TakeDevice3DCalls(), Kind::kEndScene).size(), 1u);
    EXPECT_FALSE(Renderer().mSceneBegun);
    EXPECT_TRUE(mDisplay3D->mIs3D);
}

// --- clean-up -----------------------------------------------------------------------------------

TEST_F(D3DInterfaceTest, CleanupDestroysEveryGridAndTheDeviceAndCanStartAgain)
{
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    Zest::MemoryImage* a = MakeMemoryImage(4, 4, std::vector<uint32_t>(16, 0xFF102030u));
    Zest::MemoryImage* b = MakeMemoryImage(2, 2, std::vector<uint32_t>(4, 0x80FFFFFFu));
    // Opened on purpose, so that Cleanup meets a scene still in progress and has to end it.
    ASSERT_TRUE(Renderer().PreDraw());
    ASSERT_TRUE(Renderer().GetTextureData(a));
    ASSERT_TRUE(Renderer().GetTextureData(b));
    // The renderer keeps a set of the images it made textures for. Cleanup needs it to find those
    // images again.
    EXPECT_EQ(Renderer().mImageSet.size(), 2u);

    plat::TakeDevice3DCalls();
    Renderer().Cleanup();
    EXPECT_EQ(CallsOfKind(plat::TakeDevice3DCalls(), Kind::kEndScene).size(), 1u);
    // The images live on after the renderer's clean-up, so their pointers must be reset. Otherwise
    // they would still point to texture data that has been destroyed.
    EXPECT_EQ(a->mD3DData, nullptr);
    EXPECT_EQ(b->mD3DData, nullptr);
    EXPECT_TRUE(Renderer().mImageSet.empty());
    EXPECT_EQ(Renderer().mD3DDevice, nullptr);
    EXPECT_EQ(Renderer().mD3D, nullptr);
    EXPECT_EQ(Renderer().mDrawSurface, nullptr);
    // Without a device the renderer is back to where it was before its start, and a draw is
    // refused instead of reaching a null pointer.
    EXPECT_FALSE(Renderer().PreDraw());

    // The display starts it again with its next Init.
    ASSERT_EQ(mDisplay3D->Init(mWindow, true), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    EXPECT_TRUE(Renderer().PreDraw());
    // The image lost its texture data in the clean-up, so this call has to build it anew on the
    // new device.
    EXPECT_TRUE(Renderer().GetTextureData(a));
}

TEST_F(D3DInterfaceTest, DisplayCleanupReachesTheRenderer)
{
    ASSERT_EQ(Start3D(), DDInterface::RESULT_OK) << mDisplay3D->mErrorString;
    Zest::MemoryImage* image = MakeMemoryImage(4, 4, std::vector<uint32_t>(16, 0xFF102030u));
    ASSERT_TRUE(Renderer().GetTextureData(image));
    // Cleaning up the display alone must be enough: the image's texture data and the device go
    // with it, without a separate call to the renderer.
    mDisplay3D->Cleanup();
    EXPECT_EQ(image->mD3DData, nullptr);
    EXPECT_EQ(Renderer().mD3DDevice, nullptr);
}

} // namespace

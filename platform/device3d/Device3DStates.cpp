// The state tables both 3-D devices keep, with their defaults, and the checks
// both make of a render target, a texture and a draw (Device3DCommon.h).
#include "platform/device3d/Device3DCommon.h"

#include "platform/device3d/Device3DTestHooks.h"

namespace plat {

// Null is refused before the surface is asked anything. A failing GetSurfaceDesc hands its own
// error back, so the caller sees why the surface could not be described and not a general refusal.
SurfaceResult CheckRenderTarget(const std::shared_ptr<Surface>& target)
{
    if (!target)
        return D3DERR_INVALIDCALL_;
    SurfaceDesc desc;
    SurfaceResult result = target->GetSurfaceDesc(desc);
    if (SurfaceFailed(result))
        return result;
    if (!(desc.caps & DDSCAPS_3DDEVICE_))
        return D3DERR_INVALIDCALL_;
    // The layout is built only to learn whether Init accepts the pixel format; the result is
    // dropped.
    PixelLayout layout;
    if (!layout.Init(desc.pixelFormat))
        return DDERR_INVALIDPIXELFORMAT_;
    return DD_OK_;
}

// The order of the checks decides which error a draw with several mistakes gets. stride is written
// only once the scene and the primitive type have passed, and it is 0 when the vertex format is
// refused, so the caller may use it only after DD_OK_.
SurfaceResult CheckDrawPrimitive(bool inScene, PrimitiveType type, uint32_t fvf, const void* vertices,
                                 int32_t vertexCount, int32_t& stride)
{
    // The failure a test asks for comes first, so it shows whatever the arguments are.
    if (Device3DCallFails("DrawPrimitive"))
        return DDERR_GENERIC_;
    if (!inScene)
        return D3DERR_SCENE_NOT_IN_SCENE_;
    // An enum can hold a number cast from anywhere, so the range from kPointList to kTriangleFan
    // is tested on the plain integer.
    auto kind = static_cast<uint32_t>(type);
    if (kind < static_cast<uint32_t>(PrimitiveType::kPointList) ||
        kind > static_cast<uint32_t>(PrimitiveType::kTriangleFan))
        return D3DERR_INVALIDPRIMITIVETYPE_;
    stride = VertexStride(fvf);
    if (stride == 0)
        return D3DERR_INVALIDVERTEXTYPE_;
    // A count of 0 passes even with null vertices, as nothing is read then; a count of 3 with
    // null, or a count of -1, is refused.
    if (vertexCount < 0 || (vertexCount > 0 && vertices == nullptr))
        return D3DERR_INVALIDCALL_;
    return DD_OK_;
}

SurfaceResult CheckSetTexture(int32_t stage, const std::shared_ptr<Surface>& texture)
{
    if (Device3DCallFails("SetTexture"))
        return DDERR_GENERIC_;
    if (stage < 0 || stage >= kTextureStages)
        return D3DERR_INVALIDCALL_;
    // A null texture is a valid argument and skips the format test, so a stage can be left without
    // one.
    if (texture) {
        SurfaceDesc desc;
        SurfaceResult result = texture->GetSurfaceDesc(desc);
        if (SurfaceFailed(result))
            return result;
        if (!IsTextureFormat(desc.pixelFormat))
            return DDERR_INVALIDPIXELFORMAT_;
    }
    return DD_OK_;
}

// Only arguments the operation reads count: with D3DTOP_SELECTARG1_ a texture in the second
// argument is ignored. The colour side has no test for D3DTOP_DISABLE_, so the answer is meant for
// the stages Cascade counts, whose colour operation is not disabled.
bool UsesTexture(const StageOps& s)
{
    // The mask drops the modifier bits, so a modified texture argument still counts as the
    // texture.
    auto tex = [](uint32_t arg) { return (arg & kArgSelectMask) == D3DTA_TEXTURE_; };
    bool color = tex(s.colorArg1) || (s.colorOp != D3DTOP_SELECTARG1_ && tex(s.colorArg2));
    bool alpha = s.alphaOp != D3DTOP_DISABLE_ &&
                 (tex(s.alphaArg1) || (s.alphaOp != D3DTOP_SELECTARG1_ && tex(s.alphaArg2)));
    return color || alpha;
}

Device3DStates::Device3DStates()
{
    // States not set below start at 0.
    mRender.fill(0);
    mRender[static_cast<size_t>(RenderState::kZEnable)] = 0;
    mRender[static_cast<size_t>(RenderState::kZWriteEnable)] = 1;
    // One and zero make the blend source * 1 + destination * 0, which is the source unchanged.
    mRender[static_cast<size_t>(RenderState::kSrcBlend)] = D3DBLEND_ONE_;
    mRender[static_cast<size_t>(RenderState::kDestBlend)] = D3DBLEND_ZERO_;
    mRender[static_cast<size_t>(RenderState::kCullMode)] = D3DCULL_CCW_;
    mRender[static_cast<size_t>(RenderState::kLighting)] = 1;
    mRender[static_cast<size_t>(RenderState::kDiffuseMaterialSource)] = D3DMCS_COLOR1_;
    mRender[static_cast<size_t>(RenderState::kSpecularMaterialSource)] = D3DMCS_COLOR2_;
    mRender[static_cast<size_t>(RenderState::kAmbientMaterialSource)] = D3DMCS_MATERIAL_;
    mRender[static_cast<size_t>(RenderState::kEmissiveMaterialSource)] = D3DMCS_MATERIAL_;
    mRender[static_cast<size_t>(RenderState::kVertexBlend)] = D3DVBLEND_DISABLE_;
    for (size_t s = 0; s < kTextureStages; ++s) {
        auto& st = mStage[s];
        st.fill(0);
        // Only stage 0 starts enabled, so Cascade returns 1 on a fresh table: stage 0 is counted
        // and stage 1 ends the loop.
        st[static_cast<size_t>(StageState::kColorOp)] = s == 0 ? D3DTOP_MODULATE_ : D3DTOP_DISABLE_;
        st[static_cast<size_t>(StageState::kColorArg1)] = D3DTA_TEXTURE_;
        st[static_cast<size_t>(StageState::kColorArg2)] = D3DTA_CURRENT_;
        st[static_cast<size_t>(StageState::kAlphaOp)] = s == 0 ? D3DTOP_SELECTARG1_ : D3DTOP_DISABLE_;
        st[static_cast<size_t>(StageState::kAlphaArg1)] = D3DTA_TEXTURE_;
        st[static_cast<size_t>(StageState::kAlphaArg2)] = D3DTA_CURRENT_;
        // Each stage starts with the texture coordinate set of its own number.
        st[static_cast<size_t>(StageState::kTexCoordIndex)] = static_cast<uint32_t>(s);
        st[static_cast<size_t>(StageState::kAddressU)] = D3DTADDRESS_WRAP_;
        st[static_cast<size_t>(StageState::kAddressV)] = D3DTADDRESS_WRAP_;
        st[static_cast<size_t>(StageState::kMagFilter)] = D3DTFG_POINT_;
        st[static_cast<size_t>(StageState::kMinFilter)] = D3DTFN_POINT_;
        st[static_cast<size_t>(StageState::kMipFilter)] = D3DTFP_NONE_;
    }
}

// Only the index is checked; the value is stored as it comes. A negative state turns into a huge
// size_t and fails the same upper bound.
SurfaceResult Device3DStates::SetRender(RenderState state, uint32_t value)
{
    auto index = static_cast<size_t>(state);
    if (index >= kRenderStates)
        return D3DERR_INVALIDCALL_;
    mRender[index] = value;
    return DD_OK_;
}

// On a refused state, value keeps what the caller had in it.
SurfaceResult Device3DStates::GetRender(RenderState state, uint32_t& value) const
{
    auto index = static_cast<size_t>(state);
    if (index >= kRenderStates)
        return D3DERR_INVALIDCALL_;
    value = mRender[index];
    return DD_OK_;
}

SurfaceResult Device3DStates::SetStage(int32_t stage, StageState state, uint32_t value)
{
    auto index = static_cast<size_t>(state);
    // The stage is tested while still signed, before the cast that makes it an array index.
    if (stage < 0 || stage >= kTextureStages || index >= kStageStates)
        return D3DERR_INVALIDCALL_;
    mStage[static_cast<size_t>(stage)][index] = value;
    return DD_OK_;
}

SurfaceResult Device3DStates::GetStage(int32_t stage, StageState state, uint32_t& value) const
{
    auto index = static_cast<size_t>(state);
    if (stage < 0 || stage >= kTextureStages || index >= kStageStates)
        return D3DERR_INVALIDCALL_;
    value = mStage[static_cast<size_t>(stage)][index];
    return DD_OK_;
}

// Copies the stage states into ops and returns how many stages run before the first with a
// disabled colour operation. With modulate, modulate, disable the answer is 2; with stage 0
// disabled it is 0, whatever later stages hold.
int32_t Device3DStates::Cascade(StageOps (&ops)[kTextureStages]) const
{
    int32_t stages = 0;
    for (int32_t s = 0; s < kTextureStages; ++s) {
        StageOps& o = ops[s];
        o.colorOp = Stage(s, StageState::kColorOp);
        o.colorArg1 = Stage(s, StageState::kColorArg1);
        o.colorArg2 = Stage(s, StageState::kColorArg2);
        o.alphaOp = Stage(s, StageState::kAlphaOp);
        o.alphaArg1 = Stage(s, StageState::kAlphaArg1);
        o.alphaArg2 = Stage(s, StageState::kAlphaArg2);
        if (o.colorOp == D3DTOP_DISABLE_)
            break;
        stages = s + 1;
    }
    // The loop above stops early, so the stages behind the break were not filled. Their colour
    // operation is set here; their other fields stay as the caller passed them.
    for (int32_t s = stages; s < kTextureStages; ++s)
        ops[s].colorOp = D3DTOP_DISABLE_;
    return stages;
}

} // namespace plat

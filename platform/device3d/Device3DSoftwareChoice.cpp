// The choice among the software 3-D device's fast span loops
// (Device3DSoftwareFast.cpp, which lists what they draw) from a draw's
// states, and the tests' switches over them.
#include "platform/device3d/Device3DSoftwareFast.h"
#include "platform/device3d/Device3DTestHooks.h"

#include <atomic>

namespace plat::swdev {

namespace {

bool IsPowerOfTwo(int32_t n) { return n > 0 && (n & (n - 1)) == 0; }

// The tests' switches: the general path alone, or the fast paths without
// their eight-pixel rows.
std::atomic<bool> gFastPaths{true};
std::atomic<bool> gWideRows{true};

bool FastPathsOn() { return gFastPaths; }

// Whether this build has the eight-pixel rows and this processor runs them.
bool WideRowsRunHere()
{
#if defined(CATGAME_AVX2_ROWS)
    // GCC's test counts AVX2 only where the system also saves the wide
    // registers.
    static const bool avx2 = [] {
        __builtin_cpu_init();
        return __builtin_cpu_supports("avx2") != 0;
    }();
    return avx2;
#else
    return false;
#endif
}

} // namespace

#if defined(CATGAME_AVX2_ROWS)
bool WideRowsOn() { return WideRowsRunHere() && gWideRows.load(std::memory_order_relaxed); }
#endif

FastSpanFn ChooseFastSpan(const DrawState& st, bool& opaqueDiffuseAlpha)
{
    if (!FastPathsOn() || !(st.layout.IsArgb32() || st.layout.bytes == 2) || st.specular)
        return nullptr;
    const StageOps& s0 = st.ops[0];
    if (s0.colorOp != D3DTOP_MODULATE_)
        return nullptr;
    // Stage 1 with its texture: the colour selected or modulated, the
    // alpha modulated with stage 0's, bilinear and wrapped.
    FastStage1 stage1 = FastStage1::kOff;
    const StageOps& s1 = st.ops[1];
    if (s1.colorOp != D3DTOP_DISABLE_) {
        const Texture& t1 = st.tex[1];
        auto texCur = [](uint32_t op, uint32_t a1, uint32_t a2) {
            return op == D3DTOP_MODULATE_ && ((a1 == D3DTA_TEXTURE_ && a2 == D3DTA_CURRENT_) ||
                                              (a1 == D3DTA_CURRENT_ && a2 == D3DTA_TEXTURE_));
        };
        if (s1.colorOp == D3DTOP_SELECTARG1_ && s1.colorArg1 == D3DTA_TEXTURE_)
            stage1 = FastStage1::kSelect;
        else if (texCur(s1.colorOp, s1.colorArg1, s1.colorArg2))
            stage1 = FastStage1::kModulate;
        else
            return nullptr;
        if (!texCur(s1.alphaOp, s1.alphaArg1, s1.alphaArg2) || !t1.present || !st.sampled[1] || !t1.bilinear ||
            t1.addressU != D3DTADDRESS_WRAP_ || t1.addressV != D3DTADDRESS_WRAP_ || !IsPowerOfTwo(t1.width) ||
            !IsPowerOfTwo(t1.height) || !st.tex[0].present)
            return nullptr;
    }
    auto isColor = [](uint32_t arg) { return arg == D3DTA_DIFFUSE_ || arg == D3DTA_CURRENT_; };
    bool colorOk = (s0.colorArg1 == D3DTA_TEXTURE_ && isColor(s0.colorArg2)) ||
                   (s0.colorArg2 == D3DTA_TEXTURE_ && isColor(s0.colorArg1));
    if (!colorOk)
        return nullptr;
    if ((s0.alphaOp == D3DTOP_SELECTARG1_ && s0.alphaArg1 == D3DTA_TEXTURE_) ||
        (s0.alphaOp == D3DTOP_SELECTARG2_ && s0.alphaArg2 == D3DTA_TEXTURE_))
        opaqueDiffuseAlpha = true;
    else if (s0.alphaOp == D3DTOP_MODULATE_ && ((s0.alphaArg1 == D3DTA_TEXTURE_ && isColor(s0.alphaArg2)) ||
                                                 (s0.alphaArg2 == D3DTA_TEXTURE_ && isColor(s0.alphaArg1))))
        opaqueDiffuseAlpha = false;
    else
        return nullptr;

    // Without a texture the stage samples white.
    const Texture& t = st.tex[0];
    const bool wrapU = t.addressU == D3DTADDRESS_WRAP_;
    const bool wrapV = t.addressV == D3DTADDRESS_WRAP_;
    const bool clampU = t.addressU == D3DTADDRESS_CLAMP_;
    const bool clampV = t.addressV == D3DTADDRESS_CLAMP_;
    FastAddress address = FastAddress::kClamp;
    if (!t.present || (clampU && clampV))
        address = FastAddress::kClamp;
    else if ((wrapU || clampU) && (wrapV || clampV) && IsPowerOfTwo(t.width) && IsPowerOfTwo(t.height))
        address = wrapU && wrapV ? FastAddress::kWrap : FastAddress::kMixed;
    else
        return nullptr;

    FastBlend blend = FastBlend::kNone;
    if (st.blend) {
        if (st.srcBlend == D3DBLEND_SRCALPHA_ && st.destBlend == D3DBLEND_INVSRCALPHA_)
            blend = FastBlend::kAlpha;
        else if (st.srcBlend == D3DBLEND_SRCALPHA_ && st.destBlend == D3DBLEND_ONE_)
            blend = FastBlend::kAlphaAdd;
        else if (st.srcBlend == D3DBLEND_ONE_ && st.destBlend == D3DBLEND_ONE_)
            blend = FastBlend::kAdd;
        else if (st.srcBlend == D3DBLEND_ZERO_ && st.destBlend == D3DBLEND_SRCCOLOR_)
            blend = FastBlend::kMultiply;
        else if (!(st.srcBlend == D3DBLEND_ONE_ && st.destBlend == D3DBLEND_ZERO_))
            return nullptr;
    }
    if (stage1 != FastStage1::kOff)
        return PickFastSpan(st.layout.IsArgb32(), t.bilinear, address, blend, stage1);
    return PickFastSpan(st.layout.bytes == 4, t.present, t.bilinear, address, blend);
}

} // namespace plat::swdev

namespace plat {

void SetDevice3DFastPaths(bool enabled) { swdev::gFastPaths = enabled; }

void SetDevice3DWideRows(bool enabled) { swdev::gWideRows = enabled; }

bool Device3DWideRowsAvailable() { return swdev::WideRowsRunHere(); }

} // namespace plat

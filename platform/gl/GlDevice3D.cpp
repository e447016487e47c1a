// The GL device: states, the scene bracket and drawing. Vertices are
// prepared as the software device prepares them (positions snapped to 1/256
// pixel, texture coordinates in texels with half a texel off for bilinear
// sampling and wrapped ones moved near the origin, strips and fans split
// into triangles, culling by the same cross product); lines and points
// become the very pixels the software device steps through, drawn as GL
// points. The card then only rasterises and blends. Each state combination
// gets one shader, made on first use and kept, that samples with texelFetch
// and combines the stages in integers as the software device does.
#include "platform/gl/GlInternal.h"

#include "platform/device3d/Device3DCommon.h"
#include "platform/device3d/Device3DTestHooks.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>

namespace plat {
namespace {

// One prepared vertex: position in pixels, diffuse r g b a and specular
// r g b in 0..255, texel coordinates of stage 0 and 1.
struct GlVertex {
    // Whole numbers are pixel centres here, so x = 10 means the middle of column 10. The field
    // order is also the order in which the attribute pointers in Draw read the floats.
    float x, y;
    float diffuse[4];
    float specular[3];
    float tex[4];
};
// 2 + 4 + 3 + 4 floats with no padding make 52 bytes. The attribute offsets 0, 2, 6 and 9 in Draw
// rest on this, as does the division that turns a buffer offset into a first vertex.
static_assert(sizeof(GlVertex) == 13 * sizeof(float));

// Translates a blend factor state to GL's name for it. A value without a case blends as GL_ONE
// rather than failing the draw.
GLenum BlendFactor(uint32_t f)
{
    switch (f) {
    case D3DBLEND_ZERO_: return GL_ZERO;
    case D3DBLEND_SRCCOLOR_: return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR_: return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA_: return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA_: return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA_: return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA_: return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR_: return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR_: return GL_ONE_MINUS_DST_COLOR;
    default: return GL_ONE;
    }
}

// --- shaders -----------------------------------------------------------------------

struct StageKey {
    // A stage starts out disabled, so stages that Draw leaves unfilled add no code: FragmentSource
    // stops at the first disabled colour operation.
    uint32_t colorOp = D3DTOP_DISABLE_;
    uint32_t colorArg1 = 0;
    uint32_t colorArg2 = 0;
    uint32_t alphaOp = D3DTOP_DISABLE_;
    uint32_t alphaArg1 = 0;
    uint32_t alphaArg2 = 0;
    // While this is 0 Draw leaves both address modes at 0 too, so stages that read no texture
    // share one shader whatever their address states say.
    uint32_t sampled = 0;  // 0 none (white), 1 point, 2 bilinear
    uint32_t addressU = 0;
    uint32_t addressV = 0;
    // The defaulted comparison orders the keys of the shader map and covers each field. Anything
    // new that changes the generated source has to become a field here, or two different shaders
    // would be taken for one.
    auto operator<=>(const StageKey&) const = default;
};

struct ShaderKey {
    StageKey stage[kTextureStages];
    // 0 or 1: whether the specular colour is added after the last stage. Draw sets it when some
    // vertex has a specular colour other than black.
    uint32_t specular = 0;
    auto operator<=>(const ShaderKey&) const = default;
};

// The four locations match the attribute numbers set up in Draw. Positions come in target pixels
// with w fixed at 1, and the outputs are interpolated linearly across the screen.
const char* const kVertexShader = R"(#version 330 core
layout(location = 0) in vec2 aPosition;
layout(location = 1) in vec4 aDiffuse;
layout(location = 2) in vec3 aSpecular;
layout(location = 3) in vec4 aTexels;
uniform vec2 uScale;
uniform vec2 uOffset;
noperspective out vec4 vDiffuse;
noperspective out vec3 vSpecular;
noperspective out vec4 vTexels;
void main()
{
    // Pixel centres lie on integer coordinates: pixel x covers x - 0.5 to
    // x + 0.5, so the window's pixel edge is half a pixel further on.
    gl_Position = vec4((aPosition + 0.5) * uScale + uOffset, 0.0, 1.0);
    vDiffuse = aDiffuse;
    vSpecular = aSpecular;
    vTexels = aTexels;
}
)";

// Integer helpers shared by the generated shaders. FloorDiv divides non-negative numbers, so
// texels left of zero round down: Wrap(-1, 4) is -1 + 4 = 3. Mirror(4, 4) is 8 - 1 - 4 = 3, so the
// edge texel shows twice. In Split a fraction that rounds up to 65536 carries into the whole texel
// and leaves 0 behind.
const char* const kFragmentCommon = R"(#version 330 core
noperspective in vec4 vDiffuse;
noperspective in vec3 vSpecular;
noperspective in vec4 vTexels;
uniform sampler2D uTexture0;
uniform sampler2D uTexture1;
uniform ivec2 uSize0;
uniform ivec2 uSize1;
out vec4 fragColor;

ivec4 Mul8(ivec4 a, ivec4 b) { return (a * b + 127) / 255; }
ivec4 Lerp8(ivec4 a, ivec4 b, int f) { return (a * (256 - f) + b * f + 128) >> 8; }
int FloorDiv(int i, int n) { return i >= 0 ? i / n : -((-i + n - 1) / n); }
int Wrap(int i, int n) { return i - n * FloorDiv(i, n); }
int Mirror(int i, int n) { int m = Wrap(i, 2 * n); return m < n ? m : 2 * n - 1 - m; }
int Clamp(int i, int n) { return clamp(i, 0, n - 1); }
// A texel coordinate as 16.16 fixed point: its whole texel and the 16-bit
// fraction, rounded as the software device rounds it.
void Split(float t, out int whole, out int fraction)
{
    float f = floor(t);
    int q = int(floor((t - f) * 65536.0 + 0.5));
    whole = int(f) + (q >> 16);
    fraction = q & 0xFFFF;
}
)";

// Builds the GLSL text that brings a texel index into the texture, for example "Wrap(i + 1,
// uSize0.x)". A mode other than wrap or mirror clamps.
std::string AddressCall(uint32_t mode, const char* what, const char* size)
{
    const char* fn = mode == D3DTADDRESS_WRAP_ ? "Wrap" : mode == D3DTADDRESS_MIRROR_ ? "Mirror" : "Clamp";
    return std::string(fn) + "(" + what + ", " + size + ")";
}

// Writes two functions for stage s: FetchN reads one texel back as whole numbers 0 to 255, and
// SampleN turns the interpolated coordinates into a colour. Stage 0 takes the first pair of
// vTexels and stage 1 the second, the order in which Draw fills GlVertex::tex.
std::string SampleFunction(int s, const StageKey& k)
{
    std::string n = std::to_string(s);
    std::string tex = "uTexture" + n;
    std::string size = "uSize" + n;
    std::string t = s == 0 ? "vTexels.xy" : "vTexels.zw";
    std::string out = "ivec4 Fetch" + n + "(int x, int y) { return ivec4(round(texelFetch(" + tex +
                      ", ivec2(x, y), 0) * 255.0)); }\n";
    out += "ivec4 Sample" + n + "()\n{\n    int i; int fx; int j; int fy;\n";
    out += "    Split(" + t + ".x, i, fx);\n    Split(" + t + ".y, j, fy);\n";
    // Point sampling takes the texel that holds the coordinate; the fractions from Split go
    // unused.
    if (k.sampled == 1) {
        out += "    return Fetch" + n + "(" + AddressCall(k.addressU, "i", (size + ".x").c_str()) + ", " +
               AddressCall(k.addressV, "j", (size + ".y").c_str()) + ");\n}\n";
        return out;
    }
    // Each neighbour is addressed on its own, so that filtering crosses the edge properly: in a
    // wrapped texture 4 texels wide, i = 3 gives x0 = 3 and x1 = 0, blending the last column with
    // the first.
    out += "    int x0 = " + AddressCall(k.addressU, "i", (size + ".x").c_str()) + ";\n";
    out += "    int x1 = " + AddressCall(k.addressU, "i + 1", (size + ".x").c_str()) + ";\n";
    out += "    int y0 = " + AddressCall(k.addressV, "j", (size + ".y").c_str()) + ";\n";
    out += "    int y1 = " + AddressCall(k.addressV, "j + 1", (size + ".y").c_str()) + ";\n";
    // Lerp8 weighs in 256ths, so the 16-bit fraction drops its low byte: 0x8000 becomes 128, an
    // even mix.
    out += "    fx >>= 8; fy >>= 8;\n";
    // Down each column first, then across, as the software device blends.
    out += "    return Lerp8(Lerp8(Fetch" + n + "(x0, y0), Fetch" + n + "(x0, y1), fy), Lerp8(Fetch" + n +
           "(x1, y0), Fetch" + n + "(x1, y1), fy), fx);\n}\n";
    return out;
}

// Returns a GLSL expression for one argument of stage s. It uses the names dif, spc, cur and texN
// that FragmentSource declares, so it makes sense only inside the main function written there. A
// source without a case reads as white.
std::string Argument(uint32_t arg, int s)
{
    std::string src;
    switch (arg & kArgSelectMask) {
    case D3DTA_DIFFUSE_: src = "dif"; break;
    case D3DTA_CURRENT_: src = "cur"; break;
    case D3DTA_TEXTURE_: src = "tex" + std::to_string(s); break;
    case kArgSpecular: src = "spc"; break;
    default: src = "ivec4(255)"; break;
    }
    // The modifiers nest: with both set on diffuse the result is "(ivec4(255) - ivec4(dif.a))",
    // the inverted alpha in all four channels.
    if (arg & kArgAlphaReplicate)
        src = "ivec4(" + src + ".a)";
    if (arg & kArgComplement)
        src = "(ivec4(255) - " + src + ")";
    return src;
}

// Combines two argument expressions into one whose channels stay within 0 to 255, which the next
// stage's Mul8 counts on. With both at 200, Mul8 gives 40127 / 255 = 157, and doubling it to 314
// is cut to 255. An operation without a case modulates.
std::string Operation(uint32_t op, const std::string& a, const std::string& b)
{
    switch (op) {
    case D3DTOP_SELECTARG1_: return a;
    case D3DTOP_SELECTARG2_: return b;
    case D3DTOP_MODULATE2X_: return "min(ivec4(255), 2 * Mul8(" + a + ", " + b + "))";
    case D3DTOP_MODULATE4X_: return "min(ivec4(255), 4 * Mul8(" + a + ", " + b + "))";
    case D3DTOP_ADD_: return "min(ivec4(255), " + a + " + " + b + ")";
    default: return "Mul8(" + a + ", " + b + ")";
    }
}

// Puts the fragment shader together from the key alone, so equal keys give equal text and a cached
// program can stand in for a new one. Sizes and textures are left to uniforms, which keeps them
// out of the key.
std::string FragmentSource(const ShaderKey& key)
{
    std::string src = kFragmentCommon;
    // The sampling functions have to stand ahead of main, which calls them by stage number.
    for (int s = 0; s < kTextureStages; ++s)
        if (key.stage[s].sampled != 0)
            src += SampleFunction(s, key.stage[s]);
    src += "void main()\n{\n";
    // Interpolated colours are rounded to the nearest whole number before any stage sees them; the
    // clamp catches values that interpolation carries slightly out of range.
    src += "    ivec4 dif = clamp(ivec4(floor(vDiffuse + 0.5)), 0, 255);\n";
    src += "    ivec4 spc = ivec4(clamp(ivec3(floor(vSpecular + 0.5)), 0, 255), 255);\n";
    src += "    ivec4 cur = dif;\n";
    for (int s = 0; s < kTextureStages; ++s) {
        const StageKey& k = key.stage[s];
        // The first disabled stage ends the chain, and what the stages before it left in cur goes
        // on to the output. With stage 0 disabled that is the plain diffuse colour.
        if (k.colorOp == D3DTOP_DISABLE_)
            break;
        std::string n = std::to_string(s);
        src += "    {\n        ivec4 tex" + n + " = " + (k.sampled != 0 ? "Sample" + n + "()" : "ivec4(255)") + ";\n";
        src += "        ivec4 color = " + Operation(k.colorOp, Argument(k.colorArg1, s), Argument(k.colorArg2, s)) +
               ";\n";
        // Without an alpha operation the alpha of the stages before is kept, even though color has
        // an alpha of its own.
        if (k.alphaOp == D3DTOP_DISABLE_)
            src += "        cur = ivec4(color.rgb, cur.a);\n";
        else
            src += "        cur = ivec4(color.rgb, (" +
                   Operation(k.alphaOp, Argument(k.alphaArg1, s), Argument(k.alphaArg2, s)) + ").a);\n";
        src += "    }\n";
    }
    // Specular comes after all stages and touches colour only, so the alpha used for blending
    // stays as the stages left it.
    if (key.specular)
        src += "    cur.rgb = min(ivec3(255), cur.rgb + spc.rgb);\n";
    // The output is normalised, so the bytes are divided by 255; an 8-bit target turns them back
    // into the same bytes when blending is off.
    src += "    fragColor = vec4(cur) / 255.0;\n}\n";
    return src;
}

// A linked program with the places of the uniforms that change from draw to draw. An id of 0
// records a refusal. A location of -1 means the program has no such uniform, as with the size of a
// stage it does not sample.
struct Program {
    GLuint id = 0;
    GLint scale = -1;
    GLint offset = -1;
    GLint size[kTextureStages] = {-1, -1};
};

// Shaders live as long as the context: every device shares them.
std::map<ShaderKey, Program>& Programs()
{
    // A map keeps its entries in place as others are added, so the pointers GetProgram hands out
    // stay good.
    static std::map<ShaderKey, Program> programs;
    return programs;
}

// Null, with the context failed, where the driver refuses the combination's
// program; a refused one stays refused.
const Program* GetProgram(GlContext& gl, const ShaderKey& key)
{
    // This failure for tests is not put in the map, so the same key can still be linked later.
    if (GlCallFails("GlStateProgram")) {
        gl.Fail("GlStateProgram refused for a test");
        return nullptr;
    }
    auto& programs = Programs();
    auto it = programs.find(key);
    if (it != programs.end()) {
        // Fail does nothing while the context has already failed; the call matters when
        // ClearFailure has run since the refusal.
        if (it->second.id == 0)
            gl.Fail("a state combination's program was refused before");
        return it->second.id != 0 ? &it->second : nullptr;
    }
    Program p;
    p.id = GlLinkProgram(gl, "GlStateProgram", kVertexShader, FragmentSource(key).c_str());
    // glUniform acts on the program in use, hence glUseProgram first. The texture units are fixed
    // to the stage numbers, as BindTexture uses them, and a program remembers them, so once is
    // enough.
    if (p.id != 0) {
        glUseProgram(p.id);
        glUniform1i(glGetUniformLocation(p.id, "uTexture0"), 0);
        glUniform1i(glGetUniformLocation(p.id, "uTexture1"), 1);
        p.scale = glGetUniformLocation(p.id, "uScale");
        p.offset = glGetUniformLocation(p.id, "uOffset");
        p.size[0] = glGetUniformLocation(p.id, "uSize0");
        p.size[1] = glGetUniformLocation(p.id, "uSize1");
    }
    // Stored even when linking failed, so a refused combination is not compiled again at each
    // draw.
    auto& stored = programs[key] = p;
    return stored.id != 0 ? &stored : nullptr;
}

// --- the device ------------------------------------------------------------------

double Snap(double v) { return std::nearbyint(v * 256.0) / 256.0; }

// Keeps the states, viewport and textures of one device and turns each draw call into one GL draw
// on the shared context. DrawPrimitive checks the call and Draw does the work: it picks a shader
// for the states, prepares the vertices on the CPU, and streams them into a buffer. GL errors are
// not looked at per draw but gathered in EndScene, where one marks the whole context as failed.
class GlDevice3D final : public Device3D {
public:
    // The target must not be null, since ResetViewport reads its size at once. The context is
    // borrowed and has to outlive the device.
    GlDevice3D(std::shared_ptr<GlTargetSurface> target, GlContext* gl) : mTarget(std::move(target)), mGl(gl)
    {
        ResetViewport();
    }

    ~GlDevice3D() override
    {
        // GL names can be deleted only with their context current, which MakeCurrent allows on the
        // owner thread alone. The shaders are left alone because other devices share them.
        if (mGl->OnOwnerThread() && mGl->MakeCurrent()) {
            if (mBuffer != 0)
                glDeleteBuffers(1, &mBuffer);
            if (mArray != 0)
                glDeleteVertexArrays(1, &mArray);
            for (GLuint t : mScratch)
                if (t != 0)
                    glDeleteTextures(1, &t);
        }
    }

    // What the card reports: its largest texture, any aspect, the four
    // formats (palettes are expanded on the way up, alpha included).
    SurfaceResult GetCaps(DeviceCaps& out) override
    {
        if (Device3DCallFails("GetCaps"))
            return DDERR_GENERIC_;
        // At least 64 is reported whatever the context holds, and taking the maximum before the
        // cast keeps a negative figure from turning into a huge one.
        auto side = static_cast<uint32_t>(std::max(mGl->maxTextureSize, 64));
        out = DeviceCaps{side, side, 1, 1, 0, D3DPTEXTURECAPS_ALPHAPALETTE_};
        return DD_OK_;
    }

    SurfaceResult EnumTextureFormats(const TextureFormatCallback& callback) override
    {
        if (Device3DCallFails("EnumTextureFormats"))
            return DDERR_GENERIC_;
        if (!callback)
            return D3DERR_INVALIDCALL_;
        // A callback that returns false ends the listing early, which still counts as success.
        for (const PixelFormat* f : {&kTextureFormatA8R8G8B8, &kTextureFormatA4R4G4B4, &kTextureFormatR5G6B5,
                                     &kTextureFormatPal8})
            if (!callback(*f))
                break;
        return DD_OK_;
    }

    SurfaceResult SetRenderTarget(std::shared_ptr<Surface> target, uint32_t) override
    {
        if (Device3DCallFails("SetRenderTarget"))
            return DDERR_GENERIC_;
        // Only this device's own kind of target can be drawn to. The old target and viewport stay
        // in place until all checks have passed.
        auto gl = std::dynamic_pointer_cast<GlTargetSurface>(target);
        if (!gl)
            return D3DERR_INVALIDCALL_;
        SurfaceDesc desc;
        if (SurfaceFailed(gl->GetSurfaceDesc(desc)) || !(desc.caps & DDSCAPS_3DDEVICE_))
            return D3DERR_INVALIDCALL_;
        mTarget = std::move(gl);
        // The old viewport was checked against the old target's size, so it starts over as the
        // whole of the new one.
        ResetViewport();
        return DD_OK_;
    }

    SurfaceResult SetViewport(const Viewport& viewport) override
    {
        // A viewport that does not fit is refused and the one before stays in force.
        if (!ViewportFits(viewport, mTarget->Width(), mTarget->Height()))
            return D3DERR_INVALIDCALL_;
        mViewport = viewport;
        return DD_OK_;
    }

    SurfaceResult GetViewport(Viewport& out) override
    {
        out = mViewport;
        return DD_OK_;
    }

    // Fills the given rectangles, or the whole viewport when there are none, each as a scissored
    // glClear. It needs no open scene.
    SurfaceResult Clear(int32_t rectCount, const RectI* rects, uint32_t flags, uint32_t color, float,
                        uint32_t) override
    {
        if (rectCount < 0 || (rectCount > 0 && rects == nullptr))
            return D3DERR_INVALIDCALL_;
        // Only colour is cleared, so a call that asks for depth or stencil alone succeeds without
        // doing anything.
        if (!(flags & D3DCLEAR_TARGET_))
            return DD_OK_;
        SurfaceResult result = mTarget->PrepareForDrawing();
        if (SurfaceFailed(result))
            return result;
        const GlLayout& layout = mTarget->Layout();
        // The colour as the target's format keeps it; a target without
        // alpha reads as opaque.
        uint32_t argb = layout.ToArgb(layout.FromArgb(color));
        glViewport(0, 0, mTarget->Width(), mTarget->Height());
        // glClear obeys the colour mask, and Draw may have left alpha masked off.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glClearColor(static_cast<float>((argb >> 16) & 0xFF) / 255.0f, static_cast<float>((argb >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(argb & 0xFF) / 255.0f, static_cast<float>(argb >> 24) / 255.0f);
        // glClear ignores the GL viewport; the scissor box is what confines it to each rectangle.
        glEnable(GL_SCISSOR_TEST);
        RectI view = ViewRect();
        // Without rectangles the loop runs once, on the viewport itself.
        int32_t count = rectCount > 0 ? rectCount : 1;
        for (int32_t i = 0; i < count; ++i) {
            RectI f = ClipToView(rectCount > 0 ? rects[i] : view, view);
            // Skipping empty rectangles also keeps negative sizes from glScissor, which would
            // raise a GL error and fail the context at the next EndScene.
            if (f.left >= f.right || f.top >= f.bottom)
                continue;
            glScissor(f.left, GlRowOf(f.top, f.bottom, mTarget->Height()), f.right - f.left, f.bottom - f.top);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        mTarget->MarkDrawn();
        return DD_OK_;
    }

    // Only notes that a scene is open, which DrawPrimitive passes on to its checks; no GL call is
    // made.
    SurfaceResult BeginScene() override
    {
        if (mInScene)
            return D3DERR_SCENE_IN_SCENE_;
        mInScene = true;
        return DD_OK_;
    }

    SurfaceResult EndScene() override
    {
        if (!mInScene)
            return D3DERR_SCENE_NOT_IN_SCENE_;
        // The scene is closed before anything can fail, so after an error the next BeginScene
        // still works.
        mInScene = false;
        // Catches what has already failed the context, such as a shader refused during the scene.
        if (mGl->Failed())
            return DDERR_GENERIC_;
        // The scene's draws report their errors here, once a scene.
        if (mGl->OnOwnerThread() && mGl->MakeCurrent()) {
            // Hands the scene's commands to the driver without waiting for them to finish.
            glFlush();
            if (!mGl->CheckErrors("drawing a scene"))
                return DDERR_GENERIC_;
        }
        return DD_OK_;
    }

    SurfaceResult SetRenderState(RenderState state, uint32_t value) override
    {
        return mStates.SetRender(state, value);
    }

    SurfaceResult GetRenderState(RenderState state, uint32_t& value) override
    {
        return mStates.GetRender(state, value);
    }

    SurfaceResult SetTextureStageState(int32_t stage, StageState state, uint32_t value) override
    {
        return mStates.SetStage(stage, state, value);
    }

    SurfaceResult GetTextureStageState(int32_t stage, StageState state, uint32_t& value) override
    {
        return mStates.GetStage(stage, state, value);
    }

    SurfaceResult SetTexture(int32_t stage, std::shared_ptr<Surface> texture) override
    {
        // This check comes before the stage is used as an array index. The device then shares
        // ownership of the texture for as long as it stays set.
        SurfaceResult checked = CheckSetTexture(stage, texture);
        if (SurfaceFailed(checked))
            return checked;
        mTexture[static_cast<size_t>(stage)] = std::move(texture);
        return DD_OK_;
    }

    SurfaceResult DrawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, int32_t vertexCount,
                                uint32_t) override
    {
        int32_t stride = 0;
        // Checks the scene, type, vertex format and count together and fills in stride, the bytes
        // from one vertex to the next.
        SurfaceResult checked = CheckDrawPrimitive(mInScene, type, fvf, vertices, vertexCount, stride);
        if (SurfaceFailed(checked))
            return checked;
        if (vertexCount == 0 || GlCallFails("GlDrawPrimitive"))
            return DD_OK_;
        return Draw(type, fvf, static_cast<const uint8_t*>(vertices), vertexCount, stride);
    }

private:
    uint32_t RS(RenderState s) const { return mStates.Render(s); }
    uint32_t SS(int32_t stage, StageState s) const { return mStates.Stage(stage, s); }

    // Needs mTarget to be set already.
    void ResetViewport() { mViewport = Viewport{0, 0, mTarget->Width(), mTarget->Height(), 0.0f, 1.0f}; }

    RectI ViewRect() const
    {
        // The viewport cut to the target. The result can be empty, with left >= right or top >=
        // bottom, which Draw and Clear test for.
        return RectI{std::max(mViewport.x, 0), std::max(mViewport.y, 0),
                     std::min(mViewport.x + mViewport.width, mTarget->Width()),
                     std::min(mViewport.y + mViewport.height, mTarget->Height())};
    }

    // The stage's texture on the card: kept with the surface where it is
    // one of ours, else sent for this draw alone.
    SurfaceResult BindTexture(int32_t stage, int32_t& width, int32_t& height)
    {
        // The stage must have a texture, which Draw makes sure of before calling.
        const auto& texture = mTexture[static_cast<size_t>(stage)];
        SurfaceDesc desc;
        SurfaceResult result = texture->GetSurfaceDesc(desc);
        if (SurfaceFailed(result))
            return result;
        // The size goes back to the caller, which needs it to turn texture coordinates into texels
        // and to fill the shader's size uniforms.
        width = desc.width;
        height = desc.height;
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
        if (auto* own = dynamic_cast<GlTextureSurface*>(texture.get())) {
            GLuint id = own->Bind(result);
            // An id of 0 is a failure even when no error came with it, so that the draw does not
            // go ahead with no texture bound.
            if (id == 0)
                return SurfaceFailed(result) ? result : DDERR_GENERIC_;
            // The unit is chosen again so that the binding lands on this stage whatever Bind did
            // with the active unit.
            glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
            glBindTexture(GL_TEXTURE_2D, id);
            return DD_OK_;
        }
        // A texture of another surface device keeps no copy on the card:
        // its pixels go up for each draw, and the traffic counts say so.
        std::vector<uint32_t> texels;
        result = GlReadTexels(*texture, texels, width, height, nullptr);
        if (SurfaceFailed(result))
            return result;
        GLuint& scratch = mScratch[static_cast<size_t>(stage)];
        // Made once per stage and filled anew by each draw. GL's default minifying filter expects
        // mipmaps, and a texture with a single level would count as incomplete under it.
        if (scratch == 0) {
            glGenTextures(1, &scratch);
            glBindTexture(GL_TEXTURE_2D, scratch);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
        }
        glActiveTexture(GL_TEXTURE0 + static_cast<GLenum>(stage));
        glBindTexture(GL_TEXTURE_2D, scratch);
        // The rows are packed without gaps. Both settings belong to the context rather than the
        // texture, so they are set here instead of relied upon.
        glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
        glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        // This format and type read each texel as a 32-bit word 0xAARRGGBB on either byte order.
        // The storage is specified anew each time because the next texture may have another size.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                     texels.data());
        GlCountForeignTextureSent(static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
        return DD_OK_;
    }

    // The pixels the software device steps through for a line, the last one
    // left out, each with the attributes at its place along the line.
    static void LinePixels(const GlVertex& a, const GlVertex& b, std::vector<GlVertex>& out)
    {
        // Pixels beyond the guard square never reach a target.
        StepLine(a.x, a.y, b.x, b.y, -16384, 16384, -16384, 16384, [&](int64_t x, int64_t y, double t) {
            // The position is the stepped pixel itself, a whole number and so a pixel centre,
            // while the other attributes are mixed by t: a diffuse red from 0 to 200 is 50 at t =
            // 0.25.
            GlVertex p;
            p.x = static_cast<float>(x);
            p.y = static_cast<float>(y);
            auto mix = [t](float u, float v) { return static_cast<float>(u + (static_cast<double>(v) - u) * t); };
            for (int k = 0; k < 4; ++k)
                p.diffuse[k] = mix(a.diffuse[k], b.diffuse[k]);
            for (int k = 0; k < 3; ++k)
                p.specular[k] = mix(a.specular[k], b.specular[k]);
            for (int k = 0; k < 4; ++k)
                p.tex[k] = mix(a.tex[k], b.tex[k]);
            out.push_back(p);
        });
    }

    // Works in order: shader key and textures from the states, vertices decoded and moved into
    // texel space, the primitive split into triangles or single pixels in mOut, then GL state,
    // upload and draw. Returning early with DD_OK_ means that nothing would be visible.
    SurfaceResult Draw(PrimitiveType type, uint32_t fvf, const uint8_t* bytes, int32_t count, int32_t stride)
    {
        RectI view = ViewRect();
        if (view.left >= view.right || view.top >= view.bottom)
            return DD_OK_;

        ShaderKey key;
        StageOps ops[kTextureStages];
        // Cascade fills ops for the stages in use and returns how many there are; the rest of the
        // key stays disabled.
        int32_t stages = mStates.Cascade(ops);
        SurfaceResult result = mTarget->PrepareForDrawing();
        if (SurfaceFailed(result))
            return result;

        bool bilinear[kTextureStages] = {};
        // Stages without a texture keep a size of 1 by 1, so the arithmetic never meets a zero
        // size.
        int32_t size[kTextureStages][2] = {{1, 1}, {1, 1}};
        for (int32_t s = 0; s < stages; ++s) {
            StageKey& k = key.stage[s];
            k.colorOp = ops[s].colorOp;
            k.colorArg1 = ops[s].colorArg1;
            k.colorArg2 = ops[s].colorArg2;
            k.alphaOp = ops[s].alphaOp;
            k.alphaArg1 = ops[s].alphaArg1;
            k.alphaArg2 = ops[s].alphaArg2;
            const auto& texture = mTexture[static_cast<size_t>(s)];
            // A stage whose operations do not read its texture is left unsampled, which saves the
            // upload and lets it share a shader.
            if (!texture || !UsesTexture(ops[s]))
                continue;
            // GL leaves reading from the surface being drawn to undefined, so such a draw is
            // refused.
            if (texture.get() == mTarget.get())
                return DDERR_SURFACEBUSY_;
            bilinear[s] = mStates.Bilinear(s);
            k.sampled = bilinear[s] ? 2 : 1;
            k.addressU = SS(s, StageState::kAddressU);
            k.addressV = SS(s, StageState::kAddressV);
            // Other address modes are folded into clamp here, in the key, so that they share one
            // shader instead of each linking an identical one.
            if (k.addressU != D3DTADDRESS_WRAP_ && k.addressU != D3DTADDRESS_MIRROR_)
                k.addressU = D3DTADDRESS_CLAMP_;
            if (k.addressV != D3DTADDRESS_WRAP_ && k.addressV != D3DTADDRESS_MIRROR_)
                k.addressV = D3DTADDRESS_CLAMP_;
            result = BindTexture(s, size[s][0], size[s][1]);
            if (SurfaceFailed(result))
                return result;
        }
        // Adding a specular colour of zero changes nothing.
        if (RS(RenderState::kSpecularEnable) != 0 && (fvf & D3DFVF_SPECULAR_))
            for (int32_t i = 0; i < count && !key.specular; ++i)
                key.specular = (DecodeVertex(fvf, bytes + static_cast<size_t>(i) * stride).specular & 0xFFFFFFu) != 0;

        // Vertices as the software device takes them.
        uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK_) >> 8;
        // The device's own arrays, kept from draw to draw.
        std::vector<GlVertex>& verts = mVerts;
        // Positions as decoded, in double: culling is decided on these, while the vertices sent to
        // the card use the snapped ones.
        std::vector<double>& rawX = mRawX;
        std::vector<double>& rawY = mRawY;
        std::vector<std::array<double, 4>>& texels = mTexels;
        verts.resize(static_cast<size_t>(count));
        rawX.resize(static_cast<size_t>(count));
        rawY.resize(static_cast<size_t>(count));
        texels.resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            RecordedVertex rv = DecodeVertex(fvf, bytes + static_cast<size_t>(i) * stride);
            GlVertex& v = verts[static_cast<size_t>(i)];
            rawX[static_cast<size_t>(i)] = rv.x;
            rawY[static_cast<size_t>(i)] = rv.y;
            v.x = rv.x;
            v.y = rv.y;
            // Colours are words 0xAARRGGBB, spread to r, g, b, a and left in 0 to 255 because the
            // shader counts in bytes: 0x80FF4000 becomes 255, 64, 0, 128.
            v.diffuse[0] = static_cast<float>((rv.diffuse >> 16) & 0xFFu);
            v.diffuse[1] = static_cast<float>((rv.diffuse >> 8) & 0xFFu);
            v.diffuse[2] = static_cast<float>(rv.diffuse & 0xFFu);
            v.diffuse[3] = static_cast<float>(rv.diffuse >> 24);
            v.specular[0] = static_cast<float>((rv.specular >> 16) & 0xFFu);
            v.specular[1] = static_cast<float>((rv.specular >> 8) & 0xFFu);
            v.specular[2] = static_cast<float>(rv.specular & 0xFFu);
            for (int32_t s = 0; s < kTextureStages; ++s) {
                // The arrays still hold the last draw's values, so unsampled stages are set to
                // zero.
                if (key.stage[s].sampled == 0) {
                    texels[static_cast<size_t>(i)][2 * s] = texels[static_cast<size_t>(i)][2 * s + 1] = 0;
                    continue;
                }
                // A stage may read another coordinate set than its own number. For u = 0.5 on a
                // texture 64 texels wide the result is 32 with point sampling and 31.5 with
                // bilinear, which Split turns into texel 31 and half a step towards 32.
                uint32_t index = SS(s, StageState::kTexCoordIndex);
                for (int axis = 0; axis < 2; ++axis)
                    texels[static_cast<size_t>(i)][2 * s + axis] =
                        TexelCoord(rv, sets, index, axis, size[s][axis], bilinear[s]);
            }
        }
        for (int32_t s = 0; s < kTextureStages; ++s) {
            if (key.stage[s].sampled == 0)
                continue;
            for (int axis = 0; axis < 2; ++axis) {
                // The place in the four texel coordinates: stage 1, axis 0 is k = 2, the z of
                // vTexels.
                int k = 2 * s + axis;
                MoveNearOrigin(texels.size(), axis == 0 ? key.stage[s].addressU : key.stage[s].addressV,
                               size[s][axis], [&](size_t i) -> double& { return texels[i][k]; });
            }
        }
        // Narrowed to float only after the move towards the origin: a float has 24 significant
        // bits, so a large coordinate would lose the fraction that filtering needs.
        for (int32_t i = 0; i < count; ++i)
            for (int k = 0; k < 4; ++k)
                verts[static_cast<size_t>(i)].tex[k] = static_cast<float>(texels[static_cast<size_t>(i)][k]);

        std::vector<GlVertex>& out = mOut;
        // Empties the list but keeps its memory for this draw.
        out.clear();
        uint32_t cull = RS(RenderState::kCullMode);
        auto triangle = [&](int32_t a, int32_t b, int32_t c) {
            auto A = static_cast<size_t>(a), B = static_cast<size_t>(b), C = static_cast<size_t>(c);
            // Culling comes before snapping, so a thin triangle is judged by its true winding and
            // not by the one rounding might give it.
            if (Culled(cull, rawX[A], rawY[A], rawX[B], rawY[B], rawX[C], rawY[C]))
                return;
            // One infinite or NaN position drops the whole triangle; the other triangles of the
            // draw go on.
            for (size_t v : {A, B, C}) {
                if (!std::isfinite(rawX[v]) || !std::isfinite(rawY[v]))
                    return;
            }
            for (size_t v : {A, B, C}) {
                // Vertices are copied out per triangle, without an index buffer: a strip of 4
                // vertices makes 2 triangles and 6 entries. Snapping moves x = 10.3 to 2637 / 256
                // = 10.30078125.
                GlVertex g = verts[v];
                g.x = static_cast<float>(Snap(rawX[v]));
                g.y = static_cast<float>(Snap(rawY[v]));
                out.push_back(g);
            }
        };
        bool triangles = type == PrimitiveType::kTriangleList || type == PrimitiveType::kTriangleStrip ||
                         type == PrimitiveType::kTriangleFan;
        // Lines have already become separate pixels by the time they are drawn, so they go out as
        // points too.
        GLenum mode = triangles ? GL_TRIANGLES : GL_POINTS;
        SplitPrimitive(
            type, count, triangle,
            [&](int32_t i, int32_t j) {
                LinePixels(verts[static_cast<size_t>(i)], verts[static_cast<size_t>(j)], out);
            },
            [&](int32_t i) {
                const GlVertex& v = verts[static_cast<size_t>(i)];
                if (!std::isfinite(v.x) || !std::isfinite(v.y))
                    return;
                // Rounds to the nearest pixel centre, halves going up: 10.49 gives 10 and 10.5
                // gives 11.
                GlVertex p = v;
                p.x = std::floor(v.x + 0.5f);
                p.y = std::floor(v.y + 0.5f);
                out.push_back(p);
            });
        // A draw with everything culled ends here, before a shader is linked for it.
        if (out.empty())
            return DD_OK_;

        const Program* program = GetProgram(*mGl, key);
        if (program == nullptr)
            return DDERR_GENERIC_;
        glUseProgram(program->id);
        float sy = 2.0f / static_cast<float>(mTarget->Height());
        // Maps pixels to GL's range of -1 to 1. On a target 640 wide the shader turns x = 0 into
        // 0.5 * 2 / 640 - 1 = -0.9984, the centre of the first column. With flipped rows the y
        // scale is negative and the offset 1, so that row 0 lies at the top of GL's range.
        glUniform2f(program->scale, 2.0f / static_cast<float>(mTarget->Width()), kGlRowsFlipped ? -sy : sy);
        glUniform2f(program->offset, -1.0f, kGlRowsFlipped ? 1.0f : -1.0f);
        for (int s = 0; s < kTextureStages; ++s)
            if (program->size[s] >= 0)
                glUniform2i(program->size[s], size[s][0], size[s][1]);

        // The context is shared with other devices and with Clear, so the state a draw depends on
        // is set each time.
        glViewport(0, 0, mTarget->Width(), mTarget->Height());
        glEnable(GL_SCISSOR_TEST);
        // Vertices are already in target pixels, so the device's viewport neither moves nor scales
        // them; it only cuts them off, through the scissor box.
        glScissor(view.left, GlRowOf(view.top, view.bottom, mTarget->Height()), view.right - view.left,
                  view.bottom - view.top);
        // A target without alpha keeps reading as opaque.
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, mTarget->Layout().hasAlpha ? GL_TRUE : GL_FALSE);
        if (RS(RenderState::kAlphaBlendEnable) != 0) {
            glEnable(GL_BLEND);
            glBlendEquation(GL_FUNC_ADD);
            glBlendFunc(BlendFactor(RS(RenderState::kSrcBlend)), BlendFactor(RS(RenderState::kDestBlend)));
        } else {
            glDisable(GL_BLEND);
        }
        // Culling was done above, there is no depth to test, and dithering could alter the bytes
        // the shader worked out.
        glDisable(GL_CULL_FACE);
        glDisable(GL_DEPTH_TEST);
        glDisable(GL_DITHER);

        // Made on the first draw. The vertex array remembers the buffer's name and the offsets;
        // new storage given to the same name later leaves them valid.
        if (mArray == 0) {
            glGenVertexArrays(1, &mArray);
            glGenBuffers(1, &mBuffer);
            glBindVertexArray(mArray);
            glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
            auto at = [](size_t floats) { return reinterpret_cast<const void*>(floats * sizeof(float)); };
            glEnableVertexAttribArray(0);
            glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(GlVertex), at(0));
            glEnableVertexAttribArray(1);
            glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(GlVertex), at(2));
            glEnableVertexAttribArray(2);
            glVertexAttribPointer(2, 3, GL_FLOAT, GL_FALSE, sizeof(GlVertex), at(6));
            glEnableVertexAttribArray(3);
            glVertexAttribPointer(3, 4, GL_FLOAT, GL_FALSE, sizeof(GlVertex), at(9));
        }
        glBindVertexArray(mArray);
        // A vertex array does not record the GL_ARRAY_BUFFER binding, so the upload below needs it
        // bound again.
        glBindBuffer(GL_ARRAY_BUFFER, mBuffer);
        // One streaming buffer: written on from where the last draw ended,
        // and orphaned when full, so the card never waits for a draw still
        // reading it.
        const auto outBytes = static_cast<GLsizeiptr>(out.size() * sizeof(GlVertex));
        // The buffer starts at 1 MiB or more and does not shrink. With 20163 vertices (1048476
        // bytes) in it, a triangle of 156 bytes would pass 1048576, so fresh storage is taken and
        // writing starts again at 0.
        if (outBytes > mBufferSize || mBufferUsed + outBytes > mBufferSize) {
            mBufferSize = std::max<GLsizeiptr>({mBufferSize, outBytes, GLsizeiptr{1} << 20});
            glBufferData(GL_ARRAY_BUFFER, mBufferSize, nullptr, GL_STREAM_DRAW);
            mBufferUsed = 0;
        }
        glBufferSubData(GL_ARRAY_BUFFER, mBufferUsed, outBytes, out.data());
        // The division is exact, since the used size grows by whole vertices only.
        glDrawArrays(mode, static_cast<GLint>(mBufferUsed / static_cast<GLsizeiptr>(sizeof(GlVertex))),
                     static_cast<GLsizei>(out.size()));
        mBufferUsed += outBytes;
        // Unbound so that attribute set-up elsewhere does not change this array.
        glBindVertexArray(0);
        mTarget->MarkDrawn();
        return DD_OK_;
    }

    std::shared_ptr<GlTargetSurface> mTarget;
    // Borrowed, not owned.
    GlContext* mGl;
    Viewport mViewport;
    bool mInScene = false;
    Device3DStates mStates;
    std::shared_ptr<Surface> mTexture[kTextureStages];
    GLuint mArray = 0;
    GLuint mBuffer = 0;
    // Both in bytes: the buffer's capacity, and where the next draw writes. Data below mBufferUsed
    // may still be waiting to be drawn.
    GLsizeiptr mBufferSize = 0;
    GLsizeiptr mBufferUsed = 0;
    // Textures for surfaces that keep no copy on the card, one per stage; 0 until the first is
    // needed.
    GLuint mScratch[kTextureStages] = {0, 0};
    // Working space for Draw, kept as members to save allocations. Nothing in these arrays carries
    // over from one draw to the next.
    std::vector<GlVertex> mVerts;
    std::vector<double> mRawX;
    std::vector<double> mRawY;
    std::vector<std::array<double, 4>> mTexels;
    std::vector<GlVertex> mOut;
};

// Makes devices on one shared GL context. The requested device kind is ignored, and each device
// gets the same borrowed context.
class GlDirect3D final : public Direct3D {
public:
    explicit GlDirect3D(GlContext* gl) : mGl(gl) {}

    SurfaceResult CreateDevice(DeviceKind, std::shared_ptr<Surface> target, std::shared_ptr<Device3D>& out) override
    {
        // Cleared first, so that after a failure the caller holds no device.
        out.reset();
        if (Device3DCallFails("CreateDevice"))
            return DDERR_GENERIC_;
        auto gl = std::dynamic_pointer_cast<GlTargetSurface>(target);
        if (!gl)
            return D3DERR_INVALIDCALL_;
        SurfaceResult result = CheckRenderTarget(gl);
        if (SurfaceFailed(result))
            return result;
        // The context can be made current on its owner thread only, so a device created elsewhere
        // could not draw.
        if (!mGl->OnOwnerThread())
            return DDERR_GENERIC_;
        out = std::make_shared<GlDevice3D>(std::move(gl), mGl);
        return DD_OK_;
    }

private:
    GlContext* mGl;
};

} // namespace

// The context is kept as a plain pointer and used without a null check in CreateDevice, so it must
// be valid and outlive the returned object and its devices.
std::shared_ptr<Direct3D> CreateGlDirect3D(GlContext* gl) { return std::make_shared<GlDirect3D>(gl); }

} // namespace plat

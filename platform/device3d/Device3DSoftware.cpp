// The software 3-D device: states, the scene bracket, clears, and each
// draw's setup. Pixels are reached only through Surface::Lock, once per draw
// call for the target and each texture in use; the rasteriser and the
// shading paths (Device3DSoftware.h) do the rest.
#include "platform/device3d/Device3D.h"

#include "platform/device3d/Device3DSoftware.h"
#include "platform/device3d/Device3DTestHooks.h"
#include "platform/surface/SoftwareDevice.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

namespace plat {

using namespace swdev;

namespace {

// Locks a surface for the length of a draw call.
class LockedSurface {
public:
    // Remembers the surface after a successful lock, so a failed one leaves nothing for the
    // destructor to undo. The pointer is raw: the caller's shared pointer must outlive this
    // object, and one object serves one lock, since a second would overwrite the first.
    SurfaceResult Lock(const std::shared_ptr<Surface>& surface, uint32_t flags)
    {
        // A null rectangle locks the whole surface, so row and pixel offsets are counted from its
        // top-left corner.
        SurfaceResult result = surface->Lock(nullptr, mDesc, flags | DDLOCK_WAIT_);
        if (!SurfaceFailed(result))
            mSurface = surface.get();
        return result;
    }
    // Unlocking here lets the early returns in Clear and Draw leave without releasing anything by
    // hand.
    ~LockedSurface()
    {
        if (mSurface)
            mSurface->Unlock(nullptr);
    }
    const SurfaceDesc& Desc() const { return mDesc; }

private:
    Surface* mSurface = nullptr;
    SurfaceDesc mDesc;
};

// The setters check or store a value first and log the call afterwards, so a rejected call returns
// before it reaches the log. Nothing is derived when a state is set: Draw reads the states,
// textures and viewport afresh.
class SoftwareDevice3D final : public Device3D {
public:
    explicit SoftwareDevice3D(std::shared_ptr<Surface> target) : mTarget(std::move(target))
    {
        ResetViewport();
    }

    SurfaceResult GetCaps(DeviceCaps& out) override
    {
        if (Device3DCallFails("GetCaps"))
            return DDERR_GENERIC_;
        out = GetDevice3DConfig().caps;
        return DD_OK_;
    }

    SurfaceResult EnumTextureFormats(const TextureFormatCallback& callback) override
    {
        if (Device3DCallFails("EnumTextureFormats"))
            return DDERR_GENERIC_;
        if (!callback)
            return D3DERR_INVALIDCALL_;
        // A copy, so the loop does not depend on the configured list while the callback runs. An
        // empty list stands for the four default formats below.
        std::vector<PixelFormat> formats = GetDevice3DConfig().textureFormats;
        if (formats.empty())
            formats = {kTextureFormatA8R8G8B8, kTextureFormatA4R4G4B4, kTextureFormatR5G6B5, kTextureFormatPal8};
        // A callback returning false ends the enumeration early, which still counts as success.
        for (const PixelFormat& f : formats)
            if (!callback(f))
                break;
        return DD_OK_;
    }

    // A target that fails the check leaves the old target and viewport in place. A new one resets
    // the viewport to its full size, so a caller wanting a smaller viewport sets it after this
    // call. Textures, states and an open scene carry over.
    SurfaceResult SetRenderTarget(std::shared_ptr<Surface> target, uint32_t) override
    {
        if (Device3DCallFails("SetRenderTarget"))
            return DDERR_GENERIC_;
        SurfaceResult result = CheckRenderTarget(target);
        if (SurfaceFailed(result))
            return result;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kSetRenderTarget;
        // Read before the move below, which leaves target empty.
        call.texture = target.get();
        mTarget = std::move(target);
        ResetViewport();
        call.viewport = mViewport;
        RecordDevice3DCall(std::move(call));
        return DD_OK_;
    }

    SurfaceResult SetViewport(const Viewport& viewport) override
    {
        // Checked against the size ResetViewport stored when the target was set, without asking
        // the surface again.
        if (!ViewportFits(viewport, mTargetWidth, mTargetHeight))
            return D3DERR_INVALIDCALL_;
        mViewport = viewport;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kSetViewport;
        call.viewport = viewport;
        RecordDevice3DCall(std::move(call));
        return DD_OK_;
    }

    SurfaceResult GetViewport(Viewport& out) override
    {
        out = mViewport;
        return DD_OK_;
    }

    // With no rectangles the whole viewport is cleared; with some, each is cut to the viewport.
    // The depth and stencil values are ignored, and no open scene is required. The call is logged
    // before the flags are looked at, so a clear that writes no pixels still appears in the log.
    SurfaceResult Clear(int32_t rectCount, const RectI* rects, uint32_t flags, uint32_t color, float,
                        uint32_t) override
    {
        if (rectCount < 0 || (rectCount > 0 && rects == nullptr))
            return D3DERR_INVALIDCALL_;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kClear;
        call.value = color;
        call.viewport = mViewport;
        RecordDevice3DCall(std::move(call));
        if (!(flags & D3DCLEAR_TARGET_) || !Device3DDrawsPixels())
            return DD_OK_;

        LockedSurface target;
        SurfaceResult result = target.Lock(mTarget, DDLOCK_WRITEONLY_);
        if (SurfaceFailed(result))
            return result;
        Layout layout;
        if (!layout.Init(target.Desc().pixelFormat))
            return DDERR_INVALIDPIXELFORMAT_;
        // Channels go in the order blue, green, red, alpha that Pack takes: 0x80FF4010 becomes 16,
        // 64, 255, 128.
        int32_t c[4] = {static_cast<int32_t>(color & 0xFF), static_cast<int32_t>((color >> 8) & 0xFF),
                        static_cast<int32_t>((color >> 16) & 0xFF), static_cast<int32_t>(color >> 24)};
        // Packed once, since the same bits go to each cleared pixel.
        uint32_t pixel = layout.Pack(c);
        RectI view = ViewRect(target.Desc());
        RectI whole = view;
        // A count of zero still makes one pass, with the viewport as its rectangle. A rectangle
        // that clips to nothing runs neither pixel loop.
        int32_t count = rectCount > 0 ? rectCount : 1;
        for (int32_t i = 0; i < count; ++i) {
            RectI f = ClipToView(rectCount > 0 ? rects[i] : whole, view);
            for (int32_t y = f.top; y < f.bottom; ++y) {
                // The pitch is in bytes, hence the byte pointer; y is widened first so the offset
                // is not computed in 32 bits.
                auto* row = static_cast<uint8_t*>(target.Desc().surface) + static_cast<size_t>(y) * target.Desc().pitch;
                for (int32_t x = f.left; x < f.right; ++x)
                    layout.Store(row + static_cast<size_t>(x) * layout.bytes, pixel);
            }
        }
        return DD_OK_;
    }

    // Scenes do not nest: a second call before EndScene fails and leaves the first open.
    // DrawPrimitive hands this flag to its check.
    SurfaceResult BeginScene() override
    {
        if (mInScene)
            return D3DERR_SCENE_IN_SCENE_;
        mInScene = true;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kBeginScene;
        RecordDevice3DCall(std::move(call));
        return DD_OK_;
    }

    SurfaceResult EndScene() override
    {
        if (!mInScene)
            return D3DERR_SCENE_NOT_IN_SCENE_;
        mInScene = false;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kEndScene;
        RecordDevice3DCall(std::move(call));
        return DD_OK_;
    }

    SurfaceResult SetRenderState(RenderState state, uint32_t value) override
    {
        SurfaceResult result = mStates.SetRender(state, value);
        if (SurfaceFailed(result))
            return result;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kSetRenderState;
        call.state = static_cast<uint32_t>(state);
        call.value = value;
        RecordDevice3DCall(std::move(call));
        return DD_OK_;
    }

    SurfaceResult GetRenderState(RenderState state, uint32_t& value) override
    {
        return mStates.GetRender(state, value);
    }

    SurfaceResult SetTextureStageState(int32_t stage, StageState state, uint32_t value) override
    {
        SurfaceResult result = mStates.SetStage(stage, state, value);
        if (SurfaceFailed(result))
            return result;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kSetTextureStageState;
        call.stage = stage;
        call.state = static_cast<uint32_t>(state);
        call.value = value;
        RecordDevice3DCall(std::move(call));
        return DD_OK_;
    }

    SurfaceResult GetTextureStageState(int32_t stage, StageState state, uint32_t& value) override
    {
        return mStates.GetStage(stage, state, value);
    }

    SurfaceResult SetTexture(int32_t stage, std::shared_ptr<Surface> texture) override
    {
        // Must come before stage is used as an index into mTexture.
        SurfaceResult checked = CheckSetTexture(stage, texture);
        if (SurfaceFailed(checked))
            return checked;
        Device3DCall call;
        call.kind = Device3DCall::Kind::kSetTexture;
        call.stage = stage;
        // Taken before the move, or the log would hold null.
        call.texture = texture.get();
        mTexture[static_cast<size_t>(stage)] = std::move(texture);
        RecordDevice3DCall(std::move(call));
        return DD_OK_;
    }

    // The check also fills in the stride, from which the size of the vertex data follows: four
    // vertices of 32 bytes make 128. The draw is logged with its vertex bytes even when it has no
    // vertices or pixel drawing is off.
    SurfaceResult DrawPrimitive(PrimitiveType type, uint32_t fvf, const void* vertices, int32_t vertexCount,
                                uint32_t) override
    {
        int32_t stride = 0;
        SurfaceResult checked = CheckDrawPrimitive(mInScene, type, fvf, vertices, vertexCount, stride);
        if (SurfaceFailed(checked))
            return checked;
        const auto* bytes = static_cast<const uint8_t*>(vertices);
        size_t size = static_cast<size_t>(vertexCount) * static_cast<size_t>(stride);

        Device3DCall call;
        call.kind = Device3DCall::Kind::kDrawPrimitive;
        call.value = static_cast<uint32_t>(type);
        call.fvf = fvf;
        call.vertexCount = vertexCount;
        RecordDevice3DDraw(std::move(call), bytes, size);
        if (vertexCount == 0 || !Device3DDrawsPixels())
            return DD_OK_;
        return Draw(type, fvf, bytes, vertexCount, stride);
    }

private:
    uint32_t RS(RenderState s) const { return mStates.Render(s); }
    uint32_t SS(int32_t stage, StageState s) const { return mStates.Stage(stage, s); }

    // Run by the constructor and by each change of target. Without a target, or if its description
    // cannot be had, the size stays 0 by 0 and the viewport is empty.
    void ResetViewport()
    {
        SurfaceDesc desc;
        mTargetWidth = mTargetHeight = 0;
        if (mTarget && !SurfaceFailed(mTarget->GetSurfaceDesc(desc))) {
            mTargetWidth = desc.width;
            mTargetHeight = desc.height;
        }
        mViewport = Viewport{0, 0, mTargetWidth, mTargetHeight, 0.0f, 1.0f};
    }

    // The part of the viewport that lies on the locked surface: x 600 and width 100 on a surface
    // 640 wide give 600 to 640. A viewport wholly outside gives left >= right or top >= bottom,
    // which callers treat as nothing to draw.
    RectI ViewRect(const SurfaceDesc& desc) const
    {
        return RectI{std::max(mViewport.x, 0), std::max(mViewport.y, 0),
                     std::min(mViewport.x + mViewport.width, desc.width),
                     std::min(mViewport.y + mViewport.height, desc.height)};
    }

    // Fills in one stage's texture from a locked description, which may belong to an earlier
    // stage's lock of the same surface. Addressing, filter and palette are still read for this
    // stage, whose mTexture entry must not be null.
    SurfaceResult PrepareTexture(int32_t stage, const SurfaceDesc& desc, Texture& t)
    {
        t.present = true;
        t.pixels = static_cast<const uint8_t*>(desc.surface);
        t.pitch = desc.pitch;
        t.width = desc.width;
        t.height = desc.height;
        t.addressU = SS(stage, StageState::kAddressU);
        t.addressV = SS(stage, StageState::kAddressV);
        t.bilinear = mStates.Bilinear(stage);
        t.palette = (desc.pixelFormat.flags & DDPF_PALETTEINDEXED8_) != 0;
        t.version = mTexture[static_cast<size_t>(stage)]->ContentVersion();
        if (!t.palette) {
            if (!t.layout.Init(desc.pixelFormat))
                return DDERR_INVALIDPIXELFORMAT_;
            // A 32-bit format without alpha must not be read as is, because its top byte is not an
            // alpha value; Texel unpacks it through the layout instead.
            t.argb32 = t.layout.IsArgb32() && t.layout.hasAlpha;
            t.opaque = !t.layout.hasAlpha;
            return DD_OK_;
        }
        // Without a palette the texture reads as opaque black.
        t.colors.fill(0xFF000000u);
        std::shared_ptr<Palette> palette;
        if (!SurfaceFailed(mTexture[static_cast<size_t>(stage)]->GetPalette(palette)) && palette) {
            PaletteEntry entries[256];
            if (!SurfaceFailed(palette->GetEntries(0, 0, 256, entries))) {
                bool alpha = palette->CarriesAlpha();
                // An entry of red 0x20, green 0x40, blue 0x60 becomes 0xFF204060 when the palette
                // carries no alpha; otherwise the entry's flags byte is the alpha.
                for (int i = 0; i < 256; ++i)
                    t.colors[static_cast<size_t>(i)] =
                        (static_cast<uint32_t>(alpha ? entries[i].flags : 255u) << 24) |
                        (static_cast<uint32_t>(entries[i].red) << 16) | (static_cast<uint32_t>(entries[i].green) << 8) |
                        entries[i].blue;
            }
        }
        // Looks at the full table, not at the indices the image uses, so one translucent entry
        // makes the texture count as not opaque.
        t.opaque = std::all_of(t.colors.begin(), t.colors.end(), [](uint32_t c) { return (c >> 24) == 255u; });
        return DD_OK_;
    }

    // Gathers the states into a DrawState, locks the surfaces, picks the span loop, converts the
    // vertices and rasterises. DrawState holds raw pixel pointers, so the locks must last until
    // RasterizePrimitives returns; being locals, they do.
    SurfaceResult Draw(PrimitiveType type, uint32_t fvf, const uint8_t* bytes, int32_t count, int32_t stride)
    {
        auto st = std::make_unique<DrawState>();
        // Shared by all devices, so two draws never get the same number even on different devices.
        // The first draw gets 1; 0 is the unset value.
        static std::atomic<uint64_t> serial{0};
        st->serial = ++serial;
        LockedSurface target;
        // Neither read-only nor write-only, because blending reads the target's pixels back.
        SurfaceResult result = target.Lock(mTarget, 0);
        if (SurfaceFailed(result))
            return result;
        if (!st->layout.Init(target.Desc().pixelFormat))
            return DDERR_INVALIDPIXELFORMAT_;
        st->target = static_cast<uint8_t*>(target.Desc().surface);
        st->pitch = target.Desc().pitch;
        st->scissor = ViewRect(target.Desc());
        // Returns before any texture is locked, so a draw with nothing visible cannot fail on its
        // textures.
        if (st->scissor.left >= st->scissor.right || st->scissor.top >= st->scissor.bottom)
            return DD_OK_;

        // Stages from this count upwards keep present false, so the vertex loops below skip them.
        int32_t stages = mStates.Cascade(st->ops);

        LockedSurface textures[kTextureStages];
        for (int32_t s = 0; s < stages; ++s) {
            const auto& texture = mTexture[static_cast<size_t>(s)];
            st->sampled[s] = UsesTexture(st->ops[s]);
            // A bound texture that the stage's operations do not read is neither locked nor
            // prepared, and the comparison with the target below does not apply to it.
            if (!texture || !st->sampled[s])
                continue;
            if (texture == mTarget)
                return DDERR_SURFACEBUSY_;
            const SurfaceDesc* desc = nullptr;
            // With one surface bound to stages 0 and 1, stage 1 borrows stage 0's description
            // instead of locking the surface a second time.
            for (int32_t o = 0; o < s; ++o)
                if (mTexture[static_cast<size_t>(o)] == texture && st->tex[o].present)
                    desc = &textures[o].Desc();
            if (desc == nullptr) {
                result = textures[s].Lock(texture, DDLOCK_READONLY_);
                if (SurfaceFailed(result))
                    return result;
                desc = &textures[s].Desc();
            }
            result = PrepareTexture(s, *desc, st->tex[s]);
            if (SurfaceFailed(result))
                return result;
        }
        // Adding a specular colour of zero changes nothing, so draws whose
        // vertices carry none shade as if it were off.
        st->specular = false;
        // The mask drops the top byte: 0xFF000000 counts as no specular colour. The scan stops at
        // the first vertex that has one. It pays off because ChooseFastSpan refuses draws with
        // specular set.
        if (RS(RenderState::kSpecularEnable) != 0 && (fvf & D3DFVF_SPECULAR_))
            for (int32_t i = 0; i < count && !st->specular; ++i)
                st->specular = (DecodeVertex(fvf, bytes + static_cast<size_t>(i) * stride).specular & 0xFFFFFFu) != 0;
        st->blend = RS(RenderState::kAlphaBlendEnable) != 0;
        st->srcBlend = RS(RenderState::kSrcBlend);
        st->destBlend = RS(RenderState::kDestBlend);

        RasterSetup setup;
        // Needs the layout, operations, textures, specular flag and blend factors above to be
        // final. Null means the general path.
        setup.fast = ChooseFastSpan(*st, setup.opaqueDiffuseAlpha);
        setup.specular = st->specular;
        // A stage may read the specular colour as an argument while the final addition is off, so
        // the rasteriser must supply it then too. The mask strips any modifier bits from the
        // argument before the comparison.
        for (const StageOps& ops : st->ops)
            for (uint32_t arg : {ops.colorArg1, ops.colorArg2, ops.alphaArg1, ops.alphaArg2})
                setup.specular |= ops.colorOp != D3DTOP_DISABLE_ && (arg & kArgSelectMask) == kArgSpecular;
        setup.cull = RS(RenderState::kCullMode);

        // Vertices to raster form: texel units per stage, half a texel off
        // for bilinear sampling, wrapped coordinates moved near the origin.
        uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK_) >> 8;
        std::vector<RasterVertex> verts(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i) {
            RecordedVertex rv = DecodeVertex(fvf, bytes + static_cast<size_t>(i) * stride);
            RasterVertex& v = verts[static_cast<size_t>(i)];
            v.x = rv.x;
            v.y = rv.y;
            // Follows the order of Attr from blue to alpha, lowest byte first.
            for (int k = 0; k < 4; ++k)
                v.a[kDiffB + k] = static_cast<double>((rv.diffuse >> (8 * k)) & 0xFFu);
            // Three channels, as Attr has no place for a specular alpha.
            for (int k = 0; k < 3; ++k)
                v.a[kSpecB + k] = static_cast<double>((rv.specular >> (8 * k)) & 0xFFu);
            for (int32_t s = 0; s < kTextureStages; ++s) {
                const Texture& t = st->tex[s];
                if (!t.present)
                    continue;
                // The stage names the vertex coordinate set it uses, so two stages can share one
                // set and still scale it by their own texture sizes.
                uint32_t index = SS(s, StageState::kTexCoordIndex);
                v.a[kU0 + 2 * s] = TexelCoord(rv, sets, index, 0, t.width, t.bilinear);
                v.a[kV0 + 2 * s] = TexelCoord(rv, sets, index, 1, t.height, t.bilinear);
            }
        }
        // A pass of its own, since MoveNearOrigin works on the coordinates of the whole draw and
        // needs each vertex filled in. The fast loops keep 16.16 coordinates in 32 bits, which end
        // just below 32768 texels, so far-off wrapped coordinates have to come closer first.
        for (int32_t s = 0; s < kTextureStages; ++s) {
            const Texture& t = st->tex[s];
            if (!t.present)
                continue;
            for (int axis = 0; axis < 2; ++axis) {
                // Stage 1 with axis 1 gives kU0 + 3, which is kV1; this relies on the order of
                // Attr.
                int k = kU0 + 2 * s + axis;
                MoveNearOrigin(verts.size(), axis == 0 ? t.addressU : t.addressV, axis == 0 ? t.width : t.height,
                               [&](size_t i) -> double& { return verts[i].a[k]; });
            }
        }

        RasterizePrimitives(*st, setup, type, verts);
        return DD_OK_;
    }


    // Shared ownership keeps the target alive while a LockedSurface holds its raw pointer.
    std::shared_ptr<Surface> mTarget;
    int32_t mTargetWidth = 0;
    int32_t mTargetHeight = 0;
    Viewport mViewport;
    bool mInScene = false;
    Device3DStates mStates;
    // An empty entry means no texture: Draw then leaves the stage's present flag false.
    std::shared_ptr<Surface> mTexture[kTextureStages];
};

// Holds no state of its own. The target is checked here because the device's constructor has no
// way to report a failure.
class SoftwareDirect3D final : public Direct3D {
public:
    SurfaceResult CreateDevice(DeviceKind, std::shared_ptr<Surface> target, std::shared_ptr<Device3D>& out) override
    {
        // Cleared first, so a failed call leaves the caller with an empty pointer and not an older
        // device.
        out.reset();
        if (Device3DCallFails("CreateDevice"))
            return DDERR_GENERIC_;
        SurfaceResult result = CheckRenderTarget(target);
        if (SurfaceFailed(result))
            return result;
        out = std::make_shared<SoftwareDevice3D>(std::move(target));
        return DD_OK_;
    }
};

} // namespace

std::shared_ptr<Direct3D> CreateSoftwareDirect3D() { return std::make_shared<SoftwareDirect3D>(); }

} // namespace plat

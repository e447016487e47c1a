#pragma once
// What the GL device's parts share: the one context and the surfaces that
// keep a copy on the card.
#include <epoxy/gl.h>

#include <SDL.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/device3d/Device3D.h"
#include "platform/device3d/Device3DCommon.h"
#include "platform/SurfaceCommon.h"

namespace plat {

// Whether surface row 0 lies at the top of the card's framebuffer (GL's
// last row) rather than at its bottom. The choice decides which edges the
// card's fill rule treats as top edges, so it is the one that gives the
// software device's top-left rule.
constexpr bool kGlRowsFlipped = false;

// The framebuffer row of a surface row, and a surface rectangle's rows as
// the framebuffer's first row and count.
inline int32_t GlRowOf(int32_t top, int32_t bottom, int32_t height)
{
    return kGlRowsFlipped ? height - bottom : top;
}

// The process's GL context, made on a hidden window of its own so that it
// exists before any picture is shown. GL calls are made only on the thread
// that made it; other threads see the memory side of the surfaces.
class GlContext {
public:
    // Null when none can be had (no GL, too old a version, or a test that
    // refuses "GlCreateContext").
    static GlContext* Get();

    bool OnOwnerThread() const { return std::this_thread::get_id() == mOwner; }
    // Makes the context current on the window (null: on whatever window it
    // is current on already, else its own).
    bool MakeCurrent(SDL_Window* window = nullptr);
    // Objects of surfaces that died on another thread go on the next use.
    void DeleteLater(GLuint texture, GLuint framebuffer);
    void CollectGarbage();

    // The first failure of the card's drawing (a shader the driver refused,
    // a framebuffer it cannot draw into, an error GL reported), logged once.
    // From then on the device makes and draws nothing, and the display hands
    // its frames to the software device. A new GL surface device starts
    // afresh.
    void Fail(const std::string& reason);
    bool Failed() const { return mFailed.load(); }
    std::string FailureReason() const;
    void ClearFailure();
    // False, after failing, when GL reported an error since the last ask.
    bool CheckErrors(const char* where);

    std::string vendor;
    std::string renderer;
    std::string version;
    std::string driverPath;  // the library the GL calls resolve to
    GLint maxTextureSize = 0;

private:
    GlContext() = default;
    bool Create();

    SDL_Window* mHidden = nullptr;
    SDL_GLContext mContext = nullptr;
    std::thread::id mOwner;
    std::mutex mGarbageMutex;
    std::vector<GLuint> mDeadTextures;
    std::vector<GLuint> mDeadFramebuffers;
    std::atomic<bool> mFailed{false};
    mutable std::mutex mFailureMutex;
    std::string mFailure;
};

// Pixel layouts for uploads and read-backs: widening as the software device
// widens (bit repetition), narrowing by truncation.
using GlLayout = PixelLayout;

// What both GL surfaces pass straight to the memory surface they wrap.
class GlWrappedSurface : public Surface {
public:
    GlWrappedSurface(std::shared_ptr<Surface> inner, GlContext* gl) : mInner(std::move(inner)), mGl(gl) {}

    SurfaceResult Flip(Surface* targetOverride, uint32_t flags) override
    {
        return mInner->Flip(targetOverride, flags);
    }
    SurfaceResult GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>& out) override
    {
        return mInner->GetAttachedSurface(caps, out);
    }
    SurfaceResult GetSurfaceDesc(SurfaceDesc& out) override { return mInner->GetSurfaceDesc(out); }
    SurfaceResult SetColorKey(uint32_t flags, const ColorKey* key) override { return mInner->SetColorKey(flags, key); }
    SurfaceResult GetColorKey(uint32_t flags, ColorKey& out) override { return mInner->GetColorKey(flags, out); }
    SurfaceResult SetClipper(std::shared_ptr<Clipper> clipper) override
    {
        return mInner->SetClipper(std::move(clipper));
    }

    Surface* Inner() const { return mInner.get(); }

protected:
    std::shared_ptr<Surface> mInner;
    GlContext* mGl;
};

// A render target: the memory surface, and a texture with a framebuffer on
// the card. Whichever side was written last is copied to the other before
// that one is used.
class GlTargetSurface final : public GlWrappedSurface {
public:
    GlTargetSurface(std::shared_ptr<Surface> inner, GlContext* gl);
    ~GlTargetSurface() override;

    SurfaceResult Lock(const RectI* rect, SurfaceDesc& out, uint32_t flags) override;
    SurfaceResult Unlock(const RectI* rect) override;
    SurfaceResult Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                      const BltFx* fx) override;

    // Before drawing on the card: the framebuffer exists and holds the
    // memory's picture. Binds it.
    SurfaceResult PrepareForDrawing();
    // After drawing on the card.
    void MarkDrawn() { mCardNewer = true; }
    // The card's picture into memory, when it is newer.
    void CopyToMemory();

    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    const GlLayout& Layout() const { return mLayout; }

private:
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    GlLayout mLayout;
    GLuint mTexture = 0;
    GLuint mFramebuffer = 0;
    std::recursive_mutex mMutex;
    bool mCardNewer = false;
    bool mMemoryNewer = true;
};

// A texture: the memory surface and, once drawn with, its picture on the
// card, sent again when the pixels (a write lock or a blit) or the palette
// changed.
class GlTextureSurface final : public GlWrappedSurface {
public:
    GlTextureSurface(std::shared_ptr<Surface> inner, GlContext* gl);
    ~GlTextureSurface() override;

    SurfaceResult Lock(const RectI* rect, SurfaceDesc& out, uint32_t flags) override;
    SurfaceResult Unlock(const RectI* rect) override;
    SurfaceResult Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                      const BltFx* fx) override;
    SurfaceResult SetPalette(std::shared_ptr<Palette> palette) override;
    SurfaceResult GetPalette(std::shared_ptr<Palette>& out) override;

    // The texture on the card, sent when out of date; 0 on failure.
    GLuint Bind(SurfaceResult& result);

private:
    uint64_t mSentVersion = 0;
    std::array<uint32_t, 256> mSentPalette{};
    GLuint mTexture = 0;
};

// The memory surface behind a surface of the GL device, brought up to date.
Surface* GlUnwrap(Surface* surface);

// Converts a texture surface's pixels (any of the four formats) to ARGB
// words, row after row; the palette's entries for an 8-bit texture.
SurfaceResult GlReadTexels(Surface& texture, std::vector<uint32_t>& out, int32_t& width, int32_t& height,
                           std::array<uint32_t, 256>* paletteOut);

std::shared_ptr<Direct3D> CreateGlDirect3D(GlContext* gl);

// A program from its two shaders' sources; 0, with the context failed and
// the driver's log in the reason, where either does not compile or they do
// not link. The name says which program in the log, and a test can refuse
// it by that name.
GLuint GlLinkProgram(GlContext& gl, const char* name, const char* vertex, const char* fragment);

// Failing calls that only the GL device knows, for tests: "GlCreateContext"
// (no context can be had), "GlDrawPrimitive" (draws report success and draw
// nothing, as a broken driver would), "GlPresentProgram" (the driver refuses
// the window's present shader), "GlStateProgram" (it refuses the shader of
// every state combination from then on) and "GlFramebuffer" (no framebuffer
// made from then on is complete).
bool GlCallFails(const char* name);

} // namespace plat

#pragma once
// What the GL device's files share: the one context, the surfaces that
// keep a copy on the card, the traffic counts, shader linking and the
// window's presenter.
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
#include "platform/surface/Presenter.h"
#include "platform/surface/ScreenBackEnd.h"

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
    // The memory surface's mapping is the one: a primary in a window keeps
    // the window and the clipper there.
    RectI ToSurfaceSpace(const RectI& rect) const override { return mInner->ToSurfaceSpace(rect); }

    Surface* Inner() const { return mInner.get(); }

protected:
    std::shared_ptr<Surface> mInner;
    GlContext* mGl;
};

// Shows a picture kept on the card in a window, and swaps.
class GlCardPresenter {
public:
    virtual ~GlCardPresenter() = default;
    virtual void PresentTexture(GLuint texture, int32_t width, int32_t height) = 0;
};

// The window's GL presenter: shows the pictures memory hands it, and (as
// card) those the primary keeps on the card.
std::unique_ptr<Presenter> CreateGlPresenter(SDL_Window* window, GlContext* gl, GlCardPresenter*& card);

// Texels that crossed between memory and the card, for the device's tests
// and measurements.
void GlCountRead(uint64_t texels);
void GlCountSent(uint64_t texels);
// A texture not of the GL device's own, sent for one draw.
void GlCountForeignTextureSent(uint64_t texels);
// The primary's presents: straight from the card, or from memory.
void GlCountCardPresent();
void GlCountMemoryPresent();
// Memory the present took to convert a picture that is not 32-bit.
void GlCountConversionBuffer();

// A surface the card draws or composes: the memory surface, and a texture
// with a framebuffer on the card. Whichever side was written last is copied
// to the other only where the other one is used: a lock or a blit that
// reads or writes memory copies just the rectangle it touches while the
// card holds the picture. Blits between two of them stay on the card.
// The primary is one too, with the window's presenter: what reaches it is
// shown from the card, and its back buffer is another.
class GlTargetSurface final : public GlWrappedSurface {
public:
    GlTargetSurface(std::shared_ptr<Surface> inner, GlContext* gl, GlCardPresenter* presenter = nullptr);
    ~GlTargetSurface() override;

    SurfaceResult Lock(const RectI* rect, SurfaceDesc& out, uint32_t flags) override;
    SurfaceResult Unlock(const RectI* rect) override;
    SurfaceResult Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                      const BltFx* fx) override;
    SurfaceResult Flip(Surface* targetOverride, uint32_t flags) override;
    SurfaceResult GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>& out) override;
    SurfaceResult SetClipper(std::shared_ptr<Clipper> clipper) override;
    SurfaceResult FinishDrawing() override;

    // Before drawing on the card: the framebuffer exists and holds the
    // memory's picture. Binds it.
    SurfaceResult PrepareForDrawing();
    // After drawing on the card.
    void MarkDrawn() { mCardNewer = true; }
    // The card's picture into memory, when it is newer: all of it, or the
    // part a reader needs (in the surface's own coordinates).
    void CopyToMemory();
    // False where the card holds the picture and it could not be read (not
    // the GL thread, or GL failed).
    bool CopyRectToMemory(const RectI& rect);
    // Whether memory can be brought up to date on this thread: only the
    // thread that made the context reads the card.
    bool ReachableFromThisThread();

    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    const GlLayout& Layout() const { return mLayout; }

private:
    void SendRectToCard(const RectI& rect);
    bool BlitOnCard(const RectI* dstRect, GlTargetSurface& src, const RectI* srcRect, uint32_t flags);
    void PresentFromCard();

    int32_t mWidth = 0;
    int32_t mHeight = 0;
    GlLayout mLayout;
    GLuint mTexture = 0;
    GLuint mFramebuffer = 0;
    GlCardPresenter* mPresenter;
    bool mClipped = false;
    std::shared_ptr<GlTargetSurface> mBack;
    std::vector<uint32_t> mScratch;
    std::recursive_mutex mMutex;
    bool mCardNewer = false;
    bool mMemoryNewer = true;
};

// Any other surface of the GL device: memory alone, reading from a surface
// on the card only the part it takes.
class GlMemorySurface final : public GlWrappedSurface {
public:
    using GlWrappedSurface::GlWrappedSurface;
    SurfaceResult Lock(const RectI* rect, SurfaceDesc& out, uint32_t flags) override
    {
        return mInner->Lock(rect, out, flags);
    }
    SurfaceResult Unlock(const RectI* rect) override { return mInner->Unlock(rect); }
    SurfaceResult Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                      const BltFx* fx) override;
    uint64_t ContentVersion() const override { return mInner->ContentVersion(); }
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
    // The palette sent last and its content version (0: it cannot tell).
    const Palette* mSentPaletteObject = nullptr;
    uint64_t mSentPaletteVersion = 0;
    GLuint mTexture = 0;
};

// The memory surface behind a surface of the GL device, brought up to date
// where a reader is about to read it (null: all of it).
Surface* GlUnwrap(Surface* surface, const RectI* rect = nullptr);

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
// every state combination from then on), "GlFramebuffer" (no framebuffer
// made from then on is complete) and "GlXError" (the X server answers the
// making of the context with an error).
bool GlCallFails(const char* name);

} // namespace plat

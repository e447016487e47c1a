// The GL device's context, its surfaces and its present: memory surfaces of
// the software device with a copy on the card where drawing needs one, and
// a primary whose picture is drawn into the window and swapped.
#include "platform/sdl/GlDevice3D.h"
#include "platform/sdl/GlInternal.h"
#include "platform/sdl/SdlBackend.h"

#include "platform/WindowCommon.h"

#include <SDL_syswm.h>

#include <dlfcn.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <map>
#include <utility>

namespace plat {

// Keeps one OpenGL context for the process, gives memory surfaces a copy on the card, and draws
// the finished picture into an SDL window. GlContext::Get comes first, since windows, surfaces and
// presenters all work through the pointer it returns. A render target wraps a memory surface, and
// two flags tell which side holds the newer picture, so pixels cross over when the other side is
// needed. A presenter then draws the primary's texture, or pixels sent from memory, and swaps. The
// first GL failure is kept in the context, and surfaces and presenters check it before they touch
// the card.
bool GlCallFails(const char* name) { return Device3DCallFails(name); }

// --- the context -------------------------------------------------------------------

void PrepareGlWindowAttributes()
{
    // SDL holds these attributes globally and reads them when a window or a context is made, so
    // they are set again before each creation here. The one context is later made current on the
    // shown windows as well as on the hidden one, which needs both kinds to have matching pixel
    // formats.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    // The window receives one flat picture drawn as a single quad, so neither a depth nor a
    // stencil buffer is asked for.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
// Process-wide because an Xlib error handler is a plain function that gets no pointer of ours.
// Each armed trap sets it back to 0, so two traps must not overlap.
std::atomic<int> gXErrors{0};

// Xlib ignores the value returned. Returning at all is what matters, because the default handler
// ends the process.
int CountXError(Display*, XErrorEvent*)
{
    ++gXErrors;
    return 0;
}
#endif

// X errors while GL is set up are counted, not fatal: a display with GLX
// but no driver that loads (a remote display, a broken install) answers the
// making of a context with one, and Xlib's own handler would end the
// process.
class XErrorTrap {
public:
    // Any early return leaves mSet false. The trap then does nothing: Failed answers false and the
    // destructor puts no handler back. That is the normal case under a driver other than X11.
    XErrorTrap()
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || std::strcmp(driver, "x11") != 0)
            return;
        // SDL loads Xlib by itself; its functions are taken from there.
        mXlib = dlopen("libX11.so.6", RTLD_NOW | RTLD_NOLOAD);
        // With RTLD_NOLOAD the library is found only if it is loaded already, and nothing new is
        // brought in. A handle that is found still counts as a reference, which the destructor
        // gives back.
        if (mXlib == nullptr)
            return;
        mSetHandler = reinterpret_cast<decltype(&XSetErrorHandler)>(dlsym(mXlib, "XSetErrorHandler"));
        mSync = reinterpret_cast<decltype(&XSync)>(dlsym(mXlib, "XSync"));
        mFreePixmap = reinterpret_cast<decltype(&XFreePixmap)>(dlsym(mXlib, "XFreePixmap"));
        // Only the handler call is required. XSync and XFreePixmap may be missing, and each place
        // that uses one checks its own pointer.
        if (mSetHandler == nullptr)
            return;
        gXErrors = 0;
        mOld = mSetHandler(CountXError);
        mSet = true;
#endif
    }

    ~XErrorTrap()
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        // The old handler goes back before the library handle is closed, because mSetHandler
        // points into that library.
        if (mSet)
            mSetHandler(mOld);
        if (mXlib != nullptr)
            dlclose(mXlib);
#endif
    }

    // A request the server answers with an error, as a broken GLX answers
    // the making of a context, for tests ("GlXError").
    void Provoke(SDL_Window* window)
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        // SDL reads the version field to learn which layout of the struct the caller was built
        // with, so it has to be filled in before SDL_GetWindowWMInfo. The error provoked here
        // arrives later, and it is the sync in Failed that makes sure it has been counted.
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (mSet && mFreePixmap != nullptr && window != nullptr && SDL_GetWindowWMInfo(window, &info) &&
            info.subsystem == SDL_SYSWM_X11)
            mFreePixmap(info.info.x11.display, 1);
#else
        (void)window;
#endif
    }

    // Whether the server answered anything sent so far with an error, once
    // it has answered all of it.
    bool Failed(SDL_Window* window)
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        // Without a handler of ours nothing is counted, so no failure can be claimed.
        if (!mSet)
            return false;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        // X requests are buffered and their errors come back later. XSync sends what is waiting
        // and returns once the server has dealt with it, so CountXError has run by the time the
        // count is read. The False argument keeps queued events in place for SDL. The count covers
        // everything since the trap was armed, not this window alone.
        if (window != nullptr && mSync != nullptr && SDL_GetWindowWMInfo(window, &info) &&
            info.subsystem == SDL_SYSWM_X11)
            mSync(info.info.x11.display, False);
        return gXErrors > 0;
#else
        (void)window;
        return false;
#endif
    }

private:
#if defined(SDL_VIDEO_DRIVER_X11)
    void* mXlib = nullptr;
    decltype(&XSetErrorHandler) mSetHandler = nullptr;
    decltype(&XSync) mSync = nullptr;
    decltype(&XFreePixmap) mFreePixmap = nullptr;
    XErrorHandler mOld = nullptr;
    bool mSet = false;
#endif
};

// Guards the making of the context, so that two threads asking at once cannot both create one.
std::mutex gContextMutex;
GlContext* gContext = nullptr;  // kept for the process: SDL takes its windows down at exit
// Set before the attempt, so a failed creation is not repeated: from then on Get keeps answering
// null.
bool gContextTried = false;

} // namespace

// The first call makes the context, and the thread it runs on becomes the owner, the one thread
// allowed to make GL calls. That call therefore has to come from the thread that will draw.
GlContext* GlContext::Get()
{
    // Asked before the single attempt is used up, so a test that refuses the context does not
    // spoil it for a later call.
    if (GlCallFails("GlCreateContext"))
        return nullptr;
    std::lock_guard<std::mutex> guard(gContextMutex);
    if (!gContextTried) {
        gContextTried = true;
        auto* context = new GlContext();
        if (context->Create())
            gContext = context;
        else
            delete context;
    }
    return gContext;
}

// Either leaves a working context that is current on the hidden window, or returns false with the
// window and context it made destroyed and both pointers null again.
bool GlContext::Create()
{
    // SDL's video side must be up before the first Get. Since only one attempt is made, asking
    // earlier settles the answer as no GL for the rest of the process.
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    // These two drivers show no window on a screen, so a GL present would have nowhere to go.
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)
        return false;
    PrepareGlWindowAttributes();
    // Lives until the function returns, so errors from making the window, from making the context
    // and from the clean-up on the failure paths are all counted and not fatal.
    XErrorTrap trap;
    mHidden = SDL_CreateWindow("gl", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (mHidden == nullptr)
        return false;
    if (GlCallFails("GlXError"))
        trap.Provoke(mHidden);
    // The server may have refused something about the window although SDL returned one, so the
    // trap is asked before a context is built on it.
    mContext = trap.Failed(mHidden) ? nullptr : SDL_GL_CreateContext(mHidden);
    if (mContext == nullptr) {
        SDL_DestroyWindow(mHidden);
        mHidden = nullptr;
        return false;
    }
    // Recorded before anything calls OnOwnerThread, which compares against it.
    mOwner = std::this_thread::get_id();
    // The order of the tests matters: epoxy_gl_version asks the current context, so it may run
    // only after SDL_GL_MakeCurrent has succeeded. It returns ten times the major version plus the
    // minor, so 2.1 gives 21 and is refused, while 3.3 gives 33 and 4.6 gives 46 and both pass.
    if (SDL_GL_MakeCurrent(mHidden, mContext) != 0 || trap.Failed(mHidden) || epoxy_gl_version() < 33) {
        // Released from the thread first, because GL puts off destroying a context for as long as
        // it is current.
        SDL_GL_MakeCurrent(mHidden, nullptr);
        SDL_GL_DeleteContext(mContext);
        SDL_DestroyWindow(mHidden);
        mContext = nullptr;
        mHidden = nullptr;
        return false;
    }
    // glGetString returns null on an error, and building a std::string from null is undefined, so
    // null becomes an empty string.
    auto text = [](GLenum name) {
        const auto* s = reinterpret_cast<const char*>(glGetString(name));
        return std::string(s != nullptr ? s : "");
    };
    vendor = text(GL_VENDOR);
    renderer = text(GL_RENDERER);
    version = text(GL_VERSION);
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &maxTextureSize);
    // The driver is the library GL's calls end up in.
    Dl_info info{};
    void* entry = SDL_GL_GetProcAddress("glGetString");
    // dladdr tells which loaded file contains an address. If the lookup fails, driverPath stays
    // empty and the context is used all the same.
    if (entry != nullptr && dladdr(entry, &info) != 0 && info.dli_fname != nullptr)
        driverPath = info.dli_fname;
    // Asks that a swap does not wait for the vertical refresh. The result is not checked, so a
    // driver that refuses keeps its own pacing.
    SDL_GL_SetSwapInterval(0);
    return true;
}

// Null when there is no context, when SDL makes no window, or when the X server answered with an
// error. In the last case the half-made window is destroyed here, so the caller has nothing to
// clean up.
SDL_Window* CreateGlWindow(const char* title, int x, int y, int width, int height, uint32_t flags)
{
    if (GlContext::Get() == nullptr)
        return nullptr;
    PrepareGlWindowAttributes();
    // Armed only after Get has returned. Get may arm a trap of its own, and the two share one
    // count and one handler slot.
    XErrorTrap trap;
    SDL_Window* window = SDL_CreateWindow(title, x, y, width, height, flags | SDL_WINDOW_OPENGL);
    if (window != nullptr && trap.Failed(window)) {
        SDL_DestroyWindow(window);
        window = nullptr;
    }
    return window;
}

bool GlContext::MakeCurrent(SDL_Window* window)
{
    // A context can be current on one thread at a time, so other threads get false and must fall
    // back on memory.
    if (!OnOwnerThread())
        return false;
    if (window == nullptr) {
        // With no window asked for, any window the context is current on will do. Staying there
        // spares a switch, since framebuffer objects do not depend on the window.
        if (SDL_GL_GetCurrentContext() == mContext && SDL_GL_GetCurrentWindow() != nullptr)
            return true;
        window = mHidden;
    } else if (SDL_GL_GetCurrentContext() == mContext && SDL_GL_GetCurrentWindow() == window) {
        return true;
    }
    bool ok = SDL_GL_MakeCurrent(window, mContext) == 0;
    // A good moment to delete queued objects: the context is known to be current, and this is its
    // own thread.
    if (ok)
        CollectGarbage();
    return ok;
}

void GlContext::DeleteLater(GLuint texture, GLuint framebuffer)
{
    // Reached from surface destructors, which may run on any thread. On the owner's thread the
    // objects go at once. Elsewhere, or if the context cannot be made current, the names are
    // queued for CollectGarbage. A name of 0 means there is no such object.
    if (OnOwnerThread() && MakeCurrent()) {
        if (framebuffer != 0)
            glDeleteFramebuffers(1, &framebuffer);
        if (texture != 0)
            glDeleteTextures(1, &texture);
        return;
    }
    std::lock_guard<std::mutex> guard(mGarbageMutex);
    if (texture != 0)
        mDeadTextures.push_back(texture);
    if (framebuffer != 0)
        mDeadFramebuffers.push_back(framebuffer);
}

void GlContext::CollectGarbage()
{
    // The lists are swapped out under the lock and deleted after it is released, so a surface
    // dying on another thread does not wait for the driver.
    std::vector<GLuint> textures;
    std::vector<GLuint> framebuffers;
    {
        std::lock_guard<std::mutex> guard(mGarbageMutex);
        textures.swap(mDeadTextures);
        framebuffers.swap(mDeadFramebuffers);
    }
    // Framebuffers go before textures, so no framebuffer is left for a moment with a deleted
    // texture attached.
    if (!framebuffers.empty())
        glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
    if (!textures.empty())
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
}

void GlContext::Fail(const std::string& reason)
{
    std::lock_guard<std::mutex> guard(mFailureMutex);
    // The first reason is kept, because later failures are often only its consequences. The line
    // on stderr is for the same reason written once per failure, until ClearFailure opens the way
    // again.
    if (mFailed)
        return;
    mFailure = reason;
    mFailed = true;
    std::fprintf(stderr, "GL device failed, the software device takes over: %s\n", reason.c_str());
}

std::string GlContext::FailureReason() const
{
    // Returns a copy made under the lock, since ClearFailure may empty the string from another
    // thread.
    std::lock_guard<std::mutex> guard(mFailureMutex);
    return mFailure;
}

void GlContext::ClearFailure()
{
    std::lock_guard<std::mutex> guard(mFailureMutex);
    mFailure.clear();
    mFailed = false;
}

bool GlContext::CheckErrors(const char* where)
{
    // GL remembers errors until asked, so where names the place that noticed the error. The call
    // that caused it may be an earlier one that no check followed.
    GLenum first = glGetError();
    if (first == GL_NO_ERROR)
        return true;
    // GL keeps one flag per kind of error; all of them are cleared.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    // A GL_INVALID_OPERATION noticed while presenting reads "GL error 0x0502 presenting". Longer
    // text is cut to fit the buffer.
    char text[96];
    std::snprintf(text, sizeof(text), "GL error 0x%04X %s", static_cast<unsigned>(first), where);
    Fail(text);
    return false;
}

bool GlDeviceFailed(std::string& reason)
{
    // Looks at the context without making one, so asking about a failure has no side effect. The
    // reason is left untouched when the answer is false.
    GlContext* gl = gContext;
    if (gl == nullptr || !gl->Failed())
        return false;
    reason = gl->FailureReason();
    return true;
}

bool GlRendererIsSoftware(const std::string& renderer)
{
    std::string lower = renderer;
    // Lower case makes "Software Rasterizer" match the list below. The cast to unsigned char is
    // needed because tolower is undefined for negative values, which a plain char can hold.
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "software rasterizer", "swrast"})
        if (lower.find(name) != std::string::npos)
            return true;
    return false;
}

bool GlDeviceAvailable(std::string& description)
{
    // This question may itself create the context and so settle which thread owns it.
    GlContext* gl = GlContext::Get();
    if (gl == nullptr)
        return false;
    description = "OpenGL: " + gl->renderer;
    return true;
}

// --- surfaces ------------------------------------------------------------------------

namespace {

// Totals since the process started. They only grow, so a caller measuring one frame takes the
// difference of two readings. They are atomic because surfaces may be used from several threads.
std::atomic<uint64_t> gTexelsRead{0};
std::atomic<uint64_t> gTexelsSent{0};
std::atomic<uint64_t> gCardPresents{0};
std::atomic<uint64_t> gMemoryPresents{0};

RectI Clip(const RectI& r, int32_t width, int32_t height)
{
    // Rectangles are half-open: right and bottom lie just outside. One wholly outside the surface
    // comes back inverted, not empty at zero: {700, 10, 720, 30} on 640 x 480 gives {700, 10, 640,
    // 30}. Callers must therefore test the result with Empty before using its width or height.
    return RectI{std::max(r.left, 0), std::max(r.top, 0), std::min(r.right, width), std::min(r.bottom, height)};
}

bool Empty(const RectI& r) { return r.left >= r.right || r.top >= r.bottom; }

bool SameRect(const RectI& a, const RectI& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

uint64_t Area(const RectI& r)
{
    // The test for Empty comes first because an inverted rectangle has a negative width or height,
    // which the cast would turn into an enormous count.
    return Empty(r) ? 0 : static_cast<uint64_t>(r.right - r.left) * static_cast<uint64_t>(r.bottom - r.top);
}

} // namespace

void GlCountRead(uint64_t texels) { gTexelsRead += texels; }
void GlCountSent(uint64_t texels) { gTexelsSent += texels; }

GlTraffic GetGlTraffic()
{
    // The four counters are read one after the other, so counts made meanwhile on another thread
    // may show in some and not in others.
    GlTraffic t;
    t.texelsRead = gTexelsRead;
    t.texelsSent = gTexelsSent;
    t.cardPresents = gCardPresents;
    t.memoryPresents = gMemoryPresents;
    return t;
}

Surface* GlUnwrap(Surface* surface, const RectI* rect)
{
    // A target's memory may be behind the card, so it is brought up to date first, either whole or
    // just the rectangle about to be read. The rectangle arrives in the caller's coordinates and
    // is moved into the surface's own.
    if (auto* target = dynamic_cast<GlTargetSurface*>(surface)) {
        if (rect != nullptr)
            target->CopyRectToMemory(target->ToSurfaceSpace(*rect));
        else
            target->CopyToMemory();
        return target->Inner();
    }
    // A texture's pixels travel only from memory to the card, so its memory is current already.
    // Surfaces of other kinds, and null, are returned as they came. The returned pointer is
    // borrowed from the wrapper.
    if (auto* texture = dynamic_cast<GlTextureSurface*>(surface))
        return texture->Inner();
    return surface;
}

GlTargetSurface::GlTargetSurface(std::shared_ptr<Surface> inner, GlContext* gl, GlCardPresenter* presenter,
                                 WindowHandle pictureWindow)
    : GlWrappedSurface(std::move(inner), gl), mPresenter(presenter), mPictureWindow(pictureWindow)
{
    // No GL call is made here. The texture and framebuffer wait for the first PrepareForDrawing,
    // so a target that is never drawn on costs nothing on the card.
    SurfaceDesc desc;
    if (!SurfaceFailed(mInner->GetSurfaceDesc(desc))) {
        mWidth = desc.width;
        mHeight = desc.height;
        mLayout.Init(desc.pixelFormat);
    }
}

GlTargetSurface::~GlTargetSurface()
{
    // The last reference may be dropped on any thread, so the objects go through DeleteLater and
    // not straight to GL.
    if (mTexture != 0 || mFramebuffer != 0)
        mGl->DeleteLater(mTexture, mFramebuffer);
}

RectI GlTargetSurface::ToSurfaceSpace(const RectI& r) const
{
    // Without a picture window the rectangle is in surface coordinates already, as for back
    // buffers and a full-screen primary.
    if (mPictureWindow == nullptr)
        return r;
    // A windowed primary is addressed in screen coordinates. With the client area at (100, 50),
    // the screen rectangle {110, 60, 210, 160} becomes {10, 10, 110, 110} in the picture.
    RectI client = GetWindowSystem().GetClientRectOnScreen(mPictureWindow);
    return RectI{r.left - client.left, r.top - client.top, r.right - client.left, r.bottom - client.top};
}

bool GlTargetSurface::ReachableFromThisThread()
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // Any thread may use the surface while memory is up to date. Once the card is ahead, only the
    // owner's thread can read it back. After a failure the card's picture is given up, so memory
    // is all there is and every thread may have it.
    return !mCardNewer || mGl->Failed() || mGl->OnOwnerThread();
}

SurfaceResult GlTargetSurface::Lock(const RectI* rect, SurfaceDesc& out, uint32_t flags)
{
    // Protects the flags and the copying while this call runs. It is not held until Unlock. It is
    // recursive because the helpers called below take it again.
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (!ReachableFromThisThread())
        return DDERR_SURFACEBUSY_;
    // A read reads only its rectangle back; a write makes memory the
    // newer side, which needs all of it there.
    if (rect != nullptr && (flags & DDLOCK_READONLY_))
        CopyRectToMemory(Clip(*rect, mWidth, mHeight));
    else
        CopyToMemory();
    SurfaceResult result = mInner->Lock(rect, out, flags);
    // Set when the lock is granted, since the caller writes after this returns. What was written
    // is not tracked: a write lock on a 10 x 10 corner still makes the next PrepareForDrawing send
    // the whole surface.
    if (!SurfaceFailed(result) && !(flags & DDLOCK_READONLY_))
        mMemoryNewer = true;
    return result;
}

SurfaceResult GlTargetSurface::Unlock(const RectI* rect) { return mInner->Unlock(rect); }

SurfaceResult GlTargetSurface::FinishDrawing()
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // glFlush hands the queued commands to the driver without waiting for them to finish. With the
    // card not ahead there is nothing of ours to push.
    if (mCardNewer && !mGl->Failed() && mGl->MakeCurrent())
        glFlush();
    return DD_OK_;
}

SurfaceResult GlTargetSurface::SetClipper(std::shared_ptr<Clipper> clipper)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // BlitOnCard needs to know only whether a clipper is attached: with one, a copy reaching past
    // the edge may be cut to the surface. The clipper itself is kept by the memory surface.
    mClipped = clipper != nullptr;
    return mInner->SetClipper(std::move(clipper));
}

// False means the copy was not done here and the caller must go through memory. True means it is
// finished, also when nothing of it was visible. The caller holds the mutexes of both surfaces.
bool GlTargetSurface::BlitOnCard(const RectI* dstRect, GlTargetSurface& src, const RectI* srcRect, uint32_t flags)
{
    // A framebuffer blit has no per-pixel test, so a colour-keyed copy cannot be done this way.
    if ((flags & DDBLT_KEYSRC_) || mGl->Failed() || !mGl->OnOwnerThread())
        return false;
    RectI s = srcRect != nullptr ? src.ToSurfaceSpace(*srcRect) : RectI{0, 0, src.mWidth, src.mHeight};
    RectI d = dstRect != nullptr ? ToSurfaceSpace(*dstRect) : RectI{0, 0, mWidth, mHeight};
    // The source must lie wholly inside its surface, since reading beyond a framebuffer's edge
    // gives undefined pixels.
    if (Empty(s) || Empty(d) || !SameRect(Clip(s, src.mWidth, src.mHeight), s))
        return false;
    // Memory stretches by the card's own nearest-pixel rule, so a stretch
    // (the picture on a screen wider than it) stays on the card; cutting a
    // stretched copy to the surface would move its rounding, and goes
    // through memory.
    const bool stretched = s.right - s.left != d.right - d.left || s.bottom - s.top != d.bottom - d.top;
    RectI clip = Clip(d, mWidth, mHeight);
    if (!SameRect(clip, d)) {
        if (!mClipped || stretched)
            return false;
        // Each side of the source moves by what was cut from the same side of the destination,
        // which works because the sizes are equal here. Source {0, 0, 100, 50} to {-20, 10, 80,
        // 60} on 640 x 480 clips to {0, 10, 80, 60}, and the source becomes {20, 0, 100, 50}: 80 x
        // 50 on both sides.
        s = RectI{s.left + (clip.left - d.left), s.top + (clip.top - d.top), s.right - (d.right - clip.right),
                  s.bottom - (d.bottom - clip.bottom)};
        d = clip;
        if (Empty(d))
            return true;
    }
    // On the card every target is stored with 8 bits a channel, whatever its memory format.
    // Copying between different layouts would skip the narrowing that memory does and leave shades
    // there that the destination's own format cannot hold.
    if (!(src.mLayout.bytes == mLayout.bytes && src.mLayout.ch[0].mask == mLayout.ch[0].mask &&
          src.mLayout.ch[1].mask == mLayout.ch[1].mask && src.mLayout.ch[2].mask == mLayout.ch[2].mask))
        return false;
    // Sends either picture up if its memory is ahead, so the copy reads current pixels and the
    // uncopied part of the destination is right as well.
    if (SurfaceFailed(src.PrepareForDrawing()) || SurfaceFailed(PrepareForDrawing()))
        return false;
    // The destination's memory keeps what it had only where the copy does
    // not reach; the card is the newer side from here.
    if (mMemoryNewer)
        return false;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, src.mFramebuffer);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, mFramebuffer);
    // The scissor test cuts a framebuffer blit too, so one left on by earlier drawing would drop
    // part of the copy.
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Both surfaces number their rows the same way, so the picture is not mirrored. Were
    // kGlRowsFlipped true, rows 10 to 30 of a surface 480 high would be framebuffer rows 450 to
    // 470.
    glBlitFramebuffer(s.left, GlRowOf(s.top, s.bottom, src.mHeight), s.right,
                      GlRowOf(s.top, s.bottom, src.mHeight) + (s.bottom - s.top), d.left,
                      GlRowOf(d.top, d.bottom, mHeight), d.right, GlRowOf(d.top, d.bottom, mHeight) + (d.bottom - d.top),
                      GL_COLOR_BUFFER_BIT, GL_NEAREST);
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    if (!mGl->CheckErrors("copying on the card"))
        return false;
    mCardNewer = true;
    return true;
}

void GlTargetSurface::PresentFromCard()
{
    // Only a primary has a presenter, so for other targets this does nothing and Blt may call it
    // after every copy on the card.
    if (mPresenter != nullptr && mFramebuffer != 0 && !mGl->Failed()) {
        ++gCardPresents;
        mPresenter->PresentTexture(mTexture, mWidth, mHeight);
    }
}

SurfaceResult GlTargetSurface::Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                                   const BltFx* fx)
{
    // Tries a copy within the card first. Failing that, the memory surface does the blit, after
    // the memory of both sides has been brought up to date. The result then returns to the card,
    // either at once for the touched part or whole at the next PrepareForDrawing.
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // Null for a source of another kind and also for a blit without a source, so both take the
    // path through memory.
    auto* card = dynamic_cast<GlTargetSurface*>(src);
    // Only the GL thread reaches a picture the card holds (the cursor
    // thread draws it at the next present instead).
    if (!ReachableFromThisThread() || (card != nullptr && card != this && !card->ReachableFromThisThread()))
        return DDERR_SURFACEBUSY_;
    // A copy within one surface goes through memory, since a framebuffer blit with overlapping
    // source and destination is undefined.
    if (card != nullptr && card != this) {
        std::unique_lock<std::recursive_mutex> srcGuard(card->mMutex);
        if (BlitOnCard(dstRect, *card, srcRect, flags)) {
            PresentFromCard();
            return DD_OK_;
        }
    }
    // Where the card holds the picture, memory is brought up to date only
    // under the blit and sent back from there; a primary shows its memory,
    // so all of it comes back first.
    RectI d = dstRect != nullptr ? ToSurfaceSpace(*dstRect) : RectI{0, 0, mWidth, mHeight};
    RectI touched = Clip(d, mWidth, mHeight);
    // In the partial case the card stays the newer side throughout. A 32 x 32 blit onto a 640 x
    // 480 picture reads back 1024 texels and sends 1024, where the whole picture would be 307200
    // each way. A copy from the surface to itself is left out because its source may lie outside
    // the touched part.
    bool partial = mCardNewer && mPresenter == nullptr && src != this && !Empty(touched);
    if (partial)
        CopyRectToMemory(touched);
    else
        CopyToMemory();
    Surface* from = src == this ? mInner.get() : GlUnwrap(src, srcRect);
    if (!partial && mPresenter != nullptr)
        ++gMemoryPresents;
    // The rectangle is passed on as the caller gave it, not in the shifted form d, because the
    // memory surface expects the caller's coordinates.
    SurfaceResult result = mInner->Blt(dstRect, from, srcRect, flags, fx);
    if (!SurfaceFailed(result)) {
        if (partial)
            SendRectToCard(touched);
        else
            mMemoryNewer = true;
    }
    return result;
}

SurfaceResult GlTargetSurface::GetAttachedSurface(uint32_t caps, std::shared_ptr<Surface>& out)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // Only a primary shown through GL wraps its back buffer. Any other request goes to the memory
    // surface as it is.
    if (!(caps & DDSCAPS_BACKBUFFER_) || mPresenter == nullptr)
        return mInner->GetAttachedSurface(caps, out);
    // Wrapped once and kept, so each caller gets the same object. Its flags about which side is
    // newer then survive between calls, and Flip can recognise it by its pointer.
    if (!mBack) {
        std::shared_ptr<Surface> back;
        SurfaceResult result = mInner->GetAttachedSurface(caps, back);
        if (SurfaceFailed(result)) {
            out.reset();
            return result;
        }
        mBack = std::make_shared<GlTargetSurface>(std::move(back), mGl);
    }
    out = mBack;
    return DD_OK_;
}

SurfaceResult GlTargetSurface::Flip(Surface* targetOverride, uint32_t flags)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // The wrapped back buffer, named or implied, is handled here. Any other target goes straight
    // to the memory surface.
    if (mBack && (targetOverride == nullptr || targetOverride == mBack.get())) {
        std::unique_lock<std::recursive_mutex> backGuard(mBack->mMutex);
        // On the card a flip is a copy: the primary takes the back buffer's picture, and the back
        // buffer keeps its own.
        if (mBack->mCardNewer && BlitOnCard(nullptr, *mBack, nullptr, 0)) {
            PresentFromCard();
            return DD_OK_;
        }
        mBack->CopyToMemory();
        CopyToMemory();
        ++gMemoryPresents;
        // The memory surface knows only its own back buffer, so it is given the inner one and not
        // the wrapper.
        SurfaceResult result = mInner->Flip(mBack->Inner(), flags);
        if (!SurfaceFailed(result))
            mMemoryNewer = true;
        return result;
    }
    return mInner->Flip(targetOverride, flags);
}

// Success leaves the framebuffer bound, memory and card agreeing or the card ahead, and the
// context current. Drawing code must still call MarkDrawn afterwards, or the next Lock hands out
// the old memory picture.
SurfaceResult GlTargetSurface::PrepareForDrawing()
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    if (mGl->Failed() || !mGl->MakeCurrent())
        return DDERR_GENERIC_;
    if (mFramebuffer == 0) {
        glGenTextures(1, &mTexture);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        // No pixels are given, so the new storage is undefined until the upload below. This format
        // pair reads each 32-bit word as 0xAARRGGBB, the ARGB order used by the scratch rows.
        glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, mWidth, mHeight, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, nullptr);
        glGenFramebuffers(1, &mFramebuffer);
        glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
        glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, mTexture, 0);
        GLenum status = glCheckFramebufferStatus(GL_FRAMEBUFFER);
        if (GlCallFails("GlFramebuffer"))
            status = GL_FRAMEBUFFER_UNSUPPORTED;
        if (status != GL_FRAMEBUFFER_COMPLETE || !mGl->CheckErrors("making a framebuffer")) {
            // Not kept: a framebuffer the card cannot draw into is no target.
            glBindFramebuffer(GL_FRAMEBUFFER, 0);
            glDeleteFramebuffers(1, &mFramebuffer);
            glDeleteTextures(1, &mTexture);
            mFramebuffer = 0;
            mTexture = 0;
            char text[96];
            std::snprintf(text, sizeof(text), "framebuffer of %d x %d incomplete (status 0x%04X)", mWidth, mHeight,
                          static_cast<unsigned>(status));
            // If CheckErrors has already failed the context, Fail keeps that earlier reason and
            // this text is dropped.
            mGl->Fail(text);
            return DDERR_GENERIC_;
        }
        // Forces the first upload, without which the new texture would show undefined contents
        // wherever drawing does not reach.
        mMemoryNewer = true;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    // Overwriting the card loses nothing: a write lock and a blit through memory both read the
    // card back before they mark memory as newer.
    if (mMemoryNewer) {
        SendRectToCard(RectI{0, 0, mWidth, mHeight});
        if (mGl->Failed())
            return DDERR_GENERIC_;
        mMemoryNewer = false;
        mCardNewer = false;
    }
    return DD_OK_;
}

// Rows go up and come back in the order kGlRowsFlipped says, and the
// device's projection keeps to it. A target without alpha reads as opaque,
// as the software device reads it.
void GlTargetSurface::SendRectToCard(const RectI& r)
{
    // The context must be current already, which PrepareForDrawing or CopyRectToMemory has seen
    // to. With no framebuffer yet there is nothing to update, and the first PrepareForDrawing
    // sends everything.
    if (mFramebuffer == 0 || Empty(r) || mGl->Failed())
        return;
    SurfaceDesc desc;
    // The whole surface is locked, so the returned address is that of pixel (0, 0), and the
    // rectangle's offset is added by hand for each row.
    if (SurfaceFailed(mInner->Lock(nullptr, desc, DDLOCK_WAIT_ | DDLOCK_READONLY_)))
        return;
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    // The buffer is kept between calls to spare an allocation each time. Sending and reading back
    // share it, which the surface's mutex makes possible.
    mScratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    for (int32_t y = r.top; y < r.bottom; ++y) {
        const auto* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch +
                          static_cast<size_t>(r.left) * mLayout.bytes;
        int32_t line = kGlRowsFlipped ? r.bottom - 1 - y : y - r.top;
        uint32_t* out = mScratch.data() + static_cast<size_t>(line) * w;
        for (int32_t x = 0; x < w; ++x)
            out[x] = mLayout.ToArgb(mLayout.Load(row + static_cast<size_t>(x) * mLayout.bytes));
    }
    mInner->Unlock(nullptr);
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    // A row length of 0 means rows lie packed at the width given. It is global GL state, so each
    // transfer sets what it depends on.
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexSubImage2D(GL_TEXTURE_2D, 0, r.left, GlRowOf(r.top, r.bottom, mHeight), w, h, GL_BGRA,
                    GL_UNSIGNED_INT_8_8_8_8_REV, mScratch.data());
    GlCountSent(Area(r));
    mGl->CheckErrors("sending a target's pixels");
}

void GlTargetSurface::CopyToMemory()
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // The flag is cleared only when the whole picture has come back or the card's picture is given
    // up. If reading fails for another reason, the card stays marked as newer, so its picture is
    // not forgotten.
    if (CopyRectToMemory(RectI{0, 0, mWidth, mHeight}) || mGl->Failed())
        mCardNewer = false;
}

bool GlTargetSurface::CopyRectToMemory(const RectI& rect)
{
    std::lock_guard<std::recursive_mutex> guard(mMutex);
    // After a failure the card's picture is given up; memory keeps the last
    // one read.
    RectI r = Clip(rect, mWidth, mHeight);
    // True means memory is good for the rectangle asked for, which includes having nothing to
    // copy. mCardNewer is left alone here, because the rest of the picture may still be on the
    // card alone.
    if (!mCardNewer || Empty(r))
        return true;
    if (mGl->Failed() || !mGl->MakeCurrent())
        return false;
    const int32_t w = r.right - r.left;
    const int32_t h = r.bottom - r.top;
    mScratch.resize(static_cast<size_t>(w) * static_cast<size_t>(h));
    glBindFramebuffer(GL_FRAMEBUFFER, mFramebuffer);
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    glPixelStorei(GL_PACK_ROW_LENGTH, 0);
    // Reading back makes the program wait until the card has finished drawing, which is why
    // callers ask for as small a rectangle as they can.
    glReadPixels(r.left, GlRowOf(r.top, r.bottom, mHeight), w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                 mScratch.data());
    GlCountRead(Area(r));
    if (!mGl->CheckErrors("reading a target back"))
        return false;
    SurfaceDesc desc;
    // Locks the memory surface directly and not through this class's Lock, which would come back
    // here and would mark memory as the newer side.
    if (SurfaceFailed(mInner->Lock(nullptr, desc, DDLOCK_WAIT_)))
        return false;
    // Bits outside the channels keep what memory had there.
    uint32_t keep = ~mLayout.ChannelBits();
    for (int32_t y = r.top; y < r.bottom; ++y) {
        auto* row = static_cast<uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
        int32_t line = kGlRowsFlipped ? r.bottom - 1 - y : y - r.top;
        const uint32_t* in = mScratch.data() + static_cast<size_t>(line) * w;
        for (int32_t x = 0; x < w; ++x) {
            uint8_t* p = row + static_cast<size_t>(r.left + x) * mLayout.bytes;
            // In a 32-bit layout whose channels cover 0x00FFFFFF, keep is 0xFF000000: memory
            // 0x80112233 with 0xFF445566 from the card becomes 0x80445566.
            mLayout.Store(p, (mLayout.Load(p) & keep) | mLayout.FromArgb(in[x]));
        }
    }
    mInner->Unlock(nullptr);
    return true;
}

SurfaceResult GlMemorySurface::Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                                   const BltFx* fx)
{
    auto* card = dynamic_cast<GlTargetSurface*>(src);
    // This surface has no copy on the card, but its source may. Reading that back needs the GL
    // thread, so other threads are told the surface is busy.
    if (card != nullptr && !card->ReachableFromThisThread())
        return DDERR_SURFACEBUSY_;
    Surface* from = src == this ? mInner.get() : GlUnwrap(src, srcRect);
    return mInner->Blt(dstRect, from, srcRect, flags, fx);
}

GlTextureSurface::GlTextureSurface(std::shared_ptr<Surface> inner, GlContext* gl)
    : GlWrappedSurface(std::move(inner), gl)
{
}

GlTextureSurface::~GlTextureSurface()
{
    if (mTexture != 0)
        mGl->DeleteLater(mTexture, 0);
}

SurfaceResult GlTextureSurface::Lock(const RectI* rect, SurfaceDesc& out, uint32_t flags)
{
    // No flag is needed for writes: Bind learns of them from the memory surface's content version.
    return mInner->Lock(rect, out, flags);
}

SurfaceResult GlTextureSurface::Unlock(const RectI* rect) { return mInner->Unlock(rect); }

SurfaceResult GlTextureSurface::Blt(const RectI* dstRect, Surface* src, const RectI* srcRect, uint32_t flags,
                                    const BltFx* fx)
{
    // No rectangle is given, so a render target used as the source has its whole picture read back
    // first.
    Surface* from = src == this ? mInner.get() : GlUnwrap(src);
    return mInner->Blt(dstRect, from, srcRect, flags, fx);
}

SurfaceResult GlTextureSurface::SetPalette(std::shared_ptr<Palette> palette)
{
    return mInner->SetPalette(std::move(palette));
}
SurfaceResult GlTextureSurface::GetPalette(std::shared_ptr<Palette>& out) { return mInner->GetPalette(out); }

SurfaceResult GlReadTexels(Surface& texture, std::vector<uint32_t>& out, int32_t& width, int32_t& height,
                           std::array<uint32_t, 256>* paletteOut)
{
    SurfaceDesc desc;
    SurfaceResult result = texture.GetSurfaceDesc(desc);
    if (SurfaceFailed(result))
        return result;
    bool palettized = (desc.pixelFormat.flags & DDPF_PALETTEINDEXED8_) != 0;
    // Also stays as it is for textures without a palette, so paletteOut then gets 256 opaque black
    // entries.
    std::array<uint32_t, 256> colors;
    // Without a palette the texture reads as opaque black.
    colors.fill(0xFF000000u);
    GlLayout layout;
    if (palettized) {
        std::shared_ptr<Palette> palette;
        if (!SurfaceFailed(texture.GetPalette(palette)) && palette) {
            PaletteEntry entries[256];
            if (!SurfaceFailed(palette->GetEntries(0, 0, 256, entries))) {
                bool alpha = palette->CarriesAlpha();
                // Alpha comes from the entry's flags only when the palette carries alpha, and is
                // 255 otherwise. Red 255, green 128, blue 0 without alpha gives 0xFFFF8000.
                for (int i = 0; i < 256; ++i)
                    colors[static_cast<size_t>(i)] = (static_cast<uint32_t>(alpha ? entries[i].flags : 255u) << 24) |
                                                      (static_cast<uint32_t>(entries[i].red) << 16) |
                                                      (static_cast<uint32_t>(entries[i].green) << 8) | entries[i].blue;
            }
        }
    } else if (!layout.Init(desc.pixelFormat)) {
        return DDERR_INVALIDPIXELFORMAT_;
    }
    if (paletteOut != nullptr)
        *paletteOut = colors;
    // Fills desc again, this time with the address and pitch valid while the lock is held. The
    // pitch may be larger than a row of pixels, so rows are stepped by it and not by the width.
    result = texture.Lock(nullptr, desc, DDLOCK_WAIT_ | DDLOCK_READONLY_);
    if (SurfaceFailed(result))
        return result;
    width = desc.width;
    height = desc.height;
    out.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
    for (int32_t y = 0; y < height; ++y) {
        const auto* row = static_cast<const uint8_t*>(desc.surface) + static_cast<size_t>(y) * desc.pitch;
        uint32_t* o = out.data() + static_cast<size_t>(y) * width;
        if (palettized) {
            for (int32_t x = 0; x < width; ++x)
                o[x] = colors[row[x]];
        } else {
            for (int32_t x = 0; x < width; ++x)
                o[x] = layout.ToArgb(layout.Load(row + static_cast<size_t>(x) * layout.bytes));
        }
    }
    texture.Unlock(nullptr);
    return DD_OK_;
}

GLuint GlTextureSurface::Bind(SurfaceResult& result)
{
    // Decides whether the card's copy is current by content version and palette, and sends the
    // whole texture again if not. When it is current, the name is returned without a glBindTexture
    // call, so a caller must not rely on the texture being bound.
    result = DD_OK_;
    if (mGl->Failed()) {
        result = DDERR_GENERIC_;
        return 0;
    }
    // The memory's content version tells a write (0: it cannot tell, so the
    // pixels are sent every time).
    const uint64_t version = mInner->ContentVersion();
    SurfaceDesc desc;
    bool palettized = !SurfaceFailed(mInner->GetSurfaceDesc(desc)) && (desc.pixelFormat.flags & DDPF_PALETTEINDEXED8_);
    std::array<uint32_t, 256> palette{};
    std::vector<uint32_t> texels;
    int32_t width = 0;
    int32_t height = 0;
    std::shared_ptr<Palette> attached;
    if (palettized)
        mInner->GetPalette(attached);
    // 0 stands for no palette or one that cannot tell its version. Either way the palette is then
    // compared by its colours.
    const uint64_t paletteVersion = attached ? attached->ContentVersion() : 0;
    if (mTexture != 0 && version != 0 && version == mSentVersion) {
        if (!palettized)
            return mTexture;
        // A palette's entries change without the texture knowing; its
        // content version tells, where it keeps one.
        if (paletteVersion != 0 && attached.get() == mSentPaletteObject && paletteVersion == mSentPaletteVersion)
            return mTexture;
        // The pixels are unchanged but the palette may not be, so its colours are read and
        // compared with those last sent. If they match, the object and version are noted and the
        // next call can stop at the quick test above.
        result = GlReadTexels(*mInner, texels, width, height, &palette);
        if (SurfaceFailed(result))
            return 0;
        if (palette == mSentPalette) {
            mSentPaletteObject = attached.get();
            mSentPaletteVersion = paletteVersion;
            return mTexture;
        }
    } else {
        result = GlReadTexels(*mInner, texels, width, height, &palette);
        if (SurfaceFailed(result))
            return 0;
    }
    if (mTexture == 0) {
        glGenTextures(1, &mTexture);
        glBindTexture(GL_TEXTURE_2D, mTexture);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
        // Only level 0 is ever sent. Without this limit, a filter that uses mipmaps would find the
        // texture incomplete and sample black.
        glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    }
    glBindTexture(GL_TEXTURE_2D, mTexture);
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, texels.data());
    if (!mGl->CheckErrors("sending a texture")) {
        result = DDERR_GENERIC_;
        return 0;
    }
    GlCountSent(static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
    // This is the version read before the pixels were. A write that came in between leaves the
    // surface at a higher one, so the next call sees a mismatch and sends again.
    mSentVersion = version;
    mSentPalette = palette;
    mSentPaletteObject = attached.get();
    mSentPaletteVersion = paletteVersion;
    return mTexture;
}

// --- the present ---------------------------------------------------------------------

namespace {

// The driver's log of a shader or program, on one line.
std::string InfoLog(GLuint object, bool program)
{
    GLint length = 0;
    if (program)
        glGetProgramiv(object, GL_INFO_LOG_LENGTH, &length);
    else
        glGetShaderiv(object, GL_INFO_LOG_LENGTH, &length);
    // The length GL reports includes the closing zero. It is clamped so that a negative or huge
    // answer from a driver cannot ask for a senseless allocation.
    std::string log(static_cast<size_t>(std::clamp(length, 0, 4096)), '\0');
    GLsizei got = 0;
    if (!log.empty()) {
        if (program)
            glGetProgramInfoLog(object, static_cast<GLsizei>(log.size()), &got, log.data());
        else
            glGetShaderInfoLog(object, static_cast<GLsizei>(log.size()), &got, log.data());
    }
    // got leaves out the closing zero. For the log "error" with a line end, length is 7 and got is
    // 6. The line end then becomes a space and is trimmed, leaving "error".
    log.resize(static_cast<size_t>(std::clamp<GLsizei>(got, 0, static_cast<GLsizei>(log.size()))));
    for (char& c : log)
        if (c == '\n' || c == '\r')
            c = ' ';
    while (!log.empty() && log.back() == ' ')
        log.pop_back();
    return log.empty() ? "no log" : log;
}

// 0 with the driver's log in error where the shader does not compile.
GLuint CompileShader(GLenum kind, const char* source, std::string& error)
{
    GLuint shader = glCreateShader(kind);
    if (shader == 0) {
        error = "no shader object";
        return 0;
    }
    glShaderSource(shader, 1, &source, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok) {
        // The log has to be read before the shader is deleted.
        error = std::string(kind == GL_VERTEX_SHADER ? "vertex" : "fragment") + " shader: " + InfoLog(shader, false);
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}

} // namespace

GLuint GlLinkProgram(GlContext& gl, const char* name, const char* vertex, const char* fragment)
{
    std::string error;
    GLuint program = 0;
    if (GlCallFails(name)) {
        error = "refused for a test";
    } else {
        GLuint vs = CompileShader(GL_VERTEX_SHADER, vertex, error);
        // Compiled only when the vertex shader was accepted, so error holds the first refusal and
        // is not overwritten by a second.
        GLuint fs = vs != 0 ? CompileShader(GL_FRAGMENT_SHADER, fragment, error) : 0;
        if (vs != 0 && fs != 0) {
            program = glCreateProgram();
            glAttachShader(program, vs);
            glAttachShader(program, fs);
            glLinkProgram(program);
            GLint ok = 0;
            glGetProgramiv(program, GL_LINK_STATUS, &ok);
            if (!ok) {
                error = "link: " + InfoLog(program, true);
                glDeleteProgram(program);
                program = 0;
            }
        }
        // The shaders are not needed once linking is over. GL keeps one that is still attached
        // until its program is deleted, so this is right after a successful link too.
        if (vs != 0)
            glDeleteShader(vs);
        if (fs != 0)
            glDeleteShader(fs);
    }
    if (program == 0)
        gl.Fail(std::string(name) + " refused: " + error);
    else if (!gl.CheckErrors(name)) {
        // The program linked, but GL reported an error on the way. CheckErrors has failed the
        // context, so the program is given up and callers see the same 0 as for a refusal.
        glDeleteProgram(program);
        program = 0;
    }
    return program;
}

namespace {

// Needs no vertex buffer: the vertex number picks a corner, and four of them in a strip make the
// quad. Corner (0, 0) goes to (-1, 1), the window's top left, and (1, 1) to (1, -1), the bottom
// right, so the texture's first row appears at the top.
const char* const kPresentVertex = R"(#version 330 core
const vec2 kCorners[4] = vec2[4](vec2(0.0, 0.0), vec2(1.0, 0.0), vec2(0.0, 1.0), vec2(1.0, 1.0));
out vec2 vUv;
void main()
{
    vec2 c = kCorners[gl_VertexID];
    vUv = vec2(c.x, c.y);
    gl_Position = vec4(c.x * 2.0 - 1.0, 1.0 - c.y * 2.0, 0.0, 1.0);
}
)";

// Alpha is written as 1.0 whatever the texture holds, so a desktop that blends windows cannot show
// through the picture.
const char* const kPresentFragment = R"(#version 330 core
uniform sampler2D uPicture;
in vec2 vUv;
out vec4 fragColor;
void main() { fragColor = vec4(texture(uPicture, vUv).rgb, 1.0); }
)";

class GlPresenter;
std::mutex gPresentersMutex;
// Lets ReadGlWindowPixels find the presenter of a window. The pointers are not owned: each
// presenter enters itself when made and takes itself out when destroyed.
std::map<SDL_Window*, GlPresenter*> gPresenters;

// Shows the primary's picture in the window, scaled with its aspect kept
// and black borders, nearest pixel, as the SDL renderer's logical size
// shows it; then swaps.
class GlPresenter final : public Presenter, public GlCardPresenter {
public:
    GlPresenter(SDL_Window* window, GlContext* gl) : mWindow(window), mGl(gl)
    {
        std::lock_guard<std::mutex> guard(gPresentersMutex);
        // A second presenter for the same window takes the entry over from the first.
        gPresenters[mWindow] = this;
    }

    ~GlPresenter() override
    {
        {
            std::lock_guard<std::mutex> guard(gPresentersMutex);
            auto it = gPresenters.find(mWindow);
            // Erases only its own entry. When a new presenter is made before the old one goes, the
            // old one must not remove its successor.
            if (it != gPresenters.end() && it->second == this)
                gPresenters.erase(it);
        }
        // DeleteLater takes textures and framebuffers only, so the program and the vertex array
        // are deleted here, where the context can be made current.
        if (mGl->OnOwnerThread() && mGl->MakeCurrent()) {
            if (mProgram != 0)
                glDeleteProgram(mProgram);
            if (mArray != 0)
                glDeleteVertexArrays(1, &mArray);
        }
        if (mTexture != 0)
            mGl->DeleteLater(mTexture, 0);
    }

    void Present(const uint8_t* pixels, int32_t pitch, int32_t width, int32_t height,
                 const PixelFormat& format) override
    {
        if (!MakeOnce())
            return;
        GlLayout layout;
        if (!layout.Init(format))
            return;
        glBindTexture(GL_TEXTURE_2D, mTexture);
        // Such pixels already have the layout the upload format expects and go up straight from
        // memory. GL counts the row length in pixels, hence the pitch must divide by 4: a pitch of
        // 2600 bytes is 650 pixels, so a picture 640 wide has 10 skipped on each row.
        bool argb32 = layout.bytes == 4 && layout.ch[0].mask == 0xFFu && layout.ch[1].mask == 0xFF00u &&
                      layout.ch[2].mask == 0xFF0000u && pitch % 4 == 0;
        if (argb32) {
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glPixelStorei(GL_UNPACK_ROW_LENGTH, pitch / 4);
            // New storage is made only when the size changes. Otherwise the existing texture is
            // overwritten in place.
            if (width != mTextureWidth || height != mTextureHeight)
                glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                             pixels);
            else
                glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, pixels);
            // Put back because the setting is global: the converting path below uploads packed
            // rows and does not set it itself.
            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
        } else {
            std::vector<uint32_t> argb(static_cast<size_t>(width) * static_cast<size_t>(height));
            for (int32_t y = 0; y < height; ++y)
                for (int32_t x = 0; x < width; ++x)
                    argb[static_cast<size_t>(y) * width + x] =
                        layout.ToArgb(layout.Load(pixels + static_cast<size_t>(y) * pitch +
                                                  static_cast<size_t>(x) * layout.bytes));
            glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
            glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, width, height, 0, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV,
                         argb.data());
        }
        mTextureWidth = width;
        mTextureHeight = height;
        GlCountSent(static_cast<uint64_t>(width) * static_cast<uint64_t>(height));
        Show(mTexture, width, height);
    }

    // The picture the primary keeps on the card, drawn straight from there.
    void PresentTexture(GLuint texture, int32_t width, int32_t height) override
    {
        if (!MakeOnce())
            return;
        Show(texture, width, height);
    }

    // The last picture drawn again into the back buffer and read from there:
    // what a swap leaves in the back buffer is undefined.
    bool Read(PresentedFrame& out)
    {
        // Before the first successful present there is no picture to draw again.
        if (!mPresented || !mGl->OnOwnerThread() || !mGl->MakeCurrent(mWindow))
            return false;
        int w = 0;
        int h = 0;
        Draw(&w, &h);
        std::vector<uint8_t> pixels(static_cast<size_t>(w) * static_cast<size_t>(h) * 4u);
        std::vector<uint8_t> rows(pixels.size());
        glPixelStorei(GL_PACK_ALIGNMENT, 4);
        glPixelStorei(GL_PACK_ROW_LENGTH, 0);
        glReadPixels(0, 0, w, h, GL_BGRA, GL_UNSIGNED_INT_8_8_8_8_REV, rows.data());
        size_t rowBytes = static_cast<size_t>(w) * 4u;
        // glReadPixels starts at the bottom row and the frame wants the top row first. With h at
        // 480, row 0 is taken from row 479.
        for (int y = 0; y < h; ++y)
            std::memcpy(pixels.data() + static_cast<size_t>(y) * rowBytes,
                        rows.data() + static_cast<size_t>(h - 1 - y) * rowBytes, rowBytes);
        out.TakeWindowPixels(w, h, std::move(pixels));
        return true;
    }

private:
    // The program and the present's own texture, made once: a program the
    // driver refused is not asked for again. False when nothing can be shown.
    bool MakeOnce()
    {
        if (!mGl->OnOwnerThread() || mGl->Failed() || !mGl->MakeCurrent(mWindow))
            return false;
        if (!mMade) {
            // Made once: a program the driver refused is not asked for again.
            mMade = true;
            mProgram = GlLinkProgram(*mGl, "GlPresentProgram", kPresentVertex, kPresentFragment);
            if (mProgram == 0)
                return false;
            mPictureUniform = glGetUniformLocation(mProgram, "uPicture");
            glGenVertexArrays(1, &mArray);
            glGenTextures(1, &mTexture);
            glBindTexture(GL_TEXTURE_2D, mTexture);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_NEAREST);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        }
        // Stays false for good once the program was refused, even after the context's failure is
        // cleared. A new presenter is needed to try again.
        return mProgram != 0;
    }

    void Show(GLuint texture, int32_t width, int32_t height)
    {
        // The window is told of the picture's size only when it changes, not at every frame.
        if (width != mWidth || height != mHeight)
            SetWindowPictureSize(mWindow, width, height);
        mWidth = width;
        mHeight = height;
        mShown = texture;
        Draw();
        // After an error the swap is skipped, so a picture that may be damaged is not shown. The
        // error is on record in the context by then.
        if (!mGl->CheckErrors("presenting"))
            return;
        SDL_GL_SwapWindow(mWindow);
        mPresented = true;
    }

    void Draw(int* drawableWidth = nullptr, int* drawableHeight = nullptr)
    {
        int w = 0;
        int h = 0;
        // The drawable's size is in pixels and can differ from the window's own size on a
        // high-density display. The viewport and glReadPixels need pixels.
        SDL_GL_GetDrawableSize(mWindow, &w, &h);
        if (drawableWidth != nullptr) {
            *drawableWidth = w;
            *drawableHeight = h;
        }
        glBindFramebuffer(GL_FRAMEBUFFER, 0);
        // The scissor and the colour mask limit glClear as well as drawing, and blending would mix
        // the picture with old contents. Game drawing shares this context and may have left any of
        // them set.
        glDisable(GL_SCISSOR_TEST);
        glDisable(GL_BLEND);
        glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
        glViewport(0, 0, w, h);
        // False for a minimised or empty window, or a picture without size. The window is then
        // just cleared, and LetterboxRect is not asked about a zero size.
        const bool picture = mWidth > 0 && mHeight > 0 && w > 0 && h > 0;
        const PictureRect shown = picture ? LetterboxRect(w, h, mWidth, mHeight) : PictureRect{};
        // Bars only where the picture leaves some: a GL on the processor
        // pays a whole-window pass for every clear.
        if (!picture || shown.x != 0 || shown.y != 0 || shown.width != w || shown.height != h) {
            // glClear ignores the viewport, so the bars are covered as well. A 640 x 480 picture
            // needs this in a 1920 x 1080 window, where bars remain at the sides, but not in one
            // of 1280 x 960, which it fills.
            glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
            glClear(GL_COLOR_BUFFER_BIT);
        }
        if (!picture)
            return;
        glViewport(shown.x, shown.y, shown.width, shown.height);
        glUseProgram(mProgram);
        glActiveTexture(GL_TEXTURE0);
        glBindTexture(GL_TEXTURE_2D, mShown);
        glUniform1i(mPictureUniform, 0);
        // The core profile draws nothing without a vertex array bound. This one stays empty, since
        // the shader makes its corners itself.
        glBindVertexArray(mArray);
        glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
        glBindVertexArray(0);
    }

    SDL_Window* mWindow;
    GlContext* mGl;
    bool mMade = false;
    GLuint mProgram = 0;
    GLint mPictureUniform = -1;
    GLuint mArray = 0;
    GLuint mTexture = 0;
    int32_t mTextureWidth = 0;
    int32_t mTextureHeight = 0;
    GLuint mShown = 0;  // the texture the picture was shown from last
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mPresented = false;
};

SDL_Window* NativeWindowOf(WindowHandle window)
{
    // The window is checked with the window system before native is read, so a handle whose window
    // has gone yields null.
    if (window == nullptr || !GetWindowSystem().IsWindow(window))
        return nullptr;
    return static_cast<SDL_Window*>(window->native);
}

// The SDL screen with the GL present in place of the SDL renderer's.
class GlScreen final : public ScreenBackEnd {
public:
    GlScreen(std::shared_ptr<ScreenBackEnd> screen, GlContext* gl) : mScreen(std::move(screen)), mGl(gl) {}

    PixelFormat DesktopFormat() const override { return mScreen->DesktopFormat(); }
    std::unique_ptr<Presenter> CreatePresenter(WindowHandle window) override
    {
        SDL_Window* native = NativeWindowOf(window);
        // A window made without the OpenGL flag cannot take the context, so the wrapped screen
        // presents there. mLastPresenter is not set in that case, which tells CreateSurface to
        // leave the primary unwrapped.
        if (native == nullptr || !(SDL_GetWindowFlags(native) & SDL_WINDOW_OPENGL))
            return mScreen->CreatePresenter(window);
        auto presenter = std::make_unique<GlPresenter>(native, mGl);
        // Borrowed: the returned unique_ptr owns the presenter. The pointer is meant to be
        // collected by TakeLastPresenter right after the primary is made.
        mLastPresenter = presenter.get();
        return presenter;
    }
    // The GL presenter made for the primary just made, if it was one.
    GlCardPresenter* TakeLastPresenter() { return std::exchange(mLastPresenter, nullptr); }
    SurfaceResult ApplyDisplayMode(WindowHandle window, int32_t width, int32_t height, int32_t bitsPerPixel) override
    {
        return mScreen->ApplyDisplayMode(window, width, height, bitsPerPixel);
    }
    void RestoreDisplayMode(WindowHandle window) override { mScreen->RestoreDisplayMode(window); }
    SurfaceResult MonitorFrequency(WindowHandle window, uint32_t& hertz) override
    {
        return mScreen->MonitorFrequency(window, hertz);
    }

private:
    std::shared_ptr<ScreenBackEnd> mScreen;
    GlContext* mGl;
    GlCardPresenter* mLastPresenter = nullptr;
};

// The software device's surfaces, with render targets and textures kept on
// the card too, and the GL device as its 3-D side.
class GlSurfaceDevice final : public SurfaceDevice, public std::enable_shared_from_this<GlSurfaceDevice> {
public:
    GlSurfaceDevice(std::shared_ptr<SurfaceDevice> inner, std::shared_ptr<GlScreen> screen, GlContext* gl)
        : mInner(std::move(inner)), mScreen(std::move(screen)), mGl(gl)
    {
    }

    bool HardwareFailed(std::string& reason) override
    {
        if (!mGl->Failed())
            return false;
        reason = mGl->FailureReason();
        return true;
    }

    SurfaceResult QueryInterface(DeviceInterface, std::shared_ptr<SurfaceDevice>& out) override
    {
        out = shared_from_this();
        return DD_OK_;
    }
    SurfaceResult SetCooperativeLevel(WindowHandle window, uint32_t flags) override
    {
        SurfaceResult result = mInner->SetCooperativeLevel(window, flags);
        // Remembered only when the inner device accepted it. CreateSurface reads both values when
        // it makes the primary, so the level has to be set before that.
        if (!SurfaceFailed(result)) {
            mWindow = window;
            mExclusive = (flags & DDSCL_EXCLUSIVE_) != 0;
        }
        return result;
    }
    SurfaceResult SetDisplayMode(int32_t width, int32_t height, int32_t bitsPerPixel) override
    {
        return mInner->SetDisplayMode(width, height, bitsPerPixel);
    }
    SurfaceResult RestoreDisplayMode() override { return mInner->RestoreDisplayMode(); }

    SurfaceResult CreateSurface(const SurfaceDesc& desc, std::shared_ptr<Surface>& out) override
    {
        // The inner device makes the memory surface, and the caps pick its wrapper, first match
        // first: primary, then 3-D or video memory, then texture, then plain memory. A texture
        // that also asks for video memory therefore becomes a render target.
        std::shared_ptr<Surface> made;
        // Drops any presenter left from earlier, so the one taken after the call can only belong
        // to this surface.
        mScreen->TakeLastPresenter();
        SurfaceResult result = mInner->CreateSurface(desc, made);
        GlCardPresenter* presenter = mScreen->TakeLastPresenter();
        if (SurfaceFailed(result) || !made) {
            out = std::move(made);
            return result;
        }
        // The primary keeps its picture on the card where the window shows
        // it through GL, as do the surfaces the frame is drawn and composed
        // in; other surfaces read from those only the part they take.
        if (desc.caps & DDSCAPS_PRIMARYSURFACE_) {
            // In exclusive mode no window is passed, and blits to the primary are then in surface
            // coordinates. Otherwise they are on-screen coordinates, which ToSurfaceSpace shifts
            // by the window's client area.
            if (presenter != nullptr)
                out = std::make_shared<GlTargetSurface>(std::move(made), mGl, presenter,
                                                        mExclusive ? nullptr : mWindow);
            else
                out = std::move(made);
        } else if (desc.caps & (DDSCAPS_3DDEVICE_ | DDSCAPS_VIDEOMEMORY_))
            out = std::make_shared<GlTargetSurface>(std::move(made), mGl);
        else if (desc.caps & DDSCAPS_TEXTURE_)
            out = std::make_shared<GlTextureSurface>(std::move(made), mGl);
        else
            out = std::make_shared<GlMemorySurface>(std::move(made), mGl);
        return result;
    }

    SurfaceResult CreateClipper(uint32_t flags, std::shared_ptr<Clipper>& out) override
    {
        return mInner->CreateClipper(flags, out);
    }
    SurfaceResult GetMonitorFrequency(uint32_t& hertz) override { return mInner->GetMonitorFrequency(hertz); }
    SurfaceResult FlipToGDISurface() override { return mInner->FlipToGDISurface(); }
    SurfaceResult GetAvailableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) override
    {
        return mInner->GetAvailableVidMem(caps, total, free);
    }

    // The card as its driver names itself; the identifier follows the
    // driver's strings, so another card or driver is tested anew.
    SurfaceResult GetDeviceIdentifier(DeviceIdentifier& out, uint32_t) override
    {
        out.driver = mGl->driverPath;
        out.description = "OpenGL: " + mGl->renderer;
        // The separators keep the parts apart: "ab" with "c" and "a" with "bc" would otherwise
        // join to the same text.
        std::string identity = mGl->vendor + "|" + mGl->renderer + "|" + mGl->version;
        uint64_t a = 1469598103934665603ull;
        uint64_t b = 1099511628211ull;
        // Two different running mixes of the same bytes fill the two halves of the identifier.
        // Nothing else goes in, so the same strings give the same identifier at every start.
        // Changing a constant here changes the identifier of every card.
        for (unsigned char c : identity) {
            a = (a ^ c) * 1099511628211ull;
            b = (b + c) * 6364136223846793005ull + 1442695040888963407ull;
        }
        std::memcpy(out.guid, &a, 8);
        std::memcpy(out.guid + 8, &b, 8);
        return DD_OK_;
    }

    SurfaceResult CreatePalette(uint32_t caps, const PaletteEntry* entries, std::shared_ptr<Palette>& out) override
    {
        // Cleared first, so a refused call leaves the caller with null and not with an older
        // palette.
        out.reset();
        if (Device3DCallFails("CreatePalette"))
            return DDERR_GENERIC_;
        out = CreateMemoryPalette(caps, entries);
        return DD_OK_;
    }

    SurfaceResult GetDirect3D(std::shared_ptr<Direct3D>& out) override
    {
        out.reset();
        if (Device3DCallFails("QueryDirect3D"))
            return DDERR_GENERIC_;
        out = CreateGlDirect3D(mGl);
        return DD_OK_;
    }

private:
    std::shared_ptr<SurfaceDevice> mInner;
    std::shared_ptr<GlScreen> mScreen;
    GlContext* mGl;
    WindowHandle mWindow = nullptr;
    bool mExclusive = false;
};

} // namespace

std::shared_ptr<SurfaceDevice> CreateGlSurfaceDevice(std::shared_ptr<ScreenBackEnd> screen)
{
    GlContext* gl = GlContext::Get();
    // Without a context there is no GL device, and the caller has to use another one.
    if (gl == nullptr)
        return nullptr;
    gl->ClearFailure();
    auto glScreen = std::make_shared<GlScreen>(std::move(screen), gl);
    // The same screen goes to both. The software device asks it for a presenter while making a
    // primary, and the GL device then collects that presenter from it.
    return std::make_shared<GlSurfaceDevice>(CreateSoftwareDevice(glScreen), glScreen, gl);
}

bool ReadGlWindowPixels(SDL_Window* window, PresentedFrame& out)
{
    GlPresenter* presenter = nullptr;
    {
        std::lock_guard<std::mutex> guard(gPresentersMutex);
        auto it = gPresenters.find(window);
        if (it != gPresenters.end())
            presenter = it->second;
    }
    // False when the window has no GL presenter, or when that presenter cannot draw its last
    // picture again.
    return presenter != nullptr && presenter->Read(out);
}

} // namespace plat

// The GL device's one context, made on a hidden window of its own, and the
// trap that turns X errors during GL set-up into failures instead of the
// end of the process.
#include "platform/gl/GlDevice3D.h"
#include "platform/gl/GlInternal.h"
#include "platform/device3d/Device3DTestHooks.h"
#include "platform/system/LeakCheckPause.h"

#include <SDL_syswm.h>

#include <dlfcn.h>

#include "platform/sdl/x11/Xlib.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace plat {

bool GlCallFails(const char* name) { return Device3DCallFails(name); }

// --- the context -------------------------------------------------------------------

void PrepareGlWindowAttributes()
{
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
}

namespace {

#if defined(SDL_VIDEO_DRIVER_X11)
std::atomic<int> gXErrors{0};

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
    XErrorTrap()
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        const char* driver = SDL_GetCurrentVideoDriver();
        if (driver == nullptr || std::strcmp(driver, "x11") != 0)
            return;
        mXlib = SdlXlib();
        if (mXlib == nullptr || mXlib->setErrorHandler == nullptr)
            return;
        gXErrors = 0;
        mOld = mXlib->setErrorHandler(CountXError);
        mSet = true;
#endif
    }

    ~XErrorTrap()
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (mSet)
            mXlib->setErrorHandler(mOld);
#endif
    }

    // A request the server answers with an error, as a broken GLX answers
    // the making of a context, for tests ("GlXError").
    void Provoke(SDL_Window* window)
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (mSet && mXlib->freePixmap != nullptr && window != nullptr && SDL_GetWindowWMInfo(window, &info) &&
            info.subsystem == SDL_SYSWM_X11)
            mXlib->freePixmap(info.info.x11.display, 1);
#else
        (void)window;
#endif
    }

    // Whether the server answered anything sent so far with an error, once
    // it has answered all of it.
    bool Failed(SDL_Window* window)
    {
#if defined(SDL_VIDEO_DRIVER_X11)
        if (!mSet)
            return false;
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        if (window != nullptr && mXlib->sync != nullptr && SDL_GetWindowWMInfo(window, &info) &&
            info.subsystem == SDL_SYSWM_X11)
            mXlib->sync(info.info.x11.display, False);
        return gXErrors > 0;
#else
        (void)window;
        return false;
#endif
    }

private:
#if defined(SDL_VIDEO_DRIVER_X11)
    const XlibCalls* mXlib = nullptr;
    XErrorHandler mOld = nullptr;
    bool mSet = false;
#endif
};

std::mutex gContextMutex;
GlContext* gContext = nullptr;  // kept for the process: SDL takes its windows down at exit
bool gContextTried = false;

} // namespace

GlContext* GlContext::Get()
{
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

bool GlContext::Create()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return false;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (driver == nullptr || std::strcmp(driver, "dummy") == 0 || std::strcmp(driver, "offscreen") == 0)
        return false;
    PrepareGlWindowAttributes();
    XErrorTrap trap;
    // Mesa's DRI driver sets itself up for the display once per process as
    // SDL loads GL (the driver's screen, made when SDL first asks for a
    // visual), and reads its options there: each string option given in
    // the environment (force_gl_renderer, as the tests give it) takes the
    // place of the copy of its default without freeing it, one byte an
    // option. The driver is stripped: a suppression could name only its
    // file, which every leak through it shares, our contexts' and
    // textures' among them. The leak check passes over that set-up alone
    // and watches everything made after it; the window holds the library
    // from there on, as it would have had it loaded itself.
    const bool loaded = [] {
        LeakCheckPause driversOwn;
        return SDL_GL_LoadLibrary(nullptr) == 0;
    }();
    mHidden = SDL_CreateWindow("gl", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (loaded)
        SDL_GL_UnloadLibrary();
    if (mHidden == nullptr)
        return false;
    if (GlCallFails("GlXError"))
        trap.Provoke(mHidden);
    mContext = trap.Failed(mHidden) ? nullptr : SDL_GL_CreateContext(mHidden);
    if (mContext == nullptr) {
        SDL_DestroyWindow(mHidden);
        mHidden = nullptr;
        return false;
    }
    mOwner = std::this_thread::get_id();
    if (SDL_GL_MakeCurrent(mHidden, mContext) != 0 || trap.Failed(mHidden) || epoxy_gl_version() < 33) {
        SDL_GL_MakeCurrent(mHidden, nullptr);
        SDL_GL_DeleteContext(mContext);
        SDL_DestroyWindow(mHidden);
        mContext = nullptr;
        mHidden = nullptr;
        return false;
    }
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
    if (entry != nullptr && dladdr(entry, &info) != 0 && info.dli_fname != nullptr)
        driverPath = info.dli_fname;
    SDL_GL_SetSwapInterval(0);
    return true;
}

SDL_Window* CreateGlWindow(const char* title, int x, int y, int width, int height, uint32_t flags)
{
    if (GlContext::Get() == nullptr)
        return nullptr;
    PrepareGlWindowAttributes();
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
    if (!OnOwnerThread())
        return false;
    if (window == nullptr) {
        if (SDL_GL_GetCurrentContext() == mContext && SDL_GL_GetCurrentWindow() != nullptr)
            return true;
        window = mHidden;
    } else if (SDL_GL_GetCurrentContext() == mContext && SDL_GL_GetCurrentWindow() == window) {
        return true;
    }
    bool ok = SDL_GL_MakeCurrent(window, mContext) == 0;
    if (ok)
        CollectGarbage();
    return ok;
}

void GlContext::DeleteLater(GLuint texture, GLuint framebuffer)
{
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
    std::vector<GLuint> textures;
    std::vector<GLuint> framebuffers;
    {
        std::lock_guard<std::mutex> guard(mGarbageMutex);
        textures.swap(mDeadTextures);
        framebuffers.swap(mDeadFramebuffers);
    }
    if (!framebuffers.empty())
        glDeleteFramebuffers(static_cast<GLsizei>(framebuffers.size()), framebuffers.data());
    if (!textures.empty())
        glDeleteTextures(static_cast<GLsizei>(textures.size()), textures.data());
}

void GlContext::Fail(const std::string& reason)
{
    std::lock_guard<std::mutex> guard(mFailureMutex);
    if (mFailed)
        return;
    mFailure = reason;
    mFailed = true;
    std::fprintf(stderr, "GL device failed, the software device takes over: %s\n", reason.c_str());
}

std::string GlContext::FailureReason() const
{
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
    GLenum first = glGetError();
    if (first == GL_NO_ERROR)
        return true;
    // GL keeps one flag per kind of error; all of them are cleared.
    for (int i = 0; i < 16 && glGetError() != GL_NO_ERROR; ++i) {
    }
    char text[96];
    std::snprintf(text, sizeof(text), "GL error 0x%04X %s", static_cast<unsigned>(first), where);
    Fail(text);
    return false;
}

bool GlDeviceFailed(std::string& reason)
{
    GlContext* gl = gContext;
    if (gl == nullptr || !gl->Failed())
        return false;
    reason = gl->FailureReason();
    return true;
}

bool GlRendererIsSoftware(const std::string& renderer)
{
    std::string lower = renderer;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (const char* name : {"llvmpipe", "softpipe", "software rasterizer", "swrast"})
        if (lower.find(name) != std::string::npos)
            return true;
    return false;
}

bool GlDeviceAvailable(std::string& description)
{
    GlContext* gl = GlContext::Get();
    if (gl == nullptr)
        return false;
    description = "OpenGL: " + gl->renderer;
    return true;
}

} // namespace plat

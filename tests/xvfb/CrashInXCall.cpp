// A program that faults inside an X call of the connection its windows use,
// as a driver that faults in its X or GL calls on the main thread does: its
// X error handler faults while Xlib holds the display for it. It shows a
// main window of the application object, waits for a byte on its standard
// input, then faults. Its crash report is shown by the program named as its
// only argument (the game, started in its report-only mode). The real-window
// crash test starts it.
#include "core/app/ZestAppBase.h"
#include "core/crash/CrashCatcher.h"
#include "platform/Backend.h"
#include "platform/sdl/SdlWindowSystem.h"
#include "platform/window/Window.h"

#include <cerrno>
#include <cstdlib>

#include <sys/mman.h>
#include <unistd.h>

// Last: Xlib's macros (None, True) would meet the game's names.
#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xlib.h>

namespace {

__attribute__((noinline)) void WriteThroughAProtectedPage()
{
    void* page = mmap(nullptr, 4096, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    *static_cast<volatile int*>(page) = 1;
}

int FaultInsideTheErrorHandler(Display*, XErrorEvent*)
{
    WriteThroughAProtectedPage();
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2)
        return 2;
    unsetenv("SDL_VIDEODRIVER");
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    if (!Zest::InstallCrashCatcher())
        return 3;
    Zest::SetCrashReportProgram(argv[1]);
    if (plat::GetBackend().headless)
        return 4;

    auto* app = new Zest::ZestAppBase();
    plat::WindowSystem& windows = plat::GetWindowSystem();
    plat::WindowDesc desc;
    desc.className = "MainWindow";
    desc.title = "Crashing inside X";
    desc.style = plat::WS_CAPTION_;
    desc.x = 100;
    desc.y = 100;
    desc.width = 320;
    desc.height = 240;
    app->mHWnd = windows.CreateWindow(desc);
    if (app->mHWnd == nullptr)
        return 5;
    windows.ShowWindow(app->mHWnd, plat::SW_SHOW_);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    SDL_Window* native = plat::SdlMainWindow();
    if (native == nullptr || !SDL_GetWindowWMInfo(native, &info) || info.subsystem != SDL_SYSWM_X11)
        return 6;
    Display* display = info.info.x11.display;

    char go = 0;
    while (read(STDIN_FILENO, &go, 1) < 0 && errno == EINTR) {
    }
    XSetErrorHandler(&FaultInsideTheErrorHandler);
    // No window has the number 0: the server answers with an error.
    XMapWindow(display, 0);
    XSync(display, False);
    return 7;
}

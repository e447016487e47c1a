// The SDL back end's table: real windows, the desktop's clipboard, cursors
// and opener, surfaces shown in SDL windows and SDL audio.
#include "platform/sdl/SdlBackend.h"
#include "platform/sdl/SdlBoxes.h"
#include "platform/sdl/SdlNewerCalls.h"
#include "platform/sdl/x11/XOwnership.h"
#include "platform/sdl/x11/XServerProbe.h"

#include "platform/audio/AudioMixer.h"
#include "platform/Backend.h"
#include "platform/window/Clipboard.h"
#include "platform/window/Cursor.h"
#include "platform/gl/ShaderCacheSpace.h"
#include "platform/system/Shell.h"
#include "platform/surface/Surface.h"
#include "platform/window/Window.h"

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <strings.h>
#include <thread>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace plat {

bool IsHeadlessVideoDriver(const char* driver)
{
    return driver && (strcasecmp(driver, "dummy") == 0 || strcasecmp(driver, "offscreen") == 0);
}

int InitSdlVideo()
{
    // A window's pixels are the display's own, never a texture of a GL
    // renderer: the presenters and forms ask for that before they take a
    // window's pixels. SDL 2.0.20 settles it once, as its video starts, and
    // unless told, it finds out by making a GL context on a hidden window:
    // where the display's GLX refuses one (no GL driver that loads, a
    // remote X server, a broken Mesa), Xlib's default handler ends the
    // process in there, before an X error handler of ours is set. Told
    // here, it makes none, as newer SDLs make none at the start; the GL
    // device makes its context later with X errors in hand. A value the
    // player gives in the environment still comes first.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    return SDL_InitSubSystem(SDL_INIT_VIDEO);
}

namespace {

// Only ever asked under the back-end choice's lock.
bool gVideoHeld = false;
// Why the last probe found no display; empty when it found one or SDL was
// asked for a stand-in driver.
std::string gNoDisplay;

// Names the X display the probe tried, for a player who started the game
// where none answers (a wrong DISPLAY, a login over ssh), with SDL's own
// reason where it gave one.
void NoteNoDisplay(const std::string& sdlReason)
{
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        gNoDisplay = "Cannot open a display: DISPLAY is not set.";
        return;
    }
    gNoDisplay = std::string("Cannot open the display \"") + display + "\"";
    if (!sdlReason.empty()) {
        gNoDisplay += ": " + sdlReason;
        // SDL's sentences end in a full stop or in nothing.
        if (sdlReason.back() == '.')
            return;
    }
    gNoDisplay += ".";
}

// SDL's video with the driver SDL chooses; false, video stopped again,
// when that is no display anyone could see. why then receives SDL's reason,
// left empty where SDL passed over its drivers to fall back to its
// off-screen one by itself: what SDL says then is about the last driver it
// passed over, whichever that was, not about the display.
bool StartVideo(std::string& why)
{
    why.clear();
    if (InitSdlVideo() != 0) {
        why = SDL_GetError();
        return false;
    }
    if (IsHeadlessVideoDriver(SDL_GetCurrentVideoDriver()) || SDL_GetNumVideoDisplays() < 1) {
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        return false;
    }
    return true;
}

// An X server started without -noreset (a bare Xvfb, say) resets itself
// when its last client leaves, and closes unanswered a connection that
// comes in that moment. On a display where no window manager stays
// connected, a start right after the last program there ended (a crashed
// run and its report killed together) meets that moment now and then, and
// SDL passes over its X driver for its off-screen one. A connection made
// once the reset is under way waits for the server to be back, so the X
// driver is asked again, alone, for a while, where a server is there to
// take a connection at all; where none is, the start says so at once.
constexpr std::chrono::milliseconds kServerResetWait{1000};
constexpr std::chrono::milliseconds kServerResetPause{50};

// What the player reads where DISPLAY names a display no X server serves,
// and where it names none at all (Xlib gives up on it at once, and nothing
// is there to ask again).
constexpr const char* kNoXServer = "no X server is running there.";
constexpr const char* kNotADisplayName = "that is not a display name ([host]:number[.screen], as in \":0\").";

// SDL's video on its X driver, asked again over the server's reset; why
// receives SDL's reason when it never opened.
bool StartXVideo(std::string& why)
{
    const SdlVideoDriverNamed x11("x11");
    const auto until = std::chrono::steady_clock::now() + kServerResetWait;
    bool started = false;
    do {
        std::this_thread::sleep_for(kServerResetPause);
        started = StartVideo(why);
    } while (!started && std::chrono::steady_clock::now() < until);
    return started;
}

// Every mode switch frees and makes again the buffers of a screen's size,
// ours and the GL driver's (8 MB each on full HD). glibc serves a block that
// large from a mapping of its own only until the first one is freed; then it
// raises that limit and carves the next ones out of its heap, which keeps
// the holes they leave: the process grew by 8 MB now and then over a
// hundred switches. A fixed limit keeps every block of a megabyte or more
// in a mapping of its own, given back when freed. A fixed limit also stops
// glibc raising the free space it keeps at the heap's top, which the GL
// driver's buffers of each draw then grew and gave back with a system call
// each, hundreds a second: that space is kept as glibc would have kept it.
// (A sanitizer's allocator ignores both, and has mappings of its own for
// large blocks anyway.)
void KeepLargeBlocksApart()
{
#if defined(__GLIBC__)
    mallopt(M_MMAP_THRESHOLD, 1 << 20);
    mallopt(M_TRIM_THRESHOLD, 8 << 20);
#endif
}

bool DisplayAvailable()
{
    gNoDisplay.clear();
    if (IsHeadlessVideoDriver(std::getenv("SDL_VIDEODRIVER")))
        return false;
    if (gVideoHeld)
        return true;
    // Before anything of the display's driver runs: a shader cache on a full
    // disk would end the process at the first GL context.
    TurnShaderCacheOffOnAFullDisk();
    std::string why;
    const char* asked = std::getenv("SDL_VIDEODRIVER");
    const char* display = std::getenv("DISPLAY");
    // Whether SDL's X driver was among those tried.
    const bool triedX = display != nullptr && *display != '\0' &&
                        (asked == nullptr || *asked == '\0' || strcasecmp(asked, "x11") == 0);
    if (!StartVideo(why)) {
        // Asked after SDL's own try, so that this connection is not the one
        // a resetting server closes.
        if (triedX) {
            const XDisplayName name = ParseXDisplayName(display);
            if (name.kind == XDisplayName::Kind::NotADisplayName) {
                NoteNoDisplay(kNotADisplayName);
                return false;
            }
            if (ProbeXServer(name) == XServerAnswer::NoServer) {
                NoteNoDisplay(kNoXServer);
                return false;
            }
        }
        if (!(triedX && StartXVideo(why))) {
            NoteNoDisplay(why);
            return false;
        }
    }
    // Kept for the process's life: the clipboard, cursors and surfaces need
    // SDL's video running even while no window system exists.
    gVideoHeld = true;
    TolerateOtherProgramsXErrors();
    KeepLargeBlocksApart();
    return true;
}

const char* WhyNoDisplay()
{
    return gNoDisplay.empty() ? nullptr : gNoDisplay.c_str();
}

std::unique_ptr<UrlLauncher> MakeDesktopUrlLauncher()
{
    return CreateDesktopUrlLauncher();
}

std::unique_ptr<audio_detail::AudioOutput> MakeAudioOutput(audio_detail::Mixer& mixer)
{
    // A desktop without a sound device still keeps time: the clock-driven
    // output plays silence in its place.
    if (auto output = audio_detail::CreateSdlAudioOutput(mixer))
        return output;
    return audio_detail::CreateHeadlessAudioOutput(mixer);
}

} // namespace

const Backend kSdlBackend = {
    "sdl",
    false,
    &DisplayAvailable,
    &WhyNoDisplay,
    &CreateSdlWindowSystem,
    &CreateSdlClipboard,
    &CreateSdlCursorService,
    &MakeDesktopUrlLauncher,
    &CreateSdlSurfaceLibrary,
    &MakeAudioOutput,
    &ShowSdlButtonBox,
    &RunSdlForm,
    &WithdrawSdlConnectionWindows,
};

} // namespace plat

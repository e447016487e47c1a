#pragma once
// Whose an X resource is, and what follows from it: X errors about another
// program's resources passed over, the range of ids of our own connection
// noted, and a crashed run's windows taken off the screen by its range.
#include <cstdint>
#include <string_view>

struct SDL_Window;

namespace plat {

// Whose an X resource id is, by the ranges the X server hands out: each
// connection makes its resources with ids of its own base and any bits of
// the one mask the server gives every connection; what the server made
// itself (each screen's root window and default colour map) lies under base
// 0, as if made by a connection of its own; no id has bits above 29.
enum class XIdOwner {
    Nobody,         // 0 (None)
    Server,         // the server's own; PointerRoot (1) among them
    Us,             // made on our connection (ourBase)
    AnotherClient,  // in another connection's range
    NotAnId,        // no connection could have made it
};
XIdOwner OwnerOfXId(uint64_t id, uint32_t ourBase, uint32_t mask);

// The game's sentence before Xlib's words as a fatal X error ends the run,
// by the error's code and, for an extension's error, the name Xlib gives
// it: another program closed the game's window only where the error is
// about a window (or a drawable: a window is one) the game still holds
// (heldWindow); any other, a window the game itself destroyed already
// among them, is a request of the game's the display refused.
const char* FatalXErrorSentence(int code, std::string_view name, bool heldWindow);

// The SDL windows the game holds, for the sentence above: noted as the back
// end makes one, forgotten before it destroys it. An X error is asked of
// them by the window SDL has for each now (SDL makes one anew for a
// renderer that needs GL).
void NoteHeldSdlWindow(SDL_Window* window);
void ForgetHeldSdlWindow(SDL_Window* window);
// Whether the id is the X window SDL has now for one of those.
bool IsAHeldSdlXWindow(uint64_t id);

// From here on, an X error about a window (or other resource) of another
// program is noted and passed over instead of ending the process; one
// about our own ends it with status 1, on standard error a sentence of the
// game's (FatalXErrorSentence) and then the error, and nothing else run on
// the way out (EndProcessAtOnce, platform/system/
// Process.h). For the process's life once SDL's video runs; nothing on
// other video drivers.
void TolerateOtherProgramsXErrors();

// The range of resource ids the X server gave the connection the window was
// made on (OwnerOfXId); false where it cannot be read (another video
// driver, X errors not taken in hand yet).
bool SdlXIdRange(SDL_Window* window, uint32_t& base, uint32_t& mask);
// Notes the range of the connection the window was made on as the
// process's own (platform/window/Window.h), for a crash report run to find
// this process's windows by.
void NoteSdlWindowIdRange(SDL_Window* window);

// Takes every shown top-level window made on the X connection of that
// range of ids (OwnerOfXId) off the screen (withdrawn, as the process itself
// would hide it), through an X connection of this process's own; false
// where none was found or the video driver is not X.
bool WithdrawSdlConnectionWindows(uint32_t idBase, uint32_t idMask);

} // namespace plat

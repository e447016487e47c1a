#pragma once
// The platform back ends. Each is one table saying how every platform service
// is made on it; SDL and headless are two entries of the same kind, and the
// process picks one of them once, at the first use of any service. Nothing
// else asks which one is running, so no process can end up with some services
// on SDL and others headless.
//
// SDL is taken when it can open a display; headless otherwise, or when
// SDL_VIDEODRIVER is "dummy" or "offscreen". Headless for want of a display
// is remembered with its reason (NoDisplayReason), so that a player's start
// can say so rather than run unseen.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <span>
#include <string>
#include <string_view>

namespace plat {

class WindowSystem;
class Clipboard;
class CursorService;
class UrlLauncher;
class SurfaceLibrary;
struct BoxButton;
class FormModel;
namespace audio_detail {
class Mixer;
class AudioOutput;
} // namespace audio_detail

struct Backend {
    const char* name;
    bool headless;
    // Whether the back end can run in this process; asked once per choice.
    // A back end that says yes holds what it opened for the process's life.
    bool (*available)();
    // After available() said no: what the player would have to be told, as
    // a sentence ("Cannot open the display ..."), when something they expect
    // is missing; null when nothing is (the back end was asked off). May
    // itself be null: never anything to tell.
    const char* (*whyUnavailable)();
    // None of these returns null once the back end is available.
    std::unique_ptr<WindowSystem> (*createWindowSystem)();
    std::unique_ptr<Clipboard> (*createClipboard)();
    std::unique_ptr<CursorService> (*createCursorService)();
    std::unique_ptr<UrlLauncher> (*createUrlLauncher)();
    std::unique_ptr<SurfaceLibrary> (*createSurfaceLibrary)();
    std::unique_ptr<audio_detail::AudioOutput> (*createAudioOutput)(audio_detail::Mixer& mixer);
    // A message box with buttons of its own (platform/window/MessageBox.h); returns
    // the chosen button's id.
    int (*showButtonBox)(std::string_view text, std::string_view caption, uint32_t style,
                         const BoxButton* buttons, size_t count);
    // Shows a form of platform/window/FormWindow.h in a window of its own until it
    // is done; false when it has no windows. May be null: no windows.
    bool (*runForm)(FormModel& form);
    // Takes the shown windows made on another connection, whose ids lie
    // in its range, off the screen (platform/window/Window.h); false when
    // none was found. May be null: no windows.
    bool (*withdrawConnectionWindows)(uint32_t idBase, uint32_t idMask);
};

extern const Backend kSdlBackend;       // platform/sdl/SdlBackend.cpp
extern const Backend kHeadlessBackend;  // platform/null/HeadlessBackend.cpp

// The process's back end: at the first call, the first of SDL and headless
// that is available. Every later call gives the same one.
const Backend& GetBackend();
// The back end chosen so far, null before the first use of any service.
// Chooses nothing and takes no lock: a fault that came during the choice
// may hold it.
const Backend* ChosenBackend();
// Why the process's back end is headless though nobody asked for that: the
// reason the first candidate before it gave for being unavailable (the
// display SDL could not open). Empty while a back end with a display runs,
// when headless was asked for (SDL_VIDEODRIVER "dummy" or "offscreen"), and
// when a test set the back end. Makes the choice when none is made yet.
std::string NoDisplayReason();
// Tests: every service follows this back end from now on (services a test
// installed itself stay). &kHeadlessBackend forces headless; null chooses
// again at the next use.
void SetBackend(const Backend* backend);
// Tests: forgets the choice; the next use takes the first available of these
// (which must outlive the choice), or of SDL and headless when none are given.
// Headless when none is available.
void ChooseBackendAgain(std::span<const Backend* const> candidates = {});

// One process-wide service: made by the back end at first use, or installed
// by a test. A service the back end made is made again if a test switches
// back ends, so it always matches GetBackend().
template <class Service>
class BackendService {
public:
    using Maker = std::unique_ptr<Service> (*Backend::*)();

    constexpr explicit BackendService(Maker make) : mMake(make) {}

    Service& Get()
    {
        // Choosing may open a display: not under this service's lock.
        const Backend& backend = GetBackend();
        std::unique_ptr<Service> old;  // freed after the lock is let go
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mService || (mMadeBy != nullptr && mMadeBy != &backend)) {
            old = std::move(mService);
            mService = (backend.*mMake)();
            // Only a back end whose display went away since the choice gets
            // here: the service is kept working rather than missing.
            if (!mService)
                mService = (kHeadlessBackend.*mMake)();
            mMadeBy = &backend;
        }
        return *mService;
    }

    // Null lets the back end make it again at the next use.
    void Install(std::unique_ptr<Service> service)
    {
        std::unique_ptr<Service> old;
        std::lock_guard<std::mutex> lock(mMutex);
        old = std::move(mService);
        mService = std::move(service);
        mMadeBy = nullptr;
    }

private:
    Maker mMake;
    std::mutex mMutex;
    std::unique_ptr<Service> mService;
    const Backend* mMadeBy = nullptr;  // null for a service a test installed
};

} // namespace plat

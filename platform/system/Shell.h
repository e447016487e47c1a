#pragma once
// Opening a web address in the desktop's browser. Only "http:" and "https:"
// addresses are ever handed on, and only as the one argument of the desktop's
// opener program, started directly (never through a shell), so nothing in an
// address can change what is run. Headless, accepted addresses are only
// recorded.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// True for an address that starts with "http:" or "https:" (in any case) and
// holds no control characters.
bool IsWebAddress(std::string_view url);

class UrlLauncher {
public:
    virtual ~UrlLauncher() = default;
    virtual bool IsHeadless() const = 0;
    // Starts the browser on the address; false when the address is not a web
    // address or the opener could not be started. It does not wait for the
    // browser.
    virtual bool OpenUrl(std::string_view url) = 0;
};

// What a test drives on the headless back end.
class HeadlessUrlLauncher : public UrlLauncher {
public:
    // Every address handed on so far, in order.
    virtual std::vector<std::string> Opened() const = 0;
    // Whether the next launches succeed (true at start); a refused launch is
    // still recorded.
    virtual void SetLaunchSucceeds(bool succeeds) = 0;
};

// The process-wide launcher, made by the process's back end
// (platform/Backend.h) at first use: the desktop's opener with SDL, the
// recording one headless. Tests install their own.
UrlLauncher& GetUrlLauncher();
void SetUrlLauncher(std::unique_ptr<UrlLauncher> launcher);
std::unique_ptr<HeadlessUrlLauncher> CreateHeadlessUrlLauncher();
// Starts the program (looked up on PATH unless it holds a '/') with the
// address as its only argument; "xdg-open" on a desktop.
std::unique_ptr<UrlLauncher> CreateDesktopUrlLauncher(std::string program = "xdg-open");

} // namespace plat

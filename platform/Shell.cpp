/*
 * Opens web addresses through one shared launcher, made on first use to suit a headless or a
 * desktop window system. The headless one starts nothing: it records each address that passes
 * IsWebAddress and returns a settable result.
 */
#include "platform/Shell.h"

#include <mutex>
#include <strings.h>

#include "platform/Window.h"

namespace plat {

bool IsWebAddress(std::string_view url)
{
    auto startsWith = [&](std::string_view scheme) {
        // A string_view need not end in a zero, so the size is checked before comparing. Case is
        // ignored: "HTTP:" passes.
        return url.size() >= scheme.size() && strncasecmp(url.data(), scheme.data(), scheme.size()) == 0;
    };
    if (!startsWith("http:") && !startsWith("https:"))
        return false;
    for (char c : url) {
        // Where char is signed, UTF-8 bytes would be negative and count as control characters.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

namespace {

class RecordingUrlLauncher final : public HeadlessUrlLauncher {
public:
    bool IsHeadless() const override { return true; }

    bool OpenUrl(std::string_view url) override
    {
        if (!IsWebAddress(url))
            return false;
        std::lock_guard<std::mutex> lock(mMutex);
        // Recorded even when the launch is set to fail.
        mOpened.emplace_back(url);
        return mSucceeds;
    }

    std::vector<std::string> Opened() const override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mOpened;
    }

    void SetLaunchSucceeds(bool succeeds) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mSucceeds = succeeds;
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mOpened;
    bool mSucceeds = true;
};

std::mutex gLauncherMutex;
std::unique_ptr<UrlLauncher> gLauncher;

} // namespace

std::unique_ptr<HeadlessUrlLauncher> CreateHeadlessUrlLauncher()
{
    return std::make_unique<RecordingUrlLauncher>();
}

UrlLauncher& GetUrlLauncher()
{
    bool headless = GetWindowSystem().IsHeadless();
    std::lock_guard<std::mutex> lock(gLauncherMutex);
    if (!gLauncher) {
        if (headless)
            gLauncher = CreateHeadlessUrlLauncher();
        else
            gLauncher = CreateDesktopUrlLauncher();
    }
    return *gLauncher;
}

void SetUrlLauncher(std::unique_ptr<UrlLauncher> launcher)
{
    // Declared outside the lock, so the old launcher is destroyed after the mutex is released.
    // References to it from GetUrlLauncher end here.
    std::unique_ptr<UrlLauncher> old;
    {
        std::lock_guard<std::mutex> lock(gLauncherMutex);
        old = std::move(gLauncher);
        gLauncher = std::move(launcher);
    }
}

} // namespace plat

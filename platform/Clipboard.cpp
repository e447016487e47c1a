/*
 * Keeps one clipboard for the process, made on demand under gClipboardMutex and replaced through
 * SetClipboard. GetClipboard asks the window system whether it is headless, tries the SDL
 * clipboard if it is not, and otherwise falls back to MemoryClipboard, which keeps its text in
 * memory.
 */
#include "platform/Clipboard.h"

#include <mutex>

#include "platform/Window.h"

namespace plat {
namespace {

class MemoryClipboard final : public Clipboard {
public:
    bool IsHeadless() const override { return true; }

    bool SetText(std::string_view utf8) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // Text ends at the first NUL; without one, find gives npos and the whole view is kept.
        mText.assign(utf8.substr(0, utf8.find('\0')));
        mHasText = true;
        return true;
    }

    bool GetText(std::string& out) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        if (!mHasText)
            return false;
        out = mText;
        return true;
    }

private:
    std::mutex mMutex;
    std::string mText;
    bool mHasText = false;
};

std::mutex gClipboardMutex;
std::unique_ptr<Clipboard> gClipboard;

} // namespace

std::unique_ptr<Clipboard> CreateHeadlessClipboard()
{
    return std::make_unique<MemoryClipboard>();
}

Clipboard& GetClipboard()
{
    bool headless = GetWindowSystem().IsHeadless();
    std::lock_guard<std::mutex> lock(gClipboardMutex);
    if (!gClipboard) {
        if (!headless)
            gClipboard = CreateSdlClipboard();
        if (!gClipboard)
            gClipboard = CreateHeadlessClipboard();
    }
    return *gClipboard;
}

void SetClipboard(std::unique_ptr<Clipboard> clipboard)
{
    // Declared outside the block, so the replaced clipboard is destroyed after the lock is
    // released.
    std::unique_ptr<Clipboard> old;
    {
        std::lock_guard<std::mutex> lock(gClipboardMutex);
        old = std::move(gClipboard);
        gClipboard = std::move(clipboard);
    }
}

} // namespace plat

// The headless clipboard: the text stays in memory, where tests read it.
#include "platform/window/Clipboard.h"

#include <mutex>

namespace plat {
namespace {

class MemoryClipboard final : public Clipboard {
public:
    bool IsHeadless() const override { return true; }

    bool SetText(std::string_view utf8) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        // The text ends at its first null character, so "ab\0cd" is kept as "ab"; without one,
        // find gives npos and all of it is kept.
        mText.assign(utf8.substr(0, utf8.find('\0')));
        // Tells an empty text from none at all: after SetText(""), GetText succeeds with an empty
        // string.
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

} // namespace

std::unique_ptr<Clipboard> CreateHeadlessClipboard()
{
    return std::make_unique<MemoryClipboard>();
}

} // namespace plat

// Message box dispatch: the installed back end's box or the headless one,
// with a record of every box for tests.
#include "platform/MessageBox.h"

#include <mutex>

#include "platform/Backend.h"
#include "platform/null/HeadlessMessageBox.h"

namespace plat {

namespace {
std::mutex gBoxMutex;
MessageBoxHandler gHandler;
MessageBoxRecord gLast;
int gCount = 0;
} // namespace

int DefaultAnswer(uint32_t style)
{
    // Buttons of each box type, left to right, as the default-button bits
    // count them.
    static const int kButtons[][3] = {
        {kIdOk, 0, 0},                     // kMbOk
        {kIdOk, kIdCancel, 0},             // kMbOkCancel
        {kIdAbort, kIdRetry, kIdIgnore},   // kMbAbortRetryIgnore
        {kIdYes, kIdNo, kIdCancel},        // kMbYesNoCancel
        {kIdYes, kIdNo, 0},                // kMbYesNo
        {kIdRetry, kIdCancel, 0},          // kMbRetryCancel
    };
    uint32_t type = style & kMbTypeMask;
    if (type >= sizeof kButtons / sizeof kButtons[0])
        type = kMbOk;
    uint32_t button = (style & kMbDefMask) >> 8;
    if (button >= 3 || kButtons[type][button] == 0)
        button = 0;  // a default beyond the last button means the first
    return kButtons[type][button];
}

int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t style)
{
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(gBoxMutex);
        handler = gHandler;
    }
    // A real box waits for the user: no lock is held meanwhile.
    int answer = handler ? handler(text, caption, style) : null::ShowHeadlessMessageBox(text, caption, style);

    std::lock_guard<std::mutex> lock(gBoxMutex);
    gLast.caption.assign(caption);
    gLast.text.assign(text);
    gLast.style = style;
    gLast.answer = answer;
    ++gCount;
    return answer;
}

int ShowButtonBox(std::string_view text, std::string_view caption, uint32_t style,
                  const std::vector<BoxButton>& buttons)
{
    if (buttons.empty())
        return 0;
    // A real box waits for the user: no lock is held meanwhile.
    int answer = GetBackend().showButtonBox(text, caption, style, buttons.data(), buttons.size());

    std::lock_guard<std::mutex> lock(gBoxMutex);
    gLast.caption.assign(caption);
    gLast.text.assign(text);
    gLast.style = style;
    gLast.answer = answer;
    ++gCount;
    return answer;
}

void SetMessageBoxHandler(MessageBoxHandler handler)
{
    std::lock_guard<std::mutex> lock(gBoxMutex);
    gHandler = std::move(handler);
}

const MessageBoxRecord& LastMessageBox()
{
    // A copy per thread, so the caller's reference stays valid while other
    // threads show boxes.
    thread_local MessageBoxRecord copy;
    std::lock_guard<std::mutex> lock(gBoxMutex);
    copy = gLast;
    return copy;
}

int MessageBoxCount()
{
    std::lock_guard<std::mutex> lock(gBoxMutex);
    return gCount;
}

} // namespace plat

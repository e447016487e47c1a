// Message box dispatch: the installed back end's box or the headless one,
// with a record of every box for tests.
#include "platform/window/MessageBox.h"

#include <algorithm>
#include <mutex>
#include <vector>

#include "platform/Backend.h"
#include "platform/system/Thread.h"
#include "platform/window/QuitRequest.h"
#include "platform/null/HeadlessMessageBox.h"

namespace plat {

namespace {
std::mutex gBoxMutex;
MessageBoxHandler gHandler;
MessageBoxRecord gLast;
int gCount = 0;

// Buttons of each box type, left to right, as the default-button bits count
// them.
const int kButtons[][3] = {
    {kIdOk, 0, 0},                     // kMbOk
    {kIdOk, kIdCancel, 0},             // kMbOkCancel
    {kIdAbort, kIdRetry, kIdIgnore},   // kMbAbortRetryIgnore
    {kIdYes, kIdNo, kIdCancel},        // kMbYesNoCancel
    {kIdYes, kIdNo, 0},                // kMbYesNo
    {kIdRetry, kIdCancel, 0},          // kMbRetryCancel
};

const int* ButtonsOf(uint32_t style)
{
    uint32_t type = style & kMbTypeMask;
    if (type >= sizeof kButtons / sizeof kButtons[0])
        type = kMbOk;
    return kButtons[type];
}

const char* ButtonText(int id)
{
    switch (id) {
    case kIdOk: return "OK";
    case kIdCancel: return "Cancel";
    case kIdAbort: return "Abort";
    case kIdRetry: return "Retry";
    case kIdIgnore: return "Ignore";
    case kIdYes: return "Yes";
    case kIdNo: return "No";
    default: return "";
    }
}

// A box of the style's buttons on a back end with real boxes; closing it
// (Escape) answers as CloseAnswer says.
int ShowStyledBox(const Backend& backend, std::string_view text, std::string_view caption, uint32_t style)
{
    const int* ids = ButtonsOf(style);
    int defaultId = DefaultAnswer(style);
    const int closeId = CloseAnswer(style);
    std::vector<BoxButton> buttons;
    for (int i = 0; i < 3 && ids[i] != 0; ++i)
        buttons.push_back(BoxButton{ids[i], ButtonText(ids[i]), ids[i] == defaultId, ids[i] == closeId});
    return backend.showButtonBox(text, caption, style & ~(kMbTypeMask | kMbDefMask), buttons.data(), buttons.size());
}

// What a box of these buttons answers when the program is asked to end:
// its escape button, else its last one, as SDL's own box answers its close
// box.
int CloseAnswerOf(const std::vector<BoxButton>& buttons)
{
    auto escape = std::find_if(buttons.begin(), buttons.end(), [](const BoxButton& b) { return b.isEscape; });
    return escape != buttons.end() ? escape->id : buttons.back().id;
}

// A real box is a window, and windows are the main thread's: a box asked
// for on another thread is shown there while the asking thread waits.
template <class Show>
int ShowOnMainThread(const Show& show)
{
    int answer = 0;
    RunOnMainThread([&] { answer = show(); });
    return answer;
}

void RecordBox(std::string_view text, std::string_view caption, uint32_t style, int answer)
{
    std::lock_guard<std::mutex> lock(gBoxMutex);
    gLast.caption.assign(caption);
    gLast.text.assign(text);
    gLast.style = style;
    gLast.answer = answer;
    ++gCount;
}
} // namespace

int DefaultAnswer(uint32_t style)
{
    const int* ids = ButtonsOf(style);
    uint32_t button = (style & kMbDefMask) >> 8;
    if (button >= 3 || ids[button] == 0)
        button = 0;  // a default beyond the last button means the first
    return ids[button];
}

int CloseAnswer(uint32_t style)
{
    const int* ids = ButtonsOf(style);
    int last = ids[0];
    for (int i = 0; i < 3 && ids[i] != 0; ++i) {
        if (ids[i] == kIdCancel)
            return kIdCancel;
        last = ids[i];
    }
    return last;
}

int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t style)
{
    // The program is on its way out: nobody is asked any more.
    if (QuitRequested()) {
        const int answer = CloseAnswer(style);
        RecordBox(text, caption, style, answer);
        return answer;
    }
    MessageBoxHandler handler;
    {
        std::lock_guard<std::mutex> lock(gBoxMutex);
        handler = gHandler;
    }
    // A real box waits for the user: no lock is held meanwhile. A handler a
    // test installed comes first; otherwise the process's back end decides
    // whether a real box shows.
    int answer = 0;
    if (handler) {
        answer = handler(text, caption, style);
    } else {
        const Backend& backend = GetBackend();
        answer = backend.headless ? null::ShowHeadlessMessageBox(text, caption, style)
                                  : ShowOnMainThread([&] { return ShowStyledBox(backend, text, caption, style); });
    }
    RecordBox(text, caption, style, answer);
    return answer;
}

int ShowButtonBox(std::string_view text, std::string_view caption, uint32_t style,
                  const std::vector<BoxButton>& buttons)
{
    if (buttons.empty())
        return 0;
    if (QuitRequested()) {
        const int answer = CloseAnswerOf(buttons);
        RecordBox(text, caption, style, answer);
        return answer;
    }
    // A real box waits for the user: no lock is held meanwhile.
    const Backend& backend = GetBackend();
    const auto show = [&] { return backend.showButtonBox(text, caption, style, buttons.data(), buttons.size()); };
    int answer = backend.headless ? show() : ShowOnMainThread(show);
    RecordBox(text, caption, style, answer);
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

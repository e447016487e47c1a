#pragma once
// Message boxes with the Windows style bits and answer codes, which the
// callers test. Headless, the caption and text go to standard error
// and a scripted answer comes back at once: nothing ever waits in a test.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum : uint32_t {
    kMbOk = 0x0,
    kMbOkCancel = 0x1,
    kMbAbortRetryIgnore = 0x2,
    kMbYesNoCancel = 0x3,
    kMbYesNo = 0x4,
    kMbRetryCancel = 0x5,
    kMbTypeMask = 0xF,
    kMbIconError = 0x10,
    kMbIconQuestion = 0x20,
    kMbIconWarning = 0x30,
    kMbIconInformation = 0x40,
    kMbDefButton1 = 0x000,
    kMbDefButton2 = 0x100,
    kMbDefButton3 = 0x200,
    kMbDefMask = 0xF00,
    kMbTopmost = 0x40000,
};

enum : int {
    kIdOk = 1,
    kIdCancel = 2,
    kIdAbort = 3,
    kIdRetry = 4,
    kIdIgnore = 5,
    kIdYes = 6,
    kIdNo = 7,
};

// Shows a box and returns the answer code. A box with a window is shown on
// the main thread, which owns every window; a thread that asks for one waits
// until the main thread has shown it (platform/system/Thread.h).
int ShowMessageBox(std::string_view text, std::string_view caption, uint32_t style);

// The answer the box's default button gives (what headless returns when no
// answer is scripted).
int DefaultAnswer(uint32_t style);
// The answer of the box closed without a button (its close box, Escape):
// Cancel where it has one, else its last button. Every box answers so,
// shown or not, once the program was asked to end
// (platform/window/QuitRequest.h).
int CloseAnswer(uint32_t style);

// A box with buttons of its own, each with the id it answers with. The
// default button answers the return key, the escape button the escape key
// and the window's close box. Headless, the text and the buttons go to
// standard error and the next scripted answer (or the default button's id)
// comes back.
struct BoxButton {
    int id = 0;
    std::string text;
    bool isDefault = false;
    bool isEscape = false;
};
// style: one of the kMbIcon values. An empty list of buttons gives 0.
int ShowButtonBox(std::string_view text, std::string_view caption, uint32_t style,
                  const std::vector<BoxButton>& buttons);

// Headless answers: queued answers are taken first, one per box.
void PushScriptedAnswer(int answer);
void ClearScriptedAnswers();

// A back end with a real window installs its own box; null restores the
// headless one.
using MessageBoxHandler = std::function<int(std::string_view text, std::string_view caption, uint32_t style)>;
void SetMessageBoxHandler(MessageBoxHandler handler);

// Every box shown, for tests: caption and text of the last one and a count.
struct MessageBoxRecord {
    std::string caption;
    std::string text;
    uint32_t style = 0;
    int answer = 0;
};
const MessageBoxRecord& LastMessageBox();
int MessageBoxCount();
// Headless boxes also print to standard error unless silenced.
void SetMessageBoxQuiet(bool quiet);

} // namespace plat

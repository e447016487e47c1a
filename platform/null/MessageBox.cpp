/*
 * Answers message boxes without showing a window, printing their text to standard error unless
 * quiet is set. Tests queue answers beforehand, and both kinds of box take from that one queue,
 * oldest first, one answer per box. With the queue empty, a box falls back to its own default.
 */
#include "platform/null/HeadlessMessageBox.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>
#include <string>

#include "platform/window/MessageBox.h"

namespace plat {

namespace {
std::mutex gScriptMutex;
std::deque<int> gScripted;
std::atomic<bool> gQuiet{false};
} // namespace

void PushScriptedAnswer(int answer)
{
    std::lock_guard<std::mutex> lock(gScriptMutex);
    gScripted.push_back(answer);
}

void ClearScriptedAnswers()
{
    std::lock_guard<std::mutex> lock(gScriptMutex);
    gScripted.clear();
}

void SetMessageBoxQuiet(bool quiet) { gQuiet.store(quiet); }

namespace null {

int ShowHeadlessMessageBox(std::string_view text, std::string_view caption, uint32_t style)
{
    if (!gQuiet.load()) {
        // The views need not end in a null character, so their lengths are passed as the
        // precision.
        std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()),
                     text.data());
        std::fflush(stderr);
    }
    std::lock_guard<std::mutex> lock(gScriptMutex);
    // Without a script the style alone decides the answer.
    if (gScripted.empty())
        return DefaultAnswer(style);
    int answer = gScripted.front();
    gScripted.pop_front();
    return answer;
}

int ShowHeadlessButtonBox(std::string_view text, std::string_view caption, uint32_t style,
                          const BoxButton* buttons, size_t count)
{
    (void)style;
    if (!gQuiet.load()) {
        std::string line;
        // Two buttons print as "[Yes] [No]".
        for (size_t i = 0; i < count; ++i)
            line += (i > 0 ? " [" : "[") + buttons[i].text + "]";
        std::fprintf(stderr, "%.*s: %.*s\n%s\n", int(caption.size()), caption.data(), int(text.size()),
                     text.data(), line.c_str());
        std::fflush(stderr);
    }
    // The first button marked default wins, else the first button, else 0 when there are none.
    int answer = count > 0 ? buttons[0].id : 0;
    for (size_t i = 0; i < count; ++i) {
        if (buttons[i].isDefault) {
            answer = buttons[i].id;
            break;
        }
    }
    std::lock_guard<std::mutex> lock(gScriptMutex);
    // A scripted answer replaces the default and is not checked against the ids of the buttons.
    if (!gScripted.empty()) {
        answer = gScripted.front();
        gScripted.pop_front();
    }
    return answer;
}

} // namespace null
} // namespace plat

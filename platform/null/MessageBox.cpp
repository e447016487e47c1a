#include "platform/null/HeadlessMessageBox.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/MessageBox.h"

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
        std::fprintf(stderr, "%.*s: %.*s\n", int(caption.size()), caption.data(), int(text.size()),
                     text.data());
        std::fflush(stderr);
    }
    std::lock_guard<std::mutex> lock(gScriptMutex);
    if (gScripted.empty())
        return DefaultAnswer(style);
    int answer = gScripted.front();
    gScripted.pop_front();
    return answer;
}

} // namespace null
} // namespace plat

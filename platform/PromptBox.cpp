/*
 * Answers list and text prompts through an installed handler or, without one, from queues of
 * scripted answers. A prompt that finds its queue empty counts as closed or cancelled. One mutex
 * guards the handlers and both queues, while the quiet flag is atomic and is read without it.
 */
#include "platform/PromptBox.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

namespace plat {

namespace {

std::mutex gPromptMutex;
PromptHandlers gHandlers;
std::deque<int> gListChoices;
std::deque<std::string> gTexts;
std::atomic<bool> gQuiet{false};

bool QuietPrompts()
{
    return gQuiet.load();
}

} // namespace

int ShowListPrompt(const std::string& title, const std::vector<std::string>& lines)
{
    // The handler is copied under the lock and called outside it, so it may take its time, or
    // itself call functions here that lock the same mutex.
    std::function<int(const std::string&, const std::vector<std::string>&)> handler;
    {
        std::lock_guard<std::mutex> lock(gPromptMutex);
        handler = gHandlers.list;
    }
    if (handler)
        return handler(title, lines);

    if (!QuietPrompts()) {
        std::fprintf(stderr, "%s:\n", title.c_str());
        for (size_t i = 0; i < lines.size(); ++i)
            std::fprintf(stderr, "  %zu: %s\n", i, lines[i].c_str());
    }
    std::lock_guard<std::mutex> lock(gPromptMutex);
    // A scripted -1 gives the same result but uses up an entry.
    if (gListChoices.empty())
        return -1;
    int choice = gListChoices.front();
    gListChoices.pop_front();
    return choice;
}

bool ShowTextPrompt(const std::string& title, std::string& text)
{
    std::function<bool(const std::string&, std::string&)> handler;
    {
        std::lock_guard<std::mutex> lock(gPromptMutex);
        handler = gHandlers.text;
    }
    if (handler)
        return handler(title, text);

    if (!QuietPrompts())
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::lock_guard<std::mutex> lock(gPromptMutex);
    // Returning before the assignment keeps the caller's start text.
    if (gTexts.empty())
        return false;
    text = gTexts.front();
    gTexts.pop_front();
    return true;
}

void SetPromptHandlers(PromptHandlers handlers)
{
    std::lock_guard<std::mutex> lock(gPromptMutex);
    gHandlers = std::move(handlers);
}

void SetPromptsQuiet(bool quiet)
{
    gQuiet.store(quiet);
}

void PushScriptedListChoice(int index)
{
    std::lock_guard<std::mutex> lock(gPromptMutex);
    gListChoices.push_back(index);
}

void PushScriptedText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(gPromptMutex);
    gTexts.push_back(text);
}

void ClearScriptedPrompts()
{
    // Handlers and the quiet flag stay as they are.
    std::lock_guard<std::mutex> lock(gPromptMutex);
    gListChoices.clear();
    gTexts.clear();
}

} // namespace plat

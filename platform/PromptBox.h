#pragma once
// Two small modal prompts of the playback tools: pick one line of a list,
// and edit one line of text. A back end with a window may install its own;
// headless, the title and lines go to standard error and a scripted answer
// comes back at once, so nothing ever waits in a test.
#include <functional>
#include <string>
#include <vector>

namespace plat {

// The index of the chosen line, or -1 when the prompt was closed.
int ShowListPrompt(const std::string& title, const std::vector<std::string>& lines);
// True when the text was confirmed; text holds the start text on entry and
// the confirmed text on return (unchanged when cancelled).
bool ShowTextPrompt(const std::string& title, std::string& text);

struct PromptHandlers {
    std::function<int(const std::string&, const std::vector<std::string>&)> list;
    std::function<bool(const std::string&, std::string&)> text;
};
// Empty handlers bring back the headless prompts.
void SetPromptHandlers(PromptHandlers handlers);

// Headless answers, one per prompt, taken in order: a list index (-1
// closes), a confirmed text. Without one, a list prompt is closed and a text
// prompt cancelled.
void PushScriptedListChoice(int index);
void PushScriptedText(const std::string& text);
void ClearScriptedPrompts();
// Headless prompts also print to standard error unless silenced.
void SetPromptsQuiet(bool quiet);

} // namespace plat

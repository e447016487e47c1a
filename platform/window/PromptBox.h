#pragma once
// Two small modal prompts of the playback tools: pick one line of a list,
// and edit one line of text. With a display they are dialogs of our own
// window kit (platform/window/FormWindow.h); headless, the title and lines go to
// standard error and a scripted answer comes back at once, so nothing ever
// waits in a test. A test may install handlers of its own instead.
#include <functional>
#include <string>
#include <vector>

#include "platform/window/FormWindow.h"

namespace plat {

// The index of the chosen line, or -1 when the prompt was closed. Once the
// program is asked to end (platform/window/QuitRequest.h) every prompt is
// closed at once.
int ShowListPrompt(const std::string& title, const std::vector<std::string>& lines);
// True when the text was confirmed; text holds the start text on entry and
// the confirmed text on return (unchanged when cancelled), both the game's
// own text: Windows-1252, a character it lacks left out.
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

// The prompts' dialogs, laid out in dialog units of the 8-point dialog font
// ("Tahoma": 6 x 13 pixels a character cell at 96 dots per inch, so a
// horizontal unit is 1.5 pixels and a vertical one 1.625), placed from the
// client corner of the window that had the keyboard.
int DialogUnitsToPixelsX(int units);
int DialogUnitsToPixelsY(int units);
enum : int {
    kPromptControlId = 100,  // the list, or the text field
    kPromptOk = 1,
    kPromptCancel = 2,
};
// "Marker List"-like: one list filling the dialog; a double-click or Enter
// on a line picks it, closing picks none.
FormModel MakeListPromptForm(const std::string& title, const std::vector<std::string>& lines);
// The answer of a finished list form, as ShowListPrompt gives it.
int ListPromptAnswer(const FormModel& form);
// "Jump To Time"-like: a text field holding the start text (Windows-1252),
// all of it selected, a default "Ok" and a "Cancel".
FormModel MakeTextPromptForm(const std::string& title, const std::string& text);
// True when the text form was finished with "Ok"; text then holds the field,
// in Windows-1252.
bool TextPromptAnswer(const FormModel& form, std::string& text);

} // namespace plat

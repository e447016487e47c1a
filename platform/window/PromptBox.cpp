/*
 * Asks the user to pick a list line or edit a line of text, and turns the outcome into a plain
 * answer. Both prompts try their sources in one order: a quit request closes them, then an
 * installed handler answers, then a form window, and last the scripted queue. The form path is
 * split into a Make function that lays out the form and an Answer function that reads it when
 * finished, tied together by the control ids. One mutex guards the handlers and both queues.
 */
#include "platform/window/PromptBox.h"

#include "platform/window/QuitRequest.h"

#include <atomic>
#include <cstdio>
#include <deque>
#include <mutex>

#include "platform/SystemFont.h"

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
    // Copied under the lock and called after its release, so a handler may itself push answers or
    // change handlers without locking the mutex twice.
    std::function<int(const std::string&, const std::vector<std::string>&)> handler;
    {
        std::lock_guard<std::mutex> lock(gPromptMutex);
        handler = gHandlers.list;
    }
    // The program is on its way out: the prompt is closed, nothing chosen.
    if (QuitRequested())
        return -1;
    if (handler)
        return handler(title, lines);
    if (FormWindowsAvailable()) {
        FormModel form = MakeListPromptForm(title, lines);
        // A false here is not a closed prompt: control goes on to the scripted answers below.
        if (RunFormWindow(form))
            return ListPromptAnswer(form);
    }

    if (!QuietPrompts()) {
        std::fprintf(stderr, "%s:\n", title.c_str());
        for (size_t i = 0; i < lines.size(); ++i)
            std::fprintf(stderr, "  %zu: %s\n", i, lines[i].c_str());
    }
    std::lock_guard<std::mutex> lock(gPromptMutex);
    if (gListChoices.empty())
        return -1;
    // Handed back as it was pushed, not checked against the number of lines. It counts from 0, as
    // the printed list does.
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
    if (QuitRequested())
        return false;
    if (handler)
        return handler(title, text);
    if (FormWindowsAvailable()) {
        FormModel form = MakeTextPromptForm(title, text);
        if (RunFormWindow(form))
            return TextPromptAnswer(form, text);
    }

    if (!QuietPrompts())
        std::fprintf(stderr, "%s: %s\n", title.c_str(), text.c_str());
    std::lock_guard<std::mutex> lock(gPromptMutex);
    if (gTexts.empty())
        return false;
    // Written only when an answer was waiting, so an empty queue leaves the caller's start text as
    // it was.
    text = gTexts.front();
    gTexts.pop_front();
    return true;
}

int DialogUnitsToPixelsX(int units)
{
    // Six pixels to four units; the 2 rounds to the nearest pixel, so 5 units (7.5 pixels) give 32
    // / 4 = 8.
    return (units * 6 + 2) / 4;
}

int DialogUnitsToPixelsY(int units)
{
    // Thirteen pixels to eight units; the 4 rounds to the nearest, so 14 units (22.75 pixels) give
    // 186 / 8 = 23.
    return (units * 13 + 4) / 8;
}

FormModel MakeListPromptForm(const std::string& title, const std::vector<std::string>& lines)
{
    FormModel form(title, DialogUnitsToPixelsX(200), DialogUnitsToPixelsY(200));
    // Ten units here are 15 pixels across and 16 down, while the list's margin below is in plain
    // pixels.
    form.SetPosition(DialogUnitsToPixelsX(10), DialogUnitsToPixelsY(10), true);
    // The list fills the dialog less 10 pixels on each side.
    FormControl list = MakeFormControl(FormControlKind::List, kPromptControlId,
                                       FormRect(10, 10, form.ClientWidth() - 20, form.ClientHeight() - 20));
    list.border = true;
    list.scrollBar = true;
    list.lines = lines;
    form.Add(std::move(list));
    form.SetFocus(kPromptControlId);
    return form;
}

int ListPromptAnswer(const FormModel& form)
{
    const FormControl* list = form.Find(kPromptControlId);
    // Only a form finished through the list itself counts as a choice.
    if (!form.Done() || form.Result() != kPromptControlId || list == nullptr)
        return -1;
    return list->selected;
}

FormModel MakeTextPromptForm(const std::string& title, const std::string& text)
{
    FormModel form(title, DialogUnitsToPixelsX(200), DialogUnitsToPixelsY(50));
    form.SetPosition(DialogUnitsToPixelsX(10), DialogUnitsToPixelsY(10), true);
    // The field holds UTF-8 while the form is open; TextPromptAnswer turns it back into
    // Windows-1252.
    FormControl field = MakeFormControl(FormControlKind::Edit, kPromptControlId,
                                        FormRect(DialogUnitsToPixelsX(5), DialogUnitsToPixelsY(5),
                                                 DialogUnitsToPixelsX(190), DialogUnitsToPixelsY(15)),
                                        Utf8FromWindows1252(text));
    field.border = true;
    form.Add(std::move(field));
    // The buttons' x places are the dialog's; their size and row are ours.
    const int buttonY = DialogUnitsToPixelsY(28);
    // In pixels the buttons span 45 to 120 and 150 to 225, within a form 300 wide.
    const int buttonW = DialogUnitsToPixelsX(50);
    const int buttonH = DialogUnitsToPixelsY(14);
    FormControl ok = MakeFormControl(FormControlKind::Button, kPromptOk,
                                     FormRect(DialogUnitsToPixelsX(30), buttonY, buttonW, buttonH), "Ok");
    ok.isDefault = true;
    form.Add(std::move(ok));
    FormControl cancel = MakeFormControl(FormControlKind::Button, kPromptCancel,
                                         FormRect(DialogUnitsToPixelsX(100), buttonY, buttonW, buttonH), "Cancel");
    cancel.isCancel = true;
    form.Add(std::move(cancel));
    form.SetFocus(kPromptControlId);
    form.SelectAll(kPromptControlId);
    return form;
}

bool TextPromptAnswer(const FormModel& form, std::string& text)
{
    if (!form.Done() || form.Result() != kPromptOk)
        return false;
    // Reached only after Ok, so any other ending leaves the caller's text alone.
    text = Windows1252FromText(form.Text(kPromptControlId));
    return true;
}

void SetPromptHandlers(PromptHandlers handlers)
{
    std::lock_guard<std::mutex> lock(gPromptMutex);
    // Both handlers are replaced together; a prompt already running keeps the copy it took.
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
    // Only waiting answers are dropped; installed handlers and the quiet flag stay.
    std::lock_guard<std::mutex> lock(gPromptMutex);
    gListChoices.clear();
    gTexts.clear();
}

} // namespace plat

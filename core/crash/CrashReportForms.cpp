// The report's windows: their controls, and what their buttons and timers
// do.
#include "core/crash/CrashReportForms.h"

#include <memory>
#include <mutex>
#include <string>

#include "core/crash/CrashReportState.h"
#include "core/transfer/HTTPTransfer.h"
#include "platform/window/FormWindow.h"
#include "platform/SystemFont.h"

namespace Zest {

namespace {

// Builds the report's three windows as form models and leaves running them to the caller.
// ShowCrashForms shows them in turn: the crash form first, the details form only after "Send
// Report", and the progress form only after "Continue" and the start of the upload. The windows
// pass data on through shared objects instead of to each other: the details form leaves the typed
// words in crashreport::gState under its mutex, and the progress form watches gHTTPTransfer until
// there is a result to end with.
const char* const kRequestText = "Please help out by providing as much information as you can about this crash.";

// The longest user text the details window keeps.
constexpr size_t kUserTextLimit = 8191;

plat::FormControl MakeButton(int id, const char* text, plat::RectI rect, plat::FormFont font)
{
    return plat::MakeFormControl(plat::FormControlKind::Button, id, rect, text, font);
}

plat::FormControl MakeTextControl(int id, std::string text, plat::RectI rect, plat::FormFont font)
{
    return plat::MakeFormControl(plat::FormControlKind::Text, id, rect, std::move(text), font);
}

} // namespace

// Sets no onButton, unlike the other two forms: the caller reads from Result() which button ended
// the window.
plat::FormModel MakeCrashForm(const std::string& report, bool haveApp, bool canSend, const std::string& unsaved)
{
    plat::FormModel form("Fatal Error!", 400, 300);
    form.SetPosition(64, 64, false);
    // Where the report lives only in this window, the header says so, in
    // view whatever the report's length.
    std::string header = crashreport::kHeaderText;
    if (!unsaved.empty())
        header += "\n\nThis report could not be saved to " + std::string(crashreport::kFileName) + " (" + unsaved +
                  "); it is only in this window.";
    form.Add(MakeTextControl(kCrashHeaderText, header, plat::FormRect(8, 8, 384, 84), plat::FormFont::Heading));
    plat::FormControl text = MakeTextControl(kCrashReportText, report, plat::FormRect(8, 92, 384, 168),
                                             plat::FormFont::Fixed);
    text.border = true;
    text.scrollBar = true;
    form.Add(std::move(text));
    plat::FormControl close;
    // Both layouts fill the same span: two buttons of 188 at 8 and 204 end at 392, as the single
    // one of 384 at 8 does.
    if (canSend) {
        plat::FormControl send =
            MakeButton(kCrashButtonSend, "Send Report", plat::FormRect(8, 268, 188, 24), plat::FormFont::Heading);
        send.enabled = haveApp;
        form.Add(std::move(send));
        close = MakeButton(kCrashButtonClose, "Close Now", plat::FormRect(204, 268, 188, 24), plat::FormFont::Heading);
    } else {
        close = MakeButton(kCrashButtonClose, "Close Now", plat::FormRect(8, 268, 384, 24), plat::FormFont::Heading);
    }
    // Closing is both the default and the cancel answer in either layout, so a report goes out
    // only when "Send Report" itself is chosen.
    close.isDefault = true;
    close.isCancel = true;
    form.Add(std::move(close));
    return form;
}

plat::FormModel MakeDetailsForm(bool haveApp)
{
    plat::FormModel form("Error Details", 400, 300);
    form.SetPosition(80, 80, false);
    form.Add(MakeTextControl(kDetailsRequestText, kRequestText, plat::FormRect(8, 8, 384, 84), plat::FormFont::Heading));
    plat::FormControl field;
    field.kind = plat::FormControlKind::Edit;
    field.id = kDetailsUserText;
    field.rect = plat::FormRect(8, 92, 384, 168);
    field.font = plat::FormFont::Dialog;
    field.multiLine = true;
    field.border = true;
    field.scrollBar = true;
    field.maxLength = kUserTextLimit;
    form.Add(std::move(field));
    plat::FormControl next =
        MakeButton(kDetailsContinue, "Continue", plat::FormRect(8, 268, 188, 24), plat::FormFont::Heading);
    next.enabled = haveApp;
    form.Add(std::move(next));
    plat::FormControl abort = MakeButton(kDetailsAbort, "Abort", plat::FormRect(204, 268, 188, 24), plat::FormFont::Heading);
    abort.isCancel = true;
    form.Add(std::move(abort));
    form.SetFocus(kDetailsUserText);
    // The handler works on the form it is handed. The local form is returned to the caller, so a
    // reference to it captured here would dangle.
    form.onButton = [](plat::FormModel& f, int id) {
        if (id == kDetailsContinue) {
            // Sent as the game's own text, as typed text always reached it.
            std::string words = plat::Windows1252FromText(f.Text(kDetailsUserText)).substr(0, kUserTextLimit);
            // The text is converted and cut before the lock is taken, so the mutex is held only
            // for the move. The words are in place before the form ends, and so before the caller
            // starts the upload that sends them.
            std::lock_guard<std::mutex> lock(crashreport::gState.mutex);
            crashreport::gState.userText = std::move(words);
        }
        // Either button ends the form with its own id; "Abort" leaves userText as it was.
        f.End(id);
    };
    return form;
}

plat::FormModel MakeProgressForm()
{
    plat::FormModel form("Submitting Report", 240, 64);
    form.SetPosition(64, 64, false);
    form.Add(MakeTextControl(kProgressText, "Please Wait", plat::FormRect(24, 10, 224, 24), plat::FormFont::DialogBold));
    plat::FormControl abort = MakeButton(kProgressAbort, "Abort", plat::FormRect(72, 36, 96, 22), plat::FormFont::Dialog);
    abort.isCancel = true;
    form.Add(std::move(abort));
    // The window stays until the next poll sees the transfer aborted.
    form.onButton = [](plat::FormModel&, int) { gHTTPTransfer.Abort(); };
    form.onClose = [](plat::FormModel&) { gHTTPTransfer.Abort(); };
    form.SetTimer(kProgressPollTimer, 20);
    form.SetTimer(kProgressDotsTimer, 1000);
    // The timers fire after this function has returned, so the count lives on the heap, and copies
    // of the handler share it.
    auto dots = std::make_shared<int>(0);
    form.onTimer = [dots](plat::FormModel& f, int id) {
        if (id == kProgressDotsTimer) {
            ++*dots;
            std::string text = "Please Wait";
            // The dots start over every ten seconds: after 9 there are nine, after 10 none, after
            // 13 three.
            for (int i = 0; i < *dots % 10; ++i)
                text += " .";
            f.SetText(kProgressText, text);
            return;
        }
        // Idle counts as still under way, so a poll that comes before the transfer has begun does
        // not end the window.
        const int32_t result = gHTTPTransfer.GetResultCode();
        if (result == HTTP_RESULT_IDLE || result == HTTP_RESULT_RUNNING)
            return;
        if (result == HTTP_RESULT_DONE || result == HTTP_RESULT_ABORTED) {
            f.End(result);
            return;
        }
        // Any other code is a failure. The old transfer is cleared before a new one may be
        // submitted; on a retry the window stays and the same timer polls the new transfer.
        // Without one the form ends with the code read before the reset.
        gHTTPTransfer.Reset();
        if (crashreport::AskToRetry())
            crashreport::Submit();
        else
            f.End(result);
    };
    return form;
}

} // namespace Zest

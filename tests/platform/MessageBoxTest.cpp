/*
 * Checks which answer a message box gives and what is recorded of it. An installed handler answers
 * ahead of the scripted answers, these are used up in the order they were pushed, and after them
 * the style's default button decides. With a back end that shows boxes, the style is turned into a
 * list of buttons and the back end's choice is the answer. Handler, scripted answers, quiet
 * setting and back end outlive a single test, so they have to be put back.
 */
#include <gtest/gtest.h>

#include "platform/window/MessageBox.h"

#include <string>
#include <vector>

#include "platform/Backend.h"

namespace {

// Clears scripted answers and handler on both sides of a test, so that an answer left over in one
// cannot decide a box in the next.
class MessageBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        plat::SetMessageBoxQuiet(true);
        plat::ClearScriptedAnswers();
        plat::SetMessageBoxHandler(nullptr);
    }
    void TearDown() override
    {
        plat::ClearScriptedAnswers();
        plat::SetMessageBoxHandler(nullptr);
        plat::SetMessageBoxQuiet(false);
    }
};

// Icon and topmost bits leave the answer alone. A default button the type does not have falls back
// to the first: kMbOk with kMbDefButton3 still gives kIdOk.
TEST(MessageBoxDefault, AnswerIsTheDefaultButtonOfTheType)
{
    using namespace plat;
    struct Case { uint32_t style; int answer; };
    const Case cases[] = {
        {kMbOk, kIdOk},
        {kMbOk | kMbDefButton3, kIdOk},
        {kMbOkCancel, kIdOk},
        {kMbOkCancel | kMbDefButton2, kIdCancel},
        {kMbOkCancel | kMbDefButton3, kIdOk},  // no third button: the first
        {kMbAbortRetryIgnore, kIdAbort},
        {kMbAbortRetryIgnore | kMbDefButton2, kIdRetry},
        {kMbAbortRetryIgnore | kMbDefButton3, kIdIgnore},
        {kMbYesNoCancel | kMbIconQuestion, kIdYes},
        {kMbYesNoCancel | kMbDefButton2, kIdNo},
        {kMbYesNoCancel | kMbDefButton3 | kMbTopmost, kIdCancel},
        {kMbYesNo | kMbDefButton2 | kMbIconWarning, kIdNo},
        {kMbYesNo | 0x300, kIdYes},  // a fourth default button does not exist
        {kMbRetryCancel, kIdRetry},
        {kMbRetryCancel | kMbDefButton2, kIdCancel},
        {0x9, kIdOk},  // unknown type
    };
    for (const Case& c : cases)
        EXPECT_EQ(DefaultAnswer(c.style), c.answer) << std::hex << c.style;
}

TEST_F(MessageBoxes, ScriptedAnswersComeFirstThenTheDefault)
{
    // The fixture does not reset the count, so only the difference is compared.
    int before = plat::MessageBoxCount();
    plat::PushScriptedAnswer(plat::kIdNo);
    plat::PushScriptedAnswer(plat::kIdCancel);
    EXPECT_EQ(plat::ShowMessageBox("Quit?", "Cat Game", plat::kMbYesNoCancel), plat::kIdNo);
    EXPECT_EQ(plat::ShowMessageBox("Quit?", "Cat Game", plat::kMbYesNoCancel), plat::kIdCancel);
    // Both scripted answers are used up by now, so No comes from kMbDefButton2, the second of Yes
    // and No.
    EXPECT_EQ(plat::ShowMessageBox("Sure?", "Cat Game", plat::kMbYesNo | plat::kMbDefButton2), plat::kIdNo);
    EXPECT_EQ(plat::MessageBoxCount(), before + 3);
    const plat::MessageBoxRecord& last = plat::LastMessageBox();
    EXPECT_EQ(last.caption, "Cat Game");
    EXPECT_EQ(last.text, "Sure?");
    EXPECT_EQ(last.style, plat::kMbYesNo | plat::kMbDefButton2);
    EXPECT_EQ(last.answer, plat::kIdNo);
}

TEST_F(MessageBoxes, InstalledHandlerAnswersAndIsRecorded)
{
    std::string seen;
    plat::PushScriptedAnswer(plat::kIdAbort);  // not used while a handler is set
    // The handler holds a reference to the local string, which is gone before TearDown runs, so
    // the test removes the handler itself.
    plat::SetMessageBoxHandler([&](std::string_view text, std::string_view caption, uint32_t) {
        seen = std::string(caption) + "|" + std::string(text);
        return plat::kIdRetry;
    });
    EXPECT_EQ(plat::ShowMessageBox("Disk error", "Error", plat::kMbAbortRetryIgnore), plat::kIdRetry);
    EXPECT_EQ(seen, "Error|Disk error");
    EXPECT_EQ(plat::LastMessageBox().answer, plat::kIdRetry);

    plat::SetMessageBoxHandler(nullptr);
    EXPECT_EQ(plat::ShowMessageBox("Disk error", "Error", plat::kMbAbortRetryIgnore), plat::kIdAbort);
}

TEST_F(MessageBoxes, HeadlessBoxPrintsCaptionAndText)
{
    // SetUp turned quiet on, but this test needs the printed line.
    plat::SetMessageBoxQuiet(false);
    ::testing::internal::CaptureStderr();
    plat::ShowMessageBox("Out of memory", "Fatal error", plat::kMbOk | plat::kMbIconError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Fatal error: Out of memory\n");
}

} // namespace

namespace {

// A back end that shows real boxes; it records the buttons it was given and
// answers with the escape button.
std::vector<plat::BoxButton> gShownButtons;
uint32_t gShownStyle = 0;

// Copies the buttons, so that the test can look at them after the call has returned.
int RecordButtons(std::string_view, std::string_view, uint32_t style, const plat::BoxButton* buttons, size_t count)
{
    gShownButtons.assign(buttons, buttons + count);
    gShownStyle = style;
    for (size_t i = 0; i < count; ++i)
        if (buttons[i].isEscape)
            return buttons[i].id;
    return 0;
}

plat::Backend MakeWindowedBackend()
{
    // Starts from the headless back end, so whatever is not replaced below behaves as it does
    // there.
    plat::Backend backend = plat::kHeadlessBackend;
    backend.name = "windowed";
    backend.headless = false;
    backend.available = [] { return true; };
    backend.showButtonBox = &RecordButtons;
    return backend;
}

const plat::Backend kWindowed = MakeWindowedBackend();

} // namespace

// The answer is the escape button's, which may differ from the default: kMbYesNoCancel has Yes as
// default but answers Cancel. Without a Cancel button the expected escape is the last one, as No
// for kMbYesNo.
TEST_F(MessageBoxes, AWindowedBackEndShowsTheStyleAsButtons)
{
    plat::SetBackend(&kWindowed);
    struct Case {
        uint32_t style;
        std::vector<std::string> texts;
        int defaultId;
        int escapeId;
    };
    const Case cases[] = {
        {plat::kMbOk | plat::kMbIconError, {"OK"}, plat::kIdOk, plat::kIdOk},
        {plat::kMbYesNo | plat::kMbDefButton2, {"Yes", "No"}, plat::kIdNo, plat::kIdNo},
        {plat::kMbYesNoCancel, {"Yes", "No", "Cancel"}, plat::kIdYes, plat::kIdCancel},
        {plat::kMbAbortRetryIgnore | plat::kMbDefButton3, {"Abort", "Retry", "Ignore"}, plat::kIdIgnore,
         plat::kIdIgnore},
        {plat::kMbRetryCancel, {"Retry", "Cancel"}, plat::kIdRetry, plat::kIdCancel},
    };
    for (const Case& c : cases) {
        int answer = plat::ShowMessageBox("text", "caption", c.style);
        std::vector<std::string> texts;
        // Stays 0 if no button was marked as default.
        int defaultId = 0;
        for (const plat::BoxButton& b : gShownButtons) {
            texts.push_back(b.text);
            if (b.isDefault)
                defaultId = b.id;
        }
        EXPECT_EQ(texts, c.texts) << c.style;
        EXPECT_EQ(defaultId, c.defaultId) << c.style;
        EXPECT_EQ(answer, c.escapeId) << c.style;
        EXPECT_EQ(plat::LastMessageBox().answer, c.escapeId);
        // The mask drops the type in the low four bits and the default button from 0x100 up, so a
        // style without an icon is expected as 0.
        EXPECT_EQ(gShownStyle, c.style & 0xF0u) << "only the icon reaches the box";
    }
    // The fixture does not restore the back end. The checks above are all EXPECT, which carry on
    // after a failure, so this is reached even then.
    plat::SetBackend(&plat::kHeadlessBackend);
    plat::ChooseBackendAgain();
}

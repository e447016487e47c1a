#include <gtest/gtest.h>

#include "platform/MessageBox.h"

namespace {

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
    int before = plat::MessageBoxCount();
    plat::PushScriptedAnswer(plat::kIdNo);
    plat::PushScriptedAnswer(plat::kIdCancel);
    EXPECT_EQ(plat::ShowMessageBox("Quit?", "Cat Game", plat::kMbYesNoCancel), plat::kIdNo);
    EXPECT_EQ(plat::ShowMessageBox("Quit?", "Cat Game", plat::kMbYesNoCancel), plat::kIdCancel);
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
    plat::SetMessageBoxQuiet(false);
    ::testing::internal::CaptureStderr();
    plat::ShowMessageBox("Out of memory", "Fatal error", plat::kMbOk | plat::kMbIconError);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "Fatal error: Out of memory\n");
}

} // namespace

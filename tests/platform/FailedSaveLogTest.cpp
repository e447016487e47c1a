// A settings file that cannot be written at all (a full disk) is written at
// every change of a run; its failure is logged once, not once per change, and a new
// reason is logged again.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/files/FailedSave.h"
#include "platform/window/FailedSaveBox.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/files/Settings.h"
#include "tests/platform/TempFolder.h"

namespace {

size_t CountOf(const std::string& text, const std::string& part)
{
    size_t count = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

TEST(FailedSaveLog, TwentySixFailedWritesOfOneFileLogOneLine)
{
    testutil::TempFolder tmp;
    plat::SetMessageBoxQuiet(true);
    plat::SetMessageBoxHandler([](std::string_view, std::string_view, uint32_t) { return plat::kIdOk; });
    plat::TellFailedSavesInBoxes();
    plat::ResetFailedSaves();
    testing::internal::CaptureStderr();

    const std::string path = tmp / "registry.txt";
    plat::FileSettingsStore store(path);
    plat::SetAtomicWriteLimit(0);
    const int boxesBefore = plat::MessageBoxCount();
    EXPECT_FALSE(store.CreateKey("SOFTWARE\\Cat Game"));
    for (uint8_t i = 0; i < 25; ++i)
        EXPECT_FALSE(store.WriteValue("SOFTWARE\\Cat Game", "Value" + std::to_string(i), {plat::kRegDword, {i, 0, 0, 0}}));
    plat::SetAtomicWriteLimit(SIZE_MAX);
    const int boxes = plat::MessageBoxCount() - boxesBefore;
    // Another reason for the same file is news.
    plat::TellFailedSave(path, "Permission denied");
    plat::TellFailedSave(path, "Permission denied");

    const std::string log = testing::internal::GetCapturedStderr();
    plat::SetMessageBoxHandler(nullptr);
    plat::ResetFailedSaves();
    EXPECT_EQ(CountOf(log, path + " could not be written (No space left on device)"), 1u) << log;
    EXPECT_EQ(CountOf(log, path + " could not be written (Permission denied)"), 1u) << log;
    EXPECT_EQ(boxes, 1);
}

// The file layer only reports: a box comes from the layer that set a teller.
TEST(FailedSaveLog, TheBoxComesFromTheTellerTheLayerAboveSet)
{
    testutil::TempFolder tmp;
    plat::SetMessageBoxQuiet(true);
    plat::SetMessageBoxHandler([](std::string_view, std::string_view, uint32_t) { return plat::kIdOk; });
    testing::internal::CaptureStderr();
    const int boxesBefore = plat::MessageBoxCount();

    plat::ResetFailedSaves();
    plat::SetFailedSaveTeller(nullptr);
    plat::TellFailedSave(tmp / "profile.dat", "No space left on device");
    const int withoutTeller = plat::MessageBoxCount() - boxesBefore;

    plat::ResetFailedSaves();
    plat::TellFailedSavesInBoxes();
    plat::TellFailedSave(tmp / "profile.dat", "No space left on device");
    const int withTeller = plat::MessageBoxCount() - boxesBefore - withoutTeller;

    const std::string log = testing::internal::GetCapturedStderr();
    plat::SetMessageBoxHandler(nullptr);
    plat::ResetFailedSaves();
    EXPECT_EQ(withoutTeller, 0);
    EXPECT_EQ(withTeller, 1);
    EXPECT_EQ(CountOf(log, "profile.dat could not be written (No space left on device)"), 2u) << log;
}

// A save that fails before the application has set a teller (early in the
// start) is only logged; the file's one box is still to come, shown when
// the same file fails again with a teller set, and only then used up.
TEST(FailedSaveLog, AFailureBeforeTheTellerIsSetLeavesTheFilesBoxForALaterOne)
{
    testutil::TempFolder tmp;
    plat::SetMessageBoxQuiet(true);
    plat::SetMessageBoxHandler([](std::string_view, std::string_view, uint32_t) { return plat::kIdOk; });
    testing::internal::CaptureStderr();
    const std::string path = tmp / "profile.dat";

    plat::ResetFailedSaves();
    plat::SetFailedSaveTeller(nullptr);
    const int boxesBefore = plat::MessageBoxCount();
    plat::TellFailedSave(path, "No space left on device");
    const int beforeTeller = plat::MessageBoxCount() - boxesBefore;
    plat::TellFailedSavesInBoxes();
    plat::TellFailedSave(path, "No space left on device");
    const int withTeller = plat::MessageBoxCount() - boxesBefore - beforeTeller;
    plat::TellFailedSave(path, "No space left on device");
    const int again = plat::MessageBoxCount() - boxesBefore - beforeTeller - withTeller;

    const std::string log = testing::internal::GetCapturedStderr();
    plat::SetMessageBoxHandler(nullptr);
    plat::ResetFailedSaves();
    EXPECT_EQ(beforeTeller, 0);
    EXPECT_EQ(withTeller, 1);
    EXPECT_EQ(again, 0);
    EXPECT_EQ(CountOf(log, path + " could not be written (No space left on device)"), 1u) << log;
}

} // namespace

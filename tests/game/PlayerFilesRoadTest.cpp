// The players' file on the sample tree, through runs that end early: the
// whole game on a copy of the tree with two players on file, started to
// replay a demo that does not belong to it. The run ends before it reads
// the players, and their file must be as it was.
#include <cstdint>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "game/screens/Profiles.h"
#include "platform/window/MessageBox.h"
#include "tests/game/SampleTreeKit.h"
#include "tools/IniWriter.h"
#include "tools/ProfileWriter.h"

namespace {

using sampletreekit::TreeForm;

class PlayerFilesRoad : public sampletreekit::SampleTreeGame {};

TEST_F(PlayerFilesRoad, ADemoThatDoesNotMatchEndsTheRunAndLeavesThePlayersAsTheyWere)
{
    CopyTreeHere(TreeForm::Plain);
    const profiletools::Bytes players = profiletools::Join(
        {profiletools::ProfileHeader(2, "Bert"), profiletools::NewProfileRecord("Anna"),
         profiletools::NewProfileRecord("Bert", 0, 0)});
    ASSERT_TRUE(fixtures::WriteGameFile(kProfileFileName, players));
    // Its header is valid; its first event is not the one the run asks for.
    std::vector<uint8_t> demo;
    ASSERT_TRUE(plat::ReadWholeFile(std::string(FUZZ_CORPUS_DIR) + "/fuzz_demo/first_event_mismatch.dmo", demo));
    const std::string demoPath = mTempDir + "/mismatch.dmo";
    ASSERT_TRUE(plat::WriteFileAtomic(demoPath, demo.data(), demo.size()));

    BootOnCopy("catgame -play -demofile=" + demoPath);
    for (int n = 0; n < 100 && Step(); ++n) {
    }
    EXPECT_TRUE(mApp->mShutdown.load());
    EXPECT_EQ(plat::LastMessageBox().text,
              "Invalid demo file at byte 29 (update 0): a filler where the run expects a settings read.");
    mApp.reset();

    std::vector<uint8_t> after;
    ASSERT_TRUE(plat::ReadWholeFile(kProfileFileName, after));
    EXPECT_EQ(after, players);
    EXPECT_FALSE(plat::FileExists("profile.dat.bad"));
}

} // namespace

/*
 * Checks the process-level helpers: where user folders lie, the lock that keeps a second copy from
 * running, how an argument list becomes one line, and the form of the version text. Folder and
 * lock tests steer the code through environment variables and process-wide switches, so each has
 * to put back what it changed.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <regex>

#include "platform/system/System.h"
#include "tests/platform/TempFolder.h"

namespace {

using testutil::ListNames;
using testutil::ScopedEnv;
using testutil::TempFolder;

TEST(UserFolders, FollowTheXdgRules)
{
    struct Case {
        const char* home;
        const char* data;
        const char* config;
        const char* wantData;
        const char* wantConfig;
    };
    // Slashes at the end are dropped, whether one or several, so callers can append "/name" to the
    // result.
    const Case cases[] = {
        {"/home/cat", nullptr, nullptr, "/home/cat/.local/share", "/home/cat/.config"},
        {"/home/cat/", "/xdg/data/", "/xdg/config//", "/xdg/data", "/xdg/config"},
        {"/home/cat", "", "", "/home/cat/.local/share", "/home/cat/.config"},
        // A relative XDG path is not valid and falls back to the default.
        {"/home/cat", "relative", "relative", "/home/cat/.local/share", "/home/cat/.config"},
    };
    for (const Case& c : cases) {
        ScopedEnv home("HOME", c.home);
        ScopedEnv data("XDG_DATA_HOME", c.data);
        ScopedEnv config("XDG_CONFIG_HOME", c.config);
        EXPECT_EQ(plat::GetUserDataFolder(), c.wantData);
        EXPECT_EQ(plat::GetUserConfigFolder(), c.wantConfig);
    }
}

TEST(UserFolders, OverrideWinsUntilCleared)
{
    ScopedEnv data("XDG_DATA_HOME", "/xdg/data");
    plat::SetUserDataFolderOverride("/test/data/");
    EXPECT_EQ(plat::GetUserDataFolder(), "/test/data");
    // The override holds for the process, so clearing it also keeps it out of later tests.
    plat::SetUserDataFolderOverride("");
    EXPECT_EQ(plat::GetUserDataFolder(), "/xdg/data");
}

// The order of the members matters: the folder must exist before its path goes into the variable,
// and members are built in the order they are declared.
class InstanceLockTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(tmp.Path().empty()); }
    // Runs after a failed test too, so the switched-off state cannot leak into the next one.
    void TearDown() override { plat::SetSingleInstanceEnabled(true); }
    TempFolder tmp;
    ScopedEnv runtime{"XDG_RUNTIME_DIR", tmp.Path().c_str()};
};

TEST_F(InstanceLockTest, SecondHolderOfTheSameNameIsRefused)
{
    plat::InstanceLock first, second, other;
    // Space and slashes become underscores while dots stay, so the ".." is no longer a step up but
    // part of one file name.
    ASSERT_TRUE(first.Acquire("Cat Game/../x"));
    EXPECT_TRUE(first.IsHeld());
    // Only plain characters reach the file name; nothing leaves the folder.
    EXPECT_EQ(ListNames(tmp.Path()), std::vector<std::string>{"Cat_Game_.._x.lock"});

    // Two objects in the same process exclude each other, and a refused one can try again after
    // the first lets go.
    EXPECT_FALSE(second.Acquire("Cat Game/../x"));
    EXPECT_FALSE(second.IsHeld());
    EXPECT_TRUE(other.Acquire("Another Game"));

    first.Release();
    EXPECT_FALSE(first.IsHeld());
    EXPECT_TRUE(second.Acquire("Cat Game/../x"));
}

TEST_F(InstanceLockTest, DestructionReleases)
{
    {
        plat::InstanceLock lock;
        ASSERT_TRUE(lock.Acquire("CatGame"));
    }
    plat::InstanceLock again;
    EXPECT_TRUE(again.Acquire("CatGame"));
}

TEST_F(InstanceLockTest, SwitchedOffEveryAcquireSucceedsWithoutAFile)
{
    plat::SetSingleInstanceEnabled(false);
    plat::InstanceLock first, second;
    EXPECT_TRUE(first.Acquire("CatGame"));
    EXPECT_TRUE(second.Acquire("CatGame"));
    // Reports the lock as held although no file backs it, so callers need no special path.
    EXPECT_TRUE(second.IsHeld());
    EXPECT_TRUE(ListNames(tmp.Path()).empty());
    second.Release();
    EXPECT_FALSE(second.IsHeld());
}

TEST(CommandLine, QuotesOnlyWordsThatNeedIt)
{
    struct Case { std::vector<const char*> argv; const char* line; };
    // A space or tab makes a word quoted; a quote inside a word does not, and it is passed on
    // without an escape.
    const Case cases[] = {
        {{"catgame"}, "catgame"},
        {{"catgame", "-record", "demo.dmo"}, "catgame -record demo.dmo"},
        {{"/opt/cat game/catgame", "-play"}, "\"/opt/cat game/catgame\" -play"},
        {{"catgame", "", "x"}, "catgame \"\" x"},
        {{"catgame", "a\tb"}, "catgame \"a\tb\""},
        {{"catgame", "say\"hi\""}, "catgame say\"hi\""},
        {{}, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(plat::BuildCommandLine(int(c.argv.size()), c.argv.data()), c.line);
}

TEST(ProductVersion, HasFourNumbers)
{
    // The whole text must match, so a suffix after the fourth number fails.
    EXPECT_TRUE(std::regex_match(plat::ProductVersion(), std::regex(R"(\d+\.\d+\.\d+\.\d+)")))
        << plat::ProductVersion();
}

} // namespace

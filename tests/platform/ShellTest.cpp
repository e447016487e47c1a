/*
 * Checks which addresses count as web addresses and how the two URL launchers treat them. The
 * headless launcher only records what it is asked to open, while the desktop one starts an opener
 * program. For the latter, the tests write a small shell script as the opener, which reports its
 * arguments in a file that the test then waits for.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <sys/stat.h>
#include <thread>

#include "platform/system/Shell.h"
#include "tests/platform/TempFolder.h"

namespace {

struct AddressCase {
    const char* url;
    bool web;
};

class WebAddressTest : public ::testing::TestWithParam<AddressCase> {};

TEST_P(WebAddressTest, OnlyHttpAndHttpsWithoutControlCharacters)
{
    EXPECT_EQ(plat::IsWebAddress(GetParam().url), GetParam().web) << GetParam().url;
}

// The scheme is matched in any case but must stand at the very start, so a leading blank or dash
// is refused. A line feed or 0x7f further on refuses an address whose scheme is good.
INSTANTIATE_TEST_SUITE_P(
    Shell, WebAddressTest,
    ::testing::Values(AddressCase{"http://example.com/", true}, AddressCase{"https://example.com/a?b=c d", true},
                      AddressCase{"HTTPS://EXAMPLE.COM", true}, AddressCase{"http:", true},
                      AddressCase{"file:///etc/passwd", false}, AddressCase{"mailto:a@b.c", false},
                      AddressCase{"javascript:alert(1)", false}, AddressCase{"-http://x", false},
                      AddressCase{" http://x", false}, AddressCase{"httpx://x", false}, AddressCase{"", false},
                      AddressCase{"http://x\n--help", false}, AddressCase{"https://x\x7f", false}));

TEST(HeadlessUrlLauncher, RecordsWebAddressesAndRefusesOthers)
{
    auto launcher = plat::CreateHeadlessUrlLauncher();
    EXPECT_TRUE(launcher->IsHeadless());
    EXPECT_TRUE(launcher->OpenUrl("https://example.com/"));
    EXPECT_FALSE(launcher->OpenUrl("file:///etc/passwd"));
    // A launch that fails is still recorded, unlike a refused address: the list below has the
    // second web address but not the file one.
    launcher->SetLaunchSucceeds(false);
    EXPECT_FALSE(launcher->OpenUrl("http://example.com/2"));
    EXPECT_EQ(launcher->Opened(), (std::vector<std::string>{"https://example.com/", "http://example.com/2"}));
}

// A stand-in opener that writes how many arguments it got and the first one.
std::string WriteFakeOpener(const testutil::TempFolder& folder)
{
    std::string path = folder / "fake-open";
    std::ofstream script(path);
    // The output is written under another name and then renamed, so the waiting test cannot read a
    // half-written file.
    script << "#!/bin/sh\nprintf '%s\\n' \"$#\" \"$1\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n";
    // Closed before use: the text must be on disk, and Linux refuses to run a file still open for
    // writing.
    script.close();
    chmod(path.c_str(), 0755);
    return path;
}

// The opener runs on its own; wait (boundedly) for what it wrote.
std::string WaitForOutput(const std::string& path)
{
    // Up to 1000 tries 10 ms apart, about 10 seconds; after that the empty result makes the
    // caller's comparison fail.
    for (int i = 0; i < 1000; ++i) {
        std::ifstream in(path);
        if (in) {
            std::stringstream text;
            text << in.rdbuf();
            return text.str();
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return std::string();
}

TEST(DesktopUrlLauncher, HandsTheAddressOnAsOneUnreadArgument)
{
    testutil::TempFolder folder;
    std::string opener = WriteFakeOpener(folder);
    auto launcher = plat::CreateDesktopUrlLauncher(opener);
    EXPECT_FALSE(launcher->IsHeadless());
    // A shell would split this address at the blank and run parts of it. The count of 1 and the
    // unchanged text show that none does.
    const std::string url = "https://example.com/a b;touch \"$HOME/x\" `id` $(id)&c=1";
    ASSERT_TRUE(launcher->OpenUrl(url));
    EXPECT_EQ(WaitForOutput(opener + ".out"), "1\n" + url + "\n");
}

TEST(DesktopUrlLauncher, RefusesOtherSchemes)
{
    testutil::TempFolder folder;
    auto launcher = plat::CreateDesktopUrlLauncher(WriteFakeOpener(folder));
    // The opener exists and would run, so the refusal can only come from the address.
    EXPECT_FALSE(launcher->OpenUrl("file:///etc/passwd"));
    EXPECT_FALSE(launcher->OpenUrl("--help"));
}

TEST(DesktopUrlLauncher, AMissingOpenerIsAFailure)
{
    testutil::TempFolder folder;
    auto launcher = plat::CreateDesktopUrlLauncher(folder / "no-such-opener");
    EXPECT_FALSE(launcher->OpenUrl("https://example.com/"));
}

} // namespace

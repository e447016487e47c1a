// Where no box of our own can be made, the system's box shows as much of a
// long text as fits the work area: its buttons never lie off the screen.
#include <gtest/gtest.h>

#include <string>

#include "platform/window/FormWindow.h"

namespace {

// Builds a heading, equally wide report lines and a closing sentence. The resize both pads and
// cuts: a one-digit line has 48 characters, so a width of 60 adds 12 x's.
std::string CrashLikeReport(int lines, int width)
{
    std::string report = "An unexpected error has occured!\n\n";
    for (int i = 0; i < lines; ++i) {
        std::string line = "00007F3A12345678 Zest::SomeFunction+0x1F line " + std::to_string(i) + " ";
        line.resize(static_cast<size_t>(width), 'x');
        report += line + "\n";
    }
    // With no report lines, one unbroken run of letters takes their place, which has no space to
    // wrap at.
    if (lines == 0)
        report += std::string(static_cast<size_t>(width), 'y') + "\n";
    return report + "\nThe report could not be saved to a file (No space left on device).";
}

TEST(SystemBoxFit, ALongTextIsCutToTheWorkAreaAndSaysWhatWasLeftOut)
{
    struct Case {
        const char* what;
        plat::RectI area;
        int lines;
        int width;
    };
    // Two areas do not start at 0, 0. The second screen is 640 wide although its right edge is
    // 2560, so the fit must use the extent and not the edge.
    const Case cases[] = {
        {"the crash on a 1024 x 768 screen", {0, 0, 1024, 768}, 40, 110},
        {"a panel on a 1366 x 768 screen", {0, 28, 1366, 768}, 40, 90},
        {"a second screen", {1920, 0, 2560, 480}, 100, 200},
        {"the least screen", {0, 0, 320, 240}, 30, 60},
        {"one line too wide", {0, 0, 800, 600}, 0, 500},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string text = CrashLikeReport(c.lines, c.width);
        // A text that fits already would prove nothing about cutting.
        ASSERT_FALSE(plat::ButtonBoxFitsScreen(text, c.area));
        const std::string shown = plat::FitTextToSystemBox(text, c.area);
        EXPECT_TRUE(plat::ButtonBoxFitsScreen(shown, c.area)) << shown;
        // Searching backwards from position 0 can match just the start of the text.
        EXPECT_EQ(shown.rfind("An unexpected", 0), 0u) << shown;
        if (c.lines > 0) {
            EXPECT_NE(shown.find(" more lines)"), std::string::npos) << shown;
        }
    }
}

TEST(SystemBoxFit, ATextThatFitsIsShownWhole)
{
    for (const std::string& text : {std::string("Could not write profile.dat."), std::string("a\n\nb\n"),
                                   CrashLikeReport(5, 60)}) {
        EXPECT_EQ(plat::FitTextToSystemBox(text, {0, 0, 1024, 768}), text);
    }
}

} // namespace

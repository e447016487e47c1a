// The virtual display's keyboard as a player's desktop sets it: its
// layouts, and whether held keys repeat. Shared by the real-window tests of
// the game's keys.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <string>

#include "platform/system/Process.h"
#include "tests/xvfb/XInput.h"

namespace xvfbkeyboard {

// The display's keyboard layouts set as a desktop sets them (setxkbmap), and
// US alone again when the test ends, for the next test on the display.
class DisplayLayouts {
public:
    DisplayLayouts() = default;
    DisplayLayouts(const DisplayLayouts&) = delete;
    DisplayLayouts& operator=(const DisplayLayouts&) = delete;
    ~DisplayLayouts() { Set("us"); }

    // layouts: as setxkbmap takes them, "us,ru".
    static bool Set(const std::string& layouts)
    {
        const std::string program = ProgramOnPath("setxkbmap");
        int status = -1;
        return !program.empty() && plat::RunProgramAndWait(program, {"setxkbmap", layouts}, status) && status == 0;
    }

private:
    static std::string ProgramOnPath(const std::string& name)
    {
        const char* path = std::getenv("PATH");
        std::string folders = path != nullptr ? path : "/usr/bin:/bin";
        size_t start = 0;
        while (start <= folders.size()) {
            size_t end = folders.find(':', start);
            if (end == std::string::npos)
                end = folders.size();
            const std::string candidate = folders.substr(start, end - start) + "/" + name;
            if (end > start && access(candidate.c_str(), X_OK) == 0)
                return candidate;
            start = end + 1;
        }
        return "";
    }
};

// Held keys repeated as on a player's desktop, the first repeat after
// delayMs (by default never within a test's steps); not repeated again, as
// XInput leaves the server, once it ends.
class RepeatingKeys {
public:
    explicit RepeatingKeys(xinput::XInput& input, int delayMs = 60000) : mInput(input)
    {
        mInput.RepeatKeys(true, delayMs);
    }
    RepeatingKeys(const RepeatingKeys&) = delete;
    RepeatingKeys& operator=(const RepeatingKeys&) = delete;
    ~RepeatingKeys() { mInput.RepeatKeys(false, 0); }

private:
    xinput::XInput& mInput;
};

} // namespace xvfbkeyboard

/*
 * Checks how stored key states become steering directions and button flags. A test fills the key
 * slots of a cHeroControls, calls Resolve and compares the resolved fields, with Clear called
 * first wherever a known released state is needed. The table test writes the slots directly, while
 * the others press and release keys through SetKey, which also covers the handling of time 0.
 * Resolve also carries the previous result along, so the order of calls matters when it runs
 * twice.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "actors/hero/HeroControls.h"

namespace {

struct SlotState {
    uint8_t slot;
    bool down;
    // Decides between two held opposite directions: the larger time wins, and a tie goes to left
    // or up.
    uint32_t time;
};

// Slots that a case does not list stay as Clear left them, so an empty list means nothing is held.
struct ControlsCase {
    const char* name;
    std::vector<SlotState> slots;
    int8_t x;
    int8_t y;
    uint8_t jump;
    uint8_t action;
    uint8_t walk;
};

// Slot states written straight into the slots (as stored), against the
// resolved controls.
const ControlsCase kCases[] = {
    {"nothing held", {}, 0, 0, 0, 0, 0},
    {"left alone", {{kKeyLeft, true, 1000}}, -1, 0, 0, 0, 0},
    {"right pressed later wins", {{kKeyLeft, true, 1000}, {kKeyRight, true, 1200}}, 1, 0, 0, 0, 0},
    {"left pressed later wins", {{kKeyLeft, true, 1300}, {kKeyRight, true, 1200}}, -1, 0, 0, 0, 0},
    {"equal times go to left", {{kKeyLeft, true, 500}, {kKeyRight, true, 500}}, -1, 0, 0, 0, 0},
    {"equal times go to up", {{kKeyUp, true, 500}, {kKeyDown, true, 500}}, 0, -1, 0, 0, 0},
    {"down pressed later wins", {{kKeyUp, true, 500}, {kKeyDown, true, 510}}, 0, 1, 0, 0, 0},
    {"a released key does not count", {{kKeyLeft, false, 1300}, {kKeyRight, true, 1200}}, 1, 0, 0, 0, 0},
    {"time 0 never counts", {{kKeyRight, true, 0}}, 0, 0, 0, 0, 0},
    {"time 0 loses to any time", {{kKeyLeft, true, 1}, {kKeyRight, true, 0}}, -1, 0, 0, 0, 0},
    {"jump key", {{kKeyJump, true, 10}}, 0, 0, 1, 0, 0},
    {"jump button", {{kKeyJumpButton, true, 10}}, 0, 0, 1, 0, 0},
    {"both jump sources, one released", {{kKeyJump, false, 10}, {kKeyJumpButton, true, 20}}, 0, 0, 1, 0, 0},
    {"jump and action buttons need not be pressed after 0",
     {{kKeyJump, true, 0}, {kKeyActionButton, true, 0}}, 0, 0, 1, 1, 0},
    {"action key", {{kKeyAction, true, 10}}, 0, 0, 0, 1, 0},
    {"action key released", {{kKeyAction, false, 10}}, 0, 0, 0, 0, 0},
    {"walk", {{kKeyWalk, true, 10}}, 0, 0, 0, 0, 1},
    {"everything", {{kKeyRight, true, 5}, {kKeyDown, true, 6}, {kKeyJump, true, 7}, {kKeyAction, true, 8},
                    {kKeyWalk, true, 9}}, 1, 1, 1, 1, 1},
};

TEST(HeroControlsTest, SlotsResolveIntoDirectionsAndButtons)
{
    for (const ControlsCase& c : kCases) {
        SCOPED_TRACE(c.name);
        cHeroControls controls;
        controls.Clear();
        for (const SlotState& slot : c.slots) {
            // Goes round SetKey, which would store a press at time 0 as 1 and make the two time 0
            // direction rows impossible to set up.
            controls.keys[slot.slot].down = slot.down ? 1 : 0;
            controls.keys[slot.slot].pressTime = slot.time;
        }
        controls.Resolve();
        EXPECT_EQ(controls.x, c.x);
        // Clear switches keyboard steering on, so the steering value and the keyboard's own value
        // must agree here.
        EXPECT_EQ(controls.keyboardX, c.x);
        EXPECT_EQ(controls.y, c.y);
        EXPECT_EQ(controls.jump, c.jump);
        EXPECT_EQ(controls.action, c.action);
        EXPECT_EQ(controls.walk, c.walk);
    }
}

TEST(HeroControlsTest, ResolveKeepsTheLastTicksControls)
{
    cHeroControls controls;
    controls.Clear();
    controls.SetKey(kKeyLeft, true, 1000);
    controls.SetKey(kKeyRight, true, 1200);
    controls.SetKey(kKeyJump, true, 1200);
    controls.Resolve();
    EXPECT_EQ(controls.x, 1);
    // Left is still held from time 1000, so letting go of right hands the direction back to left:
    // x goes from 1 to -1 without a new press.
    controls.SetKey(kKeyRight, false, 1300);
    controls.SetKey(kKeyJump, false, 1300);
    controls.Resolve();
    EXPECT_EQ(controls.x, -1);
    EXPECT_EQ(controls.previousX, 1);
    EXPECT_EQ(controls.previousKeyboardX, 1);
    EXPECT_EQ(controls.jump, 0);
    EXPECT_EQ(controls.previousJump, 1);
}

TEST(HeroControlsTest, AKeyWrittenAtTimeZeroStillCounts)
{
    cHeroControls controls;
    controls.Clear();
    controls.SetKey(kKeyRight, true, 0);
    // The stored time is raised to 1 because Resolve does not count a direction whose press time
    // is 0.
    EXPECT_EQ(controls.keys[kKeyRight].pressTime, 1u);
    controls.Resolve();
    EXPECT_EQ(controls.x, 1);
    // A later press still wins over it.
    controls.SetKey(kKeyLeft, true, 10);
    controls.Resolve();
    EXPECT_EQ(controls.x, -1);
    // Slots beyond the nine are ignored.
    controls.SetKey(kKeySlotCount, true, 20);
    controls.Resolve();
    EXPECT_EQ(controls.x, -1);
}

TEST(HeroControlsTest, ClearMakesTheKeyboardSteer)
{
    cHeroControls controls;
    // These fields get values that differ from the expected ones, so the checks below can pass
    // only if Clear really writes them.
    controls.keyboardMode = 0;
    controls.inputBlocked = 1;
    controls.latch[0] = 1;
    controls.pointerOffset[1] = 50;
    controls.SetKey(kKeyWalk, true, 30);
    controls.Clear();
    EXPECT_EQ(controls.keyboardMode, 1);
    EXPECT_EQ(controls.inputBlocked, 0);
    EXPECT_EQ(controls.latch[0], 0);
    EXPECT_EQ(controls.pointerOffset[1], 0);
    EXPECT_EQ(controls.keys[kKeyWalk].down, 0);
    EXPECT_EQ(controls.keys[kKeyWalk].pressTime, 0u);
}

} // namespace

// The keys the application takes as down across a mode switch: what SDL
// says of the old window, the new one and the keyboard itself, as the SDL
// back end hands them over during its event pump.
#include <gtest/gtest.h>

#include <SDL2/SDL_keycode.h>

#include <vector>

#include "platform/window/VirtualKeys.h"
#include "platform/window/KeyStateMemory.h"
#include "platform/sdl/SdlBackend.h"

namespace keystatememorytest {

using plat::KeyStateMemory;

enum class Do {
    Press,        // a press in a live window; expect: whether it was down
    Repeat,       // SDL's repeat of a held key
    HeldAtFocus,  // a modifier SDL found held as the focus came
    Release,      // a release in a live window
    GoneRelease,  // the release SDL sends to a window that is gone
    Focus,        // a window gained the keyboard
    EndFocus,     // the report of held keys is over; expect: the releases
    Unseen,       // the pump's end, the keyboard asked; expect: the releases
    LetGoOf,      // the display let go of a physical key nobody passed on; expect: the releases
    KeyIs,        // expect: the physical key the key told down came from (0 none)
};

struct Step {
    Do what;
    uint8_t vk = 0;
    // Unseen: what the keyboard says of every key (1 held, 0 not, -1 nobody
    // can say).
    int keyboard = 0;
    bool wasDown = false;
    std::vector<uint8_t> released;
    // Press, Repeat, HeldAtFocus, LetGoOf, KeyIs: the physical key (an X
    // keycode), 0 for none known.
    unsigned key = 0;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
    std::vector<uint8_t> downAtEnd;
};

constexpr uint8_t kLeft = plat::VK_LEFT_;
constexpr uint8_t kRight = plat::VK_RIGHT_;
constexpr uint8_t kF5 = plat::VK_F1_ + 4;
constexpr uint8_t kAlt = plat::VK_MENU_;
constexpr uint8_t kShift = plat::VK_SHIFT_;
constexpr uint8_t kCtrl = plat::VK_CONTROL_;

Step Press(uint8_t vk, bool wasDown) { return Step{Do::Press, vk, 0, wasDown, {}}; }
Step Repeat(uint8_t vk) { return Step{Do::Repeat, vk, 0, true, {}}; }
Step HeldAtFocus(uint8_t vk) { return Step{Do::HeldAtFocus, vk, 0, true, {}}; }
Step Release(uint8_t vk) { return Step{Do::Release, vk, 0, false, {}}; }
Step GoneRelease(uint8_t vk) { return Step{Do::GoneRelease, vk, 0, false, {}}; }
Step Focus() { return Step{Do::Focus, 0, 0, false, {}}; }
Step EndFocus(std::vector<uint8_t> released) { return Step{Do::EndFocus, 0, 0, false, std::move(released)}; }
Step Unseen(int keyboard, std::vector<uint8_t> released)
{
    return Step{Do::Unseen, 0, keyboard, false, std::move(released)};
}
Step PressOn(unsigned key, uint8_t vk, bool wasDown) { return Step{Do::Press, vk, 0, wasDown, {}, key}; }
Step HeldAtFocusOn(unsigned key, uint8_t vk) { return Step{Do::HeldAtFocus, vk, 0, true, {}, key}; }
Step KeyIs(uint8_t vk, unsigned key) { return Step{Do::KeyIs, vk, 0, false, {}, key}; }
Step LetGoOf(unsigned key, std::vector<uint8_t> released)
{
    return Step{Do::LetGoOf, 0, 0, false, std::move(released), key};
}

// X keycodes of a PC keyboard: the key US layouts put x on, the one they
// put the full stop on, the digit row's 1, left Alt, left and right Shift.
constexpr unsigned kKeyX = 53;
constexpr unsigned kKeyPeriod = 60;
constexpr unsigned kKey1 = 10;
constexpr unsigned kKeyAlt = 64;
constexpr unsigned kKeyShiftL = 50;
constexpr unsigned kKeyShiftR = 62;

TEST(KeyStateMemory, WhatTheApplicationTakesAsDownAcrossAModeSwitch)
{
    const Case cases[] = {
        {"an arrow held through the switch stays down, its next press a repeat",
         {Press(kLeft, false), GoneRelease(kLeft), Unseen(1, {}), Focus(), EndFocus({}), Unseen(1, {}),
          Press(kLeft, true)},
         {kLeft}},
        {"an arrow let go before the new window's focus is released",
         {Press(kLeft, false), GoneRelease(kLeft), Unseen(0, {kLeft}), Focus(), EndFocus({}), Unseen(0, {})},
         {}},
        {"an F-key let go during the switch where the keyboard cannot be asked is released",
         {Press(kF5, false), GoneRelease(kF5), Unseen(-1, {kF5})},
         {}},
        {"an arrow let go after the new window's focus, unseen by SDL, is released",
         {Press(kRight, false), GoneRelease(kRight), Unseen(1, {}), Focus(), EndFocus({}), Unseen(1, {}),
          Unseen(0, {kRight})},
         {}},
        {"an arrow let go after the focus, its repeats and release seen, is released once",
         {Press(kRight, false), GoneRelease(kRight), Unseen(1, {}), Focus(), EndFocus({}), Press(kRight, true),
          Release(kRight), Unseen(0, {})},
         {}},
        {"a held key the keyboard cannot tell of, with no release from SDL, stays down",
         {Press(kLeft, false), Unseen(-1, {})},
         {kLeft}},
        {"a live press after the gone window's release keeps the key",
         {Press(kLeft, false), GoneRelease(kLeft), Press(kLeft, true), Unseen(-1, {})},
         {kLeft}},
        {"a gone window's release of a key never told down is nothing",
         {GoneRelease(kLeft), Unseen(-1, {}), Press(kLeft, false)},
         {kLeft}},
        {"Alt held through the switch is found held at the focus and stays",
         {Press(kAlt, false), GoneRelease(kAlt), Unseen(1, {}), Focus(), HeldAtFocus(kAlt), EndFocus({}),
          Unseen(1, {})},
         {kAlt}},
        {"Alt let go during the switch is not found at the focus and is released",
         {Press(kAlt, false), GoneRelease(kAlt), Focus(), EndFocus({kAlt}), Unseen(0, {})},
         {}},
        {"Shift found held while Ctrl was let go: only Ctrl is released",
         {Press(kShift, false), Press(kCtrl, false), Focus(), HeldAtFocus(kShift), EndFocus({kCtrl})},
         {kShift}},
        {"a modifier found held that was never told down comes as already down",
         {Focus(), HeldAtFocus(kShift), EndFocus({})},
         {kShift}},
        {"a repeat is down already; a release ends it",
         {Press('A', false), Repeat('A'), Release('A'), Press('A', false)},
         {'A'}},
        // What the layout makes the key type plays no part: the same key
        // comes up whatever its symbol was as it went down.
        {"a key let go where nobody passed it on is up, found by the key it went down on",
         {PressOn(kKeyX, 'X', false), GoneRelease('X'), LetGoOf(kKeyX, {'X'}), Unseen(-1, {})},
         {}},
        {"the release of another key leaves it down",
         {PressOn(kKeyX, 'X', false), PressOn(kKey1, '1', false), LetGoOf(kKeyPeriod, {}), LetGoOf(kKey1, {'1'})},
         {'X'}},
        {"let go and pressed again, it comes down as a new press",
         {PressOn(kKeyPeriod, plat::VK_OEM_PERIOD_, false), LetGoOf(kKeyPeriod, {plat::VK_OEM_PERIOD_}),
          PressOn(kKeyPeriod, plat::VK_OEM_PERIOD_, false)},
         {plat::VK_OEM_PERIOD_}},
        {"a modifier found held at the focus keeps the key it went down on",
         {PressOn(kKeyAlt, kAlt, false), GoneRelease(kAlt), Focus(), HeldAtFocusOn(0, kAlt), EndFocus({}),
          KeyIs(kAlt, kKeyAlt), LetGoOf(kKeyAlt, {kAlt}), KeyIs(kAlt, 0)},
         {}},
        {"a key found held at the focus that was never told down has no key",
         {Focus(), HeldAtFocusOn(0, kShift), EndFocus({}), KeyIs(kShift, 0), LetGoOf(kKeyShiftL, {})},
         {kShift}},
        {"a key that went down on the other key of its kind follows that one",
         {PressOn(kKeyShiftL, kShift, false), Release(kShift), PressOn(kKeyShiftR, kShift, false),
          LetGoOf(kKeyShiftL, {}), LetGoOf(kKeyShiftR, {kShift})},
         {}},
        {"a key let go already is not let go twice",
         {PressOn(kKeyX, 'X', false), Release('X'), LetGoOf(kKeyX, {})},
         {}},
        {"no key known lets nothing go",
         {Press(kLeft, false), LetGoOf(0, {})},
         {kLeft}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyStateMemory keys;
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(::testing::Message() << "step " << index++);
            switch (step.what) {
            case Do::Press: EXPECT_EQ(keys.Press(step.vk, false, false, step.key), step.wasDown); break;
            case Do::Repeat: EXPECT_TRUE(keys.Press(step.vk, true, false, step.key)); break;
            case Do::HeldAtFocus: EXPECT_TRUE(keys.Press(step.vk, false, true, step.key)); break;
            case Do::Release: keys.Release(step.vk); break;
            case Do::GoneRelease: keys.ReleaseInGoneWindow(step.vk); break;
            case Do::Focus:
                keys.FocusGained();
                EXPECT_TRUE(keys.InFocusReport());
                break;
            case Do::EndFocus:
                EXPECT_EQ(keys.EndFocusReport(), step.released);
                EXPECT_FALSE(keys.InFocusReport());
                break;
            case Do::LetGoOf: EXPECT_EQ(keys.LetGoOf(step.key), step.released); break;
            case Do::KeyIs: EXPECT_EQ(keys.KeyOf(step.vk), step.key); break;
            case Do::Unseen: {
                const int keyboard = step.keyboard;
                EXPECT_EQ(keys.LetGoUnseen([keyboard](uint8_t) { return keyboard; }), step.released);
                break;
            }
            }
        }
        std::vector<uint8_t> down;
        for (int vk = 0; vk < 256; ++vk) {
            if (keys.IsDown(static_cast<uint8_t>(vk)))
                down.push_back(static_cast<uint8_t>(vk));
        }
        EXPECT_EQ(down, c.downAtEnd);
    }
}

// The keyboard can be asked of every key the game knows, not only those
// that type something: an arrow or F-key let go during a switch is found.
TEST(KeyStateMemory, EveryKeyTheGameKnowsHasAnXKeysym)
{
    struct Symbol {
        SDL_Keycode key;
        unsigned long keysym;
    };
    const Symbol symbols[] = {
        {SDLK_a, 0x61},         {SDLK_RETURN, 0xFF0D},   {SDLK_ESCAPE, 0xFF1B},  {SDLK_LEFT, 0xFF51},
        {SDLK_UP, 0xFF52},      {SDLK_RIGHT, 0xFF53},    {SDLK_DOWN, 0xFF54},    {SDLK_F1, 0xFFBE},
        {SDLK_F5, 0xFFC2},      {SDLK_F12, 0xFFC9},      {SDLK_F13, 0xFFCA},     {SDLK_LSHIFT, 0xFFE1},
        {SDLK_RCTRL, 0xFFE4},   {SDLK_LALT, 0xFFE9},     {SDLK_HOME, 0xFF50},    {SDLK_END, 0xFF57},
        {SDLK_PAGEUP, 0xFF55},  {SDLK_DELETE, 0xFFFF},   {SDLK_INSERT, 0xFF63},  {SDLK_KP_5, 0xFFB5},
        {SDLK_KP_0, 0xFFB0},    {SDLK_KP_ENTER, 0xFF8D}, {SDLK_PAUSE, 0xFF13},   {SDLK_SPACE, 0x20},
    };
    for (const Symbol& s : symbols)
        EXPECT_EQ(plat::X11KeysymOfSdlKey(s.key), s.keysym) << "SDL key " << s.key;
    EXPECT_EQ(plat::X11KeysymOfSdlKey(SDLK_UNKNOWN), 0u);
}

} // namespace keystatememorytest

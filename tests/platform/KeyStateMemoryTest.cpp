// The keys the application takes as down across a mode switch: what SDL
// says of the old window, the new one and the keyboard itself, as the SDL
// back end hands them over during its event pump.
#include <gtest/gtest.h>

#include <SDL_keycode.h>
#include <SDL_scancode.h>

#include <bitset>
#include <vector>

#include "platform/window/VirtualKeys.h"
#include "platform/window/KeyStateMemory.h"
#include "platform/sdl/x11/XKeyboard.h"

namespace keystatememorytest {

using plat::KeyStateMemory;
using plat::PhysicalKey;

enum class Do {
    Press,        // a press in a live window; expect: whether it was down, and the key told
    Repeat,       // SDL's repeat of a held key
    HeldAtFocus,  // a modifier SDL found held as the focus came
    Release,      // a release in a live window; expect: the key told up (0 none)
    GoneRelease,  // the release SDL sends to a window that is gone
    Focus,        // a window gained the keyboard
    EndFocus,     // the report of held keys is over; expect: the releases
    Unseen,       // the pump's end, the keyboard asked; expect: the releases
    LetGoOf,      // the display let go of a physical key nobody passed on; expect: the releases
    KeyboardWas,  // the display's whole keyboard as a window gained it; expect: the releases
    KeysAre,      // expect: the display's numbers of the keys held
};

struct Step {
    Do what;
    uint8_t vk = 0;
    // Unseen: what the keyboard says of every key (1 held, 0 not, -1 nobody
    // can say).
    int keyboard = 0;
    bool wasDown = false;
    std::vector<uint8_t> released;
    // The physical key as the event names it (the display's number, SDL's
    // scancode; 0 where not known).
    PhysicalKey at{};
    // Press: the key told (the one it went down as); Release: the key told up.
    uint8_t told = 0;
    // LetGoOf, KeysAre, KeyboardWas: display numbers.
    std::vector<unsigned> keys;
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
constexpr uint8_t kEnter = plat::VK_RETURN_;

Step Press(uint8_t vk, bool wasDown) { return Step{Do::Press, vk, 0, wasDown, {}, {}, vk, {}}; }
Step Repeat(uint8_t vk) { return Step{Do::Repeat, vk, 0, true, {}, {}, vk, {}}; }
Step HeldAtFocus(uint8_t vk, PhysicalKey at = {}) { return Step{Do::HeldAtFocus, vk, 0, true, {}, at, vk, {}}; }
Step Release(uint8_t vk) { return Step{Do::Release, vk, 0, false, {}, {}, vk, {}}; }
Step GoneRelease(uint8_t vk, PhysicalKey at = {}) { return Step{Do::GoneRelease, vk, 0, false, {}, at, 0, {}}; }
Step Focus() { return Step{Do::Focus, 0, 0, false, {}, {}, 0, {}}; }
Step EndFocus(std::vector<uint8_t> released) { return Step{Do::EndFocus, 0, 0, false, std::move(released), {}, 0, {}}; }
Step Unseen(int keyboard, std::vector<uint8_t> released)
{
    return Step{Do::Unseen, 0, keyboard, false, std::move(released), {}, 0, {}};
}
// A press of the physical key at that the layout now makes vk; told: the
// key the application is told of.
Step PressOn(PhysicalKey at, uint8_t vk, bool wasDown, uint8_t told = 0)
{
    return Step{Do::Press, vk, 0, wasDown, {}, at, told != 0 ? told : vk, {}};
}
// SDL's repeat of the physical key at; wasDown: what the application is
// told of it.
Step RepeatOn(PhysicalKey at, uint8_t vk, uint8_t told, bool wasDown = true)
{
    return Step{Do::Repeat, vk, 0, wasDown, {}, at, told, {}};
}
// A release of the physical key at that the layout now makes vk; told: the
// key the application is told is up, 0 for none.
Step ReleaseOn(PhysicalKey at, uint8_t vk, uint8_t told) { return Step{Do::Release, vk, 0, false, {}, at, told, {}}; }
Step LetGoOf(unsigned key, std::vector<uint8_t> released)
{
    return Step{Do::LetGoOf, 0, 0, false, std::move(released), {}, 0, {key}};
}
Step KeyboardWas(std::vector<unsigned> held, std::vector<uint8_t> released)
{
    return Step{Do::KeyboardWas, 0, 0, false, std::move(released), {}, 0, std::move(held)};
}
Step KeysAre(std::vector<unsigned> keys) { return Step{Do::KeysAre, 0, 0, false, {}, {}, 0, std::move(keys)}; }

// X keycodes of a PC keyboard (the key US layouts put x on, the one they put
// the full stop on, the digit row's 1, the one US layouts put q on and
// AZERTY a, Enter, left Alt, left and right Shift) and SDL's scancodes of
// the same keys.
constexpr unsigned kKeyX = 53;
constexpr unsigned kKeyPeriod = 60;
constexpr unsigned kKey1 = 10;
constexpr unsigned kKeyQ = 24;
constexpr unsigned kKeyEnter = 36;
constexpr unsigned kKeyAlt = 64;
constexpr unsigned kKeyShiftL = 50;
constexpr unsigned kKeyShiftR = 62;
constexpr int kCodeQ = SDL_SCANCODE_Q;
constexpr int kCodeEnter = SDL_SCANCODE_RETURN;
constexpr int kCodeAlt = SDL_SCANCODE_LALT;
constexpr int kCodeShiftL = SDL_SCANCODE_LSHIFT;
constexpr int kCodeShiftR = SDL_SCANCODE_RSHIFT;
constexpr PhysicalKey kShiftL{kKeyShiftL, kCodeShiftL, SDLK_LSHIFT};
constexpr PhysicalKey kShiftR{kKeyShiftR, kCodeShiftR, SDLK_RSHIFT};
constexpr PhysicalKey kQ{kKeyQ, kCodeQ, SDLK_q};
constexpr PhysicalKey kEnterKey{kKeyEnter, kCodeEnter, SDLK_RETURN};
constexpr PhysicalKey kAltKey{kKeyAlt, kCodeAlt, SDLK_LALT};
// The same keys as SDL's own events name them: by scancode alone.
constexpr PhysicalKey kSdlShiftL{0, kCodeShiftL, SDLK_LSHIFT};
constexpr PhysicalKey kSdlShiftR{0, kCodeShiftR, SDLK_RSHIFT};
constexpr PhysicalKey kSdlQ{0, kCodeQ, SDLK_q};
constexpr PhysicalKey kSdlEnter{0, kCodeEnter, SDLK_RETURN};
constexpr PhysicalKey kSdlAlt{0, kCodeAlt, SDLK_LALT};
PhysicalKey KeyOnly(unsigned key) { return PhysicalKey{key, 0, 0}; }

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
         {PressOn(KeyOnly(kKeyX), 'X', false), GoneRelease('X'), LetGoOf(kKeyX, {'X'}), Unseen(-1, {})},
         {}},
        {"the release of another key leaves it down",
         {PressOn(KeyOnly(kKeyX), 'X', false), PressOn(KeyOnly(kKey1), '1', false), LetGoOf(kKeyPeriod, {}),
          LetGoOf(kKey1, {'1'})},
         {'X'}},
        {"let go and pressed again, it comes down as a new press",
         {PressOn(KeyOnly(kKeyPeriod), plat::VK_OEM_PERIOD_, false), LetGoOf(kKeyPeriod, {plat::VK_OEM_PERIOD_}),
          PressOn(KeyOnly(kKeyPeriod), plat::VK_OEM_PERIOD_, false)},
         {plat::VK_OEM_PERIOD_}},
        {"a modifier found held at the focus keeps the key it went down on",
         {PressOn(kAltKey, kAlt, false), GoneRelease(kAlt, kSdlAlt), Focus(), HeldAtFocus(kAlt, kSdlAlt),
          EndFocus({}), KeysAre({kKeyAlt}), LetGoOf(kKeyAlt, {kAlt}), KeysAre({})},
         {}},
        {"a key found held at the focus that was never told down has no display number",
         {Focus(), HeldAtFocus(kShift, kSdlShiftL), EndFocus({}), KeysAre({}), LetGoOf(kKeyShiftL, {})},
         {kShift}},
        {"a key that went down on the other key of its kind follows that one",
         {PressOn(kShiftL, kShift, false), ReleaseOn(kShiftL, kShift, kShift), PressOn(kShiftR, kShift, false),
          LetGoOf(kKeyShiftL, {}), LetGoOf(kKeyShiftR, {kShift})},
         {}},
        {"a key let go already is not let go twice",
         {PressOn(KeyOnly(kKeyX), 'X', false), ReleaseOn(KeyOnly(kKeyX), 'X', 'X'), LetGoOf(kKeyX, {})},
         {}},
        {"no key known lets nothing go",
         {Press(kLeft, false), LetGoOf(0, {})},
         {kLeft}},

        // Both keys of one virtual key: it is down while either is held.
        {"both Shift keys held, the left let go unseen: Shift stays down for the right one",
         {PressOn(kShiftR, kShift, false), PressOn(kShiftL, kShift, true), LetGoOf(kKeyShiftL, {}),
          KeysAre({kKeyShiftR})},
         {kShift}},
        {"both Shift keys held, the right let go unseen, then the left in a live window: Shift goes up once",
         {PressOn(kShiftL, kShift, false), PressOn(kShiftR, kShift, true), LetGoOf(kKeyShiftR, {}),
          ReleaseOn(kShiftL, kShift, kShift), Unseen(0, {})},
         {}},
        {"both Shift keys held, one let go in a live window: no release until the other goes",
         {PressOn(kShiftL, kShift, false), PressOn(kShiftR, kShift, true), ReleaseOn(kSdlShiftL, kShift, 0),
          ReleaseOn(kShiftR, kShift, kShift)},
         {}},
        {"both Shift keys held through a switch, the left let go before the new window had the keyboard",
         {PressOn(kShiftL, kShift, false), PressOn(kShiftR, kShift, true), GoneRelease(kShift, kSdlShiftL),
          GoneRelease(kShift, kSdlShiftR), Focus(), HeldAtFocus(kShift, kSdlShiftR), EndFocus({}),
          KeyboardWas({kKeyShiftR}, {}), KeysAre({kKeyShiftR}), Unseen(-1, {})},
         {kShift}},
        {"both Shift keys held, the keyboard asked: one still held keeps Shift down",
         {PressOn(kShiftL, kShift, false), PressOn(kShiftR, kShift, true), GoneRelease(kShift, kSdlShiftL),
          GoneRelease(kShift, kSdlShiftR), Unseen(-1, {kShift})},
         {}},

        // The layout changes while a key is held (a second layout chosen,
        // the desktop's layout changed): the key the application was told
        // of goes up, not the one the layout makes of the key now.
        {"the key of Q held on US, let go on AZERTY, where it types A: Q goes up",
         {PressOn(kQ, 'Q', false), ReleaseOn(kQ, 'A', 'Q')},
         {}},
        {"the same, SDL naming the release by its scancode alone",
         {PressOn(kQ, 'Q', false), ReleaseOn(kSdlQ, 'A', 'Q')},
         {}},
        {"the same where the display's number is known at neither end",
         {PressOn(kSdlQ, 'Q', false), ReleaseOn(kSdlQ, 'A', 'Q')},
         {}},
        {"its repeats on the new layout go on as the key it went down as",
         {PressOn(kQ, 'Q', false), RepeatOn(kQ, 'A', 'Q'), RepeatOn(kSdlQ, 'A', 'Q'), ReleaseOn(kQ, 'A', 'Q')},
         {}},
        {"a release of a key never told down tells nothing",
         {ReleaseOn(kQ, 'A', 0), ReleaseOn(kSdlEnter, kEnter, 0)},
         {}},

        // The display's keyboard as a new window gains it, in the order of
        // its events: a key let go where no window of ours heard it (the
        // old window gone, the new one without the keyboard yet) is up
        // before a press of it that follows.
        {"Enter let go while no window had the keyboard and pressed again: up, then a new press",
         {PressOn(kEnterKey, kEnter, false), GoneRelease(kEnter, kSdlEnter), Focus(), EndFocus({}),
          KeyboardWas({kKeyAlt}, {kEnter}), PressOn(kEnterKey, kEnter, false)},
         {kEnter}},
        {"Enter still held as the new window gains the keyboard: its next press is a repeat",
         {PressOn(kEnterKey, kEnter, false), GoneRelease(kEnter, kSdlEnter), KeyboardWas({kKeyEnter}, {}),
          PressOn(kEnterKey, kEnter, true)},
         {kEnter}},
        {"keys without the display's number are left to the other rules",
         {Press(kLeft, false), KeyboardWas({}, {})},
         {kLeft}},
        {"a key the display let go and pressed again is new, though SDL calls the press a repeat",
         {PressOn(kAltKey, kAlt, false), LetGoOf(kKeyAlt, {kAlt}), RepeatOn(kAltKey, kAlt, kAlt, false)},
         {kAlt}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KeyStateMemory keys;
        int index = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(::testing::Message() << "step " << index++);
            switch (step.what) {
            case Do::Press: {
                const KeyStateMemory::Pressed pressed = keys.Press(step.vk, false, false, step.at);
                EXPECT_EQ(pressed.wasDown, step.wasDown);
                EXPECT_EQ(pressed.vk, step.told);
                break;
            }
            case Do::Repeat: {
                const KeyStateMemory::Pressed pressed = keys.Press(step.vk, true, false, step.at);
                EXPECT_EQ(pressed.wasDown, step.wasDown);
                EXPECT_EQ(pressed.vk, step.told);
                break;
            }
            case Do::HeldAtFocus: EXPECT_TRUE(keys.Press(step.vk, false, true, step.at).wasDown); break;
            case Do::Release: EXPECT_EQ(keys.Release(step.vk, step.at), step.told); break;
            case Do::GoneRelease: keys.ReleaseInGoneWindow(step.vk, step.at); break;
            case Do::Focus:
                keys.FocusGained();
                EXPECT_TRUE(keys.InFocusReport());
                break;
            case Do::EndFocus:
                EXPECT_EQ(keys.EndFocusReport(), step.released);
                EXPECT_FALSE(keys.InFocusReport());
                break;
            case Do::LetGoOf: EXPECT_EQ(keys.LetGoOf(step.keys.front()), step.released); break;
            case Do::KeyboardWas: {
                std::bitset<256> held;
                for (unsigned key : step.keys)
                    held[key] = true;
                EXPECT_EQ(keys.KeyboardWas(held), step.released);
                break;
            }
            case Do::KeysAre: {
                std::vector<unsigned> down;
                const std::bitset<256> held = keys.KeysDown();
                for (unsigned key = 0; key < 256; ++key) {
                    if (held[key])
                        down.push_back(key);
                }
                EXPECT_EQ(down, step.keys);
                break;
            }
            case Do::Unseen: {
                const int keyboard = step.keyboard;
                EXPECT_EQ(keys.LetGoUnseen([keyboard](const PhysicalKey&, uint8_t) { return keyboard; }),
                          step.released);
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

// A box or prompt opened by a key (or over keys held for the game): the
// repeats of a key held since before it opened type nothing into it; once
// that key is let go (seen, or found up as the box gained the keyboard), its
// next press is the box's.
TEST(KeyStateMemory, KeysHeldAsABoxOpensAreNotTheBoxs)
{
    constexpr unsigned kKeyJ = 44;
    constexpr unsigned kKeyK = 45;
    struct Event {
        enum Kind { Press, Release, Keyboard } kind;
        unsigned key;  // Keyboard: the one key held then, 0 for none
        bool passedOver;
    };
    struct Row {
        const char* name;
        std::vector<unsigned> heldAtOpen;
        std::vector<Event> events;
    };
    const Row rows[] = {
        {"the key that opened it repeats: passed over until let go, then a new press counts",
         {kKeyJ},
         {{Event::Press, kKeyJ, true}, {Event::Press, kKeyJ, true}, {Event::Release, kKeyJ, false},
          {Event::Press, kKeyJ, false}, {Event::Press, kKeyJ, false}}},
        {"another key counts at once", {kKeyJ}, {{Event::Press, kKeyK, false}, {Event::Press, kKeyJ, true}}},
        {"nothing held", {}, {{Event::Press, kKeyJ, false}}},
        {"let go where the box did not hear it, found up as it gained the keyboard",
         {kKeyJ},
         {{Event::Keyboard, 0, false}, {Event::Press, kKeyJ, false}}},
        {"still held as it gained the keyboard",
         {kKeyJ},
         {{Event::Keyboard, kKeyJ, false}, {Event::Press, kKeyJ, true}}},
        {"a key the display names no number for counts", {kKeyJ}, {{Event::Press, 0, false}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        std::bitset<256> held;
        for (unsigned key : row.heldAtOpen)
            held[key] = true;
        plat::KeysDownBefore before(held);
        for (const Event& e : row.events) {
            if (e.kind == Event::Keyboard) {
                std::bitset<256> now;
                if (e.key != 0)
                    now[e.key] = true;
                before.KeyboardWas(now);
                continue;
            }
            EXPECT_EQ(before.PassOver(e.kind == Event::Press, e.key), e.passedOver)
                << (e.kind == Event::Press ? "press of " : "release of ") << e.key;
        }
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

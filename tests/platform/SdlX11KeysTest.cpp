// The X server's key events as the SDL back end reads them beside SDL's own:
// the key by its keycode, the modifiers from the event's own state (AltGr by
// the modifier the layout gives it), whether the key repeats from what was
// asked of the keyboard before, and the server's word that the keyboard
// changed. The events are made here, for a display whose keyboard is known
// already, so nothing is asked of an X server: the test runs headless.
// Out of the test batches (tests/CMakeLists.txt): Xlib's macros would reach
// the files after it.
#include <gtest/gtest.h>

#include "platform/sdl/x11/XKeyboard.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <bitset>
#include <vector>


#if defined(SDL_VIDEO_DRIVER_X11)

namespace sdlx11keystest {

// Stands for the display's connection; never opened, never read.
int gConnection = 0;
Display* const kDisplay = reinterpret_cast<Display*>(&gConnection);

// The keyboard of a layout with AltGr (on the fifth modifier, as XKB's
// layouts put it) that repeats every key but the Shift keys.
plat::X11KeyboardFacts KnownKeyboard()
{
    plat::X11KeyboardFacts facts;
    facts.display = kDisplay;
    facts.xkbEventType = 85;
    facts.repeatOn = true;
    facts.repeatingKeys.set();
    facts.repeatingKeys[50] = false;
    facts.repeatingKeys[62] = false;
    facts.altGrMask = Mod5Mask;
    return facts;
}

SDL_SysWMmsg KeyMessage(int type, unsigned keycode, unsigned state)
{
    SDL_SysWMmsg message{};
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    XKeyEvent& key = message.msg.x11.event.xkey;
    key.type = type;
    key.display = kDisplay;
    key.keycode = keycode;
    key.state = state;
    return message;
}

TEST(SdlX11Keys, AKeyEventIsReadFromItselfAndTheKeyboardKnown)
{
    struct Case {
        const char* name;
        int type;
        unsigned keycode;
        unsigned state;  // the modifiers and the layout group as the key went down or up
        bool repeatOn;   // the server repeats held keys at all
        unsigned altGrMask;
        plat::RawKeyEvent expected;
    };
    // The state's bits 13 and 14 are the layout group: 0x2000 the second.
    const Case cases[] = {
        {"x on its own", KeyPress, 53, 0, true, Mod5Mask, {true, 53, false, false, false, true}},
        {"the key of x on the second layout", KeyPress, 53, 0x2000, true, Mod5Mask,
         {true, 53, false, false, false, true}},
        {"its release", KeyRelease, 53, 0x2000, true, Mod5Mask, {false, 53, false, false, false, true}},
        {"Enter with Alt", KeyPress, 36, Mod1Mask, true, Mod5Mask, {true, 36, true, false, false, true}},
        {"D with Ctrl and Alt", KeyPress, 40, ControlMask | Mod1Mask, true, Mod5Mask,
         {true, 40, true, true, false, true}},
        {"the key of 0 with AltGr", KeyPress, 19, Mod5Mask, true, Mod5Mask, {true, 19, false, false, true, true}},
        {"its release with AltGr", KeyRelease, 19, Mod5Mask, true, Mod5Mask, {false, 19, false, false, true, true}},
        {"with Shift and AltGr", KeyPress, 26, ShiftMask | Mod5Mask, true, Mod5Mask,
         {true, 26, false, false, true, true}},
        {"the fifth modifier where the layout has no AltGr", KeyPress, 19, Mod5Mask, true, 0,
         {true, 19, false, false, false, true}},
        {"AltGr on another modifier", KeyPress, 19, Mod3Mask, true, Mod3Mask, {true, 19, false, false, true, true}},
        {"Shift, which the server does not repeat", KeyPress, 50, 0, true, Mod5Mask,
         {true, 50, false, false, false, false}},
        {"x where the server repeats no key", KeyPress, 53, 0, false, Mod5Mask, {true, 53, false, false, false, false}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::X11KeyboardFacts facts = KnownKeyboard();
        facts.repeatOn = c.repeatOn;
        facts.altGrMask = c.altGrMask;
        const SDL_SysWMmsg message = KeyMessage(c.type, c.keycode, c.state);
        plat::RawKeyEvent out;
        ASSERT_TRUE(plat::RawKeyEventOf(&message, facts, out));
        EXPECT_EQ(out.press, c.expected.press);
        EXPECT_EQ(out.keycode, c.expected.keycode);
        EXPECT_EQ(out.alt, c.expected.alt);
        EXPECT_EQ(out.ctrl, c.expected.ctrl);
        EXPECT_EQ(out.altGr, c.expected.altGr);
        EXPECT_EQ(out.repeats, c.expected.repeats);
        // Read from what was known: nothing asked again.
        EXPECT_EQ(facts.display, kDisplay);
    }
}

// A new layout or mapping (MappingNotify, which every client gets) and a
// change of which keys repeat (the XKB event asked for) leave the keyboard
// to be asked again at the next key; other events are no key events and
// change nothing.
TEST(SdlX11Keys, TheServersWordThatTheKeyboardChangedIsHeard)
{
    struct Case {
        const char* name;
        int type;
        bool forgotten;
    };
    const Case cases[] = {
        {"a mapping changed", MappingNotify, true},
        {"the keys repeated changed", 85, true},
        {"the focus came", FocusIn, false},
        {"the pointer moved", MotionNotify, false},
        {"another extension's event", 90, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        plat::X11KeyboardFacts facts = KnownKeyboard();
        SDL_SysWMmsg message{};
        SDL_VERSION(&message.version);
        message.subsystem = SDL_SYSWM_X11;
        message.msg.x11.event.type = c.type;
        message.msg.x11.event.xany.display = kDisplay;
        plat::RawKeyEvent out;
        EXPECT_FALSE(plat::RawKeyEventOf(&message, facts, out));
        EXPECT_EQ(facts.display == nullptr, c.forgotten);
    }
}

// The keyboard as the server gives it right after a window gained the
// keyboard or the pointer: the keys held by keycode (8 to 255; the first
// byte, which names no key, is whatever Xlib left there); any other event
// is no such word.
TEST(SdlX11Keys, TheKeyboardAsAWindowGainsItIsReadByKeycode)
{
    SDL_SysWMmsg message{};
    SDL_VERSION(&message.version);
    message.subsystem = SDL_SYSWM_X11;
    XKeymapEvent& keymap = message.msg.x11.event.xkeymap;
    keymap.type = KeymapNotify;
    keymap.display = kDisplay;
    keymap.key_vector[0] = static_cast<char>(0xFF);
    keymap.key_vector[36 / 8] = static_cast<char>(1 << (36 % 8));    // Enter
    keymap.key_vector[64 / 8] = static_cast<char>(1 << (64 % 8));    // left Alt
    keymap.key_vector[255 / 8] = static_cast<char>(1 << (255 % 8));  // the last keycode
    std::bitset<256> held;
    held[3] = true;  // what was there before is not kept
    ASSERT_TRUE(plat::KeymapEventOf(&message, held));
    std::vector<unsigned> keys;
    for (unsigned code = 0; code < 256; ++code) {
        if (held[code])
            keys.push_back(code);
    }
    EXPECT_EQ(keys, (std::vector<unsigned>{36, 64, 255}));

    for (int type : {KeyPress, FocusIn, EnterNotify, MappingNotify}) {
        SCOPED_TRACE(type);
        SDL_SysWMmsg other{};
        SDL_VERSION(&other.version);
        other.subsystem = SDL_SYSWM_X11;
        other.msg.x11.event.type = type;
        EXPECT_FALSE(plat::KeymapEventOf(&other, held));
    }
    EXPECT_FALSE(plat::KeymapEventOf(nullptr, held));
}

} // namespace sdlx11keystest

#endif

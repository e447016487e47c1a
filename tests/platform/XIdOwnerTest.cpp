// Whose an X resource id is decides whether an X error about it is another
// program's business (passed over) or a bad call of ours (fatal), and
// whether a box of ours may take the keyboard from the window that has it.
// The ranges here are those an X.Org server hands out: the mask 0x1FFFFF,
// the first client's base 0x200000, the server's own resources under 0.
#include <gtest/gtest.h>

#include "platform/sdl/x11/XOwnership.h"

namespace {

const char* NameOf(plat::XIdOwner owner)
{
    switch (owner) {
    case plat::XIdOwner::Nobody: return "nobody";
    case plat::XIdOwner::Server: return "the server";
    case plat::XIdOwner::Us: return "us";
    case plat::XIdOwner::AnotherClient: return "another client";
    case plat::XIdOwner::NotAnId: return "not an id";
    }
    return "?";
}

TEST(XIdOwner, TheIdsRangeNamesItsOwner)
{
    constexpr uint32_t kMask = 0x001FFFFF;
    constexpr uint32_t kOurs = 0x00C00000;  // the sixth connection
    struct Case {
        const char* name;
        uint64_t id;
        plat::XIdOwner owner;
    };
    const Case cases[] = {
        {"None", 0, plat::XIdOwner::Nobody},
        {"PointerRoot", 1, plat::XIdOwner::Server},
        {"the default colour map", 0x20, plat::XIdOwner::Server},
        {"the root window", 0x3DF, plat::XIdOwner::Server},
        {"the server's last own id", kMask, plat::XIdOwner::Server},
        {"our first window", kOurs | 1, plat::XIdOwner::Us},
        {"our last id", kOurs | kMask, plat::XIdOwner::Us},
        {"the first connection's window", 0x00200003, plat::XIdOwner::AnotherClient},
        {"the connection before ours", 0x00A00010, plat::XIdOwner::AnotherClient},
        {"the connection after ours", 0x00E00010, plat::XIdOwner::AnotherClient},
        {"the last connection's window", 0x1FE00001, plat::XIdOwner::AnotherClient},
        {"a top bit set over our range", 0x80C00001, plat::XIdOwner::NotAnId},
        {"bit 29 over the server's range", 0x20000020, plat::XIdOwner::NotAnId},
        {"beyond 32 bits over our range", 0x100C00001ull, plat::XIdOwner::NotAnId},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(NameOf(plat::OwnerOfXId(c.id, kOurs, kMask)), NameOf(c.owner));
    }
}

TEST(XIdOwner, AServerOfFewerClientsGivesEachAWiderRange)
{
    // 64 clients at most: six bits of the 29 name the connection.
    constexpr uint32_t kMask = 0x007FFFFF;
    EXPECT_STREQ(NameOf(plat::OwnerOfXId(0x00800000 | 0x400000, 0x00800000, kMask)), "us");
    EXPECT_STREQ(NameOf(plat::OwnerOfXId(0x01000005, 0x00800000, kMask)), "another client");
    EXPECT_STREQ(NameOf(plat::OwnerOfXId(0x00400000, 0x00800000, kMask)), "the server");
}

// The game's sentence before Xlib's words as an X error about its own ends
// the run: another program closed the game's window only where the error
// is about a window the game still holds; about one it destroyed itself,
// or about anything else of its own, the display refused a request of the
// game's.
TEST(FatalXErrorSentence, NamesAnotherProgramOnlyForAWindowTheGameHolds)
{
    constexpr const char* kClosed =
        "catgame: another program closed the game's window, and the game cannot go on without it\n";
    constexpr const char* kRefused = "catgame: the display refused a request of the game's, and the game cannot go on\n";
    // The protocol's numbers; GLX's errors are numbered as the server
    // starts the extension.
    constexpr int kBadWindow = 3;
    constexpr int kBadPixmap = 4;
    constexpr int kBadMatch = 8;
    constexpr int kBadDrawable = 9;
    constexpr int kGlxError = 161;
    struct Case {
        const char* name;
        int code;
        const char* errorName;
        bool held;
        const char* sentence;
    };
    const Case cases[] = {
        {"a window the game holds, gone", kBadWindow, "BadWindow (invalid Window parameter)", true, kClosed},
        {"a window the game destroyed, asked about", kBadWindow, "BadWindow (invalid Window parameter)", false,
         kRefused},
        {"a window the game holds, gone, named as a drawable", kBadDrawable,
         "BadDrawable (invalid Pixmap or Window parameter)", true, kClosed},
        {"a drawable the game no longer holds", kBadDrawable, "BadDrawable (invalid Pixmap or Window parameter)",
         false, kRefused},
        {"GLX's drawable, a window the game holds", kGlxError, "GLXBadDrawable", true, kClosed},
        {"GLX's window, one the game destroyed", kGlxError + 1, "GLXBadWindow", false, kRefused},
        {"another extension's error about a window the game holds", kGlxError, "BadDamage", true, kRefused},
        {"a request about a window the game holds that does not fit it", kBadMatch,
         "BadMatch (invalid parameter attributes)", true, kRefused},
        {"a pixmap", kBadPixmap, "BadPixmap (invalid Pixmap parameter)", false, kRefused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(plat::FatalXErrorSentence(c.code, c.errorName, c.held), c.sentence);
    }
}

} // namespace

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

} // namespace

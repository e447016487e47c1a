/*
 * Checks that an empty headless clipboard leaves the caller's string alone, and that it later
 * returns the newest text, cut at its first NUL.
 */
#include <gtest/gtest.h>

#include <string>

#include "platform/window/Clipboard.h"

namespace {

TEST(HeadlessClipboard, HoldsNoTextAtFirst)
{
    auto clipboard = plat::CreateHeadlessClipboard();
    EXPECT_TRUE(clipboard->IsHeadless());
    std::string text = "untouched";
    EXPECT_FALSE(clipboard->GetText(text));
    EXPECT_EQ(text, "untouched");
}

TEST(HeadlessClipboard, KeepsTheLastTextUpToItsFirstNul)
{
    auto clipboard = plat::CreateHeadlessClipboard();
    EXPECT_TRUE(clipboard->SetText("first"));
    // Length 10 keeps the NUL inside: 3 + 2 + 1 + 4 bytes.
    EXPECT_TRUE(clipboard->SetText(std::string("caf\xC3\xA9\0tail", 10)));
    std::string text;
    EXPECT_TRUE(clipboard->GetText(text));
    EXPECT_EQ(text, "caf\xC3\xA9");
}

} // namespace

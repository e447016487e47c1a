/*
 * Pins the numeric values of selected DirectX error codes and the text DirectXErrorName returns
 * for named, shared and unnamed codes. Both tests are plain value comparisons with no fixture.
 */
#include "display/DirectXErrors.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

using namespace Zest;

TEST(DirectXErrors, CodesHaveTheirPublishedValues) {
    EXPECT_EQ(DDERR_SURFACELOST, Hr(0x887601C2u));
    EXPECT_EQ(DDERR_WASSTILLDRAWING, Hr(0x8876021Cu));
    EXPECT_EQ(D3DERR_INVALIDVERTEXFORMAT, Hr(0x88760800u));
    EXPECT_EQ(DSERR_BUFFERLOST, Hr(0x88780096u));
    // This value and the next are the general COM failure codes E_FAIL and E_INVALIDARG, so they
    // lie outside the 0x8876 and 0x8878 ranges used above.
    EXPECT_EQ(DDERR_GENERIC, Hr(0x80004005u));
    EXPECT_EQ(DSERR_INVALIDPARAM, Hr(0x80070057u));
}

TEST(DirectXErrors, NameOfACode) {
    // Rows where constant and expected text differ cover values that several constants share,
    // since a lookup by value can give only one name.
    const std::pair<HResult, const char*> cases[] = {
        {0, "0"},
        {DDERR_SURFACELOST, "DDERR_SURFACELOST"},
        {DDERR_ALREADYINITIALIZED, "DDERR_ALREADYINITIALIZED"},
        {DSERR_ALREADYINITIALIZED, "DSERR_ALREADYINITIALIZED"},
        {D3DERR_NOTINBEGINSTATEBLOCK, "D3DERR_NOTINBEGINSTATEBLOCK"},
        {DSERR_UNINITIALIZED, "DSERR_UNINITIALIZED"},
        // Shared codes answer with the one name each is reported by.
        {E_NOTIMPL, "DDERR_UNSUPPORTED"},
        {DSERR_UNSUPPORTED, "DDERR_UNSUPPORTED"},
        {DDERR_GENERIC, "DSERR_GENERIC"},
        {DDERR_OUTOFMEMORY, "E_OUTOFMEMORY"},
        {DSERR_INVALIDPARAM, "DDERR_INVALIDPARAMS"},
        {E_NOINTERFACE, "DSERR_NOINTERFACE"},
        {CLASS_E_NOAGGREGATION, "DSERR_NOAGGREGATION"},
        {CO_E_NOTINITIALIZED, "DDERR_NOTINITIALIZED"},
        // Codes without a name print as bare lower-case hexadecimal.
        {Hr(0x8876FFFFu), "8876ffff"},
        {Hr(0x80001234u), "80001234"},
        {1, "1"},
        {0x2A, "2a"},
    };
    // Streaming the code identifies the failing row, because all rows share this one expectation.
    for (const auto& [code, name] : cases) EXPECT_EQ(DirectXErrorName(code), name) << code;
}

} // namespace

// The fault report's text writer: fixed buffers, nothing that allocates or
// locks.
#include "platform/system/FixedText.h"

#include <cstring>

namespace plat {

FixedText& FixedText::Add(const char* text)
{
    return Add(text, text != nullptr ? std::strlen(text) : 0);
}

FixedText& FixedText::Add(const char* text, size_t length)
{
    // One byte stays free for a terminating NUL.
    for (size_t i = 0; i < length && mSize + 1 < mCapacity; ++i)
        mData[mSize++] = text[i];
    if (mCapacity > 0)
        mData[mSize] = '\0';
    return *this;
}

namespace {

// The digits come out least significant first; they are turned round on the
// stack, as nothing here may allocate. Padding stops at 16 digits, all a
// 64-bit value has in hex.
FixedText& AddDigits(FixedText& out, uint64_t value, unsigned base, const char* alphabet, int minDigits)
{
    char digits[20];  // a 64-bit value has at most 20 decimal digits
    int n = 0;
    do {
        digits[n++] = alphabet[value % base];
        value /= base;
    } while (value != 0 && n < 20);
    while (n < minDigits && n < 16)
        digits[n++] = '0';
    char text[20];
    for (int i = 0; i < n; ++i)
        text[i] = digits[n - 1 - i];
    return out.Add(text, static_cast<size_t>(n));
}

} // namespace

FixedText& FixedText::AddHex(uint64_t value, int minDigits)
{
    return AddDigits(*this, value, 16, "0123456789ABCDEF", minDigits);
}

FixedText& FixedText::AddLowerHex(uint64_t value)
{
    return AddDigits(*this, value, 16, "0123456789abcdef", 0);
}

FixedText& FixedText::AddDecimal(uint64_t value)
{
    return AddDigits(*this, value, 10, "0123456789", 0);
}

} // namespace plat

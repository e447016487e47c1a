// The fault report's text writer: fixed buffers and write(2), nothing that
// allocates or locks, and standard error written without waiting on it.
#include "platform/system/FixedText.h"

#include <cerrno>
#include <cstring>

#include <unistd.h>

#include "platform/posix/FaultInternal.h"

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

namespace {

struct PendingWrite {
    const char* data;
    size_t size;
};

void WriteWhatItTakes(void* context)
{
    auto& pending = *static_cast<PendingWrite*>(context);
    while (pending.size > 0) {
        const ssize_t n = write(STDERR_FILENO, pending.data, pending.size);
        if (n > 0) {
            pending.data += n;
            pending.size -= static_cast<size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else {
            return;
        }
    }
}

} // namespace

void WriteToStandardError(const char* data, size_t size)
{
    PendingWrite pending{data, size};
    fault::RunWithin(kStandardErrorWaitMilliseconds, &WriteWhatItTakes, &pending);
}

} // namespace plat

#pragma once
// Text for a fault's report, made inside the signal handler: nothing here
// allocates or takes a lock.
#include <cstddef>
#include <cstdint>

namespace plat {

// A text of fixed room that formats without allocating. What does not fit
// is dropped.
class FixedText {
public:
    FixedText(char* storage, size_t capacity) : mData(storage), mCapacity(capacity) {}
    FixedText& Add(const char* text);
    FixedText& Add(const char* text, size_t length);
    // Upper-case hexadecimal, at least minDigits digits.
    FixedText& AddHex(uint64_t value, int minDigits);
    FixedText& AddLowerHex(uint64_t value);
    FixedText& AddDecimal(uint64_t value);
    const char* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    char* mData;
    size_t mCapacity;
    size_t mSize = 0;
};

// Standard error as it is at a fault may be a terminal the player stopped
// (Ctrl+S), a pipe that is full or whose reader has gone, a full disk or
// nothing at all: what it does not take within this time is dropped. (A
// reader gone is only an error there: the fault handler holds SIGPIPE back
// on the reporting thread from the fault on.)
constexpr unsigned kStandardErrorWaitMilliseconds = 200;
// Files are written with platform/files/CrashSafeFile.h.
void WriteToStandardError(const char* data, size_t size);

} // namespace plat

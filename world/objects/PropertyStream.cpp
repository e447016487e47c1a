/*
 * Moves property values between object fields and a byte buffer through one shared position.
 * Appends funnel into Append, which asks MakeRoom for space first; raw reads funnel into ReadBytes
 * or ReadString, which measure Remaining before touching the buffer. Text numbers are copied out,
 * parsed from the copy, and the position advances by what the parser accepted. ReadPropertyList
 * narrows the read end while one list is read and passes each record to the object, or skips it
 * when there is none. A raw read or append that does not fit sets mFailed, which outlasts the
 * call.
 */
#include "world/objects/PropertyStream.h"

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>

#include "world/CLocale.h"

// --- the stream ---------------------------------------------------------------

cPropertyStream::cPropertyStream() : mOwnsData(1), mGrowable(1) {}

// A null pointer or a size of zero or less gives capacity 0, so nothing can be read. The bytes
// must outlive the stream, which keeps the pointer and copies nothing.
cPropertyStream::cPropertyStream(uint8_t* data, int32_t size)
    : mData(data), mCapacity(data != nullptr && size > 0 ? size : 0)
{
}

cPropertyStream::~cPropertyStream()
{
    Release();
}

void cPropertyStream::Release()
{
    if (!mOwnsData)
        return;
    delete[] mData;
    mData = nullptr;
    // With the flag down, the destructor returns early after an explicit Release instead of
    // deleting again.
    mOwnsData = 0;
}

// Growth before an append of count bytes: when position + count reaches the
// capacity, the buffer becomes (position + count) x 3 / 2 bytes, so that the
// terminator an append may store always has room. The cases the rule leaves
// short (nothing or one byte into an empty stream, then a terminator) get
// exactly what they need; past 32 bits the growth stops at the limit.
bool cPropertyStream::MakeRoom(int32_t count, bool terminate)
{
    if (mPosition < 0 || count < 0)
        return false;
    // Summed in 64 bits, because position + count could wrap in 32 bits and slip past the
    // comparisons below.
    const int64_t need = static_cast<int64_t>(mPosition) + count;
    const int64_t needAll = need + (terminate ? 1 : 0);
    // A fixed stream must hold the terminator too: 4 bytes at the start of a 4-byte view fit
    // without one and are refused with one.
    if (!mGrowable)
        return needAll <= mCapacity;
    if (need < mCapacity)
        return true;  // the terminator fits too
    if (needAll > INT32_MAX)
        return false;

    // Position 10 plus 6 bytes in a 16-byte buffer gives need 16 and a new capacity of 24. One
    // byte plus terminator in an empty stream gives 1 * 3 / 2 = 1, which the next test raises to
    // 2.
    int64_t newCapacity = need * 3 / 2;
    if (newCapacity < needAll)
        newCapacity = needAll;
    if (newCapacity > INT32_MAX)
        newCapacity = INT32_MAX;
    if (newCapacity <= mCapacity)
        return true;

    // The whole old capacity is copied, not just the bytes before the position, so data beyond a
    // position that was moved back survives. Growth replaces an owned buffer, which invalidates
    // pointers that ReadString returned earlier.
    uint8_t* grown = new uint8_t[static_cast<size_t>(newCapacity)]();
    if (mData != nullptr && mCapacity > 0)
        std::memcpy(grown, mData, static_cast<size_t>(mCapacity));
    if (mOwnsData)
        delete[] mData;
    mData = grown;
    mCapacity = static_cast<int32_t>(newCapacity);
    mOwnsData = 1;
    return true;
}

int32_t cPropertyStream::Append(const void* bytes, int32_t count, bool terminate)
{
    // Room is secured before a byte or the position changes, so a refusal alters nothing but
    // mFailed. A null source is accepted with count 0.
    if ((bytes == nullptr && count > 0) || !MakeRoom(count, terminate)) {
        mFailed = 1;
        return -1;
    }
    if (count > 0)
        std::memcpy(mData + mPosition, bytes, static_cast<size_t>(count));
    mPosition += count;
    if (terminate)
        mData[mPosition] = 0;
    return mPosition;
}

int32_t cPropertyStream::AppendByte(uint8_t value)
{
    return Append(&value, 1, false);
}

int32_t cPropertyStream::AppendShort(uint16_t value)
{
    // Shifting the bytes out fixes the order whatever the host uses: 0x1234 is stored as 34 12.
    const uint8_t bytes[2] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8)};
    return Append(bytes, 2, false);
}

int32_t cPropertyStream::AppendInt(uint32_t value)
{
    // One append of four bytes, so a nearly full view refuses the value whole instead of keeping
    // part of it.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    return Append(bytes, 4, false);
}

int32_t cPropertyStream::AppendFloatText(float value)
{
    // The longest finite float prints as a sign, 39 digits, a point and 6 decimals, 47 characters,
    // so 64 leaves room for the zero.
    char text[64];
    int length = FormatC(text, sizeof text, "%f", static_cast<double>(value));
    if (length < 0 || length >= static_cast<int>(sizeof text)) {
        mFailed = 1;
        return -1;
    }
    return Append(text, length, true);
}

int32_t cPropertyStream::ReadEnd() const
{
    // Release leaves mCapacity as it was, so a missing buffer has to be reported as empty here.
    if (mData == nullptr)
        return 0;
    // With capacity 100, a read end of 40 gives 40, while -1 or 100 gives 100.
    return mReadEnd >= 0 && mReadEnd < mCapacity ? mReadEnd : mCapacity;
}

int32_t cPropertyStream::Remaining() const
{
    const int32_t end = ReadEnd();
    // A negative position or one past the end counts as nothing left, so callers never see a
    // negative length.
    return mPosition >= 0 && mPosition < end ? end - mPosition : 0;
}

const char* cPropertyStream::ReadString()
{
    const int32_t available = Remaining();
    // The search is bounded by the read end, so a zero lying beyond the current list does not
    // count. The returned pointer aims into the buffer itself; no copy is made.
    const void* zero = available > 0 ? std::memchr(mData + mPosition, 0, static_cast<size_t>(available)) : nullptr;
    if (zero == nullptr) {
        mFailed = 1;
        return nullptr;
    }
    const char* text = reinterpret_cast<const char*>(mData + mPosition);
    mPosition = static_cast<int32_t>(static_cast<const uint8_t*>(zero) - mData) + 1;
    return text;
}

bool cPropertyStream::ReadBytes(void* out, int32_t count)
{
    if (count < 0 || count > Remaining()) {
        mFailed = 1;
        return false;
    }
    if (count > 0)
        std::memcpy(out, mData + mPosition, static_cast<size_t>(count));
    mPosition += count;
    return true;
}

bool cPropertyStream::ReadUInt8(uint8_t& out)
{
    return ReadBytes(&out, 1);
}

bool cPropertyStream::ReadUInt16(uint16_t& out)
{
    uint8_t b[2];
    if (!ReadBytes(b, 2))
        return false;
    out = static_cast<uint16_t>(b[0] | (b[1] << 8));
    return true;
}

bool cPropertyStream::ReadInt16(int16_t& out)
{
    uint16_t value;
    if (!ReadUInt16(value))
        return false;
    // Keeps the bit pattern: the bytes FF FF read as 65535 and become -1.
    out = static_cast<int16_t>(value);
    return true;
}

bool cPropertyStream::ReadUInt32(uint32_t& out)
{
    uint8_t b[4];
    if (!ReadBytes(b, 4))
        return false;
    // Each byte is widened to unsigned before its shift; a byte of 0x80 or more shifted by 24
    // would not fit a signed int.
    out = static_cast<uint32_t>(b[0]) | (static_cast<uint32_t>(b[1]) << 8) | (static_cast<uint32_t>(b[2]) << 16) |
          (static_cast<uint32_t>(b[3]) << 24);
    return true;
}

bool cPropertyStream::ReadInt32(int32_t& out)
{
    uint32_t value;
    if (!ReadUInt32(value))
        return false;
    out = static_cast<int32_t>(value);
    return true;
}

bool cPropertyStream::ReadFloat(float& out)
{
    uint32_t bits;
    if (!ReadUInt32(bits))
        return false;
    // Copies the bits instead of converting the number: 0x3f800000 becomes 1.0, not 1065353216.
    std::memcpy(&out, &bits, sizeof out);
    return true;
}

// --- property lists -------------------------------------------------------------

bool SkipPropertyValue(uint8_t typeCode, cPropertyStream& stream)
{
    switch (typeCode) {
    case kPropInt8:
    case kPropUInt8: {
        uint8_t skipped[1];
        return stream.ReadBytes(skipped, 1);
    }
    case kPropInt16:
    case kPropUInt16: {
        uint8_t skipped[2];
        return stream.ReadBytes(skipped, 2);
    }
    case kPropInt32:
    case kPropUInt32:
    case kPropFloat:
    case kPropFloatText: {
        uint8_t skipped[4];
        return stream.ReadBytes(skipped, 4);
    }
    case kPropString:
        return stream.ReadString() != nullptr;
    default:
        return false;
    }
}

bool ReadPropertyList(int32_t end, cPropertyStream& stream, cTransfer* object)
{
    const int32_t savedReadEnd = stream.mReadEnd;
    const uint8_t failedBefore = stream.mFailed;
    // An end beyond the enclosing read end is cut back, so an inner list cannot widen its outer
    // one. The loop still compares with the uncut end, so a list claiming more bytes than exist
    // fails on a read and returns false.
    stream.mReadEnd = end < stream.ReadEnd() ? end : stream.ReadEnd();
    // Cleared so that the test in the loop sees failures of this list alone; the earlier mark is
    // merged back at the end.
    stream.mFailed = 0;

    bool clean = true;
    // An int32 record takes 7 bytes: 2 for the id, 1 for the type code, 4 for the value. If the
    // list has only 5, the head reads but the value fails.
    while (stream.mPosition < end) {
        int16_t id = 0;
        uint8_t typeCode = 0;
        if (!stream.ReadInt16(id) || !stream.ReadUInt8(typeCode)) {
            clean = false;  // the record's head crosses the end
            break;
        }
        const bool handled = object != nullptr ? object->TransferProperty(id, true, false, stream, typeCode)
                                               : SkipPropertyValue(typeCode, stream);
        // Without a known width the next record cannot be found, so a value
        // that nobody took and whose code says nothing ends the list.
        if (stream.mFailed || (!handled && (typeCode < kPropInt32 || typeCode > kPropString))) {
            clean = false;
            break;
        }
    }

    stream.mReadEnd = savedReadEnd;
    stream.mFailed |= failedBefore;
    return clean;
}

bool ReadPropertyString(cPropertyStream& stream, char* field)
{
    const char* text = stream.ReadString();
    if (text == nullptr)
        return false;
    // A 200-character string stores its first 127 characters, yet ReadString has already moved the
    // position by 201, so the next record is still found.
    const size_t length = strnlen(text, kPropertyStringSize - 1);
    std::memcpy(field, text, length);
    field[length] = 0;
    return true;
}

// --- text numbers ---------------------------------------------------------------

namespace {

bool IsCSpace(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// Characters that can continue a number as strtol or strtod read it
// (digits, letters of hex digits, exponents, "inf", "nan(...)", signs, point).
bool IsNumberChar(unsigned char c)
{
    // Deliberately wider than a number, since the parser decides where it stops: "12abc" is copied
    // whole but advances the position by 2.
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '.' || c == '+' ||
           c == '-' || c == '_' || c == '(' || c == ')';
}

// The text a number at the position could be made of, copied out so that
// parsing cannot run past the read end: leading blanks, then number characters.
std::string NumberText(const cPropertyStream& stream)
{
    const int32_t available = stream.Remaining();
    const unsigned char* p = stream.mData != nullptr ? stream.mData + stream.mPosition : nullptr;
    int32_t n = 0;
    while (n < available && IsCSpace(p[n]))
        ++n;
    while (n < available && IsNumberChar(p[n]))
        ++n;
    return n > 0 ? std::string(reinterpret_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// strtol and strtoul as a 32-bit long gives them: out-of-range values stop at
// the limits, and a minus sign before an unsigned value negates it modulo 2^32.
uint32_t ParseLong32(const char* text, bool isSigned, size_t& consumed)
{
    consumed = 0;
    const char* p = text;
    while (IsCSpace(static_cast<unsigned char>(*p)))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    // The sign is already taken, and strtoull would accept further blanks or a second sign.
    // Requiring a digit makes "--5" convert nothing, with consumed left at 0.
    if (*p < '0' || *p > '9')
        return 0;  // no conversion
    // strtoull sets errno on overflow but does not clear it on success, so an old ERANGE would
    // look like an overflow.
    errno = 0;
    char* end = nullptr;
    const unsigned long long magnitude = std::strtoull(p, &end, 0);
    const bool overflow = errno == ERANGE;
    consumed = static_cast<size_t>(end - text);
    // Signed, "-5" gives 0xfffffffb and "3000000000" stops at 0x7fffffff. Unsigned, "-1" gives
    // 0xffffffff and "5000000000" stops there as well.
    if (isSigned) {
        if (negative)
            return overflow || magnitude > 0x80000000ull ? 0x80000000u
                                                           : static_cast<uint32_t>(0u - static_cast<uint32_t>(magnitude));
        return overflow || magnitude > 0x7fffffffull ? 0x7fffffffu : static_cast<uint32_t>(magnitude);
    }
    if (overflow || magnitude > 0xffffffffull)
        return 0xffffffffu;
    return negative ? 0u - static_cast<uint32_t>(magnitude) : static_cast<uint32_t>(magnitude);
}

uint32_t ReadTextInteger(cPropertyStream& stream, bool isSigned)
{
    // Text without a number yields 0 and leaves the position where it was, even before leading
    // blanks, and mFailed is not set.
    const std::string text = NumberText(stream);
    size_t consumed = 0;
    const uint32_t value = ParseLong32(text.c_str(), isSigned, consumed);
    stream.mPosition += static_cast<int32_t>(consumed);
    return value;
}

float ToFloat(double value)
{
    // Narrowing a double outside float's range is undefined in C++, so such values become
    // infinities first: "1e39" gives INFINITY. NaN fails both tests and passes through the cast.
    if (value > FLT_MAX)
        return INFINITY;
    if (value < -FLT_MAX)
        return -INFINITY;
    return static_cast<float>(value);
}

float ReadTextReal(cPropertyStream& stream)
{
    const std::string text = NumberText(stream);
    char* end = nullptr;
    const double value = StrToDoubleC(text.c_str(), &end);
    stream.mPosition += static_cast<int32_t>(end - text.c_str());
    return ToFloat(value);
}

bool AppendText(cPropertyStream& stream, const char* text)
{
    return stream.Append(text, static_cast<int32_t>(std::strlen(text)), true) >= 0;
}

bool WriteSigned(cPropertyStream& stream, int32_t value)
{
    // The longest value, -2147483648, needs 11 characters and a zero.
    char text[16];
    FormatC(text, sizeof text, "%d", value);
    return AppendText(stream, text);
}

bool WriteUnsigned(cPropertyStream& stream, uint32_t value)
{
    char text[16];
    FormatC(text, sizeof text, "%u", value);
    return AppendText(stream, text);
}

// Nearest integer, ties to even; a value no 32-bit integer holds (or NaN)
// gives the integer indefinite value, as the processor's own conversion does.
int32_t RoundToInt32(float value)
{
    // In the default rounding mode 2.5 gives 2 and 3.5 gives 4. The upper bound is exclusive
    // because 2147483647 has no exact float, and the negated test also catches NaN.
    const float rounded = std::nearbyint(value);
    if (!(rounded >= -2147483648.0f && rounded < 2147483648.0f))
        return INT32_MIN;
    return static_cast<int32_t>(rounded);
}

} // namespace

// --- codecs ---------------------------------------------------------------------

bool TransferByte(bool reading, bool text, cPropertyStream& stream, uint8_t* field)
{
    // Text is limited to 32 bits first and then cut to the low byte, so "300" stores 44. Text
    // reading returns true even when no number was found.
    if (reading) {
        if (text) {
            *field = static_cast<uint8_t>(ReadTextInteger(stream, false));
            return true;
        }
        return stream.ReadUInt8(*field);
    }
    return text ? WriteUnsigned(stream, *field) : stream.AppendByte(*field) >= 0;
}

bool TransferShort(bool reading, bool text, cPropertyStream& stream, int16_t* field)
{
    if (reading) {
        // Cut to the low 16 bits after parsing: "40000" stores -25536.
        if (text) {
            *field = static_cast<int16_t>(ReadTextInteger(stream, true));
            return true;
        }
        return stream.ReadInt16(*field);
    }
    return text ? WriteSigned(stream, *field) : stream.AppendShort(static_cast<uint16_t>(*field)) >= 0;
}

bool TransferUShort(bool reading, bool text, cPropertyStream& stream, uint16_t* field)
{
    if (reading) {
        // Also keeps the low 16 bits, so "70000" stores 4464.
        if (text) {
            *field = static_cast<uint16_t>(ReadTextInteger(stream, false));
            return true;
        }
        return stream.ReadUInt16(*field);
    }
    return text ? WriteUnsigned(stream, *field) : stream.AppendShort(*field) >= 0;
}

bool TransferInt(bool reading, bool text, cPropertyStream& stream, int32_t* field)
{
    if (reading) {
        if (text) {
            *field = static_cast<int32_t>(ReadTextInteger(stream, true));
            return true;
        }
        return stream.ReadInt32(*field);
    }
    return text ? WriteSigned(stream, *field) : stream.AppendInt(static_cast<uint32_t>(*field)) >= 0;
}

bool TransferUInt(bool reading, bool text, cPropertyStream& stream, uint32_t* field)
{
    if (reading) {
        if (text) {
            *field = ReadTextInteger(stream, false);
            return true;
        }
        return stream.ReadUInt32(*field);
    }
    return text ? WriteUnsigned(stream, *field) : stream.AppendInt(*field) >= 0;
}

namespace {

bool WriteRawFloat(cPropertyStream& stream, float value)
{
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return stream.AppendInt(bits) >= 0;
}

} // namespace

bool TransferFloat(bool reading, bool text, cPropertyStream& stream, float* field)
{
    if (reading) {
        // Parsing stops at the decimal point: "2.7" stores 2 and leaves the position on the point.
        if (text) {
            *field = static_cast<float>(static_cast<int32_t>(ReadTextInteger(stream, true)));
            return true;
        }
        return stream.ReadFloat(*field);
    }
    return text ? WriteSigned(stream, RoundToInt32(*field)) : WriteRawFloat(stream, *field);
}

bool TransferFloatText(bool reading, bool text, cPropertyStream& stream, float* field)
{
    if (reading) {
        if (text) {
            *field = ReadTextReal(stream);
            return true;
        }
        return stream.ReadFloat(*field);
    }
    return text ? stream.AppendFloatText(*field) >= 0 : WriteRawFloat(stream, *field);
}

bool TransferFlagBit(bool reading, bool text, cPropertyStream& stream, uint16_t* flags, uint16_t mask)
{
    if (reading) {
        uint8_t value = 0;
        if (text)
            value = static_cast<uint8_t>(ReadTextInteger(stream, false));
        else if (!stream.ReadUInt8(value))
            return false;
        // The bits outside mask are preserved. Text is cut to a byte before this test, so "256"
        // clears the bits.
        if (value != 0)
            *flags = static_cast<uint16_t>(*flags | mask);
        else
            *flags = static_cast<uint16_t>(*flags & ~mask);
        return true;
    }
    // A mask of several bits writes 1 when at least one is set, and reading that 1 back sets them
    // all.
    const uint8_t value = (*flags & mask) != 0 ? 1 : 0;
    return text ? WriteUnsigned(stream, value) : stream.AppendByte(value) >= 0;
}

bool TransferString(bool reading, bool /*text*/, cPropertyStream& stream, char* field)
{
    if (reading)
        return ReadPropertyString(stream, field);
    if (field == nullptr)
        return true;
    // The string and its zero travel as one append, so a refused write
    // leaves no half record behind.
    char bytes[kPropertyStringSize + 1];
    // A field filled without a zero yields 128 characters, which is why the local buffer has one
    // byte more.
    const size_t length = strnlen(field, kPropertyStringSize);
    std::memcpy(bytes, field, length);
    bytes[length] = 0;
    // The zero is part of count here, so the position ends after it, unlike the text numbers,
    // whose terminator the next append overwrites.
    return stream.Append(bytes, static_cast<int32_t>(length + 1), false) >= 0;
}

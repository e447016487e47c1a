/*
 * Packs values into a growing byte array at a bit position and unpacks them from a separate read
 * position, so a value may straddle two bytes. The multi-byte writers check room for the whole
 * value, then feed PutByte; PutByte and PutBits extend the array, move the write position and let
 * Wrote raise the data size. Reads go through GetByte or GetBits, both bounded by ByteCount. The
 * stream holds no type marks, so fields must be read back in the order and widths in which they
 * were written.
 */
#include "base/Buffer.h"

#include <algorithm>
#include <limits>

namespace Zest {

namespace {
// Positions are 32-bit bit counts, so the most a buffer can hold is 268435455 whole bytes.
constexpr int64_t kMaxBits = std::numeric_limits<int32_t>::max();
} // namespace

bool Buffer::HasRoomFor(int64_t bits) const
{
    // Summed in 64 bits, because near the limit a 32-bit sum would overflow before it could be
    // compared.
    return bits >= 0 && static_cast<int64_t>(mWritePos) + bits <= kMaxBits;
}

// Writes normally land on the last byte or just past it. After SetBytes the
// write position may point beyond the loaded bytes; growing with zeros keeps
// every write inside the array.
uint8_t& Buffer::ByteAt(int32_t index)
{
    if (static_cast<size_t>(index) >= mData.size())
        mData.resize(static_cast<size_t>(index) + 1, 0);
    return mData[static_cast<size_t>(index)];
}

void Buffer::Wrote()
{
    // The size is only raised here: with 10 bytes loaded by SetBytes and the write position at 8,
    // it stays at 80 bits.
    if (mWritePos > mDataSize)
        mDataSize = mWritePos;
}

void Buffer::PutByte(uint8_t value)
{
    if (!HasRoomFor(8))
        return;
    const int32_t shift = mWritePos % 8;
    if (shift == 0) {
        mData.push_back(value);
    } else {
        // Off a byte boundary the value is split. At position 3, 0xFF puts its low five bits into
        // bits 3 to 7 of the current byte (OR with 0xF8) and its high three into a new byte, 0x07.
        uint8_t& current = ByteAt(mWritePos / 8);
        current = static_cast<uint8_t>(current | ((value << shift) & 0xFF));
        mData.push_back(static_cast<uint8_t>(value >> (8 - shift)));
    }
    mWritePos += 8;
    Wrote();
}

void Buffer::PutBits(uint32_t value, int32_t count)
{
    if (count <= 0 || !HasRoomFor(count))
        return;
    for (int32_t i = 0; i < count; ++i) {
        // A zero byte is opened at each boundary because the loop only ORs ones in and skips
        // zeros. PutBits(5, 3) at position 0 sets bits 0 and 2, leaving the byte 0x05 and position
        // 3.
        if (mWritePos % 8 == 0)
            mData.push_back(0);
        // A 32-bit value has no bits above 31; wider fields are padded with 0.
        if (i < 32 && (value >> i) & 1u) {
            uint8_t& current = ByteAt(mWritePos / 8);
            current = static_cast<uint8_t>(current | (1u << (mWritePos % 8)));
        }
        ++mWritePos;
    }
    Wrote();
}

void Buffer::PutBool(bool value)
{
    PutByte(value ? 1 : 0);
}

void Buffer::PutShort(int16_t value)
{
    // PutByte checks just its own 8 bits, so without this test the low byte could be written and
    // the high one dropped.
    if (!HasRoomFor(16))
        return;
    const auto bits = static_cast<uint16_t>(value);
    PutByte(static_cast<uint8_t>(bits & 0xFF));
    PutByte(static_cast<uint8_t>(bits >> 8));
}

void Buffer::PutLong(int32_t value)
{
    if (!HasRoomFor(32))
        return;
    const auto bits = static_cast<uint32_t>(value);
    for (int i = 0; i < 4; ++i)
        PutByte(static_cast<uint8_t>((bits >> (8 * i)) & 0xFF));
}

void Buffer::PutString(const std::string& value)
{
    const size_t length = std::min<size_t>(value.size(), 0xFFFF);
    // The 16 bits of the length are counted too, so a length never goes out without its bytes.
    if (!HasRoomFor(16 + static_cast<int64_t>(length) * 8))
        return;
    PutShort(static_cast<int16_t>(static_cast<uint16_t>(length)));
    PutBytes(value.data(), static_cast<int32_t>(length));
}

void Buffer::PutBytes(const void* source, int32_t count)
{
    if (count <= 0 || source == nullptr || !HasRoomFor(static_cast<int64_t>(count) * 8))
        return;
    const auto* bytes = static_cast<const uint8_t*>(source);
    for (int32_t i = 0; i < count; ++i)
        PutByte(bytes[i]);
}

bool Buffer::SetBytes(const void* source, int32_t count)
{
    if (count < 0 || static_cast<int64_t>(count) * 8 > kMaxBits)
        return false;
    if (count > 0 && source == nullptr)
        return false;
    // Copied aside first: the source may be this buffer's own data.
    std::vector<uint8_t> copy;
    if (count > 0) {
        const auto* bytes = static_cast<const uint8_t*>(source);
        copy.assign(bytes, bytes + count);
    }
    mData.swap(copy);
    // Set outright, not raised, so the size may fall below the kept read position; BitsLeft then
    // gives 0 and IsAtEnd is true.
    mDataSize = count * 8;
    return true;
}

uint8_t Buffer::GetByte()
{
    const int64_t available = ByteCount();
    // Rounding up finds the last byte the read needs: from bit 3 that is byte 1. If only byte 0 is
    // held, the result is 0 and the position stays at 3, so GetBits can still take the five
    // remaining bits.
    if ((static_cast<int64_t>(mReadPos) + 7) / 8 >= available)
        return 0;
    const int32_t shift = mReadPos % 8;
    const size_t index = static_cast<size_t>(mReadPos / 8);
    uint8_t value;
    if (shift == 0) {
        value = mData[index];
    } else {
        // The test above guarantees the next byte exists.
        value = static_cast<uint8_t>((mData[index] >> shift) |
                                     ((mData[index + 1] << (8 - shift)) & 0xFF));
    }
    mReadPos += 8;
    return value;
}

bool Buffer::GetBool()
{
    return GetByte() != 0;
}

int16_t Buffer::GetShort()
{
    // Separate statements fix the order of the two reads; inside one expression the compiler could
    // call them either way round.
    const uint32_t low = GetByte();
    const uint32_t high = GetByte();
    return static_cast<int16_t>(static_cast<uint16_t>(high * 256 + low));
}

int32_t Buffer::GetLong()
{
    uint32_t bits = 0;
    for (int i = 0; i < 4; ++i)
        bits |= static_cast<uint32_t>(GetByte()) << (8 * i);
    return static_cast<int32_t>(bits);
}

std::string Buffer::GetString()
{
    const int16_t length = GetShort();
    std::string value;
    if (length > 0) {
        value.reserve(static_cast<size_t>(length));
        for (int16_t i = 0; i < length; ++i)
            value.push_back(static_cast<char>(GetByte()));
    }
    return value;
}

void Buffer::GetBytes(void* destination, int32_t count)
{
    if (count <= 0 || destination == nullptr)
        return;
    auto* bytes = static_cast<uint8_t*>(destination);
    for (int32_t i = 0; i < count; ++i)
        bytes[i] = GetByte();
}

int32_t Buffer::GetBits(int32_t count, bool signExtend)
{
    const int64_t available = ByteCount();
    uint32_t result = 0;
    bool lastBit = false;
    for (int32_t i = 0; i < count; ++i) {
        // The bound is in whole bytes, so padding bits in the last byte are read like data.
        if (mReadPos / 8 >= available)
            break;
        lastBit = (mData[static_cast<size_t>(mReadPos / 8)] >> (mReadPos % 8)) & 1u;
        ++mReadPos;
        // Bits past 31 are consumed but have nowhere to go.
        if (lastBit && i < 32)
            result |= 1u << i;
    }
    // The last bit read serves as the sign: 101 read as three bits is 5, and filling from bit 3
    // upwards makes it -3. A shift by 32 or more would be undefined, hence the test on count.
    if (signExtend && lastBit && count < 32)
        result |= ~0u << count;
    return static_cast<int32_t>(result);
}

void Buffer::Rewind()
{
    mReadPos = 0;
}

void Buffer::Reset()
{
    mReadPos = 0;
    // Must go back to 0 together with the bytes, since PutByte appends and relies on the array
    // ending at the write position.
    mWritePos = 0;
    mDataSize = 0;
    mData.clear();
}

const uint8_t* Buffer::Data() const
{
    return mData.empty() ? nullptr : mData.data();
}

// The data size can run ahead of the bytes held only when writes follow a
// SetBytes with a write position past the new data; the count never promises
// bytes that are not there.
int32_t Buffer::ByteCount() const
{
    // Rounds up, so 11 bits count as 2 bytes.
    const int64_t fromSize = (static_cast<int64_t>(mDataSize) + 7) / 8;
    return static_cast<int32_t>(std::min<int64_t>(fromSize, static_cast<int64_t>(mData.size())));
}

bool Buffer::IsAtEnd() const
{
    return mReadPos >= mDataSize;
}

} // namespace Zest

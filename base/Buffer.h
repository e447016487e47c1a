#pragma once
// Serialisation buffer with bit-granular write and read positions. Demo
// files, the crash report and recorded HTTP results are all written through
// it, so its bit order is a file format: bit n of the stream is bit (n mod 8)
// of byte n / 8, least significant bit first, and multi-byte integers are
// little-endian.
#include <cstdint>
#include <string>
#include <vector>

namespace Zest {

class Buffer {
public:
    Buffer() = default;
    virtual ~Buffer() = default;

    // Writing: each advances the write position and raises the data size to
    // it. A write that would take the write position past what a 32-bit bit
    // count can hold is dropped whole.
    void PutByte(uint8_t value);
    void PutBits(uint32_t value, int32_t count);
    void PutBool(bool value);
    void PutShort(int16_t value);
    void PutLong(int32_t value);
    // 16-bit length then the bytes; longer strings are cut to 65535 bytes so
    // the length always matches what follows it.
    void PutString(const std::string& value);
    void PutBytes(const void* source, int32_t count);
    // Replaces the data and sets the data size to count * 8; the positions are
    // kept. Returns false (and changes nothing) for a negative count, a null
    // source with bytes to copy, or more bytes than a 32-bit bit count holds.
    bool SetBytes(const void* source, int32_t count);

    // Reading never fails: past the end the values are made of zeros.
    uint8_t GetByte();
    bool GetBool();
    int16_t GetShort();
    int32_t GetLong();
    std::string GetString();
    void GetBytes(void* destination, int32_t count);
    int32_t GetBits(int32_t count, bool signExtend);

    void Rewind();
    void Reset();
    const uint8_t* Data() const;
    int32_t ByteCount() const;
    bool IsAtEnd() const;
    // Bits written (the data size) and bits not yet read: a reader of a
    // packed stream needs to know when the rest is only padding.
    int32_t BitCount() const { return mDataSize; }
    int32_t BitsLeft() const { return mDataSize > mReadPos ? mDataSize - mReadPos : 0; }

private:
    bool HasRoomFor(int64_t bits) const;
    uint8_t& ByteAt(int32_t index);
    void Wrote();

    std::vector<uint8_t> mData;
    int32_t mDataSize = 0;      // bits
    int32_t mReadPos = 0;       // bits
    int32_t mWritePos = 0;      // bits
};

} // namespace Zest

/*
 * Checks a bit-packed buffer whose fields follow one another without alignment, lowest bit first.
 * Writes append at the end of the data, while reads advance a separate bit position that Rewind
 * takes back to the start. The tests compare raw bytes for the layout and read fields back for the
 * round trip. The rest pins the edges: reads past the end, negative counts, null sources, overlong
 * strings, and what loading or resetting does to the two positions.
 */
#include "base/Buffer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

// Copies the whole content from byte 0, wherever the read position is, and includes a partly
// filled last byte. An empty buffer has null data, which becomes an empty vector.
std::vector<uint8_t> Bytes(const Zest::Buffer& buffer)
{
    const uint8_t* data = buffer.Data();
    if (data == nullptr)
        return {};
    return std::vector<uint8_t>(data, data + buffer.ByteCount());
}

Zest::Buffer Loaded(const std::vector<uint8_t>& bytes)
{
    Zest::Buffer buffer;
    // EXPECT rather than ASSERT, because the fatal form can only be used in a function returning
    // void.
    EXPECT_TRUE(buffer.SetBytes(bytes.data(), static_cast<int32_t>(bytes.size())));
    return buffer;
}

TEST(BufferTest, ByteAfterThreeBitsIsSplitAcrossTwoBytes)
{
    Zest::Buffer buffer;
    // The value 5 fills bits 0 to 2 and the 255 fills bits 3 to 10. The first byte is therefore
    // 11111101, or 0xFD, and the three bits left over make 0x07.
    buffer.PutBits(5, 3);
    buffer.PutByte(255);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0xFD, 0x07}));
    EXPECT_EQ(buffer.ByteCount(), 2);

    // The data size is 11 bits: the reader is at the end after 11, not 10.
    buffer.GetBits(10, false);
    EXPECT_FALSE(buffer.IsAtEnd());
    buffer.GetBits(1, false);
    EXPECT_TRUE(buffer.IsAtEnd());
}

TEST(BufferTest, GetBitsSignExtendsOnTheLastBitTaken)
{
    struct Case {
        uint32_t written;
        int32_t count;
        bool signExtend;
        int32_t expected;
    };
    // With three bits, 101 has its top bit set and becomes 5 - 8 = -3, while 011 stays 3. A full
    // 32 bits of ones is -1 even without sign extension, since the result is an int32_t. A count
    // of 0 has no sign bit to extend.
    const Case cases[] = {
        {0b101, 3, true, -3},
        {0b101, 3, false, 5},
        {0b011, 3, true, 3},
        {0x80000000u, 32, true, INT32_MIN},
        {0xFFFFFFFFu, 32, false, -1},
        {0, 0, true, 0},
    };
    for (const Case& c : cases) {
        Zest::Buffer buffer;
        buffer.PutBits(c.written, c.count);
        EXPECT_EQ(buffer.GetBits(c.count, c.signExtend), c.expected)
            << "value " << c.written << " count " << c.count << " sign " << c.signExtend;
    }
}

TEST(BufferTest, IntegersAndStringsAreLittleEndianBytes)
{
    struct Case {
        const char* what;
        void (*write)(Zest::Buffer&);
        std::vector<uint8_t> expected;
    };
    // A string is a 16-bit length followed by its characters, with no terminating zero, so the
    // empty string still takes two bytes.
    const Case cases[] = {
        {"PutLong(258)", [](Zest::Buffer& b) { b.PutLong(258); }, {0x02, 0x01, 0x00, 0x00}},
        {"PutLong(-2)", [](Zest::Buffer& b) { b.PutLong(-2); }, {0xFE, 0xFF, 0xFF, 0xFF}},
        {"PutShort(-32768)", [](Zest::Buffer& b) { b.PutShort(INT16_MIN); }, {0x00, 0x80}},
        {"PutString(abc)", [](Zest::Buffer& b) { b.PutString("abc"); },
         {0x03, 0x00, 0x61, 0x62, 0x63}},
        {"PutString()", [](Zest::Buffer& b) { b.PutString(""); }, {0x00, 0x00}},
        {"PutBool(true)", [](Zest::Buffer& b) { b.PutBool(true); }, {0x01}},
        {"PutBool(false)", [](Zest::Buffer& b) { b.PutBool(false); }, {0x00}},
    };
    for (const Case& c : cases) {
        Zest::Buffer buffer;
        c.write(buffer);
        EXPECT_EQ(Bytes(buffer), c.expected) << c.what;
    }
}

// Were a bool stored as one bit, the bit after it would land in the first byte and give 0x03
// alone.
TEST(BufferTest, BoolTakesAWholeByte)
{
    Zest::Buffer buffer;
    buffer.PutBool(true);
    buffer.PutBits(1, 1);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x01, 0x01}));
    EXPECT_TRUE(buffer.GetBool());
    EXPECT_EQ(buffer.GetBits(1, false), 1);
}

TEST(BufferTest, EmptyBufferReadsZerosAndStaysAtEnd)
{
    Zest::Buffer buffer;
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.ByteCount(), 0);
    EXPECT_TRUE(buffer.IsAtEnd());
    EXPECT_EQ(buffer.GetByte(), 0);
    EXPECT_TRUE(buffer.IsAtEnd());
    EXPECT_FALSE(buffer.GetBool());
    EXPECT_EQ(buffer.GetShort(), 0);
    EXPECT_EQ(buffer.GetLong(), 0);
    EXPECT_EQ(buffer.GetString(), "");
    EXPECT_EQ(buffer.GetBits(17, true), 0);
    EXPECT_TRUE(buffer.IsAtEnd());
}

TEST(BufferTest, ByteReadWithFewerThanEightBitsLeftGivesZeroAndDoesNotMove)
{
    Zest::Buffer buffer = Loaded({0xAB, 0xCD});
    // The low three bits of 0xCD are 5, so the eleven bits read give 0x5AB.
    EXPECT_EQ(buffer.GetBits(11, false), 0xAB | ((0xCD & 0x7) << 8));
    EXPECT_EQ(buffer.GetByte(), 0);
    // Still at bit 11: the remaining five bits are all there.
    EXPECT_EQ(buffer.GetBits(5, false), 0xCD >> 3);
    EXPECT_TRUE(buffer.IsAtEnd());
}

TEST(BufferTest, GetBitsStopsAtTheLastByte)
{
    Zest::Buffer buffer = Loaded({0x5A});
    // Only eight of the twelve bits exist; the missing high ones count as zero.
    EXPECT_EQ(buffer.GetBits(12, false), 0x5A);
    EXPECT_TRUE(buffer.IsAtEnd());
}

TEST(BufferTest, ReadsPastTheEndAreMadeOfZeros)
{
    Zest::Buffer buffer = Loaded({0x11, 0x22, 0x33});
    // The 0xEE filling shows that the bytes past the end are overwritten with zeros, not left
    // untouched.
    std::vector<uint8_t> out(6, 0xEE);
    buffer.GetBytes(out.data(), static_cast<int32_t>(out.size()));
    EXPECT_EQ(out, (std::vector<uint8_t>{0x11, 0x22, 0x33, 0, 0, 0}));

    // A string whose length runs past the data is padded with zero bytes.
    Zest::Buffer truncated = Loaded({0x04, 0x00, 'h', 'i'});
    EXPECT_EQ(truncated.GetString(), std::string("hi\0\0", 4));

    // A long whose last bytes are missing.
    Zest::Buffer shortLong = Loaded({0x34, 0x12});
    EXPECT_EQ(shortLong.GetLong(), 0x1234);
}

// The length 0xFFFF is read as the signed short -1. Its two bytes are consumed all the same, so
// the next read starts at 0x41.
TEST(BufferTest, NegativeStringLengthGivesEmptyStringAndConsumesTheLength)
{
    Zest::Buffer buffer = Loaded({0xFF, 0xFF, 0x41});
    EXPECT_EQ(buffer.GetString(), "");
    EXPECT_EQ(buffer.GetByte(), 0x41);
}

// Nothing in the data marks where a field starts, so the reads must repeat the order and widths of
// the writes.
TEST(BufferTest, MixedFieldsAtOddBitOffsetsRoundTrip)
{
    const uint8_t raw[] = {0x00, 0xFF, 0x80, 0x7F};
    Zest::Buffer buffer;
    buffer.PutBits(0x15, 5);
    buffer.PutByte(0xC3);
    buffer.PutBits(0x2, 3);
    buffer.PutShort(-12345);
    buffer.PutBits(0x3F, 6);
    buffer.PutLong(INT32_MIN + 7);
    buffer.PutString("Cat \xE9\x01");
    buffer.PutBits(1, 1);
    buffer.PutBool(true);
    buffer.PutBytes(raw, 4);
    buffer.PutBits(0x9, 4);
    buffer.PutLong(-1);

    // The sum is 211 bits, which rounds up to 27 bytes. The string counts 16 bits of length and
    // six characters.
    const int32_t bits = 5 + 8 + 3 + 16 + 6 + 32 + (16 + 6 * 8) + 1 + 8 + 32 + 4 + 32;
    EXPECT_EQ(buffer.ByteCount(), (bits + 7) / 8);

    buffer.Rewind();
    EXPECT_EQ(buffer.GetBits(5, false), 0x15);
    EXPECT_EQ(buffer.GetByte(), 0xC3);
    EXPECT_EQ(buffer.GetBits(3, false), 0x2);
    EXPECT_EQ(buffer.GetShort(), -12345);
    // 0x3F is six ones, so with sign extension it reads as -1.
    EXPECT_EQ(buffer.GetBits(6, true), -1);
    EXPECT_EQ(buffer.GetLong(), INT32_MIN + 7);
    EXPECT_EQ(buffer.GetString(), "Cat \xE9\x01");
    EXPECT_EQ(buffer.GetBits(1, false), 1);
    EXPECT_TRUE(buffer.GetBool());
    uint8_t back[4] = {};
    buffer.GetBytes(back, 4);
    EXPECT_EQ(std::vector<uint8_t>(back, back + 4), std::vector<uint8_t>(raw, raw + 4));
    EXPECT_EQ(buffer.GetBits(4, false), 0x9);
    EXPECT_FALSE(buffer.IsAtEnd());
    EXPECT_EQ(buffer.GetLong(), -1);
    // The end is at bit 211; the five padding bits of the last byte do not count as data.
    EXPECT_TRUE(buffer.IsAtEnd());
}

TEST(BufferTest, SetBytesReplacesDataAndKeepsPositions)
{
    Zest::Buffer buffer;
    buffer.PutLong(0x01020304);
    // Takes the low byte of the long and leaves the read position at byte 1, where the new data
    // holds the string length 3.
    EXPECT_EQ(buffer.GetByte(), 0x04);

    const uint8_t fresh[] = {0xAA, 0x03, 0x00, 'x', 'y', 'z'};
    ASSERT_TRUE(buffer.SetBytes(fresh, 6));
    EXPECT_EQ(buffer.ByteCount(), 6);
    // The read position stayed at byte 1.
    EXPECT_EQ(buffer.GetString(), "xyz");
    EXPECT_TRUE(buffer.IsAtEnd());
    buffer.Rewind();
    EXPECT_EQ(buffer.GetByte(), 0xAA);

    // Loading from its own data is allowed.
    ASSERT_TRUE(buffer.SetBytes(buffer.Data() + 3, 3));
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{'x', 'y', 'z'}));
}

// Both positions must go back to the start as well: the byte written afterwards lands in byte 0
// and is the first one read.
TEST(BufferTest, ResetEmptiesEverything)
{
    Zest::Buffer buffer;
    buffer.PutBits(0x7, 3);
    buffer.PutLong(99);
    buffer.GetByte();
    buffer.Reset();
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.ByteCount(), 0);
    EXPECT_TRUE(buffer.IsAtEnd());

    buffer.PutByte(0x42);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x42}));
    EXPECT_EQ(buffer.GetByte(), 0x42);
}

// Negative counts and null sources leave the data, the read position and the output array as they
// were; SetBytes also reports them by returning false.
TEST(BufferTest, NonsenseCountsChangeNothing)
{
    Zest::Buffer buffer;
    buffer.PutByte(0x10);
    const uint8_t source[] = {1, 2, 3};
    buffer.PutBits(0xFF, -4);
    buffer.PutBytes(source, -1);
    buffer.PutBytes(nullptr, 3);
    EXPECT_FALSE(buffer.SetBytes(source, -1));
    EXPECT_FALSE(buffer.SetBytes(nullptr, 2));
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0x10}));

    uint8_t out[2] = {0xEE, 0xEE};
    buffer.GetBytes(out, -2);
    EXPECT_EQ(buffer.GetBits(-5, true), 0);
    EXPECT_EQ(out[0], 0xEE);
    EXPECT_EQ(buffer.GetByte(), 0x10);

    // Null with a count of 0 is a valid load of nothing, and it empties the buffer.
    EXPECT_TRUE(buffer.SetBytes(nullptr, 0));
    EXPECT_EQ(buffer.Data(), nullptr);
    EXPECT_EQ(buffer.ByteCount(), 0);
}

// The length field can hold at most 65535, so the characters are cut to match it. Otherwise a
// reader would take the surplus characters for the next field; here 0x5C follows directly.
TEST(BufferTest, StringLongerThanSixteenBitsIsCutToTheLengthWritten)
{
    Zest::Buffer buffer;
    buffer.PutString(std::string(70000, 'q'));
    buffer.PutByte(0x5C);
    ASSERT_EQ(buffer.ByteCount(), 2 + 65535 + 1);
    EXPECT_EQ(buffer.Data()[0], 0xFF);
    EXPECT_EQ(buffer.Data()[1], 0xFF);
    EXPECT_EQ(buffer.Data()[2 + 65535], 0x5C);
}

TEST(BufferTest, WritesAfterLoadingNeverPromiseMissingBytes)
{
    Zest::Buffer buffer;
    for (int i = 0; i < 12; ++i)
        buffer.PutByte(static_cast<uint8_t>(i));
    const uint8_t two[] = {0xA0, 0xA1};
    ASSERT_TRUE(buffer.SetBytes(two, 2));
    // The write position is still at byte 12; the byte is appended after the
    // loaded data, and the count covers only bytes that exist.
    buffer.PutByte(0xA2);
    EXPECT_EQ(Bytes(buffer), (std::vector<uint8_t>{0xA0, 0xA1, 0xA2}));
    buffer.PutBits(0x5, 3);
    // Only an upper limit is set on the count here. Reading that many bytes must then still begin
    // with the loaded 0xA0.
    EXPECT_LE(buffer.ByteCount(), 14);
    std::vector<uint8_t> all(static_cast<size_t>(buffer.ByteCount()));
    buffer.GetBytes(all.data(), buffer.ByteCount());
    EXPECT_EQ(all[0], 0xA0);
}

} // namespace

/*
 * Checks the codecs that move single values in and out of a cPropertyStream, and ReadPropertyList,
 * which walks a run of records and hands them to a cTransfer. The Transfer functions take a
 * reading and a text flag, so one function writes and parses both the raw little-endian and the
 * text form. RecordBuilder makes input bytes by hand, a stream is laid over them, and TestObject
 * receives the records and notes the ids it was offered. Many tests check mPosition beside the
 * value, because a codec that leaves it wrong would misplace whatever follows.
 */
#include "world/objects/PropertyStream.h"

#include <clocale>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies from the start of the buffer whatever mPosition is. Text tests ask for one byte more than
// the position to see the terminator as well, so count must stay within what the stream has
// written.
Bytes Contents(const cPropertyStream& stream, int32_t count)
{
    return Bytes(stream.mData, stream.mData + count);
}

// The stream's text from the start up to its terminator.
std::string Text(const cPropertyStream& stream)
{
    // Relies on a terminator being present and on mData not being null, so it suits streams that
    // have already written text.
    return std::string(reinterpret_cast<const char*>(stream.mData));
}

// Stands for a level object: owns a few ids and, like the root of the object
// classes, skips by type code what it does not own.
class TestObject : public cTransfer {
public:
    // True means the id was taken. The results of the Transfer calls are dropped, so a value that
    // was cut short still counts as taken, and the list reader has to notice the failure by other
    // means.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override
    {
        // Noted before the switch, so refused ids and records with a broken value show up as well,
        // in the order offered.
        seen.push_back(id);
        switch (id) {
        case 1:
            TransferInt(reading, text, stream, &number);
            return true;
        case 2:
            TransferString(reading, text, stream, name);
            return true;
        case 3:
            TransferFlagBit(reading, text, stream, &flags, 0x0100);
            return true;
        case 4:
            // Takes its value as one byte whatever the record's code says.
            TransferByte(reading, text, stream, &small);
            return true;
        default:
            // Type codes belong to raw records, so nothing is skipped in text form or when
            // writing. A code outside 1 to 9 leaves the position where it was. The result is false
            // whether or not the skip worked.
            if (reading && !text && typeCode >= 1 && typeCode <= 9)
                SkipPropertyValue(typeCode, stream);
            return false;
        }
    }

    // The starting values -1 and "unset" make a field that was left alone distinguishable from one
    // that was read. The defaults of MakeBad repeat them and have to change together with them.
    int32_t number = -1;
    char name[kPropertyStringSize] = "unset";
    uint16_t flags = 0;
    uint8_t small = 0;
    std::vector<int16_t> seen;
};

// Builds the bytes of property records by hand.
class RecordBuilder {
public:
    // A head is three bytes: the id, low byte first, then the type code. Head(500, 1) gives 0xF4
    // 0x01 0x01, as 500 is 0x01F4.
    RecordBuilder& Head(int16_t id, uint8_t code)
    {
        Short(static_cast<uint16_t>(id));
        bytes.push_back(code);
        return *this;
    }
    RecordBuilder& Byte(uint8_t v)
    {
        bytes.push_back(v);
        return *this;
    }
    RecordBuilder& Short(uint16_t v)
    {
        bytes.push_back(static_cast<uint8_t>(v));
        bytes.push_back(static_cast<uint8_t>(v >> 8));
        return *this;
    }
    RecordBuilder& Int(uint32_t v)
    {
        // Shifts by 0, 8, 16 and 24 bits, so 0x01020304 becomes 04 03 02 01 whatever the byte
        // order of the machine running the test.
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    // Passing false for terminate leaves the zero off, which is how the bad-list cases build a
    // string that runs into the end of its list.
    RecordBuilder& Str(const std::string& s, bool terminate = true)
    {
        bytes.insert(bytes.end(), s.begin(), s.end());
        if (terminate)
            bytes.push_back(0);
        return *this;
    }
    int32_t Size() const { return static_cast<int32_t>(bytes.size()); }
    Bytes bytes;
};

// --- raw form -------------------------------------------------------------------

TEST(PropertyStreamTest, RawCodecsWriteLittleEndianBytes)
{
    cPropertyStream s;
    uint8_t b = 0xAB;
    int16_t sh = -2;
    uint16_t us = 0x1234;
    int32_t i = -0x01020304;
    uint32_t u = 0xDEADBEEF;
    float f = 1.0f;
    float ft = -2.0f;
    uint16_t flags = 0x0180;
    char name[kPropertyStringSize] = "ab";
    // These are assertions because one failed write would shift the bytes after it and make the
    // comparison below meaningless.
    ASSERT_TRUE(TransferByte(false, false, s, &b));
    ASSERT_TRUE(TransferShort(false, false, s, &sh));
    ASSERT_TRUE(TransferUShort(false, false, s, &us));
    ASSERT_TRUE(TransferInt(false, false, s, &i));
    ASSERT_TRUE(TransferUInt(false, false, s, &u));
    ASSERT_TRUE(TransferFloat(false, false, s, &f));
    ASSERT_TRUE(TransferFloatText(false, false, s, &ft));
    // 0x0180 contains 0x0100 but not 0x0001, so the two calls write 1 and 0. The codec stores a
    // yes or no in one byte, not the masked value, which for 0x0100 would not fit.
    ASSERT_TRUE(TransferFlagBit(false, false, s, &flags, 0x0100));
    ASSERT_TRUE(TransferFlagBit(false, false, s, &flags, 0x0001));
    ASSERT_TRUE(TransferString(false, false, s, name));
    ASSERT_TRUE(TransferString(false, false, s, nullptr));  // writes nothing

    const Bytes expected = {0xAB,                                // byte
                            0xFE, 0xFF,                          // -2
                            0x34, 0x12,                          // 0x1234
                            0xFC, 0xFC, 0xFD, 0xFE,              // -0x01020304
                            0xEF, 0xBE, 0xAD, 0xDE,              // 0xDEADBEEF
                            0x00, 0x00, 0x80, 0x3F,              // 1.0f
                            0x00, 0x00, 0x00, 0xC0,              // -2.0f
                            0x01, 0x00,                          // flag bits set, clear
                            'a', 'b', 0x00};                     // string and its zero
    // 26 bytes in total. The string's zero is counted here because in raw form it is part of the
    // value, unlike the terminator that follows text output.
    EXPECT_EQ(s.mPosition, static_cast<int32_t>(expected.size()));
    EXPECT_EQ(Contents(s, s.mPosition), expected);
}

TEST(PropertyStreamTest, RawCodecsReadBackWhatTheyWrote)
{
    cPropertyStream s;
    // 60000 and 4000000000 use the top bit of their width and -70000 does not fit 16 bits, so a
    // codec that moved too few bytes would give back different numbers.
    uint8_t b = 200;
    int16_t sh = -300;
    uint16_t us = 60000;
    int32_t i = -70000;
    uint32_t u = 4000000000u;
    float f = 2.75f;
    float ft = -0.125f;
    char name[kPropertyStringSize] = "tree.tga";
    TransferByte(false, false, s, &b);
    TransferShort(false, false, s, &sh);
    TransferUShort(false, false, s, &us);
    TransferInt(false, false, s, &i);
    TransferUInt(false, false, s, &u);
    TransferFloat(false, false, s, &f);
    TransferFloatText(false, false, s, &ft);
    TransferString(false, false, s, name);
    const int32_t written = s.mPosition;

    // Reading starts over in the same buffer. Bare values carry no id or type code, so they must
    // be read in exactly the order they were written.
    s.mPosition = 0;
    uint8_t b2 = 0;
    int16_t sh2 = 0;
    uint16_t us2 = 0;
    int32_t i2 = 0;
    uint32_t u2 = 0;
    float f2 = 0;
    float ft2 = 0;
    char name2[kPropertyStringSize] = {};
    EXPECT_TRUE(TransferByte(true, false, s, &b2));
    EXPECT_TRUE(TransferShort(true, false, s, &sh2));
    EXPECT_TRUE(TransferUShort(true, false, s, &us2));
    EXPECT_TRUE(TransferInt(true, false, s, &i2));
    EXPECT_TRUE(TransferUInt(true, false, s, &u2));
    EXPECT_TRUE(TransferFloat(true, false, s, &f2));
    EXPECT_TRUE(TransferFloatText(true, false, s, &ft2));
    EXPECT_TRUE(TransferString(true, false, s, name2));
    // Both passes must cover the same 30 bytes: 21 for the numbers and 9 for "tree.tga" with its
    // zero.
    EXPECT_EQ(s.mPosition, written);
    EXPECT_EQ(b2, b);
    EXPECT_EQ(sh2, sh);
    EXPECT_EQ(us2, us);
    EXPECT_EQ(i2, i);
    EXPECT_EQ(u2, u);
    EXPECT_EQ(f2, f);
    EXPECT_EQ(ft2, ft);
    EXPECT_STREQ(name2, name);
}

TEST(PropertyStreamTest, FlagBitSetsOrClearsOnlyItsMask)
{
    struct Case {
        uint8_t value;
        uint16_t before;
        uint16_t after;
    };
    // The mask 0x0180 has two bits, and both follow the single byte read: 0x0001 | 0x0180 is
    // 0x0181, and 0xFFFF without 0x0180 is 0xFE7F.
    const Case cases[] = {
        {5, 0x0001, 0x0181},    // any non-zero byte sets the mask's bits
        {0, 0xFFFF, 0xFE7F},    // zero clears them, the rest unchanged
        {0x80, 0x0000, 0x0180},
    };
    for (const Case& c : cases) {
        uint8_t raw = c.value;
        cPropertyStream s(&raw, 1);
        uint16_t flags = c.before;
        EXPECT_TRUE(TransferFlagBit(true, false, s, &flags, 0x0180));
        EXPECT_EQ(flags, c.after) << int(c.value);
        // One byte is consumed although the flags field is 16 bits wide.
        EXPECT_EQ(s.mPosition, 1);
    }
    // In text form the low byte of the number decides: 256 reads as clear.
    char text[] = "256";
    // The length 3 leaves out the literal's own zero, so the number ends at the end of the stream.
    // 256 is 0x100, its low byte is 0, and bit 0x0002 is therefore cleared from 0xFFFF.
    cPropertyStream t(reinterpret_cast<uint8_t*>(text), 3);
    uint16_t flags = 0xFFFF;
    EXPECT_TRUE(TransferFlagBit(true, true, t, &flags, 0x0002));
    EXPECT_EQ(flags, 0xFFFD);
}

TEST(PropertyStreamTest, StringFieldsAreAlwaysTerminated)
{
    const std::string longText(200, 'q');
    RecordBuilder r;
    r.Str(longText).Byte(0x77);
    cPropertyStream s(r.bytes.data(), r.Size());
    // One byte longer than a property string field, so that index 128 can serve as a guard behind
    // it.
    char field[kPropertyStringSize + 1];
    std::memset(field, 'x', sizeof field);
    EXPECT_TRUE(ReadPropertyString(s, field));
    // 127 characters are kept and the zero takes the last of the 128 places.
    EXPECT_EQ(std::string(field), std::string(127, 'q'));
    EXPECT_EQ(field[128], 'x');          // nothing past the 128-byte field
    // The 73 characters that did not fit are consumed too, leaving the position on the 0x77 that
    // follows. Stopping at the cut would make the rest of the name look like the next record.
    EXPECT_EQ(s.mPosition, 201);         // past the string's own zero
}

// --- text form ------------------------------------------------------------------

TEST(PropertyStreamTest, TextWritesConcatenateBeforeOneTerminator)
{
    cPropertyStream s;
    int32_t a = 12;
    int32_t b = 34;
    TransferInt(false, true, s, &a);
    TransferInt(false, true, s, &b);
    // The terminator sits at mPosition without being counted. After "12" it is at index 2, where
    // "34" then overwrites it, and the new one lands at index 4.
    EXPECT_EQ(s.mPosition, 4);
    EXPECT_EQ(Contents(s, 5), (Bytes{'1', '2', '3', '4', 0}));
}

TEST(PropertyStreamTest, TextWritingFormatsEachCodec)
{
    struct Case {
        const char* what;
        std::function<void(cPropertyStream&)> write;
        const char* expected;
    };
    // In text form TransferFloat writes a whole number while TransferFloatText writes six
    // decimals. The out-of-range row fixes the result for 1e20 as the smallest 32-bit integer. The
    // flag row has 8 against the mask 12: one matching bit is enough for "1".
    const Case cases[] = {
        {"float 2.6", [](cPropertyStream& s) { float v = 2.6f; TransferFloat(false, true, s, &v); }, "3"},
        {"float text 2.6", [](cPropertyStream& s) { float v = 2.6f; TransferFloatText(false, true, s, &v); },
         "2.600000"},
        // nearest with ties to even
        {"float 2.5", [](cPropertyStream& s) { float v = 2.5f; TransferFloat(false, true, s, &v); }, "2"},
        {"float 3.5", [](cPropertyStream& s) { float v = 3.5f; TransferFloat(false, true, s, &v); }, "4"},
        {"float -2.5", [](cPropertyStream& s) { float v = -2.5f; TransferFloat(false, true, s, &v); }, "-2"},
        {"float out of range", [](cPropertyStream& s) { float v = 1e20f; TransferFloat(false, true, s, &v); },
         "-2147483648"},
        {"byte", [](cPropertyStream& s) { uint8_t v = 255; TransferByte(false, true, s, &v); }, "255"},
        {"short", [](cPropertyStream& s) { int16_t v = -5; TransferShort(false, true, s, &v); }, "-5"},
        {"ushort", [](cPropertyStream& s) { uint16_t v = 65535; TransferUShort(false, true, s, &v); }, "65535"},
        {"uint", [](cPropertyStream& s) { uint32_t v = 4294967295u; TransferUInt(false, true, s, &v); },
         "4294967295"},
        {"flag", [](cPropertyStream& s) { uint16_t v = 8; TransferFlagBit(false, true, s, &v, 12); }, "1"},
        {"append float text", [](cPropertyStream& s) { s.AppendFloatText(-0.5f); }, "-0.500000"},
    };
    for (const Case& c : cases) {
        cPropertyStream s;
        c.write(s);
        EXPECT_EQ(Text(s), c.expected) << c.what;
        EXPECT_EQ(s.mPosition, static_cast<int32_t>(std::strlen(c.expected))) << c.what;
    }
}

TEST(PropertyStreamTest, TextFloatsUseAPointUnderAnyLocale)
{
    // Copied into a string because later setlocale calls may overwrite the text that the returned
    // pointer refers to.
    std::string old = std::setlocale(LC_NUMERIC, nullptr);
    bool switched = false;
    // Locale names are spelled differently from system to system, so several are tried. A failed
    // setlocale returns null and leaves the current locale in place.
    for (const char* name : {"de_DE.UTF-8", "de_DE.utf8", "fr_FR.UTF-8", "fr_FR.utf8"})
        if (std::setlocale(LC_NUMERIC, name) != nullptr) {
            switched = true;
            break;
        }
    cPropertyStream s;
    float v = 2.5f;
    TransferFloatText(false, true, s, &v);
    char text[] = "1.25";
    cPropertyStream in(reinterpret_cast<uint8_t*>(text), 4);
    float read = 0;
    TransferFloatText(true, true, in, &read);
    // The locale belongs to the whole process, so it is put back before the checks and before the
    // skip can leave the test.
    std::setlocale(LC_NUMERIC, old.c_str());
    EXPECT_EQ(Text(s), "2.500000");
    EXPECT_EQ(read, 1.25f);
    // Comes after the checks, so they run in either case; the skip just reports that no decimal
    // comma was in force.
    if (!switched)
        GTEST_SKIP() << "no locale with a decimal comma installed";
}

struct TextReadCase {
    const char* text;
    char codec;  // b byte, s short, i int, u uint, f float, t float text
    // A double holds 32-bit integers and floats exactly, so one field can be compared without
    // rounding for the six codecs.
    double expected;
    // The position after the read, with leading blanks included when a number was found, and 0
    // when there was none.
    int32_t consumed;
};

class TextReadTest : public ::testing::TestWithParam<TextReadCase> {};

TEST_P(TextReadTest, ParsesLikeTheCLibraryWithA32BitLong)
{
    const TextReadCase& c = GetParam();
    // Copied without the terminating zero, so the parser has to stop at the stream's size when the
    // number runs to the last byte.
    std::vector<uint8_t> bytes(c.text, c.text + std::strlen(c.text));
    cPropertyStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    double value = 0;
    switch (c.codec) {
    case 'b': { uint8_t v = 0; TransferByte(true, true, s, &v); value = v; break; }
    case 's': { int16_t v = 0; TransferShort(true, true, s, &v); value = v; break; }
    case 'i': { int32_t v = 0; TransferInt(true, true, s, &v); value = v; break; }
    case 'u': { uint32_t v = 0; TransferUInt(true, true, s, &v); value = v; break; }
    case 'f': { float v = 0; TransferFloat(true, true, s, &v); value = v; break; }
    case 't': { float v = 0; TransferFloatText(true, true, s, &v); value = v; break; }
    }
    EXPECT_EQ(value, c.expected) << "'" << c.text << "' as " << c.codec;
    EXPECT_EQ(s.mPosition, c.consumed) << "'" << c.text << "' as " << c.codec;
}

// Some results traced: "017" is 1 * 8 + 7 = 15; "-5" as a byte is 256 - 5 = 251; "70000" as a
// short is 70000 - 65536 = 4464; "0x1p-2" is 1 / 4. In "  -" the blanks and the sign are given
// back because no digit follows, so the position returns to 0.
INSTANTIATE_TEST_SUITE_P(
    PropertyStream, TextReadTest,
    ::testing::Values(TextReadCase{"  42 rest", 'i', 42, 4},
                      TextReadCase{"0x1F", 'i', 31, 4},      // base 0: hexadecimal
                      TextReadCase{"017", 'i', 15, 3},       // and octal
                      TextReadCase{"09", 'i', 0, 1},         // 9 is no octal digit
                      TextReadCase{"0x", 'i', 0, 1},         // "0", then an x
                      TextReadCase{"-5", 'i', -5, 2},
                      TextReadCase{"abc", 'i', 0, 0},        // no number: position stays
                      TextReadCase{"  -", 'i', 0, 0},
                      TextReadCase{"--5", 'i', 0, 0},
                      TextReadCase{"99999999999", 'i', 2147483647, 11},   // stops at the limits
                      TextReadCase{"-99999999999", 'i', -2147483648.0, 12},
                      TextReadCase{"4294967296", 'u', 4294967295.0, 10},
                      TextReadCase{"-1", 'u', 4294967295.0, 2},           // negated modulo 2^32
                      TextReadCase{"-5", 'b', 251, 2},                    // then cut to the field
                      TextReadCase{"70000", 's', 4464, 5},
                      TextReadCase{"7.9", 'f', 7, 1},        // an integer, made a float
                      TextReadCase{" -12", 'f', -12, 4},
                      TextReadCase{"2.5e1x", 't', 25, 5},
                      TextReadCase{"0x1p-2", 't', 0.25, 6},
                      TextReadCase{"1e999", 't', INFINITY, 5}));

// A number at the very end of a stream is parsed from the bytes that are
// there and no further, even without a terminator.
TEST(PropertyStreamTest, TextReadsStopAtTheReadEnd)
{
    char text[] = "12345";
    cPropertyStream s(reinterpret_cast<uint8_t*>(text), 5);
    // Sets a bound inside the buffer. The digits 4 and 5 are still there in memory, and reading
    // them would give 12345 in place of 123.
    s.mReadEnd = 3;
    int32_t v = 0;
    EXPECT_TRUE(TransferInt(true, true, s, &v));
    EXPECT_EQ(v, 123);
    EXPECT_EQ(s.mPosition, 3);
}

// --- growth and appends -----------------------------------------------------

TEST(PropertyStreamTest, GrowthFollowsThreeHalvesOfTheNeed)
{
    cPropertyStream ten;
    uint8_t bytes[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(ten.Append(bytes, 10, false), 10);
    // The need is 10 bytes, and 10 * 3 / 2 gives 15.
    EXPECT_EQ(ten.mCapacity, 15);

    // One byte at a time: grows when position + 1 reaches the capacity.
    cPropertyStream s;
    std::vector<int32_t> capacities;
    for (int i = 0; i < 10; ++i) {
        s.AppendByte(static_cast<uint8_t>(i));
        capacities.push_back(s.mCapacity);
    }
    // The new capacity is (position + 1) * 3 / 2, rounded down. At position 2 the need 3 reaches
    // capacity 3 and gives 4; at position 4 the need 5 stays under 6 and nothing grows; at
    // position 5 the need 6 reaches 6 and gives 9.
    EXPECT_EQ(capacities, (std::vector<int32_t>{1, 3, 4, 6, 6, 9, 9, 9, 13, 13}));
    Bytes expected;
    for (int i = 0; i < 10; ++i)
        expected.push_back(static_cast<uint8_t>(i));
    EXPECT_EQ(Contents(s, 10), expected);

    // Two and four bytes follow the same rule.
    cPropertyStream wide;
    // A need of 2 gives 3. The int then needs 2 + 4 = 6, which exceeds 3 and gives 9.
    wide.AppendShort(0x0201);
    EXPECT_EQ(wide.mCapacity, 3);
    wide.AppendInt(0x06050403);
    EXPECT_EQ(wide.mCapacity, 9);
    EXPECT_EQ(Contents(wide, 6), (Bytes{1, 2, 3, 4, 5, 6}));
}

TEST(PropertyStreamTest, TerminatedAppendsLeaveTheZeroToBeOverwritten)
{
    cPropertyStream s;
    // Append returns the new position, which does not count the zero. That is why the second
    // append starts at index 2.
    EXPECT_EQ(s.Append("ab", 2, true), 2);
    EXPECT_EQ(s.mData[2], 0);
    EXPECT_EQ(s.Append("cd", 2, true), 4);
    EXPECT_EQ(Contents(s, 5), (Bytes{'a', 'b', 'c', 'd', 0}));

    // One byte with its terminator into an empty stream still has room.
    cPropertyStream one;
    // By the growth rule a need of 1 gives a capacity of 1, which would leave no place for the
    // zero; the terminator has to be part of the need.
    EXPECT_EQ(one.Append("z", 1, true), 1);
    EXPECT_GE(one.mCapacity, 2);
    EXPECT_EQ(one.mData[1], 0);
}

TEST(PropertyStreamTest, AStreamThatCannotGrowRefusesWhatDoesNotFit)
{
    uint8_t buffer[6] = {9, 9, 9, 9, 9, 9};
    // The stream is told of 4 of the 6 bytes. The last two are guards that must still hold 9 at
    // the end.
    cPropertyStream s(buffer, 4);
    EXPECT_EQ(s.Append("abc", 3, false), 3);
    // A terminator would land on byte 4: the whole append is refused.
    EXPECT_EQ(s.Append("d", 1, true), -1);
    // The refusal is recorded in mFailed while position and bytes stay as they were. The flag does
    // not block later calls, as the next append succeeds.
    EXPECT_TRUE(s.mFailed);
    EXPECT_EQ(s.mPosition, 3);
    EXPECT_EQ(buffer[3], 9);
    EXPECT_EQ(buffer[4], 9);
    // Without one it fits exactly.
    EXPECT_EQ(s.Append("d", 1, false), 4);
    EXPECT_EQ(s.AppendByte(1), -1);
    int32_t v = 7;
    EXPECT_FALSE(TransferInt(false, false, s, &v));
    EXPECT_EQ(s.mCapacity, 4);
    EXPECT_EQ(Bytes(buffer, buffer + 6), (Bytes{'a', 'b', 'c', 'd', 9, 9}));
}

TEST(PropertyStreamTest, ReleaseFreesOnlyOwnedBuffers)
{
    cPropertyStream owned;
    owned.AppendInt(1);
    owned.Release();
    EXPECT_EQ(owned.mData, nullptr);
    EXPECT_FALSE(owned.mOwnsData);

    // This array lives on the stack, so freeing it would be an error. The view keeps its pointer,
    // whereas the owning stream above drops its own.
    uint8_t outside[4] = {};
    cPropertyStream view(outside, 4);
    view.Release();
    EXPECT_EQ(view.mData, outside);
}

// --- property lists ---------------------------------------------------------

TEST(PropertyStreamTest, SkipsEachTypeCodeByItsWidth)
{
    struct Case {
        uint8_t code;
        int32_t skipped;
    };
    // Codes 1 to 8 have fixed widths. Code 9 is a string, whose width comes from the data: "abc"
    // and its zero make 4, and "xyz" behind it is left alone.
    const Case cases[] = {{1, 4}, {2, 2}, {3, 1}, {4, 4}, {5, 2}, {6, 1}, {7, 4}, {8, 4}, {9, 4}};
    for (const Case& c : cases) {
        uint8_t bytes[8] = {'a', 'b', 'c', 0, 'x', 'y', 'z', 0};
        cPropertyStream s(bytes, 8);
        EXPECT_TRUE(SkipPropertyValue(c.code, s)) << int(c.code);
        EXPECT_EQ(s.mPosition, c.skipped) << int(c.code);
    }
    // The values next to the valid range on both sides, and the largest byte. A refused code must
    // not move the position.
    for (uint8_t code : {uint8_t(0), uint8_t(10), uint8_t(255)}) {
        uint8_t bytes[4] = {};
        cPropertyStream s(bytes, 4);
        EXPECT_FALSE(SkipPropertyValue(code, s)) << int(code);
        EXPECT_EQ(s.mPosition, 0);
    }
}

TEST(PropertyStreamTest, UnknownIdsAreSkippedAndKnownOnesRead)
{
    // Skipped numbers are filled with 0xFF, so a skip of the wrong width would make the next head
    // start on the wrong byte and change the ids in seen.
    RecordBuilder r;
    r.Head(500, 1).Int(0xFFFFFFFF)
        .Head(501, 2).Short(0xFFFF)
        .Head(502, 3).Byte(0xFF)
        .Head(503, 4).Int(0xFFFFFFFF)
        .Head(504, 5).Short(0xFFFF)
        .Head(505, 6).Byte(0xFF)
        .Head(506, 7).Int(0xFFFFFFFF)
        .Head(507, 8).Int(0xFFFFFFFF)
        .Head(508, 9).Str("ignored")
        .Head(1, 1).Int(1234)
        .Head(2, 9).Str("tree.tga")
        .Head(3, 6).Byte(5)
        .Head(4, 1).Byte(200);  // the handler takes one byte, not the four of code 1
    cPropertyStream s(r.bytes.data(), r.Size());
    TestObject object;
    EXPECT_TRUE(ReadPropertyList(r.Size(), s, &object));
    EXPECT_EQ(s.mPosition, r.Size());
    EXPECT_EQ(object.number, 1234);
    EXPECT_STREQ(object.name, "tree.tga");
    EXPECT_EQ(object.flags, 0x0100);
    EXPECT_EQ(object.small, 200);
    EXPECT_EQ(object.seen, (std::vector<int16_t>{500, 501, 502, 503, 504, 505, 506, 507, 508, 1, 2, 3, 4}));
}

TEST(PropertyStreamTest, AnEmptyListReadsNothing)
{
    RecordBuilder r;
    r.Head(1, 1).Int(5);
    cPropertyStream s(r.bytes.data(), r.Size());
    TestObject object;
    // An end of 0 is a complete list, not a broken one, even though a whole record lies in the
    // buffer.
    EXPECT_TRUE(ReadPropertyList(0, s, &object));
    EXPECT_TRUE(object.seen.empty());
    EXPECT_EQ(s.mPosition, 0);
}

struct BadListCase {
    const char* what;
    RecordBuilder records;
    int32_t end;                    // -1: the records' size
    std::vector<int16_t> seen;      // ids handed to the object
    int32_t number;                 // the int field afterwards
    std::string name;               // the string field afterwards
};

class BadListTest : public ::testing::TestWithParam<BadListCase> {};

// A bad record ends the list: the caller goes on at the chunk end, and
// nothing past the end is read.
TEST_P(BadListTest, EndsTheListWithoutReadingPastItsEnd)
{
    const BadListCase& c = GetParam();
    Bytes bytes = c.records.bytes;
    // Taken before the extra bytes are added below, since -1 has to mean the size of the records
    // alone.
    const int32_t end = c.end < 0 ? static_cast<int32_t>(bytes.size()) : c.end;
    // What follows the chunk would be read as the value if reads were not
    // bounded.
    bytes.insert(bytes.end(), {0x11, 0x22, 0x33, 0x44, 0});
    cPropertyStream s(bytes.data(), static_cast<int32_t>(bytes.size()));
    TestObject object;
    EXPECT_FALSE(ReadPropertyList(end, s, &object)) << c.what;
    // The position may stop short of the end, depending on where the record broke, so an upper
    // bound is checked and not an exact place.
    EXPECT_LE(s.mPosition, end) << c.what;
    EXPECT_EQ(object.seen, c.seen) << c.what;
    EXPECT_EQ(object.number, c.number) << c.what;
    EXPECT_EQ(std::string(object.name), c.name) << c.what;
    EXPECT_EQ(s.mReadEnd, -1) << c.what;  // the list's bound is lifted again
}

// Takes the builder by value: the chained calls return a reference to a temporary, which is copied
// here before it goes away.
BadListCase MakeBad(const char* what, RecordBuilder records, int32_t end, std::vector<int16_t> seen,
                    int32_t number = -1, std::string name = "unset")
{
    return BadListCase{what, std::move(records), end, std::move(seen), number, std::move(name)};
}

// In the first case the second value starts at byte 10 and needs 4 bytes, but the list ends at 12,
// so id 1 is seen twice and number keeps 7. In the second, two of three head bytes are left and no
// id is handed over. After type code 0 the good record behind it is not reached.
INSTANTIATE_TEST_SUITE_P(
    PropertyStream, BadListTest,
    ::testing::Values(
        MakeBad("value crosses the end", RecordBuilder().Head(1, 1).Int(7).Head(1, 1).Short(9), -1, {1, 1}, 7),
        MakeBad("head crosses the end", RecordBuilder().Head(1, 1).Int(7).Short(1), -1, {1}, 7),
        MakeBad("string without its zero", RecordBuilder().Head(2, 9).Str("abc", false), -1, {2}),
        MakeBad("unknown string without its zero", RecordBuilder().Head(600, 9).Str("abc", false), -1, {600}),
        MakeBad("type code 0 nobody takes", RecordBuilder().Head(600, 0).Head(1, 1).Int(3), -1, {600}),
        MakeBad("type code 10 nobody takes", RecordBuilder().Head(600, 10).Int(3), -1, {600}),
        // The list's end lies before the buffer's: a value crossing it is
        // not read even though the bytes are there.
        MakeBad("end inside a value", RecordBuilder().Head(1, 1).Int(0x01020304), 5, {1})));

// An end past the buffer is cut to the buffer.
TEST(PropertyStreamTest, AListEndPastTheBufferStopsAtTheBuffer)
{
    RecordBuilder r;
    r.Head(1, 1).Int(6).Head(1, 1).Byte(1);
    cPropertyStream s(r.bytes.data(), r.Size());
    TestObject object;
    // The records take 7 + 4 = 11 bytes. The second value has one byte of its four, so the object
    // is offered id 1 again but keeps 6.
    EXPECT_FALSE(ReadPropertyList(1000, s, &object));
    EXPECT_EQ(object.seen, (std::vector<int16_t>{1, 1}));
    EXPECT_EQ(object.number, 6);
    EXPECT_LE(s.mPosition, r.Size());
}

TEST(PropertyStreamTest, AHandlerMayTakeAnyTypeCode)
{
    RecordBuilder r;
    // Code 200 has no known width, yet the list goes on because the handler took the id and moved
    // the position past the value itself.
    r.Head(4, 200).Byte(9).Head(1, 1).Int(3);
    cPropertyStream s(r.bytes.data(), r.Size());
    TestObject object;
    EXPECT_TRUE(ReadPropertyList(r.Size(), s, &object));
    EXPECT_EQ(object.small, 9);
    EXPECT_EQ(object.number, 3);
}

TEST(PropertyStreamTest, FixedReadsAreBounded)
{
    uint8_t bytes[7] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    cPropertyStream s(bytes, 7);
    uint32_t u = 0;
    int16_t h = 0;
    EXPECT_TRUE(s.ReadUInt32(u));
    EXPECT_EQ(u, 0x04030201u);
    // A read that does not fit changes neither the variable nor the position, so the shorter
    // ReadInt16 below can still use the bytes left, even with mFailed set.
    EXPECT_FALSE(s.ReadUInt32(u));  // three bytes left
    EXPECT_EQ(u, 0x04030201u);
    EXPECT_EQ(s.mPosition, 4);
    EXPECT_TRUE(s.mFailed);
    EXPECT_TRUE(s.ReadInt16(h));
    EXPECT_EQ(h, 0x0605);
    EXPECT_EQ(s.Remaining(), 1);
    EXPECT_EQ(s.ReadString(), nullptr);  // no zero before the end
    EXPECT_EQ(s.mPosition, 6);

    // A negative position has nothing to read: the read is refused, and Remaining gives 0 and not
    // a count enlarged by the 3.
    s.mPosition = -3;
    uint8_t b = 0;
    EXPECT_FALSE(s.ReadUInt8(b));
    EXPECT_EQ(s.Remaining(), 0);
}

} // namespace

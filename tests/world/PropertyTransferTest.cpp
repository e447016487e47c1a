/*
 * Runs property lists through cDynamic and cProto to pin down which id lands in which field.
 * Records builds the input, and ReadAll lays a stream over it and lets ReadPropertyList offer the
 * records to the object. An id that cDynamic does not hold itself goes on to its mOwnProto, so one
 * list can fill both. Other tests call TransferProperty directly to write fields in raw or text
 * form and read them back into a fresh object.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "world/objects/Dynamic.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"
#include "tests/world/WorldFixture.h"

using worldtest::WorldTest;

namespace {

// Property records written byte by byte, little-endian.
class Records {
public:
    Records& Head(int16_t id, uint8_t type)
    {
        Put(static_cast<uint16_t>(id), 2);
        mBytes.push_back(type);
        return *this;
    }
    // The type can be replaced, but the value stays one byte wide.
    Records& Byte(int16_t id, uint8_t value, uint8_t type = kPropUInt8)
    {
        Head(id, type);
        mBytes.push_back(value);
        return *this;
    }
    Records& Float(int16_t id, float value)
    {
        Head(id, kPropFloat);
        // Copying the bits keeps the float's exact pattern, which Put then writes low byte first:
        // 12.5 is 0x41480000 and becomes 00 00 48 41.
        uint32_t bits;
        std::memcpy(&bits, &value, 4);
        Put(bits, 4);
        return *this;
    }
    Records& String(int16_t id, const std::string& text)
    {
        Head(id, kPropString);
        mBytes.insert(mBytes.end(), text.begin(), text.end());
        mBytes.push_back(0);
        return *this;
    }
    // Fills the value with 0xA0, 0xA1 and so on. The width is given apart from the type, so a
    // record can carry a type code that has no width of its own.
    Records& Raw(int16_t id, uint8_t type, int width)
    {
        Head(id, type);
        for (int i = 0; i < width; ++i)
            mBytes.push_back(static_cast<uint8_t>(0xA0 + i));
        return *this;
    }
    std::vector<uint8_t> mBytes;

private:
    void Put(uint32_t value, int width)
    {
        for (int i = 0; i < width; ++i)
            mBytes.push_back(static_cast<uint8_t>(value >> (8 * i)));
    }
};

// The stream is a view of the record bytes and ends with this call, so records must outlive just
// the read. The result is that of ReadPropertyList: false when the list broke off early.
bool ReadAll(Records& records, cTransfer& object, int32_t* endPosition = nullptr)
{
    cPropertyStream stream(records.mBytes.data(), static_cast<int32_t>(records.mBytes.size()));
    bool clean = ReadPropertyList(static_cast<int32_t>(records.mBytes.size()), stream, &object);
    if (endPosition != nullptr)
        *endPosition = stream.mPosition;
    return clean;
}

using PropertyTransferTest = WorldTest;

TEST_F(PropertyTransferTest, ObjectTakesItsOwnIdsAndHandsTheRestToItsTemplate)
{
    Records r;
    r.Float(39, 12.5f).Float(40, -3).Float(41, 1).Float(42, 2).Float(43, 30).Float(44, 40).Float(45, 90);
    // Flag properties take one byte each, and a value such as 5 counts as set just like 1. Three
    // of these set a bit and id 71 clears one.
    r.Byte(1, 1).Byte(98, 5).Byte(8, 1).Byte(71, 0);
    r.Byte(14, 10).Byte(15, 11).Byte(16, 12).Byte(17, 13);
    r.Byte(19, 128).Byte(22, 1).Byte(27, 9).Byte(10, 4).Byte(52, 3).Byte(91, 77);
    r.Float(29, 0.5f).Float(38, -7);
    r.String(12, "hero.png").String(13, "glow.png");

    cDynamic object;
    object.mOwnProto.mFlags = 0x0200;  // property 71 with 0 clears it again
    ASSERT_TRUE(ReadAll(r, object));
    EXPECT_EQ(object.mPosition[0], 12.5f);
    EXPECT_EQ(object.mPosition[1], -3);
    EXPECT_EQ(object.mBoxOffset[1], 2);
    EXPECT_EQ(object.mSize[1], 40);
    EXPECT_EQ(object.mAngle, 90);
    const cProto& p = object.mOwnProto;
    // Compares the whole field, so the bit 0x0200 set beforehand must be gone and no further bit
    // may have appeared.
    EXPECT_EQ(p.mFlags, 0x0004 | 0x8000 | 0x0080);
    EXPECT_EQ(p.mColour[kRed], 10);
    EXPECT_EQ(p.mColour[kGreen], 11);
    EXPECT_EQ(p.mColour[kBlue], 12);
    EXPECT_EQ(p.mColour[kAlpha], 13);
    EXPECT_EQ(p.mCornerAlpha[1], 128);
    EXPECT_EQ(p.mSecondColour[kRed], 1);
    EXPECT_EQ(p.mThirdColour[kBlue], 9);
    EXPECT_EQ(p.mFrameCount, 4);
    EXPECT_EQ(p.mFrame, 3);
    EXPECT_EQ(p.mExtraByte, 77);
    EXPECT_EQ(p.mCornerOffsets[0], 0.5f);
    // Ids 29 to 38 run along the ten corner offsets, so the index is the id less 29: 38 gives 9,
    // and 32 in the writing test below gives 3.
    EXPECT_EQ(p.mCornerOffsets[9], -7);
    EXPECT_STREQ(p.mImageName, "hero.png");
    EXPECT_STREQ(p.mSecondImageName, "glow.png");
}

TEST_F(PropertyTransferTest, UnknownIdsAreSkippedByTheirTypeCode)
{
    struct Case {
        uint8_t type;
        int width;
    };
    // The fixed-width codes. The float behind the unknown record is read correctly only if the
    // skip ended on its first byte. Strings are tested apart, as their width depends on the text.
    const Case cases[] = {{1, 4}, {2, 2}, {3, 1}, {4, 4}, {5, 2}, {6, 1}, {7, 4}, {8, 4}};
    for (const Case& c : cases) {
        Records r;
        r.Raw(500, c.type, c.width).Float(39, 6);
        cDynamic object;
        EXPECT_TRUE(ReadAll(r, object)) << "type " << int(c.type);
        EXPECT_EQ(object.mPosition[0], 6) << "type " << int(c.type);
    }
    Records r;
    r.String(501, "not mine").Float(40, 8);
    cDynamic object;
    EXPECT_TRUE(ReadAll(r, object));
    EXPECT_EQ(object.mPosition[1], 8);
}

TEST_F(PropertyTransferTest, BadRecordsEndTheList)
{
    // A type code outside 1..9 that nobody takes: the next record cannot be found.
    Records bad;
    bad.Float(39, 1).Raw(600, 12, 4).Float(40, 2);
    cDynamic object;
    EXPECT_FALSE(ReadAll(bad, object));
    // Records before the bad one stay applied; the list is not undone. The one behind it is not
    // reached, so the second coordinate is still 0.
    EXPECT_EQ(object.mPosition[0], 1);
    EXPECT_EQ(object.mPosition[1], 0);

    // A value that crosses the end of the list.
    Records cut;
    cut.Float(39, 1).Float(40, 2);
    // Leaves three of the four bytes of the last float. The field must keep its 0 and not take a
    // partly read value.
    cut.mBytes.resize(cut.mBytes.size() - 1);
    cDynamic other;
    EXPECT_FALSE(ReadAll(cut, other));
    EXPECT_EQ(other.mPosition[0], 1);
    EXPECT_EQ(other.mPosition[1], 0);

    // A name without its zero.
    Records open;
    open.String(12, "abc");
    open.mBytes.pop_back();
    cDynamic third;
    EXPECT_FALSE(ReadAll(open, third));
    EXPECT_STREQ(third.mOwnProto.mImageName, "");
}

TEST_F(PropertyTransferTest, LongNamesAreCutAndTerminated)
{
    Records r;
    // The float behind the name shows that reading went past all 200 characters and the zero,
    // although 127 were stored.
    r.String(12, std::string(200, 'x')).Float(39, 4);
    cDynamic object;
    EXPECT_TRUE(ReadAll(r, object));
    EXPECT_EQ(std::strlen(object.mOwnProto.mImageName), 127u);
    EXPECT_EQ(object.mPosition[0], 4);
}

TEST_F(PropertyTransferTest, RawWritingReadsBackTheSameFields)
{
    cDynamic source;
    source.mPosition[0] = 1.25f;
    source.mAngle = -45;
    source.mOwnProto.mFlags = 0x8000 | 0x0200 | 0x0001;
    source.mOwnProto.mColour[kRed] = 200;
    source.mOwnProto.mCornerOffsets[3] = 2.5f;
    std::strcpy(source.mOwnProto.mImageName, "a.png");

    cPropertyStream out;
    const int16_t ids[] = {39, 45, 4, 71, 98, 3, 14, 32, 12};
    for (int16_t id : ids) {
        // Each turn writes a record by hand: id, type code, then the value, which TransferProperty
        // appends at the stream's current position.
        out.AppendShort(static_cast<uint16_t>(id));
        out.AppendByte(id == 12 ? kPropString : kPropUInt8);  // the handler decides the width
        ASSERT_TRUE(source.TransferProperty(id, false, false, out, 0)) << id;
    }
    ASSERT_FALSE(out.mFailed);
    // In raw form mPosition is the number of bytes written, so this copies the finished list, and
    // the second stream reads from memory of its own.
    std::vector<uint8_t> bytes(out.mData, out.mData + out.mPosition);

    cDynamic copy;
    cPropertyStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(ReadPropertyList(static_cast<int32_t>(bytes.size()), in, &copy));
    EXPECT_EQ(copy.mPosition[0], 1.25f);
    EXPECT_EQ(copy.mAngle, -45);
    EXPECT_EQ(copy.mOwnProto.mFlags, 0x8000 | 0x0200 | 0x0001);
    EXPECT_EQ(copy.mOwnProto.mColour[kRed], 200);
    EXPECT_EQ(copy.mOwnProto.mCornerOffsets[3], 2.5f);
    EXPECT_STREQ(copy.mOwnProto.mImageName, "a.png");
}

TEST_F(PropertyTransferTest, TextWritingOfObjectAndTemplateFields)
{
    cDynamic object;
    object.mPosition[0] = 2.6f;
    object.mOwnProto.mColour[kGreen] = 34;
    object.mOwnProto.mFlags = kProtoMirrorX;
    cPropertyStream out;
    EXPECT_TRUE(object.TransferProperty(39, false, true, out, 0));  // positions are whole numbers in text
    EXPECT_TRUE(object.TransferProperty(15, false, true, out, 0));
    EXPECT_TRUE(object.TransferProperty(8, false, true, out, 0));
    EXPECT_TRUE(object.TransferProperty(9, false, true, out, 0));
    ASSERT_NE(out.mData, nullptr);
    // The pieces are "3" for 2.6 rounded, "34" for green, "1" for the mirror flag that is set and
    // "0" for the one that is not. Nothing separates them.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(out.mData)), "33410");

    // And back: text reading parses the number at the position.
    std::string text = "17 0x10";
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    cPropertyStream in(bytes.data(), static_cast<int32_t>(bytes.size()));
    cDynamic copy;
    EXPECT_TRUE(copy.TransferProperty(40, true, true, in, 0));
    // The first read stopped behind "17". This one skips the blank and takes 0x10 as hexadecimal,
    // which gives 16.
    EXPECT_TRUE(copy.TransferProperty(16, true, true, in, 0));
    EXPECT_EQ(copy.mPosition[1], 17);
    EXPECT_EQ(copy.mOwnProto.mColour[kBlue], 16);
}

TEST_F(PropertyTransferTest, TemplateAloneDoesNotTakeObjectIds)
{
    cProto proto(200);
    cPropertyStream out;
    EXPECT_FALSE(proto.TransferProperty(39, false, false, out, 0));
    EXPECT_FALSE(proto.TransferProperty(28, false, false, out, 0));  // a gap in the table
    EXPECT_FALSE(proto.TransferProperty(11, false, false, out, 0));
    // A refused id must write nothing, otherwise whoever tries another object for it would find
    // stray bytes in the stream.
    EXPECT_EQ(out.mPosition, 0);
    EXPECT_TRUE(proto.TransferProperty(91, false, false, out, 0));
    EXPECT_EQ(out.mPosition, 1);
}

} // namespace

/*
 * Maps numeric property ids onto the fields of a template, handing the reading and text switches
 * on to a codec that moves the value between field and stream. TransferProperty tries the flag
 * table first, then the ids of single fields, then the block of corner offsets. Its answer tells
 * whether the id was its own, not whether the value got through.
 */
#include "world/objects/Proto.h"

namespace {

// Property ids that move one bit of the flags word.
struct FlagProperty {
    int16_t id;
    uint16_t mask;
};

// The sixteen masks are distinct and together fill the 16-bit flags word. They do not follow the
// id order: id 1 moves 0x0004 and id 4 moves 0x0001.
constexpr FlagProperty kFlagProperties[] = {
    {1, 0x0004},  {2, 0x0002},  {3, 0x0008},  {4, 0x0001},  {5, 0x0010},  {6, 0x0020},
    {7, 0x0040},  {8, 0x0080},  {9, 0x0100},  {71, 0x0200}, {73, 0x0400}, {74, 0x0800},
    {76, 0x1000}, {77, 0x2000}, {78, 0x4000}, {98, 0x8000},
};

} // namespace

cProto::cProto(uint16_t type) : mType(type) {}

void cProto::ReadHook(int32_t) {}

bool cProto::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t)
{
    for (const FlagProperty& flag : kFlagProperties) {
        if (flag.id == id) {
            TransferFlagBit(reading, text, stream, &mFlags, flag.mask);
            return true;
        }
    }
    // A codec that cannot move its value marks the stream failed; the id is
    // still ours, and the list reader stops at the failure.
    switch (id) {
    case 10:
        TransferByte(reading, text, stream, &mFrameCount);
        return true;
    case 12:
        TransferString(reading, text, stream, mImageName);
        return true;
    case 13:
        TransferString(reading, text, stream, mSecondImageName);
        return true;
    case 14:
        // The ids run red, green, blue, alpha while the array is stored blue first, so id 14 lands
        // in element 2.
        TransferByte(reading, text, stream, &mColour[kRed]);
        return true;
    case 15:
        TransferByte(reading, text, stream, &mColour[kGreen]);
        return true;
    case 16:
        TransferByte(reading, text, stream, &mColour[kBlue]);
        return true;
    case 17:
        TransferByte(reading, text, stream, &mColour[kAlpha]);
        return true;
    case 18:
    case 19:
    case 20:
    case 21:
        TransferByte(reading, text, stream, &mCornerAlpha[id - 18]);
        return true;
    case 22:
        TransferByte(reading, text, stream, &mSecondColour[kRed]);
        return true;
    case 23:
        TransferByte(reading, text, stream, &mSecondColour[kGreen]);
        return true;
    case 24:
        TransferByte(reading, text, stream, &mSecondColour[kBlue]);
        return true;
    case 25:
        TransferByte(reading, text, stream, &mThirdColour[kRed]);
        return true;
    case 26:
        TransferByte(reading, text, stream, &mThirdColour[kGreen]);
        return true;
    case 27:
        TransferByte(reading, text, stream, &mThirdColour[kBlue]);
        return true;
    case 52:
        TransferByte(reading, text, stream, &mFrame);
        return true;
    case 91:
        TransferByte(reading, text, stream, &mExtraByte);
        return true;
    default:
        break;
    }
    // Ten consecutive ids cover five points, x before y: id 31 gives index 2, the x of the second
    // point.
    if (id >= 29 && id <= 38) {
        TransferFloat(reading, text, stream, &mCornerOffsets[id - 29]);
        return true;
    }
    return false;
}

#pragma once
// The template of a level object: its type id, flags, images and colours,
// shared by the objects of one kind (or copied into an object of its own,
// see cDynamic). The level file gives templates as property records.
#include <cstdint>

#include "world/objects/PropertyStream.h"

namespace Zest {
class Image;
}

// Type id of the templates that objects embed and of plain level objects.
constexpr uint16_t kPlainObjectType = 200;

// Packed colours in the templates are four bytes in memory order blue,
// green, red, alpha.
enum : int32_t { kBlue = 0, kGreen = 1, kRed = 2, kAlpha = 3 };

class cProto : public cTransfer {
public:
    explicit cProto(uint16_t type);

    // Takes the ids of the table in the .cpp; every other id gives false
    // (without skipping its value: the object that owns the template does).
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Called by the level reader after the template's properties; empty here.
    virtual void ReadHook(int32_t arg);

    uint16_t mType;
    uint16_t mFlags = 0;
    Zest::Image* mImage = nullptr;        // resolved from mImageName; owned by the image cache
    Zest::Image* mSecondImage = nullptr;  // resolved from mSecondImageName
    // Five points (x, y) added to the box corners that the corner points of
    // the object are built from.
    float mCornerOffsets[10] = {};
    char mImageName[kPropertyStringSize] = {};
    char mSecondImageName[kPropertyStringSize] = {};
    uint8_t mExtraByte = 0;
    // Frames stacked in the image's rows; 0 means the image's own row count.
    // Kept here rather than written into the shared cached image, which
    // other templates may cut into a different number of rows.
    uint8_t mFrameCount = 0;
    uint8_t mFrame = 0;  // the cel row drawn
    uint8_t mCornerAlpha[4] = {255, 255, 255, 255};
    uint8_t mColour[4] = {255, 255, 255, 255};
    uint8_t mSecondColour[4] = {0, 0, 0, 0};
    uint8_t mThirdColour[4] = {255, 255, 255, 255};
};

#pragma once
// Reads the chunks that tools/LevelWriter writes the way the level reader
// does, for tests of the objects' own reading.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "world/objects/Instance.h"
#include "world/objects/PropertyStream.h"

namespace worldtest {

// An object chunk: its length and template index, the object's fixed block,
// then its property records up to the chunk's end.
inline void ReadObjectChunk(std::vector<uint8_t>& bytes, cInstance& object)
{
    cPropertyStream stream(bytes.data(), static_cast<int32_t>(bytes.size()));
    int32_t length = 0;
    uint16_t templateIndex = 0;
    ASSERT_TRUE(stream.ReadInt32(length));
    ASSERT_TRUE(stream.ReadUInt16(templateIndex));
    ASSERT_EQ(length, static_cast<int32_t>(bytes.size()));
    ASSERT_TRUE(object.Read(stream));
    EXPECT_TRUE(ReadPropertyList(length, stream, &object));
}

} // namespace worldtest

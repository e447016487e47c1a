#pragma once
// The parts of ".map" level files, written byte by byte in the layout the
// level reader takes: property records and the template, object and layer
// chunks. Tests build their small levels with these (and the sample data
// will). Every number is little-endian; every chunk starts with its length,
// counted from its own first byte.
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace leveltools {

// Property records in their raw form: a 16-bit id, a one-byte type code and
// the value.
class PropertyRecords {
public:
    PropertyRecords& Int(int16_t id, int32_t value);        // type 1
    PropertyRecords& Short(int16_t id, int16_t value);      // type 2
    PropertyRecords& UInt(int16_t id, uint32_t value);      // type 4
    PropertyRecords& UShort(int16_t id, uint16_t value);    // type 5
    PropertyRecords& Byte(int16_t id, uint8_t value);       // type 6
    PropertyRecords& Float(int16_t id, float value);        // type 7, IEEE single
    PropertyRecords& FloatText(int16_t id, float value);    // type 8, IEEE single too
    PropertyRecords& String(int16_t id, std::string_view value);  // type 9, zero-terminated
    // Any type code with the value bytes as given, for damaged records.
    PropertyRecords& Raw(int16_t id, uint8_t typeCode, const std::vector<uint8_t>& value);

    const std::vector<uint8_t>& Bytes() const { return mBytes; }

private:
    PropertyRecords& Head(int16_t id, uint8_t typeCode);
    std::vector<uint8_t> mBytes;
};

// One corner of an object's fixed block: its colour and its second colour
// (whose alpha the reader makes 255).
struct CornerColours {
    uint8_t red = 255;
    uint8_t green = 255;
    uint8_t blue = 255;
    uint8_t alpha = 255;
    uint8_t secondRed = 0;
    uint8_t secondGreen = 0;
    uint8_t secondBlue = 0;
};

struct TemplateChunk {
    uint16_t type = 200;  // the factory's key
    PropertyRecords properties;
};

struct ObjectChunk {
    uint16_t templateIndex = 0;  // 0-based into the level's templates
    uint16_t parentIndex = 0;    // 1-based into the objects in file order; 0 none
    CornerColours corners[4];    // top-left, top-right, bottom-right, bottom-left
    PropertyRecords properties;
};

// A layer: its template part, then its object part with the fixed block,
// the name and the 1-based indices of its member objects.
struct LayerChunk {
    int16_t templateType = 1;
    PropertyRecords templateProperties;
    uint16_t parentIndex = 0;
    CornerColours corners[4];
    std::string name;  // written whole with its zero, however long
    std::vector<uint16_t> members;
    PropertyRecords properties;
};

// The 30 bytes of an object's fixed block: the parent index and the corners.
std::vector<uint8_t> FixedBlockBytes(uint16_t parentIndex, const CornerColours corners[4]);

std::vector<uint8_t> TemplateChunkBytes(const TemplateChunk& chunk);
std::vector<uint8_t> ObjectChunkBytes(const ObjectChunk& chunk);
std::vector<uint8_t> LayerChunkBytes(const LayerChunk& chunk);

// The 64 bytes of level settings that a file of version 4 or above carries
// after its version byte.
struct LevelSettings {
    uint8_t flags = 1;               // 2 water, 4 lava, 8 view never below -80
    uint8_t allCoins = 0;            // every coin must be collected to win
    uint16_t timeLimit = 0;          // seconds; 0 none
    uint8_t dynamicCoinTime = 0;     // seconds a respawned coin lives
    uint8_t dynamicCoinsAtOnce = 0;  // coins respawned together
    std::array<uint8_t, 58> reserved{};
};

std::vector<uint8_t> LevelSettingsBytes(const LevelSettings& settings);

// A whole ".map" file: magic, version, settings (version 4 and above), the
// 128-byte header block, the map size and the three counted chunk lists.
// The counts are worked out from the chunks unless one is given, so tests
// can write files whose counts disagree with what follows.
struct LevelFile {
    std::string magic = "MAP_V3.0";  // written as given, without a terminator
    uint8_t version = 4;
    LevelSettings settings;
    std::array<uint8_t, 128> header{};
    int32_t width = 1600;
    int32_t height = 1200;
    std::vector<TemplateChunk> templates;
    // Objects of type-200 templates are the plain ones and are counted
    // apart; those of other templates (or of an index outside them) are
    // counted with the others.
    std::vector<ObjectChunk> objects;
    std::vector<LayerChunk> layers;
    std::optional<uint16_t> templateCount;
    std::optional<uint16_t> otherCount;
    std::optional<uint16_t> plainCount;
    std::optional<uint16_t> layerCount;
};

// Where the parts of a built file start, for tests that damage them.
struct LevelOffsets {
    size_t body = 0;  // the header block
    std::vector<size_t> templates;
    size_t objectCounts = 0;  // the two 16-bit object counts
    std::vector<size_t> objects;
    size_t layerCount = 0;
    std::vector<size_t> layers;
};

std::vector<uint8_t> BuildLevel(const LevelFile& level, LevelOffsets* offsets = nullptr);

// BuildLevel written to a temporary file and renamed over path.
bool WriteLevel(std::string_view path, const LevelFile& level);

} // namespace leveltools

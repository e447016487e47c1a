#pragma once
// Writes ".dmo" demo files for tests and fuzz seeds, independently of the
// application's own recorder: a header (magic, version, random seed, the
// product version with a 16-bit length), a marker block (version 2 and up),
// the last update and a bit-packed event stream, little-endian throughout.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace demotools {

// Event commands as the stream numbers them.
enum : uint32_t {
    kMouseMove = 0,
    kActivate = 1,
    kSize = 2,
    kKeyDown = 3,
    kKeyUp = 4,
    kChar = 5,
    kClose = 6,
    kMouseEnter = 7,
    kMouseExit = 8,
    kLoadingDone = 9,
    kRegistryRead = 11,
    kRegistryWrite = 12,
    kSync = 18,
    kWheel = 21,
    kDisplay = 23,
    kFiller = 31,
};

// The event stream: bit n is bit (n mod 8) of byte n / 8, fields least
// significant bit first. Every event starts with a 4-bit gap (updates since
// the previous event); gaps above 15 are the caller's to bridge with fillers.
class EventStream {
public:
    void Bits(uint32_t value, int count);
    void Byte(uint8_t value) { Bits(value, 8); }
    // Header, long form and command; the body is the caller's.
    EventStream& Long(int gap, uint32_t command);
    EventStream& Key(int gap, bool down, uint8_t key);
    EventStream& Char(int gap, uint32_t character);  // wide above 255
    EventStream& ShortMove(int gap, int dx, int dy);
    EventStream& Move(int gap, int x, int y);
    EventStream& Button(int gap, bool down, int code);
    EventStream& Wheel(int gap, int notches);
    EventStream& RegistryRead(int gap, const std::vector<uint8_t>* value, uint32_t type = 4);  // null: failed
    EventStream& RegistryWrite(int gap, bool ok);
    EventStream& Display(int gap, bool windowed, uint8_t hertz);
    EventStream& Filler(int gap) { return Long(gap, kFiller); }

    const std::vector<uint8_t>& Bytes() const { return mBytes; }
    int BitCount() const { return mBits; }

private:
    std::vector<uint8_t> mBytes;
    int mBits = 0;
};

struct DemoMarkerEntry {
    std::string name;
    int32_t update = 0;
};

struct DemoLayout {
    uint32_t magic = 0x42BEEF78;
    uint32_t version = 2;
    uint32_t seed = 0;
    std::string productVersion;
    // The length field; unset writes the string's own length.
    std::optional<uint16_t> declaredVersionLength;
    std::vector<DemoMarkerEntry> markers;
    // The marker count and block size fields; unset writes the real ones.
    std::optional<int32_t> declaredMarkerCount;
    std::optional<uint32_t> declaredBlockSize;
    uint32_t lastUpdate = 0;
    std::vector<uint8_t> events;
};

std::vector<uint8_t> BuildDemo(const DemoLayout& layout);

// BuildDemo written to a temporary file and renamed over path.
bool WriteDemo(std::string_view path, const DemoLayout& layout);

} // namespace demotools

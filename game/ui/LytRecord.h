#pragma once
// The records of the layout file, read from bytes that were loaded whole:
// every field is checked against the bytes it lies in before it is used.
//
// A record is a 36-byte header (name in 24 bytes, u32 type, u32 subtype,
// u16 property count, u16 child count), its properties (u16 key length,
// u16 value length, the key, the value) and then its child records, each a
// whole record of the same form. All numbers are little-endian.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr size_t kLytRecordHeaderSize = 36;
constexpr size_t kLytNameSize = 24;
// Keys and values longer than this are outside the format.
constexpr size_t kLytMaxTextLength = 2047;

struct LytProperty {
    std::string key;
    std::string value;
};

struct LytRecordHeader {
    std::string name;
    uint32_t type = 0;
    uint32_t subtype = 0;
    uint16_t propertyCount = 0;
    uint16_t childCount = 0;
};

// A name field: the text up to its first NUL, or the whole field.
std::string LytFieldText(const uint8_t* bytes, size_t length);

// The header at offset; false when it does not fit in size.
bool ReadLytRecordHeader(const uint8_t* data, size_t size, size_t offset, LytRecordHeader& out);

// count properties from offset on, none reaching past size; offset moves
// past them. False for a property that runs past size or whose key or value
// is longer than kLytMaxTextLength. out may be null to only step over them.
bool ReadLytProperties(const uint8_t* data, size_t size, size_t& offset, uint32_t count,
                       std::vector<LytProperty>* out);

// One record of an item, with its place in the item's tree.
struct LytRecord {
    std::string name;
    uint32_t type = 0;
    uint32_t subtype = 0;
    std::vector<LytProperty> properties;
    int32_t parent = -1;    // index of the parent record; -1 for the root
    uint32_t bodySize = 0;  // bytes after the header: properties and every child
};

// Reads the record tree of an item from its bytes (the item's whole record,
// size as its directory entry gives it) into records, in pre-order: the
// root first, every record before its children, siblings in file order.
// The children of a root of type 0 (the settings item) are not read.
// Children of type 0 or above 6 are kinds no object is made of: they are
// stepped over with their whole subtree and not listed. False, with a
// reason, for a record, property or child that runs past the item, or an
// over-long key or value; records is then empty.
bool ParseLytItem(const uint8_t* data, size_t size, std::vector<LytRecord>& records, std::string* error = nullptr);

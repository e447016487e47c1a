#pragma once
// Layout files (".lyt"): the user interface's items, the image resource
// table and the text table, written byte by byte in the form the game
// reads, from a readable text description; and any layout file printed
// back in that same text form.
//
// The file: a 36-byte header (three words the game does not read, then the
// directory's offset and count and the offset and size of the resource and
// text sections), 32-byte directory entries (name in 24 bytes, record
// offset, record size), and records: a 36-byte header (name in 24 bytes,
// type, subtype, u16 property count, u16 child count), the properties (u16
// key length, u16 value length, key, value) and the child records. Each
// section is one record header whose property count is that of every entry
// and whose child count is the number of entries, then the entries as bare
// runs of properties. All numbers are little-endian.
//
// The text form:
//
//     # a comment
//     words 0 0 0                       (header words 0 to 2; optional)
//     item "MainMenu" {
//         object "root" type 1 subtype 0 {
//             "_intX" = "10"
//             object "btnPlay" type 5 subtype 0 {
//                 "_keyImg" = "btn_play"
//             }
//         }
//     }
//     resources {
//         entry { "key" = "btn_play" "path" = "data\\menu\\play.png" "preload" = "1" }
//     }
//     texts {
//         entry { "key" = "title" "text" = "Cat Game" }
//     }
//
// Strings are in double quotes with the escapes \\ \" \n \r \t and \xHH;
// the printed form escapes every byte outside the printable ASCII range.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lyttools {

struct Property {
    std::string key;
    std::string value;
};
using Properties = std::vector<Property>;

struct Record {
    std::string name;
    uint32_t type = 0;
    uint32_t subtype = 0;
    Properties properties;
    std::vector<Record> children;
};

struct Item {
    std::string name;  // the directory's name of the item
    Record root;
};

struct Layout {
    uint32_t words[3] = {0, 0, 0};
    std::vector<Item> items;
    std::vector<Properties> resources;  // every entry with the same number of properties
    std::vector<Properties> texts;
};

// Where the writer put each part, so tests can damage a file on purpose.
struct Offsets {
    size_t directory = 0;
    size_t resources = 0;
    size_t texts = 0;
    // Per item, the offset of each record header in pre-order (the item's
    // own record first).
    std::vector<std::vector<size_t>> records;
};

constexpr size_t kHeaderSize = 36;
constexpr size_t kDirEntrySize = 32;
constexpr size_t kRecordHeaderSize = 36;
constexpr size_t kNameSize = 24;

// The bytes of a layout file. False, with a reason, for a name of 24 bytes
// or more, a key or value beyond 65535 bytes, more than 65535 properties or
// children, or section entries with different numbers of properties.
bool WriteLyt(const Layout& layout, std::vector<uint8_t>& out, std::string* error = nullptr,
              Offsets* offsets = nullptr);

// The size in bytes of a record with its properties and all its children.
size_t RecordSize(const Record& record);

// Reads a layout file of any origin: header, directory, each item's record
// tree within the item's size, both sections within theirs. False, with a
// reason, for anything that runs past the file, an item or a section.
bool ReadLyt(const uint8_t* data, size_t size, Layout& out, std::string* error = nullptr);

// The text form; errors name the line.
bool ParseLytText(std::string_view text, Layout& out, std::string* error = nullptr);
std::string FormatLytText(const Layout& layout);

// Builders for fixtures.
Record Object(std::string name, uint32_t type, uint32_t subtype, Properties properties = {},
              std::vector<Record> children = {});

void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value);
void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value);

} // namespace lyttools

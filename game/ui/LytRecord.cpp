/*
 * Turns the raw bytes of a layout item into a flat list of records that still know their parent.
 * ParseLytItem reads a header, then that record's properties, then its children, moving one shared
 * position forward through the bytes. The two readers check each length against the remaining
 * bytes before touching them, and the first failure ends the parse with an empty list.
 */
#include "game/ui/LytRecord.h"

#include <cstring>

namespace {

uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool IsBuiltKind(uint32_t type)
{
    return type >= 1 && type <= 6;
}

void Fail(std::string* error, const std::string& reason)
{
    if (error != nullptr)
        *error = reason;
}

} // namespace

std::string LytFieldText(const uint8_t* bytes, size_t length)
{
    // A field filled to its last byte has no NUL, so the search is bounded by length.
    const void* nul = std::memchr(bytes, 0, length);
    size_t used = nul != nullptr ? static_cast<size_t>(static_cast<const uint8_t*>(nul) - bytes) : length;
    return std::string(reinterpret_cast<const char*>(bytes), used);
}

bool ReadLytRecordHeader(const uint8_t* data, size_t size, size_t offset, LytRecordHeader& out)
{
    // Testing offset first keeps the unsigned subtraction from wrapping.
    if (offset > size || size - offset < kLytRecordHeaderSize)
        return false;
    const uint8_t* p = data + offset;
    out.name = LytFieldText(p, kLytNameSize);
    out.type = GetU32(p + 24);
    out.subtype = GetU32(p + 28);
    out.propertyCount = GetU16(p + 32);
    out.childCount = GetU16(p + 34);
    return true;
}

bool ReadLytProperties(const uint8_t* data, size_t size, size_t& offset, uint32_t count,
                       std::vector<LytProperty>* out)
{
    // Only a complete run moves the caller's offset; on failure it stays put, though out may
    // already hold some properties.
    size_t at = offset;
    for (uint32_t i = 0; i < count; ++i) {
        if (at > size || size - at < 4)
            return false;
        const size_t keyLength = GetU16(data + at);
        const size_t valueLength = GetU16(data + at + 2);
        at += 4;
        if (keyLength > kLytMaxTextLength || valueLength > kLytMaxTextLength)
            return false;
        // The check for the 4 length bytes guarantees that at is still within size, so this
        // subtraction cannot wrap.
        if (size - at < keyLength + valueLength)
            return false;
        if (out != nullptr) {
            out->push_back({LytFieldText(data + at, keyLength), LytFieldText(data + at + keyLength, valueLength)});
        }
        at += keyLength + valueLength;
    }
    offset = at;
    return true;
}

bool ParseLytItem(const uint8_t* data, size_t size, std::vector<LytRecord>& records, std::string* error)
{
    records.clear();
    // The tree is walked with a stack of its own: an item's nesting depth is
    // bounded only by its size.
    struct Open {
        int32_t index;       // listed record, or -1 inside a stepped-over subtree
        size_t bodyStart;    // where the record's properties begin
        uint32_t childrenLeft;
    };
    std::vector<Open> open;
    size_t at = 0;

    auto readOne = [&](int32_t parent, bool listed, bool isRoot) -> bool {
        LytRecordHeader header;
        if (!ReadLytRecordHeader(data, size, at, header)) {
            Fail(error, isRoot ? "the item is shorter than a record header" : "a child record runs past the item");
            return false;
        }
        at += kLytRecordHeaderSize;
        const size_t bodyStart = at;
        // A child is listed only if its parent is, which drops the whole subtree below a kind that
        // is not built.
        listed = listed && (isRoot || IsBuiltKind(header.type));
        std::vector<LytProperty> properties;
        // Unlisted records pass null but are still stepped through, since their lengths give the
        // place where the next record starts.
        if (!ReadLytProperties(data, size, at, header.propertyCount, listed ? &properties : nullptr)) {
            Fail(error, "a property runs past the item or is longer than 2047 bytes");
            return false;
        }
        int32_t index = -1;
        if (listed) {
            index = static_cast<int32_t>(records.size());
            LytRecord record;
            record.name = std::move(header.name);
            record.type = header.type;
            record.subtype = header.subtype;
            record.properties = std::move(properties);
            record.parent = parent;
            records.push_back(std::move(record));
        }
        const bool settingsRoot = isRoot && header.type == 0;
        open.push_back({index, bodyStart, settingsRoot ? 0u : header.childCount});
        return true;
    };

    if (!readOne(-1, true, true)) {
        records.clear();
        return false;
    }
    while (!open.empty()) {
        Open& top = open.back();
        if (top.childrenLeft == 0) {
            // By now at lies behind the last child. A record with one property of a 3-byte key and
            // a 2-byte value and no children gets 4 + 3 + 2 = 9.
            if (top.index >= 0)
                records[static_cast<size_t>(top.index)].bodySize = static_cast<uint32_t>(at - top.bodyStart);
            open.pop_back();
            continue;
        }
        top.childrenLeft -= 1;
        // Copied out because readOne pushes onto open, which may move its elements and leave top
        // dangling.
        const int32_t parent = top.index;
        if (!readOne(parent, parent >= 0, false)) {
            records.clear();
            return false;
        }
    }
    return true;
}

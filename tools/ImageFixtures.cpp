// GIF and TGA fixture writers. The LZW encoder is the plain textbook one:
// a dictionary of (prefix code, next index) pairs, widths growing as codes
// are added, an optional run of codes after the table is full.
#include "tools/ImageFixtures.h"

#include <algorithm>
#include <map>
#include <string_view>
#include <utility>

namespace fixtures {

void BitWriter::Put(int code, int width)
{
    // The code must fit in width, or its extra bits would be mixed into the codes after it. At
    // most 7 bits wait between calls. With 4-bit codes, 8 and then 1 make the byte 0x18.
    mBits |= uint64_t(uint32_t(code)) << mCount;
    mCount += width;
    while (mCount >= 8) {
        mBytes.push_back(uint8_t(mBits));
        mBits >>= 8;
        mCount -= 8;
    }
}

std::vector<uint8_t> BitWriter::Finish()
{
    // The last partial byte is padded with zero bits. The buffer is moved out afterwards, so this
    // belongs after the final Put.
    if (mCount > 0)
        mBytes.push_back(uint8_t(mBits));
    mBits = 0;
    mCount = 0;
    return std::move(mBytes);
}

std::vector<uint8_t> LzwEncode(const std::vector<uint8_t>& indices, int minCodeSize, int codesWhileFull)
{
    // Indices must be below this value, or they would be taken for the clear code, the end code or
    // a table entry. With minCodeSize 3, clear is 8, end is 9 and the first free code is 10.
    const int clear = 1 << minCodeSize;
    BitWriter out;
    std::map<std::pair<int, int>, int> table;
    int width = minCodeSize + 1;
    int next = clear + 2;
    int sentWhileFull = 0;
    out.Put(clear, width);
    if (indices.empty()) {
        out.Put(clear + 1, width);
        return out.Finish();
    }
    // From here on prefix is the code of the longest run matched so far and not yet sent.
    int prefix = indices[0];
    for (size_t i = 1; i < indices.size(); ++i) {
        int c = indices[i];
        auto found = table.find({prefix, c});
        if (found != table.end()) {
            prefix = found->second;
            continue;
        }
        out.Put(prefix, width);
        if (next < 4096) {
            table[{prefix, c}] = next++;
            // A decoder adds each entry one code later than the encoder, so the width grows one
            // entry late too. At width 4, adding code 15 leaves next at 16 and the width
            // unchanged; adding code 16 makes it 5. Twelve bits is the format's limit.
            if (next > (1 << width) && width < 12)
                ++width;
        } else if (codesWhileFull >= 0 && sentWhileFull++ >= codesWhileFull) {
            // Sent at the old width, since a decoder resets its own only after reading this code.
            // With codesWhileFull at 0 this happens right after the first code sent with next at
            // 4096.
            out.Put(clear, width);
            table.clear();
            width = minCodeSize + 1;
            next = clear + 2;
            sentWhileFull = 0;
        }
        // The index that broke the match starts the next run. This also holds after a clear, as
        // the old prefix has already been sent.
        prefix = c;
    }
    // The loop sends a run only when it breaks, so the last one is still pending here.
    out.Put(prefix, width);
    out.Put(clear + 1, width);
    return out.Finish();
}

namespace {

void PutTable(std::vector<uint8_t>& out, const std::vector<uint32_t>& table)
{
    for (uint32_t rgb : table) {
        out.push_back(uint8_t(rgb >> 16));
        out.push_back(uint8_t(rgb >> 8));
        out.push_back(uint8_t(rgb));
    }
}

// The flags' size field n of a table of 2^(n+1) entries.
int TableBits(size_t count)
{
    // Rounds up to the next power of two: 2 entries give 0, 256 give 7, and 5 give 2, which
    // announces 8. PutTable adds no padding, so table sizes must already be powers of two.
    int bits = 0;
    while ((size_t(2) << bits) < count)
        ++bits;
    return bits;
}

void Put16(std::vector<uint8_t>& out, int value)
{
    out.push_back(uint8_t(value));
    out.push_back(uint8_t(value >> 8));
}

} // namespace

std::vector<uint8_t> MakeGif(const GifLayout& layout, const std::vector<uint8_t>* rawData)
{
    std::vector<uint8_t> out = {'G', 'I', 'F', '8', '9', 'a'};
    Put16(out, layout.width);
    Put16(out, layout.height);
    // The top bit says that a global table follows; 256 entries give 0x87.
    out.push_back(layout.globalTable.empty() ? 0 : uint8_t(0x80 | TableBits(layout.globalTable.size())));
    out.push_back(0);
    out.push_back(0);
    PutTable(out, layout.globalTable);
    const uint8_t blocks[] = {0x21, 0xFF, 3, 'a', 'b', 'c', 0, 0x21, 0xFE, 2, 'h', 'i', 1, '!', 0};
    out.insert(out.end(), std::begin(blocks), std::end(blocks));
    if (layout.transparent >= 0) {
        // This block applies to the image after it, so it has to come before the image descriptor.
        const uint8_t control[] = {0x21, 0xF9, 4, 1, 0, 0, uint8_t(layout.transparent), 0};
        out.insert(out.end(), std::begin(control), std::end(control));
    }
    out.push_back(0x2C);
    Put16(out, 0);
    Put16(out, 0);
    Put16(out, layout.width);
    Put16(out, layout.height);
    // Sets only the flag. The rows are not reordered here, so the indices of an interlaced image
    // must already be in interlaced order.
    uint8_t flags = layout.interlaced ? 0x40 : 0;
    if (!layout.localTable.empty())
        flags |= uint8_t(0x80 | TableBits(layout.localTable.size()));
    out.push_back(flags);
    PutTable(out, layout.localTable);
    out.push_back(uint8_t(layout.minCodeSize));
    std::vector<uint8_t> data = rawData ? *rawData : LzwEncode(layout.indices, layout.minCodeSize, layout.codesWhileFull);
    // Image data is stored in pieces of at most 255 bytes, each behind its length: 600 bytes
    // become 255, 255 and 90. The zero after the loop ends the chain, and empty data leaves only
    // that zero.
    for (size_t at = 0; at < data.size(); at += 255) {
        size_t length = std::min<size_t>(255, data.size() - at);
        out.push_back(uint8_t(length));
        out.insert(out.end(), data.begin() + std::ptrdiff_t(at), data.begin() + std::ptrdiff_t(at + length));
    }
    out.push_back(0);
    out.push_back(0x3B);
    return out;
}

std::vector<uint8_t> MakeTga(const TgaLayout& layout)
{
    // The map bytes alone decide this; without them the map fields in the header are written as
    // zero whatever the layout says.
    const bool mapped = !layout.colorMap.empty();
    // Appended byte by byte: inserting ranges after a sized construction
    // made GCC's optimiser report a write past the header (-Warray-bounds).
    std::vector<uint8_t> out;
    // 18 is the fixed header; 521 is the 495-byte extension area plus the 26-byte footer.
    out.reserve(18 + layout.id.size() + layout.colorMap.size() + layout.pixels.size() + (layout.footer ? 521 : 0));
    auto append = [&out](const auto& bytes) {
        for (auto b : bytes)
            out.push_back(uint8_t(b));
    };
    // One byte holds the length, so an ID of more than 255 characters would no longer match its
    // field.
    out.push_back(uint8_t(layout.id.size()));
    out.push_back(mapped ? 1 : 0);
    out.push_back(layout.imageType);
    Put16(out, mapped ? layout.mapFirst : 0);
    Put16(out, mapped ? layout.mapLength : 0);
    out.push_back(mapped ? layout.mapEntryBits : 0);
    Put16(out, 0);  // x and y origin
    Put16(out, 0);
    Put16(out, layout.width);
    Put16(out, layout.height);
    out.push_back(layout.depth);
    out.push_back(layout.descriptor);
    append(layout.id);
    append(layout.colorMap);
    append(layout.pixels);
    if (layout.footer) {
        // An extension area of 495 bytes holding only its own size, then
        // the footer that points at it.
        const size_t extension = out.size();
        Put16(out, 495);
        out.resize(extension + 495, 0);
        // The 32-bit file offset goes out as two 16-bit halves, low half first: 70000 becomes
        // 0x1170, then 1.
        Put16(out, int(extension & 0xFFFF));
        Put16(out, int(extension >> 16));
        Put16(out, 0);  // no developer directory
        Put16(out, 0);
        // Readers look for this signature at the very end of the file, so nothing may be appended
        // after its closing zero.
        append(std::string_view("TRUEVISION-XFILE."));
        out.push_back(0);
    }
    return out;
}

} // namespace fixtures

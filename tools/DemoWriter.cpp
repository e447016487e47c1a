/*
 * Packs events into a growing bit stream and assembles complete demo files around such bytes. The
 * event methods reduce to EventStream::Bits, which keeps the running bit position, so calls must
 * be made in playback order. BuildDemo copies the events in as finished bytes and knows nothing of
 * their structure. It can also declare lengths and counts that disagree with the data that follows
 * them.
 */
#include "tools/DemoWriter.h"

#include "platform/files/Files.h"

namespace demotools {

namespace {

// Writes the lowest bytes of value and drops the rest; bytes may be at most 4, because a shift by
// 32 is undefined.
void PutLE(std::vector<uint8_t>& out, uint32_t value, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}

} // namespace

void EventStream::Bits(uint32_t value, int count)
{
    // mBits carries over between calls, so fields cross byte boundaries without padding. Long(3,
    // kKeyDown) on an empty stream gives 0x63 (3 plus 3 << 5), then a zero byte with two bits
    // used.
    for (int i = 0; i < count; ++i, ++mBits) {
        if (mBits % 8 == 0)
            mBytes.push_back(0);
        // Shifting a 32-bit value by 32 or more is undefined, so any bits past the 32nd stay zero.
        if (i < 32 && ((value >> i) & 1u))
            mBytes.back() = static_cast<uint8_t>(mBytes.back() | (1u << (mBits % 8)));
    }
}

EventStream& EventStream::Long(int gap, uint32_t command)
{
    // Only four bits are kept: a gap of 17 would be stored as 1.
    Bits(static_cast<uint32_t>(gap), 4);
    // Zero selects the long form with a 5-bit command; ShortMove and Button put a one here
    // instead.
    Bits(0, 1);
    Bits(command, 5);
    return *this;
}

EventStream& EventStream::Key(int gap, bool down, uint8_t key)
{
    Long(gap, down ? kKeyDown : kKeyUp);
    Bits(key, 8);
    return *this;
}

EventStream& EventStream::Char(int gap, uint32_t character)
{
    Long(gap, kChar);
    // The width bit goes first so that a reader knows whether 8 or 16 bits follow. Characters
    // above 0xFFFF lose their upper bits.
    bool wide = character > 0xFF;
    Bits(wide ? 1 : 0, 1);
    Bits(character, wide ? 16 : 8);
    return *this;
}

EventStream& EventStream::ShortMove(int gap, int dx, int dy)
{
    Bits(static_cast<uint32_t>(gap), 4);
    Bits(1, 1);
    Bits(0, 1);
    // The low six bits of the two's complement value: -1 becomes 63, and signed steps from -32 to
    // 31 fit.
    Bits(static_cast<uint32_t>(dx), 6);
    Bits(static_cast<uint32_t>(dy), 6);
    return *this;
}

EventStream& EventStream::Move(int gap, int x, int y)
{
    Long(gap, kMouseMove);
    // Twelve bits hold 0 to 4095; higher bits of a coordinate are dropped.
    Bits(static_cast<uint32_t>(x), 12);
    Bits(static_cast<uint32_t>(y), 12);
    return *this;
}

EventStream& EventStream::Button(int gap, bool down, int code)
{
    Bits(static_cast<uint32_t>(gap), 4);
    Bits(1, 1);
    // The second one bit tells a button from a ShortMove, which has zero here.
    Bits(1, 1);
    Bits(down ? 1 : 0, 1);
    Bits(static_cast<uint32_t>(code), 3);
    return *this;
}

EventStream& EventStream::Wheel(int gap, int notches)
{
    Long(gap, kWheel);
    Bits(static_cast<uint32_t>(notches), 8);
    return *this;
}

EventStream& EventStream::RegistryRead(int gap, const std::vector<uint8_t>* value, uint32_t type)
{
    Long(gap, kRegistryRead);
    // A null value ends the event after this zero bit. An empty vector still counts as a
    // successful read and writes its type and a size of 0.
    Bits(value != nullptr ? 1 : 0, 1);
    if (value != nullptr) {
        Bits(type, 32);
        Bits(static_cast<uint32_t>(value->size()), 32);
        for (uint8_t b : *value)
            Bits(b, 8);
    }
    return *this;
}

EventStream& EventStream::RegistryWrite(int gap, bool ok)
{
    Long(gap, kRegistryWrite);
    Bits(ok ? 1 : 0, 1);
    return *this;
}

EventStream& EventStream::Display(int gap, bool windowed, uint8_t hertz)
{
    Long(gap, kDisplay);
    Bits(windowed ? 1 : 0, 8);
    Bits(hertz, 8);
    return *this;
}

std::vector<uint8_t> BuildDemo(const DemoLayout& layout)
{
    std::vector<uint8_t> out;
    PutLE(out, layout.magic, 4);
    PutLE(out, layout.version, 4);
    PutLE(out, layout.seed, 4);
    // The length is cut to 16 bits while the string is written whole, so the two agree only up to
    // 65535 characters.
    PutLE(out, layout.declaredVersionLength.value_or(static_cast<uint16_t>(layout.productVersion.size())), 2);
    out.insert(out.end(), layout.productVersion.begin(), layout.productVersion.end());
    // For versions 0 and 1 the last update follows the product version directly.
    if (layout.version > 1) {
        // Built apart because its size is written ahead of it. That size covers the count field
        // but not itself: one marker named "ab" gives 4 + 2 + 2 + 4 = 12.
        std::vector<uint8_t> block;
        PutLE(block, static_cast<uint32_t>(layout.declaredMarkerCount.value_or(static_cast<int32_t>(layout.markers.size()))),
              4);
        for (const DemoMarkerEntry& marker : layout.markers) {
            PutLE(block, static_cast<uint32_t>(marker.name.size()), 2);
            block.insert(block.end(), marker.name.begin(), marker.name.end());
            PutLE(block, static_cast<uint32_t>(marker.update), 4);
        }
        PutLE(out, layout.declaredBlockSize.value_or(static_cast<uint32_t>(block.size())), 4);
        out.insert(out.end(), block.begin(), block.end());
    }
    PutLE(out, layout.lastUpdate, 4);
    out.insert(out.end(), layout.events.begin(), layout.events.end());
    return out;
}

bool WriteDemo(std::string_view path, const DemoLayout& layout)
{
    std::vector<uint8_t> bytes = BuildDemo(layout);
    return plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}

} // namespace demotools

// The ".dmo" file. A demo holds everything from the outside world that
// influenced a run: the random seed, the input as the widgets got it,
// activation and minimising, the end of loading, settings reads and writes
// and whatever a caller synchronises. Because the game only takes input
// between fixed updates, the same events at the same update numbers replay
// the run exactly. The file is a header (magic, version, seed, the product's
// version text), the marker block, the last update and the event stream.
#include <algorithm>
#include <cstdint>
#include <list>
#include <string>
#include <vector>

#include "base/Random.h"
#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "core/demo/DemoInternal.h"
#include "platform/files/Files.h"

namespace Zest {

namespace {

constexpr uint32_t kDemoMagic = 0x42BEEF78;
constexpr uint32_t kDemoVersion = 2;
constexpr size_t kMaxVersionLength = 255;

void StoreLE16(uint8_t* to, uint32_t v)
{
    to[0] = static_cast<uint8_t>(v);
    to[1] = static_cast<uint8_t>(v >> 8);
}

void StoreLE32(uint8_t* to, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        to[i] = static_cast<uint8_t>(v >> (8 * i));
}

bool PutLE32(demo::DemoSink& sink, uint32_t v)
{
    uint8_t b[4];
    StoreLE32(b, v);
    return sink.Put(b, 4);
}

// Appends bit fields to the end of an event stream whose last byte may be
// partly filled, in the stream's own bit order, through a small fixed
// buffer.
class TailBitWriter {
public:
    TailBitWriter(demo::DemoSink& sink, uint8_t partial, int32_t usedBits) : mSink(sink), mUsed(usedBits)
    {
        mBytes[0] = partial;
    }
    void Bits(uint32_t value, int32_t count)
    {
        for (int32_t i = 0; i < count; ++i) {
            if ((value >> i) & 1u)
                mBytes[mCount] = static_cast<uint8_t>(mBytes[mCount] | (1u << mUsed));
            if (++mUsed == 8) {
                mUsed = 0;
                if (++mCount == sizeof mBytes) {
                    mOk = mSink.Put(mBytes, mCount) && mOk;
                    mCount = 0;
                }
                mBytes[mCount] = 0;
            }
        }
    }
    bool Finish()
    {
        size_t n = mCount + (mUsed > 0 ? 1 : 0);
        if (n > 0)
            mOk = mSink.Put(mBytes, n) && mOk;
        return mOk;
    }

private:
    demo::DemoSink& mSink;
    uint8_t mBytes[256] = {};
    size_t mCount = 0;
    int32_t mUsed = 0;
    bool mOk = true;
};

// A little-endian reader over the bytes of a demo file that never reads
// past them.
class FileCursor {
public:
    explicit FileCursor(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}
    size_t Remaining() const { return mBytes.size() - mPos; }
    size_t Position() const { return mPos; }
    bool U32(uint32_t& out)
    {
        if (Remaining() < 4)
            return false;
        out = static_cast<uint32_t>(mBytes[mPos]) | static_cast<uint32_t>(mBytes[mPos + 1]) << 8 |
              static_cast<uint32_t>(mBytes[mPos + 2]) << 16 | static_cast<uint32_t>(mBytes[mPos + 3]) << 24;
        mPos += 4;
        return true;
    }
    bool U16(uint32_t& out)
    {
        if (Remaining() < 2)
            return false;
        out = static_cast<uint32_t>(mBytes[mPos]) | static_cast<uint32_t>(mBytes[mPos + 1]) << 8;
        mPos += 2;
        return true;
    }
    bool Take(size_t n, const uint8_t*& out)
    {
        if (Remaining() < n)
            return false;
        out = mBytes.data() + mPos;
        mPos += n;
        return true;
    }

private:
    const std::vector<uint8_t>& mBytes;
    size_t mPos = 0;
};

} // namespace

bool demo::EmitDemoFile(const ZestAppBase& app, DemoSink& sink, bool closeWithFiller, int32_t closeAt)
{
    if (closeWithFiller)
        closeAt = std::max(closeAt, app.mLastDemoUpdateCnt);
    const std::string& version = app.mProductVersion;
    const size_t length = std::min(version.size(), kMaxVersionLength);
    uint8_t head[14];
    StoreLE32(head, kDemoMagic);
    StoreLE32(head + 4, kDemoVersion);
    StoreLE32(head + 8, app.mRandomSeed);
    StoreLE16(head + 12, static_cast<uint32_t>(length));
    bool ok = sink.Put(head, sizeof head);
    ok = ok && sink.Put(version.data(), length);

    // The marker block is a buffer image written from bit 0: a count, then
    // each name (16-bit length and bytes) and update number.
    uint32_t blockSize = 4;
    for (const DemoMarker& marker : app.mDemoMarkers)
        blockSize += 2 + static_cast<uint32_t>(std::min<size_t>(marker.mName.size(), 0xFFFF)) + 4;
    ok = ok && PutLE32(sink, blockSize);
    ok = ok && PutLE32(sink, static_cast<uint32_t>(app.mDemoMarkers.size()));
    for (const DemoMarker& marker : app.mDemoMarkers) {
        size_t nameLength = std::min<size_t>(marker.mName.size(), 0xFFFF);
        uint8_t len[2];
        StoreLE16(len, static_cast<uint32_t>(nameLength));
        ok = ok && sink.Put(len, 2);
        ok = ok && sink.Put(marker.mName.data(), nameLength);
        ok = ok && PutLE32(sink, static_cast<uint32_t>(marker.mUpdate));
    }
    ok = ok && PutLE32(sink, static_cast<uint32_t>(closeAt));

    const Buffer& events = app.mDemoBuffer;
    const uint8_t* data = events.Data();
    const int32_t bits = events.BitCount();
    const size_t whole = static_cast<size_t>(bits / 8);
    if (!closeWithFiller) {
        if (data != nullptr)
            ok = ok && sink.Put(data, static_cast<size_t>(events.ByteCount()));
        return ok;
    }
    if (data != nullptr && whole > 0)
        ok = ok && sink.Put(data, whole);
    const int32_t used = bits % 8;
    TailBitWriter tail(sink, used > 0 && data != nullptr ? data[whole] : 0, used);
    // The same header as WriteDemoEventHeader writes: fillers bridge a gap
    // wider than 15 updates.
    int32_t gap = closeAt - app.mLastDemoUpdateCnt;
    while (gap > 15) {
        tail.Bits(15, 4);
        tail.Bits(0, 1);
        tail.Bits(DEMO_FILLER, 5);
        gap -= 15;
    }
    tail.Bits(static_cast<uint32_t>(gap), 4);
    tail.Bits(0, 1);
    tail.Bits(DEMO_FILLER, 5);
    return tail.Finish() && ok;
}

std::string demo::FormatDemoTime(int64_t ms)
{
    if (ms < 0)
        ms = 0;
    return FormatString("%02d:%02d:%02d", static_cast<int>(ms / 3600000), static_cast<int>(ms / 60000 % 60),
                        static_cast<int>(ms / 1000 - (ms / 60000) * 60));
}

bool ZestAppBase::ReadDemoFile(std::string& error)
{
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(mDemoFileName, bytes)) {
        error = "Demo file not found: " + mDemoFileName;
        return false;
    }
    const std::string invalid = "Invalid demo file.";
    FileCursor in(bytes);
    uint32_t magic = 0;
    uint32_t version = 0;
    uint32_t seed = 0;
    if (!in.U32(magic) || magic != kDemoMagic) {
        error = invalid;
        return false;
    }
    uint32_t length = 0;
    const uint8_t* text = nullptr;
    if (!in.U32(version) || !in.U32(seed) || !in.U16(length) ||
        !in.Take(std::min<size_t>(length, kMaxVersionLength), text)) {
        error = invalid;
        return false;
    }
    std::string stored(reinterpret_cast<const char*>(text), std::min<size_t>(length, kMaxVersionLength));
    if (stored != mProductVersion) {
        error = "This demo file appears to be for '" + stored + "'";
        return false;
    }

    std::list<DemoMarker> markers;
    if (version > 1) {
        uint32_t blockSize = 0;
        if (!in.U32(blockSize) || blockSize >= in.Remaining()) {
            error = invalid;
            return false;
        }
        const uint8_t* blockBytes = nullptr;
        in.Take(blockSize, blockBytes);
        Buffer block;
        block.SetBytes(blockBytes, static_cast<int32_t>(blockSize));
        int32_t count = block.GetLong();
        int32_t found = 0;
        // A marker that does not fit whole in the block is missing.
        while (found < count && block.BitsLeft() >= 16) {
            int32_t nameLength = block.GetShort();
            int64_t need = (nameLength > 0 ? static_cast<int64_t>(nameLength) : 0) * 8 + 32;
            if (block.BitsLeft() < need)
                break;
            DemoMarker marker;
            for (int32_t i = 0; i < nameLength; ++i)
                marker.mName.push_back(static_cast<char>(block.GetByte()));
            marker.mUpdate = block.GetLong();
            markers.push_back(std::move(marker));
            ++found;
        }
        if (found < count) {
            error = invalid;
            return false;
        }
    }

    uint32_t lastUpdate = 0;
    // The last update and at least one byte of events.
    // An update count is an int: a run never reaches a larger one.
    if (in.Remaining() < 5 || !in.U32(lastUpdate) || lastUpdate > static_cast<uint32_t>(INT32_MAX)) {
        error = invalid;
        return false;
    }
    const uint8_t* events = nullptr;
    const size_t streamOffset = in.Position();
    size_t eventBytes = in.Remaining();
    in.Take(eventBytes, events);
    if (eventBytes > static_cast<size_t>(INT32_MAX / 8) ||
        !mDemoBuffer.SetBytes(events, static_cast<int32_t>(eventBytes))) {
        error = invalid;
        return false;
    }
    mDemoBuffer.Rewind();

    mRandomSeed = seed;
    SeedRandom(seed);
    mDemoMarkers = std::move(markers);
    mDemoLength = static_cast<int32_t>(lastUpdate);
    mDemoStreamOffset = static_cast<int32_t>(streamOffset);
    mDemoEventBit = 0;
    mLastDemoUpdateCnt = 0;
    mDemoNeedsCommand = true;
    mDemoCmdOrder = -1;
    mDemoHeldEvent = -1;
    mDemoEnded = false;
    mDemoStopped = false;
    mDemoLoadingComplete = false;
    return true;
}

} // namespace Zest

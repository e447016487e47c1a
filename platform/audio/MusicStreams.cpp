// Decoders for the music stand-ins. Each file decoder hands out 16-bit
// frames of one or two channels at the file's own rate; MusicFileSource turns
// them into the mixer's 44100 Hz stereo with linear interpolation.
#include "platform/audio/MusicStreams.h"

#include "platform/files/Files.h"

#include <libopenmpt/libopenmpt.h>
#include <mpg123.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <mutex>

namespace plat {

namespace {

// Turns a sound or music file, or a tracker module held in memory, into 16-bit samples.
// OpenDecoder picks a decoder by the file's first bytes; DecodeSoundFile drains it into one byte
// array, while MusicFileSource pulls blocks from it as Render runs short of frames. A WAV decoded
// whole skips the decoder and keeps its own sample size. A decoder owns its open file, and its
// channel count and rate are settled in Open and stay fixed, since the callers size their buffers
// from them. ModuleSource works without such a decoder: libopenmpt renders straight at the mix
// rate.
constexpr uint32_t kRefillFrames = 4096;

uint32_t ReadU32(const uint8_t* p) { return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24; }
uint16_t ReadU16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

size_t ReadAtFile(void* user, uint64_t offset, void* buffer, size_t bytes)
{
    // Every read seeks first, so the WAV code does not care where an earlier read stopped. An
    // offset past INT64_MAX is refused before the cast could turn it negative.
    FILE* file = static_cast<FILE*>(user);
    if (offset > uint64_t(INT64_MAX) || fseeko(file, static_cast<off_t>(offset), SEEK_SET) != 0)
        return 0;
    return std::fread(buffer, 1, bytes, file);
}

uint64_t FileSize(FILE* file)
{
    if (fseeko(file, 0, SEEK_END) != 0)
        return 0;
    off_t size = ftello(file);
    fseeko(file, 0, SEEK_SET);
    return size > 0 ? uint64_t(size) : 0;
}

struct FileCloser {
    void operator()(FILE* f) const
    {
        if (f)
            std::fclose(f);
    }
};
using FilePtr = std::unique_ptr<FILE, FileCloser>;

enum class FileKind { Wav, Ogg, Other };

FileKind Sniff(FILE* file)
{
    uint8_t head[12] = {};
    size_t got = ReadAtFile(file, 0, head, sizeof head);
    // The Ogg and MP3 libraries read on from the current position, so the probe must not leave it
    // 12 bytes in.
    fseeko(file, 0, SEEK_SET);
    if (got >= 12 && std::memcmp(head, "RIFF", 4) == 0 && std::memcmp(head + 8, "WAVE", 4) == 0)
        return FileKind::Wav;
    if (got >= 4 && std::memcmp(head, "OggS", 4) == 0)
        return FileKind::Ogg;
    // MP3 data has no single signature, as it may start with a tag or directly with a frame.
    // Whatever is unknown or too short to tell goes to the MP3 decoder, which accepts or refuses
    // it.
    return FileKind::Other;
}

int16_t FloatToSample(float v)
{
    // Decoded Vorbis can overshoot full scale, so the clamp comes before the cast, which would be
    // undefined out of range: 1.0 gives 32767, while 1.2 gives 39320 and is held at 32767.
    float scaled = std::nearbyint(v * 32767.0f);
    return static_cast<int16_t>(std::clamp(scaled, -32768.0f, 32767.0f));
}

} // namespace

bool ParseWavLayout(ReadAtFunction readAt, void* user, uint64_t fileSize, WavLayout& out)
{
    uint8_t head[12];
    if (fileSize < 12 || readAt(user, 0, head, 12) != 12 || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;
    bool haveFormat = false;
    uint64_t pos = 12;
    // pos never passes fileSize, so this unsigned difference cannot wrap: a chunk is stepped over
    // only when it ends before the end of the file. Fewer than 8 bytes cannot hold a chunk header.
    while (fileSize - pos >= 8) {
        uint8_t chunk[8];
        if (readAt(user, pos, chunk, 8) != 8)
            return false;
        uint64_t size = ReadU32(chunk + 4);
        uint64_t body = pos + 8;
        uint64_t left = fileSize - body;
        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (size < 16 || left < 16 || readAt(user, body, fmt, 16) != 16)
                return false;
            uint16_t tag = ReadU16(fmt);
            uint16_t channels = ReadU16(fmt + 2);
            uint32_t rate = ReadU32(fmt + 4);
            uint16_t bits = ReadU16(fmt + 14);
            if (tag != 1 || (channels != 1 && channels != 2) || (bits != 8 && bits != 16) || rate == 0)
                return false;
            // The byte rate and block alignment stored in the file are not read. The format is
            // built from channels, rate and bits alone, so a header that contradicts itself cannot
            // upset the frame arithmetic.
            out.format = MakePcmFormat(channels, rate, bits);
            haveFormat = true;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            if (!haveFormat)
                return false;
            out.dataOffset = body;
            // A data size larger than the file is cut to what is there, then to whole frames: with
            // 4-byte frames and 10 bytes left, dataBytes becomes 8.
            out.dataBytes = std::min(size, left);
            out.dataBytes -= out.dataBytes % out.format.blockAlign;
            return true;
        }
        if (size >= left)
            return false;
        pos = body + size;
        // A standard file pads an odd-sized chunk with a zero byte.
        if ((size & 1) != 0 && pos < fileSize) {
            // No chunk name looked for here starts with a zero byte, so a zero is taken as
            // padding. A 5-byte chunk with its body at 20 ends at 25; a zero there moves pos to
            // 26, anything else is read as the start of the next chunk.
            uint8_t pad = 1;
            if (readAt(user, pos, &pad, 1) == 1 && pad == 0)
                ++pos;
        }
    }
    return false;
}

// --- File decoders -------------------------------------------------------------

struct MusicFileSource::Decoder {
    virtual ~Decoder() = default;
    // Up to `frames` frames of `channels` interleaved 16-bit samples; 0 at
    // the end or on an error.
    virtual uint32_t Read(int16_t* out, uint32_t frames) = 0;
    virtual bool Seek(uint64_t frame) = 0;
    uint32_t channels = 0;
    uint32_t rate = 0;
};

namespace {

class WavDecoder final : public MusicFileSource::Decoder {
public:
    static std::unique_ptr<WavDecoder> Open(FilePtr file)
    {
        // The same rates as the other decoders: at a rate of billions a short
        // looping file would be read over tens of thousands of times for
        // every frame played.
        WavLayout layout;
        if (!ParseWavLayout(&ReadAtFile, file.get(), FileSize(file.get()), layout) ||
            layout.format.samplesPerSec < kFrequencyMin || layout.format.samplesPerSec > kFrequencyMax)
            return nullptr;
        auto d = std::unique_ptr<WavDecoder>(new WavDecoder);
        d->mFile = std::move(file);
        d->mLayout = layout;
        d->channels = layout.format.channels;
        d->rate = layout.format.samplesPerSec;
        return d;
    }

    uint32_t Read(int16_t* out, uint32_t frames) override
    {
        const uint32_t align = mLayout.format.blockAlign;
        uint64_t total = mLayout.dataBytes / align;
        if (mFrame >= total)
            return 0;
        uint32_t n = static_cast<uint32_t>(std::min<uint64_t>(frames, total - mFrame));
        mBytes.resize(size_t(n) * align);
        size_t got = ReadAtFile(mFile.get(), mLayout.dataOffset + mFrame * align, mBytes.data(), mBytes.size());
        // A file that ends early gives fewer bytes. Only the whole frames among them count, and
        // mFrame moves by the same number.
        n = static_cast<uint32_t>(got / align);
        uint32_t samples = n * channels;
        // 8-bit WAV samples are unsigned around 128: 0 becomes -32768, 128 becomes 0 and 255
        // becomes 32512.
        for (uint32_t i = 0; i < samples; ++i)
            out[i] = mLayout.format.bitsPerSample == 8 ? static_cast<int16_t>((int(mBytes[i]) - 128) * 256)
                                                        : static_cast<int16_t>(ReadU16(&mBytes[2 * i]));
        mFrame += n;
        return n;
    }

    bool Seek(uint64_t frame) override
    {
        mFrame = std::min<uint64_t>(frame, mLayout.dataBytes / mLayout.format.blockAlign);
        return true;
    }

private:
    WavDecoder() = default;
    FilePtr mFile;
    WavLayout mLayout;
    uint64_t mFrame = 0;
    std::vector<uint8_t> mBytes;
};

class OggDecoder final : public MusicFileSource::Decoder {
public:
    static std::unique_ptr<OggDecoder> Open(FilePtr file)
    {
        auto d = std::unique_ptr<OggDecoder>(new OggDecoder);
        d->mFile = std::move(file);
        // There is no close callback: mFile stays the owner, and ov_clear leaves the file open.
        // The destructor body runs before mFile is destroyed, so the file outlives the Vorbis
        // state that reads it.
        ov_callbacks callbacks{&OggDecoder::ReadCb, &OggDecoder::SeekCb, nullptr, &OggDecoder::TellCb};
        if (ov_open_callbacks(d->mFile.get(), &d->mVorbis, nullptr, 0, callbacks) != 0)
            return nullptr;
        // After a failed open the library has already cleaned up, so the destructor may call
        // ov_clear only from here on. The refusals below rely on that to free the stream.
        d->mOpen = true;
        vorbis_info* info = ov_info(&d->mVorbis, -1);
        if (!info || info->channels < 1 || info->rate < long(kFrequencyMin) || info->rate > long(kFrequencyMax))
            return nullptr;
        d->channels = info->channels >= 2 ? 2 : 1;
        d->rate = static_cast<uint32_t>(info->rate);
        // Links of another channel count are converted as they come, but a
        // link of another rate would play at the wrong speed: refused.
        for (int link = 1; link < ov_streams(&d->mVorbis); ++link) {
            vorbis_info* other = ov_info(&d->mVorbis, link);
            if (!other || other->rate != info->rate)
                return nullptr;
        }
        // The decoder leaves a chained stream opened past its first link.
        if (ov_streams(&d->mVorbis) > 1 && ov_pcm_seek(&d->mVorbis, 0) != 0)
            return nullptr;
        return d;
    }

    ~OggDecoder() override
    {
        if (mOpen)
            ov_clear(&mVorbis);
    }

    uint32_t Read(int16_t* out, uint32_t frames) override
    {
        uint32_t done = 0;
        int holes = 0;
        while (done < frames) {
            float** pcm = nullptr;
            int section = 0;
            long n = ov_read_float(&mVorbis, &pcm, int(std::min<uint32_t>(frames - done, 4096)), &section);
            // A hole is a gap in the data, after which decoding can go on. Up to 15 in one call
            // are skipped; the 16th ends the read, so a badly damaged file cannot hold the caller
            // here.
            if (n == OV_HOLE && ++holes < 16)
                continue;
            if (n <= 0)
                break;
            // A chained stream may change its channel count: keep ours. A
            // change of rate met only while reading (a stream that cannot
            // seek) ends the stream.
            vorbis_info* info = ov_info(&mVorbis, -1);
            if (info && info->rate != long(rate))
                break;
            // pcm holds one array per channel of the current link. In a stereo file a mono link
            // feeds its one channel to both sides; in a mono file only the first channel of a
            // stereo link is kept.
            int have = info ? info->channels : 1;
            for (long i = 0; i < n; ++i) {
                float left = pcm[0][i];
                float right = have >= 2 ? pcm[1][i] : left;
                if (channels == 2) {
                    out[2 * (done + i)] = FloatToSample(left);
                    out[2 * (done + i) + 1] = FloatToSample(right);
                } else {
                    out[done + i] = FloatToSample(left);
                }
            }
            done += static_cast<uint32_t>(n);
        }
        return done;
    }

    bool Seek(uint64_t frame) override
    {
        if (frame > uint64_t(INT64_MAX))
            return false;
        return ov_pcm_seek(&mVorbis, static_cast<ogg_int64_t>(frame)) == 0;
    }

    int64_t TotalFrames() { return ov_pcm_total(&mVorbis, -1); }

private:
    OggDecoder() = default;

    static size_t ReadCb(void* ptr, size_t size, size_t count, void* source)
    {
        return std::fread(ptr, size, count, static_cast<FILE*>(source));
    }
    static int SeekCb(void* source, ogg_int64_t offset, int whence)
    {
        return fseeko(static_cast<FILE*>(source), static_cast<off_t>(offset), whence);
    }
    static long TellCb(void* source) { return static_cast<long>(ftello(static_cast<FILE*>(source))); }

    FilePtr mFile;
    OggVorbis_File mVorbis{};
    bool mOpen = false;
};

class Mp3Decoder final : public MusicFileSource::Decoder {
public:
    static std::unique_ptr<Mp3Decoder> Open(FilePtr file)
    {
        static std::once_flag once;
        std::call_once(once, [] { mpg123_init(); });
        auto d = std::unique_ptr<Mp3Decoder>(new Mp3Decoder);
        d->mFile = std::move(file);
        int error = 0;
        d->mHandle = mpg123_new(nullptr, &error);
        if (!d->mHandle)
            return nullptr;
        mpg123_param(d->mHandle, MPG123_ADD_FLAGS, MPG123_QUIET, 0.0);
        // Clearing the list and then allowing only signed 16-bit samples at each native rate, mono
        // or stereo, keeps the file's own rate and channel count while fixing the sample size at 2
        // bytes.
        mpg123_format_none(d->mHandle);
        const long* rates = nullptr;
        size_t count = 0;
        mpg123_rates(&rates, &count);
        for (size_t i = 0; i < count; ++i)
            mpg123_format(d->mHandle, rates[i], MPG123_MONO | MPG123_STEREO, MPG123_ENC_SIGNED_16);
        // The library reads through the descriptor but does not close it; mFile does, after the
        // destructor has closed the handle.
        if (mpg123_open_fd(d->mHandle, fileno(d->mFile.get())) != MPG123_OK)
            return nullptr;
        d->mOpen = true;
        long rate = 0;
        int channels = 0;
        int encoding = 0;
        if (mpg123_getformat(d->mHandle, &rate, &channels, &encoding) != MPG123_OK ||
            encoding != MPG123_ENC_SIGNED_16 || (channels != 1 && channels != 2) || rate < long(kFrequencyMin) ||
            rate > long(kFrequencyMax))
            return nullptr;
        // The first frame's format holds for the whole file.
        mpg123_format_none(d->mHandle);
        // Read works out its frame size from channels, so a later frame of another channel count
        // must be converted rather than change the layout within the buffer.
        mpg123_format(d->mHandle, rate, channels, encoding);
        d->channels = static_cast<uint32_t>(channels);
        d->rate = static_cast<uint32_t>(rate);
        return d;
    }

    ~Mp3Decoder() override
    {
        if (mHandle) {
            if (mOpen)
                mpg123_close(mHandle);
            mpg123_delete(mHandle);
        }
    }

    uint32_t Read(int16_t* out, uint32_t frames) override
    {
        const size_t frameBytes = size_t(channels) * 2;
        size_t wanted = size_t(frames) * frameBytes;
        auto* bytes = reinterpret_cast<unsigned char*>(out);
        size_t done = 0;
        while (done < wanted) {
            size_t got = 0;
            int result = mpg123_read(mHandle, bytes + done, wanted - done, &got);
            done += got;
            // A format notice is not the end, so reading goes on. Success without a byte could
            // repeat for ever and stops the loop. The end of the file may still come with a last
            // few bytes, which is why got is added before result is looked at.
            if (result == MPG123_NEW_FORMAT || (result == MPG123_OK && got > 0))
                continue;
            break;
        }
        return static_cast<uint32_t>(done / frameBytes);
    }

    bool Seek(uint64_t frame) override
    {
        if (frame > uint64_t(INT32_MAX))
            return false;
        return mpg123_seek(mHandle, static_cast<off_t>(frame), SEEK_SET) >= 0;
    }

private:
    Mp3Decoder() = default;
    FilePtr mFile;
    mpg123_handle* mHandle = nullptr;
    bool mOpen = false;
};

std::unique_ptr<MusicFileSource::Decoder> OpenDecoder(std::string_view path, FileKind* kindOut)
{
    FilePtr file(OpenFile(path, "rb"));
    if (!file)
        return nullptr;
    FileKind kind = Sniff(file.get());
    if (kindOut)
        *kindOut = kind;
    switch (kind) {
    case FileKind::Wav:
        return WavDecoder::Open(std::move(file));
    case FileKind::Ogg:
        return OggDecoder::Open(std::move(file));
    case FileKind::Other:
        break;
    }
    return Mp3Decoder::Open(std::move(file));
}

} // namespace

// --- Whole files -----------------------------------------------------------------

bool DecodeSoundFile(std::string_view path, PcmData& out)
{
    out = PcmData{};
    FilePtr file(OpenFile(path, "rb"));
    if (!file)
        return false;
    // WAV samples are copied as stored, so 8-bit stays unsigned 8-bit. The size is checked before
    // the resize, so an oversized data chunk fails without its memory being claimed.
    if (Sniff(file.get()) == FileKind::Wav) {
        uint64_t size = FileSize(file.get());
        WavLayout layout;
        if (!ParseWavLayout(&ReadAtFile, file.get(), size, layout) || layout.dataBytes > kBufferSizeMax ||
            layout.format.samplesPerSec < kFrequencyMin || layout.format.samplesPerSec > kFrequencyMax)
            return false;
        out.channels = layout.format.channels;
        out.bits = layout.format.bitsPerSample;
        out.rate = layout.format.samplesPerSec;
        out.bytes.resize(size_t(layout.dataBytes));
        return ReadAtFile(file.get(), layout.dataOffset, out.bytes.data(), out.bytes.size()) == out.bytes.size();
    }
    file.reset();

    auto decoder = OpenDecoder(path, nullptr);
    if (!decoder)
        return false;
    out.channels = static_cast<uint16_t>(decoder->channels);
    out.bits = 16;
    out.rate = decoder->rate;
    const size_t frameBytes = size_t(decoder->channels) * 2;
    std::vector<int16_t> block(size_t(kRefillFrames) * decoder->channels);
    for (;;) {
        // Read gives 0 at the end and on an error alike, so a file that breaks off midway still
        // succeeds with what was decoded before.
        uint32_t got = decoder->Read(block.data(), kRefillFrames);
        if (got == 0)
            break;
        // Checked before the block is added, so out never grows past the limit; a file over it
        // fails whole rather than being cut.
        if (out.bytes.size() + got * frameBytes > kBufferSizeMax) {
            out = PcmData{};
            return false;
        }
        size_t at = out.bytes.size();
        out.bytes.resize(at + got * frameBytes);
        // 16-bit little-endian, whatever the machine's order.
        for (size_t i = 0; i < size_t(got) * decoder->channels; ++i) {
            uint16_t v = static_cast<uint16_t>(block[i]);
            out.bytes[at + 2 * i] = static_cast<uint8_t>(v & 0xFF);
            out.bytes[at + 2 * i + 1] = static_cast<uint8_t>(v >> 8);
        }
    }
    return !out.bytes.empty();
}

// --- Streamed files ----------------------------------------------------------------

MusicFileSource::MusicFileSource(std::unique_ptr<Decoder> decoder) : mDecoder(std::move(decoder))
{
    // Source frames per output frame in 32.32 fixed point: at a mix rate of 44100, a 22050 Hz file
    // gives 0x80000000, half a frame. The division drops less than 2^-32 of a frame per step.
    mStep = (uint64_t(mDecoder->rate) << 32) / kMixRate;
}

MusicFileSource::~MusicFileSource() = default;

std::unique_ptr<MusicFileSource> MusicFileSource::Open(std::string_view path)
{
    auto decoder = OpenDecoder(path, nullptr);
    if (!decoder)
        return nullptr;
    return std::unique_ptr<MusicFileSource>(new MusicFileSource(std::move(decoder)));
}

uint32_t MusicFileSource::Channels() const { return mDecoder->channels; }
uint32_t MusicFileSource::Rate() const { return mDecoder->rate; }

// Drops the frames already played and adds one block behind the rest. With 4096 frames held and
// the position at 4095.5, 4095 are dropped, the position becomes 0.5, and the last frame stays as
// the left side of the next interpolation. When a high rate has stepped past the buffer, the drop
// stops at count and the excess stays in mPosition, so no time is lost.
bool MusicFileSource::Refill()
{
    size_t count = mFrames.size() / 2;
    size_t drop = static_cast<size_t>(std::min<uint64_t>(mPosition >> 32, count));
    mFrames.erase(mFrames.begin(), mFrames.begin() + drop * 2);
    mPosition -= uint64_t(drop) << 32;

    const uint32_t channels = mDecoder->channels;
    std::vector<int16_t> block(size_t(kRefillFrames) * channels);
    uint32_t got = mDecoder->Read(block.data(), kRefillFrames);
    // Looping starts over in the same call, behind the frames still held, so interpolation runs
    // from the last frame into the first. There is one retry only: a file that gives nothing even
    // from its start is ended instead of tried for ever.
    if (got == 0 && mLoop && mDecoder->Seek(0))
        got = mDecoder->Read(block.data(), kRefillFrames);
    if (got == 0) {
        mEnded = true;
        return false;
    }
    size_t at = mFrames.size();
    mFrames.resize(at + size_t(got) * 2);
    for (uint32_t i = 0; i < got; ++i) {
        int16_t left = block[size_t(i) * channels];
        int16_t right = channels == 2 ? block[size_t(i) * 2 + 1] : left;
        mFrames[at + 2 * i] = left;
        mFrames[at + 2 * i + 1] = right;
    }
    return true;
}

uint32_t MusicFileSource::Render(int16_t* stereo, uint32_t frames)
{
    uint32_t done = 0;
    while (done < frames) {
        uint64_t index = mPosition >> 32;
        // Interpolation needs the frame at index and the one after it. Each Refill either adds
        // frames or sets mEnded, so this loop cannot spin.
        if (index + 1 >= mFrames.size() / 2 && !mEnded) {
            Refill();
            continue;
        }
        size_t count = mFrames.size() / 2;
        if (index >= count)
            break;
        // The very last frame has no successor and is blended with itself.
        size_t next = index + 1 < count ? size_t(index + 1) : size_t(index);
        // The low 32 bits are the fraction: 0x80000000 gives 0.5, so samples 100 and 200 give 150.
        // The result lies between two 16-bit samples and needs no clamp.
        float frac = float(uint32_t(mPosition)) * (1.0f / 4294967296.0f);
        for (int c = 0; c < 2; ++c) {
            float a = mFrames[2 * index + c];
            float b = mFrames[2 * next + c];
            stereo[2 * done + c] = static_cast<int16_t>(std::nearbyint(a + (b - a) * frac));
        }
        mPosition += mStep;
        ++done;
    }
    return done;
}

bool MusicFileSource::Rewind() { return SeekFrame(0); }

// The decoder moves first: if it refuses, the buffered frames and the position stay as they were.
// Otherwise the frames from the old place must go, or they would be heard before the new ones, and
// mEnded is cleared so that Render refills again.
bool MusicFileSource::SeekFrame(uint64_t frame)
{
    if (!mDecoder->Seek(frame))
        return false;
    mFrames.clear();
    mPosition = 0;
    mEnded = false;
    return true;
}

// --- Modules -------------------------------------------------------------------------

namespace {
openmpt_module* Mod(void* m) { return static_cast<openmpt_module*>(m); }
} // namespace

std::unique_ptr<ModuleSource> ModuleSource::Load(const void* data, size_t bytes)
{
    if (!data || bytes == 0)
        return nullptr;
    int error = 0;
    openmpt_module* module = openmpt_module_create_from_memory2(data, bytes, &openmpt_log_func_silent, nullptr,
                                                                &openmpt_error_func_ignore, nullptr, &error,
                                                                nullptr, nullptr);
    if (!module)
        return nullptr;
    openmpt_module_set_repeat_count(module, 0);
    // At its end a song stops at once rather than fading out, so a song
    // played once ends where its last row does.
    openmpt_module_ctl_set_text(module, "play.at_end", "stop");
    return std::unique_ptr<ModuleSource>(new ModuleSource(module));
}

ModuleSource::ModuleSource(void* module) : mModule(module) {}

ModuleSource::~ModuleSource() { openmpt_module_destroy(Mod(mModule)); }

uint32_t ModuleSource::Render(int16_t* stereo, uint32_t frames)
{
    if (mEnded)
        return 0;
    size_t got = openmpt_module_read_interleaved_stereo(Mod(mModule), int32_t(kMixRate), frames, stereo);
    // A short count is taken as the end. The mark makes later calls return 0 until SetPosition,
    // Rewind or SetLoop(true) clears it.
    if (got < frames)
        mEnded = true;
    return static_cast<uint32_t>(got);
}

bool ModuleSource::Rewind() { return SetPosition(0, 0); }

void ModuleSource::SetLoop(bool loop)
{
    openmpt_module_set_repeat_count(Mod(mModule), loop ? -1 : 0);
    // A song that had ended may go on once it loops; turning looping off leaves the mark alone.
    if (loop)
        mEnded = false;
}

void ModuleSource::SetRamping(bool ramping)
{
    // -1 is the library's default ramping, 0 none.
    openmpt_module_set_render_param(Mod(mModule), OPENMPT_MODULE_RENDER_VOLUMERAMPING_STRENGTH, ramping ? -1 : 0);
}

void ModuleSource::SetAmplify(int amplify)
{
    // The gain is in hundredths of a decibel: 50 gives 0, 100 gives 602 and 25 gives -602. Zero
    // has no logarithm, so it takes the floor of -100 dB.
    int32_t millibel = -10000;
    if (amplify > 0)
        millibel = static_cast<int32_t>(std::lround(2000.0 * std::log10(double(amplify) / 50.0)));
    openmpt_module_set_render_param(Mod(mModule), OPENMPT_MODULE_RENDER_MASTERGAIN_MILLIBEL,
                                    std::clamp(millibel, -10000, 2000));
}

bool ModuleSource::SetPosition(int order, int row)
{
    if (order < 0 || order >= GetOrderCount() || row < 0)
        return false;
    openmpt_module_set_position_order_row(Mod(mModule), order, row);
    mEnded = false;
    return true;
}

int ModuleSource::GetOrder() const { return openmpt_module_get_current_order(Mod(mModule)); }
int ModuleSource::GetRow() const { return openmpt_module_get_current_row(Mod(mModule)); }
int ModuleSource::GetOrderCount() const { return openmpt_module_get_num_orders(Mod(mModule)); }

} // namespace plat

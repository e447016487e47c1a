#pragma once
// The decoders behind the music libraries' stand-ins: Ogg Vorbis through
// vorbisfile, MP3 through mpg123, WAV through our own reader, tracker modules
// through libopenmpt. Files are opened through the path resolver; a module
// is handed over from memory, as the caller read it.
#include "platform/audio/Audio.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

namespace plat {

// Where a WAV file keeps its samples. Chunk sizes are unsigned and capped
// by what the file holds; an odd-sized chunk may be followed by a zero pad
// byte (standard files) or by the next chunk directly.
struct WavLayout {
    WaveFormat format;
    uint64_t dataOffset = 0;
    uint64_t dataBytes = 0;
};
// readAt(offset, buffer, bytes) returns the bytes it could read.
using ReadAtFunction = size_t (*)(void* user, uint64_t offset, void* buffer, size_t bytes);
// False unless "RIFF" ... "WAVE" holds a PCM "fmt " chunk (8 or 16 bits, one
// or two channels) followed somewhere by a "data" chunk.
bool ParseWavLayout(ReadAtFunction readAt, void* user, uint64_t fileSize, WavLayout& out);

// A sound decoded whole: 8-bit unsigned or 16-bit signed little-endian.
struct PcmData {
    uint16_t channels = 0;
    uint16_t bits = 16;
    uint32_t rate = 0;
    std::vector<uint8_t> bytes;
};
// WAV, Ogg Vorbis or MP3, told apart by their first bytes. False for
// anything else, for more than kBufferSizeMax bytes of samples, or for
// sample rates outside kFrequencyMin ... kFrequencyMax.
bool DecodeSoundFile(std::string_view path, PcmData& out);

// A file streamed while it plays.
class MusicFileSource : public AudioSource {
public:
    // WAV, Ogg Vorbis or MP3 by content; null when none can open it.
    static std::unique_ptr<MusicFileSource> Open(std::string_view path);
    ~MusicFileSource() override;

    uint32_t Render(int16_t* stereo, uint32_t frames) override;
    bool Rewind() override;
    // With loop the file starts over at its end without a gap.
    void SetLoop(bool loop) { mLoop = loop; }
    // Frame of the file's own rate.
    bool SeekFrame(uint64_t frame);
    uint32_t Channels() const;
    uint32_t Rate() const;

    struct Decoder;

private:
    explicit MusicFileSource(std::unique_ptr<Decoder> decoder);
    bool Refill();

    std::unique_ptr<Decoder> mDecoder;
    bool mLoop = false;
    bool mEnded = false;
    std::vector<int16_t> mFrames;       // stereo frames at the file's rate
    uint64_t mPosition = 0;             // into mFrames, 32.32 fixed point
    uint64_t mStep = 0;
};

// A tracker module (MOD, S3M, XM, IT and the rest libopenmpt knows).
class ModuleSource : public AudioSource {
public:
    static std::unique_ptr<ModuleSource> Load(const void* data, size_t bytes);
    ~ModuleSource() override;

    uint32_t Render(int16_t* stereo, uint32_t frames) override;
    bool Rewind() override;
    void SetLoop(bool loop);
    // Volume ramping smooths clicks at note starts and volume jumps.
    void SetRamping(bool ramping);
    // 0 ... 100, 50 being the module's own level.
    void SetAmplify(int amplify);
    bool SetPosition(int order, int row);
    int GetOrder() const;
    int GetRow() const;
    int GetOrderCount() const;

private:
    explicit ModuleSource(void* module);
    void* mModule;
    bool mEnded = false;
};

} // namespace plat

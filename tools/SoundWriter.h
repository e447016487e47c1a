#pragma once
// Writers of sound files for tests and fuzz seeds: RIFF WAVE files chunk by
// chunk (any order, padded or not), Sun ".au" files, Ogg Vorbis through
// libvorbisenc, small ProTracker modules and MPEG layer III frames of
// silence.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace soundtools {

struct RiffChunk {
    std::string id;                // four characters
    std::vector<uint8_t> body;
    // The size field; -1 writes the body's real size.
    int64_t declaredSize = -1;
};

// "RIFF", size, "WAVE", then the chunks in the order given. With
// padOddChunks an odd-sized body is followed by a zero byte, as standard
// files do.
std::vector<uint8_t> BuildRiff(const std::vector<RiffChunk>& chunks, bool padOddChunks);
// The 16 bytes of a "fmt " chunk.
std::vector<uint8_t> FmtBody(uint16_t channels, uint32_t rate, uint16_t bits, uint16_t formatTag = 1);
// "fmt " then "data".
std::vector<uint8_t> BuildWav(uint16_t channels, uint32_t rate, uint16_t bits, const std::vector<uint8_t>& samples);
// 16-bit samples as little-endian bytes.
std::vector<uint8_t> Pcm16(const std::vector<int16_t>& samples);

// A 24-byte big-endian header (".snd", offset, size, encoding, rate,
// channels), zero bytes up to the offset, then data.
std::vector<uint8_t> BuildAu(uint32_t offset, uint32_t dataSize, uint32_t encoding, uint32_t rate,
                             uint32_t channels, const std::vector<uint8_t>& data);

// Interleaved 16-bit samples as an Ogg Vorbis file; empty on failure.
// Files with different serial numbers put one after another make a chained
// stream.
std::vector<uint8_t> BuildOgg(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples,
                              int serial = 0x5EED);

// A four-channel "M.K." module whose order i plays pattern i. Every pattern
// sets speed 1 (a row every 20 ms at 125 BPM, 1280 ms a pattern) and
// starts a looping square-wave note on channel 0.
std::vector<uint8_t> BuildMod(int patterns);

// MPEG-1 layer III frames at 44100 Hz, 128 kbit/s, whose side information is
// all zero: they decode to silence, 1152 samples each.
std::vector<uint8_t> BuildSilentMp3(int frames, bool stereo);

// Writes the bytes, making the file's folders first.
bool WriteBytes(std::string_view path, const std::vector<uint8_t>& bytes);

} // namespace soundtools

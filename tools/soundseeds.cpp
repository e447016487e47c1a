// Writes the seed files of the sound loaders' fuzz targets:
//   soundseeds <fuzz corpus folder>
// fills fuzz_wav/, fuzz_au/, fuzz_ogg/, fuzz_music/, fuzz_module/, fuzz_mp3/
// and fuzz_musiccache/ below it.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "tools/SoundWriter.h"

using namespace soundtools;

namespace {

// Returns frames * channels samples of a sine wave; the peak of 9000 stays well inside the int16_t
// range, so the cast can't overflow.
std::vector<int16_t> Tone(size_t frames, int channels, double hz, double rate)
{
    std::vector<int16_t> out;
    // Frames are the outer loop, so the samples come out interleaved, with the same value in every
    // channel: Tone(400, 2, ...) gives 800 samples in equal pairs.
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            out.push_back(static_cast<int16_t>(9000.0 * std::sin(6.283185307179586 * hz * double(i) / rate)));
    return out;
}

// Keeps the first size bytes. The vector is taken by value, so the caller's copy stays whole and
// can go into several seeds.
std::vector<uint8_t> Cut(std::vector<uint8_t> bytes, size_t size)
{
    // Without the min, a size past the end would make resize append zeros instead of leaving the
    // bytes as they are.
    bytes.resize(std::min(size, bytes.size()));
    return bytes;
}

// A decode-cache file as the sound manager writes it: "dep " names the
// source, "xor " gives the scramble byte, chunks are not padded.
std::vector<uint8_t> CacheLike()
{
    std::string source = "snd/a.ogg";
    // The name's length comes first, here 9 and 0. With the 9 characters and the 8 zero bytes
    // below, the chunk body is 19 bytes, an odd size, so leaving out the padding shifts the chunks
    // after it.
    std::vector<uint8_t> dep = {uint8_t(source.size()), 0};
    dep.insert(dep.end(), source.begin(), source.end());
    dep.insert(dep.end(), 8, 0);
    std::vector<uint8_t> data = Pcm16(Tone(32, 1, 500.0, 8000.0));
    // Must be the same byte as in the "xor " chunk below, since a second XOR with it restores the
    // samples. Only the sample data is scrambled.
    for (uint8_t& b : data)
        b ^= 0xF7;
    return BuildRiff({{"fmt ", FmtBody(1, 8000, 16)}, {"dep ", dep}, {"xor ", {0xF7}}, {"data", data}}, false);
}

// A short ID3v2 tag (one empty text frame) before the audio, as tagged MP3
// files have.
std::vector<uint8_t> Id3Tagged(const std::vector<uint8_t>& mp3)
{
    // A 10-byte frame header with body size 2, then the body: encoding byte 0 and the character
    // 'x'.
    std::vector<uint8_t> frame = {'T', 'I', 'T', '2', 0, 0, 0, 2, 0, 0, 0, 'x'};
    // The tag size leaves out this 10-byte header, so it is 12 and the audio starts at byte 22.
    // ID3v2 sizes carry 7 bits per byte, so a frame over 127 bytes would need more than the last
    // size byte.
    std::vector<uint8_t> out = {'I', 'D', '3', 3, 0, 0, 0, 0, 0, uint8_t(frame.size())};
    out.insert(out.end(), frame.begin(), frame.end());
    out.insert(out.end(), mp3.begin(), mp3.end());
    return out;
}

} // namespace

// Returns 2 for a wrong argument count, 1 when a seed can't be written and 0 once all are written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: soundseeds <fuzz corpus folder>\n");
        return 2;
    }
    const std::string root = argv[1];
    struct Seed {
        // Path below the root, starting with the folder of the fuzz target.
        const char* name;
        std::vector<uint8_t> bytes;
    };
    const std::vector<uint8_t> pcm = Pcm16(Tone(64, 1, 440.0, 22050.0));
    // Three bytes, so a chunk holding them shows whether padding is applied: padded_odd.wav has
    // it, odd_size.ogg.wav doesn't.
    std::vector<uint8_t> odd = {'o', 'd', 'd'};
    const std::vector<uint8_t> law = {0x80, 0x00, 0xFF, 0x7F, 0x81, 0x90, 0xF0, 0x0F};
    std::vector<uint8_t> oggMono = BuildOgg(1, 11025, Tone(600, 1, 300.0, 11025.0));
    std::vector<uint8_t> oggStereo = BuildOgg(2, 22050, Tone(400, 2, 440.0, 22050.0));
    // Whole files stand beside cut ones and ones whose headers disagree with their data, such as
    // long.au, which declares 100000 bytes but holds 8. The module cut at 1084 + 700 ends 700
    // bytes into the pattern data, which follows a MOD file's 1084-byte header.
    const Seed seeds[] = {
        {"fuzz_wav/mono16.wav", BuildWav(1, 22050, 16, pcm)},
        {"fuzz_wav/stereo8.wav", BuildWav(2, 11025, 8, std::vector<uint8_t>(64, 200))},
        {"fuzz_wav/data_first.wav", BuildRiff({{"data", pcm}, {"fmt ", FmtBody(2, 8000, 8)}}, true)},
        {"fuzz_wav/padded_odd.wav", BuildRiff({{"LIST", odd}, {"fmt ", FmtBody(1, 8000, 16)}, {"data", pcm}}, true)},
        {"fuzz_wav/cache.wav", CacheLike()},
        {"fuzz_wav/long_data.wav", BuildRiff({{"fmt ", FmtBody(1, 8000, 16)}, {"data", pcm, 0x7FFFFFF0}}, true)},
        {"fuzz_wav/huge_chunk.wav", BuildRiff({{"fmt ", FmtBody(1, 8000, 16)}, {"JUNK", odd, 0xFFFFFFFF}}, true)},
        {"fuzz_wav/cut.wav", Cut(BuildWav(1, 22050, 16, pcm), 30)},
        {"fuzz_au/mulaw.au", BuildAu(24, uint32_t(law.size()), 1, 8000, 1, law)},
        {"fuzz_au/linear.au", BuildAu(32, 0xFFFFFFFF, 2, 11025, 2, law)},
        {"fuzz_au/long.au", BuildAu(24, 100000, 1, 8000, 1, law)},
        {"fuzz_au/far_offset.au", BuildAu(0x7FFFFFFF, 8, 1, 8000, 1, law)},
        {"fuzz_ogg/mono.ogg", oggMono},
        {"fuzz_ogg/stereo.ogg", oggStereo},
        {"fuzz_ogg/cut.ogg", Cut(oggStereo, oggStereo.size() / 2)},
        {"fuzz_ogg/headers_only.ogg", Cut(oggMono, 200)},
        {"fuzz_music/stereo.ogg", oggStereo},
        {"fuzz_music/cut.ogg", Cut(oggMono, oggMono.size() * 2 / 3)},
        {"fuzz_music/mono16.wav", BuildWav(1, 22050, 16, pcm)},
        {"fuzz_music/stereo8.wav", BuildWav(2, 11025, 8, std::vector<uint8_t>(64, 200))},
        {"fuzz_music/long_data.wav", BuildRiff({{"fmt ", FmtBody(2, 8000, 16)}, {"data", pcm, 0x7FFFFFF0}}, true)},
        {"fuzz_music/stereo.mp3", BuildSilentMp3(3, true)},
        {"fuzz_music/tagged.mp3", Id3Tagged(BuildSilentMp3(2, false))},
        {"fuzz_module/two.mod", BuildMod(2)},
        {"fuzz_module/one.mod", BuildMod(1)},
        {"fuzz_module/cut.mod", Cut(BuildMod(2), 1084 + 700)},
        {"fuzz_mp3/mono.mp3", BuildSilentMp3(3, false)},
        {"fuzz_mp3/stereo.mp3", BuildSilentMp3(2, true)},
        {"fuzz_mp3/tagged.mp3", Id3Tagged(BuildSilentMp3(2, true))},
        {"fuzz_mp3/cut.mp3", Cut(BuildSilentMp3(2, false), 417 + 100)},
        {"fuzz_mp3/ogg_inside.mp3", oggMono},
        // Music cache files are plain "fmt " + "data" images.
        {"fuzz_musiccache/mono16.ogg.wav", BuildWav(1, 22050, 16, pcm)},
        {"fuzz_musiccache/stereo8.ogg.wav", BuildWav(2, 44100, 8, std::vector<uint8_t>(96, 90))},
        {"fuzz_musiccache/odd_size.ogg.wav",
         BuildRiff({{"fmt ", FmtBody(2, 8000, 16)}, {"LIST", odd}, {"data", Cut(pcm, 63)}}, false)},
        {"fuzz_musiccache/long_data.ogg.wav", BuildRiff({{"fmt ", FmtBody(1, 8000, 16)}, {"data", pcm, 0x7FFFFFF0}}, true)},
        {"fuzz_musiccache/cut.ogg.wav", Cut(BuildWav(1, 22050, 16, pcm), 50)},
    };
    for (const Seed& seed : seeds) {
        // The first failure ends the run; seeds written before it stay on disk.
        if (!WriteBytes(root + "/" + seed.name, seed.bytes)) {
            std::fprintf(stderr, "soundseeds: cannot write %s\n", seed.name);
            return 1;
        }
    }
    return 0;
}

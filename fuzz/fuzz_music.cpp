// Music files are outside data: WAV, Ogg Vorbis and MP3, told apart by
// their first bytes, streamed while they play or decoded whole for the
// FMOD-like samples. A file either fails to open or plays at a rate and a
// channel count the mixer takes; streaming it, looping it and seeking in it
// stays within the file and the caller's buffer, and a whole decode never
// holds more than a buffer may.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "platform/audio/Audio.h"
#include "platform/files/Files.h"
#include "platform/audio/MusicStreams.h"

namespace {

constexpr uint32_t kBlock = 1024;

// Renders up to `blocks` blocks; each answer fits what was asked.
void Play(plat::MusicFileSource& source, int blocks)
{
    std::vector<int16_t> out(size_t(kBlock) * 2);
    for (int i = 0; i < blocks; ++i) {
        uint32_t got = source.Render(out.data(), kBlock);
        if (got > kBlock)
            std::abort();
        if (got < kBlock)
            return;
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzutil::WriteInput("input.music", data, size);
    plat::ClearResolverCache();

    if (auto source = plat::MusicFileSource::Open(path)) {
        uint32_t channels = source->Channels();
        uint32_t rate = source->Rate();
        if ((channels != 1 && channels != 2) || rate < plat::kFrequencyMin || rate > plat::kFrequencyMax)
            std::abort();
        Play(*source, 8);
        source->SetLoop(true);
        source->SeekFrame(size);
        Play(*source, 4);
        source->Rewind();
        Play(*source, 2);
    }

    plat::PcmData pcm;
    if (plat::DecodeSoundFile(path, pcm)) {
        if ((pcm.channels != 1 && pcm.channels != 2) || (pcm.bits != 8 && pcm.bits != 16) ||
            pcm.rate < plat::kFrequencyMin || pcm.rate > plat::kFrequencyMax ||
            pcm.bytes.size() > plat::kBufferSizeMax || pcm.bytes.size() % (pcm.channels * pcm.bits / 8) != 0)
            std::abort();
    }
    return 0;
}

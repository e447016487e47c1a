// MP3 sound effects are outside data, decoded whole by the FMOD-like library
// when the sound manager runs with FMOD; the decoder also takes WAV and Ogg
// Vorbis by their first bytes. A loaded sound never holds more than a
// buffer may.
#include "fuzz/SoundFuzz.h"

#include "platform/audio/Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzutil::LoadAndPlay("input.mp3", data, size, &Zest::DSoundManager::LoadFModSound, plat::kBufferSizeMax, true);
    return 0;
}

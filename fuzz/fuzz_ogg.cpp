// Ogg Vorbis files are outside data: a length below zero or beyond what a
// buffer may hold fails, and decoding stops at the buffer's end.
#include "fuzz/SoundFuzz.h"

#include "platform/audio/Audio.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzutil::LoadAndPlay("input.ogg", data, size, &Zest::DSoundManager::LoadOGGSound, plat::kBufferSizeMax);
    return 0;
}

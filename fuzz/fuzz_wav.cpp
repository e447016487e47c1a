// WAV files and decode-cache files are outside data: chunk sizes are taken
// unsigned and capped by the file, so a loaded sound never holds more than
// the file does.
#include "fuzz/SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzutil::LoadAndPlay("input.wav", data, size, &Zest::DSoundManager::LoadRIFFSound, size);
    return 0;
}

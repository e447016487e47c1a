// Sun audio files are outside data: offset and size are capped to the file,
// and a mu-law byte becomes two bytes of samples.
#include "fuzz/SoundFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzzutil::LoadAndPlay("input.au", data, size, &Zest::DSoundManager::LoadAUSound, uint64_t(size) * 2);
    return 0;
}

// The FMOD-like music back end keeps decoded songs as WAV files in the cache
// folder under the application-data folder, and reads them back on the next
// start: a cache file is outside data. The input is that cache file of a
// song whose Ogg source is missing, so either the cache is taken or the song
// fails to load. A song taken from a WAV image holds no more samples than
// the file does, and joined to itself as an intro and a loop, exactly twice
// as many.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/files/Folders.h"
#include "fuzz/SoundFuzz.h"
#include "media/sound/FModMusicInterface.h"
#include "platform/files/Files.h"

namespace {

const char* const kSong = "zest-fuzz-song";

// Made once, after the library has started; the songs of one input are
// freed when the next input loads into the same ids.
Zest::FModMusicInterface& Music()
{
    static Zest::FModMusicInterface* music = [] {
        fuzzutil::SoundManagerUnderTest(true);
        Zest::SetAppDataFolder(fuzzutil::TempFolder());
        plat::CreateDirectory(fuzzutil::TempFolder() + "/cached");
        return new Zest::FModMusicInterface;
    }();
    return *music;
}

unsigned BytesPerFrame(plat::fmod::Sample* sample)
{
    unsigned mode = plat::fmod::Sample_GetMode(sample);
    return ((mode & plat::fmod::FSOUND_MONO) ? 1u : 2u) * ((mode & plat::fmod::FSOUND_8BITS) ? 1u : 2u);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Zest::FModMusicInterface& music = Music();
    fuzzutil::WriteInput(std::string("cached/") + kSong + ".ogg.wav", data, size);
    plat::ClearResolverCache();

    if (music.LoadSampleMusic(1, kSong, false)) {
        plat::fmod::Sample* sample = music.mSongs.at(1).mSample;
        uint64_t length = plat::fmod::Sample_GetLength(sample);
        uint64_t bytes = length * BytesPerFrame(sample);
        // The reader decodes by content, so only a WAV image is held to its size.
        bool wav = size >= 12 && std::memcmp(data, "RIFF", 4) == 0 && std::memcmp(data + 8, "WAVE", 4) == 0;
        if (!sample || length == 0 || (wav && bytes > size))
            std::abort();
        bool joined = music.LoadIntroLoopMusic(2, kSong, kSong, true);
        if (2 * bytes <= plat::kBufferSizeMax &&
            (!joined || plat::fmod::Sample_GetLength(music.mSongs.at(2).mSample) != 2 * length))
            std::abort();
        music.PlayMusic(2, 0, false);
        music.FadeOut(2, true, 0.5);
        music.Update();
        music.Update();
        music.StopAllMusic();
    } else if (music.mSongs.count(1) != 0 || music.LoadIntroLoopMusic(2, kSong, kSong, true)) {
        std::abort();
    }
    return 0;
}

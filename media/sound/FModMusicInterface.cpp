/*
 * Plays songs by id, either as FMOD modules or as decoded samples. A loader replaces whatever the
 * id held and stores a module or a sample in mSongs; later calls test mModule to choose between
 * the two families of library functions. Modules are driven through their own handle, while
 * samples use the song id itself as the channel number, so such ids must also be usable as
 * channels. The fade methods record a step that takes effect when Update runs, and the level sent
 * combines song volume, master volume and a scale for the kind of song.
 */
#include "media/sound/FModMusicInterface.h"

#include "core/files/Folders.h"
#include "base/Paths.h"
#include "media/sound/CacheFile.h"
#include "media/sound/FModInstance.h"
#include "platform/files/Files.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Zest {

namespace {

using namespace cachefile;


using namespace plat::fmod;




// The library's level of a song: its volume limited to 0 ... 1, times the
// master volume and the scale, toward zero.
int LibraryVolume(double volume, double master, int scale)
{
    // Each volume is limited separately, so a master of 2.0 cannot make up for a quiet song. A
    // song at 0.5, a master of 0.5 and a scale of 255 give 63.75, which becomes 63.
    double v = std::clamp(volume, 0.0, 1.0) * std::clamp(master, 0.0, 1.0) * double(scale);
    return static_cast<int>(v);
}

} // namespace

FModMusicInterface::FModMusicInterface()
{
    mFMod = GetFModInstance();
}

FModMusicInterface::~FModMusicInterface()
{
    ReleaseFModInstance();
    mFMod = nullptr;
}

FModMusicInfo* FModMusicInterface::Find(int songId)
{
    auto it = mSongs.find(songId);
    return it == mSongs.end() ? nullptr : &it->second;
}

void FModMusicInterface::ApplyVolume(int songId, const FModMusicInfo& song)
{
    if (song.mModule)
        mFMod->FMUSIC_SetMasterVolume(song.mModule, LibraryVolume(song.mVolume, mMasterVolume, mModuleVolumeScale));
    else
        mFMod->FSOUND_SetVolume(songId, LibraryVolume(song.mVolume, mMasterVolume, mSampleVolumeScale));
}

void FModMusicInterface::Stop(int songId, const FModMusicInfo& song)
{
    if (song.mModule)
        mFMod->FMUSIC_StopSong(song.mModule);
    else
        mFMod->FSOUND_StopSound(songId);
}

void FModMusicInterface::Forget(int songId)
{
    FModMusicInfo* song = Find(songId);
    if (!song)
        return;
    // Playback is stopped while the handle still exists, then the module or sample is freed, and
    // the entry goes last because song points into it. An unknown id has already returned, so the
    // loaders can call this without a check.
    Stop(songId, *song);
    if (song->mModule)
        mFMod->FMUSIC_FreeSong(song->mModule);
    if (song->mSample)
        mFMod->FSOUND_Sample_Free(song->mSample);
    mSongs.erase(songId);
}

std::string FModMusicInterface::CacheFileName(const std::string& name)
{
    // An empty result tells LoadDecodedSample to do without the cache. A name like "theme" gives
    // "cached\theme.ogg.wav" under the application data folder, while "../theme" is refused.
    if (!IsContainedRelativeName(name))
        return std::string();
    return GetAppDataFolder() + "cached\\" + name + ".ogg.wav";
}

// Tries the cached WAV first, making its folder beforehand so that a later write has somewhere to
// go. On a miss it decodes the ".ogg" and writes a WAV copy. Either way the caller owns the
// returned sample and must free it; null means that neither file loaded.
plat::fmod::Sample* FModMusicInterface::LoadDecodedSample(const std::string& name)
{
    std::string cache = CacheFileName(name);
    if (!cache.empty()) {
        MakeDirectories(GetFileDirectory(cache));
        if (Sample* cached = mFMod->FSOUND_Sample_Load(FSOUND_FREE, cache.c_str(), 0, 0))
            return cached;
    }
    std::string source = name + ".ogg";
    Sample* sample = mFMod->FSOUND_Sample_Load(FSOUND_FREE, source.c_str(), 0, 0);
    if (!sample || cache.empty())
        return sample;

    unsigned mode = mFMod->FSOUND_Sample_GetMode(sample);
    int frequency = 0;
    mFMod->FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr);
    uint16_t channels = (mode & FSOUND_MONO) ? 1 : 2;
    uint16_t bits = (mode & FSOUND_8BITS) ? 8 : 16;
    // Bytes per sample across the channels: 16-bit stereo gives 2 * 16 / 8 = 4. A length of 1000
    // then makes 4000 bytes, and the RIFF size below is 4036, the data plus the 36 header bytes
    // that follow that field.
    uint16_t blockAlign = static_cast<uint16_t>(channels * bits / 8);
    uint64_t bytes = uint64_t(mFMod->FSOUND_Sample_GetLength(sample)) * blockAlign;
    void* first = nullptr;
    void* second = nullptr;
    unsigned firstBytes = 0;
    unsigned secondBytes = 0;
    // The upper limit keeps the cast to int positive and the 32-bit WAV sizes in range. If the
    // test or the lock fails, the sample is still returned, only without a cache file.
    if (bytes > 0 && bytes <= 0x0FFFFFFFu &&
        mFMod->FSOUND_Sample_Lock(sample, 0, int(bytes), &first, &second, &firstBytes, &secondBytes)) {
        std::vector<uint8_t> out;
        out.reserve(44 + firstBytes);
        PutText(out, "RIFF");
        Put32(out, uint32_t(bytes) + 36);
        PutText(out, "WAVE");
        PutText(out, "fmt ");
        Put32(out, 16);
        Put16(out, 1);
        Put16(out, channels);
        Put32(out, uint32_t(frequency));
        Put32(out, uint32_t(frequency) * blockAlign);
        Put16(out, blockAlign);
        Put16(out, bits);
        PutText(out, "data");
        Put32(out, uint32_t(bytes));
        const uint8_t* samples = static_cast<const uint8_t*>(first);
        out.insert(out.end(), samples, samples + firstBytes);
        // A cache that cannot be written only costs a decode next time.
        plat::WriteFileAtomic(cache, out.data(), out.size());
        mFMod->FSOUND_Sample_Unlock(sample, first, second, firstBytes, secondBytes);
    }
    return sample;
}

bool FModMusicInterface::LoadMusic(int songId, const std::string& fileName)
{
    // The old song goes before the new file is tried, so a failed load leaves the id unused.
    Forget(songId);
    Module* module = mFMod->FMUSIC_LoadSong(fileName.c_str());
    if (!module)
        return false;
    FModMusicInfo song;
    song.mModule = module;
    mSongs[songId] = song;
    return true;
}

bool FModMusicInterface::LoadSampleMusic(int songId, const std::string& fileName, bool loop)
{
    Forget(songId);
    Sample* sample = LoadDecodedSample(fileName);
    if (!sample)
        return false;
    FModMusicInfo song;
    song.mSample = sample;
    song.mLoop = loop;
    mSongs[songId] = song;
    return true;
}

// Joins two samples into one buffer so that the intro plays once and the library can loop the body
// alone. Both parts must agree in frequency and mode, because the joined sample has just one of
// each. The parts are temporary and are freed on success and on failure alike.
bool FModMusicInterface::LoadIntroLoopMusic(int songId, const std::string& introFileName,
                                            const std::string& loopFileName, bool loop)
{
    Forget(songId);
    Sample* intro = LoadDecodedSample(introFileName);
    Sample* body = LoadDecodedSample(loopFileName);
    auto freeBoth = [&] {
        if (intro)
            mFMod->FSOUND_Sample_Free(intro);
        if (body)
            mFMod->FSOUND_Sample_Free(body);
    };
    if (!intro || !body) {
        freeBoth();
        return false;
    }
    int introFrequency = 0;
    int bodyFrequency = 0;
    mFMod->FSOUND_Sample_GetDefaults(intro, &introFrequency, nullptr, nullptr, nullptr);
    mFMod->FSOUND_Sample_GetDefaults(body, &bodyFrequency, nullptr, nullptr, nullptr);
    unsigned mode = mFMod->FSOUND_Sample_GetMode(intro);
    if (introFrequency != bodyFrequency || mode != mFMod->FSOUND_Sample_GetMode(body)) {
        freeBoth();
        return false;
    }
    uint64_t d = mFMod->FSOUND_Sample_GetLength(intro);
    uint64_t g = mFMod->FSOUND_Sample_GetLength(body);
    // With d at 1000, g at 3000 and 16-bit stereo, the buffer takes 4000 samples or 16000 bytes,
    // the body is copied to byte 4000, and the loop runs from sample 1000 to 3999.
    uint64_t bytesPerSample = uint64_t((mode & FSOUND_MONO) ? 1 : 2) * ((mode & FSOUND_8BITS) ? 1 : 2);
    if (d + g == 0 || (d + g) * bytesPerSample > 0x0FFFFFFFu) {
        freeBoth();
        return false;
    }
    Sample* joined = mFMod->FSOUND_Sample_Alloc(FSOUND_FREE, int(d + g), mode | FSOUND_LOOP_NORMAL, introFrequency,
                                                255, 128, 0);
    if (!joined) {
        freeBoth();
        return false;
    }
    void* to[2] = {};
    unsigned toBytes[2] = {};
    if (mFMod->FSOUND_Sample_Lock(joined, 0, int((d + g) * bytesPerSample), &to[0], &to[1], &toBytes[0],
                                  &toBytes[1])) {
        auto copyPart = [&](Sample* part, uint64_t length, uint64_t at) {
            void* from[2] = {};
            unsigned fromBytes[2] = {};
            if (length == 0 ||
                !mFMod->FSOUND_Sample_Lock(part, 0, int(length * bytesPerSample), &from[0], &from[1], &fromBytes[0],
                                           &fromBytes[1]))
                return;
            // Limits the copy to the space left after at, or to 0 when at lies past the end, so
            // that memcpy stays inside the locked block.
            uint64_t room = toBytes[0] > at ? toBytes[0] - at : 0;
            std::memcpy(static_cast<uint8_t*>(to[0]) + at, from[0], size_t(std::min<uint64_t>(fromBytes[0], room)));
            mFMod->FSOUND_Sample_Unlock(part, from[0], from[1], fromBytes[0], fromBytes[1]);
        };
        copyPart(intro, d, 0);
        copyPart(body, g, d * bytesPerSample);
        mFMod->FSOUND_Sample_Unlock(joined, to[0], to[1], toBytes[0], toBytes[1]);
    }
    freeBoth();
    // The loop covers exactly the second part.
    mFMod->FSOUND_Sample_SetLoopPoints(joined, int(d), int(d + g - 1));
    FModMusicInfo song;
    song.mSample = joined;
    song.mLoop = loop;
    mSongs[songId] = song;
    return true;
}

void FModMusicInterface::PlayMusic(int songId, int offset, bool noLoop)
{
    FModMusicInfo* song = Find(songId);
    if (!song)
        return;
    song->mVolume = song->mMaxVolume;
    song->mFadeStep = 0.0;
    if (song->mModule) {
        ApplyVolume(songId, *song);
        mFMod->FMUSIC_SetLooping(song->mModule, !noLoop);
        mFMod->FMUSIC_PlaySong(song->mModule);
        mFMod->FMUSIC_SetOrder(song->mModule, offset);
    } else {
        // Looping was settled when the sample was loaded, so offset and noLoop have no effect
        // here. Loop mode and volume belong to the channel and are set once the sample has been
        // started on it.
        mFMod->FSOUND_PlaySound(songId, song->mSample);
        mFMod->FSOUND_SetLoopMode(songId, song->mLoop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
        ApplyVolume(songId, *song);
    }
}

void FModMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop)
{
    FModMusicInfo* song = Find(songId);
    if (!song)
        return;
    // The current volume is kept as the starting point, and a song already playing is not
    // restarted. For a module, an offset of -1 leaves the order alone.
    song->mFadeStep = speed;
    if (song->mModule) {
        ApplyVolume(songId, *song);
        mFMod->FMUSIC_SetLooping(song->mModule, !noLoop);
        if (!mFMod->FMUSIC_IsPlaying(song->mModule))
            mFMod->FMUSIC_PlaySong(song->mModule);
        if (offset != -1)
            mFMod->FMUSIC_SetOrder(song->mModule, offset);
    } else {
        if (!mFMod->FSOUND_IsPlaying(songId)) {
            mFMod->FSOUND_PlaySound(songId, song->mSample);
            mFMod->FSOUND_SetLoopMode(songId, song->mLoop ? FSOUND_LOOP_NORMAL : FSOUND_LOOP_OFF);
        }
        ApplyVolume(songId, *song);
    }
}

void FModMusicInterface::FadeOut(int songId, bool stopWhenFaded, double speed)
{
    FModMusicInfo* song = Find(songId);
    if (!song)
        return;
    song->mStopWhenFaded = stopWhenFaded;
    song->mFadeStep = -speed;
}

void FModMusicInterface::FadeOutAll(bool stopWhenFaded, double speed)
{
    for (auto& [id, song] : mSongs) {
        song.mStopWhenFaded = stopWhenFaded;
        song.mFadeStep = -speed;
    }
}

void FModMusicInterface::Update()
{
    for (auto& [id, song] : mSongs) {
        if (song.mFadeStep == 0.0)
            continue;
        // The step is taken before the stop flag is looked at, so the volume moves either way, and
        // ApplyVolume then sends the new level.
        if (StepSongFade(song.mVolume, song.mFadeStep, song.mMaxVolume) && song.mStopWhenFaded)
            Stop(id, song);
        ApplyVolume(id, song);
    }
}

void FModMusicInterface::StopMusic(int songId)
{
    FModMusicInfo* song = Find(songId);
    if (!song)
        return;
    // Stored so that a later FadeIn rises from silence.
    song->mVolume = 0.0;
    Stop(songId, *song);
}

void FModMusicInterface::StopAllMusic()
{
    for (auto& [id, song] : mSongs) {
        song.mVolume = 0.0;
        Stop(id, song);
    }
}

void FModMusicInterface::PauseMusic(int songId)
{
    FModMusicInfo* song = Find(songId);
    if (!song)
        return;
    if (song->mModule)
        mFMod->FMUSIC_SetPaused(song->mModule, true);
    else
        mFMod->FSOUND_SetPaused(songId, true);
}

void FModMusicInterface::ResumeMusic(int songId)
{
    FModMusicInfo* song = Find(songId);
    if (!song)
        return;
    if (song->mModule)
        mFMod->FMUSIC_SetPaused(song->mModule, false);
    else
        mFMod->FSOUND_SetPaused(songId, false);
}

void FModMusicInterface::SetSongVolume(int songId, double volume)
{
    FModMusicInfo* song = Find(songId);
    if (!song)
        return;
    song->mVolume = volume;
    ApplyVolume(songId, *song);
}

void FModMusicInterface::SetVolume(double volume)
{
    MusicInterface::SetVolume(volume);
    // Set before the loop because ApplyVolume reads it. The loaded songs are all sent again, since
    // the master is folded into each one's own level.
    mMasterVolume = volume;
    for (auto& [id, song] : mSongs)
        ApplyVolume(id, song);
}

bool FModMusicInterface::IsPlaying(int songId)
{
    FModMusicInfo* song = Find(songId);
    if (!song)
        return false;
    return song->mModule ? mFMod->FMUSIC_IsPlaying(song->mModule) : mFMod->FSOUND_IsPlaying(songId);
}

} // namespace Zest

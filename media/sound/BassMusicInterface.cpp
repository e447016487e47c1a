/*
 * Plays songs by integer id through a shared table of library function pointers. LoadMusic turns a
 * file into a stream or module handle kept in mSongs; the methods that take an id look it up there
 * and do nothing when it is unknown, so a load must succeed first. PlayMusic and FadeIn set the
 * song's volume state and start its channel, while running fades move only when Update is called.
 * Volumes reach a channel through ApplyVolume, which scales them for the library.
 */
#include "media/sound/BassMusicInterface.h"

#include "base/Strings.h"
#include "media/archive/PakInterface.h"
#include "platform/audio/Audio.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Zest {

namespace bassflags {
constexpr uint32_t kLoop = plat::bass::BASS_SAMPLE_LOOP;
constexpr uint32_t kRamp = plat::bass::BASS_MUSIC_RAMP;
constexpr uint32_t kPositionReset = plat::bass::BASS_MUSIC_POSRESET;
} // namespace bassflags

BASS_INSTANCE::BASS_INSTANCE()
{
    using namespace plat::bass;
    BASS_Init = &Init;
    BASS_Free = &Free;
    BASS_Start = &Start;
    BASS_Stop = &Stop;
    BASS_SetConfig = &SetConfig;
    BASS_SetGlobalVolumes = &SetGlobalVolumes;
    BASS_StreamCreateFile = &StreamCreateFile;
    BASS_StreamFree = &StreamFree;
    BASS_MusicLoad = &MusicLoad;
    BASS_MusicFree = &MusicFree;
    BASS_MusicSetAttribute = &MusicSetAttribute;
    BASS_ChannelPlay = &ChannelPlay;
    BASS_ChannelStop = &ChannelStop;
    BASS_ChannelPause = &ChannelPause;
    BASS_ChannelIsActive = &ChannelIsActive;
    BASS_ChannelSetFlags = &ChannelSetFlags;
    BASS_ChannelSetPosition = &ChannelSetPosition;
    BASS_ChannelSetAttributes = &ChannelSetAttributes;
    // Read only after the assignments above, because the pointers have no initial value of their
    // own. The flag later selects the argument lists, channel flags and volume calls.
    mVersion2 = BASS_SetConfig != nullptr;
}

namespace {
std::mutex gBassMutex;
BASS_INSTANCE* gBassInstance = nullptr;
int gBassReferences = 0;

// 0 ... 1 to the library's 0 ... 100, toward zero.
int Percent(double value)
{
    // The negated test also sends NaN to 0. Above that, 0.755 becomes 75.5 and then 75, and 1.7 is
    // cut to 1.0 and gives 100.
    if (!(value > 0.0))
        return 0;
    return static_cast<int>(std::min(value, 1.0) * 100.0);
}
} // namespace

BASS_INSTANCE* GetBassInstance()
{
    // The lock covers count and pointer together, so two first callers cannot both build a table.
    std::lock_guard<std::mutex> guard(gBassMutex);
    ++gBassReferences;
    if (!gBassInstance)
        gBassInstance = new BASS_INSTANCE;
    return gBassInstance;
}

void ReleaseBassInstance()
{
    std::lock_guard<std::mutex> guard(gBassMutex);
    // The last holder deletes the table, and a later GetBassInstance builds a new one. A surplus
    // release is brought back from -1 to 0, so the next holder counts as 1.
    if (--gBassReferences <= 0) {
        delete gBassInstance;
        gBassInstance = nullptr;
        gBassReferences = 0;
    }
}

BassMusicInterface::BassMusicInterface(plat::WindowHandle window)
{
    mBass = GetBassInstance();
    // Starting the library must leave the user's wave-out volume as it was.
    uint32_t saved = plat::GetWaveOutVolume();
    if (mBass->mVersion2) {
        mBass->BASS_Init(1, 44100, 0, window, nullptr);
        mBass->BASS_SetConfig(plat::bass::BASS_CONFIG_BUFFER, 2000);
    } else {
        mBass->BASS_Init(-1, 44100, 0, window, nullptr);
    }
    plat::SetWaveOutVolume(saved);
    mBass->BASS_Start();
    mMaxChannelVolume = 40;
}

BassMusicInterface::~BassMusicInterface()
{
    mBass->BASS_Stop();
    mBass->BASS_Free();
    // Comes after BASS_Stop and BASS_Free because those are called through the table, which this
    // call may delete.
    ReleaseBassInstance();
    mBass = nullptr;
    // The library freed every channel with the rest.
    mSongs.clear();
}

BassMusicInfo* BassMusicInterface::Find(int songId)
{
    auto it = mSongs.find(songId);
    return it == mSongs.end() ? nullptr : &it->second;
}

void BassMusicInterface::ApplyVolume(const BassMusicInfo& song)
{
    // BASS takes -1 for the frequency and -101 for the pan as "leave unchanged", so only the
    // volume moves. A song at 0.5 sends 50.
    mBass->BASS_ChannelSetAttributes(song.Channel(), -1, Percent(song.mVolume), -101);
}

// Returns true only once the song has a handle and an entry in mSongs. The old song goes before
// the new file is tried, so a failed load leaves the id empty. A new entry starts at volume 0.
bool BassMusicInterface::LoadMusic(int songId, const std::string& fileName)
{
    // A new song under an old id replaces it; the old channel is freed.
    if (Find(songId))
        UnloadMusic(songId);

    size_t dot = fileName.rfind('.');
    std::string extension = dot == std::string::npos ? std::string() : ToLowerCase(fileName.substr(dot + 1));
    BassMusicInfo song;
    if (extension == "wav" || extension == "ogg" || extension == "mp3") {
        // Streams are read by the library from the file system, never from
        // the archive.
        song.mStream = mBass->BASS_StreamCreateFile(0, fileName.c_str(), 0, 0, 0);
        if (song.mStream == 0)
            return false;
    } else {
        PakFileHandle* file = PakOpen(fileName);
        if (!file)
            return false;
        std::vector<uint8_t> data;
        // The size comes from seeking to the end and reading the position, then seeking back. A
        // failed step or an empty file clears ok, which is tested only after PakClose, so a
        // failure closes the handle too.
        bool ok = PakSeek(file, 0, 2) == 0;
        int size = ok ? PakTell(file) : -1;
        ok = ok && size > 0 && PakSeek(file, 0, 0) == 0;
        if (ok) {
            data.resize(size_t(size));
            ok = PakRead(data.data(), 1, data.size(), file) == data.size();
        }
        PakClose(file);
        if (!ok)
            return false;
        uint32_t flags = mBass->mVersion2 ? (bassflags::kLoop | bassflags::kRamp) : bassflags::kLoop;
        song.mModule = mBass->BASS_MusicLoad(1, data.data(), 0, static_cast<uint32_t>(data.size()), flags, 0);
        if (song.mModule == 0)
            return false;
    }
    mSongs[songId] = song;
    return true;
}

// Stops the module, sets position and flags, and plays last with restart 0 so that the new
// position is kept. Only the low 16 bits of offset count: 3 gives 0x80000003, widened with its
// sign to 0xFFFFFFFF80000003, and -1 gives order 0xFFFF.
void BassMusicInterface::StartModule(const BassMusicInfo& song, int offset, uint32_t flags)
{
    // Order position: 0x80000000 | order, taken as a signed 32-bit value.
    int32_t position = static_cast<int32_t>((uint32_t(offset) & 0xFFFFu) | 0x80000000u);
    mBass->BASS_ChannelStop(song.mModule);
    mBass->BASS_ChannelSetPosition(song.mModule, static_cast<uint64_t>(int64_t(position)));
    mBass->BASS_ChannelSetFlags(song.mModule, flags);
    mBass->BASS_ChannelPlay(song.mModule, 0);
}

// An offset of -1 continues from the current position, 0 restarts the stream, and a larger one
// restarts it and then jumps. The jump follows the play call because the restart would otherwise
// undo it.
void BassMusicInterface::StartStream(const BassMusicInfo& song, int offset, uint32_t flags)
{
    mBass->BASS_ChannelSetFlags(song.mStream, flags);
    mBass->BASS_ChannelPlay(song.mStream, offset != -1 ? 1 : 0);
    if (offset > 0)
        mBass->BASS_ChannelSetPosition(song.mStream, uint64_t(offset));
}

void BassMusicInterface::PlayMusic(int songId, int offset, bool noLoop)
{
    BassMusicInfo* song = Find(songId);
    if (!song)
        return;
    // Goes straight to the song's maximum and drops a running fade, since a step of 0 makes Update
    // skip the song.
    song->mVolume = song->mMaxVolume;
    song->mFadeStep = 0.0;
    song->mStopWhenFaded = noLoop;
    ApplyVolume(*song);
    mBass->BASS_ChannelStop(song->Channel());

    uint32_t flags = noLoop ? 0 : bassflags::kLoop;
    if (song->mModule != 0) {
        if (mBass->mVersion2)
            flags |= bassflags::kPositionReset | bassflags::kRamp;
        StartModule(*song, offset, flags);
    } else {
        StartStream(*song, offset, flags);
    }
}

void BassMusicInterface::FadeIn(int songId, int offset, double speed, bool noLoop)
{
    BassMusicInfo* song = Find(songId);
    if (!song)
        return;
    song->mFadeStep = speed;
    song->mStopWhenFaded = noLoop;
    mBass->BASS_ChannelStop(song->Channel());
    ApplyVolume(*song);

    uint32_t flags = noLoop ? 0 : bassflags::kLoop;
    if (song->mModule != 0) {
        // With -1 the module restarts from its beginning under the flags it already has; other
        // offsets go through StartModule, which sets both position and flags.
        if (offset == -1) {
            mBass->BASS_ChannelPlay(song->mModule, 1);
        } else {
            if (mBass->mVersion2)
                flags |= bassflags::kRamp;
            StartModule(*song, offset, flags);
        }
    } else {
        StartStream(*song, offset, flags);
    }
}

void BassMusicInterface::FadeOut(int songId, bool stopWhenFaded, double speed)
{
    BassMusicInfo* song = Find(songId);
    if (!song)
        return;
    if (song->mVolume != 0.0)
        song->mFadeStep = -speed;
    song->mStopWhenFaded = stopWhenFaded;
}

void BassMusicInterface::FadeOutAll(bool stopWhenFaded, double speed)
{
    for (auto& [id, song] : mSongs) {
        song.mFadeStep = -speed;
        song.mStopWhenFaded = stopWhenFaded;
    }
}

void BassMusicInterface::Update()
{
    for (auto& [id, song] : mSongs) {
        if (song.mFadeStep == 0.0)
            continue;
        // The step is taken before the stop flag is looked at, so the volume moves for fading
        // songs that are not to stop as well.
        if (StepSongFade(song.mVolume, song.mFadeStep, song.mMaxVolume) && song.mStopWhenFaded)
            mBass->BASS_ChannelStop(song.Channel());
        ApplyVolume(song);
    }
}

void BassMusicInterface::SetSongVolume(int songId, double volume)
{
    BassMusicInfo* song = Find(songId);
    if (!song)
        return;
    song->mVolume = volume;
    ApplyVolume(*song);
}

void BassMusicInterface::SetSongMaxVolume(int songId, double volume)
{
    BassMusicInfo* song = Find(songId);
    if (!song)
        return;
    song->mMaxVolume = volume;
    // Only a volume above the new maximum is pulled down: 0.8 under 0.5 becomes 0.5, while 0.3
    // stays.
    song->mVolume = std::min(song->mVolume, volume);
    ApplyVolume(*song);
}

void BassMusicInterface::SetVolume(double volume)
{
    MusicInterface::SetVolume(volume);
    if (mBass->mVersion2) {
        mBass->BASS_SetConfig(plat::bass::BASS_CONFIG_GVOL_MUSIC, uint32_t(Percent(volume)));
        mBass->BASS_SetConfig(plat::bass::BASS_CONFIG_GVOL_STREAM, uint32_t(Percent(volume)));
    } else {
        // The first library version takes plain levels, scaled here by mMaxChannelVolume: a volume
        // of 0.5 with 40 sends 20 for music, samples and streams.
        double clamped = std::clamp(volume, 0.0, 1.0);
        int level = static_cast<int>(mMaxChannelVolume * clamped);
        mBass->BASS_SetGlobalVolumes(level, level, level);
    }
}

void BassMusicInterface::SetSongAmplify(int songId, double value)
{
    BassMusicInfo* song = Find(songId);
    if (!song)
        return;
    uint32_t amplify = value > 0.0 ? static_cast<uint32_t>(std::min(value, 1.0) * 100.0) : 0;
    mBass->BASS_MusicSetAttribute(song->Channel(), plat::bass::BASS_MUSIC_ATTRIB_AMPLIFY, amplify);
}

void BassMusicInterface::StopMusic(int songId)
{
    BassMusicInfo* song = Find(songId);
    if (!song)
        return;
    song->mVolume = 0.0;
    mBass->BASS_ChannelStop(song->Channel());
}

void BassMusicInterface::StopAllMusic()
{
    for (auto& [id, song] : mSongs) {
        song.mVolume = 0.0;
        mBass->BASS_ChannelStop(song.Channel());
    }
}

void BassMusicInterface::PauseMusic(int songId)
{
    if (BassMusicInfo* song = Find(songId))
        mBass->BASS_ChannelPause(song->Channel());
}

void BassMusicInterface::ResumeMusic(int songId)
{
    if (BassMusicInfo* song = Find(songId))
        mBass->BASS_ChannelPlay(song->Channel(), 0);
}

void BassMusicInterface::PauseAllMusic()
{
    // Only playing channels are paused, so a stopped song does not turn into a paused one that
    // ResumeAllMusic would start.
    for (auto& [id, song] : mSongs)
        if (mBass->BASS_ChannelIsActive(song.Channel()) == plat::bass::BASS_ACTIVE_PLAYING)
            mBass->BASS_ChannelPause(song.Channel());
}

void BassMusicInterface::ResumeAllMusic()
{
    for (auto& [id, song] : mSongs)
        if (mBass->BASS_ChannelIsActive(song.Channel()) == plat::bass::BASS_ACTIVE_PAUSED)
            mBass->BASS_ChannelPlay(song.Channel(), 0);
}

bool BassMusicInterface::IsPlaying(int songId)
{
    BassMusicInfo* song = Find(songId);
    return song && mBass->BASS_ChannelIsActive(song->Channel()) == plat::bass::BASS_ACTIVE_PLAYING;
}

void BassMusicInterface::UnloadMusic(int songId)
{
    BassMusicInfo* song = Find(songId);
    if (!song)
        return;
    // StopMusic looks the id up again but leaves the map alone, so song stays valid until the
    // erase, which must come last.
    StopMusic(songId);
    if (song->mStream != 0)
        mBass->BASS_StreamFree(song->mStream);
    else
        mBass->BASS_MusicFree(song->mModule);
    mSongs.erase(songId);
}

void BassMusicInterface::UnloadAllMusic()
{
    StopAllMusic();
    for (auto& [id, song] : mSongs) {
        if (song.mStream != 0)
            mBass->BASS_StreamFree(song.mStream);
        else
            mBass->BASS_MusicFree(song.mModule);
    }
    mSongs.clear();
}

} // namespace Zest

/*
 * Fills a table of FMOD functions and hands out one shared copy of it under a mutex-guarded count.
 * Each GetFModInstance must be paired with one ReleaseFModInstance, and a holder must not use the
 * pointer after its own release, since that may be the one that deletes the table.
 */
#include "media/sound/FModInstance.h"

#include <mutex>

namespace Zest {

FMOD_INSTANCE::FMOD_INSTANCE()
{
    using namespace plat::fmod;
    FSOUND_SetBufferSize = &SetBufferSize;
    FSOUND_SetHWND = &SetHWND;
    FSOUND_Init = &Init;
    FSOUND_Close = &Close;
    FSOUND_Sample_Load = &Sample_Load;
    FSOUND_Sample_Alloc = &Sample_Alloc;
    FSOUND_Sample_Free = &Sample_Free;
    FSOUND_Sample_Lock = &Sample_Lock;
    FSOUND_Sample_Unlock = &Sample_Unlock;
    FSOUND_Sample_SetLoopPoints = &Sample_SetLoopPoints;
    FSOUND_Sample_GetLength = &Sample_GetLength;
    FSOUND_Sample_GetDefaults = &Sample_GetDefaults;
    FSOUND_Sample_GetMode = &Sample_GetMode;
    FSOUND_PlaySound = &PlaySound;
    FSOUND_StopSound = &StopSound;
    FSOUND_SetVolume = &SetVolume;
    FSOUND_SetPaused = &SetPaused;
    FSOUND_SetLoopMode = &SetLoopMode;
    FSOUND_IsPlaying = &IsPlaying;
    FMUSIC_LoadSong = &Music_LoadSong;
    FMUSIC_FreeSong = &Music_FreeSong;
    FMUSIC_PlaySong = &Music_PlaySong;
    FMUSIC_StopSong = &Music_StopSong;
    FMUSIC_SetLooping = &Music_SetLooping;
    FMUSIC_SetOrder = &Music_SetOrder;
    FMUSIC_SetPaused = &Music_SetPaused;
    FMUSIC_SetMasterVolume = &Music_SetMasterVolume;
    FMUSIC_IsPlaying = &Music_IsPlaying;
}

namespace {
std::mutex gFModMutex;
FMOD_INSTANCE* gFModInstance = nullptr;
int gFModReferences = 0;
} // namespace

FMOD_INSTANCE* GetFModInstance()
{
    // Taken before the count and the pointer are touched, so two first callers cannot both create
    // a table.
    std::lock_guard<std::mutex> guard(gFModMutex);
    ++gFModReferences;
    if (!gFModInstance)
        gFModInstance = new FMOD_INSTANCE;
    return gFModInstance;
}

void ReleaseFModInstance()
{
    std::lock_guard<std::mutex> guard(gFModMutex);
    // After the last release the next GetFModInstance builds a fresh table. A surplus release is
    // brought back from -1 to 0.
    if (--gFModReferences <= 0) {
        delete gFModInstance;
        gFModInstance = nullptr;
        gFModReferences = 0;
    }
}

} // namespace Zest

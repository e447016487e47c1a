#pragma once
// The table of FMOD entry points that the sound manager and the FMOD music
// back end call through. The library is built in here (platform/
// MusicLibraries.h), so the table is filled from it directly and can never
// miss an entry point; it is still shared and counted, so it lives exactly
// as long as the sound manager or the music interface holds it.
#include "platform/audio/MusicLibraries.h"

namespace Zest {

struct FMOD_INSTANCE {
    FMOD_INSTANCE();
    virtual ~FMOD_INSTANCE() = default;

    void* mModule = nullptr;   // no library to unload: it is linked in

    bool (*FSOUND_SetBufferSize)(int ms);
    bool (*FSOUND_SetHWND)(plat::WindowHandle window);
    bool (*FSOUND_Init)(int mixRate, int maxChannels, unsigned flags);
    void (*FSOUND_Close)();
    plat::fmod::Sample* (*FSOUND_Sample_Load)(int index, const char* name, unsigned mode, int memLength);
    plat::fmod::Sample* (*FSOUND_Sample_Alloc)(int index, int length, unsigned mode, int frequency, int volume,
                                               int pan, int priority);
    void (*FSOUND_Sample_Free)(plat::fmod::Sample* sample);
    bool (*FSOUND_Sample_Lock)(plat::fmod::Sample* sample, int offset, int length, void** first, void** second,
                               unsigned* firstBytes, unsigned* secondBytes);
    bool (*FSOUND_Sample_Unlock)(plat::fmod::Sample* sample, void* first, void* second, unsigned firstBytes,
                                 unsigned secondBytes);
    bool (*FSOUND_Sample_SetLoopPoints)(plat::fmod::Sample* sample, int start, int end);
    unsigned (*FSOUND_Sample_GetLength)(plat::fmod::Sample* sample);
    bool (*FSOUND_Sample_GetDefaults)(plat::fmod::Sample* sample, int* frequency, int* volume, int* pan,
                                      int* priority);
    unsigned (*FSOUND_Sample_GetMode)(plat::fmod::Sample* sample);
    int (*FSOUND_PlaySound)(int channel, plat::fmod::Sample* sample);
    bool (*FSOUND_StopSound)(int channel);
    bool (*FSOUND_SetVolume)(int channel, int volume);
    bool (*FSOUND_SetPaused)(int channel, bool paused);
    bool (*FSOUND_SetLoopMode)(int channel, unsigned mode);
    bool (*FSOUND_IsPlaying)(int channel);
    plat::fmod::Module* (*FMUSIC_LoadSong)(const char* name);
    bool (*FMUSIC_FreeSong)(plat::fmod::Module* module);
    bool (*FMUSIC_PlaySong)(plat::fmod::Module* module);
    bool (*FMUSIC_StopSong)(plat::fmod::Module* module);
    bool (*FMUSIC_SetLooping)(plat::fmod::Module* module, bool loop);
    bool (*FMUSIC_SetOrder)(plat::fmod::Module* module, int order);
    bool (*FMUSIC_SetPaused)(plat::fmod::Module* module, bool paused);
    bool (*FMUSIC_SetMasterVolume)(plat::fmod::Module* module, int volume);
    bool (*FMUSIC_IsPlaying)(plat::fmod::Module* module);
};

// Reference count + 1; the first call makes the table.
FMOD_INSTANCE* GetFModInstance();
// Reference count - 1; at 0 the table goes.
void ReleaseFModInstance();

} // namespace Zest

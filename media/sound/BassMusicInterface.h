#pragma once
// Music through the BASS-like library: streams (".wav", ".ogg", ".mp3", read
// by the library from the file system) and modules (every other extension,
// read through the archive layer and handed over from memory), each on its
// own channel, with fades stepped by Update.
//
// The song map has no lock: the application loads a song before it plays
// it, and loads and plays of different ids do not overlap.
#include <cstdint>
#include <map>
#include <string>

#include "media/sound/MusicInterface.h"
#include "platform/audio/MusicLibraries.h"

namespace Zest {

// The library's entry points. The library is linked in (platform/
// MusicLibraries.h), so every entry point is present; the table is still
// shared and counted as the interface expects, and the generation flag
// picks the argument lists of the first or the second library version.
struct BASS_INSTANCE {
    using DWORD = plat::bass::DWORD;
    using QWORD = plat::bass::QWORD;
    using BOOL = plat::bass::BOOL;

    BASS_INSTANCE();
    virtual ~BASS_INSTANCE() = default;

    void* mModule = nullptr;    // no library to unload: it is linked in
    bool mVersion2 = false;     // BASS_SetConfig is there

    BOOL (*BASS_Init)(int device, DWORD freq, DWORD flags, plat::WindowHandle window, const void* classId);
    BOOL (*BASS_Free)();
    BOOL (*BASS_Start)();
    BOOL (*BASS_Stop)();
    BOOL (*BASS_SetConfig)(DWORD option, DWORD value);
    BOOL (*BASS_SetGlobalVolumes)(int music, int samples, int streams);
    DWORD (*BASS_StreamCreateFile)(BOOL fromMemory, const char* file, QWORD offset, QWORD length, DWORD flags);
    BOOL (*BASS_StreamFree)(DWORD handle);
    DWORD (*BASS_MusicLoad)(BOOL fromMemory, const void* data, QWORD offset, DWORD length, DWORD flags,
                            DWORD freq);
    BOOL (*BASS_MusicFree)(DWORD handle);
    BOOL (*BASS_MusicSetAttribute)(DWORD handle, DWORD attribute, DWORD value);
    BOOL (*BASS_ChannelPlay)(DWORD handle, BOOL restart);
    BOOL (*BASS_ChannelStop)(DWORD handle);
    BOOL (*BASS_ChannelPause)(DWORD handle);
    DWORD (*BASS_ChannelIsActive)(DWORD handle);
    BOOL (*BASS_ChannelSetFlags)(DWORD handle, DWORD flags);
    BOOL (*BASS_ChannelSetPosition)(DWORD handle, QWORD position);
    BOOL (*BASS_ChannelSetAttributes)(DWORD handle, int frequency, int volume, int pan);
};

// Reference count + 1; the first call makes the table.
BASS_INSTANCE* GetBassInstance();
// Reference count - 1; at 0 the table goes.
void ReleaseBassInstance();

struct BassMusicInfo {
    uint32_t mModule = 0;         // 0 for a stream
    uint32_t mStream = 0;         // 0 for a module
    double mVolume = 0.0;         // the song's own volume, 0 ... 1
    double mFadeStep = 0.0;       // added on every Update; 0 when still
    double mMaxVolume = 1.0;
    bool mStopWhenFaded = false;

    uint32_t Channel() const { return mModule != 0 ? mModule : mStream; }
};

class BassMusicInterface : public MusicInterface {
public:
    explicit BassMusicInterface(plat::WindowHandle window);
    ~BassMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void UnloadMusic(int songId) override;
    void UnloadAllMusic() override;
    void PauseAllMusic() override;
    void ResumeAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopWhenFaded, double speed) override;
    void FadeOutAll(bool stopWhenFaded, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    void SetSongMaxVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void SetSongAmplify(int songId, double value) override;
    void Update() override;

    std::map<int, BassMusicInfo> mSongs;
    int mMaxChannelVolume = 40;
    BASS_INSTANCE* mBass = nullptr;

private:
    BassMusicInfo* Find(int songId);
    // The song's volume, limited to 0 ... 1, as the library's 0 ... 100.
    void ApplyVolume(const BassMusicInfo& song);
    void StartModule(const BassMusicInfo& song, int offset, uint32_t flags);
    void StartStream(const BassMusicInfo& song, int offset, uint32_t flags);
};

} // namespace Zest

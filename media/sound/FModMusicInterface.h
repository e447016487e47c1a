#pragma once
// Music through the FMOD-like library: modules, and sample songs decoded
// whole, among them songs made of an intro followed by a looping part. A
// sample song plays on the library channel whose number is its song id.
//
// The sound manager initialises the library when the application asks for
// FMOD; this interface relies on that and never does it itself.
#include <map>
#include <string>

#include "media/sound/MusicInterface.h"
#include "platform/audio/MusicLibraries.h"

namespace Zest {

struct FMOD_INSTANCE;

struct FModMusicInfo {
    plat::fmod::Sample* mSample = nullptr;   // null for a module song
    plat::fmod::Module* mModule = nullptr;   // null for a sample song
    double mVolume = 0.0;
    double mFadeStep = 0.0;
    double mMaxVolume = 1.0;
    bool mStopWhenFaded = false;
    bool mLoop = false;                       // sample songs only
};

class FModMusicInterface : public MusicInterface {
public:
    FModMusicInterface();
    ~FModMusicInterface() override;

    bool LoadMusic(int songId, const std::string& fileName) override;
    void PlayMusic(int songId, int offset, bool noLoop) override;
    void StopMusic(int songId) override;
    void PauseMusic(int songId) override;
    void ResumeMusic(int songId) override;
    void StopAllMusic() override;
    void FadeIn(int songId, int offset, double speed, bool noLoop) override;
    void FadeOut(int songId, bool stopWhenFaded, double speed) override;
    void FadeOutAll(bool stopWhenFaded, double speed) override;
    void SetSongVolume(int songId, double volume) override;
    bool IsPlaying(int songId) override;
    void SetVolume(double volume) override;
    void Update() override;

    // An intro followed by a part that loops for ever: both are decoded,
    // joined into one sample and its loop set over the second part. They
    // must have the same rate and sample format.
    bool LoadIntroLoopMusic(int songId, const std::string& introFileName, const std::string& loopFileName,
                            bool loop);
    // One sample song; the name is given without its ".ogg".
    bool LoadSampleMusic(int songId, const std::string& fileName, bool loop);

    // The decoded copy of name + ".ogg" in the cache folder: the cache file
    // is read when present, else the file is decoded and the cache written.
    // The cache file is keyed by the whole path ("cached\" + name +
    // ".ogg.wav"); a name that could leave the cache folder gets no cache.
    plat::fmod::Sample* LoadDecodedSample(const std::string& name);
    static std::string CacheFileName(const std::string& name);

    std::map<int, FModMusicInfo> mSongs;
    double mMasterVolume = 1.0;
    int mModuleVolumeScale = 100;
    int mSampleVolumeScale = 100;
    FMOD_INSTANCE* mFMod = nullptr;

private:
    FModMusicInfo* Find(int songId);
    void ApplyVolume(int songId, const FModMusicInfo& song);
    void Stop(int songId, const FModMusicInfo& song);
    // Frees the song under the id, if any, so a new one can take its place.
    void Forget(int songId);
};

} // namespace Zest

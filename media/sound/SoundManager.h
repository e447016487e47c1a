#pragma once
// Sound effects: samples held whole in static buffers, one per sound id
// (0 ... 255), played through duplicates of those buffers, at most 32 at a
// time. SoundManager is what the rest of the program sees; DSoundManager is
// the mixer-backed one. The base SoundManager itself is silent: it holds
// nothing and plays nothing, but keeps the volumes it is given.
//
// A sound is named without extension. Loading tries a decoded copy in the
// cache folder ("cached\" under the application-data folder), then a WAV
// file, then the compressed forms (MP3 through FMOD when enabled, Ogg
// Vorbis, Sun ".au"); a decoded compressed sound is written to the cache so
// the next start reads it directly.
//
// The manager has no lock: the loading thread loads into ids the main
// thread does not play, and instances are used from the main thread only.
#include <array>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/window/Window.h"

namespace plat {
class AudioDevice;
class SoundBuffer;
struct WaveFormat;
} // namespace plat

namespace Zest {

struct FMOD_INSTANCE;

// A volume 0 ... 1 in hundredths of a decibel: (log10(9v + 1) - 1) x 2333
// toward zero; below -2000 it is silence (-10000).
int VolumeToDB(double volume);

// One playing copy of a sound. The manager hands instances out shared: the
// caller may keep one after it has finished and the manager has let it go;
// it then stays released and silent, and every call on it is harmless.
class SoundInstance {
public:
    virtual ~SoundInstance() = default;
    // Stops the instance and marks it released.
    virtual void Release() = 0;
    virtual void SetBaseVolume(double volume) = 0;
    virtual void SetBasePan(int pan) = 0;
    // Frequency = base frequency x 2^(semitones / 12), 100 ... 100000 Hz.
    virtual void AdjustPitch(double semitones) = 0;
    virtual void SetVolume(double volume) = 0;
    virtual void SetPan(int pan) = 0;
    // Always from the beginning. With releaseWhenFinished the instance is
    // released once it has played out.
    virtual bool Play(bool looping, bool releaseWhenFinished) = 0;
    virtual void Stop() = 0;
    virtual bool IsPlaying() = 0;
    virtual bool IsReleased() = 0;
    virtual double GetVolume() = 0;
};

class SoundManager {
public:
    static constexpr int kMaxSounds = 256;
    static constexpr int kMaxInstances = 32;

    // A null window means no sound output (the no-sound mode).
    SoundManager(plat::WindowHandle window, bool useFMOD);
    virtual ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    virtual bool IsInitialized();
    // The id already holding the name, else a new load into the highest free
    // id; -1 on failure.
    virtual int LoadSoundFile(const std::string& name);
    virtual bool LoadSound(int id, const std::string& name);
    virtual void ReleaseSound(int id);
    // Master volume 0 ... 1.
    virtual void SetVolume(double volume);
    virtual double GetVolume() const { return mMasterVolume; }
    virtual bool SetBaseVolume(int id, double volume);
    virtual bool SetBasePan(int id, int pan);
    // Null for an id out of range or without a sound, or when all 32
    // instances are busy.
    virtual std::shared_ptr<SoundInstance> CreateInstance(int id);
    virtual void ReleaseAllSounds();
    virtual void ReleaseAllInstances();
    // The system's wave-out volume, 0 ... 1.
    virtual double GetSystemVolume();
    virtual void SetSystemVolume(double volume);
    virtual void ReservedHook() {}
    virtual void SetCooperativeWindow(plat::WindowHandle window, bool windowed);
    virtual void StopAllSounds() {}
    virtual int GetFreeSoundId();
    virtual int GetNumSounds();

    plat::WindowHandle mWindow = nullptr;
    bool mUseFMOD = false;
    double mMasterVolume = 1.0;
};

class DSoundInstance;

class DSoundManager : public SoundManager {
public:
    DSoundManager(plat::WindowHandle window, bool useFMOD);
    ~DSoundManager() override;

    bool IsInitialized() override;
    int LoadSoundFile(const std::string& name) override;
    bool LoadSound(int id, const std::string& name) override;
    void ReleaseSound(int id) override;
    void SetVolume(double volume) override;
    bool SetBaseVolume(int id, double volume) override;
    bool SetBasePan(int id, int pan) override;
    std::shared_ptr<SoundInstance> CreateInstance(int id) override;
    void ReleaseAllSounds() override;
    void ReleaseAllInstances() override;
    void SetCooperativeWindow(plat::WindowHandle window, bool windowed) override;
    void StopAllSounds() override;
    int GetFreeSoundId() override;
    int GetNumSounds() override;

    // The steps of LoadSound; each leaves the id empty when it fails.
    bool LoadRIFFSound(int id, const std::string& fileName);
    bool LoadFModSound(int id, const std::string& fileName);
    bool LoadOGGSound(int id, const std::string& fileName);
    bool LoadAUSound(int id, const std::string& fileName);
    bool WriteCachedSound(const std::string& cacheFileName, int id, const std::string& sourceFileName);
    // Sweeps finished instances (at most once a second) and returns a free
    // instance slot, or -1.
    int ReleaseFinishedInstances();

    // The cache file of a sound name, or "" for a name that must not be
    // cached: two characters or fewer, absolute, with a drive letter, a ".."
    // component or a wildcard.
    static std::string CacheFileName(const std::string& name);

    std::array<std::unique_ptr<plat::SoundBuffer>, kMaxSounds> mSoundBuffers;
    std::array<std::string, kMaxSounds> mFileNames;
    std::array<int, kMaxSounds> mDataSizes{};
    std::array<double, kMaxSounds> mBaseVolumes{};
    std::array<int, kMaxSounds> mBasePans{};
    std::array<std::shared_ptr<DSoundInstance>, kMaxInstances> mInstances;
    uint32_t mLastSweepTime = 0;
    std::shared_ptr<plat::AudioDevice> mDirectSound;
    FMOD_INSTANCE* mFMod = nullptr;

private:
    bool CreateSoundBuffer(int id, const plat::WaveFormat& format, uint32_t bytes);
    void DropInstance(int slot);
};

class DSoundInstance : public SoundInstance {
public:
    // A null source makes a silent instance. Check HasFailed afterwards: the
    // duplicate of a real source could not be made.
    DSoundInstance(plat::SoundBuffer* source, DSoundManager* manager);
    ~DSoundInstance() override;

    void Release() override;
    void SetBaseVolume(double volume) override;
    void SetBasePan(int pan) override;
    void AdjustPitch(double semitones) override;
    void SetVolume(double volume) override;
    void SetPan(int pan) override;
    bool Play(bool looping, bool releaseWhenFinished) override;
    void Stop() override;
    bool IsPlaying() override;
    bool IsReleased() override;
    double GetVolume() override { return mVolume; }

    bool HasFailed() const { return mFailed; }
    // The manager lets go: the buffer goes, the instance stays released and
    // no longer refers to the manager.
    void Detach();
    void ApplyVolume();
    void ApplyPan();

    DSoundManager* mManager;
    std::unique_ptr<plat::SoundBuffer> mBuffer;
    bool mReleaseWhenFinished = false;
    bool mHasPlayed = false;
    bool mReleased = false;
    int mBasePan = 0;
    double mBaseVolume = 1.0;
    int mPan = 0;
    double mVolume = 1.0;
    uint32_t mBaseFrequency = 44100;

private:
    bool mFailed = false;
};

} // namespace Zest

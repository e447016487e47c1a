#pragma once
// Inside the mixer: voices, the mixing itself and the two outputs. Only the
// platform layer includes this; everyone else sees platform/audio/Audio.h.
//
// Locks, always taken in this order: the headless output's pump lock, a
// stream's source lock, the mixer lock (SDL's audio lock with SDL). The
// output callback takes only the mixer lock, and nobody holds that one for
// more than a copy or a change of a few fields.
#include "platform/audio/Audio.h"

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace plat::audio_detail {

// Sample memory shared by a buffer and its duplicates. Lock hands out a copy
// (staging) and Unlock writes it back under the mixer lock, so the output
// never reads bytes that are being written.
struct SampleMemory {
    std::vector<uint8_t> bytes;
    std::vector<uint8_t> staging;
    bool locked = false;
    uint32_t lockOffset = 0;
};

struct StaticVoice {
    std::shared_ptr<SampleMemory> memory;
    WaveFormat format;
    uint32_t frames = 0;
    // Under the mixer lock.
    uint32_t frequency = 0;
    int32_t volume = 0;
    int32_t pan = 0;
    float gainLeft = 1.0f;
    float gainRight = 1.0f;
    bool playing = false;
    bool looping = false;
    uint64_t position = 0;      // frames, 32.32 fixed point
    uint32_t loopStart = 0;
    uint32_t loopEnd = 0;       // exclusive
};

struct StreamVoice {
    std::mutex sourceLock;
    std::unique_ptr<AudioSource> source;   // under sourceLock
    // Under the mixer lock.
    std::vector<int16_t> ring;             // interleaved stereo
    uint32_t capacity = 0;                 // frames
    uint32_t readPos = 0;
    uint32_t count = 0;
    bool sourceEnded = false;
    int state = AudioStream::Stopped;
    float gain = 1.0f;
};

class Mixer;

class AudioOutput {
public:
    virtual ~AudioOutput() = default;
    virtual void Lock() = 0;
    virtual void Unlock() = 0;
    // The headless output mixes up to the clock's present here.
    virtual void CatchUp() {}
    virtual bool IsHeadless() const = 0;
    // Whether streams are decoded ahead by the decoder thread (a real
    // device) or on demand by CatchUp (headless).
    virtual bool WantsDecoderThread() const = 0;
};

std::unique_ptr<AudioOutput> CreateSdlAudioOutput(Mixer& mixer);
std::unique_ptr<AudioOutput> CreateHeadlessAudioOutput(Mixer& mixer);
// The headless output's capture, for tests.
void SetHeadlessCapture(AudioOutput& output, bool on);
std::vector<int16_t> TakeHeadlessCapture(AudioOutput& output);

class Mixer {
public:
    Mixer() = default;
    ~Mixer();
    Mixer(const Mixer&) = delete;
    Mixer& operator=(const Mixer&) = delete;

    void Attach(std::unique_ptr<AudioOutput> output);
    AudioOutput& Output() { return *mOutput; }

    void Lock() { mOutput->Lock(); }
    void Unlock() { mOutput->Unlock(); }
    void CatchUp() { mOutput->CatchUp(); }

    // With the mixer lock held.
    void MixLocked(int16_t* out, uint32_t frames);
    bool HasActiveVoicesLocked() const;

    void AddStatic(const std::shared_ptr<StaticVoice>& voice);
    void RemoveStatic(const StaticVoice* voice);
    void AddStream(const std::shared_ptr<StreamVoice>& voice);
    void RemoveStream(const StreamVoice* voice);

    // Decodes every stream (only the playing ones when playingOnly) until
    // at least `frames` frames wait in its ring, or the ring is full, or the
    // source has ended. Called without the mixer lock.
    void FillStreams(uint32_t frames, bool playingOnly);
    void WakeDecoder();

private:
    void DecoderLoop();
    void StopDecoder();

    std::unique_ptr<AudioOutput> mOutput;
    std::vector<std::shared_ptr<StaticVoice>> mStatics;   // under the mixer lock
    std::vector<std::shared_ptr<StreamVoice>> mStreams;   // under the mixer lock
    std::vector<float> mAccumulator;                      // output thread only

    std::thread mDecoder;
    std::mutex mDecoderMutex;
    std::condition_variable mDecoderWake;
    bool mDecoderStop = false;
    bool mDecoderPoked = false;
};

// Gain of a level in hundredths of a decibel; kVolumeMin and below is 0.
float GainOfHundredthsDb(int32_t level);

} // namespace plat::audio_detail

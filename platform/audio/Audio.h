#pragma once
// The sound mixer that stands in for DirectSound: static sound buffers with
// lock and unlock, duplicates sharing their sample memory, volume and pan in
// hundredths of a decibel, frequency, loop, position and status; beside them
// streamed voices fed by a decoder (music). Everything is mixed into one
// 44100 Hz stereo 16-bit output.
//
// Two back ends: SDL audio, whose callback mixes under SDL's audio lock while
// a decoder thread keeps every stream decoded ahead of it; and the headless
// device, which mixes on the caller's thread exactly as far as plat::GetClock()
// has advanced, so status, loops and fades follow a test clock to the sample,
// and whose mix a test can read back.
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace plat {

constexpr uint32_t kMixRate = 44100;

// DirectSound's units and limits.
constexpr int32_t kVolumeMax = 0;           // full level
constexpr int32_t kVolumeMin = -10000;      // silence
constexpr int32_t kPanLeft = -10000;        // right channel silent
constexpr int32_t kPanRight = 10000;        // left channel silent
constexpr uint32_t kFrequencyMin = 100;
constexpr uint32_t kFrequencyMax = 100000;
constexpr uint32_t kBufferSizeMin = 4;
constexpr uint32_t kBufferSizeMax = 0x0FFFFFFF;
// Status bits, with DirectSound's values.
constexpr uint32_t kStatusPlaying = 0x1;
constexpr uint32_t kStatusLooping = 0x4;

// A PCM wave format, the fields of WAVEFORMATEX that matter here.
struct WaveFormat {
    uint16_t formatTag = 1;
    uint16_t channels = 1;
    uint32_t samplesPerSec = 22050;
    uint32_t avgBytesPerSec = 0;
    uint16_t blockAlign = 0;
    uint16_t bitsPerSample = 16;
};

// Fills block align and bytes per second from channels, rate and bits; both
// stay 0 for numbers no PCM frame can have.
WaveFormat MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits);

namespace audio_detail {
class Mixer;
struct StaticVoice;
struct StreamVoice;
} // namespace audio_detail

// A static buffer: the whole sound in memory. Released by its destructor.
class SoundBuffer {
public:
    ~SoundBuffer();
    SoundBuffer(const SoundBuffer&) = delete;
    SoundBuffer& operator=(const SoundBuffer&) = delete;

    // One or two pieces (the second when the range wraps past the end).
    bool Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
              uint32_t* secondBytes);
    bool Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes);

    WaveFormat GetFormat() const;
    uint32_t GetSize() const;
    uint32_t GetFrequency();
    // 100 ... 100000 Hz, or 0 for the format's own rate.
    bool SetFrequency(uint32_t hz);
    int32_t GetVolume();
    bool SetVolume(int32_t hundredthsDb);    // kVolumeMin ... kVolumeMax
    int32_t GetPan();
    bool SetPan(int32_t pan);                // kPanLeft ... kPanRight
    bool Play(bool looping);
    bool Stop();                             // keeps the position
    bool SetCurrentPosition(uint32_t byte);
    uint32_t GetCurrentPosition();           // play cursor in bytes
    uint32_t GetStatus();                    // kStatusPlaying | kStatusLooping
    // A loop that starts over at startFrame once endFrame (exclusive) is
    // reached; the first pass still plays from wherever it started. The
    // default loop is the whole buffer.
    bool SetLoopPoints(uint32_t startFrame, uint32_t endFrame);

private:
    friend class AudioDevice;
    SoundBuffer(std::shared_ptr<audio_detail::Mixer> mixer, std::shared_ptr<audio_detail::StaticVoice> voice);
    std::shared_ptr<audio_detail::Mixer> mMixer;
    std::shared_ptr<audio_detail::StaticVoice> mVoice;
};

// What feeds a streamed voice: stereo frames at kMixRate.
class AudioSource {
public:
    virtual ~AudioSource() = default;
    // Writes up to `frames` frames (interleaved left, right); fewer than asked
    // means the source has ended.
    virtual uint32_t Render(int16_t* stereo, uint32_t frames) = 0;
    // Back to the beginning; false when the source cannot go back.
    virtual bool Rewind() = 0;
};

// A streamed voice. The source is decoded ahead of the output by as much as
// SetDecodeAhead asks; a change to the source (a seek, a new loop mode) goes
// through Control, which waits for no more than one decoding step.
class AudioStream {
public:
    enum State { Stopped = 0, Playing = 1, Paused = 3 };

    ~AudioStream();
    AudioStream(const AudioStream&) = delete;
    AudioStream& operator=(const AudioStream&) = delete;

    // From the beginning with restart, else from where it stopped (an ended
    // stream starts over).
    bool Play(bool restart);
    void Stop();
    void Pause();
    State GetState();
    // Linear gain, 0 ... 1.
    void SetGain(float gain);
    void SetDecodeAhead(uint32_t ms);
    // Runs change on the source while nothing decodes; with flush, audio
    // already decoded ahead is dropped so the change is heard at once.
    void Control(const std::function<void(AudioSource&)>& change, bool flush);

private:
    friend class AudioDevice;
    AudioStream(std::shared_ptr<audio_detail::Mixer> mixer, std::shared_ptr<audio_detail::StreamVoice> voice);
    std::shared_ptr<audio_detail::Mixer> mMixer;
    std::shared_ptr<audio_detail::StreamVoice> mVoice;
};

// The open output: the stand-in for the DirectSound object.
class AudioDevice {
public:
    explicit AudioDevice(std::shared_ptr<audio_detail::Mixer> mixer);
    ~AudioDevice();
    AudioDevice(const AudioDevice&) = delete;
    AudioDevice& operator=(const AudioDevice&) = delete;

    // Null for a format other than 8- or 16-bit PCM in one or two channels at
    // 100 ... 100000 Hz, or a size outside kBufferSizeMin ... kBufferSizeMax.
    // The memory starts silent.
    std::unique_ptr<SoundBuffer> CreateSoundBuffer(const WaveFormat& format, uint32_t bytes);
    // Shares the source's sample memory; starts stopped at position 0 with
    // the source's format, frequency, volume and pan.
    std::unique_ptr<SoundBuffer> DuplicateSoundBuffer(const SoundBuffer& source);
    std::unique_ptr<AudioStream> CreateStream(std::unique_ptr<AudioSource> source);

    bool IsHeadless() const;

private:
    std::shared_ptr<audio_detail::Mixer> mMixer;
};

// The process's output, opened on first use and closed when the last holder
// lets go: the back end's (platform/Backend.h), which with SDL is SDL audio,
// or the headless device when no sound device opens. Never null.
std::shared_ptr<AudioDevice> OpenAudioDevice();

// Tests: the headless back end's device, whatever back end was chosen.
void UseHeadlessAudio(bool on);

// With on, no stream (the music) is heard from the next mix on, whatever
// plays; the sound buffers still are. A flag the output reads as it mixes:
// it takes no lock, so a thread that faulted inside the mixer can still
// silence it.
void SilenceStreams(bool on);

// The headless device's output, for tests: with capture on, every frame it
// mixes is kept until taken. TakeHeadlessMix first mixes up to the clock's
// present and returns interleaved left, right samples. Both do nothing
// without an open headless device.
void SetHeadlessMixCapture(bool on);
std::vector<int16_t> TakeHeadlessMix();

// The wave-out volume of the system mixer, 0 ... 65535 per channel; a stored
// value that never changes the machine's real volume.
uint32_t GetWaveOutVolume();
void SetWaveOutVolume(uint32_t value);

} // namespace plat

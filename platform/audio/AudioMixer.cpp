// The mixer shared by both outputs: static buffers, streams, the decoder
// thread, and the process's output.
#include "platform/audio/AudioMixer.h"

#include "platform/Backend.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstring>

namespace plat {

namespace {
// Read by every mix without the lock, so it may be set where the lock
// cannot be taken.
std::atomic<bool> gStreamsSilenced{false};
} // namespace

// Two channels at 44100 Hz and 16 bits give block align 4 and 176400 bytes per second. A product
// too large for 32 bits is capped at UINT32_MAX instead of wrapping.
WaveFormat MakePcmFormat(uint16_t channels, uint32_t rate, uint16_t bits)
{
    WaveFormat format;
    format.formatTag = 1;
    format.channels = channels;
    format.samplesPerSec = rate;
    format.bitsPerSample = bits;
    // The numbers come from file headers and may be anything. A shape no PCM
    // frame can have (no channels, no whole bytes per sample, a frame wider
    // than a 16-bit block align) keeps block align and bytes per second 0, a
    // format no device takes; the products are formed in 64 bits.
    if (channels == 0 || bits == 0 || bits % 8 != 0)
        return format;
    uint64_t align = uint64_t(channels) * (bits / 8);
    if (align > UINT16_MAX)
        return format;
    format.blockAlign = static_cast<uint16_t>(align);
    format.avgBytesPerSec = static_cast<uint32_t>(std::min<uint64_t>(uint64_t(rate) * align, UINT32_MAX));
    return format;
}

namespace audio_detail {

namespace {

// A ring never holds less than this, so the headless output's mixing steps
// (at most 1024 frames) always fit.
constexpr uint32_t kMinRingFrames = 4096;
// The decoder thread decodes at most this much while it holds a source.
constexpr uint32_t kDecodeStep = 2048;
constexpr uint32_t kDefaultAheadMs = 500;

// Turns a decode-ahead time into ring frames, held between the minimum and ten seconds: 500 ms
// gives 22050 frames, while 50 ms would give 2205 and is raised to 4096.
uint32_t RingFramesForMs(uint32_t ms)
{
    uint64_t frames = uint64_t(ms) * kMixRate / 1000;
    return static_cast<uint32_t>(std::clamp<uint64_t>(frames, kMinRingFrames, kMixRate * 10));
}

// Brings both sample widths to the signed 16-bit range: an 8-bit 128 becomes 0 and an 8-bit 0
// becomes -32768. Wider samples are put together from low and high byte, so neither alignment nor
// the machine's byte order matters.
inline int32_t ReadSample(const uint8_t* frame, unsigned channel, unsigned bits)
{
    if (bits == 8)
        return (int32_t(frame[channel]) - 128) * 256;
    const uint8_t* p = frame + channel * 2;
    return static_cast<int16_t>(uint16_t(p[0]) | uint16_t(p[1]) << 8);
}

// Pan only lowers the opposite channel: at volume 0 and pan 2000 the left gain is 0.1 and the
// right stays 1. The mix reads just the two stored gains, so a change to volume or pan must be
// followed by this call under the mixer lock.
void ApplyGains(StaticVoice& voice)
{
    float level = GainOfHundredthsDb(voice.volume);
    float left = voice.pan > 0 ? GainOfHundredthsDb(-voice.pan) : 1.0f;
    float right = voice.pan < 0 ? GainOfHundredthsDb(voice.pan) : 1.0f;
    voice.gainLeft = level * left;
    voice.gainRight = level * right;
}

// Adds `frames` output frames of one static voice to the accumulator,
// stepping through the source at its frequency with linear interpolation.
void MixStatic(StaticVoice& v, float* acc, uint32_t frames)
{
    const uint8_t* data = v.memory->bytes.data();
    const unsigned align = v.format.blockAlign;
    const unsigned bits = v.format.bitsPerSample;
    const bool stereo = v.format.channels == 2;
    // Positions are 32.32 fixed point, whole frames in the upper half and the fraction in the
    // lower. At 22050 Hz the step is 0x80000000, half a source frame per output frame.
    const uint64_t step = (uint64_t(v.frequency) << 32) / kMixRate;

    for (uint32_t i = 0; i < frames; ++i) {
        uint32_t end = v.looping ? v.loopEnd : v.frames;
        uint64_t index = v.position >> 32;
        if (index >= end) {
            if (v.looping && v.loopEnd > v.loopStart) {
                // The remainder carries the overshoot into the next pass and copes with a position
                // far beyond the loop. With a loop of 100 to 200, index 203 goes to 103; the
                // fraction is kept, so the pitch does not jitter at the seam.
                uint64_t span = uint64_t(v.loopEnd - v.loopStart);
                uint64_t over = (index - v.loopStart) % span;
                v.position = ((v.loopStart + over) << 32) | (v.position & 0xFFFFFFFFu);
                index = v.position >> 32;
            } else {
                // A one-shot gets here when its position was already at the end before this frame,
                // for example after Play(false) on a loop that had just stepped past its last
                // frame.
                v.playing = false;
                v.position = 0;
                return;
            }
        }
        // The last frame has no right-hand neighbour: a loop blends it into its first frame to
        // avoid a click, a one-shot repeats it so nothing past the buffer is read.
        uint64_t next = index + 1;
        if (next >= end)
            next = v.looping ? v.loopStart : index;
        const uint8_t* f0 = data + index * align;
        const uint8_t* f1 = data + next * align;
        float frac = float(uint32_t(v.position)) * (1.0f / 4294967296.0f);
        float l0 = float(ReadSample(f0, 0, bits));
        float l1 = float(ReadSample(f1, 0, bits));
        float r0 = stereo ? float(ReadSample(f0, 1, bits)) : l0;
        float r1 = stereo ? float(ReadSample(f1, 1, bits)) : l1;
        float left = l0 + (l1 - l0) * frac;
        float right = r0 + (r1 - r0) * frac;
        acc[2 * i] += left * v.gainLeft;
        acc[2 * i + 1] += right * v.gainRight;
        v.position += step;
        // A one-shot stops the moment its last frame has been played, so its
        // status says so at once.
        if (!v.looping && (v.position >> 32) >= v.frames) {
            v.playing = false;
            v.position = 0;
            return;
        }
    }
}

// Takes what the ring holds and leaves the rest of the block silent. Running dry alone does not
// stop the voice; it stays Playing and picks up again once the decoder has added frames.
void MixStream(StreamVoice& v, float* acc, uint32_t frames)
{
    uint32_t n = std::min(frames, v.count);
    for (uint32_t i = 0; i < n; ++i) {
        uint32_t at = (v.readPos + i) % v.capacity;
        acc[2 * i] += float(v.ring[2 * at]) * v.gain;
        acc[2 * i + 1] += float(v.ring[2 * at + 1]) * v.gain;
    }
    v.readPos = (v.readPos + n) % v.capacity;
    v.count -= n;
    // The source ends earlier than the sound does, because frames decoded ahead are still waiting.
    // The voice stops only when those have been played as well.
    if (v.count == 0 && v.sourceEnded)
        v.state = AudioStream::Stopped;
}

// Needs both the voice's sourceLock and the mixer lock, or a decoding step under way could append
// old audio after the flush. Clearing sourceEnded matters too, since FillStreams passes over ended
// voices.
void FlushLocked(StreamVoice& v)
{
    v.readPos = 0;
    v.count = 0;
    v.sourceEnded = false;
}

} // namespace

// Level is in hundredths of a decibel, hence the division by 2000: -2000 gives 0.1 and -600 about
// 0.5. The lowest level is cut to true silence, where the formula would still leave 0.00001.
float GainOfHundredthsDb(int32_t level)
{
    if (level <= kVolumeMin)
        return 0.0f;
    if (level >= 0)
        return 1.0f;
    return static_cast<float>(std::pow(10.0, double(level) / 2000.0));
}

// The decoder thread uses this object's streams and locks, so it is joined first. The output goes
// next, while the voice lists and accumulator it mixes from still exist.
Mixer::~Mixer()
{
    StopDecoder();
    mOutput.reset();
}

void Mixer::Attach(std::unique_ptr<AudioOutput> output)
{
    mOutput = std::move(output);
    if (mOutput->WantsDecoderThread())
        mDecoder = std::thread([this] { DecoderLoop(); });
}

// The caller holds the mixer lock for the whole block, since voices are read and advanced here. A
// silenced stream is skipped without using up its ring, so it later goes on from the same frame.
void Mixer::MixLocked(int16_t* out, uint32_t frames)
{
    const bool streamsHeard = !gStreamsSilenced.load(std::memory_order_relaxed);
    if (mAccumulator.size() < size_t(frames) * 2)
        mAccumulator.resize(size_t(frames) * 2);
    float* acc = mAccumulator.data();
    std::fill(acc, acc + size_t(frames) * 2, 0.0f);
    for (auto& voice : mStatics)
        if (voice->playing)
            MixStatic(*voice, acc, frames);
    for (auto& voice : mStreams)
        if (streamsHeard && voice->state == AudioStream::Playing)
            MixStream(*voice, acc, frames);
    // Voices are summed as floats and limited only here, so loud ones may overshoot in between:
    // 30000 plus 10000 comes out as 32767 instead of wrapping to a negative sample.
    for (size_t i = 0; i < size_t(frames) * 2; ++i) {
        float v = std::nearbyint(acc[i]);
        out[i] = static_cast<int16_t>(std::clamp(v, -32768.0f, 32767.0f));
    }
}

// Paused streams do not count, but playing streams muted by SilenceStreams do. The caller holds
// the mixer lock.
bool Mixer::HasActiveVoicesLocked() const
{
    for (auto& voice : mStatics)
        if (voice->playing)
            return true;
    for (auto& voice : mStreams)
        if (voice->state == AudioStream::Playing)
            return true;
    return false;
}

void Mixer::AddStatic(const std::shared_ptr<StaticVoice>& voice)
{
    Lock();
    mStatics.push_back(voice);
    Unlock();
}

void Mixer::RemoveStatic(const StaticVoice* voice)
{
    Lock();
    std::erase_if(mStatics, [voice](const auto& v) { return v.get() == voice; });
    Unlock();
}

void Mixer::AddStream(const std::shared_ptr<StreamVoice>& voice)
{
    Lock();
    mStreams.push_back(voice);
    Unlock();
}

void Mixer::RemoveStream(const StreamVoice* voice)
{
    // The decoder thread may still hold its own reference for a moment; the
    // voice goes when that is dropped.
    std::shared_ptr<StreamVoice> keep;
    Lock();
    for (auto it = mStreams.begin(); it != mStreams.end(); ++it) {
        if (it->get() == voice) {
            // Moving the reference out means that erasing the entry cannot destroy the voice, and
            // its source with it, while the mixer lock is held.
            keep = std::move(*it);
            mStreams.erase(it);
            break;
        }
    }
    Unlock();
}

// Tops up each chosen ring to `frames` frames, or to its capacity if that is less. Locks are taken
// in the order sourceLock, then mixer lock; taking them the other way round elsewhere could
// deadlock.
void Mixer::FillStreams(uint32_t frames, bool playingOnly)
{
    // The copied references keep a voice alive if its stream is removed meanwhile, and let
    // decoding run without the mixer lock, so the output is not held up by a slow source.
    std::vector<std::shared_ptr<StreamVoice>> streams;
    Lock();
    for (auto& voice : mStreams)
        if (!voice->sourceEnded && (!playingOnly || voice->state == AudioStream::Playing))
            streams.push_back(voice);
    Unlock();

    // One buffer per thread, as this may run on the decoder thread or on a caller's, and two
    // threads must not share it.
    thread_local std::vector<int16_t> scratch;
    for (auto& voice : streams) {
        std::lock_guard<std::mutex> sourceGuard(voice->sourceLock);
        for (;;) {
            Lock();
            // Worked out anew each round because the output drains the ring in between. With
            // capacity 22050 and 20000 frames held, 2050 are needed: one step of 2048, then one of
            // at least 2.
            uint32_t want = std::min(frames, voice->capacity);
            uint32_t need = voice->count < want ? want - voice->count : 0;
            bool ended = voice->sourceEnded;
            Unlock();
            if (need == 0 || ended || !voice->source)
                break;
            uint32_t step = std::min(need, kDecodeStep);
            scratch.resize(size_t(step) * 2);
            uint32_t got = voice->source->Render(scratch.data(), step);
            // A source claiming more than it was asked for must not make the copy below read past
            // the scratch buffer.
            got = std::min(got, step);
            Lock();
            // Only this thread adds to the ring while it holds the source,
            // and the output only takes from it, so the room is still there.
            uint32_t at = (voice->readPos + voice->count) % voice->capacity;
            for (uint32_t i = 0; i < got; ++i) {
                voice->ring[2 * at] = scratch[2 * i];
                voice->ring[2 * at + 1] = scratch[2 * i + 1];
                at = (at + 1) % voice->capacity;
            }
            voice->count += got;
            // A short step is the only sign of the end. From then on the voice is left alone until
            // a flush clears the mark.
            if (got < step)
                voice->sourceEnded = true;
            Unlock();
        }
    }
}

// The flag is set under the mutex so a poke that arrives while the thread is busy decoding is not
// lost; the next wait sees it and returns at once. Without a decoder thread there is nothing to
// do.
void Mixer::WakeDecoder()
{
    if (!mDecoder.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(mDecoderMutex);
        mDecoderPoked = true;
    }
    mDecoderWake.notify_one();
}

void Mixer::DecoderLoop()
{
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(mDecoderMutex);
            // The 10 ms limit keeps rings topped up without a poke, since mixing drains them but
            // does not wake this thread.
            mDecoderWake.wait_for(guard, std::chrono::milliseconds(10),
                                  [this] { return mDecoderStop || mDecoderPoked; });
            if (mDecoderStop)
                return;
            // Cleared before filling, so a poke that comes in during the pass causes another one.
            mDecoderPoked = false;
        }
        FillStreams(UINT32_MAX, false);
    }
}

// Waits for a filling pass in progress, which takes both the source locks and the mixer lock; the
// caller must hold neither.
void Mixer::StopDecoder()
{
    if (!mDecoder.joinable())
        return;
    {
        std::lock_guard<std::mutex> guard(mDecoderMutex);
        mDecoderStop = true;
    }
    mDecoderWake.notify_one();
    mDecoder.join();
}

} // namespace audio_detail

using audio_detail::Mixer;
using audio_detail::SampleMemory;
using audio_detail::StaticVoice;
using audio_detail::StreamVoice;

// --- SoundBuffer -------------------------------------------------------------

SoundBuffer::SoundBuffer(std::shared_ptr<Mixer> mixer, std::shared_ptr<StaticVoice> voice)
    : mMixer(std::move(mixer)), mVoice(std::move(voice))
{
}

// CatchUp runs first so that sound due before this moment is mixed with the buffer still in the
// list. The other calls that change a voice follow the same order, before taking the mixer lock.
SoundBuffer::~SoundBuffer()
{
    mMixer->CatchUp();
    mMixer->RemoveStatic(mVoice.get());
}

// Hands out a staging copy of the range, not the playing memory, so a mix never meets half-written
// samples; Unlock copies it back. On failure the out-pointers are null and the sizes 0.
bool SoundBuffer::Lock(uint32_t offset, uint32_t bytes, void** first, uint32_t* firstBytes, void** second,
                       uint32_t* secondBytes)
{
    if (!first || !firstBytes)
        return false;
    *first = nullptr;
    *firstBytes = 0;
    if (second)
        *second = nullptr;
    if (secondBytes)
        *secondBytes = 0;
    SampleMemory& memory = *mVoice->memory;
    uint32_t size = static_cast<uint32_t>(memory.bytes.size());
    if (offset >= size || bytes == 0 || bytes > size)
        return false;
    // In a 1000-byte buffer, 300 bytes from offset 900 split into a head of 100 and a tail of 200
    // taken from the start. A caller that gives no room for the second piece is refused before
    // anything is marked locked.
    uint32_t head = std::min(bytes, size - offset);
    uint32_t tail = bytes - head;
    if (tail > 0 && (!second || !secondBytes))
        return false;

    // Tested and set in one step under the mixer lock, because duplicates share this memory and
    // may be locked from different threads. A second Lock fails and leaves the first holder's flag
    // alone.
    mMixer->Lock();
    bool busy = memory.locked;
    memory.locked = true;
    mMixer->Unlock();
    if (busy)
        return false;

    // Nothing writes the memory while this lock is held, so it can be read
    // without the mixer lock.
    memory.lockOffset = offset;
    memory.staging.assign(memory.bytes.begin() + offset, memory.bytes.begin() + offset + head);
    memory.staging.insert(memory.staging.end(), memory.bytes.begin(), memory.bytes.begin() + tail);
    *first = memory.staging.data();
    *firstBytes = head;
    if (tail > 0) {
        *second = memory.staging.data() + head;
        *secondBytes = tail;
    }
    return true;
}

// Accepts only the pointer Lock handed out. The sizes say how much was really written and are cut
// to the staged amount, and the second piece counts only if it begins right after the first.
bool SoundBuffer::Unlock(void* first, uint32_t firstBytes, void* second, uint32_t secondBytes)
{
    SampleMemory& memory = *mVoice->memory;
    mMixer->Lock();
    bool locked = memory.locked;
    mMixer->Unlock();
    if (!locked || first != memory.staging.data())
        return false;
    uint32_t head = std::min<uint32_t>(firstBytes, static_cast<uint32_t>(memory.staging.size()));
    uint32_t tail = 0;
    if (second == memory.staging.data() + head)
        tail = std::min<uint32_t>(secondBytes, static_cast<uint32_t>(memory.staging.size()) - head);

    // Compared outside the mixer lock, which is fine because mixing only reads this memory. The
    // copy, and the time it would hold up the output, is saved when nothing was altered.
    const uint8_t* staged = memory.staging.data();
    bool changed = std::memcmp(memory.bytes.data() + memory.lockOffset, staged, head) != 0 ||
                   (tail > 0 && std::memcmp(memory.bytes.data(), staged + head, tail) != 0);
    // Both pieces are copied under one hold of the lock, so a mix hears either the old range or
    // the new one, not a blend.
    mMixer->Lock();
    if (changed) {
        std::memcpy(memory.bytes.data() + memory.lockOffset, staged, head);
        if (tail > 0)
            std::memcpy(memory.bytes.data(), staged + head, tail);
    }
    memory.locked = false;
    mMixer->Unlock();
    memory.staging.clear();
    memory.staging.shrink_to_fit();
    return true;
}

WaveFormat SoundBuffer::GetFormat() const { return mVoice->format; }

uint32_t SoundBuffer::GetSize() const { return static_cast<uint32_t>(mVoice->memory->bytes.size()); }

// No CatchUp is needed for frequency, volume or pan, because mixing does not change them; position
// and status do move with the mix.
uint32_t SoundBuffer::GetFrequency()
{
    mMixer->Lock();
    uint32_t hz = mVoice->frequency;
    mMixer->Unlock();
    return hz;
}

bool SoundBuffer::SetFrequency(uint32_t hz)
{
    // Zero is replaced before the range check, so it selects the format's own rate instead of
    // being refused as too low.
    if (hz == 0)
        hz = mVoice->format.samplesPerSec;
    if (hz < kFrequencyMin || hz > kFrequencyMax)
        return false;
    mMixer->CatchUp();
    mMixer->Lock();
    mVoice->frequency = hz;
    mMixer->Unlock();
    return true;
}

int32_t SoundBuffer::GetVolume()
{
    mMixer->Lock();
    int32_t v = mVoice->volume;
    mMixer->Unlock();
    return v;
}

bool SoundBuffer::SetVolume(int32_t hundredthsDb)
{
    if (hundredthsDb < kVolumeMin || hundredthsDb > kVolumeMax)
        return false;
    mMixer->CatchUp();
    mMixer->Lock();
    mVoice->volume = hundredthsDb;
    audio_detail::ApplyGains(*mVoice);
    mMixer->Unlock();
    return true;
}

int32_t SoundBuffer::GetPan()
{
    mMixer->Lock();
    int32_t p = mVoice->pan;
    mMixer->Unlock();
    return p;
}

bool SoundBuffer::SetPan(int32_t pan)
{
    if (pan < kPanLeft || pan > kPanRight)
        return false;
    mMixer->CatchUp();
    mMixer->Lock();
    mVoice->pan = pan;
    audio_detail::ApplyGains(*mVoice);
    mMixer->Unlock();
    return true;
}

// The position is left alone: a stopped buffer goes on where it was, and one that played out
// starts at 0 because the mix reset it. On a buffer already playing, only the loop mode changes.
bool SoundBuffer::Play(bool looping)
{
    mMixer->CatchUp();
    mMixer->Lock();
    mVoice->playing = true;
    mVoice->looping = looping;
    mMixer->Unlock();
    return true;
}

bool SoundBuffer::Stop()
{
    mMixer->CatchUp();
    mMixer->Lock();
    mVoice->playing = false;
    mMixer->Unlock();
    return true;
}

bool SoundBuffer::SetCurrentPosition(uint32_t byte)
{
    uint32_t align = mVoice->format.blockAlign;
    if (byte >= GetSize())
        return false;
    mMixer->CatchUp();
    mMixer->Lock();
    // Rounds down to a whole frame and clears the fraction: with block align 4, byte 10 becomes
    // frame 2.
    mVoice->position = uint64_t(byte / align) << 32;
    mMixer->Unlock();
    return true;
}

uint32_t SoundBuffer::GetCurrentPosition()
{
    mMixer->CatchUp();
    mMixer->Lock();
    // A loop wraps only when its next frame is mixed, so between mixes the position may stand
    // beyond the end; it is capped to stay within the buffer.
    uint64_t frame = std::min<uint64_t>(mVoice->position >> 32, mVoice->frames);
    mMixer->Unlock();
    return static_cast<uint32_t>(frame * mVoice->format.blockAlign);
}

uint32_t SoundBuffer::GetStatus()
{
    mMixer->CatchUp();
    mMixer->Lock();
    uint32_t status = 0;
    // The looping bit shows only together with the playing bit, so a stopped buffer reports 0
    // whatever mode it last played in.
    if (mVoice->playing)
        status = kStatusPlaying | (mVoice->looping ? kStatusLooping : 0u);
    mMixer->Unlock();
    return status;
}

// An empty or reversed loop is refused, which keeps the wrap in MixStatic from dividing by zero.
// The position does not move; if it lies past the new end, the next mixed frame folds it back.
bool SoundBuffer::SetLoopPoints(uint32_t startFrame, uint32_t endFrame)
{
    if (startFrame >= endFrame || endFrame > mVoice->frames)
        return false;
    mMixer->CatchUp();
    mMixer->Lock();
    mVoice->loopStart = startFrame;
    mVoice->loopEnd = endFrame;
    mMixer->Unlock();
    return true;
}

// --- AudioStream -------------------------------------------------------------

AudioStream::AudioStream(std::shared_ptr<Mixer> mixer, std::shared_ptr<StreamVoice> voice)
    : mMixer(std::move(mixer)), mVoice(std::move(voice))
{
}

AudioStream::~AudioStream()
{
    mMixer->CatchUp();
    mMixer->RemoveStream(mVoice.get());
}

// Resumes with the frames still in the ring unless a restart is asked for or the stream has played
// out. CatchUp comes before sourceLock, because an output that decodes on this thread through
// FillStreams would need that same mutex.
bool AudioStream::Play(bool restart)
{
    mMixer->CatchUp();
    bool ok = true;
    {
        std::lock_guard<std::mutex> sourceGuard(mVoice->sourceLock);
        mMixer->Lock();
        // An ended source with frames left in the ring is not finished yet; resuming it plays out
        // the remainder.
        bool ended = mVoice->sourceEnded && mVoice->count == 0;
        mMixer->Unlock();
        if (restart || ended) {
            // Rewind and flush happen under one hold of sourceLock, so no frame from the old place
            // can slip in between. If the rewind fails, the ring is still emptied, the state stays
            // as it was and the result is false.
            ok = mVoice->source && mVoice->source->Rewind();
            mMixer->Lock();
            audio_detail::FlushLocked(*mVoice);
            mMixer->Unlock();
        }
        if (ok) {
            mMixer->Lock();
            mVoice->state = Playing;
            mMixer->Unlock();
        }
    }
    mMixer->WakeDecoder();
    return ok;
}

// Leaves the ring and the source's place untouched, which is what lets Play(false) go on from
// here.
void AudioStream::Stop()
{
    mMixer->CatchUp();
    mMixer->Lock();
    mVoice->state = Stopped;
    mMixer->Unlock();
}

// Acts only on a playing stream, so a stopped one does not turn into a paused one.
void AudioStream::Pause()
{
    mMixer->CatchUp();
    mMixer->Lock();
    if (mVoice->state == Playing)
        mVoice->state = Paused;
    mMixer->Unlock();
}

// The end of a stream is noticed while mixing, so the mix is brought up to date before the state
// is read.
AudioStream::State AudioStream::GetState()
{
    mMixer->CatchUp();
    mMixer->Lock();
    State state = static_cast<State>(mVoice->state);
    mMixer->Unlock();
    return state;
}

void AudioStream::SetGain(float gain)
{
    mMixer->CatchUp();
    mMixer->Lock();
    mVoice->gain = std::clamp(gain, 0.0f, 1.0f);
    mMixer->Unlock();
}

// The ring only grows: going from 500 ms to 1000 ms moves it from 22050 to 44100 frames, while a
// smaller request leaves it as it is. Holding sourceLock keeps FillStreams from writing through an
// index worked out for the old ring.
void AudioStream::SetDecodeAhead(uint32_t ms)
{
    uint32_t frames = audio_detail::RingFramesForMs(ms);
    mMixer->CatchUp();
    std::lock_guard<std::mutex> sourceGuard(mVoice->sourceLock);
    // Allocated before the mixer lock is taken, and after the swap it holds the old ring, which is
    // freed once that lock is released; the output waits only for the copy.
    std::vector<int16_t> ring(size_t(frames) * 2);
    mMixer->Lock();
    if (frames > mVoice->capacity) {
        // Keep what was decoded, in order, at the front of the larger ring.
        for (uint32_t i = 0; i < mVoice->count; ++i) {
            uint32_t at = (mVoice->readPos + i) % mVoice->capacity;
            ring[2 * i] = mVoice->ring[2 * at];
            ring[2 * i + 1] = mVoice->ring[2 * at + 1];
        }
        mVoice->ring.swap(ring);
        mVoice->capacity = frames;
        mVoice->readPos = 0;
    }
    mMixer->Unlock();
    mMixer->WakeDecoder();
}

// The change runs without the mixer lock, so frames already decoded keep playing meanwhile. It
// must not call Play, Control or SetDecodeAhead on the same stream, as sourceLock is held and not
// re-entrant.
void AudioStream::Control(const std::function<void(AudioSource&)>& change, bool flush)
{
    mMixer->CatchUp();
    {
        std::lock_guard<std::mutex> sourceGuard(mVoice->sourceLock);
        if (mVoice->source)
            change(*mVoice->source);
        if (flush) {
            mMixer->Lock();
            audio_detail::FlushLocked(*mVoice);
            mMixer->Unlock();
        }
    }
    mMixer->WakeDecoder();
}

// --- AudioDevice -------------------------------------------------------------

AudioDevice::AudioDevice(std::shared_ptr<Mixer> mixer) : mMixer(std::move(mixer)) {}

// Buffers and streams hold the mixer too, so they keep working after the device object is gone.
AudioDevice::~AudioDevice() = default;

bool AudioDevice::IsHeadless() const { return mMixer->Output().IsHeadless(); }

// Block align and bytes per second given by the caller are ignored and worked out again, so the
// divisions by block align here and in SoundBuffer have a divisor of 1, 2 or 4.
std::unique_ptr<SoundBuffer> AudioDevice::CreateSoundBuffer(const WaveFormat& format, uint32_t bytes)
{
    if (format.formatTag != 1 || (format.channels != 1 && format.channels != 2) ||
        (format.bitsPerSample != 8 && format.bitsPerSample != 16) || format.samplesPerSec < kFrequencyMin ||
        format.samplesPerSec > kFrequencyMax || bytes < kBufferSizeMin || bytes > kBufferSizeMax)
        return nullptr;
    auto memory = std::make_shared<SampleMemory>();
    WaveFormat pcm = MakePcmFormat(format.channels, format.samplesPerSec, format.bitsPerSample);
    // Silence: 128 for unsigned 8-bit samples, 0 for signed 16-bit ones.
    memory->bytes.assign(bytes, pcm.bitsPerSample == 8 ? uint8_t(128) : uint8_t(0));
    auto voice = std::make_shared<StaticVoice>();
    voice->memory = std::move(memory);
    voice->format = pcm;
    // A trailing partial frame is never played: 10 bytes of 16-bit stereo make 2 frames. The
    // 4-byte minimum guarantees at least one frame in each accepted format.
    voice->frames = bytes / pcm.blockAlign;
    voice->frequency = pcm.samplesPerSec;
    voice->loopEnd = voice->frames;
    mMixer->AddStatic(voice);
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(mMixer, std::move(voice)));
}

std::unique_ptr<SoundBuffer> AudioDevice::DuplicateSoundBuffer(const SoundBuffer& source)
{
    // Sample memory is guarded by its own mixer's lock, so it cannot be shared with a voice on
    // another mixer.
    if (source.mMixer != mMixer)
        return nullptr;
    auto voice = std::make_shared<StaticVoice>();
    // The lock gives one consistent set of settings while another thread may be changing the
    // source. Loop points are copied as well; AddStatic takes the lock itself, so it is released
    // first.
    mMixer->Lock();
    const StaticVoice& from = *source.mVoice;
    voice->memory = from.memory;
    voice->format = from.format;
    voice->frames = from.frames;
    voice->frequency = from.frequency;
    voice->volume = from.volume;
    voice->pan = from.pan;
    voice->gainLeft = from.gainLeft;
    voice->gainRight = from.gainRight;
    voice->loopStart = from.loopStart;
    voice->loopEnd = from.loopEnd;
    mMixer->Unlock();
    mMixer->AddStatic(voice);
    return std::unique_ptr<SoundBuffer>(new SoundBuffer(mMixer, std::move(voice)));
}

// The voice is filled in before AddStream makes it visible to other threads. Waking the decoder
// here lets the ring fill before Play is called.
std::unique_ptr<AudioStream> AudioDevice::CreateStream(std::unique_ptr<AudioSource> source)
{
    if (!source)
        return nullptr;
    auto voice = std::make_shared<StreamVoice>();
    voice->source = std::move(source);
    voice->capacity = audio_detail::RingFramesForMs(audio_detail::kDefaultAheadMs);
    voice->ring.assign(size_t(voice->capacity) * 2, 0);
    mMixer->AddStream(voice);
    mMixer->WakeDecoder();
    return std::unique_ptr<AudioStream>(new AudioStream(mMixer, std::move(voice)));
}

// --- The process's output ------------------------------------------------------

namespace {

std::mutex gDeviceMutex;
// Weak, so this global does not keep the output open; it closes when the last device, buffer or
// stream lets go, and the next open makes a new mixer.
std::weak_ptr<Mixer> gMixer;
std::atomic<bool> gHeadlessOnly{false};
std::atomic<uint32_t> gWaveOutVolume{0xFFFF};

// The returned reference keeps the mixer alive for the caller's use even if the last other holder
// goes away meanwhile. Null when no output is open.
std::shared_ptr<Mixer> CurrentMixer()
{
    std::lock_guard<std::mutex> guard(gDeviceMutex);
    return gMixer.lock();
}

} // namespace

std::shared_ptr<AudioDevice> OpenAudioDevice()
{
    // Held through the whole opening, so two threads asking at once get the same mixer instead of
    // opening two outputs.
    std::lock_guard<std::mutex> guard(gDeviceMutex);
    std::shared_ptr<Mixer> mixer = gMixer.lock();
    if (!mixer) {
        mixer = std::make_shared<Mixer>();
        const Backend& backend = gHeadlessOnly.load() ? kHeadlessBackend : GetBackend();
        mixer->Attach(backend.createAudioOutput(*mixer));
        gMixer = mixer;
    }
    return std::make_shared<AudioDevice>(std::move(mixer));
}

// Looked at only when a mixer is made; an output that is already open stays what it is.
void UseHeadlessAudio(bool on) { gHeadlessOnly.store(on); }

void SilenceStreams(bool on) { gStreamsSilenced.store(on); }

void SetHeadlessMixCapture(bool on)
{
    // The check comes first because the capture calls are meant for the headless output only.
    if (auto mixer = CurrentMixer(); mixer && mixer->Output().IsHeadless())
        audio_detail::SetHeadlessCapture(mixer->Output(), on);
}

std::vector<int16_t> TakeHeadlessMix()
{
    if (auto mixer = CurrentMixer(); mixer && mixer->Output().IsHeadless())
        return audio_detail::TakeHeadlessCapture(mixer->Output());
    return {};
}

uint32_t GetWaveOutVolume() { return gWaveOutVolume.load(); }

void SetWaveOutVolume(uint32_t value) { gWaveOutVolume.store(value & 0xFFFFu); }

} // namespace plat

// The BASS-like and FMOD-like call sets over the mixer.
#include "platform/audio/MusicLibraries.h"

#include "platform/audio/Audio.h"
#include "platform/files/Files.h"
#include "platform/audio/MusicStreams.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>
#include <vector>

namespace plat {

namespace {

// 0 ... full linear scale to hundredths of a decibel.
int32_t LinearToHundredthsDb(int value, int full)
{
    // The logarithm has no value at zero or below, so silence is answered here before the
    // division.
    if (value <= 0)
        return kVolumeMin;
    if (value >= full)
        return kVolumeMax;
    // Twenty times log10 gives decibels and the further factor of 100 gives hundredths: 50 of 100
    // is 2000 * -0.30103, about -602.06, which the cast cuts to -602.
    double db = 2000.0 * std::log10(double(value) / double(full));
    return std::max(kVolumeMin, static_cast<int32_t>(db));
}

// A channel, sample or song of a library's state, looked up under the state's
// lock. The lock is held for as long as this lives, so a caller keeps it in a
// variable (or one expression) while it uses what was found. False when the
// lookup found nothing.
template <class State, class Item>
class Locked {
public:
    // The lookup runs inside the constructor with the lock already taken. It may return null, and
    // callers must test for that before using -> or *.
    template <class Lookup>
    Locked(State& state, Lookup lookup) : mGuard(state.lock), mItem(lookup(state))
    {
    }

    explicit operator bool() const { return mItem != nullptr; }
    Item* operator->() const { return mItem; }
    Item& operator*() const { return *mItem; }

private:
    // Has to stay declared before mItem: members are initialised in declaration order, so swapping
    // the two would run the lookup without the lock.
    std::lock_guard<std::mutex> mGuard;
    Item* mItem;
};

} // namespace

// --- BASS ----------------------------------------------------------------------

namespace bass {
namespace {

// What one handle stands for. Exactly one of file and module is set, and isModule tells which.
// Both point into the source that stream owns, so they are valid no longer than the stream is.
struct Channel {
    bool isModule = false;
    std::unique_ptr<AudioStream> stream;
    MusicFileSource* file = nullptr;     // owned by the stream; used under its Control
    ModuleSource* module = nullptr;      // likewise
    int volume = 100;
    int pan = 0;
    DWORD frequency = 0;
    DWORD flags = 0;
    // Set by Stop on the channels it pauses, so that Start resumes those and leaves alone the ones
    // paused through ChannelPause. ChannelPlay and ChannelStop clear it.
    bool pausedByStop = false;
};

// Everything below is read and changed with lock held. The volumes and bufferMs are kept here as
// well as pushed to the live channels, so that channels created later start with them.
struct State {
    std::mutex lock;
    std::shared_ptr<AudioDevice> device;
    std::map<DWORD, Channel> channels;
    DWORD nextHandle = 0x10000000;
    int streamVolume = 100;
    int musicVolume = 100;
    DWORD bufferMs = 500;
};

// Never destroyed: a channel may outlive static destruction order otherwise.
State& Bass()
{
    // Initialisation of a local static happens once even when two threads arrive together, so
    // either thread may make the first call.
    static State* state = new State;
    return *state;
}

// Multiplies the channel's own volume by the master volume of its kind: 50 under a master of 80
// gives a gain of 0.4. It must run again whenever either one changes, with the state lock held and
// the stream already created.
void ApplyGain(const State& s, Channel& c)
{
    int global = c.isModule ? s.musicVolume : s.streamVolume;
    c.stream->SetGain(float(c.volume) / 100.0f * float(global) / 100.0f);
}

// Pushes the stored flag bits into the module. The change goes through Control because the module
// belongs to the stream, which may be decoding from it on another thread.
void ApplyModuleFlags(Channel& c)
{
    DWORD flags = c.flags;
    ModuleSource* module = c.module;
    c.stream->Control(
        [module, flags](AudioSource&) {
            module->SetLoop((flags & BASS_SAMPLE_LOOP) != 0);
            module->SetRamping((flags & BASS_MUSIC_RAMP) != 0);
        },
        false);
}

// Call with the lock held. The pointer stays good while other channels come and go, since map
// entries do not move, and dies when its own entry is erased.
Channel* Find(State& s, DWORD handle)
{
    auto it = s.channels.find(handle);
    return it == s.channels.end() ? nullptr : &it->second;
}

// The result can be neither copied nor moved and is built directly in the caller's variable. While
// that variable lives the mutex is held, and since the mutex is not recursive, a second
// LockChannel or lock_guard on this state in the same scope would deadlock.
Locked<State, Channel> LockChannel(DWORD handle)
{
    return Locked<State, Channel>(Bass(), [handle](State& s) { return Find(s, handle); });
}

DWORD Add(State& s, Channel channel)
{
    // Handles count up, and after 0xFFFFFFFF the counter wraps to 0 and is put back to the start
    // value. Zero is therefore not handed out, which matters because the create calls return 0 for
    // failure.
    DWORD handle = s.nextHandle++;
    if (s.nextHandle == 0)
        s.nextHandle = 0x10000000;
    s.channels.emplace(handle, std::move(channel));
    return handle;
}

} // namespace

BOOL Init(int, DWORD, DWORD, WindowHandle, const void*)
{
    State& s = Bass();
    std::lock_guard<std::mutex> guard(s.lock);
    // A repeated Init keeps the open device and the channels on it.
    if (!s.device)
        s.device = OpenAudioDevice();
    return 1;
}

BOOL Free()
{
    State& s = Bass();
    // The contents are swapped into locals under the lock and destroyed at the end of the
    // function, after the inner block has released it, so other callers do not wait for the
    // streams to be torn down. Volumes, buffer length and the handle counter survive into the next
    // Init.
    std::map<DWORD, Channel> channels;
    std::shared_ptr<AudioDevice> device;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        channels.swap(s.channels);
        device.swap(s.device);
    }
    return 1;
}

BOOL Start()
{
    State& s = Bass();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.device)
        return 0;
    // Play(false) continues from where the channel was paused. The flag is cleared afterwards so
    // that a second Start does nothing to it.
    for (auto& [handle, c] : s.channels) {
        if (c.pausedByStop)
            c.stream->Play(false);
        c.pausedByStop = false;
    }
    return 1;
}

BOOL Stop()
{
    State& s = Bass();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.device)
        return 0;
    for (auto& [handle, c] : s.channels) {
        // Channels that are already paused or stopped are not marked, so Start will not wake them.
        // A second Stop in a row finds nothing playing and leaves the earlier marks in place.
        if (c.stream->GetState() == AudioStream::Playing) {
            c.stream->Pause();
            c.pausedByStop = true;
        }
    }
    return 1;
}

BOOL SetConfig(DWORD option, DWORD value)
{
    State& s = Bass();
    std::lock_guard<std::mutex> guard(s.lock);
    switch (option) {
    case BASS_CONFIG_BUFFER:
        // Out-of-range lengths are pulled in, not refused: 3 becomes 10 and 9000 becomes 5000. The
        // kept value also applies to channels created later.
        s.bufferMs = std::clamp<DWORD>(value, 10, 5000);
        for (auto& [handle, c] : s.channels)
            c.stream->SetDecodeAhead(s.bufferMs);
        return 1;
    case BASS_CONFIG_GVOL_STREAM:
    case BASS_CONFIG_GVOL_MUSIC:
        (option == BASS_CONFIG_GVOL_STREAM ? s.streamVolume : s.musicVolume) =
            static_cast<int>(std::min<DWORD>(value, 100));
        // Going over both kinds of channel is harmless: those whose master did not change get the
        // same gain again.
        for (auto& [handle, c] : s.channels)
            ApplyGain(s, c);
        return 1;
    default:
        return 0;
    }
}

// A negative value leaves that master as it is and values over 100 count as 100. The middle
// argument has no effect, as a channel here is either a stream or a module.
BOOL SetGlobalVolumes(int music, int, int streams)
{
    State& s = Bass();
    std::lock_guard<std::mutex> guard(s.lock);
    if (music >= 0)
        s.musicVolume = std::min(music, 100);
    if (streams >= 0)
        s.streamVolume = std::min(streams, 100);
    for (auto& [handle, c] : s.channels)
        ApplyGain(s, c);
    return 1;
}

HSTREAM StreamCreateFile(BOOL fromMemory, const char* file, QWORD, QWORD, DWORD flags)
{
    if (fromMemory || !file)
        return 0;
    State& s = Bass();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.device)
            return 0;
    }
    // Opening and probing the file happens outside the lock.
    std::unique_ptr<MusicFileSource> source = MusicFileSource::Open(file);
    if (!source)
        return 0;
    // SetLoop may be called directly here, without Control, because no stream owns the source yet.
    source->SetLoop((flags & BASS_SAMPLE_LOOP) != 0);
    std::lock_guard<std::mutex> guard(s.lock);
    // The lock was free while the file was being opened, so Free may have closed the device since
    // the first check.
    if (!s.device)
        return 0;
    Channel c;
    // The raw pointer and the rate have to be taken before the source is moved into the stream,
    // which leaves the local pointer empty.
    c.file = source.get();
    c.frequency = source->Rate();
    c.flags = flags;
    c.stream = s.device->CreateStream(std::move(source));
    c.stream->SetDecodeAhead(s.bufferMs);
    ApplyGain(s, c);
    return Add(s, std::move(c));
}

BOOL StreamFree(HSTREAM handle)
{
    auto c = LockChannel(handle);
    if (!c || c->isModule)
        return 0;
    // The variable c still holds the lock, so the map is reached directly. Erasing destroys the
    // stream too, and c must not be dereferenced after this.
    Bass().channels.erase(handle);
    return 1;
}

HMUSIC MusicLoad(BOOL fromMemory, const void* data, QWORD offset, DWORD length, DWORD flags, DWORD)
{
    // The reverse of StreamCreateFile: memory is required here. The caller's block must hold
    // length bytes from offset on while this call runs.
    if (!fromMemory || !data || length == 0 || offset > 0xFFFFFFFFu)
        return 0;
    State& s = Bass();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.device)
            return 0;
    }
    std::unique_ptr<ModuleSource> module =
        ModuleSource::Load(static_cast<const uint8_t*>(data) + offset, length);
    if (!module)
        return 0;
    std::lock_guard<std::mutex> guard(s.lock);
    // Checked again for the same reason as in StreamCreateFile: the module was loaded with the
    // lock released.
    if (!s.device)
        return 0;
    Channel c;
    c.isModule = true;
    c.module = module.get();
    c.frequency = kMixRate;
    c.flags = flags;
    c.stream = s.device->CreateStream(std::move(module));
    c.stream->SetDecodeAhead(s.bufferMs);
    // Both helpers work through c.stream, and this one also through c.module and c.flags, so they
    // come after those are filled in.
    ApplyModuleFlags(c);
    ApplyGain(s, c);
    return Add(s, std::move(c));
}

BOOL MusicFree(HMUSIC handle)
{
    // A stream's handle is refused here, just as StreamFree refuses a module's, although both
    // kinds share one map and one range of handles.
    auto c = LockChannel(handle);
    if (!c || !c->isModule)
        return 0;
    Bass().channels.erase(handle);
    return 1;
}

BOOL MusicSetAttribute(DWORD handle, DWORD attribute, DWORD value)
{
    auto c = LockChannel(handle);
    if (!c || !c->isModule || attribute != BASS_MUSIC_ATTRIB_AMPLIFY)
        return 0;
    // The value is unsigned, so a caller's -1 arrives as 0xFFFFFFFF and ends up as 100.
    int amplify = static_cast<int>(std::min<DWORD>(value, 100));
    ModuleSource* module = c->module;
    c->stream->Control([module, amplify](AudioSource&) { module->SetAmplify(amplify); }, false);
    return 1;
}

DWORD MusicGetOrderPosition(HMUSIC handle)
{
    auto c = LockChannel(handle);
    if (!c || !c->isModule)
        return 0xFFFFFFFFu;
    ModuleSource* module = c->module;
    DWORD position = 0;
    // Order and row are read in one Control call, so they belong to the same moment. The result is
    // captured by reference, which relies on Control having run the function by the time it
    // returns.
    c->stream->Control(
        [module, &position](AudioSource&) {
            // Order 5, row 3 gives 0x00030005. Each half is masked to 16 bits so that the order
            // cannot spill into the row.
            position = DWORD(module->GetOrder() & 0xFFFF) | DWORD(module->GetRow() & 0xFFFF) << 16;
        },
        false);
    return position;
}

BOOL ChannelPlay(DWORD handle, BOOL restart)
{
    auto c = LockChannel(handle);
    if (!c)
        return 0;
    // An explicit play settles the channel's state, so a later Start must not act on an old mark.
    c->pausedByStop = false;
    return c->stream->Play(restart != 0) ? 1 : 0;
}

BOOL ChannelStop(DWORD handle)
{
    auto c = LockChannel(handle);
    if (!c)
        return 0;
    // Without this, a channel paused by Stop and then stopped here would be played again by the
    // next Start.
    c->pausedByStop = false;
    c->stream->Stop();
    return 1;
}

BOOL ChannelPause(DWORD handle)
{
    auto c = LockChannel(handle);
    // Pausing something that is not playing counts as failure. A channel that Stop has paused also
    // ends here and keeps its mark, so Start still resumes it.
    if (!c || c->stream->GetState() != AudioStream::Playing)
        return 0;
    c->stream->Pause();
    return 1;
}

DWORD ChannelIsActive(DWORD handle)
{
    // An unknown or freed handle reads as stopped, so callers can poll it without checking first.
    auto c = LockChannel(handle);
    if (!c)
        return BASS_ACTIVE_STOPPED;
    switch (c->stream->GetState()) {
    case AudioStream::Playing:
        return BASS_ACTIVE_PLAYING;
    case AudioStream::Paused:
        return BASS_ACTIVE_PAUSED;
    default:
        return BASS_ACTIVE_STOPPED;
    }
}

BOOL ChannelSetFlags(DWORD handle, DWORD flags)
{
    auto c = LockChannel(handle);
    if (!c)
        return 0;
    // The new flags replace the old set as a whole: leaving out BASS_SAMPLE_LOOP turns looping
    // off.
    c->flags = flags;
    if (c->isModule) {
        ApplyModuleFlags(*c);
    } else {
        MusicFileSource* file = c->file;
        bool loop = (flags & BASS_SAMPLE_LOOP) != 0;
        c->stream->Control([file, loop](AudioSource&) { file->SetLoop(loop); }, false);
    }
    return 1;
}

BOOL ChannelSetPosition(DWORD handle, QWORD position)
{
    auto c = LockChannel(handle);
    if (!c)
        return 0;
    bool ok = false;
    if (c->isModule) {
        uint32_t low = static_cast<uint32_t>(position);
        // Without the marker in the top bit the value is no order and row position and is refused
        // before the module is touched.
        if ((low & 0x80000000u) == 0)
            return 0;
        int order = static_cast<int>(low & 0xFFFF);
        // The mask drops the marker bit: 0x80030005 gives order 5 and row 3.
        int row = static_cast<int>((low >> 16) & 0x7FFF);
        ModuleSource* module = c->module;
        c->stream->Control([&ok, module, order, row](AudioSource&) { ok = module->SetPosition(order, row); }, true);
    } else {
        MusicFileSource* file = c->file;
        // A byte offset becomes a frame number by dividing by two bytes per channel. In stereo,
        // 176400 / 4 is frame 44100, and an offset inside a frame rounds down to its start.
        uint64_t frame = position / (uint64_t(file->Channels()) * 2);
        c->stream->Control([&ok, file, frame](AudioSource&) { ok = file->SeekFrame(frame); }, true);
    }
    return ok ? 1 : 0;
}

BOOL ChannelSetAttributes(DWORD handle, int frequency, int volume, int pan)
{
    auto c = LockChannel(handle);
    if (!c)
        return 0;
    // Zero and negative rates leave the stored one alone. The three values are handled separately,
    // so one that is skipped does not stop the others, and the call still returns 1.
    if (frequency > 0)
        c->frequency = static_cast<DWORD>(frequency);
    if (volume >= 0) {
        c->volume = std::min(volume, 100);
        ApplyGain(Bass(), *c);
    }
    if (pan >= -100 && pan <= 100)
        c->pan = pan;
    return 1;
}

BOOL ChannelGetAttributes(DWORD handle, DWORD* frequency, DWORD* volume, int* pan)
{
    auto c = LockChannel(handle);
    if (!c)
        return 0;
    if (frequency)
        *frequency = c->frequency;
    // This is the channel's own volume, without the master volume that ApplyGain multiplies in.
    if (volume)
        *volume = static_cast<DWORD>(c->volume);
    if (pan)
        *pan = c->pan;
    return 1;
}

} // namespace bass

// --- FMOD ----------------------------------------------------------------------

namespace fmod {

// The buffer here holds the sound data and is not played itself: PlaySound plays duplicates of it.
// Frequency, volume and pan are the settings each new voice starts with, volume on a scale of 0 to
// 255.
struct Sample {
    std::unique_ptr<SoundBuffer> buffer;
    unsigned mode = 0;
    int frequency = 44100;
    int volume = 255;
    int pan = 128;
    int priority = 255;
    uint32_t frames = 0;
};

struct Module {
    std::unique_ptr<AudioStream> stream;
    ModuleSource* source = nullptr;   // owned by the stream
};

namespace {

// One numbered channel. It is free when voice is empty, and sample then is null too. The sample
// pointer does not own, so Sample_Free has to clear the slots that refer to it.
struct Slot {
    Sample* sample = nullptr;
    std::unique_ptr<SoundBuffer> voice;
    // Remembered because Play needs it again when a paused voice is resumed.
    bool looping = false;
    // A paused voice is a stopped buffer and looks like one that has ended, so this flag is what
    // tells the two apart.
    bool paused = false;
};

struct State {
    std::mutex lock;
    std::shared_ptr<AudioDevice> device;
    std::vector<Slot> channels;
    // The key is the object's own address, which is also what the caller holds. A pointer passed
    // in can thus be looked up before it is followed.
    std::map<Sample*, std::unique_ptr<Sample>> samples;
    std::map<Module*, std::unique_ptr<Module>> modules;
};

State& Fmod()
{
    static State* state = new State;
    return *state;
}

// Compares addresses without following them, so null or a freed sample gives null. Needs the lock
// held.
Sample* Valid(State& s, Sample* sample) { return s.samples.count(sample) ? sample : nullptr; }
Module* Valid(State& s, Module* module) { return s.modules.count(module) ? module : nullptr; }

Slot* ChannelSlot(State& s, int channel)
{
    // The sign is tested before the cast, which would turn -1 into a huge index. Before Init the
    // list is empty and every number is refused.
    if (channel < 0 || size_t(channel) >= s.channels.size())
        return nullptr;
    return &s.channels[size_t(channel)];
}

// The channel's slot when it holds a voice.
Locked<State, Slot> LockVoice(int channel)
{
    return Locked<State, Slot>(Fmod(), [channel](State& s) {
        Slot* slot = ChannelSlot(s, channel);
        return slot && slot->voice ? slot : nullptr;
    });
}

Locked<State, Sample> LockSample(Sample* sample)
{
    return Locked<State, Sample>(Fmod(), [sample](State& s) { return Valid(s, sample); });
}

Locked<State, Module> LockModule(Module* module)
{
    return Locked<State, Module>(Fmod(), [module](State& s) { return Valid(s, module); });
}

// FMOD pans 0 (left) ... 128 (middle) ... 255 (right).
int32_t PanToHundredthsDb(int pan)
{
    int centred = std::clamp(pan, 0, 255) - 128;
    if (centred == 0)
        return 0;
    // There are 128 steps to the left of the middle but 127 to the right, so each side has its own
    // divisor and both ends reach a share of exactly 1.
    double share = double(std::abs(centred)) / (centred < 0 ? 128.0 : 127.0);
    // The share is scaled to 10000 to keep fine steps in an integer. Pan 64 has a share of 0.5, so
    // 5000 of 10000 cuts the right side by 602; pan 0 gives kVolumeMin and pan 255 its negative.
    int32_t cut = LinearToHundredthsDb(static_cast<int>(std::lround((1.0 - share) * 10000.0)), 10000);
    // Towards the left the right channel is cut (a negative pan), and the
    // other way round.
    return centred < 0 ? cut : -cut;
}

// Creates the buffer and describes it, but neither fills it nor adds it to the state; that is left
// to the two callers. Call it with the lock held, and with at least one channel and 8 bits, as the
// frame count divides by them.
std::unique_ptr<Sample> MakeSample(State& s, uint16_t channels, uint16_t bits, uint32_t rate, uint32_t bytes,
                                   unsigned loopMode)
{
    if (!s.device)
        return nullptr;
    auto sample = std::make_unique<Sample>();
    sample->buffer = s.device->CreateSoundBuffer(MakePcmFormat(channels, rate, bits), bytes);
    if (!sample->buffer)
        return nullptr;
    sample->mode = (bits == 8 ? FSOUND_8BITS | FSOUND_UNSIGNED : FSOUND_16BITS | FSOUND_SIGNED) |
                   (channels == 1 ? FSOUND_MONO : FSOUND_STEREO) | loopMode;
    sample->frequency = static_cast<int>(rate);
    // For 16-bit stereo the divisor is 2 * 16 / 8 = 4, so 176400 bytes are 44100 frames.
    sample->frames = bytes / (uint32_t(channels) * bits / 8);
    return sample;
}

} // namespace

bool SetBufferSize(int ms) { return ms > 0; }

bool SetHWND(WindowHandle) { return true; }

bool Init(int, int maxChannels, unsigned)
{
    if (maxChannels < 1 || maxChannels > 1024)
        return false;
    State& s = Fmod();
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.device)
        s.device = OpenAudioDevice();
    // Clearing first empties the slots. A resize alone would keep the old voices in the slots that
    // remain. Samples and songs loaded earlier stay valid.
    s.channels.clear();
    s.channels.resize(size_t(maxChannels));
    return true;
}

void Close()
{
    State& s = Fmod();
    // As in bass::Free, the locals outlive the lock and are destroyed after it is released. From
    // the swap on, sample and song pointers still held by callers fail the lookup.
    std::vector<Slot> channels;
    std::map<Sample*, std::unique_ptr<Sample>> samples;
    std::map<Module*, std::unique_ptr<Module>> modules;
    std::shared_ptr<AudioDevice> device;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        channels.swap(s.channels);
        samples.swap(s.samples);
        modules.swap(s.modules);
        device.swap(s.device);
    }
}

Sample* Sample_Load(int index, const char* name, unsigned, int)
{
    if (index != FSOUND_FREE || !name)
        return nullptr;
    State& s = Fmod();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.device)
            return nullptr;
    }
    // Decoding a long file must not hold up the channels.
    PcmData pcm;
    if (!DecodeSoundFile(name, pcm))
        return nullptr;
    std::lock_guard<std::mutex> guard(s.lock);
    // MakeSample checks the device itself, which covers a Close that ran while the file was being
    // decoded.
    auto sample = MakeSample(s, pcm.channels, pcm.bits, pcm.rate, static_cast<uint32_t>(pcm.bytes.size()),
                             FSOUND_LOOP_OFF);
    if (!sample)
        return nullptr;
    void* first = nullptr;
    uint32_t firstBytes = 0;
    // A lock over the whole buffer from offset 0 has no part that wraps round, so no second region
    // is asked for.
    if (!sample->buffer->Lock(0, sample->buffer->GetSize(), &first, &firstBytes, nullptr, nullptr))
        return nullptr;
    std::copy(pcm.bytes.begin(), pcm.bytes.begin() + firstBytes, static_cast<uint8_t*>(first));
    sample->buffer->Unlock(first, firstBytes, nullptr, 0);
    // Taken before the move, since the same address serves as key, as handle and as return value.
    Sample* raw = sample.get();
    s.samples.emplace(raw, std::move(sample));
    return raw;
}

Sample* Sample_Alloc(int index, int length, unsigned mode, int frequency, int volume, int pan, int priority)
{
    if (index != FSOUND_FREE || length <= 0 || frequency < int(kFrequencyMin) || frequency > int(kFrequencyMax))
        return nullptr;
    uint16_t channels = (mode & FSOUND_STEREO) ? 2 : 1;
    uint16_t bits = (mode & FSOUND_8BITS) ? 8 : 16;
    // Worked out in 64 bits: the largest length in 16-bit stereo needs over 8 billion bytes, which
    // 32 bits would wrap to a small number that passes the limit below.
    uint64_t bytes = uint64_t(length) * channels * bits / 8;
    if (bytes > kBufferSizeMax)
        return nullptr;
    State& s = Fmod();
    std::lock_guard<std::mutex> guard(s.lock);
    auto sample = MakeSample(s, channels, bits, uint32_t(frequency), uint32_t(bytes), 0);
    if (!sample)
        return nullptr;
    // The caller's mode is kept as given, so a copy of another sample's mode
    // compares equal to it.
    sample->mode = mode;
    sample->volume = std::clamp(volume, 0, 255);
    sample->pan = std::clamp(pan, 0, 255);
    sample->priority = priority;
    Sample* raw = sample.get();
    s.samples.emplace(raw, std::move(sample));
    return raw;
}

void Sample_Free(Sample* sample)
{
    State& s = Fmod();
    // Declared before voices, so it is destroyed after them: the playing duplicates go first, then
    // the sample's own buffer, and both after the lock is released.
    std::unique_ptr<Sample> owned;
    std::vector<std::unique_ptr<SoundBuffer>> voices;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        auto it = s.samples.find(sample);
        if (it == s.samples.end())
            return;
        for (Slot& slot : s.channels) {
            if (slot.sample == sample) {
                voices.push_back(std::move(slot.voice));
                slot = Slot{};
            }
        }
        owned = std::move(it->second);
        s.samples.erase(it);
    }
}

bool Sample_Lock(Sample* sample, int offset, int length, void** first, void** second, unsigned* firstBytes,
                 unsigned* secondBytes)
{
    // Keeps the sample from being freed during this call only. The caller writes through the
    // returned pointers later, without this lock, and must not free the sample before
    // Sample_Unlock.
    auto held = LockSample(sample);
    if (!held || offset < 0 || length <= 0)
        return false;
    uint32_t a = 0;
    uint32_t b = 0;
    bool ok = sample->buffer->Lock(uint32_t(offset), uint32_t(length), first, &a, second, &b);
    if (firstBytes)
        *firstBytes = a;
    if (secondBytes)
        *secondBytes = b;
    return ok;
}

bool Sample_Unlock(Sample* sample, void* first, void* second, unsigned firstBytes, unsigned secondBytes)
{
    auto held = LockSample(sample);
    if (!held)
        return false;
    return sample->buffer->Unlock(first, firstBytes, second, secondBytes);
}

bool Sample_SetLoopPoints(Sample* sample, int start, int end)
{
    auto held = LockSample(sample);
    if (!held || start < 0 || end < start || uint32_t(end) >= sample->frames)
        return false;
    // The end is inclusive here and exclusive in the buffer, hence the + 1. With 100 frames, 0 to
    // 99 becomes 0 to 100, and an end of 100 has been refused above.
    return sample->buffer->SetLoopPoints(uint32_t(start), uint32_t(end) + 1);
}

unsigned Sample_GetLength(Sample* sample)
{
    // The temporary lives to the end of the full expression, so the frame count is still read
    // under the lock.
    return LockSample(sample) ? sample->frames : 0;
}

bool Sample_GetDefaults(Sample* sample, int* frequency, int* volume, int* pan, int* priority)
{
    auto held = LockSample(sample);
    if (!held)
        return false;
    if (frequency)
        *frequency = sample->frequency;
    if (volume)
        *volume = sample->volume;
    if (pan)
        *pan = sample->pan;
    if (priority)
        *priority = sample->priority;
    return true;
}

unsigned Sample_GetMode(Sample* sample)
{
    return LockSample(sample) ? sample->mode : 0;
}

int PlaySound(int channel, Sample* sample)
{
    State& s = Fmod();
    // Declared before the guard so that the replaced voice is destroyed after the lock is
    // released.
    std::unique_ptr<SoundBuffer> old;
    std::lock_guard<std::mutex> guard(s.lock);
    if (!s.device || !Valid(s, sample))
        return -1;
    if (channel == FSOUND_FREE) {
        for (size_t i = 0; i < s.channels.size(); ++i) {
            Slot& slot = s.channels[i];
            // A paused voice is not playing either, but its channel is taken. When no slot is
            // free, channel stays at FSOUND_FREE, which is -1, and ChannelSlot refuses it below.
            if (!slot.voice || (!slot.paused && (slot.voice->GetStatus() & kStatusPlaying) == 0)) {
                channel = static_cast<int>(i);
                break;
            }
        }
    }
    Slot* slot = ChannelSlot(s, channel);
    if (!slot)
        return -1;
    // The channel is emptied before the new voice is made, so if duplicating fails the old sound
    // is gone and the slot is free.
    old = std::move(slot->voice);
    if (old)
        old->Stop();
    *slot = Slot{};
    std::unique_ptr<SoundBuffer> voice = s.device->DuplicateSoundBuffer(*sample->buffer);
    if (!voice)
        return -1;
    // Rate, volume and pan are set before Play, so the first frames mixed already have them.
    voice->SetFrequency(uint32_t(sample->frequency));
    voice->SetVolume(LinearToHundredthsDb(sample->volume, 255));
    voice->SetPan(PanToHundredthsDb(sample->pan));
    slot->sample = sample;
    slot->looping = (sample->mode & FSOUND_LOOP_NORMAL) != 0;
    voice->Play(slot->looping);
    slot->voice = std::move(voice);
    return channel;
}

bool StopSound(int channel)
{
    std::unique_ptr<SoundBuffer> voice;   // let go of after the lock
    auto slot = LockVoice(channel);
    if (!slot)
        return false;
    // The local voice is declared ahead of slot, and locals are destroyed in reverse order; that
    // is what puts the buffer's release after the unlock.
    voice = std::move(slot->voice);
    voice->Stop();
    *slot = Slot{};
    return true;
}

bool SetVolume(int channel, int volume)
{
    auto slot = LockVoice(channel);
    if (!slot)
        return false;
    // Changes this voice only. The sample's default volume stays, and the next PlaySound starts
    // from it.
    return slot->voice->SetVolume(LinearToHundredthsDb(std::clamp(volume, 0, 255), 255));
}

bool SetPaused(int channel, bool paused)
{
    auto slot = LockVoice(channel);
    if (!slot)
        return false;
    // A voice that has already ended is not marked as paused, so unpausing it later does not start
    // it again.
    if (paused && !slot->paused && (slot->voice->GetStatus() & kStatusPlaying)) {
        slot->voice->Stop();
        slot->paused = true;
    } else if (!paused && slot->paused) {
        slot->voice->Play(slot->looping);
        slot->paused = false;
    }
    return true;
}

bool SetLoopMode(int channel, unsigned mode)
{
    auto slot = LockVoice(channel);
    if (!slot)
        return false;
    slot->looping = (mode & FSOUND_LOOP_NORMAL) != 0;
    // A playing voice is given the new mode by calling Play again. A paused one takes it from the
    // slot when it is resumed, and an ended one is not restarted.
    if (!slot->paused && (slot->voice->GetStatus() & kStatusPlaying))
        slot->voice->Play(slot->looping);
    return true;
}

bool IsPlaying(int channel)
{
    auto slot = LockVoice(channel);
    if (!slot)
        return false;
    // A paused sound counts as playing, so a caller waiting for the end does not take a pause for
    // it.
    return slot->paused || (slot->voice->GetStatus() & kStatusPlaying) != 0;
}

Module* Music_LoadSong(const char* name)
{
    if (!name)
        return nullptr;
    State& s = Fmod();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.device)
            return nullptr;
    }
    std::vector<uint8_t> data;
    if (!ReadWholeFile(name, data))
        return nullptr;
    std::unique_ptr<ModuleSource> source = ModuleSource::Load(data.data(), data.size());
    if (!source)
        return nullptr;
    // Songs loop until told otherwise.
    source->SetLoop(true);
    std::lock_guard<std::mutex> guard(s.lock);
    // The file was read and parsed without the lock, so Close may have run in between.
    if (!s.device)
        return nullptr;
    auto module = std::make_unique<Module>();
    module->source = source.get();
    module->stream = s.device->CreateStream(std::move(source));
    Module* raw = module.get();
    s.modules.emplace(raw, std::move(module));
    return raw;
}

bool Music_FreeSong(Module* module)
{
    State& s = Fmod();
    // Declared before the guard, so the stream is destroyed once the lock is free.
    std::unique_ptr<Module> owned;
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.modules.find(module);
    if (it == s.modules.end())
        return false;
    owned = std::move(it->second);
    s.modules.erase(it);
    return true;
}

bool Music_PlaySong(Module* module)
{
    // The lock's temporary lasts for the whole expression, so Play also runs under it, and &&
    // skips Play for an unknown song.
    return LockModule(module) && module->stream->Play(true);
}

bool Music_StopSong(Module* module)
{
    auto held = LockModule(module);
    if (!held)
        return false;
    module->stream->Stop();
    return true;
}

bool Music_SetLooping(Module* module, bool loop)
{
    auto held = LockModule(module);
    if (!held)
        return false;
    ModuleSource* source = module->source;
    module->stream->Control([source, loop](AudioSource&) { source->SetLoop(loop); }, false);
    return true;
}

bool Music_SetOrder(Module* module, int order)
{
    auto held = LockModule(module);
    if (!held)
        return false;
    bool ok = false;
    ModuleSource* source = module->source;
    // Starts at row 0 of the given order. The result tells whether the module accepted the
    // position.
    module->stream->Control([&ok, source, order](AudioSource&) { ok = source->SetPosition(order, 0); }, true);
    return ok;
}

bool Music_SetPaused(Module* module, bool paused)
{
    auto held = LockModule(module);
    if (!held)
        return false;
    if (paused)
        module->stream->Pause();
    else if (module->stream->GetState() == AudioStream::Paused)
        module->stream->Play(false);
    return true;
}

bool Music_SetMasterVolume(Module* module, int volume)
{
    auto held = LockModule(module);
    if (!held)
        return false;
    // A plain linear factor, 128 giving 0.5, unlike channel volumes, which are turned into
    // decibels.
    module->stream->SetGain(float(std::clamp(volume, 0, 256)) / 256.0f);
    return true;
}

bool Music_IsPlaying(Module* module)
{
    // A paused song also counts as playing, as with IsPlaying for channels.
    return LockModule(module) && module->stream->GetState() != AudioStream::Stopped;
}

} // namespace fmod

} // namespace plat

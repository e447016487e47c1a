/*
 * Decodes sound files into platform sound buffers held in slots numbered by sound id, and plays
 * them through instances that work on duplicates of those buffers. LoadSound looks first for a
 * cached wave, then a plain wave, then a compressed source, and stores what it decoded as a wave
 * so that the next load can skip the decoder. CreateInstance finds a free instance slot,
 * duplicates the sound's buffer and copies in the sound's base volume and pan; the audible level
 * is the product of instance, base and master volume. The manager and its callers share ownership
 * of instances, so teardown detaches each one before the buffers and the device go. The base class
 * at the top does the same calls silently.
 */
#include "media/sound/SoundManager.h"

#include "core/files/Folders.h"
#include "base/Paths.h"
#include "base/Strings.h"
#include "media/sound/CacheFile.h"
#include "media/sound/FModInstance.h"
#include "media/archive/PakInterface.h"
#include "platform/audio/Audio.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <vector>

namespace Zest {

namespace {

using namespace cachefile;


// Ids index fixed arrays directly, so an id from a caller has to pass this check before it reaches
// one.
bool ValidId(int id) { return id >= 0 && id < SoundManager::kMaxSounds; }

// Closes a Pak handle on every way out of a reader.
class PakFile {
public:
    explicit PakFile(const std::string& name) : mHandle(PakOpen(name)) {}
    ~PakFile() { Close(); }
    PakFile(const PakFile&) = delete;
    PakFile& operator=(const PakFile&) = delete;

    explicit operator bool() const { return mHandle != nullptr; }
    PakFileHandle* Get() const { return mHandle; }
    // Hands the handle over without closing it. LoadOGGSound needs this once the Vorbis stream has
    // taken over the closing; otherwise the handle would be closed twice.
    PakFileHandle* Take()
    {
        PakFileHandle* h = mHandle;
        mHandle = nullptr;
        return h;
    }
    void Close()
    {
        if (mHandle)
            PakClose(mHandle);
        mHandle = nullptr;
    }
    // The file's length, or -1 when it cannot be told.
    int64_t Size()
    {
        // The length is found by seeking to the end and reading the position. The file is then
        // rewound, so a successful call leaves it at its start. The handle must not be null.
        if (PakSeek(mHandle, 0, 2) != 0)
            return -1;
        int end = PakTell(mHandle);
        if (end < 0 || PakSeek(mHandle, 0, 0) != 0)
            return -1;
        return end;
    }
    // Reads at an absolute position, so callers need not track where the last read ended. A short
    // read counts as failure, and a position beyond the 32-bit range of PakSeek is refused instead
    // of being cut down.
    bool ReadAt(int64_t pos, void* buffer, size_t bytes)
    {
        if (pos < 0 || pos > INT32_MAX || PakSeek(mHandle, static_cast<int32_t>(pos), 0) != 0)
            return false;
        return PakRead(buffer, 1, bytes, mHandle) == bytes;
    }

private:
    PakFileHandle* mHandle;
};

// These readers build values byte by byte, so the result depends neither on the host's byte order
// nor on the alignment of the pointer. Bytes 0x22 0x56 give 0x5622, which is 22050.
uint16_t Get16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t Get32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}
// The .au header stores its numbers with the highest byte first, unlike RIFF.
uint32_t Get32BigEndian(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | uint32_t(p[3]);
}





// Converts seconds since 1970 into 100-nanosecond ticks since 1601, split into two 32-bit halves.
// For example, second 0 becomes 116444736000000000 ticks, high half 0x019DB1DE and low half
// 0xD53E8000.
PakFileTime ToFileTime(const plat::FileTime& time)
{
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    int64_t ticks = 0;
    // Times at or before 1601, or so late that the multiplication would overflow 64 bits, keep the
    // value 0.
    if (time.seconds > -kSecondsFrom1601To1970 && time.seconds < INT64_MAX / 10000000 - kSecondsFrom1601To1970)
        ticks = (time.seconds + kSecondsFrom1601To1970) * 10000000 + time.nanoseconds / 100;
    PakFileTime out;
    out.mLow = static_cast<uint32_t>(static_cast<uint64_t>(ticks));
    out.mHigh = static_cast<uint32_t>(static_cast<uint64_t>(ticks) >> 32);
    return out;
}

// The last-write time of a sound's source as the archive layer would open
// it: the archive entry's stored time when the archive holds the name, else
// the plain file's; 0 when there is neither. Nothing is opened: a listing
// or a status lookup only.
PakFileTime SourceFileTime(const std::string& name)
{
    if (PakInterface* layer = FindPakInterface()) {
        PakFindFileData data;
        // The shortest key that begins with the name comes first: the name
        // itself, when the archive holds it.
        PakFindHandle search = layer->FindFirst(name + "*", &data);
        if (search != kPakInvalidFind) {
            // The search pattern ends in a wildcard, so the first hit may be a longer name:
            // looking for "boom.ogg" can find "boom.ogg.bak". Comparing the last path part rejects
            // such a hit, and the plain file is then asked instead.
            size_t slash = name.find_last_of("/\\");
            std::string last = slash == std::string::npos ? name : name.substr(slash + 1);
            bool archived = data.mAttributes == 0 && EqualsNoCase(data.mFileName, last);
            // The search is closed before the result is judged, so neither outcome leaves it open.
            layer->FindClose(search);
            if (archived)
                return data.mLastWriteTime;
        }
    }
    plat::FileTime time;
    if (plat::FileExists(name) && plat::GetModifiedTime(name, time))
        return ToFileTime(time);
    return PakFileTime{};
}

// 8-bit mu-law to 16-bit linear. The loudest code (0x80 and 0x00) follows
// the formula of its neighbours.
int16_t MuLawToLinear(uint8_t b)
{
    // Setting the top bit folds both signs onto one magnitude; the real bit picks the sign at the
    // end. Each branch covers sixteen codes, and the step doubles from branch to branch towards
    // the loud end. Code 0xFF gives 510 - 510 = 0, while 0x80 gives 40672 - 32768 = 7904, times 4
    // = 31616, and 0x00 gives -31616.
    int v = b | 0x80;
    int m;
    if (v > 239)
        m = 510 - 2 * v;
    else if (v > 223)
        m = 988 - 4 * v;
    else if (v > 207)
        m = 1880 - 8 * v;
    else if (v > 191)
        m = (221 - v) * 16;
    else if (v > 175)
        m = (206 - v) * 32;
    else if (v > 159)
        m = 12192 - 64 * v;
    else if (v > 143)
        m = 22368 - 128 * v;
    else
        m = 40672 - 256 * v;
    return static_cast<int16_t>((b & 0x80) ? 4 * m : -4 * m);
}

// The Ogg reader's file calls, over the archive layer.
size_t OggRead(void* ptr, size_t size, size_t count, void* source)
{
    return PakRead(ptr, size, count, static_cast<PakFileHandle*>(source));
}
int OggSeek(void* source, ogg_int64_t offset, int whence)
{
    // The archive layer seeks with 32-bit offsets. A wider one is reported as a failed seek, since
    // truncating it would land the decoder at a wrong place.
    if (!source || offset < INT32_MIN || offset > INT32_MAX)
        return -1;
    return PakSeek(static_cast<PakFileHandle*>(source), static_cast<int32_t>(offset), whence);
}
// ov_clear ends up here, so clearing the stream also closes the archive file.
int OggClose(void* source) { return PakClose(static_cast<PakFileHandle*>(source)); }
long OggTell(void* source) { return PakTell(static_cast<PakFileHandle*>(source)); }

// Locks a whole buffer and unlocks it on every way out.
class BufferLock {
public:
    // The lock covers the buffer from offset 0 over its full size, so one region is enough and the
    // second region's pointers are passed as null.
    explicit BufferLock(plat::SoundBuffer& buffer) : mBuffer(buffer)
    {
        mLocked = mBuffer.Lock(0, mBuffer.GetSize(), &mData, &mBytes, nullptr, nullptr);
    }
    ~BufferLock() { Unlock(); }
    BufferLock(const BufferLock&) = delete;
    BufferLock& operator=(const BufferLock&) = delete;

    bool IsLocked() const { return mLocked; }
    uint8_t* Data() const { return static_cast<uint8_t*>(mData); }
    uint32_t Bytes() const { return mBytes; }
    // Returns false when nothing is locked, so the destructor may call it again after an explicit
    // Unlock. Callers that need to know whether the data was accepted call it themselves, because
    // the destructor drops the result.
    bool Unlock()
    {
        if (!mLocked)
            return false;
        mLocked = false;
        return mBuffer.Unlock(mData, mBytes, nullptr, 0);
    }

private:
    // Only a reference: while the lock is held, the buffer must not be destroyed. The loaders
    // close the lock's scope before they reset a slot for that reason.
    plat::SoundBuffer& mBuffer;
    void* mData = nullptr;
    uint32_t mBytes = 0;
    bool mLocked = false;
};

} // namespace

// Maps a linear volume to the logarithmic level the buffers take. Volume 1 gives x = 10 and level
// 0; 0.5 gives x = 5.5 and -605; 0 gives -2333, which lies below the -2000 cut and becomes full
// silence. The cut is reached at a volume of about 0.043.
int VolumeToDB(double volume)
{
    double x = 9.0 * volume + 1.0;
    // Written as a negation so that NaN also takes this branch, along with volumes too negative
    // for a logarithm.
    if (!(x > 0.0))
        return plat::kVolumeMin;
    double db = (std::log10(x) - 1.0) * 2333.0;
    // Converting a double that does not fit an int is undefined, so huge volumes are capped before
    // the cast.
    if (db >= double(INT_MAX))
        return INT_MAX;
    int result = static_cast<int>(db);
    return result < -2000 ? plat::kVolumeMin : result;
}

// --- The silent manager ------------------------------------------------------------

SoundManager::SoundManager(plat::WindowHandle window, bool useFMOD) : mWindow(window), mUseFMOD(useFMOD) {}

SoundManager::~SoundManager() = default;

// Without sound, loads fail, ids come back as -1 and no instance is made. Callers must therefore
// cope with a null instance. The master volume is still remembered.
bool SoundManager::IsInitialized() { return false; }
int SoundManager::LoadSoundFile(const std::string&) { return -1; }
bool SoundManager::LoadSound(int, const std::string&) { return false; }
void SoundManager::ReleaseSound(int) {}
void SoundManager::SetVolume(double volume) { mMasterVolume = volume; }
bool SoundManager::SetBaseVolume(int, double) { return false; }
bool SoundManager::SetBasePan(int, int) { return false; }
std::shared_ptr<SoundInstance> SoundManager::CreateInstance(int) { return nullptr; }
void SoundManager::ReleaseAllSounds() {}
void SoundManager::ReleaseAllInstances() {}
int SoundManager::GetFreeSoundId() { return -1; }
int SoundManager::GetNumSounds() { return 0; }

// The system level runs from 0 to 65535 and is scaled to 0 ... 1.
double SoundManager::GetSystemVolume() { return double(plat::GetWaveOutVolume()) / 65535.0; }

void SoundManager::SetSystemVolume(double volume)
{
    // The negated test sends NaN to 0 as well. With the upper cap below, the product stays within
    // 0 ... 65535 and the cast is well defined; 0.5 becomes 32767.
    if (!(volume > 0.0))
        volume = 0.0;
    plat::SetWaveOutVolume(static_cast<uint32_t>(std::min(volume, 1.0) * 65535.0));
}

void SoundManager::SetCooperativeWindow(plat::WindowHandle window, bool)
{
    mWindow = window;
}

// --- Instances -------------------------------------------------------------------

DSoundInstance::DSoundInstance(plat::SoundBuffer* source, DSoundManager* manager) : mManager(manager)
{
    // With no source or no device the instance simply has no buffer. That is not a failure: its
    // calls keep their state and make no sound.
    if (source && manager && manager->mDirectSound) {
        mBuffer = manager->mDirectSound->DuplicateSoundBuffer(*source);
        if (!mBuffer) {
            // A constructor has no return value, so the failure is left in a flag that
            // CreateInstance reads through HasFailed.
            mFailed = true;
            return;
        }
        // The unshifted rate is kept because AdjustPitch computes from it each time, so repeated
        // pitch changes do not add up.
        mBaseFrequency = mBuffer->GetFrequency();
    }
    ApplyVolume();
}

DSoundInstance::~DSoundInstance() = default;

void DSoundInstance::ApplyVolume()
{
    // Also covers an instance that was detached: it has lost both its buffer and its manager but
    // may still be held by a caller.
    if (!mBuffer || !mManager)
        return;
    // The three volumes are multiplied while still linear and converted once. A change to any of
    // them means running this again, which is why the manager's SetVolume visits its instances.
    mBuffer->SetVolume(VolumeToDB(mVolume * mBaseVolume * mManager->mMasterVolume));
}

void DSoundInstance::ApplyPan()
{
    if (!mBuffer)
        return;
    mBuffer->SetPan(mPan + mBasePan);
}

// Silences the instance and marks it as done. The slot is given back later, when the manager's
// sweep finds the mark.
void DSoundInstance::Release()
{
    Stop();
    mReleased = true;
}

// Cuts the instance off from a manager that is dropping it. Release comes first because stopping
// needs the buffer. Afterwards a caller's remaining pointer is still valid, and its calls find no
// buffer and do nothing audible.
void DSoundInstance::Detach()
{
    Release();
    mBuffer.reset();
    mManager = nullptr;
}

void DSoundInstance::SetBaseVolume(double volume)
{
    mBaseVolume = volume;
    ApplyVolume();
}

void DSoundInstance::SetBasePan(int pan)
{
    mBasePan = pan;
    ApplyPan();
}

void DSoundInstance::AdjustPitch(double semitones)
{
    if (!mBuffer)
        return;
    // The factor is the twelfth root of two, one semitone. Twelve semitones double the rate, so
    // 22050 Hz goes to about 44100 Hz, and -12 halves it.
    double hz = double(mBaseFrequency) * std::pow(1.0594630943592953, semitones);
    // Clamping lets NaN through, and casting it to an integer is undefined, so it is dropped here
    // and the pitch stays as it was.
    if (std::isnan(hz))
        return;
    hz = std::clamp(hz, double(plat::kFrequencyMin), double(plat::kFrequencyMax));
    mBuffer->SetFrequency(static_cast<uint32_t>(hz));
}

void DSoundInstance::SetVolume(double volume)
{
    mVolume = volume;
    ApplyVolume();
}

void DSoundInstance::SetPan(int pan)
{
    mPan = pan;
    ApplyPan();
}

bool DSoundInstance::Play(bool looping, bool releaseWhenFinished)
{
    // Rewinds a sound that is still playing, so Play always starts from the beginning. Stop also
    // clears the release flag, so the flag has to be set after this call.
    Stop();
    mHasPlayed = true;
    mReleaseWhenFinished = releaseWhenFinished;
    if (!mBuffer)
        return false;
    return mBuffer->Play(looping);
}

// Clears the release flag too: an instance stopped by hand is not reclaimed by the sweep and keeps
// its slot until Release is called or the manager drops it.
void DSoundInstance::Stop()
{
    if (mBuffer) {
        mBuffer->Stop();
        mBuffer->SetCurrentPosition(0);
    }
    mReleaseWhenFinished = false;
}

bool DSoundInstance::IsPlaying()
{
    return mHasPlayed && mBuffer && (mBuffer->GetStatus() & plat::kStatusPlaying) != 0;
}

// More than a query: an instance started with releaseWhenFinished is released here, the first time
// someone asks after its playback has ended. Without a buffer it counts as finished at once.
bool DSoundInstance::IsReleased()
{
    if (!mReleased && mReleaseWhenFinished && mHasPlayed && !IsPlaying())
        Release();
    return mReleased;
}

// --- The manager -------------------------------------------------------------------

DSoundManager::DSoundManager(plat::WindowHandle window, bool useFMOD) : SoundManager(window, useFMOD)
{
    mBaseVolumes.fill(1.0);
    // Without a window no device is opened. Loads then report success without data, and instances
    // are made without buffers.
    if (!window)
        return;
    // The output falls back to the headless device, so this never fails.
    mDirectSound = plat::OpenAudioDevice();
    if (mDirectSound && mUseFMOD) {
        mFMod = GetFModInstance();
        // The window and buffer length are settings for the start of the output, so they are given
        // before FSOUND_Init.
        mFMod->FSOUND_SetHWND(window);
        mFMod->FSOUND_SetBufferSize(200);
        mFMod->FSOUND_Init(44100, 64, 2);
    }
}

// The order matters. Instances are detached first, while the manager they point to is still whole,
// then the source buffers go, then FMOD is closed and the device released. The FMOD instance
// itself is let go last, after the final call through it.
DSoundManager::~DSoundManager()
{
    ReleaseAllInstances();
    ReleaseAllSounds();
    if (mDirectSound) {
        if (mFMod)
            mFMod->FSOUND_Close();
        mDirectSound.reset();
        if (mFMod)
            ReleaseFModInstance();
        mFMod = nullptr;
    }
}

bool DSoundManager::IsInitialized() { return mDirectSound != nullptr; }

int DSoundManager::LoadSoundFile(const std::string& name)
{
    // Slots never filled have an empty name, so an empty name would match the first of them; it is
    // not looked up.
    if (!name.empty())
        for (int id = 0; id < kMaxSounds; ++id)
            if (mFileNames[size_t(id)] == name)
                return id;
    // Searches from the highest id down, while GetFreeSoundId goes from the lowest up, so ids
    // chosen here stay away from those handed out there until the table is nearly full. With no
    // device no slot is ever filled, and new names all get the top id.
    for (int id = kMaxSounds - 1; id >= 0; --id)
        if (!mSoundBuffers[size_t(id)])
            return LoadSound(id, name) ? id : -1;
    return -1;
}

// An empty result means that the sound is not cached. It is given for names of one or two
// characters and for names that could lead out of the cache folder. Otherwise "sounds\boom"
// becomes "cached\sounds\boom.wav" under the application data folder.
std::string DSoundManager::CacheFileName(const std::string& name)
{
    if (name.size() <= 2 || !IsContainedRelativeName(name))
        return std::string();
    return GetAppDataFolder() + "cached\\" + name + ".wav";
}

bool DSoundManager::LoadSound(int id, const std::string& name)
{
    if (!ValidId(id))
        return false;
    // The old sound goes before the new one is tried, so a failed load leaves the slot empty.
    ReleaseSound(id);
    // Lacking a device counts as success, so a program without audio output is not stopped by its
    // sound loading.
    if (!mDirectSound)
        return true;

    std::string cache = CacheFileName(name);
    // The cache wins even over a plain wave. A cached file whose source has a different time is
    // refused inside LoadRIFFSound, and the search then goes on to the sources.
    if (!cache.empty() && LoadRIFFSound(id, cache)) {
        mFileNames[size_t(id)] = name;
        return true;
    }
    if (LoadRIFFSound(id, name + ".wav")) {
        mFileNames[size_t(id)] = name;
        return true;
    }

    struct Form {
        const char* extension;
        bool (DSoundManager::*load)(int, const std::string&);
    };
    // The order is the preference when several forms exist. Without FMOD the .mp3 loader fails at
    // once and the .ogg file gets its turn.
    const Form forms[] = {
        {".mp3", &DSoundManager::LoadFModSound},
        {".ogg", &DSoundManager::LoadOGGSound},
        {".au", &DSoundManager::LoadAUSound},
    };
    for (const Form& form : forms) {
        std::string source = name + form.extension;
        if ((this->*form.load)(id, source)) {
            // Only a decoded sound is cached: its folder is made for it,
            // not for every wave the game loads as it is.
            if (!cache.empty())
                MakeDirectories(GetFileDirectory(cache));
            // The result is ignored on purpose of the load: the sound is already in its buffer,
            // and a missing cache file only means decoding again next time. An empty cache name is
            // turned away inside.
            WriteCachedSound(cache, id, source);
            mFileNames[size_t(id)] = name;
            return true;
        }
    }
    return false;
}

// Replaces whatever the slot held. The id is not checked here; the loaders do that before calling.
bool DSoundManager::CreateSoundBuffer(int id, const plat::WaveFormat& format, uint32_t bytes)
{
    mSoundBuffers[size_t(id)] = mDirectSound ? mDirectSound->CreateSoundBuffer(format, bytes) : nullptr;
    return mSoundBuffers[size_t(id)] != nullptr;
}

// Walks the chunks in file order and finishes at "data". The format, the source check and the
// scramble byte therefore only count when their chunks come before it.
bool DSoundManager::LoadRIFFSound(int id, const std::string& fileName)
{
    if (!ValidId(id) || !mDirectSound)
        return false;
    PakFile file(fileName);
    if (!file)
        return false;
    int64_t size = file.Size();
    uint8_t head[12];
    if (size < 12 || !file.ReadAt(0, head, 12) || std::memcmp(head, "RIFF", 4) != 0 ||
        std::memcmp(head + 8, "WAVE", 4) != 0)
        return false;

    // These values stand when the samples arrive without a "fmt " chunk before them.
    uint16_t channels = 1;
    uint32_t rate = 22050;
    uint16_t bits = 16;
    uint8_t scramble = 0;
    int64_t pos = 12;
    while (size - pos >= 8) {
        uint8_t chunk[8];
        if (!file.ReadAt(pos, chunk, 8))
            return false;
        // Sizes are unsigned, and nothing is read beyond the file's end.
        int64_t chunkSize = Get32(chunk + 4);
        int64_t body = pos + 8;
        int64_t left = size - body;
        // A chunk may claim more than the file holds. Its usable part is cut to what is left: a
        // claim of 5000 with 1200 bytes remaining counts as 1200.
        int64_t available = std::min(chunkSize, left);

        if (std::memcmp(chunk, "fmt ", 4) == 0) {
            uint8_t fmt[16];
            if (available < 16 || !file.ReadAt(body, fmt, 16))
                return false;
            // Tag 1 is plain PCM, the one form that can be copied into a buffer without a decoder.
            if (Get16(fmt) != 1)
                return false;
            channels = Get16(fmt + 2);
            rate = Get32(fmt + 4);
            bits = Get16(fmt + 14);
        } else if (std::memcmp(chunk, "dep ", 4) == 0) {
            uint8_t length[2];
            if (available < 2 || !file.ReadAt(body, length, 2))
                return false;
            // The chunk holds a two-byte name length, the name, then eight bytes of file time. For
            // the five characters of "a.ogg" that makes 2 + 5 + 8 = 15 bytes, and all of them must
            // be present before any is read.
            int64_t nameLength = Get16(length);
            if (available < 2 + nameLength + 8)
                return false;
            std::string source(size_t(nameLength), '\0');
            uint8_t stored[8];
            if (!file.ReadAt(body + 2, source.data(), source.size()) || !file.ReadAt(body + 2 + nameLength, stored, 8))
                return false;
            // Only a name that stays inside the working folder is looked at.
            if (!IsContainedRelativeName(source))
                return false;
            // A cached sound is good only while its source has the time noted when it was decoded.
            // Any difference, older or newer, fails the load, so that LoadSound decodes the source
            // afresh. A source that has vanished yields 0, which does not match a real time.
            PakFileTime now = SourceFileTime(source);
            if (now.mLow != Get32(stored) || now.mHigh != Get32(stored + 4))
                return false;
        } else if (std::memcmp(chunk, "xor ", 4) == 0) {
            if (available < 1 || !file.ReadAt(body, &scramble, 1))
                return false;
        } else if (std::memcmp(chunk, "data", 4) == 0) {
            // Fits 32 bits, since the chunk's size was itself read from 32 bits.
            uint32_t bytes = static_cast<uint32_t>(available);
            if (!CreateSoundBuffer(id, plat::MakePcmFormat(channels, rate, bits), bytes))
                return false;
            mDataSizes[size_t(id)] = static_cast<int>(bytes);
            bool read = false;
            bool unlocked = false;
            {
                BufferLock lock(*mSoundBuffers[size_t(id)]);
                if (lock.IsLocked()) {
                    read = file.ReadAt(body, lock.Data(), bytes);
                    file.Close();
                    // Only the cache files are scrambled; a plain wave is
                    // left as read.
                    if (scramble != 0) {
                        uint8_t* data = lock.Data();
                        for (uint32_t i = 0; i < bytes; ++i)
                            data[i] ^= scramble;
                    }
                    unlocked = lock.Unlock();
                }
            }
            if (read && unlocked)
                return true;
            // The lock's scope has ended, so the buffer can go. Resetting it keeps a half-read
            // sound from occupying the slot.
            mSoundBuffers[size_t(id)].reset();
            return false;
        }

        // The chunk reaches or passes the end of the file, so nothing can follow it.
        if (chunkSize >= left)
            break;
        pos = body + chunkSize;
        // A standard file pads an odd-sized chunk with a zero byte; the
        // cache files are written without, so look before stepping over it.
        uint8_t pad = 1;
        // With a five-letter source name, "dep " is 15 bytes long and the next byte in a cache
        // file is the 'x' of "xor ". That is not zero, so the position stays; a padded file has 0
        // there and is moved on by one.
        if ((chunkSize & 1) != 0 && pos < size && file.ReadAt(pos, &pad, 1) && pad == 0)
            ++pos;
    }
    return false;
}

// Lets FMOD decode the whole file into a sample of its own, then copies the samples into a
// platform buffer. Every way out after the load has to free that sample.
bool DSoundManager::LoadFModSound(int id, const std::string& fileName)
{
    if (!ValidId(id) || !mFMod)
        return false;
    plat::fmod::Sample* sample = mFMod->FSOUND_Sample_Load(plat::fmod::FSOUND_FREE, fileName.c_str(), 0, 0);
    if (!sample)
        return false;
    unsigned mode = mFMod->FSOUND_Sample_GetMode(sample);
    int frequency = 0;
    mFMod->FSOUND_Sample_GetDefaults(sample, &frequency, nullptr, nullptr, nullptr);
    uint16_t channels = (mode & plat::fmod::FSOUND_MONO) ? 1 : 2;
    uint16_t bits = (mode & plat::fmod::FSOUND_8BITS) ? 8 : 16;
    // The length counts sample frames: 44100 frames in 16-bit stereo are 44100 * 2 * 16 / 8 =
    // 176400 bytes. The product is formed in 64 bits so that the size limit is tested on the true
    // value.
    uint64_t bytes = uint64_t(mFMod->FSOUND_Sample_GetLength(sample)) * channels * bits / 8;
    if (frequency <= 0 || bytes > plat::kBufferSizeMax ||
        !CreateSoundBuffer(id, plat::MakePcmFormat(channels, uint32_t(frequency), bits), uint32_t(bytes))) {
        mFMod->FSOUND_Sample_Free(sample);
        mSoundBuffers[size_t(id)].reset();
        return false;
    }
    mDataSizes[size_t(id)] = static_cast<int>(bytes);
    {
        BufferLock lock(*mSoundBuffers[size_t(id)]);
        void* first = nullptr;
        void* second = nullptr;
        unsigned firstBytes = 0;
        unsigned secondBytes = 0;
        if (lock.IsLocked() && mFMod->FSOUND_Sample_Lock(sample, 0, int(bytes), &first, &second, &firstBytes,
                                                         &secondBytes)) {
            // Limited by both regions, so neither the sample is read nor the buffer written past
            // its end.
            std::memcpy(lock.Data(), first, std::min<size_t>(firstBytes, lock.Bytes()));
            mFMod->FSOUND_Sample_Unlock(sample, first, second, firstBytes, secondBytes);
        }
    }
    mFMod->FSOUND_Sample_Free(sample);
    return true;
}

// Decodes the whole stream into one 16-bit buffer. The size is worked out from the stream's total
// length beforehand, and the sound is accepted only if exactly that many bytes were decoded.
bool DSoundManager::LoadOGGSound(int id, const std::string& fileName)
{
    if (!ValidId(id) || !mDirectSound)
        return false;
    PakFile file(fileName);
    if (!file)
        return false;
    OggVorbis_File vorbis;
    ov_callbacks callbacks{&OggRead, &OggSeek, &OggClose, &OggTell};
    if (ov_open_callbacks(file.Get(), &vorbis, nullptr, 0, callbacks) != 0)
        return false;   // the file closes with `file`
    // From here the stream owns the file and closes it when cleared.
    file.Take();

    // Link -1 asks for the current link's format, and for the total over the whole stream. The
    // total is negative when the stream cannot tell its length.
    vorbis_info* info = ov_info(&vorbis, -1);
    ogg_int64_t total = ov_pcm_total(&vorbis, -1);
    int channels = info ? info->channels : 0;
    long rate = info ? info->rate : 0;
    // A length below 0 or beyond what a buffer holds is a broken file.
    bool usable = total >= 0 && channels >= 1 && channels <= 2 && rate > 0 && rate <= long(plat::kFrequencyMax) &&
                  uint64_t(total) <= plat::kBufferSizeMax / (2u * uint32_t(channels));
    // One buffer has one format: a chained stream whose links differ in
    // channels or rate cannot be held in it.
    for (int link = 1; usable && link < ov_streams(&vorbis); ++link) {
        vorbis_info* other = ov_info(&vorbis, link);
        usable = other && other->channels == channels && other->rate == rate;
    }
    // The decoder leaves a chained stream opened past its first link.
    if (usable && ov_streams(&vorbis) > 1)
        usable = ov_pcm_seek(&vorbis, 0) == 0;
    if (!usable) {
        // Since Take, the file is closed only through ov_clear, so each early return from here on
        // needs it.
        ov_clear(&vorbis);
        return false;
    }
    // Two bytes for each channel of each frame: 44100 stereo frames take 176400 bytes. The limit
    // tested above keeps this 32-bit product from overflowing.
    uint32_t bytes = static_cast<uint32_t>(total) * 2u * static_cast<uint32_t>(channels);
    mDataSizes[size_t(id)] = static_cast<int>(bytes);
    if (!CreateSoundBuffer(id, plat::MakePcmFormat(uint16_t(channels), uint32_t(rate), 16), bytes)) {
        ov_clear(&vorbis);
        return false;
    }
    bool filled = false;
    {
        BufferLock lock(*mSoundBuffers[size_t(id)]);
        if (!lock.IsLocked()) {
            ov_clear(&vorbis);
            // The lock was never obtained, so its destructor does not touch the buffer that is
            // destroyed here.
            mSoundBuffers[size_t(id)].reset();
            return false;
        }
        uint32_t done = 0;
        while (done < bytes) {
            int section = 0;
            // One call may return far less than asked for, hence the loop. A request is at most 1
            // MiB, which keeps it within an int. The last arguments ask for little-endian,
            // two-byte, signed samples, the layout of a 16-bit buffer.
            long got = ov_read(&vorbis, reinterpret_cast<char*>(lock.Data() + done),
                               static_cast<int>(std::min<uint32_t>(bytes - done, 1u << 20)), 0, 2, 1, &section);
            // Zero is the end of the stream and a negative value an error. Both leave the count
            // short, and the sound is then refused below.
            if (got <= 0)
                break;
            // A link met only while reading (a stream that cannot seek) is
            // checked here: the sound is refused.
            vorbis_info* now = ov_info(&vorbis, -1);
            if (!now || now->channels != channels || now->rate != rate)
                break;
            done += static_cast<uint32_t>(std::min<long>(got, long(bytes - done)));
        }
        filled = done == bytes;
        lock.Unlock();
    }
    ov_clear(&vorbis);
    if (!filled)
        mSoundBuffers[size_t(id)].reset();
    return filled;
}

// Reads a Sun .au file: a 24-byte header of big-endian words, then samples in mu-law or signed
// 8-bit form, which are converted while being written to the buffer.
bool DSoundManager::LoadAUSound(int id, const std::string& fileName)
{
    if (!ValidId(id) || !mDirectSound)
        return false;
    PakFile file(fileName);
    if (!file)
        return false;
    int64_t size = file.Size();
    uint8_t head[24];
    if (size < 24 || !file.ReadAt(0, head, 24) || std::memcmp(head, ".snd", 4) != 0)
        return false;
    uint32_t offset = Get32BigEndian(head + 4);
    uint32_t dataSize = Get32BigEndian(head + 8);
    uint32_t encoding = Get32BigEndian(head + 12);
    uint32_t rate = Get32BigEndian(head + 16);
    uint32_t channels = Get32BigEndian(head + 20);
    // Encoding 1 is 8-bit mu-law and 2 is 8-bit linear; both store one byte per sample.
    if (encoding != 1 && encoding != 2)
        return false;
    // The offset and size are capped to the file; 0xFFFFFFFF means "up to
    // the end" anyway.
    if (int64_t(offset) > size)
        return false;
    // In a 1024-byte file with offset 24, a size of 0xFFFFFFFF comes down to 1000.
    dataSize = static_cast<uint32_t>(std::min<int64_t>(dataSize, size - int64_t(offset)));
    uint16_t bits = encoding == 1 ? 16 : 8;
    // Mu-law widens to 16 bits, so 1000 stored bytes need a 2000-byte buffer; the linear form
    // keeps its size.
    uint64_t bytes = uint64_t(dataSize) * bits / 8;
    if (channels < 1 || channels > 2 || bytes > plat::kBufferSizeMax)
        return false;
    mDataSizes[size_t(id)] = static_cast<int>(bytes);
    if (!CreateSoundBuffer(id, plat::MakePcmFormat(uint16_t(channels), rate, bits), uint32_t(bytes)))
        return false;

    // The file is read into memory of its own because the mu-law samples take twice the room in
    // the buffer and cannot be expanded there directly.
    std::vector<uint8_t> data(dataSize);
    bool read = file.ReadAt(offset, data.data(), data.size());
    file.Close();
    bool unlocked = false;
    {
        BufferLock lock(*mSoundBuffers[size_t(id)]);
        if (lock.IsLocked()) {
            // Mu-law samples are written low byte first. For linear ones, adding 128 wraps within
            // a byte: 0xFF, which is -1, becomes 127, and 0x80, which is -128, becomes 0.
            if (encoding == 1) {
                for (uint32_t i = 0; i < dataSize; ++i) {
                    uint16_t v = static_cast<uint16_t>(MuLawToLinear(data[i]));
                    lock.Data()[2 * i] = static_cast<uint8_t>(v & 0xFF);
                    lock.Data()[2 * i + 1] = static_cast<uint8_t>(v >> 8);
                }
            } else {
                // Sun's 8-bit linear samples are signed, the buffer's 8-bit
                // samples unsigned with silence at 128.
                for (uint32_t i = 0; i < dataSize; ++i)
                    lock.Data()[i] = static_cast<uint8_t>(data[i] + 128);
            }
            unlocked = lock.Unlock();
        }
    }
    if (read && unlocked)
        return true;
    mSoundBuffers[size_t(id)].reset();
    return false;
}

// Writes the buffer as a wave that LoadRIFFSound accepts, with two extra chunks: the source's name
// and time, and the byte the samples are scrambled with. Both stand before "data", because the
// reader stops there.
bool DSoundManager::WriteCachedSound(const std::string& cacheFileName, int id, const std::string& sourceFileName)
{
    if (cacheFileName.empty() || !ValidId(id) || !mSoundBuffers[size_t(id)])
        return false;
    plat::SoundBuffer& buffer = *mSoundBuffers[size_t(id)];
    BufferLock lock(buffer);
    if (!lock.IsLocked())
        return false;
    plat::WaveFormat format = buffer.GetFormat();
    const uint32_t n = static_cast<uint32_t>(sourceFileName.size());
    const uint32_t s = lock.Bytes();
    // The name's length is stored in 16 bits.
    if (n > 0xFFFF)
        return false;
    PakFileTime time = SourceFileTime(sourceFileName);

    std::vector<uint8_t> out;
    // The fixed part is 12 bytes of RIFF header, 24 for "fmt ", 18 for "dep " without the name, 9
    // for "xor " and 8 for the "data" header, 71 in all. The RIFF size leaves out its own first 8
    // bytes, hence 63 below. A change to any chunk must be carried into both numbers.
    out.reserve(71 + n + s);
    PutText(out, "RIFF");
    Put32(out, 63 + n + s);
    PutText(out, "WAVE");
    PutText(out, "fmt ");
    Put32(out, 16);
    Put16(out, 1);
    Put16(out, format.channels);
    Put32(out, format.samplesPerSec);
    Put32(out, format.samplesPerSec * format.blockAlign);
    Put16(out, format.blockAlign);
    Put16(out, format.bitsPerSample);
    PutText(out, "dep ");
    // The name plus its two-byte length and the eight bytes of time.
    Put32(out, n + 10);
    Put16(out, static_cast<uint16_t>(n));
    out.insert(out.end(), sourceFileName.begin(), sourceFileName.end());
    Put32(out, time.mLow);
    Put32(out, time.mHigh);
    PutText(out, "xor ");
    Put32(out, 1);
    out.push_back(kPakScrambleByte);
    PutText(out, "data");
    Put32(out, s);
    // The samples are scrambled in the copy, never in the playing buffer.
    for (uint32_t i = 0; i < s; ++i)
        out.push_back(lock.Data()[i] ^ kPakScrambleByte);
    bool unlocked = lock.Unlock();
    bool written = plat::WriteFileAtomic(cacheFileName, out.data(), out.size());
    return written && unlocked;
}

// Clearing the name keeps LoadSoundFile from returning this id for it again. Instances already
// made from the sound are not touched.
void DSoundManager::ReleaseSound(int id)
{
    if (!ValidId(id))
        return;
    mSoundBuffers[size_t(id)].reset();
    mFileNames[size_t(id)].clear();
}

void DSoundManager::SetVolume(double volume)
{
    mMasterVolume = volume;
    // The master volume is baked into each buffer's level, so the instances have to recompute
    // theirs.
    for (auto& instance : mInstances)
        if (instance)
            instance->ApplyVolume();
}

// Takes effect for instances created later, which copy the value; those already made keep their
// own. SetBasePan works the same way.
bool DSoundManager::SetBaseVolume(int id, double volume)
{
    if (!ValidId(id))
        return false;
    mBaseVolumes[size_t(id)] = volume;
    return true;
}

bool DSoundManager::SetBasePan(int id, int pan)
{
    if (!ValidId(id))
        return false;
    mBasePans[size_t(id)] = pan;
    return true;
}

void DSoundManager::DropInstance(int slot)
{
    auto& instance = mInstances[size_t(slot)];
    // Resetting the pointer alone might not destroy the instance, since a caller may share it.
    // Detaching first stops it and removes its link to the manager.
    if (instance)
        instance->Detach();
    instance.reset();
}

// Returns a free instance slot, or -1 when all are in use. At most about once a second it clears
// every finished instance; otherwise it stops at the first slot that is empty or can be emptied.
int DSoundManager::ReleaseFinishedInstances()
{
    uint32_t now = plat::GetTicks();
    // The unsigned difference stays right when the tick counter wraps: from 0xFFFFFF00 to
    // 0x00000100 it is 512.
    if (now - mLastSweepTime > 1000) {
        for (int i = 0; i < kMaxInstances; ++i)
            if (mInstances[size_t(i)] && mInstances[size_t(i)]->IsReleased())
                DropInstance(i);
        mLastSweepTime = now;
    }
    for (int i = 0; i < kMaxInstances; ++i) {
        auto& instance = mInstances[size_t(i)];
        if (!instance)
            return i;
        if (instance->IsReleased()) {
            DropInstance(i);
            return i;
        }
    }
    return -1;
}

// Gives null for a bad id, a full instance table, an empty sound slot or a failed duplication, so
// callers must check the result. Without a device it still returns an instance, one that has no
// buffer.
std::shared_ptr<SoundInstance> DSoundManager::CreateInstance(int id)
{
    if (!ValidId(id))
        return nullptr;
    int slot = ReleaseFinishedInstances();
    if (slot < 0)
        return nullptr;
    plat::SoundBuffer* source = nullptr;
    if (mDirectSound) {
        source = mSoundBuffers[size_t(id)].get();
        if (!source)
            return nullptr;
    }
    auto instance = std::make_shared<DSoundInstance>(source, this);
    // A buffer that cannot be duplicated plays nothing; the program goes on.
    if (instance->HasFailed())
        return nullptr;
    // The instance enters the table only after the failure check, so a failed one never takes up a
    // slot.
    mInstances[size_t(slot)] = instance;
    instance->SetBasePan(mBasePans[size_t(id)]);
    instance->SetBaseVolume(mBaseVolumes[size_t(id)]);
    return instance;
}

void DSoundManager::ReleaseAllSounds()
{
    for (auto& buffer : mSoundBuffers)
        buffer.reset();
}

void DSoundManager::ReleaseAllInstances()
{
    for (int i = 0; i < kMaxInstances; ++i)
        DropInstance(i);
}

void DSoundManager::SetCooperativeWindow(plat::WindowHandle window, bool windowed)
{
    // The mixer plays for the whole process, whatever window has the focus.
    SoundManager::SetCooperativeWindow(window, windowed);
}

void DSoundManager::StopAllSounds()
{
    for (auto& instance : mInstances) {
        if (!instance)
            continue;
        // Stop clears the release flag, so it is saved and put back. Instances meant to vanish
        // after playing are then reclaimed by the next sweep; otherwise each would hold its slot.
        bool release = instance->mReleaseWhenFinished;
        instance->Stop();
        instance->mReleaseWhenFinished = release;
    }
}

// Free means having no buffer, and the id is not reserved: two calls without a successful load
// between them return the same one.
int DSoundManager::GetFreeSoundId()
{
    for (int id = 0; id < kMaxSounds; ++id)
        if (!mSoundBuffers[size_t(id)])
            return id;
    return -1;
}

int DSoundManager::GetNumSounds()
{
    int count = 0;
    for (auto& buffer : mSoundBuffers)
        if (buffer)
            ++count;
    return count;
}

} // namespace Zest

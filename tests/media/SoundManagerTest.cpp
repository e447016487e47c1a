/*
 * Exercises DSoundManager through real files: tests write WAV, AU, Ogg and MP3 data into the
 * fixture's folder, load it by a name without extension into a numbered slot, and compare the
 * resulting buffer's format and bytes. Ogg and MP3 sources also leave a scrambled WAV in the cache
 * folder, which is read back, altered and reloaded to show when it is used and when it is rebuilt.
 * Playback tests make instances from loaded slots and advance the fixture's clock by hand, so the
 * captured mix can be checked frame by frame. The tests also read the manager's own arrays, so
 * they depend on its internals as well as its calls.
 */
#include "media/sound/SoundManager.h"

#include <filesystem>

#include "tests/media/SoundFixture.h"
#include "tools/PakWriter.h"

namespace {

using soundtest::Ramp;
using soundtest::Tone;
using soundtools::BuildAu;
using soundtools::BuildOgg;
using soundtools::BuildRiff;
using soundtools::BuildWav;
using soundtools::FmtBody;
using soundtools::Pcm16;
using soundtools::RiffChunk;
using Zest::DSoundInstance;
using Zest::DSoundManager;
using Zest::SoundInstance;

// Adds a manager to the base fixture and lets tests look inside its slots. The manager is made
// after the base set-up and dropped before the base tear-down, so it lives strictly within the
// fixture's environment.
class SoundManagerTest : public soundtest::SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // The second argument switches FMOD on. It is off here, so the MP3 test replaces this
        // manager with one of its own.
        mManager = std::make_unique<DSoundManager>(mWindow, false);
    }
    void TearDown() override
    {
        // Some tests have already dropped the manager by now; resetting an empty pointer does
        // nothing.
        mManager.reset();
        SoundFixture::TearDown();
    }

    // The sample bytes an id holds.
    std::vector<uint8_t> Samples(int id)
    {
        // The id is used as an index without a range check, so callers must pass a valid slot.
        plat::SoundBuffer* buffer = mManager->mSoundBuffers[size_t(id)].get();
        // An empty slot gives an empty vector, which makes a comparison with expected samples fail
        // instead of crashing.
        if (!buffer)
            return {};
        void* data = nullptr;
        uint32_t bytes = 0;
        // The lock starts at 0 and spans the whole buffer, so it cannot wrap round and no second
        // region is asked for.
        if (!buffer->Lock(0, buffer->GetSize(), &data, &bytes, nullptr, nullptr))
            return {};
        // The bytes are copied while the lock is held, because the pointer belongs to the locked
        // region.
        std::vector<uint8_t> out(static_cast<uint8_t*>(data), static_cast<uint8_t*>(data) + bytes);
        buffer->Unlock(data, bytes, nullptr, 0);
        return out;
    }

    // Unlike Samples, this dereferences the slot without a check, so call it after a load that
    // succeeded.
    plat::WaveFormat Format(int id) { return mManager->mSoundBuffers[size_t(id)]->GetFormat(); }

    // Folders in the name are kept and ".wav" is added whatever the source's form was: "snd/tone"
    // gives "appdata/cached/snd/tone.wav".
    std::string CachePath(const std::string& name) { return mFolder / ("appdata/cached/" + name + ".wav"); }

    // Reaches the concrete instance behind the interface. The cast is unchecked and relies on the
    // instance having come from a DSoundManager; the reference lasts as long as the shared
    // pointer's object.
    static DSoundInstance& Inner(const std::shared_ptr<SoundInstance>& instance)
    {
        return static_cast<DSoundInstance&>(*instance);
    }

    std::unique_ptr<DSoundManager> mManager;
};

// Reads four bytes, lowest first: 78 56 34 12 gives 0x12345678. Each byte is widened to unsigned
// before the shift, so a high top byte cannot run into a sign bit. The caller must make sure that
// at + 3 lies inside the vector.
uint32_t Le32(const std::vector<uint8_t>& b, size_t at)
{
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// Gives a file's time as the cache stores it: 100-nanosecond steps since 1601, which is
// 11644473600 seconds before 1970. One second and 500 nanoseconds after 1970 becomes
// 116444736010000005.
uint64_t FileTimeOf(const std::string& path)
{
    plat::FileTime t;
    // A function that returns a value cannot use the ASSERT macros, so a missing file is recorded
    // as a failure and the function still returns.
    EXPECT_TRUE(plat::GetModifiedTime(path, t));
    return uint64_t(t.seconds + 11644473600) * 10000000u + t.nanoseconds / 100;
}

// Moves the time relative to the file's present one rather than to the clock, so the stamp is sure
// to change without the test having to wait.
void SetModifiedTime(const std::string& path, int secondsLater)
{
    auto when = std::filesystem::last_write_time(path);
    std::filesystem::last_write_time(path, when + std::chrono::seconds(secondsLater));
}

// Pins the volume curve, which is not the plain 20 * log10: that would give -602 for 0.5 and -2000
// for 0.1. Somewhere between 0.044 and 0.04 the result drops straight to -10000, and negative
// volumes end there too. Volumes above 1 are not clamped but give a gain.
TEST(VolumeToDB, HundredthsOfADecibel)
{
    struct Case {
        double volume;
        int db;
    };
    const Case cases[] = {
        {1.0, 0},       {0.5, -605},    {0.1, -1682},   {0.05, -1956},  {0.044, -1994},
        {0.04, -10000}, {0.0, -10000},  {-0.5, -10000}, {2.0, 650},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Zest::VolumeToDB(c.volume), c.db) << c.volume;
}

// Valid ids run from 0 to 255. Each entry point that takes an id is tried with values outside that
// range, then the two ends of the range are shown to work.
TEST_F(SoundManagerTest, IdsOutsideTheRangeAreRefused)
{
    // Both -256 and 256 would turn into slot 0 if just the low byte of the id were kept.
    for (int id : {-1, -256, 256, 1000}) {
        EXPECT_FALSE(mManager->LoadSound(id, "anything")) << id;
        EXPECT_EQ(mManager->CreateInstance(id), nullptr) << id;
        EXPECT_FALSE(mManager->SetBaseVolume(id, 0.5)) << id;
        EXPECT_FALSE(mManager->SetBasePan(id, 100)) << id;
        // There is no result to check here; the call merely has to return without touching memory
        // outside the slots.
        mManager->ReleaseSound(id);
        EXPECT_FALSE(mManager->LoadRIFFSound(id, "x.wav")) << id;
        EXPECT_FALSE(mManager->WriteCachedSound(CachePath("x"), id, "x.wav")) << id;
    }
    // Neither slot has a sound in it, so base volume and pan can be set before a load.
    EXPECT_TRUE(mManager->SetBaseVolume(255, 0.5));
    EXPECT_TRUE(mManager->SetBasePan(0, -100));
}

// Loads well-formed and merely unusual WAV files and compares format, samples and recorded size
// with what each file should give.
TEST_F(SoundManagerTest, WavFilesOfEveryShape)
{
    const std::vector<uint8_t> samples16 = Pcm16({100, -100, 200, -200, 300, -300});
    const std::vector<uint8_t> samples8 = {1, 2, 3, 4, 5, 6, 7, 8};
    const std::vector<uint8_t> odd = {'a', 'b', 'c'};
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        uint16_t channels, bits;
        uint32_t rate;
        std::vector<uint8_t> data;
    };
    // Twelve bytes of samples cut to eight. The last case declares 1000 bytes for this chunk, and
    // the load must yield the eight that exist.
    std::vector<uint8_t> longData = samples16;
    longData.resize(8);
    // A chunk's optional third value is the size its header claims, and BuildRiff's last argument
    // chooses whether odd chunks get a pad byte. The three-byte LIST body ends at byte 23, so the
    // next header is at 24 when padded and at 23 when not; the reader has to find it in both. When
    // data comes first, the later stereo 8-bit fmt is ignored and mono, 16-bit, 22050 Hz applies.
    const Case cases[] = {
        {"16-bit mono", BuildWav(1, 8000, 16, samples16), 1, 16, 8000, samples16},
        {"8-bit stereo", BuildWav(2, 11025, 8, samples8), 2, 8, 11025, samples8},
        {"data before fmt takes the defaults",
         BuildRiff({{"data", samples16}, {"fmt ", FmtBody(2, 8000, 8)}}, true), 1, 16, 22050, samples16},
        {"padded odd chunk before fmt",
         BuildRiff({{"LIST", odd}, {"fmt ", FmtBody(2, 8000, 16)}, {"data", samples16}}, true), 2, 16, 8000,
         samples16},
        {"unpadded odd chunk, as in cache files",
         BuildRiff({{"LIST", odd}, {"fmt ", FmtBody(1, 8000, 16)}, {"data", samples16}}, false), 1, 16, 8000,
         samples16},
        {"fmt chunk longer than 16 bytes",
         BuildRiff({{"fmt ", [] { auto f = FmtBody(1, 8000, 16); f.insert(f.end(), {0, 0}); return f; }()},
                    {"data", samples16}},
                   true),
         1, 16, 8000, samples16},
        {"data size beyond the file is cut to the file",
         BuildRiff({{"fmt ", FmtBody(1, 8000, 16)}, {"data", longData, 1000}}, true), 1, 16, 8000, longData},
    };
    int id = 0;
    for (const Case& c : cases) {
        // The same file is overwritten for each case while the id moves on, so no case can pass on
        // a buffer left by an earlier one.
        Write("snd/shape.wav", c.file);
        ASSERT_TRUE(mManager->LoadSound(id, "snd/shape")) << c.what;
        plat::WaveFormat f = Format(id);
        EXPECT_EQ(f.channels, c.channels) << c.what;
        EXPECT_EQ(f.bitsPerSample, c.bits) << c.what;
        EXPECT_EQ(f.samplesPerSec, c.rate) << c.what;
        EXPECT_EQ(Samples(id), c.data) << c.what;
        EXPECT_EQ(mManager->mDataSizes[size_t(id)], int(c.data.size())) << c.what;
        ++id;
    }
    // A WAV file is never cached, nor is a cache folder made for it.
    EXPECT_FALSE(plat::FileExists(CachePath("snd/shape")));
    EXPECT_FALSE(plat::DirectoryExists(mFolder / "appdata/cached"));
}

// Damaged WAV files must be refused and must leave the slot without a buffer or a name.
TEST_F(SoundManagerTest, CorruptWavFilesFail)
{
    const std::vector<uint8_t> data = Pcm16({1, 2, 3, 4});
    auto riff = [](std::vector<RiffChunk> chunks) { return BuildRiff(chunks, true); };
    std::vector<uint8_t> notWave = BuildWav(1, 8000, 16, data);
    // Bytes 8 to 11 hold the form type, after the "RIFF" tag and the size.
    std::memcpy(notWave.data() + 8, "AVI ", 4);
    std::vector<uint8_t> truncated = BuildWav(1, 8000, 16, data);
    // Ten bytes end in the middle of the "WAVE" tag.
    truncated.resize(10);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // Several cases aim at size arithmetic. A JUNK size of 0xFFFFFFF8 is -8 when read as signed;
    // added to the eight-byte chunk header in 32 bits it gives a step of 0, and a careless reader
    // would stay on the same chunk for good. The dep body announces a nine-character name but
    // holds one character. Two bytes of data are too few for a buffer, while the four-byte data of
    // the dependency test loads.
    const Case cases[] = {
        {"empty file", {}},
        {"not RIFF", std::vector<uint8_t>(64, 'x')},
        {"RIFF but not WAVE", notWave},
        {"cut inside the header", truncated},
        {"no data chunk", riff({{"fmt ", FmtBody(1, 8000, 16)}})},
        {"not PCM", riff({{"fmt ", FmtBody(1, 8000, 16, 3)}, {"data", data}})},
        {"fmt chunk too short", riff({{"fmt ", std::vector<uint8_t>(8, 1)}, {"data", data}})},
        {"fmt chunk cut by the file's end", [] {
             auto f = BuildRiff({{"fmt ", FmtBody(1, 8000, 16)}}, true);
             f.resize(f.size() - 6);
             return f;
         }()},
        {"no channels", riff({{"fmt ", FmtBody(0, 8000, 16)}, {"data", data}})},
        {"three channels", riff({{"fmt ", FmtBody(3, 8000, 16)}, {"data", data}})},
        {"24 bits", riff({{"fmt ", FmtBody(1, 8000, 24)}, {"data", data}})},
        {"rate 0", riff({{"fmt ", FmtBody(1, 0, 16)}, {"data", data}})},
        // A fuzzed header: 65281 channels of 65535 bits, every other field all ones.
        {"65281 channels of 65535 bits",
         riff({{"fmt ", {1, 0, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
               {"data", data}})},
        {"data shorter than a buffer can be", riff({{"fmt ", FmtBody(1, 8000, 16)}, {"data", {1, 2}}})},
        {"a chunk reaching past the end hides the data",
         riff({{"fmt ", FmtBody(1, 8000, 16)}, {"JUNK", {1, 2, 3, 4}, 0xFFFFFFF0}, {"data", data}})},
        {"a negative-looking size never goes backwards",
         riff({{"fmt ", FmtBody(1, 8000, 16)}, {"JUNK", {}, 0xFFFFFFF8}, {"data", data}})},
        {"dep chunk shorter than its name", riff({{"dep ", {9, 0, 'a'}}, {"data", data}})},
        {"empty xor chunk", riff({{"xor ", {}}, {"data", data}})},
    };
    for (const Case& c : cases) {
        Write("snd/bad.wav", c.file);
        EXPECT_FALSE(mManager->LoadSound(7, "snd/bad")) << c.what;
        EXPECT_EQ(mManager->mSoundBuffers[7], nullptr) << c.what;
        EXPECT_EQ(mManager->mFileNames[7], "") << c.what;
    }
}

// Covers the two accepted encodings, 8-bit mu-law and 8-bit linear, and how the buffer's sample
// width differs between them: mu-law grows to 16 bits, linear stays at 8.
TEST_F(SoundManagerTest, SunAudioFiles)
{
    // 0x80 and 0x00 are the loudest codes; 0xFF and 0x7F are silence.
    const std::vector<uint8_t> law = {0x80, 0x00, 0xFF, 0x7F, 0x81, 0x8F, 0x90, 0xF0};
    // These values follow from the inverted code: with exponent e and mantissa m the size is ((m *
    // 8 + 128) << e) - 128, and a code below 0x80 is negative. For 0x90 the inverse is 0x6F, so e
    // is 6, m is 15, and (248 << 6) - 128 gives 15744.
    const std::vector<int16_t> expanded = {31616, -31616, 0, 0, 30592, 16256, 15744, 120};
    // The arguments are data offset, data size, encoding, rate and channels, then the bytes.
    Write("snd/law.au", BuildAu(24, uint32_t(law.size()), 1, 8000, 1, law));
    ASSERT_TRUE(mManager->LoadSound(1, "snd/law"));
    EXPECT_EQ(Format(1).bitsPerSample, 16);
    EXPECT_EQ(Format(1).samplesPerSec, 8000u);
    EXPECT_EQ(Samples(1), Pcm16(expanded));

    // 8-bit linear samples are signed: 0 is silence, -128 the lowest; the
    // buffer holds them unsigned around 128.
    const std::vector<uint8_t> linear = {0x00, 0x7F, 0x80, 0xFF, 0x0A, 0xF6};
    // Each sample is moved up by 128: 0x0A (10) becomes 0x8A (138), and 0xF6 (-10) becomes 0x76
    // (118).
    const std::vector<uint8_t> unsignedLinear = {0x80, 0xFF, 0x00, 0x7F, 0x8A, 0x76};
    // The offset of 32 lies past the 24-byte fixed header, so the reader must follow it rather
    // than assume 24. A size of 0xFFFFFFFF means unknown in this format, and the data then runs to
    // the file's end.
    Write("snd/lin.au", BuildAu(32, 0xFFFFFFFF, 2, 11025, 2, linear));
    ASSERT_TRUE(mManager->LoadSound(2, "snd/lin"));
    EXPECT_EQ(Format(2).bitsPerSample, 8);
    EXPECT_EQ(Format(2).channels, 2);
    EXPECT_EQ(Samples(2), unsignedLinear);

    // A size beyond the file is cut to what the file holds.
    Write("snd/long.au", BuildAu(24, 1000, 2, 11025, 1, linear));
    ASSERT_TRUE(mManager->LoadSound(3, "snd/long"));
    EXPECT_EQ(Samples(3), unsignedLinear);
}

// Damaged or unsupported AU files must fail and leave the slot without a buffer.
TEST_F(SoundManagerTest, CorruptSunAudioFilesFail)
{
    const std::vector<uint8_t> data = {1, 2, 3, 4, 5, 6, 7, 8};
    std::vector<uint8_t> wrongMagic = BuildAu(24, 8, 1, 8000, 1, data);
    // The magic is ".snd"; one capital letter shows that the comparison is case-sensitive.
    wrongMagic[1] = 'S';
    std::vector<uint8_t> cut = BuildAu(24, 8, 1, 8000, 1, data);
    // The fixed header takes 24 bytes, so cutting at 20 removes the channel count.
    cut.resize(20);
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
    };
    // The offset 0xFFFFFF00 would be -256 if read as signed and would point before the file's
    // bytes. The AU files that load in the test above have encoding 1 or 2; encoding 3 is refused
    // here.
    const Case cases[] = {
        {"wrong magic", wrongMagic},
        {"cut inside the header", cut},
        {"16-bit linear encoding", BuildAu(24, 8, 3, 8000, 1, data)},
        {"offset beyond the file", BuildAu(0xFFFFFF00, 8, 1, 8000, 1, data)},
        {"no channels", BuildAu(24, 8, 1, 8000, 0, data)},
        {"rate too low", BuildAu(24, 8, 1, 50, 1, data)},
        {"no data", BuildAu(24, 8, 2, 8000, 1, {})},
    };
    for (const Case& c : cases) {
        Write("snd/bad.au", c.file);
        EXPECT_FALSE(mManager->LoadSound(9, "snd/bad")) << c.what;
        EXPECT_EQ(mManager->mSoundBuffers[9], nullptr) << c.what;
    }
}

// Follows one Ogg file through its first decoding, the layout of the cache file, a load from that
// cache, and a rebuild once the source is newer. The steps build on one another, so their order
// matters.
TEST_F(SoundManagerTest, OggIsDecodedAndCached)
{
    const std::vector<int16_t> tone = Tone(1000, 2, 440.0, 22050);
    Write("snd/tone.ogg", BuildOgg(2, 22050, tone));
    ASSERT_TRUE(mManager->LoadSound(4, "snd/tone"));
    EXPECT_EQ(Format(4).channels, 2);
    EXPECT_EQ(Format(4).bitsPerSample, 16);
    EXPECT_EQ(Format(4).samplesPerSec, 22050u);
    std::vector<uint8_t> decoded = Samples(4);
    // 1000 frames of two 16-bit channels take 4000 bytes. This must stop the test on failure,
    // since the loop below indexes that many bytes.
    ASSERT_EQ(decoded.size(), 4000u);
    EXPECT_EQ(mManager->mFileNames[4], "snd/tone");

    // "RIFF", the format, "dep " with the source and its time, "xor " with
    // the scramble byte, then the scrambled samples, chunks unpadded.
    std::vector<uint8_t> cache = Read(CachePath("snd/tone"));
    const std::string source = "snd/tone.ogg";
    const size_t n = source.size();
    // The 71 bytes besides the name are 12 for the RIFF header, 24 for fmt, 18 for dep, 9 for xor
    // and 8 for the data header. With the 12-character name the file has 71 + 12 + 4000 = 4083
    // bytes, and the RIFF size leaves out the first eight.
    ASSERT_EQ(cache.size(), 71 + n + 4000);
    EXPECT_EQ(std::string(cache.begin(), cache.begin() + 4), "RIFF");
    EXPECT_EQ(Le32(cache, 4), 63 + n + 4000);
    EXPECT_EQ(std::string(cache.begin() + 36, cache.begin() + 40), "dep ");
    // The dep body is a two-byte name length, the name, and an eight-byte time.
    EXPECT_EQ(Le32(cache, 40), n + 10);
    EXPECT_EQ(std::string(cache.begin() + 46, cache.begin() + 46 + long(n)), source);
    // The upper half is widened before the shift, since shifting a 32-bit value by 32 is
    // undefined.
    uint64_t stored = Le32(cache, 46 + n) | uint64_t(Le32(cache, 50 + n)) << 32;
    EXPECT_EQ(stored, FileTimeOf(mWork + "/snd/tone.ogg"));
    EXPECT_EQ(std::string(cache.begin() + 54 + long(n), cache.begin() + 58 + long(n)), "xor ");
    EXPECT_EQ(cache[62 + n], kPakScrambleByte);
    EXPECT_EQ(std::string(cache.begin() + 63 + long(n), cache.begin() + 67 + long(n)), "data");
    for (size_t i = 0; i < 4000; ++i)
        ASSERT_EQ(uint8_t(cache[71 + n + i] ^ kPakScrambleByte), decoded[i]) << i;

    // The next load reads the cache: a mark put into it is heard.
    cache[71 + n] ^= 0x55;
    ASSERT_TRUE(soundtools::WriteBytes(CachePath("snd/tone"), cache));
    ASSERT_TRUE(mManager->LoadSound(4, "snd/tone"));
    EXPECT_EQ(Samples(4)[0], uint8_t(decoded[0] ^ 0x55));

    // A newer source makes the cache stale: decoded and written again.
    SetModifiedTime(mWork + "/snd/tone.ogg", 10);
    ASSERT_TRUE(mManager->LoadSound(4, "snd/tone"));
    EXPECT_EQ(Samples(4), decoded);
    // The file is read again because the vector still holds the marked copy; the new time shows
    // that the cache was rewritten, not just bypassed.
    cache = Read(CachePath("snd/tone"));
    stored = Le32(cache, 46 + n) | uint64_t(Le32(cache, 50 + n)) << 32;
    EXPECT_EQ(stored, FileTimeOf(mWork + "/snd/tone.ogg"));
}

// An Ogg file can hold several streams in a row. Links that change channels or rate make the load
// fail without a cache file, while links of one format are joined.
TEST_F(SoundManagerTest, ChainedOggLinksMustShareOneFormat)
{
    // The first link is taken by value, so the mono stream stays intact for the later chains.
    auto chain = [](std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const std::vector<uint8_t> mono = BuildOgg(1, 11025, Tone(300, 1, 300.0, 11025), 1);
    // A second link longer than the first would fill the buffer with
    // samples of another layout or speed.
    struct Case {
        std::string name;
        std::vector<uint8_t> file;
    };
    const Case cases[] = {
        {"snd/then-stereo", chain(mono, BuildOgg(2, 11025, Tone(500, 2, 500.0, 11025), 2))},
        {"snd/then-faster", chain(mono, BuildOgg(1, 22050, Tone(900, 1, 500.0, 22050), 2))},
    };
    for (const Case& c : cases) {
        Write(c.name + ".ogg", c.file);
        EXPECT_FALSE(mManager->LoadSound(6, c.name)) << c.name;
        EXPECT_EQ(mManager->mSoundBuffers[6], nullptr) << c.name;
        EXPECT_FALSE(plat::FileExists(CachePath(c.name))) << c.name;
    }

    // Links of one format make one longer sound, the first link first.
    Write("snd/first.ogg", mono);
    ASSERT_TRUE(mManager->LoadSound(4, "snd/first"));
    Write("snd/same.ogg", chain(mono, BuildOgg(1, 11025, Tone(500, 1, 500.0, 11025), 2)));
    ASSERT_TRUE(mManager->LoadSound(5, "snd/same"));
    EXPECT_EQ(Format(5).channels, 1);
    std::vector<uint8_t> both = Samples(5);
    // 300 and 500 mono frames of two bytes each give 600 + 1000 bytes. The first 600 must equal
    // the first link loaded alone into slot 4.
    ASSERT_EQ(both.size(), 1600u);
    EXPECT_EQ(std::vector<uint8_t>(both.begin(), both.begin() + 600), Samples(4));
}

// A source inside an archive has no file time of its own on disk, so the time stored with its
// archive entry goes into the cache. The entry is spelt in capitals with a backslash and is still
// found as "snd/arch".
TEST_F(SoundManagerTest, ArchivedSourceIsCachedWithTheArchiveTime)
{
    // The two 32-bit halves differ, so swapping them when writing or reading would show.
    const uint64_t archiveTime = 0x01D5000012345678ull;
    Write("main.pak", [&] {
        std::vector<uint8_t> pak;
        EXPECT_TRUE(paktools::BuildPak({{"SND\\ARCH.OGG", BuildOgg(1, 11025, Tone(500, 1, 300.0, 11025)),
                                         archiveTime}},
                                       pak));
        return pak;
    }());
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    ASSERT_TRUE(mManager->LoadSound(0, "snd/arch"));
    EXPECT_EQ(mManager->mDataSizes[0], 1000);
    std::vector<uint8_t> cache = Read(CachePath("snd/arch"));
    const size_t n = std::string("snd/arch.ogg").size();
    ASSERT_GT(cache.size(), 54 + n);
    EXPECT_EQ(Le32(cache, 46 + n) | uint64_t(Le32(cache, 50 + n)) << 32, archiveTime);
    // The cache stays valid for the same archive.
    cache[71 + n] ^= 0x11;
    ASSERT_TRUE(soundtools::WriteBytes(CachePath("snd/arch"), cache));
    // The samples of the first load are kept here, because the next load replaces the slot's
    // buffer.
    std::vector<uint8_t> before = Samples(0);
    ASSERT_TRUE(mManager->LoadSound(0, "snd/arch"));
    EXPECT_EQ(Samples(0)[0], uint8_t(before[0] ^ 0x11));
}

// CacheFileName returns an empty string for a name that must not be cached. Such a sound can still
// be loaded; it is just decoded without leaving a cache file.
TEST_F(SoundManagerTest, NamesThatCouldLeaveTheCacheFolderAreNotCached)
{
    struct Case {
        const char* name;
        bool cached;
    };
    // Refused are names that start with a slash or backslash, carry a drive colon or a wildcard,
    // or have ".." as a whole path part. Dots within a part are fine, as in "..x" and "a..b". "ab"
    // fails where "abc" passes, so very short names are refused as well.
    const Case cases[] = {
        {"snd/jump", true},      {"abc", true},         {"ab", false},          {"/abs/jump", false},
        {"\\abs\\jump", false},  {"C:jump", false},     {"../up", false},       {"snd/../../up", false},
        {"snd\\..\\up", false},  {"snd/..x/ok", true},  {"snd/*", false},       {"a..b", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(!DSoundManager::CacheFileName(c.name).empty(), c.cached) << c.name;

    // End to end: a sound one folder up loads but leaves nothing behind.
    ASSERT_TRUE(soundtools::WriteBytes(mFolder / "up.ogg", BuildOgg(1, 11025, Tone(300, 1, 300.0, 11025))));
    ASSERT_TRUE(mManager->LoadSound(3, "../up"));
    EXPECT_FALSE(plat::FileExists(mFolder / "up.wav"));
    EXPECT_FALSE(plat::DirectoryExists(mFolder / "appdata/cached"));
}

TEST_F(SoundManagerTest, DependencyNamesOutsideTheFolderMakeTheCacheStale)
{
    // A cache naming an absolute file, with that file's real time, is not
    // trusted, nor is one naming a file above the working folder.
    std::string outside = mFolder / "outside.txt";
    testutil::MakeFile(outside, "x");
    // The file's real time is used so that its name is the one thing that can make the check fail.
    uint64_t when = FileTimeOf(outside);
    for (const std::string& dep : {outside, std::string("../outside.txt")}) {
        // Builds a dep body by hand: name length in two bytes, low byte first, then the name, then
        // the time in eight bytes, low byte first.
        std::vector<uint8_t> body = {uint8_t(dep.size()), uint8_t(dep.size() >> 8)};
        body.insert(body.end(), dep.begin(), dep.end());
        for (int i = 0; i < 8; ++i)
            body.push_back(uint8_t(when >> (8 * i)));
        Write("cachelike.wav",
              BuildRiff({{"fmt ", FmtBody(1, 8000, 16)}, {"dep ", body}, {"data", Pcm16({1, 2})}}, false));
        EXPECT_FALSE(mManager->LoadRIFFSound(0, "cachelike.wav")) << dep;
    }
    // The same chunk naming a file inside the folder is accepted.
    Write("inside.txt", {'y'});
    uint64_t inside = FileTimeOf(mWork + "/inside.txt");
    // The control case: "inside.txt" has ten characters, and the same layout is accepted once the
    // name stays inside the folder. This shows that the refusals above come from the name and not
    // from a badly built chunk.
    std::vector<uint8_t> body = {10, 0};
    for (char ch : std::string("inside.txt"))
        body.push_back(uint8_t(ch));
    for (int i = 0; i < 8; ++i)
        body.push_back(uint8_t(inside >> (8 * i)));
    Write("cachelike.wav", BuildRiff({{"fmt ", FmtBody(1, 8000, 16)}, {"dep ", body}, {"data", Pcm16({1, 2})}}, false));
    EXPECT_TRUE(mManager->LoadRIFFSound(0, "cachelike.wav"));
}

// A failed load leaves no name and is not counted. The second half shows how ids are handed out
// and given back.
TEST_F(SoundManagerTest, FailedLoadsAreNotRemembered)
{
    EXPECT_FALSE(mManager->LoadSound(5, "snd/missing"));
    EXPECT_EQ(mManager->mFileNames[5], "");
    EXPECT_EQ(mManager->LoadSoundFile("snd/missing"), -1);
    EXPECT_EQ(mManager->GetNumSounds(), 0);

    Write("snd/a.wav", BuildWav(1, 8000, 16, Pcm16({1, 2, 3})));
    Write("snd/b.wav", BuildWav(1, 8000, 16, Pcm16({4, 5, 6})));
    // LoadSoundFile picks ids from the top down, so the first two files get 255 and 254. Asking
    // for the first again returns its present id instead of using up a third slot, whereas
    // GetFreeSoundId searches from 0.
    EXPECT_EQ(mManager->LoadSoundFile("snd/a"), 255);
    EXPECT_EQ(mManager->LoadSoundFile("snd/b"), 254);
    EXPECT_EQ(mManager->LoadSoundFile("snd/a"), 255);
    EXPECT_EQ(mManager->GetNumSounds(), 2);
    EXPECT_EQ(mManager->GetFreeSoundId(), 0);
    mManager->ReleaseSound(255);
    EXPECT_EQ(mManager->mFileNames[255], "");
    EXPECT_EQ(mManager->GetNumSounds(), 1);
}

// A manager without a window reports loads as successful even for a missing file and hands out
// instances that refuse to play. Callers can thus run the same code with or without sound.
TEST_F(SoundManagerTest, WithoutAWindowNothingSounds)
{
    DSoundManager silent(nullptr, false);
    EXPECT_FALSE(silent.IsInitialized());
    EXPECT_TRUE(silent.LoadSound(3, "snd/missing"));
    EXPECT_EQ(silent.GetNumSounds(), 0);
    auto instance = silent.CreateInstance(3);
    ASSERT_NE(instance, nullptr);
    EXPECT_FALSE(instance->Play(false, true));
    EXPECT_FALSE(instance->IsPlaying());
    EXPECT_TRUE(mManager->IsInitialized());
}

// The frequency is the sound's rate times 2 to the power of semitones / 12, held between 100 and
// 100000 Hz.
TEST_F(SoundManagerTest, PitchFollowsSemitones)
{
    Write("snd/p.wav", BuildWav(1, 22050, 16, Pcm16(Ramp(100, 10))));
    ASSERT_TRUE(mManager->LoadSound(0, "snd/p"));
    auto instance = mManager->CreateInstance(0);
    ASSERT_NE(instance, nullptr);
    struct Case {
        double semitones;
        uint32_t hz;
    };
    // One semitone gives 22050 * 1.05946 = 23361. Sixty would give 705600 and stops at the upper
    // limit, -200 stops at the lower. For -12 the expected value is 11024, one below the exact
    // half.
    const Case cases[] = {{0, 22050}, {12, 44100}, {-12, 11024}, {24, 88200}, {-200, 100}, {60, 100000}, {1, 23361}};
    for (const Case& c : cases) {
        instance->AdjustPitch(c.semitones);
        EXPECT_EQ(Inner(instance).mBuffer->GetFrequency(), c.hz) << c.semitones;
    }
}

// Follows volume and pan from slot, instance and manager into the buffer settings and the mixed
// samples.
TEST_F(SoundManagerTest, VolumesAndPanReachTheMix)
{
    Write("snd/c.wav", BuildWav(1, 44100, 16, Pcm16(std::vector<int16_t>(4410, 10000))));
    ASSERT_TRUE(mManager->LoadSound(0, "snd/c"));
    ASSERT_TRUE(mManager->SetBasePan(0, -10000));
    ASSERT_TRUE(mManager->SetBaseVolume(0, 0.5));
    StartCapture();
    auto instance = mManager->CreateInstance(0);
    ASSERT_NE(instance, nullptr);
    ASSERT_TRUE(instance->Play(false, false));
    mClock.Advance(1);
    std::vector<int16_t> mix = TakeMix();
    ASSERT_GE(mix.size(), 2u);
    // -605 hundredths of a decibel, the right side cut by the base pan.
    EXPECT_NEAR(mix[0], 4983, 1);
    EXPECT_EQ(mix[1], 0);

    // Instance volume and pan, then the master volume, on top.
    instance->SetPan(20000);
    // The base pan of -10000 and the instance pan of 20000 are added.
    EXPECT_EQ(Inner(instance).mBuffer->GetPan(), 10000);
    instance->SetVolume(0.5);
    // Volumes are multiplied before the conversion to decibels: 0.5 * 0.5 = 0.25. Adding two
    // converted values would give -1210, which is not the same on this curve.
    EXPECT_EQ(Inner(instance).mBuffer->GetVolume(), Zest::VolumeToDB(0.25));
    mManager->SetVolume(0.0);
    EXPECT_EQ(Inner(instance).mBuffer->GetVolume(), -10000);
    mClock.Advance(1);
    mix = TakeMix();
    EXPECT_EQ(mix[0], 0);
    EXPECT_EQ(mix[1], 0);
    // The master volume changes what is heard but not the volume the instance reports.
    EXPECT_DOUBLE_EQ(instance->GetVolume(), 0.5);
}

// The ramp's samples equal their frame numbers, so each captured value tells which frame was
// playing. 441 frames at 44100 Hz last 10 ms.
TEST_F(SoundManagerTest, PlayingRestartsLoopsAndEnds)
{
    std::vector<int16_t> ramp = Ramp(441, 1);
    Write("snd/r.wav", BuildWav(1, 44100, 16, Pcm16(ramp)));
    ASSERT_TRUE(mManager->LoadSound(0, "snd/r"));
    StartCapture();
    auto instance = mManager->CreateInstance(0);
    ASSERT_TRUE(instance->Play(false, false));
    mClock.Advance(5);
    EXPECT_TRUE(instance->IsPlaying());
    // Playing again starts from the beginning.
    ASSERT_TRUE(instance->Play(false, false));
    mClock.Advance(9);
    EXPECT_TRUE(instance->IsPlaying());
    mClock.Advance(1);
    EXPECT_FALSE(instance->IsPlaying());
    std::vector<int> left = TakeLeft();
    // 15 ms are 661 whole frames. The first 5 ms cover frames 0 to 219, the restart puts frame 0
    // at position 220, and position 660 holds frame 440, the last one.
    ASSERT_EQ(left.size(), 661u);
    EXPECT_EQ(left[219], 219);
    EXPECT_EQ(left[220], 0);
    EXPECT_EQ(left[660], 440);

    ASSERT_TRUE(instance->Play(true, false));
    mClock.Advance(30);
    EXPECT_TRUE(instance->IsPlaying());
    left = TakeLeft();
    EXPECT_EQ(left[441], 0);
    // Two full rounds take 882 frames, so position 1000 is frame 118 of the third.
    EXPECT_EQ(left[1000], 1000 - 882);
    instance->Stop();
    EXPECT_FALSE(instance->IsPlaying());
    // Play was called with its second argument false, so stopping does not release the instance.
    EXPECT_FALSE(instance->IsReleased());
}

// The second argument of Play asks for release at the end. The test fills the instance table, lets
// the sounds finish, and checks that their slots come free even though the caller still holds the
// instances.
TEST_F(SoundManagerTest, FinishedOneShotsFreeTheirSlots)
{
    Write("snd/s.wav", BuildWav(1, 44100, 16, Pcm16(Ramp(441, 1))));
    ASSERT_TRUE(mManager->LoadSound(0, "snd/s"));
    std::vector<std::shared_ptr<SoundInstance>> held;
    for (int i = 0; i < DSoundManager::kMaxInstances; ++i) {
        auto instance = mManager->CreateInstance(0);
        ASSERT_NE(instance, nullptr) << i;
        ASSERT_TRUE(instance->Play(false, true));
        held.push_back(instance);
    }
    // With the table full and the sounds still running, creation gives null instead of cutting one
    // off.
    EXPECT_EQ(mManager->CreateInstance(0), nullptr);
    mClock.Advance(10);
    auto next = mManager->CreateInstance(0);
    ASSERT_NE(next, nullptr);
    // The finished instance the caller still holds stays safe: released,
    // silent, and every call on it harmless.
    EXPECT_TRUE(held[0]->IsReleased());
    EXPECT_FALSE(held[0]->IsPlaying());
    EXPECT_FALSE(held[0]->Play(true, false));
    held[0]->SetVolume(1.0);
    held[0]->SetPan(100);
    held[0]->AdjustPitch(3);
    held[0]->Stop();
    held[0]->Release();
    // The link back to the manager is cleared on release, which is what lets later calls on the
    // instance do nothing.
    EXPECT_EQ(Inner(held[0]).mManager, nullptr);
    // The sweep a second later drops every finished one.
    mClock.Advance(1001);
    // The returned pointers are dropped at once, yet the loop ends, so the manager itself keeps
    // the instances alive. One slot fewer than the maximum is free because "next" was neither
    // played nor released.
    int made = 0;
    while (mManager->CreateInstance(0))
        ++made;
    EXPECT_EQ(made, DSoundManager::kMaxInstances - 1);
}

// Stopping everything releases an instance that was started with release at the end and keeps the
// other for reuse. The clock does not move, so neither sound could have ended by itself.
TEST_F(SoundManagerTest, StopAllKeepsTheReleaseFlag)
{
    Write("snd/s.wav", BuildWav(1, 44100, 16, Pcm16(Ramp(4410, 1))));
    ASSERT_TRUE(mManager->LoadSound(0, "snd/s"));
    auto once = mManager->CreateInstance(0);
    auto kept = mManager->CreateInstance(0);
    once->Play(false, true);
    kept->Play(true, false);
    mManager->StopAllSounds();
    EXPECT_FALSE(once->IsPlaying());
    EXPECT_FALSE(kept->IsPlaying());
    EXPECT_TRUE(once->IsReleased());
    EXPECT_FALSE(kept->IsReleased());
}

// Both ways of losing the manager's side are tried: releasing the instances and destroying the
// manager. The caller's pointer must then act as a released, silent instance and must not reach
// for the manager.
TEST_F(SoundManagerTest, HeldInstancesOutliveTheManager)
{
    Write("snd/s.wav", BuildWav(1, 44100, 16, Pcm16(Ramp(4410, 1))));
    ASSERT_TRUE(mManager->LoadSound(0, "snd/s"));
    auto instance = mManager->CreateInstance(0);
    instance->Play(true, false);
    mManager->ReleaseAllInstances();
    EXPECT_TRUE(instance->IsReleased());
    EXPECT_FALSE(instance->IsPlaying());

    auto another = mManager->CreateInstance(0);
    another->Play(true, false);
    mManager.reset();
    EXPECT_TRUE(another->IsReleased());
    EXPECT_FALSE(another->Play(false, false));
    another->SetVolume(0.3);
}

// An instance that is already playing keeps its samples when the slots are emptied, while new
// instances can no longer be made from them.
TEST_F(SoundManagerTest, SoundsReleasedWhileInstancesPlay)
{
    Write("snd/s.wav", BuildWav(1, 44100, 16, Pcm16(std::vector<int16_t>(4410, 700))));
    ASSERT_TRUE(mManager->LoadSound(0, "snd/s"));
    StartCapture();
    auto instance = mManager->CreateInstance(0);
    instance->Play(false, false);
    mManager->ReleaseAllSounds();
    EXPECT_EQ(mManager->CreateInstance(0), nullptr);
    mClock.Advance(1);
    EXPECT_EQ(TakeLeft()[0], 700);
}

TEST_F(SoundManagerTest, SystemVolumeIsTheStoredWaveOutValue)
{
    // The volume belongs to the platform layer, not to the manager, so it is put back at the end.
    // The checks between are EXPECTs, which do not return early and skip that.
    uint32_t before = plat::GetWaveOutVolume();
    mManager->SetSystemVolume(0.5);
    // 0.5 * 65535 is 32767.5 and is cut to 32767, so reading the volume back gives slightly less
    // than 0.5. Negative input ends at 0.
    EXPECT_EQ(plat::GetWaveOutVolume(), 32767u);
    EXPECT_DOUBLE_EQ(mManager->GetSystemVolume(), 32767.0 / 65535.0);
    mManager->SetSystemVolume(-1.0);
    EXPECT_EQ(plat::GetWaveOutVolume(), 0u);
    plat::SetWaveOutVolume(before);
}

TEST_F(SoundManagerTest, Mp3ThroughFModWhenItIsOn)
{
    // Dropped first, because the assignment alone would build the second manager while the first
    // still exists.
    mManager.reset();
    mManager = std::make_unique<DSoundManager>(mWindow, true);
    ASSERT_NE(mManager->mFMod, nullptr);
    Write("snd/m.mp3", soundtools::BuildSilentMp3(20, false));
    ASSERT_TRUE(mManager->LoadSound(2, "snd/m"));
    EXPECT_EQ(Format(2).channels, 1);
    EXPECT_EQ(Format(2).samplesPerSec, 44100u);
    EXPECT_GT(mManager->mDataSizes[2], 0);
    std::vector<uint8_t> cache = Read(CachePath("snd/m"));
    // The source name starts at byte 46, as in the Ogg test, and its nine characters end before
    // byte 55.
    ASSERT_GT(cache.size(), 56u);
    EXPECT_EQ(std::string(cache.begin() + 46, cache.begin() + 55), "snd/m.mp3");

    // Without FMOD an MP3 is not a sound form.
    DSoundManager plain(mWindow, false);
    // A new name is used because "snd/m" already has a cached WAV that might stand in for the MP3.
    Write("snd/only.mp3", soundtools::BuildSilentMp3(20, false));
    EXPECT_FALSE(plain.LoadSound(2, "snd/only"));
}

} // namespace

/*
 * Checks the sound mixer by playing buffers and streams on a headless device and comparing the
 * captured 16-bit stereo samples. Time moves only through mClock: a test starts a sound, advances
 * the clock and calls Take, which returns the frames mixed since the previous call. The output
 * runs at 44100 Hz, so 10 ms give 441 frames and the first millisecond gives 44, with the fraction
 * carried on. The later tests use CountingSource, whose sample values are frame numbers, to show
 * which part of a stream was heard.
 */
#include "platform/audio/Audio.h"

#include <cmath>
#include <cstring>
#include <vector>

#include <gtest/gtest.h>

#include "platform/system/Clock.h"

namespace {

using plat::MakePcmFormat;
using plat::SoundBuffer;

// Every test mixes on the headless device, driven by a test clock, and reads
// back what it mixed.
class MixerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The clock and the headless switch are set before the device is opened, and capture
        // starts before a test plays its first sound.
        plat::SetClock(&mClock);
        plat::UseHeadlessAudio(true);
        mDevice = plat::OpenAudioDevice();
        ASSERT_TRUE(mDevice->IsHeadless());
        plat::SetHeadlessMixCapture(true);
    }
    void TearDown() override
    {
        // The device is released while the test clock is still set; mClock itself lives until the
        // fixture is destroyed.
        mDevice.reset();
        plat::SetClock(nullptr);
    }

    // A 16-bit buffer holding the given interleaved samples.
    std::unique_ptr<SoundBuffer> Make16(uint16_t channels, uint32_t rate, const std::vector<int16_t>& samples)
    {
        // Two bytes per sample, counting the samples of all channels. A refused format or size
        // gives null, which the tests check before using the buffer.
        auto buffer = mDevice->CreateSoundBuffer(MakePcmFormat(channels, rate, 16), uint32_t(samples.size() * 2));
        if (!buffer)
            return nullptr;
        Fill(*buffer, samples.data(), samples.size() * 2);
        return buffer;
    }

    // Copies the bytes to the start of the buffer under a lock. With no place given for a second
    // piece, the locked range has to be one block. A failing ASSERT here ends only this function,
    // not the test that called it.
    static void Fill(SoundBuffer& buffer, const void* bytes, size_t size)
    {
        void* first = nullptr;
        uint32_t firstBytes = 0;
        ASSERT_TRUE(buffer.Lock(0, uint32_t(size), &first, &firstBytes, nullptr, nullptr));
        ASSERT_EQ(firstBytes, size);
        std::memcpy(first, bytes, size);
        ASSERT_TRUE(buffer.Unlock(first, firstBytes, nullptr, 0));
    }

    // Frames mixed since the last call: left and right of each.
    std::vector<std::pair<int, int>> Take()
    {
        std::vector<int16_t> mix = plat::TakeHeadlessMix();
        std::vector<std::pair<int, int>> frames;
        // The mix is interleaved, left sample before right, so two values make one frame.
        for (size_t i = 0; i + 1 < mix.size(); i += 2)
            frames.emplace_back(mix[i], mix[i + 1]);
        return frames;
    }

    plat::TestClock mClock;
    std::shared_ptr<plat::AudioDevice> mDevice;
};

std::vector<int16_t> Constant(size_t count, int16_t value) { return std::vector<int16_t>(count, value); }

TEST_F(MixerTest, BufferFormatsAndSizes)
{
    struct Case {
        const char* what;
        plat::WaveFormat format;
        uint32_t bytes;
        bool made;
    };
    plat::WaveFormat otherTag = MakePcmFormat(1, 22050, 16);
    // The other numbers match the first case below, so the tag alone causes the refusal.
    otherTag.formatTag = 2;
    // Accepted are one or two channels, 8 or 16 bits, rates from 100 to 100000 with both ends
    // included, and sizes from 4 bytes to kBufferSizeMax. Most refused rows break a single one of
    // these limits, often by one, such as 99 Hz or 3 bytes.
    const Case cases[] = {
        {"16-bit mono", MakePcmFormat(1, 22050, 16), 100, true},
        {"8-bit stereo at the top rate", MakePcmFormat(2, 100000, 8), 100, true},
        {"lowest rate", MakePcmFormat(1, 100, 16), 4, true},
        {"not PCM", otherTag, 100, false},
        {"no channels", MakePcmFormat(0, 22050, 16), 100, false},
        {"three channels", MakePcmFormat(3, 22050, 16), 120, false},
        {"12 bits", MakePcmFormat(1, 22050, 12), 100, false},
        {"rate too low", MakePcmFormat(1, 99, 16), 100, false},
        {"rate too high", MakePcmFormat(1, 100001, 16), 100, false},
        {"too small", MakePcmFormat(1, 22050, 8), 3, false},
        {"too large", MakePcmFormat(1, 22050, 8), plat::kBufferSizeMax + 1, false},
    };
    for (const Case& c : cases) {
        auto buffer = mDevice->CreateSoundBuffer(c.format, c.bytes);
        EXPECT_EQ(buffer != nullptr, c.made) << c.what;
    }
}

TEST_F(MixerTest, PcmFormatOfAnyHeaderNumbersIsExactOrOneNoBufferTakes)
{
    // A block is channels times bits divided by 8. 0x7FFF channels of 16 bits give 0xFFFE, which
    // still fits in 16 bits; 0xFFFF channels would need 0x1FFFE, so both derived fields become 0.
    // The same happens when the sample size is not whole bytes, as with 12 bits. The byte rate
    // stops at 0xFFFFFFFF when the product is larger, while 48000 times 0xFFFE is 3145632000 and
    // stays exact.
    struct Case {
        uint16_t channels;
        uint32_t rate;
        uint16_t bits;
        uint16_t blockAlign;
        uint32_t bytesPerSecond;
    } cases[] = {
        {1, 22050, 16, 2, 44100},
        {2, 44100, 8, 2, 88200},
        {0x7FFF, 48000, 16, 0xFFFE, 48000u * 0xFFFE},
        {0x7FFF, 0xFFFFFFFF, 16, 0xFFFE, 0xFFFFFFFF},
        // A fuzzed WAV header: 65281 channels of 65535 bits.
        {0xFF01, 0xFFFFFFFF, 0xFFFF, 0, 0},
        {0xFFFF, 22050, 16, 0, 0},
        {0, 22050, 16, 0, 0},
        {1, 22050, 0, 0, 0},
        {2, 22050, 12, 0, 0},
    };
    for (const Case& c : cases) {
        plat::WaveFormat format = MakePcmFormat(c.channels, c.rate, c.bits);
        EXPECT_EQ(format.channels, c.channels);
        EXPECT_EQ(format.samplesPerSec, c.rate);
        EXPECT_EQ(format.bitsPerSample, c.bits);
        EXPECT_EQ(format.blockAlign, c.blockAlign) << c.channels << " x " << c.bits;
        EXPECT_EQ(format.avgBytesPerSec, c.bytesPerSecond) << c.channels << " x " << c.bits;
        // A block size of 0 marks a format that buffer creation has to refuse, even though the
        // channels, rate and bits were kept as given.
        if (c.blockAlign == 0) {
            EXPECT_EQ(mDevice->CreateSoundBuffer(format, 1024), nullptr) << c.channels << " x " << c.bits;
        }
    }
}

TEST_F(MixerTest, NewBufferIsSilentAndStopped)
{
    auto wide = mDevice->CreateSoundBuffer(MakePcmFormat(1, 22050, 16), 8);
    auto narrow = mDevice->CreateSoundBuffer(MakePcmFormat(1, 22050, 8), 4);
    ASSERT_TRUE(wide && narrow);
    EXPECT_EQ(wide->GetStatus(), 0u);
    EXPECT_EQ(wide->GetCurrentPosition(), 0u);
    EXPECT_EQ(wide->GetFrequency(), 22050u);
    void* p = nullptr;
    uint32_t n = 0;
    ASSERT_TRUE(wide->Lock(0, 8, &p, &n, nullptr, nullptr));
    // Silence is 0 in signed 16-bit samples but 128, the middle of the range, in unsigned 8-bit
    // ones.
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n), std::vector<uint8_t>(8, 0));
    wide->Unlock(p, n, nullptr, 0);
    ASSERT_TRUE(narrow->Lock(0, 4, &p, &n, nullptr, nullptr));
    EXPECT_EQ(std::vector<uint8_t>(static_cast<uint8_t*>(p), static_cast<uint8_t*>(p) + n), std::vector<uint8_t>(4, 128));
    narrow->Unlock(p, n, nullptr, 0);
}

TEST_F(MixerTest, OneShotPlaysItsFramesAndStopsOnTime)
{
    // 441 frames at 44100 Hz: exactly 10 ms.
    auto buffer = Make16(1, 44100, Constant(441, 1000));
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(buffer->Play(false));
    // After 9 ms 396 of the 441 frames are mixed, so the buffer still plays; the tenth millisecond
    // uses up the rest, and the position goes back to 0.
    mClock.Advance(9);
    EXPECT_EQ(buffer->GetStatus(), plat::kStatusPlaying);
    mClock.Advance(1);
    EXPECT_EQ(buffer->GetStatus(), 0u);
    EXPECT_EQ(buffer->GetCurrentPosition(), 0u);
    mClock.Advance(10);
    auto frames = Take();
    // The 20 ms split into 441 frames of sound and 441 of silence, without a frame too many or too
    // few at the boundary.
    ASSERT_EQ(frames.size(), 882u);
    for (size_t i = 0; i < 441; ++i)
        ASSERT_EQ(frames[i], std::make_pair(1000, 1000)) << i;
    for (size_t i = 441; i < 882; ++i)
        ASSERT_EQ(frames[i], std::make_pair(0, 0)) << i;
}

TEST_F(MixerTest, LowerFrequencyStretchesAndInterpolates)
{
    auto buffer = Make16(1, 44100, {0, 100, 200, 300});
    ASSERT_TRUE(buffer);
    ASSERT_TRUE(buffer->SetFrequency(22050));
    EXPECT_EQ(buffer->GetFrequency(), 22050u);
    buffer->Play(false);
    mClock.Advance(1);
    auto frames = Take();
    ASSERT_GE(frames.size(), 9u);
    // At half the output rate each source frame covers two output frames, and the second lies
    // halfway to the next sample: 0, 50, 100. The last sample has no successor, so 300 is held
    // once before silence follows.
    const int expected[] = {0, 50, 100, 150, 200, 250, 300, 300, 0};
    for (size_t i = 0; i < 9; ++i)
        EXPECT_EQ(frames[i].first, expected[i]) << i;
    EXPECT_EQ(buffer->GetStatus(), 0u);
}

TEST_F(MixerTest, FrequencyLimits)
{
    auto buffer = Make16(1, 22050, Constant(8, 0));
    ASSERT_TRUE(buffer);
    EXPECT_FALSE(buffer->SetFrequency(99));
    EXPECT_FALSE(buffer->SetFrequency(100001));
    EXPECT_TRUE(buffer->SetFrequency(100));
    EXPECT_TRUE(buffer->SetFrequency(100000));
    // Zero is no rate but a request for the one the buffer was made with, hence 22050 below.
    EXPECT_TRUE(buffer->SetFrequency(0));
    EXPECT_EQ(buffer->GetFrequency(), 22050u);
}

TEST_F(MixerTest, LoopRepeatsTheWholeBuffer)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 100; ++i)
        ramp.push_back(int16_t(i * 10));
    auto buffer = Make16(1, 44100, ramp);
    ASSERT_TRUE(buffer);
    buffer->Play(true);
    EXPECT_EQ(buffer->GetStatus(), plat::kStatusPlaying | plat::kStatusLooping);
    mClock.Advance(10);
    auto frames = Take();
    ASSERT_EQ(frames.size(), 441u);
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i].first, int(i % 100) * 10) << i;
    EXPECT_EQ(buffer->GetStatus(), plat::kStatusPlaying | plat::kStatusLooping);
    // The position counts bytes: 441 frames are four rounds of 100 and 41 more, which makes 82
    // bytes.
    EXPECT_EQ(buffer->GetCurrentPosition(), (441u % 100u) * 2u);
}

TEST_F(MixerTest, LoopPointsRepeatOnlyTheirSpan)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 10; ++i)
        ramp.push_back(int16_t(i));
    auto buffer = Make16(1, 44100, ramp);
    ASSERT_TRUE(buffer);
    // The end point is exclusive. 5 to 5 is empty and 11 lies past the 10 frames, so both are
    // refused, while 6 to 10 covers frames 6 to 9.
    EXPECT_FALSE(buffer->SetLoopPoints(5, 5));
    EXPECT_FALSE(buffer->SetLoopPoints(0, 11));
    ASSERT_TRUE(buffer->SetLoopPoints(6, 10));
    buffer->Play(true);
    mClock.Advance(1);
    auto frames = Take();
    // The frames before the loop start are played once; after frame 9 the sound goes back to 6 and
    // not to 0.
    const int expected[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 6, 7, 8, 9, 6, 7};
    for (size_t i = 0; i < std::size(expected); ++i)
        EXPECT_EQ(frames[i].first, expected[i]) << i;
    // Played once, the same buffer runs to its end.
    buffer->Stop();
    buffer->SetCurrentPosition(0);
    buffer->Play(false);
    mClock.Advance(1);
    frames = Take();
    EXPECT_EQ(frames[9].first, 9);
    // The loop points are still set but have no effect without looping, so silence follows the
    // last frame.
    EXPECT_EQ(frames[10].first, 0);
}

TEST_F(MixerTest, VolumeInHundredthsOfADecibel)
{
    auto buffer = Make16(1, 44100, Constant(4410, 10000));
    ASSERT_TRUE(buffer);
    // Volume only lowers the sound: the range is -10000 to 0.
    EXPECT_FALSE(buffer->SetVolume(1));
    EXPECT_FALSE(buffer->SetVolume(-10001));
    struct Case {
        int32_t volume;
        int expected;
        int tolerance;
    };
    // -600 is half the amplitude, -2000 a tenth.
    const Case cases[] = {{0, 10000, 0}, {-600, 5012, 1}, {-2000, 1000, 1}, {-10000, 0, 0}};
    // The factor is 10 to the power of volume / 2000. For -600 that is about 0.5012, so 10000
    // becomes 5012, and the lowest value gives complete silence.
    for (const Case& c : cases) {
        ASSERT_TRUE(buffer->SetVolume(c.volume));
        EXPECT_EQ(buffer->GetVolume(), c.volume);
        buffer->SetCurrentPosition(0);
        buffer->Play(false);
        mClock.Advance(1);
        buffer->Stop();
        auto frames = Take();
        ASSERT_FALSE(frames.empty());
        EXPECT_NEAR(frames[0].first, c.expected, c.tolerance) << c.volume;
        EXPECT_EQ(frames[0].first, frames[0].second) << c.volume;
    }
}

TEST_F(MixerTest, PanCutsOneSide)
{
    auto buffer = Make16(1, 44100, Constant(4410, 10000));
    ASSERT_TRUE(buffer);
    EXPECT_FALSE(buffer->SetPan(10001));
    EXPECT_FALSE(buffer->SetPan(-10001));
    struct Case {
        int32_t pan;
        int left;
        int right;
    };
    // Pan lowers one side and leaves the other at full level, on the same scale as the volume. A
    // negative value turns down the right side: -600 gives 10000 on the left and 5012 on the
    // right.
    const Case cases[] = {{0, 10000, 10000},
                          {plat::kPanLeft, 10000, 0},
                          {plat::kPanRight, 0, 10000},
                          {-600, 10000, 5012},
                          {600, 5012, 10000}};
    for (const Case& c : cases) {
        ASSERT_TRUE(buffer->SetPan(c.pan));
        EXPECT_EQ(buffer->GetPan(), c.pan);
        buffer->SetCurrentPosition(0);
        buffer->Play(false);
        mClock.Advance(1);
        buffer->Stop();
        auto frames = Take();
        ASSERT_FALSE(frames.empty());
        EXPECT_NEAR(frames[0].first, c.left, 1) << c.pan;
        EXPECT_NEAR(frames[0].second, c.right, 1) << c.pan;
    }
}

TEST_F(MixerTest, StereoAndEightBitSources)
{
    auto stereo = Make16(2, 44100, {1000, -2000, 1000, -2000});
    ASSERT_TRUE(stereo);
    stereo->Play(false);
    mClock.Advance(1);
    auto frames = Take();
    EXPECT_EQ(frames[0], std::make_pair(1000, -2000));
    EXPECT_EQ(frames[1], std::make_pair(1000, -2000));
    // Four samples in stereo are only two frames, so the third is already silent.
    EXPECT_EQ(frames[2], std::make_pair(0, 0));

    auto narrow = mDevice->CreateSoundBuffer(MakePcmFormat(1, 44100, 8), 4);
    ASSERT_TRUE(narrow);
    // An 8-bit sample becomes (value - 128) * 256: 192 gives 16384, 64 gives -16384, 128 is
    // silence and 255 gives 32512, just below the 16-bit maximum.
    const uint8_t bytes[4] = {192, 64, 128, 255};
    Fill(*narrow, bytes, 4);
    narrow->Play(false);
    mClock.Advance(1);
    frames = Take();
    EXPECT_EQ(frames[0].first, 16384);
    EXPECT_EQ(frames[1].first, -16384);
    EXPECT_EQ(frames[2].first, 0);
    EXPECT_EQ(frames[3].first, 32512);
}

TEST_F(MixerTest, VoicesAddUpAndClip)
{
    auto a = Make16(1, 44100, Constant(100, 20000));
    auto b = Make16(1, 44100, Constant(100, 20000));
    auto c = Make16(1, 44100, Constant(100, -5000));
    ASSERT_TRUE(a && b && c);
    a->Play(false);
    c->Play(false);
    mClock.Advance(1);
    EXPECT_EQ(Take()[0].first, 15000);
    // Buffer c still plays, as only 44 of its 100 frames are used. The sum is 20000 + 20000 - 5000
    // = 35000, which has to stop at 32767 instead of wrapping to a negative value.
    a->SetCurrentPosition(0);
    a->Play(false);
    b->Play(false);
    mClock.Advance(1);
    EXPECT_EQ(Take()[0].first, 32767);
}

TEST_F(MixerTest, DuplicateSharesSamplesButNotState)
{
    auto original = Make16(1, 44100, Constant(100, 1000));
    ASSERT_TRUE(original);
    // Set before duplicating, to show that the copy starts with the volume of the original; its
    // own SetVolume afterwards makes it audible.
    original->SetVolume(-10000);
    auto copy = mDevice->DuplicateSoundBuffer(*original);
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetVolume(), -10000);
    EXPECT_EQ(copy->GetSize(), original->GetSize());
    copy->SetVolume(0);
    // New samples written through the original are heard in the copy.
    Fill(*original, Constant(100, 3000).data(), 200);
    copy->Play(false);
    mClock.Advance(1);
    EXPECT_EQ(Take()[0].first, 3000);
    EXPECT_EQ(original->GetStatus(), 0u);
    EXPECT_EQ(copy->GetStatus(), plat::kStatusPlaying);
    // The copy keeps playing after the original is released.
    original.reset();
    // The copy has played 44 of its 100 frames, so there are enough left to prove that the samples
    // outlive the original.
    mClock.Advance(1);
    EXPECT_EQ(Take()[0].first, 3000);
}

TEST_F(MixerTest, LockWrapsIntoTwoPiecesAndExcludesASecondLock)
{
    auto buffer = mDevice->CreateSoundBuffer(MakePcmFormat(1, 44100, 8), 200);
    ASSERT_TRUE(buffer);
    void* first = nullptr;
    void* second = nullptr;
    uint32_t firstBytes = 0;
    uint32_t secondBytes = 0;
    // Refused are an offset at the very end, a size beyond the buffer, and a range that wraps when
    // the caller gives no place for the second piece.
    EXPECT_FALSE(buffer->Lock(200, 1, &first, &firstBytes, &second, &secondBytes));
    EXPECT_FALSE(buffer->Lock(0, 201, &first, &firstBytes, &second, &secondBytes));
    EXPECT_FALSE(buffer->Lock(150, 100, &first, &firstBytes, nullptr, nullptr));
    // The range runs from byte 150 to the end and goes on at byte 0, so each piece has 50 bytes.
    ASSERT_TRUE(buffer->Lock(150, 100, &first, &firstBytes, &second, &secondBytes));
    EXPECT_EQ(firstBytes, 50u);
    EXPECT_EQ(secondBytes, 50u);
    void* other = nullptr;
    uint32_t otherBytes = 0;
    // While one lock is held a second one fails, even for part of the same range; after Unlock the
    // buffer can be locked again.
    EXPECT_FALSE(buffer->Lock(0, 10, &other, &otherBytes, nullptr, nullptr));
    std::memset(first, 1, firstBytes);
    std::memset(second, 2, secondBytes);
    ASSERT_TRUE(buffer->Unlock(first, firstBytes, second, secondBytes));
    ASSERT_TRUE(buffer->Lock(0, 200, &first, &firstBytes, nullptr, nullptr));
    auto* bytes = static_cast<uint8_t*>(first);
    EXPECT_EQ(bytes[0], 2);
    EXPECT_EQ(bytes[49], 2);
    // Bytes 50 to 149 were in neither piece and keep the 128 of a new 8-bit buffer.
    EXPECT_EQ(bytes[50], 128);
    EXPECT_EQ(bytes[149], 128);
    EXPECT_EQ(bytes[150], 1);
    EXPECT_EQ(bytes[199], 1);
    buffer->Unlock(first, firstBytes, nullptr, 0);
}

TEST_F(MixerTest, StopKeepsThePositionAndPlayGoesOn)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 1000; ++i)
        ramp.push_back(int16_t(i));
    auto buffer = Make16(1, 44100, ramp);
    ASSERT_TRUE(buffer);
    // Positions are in bytes: 1000 frames take 2000 bytes, so 2000 is the first invalid position,
    // and 200 means frame 100.
    EXPECT_FALSE(buffer->SetCurrentPosition(2000));
    ASSERT_TRUE(buffer->SetCurrentPosition(200));
    buffer->Play(false);
    mClock.Advance(1);
    buffer->Stop();
    EXPECT_EQ(buffer->GetCurrentPosition(), (100u + 44u) * 2u);
    mClock.Advance(1);
    buffer->Play(false);
    mClock.Advance(1);
    auto frames = Take();
    // Three milliseconds give 132 frames: 44 of sound, 44 of silence while the buffer is stopped,
    // then sound again. Frame 88 carries on with 144, the value after the last one heard.
    ASSERT_EQ(frames.size(), 132u);
    EXPECT_EQ(frames[0].first, 100);
    EXPECT_EQ(frames[43].first, 143);
    EXPECT_EQ(frames[44].first, 0);
    EXPECT_EQ(frames[88].first, 144);
}

TEST_F(MixerTest, ClockGoingBackwardsMixesNothing)
{
    mClock.Set(1000);
    auto buffer = Make16(1, 44100, Constant(44100, 5));
    ASSERT_TRUE(buffer);
    // Throws away what was mixed so far, so that the next call shows only what happens after the
    // clock jumps back.
    Take();
    buffer->Play(true);
    mClock.Set(500);
    EXPECT_TRUE(Take().empty());
    // Mixing goes on from the earlier time: one millisecond after 500 gives 44 frames, without
    // waiting for the clock to reach 1000 again.
    mClock.Set(501);
    EXPECT_EQ(Take().size(), 44u);
}

// A stream source that counts its frames: value i for frame i, `length`
// frames long.
class CountingSource : public plat::AudioSource {
public:
    explicit CountingSource(uint32_t length) : mLength(length) {}
    uint32_t Render(int16_t* stereo, uint32_t frames) override
    {
        // mNext never exceeds mLength, so the unsigned subtraction can't wrap. Near the end fewer
        // frames than asked for are returned, and 0 once the source is used up.
        uint32_t n = std::min(frames, mLength - mNext);
        for (uint32_t i = 0; i < n; ++i) {
            stereo[2 * i] = static_cast<int16_t>(mNext + i);
            // The right channel is the negated left one, so swapped or merged channels show up in
            // a comparison.
            stereo[2 * i + 1] = static_cast<int16_t>(-int(mNext + i));
        }
        mNext += n;
        return n;
    }
    bool Rewind() override
    {
        mNext = 0;
        return true;
    }
    // Clamped to the length, which keeps the subtraction in Render valid.
    void SkipTo(uint32_t frame) { mNext = std::min(frame, mLength); }

private:
    uint32_t mLength;
    uint32_t mNext = 0;
};

TEST_F(MixerTest, StreamPlaysItsSourceAndEnds)
{
    // 882 frames last exactly 20 ms, so the stream still plays at the first check and has stopped
    // by the second.
    auto stream = mDevice->CreateStream(std::make_unique<CountingSource>(882));
    ASSERT_TRUE(stream);
    EXPECT_EQ(stream->GetState(), plat::AudioStream::Stopped);
    ASSERT_TRUE(stream->Play(false));
    mClock.Advance(10);
    EXPECT_EQ(stream->GetState(), plat::AudioStream::Playing);
    mClock.Advance(10);
    EXPECT_EQ(stream->GetState(), plat::AudioStream::Stopped);
    mClock.Advance(10);
    auto frames = Take();
    ASSERT_EQ(frames.size(), 1323u);
    for (int i = 0; i < 882; ++i)
        ASSERT_EQ(frames[size_t(i)], std::make_pair(i, -i)) << i;
    EXPECT_EQ(frames[882], std::make_pair(0, 0));
    // An ended stream starts over.
    ASSERT_TRUE(stream->Play(false));
    mClock.Advance(1);
    EXPECT_EQ(Take()[0].first, 0);
}

TEST_F(MixerTest, StreamPauseGainAndControl)
{
    auto source = std::make_unique<CountingSource>(100000);
    // The stream takes ownership of the source, so this pointer is valid only while the stream
    // keeps it; the test needs it to call SkipTo later.
    CountingSource* counting = source.get();
    auto stream = mDevice->CreateStream(std::move(source));
    ASSERT_TRUE(stream);
    stream->Play(false);
    mClock.Advance(1);
    stream->Pause();
    EXPECT_EQ(stream->GetState(), plat::AudioStream::Paused);
    mClock.Advance(5);
    stream->Play(false);
    mClock.Advance(1);
    auto frames = Take();
    // Seven milliseconds give 308 frames: 44 played, then silence up to frame 264 for the pause,
    // after which the source goes on with value 44, so nothing was lost.
    ASSERT_EQ(frames.size(), 308u);
    EXPECT_EQ(frames[43].first, 43);
    EXPECT_EQ(frames[44].first, 0);
    EXPECT_EQ(frames[264].first, 44);

    // A jump in the source is heard at once when what was decoded ahead is
    // dropped.
    stream->Control([counting](plat::AudioSource&) { counting->SkipTo(5000); }, true);
    stream->SetGain(0.5f);
    mClock.Advance(1);
    frames = Take();
    // Source frame 5000 at half gain is 2500, and two frames later 5002 gives 2501.
    EXPECT_EQ(frames[0].first, 2500);
    EXPECT_EQ(frames[2].first, 2501);

    // Playing again from the beginning: the 0 expected below is the value of source frame 0, no
    // longer one from around 5000.
    stream->Play(true);
    stream->SetGain(1.0f);
    mClock.Advance(1);
    EXPECT_EQ(Take()[0].first, 0);
    stream->Stop();
    mClock.Advance(1);
    EXPECT_EQ(Take()[0].first, 0);
    EXPECT_EQ(stream->GetState(), plat::AudioStream::Stopped);
}

// What a crash does to the sound: the music falls silent from the next mix
// on, while the sound buffers are still heard.
TEST_F(MixerTest, SilencedStreamsAreNotHeardWhileBuffersStillAre)
{
    auto stream = mDevice->CreateStream(std::make_unique<CountingSource>(100000));
    auto buffer = Make16(1, 44100, Constant(44100, 1000));
    ASSERT_TRUE(stream && buffer);
    stream->Play(false);
    buffer->Play(true);
    mClock.Advance(1);
    auto frames = Take();
    ASSERT_EQ(frames.size(), 44u);
    // The buffer adds 1000 to both sides and the stream adds 10 on the left and -10 on the right.
    EXPECT_EQ(frames[10], std::make_pair(1010, 990));

    plat::SilenceStreams(true);
    mClock.Advance(2);
    frames = Take();
    // The switch is global, so it is reset before the checks; a failing ASSERT would leave the
    // test early and keep streams silent in the tests after it.
    plat::SilenceStreams(false);
    ASSERT_EQ(frames.size(), 88u);
    for (size_t i = 0; i < frames.size(); ++i)
        ASSERT_EQ(frames[i], std::make_pair(1000, 1000)) << i;
}

TEST(WaveOutVolume, IsAStoredValue)
{
    // The volume outlives the test, so the old value is kept and put back at the end.
    uint32_t before = plat::GetWaveOutVolume();
    plat::SetWaveOutVolume(0x1234);
    EXPECT_EQ(plat::GetWaveOutVolume(), 0x1234u);
    // Only the low 16 bits are stored, so 0x12345678 reads back as 0x5678.
    plat::SetWaveOutVolume(0x12345678);
    EXPECT_EQ(plat::GetWaveOutVolume(), 0x5678u);
    plat::SetWaveOutVolume(before);
}

} // namespace

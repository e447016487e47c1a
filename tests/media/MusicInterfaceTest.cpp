/*
 * Drives the silent base music class and the BASS and FMOD back ends through much the same calls:
 * load a song under a number, play or fade it, then look at the result. The tests synthesise their
 * songs and write them to the fixture's folder. Time moves in two separate ways: Update() takes
 * one fade step, while mClock.Advance() lets the mixer produce sound, which StartCapture() and
 * TakeLeft() hand back as samples. Checks therefore look at three places: the song record in
 * mSongs, the state the library reports and the mixed output.
 */
#include "media/sound/BassMusicInterface.h"
#include "media/sound/FModInstance.h"
#include "media/sound/FModMusicInterface.h"
#include "media/sound/MusicInterface.h"
#include "media/sound/SoundManager.h"

#include "tests/media/SoundFixture.h"
#include "tools/PakWriter.h"

namespace {

using soundtest::Tone;
using soundtools::BuildMod;
using soundtools::BuildOgg;
using soundtools::BuildWav;
using soundtools::Pcm16;
using Zest::BassMusicInterface;
using Zest::FModMusicInterface;

// The base class loads nothing and plays nothing, yet it has to accept these calls for a song that
// was never loaded. The master volume is the one thing it remembers: SetVolume leaves 0.25 in
// mVolume.
TEST(SilentMusic, EveryCallIsHarmless)
{
    Zest::MusicInterface music;
    EXPECT_FALSE(music.LoadMusic(0, "data/music/menu.ogg"));
    music.PlayMusic(0, 0, false);
    music.FadeIn(0, -1, 0.25, false);
    music.FadeOut(0, true, 0.25);
    music.FadeOutAll(true, 0.25);
    music.SetSongVolume(0, 0.5);
    music.SetSongMaxVolume(0, 0.5);
    music.SetSongAmplify(0, 0.5);
    music.PauseMusic(0);
    music.ResumeMusic(0);
    music.PauseAllMusic();
    music.ResumeAllMusic();
    music.StopMusic(0);
    music.StopAllMusic();
    music.UnloadMusic(0);
    music.UnloadAllMusic();
    music.Update();
    music.SetVolume(0.25);
    EXPECT_FALSE(music.IsPlaying(0));
    EXPECT_DOUBLE_EQ(music.mVolume, 0.25);
}

// Gives each test a new BASS back end with the master volume at 1, so that captured samples depend
// on the song's own volume until a test changes the master.
class BassMusicTest : public soundtest::SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        mMusic = std::make_unique<BassMusicInterface>(mWindow);
        mMusic->SetVolume(1.0);
    }
    void TearDown() override
    {
        // The back end was built on the base fixture's window, so it goes first, in the reverse
        // order of SetUp.
        mMusic.reset();
        SoundFixture::TearDown();
    }

    // The channel volume the library was last given, 0 ... 100.
    uint32_t ChannelVolume(int id)
    {
        // Starts outside 0 ... 100, so a call that fails to fill it in cannot pass for a real
        // volume.
        plat::bass::DWORD volume = 0xFFFF;
        // at() throws for a song that is not loaded, where operator[] would quietly add an empty
        // one and upset later checks on mSongs.
        plat::bass::ChannelGetAttributes(mMusic->mSongs.at(id).Channel(), nullptr, &volume, nullptr);
        return volume;
    }

    // The pattern count sets both the playing time, 1280 ms a pattern, and how many order
    // positions PlayMusic can start from.
    void WriteModule(const std::string& name, int patterns) { Write(name, BuildMod(patterns)); }

    std::unique_ptr<BassMusicInterface> mMusic;
};

// A fade-in starts the song at once, at volume 0, and each Update adds the step. The step is not
// cleared by the update that reaches the maximum but by the one after it, so a step of 0.25 takes
// four updates to arrive and a fifth to finish.
TEST_F(BassMusicTest, FadeInStepsUpToTheMaximum)
{
    WriteModule("music/song.mod", 3);
    ASSERT_TRUE(mMusic->LoadMusic(1, "music/song.mod"));
    EXPECT_FALSE(mMusic->IsPlaying(1));
    // Before anything is played the channel is still at full volume; it is FadeIn that brings it
    // down to 0.
    EXPECT_EQ(ChannelVolume(1), 100u);
    mMusic->FadeIn(1, -1, 0.25, false);
    EXPECT_TRUE(mMusic->IsPlaying(1));
    EXPECT_EQ(ChannelVolume(1), 0u);
    const double volumes[] = {0.25, 0.5, 0.75, 1.0};
    const uint32_t sent[] = {25, 50, 75, 100};
    for (int i = 0; i < 4; ++i) {
        mMusic->Update();
        EXPECT_DOUBLE_EQ(mMusic->mSongs[1].mVolume, volumes[i]) << i;
        // Still 0.25 on the fourth pass, although the volume is already 1.0 by then.
        EXPECT_DOUBLE_EQ(mMusic->mSongs[1].mFadeStep, 0.25) << i;
        EXPECT_EQ(ChannelVolume(1), sent[i]) << i;
    }
    mMusic->Update();
    EXPECT_DOUBLE_EQ(mMusic->mSongs[1].mVolume, 1.0);
    EXPECT_DOUBLE_EQ(mMusic->mSongs[1].mFadeStep, 0.0);
    EXPECT_TRUE(mMusic->IsPlaying(1));
}

// The mirror image of the fade-in: four updates bring the volume from 1 to 0 while the channel
// keeps running, and the fifth sees the silence, stops the channel and clears the step.
TEST_F(BassMusicTest, FadeOutStopsOneUpdateAfterSilence)
{
    WriteModule("music/song.mod", 1);
    ASSERT_TRUE(mMusic->LoadMusic(1, "music/song.mod"));
    // From silence a fade-out never starts.
    mMusic->FadeOut(1, true, 0.25);
    EXPECT_DOUBLE_EQ(mMusic->mSongs[1].mFadeStep, 0.0);
    // The request to stop is recorded even though no fade is running.
    EXPECT_TRUE(mMusic->mSongs[1].mStopWhenFaded);

    // PlayMusic brings the song to full volume, which gives the next fade something to step down
    // from: 0.75, 0.5, 0.25, 0.
    mMusic->PlayMusic(1, 0, false);
    EXPECT_DOUBLE_EQ(mMusic->mSongs[1].mVolume, 1.0);
    mMusic->FadeOut(1, true, 0.25);
    for (int i = 0; i < 4; ++i) {
        mMusic->Update();
        EXPECT_TRUE(mMusic->IsPlaying(1)) << i;
    }
    EXPECT_DOUBLE_EQ(mMusic->mSongs[1].mVolume, 0.0);
    EXPECT_EQ(ChannelVolume(1), 0u);
    mMusic->Update();
    EXPECT_FALSE(mMusic->IsPlaying(1));
    EXPECT_DOUBLE_EQ(mMusic->mSongs[1].mVolume, 0.0);
    EXPECT_DOUBLE_EQ(mMusic->mSongs[1].mFadeStep, 0.0);
    // A further update on the stopped song must not push the volume below 0.
    mMusic->Update();
    EXPECT_DOUBLE_EQ(mMusic->mSongs[1].mVolume, 0.0);
}

// Lowering the maximum cuts a louder song straight away, here from 0.8 to 0.5, without waiting for
// an Update. Later fades then end at that maximum instead of at 1.
TEST_F(BassMusicTest, MaximumVolumeCapsAtOnceAndLimitsFades)
{
    WriteModule("music/song.mod", 1);
    ASSERT_TRUE(mMusic->LoadMusic(2, "music/song.mod"));
    mMusic->SetSongVolume(2, 0.8);
    mMusic->SetSongMaxVolume(2, 0.5);
    EXPECT_DOUBLE_EQ(mMusic->mSongs[2].mVolume, 0.5);
    EXPECT_EQ(ChannelVolume(2), 50u);
    mMusic->SetSongVolume(2, 0.0);
    // With a step of 0.2 the volume goes 0.2, 0.4 and then 0.5, because 0.6 would pass the
    // maximum. By the fourth update the fade is over.
    mMusic->FadeIn(2, -1, 0.2, false);
    for (int i = 0; i < 4; ++i)
        mMusic->Update();
    EXPECT_DOUBLE_EQ(mMusic->mSongs[2].mVolume, 0.5);
    EXPECT_DOUBLE_EQ(mMusic->mSongs[2].mFadeStep, 0.0);
    // A volume beyond 0 ... 1 reaches the library limited.
    mMusic->SetSongVolume(2, 2.0);
    // The maximum of 0.5 set above does not hold back SetSongVolume: 2.0 arrives as 100, not as
    // 50. The limit seen here is the library's own range.
    EXPECT_EQ(ChannelVolume(2), 100u);
    mMusic->SetSongVolume(2, -1.0);
    EXPECT_EQ(ChannelVolume(2), 0u);
}

// The two ids leave a gap between them, so the fade has to go through the songs that exist and not
// count upwards from 0.
TEST_F(BassMusicTest, FadeOutAllFadesEverySong)
{
    WriteModule("music/a.mod", 1);
    WriteModule("music/b.mod", 1);
    ASSERT_TRUE(mMusic->LoadMusic(0, "music/a.mod"));
    ASSERT_TRUE(mMusic->LoadMusic(5, "music/b.mod"));
    mMusic->PlayMusic(0, 0, false);
    mMusic->PlayMusic(5, 0, false);
    mMusic->FadeOutAll(false, 0.5);
    // Two steps of 0.5 reach silence. The third update is the one that would stop the channels if
    // the stop flag had been given.
    for (int i = 0; i < 3; ++i)
        mMusic->Update();
    EXPECT_DOUBLE_EQ(mMusic->mSongs[0].mVolume, 0.0);
    EXPECT_DOUBLE_EQ(mMusic->mSongs[5].mVolume, 0.0);
    // Without the stop flag the channels keep going, silent.
    EXPECT_TRUE(mMusic->IsPlaying(0));
    EXPECT_TRUE(mMusic->IsPlaying(5));
}

// A song record holds either a stream or a module handle, and the other one stays 0. The two kinds
// are also read differently: modules may come out of a mounted archive, streams need a file on
// disk.
TEST_F(BassMusicTest, StreamsComeFromDiskModulesThroughTheArchive)
{
    std::vector<uint8_t> pak;
    // The archived MENU.OGG is plain text under the same name as the real file on disk. Had the
    // archive been used, loading it would fail.
    ASSERT_TRUE(paktools::BuildPak({{"DATA\\MUSIC\\MENU.OGG", {'n', 'o', 't', ' ', 'o', 'g', 'g'}, 0},
                                    {"DATA\\MUSIC\\LEVEL.MOD", BuildMod(2), 0}},
                                   pak));
    Write("main.pak", pak);
    ASSERT_TRUE(mLayer->AddArchive("main.pak"));
    Write("data/music/menu.ogg", BuildOgg(2, 44100, Tone(4410, 2, 220.0, 44100)));
    EXPECT_TRUE(mMusic->LoadMusic(0, "data/music/menu.ogg"));
    EXPECT_NE(mMusic->mSongs[0].mStream, 0u);
    EXPECT_EQ(mMusic->mSongs[0].mModule, 0u);
    EXPECT_TRUE(mMusic->LoadMusic(1, "data/music/level.mod"));
    EXPECT_NE(mMusic->mSongs[1].mModule, 0u);
    EXPECT_EQ(mMusic->mSongs[1].mStream, 0u);
    // A stream only in the archive is not found.
    Write("other.pak", [] {
        std::vector<uint8_t> bytes;
        paktools::BuildPak({{"DATA\\MUSIC\\ONLY.OGG", BuildOgg(1, 22050, Tone(100, 1, 100.0, 22050)), 0}}, bytes);
        return bytes;
    }());
    ASSERT_TRUE(mLayer->AddArchive("other.pak"));
    // The archived file is a proper Ogg stream this time, so it is the place it lies in that makes
    // the load fail, not its contents.
    EXPECT_FALSE(mMusic->LoadMusic(2, "data/music/only.ogg"));
    EXPECT_EQ(mMusic->mSongs.count(2), 0u);
}

// Covers names with module endings, names with stream endings and one with no ending. Whatever the
// cause, a failed load must return false and leave no half-filled song under its id.
TEST_F(BassMusicTest, BrokenSongsFailToLoad)
{
    Write("music/empty.xm", {});
    Write("music/junk.it", std::vector<uint8_t>(200, 0x41));
    Write("music/junk.ogg", std::vector<uint8_t>(300, 0));
    // A RIFF header with the WAVE mark but no format or data chunk after it.
    Write("music/junk.wav", {'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'A', 'V', 'E'});
    // A chained stream whose second link has another rate would play it at
    // the wrong speed.
    std::vector<uint8_t> chained = BuildOgg(1, 44100, Tone(500, 1, 300.0, 44100), 1);
    std::vector<uint8_t> slower = BuildOgg(1, 22050, Tone(500, 1, 300.0, 22050), 2);
    chained.insert(chained.end(), slower.begin(), slower.end());
    Write("music/chained.ogg", chained);
    // A rate beyond what the mixer plays, as the Ogg and MP3 decoders refuse too.
    Write("music/fast.wav", BuildWav(1, 100001, 16, Pcm16(std::vector<int16_t>(64, 500))));
    for (const char* name : {"music/missing.mod", "music/empty.xm", "music/junk.it", "music/junk.wav", "music/junk.ogg",
                             "music/missing.ogg", "music/noextension", "music/chained.ogg", "music/fast.wav"}) {
        EXPECT_FALSE(mMusic->LoadMusic(3, name)) << name;
        EXPECT_EQ(mMusic->mSongs.count(3), 0u) << name;
    }
}

// None of these calls may create a song as a side effect. Looking up id 9 with operator[] inside
// the back end would be enough to do so, and the final check on mSongs would catch it.
TEST_F(BassMusicTest, UnknownIdsDoNothing)
{
    mMusic->PlayMusic(9, 0, false);
    mMusic->FadeIn(9, 0, 0.1, false);
    mMusic->FadeOut(9, true, 0.1);
    mMusic->StopMusic(9);
    mMusic->PauseMusic(9);
    mMusic->ResumeMusic(9);
    mMusic->SetSongVolume(9, 1.0);
    mMusic->SetSongMaxVolume(9, 1.0);
    mMusic->SetSongAmplify(9, 1.0);
    mMusic->UnloadMusic(9);
    EXPECT_FALSE(mMusic->IsPlaying(9));
    EXPECT_TRUE(mMusic->mSongs.empty());
}

// For a module the offset given to PlayMusic is a position in its order list, not a time or a byte
// count. Playing again moves a song that is already running.
TEST_F(BassMusicTest, ModuleOrderPositions)
{
    WriteModule("music/song.mod", 3);
    ASSERT_TRUE(mMusic->LoadMusic(1, "music/song.mod"));
    uint32_t handle = mMusic->mSongs[1].mModule;
    mMusic->PlayMusic(1, 2, false);
    EXPECT_EQ(plat::bass::MusicGetOrderPosition(handle), 2u);
    mMusic->PlayMusic(1, 1, false);
    EXPECT_EQ(plat::bass::MusicGetOrderPosition(handle), 1u);
    // A pattern lasts 1280 ms; 1310 ms later the next order plays, row 1.
    mClock.Advance(1310);
    // The order is in the low 16 bits and the row in the high 16. A pattern's 64 rows share 1280
    // ms, 20 ms each, so 30 ms into order 2 the module is in row 1.
    EXPECT_EQ(plat::bass::MusicGetOrderPosition(handle), 2u | 1u << 16);
    // Fading in from -1 starts from the top.
    mMusic->FadeIn(1, -1, 0.5, false);
    EXPECT_EQ(plat::bass::MusicGetOrderPosition(handle), 0u);
}

// One pattern lasts 1280 ms. Looping, the song is still going after 3000 ms; with the no-loop flag
// it plays at 1200 ms and has ended at 1400 ms.
TEST_F(BassMusicTest, ModulesLoopUnlessToldNot)
{
    WriteModule("music/song.mod", 1);
    ASSERT_TRUE(mMusic->LoadMusic(1, "music/song.mod"));
    mMusic->PlayMusic(1, 0, false);
    mClock.Advance(3000);
    EXPECT_TRUE(mMusic->IsPlaying(1));
    mMusic->PlayMusic(1, 0, true);
    mClock.Advance(1200);
    EXPECT_TRUE(mMusic->IsPlaying(1));
    mClock.Advance(200);
    EXPECT_FALSE(mMusic->IsPlaying(1));
}

// Follows a constant level of 8000 through to the output, so each volume can be read off a single
// sample. The song's volume and the master volume multiply: 8000 x 0.5 x 0.5 = 2000.
TEST_F(BassMusicTest, StreamVolumesReachTheMix)
{
    Write("music/tone.wav", BuildWav(1, 44100, 16, Pcm16(std::vector<int16_t>(44100, 8000))));
    ASSERT_TRUE(mMusic->LoadMusic(0, "music/tone.wav"));
    StartCapture();
    mMusic->PlayMusic(0, 0, false);
    mClock.Advance(10);
    std::vector<int> left = TakeLeft();
    // 10 ms at 44100 samples a second.
    ASSERT_EQ(left.size(), 441u);
    EXPECT_EQ(left[0], 8000);
    EXPECT_EQ(left[440], 8000);

    mMusic->SetSongVolume(0, 0.5);
    mClock.Advance(1);
    EXPECT_EQ(TakeLeft()[0], 4000);
    mMusic->SetVolume(0.5);
    mClock.Advance(1);
    EXPECT_EQ(TakeLeft()[0], 2000);
    EXPECT_DOUBLE_EQ(mMusic->mVolume, 0.5);

    mMusic->PauseMusic(0);
    EXPECT_FALSE(mMusic->IsPlaying(0));
    mClock.Advance(1);
    // The mixer goes on producing samples while the song is paused, and they are zeros.
    EXPECT_EQ(TakeLeft()[0], 0);
    // Pausing one song and resuming all, then the other way round, shows that the single and the
    // collective calls work on the same state.
    mMusic->ResumeAllMusic();
    EXPECT_TRUE(mMusic->IsPlaying(0));
    mMusic->PauseAllMusic();
    EXPECT_FALSE(mMusic->IsPlaying(0));
    mMusic->ResumeMusic(0);
    EXPECT_TRUE(mMusic->IsPlaying(0));
    mMusic->StopAllMusic();
    EXPECT_FALSE(mMusic->IsPlaying(0));
    // Stopping also sets the song's volume to 0, so the next PlayMusic or FadeIn has to set it
    // again.
    EXPECT_DOUBLE_EQ(mMusic->mSongs[0].mVolume, 0.0);
}

// Each sample is ten times its own index, so a value in the output tells which part of the file
// was playing. The file has 441 samples, which is 10 ms.
TEST_F(BassMusicTest, StreamLoopsAndOffsets)
{
    std::vector<int16_t> ramp;
    for (int i = 0; i < 441; ++i)
        ramp.push_back(int16_t(i * 10));
    Write("music/ramp.wav", BuildWav(1, 44100, 16, Pcm16(ramp)));
    ASSERT_TRUE(mMusic->LoadMusic(0, "music/ramp.wav"));
    StartCapture();
    // The offset is a byte position in the decoded 16-bit samples.
    mMusic->PlayMusic(0, 200, false);
    mClock.Advance(20);
    std::vector<int> left = TakeLeft();
    // 200 bytes are 100 samples, and sample 100 has the value 1000.
    EXPECT_EQ(left[0], 1000);
    EXPECT_EQ(left[340], 4400);
    // 441 - 100 = 341 samples were left, so index 340 is the last of them. The loop then returns
    // to sample 0 of the file, not to the offset, which would give 1000 again.
    EXPECT_EQ(left[341], 0);
    EXPECT_TRUE(mMusic->IsPlaying(0));

    mMusic->PlayMusic(0, 0, true);
    mClock.Advance(20);
    left = TakeLeft();
    EXPECT_EQ(left[440], 4400);
    // The same 0 as in the looping case, but here it is silence after the end, as the next check
    // confirms.
    EXPECT_EQ(left[441], 0);
    EXPECT_FALSE(mMusic->IsPlaying(0));
}

// Loading under a used id releases the old song first, whether or not the new one can be loaded.
TEST_F(BassMusicTest, LoadingOverASongFreesItsChannel)
{
    WriteModule("music/song.mod", 1);
    ASSERT_TRUE(mMusic->LoadMusic(1, "music/song.mod"));
    uint32_t old = mMusic->mSongs[1].Channel();
    ASSERT_TRUE(mMusic->LoadMusic(1, "music/song.mod"));
    EXPECT_NE(mMusic->mSongs[1].Channel(), old);
    // The old handle must be dead by now; 0 is the library's answer for a handle it does not know.
    EXPECT_EQ(plat::bass::ChannelGetAttributes(old, nullptr, nullptr, nullptr), 0);
    // A failed load under a used id leaves it empty.
    EXPECT_FALSE(mMusic->LoadMusic(1, "music/missing.mod"));
    EXPECT_EQ(mMusic->mSongs.count(1), 0u);

    ASSERT_TRUE(mMusic->LoadMusic(2, "music/song.mod"));
    ASSERT_TRUE(mMusic->LoadMusic(3, "music/song.mod"));
    mMusic->UnloadAllMusic();
    EXPECT_TRUE(mMusic->mSongs.empty());
}

// Makes the shared function table look like that of the first BASS generation, without
// BASS_SetConfig, which leads the back end to set the master volume in another way.
TEST_F(BassMusicTest, FirstGenerationMasterVolume)
{
    // The fixture's own back end uses the same table, so it must be gone before the table is
    // changed.
    mMusic.reset();
    Zest::BASS_INSTANCE* table = Zest::GetBassInstance();
    auto setConfig = table->BASS_SetConfig;
    table->BASS_SetConfig = nullptr;
    table->mVersion2 = false;
    {
        // Lives in an inner block so that it is destroyed while the table still has its
        // first-generation form.
        BassMusicInterface first(mWindow);
        Write("music/tone.wav", BuildWav(1, 44100, 16, Pcm16(std::vector<int16_t>(4410, 8000))));
        ASSERT_TRUE(first.LoadMusic(0, "music/tone.wav"));
        first.SetVolume(0.5);
        StartCapture();
        first.PlayMusic(0, 0, false);
        mClock.Advance(1);
        // 40 x 0.5 of 100 for music, samples and streams alike.
        EXPECT_EQ(TakeLeft()[0], 1600);
    }
    table->BASS_SetConfig = setConfig;
    table->mVersion2 = true;
    // Gives back the instance taken with GetBassInstance at the top of the test.
    Zest::ReleaseBassInstance();
}

// The wave-out volume belongs to the whole system, not to one program. An unusual value is set
// first, so that a back end writing its own would be noticed, and the previous value is put back
// at the end.
TEST_F(BassMusicTest, StartingLeavesTheWaveOutVolumeAlone)
{
    uint32_t before = plat::GetWaveOutVolume();
    plat::SetWaveOutVolume(1234);
    BassMusicInterface another(mWindow);
    EXPECT_EQ(plat::GetWaveOutVolume(), 1234u);
    plat::SetWaveOutVolume(before);
}

// The FMOD back end: the sound manager with its FMOD flag on initialises
// the library, as the application does.
class FModMusicTest : public soundtest::SoundFixture {
protected:
    void SetUp() override
    {
        SoundFixture::SetUp();
        // Comes before the music object, which needs the library already running.
        mSounds = std::make_unique<Zest::DSoundManager>(mWindow, true);
        mMusic = std::make_unique<FModMusicInterface>();
    }
    void TearDown() override
    {
        // The reverse of SetUp: the music goes while the library it uses is still up.
        mMusic.reset();
        mSounds.reset();
        SoundFixture::TearDown();
    }

    // Counted in samples, not bytes.
    unsigned Length(int id) { return plat::fmod::Sample_GetLength(mMusic->mSongs.at(id).mSample); }

    std::unique_ptr<Zest::DSoundManager> mSounds;
    std::unique_ptr<FModMusicInterface> mMusic;
};

// The names are given without an ending. The intro and the loop are joined into one sample of 1000
// + 500, and the loop point lies at 1000, so the intro is heard once. The two tones differ in
// pitch, which makes a wrong loop point visible.
TEST_F(FModMusicTest, IntroAndLoopBecomeOneLoopingSample)
{
    const std::vector<int16_t> intro = Tone(1000, 1, 300.0, 44100);
    const std::vector<int16_t> body = Tone(500, 1, 700.0, 44100);
    Write("music/intro.ogg", BuildOgg(1, 44100, intro));
    Write("music/loop.ogg", BuildOgg(1, 44100, body));
    ASSERT_TRUE(mMusic->LoadIntroLoopMusic(4, "music/intro", "music/loop", true));
    EXPECT_EQ(Length(4), 1500u);

    StartCapture();
    mMusic->PlayMusic(4, 0, false);
    EXPECT_TRUE(mMusic->IsPlaying(4));
    mClock.Advance(60);
    std::vector<int> left = TakeLeft();
    // 60 ms give 2646 samples, enough for the 1500 of the first pass and two more rounds of 500.
    ASSERT_EQ(left.size(), 2646u);
    // After the whole sample the loop part comes again, and again.
    for (size_t i = 0; i < 500; ++i) {
        ASSERT_EQ(left[1500 + i], left[1000 + i]) << i;
        ASSERT_EQ(left[2000 + i], left[1000 + i]) << i;
    }
    EXPECT_TRUE(mMusic->IsPlaying(4));
}

// One sample has one rate and one channel count, so parts that differ in either cannot be joined.
// A missing loop part fails too: the intro alone is not kept.
TEST_F(FModMusicTest, DifferentFormatsAreNotJoined)
{
    Write("music/intro.ogg", BuildOgg(1, 44100, Tone(1000, 1, 300.0, 44100)));
    Write("music/rate.ogg", BuildOgg(1, 22050, Tone(500, 1, 300.0, 22050)));
    Write("music/stereo.ogg", BuildOgg(2, 44100, Tone(500, 2, 300.0, 44100)));
    EXPECT_FALSE(mMusic->LoadIntroLoopMusic(1, "music/intro", "music/rate", true));
    EXPECT_FALSE(mMusic->LoadIntroLoopMusic(1, "music/intro", "music/stereo", true));
    EXPECT_FALSE(mMusic->LoadIntroLoopMusic(1, "music/intro", "music/missing", true));
    EXPECT_TRUE(mMusic->mSongs.empty());
}

TEST_F(FModMusicTest, ChainedLinksOfAnotherRateAreRefused)
{
    // The first part is taken by value, so that mono can serve as the first link in both files.
    auto chain = [](std::vector<uint8_t> first, const std::vector<uint8_t>& second) {
        first.insert(first.end(), second.begin(), second.end());
        return first;
    };
    const std::vector<uint8_t> mono = BuildOgg(1, 22050, Tone(700, 1, 300.0, 22050), 1);
    // Another channel count is converted to the first link's.
    Write("music/channels.ogg", chain(mono, BuildOgg(2, 22050, Tone(300, 2, 500.0, 22050), 2)));
    ASSERT_TRUE(mMusic->LoadSampleMusic(1, "music/channels", false));
    // 700 samples of the first link and 300 of the second. Counting both stereo channels would
    // give 1300.
    EXPECT_EQ(Length(1), 1000u);
    Write("music/rate.ogg", chain(mono, BuildOgg(1, 44100, Tone(300, 1, 500.0, 44100), 2)));
    EXPECT_FALSE(mMusic->LoadSampleMusic(2, "music/rate", false));
    EXPECT_EQ(mMusic->mSongs.count(2), 0u);
}

// Two files share a name but lie in different folders. The cache has to keep the folder in its
// path, or the second song would get the first one's samples.
TEST_F(FModMusicTest, DecodedSamplesAreCachedByTheirPath)
{
    Write("a/theme.ogg", BuildOgg(1, 22050, Tone(1000, 1, 300.0, 22050)));
    Write("b/theme.ogg", BuildOgg(1, 22050, Tone(700, 1, 500.0, 22050)));
    ASSERT_TRUE(mMusic->LoadSampleMusic(1, "a/theme", false));
    ASSERT_TRUE(mMusic->LoadSampleMusic(2, "b/theme", false));
    EXPECT_EQ(Length(1), 1000u);
    EXPECT_EQ(Length(2), 700u);
    std::string cacheA = mFolder / "appdata/cached/a/theme.ogg.wav";
    std::string cacheB = mFolder / "appdata/cached/b/theme.ogg.wav";
    std::vector<uint8_t> cached = Read(cacheA);
    // The usual 44-byte WAV header, then 1000 samples of two bytes each.
    ASSERT_EQ(cached.size(), 44u + 2000u);
    EXPECT_EQ(std::string(cached.begin(), cached.begin() + 4), "RIFF");
    EXPECT_EQ(std::string(cached.begin() + 36, cached.begin() + 40), "data");
    EXPECT_EQ(Read(cacheB).size(), 44u + 1400u);

    // A second start reads the cache and does not need the source.
    std::filesystem::remove(mWork + "/a/theme.ogg");
    // The file was deleted behind the resolver's back, so what it remembers about the folder has
    // to be dropped.
    plat::ClearResolverCache();
    ASSERT_TRUE(mMusic->LoadSampleMusic(3, "a/theme", false));
    EXPECT_EQ(Length(3), 1000u);

    // A name that could leave the cache folder is decoded, never cached.
    EXPECT_EQ(FModMusicInterface::CacheFileName("../x"), "");
    EXPECT_EQ(FModMusicInterface::CacheFileName("/x"), "");
    ASSERT_TRUE(soundtools::WriteBytes(mFolder / "up.ogg", BuildOgg(1, 22050, Tone(300, 1, 300.0, 22050))));
    ASSERT_TRUE(mMusic->LoadSampleMusic(4, "../up", false));
    EXPECT_FALSE(plat::FileExists(mFolder / "up.ogg.wav"));
}

// The steps are timed as in the BASS back end: one update more to finish after the volume has
// reached its goal, in both directions.
TEST_F(FModMusicTest, FadesAndVolumes)
{
    Write("music/s.ogg", BuildOgg(1, 44100, Tone(44100, 1, 300.0, 44100)));
    ASSERT_TRUE(mMusic->LoadSampleMusic(0, "music/s", true));
    Write("music/t.ogg", BuildOgg(1, 44100, Tone(44100, 1, 300.0, 44100)));
    ASSERT_TRUE(mMusic->LoadSampleMusic(1, "music/t", true));
    mMusic->FadeIn(0, -1, 0.25, false);
    EXPECT_TRUE(mMusic->IsPlaying(0));
    const double up[] = {0.25, 0.5, 0.75, 1.0, 1.0};
    for (double v : up) {
        mMusic->Update();
        EXPECT_DOUBLE_EQ(mMusic->mSongs[0].mVolume, v);
    }
    EXPECT_DOUBLE_EQ(mMusic->mSongs[0].mFadeStep, 0.0);

    // The second song has to be running as well, so that FadeOutAll has two songs to bring down
    // together.
    mMusic->PlayMusic(1, 0, false);
    mMusic->FadeOutAll(true, 0.5);
    mMusic->Update();
    mMusic->Update();
    EXPECT_DOUBLE_EQ(mMusic->mSongs[0].mVolume, 0.0);
    EXPECT_DOUBLE_EQ(mMusic->mSongs[1].mVolume, 0.0);
    EXPECT_TRUE(mMusic->IsPlaying(0));
    mMusic->Update();
    EXPECT_FALSE(mMusic->IsPlaying(0));
    EXPECT_FALSE(mMusic->IsPlaying(1));

    // This back end has no maximum volume and no unloading.
    mMusic->SetSongMaxVolume(0, 0.2);
    // The call is accepted and the maximum stays at 1.
    EXPECT_DOUBLE_EQ(mMusic->mSongs[0].mMaxVolume, 1.0);
    mMusic->UnloadMusic(0);
    mMusic->UnloadAllMusic();
    EXPECT_EQ(mMusic->mSongs.size(), 2u);
}

// The level of 10200 is chosen to come out whole: 10200 x 100 / 255 = 4000. The checks allow a
// difference of 1 for rounding.
TEST_F(FModMusicTest, SampleVolumeReachesTheMix)
{
    Write("music/c.wav", BuildWav(1, 44100, 16, Pcm16(std::vector<int16_t>(44100, 10200))));
    // LoadDecodedSample reads name + ".ogg"; the library takes a WAV under
    // that name too, by its content.
    std::filesystem::rename(mWork + "/music/c.wav", mWork + "/music/c.ogg");
    plat::ClearResolverCache();
    ASSERT_TRUE(mMusic->LoadSampleMusic(2, "music/c", true));
    StartCapture();
    mMusic->PlayMusic(2, 0, false);
    mClock.Advance(1);
    // Volume 1 x master 1 x 100 of the library's 255.
    EXPECT_NEAR(TakeLeft()[0], 4000, 1);
    mMusic->SetVolume(0.5);
    mClock.Advance(1);
    EXPECT_NEAR(TakeLeft()[0], 2000, 1);
    mMusic->PauseMusic(2);
    mClock.Advance(1);
    EXPECT_EQ(TakeLeft()[0], 0);
    mMusic->ResumeMusic(2);
    mClock.Advance(1);
    // The song comes back at the volume it had before the pause.
    EXPECT_NEAR(TakeLeft()[0], 2000, 1);
    mMusic->StopMusic(2);
    EXPECT_FALSE(mMusic->IsPlaying(2));
}

// The single pattern lasts 1280 ms, so a song played once is over at 1400 ms, while a looping one
// is still going after 3000 ms.
TEST_F(FModMusicTest, ModulesPlayOnceOrLoop)
{
    Write("music/song.mod", BuildMod(1));
    ASSERT_TRUE(mMusic->LoadMusic(7, "music/song.mod"));
    mMusic->PlayMusic(7, 0, true);
    EXPECT_TRUE(mMusic->IsPlaying(7));
    mClock.Advance(1400);
    EXPECT_FALSE(mMusic->IsPlaying(7));
    mMusic->PlayMusic(7, 0, false);
    mClock.Advance(3000);
    EXPECT_TRUE(mMusic->IsPlaying(7));
    // Loading over the song frees the old one.
    ASSERT_TRUE(mMusic->LoadMusic(7, "music/song.mod"));
    // The song was looping just before, so silence here shows that the new one has replaced it and
    // waits to be played.
    EXPECT_FALSE(mMusic->IsPlaying(7));
    EXPECT_FALSE(mMusic->LoadMusic(8, "music/missing.mod"));
}

} // namespace

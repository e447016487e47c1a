// The splash screen: which pictures it finds and shows in order, how long
// each phase lasts, the alpha of a picture over its fades, and what it
// draws.
#include "game/screens/Splash.h"

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "media/images/Image.h"
#include "tests/game/GameAppFixture.h"
#include "tests/game/PlayFixture.h"

namespace {

using Zest::cIntroSplash;

// Each picture has a width of its own, so the one shown can be told by it.
const std::vector<std::pair<std::string, uint16_t>> kPictures = {
    {"distr", 10}, {"pub", 20}, {"dev", 30}, {"splash00", 40}, {"splash01", 50}, {"splash02", 60},
};

class SplashTest : public playtest::PlayTest {
protected:
    // The screen looks for "<name>.jpg"; the loader reads the picture from
    // the ".tga" beside it first.
    void WriteSplashPicture(const std::string& name, uint16_t width)
    {
        ASSERT_TRUE(fixtures::WriteGameFile("DATA\\SPLASH\\" + name + ".jpg", {'j', 'p', 'g'}));
        WritePicture("DATA\\SPLASH\\" + name + ".tga", width, 8);
    }

    void WriteParams(int show, int fade, int red, int green, int blue)
    {
        fixtures::IniWriter ini;
        ini.Section("main").Key("show_time", show).Key("fade_time", fade);
        ini.Section("back_color").Key("red", red).Key("green", green).Key("blue", blue);
        WriteIni(ini, "DATA\\SPLASH\\param.ini");
    }

    // The widths of the pictures in the order they were shown, each once,
    // updating until the sequence is over.
    static std::vector<int> ShownWidths(cIntroSplash& splash)
    {
        std::vector<int> widths;
        Zest::Image* last = nullptr;
        for (int i = 0; i < 1000 && splash.mCurrent != nullptr; ++i) {
            if (splash.mCurrent.get() != last) {
                last = splash.mCurrent.get();
                widths.push_back(last->GetWidth());
            }
            splash.Update();
        }
        EXPECT_EQ(splash.mCurrent, nullptr) << "the sequence never ended";
        return widths;
    }
};

TEST_F(SplashTest, ShowsTheNamedPicturesThatExistThenTheNumberedOnesUpToTheFirstGap)
{
    struct Case {
        std::vector<std::string> files;
        std::vector<int> shown;
    };
    const std::vector<Case> cases = {
        {{}, {}},
        {{"dev", "splash00"}, {30, 40}},
        {{"distr", "pub", "dev"}, {10, 20, 30}},
        {{"pub", "splash00", "splash01", "splash02"}, {20, 40, 50, 60}},
        // Without splash00 the numbered pictures end before they start.
        {{"splash01"}, {}},
        {{"distr", "splash01", "splash02"}, {10}},
        {{"splash00", "splash02"}, {40}},
    };
    for (const Case& c : cases) {
        std::string label;
        for (const std::string& name : c.files)
            label += name + " ";
        SCOPED_TRACE(label);
        plat::RemoveTree("DATA");
        plat::ClearResolverCache();
        for (const auto& [name, width] : kPictures) {
            for (const std::string& file : c.files) {
                if (file == name)
                    WriteSplashPicture(name, width);
            }
        }
        plat::ClearResolverCache();
        cIntroSplash splash;
        EXPECT_EQ(ShownWidths(splash), c.shown);
    }
}

TEST_F(SplashTest, PhasesLastTheirTimesFromParamIniPlusOneUpdate)
{
    WriteSplashPicture("dev", 30);
    WriteSplashPicture("splash00", 40);
    WriteParams(50, 30, 1, 2, 3);
    cIntroSplash splash;
    EXPECT_EQ(splash.mShowTime, 50);
    EXPECT_EQ(splash.mFadeTime, 30);

    // Phase after each update, as runs of (phase, updates).
    std::vector<std::pair<int, int>> runs;
    std::vector<int> widths;
    for (int i = 0; i < 200 && splash.mCurrent != nullptr; ++i) {
        splash.Update();
        if (splash.mCurrent != nullptr)
            widths.push_back(splash.mCurrent->GetWidth());
        if (runs.empty() || runs.back().first != splash.mPhase)
            runs.push_back({splash.mPhase, 0});
        ++runs.back().second;
    }
    // Fades of 30 ms take 4 updates, the show of 50 ms 6; the update that
    // ends a fade-out brings the next picture, and after the last none.
    const std::vector<std::pair<int, int>> expected = {
        {Zest::SPLASH_FADE_IN, 4}, {Zest::SPLASH_SHOW, 6}, {Zest::SPLASH_FADE_OUT, 4},
        {Zest::SPLASH_FADE_IN, 4}, {Zest::SPLASH_SHOW, 6}, {Zest::SPLASH_FADE_OUT, 4},
        {Zest::SPLASH_FADE_IN, 1},
    };
    EXPECT_EQ(runs, expected);
    EXPECT_EQ(std::count(widths.begin(), widths.end(), 30), 14);
    EXPECT_EQ(std::count(widths.begin(), widths.end(), 40), 14);
}

TEST_F(SplashTest, WithoutParamIniEveryPhaseLastsOneUpdateOnBlack)
{
    WriteSplashPicture("dev", 30);
    cIntroSplash splash;
    EXPECT_EQ(splash.mShowTime, 0);
    EXPECT_EQ(splash.mFadeTime, 0);
    std::vector<int> phases;
    for (int i = 0; i < 10 && splash.mCurrent != nullptr; ++i) {
        splash.Update();
        phases.push_back(splash.mPhase);
    }
    EXPECT_EQ(phases, (std::vector<int>{0, 1, 2, 0}));
    EXPECT_EQ(splash.mCurrent, nullptr);

    splash.Draw(&mGraphics);
    EXPECT_EQ(Calls(), (std::vector<std::string>{"FillRect 0,0,800,600 ff000000 m0"}));
}

TEST_F(SplashTest, AlphaRisesOverTheFadeInHoldsAndFallsOverTheFadeOut)
{
    WriteSplashPicture("dev", 30);
    WriteSplashPicture("splash00", 40);
    WriteParams(20, 40, 0, 0, 0);
    cIntroSplash splash;
    std::vector<int> alphas = {splash.PictureAlpha()};
    for (int i = 0; i < 14; ++i) {
        splash.Update();
        alphas.push_back(splash.PictureAlpha());
    }
    // Timer 0..40 in the fade-in (full from 40), three updates shown, then
    // the fade-out from the top down to nothing at 40; then the next
    // picture starts its fade-in.
    const std::vector<int> expected = {0, 63, 127, 191, 255, 255, 255, 255, 255, 191, 127, 63, 0, 0, 63};
    EXPECT_EQ(alphas, expected);
}

TEST_F(SplashTest, DrawsTheBackgroundOverTheFixedAreaAndThePictureCentredInIt)
{
    WriteSplashPicture("pub", 31);  // odd: the half is truncated
    WriteParams(100, 40, 200, 100, 50);
    cIntroSplash splash;
    splash.Update();
    splash.Update();  // timer 20 of 40: half strength
    splash.Draw(&mGraphics);
    const std::vector<std::string> expected = {
        "FillRect 0,0,800,600 ffc86432 m0",
        "Blt 384,296 src 0,0,31,8 7fffffff m0",
    };
    EXPECT_EQ(Calls(), expected);
    EXPECT_FALSE(mGraphics.GetTintImages());
}

} // namespace

// --- in the running game -----------------------------------------------------

namespace {

class SplashFlowTest : public gameapptest::GameAppTest {
protected:
    void SplashPicture(const std::string& name, uint16_t width)
    {
        ASSERT_TRUE(fixtures::WriteGameFile("DATA\\SPLASH\\" + name + ".jpg", {'j', 'p', 'g'}));
        WritePicture("DATA\\SPLASH\\" + name + ".tga", width, 8);
    }
};

TEST_F(SplashFlowTest, AfterTheLastPictureTheSwitchToTheLoadingScreenIsRequestedOnce)
{
    Zest::RegisterGameScreens();
    ASSERT_TRUE(Zest::GetScreenMaker(Zest::SLOT_SPLASH));
    SplashPicture("dev", 30);
    fixtures::IniWriter ini;
    ini.Section("main").Key("show_time", 20).Key("fade_time", 20);
    ASSERT_TRUE(ini.Write("DATA\\SPLASH\\param.ini"));
    Boot();
    ASSERT_EQ(CurrentScreen(), Zest::SLOT_SPLASH);
    auto* splash = dynamic_cast<cIntroSplash*>(Screen(Zest::SLOT_SPLASH));
    ASSERT_NE(splash, nullptr);

    // Boot ran one update: the picture's three phases of 30 ms each end on
    // the tenth, and the next update asks for the loading screen.
    ASSERT_TRUE(Tick(8));
    EXPECT_NE(splash->mCurrent, nullptr);
    ASSERT_TRUE(Tick(1));
    EXPECT_EQ(splash->mCurrent, nullptr);
    EXPECT_FALSE(splash->mDone);
    ASSERT_TRUE(Tick(1));
    EXPECT_TRUE(splash->mDone);
    Zest::CFade* fade = mApp->mFade;
    EXPECT_EQ(fade->mState, Zest::FADE_OUT);
    EXPECT_EQ(fade->mFrom, Zest::SLOT_SPLASH);
    EXPECT_EQ(fade->mTo, Zest::SLOT_LOADING);

    // The splash keeps updating under the fade without asking again.
    fade->mState = Zest::FADE_DONE;
    ASSERT_TRUE(Tick(5));
    EXPECT_EQ(fade->mState, Zest::FADE_DONE);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_SPLASH);

    fade->mState = Zest::FADE_OUT;
    EXPECT_GT(RunUntilFadeDone(), 0);
    EXPECT_EQ(Screen(Zest::SLOT_SPLASH), nullptr);
    EXPECT_EQ(CurrentScreen(), Zest::SLOT_LOADING);
}

} // namespace

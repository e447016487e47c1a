/*
 * Checks how the platform layer picks one back end from an ordered candidate list and serves
 * windows, clipboard, cursor, launcher, surfaces and audio from it. Three fakes wrap the headless
 * factories and record into global tables, which a test fills in beforehand and reads afterwards.
 * A test sets availability and refusal texts, chooses through ChooseBackendAgain or forces a back
 * end through SetBackend, then asks for services and compares call counts and addresses. The back
 * end in use and the installed services outlive a test, so the fixture resets them before and
 * after.
 */
#include "platform/Backend.h"

#include <gtest/gtest.h>

#include <memory>
#include <span>
#include <vector>

#include "TempFolder.h"
#include "platform/audio/Audio.h"
#include "platform/audio/AudioMixer.h"
#include "platform/window/Clipboard.h"
#include "platform/window/Cursor.h"
#include "platform/system/Shell.h"
#include "platform/surface/Surface.h"
#include "platform/window/Window.h"

namespace {

using plat::Backend;

// A back end built from the headless services that counts every probe and
// every service it makes, and remembers what it made last.
struct Counts {
    // The totals count calls to a fake's hooks and do not go down when a service is destroyed.
    int probes = 0;
    int windows = 0;
    int clipboards = 0;
    int cursors = 0;
    int launchers = 0;
    int surfaces = 0;
    int audio = 0;
    // Non-owning addresses, kept for comparison alone. A service may be gone while its address is
    // still here, so they must not be dereferenced.
    const void* window = nullptr;
    const void* clipboard = nullptr;
    const void* cursor = nullptr;
    const void* launcher = nullptr;
    const void* surface = nullptr;
};

constexpr int kFakes = 3;
// The hooks of a fake capture nothing, so what they read and write sits in these tables, picked by
// the template index I.
Counts gCounts[kFakes];
bool gAvailable[kFakes];
const char* gRefusals[kFakes];  // what each says when it is not available

template <int I>
bool Probe()
{
    ++gCounts[I].probes;
    return gAvailable[I];
}

// Made is deduced as the factory's own pointer type and converts to unique_ptr<T> on return. The
// address has to be read before that, because returning moves ownership out of made.
template <class T, class Made>
std::unique_ptr<T> Note(Made made, int& count, const void*& last)
{
    ++count;
    last = made.get();
    return made;
}

template <int I>
Backend MakeFake()
{
    // Starting from a copy of the headless back end leaves whatever is not replaced below, such as
    // the headless flag, as it is there.
    Backend fake = plat::kHeadlessBackend;
    fake.name = "counting";
    fake.available = &Probe<I>;
    // Reads the table at the time of the call, so a test can change the text long after the fakes
    // were built.
    fake.whyUnavailable = [] { return gRefusals[I]; };
    fake.createWindowSystem = [] {
        return Note<plat::WindowSystem>(plat::CreateHeadlessWindowSystem(), gCounts[I].windows, gCounts[I].window);
    };
    fake.createClipboard = [] {
        return Note<plat::Clipboard>(plat::CreateHeadlessClipboard(), gCounts[I].clipboards, gCounts[I].clipboard);
    };
    fake.createCursorService = [] {
        return Note<plat::CursorService>(plat::CreateHeadlessCursorService(), gCounts[I].cursors,
                                         gCounts[I].cursor);
    };
    fake.createUrlLauncher = [] {
        return Note<plat::UrlLauncher>(plat::CreateHeadlessUrlLauncher(), gCounts[I].launchers,
                                       gCounts[I].launcher);
    };
    fake.createSurfaceLibrary = [] {
        return Note<plat::SurfaceLibrary>(plat::CreateHeadlessSurfaceLibrary(), gCounts[I].surfaces,
                                          gCounts[I].surface);
    };
    // Only a count is kept here, since an output is made per opening and no test compares its
    // address.
    fake.createAudioOutput = [](plat::audio_detail::Mixer& mixer) {
        ++gCounts[I].audio;
        return plat::audio_detail::CreateHeadlessAudioOutput(mixer);
    };
    return fake;
}

const Backend kFakes0 = MakeFake<0>();
const Backend kFakes1 = MakeFake<1>();
const Backend kFakes2 = MakeFake<2>();
// The order matters: candidates are asked from the front, and the index here matches the index
// into the tables.
const Backend* const kFakeList[kFakes] = {&kFakes0, &kFakes1, &kFakes2};

// The third fake with a display of its own.
Backend MakeFakeWithDisplay()
{
    // Shares index 2 with kFakes2, so gAvailable[2] and gRefusals[2] steer both and their calls
    // land in the same counts.
    Backend fake = MakeFake<2>();
    fake.headless = false;
    return fake;
}
const Backend kFakeWithDisplay = MakeFakeWithDisplay();
const Backend* const kFakesThenDisplay[kFakes] = {&kFakes0, &kFakes1, &kFakeWithDisplay};

void ForgetServices()
{
    plat::SetWindowSystem(nullptr);
    plat::SetClipboard(nullptr);
    plat::SetCursorService(nullptr);
    plat::SetUrlLauncher(nullptr);
    plat::SetSurfaceLibrary(nullptr);
}

class BackendChoice : public ::testing::Test {
protected:
    BackendChoice()
    {
        // The tables are globals and would otherwise carry counts and settings over from the test
        // before.
        for (int i = 0; i < kFakes; ++i) {
            gCounts[i] = Counts();
            gAvailable[i] = false;
            gRefusals[i] = nullptr;
        }
        plat::UseHeadlessAudio(false);
        ForgetServices();
    }

    ~BackendChoice() override
    {
        // This body runs before the members are destroyed, so the services are dropped while the
        // runtime folder and its variable are still in place.
        ForgetServices();
        // Without a new choice from the default candidates, a fake or a forced back end would stay
        // in use for later tests.
        plat::ChooseBackendAgain();
    }

    // Asks every service twice, as different parts of a program would.
    static void UseEveryService()
    {
        // The second round must find the services of the first. Audio differs: both devices close
        // at the end of a round, so two rounds make two outputs, not four.
        for (int round = 0; round < 2; ++round) {
            plat::GetWindowSystem();
            plat::GetClipboard();
            plat::GetCursorService();
            plat::GetUrlLauncher();
            plat::GetSurfaceLibrary();
            auto first = plat::OpenAudioDevice();
            auto second = plat::OpenAudioDevice();  // the same output while one is open
            EXPECT_TRUE(first->IsHeadless());
        }
    }

    testutil::TempFolder mRuntime;  // the window systems' message sockets
    // Declared after mRuntime because it takes its path from there; members are built in this
    // order and destroyed in reverse.
    testutil::ScopedEnv mRuntimeEnv{"XDG_RUNTIME_DIR", mRuntime.Path().c_str()};
};

TEST_F(BackendChoice, TheFirstAvailableCandidateIsTakenAndTheRestAreNotAsked)
{
    struct Case {
        bool available[kFakes];
        int chosen;         // -1: none available, so headless
        // Expected probes per fake. With {false, true, true} the first refuses and the second
        // accepts, giving {1, 1, 0}: the search stops at the first yes.
        int probes[kFakes];
    } cases[] = {
        {{true, true, true}, 0, {1, 0, 0}},
        {{false, true, true}, 1, {1, 1, 0}},
        {{false, false, true}, 2, {1, 1, 1}},
        {{false, false, false}, -1, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        for (int i = 0; i < kFakes; ++i) {
            // Rows share one fixture, so the counts start from zero again before each choice.
            gCounts[i] = Counts();
            gAvailable[i] = c.available[i];
        }
        plat::ChooseBackendAgain(kFakeList);
        const Backend& expected = c.chosen < 0 ? plat::kHeadlessBackend : *kFakeList[c.chosen];
        // Compares addresses, so the candidate itself must be handed back and not a copy of it.
        EXPECT_EQ(&plat::GetBackend(), &expected) << c.chosen;
        for (int i = 0; i < kFakes; ++i)
            EXPECT_EQ(gCounts[i].probes, c.probes[i]) << c.chosen << " probe " << i;
    }
}

TEST_F(BackendChoice, IsMadeOnceAndEveryServiceComesFromIt)
{
    gAvailable[1] = true;
    plat::ChooseBackendAgain(kFakeList);
    UseEveryService();
    EXPECT_EQ(&plat::GetBackend(), &kFakes1);

    // One probe each for the one choice, however many services asked.
    EXPECT_EQ(gCounts[0].probes, 1);
    EXPECT_EQ(gCounts[1].probes, 1);
    EXPECT_EQ(gCounts[2].probes, 0);
    const Counts& made = gCounts[1];
    EXPECT_EQ(made.windows, 1);
    EXPECT_EQ(made.clipboards, 1);
    EXPECT_EQ(made.cursors, 1);
    EXPECT_EQ(made.launchers, 1);
    EXPECT_EQ(made.surfaces, 1);
    EXPECT_EQ(made.audio, 2);  // one per opening, both rounds let go in between
    EXPECT_EQ(&plat::GetWindowSystem(), made.window);
    EXPECT_EQ(&plat::GetClipboard(), made.clipboard);
    EXPECT_EQ(&plat::GetCursorService(), made.cursor);
    EXPECT_EQ(&plat::GetUrlLauncher(), made.launcher);
    EXPECT_EQ(&plat::GetSurfaceLibrary(), made.surface);
    // The fake that refused and the one never asked must both have made nothing.
    for (int i : {0, 2}) {
        EXPECT_EQ(gCounts[i].windows + gCounts[i].clipboards + gCounts[i].cursors + gCounts[i].launchers +
                      gCounts[i].surfaces + gCounts[i].audio,
                  0)
            << i;
    }
}

TEST_F(BackendChoice, ForcingHeadlessMakesEveryServiceHeadless)
{
    // gAvailable[0] is still false here, yet the fake is used: a forced back end does not depend
    // on its probe.
    plat::SetBackend(&kFakes0);
    UseEveryService();
    // Proves the fake really served first; otherwise its recorded addresses would be null and the
    // inequalities below would hold without meaning anything.
    ASSERT_EQ(gCounts[0].clipboards, 1);

    plat::SetBackend(&plat::kHeadlessBackend);
    EXPECT_TRUE(plat::GetBackend().headless);
    // What the other back end made gives way to the headless back end's own.
    plat::WindowSystem& windows = plat::GetWindowSystem();
    EXPECT_NE(&windows, gCounts[0].window);
    EXPECT_TRUE(windows.IsHeadless());
    EXPECT_NE(dynamic_cast<plat::HeadlessWindowSystem*>(&windows), nullptr);
    plat::Clipboard& clipboard = plat::GetClipboard();
    EXPECT_NE(&clipboard, gCounts[0].clipboard);
    EXPECT_TRUE(clipboard.IsHeadless());
    plat::CursorService& cursors = plat::GetCursorService();
    EXPECT_NE(&cursors, gCounts[0].cursor);
    EXPECT_NE(dynamic_cast<plat::HeadlessCursorService*>(&cursors), nullptr);
    EXPECT_TRUE(cursors.IsHeadless());
    plat::UrlLauncher& launcher = plat::GetUrlLauncher();
    EXPECT_NE(&launcher, gCounts[0].launcher);
    EXPECT_NE(dynamic_cast<plat::HeadlessUrlLauncher*>(&launcher), nullptr);
    EXPECT_TRUE(launcher.IsHeadless());
    plat::SurfaceLibrary& surfaces = plat::GetSurfaceLibrary();
    EXPECT_NE(&surfaces, gCounts[0].surface);
    EXPECT_NE(dynamic_cast<plat::HeadlessSurfaceLibrary*>(&surfaces), nullptr);
    // The fake's outputs are headless too, so IsHeadless cannot tell who made the device. The
    // unchanged count does.
    int audioBefore = gCounts[0].audio;
    EXPECT_TRUE(plat::OpenAudioDevice()->IsHeadless());
    EXPECT_EQ(gCounts[0].audio, audioBefore);
    // The switched-away back end made nothing more after the switch.
    EXPECT_EQ(gCounts[0].windows + gCounts[0].clipboards + gCounts[0].cursors + gCounts[0].launchers +
                  gCounts[0].surfaces,
              5);
}

TEST_F(BackendChoice, AServiceATestInstalledStaysThroughAChange)
{
    auto mine = plat::CreateHeadlessClipboard();
    // Taken before the move, which leaves mine null.
    plat::Clipboard* raw = mine.get();
    plat::SetClipboard(std::move(mine));
    plat::SetBackend(&kFakes0);
    EXPECT_EQ(&plat::GetClipboard(), raw);
    plat::SetBackend(&plat::kHeadlessBackend);
    EXPECT_EQ(&plat::GetClipboard(), raw);
    // The fake was in force for one of the lookups, yet was not asked for a clipboard, because an
    // installed one comes first.
    EXPECT_EQ(gCounts[0].clipboards, 0);
}

TEST_F(BackendChoice, HeadlessVideoDriversChooseHeadless)
{
    // Asked for: whatever display DISPLAY names, none is missed.
    testutil::ScopedEnv display("DISPLAY", ":97");
    // The upper-case entry checks that letter case does not matter.
    for (const char* driver : {"dummy", "offscreen", "DUMMY"}) {
        testutil::ScopedEnv env("SDL_VIDEODRIVER", driver);
        plat::ChooseBackendAgain();
        EXPECT_EQ(&plat::GetBackend(), &plat::kHeadlessBackend) << driver;
        EXPECT_EQ(plat::NoDisplayReason(), "") << driver;
        EXPECT_FALSE(plat::kSdlBackend.available()) << driver;
        // The SDL back end declines but gives null for a reason, which is why NoDisplayReason
        // stays empty.
        EXPECT_EQ(plat::kSdlBackend.whyUnavailable(), nullptr) << driver;
        EXPECT_TRUE(plat::GetWindowSystem().IsHeadless()) << driver;
    }
}

// Headless for want of a display keeps what the first back end passed over
// said; a back end with a display, or headless by request, keeps nothing.
TEST_F(BackendChoice, AHeadlessChoiceKeepsTheFirstRefusalsReason)
{
    // In the first row fakes 0 and 1 refuse and fake 2, itself headless, is taken, so the first
    // text is kept. A null text is passed over, which makes the second row yield "no display B".
    // The last row also takes its third candidate, but that one has a display, so the reason is
    // empty.
    struct Case {
        std::span<const Backend* const> candidates;
        const char* refusals[kFakes];
        bool available[kFakes];
        const char* reason;
    } cases[] = {
        {kFakeList, {"no display A", "no display B", nullptr}, {false, false, true}, "no display A"},
        {kFakeList, {nullptr, "no display B", nullptr}, {false, false, true}, "no display B"},
        {kFakeList, {nullptr, nullptr, nullptr}, {false, false, true}, ""},
        {kFakeList, {"no display A", nullptr, nullptr}, {false, false, false}, "no display A"},
        {kFakesThenDisplay, {"no display A", nullptr, nullptr}, {false, false, true}, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        for (int i = 0; i < kFakes; ++i) {
            gRefusals[i] = c.refusals[i];
            gAvailable[i] = c.available[i];
        }
        plat::ChooseBackendAgain(c.candidates);
        EXPECT_EQ(plat::NoDisplayReason(), c.reason);
    }

    // A test that sets the back end itself asked for it.
    gRefusals[0] = "no display A";
    // Availability is still that of the last row, {false, false, true}, so the headless third fake
    // is chosen and the first refusal is kept.
    plat::ChooseBackendAgain(kFakeList);
    // A reason must be there first, or the empty one after SetBackend would not show that it was
    // cleared.
    ASSERT_EQ(plat::NoDisplayReason(), "no display A");
    plat::SetBackend(&plat::kHeadlessBackend);
    EXPECT_EQ(plat::NoDisplayReason(), "");
}

} // namespace

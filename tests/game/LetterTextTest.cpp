/*
 * Checks how letter messages are laid out, timed, animated and heard, without drawing them. Set()
 * places one sprite per character and puts it in the idle state, StartAppear() or StartDisappear()
 * gives it a timer, and updates of 10 ms carry it through its states while ApplyLetterAnim() turns
 * the time into a transform and an alpha. Layout tests use a small font written to disk; timing
 * tests pass a null font, since places do not matter there. Sounds end up in the fixture's app,
 * which logs them. The formula tests need no app and call ApplyLetterAnim() directly.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "game/play/LetterText.h"
#include "media/fonts/ImageFont.h"
#include "media/imagefiles/ImageLib.h"
#include "tests/core/AppFixture.h"
#include "tests/platform/TempFolder.h"
#include "world/ResourceIds.h"

namespace {

constexpr float kLetterPi = 3.14159265f;

// Keeps every sample it is asked to play instead of playing it.
class SoundLogApp : public Zest::ZestAppBase {
public:
    using Zest::ZestAppBase::PlaySample;
    // This override would hide the base class's other PlaySample overloads; the using declaration
    // above keeps them callable.
    void PlaySample(int soundId) override { mPlayed.push_back(soundId); }

    // Sound ids in the order of the calls. It grows until a test clears it, so a test that wants
    // the sounds of one step must clear it before that step.
    std::vector<int> mPlayed;
};

// Three glyphs side by side in an 8 x 4 picture; a second layer with wider
// letters that the layout must not use.
const char* const kFont =
    "SetDefaultPointSize 10;\n"
    "SetCharMap ('a') ('A');\n"
    "CreateLayer main;\n"
    "LayerSetImage main 'font.png';\n"
    "LayerSetImageMap main ('A', 'B', 'V') ((0, 0, 3, 4), (3, 0, 2, 4), (5, 0, 3, 4));\n"
    "LayerSetCharWidths main ('A', 'B', 'V') (4, 3, 4);\n"
    "LayerSetSpacing main 1;\n"
    "LayerSetKerningPairs main ('AV') (-2);\n"
    "LayerSetOffset main (1, 0);\n"
    "LayerSetCharOffsets main ('B') ((2, 0));\n"
    "CreateLayer wide;\n"
    "LayerSetCharWidths wide ('A', 'B', 'V') (9, 9, 9);\n"
    "LayerSetSpacing wide 5;\n";

// Gives each test a fresh sound log and reset resource ids. One test assigns SOUND_LETTER, which
// is global and would otherwise reach the tests that run after it.
class LetterTextTest : public testsupport::AppTest {
protected:
    void SetUp() override
    {
        AppTest::SetUp();
        // The ids are reset on both sides of a test, so neither an earlier suite nor this one
        // leaves its values behind.
        ResetResourceIdGlobals();
        mApp = std::make_unique<SoundLogApp>();
    }
    void TearDown() override
    {
        // Teardown mirrors SetUp: the app goes first, while the base fixture's surroundings still
        // stand.
        mApp.reset();
        ResetResourceIdGlobals();
        AppTest::TearDown();
    }

    // Writes the picture and the description above to disk and loads them as a font. The caller
    // owns the font and must keep it alive as long as its letters, which point at the font's own
    // picture. It is also built on mApp, so it has to go before TearDown; a local in the test body
    // does.
    std::unique_ptr<Zest::ImageFont> MakeFont()
    {
        testutil::MakeFile("fonts/font.png");
        ImageLib::Image picture;
        EXPECT_TRUE(picture.Create(8, 4));
        // Every pixel is opaque white. The glyph rectangles, 3 + 2 + 3 wide, take up all 8
        // columns.
        for (int i = 0; i < 8 * 4; ++i)
            picture.GetBits()[i] = 0xFFFFFFFFu;
        EXPECT_TRUE(ImageLib::WritePNG("fonts/font.png", &picture));
        testutil::MakeFile("fonts/font.txt", kFont);
        auto font = std::make_unique<Zest::ImageFont>(mApp.get(), "fonts/font.txt");
        // Reports a description that failed to load here, not as odd positions later. The checks
        // are EXPECT because ASSERT needs a function that returns void.
        EXPECT_TRUE(font->mFontData->mInitialized);
        return font;
    }

    std::unique_ptr<SoundLogApp> mApp;
};

// One character per letter: I idle, A appearing, S shown, D disappearing,
// G gone.
std::string States(const LetterText& group)
{
    std::string out;
    // The state is the index into the string, so this relies on the enum running idle, appearing,
    // shown, disappearing, gone from 0. A new state needs its own character here.
    for (const LetterSprite& letter : group.letters)
        out += "IASDG"[letter.state];
    return out;
}

// The alphas in letter order, separated by spaces, so that one comparison covers the group and a
// failure shows the whole wave.
std::string Alphas(const LetterText& group)
{
    std::string out;
    for (const LetterSprite& letter : group.letters)
        out += (out.empty() ? "" : " ") + std::to_string(letter.color.mAlpha);
    return out;
}

// Moves the letters directly instead of through group.Update(), so the group's clock and start
// time play no part. One step is 10 ms.
void Steps(LetterText& group, int count)
{
    for (int i = 0; i < count; ++i) {
        for (LetterSprite& letter : group.letters)
            letter.Update();
    }
}

// The transform as scale, then rotation, then translation.
void ExpectTransform(Zest::Transform& transform, float scale, float angle, float tx, float ty)
{
    // The elements run row by row, with the translation in m[2] and m[5]. A scale of 2 and an
    // angle of pi / 2 give m[1] = 2 and m[3] = -2, so the point (1, 0) goes to (0, -2), which is
    // up on a screen whose y runs down.
    const Zest::Matrix3& m = transform.GetMatrix();
    const float c = std::cos(angle) * scale;
    const float s = std::sin(angle) * scale;
    EXPECT_NEAR(m.m[0], c, 1e-4);
    EXPECT_NEAR(m.m[1], s, 1e-4);
    EXPECT_NEAR(m.m[3], -s, 1e-4);
    EXPECT_NEAR(m.m[4], c, 1e-4);
    EXPECT_NEAR(m.m[2], tx, 1e-4);
    EXPECT_NEAR(m.m[5], ty, 1e-4);
}

// --- layout ---------------------------------------------------------------------

TEST_F(LetterTextTest, LettersAreLaidOutFromTheFirstLayerAndCentredOnThePoint)
{
    auto font = MakeFont();
    LetterText group;
    // A stale clock, so that the 0 expected below proves that Set() restarted it.
    group.timer = 70;
    group.Set("aVB", font.get(), 400, 280, 5000, MessageAppear(), MessageDisappear());

    // Stops the test here if the count is wrong, because the loop below indexes three letters.
    ASSERT_EQ(group.Count(), 3);
    EXPECT_EQ(group.timer, 0);
    EXPECT_EQ(group.startTime, 5000);
    // The layer is found as MAIN although the description calls it main: the map's keys are upper
    // case.
    Zest::Image* picture = font->mFontData->mFontLayerMap.at("MAIN")->mImage.GetImage();
    ASSERT_NE(picture, nullptr);

    // The pen: A at 0 + layer offset 1; advance 4, kerning A-V -2, spacing
    // 1: V at 3 + 1; advance 4 and spacing 1: B at 8 + its own 2 + 1;
    // advance 3 with nothing after. The line is 11 wide and the first glyph
    // 4 high, so the halves are 5 and 2.
    struct Expected {
        int character;
        int penX;
        Zest::Rect glyph;
        float x;
    };
    // The lower-case a keeps its own character code but takes the glyph and width of A through the
    // font's character map.
    const std::vector<Expected> expected = {
        {'a', 1, Zest::Rect(0, 0, 3, 4), -4.0f},
        {'V', 4, Zest::Rect(5, 0, 3, 4), -1.0f},
        {'B', 11, Zest::Rect(3, 0, 2, 4), 6.0f},
    };
    for (size_t i = 0; i < expected.size(); ++i) {
        SCOPED_TRACE(i);
        const LetterSprite& letter = group.letters[i];
        EXPECT_EQ(letter.character, expected[i].character);
        EXPECT_EQ(letter.index, static_cast<int>(i));
        EXPECT_EQ(letter.image, picture);
        EXPECT_EQ(letter.glyph, expected[i].glyph);
        EXPECT_EQ(letter.penX, expected[i].penX);
        EXPECT_EQ(letter.penY, 0);
        // The place is the pen position less half the line: 1 - 5 = -4, 4 - 5 = -1 and 11 - 5 = 6.
        // Both halves are whole numbers, 11 / 2 giving 5.
        EXPECT_FLOAT_EQ(letter.x, expected[i].x);
        EXPECT_FLOAT_EQ(letter.y, -2.0f);
        // The point passed to Set() is kept apart from x and y, which are relative to it.
        EXPECT_FLOAT_EQ(letter.baseX, 400.0f);
        EXPECT_FLOAT_EQ(letter.baseY, 280.0f);
        EXPECT_EQ(letter.state, LetterIdle);
        EXPECT_EQ(letter.timer, 0);
        EXPECT_EQ(letter.color, Zest::Color::White);
        EXPECT_EQ(letter.appear.flags, MessageAppear().flags);
        EXPECT_EQ(letter.disappear.duration, 500);
    }
}

TEST_F(LetterTextTest, AFontWithoutImageLayersLeavesTheLettersWithoutPicturesAtTheCentre)
{
    LetterText group;
    // Without a font the text still gives one letter per character, so the animation timing can
    // run with nothing to draw.
    group.Set("Hi", nullptr, 10, 20, -1, MessageAppear(), MessageDisappear());
    ASSERT_EQ(group.Count(), 2);
    for (const LetterSprite& letter : group.letters) {
        EXPECT_EQ(letter.image, nullptr);
        EXPECT_EQ(letter.glyph, Zest::Rect());
        EXPECT_FLOAT_EQ(letter.x, 0.0f);
        EXPECT_FLOAT_EQ(letter.y, 0.0f);
        EXPECT_FLOAT_EQ(letter.baseX, 10.0f);
    }
    EXPECT_EQ(group.startTime, -1);
}

TEST_F(LetterTextTest, AnEmptyTextLeavesNoLettersKeepsTheClockAndCountsAsShownAndGone)
{
    LetterText group;
    // A group that was never set has no letters, and a condition on all of none holds.
    EXPECT_TRUE(group.AllShown());
    EXPECT_TRUE(group.AllGone());

    group.Set("ab", nullptr, 0, 0, 300, MessageAppear(), MessageDisappear());
    group.StartAppear();
    for (int i = 0; i < 5; ++i)
        group.Update();
    // After 50 ms the 400 ms animation is still running, so the letters are neither shown nor
    // gone.
    EXPECT_FALSE(group.AllShown());
    EXPECT_FALSE(group.AllGone());

    group.Set("", nullptr, 0, 0, 900, MessageAppear(), MessageDisappear());
    EXPECT_EQ(group.Count(), 0);
    // Unlike a text with letters, an empty one leaves the clock at 50 and the start time at 300;
    // the 900 passed in is ignored.
    EXPECT_EQ(group.timer, 50);
    EXPECT_EQ(group.startTime, 300);
    EXPECT_TRUE(group.AllShown());
    EXPECT_TRUE(group.AllGone());
    EXPECT_FALSE(group.AnyActive());
    // These calls must cope with a group that has no first letter and leave it counting as both
    // shown and gone.
    group.StartAppear();
    group.StartDisappear();
    group.Reset();
    group.Update();
    EXPECT_TRUE(group.AllShown());
    EXPECT_TRUE(group.AllGone());
}

// --- timing ---------------------------------------------------------------------

TEST_F(LetterTextTest, EachLetterStartsItsDelayLaterAndTenLettersOf400MsAreShownAfter760Ms)
{
    LetterText group;
    group.Set("abcdefghij", nullptr, 0, 0, -1, MakeLetterAnim(LetterAnimFade, 40, 400, 0, 0),
              MessageDisappear());
    group.StartAppear();
    // A letter waits while its timer is below 0 and animates from 0 on. The last one starts at
    // -360 and needs 400 ms more, which gives the 760 ms.
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(group.letters[static_cast<size_t>(i)].timer, -40 * i);
    EXPECT_EQ(States(group), "AAAAAAAAAA");
    // A waiting letter is held at the start of its fade, so it stays invisible until its turn.
    EXPECT_EQ(Alphas(group), "0 0 0 0 0 0 0 0 0 0");

    struct Row {
        int ms;  // after StartAppear
        const char* states;
        const char* alphas;
    };
    // Alpha is 255 * t / 400, rounded, with t the letter's own time. At 50 ms letter 0 has 31.875,
    // so 32, and letter 1, at 10 ms, has 6.375, so 6. At 400 ms letter 9 is at 40 ms, and 25.5
    // rounds up to 26.
    const std::vector<Row> rows = {
        {10, "AAAAAAAAAA", "6 0 0 0 0 0 0 0 0 0"},
        {40, "AAAAAAAAAA", "26 0 0 0 0 0 0 0 0 0"},
        {50, "AAAAAAAAAA", "32 6 0 0 0 0 0 0 0 0"},
        {390, "AAAAAAAAAA", "249 223 198 172 147 121 96 70 45 19"},
        {400, "SAAAAAAAAA", "255 230 204 179 153 128 102 77 51 26"},
        {750, "SSSSSSSSSA", "255 255 255 255 255 255 255 255 255 249"},
        {760, "SSSSSSSSSS", "255 255 255 255 255 255 255 255 255 255"},
    };
    int done = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.ms);
        // The rows hold total times, so only the difference is stepped. They must ascend in
        // multiples of 10.
        Steps(group, (row.ms - done) / 10);
        done = row.ms;
        EXPECT_EQ(States(group), row.states);
        EXPECT_EQ(Alphas(group), row.alphas);
        EXPECT_EQ(group.AllShown(), std::string(row.states) == "SSSSSSSSSS");
    }
    // Shown letters stand at their place, untransformed otherwise.
    ExpectTransform(group.letters[3].transform, 1.0f, 0.0f, group.letters[3].x, group.letters[3].y);
}

TEST_F(LetterTextTest, TheStartDelayPostponesEveryLetter)
{
    LetterAnim anim = MakeLetterAnim(LetterAnimFade, 20, 100, 0, 0);
    // The start delay is added to each letter's own wait: 50, 50 + 20 and 50 + 40. With 100 ms of
    // animation they are shown after 150, 170 and 190 ms, hence the 15, 2 and 2 steps below.
    anim.startDelay = 50;
    LetterText group;
    group.Set("abc", nullptr, 0, 0, -1, anim, anim);
    group.StartAppear();
    EXPECT_EQ(group.letters[0].timer, -50);
    EXPECT_EQ(group.letters[1].timer, -70);
    EXPECT_EQ(group.letters[2].timer, -90);
    Steps(group, 15);
    EXPECT_EQ(States(group), "SAA");
    Steps(group, 2);
    EXPECT_EQ(States(group), "SSA");
    Steps(group, 2);
    EXPECT_EQ(States(group), "SSS");
}

TEST_F(LetterTextTest, DisappearingRunsTheAnimationBackwardsFromWhereTheLettersStand)
{
    auto font = MakeFont();
    LetterText group;
    group.Set("AVB", font.get(), 400, 300, -1, MessageAppear(), MakeLetterAnim(LetterAnimFade, 100, 500, 0, 0));

    // Letters that never appeared fly out from their places.
    group.StartDisappear();
    EXPECT_EQ(States(group), "DDD");
    // Disappearing begins at the end of the animation, so even idle letters become fully visible
    // at once.
    EXPECT_EQ(Alphas(group), "255 255 255");
    // The third letter waits 2 * 100 ms and stands still at its place meanwhile.
    EXPECT_EQ(group.letters[2].timer, -200);
    ExpectTransform(group.letters[2].transform, 1.0f, 0.0f, group.letters[2].x, group.letters[2].y);

    Steps(group, 10);  // letter 0 at 100 of 500 ms: alpha of 400 ms
    EXPECT_EQ(Alphas(group), "204 255 255");
    ExpectTransform(group.letters[1].transform, 1.0f, 0.0f, group.letters[1].x, group.letters[1].y);
    // At 500 ms letter 0 has finished. Letter 1 has 100 of its 500 ms left, alpha 51, and letter 2
    // has 200 ms left, alpha 102.
    Steps(group, 40);
    EXPECT_EQ(States(group), "GDD");
    EXPECT_EQ(Alphas(group), "0 51 102");
    EXPECT_FALSE(group.AllGone());
    Steps(group, 20);
    EXPECT_EQ(States(group), "GGG");
    EXPECT_TRUE(group.AllGone());
    // Gone is a state of its own and does not count as shown.
    EXPECT_FALSE(group.AllShown());

    // Gone letters stay gone; the timer runs on.
    Steps(group, 3);
    EXPECT_EQ(States(group), "GGG");

    // Reset() makes the letters idle and invisible again. Idle letters ignore updates, so the text
    // stays hidden until it is started anew.
    group.Reset();
    EXPECT_EQ(States(group), "III");
    EXPECT_EQ(Alphas(group), "0 0 0");
    EXPECT_EQ(group.letters[0].timer, 0);
    EXPECT_FALSE(group.AnyActive());
    Steps(group, 5);
    EXPECT_EQ(States(group), "III");
}

TEST_F(LetterTextTest, TheGroupStartsDisappearingInTheUpdateThatPassesItsStartTime)
{
    // No flags and no delay: only the states matter here, and each change takes two updates.
    const LetterAnim quick = MakeLetterAnim(0, 0, 20, 0, 0);
    struct Row {
        int startTime;
        int updates;
        const char* states;
    };
    // The clock must exceed the start time, not just reach it. In the row with start time 0 the
    // letters are still appearing when the first update turns them around. A negative start time
    // switches the automatic start off.
    const std::vector<Row> rows = {
        {50, 5, "SS"},   // timer 50: not yet passed
        {50, 6, "DD"},   // 50 < 60: starts, and the letters take their first step
        {50, 8, "GG"},   // the 20 ms animation is over
        {0, 1, "DD"},    // a start time of 0 passes in the first update
        {-1, 600, "SS"}, // never by themselves
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::to_string(row.startTime) + " " + std::to_string(row.updates));
        LetterText group;
        group.Set("ab", nullptr, 0, 0, row.startTime, quick, quick);
        group.StartAppear();
        for (int i = 0; i < row.updates; ++i)
            group.Update();
        // The group's clock keeps counting after its letters are gone.
        EXPECT_EQ(group.timer, 10 * row.updates);
        EXPECT_EQ(States(group), row.states);
    }

    // Setting a text again restarts the group's clock.
    LetterText group;
    group.Set("ab", nullptr, 0, 0, 50, quick, quick);
    group.StartAppear();
    for (int i = 0; i < 4; ++i)
        group.Update();
    // If the clock ran on from 40, the five updates below would take it to 90, past the start time
    // of 50, and the letters would be disappearing. Restarted, it reaches exactly 50.
    group.Set("cd", nullptr, 0, 0, 50, quick, quick);
    group.StartAppear();
    for (int i = 0; i < 5; ++i)
        group.Update();
    EXPECT_EQ(States(group), "SS");
}

// --- the letter sound -----------------------------------------------------------

TEST_F(LetterTextTest, TheLetterSoundPlaysForEveryNthLetterAsItStartsButNeverForAnUndelayedFirst)
{
    struct Row {
        const char* name;
        int32_t sound;
        int32_t step;
        int32_t delay;
        int32_t startDelay;
        std::vector<std::pair<int, int>> played;  // (update, letter index) in order
    };
    // The sound is due when a timer climbs from below 0 to 0 and the letter's index is a multiple
    // of the step. With a delay of 40 letter 2 starts at -80 and gets there in update 8. A timer
    // that starts at 0 never makes that climb, so "all at once" is silent, as is sound 0.
    const std::vector<Row> rows = {
        {"every 2nd", 77, 2, 40, 0, {{4 * 2, 2}, {4 * 4, 4}, {4 * 6, 6}}},
        {"every letter", 77, 1, 40, 0, {{4, 1}, {8, 2}, {12, 3}, {16, 4}, {20, 5}, {24, 6}}},
        {"every 3rd", 77, 3, 20, 0, {{2 * 3, 3}, {2 * 6, 6}}},
        {"no sound", 0, 1, 40, 0, {}},
        {"all at once", 77, 1, 0, 0, {}},
        // A step below 1 counts as every letter.
        {"step 0", 77, 0, 40, 0, {{4, 1}, {8, 2}, {12, 3}, {16, 4}, {20, 5}, {24, 6}}},
        // With a start delay the first letter waits too, and passes 0.
        {"start delay", 77, 2, 40, 30, {{3, 0}, {11, 2}, {19, 4}, {27, 6}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LetterAnim anim = MakeLetterAnim(LetterAnimFade, row.delay, 100, 0, 0);
        anim.sound = row.sound;
        anim.soundStep = row.step;
        anim.startDelay = row.startDelay;
        LetterText group;
        group.Set("abcdefg", nullptr, 0, 0, -1, anim, anim);
        group.StartAppear();
        std::vector<std::pair<int, int>> played;
        // 600 ms outlast the slowest row, whose last letter needs 30 + 6 * 40 + 100 = 370 ms.
        for (int update = 1; update <= 60; ++update) {
            for (LetterSprite& letter : group.letters) {
                // Clearing the log before each single letter ties a logged sound to that letter.
                mApp->mPlayed.clear();
                letter.Update();
                for (int id : mApp->mPlayed) {
                    EXPECT_EQ(id, row.sound);
                    played.emplace_back(update, letter.index);
                }
            }
        }
        EXPECT_EQ(played, row.played);
        EXPECT_TRUE(group.AllShown());
    }
}

TEST_F(LetterTextTest, OnlyTheAppearingPlaysTheSound)
{
    LetterAnim anim = MakeLetterAnim(LetterAnimFade, 40, 100, 0, 0);
    // With a step of 1 and a delay of 40 letters 1 and 2 would sound if they were appearing, so
    // the empty log below comes from the direction alone.
    anim.sound = 5;
    LetterText group;
    group.Set("abc", nullptr, 0, 0, -1, anim, anim);
    group.StartDisappear();
    Steps(group, 40);
    EXPECT_TRUE(group.AllGone());
    EXPECT_TRUE(mApp->mPlayed.empty());
}

TEST_F(LetterTextTest, TheMessageAnimationsAndTheLetterSound)
{
    // This must come before the table: MessageAppear() takes the sound id when it is called, which
    // happens while the rows are built.
    SOUND_LETTER = 31;
    struct Row {
        const char* name;
        LetterAnim anim;
        int flags;
        int delay;
        int duration;
        float bounceAmplitude;
        int bouncePeriod;
        float scaleAmplitude;
        float rotationAmplitude;
        int sound;
        int step;
    };
    // The flags add up from scale 2, bounce 4 and fade 8: 14 is all three, 10 is scale and fade.
    // An amplitude counts only with its flag, so the rotation amplitudes here have no effect, as
    // flag 1 is missing in all four.
    const std::vector<Row> rows = {
        {"MessageAppear", MessageAppear(), 14, 40, 400, 0.25f, 150, 15.0f, 2 * kLetterPi, 31, 2},
        {"MessageDisappear", MessageDisappear(), 8, 0, 500, 0.25f, 150, 15.0f, 2 * kLetterPi, 0, 1},
        {"SecretAppear", SecretAppear(), 10, 40, 300, 0.0f, 0, -1.0f, -2 * kLetterPi, 0, 1},
        {"SecretDisappear", SecretDisappear(), 10, 40, 300, 0.0f, 0, -1.0f, 2 * kLetterPi, 0, 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(row.anim.flags, row.flags);
        EXPECT_EQ(row.anim.delay, row.delay);
        EXPECT_EQ(row.anim.duration, row.duration);
        EXPECT_EQ(row.anim.offsetX, 0.0f);
        EXPECT_EQ(row.anim.offsetY, 0.0f);
        EXPECT_EQ(row.anim.startDelay, 0);
        EXPECT_FLOAT_EQ(row.anim.bounceAmplitude, row.bounceAmplitude);
        EXPECT_EQ(row.anim.bouncePeriod, row.bouncePeriod);
        EXPECT_FLOAT_EQ(row.anim.scaleAmplitude, row.scaleAmplitude);
        EXPECT_NEAR(row.anim.rotationAmplitude, row.rotationAmplitude, 1e-5);
        EXPECT_EQ(row.anim.sound, row.sound);
        EXPECT_EQ(row.anim.soundStep, row.step);
    }

    const LetterAnim made = MakeLetterAnim(LetterAnimOffset | LetterAnimSlide, 7, 90, 3.5f, -2.0f);
    EXPECT_EQ(made.flags, 0x30);
    EXPECT_EQ(made.delay, 7);
    EXPECT_EQ(made.duration, 90);
    EXPECT_EQ(made.offsetX, 3.5f);
    EXPECT_EQ(made.offsetY, -2.0f);
    // Animations are silent unless a sound is assigned afterwards.
    EXPECT_EQ(made.sound, 0);
    EXPECT_EQ(made.soundStep, 1);
}

// --- the animation formulas -----------------------------------------------------

TEST(LetterAnimTest, ApplyLetterAnimOverTimeForEachFlagCombination)
{
    struct Row {
        const char* name;
        uint8_t flags;
        float scaleAmplitude;
        int t;
        float scale;
        float angle;
        float tx;
        float ty;
        int alpha;
    };
    // Duration 400, bounce 0.25 over 150 ms, offset (20, -10); the letter
    // stands at (6, -4) from the centre.
    const float half = 0.25f * 2 * kLetterPi;
    // Scale, rotation and offset shrink with the square of the time left, while fade and slide are
    // linear. At 200 of 400 ms half is left, so the scale is 1 + 15 * 0.25 = 4.75 and the offset
    // 20 * 0.25 = 5, but the slide is at 0.5. With a bounce the scale has only 250 ms to settle:
    // at 200 ms a fifth is left, giving 1 + 15 * 0.04 = 1.6 in the "everything" row.
    const std::vector<Row> rows = {
        // Scale with a bounce: from 16 times down to 1 over 250 ms, then up
        // to 1.25 and back over the last 150.
        {"bounce", 6, 15.0f, 0, 16.0f, 0, 6, -4, 255},
        {"bounce", 6, 15.0f, 125, 4.75f, 0, 6, -4, 255},
        {"bounce", 6, 15.0f, 250, 1.0f, 0, 6, -4, 255},
        {"bounce", 6, 15.0f, 325, 1.25f, 0, 6, -4, 255},
        {"bounce", 6, 15.0f, 400, 1.0f, 0, 6, -4, 255},
        // Scale alone.
        {"scale", 2, 15.0f, 0, 16.0f, 0, 6, -4, 255},
        {"scale", 2, 15.0f, 200, 4.75f, 0, 6, -4, 255},
        {"scale", 2, 15.0f, 400, 1.0f, 0, 6, -4, 255},
        // A negative amplitude grows from nothing.
        {"grow", 2, -1.0f, 0, 0.0f, 0, 6, -4, 255},
        {"grow", 2, -1.0f, 200, 0.75f, 0, 6, -4, 255},
        {"grow", 2, -1.0f, 400, 1.0f, 0, 6, -4, 255},
        // The bounce flag alone does nothing.
        {"bounce only", 4, 15.0f, 100, 1.0f, 0, 6, -4, 255},
        // Rotation from the full amplitude (2 pi) down to none.
        {"rotate", 1, 15.0f, 100, 1.0f, 0.5625f * 2 * kLetterPi, 6, -4, 255},
        {"rotate", 1, 15.0f, 200, 1.0f, half, 6, -4, 255},
        {"rotate", 1, 15.0f, 400, 1.0f, 0, 6, -4, 255},
        // Fade, rounded to the nearest step.
        {"fade", 8, 15.0f, 0, 1.0f, 0, 6, -4, 0},
        {"fade", 8, 15.0f, 2, 1.0f, 0, 6, -4, 1},
        {"fade", 8, 15.0f, 100, 1.0f, 0, 6, -4, 64},
        {"fade", 8, 15.0f, 200, 1.0f, 0, 6, -4, 128},
        {"fade", 8, 15.0f, 400, 1.0f, 0, 6, -4, 255},
        // Offset move into the place.
        {"offset", 0x10, 15.0f, 0, 1.0f, 0, 26, -14, 255},
        {"offset", 0x10, 15.0f, 200, 1.0f, 0, 11, -6.5f, 255},
        {"offset", 0x10, 15.0f, 400, 1.0f, 0, 6, -4, 255},
        // Slide out of the centre point.
        {"slide", 0x20, 15.0f, 0, 1.0f, 0, 0, 0, 255},
        {"slide", 0x20, 15.0f, 100, 1.0f, 0, 1.5f, -1, 255},
        {"slide", 0x20, 15.0f, 400, 1.0f, 0, 6, -4, 255},
        {"offset and slide", 0x30, 15.0f, 200, 1.0f, 0, 8, -4.5f, 255},
        // Together: scale, then rotation, then the place.
        {"scale rotate fade", 11, 15.0f, 200, 4.75f, half, 6, -4, 128},
        {"message", 14, 15.0f, 325, 1.25f, 0, 6, -4, 207},
        {"everything", 0x3F, 15.0f, 200, 1.6f, half, 8, -4.5f, 128},
        {"nothing", 0, 15.0f, 0, 1.0f, 0, 6, -4, 255},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + " at " + std::to_string(row.t));
        // The delay of 40 has no effect, because the time is passed in directly.
        LetterAnim anim = MakeLetterAnim(row.flags, 40, 400, 20.0f, -10.0f);
        anim.scaleAmplitude = row.scaleAmplitude;
        LetterSprite letter;
        letter.x = 6;
        letter.y = -4;
        // An odd alpha to start from: without the fade flag the call must set 255, not leave the
        // old value.
        letter.color.mAlpha = 77;
        ApplyLetterAnim(anim, letter, row.t);
        ExpectTransform(letter.transform, row.scale, row.angle, row.tx, row.ty);
        EXPECT_EQ(letter.color.mAlpha, row.alpha);
        // The fade writes alpha alone and keeps the letter's colour.
        EXPECT_EQ(letter.color.mRed, 255);
    }
}

TEST(LetterAnimTest, AnAnimationWithoutLengthOrBounceStaysFinite)
{
    // With every flag set, a length of 0 and a bounce period of 0 would both end up as divisors.
    // Such an animation must count as finished: scale 1, no rotation, the letter at its place and
    // fully opaque.
    LetterAnim anim = MakeLetterAnim(0x3F, 0, 0, 20.0f, -10.0f);
    anim.bouncePeriod = 0;
    LetterSprite letter;
    letter.x = 6;
    letter.y = -4;
    ApplyLetterAnim(anim, letter, 0);
    ExpectTransform(letter.transform, 1.0f, 0.0f, 6, -4);
    EXPECT_EQ(letter.color.mAlpha, 255);
}

} // namespace

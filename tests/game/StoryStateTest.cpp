/*
 * Runs the story scene from its ini files down to recorded draw calls. SetUp writes pictures, a
 * character file and a story file and loads them into mStory, so a test begins with an idle story
 * of two characters and five lines. Tests then call StartStory, step the state machine with
 * UpdateStory, which adds 10 ms a call, and compare what DrawStory draws as text. The current and
 * previous speaker are pointers into mStory.characters, so they are valid just as long as that
 * list is.
 */
#include "game/play/StoryState.h"

#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "media/images/Image.h"
#include "tests/game/PlayFixture.h"

namespace {

// In capitals, while SetUp writes the file in lower case: the lookup must not depend on case.
constexpr const char* kStoryFile = "DATA\\STORY\\story1-1.ini";

class StoryStateTest : public playtest::PlayTest {
protected:
    void SetUp() override
    {
        PlayTest::SetUp();
        // The character file names its font as FONT_STORY, so the global must point at the test
        // font before LoadStoryCharacters runs.
        FONT_STORY = &mFont;
        WriteLayout({{"l0", "Hello there friend"}, {"l1", "Yes"}, {"l3", "Bye now"}});
        WritePicture("data\\story\\cat.tga", 40, 30);
        WritePicture("data\\story\\dog.tga", 20, 50);
        WritePicture("data\\story\\balloon.tga", 100, 60);

        fixtures::IniWriter chars;
        chars.Section("char0")
            .Key("name", "cat")
            .Key("image", "data\\story\\cat.png")
            .Key("ballon_x", 5.0f)
            .Key("ballon_y", 7.0f)
            .Key("text_x", 3.0f)
            .Key("text_y", 4.0f)
            .Key("text_sx", 80.0f)
            .Key("text_sy", 30.0f)
            .Key("align", 0)
            .Key("intro_x", 100.0f)
            .Key("intro_y", 300.0f)
            .Key("intro_alpha", 0)
            .Key("show_x", 300.75f)
            .Key("show_y", 320.5f)
            .Key("show_alpha", 255)
            .Key("outro_x", 500.0f)
            .Key("outro_y", 300.0f)
            .Key("outro_alpha", 0);
        // No outro keys: that pose reads 0 everywhere.
        chars.Section("char1")
            .Key("name", "dog")
            .Key("image", "data\\story\\dog.png")
            .Key("ballon_x", 2.0f)
            .Key("ballon_y", -3.0f)
            .Key("text_x", 1.0f)
            .Key("text_y", 2.0f)
            .Key("text_sx", 50.0f)
            .Key("text_sy", 40.0f)
            .Key("align", 1)
            .Key("intro_x", 600.0f)
            .Key("intro_y", 250.0f)
            .Key("intro_alpha", 0)
            .Key("show_x", 400.0f)
            .Key("show_y", 200.0f)
            .Key("show_alpha", 200);
        // A section without a name ends the list.
        chars.Section("char2").Key("image", "data\\story\\dog.png");
        // Stands behind the nameless char2, so a reader that skipped such sections instead of
        // stopping would list a third character.
        chars.Section("char3").Key("name", "ghost");
        chars.Section("main").Key("baloon", "data\\story\\balloon.png").Key("font", "FONT_STORY");
        chars.Section("change").Key("time", 200);
        WriteIni(chars, "data\\story\\char.ini");

        fixtures::IniWriter story;
        story.Section("0").Key("char", "cat").Key("text", "l0");    // 3 words
        story.Section("1").Key("char", "dog").Key("text", "l1");    // 1 word
        story.Section("2").Key("char", "nobody").Key("text", "l1"); // no such speaker
        story.Section("3").Key("char", "cat").Key("text", "l3");    // 2 words
        story.Section("4").Key("char", "dog").Key("text", "none");  // no such text
        story.Section("6").Key("char", "cat").Key("text", "l1");    // after a gap: never read
        WriteIni(story, "data\\story\\story1-1.ini");

        // LoadStoryCharacters takes no path, so char.ini must already lie at its fixed place. The
        // lines keep speaker names, which become pointers when a line turns current.
        mStory.LoadStoryCharacters();
        mStory.LoadStory(kStoryFile);
    }

    // Updates while the state stays; how many it took to leave it.
    int UpdatesIn(int32_t state)
    {
        int updates = 0;
        // The cap ends the loop if the state never changes. UpdateStory must return false even on
        // the update that leaves the state; true first comes from a call made once StoryDone is
        // reached.
        while (mStory.state == state && updates < 100000) {
            EXPECT_FALSE(mStory.UpdateStory());
            ++updates;
        }
        return updates;
    }

    // Runs the story on to the change that brings in the line.
    void RunToChangeInto(uint32_t line)
    {
        // The end of the story also stops the loop, so an index that is not reached fails the
        // assertion instead of looping for good. Index 5, one past the last line, is a valid
        // target: it is the closing change.
        while (!(mStory.state == StoryChanging && mStory.current == line) && !mStory.IsStoryOver())
            mStory.UpdateStory();
        ASSERT_EQ(mStory.current, line);
    }

    cStoryState mStory;
};

// The fractions in show_x and show_y prove that poses are read as floats, which the draw tests
// rely on. FindStoryCharacter returns a pointer into the list itself and matches case, so "Dog"
// finds nothing.
TEST_F(StoryStateTest, ReadsTheCharactersUpToTheFirstWithoutAName)
{
    ASSERT_EQ(mStory.characters.size(), 2u);
    const StoryCharacter& cat = mStory.characters[0];
    EXPECT_EQ(cat.name, "cat");
    ASSERT_NE(cat.picture, nullptr);
    EXPECT_EQ(cat.picture->GetWidth(), 40);
    EXPECT_EQ(cat.balloonX, 5.0f);
    EXPECT_EQ(cat.balloonY, 7.0f);
    EXPECT_EQ(cat.textX, 3.0f);
    EXPECT_EQ(cat.textY, 4.0f);
    EXPECT_EQ(cat.textWidth, 80.0f);
    EXPECT_EQ(cat.textHeight, 30.0f);
    EXPECT_EQ(cat.align, 0);
    EXPECT_EQ(cat.intro.x, 100.0f);
    EXPECT_EQ(cat.intro.alpha, 0);
    EXPECT_EQ(cat.show.x, 300.75f);
    EXPECT_EQ(cat.show.y, 320.5f);
    EXPECT_EQ(cat.show.alpha, 255);
    EXPECT_EQ(cat.outro.x, 500.0f);

    const StoryCharacter& dog = mStory.characters[1];
    EXPECT_EQ(dog.align, 1);
    EXPECT_EQ(dog.balloonY, -3.0f);
    EXPECT_EQ(dog.show.alpha, 200);
    EXPECT_EQ(dog.outro.x, 0.0f);
    EXPECT_EQ(dog.outro.y, 0.0f);
    EXPECT_EQ(dog.outro.alpha, 0);  // a missing key reads 0

    ASSERT_NE(mStory.balloon, nullptr);
    EXPECT_EQ(mStory.balloon->GetHeight(), 60);
    EXPECT_EQ(mStory.font, &mFont);
    EXPECT_EQ(mStory.changeTime, 200u);
    EXPECT_EQ(mStory.state, StoryIdle);
    EXPECT_EQ(mStory.timer, 0u);
    EXPECT_TRUE(mStory.fadeOutAtEnd);
    EXPECT_EQ(mStory.FindStoryCharacter("dog"), &mStory.characters[1]);
    EXPECT_EQ(mStory.FindStoryCharacter("Dog"), nullptr);
    EXPECT_EQ(mStory.FindStoryCharacter("ghost"), nullptr);
}

// mStory holds bare pointers to cached images. Without the lock a purge between loading and
// drawing could free the pictures under them.
TEST_F(StoryStateTest, ThePicturesAreLockedAndOutliveAPurge)
{
    ASSERT_EQ(gImageCache->mPermanent, 0);
    for (const Zest::Image* image :
         {mStory.characters[0].picture, mStory.characters[1].picture, mStory.balloon}) {
        cImageCacheEntry* entry = CacheEntryOf(image);
        ASSERT_NE(entry, nullptr);
        EXPECT_NE(entry->lock, 0);
    }
    gImageCache->PurgeUnlocked();
    EXPECT_NE(CacheEntryOf(mStory.characters[0].picture), nullptr);
    EXPECT_NE(CacheEntryOf(mStory.balloon), nullptr);
}

// The running story's speaker points into the old list, so a reload has to clear it and fall back
// to StoryIdle. A size of two shows that the new list replaces the old; appending would give four.
TEST_F(StoryStateTest, ReloadingTheCharactersReplacesThem)
{
    mStory.StartStory(false, true);
    mStory.LoadStoryCharacters();
    EXPECT_EQ(mStory.characters.size(), 2u);
    EXPECT_EQ(mStory.currentSpeaker, nullptr);
    EXPECT_EQ(mStory.state, StoryIdle);
}

// The word count sets how long a line stays. A tab or a comma does not part words, so "a,b c."
// counts as two, and extra spaces add none.
TEST_F(StoryStateTest, WordsAreRunsOfCharactersOtherThanTheSpace)
{
    const struct {
        const char* text;
        int32_t words;
    } cases[] = {
        {"", 0}, {"   ", 0}, {"one", 1}, {"  one  two   three ", 3}, {"a\tb", 1}, {"a,b c.", 2},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CountStoryWords(c.text), c.words) << '"' << c.text << '"';
}

// Reading goes up from section 0 and stops at the first missing number, which leaves out section
// 6. A line keeps its speaker's name even if no character bears it. Three words at 400 ms give
// 1200; a missing text gives an empty string and time 0.
TEST_F(StoryStateTest, ReadsTheLinesInSectionOrderWithTimesByWordCount)
{
    ASSERT_EQ(mStory.lines.size(), 5u);  // section "5" is missing
    const struct {
        const char* speaker;
        const char* text;
        int32_t time;
    } expected[] = {
        {"cat", "Hello there friend", 1200}, {"dog", "Yes", 400}, {"nobody", "Yes", 400},
        {"cat", "Bye now", 800},             {"dog", "", 0},
    };
    for (size_t i = 0; i < mStory.lines.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(mStory.lines[i].speaker, expected[i].speaker);
        EXPECT_EQ(mStory.lines[i].text, expected[i].text);
        EXPECT_EQ(mStory.lines[i].time, expected[i].time);
    }
    EXPECT_EQ(mStory.state, StoryIdle);
    EXPECT_FALSE(mStory.IsStoryOver());  // loaded lines count as a story
}

// Numbering has to begin at 0, so this file loads as empty and the five lines from SetUp are gone.
// Such a story is over as soon as it starts: UpdateStory returns true without moving the timer,
// and not even the bars are drawn. A missing file acts the same.
TEST_F(StoryStateTest, AFileWithoutSectionZeroHasNoLinesAndFreesTheHeroAtOnce)
{
    fixtures::IniWriter story;
    story.Section("1").Key("char", "cat").Key("text", "l0");
    WriteIni(story, "data\\story\\story1-2.ini");
    mStory.LoadStory("DATA\\STORY\\story1-2.ini");
    EXPECT_TRUE(mStory.lines.empty());
    mStory.StartStory(true, true);
    EXPECT_EQ(mStory.currentSpeaker, nullptr);
    EXPECT_TRUE(mStory.IsStoryOver());
    EXPECT_TRUE(mStory.UpdateStory());
    EXPECT_EQ(mStory.timer, 0u);
    mStory.DrawStory(&mGraphics);
    EXPECT_TRUE(Calls().empty());

    mStory.LoadStory("DATA\\STORY\\missing.ini");
    EXPECT_TRUE(mStory.IsStoryOver());
}

// Bars and changes end when the timer reaches their time, after 1000 / 10 = 100 and 200 / 10 = 20
// updates. A shown line needs the timer to pass its time, so 1200 ms takes 121 updates and an
// empty text still takes 1. Five lines make six changes, as the last exit is a change of its own.
TEST_F(StoryStateTest, EachStateLastsItsTime)
{
    mStory.StartStory(true, true);
    EXPECT_EQ(mStory.state, StoryIntro);
    EXPECT_EQ(mStory.currentSpeaker, &mStory.characters[0]);
    // 1000 ms of bars, 200 ms per change; a line leaves once its timer
    // exceeds 400 ms per word.
    const struct {
        int32_t state;
        int updates;
    } expected[] = {
        {StoryIntro, 100},    {StoryChanging, 20}, {StoryShowing, 121},  // 3 words
        {StoryChanging, 20},  {StoryShowing, 41},                        // 1 word
        {StoryChanging, 20},  {StoryShowing, 41},                        // unknown speaker: time runs
        {StoryChanging, 20},  {StoryShowing, 81},                        // 2 words
        {StoryChanging, 20},  {StoryShowing, 1},                         // empty text
        {StoryChanging, 20},  {StoryOutro, 100},
    };
    for (size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE(i);
        ASSERT_EQ(mStory.state, expected[i].state);
        EXPECT_EQ(UpdatesIn(expected[i].state), expected[i].updates);
    }
    EXPECT_EQ(mStory.state, StoryDone);
    EXPECT_TRUE(mStory.IsStoryOver());
    EXPECT_TRUE(mStory.UpdateStory());
}

TEST_F(StoryStateTest, WithoutIntroAndFadeOutTheStoryStartsAtTheFirstEntranceAndEndsAtTheLastExit)
{
    mStory.StartStory(false, false);
    EXPECT_EQ(mStory.state, StoryChanging);
    EXPECT_FALSE(mStory.fadeOutAtEnd);
    RunToChangeInto(5);
    EXPECT_EQ(UpdatesIn(StoryChanging), 20);
    EXPECT_EQ(mStory.state, StoryDone);
}

TEST_F(StoryStateTest, APressDuringTheIntroGoesToTheChangeFromLineZeroToLineOne)
{
    mStory.StartStory(true, true);
    for (int i = 0; i < 30; ++i)
        mStory.UpdateStory();
    mStory.NextStoryLine();
    EXPECT_EQ(mStory.state, StoryChanging);
    EXPECT_EQ(mStory.timer, 0u);
    EXPECT_EQ(mStory.previous, 0u);
    EXPECT_EQ(mStory.previousSpeaker, &mStory.characters[0]);
    EXPECT_EQ(mStory.current, 1u);
    EXPECT_EQ(mStory.currentSpeaker, &mStory.characters[1]);
}

TEST_F(StoryStateTest, AnUnknownSpeakerDrawsNothingButTheBars)
{
    mStory.StartStory(false, true);
    RunToChangeInto(2);
    EXPECT_EQ(mStory.currentSpeaker, nullptr);
    UpdatesIn(StoryChanging);
    ASSERT_EQ(mStory.state, StoryShowing);
    mStory.DrawStory(&mGraphics);
    EXPECT_EQ(Calls(), std::vector<std::string>({
                           "FillRect 0,0,800,150 ff000000 m0",
                           "FillRect 0,450,800,150 ff000000 m0",
                       }));
}

TEST_F(StoryStateTest, SkippingDuringAChangeSendsTheIncomingSpeakerOffWithItsLine)
{
    mStory.StartStory(false, true);
    RunToChangeInto(3);
    for (int i = 0; i < 5; ++i)
        mStory.UpdateStory();
    mStory.SkipStory();
    EXPECT_EQ(mStory.state, StoryChanging);
    EXPECT_EQ(mStory.timer, 0u);
    EXPECT_EQ(mStory.previous, 3u);
    EXPECT_EQ(mStory.previousSpeaker, &mStory.characters[0]);
    EXPECT_EQ(mStory.current, 5u);
    EXPECT_EQ(mStory.currentSpeaker, nullptr);

    // Leaving from its show pose, with line 3's text.
    mStory.DrawStory(&mGraphics);
    EXPECT_EQ(Calls(), std::vector<std::string>({
                           "FillRect 0,0,800,150 ff000000 m0",
                           "FillRect 0,450,800,150 ff000000 m0",
                           "BltF 280.75,300.5 src 0,0,40,30 clip 0,0,800,600 ffffffff m0",
                           "Text \"Bye now\" 328,310 ffffffff",
                       }));

    // A second skip changes nothing; the outro follows the change.
    mStory.SkipStory();
    // A repeated skip must not make index 5 the leaving line, or the cat would vanish in the
    // middle of its exit.
    EXPECT_EQ(mStory.previous, 3u);
    EXPECT_EQ(UpdatesIn(StoryChanging), 20);
    EXPECT_EQ(mStory.state, StoryOutro);
}

// The elapsed share cannot be formed as timer / changeTime here, since that is 0 / 0, so it has to
// count as complete. The five calls are two bars, the picture and two text lines; nobody leaves at
// the first entrance.
TEST_F(StoryStateTest, AChangeTimeOfZeroEndsTheChangeAtItsFirstUpdate)
{
    mStory.changeTime = 0;
    mStory.StartStory(false, true);
    // Before that update the speaker stands where the change ends.
    mStory.DrawStory(&mGraphics);
    ASSERT_EQ(Calls().size(), 5u);
    EXPECT_EQ(Calls()[2], "BltF 280.75,300.5 src 0,0,40,30 clip 0,0,800,600 ffffffff m0");
    EXPECT_EQ(UpdatesIn(StoryChanging), 1);
    EXPECT_EQ(mStory.state, StoryShowing);
    EXPECT_EQ(mStory.timer, 0u);
}

// The height is 150 pixels times the elapsed share of 1000 ms in the intro and the remaining share
// in the outro, cut to whole pixels. At 10 ms the intro gives 1.5, so 1; the outro at 990 ms has
// 10 ms left, again 1.
TEST_F(StoryStateTest, BarHeightsFollowTheState)
{
    const struct {
        int32_t state;
        uint32_t timer;
        int32_t height;
    } cases[] = {
        {StoryIntro, 10, 1},     {StoryIntro, 500, 75},   {StoryIntro, 990, 148},   {StoryOutro, 0, 150},
        {StoryOutro, 500, 75},   {StoryOutro, 990, 1},    {StoryShowing, 300, 150}, {StoryChanging, 70, 150},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.state) + " at " + std::to_string(c.timer));
        // StartStory sets up a speaker for the showing and changing cases; state and timer are
        // then overwritten to jump to the moment wanted.
        mStory.StartStory(true, true);
        mStory.state = c.state;
        mStory.timer = c.timer;
        Calls().clear();
        mStory.DrawStory(&mGraphics);
        ASSERT_GE(Calls().size(), 2u);
        EXPECT_EQ(Calls()[0], "FillRect 0,0,800," + std::to_string(c.height) + " ff000000 m0");
        EXPECT_EQ(Calls()[1], "FillRect 0," + std::to_string(600 - c.height) + ",800," + std::to_string(c.height) +
                                  " ff000000 m0");
        if (c.state == StoryIntro || c.state == StoryOutro) {
            EXPECT_EQ(Calls().size(), 2u);  // no speakers
        }
    }
    EXPECT_FALSE(mGraphics.GetTintImages());

    // Idle and done draw nothing.
    for (int32_t state : {StoryIdle, StoryDone}) {
        mStory.state = state;
        Calls().clear();
        mStory.DrawStory(&mGraphics);
        EXPECT_TRUE(Calls().empty());
    }
}

// The share of the way is (1 - cos(pi * t)) / 2. At t = 0.25 it is 0.146447: x is 20 + 146.447,
// less half the picture's width (20) 146.447, and the alpha 255 * 0.146447 = 37.3 is cut to 37,
// hex 25.
TEST_F(StoryStateTest, TheMoveEasesInAndOut)
{
    StoryCharacter walker;
    walker.picture = mStory.characters[0].picture;  // 40 wide
    StoryPose from{20.0f, 40.0f, 0};
    StoryPose to{1020.0f, 40.0f, 255};
    mStory.font = nullptr;
    const struct {
        float t;
        const char* left;
        const char* alpha;
    } cases[] = {
        {0.0f, "0", "00"}, {0.25f, "146.447", "25"}, {0.5f, "500", "7f"}, {0.75f, "853.553", "d9"}, {1.0f, "1000", "ff"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.t);
        Calls().clear();
        mStory.DrawStoryBalloon(&mGraphics, walker, mStory.lines[0], from, to, c.t);
        ASSERT_EQ(Calls().size(), 1u);  // no font: no text
        EXPECT_EQ(Calls()[0], std::string("BltF ") + c.left + ",20 src 0,0,40,30 clip 0,0,800,600 " + c.alpha +
                                  "ffffff m0");
    }
}

TEST_F(StoryStateTest, BalloonTextBoxesSitRightOrLeftOfThePicture)
{
    // Line 0 at the cat's show pose: the picture offset by half its width
    // (20) on both axes; the box right of it at x + 20 + 5 + 3, top
    // y - 30 + 7 + 4, both truncated; "Hello there friend" wraps at 80
    // pixels.
    mStory.StartStory(false, true);
    UpdatesIn(StoryChanging);
    ASSERT_EQ(mStory.state, StoryShowing);
    mStory.DrawStory(&mGraphics);
    EXPECT_EQ(Calls(), std::vector<std::string>({
                           "FillRect 0,0,800,150 ff000000 m0",
                           "FillRect 0,450,800,150 ff000000 m0",
                           "BltF 280.75,300.5 src 0,0,40,30 clip 0,0,800,600 ffffffff m0",
                           "Text \"Hello there\" 328,310 ffffffff",
                           "Text \"friend\" 328,324 ffffffff",
                       }));

    // Halfway through the change to line 1: the cat leaves towards its
    // outro pose, then the dog comes in. The dog's box is left of its
    // picture, x - 10 - 2 - 100 + 1, its text right-aligned in 50 pixels.
    mStory.NextStoryLine();
    for (int i = 0; i < 10; ++i)
        mStory.UpdateStory();
    // Halfway, the eased share is exactly one half, so poses are plain averages. The cat's x is
    // (300.75 + 500) / 2 = 400.375, less 20 is 380.375; its alpha is 127, hex 7f. The dog's x is
    // 500, so its box starts at 389, and "Yes", 18 pixels wide, at 389 + 50 - 18 = 421.
    ASSERT_EQ(mStory.timer, 100u);
    Calls().clear();
    mStory.DrawStory(&mGraphics);
    EXPECT_EQ(Calls(), std::vector<std::string>({
                           "FillRect 0,0,800,150 ff000000 m0",
                           "FillRect 0,450,800,150 ff000000 m0",
                           "BltF 380.375,290.25 src 0,0,40,30 clip 0,0,800,600 7fffffff m0",
                           "Text \"Hello there\" 428,300 7fffffff",
                           "Text \"friend\" 428,314 7fffffff",
                           "BltF 490,215 src 0,0,20,50 clip 0,0,800,600 64ffffff m0",
                           "Text \"Yes\" 421,203 64ffffff",
                       }));
    EXPECT_FALSE(mGraphics.GetTintImages());
}

// A null font is a valid setting: the picture keeps its place and tint, and the text calls fall
// away.
TEST_F(StoryStateTest, WithoutAFontOnlyThePicturesAreDrawn)
{
    mStory.font = nullptr;
    mStory.StartStory(false, true);
    UpdatesIn(StoryChanging);
    mStory.DrawStory(&mGraphics);
    ASSERT_EQ(Calls().size(), 3u);
    EXPECT_EQ(Calls()[2], "BltF 280.75,300.5 src 0,0,40,30 clip 0,0,800,600 ffffffff m0");
}

} // namespace

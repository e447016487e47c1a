// The game screen's answers to the level's events: the letter messages
// with their texts, fonts, places and disappear times and the end of the
// level each leads to; a secret replacing a message; collected bonuses with
// their flying icons, lucky stars and timed bonuses; the exit, hints and the
// queries.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "game/play/Game.h"
#include "game/play/GameEvents.h"
#include "game/screens/Music.h"
#include "tests/game/GameScreenFixture.h"
#include "world/CameraGlobals.h"
#include "world/particles/FlyerManager.h"
#include "world/SoundTable.h"

namespace gamescreentest {
namespace {

using Zest::cGame;

// A function-local static is built on first use and lives until the program ends, so the observer
// and the tests share one list. Nothing empties it between tests except SetUp.
std::vector<std::string>& PlayedSounds()
{
    static std::vector<std::string> sounds;
    return sounds;
}

// The observer is passed as a plain function, with no object to write to, so it reaches the list
// through PlayedSounds. The name is copied into a std::string, so the pointer need not outlive the
// call.
void RecordSound(const char* name)
{
    PlayedSounds().push_back(name);
}

// Adds two things to the game screen fixture: a record of the sounds the game plays, and layout
// texts for the messages. Its helpers start a game and read letter groups.
class GameEventsTest : public GameScreenTest {
protected:
    void SetUp() override
    {
        GameScreenTest::SetUp();
        // The list outlives the single test, so the sounds of the test before are dropped here.
        // Tests that count entries rely on it.
        PlayedSounds().clear();
        SetGameSoundObserver(RecordSound);
    }

    void TearDown() override
    {
        // The observer goes first, so sounds played while the base class tears down are not
        // recorded.
        SetGameSoundObserver(nullptr);
        GameScreenTest::TearDown();
    }

    // Every message text, so that the letters can be told apart.
    void AddLayoutItems(lyttools::Layout& layout) override
    {
        GameScreenTest::AddLayoutItems(layout);
        // Each text is its key in angle brackets, such as "<game_win>" for "game_win". A group
        // that showed the bare key instead of the text looked up in the layout would therefore
        // fail the comparison.
        for (const char* key : {"lost_life", "try_again", "game_timeout", "game_item_gather0", "game_item_gather1",
                                "game_over", "game_win", "level_up", "secret1", "secret2"})
            layout.texts.push_back({{"key", key}, {"text", std::string("<") + key + ">"}});
    }

    // Boots the level, adds a player, makes the game and runs one update. It can return null: the
    // ASSERT macros of gtest need a void function, so each caller asserts the pointer itself.
    // Tests that must do something between these steps, such as writing a HUD layout, call them
    // one by one.
    cGame* Start(const LevelSpec& spec = LevelSpec())
    {
        BootWith(spec);
        AddPlayer();
        cGame* game = MakeGame();
        if (game != nullptr)
            Update(game);
        return game;
    }

    // The characters of a group's letters as a string.
    static std::string Text(const LetterText& group)
    {
        // Each character is narrowed to char, which is enough for the ASCII keys used as texts
        // here.
        std::string text;
        for (const LetterSprite& letter : group.letters)
            text.push_back(static_cast<char>(letter.character));
        return text;
    }

    // Is also true for a group without letters, so a caller that needs letters to be there must
    // check that separately.
    static bool AllIn(const LetterText& group, int32_t state)
    {
        for (const LetterSprite& letter : group.letters) {
            if (letter.state != state)
                return false;
        }
        return true;
    }
};

// --- messages ------------------------------------------------------------------------------

struct LineCase {
    const char* text;  // null: the group is reset
    ResourceId font;
    int32_t x;
    int32_t y;
    // The group's clock time in milliseconds after which the letters leave by themselves. With -1
    // they stay until something else replaces or removes them.
    int32_t start;
};

struct EventCase {
    const char* name;
    // Sets the level flags the case needs, if any, and then raises the event on the game it is
    // given.
    std::function<void(cGame*)> raise;
    // Looks up the message that the event should have used, so the table entry and the letters on
    // the screen are checked against the same case.
    Zest::GameEvent event;
    // One entry for each letter group. The test indexes this array up to Zest::kLetterGroupCount,
    // so the two sizes have to agree.
    LineCase lines[3];
    int32_t endState;  // after the event, from EndNone
    // Decides which pair of animations the letters are expected to carry: the secret's or the
    // ordinary message's.
    bool secret;
};

// Only the null text counts. The test goes on to the next group before it reads the font, place or
// start time.
constexpr LineCase kReset{nullptr, RESOURCE_ID_COUNT, 0, 0, -1};

// The cases hold std::function objects, so the table cannot be constexpr. It is built once, on the
// first call.
const std::vector<EventCase>& EventCases()
{
    static const std::vector<EventCase> cases = {
        {"lost life", [](cGame* g) { g->OnLostLife(); }, Zest::EventLostLife,
         {{"lost_life", RESID_FONT_STAGE, 400, 280, -1}, {"try_again", RESID_FONT_GENERAL, 400, 320, -1}, kReset},
         Zest::EndLostLife, false},
        {"time out", [](cGame* g) { g->OnTimeOut(); }, Zest::EventTimeOut,
         {{"game_timeout", RESID_FONT_STAGE, 400, 280, -1}, {"try_again", RESID_FONT_GENERAL, 400, 320, -1}, kReset},
         Zest::EndTimeOut, false},
        {"items gathered", [](cGame* g) { g->OnItemsGathered(); }, Zest::EventItemsGathered,
         {{"game_item_gather0", RESID_FONT_STAGE, 400, 260, -1},
          {"game_item_gather1", RESID_FONT_STAGE, 400, 320, -1},
          {"try_again", RESID_FONT_GENERAL, 400, 380, -1}},
         Zest::EndItemsGathered, false},
        {"game over", [](cGame* g) { g->OnGameOver(); }, Zest::EventGameOver,
         {{"game_over", RESID_FONT_STAGE, 400, 280, 5000}, {"try_again", RESID_FONT_GENERAL, 400, 320, 5000}, kReset},
         Zest::EndGameOver, false},
        {"final level won",
         [](cGame* g) {
             // The game is won only with both flags set. The two cases that follow set one flag
             // each, and both get the ordinary level-up message and EndLevelUp.
             g->mIsFinalLevel = true;
             g->mIsWorldEnd = true;
             g->OnWin();
         },
         Zest::EventGameWin,
         {{"game_win", RESID_FONT_STAGE, 400, 280, 5000}, {"try_again", RESID_FONT_GENERAL, 400, 320, 5000}, kReset},
         Zest::EndGameWin, false},
        // A world's last level that is not the final one is an ordinary win.
        {"world end won",
         [](cGame* g) {
             g->mIsWorldEnd = true;
             g->OnWin();
         },
         Zest::EventLevelUp,
         {{"level_up", RESID_FONT_STAGE, 400, 280, 5000}, {"try_again", RESID_FONT_GENERAL, 400, 320, 5000}, kReset},
         Zest::EndLevelUp, false},
        {"level won",
         [](cGame* g) {
             g->mIsFinalLevel = true;
             g->OnWin();
         },
         Zest::EventLevelUp,
         {{"level_up", RESID_FONT_STAGE, 400, 280, 5000}, {"try_again", RESID_FONT_GENERAL, 400, 320, 5000}, kReset},
         Zest::EndLevelUp, false},
        {"secret", [](cGame* g) { g->OnSecretFound(); }, Zest::EventSecret,
         {{"secret1", RESID_FONT_STAGE, 400, 450, 1300}, {"secret2", RESID_FONT_STAGE, 400, 500, 1500}, kReset},
         Zest::EndNone, true},
    };
    return cases;
}

// Runs all cases on one game, so whatever a case changes has to be put back before the next one.
TEST_F(GameEventsTest, EachEventShowsItsLinesAndSetsItsEndState)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    for (const EventCase& c : EventCases()) {
        SCOPED_TRACE(c.name);
        // The secret leaves the end state alone and expects EndNone. Without this reset it would
        // still see EndLevelUp from the win before it.
        game->mEndState = Zest::EndNone;
        // Some cases set these flags and none clears them. Left set, they would turn a later plain
        // win into a game win.
        game->mIsFinalLevel = false;
        game->mIsWorldEnd = false;
        // Every group shows something before, so that emptying shows.
        for (LetterText& group : game->mLetterGroups) {
            // Neither the text nor the numbers occur in the table, so a group the event failed to
            // touch cannot pass for a correct one.
            group.Set("old", nullptr, 1, 2, 3, MessageAppear(), MessageDisappear());
            group.StartAppear();
        }

        c.raise(game);

        // The table entry is checked beside the live letters, which tells a wrong entry from a
        // right one that is shown wrongly.
        const Zest::EventMessage& message = Zest::GetEventMessage(c.event);
        EXPECT_EQ(message.secret, c.secret);
        for (int i = 0; i < Zest::kLetterGroupCount; ++i) {
            SCOPED_TRACE(i);
            const LetterText& group = game->mLetterGroups[i];
            if (c.lines[i].text == nullptr) {
                EXPECT_EQ(message.lines[i].text, nullptr);
                // Left without letters, so it counts as shown and gone.
                EXPECT_EQ(group.Count(), 0);
                EXPECT_TRUE(group.AllShown());
                EXPECT_TRUE(group.AllGone());
                continue;
            }
            ASSERT_NE(message.lines[i].text, nullptr);
            EXPECT_STREQ(message.lines[i].text, c.lines[i].text);
            EXPECT_EQ(message.lines[i].font, c.lines[i].font);
            EXPECT_EQ(Text(group), std::string("<") + c.lines[i].text + ">");
            EXPECT_EQ(group.startTime, c.lines[i].start);
            // No update has run since the event, so the group's clock must still stand at zero and
            // not carry on from the old text.
            EXPECT_EQ(group.timer, 0);
            // AllIn would pass on an empty group and front() needs a letter, so this has to stop
            // the test first.
            ASSERT_FALSE(group.letters.empty());
            EXPECT_TRUE(AllIn(group, LetterAppearing));
            const LetterSprite& first = group.letters.front();
            EXPECT_EQ(first.baseX, static_cast<float>(c.lines[i].x));
            EXPECT_EQ(first.baseY, static_cast<float>(c.lines[i].y));
            // The message's own animations: the secret's grow from nothing.
            const LetterAnim appear = c.secret ? SecretAppear() : MessageAppear();
            const LetterAnim disappear = c.secret ? SecretDisappear() : MessageDisappear();
            EXPECT_EQ(first.appear.flags, appear.flags);
            EXPECT_EQ(first.appear.duration, appear.duration);
            EXPECT_EQ(first.appear.scaleAmplitude, appear.scaleAmplitude);
            EXPECT_EQ(first.disappear.flags, disappear.flags);
            EXPECT_EQ(first.disappear.duration, disappear.duration);
            EXPECT_EQ(first.disappear.rotationAmplitude, disappear.rotationAmplitude);
        }
        EXPECT_EQ(game->mEndState, c.endState);
        // Any end state but EndNone means the level is ending. The secret is the one case that
        // expects false.
        EXPECT_EQ(game->IsLevelEnding(), c.endState != Zest::EndNone);
    }
}

TEST_F(GameEventsTest, MessagesOfAWinLeaveByThemselvesAfterFiveSeconds)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    // The pointer rests on the cat: once the level ends the pointer steers
    // it, and walked off its ledge it would lose a life over the messages.
    ASSERT_NE(game->mHero, nullptr);
    ASSERT_NE(game->mLevel, nullptr);
    // WorldToScreen is given no camera, so the level publishes its own before the hero's position
    // is converted.
    game->mLevel->PublishCamera();
    float onScreen[2];
    const float noParallax[2] = {1.0f, 1.0f};
    WorldToScreen(onScreen, dynamic_cast<cInstance*>(game->mHero)->mPosition, noParallax);
    game->mMousePos[0] = static_cast<int32_t>(onScreen[0]);
    game->mMousePos[1] = static_cast<int32_t>(onScreen[1]) - 4;
    game->OnWin();
    // The group's clock passes 5000 ms in the 501st update.
    Update(game, 500);
    // An update is 10 ms, so 500 of them bring the clock to exactly 5000. The letters must still
    // stand: the start time has to be passed, not just reached, which happens at 5010.
    EXPECT_TRUE(AllIn(game->mLetterGroups[0], LetterShown));
    Update(game, 1);
    EXPECT_TRUE(AllIn(game->mLetterGroups[0], LetterDisappearing));
    EXPECT_TRUE(AllIn(game->mLetterGroups[1], LetterDisappearing));

    // A lost life's message waits for the player.
    game->RestartLevel();
    game->OnLostLife();
    // A thousand updates are 10 seconds, twice the delay of the win message. With a start time of
    // -1 the letters are still there.
    Update(game, 1000);
    EXPECT_TRUE(AllIn(game->mLetterGroups[0], LetterShown));
    EXPECT_EQ(game->mEndState, Zest::EndLostLife);
}

TEST_F(GameEventsTest, ASecretReplacesAMessageAndKeepsTheEndState)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    game->OnWin();
    ASSERT_EQ(Text(game->mLetterGroups[0]), "<level_up>");
    // 300 ms are far short of the win message's 5000, so the secret arrives while that message is
    // still showing.
    Update(game, 30);
    const int32_t found = game->mSecretsFound;

    game->OnSecretFound();
    EXPECT_EQ(Text(game->mLetterGroups[0]), "<secret1>");
    EXPECT_EQ(Text(game->mLetterGroups[1]), "<secret2>");
    EXPECT_EQ(game->mLetterGroups[0].startTime, 1300);
    EXPECT_EQ(game->mLetterGroups[1].startTime, 1500);
    // OnSecretFound changes the letters and the count but not the end state, so the win is still
    // pending under the secret's text.
    EXPECT_EQ(game->mEndState, Zest::EndLevelUp);
    EXPECT_EQ(game->mSecretsFound, found + 1);
    // The list was emptied in SetUp, so one entry means that the start, the win and the thirty
    // updates added no sound of their own.
    ASSERT_EQ(PlayedSounds().size(), 1u);
    EXPECT_EQ(PlayedSounds()[0], "SECRET");

    // The level still ends: the secret's letters leave by themselves.
    for (int i = 0; i < 300 && mLevelUps.empty(); ++i)
        Update(game);
    // The loop allows 3000 ms, and the secret's second line starts to leave after 1500. Together
    // with the 300 ms before, the play stays under 5000 ms, so the replaced message's own delay
    // cannot be what ended the level.
    ASSERT_EQ(mLevelUps.size(), 1u);
    EXPECT_EQ(mLevelUps[0].item, "dlgLevelUp");
    EXPECT_TRUE(AllIn(game->mLetterGroups[0], LetterGone));
    EXPECT_TRUE(AllIn(game->mLetterGroups[1], LetterGone));
}

TEST_F(GameEventsTest, ASecretDuringTheCoinGoalMessageStillLetsTheLevelEnd)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    game->OnItemsGathered();
    // This message fills all three groups, and its lines have a start time of -1. A third line
    // left over from it would not leave by itself, and the end of the level would keep waiting for
    // it.
    ASSERT_EQ(Text(game->mLetterGroups[2]), "<try_again>");
    Update(game, 30);

    // The secret has two lines: the third group is left without letters,
    // so the secret's letters leaving end the level as before.
    game->OnSecretFound();
    EXPECT_EQ(game->mLetterGroups[2].Count(), 0);
    EXPECT_EQ(game->mEndState, Zest::EndItemsGathered);
    for (int i = 0; i < 300 && mLevelUps.empty(); ++i)
        Update(game);
    ASSERT_EQ(mLevelUps.size(), 1u);
}

// --- the exit and hints ----------------------------------------------------------------------

TEST_F(GameEventsTest, TheExitStopsTheMusic)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    // A track must be playing first; -1 means none, and the last check would prove nothing if it
    // held from the start.
    ASSERT_NE(Zest::gMusicTrack, -1);
    // A small coin serves as the exit, since the test only compares the pointer the game keeps.
    cInstance* exit = Coins(game, kBonusCoinSmall).at(0);
    game->OnExitReached(exit);
    EXPECT_EQ(game->mExit, exit);
    EXPECT_EQ(Zest::gMusicTrack, -1);
}

TEST_F(GameEventsTest, AHintAskedForReachesThePlate)
{
    LevelSpec spec;
    spec.tutorials = {"hint_jump"};
    cGame* game = Start(spec);
    ASSERT_NE(game, nullptr);
    ASSERT_FALSE(game->IsStoryActive());
    // Both slots are emptied, so a hint from the start of the level cannot be taken for the one
    // asked for below.
    game->mTutorial.pending.reset();
    game->mTutorial.current = nullptr;
    EXPECT_FALSE(game->IsHintShown());
    game->ShowHint("hint_jump");
    // ShowHint only puts the name in the pending slot. IsHintShown answers for the current hint,
    // which the test therefore sets by hand afterwards.
    ASSERT_TRUE(game->mTutorial.pending.has_value());
    EXPECT_EQ(*game->mTutorial.pending, "hint_jump");
    // The hint stays owned by the hints list; current is only a plain pointer to it.
    game->mTutorial.current = game->mTutorial.hints.at(0).get();
    EXPECT_TRUE(game->IsHintShown());
}

// --- bonuses ---------------------------------------------------------------------------------

TEST_F(GameEventsTest, TimedBonusesRunInTheOrderCollectedAndARepeatKeepsItsPlace)
{
    LevelSpec spec;
    spec.coins = {kBonusSleep, kBonusFreeze, kBonusLavaBoots, kBonusIceBoots, kBonusSleep};
    cGame* game = Start(spec);
    ASSERT_NE(game, nullptr);
    // The running list holds pointers to these same entries, so its order can be compared by
    // address.
    auto* freeze = &game->mTimedBonuses[TimedFreeze];
    auto* sleep = &game->mTimedBonuses[TimedSleep];
    auto* lava = &game->mTimedBonuses[TimedLavaBoots];
    auto* ice = &game->mTimedBonuses[TimedIceBoots];
    const std::vector<cInstance*> sleeps = Coins(game, kBonusSleep);
    ASSERT_EQ(sleeps.size(), 2u);
    EXPECT_FALSE(game->IsFreezeActive());
    EXPECT_FALSE(game->IsSleepActive());
    EXPECT_FALSE(game->AreBootsActive());

    game->OnBonusCollected(sleeps[0]);
    Update(game, 10);
    game->OnBonusCollected(Coins(game, kBonusFreeze).at(0));
    EXPECT_EQ(game->mRunningBonuses, (std::vector<TimedBonusHud*>{sleep, freeze}));
    // Ten updates of 10 ms have passed since the sleep was collected: 10000 - 100 = 9900. The
    // freeze came after them and still has its full time, and total keeps the starting value.
    EXPECT_EQ(game->GetSleepTime(), 9900);
    EXPECT_EQ(sleep->total, 10000);
    EXPECT_EQ(game->GetFreezeTime(), 10000);
    EXPECT_TRUE(game->IsFreezeActive());
    EXPECT_TRUE(game->IsSleepActive());

    game->OnBonusCollected(Coins(game, kBonusLavaBoots).at(0));
    game->OnBonusCollected(Coins(game, kBonusIceBoots).at(0));
    EXPECT_EQ(lava->remaining, 15000);
    EXPECT_EQ(ice->total, 15000);
    EXPECT_TRUE(game->AreBootsActive());
    Update(game, 100);

    // The second sleep restarts its time where it stands in the list.
    game->OnBonusCollected(sleeps[1]);
    EXPECT_EQ(game->mRunningBonuses, (std::vector<TimedBonusHud*>{sleep, freeze, lava, ice}));
    EXPECT_EQ(game->GetSleepTime(), 10000);
    // The hundred updates took 1000 ms from the freeze, while the repeated sleep is back at 10000.
    // The repeat adds no second entry to the list.
    EXPECT_EQ(game->GetFreezeTime(), 9000);
    EXPECT_EQ(game->FindRunningTimedBonus(sleep), 0);
    EXPECT_EQ(game->FindRunningTimedBonus(ice), 3);

    // A restart ends both boots, which leave on the next update; freeze and
    // sleep run on.
    game->RestartLevel();
    // The boots stop counting as active at once, though their entries stay in the list until the
    // next update removes them.
    EXPECT_FALSE(game->AreBootsActive());
    Update(game);
    EXPECT_EQ(game->mRunningBonuses, (std::vector<TimedBonusHud*>{sleep, freeze}));
    // The single update after the restart costs 10 ms: 10000 becomes 9990 and 9000 becomes 8990.
    EXPECT_EQ(game->GetSleepTime(), 9990);
    EXPECT_EQ(game->GetFreezeTime(), 8990);

    // Each ends by itself.
    Update(game, 899);
    // 899 updates are 8990 ms, exactly what the freeze had left, so it reaches zero and leaves the
    // list. The sleep still has 1000 ms.
    EXPECT_EQ(game->mRunningBonuses, (std::vector<TimedBonusHud*>{sleep}));
    EXPECT_FALSE(game->IsFreezeActive());
    EXPECT_EQ(game->GetFreezeTime(), 0);
}

struct FlyerCase {
    // Also the index into mBonusInfo, from which the expected image is taken.
    uint8_t kind;
    int target;  // 0 the score, 1 the lives, 2 the stars
    // 0 for the small and the big coin, 1 for the other kinds in the table.
    int32_t flyerKind;
};

TEST_F(GameEventsTest, ACollectedBonusFliesToItsCounter)
{
    LevelSpec spec;
    spec.coins = {kBonusCoinSmall, kBonusCoinBig, 2, 11, kBonusLife, kBonusArmor, kBonusFreeze, kBonusIceBoots};
    spec.stars = {3};
    BootWith(spec);
    fixtures::IniWriter hud;
    // Each counter gets a text position of its own, so the flyer's target tells which counter it
    // heads for. The layout has to be written before MakeGame, which is why Start is not used
    // here.
    hud.Section("scores").Key("text_x", 11).Key("text_y", 12);
    hud.Section("life").Key("text_x", 21).Key("text_y", 22);
    hud.Section("star").Key("text_x", 31).Key("text_y", 32);
    WriteHudLayout(hud);
    AddPlayer();
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    Update(game);
    const FlyerCase cases[] = {
        {kBonusCoinSmall, 0, 0}, {kBonusCoinBig, 0, 0}, {2, 0, 1},           {11, 0, 1},
        {kBonusLife, 1, 1},      {kBonusArmor, 1, 1},   {kBonusFreeze, 0, 1}, {kBonusIceBoots, 0, 1},
        {kBonusLuckyStar, 2, 1},
    };
    // In the order of FlyerCase::target: score, lives, stars.
    const float targets[3][2] = {{11, 12}, {21, 22}, {31, 32}};
    for (const FlyerCase& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        cInstance* coin = Coins(game, c.kind).at(0);
        // Flyers of the earlier cases are still under way, as no update runs in this loop.
        // Emptying the list makes the next one the only entry.
        game->mFlyers->mFlying.clear();
        game->OnBonusCollected(coin);
        ASSERT_EQ(game->mFlyers->mFlying.size(), 1u);
        const cFlyer& flyer = *game->mFlyers->mFlying[0];
        EXPECT_EQ(flyer.mTarget[0], targets[c.target][0]);
        EXPECT_EQ(flyer.mTarget[1], targets[c.target][1]);
        EXPECT_EQ(flyer.mKind, c.flyerKind);
        EXPECT_EQ(flyer.mAnimation.image, game->mBonusInfo[c.kind].animation.image);
        // From where the coin is on the screen.
        float screen[2];
        const float parallax[2] = {1.0f, 1.0f};
        WorldToScreen(screen, coin->mPosition, parallax);
        // No update has run since the coin was collected, so the flyer is still at its starting
        // place.
        EXPECT_FLOAT_EQ(flyer.mPosition[0], screen[0]);
    }
}

TEST_F(GameEventsTest, ALuckyStarSetsItsBitOnlyBelowThirtyTwoAndIsTakenBackWithoutACommit)
{
    LevelSpec spec;
    // 1 and 31 fit into a 32-bit mask, and 32 is the first index that does not. Shifting a 32-bit
    // value by 32 or more is undefined in C++, so such indices must be kept away from the shift.
    spec.stars = {1, 31, 32, 40, 65535};
    BootWith(spec);
    AddPlayer();
    cGame* game = MakeGame();
    ASSERT_NE(game, nullptr);
    LevelEntry* entry = gCurrentProfile->LevelEntryAt(1, 2);
    ASSERT_NE(entry, nullptr);
    ASSERT_EQ(entry->starBits, 0u);

    const std::vector<cInstance*> stars = Coins(game, kBonusLuckyStar);
    ASSERT_EQ(stars.size(), 5u);
    for (cInstance* star : stars)
        game->OnBonusCollected(star);
    // Indices of 32 and more have no bit.
    EXPECT_EQ(entry->starBits, (1u << 1) | (1u << 31));
    // The counter takes in all five stars, whether or not their index has a bit.
    EXPECT_EQ(game->mLuckyStarsCollected, 5);

    // Leaving through the menu (no commit) takes the play's bits back.
    LeaveGame();
    // The entry was fetched from the profile and not from the game, so it can still be read after
    // the game is left.
    EXPECT_EQ(entry->starBits, 0u);
}

TEST_F(GameEventsTest, ADroppedCoinFliesAndTimesButADroppedStarHasNoPlaceInTheRecord)
{
    cGame* game = Start();
    ASSERT_NE(game, nullptr);
    LevelEntry* entry = gCurrentProfile->LevelEntryAt(1, 2);
    ASSERT_NE(entry, nullptr);
    // Spawns a coin during play and gives it its kind afterwards, unlike the coins placed through
    // LevelSpec. The lambda returns a value, so it uses EXPECT and a null check where ASSERT would
    // not compile.
    auto drop = [&](uint8_t kind) {
        cInstance* coin = game->mLevel->SpawnObject(cLevelCoin::kDynamicType);
        auto* dynamicCoin = dynamic_cast<cLevelDynamicCoin*>(coin);
        EXPECT_NE(dynamicCoin, nullptr);
        const float still[2] = {0, 0};
        if (dynamicCoin != nullptr)
            dynamicCoin->SetBonus(kind, still);
        return coin;
    };
    cInstance* star = drop(kBonusLuckyStar);
    cInstance* sleep = drop(kBonusSleep);
    Update(game);
    // Starts from no flyers, so the two counts below belong to the two collections alone.
    game->mFlyers->mFlying.clear();

    const int32_t stars = game->mLuckyStarsCollected;
    game->OnBonusCollected(star);
    EXPECT_EQ(game->mLuckyStarsCollected, stars + 1);
    // The star raises the count of this play but marks nothing in the profile's entry.
    EXPECT_EQ(entry->starBits, 0u);
    // A star placed in the level sends an icon to the star counter; a dropped one sends none.
    EXPECT_TRUE(game->mFlyers->mFlying.empty());

    game->OnBonusCollected(sleep);
    EXPECT_EQ(game->mFlyers->mFlying.size(), 1u);
    // A dropped sleep bonus starts the same 10000 ms as a placed one.
    EXPECT_EQ(game->GetSleepTime(), 10000);
}

} // namespace
} // namespace gamescreentest

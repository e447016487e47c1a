// The game screen's construction, its update, the end of a level and what
// a level changes in the player's profile.
#include "game/play/Game.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "actors/StaticCoin.h"
#include "actors/hero/Hero.h"
#include "core/app/ZestAppBase.h"
#include "game/dialogs/BaseDialog.h"
#include "game/play/GameHints.h"
#include "game/play/LevelUpMaker.h"
#include "game/play/StoryState.h"
#include "game/screens/GameApp.h"
#include "game/screens/LoadingScreens.h"
#include "game/screens/Music.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/LytFile.h"
#include "game/ui/ObjButton.h"
#include "platform/files/Files.h"
#include "world/particles/FlyerManager.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/objects/Instance.h"
#include "world/level/Level.h"
#include "world/objects/Proto.h"
#include "world/objects/ObjectFlags.h"
#include "world/ResourceIds.h"
#include "world/SoundTable.h"

namespace Zest {

// The percentage last reported; -1 matches no real percentage, so the first report is not dropped
// as a repeat.
int32_t gLoadProgress = -1;

namespace {

// A restarted life begins with 4 health out of a maximum of 5, see RestartLevel.
constexpr float kRestartHealth = 4.0f;
constexpr float kMaxHealth = 5.0f;
constexpr float kMaxAir = 40000.0f;
// mOxygenFade moves one step per update, so a full fade in or out takes 20 updates.
constexpr int32_t kOxygenFadeSteps = 20;
constexpr uint32_t kStarBitsMask = (1u << kStarBitCount) - 1;
// The keys of a new player: left, right, up, down, Space, Ctrl, Shift.
constexpr uint32_t kDefaultKeys[kProfileKeyCount] = {37, 39, 38, 40, 32, 17, 16};

// Bits at kStarBitCount and above are masked off first, so stray bits in a stored entry never
// raise the count.
int32_t CountStarBits(uint32_t bits)
{
    return std::popcount(bits & kStarBitsMask);
}

// Takes null because the results of FindLytObject are passed in unchecked.
void SetObjectShown(sObject* object, bool shown)
{
    if (object != nullptr)
        object->SetVisible(shown);
}

// Adds in 64 bits and clamps, since signed 32-bit overflow is undefined: 2147483647 + 1 stays
// 2147483647 instead of wrapping to a negative number.
int32_t SaturatedSum(int32_t a, int32_t b)
{
    const int64_t sum = int64_t(a) + int64_t(b);
    return static_cast<int32_t>(std::clamp<int64_t>(sum, std::numeric_limits<int32_t>::min(),
                                                    std::numeric_limits<int32_t>::max()));
}

// --- the HUD layout file ------------------------------------------------

struct HudReader {
    const char* path;
    const char* section;

    // IniReadInt leaves its result in the global gIniInt, so the value is taken right after the
    // read; a missing key gives 0.
    int32_t Int(const char* key) const { return IniReadInt(path, section, key) ? gIniInt : 0; }
    // A missing key gives an empty string, which FontOf and ImageOf turn into a null resource.
    std::string Name(const char* key) const
    {
        char text[512];
        return IniReadString(path, section, key, text, sizeof text) ? std::string(text) : std::string();
    }
    Font* FontOf(const char* key) const
    {
        const std::string name = Name(key);
        return name.empty() ? nullptr : ResourceFont(ResourceIdByName(name.c_str()));
    }
    Image* ImageOf(const char* key) const
    {
        const std::string name = Name(key);
        return name.empty() ? nullptr : GetLytImage(name);
    }
    // The "life", "scores" and "level" sections share these six keys, so one method reads them
    // all.
    void IconText(HudIconText& out) const
    {
        out.iconX = Int("icon_x");
        out.iconY = Int("icon_y");
        out.icon = ImageOf("icon_image");
        out.textX = Int("text_x");
        out.textY = Int("text_y");
        out.font = FontOf("text_font");
    }
};

} // namespace

// Reads the layout section by section, with one HudReader bound to each section name. Absent
// numbers become 0 and absent images or fonts null, so whoever draws from the layout has to expect
// null resources.
void ReadHudLayout(HudLayout& layout, const char* iniPath)
{
    // Starts from a blank layout, so that nothing of an earlier read survives.
    layout = HudLayout();

    const HudReader condition{iniPath, "condition"};
    HudLayout::Condition& c = layout.condition;
    c.textX = condition.Int("text_x");
    c.textY = condition.Int("text_y");
    c.timeX = condition.Int("time_x");
    c.timeY = condition.Int("time_y");
    c.itemX = condition.Int("item_x");
    c.itemY = condition.Int("item_y");
    c.font = condition.FontOf("text_font");
    c.timePlateX = condition.Int("time_plate_x");
    c.timePlateY = condition.Int("time_plate_y");
    c.itemPlateX = condition.Int("item_plate_x");
    c.itemPlateY = condition.Int("item_plate_y");
    c.plateX = static_cast<float>(condition.Int("plate_x"));
    c.plateY = static_cast<float>(condition.Int("plate_y"));
    c.timePlate = condition.ImageOf("time_plate");
    c.itemPlate = condition.ImageOf("item_plate");

    const HudReader star{iniPath, "star"};
    layout.star.plateX = star.Int("plate_x");
    layout.star.plateY = star.Int("plate_y");
    layout.star.plate = star.ImageOf("plate");
    layout.star.font = star.FontOf("font");
    layout.star.textX = star.Int("text_x");
    layout.star.textY = star.Int("text_y");

    HudReader{iniPath, "life"}.IconText(layout.life);
    HudReader{iniPath, "scores"}.IconText(layout.scores);

    const HudReader hit{iniPath, "hit"};
    layout.hit.x = hit.Int("x");
    layout.hit.y = hit.Int("y");
    layout.hit.space = hit.Int("space");
    layout.hit.image = hit.ImageOf("image");

    HudReader{iniPath, "level"}.IconText(layout.level);

    const HudReader oxygen{iniPath, "oxygen"};
    layout.oxygen.barX = oxygen.Int("bar_x");
    layout.oxygen.barY = oxygen.Int("bar_y");
    layout.oxygen.bar = oxygen.ImageOf("bar_image");
    layout.oxygen.backX = oxygen.Int("back_x");
    layout.oxygen.backY = oxygen.Int("back_y");
    layout.oxygen.back = oxygen.ImageOf("back_image");

    const HudReader bonus{iniPath, "bonus"};
    BonusHudLayout& b = layout.bonus;
    b.x = bonus.Int("x");
    b.y = bonus.Int("y");
    b.step = bonus.Int("step");
    b.plateX = bonus.Int("plate_x");
    b.plateY = bonus.Int("plate_y");
    b.plate = bonus.ImageOf("plate_image");
    b.fontX = bonus.Int("font_x");
    b.fontY = bonus.Int("font_y");
    b.font = bonus.FontOf("font");
    b.iconX = bonus.Int("icon_x");
    b.iconY = bonus.Int("icon_y");
    b.iconWidth = bonus.Int("icon_sx");
    b.iconHeight = bonus.Int("icon_sy");
}

// Forwards a percentage to the loading screen when it differs from the last one. The value is
// stored before the screen is looked up, so it counts as reported even when there is no
// application or loading screen to show it.
void ReportGameLoadProgress(int32_t percent)
{
    if (percent == gLoadProgress)
        return;
    gLoadProgress = percent;
    if (gGameApp == nullptr)
        return;
    // The cast gives null for an empty slot as well as for a screen of another type.
    if (auto* screen = dynamic_cast<CLoadLevel*>(gGameApp->mScreens[SLOT_LOAD_LEVEL]))
        screen->SetProgress(percent);
}

// --- construction -------------------------------------------------------------

cGame::cGame(const std::string& itemName, bool isFinalLevel, bool isWorldEnd, const std::string& levelFile,
             bool isBonusLevel)
    : CBaseMenu(itemName)
{
    // Without any player (only possible in test mode) the level is played
    // on a profile of its own that no file ever sees.
    if (gCurrentProfile == nullptr) {
        // Has to be set before the first call of Profile(), which chooses the profile by this
        // flag. It also keeps the game on its own profile if gCurrentProfile is set later.
        mUsesDefaultProfile = true;
        mDefaultProfile.lives = 3;
        std::copy(std::begin(kDefaultKeys), std::end(kDefaultKeys), std::begin(mDefaultProfile.keys));
        std::fill(std::begin(mDefaultProfile.shopLevel), std::end(mDefaultProfile.shopLevel), int8_t(-1));
    }
    // A reference, not a copy: the writes below go straight into the player's profile, which is
    // why a copy is kept for a failed load.
    cProfile& profile = Profile();
    // The played world and level are remembered apart from the profile, because
    // AdvanceProfileLevel moves the profile on while PlayEntry must still find the entry of the
    // level just played.
    mPlayWorld = profile.world;
    mPlayLevel = profile.level;
    // A level that does not load is not played: whatever the steps before
    // the load wrote into the profile is put back then.
    const cProfile profileBefore = profile;

    ReportGameLoadProgress(0);

    btnMenu = FindLytObject("btnMenu", mObjects);
    sprMenu = FindLytObject("sprMenu", mObjects);
    btnSkip = FindLytObject("btnSkip", mObjects);
    mIsFinalLevel = isFinalLevel;
    mIsWorldEnd = isWorldEnd;
    mLevelFile = levelFile;

    // The story before the level, when this level has one.
    if (gStoryState != nullptr)
        gStoryState->lines.clear();
    char storyFile[64];
    // World and level count from 0 in the profile and from 1 in the file name: world 0, level 2
    // looks for story1-3.ini.
    FormatString64(storyFile, "DATA\\STORY\\story%lld-%lld.ini", static_cast<long long>(profile.world) + 1,
                   static_cast<long long>(profile.level) + 1);
    bool hasStory = false;
    // The file is opened only to learn whether it exists. A test map never gets a story.
    if (gTestMapName.empty() && gStoryState != nullptr) {
        if (FILE* file = plat::OpenFile(storyFile, "rb")) {
            std::fclose(file);
            hasStory = true;
        }
    }
    if (hasStory) {
        gStoryState->LoadStory(storyFile);
        SetObjectShown(btnMenu, false);
        SetObjectShown(sprMenu, false);
        SetObjectShown(btnSkip, true);
        // Tells Update that the buttons still have to be swapped back once the story is over.
        mMenuButtonsShown = false;
    } else {
        SetObjectShown(btnSkip, false);
        mMenuButtonsShown = true;
    }

    // The first level of the game always starts afresh.
    if (profile.world == 0 && profile.level == 0) {
        profile.score = 0;
        profile.lives = 3;
    }

    // Update returns early while this is nonzero, so a pause left over from an earlier game would
    // freeze the new one.
    gGamePaused = 0;
    CreateLevel();
    mWorld = static_cast<uint8_t>(profile.world);
    mBonusLevel = isBonusLevel ? 1 : 0;
    // A bonus level ends on a lost life instead of taking one.
    mNoLifeLoss = mBonusLevel;

    if (gStoryState != nullptr)
        gStoryState->StartStory(true, true);
    ReportGameLoadProgress(0);

    // The level's images get a generation of their own, so that those of the
    // previous level which this one did not ask for again can go.
    if (gImageCache != nullptr) {
        ++gLevelLoadCounter;
        gImageCache->mGeneration = gLevelLoadCounter;
    }
    const bool loaded = LoadLevel(levelFile.c_str());
    if (gImageCache != nullptr) {
        gImageCache->mGeneration = 0;
        gImageCache->PurgeOtherGenerations();
    }
    if (!loaded) {
        // The level's own message is preferred; the fixed text serves when there is no level
        // object or it gave no reason.
        mLevelError = mLevel != nullptr && !mLevel->mLoadError.empty() ? mLevel->mLoadError : "cannot be loaded";
        // Also takes back the fresh score and lives given to the first level. It has to come
        // before mLives is copied from the profile below.
        profile = profileBefore;
        if (gStoryState != nullptr)
            gStoryState->lines.clear();
    }

    // From here on the setup also runs for a level that failed to load; only the remembered stars
    // and the music depend on the load.
    mFlyers = std::make_unique<cFlyerManager>();
    mScore = 0;
    // A working copy: the profile's own lives change only when CommitLevelResults writes this
    // value back.
    mLives = gTestMapName.empty() ? profile.lives : 3;

    if (loaded)
        ApplyRememberedStars();
    ReportGameLoadProgress(90);

    // A level that is not played leaves the music to the screen the player
    // goes back to.
    if (loaded) {
        if (isBonusLevel)
            PlayMusicTrack(kMusicBonus);
        else
            PlayRandomTheme();
    }

    for (LetterText& group : mLetterGroups)
        group.Reset();

    ReadHudLayout(mHud);

    mRunningBonuses.clear();
    mRunningBonuses.reserve(kTimedBonusCount);
    // The timed bonuses are consecutive kinds, so slot i belongs to kind kTimedBonusFirstKind + i.
    // The HUD layout must have been read before, as its bonus part is passed in.
    for (int32_t i = 0; i < kTimedBonusCount; ++i)
        InitTimedBonusHud(mBonusInfo[kTimedBonusFirstKind + i], mTimedBonuses[i], mHud.bonus);

    LoadTutorialPlate(mTutorial, "main");
    // The plate is emptied before the level's hints are added, or they would be cleared again.
    mTutorial.pending.reset();
    mTutorial.current = nullptr;
    mTutorial.fade = 0;
    for (const std::string& hint : LevelTutorialHints(mLevel))
        AddTutorialHint(mTutorial, hint);

    // The camera and the objects take their places before the first picture.
    MouseToHero(0, mMousePos);
    UpdateLevel();

    mMousePos[0] = mMousePos[1] = 0;
    mKeyHeld = false;
    mPressed = false;
    mEndState = EndNone;
    // Until a commit sets this, the destructor treats the play as abandoned and rolls its stars
    // back.
    mResultsCommitted = false;
    mOxygenFade = 0;
    ReportGameLoadProgress(100);
}

cGame::~cGame()
{
    // A play that ends without its commit (the menu, a game over) leaves the
    // profile as it found it: the bits of the stars collected go, the stars
    // of a replayed bonus level come back.
    if (!mResultsCommitted) {
        cProfile& profile = Profile();
        if (LevelEntry* entry = PlayEntry()) {
            // The order matters. Say a bonus level had bits 0111, which ApplyRememberedStars
            // cleared, and this play set 1001: removing 1001 leaves 0, then adding 0111 restores
            // the old entry. The other way round, bit 0 would be lost.
            entry->starBits &= ~mStarBitsSet;
            entry->starBits |= mBonusBitsTaken;
        }
        // Gives back the number that ApplyRememberedStars subtracted from the profile's stars.
        profile.stars = SaturatedSum(profile.stars, mBonusStarsTaken);
    }

    // The level before the presets its units use, as the context does.
    delete mLevel;
    mLevel = nullptr;
    ClearPresets(mPresets);
    mHero = nullptr;
    mExit = nullptr;
    mFlyers.reset();
    if (gImageCache != nullptr)
        gImageCache->PurgeUnlocked();
    mRunningBonuses.clear();
    ClearTutorialPlate(mTutorial);
    // Another game may have become the current one already; its pointer must not be cleared.
    if (gCurrentGame == this)
        gCurrentGame = nullptr;
}

// Falls back to the game's own profile also when gCurrentProfile is null, so callers always get a
// valid reference.
cProfile& cGame::Profile()
{
    return mUsesDefaultProfile || gCurrentProfile == nullptr ? mDefaultProfile : *gCurrentProfile;
}

const cProfile& cGame::Profile() const
{
    return mUsesDefaultProfile || gCurrentProfile == nullptr ? mDefaultProfile : *gCurrentProfile;
}

// Looks up the level remembered at construction, not the profile's present one. The callers check
// for null, which they get when the record has no entry for that level.
LevelEntry* cGame::PlayEntry()
{
    return Profile().LevelEntryAt(mPlayWorld, mPlayLevel);
}

// Marks a star as collected in the profile entry and notes in mStarBitsSet that this play did it.
// A bit that was already set is not noted, so the destructor cannot take away a star earned in an
// earlier play.
void cGame::SetCollectedStarBit(uint16_t starIndex)
{
    // Shifting a 32-bit value by 32 or more is undefined.
    if (starIndex >= 32)
        return;
    LevelEntry* entry = PlayEntry();
    if (entry == nullptr)
        return;
    const uint32_t bit = 1u << starIndex;
    if ((entry->starBits & bit) != 0)
        return;
    entry->starBits |= bit;
    mStarBitsSet |= bit;
}

// Brings the stars of earlier plays into this one. A bonus level gives them up for the time of the
// play, while a normal level keeps them and disables their coins. It needs mBonusLevel set and the
// level's objects loaded.
void cGame::ApplyRememberedStars()
{
    LevelEntry* entry = PlayEntry();
    if (entry == nullptr)
        return;
    const int32_t earlier = CountStarBits(entry->starBits);
    cProfile& profile = Profile();

    if (mBonusLevel != 0) {
        // A bonus level is played for its whole award again; what it gave
        // before comes back should the player leave before the end.
        mBonusStarsTaken = earlier;
        mBonusBitsTaken = entry->starBits;
        // With 50 stars in the profile and 12 from this level, the play starts at 38. Finishing
        // with 20 makes 58; leaving early adds the 12 back for 50.
        profile.stars = SaturatedSum(profile.stars, -earlier);
        entry->starBits = 0;
        return;
    }

    // Kept apart from mLuckyStarsCollected: these stars are already in the profile, so they are
    // added for the level-up dialog but not in the commit.
    mExtraStarCount = earlier;
    if (mLevel == nullptr)
        return;
    for (int32_t i = 0; i < kStarBitCount; ++i) {
        if ((entry->starBits & (1u << i)) == 0)
            continue;
        for (uint32_t n = 0; n < mLevel->mObjects.count; ++n) {
            cInstance* object = mLevel->mObjects.items[n];
            if (object == nullptr || object->mProto == nullptr || object->mProto->mType != cStaticCoin::kTypeId)
                continue;
            auto* coin = dynamic_cast<cStaticCoin*>(object);
            // The bit number is the coin's mNumber, so the coins in the level must keep their
            // numbers for stored entries to stay valid.
            if (coin == nullptr || coin->mKind != kBonusLuckyStar || coin->mNumber != i)
                continue;
            // Only the enabled bit is cleared, the other state bits stay. The search then ends, so
            // one coin is disabled per bit.
            coin->mState = static_cast<uint16_t>(coin->mState & ~kStateEnabled);
            break;
        }
    }
}

// --- the tick -------------------------------------------------------------------

void cGame::Update()
{
    const bool testMode = !gTestMapName.empty();
    // While the level-loading screen fades out, this screen waits behind it.
    if (!testMode && gGameApp != nullptr && gGameApp->mScreens[SLOT_LOAD_LEVEL] != nullptr &&
        gGameApp->mFade != nullptr && gGameApp->mFade->mState == FADE_OUT)
        return;

    // Runs before the pause check, so the base menu is still updated while the game is paused.
    CBaseMenu::Update();
    if (gGamePaused != 0)
        return;

    cHero* hero = dynamic_cast<cHero*>(mHero);
    // The hero ignores input while the story runs, as presses then turn the story's lines.
    if (hero != nullptr)
        hero->mControls.inputBlocked = IsStoryActive() ? 1 : 0;

    if (gStoryState != nullptr && !gStoryState->IsStoryOver()) {
        gStoryState->UpdateStory();
        const auto* skip = dynamic_cast<const sObjButton*>(btnSkip);
        // A press over the skip button is left to the button and does not also advance the story
        // by a line.
        const bool skipHovered = skip != nullptr && skip->mState == sObjButton::kOver;
        if (mPressed && !skipHovered)
            gStoryState->NextStoryLine();
    } else if (!mMenuButtonsShown) {
        // Drops the focus before the skip button is hidden, so that it does not stay on a hidden
        // object.
        if (!mObjects.empty() && mObjects.front() != nullptr)
            mObjects.front()->mFocusedChild = nullptr;
        SetObjectShown(btnSkip, false);
        SetObjectShown(btnMenu, true);
        SetObjectShown(sprMenu, true);
        mMenuButtonsShown = true;
    }

    // The clock of the level stops without a hero and while it wins or dies.
    if (hero != nullptr ? hero->mWinState == 0 && hero->mDeathState == 0 : mHero != nullptr)
        mGameTime += 10;

    mPointer[0] = mMousePos[0];
    mPointer[1] = mMousePos[1];
    if (mEndState != EndNone) {
        if (gAppBase != nullptr)
            gAppBase->SetCursorKind(0);
        MouseToHero(-1, mMousePos);
    } else {
        MouseToHero(0, mMousePos);
    }

    UpdateLevel();
    if (mFlyers != nullptr)
        mFlyers->Update();
    UpdateTutorialPlate(mTutorial);

    for (TimedBonusHud* record : mRunningBonuses) {
        StepTimedBonusIcon(*record);
        // Counts down by the same 10 per update as mGameTime. Finished records are removed after
        // the loop, because erasing inside it would invalidate the iteration; one with 10 left
        // goes in this update.
        record->remaining -= 10;
    }
    std::erase_if(mRunningBonuses, [](const TimedBonusHud* record) { return record->remaining <= 0; });

    // Both start true and are narrowed by each group, so a single unfinished group is enough to
    // make them false.
    bool allShown = true;
    bool allGone = true;
    for (LetterText& group : mLetterGroups) {
        group.Update();
        allShown = allShown && group.AllShown();
        allGone = allGone && group.AllGone();
    }

    const bool swimming = hero != nullptr && hero->mSwimming != 0;
    // Climbs to 20 under water and falls back to 0 outside it. Without a hero it counts as not
    // swimming and fades out.
    mOxygenFade = swimming ? std::min(mOxygenFade + 1, kOxygenFadeSteps) : std::max(mOxygenFade - 1, 0);

    UpdateEndState(allShown, allGone);

    // A press lasts for one full update and is cleared only after the story and the end state have
    // seen it. The early returns above leave it set.
    mPressed = false;
    MarkDirty();
}

// Waits for the end-of-level letters, then carries out what the end state asks for. Most results
// go through CommitLevelResults, and mResultsCommitted keeps them from being applied twice.
void cGame::UpdateEndState(bool allShown, bool allGone)
{
    const bool testMode = !gTestMapName.empty();
    // A press counts only once the letters are all in place; without one, the level moves on when
    // they have all gone.
    const bool confirmed = (mPressed && allShown) || allGone;
    switch (mEndState) {
    case EndLostLife:
        // Only a press after every letter is in place restarts.
        if (!(allShown && mPressed))
            break;
        ClearLetterGroups();
        // The state stays EndLostLife here, because BonusLevelAward reads it to take off the
        // penalty for the lost life.
        if (mBonusLevel != 0 && !testMode) {
            if (!mResultsCommitted)
                ShowBonusComplete();
        } else {
            mEndState = EndNone;
            RestartLevel();
        }
        break;
    case EndGameOver:
        if (!confirmed)
            break;
        if (!testMode) {
            // Score and lives are reset directly in the profile. Nothing is committed, so the
            // destructor still takes back the stars of this play.
            Profile().score = 0;
            Profile().lives = 3;
        }
        FadeToScreen(SLOT_GAME, gGameApp, SLOT_GAME_OVER);
        break;
    case EndLevelUp:
    case EndTimeOut:
    case EndItemsGathered:
        // Showing either dialog commits the results, so this check also keeps the dialog from
        // being opened again on the next update.
        if (mResultsCommitted || !confirmed || testMode)
            break;
        if (mBonusLevel != 0)
            ShowBonusComplete();
        else
            ShowLevelUp();
        break;
    case EndGameWin:
        if (!confirmed)
            break;
        if (!testMode && !mResultsCommitted) {
            // The last level has no level-up dialog, so the commit and the step to the next level
            // happen right here.
            CommitLevelResults(*this);
            AdvanceProfileLevel(*this);
        }
        FadeToScreen(SLOT_GAME, gGameApp, SLOT_FINAL);
        break;
    default:
        break;
    }
}

void cGame::ClearLetterGroups()
{
    for (LetterText& group : mLetterGroups) {
        if (group.AnyActive())
            group.Reset();
    }
}

// Restores health and air for a new life, while score and collected stars are left alone.
void cGame::RestartLevel()
{
    mHealth = kRestartHealth;
    mMaxHealth = kMaxHealth;
    mAir = 0;
    mMaxAir = kMaxAir;
    // Clears the camera stop and puts the hero back at its start.
    cContext::RestartLevel();
    mEndState = EndNone;
    // Boots end with the life; freeze and sleep run on.
    for (int32_t index : {TimedLavaBoots, TimedIceBoots}) {
        // With nothing remaining, the next update takes such a bonus off the running list.
        mTimedBonuses[index].remaining = 0;
        mTimedBonuses[index].total = 0;
    }
}

// --- the end of the level --------------------------------------------------------

void CommitLevelResults(cGame& game)
{
    cProfile& profile = game.Profile();
    profile.score = SaturatedSum(profile.score, game.mScore);
    // The score now belongs to the profile; zeroing it keeps a second commit from adding it again.
    game.mScore = 0;
    profile.lives = game.mLives;
    // The stars are added on every call and are not zeroed, so callers must commit once per play.
    // The total never falls below 0.
    profile.stars = std::max(SaturatedSum(profile.stars, game.mLuckyStarsCollected), 0);
    // From now on the destructor leaves the profile's stars and star bits as they are.
    game.mResultsCommitted = true;
}

// Moves the profile to the next level, or to level 0 of the next world, and raises the furthest
// point reached if the new place lies beyond it.
void AdvanceProfileLevel(cGame& game)
{
    cProfile& profile = game.Profile();
    // The fields come from a file: unsigned steps and comparisons, as the
    // world map reads them.
    if (game.mIsWorldEnd) {
        // After the final level the profile returns to world 0; maxWorld then stays, as 0 is never
        // above it.
        profile.world = game.mIsFinalLevel ? 0 : static_cast<int32_t>(static_cast<uint32_t>(profile.world) + 1u);
        profile.level = 0;
        if (static_cast<uint32_t>(profile.maxWorld) < static_cast<uint32_t>(profile.world)) {
            profile.maxWorld = profile.world;
            profile.maxLevel = profile.level;
        }
    } else {
        profile.level = static_cast<int32_t>(static_cast<uint32_t>(profile.level) + 1u);
        // Only the furthest world can raise maxLevel. With maxWorld 2 and maxLevel 5, finishing
        // level 5 of world 2 makes it 6, while finishing level 3 of world 1 changes only the
        // current level.
        if (profile.maxWorld == profile.world &&
            static_cast<uint32_t>(profile.maxLevel) < static_cast<uint32_t>(profile.level))
            profile.maxLevel = profile.level;
    }
}

// Awards stars in proportion to the share of the coin score that was reached, rounded to the
// nearest whole star. If the most is 30, a score of 45 out of 100 gives 13.5, rounded to 14.
int32_t BonusLevelAward(int32_t endState, int32_t levelScore, int32_t coinScoreTotal)
{
    // The level has a single end state, so the penalty is either 0 or 10.
    const int32_t penalty = (endState == EndTimeOut ? 10 : 0) + (endState == EndLostLife ? 10 : 0);
    const int32_t most = kBonusLevelStars - penalty;
    // Checked before the test for no coins: a positive score in a level whose coin total is 0
    // earns the full award.
    if (levelScore > coinScoreTotal)
        return most;
    // A score of nothing (or less) earns nothing, also without coins.
    if (levelScore <= 0 || coinScoreTotal <= 0)
        return 0;
    // Multiplying as floats avoids an integer overflow of the product with large scores.
    const float share = static_cast<float>(most) * static_cast<float>(levelScore) / static_cast<float>(coinScoreTotal);
    return static_cast<int32_t>(std::lround(share));
}

void cGame::ShowBonusComplete()
{
    mLuckyStarsTotal = kBonusLevelStars;
    mLuckyStarsCollected = 0;
    const int32_t stars = BonusLevelAward(mEndState, mScore, mCoinScoreTotal);
    mLuckyStarsCollected = stars;
    if (LevelEntry* entry = PlayEntry()) {
        // Fills the lowest bits whichever coins were taken, as only their number matters for a
        // bonus level: 3 stars give 111. The limit of 32 keeps the shift valid.
        for (int32_t i = 0; i < std::min(stars, 32); ++i)
            entry->starBits |= 1u << i;
    }
    // Has to follow the assignment of mLuckyStarsCollected, which the commit adds to the profile.
    CommitLevelResults(*this);

    LevelUpValues values;
    values.starsTotal = kBonusLevelStars;
    values.stars = stars;
    values.enemiesTotal = mEnemiesTotal;
    values.enemiesKilled = mEnemiesDefeated;
    values.secretsTotal = mSecretsTotal;
    values.secretsFound = mSecretsFound;
    // mGameTime grows by 10 per update and is in milliseconds; the division drops the rest, so
    // 95990 shows as 95.
    values.seconds = static_cast<int32_t>(mGameTime / 1000);
    values.bonusLevel = true;
    CreateLevelUp("dlgBonusComplete", DIALOG_LEVEL_UP, this, values);
}

void cGame::ShowLevelUp()
{
    CommitLevelResults(*this);

    LevelUpValues values;
    values.starsTotal = mLuckyStarsTotal;
    // Shows the stars of earlier plays together with the new ones: 4 remembered and 3 collected
    // now give 7, though only 3 were added to the profile.
    values.stars = SaturatedSum(mExtraStarCount, mLuckyStarsCollected);
    values.enemiesTotal = mEnemiesTotal;
    values.enemiesKilled = mEnemiesDefeated;
    values.secretsTotal = mSecretsTotal;
    values.secretsFound = mSecretsFound;
    values.seconds = static_cast<int32_t>(mGameTime / 1000);
    values.bonusLevel = false;
    CreateLevelUp("dlgLevelUp", DIALOG_LEVEL_UP, this, values);
}

} // namespace Zest

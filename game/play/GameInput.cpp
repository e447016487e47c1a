// Keys, mouse, buttons and the level's events of the game screen.
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>

#include "actors/hero/Hero.h"
#include "core/app/ZestAppBase.h"
#include "game/dialogs/BaseDialog.h"
#include "game/dialogs/GameDialogs.h"
#include "game/play/Game.h"
#include "game/play/GameEvents.h"
#include "game/play/StoryState.h"
#include "game/screens/Music.h"
#include "game/screens/ScreenSlots.h"
#include "game/ui/ObjButton.h"
#include "world/objects/ActionUnit.h"
#include "world/level/BonusInfo.h"
#include "world/CameraGlobals.h"
#include "world/particles/FlyerManager.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/level/LevelCoin.h"
#include "world/QuadDraw.h"
#include "world/SoundTable.h"

namespace Zest {

namespace {

// The hero's control slot of each of the profile's seven keys, in the
// profile's order: left, right, up, down, jump, slink, walk.
constexpr uint8_t kProfileKeySlots[kProfileKeyCount] = {kKeyLeft, kKeyRight, kKeyUp,    kKeyDown,
                                                       kKeyJump, kKeyAction, kKeyWalk};
constexpr int32_t kEscapeKey = 27;

// The first of the profile's keys that is this key, or -1.
int32_t ProfileKeyIndex(const cProfile& profile, int32_t key)
{
    for (int32_t i = 0; i < kProfileKeyCount; ++i) {
        if (profile.keys[i] == static_cast<uint32_t>(key))
            return i;
    }
    return -1;
}

// The four direction keys hide the pointer while the keyboard steers.
int32_t PointerModeOfKey(int32_t index)
{
    return index < 4 ? 1 : 0;
}

// The mouse button's slot of a click count (1, 2 the left button, -1, -2
// the right one), or -1 for any other count.
int32_t MouseSlot(int32_t clickCount)
{
    if (clickCount == 1 || clickCount == 2)
        return kKeyJumpButton;
    if (clickCount == -1 || clickCount == -2)
        return kKeyActionButton;
    return -1;
}

// The level score with more points, held at the largest 32-bit score
// rather than wrapping to a negative one.
int32_t AddScore(int32_t score, int32_t points)
{
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    if (points > 0 && score > kMax - points)
        return kMax;
    return score + points;
}

bool IsButtonHovered(const sObject* object)
{
    const auto* button = dynamic_cast<const sObjButton*>(object);
    return button != nullptr && button->mState == sObjButton::kOver;
}

constexpr int32_t kFreezeSleepMs = 10000;
constexpr int32_t kBootsMs = 15000;

// The cheat codes typed on the game screen.
constexpr const char* kWordInvulnerable = "qzimm";
constexpr const char* kWordCash = "qzcash";
constexpr const char* kWordAdvance = "qzadvance";
constexpr const char* kWordFree = "qzfree";
constexpr int32_t kCashPoints = 100000;
constexpr int32_t kFreePoints = 1000000;
constexpr int32_t kFreeStars = 60;

// "qzmusic1" to "qzmusic5" play that theme.
bool PlayTypedMusicWord()
{
    char word[] = "qzmusic0";
    for (int32_t track = 1; track <= 5; ++track) {
        word[7] = static_cast<char>('0' + track);
        if (TypedWordBuffer::EndsWith(word)) {
            PlayMusicTrack(track);
            return true;
        }
    }
    return false;
}

} // namespace

// --- keys -------------------------------------------------------------------------------

// A key or button that goes down while none is held is a new press: it
// confirms a waiting message and advances the story once, however long it
// is held.
static void PressEdge(cGame& game)
{
    if (!game.mKeyHeld)
        game.mPressed = true;
    game.mKeyHeld = true;
}

void cGame::KeyDown(int32_t key)
{
    const int32_t index = ProfileKeyIndex(Profile(), key);
    if (index >= 0) {
        SetHeroKey(kProfileKeySlots[index], true, static_cast<int32_t>(mGameTime));
        MouseToHero(PointerModeOfKey(index), mMousePos);
    } else if (key == kEscapeKey) {
        OpenGameMenu(SLOT_GAME);
    }
    PressEdge(*this);
}

void cGame::KeyUp(int32_t key)
{
    const int32_t index = ProfileKeyIndex(Profile(), key);
    if (index >= 0)
        SetHeroKey(kProfileKeySlots[index], false, static_cast<int32_t>(mGameTime));
    mKeyHeld = false;
}

void cGame::KeyChar(int32_t character)
{
    TypedWordBuffer::Append(character);
    if (TypedWordBuffer::EndsWith(kWordInvulnerable)) {
        gGodMode = gGodMode != 0 ? 0 : 1;
    } else if (TypedWordBuffer::EndsWith(kWordCash)) {
        mScore = AddScore(mScore, kCashPoints);
    } else if (TypedWordBuffer::EndsWith(kWordAdvance)) {
        if (auto* hero = dynamic_cast<cHero*>(mHero))
            hero->StartWin();
    } else if (!PlayTypedMusicWord() && TypedWordBuffer::EndsWith(kWordFree)) {
        cProfile& profile = Profile();
        profile.maxWorld = 5;
        profile.maxLevel = 10;
        for (int32_t world = 0; world <= 4; ++world) {
            for (int32_t level = 0; level <= 6; ++level) {
                if (LevelEntry* entry = profile.LevelEntryAt(world, level))
                    entry->starBits |= 0x7u;
            }
        }
        mScore = AddScore(mScore, kFreePoints);
        mLuckyStarsCollected = AddScore(mLuckyStarsCollected, kFreeStars);
    }
}

// --- mouse ------------------------------------------------------------------------------

namespace {

void StoreMouse(cGame& game, int32_t x, int32_t y)
{
    game.mMousePos[0] = x;
    game.mMousePos[1] = y;
}

} // namespace

void cGame::MouseMove(int32_t x, int32_t y)
{
    CBaseMenu::MouseMove(x, y);
    // Over the menu button the pointer is aiming at the button, not
    // steering the hero.
    if (!IsButtonHovered(btnMenu))
        StoreMouse(*this, x, y);
}

void cGame::MouseDrag(int32_t x, int32_t y)
{
    MouseMove(x, y);
}

void cGame::OnMouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    StoreMouse(*this, x, y);
    const int32_t slot = MouseSlot(clickCount);
    if (slot >= 0)
        SetHeroKey(static_cast<uint8_t>(slot), true, static_cast<int32_t>(mGameTime));
    MouseToHero(-1, mMousePos);
    PressEdge(*this);
}

void cGame::OnMouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    StoreMouse(*this, x, y);
    const int32_t slot = MouseSlot(clickCount);
    if (slot >= 0)
        SetHeroKey(static_cast<uint8_t>(slot), false, static_cast<int32_t>(mGameTime));
    mKeyHeld = false;
}

// --- buttons ----------------------------------------------------------------------------

void cGame::OnClick(std::string objectName)
{
    if (IsStoryActive()) {
        if (objectName == "btnSkip" && gStoryState != nullptr)
            gStoryState->SkipStory();
    } else if (objectName == "btnMenu") {
        OpenGameMenu(SLOT_GAME);
    }
}

void cGame::OpenGameMenu(int32_t slot)
{
    if (gAppBase != nullptr)
        gAppBase->SetCursorKind(0);
    // The application owns a shown dialog; it pauses the game while open.
    auto* menu = new CDialogGameMenu("dlgGame", DIALOG_GAME, this, slot);
    menu->Show();
}

// --- the level's events -----------------------------------------------------------------

void cGame::OnExitReached(cInstance* exit)
{
    cContext::OnExitReached(exit);
    StopMusic();
}

void cGame::OnLostLife()
{
    ShowEventMessage(*this, EventLostLife);
}

void cGame::OnWin()
{
    ShowEventMessage(*this, mIsFinalLevel && mIsWorldEnd ? EventGameWin : EventLevelUp);
}

void cGame::OnGameOver()
{
    ShowEventMessage(*this, EventGameOver);
}

void cGame::OnTimeOut()
{
    ShowEventMessage(*this, EventTimeOut);
}

void cGame::OnItemsGathered()
{
    ShowEventMessage(*this, EventItemsGathered);
}

void cGame::OnSecretFound()
{
    cContext::OnSecretFound();
    PlayGameSound("SECRET");
    ShowEventMessage(*this, EventSecret);
}

void cGame::ShowHint(const char* hint)
{
    if (IsStoryActive() || hint == nullptr)
        return;
    mTutorial.pending = std::string(hint);
}

bool cGame::IsHintShown() const
{
    return mTutorial.current != nullptr;
}

// --- bonuses ----------------------------------------------------------------------------

void cGame::OnBonusCollected(cInstance* object)
{
    cContext::OnBonusCollected(object);
    if (object == nullptr || object->mProto == nullptr)
        return;
    const uint16_t type = object->mProto->mType;
    if (type != cLevelCoin::kPlacedType && type != cLevelCoin::kDynamicType)
        return;
    const auto* coin = dynamic_cast<const cLevelCoin*>(object);
    const cBonusInfo* bonus = coin != nullptr ? coin->CoinBonus() : nullptr;
    if (bonus == nullptr)
        return;

    const uint8_t kind = bonus->kind;
    if (kind == kBonusLuckyStar) {
        // A star that drops from a box or an enemy has no place in the
        // level's record.
        if (type == cLevelCoin::kPlacedType) {
            SetCollectedStarBit(coin->CoinOrder());
            const int32_t target[2] = {mHud.star.textX, mHud.star.textY};
            LaunchBonusFlyer(object, target);
        }
    } else if (kind == kBonusLife || kind == kBonusArmor) {
        const int32_t target[2] = {mHud.life.textX, mHud.life.textY};
        LaunchBonusFlyer(object, target);
    } else if (kind < kBonusKindCount) {
        const int32_t target[2] = {mHud.scores.textX, mHud.scores.textY};
        LaunchBonusFlyer(object, target);
    }

    if (kind >= kBonusFreeze && kind <= kBonusIceBoots) {
        TimedBonusHud* record = &mTimedBonuses[kind - kTimedBonusFirstKind];
        // Collecting a running bonus again restarts its time where it stands
        // in the list.
        if (FindRunningTimedBonus(record) < 0)
            mRunningBonuses.push_back(record);
        const int32_t duration = kind <= kBonusSleep ? kFreezeSleepMs : kBootsMs;
        record->remaining = duration;
        record->total = duration;
    }
}

int32_t cGame::FindRunningTimedBonus(const TimedBonusHud* record) const
{
    for (size_t i = 0; i < mRunningBonuses.size(); ++i) {
        if (mRunningBonuses[i] == record)
            return static_cast<int32_t>(i);
    }
    return -1;
}

void cGame::LaunchBonusFlyer(cInstance* unit, const int32_t hudPoint[2])
{
    if (mFlyers == nullptr || unit == nullptr)
        return;
    const auto* coin = dynamic_cast<const cLevelCoin*>(unit);
    const cBonusInfo* bonus = coin != nullptr ? coin->CoinBonus() : nullptr;
    if (bonus == nullptr)
        return;
    cFlyer flyer;
    flyer.mAnimation = bonus->animation;
    if (const auto* actor = dynamic_cast<const cActionUnit*>(unit))
        flyer.mStartFrame = static_cast<int16_t>(actor->mPlayer.GetFrame());
    const float parallax[2] = {unit->mLayer != nullptr ? unit->mLayer->mParallax[0] : 1.0f,
                               unit->mLayer != nullptr ? unit->mLayer->mParallax[1] : 1.0f};
    // The flight starts where the bonus stands as the camera last moved,
    // whether or not a frame has shown it there.
    if (mLevel != nullptr)
        mLevel->PublishCamera();
    WorldToScreen(flyer.mPosition, unit->mPosition, parallax);
    flyer.mTarget[0] = static_cast<float>(hudPoint[0]);
    flyer.mTarget[1] = static_cast<float>(hudPoint[1]);
    if (unit->mProto != nullptr) {
        const uint8_t* c = unit->mProto->mColour;
        const uint8_t* s = unit->mProto->mSecondColour;
        flyer.mColour = PackColor(c[kRed], c[kGreen], c[kBlue], c[kAlpha]);
        flyer.mSecondColour = PackColor(s[kRed], s[kGreen], s[kBlue], s[kAlpha]);
    }
    // Small and big coins dart to the counter; everything else swings out
    // first, so that the player sees what was collected.
    flyer.mKind = bonus->kind != kBonusCoinSmall && bonus->kind != kBonusCoinBig ? 1 : 0;
    mFlyers->Add(flyer);
}

// --- queries ----------------------------------------------------------------------------

bool cGame::AreBootsActive() const
{
    return mTimedBonuses[TimedLavaBoots].remaining > 0 || mTimedBonuses[TimedIceBoots].remaining > 0;
}

bool cGame::IsFreezeActive() const
{
    return mTimedBonuses[TimedFreeze].remaining > 0;
}

bool cGame::IsSleepActive() const
{
    return mTimedBonuses[TimedSleep].remaining > 0;
}

int32_t cGame::GetFreezeTime() const
{
    return mTimedBonuses[TimedFreeze].remaining;
}

int32_t cGame::GetSleepTime() const
{
    return mTimedBonuses[TimedSleep].remaining;
}

bool cGame::IsLevelEnding() const
{
    return mEndState != EndNone;
}

bool cGame::IsStoryActive() const
{
    return gStoryState != nullptr && !gStoryState->IsStoryOver();
}

// --- typed words ------------------------------------------------------------------------

namespace {

std::string& TypedWords()
{
    static std::string words;
    return words;
}

} // namespace

void TypedWordBuffer::Append(int32_t character)
{
    std::string& words = TypedWords();
    words.push_back(static_cast<char>(character));
    // Only the end is ever compared, and every word is shorter than this.
    if (words.size() > kTypedWordKeep)
        words.erase(0, words.size() - kTypedWordKeep);
}

bool TypedWordBuffer::EndsWith(const char* word)
{
    std::string& words = TypedWords();
    const size_t length = word != nullptr ? std::strlen(word) : 0;
    if (length == 0 || words.size() < length || words.compare(words.size() - length, length, word) != 0)
        return false;
    words.clear();
    return true;
}

const std::string& TypedWordBuffer::Contents()
{
    return TypedWords();
}

void TypedWordBuffer::Clear()
{
    TypedWords().clear();
}

} // namespace Zest

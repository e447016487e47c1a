// The warrior's behaviour: its reset, the per-tick state machine, the
// state changes, the hero checks that start a run, an attack or a throw,
// the patrol, the close-combat hit, its defeat and the sleep bonus.
#include <cmath>

#include "actors/hero/Hero.h"
#include "enemies/Warrior.h"
#include "world/level/Context.h"
#include "world/level/Level.h"
#include "world/level/LevelHero.h"
#include "world/collision/ObjectCollision.h"
#include "world/objects/ObjectFlags.h"
#include "world/RandomSeed.h"
#include "world/VectorMath.h"

namespace {

constexpr uint32_t kTickMilliseconds = 10;
// An engagement once begun holds out to 1.2 times its reach, so a hero standing right on the edge
// does not make the warrior start and stop by turns.
constexpr float kExtendedReach = 1.2f;
constexpr float kSnapDistance = 150.0f;
// Negative is up: a defeated warrior hops before it falls.
constexpr float kLeapSpeed = -10.0f;
constexpr float kNoReach = 0.01f;

using P = cWarriorPreset;

// Both ends count. The callers pass states as bounds, so the order of the state enum matters: a
// state inserted between two others joins every range that spans them.
bool InRange(int32_t value, int32_t low, int32_t high)
{
    return value >= low && value <= high;
}

} // namespace

// --- helpers ------------------------------------------------------------------------

bool cWarrior::Has(uint8_t animation) const
{
    return mWarriorPreset != nullptr && mWarriorPreset->Has(animation);
}

// Holds when the loop count changed in the current step. Looping animations pass it as well as
// single ones, which is why states played with loop set can still wait for an end.
bool cWarrior::AnimationEnded() const
{
    return mPlayer.mLoops != mPlayer.mLoopsBeforeStep;
}

// Any missing link on the way to the hero gives null, so callers have to cope with a level that
// has no hero.
cInstance* cWarrior::Hero() const
{
    const cContext* context = mLevel != nullptr ? mLevel->mContext : nullptr;
    if (context == nullptr || context->mHero == nullptr)
        return nullptr;
    return context->mHero->HeroObject();
}

// The state timer is left alone here. Callers whose state measures time clear it themselves, and
// the hit states rely on it running on.
void cWarrior::Play(int32_t state, uint8_t animation, bool loop, bool reverse, bool restart)
{
    mWarriorState = state;
    SetAnimation(animation, loop, reverse, restart);
}

int32_t cWarrior::PickIdleAnimation()
{
    int32_t present = 0;
    for (uint8_t k = P::kIdle0; k <= P::kIdle3; ++k)
        present += Has(k) ? 1 : 0;
    if (present == 0)
        return -1;
    // Scales a roll below 32768 to an index among the present idles. With kIdle0, kIdle2 and
    // kIdle3 present, a roll of 20000 gives 60000 / 32768 = 1, and the loop below returns kIdle2.
    const int32_t pick = present * gRandomSeed.Next() / 32768;
    int32_t seen = 0;
    for (uint8_t k = P::kIdle0; k <= P::kIdle3; ++k) {
        if (!Has(k))
            continue;
        if (seen == pick)
            return k;
        ++seen;
    }
    return -1;
}

void cWarrior::PlayIdle(bool loop, bool restart)
{
    mWarriorState = kStateIdle;
    const int32_t idle = PickIdleAnimation();
    if (idle >= 0) {
        SetAnimation(static_cast<uint8_t>(idle), loop, false, restart);
        return;
    }
    // A preset without idle pictures: the warrior stands still on the frame
    // it has, its idle ended only by its timer.
    mPlayer.mFlags = static_cast<uint8_t>(mPlayer.mFlags & ~kAnimPlaying);
    // Equal counters make AnimationEnded false, so IdleStep does not take the halted picture for a
    // finished one.
    mPlayer.mLoopsBeforeStep = mPlayer.mLoops;
}

void cWarrior::SetDirection(int32_t direction)
{
    // The value is multiplied into accelerations and probes and is negated by Turn, so it has to
    // be -1 or 1.
    mDirection = direction;
    // The pictures face left: facing right is mirrored.
    SetFacing(direction > 0);
}

void cWarrior::Turn()
{
    SetDirection(-mDirection);
}

void cWarrior::FaceHero()
{
    // A side of 0 keeps the present facing, because mDirection may not become 0.
    const int32_t side = SideOf(Hero());
    if (side != 0 && side != mDirection)
        SetDirection(side);
}

void cWarrior::ChooseLeg()
{
    const float x = mPosition[0];
    // With ends at 100 and 300 and x at 250, the right end is 50 away and the left 150, so the
    // target is the left one. A tie goes right.
    mTargetEnd = std::fabs(x - mEnds[1]) < std::fabs(x - mEnds[0]) ? kTargetLeft : kTargetRight;
    const float toward = mTargetEnd == kTargetLeft ? -1.0f : 1.0f;
    // The probe covers the first choice alone. If the other way is blocked as well, WalkStep finds
    // out and goes back to idling.
    if (IsBlockedAhead(toward, ProbeDistance()))
        mTargetEnd = mTargetEnd == kTargetLeft ? kTargetRight : kTargetLeft;
    SetDirection(mTargetEnd == kTargetLeft ? -1 : 1);
}

void cWarrior::Damp()
{
    mVelocity[0] *= mWarriorPreset->mIdleDamp;
}

// --- reset, tick, defeat ---------------------------------------------------------------

void cWarrior::Reset()
{
    cEnemyUnit::Reset();
    if (mWarriorPreset == nullptr)
        return;
    const cWarriorPreset& preset = *mWarriorPreset;
    // A sleeper with a start delay does not begin asleep: it idles through the delay first, and
    // IdleStep then sends it to sleep if it is at home.
    if (preset.mWatchDist > 0.0f && Has(P::kSleep) && mStartDelay == 0)
        Play(kStateAsleep, P::kSleep, true, false, true);
    else
        PlayIdle(false, true);
    mTouchMask = kMask;
    mResponseMask = kMask;
    mStateTimer = 0;
    mClassWord = kClassEnemy;
    const float startX = mStartPosition[0];
    // The range is signed, yet mEnds stays ordered left to right: a start of 500 with a range of
    // -200 gives the ends 300 and 500.
    const float endX = startX + static_cast<float>(mRange[0]);
    if (mRange[0] > 0) {
        SetDirection(1);
        mEnds[0] = startX;
        mEnds[1] = endX;
        // The target is the end the warrior already stands at, so IsAtHome can hold before the
        // first patrol leg. ChooseLeg picks a real leg when the idle ends.
        mTargetEnd = kTargetLeft;
    } else {
        SetDirection(-1);
        mEnds[0] = endX;
        mEnds[1] = startX;
        mTargetEnd = kTargetRight;
    }
    // The mirrored placement turns the target along with the facing, so a patrolling warrior does
    // not count as at home until ChooseLeg has picked the home end again.
    if (mPlacedMirrored != 0) {
        Turn();
        mTargetEnd = mTargetEnd == kTargetLeft ? kTargetRight : kTargetLeft;
    }
    mVelocity[0] = 0.0f;
    mVelocity[1] = 0.0f;
    // The response mask has to be set before this, since the snap looks for ground with it.
    SnapToGround(mResponseMask, this, kSnapDistance);
    mSpiky = preset.mDamageOnContact != 0 ? 1 : 0;
    mSkipRun = 0;
    mRapidThrowsLeft = 0;
    mHitTime = 0;
    // Makes the first idle last for the start delay instead of the usual idle time.
    mFirstIdle = mStartDelay != 0 ? 1 : 0;
}

void cWarrior::Update()
{
    cEnemyUnit::Update();
    if (mWarriorPreset == nullptr) {
        SwitchOff();
        return;
    }
    const cWarriorPreset& preset = *mWarriorPreset;
    // Defeat is exempt from the freeze: a frozen warrior that is struck down must still fall out
    // of view to be switched off.
    if (mFrozen != 0 && mWarriorState != kStateDefeated) {
        // Held by the freeze: no timer, no decision, no gravity.
        mVelocity[0] *= preset.mIdleDamp;
        return;
    }
    mStateTimer += kTickMilliseconds;
    StepState();
    // Tested after the step, so the tick that enters the prefix already counts. The sum drives
    // SpinAngle.
    if (InRange(mWarriorState, kStateHitPrefix, kStateHitDelay))
        mHitTime += kTickMilliseconds;
    mVelocity[1] += preset.mGravity;
    mTouchActive = mWarriorState != kStateDefeated ? 1 : 0;
    mDefenceless = mWarriorState == kStateAsleep ? 1 : 0;
    // Worked out from the state the step has just left behind. Attack spikes last from the hit
    // start through the postfix, delay and outro, but not during the intro or prefix.
    mSpiky = preset.mDamageOnContact != 0 ||
                     (preset.mDamageOnAttack != 0 && InRange(mWarriorState, kStateHitStart, kStateAttackOutro))
                 ? 1
                 : 0;
}

void cWarrior::StepState()
{
    const cWarriorPreset& preset = *mWarriorPreset;
    // Read before any transition, so it speaks of the animation that was playing when the tick
    // began.
    const bool ended = AnimationEnded();
    switch (mWarriorState) {
    case kStateAsleep:
        if (ended)
            PlaySound(preset.mSleepSound, 1.0f);
        Damp();
        // While mAsleep is set, even a hero within the watch distance does not wake it.
        if (mAsleep == 0 && IsHeroWatched(preset.mWatchDist))
            WakeUp();
        break;
    case kStateFallingAsleep:
        Damp();
        if (ended)
            EnterSleep();
        break;
    case kStateWaking:
        Damp();
        if (ended)
            EnterIdle(0);
        break;
    case kStateIdle:
        IdleStep();
        break;
    case kStateWalking:
        if (!TryEngage(kFrontOnly, 0, false))
            WalkStep();
        break;
    case kStateRunning:
        // RunStep may already have turned the warrior and put it into idle, so the animation end
        // is read afresh below. While the hero stays in reach, TryEngage renews the run each tick;
        // once he is lost, the run lasts until its animation ends.
        RunStep();
        if (!TryEngage(kFrontOnly, 0, false) && AnimationEnded())
            EnterIdle(1);
        break;
    case kStateAttackIntro:
        Damp();
        if (ended) {
            // Either side and the longer reach are accepted, so a hero who slipped behind during
            // the intro is still attacked; EnterHitPrefix turns to him.
            if (CanAttack(kEitherSide, true))
                EnterHitPrefix();
            else
                EndAttack();
        }
        break;
    case kStateHitPrefix:
        Damp();
        if (ended)
            StartHit();
        break;
    case kStateHitStart:
        HitMove();
        if (ended)
            HitProcess();
        break;
    case kStateHitProcess:
        HitMove();
        if (ended)
            EnterHitPostfix();
        break;
    case kStateHitPostfix:
        Damp();
        if (ended)
            AfterHit();
        break;
    case kStateHitDelay:
        Damp();
        // The delay must be exceeded: 500 ms lets the next hit start at 510 at the earliest, and
        // then on an animation end. The wide cast keeps a negative delay from turning into a huge
        // unsigned one.
        if (ended && static_cast<int64_t>(mStateTimer) > preset.mHitDelay) {
            if (CanAttack(kEitherSide, true))
                EnterHitPrefix();
            else
                EndAttack();
        }
        break;
    case kStateAttackOutro:
        Damp();
        if (ended && !TryEngage(kFrontOnly, 0, false))
            EnterIdle(0);
        break;
    case kStateThrowIn:
        Damp();
        if (ended)
            ReleaseThrow();
        break;
    case kStateThrowOut:
        Damp();
        if (ended)
            AfterThrow();
        break;
    case kStateThrowDelay:
        Damp();
        if (ended && static_cast<int64_t>(mStateTimer) >= preset.mThrowDelay) {
            // A series runs to its end before the hero is considered again. Unlike the hit delay,
            // the throw delay is met when the timer equals it.
            if (mRapidThrowsLeft > 0) {
                --mRapidThrowsLeft;
                EnterThrow();
            } else if (!TryEngage(kFrontOnly, 0, false)) {
                StartPatrol();
            }
        }
        break;
    case kStateDefeated: {
        // Gone once its picture has left the view.
        const float min[2] = {mPosition[0] + mBoxOffset[0], mPosition[1] + mBoxOffset[1]};
        const float max[2] = {min[0] + mSize[0], min[1] + mSize[1]};
        if (!BoxIntersectsView(mLevel, min, max))
            SwitchOff();
        break;
    }
    default:
        break;
    }
}

void cWarrior::IdleStep()
{
    Damp();
    const uint32_t limit = mFirstIdle != 0 ? mStartDelay : mIdleTime;
    // A limit of 1000 ms ends the idle at 1010. A warrior at home that can sleep does so here
    // instead of setting off on another leg.
    if (mStateTimer > limit) {
        mSkipRun = 0;
        mFirstIdle = 0;
        if (IsAtHome() && CanSleep()) {
            FallAsleep();
        } else {
            if (mRange[0] != 0)
                ChooseLeg();
            if (mWarriorPreset->mThrowRapid > 0 && CanEverThrow()) {
                // EnterThrow makes the first throw itself, so a series of 3 leaves 2 to count
                // down.
                mRapidThrowsLeft = static_cast<uint8_t>(mWarriorPreset->mThrowRapid - 1);
                EnterThrow();
            } else {
                EnterWalk();
            }
        }
    } else if (AnimationEnded()) {
        // Each finished idle picture draws a new random one; the idle timer runs on across them.
        PlayIdle(true, false);
    }
    // Comes after the choices above, so an engagement can replace a walk or a sleep begun in this
    // same tick. mSkipRun is passed as the skip mask, its 1 being kSkipRun.
    if (TryEngage(kEitherSide, mSkipRun, true))
        mFirstIdle = 0;
}

bool cWarrior::OnDamage(float amount, cInstance* source, float* push, bool propagate)
{
    // Stops a second blow from dropping the items and playing the stun sound again.
    if (mWarriorState == kStateDefeated)
        return false;
    cEnemyUnit::OnDamage(amount, source, push, propagate);
    Die();
    if (mWarriorPreset != nullptr)
        PlaySound(mWarriorPreset->mStunSound, 1.0f);
    return true;
}

// Clearing the class word and both masks takes the body out of play, so it falls past the ground
// until StepState finds it out of view.
void cWarrior::Die()
{
    mVelocity[1] = kLeapSpeed;
    mWarriorState = kStateDefeated;
    mClassWord = 0;
    mTouchMask = 0;
    mResponseMask = 0;
    DropItems();
    if (mKind == kHedgehogKind)
        ReleaseAttackLoop();
}

void cWarrior::OnSleep()
{
    // A defeated warrior falls on; it is never put back to sleep.
    if (mWarriorPreset == nullptr || mWarriorState == kStateDefeated)
        return;
    FallAsleep();
}

void cWarrior::OnWake()
{
    if (mWarriorPreset == nullptr || mWarriorState == kStateDefeated)
        return;
    // Natural sleepers stay down here and wait for the hero check in StepState; the others were
    // sent to sleep from outside and get up now.
    if (!CanSleep() && (mWarriorState == kStateAsleep || mWarriorState == kStateFallingAsleep))
        WakeUp();
}

// --- state changes ------------------------------------------------------------------------

void cWarrior::WakeUp()
{
    if (Has(P::kSleepOut)) {
        Play(kStateWaking, P::kSleepOut, false);
    } else {
        PlayIdle(true, false);
        mSkipRun = 0;
    }
    mStateTimer = 0;
}

void cWarrior::FallAsleep()
{
    // Falling asleep is the waking animation played backwards. Without it the warrior drops
    // straight into the sleep loop.
    if (Has(P::kSleepOut)) {
        Play(kStateFallingAsleep, P::kSleepOut, false, true);
        mStateTimer = 0;
    } else {
        EnterSleep();
    }
}

void cWarrior::EnterSleep()
{
    Play(kStateAsleep, P::kSleep, true);
    mStateTimer = 0;
    PlaySound(mWarriorPreset->mSleepSound, 1.0f);
}

// Passing 1 bars a run until this idle times out, which keeps a warrior that has just met an
// obstacle from charging at it again at once.
void cWarrior::EnterIdle(uint8_t skipRun)
{
    PlayIdle(true, false);
    mStateTimer = 0;
    mSkipRun = skipRun;
}

void cWarrior::EnterWalk()
{
    if (mRange[0] != 0 && Has(P::kMove)) {
        Play(kStateWalking, P::kMove, true);
        return;
    }
    EnterIdle(1);
}

void cWarrior::EnterRun()
{
    FaceHero();
    if (mRange[0] != 0 && (Has(P::kRun) || Has(P::kMove))) {
        Play(kStateRunning, Has(P::kRun) ? P::kRun : P::kMove, true);
        return;
    }
    // A warrior without a patrol range only turns to the hero. The run must be barred here, or
    // IdleStep would come back each tick and clear the timer, and the idle would never end.
    EnterIdle(1);
}

void cWarrior::StartPatrol()
{
    if (mRange[0] != 0)
        ChooseLeg();
    EnterWalk();
}

void cWarrior::EnterAttack()
{
    // Cleared per attack and not per hit, so the spin carries on smoothly through repeated hits.
    mHitTime = 0;
    if (mKind == kHedgehogKind)
        PlaySoundLoop(mAttackLoop, 1.0f);
    if (Has(P::kAttackIntro)) {
        FaceHero();
        Play(kStateAttackIntro, P::kAttackIntro, false, false, true);
        mStateTimer = 0;
        return;
    }
    EnterHitPrefix();
}

// First link of the hit chain: prefix, start, process, postfix, delay. A step without a picture
// calls the next one directly, so several can pass within one tick.
void cWarrior::EnterHitPrefix()
{
    FaceHero();
    if (Has(P::kHitPrefix)) {
        Play(kStateHitPrefix, P::kHitPrefix, false);
        return;
    }
    StartHit();
}

void cWarrior::StartHit()
{
    // The timer is not cleared at this point; HitMove measures the lunge as the difference from
    // this mark.
    mHitStart = mStateTimer;
    PlaySound(mWarriorPreset->mAttackSound, 1.0f);
    if (Has(P::kHitStart)) {
        Play(kStateHitStart, P::kHitStart, true);
        return;
    }
    HitProcess();
}

void cWarrior::HitProcess()
{
    // The blow lands once, as the start picture ends, and not on each tick of the process state.
    MeleeHit();
    if (Has(P::kHitProcess))
        Play(kStateHitProcess, P::kHitProcess, true);
    else
        EnterHitPostfix();
}

void cWarrior::EnterHitPostfix()
{
    if (Has(P::kHitPostfix))
        Play(kStateHitPostfix, P::kHitPostfix, false);
    else
        AfterHit();
}

void cWarrior::AfterHit()
{
    if (Has(P::kHitDelay)) {
        Play(kStateHitDelay, P::kHitDelay, true);
        mStateTimer = 0;
        return;
    }
    // The timer starts again before the next hit takes its start from it.
    mStateTimer = 0;
    // A hit made of no pictures at all takes no time: repeated at once it
    // would never end within the tick.
    const bool hitTakesTime = Has(P::kHitPrefix) || Has(P::kHitStart) || Has(P::kHitProcess) || Has(P::kHitPostfix);
    if (hitTakesTime && CanAttack(kEitherSide, true))
        EnterHitPrefix();
    else
        EndAttack();
}

void cWarrior::EndAttack()
{
    // Released before TryEngage, because that may lead to EnterAttack, which starts the loop
    // again.
    if (mKind == kHedgehogKind)
        ReleaseAttackLoop();
    if (Has(P::kAttackOutro)) {
        Play(kStateAttackOutro, P::kAttackOutro, false, false, true);
        mStateTimer = 0;
        return;
    }
    if (!TryEngage(kFrontOnly, 0, false)) {
        PlayIdle(true, false);
        mSkipRun = 0;
        mStateTimer = 0;
    }
}

void cWarrior::EnterThrow()
{
    // Series throwers keep the direction ChooseLeg gave them; the others aim at the hero.
    if (mWarriorPreset->mThrowRapid == 0)
        FaceHero();
    if (Has(P::kThrowIn)) {
        Play(kStateThrowIn, P::kThrowIn, true);
        mStateTimer = 0;
        return;
    }
    ReleaseThrow();
}

void cWarrior::ReleaseThrow()
{
    // The projectile leaves once the throw-in is over, or at once if there is no such picture.
    Throw();
    if (Has(P::kThrowOut))
        Play(kStateThrowOut, P::kThrowOut, false);
    else
        AfterThrow();
}

void cWarrior::AfterThrow()
{
    // The preset's throw delay is waited out in this state, so it applies to presets that have the
    // delay picture.
    if (Has(P::kThrowDelay)) {
        Play(kStateThrowDelay, P::kThrowDelay, true);
        mStateTimer = 0;
        return;
    }
    mStateTimer = 0;
    if (mRapidThrowsLeft > 0) {
        --mRapidThrowsLeft;
        EnterThrow();
    } else if (!TryEngage(kFrontOnly, 0, false)) {
        StartPatrol();
    }
}

// --- hero checks -----------------------------------------------------------------------------

bool cWarrior::TryEngage(Side side, uint8_t skip, bool pathCheck)
{
    // Attack is tried before throw and throw before run; the first that holds changes the state.
    // The state is read first because it decides which reach is the extended one.
    const int32_t state = mWarriorState;
    // The hit delay is left out: StepState asks CanAttack itself there, with the extended reach.
    const bool attacking = InRange(state, kStateAttackIntro, kStateHitPostfix) || state == kStateAttackOutro;
    if ((skip & kSkipAttack) == 0 && CanAttack(side, attacking)) {
        EnterAttack();
        return true;
    }
    if ((skip & kSkipThrow) == 0 && CanThrow(side, InRange(state, kStateThrowIn, kStateThrowDelay))) {
        EnterThrow();
        return true;
    }
    if ((skip & kSkipRun) == 0 && CanRun(side, state == kStateRunning, pathCheck)) {
        EnterRun();
        return true;
    }
    return false;
}

namespace {

// A reach of 0 means out of range; otherwise its sign is the hero's side. A reach of -1 with
// direction 1 is a hero behind, refused by kFrontOnly and accepted by kEitherSide.
bool SideAccepts(cWarrior::Side side, int32_t reach, int32_t direction)
{
    return reach != 0 && (side == cWarrior::kEitherSide || reach == direction);
}

float Reach(float reach, bool extended)
{
    return extended ? reach * kExtendedReach : reach;
}

} // namespace

bool cWarrior::CanAttack(Side side, bool extended) const
{
    const cWarriorPreset* preset = mWarriorPreset;
    if (preset == nullptr || !(preset->mAttackDist > 0.0f))
        return false;
    // At least one of these pictures must exist, or an attack would have nothing to show and no
    // time to take.
    if (!Has(P::kAttackIntro) && !Has(P::kHitStart) && !Has(P::kHitProcess) && !Has(P::kAttackOutro))
        return false;
    const int32_t r = HorizontalReach(Hero(), Reach(preset->mAttackDist, extended), preset->mAttackDelta);
    return SideAccepts(side, r, mDirection);
}

bool cWarrior::CanThrow(Side side, bool extended) const
{
    const cWarriorPreset* preset = mWarriorPreset;
    // Series throwers are refused here; their throws start from IdleStep when the idle time is up,
    // wherever the hero is.
    if (preset == nullptr || preset->mThrowRapid != 0 || !CanEverThrow())
        return false;
    const int32_t r = HorizontalReach(Hero(), Reach(preset->mThrowDist, extended), 0.0f);
    return SideAccepts(side, r, mDirection);
}

bool cWarrior::CanRun(Side side, bool extended, bool pathCheck) const
{
    const cWarriorPreset* preset = mWarriorPreset;
    if (preset == nullptr || !(preset->mRunDist > 0.0f) || !Has(P::kRun))
        return false;
    const int32_t r = HorizontalReach(Hero(), Reach(preset->mRunDist, extended), 0.0f);
    if (!SideAccepts(side, r, mDirection))
        return false;
    // Probes towards the hero and not along mDirection, since he may be behind and EnterRun has
    // not turned the warrior yet.
    return !(pathCheck && IsBlockedAhead(static_cast<float>(r), preset->mMaxRunVelocity));
}

bool cWarrior::IsHeroWatched(float reach) const
{
    // A watch distance close to zero counts as always watched, even without a hero.
    if (reach < kNoReach)
        return true;
    const cInstance* hero = Hero();
    if (hero == nullptr)
        return false;
    const auto* cat = dynamic_cast<const cHero*>(hero);
    // A crouching cat goes unnoticed at any distance. For a hero object of another class the cast
    // gives null and the reach alone decides.
    if (cat != nullptr && cat->mCrouching != 0)
        return false;
    return HorizontalReach(hero, reach, 0.0f) != 0;
}

bool cWarrior::CanEverThrow() const
{
    const cWarriorPreset* preset = mWarriorPreset;
    // Requiring one of the two throw pictures also ends the call chain: a series with neither
    // would run through all its throws in one tick.
    return preset != nullptr && preset->mThrowDist > 0.0f && preset->mThrowId != P::kThrowNothing &&
           (Has(P::kThrowIn) || Has(P::kThrowOut));
}

bool cWarrior::CanSleep() const
{
    return mWarriorPreset != nullptr && mWarriorPreset->mWatchDist > 0.0f && Has(P::kSleep);
}

bool cWarrior::IsAtHome() const
{
    if (mRange[0] == 0)
        return true;
    float offset[2];
    float size[2];
    GetBox(offset, size);
    const float left = mPosition[0] + offset[0];
    const float right = left + size[0];
    // Home is the start position, the left end for a positive range. With that end at 100, a box
    // from 90 to 130 is home, but only if the left end was also the target; passing over it on the
    // way out does not count.
    if (mRange[0] > 0)
        return mTargetEnd == kTargetLeft && left <= mEnds[0] && mEnds[0] <= right;
    return mTargetEnd == kTargetRight && left <= mEnds[1] && mEnds[1] <= right;
}

float cWarrior::ProbeDistance() const
{
    // The speed per tick doubles as the look-ahead, so a faster gait sees obstacles from farther
    // off.
    return mWarriorState == kStateRunning ? mWarriorPreset->mMaxRunVelocity : mWarriorPreset->mMaxVelocity;
}

// --- movement --------------------------------------------------------------------------------

void cWarrior::WalkStep()
{
    const cWarriorPreset& preset = *mWarriorPreset;
    const bool over = (mTargetEnd == kTargetLeft && mPosition[0] < mEnds[0]) ||
                      (mTargetEnd == kTargetRight && mPosition[0] > mEnds[1]);
    // Turns before idling, so the warrior waits facing back along its stretch. The idle bars
    // running, and its end picks the next leg.
    if (over || IsBlockedAhead(static_cast<float>(mDirection), ProbeDistance())) {
        Turn();
        EnterIdle(1);
        return;
    }
    mVelocity[0] *= preset.mDamp;
    ApproachClamp(&mVelocity[0], preset.mAccel * static_cast<float>(mDirection), preset.mMaxVelocity);
    mStepSound.PlayAt(this);
}

void cWarrior::RunStep()
{
    const cWarriorPreset& preset = *mWarriorPreset;
    // The patrol ends are not tested, so a chase may leave the stretch; ChooseLeg later heads for
    // whichever end is farther.
    if (IsBlockedAhead(static_cast<float>(mDirection), ProbeDistance())) {
        Turn();
        EnterIdle(1);
        return;
    }
    mVelocity[0] *= preset.mRunDamp;
    ApproachClamp(&mVelocity[0], preset.mRunAccel * static_cast<float>(mDirection), preset.mMaxRunVelocity);
    if (mKind != kHedgehogKind)
        mRunSound.PlayAt(this);
}

void cWarrior::HitMove()
{
    const cWarriorPreset& preset = *mWarriorPreset;
    const auto direction = static_cast<float>(mDirection);
    mVelocity[0] *= preset.mAttackDamp;
    const uint32_t t = mStateTimer - mHitStart;
    // With an impulse time of 200 ms, 50 ms into the hit k is 150 / 200 = 0.75, so an impulse of 8
    // adds 6 to the speed in that tick. The vertical part does not depend on the facing.
    if (preset.mAttackImpTime > 0 && t < static_cast<uint32_t>(preset.mAttackImpTime)) {
        // A lunge that fades linearly over the impulse time.
        const float k = static_cast<float>(static_cast<uint32_t>(preset.mAttackImpTime) - t) /
                        static_cast<float>(preset.mAttackImpTime);
        mVelocity[0] += k * direction * preset.mAttackImp[0];
        mVelocity[1] += k * preset.mAttackImp[1];
    }
    // An obstacle holds back the steady acceleration alone; the lunge above has already been
    // added.
    if (!IsBlockedAhead(direction, preset.mMaxAttackVelocity))
        ApproachClamp(&mVelocity[0], preset.mAttackAccel * direction, preset.mMaxAttackVelocity);
    if (mKind == kHedgehogKind)
        PlaySoundLoop(mAttackLoop, 1.0f);
    else if (preset.mMaxAttackVelocity > 0.001f)
        mRunSound.PlayAt(this);
}

void cWarrior::MeleeHit()
{
    cInstance* hero = Hero();
    // Measured again at the moment of the blow, on both sides and without the extended reach, so a
    // hero who has got away in time is spared.
    if (hero == nullptr || HorizontalReach(hero, mWarriorPreset->mHitDist, 0.0f) == 0)
        return;
    float own[2];
    float other[2];
    BoxCentre(this, own);
    BoxCentre(hero, other);
    float position[2];
    float offset[2];
    float size[2];
    hero->GetPosition(position);
    hero->GetBox(offset, size);
    const float heroBottom = position[1] + offset[1] + size[1];
    const float dx = other[0] - own[0];
    // The push is away from the warrior, with no sideways part when the centres line up. With y
    // downwards, an own centre at 200 under a hero whose bottom is at 180 negates the vertical
    // part.
    const float push[2] = {
        mWarriorPreset->mDamageVel[0] * static_cast<float>(dx > 0.0f ? 1 : (dx < 0.0f ? -1 : 0)),
        own[1] > heroBottom ? -mWarriorPreset->mDamageVel[1] : mWarriorPreset->mDamageVel[1],
    };
    float pushed[2] = {push[0], push[1]};
    hero->OnDamage(-mWarriorPreset->mDamagePower, this, pushed, true);
}

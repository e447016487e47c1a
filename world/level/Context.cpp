/*
 * Builds a level, fills it from a map and steps it, while keeping the tallies its objects report.
 * CreateLevel clears the state, LoadLevel derives the totals from the loaded objects, and
 * UpdateLevel then moves the camera and tops up dynamic coins before the level runs. Collected
 * coins come back through OnBonusCollected, which goes through the virtual setters so that a
 * host's overrides take part. mCoinsCollected and mCoinsTotal link these paths: they decide both
 * AllCoinsCollected and how many coins RespawnCoins may still add.
 */
#include "world/level/Context.h"

#include <algorithm>

#include "world/ImageCache.h"
#include "world/objects/Instance.h"
#include "world/level/Level.h"
#include "world/level/LevelCoin.h"
#include "world/level/LevelExit.h"
#include "world/level/LevelHero.h"
#include "world/level/LevelWarrior.h"
#include "world/objects/ObjectFactory.h"
#include "world/particles/ParticleSystem.h"
#include "world/objects/Unit.h"

cCoinEffectTypes gCoinEffectTypes;

namespace {

BonusInfoLoader gBonusInfoLoader = nullptr;

// Type ids the statistics count.
constexpr uint16_t kBoxType = 1116;
constexpr uint16_t kFishWarriorType = 1119;
constexpr uint16_t kBombBirdType = 1122;

// Gives 0 for a null object or one without a template, so callers can compare or switch on the
// result without a check of their own.
uint16_t TypeOf(const cInstance* object)
{
    return object != nullptr && object->mProto != nullptr ? object->mProto->mType : 0;
}

cEmitterShape PointShape(float x, float y)
{
    cEmitterShape shape;
    shape.type = kShapePoint;
    shape.s1 = x;
    shape.s2 = y;
    return shape;
}

} // namespace

// Takes effect at the next CreateLevel; descriptions that a context has already filled stay as
// they are.
void SetBonusInfoLoader(BonusInfoLoader loader)
{
    gBonusInfoLoader = loader;
}

void ResetContextGlobals()
{
    gBonusInfoLoader = nullptr;
    gCoinEffectTypes = cCoinEffectTypes();
}

cContext::cContext() = default;

cContext::~cContext()
{
    delete mLevel;
    mLevel = nullptr;
    ClearPresets(mPresets);
}

// --- operations the hosting screen may override --------------------------------

void cContext::RestartLevel()
{
    // Cleared before the hero check, so the flag goes down even in a level without a hero.
    mHeroLost = 0;
    if (mHero == nullptr)
        return;
    if (auto* unit = dynamic_cast<cUnit*>(mHero->HeroObject()))
        unit->Reset();
}

void cContext::SetScore(int32_t score, bool)
{
    mScore = score;
}

void cContext::SetLives(int32_t lives, bool)
{
    // The hook runs before mLives is stored, so it still sees the old count, and a value it
    // assigns to mLives is overwritten below. Going from 3 to 1 calls OnLostLife once, not twice;
    // setting 0 again at 0 calls nothing.
    if (lives < mLives) {
        if (lives >= 1)
            OnLostLife();
        else
            OnGameOver();
    }
    mLives = std::max(lives, 0);
}

void cContext::SetHealth(float health, bool)
{
    // The upper bound is applied first and zero last, so the result is never negative whatever
    // mMaxHealth holds. While mMaxHealth is still 0, any positive health becomes 0.
    if (health > mMaxHealth)
        health = mMaxHealth;
    if (health < 0.0f)
        health = 0.0f;
    mHealth = health;
}

void cContext::SetAir(float air, bool)
{
    if (air > mMaxAir)
        air = mMaxAir;
    if (air < 0.0f)
        air = 0.0f;
    mAir = air;
}

bool cContext::AreBootsActive() const { return false; }
bool cContext::IsFreezeActive() const { return false; }
bool cContext::IsSleepActive() const { return false; }

void cContext::OnExitReached(cInstance* exit)
{
    mExit = exit;
}

void cContext::OnLostLife() {}
void cContext::OnWin() {}
void cContext::OnGameOver() {}
void cContext::OnTimeOut() {}
void cContext::OnItemsGathered() {}

void cContext::OnSecretFound()
{
    ++mSecretsFound;
}

void cContext::ShowHint(const char*) {}
bool cContext::IsHintShown() const { return false; }

void cContext::OnBonusCollected(cInstance* object)
{
    // Only coins report here; anything else (or a coin class that does not
    // answer as a coin) must not be read as one.
    const uint16_t type = TypeOf(object);
    if (type != cLevelCoin::kPlacedType && type != cLevelCoin::kDynamicType)
        return;
    const auto* coin = dynamic_cast<const cLevelCoin*>(object);
    if (coin == nullptr)
        return;
    // A placed coin counts without being asked; only a dynamic one is asked through CountsAsCoin.
    // This comes before the bonus check, so a coin without a description still raises the count.
    if (type == cLevelCoin::kPlacedType || coin->CountsAsCoin())
        ++mCoinsCollected;
    const cBonusInfo* bonus = coin->CoinBonus();
    if (bonus == nullptr)
        return;
    SetScore(mScore + bonus->score, false);
    switch (bonus->kind) {
    case kBonusLife: SetLives(mLives + 1, false); break;
    case kBonusArmor: SetHealth(mHealth + 1.0f, false); break;
    case kBonusLuckyStar: ++mLuckyStarsCollected; break;
    default: break;
    }
}

bool cContext::IsLevelEnding() const { return false; }
void cContext::DrawWorldText(const float[2], const char*, const float[2]) {}
int32_t cContext::GetFreezeTime() const { return 0; }
int32_t cContext::GetSleepTime() const { return 0; }
bool cContext::IsStoryActive() const { return false; }

// --- the level ---------------------------------------------------------------------

void cContext::CreateLevel()
{
    // The level goes before the presets: its units' destructors may still
    // use the presets they point at.
    delete mLevel;
    // Cleared at once, since the pointer would otherwise dangle until the new level is assigned
    // further down.
    mLevel = nullptr;
    ClearPresets(mPresets);
    mWorld = 0;
    if (gImageCache != nullptr)
        gImageCache->PurgeUnlocked();
    mLevel = new cLevel(this);

    // The hero and exit pointers refer to objects of the level just deleted; the hero is found
    // again in LoadLevel.
    mHero = nullptr;
    mExit = nullptr;
    mCoinsTotal = 0;
    mCoinsCollected = 0;
    mGameTime = 0;
    mHeroLost = 0;
    mNoLifeLoss = 0;
    mBonusLevel = 0;
    for (int32_t kind = 0; kind < kBonusKindCount; ++kind) {
        // Resetting first keeps values of the previous level out of fields the loader leaves
        // alone. The kind is set before the loader runs, so it is there even when no loader is
        // installed.
        mBonusInfo[kind] = cBonusInfo();
        mBonusInfo[kind].kind = static_cast<uint8_t>(kind);
        if (gBonusInfoLoader != nullptr)
            gBonusInfoLoader(static_cast<uint8_t>(kind), kBonusSectionNames[kind], &mBonusInfo[kind]);
    }
    mLuckyStarsCollected = 0;
    mLuckyStarsTotal = 0;
    mExtraStarCount = 0;
    mEnemiesDefeated = 0;
    mEnemiesTotal = 0;
    mSecretsFound = 0;
    mSecretsTotal = 0;
}

bool cContext::LoadLevel(const char* mapFile)
{
    if (mLevel == nullptr)
        return false;
    // A file that does not load leaves an empty level, which runs all the
    // same: no hero, every count 0, the camera at (0, 0).
    const bool loaded = mLevel->Load(mapFile != nullptr ? mapFile : "");

    mHero = dynamic_cast<cLevelHero*>(mLevel->FindHero());
    // A virtual call: an override in the host runs with mHero already set, but before the coin
    // counts below are made.
    RestartLevel();

    // CreateLevel leaves these two counters alone, so they start over here; a leftover alive count
    // above 0 would hold back RespawnCoins.
    mCoinSpawnCounter = 0;
    mDynamicCoinsAlive = 0;
    mCoinsCollected = 0;
    PtrArrayReserve(mCoinOrder, 0, 0);
    mCoinsTotal = 0;
    for (uint32_t i = 0; i < mLevel->mObjects.count; ++i) {
        if (TypeOf(mLevel->mObjects.items[i]) != cLevelCoin::kPlacedType)
            continue;
        const auto* coin = dynamic_cast<const cLevelCoin*>(mLevel->mObjects.items[i]);
        // A placed coin that is switched off is left out of the total. An object of the coin type
        // that does not answer as a coin is still counted.
        if (coin == nullptr || !coin->IsCoinOff())
            ++mCoinsTotal;
    }
    if (mLevel->mSettings.dynamicCoinsAtOnce != 0)
        OrderCoins();
    // Reads mNoLifeLoss and the bonus scores, so the host's flags and the descriptions have to be
    // in place before this call.
    CountLevelObjects();
    mLevel->EnableObjects();

    // GetHeroCentre leaves this untouched when it fails, which is what puts the camera at (0, 0)
    // without a hero.
    float centre[2] = {0.0f, 0.0f};
    GetHeroCentre(centre);
    mCamera.Init(centre, this);
    return loaded;
}

void cContext::UpdateLevel()
{
    if (mLevel == nullptr)
        return;
    float centre[2];
    // The centre has no starting value here and is read only after GetHeroCentre succeeds; that
    // success also guarantees that mHero is not null.
    if (mHeroLost == 0 && GetHeroCentre(centre)) {
        mCamera.Follow(centre);
        int32_t look[2];
        int32_t lock[2];
        mHero->GetCameraHints(look, lock);
        // A hint of -1 sets the target offset to -120 on that axis, and 0 brings it back to the
        // centre.
        mCamera.mOffsetTarget[0] = static_cast<float>(look[0]) * 120.0f;
        mCamera.mOffsetTarget[1] = static_cast<float>(look[1]) * 120.0f;
        mCamera.mLock[0] = lock[0];
        mCamera.mLock[1] = lock[1];
    }
    if (!IsLevelEnding())
        RespawnCoins();
    mLevel->Update();
}

void cContext::MouseToHero(int32_t mode, const int32_t mouse[2])
{
    if (mHero == nullptr)
        return;
    const int16_t point[2] = {static_cast<int16_t>(mouse[0]), static_cast<int16_t>(mouse[1])};
    // The pointer steers by where the hero stands on the screen as the
    // camera last moved, whether or not a frame has shown it yet.
    if (mLevel != nullptr)
        mLevel->PublishCamera();
    mHero->OnMouse(mode, point);
}

void cContext::SetHeroKey(uint8_t index, bool down, int32_t time)
{
    if (mHero != nullptr)
        mHero->SetControl(index, down, time);
}

bool cContext::AllCoinsCollected() const
{
    // With allCoins set and no placed coins this is true from the start, since 0 >= 0.
    return mLevel != nullptr && mLevel->mSettings.allCoins != 0 && mCoinsCollected >= mCoinsTotal;
}

bool cContext::IsExitOpen() const
{
    const auto* exit = dynamic_cast<const cLevelExit*>(mExit);
    return exit != nullptr && exit->IsExitOpen();
}

void cContext::AddHealth(float delta)
{
    SetHealth(mHealth + delta, false);
}

bool cContext::GetHeroCentre(float out[2]) const
{
    if (mHero == nullptr)
        return false;
    const cInstance* object = mHero->HeroObject();
    if (object == nullptr)
        return false;
    int16_t box[4];
    mHero->GetHeroBox(box);
    // Entries 0 and 1 of the box are its offset, 2 and 3 its size: position 100, offset -20 and
    // width 40 give a centre of 100.
    out[0] = object->mPosition[0] + static_cast<float>(box[0]) + 0.5f * static_cast<float>(box[2]);
    out[1] = object->mPosition[1] + static_cast<float>(box[1]) + 0.5f * static_cast<float>(box[3]);
    return true;
}

// The places of the dynamic coins: the placed coins by ascending order
// number, equal numbers in the order of the level's objects.
void cContext::OrderCoins()
{
    if (mCoinsTotal > 0)
        PtrArrayReserve(mCoinOrder, static_cast<uint32_t>(mCoinsTotal), 0);
    mLevel->CollectCoinsInOrder(mCoinOrder);
}

void cContext::CountLevelObjects()
{
    // The totals start from 0 here too, so that loading twice into one
    // level does not count twice.
    mCoinScoreTotal = 0;
    mWarriorDropScore[0] = mWarriorDropScore[1] = 0;
    mBoxDropScore[0] = mBoxDropScore[1] = 0;
    mSecretsTotal = 0;
    mEnemiesTotal = 0;
    mLuckyStarsTotal = 0;
    const cPtrArray<cInstance>& objects = mLevel->mObjects;
    for (uint32_t i = 0; i < objects.count; ++i) {
        cInstance* object = objects.items[i];
        switch (TypeOf(object)) {
        case kSecretTriggerType: ++mSecretsTotal; break;
        case cLevelCoin::kPlacedType: {
            const auto* coin = dynamic_cast<const cLevelCoin*>(object);
            const cBonusInfo* bonus = coin != nullptr ? coin->CoinBonus() : nullptr;
            if (bonus != nullptr) {
                // Scores can be negative, so a coin may lower this total.
                mCoinScoreTotal += bonus->score;
                if (bonus->kind == kBonusLuckyStar)
                    ++mLuckyStarsTotal;
            }
            break;
        }
        case cLevelWarrior::kTypeId: {
            const auto* warrior = dynamic_cast<const cLevelWarrior*>(object);
            // With mNoLifeLoss set, the drops are skipped but the warrior still counts as an enemy
            // below.
            if (mNoLifeLoss == 0 && warrior != nullptr) {
                int32_t minimum = 0;
                int32_t delta = 0;
                warrior->GetDropRange(&minimum, &delta);
                // Adds numbers of coins, not scores: a minimum of 2 and a delta of 3 add 2 to the
                // least and 5 to the most.
                mWarriorDropScore[0] += minimum;
                mWarriorDropScore[1] += minimum + delta;
            }
            ++mEnemiesTotal;
            break;
        }
        case kBoxType:
            mBoxDropScore[0] += 5;
            mBoxDropScore[1] += 10;
            break;
        case kFishWarriorType:
        case kBombBirdType: ++mEnemiesTotal; break;
        default: break;
        }
    }
    // Counts of coins, priced as small coins at least and big coins at most.
    const int32_t small = mBonusInfo[kBonusCoinSmall].score;
    const int32_t big = mBonusInfo[kBonusCoinBig].score;
    // Has to follow the loop, which sums plain counts. Two boxes hold 10 to 20 coins; with a small
    // score of 10 and a big one of 50 the range becomes 100 to 1000.
    mWarriorDropScore[0] *= small;
    mBoxDropScore[0] *= small;
    mWarriorDropScore[1] *= big;
    mBoxDropScore[1] *= big;
}

void cContext::RespawnCoins()
{
    const cLevelSettings& settings = mLevel->mSettings;
    int32_t count = settings.dynamicCoinsAtOnce;
    // Coins come in batches: nothing new appears until every dynamic coin of the last batch has
    // expired or been collected.
    if (count <= 0 || mDynamicCoinsAlive > 0)
        return;
    // Never offers more than are still needed: 5 at once with 8 of 10 collected gives 2. At 0 or
    // below the loop does not run.
    if (settings.allCoins != 0)
        count = std::min(count, mCoinsTotal - mCoinsCollected);
    // No places, no coins: a level may ask for dynamic coins without placing
    // any.
    if (mCoinOrder.count == 0)
        return;

    const float still[2] = {0.0f, 0.0f};
    for (int32_t k = 0; k < count; ++k) {
        // Walks the places in turn and wraps: with 3 places, counter 4 picks index 1. The unsigned
        // cast keeps the index inside the array whatever the counter's sign.
        cInstance* place = mCoinOrder.items[static_cast<uint32_t>(mCoinSpawnCounter) % mCoinOrder.count];
        cInstance* object = mLevel->SpawnObject(cLevelCoin::kDynamicType);
        auto* coin = dynamic_cast<cLevelDynamicCoin*>(object);
        // Without a coin class the spawned object never switches on, and the
        // level drops it at the end of the tick; it is not counted as alive,
        // so that a later tick tries again.
        if (coin == nullptr)
            return;
        const auto* placed = dynamic_cast<const cLevelCoin*>(place);
        float position[2];
        place->GetPosition(position);
        object->mLayer = place->mLayer;
        // The new coin copies the kind of the coin placed there; a place that does not answer as a
        // coin yields a small one.
        coin->SetBonus(placed != nullptr ? placed->CoinKind() : uint8_t{kBonusCoinSmall}, still);
        object->SetPosition(position);
        // The level's time setting is scaled by 100, so a setting of 50 is passed on as 5000.
        coin->SetupRespawn(25, static_cast<uint32_t>(settings.dynamicCoinTime) * 100u, still, true);
        PlayCoinEffect(position);
        // Both counters move only once the coin is fully set up, so the early return above leaves
        // the same place next in turn.
        ++mCoinSpawnCounter;
        ++mDynamicCoinsAlive;
    }
}

void cContext::PlayCoinEffect(const float position[2])
{
    cParticleSystem* particles = mLevel->mParticles.get();
    if (particles == nullptr)
        return;
    const cEmitterShape still = PointShape(0.0f, 0.0f);
    // The ring depends on the spark type: without it the rocket sparks are left out too, even when
    // their type is set.
    if (gCoinEffectTypes.spark != nullptr) {
        if (cParticleEmitter* ring = particles->FindFreeEmitter()) {
            // Sparks on a ring of radius 100 to 200 about the place, moving
            // inward.
            cEmitterShape arc;
            arc.SetArc(position[0], position[1], 100.0f, 200.0f, -5.0f, -5.0f, 0.0f, 6.28f);
            // The second type is added only to an emitter that did start.
            if (ring->Start(250, arc, still, 200.0f, gCoinEffectTypes.spark, 600, 200, 0) &&
                gCoinEffectTypes.rocketSpark != nullptr)
                ring->AddType(gCoinEffectTypes.rocketSpark);
        }
    }
    // Asks for an emitter of its own, so the glow can still play when the ring was left out, and
    // the other way round.
    if (gCoinEffectTypes.glow != nullptr) {
        if (cParticleEmitter* glow = particles->FindFreeEmitter())
            glow->Start(250, PointShape(position[0], position[1]), still, 20.0f, gCoinEffectTypes.glow, 700, 0, 0);
    }
}

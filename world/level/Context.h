#pragma once
// The interface between a running level and the screen that hosts it. It
// owns the level, the camera that follows the hero, the player's score,
// lives, health and air, the per-level counters of the end-of-level
// statistics, the descriptions of the 19 bonus kinds, the presets of the
// level's units and a random generator of its own. The game screen and the
// world-map screen derive from it and override its operations; level
// objects reach it through their level and report events (a bonus
// collected, a life lost, the exit reached) or ask questions (is a freeze
// running, is a story scene showing).
//
// The host drives it in this order: construct; CreateLevel; set mWorld,
// mNoLifeLoss and mBonusLevel for the level about to be played; LoadLevel;
// then once per 10 ms update add 10 to mGameTime and call UpdateLevel; draw
// through mLevel->Draw. Keys and the pointer reach the hero through
// SetHeroKey and MouseToHero.
//
// The hero, the coins, the exit and the warriors live above the world; the
// context reaches them through the small interfaces they implement
// (LevelHero.h, LevelCoin.h, LevelExit.h, LevelWarrior.h).
#include <cstdint>

#include "world/level/BonusInfo.h"
#include "world/Camera.h"
#include "world/objects/Preset.h"
#include "world/objects/PtrArray.h"
#include "world/RandomSeed.h"

class cInstance;
class cLevel;
class cLevelHero;
class cParticleType;

// Reads the description of one kind from its section of
// "data\objects\bonus\bonus.ini". The coins' library installs it when the
// game starts; without one the descriptions stay empty (score 0, no
// animation, no glow).
using BonusInfoLoader = void (*)(uint8_t kind, const char* section, cBonusInfo* out);
void SetBonusInfoLoader(BonusInfoLoader loader);

// The particle types of the sparkles with which a respawned coin appears: a
// firework spark and a rocket spark on a ring that closes in, and a glow at
// the place. CreateParticleTypes points them at the game's built-in
// particle types; while one is null the part of the effect that uses it is
// left out.
struct cCoinEffectTypes {
    const cParticleType* spark = nullptr;
    const cParticleType* rocketSpark = nullptr;
    const cParticleType* glow = nullptr;
};
extern cCoinEffectTypes gCoinEffectTypes;

// Back to the start-of-run state: no bonus loader, no coin effect types.
void ResetContextGlobals();

class cContext {
public:
    cContext();
    // The level first, so that its units' destructors still find their
    // presets; then the presets.
    virtual ~cContext();
    cContext(const cContext&) = delete;
    cContext& operator=(const cContext&) = delete;

    // --- operations the hosting screen may override -------------------------
    // Back to the start after a lost life: hero-lost cleared, the hero's
    // Reset (as a unit) when there is a hero.
    virtual void RestartLevel();
    // The flag arguments of the four setters have no effect here.
    virtual void SetScore(int32_t score, bool flag);
    // A value below the current lives first calls OnLostLife (new value 1 or
    // more) or OnGameOver (new value 0 or less); then lives := max(value, 0).
    virtual void SetLives(int32_t lives, bool flag);
    virtual void SetHealth(float health, bool flag);  // clamped to 0 .. mMaxHealth
    virtual void SetAir(float air, bool flag);        // clamped to 0 .. mMaxAir
    virtual bool AreBootsActive() const;               // false
    virtual bool IsFreezeActive() const;               // false
    virtual bool IsSleepActive() const;                // false
    virtual void OnExitReached(cInstance* exit);       // remembers the exit
    virtual void OnLostLife();                         // nothing
    virtual void OnWin();                              // nothing
    virtual void OnGameOver();                         // nothing
    virtual void OnTimeOut();                          // nothing
    virtual void OnItemsGathered();                    // nothing
    virtual void OnSecretFound();                      // secrets found + 1
    virtual void ShowHint(const char* hint);           // nothing
    virtual bool IsHintShown() const;                  // false
    // A coin was collected: placed coins, and dynamic coins that count as
    // coins, raise the coins collected; the kind's score is added; a life
    // adds a life, armour 1.0 health, a lucky star one to the stars
    // collected. Anything that is not a coin changes nothing.
    virtual void OnBonusCollected(cInstance* object);
    virtual bool IsLevelEnding() const;  // false; while true no coins respawn
    virtual void DrawWorldText(const float position[2], const char* text, const float parallax[2]);  // nothing
    virtual int32_t GetFreezeTime() const;  // ms left; 0
    virtual int32_t GetSleepTime() const;   // ms left; 0
    virtual bool IsStoryActive() const;     // false

    // --- the level ------------------------------------------------------------
    // Deletes the old level and then the presets, purges the unlocked
    // images, makes a new empty level of this context, and resets the hero,
    // the exit, the coin counts, the game time, the flags, the world and the
    // statistics; reloads the 19 bonus descriptions.
    void CreateLevel();
    // Loads a level file into the level that CreateLevel made, finds the
    // hero, restarts, counts coins, stars, enemies and secrets, orders the
    // placed coins for the respawn, switches the objects on and places the
    // camera at the hero (or at 0, 0). Whatever the file, the level is ready
    // to run afterwards (empty when the file did not load); the result says
    // whether it loaded, and the level's mLoadError why not. False without a
    // level.
    bool LoadLevel(const char* mapFile);
    // One 10 ms update: the camera follows the hero (unless the hero is
    // lost) and takes the hero's look-ahead hints; dynamic coins respawn
    // unless the level is ending; then the level's own update.
    void UpdateLevel();

    // Input for the hero; nothing without one. The pointer's mode: +1 a
    // direction key went down, -1 a mouse button went down or up, 0 neither;
    // the point is narrowed to 16 bits per axis.
    void MouseToHero(int32_t mode, const int32_t mouse[2]);
    void SetHeroKey(uint8_t index, bool down, int32_t time);

    // The level asks for all coins and they are collected.
    bool AllCoinsCollected() const;
    // An exit was reached and its door is open.
    bool IsExitOpen() const;
    void AddHealth(float delta);  // SetHealth(health + delta)

    // The centre of the hero's box (position + box offset + half the box);
    // false, out untouched, without a hero.
    bool GetHeroCentre(float out[2]) const;

    // --- state ------------------------------------------------------------------
    uint32_t mGameTime = 0;  // ms since the level started; the host adds 10 per update
    cLevel* mLevel = nullptr;  // owned
    cCamera mCamera;
    cRandomSeed mRandom;  // item drops, the level's random offsets
    cLevelHero* mHero = nullptr;  // the hero of the loaded level, not owned; null without one
    cInstance* mExit = nullptr;   // the exit the hero reached, not owned
    int32_t mScore = 0;
    int32_t mLives = 0;  // never negative
    float mHealth = 0;
    float mMaxHealth = 0;
    float mAir = 0;
    float mMaxAir = 0;
    int32_t mCoinSpawnCounter = 0;   // dynamic coins spawned; picks the next place
    int32_t mDynamicCoinsAlive = 0;  // lowered by a dynamic coin when it expires or is collected
    int32_t mCoinsCollected = 0;
    int32_t mCoinsTotal = 0;        // placed coins in the level
    cPtrArray<cInstance> mCoinOrder;  // placed coins by order number: where dynamic coins appear
    cBonusInfo mBonusInfo[kBonusKindCount];  // by kind
    int32_t mLuckyStarsCollected = 0;
    int32_t mLuckyStarsTotal = 0;
    int32_t mExtraStarCount = 0;  // kept by the game screen
    int32_t mEnemiesDefeated = 0;  // raised by the enemies as they die
    int32_t mEnemiesTotal = 0;
    int32_t mSecretsFound = 0;
    int32_t mSecretsTotal = 0;
    int32_t mCoinScoreTotal = 0;   // scores of the placed coins
    int32_t mWarriorDropScore[2] = {0, 0};  // least and most the warriors' drops can give
    int32_t mBoxDropScore[2] = {0, 0};      // least and most the boxes' coins can give
    uint8_t mHeroLost = 0;    // the hero touched a lose trigger: the camera stops following
    // Set by the host for bonus levels: a lost life only calls OnLostLife,
    // enemies drop nothing, the warriors' drops are left out of the scores.
    uint8_t mNoLifeLoss = 0;
    // Set by the host for bonus levels: defeated enemies drop nothing.
    uint8_t mBonusLevel = 0;
    uint8_t mWorld = 0;  // 0 none, 1 .. 3; objects choose their effects by it
    // The host's last pointer position in screen pixels; the hero looks up or
    // down by it while the mouse steers.
    int32_t mPointer[2] = {0, 0};
    cPresetList mPresets;  // owned

private:
    void CountLevelObjects();
    void OrderCoins();
    void RespawnCoins();
    void PlayCoinEffect(const float position[2]);
};

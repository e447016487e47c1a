#pragma once
// The base of the enemies that walk, swim or fly (class word 4): a preset
// shared by name, the standard answer to the hero's touch (stomp, water
// attack, a hit while frozen, or the hero hurt and pushed), the freeze and
// sleep bonuses with the frozen tint, the coins a defeated unit drops, a
// world box over the whole patrol range, and the probes the subclasses
// steer by. The factory never makes a plain unit.
#include <cstddef>
#include <cstdint>

#include "world/objects/Kinematic.h"
#include "world/objects/Preset.h"

class cHero;

// Damage and drop tuning of an enemy kind, from the "damage" and
// "drop_item" sections of its .ini file; a missing key gives 0.
class cEnemyPreset : public cPreset {
public:
    void Load(const char* name, const char* iniPath) override;

    float mCollDamage = 0;   // health a hurt hero loses
    float mImpulseVel = 0;   // upward speed of a hero that stomped the unit
    int32_t mImpulseTime = 0;  // ms of that push
    float mDamageVel[2] = {0, 0};  // push of a hurt hero
    int32_t mDropMin = 0;    // least coins dropped
    int32_t mDropDelta = 0;  // a random 0 .. delta - 1 more
    int32_t mDropAngle[2] = {0, 0};  // first and last angle of the coin fan, degrees
};

// The preset of that name from the list, or a new one loaded from iniPath.
// Names are unique across preset classes: a preset of another class under
// the name answers null.
cEnemyPreset* FindOrLoadEnemyPreset(cPresetList& list, const char* name, const char* iniPath);

// Values of an enemy kind's .ini file; a missing key gives 0 or an empty name.
float ReadPresetFloat(const char* iniPath, const char* section, const char* key);
int32_t ReadPresetInt(const char* iniPath, const char* section, const char* key);
// Distances and times, which are never negative: a value below 0, beyond
// the largest, or not a number (read 0) is held to 0 .. the largest with
// one log line naming the file, key and value.
float ReadPresetDistance(const char* iniPath, const char* section, const char* key);
int32_t ReadPresetTime(const char* iniPath, const char* section, const char* key);
// Read whole, then cut to the field of size bytes: a longer name loses its
// tail and never runs past the field.
void ReadPresetName(const char* iniPath, const char* section, const char* key, char* field, size_t size);

// The frozen colour pair, and how long the freeze bonus lasts.
constexpr uint32_t kFrozenColour = 0xFF8080FFu;        // red 128, green 128, blue 255, alpha 255
constexpr uint32_t kFrozenSecondColour = 0x00181820u;  // red 24, green 24, blue 32, alpha 0
constexpr int32_t kFreezeLength = 10000;

class cEnemyUnit : public cKinematic {
public:
    static constexpr uint16_t kStartDelayProperty = 53;
    static constexpr uint16_t kRangeXProperty = 54;
    static constexpr uint16_t kRangeYProperty = 55;
    static constexpr uint16_t kHeroType = 1001;
    static constexpr uint16_t kLingerTicks = 700;

    // Results of OnHeroTouch.
    enum : int32_t { kTouchNothing = 0, kTouchUnitHit = 1, kTouchHeroHurt = 2 };

    cEnemyUnit();

    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Bounds, start position, white corners with zero second colours (the
    // level file's colours are ignored), the linger limit, and neither
    // frozen nor asleep. Subclasses call it first and then load a preset.
    void Init() override;
    // The frame over the box; frozen, each corner tinted by ComputeFreezeTint.
    void Draw() override;
    // The animation's tick, then following the freeze and sleep bonuses.
    // Subclasses call it first.
    void Update() override;
    // The hero's touch goes to OnHeroTouch; other touchers are ignored.
    void OnTouch(cInstance* other) override;
    // The patrol range's span (with the instance box) joined with the box
    // from the start position to the position.
    void GetWorldAABB(float min[2], float max[2]) const override;
    // Counts a defeated enemy on the context and answers true; changes
    // nothing else. Subclasses die here.
    bool OnDamage(float amount, cInstance* source, float* push, bool propagate) override;
    // Start position, touchable, neither spiky, defenceless, frozen nor asleep.
    void Reset() override;

    // 0 nothing, 1 the unit was hit, 2 the hero was hurt.
    virtual int32_t OnHeroTouch(cHero* hero);
    virtual bool IsWaterAttackable() const;  // false
    virtual void OnHurtHero();               // nothing
    virtual void OnFreeze();                 // stops the animation
    virtual void OnSleep();                  // nothing
    virtual void OnWake();                   // nothing
    virtual void LoadPreset(const char* name, const char* iniPath);

    // The pair a corner is drawn with while frozen: blended toward the
    // frozen pair over the first 200 ms, blinking back in 80 ms steps in
    // the last second.
    void ComputeFreezeTint(uint32_t* colour, uint32_t* secondColour) const;
    // The unit's coins, unless the level is a bonus level.
    void DropItems();

    // Probes against the collision lines and moving platforms. Directions
    // are unit vectors.
    // True when the leading edge swept by direction x distance meets nothing.
    bool ProbeFront(const float direction[2], float distance) const;
    // True when the ground under the leading side and the ground ahead are
    // both met within length along sweep, with hit fractions at most
    // tolerance apart.
    bool ProbeGroundPair(const float sweep[2], const float ahead[2], float length, float aheadDistance,
                         float tolerance) const;
    // A wall within distance, or the ground 4 x distance ahead missing or
    // at another height.
    bool IsBlockedAhead(float directionX, float distance) const;
    // -1, 0 or +1: the target's side when clear of the unit within reach
    // (overlapping: the opposite sign), 0 when out of reach or beside the
    // other axis's span widened by margin.
    int32_t HorizontalReach(const cInstance* target, float reach, float margin) const;
    int32_t VerticalReach(const cInstance* target, float reach, float margin) const;
    // +1 when the target's centre is right of the unit's, else -1; 0 without one.
    int32_t SideOf(const cInstance* target) const;
    // The centre of the object's box.
    static void BoxCentre(const cInstance* object, float out[2]);

    int16_t mRange[2] = {0, 0};  // patrol range from the start position, x and y
    uint32_t mStartDelay = 0;    // ms before the first action; each subclass gives it its use
    uint8_t mSpiky = 0;          // landing on it hurts; no water attack
    uint8_t mTouchActive = 1;    // 0: the hero's touch does nothing
    uint8_t mDefenceless = 0;    // never hurts by touch; always stomped
    uint8_t mFrozen = 0;         // follows the freeze bonus
    uint8_t mAsleep = 0;         // follows the sleep bonus
    cEnemyPreset* mPreset = nullptr;  // owned by the context's preset list
};

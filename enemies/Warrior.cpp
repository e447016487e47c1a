// The warrior's preset, set-up, kinds and throw. The behaviour is in
// WarriorStates.cpp, the drawing in WarriorDraw.cpp.
#include "enemies/Warrior.h"

#include <cstdio>

#include "actors/LaunchStone.h"
#include "enemies/Bullet.h"
#include "world/level/Context.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/objects/PropertyStream.h"
#include "world/objects/Proto.h"

namespace {

struct WarriorKind {
    const char* presetName;
    const char* iniPath;
    float scale;  // the animation scale of both axes
};

// mKind indexes this table, so the order of the rows gives the level's kind byte its meaning.
// Moving a row would turn placed warriors into other ones; a new row belongs at the end, together
// with a larger kKindCount.
constexpr WarriorKind kWarriorKinds[cWarrior::kKindCount] = {
    {"w_dog", "data\\objects\\dog\\dog.ini", 1.2f},
    {"w_panda", "data\\objects\\panda\\panda.ini", 1.0f},
    {"w_hiena", "data\\objects\\hiena\\hiena.ini", 1.3f},
    {"w_archer", "data\\objects\\archer\\archer.ini", 1.0f},
    {"w_hippo", "data\\objects\\hippo\\hippo.ini", 1.0f},
    {"w_beaver", "data\\objects\\beaver\\beaver.ini", 1.0f},
    {"w_hedgehog", "data\\objects\\hedgehog\\hedgehog.ini", 1.0f},
    {"w_turtle", "data\\objects\\turtle\\turtle.ini", 1.0f},
    {"w_jaguar", "data\\objects\\bars\\bars.ini", 1.0f},
};

constexpr const char* kArrowImage = "DATA\\OBJECTS\\OTHER\\arrow.tga";
constexpr const char* kStoneImage = "DATA\\DESIGN4\\stone1.tga";
constexpr uint16_t kThrownLinger = 25;
constexpr float kArrowSpeed = 10.0f;
constexpr float kArrowHeight = 0.4f;  // of the box, from its top
// The x part is multiplied by the direction, the y part is not. Heights here are measured
// downwards from the box's top, so the negative y sends the stone upwards.
constexpr float kStoneSpeed[2] = {5.0f, -7.0f};

// Gives null without a cache or an entry, and the callers store that null in the projectile's
// template as it is.
Zest::Image* CachedImage(const char* name)
{
    if (gImageCache == nullptr)
        return nullptr;
    cImageCacheEntry* entry = gImageCache->GetImage(name, 0);
    return entry != nullptr ? entry->image : nullptr;
}

} // namespace

// The position in this list is the slot in mAnimations that Load fills and Has tests. A name put
// in the middle would move all later animations to other slots.
const char* const cWarriorPreset::kAnimationSections[kAnimationCount] = {
    "idle0",       "idle1",      "idle2",       "idle3",     "move",      "run",
    "attack_intro", "hit_prefix", "hit_start",   "hit_process", "hit_postfix", "hit_delay",
    "attack_outro", "throw_in",   "throw_out",   "throw_delay", "sleep",       "sleep_out",
};

// Fills the base preset first, then the animations, the numbers and the sounds, all from the same
// ini file. Warriors work from a pointer to the loaded preset, so nothing that belongs to a single
// warrior should be stored in it.
void cWarriorPreset::Load(const char* name, const char* iniPath)
{
    cEnemyPreset::Load(name, iniPath);
    // Each section goes into the slot the behaviour plays it from.
    for (uint8_t k = 0; k < kAnimationCount; ++k)
        LoadAnimation(iniPath, &mAnimations[k], kAnimationSections[k]);
    mGravity = ReadPresetFloat(iniPath, "param", "gravity");
    mAccel = ReadPresetFloat(iniPath, "param", "accel");
    mMaxVelocity = ReadPresetFloat(iniPath, "param", "max_velocity");
    mDamp = ReadPresetFloat(iniPath, "param", "damp");
    mRunDist = ReadPresetDistance(iniPath, "param", "run_dist");
    mRunAccel = ReadPresetFloat(iniPath, "param", "run_accel");
    mMaxRunVelocity = ReadPresetFloat(iniPath, "param", "max_run_velocity");
    mRunDamp = ReadPresetFloat(iniPath, "param", "run_damp");
    mAttackDist = ReadPresetDistance(iniPath, "param", "attack_dist");
    mAttackDelta = ReadPresetFloat(iniPath, "param", "attack_delta");
    mAttackAccel = ReadPresetFloat(iniPath, "param", "attack_accel");
    mMaxAttackVelocity = ReadPresetFloat(iniPath, "param", "max_attack_velocity");
    mAttackDamp = ReadPresetFloat(iniPath, "param", "attack_damp");
    mAttackRotate = ReadPresetFloat(iniPath, "param", "attack_rotate");
    mAttackImp[0] = ReadPresetFloat(iniPath, "param", "attack_imp_x");
    mAttackImp[1] = ReadPresetFloat(iniPath, "param", "attack_imp_y");
    mAttackImpTime = ReadPresetTime(iniPath, "param", "attack_imp_time");
    mDamagePower = ReadPresetFloat(iniPath, "param", "damage_power");
    mHitDist = ReadPresetDistance(iniPath, "param", "hit_dist");
    // The cast keeps only the low eight bits, so 256 in the ini file would become 0; the other two
    // byte fields behave the same way.
    mDamageOnContact = static_cast<uint8_t>(ReadPresetInt(iniPath, "param", "damage_on_contact"));
    mDamageOnAttack = static_cast<uint8_t>(ReadPresetInt(iniPath, "param", "damage_on_attack"));
    mIdleDamp = ReadPresetFloat(iniPath, "param", "idle_damp");
    mThrowDelay = ReadPresetTime(iniPath, "param", "throw_delay");
    mHitDelay = ReadPresetTime(iniPath, "param", "hit_delay");
    mWatchDist = ReadPresetDistance(iniPath, "param", "watch_dist");
    mThrowId = ReadPresetInt(iniPath, "param", "throw_id");
    mThrowDist = ReadPresetFloat(iniPath, "param", "throw_dist");
    mThrowRapid = static_cast<uint8_t>(ReadPresetInt(iniPath, "param", "throw_rapid"));
    ReadPresetName(iniPath, "sound", "stun", mStunSound, sizeof(mStunSound));
    ReadPresetName(iniPath, "sound", "fire", mFireSound, sizeof(mFireSound));
    ReadPresetName(iniPath, "sound", "attack", mAttackSound, sizeof(mAttackSound));
    ReadPresetName(iniPath, "sound", "sleep", mSleepSound, sizeof(mSleepSound));
    mStepSound.Load("snd_step", iniPath);
    mRunSound.Load("snd_run", iniPath);
}

bool cWarriorPreset::Has(uint8_t animation) const
{
    // The range is tested first, so an index past the table is not read. A slot without an image
    // counts as absent.
    return animation < kAnimationCount && mAnimations[animation].image != nullptr;
}

cWarriorPreset* FindOrLoadWarriorPreset(cPresetList& list, const char* name, const char* iniPath)
{
    return FindOrLoadPreset<cWarriorPreset>(list, name, iniPath);
}

cWarrior::~cWarrior()
{
    ReleaseAttackLoop();
}

void cWarrior::ReleaseAttackLoop()
{
    // The loop is stopped only while a sound manager exists; the destructor also comes through
    // here and may run when there is none.
    if (GameSoundManager() != nullptr)
        mAttackLoop.Stop();
}

void cWarrior::SwitchOff()
{
    // Clears just the enabled bit and keeps the other state bits. The object is not destroyed
    // here, so Deactivate can still read its fields afterwards.
    mState = static_cast<uint16_t>(mState & ~kStateEnabled);
}

bool cWarrior::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case kIdleTimeProperty:
        return TransferUInt(reading, text, stream, &mIdleTime);
    case kKindProperty:
        // The byte is stored without a range check; Init tests it before using it as an index.
        return TransferByte(reading, text, stream, &mKind);
    default:
        return cEnemyUnit::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cWarrior::Init()
{
    cEnemyUnit::Init();
    mPlacedMirrored = mProto != nullptr && (mProto->mFlags & kProtoMirrorX) != 0 ? 1 : 0;
    // Both pointers are emptied first, so that an unknown kind and a failed load end alike, with a
    // null mWarriorPreset for the single test below.
    mPreset = nullptr;
    mWarriorPreset = nullptr;
    if (mKind < kKindCount) {
        LoadPreset(kWarriorKinds[mKind].presetName, kWarriorKinds[mKind].iniPath);
    } else {
        std::fprintf(stderr, "warrior at (%g, %g): kind %u is not a warrior kind (0 .. %d); the warrior is switched off\n",
                     static_cast<double>(mPosition[0]), static_cast<double>(mPosition[1]),
                     static_cast<unsigned>(mKind), kKindCount - 1);
    }
    if (mWarriorPreset == nullptr) {
        // Nothing to behave or draw by: the warrior takes no part in the level.
        mClassWord = 0;
        mTouchMask = 0;
        mResponseMask = 0;
        SwitchOff();
        return;
    }
    // mKind is within the table here, because a kind outside it left the preset null and has
    // already returned.
    if (kWarriorKinds[mKind].scale != 1.0f)
        SetAnimScale(kWarriorKinds[mKind].scale);
    SetAnimationTable(mWarriorPreset->mAnimations, cWarriorPreset::kAnimationCount);
    mStepSound = mWarriorPreset->mStepSound;
    mRunSound = mWarriorPreset->mRunSound;
    // Only this kind gets an attack loop, made from its run sound. One variant is picked here and
    // kept; a name missing from the sound table leaves the entry null.
    if (mKind == kHedgehogKind && !mRunSound.mName.empty() && gSoundTable != nullptr) {
        cSoundEntry* entry = gSoundTable->Find(mRunSound.mName.c_str());
        mAttackLoop.mEntry = entry != nullptr ? entry->PickVariant() : nullptr;
    }
}

void cWarrior::LoadPreset(const char* name, const char* iniPath)
{
    // Without a level or its context there is no preset list to search, and the result is null,
    // which Init answers by switching the warrior off.
    mWarriorPreset = mLevel != nullptr && mLevel->mContext != nullptr
                         ? FindOrLoadWarriorPreset(mLevel->mContext->mPresets, name, iniPath)
                         : nullptr;
    // mPreset and mWarriorPreset point to the same object, one for code that needs only the base's
    // fields. They have to change together.
    mPreset = mWarriorPreset;
}

// A warrior that found no preset reports a minimum and a delta of 0.
void cWarrior::GetDropRange(int32_t* minimum, int32_t* delta) const
{
    *minimum = mPreset != nullptr ? mPreset->mDropMin : 0;
    *delta = mPreset != nullptr ? mPreset->mDropDelta : 0;
}

bool cWarrior::IsInActiveArea()
{
    if (mWarriorPreset == nullptr) {
        // The level switches every object on after Init: a warrior without
        // a kind is taken out again the first time the level asks.
        SwitchOff();
        return false;
    }
    return cUnit::IsInActiveArea();
}

// A defeated warrior is switched off once it leaves the active area, while one in another state
// stays enabled. The attack loop is stopped in either case, or it could go on sounding while the
// warrior is inactive.
void cWarrior::Deactivate()
{
    if (mWarriorState == kStateDefeated)
        SwitchOff();
    if (mKind == kHedgehogKind)
        ReleaseAttackLoop();
}

// Spawns the projectile at the front edge of the warrior's box and names the warrior as its
// launcher. The preset's throw id chooses between arrow and stone; another id returns early, with
// neither a projectile nor a sound.
void cWarrior::Throw()
{
    if (mLevel == nullptr || mWarriorPreset == nullptr)
        return;
    const int32_t what = mWarriorPreset->mThrowId;
    if (what != cWarriorPreset::kThrowArrow && what != cWarriorPreset::kThrowStone)
        return;
    float offset[2];
    float size[2];
    GetBox(offset, size);
    const float left = mPosition[0] + offset[0];
    // The front edge depends on the facing: a position of 100, an offset of -20 and a width of 40
    // give 120 when facing right and 80 otherwise.
    const float edge = mDirection > 0 ? left + size[0] : left;
    const float direction = static_cast<float>(mDirection);
    const float whole[2] = {1.0f, 1.0f};

    if (what == cWarriorPreset::kThrowArrow) {
        // The cast gives null if nothing was spawned or the object has another class; the arrow is
        // then left out, but the sound below still plays.
        auto* arrow = dynamic_cast<cBullet*>(mLevel->SpawnObject(cBullet::kTypeId));
        if (arrow != nullptr) {
            arrow->SetLauncher(this);
            arrow->SetOwner(this);
            arrow->mLayer = mLayer;
            arrow->SetMode(kBulletExplodeOnContact);
            if (arrow->mProto != nullptr) {
                // One cel row, on the arrow's own template: the cached image
                // stays as others cut it.
                arrow->mProto->mImage = CachedImage(kArrowImage);
                arrow->mProto->mFrameCount = 1;
            }
            arrow->mLingerLimit = kThrownLinger;
            const float still[2] = {0.0f, 0.0f};
            arrow->SetAcceleration(still);
            arrow->mVelocity[0] = kArrowSpeed * direction;
            arrow->mVelocity[1] = 0.0f;
            // With a position of 100, an offset of -30 and a box 50 high the arrow starts at 100 -
            // 30 + 20 = 90.
            const float at[2] = {edge, mPosition[1] + offset[1] + kArrowHeight * size[1]};
            arrow->SetPosition(at);
            if (mDirection > 0 && arrow->mProto != nullptr) {
                // The picture points left; flying right it is mirrored.
                arrow->mProto->mFlags = static_cast<uint16_t>(arrow->mProto->mFlags | kProtoMirrorX);
                arrow->mPlayer.mFlags = static_cast<uint8_t>(arrow->mPlayer.mFlags | kAnimMirrorX);
                // Called after both mirror flags are set, so that the geometry is worked out for
                // the mirrored picture.
                arrow->RefreshFrameGeometry();
            }
            arrow->SetScale(whole);
        }
    } else {
        auto* stone = dynamic_cast<cLaunchStone*>(mLevel->SpawnObject(cLaunchStone::kTypeId));
        if (stone != nullptr) {
            stone->SetLauncher(this);
            stone->mLayer = mLayer;
            if (stone->mProto != nullptr) {
                stone->mProto->mImage = CachedImage(kStoneImage);
                stone->mProto->mFrameCount = 1;
            }
            stone->mLingerLimit = kThrownLinger;
            const float none[2] = {0.0f, 0.0f};
            stone->Push(none, 0);
            // A direction of -1 gives a velocity of -5 across and -7 upwards.
            stone->mVelocity[0] = kStoneSpeed[0] * direction;
            stone->mVelocity[1] = kStoneSpeed[1];
            // The stone leaves from half the box height, slightly lower than the arrow.
            const float at[2] = {edge, mPosition[1] + offset[1] + size[1] / 2.0f};
            stone->SetPosition(at);
            stone->SetScale(whole);
        }
    }
    PlaySound(mWarriorPreset->mFireSound, 1.0f);
}

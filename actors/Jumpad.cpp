/*
 * Throws the hero off bounce pads and animates the pad's picture afterwards. Init turns the kind
 * byte into a shared preset, and the methods that follow read their tuning from it. A throw starts
 * in OnTouch for still pads, or in a direct call of Bounce for turning ones; Bounce asks the hero
 * first and then sets the status and the deformation timer. Update runs that timer down, rebuilds
 * the corner offsets from it and from the breathing phase, and hands them to the backs before Draw
 * uses them. A pad without a preset is marked off, which keeps Update away from the null pointer.
 */
#include "actors/Jumpad.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

#include "actors/JumpadBack.h"
#include "actors/hero/Hero.h"
#include "world/level/Context.h"
#include "world/objects/Folder.h"
#include "world/IniReader.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFlags.h"
#include "world/VectorMath.h"

// Indexed directly by the pad's kind byte, which is transferred as property 70, so moving or
// inserting a row changes what existing pads turn into.
const JumpadKind kJumpadKinds[kJumpadKindCount] = {
    {"j_ground", "DATA\\OBJECTS\\JUMPAD\\island_ground.ini"},
    {"j_lava_ground", "DATA\\OBJECTS\\JUMPAD\\lava_ground.ini"},
    {"j_lava_air", "DATA\\OBJECTS\\JUMPAD\\lava_air.ini"},
    {"j_explode", "DATA\\OBJECTS\\JUMPAD\\explode.ini"},
    {"j_forest_ground", "DATA\\OBJECTS\\JUMPAD\\forest_ground.ini"},
    {"j_forest_air", "DATA\\OBJECTS\\JUMPAD\\forest_air.ini"},
    {"j_forest_explode", "DATA\\OBJECTS\\JUMPAD\\explode.ini"},
    {"j_ice_explode", "DATA\\OBJECTS\\JUMPAD\\explode.ini"},
    {"j_ice_ground", "DATA\\OBJECTS\\JUMPAD\\ice_ground.ini"},
    {"j_ice_air", "DATA\\OBJECTS\\JUMPAD\\ice_air.ini"},
    {"j_ice_sphere", "DATA\\OBJECTS\\JUMPAD\\ice_sphere.ini"},
    {"j_desert_explode", "DATA\\OBJECTS\\JUMPAD\\explode.ini"},
    {"j_desert_ground", "DATA\\OBJECTS\\JUMPAD\\desert_ground.ini"},
    {"j_desert_sphere", "DATA\\OBJECTS\\JUMPAD\\desert_sphere.ini"},
    {"j_desert_rotate", "DATA\\OBJECTS\\JUMPAD\\desert_rotate.ini"},
};

namespace {

constexpr float kPi = 3.1415927f;

// These numbers identify the values in the property stream, so they must stay as they are for
// existing data to load.
enum : int16_t {
    kImpulseXProperty = 67,
    kImpulseYProperty = 68,
    kThrowTimeProperty = 69,
    kKindProperty = 70,
    kPushXProperty = 102,
    kPushYProperty = 103,
    kRotationSpeedProperty = 136,
};

int32_t ReadInt(const char* iniPath, const char* section, const char* key)
{
    // The result arrives in a global, so it is used only after a successful read; otherwise a
    // missing key would pick up whatever the global held.
    return IniReadInt(iniPath, section, key) ? gIniInt : 0;
}

// A time or period: a negative one in the file would become an endless
// one in the unsigned field.
uint32_t ReadTime(const char* iniPath, const char* section, const char* key)
{
    // A period of 0 turns its effect off, because UpdateOffsets tests the periods for being above
    // 0 before dividing by them.
    return static_cast<uint32_t>(IniHoldInt(ReadInt(iniPath, section, key), 0, INT32_MAX, iniPath, section, key));
}

float ReadFloat(const char* iniPath, const char* section, const char* key)
{
    return IniReadFloat(iniPath, section, key) ? gIniFloat : 0.0f;
}

// (x, y) turned by the angle: (x cos + y sin, y cos - x sin).
void Turn(const float in[2], float angle, float out[2])
{
    // With y pointing down, a positive angle turns counterclockwise on the screen: (0, -10) turned
    // by 90 degrees becomes (-10, 0), so up becomes left. The two arrays must be different, since
    // in[0] is still read after out[0] has been written.
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    out[0] = in[0] * c + in[1] * s;
    out[1] = in[1] * c - in[0] * s;
}

} // namespace

void cJumpadPreset::Load(const char* name, const char* iniPath)
{
    cPreset::Load(name, iniPath);
    LoadAnimation(iniPath, &mIdle, "idle");
    LoadAnimation(iniPath, &mActive, "active");
    mSkew = static_cast<uint8_t>(ReadInt(iniPath, "offset", "skew"));
    mBobPeriod = ReadTime(iniPath, "offset", "period");
    mBobDelta = ReadFloat(iniPath, "offset", "delta");
    mTime = ReadTime(iniPath, "options", "time");
    mDeformPeriod = ReadTime(iniPath, "deform", "period");
    mDeformDelta = ReadFloat(iniPath, "deform", "delta");
    mBreathPeriod = ReadTime(iniPath, "breath", "period");
    mBreathDelta = ReadFloat(iniPath, "breath", "delta");
    mAnimate = static_cast<uint8_t>(ReadInt(iniPath, "options", "animate"));
    mSphere = static_cast<uint8_t>(ReadInt(iniPath, "options", "sphere"));
    mDestroy = static_cast<uint8_t>(ReadInt(iniPath, "options", "destroy"));
    // A name too long for the field is cut to what it holds, terminator
    // included, rather than left unterminated.
    char sound[512] = {};
    IniReadString(iniPath, "options", "sound", sound, static_cast<int32_t>(sizeof(sound)));
    // Zeroing the field and copying at most 127 characters leaves the last byte 0: a name of 200
    // characters keeps its first 127.
    std::memset(mSound, 0, sizeof(mSound));
    std::strncpy(mSound, sound, sizeof(mSound) - 1);
}

cJumpad::cJumpad()
{
    mVelocity[0] = mVelocity[1] = 0.0f;
    mLingerLimit = 0;
    mClassWord = 0;
}

// Returns true for an id handled here; other ids go on to the base class, so a new pad property
// needs its own case.
bool cJumpad::TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode)
{
    switch (id) {
    case kImpulseXProperty:
        TransferShort(reading, text, stream, &mImpulse[0]);
        return true;
    case kImpulseYProperty:
        TransferShort(reading, text, stream, &mImpulse[1]);
        return true;
    case kThrowTimeProperty:
        TransferUShort(reading, text, stream, &mThrowTime);
        return true;
    case kKindProperty:
        TransferByte(reading, text, stream, &mKind);
        return true;
    case kPushXProperty:
        TransferShort(reading, text, stream, &mPush[0]);
        return true;
    case kPushYProperty:
        TransferShort(reading, text, stream, &mPush[1]);
        return true;
    case kRotationSpeedProperty:
        TransferUShort(reading, text, stream, &mRotationSpeed);
        return true;
    default:
        return cInstance::TransferProperty(id, reading, text, stream, typeCode);
    }
}

void cJumpad::StartAnimation(cAnimation* animation, bool loop)
{
    mPlayer.SetAnimation(animation, true);
    mPlayer.Start(0, loop, false);
}

// The preset pointer is cleared before the lookup, so an unknown kind and a pad with no level
// context both end in the same switch-off branch. Only the unknown kind is logged.
void cJumpad::Init()
{
    InitRememberPosition();
    mPreset = nullptr;
    if (mKind < kJumpadKindCount) {
        if (mLevel != nullptr && mLevel->mContext != nullptr) {
            const JumpadKind& kind = kJumpadKinds[mKind];
            mPreset = FindOrLoadPreset<cJumpadPreset>(mLevel->mContext->mPresets, kind.presetName, kind.iniPath);
        }
    } else {
        std::fprintf(stderr, "jumpad at (%g, %g): kind %u is not a jumpad kind (0 .. %d); the pad is switched off\n",
                     static_cast<double>(mPosition[0]), static_cast<double>(mPosition[1]),
                     static_cast<unsigned>(mKind), kJumpadKindCount - 1);
    }
    if (mPreset == nullptr) {
        // Nothing to play or throw with: the pad takes no part in the level.
        mOff = 1;
        // With neither class bit set, the pad counts neither as a station to ride nor as something
        // to stand on.
        mClassWord = 0;
        mState = static_cast<uint16_t>(mState & ~kStateEnabled);
        return;
    }
    StartAnimation(&mPreset->mIdle, true);
    mClassWord = mRotationSpeed != 0 ? kTurningClass : kStillClass;
}

void cJumpad::Reset()
{
    cUnit::Reset();
    mStatus = kJumpadIdle;
    // A switched-off pad can be reset too, and it has no animation to start.
    if (mPreset != nullptr)
        StartAnimation(&mPreset->mIdle, true);
    mDeformTimer = 0;
    mBreathPhase = 0;
}

void cJumpad::OnTouch(cInstance* other)
{
    // The idle test keeps a hero who stays in contact from being thrown again before the pad has
    // returned to idle. A destroy pad does not go back to idle in Update, so it throws once by
    // touch.
    if (mOff != 0 || mRotationSpeed != 0 || other == nullptr || other->mProto == nullptr ||
        other->mProto->mType != cHero::kTypeId || mStatus != kJumpadIdle)
        return;
    Bounce(dynamic_cast<cHero*>(other));
}

void cJumpad::SetActive()
{
    // Bounce can reach an already active pad, since it does not test the status itself. The
    // running animation then goes on, while Bounce still restarts the deformation timer.
    if (mStatus == kJumpadActive)
        return;
    mStatus = kJumpadActive;
    if (mPreset != nullptr && mPreset->mAnimate != 0)
        StartAnimation(&mPreset->mActive, false);
}

void cJumpad::Bounce(cHero* hero)
{
    if (hero == nullptr || mPreset == nullptr)
        return;
    // Stored in hundredths: an impulse of -850 becomes -8.5 pixels per tick.
    const float impulseIn[2] = {static_cast<float>(mImpulse[0]) / 100.0f, static_cast<float>(mImpulse[1]) / 100.0f};
    const float pushIn[2] = {static_cast<float>(mPush[0]) / 100.0f, static_cast<float>(mPush[1]) / 100.0f};
    float push[2];
    float impulse[2];
    if (mPreset->mSphere == 0) {
        // The push turns with the pad; the kick is the unturned push.
        Turn(pushIn, mAngle * kPi / 180.0f, push);
        impulse[0] = pushIn[0];
        impulse[1] = pushIn[1];
        // The hero is asked before anything on the pad changes, so a refused throw starts no
        // animation, deformation or sound.
        if (!hero->Knockback(push, impulse, mThrowTime))
            return;
        SetActive();
        mDeformTimer = mPreset->mTime;
        PlaySound(mPreset->mSound, 1.0f);
        return;
    }

    float heroCentre[2];
    float padCentre[2];
    hero->GetCentre(heroCentre);
    GetCentre(padCentre);
    // Straight above, the difference is (0, -y) and atan2 gives -pi/2; 3pi/2 less that is a full
    // turn, hence alpha 0. Above and to the right at 45 degrees, alpha is -pi/4, and Turn sends an
    // upward (0, -10) to about (7.1, -7.1), away from the centre.
    const float a = std::atan2(heroCentre[1] - padCentre[1], heroCentre[0] - padCentre[0]);
    // 0 straight above the centre, -pi/2 to the right, pi/2 to the left.
    const float alpha = AngleDiff(3.0f * kPi / 2.0f, a);
    // Beyond +-pi/2 is below the centre line. Asked of d.y, which says the
    // same without the rounding of alpha: a hero exactly level with the
    // centre (alpha +-pi/2) is thrown on either side.
    if (heroCentre[1] - padCentre[1] > 0.0f) {
        // From below the pad only wobbles, and not again while it does.
        if (mDeformTimer == 0) {
            // Weights for the sideways and the vertical part of the deformation: contact in line
            // with the centre vertically gives (0, 1), at 45 degrees about (0.71, 0.71).
            mWobble[0] = std::fabs(std::sin(alpha));
            mWobble[1] = std::fabs(std::cos(alpha));
            mDeformTimer = mPreset->mTime;
        }
        return;
    }
    Turn(impulseIn, alpha, impulse);
    Turn(pushIn, alpha, push);
    if (!hero->Knockback(push, impulse, mThrowTime))
        return;
    SetActive();
    mDeformTimer = mPreset->mTime;
    PlaySound(mPreset->mSound, 1.0f);
    if (mPreset->mDeformPeriod > 0 && mPreset->mTime > 0) {
        mWobble[0] = std::fabs(std::sin(alpha));
        mWobble[1] = std::fabs(std::cos(alpha));
    }
}

void cJumpad::Update()
{
    if (mOff != 0) {
        // The level switches every object on after the Inits.
        mState = static_cast<uint16_t>(mState & ~kStateEnabled);
        return;
    }
    // Hundredths of a degree per tick, kept within 0 to 360: at 359 degrees a speed of 150 gives
    // 359 + 1.5 + 360 = 720.5, which wraps to 0.5.
    if (mRotationSpeed != 0)
        mAngle = std::fmod(mAngle + static_cast<float>(mRotationSpeed) / 100.0f + 360.0f, 360.0f);
    mPlayer.Advance();
    const bool loopEnded = mPlayer.mLoops != mPlayer.mLoopsBeforeStep;
    // If the preset does not animate throws, the idle animation is still playing, and the end of
    // its current loop ends the active state.
    if (mStatus == kJumpadActive && loopEnded && mPreset->mDestroy == 0) {
        mStatus = kJumpadIdle;
        StartAnimation(&mPreset->mIdle, true);
    }
    UpdateOffsets();
    // Must follow UpdateOffsets, or the backs would lag one tick behind the pad's shape.
    PassToBacks();
    // Tested after UpdateOffsets, so a deformation that runs out on this very tick already counts
    // as finished.
    if (mPreset->mDestroy != 0 && mDeformTimer == 0 && loopEnded && mStatus == kJumpadActive)
        mState = static_cast<uint16_t>(mState & ~kStateEnabled);
}

void cJumpad::UpdateOffsets()
{
    // The offsets are rebuilt from zero each tick; the effects below add to them, so deformation,
    // bob and breathing can overlap without building up.
    for (float& offset : mCornerOffsets)
        offset = 0.0f;
    const cJumpadPreset& preset = *mPreset;
    const float width = mSize[0];
    const float height = mSize[1];

    if (mDeformTimer > 0) {
        // A time that is no multiple of 10 ends at 0 rather than wrapping
        // the unsigned count round to a huge deformation.
        mDeformTimer = mDeformTimer > 10 ? mDeformTimer - 10 : 0;
        const uint32_t total = preset.mTime;
        if (mDeformTimer != 0 && total > 0) {
            const float r = static_cast<float>(mDeformTimer);
            // Falls in a straight line from nearly 1 to 0, so the picture settles without a jump.
            // The timer starts at this same total, which keeps the fraction below 1.
            const float fade = r / static_cast<float>(total);
            if (preset.mDeformPeriod > 0) {
                // One full swing takes twice the period, as the phase moves by pi per period.
                const float phi = kPi * r / static_cast<float>(preset.mDeformPeriod);
                if (preset.mSphere != 0) {
                    const float dx = std::sin(phi) * mWobble[0] * width * preset.mDeformDelta * fade;
                    // Half a turn away from dx, so the sphere gets narrower while it gets taller
                    // and the other way round. The signs move opposite edges in opposite
                    // directions, which keeps the centre in place.
                    const float dy = std::sin(phi + kPi) * mWobble[1] * height * preset.mDeformDelta * fade;
                    const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
                    for (int k = 0; k < 4; ++k) {
                        mCornerOffsets[2 * k] += signs[k][0] * dx;
                        mCornerOffsets[2 * k + 1] += signs[k][1] * dy;
                    }
                } else {
                    // Only the two top corners move, so a flat pad is squeezed against its fixed
                    // bottom edge. With time 500, period 100, delta 0.25 and height 64, at 450 ms
                    // left the sine is 1 and the fade 0.9: the top sinks by 14.4 pixels.
                    const float dy = std::sin(phi) * preset.mDeformDelta * height * fade;
                    mCornerOffsets[1] += dy;
                    mCornerOffsets[3] += dy;
                }
            }
            if (preset.mBobPeriod > 0) {
                // The bob runs only while the deformation timer does, and fades with it. With time
                // 400, period 100 and delta 8, at 200 ms left the cosine is 1 and the fade 0.5,
                // giving 4 pixels downward.
                const float v = std::cos(kPi * r / static_cast<float>(preset.mBobPeriod)) * preset.mBobDelta * fade;
                if (preset.mSkew == 0) {
                    for (int k = 0; k < 4; ++k)
                        mCornerOffsets[2 * k + 1] += v;
                } else if (mProto != nullptr && (mProto->mFlags & kProtoMirrorX) != 0) {
                    mCornerOffsets[3] += v;  // top-right
                    mCornerOffsets[5] += v;  // bottom-right
                } else {
                    mCornerOffsets[1] += v;  // top-left
                    mCornerOffsets[7] += v;  // bottom-left
                }
            }
        }
    }

    if (preset.mBreathPeriod > 0) {
        // Breathing needs no throw and goes on for as long as the pad is updated; the remainder
        // keeps the phase below the period.
        mBreathPhase = (mBreathPhase + 10) % preset.mBreathPeriod;
        const float psi = 2.0f * kPi * static_cast<float>(mBreathPhase) / static_cast<float>(preset.mBreathPeriod);
        // Width and height are a quarter cycle apart. With a period of 2000, phase 0 draws the
        // sides fully in and leaves the height alone; phase 500 does the reverse.
        const float bx = std::cos(psi) * width * preset.mBreathDelta;
        const float by = std::sin(psi) * height * preset.mBreathDelta;
        const float signs[4][2] = {{1, 1}, {-1, 1}, {-1, -1}, {1, -1}};
        for (int k = 0; k < 4; ++k) {
            mCornerOffsets[2 * k] += signs[k][0] * bx;
            mCornerOffsets[2 * k + 1] += signs[k][1] * by;
        }
    }
}

// Backs are found by looking through the pad's own folder every tick, so no pointers to them are
// kept. If two pads share a folder, both write to the same backs and the later update wins.
void cJumpad::PassToBacks()
{
    if (mParent == nullptr)
        return;
    const cPtrArray<cInstance>& children = mParent->mChildren;
    for (uint32_t k = 0; k < children.count; ++k) {
        cInstance* child = children.items[k];
        if (child == nullptr || child->mProto == nullptr || child->mProto->mType != cJumpadBack::kTypeId)
            continue;
        auto* back = dynamic_cast<cJumpadBack*>(child);
        if (back == nullptr)
            continue;
        back->mAngle = mAngle;
        // Copies by the size of the pad's array, so the back's array must hold the same eight
        // floats in the same corner order.
        std::memcpy(back->mCornerOffsets, mCornerOffsets, sizeof(mCornerOffsets));
    }
}

void cJumpad::Draw()
{
    cAnimation* animation = mPlayer.mAnimation;
    if (mOff != 0 || animation == nullptr || animation->image == nullptr)
        return;
    const int32_t frame = mPlayer.mPosition / kAnimFrameUnit;
    // Tiled pads are drawn without the corner offsets, so deformation, bob and breathing do not
    // show on them.
    if (mProto != nullptr && (mProto->mFlags & kProtoTiled) != 0) {
        DrawImageQuad(animation->image, animation->frames, frame, false);
        return;
    }
    DrawMovedCorners(*this, animation->image, mCornerOffsets, animation->frames, frame);
}

/*
 * Builds particle effects from layout properties and runs them. On loading, an emitter's keys are
 * gathered into an EmitterKeys, which then yields a particle look, an emission area and a velocity
 * ring for its Zest emitter. A host object holds the particle system that emitters feed, and
 * updates and draws it while visible. Each emitter finds its host by name among the objects of its
 * own item, and does not run until that lookup has succeeded.
 */
#include "game/ui/ParticleSprite.h"

#include <cmath>

#include "game/ui/LytFile.h"
#include "game/ui/LytValue.h"
#include "media/images/Graphics.h"

namespace Zest {

namespace {

constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

float Real(const std::string& value)
{
    return static_cast<float>(LytParseReal(value));
}

// What an emitter's keys say, before it becomes a look and an emitter.
struct EmitterKeys {
    // The defaults for scale and rotation are the neutral values MakeParticleType tests for, so a
    // record without these keys sets no transform or rotate flag through its keyframes.
    float scale[3] = {1, 1, 1};
    float rotate[3] = {0, 0, 0};  // degrees
    Color colour[3];              // start, centre, finish
    float centerParam = 0.5f;
    int32_t repeat = 1;
    bool additive = false;
    bool externalForce = false;
    float damp = 0;
    float force[2] = {0, 0};
    float floorY = 0;
    int32_t sinPeriod = 0;
    float sinAmpl = 0;
    float centre[2] = {0, 0};
    float rate = 0;
    int32_t minTime = 0;
    int32_t deltaTime = 0;
    int32_t startDelay = 0;
    float startAngle = 0;  // degrees
    float startDeltaAngle = 0;
    float delta[3] = {0, 0, 0};
    int32_t posType = 0;
    float posRadius2 = 0;
    float vel[2] = {0, 0};
    float velRadius[2] = {0, 0};
    float velScale = 1;
};

// Reads the keys in file order, a later one overriding; an empty value
// leaves the key as it was.
EmitterKeys ReadEmitterKeys(const sObject& object, const Color& spriteColour, std::string& ownerName)
{
    EmitterKeys k;
    // All three keyframes begin as the sprite's colour, and no key below changes the start one. A
    // missing centre or finish key therefore holds the sprite's colour at that point.
    for (Color& c : k.colour)
        c = spriteColour;
    for (const auto& [key, value] : object.mProperties) {
        if (value.empty())
            continue;
        if (key == "_strOwnerName")
            ownerName = value;
        else if (key == "_floatStartScale")
            k.scale[0] = Real(value);
        else if (key == "_floatCenterScale")
            k.scale[1] = Real(value);
        else if (key == "_floatFinishScale")
            k.scale[2] = Real(value);
        else if (key == "_floatStartRotate")
            k.rotate[0] = Real(value);
        else if (key == "_floatCenterRotate")
            k.rotate[1] = Real(value);
        else if (key == "_floatFinishRotate")
            k.rotate[2] = Real(value);
        else if (key == "_colorItemCenter" || key == "_colorItemFinish") {
            // Only red, green and blue are copied; alpha belongs to the opacity keys. Assigning
            // the whole parsed colour would make the result depend on which of the two keys comes
            // first.
            Color& c = k.colour[key == "_colorItemCenter" ? 1 : 2];
            const Color parsed = LytParseColor(value);
            c.mRed = parsed.mRed;
            c.mGreen = parsed.mGreen;
            c.mBlue = parsed.mBlue;
        } else if (key == "_intCenterOpacity")
            k.colour[1].mAlpha = LytParseInt(value);
        else if (key == "_intFinishOpacity")
            k.colour[2].mAlpha = LytParseInt(value);
        else if (key == "_floatCenterParam")
            k.centerParam = Real(value);
        else if (key == "_intRepeat")
            k.repeat = LytParseInt(value);
        else if (key == "_intAdd")
            k.additive = LytParseInt(value) != 0;
        else if (key == "_intExternalForce")
            k.externalForce = LytParseInt(value) != 0;
        else if (key == "_floatDamp")
            k.damp = Real(value);
        else if (key == "_floatForceX")
            k.force[0] = Real(value);
        else if (key == "_floatForceY")
            k.force[1] = Real(value);
        else if (key == "_floatFloorY")
            k.floorY = Real(value);
        else if (key == "_intSinPeriod")
            k.sinPeriod = LytParseInt(value);
        else if (key == "_floatSinAmpl")
            k.sinAmpl = Real(value);
        else if (key == "_floatCenterX")
            k.centre[0] = Real(value);
        else if (key == "_floatCenterY")
            k.centre[1] = Real(value);
        else if (key == "_floatRate")
            k.rate = Real(value);
        else if (key == "_intMinTime")
            k.minTime = LytParseInt(value);
        else if (key == "_intDeltaTime")
            k.deltaTime = LytParseInt(value);
        else if (key == "_intStartDelay")
            k.startDelay = LytParseInt(value);
        else if (key == "_floatStartAngle")
            k.startAngle = Real(value);
        else if (key == "_floatStartDeltaAngle")
            k.startDeltaAngle = Real(value);
        else if (key == "_floatDeltaRed")
            k.delta[0] = Real(value);
        else if (key == "_floatDeltaGreen")
            k.delta[1] = Real(value);
        else if (key == "_floatDeltaBlue")
            k.delta[2] = Real(value);
        else if (key == "_intPosType")
            k.posType = LytParseInt(value);
        else if (key == "_floatPosRadius2")
            k.posRadius2 = Real(value);
        else if (key == "_floatVelX")
            k.vel[0] = Real(value);
        else if (key == "_floatVelY")
            k.vel[1] = Real(value);
        else if (key == "_floatVelRadius1")
            k.velRadius[0] = Real(value);
        else if (key == "_floatVelRadius2")
            k.velRadius[1] = Real(value);
        else if (key == "_floatVelScale")
            k.velScale = Real(value);
    }
    return k;
}

// One colour channel of the three keyframes.
int32_t Channel(const Color& c, int channel)
{
    switch (channel) {
    case 0:
        return c.mRed;
    case 1:
        return c.mGreen;
    case 2:
        return c.mBlue;
    default:
        return c.mAlpha;
    }
}

void SetChannel(cParticleKeyframe& key, int channel, float value)
{
    // The order must match Channel(): 0 red, 1 green, 2 blue, 3 alpha. The channel indexes this
    // array directly, so it has to lie in 0..3.
    float* fields[] = {&key.red, &key.green, &key.blue, &key.alpha};
    *fields[channel] = value;
}

// The look from the keys: each keyframe group written only where it leaves
// the neutral values, with the flag that makes it count.
std::unique_ptr<cParticleType> MakeParticleType(const EmitterKeys& k, Image* image)
{
    uint16_t flags = kParticleAlive;
    // A start angle or spread needs the rotate flag even when the rotation keyframes are all zero.
    // The angles are still in degrees here, which does not matter for a test against zero.
    if (k.startAngle != 0.0f || k.startDeltaAngle != 0.0f)
        flags |= kParticleRotate;
    if (k.additive)
        flags |= kParticleAdditive;
    if (k.externalForce)
        flags |= kParticleExternalForce;
    auto type = std::make_unique<cParticleType>(k.force, image, flags, k.damp, k.centerParam, k.repeat);

    // The group is written whole or not at all: scales of 1, 2, 1 store all three keyframes,
    // because one differing value is enough to make the others count.
    if (!(k.scale[0] == 1.0f && k.scale[1] == 1.0f && k.scale[2] == 1.0f)) {
        for (int i = 0; i < 3; ++i)
            type->mKeyframes[i].scale = k.scale[i];
        type->mFlags |= kParticleTransform;
    }
    if (!(k.rotate[0] == 0.0f && k.rotate[1] == 0.0f && k.rotate[2] == 0.0f)) {
        // The layout gives degrees and the keyframes take radians, so 90 is stored as about 1.571.
        for (int i = 0; i < 3; ++i)
            type->mKeyframes[i].rotation = k.rotate[i] * kDegreesToRadians;
        type->mFlags |= kParticleRotate;
    }
    for (int channel = 0; channel < 4; ++channel) {
        // Each channel is judged alone, 255 throughout being neutral. With red at 255, 255, 0 and
        // the rest at 255, only the red keyframes are written, yet the tint flag is set for the
        // look as a whole.
        if (Channel(k.colour[0], channel) == 255 && Channel(k.colour[1], channel) == 255 &&
            Channel(k.colour[2], channel) == 255)
            continue;
        for (int i = 0; i < 3; ++i)
            SetChannel(type->mKeyframes[i], channel, static_cast<float>(Channel(k.colour[i], channel)));
        type->mFlags |= kParticleTint;
    }
    // Zero means no floor, so the bounce flag stays off.
    if (k.floorY != 0.0f) {
        type->mFloorY = k.floorY;
        type->mFlags |= kParticleBounce;
    }
    // The period decides alone: an amplitude given without a period is dropped.
    if (k.sinPeriod != 0) {
        type->mWobblePeriod = k.sinPeriod;
        type->mWobbleAmplitude = k.sinAmpl;
        type->mFlags |= kParticleWobble;
    }
    if (k.centre[0] != 0.0f || k.centre[1] != 0.0f) {
        type->mPivot[0] = k.centre[0];
        type->mPivot[1] = k.centre[1];
        type->mFlags |= kParticleMatrix;
    }
    return type;
}

} // namespace

// Turns an item's rectangle into the area particles start from. The second radius is used by the
// ring alone, and the width and height are ignored for a point.
cEmitterShape LytEmissionShape(int32_t posType, int32_t x, int32_t y, int32_t width, int32_t height,
                               float secondRadius)
{
    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    const float fw = static_cast<float>(width);
    const float fh = static_cast<float>(height);
    cEmitterShape shape;
    switch (posType) {
    case kShapePoint:
        shape.type = kShapePoint;
        shape.s1 = fx;
        shape.s2 = fy;
        break;
    case kShapeLine:
        shape.type = kShapeLine;
        shape.s1 = fx;
        shape.s2 = fy;
        // Width and height go in as they are, not added to the corner as in the rectangle case.
        shape.s3 = fw;
        shape.s4 = fh;
        break;
    case kShapeRing: {
        // The ring is centred in the rectangle and squeezed vertically to fit it. For x 10, y 20,
        // width 100 and height 50 the centre is (60, 45), the first radius 50 and the vertical
        // scale 0.5. Absolute values keep the radius and scale from going negative.
        const float halfWidth = std::fabs(fw) / 2.0f;
        const float halfHeight = std::fabs(fh) / 2.0f;
        // A rectangle of no width has no ellipse to fit; its ring stays round
        // rather than dividing by zero.
        const float scaleY = width != 0 ? std::fabs(fh) / std::fabs(fw) : 1.0f;
        shape.SetRing(fx + halfWidth, fy + halfHeight, halfWidth, secondRadius, 1.0f, scaleY);
        break;
    }
    default:
        // Every other type number ends up here as well. The rectangle is passed by its corners:
        // 10, 20, 100, 50 becomes 10, 20, 110, 70.
        shape.SetRect(fx, fy, fx + fw, fy + fh);
        break;
    }
    return shape;
}

// --- the host ----------------------------------------------------------------

void cParticleInterface::OnLoaded()
{
    int32_t maxEmitters = 0;
    int32_t maxParticles = 0;
    for (const auto& [key, value] : mProperties) {
        if (value.empty())
            continue;
        if (key == "_intMaxEmitters")
            maxEmitters = LytParseInt(value);
        else if (key == "_intMaxParticles")
            maxParticles = LytParseInt(value);
    }
    // Init runs even when the keys are absent or empty, with zero for each limit not given.
    mSystem.Init(maxEmitters, maxParticles);
}

void cParticleInterface::Update(int /*updateCount*/)
{
    // While hidden, the system is neither advanced nor drawn from here, so its particles pick up
    // where they stopped when the host is shown again.
    if (mVisible)
        mSystem.Update();
}

void cParticleInterface::Draw(Graphics* g)
{
    if (mVisible && g != nullptr)
        mSystem.Draw(*g);
}

// --- the emitter -------------------------------------------------------------

void cEmitterInterface::OnLoaded()
{
    // This also fills mOwnerName, so it has to run before FindOwnerSystem below. The sprite's
    // colour and image must be set by now, since the look is built from them.
    const EmitterKeys k = ReadEmitterKeys(*this, mColor, mOwnerName);
    mParticleType = MakeParticleType(k, mImage);

    cEmitterShape velocity;
    // Velocities come from a ring around (VelX, VelY); without any velocity keys both its centre
    // and its radii are zero.
    velocity.SetRing(k.vel[0], k.vel[1], k.velRadius[0], k.velRadius[1], 1.0f, k.velScale);
    const cEmitterShape area = LytEmissionShape(k.posType, mX, mY, mWidth, mHeight, k.posRadius2);
    // The emitter receives a bare pointer to the look, so mParticleType must stay alive and
    // unreplaced for as long as the emitter uses it.
    mEmitter.Start(-1, area, velocity, k.rate, mParticleType.get(), k.minTime, k.deltaTime, k.startDelay);
    mEmitter.mColourRange[0] = k.delta[0];
    mEmitter.mColourRange[1] = k.delta[1];
    mEmitter.mColourRange[2] = k.delta[2];
    mEmitter.mRotationMin = k.startAngle * kDegreesToRadians;
    mEmitter.mRotationRange = k.startDeltaAngle * kDegreesToRadians;

    // Finds the host only if it is already in the item's vector; otherwise this stays null and
    // Update tries again.
    mOwnerSystem = FindOwnerSystem();
    mEmitter.mOwner = mOwnerSystem;
}

void cEmitterInterface::Update(int /*updateCount*/)
{
    if (!mVisible)
        return;
    // Once found, the host is not looked up again, so it must outlive this emitter's updates.
    if (mOwnerSystem != nullptr) {
        mEmitter.Update();
        return;
    }
    // A host later in the item did not exist when this emitter was loaded.
    mOwnerSystem = FindOwnerSystem();
    // This update only makes the link; the emitter first runs on the next one.
    mEmitter.mOwner = mOwnerSystem;
}

cParticleSystem* cEmitterInterface::FindOwnerSystem() const
{
    if (mOwner == nullptr)
        return nullptr;
    // The cast yields null for an object of another class too. Naming something that is not a
    // particle host thus leaves the emitter idle, searching again on each visible update.
    auto* host = dynamic_cast<cParticleInterface*>(FindLytObject(mOwnerName, *mOwner));
    return host != nullptr ? &host->mSystem : nullptr;
}

} // namespace Zest

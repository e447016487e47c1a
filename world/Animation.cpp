#include "world/Animation.h"

#include <cmath>
#include <cstdlib>

#include "media/images/Image.h"
#include "world/ImageCache.h"
#include "world/IniReader.h"

namespace {

const char kDefaultSection[] = "default";
constexpr int32_t kInt16Min = -32768;
constexpr int32_t kInt16Max = 32767;

// The value text of a key, empty when the key is missing or its value is
// empty or too long for a number.
bool ReadIntText(const char* iniPath, const char* section, const char* key, int32_t* out)
{
    char text[12] = {};
    if (!IniReadString(iniPath, section, key, text, 10) || text[0] == 0)
        return false;
    if (!IniReadInt(iniPath, section, key))
        return false;
    *out = gIniInt;
    return true;
}

// The key's value from the section, else from "default", else 0, held to
// [low, high] with a log line naming the section it came from.
int32_t ReadHeld(const char* section, const char* key, const char* iniPath, int32_t low, int32_t high)
{
    int32_t value = 0;
    const char* from = section;
    if (!ReadIntText(iniPath, section, key, &value)) {
        from = kDefaultSection;
        if (!ReadIntText(iniPath, kDefaultSection, key, &value))
            value = 0;
    }
    return IniHoldInt(value, low, high, iniPath, from, key);
}

// Sizes, frame counts and times are never negative.
int16_t ReadCount(const char* section, const char* key, const char* iniPath)
{
    return static_cast<int16_t>(ReadHeld(section, key, iniPath, 0, kInt16Max));
}

} // namespace

int16_t ReadAnimationInt(const char* section, const char* key, const char* iniPath)
{
    // A 16-bit field: a larger value would come back with another sign.
    return static_cast<int16_t>(ReadHeld(section, key, iniPath, kInt16Min, kInt16Max));
}

void LoadAnimation(const char* iniPath, cAnimation* out, const char* section)
{
    char name[512] = {};
    if (!IniReadString(iniPath, section, "name", name, sizeof(name)))
        name[0] = 0;
    out->image = nullptr;
    if (gImageCache != nullptr)
        out->image = gImageCache->GetImage(name, 0)->image;
    out->frames = static_cast<uint16_t>(ReadCount(section, "frames", iniPath));
    out->time = static_cast<uint16_t>(ReadCount(section, "time", iniPath) * 100 / 1000);
    out->box[0] = ReadAnimationInt(section, "bbx", iniPath);
    out->box[1] = ReadAnimationInt(section, "bby", iniPath);
    out->box[2] = ReadCount(section, "bbxs", iniPath);
    out->box[3] = ReadCount(section, "bbys", iniPath);
    out->frameOffset[0] = ReadAnimationInt(section, "sprx", iniPath);
    out->frameOffset[1] = ReadAnimationInt(section, "spry", iniPath);
    out->mirrorOffset[0] = ReadAnimationInt(section, "flip_dx", iniPath);
    out->mirrorOffset[1] = ReadAnimationInt(section, "flip_dy", iniPath);
    out->reverse = static_cast<uint8_t>(ReadAnimationInt(section, "reverse", iniPath));
}

// --- cAnimPlayer -------------------------------------------------------------

void cAnimPlayer::Start(int16_t startFrame, bool loop, bool reverse)
{
    if (mAnimation == nullptr)
        return;
    bool backwards = reverse || mAnimation->reverse != 0;
    mFlags = kAnimPlaying | (backwards ? kAnimReverse : 0);
    mLoops = 0;
    mLoopsBeforeStep = 0;
    int32_t start = static_cast<int32_t>(startFrame) * kAnimFrameUnit;
    mPosition = backwards ? mLength - (start + 1) : start;
    // An animation without frames has no position but 0.
    if (mLength <= 0)
        mPosition = 0;
    if (loop)
        mFlags |= kAnimLoop;
}

bool cAnimPlayer::AdvanceLoop()
{
    mPosition += mStep;
    mLoopsBeforeStep = mLoops;
    if (mPosition <= mLength - 1)
        return false;
    mPosition -= mLength;
    ++mLoops;
    return true;
}

bool cAnimPlayer::AdvanceOnce()
{
    mPosition += mStep;
    mLoopsBeforeStep = mLoops;
    if (mPosition <= mLength - 1)
        return false;
    mPosition = mLength - 1;
    ++mLoops;
    return true;
}

bool cAnimPlayer::AdvanceReverseLoop()
{
    mPosition -= mStep;
    mLoopsBeforeStep = mLoops;
    if (mPosition >= 0)
        return false;
    mPosition += mLength;
    ++mLoops;
    return true;
}

bool cAnimPlayer::AdvanceReverseOnce()
{
    mPosition -= mStep;
    mLoopsBeforeStep = mLoops;
    if (mPosition >= 0)
        return false;
    mPosition = 0;
    ++mLoops;
    return true;
}

bool cAnimPlayer::Advance()
{
    if ((mFlags & kAnimPlaying) == 0 || mAnimation == nullptr || mAnimation->image == nullptr)
        return true;
    bool loop = (mFlags & kAnimLoop) != 0;
    if ((mFlags & kAnimReverse) == 0)
        return loop ? AdvanceLoop() : AdvanceOnce();
    return loop ? AdvanceReverseLoop() : AdvanceReverseOnce();
}

void cAnimPlayer::UpdateStep(const cAnimation* animation)
{
    if (animation == nullptr)
        return;
    mLength = static_cast<int32_t>(animation->frames) * kAnimFrameUnit;
    // The nearest whole number of ticks (ties to even); a product too large
    // for an int steps by 0 like one of 0 or less.
    float ticks = static_cast<float>(animation->time) * mSpeed;
    int32_t c = 0;
    if (ticks > 0.0f && ticks < 2147483520.0f)
        c = static_cast<int32_t>(std::nearbyint(ticks));
    mStep = c > 0 ? mLength / c : 0;
}

void cAnimPlayer::SetAnimation(cAnimation* next, bool restart)
{
    if (mAnimation != nullptr && next != nullptr && !restart) {
        // The phase carries over. From an animation without frames there is
        // no phase to keep: the position starts at 0.
        int32_t frames = mAnimation->frames;
        mPosition = frames != 0
                        ? static_cast<int32_t>(static_cast<int64_t>(next->frames) * mPosition / frames)
                        : 0;
    } else {
        mLoops = 0;
        mLoopsBeforeStep = 0;
    }
    mAnimation = next;
    UpdateStep(next);
}

// The box is written whatever withBox says (as the animation gives it);
// withBox decides only whether the player's scale applies to it. Callers
// with no box to fill pass null for both.
bool cAnimPlayer::GetFrameGeometry(float frameOffset[2], float frameSize[2], float boxOffset[2], float boxSize[2],
                                   bool withBox) const
{
    if (mAnimation == nullptr || mAnimation->image == nullptr)
        return false;
    const Zest::Image* image = mAnimation->image;
    const int32_t rows = mAnimation->frames != 0 ? mAnimation->frames : image->mNumRows;
    const int32_t cels[2] = {image->mNumCols > 0 ? image->mWidth / image->mNumCols : 0,
                             rows > 0 ? image->mHeight / rows : 0};
    const uint8_t mirrorBits[2] = {kAnimMirrorX, kAnimMirrorY};
    for (int axis = 0; axis < 2; ++axis) {
        const int32_t boxAt = mAnimation->box[axis];
        const int32_t boxLength = mAnimation->box[axis + 2];
        int32_t offset = mAnimation->frameOffset[axis];
        if ((mFlags & mirrorBits[axis]) != 0)
            offset = boxAt - ((offset + cels[axis]) - (boxAt + boxLength)) + mAnimation->mirrorOffset[axis];
        frameSize[axis] = static_cast<float>(cels[axis]) * mScale[axis];
        frameOffset[axis] = static_cast<float>(offset) * mScale[axis];
        // The box is always the animation's; only its scaling asks for
        // withBox. A caller that has no box passes none.
        const float boxScale = withBox ? mScale[axis] : 1.0f;
        if (boxOffset != nullptr)
            boxOffset[axis] = static_cast<float>(boxAt) * boxScale;
        if (boxSize != nullptr)
            boxSize[axis] = static_cast<float>(boxLength) * boxScale;
    }
    return true;
}

int32_t cAnimPlayer::GetFrame() const
{
    int32_t frame = mPosition >> kAnimFractionBits;
    int32_t last = mAnimation != nullptr ? static_cast<int32_t>(mAnimation->frames) - 1 : 0;
    if (frame > last)
        frame = last;
    return frame < 0 ? 0 : frame;
}

#pragma once
// Frame animations: a strip of frames stacked in the rows of one image,
// described by a section of an object's .ini file, and the player that
// steps through it every 10 ms tick in fixed point with 10 fraction bits.
#include <cstdint>

namespace Zest {
class Image;
}

struct cAnimation {
    uint16_t frames = 0;  // rows of the image
    uint16_t time = 0;    // ticks of 10 ms for one run through all frames
    Zest::Image* image = nullptr;  // owned by the image cache; null when missing
    int16_t frameOffset[2] = {0, 0};   // "sprx", "spry": top-left of a frame from the position
    int16_t mirrorOffset[2] = {0, 0};  // "flip_dx", "flip_dy": added when mirrored
    int16_t box[4] = {0, 0, 0, 0};     // "bbx", "bby", "bbxs", "bbys": collision box from the position
    uint8_t reverse = 0;               // "reverse": plays backwards
};

// The key of the section as a 16-bit value; when the key is missing or its
// value is empty, the same key of the section "default" of the same file;
// 0 when that is missing too. A value beyond 16 bits is held to the
// nearer end (logged), not wrapped. LoadAnimation holds sizes, frame counts
// and times to 0 .. 32767 the same way.
int16_t ReadAnimationInt(const char* section, const char* key, const char* iniPath);
// Reads one animation from a section. The image comes from the image cache
// by the key "name"; the frame count stays with the animation (the cached
// image may be cut differently by others).
void LoadAnimation(const char* iniPath, cAnimation* out, const char* section);

// Fixed point: frame index = position >> kAnimFractionBits.
constexpr int32_t kAnimFractionBits = 10;
constexpr int32_t kAnimFrameUnit = 1 << kAnimFractionBits;

enum : uint8_t {
    kAnimLoop = 0x01,
    kAnimReverse = 0x02,
    kAnimPlaying = 0x04,
    kAnimMirrorX = 0x08,
    kAnimMirrorY = 0x10,
};

class cAnimPlayer {
public:
    // Plays from startFrame (counted from the end in reverse). The reverse
    // bit comes from the argument or the animation; the mirror bits are
    // cleared. Nothing without an animation.
    void Start(int16_t startFrame, bool loop, bool reverse);
    // One tick by the flags. True when a run ended this tick (a wrap, or the
    // end reached and held) or when the player cannot play.
    bool Advance();
    // The four steps of Advance, regardless of the playing flag.
    bool AdvanceLoop();
    bool AdvanceOnce();
    bool AdvanceReverseLoop();
    bool AdvanceReverseOnce();
    // Changes the animation; without restart the position keeps its phase
    // (scaled by the ratio of the frame counts).
    void SetAnimation(cAnimation* next, bool restart);
    // Length and step from an animation's frames and time and the speed;
    // nothing for a null animation.
    void UpdateStep(const cAnimation* animation);
    // The current frame's offset and size, scaled by the player's scale,
    // and the animation's collision box, scaled only with withBox (null box
    // outputs are skipped); mirroring reflects the frame about the box.
    // False, nothing written, without an animation or without an image.
    bool GetFrameGeometry(float frameOffset[2], float frameSize[2], float boxOffset[2], float boxSize[2],
                          bool withBox) const;
    // The frame shown: position >> 10, kept inside the animation.
    int32_t GetFrame() const;

    cAnimation* mAnimation = nullptr;  // not owned
    int32_t mPosition = 0;
    int32_t mLength = 0;  // frames * 1024
    int32_t mStep = 0;    // position change per tick
    uint8_t mFlags = 0;
    int32_t mLoops = 0;            // completed runs
    int32_t mLoopsBeforeStep = 0;  // mLoops before the latest step
    float mScale[2] = {1.0f, 1.0f};
    float mSpeed = 1.0f;  // factor on the animation's time: 2 plays at half speed
};

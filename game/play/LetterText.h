#pragma once
// Animated letter text: one line of text whose letters are separate
// sprites. They fly in one after another (growing, bouncing, spinning or
// sliding, and fading in), hold still, and later leave the same way in
// reverse. The game screen shows its end-of-level and secret messages with
// three of these groups.
//
// A text is laid out from the first active layer of a bitmap font
// (Zest::ImageFont): each letter keeps that layer's picture and its glyph
// rectangle. Any other font leaves the letters without a picture (they
// still animate, but the owner has nothing to draw for them).
//
// The owner runs the clock (LetterText::Update, one 10 ms step) and draws:
// every letter that is neither idle nor gone, with its colour as the
// current colour and images tinted, by
//   Graphics::DrawImageTransformF(image, transform, glyph,
//                                 baseX + 0.5f * glyph width, baseY + 0.5f * glyph height)
// so that the transform's scale and rotation act about the glyph's centre
// and its translation places the letter. A letter without an image is not
// drawn.
#include <cstdint>
#include <string>
#include <vector>

#include "media/Color.h"
#include "media/Rect.h"
#include "media/Transform.h"

namespace Zest {
class Font;
class Image;
} // namespace Zest

// Animation flags. Scale with LetterAnimBounce as well ends in a bounce.
enum LetterAnimFlags : uint8_t {
    LetterAnimRotate = 0x01,
    LetterAnimScale = 0x02,
    LetterAnimBounce = 0x04,  // only together with LetterAnimScale
    LetterAnimFade = 0x08,
    LetterAnimOffset = 0x10,  // moves in from (offsetX, offsetY)
    LetterAnimSlide = 0x20,   // slides out of the text's centre point
};

enum LetterState : int32_t {
    LetterIdle = 0,
    LetterAppearing = 1,
    LetterShown = 2,
    LetterDisappearing = 3,
    LetterGone = 4,
};

// How a letter appears or disappears. Copied into every letter.
struct LetterAnim {
    uint8_t flags = 0;             // LetterAnimFlags
    int32_t delay = 0;             // ms of extra wait per letter index
    int32_t duration = 0;          // ms
    float offsetX = 0;             // start offset of LetterAnimOffset
    float offsetY = 0;
    int32_t startDelay = 0;        // ms before the first letter
    float bounceAmplitude = 0.25f;  // size of the final bounce
    int32_t bouncePeriod = 150;    // ms of the final bounce
    float scaleAmplitude = 15.0f;  // extra scale at the start
    float rotationAmplitude = 6.2831853f;  // radians at the start
    int32_t sound = 0;             // sound id played as a letter starts; 0 none
    int32_t soundStep = 1;         // the sound plays for indices that are multiples of it
};

// The arguments, with the defaults above for the rest.
LetterAnim MakeLetterAnim(uint8_t flags, int32_t delay, int32_t duration, float offsetX, float offsetY);

// The game screen's message animations. The letter sound is the resource
// sound "SOUND_LETTER" as fetched when the call is made.
LetterAnim MessageAppear();     // scale with bounce and fade, 40 ms apart, letter sound on every 2nd
LetterAnim MessageDisappear();  // fade, all at once
LetterAnim SecretAppear();      // grows from nothing and fades in
LetterAnim SecretDisappear();   // shrinks to nothing and fades out

struct LetterSprite {
    Zest::Image* image = nullptr;  // the font layer's picture, not owned
    int32_t character = 0;         // the character code (0 to 255)
    int32_t penX = 0;              // the letter's place on the line
    int32_t penY = 0;
    int32_t index = 0;             // position in the text, from 0
    Zest::Color color = Zest::Color::White;  // its alpha is the letter's alpha
    Zest::Transform transform;     // rebuilt every update
    float x = 0;                   // offset from the text's centre point
    float y = 0;
    float baseX = 0;               // the text's centre point on the screen
    float baseY = 0;
    Zest::Rect glyph;              // source rectangle in the image
    LetterAnim appear;
    LetterAnim disappear;
    int32_t timer = 0;             // ms; negative while waiting for its turn
    int32_t state = LetterIdle;

    // One 10 ms step.
    void Update();
};

// Adds the animation at time t (ms) to the letter's transform and sets its
// alpha; the caller resets the transform first.
void ApplyLetterAnim(const LetterAnim& anim, LetterSprite& letter, int32_t t);

class LetterText {
public:
    // Replaces the letters with the text centred on (centreX, centreY).
    // start: group time (ms after this call) at which the letters start
    // disappearing by themselves, or -1 for never. An empty text leaves the
    // group without letters and keeps its start time and timer.
    void Set(const std::string& text, Zest::Font* font, int32_t centreX, int32_t centreY, int32_t start,
             const LetterAnim& appear, const LetterAnim& disappear);
    void StartAppear();
    void StartDisappear();
    // Every letter back to idle.
    void Reset();
    // One 10 ms step as the owner runs it: the group timer, the disappearing
    // at the start time, then every letter.
    void Update();

    // True for a group without letters.
    bool AllShown() const;
    bool AllGone() const;
    // Some letter is not idle.
    bool AnyActive() const;

    int32_t Count() const { return static_cast<int32_t>(letters.size()); }

    std::vector<LetterSprite> letters;
    int32_t startTime = -1;  // group ms; -1 never by themselves
    int32_t timer = 0;       // group ms since the text was set
};

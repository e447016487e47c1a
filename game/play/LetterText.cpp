/*
 * Lays a line of text out as separate letter sprites and steps each one through waiting,
 * appearing, resting and leaving. Set computes the letters' places around the text's centre and
 * leaves them idle; StartAppear and StartDisappear then give each letter a state and a timer,
 * negative while it waits. A group step may start the disappearing, then steps the letters, which
 * rebuild transform and alpha from their timers. One pose function serves both directions, since
 * leaving runs its time backwards.
 */
#include "game/play/LetterText.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "core/app/ZestAppBase.h"
#include "media/fonts/ImageFont.h"
#include "world/ResourceIds.h"

namespace {

constexpr float kPi = 3.14159265f;
constexpr float kTwoPi = 6.2831853f;

int32_t ClampToInt(int64_t value)
{
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// t / d; an animation without length is over at once.
float Progress(float t, float d)
{
    return d > 0 ? t / d : 1.0f;
}

// The wait before a letter's turn, as a negative timer.
int32_t WaitTimer(const LetterAnim& anim, int32_t index)
{
    // With a delay of 40 and no start delay, letter 3 begins at -120 and reaches 0 on its twelfth
    // 10 ms step. Widening before the product keeps a long text from overflowing it.
    return ClampToInt(-(static_cast<int64_t>(anim.delay) * index) - anim.startDelay);
}

} // namespace

LetterAnim MakeLetterAnim(uint8_t flags, int32_t delay, int32_t duration, float offsetX, float offsetY)
{
    LetterAnim anim;
    anim.flags = flags;
    anim.delay = delay;
    anim.duration = duration;
    anim.offsetX = offsetX;
    anim.offsetY = offsetY;
    return anim;
}

LetterAnim MessageAppear()
{
    // The default bounce period of 150 ms lies inside the 400, so the scale falls from 16 to 1 in
    // 250 ms and bounces for the rest.
    LetterAnim anim = MakeLetterAnim(LetterAnimScale | LetterAnimBounce | LetterAnimFade, 40, 400, 0, 0);
    anim.sound = SOUND_LETTER;
    anim.soundStep = 2;
    return anim;
}

LetterAnim MessageDisappear()
{
    return MakeLetterAnim(LetterAnimFade, 0, 500, 0, 0);
}

LetterAnim SecretAppear()
{
    LetterAnim anim = MakeLetterAnim(LetterAnimScale | LetterAnimFade, 40, 300, 0, 0);
    anim.bounceAmplitude = 0;
    anim.bouncePeriod = 0;
    // An extra scale of -1 makes the total scale 0 at the start; halfway through it is 1 - 0.25 =
    // 0.75.
    anim.scaleAmplitude = -1.0f;
    anim.rotationAmplitude = -kTwoPi;
    return anim;
}

LetterAnim SecretDisappear()
{
    LetterAnim anim = SecretAppear();
    anim.rotationAmplitude = kTwoPi;
    return anim;
}

// --- one letter ---------------------------------------------------------------

void ApplyLetterAnim(const LetterAnim& anim, LetterSprite& letter, int32_t time)
{
    // Time 0 is the pose farthest from rest, time d the resting pose. Scale and rotation go in
    // before the translations, so that they turn and size the glyph and not its offset from the
    // centre.
    const float d = static_cast<float>(anim.duration);
    const float t = static_cast<float>(time);
    const uint8_t flags = anim.flags;

    if ((flags & LetterAnimScale) != 0 && (flags & LetterAnimBounce) != 0) {
        const float p = static_cast<float>(anim.bouncePeriod);
        float s;
        // With t at 0 or more, passing this test also proves the divisor positive. For d = 400 and
        // p = 150, t = 125 gives k = 0.5 and, with amplitude 15, a scale of 4.75.
        if (t < d - p) {
            float k = 1.0f - t / (d - p);
            s = k * k * anim.scaleAmplitude;
        } else {
            // Half a sine wave over the last p ms: 0 at d - p, full amplitude midway, 0 again at
            // d, so the scale meets both neighbours without a jump.
            s = p > 0 ? std::sin((p + t - d) * kPi / p) * anim.bounceAmplitude : 0.0f;
        }
        letter.transform.Scale(s + 1.0f, s + 1.0f);
    } else if ((flags & LetterAnimScale) != 0) {
        float k = 1.0f - Progress(t, d);
        float s = k * k * anim.scaleAmplitude + 1.0f;
        letter.transform.Scale(s, s);
    }

    if ((flags & LetterAnimRotate) != 0) {
        float k = d > 0 ? (d - t) / d : 0.0f;
        letter.transform.Rotate(k * k * anim.rotationAmplitude);
    }

    // StartAppear leaves alpha at 0, so without a fade the other branch has to make the letter
    // opaque when its turn comes.
    if ((flags & LetterAnimFade) != 0)
        letter.color.mAlpha = static_cast<int32_t>(std::lround(Progress(t, d) * 255.0f));
    else
        letter.color.mAlpha = 255;

    if ((flags & LetterAnimOffset) != 0) {
        // Squaring makes the move fast at first and gentle at the end: at half time a quarter of
        // the offset is left.
        float k = 1.0f - Progress(t, d);
        k = k * k;
        letter.transform.Translate(k * anim.offsetX, k * anim.offsetY);
    }

    if ((flags & LetterAnimSlide) != 0) {
        if (d > 0)
            letter.transform.Translate(letter.x * t / d, letter.y * t / d);
        else
            letter.transform.Translate(letter.x, letter.y);
    } else {
        letter.transform.Translate(letter.x, letter.y);
    }
}

void LetterSprite::Update()
{
    const int32_t old = timer;
    // Saturates, so a letter left shown for weeks keeps its place.
    timer = ClampToInt(static_cast<int64_t>(timer) + 10);
    // A waiting letter keeps the alpha and transform that StartAppear or StartDisappear gave it.
    if (timer < 0)
        return;
    if (state == LetterIdle || state == LetterGone)
        return;
    // The calls below add to the transform, so the last step's pose must go first.
    transform.Reset();

    if (state == LetterAppearing) {
        // A step below 1 would divide by zero: it counts as every letter.
        int32_t step = appear.soundStep > 0 ? appear.soundStep : 1;
        if (index % step == 0 && appear.sound != 0 && old < 0 && Zest::gAppBase != nullptr)
            Zest::gAppBase->PlaySample(appear.sound);
        if (timer < appear.duration) {
            ApplyLetterAnim(appear, *this, timer);
            return;
        }
        // There is no return here: the transform was just reset, and the next block must put the
        // letter in its place within this same step.
        state = LetterShown;
    }

    if (state == LetterShown) {
        transform.Translate(x, y);
        color.mAlpha = 255;
    }

    if (state == LetterDisappearing) {
        if (timer < disappear.duration) {
            // The time runs down towards 0: 10 ms into a fade of 500 the pose is that of 490, with
            // alpha 250.
            ApplyLetterAnim(disappear, *this, disappear.duration - timer);
        } else {
            state = LetterGone;
            color.mAlpha = 0;
        }
    }
}

// --- the group ----------------------------------------------------------------

void LetterText::Set(const std::string& text, Zest::Font* font, int32_t centreX, int32_t centreY,
                     int32_t start, const LetterAnim& appear, const LetterAnim& disappear)
{
    letters.clear();
    if (text.empty())
        return;
    letters.resize(text.size());

    // The first active layer of a bitmap font; none for any other font.
    const Zest::ActiveFontLayer* layer = nullptr;
    const Zest::FontData* data = nullptr;
    // Layer and data are set together or not at all, so the loop below tests only the layer.
    if (auto* imageFont = dynamic_cast<Zest::ImageFont*>(font); imageFont != nullptr && imageFont->mFontData != nullptr &&
                                                                imageFont->mFontData->mInitialized) {
        imageFont->EnsureActiveLayers();
        if (!imageFont->mActiveLayerList.empty() && imageFont->mActiveLayerList.front().mBaseFontLayer != nullptr) {
            layer = &imageFont->mActiveLayerList.front();
            data = imageFont->mFontData;
        }
    }

    int64_t pen = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        LetterSprite& letter = letters[i];
        letter.character = static_cast<unsigned char>(text[i]);
        letter.index = static_cast<int32_t>(i);
        letter.appear = appear;
        letter.disappear = disappear;
        letter.timer = 0;
        letter.state = LetterIdle;
        letter.color = Zest::Color::White;
        letter.transform.Reset();
        letter.penY = 0;
        letter.penX = ClampToInt(pen);
        if (layer == nullptr)
            continue;

        const Zest::FontLayer& base = *layer->mBaseFontLayer;
        uint8_t code = data->mCharMap[static_cast<unsigned char>(text[i])];
        const Zest::CharData& glyph = base.mCharData[code];
        letter.image = layer->mScaledImage;
        letter.glyph = layer->mScaledCharImageRects[code];
        // The offsets shift the picture only; the pen advances without them.
        letter.penX = ClampToInt(pen + glyph.mOffsetX + base.mOffsetX);
        pen += glyph.mWidth;
        // Kerning and spacing lie between two letters, so the last adds its width alone. Widths 10
        // and 12, kerning -1 and spacing 2 put the pen at 0 and 11 and end it at 23, halved to 11.
        if (i + 1 < text.size()) {
            uint8_t next = data->mCharMap[static_cast<unsigned char>(text[i + 1])];
            pen += static_cast<int64_t>(glyph.mKerningOffsets[next]) + base.mSpacing;
        }
    }

    // Integer halves, so the letters stand on whole pixels.
    const int32_t halfWidth = ClampToInt(pen) / 2;
    // The first letter's height serves them all, which keeps a common top line.
    const int32_t halfHeight = letters.front().glyph.mHeight / 2;
    for (LetterSprite& letter : letters) {
        letter.x = static_cast<float>(static_cast<int64_t>(letter.penX) - halfWidth);
        letter.y = static_cast<float>(static_cast<int64_t>(letter.penY) - halfHeight);
        letter.baseX = static_cast<float>(centreX);
        letter.baseY = static_cast<float>(centreY);
    }

    timer = 0;
    startTime = start;
}

void LetterText::StartAppear()
{
    for (LetterSprite& letter : letters) {
        letter.timer = WaitTimer(letter.appear, letter.index);
        letter.state = LetterAppearing;
        // A waiting letter already counts as appearing and would be drawn, so alpha hides it.
        letter.color.mAlpha = 0;
        letter.transform.Reset();
    }
}

void LetterText::StartDisappear()
{
    for (LetterSprite& letter : letters) {
        letter.timer = WaitTimer(letter.disappear, letter.index);
        letter.state = LetterDisappearing;
        letter.color.mAlpha = 255;
        letter.transform.Reset();
        // Update leaves the transform alone during the wait, so the resting place has to be set
        // here.
        letter.transform.Translate(letter.x, letter.y);
    }
}

void LetterText::Reset()
{
    for (LetterSprite& letter : letters) {
        letter.timer = 0;
        letter.state = LetterIdle;
        letter.color.mAlpha = 0;
        letter.transform.Reset();
    }
}

void LetterText::Update()
{
    const int32_t old = timer;
    timer = ClampToInt(static_cast<int64_t>(timer) + 10);
    // The window from old up to but excluding timer catches a start time in a single step: 25
    // falls between 20 and 30. Once the timer saturates, the window is empty.
    if (startTime >= 0 && old <= startTime && startTime < timer)
        StartDisappear();
    for (LetterSprite& letter : letters)
        letter.Update();
}

bool LetterText::AllShown() const
{
    return std::all_of(letters.begin(), letters.end(),
                       [](const LetterSprite& letter) { return letter.state == LetterShown; });
}

bool LetterText::AllGone() const
{
    return std::all_of(letters.begin(), letters.end(),
                       [](const LetterSprite& letter) { return letter.state == LetterGone; });
}

bool LetterText::AnyActive() const
{
    // Gone letters count as well, so this stays true after the text has left, until Reset or Set.
    return std::any_of(letters.begin(), letters.end(),
                       [](const LetterSprite& letter) { return letter.state != LetterIdle; });
}

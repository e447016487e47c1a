#include "game/ui/FishArea.h"

#include <cmath>

#include "game/ui/LytFile.h"
#include "game/ui/LytValue.h"
#include "media/Color.h"
#include "media/Transform.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "world/RandomSeed.h"

namespace Zest {

namespace {

constexpr float kPi = 3.14159265f;

// The rectangle comes from the layout file and may sit at the ends of the
// int range; band sums are taken in 64 bits and brought back into it.
int32_t ClampToInt(int64_t value)
{
    return value < INT32_MIN ? INT32_MIN : value > INT32_MAX ? INT32_MAX : static_cast<int32_t>(value);
}

int32_t RoundToInt(float value)
{
    return static_cast<int32_t>(std::lround(value));
}

// The fish's full alpha before the shadow's fade: bigger fish are clearer.
float FullAlpha(const AreaFish& fish)
{
    return fish.scale * 80.0f + 150.0f;
}

// The image faces left; a fish swimming right is drawn mirrored.
void FishTransform(const AreaFish& fish, Transform& t)
{
    t.Scale(fish.direction == 1 ? -fish.scale : fish.scale, fish.scale);
}

} // namespace

void SpawnAreaFish(AreaFish& fish, Image* image, Image* shadow, int32_t top, float scale, bool swimRight,
                   int32_t bottom, bool anywhere)
{
    fish.image = image;
    fish.shadowImage = shadow;
    fish.scale = scale;
    fish.direction = swimRight ? 1 : -1;

    const int64_t band = static_cast<int64_t>(bottom) - top;
    const int64_t half = band / 2;
    const int64_t l = std::lround(scale * static_cast<float>(half));
    fish.minY = ClampToInt(top + half - l);
    fish.maxY = ClampToInt(top + half + l);

    fish.baseY = static_cast<float>(top + band * gRandomSeed.Next() / 32768);

    fish.width = static_cast<float>(image != nullptr ? image->GetWidth() : 0) * scale;
    fish.height = static_cast<float>(image != nullptr ? image->GetHeight() : 0) * scale;

    if (anywhere) {
        const int32_t r = gRandomSeed.Next();
        fish.x = static_cast<float>(swimRight ? r * 400 / 32768 : r * 400 / 32768 + 400);
    } else {
        fish.x = swimRight ? -fish.width : fish.width + kFishScreenWidth;
    }
    fish.y = fish.baseY;

    fish.speed = (static_cast<float>(gRandomSeed.Next()) * 0.5f / 32768.0f + 0.15f) * scale;

    fish.amplitude = scale * static_cast<float>(half) * 0.2f;
    fish.period = kFishPeriod;
    fish.scareTime = 0;

    fish.phase = gRandomSeed.Next() * kFishPeriod / 32768;

    fish.alive = true;
    StepAreaFish(fish);
}

void StepAreaFish(AreaFish& fish)
{
    if (!fish.alive)
        return;
    fish.phase += 10;

    float v = fish.speed;
    if (fish.scareTime > 0) {
        // Four times the speed at the start of the flight, back to one
        // over its 1500 ms.
        v = fish.speed * 3.0f * static_cast<float>(fish.scareTime) / static_cast<float>(kFishScareTime) + fish.speed;
        fish.scareTime -= 10;
    }
    fish.x = fish.direction == 1 ? fish.x + v : fish.x - v;

    fish.y = std::sin(static_cast<float>(fish.phase) * 2.0f * kPi / static_cast<float>(fish.period)) *
                 fish.amplitude +
             fish.baseY;
    // Floor first, then ceiling: a band read upside down (negative height)
    // keeps its fish at its max y rather than anywhere.
    if (fish.y < static_cast<float>(fish.minY))
        fish.y = static_cast<float>(fish.minY);
    if (fish.y > static_cast<float>(fish.maxY))
        fish.y = static_cast<float>(fish.maxY);

    fish.alive = fish.direction == 1 ? fish.x < fish.width + kFishScreenWidth : fish.x > -fish.width;
}

void ScareAreaFish(AreaFish& fish, int32_t pointX, int32_t pointY)
{
    if (!fish.alive)
        return;
    const float px = static_cast<float>(pointX);
    const float py = static_cast<float>(pointY);
    const bool inside = fish.x - fish.width / 2 < px && px < fish.x + fish.width / 2 &&
                        fish.y - fish.height / 2 < py && py < fish.y + fish.height / 2;
    if (!inside)
        return;
    if (fish.scareTime <= 0) {
        // Away from the pointer; with the pointer on its centre line the
        // fish turns round.
        const int32_t offset = RoundToInt(fish.x - px);
        const int32_t s = offset > 0 ? 1 : offset < 0 ? -1 : 0;
        if (s != fish.direction)
            fish.direction = -fish.direction;
    }
    fish.scareTime = kFishScareTime;
}

int32_t AreaFishAlpha(const AreaFish& fish)
{
    return RoundToInt(FullAlpha(fish));
}

int32_t AreaFishShadowAlpha(const AreaFish& fish)
{
    const float d = static_cast<float>(fish.maxY) - fish.y;
    if (d > kFishShadowReach)
        return -1;
    return RoundToInt(FullAlpha(fish) * (kFishShadowReach - d) / kFishShadowReach);
}

void DrawAreaFish(const AreaFish& fish, Graphics* g)
{
    if (!fish.alive || fish.image == nullptr)
        return;
    Transform t;
    FishTransform(fish, t);
    g->SetColor(Color(255, 255, 255, AreaFishAlpha(fish)));
    g->DrawImageTransformF(fish.image, t, fish.x, fish.y);
}

void DrawAreaFishShadow(const AreaFish& fish, Graphics* g)
{
    if (!fish.alive || fish.shadowImage == nullptr)
        return;
    const int32_t alpha = AreaFishShadowAlpha(fish);
    if (alpha < 0)
        return;
    const float d = static_cast<float>(fish.maxY) - fish.y;
    Transform t;
    FishTransform(fish, t);
    g->SetColor(Color(255, 255, 255, alpha));
    g->DrawImageTransformF(fish.shadowImage, t, fish.x, static_cast<float>(fish.maxY) + 8.0f + d * 0.35f);
}

cFishArea::~cFishArea()
{
    if (!mHeldShadowKey.empty())
        ReleaseLytImage(mHeldShadowKey);
}

void cFishArea::OnLoaded()
{
    // A count below 0 would size the array: it means no fish.
    mNumFish = LytParseInt(GetLytProperty("_intNumFish", this));
    if (mNumFish < 0)
        mNumFish = 0;
    const std::string shadowKey = GetLytProperty("_keyImgShadow", this);
    if (!shadowKey.empty()) {
        mShadowImage = GetLytImage(shadowKey);
        if (mShadowImage != nullptr)
            mHeldShadowKey = shadowKey;
    }
    // Without its own image the area has nothing to draw its fish with: it
    // makes none, and draws no numbers from the shared generator for them.
    if (mImage == nullptr)
        mNumFish = 0;
    mFish.assign(static_cast<size_t>(mNumFish), AreaFish());
    for (AreaFish& fish : mFish) {
        const int32_t r1 = gRandomSeed.Next();
        const int32_t r2 = gRandomSeed.Next();
        const float scale = 0.5f + static_cast<float>(r2) * 0.5f / 32768.0f;
        SpawnAreaFish(fish, mImage, mShadowImage, mY, scale, r1 * 2 / 32768 == 1, ClampToInt(int64_t{mY} + mHeight),
                      true);
    }
}

void cFishArea::Update(int /*updateCount*/)
{
    // An area without an image is still; it takes nothing from the shared
    // generator.
    if (mImage == nullptr)
        return;
    for (AreaFish& fish : mFish)
        StepAreaFish(fish);
    if (gRandomSeed.Next() * 100 / 32768 >= 5)
        return;
    const int32_t bottom = ClampToInt(int64_t{mY} + mHeight);
    for (AreaFish& fish : mFish) {
        if (fish.alive)
            continue;
        const float scale = 0.5f + static_cast<float>(gRandomSeed.Next()) * 0.5f / 32768.0f;
        // Back in from the side it left on, swimming the other way.
        SpawnAreaFish(fish, mImage, mShadowImage, mY, scale, fish.direction == -1, bottom, false);
        if (gRandomSeed.Next() * 100 / 32768 < 30)
            break;
    }
}

void cFishArea::Draw(Graphics* g)
{
    g->SetTintImages(true);
    for (const AreaFish& fish : mFish)
        DrawAreaFishShadow(fish, g);
    for (const AreaFish& fish : mFish)
        DrawAreaFish(fish, g);
    g->SetTintImages(false);
}

void cFishArea::ScareAll(int x, int y)
{
    for (AreaFish& fish : mFish)
        ScareAreaFish(fish, x, y);
}

} // namespace Zest

#pragma once
// A band of the screen (type 3, subtype 12) full of fish that swim across
// it both ways, bob up and down, cast shadows near the band's bottom, flee
// the mouse and come back in at the edges. The band is the sprite's
// rectangle from its top to its bottom; across, the screen is taken as 800
// pixels wide whatever the rectangle, so fish enter and leave at x = 0 and
// x = 800. Every fish is drawn with the sprite's image, which faces left.
//
// All chance comes from the shared game generator, drawn in a fixed order,
// so a run started from a known generator state is repeated exactly.
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/MenuMouseSprite.h"
#include "game/ui/Sprite.h"

namespace Zest {

class Graphics;
class Image;

inline constexpr float kFishScreenWidth = 800.0f;
inline constexpr int32_t kFishPeriod = 2000;      // ms of one bob
inline constexpr int32_t kFishScareTime = 1500;   // ms of a flight
inline constexpr float kFishShadowReach = 50.0f;  // pixels above the band's floor

struct AreaFish {
    bool alive = false;
    float width = 0;  // the image's size times the scale
    float height = 0;
    float x = 0;  // the centre
    float y = 0;
    Image* image = nullptr;  // both shared with the layout's resource table
    Image* shadowImage = nullptr;
    float baseY = 0;  // the centre line of the bobbing
    float speed = 0;  // pixels per update
    int32_t direction = 1;  // 1 swimming right, -1 swimming left
    float scale = 1;        // 0.5 to 1
    float amplitude = 0;    // pixels
    int32_t period = kFishPeriod;
    int32_t phase = 0;       // ms
    int32_t scareTime = 0;   // ms of flight left
    int32_t minY = 0;        // the band the centre is kept in
    int32_t maxY = 0;
};

// Puts a fish into the band from top to bottom: a random centre line,
// speed and phase, and either a random place on its half of the screen
// (anywhere) or just outside the edge it enters from. Ends with one Step.
void SpawnAreaFish(AreaFish& fish, Image* image, Image* shadow, int32_t top, float scale, bool swimRight,
                   int32_t bottom, bool anywhere);
// One 10 ms update of a live fish; it dies once it has left the screen on
// its exit side.
void StepAreaFish(AreaFish& fish);
// A live fish whose box holds the point strictly inside flees for 1500 ms,
// turning away from the point first unless it is already fleeing.
void ScareAreaFish(AreaFish& fish, int32_t pointX, int32_t pointY);
// The drawing colour's alpha of a fish, and of its shadow (-1: no shadow,
// the fish being too far above the band's floor).
int32_t AreaFishAlpha(const AreaFish& fish);
int32_t AreaFishShadowAlpha(const AreaFish& fish);
void DrawAreaFish(const AreaFish& fish, Graphics* g);
void DrawAreaFishShadow(const AreaFish& fish, Graphics* g);

class cFishArea : public sSprite, public sMenuMouseSprite {
public:
    // Gives back the shadow image it fetched.
    ~cFishArea() override;

    // Reads "_intNumFish" (a negative count reads as 0) and "_keyImgShadow"
    // and spawns every fish somewhere on its half of the screen.
    void OnLoaded() override;
    // Steps every fish; then, by a 5 % chance, brings dead fish back in at
    // the side they left, swimming the other way.
    void Update(int updateCount) override;
    // Every live fish's shadow, then every live fish, tinted.
    void Draw(Graphics* g) override;
    // Every fish is scared from the mouse at (x, y).
    void ScareAll(int x, int y) override;

    int32_t mNumFish = 0;
    std::vector<AreaFish> mFish;
    Image* mShadowImage = nullptr;

private:
    // The shadow key whose fetch returned an image; empty when none is held.
    std::string mHeldShadowKey;
};

} // namespace Zest

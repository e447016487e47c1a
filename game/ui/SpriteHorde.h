#pragma once
// Schools of small fish swimming as flocks inside a sprite's rectangle
// (layout type 3, subtype 7). Each squad heads for a wandering target, its
// fish steer smoothly toward it, keep apart from one another, turn away from
// the mouse and flash a glint when they face one way; now and then a squad
// follows the target of the squad before it.
//
// Every random draw comes from gRandomSeed in a fixed order, so a swarm made
// and run from the generator's start value swims the same way every time.
// Squads and fish live in arrays allocated once and never moved, so the
// back pointers (fish to squad, squad to swarm) stay valid for the swarm's
// life; which target a squad heads for is kept as a squad index.
#include <cstdint>
#include <memory>
#include <string>

#include "game/ui/MenuMouseSprite.h"
#include "game/ui/Sprite.h"

namespace Zest {

class Graphics;
class Image;
struct HordeSquad;
struct HordeSwarm;

struct HordeFish {
    float mWidth = 0;   // image size times the scale
    float mHeight = 0;
    float mRadius = 0;  // personal space: the diagonal of the scaled image
    float mHeading = 0;
    float mTurn = 0;    // added to the heading every step
    float mX = 0;
    float mY = 0;
    float mVx = 0;      // the last step
    float mVy = 0;
    float mPhase = 0;   // drives the speed pulse
    Image* mImage = nullptr;
    Image* mGlossImage = nullptr;
    uint8_t mAlpha = 255;
    float mScale = 1;
    HordeSquad* mSquad = nullptr;

    // Sizes from the image (0 without one), no turn and no speed yet; draws
    // the phase.
    void Make(Image* image, Image* gloss, float heading, HordeSquad* squad, float scale, uint8_t alpha);
    // One 10 ms step toward the squad's target, with one or two draws.
    void Step();
    // Turns away from the point when it is within 50 pixels (but not on it).
    void Avoid(float px, float py);
    void Draw(Graphics* g);
};

struct HordeSquad {
    HordeSquad() = default;
    HordeSquad(const HordeSquad&) = delete;
    HordeSquad& operator=(const HordeSquad&) = delete;

    int32_t mFishCount = 0;
    std::unique_ptr<HordeFish[]> mFish;
    // The squad whose own target this one swims to: itself, its leader, or
    // the squad its leader was following when this one last looked.
    int32_t mTargetSquad = 0;
    float mOwnTargetX = 0;
    float mOwnTargetY = 0;
    int32_t mWanderTimer = 0;  // updates left before a new own target
    int32_t mIndex = 0;
    int32_t mFollowTimer = 0;  // updates
    int32_t mLeader = -1;      // the squad it follows; -1 for none
    HordeSwarm* mSwarm = nullptr;
    float mCentreX = 0;
    float mCentreY = 0;
    float mSpread = 0;  // the largest squared distance of a fish from the centre

    // Fills the squad and its fish around the start point.
    void Make(HordeSwarm* swarm, int32_t index, int32_t fishCount, float startX, float startY, Image* image,
              Image* gloss, float scale, uint8_t alpha);
    void NewTarget();
    void ComputeCentre();
    // Draws the follow timer: 500 to 999 updates.
    void DrawFollowTimer();
    void Update();
    // The point the squad swims to now.
    float TargetX() const;
    float TargetY() const;
};

struct HordeSwarm {
    HordeSwarm() = default;
    HordeSwarm(const HordeSwarm&) = delete;
    HordeSwarm& operator=(const HordeSwarm&) = delete;

    int32_t mSquadCount = 0;
    std::unique_ptr<HordeSquad[]> mSquads;
    float mMinX = 0;
    float mMinY = 0;
    float mMaxX = 0;
    float mMaxY = 0;
    int32_t mFewestFish = 0;
    int32_t mMostFish = 0;

    // Makes the squads in index order; negative counts make none.
    void Make(float x, float y, float width, float height, int32_t squadCount, int32_t fewestFish,
              int32_t mostFish, Image* image, Image* gloss, float scale, uint8_t alpha);
    void Update();
    void Avoid(float px, float py);
    void Draw(Graphics* g);
};

class sSpriteHorde : public sSprite, public sMenuMouseSprite {
public:
    // Gives back the gloss image's use.
    ~sSpriteHorde() override;

    // Reads "_intNumFish0", "_intNumFish1", "_intNumSquad", "_floatScale"
    // and "_keyImgGlossItem" and makes the swarm over the sprite's rectangle.
    void OnLoaded() override;
    // One step of the swarm.
    void Update(int updateCount) override;
    // The fish, whatever the visible flag says.
    void Draw(Graphics* g) override;
    // The mouse moved to (x, y): nearby fish turn away.
    void Avoid(int x, int y) override;

    Image* mGlossImage = nullptr;
    std::string mGlossKey;
    HordeSwarm mSwarm;
};

} // namespace Zest

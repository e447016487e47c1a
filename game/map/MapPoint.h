#pragma once
// One level's badge on the world map (level object type 211): placed in the
// map level file with its world, level, price, tutorial hint and bonus flag,
// it plays an animated badge whose look says whether its level can be
// chosen, carries the flag of the player's current position and shows under
// itself the three stars of a normal level or the star counter of a bonus
// level. It holds no game rules: the map screen decides which points are
// locked, bought, current, pressed or hovered and how many stars they show,
// writes the fields below and calls SetStarAnimation.
//
// World and level are bytes of the map file, while a player's record holds
// entries for worlds 0..9 and levels 0..19 only: a point outside that range
// (HasLevelEntry false) takes no part in the map's logic, finds no entry
// (LevelEntryIn answers null) and is always drawn locked, without a star line.
#include <cstdint>

#include "world/Animation.h"
#include "world/objects/Dynamic.h"
#include "world/objects/Preset.h"

class cProfile;
struct LevelEntry;

constexpr const char* kMapPointIniPath = "DATA\\OBJECTS\\MAP_POINT\\map_point.ini";
constexpr const char* kMapPointPresetName = "o_mappoint";
// The font of a bonus point's star counter.
constexpr const char* kMapPointFontName = "FONT_TUTORIAL";

// Level-file properties of a map point.
enum : int16_t {
    kMapPointPropWorld = 160,
    kMapPointPropLevel = 161,
    kMapPointPropPrice = 162,
    kMapPointPropTutorial = 163,
    kMapPointPropBonus = 164,
};

// The preset's animations, in the order they are kept.
enum : int32_t {
    kMapPointEnable = 0,       // badge of a level that can be chosen
    kMapPointStarEnable = 1,   // badge of a bonus level that can be chosen, not bought yet
    kMapPointDisable = 2,      // badge of a locked level
    kMapPointStarDisable = 3,  // badge of a locked bonus level not bought yet
    kMapPointEmptyStar = 4,    // icon of a star not collected
    kMapPointFullStar = 5,     // icon of a collected star
    kMapPointFlagStock = 6,    // the flag's pole, drawn still
    kMapPointFlag = 7,         // the waving flag over the current point
    kMapPointAnimationCount = 8,
};

// The INI section of each animation, in the order above.
constexpr const char* kMapPointSections[kMapPointAnimationCount] = {
    "enable", "star_enable", "disable", "star_disable", "empty_star", "full_star", "flag_stock", "flag"};

// The animations every map point of a context shares, read once per
// context (the context's preset list owns it).
class cMapPointPreset : public cPreset {
public:
    // The name, then the sections "enable", "disable", "star_enable",
    // "star_disable", "flag", "empty_star", "full_star", "flag_stock".
    void Load(const char* name, const char* iniPath) override;

    cAnimation mAnimations[kMapPointAnimationCount];
};

// The preset "o_mappoint" of the list, loaded from kMapPointIniPath and
// appended on first use.
cMapPointPreset* GetMapPointPreset(cPresetList& list);

class cMapPoint : public cDynamic {
public:
    static constexpr uint16_t kTypeId = 211;
    static constexpr int32_t kTutorialNameSize = 128;  // at most 127 characters and a NUL
    static constexpr int32_t kStarsPerLevel = 30;      // a bonus counter's "of"
    static constexpr int32_t kStarLineDrop = 40;       // the star line's centre below the point, in pixels
    static constexpr float kPressedScale = 0.7f;
    static constexpr float kHoveredScale = 1.2f;

    cMapPoint();

    // Properties 160 to 164; anything else is the instance's.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // Bounds, the context's preset, the badge ("star_enable" when priced,
    // else "enable") with its box, and the waving flag.
    void Init() override;
    // The flag when current, the badge scaled by its pressed or hovered
    // state, and unless locked the star line or the bonus counter.
    void Draw() override;
    // The badge; the flag only while the point is current.
    void Update() override;
    // world × 100 + level: a sorted folder holds the points in the order of play.
    int32_t GetSortKey() const override;

    // Locks or unlocks the point and picks its badge: the star forms for an
    // unbought, priced bonus point, the plain ones otherwise. A point without
    // a level entry stays locked whatever it is told. Restarts the badge and
    // takes the box from its first frame.
    void SetStarAnimation(bool locked);

    // Whether a player's record has an entry for the point's world and level.
    bool HasLevelEntry() const;
    // That entry of the profile (through cProfile::LevelEntryAt), or null.
    LevelEntry* LevelEntryIn(cProfile& profile) const;
    const LevelEntry* LevelEntryIn(const cProfile& profile) const;

    // The scale the badge is drawn at: pressed 0.7, else hovered 1.2, else 1.
    float DrawScale() const;
    // The hit-test box in world units: position + box offset × scale, of
    // size box size × scale (scale 1 gives the unscaled badge).
    void GetScaledBox(float scale, float min[2], float max[2]) const;

    uint8_t mWorld = 0;      // 0-based; property 160
    uint8_t mLevelIndex = 0; // 0-based level in the world; property 161 (mLevel is the instance's level)
    uint8_t mPrice = 0;      // stars that buying costs; 0 free; property 162
    uint8_t mIsCurrent = 0;  // the map's current point: the flag is drawn and waves
    uint8_t mIsPressed = 0;  // a button went down on it and is held over it
    uint8_t mIsHovered = 0;  // the mouse is over it
    uint8_t mIsLocked = 0;   // its level cannot be chosen now
    uint8_t mIsBought = 0;   // copy of the profile entry's unlocked flag
    uint8_t mIsBonus = 0;    // a bonus level; property 164
    char mTutorialName[kTutorialNameSize] = {};  // property 163, always NUL-terminated
    uint8_t mStarCount = 0;  // stars collected, as the map screen counted them
    cAnimPlayer mBadgePlayer;
    cAnimPlayer mFlagPlayer;
    float mFlagOffset[2] = {0, 0};  // the flag frame's hot spot from the position
    float mFlagSize[2] = {0, 0};
    cMapPointPreset* mPreset = nullptr;  // not owned

private:
    // Switches a player to a preset animation and plays it looped from its
    // start (its end when reversed).
    void Restart(cAnimPlayer& player, int32_t animation);
    // Badge box from the badge player's frame geometry.
    void TakeBadgeBox();
    // One quad of an image's cel row over the rectangle (position + offset,
    // size), drawn like the instance's own image.
    void DrawQuad(Zest::Image* image, int32_t rows, int32_t row, const float offset[2], const float size[2]);
    void DrawStarLine();
};

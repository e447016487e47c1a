#pragma once
// What the level part of the sample tree shares between its files: the
// builder that turns a few calls (ground blocks, platforms, pictures,
// objects) into a ".map" file and its ".cln" lines, and the part's pieces.
//
// World coordinates are the level's own: the level spans x from -width/2 to
// width/2 and y from -height/2 to height/2, y growing downward, as the
// camera clamps them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "Paint.h"
#include "SampleTree.h"
#include "tools/ClnWriter.h"
#include "tools/LevelWriter.h"

namespace sampledata::levels {

// Object types of the factory the levels place.
enum : uint16_t {
    kTypeFolder = 100,
    kTypePlain = 200,
    kTypeTutorial = 207,
    kTypeMapPoint = 211,
    kTypeSecret = 212,
    kTypeHero = 1001,
    kTypeJumpad = 1102,
    kTypeCoin = 1103,
    kTypeCheckpoint = 1104,
    kTypeExit = 1105,
    kTypeExitFlag = 1106,
    kTypeWarrior = 1107,
    kTypeStair = 1109,
    kTypeFish = 1119,
};

// Bonus kinds the levels place (sections of bonus.ini).
enum : uint8_t {
    kCoinSmall = 0,
    kCoinBig = 1,
    kFreeze = 14,  // a timed bonus: enemies stand frozen while it runs
    kLuckyStar = 18,
};

// Enemy kinds: indices of the warriors' and fishes' tables.
enum : uint8_t {
    kWarriorDog = 0,       // "w_dog", data\objects\dog\dog.ini
    kWarriorHedgehog = 6,  // "w_hedgehog", data\objects\hedgehog\hedgehog.ini
    kFishFish = 0,         // "f_fish", data\objects\fish\fish.ini
};

class LevelBuilder {
public:
    // Layers draw in the order sky, back, player, front. A picture that comes
    // back into view joins the end of its layer's list unless one of the
    // same picture is still there, so a picture that can leave the view must
    // not share a layer with what stands on it: "back" holds such pictures
    // (the ground, the platforms, the world map's picture) under the
    // "player" layer. A level that puts nothing there has no back layer.
    enum Layer { kSky = 0, kPlayer = 1, kFront = 2, kBack = 3 };

    LevelBuilder(int32_t width, int32_t height);

    leveltools::LevelSettings& Settings() { return mFile.settings; }
    int32_t Left() const { return -mFile.width / 2; }
    int32_t Right() const { return mFile.width / 2; }
    int32_t Top() const { return -mFile.height / 2; }
    int32_t Bottom() const { return mFile.height / 2; }

    // The sky: one picture behind everything that stands still on screen.
    void Sky(const std::string& image);
    // A picture stretched (or repeated, tiled) over a box, drawn in a layer.
    void Picture(const std::string& image, float x, float y, float w, float h, bool tiled, Layer layer = kPlayer);
    // The same, its colour and alpha multiplied by a tint (255 keeps a
    // channel) that runs from top along the box's top edge to bottom along
    // its bottom edge: the tints are the box's corner colours, which the
    // display blends over the whole box, whatever it repeats inside it.
    void ShadedPicture(const std::string& image, float x, float y, float w, float h, bool tiled, Layer layer,
                       Rgba top, Rgba bottom);
    // A solid block of ground whose top is walkable: its picture (top image
    // over the first kGroundTopRows units, fill image below) and its outline.
    void Block(const std::string& top, const std::string& fill, float x, float y, float w, float h);
    // A platform one can jump through from below: its picture and its top.
    void Platform(const std::string& image, float x, float y, float w);
    // The level's side walls, so that the hero never walks out of it.
    void Walls();
    void Line(float x1, float y1, float x2, float y2, bool solid);

    // An object of a type with its properties (position first). Returns its
    // 1-based index in file order (what folders and layers refer to).
    uint16_t Object(uint16_t type, leveltools::PropertyRecords properties, Layer layer = kPlayer,
                    uint16_t parent = 0, const std::string& image = std::string());
    uint16_t Folder(uint8_t sortMode = 0);

    void Hero(float x, float y);
    void Coin(float x, float y, uint8_t kind = kCoinSmall, uint16_t starIndex = 0);
    void CoinRow(float x, float y, int count, float step, uint8_t kind = kCoinSmall);
    void Tutorial(float x, float y, const std::string& hint);
    void Exit(float x, float y);
    void Checkpoint(float x, float y);
    // Impulse and push in hundredths of a unit per update: a flat pad
    // throws the hero with its push for 50 updates.
    void Jumpad(float x, float y, int16_t impulseX, int16_t impulseY, int16_t pushX, int16_t pushY);
    void Warrior(float x, float y, uint8_t kind, int16_t range);
    void Fish(float x, float y, uint8_t kind, int16_t range);
    // A rope ladder of n rungs hanging from (x, y), tied to a beam that
    // juts out of a wall's face at wallX, drawn (the picture beam) under it.
    void RopeLadder(float x, float y, int rungs, const std::string& beam, float wallX);
    // A hidden place: the trigger's box.
    void Secret(float x, float y, float w, float h);

    // The ".map" and ".cln" files under the path (ending in ".map").
    void AddTo(SampleTree& tree, const std::string& mapPath);

private:
    uint16_t TemplateFor(uint16_t type, const std::string& image, bool tiled);
    void AddGroundUnderBlocks();
    void AddUnderwaterFaces();

    struct BlockPictures {
        std::string top;
        std::string fill;
        float x, y, w, h;
    };

    leveltools::LevelFile mFile;
    std::vector<clntools::ClnLine> mLines;
    std::map<std::string, uint16_t> mTemplates;
    std::vector<uint16_t> mMembers[4];
    std::vector<BlockPictures> mBlocks;
    uint16_t mStarCount = 0;
};

// Pictures as the tree stores them.
void AddTga(SampleTree& tree, const std::string& path, const Canvas& canvas);
void AddJpeg(SampleTree& tree, const std::string& path, const Canvas& canvas);

// The tile pictures of both worlds (DATA\DESIGN1, DATA\DESIGN2).
void AddTiles(SampleTree& tree);
// The seven levels.
void AddLevelFiles(SampleTree& tree);
// "DATA\MAPS\map.map" and its pictures.
void AddWorldMap(SampleTree& tree);
// "DATA\game_menu.ini", "DATA\TUTORIAL\tutorial.ini" and the hint pictures.
void AddHudAndTutorial(SampleTree& tree);
// "DATA\STORY": the characters, the story before a level, the scenes of the
// intro, the diamonds and the ending, the three epilogues.
void AddStory(SampleTree& tree);

// A ground's top tile is 64 high; a block draws its first 63 rows over its
// top and its fill below them. The tile is drawn filtered, repeated across
// but not down: at the block's top edge the display clamps it to its first
// row, which stays clear, so the grass fades into the sky above it; at the
// bottom of what it draws the filter takes in the row below, the tile's
// last, whenever the camera stands between pixels. That row repeats the
// earth's last one: were it clear, the background would show through
// between the earth and the fill under it, a light line through the ground
// while the camera moves.
inline constexpr int kGroundTopRows = 63;

// Tile names.
inline constexpr const char* kSky1 = "DATA\\DESIGN1\\sky.tga";
inline constexpr const char* kGrass1 = "DATA\\DESIGN1\\grass.tga";
inline constexpr const char* kEarth1 = "DATA\\DESIGN1\\earth.tga";
inline constexpr const char* kPlatform1 = "DATA\\DESIGN1\\platform.tga";
inline constexpr const char* kSky2 = "DATA\\DESIGN2\\sky.tga";
inline constexpr const char* kSand2 = "DATA\\DESIGN2\\sand.tga";
inline constexpr const char* kRock2 = "DATA\\DESIGN2\\rock.tga";
inline constexpr const char* kPlatform2 = "DATA\\DESIGN2\\platform.tga";
inline constexpr const char* kWater2 = "DATA\\DESIGN2\\water.tga";
// The beams the rope ladders hang from, of each world's wood: a beam end
// jutting out of the rock, reaching past the rope, which is tied round it
// kBeamPastRope from its end and kBeamAboveRope under its top.
inline constexpr float kBeamPastRope = 24.0f;
inline constexpr float kBeamAboveRope = 3.0f;
inline constexpr float kBeamHeight = 16.0f;
inline constexpr const char* kBeam1 = "DATA\\DESIGN1\\beam.tga";
inline constexpr const char* kBeam2 = "DATA\\DESIGN2\\beam.tga";

// The tutorial hints the levels and map points name: their texts are keys
// of the layout's text table, their pictures "DATA\TUTORIAL\<name>.jpg".
inline constexpr const char* kHintNames[] = {
    "tu_jump", "tu_double_jump", "tu_rope", "tu_jumpad", "tu_bonus_level", "tu_swim", "tu_timed_bonus", "tu_checkpoint",
};

} // namespace sampledata::levels

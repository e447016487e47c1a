#pragma once
// The names the object part of the sample tree writes and the other parts
// refer to: the level part names these template images in its levels (the
// objects that draw their template's picture), the layout part names the
// particle images in its resource table. The INI files themselves sit where
// the game's readers look for them and need no naming by anyone:
//   data\objects\hero\cat.ini, shadow.tga, wave.tga
//   data\objects\bonus\bonus.ini (the nineteen kinds)
//   DATA\OBJECTS\CHECKPOINT\checkpoint.ini
//   data\objects\entrance\entrance.ini (the exit's eyes, crystal, gate, flag cloth)
//   DATA\OBJECTS\TUTORIAL\tutorial.ini
//   DATA\OBJECTS\JUMPAD\island_ground.ini (kind 0), forest_ground.ini (kind 4)
//   data\objects\dog\dog.ini (warrior kind 0), data\objects\panda\panda.ini (1),
//   data\objects\hedgehog\hedgehog.ini (6)
//   data\objects\fish\fish.ini (fish kind 0), data\objects\fish\jump_fish.ini (3),
//   data\objects\fly_bird\fly_bird.ini (2)
//   DATA\OBJECTS\MAP_POINT\map_point.ini, DATA\OBJECTS\MAP_HERO\map_hero.ini
//   DATA\OBJECTS\OTHER\gun.tga, stone1.tga, arrow.tga; DATA\DESIGN4\stone1.tga
//   DATA\FX\bubble_body.jpg, bubble_dust.tga, bubble_glow.tga
//   DATA\OBJECTS\CRACK\crack.tga
// Sizes are in pixels; a template's quad is usually given the image's size.
// Where the animations put an object's position: ground objects (the hero,
// the tutorial cat, warriors, the checkpoint, jumpads) stand on it, their
// cels centred above it (the hero's box -32, -48, 64 x 48 on its feet,
// -18, -48, 36 x 48 standing up to climb or cheer; the tutorial cat's
// -18, -48, 36 x 48; a warrior's -22, -42, 44 x 42; the checkpoint's -16, -96,
// 32 x 96; a jumpad's -48, -32, 96 x 32); fish, birds, collectables and the
// map's points are centred on it (a fish's box -24, -14, 50 x 28, a bird's
// -22, -12, 46 x 30, a coin's -12, -12, 24 x 24, a badge's -24, -24, 48 x 48);
// the map cat stands on it. The exit flag's cloth hangs from the top of the
// flag's box, 2 pixels right of its middle.

namespace sampledata::objects {

// --- template images (the level names them on its templates) ---------------
// Exit gate door (type 1105), 128 x 160; the exit's quad should be that size.
constexpr const char* kDoorImage = "DATA\\OBJECTS\\ENTRANCE\\door.tga";
// Exit flag's pole (type of the exit flag), 16 x 128.
constexpr const char* kFlagPoleImage = "DATA\\OBJECTS\\ENTRANCE\\pole.tga";
// Wooden box, 48 x 48.
constexpr const char* kBoxImage = "DATA\\OBJECTS\\OTHER\\box.tga";
// Cloud, 128 x 48.
constexpr const char* kCloudImage = "DATA\\OBJECTS\\OTHER\\cloud.tga";
// Elevator plate, 128 x 24.
constexpr const char* kElevatorImage = "DATA\\OBJECTS\\OTHER\\elevator.tga";
// One rung of a hanging stair or a rope piece, 32 x 16 and 16 x 16.
constexpr const char* kStairImage = "DATA\\OBJECTS\\OTHER\\stair.tga";
constexpr const char* kRopeImage = "DATA\\OBJECTS\\OTHER\\rope.tga";
// Rolling items: a barrel 48 x 48 and a stone 48 x 48.
constexpr const char* kBarrelImage = "DATA\\OBJECTS\\OTHER\\barrel.tga";
constexpr const char* kRollingStoneImage = "DATA\\OBJECTS\\OTHER\\stone.tga";
// The cannon's base, 64 x 48 (its barrel is the fixed gun.tga).
constexpr const char* kCannonImage = "DATA\\OBJECTS\\OTHER\\cannon.tga";
// Jumpad pictures (also the presets' idle strips), 96 x 32 each cel.
constexpr const char* kJumpadImage = "DATA\\OBJECTS\\JUMPAD\\island_ground.tga";
constexpr const char* kForestJumpadImage = "DATA\\OBJECTS\\JUMPAD\\forest_ground.tga";
// Still pictures for templates of animated objects (the first cel), when a
// level wants one: a small coin 32 x 32, the checkpoint 64 x 96, the
// tutorial cat 80 x 80, the ground warriors 64 x 72, the fish 64 x 40, the
// bird 64 x 48, the map point badge 40 x 40, the map cat 48 x 52.
constexpr const char* kCoinImage = "data\\objects\\bonus\\coin_small.tga";
constexpr const char* kCheckpointImage = "DATA\\OBJECTS\\CHECKPOINT\\still.tga";
constexpr const char* kTutorialImage = "DATA\\OBJECTS\\TUTORIAL\\still.tga";
constexpr const char* kDogImage = "data\\objects\\dog\\still.tga";
constexpr const char* kPandaImage = "data\\objects\\panda\\still.tga";
constexpr const char* kHedgehogImage = "data\\objects\\hedgehog\\still.tga";
constexpr const char* kFishImage = "data\\objects\\fish\\still.tga";
constexpr const char* kJumpFishImage = "data\\objects\\fish\\jump_still.tga";
constexpr const char* kBirdImage = "data\\objects\\fly_bird\\still.tga";
constexpr const char* kMapPointImage = "DATA\\OBJECTS\\MAP_POINT\\still.tga";
constexpr const char* kMapHeroImage = "DATA\\OBJECTS\\MAP_HERO\\still.tga";

// --- particle images (the layout's resource table names them) --------------
// Each key of the world's particle table has its picture at
// kParticleFolder + key + ".png", e.g. "DATA\\FX\\PARTICLES\\bubble_big.png".
constexpr const char* kParticleFolder = "DATA\\FX\\PARTICLES\\";
constexpr const char* kParticleKeys[] = {
    "bubble_big", "bubble_small", "bomb_dust", "bomb_spark", "dark_bomb_spark", "bomb_cloud", "ray",
    "firework_spark", "rocket_spark", "glow_spot", "fall_star", "bonus_glow", "rocks1", "rocks2",
    "rocks3", "rocks4", "rocks5", "wood1", "wood2", "wood3",
};

} // namespace sampledata::objects

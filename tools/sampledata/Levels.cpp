// The level part of the sample tree: two worlds of three levels and a bonus
// level bought with stars, their tile pictures, the world map, the HUD and
// tutorial layouts and the story files.
//
// World 1 (grass): 1-1 running and jumping: coins in the air to try the
// jump on, then one ditch (the tutorial character "tu_jump" at the start
// and again at the ditch); 1-2 a wall for the double jump, a checkpoint and a
// dog, with a story before it; 1-3 a jumpad and a rope ladder up a high
// wall, a secret ledge and a hedgehog. The bonus level 1-4 is bought on the
// map for three lucky stars: every coin within 40 seconds.
// World 2 (sand): 2-1 a pool to swim through with a fish; 2-2 a timed bonus
// (freeze), a checkpoint, a jumpad, a dog and a hedgehog; 2-3 the last one,
// a rope ladder and a secret.
//
// No ditch or pit kills: every hole has a floor one can jump out of.
//
// What a player collects stays out of the screen's strips that the HUD
// covers (the lives, the score, the health row, the star or condition
// plates and the menu button along the top, the level's name at the bottom
// left) wherever the camera stands: the view is 600 high in levels 800
// high, so it moves 200 up and down, and everything can come to the
// screen's left or right edge. In the middle of a level a coin's centre
// lies between y = -78 and 144, a lucky star's (its glow reaches 46 around
// it) between -48 and 114; near the level's left edge the top strip (the
// lives and score) ends at 76 instead of 106.
//
// Tiled pictures repeat from the level's origin, not from their own corner:
// every ground's top stands on a multiple of its tile's height (64) and
// every platform's on a multiple of 32, so that the grass is at the top.
#include <algorithm>
#include <cmath>

#include "LevelsCommon.h"

namespace sampledata {

namespace levels {

namespace {

// --- tiles -----------------------------------------------------------------

Canvas SkyTile(Rgba top, Rgba bottom, Rgba sun)
{
    Canvas c(256, 256);
    c.VerticalGradient(0, 0, 256, 256, top, bottom);
    c.Ellipse(200, 60, 22, 22, sun);
    c.Ellipse(200, 60, 30, 30, Faded(sun, 0.3f));
    // Two soft clouds.
    const Rgba cloud = RgbaOf(0xFFFFFF, 170);
    for (int i = 0; i < 2; ++i) {
        const float x = 50.0f + 90.0f * static_cast<float>(i);
        const float y = 100.0f + 40.0f * static_cast<float>(i);
        c.Ellipse(x, y, 26, 10, cloud);
        c.Ellipse(x + 14, y - 6, 16, 10, cloud);
        c.Ellipse(x - 12, y - 3, 12, 8, cloud);
    }
    return c;
}

// Makes a row wholly see-through in the colour of the row beside it: drawn
// filtered, the picture's edge then fades out in its own colour rather than
// through black.
void ClearRowIn(Canvas& c, int row, int beside)
{
    for (int x = 0; x < c.Width(); ++x) {
        Rgba p = c.Get(x, beside);
        p.a = 0;
        c.Set(x, row, p);
    }
}

// A tile whose left and right edges meet when repeated. Its first row
// stays clear and its last repeats the earth's last but one (see
// kGroundTopRows): the grass starts on the second row, and a block draws
// the earth down to the last but one. The earth runs from under the grass
// into below, the colour of the fill's first row under the tile
// (FillUnderTop), so that the ground goes on into its fill without a line:
// earth darker than the fill where it starts shows as one across the whole
// level.
Canvas GroundTop(Rgba grass, Rgba grassDark, Rgba earth, Rgba stone, Rgba below)
{
    Canvas c(64, 64);
    c.VerticalGradient(0, 1, 64, kGroundTopRows - 1, earth, below);
    c.VerticalGradient(0, 1, 64, 16, grass, grassDark);
    // Blades hanging over the edge of the grass, spaced to repeat.
    for (int x = 0; x < 64; x += 8)
        c.Triangle(float(x), 16, float(x + 8), 16, float(x + 4), 23, grassDark);
    c.Line(0, 2, 64, 2, 2.0f, Mix(grass, RgbaOf(0xFFFFFF), 0.4f));
    // Stones in the earth.
    c.Ellipse(16, 41, 5, 3, stone);
    c.Ellipse(44, 53, 6, 4, stone);
    ClearRowIn(c, 0, 1);
    for (int x = 0; x < c.Width(); ++x)
        c.Set(x, kGroundTopRows, c.Get(x, kGroundTopRows - 1));
    return c;
}

// Light at its first and last rows, so that it meets its repetition, dark
// between them.
Canvas GroundFill(Rgba earth, Rgba earthDark)
{
    Canvas c(64, 64);
    c.Fill(earthDark);
    c.VerticalGradient(0, 0, 64, 32, earth, earthDark);
    c.VerticalGradient(0, 32, 64, 32, earthDark, earth);
    c.Ellipse(12, 14, 5, 3, Mix(earthDark, RgbaOf(0), 0.2f));
    c.Ellipse(40, 30, 7, 4, Mix(earthDark, RgbaOf(0), 0.2f));
    c.Ellipse(24, 52, 4, 3, Mix(earth, RgbaOf(0xFFFFFF), 0.15f));
    return c;
}

// The fill's colour where a block shows it first, under its top tile's last
// row: the fill repeats from the level's origin and every ground's top
// stands on a multiple of 64, so that is the row kGroundTopRows down.
Rgba FillUnderTop(const Canvas& fill)
{
    return fill.Get(0, kGroundTopRows % fill.Height());
}

Canvas PlatformTile(Rgba wood, Rgba woodDark)
{
    Canvas c(64, 32);
    c.Rect(0, 2, 64, 20, wood);
    c.Rect(0, 2, 64, 4, Mix(wood, RgbaOf(0xFFFFFF), 0.3f));
    c.Line(0, 21, 64, 21, 2.0f, woodDark);
    c.Line(32, 3, 32, 21, 2.0f, woodDark);
    c.Ellipse(10, 12, 2, 2, woodDark);
    c.Ellipse(54, 12, 2, 2, woodDark);
    // Posts under the planks. The tile's last row stays clear: drawn
    // filtered, it shows through at the platform's top edge.
    c.Rect(14, 22, 6, 9, woodDark);
    c.Rect(46, 22, 6, 9, woodDark);
    return c;
}

// The end of a beam jutting out of the rock, the rope ladder's cord
// wound round it where the rope hangs. Its right edge meets the rock's face.
Canvas BeamEnd(int width, Rgba wood, Rgba woodDark)
{
    const auto w = static_cast<float>(width);
    const float h = kBeamHeight;
    const float rope = kBeamPastRope;
    const Rgba cord = RgbaOf(0xC8A870);
    const Rgba cordDark = RgbaOf(0x7A5A30);
    Canvas c(width, static_cast<int>(h));
    c.Rect(2, 1, w - 2, h - 2, woodDark, 2.0f);
    c.Rect(3, 2, w - 3, h - 4, wood, 1.5f);
    c.Line(4, 3, w, 3, 1.5f, Mix(wood, RgbaOf(0xFFFFFF), 0.35f));
    c.Line(8, 9, w - 6, 10, 1.0f, Mix(wood, woodDark, 0.6f));
    // The end grain, sawn flat.
    c.Ellipse(4, h / 2.0f, 3.5f, h / 2.0f - 1.0f, woodDark);
    c.Ellipse(4, h / 2.0f, 2.0f, h / 2.0f - 3.0f, Mix(wood, woodDark, 0.4f));
    // The cord: three turns round the beam, the rope hanging from the last.
    for (int k = 0; k < 3; ++k) {
        const float x = rope - 5.0f + 4.0f * static_cast<float>(k);
        c.Line(x, 0.5f, x + 3.0f, h - 0.5f, 2.6f, cordDark);
        c.Line(x, 0.5f, x + 3.0f, h - 0.5f, 1.4f, cord);
    }
    return c;
}

// Pool water just under its surface and at the pool's floor.
constexpr Rgba kShallowWater = RgbaOf(0x3A8FD8, 120);
constexpr Rgba kDeepWater = RgbaOf(0x1A4F98, 170);

// The water tile's one shade: channel by channel the larger of the shallow
// and the deep water's, since a tint can only darken it and clear it.
Rgba WaterShade()
{
    return Rgba{std::max(kShallowWater.r, kDeepWater.r), std::max(kShallowWater.g, kDeepWater.g),
                std::max(kShallowWater.b, kDeepWater.b), std::max(kShallowWater.a, kDeepWater.a)};
}

// The tint (a factor of 255 a channel) that turns the water's shade into c.
Rgba WaterTint(Rgba c)
{
    const Rgba shade = WaterShade();
    auto factor = [](uint8_t wanted, uint8_t has) {
        return static_cast<uint8_t>(std::min(255L, std::lround(255.0f * wanted / static_cast<float>(has))));
    };
    return Rgba{factor(c.r, shade.r), factor(c.g, shade.g), factor(c.b, shade.b), factor(c.a, shade.a)};
}

// The water repeats down the pool as well as across it, so its tile holds
// no depth: one shade, and ripples of light, each a wave the tile's width
// long, four down it (about rows 8, 24, 40 and 56), each a quarter wave on
// from the one above, so that the tile's last row runs on into its first
// and its last column into its first. The water darkens with depth
// through the picture's tint over the whole pool (ShadedPicture): a
// gradient inside the tile would start light again under its darkest row,
// a band every 64 pixels.
Canvas WaterTile()
{
    constexpr int kSize = 64;
    constexpr float kTurn = 6.2831853f;
    const Rgba shade = WaterShade();
    const Rgba light = RgbaOf(0xBFE4FF, shade.a);
    Canvas c(kSize, kSize);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            const float u = (static_cast<float>(x) + 0.5f) / kSize;
            const float v = (static_cast<float>(y) + 0.5f) / kSize;
            const float ripple = 4.0f * v - 0.5f + 0.16f * std::sin(kTurn * (u + v));
            const float crest = std::pow(std::fabs(std::cos(kTurn / 2.0f * ripple)), 24.0f);
            c.Set(x, y, Mix(shade, light, 0.35f * crest));
        }
    }
    return c;
}

// --- the levels ----------------------------------------------------------

// Ground of world 1: its top image and fill.
void Ground1(LevelBuilder& b, float x, float y, float w, float h)
{
    b.Block(kGrass1, kEarth1, x, y, w, h);
}

void Ground2(LevelBuilder& b, float x, float y, float w, float h)
{
    b.Block(kSand2, kRock2, x, y, w, h);
}

constexpr int32_t kHeight = 800;
constexpr float kFloor = 192.0f;  // the ground's top in most levels
constexpr float kDeep = 208.0f;   // from the floor to the level's bottom
// Coins along the ground: at the height of the cat's head, which takes them
// as it runs, and above the level's name at the bottom left when the camera
// stands at the level's top.
constexpr float kCoinRow = kFloor - 50.0f;
// A rope ladder beside a wall hangs where the middle of a cat standing
// against the wall is: the cat on its feet is 64 wide, and it takes hold
// with its hands, the middle quarter of its box, jumping up. Hanging on the
// ladder it stands up, 36 wide, clear of the rock.
constexpr float kLadderFromWall = 32.0f;

// 1-1: run right, jump for the coins in the air, jump the ditch, reach
// the exit. The jump is shown at the start and tried on the coins before
// the ditch needs it; the hint comes again at the ditch. Short, and its
// coins keep the score well below the shop's 3000.
void Level11(SampleTree& tree)
{
    LevelBuilder b(2000, kHeight);
    b.Sky(kSky1);
    b.Walls();
    Ground1(b, -1000.0f, kFloor, 1000.0f, kDeep);
    Ground1(b, 0.0f, kFloor + 64.0f, 120.0f, kDeep - 64.0f);  // the ditch's floor
    Ground1(b, 120.0f, kFloor, 880.0f, kDeep);
    b.Tutorial(-600.0f, kFloor, "tu_jump");
    b.CoinRow(-450.0f, kFloor - 100.0f, 3, 60.0f);
    b.Tutorial(-90.0f, kFloor, "tu_jump");
    b.Coin(20.0f, kFloor - 60.0f);
    b.Coin(100.0f, kFloor - 60.0f);
    b.Coin(60.0f, kFloor - 90.0f, kLuckyStar);
    // Clear of the words over the level once the cat stands in the exit.
    b.CoinRow(260.0f, kCoinRow, 4, 60.0f);
    // Against the right wall, so that a cat still hopping meets it.
    b.Exit(930.0f, kFloor);
    b.Hero(-850.0f, kFloor);
    b.AddTo(tree, "DATA\\MAPS\\map1-1.map");
}

// 1-2: a wall one climbs with the double jump (a step helps), a
// checkpoint, a dog; "story1-2.ini" plays at its start.
void Level12(SampleTree& tree)
{
    LevelBuilder b(2400, kHeight);
    b.Sky(kSky1);
    b.Walls();
    Ground1(b, -1200.0f, kFloor, 2400.0f, kDeep);
    Ground1(b, -100.0f, kFloor - 192.0f, 300.0f, 192.0f);
    b.Platform(kPlatform1, -300.0f, kFloor - 96.0f, 128.0f);
    b.Tutorial(-600.0f, kFloor, "tu_double_jump");
    b.CoinRow(-900.0f, kCoinRow, 4, 60.0f);
    b.CoinRow(-60.0f, kFloor - 210.0f, 4, 60.0f);
    // In the air between the step and the wall, a hop above the cat's head
    // at the step's end.
    b.Coin(-136.0f, kFloor - 162.0f, kLuckyStar);
    b.Checkpoint(400.0f, kFloor);
    b.Warrior(750.0f, kFloor, kWarriorDog, 200);
    b.CoinRow(550.0f, kCoinRow, 3, 60.0f, kCoinBig);
    // Beside the exit, clear of "Level complete" when the cat stands in it.
    b.Coin(1000.0f, kFloor - 150.0f, kLuckyStar);
    b.Exit(1130.0f, kFloor);
    b.Hero(-1050.0f, kFloor);
    b.AddTo(tree, "DATA\\MAPS\\map1-2.map");
}

// 1-3: a jumpad and a rope ladder up a high wall, a secret ledge high on
// the left, a hedgehog.
void Level13(SampleTree& tree)
{
    LevelBuilder b(2800, kHeight);
    b.Sky(kSky1);
    b.Walls();
    Ground1(b, -1400.0f, kFloor, 2800.0f, kDeep);
    // The high wall: the double jump from the step, the jumpad or the
    // ladder takes the cat up.
    Ground1(b, -200.0f, kFloor - 192.0f, 400.0f, 192.0f);
    b.Platform(kPlatform1, -330.0f, kFloor - 96.0f, 96.0f);
    b.Jumpad(-420.0f, kFloor, 0, -600, 0, -350);
    b.Tutorial(-560.0f, kFloor, "tu_jumpad");
    b.RopeLadder(-200.0f - kLadderFromWall, kFloor - 190.0f, 10, kBeam1, -200.0f);
    b.Tutorial(-300.0f, kFloor, "tu_rope");
    b.CoinRow(-150.0f, kFloor - 230.0f, 6, 60.0f);
    // The secret: a ledge high on the left, over a step. Its coins and its
    // star lie on it, low enough to pass under the score at the screen's
    // top left, where the level's left edge brings them.
    b.Platform(kPlatform1, -1100.0f, kFloor - 128.0f, 128.0f);
    b.Platform(kPlatform1, -1380.0f, kFloor - 256.0f, 192.0f);
    b.Secret(-1380.0f, kFloor - 348.0f, 192.0f, 80.0f);
    b.CoinRow(-1360.0f, kFloor - 296.0f, 3, 60.0f, kCoinBig);
    b.Coin(-1290.0f, kFloor - 268.0f, kLuckyStar);
    b.Warrior(700.0f, kFloor, kWarriorHedgehog, 150);
    // Far enough from the wall to stay out of the tutorial plate's corner
    // while the rope's hint fades behind a cat running over the wall.
    b.CoinRow(460.0f, kCoinRow, 4, 60.0f);
    b.Coin(1000.0f, kFloor - 180.0f, kLuckyStar);
    b.Exit(1330.0f, kFloor);
    b.Hero(-1250.0f, kFloor);
    b.AddTo(tree, "DATA\\MAPS\\map1-3.map");
}

// 1-4, the bonus level: every coin within 40 seconds; lucky stars as well.
void Level14(SampleTree& tree)
{
    LevelBuilder b(1600, kHeight);
    b.Settings().timeLimit = 40;
    b.Settings().allCoins = 1;
    b.Sky(kSky1);
    b.Walls();
    Ground1(b, -800.0f, kFloor, 1600.0f, kDeep);
    b.Platform(kPlatform1, -450.0f, kFloor - 96.0f, 192.0f);
    b.Platform(kPlatform1, -100.0f, kFloor - 192.0f, 192.0f);
    b.Platform(kPlatform1, 300.0f, kFloor - 96.0f, 192.0f);
    b.CoinRow(-650.0f, kCoinRow, 20, 70.0f);
    b.CoinRow(-430.0f, kFloor - 140.0f, 3, 60.0f, kCoinBig);
    b.CoinRow(-80.0f, kFloor - 230.0f, 3, 60.0f, kCoinBig);
    b.CoinRow(320.0f, kFloor - 140.0f, 3, 60.0f, kCoinBig);
    // Between the high platform and the right one: a jump from either.
    b.Coin(196.0f, kFloor - 182.0f, kLuckyStar);
    b.Coin(-700.0f, kFloor - 150.0f, kLuckyStar);
    b.Coin(700.0f, kFloor - 150.0f, kLuckyStar);
    b.Hero(-720.0f, kFloor);
    b.AddTo(tree, "DATA\\MAPS\\map1-4.map");
}

// 2-1: water below y = 0; a pool between two shores, a fish in it, coins
// and a lucky star on its floor. The shores stand at the water's level, far
// above the level's bottom, so the view is kept high (its centre never
// below y = -80), whatever the pointer makes the camera look at; the pool
// is no deeper than that view shows. The swimming hint is told at the
// start, its character behind the cat: its plate, in the screen's bottom
// right corner, has faded before the pool and the coins in it come into
// view there.
void Level21(SampleTree& tree)
{
    LevelBuilder b(2400, kHeight);
    b.Settings().flags = 0x08 | 0x02 | 0x01;  // view kept high; water, only below y = 0
    b.Sky(kSky2);
    b.Walls();
    constexpr float kShore = 0.0f;       // level with the water
    constexpr float kPoolFloor = 192.0f;  // in view under the high camera
    Ground2(b, -1200.0f, kShore, 800.0f, 400.0f - kShore);
    Ground2(b, -400.0f, kPoolFloor, 800.0f, 400.0f - kPoolFloor);
    Ground2(b, 400.0f, kShore, 800.0f, 400.0f - kShore);
    b.Tutorial(-1120.0f, kShore, "tu_swim");
    b.CoinRow(-1000.0f, kShore - 30.0f, 3, 60.0f);
    b.CoinRow(-300.0f, 100.0f, 5, 120.0f);
    b.Coin(0.0f, kPoolFloor - 80.0f, kLuckyStar);
    b.Fish(100.0f, 110.0f, kFishFish, 250);
    b.CoinRow(600.0f, kShore - 30.0f, 3, 60.0f, kCoinBig);
    b.Exit(1130.0f, kShore);
    b.Hero(-1050.0f, kShore);
    // Light under the surface, darker down to the floor. The water reaches
    // into the floor as deep as the floor's top tile fades in from its
    // clear first row, and half a row more, which the filter takes in with
    // the camera between pixels: the sky would show through between the
    // water and the sand.
    constexpr float kIntoFloor = 2.0f;
    b.ShadedPicture(kWater2, -400.0f, 0.0f, 800.0f, kPoolFloor + kIntoFloor, true, LevelBuilder::kFront,
                    WaterTint(kShallowWater), WaterTint(kDeepWater));
    b.AddTo(tree, "DATA\\MAPS\\map2-1.map");
}

// 2-2: a timed bonus that freezes the enemies, a dog and a hedgehog, a
// checkpoint and a jumpad up to a ledge of coins.
void Level22(SampleTree& tree)
{
    LevelBuilder b(2400, kHeight);
    b.Sky(kSky2);
    b.Walls();
    Ground2(b, -1200.0f, kFloor, 2400.0f, kDeep);
    b.Tutorial(-800.0f, kFloor, "tu_timed_bonus");
    b.Coin(-650.0f, kCoinRow, kFreeze);
    b.Warrior(-250.0f, kFloor, kWarriorDog, 200);
    b.Warrior(150.0f, kFloor, kWarriorHedgehog, 150);
    b.Checkpoint(400.0f, kFloor);
    b.Tutorial(300.0f, kFloor, "tu_checkpoint");
    b.Jumpad(600.0f, kFloor, 0, -600, 0, -350);
    // The ledge stands low enough for its star, a jump above it, to stay
    // under the plates at the screen's top, and ends left of the words over
    // the level when the cat stands in the exit.
    b.Platform(kPlatform2, 512.0f, kFloor - 160.0f, 128.0f);
    b.CoinRow(528.0f, kFloor - 204.0f, 3, 48.0f, kCoinBig);
    b.Coin(576.0f, kFloor - 236.0f, kLuckyStar);
    b.CoinRow(-450.0f, kCoinRow, 4, 60.0f);
    b.Exit(1130.0f, kFloor);
    b.Hero(-1050.0f, kFloor);
    b.AddTo(tree, "DATA\\MAPS\\map2-2.map");
}

// 2-3, the last level: a rope ladder up a high wall, a secret ledge, a dog.
void Level23(SampleTree& tree)
{
    LevelBuilder b(2400, kHeight);
    b.Sky(kSky2);
    b.Walls();
    Ground2(b, -1200.0f, kFloor, 2400.0f, kDeep);
    Ground2(b, -100.0f, kFloor - 192.0f, 300.0f, 192.0f);
    b.RopeLadder(-100.0f - kLadderFromWall, kFloor - 190.0f, 10, kBeam2, -100.0f);
    b.Platform(kPlatform2, -330.0f, kFloor - 96.0f, 128.0f);
    b.CoinRow(-60.0f, kFloor - 230.0f, 4, 60.0f, kCoinBig);
    // The step up to the secret ledge stands under it, right of the words
    // over the level when the cat stands in the exit, left of the exit's
    // flag.
    b.Platform(kPlatform2, 916.0f, kFloor - 160.0f, 108.0f);
    // The secret ledge and its star, low enough to pass under the plates at
    // the screen's top right, where the level's right edge brings them.
    b.Platform(kPlatform2, 950.0f, kFloor - 224.0f, 192.0f);
    b.Secret(950.0f, kFloor - 304.0f, 192.0f, 80.0f);
    b.Coin(1046.0f, kFloor - 240.0f, kLuckyStar);
    b.Warrior(500.0f, kFloor, kWarriorDog, 200);
    b.CoinRow(-900.0f, kCoinRow, 5, 60.0f);
    b.Coin(-600.0f, kFloor - 200.0f, kLuckyStar);
    b.Exit(1130.0f, kFloor);
    b.Hero(-1050.0f, kFloor);
    b.AddTo(tree, "DATA\\MAPS\\map2-3.map");
}

} // namespace

void AddTiles(SampleTree& tree)
{
    AddTga(tree, kSky1, SkyTile(RgbaOf(0x4A90E2), RgbaOf(0xCDE8FF), RgbaOf(0xFFF3A0)));
    const Canvas earth1 = GroundFill(RgbaOf(0x8A5E36), RgbaOf(0x6E4A2A));
    AddTga(tree, kGrass1,
           GroundTop(RgbaOf(0x6CC24A), RgbaOf(0x3E8E2A), RgbaOf(0x9A6B3F), RgbaOf(0x6E4A2A), FillUnderTop(earth1)));
    AddTga(tree, kEarth1, earth1);
    AddTga(tree, kPlatform1, PlatformTile(RgbaOf(0xB07A45), RgbaOf(0x6B4423)));
    AddTga(tree, kSky2, SkyTile(RgbaOf(0x6A4A9C), RgbaOf(0xF6B27A), RgbaOf(0xFFD070)));
    const Canvas rock2 = GroundFill(RgbaOf(0x9A8270), RgbaOf(0x6F5C50));
    AddTga(tree, kSand2,
           GroundTop(RgbaOf(0xF0D58C), RgbaOf(0xD4AE5E), RgbaOf(0xA98A6A), RgbaOf(0x7D6450), FillUnderTop(rock2)));
    AddTga(tree, kRock2, rock2);
    AddTga(tree, kPlatform2, PlatformTile(RgbaOf(0xA0A0A8), RgbaOf(0x5A5A66)));
    AddTga(tree, kWater2, WaterTile());
    const int beam = static_cast<int>(kLadderFromWall + kBeamPastRope);
    AddTga(tree, kBeam1, BeamEnd(beam, RgbaOf(0xB07A45), RgbaOf(0x6B4423)));
    AddTga(tree, kBeam2, BeamEnd(beam, RgbaOf(0x9C8466), RgbaOf(0x5E4A36)));
}

void AddLevelFiles(SampleTree& tree)
{
    Level11(tree);
    Level12(tree);
    Level13(tree);
    Level14(tree);
    Level21(tree);
    Level22(tree);
    Level23(tree);
}

} // namespace levels

void AddLevels(SampleTree& tree)
{
    levels::AddTiles(tree);
    levels::AddLevelFiles(tree);
    levels::AddWorldMap(tree);
    levels::AddHudAndTutorial(tree);
    levels::AddStory(tree);
}

} // namespace sampledata

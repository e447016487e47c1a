// The level builder: pictures, ground and objects laid out by a few calls,
// written as the level reader and the collision reader take them.
#include <algorithm>
#include <utility>
#include <vector>

#include "LevelsCommon.h"

namespace sampledata::levels {

namespace {

// Template property ids.
constexpr int16_t kPropFlagSolid = 4;
constexpr int16_t kPropFlagUpdated = 3;
constexpr int16_t kPropFrames = 10;
constexpr int16_t kPropImage = 12;
constexpr int16_t kPropFlagTiled = 71;
// Object property ids.
constexpr int16_t kPropX = 39;
constexpr int16_t kPropY = 40;
constexpr int16_t kPropBoxX = 41;
constexpr int16_t kPropBoxY = 42;
constexpr int16_t kPropWidth = 43;
constexpr int16_t kPropHeight = 44;
constexpr int16_t kPropSortMode = 48;
constexpr int16_t kPropParallaxX = 49;
constexpr int16_t kPropParallaxY = 50;
constexpr int16_t kPropRangeX = 54;
constexpr int16_t kPropImpulseX = 67;
constexpr int16_t kPropImpulseY = 68;
constexpr int16_t kPropThrowTime = 69;
constexpr int16_t kPropPushX = 102;
constexpr int16_t kPropPushY = 103;
constexpr int16_t kPropJumpadKind = 70;
constexpr int16_t kPropCoinKind = 75;
constexpr int16_t kPropHint = 97;
constexpr int16_t kPropSortKey = 99;
constexpr int16_t kPropHanging = 101;
constexpr int16_t kPropFishKind = 139;
constexpr int16_t kPropWarriorKind = 145;
constexpr int16_t kPropCoinNumber = 157;

constexpr uint8_t kLineSolid = 0x01;

// Level flags: water, and water only below y = 0 (its surface there).
constexpr uint8_t kLevelWater = 0x02;
constexpr uint8_t kLevelWaterBelowZero = 0x01;

// A ground block's top picture covers its first units, as many as the top
// tile has rows to show, its fill the rest.
constexpr auto kTopHeight = static_cast<float>(kGroundTopRows);

// Template pictures the object part draws (its ObjectPaths.h): the exit's
// door (128 x 160), the exit flag's pole (16 x 128), a rung of a ladder.
constexpr const char* kDoorImage = "DATA\\OBJECTS\\ENTRANCE\\door.tga";
constexpr const char* kFlagPoleImage = "DATA\\OBJECTS\\ENTRANCE\\pole.tga";
constexpr const char* kStairImage = "DATA\\OBJECTS\\OTHER\\stair.tga";
constexpr uint8_t kSortByKey = 3;

leveltools::PropertyRecords At(float x, float y)
{
    leveltools::PropertyRecords records;
    records.Float(kPropX, x).Float(kPropY, y);
    return records;
}

leveltools::PropertyRecords& Box(leveltools::PropertyRecords& records, float x, float y, float w, float h)
{
    return records.Float(kPropBoxX, x).Float(kPropBoxY, y).Float(kPropWidth, w).Float(kPropHeight, h);
}

} // namespace

void AddTga(SampleTree& tree, const std::string& path, const Canvas& canvas)
{
    tree.Add(path, canvas.Tga(true), Storage::PlainOnly);
}

void AddJpeg(SampleTree& tree, const std::string& path, const Canvas& canvas)
{
    tree.Add(path, canvas.Jpeg(90));
}

LevelBuilder::LevelBuilder(int32_t width, int32_t height)
{
    mFile.width = width;
    mFile.height = height;
    mFile.settings.flags = 0;
}

uint16_t LevelBuilder::TemplateFor(uint16_t type, const std::string& image, bool tiled)
{
    const std::string key = std::to_string(type) + "|" + image + (tiled ? "|t" : "");
    auto found = mTemplates.find(key);
    if (found != mTemplates.end())
        return found->second;
    leveltools::TemplateChunk chunk;
    chunk.type = type;
    // A folder takes part in the update, so that it brings its children
    // into the active area with it.
    if (type == kTypeFolder)
        chunk.properties.Byte(kPropFlagUpdated, 1);
    else if (type != kTypePlain)
        chunk.properties.Byte(kPropFlagUpdated, 1).Byte(kPropFlagSolid, 1);
    if (!image.empty())
        chunk.properties.String(kPropImage, image).Byte(kPropFrames, 1);
    if (tiled)
        chunk.properties.Byte(kPropFlagTiled, 1);
    mFile.templates.push_back(std::move(chunk));
    const auto index = static_cast<uint16_t>(mFile.templates.size() - 1);
    mTemplates[key] = index;
    return index;
}

uint16_t LevelBuilder::Object(uint16_t type, leveltools::PropertyRecords properties, Layer layer, uint16_t parent,
                              const std::string& image)
{
    leveltools::ObjectChunk chunk;
    chunk.templateIndex = TemplateFor(type, image, false);
    chunk.parentIndex = parent;
    chunk.properties = std::move(properties);
    mFile.objects.push_back(std::move(chunk));
    const auto index = static_cast<uint16_t>(mFile.objects.size());
    mMembers[layer].push_back(index);
    return index;
}

uint16_t LevelBuilder::Folder(uint8_t sortMode)
{
    leveltools::ObjectChunk chunk;
    chunk.templateIndex = TemplateFor(kTypeFolder, std::string(), false);
    chunk.properties = At(0.0f, 0.0f);
    chunk.properties.Byte(kPropSortMode, sortMode);
    mFile.objects.push_back(std::move(chunk));
    return static_cast<uint16_t>(mFile.objects.size());
}

void LevelBuilder::Sky(const std::string& image)
{
    // The sky's layer stands still on screen (parallax 0): the picture is
    // the screen's size wherever the camera goes.
    Picture(image, -400.0f, -300.0f, 800.0f, 600.0f, false, kSky);
}

void LevelBuilder::Picture(const std::string& image, float x, float y, float w, float h, bool tiled, Layer layer)
{
    ShadedPicture(image, x, y, w, h, tiled, layer, RgbaOf(0xFFFFFF), RgbaOf(0xFFFFFF));
}

void LevelBuilder::ShadedPicture(const std::string& image, float x, float y, float w, float h, bool tiled,
                                 Layer layer, Rgba top, Rgba bottom)
{
    leveltools::ObjectChunk chunk;
    chunk.templateIndex = TemplateFor(kTypePlain, image, tiled);
    for (int k = 0; k < 4; ++k) {
        const Rgba tint = k < 2 ? top : bottom;  // top-left, top-right, bottom-right, bottom-left
        chunk.corners[k].red = tint.r;
        chunk.corners[k].green = tint.g;
        chunk.corners[k].blue = tint.b;
        chunk.corners[k].alpha = tint.a;
    }
    chunk.properties = At(x, y);
    Box(chunk.properties, 0.0f, 0.0f, w, h);
    mFile.objects.push_back(std::move(chunk));
    mMembers[layer].push_back(static_cast<uint16_t>(mFile.objects.size()));
}

void LevelBuilder::Line(float x1, float y1, float x2, float y2, bool solid)
{
    clntools::ClnLine line;
    line.x1 = x1;
    line.y1 = y1;
    line.x2 = x2;
    line.y2 = y2;
    line.flags = solid ? kLineSolid : 0;
    mLines.push_back(line);
}

void LevelBuilder::Block(const std::string& top, const std::string& fill, float x, float y, float w, float h)
{
    mBlocks.push_back({top, fill, x, y, w, h});
    if (h > kTopHeight) {
        Picture(top, x, y, w, kTopHeight, true, kBack);
        Picture(fill, x, y + kTopHeight, w, h - kTopHeight, true, kBack);
    } else {
        Picture(top, x, y, w, h, true, kBack);
    }
    // Clockwise on screen: each line's walkable side faces out.
    Line(x, y, x + w, y, true);
    Line(x + w, y, x + w, y + h, true);
    Line(x + w, y + h, x, y + h, true);
    Line(x, y + h, x, y, true);
}

void LevelBuilder::Platform(const std::string& image, float x, float y, float w)
{
    Picture(image, x, y, w, 32.0f, true, kBack);
    Line(x, y, x + w, y, false);
}

void LevelBuilder::Walls()
{
    const auto l = static_cast<float>(Left());
    const auto r = static_cast<float>(Right());
    const auto t = static_cast<float>(Top());
    const auto b = static_cast<float>(Bottom());
    Line(l, b, l, t, true);
    Line(r, t, r, b, true);
}

void LevelBuilder::Hero(float x, float y)
{
    leveltools::PropertyRecords records = At(x, y);
    Box(records, -12.0f, -44.0f, 24.0f, 44.0f);
    Object(kTypeHero, std::move(records));
}

void LevelBuilder::Coin(float x, float y, uint8_t kind, uint16_t starIndex)
{
    leveltools::PropertyRecords records = At(x, y);
    if (kind == kLuckyStar && starIndex == 0)
        starIndex = mStarCount++;
    records.Byte(kPropCoinKind, kind).UShort(kPropCoinNumber, starIndex);
    Object(kTypeCoin, std::move(records));
}

void LevelBuilder::CoinRow(float x, float y, int count, float step, uint8_t kind)
{
    for (int i = 0; i < count; ++i)
        Coin(x + step * static_cast<float>(i), y, kind);
}

void LevelBuilder::Tutorial(float x, float y, const std::string& hint)
{
    leveltools::PropertyRecords records = At(x, y);
    Box(records, -32.0f, -80.0f, 64.0f, 80.0f).String(kPropHint, hint);
    Object(kTypeTutorial, std::move(records));
}

void LevelBuilder::Exit(float x, float y)
{
    const uint16_t folder = Folder();
    leveltools::PropertyRecords door = At(x, y);
    Box(door, -64.0f, -160.0f, 128.0f, 160.0f);
    Object(kTypeExit, std::move(door), kPlayer, folder, kDoorImage);
    leveltools::PropertyRecords flag = At(x - 96.0f, y);
    Box(flag, -8.0f, -128.0f, 16.0f, 128.0f);
    Object(kTypeExitFlag, std::move(flag), kPlayer, folder, kFlagPoleImage);
}

void LevelBuilder::Checkpoint(float x, float y)
{
    leveltools::PropertyRecords records = At(x, y);
    Box(records, -32.0f, -96.0f, 64.0f, 96.0f);
    Object(kTypeCheckpoint, std::move(records));
}

void LevelBuilder::Jumpad(float x, float y, int16_t impulseX, int16_t impulseY, int16_t pushX, int16_t pushY)
{
    leveltools::PropertyRecords records = At(x, y);
    Box(records, -48.0f, -32.0f, 96.0f, 32.0f)
        .Short(kPropImpulseX, impulseX)
        .Short(kPropImpulseY, impulseY)
        .Short(kPropPushX, pushX)
        .Short(kPropPushY, pushY)
        .UShort(kPropThrowTime, 50)
        .Byte(kPropJumpadKind, 0);
    Object(kTypeJumpad, std::move(records));
}

void LevelBuilder::Warrior(float x, float y, uint8_t kind, int16_t range)
{
    leveltools::PropertyRecords records = At(x, y);
    records.Byte(kPropWarriorKind, kind).Short(kPropRangeX, range);
    Object(kTypeWarrior, std::move(records));
}

void LevelBuilder::Fish(float x, float y, uint8_t kind, int16_t range)
{
    leveltools::PropertyRecords records = At(x, y);
    records.Byte(kPropFishKind, kind).Short(kPropRangeX, range);
    Object(kTypeFish, std::move(records));
}

void LevelBuilder::RopeLadder(float x, float y, int rungs, const std::string& beam, float wallX)
{
    // The beam's picture reaches from past the rope to the wall's face and
    // no further: it lies beside the ground's pictures, never over them, so
    // the order they come back into view in does not matter.
    Picture(beam, x - kBeamPastRope, y - kBeamAboveRope, wallX - (x - kBeamPastRope), kBeamHeight, false, kBack);
    const uint16_t folder = Folder(kSortByKey);
    for (int i = 0; i < rungs; ++i) {
        leveltools::PropertyRecords records = At(x, y + 16.0f * static_cast<float>(i));
        Box(records, -16.0f, -8.0f, 32.0f, 16.0f)
            .UInt(kPropSortKey, static_cast<uint32_t>(i))
            .Byte(kPropHanging, 1);
        Object(kTypeStair, std::move(records), kPlayer, folder, kStairImage);
    }
}

void LevelBuilder::Secret(float x, float y, float w, float h)
{
    const uint16_t folder = Folder();
    leveltools::PropertyRecords records = At(x, y);
    Box(records, 0.0f, 0.0f, w, h);
    Object(kTypeSecret, std::move(records), kPlayer, folder);
}

// A block standing on another one's top hides that top's grass under it:
// its fill goes on down through the other's top rows, drawn over them (a
// block's fill picture follows its top in the layer, so the fills are drawn
// after the tops), and meets the fill under them, both repeating from the
// level's origin. Otherwise the top's first row, clear so that the grass
// fades into the sky, lay between the block's fill and the grass, and the
// sky showed through it.
void LevelBuilder::AddGroundUnderBlocks()
{
    const std::vector<BlockPictures> blocks = mBlocks;
    for (const BlockPictures& upper : blocks) {
        for (const BlockPictures& lower : blocks) {
            if (upper.y + upper.h != lower.y)
                continue;
            const float from = std::max(upper.x, lower.x);
            const float to = std::min(upper.x + upper.w, lower.x + lower.w);
            if (to > from)
                Picture(upper.fill, from, lower.y, to - from, std::min(kTopHeight, lower.h), true, kBack);
        }
    }
}

// The cat breathes out bubbles under water; they rise and drift sideways,
// and to them the level's whole depth below its water line is water, the
// rock included. The ground is drawn before them (under the cat's layer),
// so one that drifts into the rock at a pool's wall would show over it. A
// strip of each block's own pictures along every side that water touches
// is drawn again in the front layer, over the bubbles: tiled pictures
// repeat from the level's origin, so the strip looks like the rock it
// covers. It is wider than a bubble's drift in its second of life (25
// units) and its radius (16).
void LevelBuilder::AddUnderwaterFaces()
{
    constexpr float kStrip = 64.0f;
    constexpr uint8_t kSurfaceWater = kLevelWater | kLevelWaterBelowZero;
    if ((mFile.settings.flags & kSurfaceWater) != kSurfaceWater)
        return;
    const std::vector<BlockPictures>& blocks = mBlocks;
    for (const BlockPictures& block : blocks) {
        const float width = std::min(kStrip, block.w);
        for (const bool rightSide : {false, true}) {
            const float outside = rightSide ? block.x + block.w + 0.5f : block.x - 0.5f;
            if (outside < static_cast<float>(Left()) || outside > static_cast<float>(Right()))
                continue;
            // The side's stretch under the water line, less where other
            // ground lies against it.
            std::vector<std::pair<float, float>> open = {{std::max(block.y, 0.0f), block.y + block.h}};
            for (const BlockPictures& other : blocks) {
                if (outside < other.x || outside >= other.x + other.w)
                    continue;
                std::vector<std::pair<float, float>> left;
                for (const auto& [from, to] : open) {
                    if (from < other.y)
                        left.emplace_back(from, std::min(to, other.y));
                    if (to > other.y + other.h)
                        left.emplace_back(std::max(from, other.y + other.h), to);
                }
                open = std::move(left);
            }
            const float x = rightSide ? block.x + block.w - width : block.x;
            for (const auto& [from, to] : open) {
                if (to <= from)
                    continue;
                const float fillTop = block.h > kTopHeight ? block.y + kTopHeight : block.y + block.h;
                if (from < fillTop)
                    Picture(block.top, x, from, width, std::min(to, fillTop) - from, true, kFront);
                if (to > fillTop)
                    Picture(block.fill, x, std::max(from, fillTop), width, to - std::max(from, fillTop), true,
                            kFront);
            }
        }
    }
}

void LevelBuilder::AddTo(SampleTree& tree, const std::string& mapPath)
{
    AddGroundUnderBlocks();
    AddUnderwaterFaces();
    leveltools::LevelFile file = mFile;
    const Layer order[4] = {kSky, kBack, kPlayer, kFront};
    const char* names[4] = {"sky", "player", "front", "back"};
    const float parallax[4] = {0.0f, 1.0f, 1.0f, 1.0f};
    for (const Layer k : order) {
        if (k == kBack && mMembers[k].empty())
            continue;
        leveltools::LayerChunk layer;
        layer.name = names[k];
        layer.members = mMembers[k];
        layer.properties.Float(kPropParallaxX, parallax[k]).Float(kPropParallaxY, parallax[k]);
        file.layers.push_back(std::move(layer));
    }
    tree.Add(mapPath, leveltools::BuildLevel(file));
    std::string cln = mapPath.substr(0, mapPath.size() - 4) + ".cln";
    tree.Add(cln, clntools::BuildCln(mLines));
}

} // namespace sampledata::levels

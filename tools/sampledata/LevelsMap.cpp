// The world map: "DATA\MAPS\map.map", a level 2400 wide whose picture is
// three pieces ("DATA\DESIGN0\MAP00.TGA" to "MAP02.TGA") in the layer
// under the points and the cat, and whose points (type 211) sit in one folder
// sorted by world and level, the order of play.
#include <cmath>

#include "LevelsCommon.h"

namespace sampledata::levels {

namespace {

// Map point properties.
constexpr int16_t kPropWorld = 160;
constexpr int16_t kPropLevel = 161;
constexpr int16_t kPropPrice = 162;
constexpr int16_t kPropTutorial = 163;
constexpr int16_t kPropBonus = 164;
constexpr uint8_t kSortByKey = 3;

constexpr int32_t kMapWidth = 2400;
constexpr int32_t kMapHeight = 600;
// The picture's pixels per world unit: three pieces of 512 x 384.
constexpr float kScale = 0.64f;
constexpr int kPieceWidth = 512;
constexpr int kPieceHeight = 384;

struct MapPointSpec {
    uint8_t world;
    uint8_t level;
    uint8_t price;  // stars; a priced point is a bonus level
    float x;
    float y;
    const char* tutorial;
};

constexpr MapPointSpec kPoints[] = {
    {0, 0, 0, -1000.0f, 60.0f, "tu_jump"},
    {0, 1, 0, -720.0f, -40.0f, "tu_double_jump"},
    {0, 2, 0, -440.0f, 50.0f, "tu_jumpad"},
    {0, 3, 3, -180.0f, -90.0f, "tu_bonus_level"},
    {1, 0, 0, 200.0f, 70.0f, "tu_swim"},
    {1, 1, 0, 520.0f, -30.0f, "tu_timed_bonus"},
    {1, 2, 0, 860.0f, 40.0f, "tu_rope"},
};

float PictureX(float x)
{
    return (x + static_cast<float>(kMapWidth) / 2.0f) * kScale;
}

float PictureY(float y)
{
    return (y + static_cast<float>(kMapHeight) / 2.0f) * kScale;
}

// The whole map as one picture: sea, two islands (green, then sand), the
// dotted road between the points.
Canvas MapPicture()
{
    const int w = kPieceWidth * 3;
    const int h = kPieceHeight;
    Canvas c(w, h);
    c.VerticalGradient(0, 0, w, h, RgbaOf(0x2F7FC1), RgbaOf(0x1B4F8A));
    // Waves.
    for (int y = 20; y < h; y += 36) {
        for (int x = (y / 36) % 2 * 40; x < w; x += 80)
            c.Curve(float(x), float(y), float(x + 12), float(y - 5), float(x + 24), float(y), 1.5f, 1.5f,
                    RgbaOf(0xA8D4F5, 110));
    }
    // The green island of world 1 and the sand island of world 2.
    c.Ellipse(PictureX(-620.0f), PictureY(10.0f), 560.0f * kScale, 230.0f * kScale, RgbaOf(0xE9D9A0));
    c.Ellipse(PictureX(-620.0f), PictureY(10.0f), 530.0f * kScale, 205.0f * kScale, RgbaOf(0x5FB346));
    c.Ellipse(PictureX(-800.0f), PictureY(-60.0f), 120.0f * kScale, 60.0f * kScale, RgbaOf(0x4E9A3A));
    c.Ellipse(PictureX(540.0f), PictureY(20.0f), 520.0f * kScale, 220.0f * kScale, RgbaOf(0xC9A46A));
    c.Ellipse(PictureX(540.0f), PictureY(20.0f), 495.0f * kScale, 198.0f * kScale, RgbaOf(0xF0D58C));
    // Trees on the first island, dunes on the second.
    for (int i = 0; i < 7; ++i) {
        const float x = PictureX(-1050.0f + 140.0f * static_cast<float>(i));
        const float y = PictureY(i % 2 == 0 ? -110.0f : 120.0f);
        c.Rect(x - 2, y, 4, 10, RgbaOf(0x6B4423));
        c.Ellipse(x, y - 4, 9, 9, RgbaOf(0x2F7A2A));
    }
    for (int i = 0; i < 5; ++i) {
        const float x = PictureX(150.0f + 180.0f * static_cast<float>(i));
        const float y = PictureY(i % 2 == 0 ? 140.0f : -120.0f);
        c.Ellipse(x, y, 22, 8, RgbaOf(0xD4AE5E));
    }
    // The road, dotted, where the cat walks: in a straight line from one
    // free point to the next (it passes a bonus point it has not bought),
    // and from the free point before a bonus point out to it. A bridge
    // carries the road between the islands.
    auto road = [&c](const MapPointSpec& from, const MapPointSpec& to) {
        const float x0 = PictureX(from.x);
        const float y0 = PictureY(from.y);
        const float x1 = PictureX(to.x);
        const float y1 = PictureY(to.y);
        const float length = std::hypot(x1 - x0, y1 - y0);
        const int dots = static_cast<int>(length / 10.0f);
        for (int d = 1; d < dots; ++d) {
            const float t = static_cast<float>(d) / static_cast<float>(dots);
            c.Ellipse(x0 + (x1 - x0) * t, y0 + (y1 - y0) * t, 2.2f, 2.2f, RgbaOf(0x7A4E2A));
        }
    };
    const MapPointSpec* lastFree = nullptr;
    for (const MapPointSpec& p : kPoints) {
        if (lastFree != nullptr && p.price == 0 && p.world != lastFree->world) {
            // The bridge over the sea between the two islands' shores.
            const float t0 = 0.5f;
            const float t1 = 0.75f;
            auto at = [&](float t, float a, float b) { return a + (b - a) * t; };
            c.Line(PictureX(at(t0, lastFree->x, p.x)), PictureY(at(t0, lastFree->y, p.y)),
                   PictureX(at(t1, lastFree->x, p.x)), PictureY(at(t1, lastFree->y, p.y)), 10.0f,
                   RgbaOf(0x8A5E36));
        }
        if (lastFree != nullptr)
            road(*lastFree, p);
        if (p.price == 0)
            lastFree = &p;
    }
    return c;
}

} // namespace

void AddWorldMap(SampleTree& tree)
{
    const Canvas picture = MapPicture();
    const char* pieces[3] = {"DATA\\DESIGN0\\MAP00.TGA", "DATA\\DESIGN0\\MAP01.TGA", "DATA\\DESIGN0\\MAP02.TGA"};
    LevelBuilder b(kMapWidth, kMapHeight);
    for (int k = 0; k < 3; ++k) {
        AddTga(tree, pieces[k], picture.Crop(k * kPieceWidth, 0, kPieceWidth, kPieceHeight));
        const float pieceWidth = static_cast<float>(kMapWidth) / 3.0f;
        b.Picture(pieces[k], b.Left() + pieceWidth * static_cast<float>(k), static_cast<float>(b.Top()), pieceWidth,
                  static_cast<float>(kMapHeight), false, LevelBuilder::kBack);
    }
    const uint16_t folder = b.Folder(kSortByKey);
    for (const MapPointSpec& p : kPoints) {
        leveltools::PropertyRecords records;
        records.Float(39, p.x)
            .Float(40, p.y)
            .Byte(kPropWorld, p.world)
            .Byte(kPropLevel, p.level)
            .Byte(kPropPrice, p.price)
            .String(kPropTutorial, p.tutorial)
            .Byte(kPropBonus, p.price > 0 ? 1 : 0);
        b.Object(kTypeMapPoint, std::move(records), LevelBuilder::kPlayer, folder);
    }
    b.AddTo(tree, "DATA\\MAPS\\map.map");
}

} // namespace sampledata::levels

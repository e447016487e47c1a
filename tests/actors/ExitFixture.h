#pragma once
// The level exit's test data and placement: "entrance.ini" with the eye
// plate, the eyes, the crystal, the gate with its light and the flag's
// cloth; a door image of known alpha; an exit and a flag, alone or in one
// folder, on the level fixture.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "actors/Entrance.h"
#include "actors/EntranceFlag.h"
#include "tests/actors/TestLevel.h"
#include "tools/ImageFixtures.h"
#include "world/CameraGlobals.h"
#include "world/objects/ObjectFlags.h"

namespace actortest {

constexpr const char* kEntranceIniPath = "data\\objects\\entrance\\entrance.ini";
constexpr const char* kDoorPath = "data\\objects\\entrance\\door.tga";

// A 32-bit TGA, rows top first, with the ARGB word of every pixel.
inline bool WriteArgbImage(const std::string& gamePath, int32_t width, int32_t height,
                           const std::function<uint32_t(int32_t, int32_t)>& pixel)
{
    fixtures::TgaLayout layout;
    layout.imageType = 2;
    layout.depth = 32;
    layout.width = static_cast<uint16_t>(width);
    layout.height = static_cast<uint16_t>(height);
    layout.descriptor = 0x28;
    for (int32_t y = 0; y < height; ++y) {
        for (int32_t x = 0; x < width; ++x) {
            const uint32_t p = pixel(x, y);
            for (int shift = 0; shift < 32; shift += 8)
                layout.pixels.push_back(static_cast<uint8_t>(p >> shift));
        }
    }
    return fixtures::WriteGameFile(gamePath, fixtures::MakeTga(layout));
}

// The test door: 64 x 64 pixels, two by two per cell, opaque except for
// cell column 3 and cell row 5 (clear), cell (7, 9) with one opaque pixel of
// its four (mean 63) and cell (10, 2) with one pixel of alpha 3 (mean 0).
inline uint32_t KnownDoorPixel(int32_t x, int32_t y)
{
    const int32_t c = x / 2;
    const int32_t r = y / 2;
    uint32_t alpha = 255;
    if (c == 3 || r == 5)
        alpha = 0;
    else if (c == 7 && r == 9)
        alpha = (x % 2 == 0 && y % 2 == 0) ? 255 : 0;
    else if (c == 10 && r == 2)
        alpha = (x % 2 == 0 && y % 2 == 0) ? 3 : 0;
    return (alpha << 24) | 0x00604020u;
}
constexpr int32_t kKnownDoorCells = 32 * 32 - 32 - 31 - 1;  // 960
constexpr int32_t kKnownDoorColumns = 31;

// What entrance.ini names; an empty image name leaves the key out.
struct ExitData {
    int32_t plate[2] = {12, 20};
    std::string plateImage = "data\\objects\\entrance\\plate.tga";
    int32_t plateSize[2] = {40, 12};
    int32_t radius = 4;
    int32_t eyes[4] = {20, 30, 40, 30};  // x0, y0, x1, y1
    std::string pupilImage = "data\\objects\\entrance\\pupil.tga";
    int32_t pupilSize[2] = {7, 5};
    int32_t crystal[2] = {24, 8};
    std::string crystalImage = "data\\objects\\entrance\\crystal.tga";
    int32_t crystalSize[2] = {16, 24};
    int32_t gate[2] = {4, 6};
    std::string gateImage = "data\\objects\\entrance\\gate.tga";
    int32_t gateSize[2] = {40, 50};
    std::string blinkImage = "data\\objects\\entrance\\blink.tga";
    // The flag's cloth: frames of 12 x 20 pixels, one per tick.
    std::string clothImage = "data\\objects\\entrance\\cloth.tga";
    int32_t clothFrames = 4;
    int32_t clothFrame[2] = {12, 20};
    int32_t clothHotSpot[2] = {0, 0};
};

class ExitTest : public LevelTest {
protected:
    void WriteExitData(const ExitData& data = ExitData())
    {
        fixtures::IniWriter ini;
        ini.Section("eye_plate").Key("x", data.plate[0]).Key("y", data.plate[1]);
        if (!data.plateImage.empty())
            ini.Key("image", data.plateImage);
        ini.Section("eye").Key("radius", data.radius);
        ini.Key("x0", data.eyes[0]).Key("y0", data.eyes[1]).Key("x1", data.eyes[2]).Key("y1", data.eyes[3]);
        if (!data.pupilImage.empty())
            ini.Key("image", data.pupilImage);
        ini.Section("crystal").Key("x", data.crystal[0]).Key("y", data.crystal[1]);
        if (!data.crystalImage.empty())
            ini.Key("image", data.crystalImage);
        ini.Section("gate").Key("x", data.gate[0]).Key("y", data.gate[1]);
        if (!data.gateImage.empty())
            ini.Key("image", data.gateImage);
        if (!data.blinkImage.empty())
            ini.Key("blink", data.blinkImage);
        ini.Section("flag").Key("frames", data.clothFrames).Key("time", data.clothFrames * 10);
        ini.Key("sprx", data.clothHotSpot[0]).Key("spry", data.clothHotSpot[1]);
        if (!data.clothImage.empty())
            ini.Key("name", data.clothImage);
        ASSERT_TRUE(ini.Write(kEntranceIniPath));
        IniFreeCache();
        const auto plain = [](int32_t, int32_t) { return 0xFF808080u; };
        const std::pair<const std::string*, const int32_t*> images[] = {
            {&data.plateImage, data.plateSize},     {&data.pupilImage, data.pupilSize},
            {&data.crystalImage, data.crystalSize}, {&data.gateImage, data.gateSize},
        };
        for (const auto& image : images) {
            if (!image.first->empty()) {
                ASSERT_TRUE(WriteArgbImage(*image.first, image.second[0], image.second[1], plain));
            }
        }
        if (!data.blinkImage.empty()) {
            ASSERT_TRUE(WriteArgbImage(data.blinkImage, 8, 8, plain));
        }
        if (!data.clothImage.empty()) {
            ASSERT_TRUE(WriteArgbImage(data.clothImage, data.clothFrame[0], data.clothFrame[1] * data.clothFrames,
                                       plain));
        }
    }

    void WriteKnownDoor() { ASSERT_TRUE(WriteArgbImage(kDoorPath, 64, 64, KnownDoorPixel)); }

    // A folder at the origin; its 1-based index for its children.
    uint16_t AddFolder()
    {
        ObjectSpec spec;
        spec.type = kFolderType;
        AddObject(spec);
        return static_cast<uint16_t>(mLevel->mObjects.count);
    }

    // The exit at (x, y): a solid door drawn and boxed over (-32, -64)
    // 64 x 64, updated by the level while in view. Solid, the cat meets it
    // wherever it overlaps the door.
    cEntrance* AddExit(float x, float y, uint16_t parent = 0, const std::string& door = kDoorPath)
    {
        ObjectSpec spec;
        spec.type = cEntrance::kTypeId;
        spec.flags = kProtoUpdated | kProtoSolid;
        spec.image = door;
        spec.position[0] = x;
        spec.position[1] = y;
        spec.boxOffset[0] = -32.0f;
        spec.boxOffset[1] = -64.0f;
        spec.size[0] = 64.0f;
        spec.size[1] = 64.0f;
        spec.parentIndex = parent;
        auto* exit = dynamic_cast<cEntrance*>(AddObject(spec));
        EXPECT_NE(exit, nullptr);
        return exit;
    }

    // The flag at (x, y): drawn and boxed over (-4, -80) 8 x 80.
    cEntranceFlag* AddFlag(float x, float y, uint16_t parent = 0)
    {
        ObjectSpec spec;
        spec.type = cEntranceFlag::kTypeId;
        spec.flags = kProtoUpdated;
        spec.image = "data\\objects\\entrance\\pole.tga";
        EXPECT_TRUE(WriteArgbImage(spec.image, 2, 8, [](int32_t, int32_t) { return 0xFF404040u; }));
        spec.position[0] = x;
        spec.position[1] = y;
        spec.boxOffset[0] = -4.0f;
        spec.boxOffset[1] = -80.0f;
        spec.size[0] = 8.0f;
        spec.size[1] = 80.0f;
        spec.parentIndex = parent;
        auto* flag = dynamic_cast<cEntranceFlag*>(AddObject(spec));
        EXPECT_NE(flag, nullptr);
        // Its Init takes the pole's outline as its collision box.
        return flag;
    }

    // The camera that moves every world point by (303, 254).
    static void PlaceCamera()
    {
        gCameraCentre[0] = 100.0f;
        gCameraCentre[1] = 50.0f;
        gScreenHalfSize[0] = 400.0f;
        gScreenHalfSize[1] = 300.0f;
        gDrawOffset[0] = 3.0f;
        gDrawOffset[1] = 4.0f;
    }
    static float ScreenX(float x) { return x + 303.0f; }
    static float ScreenY(float y) { return y + 254.0f; }

    // The image the cache holds under a name.
    static Zest::Image* CachedImage(const std::string& name)
    {
        return gImageCache->GetImage(name.c_str(), 0)->image;
    }
};

// The axis-aligned rectangle that a recorded quad covers.
struct QuadRect {
    float left, top, right, bottom;
};

template <typename Vertex>
QuadRect RectOf(const std::vector<Vertex>& vertices)
{
    QuadRect r{1e9f, 1e9f, -1e9f, -1e9f};
    for (const Vertex& v : vertices) {
        r.left = std::min(r.left, v.mX);
        r.top = std::min(r.top, v.mY);
        r.right = std::max(r.right, v.mX);
        r.bottom = std::max(r.bottom, v.mY);
    }
    return r;
}

} // namespace actortest

// The walls of the sample tree's levels, read back as the game reads them:
// every solid collision line that stands at the drawn ground lies on the
// ground's edge (the pictures of the layers under the cat's, by their
// rectangles), and the cat, swimming against either wall of the pool of
// 2-1 and floating there, shows nothing of its picture inside the rock.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "actors/hero/Hero.h"
#include "game/play/Game.h"
#include "media/images/MemoryImage.h"
#include "platform/files/Files.h"
#include "platform/window/VirtualKeys.h"
#include "tests/game/SampleTreeAppFixture.h"
#include "tests/world/QuadRecorder.h"
#include "world/collision/CollisionLine.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/Instance.h"
#include "world/objects/Proto.h"

namespace samplewalls {

// The ground as drawn: the rectangles of the pictures in the layers that
// move with the level and draw before the cat's ("player"), in world units.
struct Ground {
    struct Box {
        float left, top, right, bottom;
    };
    std::vector<Box> boxes;

    explicit Ground(const cLevel& level)
    {
        std::vector<const cLayer*> under;
        for (uint32_t k = 0; k < level.mLayers.count; ++k) {
            const cLayer* layer = level.mLayers.items[k];
            if (layer == nullptr)
                continue;
            if (std::strcmp(layer->mName, "player") == 0)
                break;
            if (layer->mParallax[0] == 1.0f && layer->mParallax[1] == 1.0f)
                under.push_back(layer);
        }
        for (uint32_t i = 0; i < level.mObjects.count; ++i) {
            const cInstance* object = level.mObjects.items[i];
            if (object == nullptr || object->mProto == nullptr || object->mProto->mImage == nullptr ||
                std::find(under.begin(), under.end(), object->mLayer) == under.end()) {
                continue;
            }
            const float left = object->mPosition[0] + object->mBoxOffset[0];
            const float top = object->mPosition[1] + object->mBoxOffset[1];
            boxes.push_back({left, top, left + object->mSize[0], top + object->mSize[1]});
        }
    }

    bool At(float x, float y) const
    {
        for (const Box& box : boxes) {
            if (x >= box.left && x < box.right && y >= box.top && y < box.bottom)
                return true;
        }
        return false;
    }

    // More than margin units inside the ground every way.
    bool Deep(float x, float y, float margin) const
    {
        return At(x, y) && At(x - margin, y) && At(x + margin, y) && At(x, y - margin) && At(x, y + margin);
    }
};

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

std::string Point(float x, float y)
{
    char text[64];
    std::snprintf(text, sizeof text, "(%g, %g)", static_cast<double>(x), static_cast<double>(y));
    return text;
}

// A line along the level's left or right edge or its top or bottom: the
// level's bounds, which stand at no ground.
bool OnLevelBounds(const cLevel& level, const cCollisionLine& line)
{
    const auto halfWidth = static_cast<float>(level.mWidth / 2);
    const auto halfHeight = static_cast<float>(level.mHeight / 2);
    for (const float x : {-halfWidth, halfWidth}) {
        if (line.x1 == x && line.x2 == x)
            return true;
    }
    for (const float y : {-halfHeight, halfHeight}) {
        if (line.y1 == y && line.y2 == y)
            return true;
    }
    return false;
}

// What a wall may lie off the drawn ground's edge, in world units.
constexpr float kEdgeSlack = 2.0f;

class SampleWallsTest : public sampletreeapp::SampleTreeAppTest {
protected:
    void TearDown() override
    {
        mGame.reset();
        gCurrentGame = nullptr;
        SampleTreeAppTest::TearDown();
    }

    std::unique_ptr<Zest::cGame> mGame;
};

// Every level: along every solid line, the nearest edge of the drawn ground
// across it lies within 2 units of it. Lines with ground on both sides for
// 24 units (where two blocks meet) or with none near them, and the level's
// own bounds, stand at no edge and are left alone.
TEST_F(SampleWallsTest, EverySolidLineLiesOnTheEdgeOfTheDrawnGround)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Walls"));
    std::vector<plat::DirEntry> maps;
    ASSERT_TRUE(plat::FindFiles("DATA\\MAPS\\*.map", maps)) << "DATA\\MAPS";
    int edges = 0;
    for (const plat::DirEntry& map : maps) {
        int world = 0;
        int level = 0;
        if (std::sscanf(Lower(map.name).c_str(), "map%d-%d.map", &world, &level) != 2)
            continue;
        const std::string path = "DATA\\MAPS\\" + map.name;
        mGame = sampletreeapp::LevelScreen(mApp, path, world, level);
        ASSERT_NE(mGame, nullptr) << path;
        const Ground ground(*mGame->mLevel);
        ASSERT_FALSE(ground.boxes.empty()) << path << " draws no ground";
        for (const cCollisionLine& line : mGame->mLevel->mCollisionGrid.mLines) {
            if ((line.flags & kLineSolid) == 0 || OnLevelBounds(*mGame->mLevel, line))
                continue;
            const float dx = line.x2 - line.x1;
            const float dy = line.y2 - line.y1;
            const float length = std::sqrt(dx * dx + dy * dy);
            if (length < 8.0f)
                continue;
            const float along[2] = {dx / length, dy / length};
            const float across[2] = {-along[1], along[0]};
            int faults = 0;
            for (float s = 2.0f; s <= length - 2.0f && faults == 0; s += 4.0f) {
                const float x = line.x1 + along[0] * s;
                const float y = line.y1 + along[1] * s;
                // The ground across the line, a unit apart, from -24.5 to
                // 24.5 units; an edge lies between two that differ.
                constexpr int kReach = 24;
                bool previous = ground.At(x - across[0] * (kReach + 0.5f), y - across[1] * (kReach + 0.5f));
                float nearest = 1e9f;
                for (int step = -kReach; step <= kReach; ++step) {
                    const float d = static_cast<float>(step) + 0.5f;
                    const bool here = ground.At(x + across[0] * d, y + across[1] * d);
                    if (here != previous)
                        nearest = std::min(nearest, std::fabs(d - 0.5f));
                    previous = here;
                }
                if (nearest > static_cast<float>(kReach))
                    continue;
                ++edges;
                if (nearest > kEdgeSlack) {
                    ADD_FAILURE() << path << ": the solid line " << Point(line.x1, line.y1) << " - "
                                  << Point(line.x2, line.y2) << " lies " << nearest
                                  << " units off the drawn ground's edge at " << Point(x, y);
                    ++faults;
                }
            }
        }
        mGame.reset();
        gCurrentGame = nullptr;
        ExpectNoBoxes(path);
    }
    EXPECT_GT(edges, 0) << "no solid line stands at the drawn ground";
}

// The cat swims from the middle of the pool of 2-1 against its left wall,
// then against its right one, near the surface, half way down and near the
// floor, pressing on for a while and then floating there: in no frame does
// an opaque pixel of its picture lie more than 2 units inside the rock.
TEST_F(SampleWallsTest, TheCatSwimmingAgainstAPoolWallStaysOutOfTheRock)
{
    ASSERT_NO_FATAL_FAILURE(BootTree());
    ASSERT_TRUE(AddProfile("Walls"));
    mGame = sampletreeapp::LevelScreen(mApp, "DATA\\MAPS\\map2-1.map", 2, 1);
    ASSERT_NE(mGame, nullptr);
    cLevel& level = *mGame->mLevel;
    auto* hero = dynamic_cast<cHero*>(level.FindHero());
    ASSERT_NE(hero, nullptr);
    const Ground ground(level);
    // The pool lies between x = -400 and 400, under the water line y = 0,
    // its floor at y = 192.
    constexpr float kPoolWall = 400.0f;
    constexpr int kPressing = 300;
    constexpr int kFloating = 100;
    for (const float depth : {24.0f, 100.0f, 188.0f}) {
        for (const int side : {-1, 1}) {
            const std::string where = std::string(side < 0 ? "the left" : "the right") + " wall at depth " +
                                      std::to_string(static_cast<int>(depth));
            hero->mPosition[0] = static_cast<float>(side) * (kPoolWall - 150.0f);
            hero->mPosition[1] = depth;
            hero->mVelocity[0] = 0.0f;
            hero->mVelocity[1] = 0.0f;
            const int key = side < 0 ? plat::VK_LEFT_ : plat::VK_RIGHT_;
            mGame->KeyDown(key);
            bool reached = false;
            int swum = 0;
            int faults = 0;
            for (int update = 1; update <= kPressing + kFloating && faults < 3; ++update) {
                if (update == kPressing + 1)
                    mGame->KeyUp(key);
                mGame->Update();
                if (hero->mSwimming == 0)
                    continue;
                ++swum;
                const float boxEdge = hero->mPosition[0] + hero->mCollisionOffset[0] +
                                      (side > 0 ? hero->mCollisionSize[0] : 0.0f);
                reached = reached || std::fabs(boxEdge - static_cast<float>(side) * kPoolWall) <= 1.0f;
                // The frame as the level draws it; the cat's picture is the
                // quad of its animation's image.
                worldtest::LevelFrame frame;
                level.Draw(0, 0);
                Zest::Image* picture = hero->mPlayer.mAnimation != nullptr ? hero->mPlayer.mAnimation->image
                                                                          : nullptr;
                auto* pixels = dynamic_cast<Zest::MemoryImage*>(picture);
                ASSERT_NE(pixels, nullptr) << "the cat's picture has no pixels to read";
                for (const worldtest::QuadCall& quad : frame.mTarget.mQuads) {
                    if (quad.image != picture || quad.vertices.empty())
                        continue;
                    float extent[4];
                    worldtest::QuadExtent(quad, extent);
                    // The corners' texture places: the picture is drawn
                    // upright (the swimming cat is never turned), mirrored
                    // when it looks left.
                    float u[2] = {0, 0};
                    float v[2] = {0, 0};
                    for (const Zest::ColoredTriVertex& corner : quad.vertices) {
                        const int column = corner.mX == extent[0] ? 0 : 1;
                        const int row = corner.mY == extent[1] ? 0 : 1;
                        if (column == 0)
                            u[0] = corner.mU;
                        else
                            u[1] = corner.mU;
                        if (row == 0)
                            v[0] = corner.mV;
                        else
                            v[1] = corner.mV;
                    }
                    const int32_t width = pixels->GetWidth();
                    const int32_t height = pixels->GetHeight();
                    const uint32_t* bits = pixels->GetBits();
                    for (auto y = static_cast<int32_t>(std::floor(extent[1])); y < std::ceil(extent[3]); ++y) {
                        for (auto x = static_cast<int32_t>(std::floor(extent[0])); x < std::ceil(extent[2]); ++x) {
                            const float fx = (static_cast<float>(x) + 0.5f - extent[0]) / (extent[2] - extent[0]);
                            const float fy = (static_cast<float>(y) + 0.5f - extent[1]) / (extent[3] - extent[1]);
                            if (fx < 0.0f || fx >= 1.0f || fy < 0.0f || fy >= 1.0f)
                                continue;
                            const int32_t tx = std::clamp(
                                static_cast<int32_t>(std::floor((u[0] + fx * (u[1] - u[0])) * width)), 0, width - 1);
                            const int32_t ty = std::clamp(
                                static_cast<int32_t>(std::floor((v[0] + fy * (v[1] - v[0])) * height)), 0,
                                height - 1);
                            if ((bits[static_cast<size_t>(ty) * width + tx] >> 24) < 128)
                                continue;
                            const float worldX = static_cast<float>(x) + 0.5f + level.mView[0];
                            const float worldY = static_cast<float>(y) + 0.5f + level.mView[1];
                            if (ground.Deep(worldX, worldY, kEdgeSlack) && faults < 3) {
                                ADD_FAILURE() << where << ", after " << update << " updates: the cat at "
                                              << Point(hero->mPosition[0], hero->mPosition[1])
                                              << " shows its picture inside the rock at "
                                              << Point(worldX, worldY);
                                ++faults;
                            }
                        }
                    }
                }
            }
            mGame->KeyUp(key);
            EXPECT_GT(swum, 0) << where << ": the cat did not swim";
            EXPECT_TRUE(reached) << where << ": the cat never came to the wall";
        }
    }
}

} // namespace samplewalls

#pragma once
// What a tutorial plate on the screen covers of the level under it: the
// cat, on the ground or in the air, by its figure with some room around
// it; everything to collect, by all it draws (a lucky star's glow too);
// and, while the cat is on the ground, the tutorial characters with room
// for their pictures, which reach past their boxes (high in a jump the
// camera rises with the cat, and the characters' feet may pass under the
// plate). A plate over them hides what it explains, or what the player
// came for.
#include <cstdint>
#include <string>
#include <vector>

#include "actors/Tutorial.h"
#include "actors/hero/Hero.h"
#include "game/play/Game.h"
#include "media/Rect.h"
#include "tests/game/DrawnPicture.h"
#include "world/level/BonusInfo.h"
#include "world/level/Level.h"
#include "world/level/LevelCoin.h"
#include "world/objects/Instance.h"
#include "world/objects/ObjectFlags.h"

namespace platecover {

// Room kept around the cat's figure and around a character's box.
constexpr int32_t kCatRoom = 8;
constexpr int32_t kCharacterRoom = 16;

struct Covered {
    std::string what;
    Zest::Rect box;  // on the screen
};

// The plate while the game shows it: its picture's rectangle on the screen;
// empty when no plate shows.
inline Zest::Rect ShownPlate(const Zest::cGame& game)
{
    if (game.mTutorial.current == nullptr || game.mTutorial.fade == 0 || game.mTutorial.plate == nullptr)
        return Zest::Rect(0, 0, 0, 0);
    return Zest::Rect(game.mTutorial.plateX, game.mTutorial.plateY, game.mTutorial.plate->GetWidth(),
                      game.mTutorial.plate->GetHeight());
}

// What the shown plate covers of the level, in the level's order; nothing
// when no plate shows.
inline std::vector<Covered> PlateCovers(Zest::cGame& game)
{
    std::vector<Covered> covered;
    const Zest::Rect plate = ShownPlate(game);
    if (plate.mWidth <= 0 || game.mLevel == nullptr)
        return covered;
    cLevel& level = *game.mLevel;
    const Zest::Rect screen(0, 0, level.mScreenSize[0], level.mScreenSize[1]);
    auto meets = [](const Zest::Rect& a, const Zest::Rect& b) {
        const Zest::Rect both = a.Intersection(b);
        return both.mWidth > 0 && both.mHeight > 0;
    };
    auto check = [&](const std::string& what, const Zest::Rect& box) {
        if (meets(box, screen) && meets(box, plate))
            covered.push_back({what, box});
    };
    const auto* hero = dynamic_cast<const cHero*>(level.FindHero());
    for (uint32_t i = 0; i < level.mObjects.count; ++i) {
        cInstance* object = level.mObjects.items[i];
        if (object == nullptr || (object->mState & kStateEnabled) == 0)
            continue;
        if (auto* cat = dynamic_cast<cHero*>(object)) {
            Zest::Image* picture = cat->mPlayer.mAnimation != nullptr ? cat->mPlayer.mAnimation->image : nullptr;
            check("the cat", drawnpicture::OpaqueBox(level, *cat, picture, kCatRoom));
        } else if (dynamic_cast<const cTutorial*>(object) != nullptr && (hero == nullptr || hero->mGroundlessTicks == 0)) {
            // Its box from its bounds around its position, less the view's
            // corner.
            const float* view = level.mView;
            drawnpicture::Extent extent;
            extent.Take(object->mPosition[0] + object->mBounds[0] - view[0],
                        object->mPosition[1] + object->mBounds[1] - view[1],
                        object->mPosition[0] + object->mBounds[2] - view[0],
                        object->mPosition[1] + object->mBounds[3] - view[1]);
            check("the tutorial character", extent.Grown(kCharacterRoom));
        } else if (const auto* coin = dynamic_cast<const cLevelCoin*>(object); coin != nullptr && !coin->IsCoinOff()) {
            const uint8_t kind = coin->CoinKind();
            check(std::string("the ") + (kind < kBonusKindCount ? kBonusSectionNames[kind] : "collectable") + " at (" +
                      std::to_string(static_cast<int>(object->mPosition[0])) + ", " +
                      std::to_string(static_cast<int>(object->mPosition[1])) + ")",
                  drawnpicture::QuadsBox(level, *object, 0));
        }
    }
    return covered;
}

} // namespace platecover

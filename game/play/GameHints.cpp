/*
 * Walks a level's objects in order and copies out each tutorial character's hint, repeats
 * included; a null level gives an empty list.
 */
#include "game/play/GameHints.h"

#include "actors/Tutorial.h"
#include "world/objects/Instance.h"
#include "world/level/Level.h"
#include "world/objects/Proto.h"

namespace Zest {

std::vector<std::string> LevelTutorialHints(const cLevel* level)
{
    std::vector<std::string> hints;
    if (level == nullptr)
        return hints;
    for (uint32_t i = 0; i < level->mObjects.count; ++i) {
        const cInstance* object = level->mObjects.items[i];
        // The cheap type comparison comes first, so the dynamic cast runs only for likely objects.
        if (object == nullptr || object->mProto == nullptr || object->mProto->mType != cTutorial::kTypeId)
            continue;
        if (const auto* tutorial = dynamic_cast<const cTutorial*>(object))
            hints.emplace_back(tutorial->mHint);
    }
    return hints;
}

} // namespace Zest

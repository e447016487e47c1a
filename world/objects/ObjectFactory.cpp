#include "world/objects/ObjectFactory.h"

#include <unordered_map>

#include "world/objects/Dynamic.h"
#include "world/effects/EffectSource.h"
#include "world/objects/Folder.h"
#include "world/level/Layer.h"
#include "world/effects/Light.h"
#include "world/level/LoseTrigger.h"
#include "world/level/SecretTrigger.h"
#include "world/effects/SkewTile.h"
#include "world/water/WaterObjects.h"
#include "world/water/Waterfall.h"
#include "world/level/WayPoint.h"

namespace {

using Registry = std::unordered_map<uint16_t, ObjectCreator>;

Registry WorldTypes()
{
    // The world's scenery, light and effect classes join this table as they
    // are written; until then their ids make plain objects.
    return {
        {kLayerType, &CreateObjectOf<cLayer>},
        {cOmni::kTypeId, &CreateObjectOf<cOmni>},
        {kFolderType, &CreateObjectOf<cFolder>},
        {cBlinkLight::kTypeId, &CreateObjectOf<cBlinkLight>},
        {kSecretTriggerType, &CreateObjectOf<cSecretTrigger>},
        {cEffectSource::kTypeId, &CreateObjectOf<cEffectSource>},
        {kWaterPlaneType, &CreateObjectOf<cWaterPlane>},
        {kWaterMirrorType, &CreateObjectOf<cWaterMirror>},
        {kWaterBorderType, &CreateObjectOf<cWaterBorder>},
        {kSkewTileType, &CreateObjectOf<cSkewTile>},
        {kWaterfallType, &CreateObjectOf<cWaterfall>},
        {kWaterCausticType, &CreateObjectOf<cWaterCaustic>},
        {kWayPointType, &CreateObjectOf<cWayPoint>},
        {kLoseTriggerType, &CreateObjectOf<cLoseTrigger>},
    };
}

// Built on first use, so that a library registering from its own start-up
// code never finds it unconstructed.
Registry& TheRegistry()
{
    static Registry registry = WorldTypes();
    return registry;
}

} // namespace

void RegisterObjectType(uint16_t typeId, ObjectCreator creator)
{
    if (creator == nullptr)
        TheRegistry().erase(typeId);
    else
        TheRegistry()[typeId] = creator;
}

cDynamic* CreateObjectByType(uint16_t typeId)
{
    const Registry& registry = TheRegistry();
    auto found = registry.find(typeId);
    if (found != registry.end())
        return found->second();
    return new cDynamic();
}

void ResetObjectFactory()
{
    TheRegistry() = WorldTypes();
}

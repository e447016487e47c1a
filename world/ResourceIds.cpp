/*
 * Ties each resource id to a global variable and its name. The variables, their addresses and
 * their names are expanded from the same two lists, fonts before sounds, so one id indexes both
 * tables. The extract functions fill the variables from the resource manager, and the lookups read
 * whatever they hold at that moment.
 */
#include "world/ResourceIds.h"

#include <algorithm>
#include <array>
#include <map>
#include <memory>
#include <string>

#include "media/resources/ResourceManager.h"

#define ZEST_DEFINE_FONT(name) Zest::Font* name = nullptr;
#define ZEST_DEFINE_SOUND(name) int32_t name = 0;
ZEST_FONT_RESOURCES(ZEST_DEFINE_FONT)
ZEST_SOUND_RESOURCES(ZEST_DEFINE_SOUND)
#undef ZEST_DEFINE_FONT
#undef ZEST_DEFINE_SOUND

#define ZEST_RESOURCE_ADDRESS(name) static_cast<void*>(&name),
void* const gResourceVars[RESOURCE_ID_COUNT] = {
    ZEST_FONT_RESOURCES(ZEST_RESOURCE_ADDRESS) ZEST_SOUND_RESOURCES(ZEST_RESOURCE_ADDRESS)};
#undef ZEST_RESOURCE_ADDRESS

namespace {

#define ZEST_RESOURCE_NAME(name) #name,
constexpr const char* kResourceNames[RESOURCE_ID_COUNT] = {
    ZEST_FONT_RESOURCES(ZEST_RESOURCE_NAME) ZEST_SOUND_RESOURCES(ZEST_RESOURCE_NAME)};
#undef ZEST_RESOURCE_NAME

// Empty until the first ResourceIdByName call; after a release the next call builds it again.
std::unique_ptr<std::map<std::string, ResourceId>> gNameMap;

// The address table holds untyped pointers, so the id range alone tells whether an entry is a font
// pointer or an integer. A cast must follow this split.
bool IsFont(ResourceId id)
{
    return id >= 0 && id < kFirstSoundResource;
}

bool IsSound(ResourceId id)
{
    return id >= kFirstSoundResource && id < RESOURCE_ID_COUNT;
}

// The ids of a range in alphabetical order of their names.
template <size_t N>
std::array<ResourceId, N> SortedIds(ResourceId first)
{
    std::array<ResourceId, N> ids{};
    for (size_t k = 0; k < N; ++k)
        ids[k] = first + static_cast<ResourceId>(k);
    // The std::string on the left makes this compare characters; two plain pointers would compare
    // addresses.
    std::sort(ids.begin(), ids.end(),
              [](ResourceId a, ResourceId b) { return std::string(kResourceNames[a]) < kResourceNames[b]; });
    return ids;
}

} // namespace

const char* ResourceName(ResourceId id)
{
    return id >= 0 && id < RESOURCE_ID_COUNT ? kResourceNames[id] : nullptr;
}

// RESOURCE_ID_COUNT means not found; ResourceName and ResourceVar return null for it.
ResourceId ResourceIdByName(const char* name)
{
    if (!gNameMap) {
        gNameMap = std::make_unique<std::map<std::string, ResourceId>>();
        for (ResourceId id = 0; id < RESOURCE_ID_COUNT; ++id)
            (*gNameMap)[kResourceNames[id]] = id;
    }
    // Has to precede the search, because a std::string cannot be built from null.
    if (name == nullptr)
        return RESOURCE_ID_COUNT;
    auto found = gNameMap->find(name);
    return found != gNameMap->end() ? found->second : RESOURCE_ID_COUNT;
}

void ReleaseResourceIdMap()
{
    gNameMap.reset();
}

void* ResourceVar(ResourceId id)
{
    if (id < 0 || id >= RESOURCE_ID_COUNT)
        return nullptr;
    return gResourceVars[id];
}

Zest::Font* ResourceFont(ResourceId id)
{
    if (!IsFont(id))
        return nullptr;
    return *static_cast<Zest::Font**>(gResourceVars[id]);
}

// On false, out keeps its old value.
bool ResourceSound(ResourceId id, int32_t* out)
{
    if (!IsSound(id))
        return false;
    *out = *static_cast<int32_t*>(gResourceVars[id]);
    return true;
}

// Stops at the first sound that fails, in name order; variables set before it keep their new
// values.
bool ExtractGameResources(Zest::ResourceManager& resources)
{
    constexpr size_t kSounds = RESOURCE_ID_COUNT - kFirstSoundResource;
    for (ResourceId id : SortedIds<kSounds>(kFirstSoundResource)) {
        try {
            *static_cast<int32_t*>(gResourceVars[id]) = resources.GetSoundOrThrow(kResourceNames[id]);
        } catch (const Zest::ResourceManagerException&) {
            return false;
        }
    }
    return true;
}

bool ExtractFontResources(Zest::ResourceManager& resources)
{
    // Font ids start at 0, so kFirstSoundResource is also the number of fonts.
    for (ResourceId id : SortedIds<kFirstSoundResource>(0)) {
        try {
            *static_cast<Zest::Font**>(gResourceVars[id]) = resources.GetFontOrThrow(kResourceNames[id]);
        } catch (const Zest::ResourceManagerException&) {
            return false;
        }
    }
    return true;
}

void ResetResourceIdGlobals()
{
    ReleaseResourceIdMap();
    for (ResourceId id = 0; id < RESOURCE_ID_COUNT; ++id) {
        if (IsFont(id))
            *static_cast<Zest::Font**>(gResourceVars[id]) = nullptr;
        else
            *static_cast<int32_t*>(gResourceVars[id]) = 0;
    }
}

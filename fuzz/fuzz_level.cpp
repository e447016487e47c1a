// ".map" level files are outside data: the level designers' tools write
// them and players swap them. Whatever the bytes, a load either keeps the
// whole level or refuses it and leaves an empty one; a kept level has every
// object bound to it, every parent chain ending, every layer member one of
// its objects; and either kind of level runs its ticks, follows a moving
// camera and draws without reading or writing out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzTempFile.h"
#include "media/images/Graphics.h"
#include "media/images/Image.h"
#include "world/objects/Folder.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/level/ObjectGrid.h"
#include "world/particles/ParticleSystem.h"
#include "world/SinCos.h"
#include "world/WorldGlobals.h"

namespace {

// A screen that takes every drawing call and keeps nothing.
class NullScreen : public Zest::Image {
public:
    NullScreen()
    {
        mWidth = 800;
        mHeight = 600;
    }
};

bool Holds(const cPtrArray<cInstance>& list, const cInstance* object)
{
    for (uint32_t k = 0; k < list.count; ++k) {
        if (list.items[k] == object)
            return true;
    }
    return false;
}

void CheckKept(cLevel& level)
{
    const cPtrArray<cInstance>& objects = level.mObjects;
    for (uint32_t k = 0; k < objects.count; ++k) {
        cInstance* object = objects.items[k];
        if (object == nullptr || object->mLevel != &level)
            std::abort();
        // Folders refuse to become their own ancestors.
        uint32_t steps = 0;
        for (const cInstance* up = object->mParent; up != nullptr; up = up->mParent) {
            if (++steps > objects.count || !Holds(objects, up))
                std::abort();
        }
        if (object->mLayer != nullptr) {
            bool known = false;
            for (uint32_t j = 0; j < level.mLayers.count; ++j)
                known = known || level.mLayers.items[j] == object->mLayer;
            if (!known)
                std::abort();
        }
    }
    for (uint32_t j = 0; j < level.mLayers.count; ++j) {
        const cLayer* layer = level.mLayers.items[j];
        for (uint32_t m = 0; m < layer->mMembers.count; ++m) {
            if (!Holds(objects, layer->mMembers.items[m]))
                std::abort();
        }
    }
}

void CheckEmpty(const cLevel& level)
{
    if (!level.mTemplates.empty() || level.mObjects.count != 0 || level.mLayers.count != 0 ||
        level.mPlainCount != 0 || level.mLoadError.empty())
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every input starts from the start-of-run state (no image cache: names
    // of images in the input load nothing).
    ResetWorldGlobals();
    BuildSinCosTables();
    const std::string path = fuzzutil::WriteInput("input.map", data, size);

    cLevel level;
    if (level.Load(path))
        CheckKept(level);
    else
        CheckEmpty(level);

    NullScreen screen;
    Zest::Graphics graphics(&screen);
    Zest::gLevelGraphics = &graphics;
    level.EnableObjects();
    const int32_t screenSize[2] = {800, 600};
    float centre[2] = {0, 0};
    InitCamera(level, screenSize, centre);
    for (int tick = 0; tick < 4; ++tick) {
        centre[0] += 300;
        centre[1] -= 170;
        SetCamera(level, centre);
        level.Update();
        level.Draw(0, 0);
    }
    Zest::gLevelGraphics = nullptr;
    return 0;
}

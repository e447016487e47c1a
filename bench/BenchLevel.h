#pragma once
// What the level benchmarks share: a context holding an empty level of a
// given size with the given collision lines and one layer named "player",
// into which each benchmark places its objects.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "world/collision/CollisionLine.h"
#include "world/level/Context.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"

// Aborts when the grid refuses the lines: a benchmark of a broken level
// measures nothing.
inline cLayer* StartBenchLevel(std::unique_ptr<cContext>& context, int32_t width, int32_t height,
                               const std::vector<cCollisionLine>& lines)
{
    context = std::make_unique<cContext>();
    context->CreateLevel();
    cLevel* level = context->mLevel;
    level->mWidth = width;
    level->mHeight = height;
    level->mSettings.flags = 0;
    if (!level->mCollisionGrid.Setup(width, height) || !level->mCollisionGrid.SetLines(lines))
        std::abort();
    cLayer* layer = new cLayer();
    PtrArrayPush(level->mLayers, layer);
    cProto layerProto(kLayerType);
    layer->Attach(level, &layerProto);
    std::snprintf(layer->mName, sizeof(layer->mName), "%s", "player");
    layer->Init();
    return layer;
}

// A floor from x -1000 to 1000 at height 0.
inline std::vector<cCollisionLine> BenchFloor()
{
    cCollisionLine floor{};
    floor.x1 = -1000.0f;
    floor.x2 = 1000.0f;
    return {floor};
}

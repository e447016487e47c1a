#pragma once
// The hero's soft shadow: the shadow image laid on every collision line
// that lies within a depth below an anchor (the hero's feet) and faces up,
// cut to the part of the line under the image and faded with the distance.
// It changes nothing but the grid's and the lines' query stamps and the
// level frame's colour, tint flag and draw mode; tinting is off again when
// it returns.
#include <cstdint>

namespace Zest {
class Image;
}

class cInstance;
class cLevel;
struct cCollisionLine;

// What one shadow needs while it walks the lines.
struct ShadowQuery {
    float segment[2][2] = {};  // the image's bottom edge, relative to the anchor
    float anchor[2] = {0, 0};
    float motion[2] = {0, 0};  // the segment swept straight down by the depth
    float box[4] = {0, 0, 0, 0};  // left, top, right, bottom
    Zest::Image* image = nullptr;
    const cInstance* owner = nullptr;  // its layer gives the parallax
    float width = 0;
    float depth = 0;
    uint32_t secondColours[4] = {0, 0, 0, 0};
    // Opaque white; a sloped piece writes its two alphas into them.
    uint32_t cornerColours[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};

    void Init(const float anchorPoint[2], float shadowWidth, float shadowDepth, const cInstance* shadowOwner,
              Zest::Image* shadowImage);
};

// Tinting on, the lines of the grid cells under the query box each met once
// (switched-off lines passed over), tinting off. Nothing without an image,
// a level or a drawing target.
void DrawHeroShadow(const float anchor[2], float width, float depth, cLevel* level, Zest::Image* image,
                    const cInstance* owner);

// One piece of the shadow on one line, or nothing: the line must meet the
// query box, be met from above on its front side by the swept segment, and
// lie (a horizontal line) less than the depth below the anchor.
void DrawShadowOnLine(ShadowQuery& query, const cCollisionLine& line);

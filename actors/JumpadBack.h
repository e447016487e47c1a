#pragma once
// A decorative second picture of a jumpad (type 209), placed beside it in
// the same folder. It does nothing of its own: the pad writes its angle and
// its four corner offsets into it every tick, and it draws its template's
// picture with the corners moved by those offsets before the rotation, so
// that it turns, breathes, bobs and springs with the pad.
#include <cstdint>

#include "world/objects/Dynamic.h"

class cJumpadBack : public cDynamic {
public:
    static constexpr uint16_t kTypeId = 209;

    void Draw() override;

    // x, y of the corners top-left, top-right, bottom-right, bottom-left.
    float mCornerOffsets[8] = {};
};

// The picture of an object over its drawn box with the corners moved by
// offsets (x, y of top-left, top-right, bottom-right, bottom-left) and then
// turned about the position by the angle; row `row` of `rows` of the image,
// the object's corner colours and its template's flips and blending. With
// the template's tiling flag the caller tiles instead. Shared by the pad and
// its backs.
void DrawMovedCorners(const cInstance& object, Zest::Image* image, const float offsets[8], int32_t rows,
                      int32_t row);

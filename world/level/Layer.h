#pragma once
// A drawing layer of the level: the parallax by which the camera moves it,
// its name ("player" names the hero's layer, after which the particles are
// drawn), and the list of objects it draws this frame, which the level keeps
// up to date as objects come into view. A layer draws only its members,
// never an image of its own.
#include <cstdint>

#include "world/objects/Dynamic.h"
#include "world/objects/PtrArray.h"

constexpr uint16_t kLayerType = 1;

class cObjectGrid;

class cLayer : public cDynamic {
public:
    cLayer() = default;

    // 49 and 50: the parallax x and y; then the ids of cInstance.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // The fixed 30-byte block, the name (at most 127 characters kept), a
    // 16-bit member count and that many 1-based indices into the level's
    // objects; each object named gets this layer (an index outside the list
    // is passed over). False when the block, the name's zero or a count or
    // index does not fit before the stream's read end.
    bool Read(cPropertyStream& stream) override;
    // The enabled members, in list order.
    void Draw() override;
    cLayer* GetLayer() override;  // itself

    // Puts an object into the member list, grouped with the members of the
    // same image and second image (so drawing changes texture as seldom as
    // it can) and in id order inside its group; without such a group it
    // goes to the end.
    void AddMember(cInstance* object);

    float mParallax[2] = {1.0f, 1.0f};
    char mName[kPropertyStringSize] = {};
    uint8_t mIndex = 0;  // place in the level's layer list
    cPtrArray<cInstance> mMembers;
    cObjectGrid* mGrid = nullptr;  // owned by the level; null until it builds the grids
};

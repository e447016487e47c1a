#pragma once
// The level-object model: cInstance is the one abstract base whose table of
// virtual operations every level object shares (the level calls objects
// only through it). Descendants append their own operations after these:
// cBoundInstance::UpdateBoundsFromCorners, then cUnit::Reset, then
// cKinematic::ExtraHook.
//
// Positions are world units, floats, y growing downward. Packed colours are
// 32-bit words with bytes blue, green, red, alpha in memory order (ARGB).
#include <cstdint>

#include "world/objects/ClassWord.h"
#include "world/objects/Proto.h"
#include "world/objects/PropertyStream.h"

namespace Zest {
class Image;
}

class cContact;
class cFolder;
class cKinematic;
class cLayer;
class cLevel;
class cOmni;
struct cSoundLoop;
class cWayPoint;

// The running object id: every level-object constructor takes the current
// value and raises it; the level sets it back to 0 when it resets.
extern int32_t gNextObjectId;

class cInstance : public cTransfer {
public:
    cInstance();
    ~cInstance() override;
    cInstance(const cInstance&) = delete;
    cInstance& operator=(const cInstance&) = delete;

    // Ids 39-45 (position, box offset, size, angle), then the template's ids;
    // an id nobody takes is skipped by its type code when reading raw.
    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override;
    // After the properties are read: the template's images from the image
    // cache (unless it has kProtoNoImages), and each corner colour's alpha
    // scaled by the template's corner alpha.
    virtual void ResolveResources(int32_t arg);
    // Binds to the level and the template and resets the geometry, state and
    // corner colours.
    virtual void Attach(cLevel* level, cProto* proto);
    // The fixed 30-byte block of an object chunk: the parent's index and the
    // four corners' colours and second colours. False, nothing read, when the
    // block does not fit before the stream's read end.
    virtual bool Read(cPropertyStream& stream);
    virtual void Init();  // UpdateBounds
    // The template's image as a quad over the box, turned by the angle, or
    // tiled over the box with kProtoTiled.
    virtual void Draw();
    virtual void OnRemove();
    virtual void OnSpawnedFinished(cInstance* object);
    virtual void Update();
    virtual void PostUpdate();
    virtual void Move();
    virtual void Integrate();
    virtual void OnTouch(cInstance* other);
    virtual void ApplyContact(const cContact& contact, const float position[2], const float velocity[2]);
    virtual cFolder* AsFolder();
    virtual cOmni* AsOmni();
    virtual cKinematic* AsKinematic();
    virtual cWayPoint* AsWayPoint();
    virtual cInstance* AsInstance();
    virtual cLayer* GetLayer();
    virtual bool IsVisible();
    virtual void DebugDrawBounds(uint32_t colour);
    virtual void DebugDrawCorners();
    virtual void GetPosition(float out[2]) const;
    virtual void GetSize(float out[2]) const;
    virtual void GetBox(float offset[2], float size[2]) const;
    virtual void GetWorldBox(float min[2], float max[2]) const;
    virtual void GetCentre(float out[2]) const;
    // Five points relative to the position, from the box and the template's
    // corner offsets, mirrored and turned (see the .cpp).
    virtual void GetCorners(float out[5][2]) const;
    virtual void SetPosition(const float point[2]);
    virtual void GetWorldAABB(float min[2], float max[2]) const;
    virtual bool IsInActiveArea();
    virtual void Activate();
    virtual void Deactivate();
    virtual void GetVelocity(float out[2]) const;
    virtual bool IsMovingPlatform() const;
    virtual bool OnDamage(float amount, cInstance* source, float* push, bool propagate);
    virtual int32_t GetSortKey() const;

    // The axis-aligned box of the turned box, relative to the position.
    void UpdateBounds();

    // Named game sounds heard at the object's centre from its level's camera
    // (nothing without a level): a one-shot play, and the start (or move)
    // and the move of a loop the object owns. Defined with the sound table
    // (world/SoundTable.cpp).
    void PlaySound(const char* name, float volumeFactor);
    void PlaySoundLoop(cSoundLoop& loop, float volumeFactor);
    void UpdateSoundLoop(cSoundLoop& loop, float volumeFactor);

    cFolder* mParent = nullptr;
    uint16_t mParentIndex = 0;  // 1-based index of the parent in the level's objects; 0 none
    float mPosition[2] = {0, 0};
    float mBoxOffset[2] = {0, 0};  // the drawn box, relative to the position
    float mSize[2] = {0, 0};
    float mAngle = 0;  // degrees
    cLayer* mLayer = nullptr;
    cProto* mProto = nullptr;
    uint16_t mState = 0;
    uint32_t mCornerColour[4] = {0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu, 0xFFFFFFFFu};  // TL, TR, BR, BL
    uint32_t mCornerSecondColour[4] = {0, 0, 0, 0};
    int32_t mId;
    float mBounds[4] = {0, 0, 0, 0};  // min x, min y, max x, max y, relative to the position
    // The cells of its layer's object grid that the object covers: first
    // column, first row, last column, last row (32 bits: maps wider than 255
    // cells are common).
    int32_t mCells[4] = {0, 0, 0, 0};
    cClassWord mClassWord;  // 0 at first
    cLevel* mLevel = nullptr;

protected:
    // The template's image over the box: one quad (turned by the angle when
    // turn is set) or, with kProtoTiled, repeated over the unturned box.
    // rows is the number of cel rows the image is cut into (0: its own).
    void DrawImageQuad(Zest::Image* image, int32_t rows, int32_t row, bool turn);
    // The layer's parallax, (1, 1) without a layer.
    void GetParallax(float out[2]) const;
};

// The index into the 1024-entry sine and cosine tables of an angle in
// degrees: nearest(degrees * 3.1415927 / 180 * 162.9748), low ten bits.
int32_t AngleTableIndex(float degrees);
// (x, y) turned by the tables: (x cos + y sin, -x sin + y cos).
void RotateByTable(float point[2], float degrees);

// Whether a world box overlaps the level's view; boxes that only touch the
// view do not. False without a level.
bool BoxIntersectsView(const cLevel* level, const float min[2], const float max[2]);
// The same rule with another box in the view's place: on each axis a box
// that starts before the other must reach strictly past its start, and one
// that starts inside it must start strictly before its end.
bool BoxesOverlapAsView(const float min[2], const float max[2], const float otherMin[2], const float otherMax[2]);
// Per channel b + (a - b) * t, to the nearest integer.
uint32_t LerpColor(uint32_t a, uint32_t b, float t);

// Back to the start-of-run state: gNextObjectId 0.
void ResetObjectGlobals();

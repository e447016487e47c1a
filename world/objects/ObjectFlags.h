#pragma once
// The bit words of level objects: the template's flags, the object's state
// and the collision class words that touch and response masks test.
#include <cstdint>

// Template flags (cProto::mFlags).
enum : uint16_t {
    kProtoSolid = 0x0001,           // solid body in collision; else a one-way platform along its top
    kProtoPersistent = 0x0002,      // stays in the lists out of view or switched off
    kProtoNoImages = 0x0004,        // resources are never resolved
    kProtoUpdated = 0x0008,         // joins the level's active list
    kProtoAdditive = 0x0010,        // drawn additively
    kProtoMirrorX = 0x0080,         // mirrored horizontally (drawing and corner points)
    kProtoMirrorY = 0x0100,         // mirrored vertically
    kProtoTiled = 0x0200,           // the image repeats over the box
    kProtoLightChannel1 = 0x0400,   // lights reach objects that share a channel
    kProtoLightChannel2 = 0x0800,
    kProtoAlwaysUpdated = 0x1000,   // with kProtoUpdated: updated even out of view
    kProtoFindable = 0x8000,        // found by the level's flagged-object search
};

// Object state (cInstance::mState).
enum : uint16_t {
    kStateEnabled = 0x01,  // exists in the game; cleared, it is removed at the end of the tick
    kStateActive = 0x02,   // inside the active area: gets the update slots
    kStateTracked = 0x04,  // in the level's lists
    kStateSpawned = 0x08,  // made during play
};

// Collision class words (cInstance::mClassWord); 0 takes part in nothing.
enum : uint16_t {
    kClassElevator = 0x0002,
    kClassEnemy = 0x0004,
    kClassStation = 0x0008,      // checkpoints, cannons, coins, the entrance, stairs
    kClassRolling = 0x0010,      // rolling stones and barrels
    kTouchSolidLines = 0x0020,   // in a touch mask: collides with solid lines
    kTouchOneWayLines = 0x0040,  // in a touch mask: collides with one-way lines
    kClassHazard = 0x0080,       // bullets, spikes, lose triggers
    kClassBox = 0x0100,
    kClassPress = 0x0200,
    kClassBubble = 0x0400,       // mines, bubble sources and bubbles
    kClassLaunchStone = 0x1000,
};

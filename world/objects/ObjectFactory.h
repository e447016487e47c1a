#pragma once
// The object factory: a level file names each object by the type id of its
// template, and the factory turns the id into a fresh object of the class
// that goes with it, constructed but not yet attached to a level.
//
// The world's own classes (layers, folders, way points, triggers) are in
// the registry from the start. The libraries above the world (the hero and
// the props, the enemies, the world map) register their classes when the
// game starts, and tests register what they use; the world cannot name
// those classes itself. An id that nobody registered makes a plain cDynamic.
#include <cstdint>

class cDynamic;

// Makes one object of a class with new; the caller owns it.
using ObjectCreator = cDynamic* (*)();

// Type ids of the world's own classes.
constexpr uint16_t kFolderType = 100;
constexpr uint16_t kSecretTriggerType = 212;
constexpr uint16_t kWayPointType = 1108;
constexpr uint16_t kLoseTriggerType = 1126;

// The creator of a type id from now on, in place of an earlier one (so a
// later library may replace a class of the world). A null creator takes the
// id out: it makes a plain cDynamic again. Main thread, before levels load.
void RegisterObjectType(uint16_t typeId, ObjectCreator creator);

// A new object of the class registered for the id, or a plain cDynamic
// (running id, class word 0, embedded template of type 200).
cDynamic* CreateObjectByType(uint16_t typeId);

// Back to the world's own classes only.
void ResetObjectFactory();

// Creator of a class with a constructor without arguments.
template <class T>
cDynamic* CreateObjectOf()
{
    return new T();
}

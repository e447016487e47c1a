#pragma once
// Turning a layout record into an object and its stored properties into the
// object's fields.
#include <cstdint>

#include "game/ui/Object.h"

namespace Zest {
class Image;
}

// A new object of the class the record's type and subtype choose, or null
// for the types no object is made of (0, the settings item, is built as an
// sMain by the reader itself; 7 and above are unknown).
sObject* CreateLytObject(uint32_t type, uint32_t subtype);

// Visible, then every stored property the object's type knows, in file
// order, so a later key overrides an earlier one.
void ApplyLytProperties(sObject* object);

// Where an object keeps the image it fetched by its "_keyImg" property
// (sprites and buttons), or null for objects without one. Releasing a
// vector clears these and gives the image's use back to the table.
Zest::Image** LytObjectImageSlot(sObject* object);

#pragma once
// Turning a layout record into an object and its stored properties into the
// object's fields.
//
// One table says, for each record type and subtype, which class is made and
// how the class takes part in the common property vocabulary, in releasing
// a vector's images and in a dialog's fade. A class joins the layout file by
// adding its row to kLytClasses in LytFactory.cpp.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "game/ui/Object.h"

namespace Zest {
class Graphics;
class Image;
}

// A row's subtype that stands for every subtype without a row of its own.
inline constexpr int64_t kLytAnySubtype = -1;

struct LytClassRow {
    uint32_t type = 0;
    int64_t subtype = kLytAnySubtype;
    // A new object of the class; null makes nothing of the record.
    sObject* (*make)() = nullptr;
    // Reads the class's keys of the common vocabulary, after the object was
    // made visible. Null: the type has no keys of its own.
    void (*apply)(sObject* object) = nullptr;
    // Where the object keeps the image it fetched by its "_keyImg"
    // property; null for a class that fetches none.
    Zest::Image** (*imageSlot)(sObject* object) = nullptr;
    // Takes a dialog's fade alpha into the colours the object draws its own
    // texts and boxes in; null for a class drawn only with the Graphics
    // colour.
    void (*fadeAlpha)(sObject* object, int32_t alpha) = nullptr;
};

// The row of a type and subtype: the exact row first, else the type's
// any-subtype row; null for a type without rows.
const LytClassRow* FindLytClass(uint32_t type, uint32_t subtype);
// Every row, in table order.
std::span<const LytClassRow> LytClasses();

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

// The image key an object holds its "_keyImg" image under: the value of
// its last "_keyImg" property, which is the one that counts; empty without.
const std::string& LytImageKey(const sObject* object);

// Gives a dialog's fade alpha to the colours of an object that draws texts
// or boxes in colours of its own; nothing for other objects.
void SetLytFadeAlpha(sObject* object, int32_t alpha);

// The common appliers, for rows of classes derived from these kinds.
void ApplyLytSettingsProperties(sObject* object);  // sMain
void ApplyLytSpriteProperties(sObject* object);    // sSprite and descendants
void ApplyLytTextProperties(sObject* object);      // sText
// The rectangle keys ("_intX", "_intY", "_intWidth", "_intHeight") of one
// property; false for any other key.
bool ApplyLytRectProperty(sObject* object, const std::string& key, const std::string& value);

/*
 * Chooses a class for a layout record and carries the record's stored properties into the object's
 * fields. Everything goes through one constant table: FindLytClass picks a row, and the row's
 * function pointers make the object, apply its properties, find its image field or pass on a fade.
 * CreateLytObject looks the row up by the record's numbers, while the later calls use the mType
 * and mSubtype kept in the object, so these must be set before properties are applied. A null
 * pointer in a row means that the step does nothing for that kind.
 */
#include "game/ui/LytFactory.h"

#include "game/ui/DecorSprites.h"
#include "game/ui/EditBox.h"
#include "game/ui/FishArea.h"
#include "game/ui/ListBox.h"
#include "game/ui/LytFile.h"
#include "game/ui/LytValue.h"
#include "game/ui/ObjButton.h"
#include "game/ui/ObjCheckbox.h"
#include "game/ui/ObjectBar.h"
#include "game/ui/ParticleSprite.h"
#include "game/ui/Sprite.h"
#include "game/ui/SpriteHorde.h"
#include "game/ui/Text.h"
#include "game/ui/WaterSprites.h"

namespace {

// Gives every class the same plain function pointer type, so a row can hold it. The object comes
// from new and the caller receives the bare pointer.
template <class T>
sObject* Make()
{
    return new T();
}

// The rows are looked up by the object's recorded type and subtype; an
// object whose record names another kind than its class gets nothing.
Zest::Image** SpriteImage(sObject* object)
{
    // The address of the field is returned, not the image, so the caller can clear the field
    // through it.
    auto* sprite = dynamic_cast<sSprite*>(object);
    return sprite != nullptr ? &sprite->mImage : nullptr;
}

// Changes only the alpha, so the text keeps the colour its properties gave it.
void TextFadeAlpha(sObject* object, int32_t alpha)
{
    if (auto* text = dynamic_cast<sText*>(object))
        text->mColor.mAlpha = alpha;
}

// The objects of every record kind. Sprite subtypes whose effect classes
// are not here yet build a plain sprite, which draws the sprite's image.
constexpr LytClassRow kLytClasses[] = {
    // type, subtype, make, apply, imageSlot, fadeAlpha
    {0, kLytAnySubtype, nullptr, ApplyLytSettingsProperties, nullptr, nullptr},  // built by the reader
    {1, kLytAnySubtype, Make<sMenu>, nullptr, nullptr, nullptr},
    {2, kLytAnySubtype, Make<sDialog>, nullptr, nullptr, nullptr},
    {3, 1, Make<sObjectBar>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 2, Make<Zest::sSpriteLeaf>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 3, Make<Zest::sSpriteOblako>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 4, Make<Zest::sSpriteWater>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 5, Make<Zest::cEmitterInterface>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 6, Make<Zest::cParticleInterface>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 7, Make<Zest::sSpriteHorde>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 8, Make<Zest::sSpriteCaustic>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 9, Make<Zest::sSpriteWave>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 10, Make<Zest::sSpriteSkew>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 11, Make<Zest::sSpriteEyes>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 12, Make<Zest::cFishArea>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 13, Make<Zest::cMapArrow>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 14, Make<Zest::cButtonGlow>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, 15, Make<Zest::cAnimSprite>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {3, kLytAnySubtype, Make<sSprite>, ApplyLytSpriteProperties, SpriteImage, nullptr},
    {4, kLytAnySubtype, Make<sText>, ApplyLytTextProperties, nullptr, TextFadeAlpha},
    {5, 1, Make<sObjCheckbox>, ApplyLytButtonProperties, LytButtonImageSlot, SetLytButtonFadeAlpha},
    {5, kLytAnySubtype, Make<sObjButton>, ApplyLytButtonProperties, LytButtonImageSlot, SetLytButtonFadeAlpha},
    // List and edit boxes read all their keys themselves when loaded.
    {6, 1, Make<sListBox>, nullptr, nullptr, SetLytListBoxFadeAlpha},
    {6, 2, Make<sEditBox>, nullptr, nullptr, SetLytEditBoxFadeAlpha},
    {6, kLytAnySubtype, Make<sUnkn>, nullptr, nullptr, nullptr},
};

} // namespace

// The table has static storage, so the span stays valid for the whole run.
std::span<const LytClassRow> LytClasses()
{
    return kLytClasses;
}

// An exact row wins wherever it stands in the table, because an any-subtype row is only remembered
// while the search goes on. Type 3 with subtype 12 gives the cFishArea row, type 3 with subtype 99
// falls back to sSprite, and type 7 has no row and gives null.
const LytClassRow* FindLytClass(uint32_t type, uint32_t subtype)
{
    const LytClassRow* fallback = nullptr;
    for (const LytClassRow& row : kLytClasses) {
        if (row.type != type)
            continue;
        // Compared in 64 bits, so subtype 4294967295 stays positive and does not match
        // kLytAnySubtype, which is -1.
        if (row.subtype == static_cast<int64_t>(subtype))
            return &row;
        if (row.subtype == kLytAnySubtype && fallback == nullptr)
            fallback = &row;
    }
    return fallback;
}

sObject* CreateLytObject(uint32_t type, uint32_t subtype)
{
    // Type 0 is the settings item, which the reader builds itself.
    if (type == 0)
        return nullptr;
    const LytClassRow* row = FindLytClass(type, subtype);
    // Null has two causes here: no row for the type, or a row that makes nothing.
    return row != nullptr && row->make != nullptr ? row->make() : nullptr;
}

namespace {

const LytClassRow* RowOf(const sObject* object)
{
    // A negative number would turn into a huge unsigned one in the casts below; such an object
    // gets no row instead, so it has no image slot and takes no fade.
    if (object == nullptr || object->mType < 0 || object->mSubtype < 0)
        return nullptr;
    return FindLytClass(static_cast<uint32_t>(object->mType), static_cast<uint32_t>(object->mSubtype));
}

} // namespace

void ApplyLytProperties(sObject* object)
{
    // Done before the row is looked up, so objects of kinds without an applier become visible too.
    object->SetVisible(true);
    const LytClassRow* row = RowOf(object);
    if (row != nullptr && row->apply != nullptr)
        row->apply(object);
}

Zest::Image** LytObjectImageSlot(sObject* object)
{
    const LytClassRow* row = RowOf(object);
    return row != nullptr && row->imageSlot != nullptr ? row->imageSlot(object) : nullptr;
}

void SetLytFadeAlpha(sObject* object, int32_t alpha)
{
    const LytClassRow* row = RowOf(object);
    if (row != nullptr && row->fadeAlpha != nullptr)
        row->fadeAlpha(object, alpha);
}

// The result refers to the string inside the object's own property list, or to a shared empty one,
// so it is good only while that list is unchanged. ApplyLytSpriteProperties relies on getting the
// stored string itself and not a copy.
const std::string& LytImageKey(const sObject* object)
{
    static const std::string kNone;
    const std::string* last = &kNone;
    for (const auto& [key, value] : object->mProperties) {
        if (key == "_keyImg")
            last = &value;
    }
    return *last;
}

void ApplyLytSettingsProperties(sObject* object)
{
    // An object of another class is left untouched. Keys that are not listed are skipped, and
    // fields whose key is absent keep their values.
    auto* settings = dynamic_cast<sMain*>(object);
    if (settings == nullptr)
        return;
    for (const auto& [key, value] : object->mProperties) {
        if (key == "_strNameGame")
            settings->mGameName = value;
        else if (key == "_strCompany")
            settings->mCompany = value;
        else if (key == "_strVersion")
            settings->mVersion = value;
        else if (key == "_intXResolution")
            settings->mXResolution = LytParseInt(value);
        else if (key == "_intYResolution")
            settings->mYResolution = LytParseInt(value);
    }
}

// The result tells the sprite and text appliers whether the key is used up, so they can go
// straight on to the next property.
bool ApplyLytRectProperty(sObject* object, const std::string& key, const std::string& value)
{
    if (key == "_intX")
        object->mX = LytParseInt(value);
    else if (key == "_intY")
        object->mY = LytParseInt(value);
    else if (key == "_intWidth")
        object->mWidth = LytParseInt(value);
    else if (key == "_intHeight")
        object->mHeight = LytParseInt(value);
    else
        return false;
    return true;
}

// Hooks are appended to mPreDraw and mPostDraw, not replaced, so a second call on the same object
// would add them again. Colour and mode are settled only after the loop, when the last value of
// each key is known.
void ApplyLytSpriteProperties(sObject* object)
{
    auto* sprite = dynamic_cast<sSprite*>(object);
    if (sprite == nullptr)
        return;
    sprite->mColor = Zest::Color(255, 255, 255, 255);
    std::string mode = "NORMAL";
    for (const auto& [key, value] : object->mProperties) {
        if (ApplyLytRectProperty(object, key, value))
            continue;
        // Addresses are compared, not texts: two "_keyImg" properties with the same value are
        // still two strings, and only the last is fetched.
        if (key == "_keyImg") {
            // Only the last "_keyImg" is fetched: each fetch counts as a use
            // of its image, and the vector gives back that one key's use.
            if (&value == &LytImageKey(object))
                sprite->mImage = GetLytImage(value);
        } else if (key == "_colorItemSpr") {
            // This replaces the whole colour, alpha included, so "_intAlphaSpr" has an effect only
            // when it comes after "_colorItemSpr" in the file.
            sprite->mColor = LytParseColor(value);
        } else if (key == "_intAlphaSpr") {
            sprite->mColor.mAlpha = LytParseInt(value);
        } else if (key == "_strModeDraw") {
            mode = value;
        }
    }
    // White needs no tint, so such a sprite gets no tint hooks.
    if (!sprite->mColor.IsWhite()) {
        sprite->mPreDraw.push_back(&BeginTint);
        sprite->mPostDraw.push_back(&EndTint);
    }
    // Any mode other than "ADD" draws as "NORMAL" does.
    if (mode == "ADD") {
        sprite->mPreDraw.push_back(&BeginAdditive);
        sprite->mPostDraw.push_back(&EndAdditive);
    }
    sprite->mDrawFn = &DrawSpriteStretched;
}

void ApplyLytTextProperties(sObject* object)
{
    auto* text = dynamic_cast<sText*>(object);
    if (text == nullptr)
        return;
    // Alpha starts at 0 here, unlike the sprite's 255; "_colorItem" or a dialog's fade through
    // TextFadeAlpha can replace it.
    text->mColor = Zest::Color(255, 255, 255, 0);
    for (const auto& [key, value] : object->mProperties) {
        if (ApplyLytRectProperty(object, key, value))
            continue;
        // The property holds a key, and GetLytText turns it into the text to show; the font is
        // kept by name only.
        if (key == "_keyText")
            text->mText = GetLytText(value);
        else if (key == "_intAlign")
            text->mAlign = LytParseInt(value);
        else if (key == "_strFontName")
            text->mFontName = value;
        else if (key == "_intLineSpacing")
            text->mLineSpacing = LytParseInt(value);
        else if (key == "_colorItem")
            text->mColor = LytParseColor(value);
    }
}

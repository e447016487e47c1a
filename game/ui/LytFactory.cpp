#include "game/ui/LytFactory.h"

#include "game/ui/LytFile.h"
#include "game/ui/LytValue.h"
#include "game/ui/Sprite.h"

sObject* CreateLytObject(uint32_t type, [[maybe_unused]] uint32_t subtype)
{
    switch (type) {
    case 1:
        return new sMenu();
    case 2:
        return new sDialog();
    case 3:
        return new sSprite();
    case 4:  // texts
    case 5:  // buttons and check boxes
    case 6:  // list boxes, edit boxes and containers
        // Until the texts and widgets have classes of their own (chosen by
        // subtype) these are plain objects that keep their rectangle and
        // properties.
        return new sUnkn();
    default:
        return nullptr;
    }
}

void ApplyLytProperties(sObject* object)
{
    object->SetVisible(true);
    if (object->mType == 0) {
        auto* settings = static_cast<sMain*>(object);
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
        return;
    }
    if (object->mType < 3 || object->mType > 5)
        return;
    auto* sprite = object->mType == 3 ? dynamic_cast<sSprite*>(object) : nullptr;
    for (const auto& [key, value] : object->mProperties) {
        if (key == "_intX")
            object->mX = LytParseInt(value);
        else if (key == "_intY")
            object->mY = LytParseInt(value);
        else if (key == "_intWidth")
            object->mWidth = LytParseInt(value);
        else if (key == "_intHeight")
            object->mHeight = LytParseInt(value);
        else if (key == "_keyImg" && sprite != nullptr)
            sprite->mImage = GetLytImage(value);
    }
}

Zest::Image** LytObjectImageSlot(sObject* object)
{
    if (object == nullptr)
        return nullptr;
    if (object->mType == 3) {
        if (auto* sprite = dynamic_cast<sSprite*>(object))
            return &sprite->mImage;
    }
    return nullptr;
}

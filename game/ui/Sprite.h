#pragma once
// A picture object of a layout item. Its image belongs to the layout file's
// resource table, which counts the sprites that use it.
#include "game/ui/Object.h"
#include "media/Color.h"

namespace Zest {
class Image;
}

class sSprite : public sObject {
public:
    Zest::Image* mImage = nullptr;
    Zest::Color mColor = Zest::Color(0, 0, 0, 255);
};

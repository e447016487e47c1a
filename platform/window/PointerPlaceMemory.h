#pragma once
// Whether the pointer's place as a window reports it is a move of the
// pointer. SDL reports where the pointer is whenever a window comes to lie
// under it (every mode switch makes the main window again) or moves under
// it, as well as when the player moves it; and the same place on the screen
// is another point of the picture in a window than in full screen. Told to
// the application as a move, a pointer the player never touched would jump
// by hundreds of pixels and take the steering from the keys. Only a change
// of the place on the screen is a move; the first place reported is one, as
// the application knows of no pointer before it.
#include "platform/window/Window.h"

namespace plat {

class PointerPlaceMemory {
public:
    // The pointer reported at this place on the screen: whether it moved
    // there since the last move (and so is told as a move).
    bool MovedTo(PointI onScreen)
    {
        if (mKnown && onScreen.x == mLast.x && onScreen.y == mLast.y)
            return false;
        mKnown = true;
        mLast = onScreen;
        return true;
    }

private:
    bool mKnown = false;
    PointI mLast;
};

} // namespace plat

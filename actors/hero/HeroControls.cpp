#include "actors/hero/HeroControls.h"

namespace {

// -1 when the first slot wins, +1 for the second, 0 when neither is down
// with a press time above 0. A later press must be strictly later.
int8_t Direction(const cHeroKeySlot& negative, const cHeroKeySlot& positive)
{
    uint32_t best = 0;
    int8_t direction = 0;
    if (negative.down != 0 && negative.pressTime > best) {
        best = negative.pressTime;
        direction = -1;
    }
    if (positive.down != 0 && positive.pressTime > best)
        direction = 1;
    return direction;
}

} // namespace

void cHeroControls::Clear()
{
    *this = cHeroControls();
    keyboardMode = 1;
}

void cHeroControls::Resolve()
{
    previousX = x;
    previousY = y;
    previousJump = jump;
    previousAction = action;
    previousWalk = walk;
    previousKeyboardX = keyboardX;

    x = Direction(keys[kKeyLeft], keys[kKeyRight]);
    keyboardX = x;
    y = Direction(keys[kKeyUp], keys[kKeyDown]);
    jump = (keys[kKeyJump].down != 0 || keys[kKeyJumpButton].down != 0) ? 1 : 0;
    action = (keys[kKeyAction].down != 0 || keys[kKeyActionButton].down != 0) ? 1 : 0;
    walk = keys[kKeyWalk].down != 0 ? 1 : 0;
}

void cHeroControls::SetKey(uint8_t index, bool isDown, uint32_t time)
{
    if (index >= kKeySlotCount)
        return;
    keys[index].pressTime = time != 0 ? time : 1;
    keys[index].down = isDown ? 1 : 0;
}

#pragma once
// The check box of a layout item (type 5, subtype 1): a button whose normal
// cel shows "unchecked" and whose over cel shows "checked". It toggles on
// the press itself, and tells its owner through sListener::OnCheck.
#include "game/ui/ObjButton.h"

class sObjCheckbox : public sObjButton {
public:
    void MouseMove(int x, int y) override;
    bool MouseDown(int x, int y, int clickCount) override;
    bool MouseUp(int x, int y, int clickCount) override;
    // Gives up the parent's focus like a button, but keeps its checked state.
    void MouseDrag(int x, int y) override;
    void Click() override;

    virtual bool IsChecked() { return mState != kNormal; }
    // Sends no event.
    virtual void SetChecked(bool checked) { mState = checked ? kOver : kNormal; }

    bool mHovered = false;
};

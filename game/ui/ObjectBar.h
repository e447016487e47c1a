#pragma once
// The bar of a layout item (type 3, subtype 1): a progress display whose
// shown value glides towards its target, and, when made interactive, a
// slider the mouse drags. It draws a back image, the filled part of its own
// image and a knob at the fill's moving edge.
#include <cstdint>
#include <string>
#include <vector>

#include "game/ui/Sprite.h"

class sObjectBar : public sSprite {
public:
    enum Orientation : uint8_t { kLeft = 0, kRight = 1, kTop = 2, kBottom = 3 };

    sObjectBar() = default;
    // Gives back the back and knob images it fetched.
    ~sObjectBar() override;

    void OnLoaded() override;
    void Draw(Zest::Graphics* g) override;
    void Update(int updateCount) override;
    void MouseMove(int x, int y) override;
    bool MouseDown(int x, int y, int clickCount) override;
    bool MouseUp(int x, int y, int clickCount) override;
    // Refuses while dragging, so a drag keeps the focus.
    bool FocusIfSibling(sObject* other) override;

    // Value and target jump to the point's place along the bar (clamped to
    // 0..1), and the listener hears of it.
    virtual void SetFromPoint(int x, int y);
    // The target, clamped to 0..1; the shown value glides there by delta.
    virtual void SetValue(float value);
    virtual bool IsFull() { return mValue == 1.0f; }
    virtual float GetValue() { return mValue; }

    uint8_t mOrientation = kLeft;
    float mValue = 0;
    float mDelta = 0;
    Zest::Image* mBackImage = nullptr;
    Zest::Image* mKnobImage = nullptr;
    float mTarget = 0;
    // The shown part of the bar's image, relative to the bar's corner.
    int32_t mFillX = 0;
    int32_t mFillY = 0;
    int32_t mFillWidth = 0;
    int32_t mFillHeight = 0;
    int32_t mKnobX = 0;
    int32_t mKnobY = 0;
    int32_t mKnobWidth = 0;
    int32_t mKnobHeight = 0;
    bool mDragging = false;
    bool mInteractive = false;

private:
    bool HitsBarOrKnob(int x, int y) const;

    // The keys whose fetch returned an image, one per fetch, given back on
    // destruction; a key whose image did not load holds no use.
    std::vector<std::string> mHeldKeys;
};

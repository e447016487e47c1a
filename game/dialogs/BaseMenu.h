#pragma once
// The base of every full-window screen: a widget whose whole content is one
// layout item. It forwards updates, drawing, keys and the mouse to the
// item's objects and hears their events as their sListener.
//
// Keys and mouse moves reach every object; presses, releases and the wheel
// reach only the root's focused child, which the objects move among
// themselves as the mouse passes over them.
#include <cstdint>
#include <string>

#include "core/widgets/Widget.h"
#include "game/ui/Object.h"

namespace Zest {

// Whether the screen fade has finished. A still menu redraws only on every
// second update; while a fade runs it redraws on every one. Without a test
// set, there is no fade and it counts as finished.
using ScreenFadeDoneTest = bool (*)();
void SetScreenFadeDoneTest(ScreenFadeDoneTest test);
bool ScreenFadeDone();

class CBaseMenu : public Widget, public sListener {
public:
    // An item the layout file lacks leaves the menu without objects.
    explicit CBaseMenu(const std::string& itemName);
    ~CBaseMenu() override;

    using Widget::MouseDown;
    using Widget::MouseUp;

    void AddedToManager(WidgetManager* manager) override;
    void RemovedFromManager(WidgetManager* manager) override;
    void Update() override;
    void Draw(Graphics* g) override;
    void KeyChar(int32_t character) override;
    void KeyDown(int32_t key) override;
    void KeyUp(int32_t key) override;
    void MouseMove(int32_t x, int32_t y) override;
    void MouseDown(int32_t x, int32_t y, int32_t clickCount) override;
    void MouseUp(int32_t x, int32_t y, int32_t clickCount) override;
    void MouseDrag(int32_t x, int32_t y) override;
    void MouseWheel(int32_t notches) override;

    // A press or release that no object took.
    virtual void OnMouseDown(int32_t x, int32_t y, int32_t clickCount);
    virtual void OnMouseUp(int32_t x, int32_t y, int32_t clickCount);
    virtual void SetInactive(bool inactive) { mInactive = inactive; }

    // The item's objects in pre-order; the first is the root. Owned.
    sObjectVector mObjects;
    bool mInactive = false;
};

// What menus and dialogs share in handing the item's objects the input.
// Each object gets its index as id and the listener, and takes its
// parent's focus in turn, so every parent ends focused on its last child.
void AttachLytObjects(sObjectVector& objects, sListener* listener);
void ForwardLytKeyChar(sObjectVector& objects, int32_t character);
void ForwardLytKeyDown(sObjectVector& objects, int32_t key);
void ForwardLytKeyUp(sObjectVector& objects, int32_t key);
void ForwardLytMouseMove(sObjectVector& objects, int32_t x, int32_t y);
// The root's focused child, the one object the buttons and the wheel go
// to; null without objects or without a focused child.
sObject* LytFocusedChild(const sObjectVector& objects);

} // namespace Zest

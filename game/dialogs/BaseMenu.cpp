/*
 * Passes a full-window screen's updates, drawing and input to its layout objects, and holds the
 * helpers that dialogs use for the same work. The objects sit in one flat list that may contain
 * null entries, so the loops test each pointer. AttachLytObjects sets listener and focus when the
 * widget joins the tree, and LytFocusedChild later picks the target for presses, releases and the
 * wheel.
 */
#include "game/dialogs/BaseMenu.h"

#include "core/widgets/WidgetManager.h"
#include "game/ui/LytFile.h"

namespace Zest {

namespace {

ScreenFadeDoneTest gScreenFadeDoneTest = nullptr;

} // namespace

void SetScreenFadeDoneTest(ScreenFadeDoneTest test)
{
    // Replaces any earlier test; null returns to the state where the fade counts as finished.
    gScreenFadeDoneTest = test;
}

bool ScreenFadeDone()
{
    return gScreenFadeDoneTest == nullptr || gScreenFadeDoneTest();
}

void AttachLytObjects(sObjectVector& objects, sListener* listener)
{
    for (size_t i = 0; i < objects.size(); ++i) {
        sObject* object = objects[i];
        if (object == nullptr)
            continue;
        // A null entry still uses up its index, so the id stays equal to the position: with a null
        // at 1, the third entry gets id 2.
        object->SetId(static_cast<int>(i));
        object->SetListener(listener);
        object->TakeFocus();
    }
}

void ForwardLytKeyChar(sObjectVector& objects, int32_t character)
{
    for (sObject* object : objects) {
        // The code is cut to one char, so 0x0141 arrives as 0x41.
        if (object != nullptr)
            object->KeyChar(static_cast<char>(character));
    }
}

void ForwardLytKeyDown(sObjectVector& objects, int32_t key)
{
    for (sObject* object : objects) {
        if (object != nullptr)
            object->KeyDown(key);
    }
}

void ForwardLytKeyUp(sObjectVector& objects, int32_t key)
{
    for (sObject* object : objects) {
        if (object != nullptr)
            object->KeyUp(key);
    }
}

void ForwardLytMouseMove(sObjectVector& objects, int32_t x, int32_t y)
{
    for (sObject* object : objects) {
        if (object == nullptr)
            continue;
        // Both calls are made whether or not a button is down, because the widgets' move and drag
        // events both end up here.
        object->MouseMove(x, y);
        object->MouseDrag(x, y);
    }
}

sObject* LytFocusedChild(const sObjectVector& objects)
{
    // Only the first entry counts as the root; if it is null, the rest of the list is not
    // searched.
    if (objects.empty() || objects.front() == nullptr)
        return nullptr;
    return objects.front()->mFocusedChild;
}

CBaseMenu::CBaseMenu(const std::string& itemName)
{
    LoadLytItem(itemName, mObjects);
}

CBaseMenu::~CBaseMenu()
{
    UnloadLytImages(mObjects);
}

void CBaseMenu::AddedToManager(WidgetManager* manager)
{
    WidgetContainer::AddedToManager(manager);
    AttachLytObjects(mObjects, this);
}

void CBaseMenu::RemovedFromManager(WidgetManager* manager)
{
    WidgetContainer::RemovedFromManager(manager);
}

void CBaseMenu::Update()
{
    Widget::Update();
    for (sObject* object : mObjects) {
        if (object == nullptr)
            continue;
        object->Update(mUpdateCnt);
        // Hover follows the mouse even while it stands still, but only in
        // the screen that has the keyboard: under a dialog it keeps still.
        if (mHasFocus && mWidgetManager != nullptr)
            object->MouseMove(mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY);
    }
    // With the fade finished, update counts 2, 4 and 6 mark the menu and 1, 3 and 5 do not. The
    // hover code above calls the objects directly, since the menu's own MouseMove would mark it on
    // every update.
    if (!(ScreenFadeDone() && (mUpdateCnt & 1) != 0))
        MarkDirty();
}

void CBaseMenu::Draw(Graphics* g)
{
    // The list is in pre-order, so a parent's Draw is called before its children's.
    for (sObject* object : mObjects) {
        if (object != nullptr)
            object->Draw(g);
    }
}

void CBaseMenu::KeyChar(int32_t character)
{
    ForwardLytKeyChar(mObjects, character);
    MarkDirty();
}

void CBaseMenu::KeyDown(int32_t key)
{
    ForwardLytKeyDown(mObjects, key);
    MarkDirty();
}

void CBaseMenu::KeyUp(int32_t key)
{
    ForwardLytKeyUp(mObjects, key);
    MarkDirty();
}

void CBaseMenu::MouseMove(int32_t x, int32_t y)
{
    ForwardLytMouseMove(mObjects, x, y);
    MarkDirty();
}

void CBaseMenu::MouseDrag(int32_t x, int32_t y)
{
    ForwardLytMouseMove(mObjects, x, y);
    MarkDirty();
}

void CBaseMenu::MouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    // Marked before the press is handed on, so the early return below still leads to a redraw.
    MarkDirty();
    sObject* focused = LytFocusedChild(mObjects);
    if (focused != nullptr && focused->MouseDown(x, y, clickCount))
        return;
    OnMouseDown(x, y, clickCount);
}

void CBaseMenu::MouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    MarkDirty();
    sObject* focused = LytFocusedChild(mObjects);
    if (focused != nullptr && focused->MouseUp(x, y, clickCount))
        return;
    OnMouseUp(x, y, clickCount);
}

void CBaseMenu::MouseWheel(int32_t notches)
{
    if (sObject* focused = LytFocusedChild(mObjects))
        focused->MouseWheel(0, 0, notches);
    MarkDirty();
}

// Does nothing by default: a press that no object took is dropped unless a subclass overrides
// this.
void CBaseMenu::OnMouseDown(int32_t /*x*/, int32_t /*y*/, int32_t /*clickCount*/) {}

void CBaseMenu::OnMouseUp(int32_t /*x*/, int32_t /*y*/, int32_t /*clickCount*/) {}

} // namespace Zest

/*
 * Runs a modal dialog from one list of layout objects. The constructor loads the list,
 * AddedToManager makes the dialog its listener, and Show starts a fade that Update steps and Draw
 * paints. OnClick stores the button's name and turns the fade round; OnCommand then closes the
 * dialog. mFade points at mObjects and mPendingCommand, so both must stay in place while a fade
 * runs.
 */
#include "game/dialogs/BaseDialog.h"

#include "core/app/ZestAppBase.h"
#include "core/widgets/WidgetManager.h"
#include "game/dialogs/BaseMenu.h"
#include "game/ui/LytFile.h"
#include "media/images/Graphics.h"

namespace Zest {

namespace {

// Whether the widget is still in the container's tree, found by address
// alone: a widget deleted meanwhile is never touched.
bool TreeHolds(WidgetContainer* container, const Widget* widget)
{
    // Searches depth first through every level. The container itself is not compared, so a search
    // for the root returns false.
    for (Widget* child : container->mWidgets) {
        if (child == widget || TreeHolds(child, widget))
            return true;
    }
    return false;
}

} // namespace

CBaseDialog::CBaseDialog(const std::string& itemName, int32_t id, Widget* owner)
    : Dialog(id, true, std::string(), std::string(), std::string(), BUTTONS_OK_CANCEL),
      mOwner(owner)
{
    mClip = false;
    // Loaded here and not in AddedToManager, so a subclass constructor can already find objects by
    // name and change them.
    LoadLytItem(itemName, mObjects);
}

CBaseDialog::~CBaseDialog()
{
    // The members are destroyed after this body, so the list is still complete here.
    UnloadLytImages(mObjects);
}

void CBaseDialog::AddedToManager(WidgetManager* manager)
{
    // The container's own version, not the frame's: the frame's buttons
    // stay out of the tree.
    WidgetContainer::AddedToManager(manager);
    AttachLytObjects(mObjects, this);
}

void CBaseDialog::RemovedFromManager(WidgetManager* manager)
{
    // Skips Dialog's version to match AddedToManager, which never put the frame's buttons in the
    // tree.
    WidgetContainer::RemovedFromManager(manager);
}

void CBaseDialog::Update()
{
    for (sObject* object : mObjects) {
        if (object != nullptr)
            object->Update(mUpdateCnt);
    }
    // The step that ends a fade-out leads to OnCommand, which may close the dialog within this
    // call. Widget::Update can still run because a closed dialog is deleted only after the loop
    // step.
    if (mFade.direction != 0)
        StepLytFade(mFade);
    Widget::Update();
}

void CBaseDialog::Draw(Graphics* g)
{
    int32_t width = gAppBase != nullptr ? gAppBase->mWidth : mWidth;
    int32_t height = gAppBase != nullptr ? gAppBase->mHeight : mHeight;
    g->SetColor(Color(0, 0, 0, mFade.shade));
    g->FillRect(0, 0, width, height);
    if (mFade.direction != 0) {
        DrawLytObjectsFaded(g, mFade);
        return;
    }
    for (sObject* object : mObjects) {
        if (object != nullptr)
            object->Draw(g);
    }
}

void CBaseDialog::Resize(int32_t x, int32_t y, int32_t width, int32_t height)
{
    Dialog::Resize(x, y, width, height);
    // Show adds the dialog to the application before resizing it, so that a manager is there to
    // give it the focus.
    if (mWidgetManager != nullptr)
        mWidgetManager->SetFocus(this);
}

void CBaseDialog::KeyChar(int32_t character)
{
    ForwardLytKeyChar(mObjects, character);
    MarkDirty();
}

void CBaseDialog::KeyDown(int32_t key)
{
    ForwardLytKeyDown(mObjects, key);
    MarkDirty();
}

void CBaseDialog::KeyUp(int32_t key)
{
    ForwardLytKeyUp(mObjects, key);
    MarkDirty();
}

void CBaseDialog::MouseMove(int32_t x, int32_t y)
{
    ForwardLytMouseMove(mObjects, x, y);
    MarkDirty();
}

void CBaseDialog::MouseDrag(int32_t x, int32_t y)
{
    ForwardLytMouseMove(mObjects, x, y);
    MarkDirty();
}

void CBaseDialog::MouseDown(int32_t x, int32_t y, int32_t clickCount)
{
    // A press with no focused child is dropped, and the object's answer is ignored: unlike
    // CBaseMenu there is no fallback hook.
    if (sObject* focused = LytFocusedChild(mObjects))
        focused->MouseDown(x, y, clickCount);
    MarkDirty();
}

void CBaseDialog::MouseUp(int32_t x, int32_t y, int32_t clickCount)
{
    if (sObject* focused = LytFocusedChild(mObjects))
        focused->MouseUp(x, y, clickCount);
    MarkDirty();
}

void CBaseDialog::MouseWheel(int32_t notches)
{
    if (sObject* focused = LytFocusedChild(mObjects))
        focused->MouseWheel(0, 0, notches);
    MarkDirty();
}

void CBaseDialog::Show()
{
    gAppBase->AddDialog(mId, this);
    Resize(0, 0, gAppBase->mWidth, gAppBase->mHeight);
    mFade.objects = &mObjects;
    mFade.listener = this;
    mFade.command = &mPendingCommand;
    mFade.direction = -1;
    mFade.active = 1;
    mFade.alpha = 0;
    mFade.shade = 0;
}

void CBaseDialog::Close()
{
    WidgetManager* manager = gAppBase->mWidgetManager;
    // mOwner is still read after this call, which relies on the deferred deletion.
    gAppBase->CloseDialog(mId);
    // A screen switch during the fade-out may have deleted the owner: it
    // gets the keyboard only while the tree still holds it.
    if (mOwner != nullptr && manager != nullptr && TreeHolds(manager, mOwner))
        manager->SetFocus(mOwner);
}

void CBaseDialog::OnClick(std::string name)
{
    if (!mPendingCommand.empty())
        return;
    mPendingCommand = std::move(name);
    mFade.objects = &mObjects;
    mFade.listener = this;
    mFade.command = &mPendingCommand;
    // 1 fades out and -1 fades in. A click during the fade-in also starts from the full values
    // below, not from the level reached so far.
    mFade.direction = 1;
    mFade.active = 1;
    mFade.alpha = 255;
    mFade.shade = 100;
}

void CBaseDialog::OnCommand(std::string /*name*/)
{
    Close();
}

} // namespace Zest

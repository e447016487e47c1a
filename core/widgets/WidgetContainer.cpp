/*
 * Keeps the widget tree: each container holds its children in a list ordered from back to front,
 * and updates, drawing and mouse search run through it recursively. Handlers may add, move or
 * remove children during a walk, so walks are registered with their container and EraseChild steps
 * them past a child that goes. Adding and removing pass the manager pointer and its notifications
 * through the subtree. Dirty marks climb to the root, whose direct children are also checked for
 * overlap. Modal flags travel down with the walks, each container applying its own modifier for
 * its subtree.
 */
#include "core/widgets/WidgetContainer.h"

#include <algorithm>

#include "core/widgets/Widget.h"
#include "core/widgets/WidgetManager.h"
#include "media/images/Graphics.h"

namespace Zest {

namespace {

// Combines both masks with a container's modifier for the length of its
// walk and puts them back on every way out.
class FlagsScope {
public:
    FlagsScope(ModalFlags* flags, const WidgetContainer& container)
        : mFlags(flags), mAbove(flags->mFlagsAbove), mBelow(flags->mFlagsBelow)
    {
        flags->mFlagsAbove = container.ModifyFlags(flags->mFlagsAbove);
        flags->mFlagsBelow = container.ModifyFlags(flags->mFlagsBelow);
    }
    ~FlagsScope()
    {
        // Only the masks are restored. The mAbove switch in the shared flags stays as the walk
        // left it, so what comes after the base modal widget keeps counting as above it.
        mFlags->mFlagsAbove = mAbove;
        mFlags->mFlagsBelow = mBelow;
    }
    FlagsScope(const FlagsScope&) = delete;
    FlagsScope& operator=(const FlagsScope&) = delete;

private:
    ModalFlags* mFlags;
    int32_t mAbove;
    int32_t mBelow;
};

bool RectsOverlap(const Rect& a, const Rect& b)
{
    // The comparisons are strict, so rects that merely touch don't overlap: one spanning 0 to 10
    // and one starting at 10 give false.
    return a.mX < b.mX + b.mWidth && b.mX < a.mX + a.mWidth && a.mY < b.mY + b.mHeight && b.mY < a.mY + a.mHeight;
}

// Which of two widgets a depth-first walk meets first: 1 for a, 2 for b,
// 0 for neither.
int FirstMet(const WidgetList& list, Widget* a, Widget* b)
{
    for (Widget* child : list) {
        if (child == a)
            return 1;
        if (child == b)
            return 2;
        // A parent is met before its own children, and a whole subtree before the next sibling.
        int found = FirstMet(child->mWidgets, a, b);
        if (found != 0)
            return found;
    }
    return 0;
}

} // namespace

WidgetContainer::ChildWalk::ChildWalk(WidgetContainer* owner, WidgetList::iterator start)
    : mPos(start), mOwner(owner)
{
    // Registration lets EraseChild find this walk and correct its position. The owner must outlive
    // the walk, since the destructor takes it off the owner's list again.
    mOwner->mWalks.push_back(this);
}

WidgetContainer::ChildWalk::~ChildWalk()
{
    auto& walks = mOwner->mWalks;
    walks.erase(std::find(walks.begin(), walks.end(), this));
}

WidgetContainer::WidgetContainer() = default;

WidgetContainer::~WidgetContainer()
{
    // A widget has left its parent in its own destructor; the children stay
    // behind without a parent.
    for (Widget* child : mWidgets) {
        child->mParent = nullptr;
        child->mWidgetManager = nullptr;
    }
}

Rect WidgetContainer::GetRect()
{
    return Rect(mX, mY, mWidth, mHeight);
}

bool WidgetContainer::Intersects(WidgetContainer* other)
{
    return other != nullptr && RectsOverlap(GetRect(), other->GetRect());
}

WidgetList::iterator WidgetContainer::FindChild(Widget* widget)
{
    return std::find(mWidgets.begin(), mWidgets.end(), widget);
}

bool WidgetContainer::HasWidget(Widget* widget)
{
    return widget != nullptr && FindChild(widget) != mWidgets.end();
}

void WidgetContainer::EraseChild(WidgetList::iterator it)
{
    // A walk standing on the erased child moves to the next one and is flagged, so its loop leaves
    // out its own step. With children A, B and C, removing B while it is being visited leaves the
    // walk on C, which comes next instead of being skipped. Walks elsewhere rely on their
    // iterators surviving the erase.
    for (ChildWalk* walk : mWalks) {
        if (walk->mPos == it) {
            ++walk->mPos;
            walk->mModified = true;
        }
    }
    mWidgets.erase(it);
}

// Keeps the list ascending by mZPriority and treats the requested place as a wish, honoured only
// within the widget's own priority group. With priorities 0, 0, 5, a new 0 requested at the end
// steps back over the 5 and lands third; a new 5 requested at the start steps forward over both
// zeros and lands just before the old 5.
void WidgetContainer::InsertInZOrder(WidgetList::iterator requested, Widget* widget)
{
    const int32_t priority = widget->mZPriority;
    auto it = requested;
    while (it != mWidgets.end() && (*it)->mZPriority < priority)
        ++it;
    if (it != mWidgets.end() && (it == mWidgets.begin() || (*std::prev(it))->mZPriority <= priority)) {
        mWidgets.insert(it, widget);
        return;
    }
    while (it != mWidgets.begin() && (*std::prev(it))->mZPriority > priority)
        --it;
    mWidgets.insert(it, widget);
}

void WidgetContainer::AddWidget(Widget* widget)
{
    if (widget == nullptr || widget == this || HasWidget(widget))
        return;
    // A widget lives in one list only: it leaves any other parent first.
    if (widget->mParent != nullptr)
        widget->mParent->RemoveWidget(widget);

    // Inserting at the end puts the widget above its equals in priority. Manager and parent are
    // set before AddedToManager, so an override can already use both.
    InsertInZOrder(mWidgets.end(), widget);
    widget->mWidgetManager = mWidgetManager;
    widget->mParent = this;
    if (mWidgetManager != nullptr) {
        widget->AddedToManager(mWidgetManager);
        widget->MarkDirtyFull();
        mWidgetManager->RehupMouse();
    }
    MarkDirty();
}

// Works from the leaves up: the children are detached and notified before the node itself. A child
// without a manager is passed over, so none is notified twice.
void WidgetContainer::DetachFromManager(Widget* node, WidgetManager* manager)
{
    {
        ChildWalk walk(node, node->mWidgets.begin());
        while (walk.mPos != node->mWidgets.end()) {
            walk.mModified = false;
            Widget* child = *walk.mPos;
            if (child->mWidgetManager != nullptr)
                DetachFromManager(child, manager);
            if (!walk.mModified)
                ++walk.mPos;
        }
    }
    manager->DisableWidget(node);
    // These records hold widgets from before a modal state began; a pointer left in them would
    // dangle once the node is deleted.
    for (PreModalInfo& info : manager->mPreModalInfoList) {
        if (info.mPrevBaseModalWidget == node)
            info.mPrevBaseModalWidget = nullptr;
        if (info.mPrevFocusWidget == node)
            info.mPrevFocusWidget = nullptr;
    }
    // The node still has its manager and its place in the parent's list here. The override may
    // need the first, and marking the area dirty needs the second to find the siblings beneath.
    node->RemovedFromManager(manager);
    node->MarkDirtyFull();
    node->mWidgetManager = nullptr;
}

// Takes the widget out of the tree without deleting it; the caller keeps that duty.
void WidgetContainer::RemoveWidget(Widget* widget)
{
    if (widget == nullptr || FindChild(widget) == mWidgets.end())
        return;
    if (widget->mWidgetManager != nullptr)
        DetachFromManager(widget, widget->mWidgetManager);
    // The notifications may have moved or removed it already.
    auto it = FindChild(widget);
    if (it == mWidgets.end())
        return;
    widget->mParent = nullptr;
    EraseChild(it);
}

void WidgetContainer::DisableWidget(Widget* widget)
{
    (void)widget;
}

void WidgetContainer::RemoveAllWidgets(bool deleteWidgets, bool recursive)
{
    // Starts again from the front each time, because a removal notification may change the list.
    while (!mWidgets.empty()) {
        Widget* widget = mWidgets.front();
        RemoveWidget(widget);
        // A widget that refused to leave would hold this loop forever.
        if (!mWidgets.empty() && mWidgets.front() == widget) {
            widget->mParent = nullptr;
            EraseChild(mWidgets.begin());
        }
        // Descendants must go before the widget is deleted, since a container's destructor only
        // unlinks its children. With deleteWidgets but not recursive, grandchildren are therefore
        // not deleted here.
        if (recursive)
            widget->RemoveAllWidgets(deleteWidgets, recursive);
        if (deleteWidgets)
            delete widget;
    }
}

void WidgetContainer::SetFocus(Widget* widget)
{
    (void)widget;
}

bool WidgetContainer::IsBelow(Widget* a, Widget* b)
{
    // Being met earlier means being drawn earlier, hence lying below. A widget compared with
    // itself counts as below if it is in this tree.
    return FirstMet(mWidgets, a, b) == 1;
}

void WidgetContainer::MarkAllDirty()
{
    MarkDirty();
    for (Widget* child : mWidgets) {
        // With the flag set first, the child's own MarkDirty stops at its parent instead of
        // climbing to the root again for every node.
        child->mDirty = true;
        child->MarkAllDirty();
    }
}

void WidgetContainer::MoveChild(Widget* widget, bool toFront, Widget* reference, bool behindReference)
{
    auto it = FindChild(widget);
    if (it == mWidgets.end())
        return;
    EraseChild(it);
    // The target is looked up after the erase, which would have invalidated an iterator to the
    // widget itself. Without a reference it is one end of the list; with one, it is the
    // reference's place or the place after it. InsertInZOrder may still shift it to keep the
    // priorities in order.
    WidgetList::iterator requested = toFront ? mWidgets.end() : mWidgets.begin();
    if (reference != nullptr) {
        requested = FindChild(reference);
        if (requested != mWidgets.end() && !behindReference)
            ++requested;
    }
    InsertInZOrder(requested, widget);
    widget->OrderInManagerChanged();
}

void WidgetContainer::BringToFront(Widget* widget)
{
    MoveChild(widget, true, nullptr, false);
}

void WidgetContainer::BringToBack(Widget* widget)
{
    MoveChild(widget, false, nullptr, false);
}

void WidgetContainer::PutBehind(Widget* widget, Widget* reference)
{
    // Without a usable reference the widget goes to the front of its priority group, not to the
    // back.
    if (reference == nullptr || reference == widget || !HasWidget(reference)) {
        BringToFront(widget);
        return;
    }
    MoveChild(widget, true, reference, true);
}

void WidgetContainer::PutInFront(Widget* widget, Widget* reference)
{
    if (reference == nullptr || reference == widget || !HasWidget(reference)) {
        BringToFront(widget);
        return;
    }
    MoveChild(widget, true, reference, false);
}

Point WidgetContainer::GetAbsolutePos()
{
    // Adds up the offsets to the root: a child at (5, 6) in a parent at (100, 50) under a root at
    // (0, 0) gives (105, 56).
    Point p{mX, mY};
    for (WidgetContainer* parent = mParent; parent != nullptr; parent = parent->mParent) {
        p.mX += parent->mX;
        p.mY += parent->mY;
    }
    return p;
}

void WidgetContainer::MarkDirty()
{
    if (mParent != nullptr)
        mParent->MarkDirty(this);
    else
        mDirty = true;
}

void WidgetContainer::MarkDirtyFull()
{
    if (mParent != nullptr)
        mParent->MarkDirtyFull(this);
    else
        mDirty = true;
}

void WidgetContainer::MarkDirty(WidgetContainer* child)
{
    // This early return ends the recursion between overlapping siblings, which is why the flag is
    // set before any of them is visited.
    if (child->mDirty)
        return;
    MarkDirty();
    child->mDirty = true;
    // Overlap is examined only in the container without a parent; deeper down, flagging the child
    // and its ancestors is enough.
    if (mParent != nullptr)
        return;
    if (child->mSeeThrough) {
        MarkDirtyFull(child);
        return;
    }
    auto it = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (it == mWidgets.end())
        return;
    // Later siblings are drawn on top, so redrawing the child would paint over those that overlap
    // it unless they are redrawn as well.
    for (++it; it != mWidgets.end(); ++it) {
        Widget* above = *it;
        if (above->mVisible && above->Intersects(child))
            MarkDirty(above);
    }
}

void WidgetContainer::MarkDirtyFull(WidgetContainer* child)
{
    MarkDirtyFull();
    child->mDirty = true;
    if (mParent != nullptr)
        return;
    auto at = std::find(mWidgets.begin(), mWidgets.end(), child);
    if (at == mWidgets.end())
        return;

    // Whatever lies beneath shows through the area, down to the first opaque
    // sibling that covers all of it.
    Rect area = child->GetRect().Intersection(Rect(0, 0, mWidth, mHeight));
    for (auto it = at; it != mWidgets.begin();) {
        --it;
        Widget* below = *it;
        if (!below->mVisible)
            continue;
        // Two opposite corners prove that a rect is covered. Contains excludes the far edges,
        // hence the -1: an area at (10, 10) sized 20 by 20 is tested at (10, 10) and (29, 29).
        // Since the area is cut to the container, a child that sticks out can still be covered.
        if (!below->mPartlyTransparent && !below->mSeeThrough && below->Contains(area.mX, area.mY) &&
            below->Contains(area.mX + area.mWidth - 1, area.mY + area.mHeight - 1)) {
            below->MarkDirty();
            break;
        }
        if (below->Intersects(child))
            MarkDirty(below);
    }
    // Starts at the child itself, which is harmless: its flag is already set, so MarkDirty returns
    // at once.
    for (auto it = at; it != mWidgets.end(); ++it) {
        Widget* above = *it;
        if (above->mVisible && above->Intersects(child))
            MarkDirty(above);
    }
}

void WidgetContainer::AddedToManager(WidgetManager* manager)
{
    ChildWalk walk(this, mWidgets.begin());
    while (walk.mPos != mWidgets.end()) {
        walk.mModified = false;
        Widget* child = *walk.mPos;
        // This is how a whole added subtree gets its manager, so an override of AddedToManager
        // must call this one or its children stay without.
        child->mWidgetManager = manager;
        child->AddedToManager(manager);
        MarkDirty();
        if (!walk.mModified)
            ++walk.mPos;
    }
}

void WidgetContainer::RemovedFromManager(WidgetManager* manager)
{
    // A removal from the tree has detached the children already, each with
    // its own notification; only children still attached are told here.
    ChildWalk walk(this, mWidgets.begin());
    while (walk.mPos != mWidgets.end()) {
        walk.mModified = false;
        Widget* child = *walk.mPos;
        if (child->mWidgetManager != nullptr) {
            manager->DisableWidget(child);
            child->RemovedFromManager(manager);
            child->mWidgetManager = nullptr;
        }
        if (!walk.mModified)
            ++walk.mPos;
    }
}

void WidgetContainer::Update()
{
    ++mUpdateCnt;
}

void WidgetContainer::UpdateAll(ModalFlags* flags)
{
    FlagsScope scope(flags, *this);
    if (flags->GetFlags() & WIDGETFLAGS_MARK_DIRTY)
        MarkDirty();
    if (mWidgetManager == nullptr)
        return;
    // A child moved forward in the list during a walk can be met twice; the remembered count keeps
    // Update to one run per manager update.
    if ((flags->GetFlags() & WIDGETFLAGS_UPDATE) && mLastManagerUpdate != mWidgetManager->mUpdateCnt) {
        mLastManagerUpdate = mWidgetManager->mUpdateCnt;
        Update();
    }

    ChildWalk walk(this, mWidgets.begin());
    while (walk.mPos != mWidgets.end()) {
        walk.mModified = false;
        Widget* child = *walk.mPos;
        // The manager is checked again for each child, because an earlier child's update may have
        // detached this container. From the base modal widget on, children count as above it.
        if (mWidgetManager != nullptr && child == mWidgetManager->mBaseModalWidget)
            flags->mAbove = true;
        child->UpdateAll(flags);
        if (!walk.mModified)
            ++walk.mPos;
    }
}

void WidgetContainer::UpdateFraction(float fraction)
{
    (void)fraction;
}

void WidgetContainer::UpdateFractionAll(ModalFlags* flags, float fraction)
{
    FlagsScope scope(flags, *this);
    if (mWidgetManager == nullptr)
        return;
    // Unlike UpdateAll this keeps no count, so every call that gets here with the update flag set
    // runs UpdateFraction.
    if (flags->GetFlags() & WIDGETFLAGS_UPDATE)
        UpdateFraction(fraction);

    ChildWalk walk(this, mWidgets.begin());
    while (walk.mPos != mWidgets.end()) {
        walk.mModified = false;
        Widget* child = *walk.mPos;
        if (mWidgetManager != nullptr && child == mWidgetManager->mBaseModalWidget)
            flags->mAbove = true;
        child->UpdateFractionAll(flags, fraction);
        if (!walk.mModified)
            ++walk.mPos;
    }
}

void WidgetContainer::Draw(Graphics* g)
{
    (void)g;
}

void WidgetContainer::DrawAll(ModalFlags* flags, Graphics* g)
{
    // Deferred overlays of lower priority are flushed before this container draws, so that it
    // paints over them.
    if (mWidgetManager != nullptr && mWidgetManager->mMinDeferredOverlayPriority < mOverlayPriority)
        mWidgetManager->FlushDeferredOverlays(mOverlayPriority);

    FlagsScope scope(flags, *this);
    if (mClip && (flags->GetFlags() & WIDGETFLAGS_CLIP))
        g->ClipRect(0, 0, mWidth, mHeight);

    if (mWidgets.empty()) {
        if (flags->GetFlags() & WIDGETFLAGS_DRAW)
            Draw(g);
        return;
    }

    if (flags->GetFlags() & WIDGETFLAGS_DRAW) {
        // Saving the state keeps the changes Draw makes to it out of the copies handed to the
        // children.
        g->PushState();
        Draw(g);
        g->PopState();
    }

    ChildWalk walk(this, mWidgets.begin());
    while (walk.mPos != mWidgets.end()) {
        walk.mModified = false;
        Widget* child = *walk.mPos;
        if (child->mVisible) {
            if (mWidgetManager != nullptr && child == mWidgetManager->mBaseModalWidget)
                flags->mAbove = true;
            // Each child draws on its own copy with its top-left corner at (0, 0); its shift and
            // clip end with the copy.
            Graphics copy(*g);
            copy.Translate(child->mX, child->mY);
            child->DrawAll(flags, &copy);
            // A child that left during its draw is no longer ours to touch.
            if (!walk.mModified)
                child->mDirty = false;
        }
        if (!walk.mModified)
            ++walk.mPos;
    }
}

void WidgetContainer::SysColorChangedAll()
{
    SysColorChanged();
    ChildWalk walk(this, mWidgets.begin());
    while (walk.mPos != mWidgets.end()) {
        walk.mModified = false;
        (*walk.mPos)->SysColorChangedAll();
        if (!walk.mModified)
            ++walk.mPos;
    }
}

void WidgetContainer::SysColorChanged() {}

Widget* WidgetContainer::FindWidgetAt(int32_t x, int32_t y, int32_t flags, int32_t* widgetX, int32_t* widgetY)
{
    const int32_t ownFlags = ModifyFlags(flags);
    bool belowModal = false;
    // Goes from front to back, so the first hit is the topmost. This walk isn't registered, so
    // IsPointVisible must not change the child list.
    for (auto it = mWidgets.rbegin(); it != mWidgets.rend(); ++it) {
        Widget* child = *it;
        int32_t childFlags = child->ModifyFlags(ownFlags);
        if (belowModal && mWidgetManager != nullptr)
            childFlags = mWidgetManager->mBelowModalFlagsMod.Apply(childFlags);

        if ((childFlags & WIDGETFLAGS_ALLOW_MOUSE) && child->mVisible) {
            // Descendants are asked first and without a bounds check, so one that sticks out of
            // its parent is still found, even if the parent has mMouseVisible off. The point (130,
            // 70) becomes (30, 20) in a child at (100, 50), and (20, 15) in its own child at (10,
            // 5).
            Widget* found = child->FindWidgetAt(x - child->mX, y - child->mY, childFlags, widgetX, widgetY);
            if (found != nullptr)
                return found;
            if (child->mMouseVisible) {
                Rect r = child->GetInsetRect();
                if (x >= r.mX && y >= r.mY && x < r.mX + r.mWidth && y < r.mY + r.mHeight &&
                    child->IsPointVisible(x - child->mX, y - child->mY)) {
                    if (widgetX != nullptr)
                        *widgetX = x - child->mX;
                    if (widgetY != nullptr)
                        *widgetY = y - child->mY;
                    return child;
                }
            }
        }
        // Set only after the modal child was tested, so the below-modal flags apply to the
        // siblings behind it and not to itself.
        if (mWidgetManager != nullptr && child == mWidgetManager->mBaseModalWidget)
            belowModal = true;
    }
    return nullptr;
}

} // namespace Zest

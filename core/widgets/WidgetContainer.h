#pragma once
// The base of every node of the widget tree: an ordered list of children
// (bottom first), a rectangle in the parent's coordinates, a dirty flag and
// the recursive walks that update, draw and hit-test the tree under the flag
// masks that let a modal widget shut off what lies beneath it.
//
// A container never owns its children. Any widget operation may add, remove
// or move children of a container while one of its walks runs: every walk
// that calls out of the tree keeps its position in the container, and
// removals and moves correct those positions, so a walk neither skips nor
// repeats a child and never follows a child that left.
#include <cstdint>
#include <list>
#include <vector>

#include "media/Rect.h"

namespace Zest {

class Widget;
class WidgetManager;
class Graphics;

// Bits of the widget flags handed down every walk.
enum WidgetFlags : int32_t {
    WIDGETFLAGS_UPDATE = 1,           // Update and UpdateFraction run
    WIDGETFLAGS_MARK_DIRTY = 2,       // marked dirty on every update
    WIDGETFLAGS_DRAW = 4,             // Draw runs
    WIDGETFLAGS_CLIP = 8,             // drawing is clipped to the node
    WIDGETFLAGS_ALLOW_MOUSE = 16,     // hit-testing enters the node
    WIDGETFLAGS_ALLOW_FOCUS = 32,     // the node may keep the keyboard focus
};

// The masks in force during one walk. Each container combines both with its
// own modifier on the way down and restores them on the way back; the above
// switch is not restored, so once a walk has passed the base-modal widget
// everything later counts as above it.
struct ModalFlags {
    int32_t mFlagsAbove = 0;
    int32_t mFlagsBelow = 0;
    bool mAbove = false;

    int32_t GetFlags() const { return mAbove ? mFlagsAbove : mFlagsBelow; }
};

// An add and a remove mask, applied as (flags | add) & ~remove.
struct FlagsMod {
    int32_t mAddFlags = 0;
    int32_t mRemoveFlags = 0;

    int32_t Apply(int32_t flags) const { return (flags | mAddFlags) & ~mRemoveFlags; }
};

struct Point {
    int32_t mX = 0;
    int32_t mY = 0;

    bool operator==(const Point&) const = default;
};

using WidgetList = std::list<Widget*>;

class WidgetContainer {
public:
    WidgetContainer();
    // Lets its children go: they keep no pointer to it.
    virtual ~WidgetContainer();
    WidgetContainer(const WidgetContainer&) = delete;
    WidgetContainer& operator=(const WidgetContainer&) = delete;

    virtual Rect GetRect();
    // Overlap of the two rectangles, edges exclusive.
    virtual bool Intersects(WidgetContainer* other);
    virtual void AddWidget(Widget* widget);
    virtual void RemoveWidget(Widget* widget);
    virtual bool HasWidget(Widget* widget);
    virtual void DisableWidget(Widget* widget);
    virtual void RemoveAllWidgets(bool deleteWidgets, bool recursive);
    virtual void SetFocus(Widget* widget);
    // Whether a comes before b in a depth-first walk of this subtree (each
    // node before its children); false when b comes first or neither is met.
    virtual bool IsBelow(Widget* a, Widget* b);
    virtual void MarkAllDirty();
    virtual void BringToFront(Widget* widget);
    virtual void BringToBack(Widget* widget);
    virtual void PutBehind(Widget* widget, Widget* reference);
    virtual void PutInFront(Widget* widget, Widget* reference);
    virtual Point GetAbsolutePos();
    virtual void MarkDirty(WidgetContainer* child);
    virtual void MarkDirty();
    virtual void MarkDirtyFull(WidgetContainer* child);
    virtual void MarkDirtyFull();
    virtual void AddedToManager(WidgetManager* manager);
    virtual void RemovedFromManager(WidgetManager* manager);
    virtual void Update();
    virtual void UpdateAll(ModalFlags* flags);
    virtual void UpdateFraction(float fraction);
    virtual void UpdateFractionAll(ModalFlags* flags, float fraction);
    virtual void Draw(Graphics* g);
    virtual void DrawAll(ModalFlags* flags, Graphics* g);
    virtual void SysColorChangedAll();
    virtual void SysColorChanged();

    // The hit test of one container, x and y in its coordinates. The out
    // coordinates are the point relative to the widget found and are left
    // alone when nothing is found.
    Widget* FindWidgetAt(int32_t x, int32_t y, int32_t flags, int32_t* widgetX, int32_t* widgetY);

    int32_t ModifyFlags(int32_t flags) const { return (flags | mFlagsAddMask) & ~mFlagsRemoveMask; }

    WidgetList mWidgets;  // bottom first; not owned
    WidgetManager* mWidgetManager = nullptr;
    WidgetContainer* mParent = nullptr;
    int32_t mLastManagerUpdate = 0;  // the manager's update count when Update last ran here
    int32_t mUpdateCnt = 0;
    bool mDirty = false;
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    bool mSeeThrough = false;  // redrawing it needs what lies beneath
    bool mClip = true;
    int32_t mFlagsAddMask = 0;
    int32_t mFlagsRemoveMask = 0;
    int32_t mOverlayPriority = 0;
    int32_t mZPriority = 0;

protected:
    // A position in the children that survives the removal or move of the
    // child it stands on: such a change steps it to the next child and sets
    // the modified flag, so the walk must not step again.
    class ChildWalk {
    public:
        ChildWalk(WidgetContainer* owner, WidgetList::iterator start);
        ~ChildWalk();
        ChildWalk(const ChildWalk&) = delete;
        ChildWalk& operator=(const ChildWalk&) = delete;

        WidgetList::iterator mPos;
        bool mModified = false;

    private:
        WidgetContainer* mOwner;
    };

    // Takes the child out of the list, correcting every running walk.
    void EraseChild(WidgetList::iterator it);
    // Inserts in z order as near the requested position as the order allows.
    void InsertInZOrder(WidgetList::iterator requested, Widget* widget);
    WidgetList::iterator FindChild(Widget* widget);
    void MoveChild(Widget* widget, bool toFront, Widget* reference, bool behindReference);
    // Forgets the node and its subtree in the manager, children first.
    void DetachFromManager(Widget* node, WidgetManager* manager);

private:
    std::vector<ChildWalk*> mWalks;
};

} // namespace Zest

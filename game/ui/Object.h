#pragma once
// The user-interface objects that layout items are built into. Every item
// becomes a flat vector of objects in pre-order; the tree exists only
// through each object's parent pointer.
//
// This is the base of the object tree as the layout reader needs it; the
// drawing classes, the widgets and the decorative sprites derive from it.
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "media/Rect.h"

namespace Zest {
class Graphics;
}

// How objects report to the screen or dialog that owns them.
class sListener {
public:
    virtual ~sListener() = default;
    virtual void OnClick(std::string /*objectName*/) {}
    virtual void OnCommand(std::string /*name*/) {}
    virtual void OnCheck(std::string /*objectName*/, bool /*checked*/) {}
    virtual void OnBarChanged(std::string /*objectName*/, float /*value*/) {}
    virtual void OnSelect(std::string /*listName*/, std::string /*itemText*/) {}
};

class sObject;
using sObjectVector = std::vector<sObject*>;

class sObject {
public:
    sObject() = default;
    virtual ~sObject() = default;
    sObject(const sObject&) = delete;
    sObject& operator=(const sObject&) = delete;

    virtual int GetId() { return mId; }
    virtual void SetId(int id) { mId = id; }
    // Called once, after the properties are applied and before the
    // object's children exist.
    virtual void OnLoaded() {}
    virtual void SetListener(sListener* listener) { mListener = listener; }
    virtual void Draw(Zest::Graphics* /*g*/) {}
    virtual void Update(int /*updateCount*/) {}
    virtual void MouseMove(int /*x*/, int /*y*/) {}
    virtual bool MouseDown(int /*x*/, int /*y*/, int /*clickCount*/) { return false; }
    virtual bool MouseUp(int /*x*/, int /*y*/, int /*clickCount*/) { return false; }
    virtual void MouseWheel(int /*x*/, int /*y*/, int /*delta*/) {}
    virtual void KeyUp(int /*key*/) {}
    virtual void KeyDown(int /*key*/) {}
    virtual void KeyChar(char /*c*/) {}
    virtual void SetVisible(bool visible) { mVisible = visible; }
    virtual bool TakeFocus();
    virtual bool FocusIfSibling(sObject* other);
    virtual void MouseDrag(int /*x*/, int /*y*/) {}

    std::string mName;
    int32_t mX = 0;
    int32_t mY = 0;
    int32_t mWidth = 0;
    int32_t mHeight = 0;
    // Every property of the record, in file order.
    std::vector<std::pair<std::string, std::string>> mProperties;
    int32_t mType = 0;
    int32_t mSubtype = 0;
    sObject* mParent = nullptr;
    sObject* mFocusedChild = nullptr;
    sObjectVector* mOwner = nullptr;
    bool mVisible = false;
    int mId = 0;
    sListener* mListener = nullptr;
};

// The settings item ("Trellis"): window size, title and registry key.
class sMain : public sObject {
public:
    int32_t mXResolution = 0;
    int32_t mYResolution = 0;
    std::string mGameName;
    std::string mVersion;
    std::string mCompany;
};

// Plain roots and containers.
class sMenu : public sObject {};
class sDialog : public sObject {};
class sUnkn : public sObject {};

// Whether (x, y) lies in the rectangle, every edge included: the right and
// bottom edges count as inside.
bool HitTestRect(const Zest::Rect& rect, int x, int y);

/*
 * Turns callbacks into strings, so that a test can compare a whole sequence in one step. An
 * EventWidget writes to a log that the test owns and that several widgets may share, while the
 * font and the two listeners each keep a vector of their own. The exact form of the strings
 * matters: tests compare with them literally, so a change of format here breaks their expected
 * lists.
 */
#pragma once
// Small helpers for the widget tests: a font of fixed metrics, a widget that
// writes down every event it receives, and listeners that do the same.
#include <string>
#include <vector>

#include "core/widgets/ButtonListener.h"
#include "core/widgets/DialogListener.h"
#include "core/widgets/Widget.h"
#include "media/fonts/Font.h"
#include "media/images/Graphics.h"

namespace testsupport {

// Every character 6 pixels wide; ascent 9, height 12, line spacing 14.
class FixedFont : public Zest::Font {
public:
    FixedFont()
    {
        mAscent = 9;
        mHeight = 12;
        // Added to the height: 12 + 2 gives the line spacing of 14.
        mLineSpacingOffset = 2;
    }
    // Depends on the number of bytes alone, so "abc" is 18 wide.
    int32_t StringWidth(const std::string& text) override { return 6 * static_cast<int32_t>(text.size()); }
    int32_t CharWidth(char) override { return 6; }
    // Records the call in place of drawing, for example "OK@10,20". The graphics, colour and clip
    // rectangle are ignored.
    void DrawString(Zest::Graphics*, int32_t x, int32_t y, const std::string& text, const Zest::Color&,
                    const Zest::Rect&) override
    {
        mDrawn.push_back(text + "@" + std::to_string(x) + "," + std::to_string(y));
    }
    // The copy takes along the strings drawn so far, and from then on records separately.
    Zest::Font* Duplicate() override { return new FixedFont(*this); }

    std::vector<std::string> mDrawn;
};

// Ignores its arguments and returns a new font, which the caller owns.
inline Zest::Font* MakeFixedFont(const std::string&, int32_t, int32_t) { return new FixedFont(); }

// Most handlers only record the event and do not call the base class. Overriding one form of
// MouseDown and MouseUp hides the base class's other overloads, so the using lines make them
// callable again.
class EventWidget : public Zest::Widget {
public:
    using Zest::Widget::MouseDown;
    using Zest::Widget::MouseUp;

    // The log is not owned and must outlive the widget's use; without one the widget records
    // nothing.
    explicit EventWidget(std::string name, std::vector<std::string>* log = nullptr) : mName(std::move(name)), mLog(log)
    {
    }

    // Puts the widget's name in front, as in "A drag 250,20", which tells widgets apart in a
    // shared log.
    void Note(const std::string& what)
    {
        if (mLog != nullptr)
            mLog->push_back(mName + " " + what);
    }
    static std::string P(int32_t x, int32_t y) { return std::to_string(x) + "," + std::to_string(y); }

    // The hook runs last, so whatever it causes is logged after "update".
    void Update() override
    {
        Zest::Widget::Update();
        Note("update");
        if (mOnUpdate)
            mOnUpdate(this);
    }
    void Draw(Zest::Graphics*) override { Note("draw"); }
    void MouseEnter() override { Note("enter"); }
    void MouseLeave() override { Note("leave"); }
    void MouseMove(int32_t x, int32_t y) override { Note("move " + P(x, y)); }
    void MouseDrag(int32_t x, int32_t y) override { Note("drag " + P(x, y)); }
    // Button is 0 for left, 1 for right and 2 for middle; a double left click reads "down 10,10 b0
    // c2".
    void MouseDown(int32_t x, int32_t y, int32_t button, int32_t count) override
    {
        Note("down " + P(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseUp(int32_t x, int32_t y, int32_t button, int32_t count) override
    {
        Note("up " + P(x, y) + " b" + std::to_string(button) + " c" + std::to_string(count));
    }
    void MouseWheel(int32_t notches) override { Note("wheel " + std::to_string(notches)); }
    // Recorded before the base class handles the key, so entries that its handling causes come
    // after this one.
    void KeyDown(int32_t key) override
    {
        Note("keydown " + std::to_string(key));
        Zest::Widget::KeyDown(key);
    }
    void KeyUp(int32_t key) override { Note("keyup " + std::to_string(key)); }
    void KeyChar(int32_t c) override { Note("char " + std::to_string(c)); }
    // Here the base class goes first, the reverse of KeyDown, so its state is already up to date
    // when the entry is written.
    void GotFocus() override
    {
        Zest::Widget::GotFocus();
        Note("gotfocus");
    }
    void LostFocus() override
    {
        Zest::Widget::LostFocus();
        Note("lostfocus");
    }
    // False inside the hole. The right and bottom edges are outside it: a hole at 10 that is 5
    // wide covers x from 10 to 14, and one without width covers nothing.
    bool IsPointVisible(int32_t x, int32_t y) override
    {
        return !(x >= mHole.mX && y >= mHole.mY && x < mHole.mX + mHole.mWidth && y < mHole.mY + mHole.mHeight);
    }
    void AddedToManager(Zest::WidgetManager* manager) override
    {
        Zest::Widget::AddedToManager(manager);
        Note("added");
    }
    void RemovedFromManager(Zest::WidgetManager* manager) override
    {
        Zest::Widget::RemovedFromManager(manager);
        Note("removed");
    }

    std::string mName;
    std::vector<std::string>* mLog;
    Zest::Rect mHole;  // where the mouse goes through
    // A plain function pointer: a lambda fits only if it captures nothing, so the widget itself is
    // passed in.
    void (*mOnUpdate)(EventWidget*) = nullptr;
};

class RecordingButtonListener : public Zest::ButtonListener {
public:
    void ButtonPress(int id) override { mLog.push_back("press " + std::to_string(id)); }
    void ButtonDepress(int id) override { mLog.push_back("depress " + std::to_string(id)); }
    void ButtonDownTick(int id) override { mLog.push_back("tick " + std::to_string(id)); }
    void ButtonMouseEnter(int id) override { mLog.push_back("enter " + std::to_string(id)); }
    void ButtonMouseLeave(int id) override { mLog.push_back("leave " + std::to_string(id)); }
    std::vector<std::string> mLog;
};

// Dialog id first, then button id: "press 3 1" is button 1 of dialog 3.
class RecordingDialogListener : public Zest::DialogListener {
public:
    void DialogButtonPress(int dialogId, int buttonId) override
    {
        mLog.push_back("press " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    void DialogButtonDepress(int dialogId, int buttonId) override
    {
        mLog.push_back("depress " + std::to_string(dialogId) + " " + std::to_string(buttonId));
    }
    std::vector<std::string> mLog;
};

} // namespace testsupport

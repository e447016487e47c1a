#pragma once
// Small windows of our own for the few places that need more than a message
// box: a read-only text, a text field, a list and push buttons in a window
// apart from the game's, run modally until the form is done.
//
// The form itself (FormModel) is plain state with no window behind it:
// focus, editing, list selection, button activation and timers all happen
// in answer to the events it is fed, so it can be driven without a display.
// A back end with windows shows it (RunFormWindow) by turning its events
// into these calls and drawing what the model holds; headless there is no
// window and RunFormWindow answers false at once, so callers keep their
// scripted answers and nothing ever waits in a test.
//
// Every text of a form (a field's, a box's, a report's, a list's, a
// caption) is read one way, by DecodeTextChar (platform/SystemFont.h): a
// UTF-8 sequence is its character, any other byte a Windows-1252 one, so
// that text from the system (file names, paths) and the game's own texts
// both show as they are. Measuring, drawing, wrapping, the caret, the
// selection and the clipboard all go by those characters. A field keeps its
// text as UTF-8: what is typed or pasted into it (UTF-8, as the system hands
// it over), and the text it is given, go in read by that rule, so that no
// edit can join the bytes of two characters into a third. A line break in a
// multi-line field is a line feed.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/window/Window.h"

namespace plat {

enum class FormControlKind : uint8_t {
    Text,    // read-only, multi-line, wrapped at its width
    Edit,    // a text field, single or multi-line
    List,    // one line per entry, one selected
    Button,  // a push button
};

// The faces the forms are drawn with, as the system's dialogs name them.
enum class FormFont : uint8_t {
    Dialog,      // "Tahoma" 8 point
    DialogBold,  // "Tahoma" 10 point bold
    Heading,     // "Arial" 9 point bold
    Fixed,       // "Courier New" 8 point
};

enum class FormKey : uint8_t {
    Backspace,
    Delete,
    Left,
    Right,
    Up,
    Down,
    Home,
    End,
    PageUp,
    PageDown,
    Enter,
    Escape,
    Tab,
    Space,
    // A field's selection to the clipboard (Ctrl+C, Ctrl+Insert), also
    // taken out of the field (Ctrl+X, Shift+Delete), and the clipboard's
    // text typed in (Ctrl+V, Shift+Insert).
    Copy,
    Cut,
    Paste,
};

// The width of a scroll bar and the room a border takes on each side.
constexpr int kFormScrollBarWidth = 16;
constexpr int kFormBorder = 2;

// The rectangle of a control from its left, top, width and height.
inline RectI FormRect(int x, int y, int width, int height)
{
    return RectI{x, y, x + width, y + height};
}

struct FormControl {
    FormControlKind kind = FormControlKind::Text;
    int id = 0;
    RectI rect;  // in the window's client area, pixels
    FormFont font = FormFont::Dialog;
    std::string text;                // a text, a field's text, a button's caption
    std::vector<std::string> lines;  // a list's entries
    bool multiLine = false;          // a field: Enter breaks the line
    bool border = false;             // a sunken edge around it
    bool scrollBar = false;          // a vertical scroll bar on its right
    bool enabled = true;
    bool isDefault = false;          // the button Enter presses
    bool isCancel = false;           // the button Escape and the close box press
    size_t maxLength = 0x7FFFFFFF;   // a field takes no more characters (not bytes)

    // What the form keeps while it runs.
    size_t caret = 0;    // a field's caret, as a byte offset
    size_t anchor = 0;   // the other end of a field's selection
    int topLine = 0;     // the first line (or entry) shown
    int scrollX = 0;     // a single-line field's text shifted left by this
    int selected = -1;   // a list's selected entry, -1 for none
    bool pressed = false;  // a button held down by the mouse
};

// A control of the kind with its id, place and text in the face; every
// other field keeps its default.
inline FormControl MakeFormControl(FormControlKind kind, int id, RectI rect, std::string text = {},
                                   FormFont font = FormFont::Dialog)
{
    FormControl control;
    control.kind = kind;
    control.id = id;
    control.rect = rect;
    control.text = std::move(text);
    control.font = font;
    return control;
}

// How wide each character is and how high a line is, per face. The window
// answers with its fonts; without it every character is 8 pixels wide and a
// line 16 high.
class FormMetrics {
public:
    virtual ~FormMetrics() = default;
    // code: a Unicode character.
    virtual int CharWidth(FormFont font, uint32_t code) = 0;
    virtual int LineHeight(FormFont font) = 0;
};

class FormModel {
public:
    FormModel(std::string title, int clientWidth, int clientHeight);

    const std::string& Title() const { return mTitle; }
    int ClientWidth() const { return mWidth; }
    int ClientHeight() const { return mHeight; }
    void SetClientSize(int clientWidth, int clientHeight);
    // Where the window's client area goes: screen pixels, or pixels from
    // the client origin of the window that had the keyboard (a dialog of
    // the game's window) when relativeToOwner is set.
    void SetPosition(int x, int y, bool relativeToOwner);
    int X() const { return mX; }
    int Y() const { return mY; }
    bool RelativeToOwner() const { return mRelative; }

    // Controls keep the order they were added in; Tab follows it.
    void Add(FormControl control);
    FormControl* Find(int id);
    const FormControl* Find(int id) const;
    const std::vector<FormControl>& Controls() const { return mControls; }

    // A field's or a text's text; a field's caret goes to its end. A field
    // keeps it as UTF-8 (see above).
    void SetText(int id, std::string text);
    std::string Text(int id) const;
    // The whole text of a field selected, the caret at its end.
    void SelectAll(int id);
    void SetEnabled(int id, bool enabled);

    // The control with the keyboard, 0 for none. Only enabled fields, lists
    // and buttons take it.
    void SetFocus(int id);
    int FocusId() const { return mFocus; }

    // Null: the fixed metrics described above. Not owned.
    void SetMetrics(FormMetrics* metrics);

    // --- events -------------------------------------------------------------
    // Typed text for the field with the keyboard; control characters are
    // keys, not text, and are left out.
    void TypeText(std::string_view text);
    void PressKey(FormKey key, bool shift = false);
    void MouseDown(int x, int y, bool doubleClick);
    void MouseUp(int x, int y);
    void MouseWheel(int x, int y, int notches);  // positive: away from the user
    void CloseBox();

    // A timer firing every periodMs, counted from the first RunTimers call
    // after it was set; setting it again restarts it.
    void SetTimer(int id, uint32_t periodMs);
    void KillTimer(int id);
    // Fires the timers that are due at now (milliseconds of the caller's
    // clock, which may wrap) and answers the milliseconds until the next one
    // is due, -1 when there is none.
    int RunTimers(uint32_t now);

    // --- the outcome -----------------------------------------------------------
    void End(int result);
    bool Done() const { return mDone; }
    int Result() const { return mResult; }

    // What the form does. Without a handler: a button ends the form with
    // its id, a picked list line ends it with the list's id, the close box
    // ends it with the cancel button's id (0 without one); timers do nothing.
    std::function<void(FormModel&, int buttonId)> onButton;
    std::function<void(FormModel&, int listId, int index)> onPick;
    std::function<void(FormModel&, int timerId)> onTimer;
    std::function<void(FormModel&)> onClose;
    // Called by the window before it shows, once the fonts it measures with
    // (SetMetrics), the work area and the frame the window manager puts
    // around the client area (its left, top, right and bottom extents; none
    // without a window manager) are known: a form that sizes itself to its
    // text lays itself out again here. Without it the form keeps its size.
    std::function<void(FormModel&, RectI workArea, RectI frame)> onPlace;
    // Called by the window once, when it was first drawn on the screen.
    std::function<void(FormModel&)> onShown;

    // --- for drawing --------------------------------------------------------------
    // The area inside a control's border and scroll bar.
    RectI Inner(const FormControl& control) const;
    // The lines a text or field is shown in: [begin, end) byte ranges of its
    // text, wrapped at its inner width (a single-line field is one line).
    std::vector<std::pair<size_t, size_t>> Lines(const FormControl& control) const;
    int LineHeight(FormFont font) const;
    // The width of a text in the face.
    int TextWidth(FormFont font, std::string_view text) const;
    // How many whole lines (or list entries) the control shows at once.
    int VisibleLines(const FormControl& control) const;
    // How many lines (or entries) it has in all.
    int LineCount(const FormControl& control) const;
    // Grows with every change, so a window redraws only when it must.
    uint64_t Revision() const { return mRevision; }

private:
    FormControl* At(int x, int y);
    bool Focusable(const FormControl& control) const;
    void MoveFocus(bool backwards);
    void Activate(FormControl& button);
    void Pick(FormControl& list);
    void Cancel();
    void EditKey(FormControl& field, FormKey key, bool shift);
    void ListKey(FormControl& list, FormKey key);
    void InsertText(FormControl& field, std::string_view text);
    void CopySelection(const FormControl& field) const;
    void Paste(FormControl& field);
    void EraseSelection(FormControl& field);
    void PlaceCaret(FormControl& field, size_t caret, bool extend);
    size_t OffsetAt(const FormControl& field, int x, int y) const;
    size_t OffsetInLine(const FormControl& field, const std::pair<size_t, size_t>& range, int x) const;
    int LineOf(const std::vector<std::pair<size_t, size_t>>& lines, size_t offset) const;
    // The bytes of the character at `at` of the control's text, and where
    // the character before `at` starts.
    static size_t CharLength(const FormControl& control, size_t at);
    static size_t PreviousChar(const FormControl& control, size_t at);
    void KeepCaretVisible(FormControl& field);
    void ScrollBy(FormControl& control, int lines);
    void SelectEntry(FormControl& list, int index);
    void Changed() { ++mRevision; }

    struct Timer {
        int id = 0;
        uint32_t period = 0;
        uint32_t next = 0;
        bool started = false;
    };

    std::string mTitle;
    int mWidth = 0;
    int mHeight = 0;
    int mX = 0;
    int mY = 0;
    bool mRelative = false;
    std::vector<FormControl> mControls;
    int mFocus = 0;
    int mPressed = 0;  // the button the mouse went down on
    FormMetrics* mMetrics = nullptr;
    std::vector<Timer> mTimers;
    bool mDone = false;
    int mResult = 0;
    uint64_t mRevision = 0;
};

// The window moved into the area, and cut to it where it is larger, so that
// no part of it (its buttons least of all) lies off the screen.
RectI FitInto(RectI window, RectI area);

// --- boxes too large for the system's box ------------------------------------------

struct BoxButton;

// Whether a box with this text, as the system draws it (its whole text,
// every line at its length, never scrolled), fits the work area.
bool ButtonBoxFitsScreen(std::string_view text, RectI workArea);

// The text as the system's box can show it within the work area: whole
// where it fits; otherwise its first lines, each cut to the width, and a
// last line that counts the lines left out. For where no box of our own
// can be made (a process a fault stopped inside the display's driver).
std::string FitTextToSystemBox(std::string_view text, RectI workArea);

// A box of our own: the text in a bordered field as tall as its lines once
// wrapped (scrolling only where the work area has no room for them), the
// buttons in a row under it, the window with the window manager's frame
// (left, top, right and bottom extents) inside the work area and centred
// there. The window lays it out again with its own fonts and the frame it
// gets (onPlace). The form ends with the id of the button pressed; Enter
// presses the default button, Escape and the close box the escape button.
// What a window manager's frame is taken to be (left, top, right, bottom)
// where it does not say: a title bar above and a thin edge elsewhere.
constexpr RectI kGuessedWindowFrame{4, 32, 4, 4};

FormModel MakeButtonBoxForm(std::string_view text, std::string_view caption, const BoxButton* buttons, size_t count,
                            RectI workArea, RectI frame = kGuessedWindowFrame);

// Shows the form in a window of its own until it is done. False when the
// back end has no windows (headless: at once, the form untouched) or none
// could be made (the form perhaps laid out again, never ended); the caller
// then answers as it would headless.
bool RunFormWindow(FormModel& form);
// Whether RunFormWindow can show a window in this process.
bool FormWindowsAvailable();

} // namespace plat

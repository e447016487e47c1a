// The window kit's forms driven by events alone, with no window behind them:
// what a player's keys and clicks do to fields, lists, buttons and focus,
// the timers, and the playback prompts built on them.
#include <gtest/gtest.h>

#include "platform/window/FormWindow.h"

#include <string>
#include <vector>

#include "platform/Backend.h"
#include "platform/window/MessageBox.h"
#include "platform/window/PromptBox.h"

namespace {

using plat::FormControl;
using plat::FormControlKind;
using plat::FormKey;
using plat::FormModel;
using plat::FormRect;

// The ids start at 1 because 0 has a meaning of its own in these tests: FocusId() gives 0 when no
// control has the keyboard, and Result() gives 0 when a form without a cancel button is closed.
enum : int { kField = 1, kNotes = 2, kList = 3, kOk = 4, kCancel = 5, kOff = 6, kLabel = 7 };

// A label, a one-line field, a multi-line field, a list and three buttons
// (the middle one disabled). With the fixed metrics a character is 8 x 16.
FormModel SampleForm()
{
    // The order of the Add calls matters: Tab goes through the controls in the order they were
    // added, which the focus test spells out id by id. A control added or moved here changes that
    // expected list.
    FormModel form("Sample", 400, 300);
    form.Add(MakeFormControl(FormControlKind::Text, kLabel, FormRect(0, 0, 400, 20), "Say something"));
    form.Add(MakeFormControl(FormControlKind::Edit, kField, FormRect(10, 20, 200, 20), "start"));
    FormControl notes = MakeFormControl(FormControlKind::Edit, kNotes, FormRect(10, 50, 200, 100));
    notes.multiLine = true;
    form.Add(notes);
    FormControl list = MakeFormControl(FormControlKind::List, kList, FormRect(220, 20, 170, 64));  // four rows of 16
    for (int i = 0; i < 10; ++i)
        list.lines.push_back("line " + std::to_string(i));
    form.Add(list);
    FormControl ok = MakeFormControl(FormControlKind::Button, kOk, FormRect(10, 260, 80, 24), "Ok");
    ok.isDefault = true;
    form.Add(ok);
    // A copied button brings its flags along, so each copy resets what must differ. "Off" drops
    // isDefault, which leaves "Ok" as the one default button; "Cancel" is copied from "Off" and so
    // has to be enabled again.
    FormControl off = ok;
    off.id = kOff;
    off.rect = FormRect(100, 260, 80, 24);
    off.text = "Off";
    off.isDefault = false;
    off.enabled = false;
    form.Add(off);
    FormControl cancel = off;
    cancel.id = kCancel;
    cancel.rect = FormRect(190, 260, 80, 24);
    cancel.text = "Cancel";
    cancel.enabled = true;
    cancel.isCancel = true;
    form.Add(cancel);
    // Tests that start typing at once rely on this focus, with the caret at 5, behind "start".
    form.SetFocus(kField);
    return form;
}

// --- fields ---------------------------------------------------------------------------

struct Step {
    // This pointer decides which kind of step it is: when it is set, the loop types the text and
    // ignores key and shift.
    const char* typed;  // typed text, or null for the key
    FormKey key;
    bool shift;
};

// Tab is a filler for the unused key here and is not pressed, since the loop looks at typed first.
Step Type(const char* text) { return {text, FormKey::Tab, false}; }
Step Press(FormKey key, bool shift = false) { return {nullptr, key, shift}; }

// Each case starts from a fresh sample form whose field holds "start", plays its steps and
// compares the text and the caret. The selection itself is not compared, so the cases that
// collapse one type a character afterwards to show where the caret went.
TEST(FormFields, TypingAndEditingKeys)
{
    struct Case {
        const char* name;
        bool selectAll;
        std::vector<Step> steps;
        const char* text;
        // An offset in bytes, not characters: the typed byte E9 is kept as two UTF-8 bytes, so the
        // caret goes from 5 to 7.
        size_t caret;
    };
    // Two of the traces: for "staXrYt" the caret goes from 5 left to 3, X makes it 4, right steps
    // over "r" to 5 and Y ends at 6. For "staar" the shifted keys select "rt" from 5 back to 3,
    // and "ar" takes its place, ending at 5.
    const Case cases[] = {
        {"typing goes at the caret", false, {Type("ed")}, "started", 7},
        {"typing replaces a selection", true, {Type("1:30")}, "1:30", 4},
        {"backspace takes the character before", false, {Press(FormKey::Backspace), Press(FormKey::Backspace)}, "sta", 3},
        {"backspace takes a selection", true, {Press(FormKey::Backspace)}, "", 0},
        {"delete takes the character after", false, {Press(FormKey::Home), Press(FormKey::Delete)}, "tart", 0},
        {"delete at the end does nothing", false, {Press(FormKey::Delete)}, "start", 5},
        {"left and right move the caret", false,
         {Press(FormKey::Left), Press(FormKey::Left), Type("X"), Press(FormKey::Right), Type("Y")}, "staXrYt", 6},
        {"left collapses a selection to its start", true, {Press(FormKey::Left), Type("<")}, "<start", 1},
        {"right collapses a selection to its end", true, {Press(FormKey::Right), Type(">")}, "start>", 6},
        {"home and end", false, {Press(FormKey::Home), Type("["), Press(FormKey::End), Type("]")}, "[start]", 7},
        {"shift extends a selection", false,
         {Press(FormKey::Left, true), Press(FormKey::Left, true), Type("ar")}, "staar", 5},
        {"control characters are no text", false, {Type("\t\x7f\x01")}, "start", 5},
        {"enter in one line is no text", false, {Press(FormKey::Enter)}, "start", 5},
        {"a byte of Windows-1252 is text, kept as UTF-8", false, {Type("\xe9")}, "start\xc3\xa9", 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormModel form = SampleForm();
        form.onButton = [](FormModel&, int) {};  // the default button must not end it
        if (c.selectAll)
            form.SelectAll(kField);
        for (const Step& step : c.steps) {
            if (step.typed != nullptr)
                form.TypeText(step.typed);
            else
                form.PressKey(step.key, step.shift);
        }
        const FormControl* field = form.Find(kField);
        EXPECT_EQ(field->text, c.text);
        EXPECT_EQ(field->caret, c.caret);
    }
}

// Text over the limit is cut, not refused as a whole: of "abcdef" the first four characters go in.
// Backspace then makes room for one more, so of "xyz" the "x" is taken and the rest dropped.
TEST(FormFields, AFieldTakesNoMoreThanItsLimit)
{
    FormModel form("Limit", 100, 40);
    FormControl field = MakeFormControl(FormControlKind::Edit, kField, FormRect(0, 0, 100, 20));
    field.maxLength = 4;
    form.Add(field);
    form.SetFocus(kField);
    form.TypeText("abcdef");
    EXPECT_EQ(form.Text(kField), "abcd");
    form.PressKey(FormKey::Backspace);
    form.TypeText("xyz");
    EXPECT_EQ(form.Text(kField), "abcx");
}

TEST(FormFields, EnterInAMultiLineFieldBreaksTheLineAndUpDownFollowColumns)
{
    FormModel form = SampleForm();
    form.SetFocus(kNotes);
    form.TypeText("first");
    form.PressKey(FormKey::Enter);
    form.TypeText("second line");
    // The sample form has a default button and no onButton handler, so an Enter that reached "Ok"
    // would have ended the form. In a multi-line field the key belongs to the text instead.
    EXPECT_FALSE(form.Done());
    EXPECT_EQ(form.Text(kNotes), "first\nsecond line");
    // Up from column 11 lands at the end of the shorter line above.
    form.PressKey(FormKey::Up);
    // The first line covers offsets 0 to 5, its line feed is at 5 and the second line starts at 6.
    // Column 11 is cut to the 5 columns of "first".
    EXPECT_EQ(form.Find(kNotes)->caret, 5u);
    form.PressKey(FormKey::Home);
    form.PressKey(FormKey::Right);
    form.PressKey(FormKey::Right);
    form.PressKey(FormKey::Down);
    // Home and two steps right put the caret at column 2 of the first line, and Down keeps the
    // column: 6 + 2 = 8.
    EXPECT_EQ(form.Find(kNotes)->caret, 8u);  // column 2 of "second line"
    form.PressKey(FormKey::End);
    EXPECT_EQ(form.Find(kNotes)->caret, form.Text(kNotes).size());
}

TEST(FormFields, LongTextWrapsAtWordsAndScrollsToTheCaret)
{
    FormModel form = SampleForm();
    form.SetFocus(kNotes);
    // The inner width is 200 - 3 = 197 pixels: 24 characters of 8.
    const FormControl& notes = *form.Find(kNotes);
    form.TypeText("aaaa bbbb cccc dddd eeee ffff");
    // Lines() gives a pair of offsets into the text for each shown line, from the first byte to
    // one past the last, so second minus first is the length for substr.
    auto lines = form.Lines(notes);
    ASSERT_EQ(lines.size(), 2u);
    // The break comes after a space, which stays on the upper line. "eeee" would end exactly at
    // character 24, but the space behind it would be the 25th, so the line ends after 20
    // characters and the word moves down whole.
    EXPECT_EQ(form.Text(kNotes).substr(lines[0].first, lines[0].second - lines[0].first), "aaaa bbbb cccc dddd ");
    EXPECT_EQ(form.Text(kNotes).substr(lines[1].first), "eeee ffff");
    // A word longer than the line is cut inside.
    form.SetText(kNotes, std::string(30, 'x'));
    lines = form.Lines(notes);
    ASSERT_EQ(lines.size(), 2u);
    // With no space to break at, the first line takes the full 24 characters and the other 6 go to
    // the second.
    EXPECT_EQ(lines[0].second, 24u);
    // A report written with CR LF line ends breaks there and shows no CR.
    form.SetText(kNotes, "one\r\ntwo\r\n\r\nthree");
    lines = form.Lines(notes);
    ASSERT_EQ(lines.size(), 4u);
    const std::string crlf = form.Text(kNotes);
    EXPECT_EQ(crlf.substr(lines[0].first, lines[0].second - lines[0].first), "one");
    EXPECT_EQ(crlf.substr(lines[1].first, lines[1].second - lines[1].first), "two");
    // The empty line between the two line ends still counts as a line: its pair has equal ends,
    // and "three" comes fourth, not third.
    EXPECT_EQ(lines[2].first, lines[2].second);
    EXPECT_EQ(crlf.substr(lines[3].first), "three");
    // Six lines of 16 pixels show in 100; the caret's line stays in view.
    form.SetText(kNotes, "");
    form.TypeText("x");
    // One "x" and eleven rounds of Enter and "x" make twelve lines, numbered 0 to 11, with the
    // caret on the last.
    for (int i = 0; i < 11; ++i) {
        form.PressKey(FormKey::Enter);
        form.TypeText("x");
    }
    EXPECT_EQ(form.VisibleLines(notes), 6);
    EXPECT_EQ(notes.topLine, 6);
    form.PressKey(FormKey::PageUp);
    form.PressKey(FormKey::PageUp);
    EXPECT_EQ(notes.topLine, 0);
    EXPECT_EQ(notes.caret, 1u);
}

TEST(FormFields, AClickPlacesTheCaret)
{
    FormModel form = SampleForm();
    // Selecting everything first lets the click show that it drops a selection too: caret and
    // anchor must both end at 2.
    form.SelectAll(kField);
    // The text starts 2 pixels in from the field's left edge at 10.
    form.MouseDown(12 + 8 * 2 + 1, 25, false);
    form.MouseUp(12 + 8 * 2 + 1, 25);
    const FormControl* field = form.Find(kField);
    EXPECT_EQ(field->caret, 2u);
    EXPECT_EQ(field->anchor, 2u);
    // The caret goes to the nearer edge of the character hit. "a" covers 8 pixels from x = 28: the
    // click at 29 was in its left half and gave offset 2, this one at 33 is in the right half and
    // gives 3.
    form.MouseDown(12 + 8 * 2 + 5, 25, false);  // past the middle of 'a'
    EXPECT_EQ(field->caret, 3u);
}

// --- focus ------------------------------------------------------------------------------

TEST(FormFocus, TabGoesRoundTheEnabledFieldsListsAndButtons)
{
    FormModel form = SampleForm();
    std::vector<int> order;
    for (int i = 0; i < 6; ++i) {
        form.PressKey(FormKey::Tab);
        order.push_back(form.FocusId());
    }
    // Focus starts on the one-line field, so the first Tab goes to the notes. The sixth shows the
    // wrap: after "Cancel" comes the first field again, with the label and the disabled button
    // passed over both times.
    EXPECT_EQ(order, (std::vector<int>{kNotes, kList, kOk, kCancel, kField, kNotes}));
    // Shift+Tab goes the other way and wraps as well: from the notes to the one-line field, then
    // over the label to "Cancel" at the end.
    form.PressKey(FormKey::Tab, true);
    form.PressKey(FormKey::Tab, true);
    EXPECT_EQ(form.FocusId(), kCancel);
    // A label and a disabled button never take it.
    form.SetFocus(kLabel);
    // A refused SetFocus does not leave the focus where it was: "Cancel" had it before this call,
    // and now no control has.
    EXPECT_EQ(form.FocusId(), 0);
    form.SetFocus(kOff);
    EXPECT_EQ(form.FocusId(), 0);
    // A click gives it.
    form.MouseDown(230, 30, false);
    EXPECT_EQ(form.FocusId(), kList);
}

// --- buttons ------------------------------------------------------------------------------

TEST(FormButtons, DefaultCancelAndClicks)
{
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // form it acts on.
        void (*act)(FormModel&);
        bool done;
        int result;
    };
    const Case cases[] = {
        {"enter in a one-line field presses the default", [](FormModel& f) { f.PressKey(FormKey::Enter); }, true, kOk},
        {"escape presses the cancel button", [](FormModel& f) { f.PressKey(FormKey::Escape); }, true, kCancel},
        {"the close box answers as cancel", [](FormModel& f) { f.CloseBox(); }, true, kCancel},
        {"a click on a button presses it",
         [](FormModel& f) {
             f.MouseDown(200, 270, false);
             f.MouseUp(200, 270);
         },
         true, kCancel},
        {"a release off the button does not",
         [](FormModel& f) {
             f.MouseDown(200, 270, false);
             // The button is pressed on the release, not on the mouse going down. This point is
             // below the field and above the buttons, so the press started on "Cancel" is given up
             // and the form stays open.
             f.MouseUp(200, 200);
         },
         false, 0},
        {"a disabled button does nothing",
         [](FormModel& f) {
             f.MouseDown(120, 270, false);
             f.MouseUp(120, 270);
         },
         false, 0},
        {"enter on a focused button presses that one",
         [](FormModel& f) {
             // "Ok" is still the default button here, so the answer kCancel shows that a focused
             // button comes before the default one.
             f.SetFocus(kCancel);
             f.PressKey(FormKey::Enter);
         },
         true, kCancel},
        {"space on a focused button presses it",
         [](FormModel& f) {
             f.SetFocus(kOk);
             f.PressKey(FormKey::Space);
         },
         true, kOk},
        {"space in a field is only text", [](FormModel& f) { f.PressKey(FormKey::Space); }, false, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FormModel form = SampleForm();
        c.act(form);
        EXPECT_EQ(form.Done(), c.done);
        // The result is compared once the form has ended; the zeros in the cases that stay open
        // are fillers and are not checked.
        if (c.done) {
            EXPECT_EQ(form.Result(), c.result);
        }
    }
}

TEST(FormButtons, HandlersDecideWhatButtonsAndTheCloseBoxDo)
{
    FormModel form = SampleForm();
    std::vector<int> pressed;
    int closes = 0;
    // With a handler set, a press reports the button's id and no longer ends the form. It stays
    // open until something calls End().
    form.onButton = [&](FormModel&, int id) { pressed.push_back(id); };
    form.onClose = [&](FormModel&) { ++closes; };
    form.PressKey(FormKey::Enter);
    form.PressKey(FormKey::Escape);
    form.CloseBox();
    EXPECT_FALSE(form.Done());
    // Escape went through the cancel button, but the close box went to onClose alone: it added no
    // second kCancel here, though without that handler it answers as cancel.
    EXPECT_EQ(pressed, (std::vector<int>{kOk, kCancel}));
    EXPECT_EQ(closes, 1);
    // Without a cancel button, escape is the close box.
    FormModel bare("Bare", 100, 100);
    bare.PressKey(FormKey::Escape);
    EXPECT_TRUE(bare.Done());
    EXPECT_EQ(bare.Result(), 0);
}

// --- lists ------------------------------------------------------------------------------

TEST(FormLists, ClicksKeysAndTheWheel)
{
    FormModel form = SampleForm();
    const FormControl& list = *form.Find(kList);
    // The rows start at the list's top edge, 20: y = 55 is 35 pixels down, in the third row, whose
    // index is 2.
    form.MouseDown(230, 20 + 16 * 2 + 3, false);  // the third row
    EXPECT_EQ(list.selected, 2);
    EXPECT_FALSE(form.Done());
    form.PressKey(FormKey::Down);
    form.PressKey(FormKey::Down);
    EXPECT_EQ(list.selected, 4);
    EXPECT_EQ(list.topLine, 1);  // four rows show: the selection stays in view
    form.PressKey(FormKey::End);
    EXPECT_EQ(list.selected, 9);
    // The last page of ten lines in four rows starts at 10 - 4 = 6.
    EXPECT_EQ(list.topLine, 6);
    form.PressKey(FormKey::PageUp);
    // A page is one row less than the four shown, so the selection moves from 9 to 6.
    EXPECT_EQ(list.selected, 6);
    form.PressKey(FormKey::Home);
    EXPECT_EQ(list.selected, 0);
    EXPECT_EQ(list.topLine, 0);
    form.MouseWheel(230, 30, -1);
    EXPECT_EQ(list.topLine, 3);
    form.MouseWheel(230, 30, -5);
    EXPECT_EQ(list.topLine, 6);  // no further than the last page
    // A click below the last line selects nothing new.
    FormModel few("Few", 200, 200);
    // The copy brings the scroll position and selection of the used list along, so both are reset;
    // -1 is no selection.
    FormControl shortList = list;
    shortList.lines = {"only"};
    shortList.topLine = 0;
    shortList.selected = -1;
    few.Add(shortList);
    // Sent as a double click on the empty fourth row, so that it could both select and pick if the
    // row were not checked against the number of lines.
    few.MouseDown(230, 20 + 16 * 3, true);
    EXPECT_EQ(few.Find(kList)->selected, -1);
    EXPECT_FALSE(few.Done());
}

TEST(FormLists, ADoubleClickOrEnterPicks)
{
    FormModel form = SampleForm();
    form.MouseDown(230, 20 + 16 + 1, false);
    form.MouseUp(230, 20 + 16 + 1);
    form.MouseDown(230, 20 + 16 + 1, true);
    EXPECT_TRUE(form.Done());
    // With no onPick handler, a pick ends the form with the list's own id as the result; which
    // line it was is read from selected.
    EXPECT_EQ(form.Result(), kList);
    EXPECT_EQ(form.Find(kList)->selected, 1);

    FormModel keyed = SampleForm();
    std::vector<int> picks;
    keyed.onPick = [&](FormModel& f, int id, int index) {
        EXPECT_EQ(id, kList);
        picks.push_back(index);
        f.End(100 + index);
    };
    keyed.SetFocus(kList);
    // The form has a default button, yet Enter does not fall through to it while the list has the
    // keyboard, so the form must still be open.
    keyed.PressKey(FormKey::Enter);  // nothing selected yet: no pick
    EXPECT_FALSE(keyed.Done());
    keyed.PressKey(FormKey::Down);
    keyed.PressKey(FormKey::Down);
    keyed.PressKey(FormKey::Enter);
    EXPECT_EQ(picks, std::vector<int>{1});
    EXPECT_EQ(keyed.Result(), 101);
}

// --- timers ------------------------------------------------------------------------------

TEST(FormTimers, FireOnTimeAcrossTheClocksWrap)
{
    FormModel form("Timers", 100, 100);
    std::vector<std::pair<int, uint32_t>> fired;
    // The clock starts 256 short of the 32-bit wrap, and the later step of 1000 crosses it.
    // Comparing due times directly with < would go wrong there.
    uint32_t now = 0xFFFFFF00u;
    form.onTimer = [&](FormModel&, int id) { fired.emplace_back(id, now); };
    form.SetTimer(0, 20);
    form.SetTimer(1, 1000);
    // SetTimer is given no time, so the first RunTimers call starts the periods at its own now.
    // The return value is the wait until the next timer is due, or -1 when none is left.
    EXPECT_EQ(form.RunTimers(now), 20);
    now += 19;
    EXPECT_EQ(form.RunTimers(now), 1);
    EXPECT_TRUE(fired.empty());
    now += 1;
    EXPECT_EQ(form.RunTimers(now), 20);
    ASSERT_EQ(fired.size(), 1u);
    EXPECT_EQ(fired[0].first, 0);
    // A late tick fires once, not once for every period it missed.
    fired.clear();
    // This is 1020 after the start. Timer 0 has missed many of its periods of 20 and timer 1 is 20
    // late, but each must fire once.
    now += 1000;
    form.RunTimers(now);
    EXPECT_EQ(fired, (std::vector<std::pair<int, uint32_t>>{{0, now}, {1, now}}));
    form.KillTimer(0);
    // Timer 1 keeps to its own beat: the next due time is the last due time plus the period, 2000
    // after the start, so 2000 - 1020 = 980 remain. Counting from the late tick would give 1000.
    EXPECT_EQ(form.RunTimers(now), 980);  // due at the start's 2000
    form.KillTimer(1);
    EXPECT_EQ(form.RunTimers(now), -1);
}

TEST(FormWindowsHeadless, NoWindowIsEverShown)
{
    plat::SetBackend(&plat::kHeadlessBackend);
    FormModel form = SampleForm();
    EXPECT_FALSE(plat::FormWindowsAvailable());
    EXPECT_FALSE(plat::RunFormWindow(form));
    // A form that could not be shown is left unfinished, so a caller can tell it from one the
    // player answered.
    EXPECT_FALSE(form.Done());
    // The backend is shared by the whole program, so it is put back for the tests that run after
    // this one.
    plat::SetBackend(nullptr);
}

// --- the playback prompts ---------------------------------------------------------------------

// --- windows on the screen --------------------------------------------------------

bool Inside(plat::RectI r, plat::RectI area)
{
    // Touching edges count as inside, which a window placed exactly against the work area needs.
    return r.left >= area.left && r.top >= area.top && r.right <= area.right && r.bottom <= area.bottom;
}

// Moving comes before cutting: a window that fits keeps its size. The one at 900,700 is 400 by
// 300, so its left becomes 1024 - 400 = 624 and its top 768 - 300 = 468. A side longer than the
// area is cut to the area's, while the other side is still just moved.
TEST(FormPlacement, AWindowIsMovedOntoTheWorkAreaAndCutToIt)
{
    const plat::RectI area{0, 24, 1024, 768};
    struct Case {
        const char* what;
        plat::RectI window, placed;
    } cases[] = {
        {"inside", {64, 64, 464, 364}, {64, 64, 464, 364}},
        {"above and left", {-50, -132, 350, 168}, {0, 24, 400, 324}},
        {"past the right and the bottom", {900, 700, 1300, 1000}, {624, 468, 1024, 768}},
        {"taller than the screen", {22, -132, 1002, 1033}, {22, 24, 1002, 768}},
        {"larger both ways", {-10, -10, 3000, 3000}, {0, 24, 1024, 768}},
    };
    for (const Case& c : cases) {
        const plat::RectI placed = plat::FitInto(c.window, area);
        EXPECT_EQ(placed.left, c.placed.left) << c.what;
        EXPECT_EQ(placed.top, c.placed.top) << c.what;
        EXPECT_EQ(placed.right, c.placed.right) << c.what;
        EXPECT_EQ(placed.bottom, c.placed.bottom) << c.what;
    }
}

// A crash report of 100 long lines came up in a box 1165 pixels tall on a
// 768-pixel screen, its buttons off it. Such a text goes in a box of our own
// that fits the work area and scrolls the text.
TEST(FormPlacement, ABoxTooLargeForTheScreenScrollsItsTextWithItsButtonsOnScreen)
{
    std::string report = "An unexpected error has occured!\n\n";
    for (int i = 0; i < 100; ++i)
        report += "00007F3A12345678 Zest::SomeRatherLongFunctionName(int, std::string const&)+0x1F  line " +
                  std::to_string(i) + "\n";
    // "Close Now" is the default and the cancel button at once, which is why both Enter and the
    // close box must answer 3 below.
    const std::vector<plat::BoxButton> buttons = {{1, "Send Report", false, false},
                                                  {2, "Copy Report", false, false},
                                                  {3, "Close Now", true, true}};
    EXPECT_TRUE(plat::ButtonBoxFitsScreen("Could not write profile.dat.", {0, 0, 1024, 768}));
    EXPECT_TRUE(plat::ButtonBoxFitsScreen(std::string(10, 'x') + "\nsecond line\n", {0, 0, 800, 600}));
    // Some areas do not start at 0,0 and one lies wholly to the right, starting at x = 1920, so a
    // placement that used just the width and height would fail. The smallest, 320 by 240, leaves
    // little room for text and three buttons.
    for (const plat::RectI area : {plat::RectI{0, 0, 1024, 768}, plat::RectI{0, 28, 1366, 768},
                                   plat::RectI{1920, 0, 2560, 480}, plat::RectI{0, 0, 320, 240}}) {
        SCOPED_TRACE(testing::Message() << area.left << "," << area.top << " " << area.right << "," << area.bottom);
        EXPECT_FALSE(plat::ButtonBoxFitsScreen(report, area));
        FormModel form = plat::MakeButtonBoxForm(report, "Fatal Error!", buttons.data(), buttons.size(), area);
        EXPECT_EQ(form.Title(), "Fatal Error!");
        // The window with its frame (a title bar of 32 and an edge of 4)
        // on the work area.
        const plat::RectI client{form.X(), form.Y(), form.X() + form.ClientWidth(), form.Y() + form.ClientHeight()};
        EXPECT_TRUE(Inside({client.left - 4, client.top - 32, client.right + 4, client.bottom + 4}, area));
        // The text comes first and the buttons follow in the order given, so button i is control i
        // + 1 in the loop below.
        ASSERT_EQ(form.Controls().size(), 4u);
        const FormControl& text = form.Controls()[0];
        EXPECT_EQ(text.kind, FormControlKind::Text);
        EXPECT_EQ(text.text, report);
        EXPECT_TRUE(text.scrollBar);
        // More lines than fit, otherwise the scroll bar and the wheel would have nothing to do.
        EXPECT_GT(form.LineCount(text), form.VisibleLines(text));
        const plat::RectI whole{0, 0, form.ClientWidth(), form.ClientHeight()};
        EXPECT_TRUE(Inside(text.rect, whole));
        for (size_t i = 0; i < buttons.size(); ++i) {
            const FormControl& button = form.Controls()[i + 1];
            EXPECT_EQ(button.kind, FormControlKind::Button);
            EXPECT_EQ(button.id, buttons[i].id);
            EXPECT_EQ(button.text, buttons[i].text);
            EXPECT_TRUE(Inside(button.rect, whole)) << button.text;
            EXPECT_GE(button.rect.top, text.rect.bottom) << button.text;
        }
        // The wheel scrolls the text; Enter presses the default button.
        FormModel scrolled = form;
        // These events go to a copy, because Enter ends it. The original must still be open for
        // the close box check at the end.
        scrolled.MouseWheel(text.rect.left + 10, text.rect.top + 10, -2);
        EXPECT_GT(scrolled.Controls()[0].topLine, 0);
        scrolled.PressKey(FormKey::Enter);
        EXPECT_TRUE(scrolled.Done());
        EXPECT_EQ(scrolled.Result(), 3);
        form.CloseBox();
        EXPECT_EQ(form.Result(), 3);
    }
}

TEST(PromptForms, DialogUnitsOfTheEightPointFont)
{
    // Across, a unit is 6/4 pixels and down it is 13/8, rounded to the nearest: 200 gives 300 and
    // 325, 50 down gives 81.25 and so 81, 5 across gives 7.5 and so 8.
    EXPECT_EQ(plat::DialogUnitsToPixelsX(200), 300);
    EXPECT_EQ(plat::DialogUnitsToPixelsY(200), 325);
    EXPECT_EQ(plat::DialogUnitsToPixelsY(50), 81);
    EXPECT_EQ(plat::DialogUnitsToPixelsX(5), 8);
    FormModel list = plat::MakeListPromptForm("Marker List", {"a"});
    EXPECT_EQ(list.Title(), "Marker List");
    EXPECT_EQ(list.ClientWidth(), 300);
    EXPECT_EQ(list.ClientHeight(), 325);
    EXPECT_TRUE(list.RelativeToOwner());
    EXPECT_EQ(list.X(), 15);
    EXPECT_EQ(list.Y(), 16);
    // The list fills the client area less 10 on each side.
    const plat::RectI r = list.Find(plat::kPromptControlId)->rect;
    // This margin is in pixels, not dialog units: 300 - 10 = 290 and 325 - 10 = 315.
    EXPECT_EQ(r.left, 10);
    EXPECT_EQ(r.top, 10);
    EXPECT_EQ(r.right, 290);
    EXPECT_EQ(r.bottom, 315);
    FormModel text = plat::MakeTextPromptForm("Jump To Time", "");
    EXPECT_EQ(text.ClientWidth(), 300);
    EXPECT_EQ(text.ClientHeight(), 81);
    EXPECT_EQ(text.Find(plat::kPromptOk)->rect.left, 45);
    EXPECT_EQ(text.Find(plat::kPromptCancel)->rect.left, 150);
    EXPECT_LE(text.Find(plat::kPromptOk)->rect.bottom, 81);
}

TEST(PromptForms, TheListPromptAnswersThePickedLineOrNone)
{
    const std::vector<std::string> lines{"start (00:01:00)", "boss (00:00:10)"};
    FormModel picked = plat::MakeListPromptForm("Marker List", lines);
    const plat::RectI r = picked.Find(plat::kPromptControlId)->rect;
    // Two pixels into the second line: past the border and one row of 16. Hence the answer 1, as
    // lines count from 0.
    const int row = r.top + plat::kFormBorder + 16 + 2;
    picked.MouseDown(r.left + 20, row, false);
    picked.MouseUp(r.left + 20, row);
    picked.MouseDown(r.left + 20, row, true);
    EXPECT_EQ(plat::ListPromptAnswer(picked), 1);

    FormModel keyed = plat::MakeListPromptForm("Marker List", lines);
    keyed.PressKey(FormKey::Down);
    keyed.PressKey(FormKey::Enter);
    EXPECT_EQ(plat::ListPromptAnswer(keyed), 0);

    FormModel closed = plat::MakeListPromptForm("Marker List", lines);
    closed.PressKey(FormKey::Down);
    closed.CloseBox();
    // A line was selected, but the answer goes by how the form ended, not by the selection:
    // closing without a pick gives -1.
    EXPECT_EQ(plat::ListPromptAnswer(closed), -1);
    FormModel escaped = plat::MakeListPromptForm("Marker List", lines);
    escaped.PressKey(FormKey::Escape);
    EXPECT_EQ(plat::ListPromptAnswer(escaped), -1);
}

TEST(PromptForms, TheTextPromptStartsAllSelectedAndAnswersOk)
{
    FormModel typed = plat::MakeTextPromptForm("Jump To Time", "4:00");
    EXPECT_EQ(typed.FocusId(), plat::kPromptControlId);
    // The first typed text replaces the selected "4:00"; the second goes in at the caret, since
    // the selection is gone by then, and completes "1:30".
    typed.TypeText("1:3");
    typed.TypeText("0");
    typed.PressKey(FormKey::Enter);
    std::string text = "4:00";
    EXPECT_TRUE(plat::TextPromptAnswer(typed, text));
    EXPECT_EQ(text, "1:30");

    FormModel cancelled = plat::MakeTextPromptForm("Jump To Time", "4:00");
    cancelled.TypeText("9");
    cancelled.PressKey(FormKey::Escape);
    // Set back because the first answer changed it. A cancelled prompt must return false and leave
    // the caller's text as it was, not hand over the "9".
    text = "4:00";
    EXPECT_FALSE(plat::TextPromptAnswer(cancelled, text));
    EXPECT_EQ(text, "4:00");

    FormModel closed = plat::MakeTextPromptForm("Jump To Time", "4:00");
    closed.CloseBox();
    EXPECT_FALSE(plat::TextPromptAnswer(closed, text));

    // "Ok" clicked, the start text kept.
    FormModel clicked = plat::MakeTextPromptForm("Jump To Time", "2:00");
    const plat::RectI ok = clicked.Find(plat::kPromptOk)->rect;
    clicked.MouseDown(ok.left + 5, ok.top + 5, false);
    clicked.MouseUp(ok.left + 5, ok.top + 5);
    // The text still holds "4:00" from above, so "2:00" shows that "Ok" writes the field's text
    // even when nothing was typed.
    EXPECT_TRUE(plat::TextPromptAnswer(clicked, text));
    EXPECT_EQ(text, "2:00");
}

TEST(PromptForms, HeadlessPromptsStillTakeTheirScriptedAnswers)
{
    plat::SetBackend(&plat::kHeadlessBackend);
    plat::SetPromptsQuiet(true);
    // Scripted answers are queued beforehand, and each prompt takes one of its own kind.
    plat::PushScriptedText("0:42");
    plat::PushScriptedListChoice(1);
    std::string text = "start";
    EXPECT_TRUE(plat::ShowTextPrompt("Jump To Time", text));
    EXPECT_EQ(text, "0:42");
    EXPECT_EQ(plat::ShowListPrompt("Marker List", {"a", "b"}), 1);
    // The one queued choice was used up by the call before, so this prompt answers -1, the same as
    // a list closed without a pick.
    EXPECT_EQ(plat::ShowListPrompt("Marker List", {"a", "b"}), -1);
    // The queue, the quiet setting and the backend outlive this test, so all three are reset; a
    // left-over answer would go to the next prompt asked.
    plat::ClearScriptedPrompts();
    plat::SetPromptsQuiet(false);
    plat::SetBackend(nullptr);
}

} // namespace

// The form's own behaviour: focus, editing, list selection, buttons and
// timers, all from the events it is fed. Nothing here draws or waits.
#include "platform/window/FormWindow.h"

#include <algorithm>

#include "platform/Backend.h"
#include "platform/SystemFont.h"
#include "platform/system/Thread.h"
#include "platform/window/Clipboard.h"

namespace plat {

namespace {

// Character cell used while no metrics are set, so wrapping and caret moves work without a font.
constexpr int kFixedCharWidth = 8;
constexpr int kFixedLineHeight = 16;
constexpr int kWheelLines = 3;

// Right and bottom edges are outside: a rectangle from 10 to 20 holds x 10 to 19, so controls that
// touch never share a pixel.
bool PointInside(const RectI& r, int x, int y)
{
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
}

// Steps by the decoded length, so a two-byte character counts once; field limits are kept in
// characters, while carets are byte offsets.
size_t FormCharCount(std::string_view text)
{
    size_t count = 0;
    size_t length = 0;
    for (size_t at = 0; at < text.size(); at += length, ++count)
        DecodeTextChar(text, at, length);
    return count;
}

// The bytes of the text's first `count` characters.
size_t FormCharsPrefix(std::string_view text, size_t count)
{
    // Stops at the end of the text, so a count larger than the text gives its full size. The
    // offset falls between characters, which lets callers cut there.
    size_t at = 0;
    size_t length = 0;
    for (size_t i = 0; i < count && at < text.size(); ++i, at += length)
        DecodeTextChar(text, at, length);
    return at;
}

// Typed or pasted text as a field keeps it: its characters as UTF-8,
// without control characters (C0, delete and C1 alike: keys, not text); a
// multi-line field keeps its line breaks, CR LF and CR as a line feed.
std::string FormTypedText(std::string_view text, bool lineBreaks)
{
    std::string out;
    size_t length = 0;
    for (size_t at = 0; at < text.size(); at += length) {
        const uint32_t code = DecodeTextChar(text, at, length);
        if (lineBreaks && (code == '\n' || code == '\r')) {
            // Lengthening the step skips the LF of a CR LF pair, so "a\r\nb" becomes "a\nb".
            // Without lineBreaks, both bytes reach the test below and are dropped.
            if (code == '\r' && at + 1 < text.size() && text[at + 1] == '\n')
                ++length;
            out += '\n';
        } else if (code >= 0x20 && (code < 0x7F || code > 0x9F)) {
            out += Utf8FromText(text.substr(at, length));
        }
    }
    return out;
}

} // namespace

FormModel::FormModel(std::string title, int clientWidth, int clientHeight)
    : mTitle(std::move(title)), mWidth(clientWidth), mHeight(clientHeight)
{
}

void FormModel::SetClientSize(int clientWidth, int clientHeight)
{
    mWidth = clientWidth;
    mHeight = clientHeight;
    Changed();
}

void FormModel::SetPosition(int x, int y, bool relativeToOwner)
{
    mX = x;
    mY = y;
    mRelative = relativeToOwner;
}

void FormModel::Add(FormControl control)
{
    // The text is cut before the caret is set, since caret and anchor are byte offsets that must
    // stay within it.
    if (control.kind == FormControlKind::Edit) {
        control.text = Utf8FromText(control.text);
        control.text.resize(FormCharsPrefix(control.text, control.maxLength));
        control.caret = control.anchor = control.text.size();
    }
    mControls.push_back(std::move(control));
    Changed();
}

// The first control with the id wins. Focus and the pressed button use 0 for none, so a control
// that takes either needs another id.
FormControl* FormModel::Find(int id)
{
    for (FormControl& c : mControls) {
        if (c.id == id)
            return &c;
    }
    return nullptr;
}

const FormControl* FormModel::Find(int id) const
{
    return const_cast<FormModel*>(this)->Find(id);
}

void FormModel::SetText(int id, std::string text)
{
    FormControl* c = Find(id);
    if (c == nullptr)
        return;
    if (c->kind == FormControlKind::Edit) {
        text = Utf8FromText(text);
        text.resize(FormCharsPrefix(text, c->maxLength));
    }
    c->text = std::move(text);
    c->caret = c->anchor = c->text.size();
    // A field scrolls to its caret, now at the end. Others keep their place unless the new text is
    // too short for it: 10 lines with 4 visible allow a topLine of 6 at most.
    if (c->kind == FormControlKind::Edit)
        KeepCaretVisible(*c);
    else
        c->topLine = std::min(c->topLine, std::max(0, LineCount(*c) - VisibleLines(*c)));
    Changed();
}

std::string FormModel::Text(int id) const
{
    const FormControl* c = Find(id);
    return c != nullptr ? c->text : std::string();
}

void FormModel::SelectAll(int id)
{
    FormControl* c = Find(id);
    if (c == nullptr || c->kind != FormControlKind::Edit)
        return;
    c->anchor = 0;
    c->caret = c->text.size();
    KeepCaretVisible(*c);
    Changed();
}

void FormModel::SetEnabled(int id, bool enabled)
{
    FormControl* c = Find(id);
    if (c == nullptr)
        return;
    c->enabled = enabled;
    // Focus is dropped, not passed on, so keys cannot reach a disabled control.
    if (!enabled && mFocus == id)
        mFocus = 0;
    Changed();
}

bool FormModel::Focusable(const FormControl& control) const
{
    return control.enabled && control.kind != FormControlKind::Text;
}

void FormModel::SetFocus(int id)
{
    const FormControl* c = Find(id);
    mFocus = c != nullptr && Focusable(*c) ? id : 0;
    Changed();
}

void FormModel::SetMetrics(FormMetrics* metrics)
{
    // The pointer is only borrowed and must stay valid while set; null brings back the fixed cell.
    // Other widths move the caret and the wrapped lines, so each field's scroll is worked out
    // again.
    mMetrics = metrics;
    for (FormControl& c : mControls) {
        if (c.kind == FormControlKind::Edit)
            KeepCaretVisible(c);
    }
    Changed();
}

int FormModel::LineHeight(FormFont font) const
{
    int h = mMetrics != nullptr ? mMetrics->LineHeight(font) : kFixedLineHeight;
    // Callers divide by this height, so it must never be zero.
    return h > 0 ? h : kFixedLineHeight;
}

// Adds up single character widths, so a run is as wide as the sum of its parts. Lines and
// OffsetInLine count on that when they add one character at a time.
int FormModel::TextWidth(FormFont font, std::string_view text) const
{
    int width = 0;
    size_t length = 0;
    for (size_t at = 0; at < text.size(); at += length) {
        const uint32_t code = DecodeTextChar(text, at, length);
        width += mMetrics != nullptr ? mMetrics->CharWidth(font, code) : kFixedCharWidth;
    }
    return width;
}

size_t FormModel::CharLength(const FormControl& control, size_t at)
{
    size_t length = 1;
    DecodeTextChar(control.text, at, length);
    // A step of zero would hang the loops that walk by this length.
    return std::max<size_t>(length, 1);
}

size_t FormModel::PreviousChar(const FormControl& control, size_t at)
{
    // How a byte reads depends on the bytes before it: the characters are
    // found from the start.
    size_t start = 0;
    // For offset 3 in a text with a one-byte and then a two-byte character, the walk visits 0 and
    // 1, stops at 3 and returns 1. Offset 0 returns 0.
    for (size_t next = 0; next < at && next < control.text.size(); next += CharLength(control, next))
        start = next;
    return start;
}

RectI FormModel::Inner(const FormControl& control) const
{
    RectI r = control.rect;
    if (control.border) {
        r.left += kFormBorder;
        r.top += kFormBorder;
        r.right -= kFormBorder;
        r.bottom -= kFormBorder;
    }
    if (control.scrollBar)
        r.right -= kFormScrollBarWidth;
    // A little room between the edge and the text.
    if (control.kind == FormControlKind::Text || control.kind == FormControlKind::Edit) {
        r.left += 2;
        r.right -= 1;
    }
    // A control smaller than its margins gets an empty area, not a negative size.
    r.right = std::max(r.right, r.left);
    r.bottom = std::max(r.bottom, r.top);
    return r;
}

// Gives byte ranges into the text, one per shown line, and at least one even for empty text;
// callers index the result without checking. Line breaks and the CRs before them lie outside the
// ranges, while the space a line breaks after stays in it.
std::vector<std::pair<size_t, size_t>> FormModel::Lines(const FormControl& control) const
{
    std::vector<std::pair<size_t, size_t>> lines;
    const std::string& text = control.text;
    if (control.kind == FormControlKind::Edit && !control.multiLine) {
        lines.emplace_back(0, text.size());
        return lines;
    }
    const RectI inner = Inner(control);
    const int width = inner.right - inner.left;
    size_t start = 0;
    for (;;) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos)
            end = text.size();
        // A report written with CR LF line ends shows no CR.
        size_t shown = end;
        while (shown > start && text[shown - 1] == '\r')
            --shown;
        // The paragraph [start, shown), broken after the last space that
        // fits, or inside a word longer than the line.
        size_t lineStart = start;
        int lineWidth = 0;
        size_t lastSpace = std::string::npos;
        for (size_t i = start, length = 1; i < shown; i += length) {
            // Held to the paragraph, so a cut-off sequence at its end cannot reach into the line
            // break.
            length = std::min(CharLength(control, i), shown - i);
            int w = TextWidth(control.font, std::string_view(text).substr(i, length));
            // With room for 5 characters, "ab cde" overflows at the e: the last space is at 2, so
            // [0, 3) is emitted and the next line starts at 3. The i > lineStart test lets a
            // character wider than the line stand alone instead of putting an empty line before
            // it.
            if (lineWidth + w > width && i > lineStart) {
                size_t breakAt = lastSpace != std::string::npos ? lastSpace + 1 : i;
                lines.emplace_back(lineStart, breakAt);
                lineStart = breakAt;
                lastSpace = std::string::npos;
                lineWidth = TextWidth(control.font, std::string_view(text).substr(lineStart, i - lineStart));
            }
            if (text[i] == ' ')
                lastSpace = i;
            lineWidth += w;
        }
        lines.emplace_back(lineStart, shown);
        // A text ending in a line break still gets an empty last line for the caret: "a\n" gives
        // [0, 1) and [2, 2).
        if (end >= text.size())
            break;
        start = end + 1;
    }
    return lines;
}

int FormModel::VisibleLines(const FormControl& control) const
{
    const RectI inner = Inner(control);
    return std::max(1, (inner.bottom - inner.top) / LineHeight(control.font));
}

int FormModel::LineCount(const FormControl& control) const
{
    if (control.kind == FormControlKind::List)
        return static_cast<int>(control.lines.size());
    return static_cast<int>(Lines(control).size());
}

FormControl* FormModel::At(int x, int y)
{
    for (FormControl& c : mControls) {
        if (PointInside(c.rect, x, y))
            return &c;
    }
    return nullptr;
}

// --- keyboard -------------------------------------------------------------------

void FormModel::TypeText(std::string_view text)
{
    FormControl* field = Find(mFocus);
    if (field == nullptr || field->kind != FormControlKind::Edit || mDone)
        return;
    // A multi-line field takes its line breaks from Enter.
    const std::string typed = FormTypedText(text, false);
    if (!typed.empty())
        InsertText(*field, typed);
}

void FormModel::PressKey(FormKey key, bool shift)
{
    if (mDone)
        return;
    FormControl* focus = Find(mFocus);
    // Keys that act on the form or a button are settled first; what is left goes to the focused
    // field or list.
    switch (key) {
    case FormKey::Tab:
        MoveFocus(shift);
        return;
    case FormKey::Escape:
        Cancel();
        return;
    // A focused button, multi-line field or list takes Enter for itself. From a one-line field, or
    // with no focus, it presses the first enabled default button.
    case FormKey::Enter:
        if (focus != nullptr && focus->kind == FormControlKind::Button) {
            Activate(*focus);
        } else if (focus != nullptr && focus->kind == FormControlKind::Edit && focus->multiLine) {
            InsertText(*focus, "\n");
        } else if (focus != nullptr && focus->kind == FormControlKind::List) {
            Pick(*focus);
        } else {
            for (FormControl& c : mControls) {
                if (c.kind == FormControlKind::Button && c.isDefault && c.enabled) {
                    // The handler may change the controls, so the walk must not go on after it.
                    Activate(c);
                    break;
                }
            }
        }
        return;
    case FormKey::Space:
        if (focus != nullptr && focus->kind == FormControlKind::Button)
            Activate(*focus);
        return;
    default:
        break;
    }
    if (focus == nullptr)
        return;
    if (focus->kind == FormControlKind::Edit)
        EditKey(*focus, key, shift);
    else if (focus->kind == FormControlKind::List)
        ListKey(*focus, key);
}

void FormModel::MoveFocus(bool backwards)
{
    const int count = static_cast<int>(mControls.size());
    if (count == 0)
        return;
    int at = -1;
    for (int i = 0; i < count; ++i) {
        if (mControls[static_cast<size_t>(i)].id == mFocus)
            at = i;
    }
    for (int step = 1; step <= count; ++step) {
        // C++ remainders keep the sign, hence the added count: back from 0 of 4 is -1, then 3.
        // Without focus the search starts at the first control, or at the last going backwards.
        // Otherwise the last step comes back to the focused control itself.
        int i = at < 0 ? (backwards ? count - step : step - 1) : ((at + (backwards ? -step : step)) % count + count) % count;
        FormControl& c = mControls[static_cast<size_t>(i)];
        if (Focusable(c)) {
            mFocus = c.id;
            Changed();
            return;
        }
    }
}

void FormModel::EditKey(FormControl& field, FormKey key, bool shift)
{
    // These ranges describe the text before the key acts; only the caret moves use them, never
    // code after an erase.
    const std::vector<std::pair<size_t, size_t>> lines = Lines(field);
    const int line = LineOf(lines, field.caret);
    const auto& here = lines[static_cast<size_t>(line)];
    const size_t selBegin = std::min(field.caret, field.anchor);
    const size_t selEnd = std::max(field.caret, field.anchor);
    switch (key) {
    case FormKey::Backspace:
        if (selBegin != selEnd) {
            EraseSelection(field);
        } else if (field.caret > 0) {
            const size_t start = PreviousChar(field, field.caret);
            field.text.erase(start, field.caret - start);
            field.caret = field.anchor = start;
        }
        break;
    case FormKey::Delete:
        if (selBegin != selEnd)
            EraseSelection(field);
        else if (field.caret < field.text.size())
            field.text.erase(field.caret, CharLength(field, field.caret));
        break;
    case FormKey::Left:
        // Without Shift, an arrow only collapses a selection to the side it points to.
        if (selBegin != selEnd && !shift)
            PlaceCaret(field, selBegin, false);
        else
            PlaceCaret(field, PreviousChar(field, field.caret), shift);
        break;
    case FormKey::Right:
        if (selBegin != selEnd && !shift)
            PlaceCaret(field, selEnd, false);
        else if (field.caret < field.text.size())
            PlaceCaret(field, field.caret + CharLength(field, field.caret), shift);
        break;
    case FormKey::Copy:
        CopySelection(field);
        return;
    case FormKey::Cut:
        CopySelection(field);
        if (selBegin != selEnd)
            EraseSelection(field);
        break;
    case FormKey::Paste:
        Paste(field);
        return;
    case FormKey::Home:
        PlaceCaret(field, here.first, shift);
        break;
    case FormKey::End:
        PlaceCaret(field, here.second, shift);
        break;
    case FormKey::Up:
    case FormKey::Down:
    case FormKey::PageUp:
    case FormKey::PageDown: {
        if (!field.multiLine)
            break;
        int step = key == FormKey::Up || key == FormKey::Down ? 1 : VisibleLines(field);
        int target = line + ((key == FormKey::Up || key == FormKey::PageUp) ? -step : step);
        target = std::clamp(target, 0, static_cast<int>(lines.size()) - 1);
        if (target == line)
            break;
        // The column is carried over as a pixel position, since characters can differ in width. It
        // is measured afresh from the current line at each press, so no earlier column is
        // remembered.
        const int x = Inner(field).left +
                      TextWidth(field.font, std::string_view(field.text).substr(here.first, field.caret - here.first));
        PlaceCaret(field, OffsetInLine(field, lines[static_cast<size_t>(target)], x), shift);
        break;
    }
    default:
        break;
    }
    KeepCaretVisible(field);
    Changed();
}

void FormModel::InsertText(FormControl& field, std::string_view text)
{
    // The selection goes first to free its room: with a limit of 10, 8 characters held and 3 of
    // them selected, 5 new ones fit.
    EraseSelection(field);
    const size_t count = FormCharCount(field.text);
    // Compared before subtracting, because an unsigned difference would wrap to a huge room if the
    // text were over the limit.
    const size_t room = field.maxLength > count ? field.maxLength - count : 0;
    text = text.substr(0, FormCharsPrefix(text, room));
    field.text.insert(field.caret, text);
    field.caret = field.anchor = field.caret + text.size();
    KeepCaretVisible(field);
    Changed();
}

void FormModel::CopySelection(const FormControl& field) const
{
    const size_t begin = std::min(field.caret, field.anchor);
    const size_t end = std::max(field.caret, field.anchor);
    if (begin < end)
        GetClipboard().SetText(Utf8FromText(std::string_view(field.text).substr(begin, end - begin)));
}

void FormModel::Paste(FormControl& field)
{
    std::string held;
    if (!GetClipboard().GetText(held))
        return;
    // A one-line field takes the first line.
    if (!field.multiLine)
        held = held.substr(0, held.find_first_of("\r\n"));
    const std::string pasted = FormTypedText(held, field.multiLine);
    if (!pasted.empty())
        InsertText(field, pasted);
}

// Leaves the text alone without a selection, so InsertText calls it unasked. Callers update the
// view and report the change.
void FormModel::EraseSelection(FormControl& field)
{
    size_t begin = std::min(field.caret, field.anchor);
    size_t end = std::max(field.caret, field.anchor);
    field.text.erase(begin, end - begin);
    field.caret = field.anchor = begin;
}

// Leaving the anchor behind is what makes a selection; the caret may stand on either side of it.
void FormModel::PlaceCaret(FormControl& field, size_t caret, bool extend)
{
    field.caret = std::min(caret, field.text.size());
    if (!extend)
        field.anchor = field.caret;
}

int FormModel::LineOf(const std::vector<std::pair<size_t, size_t>>& lines, size_t offset) const
{
    // An offset where a wrapped line ends is the start of the next one.
    int line = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].first <= offset)
            line = static_cast<int>(i);
    }
    return line;
}

size_t FormModel::OffsetAt(const FormControl& field, int x, int y) const
{
    const std::vector<std::pair<size_t, size_t>> lines = Lines(field);
    const RectI inner = Inner(field);
    int line = field.topLine + (y - inner.top) / LineHeight(field.font);
    // Division rounds toward zero, so a point just above the text would count as the top line
    // without this.
    if (y < inner.top)
        line = field.topLine - 1;
    line = std::clamp(line, 0, static_cast<int>(lines.size()) - 1);
    return OffsetInLine(field, lines[static_cast<size_t>(line)], x);
}

size_t FormModel::OffsetInLine(const FormControl& field, const std::pair<size_t, size_t>& range, int x) const
{
    const RectI inner = Inner(field);
    int pen = inner.left - (field.multiLine ? 0 : field.scrollX);
    for (size_t i = range.first, length = 1; i < range.second; i += length) {
        length = std::min(CharLength(field, i), range.second - i);
        int w = TextWidth(field.font, std::string_view(field.text).substr(i, length));
        // The nearer side of a character wins: for one 8 wide at 10, x 13 falls before it and x 14
        // after.
        if (x < pen + (w + 1) / 2)
            return i;
        pen += w;
    }
    return range.second;
}

void FormModel::KeepCaretVisible(FormControl& field)
{
    const RectI inner = Inner(field);
    if (!field.multiLine) {
        const int width = inner.right - inner.left;
        int x = TextWidth(field.font, std::string_view(field.text).substr(0, field.caret));
        // In 100 pixels, a caret at 120 scrolls to 21 and is seen on the last pixel, 99.
        if (x - field.scrollX >= width)
            field.scrollX = x - width + 1;
        if (x < field.scrollX)
            field.scrollX = x;
        int whole = TextWidth(field.font, field.text);
        // After an erase, the scroll is pulled back to the text's end plus one pixel for the
        // caret.
        field.scrollX = std::clamp(field.scrollX, 0, std::max(0, whole - width + 1));
        return;
    }
    const std::vector<std::pair<size_t, size_t>> lines = Lines(field);
    const int line = LineOf(lines, field.caret);
    const int visible = VisibleLines(field);
    if (line < field.topLine)
        field.topLine = line;
    if (line >= field.topLine + visible)
        field.topLine = line - visible + 1;
    field.topLine = std::clamp(field.topLine, 0, std::max(0, static_cast<int>(lines.size()) - visible));
}

void FormModel::ListKey(FormControl& list, FormKey key)
{
    const int count = static_cast<int>(list.lines.size());
    if (count == 0)
        return;
    const int page = VisibleLines(list);
    int at = list.selected;
    switch (key) {
    // Without a selection, the arrows and page keys start at the first entry. Pages move one line
    // less than is visible, 4 of 5, so one entry stays in view.
    case FormKey::Up: at = at < 0 ? 0 : at - 1; break;
    case FormKey::Down: at = at < 0 ? 0 : at + 1; break;
    case FormKey::PageUp: at = at < 0 ? 0 : at - (page - 1); break;
    case FormKey::PageDown: at = at < 0 ? 0 : at + (page - 1); break;
    case FormKey::Home: at = 0; break;
    case FormKey::End: at = count - 1; break;
    default: return;
    }
    SelectEntry(list, std::clamp(at, 0, count - 1));
}

void FormModel::SelectEntry(FormControl& list, int index)
{
    list.selected = index;
    const int visible = VisibleLines(list);
    if (index >= 0) {
        if (index < list.topLine)
            list.topLine = index;
        if (index >= list.topLine + visible)
            list.topLine = index - visible + 1;
    }
    Changed();
}

void FormModel::ScrollBy(FormControl& control, int lines)
{
    // The caret is not moved, so a field may scroll away from it until an edit or caret move
    // brings it back.
    const int most = std::max(0, LineCount(control) - VisibleLines(control));
    control.topLine = std::clamp(control.topLine + lines, 0, most);
    Changed();
}

// --- mouse ---------------------------------------------------------------------------

void FormModel::MouseDown(int x, int y, bool doubleClick)
{
    if (mDone)
        return;
    FormControl* c = At(x, y);
    if (c == nullptr || !c->enabled)
        return;
    if (Focusable(*c))
        mFocus = c->id;
    // A click on a scroll bar pages the way of the click.
    if (c->scrollBar && x >= c->rect.right - (c->border ? kFormBorder : 0) - kFormScrollBarWidth) {
        const RectI inner = Inner(*c);
        const int middle = (inner.top + inner.bottom) / 2;
        ScrollBy(*c, y < middle ? -VisibleLines(*c) : VisibleLines(*c));
        return;
    }
    switch (c->kind) {
    case FormControlKind::Button:
        c->pressed = true;
        mPressed = c->id;
        break;
    case FormControlKind::Edit:
        PlaceCaret(*c, OffsetAt(*c, x, y), false);
        KeepCaretVisible(*c);
        break;
    case FormControlKind::List: {
        const RectI inner = Inner(*c);
        if (y < inner.top)
            break;
        int index = c->topLine + (y - inner.top) / LineHeight(c->font);
        if (index < static_cast<int>(c->lines.size())) {
            SelectEntry(*c, index);
            if (doubleClick)
                Pick(*c);
        }
        break;
    }
    case FormControlKind::Text:
        break;
    }
    Changed();
}

void FormModel::MouseUp(int x, int y)
{
    // Found by id, not by a kept pointer, as the controls may have changed since the press.
    // mPressed is cleared before any handler runs.
    FormControl* button = Find(mPressed);
    mPressed = 0;
    if (button == nullptr)
        return;
    button->pressed = false;
    Changed();
    // Only a release over the button it went down on presses it.
    if (PointInside(button->rect, x, y) && button->enabled && !mDone)
        Activate(*button);
}

void FormModel::MouseWheel(int x, int y, int notches)
{
    FormControl* c = At(x, y);
    if (c == nullptr || c->kind == FormControlKind::Button)
        return;
    if (c->kind == FormControlKind::Edit && !c->multiLine)
        return;
    // Positive notches move toward the top: 2 notches scroll by -6 lines.
    ScrollBy(*c, -notches * kWheelLines);
}

// --- outcome ---------------------------------------------------------------------------

void FormModel::Activate(FormControl& button)
{
    if (!button.enabled || mDone)
        return;
    // With a handler set, the form goes on until something calls End; without one, the button's id
    // is the result.
    if (onButton)
        onButton(*this, button.id);
    else
        End(button.id);
}

void FormModel::Pick(FormControl& list)
{
    if (list.selected < 0 || list.selected >= static_cast<int>(list.lines.size()) || mDone)
        return;
    if (onPick)
        onPick(*this, list.id, list.selected);
    else
        End(list.id);
}

void FormModel::Cancel()
{
    // Escape acts as the first enabled cancel button, handler included, and as the close box if
    // there is none.
    for (FormControl& c : mControls) {
        if (c.kind == FormControlKind::Button && c.isCancel && c.enabled) {
            Activate(c);
            return;
        }
    }
    CloseBox();
}

void FormModel::CloseBox()
{
    if (mDone)
        return;
    if (onClose) {
        onClose(*this);
        return;
    }
    int result = 0;
    // Enabled or not, a cancel button gives its id as the result; with none it is 0.
    for (const FormControl& c : mControls) {
        if (c.kind == FormControlKind::Button && c.isCancel)
            result = c.id;
    }
    End(result);
}

void FormModel::End(int result)
{
    // From here on, keys, clicks and timers are ignored, but a second End would replace the
    // result.
    mDone = true;
    mResult = result;
    Changed();
}

// --- timers ------------------------------------------------------------------------------

void FormModel::SetTimer(int id, uint32_t periodMs)
{
    // Setting an id again restarts it. A period of 0 becomes 1, or the timer would be due again at
    // once. The first due time waits for RunTimers, which is given the clock.
    KillTimer(id);
    mTimers.push_back(Timer{id, std::max<uint32_t>(periodMs, 1), 0, false});
}

void FormModel::KillTimer(int id)
{
    mTimers.erase(std::remove_if(mTimers.begin(), mTimers.end(), [id](const Timer& t) { return t.id == id; }),
                  mTimers.end());
}

// Fires what is due and returns the milliseconds to the next timer, 0 if one is overdue and -1 if
// there are none.
int FormModel::RunTimers(uint32_t now)
{
    // Fired one at a time: a timer's handler may set, kill or end.
    for (size_t guard = 0; guard < 64 && !mDone; ++guard) {
        // Searched afresh each round for the longest overdue timer, because a handler may have
        // changed the list.
        Timer* due = nullptr;
        for (Timer& t : mTimers) {
            if (!t.started) {
                t.started = true;
                t.next = now + t.period;
            }
            // The signed difference survives the clock's wrap: with next at 4294967291 and now at
            // 5, it is 10, so the timer is due.
            if (static_cast<int32_t>(now - t.next) >= 0 && (due == nullptr || static_cast<int32_t>(t.next - due->next) < 0))
                due = &t;
        }
        if (due == nullptr)
            break;
        // The id is copied and the next time set before the handler runs, since it may remove the
        // timer. With a period of 100 and 1000 due, a tick at 1050 sets 1100 and keeps the beat,
        // while one at 1350 sets 1450. Both lie after now, so a timer does not fire twice in one
        // call.
        const int id = due->id;
        // A late tick is not made up for many times over.
        due->next = static_cast<int32_t>(now - (due->next + due->period)) >= 0 ? now + due->period
                                                                              : due->next + due->period;
        if (onTimer)
            onTimer(*this, id);
        Changed();
    }
    int wait = -1;
    for (const Timer& t : mTimers) {
        int left = std::max<int32_t>(0, static_cast<int32_t>(t.next - now));
        if (wait < 0 || left < wait)
            wait = left;
    }
    return wait;
}

// --- the window ----------------------------------------------------------------------------

bool FormWindowsAvailable()
{
    const Backend& backend = GetBackend();
    return !backend.headless && backend.runForm != nullptr;
}

bool RunFormWindow(FormModel& form)
{
    if (!FormWindowsAvailable())
        return false;
    // Its window is the main thread's, as every window is.
    bool shown = false;
    // The lambda writes to a local by reference, so the call must have finished when
    // RunOnMainThread returns.
    RunOnMainThread([&] { shown = GetBackend().runForm(form); });
    return shown;
}

} // namespace plat

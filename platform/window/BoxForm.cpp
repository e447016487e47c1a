// The boxes of our own window kit, sized to their text, and what the
// system's box can show where none of ours can be made.
#include "platform/window/FormWindow.h"

#include <algorithm>
#include <string>

#include "platform/window/MessageBox.h"

namespace plat {

namespace {

// The room a window manager's frame takes around the system's box.
constexpr int kTitleBar = kGuessedWindowFrame.top;
constexpr int kFrameEdge = kGuessedWindowFrame.left;
// The system's box: a line of its text and a character at their largest in
// the faces seen, and what its icon, margins and buttons take besides.
constexpr int kSystemLineHeight = 26;
constexpr int kSystemCharWidth = 10;
constexpr int kSystemBoxExtraHeight = 120;
constexpr int kSystemBoxExtraWidth = 80;
// Our box: margins, the buttons and the field's least width.
constexpr int kMargin = 8;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 8;
constexpr int kLeastButtonWidth = 88;
constexpr int kLeastFieldWidth = 320;
// The text's id, apart from any button's.
constexpr int kBoxTextId = -1;

struct TextSize {
    int lines = 0;
    int longest = 0;
};

TextSize Measure(std::string_view text)
{
    TextSize size;
    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        size_t length = end - start;
        if (length > 0 && text[end - 1] == '\r')
            --length;
        size.longest = std::max(size.longest, static_cast<int>(std::min<size_t>(length, 100000)));
        ++size.lines;
        if (end == text.size())
            break;
        start = end + 1;
    }
    return size;
}

} // namespace

RectI FitInto(RectI window, RectI area)
{
    const int width = std::min(window.right - window.left, area.right - area.left);
    const int height = std::min(window.bottom - window.top, area.bottom - area.top);
    const int left = std::clamp(window.left, area.left, area.right - width);
    const int top = std::clamp(window.top, area.top, area.bottom - height);
    return RectI{left, top, left + width, top + height};
}

bool ButtonBoxFitsScreen(std::string_view text, RectI workArea)
{
    const TextSize size = Measure(text);
    const int64_t height = int64_t(size.lines) * kSystemLineHeight + kSystemBoxExtraHeight + kTitleBar;
    const int64_t width = int64_t(size.longest) * kSystemCharWidth + kSystemBoxExtraWidth + 2 * kFrameEdge;
    return height <= workArea.bottom - workArea.top && width <= workArea.right - workArea.left;
}

std::string FitTextToSystemBox(std::string_view text, RectI workArea)
{
    if (ButtonBoxFitsScreen(text, workArea))
        return std::string(text);
    // What the largest metrics leave room for, a line kept for the note of
    // what was left out.
    const int64_t roomHeight = int64_t(workArea.bottom - workArea.top) - kSystemBoxExtraHeight - kTitleBar;
    const int64_t roomWidth = int64_t(workArea.right - workArea.left) - kSystemBoxExtraWidth - 2 * kFrameEdge;
    const size_t lines = static_cast<size_t>(std::max<int64_t>(1, roomHeight / kSystemLineHeight - 1));
    const size_t columns = static_cast<size_t>(std::max<int64_t>(8, roomWidth / kSystemCharWidth));
    const TextSize size = Measure(text);
    std::string fitted;
    size_t start = 0;
    size_t kept = 0;
    while (start <= text.size() && kept < lines) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(start, end - start);
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line.size() > columns)
            fitted.append(line.substr(0, columns - 3)).append("...");
        else
            fitted.append(line);
        ++kept;
        if (end == text.size())
            break;
        fitted += '\n';
        start = end + 1;
    }
    const int left = size.lines - static_cast<int>(kept);
    if (left > 0)
        fitted += "(" + std::to_string(left) + (left == 1 ? " more line)" : " more lines)");
    return fitted;
}

namespace {

// Sizes the box to its text as the form measures it (the window's fonts
// once it has them): the field as wide as its longest line wants and as
// tall as its lines are once wrapped at that width, the buttons in a row
// under it, all of it with the frame inside the work area, centred there.
// Only a text too tall for the work area scrolls, and only its field has a
// scroll bar, whose room its rows are then wrapped without.
void LayOutButtonBox(FormModel& form, RectI workArea, RectI frame)
{
    FormControl* field = form.Find(kBoxTextId);
    if (field == nullptr)
        return;
    // The client area the work area leaves inside the frame.
    const int roomWidth = std::max(1, workArea.right - workArea.left - frame.left - frame.right);
    const int roomHeight = std::max(1, workArea.bottom - workArea.top - frame.top - frame.bottom);

    std::vector<int> buttonWidths;
    int rowWidth = 0;
    for (const FormControl& c : form.Controls()) {
        if (c.kind != FormControlKind::Button)
            continue;
        const int width = std::max(kLeastButtonWidth, form.TextWidth(c.font, c.text) + 16);
        rowWidth += width + (buttonWidths.empty() ? 0 : kButtonGap);
        buttonWidths.push_back(width);
    }
    const int count = static_cast<int>(buttonWidths.size());
    // On a narrow screen the buttons share the width there is.
    const int rowRoom = std::max(1, roomWidth - 2 * kMargin);
    if (rowWidth > rowRoom && count > 0) {
        const int gaps = (count - 1) * kButtonGap;
        const int each = std::max(1, (rowRoom - gaps) / count);
        std::fill(buttonWidths.begin(), buttonWidths.end(), each);
        rowWidth = each * count + gaps;
    }

    int64_t longest = 0;
    const std::string_view text = field->text;
    for (size_t start = 0; start <= text.size();) {
        size_t end = std::min(text.find('\n', start), text.size());
        size_t shown = end;
        while (shown > start && text[shown - 1] == '\r')
            --shown;
        longest = std::max<int64_t>(longest, form.TextWidth(field->font, text.substr(start, shown - start)));
        start = end + 1;
    }
    const int heightLeft = roomHeight - 3 * kMargin - kButtonHeight;
    int fieldWidth = 0;
    int64_t wantHeight = 0;
    for (const bool scrollBar : {false, true}) {
        // What the border, the text's margins and a scroll bar take.
        constexpr int kProbe = 1 << 20;
        field->scrollBar = scrollBar;
        field->rect = FormRect(kMargin, kMargin, kProbe, kProbe);
        const RectI probe = form.Inner(*field);
        const int chromeWidth = kProbe - (probe.right - probe.left);
        const int chromeHeight = kProbe - (probe.bottom - probe.top);
        fieldWidth = static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(longest + chromeWidth, rowWidth),
                                                          std::min(kLeastFieldWidth, roomWidth - 2 * kMargin),
                                                          std::max(1, roomWidth - 2 * kMargin)));
        field->rect = FormRect(kMargin, kMargin, fieldWidth, kProbe);
        wantHeight = int64_t(form.LineCount(*field)) * form.LineHeight(field->font) + chromeHeight;
        if (wantHeight <= heightLeft)
            break;
    }
    const int fieldHeight = static_cast<int>(std::clamp<int64_t>(wantHeight, 1, std::max(1, heightLeft)));
    field->rect = FormRect(kMargin, kMargin, fieldWidth, fieldHeight);
    field->topLine = 0;

    const int clientWidth = fieldWidth + 2 * kMargin;
    const int clientHeight = fieldHeight + 3 * kMargin + kButtonHeight;
    form.SetClientSize(clientWidth, clientHeight);
    // Centred on the work area, frame and all.
    const int frameWidth = clientWidth + frame.left + frame.right;
    const int frameHeight = clientHeight + frame.top + frame.bottom;
    const int frameLeft = workArea.left + (workArea.right - workArea.left - frameWidth) / 2;
    const int frameTop = workArea.top + (workArea.bottom - workArea.top - frameHeight) / 2;
    form.SetPosition(frameLeft + frame.left, frameTop + frame.top, false);

    // The buttons centred under the field, in their order.
    int x = kMargin + std::max(0, (fieldWidth - rowWidth) / 2);
    const int y = kMargin + fieldHeight + kMargin;
    size_t i = 0;
    for (const FormControl& c : form.Controls()) {
        if (c.kind != FormControlKind::Button)
            continue;
        form.Find(c.id)->rect = FormRect(x, y, buttonWidths[i], kButtonHeight);
        x += buttonWidths[i] + kButtonGap;
        ++i;
    }
}

} // namespace

FormModel MakeButtonBoxForm(std::string_view text, std::string_view caption, const BoxButton* buttons, size_t count,
                            RectI workArea, RectI frame)
{
    FormModel form{std::string(caption), 1, 1};
    FormControl field = MakeFormControl(FormControlKind::Text, kBoxTextId, RectI{}, std::string(text), FormFont::Fixed);
    field.border = true;
    form.Add(std::move(field));
    int focus = 0;
    for (size_t i = 0; i < count; ++i) {
        FormControl button = MakeFormControl(FormControlKind::Button, buttons[i].id, RectI{}, buttons[i].text);
        button.isDefault = buttons[i].isDefault;
        button.isCancel = buttons[i].isEscape;
        if (button.isDefault || focus == 0)
            focus = button.id;
        form.Add(std::move(button));
    }
    if (focus != 0)
        form.SetFocus(focus);
    LayOutButtonBox(form, workArea, frame);
    // Again in the window, with its fonts and the frame it really gets.
    form.onPlace = [](FormModel& f, RectI area, RectI realFrame) { LayOutButtonBox(f, area, realFrame); };
    return form;
}

} // namespace plat

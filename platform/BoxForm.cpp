// Boxes whose text would run off the screen in the system's box: a form of
// our own that scrolls its text, and where any form window may stand.
#include "platform/FormWindow.h"

#include <algorithm>
#include <string>

#include "platform/MessageBox.h"

namespace plat {

namespace {

// The room a window manager's frame takes around the client area: a title
// bar above and a thin edge elsewhere.
constexpr int kTitleBar = 32;
constexpr int kEdge = 4;
// The system's box: a line of its text and a character at their largest in
// the faces seen, and what its icon, margins and buttons take besides.
constexpr int kSystemLineHeight = 26;
constexpr int kSystemCharWidth = 10;
constexpr int kSystemBoxExtraHeight = 120;
constexpr int kSystemBoxExtraWidth = 80;
// Our box: margins, the buttons and the field's least size.
constexpr int kMargin = 8;
constexpr int kButtonHeight = 24;
constexpr int kButtonGap = 8;
constexpr int kLeastButtonWidth = 88;
constexpr int kLeastFieldWidth = 320;
constexpr int kLeastFieldHeight = 64;
constexpr int kCharWidth = 8;  // the fixed metrics of FormModel
constexpr int kLineHeight = 16;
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
    const int64_t width = int64_t(size.longest) * kSystemCharWidth + kSystemBoxExtraWidth + 2 * kEdge;
    return height <= workArea.bottom - workArea.top && width <= workArea.right - workArea.left;
}

std::string FitTextToSystemBox(std::string_view text, RectI workArea)
{
    if (ButtonBoxFitsScreen(text, workArea))
        return std::string(text);
    // What the largest metrics leave room for, a line kept for the note of
    // what was left out.
    const int64_t roomHeight = int64_t(workArea.bottom - workArea.top) - kSystemBoxExtraHeight - kTitleBar;
    const int64_t roomWidth = int64_t(workArea.right - workArea.left) - kSystemBoxExtraWidth - 2 * kEdge;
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

FormModel MakeButtonBoxForm(std::string_view text, std::string_view caption, const BoxButton* buttons, size_t count,
                            RectI workArea)
{
    // The client area the work area leaves inside the frame.
    const int roomWidth = std::max(1, workArea.right - workArea.left - 2 * kEdge);
    const int roomHeight = std::max(1, workArea.bottom - workArea.top - kTitleBar - kEdge);

    std::vector<int> buttonWidths;
    int rowWidth = 0;
    for (size_t i = 0; i < count; ++i) {
        const int width = std::max(kLeastButtonWidth, static_cast<int>(buttons[i].text.size()) * kCharWidth + 16);
        buttonWidths.push_back(width);
        rowWidth += width + (i > 0 ? kButtonGap : 0);
    }

    // On a narrow screen the buttons share the width there is.
    const int rowRoom = std::max(1, roomWidth - 2 * kMargin);
    if (rowWidth > rowRoom && count > 0) {
        const int gaps = static_cast<int>(count - 1) * kButtonGap;
        const int each = std::max(1, (rowRoom - gaps) / static_cast<int>(count));
        std::fill(buttonWidths.begin(), buttonWidths.end(), each);
        rowWidth = each * static_cast<int>(count) + gaps;
    }

    const TextSize size = Measure(text);
    const int chrome = 2 * kFormBorder;
    const int64_t wantWidth = int64_t(size.longest) * kCharWidth + chrome + kFormScrollBarWidth;
    const int64_t wantHeight = int64_t(size.lines) * kLineHeight + chrome;
    const int fieldWidth = static_cast<int>(std::clamp<int64_t>(std::max<int64_t>(wantWidth, rowWidth),
                                                                std::min(kLeastFieldWidth, roomWidth - 2 * kMargin),
                                                                std::max(1, roomWidth - 2 * kMargin)));
    const int heightLeft = roomHeight - 3 * kMargin - kButtonHeight;
    const int fieldHeight = static_cast<int>(
        std::clamp<int64_t>(wantHeight, std::min(kLeastFieldHeight, heightLeft), std::max(1, heightLeft)));

    const int clientWidth = fieldWidth + 2 * kMargin;
    const int clientHeight = fieldHeight + 3 * kMargin + kButtonHeight;
    FormModel form{std::string(caption), clientWidth, clientHeight};
    // Centred on the work area, the title bar above the client area.
    const int frameWidth = clientWidth + 2 * kEdge;
    const int frameHeight = clientHeight + kTitleBar + kEdge;
    const int frameLeft = workArea.left + (workArea.right - workArea.left - frameWidth) / 2;
    const int frameTop = workArea.top + (workArea.bottom - workArea.top - frameHeight) / 2;
    form.SetPosition(frameLeft + kEdge, frameTop + kTitleBar, false);

    FormControl field = MakeFormControl(FormControlKind::Text, kBoxTextId, FormRect(kMargin, kMargin, fieldWidth, fieldHeight),
                                        std::string(text), FormFont::Fixed);
    field.border = true;
    field.scrollBar = true;
    form.Add(std::move(field));

    // The buttons centred under the field, in their order.
    int x = kMargin + std::max(0, (fieldWidth - rowWidth) / 2);
    const int y = kMargin + fieldHeight + kMargin;
    int focus = 0;
    for (size_t i = 0; i < count; ++i) {
        FormControl button = MakeFormControl(FormControlKind::Button, buttons[i].id,
                                             FormRect(x, y, buttonWidths[i], kButtonHeight), buttons[i].text);
        button.isDefault = buttons[i].isDefault;
        button.isCancel = buttons[i].isEscape;
        if (button.isDefault || focus == 0)
            focus = button.id;
        form.Add(std::move(button));
        x += buttonWidths[i] + kButtonGap;
    }
    if (focus != 0)
        form.SetFocus(focus);
    return form;
}

} // namespace plat

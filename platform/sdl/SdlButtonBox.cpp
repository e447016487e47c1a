// Boxes with buttons of their own through SDL, which draws them itself on
// the desktop it runs on.
#include "platform/sdl/SdlBoxes.h"

#include <string>
#include <vector>

#include <SDL.h>

#include "platform/window/FormWindow.h"
#include "platform/window/MessageBox.h"
#include "platform/SystemFont.h"
#include "platform/null/HeadlessMessageBox.h"

namespace plat {

int ShowSdlButtonBox(std::string_view text, std::string_view caption, uint32_t style,
                     const BoxButton* buttons, size_t count)
{
    // Every box is a window of our own, which takes the keyboard as it
    // opens and hands it back as it closes, and scrolls a text taller or
    // wider than the screen (a long report). SDL's box is drawn by a
    // process of its own that never asks for the keyboard: where no window
    // manager gives it, the keys go on to the window X last gave them to
    // (the game's), or, where nobody gave them to any, to whatever window
    // the pointer happens to rest on. SDL's box remains for where no window
    // of ours can be made (a fault stopped this process inside the
    // display's driver, which the window would need): it then shows as much
    // of the text as fits, since a box whose buttons lie off the screen
    // cannot be answered. Without the work area, the whole screen, else the
    // least screen there is.
    SDL_Rect usable;
    RectI area{0, 0, 640, 480};
    if (SDL_GetDisplayUsableBounds(0, &usable) == 0 || SDL_GetDisplayBounds(0, &usable) == 0)
        area = RectI{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    FormModel form = MakeButtonBoxForm(text, caption, buttons, count, area);
    if (RunSdlForm(form))
        return form.Result();
    // SDL's box reads UTF-8.
    const std::string textCopy = Utf8FromText(FitTextToSystemBox(text, area));
    const std::string captionCopy = Utf8FromText(caption);
    std::vector<SDL_MessageBoxButtonData> data(count);
    int escapeId = count > 0 ? buttons[count - 1].id : 0;
    for (size_t i = 0; i < count; ++i) {
        data[i].flags = 0;
        if (buttons[i].isDefault)
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT;
        if (buttons[i].isEscape) {
            data[i].flags |= SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT;
            escapeId = buttons[i].id;
        }
        data[i].buttonid = buttons[i].id;
        data[i].text = buttons[i].text.c_str();
    }
    uint32_t flags = SDL_MESSAGEBOX_INFORMATION;
    switch (style & 0xF0) {
    case kMbIconError: flags = SDL_MESSAGEBOX_ERROR; break;
    case kMbIconWarning: flags = SDL_MESSAGEBOX_WARNING; break;
    default: break;
    }
    SDL_MessageBoxData box{};
    box.flags = flags;
    box.window = nullptr;
    box.title = captionCopy.c_str();
    box.message = textCopy.c_str();
    box.numbuttons = static_cast<int>(data.size());
    box.buttons = data.data();
    box.colorScheme = nullptr;
    int chosen = -1;
    if (SDL_ShowMessageBox(&box, &chosen) != 0)
        return null::ShowHeadlessButtonBox(text, caption, style, buttons, count);
    // Closed without a button: as the escape key.
    return chosen < 0 ? escapeId : chosen;
}

} // namespace plat

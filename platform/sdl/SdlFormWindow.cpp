// A form of platform/window/FormWindow.h in an SDL window of its own. The model
// decides everything; this file turns SDL's events into the model's calls
// and draws what it holds into a pixel buffer of our own, with text from the
// system fonts, which is then copied to the window's surface.
//
// While the form runs it takes every event from SDL's queue. The keyboard is
// the form's whatever window SDL names (SDL takes a moment to move its
// keyboard focus to a new window, and a modal dialog has the keyboard
// anyway), but for the repeats of keys held as it opens (the key that
// opened it among them), which type nothing into it until they are let go;
// other input meant for other windows (the game's, which owns the
// dialog) is dropped, as a modal dialog's owner gets none; everything else
// for them is put back when the form is done, but for SDL's quit event,
// which closes the form and is kept as a request to end the program
// (platform/window/QuitRequest.h).
#include "platform/sdl/SdlBoxes.h"
#include "platform/sdl/SdlNewerCalls.h"
#include "platform/sdl/SdlWindowManager.h"
#include "platform/sdl/SdlWindowSystem.h"
#include "platform/sdl/x11/XKeyboard.h"
#include "platform/sdl/x11/XOwnership.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <SDL.h>

#include "platform/window/FormWindow.h"
#include "platform/window/KeyStateMemory.h"
#include "platform/SystemFont.h"
#include "platform/sdl/SdlKeys.h"
#include "platform/window/QuitRequest.h"

namespace plat {

namespace {

constexpr uint32_t kFace = 0xF0F0F0;
constexpr uint32_t kWhite = 0xFFFFFF;
constexpr uint32_t kTextColour = 0x000000;
constexpr uint32_t kGreyText = 0x8C8C8C;
constexpr uint32_t kEdge = 0x828790;
constexpr uint32_t kButtonFace = 0xE1E1E1;
constexpr uint32_t kButtonPressed = 0xCCE4F7;
constexpr uint32_t kButtonEdge = 0xADADAD;
constexpr uint32_t kDefaultEdge = 0x0078D7;
constexpr uint32_t kSelection = 0x0078D7;
constexpr uint32_t kTrack = 0xE8E8E8;
constexpr uint32_t kThumb = 0xC2C2C2;

// How long the form sleeps when it has nothing to do: short enough that a
// key or a click is answered at once.
constexpr int kIdleSleepMs = 10;

// Heights as the system makes screen fonts: -points x 96 / 72.
FontDesc DescOf(FormFont font)
{
    FontDesc desc;
    switch (font) {
    case FormFont::Dialog: desc.face = "Tahoma"; desc.height = -11; break;
    case FormFont::DialogBold: desc.face = "Tahoma"; desc.height = -13; desc.weight = kFontWeightBold; break;
    case FormFont::Heading: desc.face = "Arial"; desc.height = -12; desc.weight = kFontWeightBold; break;
    case FormFont::Fixed: desc.face = "Courier New"; desc.height = -11; break;
    }
    return desc;
}

class FormFonts final : public FormMetrics {
public:
    SystemFont& Get(FormFont font)
    {
        auto& slot = mFonts[static_cast<size_t>(font)];
        if (!slot)
            slot = SystemFont::Create(DescOf(font));
        return *slot;
    }
    int CharWidth(FormFont font, uint32_t code) override { return Get(font).CharAdvance(code); }
    int LineHeight(FormFont font) override { return Get(font).GetHeight(); }

private:
    std::unique_ptr<SystemFont> mFonts[4];
};

class Canvas {
public:
    Canvas(int width, int height) : mWidth(width), mHeight(height), mPixels(static_cast<size_t>(width) * height) {}

    void Fill(RectI r, uint32_t rgb)
    {
        r.left = std::max(r.left, 0);
        r.top = std::max(r.top, 0);
        r.right = std::min(r.right, mWidth);
        r.bottom = std::min(r.bottom, mHeight);
        for (int y = r.top; y < r.bottom; ++y)
            std::fill_n(&mPixels[static_cast<size_t>(y) * mWidth + r.left], std::max(0, r.right - r.left), rgb);
    }
    void Frame(const RectI& r, uint32_t rgb)
    {
        Fill({r.left, r.top, r.right, r.top + 1}, rgb);
        Fill({r.left, r.bottom - 1, r.right, r.bottom}, rgb);
        Fill({r.left, r.top, r.left + 1, r.bottom}, rgb);
        Fill({r.right - 1, r.top, r.right, r.bottom}, rgb);
    }
    // Every text of a form is read as FormWindow.h says.
    void Text(SystemFont& font, int x, int y, std::string_view text, uint32_t rgb, const RectI& clip)
    {
        TextTarget target;
        target.bits = mPixels.data();
        target.pitch = mWidth * 4;
        target.width = mWidth;
        target.height = mHeight;
        target.format = kFormatX8R8G8B8;
        font.DrawUtf8Text(target, x, y, text, rgb, clip);
    }
    const uint32_t* Pixels() const { return mPixels.data(); }

private:
    int mWidth;
    int mHeight;
    std::vector<uint32_t> mPixels;
};

void DrawScrollBar(Canvas& canvas, const FormModel& form, const FormControl& c)
{
    const int edge = c.border ? kFormBorder : 0;
    RectI bar{c.rect.right - edge - kFormScrollBarWidth, c.rect.top + edge, c.rect.right - edge, c.rect.bottom - edge};
    canvas.Fill(bar, kTrack);
    const int total = form.LineCount(c);
    const int visible = form.VisibleLines(c);
    if (total <= visible)
        return;
    const int height = bar.bottom - bar.top;
    const int thumb = std::max(8, height * visible / total);
    const int top = bar.top + (height - thumb) * c.topLine / std::max(1, total - visible);
    canvas.Fill({bar.left + 2, top, bar.right - 2, top + thumb}, kThumb);
}

void DrawTextLines(Canvas& canvas, FormFonts& fonts, const FormModel& form, const FormControl& c, bool focused)
{
    SystemFont& font = fonts.Get(c.font);
    const RectI inner = form.Inner(c);
    const int lh = form.LineHeight(c.font);
    const auto lines = form.Lines(c);
    const bool field = c.kind == FormControlKind::Edit;
    const size_t selBegin = std::min(c.caret, c.anchor);
    const size_t selEnd = std::max(c.caret, c.anchor);
    const int shift = field && !c.multiLine ? c.scrollX : 0;
    const int first = field && !c.multiLine ? 0 : c.topLine;
    for (int i = first; i < static_cast<int>(lines.size()); ++i) {
        const int y = inner.top + (i - first) * lh;
        if (y >= inner.bottom)
            break;
        const auto [begin, end] = lines[static_cast<size_t>(i)];
        const std::string_view line = std::string_view(c.text).substr(begin, end - begin);
        const int x = inner.left - shift;
        canvas.Text(font, x, y, line, c.enabled ? kTextColour : kGreyText, inner);
        if (field && focused && selBegin < selEnd && selBegin < end && selEnd > begin) {
            // The selected part again, light on the selection colour.
            size_t from = std::max(selBegin, begin);
            size_t to = std::min(selEnd, end);
            int left = x + form.TextWidth(c.font, std::string_view(c.text).substr(begin, from - begin));
            int right = left + form.TextWidth(c.font, std::string_view(c.text).substr(from, to - from));
            RectI band{std::max(left, inner.left), y, std::min(right, inner.right), std::min(y + lh, inner.bottom)};
            canvas.Fill(band, kSelection);
            canvas.Text(font, left, y, std::string_view(c.text).substr(from, to - from), kWhite, band);
        }
    }
    if (field && focused) {
        int line = 0;
        for (size_t i = 0; i < lines.size(); ++i) {
            if (lines[i].first <= c.caret)
                line = static_cast<int>(i);
        }
        const size_t begin = lines[static_cast<size_t>(line)].first;
        const int x = inner.left - shift + form.TextWidth(c.font, std::string_view(c.text).substr(begin, c.caret - begin));
        const int y = inner.top + (line - first) * lh;
        if (y >= inner.top && y + lh <= inner.bottom + lh && x >= inner.left && x < inner.right + 1)
            canvas.Fill({x, y, x + 1, std::min(y + lh, inner.bottom)}, kTextColour);
    }
}

void DrawForm(Canvas& canvas, FormFonts& fonts, const FormModel& form)
{
    canvas.Fill({0, 0, form.ClientWidth(), form.ClientHeight()}, kFace);
    for (const FormControl& c : form.Controls()) {
        const bool focused = form.FocusId() == c.id;
        switch (c.kind) {
        case FormControlKind::Text:
        case FormControlKind::Edit: {
            // A text the user cannot change keeps the face colour, as a
            // read-only field does.
            canvas.Fill(c.rect, c.kind == FormControlKind::Edit && c.enabled ? kWhite : kFace);
            if (c.border)
                canvas.Frame(c.rect, kEdge);
            DrawTextLines(canvas, fonts, form, c, focused);
            if (c.scrollBar)
                DrawScrollBar(canvas, form, c);
            break;
        }
        case FormControlKind::List: {
            canvas.Fill(c.rect, kWhite);
            if (c.border)
                canvas.Frame(c.rect, kEdge);
            const RectI inner = form.Inner(c);
            const int lh = form.LineHeight(c.font);
            SystemFont& font = fonts.Get(c.font);
            for (int i = c.topLine; i < static_cast<int>(c.lines.size()); ++i) {
                const int y = inner.top + (i - c.topLine) * lh;
                if (y >= inner.bottom)
                    break;
                RectI row{inner.left, y, inner.right, std::min(y + lh, inner.bottom)};
                const bool selected = i == c.selected;
                if (selected)
                    canvas.Fill(row, focused ? kSelection : kButtonEdge);
                canvas.Text(font, inner.left + 2, y, c.lines[static_cast<size_t>(i)], selected ? kWhite : kTextColour,
                            row);
            }
            if (c.scrollBar)
                DrawScrollBar(canvas, form, c);
            break;
        }
        case FormControlKind::Button: {
            canvas.Fill(c.rect, c.pressed ? kButtonPressed : kButtonFace);
            canvas.Frame(c.rect, c.isDefault || focused ? kDefaultEdge : kButtonEdge);
            if (focused)
                canvas.Frame({c.rect.left + 1, c.rect.top + 1, c.rect.right - 1, c.rect.bottom - 1}, kDefaultEdge);
            SystemFont& font = fonts.Get(c.font);
            const int x = (c.rect.left + c.rect.right - form.TextWidth(c.font, c.text)) / 2;
            const int y = (c.rect.top + c.rect.bottom - form.LineHeight(c.font)) / 2;
            canvas.Text(font, x, y, c.text, c.enabled ? kTextColour : kGreyText, c.rect);
            break;
        }
        }
    }
}

bool Present(SDL_Window* window, const Canvas& canvas, int width, int height)
{
    SDL_Surface* surface = SDL_GetWindowSurface(window);
    if (surface == nullptr)
        return false;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0)
        return false;
    const int w = std::min(width, surface->w);
    const int h = std::min(height, surface->h);
    SDL_ConvertPixels(w, h, SDL_PIXELFORMAT_RGB888, canvas.Pixels(), width * 4, surface->format->format, surface->pixels,
                      surface->pitch);
    if (SDL_MUSTLOCK(surface))
        SDL_UnlockSurface(surface);
    return SDL_UpdateWindowSurface(window) == 0;
}

bool KeyOf(SDL_Keycode sym, uint16_t mod, FormKey& key)
{
    // The clipboard's keys, as an edit field takes them.
    const bool ctrl = (mod & KMOD_CTRL) != 0;
    const bool shift = (mod & KMOD_SHIFT) != 0;
    if (ctrl && !shift && (sym == SDLK_c || sym == SDLK_INSERT)) {
        key = FormKey::Copy;
        return true;
    }
    if ((ctrl && !shift && sym == SDLK_x) || (shift && !ctrl && sym == SDLK_DELETE)) {
        key = FormKey::Cut;
        return true;
    }
    if ((ctrl && !shift && sym == SDLK_v) || (shift && !ctrl && sym == SDLK_INSERT)) {
        key = FormKey::Paste;
        return true;
    }
    switch (sym) {
    case SDLK_BACKSPACE: key = FormKey::Backspace; return true;
    case SDLK_DELETE: key = FormKey::Delete; return true;
    case SDLK_LEFT: key = FormKey::Left; return true;
    case SDLK_RIGHT: key = FormKey::Right; return true;
    case SDLK_UP: key = FormKey::Up; return true;
    case SDLK_DOWN: key = FormKey::Down; return true;
    case SDLK_HOME: key = FormKey::Home; return true;
    case SDLK_END: key = FormKey::End; return true;
    case SDLK_PAGEUP: key = FormKey::PageUp; return true;
    case SDLK_PAGEDOWN: key = FormKey::PageDown; return true;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: key = FormKey::Enter; return true;
    case SDLK_ESCAPE: key = FormKey::Escape; return true;
    case SDLK_TAB: key = FormKey::Tab; return true;
    case SDLK_SPACE: key = FormKey::Space; return true;
    default: return false;
    }
}

Uint32 WindowOfEvent(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT: return e.window.windowID;
    case SDL_KEYDOWN:
    case SDL_KEYUP: return e.key.windowID;
    case SDL_TEXTINPUT: return e.text.windowID;
    case SDL_TEXTEDITING: return e.edit.windowID;
    case SDL_MOUSEMOTION: return e.motion.windowID;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: return e.button.windowID;
    case SDL_MOUSEWHEEL: return e.wheel.windowID;
    default: return 0;
    }
}

bool IsKeyboard(const SDL_Event& e)
{
    return e.type == SDL_KEYDOWN || e.type == SDL_KEYUP || e.type == SDL_TEXTINPUT || e.type == SDL_TEXTEDITING;
}

bool IsInput(const SDL_Event& e)
{
    switch (e.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
    case SDL_TEXTEDITING:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEWHEEL: return true;
    default: return false;
    }
}

void Handle(FormModel& form, const SDL_Event& e)
{
    switch (e.type) {
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE)
            form.CloseBox();
        break;
    case SDL_KEYDOWN: {
        FormKey key;
        if (KeyOf(e.key.keysym.sym, e.key.keysym.mod, key))
            form.PressKey(key, (e.key.keysym.mod & KMOD_SHIFT) != 0);
        break;
    }
    case SDL_TEXTINPUT:
        form.TypeText(e.text.text);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (e.button.button == SDL_BUTTON_LEFT)
            form.MouseDown(e.button.x, e.button.y, e.button.clicks >= 2);
        break;
    case SDL_MOUSEBUTTONUP:
        if (e.button.button == SDL_BUTTON_LEFT)
            form.MouseUp(e.button.x, e.button.y);
        break;
    case SDL_MOUSEWHEEL: {
        int notches = e.wheel.direction == SDL_MOUSEWHEEL_FLIPPED ? -e.wheel.y : e.wheel.y;
        int x = 0, y = 0;
        SDL_GetMouseState(&x, &y);
        form.MouseWheel(x, y, notches);
        break;
    }
    default:
        break;
    }
}

} // namespace

bool RunSdlForm(FormModel& form)
{
    // Once the program is asked to end, a form is closed as it opens; one
    // whose close only starts its ending (a transfer to stop) shows until
    // it is done.
    if (QuitRequested()) {
        form.CloseBox();
        if (form.Done())
            return true;
    }
    // The window that had the keyboard gets it back when the form closes;
    // where none had it, the application's main window, as the owner of a
    // modal box gets it back.
    SDL_Window* owner = SDL_GetKeyboardFocus();
    if (owner == nullptr)
        owner = SdlMainWindow();
    // The key that opened the form (or any held for the game) types nothing
    // into it while it is still held; the X server's own key events say
    // which key each of SDL's is, and the keyboard's facts are kept from one
    // form to the next.
    static X11KeyboardFacts keyboardFacts;
    KeysDownBefore downBefore(SdlKeysHeldForTheApplication());
    bool passOver = false;
    const Uint32 ownerId = owner != nullptr ? SDL_GetWindowID(owner) : 0;
    // The click that activates the window reaches it too, as on Windows:
    // SDL would otherwise drop a click it reads together with the focus
    // change, which a slow start makes likely.
    SDL_SetHint(SDL_HINT_MOUSE_FOCUS_CLICKTHROUGH, "1");
    // The display's own pixels, not a texture: SDL would make the window
    // anew for a GL renderer behind its surface, under the player's first
    // click.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    const std::string title = Utf8FromText(form.Title());
    // The window manager's frame, asked of a hidden window of the form's
    // kind before the form is sized and placed, so that the whole window,
    // frame and all, lies in the work area: its buttons out of reach
    // otherwise.
    RectI frame;
    // Without a window manager nobody else gives the box the keyboard, and
    // SDL's request for it is lost where the server does not show the
    // window yet (it refuses the keyboard to a window not viewable, and SDL
    // asks nothing of one it finds unmapped) or where a request of the owner
    // comes after it: the box takes it itself, from nobody and from our own
    // windows, as it opens and whenever the keyboard moved, so that Return
    // never goes to the game's window behind it. Another program that has
    // the keyboard keeps it. The server is asked only when the keyboard
    // moved: a box the player reads costs it nothing.
    bool holdKeyboard = false;
    {
        SDL_Window* hidden = SDL_CreateWindow(title.c_str(), 0, 0, std::max(1, form.ClientWidth()),
                                              std::max(1, form.ClientHeight()), SDL_WINDOW_HIDDEN);
        if (hidden == nullptr)
            return false;
        frame = SdlFrameOfHiddenWindow(hidden);
        holdKeyboard = SdlDisplayLacksWindowManager(hidden);
        SDL_DestroyWindow(hidden);
    }
    FormFonts fonts;
    form.SetMetrics(&fonts);
    const auto screenPlace = [&](int& x, int& y) {
        x = form.X();
        y = form.Y();
        if (form.RelativeToOwner() && owner != nullptr) {
            int ox = 0, oy = 0;
            SDL_GetWindowPosition(owner, &ox, &oy);
            x += ox;
            y += oy;
        }
    };
    int x = 0;
    int y = 0;
    screenPlace(x, y);
    const int display = SdlDisplayUnderPoint(x, y);
    SDL_Rect usable;
    const bool haveArea = SDL_GetDisplayUsableBounds(display < 0 ? 0 : display, &usable) == 0;
    const RectI area{usable.x, usable.y, usable.x + usable.w, usable.y + usable.h};
    if (haveArea && form.onPlace) {
        form.onPlace(form, area, frame);
        screenPlace(x, y);
    }
    const int width = std::max(1, form.ClientWidth());
    const int height = std::max(1, form.ClientHeight());
    // A window manager puts the frame's corner where the window asks to be
    // (the gravity of a window that names none); without one there is no
    // frame and the client area goes there.
    RectI outer{x - frame.left, y - frame.top, x + width + frame.right, y + height + frame.bottom};
    if (haveArea)
        outer = FitInto(outer, area);
    // SDL gives a window it shows the keyboard where no window manager
    // runs, whoever had it: that box is shown by itself.
    SDL_Window* window = SDL_CreateWindow(title.c_str(), outer.left, outer.top, width, height,
                                          holdKeyboard ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN);
    if (window == nullptr) {
        form.SetMetrics(nullptr);
        return false;
    }
    NoteHeldSdlWindow(window);
    if (holdKeyboard && !SdlShowKeepingKeyboard(window))
        SDL_ShowWindow(window);
    if (SDL_GetWindowSurface(window) == nullptr) {
        ForgetHeldSdlWindow(window);
        SDL_DestroyWindow(window);
        form.SetMetrics(nullptr);
        return false;
    }
    const Uint32 id = SDL_GetWindowID(window);
    SDL_RaiseWindow(window);
    FocusHearing hearing;
    if (holdKeyboard) {
        hearing = SdlHearFocusMoves(window);
    } else {
        // A modal dialog takes the keyboard from its owner; the window
        // manager has the last word.
        SDL_SetWindowInputFocus(window);
    }
    SDL_StartTextInput();
    bool hasKeyboard = holdKeyboard && SdlTakeKeyboard(window);
    bool askKeyboard = false;

    Canvas canvas(width, height);
    std::vector<SDL_Event> forOthers;
    constexpr uint64_t kNeverDrawn = ~uint64_t{0};
    uint64_t drawn = kNeverDrawn;
    bool exposed = true;
    // A request to end (a signal counted it, or SDL's queue held one) is
    // answered once, as the form's close box.
    bool closedToQuit = false;
    const auto quitUnanswered = [&] { return !closedToQuit && QuitRequested(); };
    while (!form.Done()) {
        if (quitUnanswered()) {
            closedToQuit = true;
            form.CloseBox();
            if (form.Done())
                break;
        }
        if (form.Revision() != drawn || exposed) {
            DrawForm(canvas, fonts, form);
            Present(window, canvas, width, height);
            if (drawn == kNeverDrawn && form.onShown)
                form.onShown(form);
            drawn = form.Revision();
            exposed = false;
        }
        const int wait = form.RunTimers(SDL_GetTicks());
        if (form.Done())
            break;
        if (form.Revision() != drawn)
            continue;
        if (askKeyboard) {
            askKeyboard = false;
            hasKeyboard = SdlTakeKeyboard(window);
        }
        // Short sleeps between polls, not SDL's own wait: while that waits,
        // each event SDL queues sends a wake-up to this window over a second
        // connection to the X server. The server keeps the order of one
        // connection's requests only, so on a busy machine it may destroy
        // the window (asked for on the main connection) before it delivers
        // a wake-up sent to it just before, and Xlib ends the process over
        // the error that comes back.
        SDL_Event e;
        if (!SDL_PollEvent(&e)) {
            SDL_Delay(static_cast<Uint32>(wait < 0 ? kIdleSleepMs : std::clamp(wait, 1, kIdleSleepMs)));
            continue;
        }
        do {
            const Uint32 target = WindowOfEvent(e);
            RawKeyEvent raw;
            std::bitset<256> held;
            if (e.type == SDL_SYSWMEVENT && RawKeyEventOf(e.syswm.msg, keyboardFacts, raw))
                passOver = downBefore.PassOver(raw.press, raw.keycode);
            else if (e.type != SDL_KEYDOWN && e.type != SDL_TEXTINPUT)
                passOver = false;
            if (e.type == SDL_SYSWMEVENT && KeymapEventOf(e.syswm.msg, held))
                downBefore.KeyboardWas(held);
            if (passOver && (e.type == SDL_KEYDOWN || e.type == SDL_TEXTINPUT))
                continue;
            if (e.type == SDL_QUIT) {
                // Remembered for the main window, which is told of it once
                // its loop runs again.
                RequestQuit();
            } else if (e.type == SDL_SYSWMEVENT) {
                // The X server's own events are read as they come, or never
                // (SDL keeps their contents only until the next poll), and
                // not put back.
                askKeyboard = askKeyboard || (holdKeyboard && IsFocusMove(e.syswm.msg));
            } else if (target == id || IsKeyboard(e)) {
                if (e.type == SDL_WINDOWEVENT && e.window.event == SDL_WINDOWEVENT_EXPOSED)
                    exposed = true;
                // A box the server would not give the keyboard to before it
                // showed asks again once it shows.
                if (e.type == SDL_WINDOWEVENT &&
                    (e.window.event == SDL_WINDOWEVENT_SHOWN || e.window.event == SDL_WINDOWEVENT_EXPOSED))
                    askKeyboard = askKeyboard || (holdKeyboard && !hasKeyboard);
                Handle(form, e);
            } else if (!IsInput(e)) {
                forOthers.push_back(e);
            }
        } while (!form.Done() && !quitUnanswered() && SDL_PollEvent(&e));
    }
    form.SetMetrics(nullptr);
    if (holdKeyboard)
        SdlStopHearingFocusMoves(window, hearing);
    ForgetHeldSdlWindow(window);
    SDL_DestroyWindow(window);
    // Without a window manager nobody hands the keyboard back: X gives it
    // to no window when the focused one goes.
    if (SDL_Window* back = ownerId != 0 ? SDL_GetWindowFromID(ownerId) : nullptr) {
        SDL_RaiseWindow(back);
        SDL_SetWindowInputFocus(back);
    }
    for (SDL_Event& e : forOthers)
        SDL_PushEvent(&e);
    return true;
}

} // namespace plat

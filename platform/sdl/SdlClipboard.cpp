// The desktop's clipboard through SDL, which keeps the text as UTF-8.
#include "platform/window/Clipboard.h"

#include <SDL.h>

namespace plat {
namespace {

// Reading and writing both ask first whether SDL's video runs, since the clipboard belongs to it,
// and return false without it; the factory then gives no object at all.
class SdlClipboard final : public Clipboard {
public:
    bool IsHeadless() const override { return false; }

    bool SetText(std::string_view utf8) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
            return false;
        // SDL takes a C string, so the text ends at its first NUL; without one, find gives npos
        // and substr keeps everything.
        std::string text(utf8.substr(0, utf8.find('\0')));
        return SDL_SetClipboardText(text.c_str()) == 0;
    }

    bool GetText(std::string& out) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0 || SDL_HasClipboardText() != SDL_TRUE)
            return false;
        char* text = SDL_GetClipboardText();
        if (text == nullptr)
            return false;
        out = text;
        SDL_free(text);
        return true;
    }
};

} // namespace

std::unique_ptr<Clipboard> CreateSdlClipboard()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    return std::make_unique<SdlClipboard>();
}

} // namespace plat

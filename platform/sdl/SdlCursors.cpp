// Cursors shown by SDL.
#include "platform/sdl/SdlCursors.h"

#include "platform/window/CursorCommon.h"

#include <SDL.h>

#include <algorithm>

namespace plat {
namespace {

// Makes SDL cursors from system kinds or pairs of Windows masks and hands them out as untyped
// pointers, which Show and Free cast back. The factory puts this maker inside a CursorRegistry, or
// returns null while SDL's video is not running. Show and Free check for video again on each call,
// as it may have stopped since the cursor was made.
SDL_SystemCursor ToSdl(SystemCursor kind)
{
    switch (kind) {
    case SystemCursor::Arrow: return SDL_SYSTEM_CURSOR_ARROW;
    case SystemCursor::IBeam: return SDL_SYSTEM_CURSOR_IBEAM;
    case SystemCursor::No: return SDL_SYSTEM_CURSOR_NO;
    case SystemCursor::SizeAll: return SDL_SYSTEM_CURSOR_SIZEALL;
    case SystemCursor::SizeNESW: return SDL_SYSTEM_CURSOR_SIZENESW;
    case SystemCursor::SizeNS: return SDL_SYSTEM_CURSOR_SIZENS;
    case SystemCursor::SizeNWSE: return SDL_SYSTEM_CURSOR_SIZENWSE;
    case SystemCursor::SizeWE: return SDL_SYSTEM_CURSOR_SIZEWE;
    case SystemCursor::Wait: return SDL_SYSTEM_CURSOR_WAIT;
    }
    // Reached only by a value outside the enumerators.
    return SDL_SYSTEM_CURSOR_ARROW;
}

class SdlNativeCursors final : public NativeCursors {
public:
    void* MakeSystem(SystemCursor kind) override { return SDL_CreateSystemCursor(ToSdl(kind)); }

    void* MakeMasked(const CursorObject& cursor) override
    {
        // SDL wants whole bytes per row.
        if (cursor.width % 8 != 0)
            return nullptr;
        std::vector<uint8_t> data;
        std::vector<uint8_t> mask;
        CursorMasksToSdl(cursor.andMask, cursor.xorMask, data, mask);
        // SDL copies both masks into the cursor, so the local vectors may go on return.
        return SDL_CreateCursor(data.data(), mask.data(), cursor.width, cursor.height, cursor.hotX, cursor.hotY);
    }

    void Free(void* native) override
    {
        // After the video subsystem has gone its cursors went with it.
        if (native != nullptr && SDL_WasInit(SDL_INIT_VIDEO) != 0)
            SDL_FreeCursor(static_cast<SDL_Cursor*>(native));
    }

    void Show(void* native) override
    {
        if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
            return;
        // Null stands for no cursor: the pointer is hidden until a later call passes a real one,
        // which enables it again.
        if (native == nullptr) {
            SDL_ShowCursor(SDL_DISABLE);
            return;
        }
        SDL_SetCursor(static_cast<SDL_Cursor*>(native));
        SDL_ShowCursor(SDL_ENABLE);
    }
};

} // namespace

void CursorMasksToSdl(const std::vector<uint8_t>& andMask, const std::vector<uint8_t>& xorMask,
                      std::vector<uint8_t>& data, std::vector<uint8_t>& mask)
{
    // The shorter mask sets the length, so neither is read past its end.
    size_t n = std::min(andMask.size(), xorMask.size());
    data.assign(n, 0);
    mask.assign(n, 0);
    for (size_t i = 0; i < n; ++i) {
        // Eight pixels at once: AND 0xF0 with XOR 0x3C gives data 0x33 and mask 0x0F, from the
        // left two pixels each transparent, inverted, white and black.
        data[i] = static_cast<uint8_t>(~(andMask[i] ^ xorMask[i]));
        mask[i] = static_cast<uint8_t>(~andMask[i]);
    }
}

std::unique_ptr<CursorService> CreateSdlCursorService()
{
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return nullptr;
    return std::make_unique<CursorRegistry>(std::make_unique<SdlNativeCursors>());
}

} // namespace plat

// Mouse cursors: the kinds the game asks for, the program's own hand and
// drag cursors, and the choice between a system cursor and the image the
// display draws as its software cursor.
#include <span>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "platform/window/Window.h"

namespace Zest {

namespace {

// 32 x 32 pictures of the two built-in cursors: 'X' black, 'o' white, '.'
// transparent. A pointing hand with its hot spot at the fingertip (11, 4)
// and a closed, grabbing hand with its hot spot on the knuckles (15, 10).
const char* const kHandCursor[32] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "..........XXX...................",
    ".........XoooX..................",
    ".........XoooX..................",
    ".........XoooX..................",
    ".........XoooX..................",
    ".........XoooXXX................",
    ".........XoooXooXXX.............",
    ".........XoooXooXooXXX..........",
    "......XX.XoooXooXooXooX.........",
    ".....XooXXoooooooooXooX.........",
    ".....XoooXooooooooooooX.........",
    "......XooXooooooooooooX.........",
    "......XooooooooooooooX..........",
    ".......XoooooooooooooX..........",
    ".......XoooooooooooooX..........",
    "........XooooooooooooX..........",
    "........XoooooooooooX...........",
    ".........XooooooooooX...........",
    ".........XooooooooooX...........",
    ".........XXXXXXXXXXXX...........",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

// Rows run top to bottom and are read as picture[y][x], so each of the 32 strings must keep 32
// characters: BuildCursor checks no lengths and would read past a shorter one. If the drawing is
// shifted, the hot spot passed in CreateBuiltInCursors has to move with it.
const char* const kDragCursor[32] = {
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "..........XX.XX.XX..............",
    ".........XooXooXooXX............",
    ".........XooXooXooXoX...........",
    "........XXooooooooooX...........",
    ".......XoXooooooooooX...........",
    ".......XooooooooooooX...........",
    "........XoooooooooooX...........",
    "........XooooooooooX............",
    ".........XoooooooooX............",
    ".........XoooooooooX............",
    ".........XXXXXXXXXXX............",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
    "................................",
};

// Turns a picture into two masks of one bit per pixel and hands them to the cursor service. Both
// bits clear give black, the AND bit alone gives transparent, and the XOR bit alone gives white.
// The caller keeps the returned handle and must destroy it.
plat::CursorHandle BuildCursor(const char* const picture[32], int hotX, int hotY)
{
    constexpr int kSize = 32;
    // Both masks start at zero, which is already black, so 'X' needs no branch in the loop; any
    // unexpected character would come out black too.
    std::vector<uint8_t> andMask(plat::CursorMaskBytes(kSize, kSize), 0);
    std::vector<uint8_t> xorMask(andMask.size(), 0);
    for (int y = 0; y < kSize; ++y) {
        for (int x = 0; x < kSize; ++x) {
            // Rows are packed at 4 bytes each, with the leftmost pixel in the top bit. Pixel (11,
            // 5) of the hand lands in byte 5 * 4 + 11 / 8 = 21 with bit 0x80 >> 3 = 0x10; being
            // 'o', it is set in the XOR mask. The highest index is 31 * 4 + 3 = 127.
            size_t byte = static_cast<size_t>(y * (kSize / 8) + x / 8);
            uint8_t bit = static_cast<uint8_t>(0x80 >> (x % 8));
            char c = picture[y][x];
            if (c == '.')
                andMask[byte] |= bit;
            else if (c == 'o')
                xorMask[byte] |= bit;
        }
    }
    return plat::GetCursorService().CreateCursor(hotX, hotY, kSize, kSize, andMask, xorMask);
}

} // namespace

void ZestAppBase::CreateBuiltInCursors()
{
    // A handle that already exists is kept, so calling this again leaks nothing.
    if (mHandCursor == nullptr)
        mHandCursor = BuildCursor(kHandCursor, 11, 4);
    if (mDragCursor == nullptr)
        mDragCursor = BuildCursor(kDragCursor, 15, 10);
}

void ZestAppBase::DestroyBuiltInCursors()
{
    // An application that never started made none and needs no service.
    if (mHandCursor == nullptr && mDragCursor == nullptr)
        return;
    plat::CursorService& cursors = plat::GetCursorService();
    cursors.DestroyCursor(mHandCursor);
    cursors.DestroyCursor(mDragCursor);
    // Cleared handles make a second call return early, let CreateBuiltInCursors build new ones,
    // and make ApplyCursor fall back to the arrow instead of using a destroyed cursor.
    mHandCursor = nullptr;
    mDragCursor = nullptr;
}

void ZestAppBase::SetCursorKind(int kind)
{
    // Stored without a range check, since ApplyCursor tests it before indexing. A kind set before
    // the display exists is kept and takes effect at the next ApplyCursor after that.
    mCursorKind = kind;
    ApplyCursor();
}

void ZestAppBase::SetCustomCursors(bool custom)
{
    mCustomCursorsEnabled = custom;
    ApplyCursor();
}

// Works out the cursor afresh from the current state, so it has to run again after any change to
// that state. Precedence is: crash or mouse outside, then the kind's image, then mOverrideCursor,
// then the kind's system or built-in cursor.
void ZestAppBase::ApplyCursor()
{
    if (mDDInterface == nullptr)
        return;
    plat::CursorService& cursors = plat::GetCursorService();
    plat::CursorHandle arrow = cursors.GetSystemCursor(plat::SystemCursor::Arrow);
    // Returns before SetCursorImage, so the display's software cursor image is left as it was.
    if (mCrashing || !mMouseIn) {
        cursors.SetCursor(arrow);
        return;
    }

    const int kind = mCursorKind;
    // Guards the index into mCursorImages; a negative or too large kind gets no image and ends up
    // as the arrow through the switch's default.
    const bool known = kind >= 0 && kind < NUM_CURSORS;
    Image* image = known ? mCursorImages[kind] : nullptr;
    // CURSOR_IMAGE uses its image even with custom cursors off, while other kinds need the setting
    // or a demo. With no image registered, the code goes on to the system cursors below.
    if (image != nullptr && (mPlayingDemo || mCustomCursorsEnabled || kind == CURSOR_IMAGE)) {
        if (mDDInterface->SetCursorImage(image))
            mForcePresent = true;
        if (mPlayingDemo) {
            // The real mouse plays no part in a replay; it says so inside the
            // client area.
            plat::WindowSystem& windows = plat::GetWindowSystem();
            plat::PointI p;
            // Stays false when there is no window or the position can't be read, which selects the
            // arrow.
            bool inside = false;
            if (mHWnd != nullptr && windows.GetCursorPos(p)) {
                plat::RectI client = windows.GetClientRectOnScreen(mHWnd);
                // Right and bottom are exclusive: with a client area from 0 to 800, x = 799 is
                // inside and x = 800 is not.
                inside = p.x >= client.left && p.y >= client.top && p.x < client.right && p.y < client.bottom;
            }
            cursors.SetCursor(inside ? cursors.GetSystemCursor(plat::SystemCursor::No) : arrow);
        } else {
            // The display draws the pointer here, so the system one is removed to avoid showing
            // two.
            cursors.SetCursor(nullptr);
        }
        return;
    }

    plat::CursorHandle cursor = arrow;
    // An override replaces every kind handled by the switch, even CURSOR_NONE, but it has no
    // effect when the image branch above was taken.
    if (mOverrideCursor != nullptr) {
        cursor = mOverrideCursor;
    } else {
        switch (kind) {
        case CURSOR_HAND: cursor = mHandCursor != nullptr ? mHandCursor : arrow; break;
        case CURSOR_DRAG: cursor = mDragCursor != nullptr ? mDragCursor : arrow; break;
        case CURSOR_TEXT: cursor = cursors.GetSystemCursor(plat::SystemCursor::IBeam); break;
        case CURSOR_NO: cursor = cursors.GetSystemCursor(plat::SystemCursor::No); break;
        case CURSOR_SIZE_ALL: cursor = cursors.GetSystemCursor(plat::SystemCursor::SizeAll); break;
        case CURSOR_SIZE_NESW: cursor = cursors.GetSystemCursor(plat::SystemCursor::SizeNESW); break;
        case CURSOR_SIZE_NS: cursor = cursors.GetSystemCursor(plat::SystemCursor::SizeNS); break;
        case CURSOR_SIZE_NWSE: cursor = cursors.GetSystemCursor(plat::SystemCursor::SizeNWSE); break;
        case CURSOR_SIZE_WE: cursor = cursors.GetSystemCursor(plat::SystemCursor::SizeWE); break;
        case CURSOR_WAIT: cursor = cursors.GetSystemCursor(plat::SystemCursor::Wait); break;
        case CURSOR_NONE:
        case CURSOR_IMAGE: cursor = nullptr; break;
        default: break;  // arrow, and kinds no table knows
        }
    }
    cursors.SetCursor(cursor);
    // Drops any image left from an earlier kind, or the software cursor would remain beside the
    // system one. mForcePresent is only raised here, never cleared, so a request already pending
    // survives.
    if (mDDInterface->SetCursorImage(nullptr))
        mForcePresent = true;
}

} // namespace Zest

#pragma once
// Mouse cursors: the system's own shapes, cursors built from a pair of
// monochrome masks, and the one cursor shown over the application's windows
// (none hides the pointer). SDL shows them; headless, the service only
// remembers what it was asked to show, for tests to read.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace plat {

// The system shapes the application asks for, by their Windows names.
enum class SystemCursor : int {
    Arrow,     // IDC_ARROW
    IBeam,     // IDC_IBEAM
    No,        // IDC_NO
    SizeAll,   // IDC_SIZEALL
    SizeNESW,  // IDC_SIZENESW
    SizeNS,    // IDC_SIZENS
    SizeNWSE,  // IDC_SIZENWSE
    SizeWE,    // IDC_SIZEWE
    Wait,      // IDC_WAIT
};

// A cursor as the service made it. Masks hold one bit per pixel, the most
// significant bit of a byte leftmost, (width + 7) / 8 bytes per row, and mean
// what they mean on Windows: AND 1 and XOR 0 is transparent, AND 0 and XOR 0
// black, AND 0 and XOR 1 white, AND 1 and XOR 1 the inverted screen.
struct CursorObject {
    bool system = false;
    SystemCursor kind = SystemCursor::Arrow;  // for system cursors
    int width = 0;
    int height = 0;
    int hotX = 0;
    int hotY = 0;
    std::vector<uint8_t> andMask;
    std::vector<uint8_t> xorMask;
    void* native = nullptr;  // the back end's own cursor (SDL_Cursor*), if any
};
using CursorHandle = CursorObject*;

class CursorService {
public:
    virtual ~CursorService() = default;

    virtual bool IsHeadless() const = 0;
    // The same handle for every call with the same kind; the service keeps
    // system cursors for its whole life.
    virtual CursorHandle GetSystemCursor(SystemCursor kind) = 0;
    // Null when the size is not positive, the hot spot lies outside it or a
    // mask is shorter than the size needs.
    virtual CursorHandle CreateCursor(int hotX, int hotY, int width, int height, std::span<const uint8_t> andMask,
                                      std::span<const uint8_t> xorMask) = 0;
    // Frees a cursor made by CreateCursor; system cursors and null are
    // ignored. A cursor that is being shown gives way to the arrow first.
    virtual void DestroyCursor(CursorHandle cursor) = 0;
    // Shows the cursor over the application's windows; null hides the
    // pointer. Returns the cursor shown before.
    virtual CursorHandle SetCursor(CursorHandle cursor) = 0;
    virtual CursorHandle GetCursor() const = 0;
};

// What a test reads on the headless back end.
class HeadlessCursorService : public CursorService {
public:
    // SetCursor calls so far.
    virtual int SetCursorCount() const = 0;
};

// The process-wide service, made by the process's back end
// (platform/Backend.h) at first use. Tests install their own.
CursorService& GetCursorService();
void SetCursorService(std::unique_ptr<CursorService> service);
std::unique_ptr<HeadlessCursorService> CreateHeadlessCursorService();
// Null when SDL's video is not running.
std::unique_ptr<CursorService> CreateSdlCursorService();

// Bytes one mask of the size takes, 0 for a size that is not positive.
size_t CursorMaskBytes(int width, int height);

} // namespace plat

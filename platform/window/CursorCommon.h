#pragma once
// What both cursor back ends share: the cursor records, the cache of system
// cursors and the cursor being shown. A back end adds only its native
// cursors, through NativeCursors; the headless back end has none.
#include "platform/window/Cursor.h"

#include <array>
#include <mutex>
#include <set>

namespace plat {

class NativeCursors {
public:
    virtual ~NativeCursors() = default;
    virtual void* MakeSystem(SystemCursor kind) = 0;
    virtual void* MakeMasked(const CursorObject& cursor) = 0;
    virtual void Free(void* native) = 0;
    // Null hides the pointer.
    virtual void Show(void* native) = 0;
};

class CursorRegistry final : public HeadlessCursorService {
public:
    // Null natives: headless, records only.
    explicit CursorRegistry(std::unique_ptr<NativeCursors> natives);
    ~CursorRegistry() override;

    bool IsHeadless() const override { return mNatives == nullptr; }
    CursorHandle GetSystemCursor(SystemCursor kind) override;
    CursorHandle CreateCursor(int hotX, int hotY, int width, int height, std::span<const uint8_t> andMask,
                              std::span<const uint8_t> xorMask) override;
    void DestroyCursor(CursorHandle cursor) override;
    CursorHandle SetCursor(CursorHandle cursor) override;
    CursorHandle GetCursor() const override;
    int SetCursorCount() const override;

private:
    CursorHandle ShowLocked(CursorHandle cursor);

    static constexpr size_t kSystemKinds = static_cast<size_t>(SystemCursor::Wait) + 1;

    mutable std::mutex mMutex;
    std::unique_ptr<NativeCursors> mNatives;
    std::array<std::unique_ptr<CursorObject>, kSystemKinds> mSystem;
    std::set<CursorHandle> mMade;  // owned, freed by DestroyCursor or the destructor
    CursorHandle mShown = nullptr;  // the arrow until something else is shown
    int mSetCount = 0;
};

} // namespace plat

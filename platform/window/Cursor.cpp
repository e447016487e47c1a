/*
 * Keeps the cursor records behind one mutex and gives each a native cursor when a back end
 * supplied NativeCursors. A handle is the record's own address: system records sit in an array
 * filled on first request, made ones in a set that also tells real handles from unknown ones.
 * SetCursor and DestroyCursor both change the shown cursor through ShowLocked, with the mutex
 * held. The process-wide service at the end is a separate slot, filled by the back end or by
 * SetCursorService.
 */
#include "platform/window/CursorCommon.h"

#include <algorithm>

#include "platform/Backend.h"

namespace plat {

size_t CursorMaskBytes(int width, int height)
{
    if (width <= 0 || height <= 0)
        return 0;
    // Rows are padded to whole bytes: 9 by 2 pixels take 2 bytes a row, 4 in all.
    return static_cast<size_t>((width + 7) / 8) * static_cast<size_t>(height);
}

CursorRegistry::CursorRegistry(std::unique_ptr<NativeCursors> natives) : mNatives(std::move(natives))
{
    // A window without a cursor of its own shows the arrow.
    mShown = GetSystemCursor(SystemCursor::Arrow);
}

CursorRegistry::~CursorRegistry()
{
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mNatives)
        return;
    // The system's default pointer stays behind, not a freed cursor.
    mNatives->Show(mSystem[static_cast<size_t>(SystemCursor::Arrow)]->native);
    for (CursorHandle cursor : mMade) {
        mNatives->Free(cursor->native);
        delete cursor;
    }
    mMade.clear();
    for (auto& cursor : mSystem) {
        if (cursor)
            mNatives->Free(cursor->native);
    }
}

CursorHandle CursorRegistry::GetSystemCursor(SystemCursor kind)
{
    // A negative kind turns into a huge index, so one comparison rejects both ends.
    size_t index = static_cast<size_t>(kind);
    if (index >= kSystemKinds)
        return nullptr;
    std::lock_guard<std::mutex> lock(mMutex);
    if (!mSystem[index]) {
        auto cursor = std::make_unique<CursorObject>();
        cursor->system = true;
        cursor->kind = kind;
        if (mNatives)
            cursor->native = mNatives->MakeSystem(kind);
        mSystem[index] = std::move(cursor);
    }
    return mSystem[index].get();
}

CursorHandle CursorRegistry::CreateCursor(int hotX, int hotY, int width, int height, std::span<const uint8_t> andMask,
                                          std::span<const uint8_t> xorMask)
{
    size_t bytes = CursorMaskBytes(width, height);
    if (bytes == 0 || andMask.size() < bytes || xorMask.size() < bytes)
        return nullptr;
    if (hotX < 0 || hotY < 0 || hotX >= width || hotY >= height)
        return nullptr;
    auto cursor = std::make_unique<CursorObject>();
    cursor->width = width;
    cursor->height = height;
    cursor->hotX = hotX;
    cursor->hotY = hotY;
    // Longer masks are accepted and cut to the bytes the size needs.
    cursor->andMask.assign(andMask.begin(), andMask.begin() + static_cast<std::ptrdiff_t>(bytes));
    cursor->xorMask.assign(xorMask.begin(), xorMask.begin() + static_cast<std::ptrdiff_t>(bytes));
    // The checks and copies above touch nothing shared, so the lock starts only here.
    std::lock_guard<std::mutex> lock(mMutex);
    if (mNatives) {
        cursor->native = mNatives->MakeMasked(*cursor);
        // The unique_ptr still owns the record, so a failed native leaves no record behind.
        if (cursor->native == nullptr)
            return nullptr;
    }
    CursorHandle handle = cursor.release();
    mMade.insert(handle);
    return handle;
}

void CursorRegistry::DestroyCursor(CursorHandle cursor)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // The set is searched by address without following the pointer, so null, system and unknown
    // handles fall out here.
    auto it = mMade.find(cursor);
    if (it == mMade.end())
        return;
    if (mShown == cursor)
        ShowLocked(mSystem[static_cast<size_t>(SystemCursor::Arrow)].get());
    mMade.erase(it);
    if (mNatives)
        mNatives->Free(cursor->native);
    delete cursor;
}

// The caller must hold mMutex: it is not recursive, so DestroyCursor could not call SetCursor for
// this.
CursorHandle CursorRegistry::ShowLocked(CursorHandle cursor)
{
    CursorHandle previous = mShown;
    mShown = cursor;
    ++mSetCount;
    if (mNatives)
        mNatives->Show(cursor != nullptr ? cursor->native : nullptr);
    return previous;
}

CursorHandle CursorRegistry::SetCursor(CursorHandle cursor)
{
    std::lock_guard<std::mutex> lock(mMutex);
    // A handle this service never made is no cursor: it hides the pointer
    // rather than be followed.
    bool known = cursor == nullptr || mMade.count(cursor) != 0 ||
                 std::any_of(mSystem.begin(), mSystem.end(), [&](const auto& c) { return c.get() == cursor; });
    return ShowLocked(known ? cursor : nullptr);
}

CursorHandle CursorRegistry::GetCursor() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mShown;
}

int CursorRegistry::SetCursorCount() const
{
    std::lock_guard<std::mutex> lock(mMutex);
    return mSetCount;
}

namespace {
BackendService<CursorService> gService{&Backend::createCursorService};
} // namespace

CursorService& GetCursorService() { return gService.Get(); }

void SetCursorService(std::unique_ptr<CursorService> service) { gService.Install(std::move(service)); }

} // namespace plat

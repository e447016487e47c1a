#include "display/DDInterface.h"

#include <algorithm>
#include <bit>

#include "base/DebugPrint.h"
#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "display/d3d/D3DInterface.h"
#include "display/d3d/D3DTester.h"
#include "display/surface/DDImage.h"
#include "platform/files/Settings.h"

namespace Zest {

// The surface service reports its failures with the same numbers the
// DirectX names are kept under, so they log by name.
static_assert(plat::DDERR_GENERIC_ == DDERR_GENERIC);
static_assert(plat::DDERR_UNSUPPORTED_ == DDERR_UNSUPPORTED);
static_assert(plat::DDERR_OUTOFMEMORY_ == DDERR_OUTOFMEMORY);
static_assert(plat::DDERR_INVALIDPARAMS_ == DDERR_INVALIDPARAMS);
static_assert(plat::DDERR_NOTINITIALIZED_ == DDERR_NOTINITIALIZED);
static_assert(plat::DDERR_INVALIDMODE_ == DDERR_INVALIDMODE);
static_assert(plat::DDERR_INVALIDOBJECT_ == DDERR_INVALIDOBJECT);
static_assert(plat::DDERR_INVALIDPIXELFORMAT_ == DDERR_INVALIDPIXELFORMAT);
static_assert(plat::DDERR_INVALIDRECT_ == DDERR_INVALIDRECT);
static_assert(plat::DDERR_NOCOOPERATIVELEVELSET_ == DDERR_NOCOOPERATIVELEVELSET);
static_assert(plat::DDERR_NOCOLORKEY_ == DDERR_NOCOLORKEY);
static_assert(plat::DDERR_NOEXCLUSIVEMODE_ == DDERR_NOEXCLUSIVEMODE);
static_assert(plat::DDERR_NOTFOUND_ == DDERR_NOTFOUND);
static_assert(plat::DDERR_COLORKEYNOTSET_ == DDERR_COLORKEYNOTSET);
static_assert(plat::DDERR_SURFACEBUSY_ == DDERR_SURFACEBUSY);
static_assert(plat::DDERR_SURFACELOST_ == DDERR_SURFACELOST);
static_assert(plat::DDERR_PRIMARYSURFACEALREADYEXISTS_ == DDERR_PRIMARYSURFACEALREADYEXISTS);
static_assert(plat::DDERR_EXCLUSIVEMODEALREADYSET_ == DDERR_EXCLUSIVEMODEALREADYSET);
static_assert(plat::DDERR_NOTFLIPPABLE_ == DDERR_NOTFLIPPABLE);
static_assert(plat::DDERR_NOTLOCKED_ == DDERR_NOTLOCKED);
static_assert(plat::DDERR_NOINTERFACE_ == E_NOINTERFACE);

std::atomic<bool> SurfaceIsRGBOrder{false};

namespace {

// Saturation tables stay small whatever masks a surface reports.
constexpr int32_t kMaxChannelBits = 16;

unsigned long AsUnsigned(int32_t v) { return static_cast<unsigned long>(static_cast<uint32_t>(v)); }

// Lowest set bit and width of a channel mask; an empty mask changes nothing.
void MaskLayout(uint32_t mask, int32_t& shift, int32_t& bits)
{
    if (mask == 0)
        return;
    int32_t low = std::countr_zero(mask);
    int32_t high = 31 - std::countl_zero(mask);
    shift = low;
    bits = high - low + 1;
}

std::vector<int32_t> MakeAddTable(int32_t bits)
{
    int32_t m = (1 << std::clamp(bits, 0, kMaxChannelBits)) - 1;
    std::vector<int32_t> table(static_cast<size_t>(2 * m + 1));
    for (int32_t i = 0; i < 2 * m + 1; ++i)
        table[static_cast<size_t>(i)] = std::min(i, m);
    return table;
}

} // namespace

DDInterface::DDInterface(ZestAppBase* app) : mApp(app), mD3DInterface(std::make_unique<D3DInterface>()) {}

DDInterface::~DDInterface()
{
    mRedAddTable.clear();
    mGreenAddTable.clear();
    mBlueAddTable.clear();
    Cleanup();
    mErrorString.clear();
    // Images that outlive the display no longer report to it.
    for (DDImage* image : mDDImageSet)
        image->mDDInterface = nullptr;
    mDDImageSet.clear();
}

bool DDInterface::CheckDDResult(const char* callName, HResult result)
{
    if (result >= 0)
        return false;
    mErrorString = FormatString("%s: %s", callName, DirectXErrorName(result).c_str());
    return true;
}

int DDInterface::Init(plat::WindowHandle window, bool windowed)
{
    CritSectLock lock(mCritSect);
    mInitialized = false;
    Cleanup();

    HResult olderCreated = DD_OK;
    if (!CreateDevice(olderCreated))
        return RESULT_DD_CREATE_FAIL;

    RunD3DTest(window);
    // A fresh test result is where the application would hear of it; the
    // application object has no hook for that yet.

    ResetGeometry(window, windowed);
    // The older entry point's failure counts only once the test has run and
    // the sizes are known.
    if (CheckDDResult("DirectDrawCreate", olderCreated))
        return RESULT_DD_CREATE_FAIL;

    int result = windowed ? InitWindowed(window) : InitFullScreen(window);
    if (result != RESULT_OK)
        return result;
    DebugPrintf("Draw buffer is       %4lu x %4lu [%2d:%2d]\n", AsUnsigned(mDrawWidth), AsUnsigned(mDrawHeight),
                mDrawAspect.mNumerator, mDrawAspect.mDenominator);

    ReadRefreshRate();
    if (!CreateCursorAreas())
        return RESULT_SURFACE_FAIL;
    if (!ReadPrimaryFormat())
        return RESULT_INVALID_COLORDEPTH;

    UseVideoMemoryDrawSurface(mVideoMemoryDrawing);

    if (mIs3D && !InitRenderer()) {
        // A card that fails here gives way to the software device, in 3-D
        // mode still.
        if (RefuseFailedHardware()) {
            LastD3DErrorText.clear();
            return Init(window, windowed);
        }
        mErrorString = "3D init error: " + LastD3DErrorText;
        return RESULT_3D_FAIL;
    }

    ++mInitCount;
    mInitialized = true;
    return RESULT_OK;
}

// The device. The newer entry point gives the newer interface, from which
// the older one is asked for; without it only the older exists. False when
// the newer one failed; a failure of the older entry point is left in
// olderCreated.
bool DDInterface::CreateDevice(HResult& olderCreated)
{
    plat::SurfaceLibrary& library = plat::GetSurfaceLibrary();
    mDeviceChoices = library.EnumerateDevices();
    mDeviceChoice = 0;
    while (mDeviceChoice + 1 < mDeviceChoices.size() && mHardwareRefused &&
           mDeviceChoices[mDeviceChoice].hardware)
        ++mDeviceChoice;
    if (!library.HasCreateDeviceEx()) {
        olderCreated = library.CreateDevice(mDirectDraw);
        if (olderCreated >= 0 && !mDirectDraw)
            olderCreated = DDERR_GENERIC;
        return true;
    }
    HResult result = mDeviceChoices.empty() ? library.CreateDeviceEx(mDirectDraw7)
                                            : library.CreateChosenDevice(mDeviceChoice, mDirectDraw7);
    // A hardware device refused at an earlier start, with the same renderer
    // and driver, would fail the same way again: it is passed over until
    // either changes.
    std::string refusedBefore;
    if (result >= 0 && mDirectDraw7 && mDeviceChoice + 1 < mDeviceChoices.size() &&
        mDeviceChoices[mDeviceChoice].hardware && HardwareRefusedBefore(*mDirectDraw7, refusedBefore)) {
        DebugPrintf("3D device refused at an earlier start, using the software device: %s\n",
                    refusedBefore.c_str());
        mHardwareRefused = true;
        mDirectDraw7.reset();
        while (mDeviceChoice + 1 < mDeviceChoices.size() && mDeviceChoices[mDeviceChoice].hardware)
            ++mDeviceChoice;
        result = library.CreateChosenDevice(mDeviceChoice, mDirectDraw7);
    }
    if (result >= 0 && !mDirectDraw7)
        result = DDERR_GENERIC;
    if (CheckDDResult("DirectDrawCreateEx", result))
        return false;
    HResult older = mDirectDraw7->QueryInterface(plat::DeviceInterface::kDirectDraw, mDirectDraw);
    if (older >= 0 && !mDirectDraw)
        older = E_NOINTERFACE;
    return !CheckDDResult("QueryrInterface IID_IDirectDraw", older);
}

// The application's size drawn unscaled at the top left, until full screen
// decides otherwise.
void DDInterface::ResetGeometry(plat::WindowHandle window, bool windowed)
{
    mWindow = window;
    mDrawWidth = mApp->mWidth;
    mDrawHeight = mApp->mHeight;
    mDrawAspect.Set(mDrawWidth, mDrawHeight);
    plat::WindowSystem& windows = plat::GetWindowSystem();
    mDesktopWidth = windows.GetSystemMetric(plat::SM_CXSCREEN_);
    mDesktopHeight = windows.GetSystemMetric(plat::SM_CYSCREEN_);
    mDesktopAspect.Set(mDesktopWidth, mDesktopHeight);
    mDisplayWidth = mDrawWidth;
    mDisplayHeight = mDrawHeight;
    mDisplayAspect = mDrawAspect;
    mIsAspectCorrected = false;
    mPresentationRect = Rect(0, 0, mDrawWidth, mDrawHeight);
    mApp->mScreenBounds = mPresentationRect;
    mIsWindowed = windowed;
    mCursorShown = false;
    DebugPrintf("Application requests %4lu x %4lu [%2d:%2d]\n", AsUnsigned(mDrawWidth), AsUnsigned(mDrawHeight),
                mDrawAspect.mNumerator, mDrawAspect.mDenominator);
}

plat::SurfaceDesc DDInterface::DrawSurfaceDesc() const
{
    plat::SurfaceDesc desc;
    desc.flags = plat::DDSD_CAPS_ | plat::DDSD_HEIGHT_ | plat::DDSD_WIDTH_;
    desc.width = mDrawWidth;
    desc.height = mDrawHeight;
    desc.caps = mIs3D ? (plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_VIDEOMEMORY_ | plat::DDSCAPS_3DDEVICE_)
                      : (plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_SYSTEMMEMORY_);
    return desc;
}

int DDInterface::InitWindowed(plat::WindowHandle window)
{
    DebugPrintf("Hack aspect is                   [%2d:%2d]\n", mApp->mAspectRatio.mNumerator,
                mApp->mAspectRatio.mDenominator);
    DebugPrintf("Window is            %4lu x %4lu [%2d:%2d]\n", AsUnsigned(mDisplayWidth), AsUnsigned(mDisplayHeight),
                mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);
    mDirectDraw->SetCooperativeLevel(window, plat::DDSCL_NORMAL_);

    plat::SurfaceDesc primaryDesc;
    primaryDesc.flags = plat::DDSD_CAPS_;
    primaryDesc.caps = plat::DDSCAPS_PRIMARYSURFACE_ | (mIs3D ? plat::DDSCAPS_3DDEVICE_ : 0u);
    HResult result = CreateSurface(primaryDesc, mPrimarySurface);
    if (result == DDERR_INVALIDPIXELFORMAT)
        return RESULT_INVALID_COLORDEPTH;
    if (CheckDDResult("CreateSurface Windowed Primary", result))
        return RESULT_SURFACE_FAIL;

    if (CheckDDResult("CreateSurface Windowed DrawSurface", CreateSurface(DrawSurfaceDesc(), mDrawSurface)))
        return RESULT_SURFACE_FAIL;
    if (!AttachClipper(window, "CreateClipper Windowed"))
        return RESULT_FAIL;
    return RESULT_OK;
}

// The 3-D renderer can scale the draw buffer, so on a desktop wider than it
// the desktop's own mode is kept and the buffer pillar-boxed.
void DDInterface::FitDrawBufferToDesktop()
{
    if (!mIs3D || !mDesktopAspect.IsWider(mDrawAspect) || mDrawHeight == 0)
        return;
    mIsAspectCorrected = true;
    mDisplayWidth = mDesktopWidth;
    mDisplayHeight = mDesktopHeight;
    mDisplayAspect = mDesktopAspect;
    int32_t width = mDrawWidth * mDesktopHeight / mDrawHeight;
    mPresentationRect = Rect((mDesktopWidth - width) / 2, 0, width, mDesktopHeight);
}

int DDInterface::InitFullScreen(plat::WindowHandle window)
{
    DebugPrintf("Desktop is           %4lu x %4lu [%2d:%2d]\n", AsUnsigned(mDesktopWidth), AsUnsigned(mDesktopHeight),
                mDesktopAspect.mNumerator, mDesktopAspect.mDenominator);
    FitDrawBufferToDesktop();
    DebugPrintf("Display is           %4lu x %4lu [%2d:%2d]\n", AsUnsigned(mDisplayWidth), AsUnsigned(mDisplayHeight),
                mDisplayAspect.mNumerator, mDisplayAspect.mDenominator);

    if (CheckDDResult("SetCooperativeLevel FullScreen",
                      mDirectDraw->SetCooperativeLevel(window, plat::DDSCL_FULLSCREEN_ | plat::DDSCL_EXCLUSIVE_)))
        return RESULT_EXCLUSIVE_FAIL;
    if (CheckDDResult("SetDisplayMode FullScreen",
                      mDirectDraw->SetDisplayMode(mDisplayWidth, mDisplayHeight, mRequestedBitsPerPixel)))
        return RESULT_DISPCHANGE_FAIL;

    plat::SurfaceDesc primaryDesc;
    primaryDesc.flags = plat::DDSD_CAPS_ | plat::DDSD_BACKBUFFERCOUNT_;
    primaryDesc.backBufferCount = 1;
    primaryDesc.caps = plat::DDSCAPS_PRIMARYSURFACE_ | plat::DDSCAPS_FLIP_ | plat::DDSCAPS_COMPLEX_ |
                       (mIs3D ? plat::DDSCAPS_3DDEVICE_ : 0u);
    if (CheckDDResult("CreateSurface FullScreen Primary", CreateSurface(primaryDesc, mPrimarySurface)))
        return RESULT_SURFACE_FAIL;
    if (CheckDDResult("GetAttachedSurface",
                      mPrimarySurface->GetAttachedSurface(plat::DDSCAPS_BACKBUFFER_, mBackSurface)))
        return RESULT_SURFACE_FAIL;
    // The bars beside a pillar-boxed buffer stay black.
    if (mIsAspectCorrected) {
        ClearSurface(mPrimarySurface.get());
        ClearSurface(mBackSurface.get());
    }
    if (CheckDDResult("CreateSurface FullScreen DrawSurface", CreateSurface(DrawSurfaceDesc(), mDrawSurface)))
        return RESULT_SURFACE_FAIL;
    if (!AttachClipper(window, "CreateClipper FullScreen"))
        return RESULT_FAIL;

    if (!mApp->mDisplayFlag)
        mDirectDraw->FlipToGDISurface();
    return RESULT_OK;
}

// The primary keeps to the window's area when a clipper can be had for the
// window; false only when none could be created.
bool DDInterface::AttachClipper(plat::WindowHandle window, const char* callName)
{
    std::shared_ptr<plat::Clipper> clipper;
    if (CheckDDResult(callName, mDirectDraw->CreateClipper(0, clipper)))
        return false;
    if (clipper->SetHWnd(0, window) >= 0)
        mPrimarySurface->SetClipper(clipper);
    return true;
}

// Frame pacing by vertical sync trusts only 60 to 100 Hz; outside that the
// nearest end is used.
void DDInterface::ReadRefreshRate()
{
    uint32_t hertz = 0;
    HResult frequency = mDirectDraw->GetMonitorFrequency(hertz);
    if (frequency < 0 || hertz < 60) {
        mRefreshRate = 60;
        mRefreshUnreliable = true;
    } else if (hertz > 100) {
        mRefreshRate = 100;
        mRefreshUnreliable = true;
    } else {
        mRefreshRate = static_cast<int32_t>(hertz);
    }
    mMillisecondsPerRefresh = 1000 / mRefreshRate;
}

// The cursor's two area buffers, each wrapped in a surface image that draws
// straight onto it.
bool DDInterface::CreateCursorAreas()
{
    plat::SurfaceDesc areaDesc;
    areaDesc.flags = plat::DDSD_CAPS_ | plat::DDSD_HEIGHT_ | plat::DDSD_WIDTH_;
    areaDesc.width = mCursorWidth;
    areaDesc.height = mCursorHeight;
    areaDesc.caps = plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_SYSTEMMEMORY_;
    if (CheckDDResult("CreateSurface OldCursorArea", CreateSurface(areaDesc, mOldCursorArea)))
        return false;
    if (CheckDDResult("CreateSurface NewCursorArea", CreateSurface(areaDesc, mNewCursorArea)))
        return false;
    mOldCursorAreaImage = new DDImage(this);
    mOldCursorAreaImage->SetSurface(mOldCursorArea);
    mOldCursorAreaImage->ForceAlphaFlags(false, false);
    mNewCursorAreaImage = new DDImage(this);
    mNewCursorAreaImage->SetSurface(mNewCursorArea);
    mNewCursorAreaImage->ForceAlphaFlags(false, false);
    return true;
}

// The channel layout every drawing routine packs pixels with; false for a
// primary of neither 16 nor 32 bits.
bool DDInterface::ReadPrimaryFormat()
{
    plat::SurfaceDesc primary;
    primary.flags = plat::DDSD_HEIGHT_ | plat::DDSD_WIDTH_ | plat::DDSD_PIXELFORMAT_;
    mPrimarySurface->GetSurfaceDesc(primary);
    if (primary.pixelFormat.bitCount != 16 && primary.pixelFormat.bitCount != 32)
        return false;
    ReadPixelFormat(primary.pixelFormat);
    RebuildSaturationTables();
    return true;
}

void DDInterface::ReadPixelFormat(const plat::PixelFormat& format)
{
    mRGBBits = static_cast<int32_t>(format.bitCount);
    mRedMask = static_cast<int32_t>(format.redMask);
    mGreenMask = static_cast<int32_t>(format.greenMask);
    mBlueMask = static_cast<int32_t>(format.blueMask);
    MaskLayout(format.redMask, mRedShift, mRedBits);
    MaskLayout(format.greenMask, mGreenShift, mGreenBits);
    MaskLayout(format.blueMask, mBlueShift, mBlueBits);
}

void DDInterface::RebuildSaturationTables()
{
    mRedAddTable.clear();
    mGreenAddTable.clear();
    mBlueAddTable.clear();
    mRedAddTable = MakeAddTable(mRedBits);
    mGreenAddTable = MakeAddTable(mGreenBits);
    mBlueAddTable = MakeAddTable(mBlueBits);
}

std::string DDInterface::ResultToString(int result)
{
    switch (result) {
    case RESULT_OK: return "RESULT_OK";
    case RESULT_FAIL: return "RESULT_FAIL";
    case RESULT_DD_CREATE_FAIL: return "RESULT_DD_CREATE_FAIL";
    case RESULT_SURFACE_FAIL: return "RESULT_SURFACE_FAIL";
    case RESULT_EXCLUSIVE_FAIL: return "RESULT_EXCLUSIVE_FAIL";
    case RESULT_DISPCHANGE_FAIL: return "RESULT_DISPCHANGE_FAIL";
    case RESULT_INVALID_COLORDEPTH: return "RESULT_INVALID_COLORDEPTH";
    default: return "RESULT_UNKNOWN";
    }
}

HResult DDInterface::CreateSurface(const plat::SurfaceDesc& desc, std::shared_ptr<plat::Surface>& out)
{
    CritSectLock lock(mCritSect);
    HResult result = DD_OK;
    if (mDirectDraw7) {
        result = mDirectDraw7->CreateSurface(desc, out);
        if (result < 0)
            return result;
    } else if (mDirectDraw) {
        // The older interface's description has no colour keys and only the
        // first caps word.
        plat::SurfaceDesc older = desc;
        older.flags &= ~plat::DDSD_CKSRCBLT_;
        older.srcBltKey = plat::ColorKey();
        older.caps2 = 0;
        result = mDirectDraw->CreateSurface(older, out);
        if (result < 0)
            return result;
    } else {
        out.reset();
        return DDERR_NOTINITIALIZED;
    }

    // Every surface must match the primary; after a failed Init there may be
    // none to match, and the new surface is given up.
    if (!mPrimarySurface || !out) {
        out.reset();
        return DDERR_NOTINITIALIZED;
    }
    plat::SurfaceDesc primary;
    primary.flags = plat::DDSD_PIXELFORMAT_;
    mPrimarySurface->GetSurfaceDesc(primary);
    const plat::PixelFormat& format = primary.pixelFormat;
    SurfaceIsRGBOrder = format.blueMask < format.greenMask && format.greenMask < format.redMask;
    if (format.bitCount != 16 && format.bitCount != 32) {
        out.reset();
        return DDERR_INVALIDPIXELFORMAT;
    }
    return result;
}

void DDInterface::ClearSurface(plat::Surface* surface)
{
    if (surface == nullptr)
        return;
    plat::SurfaceDesc desc;
    if (surface->Lock(nullptr, desc, plat::DDLOCK_WAIT_ | plat::DDLOCK_WRITEONLY_) < 0)
        return;
    size_t rowBytes = static_cast<size_t>(desc.width) * (desc.pixelFormat.bitCount / 8);
    uint8_t* row = static_cast<uint8_t*>(desc.surface);
    for (int32_t y = 0; y < desc.height; ++y, row += desc.pitch)
        std::fill(row, row + rowBytes, uint8_t{0});
    surface->Unlock(nullptr);
}

bool DDInterface::RunD3DTest(plat::WindowHandle window)
{
    if (mD3DTestRan)
        return false;
    if (!mApp->mTest3D && !mApp->mAutoEnable3D)
        return false;
    mD3DTestRan = true;
    TestD3D(window);
    // A hardware device that draws wrong gives way to the software device,
    // which is then tested (and trusted) as usual; the reason is kept.
    if (!mD3DFailureReason.empty() && mDeviceChoice < mDeviceChoices.size() &&
        mDeviceChoices[mDeviceChoice].hardware) {
        // The driver's own word where it has one.
        std::string driverReason;
        if (mDirectDraw7 && mDirectDraw7->HardwareFailed(driverReason))
            mD3DFailureReason += " (" + driverReason + ")";
        std::string refused = mDeviceChoices[mDeviceChoice].description + ": " + mD3DFailureReason;
        DebugPrintf("3D device refused, using the software device: %s\n", refused.c_str());
        RememberRefusedHardware(refused);
        mHardwareRefused = true;
        if (mDirectDraw)
            mDirectDraw->SetCooperativeLevel(window, plat::DDSCL_NORMAL_);
        mDirectDraw.reset();
        mDirectDraw7.reset();
        HResult olderCreated = DD_OK;
        if (CreateDevice(olderCreated)) {
            mD3DFailureReason.clear();
            mD3DWarning.clear();
            TestD3D(window);
        }
    }
    if (mApp->mAutoEnable3D && mD3DFailureReason.empty() && mD3DWarning.empty())
        mIs3D = true;
    if (!mD3DFailureReason.empty())
        mIs3D = false;
    if (mD3DResultIsNew && (!mD3DFailureReason.empty() || !mD3DWarning.empty()))
        mIs3D = false;
    return true;
}

void DDInterface::TestD3D(plat::WindowHandle window)
{
    // The test runs once per display, at its first Init; its outcome is
    // kept here and in the settings, so the tester need not outlive it.
    D3DTester tester;
    tester.mApp = mApp;
    tester.SetVidMemoryConstraints(static_cast<uint32_t>(std::max(mApp->mMinVidMemory3D, 0)),
                                   static_cast<uint32_t>(std::max(mApp->mRecommendedVidMemory3D, 0)));
    tester.TestD3D(mDirectDraw7, window);
    mD3DFailureReason = tester.FailureReason;
    mD3DWarning = tester.Warning;
    mD3DResultIsNew = tester.mResultIsNew;
}

bool DDInterface::InitRenderer()
{
    return mD3DInterface->InitFromDDInterface(this);
}

void DDInterface::CleanupRenderer()
{
    mD3DInterface->Cleanup();
}

void DDInterface::FlushRenderer()
{
    mD3DInterface->Flush();
}

bool DDInterface::RefuseFailedHardware()
{
    std::string reason;
    if (!mDirectDraw7 || mDeviceChoice >= mDeviceChoices.size() || !mDeviceChoices[mDeviceChoice].hardware ||
        !mDirectDraw7->HardwareFailed(reason))
        return false;
    std::string refused = mDeviceChoices[mDeviceChoice].description + ": " + reason;
    DebugPrintf("3D device failed, using the software device: %s\n", refused.c_str());
    RememberRefusedHardware(refused);
    mHardwareRefused = true;
    return true;
}

namespace {
const char* const kRefusalReason = "Test3D\\HardwareFailureReason";
const char* const kRefusalRenderer = "Test3D\\HardwareFailureRenderer";
const char* const kRefusalDriver = "Test3D\\HardwareFailureDriver";
const char* const kRefusalGuid = "Test3D\\HardwareFailureDisplayGUID";
constexpr uint32_t kGuidSize = sizeof(plat::DeviceIdentifier{}.guid);
} // namespace

void DDInterface::RememberRefusedHardware(const std::string& refused)
{
    WriteRegString(kRefusalReason, refused);
    plat::DeviceIdentifier id;
    if (!mDirectDraw7 || mDirectDraw7->GetDeviceIdentifier(id, 0) < 0) {
        // Without the device's identity the refusal holds for this run only.
        DeleteRegValue(kRefusalRenderer);
        DeleteRegValue(kRefusalDriver);
        DeleteRegValue(kRefusalGuid);
        return;
    }
    WriteRegString(kRefusalRenderer, id.description);
    WriteRegString(kRefusalDriver, id.driver);
    WriteRegValue(kRefusalGuid, plat::kRegBinary, id.guid, kGuidSize);
}

bool DDInterface::HardwareRefusedBefore(plat::SurfaceDevice& device, std::string& reason)
{
    std::string renderer;
    std::string driver;
    uint8_t guid[kGuidSize] = {};
    uint32_t type = 0;
    uint32_t size = kGuidSize;
    if (!ReadRegString(kRefusalReason, reason) || reason.empty() || !ReadRegString(kRefusalRenderer, renderer) ||
        !ReadRegString(kRefusalDriver, driver) || !ReadRegValue(kRefusalGuid, &type, guid, &size) ||
        type != plat::kRegBinary || size != kGuidSize)
        return false;
    plat::DeviceIdentifier id;
    if (device.GetDeviceIdentifier(id, 0) < 0)
        return false;
    return id.description == renderer && id.driver == driver && std::equal(guid, guid + kGuidSize, id.guid);
}

std::string DDInterface::DeviceName() const
{
    if (mDeviceChoice >= mDeviceChoices.size())
        return "";
    const plat::DeviceChoice& choice = mDeviceChoices[mDeviceChoice];
    return choice.name + " (" + choice.description + ")";
}

D3DRoute* DDInterface::Renderer() const
{
    return mIs3D && mInitialized ? mD3DInterface.get() : nullptr;
}

void DDInterface::UseVideoMemoryDrawSurface(bool on)
{
    CritSectLock lock(mCritSect);
    mVideoMemoryDrawing = on;
    if (!mBackSurface) {
        plat::SurfaceDesc desc;
        desc.flags = plat::DDSD_CAPS_ | plat::DDSD_HEIGHT_ | plat::DDSD_WIDTH_;
        desc.width = mDrawWidth;
        desc.height = mDrawHeight;
        desc.caps = plat::DDSCAPS_VIDEOMEMORY_;
        if (CreateSurface(desc, mBackSurface) < 0)
            mVideoMemoryDrawing = false;
    }
    delete mScreenImage;
    mScreenImage = new DDImage(this);
    mScreenImage->SetSurface(mVideoMemoryDrawing ? mBackSurface : mDrawSurface);
    mScreenImage->mNoLock = mVideoMemoryDrawing;
    mScreenImage->mVideoMemory = mVideoMemoryDrawing;
    // The frame is opaque: every drawing goes straight onto the surface.
    mScreenImage->ForceAlphaFlags(false, false);
}

void DDInterface::AddDDImage(DDImage* image)
{
    CritSectLock lock(mCritSect);
    mDDImageSet.insert(image);
}

void DDInterface::RemoveDDImage(DDImage* image)
{
    CritSectLock lock(mCritSect);
    mDDImageSet.erase(image);
}

void DDInterface::RemoveImageData(MemoryImage* image)
{
    CritSectLock lock(mCritSect);
    mD3DInterface->RemoveImageData(image);
}

void DDInterface::Cleanup()
{
    CritSectLock lock(mCritSect);
    mInitialized = false;
    CleanupRenderer();
    delete mOldCursorAreaImage;
    mOldCursorAreaImage = nullptr;
    delete mNewCursorAreaImage;
    mNewCursorAreaImage = nullptr;
    mOldCursorArea.reset();
    mNewCursorArea.reset();
    delete mScreenImage;
    mScreenImage = nullptr;
    mDrawSurface.reset();
    mBackSurface.reset();
    mPrimarySurface.reset();
    if (mDirectDraw) {
        mDirectDraw->SetCooperativeLevel(mWindow, plat::DDSCL_NORMAL_);
        mDirectDraw.reset();
    }
    mDirectDraw7.reset();
}

bool DDInterface::Redraw(const Rect* dirty)
{
    CritSectLock lock(mCritSect);
    if (!mInitialized)
        return false;

    mPresenting = true;
    plat::BltFx fx;

    // A card that failed: the application makes the display anew, on the
    // software device in the same mode, once this present reports failure.
    if (RefuseFailedHardware()) {
        mErrorString = "3D device failed";
        LastD3DErrorText.clear();
        mPresenting = false;
        return false;
    }

    if (mIs3D) {
        // A 3-D call failed during the frame: the application rebuilds the
        // display in 2-D mode once this present reports failure.
        if (!LastD3DErrorText.empty()) {
            mErrorString = LastD3DErrorText;
            DebugPrintf("3D error, leaving 3D mode: %s\n", LastD3DErrorText.c_str());
            LastD3DErrorText.clear();
            mPresenting = false;
            mIs3D = false;
            return false;
        }
        FlushRenderer();
    }

    plat::RectI source;
    plat::RectI dest;
    if (dirty != nullptr && !mIsAspectCorrected) {
        source = ToRectI(*dirty);
        dest = source;
    } else {
        dest = ToRectI(mPresentationRect);
        source = plat::RectI{0, 0, mDrawWidth, mDrawHeight};
    }
    if (mIsAspectCorrected)
        fx.ddfx = plat::DDBLTFX_ARITHSTRETCHY_;

    plat::PointI origin = plat::GetWindowSystem().ClientToScreen(mWindow, plat::PointI{0, 0});
    dest.left += origin.x;
    dest.right += origin.x;
    dest.top += origin.y;
    dest.bottom += origin.y;

    // Drawing still pending on the draw surface finishes before it is read.
    mDrawSurface->FinishDrawing();

    bool presented = false;
    if (mIsWindowed) {
        plat::Surface* from = mDrawSurface.get();
        mCursorX = mNextCursorX.load();
        mCursorY = mNextCursorY.load();
        if (mVideoMemoryDrawing && mBackSurface) {
            from = mBackSurface.get();
            DrawCursor(from, true);
        } else {
            DrawCursor(from, false);
        }
        HResult result = mPrimarySurface->Blt(&dest, from, &source, plat::DDBLT_WAIT_, &fx);
        if (from == mDrawSurface.get() && mCursorShown) {
            // The cursor now on the screen is the one drawn into the frame;
            // the old-area buffer holds what lies under it.
            RestoreCursorArea(from);
            mCursorShown = true;
        }
        presented = !CheckDDResult("Redraw Windowed", result);
    } else if (mApp->mDisplayFlag) {
        HResult result = DD_OK;
        if (!mVideoMemoryDrawing)
            result = mBackSurface->Blt(&dest, mDrawSurface.get(), &source, plat::DDBLT_WAIT_, &fx);
        mCursorX = mNextCursorX.load();
        mCursorY = mNextCursorY.load();
        DrawCursor(mBackSurface.get(), true);
        // A frame that never reached the back buffer is not presented.
        if (result >= 0)
            result = mPrimarySurface->Flip(nullptr, plat::DDFLIP_WAIT_);
        mPresenting = false;
        presented = !CheckDDResult("Redraw FullScreen Flip", result);
    } else {
        // The cursor thread keeps the cursor on the primary here.
        HResult result = mPrimarySurface->Blt(&dest, mDrawSurface.get(), &source, plat::DDBLT_WAIT_, &fx);
        presented = !CheckDDResult("Redraw FullScreen Blt", result);
    }

    mPresenting = false;
    // The card may fail in the present itself; nothing reached the window.
    if (presented && RefuseFailedHardware()) {
        mErrorString = "3D device failed";
        LastD3DErrorText.clear();
        return false;
    }
    return presented;
}

void DDInterface::RestoreDisplayMode()
{
    // Called on the way out of the process, possibly from another thread, so
    // it takes no lock.
    if (std::shared_ptr<plat::SurfaceDevice> device = mDirectDraw)
        device->RestoreDisplayMode();
}

} // namespace Zest

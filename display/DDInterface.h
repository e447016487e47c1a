#pragma once
// The display: owns the surface device, the primary surface, the back surface
// and the draw surface every frame is drawn into, and presents a frame with
// Redraw: in a window by a blit onto the window's picture, in exclusive full
// screen by a page flip or a blit. The primary must have 16 or 32 bits per
// pixel. The application object creates one display with its first main
// window and calls Init again on every change of screen mode.
//
// The draw surface is wrapped in the screen image (a surface image), which
// the widget manager draws into; the two cursor buffers are wrapped likewise.
// The display owns one Direct3D renderer, started on the draw surface in 3-D
// mode; the renderer and the start-up test are reached through the hooks
// marked below, which tests may replace.
#include <atomic>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "core/threads/CriticalSection.h"
#include "display/DirectXErrors.h"
#include "media/Ratio.h"
#include "media/Rect.h"
#include "media/images/NativeDisplay.h"
#include "platform/surface/Surface.h"
#include "platform/window/Window.h"

namespace Zest {

class ZestAppBase;
class Image;
class MemoryImage;
class DDImage;
class D3DRoute;
class D3DInterface;

// Holds the display lock for a scope, on every return path.
using CritSectLock = AutoCrit;

// Whether the primary's channels lie blue lowest and red highest. Rewritten
// by every DDInterface::CreateSurface; the surface blits read it.
extern std::atomic<bool> SurfaceIsRGBOrder;

class DDInterface : public NativeDisplay {
public:
    enum Result {
        RESULT_OK = 0,
        RESULT_FAIL = 1,
        RESULT_DD_CREATE_FAIL = 2,
        RESULT_SURFACE_FAIL = 3,
        RESULT_EXCLUSIVE_FAIL = 4,
        RESULT_DISPCHANGE_FAIL = 5,
        RESULT_INVALID_COLORDEPTH = 6,
        RESULT_3D_FAIL = 7,
    };

    explicit DDInterface(ZestAppBase* app);
    ~DDInterface() override;
    DDInterface(const DDInterface&) = delete;
    DDInterface& operator=(const DDInterface&) = delete;

    // Creates (or re-creates) the device and every surface for the window at
    // the application's width and height; a Result.
    int Init(plat::WindowHandle window, bool windowed);
    static std::string ResultToString(int result);
    // True when the result is a failure; the error text then names the call
    // and the error.
    bool CheckDDResult(const char* callName, HResult result);
    // The only way surfaces are made. Fails without a primary surface, whose
    // format every surface must match.
    HResult CreateSurface(const plat::SurfaceDesc& desc, std::shared_ptr<plat::Surface>& out);
    void ClearSurface(plat::Surface* surface);
    // Runs the start-up 3-D test once and decides 3-D mode; false when no
    // test ran.
    bool RunD3DTest(plat::WindowHandle window);

    DDImage* GetScreenImage() { return mScreenImage; }
    // The surface the frame is drawn into (the back surface while drawing
    // goes to video memory).
    plat::Surface* GetDrawSurface() const { return mDrawSurface.get(); }
    void UseVideoMemoryDrawSurface(bool on);
    void AddDDImage(DDImage* image);
    void RemoveDDImage(DDImage* image);
    void RemoveImageData(MemoryImage* image);
    void Cleanup();
    // Presents the draw surface; false when nothing could be presented.
    bool Redraw(const Rect* dirty);

    // On the main thread. The image's drawing caches are built here, so that
    // the cursor thread only ever reads them.
    bool SetCursorImage(Image* image);
    // Called by the cursor thread.
    void MoveCursor(int x, int y);
    void RestoreDisplayMode();

    // One of the two images that wrap the cursor buffers.
    bool IsCursorAreaImage(const DDImage* image) const
    {
        return image != nullptr && (image == mOldCursorAreaImage || image == mNewCursorAreaImage);
    }
    // The renderer the surface images hand their drawing to while they are
    // its draw target: the 3-D renderer while 3-D mode is on and the display
    // is started; null otherwise.
    virtual D3DRoute* Renderer() const;
    // The 3-D renderer itself, started or not (never null).
    D3DInterface* GetD3DInterface() const { return mD3DInterface.get(); }

protected:
    // --- 3-D hooks: the renderer and its start-up test -------------------
    // Fills the test's failure reason, warning and result-is-new flag.
    virtual void TestD3D(plat::WindowHandle window);
    // Starts the renderer on the display's surfaces; on failure the pending
    // 3-D error (LastD3DErrorText) says why.
    virtual bool InitRenderer();
    virtual void CleanupRenderer();

public:
    // Ends a pending 3-D scene, so that other drawing can reach the draw
    // surface.
    virtual void FlushRenderer();

protected:

    // --- Software cursor ----------------------------------------------------
    // screenCoordinates: the surface is addressed in screen coordinates (the
    // primary, or the full-screen back buffer), not in the draw buffer's.
    void DrawCursor(plat::Surface* surface, bool screenCoordinates);
    void RestoreCursorArea(plat::Surface* surface);
    void MoveCursorOnScreen(plat::Surface* surface, int x, int y);

private:
    // The steps of Init, each with the Result it fails with.
    bool CreateDevice(HResult& olderCreated);
    void ResetGeometry(plat::WindowHandle window, bool windowed);
    plat::SurfaceDesc DrawSurfaceDesc() const;
    int InitWindowed(plat::WindowHandle window);
    void FitDrawBufferToDesktop();
    int InitFullScreen(plat::WindowHandle window);
    bool AttachClipper(plat::WindowHandle window, const char* callName);
    void ReadRefreshRate();
    bool CreateCursorAreas();
    bool ReadPrimaryFormat();
    // A hardware device that failed while drawing or presenting is passed
    // over from then on, its reason kept as the start-up test keeps its own;
    // true when it was.
    bool RefuseFailedHardware();
    // The refusal kept with the identity of the device refused (its
    // renderer, its driver and the identifier that follows the driver's
    // version), so that later starts pass the same device over.
    void RememberRefusedHardware(const std::string& refused);
    // Whether the settings keep a refusal of this very device (same
    // renderer, driver and identifier); then the reason kept.
    bool HardwareRefusedBefore(plat::SurfaceDevice& device, std::string& reason);

    void ReadPixelFormat(const plat::PixelFormat& format);
    void RebuildSaturationTables();

    // The cursor's steps.
    Rect CursorArea(int32_t x, int32_t y) const;
    plat::PointI CursorOrigin(bool screenCoordinates) const;
    void DrawCursorImage(Image* target, int32_t x, int32_t y);
    bool SaveUnderCursor(plat::Surface* buffer, plat::Surface* surface, const Rect& area, bool screenCoordinates,
                         plat::RectI& visible, plat::RectI& offset);
    // The cursor image can be drawn from the caches SetCursorImage built,
    // without building any.
    bool CursorDrawsFromCaches() const;

public:
    ZestAppBase* mApp = nullptr;
    bool mIs3D = false;
    // Guards surfaces, textures, the image set and the shared images against
    // the cursor and loading threads.
    CriticalSection mCritSect;
    // The cursor thread draws nothing while a frame is being presented.
    std::atomic<bool> mPresenting{false};

    std::shared_ptr<plat::SurfaceDevice> mDirectDraw;
    std::shared_ptr<plat::SurfaceDevice> mDirectDraw7;  // null when the newer entry point is missing
    std::shared_ptr<plat::Surface> mPrimarySurface;
    // Full screen: the flip chain's back buffer; in a window: a surface of the
    // draw size for drawing in video memory.
    std::shared_ptr<plat::Surface> mBackSurface;
    std::shared_ptr<plat::Surface> mDrawSurface;

    int32_t mDrawWidth = 0;
    int32_t mDrawHeight = 0;
    Ratio mDrawAspect;
    int32_t mDesktopWidth = 0;
    int32_t mDesktopHeight = 0;
    Ratio mDesktopAspect;
    bool mIsAspectCorrected = false;
    int32_t mDisplayWidth = 0;
    int32_t mDisplayHeight = 0;
    Ratio mDisplayAspect;
    // Where the draw buffer lands on the primary, in client coordinates.
    Rect mPresentationRect;
    // The full-screen mode's depth: the application's colour depth, 32 by
    // default; kept here while the application object has no field for it.
    int32_t mRequestedBitsPerPixel = 32;
    int32_t mRefreshRate = 60;
    int32_t mMillisecondsPerRefresh = 16;
    // Set when the monitor's frequency could not be read or lay outside 60 to
    // 100 Hz: frame pacing by vertical sync cannot be trusted then.
    bool mRefreshUnreliable = false;

    // Additive drawing adds two channel values and looks the sum up here
    // instead of clamping it.
    std::vector<int32_t> mRedAddTable;
    std::vector<int32_t> mGreenAddTable;
    std::vector<int32_t> mBlueAddTable;

    bool mInitialized = false;
    plat::WindowHandle mWindow = nullptr;
    bool mIsWindowed = true;
    DDImage* mScreenImage = nullptr;  // owned; wraps the draw or the back surface
    std::set<DDImage*> mDDImageSet;
    bool mVideoMemoryDrawing = false;
    int32_t mInitCount = 0;

    // Start-up 3-D test results (the tester joins later).
    bool mD3DTestRan = false;
    // The surface library's device list (the hardware device first where
    // there is one) and the entry in use. A hardware device whose start-up
    // test failed is passed over from then on: the software device takes its
    // place in 3-D mode.
    std::vector<plat::DeviceChoice> mDeviceChoices;
    size_t mDeviceChoice = 0;
    bool mHardwareRefused = false;
    // "<name> (<description>)" of the device in use, for the statistics.
    std::string DeviceName() const;
    std::string mD3DFailureReason;
    std::string mD3DWarning;
    bool mD3DResultIsNew = false;
    // The 3-D renderer, made with the display. Its pending error
    // (LastD3DErrorText) ends 3-D mode at the next present.
    std::unique_ptr<D3DInterface> mD3DInterface;

    // Software cursor.
    int32_t mCursorWidth = 64;
    int32_t mCursorHeight = 64;
    std::atomic<int32_t> mNextCursorX{0};  // last mouse position the cursor thread reported
    std::atomic<int32_t> mNextCursorY{0};
    std::atomic<int32_t> mCursorX{0};  // where the cursor is drawn
    std::atomic<int32_t> mCursorY{0};
    Image* mCursorImage = nullptr;
    float mCursorFrame = 0.0f;
    // The old-area buffer holds what lies under the cursor on the screen.
    std::atomic<bool> mCursorShown{false};
    std::shared_ptr<plat::Surface> mOldCursorArea;
    std::shared_ptr<plat::Surface> mNewCursorArea;
    DDImage* mOldCursorAreaImage = nullptr;  // owned; wrap the two buffers
    DDImage* mNewCursorAreaImage = nullptr;

    // The last failed call and its error, or the 3-D start error.
    std::string mErrorString;
};

} // namespace Zest

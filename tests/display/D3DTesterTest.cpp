/*
 * Tests the 3-D tester from end to end: the result it keeps in the settings, its video memory and
 * card rules, its part in demos, the read-back of the render target, the render tests, and the
 * display start that relies on it. Scripted wrappers sit between the tester and the headless
 * device. The outermost one hands out wrapped 3-D objects when a scene hook is set, so a test can
 * change pixels between the end of a scene and their read-back. The fixture installs the platform
 * services, and Run() puts a fresh tester on the scripted device. Whatever a test scripts (limits,
 * kept values, hook, device configuration) has to be in place before that run starts.
 */
#include "display/d3d/D3DTester.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "display/DirectXErrors.h"
#include "platform/system/Clock.h"
#include "platform/device3d/Device3D.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"
#include "platform/files/Settings.h"
#include "platform/system/System.h"
#include "platform/window/Window.h"

namespace {

namespace fs = std::filesystem;
using Zest::D3DTester;
using Zest::D3DTestImage;

// The fixture sets the application's key to "Cat Game", and the tester keeps its values in Test3D
// below it. The two must change together, or the helpers would read and write a key the tester
// never looks at.
const char* const kKey = "SOFTWARE\\Cat Game\\Test3D";
// The scripted adapter reports this identifier and Keep() stores it by default, so a kept result
// matches the adapter unless a test passes other bytes.
constexpr uint8_t kGuid[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};

std::string ErrorName(plat::SurfaceResult result) { return Zest::DirectXErrorName(result); }

// A surface of any depth in plain memory: the read-back's odd depths cannot
// be made by the surface device.
class PlainSurface final : public plat::Surface {
public:
    // Rows are packed without padding, so the pitch is the width times the whole bytes of a pixel:
    // 4 pixels of 16 bits give 8. The vector starts zeroed, which is why a pixel that was never
    // put reads back as black.
    PlainSurface(int32_t width, int32_t height, const plat::PixelFormat& format)
        : mWidth(width), mHeight(height), mFormat(format), mPitch(width * static_cast<int32_t>(format.bitCount / 8)),
          mPixels(static_cast<size_t>(mPitch) * static_cast<size_t>(height))
    {
    }
    // Hands out the whole surface whatever rectangle is asked for. A second lock before the unlock
    // is refused, as is an unlock without a lock, so unbalanced pairs show up as errors.
    plat::SurfaceResult Lock(const plat::RectI*, plat::SurfaceDesc& out, uint32_t) override
    {
        if (mLocked)
            return plat::DDERR_SURFACEBUSY_;
        mLocked = true;
        // The description carries no pixel pointer of its own, so the pointer is added after it
        // has been filled in.
        GetSurfaceDesc(out);
        out.surface = mPixels.data();
        return plat::DD_OK_;
    }
    plat::SurfaceResult Unlock(const plat::RectI*) override
    {
        if (!mLocked)
            return plat::DDERR_NOTLOCKED_;
        mLocked = false;
        return plat::DD_OK_;
    }
    // Reading a target back needs just the lock, the unlock and the description. The remaining
    // calls answer with an error, so code that starts to depend on one of them gets a failure and
    // not a silent success.
    plat::SurfaceResult Blt(const plat::RectI*, plat::Surface*, const plat::RectI*, uint32_t,
                            const plat::BltFx*) override
    {
        return plat::DDERR_UNSUPPORTED_;
    }
    plat::SurfaceResult Flip(plat::Surface*, uint32_t) override { return plat::DDERR_UNSUPPORTED_; }
    plat::SurfaceResult GetAttachedSurface(uint32_t, std::shared_ptr<plat::Surface>&) override
    {
        return plat::DDERR_NOTFOUND_;
    }
    plat::SurfaceResult GetSurfaceDesc(plat::SurfaceDesc& out) override
    {
        out.flags = plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_ | plat::DDSD_PITCH_ | plat::DDSD_PIXELFORMAT_;
        out.width = mWidth;
        out.height = mHeight;
        out.pitch = mPitch;
        out.pixelFormat = mFormat;
        return plat::DD_OK_;
    }
    plat::SurfaceResult SetColorKey(uint32_t, const plat::ColorKey*) override { return plat::DDERR_UNSUPPORTED_; }
    plat::SurfaceResult GetColorKey(uint32_t, plat::ColorKey&) override { return plat::DDERR_NOCOLORKEY_; }
    plat::SurfaceResult SetClipper(std::shared_ptr<plat::Clipper>) override { return plat::DDERR_UNSUPPORTED_; }

    // Copies the low bytes of the value, as many as a pixel has, which relies on a little-endian
    // machine. In a 4-pixel row of 16 bits, pixel (2, 1) lands at byte 1 * 8 + 2 * 2 = 12. The
    // position is not checked and must lie inside the surface.
    void Put(int32_t x, int32_t y, uint32_t value)
    {
        std::memcpy(mPixels.data() + static_cast<size_t>(y) * mPitch + static_cast<size_t>(x) * (mFormat.bitCount / 8),
                    &value, mFormat.bitCount / 8);
    }

    int32_t mWidth;
    int32_t mHeight;
    plat::PixelFormat mFormat;
    int32_t mPitch;
    std::vector<uint8_t> mPixels;
    // Open to the tests, which check after a read-back, and after one that threw, that the lock
    // was given up.
    bool mLocked = false;
};

// Called after each scene the device ends (counted from 1) with the render
// target, so a test can spoil what a render test reads back.
using SceneHook = std::function<void(int scene, plat::Surface& target)>;

// Forwards each call to the device inside and steps in only at the end of a scene. It holds the
// render target as well, because the hook needs the surface and EndScene does not pass one.
class ScriptedDevice3D final : public plat::Device3D {
public:
    ScriptedDevice3D(std::shared_ptr<plat::Device3D> inner, std::shared_ptr<plat::Surface> target, SceneHook hook)
        : mInner(std::move(inner)), mTarget(std::move(target)), mHook(std::move(hook))
    {
    }
    plat::SurfaceResult GetCaps(plat::DeviceCaps& out) override { return mInner->GetCaps(out); }
    plat::SurfaceResult EnumTextureFormats(const plat::TextureFormatCallback& callback) override
    {
        return mInner->EnumTextureFormats(callback);
    }
    plat::SurfaceResult SetRenderTarget(std::shared_ptr<plat::Surface> target, uint32_t flags) override
    {
        return mInner->SetRenderTarget(std::move(target), flags);
    }
    plat::SurfaceResult SetViewport(const plat::Viewport& viewport) override { return mInner->SetViewport(viewport); }
    plat::SurfaceResult GetViewport(plat::Viewport& out) override { return mInner->GetViewport(out); }
    plat::SurfaceResult Clear(int32_t count, const plat::RectI* rects, uint32_t flags, uint32_t color, float z,
                              uint32_t stencil) override
    {
        return mInner->Clear(count, rects, flags, color, z, stencil);
    }
    plat::SurfaceResult BeginScene() override { return mInner->BeginScene(); }
    plat::SurfaceResult EndScene() override
    {
        // The scene is ended first, so the hook finds the finished picture and its changes are not
        // drawn over. A scene that fails to end is neither counted nor shown to the hook, and the
        // caller gets the inner result in either case.
        plat::SurfaceResult result = mInner->EndScene();
        if (result >= 0 && mHook)
            mHook(++mScenes, *mTarget);
        return result;
    }
    plat::SurfaceResult SetRenderState(plat::RenderState state, uint32_t value) override
    {
        return mInner->SetRenderState(state, value);
    }
    plat::SurfaceResult GetRenderState(plat::RenderState state, uint32_t& value) override
    {
        return mInner->GetRenderState(state, value);
    }
    plat::SurfaceResult SetTextureStageState(int32_t stage, plat::StageState state, uint32_t value) override
    {
        return mInner->SetTextureStageState(stage, state, value);
    }
    plat::SurfaceResult GetTextureStageState(int32_t stage, plat::StageState state, uint32_t& value) override
    {
        return mInner->GetTextureStageState(stage, state, value);
    }
    plat::SurfaceResult SetTexture(int32_t stage, std::shared_ptr<plat::Surface> texture) override
    {
        return mInner->SetTexture(stage, std::move(texture));
    }
    plat::SurfaceResult DrawPrimitive(plat::PrimitiveType type, uint32_t fvf, const void* vertices, int32_t count,
                                      uint32_t flags) override
    {
        return mInner->DrawPrimitive(type, fvf, vertices, count, flags);
    }

private:
    std::shared_ptr<plat::Device3D> mInner;
    std::shared_ptr<plat::Surface> mTarget;
    SceneHook mHook;
    // Belongs to this device, so the numbering starts again at 1 with each device created. A hook
    // can therefore name a render test by its place in one run.
    int mScenes = 0;
};

// Exists to get the hook into the devices it creates; the creation itself is done by the object
// inside.
class ScriptedDirect3D final : public plat::Direct3D {
public:
    ScriptedDirect3D(std::shared_ptr<plat::Direct3D> inner, SceneHook hook)
        : mInner(std::move(inner)), mHook(std::move(hook))
    {
    }
    plat::SurfaceResult CreateDevice(plat::DeviceKind kind, std::shared_ptr<plat::Surface> target,
                                     std::shared_ptr<plat::Device3D>& out) override
    {
        std::shared_ptr<plat::Device3D> inner;
        plat::SurfaceResult result = mInner->CreateDevice(kind, target, inner);
        // Only a device that was really made is wrapped. After a refusal the caller's pointer
        // stays as it was and the inner error is returned, so the tester sees the same failure as
        // without the wrapper.
        if (inner)
            out = std::make_shared<ScriptedDevice3D>(inner, target, mHook);
        return result;
    }

private:
    std::shared_ptr<plat::Direct3D> mInner;
    SceneHook mHook;
};

// The device handed to the tester: the headless device underneath, with the
// adapter identity and video memory the test chooses.
class ScriptedDevice final : public plat::SurfaceDevice {
public:
    explicit ScriptedDevice(std::shared_ptr<plat::SurfaceDevice> inner) : mInner(std::move(inner))
    {
        // The description names a maker that the card rule accepts without card lists and whatever
        // the driver's year, so a test that leaves the identity alone gets no card warning.
        mIdentity.driver = "nvtest.dll";
        mIdentity.description = "NVIDIA Test Adapter";
        std::memcpy(mIdentity.guid, kGuid, sizeof kGuid);
    }

    plat::SurfaceResult QueryInterface(plat::DeviceInterface which, std::shared_ptr<plat::SurfaceDevice>& out) override
    {
        return mInner->QueryInterface(which, out);
    }
    plat::SurfaceResult SetCooperativeLevel(plat::WindowHandle window, uint32_t flags) override
    {
        return mInner->SetCooperativeLevel(window, flags);
    }
    plat::SurfaceResult SetDisplayMode(int32_t width, int32_t height, int32_t bits) override
    {
        return mInner->SetDisplayMode(width, height, bits);
    }
    plat::SurfaceResult RestoreDisplayMode() override { return mInner->RestoreDisplayMode(); }
    plat::SurfaceResult CreateSurface(const plat::SurfaceDesc& desc, std::shared_ptr<plat::Surface>& out) override
    {
        return mInner->CreateSurface(desc, out);
    }
    plat::SurfaceResult CreateClipper(uint32_t flags, std::shared_ptr<plat::Clipper>& out) override
    {
        return mInner->CreateClipper(flags, out);
    }
    plat::SurfaceResult GetMonitorFrequency(uint32_t& hertz) override { return mInner->GetMonitorFrequency(hertz); }
    plat::SurfaceResult FlipToGDISurface() override { return mInner->FlipToGDISurface(); }
    // There are three outcomes: with no amount set, the inner device answers; with an amount and a
    // failing result, the error is returned and both outputs stay untouched; otherwise total and
    // free are the same scripted amount. The caps are ignored once an amount is set.
    plat::SurfaceResult GetAvailableVidMem(uint32_t caps, uint32_t& total, uint32_t& free) override
    {
        if (!mVideoMemory)
            return mInner->GetAvailableVidMem(caps, total, free);
        if (mVideoMemoryResult < 0)
            return mVideoMemoryResult;
        total = *mVideoMemory;
        free = *mVideoMemory;
        return plat::DD_OK_;
    }
    plat::SurfaceResult GetDeviceIdentifier(plat::DeviceIdentifier& out, uint32_t) override
    {
        out = mIdentity;
        return plat::DD_OK_;
    }
    plat::SurfaceResult CreatePalette(uint32_t caps, const plat::PaletteEntry* entries,
                                      std::shared_ptr<plat::Palette>& out) override
    {
        return mInner->CreatePalette(caps, entries, out);
    }
    // Asks the inner device, so a configured refusal of the query comes through unchanged. The
    // wrapper is put around the answer only if a hook is set, and it copies the hook at that
    // moment: a hook set later does not reach objects already handed out.
    plat::SurfaceResult GetDirect3D(std::shared_ptr<plat::Direct3D>& out) override
    {
        std::shared_ptr<plat::Direct3D> inner;
        plat::SurfaceResult result = plat::QueryDirect3D(*mInner, inner);
        if (inner)
            out = mHook ? std::make_shared<ScriptedDirect3D>(inner, mHook) : inner;
        return result;
    }

    std::shared_ptr<plat::SurfaceDevice> mInner;
    plat::DeviceIdentifier mIdentity;
    std::optional<uint32_t> mVideoMemory;  // bytes; unset: the device's own answer
    // Has an effect only while mVideoMemory holds an amount; without one the inner device answers
    // and this is not looked at.
    plat::SurfaceResult mVideoMemoryResult = plat::DD_OK_;
    SceneHook mHook;
};

// An application in a headless world with settings in memory, working in a
// folder of its own (where the card lists are looked for), and a tester to
// run on a scripted device.
class D3DTesterTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "zesttester-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so the pattern holds the real folder
        // name afterwards. Each test gets an empty folder, which is what makes "no card list" the
        // starting state.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        mFolder = pattern;
        mOldCwd = plat::GetCurrentDirectory();
        plat::SetCurrentDirectory(mFolder);
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            mOldRuntimeDir = old;
        // The old value was saved first, and a variable that was not set at all is remembered as
        // such, so TearDown can tell "restore" from "unset". Anything written there during the
        // test goes away with the folder.
        setenv("XDG_RUNTIME_DIR", mFolder.c_str(), 1);
        plat::SetClock(&mClock);
        plat::SetWindowSystem(plat::CreateHeadlessWindowSystem());
        plat::SetSettingsStore(std::make_unique<plat::MemorySettingsStore>());
        plat::SetSingleInstanceEnabled(false);
        plat::SetMessageBoxQuiet(true);
        auto headless = plat::CreateHeadlessSurfaceLibrary();
        // The pointer is borrowed before ownership moves to the platform on the next line. It is
        // good only as long as that library stays installed.
        mSurfaces = headless.get();
        plat::SetSurfaceLibrary(std::move(headless));
        plat::ResetDevice3DConfig();
        // Recording is switched off and the record emptied, so calls left by an earlier test
        // cannot be taken for calls of this one.
        plat::SetDevice3DRecording(false);
        plat::TakeDevice3DCalls();

        mApp = std::make_unique<Zest::ZestAppBase>();
        // Leads to kKey. Tests that need another spelling of the key, or none, change it before
        // they run a tester.
        mApp->mRegKey = "Cat Game";
        std::shared_ptr<plat::SurfaceDevice> inner;
        ASSERT_EQ(mSurfaces->CreateDeviceEx(inner), plat::DD_OK_);
        mDevice = std::make_shared<ScriptedDevice>(inner);
    }

    void TearDown() override
    {
        // The tester, the device and the application go first, while the libraries, settings and
        // clock they were built on are still installed. Taking the services away before them would
        // leave their destructors without a platform.
        mTester.reset();
        mDevice.reset();
        mApp.reset();
        plat::SetDevice3DRecording(false);
        plat::TakeDevice3DCalls();
        plat::ResetDevice3DConfig();
        plat::SetSurfaceLibrary(nullptr);
        plat::SetSettingsStore(nullptr);
        plat::SetWindowSystem(nullptr);
        plat::SetClock(nullptr);
        if (mOldRuntimeDir)
            setenv("XDG_RUNTIME_DIR", mOldRuntimeDir->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        // The working directory is moved back before the folder is removed, so the process does
        // not stay in a directory that no longer exists. The removal takes an error code and so
        // reports a failure without throwing.
        plat::SetCurrentDirectory(mOldCwd);
        std::error_code ec;
        fs::remove_all(mFolder, ec);
        plat::ClearResolverCache();
    }

    // A fresh tester with the current limits, run on the scripted device.
    D3DTester& Run()
    {
        // Assigning the new tester destroys the previous one, so a reference from an earlier Run()
        // must not be used after this call. The limits are set before the test starts because they
        // are compared with those of the kept result.
        mTester = std::make_unique<D3DTester>();
        mTester->SetVidMemoryConstraints(mMin, mRec);
        mTester->TestD3D(mDevice, nullptr);
        return *mTester;
    }

    static plat::SettingsStore& Store() { return plat::GetSettingsStore(); }

    // Writes the four bytes lowest first, the layout the tester keeps: 6 becomes 6, 0, 0, 0.
    static void KeepDword(const char* name, uint32_t value)
    {
        plat::RegValue v;
        v.type = plat::kRegDword;
        for (int i = 0; i < 4; ++i)
            v.data.push_back(static_cast<uint8_t>(value >> (8 * i)));
        ASSERT_TRUE(Store().WriteValue(kKey, name, v));
    }
    // The closing zero is part of the stored data, as in the texts the tester writes: "Kept
    // warning" takes 13 bytes for 12 characters.
    static void KeepText(const char* name, const std::string& text)
    {
        plat::RegValue v;
        v.type = plat::kRegString;
        v.data.assign(text.begin(), text.end());
        v.data.push_back(0);
        ASSERT_TRUE(Store().WriteValue(kKey, name, v));
    }
    // A kept result as an earlier run would have left it.
    void Keep(const std::string& failure, const std::string& warning, uint32_t min, uint32_t rec,
              const uint8_t* guid = kGuid)
    {
        // All six values are written each time, so one that an earlier round deleted or spoiled is
        // whole again. Version 2 is the one the tester takes; a test below shows that a result
        // marked 1 is ignored.
        ASSERT_TRUE(Store().CreateKey(kKey));
        KeepDword("Version", 2);
        KeepDword("MinVidMemory", min);
        KeepDword("RecVidMemory", rec);
        plat::RegValue g;
        g.type = plat::kRegBinary;
        g.data.assign(guid, guid + 16);
        ASSERT_TRUE(Store().WriteValue(kKey, "DisplayGUID", g));
        KeepText("FailureReason", failure);
        KeepText("Warning", warning);
    }
    // Answers nothing when the value is missing. Tests that read through the result without
    // checking it count on the value being there.
    static std::optional<plat::RegValue> Kept(const char* name)
    {
        plat::RegValue v;
        if (!Store().ReadValue(kKey, name, v))
            return std::nullopt;
        return v;
    }
    // Returns the stored bytes with their closing zero. An empty kept text is thus a string of one
    // zero byte, which differs both from "" and from the "<missing>" given for an absent value.
    static std::string KeptText(const char* name)
    {
        std::optional<plat::RegValue> v = Kept(name);
        if (!v)
            return "<missing>";
        return std::string(v->data.begin(), v->data.end());
    }

    // A bare name ends up in the test's own folder, since that is the working directory, and this
    // is where the tester looks for its card lists.
    static void WriteText(const std::string& name, const std::string& text)
    {
        ASSERT_TRUE(plat::WriteFileAtomic(name, text.data(), text.size()));
    }

    // Bytes of the screen's picture, which count as video memory in use.
    static uint32_t ScreenBytes()
    {
        // Counts 4 bytes a pixel whatever the desktop's depth: a screen of 640 x 480 would give
        // 1,228,800 bytes. Tests subtract this from a limit to place the tester's sum exactly on
        // it.
        plat::WindowSystem& windows = plat::GetWindowSystem();
        return static_cast<uint32_t>(windows.GetSystemMetric(plat::SM_CXSCREEN_) *
                                     windows.GetSystemMetric(plat::SM_CYSCREEN_) * 4);
    }

    // The render tests draw inside scenes, so a record without a single scene begun shows that
    // none of them ran.
    static bool AnyScene(const std::vector<plat::Device3DCall>& calls)
    {
        for (const plat::Device3DCall& call : calls)
            if (call.kind == plat::Device3DCall::Kind::kBeginScene)
                return true;
        return false;
    }

    plat::TestClock mClock{1000};
    std::string mFolder;
    std::string mOldCwd;
    std::optional<std::string> mOldRuntimeDir;
    plat::HeadlessSurfaceLibrary* mSurfaces = nullptr;
    std::unique_ptr<Zest::ZestAppBase> mApp;
    std::shared_ptr<ScriptedDevice> mDevice;
    std::unique_ptr<D3DTester> mTester;
    // Both limits are in megabytes. They are the defaults that the kept results in the tests are
    // written with, so changing them here turns those hits into misses.
    uint32_t mMin = 6;
    uint32_t mRec = 14;
};

// --- the kept result -------------------------------------------------------------

TEST_F(D3DTesterTest, AKeptAcceptanceAnswersWithoutDrawingAndKeepsItsWarning)
{
    Keep("", "Kept warning", 6, 14);
    // Only devices made while recording is on are recorded, so this comes before the run. The
    // second argument is false because nothing has to be drawn here; a test that needs real pixels
    // passes true.
    plat::SetDevice3DRecording(true, false);
    D3DTester& tester = Run();
    EXPECT_FALSE(AnyScene(plat::TakeDevice3DCalls()));
    EXPECT_EQ(tester.mImage.mWidth, 0);  // no render target was made
    EXPECT_EQ(tester.FailureReason, "");
    EXPECT_EQ(tester.Warning, "Kept warning");
    EXPECT_FALSE(tester.mResultIsNew);
    // The count of 13 takes in the literal's own closing zero, to match the stored bytes.
    EXPECT_EQ(KeptText("Warning"), std::string("Kept warning", 13));
}

// A kept acceptance is believed, but a kept refusal is not: the render tests run again, so a
// machine that has been put right gets its 3-D back. The result still counts as not new, because a
// matching one was found.
TEST_F(D3DTesterTest, AKeptRefusalIsTestedAgainAndStaysNotNew)
{
    Keep("Alpha blend Not Supported", "", 6, 14);
    plat::SetDevice3DRecording(true, true);
    D3DTester& tester = Run();
    EXPECT_TRUE(AnyScene(plat::TakeDevice3DCalls()));
    EXPECT_FALSE(tester.mResultIsNew);
    // The device passes: the new verdict replaces the kept one.
    EXPECT_EQ(tester.FailureReason, "");
    // The refusal has been overwritten by an empty text, which is kept as its closing zero alone.
    EXPECT_EQ(KeptText("FailureReason"), std::string(1, '\0'));
}

// A kept result counts only for the same minimum, the same recommendation and the same adapter.
// Each case changes one of the three, so a comparison that was dropped would show up as a wrong
// hit.
TEST_F(D3DTesterTest, OtherLimitsOrAnotherAdapterMissTheKeptResult)
{
    uint8_t otherGuid[16];
    std::memcpy(otherGuid, kGuid, 16);
    // Changes a single bit in the last byte (0x10 becomes 0x90), so a comparison that stops before
    // the sixteenth byte would fail this test.
    otherGuid[15] ^= 0x80;
    struct Case {
        const char* what;
        uint32_t keptMin, keptRec;
        const uint8_t* guid;
        bool hit;
    };
    const Case cases[] = {
        {"the same", 6, 14, kGuid, true},
        {"another minimum", 5, 14, kGuid, false},
        {"another recommendation", 6, 15, kGuid, false},
        {"another adapter", 6, 14, otherGuid, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // In the first round there may be no key to delete, so a failed deletion is accepted if
        // the key is absent.
        ASSERT_TRUE(Store().DeleteKey(kKey) || !Store().KeyExists(kKey));
        Keep("", "Kept warning", c.keptMin, c.keptRec, c.guid);
        D3DTester& tester = Run();
        EXPECT_EQ(tester.mResultIsNew, !c.hit);
        // On a miss the tests run afresh and the kept warning must not leak into the new result;
        // on a hit it must be carried over.
        EXPECT_EQ(tester.Warning == "Kept warning", c.hit);
        // Whatever the outcome, the kept result now describes this adapter.
        std::optional<plat::RegValue> guid = Kept("DisplayGUID");
        ASSERT_TRUE(guid);
        EXPECT_EQ(guid->data, std::vector<uint8_t>(kGuid, kGuid + 16));
    }
}

// A kept result has to be complete and readable to count. Each case spoils one value of an
// otherwise matching result, and the tester must then test again as if nothing had been kept.
TEST_F(D3DTesterTest, AKeptResultOfAnotherVersionOrShapeIsIgnored)
{
    struct Case {
        const char* what;
        std::function<void()> spoil;
    };
    const Case cases[] = {
        {"version 1", [] { KeepDword("Version", 1); }},
        {"a short identifier",
         [] {
             plat::RegValue g;
             g.type = plat::kRegBinary;
             g.data.assign(kGuid, kGuid + 15);
             Store().WriteValue(kKey, "DisplayGUID", g);
         }},
        {"no warning", [] { Store().DeleteValue(kKey, "Warning"); }},
        {"a warning too long to read", [] { KeepText("Warning", std::string(5000, 'w')); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Puts back whatever the round before has spoiled or the tester has rewritten, so only
        // this round's defect is present.
        Keep("", "Kept warning", 6, 14);
        c.spoil();
        D3DTester& tester = Run();
        EXPECT_TRUE(tester.mResultIsNew);
        EXPECT_NE(tester.Warning, "Kept warning");
    }
}

// An empty application key leaves no place to keep a result. The test must still run, and no key
// may be created by accident.
TEST_F(D3DTesterTest, WithoutASettingsKeyNothingIsKeptAndEveryResultIsNew)
{
    mApp->mRegKey.clear();
    D3DTester& tester = Run();
    EXPECT_TRUE(tester.mResultIsNew);
    EXPECT_FALSE(Store().KeyExists(kKey));
}

TEST_F(D3DTesterTest, TheKeptResultIsWrittenInFullUnderTheKeyWithoutItsTrailingSlash)
{
    // The trailing backslash must not double up in the key's path; the values are looked for under
    // the same kKey as with the plain name. The limits differ from the fixture's defaults, so the
    // stored 7 and 15 can only come from this run.
    mApp->mRegKey = "Cat Game\\";
    mMin = 7;
    mRec = 15;
    Run();
    ASSERT_TRUE(Store().KeyExists(kKey));
    EXPECT_EQ(Kept("Version")->data, (std::vector<uint8_t>{2, 0, 0, 0}));
    EXPECT_EQ(Kept("Version")->type, plat::kRegDword);
    EXPECT_EQ(Kept("MinVidMemory")->data, (std::vector<uint8_t>{7, 0, 0, 0}));
    EXPECT_EQ(Kept("RecVidMemory")->data, (std::vector<uint8_t>{15, 0, 0, 0}));
    EXPECT_EQ(Kept("DisplayGUID")->type, plat::kRegBinary);
    EXPECT_EQ(Kept("FailureReason")->type, plat::kRegString);
    EXPECT_EQ(Kept("Warning")->type, plat::kRegString);
}

// --- the adapter and its video memory -----------------------------------------------

TEST_F(D3DTesterTest, AnEarlyFailureKeepsAZeroIdentifier)
{
    // The newer entry point is missing: the test stops before the adapter is
    // known, and what it keeps must not be left-over bytes.
    class NoNewerEntry final : public plat::SurfaceLibrary {
    public:
        bool HasCreateDeviceEx() const override { return false; }
        plat::SurfaceResult CreateDeviceEx(std::shared_ptr<plat::SurfaceDevice>&) override
        {
            return plat::DDERR_UNSUPPORTED_;
        }
        plat::SurfaceResult CreateDevice(std::shared_ptr<plat::SurfaceDevice>&) override
        {
            return plat::DDERR_UNSUPPORTED_;
        }
    };
    // Replaces the headless library, which ends the life of the object mSurfaces points to; this
    // test makes no further use of it.
    plat::SetSurfaceLibrary(std::make_unique<NoNewerEntry>());
    D3DTester tester;
    tester.SetVidMemoryConstraints(6, 14);
    // An earlier run on the same tester saw an adapter.
    std::memcpy(tester.mDisplayGUID, kGuid, 16);
    // No device is handed in, so the tester has to turn to the installed library, where it finds
    // that the newer entry point is missing.
    tester.TestD3D(nullptr, nullptr);
    EXPECT_EQ(tester.FailureReason, "No DirectDrawCreateEx");
    EXPECT_TRUE(tester.mResultIsNew);
    // The identifier put into the tester beforehand has to be cleared at the start of the run.
    // Otherwise this refusal would be kept under an adapter that was never asked.
    EXPECT_EQ(Kept("DisplayGUID")->data, std::vector<uint8_t>(16, 0));
    EXPECT_EQ(KeptText("FailureReason"), std::string("No DirectDrawCreateEx", 22));

    // Once kept, the refusal is no longer new.
    D3DTester again;
    // The limits have to be the same as in the first run, or the kept refusal would be missed and
    // count as new again.
    again.SetVidMemoryConstraints(6, 14);
    again.TestD3D(nullptr, nullptr);
    EXPECT_FALSE(again.mResultIsNew);
}

TEST_F(D3DTesterTest, VideoMemoryAtTheMinimumPassesAndOneMegabyteLessIsRefused)
{
    // With both limits equal there is no range that only warns: an amount is either refused or
    // passes without a memory warning.
    mMin = 20;
    mRec = 20;
    struct Case {
        const char* what;
        uint32_t total;
        bool refused;
    };
    // The tester adds the screen's bytes to what the device reports, so they are taken off here:
    // 20 MB less the screen, plus the screen, is exactly 20 MB and passes. One byte less falls
    // short of the minimum, which shows that the sum is not rounded up.
    const Case cases[] = {
        {"exactly the minimum", (20u << 20) - ScreenBytes(), false},
        {"one byte short of it", (20u << 20) - ScreenBytes() - 1, true},
        {"one megabyte less", (19u << 20) - ScreenBytes(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Without this a later round could find the result of the one before and answer without
        // looking at the memory.
        Store().DeleteKey(kKey);
        mDevice->mVideoMemory = c.total;
        D3DTester& tester = Run();
        if (c.refused) {
            EXPECT_EQ(tester.FailureReason, "Not enough video memory.");
        } else {
            EXPECT_NE(tester.FailureReason, "Not enough video memory.");
            EXPECT_NE(tester.Warning, "Low video memory.");
        }
    }
}

TEST_F(D3DTesterTest, VideoMemoryIsSummedWithoutWrapping)
{
    // The screen plus almost 4 GB: in 32 bits the sum would wrap to a few MB.
    mDevice->mVideoMemory = 0xFFFFFFFFu;
    // The limit is 4096 MB, which is 2 to the power of 32 bytes. The reported 0xFFFFFFFF bytes are
    // one short of it, so only the full sum with the screen reaches it, while a wrapped one would
    // be refused.
    mMin = 4096;
    mRec = 4096;
    D3DTester& tester = Run();
    EXPECT_NE(tester.FailureReason, "Not enough video memory.");
    EXPECT_NE(tester.Warning, "Low video memory.");
}

// An amount between the two limits warns and does not refuse, and neither does a device that
// cannot tell its memory. The default limits of 6 and 14 MB leave room for the 10 MB used here.
TEST_F(D3DTesterTest, LowOrUnknownVideoMemoryOnlyWarns)
{
    // The render tests pass on the device, so the memory's warning is what
    // remains.
    mDevice->mVideoMemory = (10u << 20);
    EXPECT_EQ(Run().Warning, "Low video memory.");
    EXPECT_EQ(mTester->FailureReason, "");

    // The kept result would otherwise be found again and return the first warning. The amount set
    // above stays set, which is what lets the scripted error take effect.
    Store().DeleteKey(kKey);
    mDevice->mVideoMemoryResult = plat::DDERR_INVALIDPARAMS_;
    EXPECT_EQ(Run().Warning, "GetAvailableVidMem failed: " + ErrorName(plat::DDERR_INVALIDPARAMS_));
    EXPECT_EQ(mTester->FailureReason, "");
}

// --- the card rules --------------------------------------------------------------------

TEST_F(D3DTesterTest, WithoutCardListsKnownMakersOrANewDriverAreAccepted)
{
    struct Case {
        const char* description;
        int32_t driverYear;
        bool accepted;
    };
    const Case cases[] = {
        {"ATI RaDeOn 9700", 0, true},
        {"NVIDIA GeForce4", 0, true},
        {"ATI Rage 128", 0, true},           // "ati " with its blank
        {"Matrox Corporation", 0, false},    // "ati" inside a word is not the maker
        {"Matrox Corporation", 2001, false},
        {"Matrox Corporation", 2002, true},
        {"Corporation ati", 2001, false},    // no blank after it
    };
    // The rule is asked directly, without a run, so the driver's year is set by hand. No card list
    // exists in the fresh folder, and it is the absence of the accepted list that brings in makers
    // and driver years.
    D3DTester tester;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        tester.mDriverYear = c.driverYear;
        EXPECT_EQ(tester.IsCardAccepted(c.description), c.accepted);
    }
}

TEST_F(D3DTesterTest, TheDriverYearComesFromTheDriverFilesLastWrite)
{
    // Makes a file time in the middle of June (months count from 0). So far from New Year, reading
    // it back in any time zone gives the same year.
    auto yearStamp = [](int year) {
        std::tm tm{};
        tm.tm_year = year - 1900;
        tm.tm_mon = 5;
        tm.tm_mday = 15;
        return fs::file_time_type::clock::from_sys(std::chrono::system_clock::from_time_t(timegm(&tm)));
    };
    fs::path driver = fs::path(mFolder) / "old-driver.dll";
    WriteText("old-driver.dll", "driver");
    fs::last_write_time(driver, yearStamp(2001));
    // A maker the rule does not know, so the driver's year alone decides whether the card warning
    // appears.
    mDevice->mIdentity.description = "Matrox Corporation";

    // A driver that cannot be dated, because it is missing or is a folder, gets the year 0. That
    // counts as older than 2002 and leads to the warning, just like a driver of 2001.
    struct Case {
        const char* what;
        std::string driver;
        int year;
        int32_t expected;
    };
    const Case cases[] = {
        {"an old driver", driver.string(), 2001, 2001},
        {"a new driver", driver.string(), 2002, 2002},
        {"a driver in the system folder that is not there", "zest-missing-driver.dll", 2002, 0},
        {"a folder is no driver", mFolder, 2002, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The file is stamped in every round, also where it is not the driver. The year 0 expected
        // there shows that this file's date was not picked up instead.
        fs::last_write_time(driver, yearStamp(c.year));
        Store().DeleteKey(kKey);
        mDevice->mIdentity.driver = c.driver;
        D3DTester& tester = Run();
        EXPECT_EQ(tester.mDriverYear, c.expected);
        EXPECT_EQ(tester.Warning == "Unsupported video card: Matrox Corporation", c.expected < 2002);
    }
}

// The name matches both lists: "radeon 9700" in the refused one and "Radeon" in the accepted one.
// The refused list has to win, and it gives a warning and no failure. Blanks around a line are
// dropped and case does not matter, or the first pattern would not be found.
TEST_F(D3DTesterTest, TheRefusedListBeatsTheAcceptedOneAndOnlyWarns)
{
    WriteText("vhwb.dat", "  radeon 9700  \n");
    WriteText("vhw.dat", "Radeon\nNVIDIA\n");
    mDevice->mIdentity.description = "ATI Radeon 9700 Pro";
    D3DTester& tester = Run();
    EXPECT_EQ(tester.Warning, "Unsupported video card: ATI Radeon 9700 Pro");
    EXPECT_EQ(tester.FailureReason, "");
    // "ATI Radeon 9600" does not contain the refused "radeon 9700", so the accepted list gets its
    // say and lets it through.
    EXPECT_TRUE(tester.IsCardAccepted("ATI Radeon 9600"));
    EXPECT_TRUE(tester.IsCardAccepted("nvidia riva"));
}

TEST_F(D3DTesterTest, TheAcceptedListAloneDecides)
{
    // Only "Voodoo5" is a pattern here, once tabs, blanks and the carriage return are stripped. A
    // stray carriage return left on the line would keep it from matching.
    WriteText("vhw.dat", "\n   \n\tVoodoo5\t\r\n");
    D3DTester tester;
    // The year is recent enough to pass without a list, so the refusals below show that the list
    // switches that rule off.
    tester.mDriverYear = 2005;
    EXPECT_TRUE(tester.IsCardAccepted("3dfx VOODOO5 5500"));
    // Makers and new drivers count only without the list.
    EXPECT_FALSE(tester.IsCardAccepted("NVIDIA GeForce4"));
    // Empty lines are no pattern that everything contains.
    EXPECT_FALSE(tester.IsCardAccepted("Matrox"));
}

TEST_F(D3DTesterTest, LongLinesOfACardListAreReadWhole)
{
    D3DTester tester;
    const std::string longName(5000, 'x');
    struct Case {
        const char* what;
        std::string list;
        std::string description;
        bool accepted;
    };
    // In the second case a long line must not swallow or spoil the line after it. In the last, the
    // file ends without a line feed, and the maker's name is still refused because a list exists.
    const Case cases[] = {
        // Read in 4000-byte pieces, the line's tail would be a pattern of its own.
        {"the tail of a long line", std::string(3999, 'x') + "radeon\n", "ATI radeon", false},
        {"a line after a long one", longName + "\nradeon\n", "ATI radeon", true},
        {"a long pattern", "y" + longName + "\n", "card y" + longName + " plus", true},
        {"a long last line without a line feed", "radeon\n" + longName, "nvidia", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The same tester goes through all rounds while the file changes, so the list has to be
        // read again on each call.
        WriteText("vhw.dat", c.list);
        EXPECT_EQ(tester.IsCardAccepted(c.description), c.accepted);
    }
}

// --- demos ---------------------------------------------------------------------------------

TEST_F(D3DTesterTest, APlayedDemoTakesTheRecordedResultsAndDrawsNothing)
{
    // While recording, the run puts its results into the application's demo buffer, which the
    // playback below reads.
    mApp->mRecordingDemo = true;
    mMin = 4096;  // this machine is refused while recording
    D3DTester& recorded = Run();
    ASSERT_EQ(recorded.FailureReason, "Not enough video memory.");
    ASSERT_TRUE(recorded.mResultIsNew);

    // Played back on a machine whose kept result says otherwise.
    mApp->mRecordingDemo = false;
    // The buffer has to be read from its start, where the recorded results lie; reading on from
    // the end of the recording would find nothing.
    mApp->mDemoBuffer.Rewind();
    mApp->mPlayingDemo = true;
    // With this minimum the machine would pass on its own. The refusal seen below can therefore
    // only come from the demo.
    mMin = 6;
    ASSERT_TRUE(Store().DeleteKey(kKey));
    plat::SetDevice3DRecording(true, false);
    // From here on the reference to the recording tester is dead, as the second run replaces it;
    // that is why its results were checked before.
    D3DTester& played = Run();
    EXPECT_FALSE(AnyScene(plat::TakeDevice3DCalls()));
    EXPECT_EQ(played.mImage.mWidth, 0);
    EXPECT_EQ(played.FailureReason, "Not enough video memory.");
    EXPECT_EQ(played.Warning, "");
    EXPECT_TRUE(played.mResultIsNew);
    EXPECT_FALSE(Store().KeyExists(kKey));  // nothing asked of, or kept in, the settings
    EXPECT_FALSE(mApp->mDemoStopped);
}

// --- reading the render target back --------------------------------------------------------

TEST_F(D3DTesterTest, TheReadBackPlacesEachChannelAndMakesItOpaque)
{
    struct Case {
        const char* what;
        plat::PixelFormat format;
        uint32_t pixel;
        uint32_t argb;
    };
    // Channels of 5 and 6 bits are moved to the top of their byte and the low bits stay 0: 31
    // becomes 0xF8 and 63 becomes 0xFC, not 0xFF. In the mixed case each channel holds 16, and 16
    // * 8 = 0x80. Alpha is set to 0xFF whatever the pixel holds.
    const Case cases[] = {
        {"32-bit", plat::kFormatX8R8G8B8, 0x00123456u, 0xFF123456u},
        {"32-bit alpha is not read", plat::kFormatA8R8G8B8, 0x40123456u, 0xFF123456u},
        {"5-6-5 red", plat::kFormatR5G6B5, 0xF800u, 0xFFF80000u},
        {"5-6-5 green", plat::kFormatR5G6B5, 0x07E0u, 0xFF00FC00u},
        {"5-6-5 blue", plat::kFormatR5G6B5, 0x001Fu, 0xFF0000F8u},
        {"5-5-5 red", plat::kFormatX1R5G5B5, 0x7C00u, 0xFFF80000u},
        {"5-5-5 mixed", plat::kFormatX1R5G5B5, 0x4210u, 0xFF808080u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto surface = std::make_shared<PlainSurface>(4, 3, c.format);
        // Column and row differ and neither is 0, so swapped coordinates or a wrong pitch would
        // miss the pixel.
        surface->Put(2, 1, c.pixel);
        D3DTester tester;
        // The target and an image of the same size are set by hand, which lets the read-back run
        // without Init and without a 3-D device.
        tester.mRenderTarget = surface;
        tester.mImage.Create(4, 3);
        tester.ReadRenderTarget();
        EXPECT_EQ(tester.mImage.At(2, 1), c.argb);
        EXPECT_EQ(tester.mImage.At(0, 0), 0xFF000000u);
        EXPECT_FALSE(surface->mLocked);
    }
}

// The depth is judged while the target is locked or before, but in either case the exception must
// not leave a lock behind. A target still locked would refuse the next one.
TEST_F(D3DTesterTest, OtherDepthsAreRefusedAndTheTargetUnlocked)
{
    struct Case {
        plat::PixelFormat format;
        const char* message;
    };
    const Case cases[] = {
        {plat::kFormatR8G8B8, "Can't test 24-bit mode."},
        {plat::kFormatPalette8, "Invalid Color Depth"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        auto surface = std::make_shared<PlainSurface>(4, 4, c.format);
        D3DTester tester;
        tester.mRenderTarget = surface;
        tester.mImage.Create(4, 4);
        try {
            tester.ReadRenderTarget();
            // Reached only if the read-back returned normally, which would mean that the depth had
            // been accepted.
            ADD_FAILURE() << "no exception";
        } catch (const D3DTester::TestException& e) {
            EXPECT_STREQ(e.what(), c.message);
        }
        EXPECT_FALSE(surface->mLocked);
    }
}

TEST(D3DTestImageTest, FillsRectanglesAndStripes)
{
    D3DTestImage image(64, 64);
    EXPECT_EQ(image.mBits.size(), 64u * 64u);
    // Ten columns from 60 would end at 69, but the image ends at 63. Without the clipping, the
    // rest would run on into the start of the next row.
    image.FillRect(2, 60, 10, 0xFF112233u);  // clipped at the right edge
    EXPECT_EQ(image.At(59, 0), 0u);
    EXPECT_EQ(image.At(60, 1), 0xFF112233u);
    EXPECT_EQ(image.At(63, 1), 0xFF112233u);
    EXPECT_EQ(image.At(60, 2), 0u);
    // Even columns become black and odd ones white over the whole image, replacing the rectangle.
    // The clipping test looks for this pattern.
    image.FillStripes();
    EXPECT_EQ(image.At(0, 5), 0xFF000000u);
    EXPECT_EQ(image.At(1, 5), 0xFFFFFFFFu);
    // A width of 0 gives an image without pixels, so code that tests mWidth can tell that no image
    // was made.
    image.Create(0, 10);
    EXPECT_TRUE(image.mBits.empty());
    EXPECT_EQ(image.mWidth, 0);
}

// A result that is not an error passes silently. A failed one turns into an exception whose text
// is "DXError - ", the tag, a colon and the error's name; the tester reports that same text as its
// failure reason.
TEST(D3DTesterErrors, AFailedCallThrowsItsTagAndErrorName)
{
    EXPECT_NO_THROW(Zest::ThrowIfFailed("Clear", plat::DD_OK_));
    try {
        Zest::ThrowIfFailed("Clear", plat::DDERR_SURFACELOST_);
        ADD_FAILURE() << "no exception";
    } catch (const D3DTester::TestException& e) {
        EXPECT_EQ(std::string(e.what()), "DXError - Clear: " + ErrorName(plat::DDERR_SURFACELOST_));
    }
}

// --- the five render tests on the software device ---------------------------------------

TEST_F(D3DTesterTest, TheFiveRenderTestsPassOnTheSoftwareDevice)
{
    for (bool a8r8g8b8 : {true, false}) {
        SCOPED_TRACE(a8r8g8b8 ? "A8R8G8B8 textures" : "A4R4G4B4 textures");
        plat::Device3DConfig config;
        // Leaves out the 8-bit format, so the tester has to fall back on 4 bits a channel and say
        // so in its warning.
        if (!a8r8g8b8)
            config.textureFormats = {plat::kTextureFormatA4R4G4B4, plat::kTextureFormatR5G6B5};
        plat::SetDevice3DConfig(config);
        D3DTester tester;
        tester.SetVidMemoryConstraints(6, 14);
        // Init is called directly, so that each render test can be run by itself and its picture
        // looked at before the next one draws over it.
        ASSERT_TRUE(tester.Init(mDevice, nullptr)) << tester.FailureReason;
        EXPECT_EQ(tester.TesterTextureIsA8R8G8B8, a8r8g8b8);
        EXPECT_EQ(tester.Warning, a8r8g8b8 ? "" : "A8R8G8B8 texture format not supported.");
        // The warning about the texture format is expected and has been checked; it is cleared so
        // that the steps can demand an empty one.
        tester.Warning.clear();

        // Each scene's corner, as read back.
        struct Step {
            const char* what;
            std::function<bool()> run;
            uint32_t corner;
        };
        const Step steps[] = {
            {"alpha blend", [&] { return tester.TestAlphaBlend(); }, 0xFF7F007Fu},
            {"additive", [&] { return tester.TestAdditiveBlend(); }, 0xFF808080u},
            {"alpha add", [&] { return tester.TestAlphaAddBlend(); }, 0xFF808080u},
            {"alpha modulated", [&] { return tester.TestAlphaModulatedBlend(); }, 0xFF7F007Fu},
        };
        for (const Step& s : steps) {
            SCOPED_TRACE(s.what);
            EXPECT_TRUE(s.run());
            EXPECT_EQ(tester.FailureReason, "");
            EXPECT_EQ(tester.Warning, "");
            // Near the ideal: 4-bit texels round 0x40 to 0x44 and 0x80 to 0x88.
            uint32_t corner = tester.mImage.At(0, 0);
            // Only the three colour channels are compared, as the read-back sets the alpha byte
            // itself. Coarser texels are allowed a wider distance.
            for (int shift : {0, 8, 16}) {
                int got = static_cast<int>((corner >> shift) & 0xFF);
                int want = static_cast<int>((s.corner >> shift) & 0xFF);
                EXPECT_NEAR(got, want, a8r8g8b8 ? 1 : 13) << "channel at bit " << shift;
            }
            // Beyond the 64 x 64 image the target stays clear.
            EXPECT_EQ(tester.mImage.At(64, 64), 0xFF000000u);
        }
        // The clipping test draws the stripes, so an odd column is white and column 0 is black,
        // and the picture is cut off at column 62.
        EXPECT_TRUE(tester.TestClipping());
        EXPECT_EQ(tester.Warning, "");
        EXPECT_EQ(tester.mImage.At(0, 0), 0xFF000000u);
        EXPECT_EQ(tester.mImage.At(1, 0), 0xFFFFFFFFu);
        EXPECT_EQ(tester.mImage.At(61, 61), 0xFFFFFFFFu);
        EXPECT_EQ(tester.mImage.At(62, 0), 0xFF000000u);  // past the image's last column
        tester.ReleaseObjects();
    }
}

// Uses the headless device without the scripted wrapper, so that nothing in the result depends on
// a scripted answer.
TEST_F(D3DTesterTest, TheWholeTestPassesOnTheDevicesOwnIdentity)
{
    // The device as the display has it: its own adapter identity, driver
    // date and video memory, on a desktop of each depth the render target
    // takes.
    for (const plat::PixelFormat& format : {plat::kFormatX8R8G8B8, plat::kFormatR5G6B5, plat::kFormatX1R5G5B5}) {
        SCOPED_TRACE(format.greenMask);
        // Comes before the device is made, so that the device and its render target take on this
        // depth. The green mask differs between the three formats and so names the round in a
        // failure message.
        mSurfaces->SetDesktopFormat(format);
        Store().DeleteKey(kKey);
        std::shared_ptr<plat::SurfaceDevice> device;
        ASSERT_EQ(mSurfaces->CreateDeviceEx(device), plat::DD_OK_);
        D3DTester tester;
        tester.SetVidMemoryConstraints(6, 14);
        tester.TestD3D(device, nullptr);
        EXPECT_EQ(tester.FailureReason, "");
        EXPECT_EQ(tester.Warning, "");
        EXPECT_TRUE(tester.mResultIsNew);
        EXPECT_GE(tester.mDriverYear, 2002);
        EXPECT_EQ(KeptText("FailureReason"), std::string(1, '\0'));

        // The next start finds the result kept.
        D3DTester next;
        // The same limits and the same device as above, so the result just written must be found.
        next.SetVidMemoryConstraints(6, 14);
        next.TestD3D(device, nullptr);
        EXPECT_EQ(next.FailureReason, "");
        EXPECT_FALSE(next.mResultIsNew);
    }
}

// A refused call throws inside the tester, and TestD3D turns the exception into the failure reason
// and does not let it out. Each case makes one call fail, from the first query to the drawing, and
// the text names the step that stopped the test.
TEST_F(D3DTesterTest, RefusedDeviceCallsBecomeTheFailureReason)
{
    const std::string generic = ErrorName(plat::DDERR_GENERIC_);
    struct Case {
        const char* failing;
        std::string reason;
    };
    const Case cases[] = {
        {"QueryDirect3D", "DXError - QueryInterface IID_IDirect3D7: " + generic},
        {"CreateDevice", "DXError - CreateDevice: " + generic},
        {"EnumTextureFormats", "DXError - EnumTextureFormats: " + generic},
        {"CreateTexture", "DXError - CreateSurface (TextureSurface1): " + generic},
        {"SetTexture", "DXError - SetTexture theTexture: " + generic},
        {"DrawPrimitive", "DXError - DrawPrimitive: " + generic},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failing);
        plat::Device3DConfig config;
        config.failingCalls = {c.failing};
        plat::SetDevice3DConfig(config);
        // Each reason is kept by its round, so the key is dropped to make the next result new
        // again.
        Store().DeleteKey(kKey);
        D3DTester& tester = Run();
        EXPECT_EQ(tester.FailureReason, c.reason);
        EXPECT_TRUE(tester.mResultIsNew);
        EXPECT_EQ(KeptText("FailureReason"), c.reason + std::string(1, '\0'));
    }
}

// The two messages come from two checks: the missing 8-bit format sets the warning, and the 4-bit
// format missing as well then refuses the 3-D. The warning stays next to the failure.
TEST_F(D3DTesterTest, WithoutEitherAlphaTextureFormatThe3DIsRefused)
{
    plat::Device3DConfig config;
    config.textureFormats = {plat::kTextureFormatR5G6B5, plat::kTextureFormatPal8};
    plat::SetDevice3DConfig(config);
    D3DTester& tester = Run();
    EXPECT_EQ(tester.FailureReason, "A4R4G4B4 and A8R8G8B8 texture formats not supported.");
    EXPECT_EQ(tester.Warning, "A8R8G8B8 texture format not supported.");
}

TEST_F(D3DTesterTest, SpoiledScenesFailOrWarnWithEachTestsText)
{
    // After scene n, either a corner pixel far from the expected colour or
    // one a single step off it (the clipping scene: a white even column).
    struct Case {
        int scene;
        bool far;
        std::string failure;
        std::string warning;
    };
    // The scene number picks the render test: 1 to 4 are the blends in the order listed, 5 is the
    // clipping. A wrong colour in a blend refuses the 3-D, and a small unevenness only warns. The
    // clipping test warns even when the pixel is far off.
    const Case cases[] = {
        {1, true, "Alpha blend Not Supported", ""},
        {2, true, "Additive blend not supported.", ""},
        {3, true, "AlphaAdd blend not supported.", ""},
        {4, true, "AlphaModulated blend not supported.", ""},
        {1, false, "", "Alpha blend test not uniform."},
        {2, false, "", "Additive blend test not uniform."},
        {3, false, "", "AlphaAdd blend test not uniform."},
        {4, false, "", "AlphaModulated blend test not uniform."},
        {5, true, "", "Clip problem detected."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.failure + c.warning);
        // The hook refers to this round's case, so it is replaced here before each run. It acts
        // inside EndScene, after the drawing and before the tester reads the target.
        mDevice->mHook = [&c](int scene, plat::Surface& target) {
            if (scene != c.scene)
                return;
            plat::SurfaceDesc d;
            ASSERT_EQ(target.Lock(nullptr, d, plat::DDLOCK_WAIT_), plat::DD_OK_);
            auto* pixel = reinterpret_cast<uint8_t*>(d.surface) + 3 * d.pitch + 4 * 2;  // (2, 3), 32 bits
            uint32_t value = 0;
            std::memcpy(&value, pixel, 4);
            // White is far from every blend's expected colour and wrong for an even, black column
            // of the stripes. Flipping the lowest bit changes blue by one step, which stays within
            // the tolerance but makes the image uneven.
            value = c.far ? 0x00FFFFFFu : (value ^ 1u);
            std::memcpy(pixel, &value, 4);
            target.Unlock(nullptr);
        };
        Store().DeleteKey(kKey);
        D3DTester& tester = Run();
        EXPECT_EQ(tester.FailureReason, c.failure);
        EXPECT_EQ(tester.Warning, c.warning);
    }
}

// --- the display's start ------------------------------------------------------------------

TEST_F(D3DTesterTest, WithAutomatic3DAHeadlessDisplayStartsIn3DMode)
{
    // Has to be set before the display starts, since it is Init that runs the 3-D test and picks
    // the mode.
    mApp->mAutoEnable3D = true;
    plat::WindowDesc desc;
    desc.className = "MainWindow";
    desc.style = plat::WS_POPUP_ | plat::WS_VISIBLE_;
    desc.width = mApp->mWidth;
    desc.height = mApp->mHeight;
    plat::WindowHandle window = plat::GetWindowSystem().CreateWindow(desc);
    {
        // The display lives in a block of its own, so it is destroyed before the window it was
        // started on. It gets its device from the installed headless library; the fixture's
        // scripted one is not involved.
        Zest::DDInterface display(mApp.get());
        ASSERT_EQ(display.Init(window, true), Zest::DDInterface::RESULT_OK) << display.mErrorString;
        EXPECT_TRUE(display.mD3DTestRan);
        EXPECT_EQ(display.mD3DFailureReason, "");
        EXPECT_EQ(display.mD3DWarning, "");
        // The settings store of the fixture starts empty, so the display's first test cannot have
        // found a kept result.
        EXPECT_TRUE(display.mD3DResultIsNew);
        EXPECT_TRUE(display.mIs3D);
        EXPECT_NE(display.Renderer(), nullptr);
    }
    plat::GetWindowSystem().DestroyWindow(window);
}

} // namespace

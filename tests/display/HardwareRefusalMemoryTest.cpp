// A hardware device that failed is refused at later starts too, as long as
// its renderer and driver are the same; another renderer or driver (or a
// new version of it) is tried again.
#include "display/DDInterface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/app/ZestAppBase.h"
#include "platform/system/Clock.h"
#include "platform/window/MessageBox.h"
#include "platform/files/Settings.h"
#include "platform/window/Window.h"
#include "tests/display/HeadlessWorld.h"

namespace {

namespace fs = std::filesystem;

// What the card in the test looks like and does.
struct CardState {
    std::string renderer = "OpenGL: Test Card 9000";
    std::string driver = "/usr/lib/dri/testcard_dri.so";
    uint8_t guidFirst = 1;  // follows the driver's version
    bool fails = true;      // fails once it draws
    int made = 0;           // devices made of it
};
CardState gCard;

// The headless device, standing for a card: it names itself as the card and
// reports a failure after its renderer started.
class CardDevice final : public plat::SurfaceDevice {
public:
    explicit CardDevice(std::shared_ptr<plat::SurfaceDevice> inner) : mInner(std::move(inner)) {}

    bool HardwareFailed(std::string& reason) override
    {
        if (!gCard.fails)
            return false;
        reason = "the card refused a shader";
        return true;
    }
    plat::SurfaceResult GetDeviceIdentifier(plat::DeviceIdentifier& out, uint32_t) override
    {
        out.driver = gCard.driver;
        out.description = gCard.renderer;
        std::memset(out.guid, 7, sizeof out.guid);
        out.guid[0] = gCard.guidFirst;
        return plat::DD_OK_;
    }
    plat::SurfaceResult QueryInterface(plat::DeviceInterface, std::shared_ptr<plat::SurfaceDevice>& out) override
    {
        out = mSelf.lock();
        return plat::DD_OK_;
    }
    plat::SurfaceResult SetCooperativeLevel(plat::WindowHandle w, uint32_t f) override
    {
        return mInner->SetCooperativeLevel(w, f);
    }
    plat::SurfaceResult SetDisplayMode(int32_t w, int32_t h, int32_t b) override
    {
        return mInner->SetDisplayMode(w, h, b);
    }
    plat::SurfaceResult RestoreDisplayMode() override { return mInner->RestoreDisplayMode(); }
    plat::SurfaceResult CreateSurface(const plat::SurfaceDesc& d, std::shared_ptr<plat::Surface>& out) override
    {
        return mInner->CreateSurface(d, out);
    }
    plat::SurfaceResult CreateClipper(uint32_t f, std::shared_ptr<plat::Clipper>& out) override
    {
        return mInner->CreateClipper(f, out);
    }
    plat::SurfaceResult GetMonitorFrequency(uint32_t& hz) override { return mInner->GetMonitorFrequency(hz); }
    plat::SurfaceResult FlipToGDISurface() override { return mInner->FlipToGDISurface(); }
    plat::SurfaceResult GetAvailableVidMem(uint32_t c, uint32_t& t, uint32_t& f) override
    {
        return mInner->GetAvailableVidMem(c, t, f);
    }

    std::weak_ptr<CardDevice> mSelf;

private:
    std::shared_ptr<plat::SurfaceDevice> mInner;
};

class CardLibrary final : public plat::SurfaceLibrary {
public:
    explicit CardLibrary(std::unique_ptr<plat::SurfaceLibrary> inner) : mInner(std::move(inner)) {}

    bool HasCreateDeviceEx() const override { return true; }
    plat::SurfaceResult CreateDeviceEx(std::shared_ptr<plat::SurfaceDevice>& out) override
    {
        return mInner->CreateDeviceEx(out);
    }
    plat::SurfaceResult CreateDevice(std::shared_ptr<plat::SurfaceDevice>& out) override
    {
        return mInner->CreateDevice(out);
    }
    std::vector<plat::DeviceChoice> EnumerateDevices() override
    {
        return {plat::DeviceChoice{"Card", gCard.renderer, true},
                plat::DeviceChoice{"Software", "Zest software 3-D device", false}};
    }
    plat::SurfaceResult CreateChosenDevice(size_t choice, std::shared_ptr<plat::SurfaceDevice>& out) override
    {
        if (choice != 0)
            return mInner->CreateDeviceEx(out);
        std::shared_ptr<plat::SurfaceDevice> inner;
        plat::SurfaceResult result = mInner->CreateDeviceEx(inner);
        if (result < 0)
            return result;
        auto card = std::make_shared<CardDevice>(inner);
        card->mSelf = card;
        out = card;
        ++gCard.made;
        return plat::DD_OK_;
    }

private:
    std::unique_ptr<plat::SurfaceLibrary> mInner;
};

// The renderer starts on the software device; on the card it fails while
// the card reports its failure.
class CardDisplay : public Zest::DDInterface {
public:
    using DDInterface::DDInterface;
    int mCardStarts = 0;

protected:
    bool InitRenderer() override
    {
        if (DeviceName().rfind("Card", 0) == 0) {
            ++mCardStarts;
            return !gCard.fails;
        }
        return true;
    }
    void TestD3D(plat::WindowHandle) override
    {
        mD3DFailureReason.clear();
        mD3DWarning.clear();
        mD3DResultIsNew = false;
    }
};

class HardwareRefusalMemoryTest : public ::testing::Test, protected displaytest::HeadlessWorld {
protected:
    void SetUp() override
    {
        EnterHeadlessWorld("zestrefusal");
        plat::SetSurfaceLibrary(std::make_unique<CardLibrary>(plat::CreateHeadlessSurfaceLibrary()));
        mApp = std::make_unique<Zest::ZestAppBase>();
        mApp->mRegKey = "Cat Game";
        gCard = CardState();
    }

    void TearDown() override
    {
        mApp.reset();
        LeaveHeadlessWorld();
    }

    // One start of the display in 3-D: the device it ends on and how often
    // the card's renderer was started.
    std::pair<std::string, int> Start()
    {
        CardDisplay display(mApp.get());
        display.mIs3D = true;
        plat::WindowDesc desc;
        desc.className = "MainWindow";
        desc.style = plat::WS_POPUP_ | plat::WS_VISIBLE_;
        desc.width = mApp->mWidth;
        desc.height = mApp->mHeight;
        plat::WindowHandle window = plat::GetWindowSystem().CreateWindow(desc);
        EXPECT_EQ(display.Init(window, true), Zest::DDInterface::RESULT_OK);
        std::pair<std::string, int> result{display.DeviceName(), display.mCardStarts};
        plat::GetWindowSystem().DestroyWindow(window);
        return result;
    }

    std::unique_ptr<Zest::ZestAppBase> mApp;
};

TEST_F(HardwareRefusalMemoryTest, AFailedCardIsPassedOverUntilItsRendererOrDriverChanges)
{
    // The first start tries the card, which fails, and keeps why.
    auto [device, starts] = Start();
    EXPECT_EQ(device.rfind("Software", 0), 0u) << device;
    EXPECT_EQ(starts, 1);
    std::string reason;
    ASSERT_TRUE(Zest::ReadRegString("Test3D\\HardwareFailureReason", reason));
    EXPECT_EQ(reason, "OpenGL: Test Card 9000: the card refused a shader");
    std::string renderer;
    EXPECT_TRUE(Zest::ReadRegString("Test3D\\HardwareFailureRenderer", renderer));
    EXPECT_EQ(renderer, gCard.renderer);

    // The same card and driver: not tried again.
    std::tie(device, starts) = Start();
    EXPECT_EQ(device.rfind("Software", 0), 0u) << device;
    EXPECT_EQ(starts, 0);
    std::tie(device, starts) = Start();
    EXPECT_EQ(starts, 0);

    struct Change {
        const char* what;
        void (*apply)();
    };
    const Change changes[] = {
        {"another version of the driver", [] { gCard.guidFirst = 2; }},
        {"another driver", [] { gCard.driver = "/usr/lib/dri/otherdriver_dri.so"; }},
        {"another renderer", [] { gCard.renderer = "OpenGL: Test Card 9001"; }},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.what);
        change.apply();
        // Tried again, refused again, and then passed over.
        std::tie(device, starts) = Start();
        EXPECT_EQ(starts, 1);
        std::tie(device, starts) = Start();
        EXPECT_EQ(starts, 0);
    }

    // A card that works once tried again is kept.
    gCard.driver = "/usr/lib/dri/fixed_dri.so";
    gCard.fails = false;
    std::tie(device, starts) = Start();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(device.rfind("Card", 0), 0u) << device;
    std::tie(device, starts) = Start();
    EXPECT_EQ(starts, 1);
    EXPECT_EQ(device.rfind("Card", 0), 0u) << device;
}

} // namespace

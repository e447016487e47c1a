/*
 * Drives the surface library through its headless form, so no display is needed: a test makes a
 * device, creates surfaces on it, writes known pixels, runs a lock, blit or flip, and compares
 * result codes, pixels or the last presented frame. Off-screen surfaces work straight from a new
 * device, while a primary surface first needs a window and a cooperative level. The pixel helpers
 * go through Lock themselves, so a surface must be unlocked when it is handed to them. The fixture
 * sets up the runtime folder, the window system and the library in that order and takes them down
 * in reverse.
 */
#include "platform/surface/Surface.h"
#include "platform/window/Window.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace plat;
namespace fs = std::filesystem;

// Headless windows (with their own runtime folder) and a headless surface
// library that the tests configure directly.
class SurfaceTest : public ::testing::Test {
protected:
    SurfaceTest()
    {
        // mkdtemp writes the unique name over the six X's in place, so the pattern has to be a
        // writable string that lives until the result is copied.
        std::string pattern = (fs::temp_directory_path() / "zestsurf-XXXXXX").string();
        mFolder = mkdtemp(pattern.data());
        // Copied before setenv runs, because setenv may invalidate the pointer getenv returned.
        if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
            mOldRuntimeDir = old;
        setenv("XDG_RUNTIME_DIR", mFolder.c_str(), 1);
        SetWindowSystem(CreateHeadlessWindowSystem());
        mLibrary = CreateHeadlessSurfaceLibrary();
    }

    ~SurfaceTest() override
    {
        // Reset by hand, since members are destroyed after the destructor's body: otherwise the
        // library would outlive the window system and the runtime folder.
        mLibrary.reset();
        SetWindowSystem(nullptr);
        if (mOldRuntimeDir)
            setenv("XDG_RUNTIME_DIR", mOldRuntimeDir->c_str(), 1);
        else
            unsetenv("XDG_RUNTIME_DIR");
        // The overload with an error code reports a failure there instead of throwing; an
        // exception leaving a destructor would end the whole test program.
        std::error_code ec;
        fs::remove_all(mFolder, ec);
    }

    // Makes a further device of the same library at each call, which lets tests set two devices
    // against each other. It uses EXPECT because an ASSERT macro cannot stand in a function that
    // returns a value.
    std::shared_ptr<SurfaceDevice> Device()
    {
        std::shared_ptr<SurfaceDevice> device;
        EXPECT_EQ(mLibrary->CreateDeviceEx(device), DD_OK_);
        return device;
    }

    // A popup has no frame, so its client area is exactly the rectangle given here. The windowed
    // primary test relies on this when it turns screen positions into frame positions.
    static WindowHandle MakeWindow(int x, int y, int width, int height)
    {
        WindowDesc desc;
        desc.className = "MainWindow";
        desc.style = WS_POPUP_ | WS_VISIBLE_;
        desc.x = x;
        desc.y = y;
        desc.width = width;
        desc.height = height;
        return GetWindowSystem().CreateWindow(desc);
    }

    static std::shared_ptr<Surface> Plain(SurfaceDevice& device, int32_t width, int32_t height,
                                          const PixelFormat& format)
    {
        SurfaceDesc desc;
        // The flags say which fields count. A size that is filled in but not flagged is treated as
        // missing, as the format test below shows.
        desc.flags = DDSD_CAPS_ | DDSD_WIDTH_ | DDSD_HEIGHT_ | DDSD_PIXELFORMAT_;
        desc.width = width;
        desc.height = height;
        desc.caps = DDSCAPS_OFFSCREENPLAIN_ | DDSCAPS_SYSTEMMEMORY_;
        desc.pixelFormat = format;
        std::shared_ptr<Surface> surface;
        EXPECT_EQ(device.CreateSurface(desc, surface), DD_OK_);
        return surface;
    }

    // Row-major pixel values in and out of a surface of any format.
    static void Fill(Surface& surface, const std::vector<uint32_t>& values)
    {
        // A failed ASSERT in here leaves only this helper; the calling test carries on.
        SurfaceDesc d;
        ASSERT_EQ(surface.Lock(nullptr, d, DDLOCK_WAIT_), DD_OK_);
        int32_t bytes = BytesPerPixel(d.pixelFormat);
        ASSERT_EQ(static_cast<size_t>(d.width * d.height), values.size());
        // Rows are found by pitch, which may be larger than the pixels need. In a 5 x 3 surface of
        // two-byte pixels, x 2 and y 1 is values[7] and lies at pitch + 4. Copying the first bytes
        // of a uint32_t takes its low part on a little-endian machine, so 16-bit formats use the
        // low half of each value.
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x)
                std::memcpy(static_cast<uint8_t*>(d.surface) + y * d.pitch + x * bytes, &values[y * d.width + x],
                            static_cast<size_t>(bytes));
        ASSERT_EQ(surface.Unlock(nullptr), DD_OK_);
    }

    static std::vector<uint32_t> Read(Surface& surface)
    {
        SurfaceDesc d;
        // The read-only flag matters: the content version test reads through here and expects the
        // version to stay the same.
        EXPECT_EQ(surface.Lock(nullptr, d, DDLOCK_WAIT_ | DDLOCK_READONLY_), DD_OK_);
        int32_t bytes = BytesPerPixel(d.pixelFormat);
        std::vector<uint32_t> values;
        for (int32_t y = 0; y < d.height; ++y)
            for (int32_t x = 0; x < d.width; ++x) {
                // Cleared first, because a 16-bit format fills just two of the four bytes; the
                // rest would be stray and the comparison with the filled values would fail.
                uint32_t v = 0;
                std::memcpy(&v, static_cast<const uint8_t*>(d.surface) + y * d.pitch + x * bytes,
                            static_cast<size_t>(bytes));
                values.push_back(v);
            }
        EXPECT_EQ(surface.Unlock(nullptr), DD_OK_);
        return values;
    }

    std::string mFolder;
    // Empty when the variable was not set at all, so that the destructor can remove it again
    // instead of leaving it set to nothing.
    std::optional<std::string> mOldRuntimeDir;
    std::unique_ptr<HeadlessSurfaceLibrary> mLibrary;
};

TEST_F(SurfaceTest, LockHandsOutTheSameMemoryEveryTime)
{
    auto device = Device();
    auto surface = Plain(*device, 5, 3, kFormatR5G6B5);
    auto other = Plain(*device, 5, 3, kFormatR5G6B5);

    SurfaceDesc first;
    ASSERT_EQ(surface->Lock(nullptr, first, DDLOCK_WAIT_), DD_OK_);
    EXPECT_EQ(first.width, 5);
    EXPECT_EQ(first.height, 3);
    // Five pixels of two bytes need 10 bytes; a row may be padded, so this is a lower bound.
    EXPECT_GE(first.pitch, 10);
    EXPECT_EQ(first.pixelFormat, kFormatR5G6B5);
    SurfaceDesc again;
    // Locks do not nest, and a locked surface cannot serve as a blit's source either.
    EXPECT_EQ(surface->Lock(nullptr, again, DDLOCK_WAIT_), DDERR_SURFACEBUSY_);
    EXPECT_EQ(other->Blt(nullptr, surface.get(), nullptr, DDBLT_WAIT_, nullptr), DDERR_SURFACEBUSY_);
    ASSERT_EQ(surface->Unlock(nullptr), DD_OK_);
    EXPECT_EQ(surface->Unlock(nullptr), DDERR_NOTLOCKED_);

    // A blit into the surface between the two locks, so that the address check below also shows
    // that writing does not move its memory.
    ASSERT_EQ(surface->Blt(nullptr, other.get(), nullptr, DDBLT_WAIT_, nullptr), DD_OK_);
    RectI part{2, 1, 4, 3};
    SurfaceDesc partial;
    ASSERT_EQ(surface->Lock(&part, partial, DDLOCK_WAIT_), DD_OK_);
    // A partial lock points at the part's own corner: one row down and two pixels of two bytes in,
    // pitch + 4. The pitch stays that of the whole surface, so stepping from row to row works the
    // same.
    EXPECT_EQ(partial.surface, static_cast<uint8_t*>(first.surface) + first.pitch + 2 * 2);
    EXPECT_EQ(partial.pitch, first.pitch);
    surface->Unlock(nullptr);

    // Starts inside, but its right edge 6 is past the width 5. A lock is refused then, not cut to
    // fit.
    RectI outside{4, 0, 6, 1};
    EXPECT_EQ(surface->Lock(&outside, partial, DDLOCK_WAIT_), DDERR_INVALIDRECT_);
}

// Raw pixel values in the case's own format. The four values must differ, or a skipped pixel could
// not be told from a copied one.
struct KeyCase {
    const char* name;
    PixelFormat format;
    uint32_t key;
    uint32_t a;
    uint32_t b;
    uint32_t background;
};

// Found by googletest through argument-dependent lookup. Without it a case would be printed as raw
// bytes, among them the name's address, which can change between runs.
void PrintTo(const KeyCase& c, std::ostream* os) { *os << c.name; }

// What is made from a surface's pixels (the 3-D device's converted
// textures) is kept while its content version stays: every way of writing
// the pixels gives a new one, reading gives none, and no two surfaces share
// one.
TEST_F(SurfaceTest, ContentVersionChangesWithEveryWrite)
{
    auto device = Device();
    auto surface = Plain(*device, 4, 2, kFormatR5G6B5);
    auto other = Plain(*device, 4, 2, kFormatR5G6B5);
    const uint64_t first = surface->ContentVersion();
    EXPECT_NE(first, 0u);
    EXPECT_NE(first, other->ContentVersion());
    // Locks and unlocks the surface, so this shows that a lock for reading alone does not count as
    // a write.
    Read(*surface);
    EXPECT_EQ(surface->ContentVersion(), first);
    Fill(*surface, std::vector<uint32_t>(8, 0x1234u));
    const uint64_t written = surface->ContentVersion();
    EXPECT_NE(written, first);
    ASSERT_EQ(surface->Blt(nullptr, other.get(), nullptr, DDBLT_WAIT_, nullptr), DD_OK_);
    EXPECT_NE(surface->ContentVersion(), written);
    // Both surfaces hold the same pixels now, yet the version is not copied along with them.
    EXPECT_NE(surface->ContentVersion(), other->ContentVersion());
    // Taken just before a second blit, to show that being a blit's source leaves a surface's
    // version alone.
    const uint64_t source = other->ContentVersion();
    ASSERT_EQ(surface->Blt(nullptr, other.get(), nullptr, DDBLT_WAIT_, nullptr), DD_OK_);
    EXPECT_EQ(other->ContentVersion(), source);
}

// A fixture of its own, so that just the tests declared on it run once for each format and the
// plain SurfaceTest cases stay without a parameter.
class ColorKeyBlt : public SurfaceTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(ColorKeyBlt, SkipsKeyedSourcePixels)
{
    const KeyCase& c = GetParam();
    auto device = Device();
    auto source = Plain(*device, 4, 1, c.format);
    auto dest = Plain(*device, 4, 1, c.format);
    Fill(*source, {c.key, c.a, c.key, c.b});
    Fill(*dest, {c.background, c.background, c.background, c.background});

    // The refused blit must also leave the destination alone. Had it copied the key pixels, the
    // comparison after the next blit would find them where the background belongs.
    EXPECT_EQ(dest->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT_ | DDBLT_KEYSRC_, nullptr), DDERR_COLORKEYNOTSET_);
    // Low and high are the same, a range of a single value.
    ColorKey key{c.key, c.key};
    ASSERT_EQ(source->SetColorKey(DDCKEY_SRCBLT_, &key), DD_OK_);
    ASSERT_EQ(dest->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT_ | DDBLT_KEYSRC_, nullptr), DD_OK_);
    EXPECT_EQ(Read(*dest), (std::vector<uint32_t>{c.background, c.a, c.background, c.b}));

    // Without the flag the key is ignored.
    ASSERT_EQ(dest->Blt(nullptr, source.get(), nullptr, DDBLT_WAIT_, nullptr), DD_OK_);
    EXPECT_EQ(Read(*dest), (std::vector<uint32_t>{c.key, c.a, c.key, c.b}));
}

// The keys are one colour in three layouts, full red and blue without green: 0xF81F with six green
// bits, 0x7C1F with five. The last argument puts the format's name into the test's name, so it may
// hold just letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Formats, ColorKeyBlt,
                         ::testing::Values(KeyCase{"x8r8g8b8", kFormatX8R8G8B8, 0x00FF00FF, 0x00123456, 0x00000001,
                                                   0x00ABCDEF},
                                           KeyCase{"r5g6b5", kFormatR5G6B5, 0xF81F, 0x07E0, 0x0001, 0x1234},
                                           KeyCase{"x1r5g5b5", kFormatX1R5G5B5, 0x7C1F, 0x03E0, 0x0001, 0x1234}),
                         [](const auto& caseInfo) { return std::string(caseInfo.param.name); });

TEST_F(SurfaceTest, ColorKeyRangeSkipsEveryValueInside)
{
    auto device = Device();
    auto source = Plain(*device, 4, 1, kFormatX8R8G8B8);
    auto dest = Plain(*device, 4, 1, kFormatX8R8G8B8);
    Fill(*source, {9, 10, 11, 12});
    Fill(*dest, {0, 0, 0, 0});
    // Both ends belong to the range: 10 and 11 are skipped, 9 and 12 are copied.
    ColorKey key{10, 11};
    source->SetColorKey(DDCKEY_SRCBLT_, &key);
    ASSERT_EQ(dest->Blt(nullptr, source.get(), nullptr, DDBLT_KEYSRC_, nullptr), DD_OK_);
    EXPECT_EQ(Read(*dest), (std::vector<uint32_t>{9, 0, 0, 12}));

    ColorKey back;
    ASSERT_EQ(source->GetColorKey(DDCKEY_SRCBLT_, back), DD_OK_);
    EXPECT_EQ(back.low, 10u);
    EXPECT_EQ(back.high, 11u);
    // A null key takes the key away, after which asking for it is an error and not a stale 10 to
    // 11.
    source->SetColorKey(DDCKEY_SRCBLT_, nullptr);
    EXPECT_EQ(source->GetColorKey(DDCKEY_SRCBLT_, back), DDERR_NOCOLORKEY_);
}

TEST_F(SurfaceTest, ColorKeyGivenAtCreationIsKept)
{
    auto device = Device();
    SurfaceDesc desc;
    // The last flag makes srcBltKey count, so the surface has its key without a SetColorKey call.
    desc.flags = DDSD_CAPS_ | DDSD_WIDTH_ | DDSD_HEIGHT_ | DDSD_PIXELFORMAT_ | DDSD_CKSRCBLT_;
    desc.width = 2;
    desc.height = 2;
    desc.caps = DDSCAPS_OFFSCREENPLAIN_;
    desc.pixelFormat = kFormatR5G6B5;
    desc.srcBltKey = ColorKey{0xF81F, 0xF81F};
    std::shared_ptr<Surface> surface;
    ASSERT_EQ(device->CreateSurface(desc, surface), DD_OK_);
    ColorKey key;
    ASSERT_EQ(surface->GetColorKey(DDCKEY_SRCBLT_, key), DD_OK_);
    EXPECT_EQ(key.low, 0xF81Fu);
}

TEST_F(SurfaceTest, StretchBltPicksTheNearestSourcePixel)
{
    auto device = Device();
    auto small = Plain(*device, 2, 2, kFormatX8R8G8B8);
    auto large = Plain(*device, 4, 4, kFormatX8R8G8B8);
    // Each destination centre is mapped back to the source. For columns 0 to 3 that gives 0.25,
    // 0.75, 1.25 and 1.75, so source columns 0, 0, 1, 1; rows go the same way.
    Fill(*small, {1, 2, 3, 4});

    ASSERT_EQ(large->Blt(nullptr, small.get(), nullptr, DDBLT_WAIT_, nullptr), DD_OK_);
    EXPECT_EQ(Read(*large), (std::vector<uint32_t>{1, 1, 2, 2, 1, 1, 2, 2, 3, 3, 4, 4, 3, 3, 4, 4}));

    Fill(*large, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16});
    // Shrinking maps the centres 0.5 and 1.5 to 1 and 3, so columns 1 and 3 of rows 1 and 3 are
    // taken.
    ASSERT_EQ(small->Blt(nullptr, large.get(), nullptr, DDBLT_WAIT_, nullptr), DD_OK_);
    EXPECT_EQ(Read(*small), (std::vector<uint32_t>{6, 8, 14, 16}));  // the pixels under the centres

    // A source part onto a destination part, three times as wide.
    Fill(*large, std::vector<uint32_t>(16, 0));
    // Uses what the shrinking blit left in the small surface, 6, 8, 14, 16: its right column is 8
    // over 16. Each is spread over columns 1 to 3 of rows 1 and 2.
    RectI from{1, 0, 2, 2};
    RectI to{1, 1, 4, 3};
    ASSERT_EQ(large->Blt(&to, small.get(), &from, DDBLT_WAIT_, nullptr), DD_OK_);
    EXPECT_EQ(Read(*large), (std::vector<uint32_t>{0, 0, 0, 0, 0, 8, 8, 8, 0, 16, 16, 16, 0, 0, 0, 0}));
}

TEST_F(SurfaceTest, StretchBltWithColorKeyKeepsTheBackground)
{
    auto device = Device();
    auto small = Plain(*device, 2, 1, kFormatR5G6B5);
    auto large = Plain(*device, 4, 2, kFormatR5G6B5);
    // Each source pixel covers a block of two by two. The left block is the key and leaves 0x7777
    // standing; the right one is written as 1.
    Fill(*small, {0xF81F, 0x0001});
    Fill(*large, std::vector<uint32_t>(8, 0x7777));
    ColorKey key{0xF81F, 0xF81F};
    small->SetColorKey(DDCKEY_SRCBLT_, &key);
    ASSERT_EQ(large->Blt(nullptr, small.get(), nullptr, DDBLT_KEYSRC_, nullptr), DD_OK_);
    EXPECT_EQ(Read(*large), (std::vector<uint32_t>{0x7777, 0x7777, 1, 1, 0x7777, 0x7777, 1, 1}));
}

TEST_F(SurfaceTest, BltRefusesWhatItCannotDo)
{
    auto device = Device();
    auto a = Plain(*device, 4, 4, kFormatX8R8G8B8);
    auto b = Plain(*device, 4, 4, kFormatR5G6B5);
    // The sizes agree, so the format is the sole reason for the refusal: a blit does not convert
    // between formats.
    EXPECT_EQ(a->Blt(nullptr, b.get(), nullptr, 0, nullptr), DDERR_INVALIDPIXELFORMAT_);
    EXPECT_EQ(a->Blt(nullptr, nullptr, nullptr, 0, nullptr), DDERR_INVALIDPARAMS_);

    auto c = Plain(*device, 2, 2, kFormatX8R8G8B8);
    // With no clipper set, a rectangle that passes the 4 x 4 edge is an error. The clipper test
    // that follows has the same kind of rectangle accepted.
    RectI off{3, 3, 5, 5};
    EXPECT_EQ(a->Blt(&off, c.get(), nullptr, 0, nullptr), DDERR_INVALIDRECT_);
    RectI badSource{1, 1, 3, 3};
    EXPECT_EQ(a->Blt(nullptr, c.get(), &badSource, 0, nullptr), DDERR_INVALIDRECT_);
    // Left and right are both 1, so the width is zero. This is refused, not taken as a blit with
    // nothing to do.
    RectI empty{1, 1, 1, 2};
    EXPECT_EQ(a->Blt(&empty, c.get(), nullptr, 0, nullptr), DDERR_INVALIDRECT_);
}

TEST_F(SurfaceTest, ClipperCutsABltAtTheSurfaceEdge)
{
    auto device = Device();
    auto a = Plain(*device, 3, 2, kFormatX8R8G8B8);
    auto b = Plain(*device, 2, 2, kFormatX8R8G8B8);
    Fill(*a, std::vector<uint32_t>(6, 0));
    Fill(*b, {1, 2, 3, 4});
    std::shared_ptr<Clipper> clipper;
    ASSERT_EQ(device->CreateClipper(0, clipper), DD_OK_);
    a->SetClipper(clipper);
    // Of this rectangle only column 2, row 0 lies on the 3 x 2 surface. It is the target's left
    // column and second row, so it must show the source's 3. Cutting the target without moving the
    // source along would show 1.
    RectI off{2, -1, 4, 1};
    ASSERT_EQ(a->Blt(&off, b.get(), nullptr, 0, nullptr), DD_OK_);
    EXPECT_EQ(Read(*a), (std::vector<uint32_t>{0, 0, 3, 0, 0, 0}));
}

TEST_F(SurfaceTest, BltWithinOneSurfaceReadsTheOldPixels)
{
    auto device = Device();
    auto a = Plain(*device, 4, 1, kFormatX8R8G8B8);
    Fill(*a, {1, 2, 3, 4});
    // Source and target share columns 1 and 2. Copying from left to right in place would read
    // pixels already overwritten and give 1, 1, 1, 1.
    RectI from{0, 0, 3, 1};
    RectI to{1, 0, 4, 1};
    ASSERT_EQ(a->Blt(&to, a.get(), &from, 0, nullptr), DD_OK_);
    EXPECT_EQ(Read(*a), (std::vector<uint32_t>{1, 1, 2, 3}));
}

TEST_F(SurfaceTest, WindowedPrimaryShowsBltsInTheWindowsClientArea)
{
    WindowHandle window = MakeWindow(100, 50, 32, 24);
    auto device = Device();
    std::shared_ptr<Surface> primary;
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS_;
    desc.caps = DDSCAPS_PRIMARYSURFACE_;
    // A primary needs a cooperative level first, because that call also names the window it
    // belongs to.
    EXPECT_EQ(device->CreateSurface(desc, primary), DDERR_NOCOOPERATIVELEVELSET_);
    ASSERT_EQ(device->SetCooperativeLevel(window, DDSCL_NORMAL_), DD_OK_);
    ASSERT_EQ(device->CreateSurface(desc, primary), DD_OK_);
    std::shared_ptr<Surface> second;
    EXPECT_EQ(device->CreateSurface(desc, second), DDERR_PRIMARYSURFACEALREADYEXISTS_);

    SurfaceDesc primaryDesc;
    primary->GetSurfaceDesc(primaryDesc);
    // Without a display mode of its own the primary is as large as the window's client area.
    EXPECT_EQ(primaryDesc.width, 32);
    EXPECT_EQ(primaryDesc.height, 24);
    EXPECT_EQ(primaryDesc.pixelFormat, kFormatX8R8G8B8);

    auto source = Plain(*device, 2, 2, kFormatX8R8G8B8);
    Fill(*source, {0x11, 0x22, 0x33, 0x44});
    // Blits to the primary take screen positions, while the frame counts from the window's corner:
    // 110 - 100 and 60 - 50 give pixel 10, 10. The source's last pixel, 0x44, lands at 11, 11.
    RectI screen{110, 60, 112, 62};
    ASSERT_EQ(primary->Blt(&screen, source.get(), nullptr, DDBLT_WAIT_, nullptr), DD_OK_);
    PresentedFrame frame = mLibrary->GetLastFrame();
    EXPECT_EQ(frame.width, 32);
    EXPECT_EQ(frame.height, 24);
    // One blit makes one present; creating the primary did not count as one.
    EXPECT_EQ(frame.presentCount, 1u);
    EXPECT_EQ(frame.PixelAt(10, 10), 0x11u);
    EXPECT_EQ(frame.PixelAt(11, 11), 0x44u);
    EXPECT_EQ(frame.PixelAt(9, 10), 0u);

    // The clipper keeps what falls outside the window off the picture.
    std::shared_ptr<Clipper> clipper;
    device->CreateClipper(0, clipper);
    ASSERT_EQ(clipper->SetHWnd(0, window), DD_OK_);
    primary->SetClipper(clipper);
    // Just the screen pixel 100, 50 is inside the window, which is frame pixel 0, 0 and the
    // source's lower right one, 0x44.
    RectI corner{99, 49, 101, 51};
    ASSERT_EQ(primary->Blt(&corner, source.get(), nullptr, DDBLT_WAIT_, nullptr), DD_OK_);
    EXPECT_EQ(mLibrary->GetLastFrame().PixelAt(0, 0), 0x44u);
}

TEST_F(SurfaceTest, FullScreenFlipShowsTheBackBuffer)
{
    WindowHandle window = MakeWindow(0, 0, 1024, 768);
    mLibrary->SetDesktopFormat(kFormatX1R5G5B5);
    auto device = Device();
    // Changing the mode is for the holder of the exclusive level, so the same call succeeds once
    // the level is set.
    EXPECT_EQ(device->SetDisplayMode(320, 200, 16), DDERR_NOEXCLUSIVEMODE_);
    ASSERT_EQ(device->SetCooperativeLevel(window, DDSCL_FULLSCREEN_ | DDSCL_EXCLUSIVE_), DD_OK_);
    EXPECT_EQ(device->SetDisplayMode(320, 200, 12), DDERR_INVALIDMODE_);
    ASSERT_EQ(device->SetDisplayMode(320, 200, 16), DD_OK_);
    int32_t w = 0, h = 0, bits = 0;
    ASSERT_TRUE(mLibrary->GetDisplayMode(w, h, bits));
    EXPECT_EQ(w, 320);
    EXPECT_EQ(bits, 16);

    // The exclusive level belongs to one device at a time, even for the same window. The end of
    // the test shows it free again after the first device steps down.
    auto other = Device();
    EXPECT_EQ(other->SetCooperativeLevel(window, DDSCL_FULLSCREEN_ | DDSCL_EXCLUSIVE_),
              DDERR_EXCLUSIVEMODEALREADYSET_);

    SurfaceDesc desc;
    // No size is given: the chain takes it from the display mode, as the back buffer's description
    // shows.
    desc.flags = DDSD_CAPS_ | DDSD_BACKBUFFERCOUNT_;
    desc.backBufferCount = 1;
    desc.caps = DDSCAPS_PRIMARYSURFACE_ | DDSCAPS_FLIP_ | DDSCAPS_COMPLEX_;
    std::shared_ptr<Surface> primary;
    ASSERT_EQ(device->CreateSurface(desc, primary), DD_OK_);
    std::shared_ptr<Surface> back;
    ASSERT_EQ(primary->GetAttachedSurface(DDSCAPS_BACKBUFFER_, back), DD_OK_);
    SurfaceDesc backDesc;
    back->GetSurfaceDesc(backDesc);
    EXPECT_EQ(backDesc.width, 320);
    EXPECT_EQ(backDesc.height, 200);
    // A 16-bit mode on a 5-5-5 desktop keeps its layout.
    EXPECT_EQ(backDesc.pixelFormat, kFormatX1R5G5B5);
    // A flip starts from the primary; the back buffer cannot begin one.
    EXPECT_EQ(back->Flip(nullptr, DDFLIP_WAIT_), DDERR_NOTFLIPPABLE_);

    SurfaceDesc before;
    back->Lock(nullptr, before, DDLOCK_WAIT_);
    static_cast<uint16_t*>(before.surface)[0] = 0x7C00;
    back->Unlock(nullptr);
    ASSERT_EQ(primary->Flip(nullptr, DDFLIP_WAIT_), DD_OK_);
    PresentedFrame frame = mLibrary->GetLastFrame();
    EXPECT_EQ(frame.width, 320);
    EXPECT_EQ(frame.format, kFormatX1R5G5B5);
    EXPECT_EQ(frame.PixelAt(0, 0), 0x7C00u);

    SurfaceDesc after;
    back->Lock(nullptr, after, DDLOCK_WAIT_);
    // The back buffer keeps its address across a flip, so drawing code finds it in the same place
    // for every frame of this chain.
    EXPECT_EQ(after.surface, before.surface);
    back->Unlock(nullptr);

    // Back to the normal level gives the desktop its own mode again.
    ASSERT_EQ(device->SetCooperativeLevel(window, DDSCL_NORMAL_), DD_OK_);
    // False means that no mode is set by a device any more, so the values left in w, h and bits
    // mean nothing here.
    EXPECT_FALSE(mLibrary->GetDisplayMode(w, h, bits));
    EXPECT_EQ(other->SetCooperativeLevel(window, DDSCL_FULLSCREEN_ | DDSCL_EXCLUSIVE_), DD_OK_);
}

TEST_F(SurfaceTest, FlippingPrimaryNeedsTheExclusiveLevel)
{
    WindowHandle window = MakeWindow(0, 0, 64, 64);
    auto device = Device();
    device->SetCooperativeLevel(window, DDSCL_NORMAL_);
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS_ | DDSD_BACKBUFFERCOUNT_;
    desc.backBufferCount = 1;
    desc.caps = DDSCAPS_PRIMARYSURFACE_ | DDSCAPS_FLIP_ | DDSCAPS_COMPLEX_;
    std::shared_ptr<Surface> primary;
    // The normal level is enough for a plain primary, as in the windowed test, but not for one
    // with a flip chain. The output pointer stays null on refusal.
    EXPECT_EQ(device->CreateSurface(desc, primary), DDERR_NOEXCLUSIVEMODE_);
    EXPECT_EQ(primary, nullptr);
}

TEST_F(SurfaceTest, PlainSurfacesTakeTheDesktopFormatUnlessGivenOne)
{
    auto device = Device();
    SurfaceDesc desc;
    desc.flags = DDSD_CAPS_ | DDSD_WIDTH_ | DDSD_HEIGHT_;
    desc.width = 8;
    desc.height = 8;
    desc.caps = DDSCAPS_OFFSCREENPLAIN_;
    std::shared_ptr<Surface> surface;
    // Set after the device was made, so the format must be looked up when a surface is created and
    // not remembered from the device's start.
    mLibrary->SetDesktopFormat(kFormatR5G6B5);
    ASSERT_EQ(device->CreateSurface(desc, surface), DD_OK_);
    SurfaceDesc got;
    surface->GetSurfaceDesc(got);
    EXPECT_EQ(got.pixelFormat, kFormatR5G6B5);

    desc.flags |= DDSD_PIXELFORMAT_;
    desc.pixelFormat = kFormatA4R4G4B4;
    ASSERT_EQ(device->CreateSurface(desc, surface), DD_OK_);
    surface->GetSurfaceDesc(got);
    EXPECT_EQ(got.pixelFormat, kFormatA4R4G4B4);

    desc.pixelFormat = kFormatR8G8B8;
    EXPECT_EQ(device->CreateSurface(desc, surface), DDERR_INVALIDPIXELFORMAT_);
    // The refused format is still in the description, so this result also shows that a missing
    // size is reported before a bad format.
    desc.flags &= ~DDSD_WIDTH_;
    EXPECT_EQ(device->CreateSurface(desc, surface), DDERR_INVALIDPARAMS_);
}

TEST_F(SurfaceTest, DeviceFactsRepeatFromRunToRun)
{
    auto device = Device();
    uint32_t hertz = 0;
    ASSERT_EQ(device->GetMonitorFrequency(hertz), DD_OK_);
    // Fixed defaults, not the machine's own values, keep results the same everywhere. A change
    // made on the library reaches devices that already exist.
    EXPECT_EQ(hertz, 60u);
    mLibrary->SetMonitorFrequency(85);
    ASSERT_EQ(device->GetMonitorFrequency(hertz), DD_OK_);
    EXPECT_EQ(hertz, 85u);

    uint32_t total = 0, free = 0;
    ASSERT_EQ(device->GetAvailableVidMem(DDSCAPS_VIDEOMEMORY_, total, free), DD_OK_);
    EXPECT_EQ(total, 256u * 1024u * 1024u);
    EXPECT_EQ(free, total);

    DeviceIdentifier a, b;
    ASSERT_EQ(device->GetDeviceIdentifier(a, 0), DD_OK_);
    ASSERT_EQ(Device()->GetDeviceIdentifier(b, 0), DD_OK_);
    EXPECT_FALSE(a.description.empty());
    EXPECT_EQ(a.driver, b.driver);
    EXPECT_EQ(std::memcmp(a.guid, b.guid, sizeof a.guid), 0);

    std::shared_ptr<SurfaceDevice> older;
    ASSERT_EQ(device->QueryInterface(DeviceInterface::kDirectDraw, older), DD_OK_);
    // Compares the pointers: asking for the older interface gives the same device, not a second
    // one with its own state.
    EXPECT_EQ(older, device);
}

} // namespace

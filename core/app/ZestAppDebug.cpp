// Developer aids: the debug keys (switched on and off with Ctrl+Alt+D, in
// every build, on purpose: testers use them on the shipped program), the
// on-screen overlay, the video statistics, screenshots and the image report.
// None of them changes game state; the loop keys only change its speed.
#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

#include "core/threads/CriticalSection.h"
#include "base/DebugPrint.h"
#include "core/files/Folders.h"
#include "core/debug/ModVal.h"
#include "core/debug/PerfTimer.h"
#include "base/Strings.h"
#include "core/widgets/WidgetManager.h"
#include "core/app/ZestAppBase.h"
#include "display/DDInterface.h"
#include "display/d3d/TextureData.h"
#include "media/images/Graphics.h"
#include "media/imagefiles/ImageLib.h"
#include "media/images/MemoryImage.h"
#include "media/sound/SoundManager.h"
#include "media/fonts/SysFont.h"
#include "platform/system/Clock.h"
#include "platform/files/Files.h"
#include "platform/surface/Surface.h"
#include "platform/SystemFont.h"
#include "platform/window/VirtualKeys.h"

namespace Zest {

namespace {

// Width in pixels shared by the frame counter image and the demo clock image; MakeOverlayParts
// takes the height from the font instead.
constexpr int kOverlayWidth = 50;

// Side of a thumbnail in pixels. The report writes WIDTH=64 HEIGHT=64 as literal text, so a change
// here has to be made there too.
constexpr int kThumbSize = 64;

// The key-table entries the debug keys look at for their modifiers.
struct Modifiers {
    bool shift;
    bool ctrl;
    bool alt;
};

// Groups the digits in threes from the right: 1234567 becomes "1,234,567". A negative value gives
// an empty string, so a caller that subtracts may print nothing for the number.
std::string Commas(int64_t value)
{
    if (value < 0)
        return std::string();
    std::string digits = std::to_string(value);
    std::string out;
    for (size_t i = 0; i < digits.size(); ++i) {
        // A comma goes in when the digits still to come are a multiple of three. The test for i >
        // 0 keeps "123" from turning into ",123".
        if (i > 0 && (digits.size() - i) % 3 == 0)
            out += ',';
        out += digits[i];
    }
    return out;
}

// Works in a single pass over the input, so the ampersands it adds itself are not escaped a second
// time. The image report uses it for file paths, which may hold any of these characters.
std::string HtmlEscape(const std::string& text)
{
    std::string out;
    out.reserve(text.size());
    for (char c : text) {
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\'': out += "&#39;"; break;
        default: out += c; break;
        }
    }
    return out;
}

// One 8-bit channel out of the bits of a channel mask.
uint32_t UnpackChannel(uint32_t pixel, uint32_t mask)
{
    // A mask without bits would keep the search for its lowest set bit below from ever finding
    // one.
    if (mask == 0)
        return 0;
    uint32_t shift = 0;
    while (((mask >> shift) & 1u) == 0)
        ++shift;
    // Largest value the channel can hold, provided the mask's bits are contiguous: 0xF800 has a
    // shift of 11 and a maximum of 31.
    uint32_t max = mask >> shift;
    uint32_t value = (pixel & mask) >> shift;
    // Scales to 0..255; adding half the maximum rounds to nearest. For a 5-bit channel, 16 gives
    // (4080 + 15) / 31 = 132, and the full 31 gives exactly 255.
    return (value * 255u + max / 2u) / max;
}

// The number n of a file name "image<n>.png", as the screenshot numbering
// reads it; false for any other name or a number the next one cannot follow.
bool ScreenshotNumber(const std::string& name, int& out)
{
    static const char kPrefix[] = "image";
    // The prefix match is case-sensitive, and a name shorter than the prefix simply compares
    // unequal, so the pointer arithmetic below stays inside the string.
    if (name.compare(0, sizeof(kPrefix) - 1, kPrefix) != 0)
        return false;
    const char* digits = name.c_str() + sizeof(kPrefix) - 1;
    char* end = nullptr;
    // strtoll sets errno on overflow but does not clear it on success, so a value left by an
    // earlier call would look like a failure here.
    errno = 0;
    long long n = std::strtoll(digits, &end, 10);
    // Rejects a name with no digits, a number too large for long long, and one outside int.
    // INT_MAX itself is refused because TakeScreenshot adds one to the result. What follows the
    // digits is not looked at, so "image7b.png" counts as 7.
    if (end == digits || errno != 0 || n >= INT_MAX || n < INT_MIN)
        return false;
    out = static_cast<int>(n);
    return true;
}

// Black fill and the text in white, base line at the font's ascent.
void DrawOverlayText(MemoryImage* image, Font* font, const std::string& text)
{
    Graphics g(image);
    g.SetColor(Color(0, 0, 0));
    g.FillRect(0, 0, image->GetWidth(), image->GetHeight());
    g.SetFont(font);
    g.SetColor(Color(255, 255, 255));
    g.DrawString(text, 2, font->GetAscent());
    // The overlay has no alpha channel: what the text blended into the black
    // is the final colour, and the image covers what lies beneath it.
    uint32_t* bits = image->GetBits();
    size_t count = static_cast<size_t>(image->GetWidth()) * static_cast<size_t>(image->GetHeight());
    for (size_t i = 0; i < count; ++i)
        bits[i] |= 0xFF000000u;
    image->OnBitsChanged();
}

// An overlay image: opaque, redrawn often.
void MakeOverlayParts(ZestAppBase* app, Font*& font, MemoryImage*& image)
{
    // Both parameters are references to the caller's pointers, so each part is made on the first
    // call and reused on later ones. The font has to come first because the image height is
    // derived from it.
    if (font == nullptr)
        font = new SysFont(app, "Tahoma", 8, plat::kAnsiCharSet);
    if (image == nullptr) {
        image = new MemoryImage(app);
        image->Create(kOverlayWidth, font->GetHeight() + 4);
        image->ForceAlphaFlags(false, false);
        image->SetVolatile(true);
    }
}

// What one image of the set takes, by kind of storage.
struct ImageBytes {
    // Stays null in the record that DumpImages uses for its column sums.
    MemoryImage* image = nullptr;
    int64_t bits = 0;
    int64_t palette = 0;
    int64_t surface = 0;
    int64_t texture = 0;
    int64_t nativeAlpha = 0;
    int64_t rlAlpha = 0;
    int64_t rlAdditive = 0;
    int64_t total = 0;
};

// Works the sizes out from the dimensions and from which buffers are present; only the texture
// size is a figure kept by the image's display data. A 100 x 50 image holding just mBits counts as
// 20,000 bytes.
ImageBytes MeasureImage(MemoryImage* image)
{
    ImageBytes b;
    b.image = image;
    // Widened before the multiplication, so the product of two large dimensions is not cut to 32
    // bits.
    const int64_t pixels = static_cast<int64_t>(image->GetWidth()) * image->GetHeight();
    const bool palletized = image->mColorTable != nullptr;
    if (image->mBits != nullptr)
        b.bits = pixels * 4;
    // One byte per pixel plus a fixed 1,024: a 100 x 50 palette image counts as 6,024 bytes here,
    // on top of mBits if that is present as well.
    if (palletized)
        b.palette = pixels + 1024;
    // With a color table the native alpha data has a fixed size, whatever the dimensions; without
    // one it grows by four bytes per pixel.
    if (image->mNativeAlphaData != nullptr)
        b.nativeAlpha = palletized ? 1024 : pixels * 4;
    if (image->mRLAlphaData != nullptr)
        b.rlAlpha = pixels;
    if (image->mRLAdditiveData != nullptr)
        b.rlAdditive = pixels;
    // Surface images report their own bytes once the display makes them.
    if (image->mD3DData != nullptr)
        b.texture = image->mD3DData->mTextureBytes;
    b.total = b.bits + b.palette + b.surface + b.texture + b.nativeAlpha + b.rlAlpha + b.rlAdditive;
    return b;
}

// Zero becomes a non-breaking space, so the cell keeps some content and the columns stay aligned.
// The label is inserted unescaped and has to be plain text.
std::string BytesCell(const char* label, int64_t bytes)
{
    if (bytes == 0)
        return "<TD>&nbsp;</TD>\n";
    return std::string("<TD>") + label + "<BR>" + Commas(bytes) + "</TD>\n";
}

std::string TextureCell(const TextureData* data, int64_t bytes)
{
    if (data == nullptr || bytes == 0)
        return "<TD>&nbsp;</TD>\n";
    // The formats are single-bit values, and GetVideoStatsText lists the same four names by bit
    // position, so the two lists have to agree. An unknown format leaves the name blank but still
    // shows the bytes.
    const char* name = data->mFormat == 1   ? "A8R8G8B8"
                       : data->mFormat == 2 ? "A4R4G4B4"
                       : data->mFormat == 4 ? "R5G6B5"
                       : data->mFormat == 8 ? "Palette8"
                                            : "";
    return std::string("<TD>Texture<BR>") + name + "<BR>" + Commas(bytes) + "</TD>\n";
}

std::string FlagCell(const char* label, bool set)
{
    return std::string("<TD>") + (set ? label : "&nbsp;") + "</TD>\n";
}

// A 64 x 64 nearest-pixel copy.
void MakeThumbnail(const uint32_t* bits, int32_t width, int32_t height, ImageLib::Image& thumb)
{
    thumb.Create(kThumbSize, kThumbSize);
    uint32_t* out = thumb.GetBits();
    for (int y = 0; y < kThumbSize; ++y) {
        // Samples at the middle of each output row. With a height of 128, row 0 reads source row 1
        // and row 63 reads row 127; with a height of 10, row 63 reads row 9. The result stays
        // below the height for any positive size, smaller images are enlarged, and the proportions
        // are not kept.
        int sy = static_cast<int>((y + 0.5) * height) / kThumbSize;
        for (int x = 0; x < kThumbSize; ++x) {
            int sx = static_cast<int>((x + 0.5) * width) / kThumbSize;
            out[y * kThumbSize + x] = bits[static_cast<size_t>(sy) * static_cast<size_t>(width) + static_cast<size_t>(sx)];
        }
    }
}

} // namespace

// Returns true for F8, F10 and F11. The R, F2 and F3 keys return false even when they did
// something, just like keys that are not handled at all.
bool ZestAppBase::OnDebugKey(int key)
{
    // The modifier state is read from the widget manager's key table, so without a manager no
    // debug key works.
    if (mWidgetManager == nullptr)
        return false;
    const bool* down = mWidgetManager->mKeyDown;
    Modifiers mod{down[plat::VK_SHIFT_], down[plat::VK_CONTROL_], down[plat::VK_MENU_]};

    switch (key) {
    case 'R':
        // The system sound that marks a good reload on Windows has no
        // counterpart here; a failure clears the key table, since its
        // message box took the key releases.
        if (mod.alt && !ReloadModVals()) {
            for (int i = 0; i < 255; ++i)
                mWidgetManager->mKeyDown[i] = false;
        }
        return false;
    case plat::VK_F2_:
        // F2 works as a toggle: one press starts the measurement, the next stops it and shows the
        // results. The timer is stopped before the report is built, which keeps the report and its
        // message box out of the figures.
        if (PerfTimer::IsRunning()) {
            PerfTimer::Stop();
            std::string report;
            PerfTimer::GetResults(report);
            MessageBoxNarrow(report, "Perf Results", 0);
            ResetTimeAccumulator();
        } else {
            ResetTimeAccumulator();
            PerfTimer::Start();
        }
        return false;
    case plat::VK_F3_:
        // Shift+F3 always leaves the overlay on and switches between mode 0, the frame rate, and
        // mode 1, the mouse position. Plain F3 shows or hides the overlay and keeps the mode.
        if (mod.shift) {
            mShowFPS = true;
            mShowFPSMode = (mShowFPSMode + 1) % 2;
        } else {
            mShowFPS = !mShowFPS;
        }
        mWidgetManager->MarkAllDirty();
        // Without a restart, the first frame rate after the overlay reappears would be averaged
        // over the time it was hidden.
        if (mShowFPS)
            mOverlayRestart = true;
        return false;
    case plat::VK_F8_:
        if (mod.shift) {
            // The state is asked for again after the switch, so the message reports the mode
            // actually in effect and not the one requested.
            Set3DAcceleration(!Is3DAccelerated(), true);
            MessageBoxNarrow(FormatString("3D-Mode: %s", Is3DAccelerated() ? "ON" : "OFF"), "Mode Switch", 0);
        } else {
            MessageBoxNarrow(GetVideoStatsText(), "Video Stats", 0);
        }
        return true;
    case plat::VK_F10_:
        // Ctrl is tested before Shift, so Ctrl+Shift+F10 changes the speed. Any multiplier other
        // than 0.25 goes to 0.25 first; the exact comparison works because 0.25 has an exact
        // binary form.
        if (mod.ctrl) {
            mUpdateMultiplier = mUpdateMultiplier == 0.25 ? 1.0 : 0.25;
        } else if (mod.shift) {
            mStepMode = 0;
            ResetTimeAccumulator();
        } else {
            // Repeated presses of plain F10 set the mode to 1 again each time; it takes Shift+F10
            // to set it back to 0.
            mStepMode = 1;
        }
        return true;
    case plat::VK_F11_:
        // Both results are dropped, so the key counts as handled even when no file was written.
        if (mod.shift)
            DumpImages();
        else
            TakeScreenshot();
        return true;
    default:
        return false;
    }
}

// Brings the overlay images up to date; DrawDebugOverlay then copies them to the screen. In mode 0
// each call counts as one frame, so the rate is right only if this runs once per drawn frame.
void ZestAppBase::PrepareDebugOverlay()
{
    // Has to be tested before MakeOverlayParts, which creates the image and would hide that this
    // is the first call.
    if (mOverlayImage == nullptr)
        mOverlayRestart = true;  // the first frame shows a count of its own
    MakeOverlayParts(this, mOverlayFont, mOverlayImage);

    if (mShowFPSMode == 0) {
        ++mOverlayFrames;
        double elapsed = gPerfStopwatch.GetDuration();
        if (elapsed >= 1000.0 || mOverlayRestart) {
            // Frames per second, rounded to nearest: 61 frames in 1016 ms give 60.04, shown as 60.
            // A restart shows 0 and leaves the elapsed time unused, since that may cover a period
            // when nothing was counted.
            mOverlayFPS = mOverlayRestart ? 0 : static_cast<int32_t>(mOverlayFrames * 1000.0 / elapsed + 0.5);
            gPerfStopwatch.Start();
            mOverlayFrames = 0;
            mOverlayRestart = false;
            DrawOverlayText(mOverlayImage, mOverlayFont, FormatString("FPS: %d", mOverlayFPS));
        }
    } else if (mWidgetManager != nullptr) {
        // The mouse position is redrawn on every call, unlike the frame rate, which changes about
        // once a second.
        DrawOverlayText(mOverlayImage, mOverlayFont,
                        FormatString("%d,%d", mWidgetManager->mLastMouseX, mWidgetManager->mLastMouseY));
    }

    if (!mPlayingDemo)
        return;
    MakeOverlayParts(this, mDemoClockFont, mDemoClockImage);
    uint32_t now = plat::GetTicks();
    bool due = !mDemoClockDrawn;
    // The interval follows the game speed: at a multiplier of 0.25 the clock is redrawn every 4000
    // ms, the time one game second then takes. A multiplier of zero would divide by zero, so the
    // clock just keeps its last picture. The unsigned subtraction stays right when the tick
    // counter wraps around.
    if (!due && mUpdateMultiplier > 0)
        due = static_cast<double>(now - mDemoClockTime) >= 1000.0 / mUpdateMultiplier;
    if (!due)
        return;
    mDemoClockDrawn = true;
    mDemoClockTime = now;
    // Playing time left in milliseconds, from the updates still to run; 6000 updates of 10 ms give
    // 60000, shown as 00:01:00.
    int32_t t = (mDemoLength - mUpdateCount) * mFrameTime;
    // Hours, minutes and seconds by integer division: 3725000 gives 1, then 62 % 60 = 2, then 3725
    // - 62 * 60 = 5, so 01:02:05.
    DrawOverlayText(mDemoClockImage, mDemoClockFont,
                    FormatString("%02d:%02d:%02d", t / 3600000, t / 60000 % 60, t / 1000 - (t / 60000) * 60));
}

void ZestAppBase::DrawDebugOverlay(Image* screen)
{
    if (screen == nullptr || mOverlayImage == nullptr)
        return;
    Graphics g(screen);
    int32_t overlayHeight = mOverlayImage->GetHeight();
    g.DrawImage(mOverlayImage, mWidth - mOverlayImage->GetWidth() - 10, mHeight - overlayHeight - 10);
    // The clock image is kept after a demo ends, so its existence alone does not mean that there
    // is a time to show.
    if (mPlayingDemo && mDemoClockImage != nullptr) {
        // Sits above the first overlay with a gap of 5 pixels: that overlay starts 10 pixels plus
        // its height from the bottom, and the clock ends 15 pixels plus that height from it.
        g.DrawImage(mDemoClockImage, mWidth - mDemoClockImage->GetWidth() - 10,
                    mHeight - overlayHeight - mDemoClockImage->GetHeight() - 15);
    }
}

std::string ZestAppBase::GetVideoStatsText()
{
    // The stronger answer is asked first; "Supported" therefore means supported but not
    // recommended.
    const char* system = Is3DRecommended() ? "Recommended" : Is3DSupported() ? "Supported" : "Unsupported";
    std::string text = FormatString("3D-Mode is %s (3D is %s on this system)\r\n", Is3DAccelerated() ? "On" : "Off",
                                    system);
    if (Is3DAccelerated() && mDDInterface != nullptr && !mDDInterface->DeviceName().empty())
        text += "3D Device: " + mDDInterface->DeviceName() + "\r\n";
    text += "\r\n";
    size_t images = 0;
    // Texture grids by format: A8R8G8B8, A4R4G4B4, R5G6B5, palette.
    int textureCount[4] = {};
    int64_t textureBytes[4] = {};
    {
        // The lock is optional because there may be no display yet. It is the same section
        // AddMemoryImage and RemoveMemoryImage take, so the set cannot change during the walk, and
        // the block ends before the text is put together.
        std::unique_ptr<AutoCrit> guard;
        if (mDDInterface != nullptr)
            guard = std::make_unique<AutoCrit>(mDDInterface->mCritSect);
        images = mImageSet.size();
        for (MemoryImage* image : mImageSet) {
            const TextureData* data = image->mD3DData;
            // A format of zero has no set bit to turn into a slot, so images without a usable
            // texture are left out of the counts.
            if (data == nullptr || data->mFormat <= 0)
                continue;
            // The bit position becomes the index: formats 1, 2, 4 and 8 give slots 0 to 3. A
            // higher bit such as 16 gives 4 and is skipped, which keeps the index inside the
            // arrays.
            int slot = std::countr_zero(static_cast<uint32_t>(data->mFormat));
            if (slot < 4) {
                ++textureCount[slot];
                textureBytes[slot] += data->mTextureBytes;
            }
        }
    }
    text += FormatString("Num Images: %d\r\n", static_cast<int>(images));
    text += FormatString("Num Sounds: %d\r\n", mSoundManager != nullptr ? mSoundManager->GetNumSounds() : 0);

    uint32_t total = 0;
    uint32_t free = 0;
    if (mDDInterface != nullptr && mDDInterface->mDirectDraw != nullptr &&
        plat::SurfaceFailed(mDDInterface->mDirectDraw->GetAvailableVidMem(plat::DDSCAPS_VIDEOMEMORY_, total, free))) {
        // A failed query may have left partial values, so both are cleared and the line reads 0/0
        // KB, the same as without a display.
        total = 0;
        free = 0;
    }
    total >>= 10;
    free >>= 10;
    // Widened before subtracting, so a free amount above the total goes negative instead of
    // wrapping to a huge number; Commas then prints nothing for it.
    text += "Video Memory: " + Commas(static_cast<int64_t>(total) - free) + "/" + Commas(total) + " KB\r\n";

    // Summed in bytes and only then cut to KB, so this can exceed the sum of the lines below: two
    // formats of 1536 bytes each show 1 KB apiece but 3 KB together.
    int64_t allTextures = textureBytes[0] + textureBytes[1] + textureBytes[2] + textureBytes[3];
    text += "Texture Memory: " + Commas(allTextures >> 10) + " KB\r\n";
    const char* formats[4] = {"A8R8G8B8", "A4R4G4B4", "R5G6B5", "Palette8"};
    for (int i = 0; i < 4; ++i)
        text += FormatString("%s: %d - %s KB\r\n", formats[i], textureCount[i], Commas(textureBytes[i] >> 10).c_str());
    return text;
}

// Copies the primary surface into a 32-bit image under the display's lock and writes it as a PNG
// after the lock is released. Returns false without a display, when the surface cannot be read, or
// when the file cannot be written.
bool ZestAppBase::TakeScreenshot()
{
    if (mDDInterface == nullptr || mDDInterface->mPrimarySurface == nullptr)
        return false;

    std::string folder = GetAppDataFolder() + "_screenshots";
    MakeDirectories(folder);
    folder += "/";
    // Numbering continues after the highest number found and does not fill gaps: with image1,
    // image2 and image7 present the next file is image8. An empty folder starts at image1.
    int highest = 0;
    std::vector<plat::DirEntry> entries;
    plat::FindFiles(folder + "*.png", entries);
    for (const plat::DirEntry& entry : entries) {
        int n = 0;
        if (ScreenshotNumber(entry.name, n) && n > highest)
            highest = n;
    }
    std::string fileName = folder + "image" + FormatString("%d.png", highest + 1);

    ImageLib::Image shot;
    bool read = false;
    {
        // This reference keeps the surface alive until the copy is finished, even if the display
        // drops its own in the meantime.
        std::shared_ptr<plat::Surface> primary = mDDInterface->mPrimarySurface;
        AutoCrit guard(mDDInterface->mCritSect);
        plat::SurfaceDesc desc;
        if (plat::SurfaceFailed(primary->Lock(nullptr, desc, plat::DDLOCK_WAIT_ | plat::DDLOCK_READONLY_)))
            return false;
        const plat::PixelFormat& format = desc.pixelFormat;
        const int32_t bytes = plat::BytesPerPixel(format);
        // Formats below two bytes per pixel are left out, as the channels are taken from the pixel
        // by masks. A failure here still passes through the Unlock below and leaves read false.
        if (bytes >= 2 && desc.surface != nullptr && shot.Create(desc.width, desc.height)) {
            const auto* rows = static_cast<const uint8_t*>(desc.surface);
            uint32_t* out = shot.GetBits();
            for (int32_t y = 0; y < desc.height; ++y) {
                // Rows are found through the pitch, which can be larger than the width times the
                // bytes per pixel.
                const uint8_t* row = rows + static_cast<ptrdiff_t>(y) * desc.pitch;
                for (int32_t x = 0; x < desc.width; ++x) {
                    uint32_t pixel = 0;
                    // Puts the pixel together with the lowest byte first: the bytes 1F 00 become
                    // 0x001F, which under a blue mask of 0x1F is full blue.
                    for (int32_t b = 0; b < bytes; ++b)
                        pixel |= static_cast<uint32_t>(row[x * bytes + b]) << (8 * b);
                    *out++ = 0xFF000000u | UnpackChannel(pixel, format.redMask) << 16 |
                             UnpackChannel(pixel, format.greenMask) << 8 | UnpackChannel(pixel, format.blueMask);
                }
            }
            read = true;
        }
        primary->Unlock(nullptr);
    }
    if (!read)
        return false;
    bool written = ImageLib::WritePNG(fileName, &shot);
    if (!written)
        DebugPrintf("Screenshot %s could not be written\r\n", fileName.c_str());
    ResetTimeAccumulator();
    return written;
}

// Replaces the previous dump with a PNG and a thumbnail per image and an HTML table of their
// memory use. One failed image does not stop the rest; the result is false if anything could not
// be written.
bool ZestAppBase::DumpImages()
{
    const std::string folder = GetAppDataFolder() + "_dump";
    // The removal takes links away without entering them, so a "_dump"
    // that points elsewhere loses only the link.
    DeleteDirectoryTree(folder);
    MakeDirectories(folder);
    std::vector<plat::DirEntry> self;
    // Looking up the folder's own path has to yield exactly one entry that is a real directory. If
    // a link is still there after the removal, the dump stops before it writes files into the
    // link's target.
    if (!plat::FindFiles(folder, self) || self.size() != 1 || !self[0].isDirectory || self[0].isSymlink) {
        DebugPrintf("Image dump: %s is no folder of its own\r\n", folder.c_str());
        return false;
    }

    std::string html = "<HTML><BODY BGCOLOR=EEEEFF><CENTER><FONT SIZE=+2><B>";
    std::time_t now = std::time(nullptr);
    std::tm local{};
    // asctime_r needs room for at least 26 characters. If the time cannot be converted, the
    // heading just stays empty.
    char date[64] = {};
    if (localtime_r(&now, &local) != nullptr && asctime_r(&local, date) != nullptr)
        html += date;
    html += "</B></FONT><BR>";

    std::vector<ImageBytes> images;
    {
        std::unique_ptr<AutoCrit> guard;
        if (mDDInterface != nullptr)
            guard = std::make_unique<AutoCrit>(mDDInterface->mCritSect);
        for (MemoryImage* image : mImageSet)
            images.push_back(MeasureImage(image));
    }
    // Largest images first; the stable sort keeps equal sizes in the order of the set.
    std::stable_sort(images.begin(), images.end(),
                     [](const ImageBytes& a, const ImageBytes& b) { return a.total > b.total; });

    // Summed ahead of the rows because the grand total stands above the table.
    ImageBytes sum;
    for (const ImageBytes& b : images) {
        sum.bits += b.bits;
        sum.palette += b.palette;
        sum.surface += b.surface;
        sum.texture += b.texture;
        sum.nativeAlpha += b.nativeAlpha;
        sum.rlAlpha += b.rlAlpha;
        sum.rlAdditive += b.rlAdditive;
        sum.total += b.total;
    }
    html += "Total Image Allocation: " + Commas(sum.total) + " bytes<BR>";
    html += "<TABLE BORDER=1 CELLSPACING=0 CELLPADDING=4>";

    bool ok = true;
    int n = 0;
    for (const ImageBytes& b : images) {
        MemoryImage* image = b.image;
        std::string png = FormatString("img%04d.png", n);
        std::string jpg = FormatString("thumb%04d.jpg", n);
        // Advanced before any of the continue statements below, so a skipped image still uses up
        // its number and the rows keep matching their files.
        ++n;
        html += "<TR>\n";
        html += "<TD><A HREF=" + png + "><IMG SRC=" + jpg + " WIDTH=64 HEIGHT=64></A></TD>\n";
        html += "<TD ALIGN=RIGHT>" +
                FormatString("%d x %d<BR>%s bytes", image->GetWidth(), image->GetHeight(), Commas(b.total).c_str()) +
                "</TD>\n";
        html += BytesCell("mBits", b.bits);
        html += BytesCell("Palletized", b.palette);
        html += BytesCell("DDSurface", b.surface);
        html += TextureCell(image->mD3DData, b.texture);
        html += FlagCell("Volatile", image->mIsVolatile);
        html += FlagCell("Forced", image->mForcedMode);
        html += FlagCell("HasAlpha", image->mHasAlpha);
        html += FlagCell("HasTrans", image->mHasTrans);
        html += BytesCell("NativeAlpha", b.nativeAlpha);
        html += BytesCell("RLAlpha", b.rlAlpha);
        html += BytesCell("RLAdditive", b.rlAdditive);
        html += "<TD>" + (image->mFilePath.empty() ? std::string("&nbsp;") : HtmlEscape(image->mFilePath)) +
                "</TD>\n";
        html += "</TR>";

        // An empty image keeps its row in the table but gets no files, and this does not count as
        // a failure.
        if (image->GetWidth() <= 0 || image->GetHeight() <= 0)
            continue;
        // A copy gives the pixels without turning the image's own storage
        // back into plain bits.
        MemoryImage copy(*image);
        const uint32_t* bits = copy.GetBits();
        ImageLib::Image full;
        if (bits == nullptr || !full.Create(copy.GetWidth(), copy.GetHeight())) {
            ok = false;
            continue;
        }
        std::copy(bits, bits + static_cast<size_t>(full.mWidth) * static_cast<size_t>(full.mHeight), full.GetBits());
        ImageLib::Image thumb;
        MakeThumbnail(bits, full.mWidth, full.mHeight, thumb);
        // The write stands before the && so that it is still attempted after an earlier failure;
        // the other way round, the first error would suppress all later files.
        ok = ImageLib::WriteJPEG(folder + "\\" + jpg, &thumb) && ok;
        ok = ImageLib::WritePNG(folder + "\\" + png, &full) && ok;
    }

    html += "<TR>\n<TD>Totals</TD>\n";
    // The totals have to follow the column order of the image rows: label, overall size and four
    // storage kinds, then four blanks under the flags, the three alpha sizes and a blank under the
    // path, 14 cells in all.
    for (int64_t total : {sum.total, sum.bits, sum.palette, sum.surface, sum.texture})
        html += "<TD>" + Commas(total) + "</TD>\n";
    for (int i = 0; i < 4; ++i)
        html += "<TD>&nbsp;</TD>\n";
    for (int64_t total : {sum.nativeAlpha, sum.rlAlpha, sum.rlAdditive})
        html += "<TD>" + Commas(total) + "</TD>\n";
    html += "<TD>&nbsp;</TD>\n</TR>";
    html += "</TABLE></CENTER></BODY></HTML>";

    // Written last, when the files its rows link to have already been attempted.
    const std::string report = folder + "\\imagelist.html";
    if (!plat::WriteFileAtomic(report, html.data(), html.size()))
        ok = false;
    if (!ok)
        DebugPrintf("Image dump: %s is incomplete\r\n", report.c_str());
    return ok;
}

} // namespace Zest

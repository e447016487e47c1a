/*
 * Finds out whether the machine's 3-D device draws correctly and keeps the answer in the settings
 * store. TestD3D drives it: Init opens the device, checks video memory, looks for a kept result
 * and makes a small off-screen target with its textures, then the render tests draw known pictures
 * and compare the pixels read back. Failing device calls travel as TestException up to the stage
 * that catches them and become the text in FailureReason. An empty FailureReason means the device
 * passed, while Warning holds a doubt that stops nothing.
 */
#include "display/d3d/D3DTester.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <ctime>

#include "base/Paths.h"
#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "display/d3d/D3DInterface.h"
#include "platform/files/Files.h"
#include "platform/files/Settings.h"

namespace Zest {

namespace {

// Part of what a kept result must match. Raising it makes ReadCachedResult ignore results written
// under the old number, so it has to change when the tests change their meaning.
constexpr uint32_t kCacheVersion = 2;
constexpr int32_t kTargetSide = 100;
// Side of the test textures and of the tiles DrawTestImage cuts an image into; the two must agree,
// because each quad shows the whole texture.
constexpr int32_t kTextureSide = 64;
constexpr int32_t kCornerSide = 10;
// The clip test draws a 64-pixel tile at -2, which leaves 62 columns and rows on the target.
constexpr int32_t kStripeSide = 62;
// Beyond this squared distance of red, green and blue a pixel is wrong.
constexpr int32_t kMaxColorDistance = 768;
// The longest kept text the cache read accepts.
constexpr uint32_t kMaxCachedText = 4096;
// Drivers named without a folder live in the system folder. This system has
// no notion of one, so the usual library folder stands in.
constexpr const char* kSystemFolder = "/usr/lib";
// Used only when there is no list of accepted cards; see IsCardAccepted.
constexpr int32_t kFirstTrustedDriverYear = 2002;

constexpr uint32_t kTrue = 1;

// The tests' vertices: position, rhw, diffuse, specular and one set of
// texture coordinates, 32 bytes each.
constexpr uint32_t kTestVertexFormat =
    plat::D3DFVF_XYZRHW_ | plat::D3DFVF_DIFFUSE_ | plat::D3DFVF_SPECULAR_ | plat::D3DFVF_TEX1_;
// Must agree with the offsets PutVertex writes and with the vertex format above: four floats, two
// colours and two floats are 16 + 8 + 8 bytes.
constexpr size_t kTestVertexBytes = 32;

// The vertices are built in a plain byte array, so values are copied in with memcpy rather than
// stored through a cast pointer.
void PutFloat(uint8_t* at, float value) { std::memcpy(at, &value, sizeof value); }
void PutU32(uint8_t* at, uint32_t value) { std::memcpy(at, &value, sizeof value); }

void PutVertex(uint8_t* at, float x, float y, uint32_t diffuse, float u, float v)
{
    PutFloat(at + 0, x);
    PutFloat(at + 4, y);
    PutFloat(at + 8, 0.0f);   // z
    PutFloat(at + 12, 1.0f);  // rhw
    PutU32(at + 16, diffuse);
    PutU32(at + 20, 0);  // specular
    PutFloat(at + 24, u);
    PutFloat(at + 28, v);
}

// Squared distance over red, green and blue; alpha is ignored. Against the limit of 768, all three
// channels may be off by 16 (3 * 256 = 768), or a single one by 27 (729) but not by 28 (784).
int32_t ColorDistance(uint32_t a, uint32_t b)
{
    int32_t dr = static_cast<int32_t>((a >> 16) & 0xFF) - static_cast<int32_t>((b >> 16) & 0xFF);
    int32_t dg = static_cast<int32_t>((a >> 8) & 0xFF) - static_cast<int32_t>((b >> 8) & 0xFF);
    int32_t db = static_cast<int32_t>(a & 0xFF) - static_cast<int32_t>(b & 0xFF);
    return dr * dr + dg * dg + db * db;
}

// Moves a channel so that its mask's highest bit lands on the given bit.
uint32_t PlaceChannel(uint32_t pixel, uint32_t mask, int32_t highBit)
{
    // Example: full green in a 5-6-5 pixel has mask 0x07E0, whose highest bit is 10. For highBit
    // 15 the shift is 5 and the result 0xFC00. The low bits are not filled up, so full green reads
    // as 252 and not 255, which the colour tolerance absorbs. highBit must lie between 7 and 30
    // for the shifts below to be valid.
    if (mask == 0)
        return 0;
    uint32_t value = pixel & mask;
    int32_t shift = highBit - (31 - std::countl_zero(mask));
    uint32_t placed = shift >= 0 ? value << shift : value >> -shift;
    // A channel wider than eight bits keeps its top eight, so it never
    // spills into its neighbour's byte.
    uint32_t room = (1u << (highBit + 1)) - 1;
    return placed & room & ~((1u << (highBit - 7)) - 1);
}

// One line of any length, without its line feed; false at the end of the
// file (with nothing read) or on a read failure.
bool ReadWholeLine(FILE* file, std::string& line)
{
    // A last line without a line feed still counts, because any is set by its first character. A
    // carriage return stays in the line, and a line broken off by a read error is reported as
    // false.
    line.clear();
    bool any = false;
    int c;
    while ((c = std::getc(file)) != EOF) {
        any = true;
        if (c == '\n')
            return true;
        line.push_back(static_cast<char>(c));
    }
    return any && !std::ferror(file);
}

// Stores the number lowest byte first whatever the machine's own byte order, so 2 becomes 02 00 00
// 00. ReadDword puts it together the same way.
plat::RegValue DwordValue(uint32_t value)
{
    plat::RegValue v;
    v.type = plat::kRegDword;
    for (int i = 0; i < 4; ++i)
        v.data.push_back(static_cast<uint8_t>(value >> (8 * i)));
    return v;
}

// The text is stored with a closing zero, which ReadText cuts off again. That zero counts towards
// kMaxCachedText, so the longest text that can be read back has 4095 characters.
plat::RegValue TextValue(const std::string& text)
{
    plat::RegValue v;
    v.type = plat::kRegString;
    v.data.assign(text.begin(), text.end());
    v.data.push_back(0);
    return v;
}

bool ReadDword(const std::string& key, const char* name, uint32_t& out)
{
    plat::RegValue v;
    // A value of the wrong type or size counts as missing and leaves out untouched, so a damaged
    // entry leads to a new test.
    if (!plat::GetSettingsStore().ReadValue(key, name, v) || v.type != plat::kRegDword || v.data.size() != 4)
        return false;
    out = static_cast<uint32_t>(v.data[0]) | static_cast<uint32_t>(v.data[1]) << 8 |
          static_cast<uint32_t>(v.data[2]) << 16 | static_cast<uint32_t>(v.data[3]) << 24;
    return true;
}

bool ReadText(const std::string& key, const char* name, std::string& out)
{
    plat::RegValue v;
    if (!plat::GetSettingsStore().ReadValue(key, name, v) || v.type != plat::kRegString ||
        v.data.size() > kMaxCachedText)
        return false;
    out.assign(v.data.begin(), v.data.end());
    // Cuts at the first zero. Without one, find gives npos and the whole text stays.
    out = out.substr(0, out.find('\0'));
    return true;
}

// Only names the call for the error text. It tells apart just the two source factors the tests
// use, so a test with another factor needs its own tag here; DestBlendTag works the same way.
const char* SrcBlendTag(uint32_t blend)
{
    return blend == plat::D3DBLEND_ONE_ ? "D3DRENDERSTATE_SRCBLEND, D3DBLEND_ONE"
                                        : "D3DRENDERSTATE_SRCBLEND, D3DBLEND_SRCALPHA";
}

const char* DestBlendTag(uint32_t blend)
{
    return blend == plat::D3DBLEND_ONE_ ? "D3DRENDERSTATE_DESTBLEND, D3DBLEND_ONE"
                                        : "D3DRENDERSTATE_DESTBLEND, D3DBLEND_INVSRCALPHA";
}

} // namespace

// --- the test image ---------------------------------------------------------------

void D3DTestImage::Create(int32_t width, int32_t height)
{
    // Freeing first means that a width or height of zero or less leaves an empty image and not the
    // old one.
    Free();
    if (width <= 0 || height <= 0)
        return;
    mBits.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
    mWidth = width;
    mHeight = height;
}

void D3DTestImage::Free()
{
    mBits.clear();
    mBits.shrink_to_fit();
    mWidth = 0;
    mHeight = 0;
}

// Fills from the top row down, and clamps to the image. On a 64-wide image, first column -5 with
// 10 columns fills columns 0 to 4.
void D3DTestImage::FillRect(int32_t rows, int32_t firstColumn, int32_t columns, uint32_t color)
{
    int32_t lastRow = std::min(rows, mHeight);
    int32_t from = std::max(firstColumn, 0);
    int32_t to = std::min(firstColumn + columns, mWidth);
    for (int32_t y = 0; y < lastRow; ++y)
        for (int32_t x = from; x < to; ++x)
            mBits[static_cast<size_t>(y) * mWidth + x] = color;
}

// One-pixel columns, black on even x and white on odd x. TestClipping depends on this pattern,
// because a shift by a single pixel swaps black and white everywhere.
void D3DTestImage::FillStripes()
{
    for (int32_t y = 0; y < mHeight; ++y)
        for (int32_t x = 0; x < mWidth; ++x)
            mBits[static_cast<size_t>(y) * mWidth + x] = (x & 1) ? 0xFFFFFFFFu : 0xFF000000u;
}

// --- free helpers --------------------------------------------------------------------

void ThrowIfFailed(const char* callName, HResult result)
{
    // Negative results are failures; zero and positive ones pass. The exception must be caught
    // within the tester, as Init, RunBlendTest and TestClipping do.
    if (result < 0)
        throw D3DTester::TestException("DXError - " + std::string(callName) + ": " + DirectXErrorName(result));
}

bool MatchCardList(FILE* file, const std::string& description)
{
    std::string line;
    while (ReadWholeLine(file, line)) {
        // Each line is a piece of text to find anywhere in the card's description, in any letter
        // case. Blank lines are skipped so that they cannot count as a match.
        std::string pattern = TrimSpaces(line);
        if (!pattern.empty() && FindNoCase(description, pattern) >= 0)
            return true;
    }
    return false;
}

// Draws the image at (x, y) tile by tile, refilling the one texture for each tile. The texture
// must be 64 by 64 and hold either 32-bit A8R8G8B8 or 16-bit A4R4G4B4 texels, since any depth
// other than 32 is packed as the latter. The caller has set the blend factors and opened the
// scene.
void DrawTestImage(const std::shared_ptr<plat::Surface>& texture, const D3DTestImage& image, plat::Device3D& device,
                   float x, float y, uint32_t vertexColor)
{
    for (int32_t ty = 0; ty < image.mHeight; ty += kTextureSide) {
        for (int32_t tx = 0; tx < image.mWidth; tx += kTextureSide) {
            plat::SurfaceDesc desc;
            ThrowIfFailed("Lock Texture", texture->Lock(nullptr, desc, plat::DDLOCK_WAIT_ | plat::DDLOCK_WRITEONLY_));
            int32_t columns = std::min(kTextureSide, image.mWidth - tx);
            int32_t rows = std::min(kTextureSide, image.mHeight - ty);
            auto* bits = static_cast<uint8_t*>(desc.surface);
            bool wide = desc.pixelFormat.bitCount == 32;
            // The quad always shows the full texture, so a tile at the right or bottom edge of the
            // image must not show texels of the tile before it. The whole texture is zeroed first,
            // row by row, because the pitch may be larger than the row.
            if (columns < kTextureSide || rows < kTextureSide) {
                size_t rowBytes = static_cast<size_t>(desc.width) * (wide ? 4 : 2);
                for (int32_t r = 0; r < desc.height; ++r)
                    std::memset(bits + static_cast<size_t>(r) * desc.pitch, 0, rowBytes);
            }
            for (int32_t r = 0; r < rows; ++r) {
                uint8_t* out = bits + static_cast<size_t>(r) * desc.pitch;
                for (int32_t c = 0; c < columns; ++c) {
                    uint32_t argb = image.At(tx + c, ty + r);
                    if (wide) {
                        std::memcpy(out + 4 * c, &argb, 4);
                    } else {
                        // Keeps the top four bits of each channel: 0x80FF0000 becomes 0x8F00.
                        auto texel = static_cast<uint16_t>((argb >> 16 & 0xF000u) | (argb >> 12 & 0x0F00u) |
                                                           (argb >> 8 & 0x00F0u) | (argb >> 4 & 0x000Fu));
                        std::memcpy(out + 2 * c, &texel, 2);
                    }
                }
            }
            ThrowIfFailed("Texture Unlock", texture->Unlock(nullptr));

            // Corners half a pixel before the tile, so its texels land on
            // whole pixels.
            float left = x + static_cast<float>(tx) - 0.5f;
            float top = y + static_cast<float>(ty) - 0.5f;
            float side = static_cast<float>(kTextureSide);
            uint8_t vertices[4 * kTestVertexBytes];
            PutVertex(vertices + 0 * kTestVertexBytes, left, top, vertexColor, 0.0f, 0.0f);
            PutVertex(vertices + 1 * kTestVertexBytes, left, top + side, vertexColor, 0.0f, 1.0f);
            PutVertex(vertices + 2 * kTestVertexBytes, left + side, top, vertexColor, 1.0f, 0.0f);
            PutVertex(vertices + 3 * kTestVertexBytes, left + side, top + side, vertexColor, 1.0f, 1.0f);

            ThrowIfFailed("SetTexture theTexture", device.SetTexture(0, texture));
            ThrowIfFailed("DrawPrimitive", device.DrawPrimitive(plat::PrimitiveType::kTriangleStrip,
                                                                kTestVertexFormat, vertices, 4, plat::D3DDP_WAIT_));
            // The texture is unbound again before the next tile is written into it.
            ThrowIfFailed("SetTexture NULL", device.SetTexture(0, nullptr));
        }
    }
}

// This system has no second, newer 3-D runtime to ask: the adapter's
// identity always comes from the surface device's own identifier.
bool GetD3D8AdapterInfo(std::string&, std::string&, uint8_t*) { return false; }

// --- the tester --------------------------------------------------------------------------

D3DTester::D3DTester() : mApp(gAppBase) {}

D3DTester::~D3DTester() { ReleaseObjects(); }

// Limits in megabytes, to be set before TestD3D. They are stored with the result, so changing
// either one makes a kept result invalid.
void D3DTester::SetVidMemoryConstraints(uint32_t minimum, uint32_t recommended)
{
    MinVidMemory = minimum;
    RecVidMemory = recommended;
}

// Returns false so that a caller can record the reason and give up in one statement. Warn returns
// true for the same use, because a warning does not stop the tests.
bool D3DTester::Fail(const std::string& text)
{
    FailureReason = text;
    return false;
}

bool D3DTester::Warn(const std::string& text)
{
    // There is room for one warning only: a later one replaces the earlier, such as an unsupported
    // card replacing low video memory.
    Warning = text;
    return true;
}

void D3DTester::ReleaseObjects()
{
    mDirectDraw.reset();
    mDirect3D.reset();
    mDevice.reset();
    mRenderTarget.reset();
    mTexture1.reset();
    mTexture2.reset();
    // The key goes too, so TestD3D has to write the result before it calls this.
    mRegistryKey.clear();
}

void D3DTester::TestD3D(std::shared_ptr<plat::SurfaceDevice> directDraw, plat::WindowHandle window)
{
    // A played demo carries the recorded run's results; the machine that
    // plays it is not asked.
    if (mApp == nullptr || !mApp->mPlayingDemo) {
        mNeedsSaving = false;
        // False from Init does not have to mean failure. It also returns false when a kept success
        // was found, and the tests are then skipped with FailureReason empty.
        if (Init(std::move(directDraw), window)) {
            RunTests();
        } else if (!mNeedsSaving) {
            // Stopped before the cache was asked, or the cache answered.
            plat::RegValue kept;
            // The result counts as new only if no earlier run has stored one. After a kept success
            // this gives false, and the same result is written back.
            mResultIsNew =
                mRegistryKey.empty() || !plat::GetSettingsStore().ReadValue(mRegistryKey, "FailureReason", kept);
            mNeedsSaving = true;
        }
        if (mNeedsSaving)
            WriteCachedResult();
        ReleaseObjects();
    }
    // This part also runs when the test was skipped for a played demo, so that the recorded
    // results arrive in the same fields.
    if (mApp != nullptr) {
        mApp->SyncStringWithDemo(FailureReason);
        mApp->SyncStringWithDemo(Warning);
        mApp->SyncBoolWithDemo(mResultIsNew);
    }
}

bool D3DTester::Init(std::shared_ptr<plat::SurfaceDevice> directDraw, plat::WindowHandle window)
{
    ReleaseObjects();
    mDriverYear = 0;
    // An early failure still writes the identifier to the cache: it must
    // never be left over from an earlier run or uninitialised.
    std::memset(mDisplayGUID, 0, sizeof mDisplayGUID);
    mDriver.clear();
    mDescription.clear();

    // The settings are used directly, not through the application's demo-
    // recording helpers: a played demo skips the whole test, so a recording
    // must not hold its reads and writes either, only the synced results.
    if (mApp != nullptr && !mApp->mRegKey.empty()) {
        std::string key = "SOFTWARE\\" + RemoveTrailingSlash(mApp->mRegKey) + "\\Test3D";
        if (plat::GetSettingsStore().CreateKey(key))
            mRegistryKey = key;
    }

    try {
        if (directDraw) {
            mDirectDraw = std::move(directDraw);
        } else {
            plat::SurfaceLibrary& library = plat::GetSurfaceLibrary();
            if (!library.HasCreateDeviceEx())
                return Fail("No DirectDrawCreateEx");
            ThrowIfFailed("DirectDrawCreateEx", library.CreateDeviceEx(mDirectDraw));
        }

        if (!GetD3D8AdapterInfo(mDriver, mDescription, mDisplayGUID)) {
            plat::DeviceIdentifier id;
            ThrowIfFailed("GetDeviceIdentifier", mDirectDraw->GetDeviceIdentifier(id, 0));
            mDriver = id.driver;
            mDescription = id.description;
            std::memcpy(mDisplayGUID, id.guid, sizeof mDisplayGUID);
        }

        // The screen's own picture counts as video memory in use: a surface
        // made without a format takes the screen's current one, which gives
        // its depth.
        plat::WindowSystem& windows = plat::GetWindowSystem();
        // Negative sizes become 0 before the unsigned conversion, which would otherwise turn them
        // into huge ones.
        uint64_t width = static_cast<uint32_t>(std::max(windows.GetSystemMetric(plat::SM_CXSCREEN_), 0));
        uint64_t height = static_cast<uint32_t>(std::max(windows.GetSystemMetric(plat::SM_CYSCREEN_), 0));
        uint64_t bitsPerPixel = 0;
        {
            plat::SurfaceDesc probeDesc;
            probeDesc.flags = plat::DDSD_CAPS_ | plat::DDSD_WIDTH_ | plat::DDSD_HEIGHT_;
            probeDesc.caps = plat::DDSCAPS_OFFSCREENPLAIN_ | plat::DDSCAPS_SYSTEMMEMORY_;
            probeDesc.width = 1;
            probeDesc.height = 1;
            std::shared_ptr<plat::Surface> probe;
            plat::SurfaceDesc format;
            // If the probe fails, the depth stays 0 and the screen adds nothing to the total.
            if (mDirectDraw->CreateSurface(probeDesc, probe) >= 0 && probe && probe->GetSurfaceDesc(format) >= 0)
                bitsPerPixel = format.pixelFormat.bitCount;
        }
        std::string warning;
        uint32_t total = 0;
        uint32_t freeBytes = 0;
        HResult vidMem = mDirectDraw->GetAvailableVidMem(plat::DDSCAPS_VIDEOMEMORY_, total, freeBytes);
        if (vidMem >= 0) {
            // 64 bits: a large screen plus a large total must not wrap.
            uint64_t megabytes = ((bitsPerPixel / 8) * height * width + total) >> 20;
            // Example: a 1920 by 1080 screen at 32 bits takes 8294400 bytes. With 64 MB reported
            // (67108864) the sum is 75403264, which the shift by 20 rounds down to 71.
            if (megabytes < MinVidMemory)
                return Fail("Not enough video memory.");
            if (megabytes < RecVidMemory)
                warning = "Low video memory.";
        } else {
            warning = FormatString("GetAvailableVidMem failed: %s", DirectXErrorName(vidMem).c_str());
        }

        // The memory check stands before this, so it is made on every run, even when a result is
        // kept. The identifier must be filled in by now, because the kept result is compared with
        // it.
        if (ReadCachedResult())
            return false;
        // From here on the run makes its own result, so the texts a kept failure may have loaded
        // are replaced.
        mNeedsSaving = true;
        FailureReason.clear();
        Warning = warning;

        // Must come before IsCardAccepted, which uses the year.
        ReadDriverYear();
        if (!IsCardAccepted(mDescription))
            Warn(FormatString("Unsupported video card: %s", mDescription.c_str()));

        ThrowIfFailed("QueryInterface IID_IDirect3D7", plat::QueryDirect3D(*mDirectDraw, mDirect3D));
        ThrowIfFailed("SetCooperativeLevel", mDirectDraw->SetCooperativeLevel(window, plat::DDSCL_NORMAL_));

        // An off-screen target, so the tests never show on the screen. It names no pixel format
        // and takes the screen's, which is why ReadRenderTarget must handle more than one depth.
        plat::SurfaceDesc targetDesc;
        targetDesc.flags = plat::DDSD_CAPS_ | plat::DDSD_HEIGHT_ | plat::DDSD_WIDTH_;
        targetDesc.width = kTargetSide;
        targetDesc.height = kTargetSide;
        targetDesc.caps = plat::DDSCAPS_3DDEVICE_ | plat::DDSCAPS_OFFSCREENPLAIN_;
        ThrowIfFailed("CreateSurface (Primary)", mDirectDraw->CreateSurface(targetDesc, mRenderTarget));
        // Receives the pixels read back from the target and so has the target's size.
        mImage.Create(kTargetSide, kTargetSide);

        ThrowIfFailed("CreateDevice", mDirect3D->CreateDevice(plat::DeviceKind::kHal, mRenderTarget, mDevice));

        int32_t formats = 0;
        ThrowIfFailed("EnumTextureFormats", mDevice->EnumTextureFormats([&formats](const plat::PixelFormat& f) {
            formats |= TexturePixelFormatCode(f);
            return true;
        }));
        // Without 32-bit textures the tests go on with A4R4G4B4 and a warning; with neither format
        // they cannot run.
        if (!(formats & TEXFMT_A8R8G8B8)) {
            Warn("A8R8G8B8 texture format not supported.");
            if (!(formats & TEXFMT_A4R4G4B4))
                return Fail("A4R4G4B4 and A8R8G8B8 texture formats not supported.");
        }
        TesterTextureIsA8R8G8B8 = (formats & TEXFMT_A8R8G8B8) != 0;

        plat::SurfaceDesc textureDesc;
        textureDesc.flags = plat::DDSD_CAPS_ | plat::DDSD_HEIGHT_ | plat::DDSD_WIDTH_ | plat::DDSD_PIXELFORMAT_;
        textureDesc.width = kTextureSide;
        textureDesc.height = kTextureSide;
        textureDesc.caps = plat::DDSCAPS_TEXTURE_;
        textureDesc.caps2 = plat::DDSCAPS2_TEXTUREMANAGE_;
        textureDesc.pixelFormat = TesterTextureIsA8R8G8B8 ? plat::kTextureFormatA8R8G8B8 : plat::kTextureFormatA4R4G4B4;
        ThrowIfFailed("CreateSurface (TextureSurface1)", mDirectDraw->CreateSurface(textureDesc, mTexture1));
        ThrowIfFailed("CreateSurface (TextureSurfacd2)", mDirectDraw->CreateSurface(textureDesc, mTexture2));
    } catch (const TestException& e) {
        return Fail(e.what());
    }
    return true;
}

// Takes the year the driver file was last modified, in UTC. A missing file or unreadable time
// leaves the 0 that Init set, which counts as too old.
void D3DTester::ReadDriverYear()
{
    std::string path = mDriver;
    if (path.find('/') == std::string::npos && path.find('\\') == std::string::npos)
        path = AddTrailingSlash(kSystemFolder) + path;
    plat::FileTime written;
    if (!plat::FileExists(path) || !plat::GetModifiedTime(path, written))
        return;
    std::time_t seconds = static_cast<std::time_t>(written.seconds);
    std::tm utc{};
    if (gmtime_r(&seconds, &utc) != nullptr)
        mDriverYear = utc.tm_year + 1900;
}

// The refusing list comes first and wins. If an accepting list exists, it alone decides; only
// without one do the driver's year and the maker's name count. A refusal leads to a warning, not
// to a failure.
bool D3DTester::IsCardAccepted(const std::string& description)
{
    if (FILE* refused = plat::OpenFile("vhwb.dat", "r")) {
        bool named = MatchCardList(refused, description);
        std::fclose(refused);
        if (named)
            return false;
    }
    if (FILE* accepted = plat::OpenFile("vhw.dat", "r")) {
        bool named = MatchCardList(accepted, description);
        std::fclose(accepted);
        return named;
    }
    // The blank after "ati" matters: without it, words such as "compatible" would match.
    return mDriverYear >= kFirstTrustedDriverYear || FindNoCase(description, "nvidia") >= 0 ||
           FindNoCase(description, "radeon") >= 0 || FindNoCase(description, "ati ") >= 0;
}

bool D3DTester::ReadCachedResult()
{
    // True only for a kept success that fits this card, these memory limits and this cache
    // version. A mismatch or a missing value returns false with mResultIsNew set. A kept failure
    // also returns false, so the card is tested again, but mResultIsNew stays false.
    mResultIsNew = true;
    if (mRegistryKey.empty())
        return false;
    uint32_t version = 0;
    uint32_t minimum = 0;
    uint32_t recommended = 0;
    if (!ReadDword(mRegistryKey, "Version", version) || version != kCacheVersion ||
        !ReadDword(mRegistryKey, "MinVidMemory", minimum) || minimum != MinVidMemory ||
        !ReadDword(mRegistryKey, "RecVidMemory", recommended) || recommended != RecVidMemory)
        return false;
    plat::RegValue guid;
    if (!plat::GetSettingsStore().ReadValue(mRegistryKey, "DisplayGUID", guid) || guid.type != plat::kRegBinary ||
        guid.data.size() != sizeof mDisplayGUID || std::memcmp(guid.data.data(), mDisplayGUID, sizeof mDisplayGUID) != 0)
        return false;
    std::string failure;
    std::string warning;
    // Both texts are read into locals first, so a half-readable entry changes nothing.
    if (!ReadText(mRegistryKey, "FailureReason", failure) || !ReadText(mRegistryKey, "Warning", warning))
        return false;
    FailureReason = failure;
    Warning = warning;
    mResultIsNew = false;
    return FailureReason.empty();
}

void D3DTester::WriteCachedResult()
{
    if (mRegistryKey.empty())
        return;
    plat::SettingsStore& store = plat::GetSettingsStore();
    store.WriteValue(mRegistryKey, "Version", DwordValue(kCacheVersion));
    store.WriteValue(mRegistryKey, "MinVidMemory", DwordValue(MinVidMemory));
    store.WriteValue(mRegistryKey, "RecVidMemory", DwordValue(RecVidMemory));
    plat::RegValue guid;
    guid.type = plat::kRegBinary;
    guid.data.assign(mDisplayGUID, mDisplayGUID + sizeof mDisplayGUID);
    store.WriteValue(mRegistryKey, "DisplayGUID", guid);
    store.WriteValue(mRegistryKey, "FailureReason", TextValue(FailureReason));
    store.WriteValue(mRegistryKey, "Warning", TextValue(Warning));
}

// --- the render tests ----------------------------------------------------------------

struct D3DTester::BlendTest {
    uint32_t srcBlend;
    uint32_t destBlend;
    uint32_t firstFill;
    uint32_t firstColor;
    uint32_t secondFill;
    uint32_t secondColor;
    bool modulateAlpha;  // the vertex alpha scales the texture's
    uint32_t expected;   // of the top-left corner
    const char* failure;
    const char* warning;
};

// Stops at the first failure, whose text stays in FailureReason. Warnings let the next test run.
// The clip test comes last and its result is not needed.
void D3DTester::RunTests()
{
    if (!TestAlphaBlend())
        return;
    if (!TestAdditiveBlend())
        return;
    if (!TestAlphaAddBlend())
        return;
    if (!TestAlphaModulatedBlend())
        return;
    TestClipping();
}

bool D3DTester::TestAlphaBlend()
{
    // Half-transparent red over blue: alpha 0x80 gives red 255 * 128 / 255 = 128 and leaves blue
    // 255 * 127 / 255 = 127. That is within tolerance of 0x7F007F.
    return RunBlendTest({plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_INVSRCALPHA_, 0xFF0000FFu, 0xFFFFFFFFu,
                         0x80FF0000u, 0xFFFFFFFFu, false, 0x7F007Fu, "Alpha blend Not Supported",
                         "Alpha blend test not uniform."});
}

bool D3DTester::TestAdditiveBlend()
{
    // Both tiles count in full: 0x40 + 0x40 = 0x80 in each channel.
    return RunBlendTest({plat::D3DBLEND_ONE_, plat::D3DBLEND_ONE_, 0xFF404040u, 0xFFFFFFFFu, 0xFF404040u,
                         0xFFFFFFFFu, false, 0x808080u, "Additive blend not supported.",
                         "Additive blend test not uniform."});
}

bool D3DTester::TestAlphaAddBlend()
{
    // The second tile is scaled by its alpha before it is added: 128 * 128 / 255 is about 64, and
    // 64 + 64 = 128. In A4R4G4B4 the texels become 68 and 136, the sum is about 140, and the
    // distance of roughly 450 still passes.
    return RunBlendTest({plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_ONE_, 0xFF404040u, 0xFFFFFFFFu, 0x80808080u,
                         0xFFFFFFFFu, false, 0x808080u, "AlphaAdd blend not supported.",
                         "AlphaAdd blend test not uniform."});
}

bool D3DTester::TestAlphaModulatedBlend()
{
    // The same blend as TestAlphaBlend, but the half alpha comes from the vertex colour over an
    // opaque texture. A device that ignores vertex alpha would leave plain red and fail.
    return RunBlendTest({plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_INVSRCALPHA_, 0xFF0000FFu, 0xFFFFFFFFu,
                         0xFFFF0000u, 0x80FFFFFFu, true, 0x7F007Fu, "AlphaModulated blend not supported.",
                         "AlphaModulated blend test not uniform."});
}

// Opens the scene on a black target, so whatever the previous test drew has no part in the result.
// The caller has to end the scene.
void D3DTester::BeginTest(uint32_t srcBlend, uint32_t destBlend)
{
    ThrowIfFailed("", mDevice->BeginScene());
    ThrowIfFailed("Clear", mDevice->Clear(0, nullptr, plat::D3DCLEAR_TARGET_, 0xFF000000u, 1.0f, 0));
    ThrowIfFailed("D3DRENDERSTATE_ALPHABLENDENABLE, TRUE",
                  mDevice->SetRenderState(plat::RenderState::kAlphaBlendEnable, kTrue));
    ThrowIfFailed(SrcBlendTag(srcBlend), mDevice->SetRenderState(plat::RenderState::kSrcBlend, srcBlend));
    ThrowIfFailed(DestBlendTag(destBlend), mDevice->SetRenderState(plat::RenderState::kDestBlend, destBlend));
    ThrowIfFailed("D3DRENDERSTATE_CULLMODE, D3DCULL_NONE",
                  mDevice->SetRenderState(plat::RenderState::kCullMode, plat::D3DCULL_NONE_));
}

bool D3DTester::RunBlendTest(const BlendTest& test)
{
    try {
        BeginTest(test.srcBlend, test.destBlend);
        // Nothing switches this back. The clip test that follows is not affected, because it draws
        // with an opaque vertex colour.
        if (test.modulateAlpha)
            ThrowIfFailed("D3DTSS_ALPHAOP, D3DTOP_MODULATE",
                          mDevice->SetTextureStageState(0, plat::StageState::kAlphaOp, plat::D3DTOP_MODULATE_));
        D3DTestImage image(kTextureSide, kTextureSide);
        image.FillRect(kTextureSide, 0, kTextureSide, test.firstFill);
        DrawTestImage(mTexture1, image, *mDevice, 0.0f, 0.0f, test.firstColor);
        image.FillRect(kTextureSide, 0, kTextureSide, test.secondFill);
        DrawTestImage(mTexture1, image, *mDevice, 0.0f, 0.0f, test.secondColor);
        mDevice->EndScene();
        // The pixels are read only after the scene has ended, when both tiles belong to the
        // finished picture.
        ReadRenderTarget();
    } catch (const TestException& e) {
        mDevice->EndScene();
        return Fail(e.what());
    }

    uint32_t first = mImage.At(0, 0);
    bool uniform = true;
    for (int32_t y = 0; y < kCornerSide; ++y) {
        for (int32_t x = 0; x < kCornerSide; ++x) {
            uint32_t pixel = mImage.At(x, y);
            // A wrong pixel anywhere in the corner fails at once, whereas unevenness is only
            // noted. The warning therefore appears only when every checked pixel is close enough
            // to the expected colour.
            if (ColorDistance(pixel, test.expected) > kMaxColorDistance)
                return Fail(test.failure);
            if (pixel != first)
                uniform = false;
        }
    }
    if (!uniform)
        return Warn(test.warning);
    return true;
}

bool D3DTester::TestClipping()
{
    try {
        BeginTest(plat::D3DBLEND_SRCALPHA_, plat::D3DBLEND_INVSRCALPHA_);
        D3DTestImage image(kTextureSide, kTextureSide);
        image.FillStripes();
        // The tile begins two pixels outside the target. Texture column 2 lands on screen column
        // 0, and as the shift is even, odd columns stay white. A device that clips wrongly moves
        // or blurs the stripes.
        DrawTestImage(mTexture1, image, *mDevice, -2.0f, -2.0f, 0xFFFFFFFFu);
        mDevice->EndScene();
        ReadRenderTarget();
    } catch (const TestException& e) {
        mDevice->EndScene();
        return Fail(e.what());
    }

    for (int32_t y = 0; y < kStripeSide; ++y) {
        for (int32_t x = 0; x < kStripeSide; ++x) {
            uint32_t expected = (x & 1) ? 0xFFFFFFu : 0x000000u;
            // A clip problem is only a warning; a device call that fails in this test is still a
            // failure.
            if (ColorDistance(mImage.At(x, y), expected) > kMaxColorDistance)
                return Warn("Clip problem detected.");
        }
    }
    return true;
}

// Copies the target into mImage as 32-bit colour with full alpha, whatever the target's masks are,
// so the tests can compare plain numbers. Depths other than 16 and 32 throw, and the surface is
// unlocked before that so it does not stay locked.
void D3DTester::ReadRenderTarget()
{
    plat::SurfaceDesc desc;
    ThrowIfFailed("CopyPrimary Lock", mRenderTarget->Lock(nullptr, desc, plat::DDLOCK_WAIT_));
    const plat::PixelFormat& format = desc.pixelFormat;
    if (format.bitCount == 24) {
        mRenderTarget->Unlock(nullptr);
        throw TestException("Can't test 24-bit mode.");
    }
    if (format.bitCount != 32 && format.bitCount != 16) {
        mRenderTarget->Unlock(nullptr);
        throw TestException("Invalid Color Depth");
    }
    // Reads only the area that target and image share, so neither is overrun if their sizes
    // differ.
    int32_t width = std::min(desc.width, mImage.mWidth);
    int32_t height = std::min(desc.height, mImage.mHeight);
    const auto* bits = static_cast<const uint8_t*>(desc.surface);
    for (int32_t y = 0; y < height; ++y) {
        const uint8_t* row = bits + static_cast<size_t>(y) * desc.pitch;
        for (int32_t x = 0; x < width; ++x) {
            uint32_t pixel = 0;
            if (format.bitCount == 32) {
                std::memcpy(&pixel, row + 4 * x, 4);
            } else {
                uint16_t p16 = 0;
                std::memcpy(&p16, row + 2 * x, 2);
                pixel = p16;
            }
            mImage.mBits[static_cast<size_t>(y) * mImage.mWidth + x] =
                0xFF000000u | PlaceChannel(pixel, format.redMask, 23) | PlaceChannel(pixel, format.greenMask, 15) |
                PlaceChannel(pixel, format.blueMask, 7);
        }
    }
    mRenderTarget->Unlock(nullptr);
}

} // namespace Zest

#pragma once
// System fonts: a face found by name through fontconfig and drawn with
// FreeType. Stands in for the operating system's font service, so a font is
// described the way the game describes it (a face name, a character height
// in pixels, bold, italic, underline, a character set) and measured and
// drawn the way it expects: an ascent and a cell height, whole-pixel advance
// widths, and anti-aliased text laid over what the target already holds
// with a transparent background.
//
// Faces the game names that this system does not have ("Arial Unicode MS",
// "Tahoma", any face a manifest names) fall back to DejaVu Sans; a
// metric-compatible Liberation face that fontconfig offers for a Windows
// face is taken as that face. When the system has no usable face at all the
// font is empty: every measure is 0 and nothing is drawn.
//
// Strings are one byte per character, read as Windows-1252; the Utf8 forms
// read text from the system (file names, paths, reports) as UTF-8, taking
// a character the face lacks from another face that has it.
//
// Fonts may be made and used on any thread; the shared FreeType and
// fontconfig state is guarded inside. One font object belongs to one thread
// at a time.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/surface/Surface.h"
#include "platform/window/Window.h"

namespace plat {

// The character sets a font may ask for, with their Windows numbers. This
// system reads every one-byte string as Windows-1252 whatever is asked.
constexpr int32_t kAnsiCharSet = 0;
constexpr int32_t kDefaultCharSet = 1;

constexpr int32_t kFontWeightNormal = 400;
constexpr int32_t kFontWeightBold = 700;

// What a font is made from; a duplicate is made from the same description.
struct FontDesc {
    std::string face;
    // Negative: the character (em) height in pixels; positive: the cell
    // height (ascent plus descent) in pixels; 0: a default of 16 pixels.
    int32_t height = 0;
    int32_t weight = kFontWeightNormal;
    bool italic = false;
    bool underline = false;
    int32_t charSet = kAnsiCharSet;
};

// Pixels that text is drawn into: 32-bit or 16-bit RGB as the format's
// masks say; the alpha bits of a pixel are left as they are.
struct TextTarget {
    void* bits = nullptr;
    int32_t pitch = 0;  // bytes from one row to the next
    int32_t width = 0;
    int32_t height = 0;
    PixelFormat format = kFormatX8R8G8B8;
};

class SystemFont {
public:
    // Never null; see the note on empty fonts above.
    static std::unique_ptr<SystemFont> Create(const FontDesc& desc);
    ~SystemFont();
    SystemFont(const SystemFont&) = delete;
    SystemFont& operator=(const SystemFont&) = delete;

    const FontDesc& GetDesc() const { return mDesc; }
    // The family actually used ("" for an empty font) and its file.
    const std::string& GetFamily() const { return mFamily; }
    const std::string& GetFile() const { return mFile; }
    bool IsEmpty() const { return mFace == nullptr; }

    // The em size the face is drawn at, in pixels.
    int32_t GetPixelSize() const { return mPixelSize; }
    int32_t GetAscent() const { return mAscent; }
    int32_t GetDescent() const { return mDescent; }
    int32_t GetHeight() const { return mAscent + mDescent; }

    // The sum of the characters' advance widths.
    int32_t TextWidth(std::string_view text);
    // Draws the text with its cell's top-left corner at (x, y) in the text
    // colour (0xRRGGBB), over what the target holds, limited to the clip
    // rectangle and the target.
    void DrawText(const TextTarget& target, int32_t x, int32_t y, std::string_view text, uint32_t rgb,
                  const RectI& clip);
    // The advance width of one Unicode character.
    int32_t CharAdvance(uint32_t code);
    // The same for text read by DecodeTextChar.
    int32_t Utf8TextWidth(std::string_view text);
    void DrawUtf8Text(const TextTarget& target, int32_t x, int32_t y, std::string_view text, uint32_t rgb,
                      const RectI& clip);

private:
    struct Glyph {
        bool loaded = false;
        int32_t advance = 0;
        int32_t left = 0;  // from the pen to the bitmap's first column
        int32_t top = 0;   // from the base line up to the bitmap's first row
        int32_t width = 0;
        int32_t rows = 0;
        std::vector<uint8_t> coverage;  // width x rows, 0 ... 255
    };

    SystemFont() = default;
    const Glyph& GetGlyph(uint8_t c);
    const Glyph& GetCodeGlyph(uint32_t code);
    void LoadGlyph(Glyph& glyph, uint32_t code);
    template <class Next>
    void DrawGlyphs(const TextTarget& target, int32_t x, int32_t y, uint32_t rgb, const RectI& clip, Next next);

    FontDesc mDesc;
    std::string mFamily;
    std::string mFile;
    void* mFace = nullptr;  // the FreeType face
    bool mSynthBold = false;
    bool mSynthItalic = false;
    int32_t mPixelSize = 0;
    int32_t mAscent = 0;
    int32_t mDescent = 0;
    int32_t mUnderlinePos = 0;  // rows below the base line
    int32_t mUnderlineThickness = 0;
    std::array<Glyph, 256> mGlyphs;
    std::unordered_map<uint32_t, Glyph> mCodeGlyphs;
    int mFaceIndex = 0;  // of the face in its file
    // Faces offered for characters this one lacks, each opened once and kept
    // at its size; one that could not be opened is kept as null, and one
    // offered for a character it turned out not to have stays too, so that
    // no later character opens it again.
    struct OtherFace {
        std::string file;
        int index = 0;
        void* face = nullptr;  // the FreeType face, or null
    };
    std::vector<OtherFace> mOtherFaces;
};

// Where a font looks for a face that has a character its own face lacks:
// the file and the index in it of the face, or false for none. Without one
// (null, the default) fontconfig's best face for the character is taken.
using FallbackFaceFinder = bool (*)(uint32_t code, bool bold, std::string& file, int& index);
void SetFallbackFaceFinder(FallbackFaceFinder finder);
// How many times the system fonts have opened a face in this process, their
// own faces and the ones taken in for missing characters alike.
uint64_t SystemFontFacesOpened();

// The vertical resolution of the screen in dots per inch; fonts made for
// the screen scale their point size by it.
int32_t ScreenDotsPerInch();

// The Unicode character of a Windows-1252 byte; the five bytes without a
// character stand for themselves.
uint32_t Windows1252ToUnicode(uint8_t c);
// Windows-1252 text as UTF-8, for the system's clipboard.
std::string Utf8FromWindows1252(std::string_view text);

// Text that may come from the system (UTF-8: file names, paths, reports)
// or from the game (Windows-1252), one character of it: the character of
// the well-formed UTF-8 sequence at `at`, else the byte there read as
// Windows-1252. length receives the bytes it took (at least 1 within the
// text).
uint32_t DecodeTextChar(std::string_view text, size_t at, size_t& length);
// Such text as UTF-8: its UTF-8 sequences as they are, every other byte
// read as Windows-1252. For the clipboard and for window titles.
std::string Utf8FromText(std::string_view text);
// Such text as the game keeps its own: each character as its Windows-1252
// byte (the five bytes without a character from the code points they stand
// for), characters Windows-1252 lacks left out.
std::string Windows1252FromText(std::string_view text);

} // namespace plat

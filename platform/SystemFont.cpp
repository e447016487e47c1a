// System fonts on fontconfig (finding a face by name) and FreeType (metrics
// and anti-aliased glyphs).
#include "platform/SystemFont.h"

#include "base/AsciiCase.h"
#include "platform/system/LeakCheckPause.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>
#include <map>
#include <mutex>
#include <tuple>

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

namespace plat {

namespace {

// FreeType's library object and fontconfig's configuration are shared by
// every font; faces are created, loaded from and destroyed under this lock.
std::mutex& FontMutex()
{
    // Built on the first call, and C++ makes that construction thread safe. The mutex is not
    // recursive, so code that holds it must not create a font, load a new glyph or destroy a
    // non-empty font.
    static std::mutex mutex;
    return mutex;
}

// Made on first use, kept for the life of the process. Only called with the
// font lock held.
FT_Library Library()
{
    // The result is kept even when it is null: a failed start is not tried again, and every later
    // Create returns an empty font.
    static FT_Library library = [] {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib) != 0)
            return static_cast<FT_Library>(nullptr);
        return lib;
    }();
    return library;
}

bool FontConfigReady()
{
    // FcInit runs once and its answer is remembered, failure included. The pause object lives only
    // inside this lambda, so leak checking resumes as soon as the configuration has been read.
    static const bool ready = [] {
        // Reading its configuration, fontconfig loses a few bytes once per
        // process; that is fontconfig's, not a leak of ours to report.
        LeakCheckPause fontconfigsOwn;
        return FcInit() == FcTrue;
    }();
    return ready;
}

// Create asks for this family twice when the wanted face is missing: first by its exact name, then
// accepting whatever face fontconfig puts in its place.
constexpr const char* kFallbackFamily = "DejaVu Sans";

// Atomic because SystemFontFacesOpened reads it without taking the font lock.
std::atomic<uint64_t> gSystemFontFacesOpened{0};
// Read by LoadGlyph each time it loads a character, so a new finder affects only glyphs that have
// not been loaded yet.
std::atomic<FallbackFaceFinder> gFallbackFaceFinder{nullptr};

// Every face a font opens comes through here, so that tests can count them.
// Only called with the font lock held.
FT_Face OpenCountedFace(const std::string& file, int index)
{
    // Counted before the attempt, so a file that FreeType refuses to open counts as well.
    gSystemFontFacesOpened.fetch_add(1);
    FT_Face face = nullptr;
    if (FT_New_Face(Library(), file.c_str(), index, &face) != 0)
        return nullptr;
    return face;
}


// The weight and slant are those of the face found, not those asked for. Create compares the two
// to decide whether bold or italic has to be made up. MatchFaceWithChar fills in only the file and
// the index.
struct FaceMatch {
    std::string file;
    int index = 0;
    std::string family;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
};

// The best face fontconfig has for the family. With exactOnly, a face is
// taken only when it carries the family's name or is one of the Liberation
// faces fontconfig sets in for the Windows faces of the same metrics.
bool AskFontConfig(const std::string& family, bool bold, bool italic, bool exactOnly, FaceMatch& out)
{
    FcPattern* pattern = FcPatternCreate();
    if (pattern == nullptr)
        return false;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must come before FcFontMatch: the first applies the configuration's
    // aliases and rules, the second fills in the properties still unset.
    FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    // fontconfig answers with the nearest face it has, even one of quite another name, which is
    // why the family names are checked below. The match is a pattern of its own and has to be
    // destroyed separately.
    FcPattern* match = FcFontMatch(nullptr, pattern, &result);
    FcPatternDestroy(pattern);
    if (match == nullptr)
        return false;

    bool accepted = !exactOnly;
    std::string firstFamily;
    FcChar8* value = nullptr;
    // A face can list several family names, so all are tried until one fits. If none does, the
    // first name is what gets reported when exactOnly is off.
    for (int i = 0; FcPatternGetString(match, FC_FAMILY, i, &value) == FcResultMatch; ++i) {
        std::string name(reinterpret_cast<const char*>(value));
        if (i == 0)
            firstFamily = name;
        // rfind with position 0 is a prefix test. Asked for "Arial", an answer of "Liberation
        // Sans" is accepted and reported under that name; asked for "Tahoma", an answer of "DejaVu
        // Sans" is refused when exactOnly is set.
        if (base::AsciiEqualsNoCase(name, family) || name.rfind("Liberation ", 0) == 0) {
            accepted = true;
            firstFamily = name;
            break;
        }
    }
    FcChar8* file = nullptr;
    if (accepted && FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
        // The strings belong to the match pattern, so they are copied into out before the pattern
        // is destroyed below.
        out.file = reinterpret_cast<const char*>(file);
        out.family = firstFamily;
        int index = 0;
        if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
            out.index = index;
        int weight = FC_WEIGHT_REGULAR;
        if (FcPatternGetInteger(match, FC_WEIGHT, 0, &weight) == FcResultMatch)
            out.weight = weight;
        int slant = FC_SLANT_ROMAN;
        if (FcPatternGetInteger(match, FC_SLANT, 0, &slant) == FcResultMatch)
            out.slant = slant;
    } else {
        // A face without a file cannot be opened by FreeType, so it counts as not found, and out
        // is left as it was.
        accepted = false;
    }
    FcPatternDestroy(match);
    return accepted;
}

// The same, asked of fontconfig once per process for each question: its
// configuration is read once (FontConfigReady) and never again, so the
// answer cannot change, and a game makes many fonts of one face (each size
// and style a font of its own). Only called with the font lock held.
bool MatchFace(const std::string& family, bool bold, bool italic, bool exactOnly, FaceMatch& out)
{
    // Failures are stored too, so a face name the system lacks costs one search and not one for
    // every font that asks for it.
    struct Answer {
        bool found = false;
        FaceMatch match;
    };
    static std::map<std::tuple<std::string, bool, bool, bool>, Answer> answers;
    // exactOnly is part of the key because the same family can fail the exact question and still
    // pass the loose one.
    auto key = std::make_tuple(family, bold, italic, exactOnly);
    auto it = answers.find(key);
    if (it == answers.end()) {
        Answer answer;
        answer.found = AskFontConfig(family, bold, italic, exactOnly, answer.match);
        it = answers.emplace(std::move(key), std::move(answer)).first;
    }
    // On failure out stays untouched, which lets Create pass the same FaceMatch through several
    // attempts.
    if (it->second.found)
        out = it->second.match;
    return it->second.found;
}

// Font units to pixels at the em size, rounded half away from zero.
int32_t UnitsToPixels(int64_t units, int32_t pixelSize, int64_t unitsPerEm)
{
    if (unitsPerEm <= 0)
        return 0;
    // Computed in 64 bits so the product cannot overflow. At 16 pixels and 2048 units per em, 64
    // units are exactly half a pixel: (1024 + 1024) / 2048 gives 1, and -64 units give -1. The
    // negative side is negated first because integer division truncates toward zero.
    int64_t scaled = units * pixelSize;
    int64_t half = unitsPerEm / 2;
    return static_cast<int32_t>(scaled >= 0 ? (scaled + half) / unitsPerEm : -((-scaled + half) / unitsPerEm));
}

// One channel of a pixel layout: where it lies and how wide it is.
struct Channel {
    uint32_t mask = 0;
    int shift = 0;
    uint32_t max = 0;  // the largest value of the channel
};

// Expects the mask's bits to be contiguous. 0x07E0 gives shift 5 and max 63. A zero mask returns
// early with max 0, since its 32 trailing zeros would make the shift below undefined; Expand and
// Pack treat max 0 as an absent channel.
Channel MakeChannel(uint32_t mask)
{
    Channel channel;
    channel.mask = mask;
    if (mask == 0)
        return channel;
    channel.shift = std::countr_zero(mask);
    channel.max = mask >> channel.shift;
    return channel;
}

uint32_t Expand(uint32_t pixel, const Channel& channel)
{
    if (channel.max == 0)
        return 0;
    uint32_t value = (pixel & channel.mask) >> channel.shift;
    // Scales to 0 ... 255 with rounding. The value 16 of a 5-bit channel becomes (16 * 255 + 15) /
    // 31 = 132.
    return channel.max == 255 ? value : (value * 255 + channel.max / 2) / channel.max;
}

uint32_t Pack(uint32_t value8, const Channel& channel)
{
    if (channel.max == 0)
        return 0;
    // The reverse of Expand: 132 in a 5-bit channel becomes (132 * 31 + 127) / 255 = 16 again, so
    // a channel value that blending did not change is written back the same.
    uint32_t value = channel.max == 255 ? value8 : (value8 * channel.max + 127) / 255;
    return (value << channel.shift) & channel.mask;
}

// Lays the colour over one pixel with the coverage (1 ... 255) as its weight.
class PixelBlender {
public:
    // Holds a reference to the target and not a copy, so the target must outlive the blender. The
    // masks are turned into channels once here, not for every pixel.
    PixelBlender(const TextTarget& target, uint32_t rgb)
        : mTarget(target),
          mRed(MakeChannel(target.format.redMask)),
          mGreen(MakeChannel(target.format.greenMask)),
          mBlue(MakeChannel(target.format.blueMask)),
          mSrcRed((rgb >> 16) & 0xFF),
          mSrcGreen((rgb >> 8) & 0xFF),
          mSrcBlue(rgb & 0xFF)
    {
        // The bits that belong to no colour channel, such as alpha. Blend carries them over from
        // the old pixel.
        mKeep = ~(target.format.redMask | target.format.greenMask | target.format.blueMask);
    }

    // To be checked before any Blend, which takes every depth other than 32 for 16 bits and does
    // not test for null bits.
    bool CanDraw() const
    {
        return mTarget.bits != nullptr && (mTarget.format.bitCount == 32 || mTarget.format.bitCount == 16);
    }

    // Does no bounds checking: x and y must already lie within the target, which DrawGlyphs
    // ensures by clipping.
    void Blend(int32_t x, int32_t y, uint32_t coverage)
    {
        uint8_t* row = static_cast<uint8_t*>(mTarget.bits) + static_cast<ptrdiff_t>(y) * mTarget.pitch;
        uint32_t pixel = 0;
        if (mTarget.format.bitCount == 32) {
            // Copied with memcpy, so the target's rows need no particular alignment.
            std::memcpy(&pixel, row + static_cast<size_t>(x) * 4, 4);
        } else {
            uint16_t half = 0;
            std::memcpy(&half, row + static_cast<size_t>(x) * 2, 2);
            pixel = half;
        }
        uint32_t inverse = 255 - coverage;
        // A weighted mean, rounded. Colour 200 at coverage 64 over 100 gives (200 * 64 + 100 * 191
        // + 127) / 255 = 125. At coverage 255 the result is exactly the source colour.
        uint32_t red = (mSrcRed * coverage + Expand(pixel, mRed) * inverse + 127) / 255;
        uint32_t green = (mSrcGreen * coverage + Expand(pixel, mGreen) * inverse + 127) / 255;
        uint32_t blue = (mSrcBlue * coverage + Expand(pixel, mBlue) * inverse + 127) / 255;
        uint32_t out = (pixel & mKeep) | Pack(red, mRed) | Pack(green, mGreen) | Pack(blue, mBlue);
        if (mTarget.format.bitCount == 32) {
            std::memcpy(row + static_cast<size_t>(x) * 4, &out, 4);
        } else {
            uint16_t half = static_cast<uint16_t>(out);
            std::memcpy(row + static_cast<size_t>(x) * 2, &half, 2);
        }
    }

private:
    const TextTarget& mTarget;
    Channel mRed;
    Channel mGreen;
    Channel mBlue;
    uint32_t mSrcRed;
    uint32_t mSrcGreen;
    uint32_t mSrcBlue;
    uint32_t mKeep = 0;
};

// Indexed by the byte minus 0x80. Windows1252FromText also searches it in reverse, so the entries
// must stay distinct for each character to get its own byte back.
constexpr uint16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

// A face fontconfig offers for a character the font's own face lacks (a
// Japanese name in a Latin face), or empty. Only called with the font lock
// held.
bool MatchFaceWithChar(uint32_t code, bool bold, FaceMatch& out)
{
    FcCharSet* chars = FcCharSetCreate();
    FcPattern* pattern = FcPatternCreate();
    bool found = false;
    // Both objects may be null when memory runs out. Every path falls through to the clean-up at
    // the end, which destroys whichever of them were made.
    if (chars != nullptr && pattern != nullptr && FcCharSetAddChar(chars, code) == FcTrue) {
        FcPatternAddCharSet(pattern, FC_CHARSET, chars);
        FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
        FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
        FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
        FcDefaultSubstitute(pattern);
        FcResult result = FcResultNoMatch;
        if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
            FcCharSet* has = nullptr;
            FcChar8* file = nullptr;
            // The best match need not contain the character, so its own character set is checked
            // before the face is accepted. That set and the file name belong to the match and are
            // used only before it is destroyed.
            if (FcPatternGetCharSet(match, FC_CHARSET, 0, &has) == FcResultMatch && FcCharSetHasChar(has, code) &&
                FcPatternGetString(match, FC_FILE, 0, &file) == FcResultMatch && file != nullptr) {
                out.file = reinterpret_cast<const char*>(file);
                int index = 0;
                if (FcPatternGetInteger(match, FC_INDEX, 0, &index) == FcResultMatch)
                    out.index = index;
                found = true;
            }
            FcPatternDestroy(match);
        }
    }
    if (pattern != nullptr)
        FcPatternDestroy(pattern);
    if (chars != nullptr)
        FcCharSetDestroy(chars);
    return found;
}

// Does not check the code: a surrogate half or a value above U+10FFFF would be written as
// malformed UTF-8. Its callers pass only results of DecodeTextChar and Windows1252ToUnicode, which
// yield neither. For example U+20AC becomes the bytes E2 82 AC.
void EncodeUtf8(uint32_t code, std::string& out)
{
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

} // namespace

void SetFallbackFaceFinder(FallbackFaceFinder finder)
{
    gFallbackFaceFinder.store(finder);
}

uint64_t SystemFontFacesOpened()
{
    return gSystemFontFacesOpened.load();
}

uint32_t Windows1252ToUnicode(uint8_t c)
{
    // Only 0x80 ... 0x9F need the table; all other bytes have the same number in Unicode.
    if (c >= 0x80 && c <= 0x9F)
        return kWindows1252High[c - 0x80];
    return c;
}

std::string Utf8FromWindows1252(std::string_view text)
{
    std::string out;
    // Only a starting size: a byte from 0x80 up grows to two or three bytes of UTF-8.
    out.reserve(text.size());
    for (char ch : text)
        EncodeUtf8(Windows1252ToUnicode(static_cast<uint8_t>(ch)), out);
    return out;
}

uint32_t DecodeTextChar(std::string_view text, size_t at, size_t& length)
{
    // Set to 1 up front, so every return that falls back to Windows-1252 already has the right
    // length; only a complete sequence changes it. At or past the end it is 0, so a loop that
    // steps by length must test the position first.
    length = at < text.size() ? 1 : 0;
    if (at >= text.size())
        return 0;
    const auto byte = [&](size_t i) { return static_cast<uint8_t>(text[i]); };
    const uint8_t lead = byte(at);
    if (lead < 0x80)
        return lead;
    // The shortest form only, no surrogate halves, nothing above U+10FFFF:
    // anything else is not UTF-8, and its byte is a Windows-1252 character.
    size_t count = 0;
    uint32_t code = 0;
    uint32_t least = 0;
    // C0 and C1 could only begin overlong forms, so the range starts at C2; likewise leads above
    // F4 would pass U+10FFFF. The variable count is the number of bytes that must follow the lead.
    if (lead >= 0xC2 && lead <= 0xDF) {
        count = 1, code = lead & 0x1Fu, least = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        count = 2, code = lead & 0x0Fu, least = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        count = 3, code = lead & 0x07u, least = 0x10000;
    } else {
        return Windows1252ToUnicode(lead);
    }
    // What remains includes the lead itself. With E2 and only one byte after it, 2 <= 2 holds and
    // E2 is read alone as a Windows-1252 character, so nothing is read past the end.
    if (text.size() - at <= count)
        return Windows1252ToUnicode(lead);
    for (size_t i = 1; i <= count; ++i) {
        if ((byte(at + i) & 0xC0) != 0x80)
            return Windows1252ToUnicode(lead);
        // Each following byte adds six bits: E2 82 AC starts with 2, goes to 0x82 and ends at
        // 0x20AC.
        code = (code << 6) | (byte(at + i) & 0x3Fu);
    }
    // The lead byte alone does not rule out everything: E0 80 80 is overlong, ED A0 80 is a
    // surrogate half and F4 90 80 80 lies above the limit. In each case only the lead is consumed,
    // and decoding goes on at the next byte.
    if (code < least || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return Windows1252ToUnicode(lead);
    length = count + 1;
    return code;
}

std::string Utf8FromText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t length = 0;
    // The loop ends because DecodeTextChar takes at least one byte at any position within the
    // text.
    for (size_t at = 0; at < text.size(); at += length)
        EncodeUtf8(DecodeTextChar(text, at, length), out);
    return out;
}

std::string Windows1252FromText(std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t length = 0;
    for (size_t at = 0; at < text.size(); at += length) {
        const uint32_t code = DecodeTextChar(text, at, length);
        // Codes 0x80 ... 0x9F are kept out of the direct copy because those bytes mostly mean
        // other characters. U+0081 is found by the search below, whereas U+0085 has no entry and
        // is dropped.
        if (code < 0x80 || (code >= 0xA0 && code <= 0xFF)) {
            out += static_cast<char>(code);
            continue;
        }
        for (uint8_t byte = 0x80; byte <= 0x9F; ++byte) {
            if (Windows1252ToUnicode(byte) == code) {
                out += static_cast<char>(byte);
                break;
            }
        }
    }
    return out;
}

int32_t ScreenDotsPerInch()
{
    // The conventional desktop resolution; the game's layouts assume it.
    return 96;
}

std::unique_ptr<SystemFont> SystemFont::Create(const FontDesc& desc)
{
    // The constructor is private, so std::make_unique could not reach it.
    std::unique_ptr<SystemFont> font(new SystemFont());
    font->mDesc = desc;

    std::lock_guard<std::mutex> lock(FontMutex());
    if (!FontConfigReady() || Library() == nullptr)
        return font;

    // Only two weights are ever asked of fontconfig: a weight of 600 still gets the regular cut.
    bool bold = desc.weight >= kFontWeightBold;
    FaceMatch match;
    if (!MatchFace(desc.face, bold, desc.italic, true, match) &&
        !MatchFace(kFallbackFamily, bold, desc.italic, true, match) &&
        !MatchFace(kFallbackFamily, bold, desc.italic, false, match))
        return font;

    // Until it is stored in mFace the face belongs to this function, so a return before that has
    // to release it.
    FT_Face face = OpenCountedFace(match.file, match.index);
    if (face == nullptr)
        return font;
    if (!FT_IS_SCALABLE(face)) {
        FT_Done_Face(face);
        return font;
    }

    // From here on the destructor releases the face, so an error path must either leave mFace set
    // or release the face and clear it.
    font->mFace = face;
    font->mFamily = match.family;
    font->mFile = match.file;
    font->mFaceIndex = match.index;
    // A face without its own bold or slanted cut is thickened or sheared,
    // as the system font service did.
    font->mSynthBold = bold && match.weight < FC_WEIGHT_DEMIBOLD;
    // An oblique cut already counts as slanted and is not sheared a second time.
    font->mSynthItalic = desc.italic && match.slant == FC_SLANT_ROMAN;

    int64_t unitsPerEm = face->units_per_EM;
    int64_t ascentUnits = face->ascender;
    // FreeType gives the descender as a negative number below the base line; here it is a positive
    // depth. The OS/2 values below are used as they come.
    int64_t descentUnits = -face->descender;
    // The Windows metrics of the face are what the system font service
    // measured cells with.
    if (auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        ascentUnits = os2->usWinAscent;
        descentUnits = os2->usWinDescent;
    }

    int32_t pixelSize = 16;
    if (desc.height < 0) {
        pixelSize = -desc.height;
    } else if (desc.height > 0 && ascentUnits + descentUnits > 0) {
        // Finds the em size whose ascent plus descent come to the wanted cell height. With 2048
        // units per em, ascent 1901 and descent 483, height 20 gives (40960 + 1192) / 2384 = 17
        // pixels; those then measure 16 up and 4 down, 20 again.
        pixelSize = static_cast<int32_t>((desc.height * unitsPerEm + (ascentUnits + descentUnits) / 2) /
                                         (ascentUnits + descentUnits));
    }
    pixelSize = std::clamp(pixelSize, 1, 2048);
    font->mPixelSize = pixelSize;
    // On failure the font is turned back into an empty one. Clearing mFace also keeps the
    // destructor from releasing the face twice.
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(pixelSize)) != 0) {
        FT_Done_Face(face);
        font->mFace = nullptr;
        font->mFamily.clear();
        font->mFile.clear();
        return font;
    }
    font->mAscent = UnitsToPixels(ascentUnits, pixelSize, unitsPerEm);
    font->mDescent = UnitsToPixels(descentUnits, pixelSize, unitsPerEm);
    // The face's position is negative below the base line, hence the sign. The minimum of 1 keeps
    // the line under the base line and, for the thickness below, visible at small sizes.
    font->mUnderlinePos = std::max(1, UnitsToPixels(-face->underline_position, pixelSize, unitsPerEm));
    font->mUnderlineThickness = std::max(1, UnitsToPixels(face->underline_thickness, pixelSize, unitsPerEm));
    return font;
}

SystemFont::~SystemFont()
{
    // Without a face of its own a font never loads a glyph, so mOtherFaces is empty too and
    // nothing needs releasing.
    if (mFace != nullptr) {
        std::lock_guard<std::mutex> lock(FontMutex());
        FT_Done_Face(static_cast<FT_Face>(mFace));
        for (const OtherFace& other : mOtherFaces) {
            if (other.face != nullptr)
                FT_Done_Face(static_cast<FT_Face>(other.face));
        }
    }
}

const SystemFont::Glyph& SystemFont::GetGlyph(uint8_t c)
{
    // On an empty font the glyph stays blank with advance 0, so text measures 0.
    Glyph& glyph = mGlyphs[c];
    if (!glyph.loaded && mFace != nullptr)
        LoadGlyph(glyph, Windows1252ToUnicode(c));
    return glyph;
}

const SystemFont::Glyph& SystemFont::GetCodeGlyph(uint32_t code)
{
    // ASCII is the same character in both readings: one table serves both.
    if (code < 0x80)
        return GetGlyph(static_cast<uint8_t>(code));
    // Codes from 0x80 up cannot share mGlyphs: byte 0x80 there is the character U+20AC, not
    // U+0080. References into the map stay valid when it grows, so a returned glyph survives later
    // insertions.
    Glyph& glyph = mCodeGlyphs[code];
    if (!glyph.loaded && mFace != nullptr)
        LoadGlyph(glyph, code);
    return glyph;
}

void SystemFont::LoadGlyph(Glyph& glyph, uint32_t code)
{
    // Set before anything can fail, so a character that cannot be loaded stays blank and is not
    // tried again at every use.
    glyph.loaded = true;

    // Taken here and not by the callers, so glyphs already loaded are read without the lock.
    std::lock_guard<std::mutex> lock(FontMutex());
    FT_Face face = static_cast<FT_Face>(mFace);
    FT_UInt index = FT_Get_Char_Index(face, code);
    // A character this face lacks from a face taken in before, else from
    // the face offered for it; without one, the face's own blank.
    for (size_t i = 0; index == 0 && code >= 0x80 && i < mOtherFaces.size(); ++i) {
        FT_Face other = static_cast<FT_Face>(mOtherFaces[i].face);
        if (other == nullptr)
            continue;
        if (FT_UInt found = FT_Get_Char_Index(other, code); found != 0) {
            face = other;
            index = found;
        }
    }
    FaceMatch match;
    const bool bold = mDesc.weight >= kFontWeightBold;
    // Loaded once, so the null test and the call use the same function even if another thread
    // replaces it. The finder runs with the font lock held, so it must not make fonts or load
    // glyphs itself.
    const FallbackFaceFinder finder = gFallbackFaceFinder.load();
    if (index == 0 && code >= 0x80 &&
        (finder != nullptr ? finder(code, bold, match.file, match.index) : MatchFaceWithChar(code, bold, match))) {
        // fontconfig may offer a face for a character that FreeType does not
        // find in it (a stale cache, another character map): a face already
        // tried, this one's own among them, is not opened again.
        const bool tried = (match.file == mFile && match.index == mFaceIndex) ||
                           std::any_of(mOtherFaces.begin(), mOtherFaces.end(), [&](const OtherFace& o) {
                               return o.file == match.file && o.index == match.index;
                           });
        if (!tried) {
            FT_Face other = OpenCountedFace(match.file, match.index);
            if (other != nullptr &&
                (!FT_IS_SCALABLE(other) || FT_Set_Pixel_Sizes(other, 0, static_cast<FT_UInt>(mPixelSize)) != 0)) {
                FT_Done_Face(other);
                other = nullptr;
            }
            // Recorded whether or not it could be used; this entry is what makes the test above
            // find the face the next time it is offered.
            mOtherFaces.push_back(OtherFace{match.file, match.index, other});
            if (other != nullptr) {
                if (FT_UInt found = FT_Get_Char_Index(other, code); found != 0) {
                    face = other;
                    index = found;
                }
            }
        }
    }
    // Index 0 is the face's glyph for missing characters. Embedded bitmaps are refused because
    // shearing and thickening work on outlines only.
    if (FT_Load_Glyph(face, index, FT_LOAD_DEFAULT | FT_LOAD_NO_BITMAP) != 0)
        return;
    FT_GlyphSlot slot = face->glyph;
    FT_Pos advance = slot->advance.x;
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
        if (mSynthItalic) {
            // About twelve degrees, the usual slant of a made-up italic.
            FT_Matrix shear{0x10000, 0x0366A, 0, 0x10000};
            // The matrix is in 16.16 fixed point: 0x366A / 0x10000 is about 0.213, so a point 10
            // pixels above the base line moves about 2 pixels to the right. The advance does not
            // change.
            FT_Outline_Transform(&slot->outline, &shear);
        }
        if (mSynthBold) {
            // 64 is one pixel in FreeType's 26.6 units. Only the horizontal strength is set, so
            // the glyph gets wider but not taller, and the advance grows by the same pixel.
            FT_Outline_EmboldenXY(&slot->outline, 64, 0);
            advance += 64;
        }
    }
    // Rounds 26.6 units to whole pixels: 600 gives 632 >> 6 = 9. Set before rendering, so a space
    // or a glyph that fails to render still moves the pen.
    glyph.advance = static_cast<int32_t>((advance + 32) >> 6);
    if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) != 0)
        return;

    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.buffer == nullptr)
        return;
    glyph.left = slot->bitmap_left;
    glyph.top = slot->bitmap_top;
    glyph.width = static_cast<int32_t>(bitmap.width);
    glyph.rows = static_cast<int32_t>(bitmap.rows);
    // Stored without padding, so a row starts at row * width here, while FreeType's rows lie pitch
    // bytes apart.
    glyph.coverage.resize(static_cast<size_t>(glyph.width) * static_cast<size_t>(glyph.rows));
    int pitch = bitmap.pitch;
    for (int32_t row = 0; row < glyph.rows; ++row) {
        // A negative pitch stores the rows bottom first.
        const uint8_t* src =
            pitch >= 0 ? bitmap.buffer + static_cast<ptrdiff_t>(row) * pitch
                       : bitmap.buffer + static_cast<ptrdiff_t>(glyph.rows - 1 - row) * -pitch;
        // The pixels must be copied because the slot belongs to the face, and its next loaded
        // glyph overwrites them.
        std::memcpy(glyph.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(glyph.width), src,
                    static_cast<size_t>(glyph.width));
    }
}

// next() gives the glyphs in turn, null after the last.
template <class Next>
void SystemFont::DrawGlyphs(const TextTarget& target, int32_t x, int32_t y, uint32_t rgb, const RectI& clip, Next next)
{
    PixelBlender blender(target, rgb);
    if (mFace == nullptr || !blender.CanDraw())
        return;
    // The clip rectangle is cut down to the target, right and bottom exclusive. Both pixel loops
    // below rely on these limits to keep Blend inside the buffer.
    int32_t left = std::max(clip.left, 0);
    int32_t top = std::max(clip.top, 0);
    int32_t right = std::min(clip.right, target.width);
    int32_t bottom = std::min(clip.bottom, target.height);
    if (left >= right || top >= bottom)
        return;

    // 64-bit positions: a far-off pen must not wrap into the target.
    int64_t baseline = static_cast<int64_t>(y) + mAscent;
    int64_t pen = x;
    // next() may load a glyph and take the font lock, so drawing must not hold that lock itself.
    while (const Glyph* next_glyph = next()) {
        const Glyph& glyph = *next_glyph;
        int64_t originX = pen + glyph.left;
        // top counts upward from the base line while rows count downward, hence the subtraction.
        int64_t originY = baseline - glyph.top;
        for (int32_t row = 0; row < glyph.rows; ++row) {
            int64_t ty = originY + row;
            if (ty < top || ty >= bottom)
                continue;
            const uint8_t* coverage = glyph.coverage.data() + static_cast<size_t>(row) * static_cast<size_t>(glyph.width);
            for (int32_t col = 0; col < glyph.width; ++col) {
                int64_t tx = originX + col;
                // Zero coverage is skipped because it would change nothing, which spares reading
                // and writing the pixel.
                if (coverage[col] == 0 || tx < left || tx >= right)
                    continue;
                blender.Blend(static_cast<int32_t>(tx), static_cast<int32_t>(ty), coverage[col]);
            }
        }
        pen += glyph.advance;
    }

    if (mDesc.underline) {
        // Drawn after the glyphs, from the start position to where the pen ended, at full
        // coverage. It therefore covers spaces and lies over any descenders it crosses.
        int64_t first = baseline + mUnderlinePos;
        for (int64_t ty = first; ty < first + mUnderlineThickness; ++ty) {
            if (ty < top || ty >= bottom)
                continue;
            for (int64_t tx = std::max<int64_t>(x, left); tx < std::min<int64_t>(pen, right); ++tx)
                blender.Blend(static_cast<int32_t>(tx), static_cast<int32_t>(ty), 255);
        }
    }
}

int32_t SystemFont::TextWidth(std::string_view text)
{
    int32_t width = 0;
    // Adds the same advances DrawText moves its pen by, so measured and drawn widths agree.
    // Measuring also loads, and so renders, each character not used before.
    for (char c : text)
        width += GetGlyph(static_cast<unsigned char>(c)).advance;
    return width;
}

int32_t SystemFont::CharAdvance(uint32_t code)
{
    return GetCodeGlyph(code).advance;
}

int32_t SystemFont::Utf8TextWidth(std::string_view text)
{
    int32_t width = 0;
    size_t length = 0;
    // Splits the text with the same decoder as DrawUtf8Text, so both see the same characters,
    // including bytes that are not valid UTF-8.
    for (size_t at = 0; at < text.size(); at += length)
        width += GetCodeGlyph(DecodeTextChar(text, at, length)).advance;
    return width;
}

void SystemFont::DrawText(const TextTarget& target, int32_t x, int32_t y, std::string_view text, uint32_t rgb,
                          const RectI& clip)
{
    size_t at = 0;
    DrawGlyphs(target, x, y, rgb, clip, [&]() -> const Glyph* {
        // The cast goes through unsigned char because a plain char may be negative, and the value
        // is an index into the glyph table.
        return at < text.size() ? &GetGlyph(static_cast<unsigned char>(text[at++])) : nullptr;
    });
}

void SystemFont::DrawUtf8Text(const TextTarget& target, int32_t x, int32_t y, std::string_view text, uint32_t rgb,
                              const RectI& clip)
{
    size_t at = 0;
    DrawGlyphs(target, x, y, rgb, clip, [&]() -> const Glyph* {
        if (at >= text.size())
            return nullptr;
        size_t length = 0;
        const uint32_t code = DecodeTextChar(text, at, length);
        // Moves past the whole sequence, and by at least one byte, so the calls reach the end and
        // return null.
        at += length;
        return &GetCodeGlyph(code);
    });
}

} // namespace plat

/*
 * Fills a font's layers, character map and named values in one of two ways: Load runs a descriptor
 * whose commands are carried out by RunCommand, and LoadLegacy takes a ready picture and a plain
 * file of widths. Layers live in mFontLayerList, while mFontLayerMap holds pointers into that list
 * under upper-cased names, so the list must never move its elements. Commands act on the state
 * left by earlier ones: a layer must be created before it is named, and it needs a picture before
 * its image map. Both loaders refuse a font that is already initialized.
 */
#include "media/FontData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "core/Common.h"
#include "core/ZestAppBase.h"
#include "media/MemoryImage.h"
#include "platform/Files.h"

namespace Zest {

namespace {

// The cast is unchecked, so callers must have seen that mIsList is false; every use here tests it
// first or relies on an earlier test.
const std::string& TextOf(const DataElement* element)
{
    return static_cast<const SingleDataElement*>(element)->mString;
}

// A list is refused before TextOf could misread it, and then "out" keeps its old value.
bool ReadInt(const DataElement* element, int32_t& out)
{
    if (element->mIsList)
        return false;
    return DescParser::ParseNumber(TextOf(element), out);
}

// One character of a "char" item; the code indexes 256-entry tables, so it
// is taken unsigned.
bool ReadChar(const std::string& item, uint8_t& out)
{
    if (item.size() != 1)
        return false;
    out = static_cast<uint8_t>(item[0]);
    return true;
}

// A colour component from 0 ... 1; values outside that give the nearest
// end rather than a number no colour can hold.
int32_t ColorComponent(double value)
{
    // For example 0.5 scales to 127.5 and is cut to 127. The negated test below also sends a NaN
    // to 0, since every comparison with it is false and casting it would be undefined.
    double scaled = value * 255.0;
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 255.0)
        return 255;
    return static_cast<int32_t>(scaled);
}

// Kerning is held in eight bits; a bare cast would turn 200 into -56, where this gives 127.
int8_t ClampKerning(int32_t value)
{
    return static_cast<int8_t>(std::clamp<int32_t>(value, -128, 127));
}

// The legacy width files are read like the runtime's formatted input:
// blanks skipped, then a decimal number with an optional sign. Values too
// large for an int stop at its limits.
class WidthFileScanner {
public:
    // Only a reference is kept, so the byte vector must outlive the scanner.
    explicit WidthFileScanner(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}

    // Blanks are skipped first, so a file that ends in a newline counts as finished instead of
    // offering one more entry.
    bool AtEnd()
    {
        SkipBlanks();
        return mPos >= mBytes.size();
    }

    bool ReadInt(int32_t& out)
    {
        SkipBlanks();
        // Works on a copy of the position, so a sign without digits after it fails without being
        // consumed.
        size_t pos = mPos;
        bool negative = false;
        if (pos < mBytes.size() && (mBytes[pos] == '-' || mBytes[pos] == '+')) {
            negative = mBytes[pos] == '-';
            ++pos;
        }
        if (pos >= mBytes.size() || mBytes[pos] < '0' || mBytes[pos] > '9')
            return false;
        int64_t value = 0;
        while (pos < mBytes.size() && mBytes[pos] >= '0' && mBytes[pos] <= '9') {
            // The cap lies beyond the int range yet far below the int64 limit, so any number of
            // digits can be read without overflow. 99999999999 stops at 4294967296 and the clamp
            // below makes it 2147483647.
            value = std::min<int64_t>(value * 10 + (mBytes[pos] - '0'), int64_t(1) << 32);
            ++pos;
        }
        mPos = pos;
        value = negative ? -value : value;
        out = static_cast<int32_t>(std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(),
                                                       std::numeric_limits<int32_t>::max()));
        return true;
    }

    // One character that is not a blank.
    bool ReadChar(uint8_t& out)
    {
        SkipBlanks();
        if (mPos >= mBytes.size())
            return false;
        out = mBytes[mPos++];
        return true;
    }

private:
    void SkipBlanks()
    {
        // The range from tab to carriage return takes in newline, vertical tab and form feed too.
        while (mPos < mBytes.size() && (mBytes[mPos] == ' ' || (mBytes[mPos] >= '\t' && mBytes[mPos] <= '\r')))
            ++mPos;
    }

    const std::vector<uint8_t>& mBytes;
    size_t mPos = 0;
};

} // namespace

// --- layers -------------------------------------------------------------------

FontLayer::FontLayer(FontData* owner) : mFontData(owner) {}

// CreateLayerFrom rests on this memberwise copy: the new layer starts with the source's settings,
// and its owner pointer stays right because both belong to the same font.
FontLayer::FontLayer(const FontLayer& other) = default;

FontLayer::~FontLayer() = default;

// --- font data ----------------------------------------------------------------

FontData::FontData()
{
    // Starts as the identity, so a character that no SetCharMap or case fallback touches stands
    // for itself.
    for (int i = 0; i < 256; ++i)
        mCharMap[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
}

FontData::~FontData() = default;

// Giving back the last use deletes the object, so it must live on the heap and the caller must not
// touch it afterwards.
void FontData::DeRef()
{
    if (--mRefCount <= 0)
        delete this;
}

// Returns false every time, which lets callers report and fail in one statement. The message box
// needs an application; the line number and command text are added only while a command is
// recorded.
bool FontData::Error(const std::string& message)
{
    DescParser::Error(message);
    if (mApp != nullptr) {
        std::string text = mFontErrorHeader + message;
        if (!mCurrentCommand.empty())
            text += " on Line " + std::to_string(mCurrentLine) + ":\r\n\r\n" + mCurrentCommand;
        mApp->ShowError(text);
    }
    return false;
}

bool FontData::Load(ZestAppBase* app, const std::string& fontDescFileName)
{
    if (mInitialized)
        return false;
    mApp = app;
    // Cleared so that an error raised before the first command does not quote a stale one.
    mCurrentCommand.clear();
    mFontErrorHeader = "Font Descriptor Error in " + fontDescFileName + "\r\n";
    // Must be set before the descriptor runs, because LayerSetImage resolves picture paths against
    // this file's directory.
    mSourceFile = fontDescFileName;
    mInitialized = LoadDescriptor(fontDescFileName);
    return true;
}

// Makes one layer with an empty name from the picture, then reads the width file: two leading
// numbers, the first being the advance of the space, followed by pairs of a character and its
// width. The glyphs are taken to stand side by side in the picture in file order, each as tall as
// the picture.
bool FontData::LoadLegacy(Image* fontImage, const std::string& fontDescFileName)
{
    if (mInitialized || fontImage == nullptr)
        return false;
    if (mFontLayerMap.count("") != 0)
        return false;
    FontLayer& layer = mFontLayerList.emplace_back(this);
    mFontLayerMap[""] = &layer;
    layer.mImage = fontImage;
    layer.mAscent = fontImage->GetHeight();
    layer.mDefaultHeight = fontImage->GetHeight();

    // A plain file of the file system, not one of the archive.
    std::FILE* file = plat::OpenFile(fontDescFileName, "r");
    if (file == nullptr)
        return false;
    mSourceFile = fontDescFileName;
    std::vector<uint8_t> bytes;
    uint8_t block[4096];
    for (;;) {
        size_t got = std::fread(block, 1, sizeof(block), file);
        // Appended before the test for a short read, so the last, partly filled block is kept.
        bytes.insert(bytes.end(), block, block + got);
        if (got < sizeof(block))
            break;
    }
    std::fclose(file);

    WidthFileScanner scanner(bytes);
    int32_t spaceWidth = 0;
    int32_t ascent = 0;
    if (scanner.ReadInt(spaceWidth) && scanner.ReadInt(ascent)) {
        // The space has no picture, only its advance.
        layer.mCharData[' '].mWidth = spaceWidth;
    }

    // Kept apart from mWidth because a listed width of 0 still counts as present in the case
    // fallback below.
    std::array<bool, 256> hasWidth{};
    // Left edge of the next glyph, in 64 bits so that adding a width cannot overflow before the
    // clamp. With the entries "A 7 B 9", A starts at 0, B at 7 and a third glyph would start at
    // 16.
    int64_t x = 0;
    uint8_t c = 0;
    int32_t width = 0;
    // Any non-blank byte can be the character, even a digit: "5 12" gives the character 5 a width
    // of 12. Reading stops at the first entry without a number, and the entries before it stay.
    while (!scanner.AtEnd() && scanner.ReadChar(c) && scanner.ReadInt(width)) {
        CharData& data = layer.mCharData[c];
        data.mImageRect = Rect(static_cast<int32_t>(x), 0, width, fontImage->GetHeight());
        data.mWidth = width;
        hasWidth[c] = true;
        // Positions past the picture's reach stay there, not wrapped back.
        x = std::clamp<int64_t>(x + width, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    }

    // A letter listed in one case only also serves for the other: with "a" listed and "A" not,
    // entry 65 of the map becomes 97. Pairs with both or neither listed are left alone.
    for (int letter = 'A'; letter <= 'Z'; ++letter) {
        size_t upper = static_cast<size_t>(letter);
        size_t lower = static_cast<size_t>(letter - 'A' + 'a');
        if (!hasWidth[upper] && hasWidth[lower])
            mCharMap[upper] = static_cast<uint8_t>(lower);
        else if (!hasWidth[lower] && hasWidth[upper])
            mCharMap[lower] = static_cast<uint8_t>(upper);
    }

    mInitialized = true;
    return true;
}

// Names are upper-cased here and when stored, so lookup ignores case. A list gives null without a
// message of its own; RunCommand turns null into a parameter type error.
FontLayer* FontData::GetLayer(const DataElement* param)
{
    if (param->mIsList)
        return nullptr;
    auto it = mFontLayerMap.find(ToUpperCase(TextOf(param)));
    if (it == mFontLayerMap.end()) {
        Error("Undefined Layer");
        return nullptr;
    }
    return it->second;
}

// Accepts a list of four fractions or one packed number, and writes "out" only on success. The
// list (1, 0.5, 0, 1) gives 255, 127, 0, 255; the number 255 gives opaque blue, because an alpha
// byte of 0 reads as 255.
bool FontData::DataToColor(const DataElement* param, Color* out)
{
    if (param->mIsList) {
        std::vector<double> values;
        if (!DataToDoubleVector(param, &values) || values.size() != 4)
            return false;
        *out = Color(ColorComponent(values[0]), ColorComponent(values[1]), ColorComponent(values[2]),
                     ColorComponent(values[3]));
        return true;
    }
    int32_t packed = 0;
    if (!DescParser::ParseNumber(TextOf(param), packed))
        return false;
    *out = Color(static_cast<uint32_t>(packed));
    return true;
}

// Carries out one parsed command, its name first and its parameters after. It matches the name,
// checks the parameter count, then tries the commands in three groups: those without a layer,
// those setting a property of the layer in the first parameter, and those pairing a list of
// characters with a list of values. Returns false once an error is reported through finish or
// directly.
bool FontData::RunCommand(const ListDataElement& params)
{
    if (params.Size() == 0 || params.At(0)->mIsList)
        return Error("Unknown Command");
    const std::string& command = TextOf(params.At(0));
    // The empty list was turned away above; otherwise this unsigned subtraction would wrap.
    size_t count = params.Size() - 1;
    auto param = [&](size_t i) { return params.At(i + 1); };

    // The commands and their parameter counts.
    static const std::pair<const char*, size_t> kCommands[] = {
        {"Define", 2},
        {"CreateHorzSpanRectList", 3},
        {"SetDefaultPointSize", 1},
        {"SetCharMap", 2},
        {"CreateLayer", 1},
        {"CreateLayerFrom", 2},
        {"LayerRequireTags", 2},
        {"LayerExcludeTags", 2},
        {"LayerPointRange", 3},
        {"LayerSetPointSize", 2},
        {"LayerSetHeight", 2},
        {"LayerSetImage", 2},
        {"LayerSetDrawMode", 2},
        {"LayerSetColorMult", 2},
        {"LayerSetColorAdd", 2},
        {"LayerSetAscent", 2},
        {"LayerSetAscentPadding", 2},
        {"LayerSetLineSpacingOffset", 2},
        {"LayerSetOffset", 2},
        {"LayerSetCharWidths", 3},
        {"LayerSetSpacing", 2},
        {"LayerSetImageMap", 3},
        {"LayerSetCharOffsets", 3},
        {"LayerSetKerningPairs", 3},
        {"LayerSetBaseOrder", 2},
        {"LayerSetCharOrders", 3},
    };
    const char* name = nullptr;
    for (const auto& [word, expected] : kCommands) {
        if (EqualsNoCase(command, word)) {
            // From here on the table's own spelling is used, so case matters only in this one
            // comparison.
            name = word;
            // This check is what makes the fixed param indices below valid; a new command needs
            // its right count in the table.
            if (count != expected)
                return Error("Invalid Number of Parameters");
            break;
        }
    }
    if (name == nullptr)
        return Error("Unknown Command");
    auto is = [&](const char* word) { return std::strcmp(name, word) == 0; };

    // Loops over lists set this flag and carry on, so good entries take effect and a bad one is
    // reported once, at the end.
    bool typeFailure = false;
    auto finish = [&]() { return typeFailure ? Error("Invalid Paramater Type") : true; };

    // --- commands without a layer ------------------------------------------
    if (is("Define")) {
        const DataElement* nameParam = param(0);
        if (nameParam->mIsList || StartsLiteral(TextOf(nameParam))) {
            typeFailure = true;
            return finish();
        }
        std::unique_ptr<DataElement> value;
        const DataElement* valueParam = param(1);
        if (valueParam->mIsList) {
            auto list = std::make_unique<ListDataElement>();
            if (!EvaluateList(static_cast<const ListDataElement&>(*valueParam), list.get())) {
                typeFailure = true;
                return finish();
            }
            value = std::move(list);
        } else if (DataElement* define = FindDefine(TextOf(valueParam))) {
            // Duplicated so that each name owns its own value: redefining the other name later
            // leaves this one as it is.
            value.reset(define->Duplicate());
        } else {
            value.reset(valueParam->Duplicate());
        }
        // Defining a name again replaces its value. The new value is complete by now, so a
        // definition may refer to the old one of the same name.
        mDefineMap[ToUpperCase(TextOf(nameParam))] = std::move(value);
        return true;
    }
    if (is("CreateHorzSpanRectList")) {
        std::vector<int32_t> rect;
        std::vector<int32_t> widths;
        if (param(0)->mIsList || !DataToIntVector(param(1), &rect) || rect.size() != 4 ||
            !DataToIntVector(param(2), &widths)) {
            typeFailure = true;
            return finish();
        }
        // Builds a list of rectangles in one row, in the form LayerSetImageMap takes. The
        // rectangle (10, 0, 50, 12) with widths 5 and 8 gives (10, 0, 5, 12) and (15, 0, 8, 12).
        auto list = std::make_unique<ListDataElement>();
        // Positions add up in 32 bits and wrap as such.
        uint32_t x = static_cast<uint32_t>(rect[0]);
        for (int32_t width : widths) {
            auto* item = new ListDataElement();
            item->Append(new SingleDataElement(std::to_string(static_cast<int32_t>(x))));
            item->Append(new SingleDataElement(std::to_string(rect[1])));
            item->Append(new SingleDataElement(std::to_string(width)));
            item->Append(new SingleDataElement(std::to_string(rect[3])));
            list->Append(item);
            x += static_cast<uint32_t>(width);
        }
        mDefineMap[ToUpperCase(TextOf(param(0)))] = std::move(list);
        return true;
    }
    if (is("SetDefaultPointSize")) {
        if (!ReadInt(param(0), mDefaultPointSize))
            typeFailure = true;
        return finish();
    }
    if (is("SetCharMap")) {
        std::vector<std::string> from;
        std::vector<std::string> to;
        if (!DataToStringVector(param(0), &from) || !DataToStringVector(param(1), &to)) {
            typeFailure = true;
            return finish();
        }
        // Compared before the loop, so lists of unequal length change nothing in the map.
        if (from.size() != to.size())
            return Error("List Size Mismatch");
        for (size_t i = 0; i < from.size(); ++i) {
            uint8_t a = 0;
            uint8_t b = 0;
            if (!ReadChar(from[i], a) || !ReadChar(to[i], b)) {
                typeFailure = true;
                continue;
            }
            mCharMap[a] = b;
        }
        return finish();
    }
    if (is("CreateLayer") || is("CreateLayerFrom")) {
        const DataElement* nameParam = param(0);
        FontLayer* source = nullptr;
        if (is("CreateLayerFrom")) {
            // The source is looked up before anything is added, so a failed command leaves no
            // half-made layer behind.
            source = GetLayer(param(1));
            if (source == nullptr)
                typeFailure = true;
        }
        if (nameParam->mIsList)
            typeFailure = true;
        if (typeFailure)
            return finish();
        // The source may sit in the very list that grows here, and the map keeps the address of
        // the result: both need a container whose elements stay in place.
        FontLayer& layer = source != nullptr ? mFontLayerList.emplace_back(*source) : mFontLayerList.emplace_back(this);
        // A second layer of one name stays in the list, nameless.
        if (!mFontLayerMap.try_emplace(ToUpperCase(TextOf(nameParam)), &layer).second)
            Error("Layer Already Exists");
        return true;
    }

    // --- layer commands -----------------------------------------------------
    FontLayer* layer = GetLayer(param(0));
    if (layer == nullptr) {
        typeFailure = true;
        return finish();
    }

    // Shared by the commands that set a single number: the field is passed by reference and filled
    // straight from the second parameter.
    auto setInt = [&](int32_t& field) {
        if (!ReadInt(param(1), field))
            typeFailure = true;
        return finish();
    };
    if (is("LayerSetPointSize"))
        return setInt(layer->mPointSize);
    if (is("LayerSetHeight"))
        return setInt(layer->mHeight);
    if (is("LayerSetAscent"))
        return setInt(layer->mAscent);
    if (is("LayerSetAscentPadding"))
        return setInt(layer->mAscentPadding);
    if (is("LayerSetLineSpacingOffset"))
        return setInt(layer->mLineSpacingOffset);
    if (is("LayerSetSpacing"))
        return setInt(layer->mSpacing);
    if (is("LayerSetBaseOrder"))
        return setInt(layer->mBaseOrder);

    if (is("LayerRequireTags") || is("LayerExcludeTags")) {
        std::vector<std::string> tags;
        if (!DataToStringVector(param(1), &tags)) {
            typeFailure = true;
            return finish();
        }
        // Tags add up over repeated commands, and a layer made by CreateLayerFrom already carries
        // those of its source. They are stored in upper case.
        auto& target = is("LayerRequireTags") ? layer->mRequiredTags : layer->mExcludedTags;
        for (const std::string& tag : tags)
            target.push_back(ToUpperCase(tag));
        return true;
    }
    if (is("LayerPointRange")) {
        int32_t low = 0;
        int32_t high = 0;
        // Both ends are read into locals first, so a bad second number does not leave the layer
        // with half a new range.
        if (!ReadInt(param(1), low) || !ReadInt(param(2), high)) {
            typeFailure = true;
            return finish();
        }
        layer->mMinPointSize = low;
        layer->mMaxPointSize = high;
        return true;
    }
    if (is("LayerSetImage")) {
        std::string file;
        if (!DataToString(param(1), &file)) {
            typeFailure = true;
            return finish();
        }
        // A relative picture path counts from the descriptor's directory, not from the working
        // directory.
        std::string path = ResolveRelativePath(file, GetFileDirectory(mSourceFile));
        if (mApp == nullptr)
            return Error("Failed to Load Image");
        bool isNew = false;
        SharedImageHandle image = mApp->GetSharedImage(path, "", &isNew);
        if (image.GetImage() == nullptr)
            return Error("Failed to Load Image");
        // The picture may be shared with other users, so it is converted only when the application
        // reports it as new.
        if (isNew) {
            if (auto* memoryImage = dynamic_cast<MemoryImage*>(image.GetImage()))
                memoryImage->Palletize();
        }
        // Set only after loading succeeded; a failed command leaves the layer with its previous
        // picture.
        layer->mImage = image;
        return true;
    }
    if (is("LayerSetDrawMode")) {
        int32_t mode = 0;
        // Only modes 0 and 1 are accepted, and the layer keeps its old mode otherwise.
        if (!ReadInt(param(1), mode) || (mode != 0 && mode != 1)) {
            typeFailure = true;
            return finish();
        }
        layer->mDrawMode = mode;
        return true;
    }
    if (is("LayerSetColorMult") || is("LayerSetColorAdd")) {
        // Read into a local first, so a malformed colour leaves the layer's own untouched.
        Color color;
        if (!DataToColor(param(1), &color)) {
            typeFailure = true;
            return finish();
        }
        (is("LayerSetColorMult") ? layer->mColorMult : layer->mColorAdd) = color;
        return true;
    }
    if (is("LayerSetOffset")) {
        std::vector<int32_t> offset;
        if (!DataToIntVector(param(1), &offset) || offset.size() != 2) {
            typeFailure = true;
            return finish();
        }
        layer->mOffsetX = offset[0];
        layer->mOffsetY = offset[1];
        return true;
    }

    // --- per-character lists ----------------------------------------------
    std::vector<std::string> chars;
    // Every command still left has three parameters: the layer, a list of characters and a list of
    // values matched to it by position.
    if (!DataToStringVector(param(1), &chars)) {
        typeFailure = true;
        return finish();
    }

    if (is("LayerSetCharWidths") || is("LayerSetKerningPairs") || is("LayerSetCharOrders")) {
        std::vector<int32_t> values;
        if (!DataToIntVector(param(2), &values)) {
            typeFailure = true;
            return finish();
        }
        if (chars.size() != values.size())
            return Error("List Size Mismatch");
        bool kerning = is("LayerSetKerningPairs");
        for (size_t i = 0; i < chars.size(); ++i) {
            if (kerning) {
                // A kerning entry is two characters: "AV" with -2 stores -2 under A at index V,
                // and the pair "VA" is not affected.
                if (chars[i].size() != 2) {
                    typeFailure = true;
                    continue;
                }
                // Made unsigned before indexing, since a plain char above 127 can be negative.
                uint8_t first = static_cast<uint8_t>(chars[i][0]);
                uint8_t second = static_cast<uint8_t>(chars[i][1]);
                layer->mCharData[first].mKerningOffsets[second] = ClampKerning(values[i]);
                continue;
            }
            uint8_t c = 0;
            if (!ReadChar(chars[i], c)) {
                typeFailure = true;
                continue;
            }
            (is("LayerSetCharWidths") ? layer->mCharData[c].mWidth : layer->mCharData[c].mOrder) = values[i];
        }
        return finish();
    }

    // LayerSetImageMap and LayerSetCharOffsets: one list per character.
    ListDataElement items;
    if (!DataToList(param(2), &items)) {
        typeFailure = true;
        return finish();
    }
    if (chars.size() != items.Size())
        return Error("List Size Mismatch");

    if (is("LayerSetImageMap")) {
        // The picture's size is needed for the bounds test, so LayerSetImage has to come before
        // this command.
        Image* picture = layer->mImage.GetImage();
        if (picture == nullptr)
            return Error("Layer image not set");
        for (size_t i = 0; i < chars.size(); ++i) {
            std::vector<int32_t> rect;
            // A malformed entry is skipped and the loop goes on, whereas a rectangle outside the
            // picture ends the command at once with the earlier ones kept. In a picture 64 wide, x
            // 60 with width 4 fits and width 5 does not.
            if (!DataToIntVector(items.At(i), &rect) || rect.size() != 4) {
                typeFailure = true;
                continue;
            }
            // A rectangle of negative size is outside the picture as well.
            if (rect[0] < 0 || rect[1] < 0 || rect[2] < 0 || rect[3] < 0 ||
                static_cast<int64_t>(rect[0]) + rect[2] > picture->GetWidth() ||
                static_cast<int64_t>(rect[1]) + rect[3] > picture->GetHeight())
                return Error("Image rectangle out of bounds");
            uint8_t c = 0;
            if (!ReadChar(chars[i], c)) {
                typeFailure = true;
                continue;
            }
            layer->mCharData[c].mImageRect = Rect(rect[0], rect[1], rect[2], rect[3]);
        }
        // Takes the maximum over the whole character table, not just the characters listed here:
        // an offset of 2 with a height of 10 reaches 12. Offsets count as they stand now, because
        // LayerSetCharOffsets does not work this height out again.
        int64_t tallest = std::numeric_limits<int64_t>::min();
        for (const CharData& data : layer->mCharData)
            tallest = std::max<int64_t>(tallest, static_cast<int64_t>(data.mOffsetY) + data.mImageRect.mHeight);
        layer->mDefaultHeight = static_cast<int32_t>(std::clamp<int64_t>(
            tallest, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
        return finish();
    }

    // LayerSetCharOffsets.
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int32_t> offset;
        uint8_t c = 0;
        // All three checks come before the writes, so a bad entry changes neither offset of its
        // character.
        if (!DataToIntVector(items.At(i), &offset) || offset.size() != 2 || !ReadChar(chars[i], c)) {
            typeFailure = true;
            continue;
        }
        layer->mCharData[c].mOffsetX = offset[0];
        layer->mCharData[c].mOffsetY = offset[1];
    }
    return finish();
}

} // namespace Zest

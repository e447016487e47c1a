/*
 * Builds the layers, character tables and defines of a font from a descriptor or from a legacy
 * width file. For a descriptor, Load starts the parser, which hands its commands to RunCommand;
 * that finds the handler in a table, checks the parameter count and, for layer commands, looks the
 * layer up by name first. Handlers fill in the FontLayer entries of mFontLayerList, which
 * mFontLayerMap reaches by upper-case name, and report failures through Error. A layer must be
 * created before other commands can name it, and needs its image before its rectangles can be set.
 */
#include "media/fonts/FontData.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "base/Paths.h"
#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "media/images/MemoryImage.h"
#include "platform/files/Files.h"

namespace Zest {

namespace {

// The cast is unchecked, so callers must have ruled out a list through mIsList first.
const std::string& TextOf(const DataElement* element)
{
    return static_cast<const SingleDataElement*>(element)->mString;
}

// Parses the text as it stands: a defined name is not looked up here, so it fails like any other
// word that is not a number.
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
    double scaled = value * 255.0;
    // Written as a negated comparison so that a NaN, which compares false with everything, ends up
    // as 0 as well.
    if (!(scaled > 0.0))
        return 0;
    if (scaled >= 255.0)
        return 255;
    // The fraction is cut off, not rounded: 0.5 scales to 127.5 and gives 127.
    return static_cast<int32_t>(scaled);
}

// Kerning is held in signed bytes. Clamping first keeps an offset of 200 at 127, where a bare cast
// would turn it into -56.
int8_t ClampKerning(int32_t value)
{
    return static_cast<int8_t>(std::clamp<int32_t>(value, -128, 127));
}

// The legacy width files are read like the runtime's formatted input:
// blanks skipped, then a decimal number with an optional sign. Values too
// large for an int stop at its limits.
class WidthFileScanner {
public:
    // Only a reference to the bytes is kept, so the vector must outlive the scanner.
    explicit WidthFileScanner(const std::vector<uint8_t>& bytes) : mBytes(bytes) {}

    // Skips blanks before looking, so a trailing line break does not count as one more entry.
    bool AtEnd()
    {
        SkipBlanks();
        return mPos >= mBytes.size();
    }

    bool ReadInt(int32_t& out)
    {
        SkipBlanks();
        // Works on a local position and stores it only once a digit was found. On failure a sign
        // is therefore not consumed; only the blanks before it are.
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
            // The cap of 2^32 is beyond the int range for either sign, so the clamp below still
            // lands on the limit, while the next step of ten times the value plus a digit stays
            // far inside 64 bits however many digits follow.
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
        // The range from tab to carriage return also takes in line feed, vertical tab and form
        // feed.
        while (mPos < mBytes.size() && (mBytes[mPos] == ' ' || (mBytes[mPos] >= '\t' && mBytes[mPos] <= '\r')))
            ++mPos;
    }

    const std::vector<uint8_t>& mBytes;
    size_t mPos = 0;
};

} // namespace

// --- layers -------------------------------------------------------------------

FontLayer::FontLayer(FontData* owner) : mFontData(owner) {}

// Memberwise copy; CreateLayerFrom relies on it to start a new layer with all the settings of its
// source.
FontLayer::FontLayer(const FontLayer& other) = default;

FontLayer::~FontLayer() = default;

// --- font data ----------------------------------------------------------------

FontData::FontData()
{
    // Each character stands for itself until SetCharMap or the legacy loader redirects it.
    for (int i = 0; i < 256; ++i)
        mCharMap[static_cast<size_t>(i)] = static_cast<uint8_t>(i);
}

FontData::~FontData() = default;

// Deletes the object when the last reference goes, so it must live on the heap and the caller must
// not touch it afterwards.
void FontData::DeRef()
{
    if (--mRefCount <= 0)
        delete this;
}

bool FontData::Error(const std::string& message)
{
    DescParser::Error(message);
    if (mApp != nullptr) {
        std::string text = mFontErrorHeader + message;
        // The line number and command text are added only while a command is recorded. Load
        // empties mCurrentCommand beforehand, so a message raised before the first command does
        // not quote an old one.
        if (!mCurrentCommand.empty())
            text += " on Line " + std::to_string(mCurrentLine) + ":\r\n\r\n" + mCurrentCommand;
        mApp->ShowError(text);
    }
    return false;
}

// The result only says whether a load was attempted: it is false when the data was already
// initialized. Whether the descriptor was read successfully is told by mInitialized.
bool FontData::Load(ZestAppBase* app, const std::string& fontDescFileName)
{
    if (mInitialized)
        return false;
    // These fields must be set before LoadDescriptor runs, because the commands already use them:
    // Error needs the application and the header, and LayerSetImage resolves its path against
    // mSourceFile.
    mApp = app;
    mCurrentCommand.clear();
    mFontErrorHeader = "Font Descriptor Error in " + fontDescFileName + "\r\n";
    mSourceFile = fontDescFileName;
    mInitialized = LoadDescriptor(fontDescFileName);
    return true;
}

bool FontData::LoadLegacy(Image* fontImage, const std::string& fontDescFileName)
{
    if (mInitialized || fontImage == nullptr)
        return false;
    if (mFontLayerMap.count("") != 0)
        return false;
    // The map keeps the address of this element, so mFontLayerList has to be a container that does
    // not move its elements when it grows.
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
        bytes.insert(bytes.end(), block, block + got);
        // A short block means end of file or a read error; either way the bytes gathered so far
        // are what gets scanned.
        if (got < sizeof(block))
            break;
    }
    std::fclose(file);

    // The file starts with two numbers, followed by pairs of a character and its width. The space
    // needs its width up front because the scanner skips blanks and could never return it as the
    // character of a pair.
    WidthFileScanner scanner(bytes);
    int32_t spaceWidth = 0;
    int32_t ascent = 0;
    if (scanner.ReadInt(spaceWidth) && scanner.ReadInt(ascent)) {
        // The space has no picture, only its advance.
        layer.mCharData[' '].mWidth = spaceWidth;
    }

    std::array<bool, 256> hasWidth{};
    int64_t x = 0;
    uint8_t c = 0;
    int32_t width = 0;
    // The pictures lie side by side from the left, so each width also moves the start of the next
    // one: "A 10 B 12" puts A at x 0 and B at x 10. The character is read as a single byte, which
    // lets a digit be one too: "1 8" is the character 1 with width 8. A character without a number
    // after it ends the loop quietly.
    while (!scanner.AtEnd() && scanner.ReadChar(c) && scanner.ReadInt(width)) {
        CharData& data = layer.mCharData[c];
        data.mImageRect = Rect(static_cast<int32_t>(x), 0, width, fontImage->GetHeight());
        data.mWidth = width;
        // Recorded separately from the width, so that a letter listed with width 0 still counts as
        // present.
        hasWidth[c] = true;
        // Positions past the picture's reach stay there, not wrapped back.
        x = std::clamp<int64_t>(x + width, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    }

    // Lets a font with letters of one case serve both. If only 'A' was listed, 'a' is mapped to
    // it, and the other way round; when both or neither were listed, the two keep their own
    // entries.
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

// Returns null for a list without a message and for an unknown name after one. Callers answer null
// with InvalidParameterType, so an unknown name is reported twice. The layer stays owned by
// mFontLayerList.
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

bool FontData::DataToColor(const DataElement* param, Color* out)
{
    // A list must hold exactly four numbers, scaled one by one: (1, 0.5, 0, 1) passes 255, 127, 0
    // and 255 to Color in that order. A single value is taken as one packed number instead.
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

// --- descriptor commands -------------------------------------------------------

const FontData::Command* FontData::FindCommand(std::string_view word)
{
    // The parameter counts follow the words; the layer commands take the
    // layer's name first.
    static const std::map<std::string_view, Command, LessNoCase> kCommands = {
        {"Define", {2, &FontData::RunDefine, nullptr}},
        {"CreateHorzSpanRectList", {3, &FontData::RunCreateHorzSpanRectList, nullptr}},
        {"SetDefaultPointSize", {1, &FontData::RunSetDefaultPointSize, nullptr}},
        {"SetCharMap", {2, &FontData::RunSetCharMap, nullptr}},
        {"CreateLayer", {1, &FontData::RunCreateLayer, nullptr}},
        {"CreateLayerFrom", {2, &FontData::RunCreateLayerFrom, nullptr}},
        {"LayerRequireTags", {2, nullptr, &FontData::RunLayerAddTags<&FontLayer::mRequiredTags>}},
        {"LayerExcludeTags", {2, nullptr, &FontData::RunLayerAddTags<&FontLayer::mExcludedTags>}},
        {"LayerPointRange", {3, nullptr, &FontData::RunLayerPointRange}},
        {"LayerSetPointSize", {2, nullptr, &FontData::RunLayerSetInt<&FontLayer::mPointSize>}},
        {"LayerSetHeight", {2, nullptr, &FontData::RunLayerSetInt<&FontLayer::mHeight>}},
        {"LayerSetImage", {2, nullptr, &FontData::RunLayerSetImage}},
        {"LayerSetDrawMode", {2, nullptr, &FontData::RunLayerSetDrawMode}},
        {"LayerSetColorMult", {2, nullptr, &FontData::RunLayerSetColor<&FontLayer::mColorMult>}},
        {"LayerSetColorAdd", {2, nullptr, &FontData::RunLayerSetColor<&FontLayer::mColorAdd>}},
        {"LayerSetAscent", {2, nullptr, &FontData::RunLayerSetInt<&FontLayer::mAscent>}},
        {"LayerSetAscentPadding", {2, nullptr, &FontData::RunLayerSetInt<&FontLayer::mAscentPadding>}},
        {"LayerSetLineSpacingOffset", {2, nullptr, &FontData::RunLayerSetInt<&FontLayer::mLineSpacingOffset>}},
        {"LayerSetOffset", {2, nullptr, &FontData::RunLayerSetOffset}},
        {"LayerSetCharWidths", {3, nullptr, &FontData::RunLayerSetCharValues<&CharData::mWidth>}},
        {"LayerSetSpacing", {2, nullptr, &FontData::RunLayerSetInt<&FontLayer::mSpacing>}},
        {"LayerSetImageMap", {3, nullptr, &FontData::RunLayerSetImageMap}},
        {"LayerSetCharOffsets", {3, nullptr, &FontData::RunLayerSetCharOffsets}},
        {"LayerSetKerningPairs", {3, nullptr, &FontData::RunLayerSetKerningPairs}},
        {"LayerSetBaseOrder", {2, nullptr, &FontData::RunLayerSetInt<&FontLayer::mBaseOrder>}},
        {"LayerSetCharOrders", {3, nullptr, &FontData::RunLayerSetCharValues<&CharData::mOrder>}},
    };
    // The table is static, so the returned pointer stays valid after the call. Each entry sets
    // exactly one of its two handlers, which is how RunCommand tells layer commands from the rest.
    auto it = kCommands.find(word);
    return it != kCommands.end() ? &it->second : nullptr;
}

bool FontData::RunCommand(const ListDataElement& params)
{
    if (params.Size() == 0 || params.At(0)->mIsList)
        return Error("Unknown Command");
    const Command* command = FindCommand(TextOf(params.At(0)));
    if (command == nullptr)
        return Error("Unknown Command");
    // The count must match exactly. The subtraction leaves out the command word and cannot wrap,
    // since an empty list was refused above.
    if (params.Size() - 1 != command->mParamCount)
        return Error("Invalid Number of Parameters");

    // Gives the handlers a view without the command word: index 0 is the first parameter, which
    // for layer commands is the layer's name.
    Params commandParams(params);
    if (command->mRun != nullptr)
        return (this->*command->mRun)(commandParams);
    FontLayer* layer = GetLayer(commandParams[0]);
    if (layer == nullptr)
        return InvalidParameterType();
    return (this->*command->mRunOnLayer)(*layer, commandParams);
}

// Returns the false of Error, so a handler can report and fail in one statement.
bool FontData::InvalidParameterType() { return Error("Invalid Paramater Type"); }

// --- commands without a layer ----------------------------------------------------

bool FontData::RunDefine(const Params& params)
{
    const DataElement* nameParam = params[0];
    // A name that begins like a number or a quoted string is refused, because evaluation takes
    // such text as a literal and would never look it up.
    if (nameParam->mIsList || StartsLiteral(TextOf(nameParam)))
        return InvalidParameterType();
    std::unique_ptr<DataElement> value;
    const DataElement* valueParam = params[1];
    // A list is evaluated now, not when it is used, so redefining a name inside it later leaves
    // this value unchanged.
    if (valueParam->mIsList) {
        auto list = std::make_unique<ListDataElement>();
        if (!EvaluateList(static_cast<const ListDataElement&>(*valueParam), list.get()))
            return InvalidParameterType();
        value = std::move(list);
    } else if (DataElement* define = FindDefine(TextOf(valueParam))) {
        // The found define still belongs to the parser, so a deep copy is stored. This also keeps
        // "Define a a" sound, where the old value is destroyed by the assignment below.
        value.reset(define->Duplicate());
    } else {
        // A number, a quoted string or an unknown word is stored as written, quotes included.
        value.reset(valueParam->Duplicate());
    }
    // Defining a name again replaces its earlier value.
    mDefineMap[ToUpperCase(TextOf(nameParam))] = std::move(value);
    return true;
}

// Cuts a horizontal strip into rectangles and defines the list under the given name. With the
// rectangle (10, 0, 100, 20) and the widths (5, 7) it stores ((10, 0, 5, 20), (15, 0, 7, 20)),
// ready to be named as the rectangles of LayerSetImageMap.
bool FontData::RunCreateHorzSpanRectList(const Params& params)
{
    std::vector<int32_t> rect;
    std::vector<int32_t> widths;
    if (params[0]->mIsList || !DataToIntVector(params[1], &rect) || rect.size() != 4 ||
        !DataToIntVector(params[2], &widths))
        return InvalidParameterType();
    auto list = std::make_unique<ListDataElement>();
    // Positions add up in 32 bits and wrap as such.
    uint32_t x = static_cast<uint32_t>(rect[0]);
    for (int32_t width : widths) {
        auto* item = new ListDataElement();
        // Numbers go in as text, the form in which parsed descriptor values are held, so later
        // commands read them the same way. Append takes ownership of the new elements.
        item->Append(new SingleDataElement(std::to_string(static_cast<int32_t>(x))));
        item->Append(new SingleDataElement(std::to_string(rect[1])));
        item->Append(new SingleDataElement(std::to_string(width)));
        item->Append(new SingleDataElement(std::to_string(rect[3])));
        list->Append(item);
        x += static_cast<uint32_t>(width);
    }
    mDefineMap[ToUpperCase(TextOf(params[0]))] = std::move(list);
    return true;
}

bool FontData::RunSetDefaultPointSize(const Params& params)
{
    if (!ReadInt(params[0], mDefaultPointSize))
        return InvalidParameterType();
    return true;
}

bool FontData::RunSetCharMap(const Params& params)
{
    std::vector<std::string> from;
    std::vector<std::string> to;
    if (!DataToStringVector(params[0], &from) || !DataToStringVector(params[1], &to))
        return InvalidParameterType();
    // Checked before the first change, so lists of different length leave the map untouched.
    if (from.size() != to.size())
        return Error("List Size Mismatch");
    bool anyInvalid = false;
    for (size_t i = 0; i < from.size(); ++i) {
        uint8_t a = 0;
        uint8_t b = 0;
        // An item that is not exactly one character is skipped and the remaining pairs are still
        // applied; the command fails only at the end.
        if (!ReadChar(from[i], a) || !ReadChar(to[i], b)) {
            anyInvalid = true;
            continue;
        }
        mCharMap[a] = b;
    }
    return anyInvalid ? InvalidParameterType() : true;
}

bool FontData::RunCreateLayer(const Params& params) { return AddLayer(params[0], nullptr); }

bool FontData::RunCreateLayerFrom(const Params& params)
{
    // The source is an element of the list that AddLayer appends to, so this pointer too depends
    // on elements keeping their address.
    const FontLayer* source = GetLayer(params[1]);
    if (source == nullptr)
        return InvalidParameterType();
    return AddLayer(params[0], source);
}

bool FontData::AddLayer(const DataElement* nameParam, const FontLayer* source)
{
    if (nameParam->mIsList)
        return InvalidParameterType();
    // A layer made from a source starts as its copy; otherwise it starts with the defaults and
    // this object as owner.
    FontLayer& layer = source != nullptr ? mFontLayerList.emplace_back(*source) : mFontLayerList.emplace_back(this);
    // A second layer of one name stays in the list, nameless.
    if (!mFontLayerMap.try_emplace(ToUpperCase(TextOf(nameParam)), &layer).second)
        Error("Layer Already Exists");
    // A repeated name shows its message but does not fail the command, so parsing goes on. The
    // name keeps pointing at the first layer, and later commands using it change that one.
    return true;
}

// --- layer settings --------------------------------------------------------------

template <int32_t FontLayer::*Field>
bool FontData::RunLayerSetInt(FontLayer& layer, const Params& params)
{
    // The member is a template argument, so one body serves all the commands that set a single
    // number, from the point size to the base order.
    if (!ReadInt(params[1], layer.*Field))
        return InvalidParameterType();
    return true;
}

// Tags add up over repeated commands instead of replacing earlier ones. They are stored in upper
// case, and the list is read in full first, so a bad one adds nothing.
template <std::vector<std::string> FontLayer::*Tags>
bool FontData::RunLayerAddTags(FontLayer& layer, const Params& params)
{
    std::vector<std::string> tags;
    if (!DataToStringVector(params[1], &tags))
        return InvalidParameterType();
    for (const std::string& tag : tags)
        (layer.*Tags).push_back(ToUpperCase(tag));
    return true;
}

template <Color FontLayer::*Field>
bool FontData::RunLayerSetColor(FontLayer& layer, const Params& params)
{
    // Read into a local first, so a malformed value leaves the layer's colour as it was.
    Color color;
    if (!DataToColor(params[1], &color))
        return InvalidParameterType();
    layer.*Field = color;
    return true;
}

bool FontData::RunLayerPointRange(FontLayer& layer, const Params& params)
{
    int32_t low = 0;
    int32_t high = 0;
    // Both ends are parsed before either is stored, so a bad second number does not leave half a
    // range.
    if (!ReadInt(params[1], low) || !ReadInt(params[2], high))
        return InvalidParameterType();
    layer.mMinPointSize = low;
    layer.mMaxPointSize = high;
    return true;
}

bool FontData::RunLayerSetImage(FontLayer& layer, const Params& params)
{
    std::string file;
    if (!DataToString(params[1], &file))
        return InvalidParameterType();
    // Image names are relative to the directory of the descriptor, not to the working directory.
    std::string path = ResolveRelativePath(file, GetFileDirectory(mSourceFile));
    if (mApp == nullptr)
        return Error("Failed to Load Image");
    bool isNew = false;
    SharedImageHandle image = mApp->GetSharedImage(path, "", &isNew);
    if (image.GetImage() == nullptr)
        return Error("Failed to Load Image");
    // The image may be shared with other users, so it is converted only when this call brought it
    // in. Images of another kind than MemoryImage are left as they are.
    if (isNew) {
        if (auto* memoryImage = dynamic_cast<MemoryImage*>(image.GetImage()))
            memoryImage->Palletize();
    }
    layer.mImage = image;
    return true;
}

bool FontData::RunLayerSetDrawMode(FontLayer& layer, const Params& params)
{
    int32_t mode = 0;
    // The mode goes through a local, so a number other than 0 or 1 is refused without changing the
    // layer.
    if (!ReadInt(params[1], mode) || (mode != 0 && mode != 1))
        return InvalidParameterType();
    layer.mDrawMode = mode;
    return true;
}

bool FontData::RunLayerSetOffset(FontLayer& layer, const Params& params)
{
    std::vector<int32_t> offset;
    if (!DataToIntVector(params[1], &offset) || offset.size() != 2)
        return InvalidParameterType();
    layer.mOffsetX = offset[0];
    layer.mOffsetY = offset[1];
    return true;
}

// --- per-character lists ---------------------------------------------------------

bool FontData::ReadCharValues(const Params& params, std::vector<std::string>& chars, std::vector<int32_t>& values)
{
    // Index 0 holds the layer's name, so the two lists are parameters 1 and 2. They run in
    // parallel: the value at one index belongs to the character at the same index, hence the equal
    // lengths required below.
    if (!DataToStringVector(params[1], &chars) || !DataToIntVector(params[2], &values))
        return InvalidParameterType();
    if (chars.size() != values.size())
        return Error("List Size Mismatch");
    return true;
}

bool FontData::ReadCharItems(const Params& params, std::vector<std::string>& chars, ListDataElement& items)
{
    // The second list stays a list of elements, because its items are lists themselves and the
    // caller unpacks them one at a time.
    if (!DataToStringVector(params[1], &chars) || !DataToList(params[2], &items))
        return InvalidParameterType();
    if (chars.size() != items.Size())
        return Error("List Size Mismatch");
    return true;
}

template <int32_t CharData::*Field>
bool FontData::RunLayerSetCharValues(FontLayer& layer, const Params& params)
{
    // Serves both the widths and the orders, with the member chosen by the template argument.
    // Items that are not one character are passed over, the others are stored, and the failure is
    // reported last.
    std::vector<std::string> chars;
    std::vector<int32_t> values;
    if (!ReadCharValues(params, chars, values))
        return false;
    bool anyInvalid = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        uint8_t c = 0;
        if (!ReadChar(chars[i], c)) {
            anyInvalid = true;
            continue;
        }
        layer.mCharData[c].*Field = values[i];
    }
    return anyInvalid ? InvalidParameterType() : true;
}

bool FontData::RunLayerSetKerningPairs(FontLayer& layer, const Params& params)
{
    std::vector<std::string> pairs;
    std::vector<int32_t> offsets;
    if (!ReadCharValues(params, pairs, offsets))
        return false;
    bool anyInvalid = false;
    for (size_t i = 0; i < pairs.size(); ++i) {
        // An item here is two characters, not one. "AV" with -2 stores -2 in the entry of 'A' at
        // index 'V', so the order of the letters matters.
        if (pairs[i].size() != 2) {
            anyInvalid = true;
            continue;
        }
        // Converted to unsigned because characters above 127 could otherwise become negative
        // indices.
        uint8_t first = static_cast<uint8_t>(pairs[i][0]);
        uint8_t second = static_cast<uint8_t>(pairs[i][1]);
        layer.mCharData[first].mKerningOffsets[second] = ClampKerning(offsets[i]);
    }
    return anyInvalid ? InvalidParameterType() : true;
}

bool FontData::RunLayerSetImageMap(FontLayer& layer, const Params& params)
{
    std::vector<std::string> chars;
    ListDataElement rects;
    if (!ReadCharItems(params, chars, rects))
        return false;
    // The rectangles are checked against the picture's size, so LayerSetImage has to come before
    // this command.
    Image* picture = layer.mImage.GetImage();
    if (picture == nullptr)
        return Error("Layer image not set");
    bool anyInvalid = false;
    // A malformed item is skipped and reported at the end, but a rectangle outside the picture
    // stops the command at once: earlier rectangles stay set and the default height is not
    // recomputed. The sums are made in 64 bits so that large values cannot wrap past the check.
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int32_t> rect;
        if (!DataToIntVector(rects.At(i), &rect) || rect.size() != 4) {
            anyInvalid = true;
            continue;
        }
        // A rectangle of negative size is outside the picture as well.
        if (rect[0] < 0 || rect[1] < 0 || rect[2] < 0 || rect[3] < 0 ||
            static_cast<int64_t>(rect[0]) + rect[2] > picture->GetWidth() ||
            static_cast<int64_t>(rect[1]) + rect[3] > picture->GetHeight())
            return Error("Image rectangle out of bounds");
        uint8_t c = 0;
        if (!ReadChar(chars[i], c)) {
            anyInvalid = true;
            continue;
        }
        layer.mCharData[c].mImageRect = Rect(rect[0], rect[1], rect[2], rect[3]);
    }
    // Goes over the whole table, not just the characters named here, and takes the lowest edge: an
    // offset of 2 with a height of 14 reaches 16. Vertical offsets count only if they were set
    // before this command, as LayerSetCharOffsets does not recompute the height.
    int64_t tallest = std::numeric_limits<int64_t>::min();
    for (const CharData& data : layer.mCharData)
        tallest = std::max<int64_t>(tallest, static_cast<int64_t>(data.mOffsetY) + data.mImageRect.mHeight);
    layer.mDefaultHeight = static_cast<int32_t>(
        std::clamp<int64_t>(tallest, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    return anyInvalid ? InvalidParameterType() : true;
}

bool FontData::RunLayerSetCharOffsets(FontLayer& layer, const Params& params)
{
    std::vector<std::string> chars;
    ListDataElement offsets;
    if (!ReadCharItems(params, chars, offsets))
        return false;
    bool anyInvalid = false;
    for (size_t i = 0; i < chars.size(); ++i) {
        std::vector<int32_t> offset;
        uint8_t c = 0;
        // The offset and the character are both checked before anything is stored, so a bad item
        // leaves its entry alone while the rest of the list is still applied.
        if (!DataToIntVector(offsets.At(i), &offset) || offset.size() != 2 || !ReadChar(chars[i], c)) {
            anyInvalid = true;
            continue;
        }
        layer.mCharData[c].mOffsetX = offset[0];
        layer.mCharData[c].mOffsetY = offset[1];
    }
    return anyInvalid ? InvalidParameterType() : true;
}

} // namespace Zest

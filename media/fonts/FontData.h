#pragma once
// The parsed form of one bitmap font: layers of glyph pictures with each
// character's rectangle, width, offset, kerning and draw order, a character
// map and a default point size. Built by running a font descriptor, or from
// one picture and a legacy character-width file. Shared, with a reference
// count, by an image font and all its copies.
#include <array>
#include <cstdint>
#include <list>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "media/Color.h"
#include "media/Rect.h"
#include "media/fonts/DescParser.h"
#include "media/images/Image.h"

namespace Zest {

class FontData;
class ZestAppBase;

struct CharData {
    Rect mImageRect;  // the glyph in the layer's picture
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    // Entry n: the extra advance when this character is followed by n.
    std::array<int8_t, 256> mKerningOffsets{};
    int32_t mWidth = 0;  // the advance
    int32_t mOrder = 0;  // draw order within the layer
};

class FontLayer {
public:
    explicit FontLayer(FontData* owner);
    // Every setting, the tags, the picture and the characters.
    FontLayer(const FontLayer& other);
    FontLayer& operator=(const FontLayer&) = delete;
    virtual ~FontLayer();

    FontData* mFontData;
    std::vector<std::string> mRequiredTags;  // upper case
    std::vector<std::string> mExcludedTags;
    std::array<CharData, 256> mCharData;  // by mapped character code
    Color mColorMult{255, 255, 255, 255};
    Color mColorAdd{0, 0, 0, 0};
    SharedImageHandle mImage;
    int32_t mDrawMode = -1;  // -1 keeps the drawing context's mode
    int32_t mOffsetX = 0;
    int32_t mOffsetY = 0;
    int32_t mSpacing = 0;  // added to the kerning between two characters
    int32_t mMinPointSize = -1;  // -1: no limit
    int32_t mMaxPointSize = -1;
    int32_t mPointSize = 0;  // 0: the layer's sizes are pixels at scale 1
    int32_t mAscent = 0;
    int32_t mAscentPadding = 0;
    int32_t mHeight = 0;
    int32_t mDefaultHeight = 0;  // used while the height is 0
    int32_t mLineSpacingOffset = 0;
    int32_t mBaseOrder = 0;
};

class FontData : public DescParser {
public:
    FontData();
    ~FontData() override;

    // Shows the message, with the file and the command being run, through
    // the application's error report; without an application nothing is
    // shown. Always false.
    bool Error(const std::string& message) override;
    bool RunCommand(const ListDataElement& params) override;

    // False when already loaded; otherwise runs the descriptor and returns
    // true. Whether it loaded is mInitialized.
    bool Load(ZestAppBase* app, const std::string& fontDescFileName);
    // One layer from the picture (not owned) and the widths in the file.
    bool LoadLegacy(Image* fontImage, const std::string& fontDescFileName);

    // An image font holds one reference; the last release deletes the data.
    void Ref() { ++mRefCount; }
    void DeRef();

    FontLayer* GetLayer(const DataElement* param);
    bool DataToColor(const DataElement* param, Color* out);

    bool mInitialized = false;
    int32_t mRefCount = 0;
    ZestAppBase* mApp = nullptr;
    int32_t mDefaultPointSize = 0;
    std::array<uint8_t, 256> mCharMap{};  // identity at construction
    std::list<FontLayer> mFontLayerList;  // creation order
    std::map<std::string, FontLayer*> mFontLayerMap;  // by upper-case name
    std::string mSourceFile;
    std::string mFontErrorHeader;
    // Characters drawn although no active layer held them, by the byte the
    // text gave: each is reported once per font, not at every frame.
    std::array<bool, 256> mMissingCharReported{};

private:
    // The parameters of a command, without its word.
    class Params {
    public:
        explicit Params(const ListDataElement& command) : mCommand(command) {}
        const DataElement* operator[](size_t i) const { return mCommand.At(i + 1); }

    private:
        const ListDataElement& mCommand;
    };

    // A command runs either on its own or on the layer its first parameter
    // names; exactly one of the two handlers is set.
    struct Command {
        size_t mParamCount;
        bool (FontData::*mRun)(const Params& params);
        bool (FontData::*mRunOnLayer)(FontLayer& layer, const Params& params);
    };
    // The command of that word, whatever its case; null when there is none.
    static const Command* FindCommand(std::string_view word);

    // Always false, after the message.
    bool InvalidParameterType();

    bool RunDefine(const Params& params);
    bool RunCreateHorzSpanRectList(const Params& params);
    bool RunSetDefaultPointSize(const Params& params);
    bool RunSetCharMap(const Params& params);
    bool RunCreateLayer(const Params& params);
    bool RunCreateLayerFrom(const Params& params);
    // A new layer, a copy of the source when there is one, under the name.
    bool AddLayer(const DataElement* nameParam, const FontLayer* source);

    template <int32_t FontLayer::*Field>
    bool RunLayerSetInt(FontLayer& layer, const Params& params);
    template <std::vector<std::string> FontLayer::*Tags>
    bool RunLayerAddTags(FontLayer& layer, const Params& params);
    template <Color FontLayer::*Field>
    bool RunLayerSetColor(FontLayer& layer, const Params& params);
    bool RunLayerPointRange(FontLayer& layer, const Params& params);
    bool RunLayerSetImage(FontLayer& layer, const Params& params);
    bool RunLayerSetDrawMode(FontLayer& layer, const Params& params);
    bool RunLayerSetOffset(FontLayer& layer, const Params& params);

    // The per-character commands: a list of characters, then a list of as
    // many values or items.
    bool ReadCharValues(const Params& params, std::vector<std::string>& chars, std::vector<int32_t>& values);
    bool ReadCharItems(const Params& params, std::vector<std::string>& chars, ListDataElement& items);
    template <int32_t CharData::*Field>
    bool RunLayerSetCharValues(FontLayer& layer, const Params& params);
    bool RunLayerSetKerningPairs(FontLayer& layer, const Params& params);
    bool RunLayerSetImageMap(FontLayer& layer, const Params& params);
    bool RunLayerSetCharOffsets(FontLayer& layer, const Params& params);
};

} // namespace Zest

// The manager's records and the resource manifest: its vocabulary, its
// parsing and the manager's error reporting.
#include "media/resources/ResourceManager.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string_view>

#include "base/Paths.h"
#include "base/Strings.h"
#include "core/app/ZestAppBase.h"
#include "media/fonts/Font.h"
#include "media/sound/SoundManager.h"
#include "base/HexDigit.h"

namespace Zest {

namespace {

// A font path that starts so names a font of the system's, not a file.
constexpr std::string_view kSysFontPrefix = "!sys:";

bool IsBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// The runtime's atoi, with values beyond an int stopping at its limits.
int32_t Atoi(const std::string& text, size_t start = 0)
{
    size_t pos = start;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }
    int64_t value = 0;
    while (pos < text.size() && text[pos] >= '0' && text[pos] <= '9') {
        value = std::min<int64_t>(value * 10 + (text[pos] - '0'), int64_t(1) << 32);
        ++pos;
    }
    value = negative ? -value : value;
    return static_cast<int32_t>(
        std::clamp<int64_t>(value, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// Hexadecimal as "%x" reads it (blanks, an optional "0x"); false when no
// digit follows. Long numbers keep their last 32 bits.
bool ReadHex(const std::string& text, uint32_t& out)
{
    size_t pos = 0;
    while (pos < text.size() && IsBlank(text[pos]))
        ++pos;
    if (pos + 1 < text.size() && text[pos] == '0' && (text[pos + 1] == 'x' || text[pos + 1] == 'X'))
        pos += 2;
    uint32_t value = 0;
    bool any = false;
    for (; pos < text.size(); ++pos) {
        int digit = base::HexDigitValue(text[pos]);
        if (digit < 0)
            break;
        value = value << 4 | static_cast<uint32_t>(digit);
        any = true;
    }
    if (any)
        out = value;
    return any;
}

// A comma-separated list of numbers: one at the start and one after every
// comma; an empty text gives a single 0.
std::vector<int32_t> ReadNumberList(const std::string& text, int32_t low, int32_t high)
{
    std::vector<int32_t> values;
    size_t start = 0;
    for (;;) {
        if (values.size() >= ResourceManager::kMaxFrameList)
            break;
        values.push_back(std::clamp(Atoi(text, start), low, high));
        size_t comma = text.find(',', start);
        if (comma == std::string::npos)
            break;
        start = comma + 1;
    }
    return values;
}

const std::string* FindAttribute(const XMLElement& element, const char* name)
{
    auto it = element.mAttributes.find(name);
    return it == element.mAttributes.end() ? nullptr : &it->second;
}

bool HasAttribute(const XMLElement& element, const char* name)
{
    return element.mAttributes.count(name) != 0;
}

} // namespace

// --- records --------------------------------------------------------------------

ResourceManager::BaseRes::~BaseRes() = default;

void ResourceManager::BaseRes::DeleteResource() {}

void ResourceManager::ImageRes::DeleteResource()
{
    mImage.Release();
}

void ResourceManager::SoundRes::DeleteResource()
{
    if (mSoundId >= 0 && mApp != nullptr && mApp->mSoundManager != nullptr)
        mApp->mSoundManager->ReleaseSound(mSoundId);
    mSoundId = -1;
}

ResourceManager::FontRes::~FontRes()
{
    delete mFont;
    delete mImage;
}

void ResourceManager::FontRes::DeleteResource()
{
    delete mFont;
    mFont = nullptr;
    delete mImage;
    mImage = nullptr;
}

// --- the manager ----------------------------------------------------------------

ResourceManager::ResourceManager(ZestAppBase* app) : mApp(app) {}

ResourceManager::~ResourceManager()
{
    for (ResMap* map : {&mImageMap, &mSoundMap, &mFontMap}) {
        for (auto& [id, res] : *map) {
            res->DeleteResource();
            delete res;
        }
        map->clear();
    }
    delete mXMLParser;
    mXMLParser = nullptr;
}

bool ResourceManager::SetError(const std::string& text)
{
    if (mHasFailed)
        return false;
    mHasFailed = true;
    mError = text;
    if (mXMLParser != nullptr) {
        int line = mXMLParser->GetCurrentLine();
        if (line > 0)
            mError += " on Line " + std::to_string(line);
        std::string file = mXMLParser->GetFileName();
        if (!file.empty())
            mError += " in File '" + file + "'";
    }
    return false;
}

bool ResourceManager::ParseManifestFile(const std::string& fileName)
{
    delete mXMLParser;
    mXMLParser = new XMLParser();
    if (!mXMLParser->OpenFile(fileName))
        SetError("Resource file not found: " + fileName);

    XMLElement element;
    while (!mXMLParser->HasFailed()) {
        if (!mXMLParser->NextElement(&element)) {
            if (mXMLParser->HasFailed())
                SetError(mXMLParser->GetErrorText());
            break;
        }
        if (element.mType == XMLElementStart) {
            if (element.mValue == "ResourceManifest")
                return ParseManifest();
            break;
        }
    }

    SetError("Expecting ResourceManifest tag");
    delete mXMLParser;
    mXMLParser = nullptr;
    return false;
}

bool ResourceManager::ParseManifest()
{
    XMLElement element;
    while (!mXMLParser->HasFailed() && mXMLParser->NextElement(&element)) {
        if (element.mType == XMLElementStart) {
            if (element.mValue != "Resources") {
                SetError("Invalid Section '" + element.mValue + "'");
                break;
            }
            const std::string* id = FindAttribute(element, "id");
            mCurResGroup = id != nullptr ? *id : std::string();
            if (mCurResGroup.empty()) {
                SetError("No id specified.");
                break;
            }
            mCurResGroupList = &mResGroupMap[mCurResGroup];
            if (!ParseResourcesSection(element))
                break;
        } else if (element.mType == XMLElementText) {
            SetError("Element Not Expected '" + element.mValue + "'");
            break;
        }
    }
    if (mXMLParser->HasFailed())
        SetError(mXMLParser->GetErrorText());
    delete mXMLParser;
    mXMLParser = nullptr;
    return !mHasFailed;
}

bool ResourceManager::ParseResourcesSection(XMLElement&)
{
    XMLElement element;
    for (;;) {
        if (!mXMLParser->NextElement(&element))
            return false;
        if (element.mType == XMLElementStart) {
            bool ok;
            if (element.mValue == "Image")
                ok = ParseImageResource(element);
            else if (element.mValue == "Sound")
                ok = ParseSoundResource(element);
            else if (element.mValue == "Font")
                ok = ParseFontResource(element);
            else if (element.mValue == "SetDefaults")
                ok = ParseSetDefaults(element);
            else
                return SetError("Invalid Section '" + element.mValue + "'");
            if (!ok)
                return false;
            XMLElement end;
            if (!mXMLParser->NextElement(&end) || end.mType != XMLElementEnd)
                return SetError("Unexpected element found.");
        } else if (element.mType == XMLElementText) {
            return SetError("Element Not Expected '" + element.mValue + "'");
        } else if (element.mType == XMLElementEnd) {
            return true;
        }
    }
}

bool ResourceManager::ParseCommonAttributes(XMLElement& element, BaseRes* res, ResMap& map)
{
    const std::string* path = FindAttribute(element, "path");
    if (path == nullptr || path->empty())
        return SetError("No path specified.");

    res->mXMLAttributes = element.mAttributes;
    res->mFromProgram = false;
    if ((*path)[0] == '!') {
        res->mPath = *path;
        if (*path == "!program")
            res->mFromProgram = true;
    } else {
        res->mPath = mDefaultPath + *path;
    }

    const std::string* id = FindAttribute(element, "id");
    res->mId = mDefaultIdPrefix + (id != nullptr ? *id : GetFileStem(res->mPath));
    res->mResGroup = mCurResGroup;

    if (!map.try_emplace(res->mId, res).second)
        return SetError("Resource already defined.");
    if (mCurResGroupList != nullptr)
        mCurResGroupList->push_back(res);
    return true;
}

bool ResourceManager::ParseSoundResource(XMLElement& element)
{
    auto* res = new SoundRes();
    res->mApp = mApp;
    if (!ParseCommonAttributes(element, res, mSoundMap)) {
        delete res;
        return false;
    }
    if (const std::string* volume = FindAttribute(element, "volume")) {
        double value = 0;
        // A volume that is no finite number is taken as not given.
        if (std::sscanf(volume->c_str(), "%lf", &value) == 1 && std::isfinite(value))
            res->mVolume = value;
    }
    if (const std::string* pan = FindAttribute(element, "pan"))
        res->mPanning = Atoi(*pan);
    return true;
}

bool ResourceManager::ParseImageResource(XMLElement& element)
{
    auto* res = new ImageRes();
    if (!ParseCommonAttributes(element, res, mImageMap)) {
        delete res;
        return false;
    }
    res->mPalletize = !HasAttribute(element, "nopal");
    res->mA4R4G4B4 = HasAttribute(element, "a4r4g4b4");
    res->mDDSurface = HasAttribute(element, "ddsurface");
    bool is3D = mApp != nullptr && mApp->Is3DAccelerated();
    res->mPurgeBits =
        HasAttribute(element, "nobits") || (is3D ? HasAttribute(element, "nobits3d") : HasAttribute(element, "nobits2d"));
    res->mA8R8G8B8 = HasAttribute(element, "a8r8g8b8");
    res->mMinSubdivide = HasAttribute(element, "minsubdivide");
    if (const std::string* alpha = FindAttribute(element, "alphaimage"))
        res->mAlphaImage = mDefaultPath + *alpha;
    res->mAlphaColor = 0xFFFFFF;
    if (const std::string* color = FindAttribute(element, "alphacolor"))
        ReadHex(*color, res->mAlphaColor);
    if (const std::string* variant = FindAttribute(element, "variant"))
        res->mVariant = *variant;
    if (const std::string* grid = FindAttribute(element, "alphagrid"))
        res->mAlphaGridImage = mDefaultPath + *grid;
    // A grid of no rows or columns would divide by zero when cels are cut.
    if (const std::string* rows = FindAttribute(element, "rows"))
        res->mRows = std::clamp(Atoi(*rows), 1, kMaxCelGrid);
    if (const std::string* cols = FindAttribute(element, "cols"))
        res->mCols = std::clamp(Atoi(*cols), 1, kMaxCelGrid);

    int32_t animType = AnimType_None;
    if (const std::string* anim = FindAttribute(element, "anim")) {
        if (EqualsNoCase(*anim, "none"))
            animType = AnimType_None;
        else if (EqualsNoCase(*anim, "once"))
            animType = AnimType_Once;
        else if (EqualsNoCase(*anim, "loop"))
            animType = AnimType_Loop;
        else if (EqualsNoCase(*anim, "pingpong"))
            animType = AnimType_PingPong;
        else
            return SetError("Invalid animation type.");
    }
    res->mAnimInfo.mAnimType = animType;
    if (animType != AnimType_None) {
        int32_t beginDelay = 0;
        int32_t endDelay = 0;
        if (const std::string* delay = FindAttribute(element, "framedelay"))
            res->mAnimInfo.mFrameDelay = std::clamp(Atoi(*delay), 0, kMaxFrameDelay);
        if (const std::string* delay = FindAttribute(element, "begindelay"))
            beginDelay = std::clamp(Atoi(*delay), 0, kMaxFrameDelay);
        if (const std::string* delay = FindAttribute(element, "enddelay"))
            endDelay = std::clamp(Atoi(*delay), 0, kMaxFrameDelay);
        if (const std::string* delays = FindAttribute(element, "perframedelay"))
            res->mAnimInfo.mPerFrameDelay = ReadNumberList(*delays, 0, kMaxFrameDelay);
        if (const std::string* frames = FindAttribute(element, "framemap"))
            res->mAnimInfo.mFrameMap = ReadNumberList(*frames, std::numeric_limits<int32_t>::min(),
                                                      std::numeric_limits<int32_t>::max());
        res->mAnimInfo.Compute(std::max(res->mRows, res->mCols), beginDelay, endDelay);
    }
    return true;
}

bool ResourceManager::ParseFontResource(XMLElement& element)
{
    // A system font's path is its name after the prefix: with none there,
    // the path names nothing, as an empty one does.
    if (const std::string* path = FindAttribute(element, "path"); path != nullptr && *path == kSysFontPrefix)
        return SetError("No path specified.");
    auto* res = new FontRes();
    if (!ParseCommonAttributes(element, res, mFontMap)) {
        delete res;
        return false;
    }
    if (const std::string* image = FindAttribute(element, "image"))
        res->mImagePath = *image;
    if (const std::string* tags = FindAttribute(element, "tags"))
        res->mTags = *tags;
    if (res->mPath.rfind(kSysFontPrefix, 0) == 0) {
        res->mSysFont = true;
        res->mPath = res->mPath.substr(kSysFontPrefix.size());
        const std::string* size = FindAttribute(element, "size");
        res->mSize = size != nullptr ? Atoi(*size) : 0;
        if (res->mSize < 1)
            return SetError("SysFont needs point size");
        res->mBold = HasAttribute(element, "bold");
        res->mItalic = HasAttribute(element, "italic");
        res->mShadow = HasAttribute(element, "shadow");
        res->mUnderline = HasAttribute(element, "underline");
    }
    return true;
}

bool ResourceManager::ParseSetDefaults(XMLElement& element)
{
    if (const std::string* path = FindAttribute(element, "path"))
        mDefaultPath = RemoveTrailingSlash(*path) + "/";
    if (const std::string* prefix = FindAttribute(element, "idprefix"))
        mDefaultIdPrefix = RemoveTrailingSlash(*prefix);
    return true;
}

} // namespace Zest

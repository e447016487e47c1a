#pragma once
// Every image, sound and font of the game known by a string id. The table
// comes from the resource manifest, an XML file that groups resources under
// named sections; the game loads whole groups (at once, or one resource at a
// time to move a progress bar) and then fetches the objects by id. The
// application owns the one manager.
//
// Failures are recorded, not thrown: only the first error text since the
// last reset survives, with the manifest's line and file added while a
// manifest is read. The three lookups are the exception: a missing id
// throws ResourceManagerException.
//
// The manager has no lock. The game loads a group on its loading thread and
// uses the group only after that thread has finished.
#include "base/Strings.h"

#include <exception>
#include <list>
#include <map>
#include <set>
#include <string>

#include "media/images/Image.h"
#include "media/xml/XMLParser.h"

namespace Zest {

class ZestAppBase;
class Font;

class ResourceManagerException : public std::exception {
public:
    explicit ResourceManagerException(std::string what) : mWhat(std::move(what)) {}
    const char* what() const noexcept override { return mWhat.c_str(); }

    std::string mWhat;
};

class ResourceManager {
public:
    enum ResType {
        ResType_Image = 0,
        ResType_Sound = 1,
        ResType_Font = 2,
    };

    struct BaseRes {
        virtual ~BaseRes();
        // Drops the loaded object; the record stays and can be loaded again.
        virtual void DeleteResource();

        ResType mType = ResType_Image;
        std::string mId;        // the id prefix included
        std::string mResGroup;  // as written in the manifest
        std::string mPath;      // the default path included, unless it starts with '!'
        std::map<std::string, std::string> mXMLAttributes;
        bool mFromProgram = false;  // "!program": made by the program, never loaded
    };

    struct ImageRes : BaseRes {
        ImageRes() { mType = ResType_Image; }
        void DeleteResource() override;

        SharedImageHandle mImage;
        std::string mAlphaImage;
        std::string mAlphaGridImage;
        std::string mVariant;
        bool mPalletize = true;
        bool mA4R4G4B4 = false;
        bool mA8R8G8B8 = false;
        bool mDDSurface = false;
        bool mPurgeBits = false;
        bool mMinSubdivide = false;
        int32_t mRows = 1;
        int32_t mCols = 1;
        uint32_t mAlphaColor = 0xFFFFFF;
        ImageAnim mAnimInfo;
    };

    struct SoundRes : BaseRes {
        SoundRes() { mType = ResType_Sound; }
        void DeleteResource() override;

        ZestAppBase* mApp = nullptr;  // whose sound manager holds the sound
        int32_t mSoundId = -1;
        double mVolume = -1.0;  // below 0: not given
        int32_t mPanning = 0;   // 0: not given
    };

    struct FontRes : BaseRes {
        FontRes() { mType = ResType_Font; }
        ~FontRes() override;
        void DeleteResource() override;

        Font* mFont = nullptr;    // owned
        Image* mImage = nullptr;  // owned: the picture of a font made from one
        std::string mImagePath;
        std::string mTags;
        bool mSysFont = false;
        bool mBold = false;
        bool mItalic = false;
        bool mUnderline = false;
        bool mShadow = false;
        int32_t mSize = 0;
    };

    using ResMap = std::map<std::string, BaseRes*>;
    using ResList = std::list<BaseRes*>;
    // Group names compare as the runtime's stricmp does.
    using ResGroupMap = std::map<std::string, ResList, LessNoCase>;

    // The rows and columns of a cel grid and the delays of an animation are
    // kept within these, so a manifest cannot ask for more frames than
    // memory holds or times that overflow.
    static constexpr int32_t kMaxCelGrid = 1024;
    static constexpr int32_t kMaxFrameDelay = 65535;
    static constexpr size_t kMaxFrameList = 1024;

    explicit ResourceManager(ZestAppBase* app);
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // --- manifest (in the order the manager's table has them) --------------
    virtual bool ParseCommonAttributes(XMLElement& element, BaseRes* res, ResMap& map);
    virtual bool ParseSoundResource(XMLElement& element);
    virtual bool ParseImageResource(XMLElement& element);
    virtual bool ParseFontResource(XMLElement& element);
    virtual bool ParseSetDefaults(XMLElement& element);
    virtual bool ParseResourcesSection(XMLElement& element);
    // --- loading and lookup ------------------------------------------------
    virtual void DeleteResources(const std::string& group);
    virtual void DeleteGroupFromMap(ResMap& map, const std::string& group);
    virtual bool LoadImageRes(ImageRes* res);
    virtual bool LoadFontRes(FontRes* res);
    virtual bool LoadSoundRes(SoundRes* res);
    virtual ~ResourceManager();
    virtual bool LoadNextResource();
    virtual void OnResourceLoaded(BaseRes* res);
    virtual void StartLoadGroup(const std::string& group);
    virtual bool LoadGroup(const std::string& group);
    virtual SharedImageHandle GetImageOrThrow(const std::string& id);
    virtual int32_t GetSoundOrThrow(const std::string& id);
    virtual Font* GetFontOrThrow(const std::string& id);

    // True when no error was recorded while reading it.
    bool ParseManifestFile(const std::string& fileName);
    // Records the first failure only; always false.
    bool SetError(const std::string& text);
    std::string GetErrorText() const { return mError; }
    bool HadError() const { return mHasFailed; }

    // Null when absent or not loaded; never records an error.
    Font* GetFontIfLoaded(const std::string& id);
    // Sound records of the group (compared exactly) not made by the
    // program; every sound record for an empty name.
    int32_t CountGroupSounds(const std::string& group);
    int32_t CountGroupEntries(ResMap& map, const std::string& group);

    std::set<std::string, LessNoCase> mLoadedGroups;
    ResMap mImageMap;
    ResMap mSoundMap;
    ResMap mFontMap;
    XMLParser* mXMLParser = nullptr;  // only while a manifest is read
    std::string mError;
    bool mHasFailed = false;
    ZestAppBase* mApp = nullptr;
    std::string mCurResGroup;
    std::string mDefaultPath;
    std::string mDefaultIdPrefix;
    ResGroupMap mResGroupMap;
    ResList* mCurResGroupList = nullptr;  // the group a manifest section adds to
    // The group being loaded and the cursor in it; null until a group is
    // started, and apart from the list the manifest reader fills.
    ResList* mLoadResGroupList = nullptr;
    ResList::iterator mCurResGroupListItr;

private:
    bool ParseManifest();
    // Applies a separate alpha picture, or one alpha picture to every cel.
    bool ApplyAlphaImage(ImageRes* res, Image* image);
    bool ApplyAlphaGrid(ImageRes* res, Image* image);
};

} // namespace Zest

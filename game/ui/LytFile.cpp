#include "game/ui/LytFile.h"

#include <cstdio>
#include <mutex>

#include "core/app/ZestAppBase.h"
#include "game/ui/LytFactory.h"
#include "game/ui/LytRecord.h"
#include "game/ui/LytValue.h"
#include "media/images/MemoryImage.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Thread.h"

namespace {

constexpr size_t kHeaderSize = 36;
constexpr size_t kDirEntrySize = 32;

struct LytTables {
    bool loaded = false;
    uint32_t headerWords[9] = {};
    std::vector<LytDirEntry> directory;
    std::vector<LytResource> resources;
    std::vector<LytText> texts;
};

// Re-entrant: building an item fetches images, which takes it again.
plat::RecursiveLock gLytLock;
LytTables gLyt;

uint32_t GetU32(const uint8_t* p)
{
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

// The layout file, opened for reading with its size known, so that every
// read can be checked against the end before it is made.
class LytSource {
public:
    LytSource() : mFile(plat::OpenFile(kLytFileName, "rb"))
    {
        if (mFile != nullptr && fseeko(mFile, 0, SEEK_END) == 0) {
            const off_t end = ftello(mFile);
            if (end >= 0) {
                mSize = static_cast<uint64_t>(end);
                mSizeKnown = true;
            }
        }
    }
    ~LytSource()
    {
        if (mFile != nullptr)
            std::fclose(mFile);
    }
    LytSource(const LytSource&) = delete;
    LytSource& operator=(const LytSource&) = delete;

    bool IsOpen() const { return mFile != nullptr && mSizeKnown; }

    // Exactly size bytes at offset; a read of nothing counts as failed.
    bool Read(uint64_t offset, uint64_t size, std::vector<uint8_t>& out)
    {
        if (size == 0 || offset > mSize || size > mSize - offset)
            return false;
        out.resize(static_cast<size_t>(size));
        if (fseeko(mFile, static_cast<off_t>(offset), SEEK_SET) != 0)
            return false;
        return std::fread(out.data(), 1, out.size(), mFile) == out.size();
    }

private:
    FILE* mFile;
    uint64_t mSize = 0;
    bool mSizeKnown = false;
};

// One section: a record header whose property count is that of every
// entry and whose child count is the number of entries, then the entries,
// each a bare run of properties.
template <class Entry, class Apply>
bool ReadSection(LytSource& source, uint32_t offset, uint32_t size, std::vector<Entry>& table, Apply apply)
{
    std::vector<uint8_t> bytes;
    if (!source.Read(offset, size, bytes))
        return false;
    LytRecordHeader header;
    if (!ReadLytRecordHeader(bytes.data(), bytes.size(), 0, header))
        return false;
    size_t at = kLytRecordHeaderSize;
    Entry entry{};  // each entry starts from the one before it
    std::vector<LytProperty> properties;
    for (uint32_t i = 0; i < header.childCount; ++i) {
        properties.clear();
        if (!ReadLytProperties(bytes.data(), bytes.size(), at, header.propertyCount, &properties))
            return false;
        for (const LytProperty& property : properties)
            apply(entry, property);
        table.push_back(entry);
    }
    return true;
}

void ApplyResourceProperty(LytResource& entry, const LytProperty& property)
{
    if (property.key == "key")
        entry.key = property.value;
    else if (property.key == "path")
        entry.path = property.value;
    else if (property.key == "preload")
        entry.preload = LytParseFlag(property.value);
    else if (property.key == "column")
        entry.column = LytParseInt(property.value);
    else if (property.key == "row")
        entry.row = LytParseInt(property.value);
}

void ApplyTextProperty(LytText& entry, const LytProperty& property)
{
    if (property.key == "key")
        entry.key = property.value;
    else if (property.key == "text")
        entry.text = property.value;
}

LytResource* FindResource(std::string_view key)
{
    for (LytResource& entry : gLyt.resources) {
        if (entry.key == key)
            return &entry;
    }
    return nullptr;
}

// Loads the entry's image into it; the caller holds the lock.
Zest::Image* LoadEntryImage(LytResource& entry)
{
    if (Zest::gAppBase == nullptr)
        return nullptr;
    Zest::MemoryImage* image = Zest::gAppBase->LoadImageFile(LytImagePath(entry.path), true);
    if (image == nullptr)
        return nullptr;
    // A grid of no columns or rows would make the cel size a division by
    // zero: such a count is taken as one.
    image->mNumRows = entry.row > 0 ? entry.row : 1;
    image->mNumCols = entry.column > 0 ? entry.column : 1;
    image->Palletize();
    entry.image = image;
    return image;
}

// One object of an item: made by the factory, linked, given its stored
// properties, told it was loaded, appended. Its children come after it.
sObject* BuildLytObject(sObjectVector& objects, sObject* parent, const LytRecord& record)
{
    sObject* object = CreateLytObject(record.type, record.subtype);
    if (object == nullptr)
        return nullptr;
    object->mName = record.name;
    object->mType = static_cast<int32_t>(record.type);
    object->mSubtype = static_cast<int32_t>(record.subtype);
    object->mParent = parent;
    object->mOwner = &objects;
    object->mProperties.reserve(record.properties.size());
    for (const LytProperty& property : record.properties)
        object->mProperties.emplace_back(property.key, property.value);
    ApplyLytProperties(object);
    object->OnLoaded();
    objects.push_back(object);
    return object;
}

void DeleteImages()
{
    for (LytResource& entry : gLyt.resources) {
        delete entry.image;
        entry.image = nullptr;
        entry.users = 0;
    }
}

} // namespace

std::string LytImagePath(std::string_view path)
{
    const size_t dot = path.rfind('.');
    return std::string(dot == std::string_view::npos ? path : path.substr(0, dot));
}

bool LoadLytDirectory()
{
    LytSource source;
    if (!source.IsOpen())
        return false;
    LytTables read;
    std::vector<uint8_t> bytes;
    if (!source.Read(0, kHeaderSize, bytes))
        return false;
    for (size_t i = 0; i < 9; ++i)
        read.headerWords[i] = GetU32(bytes.data() + 4 * i);
    const uint32_t dirOffset = read.headerWords[3];
    const uint32_t dirCount = read.headerWords[4];

    if (!source.Read(dirOffset, uint64_t(dirCount) * kDirEntrySize, bytes))
        return false;
    read.directory.reserve(dirCount);
    for (uint32_t i = 0; i < dirCount; ++i) {
        const uint8_t* p = bytes.data() + size_t(i) * kDirEntrySize;
        read.directory.push_back({LytFieldText(p, kLytNameSize), GetU32(p + 24), GetU32(p + 28)});
    }
    if (!ReadSection(source, read.headerWords[5], read.headerWords[6], read.resources, ApplyResourceProperty))
        return false;
    if (!ReadSection(source, read.headerWords[7], read.headerWords[8], read.texts, ApplyTextProperty))
        return false;
    read.loaded = true;

    std::lock_guard<plat::RecursiveLock> hold(gLytLock);
    DeleteImages();
    gLyt = std::move(read);
    return true;
}

bool LoadLytItem(std::string_view itemName, sObjectVector& objects)
{
    LytDirEntry entry;
    {
        std::lock_guard<plat::RecursiveLock> hold(gLytLock);
        if (!gLyt.loaded)
            return false;
        const LytDirEntry* found = nullptr;
        for (const LytDirEntry& candidate : gLyt.directory) {
            if (candidate.name == itemName) {
                found = &candidate;
                break;
            }
        }
        if (found == nullptr)
            return false;
        entry = *found;
    }

    LytSource source;
    std::vector<uint8_t> bytes;
    if (!source.IsOpen() || !source.Read(entry.offset, entry.size, bytes))
        return false;
    std::vector<LytRecord> records;
    if (!ParseLytItem(bytes.data(), bytes.size(), records))
        return false;
    const LytRecord& root = records.front();

    if (root.type == 0) {
        // The settings item: one sMain of the root's properties; its name
        // stays empty and it is not told it was loaded.
        auto* settings = new sMain();
        settings->mType = 0;
        settings->mOwner = &objects;
        for (const LytProperty& property : root.properties)
            settings->mProperties.emplace_back(property.key, property.value);
        ApplyLytProperties(settings);
        objects.push_back(settings);
        return true;
    }
    if (root.type > 6)
        return false;  // a kind no object is made of: nothing to build

    // Records come in pre-order, so every parent is built before its
    // children and the vector gets the same order.
    std::vector<sObject*> built(records.size(), nullptr);
    for (size_t i = 0; i < records.size(); ++i) {
        const LytRecord& record = records[i];
        sObject* parent = record.parent >= 0 ? built[static_cast<size_t>(record.parent)] : nullptr;
        built[i] = BuildLytObject(objects, parent, record);
    }
    return true;
}

Zest::Image* GetLytImage(std::string_view key)
{
    std::string failedPath;
    {
        std::lock_guard<plat::RecursiveLock> hold(gLytLock);
        LytResource* entry = FindResource(key);
        if (entry == nullptr)
            return nullptr;
        Zest::Image* image = entry->image != nullptr ? entry->image : LoadEntryImage(*entry);
        if (image != nullptr) {
            entry->users += 1;
            return image;
        }
        failedPath = entry->path;
    }
    // Shown without the lock: a box with a window waits for the player.
    plat::ShowMessageBox("Not Found Item!", failedPath, plat::kMbOk);
    return nullptr;
}

void PreloadLytImages()
{
    // The lock is taken per entry, so the main thread's own requests (the
    // loading screen's pictures) wait for one image at most.
    for (size_t i = 0;; ++i) {
        std::string failure;
        {
            std::lock_guard<plat::RecursiveLock> hold(gLytLock);
            if (i >= gLyt.resources.size())
                break;
            LytResource& entry = gLyt.resources[i];
            if (entry.image != nullptr || !entry.preload || entry.path.empty())
                continue;
            if (LoadEntryImage(entry) == nullptr) {
                failure = entry.key + " - resource\n " + entry.path + " - not found";
                if (failure.size() > 255)
                    failure.resize(255);
            }
        }
        if (!failure.empty())
            plat::ShowMessageBox(failure, "Error", plat::kMbOk);
    }
}

void ReleaseLytImage(std::string_view key)
{
    std::lock_guard<plat::RecursiveLock> hold(gLytLock);
    LytResource* entry = FindResource(key);
    if (entry == nullptr || entry->image == nullptr)
        return;
    if (entry->users > 0)
        entry->users -= 1;
    // Preloaded images stay until the tables are cleared.
    if (entry->users == 0 && !entry->preload) {
        delete entry->image;
        entry->image = nullptr;
    }
}

void UnloadLytImages(sObjectVector& objects)
{
    for (sObject*& object : objects) {
        if (object == nullptr)
            continue;
        Zest::Image** slot = LytObjectImageSlot(object);
        if (slot != nullptr && *slot != nullptr) {
            ReleaseLytImage(LytImageKey(object));
            *slot = nullptr;
        }
        delete object;
        object = nullptr;
    }
}

std::string GetLytText(std::string_view key)
{
    std::lock_guard<plat::RecursiveLock> hold(gLytLock);
    for (const LytText& entry : gLyt.texts) {
        if (entry.key == key)
            return entry.text;
    }
    return std::string();
}

sObject* FindLytObject(std::string_view name, const sObjectVector& objects)
{
    for (sObject* object : objects) {
        if (object != nullptr && object->mName == name)
            return object;
    }
    return nullptr;
}

std::string GetLytProperty(std::string_view key, const sObject* object)
{
    if (object == nullptr)
        return std::string();
    for (const auto& [k, value] : object->mProperties) {
        if (k == key)
            return value;
    }
    return std::string();
}

void ClearLytTables()
{
    std::lock_guard<plat::RecursiveLock> hold(gLytLock);
    gLyt.loaded = false;
    for (uint32_t& word : gLyt.headerWords)
        word = 0;
    gLyt.directory.clear();
    gLyt.directory.shrink_to_fit();
    DeleteImages();
}

const std::vector<LytDirEntry>& LytDirectory()
{
    return gLyt.directory;
}

const std::vector<LytResource>& LytResources()
{
    return gLyt.resources;
}

const std::vector<LytText>& LytTexts()
{
    return gLyt.texts;
}

bool LytDirectoryLoaded()
{
    std::lock_guard<plat::RecursiveLock> hold(gLytLock);
    return gLyt.loaded;
}

void ResetLytGlobals()
{
    std::lock_guard<plat::RecursiveLock> hold(gLytLock);
    DeleteImages();
    gLyt = LytTables();
}

#include "world/level/LevelFile.h"

#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "base/DebugPrint.h"
#include "platform/files/Files.h"
#include "world/collision/CollisionFile.h"
#include "world/objects/Folder.h"
#include "world/objects/Instance.h"
#include "world/level/Layer.h"
#include "world/level/Level.h"
#include "world/objects/ObjectFactory.h"
#include "world/level/ObjectGrid.h"
#include "world/objects/PropertyStream.h"

namespace {

LevelProgressHandler gProgressHandler = nullptr;
int32_t gLastProgress = 0;

// A template read on its own: ids it does not take are skipped by their
// type code, as an object does for the ids that neither it nor its template
// takes, so that the next record is found.
class cTemplateRecords : public cTransfer {
public:
    explicit cTemplateRecords(cProto& proto) : mProto(proto) {}

    bool TransferProperty(int16_t id, bool reading, bool text, cPropertyStream& stream, uint8_t typeCode) override
    {
        if (mProto.TransferProperty(id, reading, text, stream, typeCode))
            return true;
        if (reading && !text && typeCode >= kPropInt32 && typeCode <= kPropString)
            SkipPropertyValue(typeCode, stream);
        return false;
    }

private:
    cProto& mProto;
};

// Reads the length at the position of a chunk (or of a layer chunk's part)
// that starts there, and gives its end. False when the length is below the
// chunk's fixed part or runs past the file.
bool ReadChunkEnd(cPropertyStream& stream, int32_t minimum, int32_t& end)
{
    const int32_t start = stream.mPosition;
    int32_t length = 0;
    if (!stream.ReadInt32(length) || length < minimum || length > stream.mCapacity - start)
        return false;
    end = start + length;
    return true;
}

// Whether count chunks of at least minimum bytes each could still follow.
bool CountFits(const cPropertyStream& stream, uint32_t count, int32_t minimum)
{
    return static_cast<int64_t>(count) * minimum <= static_cast<int64_t>(stream.mCapacity - stream.mPosition);
}

std::string Numbered(const char* what, uint32_t index, const char* problem)
{
    return std::string(what) + " " + std::to_string(index) + ": " + problem;
}

} // namespace

void SetLevelProgressHandler(LevelProgressHandler handler)
{
    gProgressHandler = handler;
}

void ReportLevelProgress(int32_t percent)
{
    if (gProgressHandler == nullptr || percent == gLastProgress)
        return;
    gLastProgress = percent;
    gProgressHandler(percent);
}

void ResetLevelFileGlobals()
{
    gProgressHandler = nullptr;
    gLastProgress = 0;
}

void LinkFolders(cLevel& level)
{
    cPtrArray<cInstance>& objects = level.mObjects;
    for (uint32_t k = 0; k < objects.count; ++k) {
        cInstance* object = objects.items[k];
        if (object == nullptr)
            continue;
        const uint32_t parent = object->mParentIndex;
        if (parent == 0 || parent > objects.count || objects.items[parent - 1] == nullptr)
            continue;
        // AddChild refuses a folder that would become its own ancestor, so
        // walks up the parents always end.
        if (cFolder* folder = objects.items[parent - 1]->AsFolder())
            folder->AddChild(object);
    }
}

bool cLevel::Load(std::string_view path)
{
    Reset();
    mLoadError.clear();

    std::vector<uint8_t> file;
    bool loaded = false;
    if (!plat::ReadWholeFile(path, file)) {
        mLoadError = "cannot be read";
    } else if (file.size() < static_cast<size_t>(kLevelMagicSize) + 1 ||
               std::memcmp(file.data(), kLevelMagic, kLevelMagicSize) != 0) {
        mLoadError = "is not a level file (no \"MAP_V3.0\")";
    } else if (file.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        mLoadError = "is too large";
    } else {
        int32_t body = kLevelMagicSize + 1;
        const uint8_t version = file[kLevelMagicSize];
        if (version > kLevelVersionWithoutSettings) {
            if (file.size() < static_cast<size_t>(body + kLevelSettingsSize)) {
                mLoadError = "ends inside its settings";
            } else {
                mSettings = ParseLevelSettings(file.data() + body);
                body += kLevelSettingsSize;
            }
        }
        if (mLoadError.empty()) {
            cPropertyStream stream(file.data(), static_cast<int32_t>(file.size()));
            stream.mPosition = body;
            loaded = ReadMap(stream);
        }
    }
    if (!loaded) {
        // Nothing of a damaged file is kept: the level is as empty as one
        // whose file is missing.
        const std::string why = mLoadError;
        Reset();
        mLoadError = why;
        Zest::DebugPrintf("level %.*s: %s\n", static_cast<int>(path.size()), path.data(), why.c_str());
        LoadCollisionGrid(path, mCollisionGrid, mWidth, mHeight);
    } else {
        // A level whose lines were refused would let every unit fall
        // through its floor for ever; a missing file is no fault (it is
        // written empty, as test mode expects), so only the map's own lines
        // in a damaged file, or a map too large for any line, refuse it.
        const CollisionFileResult lines = LoadCollisionGrid(path, mCollisionGrid, mWidth, mHeight);
        if (const char* problem = CollisionFileProblem(lines)) {
            const std::string why =
                lines == CollisionFileResult::BadMapSize
                    ? "its map size " + std::to_string(mWidth) + " x " + std::to_string(mHeight) +
                          " is negative or too large"
                    : "its collision file " + CollisionFilePath(path) + " " + problem;
            Reset();
            mLoadError = why;
            mCollisionGrid.Setup(mWidth, mHeight);
            Zest::DebugPrintf("level %.*s: %s\n", static_cast<int>(path.size()), path.data(), why.c_str());
            loaded = false;
        }
    }

    BuildObjectGrids(*this);
    return loaded;
}

bool cLevel::ReadMap(cPropertyStream& stream)
{
    auto fail = [this](std::string why) {
        mLoadError = std::move(why);
        return false;
    };

    // Header block and map size.
    if (!stream.ReadBytes(mHeaderBlock, kLevelHeaderBlockSize) || !stream.ReadInt32(mWidth) ||
        !stream.ReadInt32(mHeight))
        return fail("ends inside its header");

    // Templates.
    uint16_t templateCount = 0;
    if (!stream.ReadUInt16(templateCount) || !CountFits(stream, templateCount, kTemplateChunkMin))
        return fail("announces more templates than it holds");
    mTemplates.reserve(templateCount);
    for (uint32_t i = 0; i < templateCount; ++i) {
        int32_t end = 0;
        uint16_t type = 0;
        if (!ReadChunkEnd(stream, kTemplateChunkMin, end) || !stream.ReadUInt16(type))
            return fail(Numbered("template", i, "its length does not fit the file"));
        mTemplates.emplace_back(kPlainObjectType);
        cProto& proto = mTemplates.back();
        proto.mType = type;
        cTemplateRecords records(proto);
        ReadPropertyList(end, stream, &records);
        stream.mPosition = end;
        proto.ReadHook(0);
        ReportLevelProgress(static_cast<int32_t>(10 + (30 * i) / templateCount));
    }

    // Objects: the others and the plain ones, mixed.
    uint16_t otherCount = 0;
    uint16_t plainCount = 0;
    if (!stream.ReadUInt16(otherCount) || !stream.ReadUInt16(plainCount))
        return fail("ends before its object counts");
    const uint32_t total = uint32_t(otherCount) + plainCount;
    if (!CountFits(stream, total, kObjectChunkMin))
        return fail("announces more objects than it holds");
    PtrArrayReserve(mObjects, total + 1000, 0);
    mPlainObjects.reset(plainCount > 0 ? new cInstance[plainCount] : nullptr);
    mPlainCount = plainCount;
    uint32_t plainUsed = 0;
    for (uint32_t k = 0; k < total; ++k) {
        int32_t end = 0;
        uint16_t templateIndex = 0;
        if (!ReadChunkEnd(stream, kObjectChunkMin, end) || !stream.ReadUInt16(templateIndex))
            return fail(Numbered("object", k, "its length does not fit the file"));
        if (templateIndex >= mTemplates.size())
            return fail(Numbered("object", k, "names a template the file does not have"));
        cProto& proto = mTemplates[templateIndex];
        // A layer read as an object would take objects into a layer the
        // level does not draw, prune or release in order.
        if (proto.mType == kLayerType)
            return fail(Numbered("object", k, "is a layer among the objects"));
        cInstance* object = nullptr;
        if (proto.mType == kPlainObjectType) {
            if (plainUsed >= mPlainCount)
                return fail(Numbered("object", k, "is one plain object more than announced"));
            object = &mPlainObjects[plainUsed++];
        } else {
            object = CreateObjectByType(proto.mType);
        }
        PtrArrayPush(mObjects, object);  // the level owns it from here on
        object->Attach(this, &proto);
        // Nothing an object reads may leave its chunk.
        stream.mReadEnd = end;
        const bool fixed = object->Read(stream);
        stream.mReadEnd = -1;
        if (!fixed)
            return fail(Numbered("object", k, "its fixed block does not fit its chunk"));
        ReadPropertyList(end, stream, object);
        stream.mPosition = end;
        object->ResolveResources(0);
        ReportLevelProgress(static_cast<int32_t>(40 + (30 * k) / total));
    }

    // Layers.
    uint16_t layerCount = 0;
    if (!stream.ReadUInt16(layerCount) ||
        !CountFits(stream, layerCount, kLayerTemplatePartMin + kLayerObjectPartMin))
        return fail("announces more layers than it holds");
    PtrArrayReserve(mLayers, layerCount, 0);
    for (uint32_t j = 0; j < layerCount; ++j) {
        int32_t templateEnd = 0;
        int16_t type = 0;
        if (!ReadChunkEnd(stream, kLayerTemplatePartMin, templateEnd) || !stream.ReadInt16(type))
            return fail(Numbered("layer", j, "its template part does not fit the file"));
        cProto proto(kPlainObjectType);
        proto.mType = static_cast<uint16_t>(type);
        cTemplateRecords records(proto);
        ReadPropertyList(templateEnd, stream, &records);
        stream.mPosition = templateEnd;
        proto.ReadHook(0);

        auto* layer = new cLayer();
        PtrArrayPush(mLayers, layer);
        layer->Attach(this, &proto);
        int32_t end = 0;
        uint16_t skipped = 0;
        if (!ReadChunkEnd(stream, kLayerObjectPartMin, end) || !stream.ReadUInt16(skipped))
            return fail(Numbered("layer", j, "its object part does not fit the file"));
        stream.mReadEnd = end;
        const bool fixed = layer->Read(stream);
        stream.mReadEnd = -1;
        if (!fixed)
            return fail(Numbered("layer", j, "its name or members run past its end"));
        ReadPropertyList(end, stream, layer);
        stream.mPosition = end;
        layer->ResolveResources(0);
        layer->mIndex = static_cast<uint8_t>(j);
        layer->Init();
    }

    LinkFolders(*this);
    for (uint32_t k = 0; k < mObjects.count; ++k) {
        if (mObjects.items[k] != nullptr)
            mObjects.items[k]->Init();
        ReportLevelProgress(static_cast<int32_t>(70 + (20 * k) / mObjects.count));
    }
    return true;
}

// "data\resources.lyt" is outside data: modders edit it and tools write it.
// Whatever the bytes, the directory and both sections load whole or not at
// all; every item either builds whole, in pre-order with every parent
// before its children and inside the same vector, or fails and leaves the
// vector as it was; and lookups, preloading and releasing the built
// objects never read or write out of bounds.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz/FuzzTempFile.h"
#include "game/ui/LytFile.h"
#include "game/ui/LytRecord.h"
#include "platform/Backend.h"
#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"

namespace {

// A missing image shows a box: headless, so it never waits.
void UseHeadlessBoxes()
{
    static const bool headless = (plat::SetBackend(&plat::kHeadlessBackend), true);
    (void)headless;
}

size_t IndexOf(const sObjectVector& objects, const sObject* object, size_t before)
{
    for (size_t i = 0; i < before; ++i) {
        if (objects[i] == object)
            return i;
    }
    return before;
}

void CheckItem(const std::string& name)
{
    sObjectVector objects;
    objects.push_back(nullptr);  // a slot of the caller's own that must stay as it was
    const bool built = LoadLytItem(name, objects);
    if (!built && objects.size() != 1)
        std::abort();
    if (objects[0] != nullptr)
        std::abort();
    for (size_t i = 1; i < objects.size(); ++i) {
        sObject* object = objects[i];
        if (object == nullptr || object->mOwner != &objects)
            std::abort();
        if (object->mType < 0 || object->mType > 6)
            std::abort();
        // The item's root is the only object without a parent, and every
        // parent comes before its children.
        if ((i == 1) != (object->mParent == nullptr))
            std::abort();
        if (object->mParent != nullptr && IndexOf(objects, object->mParent, i) == i)
            std::abort();
        if (FindLytObject(object->mName, objects) == nullptr)
            std::abort();
        GetLytProperty("_keyImg", object);
    }
    UnloadLytImages(objects);
    for (size_t i = 1; i < objects.size(); ++i) {
        if (objects[i] != nullptr)
            std::abort();
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    UseHeadlessBoxes();
    plat::SetMessageBoxQuiet(true);
    // The reader opens "data\resources.lyt" of the working folder.
    const fuzzutil::InFolder inFolder;
    if (!plat::DirectoryExists("data") && !plat::CreateDirectory("data"))
        std::abort();
    fuzzutil::WriteInput("data/resources.lyt", data, size);
    plat::ClearResolverCache();

    // The record walk on its own, over the whole input as one item.
    std::vector<LytRecord> records;
    if (ParseLytItem(data, size, records)) {
        if (records.empty() || records[0].parent != -1)
            std::abort();
        for (size_t i = 1; i < records.size(); ++i) {
            if (records[i].parent < 0 || static_cast<size_t>(records[i].parent) >= i)
                std::abort();
        }
    } else if (!records.empty()) {
        std::abort();
    }

    ResetLytGlobals();
    const bool loaded = LoadLytDirectory();
    if (loaded != LytDirectoryLoaded())
        std::abort();
    if (!loaded && (!LytDirectory().empty() || !LytResources().empty() || !LytTexts().empty()))
        std::abort();

    std::vector<std::string> names;
    for (const LytDirEntry& entry : LytDirectory())
        names.push_back(entry.name);
    // Only the first items: a directory may hold thousands of entries.
    for (size_t i = 0; i < names.size() && i < 64; ++i)
        CheckItem(names[i]);
    for (const LytText& entry : LytTexts())
        GetLytText(entry.key);
    PreloadLytImages();
    for (size_t i = 0; i < LytResources().size() && i < 64; ++i)
        ReleaseLytImage(LytResources()[i].key);
    ClearLytTables();
    sObjectVector none;
    if (LoadLytItem("Trellis", none))  // no directory after clearing
        std::abort();
    ResetLytGlobals();
    return 0;
}

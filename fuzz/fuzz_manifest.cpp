// The resource manifest is outside data. Reading it must end in success or
// in one recorded error text, and whatever it declared must be safe to look
// up, count and drop.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzTempFile.h"
#include "media/resources/ResourceManager.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzutil::WriteInput("fuzz_data.xml", data, size);
    Zest::ResourceManager manager(nullptr);
    bool ok = manager.ParseManifestFile(path);
    if (ok == manager.HadError() || (!ok && manager.GetErrorText().empty()))
        std::abort();
    if (manager.mXMLParser != nullptr)
        std::abort();

    for (auto* map : {&manager.mImageMap, &manager.mSoundMap, &manager.mFontMap}) {
        for (const auto& [id, res] : *map) {
            if (res->mId != id || res->mPath.empty())
                std::abort();
            try {
                if (map == &manager.mImageMap)
                    manager.GetImageOrThrow(id);
                else if (map == &manager.mSoundMap)
                    manager.GetSoundOrThrow(id);
                else
                    manager.GetFontOrThrow(id);
                std::abort();  // nothing was loaded
            } catch (const Zest::ResourceManagerException&) {
            }
        }
    }
    for (const auto& [group, list] : manager.mResGroupMap) {
        manager.CountGroupSounds(group);
        for (const auto* res : list) {
            if (res->mType == Zest::ResourceManager::ResType_Image) {
                const auto* image = static_cast<const Zest::ResourceManager::ImageRes*>(res);
                if (image->mRows < 1 || image->mCols < 1)
                    std::abort();
            }
        }
        manager.DeleteResources(group);
    }
    manager.DeleteResources("");
    return 0;
}

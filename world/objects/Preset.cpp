/*
 * Looks presets up by name with a linear scan that skips null entries, and frees them by deleting
 * each one before emptying the list.
 */
#include "world/objects/Preset.h"

void cPreset::Load(const char* name, const char*)
{
    mName = name != nullptr ? name : "";
}

cPreset* FindPreset(const cPresetList& list, const char* name)
{
    if (name == nullptr)
        return nullptr;
    for (cPreset* preset : list) {
        if (preset != nullptr && preset->mName == name)
            return preset;
    }
    return nullptr;
}

void ClearPresets(cPresetList& list)
{
    for (cPreset* preset : list)
        delete preset;
    list.clear();
}

#pragma once
// Named tuning read once from an .ini file and shared by every unit of one
// kind (an enemy kind, a jumpad, a checkpoint ...). The level context keeps
// the presets of the running level in its list, finds them by name and
// deletes them all when the next level is created, after the level whose
// units point at them is gone.
#include <string>
#include <vector>

class cPreset {
public:
    cPreset() = default;
    virtual ~cPreset() = default;
    cPreset(const cPreset&) = delete;
    cPreset& operator=(const cPreset&) = delete;

    // Stores the name; the path is for derived presets, which call this
    // first and then read their keys from the file.
    virtual void Load(const char* name, const char* iniPath);

    std::string mName;
};

// The list owns its presets.
using cPresetList = std::vector<cPreset*>;

// The first preset whose name equals name byte for byte (case and trailing
// blanks count), or null. A null name finds nothing.
cPreset* FindPreset(const cPresetList& list, const char* name);

// Deletes every preset of the list and empties it; every pointer to one of
// them is invalid afterwards.
void ClearPresets(cPresetList& list);

// The way every unit kind gets its preset: the one of that name from the
// list, or a new T loaded from iniPath and appended to the list. The unit
// keeps the pointer and never deletes it. A preset of that name but of
// another kind answers null rather than being taken for a T.
template <class T>
T* FindOrLoadPreset(cPresetList& list, const char* name, const char* iniPath)
{
    if (cPreset* found = FindPreset(list, name))
        return dynamic_cast<T*>(found);
    T* preset = new T();
    preset->Load(name != nullptr ? name : "", iniPath);
    list.push_back(preset);
    return preset;
}

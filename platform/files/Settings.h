#pragma once
// The settings store that stands in for the registry under the current user.
// Keys are backslash paths ("SOFTWARE\\Cat Game\\Test3D") compared without
// regard to case; values are typed with the registry's numbering, which the
// demo files store.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

enum RegType : uint32_t {
    kRegString = 1,  // REG_SZ
    kRegBinary = 3,  // REG_BINARY
    kRegDword = 4,   // REG_DWORD
};

struct RegValue {
    uint32_t type = kRegBinary;
    std::vector<uint8_t> data;
};

class SettingsStore {
public:
    virtual ~SettingsStore() = default;
    virtual bool KeyExists(std::string_view key) = 0;
    // Creates the key and its parents; true when it exists afterwards.
    virtual bool CreateKey(std::string_view key) = 0;
    // False when the key or the value is missing.
    virtual bool ReadValue(std::string_view key, std::string_view name, RegValue& out) = 0;
    // False when the key is missing (callers create it first, as the registry
    // wants) or the store could not be saved.
    virtual bool WriteValue(std::string_view key, std::string_view name, const RegValue& value) = 0;
    virtual bool DeleteValue(std::string_view key, std::string_view name) = 0;
    // Deletes a key with its values and sub keys.
    virtual bool DeleteKey(std::string_view key) = 0;
};

// Keeps everything in memory; what tests use.
class MemorySettingsStore : public SettingsStore {
public:
    bool KeyExists(std::string_view key) override;
    bool CreateKey(std::string_view key) override;
    bool ReadValue(std::string_view key, std::string_view name, RegValue& out) override;
    bool WriteValue(std::string_view key, std::string_view name, const RegValue& value) override;
    bool DeleteValue(std::string_view key, std::string_view name) override;
    bool DeleteKey(std::string_view key) override;

    // Text form of the whole store (the file format of FileSettingsStore).
    std::string Serialize() const;
    // Replaces the contents from text; false (and contents unchanged) with a
    // clear message in error when the text is malformed.
    bool Parse(std::string_view text, std::string* error = nullptr);

protected:
    struct Key {
        std::string name;  // as first written
        std::map<std::string, std::pair<std::string, RegValue>> values;  // by lower-case name
    };
    std::map<std::string, Key> mKeys;  // by lower-case path
};

// A text file (under $XDG_CONFIG_HOME by default), loaded at open and written
// in full after every change through a temporary file and rename.
class FileSettingsStore : public MemorySettingsStore {
public:
    explicit FileSettingsStore(std::string path);
    // False when the file exists but is malformed or unreadable; the store
    // then starts empty and the bad file is left alone until the next write
    // moves it aside to "<path>.bad" (earlier ones kept, see MoveAside).
    bool Load(std::string* error = nullptr);
    const std::string& Path() const { return mPath; }

    bool CreateKey(std::string_view key) override;
    bool WriteValue(std::string_view key, std::string_view name, const RegValue& value) override;
    bool DeleteValue(std::string_view key, std::string_view name) override;
    bool DeleteKey(std::string_view key) override;

private:
    bool Save();
    std::string mPath;
    bool mLoadFailed = false;
};

// The process-wide store. Until one is set, a FileSettingsStore on
// DefaultSettingsPath() is opened on first use.
SettingsStore& GetSettingsStore();
void SetSettingsStore(std::unique_ptr<SettingsStore> store);
// "$XDG_CONFIG_HOME/catgame/registry.txt" (XDG_CONFIG_HOME defaults to ~/.config).
std::string DefaultSettingsPath();

} // namespace plat

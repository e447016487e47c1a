#pragma once
// Object description files (".ini") written as text for tests and sample
// data, in the one form the game's INI reader takes: "[section]" lines and
// "key=value" lines, no blank before "=", and no key with an empty value (the
// reader would take the next line as its value), so such keys are left out.
#include <cstdint>
#include <string>
#include <vector>

namespace fixtures {

class IniWriter {
public:
    // Starts a section; keys go to the latest one.
    IniWriter& Section(const std::string& name);
    // A key with an empty value is not written.
    IniWriter& Key(const std::string& key, const std::string& value);
    IniWriter& Key(const std::string& key, int32_t value);
    // The shortest text that reads back as the same float.
    IniWriter& Key(const std::string& key, float value);

    std::string Text() const { return mText; }
    // Writes the text to a game path (backslashes become slashes), making the
    // folders on the way. False when it cannot be written.
    bool Write(const std::string& gamePath) const;

private:
    std::string mText;
};

// Writes bytes to a game path relative to the current folder (backslashes
// become slashes), making the folders on the way; the path resolver then
// forgets its folder listings, so the game sees the file.
bool WriteGameFile(const std::string& gamePath, const std::vector<uint8_t>& bytes);

} // namespace fixtures

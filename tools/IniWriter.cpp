/*
 * Collects INI text in memory through chained calls and writes it out as a file the game can find.
 * The number overloads of Key format their value and pass it to the string overload, so the rule
 * on empty values sits in one place. WriteGameFile takes plain bytes and serves other file kinds
 * as well.
 */
#include "tools/IniWriter.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "platform/files/Files.h"

namespace fixtures {

IniWriter& IniWriter::Section(const std::string& name)
{
    mText += "[" + name + "]\n";
    return *this;
}

IniWriter& IniWriter::Key(const std::string& key, const std::string& value)
{
    if (!value.empty())
        mText += key + "=" + value + "\n";
    return *this;
}

IniWriter& IniWriter::Key(const std::string& key, int32_t value)
{
    return Key(key, std::to_string(value));
}

IniWriter& IniWriter::Key(const std::string& key, float value)
{
    char text[32];
    // Nine significant digits restore any finite 32-bit float, so the loop ends with an exact text
    // at the latest there. 1.5f fails as "2" with one digit and stops at "1.5"; 0.1f stops at
    // "0.1".
    for (int digits = 1; digits <= 9; ++digits) {
        std::snprintf(text, sizeof(text), "%.*g", digits, static_cast<double>(value));
        if (std::strtof(text, nullptr) == value)
            break;
    }
    return Key(key, std::string(text));
}

bool IniWriter::Write(const std::string& gamePath) const
{
    return WriteGameFile(gamePath, std::vector<uint8_t>(mText.begin(), mText.end()));
}

bool WriteGameFile(const std::string& gamePath, const std::vector<uint8_t>& bytes)
{
    std::string path = gamePath;
    for (char& c : path) {
        if (c == '\\')
            c = '/';
    }
    const std::filesystem::path target(path);
    std::error_code error;
    // The error code keeps this call from throwing on a file system error; a missing folder then
    // shows up as a failed open below.
    if (target.has_parent_path())
        std::filesystem::create_directories(target.parent_path(), error);
    bool written = false;
    {
        // The inner scope closes the file before the folder listings are dropped.
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        if (out) {
            out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
            written = static_cast<bool>(out);
        }
    }
    // The game finds files through cached folder listings.
    plat::ClearResolverCache();
    return written;
}

} // namespace fixtures

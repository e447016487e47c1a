// Archive writer: header, entry table, end record and contents, then every
// byte XORed with the program's scramble byte.
#include "tools/PakWriter.h"

#include <climits>

#include "media/archive/PakInterface.h"
#include "platform/files/Files.h"

namespace paktools {

namespace {

void PutLe32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

bool CollectUnder(const std::string& folder, const std::string& prefix, std::vector<PakSource>& out)
{
    std::vector<plat::DirEntry> entries;
    if (!plat::FindFiles(folder + "/*", entries))
        return false;
    for (const plat::DirEntry& entry : entries) {
        std::string path = folder + "/" + entry.name;
        std::string name = prefix.empty() ? entry.name : prefix + "\\" + entry.name;
        if (entry.isSymlink)
            continue;  // never follow links out of the tree
        if (entry.isDirectory) {
            if (!CollectUnder(path, name, out))
                return false;
            continue;
        }
        PakSource source;
        source.name = name;
        if (!plat::ReadWholeFile(path, source.data))
            return false;
        constexpr uint64_t kSecondsFrom1601To1970 = 11644473600;
        // A time before 1970 keeps fileTime at 0, since a negative count would wrap when cast to
        // unsigned. One second after 1970 gives 11644473601 * 10000000 = 116444736010000000.
        if (entry.modified.seconds >= 0)
            source.fileTime = (uint64_t(entry.modified.seconds) + kSecondsFrom1601To1970) * 10000000 +
                              entry.modified.nanoseconds / 100;
        out.push_back(std::move(source));
    }
    return true;
}

} // namespace

void Scramble(std::vector<uint8_t>& bytes)
{
    for (uint8_t& b : bytes)
        b ^= kPakScrambleByte;
}

bool BuildPak(const std::vector<PakSource>& files, std::vector<uint8_t>& out)
{
    out.clear();
    uint64_t total = 9;  // header and end record
    for (const PakSource& file : files) {
        if (file.name.size() > 255)
            return false;
        // Flag and name length take 1 byte each, size 4 and time 8, making 14. A lone "readme.txt"
        // holding 5 bytes gives 9 + 14 + 10 + 5 = 38.
        total += 14 + file.name.size() + file.data.size();
    }
    // Checked before anything is written, so out is still empty on failure; it also keeps each
    // size within its 32-bit field.
    if (total > uint64_t(INT32_MAX))
        return false;
    out.reserve(size_t(total));
    PutLe32(out, kPakMagic);
    PutLe32(out, kPakVersion);
    for (const PakSource& file : files) {
        out.push_back(0);
        out.push_back(uint8_t(file.name.size()));
        out.insert(out.end(), file.name.begin(), file.name.end());
        PutLe32(out, uint32_t(file.data.size()));
        PutLe32(out, uint32_t(file.fileTime));
        PutLe32(out, uint32_t(file.fileTime >> 32));
    }
    out.push_back(kPakEndRecordFlag);
    // No offset is stored, so the contents must follow in the order of the entries: a file's
    // position comes from the sizes before it.
    for (const PakSource& file : files)
        out.insert(out.end(), file.data.begin(), file.data.end());
    Scramble(out);
    return true;
}

bool WritePak(std::string_view path, const std::vector<PakSource>& files)
{
    std::vector<uint8_t> bytes;
    // A failed build stops here and leaves a file already at path untouched.
    return BuildPak(files, bytes) && plat::WriteFileAtomic(path, bytes.data(), bytes.size());
}

bool CollectFolder(std::string_view folder, std::vector<PakSource>& out)
{
    out.clear();
    std::string root(folder);
    // Stops at one character so that "/" survives.
    while (root.size() > 1 && (root.back() == '/' || root.back() == '\\'))
        root.pop_back();
    return CollectUnder(root, "", out);
}

} // namespace paktools

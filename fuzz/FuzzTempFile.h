#pragma once
// The readers under test take file names, so each input is written to a
// file in a folder of this process's own, made once and reused.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include <unistd.h>

#include "platform/files/Files.h"

namespace fuzzutil {

// Removed again, with what the inputs left in it, when the process ends.
class Folder {
public:
    Folder()
    {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && tmp[0] == '/' ? tmp : "/tmp") + "/zest-fuzz-XXXXXX";
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        if (!mkdtemp(name.data()))
            std::abort();
        mPath = name.data();
    }
    ~Folder() { plat::RemoveTree(mPath); }
    const std::string& Path() const { return mPath; }

private:
    std::string mPath;
};

inline const std::string& TempFolder()
{
    static const Folder folder;
    return folder.Path();
}

// For readers that open their file from the working folder: the input runs
// in the temporary folder, and the folder the run started in (where the
// fuzzer reads its corpus, keeps what it finds and writes its crash files,
// often named relative to it) is the working folder again afterwards.
class InFolder {
public:
    InFolder() : mOld(plat::GetCurrentDirectory())
    {
        if (mOld.empty() || !plat::SetCurrentDirectory(TempFolder()))
            std::abort();
    }
    ~InFolder()
    {
        if (!plat::SetCurrentDirectory(mOld))
            std::abort();
    }
    InFolder(const InFolder&) = delete;
    InFolder& operator=(const InFolder&) = delete;

private:
    std::string mOld;
};

// Writes the bytes to name in the temporary folder and returns its path.
inline std::string WriteInput(const std::string& name, const uint8_t* data, size_t size)
{
    std::string path = TempFolder() + "/" + name;
    FILE* file = plat::OpenFile(path, "wb");
    if (!file)
        std::abort();
    if (size > 0 && std::fwrite(data, 1, size, file) != size)
        std::abort();
    std::fclose(file);
    return path;
}

// Stops the run unless the file at path holds exactly the input's bytes.
inline void CheckHolds(const std::string& path, const uint8_t* data, size_t size)
{
    std::vector<uint8_t> bytes;
    if (!plat::ReadWholeFile(path, bytes) || bytes.size() != size || (size > 0 && std::memcmp(bytes.data(), data, size) != 0))
        std::abort();
}

} // namespace fuzzutil

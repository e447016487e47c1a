#pragma once
// A whole file mapped read-only into memory. The archive layer reads its
// archives through one of these, so a mounted archive costs no copy and its
// bytes stay valid until the mapping is closed.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

class MappedFile {
public:
    MappedFile() = default;
    ~MappedFile();
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    // Opens the file through the path resolver and maps all of it. False for
    // a missing file, a folder, an empty file (there is nothing to map) or a
    // failed mapping; an open mapping is closed first.
    bool Open(std::string_view path);
    void Close();

    bool IsOpen() const { return mData != nullptr; }
    const uint8_t* Data() const { return mData; }
    size_t Size() const { return mSize; }

private:
    const uint8_t* mData = nullptr;
    size_t mSize = 0;
};

} // namespace plat

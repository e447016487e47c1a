// Read-only file mapping with mmap. The descriptor is closed right after
// mapping: the mapping keeps the file's pages reachable on its own.
#include "platform/files/MappedFile.h"

#include <cerrno>
#include <string>

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/Files.h"

namespace plat {

MappedFile::~MappedFile() { Close(); }

bool MappedFile::Open(std::string_view path)
{
    Close();
    if (path.empty())
        return false;
    std::string resolved = ResolvePath(path);
    int fd = open(resolved.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            ReportMissingFile(path);
        return false;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return false;
    }
    size_t size = size_t(st.st_size);
    void* view = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (view == MAP_FAILED)
        return false;
    mData = static_cast<const uint8_t*>(view);
    mSize = size;
    return true;
}

void MappedFile::Close()
{
    if (mData)
        munmap(const_cast<uint8_t*>(mData), mSize);
    mData = nullptr;
    mSize = 0;
}

} // namespace plat

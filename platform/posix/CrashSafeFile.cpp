/*
 * Replaces a file in one step: data goes to a temporary file, which Commit renames over the
 * target, so an interrupted save leaves the old content in place.
 */
#include "platform/files/CrashSafeFile.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace plat {

CrashSafeFile::~CrashSafeFile()
{
    if (mFd >= 0) {
        close(mFd);
        unlink(mTemp);
    }
}

bool CrashSafeFile::Open(const char* tempPath, const char* targetPath)
{
    if (mFd >= 0 || tempPath == nullptr || targetPath == nullptr || tempPath[0] == '\0' || targetPath[0] == '\0')
        return false;
    mTemp = tempPath;
    mTarget = targetPath;
    mFailed = false;
    mFd = open(tempPath, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return mFd >= 0;
}

bool CrashSafeFile::Write(const void* data, size_t size)
{
    if (mFd < 0 || mFailed)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    // One write may take only part: 60 of 100 bytes leaves 40 for the next round.
    while (size > 0) {
        ssize_t n = write(mFd, bytes, size);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            // Sticky, so a file with a gap is refused by Commit.
            mFailed = true;
            return false;
        }
        bytes += n;
        size -= static_cast<size_t>(n);
    }
    return true;
}

bool CrashSafeFile::Commit()
{
    if (mFd < 0)
        return false;
    // Flushed before the rename, or a power cut could leave the target name on missing data.
    bool ok = !mFailed && fsync(mFd) == 0;
    ok = (close(mFd) == 0) && ok;
    mFd = -1;
    // Fails across file systems, leaving the target as it was.
    ok = ok && rename(mTemp, mTarget) == 0;
    if (!ok)
        unlink(mTemp);
    return ok;
}

bool RemoveFileNow(const char* path)
{
    return path != nullptr && path[0] != '\0' && unlink(path) == 0;
}

} // namespace plat

#pragma once
// Writing a file from inside a fault handler, where the heap and most of the
// C library may be in a broken state: only open, write, fsync, close, rename
// and unlink are used, on names prepared in advance. The file is written
// under a temporary name and renamed over the target, so a second fault
// midway never leaves a half-written file where the whole one should be.
#include <cstddef>

namespace plat {

class CrashSafeFile {
public:
    CrashSafeFile() = default;
    ~CrashSafeFile();
    CrashSafeFile(const CrashSafeFile&) = delete;
    CrashSafeFile& operator=(const CrashSafeFile&) = delete;

    // Both names must stay valid until Commit or the destructor. False when
    // the temporary file cannot be made.
    bool Open(const char* tempPath, const char* targetPath);
    // False once any write has failed; later writes then do nothing.
    bool Write(const void* data, size_t size);
    // Flushes, closes and renames; false when anything failed (the temporary
    // file is then removed and the target left as it was).
    bool Commit();

private:
    int mFd = -1;
    bool mFailed = false;
    const char* mTemp = nullptr;
    const char* mTarget = nullptr;
};

// Removes a file by a name prepared in advance; false when it could not be.
bool RemoveFileNow(const char* path);

} // namespace plat

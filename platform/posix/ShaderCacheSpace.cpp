/*
 * Turns Mesa's shader cache off for this process when the disk that would hold it is nearly full.
 * The cache folder is worked out from environment variables, a function passed in by the caller
 * measures the free space there, and the result is compared with a fixed minimum. The switch is
 * itself an environment variable, so it has to be set before Mesa reads it.
 */
#include "platform/gl/ShaderCacheSpace.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include <sys/statvfs.h>

namespace plat {

namespace {

bool Set(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr && value[0] != '\0';
}

} // namespace

std::string ShaderCacheFolder()
{
    if (Set("MESA_SHADER_CACHE_DIR"))
        return std::getenv("MESA_SHADER_CACHE_DIR");
    if (Set("XDG_CACHE_HOME"))
        return std::getenv("XDG_CACHE_HOME");
    if (Set("HOME"))
        return std::string(std::getenv("HOME")) + "/.cache";
    return std::string();
}

bool FreeBytesAt(const std::string& folder, uint64_t& bytes)
{
    // The cache's folder may not exist yet; its disk is its parent's.
    std::string path = folder;
    // Climbs one parent at a time until a folder exists: with /home/u/.cache missing, /home/u is
    // asked next. A relative name without a slash has no parent to try and fails.
    while (!path.empty()) {
        struct statvfs disk {};
        if (statvfs(path.c_str(), &disk) == 0) {
            bytes = static_cast<uint64_t>(disk.f_bavail) * static_cast<uint64_t>(disk.f_frsize);
            return true;
        }
        if (errno != ENOENT && errno != ENOTDIR)
            return false;
        const size_t slash = path.find_last_of('/');
        if (slash == std::string::npos)
            return false;
        path = slash == 0 ? std::string("/") : path.substr(0, slash);
        if (path == "/" && statvfs("/", &disk) == 0) {
            bytes = static_cast<uint64_t>(disk.f_bavail) * static_cast<uint64_t>(disk.f_frsize);
            return true;
        }
    }
    return false;
}

bool TurnShaderCacheOffOnAFullDisk(bool (*freeBytes)(const std::string&, uint64_t&))
{
    if (Set("MESA_SHADER_CACHE_DISABLE"))
        return false;
    const std::string folder = ShaderCacheFolder();
    uint64_t bytes = 0;
    // Free space that can't be measured counts as enough: the cache stays on.
    if (folder.empty() || freeBytes == nullptr || !freeBytes(folder, bytes) || bytes >= kShaderCacheLeastFree)
        return false;
    setenv("MESA_SHADER_CACHE_DISABLE", "true", 1);
    std::fprintf(stderr, "the shader cache's disk (%s) has %llu KB free: the cache is off for this run\n",
                 folder.c_str(), static_cast<unsigned long long>(bytes / 1024));
    return true;
}

} // namespace plat

// The path resolver and file operations on a POSIX file system.
//
// Game data names come from Windows, where case does not matter. Each
// component is matched against the real directory listing; the listings are
// cached by absolute directory so that resolving hundreds of data files costs
// one directory read per folder, and so that a change of the current
// directory cannot make a cached listing answer for the wrong folder.
#include "platform/files/Files.h"

#include "base/AsciiCase.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <mutex>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

// The real names of one folder, grouped by their lower-case form; several
// names differing only in case are kept sorted so the choice is stable.
using Listing = std::map<std::string, std::vector<std::string>>;

std::mutex gCacheMutex;
std::map<std::string, Listing> gCache;  // by absolute directory

std::string JoinPath(const std::string& dir, std::string_view name)
{
    std::string out = dir;
    if (out.empty() || out.back() != '/')
        out += '/';
    out += name;
    return out;
}

std::string ParentOf(const std::string& abs)
{
    size_t slash = abs.rfind('/');
    if (slash == std::string::npos || slash == 0)
        return "/";
    return abs.substr(0, slash);
}

// Splits a game path into folded components. Leading ".." of a relative path
// cannot be folded and are counted instead.
struct SplitPath {
    bool absolute = false;
    int ups = 0;
    std::vector<std::string> parts;
};

SplitPath Split(std::string_view path)
{
    SplitPath out;
    out.absolute = !path.empty() && (path[0] == '/' || path[0] == '\\');
    size_t i = 0;
    while (i <= path.size()) {
        size_t end = i;
        while (end < path.size() && path[end] != '/' && path[end] != '\\')
            ++end;
        std::string_view part = path.substr(i, end - i);
        if (part.empty() || part == ".") {
            // nothing to add
        } else if (part == "..") {
            if (!out.parts.empty())
                out.parts.pop_back();
            else if (!out.absolute)
                ++out.ups;
            // ".." at the root stays at the root
        } else {
            out.parts.emplace_back(part);
        }
        i = end + 1;
    }
    return out;
}

std::string CurrentDirectory()
{
    std::vector<char> buf(256);
    for (;;) {
        if (getcwd(buf.data(), buf.size()))
            return std::string(buf.data());
        if (errno != ERANGE || buf.size() > (1u << 20))
            return std::string();
        buf.resize(buf.size() * 2);
    }
}

// The absolute folder a split path starts from, or empty when the current
// directory cannot be known.
std::string BaseDirectory(const SplitPath& sp)
{
    if (sp.absolute)
        return "/";
    std::string base = CurrentDirectory();
    if (base.empty())
        return base;
    for (int i = 0; i < sp.ups; ++i)
        base = ParentOf(base);
    return base;
}

bool ReadListing(const std::string& dir, Listing& out)
{
    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") == 0 || std::strcmp(e->d_name, "..") == 0)
            continue;
        out[base::AsciiLowerCopy(e->d_name)].emplace_back(e->d_name);
    }
    closedir(d);
    for (auto& entry : out)
        std::sort(entry.second.begin(), entry.second.end());
    return true;
}

// The real spelling of name inside the absolute folder dir; empty when there
// is no such entry. Caller holds gCacheMutex.
std::string FindRealName(const std::string& dir, const std::string& name)
{
    auto it = gCache.find(dir);
    if (it == gCache.end()) {
        Listing listing;
        if (!ReadListing(dir, listing))
            return std::string();  // not a folder (yet): nothing to cache
        it = gCache.emplace(dir, std::move(listing)).first;
    }
    auto match = it->second.find(base::AsciiLowerCopy(name));
    if (match == it->second.end())
        return std::string();
    const std::vector<std::string>& names = match->second;
    if (std::find(names.begin(), names.end(), name) != names.end())
        return name;
    return names.front();
}

std::string Assemble(const SplitPath& sp)
{
    std::string out;
    if (sp.absolute)
        out = "/";
    for (int i = 0; i < sp.ups; ++i) {
        if (!out.empty() && out.back() != '/')
            out += '/';
        out += "..";
    }
    for (const std::string& part : sp.parts) {
        if (!out.empty() && out.back() != '/')
            out += '/';
        out += part;
    }
    if (out.empty())
        out = ".";
    return out;
}

// Forgets what the cache knows about an entry that was just made, removed or
// renamed: the folder holding it and, when it is a folder, everything below.
void Invalidate(const std::string& resolved)
{
    SplitPath sp = Split(resolved);
    std::string abs = BaseDirectory(sp);
    if (abs.empty()) {
        ClearResolverCache();
        return;
    }
    for (const std::string& part : sp.parts)
        abs = JoinPath(abs, part);
    std::lock_guard<std::mutex> lock(gCacheMutex);
    gCache.erase(ParentOf(abs));
    std::string below = abs == "/" ? abs : abs + "/";
    for (auto it = gCache.lower_bound(abs); it != gCache.end();) {
        if (it->first == abs || it->first.compare(0, below.size(), below) == 0)
            it = gCache.erase(it);
        else if (it->first > abs && it->first.compare(0, abs.size(), abs) != 0)
            break;
        else
            ++it;
    }
}

std::string DirectoryPartOf(const std::string& resolved)
{
    size_t slash = resolved.rfind('/');
    if (slash == std::string::npos)
        return ".";
    if (slash == 0)
        return "/";
    return resolved.substr(0, slash);
}

bool WriteAll(int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        ssize_t n = write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return false;
        }
        data += n;
        size -= size_t(n);
    }
    return true;
}

// The permission bits a newly created file would get. The mask is read from
// the process status rather than with umask(), which would briefly change it
// for every other thread.
mode_t NewFileMode()
{
    static const mode_t mask = [] {
        mode_t m = 022;
        if (FILE* f = std::fopen("/proc/self/status", "re")) {
            char line[256];
            while (std::fgets(line, sizeof line, f)) {
                unsigned value = 0;
                if (std::sscanf(line, "Umask: %o", &value) == 1) {
                    m = mode_t(value & 0777);
                    break;
                }
            }
            std::fclose(f);
        }
        return m;
    }();
    return mode_t(0666) & ~mask;
}

FileTime ToFileTime(const struct stat& st)
{
    FileTime t;
    t.seconds = int64_t(st.st_mtim.tv_sec);
    t.nanoseconds = uint32_t(st.st_mtim.tv_nsec);
    return t;
}

// Removes name inside the folder dirFd, descending into real folders only.
bool RemoveTreeAt(int dirFd, const char* name)
{
    struct stat st{};
    if (fstatat(dirFd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno == ENOENT;
    if (!S_ISDIR(st.st_mode))
        return unlinkat(dirFd, name, 0) == 0 || errno == ENOENT;

    // O_NOFOLLOW closes the gap between the check above and the open: a
    // folder swapped for a link meanwhile is refused, not followed.
    int fd = openat(dirFd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    DIR* d = fdopendir(fd);
    if (!d) {
        close(fd);
        return false;
    }
    std::vector<std::string> children;
    while (dirent* e = readdir(d)) {
        if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0)
            children.emplace_back(e->d_name);
    }
    bool ok = true;
    for (const std::string& child : children)
        ok = RemoveTreeAt(dirfd(d), child.c_str()) && ok;
    closedir(d);
    if (!ok)
        return false;
    return unlinkat(dirFd, name, AT_REMOVEDIR) == 0 || errno == ENOENT;
}

bool NameCompare(const DirEntry& a, const DirEntry& b)
{
    // Case-blind first, as the Windows listing the callers were written
    // against; the exact bytes only break ties.
    size_t n = std::min(a.name.size(), b.name.size());
    for (size_t i = 0; i < n; ++i) {
        unsigned char ca = (unsigned char)base::AsciiUpper(a.name[i]);
        unsigned char cb = (unsigned char)base::AsciiUpper(b.name[i]);
        if (ca != cb)
            return ca < cb;
    }
    if (a.name.size() != b.name.size())
        return a.name.size() < b.name.size();
    return a.name < b.name;
}

} // namespace

namespace {
std::atomic<MissingFileHook> gMissingFileHook{nullptr};
} // namespace

void SetMissingFileHook(MissingFileHook hook) { gMissingFileHook = hook; }

void ReportMissingFile(std::string_view path)
{
    if (MissingFileHook hook = gMissingFileHook.load())
        hook(path);
}

std::string ResolvePath(std::string_view path)
{
    if (path.empty())
        return std::string();
    SplitPath sp = Split(path);
    std::string dir = BaseDirectory(sp);
    if (!dir.empty()) {
        std::lock_guard<std::mutex> lock(gCacheMutex);
        for (std::string& part : sp.parts) {
            std::string real = FindRealName(dir, part);
            // Below a missing component nothing can exist; the rest keeps
            // the spelling it was given.
            if (real.empty())
                break;
            part = real;
            dir = JoinPath(dir, real);
        }
    }
    return Assemble(sp);
}

std::string WholePath(std::string_view path)
{
    std::string resolved = ResolvePath(path);
    if (resolved.empty() || resolved.front() == '/')
        return resolved;
    std::string folder = CurrentDirectory();
    if (folder.empty())
        return resolved;
    if (folder.back() != '/')
        folder += '/';
    return folder + resolved;
}

void ClearResolverCache()
{
    std::lock_guard<std::mutex> lock(gCacheMutex);
    gCache.clear();
}

bool FileExists(std::string_view path)
{
    struct stat st{};
    if (path.empty())
        return false;
    if (stat(ResolvePath(path).c_str(), &st) != 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            ReportMissingFile(path);
        return false;
    }
    return S_ISREG(st.st_mode);
}

bool DirectoryExists(std::string_view path)
{
    struct stat st{};
    return !path.empty() && stat(ResolvePath(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

FILE* OpenFile(std::string_view path, const char* mode)
{
    if (path.empty() || !mode)
        return nullptr;
    std::string resolved = ResolvePath(path);
    // Closed on exec: a program started meanwhile (the crash report run)
    // must not hold the game's files open.
    std::string closedOnExec(mode);
    closedOnExec.insert(std::min(closedOnExec.find(','), closedOnExec.size()), 1, 'e');
    FILE* f = std::fopen(resolved.c_str(), closedOnExec.c_str());
    const bool writes = std::strchr(mode, 'w') || std::strchr(mode, 'a');
    if (f && writes)
        Invalidate(resolved);
    if (!f && !writes && (errno == ENOENT || errno == ENOTDIR))
        ReportMissingFile(path);
    return f;
}

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out)
{
    out.clear();
    if (path.empty())
        return false;
    int fd = open(ResolvePath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        if (errno == ENOENT || errno == ENOTDIR)
            ReportMissingFile(path);
        return false;
    }
    struct stat st{};
    if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        close(fd);
        return false;
    }
    if (S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(size_t(st.st_size));
    // Read to the end rather than trusting the size: the file may change
    // under us, and special files report no size at all.
    uint8_t chunk[65536];
    for (;;) {
        ssize_t n = read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR)
                continue;
            close(fd);
            out.clear();
            return false;
        }
        if (n == 0)
            break;
        out.insert(out.end(), chunk, chunk + n);
    }
    close(fd);
    return true;
}

namespace {
std::atomic<size_t> gAtomicWriteLimit{SIZE_MAX};
} // namespace

void SetAtomicWriteLimit(size_t bytes)
{
    gAtomicWriteLimit.store(bytes);
}

namespace {

// The temporary names WriteFileAtomic makes: "." + the target's name +
// ".tmp" + the six letters and digits mkostemp puts in place of XXXXXX.
constexpr std::string_view kTempTag = ".tmp";
constexpr size_t kTempRandom = 6;

// The absolute form of a resolved path; empty when the current directory
// cannot be known.
std::string AbsolutePath(const std::string& resolved)
{
    SplitPath sp = Split(resolved);
    std::string abs = BaseDirectory(sp);
    if (abs.empty())
        return abs;
    for (const std::string& part : sp.parts)
        abs = JoinPath(abs, part);
    return abs;
}

// The names in the folder absDir that a killed write of the file `base`
// left: ".<base>.tmp" and six letters or digits, the name matched without
// regard to case as the resolver matches it. They come from the cached
// listing, so a folder written into again and again (the image dump writes
// hundreds of files) is read once, not at every save.
std::vector<std::string> LeftoverTempsOf(const std::string& absDir, const std::string& base)
{
    std::vector<std::string> names;
    const std::string prefix = "." + base::AsciiLowerCopy(base) + std::string(kTempTag);
    std::lock_guard<std::mutex> lock(gCacheMutex);
    auto it = gCache.find(absDir);
    if (it == gCache.end()) {
        Listing listing;
        if (!ReadListing(absDir, listing))
            return names;
        it = gCache.emplace(absDir, std::move(listing)).first;
    }
    const Listing& listing = it->second;
    for (auto entry = listing.lower_bound(prefix);
         entry != listing.end() && entry->first.compare(0, prefix.size(), prefix) == 0; ++entry) {
        std::string_view tail = std::string_view(entry->first).substr(prefix.size());
        if (tail.size() != kTempRandom)
            continue;
        if (!std::all_of(tail.begin(), tail.end(), [](char c) { return std::isalnum(static_cast<unsigned char>(c)); }))
            continue;
        names.insert(names.end(), entry->second.begin(), entry->second.end());
    }
    return names;
}

// Takes a name the program itself just removed out of the cached listing,
// so the listing stays good without a new read of the folder.
void ForgetCachedName(const std::string& absDir, const std::string& name)
{
    std::lock_guard<std::mutex> lock(gCacheMutex);
    auto it = gCache.find(absDir);
    if (it == gCache.end())
        return;
    auto entry = it->second.find(base::AsciiLowerCopy(name));
    if (entry == it->second.end())
        return;
    std::vector<std::string>& spellings = entry->second;
    spellings.erase(std::remove(spellings.begin(), spellings.end(), name), spellings.end());
    if (spellings.empty())
        it->second.erase(entry);
}

// Adds a file the program itself just made to the cached listing of its
// folder, where there is one, instead of dropping the listing; what was
// cached below that name (a folder it replaced) is dropped.
void NoteCachedFile(const std::string& absDir, const std::string& name)
{
    std::lock_guard<std::mutex> lock(gCacheMutex);
    const std::string abs = JoinPath(absDir, name);
    const std::string below = abs + "/";
    for (auto it = gCache.lower_bound(abs); it != gCache.end();) {
        if (it->first == abs || it->first.compare(0, below.size(), below) == 0)
            it = gCache.erase(it);
        else if (it->first.compare(0, abs.size(), abs) != 0)
            break;
        else
            ++it;
    }
    auto it = gCache.find(absDir);
    if (it == gCache.end())
        return;
    std::vector<std::string>& spellings = it->second[base::AsciiLowerCopy(name)];
    if (std::find(spellings.begin(), spellings.end(), name) == spellings.end()) {
        spellings.push_back(name);
        std::sort(spellings.begin(), spellings.end());
    }
}

// Removes what a killed or crashed save of the file `base` left in the
// folder: regular files of its own temporary names and nothing else, never
// another file's, nor another program's that only looks alike. A writer
// holds a lock on its temporary file from its making to its rename, so a
// save in progress (in another thread or process) is never taken for a
// leftover; a killed one held none.
void RemoveLeftoverTemps(const std::string& dir, const std::string& absDir, const std::string& base)
{
    std::vector<std::string> names = LeftoverTempsOf(absDir, base);
    if (names.empty())
        return;
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd < 0)
        return;
    for (const std::string& name : names) {
        int fd = openat(dirFd, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
            if (errno == ENOENT)
                ForgetCachedName(absDir, name);
            continue;
        }
        struct stat opened{};
        struct stat named{};
        // The name must still be the file that was locked: a writer that
        // finished meanwhile has renamed it away.
        if (fstat(fd, &opened) == 0 && S_ISREG(opened.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dirFd, name.c_str(), &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino && unlinkat(dirFd, name.c_str(), 0) == 0)
            ForgetCachedName(absDir, name);
        close(fd);  // also lets the lock go
    }
    close(dirFd);
}

// Makes the temporary file beside the target and locks it. The lock is taken
// after the file is made, so a cleaner in another thread may have removed
// it in between; then the name is no longer this file and a new one is made.
// On a file system without locks the file stays unlocked: no cleaner there
// gets a lock either, so none removes it.
int MakeLockedTemp(const std::string& dir, const std::string& base, std::string& temp)
{
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::string pattern = JoinPath(dir, "." + base + std::string(kTempTag) + std::string(kTempRandom, 'X'));
        std::vector<char> name(pattern.begin(), pattern.end());
        name.push_back('\0');
        int fd = mkostemp(name.data(), O_CLOEXEC);
        if (fd < 0)
            return -1;
        while (flock(fd, LOCK_EX) != 0 && errno == EINTR) {
        }
        struct stat opened{};
        struct stat named{};
        if (fstat(fd, &opened) == 0 && stat(name.data(), &named) == 0 && named.st_dev == opened.st_dev &&
            named.st_ino == opened.st_ino) {
            temp.assign(name.data());
            return fd;
        }
        close(fd);
    }
    return -1;
}

} // namespace

bool WriteFileAtomic(std::string_view path, const void* data, size_t size)
{
    if (path.empty() || (size > 0 && !data)) {
        errno = EINVAL;
        return false;
    }
    std::string target = ResolvePath(path);
    std::string dir = DirectoryPartOf(target);
    std::string base = target.substr(target.rfind('/') == std::string::npos ? 0 : target.rfind('/') + 1);
    if (base.empty() || base == "." || base == "..") {
        errno = EISDIR;
        return false;
    }

    const std::string absDir = AbsolutePath(dir);
    if (!absDir.empty())
        RemoveLeftoverTemps(dir, absDir, base);

    // A hidden name in the same folder: rename is only atomic within one
    // file system.
    std::string temp;
    int fd = MakeLockedTemp(dir, base, temp);
    if (fd < 0)
        return false;

    struct stat old{};
    mode_t mode = stat(target.c_str(), &old) == 0 ? mode_t(old.st_mode & 07777) : NewFileMode();
    bool ok = fchmod(fd, mode) == 0;
    const size_t limit = gAtomicWriteLimit.load();
    ok = ok && WriteAll(fd, static_cast<const uint8_t*>(data), size < limit ? size : limit);
    if (ok && size > limit) {
        errno = ENOSPC;
        ok = false;
    }
    ok = ok && fsync(fd) == 0;
    // Renamed while still open and locked, so no cleaner takes it for a
    // leftover; the data is on disk already, so closing cannot lose it.
    ok = ok && rename(temp.c_str(), target.c_str()) == 0;
    // The caller tells the player why: the first failing step's error, not
    // what the clearing up leaves.
    const int error = ok ? 0 : errno;
    if (!ok)
        unlink(temp.c_str());
    close(fd);
    if (!ok) {
        errno = error;
        return false;
    }
    // Make the rename itself durable; failing here does not undo the write.
    int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        fsync(dirFd);
        close(dirFd);
    }
    if (absDir.empty())
        Invalidate(target);
    else
        NoteCachedFile(absDir, base);
    return true;
}

bool DeleteFile(std::string_view path)
{
    if (path.empty())
        return false;
    std::string resolved = ResolvePath(path);
    bool ok = unlink(resolved.c_str()) == 0;
    if (ok)
        Invalidate(resolved);
    return ok;
}

bool CreateDirectory(std::string_view path)
{
    if (path.empty())
        return false;
    std::string resolved = ResolvePath(path);
    bool ok = mkdir(resolved.c_str(), 0777) == 0;
    if (ok)
        Invalidate(resolved);
    return ok;
}

bool RemoveDirectory(std::string_view path)
{
    if (path.empty())
        return false;
    std::string resolved = ResolvePath(path);
    bool ok = rmdir(resolved.c_str()) == 0;
    if (ok)
        Invalidate(resolved);
    return ok;
}

bool RemoveTree(std::string_view path)
{
    if (path.empty())
        return false;
    std::string resolved = ResolvePath(path);
    struct stat st{};
    if (lstat(resolved.c_str(), &st) != 0)
        return false;
    size_t slash = resolved.rfind('/');
    std::string dir = DirectoryPartOf(resolved);
    std::string base = slash == std::string::npos ? resolved : resolved.substr(slash + 1);
    bool ok = false;
    if (base.empty() || base == "." || base == "..") {
        ok = false;  // the root or a folder named only by dots: refuse
    } else {
        int dirFd = open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (dirFd >= 0) {
            ok = RemoveTreeAt(dirFd, base.c_str());
            close(dirFd);
        }
    }
    Invalidate(resolved);
    return ok;
}

bool RenameFile(std::string_view from, std::string_view to)
{
    if (from.empty() || to.empty())
        return false;
    std::string source = ResolvePath(from);
    std::string target = ResolvePath(to);
    bool ok = rename(source.c_str(), target.c_str()) == 0;
    if (ok) {
        Invalidate(source);
        Invalidate(target);
    }
    return ok;
}

namespace {

// rename that never replaces an existing target. Where the file system has
// no such rename, a hard link and an unlink do the same; where it has
// neither, the target is tested first.
bool RenameNoReplace(const std::string& from, const std::string& to)
{
    if (renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0)
        return true;
    if (errno != EINVAL && errno != ENOSYS)
        return false;
    if (link(from.c_str(), to.c_str()) == 0)
        return unlink(from.c_str()) == 0 || (unlink(to.c_str()), false);
    if (errno == EEXIST)
        return false;
    struct stat st{};
    if (lstat(to.c_str(), &st) == 0) {
        errno = EEXIST;
        return false;
    }
    return errno == ENOENT && rename(from.c_str(), to.c_str()) == 0;
}

} // namespace

bool MoveAside(std::string_view path, std::string* keptAs)
{
    if (path.empty())
        return false;
    std::string source = ResolvePath(path);
    for (int n = 1; n <= kMaxAsideCopies; ++n) {
        std::string target = source + ".bad";
        if (n > 1)
            target += "." + std::to_string(n);
        if (RenameNoReplace(source, target)) {
            Invalidate(source);
            Invalidate(target);
            if (keptAs != nullptr)
                *keptAs = target;
            return true;
        }
        if (errno != EEXIST)
            return false;
    }
    return false;
}

bool GetModifiedTime(std::string_view path, FileTime& out)
{
    struct stat st{};
    if (path.empty() || stat(ResolvePath(path).c_str(), &st) != 0)
        return false;
    out = ToFileTime(st);
    return true;
}

bool FindFiles(std::string_view pattern, std::vector<DirEntry>& out)
{
    out.clear();
    std::string p(pattern);
    std::replace(p.begin(), p.end(), '\\', '/');
    size_t slash = p.rfind('/');
    std::string dirPart = slash == std::string::npos ? "." : (slash == 0 ? "/" : p.substr(0, slash));
    std::string namePattern = slash == std::string::npos ? p : p.substr(slash + 1);
    std::string dir = ResolvePath(dirPart);

    DIR* d = opendir(dir.c_str());
    if (!d)
        return false;
    bool wantDots = namePattern == "." || namePattern == "..";
    while (dirent* e = readdir(d)) {
        std::string_view name = e->d_name;
        if ((name == "." || name == "..") && !wantDots)
            continue;
        if (!WildcardMatch(namePattern, name))
            continue;
        DirEntry entry;
        entry.name = e->d_name;
        struct stat st{};
        if (fstatat(dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
            entry.isSymlink = S_ISLNK(st.st_mode);
            // A link reports what it points to, as a Windows junction would;
            // a dangling one keeps its own data.
            struct stat target{};
            if (entry.isSymlink && fstatat(dirfd(d), e->d_name, &target, 0) == 0)
                st = target;
            entry.isDirectory = S_ISDIR(st.st_mode);
            entry.size = S_ISREG(st.st_mode) ? uint64_t(st.st_size) : 0;
            entry.modified = ToFileTime(st);
        }
        out.push_back(std::move(entry));
    }
    closedir(d);
    std::sort(out.begin(), out.end(), NameCompare);
    return true;
}

std::string GetCurrentDirectory() { return CurrentDirectory(); }

bool SetCurrentDirectory(std::string_view path)
{
    return !path.empty() && chdir(ResolvePath(path).c_str()) == 0;
}

} // namespace plat

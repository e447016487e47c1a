#pragma once
// The one path resolver every file access goes through. Game data names use
// backslashes and the Windows rule that case does not matter; on disk the
// real names are matched component by component, without regard to case.
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace plat {

// Turns a game path ("DATA\MAPS\map1-1.map") into the path of the file on
// disk: backslashes become slashes, "." and ".." are folded, and every
// component that exists is replaced by its real spelling. Components that do
// not exist are kept as given, so a new file gets the name it was asked for.
std::string ResolvePath(std::string_view path);

// The file as it is named on disk, from the root: the resolved path, a
// relative one joined to the working folder. Texts that tell the player of
// a file name it so: the working folder is not one they can see, and the
// folder that holds the file is what they need to find it.
std::string WholePath(std::string_view path);

// Forget cached directory listings (after files were made or removed by
// something other than the functions below).
void ClearResolverCache();

bool FileExists(std::string_view path);       // a regular file
bool DirectoryExists(std::string_view path);

// Opens through the resolver; mode as for fopen. The file is closed on exec,
// as every file and socket of the program is. Null on failure.
FILE* OpenFile(std::string_view path, const char* mode);

bool ReadWholeFile(std::string_view path, std::vector<uint8_t>& out);
// Writes to a temporary file in the same folder and renames it over the old
// one, so a crash or a full disk never leaves a half-written file. The
// temporary file is hidden (".<name>.tmp" and six letters or digits); the
// ones a killed write of this same file left are removed first, never one a
// write in progress holds, nor any other file of the folder. On failure
// errno says why (ENOSPC for a full disk).
bool WriteFileAtomic(std::string_view path, const void* data, size_t size);
// Failure injection for tests of what a failed save leaves behind (tests run
// as root, where folder permissions stop nothing): every later atomic write
// stops after `bytes` bytes have reached its temporary file and fails as a
// full disk would. SIZE_MAX, the start value, writes normally again.
void SetAtomicWriteLimit(size_t bytes);

bool DeleteFile(std::string_view path);
bool CreateDirectory(std::string_view path);  // one level; false when it exists
bool RemoveDirectory(std::string_view path);  // empty folder only
// Removes a folder and everything under it; never follows a symbolic link
// (a link is removed, not what it points to). False when anything stayed or
// nothing was there.
bool RemoveTree(std::string_view path);
// Replaces an existing file of the target name.
bool RenameFile(std::string_view from, std::string_view to);

// Moves a file that exists but could not be read out of the way of the
// next write, keeping earlier ones: it becomes "<path>.bad", or
// "<path>.bad.2", "<path>.bad.3" ... when those are taken; an existing file
// is never replaced. keptAs gets the path it now has. False, the file left
// where it was, when it cannot be moved (or kMaxAsideCopies are there).
inline constexpr int kMaxAsideCopies = 1000;
bool MoveAside(std::string_view path, std::string* keptAs = nullptr);

struct FileTime {
    int64_t seconds = 0;     // since 1970-01-01 00:00 UTC
    uint32_t nanoseconds = 0;
};
bool GetModifiedTime(std::string_view path, FileTime& out);

struct DirEntry {
    std::string name;        // real spelling on disk
    bool isDirectory = false;
    bool isSymlink = false;
    uint64_t size = 0;
    FileTime modified;
};

// Directory search: the last component of pattern may hold '*' and '?',
// matched without regard to case ("DATA\\demos\\*.DMO"). "*.*" matches every
// name, as on Windows. "." and ".." are listed only when the pattern names
// them. Entries come sorted by name. False when the folder cannot be listed.
bool FindFiles(std::string_view pattern, std::vector<DirEntry>& out);

// Case-insensitive wildcard match of one name ('*' any run, '?' one char).
bool WildcardMatch(std::string_view pattern, std::string_view name);

// Called for every look for a file that is not there: an existence test,
// an open for reading, a whole-file read or a mapping that finds nothing,
// with the path as asked. A test of a whole run sets it to list what its
// data lacks; it runs on whichever thread looked (the loading thread too),
// so it must be safe to call from any of them. Null, the start value, stops
// it.
using MissingFileHook = void (*)(std::string_view path);
void SetMissingFileHook(MissingFileHook hook);
void ReportMissingFile(std::string_view path);

std::string GetCurrentDirectory();
bool SetCurrentDirectory(std::string_view path);

} // namespace plat

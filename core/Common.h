#pragma once
// Small free functions used everywhere: the global random generator, string
// conversions and parsing, path helpers, folder creation and removal, the
// application-data folder, a lock for shared data and debug output.
//
// Byte strings are the system's single-byte code page (Windows-1252 here);
// wide strings hold one character per byte value.
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/system/Thread.h"

namespace Zest {

// --- Random numbers --------------------------------------------------------
// One MT19937 generator for the whole program, seeded with 4357 before any
// code runs. Demo recording and playback reseed it so a run can be replayed.
void SeedRandom(uint32_t seed);          // 0 means 4357
int32_t RandomInt();                     // 0 ... 2147483647
int32_t RandomBelow(int32_t n);          // RandomInt() mod n; 0 when n is 0

// --- Strings ---------------------------------------------------------------
// The platform's case folding (platform/AsciiCase.h), which is also the one
// for a single character: plat::AsciiLower and plat::AsciiUpper.
std::string ToLowerCase(std::string_view text);   // 'A' ... 'Z' only
std::string ToUpperCase(std::string_view text);   // 'a' ... 'z' only

// Names of files, resources and events compare without regard to the case of
// 'A' ... 'Z'; every other byte compares as it is. The order is that of the
// lower-cased bytes.
bool EqualsNoCase(std::string_view a, std::string_view b);
struct LessNoCase {
    using is_transparent = void;
    bool operator()(std::string_view a, std::string_view b) const;
};
std::string TrimSpaces(std::string_view text);    // " \t\n\v\f\r" at both ends

std::wstring WidenString(std::string_view text);
std::wstring NarrowToWide(std::string_view text);
// Empty when any character has no single-byte form.
std::string NarrowString(std::wstring_view text);
std::string WideToNarrow(std::wstring_view text);
std::string CopyString(std::string_view text);

// Decimal, or hexadecimal after an 'x' in the second place ("0x1F", "-x10").
// False with out = 0 on any other character; "" fails, "-" gives 0.
bool ParseInt(std::string_view text, int& out);
// Digits with at most one '.', optionally after a '-'. False with out = 0
// on anything else; "" fails, "-" and "." give 0.
bool ParseDouble(std::string_view text, double& out);

// 1200000 gives "1,200,000"; a negative number gives "".
std::string CommaSeparate(int value);

std::string FormatString(const char* format, ...) __attribute__((format(printf, 1, 2)));
std::string FormatStringV(const char* format, va_list args);

// &lt; &gt; &amp; &quot; &apos; &nbsp; (a space) and &cr; (a line feed);
// any other name between '&' and ';' becomes '&'.
std::string DecodeXmlEntities(std::string_view text);
std::wstring DecodeXmlEntitiesWide(std::wstring_view text);

// Index of the first occurrence, ignoring the case of 'A' ... 'Z', or -1.
int FindNoCase(std::string_view text, std::string_view pattern);

// --- Paths -----------------------------------------------------------------
// Both '\\' and '/' separate folders.
std::string GetFileStem(std::string_view path);       // "a/b.c.txt" -> "b.c"
std::string GetFileDirectory(std::string_view path);  // "a\\b/c.txt" -> "a\\b"
std::string RemoveTrailingSlash(std::string_view path);
std::string AddTrailingSlash(std::string_view path);  // appends '\\'
// A path relative to a base folder as one path: "../img/a.png" against
// "data\\fonts\\" is "data\\img\\a.png". A path with a drive letter stays.
std::string ResolveRelativePath(std::string_view path, std::string_view base);

// Creates every missing folder along the path; existing ones are fine.
void MakeDirectories(std::string_view path);
// Removes a folder and everything in it, never following a symbolic link.
// False when the folder cannot be listed or anything stayed.
bool DeleteDirectoryTree(std::string_view folder);
// Seconds since 1970-01-01 00:00 UTC of the last write of the first file the
// path names (it may hold '*' and '?'), or 0 when nothing matches.
int64_t FileModifiedTime(std::string_view path);

// --- System ----------------------------------------------------------------
// The game asks which Windows family it runs on; this system behaves like the
// later ones, so the per-user data folder is always used.
bool IsWin9x();
bool IsVistaOrLater();

// Where screenshots, dumps, relative demo names and the sound cache go;
// empty means the working folder. Set at start-up; a non-empty folder is
// stored with a trailing separator.
std::string GetAppDataFolder();
void SetAppDataFolder(std::string_view path);

// A re-entrant lock for data shared between threads.
class CriticalSection {
public:
    CriticalSection() = default;
    CriticalSection(const CriticalSection&) = delete;
    CriticalSection& operator=(const CriticalSection&) = delete;

    void Enter() { mLock.Enter(); }
    void Leave() { mLock.Leave(); }
    // BasicLockable, for std::lock_guard.
    void lock() { Enter(); }
    void unlock() { Leave(); }

private:
    plat::RecursiveLock mLock;
};

// Holds a critical section for the life of a scope.
class AutoCrit {
public:
    explicit AutoCrit(CriticalSection& section) : mSection(section) { mSection.Enter(); }
    ~AutoCrit() { mSection.Leave(); }
    AutoCrit(const AutoCrit&) = delete;
    AutoCrit& operator=(const AutoCrit&) = delete;

private:
    CriticalSection& mSection;
};

// Debug output: silent in a normal run, written to standard error when the
// environment variable CATGAME_DEBUG is set.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Zest

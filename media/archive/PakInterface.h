#pragma once
// The archive file layer. Resource files (the manifest, font descriptors,
// images other than TGA, sounds, music modules, whole-file reads) are opened
// through the Pak* functions below: a name found in a mounted archive is read
// from the mapped archive, any other name from the plain file, so the game
// runs the same from "main.pak" or from its plain data tree.
//
// An archive ("main.pak") is one file, every byte XORed with
// kPakScrambleByte; unscrambled it holds, little-endian:
//   uint32 magic 0xBAC04AC0, uint32 version 0,
//   entry records: uint8 flags (0x80 = end record, which is this byte alone),
//                  uint8 name length L, L name bytes ("DATA\IMAGES\CAT.PNG"),
//                  uint32 size, uint32 file time low, uint32 file time high,
//   the entries' contents back to back in table order.
//
// The layer has no lock: archives are mounted at start-up, before any other
// thread reads files; afterwards the index is only read, and each handle
// belongs to one caller.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/files/Files.h"
#include "platform/files/MappedFile.h"

// The one scramble byte of the program: archives and the sound decode cache.
constexpr uint8_t kPakScrambleByte = 0xF7;
constexpr uint32_t kPakMagic = 0xBAC04AC0u;
constexpr uint32_t kPakVersion = 0;
constexpr uint8_t kPakEndRecordFlag = 0x80;

// Attribute bits reported by a search, with their Windows values.
constexpr uint32_t kPakAttributeDirectory = 0x10;
constexpr uint32_t kPakAttributeNormal = 0x80;

// A Windows FILETIME: 100-nanosecond steps since 1601-01-01, as stored in
// the archive for each file.
struct PakFileTime {
    uint32_t mLow = 0;
    uint32_t mHigh = 0;
};

// One mounted archive: the read-only mapping of the whole file.
struct PakArchive {
    plat::MappedFile mFile;
};

// One archived file. Its bytes are checked at mount time to lie inside the
// archive's mapping, so reads within 0 .. mSize never leave it.
struct PakEntry {
    PakArchive* mArchive = nullptr;
    std::string mName;          // as stored in the archive
    PakFileTime mFileTime;
    int32_t mStart = 0;         // offset in the archive's mapping
    int32_t mSize = 0;
};

// One open file: an archived entry (mEntry) or a plain file (mFile).
struct PakFileHandle {
    PakEntry* mEntry = nullptr;
    int32_t mPos = 0;
    FILE* mFile = nullptr;
};

// What a search reports of each match, the fields of Windows'
// WIN32_FIND_DATAA that the game uses.
struct PakFindFileData {
    uint32_t mAttributes = 0;
    PakFileTime mCreationTime;
    PakFileTime mLastAccessTime;
    PakFileTime mLastWriteTime;
    uint32_t mFileSizeHigh = 0;
    uint32_t mFileSizeLow = 0;
    std::string mFileName;      // without its folder
};

// One search: archive entries first, in key order, then the folder's files.
struct PakFindData {
    bool mInFolder = false;     // archive matches are used up, folder listed
    std::vector<plat::DirEntry> mFolderMatches;
    size_t mFolderNext = 0;
    bool mHasLastKey = false;
    std::string mLastKey;
    std::string mPattern;       // normalised
};

// A search handle is the address of its PakFindData, or kPakInvalidFind.
using PakFindHandle = intptr_t;
constexpr PakFindHandle kPakInvalidFind = -1;

// The operations of a file layer, in the order other modules rely on.
class PakInterfaceBase {
public:
    virtual PakFileHandle* OpenW(const wchar_t* name, const wchar_t* mode) = 0;
    virtual PakFileHandle* Open(std::string_view name, const char* mode) = 0;
    virtual int Close(PakFileHandle* handle) = 0;
    virtual int Seek(PakFileHandle* handle, int32_t offset, int origin) = 0;
    virtual int Tell(PakFileHandle* handle) = 0;
    virtual size_t Read(void* buffer, size_t elementSize, size_t count, PakFileHandle* handle) = 0;
    virtual int GetChar(PakFileHandle* handle) = 0;
    virtual int UngetChar(int character, PakFileHandle* handle) = 0;
    virtual wchar_t* GetLineW(wchar_t* buffer, int length, PakFileHandle* handle) = 0;
    virtual char* GetLine(char* buffer, int length, PakFileHandle* handle) = 0;
    virtual int AtEnd(PakFileHandle* handle) = 0;
    virtual PakFindHandle FindFirst(std::string_view pattern, PakFindFileData* data) = 0;
    virtual bool FindNext(PakFindHandle search, PakFindFileData* data) = 0;
    virtual int FindClose(PakFindHandle search) = 0;

protected:
    // Never deleted through the base.
    ~PakInterfaceBase() = default;
};

class PakInterface final : public PakInterfaceBase {
public:
    // Registers itself as the process's layer when none is registered yet.
    PakInterface();
    // Unregisters itself when it is the registered layer.
    ~PakInterface();
    PakInterface(const PakInterface&) = delete;
    PakInterface& operator=(const PakInterface&) = delete;

    // Maps the archive and adds its files to the index; a later archive's
    // file replaces an earlier one of the same name. False for a missing
    // file, a failed mapping, a wrong magic or version, a truncated entry
    // record, or an entry whose bytes lie beyond the end of the file; then
    // none of its files are added. why, when given, gets what is wrong with
    // an archive that is there ("it ends inside its header"); it is empty
    // when the archive was added or there is no such file.
    bool AddArchive(const std::string& name, std::string* why = nullptr);

    // Not supported: always null.
    PakFileHandle* OpenW(const wchar_t* name, const wchar_t* mode) override;
    // Modes "r", "rb" and "rt" look in the index first; every other mode,
    // and every name not in the index, opens the plain file.
    PakFileHandle* Open(std::string_view name, const char* mode) override;
    int Close(PakFileHandle* handle) override;
    // Origin 0 start, 1 current, 2 end; an archived file clamps the position
    // to 0 .. size and answers 0.
    int Seek(PakFileHandle* handle, int32_t offset, int origin) override;
    int Tell(PakFileHandle* handle) override;
    // Whole elements read; a trailing part of an element is consumed.
    size_t Read(void* buffer, size_t elementSize, size_t count, PakFileHandle* handle) override;
    // Archived files skip CR bytes; -1 at the end.
    int GetChar(PakFileHandle* handle) override;
    // Steps the position back one byte; the character itself is not kept.
    int UngetChar(int character, PakFileHandle* handle) override;
    // Reads nothing and returns the buffer.
    wchar_t* GetLineW(wchar_t* buffer, int length, PakFileHandle* handle) override;
    // Up to length - 1 characters through the first LF, CRs dropped; null
    // when nothing is left.
    char* GetLine(char* buffer, int length, PakFileHandle* handle) override;
    int AtEnd(PakFileHandle* handle) override;
    // The pattern must hold a '*' to match archive entries: the text before
    // the first '*' must begin the key and the text after it end it (an
    // empty rest or ".*" matches any ending).
    PakFindHandle FindFirst(std::string_view pattern, PakFindFileData* data) override;
    bool FindNext(PakFindHandle search, PakFindFileData* data) override;
    int FindClose(PakFindHandle search) override;

    size_t ArchiveCount() const { return mArchives.size(); }
    // Every indexed file by its key, the archives' own entries included.
    const std::map<std::string, PakEntry>& GetIndex() const { return mIndex; }

private:
    bool MountArchive(const std::string& name, std::string& why);
    bool MatchNext(PakFindData& search, PakFindFileData* data);

    std::vector<std::unique_ptr<PakArchive>> mArchives;  // mount order
    std::map<std::string, PakEntry> mIndex;              // by normalised key
};

// The process's layer, created before main and never destroyed so that the
// mounted archives stay mapped until the process ends.
extern PakInterface* PakInterfaceInstance;

// The layer every module's Pak* calls use, or null (plain files only).
PakInterface* FindPakInterface();
// Replaces the registered layer; tests use it to read through a layer of
// their own, or through none.
void RegisterPakInterface(PakInterface* layer);

// The index key of a path: a path inside the current folder loses that
// prefix; runs of '/' and '\' become one '\'; "x\.." steps back a folder;
// everything else is upper-cased. "data/images//cat.png" gives
// "DATA\IMAGES\CAT.PNG", "a\..\b" gives "B", "..\x" gives "..\X".
std::string NormalizePakPath(std::string_view path);
// 'a' ... 'z' upper-cased, every other byte unchanged.
std::string StringToUpper(std::string_view text);

// The free functions all callers use. Without a registered layer they work
// on the plain file alone. A null handle gives the failure value.
PakFileHandle* PakOpen(std::string_view name, const char* mode = "rb");
int PakClose(PakFileHandle* handle);
int PakSeek(PakFileHandle* handle, int32_t offset, int origin);
int PakTell(PakFileHandle* handle);
size_t PakRead(void* buffer, size_t elementSize, size_t count, PakFileHandle* handle);
int PakGetChar(PakFileHandle* handle);
int PakUngetChar(int character, PakFileHandle* handle);
int PakAtEnd(PakFileHandle* handle);

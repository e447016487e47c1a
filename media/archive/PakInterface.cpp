// The archive file layer: mounting, the index, archived and plain file
// access, and the search that lists archive entries before folder files.
#include "media/archive/PakInterface.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstring>

#include "base/Strings.h"
#include "base/AsciiCase.h"

namespace {

// The address every module's Pak* calls use. Constant-initialised, so it is
// null before any dynamic initialiser runs, including PakInterfaceInstance's.
constinit std::atomic<PakInterface*> gRegisteredLayer{nullptr};

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Treats both kinds of slash as equal and ignores ASCII case, the same differences that
// NormalizePakPath removes from its keys.
bool SameFolderChar(char a, char b)
{
    if (IsSeparator(a) && IsSeparator(b))
        return true;
    return base::AsciiUpper(a) == base::AsciiUpper(b);
}

// Assembled byte by byte, so neither the alignment of p nor the byte order of the machine matters:
// 01 02 00 00 gives 513.
uint32_t ReadLe32(const uint8_t* p)
{
    return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// Decides whether a file may come from an archive. Modes that can write, "r+" and "rb+" included,
// fail the test and go to the disk, as archives are read-only.
bool IsReadMode(const char* mode)
{
    if (!mode)
        return false;
    std::string lower = Zest::ToLowerCase(mode);
    return lower == "r" || lower == "rb" || lower == "rt";
}

// --- Plain files: the runtime's stdio, shared by the layer and by the free
// functions when no layer is registered.

PakFileHandle* PlainOpen(std::string_view name, const char* mode)
{
    if (!mode)
        return nullptr;
    FILE* file = plat::OpenFile(name, mode);
    if (!file)
        return nullptr;
    // A handle with mFile and no mEntry stands for a plain file; the layer's methods tell the two
    // kinds apart by mEntry.
    auto* handle = new PakFileHandle;
    handle->mFile = file;
    return handle;
}

// Frees the handle even when fclose fails, so it must not be used again whatever the result.
int PlainClose(PakFileHandle* handle)
{
    int result = handle->mFile ? std::fclose(handle->mFile) : EOF;
    delete handle;
    return result;
}

// An archived handle has no mFile. It can still arrive here through the free functions once no
// layer is registered, and then fails like a closed file.
int PlainSeek(PakFileHandle* handle, int32_t offset, int origin)
{
    return handle->mFile ? std::fseek(handle->mFile, offset, origin) : -1;
}

int PlainTell(PakFileHandle* handle)
{
    if (!handle->mFile)
        return -1;
    long position = std::ftell(handle->mFile);
    // A position a 32-bit int cannot hold is reported as the failure it is.
    return (position < 0 || position > INT_MAX) ? -1 : int(position);
}

size_t PlainRead(void* buffer, size_t elementSize, size_t count, PakFileHandle* handle)
{
    if (!handle->mFile || !buffer)
        return 0;
    return std::fread(buffer, elementSize, count, handle->mFile);
}

int PlainGetChar(PakFileHandle* handle) { return handle->mFile ? std::fgetc(handle->mFile) : EOF; }

int PlainUngetChar(int character, PakFileHandle* handle)
{
    return handle->mFile ? std::ungetc(character, handle->mFile) : EOF;
}

char* PlainGetLine(char* buffer, int length, PakFileHandle* handle)
{
    if (!handle->mFile || !buffer || length <= 0)
        return nullptr;
    return std::fgets(buffer, length, handle->mFile);
}

// feof turns true only after a read has run into the end, whereas an archived handle is at its end
// as soon as its position is.
int PlainAtEnd(PakFileHandle* handle) { return handle->mFile ? std::feof(handle->mFile) : 1; }

// Seconds since 1970 as a FILETIME.
PakFileTime ToPakFileTime(const plat::FileTime& time)
{
    constexpr int64_t kSecondsFrom1601To1970 = 11644473600;
    int64_t ticks = 0;
    // FILETIME counts steps of 100 nanoseconds from 1601. The bounds keep the sum and the
    // multiplication inside 64 bits; a time outside them comes out as zero. Second 0 of 1970 gives
    // 116444736000000000.
    if (time.seconds > -kSecondsFrom1601To1970 && time.seconds < INT64_MAX / 10000000 - kSecondsFrom1601To1970)
        ticks = (time.seconds + kSecondsFrom1601To1970) * 10000000 + time.nanoseconds / 100;
    PakFileTime out;
    out.mLow = uint32_t(uint64_t(ticks));
    out.mHigh = uint32_t(uint64_t(ticks) >> 32);
    return out;
}

void FillFromFolder(const plat::DirEntry& entry, PakFindFileData* data)
{
    if (!data)
        return;
    *data = PakFindFileData{};
    data->mAttributes = entry.isDirectory ? kPakAttributeDirectory : kPakAttributeNormal;
    // The folder entry supplies just its modification time, so it stands in for the other two.
    data->mCreationTime = data->mLastAccessTime = data->mLastWriteTime = ToPakFileTime(entry.modified);
    data->mFileSizeLow = uint32_t(entry.size);
    data->mFileSizeHigh = uint32_t(entry.size >> 32);
    data->mFileName = entry.name;
}

// The folder part of a search, the stand-in for FindFirstFileA: false when
// nothing matches, as Windows reports no handle then.
bool StartFolderSearch(PakFindData& search, PakFindFileData* data)
{
    search.mFolderMatches.clear();
    search.mFolderNext = 0;
    if (!plat::FindFiles(search.mPattern, search.mFolderMatches) || search.mFolderMatches.empty())
        return false;
    // From now on FindNext takes its answers from mFolderMatches and no longer asks the index.
    search.mInFolder = true;
    FillFromFolder(search.mFolderMatches[0], data);
    // Match 0 has just been delivered, so FindNext goes on with 1.
    search.mFolderNext = 1;
    return true;
}

} // namespace

// Created at start-up; the constructor registers it unless another layer is there already.
PakInterface* PakInterfaceInstance = new PakInterface();

// The acquire here pairs with the release in RegisterPakInterface, so a thread that sees the
// pointer also sees the layer fully built.
PakInterface* FindPakInterface() { return gRegisteredLayer.load(std::memory_order_acquire); }

// Replaces whatever was registered. Storing null sends the free functions back to plain files.
void RegisterPakInterface(PakInterface* layer) { gRegisteredLayer.store(layer, std::memory_order_release); }

std::string StringToUpper(std::string_view text)
{
    return Zest::ToUpperCase(text);
}

// Turns a path into the form used as an index key: upper case, one backslash for each run of
// slashes, parent steps resolved. "images//ui/../Logo.png" becomes IMAGES\LOGO.PNG. A single dot
// is kept, so "./main.pak" becomes .\MAIN.PAK.
std::string NormalizePakPath(std::string_view path)
{
    std::string_view rest = path;
    // An absolute path inside the current folder names the same file as its
    // relative form, so it finds the same archived file.
    if (!rest.empty() && IsSeparator(rest[0])) {
        std::string folder = plat::GetCurrentDirectory();
        if (!folder.empty()) {
            // The closing separator makes the comparison end at a folder boundary; without it, the
            // folder /game would also claim /gamedata/a.png.
            if (!IsSeparator(folder.back()))
                folder += '/';
            bool inside = rest.size() >= folder.size();
            for (size_t i = 0; inside && i < folder.size(); ++i)
                inside = SameFolderChar(rest[i], folder[i]);
            if (inside)
                rest.remove_prefix(folder.size());
        }
    }

    std::string out;
    out.reserve(rest.size());
    size_t i = 0;
    while (i < rest.size()) {
        char c = rest[i];
        if (IsSeparator(c)) {
            out += '\\';
            while (i < rest.size() && IsSeparator(rest[i]))
                ++i;
            continue;
        }
        if (c == '.' && i > 0 && IsSeparator(rest[i - 1]) && i + 1 < rest.size() && rest[i + 1] == '.') {
            // A parent step: back over the separator just written and the
            // component before it, keeping the separator before that.
            if (!out.empty() && out.back() == '\\')
                out.pop_back();
            // For "a/../b" the output is A at this point; no separator is left, so it is emptied
            // and the result is B. Parent steps beyond the start simply leave it empty.
            size_t cut = out.rfind('\\');
            out.resize(cut == std::string::npos ? 0 : cut + 1);
            i += 2;
            while (i < rest.size() && IsSeparator(rest[i]))
                ++i;
            continue;
        }
        out += base::AsciiUpper(c);
        ++i;
    }
    return out;
}

// --- The layer --------------------------------------------------------------

PakInterface::PakInterface()
{
    // The first layer built stays registered; later ones work only for those who call them
    // directly.
    if (!FindPakInterface())
        RegisterPakInterface(this);
}

PakInterface::~PakInterface()
{
    PakInterface* self = this;
    // Clears the registration only if it still points to this layer, so destroying a second layer
    // leaves the first in use. The call writes to its first argument on failure, hence the local
    // copy.
    gRegisteredLayer.compare_exchange_strong(self, nullptr);
}

namespace {

// Why a file that the mapping refused is no archive; empty when there is no
// file at all, which is no fault.
std::string UnmappedReason(const std::string& name)
{
    // Asked first, because some systems let a folder be opened for reading and it would then get
    // the wrong reason.
    if (plat::DirectoryExists(name))
        return "it is a folder";
    FILE* file = plat::OpenFile(name, "rb");
    // errno has to be read straight after the failed open, before another call can change it.
    if (file == nullptr)
        return errno == ENOENT || errno == ENOTDIR ? std::string()
                                                   : "it cannot be opened (" + std::string(std::strerror(errno)) + ")";
    // An empty file opens normally but gives the mapping nothing to map, so it gets a reason of
    // its own.
    const bool empty = std::fseek(file, 0, SEEK_END) == 0 && std::ftell(file) == 0;
    std::fclose(file);
    return empty ? "it is empty" : "it cannot be mapped into memory";
}

} // namespace

// Wraps MountArchive so that callers may leave out the reason. A false result with an empty reason
// means that there was no such file, which lets a caller treat an optional archive quietly.
bool PakInterface::AddArchive(const std::string& name, std::string* why)
{
    std::string reason;
    const bool added = MountArchive(name, reason);
    if (why != nullptr)
        *why = added ? std::string() : reason;
    return added;
}

// Maps the file, checks the header, reads the whole table and only then adds the files to the
// index, so a damaged table adds none of them. On success a name that was already indexed belongs
// to the newer archive.
bool PakInterface::MountArchive(const std::string& name, std::string& why)
{
    auto archive = std::make_unique<PakArchive>();
    if (!archive->mFile.Open(name)) {
        why = UnmappedReason(name);
        return false;
    }
    // Starts and sizes are 32-bit signed, so is the archive.
    if (archive->mFile.Size() > size_t(INT32_MAX)) {
        why = "it is larger than 2 GB";
        return false;
    }
    // The entries keep this plain pointer. It stays good when mArchives grows, because only the
    // owning pointers move, not the archive they own.
    PakArchive* mounted = archive.get();
    mArchives.push_back(std::move(archive));

    // The archive is itself an entry, so its header and table are
    // unscrambled by the same reads as any archived file.
    PakEntry& self = mIndex[StringToUpper(name)];
    // Clears what an earlier mount under the same name may have left in the entry.
    self = PakEntry{};
    self.mArchive = mounted;
    self.mName = name;
    self.mStart = 0;
    self.mSize = int32_t(mounted->mFile.Size());
    // Read through a handle on that entry rather than by name: the name may
    // normalise to another key (an absolute path, "./main.pak").
    PakFileHandle reader;
    reader.mEntry = &self;

    uint8_t word[4];
    if (Read(word, 1, 4, &reader) != 4) {
        why = "it ends inside its header";
        return false;
    }
    // Read has already unscrambled these bytes, so they compare directly with the expected value.
    if (ReadLe32(word) != kPakMagic) {
        why = "it does not begin with the archive's mark";
        return false;
    }
    if (Read(word, 1, 4, &reader) != 4) {
        why = "it ends inside its header";
        return false;
    }
    if (ReadLe32(word) != kPakVersion) {
        why = "its version is " + std::to_string(ReadLe32(word)) + ", not " + std::to_string(kPakVersion);
        return false;
    }

    struct Record {
        std::string name;
        PakFileTime time;
        int64_t start = 0;
        int64_t size = 0;
    };
    std::vector<Record> records;
    // Sizes can be anything up to 4 GB each in a damaged table, so they are added in 64 bits,
    // where the sum cannot wrap round and slip past the check below.
    int64_t running = 0;
    uint8_t flags = 0;
    // Each record begins with a flag byte. The table ends at a byte with the end flag or when no
    // byte is left.
    while (Read(&flags, 1, 1, &reader) == 1 && !(flags & kPakEndRecordFlag)) {
        uint8_t length = 0;
        // The length is a single byte, at most 255, so a name fits whatever the file says.
        char nameBytes[256];
        uint8_t fields[12];
        if (Read(&length, 1, 1, &reader) != 1 || Read(nameBytes, 1, length, &reader) != length ||
            Read(fields, 1, 12, &reader) != 12) {
            // A record cut short: the table is corrupt.
            why = "its table of files is cut short after " + std::to_string(records.size()) +
                  (records.size() == 1 ? " file" : " files");
            return false;
        }
        Record record;
        // The name ends at its first zero byte, as a C string would.
        record.name.assign(nameBytes, strnlen(nameBytes, length));
        // The twelve bytes hold the size and then the low and high halves of the file time.
        record.size = ReadLe32(fields);
        record.time.mLow = ReadLe32(fields + 4);
        record.time.mHigh = ReadLe32(fields + 8);
        // The table stores no positions; contents follow each other in table order. Files of 100
        // and 50 bytes start at 0 and 100, and if the table ends at 60 they move to 60 and 160
        // once that is known.
        record.start = running;
        running += record.size;
        records.push_back(std::move(record));
    }
    // Without an end record the table ends where the file ends.
    int64_t dataStart = Tell(&reader);
    int64_t fileSize = self.mSize;
    for (Record& record : records) {
        record.start += dataStart;
        // Read, GetChar and GetLine check positions against the entry's size alone, so this test
        // is what keeps them inside the mapping.
        if (record.start + record.size > fileSize) {
            why = "the contents of " + record.name + " run past the end of the file";
            return false;
        }
    }
    for (Record& record : records) {
        // The key is upper-cased but not normalised. A stored name has to use single backslashes
        // already, or the key that Open builds will not match it.
        PakEntry& entry = mIndex[StringToUpper(record.name)];
        entry.mArchive = mounted;
        entry.mName = std::move(record.name);
        entry.mFileTime = record.time;
        // Both values fit, since start plus size is within a file that is itself no larger than
        // INT32_MAX.
        entry.mStart = int32_t(record.start);
        entry.mSize = int32_t(record.size);
    }
    return true;
}

PakFileHandle* PakInterface::OpenW(const wchar_t*, const wchar_t*) { return nullptr; }

PakFileHandle* PakInterface::Open(std::string_view name, const char* mode)
{
    // An archived file hides a file of the same name on the disk, but only for reading. Names
    // missing from the index go on to the disk as they were given, not normalised.
    if (IsReadMode(mode)) {
        auto found = mIndex.find(NormalizePakPath(name));
        if (found != mIndex.end()) {
            auto* handle = new PakFileHandle;
            // The handle points at the index entry itself, so the entry must outlive it.
            handle->mEntry = &found->second;
            return handle;
        }
    }
    return PlainOpen(name, mode);
}

int PakInterface::Close(PakFileHandle* handle)
{
    if (!handle)
        return EOF;
    if (handle->mEntry) {
        // The mapped bytes belong to the archive, so an archived handle has nothing else to
        // release.
        delete handle;
        return 0;
    }
    return PlainClose(handle);
}

// Unlike fseek, an archived seek stops at the ends instead of failing. In a file of 100 bytes,
// SEEK_END with 10 gives 100, and SEEK_CUR with -5 from position 3 gives 0. An unknown origin
// leaves the position where it was.
int PakInterface::Seek(PakFileHandle* handle, int32_t offset, int origin)
{
    if (!handle)
        return -1;
    if (!handle->mEntry)
        return PlainSeek(handle, offset, origin);
    // 64-bit values, so adding an offset to a position near the limit cannot overflow before it is
    // clamped.
    int64_t size = handle->mEntry->mSize;
    int64_t position = handle->mPos;
    switch (origin) {
    case SEEK_SET: position = offset; break;
    case SEEK_CUR: position += offset; break;
    case SEEK_END: position = size + offset; break;
    default: break;
    }
    if (position <= 0 || size <= 0)
        position = 0;
    else if (position > size)
        position = size;
    handle->mPos = int32_t(position);
    return 0;
}

int PakInterface::Tell(PakFileHandle* handle)
{
    if (!handle)
        return -1;
    return handle->mEntry ? handle->mPos : PlainTell(handle);
}

// Copies as many bytes as are left but counts whole elements, like fread. With 10 bytes left, a
// request for three elements of 4 copies all 10, moves the position by 10 and returns 2.
size_t PakInterface::Read(void* buffer, size_t elementSize, size_t count, PakFileHandle* handle)
{
    if (!handle)
        return 0;
    if (!handle->mEntry)
        return PlainRead(buffer, elementSize, count, handle);
    // A zero element size must stop here, as the return value divides by it.
    if (!buffer || elementSize == 0)
        return 0;
    const PakEntry& entry = *handle->mEntry;
    size_t left = handle->mPos < entry.mSize ? size_t(entry.mSize - handle->mPos) : 0;
    size_t wanted = 0;
    // If the byte count overflows, it is more than the file can hold anyway, so what is left is
    // the right amount.
    if (__builtin_mul_overflow(elementSize, count, &wanted) || wanted > left)
        wanted = left;
    const uint8_t* source = entry.mArchive->mFile.Data() + entry.mStart + handle->mPos;
    auto* target = static_cast<uint8_t*>(buffer);
    // Unscrambles into the caller's buffer and leaves the mapped bytes as they are, so the same
    // part can be read again.
    for (size_t i = 0; i < wanted; ++i)
        target[i] = source[i] ^ kPakScrambleByte;
    handle->mPos += int32_t(wanted);
    return wanted / elementSize;
}

// Skips every carriage return, so "\r\n" arrives as a single '\n'. Read does not, so the two can
// disagree on how many bytes a text has.
int PakInterface::GetChar(PakFileHandle* handle)
{
    if (!handle)
        return EOF;
    if (!handle->mEntry)
        return PlainGetChar(handle);
    const PakEntry& entry = *handle->mEntry;
    const uint8_t* view = entry.mArchive->mFile.Data() + entry.mStart;
    while (handle->mPos < entry.mSize) {
        uint8_t byte = view[handle->mPos++] ^ kPakScrambleByte;
        if (byte != '\r')
            return byte;
    }
    return EOF;
}

int PakInterface::UngetChar(int character, PakFileHandle* handle)
{
    if (!handle)
        return EOF;
    if (!handle->mEntry)
        return PlainUngetChar(character, handle);
    // Steps back one byte and does not store the character: the next read returns what the file
    // holds there, even if a different character was pushed back.
    if (handle->mPos > 0)
        --handle->mPos;
    return character;
}

wchar_t* PakInterface::GetLineW(wchar_t* buffer, int, PakFileHandle*) { return buffer; }

// Works like fgets, keeping the '\n' and storing at most length - 1 characters, but drops carriage
// returns, which do not use up room in the buffer.
char* PakInterface::GetLine(char* buffer, int length, PakFileHandle* handle)
{
    if (!handle)
        return nullptr;
    if (!handle->mEntry)
        return PlainGetLine(buffer, length, handle);
    if (!buffer || length <= 0)
        return nullptr;
    const PakEntry& entry = *handle->mEntry;
    const uint8_t* view = entry.mArchive->mFile.Data() + entry.mStart;
    int stored = 0;
    while (stored < length - 1 && handle->mPos < entry.mSize) {
        uint8_t byte = view[handle->mPos++] ^ kPakScrambleByte;
        if (byte == '\r')
            continue;
        buffer[stored++] = char(byte);
        if (byte == '\n')
            break;
    }
    // Null means that the end was reached with nothing stored. A buffer of length 1 with bytes
    // still to come gets an empty string instead.
    if (stored == 0 && handle->mPos >= entry.mSize)
        return nullptr;
    buffer[stored] = '\0';
    return buffer;
}

int PakInterface::AtEnd(PakFileHandle* handle)
{
    if (!handle)
        return 1;
    if (!handle->mEntry)
        return PlainAtEnd(handle);
    return handle->mPos >= handle->mEntry->mSize ? 1 : 0;
}

bool PakInterface::MatchNext(PakFindData& search, PakFindFileData* data)
{
    size_t star = search.mPattern.find('*');
    if (star == std::string::npos)
        return false;
    std::string_view pattern = search.mPattern;
    std::string_view prefix = pattern.substr(0, star);
    std::string_view suffix = pattern.substr(star + 1);
    // As on Windows, an ending of ".*" also accepts names that have no dot.
    bool anyEnding = suffix.empty() || suffix == ".*";

    auto it = mIndex.lower_bound(std::string(prefix));
    // The search remembers the last key instead of an iterator and finds its place again on each
    // call; new keys mounted in between are simply met in order.
    if (search.mHasLastKey) {
        auto last = mIndex.find(search.mLastKey);
        if (last == mIndex.end())
            return false;
        it = std::next(last);
    }
    // Keys that begin with the prefix sit together in key order.
    for (; it != mIndex.end(); ++it) {
        std::string_view key = it->first;
        if (key.substr(0, prefix.size()) != prefix)
            break;
        // The prefix and the ending may not share characters of the key.
        if (!anyEnding && (key.size() < prefix.size() + suffix.size() ||
                           key.substr(key.size() - suffix.size()) != suffix))
            continue;
        const PakEntry& entry = it->second;
        if (data) {
            *data = PakFindFileData{};
            data->mAttributes = 0;
            data->mCreationTime = data->mLastAccessTime = data->mLastWriteTime = entry.mFileTime;
            data->mFileSizeLow = uint32_t(entry.mSize);
            size_t slash = entry.mName.rfind('\\');
            // Only the part after the last backslash is reported, so the caller has to put the
            // folder in front again to open the file.
            data->mFileName = slash == std::string::npos ? entry.mName : entry.mName.substr(slash + 1);
        }
        search.mLastKey = it->first;
        search.mHasLastKey = true;
        return true;
    }
    return false;
}

// The handle returned is the search object itself and must go to FindClose to be freed. When
// nothing matches, the object is deleted here and there is nothing to close.
PakFindHandle PakInterface::FindFirst(std::string_view pattern, PakFindFileData* data)
{
    auto* search = new PakFindData;
    search->mPattern = NormalizePakPath(pattern);
    // The folder is tried at once only if no archive entry matches; otherwise FindNext turns to it
    // after the last entry.
    if (MatchNext(*search, data) || StartFolderSearch(*search, data))
        return reinterpret_cast<PakFindHandle>(search);
    delete search;
    return kPakInvalidFind;
}

bool PakInterface::FindNext(PakFindHandle handle, PakFindFileData* data)
{
    if (handle == kPakInvalidFind || handle == 0)
        return false;
    auto* search = reinterpret_cast<PakFindData*>(handle);
    if (search->mInFolder) {
        if (search->mFolderNext >= search->mFolderMatches.size())
            return false;
        FillFromFolder(search->mFolderMatches[search->mFolderNext++], data);
        return true;
    }
    if (MatchNext(*search, data))
        return true;
    // The archive entries have run out, so the folder's files follow. Names are not compared
    // between the two, so a file present in both is listed twice.
    return StartFolderSearch(*search, data);
}

int PakInterface::FindClose(PakFindHandle handle)
{
    if (handle != kPakInvalidFind && handle != 0)
        delete reinterpret_cast<PakFindData*>(handle);
    return 1;
}

// --- Free functions ---------------------------------------------------------

PakFileHandle* PakOpen(std::string_view name, const char* mode)
{
    // The free functions share this pattern: they ask for the registered layer on each call and
    // fall back to the plain file functions without one.
    if (PakInterface* layer = FindPakInterface())
        return layer->Open(name, mode);
    return PlainOpen(name, mode);
}

int PakClose(PakFileHandle* handle)
{
    if (!handle)
        return EOF;
    // Without a layer an archived handle is still freed by PlainClose, though the result is EOF
    // because it has no mFile.
    if (PakInterface* layer = FindPakInterface())
        return layer->Close(handle);
    return PlainClose(handle);
}

int PakSeek(PakFileHandle* handle, int32_t offset, int origin)
{
    // Null is dealt with before the choice of path because the Plain functions use the handle
    // without checking it.
    if (!handle)
        return -1;
    if (PakInterface* layer = FindPakInterface())
        return layer->Seek(handle, offset, origin);
    return PlainSeek(handle, offset, origin);
}

int PakTell(PakFileHandle* handle)
{
    if (!handle)
        return -1;
    if (PakInterface* layer = FindPakInterface())
        return layer->Tell(handle);
    return PlainTell(handle);
}

size_t PakRead(void* buffer, size_t elementSize, size_t count, PakFileHandle* handle)
{
    if (!handle)
        return 0;
    // Archived contents can be read only by way of the layer; the plain path returns 0 for such a
    // handle.
    if (PakInterface* layer = FindPakInterface())
        return layer->Read(buffer, elementSize, count, handle);
    return PlainRead(buffer, elementSize, count, handle);
}

int PakGetChar(PakFileHandle* handle)
{
    if (!handle)
        return EOF;
    if (PakInterface* layer = FindPakInterface())
        return layer->GetChar(handle);
    return PlainGetChar(handle);
}

int PakUngetChar(int character, PakFileHandle* handle)
{
    if (!handle)
        return EOF;
    if (PakInterface* layer = FindPakInterface())
        return layer->UngetChar(character, handle);
    return PlainUngetChar(character, handle);
}

int PakAtEnd(PakFileHandle* handle)
{
    // Null counts as being at the end, so a loop that reads until the end stops at once after a
    // failed open.
    if (!handle)
        return 1;
    if (PakInterface* layer = FindPakInterface())
        return layer->AtEnd(handle);
    return PlainAtEnd(handle);
}

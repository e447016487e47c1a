// The settings store standing in for the registry, and its text file.
//
// The file reads like an exported registry branch:
//
//   [SOFTWARE\Cat Game]
//   "MusicVolume"=dword:00000032
//   "DemoJumpTime"="1:20"
//   "Blob"=hex:01,02,ff
//
// Value names and strings escape '\\', '"' and every byte outside printable
// ASCII as \xNN, so any bytes survive. A value whose type has no text form of
// its own (or a number that is not four bytes long) is written as
// hex(type):..., so nothing is lost on the way through the file.
#include "platform/files/Settings.h"

#include "base/AsciiCase.h"
#include "base/HexDigit.h"

#include <cerrno>
#include <cstdio>
#include <mutex>

#include "platform/files/FailedSave.h"
#include "platform/files/Files.h"
#include "platform/system/System.h"

namespace plat {

namespace {


// Takes an unsigned char so that bytes from 0x80 up, as in UTF-8 names, do not turn negative and
// pass for control characters.
bool IsControl(unsigned char c) { return c < 0x20 || c == 0x7F; }

// Key paths are backslash separated; empty components (doubled, leading or
// trailing backslashes) carry no name and are dropped.
std::vector<std::string_view> KeyComponents(std::string_view key)
{
    // The parts are views into key and must not outlive its text.
    std::vector<std::string_view> parts;
    size_t i = 0;
    // Running up to and including key.size() is harmless: the last round finds an empty component,
    // drops it and moves i past the end.
    while (i <= key.size()) {
        size_t end = key.find('\\', i);
        if (end == std::string_view::npos)
            end = key.size();
        if (end > i)
            parts.push_back(key.substr(i, end - i));
        i = end + 1;
    }
    return parts;
}

// Gives one spelling to paths that differ only in their backslashes: "\SOFTWARE\\Cat Game\"
// becomes "SOFTWARE\Cat Game". Case is kept; the store lowers it separately when it looks a key
// up.
std::string NormalKey(std::string_view key)
{
    std::string out;
    for (std::string_view part : KeyComponents(key)) {
        if (!out.empty())
            out += '\\';
        out += part;
    }
    return out;
}

// A key name goes into a "[...]" line unescaped (its backslashes are the
// separators), so it may not hold anything that would break the line.
bool ValidKeyName(std::string_view key)
{
    for (char c : key) {
        if (IsControl((unsigned char)c))
            return false;
    }
    // A key of nothing but backslashes has no components left and is refused like an empty one.
    return !NormalKey(key).empty();
}

const char kHex[] = "0123456789abcdef";

// The inverse of LineReader::Quoted. The bytes A, quote, line feed come out as "A\"\x0a". A line
// feed is never written raw, so a value always stays on one line of the file.
void AppendQuoted(std::string& out, const uint8_t* data, size_t size)
{
    out += '"';
    for (size_t i = 0; i < size; ++i) {
        unsigned char c = data[i];
        if (c == '\\' || c == '"') {
            out += '\\';
            out += char(c);
        } else if (c < 0x20 || c >= 0x7F) {
            // Always two digits, so a following character that looks like a digit is not taken in:
            // byte 1 and then the letter a give \x01a, which reads back as the same two bytes.
            out += "\\x";
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += char(c);
        }
    }
    out += '"';
}

void AppendHexList(std::string& out, const std::vector<uint8_t>& data)
{
    for (size_t i = 0; i < data.size(); ++i) {
        if (i > 0)
            out += ',';
        out += kHex[data[i] >> 4];
        out += kHex[data[i] & 15];
    }
}

void AppendValue(std::string& out, const RegValue& v)
{
    // The stored bytes are written with their full length, so a terminating zero, if the data
    // holds one, appears as \x00 and comes back.
    if (v.type == kRegString) {
        AppendQuoted(out, v.data.data(), v.data.size());
    } else if (v.type == kRegDword && v.data.size() == 4) {
        // The data holds the number with its low byte first: 32 00 00 00 in hex is written as
        // dword:00000032. Building it by shifts gives the same text on any processor.
        uint32_t n = uint32_t(v.data[0]) | uint32_t(v.data[1]) << 8 | uint32_t(v.data[2]) << 16 |
                     uint32_t(v.data[3]) << 24;
        char buf[16];
        std::snprintf(buf, sizeof buf, "dword:%08x", unsigned(n));
        out += buf;
    } else if (v.type == kRegBinary) {
        out += "hex:";
        AppendHexList(out, v.data);
    } else {
        // The type number goes into the text, so data that does not fit its type's usual form,
        // such as a three-byte dword, comes back with both its type and its size.
        char buf[24];
        std::snprintf(buf, sizeof buf, "hex(%x):", unsigned(v.type));
        out += buf;
        AppendHexList(out, v.data);
    }
}

// Reads one line of the file. Every access is checked against the line's
// end; errors name what was expected.
class LineReader {
public:
    // Keeps a view and no copy, so the line's text must outlive the reader. mPos never passes the
    // end of the line.
    explicit LineReader(std::string_view line) : mLine(line) {}

    bool AtEnd() const { return mPos >= mLine.size(); }
    // A zero byte in the line looks the same as the end here; AtEnd tells them apart.
    char Peek() const { return AtEnd() ? '\0' : mLine[mPos]; }
    void SkipBlanks()
    {
        while (!AtEnd() && (mLine[mPos] == ' ' || mLine[mPos] == '\t'))
            ++mPos;
    }
    // Moves on only when the character matches, so a caller can try one and then another.
    bool Take(char c)
    {
        if (AtEnd() || mLine[mPos] != c)
            return false;
        ++mPos;
        return true;
    }
    // Only the line's side is lowered, so word must be given in lower case. The position moves
    // only after the whole word has matched, which lets ParseData try its prefixes one after the
    // other from the same place.
    bool TakeWord(std::string_view word)  // ASCII case ignored
    {
        if (mLine.size() - mPos < word.size())
            return false;
        for (size_t i = 0; i < word.size(); ++i) {
            if (base::AsciiLower(mLine[mPos + i]) != word[i])
                return false;
        }
        mPos += word.size();
        return true;
    }

    // Reads from the opening quote to just past the closing one. Bytes outside escapes are taken
    // as they are, so a hand-edited file may hold raw UTF-8. On failure out may hold the part read
    // so far.
    bool Quoted(std::vector<uint8_t>& out, std::string& error)
    {
        out.clear();
        if (!Take('"')) {
            error = "expected '\"'";
            return false;
        }
        for (;;) {
            if (AtEnd()) {
                error = "unterminated string";
                return false;
            }
            char c = mLine[mPos++];
            if (c == '"')
                return true;
            if (c != '\\') {
                out.push_back(uint8_t(c));
                continue;
            }
            if (AtEnd()) {
                error = "unterminated string";
                return false;
            }
            char e = mLine[mPos++];
            if (e == '\\' || e == '"') {
                out.push_back(uint8_t(e));
            } else if (e == 'x') {
                // A digit beyond the end of the line counts as -1, so a cut-off escape gives the
                // same error as a wrong digit and nothing is read past the line.
                int hi = mPos < mLine.size() ? base::HexDigitValue(mLine[mPos]) : -1;
                int lo = mPos + 1 < mLine.size() ? base::HexDigitValue(mLine[mPos + 1]) : -1;
                if (hi < 0 || lo < 0) {
                    error = "\\x must be followed by two hex digits";
                    return false;
                }
                mPos += 2;
                out.push_back(uint8_t(hi * 16 + lo));
            } else {
                error = std::string("unknown escape '\\") + e + "'";
                return false;
            }
        }
    }

    // Up to maxDigits hex digits, at least one.
    bool HexNumber(uint32_t& out, size_t maxDigits)
    {
        out = 0;
        size_t n = 0;
        while (!AtEnd() && base::HexDigitValue(mLine[mPos]) >= 0 && n < maxDigits) {
            out = out * 16 + uint32_t(base::HexDigitValue(mLine[mPos]));
            ++mPos;
            ++n;
        }
        // A hex digit still waiting means the number was too long: with maxDigits 8, "123456789"
        // stops before the 9 and fails instead of being cut short. Eight digits fill the 32 bits
        // exactly, so out cannot overflow.
        return n > 0 && (AtEnd() || base::HexDigitValue(mLine[mPos]) < 0);
    }

    // "01,02,ff" (blanks allowed around items), or nothing at all.
    bool HexList(std::vector<uint8_t>& out, std::string& error)
    {
        out.clear();
        SkipBlanks();
        if (AtEnd())
            return true;
        // After a comma another byte must follow, so "01," fails. Without a comma the list ends
        // and the rest is left to the caller: "01 02" gives one byte, and Parse then complains of
        // the text after the value.
        for (;;) {
            SkipBlanks();
            int hi = mPos < mLine.size() ? base::HexDigitValue(mLine[mPos]) : -1;
            int lo = mPos + 1 < mLine.size() ? base::HexDigitValue(mLine[mPos + 1]) : -1;
            if (hi < 0 || lo < 0) {
                error = "expected a byte as two hex digits";
                return false;
            }
            mPos += 2;
            out.push_back(uint8_t(hi * 16 + lo));
            SkipBlanks();
            if (!Take(','))
                return true;
        }
    }

private:
    std::string_view mLine;
    size_t mPos = 0;
};

// The value part after '=': a string, dword:, hex: or hex(type):.
bool ParseData(LineReader& r, RegValue& out, std::string& error)
{
    // The quote is only looked at, since Quoted takes it itself.
    if (r.Peek() == '"') {
        out.type = kRegString;
        return r.Quoted(out.data, error);
    }
    if (r.TakeWord("dword:")) {
        uint32_t n = 0;
        if (!r.HexNumber(n, 8)) {
            error = "dword: must be followed by 1 to 8 hex digits";
            return false;
        }
        out.type = kRegDword;
        // Split low byte first, as AppendValue joins it. "dword:32" gives 32 00 00 00 in hex and
        // is written back with all eight digits.
        out.data = {uint8_t(n), uint8_t(n >> 8), uint8_t(n >> 16), uint8_t(n >> 24)};
        return true;
    }
    if (r.TakeWord("hex(")) {
        // The number is read straight into out.type, so a type this code has no name for is
        // carried through.
        if (!r.HexNumber(out.type, 8) || !r.Take(')') || !r.Take(':')) {
            error = "expected hex(type): with the type in hex digits";
            return false;
        }
        return r.HexList(out.data, error);
    }
    if (r.TakeWord("hex:")) {
        out.type = kRegBinary;
        return r.HexList(out.data, error);
    }
    error = "expected a string, dword:, hex: or hex(type): value";
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// MemorySettingsStore

bool MemorySettingsStore::KeyExists(std::string_view key)
{
    return mKeys.count(base::AsciiLowerCopy(NormalKey(key))) != 0;
}

// Walks the path from the top and makes each level that is missing, so a stored key has its
// parents stored too. Returns true as well when all of it was there already.
bool MemorySettingsStore::CreateKey(std::string_view key)
{
    if (!ValidKeyName(key))
        return false;
    // Each missing level is made under the spelling of the level above, so
    // the first spelling of a key is the one it keeps.
    std::string name;
    std::string lower;
    for (std::string_view part : KeyComponents(key)) {
        if (!lower.empty()) {
            name += '\\';
            lower += '\\';
        }
        lower += base::AsciiLowerCopy(part);
        // Keys are found by their lower-case path; the spelling to show is kept in the entry.
        auto it = mKeys.find(lower);
        if (it == mKeys.end()) {
            name += part;
            it = mKeys.emplace(lower, Key{name, {}}).first;
        }
        // The stored spelling replaces the one asked for. With "SOFTWARE\Cat Game" present,
        // creating "software\cat game\Video" stores "SOFTWARE\Cat Game\Video".
        name = it->second.name;
    }
    return true;
}

// Key and value name are matched without regard to ASCII case. out is changed only when the value
// is found.
bool MemorySettingsStore::ReadValue(std::string_view key, std::string_view name, RegValue& out)
{
    auto k = mKeys.find(base::AsciiLowerCopy(NormalKey(key)));
    if (k == mKeys.end())
        return false;
    auto v = k->second.values.find(base::AsciiLowerCopy(name));
    if (v == k->second.values.end())
        return false;
    out = v->second.second;
    return true;
}

// Does not make a missing key: CreateKey has to come first, or the write is refused.
bool MemorySettingsStore::WriteValue(std::string_view key, std::string_view name, const RegValue& value)
{
    auto k = mKeys.find(base::AsciiLowerCopy(NormalKey(key)));
    if (k == mKeys.end())
        return false;
    auto& values = k->second.values;
    auto v = values.find(base::AsciiLowerCopy(name));
    // A new name is stored with its spelling; a later write under another case replaces the value
    // alone, so the first spelling stays.
    if (v == values.end())
        values.emplace(base::AsciiLowerCopy(name), std::make_pair(std::string(name), value));
    else
        v->second.second = value;
    return true;
}

bool MemorySettingsStore::DeleteValue(std::string_view key, std::string_view name)
{
    auto k = mKeys.find(base::AsciiLowerCopy(NormalKey(key)));
    if (k == mKeys.end())
        return false;
    // False when there was no such value, which also spares FileSettingsStore a needless save.
    return k->second.values.erase(base::AsciiLowerCopy(name)) != 0;
}

// Removes the key together with everything below it; a key that does not exist gives false and
// changes nothing.
bool MemorySettingsStore::DeleteKey(std::string_view key)
{
    std::string lower = base::AsciiLowerCopy(NormalKey(key));
    auto it = mKeys.find(lower);
    if (it == mKeys.end())
        return false;
    // Sub keys sort directly after their parent's prefix; erase that run.
    std::string below = lower + '\\';
    it = mKeys.erase(it);
    // Names that merely begin alike can lie between a key and its sub keys: "cat game 2" sorts
    // before "cat game\video", since a blank is smaller than a backslash. The loop therefore runs
    // over all names with the bare prefix, erases only those with the backslash and steps over the
    // others.
    while (it != mKeys.end() && it->first.compare(0, lower.size(), lower) == 0) {
        if (it->first.compare(0, below.size(), below) == 0)
            it = mKeys.erase(it);
        else
            ++it;
    }
    return true;
}

// Writes the keys in the order of their lower-case paths, so the same content gives the same text.
// A key without values still gets its line and so survives a save and load.
std::string MemorySettingsStore::Serialize() const
{
    std::string out;
    for (const auto& [lower, key] : mKeys) {
        if (!out.empty())
            out += '\n';
        out += '[';
        out += key.name;
        out += "]\n";
        for (const auto& [lowerName, entry] : key.values) {
            const auto& [name, value] = entry;
            // The value with the empty name is written as @, which Parse turns back into an empty
            // name.
            if (name.empty())
                out += '@';
            else
                AppendQuoted(out, reinterpret_cast<const uint8_t*>(name.data()), name.size());
            out += '=';
            AppendValue(out, value);
            out += '\n';
        }
    }
    return out;
}

// Reads the text line by line and stops at the first mistake, naming its line in error unless that
// is null.
bool MemorySettingsStore::Parse(std::string_view text, std::string* error)
{
    // Everything goes into a separate store first, so a mistake halfway leaves this one as it was.
    MemorySettingsStore parsed;
    std::string current;  // lower-case path of the key being filled
    bool haveKey = false;
    size_t lineNo = 0;
    size_t pos = 0;
    std::string why;

    // Always returns false, so each check can report and leave in one statement. Lines count from
    // 1, as lineNo is raised before a line is looked at.
    auto fail = [&](const std::string& message) {
        if (error)
            *error = "line " + std::to_string(lineNo) + ": " + message;
        return false;
    };

    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos)
            end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        pos = end + 1;
        ++lineNo;
        // Accepts files with Windows line ends; left in place, the carriage return would count as
        // text after the value.
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);

        size_t start = 0;
        while (start < line.size() && (line[start] == ' ' || line[start] == '\t'))
            ++start;
        line.remove_prefix(start);
        if (line.empty() || line[0] == ';' || line[0] == '#')
            continue;

        if (line[0] == '[') {
            // The last bracket closes the name, so a key name may itself hold one: "[a]b]" names
            // the key "a]b".
            size_t close = line.rfind(']');
            if (close == 0 || close == std::string_view::npos)
                return fail("key line without a closing ']'");
            // Only blanks may follow, so a comment needs a line of its own.
            for (size_t i = close + 1; i < line.size(); ++i) {
                if (line[i] != ' ' && line[i] != '\t')
                    return fail("unexpected text after ']'");
            }
            std::string_view name = line.substr(1, close - 1);
            if (!ValidKeyName(name))
                return fail("empty key name or control character in key name");
            // The name was checked just above, so this cannot be refused. A key that appears twice
            // is filled further, and a value given twice keeps the later data.
            parsed.CreateKey(name);
            current = base::AsciiLowerCopy(NormalKey(name));
            haveKey = true;
            continue;
        }

        if (line[0] != '"' && line[0] != '@')
            return fail("expected a [key] line or a \"name\"=value line");
        if (!haveKey)
            return fail("value before the first [key] line");

        LineReader r(line);
        std::vector<uint8_t> nameBytes;
        // With @ nothing is added to nameBytes, which leaves the name empty.
        if (!r.Take('@') && !r.Quoted(nameBytes, why))
            return fail("value name: " + why);
        r.SkipBlanks();
        if (!r.Take('='))
            return fail("expected '=' after the value name");
        r.SkipBlanks();
        RegValue value;
        if (!ParseData(r, value, why))
            return fail(why);
        r.SkipBlanks();
        if (!r.AtEnd())
            return fail("unexpected text after the value");
        // Built from the byte range, so a name holding a zero byte is not cut off there.
        std::string valueName(nameBytes.begin(), nameBytes.end());
        parsed.WriteValue(current, valueName, value);
    }

    // Reached only when every line was good; the old keys go away with parsed.
    mKeys.swap(parsed.mKeys);
    return true;
}

// ---------------------------------------------------------------------------
// FileSettingsStore

FileSettingsStore::FileSettingsStore(std::string path) : mPath(std::move(path)) {}

// Replaces the content of memory with that of the file. error may be null.
bool FileSettingsStore::Load(std::string* error)
{
    // Cleared before reading, since a failing Parse leaves the keys alone: without this a failed
    // load would keep the old ones.
    mKeys.clear();
    mLoadFailed = false;
    std::vector<uint8_t> bytes;
    if (!ReadWholeFile(mPath, bytes)) {
        // No file yet is an empty store, not an error.
        if (!FileExists(mPath) && !DirectoryExists(mPath))
            return true;
        // Tells the next Save that the path holds something that was not read and must not be
        // overwritten.
        mLoadFailed = true;
        if (error)
            *error = mPath + ": cannot be read";
        return false;
    }
    std::string why;
    std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    if (!Parse(text, &why)) {
        mLoadFailed = true;
        if (error)
            *error = mPath + ": " + why;
        return false;
    }
    return true;
}

bool FileSettingsStore::Save()
{
    // mkdir -p for the folder of the file, one level at a time.
    size_t slash = mPath.rfind('/');
    // A bare file name, or a file directly in the root, has no folder to make.
    if (slash != std::string::npos && slash > 0) {
        std::string folder = mPath.substr(0, slash);
        int madeError = 0;
        // Starting at 1 keeps the leading slash from counting as an empty level. "/home/a" is
        // tried as "/home" and then, at the end of the text, as "/home/a".
        for (size_t i = 1; i <= folder.size(); ++i) {
            if (i == folder.size() || folder[i] == '/') {
                std::string level = folder.substr(0, i);
                // errno is copied at once, before another call can change it. A failure here does
                // not end the save; whether the whole folder exists afterwards decides.
                if (!DirectoryExists(level) && !CreateDirectory(level))
                    madeError = errno;
            }
        }
        if (!DirectoryExists(folder)) {
            TellFailedSave(mPath, "its folder cannot be made (" + FailedSaveReason(madeError) + ")");
            return false;
        }
    }
    // A file we could not understand is the user's data all the same: it is
    // kept beside the new one instead of being written over.
    if (mLoadFailed) {
        // If the file has gone since the load there is nothing to keep, and the save goes on.
        if (FileExists(mPath) && !MoveAside(mPath)) {
            TellFailedSave(mPath, "the unreadable file there cannot be moved aside (" + FailedSaveReason(errno) + ")");
            return false;
        }
        // Cleared only once the old file is out of the way. A failed move leaves it set, so the
        // next save tries again; after a good one, later saves replace the store's own file
        // without setting more copies aside.
        mLoadFailed = false;
    }
    std::string text = Serialize();
    if (!WriteFileAtomic(mPath, text.data(), text.size())) {
        TellFailedSave(mPath, FailedSaveReason(errno));
        return false;
    }
    return true;
}

// A change whose save fails stays in memory, so the running program reads
// back what it wrote; the next successful save writes it out.
bool FileSettingsStore::CreateKey(std::string_view key)
{
    // A key that exists needs no change, so the file is not written again.
    if (KeyExists(key))
        return true;
    if (!MemorySettingsStore::CreateKey(key))
        return false;
    return Save();
}

// Saves only when the change in memory was made. False can therefore mean a missing key or a
// failed save; in the second case the new value can still be read.
bool FileSettingsStore::WriteValue(std::string_view key, std::string_view name, const RegValue& value)
{
    return MemorySettingsStore::WriteValue(key, name, value) && Save();
}

bool FileSettingsStore::DeleteValue(std::string_view key, std::string_view name)
{
    return MemorySettingsStore::DeleteValue(key, name) && Save();
}

// Deleting a key that is not there returns false without touching the file.
bool FileSettingsStore::DeleteKey(std::string_view key)
{
    return MemorySettingsStore::DeleteKey(key) && Save();
}

// ---------------------------------------------------------------------------
// The process-wide store

namespace {
// Guards the pointer below, not the content of the store it points to.
std::mutex gStoreMutex;
std::unique_ptr<SettingsStore> gStore;
} // namespace

// Makes the file store at the first call and gives the same one afterwards. The lock ends with the
// return, so the reference is used without it and is good only until SetSettingsStore replaces the
// store.
SettingsStore& GetSettingsStore()
{
    std::lock_guard<std::mutex> lock(gStoreMutex);
    if (!gStore) {
        auto store = std::make_unique<FileSettingsStore>(DefaultSettingsPath());
        // A malformed file leaves an empty store; the file is moved aside on
        // the first save.
        store->Load();
        // Published only after loading, so no caller gets a store that is still being filled.
        gStore = std::move(store);
    }
    return *gStore;
}

// Takes over the store and destroys the one before it. A null store makes the next
// GetSettingsStore load the default file afresh.
void SetSettingsStore(std::unique_ptr<SettingsStore> store)
{
    std::lock_guard<std::mutex> lock(gStoreMutex);
    gStore = std::move(store);
}

// The folder need not exist yet: Save makes the missing levels before it writes.
std::string DefaultSettingsPath() { return GetUserConfigFolder() + "/catgame/registry.txt"; }

} // namespace plat

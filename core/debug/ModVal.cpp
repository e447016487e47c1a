// Tweakable constants: the tag scan over the program image, the literal
// parsers, and the reload that re-reads the tagged source files.
#include "core/debug/ModVal.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/files/Files.h"
#include "platform/window/MessageBox.h"
#include "platform/system/Process.h"

namespace Zest {

namespace {

// Lets literals marked in the source be changed while the program runs. The first reload scans the
// writable data of the loaded images for tags and files each under its source name, line and
// index. HookModVal gives a tag a record and marks its file as tracked; each reload then reads the
// tracked files again with FileParser, which writes the literals it finds into the records. All of
// this hangs on the one ModValState, whose lock the scan, the hooking and the reset each take for
// themselves. ResetModVals undoes everything, and the next reload starts with a new scan.
const char kTagWord[] = "ZESTMODVAL";
constexpr size_t kTagWordLength = sizeof(kTagWord) - 1;
// fgets-sized lines: a longer line is read in pieces, each counted as a line.
constexpr int kMaxLine = 8192;

struct ModValState {
    ModValFileMap files;
    // Every hooked tag with the record it owns, so the records can be freed
    // and the tags put back as they were.
    std::vector<std::pair<ModValHook*, std::unique_ptr<ModValRecord>>> hooked;
    // The newest file time seen so far, starting from the executable's own. 0 means that the image
    // has still to be scanned.
    uint64_t newestTime = 0;
    std::mutex lock;

    // The tags are variables of the program and the records belong to this state, so the tags must
    // let go of them before they are freed.
    ~ModValState() { Unhook(); }

    // Takes no lock itself; ResetModVals calls it with the lock held. Each tag loses its pointer
    // before clear() frees the records, and mUnhooked at 1 makes the next HookModVal build a new
    // one.
    void Unhook()
    {
        for (auto& [tag, record] : hooked) {
            tag->mRecord.store(nullptr);
            tag->mUnhooked.store(1);
        }
        hooked.clear();
    }
};

// Built on first use, so it is ready whenever the first tag is hooked, even during static
// initialisation.
ModValState& State()
{
    static ModValState state;
    return state;
}

// The scan reads whole program segments, the padding between objects
// included; those bytes belong to nobody, so the address checker is told to
// let these plain reads be. Nothing else in this file reads outside what it
// owns.
__attribute__((no_sanitize("address"))) bool BytesMatch(const char* at, const char* word, size_t length)
{
    for (size_t i = 0; i < length; ++i) {
        if (at[i] != word[i])
            return false;
    }
    return true;
}

// The zero-terminated text from at, cut at the block's end.
__attribute__((no_sanitize("address"))) std::string TextUpTo(const char* at, const char* end)
{
    std::string text;
    while (at < end && *at != '\0')
        text.push_back(*at++);
    return text;
}

bool IsAsciiLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

// An optional leading minus; returns where the digits start.
const char* SkipMinus(const char* text, bool* negative)
{
    *negative = *text == '-';
    return *negative ? text + 1 : text;
}

// File times in 100-nanosecond units, 0 when the file cannot be read.
uint64_t FileTimeOf(const std::string& path)
{
    plat::FileTime time;
    if (path.empty() || !plat::GetModifiedTime(path, time) || time.seconds < 0)
        return 0;
    // For example, 2 seconds and 500 nanoseconds give 20000005. The 0 for an unreadable file is
    // never newer than newestTime, so such a file does not count as changed.
    return static_cast<uint64_t>(time.seconds) * 10000000u + time.nanoseconds / 100u;
}

void ShowModValBox(const std::string& text, const char* caption, uint32_t icon)
{
    plat::ShowMessageBox(text, caption, plat::kMbOk | icon);
}

void ShowLineError(const std::string& file, int line, const char* what)
{
    char text[64];
    std::snprintf(text, sizeof(text), " on line %d%s", line, what);
    ShowModValBox("ERROR in " + file + text, "MODVAL ERROR", plat::kMbIconError);
}

// One source file read line by line with the lexical rules of the reload.
class FileParser {
public:
    FileParser(const std::string& name, ModValFile& file) : mName(name), mFile(file) {}

    // Feeds the file to ScanLine line by line, with mState carrying an open string or comment from
    // one line to the next. A file that ends inside one is an error. False means that the user has
    // already been shown a box.
    bool Run(FILE* in)
    {
        std::vector<char> buffer(kMaxLine);
        while (std::fgets(buffer.data(), kMaxLine, in) != nullptr) {
            ++mLineNumber;
            std::string line(buffer.data());
            // The carriage return has to go too: in a file with CRLF line ends it would hide a
            // trailing backslash from EndsWithBackslash.
            while (!line.empty() && (line.back() == '\n' || line.back() == '\r'))
                line.pop_back();
            if (!ScanLine(line))
                return false;
        }
        switch (mState) {
        case kString:
            ShowLineError(mName, mLineNumber, ": Error parsing quotes");
            return false;
        case kLineComment:
            ShowLineError(mName, mLineNumber, ": Error parsing c++ comment");
            return false;
        case kBlockComment:
            ShowLineError(mName, mLineNumber, ": Error parsing c comment");
            return false;
        default:
            return true;
        }
    }

private:
    enum LexState { kCode, kString, kLineComment, kBlockComment };

    static bool EndsWithBackslash(const std::string& line) { return !line.empty() && line.back() == '\\'; }

    // Walks one line from the state the last one left. Only parentheses in plain code reach
    // TaggedCall, so a tagged call inside a string or a comment changes nothing.
    bool ScanLine(const std::string& line)
    {
        if (mState == kLineComment) {
            if (!EndsWithBackslash(line))
                mState = kCode;
            return true;
        }
        size_t i = 0;
        while (i < line.size()) {
            if (mState == kBlockComment) {
                // Without a close on this line the state stays, and the next line goes on inside
                // the comment.
                size_t close = line.find("*/", i);
                if (close == std::string::npos)
                    return true;
                mState = kCode;
                i = close + 2;
                continue;
            }
            if (mState == kString) {
                // A backslash takes the next character with it, so an escaped quote does not close
                // the string. As the line's last character it moves i one past the end, which is
                // why the test below is i < line.size().
                while (i < line.size() && line[i] != '"')
                    i += line[i] == '\\' ? 2 : 1;
                if (i < line.size()) {
                    mState = kCode;
                    ++i;
                    continue;
                }
                if (EndsWithBackslash(line))
                    return true;  // the string goes on on the next line
                ShowLineError(mName, mLineNumber, ": Error parsing quotes");
                return false;
            }
            char c = line[i];
            if (c == '"') {
                mState = kString;
                ++i;
            } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '/') {
                // A line comment ends with its line unless a backslash joins the next line to it;
                // ScanLine then skips that line whole.
                if (EndsWithBackslash(line))
                    mState = kLineComment;
                return true;
            } else if (c == '/' && i + 1 < line.size() && line[i + 1] == '*') {
                mState = kBlockComment;
                i += 2;
            } else {
                if (c == '(' && !TaggedCall(line, i))
                    return false;
                ++i;
            }
        }
        // A string must close on its line unless a backslash carries it on.
        if (mState == kString && !EndsWithBackslash(line)) {
            // Reached when the opening quote was the line's last character, or when a string was
            // carried on to an empty line; the loop catches the other cases.
            ShowLineError(mName, mLineNumber, ": Error parsing quotes");
            return false;
        }
        return true;
    }

    // The opening parenthesis at open; false only for a tagged call whose
    // literal does not parse.
    bool TaggedCall(const std::string& line, size_t open)
    {
        // "M(" gives index 0 and "M1(" to "M9(" give 1 to 9, which tells several calls on one line
        // apart. A letter before the M means a longer name: "FORM(" is no tagged call. At least
        // one character must stand before the M, so a call at the very start of a line is passed
        // over.
        int index = -1;
        if (open >= 2 && line[open - 1] == 'M' && !IsAsciiLetter(line[open - 2]))
            index = 0;
        else if (open >= 3 && line[open - 1] >= '1' && line[open - 1] <= '9' && line[open - 2] == 'M' &&
                 !IsAsciiLetter(line[open - 3]))
            index = line[open - 1] - '0';
        if (index < 0)
            return true;
        // The scan filed the tags under the line numbers of the built source. A call on a line
        // with no such entry is left alone, and the record keeps its values.
        auto entry = mFile.mLines.find({mLineNumber, index});
        if (entry == mFile.mLines.end())
            return true;

        // The literal must follow the parenthesis directly, since none of the parsers skips
        // blanks.
        const char* text = line.c_str() + open + 1;
        std::string stringValue;
        int intValue = 0;
        double floatValue = 0.0;
        // The order matters: the integer parser wants the closing parenthesis right after its
        // digits, so "1.5)" fails there and goes on to the float parser, while "15)" never reaches
        // it. Values not parsed stay 0 or empty, and the clear drops what a failed string parse
        // left behind.
        if (!ParseModValString(stringValue, text)) {
            stringValue.clear();
            if (!ParseModValInt(text, &intValue) && !ParseModValFloat(&floatValue, text)) {
                ShowLineError(mName, mLineNumber, ".  Parsing Error.");
                return false;
            }
        }
        ModValHook* tag = entry->second.mTag;
        // A tag that has no record yet, or lost it in a reset, gets one here, so a new value is
        // kept even before the program asks for it.
        ModValRecord* record = tag->mRecord.load();
        if (tag->mUnhooked.load() != 0 || record == nullptr)
            record = HookModVal(tag);
        record->mFloatValue = floatValue;
        record->mIntValue = intValue;
        record->mStringValue = stringValue;
        record->mOverridden = 1;
        return true;
    }

    const std::string& mName;
    ModValFile& mFile;
    int mLineNumber = 0;
    LexState mState = kCode;
};

} // namespace

// Hands out the live map, not a copy, and takes no lock.
ModValFileMap& GetModValFileMap()
{
    return State().files;
}

// Finds the first match at or after from, or null. The length check comes first because the
// subtraction for last would wrap for a word longer than the block. With 100 bytes and a word of
// 10, last is at offset 90, so no comparison reads past the end. A from beyond last simply finds
// nothing.
__attribute__((no_sanitize("address"))) const char* FindStringInBlock(const std::string& word, const char* blockStart,
                                                                       size_t blockLength, const char* from)
{
    if (word.empty() || blockStart == nullptr || word.size() > blockLength)
        return nullptr;
    const char* last = blockStart + (blockLength - word.size());
    const char* at = from < blockStart ? blockStart : from;
    const char first = word[0];
    for (; at <= last; ++at) {
        if (*at == first && BytesMatch(at, word.data(), word.size()))
            return at;
    }
    return nullptr;
}

// Takes the line and index off the end of a tag's text, reading backwards: "a.cpp12,3" becomes
// "a.cpp" with 12 and 3. Both numbers need a digit and something must be left in front of them. On
// false neither the text nor the two numbers have been touched.
bool SplitTrailingNumberPair(std::string& text, int* first, int* second)
{
    size_t end = text.size();
    size_t i = end;
    while (i > 0 && IsDigit(text[i - 1]))
        --i;
    if (i == end || i == 0 || text[i - 1] != ',')
        return false;
    size_t comma = i - 1;
    size_t start = comma;
    while (start > 0 && IsDigit(text[start - 1]))
        --start;
    if (start == comma || start == 0)
        return false;
    int a = 0;
    int b = 0;
    if (std::sscanf(text.c_str() + start, "%d,%d", &a, &b) != 2)
        return false;
    *first = a;
    *second = b;
    text.erase(start);
    return true;
}

// Files every tag in one block under its source name, line and index, and returns whether there
// was one. It does not mark the files as tracked; that is left to HookModVal, so the reload skips
// a file until one of its tags is hooked.
bool ScanBlockForModVals(const char* block, size_t length)
{
    const std::string word(kTagWord, kTagWordLength);
    const char* end = block + length;
    bool found = false;
    ModValState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    for (const char* at = FindStringInBlock(word, block, length, block); at != nullptr;
         at = FindStringInBlock(word, block, length, at + 1)) {
        // A tag's hook lies in front of its text, inside the same block, and
        // is aligned as the compiler places it.
        if (static_cast<size_t>(at - block) < kModValTextOffset)
            continue;
        // Bytes that spell the tag word by chance are dropped here or by the number pair below;
        // only then is the address treated as a ModValHook.
        if (reinterpret_cast<uintptr_t>(at - kModValTextOffset) % alignof(ModValHook) != 0)
            continue;
        std::string text = TextUpTo(at + kTagWordLength, end);
        int line = 0;
        int index = 0;
        if (!SplitTrailingNumberPair(text, &line, &index))
            continue;
        auto* tag = reinterpret_cast<ModValHook*>(const_cast<char*>(at - kModValTextOffset));
        // Should two tags carry the same file, line and index, the one found last takes the entry.
        state.files[text].mLines[{line, index}] = ModValLine{tag, index};
        found = true;
    }
    return found;
}

void ScanImageForModVals()
{
    // Each loaded image is one run of segments; the program's own comes
    // first, and the first run that held tags ends the walk. Tags are
    // variables, so only the writable data of an image can hold one; text
    // that merely reads like a tag among the constants is never hooked.
    for (const std::vector<plat::MemoryRange>& image : plat::LoadedImageRanges()) {
        bool found = false;
        for (const plat::MemoryRange& range : image) {
            // The rest of the image is still scanned after a hit, as its tags may be spread over
            // several ranges.
            if (range.writable && ScanBlockForModVals(range.start, range.length))
                found = true;
        }
        if (found)
            return;
    }
}

// Returns the tag's record, making one if it has none. It takes the state's lock, which a thread
// cannot take twice, so no caller may hold it; the reload gets here through TaggedCall.
ModValRecord* HookModVal(ModValHook* tag)
{
    ModValState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    // Checked under the lock, so two threads that hook the same tag at once end up with the same
    // record.
    if (tag->mUnhooked.load() == 0 && tag->mRecord.load() != nullptr)
        return tag->mRecord.load();
    const char* text = reinterpret_cast<const char*>(tag) + kModValTextOffset + kTagWordLength;
    std::string file(text);
    int line = 0;
    int index = 0;
    if (SplitTrailingNumberPair(file, &line, &index))
        state.files[file].mTracked = true;
    auto record = std::make_unique<ModValRecord>();
    ModValRecord* result = record.get();
    // The state owns the record before the tag points at it. When the vector grows only the owning
    // pointers move, so result stays valid until Unhook.
    state.hooked.emplace_back(tag, std::move(record));
    // The pointer goes in before the flag clears, so a tag hooked again after a reset never shows
    // mUnhooked at 0 without a record.
    tag->mRecord.store(result);
    tag->mUnhooked.store(0);
    return result;
}

// Reads a quoted literal up to its closing quote and ignores what follows. Only four escapes are
// known; any other, or a missing closing quote, gives false, and out may then hold the part read
// so far.
bool ParseModValString(std::string& out, const char* text)
{
    out.clear();
    if (text == nullptr || *text != '"')
        return false;
    for (const char* p = text + 1; *p != '\0'; ++p) {
        if (*p == '"')
            return true;
        if (*p != '\\') {
            out.push_back(*p);
            continue;
        }
        ++p;
        switch (*p) {
        case '"': out.push_back('"'); break;
        case '\\': out.push_back('\\'); break;
        case 'n': out.push_back('\n'); break;
        case 't': out.push_back('\t'); break;
        default: return false;  // also the end of the text
        }
    }
    return false;
}

// Reads a decimal or 0x literal that ends at the closing parenthesis. A minus goes with decimals
// only: "-0x10)" stops at the x and is refused. On false the result is 0.
bool ParseModValInt(const char* text, int* out)
{
    *out = 0;
    if (text == nullptr)
        return false;
    bool negative;
    const char* p = SkipMinus(text, &negative);
    // The value wraps in 32 bits, so 0xFFFFFFFF reads as -1.
    uint32_t value = 0;
    int digits = 0;
    if (!negative && p[0] == '0' && (p[1] == 'x' || p[1] == 'X')) {
        p += 2;
        for (;; ++p) {
            int digit;
            if (IsDigit(*p))
                digit = *p - '0';
            else if (*p >= 'a' && *p <= 'f')
                digit = *p - 'a' + 10;
            else if (*p >= 'A' && *p <= 'F')
                digit = *p - 'A' + 10;
            else
                break;
            // "0x1F)" gives 1, then 1 * 16 + 15 = 31.
            value = value * 16u + static_cast<uint32_t>(digit);
            ++digits;
        }
    } else {
        for (; IsDigit(*p); ++p) {
            value = value * 10u + static_cast<uint32_t>(*p - '0');
            ++digits;
        }
    }
    // Refuses "0x)" for having no digits, and anything between the number and the parenthesis, a
    // blank included.
    if (digits == 0 || *p != ')')
        return false;
    // Negated while unsigned, so even -2147483648 involves no signed overflow.
    if (negative)
        value = 0u - value;
    *out = static_cast<int>(value);
    return true;
}

// Reads digits with an optional point and an optional f: "1.25f)" gives 1 + 2 * 0.1 + 5 * 0.01.
// Exponents are not read, so "1e5)" is refused.
bool ParseModValFloat(double* out, const char* text)
{
    *out = 0.0;
    if (text == nullptr)
        return false;
    bool negative;
    const char* p = SkipMinus(text, &negative);
    double value = 0.0;
    int digits = 0;
    for (; IsDigit(*p); ++p, ++digits)
        value = value * 10.0 + (*p - '0');
    if (*p == '.') {
        ++p;
        double place = 0.1;
        for (; IsDigit(*p); ++p, ++digits) {
            value += (*p - '0') * place;
            place *= 0.1;
        }
    }
    if (*p == 'f')
        ++p;
    // Digits on either side of the point count, so ".5)" and "5.)" pass while a lone point does
    // not.
    if (digits == 0 || *p != ')')
        return false;
    *out = negative ? -value : value;
    return true;
}

// Reads every tracked file again, whether or not its time has moved; the times only decide between
// true and the warning. The first file that cannot be opened or parsed ends the reload with false,
// and records already written keep their new values.
bool ReloadModVals()
{
    ModValState& state = State();
    // True on the first reload and after ResetModVals. Starting from the executable's time, only a
    // source saved after the program was built counts as changed.
    if (state.newestTime == 0) {
        state.newestTime = FileTimeOf(plat::GetExecutablePath());
        ScanImageForModVals();
    }

    bool changed = false;
    std::string parsed;
    for (auto& [name, file] : state.files) {
        if (!file.mTracked)
            continue;
        uint64_t time = FileTimeOf(name);
        if (time > state.newestTime) {
            state.newestTime = time;
            changed = true;
        }
        if (!parsed.empty())
            parsed += "\r\n  ";
        parsed += name;

        FILE* in = plat::OpenFile(name, "r");
        if (in == nullptr) {
            ShowModValBox("ERROR: Unable to open " + name + " for reparsing.", "MODVAL ERROR!", plat::kMbIconError);
            return false;
        }
        FileParser parser(name, file);
        bool ok = parser.Run(in);
        // Closed before the result is looked at, so a failed parse does not leave the file open.
        std::fclose(in);
        if (!ok)
            return false;
    }

    if (!changed) {
        ShowModValBox("WARNING: No file changes detected.  Files parsed: \r\n  " + (parsed.empty() ? "none" : parsed),
                      "MODVAL WARNING!", plat::kMbIconWarning);
        return false;
    }
    return true;
}

// Frees every record, so pointers that HookModVal returned are invalid afterwards. The cleared map
// and time make the next reload scan the image again.
void ResetModVals()
{
    ModValState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.Unhook();
    state.files.clear();
    state.newestTime = 0;
}

} // namespace Zest

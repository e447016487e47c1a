/*
 * Converts a layout between its in-memory tree, its binary file form and its text form. Writing
 * appends item records and sections to one growing buffer, then patches the directory and header
 * once the offsets are known. Reading follows those offsets back, checking each range before
 * touching its bytes, with a running position shared by the recursive record readers. The text
 * side is a lexer feeding a recursive parser that holds one token of lookahead, plus formatters
 * that print what the parser accepts. Failures return false at once, and the reason goes through
 * an optional error string.
 */
#include "tools/LytWriter.h"

#include <algorithm>
#include <cstdio>

#include "base/HexDigit.h"

namespace lyttools {

namespace {

// Bounds the recursion of both ReadRecord and ParseRecord, so input cannot drive the call stack
// arbitrarily deep. An item's root is depth 0, so depth 1000 is still accepted and 1001 is
// refused.
constexpr size_t kMaxDepth = 1000;  // nesting the text form is asked to show

// Callers may pass a null error when they only want the true or false result.
void Fail(std::string* error, const std::string& reason)
{
    if (error != nullptr)
        *error = reason;
}

void AppendU16(std::vector<uint8_t>& out, uint16_t value)
{
    // The cast keeps the low byte, so 0x1234 is stored as 34 12.
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

void AppendU32(std::vector<uint8_t>& out, uint32_t value)
{
    for (int shift = 0; shift < 32; shift += 8)
        out.push_back(static_cast<uint8_t>(value >> shift));
}

uint16_t GetU16(const uint8_t* p)
{
    return static_cast<uint16_t>(p[0] | (p[1] << 8));
}

uint32_t GetU32(const uint8_t* p)
{
    // Each byte is widened to unsigned before shifting; as a plain int, a top byte of 0x80 or more
    // shifted by 24 would reach the sign bit.
    return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
           (static_cast<uint32_t>(p[3]) << 24);
}

bool AppendName(std::vector<uint8_t>& out, const std::string& name, std::string* error)
{
    // A name of exactly 24 bytes is refused too, since the field must keep at least one zero after
    // the text.
    if (name.size() >= kNameSize) {
        Fail(error, "the name \"" + name + "\" is longer than 23 bytes");
        return false;
    }
    out.insert(out.end(), name.begin(), name.end());
    // Zero padding brings the field to its full 24 bytes, which keeps everything after it at fixed
    // offsets: "root" gets 20 zeros.
    out.insert(out.end(), kNameSize - name.size(), 0);
    return true;
}

bool AppendProperties(std::vector<uint8_t>& out, const Properties& properties, std::string* error)
{
    for (const Property& property : properties) {
        // Both lengths are checked before the narrowing casts below; 65536 would otherwise be
        // written as 0 and the reader would lose its place.
        if (property.key.size() > 0xFFFF || property.value.size() > 0xFFFF) {
            Fail(error, "a key or value is longer than 65535 bytes");
            return false;
        }
        AppendU16(out, static_cast<uint16_t>(property.key.size()));
        AppendU16(out, static_cast<uint16_t>(property.value.size()));
        out.insert(out.end(), property.key.begin(), property.key.end());
        out.insert(out.end(), property.value.begin(), property.value.end());
    }
    return true;
}

// Shared by real records and by the two sections, which use the same 36 bytes: 24 for the name, 4
// + 4 for type and subtype, 2 + 2 for the counts. On failure the caller drops the whole buffer, so
// nothing is rolled back here.
bool AppendRecordHeader(std::vector<uint8_t>& out, const std::string& name, uint32_t type, uint32_t subtype,
                        size_t propertyCount, size_t childCount, std::string* error)
{
    if (propertyCount > 0xFFFF || childCount > 0xFFFF) {
        Fail(error, "more than 65535 properties or children");
        return false;
    }
    if (!AppendName(out, name, error))
        return false;
    AppendU32(out, type);
    AppendU32(out, subtype);
    AppendU16(out, static_cast<uint16_t>(propertyCount));
    AppendU16(out, static_cast<uint16_t>(childCount));
    return true;
}

// Writes the record, then its children depth first, which is the order ReadRecord consumes them
// in. No child offsets are stored, so the counts in the header are the only guide to where each
// child starts.
bool AppendRecord(std::vector<uint8_t>& out, const Record& record, std::vector<size_t>* offsets, std::string* error)
{
    // Noted before the header is appended, so the offset is that of the header's first byte and
    // parents come before their children.
    if (offsets != nullptr)
        offsets->push_back(out.size());
    if (!AppendRecordHeader(out, record.name, record.type, record.subtype, record.properties.size(),
                            record.children.size(), error))
        return false;
    if (!AppendProperties(out, record.properties, error))
        return false;
    for (const Record& child : record.children) {
        if (!AppendRecord(out, child, offsets, error))
            return false;
    }
    return true;
}

bool AppendSection(std::vector<uint8_t>& out, const std::vector<Properties>& entries, const char* what,
                   std::string* error)
{
    // The first entry sets the property count for the section. With no entries both counts are 0
    // and the section is still written as a bare 36-byte header.
    const size_t count = entries.empty() ? 0 : entries.front().size();
    for (const Properties& entry : entries) {
        // Entries carry no count of their own, so one with a different number of properties would
        // shift every entry after it when read back.
        if (entry.size() != count) {
            Fail(error, std::string("every entry of the ") + what +
                            " section needs the same number of properties (the first has " +
                            std::to_string(count) + ", one has " + std::to_string(entry.size()) + ")");
            return false;
        }
    }
    if (!AppendRecordHeader(out, "", 0, 0, count, entries.size(), error))
        return false;
    for (const Properties& entry : entries) {
        if (!AppendProperties(out, entry, error))
            return false;
    }
    return true;
}

// Stops at the first zero or at the field's end, so a name that fills all its bytes without a
// terminator is still read within bounds.
std::string FieldText(const uint8_t* bytes, size_t length)
{
    size_t used = 0;
    while (used < length && bytes[used] != 0)
        ++used;
    return std::string(reinterpret_cast<const char*>(bytes), used);
}

// Raw bytes, so the printed form keeps whatever the file holds.
bool ReadProperties(const uint8_t* data, size_t end, size_t& at, uint32_t count, Properties& out)
{
    // On success at is left just past the last property, where the caller goes on reading. On
    // failure it may stand in the middle of a property, and the properties read so far stay in
    // out.
    for (uint32_t i = 0; i < count; ++i) {
        // The position is compared first because end - at is unsigned and would wrap to a huge
        // number if at were beyond end.
        if (at > end || end - at < 4)
            return false;
        const size_t keyLength = GetU16(data + at);
        const size_t valueLength = GetU16(data + at + 2);
        at += 4;
        // The 4 length bytes are known to fit, so at cannot exceed end here. The two lengths add
        // up to at most 131070, which cannot overflow.
        if (end - at < keyLength + valueLength)
            return false;
        Property property;
        property.key.assign(reinterpret_cast<const char*>(data + at), keyLength);
        property.value.assign(reinterpret_cast<const char*>(data + at + keyLength), valueLength);
        out.push_back(std::move(property));
        at += keyLength + valueLength;
    }
    return true;
}

// Here end is the end of the item, not of the file, and the same limit is passed down to every
// child, so a subtree cannot read into a neighbouring item.
bool ReadRecord(const uint8_t* data, size_t end, size_t& at, Record& out, size_t depth, std::string* error)
{
    if (depth > kMaxDepth) {
        Fail(error, "records nested more than 1000 deep");
        return false;
    }
    if (at > end || end - at < kRecordHeaderSize) {
        Fail(error, "a record header runs past its item");
        return false;
    }
    const uint8_t* p = data + at;
    // The field offsets follow from the header layout: name at 0, type at 24, subtype at 28,
    // property count at 32 and child count at 34.
    out.name = FieldText(p, kNameSize);
    out.type = GetU32(p + 24);
    out.subtype = GetU32(p + 28);
    const uint16_t propertyCount = GetU16(p + 32);
    const uint16_t childCount = GetU16(p + 34);
    at += kRecordHeaderSize;
    if (!ReadProperties(data, end, at, propertyCount, out.properties)) {
        Fail(error, "a property runs past its item");
        return false;
    }
    // All children are created up front and filled in place. A 16-bit count limits this to 65535
    // per record, and a count larger than the data fails at the first child whose header does not
    // fit.
    out.children.resize(childCount);
    for (Record& child : out.children) {
        if (!ReadRecord(data, end, at, child, depth + 1, error))
            return false;
    }
    return true;
}

bool ReadSection(const uint8_t* data, size_t size, uint32_t offset, uint32_t length, std::vector<Properties>& out,
                 const char* what, std::string* error)
{
    // A zero length means the section is absent and is accepted whatever its offset says; out
    // stays empty.
    if (length == 0)
        return true;
    // The offset is tested before the subtraction so size - offset cannot wrap, and the minimum
    // length guarantees that the counts at 32 and 34 can be read.
    if (offset > size || length > size - offset || length < kRecordHeaderSize) {
        Fail(error, std::string("the ") + what + " section does not fit in the file");
        return false;
    }
    const size_t end = size_t(offset) + length;
    // Only the two counts are taken from the section's header; its name, type and subtype are
    // ignored. The property count applies to every entry below.
    const uint16_t propertyCount = GetU16(data + offset + 32);
    const uint16_t entryCount = GetU16(data + offset + 34);
    size_t at = size_t(offset) + kRecordHeaderSize;
    for (uint16_t i = 0; i < entryCount; ++i) {
        Properties entry;
        if (!ReadProperties(data, end, at, propertyCount, entry)) {
            Fail(error, std::string("an entry of the ") + what + " section runs past it");
            return false;
        }
        out.push_back(std::move(entry));
    }
    return true;
}

// --- the text form -----------------------------------------------------------

std::string Quote(std::string_view text)
{
    static const char kHex[] = "0123456789ABCDEF";
    std::string out = "\"";
    for (char c : text) {
        // The unsigned value matters where char is signed: byte 0xE9 would be negative, and its
        // shifted value could not index kHex.
        const auto byte = static_cast<unsigned char>(c);
        if (c == '\\' || c == '"') {
            out += '\\';
            out += c;
        } else if (c == '\n') {
            out += "\\n";
        } else if (c == '\r') {
            out += "\\r";
        } else if (c == '\t') {
            out += "\\t";
        } else if (byte < 0x20 || byte > 0x7E) {
            // Two digits are written every time, as the lexer requires exactly two. Byte 0xE9
            // gives 14 and 9, so \xE9, and a digit following it in the text is not swallowed.
            out += "\\x";
            out += kHex[byte >> 4];
            out += kHex[byte & 15];
        } else {
            out += c;
        }
    }
    out += '"';
    return out;
}

void FormatRecord(std::string& out, const Record& record, int indent)
{
    // Four spaces per level: an item's root is printed at indent 1, so it starts at column 4 and
    // its properties at column 8.
    const std::string pad(size_t(indent) * 4, ' ');
    out += pad + "object " + Quote(record.name) + " type " + std::to_string(record.type) + " subtype " +
           std::to_string(record.subtype) + " {\n";
    // Properties are printed before children. The parser lets them mix, but a Record keeps them in
    // separate lists, so their relative order is not kept.
    for (const Property& property : record.properties)
        out += pad + "    " + Quote(property.key) + " = " + Quote(property.value) + "\n";
    for (const Record& child : record.children)
        FormatRecord(out, child, indent + 1);
    out += pad + "}\n";
}

void FormatSection(std::string& out, const char* name, const std::vector<Properties>& entries)
{
    out += std::string(name) + " {\n";
    for (const Properties& entry : entries) {
        out += "    entry {";
        for (const Property& property : entry)
            out += " " + Quote(property.key) + " = " + Quote(property.value);
        out += " }\n";
    }
    out += "}\n";
}

// Numbers arrive as Word, since digits are word characters; Parser::Number decides whether a word
// is one. Bad covers both stray characters and malformed strings.
enum class Token { End, Word, String, Open, Close, Equals, Bad };

// Hands out one token at a time. The text is held as a view, so the caller's buffer must outlive
// the lexer.
class Lexer {
public:
    explicit Lexer(std::string_view text) : mText(text) {}

    Token Next()
    {
        SkipBlanks();
        // Cleared for each token, so a reference obtained from Value() shows other text after the
        // next call; callers copy or finish with it first.
        mValue.clear();
        if (mAt >= mText.size())
            return Token::End;
        const char c = mText[mAt];
        if (c == '{' || c == '}' || c == '=') {
            ++mAt;
            return c == '{' ? Token::Open : c == '}' ? Token::Close : Token::Equals;
        }
        if (c == '"')
            return ReadString();
        if (IsWordChar(c)) {
            while (mAt < mText.size() && IsWordChar(mText[mAt]))
                mValue += mText[mAt++];
            return Token::Word;
        }
        mValue = std::string(1, c);
        return Token::Bad;
    }

    // The text of a Word or the unescaped content of a String. After Bad it is the stray character
    // or a message, which the parser reports as the error.
    const std::string& Value() const { return mValue; }
    int Line() const { return mLine; }

private:
    static bool IsWordChar(char c)
    {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
    }

    void SkipBlanks()
    {
        while (mAt < mText.size()) {
            const char c = mText[mAt];
            if (c == '\n') {
                ++mLine;
                ++mAt;
            } else if (c == ' ' || c == '\t' || c == '\r') {
                ++mAt;
            } else if (c == '#') {
                // Stops in front of the newline, leaving it to the branch above so that the line
                // is counted.
                while (mAt < mText.size() && mText[mAt] != '\n')
                    ++mAt;
            } else {
                break;
            }
        }
    }

    // Called with mAt on the opening quote. Collects the content into mValue with escapes
    // resolved; on an error mValue is replaced by the message.
    Token ReadString()
    {
        ++mAt;
        while (mAt < mText.size()) {
            const char c = mText[mAt++];
            if (c == '"')
                return Token::String;
            // A line break inside a string has to be written as \n. This newline is consumed
            // without being counted, so the error names the line the string is on.
            if (c == '\n') {
                mValue = "a string runs to the end of its line";
                return Token::Bad;
            }
            if (c != '\\') {
                mValue += c;
                continue;
            }
            if (mAt >= mText.size())
                break;
            const char e = mText[mAt++];
            switch (e) {
            case '\\': mValue += '\\'; break;
            case '"': mValue += '"'; break;
            case 'n': mValue += '\n'; break;
            case 'r': mValue += '\r'; break;
            case 't': mValue += '\t'; break;
            case 'x': {
                // Each position is checked before it is read, and -1 stands for a digit beyond the
                // end of the text. For \x41 the digits 4 and 1 give 4 * 16 + 1 = 65, the letter A.
                const int high = mAt < mText.size() ? base::HexDigitValue(mText[mAt]) : -1;
                const int low = mAt + 1 < mText.size() ? base::HexDigitValue(mText[mAt + 1]) : -1;
                if (high < 0 || low < 0) {
                    mValue = "\\x needs two hexadecimal digits";
                    return Token::Bad;
                }
                mValue += static_cast<char>(high * 16 + low);
                mAt += 2;
                break;
            }
            default:
                mValue = std::string("unknown escape \\") + e;
                return Token::Bad;
            }
        }
        mValue = "a string is not closed";
        return Token::Bad;
    }

    std::string_view mText;
    size_t mAt = 0;
    int mLine = 1;
    std::string mValue;
};

// Recursive descent over the lexer, with mToken holding the token not yet consumed. Each parse
// method starts with its first token current and, on success, leaves the one after its construct
// current.
class Parser {
public:
    // Loads the first token, since every method expects one to be current.
    explicit Parser(std::string_view text) : mLexer(text) { Advance(); }

    // Top-level parts may come in any order and may repeat: later items and section entries are
    // appended, while a second words line overwrites the first.
    bool ParseFile(Layout& out)
    {
        while (mToken != Token::End) {
            if (!Expect(Token::Word, "words, item, resources or texts"))
                return false;
            // A copy, because Advance clears the lexer's value.
            const std::string keyword = mLexer.Value();
            Advance();
            if (keyword == "words") {
                for (uint32_t& word : out.words) {
                    if (!Number(word))
                        return false;
                }
            } else if (keyword == "item") {
                Item item;
                if (!String(item.name) || !Take(Token::Open, "{") || !Keyword("object") ||
                    !ParseRecord(item.root, 0) || !Take(Token::Close, "}"))
                    return false;
                out.items.push_back(std::move(item));
            } else if (keyword == "resources" || keyword == "texts") {
                if (!ParseSection(keyword == "resources" ? out.resources : out.texts))
                    return false;
            } else {
                return Error("unknown word \"" + keyword + "\"");
            }
        }
        return true;
    }

    const std::string& ErrorText() const { return mError; }

private:
    void Advance() { mToken = mLexer.Next(); }

    bool Error(const std::string& what)
    {
        // Only the first error is kept. Callers up the chain may report something more general,
        // and that must not hide the original reason.
        if (mError.empty())
            mError = "line " + std::to_string(mLexer.Line()) + ": " + what;
        return false;
    }

    bool Expect(Token token, const char* what)
    {
        if (mToken == token)
            return true;
        // A Bad token carries its own message, which says more than what was expected in its
        // place.
        if (mToken == Token::Bad)
            return Error(mLexer.Value());
        return Error(std::string("expected ") + what);
    }

    bool Take(Token token, const char* what)
    {
        if (!Expect(token, what))
            return false;
        Advance();
        return true;
    }

    bool Keyword(const char* word)
    {
        // When Expect fails it has already recorded a reason, so the second Error call changes
        // nothing; it takes effect only for a word with different text.
        if (!Expect(Token::Word, word) || mLexer.Value() != word)
            return Error(std::string("expected ") + word);
        Advance();
        return true;
    }

    bool String(std::string& out)
    {
        if (!Expect(Token::String, "a quoted string"))
            return false;
        out = mLexer.Value();
        Advance();
        return true;
    }

    bool Number(uint32_t& out)
    {
        if (!Expect(Token::Word, "a number"))
            return false;
        const std::string& text = mLexer.Value();
        uint64_t value = 0;
        // A bare "0x" has no digits, so it is not taken as hexadecimal and fails at the x as a
        // decimal number.
        bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
        size_t i = hex ? 2 : 0;
        for (; i < text.size(); ++i) {
            const char c = text[i];
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                return Error("\"" + text + "\" is not a number");
            // For 0x1F the value goes 1, then 1 * 16 + 15 = 31. Testing after every digit keeps
            // value within 32 bits before each multiplication, so the 64-bit arithmetic cannot
            // overflow however long the word is.
            value = value * (hex ? 16 : 10) + uint64_t(digit);
            if (value > 0xFFFFFFFFu)
                return Error("\"" + text + "\" does not fit in 32 bits");
        }
        out = static_cast<uint32_t>(value);
        Advance();
        return true;
    }

    bool ParseProperty(Properties& out)
    {
        Property property;
        if (!String(property.key) || !Take(Token::Equals, "=") || !String(property.value))
            return false;
        out.push_back(std::move(property));
        return true;
    }

    // After the word "object".
    bool ParseRecord(Record& out, size_t depth)
    {
        if (depth > kMaxDepth)
            return Error("objects nested more than 1000 deep");
        if (!String(out.name) || !Keyword("type") || !Number(out.type) || !Keyword("subtype") ||
            !Number(out.subtype) || !Take(Token::Open, "{"))
            return false;
        while (mToken != Token::Close) {
            if (mToken == Token::String) {
                if (!ParseProperty(out.properties))
                    return false;
            } else if (mToken == Token::Word && mLexer.Value() == "object") {
                Advance();
                // The child is built in place. The reference stays valid during the recursion
                // because deeper calls add only to the child's own lists, not to this one.
                out.children.emplace_back();
                if (!ParseRecord(out.children.back(), depth + 1))
                    return false;
            } else {
                // The token is known not to be Close here, so this fails on purpose and is used
                // for its error message.
                return Expect(Token::Close, "a property, an object or }");
            }
        }
        Advance();
        return true;
    }

    // Entries with differing numbers of properties are accepted here; WriteLyt is what refuses
    // them.
    bool ParseSection(std::vector<Properties>& out)
    {
        if (!Take(Token::Open, "{"))
            return false;
        while (mToken != Token::Close) {
            if (!Keyword("entry") || !Take(Token::Open, "{"))
                return false;
            Properties entry;
            while (mToken != Token::Close) {
                if (!Expect(Token::String, "a property or }") || !ParseProperty(entry))
                    return false;
            }
            Advance();
            out.push_back(std::move(entry));
        }
        Advance();
        return true;
    }

    Lexer mLexer;
    Token mToken = Token::End;
    std::string mError;
};

void CountRecords(const Record& record, size_t& count)
{
    ++count;
    for (const Record& child : record.children)
        CountRecords(child, count);
}

} // namespace

// Has to agree with what AppendRecord emits. A childless record with the property "_intX" = "10"
// takes 36 + 4 + 5 + 2 = 47 bytes.
size_t RecordSize(const Record& record)
{
    size_t size = kRecordHeaderSize;
    for (const Property& property : record.properties)
        size += 4 + property.key.size() + property.value.size();
    for (const Record& child : record.children)
        size += RecordSize(child);
    return size;
}

// Everything is built in local variables and moved out at the end, so on failure both out and
// offsets keep what they held before.
bool WriteLyt(const Layout& layout, std::vector<uint8_t>& out, std::string* error, Offsets* offsets)
{
    Offsets where;
    std::vector<uint8_t> bytes(kHeaderSize, 0);
    where.directory = bytes.size();
    // The directory comes before the records it points to, so its space is filled with zeros
    // first. With one item it occupies bytes 36 to 67 and the first record starts at 68.
    bytes.resize(bytes.size() + layout.items.size() * kDirEntrySize, 0);
    for (size_t i = 0; i < layout.items.size(); ++i) {
        const Item& item = layout.items[i];
        const size_t start = bytes.size();
        std::vector<size_t> records;
        size_t count = 0;
        // Counted beforehand so that the offset list gets its full capacity in one allocation.
        CountRecords(item.root, count);
        records.reserve(count);
        if (!AppendRecord(bytes, item.root, &records, error))
            return false;
        std::vector<uint8_t> entry;
        if (!AppendName(entry, item.name, error))
            return false;
        AppendU32(entry, static_cast<uint32_t>(start));
        AppendU32(entry, static_cast<uint32_t>(bytes.size() - start));
        // The entry is 24 + 4 + 4 = 32 bytes and exactly covers its reserved slot. The iterator is
        // taken afresh because appending the records may have moved the buffer.
        std::copy(entry.begin(), entry.end(), bytes.begin() + static_cast<std::ptrdiff_t>(where.directory + i * kDirEntrySize));
        where.records.push_back(std::move(records));
    }
    where.resources = bytes.size();
    if (!AppendSection(bytes, layout.resources, "resource", error))
        return false;
    where.texts = bytes.size();
    if (!AppendSection(bytes, layout.texts, "text", error))
        return false;
    // Checked once at the end. It also covers the offsets already cast to 32 bits, since none
    // exceeds the final size and the buffer is dropped on failure.
    if (bytes.size() > 0xFFFFFFFFu) {
        Fail(error, "the file would be larger than 4 GB");
        return false;
    }

    for (size_t i = 0; i < 3; ++i)
        PutU32(bytes, 4 * i, layout.words[i]);
    PutU32(bytes, 12, static_cast<uint32_t>(where.directory));
    PutU32(bytes, 16, static_cast<uint32_t>(layout.items.size()));
    PutU32(bytes, 20, static_cast<uint32_t>(where.resources));
    // The texts follow the resources without a gap, so the distance between the two starts is the
    // size of the first section.
    PutU32(bytes, 24, static_cast<uint32_t>(where.texts - where.resources));
    PutU32(bytes, 28, static_cast<uint32_t>(where.texts));
    PutU32(bytes, 32, static_cast<uint32_t>(bytes.size() - where.texts));
    out = std::move(bytes);
    if (offsets != nullptr)
        *offsets = std::move(where);
    return true;
}

bool ReadLyt(const uint8_t* data, size_t size, Layout& out, std::string* error)
{
    // Clears earlier content. After a failure out holds whatever was read before it, so callers
    // should use it only when the result is true.
    out = Layout();
    if (size < kHeaderSize) {
        Fail(error, "the file is shorter than its 36-byte header");
        return false;
    }
    for (size_t i = 0; i < 3; ++i)
        out.words[i] = GetU32(data + 4 * i);
    const uint64_t dirOffset = GetU32(data + 12);
    const uint64_t dirCount = GetU32(data + 16);
    // The count comes from the file; in 64 bits its product with 32 cannot overflow, even for the
    // largest 32-bit count.
    if (dirOffset > size || dirCount * kDirEntrySize > size - dirOffset) {
        Fail(error, "the directory does not fit in the file");
        return false;
    }
    for (uint64_t i = 0; i < dirCount; ++i) {
        const uint8_t* p = data + dirOffset + i * kDirEntrySize;
        Item item;
        item.name = FieldText(p, kNameSize);
        const uint64_t offset = GetU32(p + 24);
        const uint64_t length = GetU32(p + 28);
        if (offset > size || length > size - offset) {
            Fail(error, "the item \"" + item.name + "\" does not fit in the file");
            return false;
        }
        size_t at = static_cast<size_t>(offset);
        std::string why;
        // The reason is gathered separately so the item's name can be put in front of it. Bytes
        // left in the item after its root record are not examined.
        if (!ReadRecord(data, static_cast<size_t>(offset + length), at, item.root, 0, &why)) {
            Fail(error, "the item \"" + item.name + "\": " + why);
            return false;
        }
        out.items.push_back(std::move(item));
    }
    // The texts are read only if the resources succeeded, so error keeps the reason for the first
    // failure.
    return ReadSection(data, size, GetU32(data + 20), GetU32(data + 24), out.resources, "resource", error) &&
           ReadSection(data, size, GetU32(data + 28), GetU32(data + 32), out.texts, "text", error);
}

bool ParseLytText(std::string_view text, Layout& out, std::string* error)
{
    out = Layout();
    Parser parser(text);
    if (!parser.ParseFile(out)) {
        Fail(error, parser.ErrorText());
        return false;
    }
    return true;
}

std::string FormatLytText(const Layout& layout)
{
    std::string out;
    // The line is left out when all three words are zero, which is what the parser assumes without
    // it, so the layout still reads back the same.
    if (layout.words[0] != 0 || layout.words[1] != 0 || layout.words[2] != 0)
        out += "words " + std::to_string(layout.words[0]) + " " + std::to_string(layout.words[1]) + " " +
               std::to_string(layout.words[2]) + "\n";
    for (const Item& item : layout.items) {
        out += "item " + Quote(item.name) + " {\n";
        FormatRecord(out, item.root, 1);
        out += "}\n";
    }
    FormatSection(out, "resources", layout.resources);
    FormatSection(out, "texts", layout.texts);
    return out;
}

// The strings and lists are taken by value and moved in, so temporaries passed by nested calls are
// not copied again.
Record Object(std::string name, uint32_t type, uint32_t subtype, Properties properties, std::vector<Record> children)
{
    Record record;
    record.name = std::move(name);
    record.type = type;
    record.subtype = subtype;
    record.properties = std::move(properties);
    record.children = std::move(children);
    return record;
}

// Overwrites bytes in place and does not grow the vector; at() throws std::out_of_range when the
// position is past the end.
void PutU16(std::vector<uint8_t>& bytes, size_t offset, uint16_t value)
{
    bytes.at(offset) = static_cast<uint8_t>(value);
    bytes.at(offset + 1) = static_cast<uint8_t>(value >> 8);
}

void PutU32(std::vector<uint8_t>& bytes, size_t offset, uint32_t value)
{
    // Low byte first, with the same bounds checking. A value reaching past the end throws only at
    // the first missing byte, after the earlier ones have been changed.
    for (size_t i = 0; i < 4; ++i)
        bytes.at(offset + i) = static_cast<uint8_t>(value >> (8 * i));
}

} // namespace lyttools

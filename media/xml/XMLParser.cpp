// The XML pull reader: encodings by byte-order mark, then one character at a
// time through a small set of rules that build the next item.
#include "media/xml/XMLParser.h"

#include "base/Strings.h"
#include "media/xml/XmlEntities.h"

namespace Zest {

namespace {

bool IsWideSpace(uint16_t c) { return c == ' ' || (c >= 0x09 && c <= 0x0D); }

// The test the tag rules use looks at the character's low byte only.
bool IsNarrowSpace(uint16_t c) { return IsWideSpace(c & 0xFF); }

bool EndsWith(const std::string& text, std::string_view tail)
{
    return text.size() >= tail.size() && std::string_view(text).substr(text.size() - tail.size()) == tail;
}

// Characters beyond the 16-bit range are not represented; they stand as
// the replacement character.
constexpr uint16_t kReplacementChar = 0xFFFD;

} // namespace

XMLParser::~XMLParser() { CloseFile(); }

void XMLParser::CloseFile()
{
    if (mFile)
        PakClose(mFile);
    mFile = nullptr;
    mBufferLength = mBufferPos = 0;
}

void XMLParser::Fail(std::string_view error)
{
    mHasFailed = true;
    mErrorText = std::string(error);
}

void XMLParser::Init()
{
    mSection.clear();
    mLineNum = 1;
    mHasFailed = false;
    mErrorText.clear();
    mFirstChar = true;
    mByteSwap = false;
    mPushBack.clear();
}

bool XMLParser::OpenFile(std::string_view fileName)
{
    CloseFile();
    mPushBack.clear();
    mFile = PakOpen(fileName, "r");
    if (!mFile) {
        mLineNum = 0;
        Fail("Unable to open file " + std::string(fileName));
        return false;
    }
    PakSeek(mFile, 0, SEEK_END);
    int size = PakTell(mFile);
    PakSeek(mFile, 0, SEEK_SET);

    // The mark stays in the data: the UTF-8 and UTF-16 readers drop it.
    // Going back to the start by seeking works alike for archived and plain
    // files, where pushing back several bytes would not.
    mEncoding = Encoding::Byte;
    uint8_t mark[3] = {};
    if (size >= 2 && PakRead(mark, 1, 2, mFile) == 2 &&
        ((mark[0] == 0xFF && mark[1] == 0xFE) || (mark[0] == 0xFE && mark[1] == 0xFF)))
        mEncoding = Encoding::Utf16;
    PakSeek(mFile, 0, SEEK_SET);
    if (mEncoding == Encoding::Byte && size >= 3 && PakRead(mark, 1, 3, mFile) == 3 && mark[0] == 0xEF &&
        mark[1] == 0xBB && mark[2] == 0xBF)
        mEncoding = Encoding::Utf8;
    PakSeek(mFile, 0, SEEK_SET);

    mFileName = std::string(fileName);
    Init();
    return true;
}

bool XMLParser::ReadFileByte(uint8_t& byte)
{
    if (mBufferPos >= mBufferLength) {
        if (!mFile)
            return false;
        mBufferLength = PakRead(mBuffer, 1, sizeof mBuffer, mFile);
        mBufferPos = 0;
        if (mBufferLength == 0)
            return false;
    }
    byte = mBuffer[mBufferPos++];
    return true;
}

XMLParser::ReadResult XMLParser::ReadByteChar(uint16_t& c)
{
    uint8_t byte = 0;
    if (!ReadFileByte(byte))
        return ReadResult::End;
    c = byte;
    return ReadResult::Char;
}

XMLParser::ReadResult XMLParser::ReadUtf8Char(uint16_t& c)
{
    for (;;) {
        uint8_t lead = 0;
        if (!ReadFileByte(lead))
            return ReadResult::End;
        uint32_t value = 0;
        int following = 0;
        uint8_t lowestSecond = 0x80;
        if (lead < 0x80) {
            value = lead;
        } else if ((lead & 0xE0) == 0xC0) {
            if (lead == 0xC0 || lead == 0xC1)
                return ReadResult::IllegalChar;  // overlong
            following = 1;
            value = lead & 0x1F;
        } else if ((lead & 0xF0) == 0xE0) {
            following = 2;
            value = lead & 0x0F;
            lowestSecond = lead == 0xE0 ? 0xA0 : 0x80;
        } else if ((lead & 0xF8) == 0xF0) {
            following = 3;
            value = lead & 0x07;
            lowestSecond = lead == 0xF0 ? 0x90 : 0x80;
        } else if ((lead & 0xFC) == 0xF8) {
            following = 4;
            value = lead & 0x03;
            lowestSecond = lead == 0xF8 ? 0x88 : 0x80;
        } else {
            // A continuation byte where a lead belongs, 1111110x, FE, FF.
            return ReadResult::IllegalChar;
        }
        for (int i = 0; i < following; ++i) {
            uint8_t next = 0;
            if (!ReadFileByte(next) || (next & 0xC0) != 0x80)
                return ReadResult::IllegalChar;
            if (i == 0 && next < lowestSecond)
                return ReadResult::IllegalChar;  // overlong
            value = value << 6 | (next & 0x3F);
        }
        if ((value >= 0xD800 && value <= 0xDFFF) || value == 0xFFFE || value == 0xFFFF)
            return ReadResult::IllegalChar;
        if (value == 0xFEFF && mFirstChar) {
            mFirstChar = false;
            continue;
        }
        c = value > 0xFFFF ? kReplacementChar : uint16_t(value);
        return ReadResult::Char;
    }
}

XMLParser::ReadResult XMLParser::ReadUtf16Char(uint16_t& c)
{
    auto readUnit = [this](uint16_t& unit) {
        uint8_t a = 0;
        uint8_t b = 0;
        if (!ReadFileByte(a) || !ReadFileByte(b))
            return false;
        unit = mByteSwap ? uint16_t(a << 8 | b) : uint16_t(a | b << 8);
        return true;
    };
    for (;;) {
        uint16_t unit = 0;
        if (!readUnit(unit))
            return ReadResult::End;
        if (mFirstChar) {
            mFirstChar = false;
            if (unit == 0xFEFF)
                continue;
            if (unit == 0xFFFE) {
                mByteSwap = true;
                continue;
            }
        }
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            uint16_t low = 0;
            if (!readUnit(low) || low < 0xDC00 || low > 0xDFFF)
                return ReadResult::End;
            c = kReplacementChar;
            return ReadResult::Char;
        }
        if (unit >= 0xDC00 && unit <= 0xDFFF)
            return ReadResult::End;
        c = unit;
        return ReadResult::Char;
    }
}

XMLParser::ReadResult XMLParser::ReadChar(uint16_t& c)
{
    if (!mPushBack.empty()) {
        c = mPushBack.back();
        mPushBack.pop_back();
    } else {
        if (!mFile)
            return ReadResult::End;
        ReadResult result = mEncoding == Encoding::Utf8    ? ReadUtf8Char(c)
                            : mEncoding == Encoding::Utf16 ? ReadUtf16Char(c)
                                                           : ReadByteChar(c);
        if (result != ReadResult::Char)
            return result;
    }
    if (c == '\n')
        ++mLineNum;
    return ReadResult::Char;
}

void XMLParser::PushBack(std::string_view text)
{
    for (size_t i = text.size(); i-- > 0;)
        mPushBack.push_back(uint8_t(text[i]));
}

// Completes an attribute; returns the name it was stored under.
std::string XMLParser::AddAttribute(XMLElement* element, const std::wstring& name, const std::wstring& value)
{
    std::string key = WideToNarrow(DecodeXmlEntitiesWide(name));
    element->mAttributes[key] = WideToNarrow(DecodeXmlEntitiesWide(value));
    return key;
}

// What the rules remember between the characters of one item.
struct XMLParser::ItemState {
    // A blank was read after some of the item; text keeps it as one space,
    // a tag takes it as the end of a name or an attribute.
    bool pendingSpace = false;
    bool inQuotes = false;
    // The attribute's value was quoted, so an empty one is still a value.
    bool quotedValue = false;
    bool inAttributes = false;
    bool afterEquals = false;
    std::wstring attributeName;
    std::wstring attributeValue;
    bool completedAttribute = false;
    std::string lastAttribute;
};

bool XMLParser::NextElement(XMLElement* element)
{
    if (!element)
        return false;
    // Comments are read whole and passed over.
    do {
        if (!ReadItem(element))
            return false;
    } while (element->mType == XMLElementComment);
    return true;
}

void XMLParser::BeginItem(XMLElement* element)
{
    element->mType = XMLElementNone;
    element->mSection = mSection;
    element->mValue.clear();
    element->mInstruction.clear();
    element->mAttributes.clear();
}

// False at the end of the file or after a failure.
bool XMLParser::ReadItem(XMLElement* element)
{
    BeginItem(element);
    ItemState state;
    for (;;) {
        uint16_t c = 0;
        ReadResult result = ReadChar(c);
        if (result != ReadResult::Char) {
            if (result == ReadResult::IllegalChar)
                Fail("Illegal Character");
            if (element->mType != XMLElementNone)
                Fail("Unexpected End of File");
            return false;
        }
        ItemStep step = ReadItemChar(element, state, c);
        if (step == ItemStep::Fails)
            return false;
        if (step == ItemStep::Ends)
            break;
    }
    element->mValue = DecodeXmlEntities(element->mValue);
    return true;
}

XMLParser::ItemStep XMLParser::ReadItemChar(XMLElement* element, ItemState& state, uint16_t c)
{
    int& kind = element->mType;
    if (kind == XMLElementComment)
        return AppendToComment(element, c) ? ItemStep::Ends : ItemStep::GoesOn;
    if (kind == XMLElementInstruction)
        return AppendToInstruction(element, c) ? ItemStep::Ends : ItemStep::GoesOn;

    const std::string& value = element->mValue;
    if (c == '"') {
        state.inQuotes = !state.inQuotes;
        if (!state.inQuotes)
            state.quotedValue = true;
        // Inside a tag the quotes only group; in text they are text.
        if (kind != XMLElementNone && kind != XMLElementText)
            return ItemStep::GoesOn;
    } else if (state.inQuotes) {
        // Anything quoted is content.
    } else if (c == '<') {
        if (kind == XMLElementText) {
            PushBack("<");
            return ItemStep::Ends;
        }
        if (kind != XMLElementNone) {
            Fail("Unexpected '<'");
            return ItemStep::Fails;
        }
        kind = XMLElementStart;
        return ItemStep::GoesOn;
    } else if (c == '>') {
        if (kind == XMLElementStart) {
            FinishStartTag(element, state);
            return ItemStep::Ends;
        }
        if (kind == XMLElementEnd)
            return CloseSection(value) ? ItemStep::Ends : ItemStep::Fails;
        Fail("Unexpected '>'");
        return ItemStep::Fails;
    } else if (c == '/' && kind == XMLElementStart && value.empty()) {
        kind = XMLElementEnd;
        return ItemStep::GoesOn;
    } else if (c == '?' && kind == XMLElementStart && value.empty()) {
        kind = XMLElementInstruction;
        return ItemStep::GoesOn;
    } else if (IsNarrowSpace(c)) {
        if (!value.empty())
            state.pendingSpace = true;
        if (kind == XMLElementStart && value == "!--")
            kind = XMLElementComment;
        return ItemStep::GoesOn;
    } else if (c <= ' ') {
        Fail("Illegal Character");
        return ItemStep::Fails;
    }
    AddContentChar(element, state, c);
    return ItemStep::GoesOn;
}

// True when the character ended the comment; its text is kept without the
// closing "-->".
bool XMLParser::AppendToComment(XMLElement* element, uint16_t c)
{
    std::string& text = element->mInstruction;
    text += char(c & 0xFF);
    if (c == '>' && text.size() > 2 && EndsWith(text, "-->")) {
        text.resize(text.size() - 3);
        return true;
    }
    return false;
}

// The target runs up to the first blank, the rest is the instruction; true
// when the character ended it with "?>", which neither keeps.
bool XMLParser::AppendToInstruction(XMLElement* element, uint16_t c)
{
    std::string& target =
        (!element->mInstruction.empty() || IsWideSpace(c)) ? element->mInstruction : element->mValue;
    target += char(c & 0xFF);
    if (c == '>' && EndsWith(target, "?>")) {
        target.resize(target.size() - 2);
        return true;
    }
    return false;
}

void XMLParser::AddContentChar(XMLElement* element, ItemState& state, uint16_t c)
{
    if (element->mType == XMLElementNone)
        element->mType = XMLElementText;
    if (element->mType == XMLElementStart) {
        AddTagChar(element, state, c);
        return;
    }
    // Text and end-tag names: a run of blanks inside stands as one space.
    if (state.pendingSpace) {
        element->mValue += ' ';
        state.pendingSpace = false;
    }
    element->mValue += char(c & 0xFF);
}

// A character of a start tag: its name, then its attributes.
void XMLParser::AddTagChar(XMLElement* element, ItemState& state, uint16_t c)
{
    if (state.pendingSpace) {
        // Attributes begin after the first blank that follows the element
        // name; a blank ends an attribute that has its value, or a name that
        // no '=' follows.
        if (!state.inAttributes) {
            state.inAttributes = true;
            state.afterEquals = false;
        } else if ((state.afterEquals && (!state.attributeValue.empty() || state.quotedValue)) ||
                   (!state.afterEquals && c != '=')) {
            CompleteAttribute(element, state);
        }
        state.pendingSpace = false;
    }
    if (!state.inAttributes) {
        element->mValue += char(c & 0xFF);
    } else if (c == '=' && !state.inQuotes) {
        // An '=' inside quotes belongs to the value.
        state.afterEquals = true;
        state.quotedValue = false;
    } else if (state.afterEquals) {
        state.attributeValue += wchar_t(c);
    } else {
        state.attributeName += wchar_t(c);
    }
}

void XMLParser::CompleteAttribute(XMLElement* element, ItemState& state)
{
    state.lastAttribute = AddAttribute(element, state.attributeName, state.attributeValue);
    state.completedAttribute = true;
    state.attributeName.clear();
    state.attributeValue.clear();
    state.afterEquals = false;
}

// The '/' before a start tag's '>' sits wherever the reading put it: as an
// attribute of its own, at the end of the last attribute's value, or at the
// end of the name. True when there was one; it is taken off.
bool XMLParser::RemoveSelfClosingSlash(XMLElement* element, ItemState& state)
{
    if (state.attributeName == L"/") {
        state.attributeName.clear();
        return true;
    }
    if (!state.attributeName.empty())
        CompleteAttribute(element, state);
    std::string& last = state.completedAttribute ? element->mAttributes[state.lastAttribute] : element->mValue;
    if (last.empty() || last.back() != '/')
        return false;
    last.pop_back();
    return true;
}

void XMLParser::FinishStartTag(XMLElement* element, ItemState& state)
{
    const std::string& name = element->mValue;
    // The matching end tag is read next, as if it had been written out.
    if (RemoveSelfClosingSlash(element, state))
        PushBack("</" + name + ">");
    if (!mSection.empty())
        mSection += '/';
    mSection += name;
}

// Closes the innermost open element, which must be the one named; false
// after the failure.
bool XMLParser::CloseSection(const std::string& name)
{
    size_t slash = mSection.rfind('/');
    if (slash == std::string::npos && mSection.empty()) {
        Fail("Unexpected End");
        return false;
    }
    std::string last = slash == std::string::npos ? mSection : mSection.substr(slash + 1);
    if (last != name) {
        Fail("End '" + name + "' Doesn't Match Start '" + last + "'");
        return false;
    }
    mSection.resize(slash == std::string::npos ? 0 : slash);
    return true;
}

} // namespace Zest

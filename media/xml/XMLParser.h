#pragma once
// A small pull reader for XML files: start tags, end tags, text and
// processing instructions, one at a time. It reads through the archive layer
// (the resource manifest may lie in "main.pak"), understands single-byte,
// UTF-8 and UTF-16 files by their byte-order mark, skips comments, turns
// <a/> into a start and an end tag, checks that end tags match, and keeps the
// path of open elements and the current line for error messages. It
// validates nothing else.
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "media/archive/PakInterface.h"

namespace Zest {

enum XMLElementKind {
    XMLElementNone = 0,
    XMLElementStart = 1,
    XMLElementEnd = 2,
    XMLElementText = 3,
    XMLElementInstruction = 4,
    XMLElementComment = 5,
};

struct XMLElement {
    int mType = XMLElementNone;
    // The path of open elements when the item began: a start tag's parent
    // path; an end tag's path still ends with its own name.
    std::string mSection;
    // Element name, instruction target, or the text.
    std::string mValue;
    // An instruction's characters after its target (beginning with the
    // blank that ended the target).
    std::string mInstruction;
    // Case-sensitive names; a name given twice keeps its later value.
    std::map<std::string, std::string> mAttributes;
};

class XMLParser {
public:
    XMLParser() = default;
    virtual ~XMLParser();
    XMLParser(const XMLParser&) = delete;
    XMLParser& operator=(const XMLParser&) = delete;

    // False, with the error "Unable to open file " + name and line 0, when
    // the file cannot be opened.
    bool OpenFile(std::string_view fileName);
    // The next item into element (cleared first). False at the end of the
    // file when no item had begun (no failure), or after a failure.
    bool NextElement(XMLElement* element);

    bool HasFailed() const { return mHasFailed; }
    std::string GetErrorText() const { return mErrorText; }
    int GetCurrentLine() const { return mLineNum; }
    std::string GetFileName() const { return mFileName; }

    // Sets the failed flag; the text replaces any earlier one.
    void Fail(std::string_view error);

private:
    enum class Encoding { Byte, Utf8, Utf16 };
    enum class ReadResult { Char, End, IllegalChar };

    void Init();
    void CloseFile();
    bool ReadFileByte(uint8_t& byte);
    ReadResult ReadByteChar(uint16_t& c);
    ReadResult ReadUtf8Char(uint16_t& c);
    ReadResult ReadUtf16Char(uint16_t& c);
    ReadResult ReadChar(uint16_t& c);
    void PushBack(std::string_view text);
    std::string AddAttribute(XMLElement* element, const std::wstring& name, const std::wstring& value);

    // Reading one item, a character at a time.
    struct ItemState;
    enum class ItemStep { GoesOn, Ends, Fails };
    void BeginItem(XMLElement* element);
    bool ReadItem(XMLElement* element);
    ItemStep ReadItemChar(XMLElement* element, ItemState& state, uint16_t c);
    bool AppendToComment(XMLElement* element, uint16_t c);
    bool AppendToInstruction(XMLElement* element, uint16_t c);
    void AddContentChar(XMLElement* element, ItemState& state, uint16_t c);
    void AddTagChar(XMLElement* element, ItemState& state, uint16_t c);
    void CompleteAttribute(XMLElement* element, ItemState& state);
    bool RemoveSelfClosingSlash(XMLElement* element, ItemState& state);
    void FinishStartTag(XMLElement* element, ItemState& state);
    bool CloseSection(const std::string& name);

    std::string mFileName;
    std::string mErrorText;
    int mLineNum = 0;
    PakFileHandle* mFile = nullptr;
    bool mHasFailed = false;
    // Characters read again before the file; the last one pushed comes first.
    std::vector<uint16_t> mPushBack;
    std::string mSection;
    Encoding mEncoding = Encoding::Byte;
    bool mFirstChar = true;
    bool mByteSwap = false;

    // The file is read in blocks rather than a call per byte.
    uint8_t mBuffer[4096] = {};
    size_t mBufferLength = 0;
    size_t mBufferPos = 0;
};

} // namespace Zest

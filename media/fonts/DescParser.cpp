/*
 * Splits a text file into commands ended by ';', turns each into a tree of words and nested lists,
 * and hands that tree to RunCommand. LoadDescriptor cuts the text, ParseCommand has Tokenize build
 * the tree, and the DataTo functions later convert single parameters to strings, numbers or lists.
 * Words keep their quotes until such a conversion, because the quotes tell literal text from the
 * name of a define. Lists taken from mDefineMap are deep copies, so changing a result leaves the
 * define as it was. A message in mError lasts until the next error or load.
 */
#include "media/fonts/DescParser.h"

#include "base/Strings.h"
#include "media/archive/PakInterface.h"

namespace Zest {

namespace {

bool IsQuote(char c)
{
    return c == '\'' || c == '"';
}

// A leading '+' is dropped before a digit or '.'; everything else goes to
// the plain number readers as it is.
std::string WithoutPlus(const std::string& text)
{
    // "+5" becomes "5" and "+.5" becomes ".5", while "+-5" and a lone "+" keep their plus.
    if (text.size() >= 2 && text[0] == '+' && ((text[1] >= '0' && text[1] <= '9') || text[1] == '.'))
        return text.substr(1);
    return text;
}

// A copy of the element that uses at most budget elements and keeps its
// lists within the nesting limit counted from depth; null when it cannot.
DataElement* BoundedCopy(const DataElement* element, size_t& budget, int depth)
{
    // The budget is shared by one whole evaluation and counts a list as well as its members:
    // copying (a, b, c) takes 4. Naming a define copies its full value, so without this limit a
    // short list could expand into a huge one.
    if (budget == 0 || depth > DescParser::kMaxListDepth)
        return nullptr;
    --budget;
    if (!element->mIsList)
        return element->Duplicate();
    auto copy = std::make_unique<ListDataElement>();
    for (const auto& child : static_cast<const ListDataElement*>(element)->mElementVector) {
        DataElement* childCopy = BoundedCopy(child.get(), budget, depth + 1);
        // The unfinished copy is freed by its unique_ptr. Budget already spent is not given back,
        // as the caller gives up the whole evaluation.
        if (childCopy == nullptr)
            return nullptr;
        copy->Append(childCopy);
    }
    return copy.release();
}

} // namespace

// --- data elements ------------------------------------------------------------

DataElement::~DataElement() = default;

SingleDataElement::~SingleDataElement() = default;

DataElement* SingleDataElement::Duplicate() const
{
    return new SingleDataElement(*this);
}

// The elements are held by owning pointers, so each child is duplicated, and nested lists repeat
// this through their own Duplicate. The base is built with true because the casts to
// ListDataElement rely on mIsList.
ListDataElement::ListDataElement(const ListDataElement& other) : DataElement(true)
{
    mElementVector.reserve(other.mElementVector.size());
    for (const auto& child : other.mElementVector)
        mElementVector.emplace_back(child->Duplicate());
}

ListDataElement& ListDataElement::operator=(const ListDataElement& other)
{
    // Without this test, assigning a list to itself would clear the very elements it is about to
    // copy.
    if (&other == this)
        return *this;
    mElementVector.clear();
    for (const auto& child : other.mElementVector)
        mElementVector.emplace_back(child->Duplicate());
    return *this;
}

ListDataElement::~ListDataElement() = default;

DataElement* ListDataElement::Duplicate() const
{
    return new ListDataElement(*this);
}

// --- parser -------------------------------------------------------------------

DescParser::DescParser() = default;

DescParser::~DescParser() = default;

// The result is false in every case, so a failing step can store its message and leave in one
// return statement.
bool DescParser::Error(const std::string& message)
{
    mError = message;
    return false;
}

DataElement* DescParser::FindDefine(const std::string& name)
{
    // Names match without regard to case, which requires the keys of mDefineMap to be stored in
    // upper case.
    auto it = mDefineMap.find(StringToUpper(name));
    return it == mDefineMap.end() ? nullptr : it->second.get();
}

bool DescParser::LoadDescriptor(const std::string& fileName)
{
    mCurrentLine = 0;
    mError.clear();
    // A file that cannot be opened gives false with mError left empty.
    PakFileHandle* file = PakOpen(fileName, "r");
    if (file == nullptr)
        return false;

    int32_t line = 1;
    bool lineStart = true;
    bool inSingle = false;
    bool inDouble = false;
    bool ok = true;
    std::string command;
    bool commandHasText = false;
    // A command's line is the one its first visible character stands on.
    auto append = [&](char c) {
        if (!commandHasText && c != ' ' && c != '\t' && c != '\n') {
            mCurrentLine = line;
            commandHasText = true;
        }
        command += c;
    };
    // Runs the text gathered so far and resets the buffer for the next command, whether or not the
    // command succeeded. mCurrentCommand holds the text without its ';'.
    auto runCommand = [&]() {
        bool result = true;
        if (!command.empty()) {
            mCurrentCommand = command;
            result = ParseCommand(command);
        }
        command.clear();
        commandHasText = false;
        return result;
    };

    for (;;) {
        int next = PakGetChar(file);
        if (next < 0)
            break;
        char c = static_cast<char>(next);
        // A plain file can still deliver CRs that an archived one skips; dropping them here gives
        // both the same text.
        if (c == '\r')
            continue;
        if (c == '\n')
            ++line;
        // Taken before the character is handled, so a closing quote still goes through the quoted
        // branch. A newline inside quotes does not set lineStart, which keeps a '#' at the start
        // of a string's next line as text.
        bool quoted = inSingle || inDouble;
        if (!quoted && lineStart) {
            if (c == ' ' || c == '\t' || c == '\n')
                continue;
            // Only a '#' that is the first visible character of a line starts a comment. Later in
            // the line it is ordinary text, even right after a ';'.
            if (c == '#') {
                // A comment runs to its newline, which goes with it.
                for (;;) {
                    int skip = PakGetChar(file);
                    if (skip < 0 || skip == '\n') {
                        if (skip == '\n')
                            ++line;
                        break;
                    }
                }
                continue;
            }
            lineStart = false;
        }

        if (quoted) {
            if (c == '\\') {
                // The escaped character stays with its backslash; the
                // tokenizer resolves the pair.
                append(c);
                int escaped = PakGetChar(file);
                while (escaped == '\r')
                    escaped = PakGetChar(file);
                if (escaped < 0)
                    break;
                if (escaped == '\n')
                    ++line;
                append(static_cast<char>(escaped));
                continue;
            }
            // At most one of the two flags is set at a time, so clearing both ends whichever
            // string is open.
            if ((inSingle && c == '\'') || (inDouble && c == '"')) {
                inSingle = false;
                inDouble = false;
            }
            append(c);
            continue;
        }

        if (c == '\'') {
            inSingle = true;
        } else if (c == '"') {
            inDouble = true;
        } else if (c == ';') {
            if (!runCommand()) {
                ok = false;
                break;
            }
            // Skips the append below, so the ';' reaches neither this command nor the next.
            continue;
        } else if (c == '\n') {
            // The newline is also appended, so words on neighbouring lines stay apart when a
            // command spans several lines.
            lineStart = true;
        }
        append(c);
    }
    // Text after the last ';' runs as a command too, so the final ';' may be left out. An unclosed
    // quote at the end of the file is reported here by Tokenize.
    if (ok && !runCommand())
        ok = false;

    // Line and command text are valid only while a command runs. The loop leaves by break rather
    // than return, so the file is closed on failure as well.
    mCurrentCommand.clear();
    mCurrentLine = 0;
    PakClose(file);
    return ok;
}

bool DescParser::ParseCommand(const std::string& text)
{
    ListDataElement params;
    size_t pos = 0;
    if (!Tokenize(text, pos, &params, false))
        return false;
    // Blank text, such as the newline after the last ';', is no command and no error.
    if (params.Size() == 0)
        return true;
    if (params.At(0)->mIsList)
        return Error("Missing Command");
    // The parameters go out as written: quotes still on, names of defines not yet looked up.
    return RunCommand(params);
}

// Fills out from text at pos and calls itself for each '('. Since pos is shared by reference, the
// outer call resumes just past the matching ')'. On failure out may hold part of the tokens.
bool DescParser::Tokenize(const std::string& text, size_t& pos, ListDataElement* out, bool inParens, int depth)
{
    bool inSingle = false;
    bool inDouble = false;
    // Points at the word being built, which out already owns; null means the next character starts
    // a new word.
    SingleDataElement* token = nullptr;
    auto appendChar = [&](char c) {
        if (token == nullptr) {
            token = new SingleDataElement();
            out->Append(token);
        }
        token->mString += c;
    };

    while (pos < text.size()) {
        char c = text[pos++];
        // Handled before the quote tests, so an escaped quote neither opens nor closes a string,
        // and an escaped space or bracket joins the word. The backslash is dropped and the next
        // character taken as it is: "\n" gives the letter n.
        if (c == '\\') {
            if (pos < text.size())
                appendChar(text[pos++]);
            continue;
        }
        if (c == '\'' && !inDouble) {
            inSingle = !inSingle;
            appendChar(c);
            continue;
        }
        if (c == '"' && !inSingle) {
            inDouble = !inDouble;
            appendChar(c);
            continue;
        }
        if (inSingle || inDouble) {
            appendChar(c);
            continue;
        }
        if (c == ')') {
            if (inParens)
                return true;
            return Error("Unexpected List End");
        }
        if (c == '(') {
            // A list must not touch the word before it: "a (b)" is accepted, "a(b)" is an error.
            // The depth limit bounds the recursion.
            if (token != nullptr || depth + 1 >= kMaxListDepth)
                return Error("Unexpected List Start");
            auto* list = new ListDataElement();
            out->Append(list);
            if (!Tokenize(text, pos, list, true, depth + 1))
                return false;
            continue;
        }
        // A comma is just another separator, so "a,,b" gives two words and no empty one between
        // them.
        if (c == ' ' || c == '\t' || c == '\n' || c == ',') {
            token = nullptr;
            continue;
        }
        appendChar(c);
    }

    if (inSingle)
        return Error("Unterminated Single Quotes");
    if (inDouble)
        return Error("Unterminated Double Quotes");
    if (inParens)
        return Error("Unterminated List");
    return true;
}

// The first character alone decides, so "12abc" counts as a literal too and is left for the number
// readers to reject.
bool DescParser::StartsLiteral(const std::string& text)
{
    if (text.empty())
        return false;
    char c = text[0];
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || IsQuote(c);
}

std::string DescParser::Unquote(const std::string& text)
{
    if (text.empty() || !IsQuote(text[0]))
        return text;
    char quote = text[0];
    std::string result;
    result.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        // A quote directly after another is kept, so 'a''b' gives a'b. Quotes of the other kind
        // stay: "it's" gives it's.
        if (text[i] == quote && (i == 0 || text[i - 1] != quote))
            continue;
        result += text[i];
    }
    return result;
}

bool DescParser::EvaluateList(const ListDataElement& list, ListDataElement* out)
{
    // One budget covers the whole list, however many defines it names at whatever depth.
    size_t budget = kMaxDefineCopyElements;
    return EvaluateListBounded(list, out, budget, 1);
}

// Appends to out as it goes, so a failure leaves the part evaluated so far; the first unknown name
// or oversized define stops it.
bool DescParser::EvaluateListBounded(const ListDataElement& list, ListDataElement* out, size_t& budget, int depth)
{
    for (const auto& child : list.mElementVector) {
        if (child->mIsList) {
            auto* evaluated = new ListDataElement();
            out->Append(evaluated);
            if (!EvaluateListBounded(static_cast<const ListDataElement&>(*child), evaluated, budget, depth + 1))
                return false;
            continue;
        }
        const std::string& word = static_cast<const SingleDataElement&>(*child).mString;
        if (!word.empty() && IsQuote(word[0])) {
            out->Append(new SingleDataElement(Unquote(word)));
        } else if (StartsLiteral(word)) {
            out->Append(new SingleDataElement(word));
        } else {
            DataElement* define = FindDefine(word);
            DataElement* copy = define != nullptr ? BoundedCopy(define, budget, depth + 1) : nullptr;
            if (copy == nullptr)
                return Error("Unable to Dereference \"" + word + "\"");
            out->Append(copy);
        }
    }
    return true;
}

bool DescParser::DataToString(const DataElement* source, std::string* out)
{
    out->clear();
    if (source->mIsList)
        return false;
    const std::string& text = static_cast<const SingleDataElement*>(source)->mString;
    // A word that names no define stands for itself, so unlike the vector and list conversions
    // this one reports no unknown name.
    if (DataElement* define = FindDefine(text)) {
        if (define->mIsList)
            return false;
        *out = Unquote(static_cast<SingleDataElement*>(define)->mString);
        return true;
    }
    *out = Unquote(text);
    return true;
}

bool DescParser::DataToStringVector(const DataElement* source, std::vector<std::string>* out)
{
    out->clear();
    ListDataElement evaluated;
    if (source->mIsList) {
        if (!EvaluateList(static_cast<const ListDataElement&>(*source), &evaluated))
            return false;
    } else {
        const std::string& word = static_cast<const SingleDataElement*>(source)->mString;
        DataElement* define = FindDefine(word);
        if (define == nullptr)
            return Error("Unable to Dereference \"" + word + "\"");
        if (!define->mIsList)
            return false;
        // A define's list is taken as stored, with no further look-up or unquoting of its words.
        evaluated = static_cast<const ListDataElement&>(*define);
    }
    for (const auto& child : evaluated.mElementVector) {
        // Only a flat list converts; one nested list empties the result.
        if (child->mIsList) {
            out->clear();
            return false;
        }
        out->push_back(static_cast<const SingleDataElement&>(*child).mString);
    }
    return true;
}

bool DescParser::DataToList(const DataElement* source, ListDataElement* out)
{
    out->Clear();
    // When the evaluation fails, out may keep the elements already added.
    if (source->mIsList)
        return EvaluateList(static_cast<const ListDataElement&>(*source), out);
    DataElement* define = FindDefine(static_cast<const SingleDataElement*>(source)->mString);
    if (define == nullptr || !define->mIsList)
        return false;
    *out = static_cast<const ListDataElement&>(*define);
    return true;
}

bool DescParser::ParseNumber(const std::string& text, int32_t& out)
{
    int value = 0;
    bool ok = ParseInt(WithoutPlus(text), value);
    out = value;
    return ok;
}

bool DescParser::ParseNumber(const std::string& text, double& out)
{
    return ParseDouble(WithoutPlus(text), out);
}

// All or nothing: with (1, x2, 3) evaluated to texts, a text that is no number empties out instead
// of leaving the 1 behind.
bool DescParser::DataToIntVector(const DataElement* source, std::vector<int32_t>* out)
{
    out->clear();
    std::vector<std::string> texts;
    if (!DataToStringVector(source, &texts))
        return false;
    for (const std::string& text : texts) {
        int32_t value = 0;
        if (!ParseNumber(text, value)) {
            out->clear();
            return false;
        }
        out->push_back(value);
    }
    return true;
}

bool DescParser::DataToDoubleVector(const DataElement* source, std::vector<double>* out)
{
    out->clear();
    std::vector<std::string> texts;
    if (!DataToStringVector(source, &texts))
        return false;
    for (const std::string& text : texts) {
        double value = 0;
        // The type of value selects the double overload of ParseNumber; otherwise the steps match
        // DataToIntVector.
        if (!ParseNumber(text, value)) {
            out->clear();
            return false;
        }
        out->push_back(value);
    }
    return true;
}

// Rebuilds readable text by recursion: a list holding a and the list (b, c) gives "(a, (b, c))",
// an empty list "()". Words appear as held, with any quotes they still carry.
std::string DescParser::ElementToText(const DataElement* element)
{
    if (!element->mIsList)
        return static_cast<const SingleDataElement*>(element)->mString;
    const auto& list = static_cast<const ListDataElement&>(*element);
    std::string text = "(";
    for (size_t i = 0; i < list.Size(); ++i) {
        if (i > 0)
            text += ", ";
        text += ElementToText(list.At(i));
    }
    return text + ")";
}

} // namespace Zest

#pragma once
// The small command language of font descriptor files. A file is a series of
// commands ended by ';': a command word followed by parameters, which are
// words, numbers, quoted strings or parenthesised lists. Named values can be
// defined once and used by name later. The parser reads a file through the
// archive layer, splits it into commands, turns each into a tree of data
// elements and hands it to RunCommand, which a derived class implements.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Zest {

class DataElement {
public:
    explicit DataElement(bool isList) : mIsList(isList) {}
    virtual ~DataElement();
    // A deep copy.
    virtual DataElement* Duplicate() const = 0;

    bool mIsList;

protected:
    DataElement(const DataElement&) = default;
    DataElement& operator=(const DataElement&) = default;
};

class SingleDataElement : public DataElement {
public:
    SingleDataElement() : DataElement(false) {}
    explicit SingleDataElement(std::string text) : DataElement(false), mString(std::move(text)) {}
    SingleDataElement(const SingleDataElement& other) = default;
    SingleDataElement& operator=(const SingleDataElement& other) = default;
    ~SingleDataElement() override;

    DataElement* Duplicate() const override;

    std::string mString;
};

class ListDataElement : public DataElement {
public:
    ListDataElement() : DataElement(true) {}
    ListDataElement(const ListDataElement& other);
    // Drops its own children, then takes copies of the other list's.
    ListDataElement& operator=(const ListDataElement& other);
    ~ListDataElement() override;

    DataElement* Duplicate() const override;

    size_t Size() const { return mElementVector.size(); }
    const DataElement* At(size_t index) const { return mElementVector[index].get(); }
    void Append(DataElement* element) { mElementVector.emplace_back(element); }
    void Clear() { mElementVector.clear(); }

    std::vector<std::unique_ptr<DataElement>> mElementVector;
};

class DescParser {
public:
    DescParser();
    DescParser(const DescParser&) = delete;
    DescParser& operator=(const DescParser&) = delete;

    // Keeps the message as the error text; always false.
    virtual bool Error(const std::string& message);
    // The value defined under the name, compared without regard to case;
    // null when there is none. Still owned by the parser.
    virtual DataElement* FindDefine(const std::string& name);
    // Element 0 is the command word, the rest its parameters as written
    // (not yet evaluated).
    virtual bool RunCommand(const ListDataElement& params) = 0;
    virtual ~DescParser();

    // Reads and runs the whole file; false when it cannot be opened (no
    // message) or at the first command that fails (after its message).
    bool LoadDescriptor(const std::string& fileName);
    // Tokenizes and runs one command's text.
    bool ParseCommand(const std::string& text);
    // Splits text into out, from pos on. Inside parentheses it stops after
    // the closing one.
    bool Tokenize(const std::string& text, size_t& pos, ListDataElement* out, bool inParens, int depth = 0);

    // A number or a quoted string: begins with a digit, '-', '+' or a quote.
    static bool StartsLiteral(const std::string& text);
    // The text without its quotes; a doubled quote stands for one.
    static std::string Unquote(const std::string& text);
    // Quoted strings unquoted, numbers kept, words replaced by copies of
    // their defines; nested lists the same way.
    bool EvaluateList(const ListDataElement& list, ListDataElement* out);

    bool DataToString(const DataElement* source, std::string* out);
    bool DataToStringVector(const DataElement* source, std::vector<std::string>* out);
    bool DataToList(const DataElement* source, ListDataElement* out);
    bool DataToIntVector(const DataElement* source, std::vector<int32_t>* out);
    bool DataToDoubleVector(const DataElement* source, std::vector<double>* out);
    // "(a, b, (c, d))"; a single value as written, quotes included.
    static std::string ElementToText(const DataElement* element);

    // Numbers as descriptors write them: an optional leading '+' is allowed
    // where a plain number is.
    static bool ParseNumber(const std::string& text, int32_t& out);
    static bool ParseNumber(const std::string& text, double& out);

    int32_t mCurrentLine = 0;
    std::string mError;
    std::string mCurrentCommand;
    std::map<std::string, std::unique_ptr<DataElement>> mDefineMap;  // by upper-case name

    // Lists nest at most this deep; a deeper one is refused where its '('
    // stands.
    static constexpr int kMaxListDepth = 64;
    // Copies of defines that one evaluation may make, counted in elements.
    // A define of a define of ... would otherwise double with every line
    // (Define a (a, a);), so a word whose copy would pass the limit, or
    // nest lists deeper than the limit above, cannot be dereferenced.
    static constexpr size_t kMaxDefineCopyElements = 65536;

private:
    bool EvaluateListBounded(const ListDataElement& list, ListDataElement* out, size_t& budget, int depth);
};

} // namespace Zest

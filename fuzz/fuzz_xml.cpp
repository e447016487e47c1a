// The resource manifest is outside data. The parser must end every input
// with its items and then a clean end or a failure that names its reason.
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz/FuzzTempFile.h"
#include "media/xml/XMLParser.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string path = fuzzutil::WriteInput("fuzz.xml", data, size);
    Zest::XMLParser parser;
    if (!parser.OpenFile(path))
        std::abort();
    Zest::XMLElement element;
    while (parser.NextElement(&element)) {
        if (element.mType < Zest::XMLElementStart || element.mType > Zest::XMLElementInstruction)
            std::abort();
        if (parser.GetCurrentLine() < 1)
            std::abort();
    }
    if (parser.HasFailed() && parser.GetErrorText().empty())
        std::abort();
    return 0;
}

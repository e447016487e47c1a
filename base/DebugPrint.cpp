#include "base/DebugPrint.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "base/Strings.h"

namespace Zest {

void DebugPrintf(const char* format, ...) {
    // Stands in for the debugger's output window, which nobody sees in a
    // normal run.
    if (std::getenv("CATGAME_DEBUG") == nullptr) return;
    va_list args;
    va_start(args, format);
    std::string text = FormatStringV(format, args);
    va_end(args);
    std::fputs(text.c_str(), stderr);
}

} // namespace Zest

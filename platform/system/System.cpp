// System services that are the same on every back end.
#include "platform/system/System.h"

#ifndef CATGAME_VERSION_STRING
#error "CATGAME_VERSION_STRING comes from the build"
#endif

namespace plat {

std::string BuildCommandLine(int argc, const char* const* argv)
{
    // The scanner this string is made for splits at blanks and knows double
    // quotes but no escapes, so a quote inside a word is passed on as it is.
    std::string line;
    for (int i = 0; argv && i < argc; ++i) {
        if (!argv[i])
            continue;
        std::string_view word = argv[i];
        if (!line.empty())
            line += ' ';
        if (word.empty() || word.find_first_of(" \t") != std::string_view::npos) {
            line += '"';
            line += word;
            line += '"';
        } else {
            line += word;
        }
    }
    return line;
}

const char* ProductVersion() { return CATGAME_VERSION_STRING; }

} // namespace plat

// The settings file is outside data: the user can edit it, a crash can cut
// it short. Whatever it holds, Parse must answer without crashing, and what
// it accepts must come back unchanged through Serialize and Parse again.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/files/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), data ? size : 0);
    plat::MemorySettingsStore store;
    std::string error;
    if (!store.Parse(text, &error)) {
        if (error.empty())
            std::abort();  // every rejection names its reason
        return 0;
    }
    std::string first = store.Serialize();
    plat::MemorySettingsStore again;
    if (!again.Parse(first, &error)) {
        std::fprintf(stderr, "own output rejected: %s\n%s\n", error.c_str(), first.c_str());
        std::abort();
    }
    if (again.Serialize() != first) {
        std::fprintf(stderr, "round trip changed the text:\n%s\n", first.c_str());
        std::abort();
    }
    return 0;
}

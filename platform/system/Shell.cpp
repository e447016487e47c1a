/*
 * Decides by scheme and bytes whether an address is a web one, and keeps the process-wide
 * launcher.
 */
#include "platform/system/Shell.h"

#include <strings.h>

#include "platform/Backend.h"

namespace plat {

bool IsWebAddress(std::string_view url)
{
    auto startsWith = [&](std::string_view scheme) {
        // Size first, as a view may lack a terminator: "http" fails unread.
        return url.size() >= scheme.size() && strncasecmp(url.data(), scheme.data(), scheme.size()) == 0;
    };
    if (!startsWith("http:") && !startsWith("https:"))
        return false;
    for (char c : url) {
        // Left as signed char, a UTF-8 byte like 0xC3 would be negative and refused.
        unsigned char u = static_cast<unsigned char>(c);
        if (u < 0x20 || u == 0x7F)
            return false;
    }
    return true;
}

namespace {

BackendService<UrlLauncher> gLauncher{&Backend::createUrlLauncher};

} // namespace

UrlLauncher& GetUrlLauncher() { return gLauncher.Get(); }

void SetUrlLauncher(std::unique_ptr<UrlLauncher> launcher) { gLauncher.Install(std::move(launcher)); }

} // namespace plat

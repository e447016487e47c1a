#include "core/widgets/WidgetFonts.h"

#include <atomic>

namespace Zest {

namespace {
// Set once at start-up, read by widgets on the main thread.
std::atomic<SystemFontMaker> gMaker{nullptr};
} // namespace

void SetSystemFontMaker(SystemFontMaker maker)
{
    gMaker.store(maker);
}

SystemFontMaker GetSystemFontMaker()
{
    return gMaker.load();
}

Font* CreateSystemFont(const std::string& face, int32_t pointSize, int32_t charSet)
{
    SystemFontMaker maker = gMaker.load();
    return maker != nullptr ? maker(face, pointSize, charSet) : nullptr;
}

} // namespace Zest

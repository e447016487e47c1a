// Headless cursors: the shared registry without native cursors, which only
// remembers what it was asked to show.
#include "platform/window/CursorCommon.h"

namespace plat {

std::unique_ptr<HeadlessCursorService> CreateHeadlessCursorService()
{
    return std::make_unique<CursorRegistry>(nullptr);
}

} // namespace plat

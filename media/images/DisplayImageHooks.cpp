/*
 * Keeps one program-wide set of display image hooks, starting out as the DDImage functions, which
 * the setter replaces whole and the getter returns by reference.
 */
#include "media/images/DisplayImageHooks.h"

#include "display/surface/DDImage.h"

namespace Zest {

namespace {

DisplayImageHooks& Hooks()
{
    static DisplayImageHooks hooks{&DDImageHasSurface, &DDImageRequestSurface, &DrawOnDDImageSurface};
    return hooks;
}

} // namespace

void SetDisplayImageHooks(const DisplayImageHooks& hooks)
{
    Hooks() = hooks;
}

const DisplayImageHooks& GetDisplayImageHooks()
{
    return Hooks();
}

} // namespace Zest

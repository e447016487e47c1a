/*
 * Holds the program's one hook set, built on first use so that even static constructors may reach
 * it.
 */
#include "media/DisplayImageHooks.h"

namespace Zest {

namespace {

DisplayImageHooks& Hooks()
{
    static DisplayImageHooks hooks;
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

/*
 * Holds the one process-wide clipboard in a service slot that the getter reads and the setter
 * replaces.
 */
#include "platform/window/Clipboard.h"

#include "platform/Backend.h"

namespace plat {
namespace {

BackendService<Clipboard> gClipboard{&Backend::createClipboard};

} // namespace

Clipboard& GetClipboard() { return gClipboard.Get(); }

void SetClipboard(std::unique_ptr<Clipboard> clipboard) { gClipboard.Install(std::move(clipboard)); }

} // namespace plat

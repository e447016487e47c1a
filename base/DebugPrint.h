#pragma once
// Debug output: silent in a normal run, written to standard error when the
// environment variable CATGAME_DEBUG is set.

namespace Zest {

void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));

} // namespace Zest

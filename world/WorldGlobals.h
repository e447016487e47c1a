#pragma once
// Tests put every global of the world library back to its start-of-run state
// through this one call. Each part of the library has its own reset; add a
// line to ResetWorldGlobals for each.

void ResetWorldGlobals();

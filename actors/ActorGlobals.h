#pragma once
// Tests put every global of the actors library back to its start-of-run
// state through this one call; add a line for each new global.
void ResetActorGlobals();

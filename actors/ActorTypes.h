#pragma once
// Puts the hero and the level's props into the world's object factory, so
// that level files (and tests) make them by type id. The game calls it once
// at start, before any level loads.
void RegisterActorTypes();

#pragma once
// Puts the world map's level objects (the points and the map's cat) into
// the world's object factory, so that the map level file and the map screen
// make them by type id. The game calls it once at start, before any level
// loads; tests call it too.
void RegisterMapTypes();

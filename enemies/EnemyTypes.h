#pragma once
// Puts the enemies and hazards into the world's object factory. The game
// calls it once at start, after RegisterActorTypes and before any level
// loads.
void RegisterEnemyTypes();

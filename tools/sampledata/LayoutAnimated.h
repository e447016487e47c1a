#pragma once
// The moving decorations of the menus: drifting clouds, swinging leaves,
// blinking eyes in a bush, a sun whose rays turn, a glow that pulses behind
// the main menu's first button, a bird flapping its wings, a sea along the
// main menu's bottom with its scrolling ripples, foam, light and reeds,
// two bands of fish and a swarm of small ones, and the map's arrow at the
// play button. The records go into the items the plain layout part wrote;
// the pictures are drawn here.
#include <vector>

#include "UiImages.h"
#include "tools/LytWriter.h"

namespace sampledata {

// Puts the animated sprites into the main menu (behind its title, texts and
// buttons) and into the world map's menu.
void AddAnimatedSprites(lyttools::Layout& layout);

// The pictures those sprites name, for the layout's resource table.
void AppendAnimatedImages(std::vector<UiImage>& images);

} // namespace sampledata

#pragma once
// The sound effects' names, for the manifest: every sound of the game's
// resource table with the path of its file (no extension, as the manifest
// names sounds).
#include <string>
#include <utility>
#include <vector>

namespace sampledata {

// ("SOUND_BUTTON", "data/sound/button"), ... in the resource table's order.
std::vector<std::pair<std::string, std::string>> SoundResources();

} // namespace sampledata

#pragma once
// The hints of a level's tutorial characters. A header of its own: the
// tutorial character's header and the tutorial plate's header each name
// their layout file with the same constant, so the two cannot meet in one
// file.
#include <string>
#include <vector>

class cLevel;

namespace Zest {

// The hint names of the level's tutorial characters, in object order.
std::vector<std::string> LevelTutorialHints(const cLevel* level);

} // namespace Zest

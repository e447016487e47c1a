#pragma once
// The names the controls dialog shows for the keys a player binds.
#include <string>

namespace Zest {

// "A" for 65, ">" for 190, "F1" for 112, "UNKNOWN" for codes without a name.
std::string KeyCodeToName(int code);

} // namespace Zest

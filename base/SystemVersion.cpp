/*
 * Answers both Windows family questions with constants, without querying the system.
 */
#include "base/SystemVersion.h"

namespace Zest {

bool IsWin9x() { return false; }

bool IsVistaOrLater() { return true; }

} // namespace Zest

#pragma once
// The game asks which Windows family it runs on; this system behaves like the
// later ones, so the per-user data folder is always used.

namespace Zest {

bool IsWin9x();
bool IsVistaOrLater();

} // namespace Zest

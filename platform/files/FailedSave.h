#pragma once
// A save that fails is told to the player, not only to standard error: in a
// window nobody reads the terminal, and what the run changed is lost with
// the failed file.
#include <string>
#include <string_view>

namespace plat {

// Reports that `file` could not be written and why: on standard error the
// first time for that file and reason, and to the teller the first time for
// that file in this run that there is a teller, so that a store written at
// every change does not bury the player in boxes nor the log in the same
// line. A failure before the teller is set is not held for it: the file's
// box is shown at its next failure. Both name the file by its whole path on
// disk (a relative name from the working folder), and say that the earlier
// file is kept only where there is one.
void TellFailedSave(std::string_view file, std::string_view reason);

// What shows the player a failed save's text: set by a layer that can show
// something (platform/window/FailedSaveBox.h puts it in a message box).
// Without one, standard error alone has it.
using FailedSaveTeller = void (*)(const std::string& text);
void SetFailedSaveTeller(FailedSaveTeller teller);

// The words for the error number a failed write left ("No space left on
// device").
std::string FailedSaveReason(int error);

// Forgets which files were told of (for tests).
void ResetFailedSaves();

} // namespace plat

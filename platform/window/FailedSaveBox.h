#pragma once
// A failed save is told to the player in a message box: the file layer
// below only reports it.

namespace plat {

// From now on, every failed save the file layer reports is shown in a
// warning box ("Could Not Save").
void TellFailedSavesInBoxes();

} // namespace plat

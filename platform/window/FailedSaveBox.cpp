/*
 * Registers a function with the file layer that puts each failure text in a box with an OK button.
 */
#include "platform/window/FailedSaveBox.h"

#include <string>

#include "platform/files/FailedSave.h"
#include "platform/window/MessageBox.h"

namespace plat {

namespace {

void ShowFailedSaveBox(const std::string& text)
{
    ShowMessageBox(text, "Could Not Save", kMbOk | kMbIconWarning);
}

} // namespace

void TellFailedSavesInBoxes()
{
    SetFailedSaveTeller(&ShowFailedSaveBox);
}

} // namespace plat

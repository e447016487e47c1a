#pragma once
// The SDL back end's boxes: the message box with buttons and any form of
// the form kit (platform/window/FormWindow.h), each in an SDL window of its
// own.
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace plat {

struct BoxButton;
// SDL's message box with the buttons given (platform/window/MessageBox.h); where
// SDL cannot show one, the headless box answers.
int ShowSdlButtonBox(std::string_view text, std::string_view caption, uint32_t style,
                     const BoxButton* buttons, size_t count);

class FormModel;
// The form in an SDL window of its own, drawn by us, until it is done; false
// when no window could be made. Main thread only: it reads the event queue
// the main loop reads (platform/system/Thread.h, RunOnMainThread).
bool RunSdlForm(FormModel& form);

} // namespace plat

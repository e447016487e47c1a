#pragma once

namespace Zest {

// Receives the button events of dialogs.
class DialogListener {
public:
    virtual void DialogButtonPress(int dialogId, int buttonId) { (void)dialogId; (void)buttonId; }
    virtual void DialogButtonDepress(int dialogId, int buttonId) { (void)dialogId; (void)buttonId; }

protected:
    ~DialogListener() = default;
};

} // namespace Zest

#pragma once

namespace Zest {

// Receives the events of push buttons. Every body is empty except the
// two-argument press, which forwards to the one-argument form.
class ButtonListener {
public:
    virtual void ButtonPress(int id, int clickCount) { (void)clickCount; ButtonPress(id); }
    virtual void ButtonPress(int id) { (void)id; }
    virtual void ButtonDepress(int id) { (void)id; }
    virtual void ButtonDownTick(int id) { (void)id; }
    virtual void ButtonMouseEnter(int id) { (void)id; }
    virtual void ButtonMouseLeave(int id) { (void)id; }
    virtual void ButtonMouseMove(int id, int x, int y) { (void)id; (void)x; (void)y; }

protected:
    ~ButtonListener() = default;
};

} // namespace Zest

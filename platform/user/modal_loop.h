// The modal loop of the layer: it runs the thread's messages while a dialog, a message box, a
// popup menu or a window being moved waits for the user. What the mouse was doing ends as it
// begins (input::CancelMouseMode), and it ends at WM_QUIT, which it posts again so that the
// loops around it end too and the quit reaches the thread's own loop.
#pragma once

#include "platform/user/window.h"

namespace platform::user {

class ModalLoop {
public:
    virtual ~ModalLoop() = default;
    // Runs until Continue() is false; false when WM_QUIT ended it.
    bool Run();

protected:
    // Once the mouse mode has ended, before the first message.
    virtual void Begin() {}
    virtual bool Continue() = 0;
    // Handles a message the loop took; by default translates and dispatches it.
    virtual void Handle(MSG& msg);
    // The queue is empty; true when this did something, so that the queue is looked at again
    // before the loop waits.
    virtual bool Idle() { return false; }
};

}  // namespace platform::user

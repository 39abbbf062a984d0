/*
 * Runs the thread's messages until Continue() turns false, idling and then waiting whenever the
 * queue is empty; a WM_QUIT is posted again and makes Run return false.
 */
#include "platform/user/modal_loop.h"

#include "platform/user/input.h"

namespace platform::user {

bool ModalLoop::Run()
{
    input::CancelMouseMode();
    Begin();
    while (Continue()) {
        MSG msg;
        if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
            // Continue is asked again because Idle may have ended the loop, which must not then
            // wait.
            if (!Idle() && Continue()) WaitMessage();
            continue;
        }
        if (msg.message == WM_QUIT) {
            PostQuitMessage(static_cast<int>(msg.wParam));
            return false;
        }
        Handle(msg);
    }
    return true;
}

void ModalLoop::Handle(MSG& msg)
{
    TranslateMessage(&msg);
    DispatchMessage(&msg);
}

}  // namespace platform::user

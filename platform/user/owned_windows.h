// Windows that belong to another top-level window, their owner (dialogs, message boxes, the
// program's tool windows): the display keeps them above their owner, they go and come back with
// it when it is minimised, and they take the activation that their disabled owner is given.
#pragma once

#include "platform/user/window_tree.h"

namespace platform::user::detail {

// The owner of a top-level window; null for a window that has none. The caller holds TreeMutex.
Node* OwnerOf(const Node& n);
// Whether the top-level window has an owner: it is not minimised on its own, it goes with its owner.
bool HasOwner(HWND topLevel);
// The owner was minimised or came back: the windows it owns hide with it and show again with it.
void FollowOwner(HWND owner, bool minimized);
// The window that takes the activation given to a top-level window: the window itself when it is
// enabled, else the enabled window created last among those it owns (its modal dialog); null when
// there is none.
HWND ActivationTargetOf(HWND topLevel);
// Raises the shown top-level window on the display and gives it the keyboard.
void BringToFront(HWND topLevel);

}  // namespace platform::user::detail

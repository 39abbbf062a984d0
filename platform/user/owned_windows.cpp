/*
 * Answers ownership questions among top-level windows from the window tree: which windows belong
 * to an owner, directly or through a chain of owned windows, hiding them as it is minimized and
 * showing them again when it is restored, and which window takes activation in place of a disabled
 * one. BelongsTo expects TreeMutex held; the other helpers take it themselves.
 */
#include "platform/user/owned_windows.h"

#include <vector>

namespace platform::user::detail {

namespace {

// Whether the window belongs to the owner, directly or through windows that belong to it. The
// caller holds TreeMutex.
bool BelongsTo(const Node& n, HWND owner)
{
    for (const Node* o = OwnerOf(n); o != nullptr; o = OwnerOf(*o))
        if (o->hwnd == owner) return true;
    return false;
}

// The top-level windows that belong to the owner and satisfy the condition, in creation order.
template <class Condition>
std::vector<HWND> Belonging(HWND owner, Condition condition)
{
    std::vector<HWND> found;
    std::lock_guard lock(TreeMutex());
    for (HWND hwnd : TopLevelWindows()) {
        Node* n = Find(hwnd);
        if (n != nullptr && BelongsTo(*n, owner) && condition(*n)) found.push_back(hwnd);
    }
    return found;
}

void SetHiddenWithOwner(HWND hwnd, bool hidden)
{
    std::lock_guard lock(TreeMutex());
    if (Node* n = Find(hwnd)) n->hiddenWithOwner = hidden;
}

}  // namespace

// Only a window without WS_CHILD has an owner, the node kept in parent; a child's parent is not
// its owner.
Node* OwnerOf(const Node& n) { return n.parent != nullptr && !(n.style & WS_CHILD) ? Find(n.parent) : nullptr; }

bool HasOwner(HWND topLevel)
{
    std::lock_guard lock(TreeMutex());
    const Node* n = Find(topLevel);
    return n != nullptr && OwnerOf(*n) != nullptr;
}

void FollowOwner(HWND owner, bool minimized)
{
    if (minimized) {
        for (HWND hwnd : Belonging(owner, [](const Node& n) { return (n.style & WS_VISIBLE) != 0; })) {
            // The flag is set under its own lock and ShowWindow runs with the lock dropped.
            SetHiddenWithOwner(hwnd, true);
            ShowWindow(hwnd, SW_HIDE);
        }
        return;
    }
    // Restoring shows only the windows hidden by minimizing, with SW_SHOWNA so none is activated;
    // windows hidden otherwise stay hidden.
    for (HWND hwnd : Belonging(owner, [](const Node& n) { return n.hiddenWithOwner; })) {
        SetHiddenWithOwner(hwnd, false);
        ShowWindow(hwnd, SW_SHOWNA);
    }
}

HWND ActivationTargetOf(HWND topLevel)
{
    if (IsWindowEnabled(topLevel)) return topLevel;
    const auto takesActivation = [](const Node& n) {
        return (n.style & WS_VISIBLE) && !(n.style & WS_DISABLED) && !(n.exStyle & WS_EX_NOACTIVATE);
    };
    const std::vector<HWND> popups = Belonging(topLevel, takesActivation);
    // The newest owned window that is visible, enabled and accepts activation; null when there is
    // none.
    return popups.empty() ? nullptr : popups.back();
}

void BringToFront(HWND topLevel)
{
    std::lock_guard lock(TreeMutex());
    if (Node* n = Find(topLevel)) HostBringToFront(*n);
}

}  // namespace platform::user::detail

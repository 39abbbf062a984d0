/*
 * Keeps one process-wide queue of posted messages and input records behind a mutex, together with
 * the set of live window handles that posting checks. PeekMessage, GetMessage and WaitMessage all
 * go through findMessage, which serves sent messages, pumps the display host, turns an input
 * record at the front into its messages, and only then falls back to WM_PAINT and due timers.
 * Posting wakes waiters through the condition variable, and the waiting calls sleep on it for no
 * longer than the next timer or, while the host has windows, its poll interval.
 */
#include "platform/user/message_queue.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "platform/kernel/waitable.h"
#include "platform/kernel/win_types.h"
#include "platform/user/input.h"
#include "platform/user/surface.h"
#include "platform/user/window_tree.h"

namespace {

// Every field is read and written under mutex; arrived is notified after each push and each
// wakeup, and the waiting calls reset wakeups to 0 once they wake.
struct Queue {
    std::mutex mutex;
    std::condition_variable arrived;
    std::deque<MSG> messages;
    std::unordered_set<HWND> live;
    // Each new handle takes this value and moves it on by 0x10, so the first is 0x10000 and the
    // second 0x10010; nothing lowers it, so a released handle is not handed out again.
    std::uintptr_t nextHandle = 0x10000;
    int wakeups = 0;  // something other than a posted message wants the waiting thread
};

Queue& queue()
{
    static Queue* q = new Queue;  // never destroyed: workers may post during static destruction
    return *q;
}

DWORD nowMs()
{
    using namespace std::chrono;
    // The steady clock's milliseconds cut down to a DWORD, which wraps after about 49.7 days.
    return static_cast<DWORD>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

bool matches(const MSG& m, HWND hwnd, UINT first, UINT last)
{
    // A null hwnd accepts any window, and a range of 0 to 0 any number; first 0x100 with last
    // 0x109 keeps only numbers in that range.
    if (hwnd != nullptr && m.hwnd != hwnd) return false;
    if (first == 0 && last == 0) return true;
    return m.message >= first && m.message <= last;
}

// Finds the first matching message; the queue's mutex is held by the caller. Input records wait
// for a look at every message, only then is their turn known to have come, and for the record
// being taken (inputTakeable false) to have made its messages.
std::deque<MSG>::iterator findMatch(Queue& q, HWND hwnd, UINT first, UINT last, bool inputTakeable)
{
    // A record is returned only to an unfiltered look while no other record is being taken;
    // filtered looks step over records to the messages behind them.
    const bool any = hwnd == nullptr && first == 0 && last == 0;
    for (auto it = q.messages.begin(); it != q.messages.end(); ++it) {
        if (it->message == platform::user::input::kInputRecord) {
            if (any && inputTakeable) return it;
            continue;
        }
        // WM_QUIT is returned under any filter, so a loop filtered to one window or range still
        // sees it.
        if (it->message == WM_QUIT || matches(*it, hwnd, first, last)) return it;
    }
    return q.messages.end();
}

bool matchesNumber(UINT message, UINT first, UINT last)
{
    return (first == 0 && last == 0) || (message >= first && message <= last);
}

// Without a display's own wake-up, its events are looked for this often while a thread waits.
constexpr DWORD kHostPollMs = 5;

}  // namespace

BOOL PostMessage(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    Queue& q = queue();
    {
        std::lock_guard lock(q.mutex);
        // Only handles made by AllocateWindowHandle are live, so posting to null or to a released
        // handle fails and queues nothing.
        if (q.live.count(hwnd) == 0) return FALSE;
        q.messages.push_back(MSG{hwnd, message, wParam, lParam, nowMs(), POINT{0, 0}});
    }
    // Notified after the lock is dropped, so a woken waiter does not block on the mutex at once.
    q.arrived.notify_all();
    return TRUE;
}

void PostQuitMessage(int exitCode)
{
    Queue& q = queue();
    {
        std::lock_guard lock(q.mutex);
        // The exit code travels in wParam; the message has no window, so releasing a window's
        // handle does not drop it.
        q.messages.push_back(MSG{nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0, nowMs(), POINT{0, 0}});
    }
    q.arrived.notify_all();
}

namespace {

// Looks for a message as Windows takes them: sent messages of other threads are handled first,
// then posted and input messages in order, then WM_PAINT for a window with an update region, then
// due timers. What changed on the screen meanwhile is presented when due (see surface.h).
BOOL findMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, bool remove)
{
    using namespace platform::user::detail;
    // The host's events are pumped before the queue is looked at, so input it delivers now is
    // already queued behind what was posted earlier.
    ServeSentMessages();
    HostPumpEvents();
    Queue& q = queue();
    // Read once: while another record is being taken, this look returns only the other messages
    // and leaves the records queued.
    const bool inputTakeable = !platform::user::input::TakingInput();
    bool found = false;
    // Each pass either returns a plain message or replaces the front record by what it made and
    // looks again; a record that makes no messages just disappears and the next is tried.
    for (;;) {
        MSG record;
        {
            std::lock_guard lock(q.mutex);
            auto it = findMatch(q, hwnd, first, last, inputTakeable);
            if (it == q.messages.end()) break;
            if (it->message != platform::user::input::kInputRecord) {
                *msg = *it;
                if (remove) q.messages.erase(it);
                found = true;
                break;
            }
            // A record is only ever found at the front; its messages take its place there.
            record = *it;
            q.messages.erase(it);
        }
        std::vector<MSG> made;
        platform::user::input::TakeInput(record, &made);
        std::lock_guard lock(q.mutex);
        // Put at the front in their order, ahead of anything posted while the record was being
        // taken.
        q.messages.insert(q.messages.begin(), made.begin(), made.end());
    }
    // WM_PAINT is made up on demand, never stored, so the remove flag plays no part in it.
    if (!found && matchesNumber(WM_PAINT, first, last)) {
        if (HWND target = FindPaintTarget(hwnd)) {
            *msg = MSG{target, WM_PAINT, 0, 0, nowMs(), POINT{0, 0}};
            PresentIfDue(target);
            return TRUE;
        }
    }
    // Timers come last, only when no queued message or paint was found.
    if (!found) found = matchesNumber(WM_TIMER, first, last) && TakeDueTimer(hwnd, msg, remove);
    if (found) PresentIfDue(nullptr);
    return found ? TRUE : FALSE;
}

}  // namespace

BOOL PeekMessage(LPMSG msg, HWND hwnd, UINT first, UINT last, UINT remove)
{
    if (msg == nullptr) return FALSE;
    // Serves sent messages only; nothing queued is looked at and the answer is always FALSE.
    if (remove & PM_QS_SENDMESSAGE) {
        platform::user::detail::ServeSentMessages();
        return FALSE;
    }
    if (findMessage(msg, hwnd, first, last, (remove & PM_REMOVE) != 0)) return TRUE;
    // Presents even when nothing was found, so a loop that only peeks still shows what it drew.
    platform::user::PresentChangedWindows();
    return FALSE;
}

BOOL GetMessage(LPMSG msg, HWND hwnd, UINT first, UINT last)
{
    using namespace platform::user::detail;
    if (msg == nullptr) return FALSE;
    for (;;) {
        // msg is filled for WM_QUIT too; only the return value says the loop should end.
        if (findMessage(msg, hwnd, first, last, true)) return msg->message == WM_QUIT ? FALSE : TRUE;
        platform::user::PresentChangedWindows();
        DWORD wait = MsUntilNextTimer();
        // With a timer due in 40 ms and host windows open the wait is 5 ms, so host events are
        // polled meanwhile.
        if (HostHasWindows()) wait = std::min<DWORD>(wait, kHostPollMs);
        Queue& q = queue();
        const bool inputTakeable = !platform::user::input::TakingInput();
        std::unique_lock lock(q.mutex);
        // Looked at again under the lock: a match or a wakeup that came since findMessage goes
        // round again without sleeping.
        if (findMatch(q, hwnd, first, last, inputTakeable) != q.messages.end() || q.wakeups != 0) {
            q.wakeups = 0;
            continue;
        }
        // Any queued message ends the wait, matching or not, as does a wakeup; findMessage then
        // decides what is taken.
        if (wait == INFINITE) q.arrived.wait(lock, [&q] { return q.wakeups != 0 || !q.messages.empty(); });
        else q.arrived.wait_for(lock, std::chrono::milliseconds(wait), [&q] { return q.wakeups != 0 || !q.messages.empty(); });
        q.wakeups = 0;
    }
}

void WaitMessage()
{
    using namespace platform::user::detail;
    MSG m;
    // Looks without removing, so whatever it finds stays for the next Peek or Get.
    if (findMessage(&m, nullptr, 0, 0, false)) return;
    platform::user::PresentChangedWindows();
    DWORD wait = MsUntilNextTimer();
    if (HostHasWindows()) wait = std::min<DWORD>(wait, kHostPollMs);
    Queue& q = queue();
    std::unique_lock lock(q.mutex);
    // Unlike GetMessage, any queued message or wakeup returns at once, whatever it is.
    if (q.wakeups != 0 || !q.messages.empty()) {
        q.wakeups = 0;
        return;
    }
    if (wait == INFINITE) q.arrived.wait(lock, [&q] { return q.wakeups != 0 || !q.messages.empty(); });
    else q.arrived.wait_for(lock, std::chrono::milliseconds(wait), [&q] { return q.wakeups != 0 || !q.messages.empty(); });
    q.wakeups = 0;
}

DWORD MsgWaitForMultipleObjects(DWORD count, const HANDLE* handles, BOOL waitAll, DWORD milliseconds, DWORD wakeMask)
{
    std::function<bool()> sentHere;
    // Left empty unless QS_SENDMESSAGE is asked for; no other bit of wakeMask is looked at.
    if (wakeMask & QS_SENDMESSAGE) sentHere = platform::user::detail::HasSentMessages;
    return platform::kernel::WaitForHandles(count, handles, waitAll != FALSE, milliseconds, sentHere);
}

BOOL IsWindow(HWND hwnd)
{
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    return q.live.count(hwnd) != 0 ? TRUE : FALSE;
}

namespace platform::user {

HWND AllocateWindowHandle()
{
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    HWND h = reinterpret_cast<HWND>(q.nextHandle);
    q.nextHandle += 0x10;
    q.live.insert(h);
    return h;
}

void ReleaseWindowHandle(HWND hwnd)
{
    Queue& q = queue();
    std::lock_guard lock(q.mutex);
    q.live.erase(hwnd);
    // Messages already queued for the handle go with it, so none reaches a window after it is
    // released.
    std::erase_if(q.messages, [hwnd](const MSG& m) { return m.hwnd == hwnd; });
}

void detail::QueueInput(const MSG& record)
{
    Queue& q = queue();
    {
        std::lock_guard lock(q.mutex);
        // Unlike PostMessage there is no live-handle check: records are queued whatever they name.
        q.messages.push_back(record);
    }
    q.arrived.notify_all();
}

void detail::WakeQueue()
{
    Queue& q = queue();
    {
        std::lock_guard lock(q.mutex);
        // Counted rather than queued, so wakeups do not occupy the queue; the waiting calls reset
        // the count to 0.
        ++q.wakeups;
    }
    q.arrived.notify_all();
}

bool WaitForQueuedMessage(DWORD timeoutMs)
{
    Queue& q = queue();
    std::unique_lock lock(q.mutex);
    // A message sent from another thread also ends the wait, though nothing is queued for it.
    auto ready = [&q] { return !q.messages.empty() || detail::HasSentMessages(); };
    if (timeoutMs == INFINITE) {
        q.arrived.wait(lock, ready);
        return true;
    }
    return q.arrived.wait_for(lock, std::chrono::milliseconds(timeoutMs), ready);
}

}  // namespace platform::user

// Dispatching messages, and the generic default handling of every message.
#include <algorithm>
#include <chrono>
#include <cstring>

#include "platform/user/input.h"
#include "platform/user/menu.h"
#include "platform/user/surface.h"
#include "platform/user/window_tree.h"

using namespace platform::user::detail;
using namespace platform::user;

// Timer messages that carry a callback in lParam run that callback directly, even without a
// window. Paint messages are timed, and the duration is stored in the window's lastPaint.
LRESULT DispatchMessage(const MSG* msg)
{
    if (msg == nullptr) return 0;
    // The callback gets the message's time as its fourth argument, and the window procedure is not
    // called.
    if (msg->message == WM_TIMER && msg->lParam != 0) {
        auto proc = reinterpret_cast<TIMERPROC>(msg->lParam);
        proc(msg->hwnd, WM_TIMER, msg->wParam, msg->time);
        return 0;
    }
    if (msg->hwnd == nullptr) return 0;
    if (msg->message != WM_PAINT) return CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    auto start = std::chrono::steady_clock::now();
    LRESULT result = CallProc(msg->hwnd, msg->message, msg->wParam, msg->lParam);
    // The tree mutex is taken only after the procedure returns, so the procedure runs without it.
    // If the window was destroyed while painting, Find returns null and nothing is recorded.
    std::lock_guard lock(TreeMutex());
    if (Node* n = Find(msg->hwnd)) n->lastPaint = std::chrono::steady_clock::now() - start;
    return result;
}

BOOL TranslateMessage(const MSG* msg)
{
    // Only reports whether the message is a key press; no character message is produced.
    return msg != nullptr && (msg->message == WM_KEYDOWN || msg->message == WM_SYSKEYDOWN) ? TRUE : FALSE;
}

void platform::user::detail::ErasePaintArea(HWND hwnd, std::uint32_t pixel)
{
    RECT r;
    {
        std::lock_guard lock(TreeMutex());
        Node* n = Find(hwnd);
        if (n == nullptr) return;
        r = n->paintRect;
        // An empty or inverted paint rectangle stands for the whole client area. For example,
        // {0,0,0,0} fills ClientRectOf instead.
        if (r.left >= r.right || r.top >= r.bottom) r = ClientRectOf(*n);
    }
    // The fill happens after the lock is released.
    FillSurface(hwnd, &r, pixel);
}

namespace {

LRESULT defaultSetCursor(HWND hwnd, WPARAM wParam, LPARAM lParam)
{
    HWND parent = GetParent(hwnd);
    // A child first offers the message to its parent, and a nonzero answer ends handling with
    // TRUE.
    if (parent != nullptr && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD) && SendMessage(parent, WM_SETCURSOR, wParam, lParam)) return TRUE;
    // The hit-test code is read as a signed short because some hit-test codes are negative.
    if (static_cast<short>(LOWORD(static_cast<DWORD_PTR>(lParam))) == HTCLIENT) {
        HCURSOR c;
        {
            std::lock_guard lock(TreeMutex());
            Node* n = Find(hwnd);
            c = n ? n->cursor : nullptr;
        }
        // A window with no cursor of its own leaves the current shape unchanged over its client
        // area.
        if (c != nullptr) SetCursor(c);
    } else {
        SetCursor(LoadCursor(nullptr, IDC_ARROW));
    }
    return FALSE;
}

// Keeps the window's big or small icon, which a top-level window hands to the display; returns
// the one it replaces.
HICON setWindowIcon(HWND hwnd, bool big, HICON icon)
{
    std::lock_guard lock(TreeMutex());
    Node* n = Find(hwnd);
    if (n == nullptr) return nullptr;
    HICON& kept = big ? n->bigIcon : n->smallIcon;
    const HICON old = kept;
    kept = icon;
    HostSetIcon(*n);
    return old;
}

}  // namespace

LRESULT DefWindowProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_NCCREATE:
        return TRUE;
    case WM_PAINT:
        // Validates the update region without drawing anything.
        TakeUpdateRegion(hwnd, nullptr, nullptr);
        return 0;
    case WM_ERASEBKGND:
        // Fills with pixel 0 and returns 1 to report the background as erased.
        ErasePaintArea(hwnd, 0);
        return 1;
    case WM_ICONERASEBKGND:
        return 1;
    case WM_CLOSE:
        DestroyWindow(hwnd);
        return 0;
    case WM_NCACTIVATE:
        return TRUE;
    case WM_ACTIVATE:
        // Only top-level windows take the focus when activated; activating a child leaves the
        // focus where it is.
        if (LOWORD(wParam) != WA_INACTIVE && !(GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) SetFocus(hwnd);
        return 0;
    case WM_SETTEXT: {
        std::lock_guard lock(TreeMutex());
        Node* n = Find(hwnd);
        if (n == nullptr) return FALSE;
        // A null lParam sets an empty text, and the display title is updated only for windows with
        // a host.
        n->text = lParam ? reinterpret_cast<LPCSTR>(lParam) : "";
        if (n->host) HostSetTitle(*n);
        return TRUE;
    }
    case WM_GETTEXT: {
        std::lock_guard lock(TreeMutex());
        Node* n = Find(hwnd);
        if (n == nullptr || wParam == 0 || lParam == 0) return 0;
        // At most wParam-1 characters are copied so the terminator fits. For example, text "Hello"
        // with wParam 4 copies "Hel", writes the terminator at index 3 and returns 3.
        std::size_t count = std::min<std::size_t>(n->text.size(), wParam - 1);
        std::memcpy(reinterpret_cast<char*>(lParam), n->text.data(), count);
        reinterpret_cast<char*>(lParam)[count] = '\0';
        return static_cast<LRESULT>(count);
    }
    case WM_GETTEXTLENGTH: {
        std::lock_guard lock(TreeMutex());
        Node* n = Find(hwnd);
        return n ? static_cast<LRESULT>(n->text.size()) : 0;
    }
    case WM_NCHITTEST: {
        POINT p{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)};
        RECT w, c;
        GetWindowRect(hwnd, &w);
        GetClientRect(hwnd, &c);
        POINT origin{0, 0};
        ClientToScreen(hwnd, &origin);
        // The client rectangle is in client coordinates, so it is shifted by the client origin's
        // screen position. With origin (100,50) and a 200x100 client area, (299,149) is client but
        // (300,149) is not.
        if (p.x >= origin.x && p.y >= origin.y && p.x < origin.x + c.right && p.y < origin.y + c.bottom) return HTCLIENT;
        // A point inside the window but outside its client area counts as border.
        if (p.x >= w.left && p.y >= w.top && p.x < w.right && p.y < w.bottom) return 18;  // HTBORDER
        return HTNOWHERE;
    }
    case WM_SETCURSOR:
        return defaultSetCursor(hwnd, wParam, lParam);
    case WM_MOUSEWHEEL:
    case WM_MOUSEHWHEEL: {
        HWND parent = GetParent(hwnd);
        // Children pass wheel messages to their parent and return its answer; top-level windows
        // ignore them.
        if (parent != nullptr && (GetWindowLong(hwnd, GWL_STYLE) & WS_CHILD)) return SendMessage(parent, message, wParam, lParam);
        return 0;
    }
    case WM_NCLBUTTONDOWN:
        // Pressing on the caption starts a move, with HTCAPTION carried in the low four bits of
        // the command.
        if (wParam == HTCAPTION) SendMessage(hwnd, WM_SYSCOMMAND, SC_MOVE | HTCAPTION, lParam);
        return 0;
    case WM_NCRBUTTONUP:
        // The system menu belongs to the top-level ancestor and opens at the release point.
        if (wParam == HTCAPTION) platform::user::ShowSystemMenu(RootOf(hwnd), POINT{GET_X_LPARAM(lParam), GET_Y_LPARAM(lParam)});
        return 0;
    case WM_SETICON:
        return reinterpret_cast<LRESULT>(setWindowIcon(hwnd, wParam == ICON_BIG, reinterpret_cast<HICON>(lParam)));
    case WM_SYSKEYDOWN:
        // Alt+Space opens the system menu and Alt+F4 closes, both sent to the top-level ancestor.
        if (wParam == VK_SPACE) SendMessage(platform::user::detail::RootOf(hwnd), WM_SYSCOMMAND, SC_KEYMENU, ' ');
        if (wParam == VK_F4) SendMessage(platform::user::detail::RootOf(hwnd), WM_SYSCOMMAND, SC_CLOSE, 0);
        return 0;
    case WM_SYSCOMMAND:
        // The low four bits carry extra data, so they are masked off before the command is chosen.
        switch (wParam & 0xFFF0) {
        case SC_MOVE:
            // Passes whether the move came from a caption press.
            platform::user::input::MoveWindowWithTheMouse(platform::user::detail::RootOf(hwnd), (wParam & 0xF) == HTCAPTION);
            return 0;
        case SC_MINIMIZE:
            ShowWindow(hwnd, SW_MINIMIZE);
            return 0;
        case SC_MAXIMIZE:
            ShowWindow(hwnd, SW_MAXIMIZE);
            return 0;
        case SC_RESTORE:
            ShowWindow(hwnd, SW_RESTORE);
            return 0;
        case SC_CLOSE:
            SendMessage(hwnd, WM_CLOSE, 0, 0);
            return 0;
        case SC_KEYMENU: {
            HWND root = platform::user::detail::RootOf(hwnd);
            RECT r{};
            GetWindowRect(root, &r);
            // The keyboard menu opens at the window's top-left corner.
            platform::user::ShowSystemMenu(root, POINT{r.left, r.top});
            return 0;
        }
        default:
            return 0;
        }
    case WM_QUERYDRAGICON:
        return 0;
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
        // A null brush tells the caller to use its own default colour, as the dialog class does
        // with the button face.
        return 0;
    default:
        return 0;
    }
}

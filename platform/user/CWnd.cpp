/*
 * Maps window handles to CWnd objects and routes each window's messages through the message maps
 * of its class chain. Attach records the object in a process-wide permanent table and makes
 * AfxWndProc the window procedure. AfxWndProc finds the object, pushes the current message on a
 * thread-local chain that Default reads, and calls WindowProc. WindowProc tries OnWndMsg and
 * otherwise falls back to the class procedure. Commands and notifications go to the sending
 * control first, by reflection, and then to this window's map. FromHandle hands out temporary
 * objects for windows without a permanent one, and a modal loop class drives RunModalLoop with
 * PreTranslateMessage filtering.
 */
#include "platform/user/CWnd.h"

#include <map>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/user/CWinApp.h"
#include "platform/user/gdi_bridge.h"
#include "platform/user/modal_loop.h"
#include "platform/user/window_tree.h"

// These root runtime classes end the m_pBaseClass chains that IsDerivedFrom walks.
const CRuntimeClass CObject::classCObject = {"CObject", nullptr, nullptr};
const CRuntimeClass CCmdTarget::classCCmdTarget = {"CCmdTarget", &CObject::classCObject, nullptr};
IMPLEMENT_DYNAMIC(CWnd, CCmdTarget)

BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* base) const
{
    // The walk starts at the class itself, so a class counts as derived from itself.
    for (const CRuntimeClass* c = this; c != nullptr; c = c->m_pBaseClass)
        if (c == base) return TRUE;
    return FALSE;
}

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // This map has only the end marker and no base. The search stops on a null thunk and on a null
    // base getter.
    static const AFX_MSGMAP_ENTRY entries[] = {{0, 0, 0, 0, nullptr}};
    static const AFX_MSGMAP map = {nullptr, &entries[0]};
    return &map;
}

const AFX_MSGMAP_ENTRY* AfxFindMessageEntry(const AFX_MSGMAP* map, UINT message, UINT code, UINT id)
{
    // Derived maps are searched before their bases, so a derived entry hides a base entry for the
    // same message.
    for (; map != nullptr; map = map->pfnGetBaseMap ? map->pfnGetBaseMap() : nullptr) {
        for (const AFX_MSGMAP_ENTRY* e = map->lpEntries; e->thunk != nullptr; ++e) {
            if (e->nMessage != message) continue;
            bool isCommand = message == WM_COMMAND || message == WM_NOTIFY;
            bool isReflect = message == WM_REFLECT_BASE + WM_COMMAND || message == WM_REFLECT_BASE + WM_NOTIFY;
            // Commands and notifications match on code and an id range. For example, an entry for
            // ids 100..110 takes id 105 but not 111.
            if (isCommand && (e->nCode != code || id < e->nID || id > e->nLastID)) continue;
            // Reflected messages match on code alone, and callers pass id 0.
            if (isReflect && e->nCode != code) continue;
            return e;
        }
    }
    return nullptr;
}

BOOL CCmdTarget::OnCmdMsg(UINT id, int code, LRESULT* result)
{
    const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_COMMAND, static_cast<UINT>(code), id);
    if (e == nullptr) return FALSE;
    // The thunk gets the id and code packed back into wParam, the way WM_COMMAND carries them.
    LRESULT r = e->thunk(this, MAKEWPARAM(static_cast<int>(id), code), 0, nullptr);
    if (result) *result = r;
    return TRUE;
}

namespace {

// permanent points at objects owned elsewhere. temporary owns the objects FromHandle made for
// windows that have no permanent object.
struct Objects {
    std::mutex mutex;
    std::map<HWND, CWnd*> permanent;
    std::map<HWND, std::unique_ptr<CWnd>> temporary;
};

Objects& objects()
{
    // The tables are allocated once and never freed, so they stay usable for windows destroyed
    // while the process ends.
    static Objects* o = new Objects;
    return *o;
}

// The message each window procedure of this thread is handling, innermost first. The entries
// live on the handlers' own stack frames, so the chain needs no storage that ends with the thread:
// windows destroyed while the process ends still find it whole.
struct Current {
    HWND hwnd;
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const Current* outer;
};
thread_local const Current* t_current = nullptr;

// The application forgets a main window that is gone, so that nothing reaches it through
// m_pMainWnd afterwards.
void forgetAsMainWindow(const CWnd* wnd)
{
    CWinApp* app = AfxGetApp();
    if (app != nullptr && app->m_pMainWnd == wnd) app->m_pMainWnd = nullptr;
}

void attachHook(HWND hwnd, void* object)
{
    // This runs through SetPendingAttach while CreateWindowExA runs, so the object is attached
    // before creation returns.
    auto* wnd = static_cast<CWnd*>(object);
    wnd->Attach(hwnd);
    wnd->PreSubclassWindow();
}

}  // namespace

namespace platform::user::msgmap {
CWnd* wndOf(HWND hwnd) { return CWnd::FromHandle(hwnd); }
CDC* dcOf(HDC dc)
{
    const auto& b = platform::user::GetGdiBridge();
    // A null handle, or a drawing layer with no converter, gives no object.
    return (dc && b.dcFromHandle) ? b.dcFromHandle(dc) : nullptr;
}
}  // namespace platform::user::msgmap

CWnd::~CWnd()
{
    // Destroying the window sends WM_NCDESTROY, which detaches the object through OnNcDestroy. The
    // Detach below then only acts if m_hWnd is still set.
    if (m_hWnd != nullptr && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    if (m_hWnd != nullptr) Detach();
    forgetAsMainWindow(this);
}

CWnd* CWnd::FromHandlePermanent(HWND hwnd)
{
    Objects& o = objects();
    std::lock_guard lock(o.mutex);
    auto it = o.permanent.find(hwnd);
    return it == o.permanent.end() ? nullptr : it->second;
}

CWnd* CWnd::FromHandle(HWND hwnd)
{
    if (hwnd == nullptr) return nullptr;
    // A permanent object always wins. Temporaries only stand in for windows without one.
    if (CWnd* w = FromHandlePermanent(hwnd)) return w;
    if (!::IsWindow(hwnd)) return nullptr;
    Objects& o = objects();
    // Temporaries of dead windows are moved out here and destroyed when the function returns,
    // after the lock is released.
    std::vector<std::unique_ptr<CWnd>> dead;
    CWnd* result;
    {
        std::lock_guard lock(o.mutex);
        for (auto it = o.temporary.begin(); it != o.temporary.end();) {
            if (::IsWindow(it->first)) {
                ++it;
                continue;
            }
            // Each lookup sweeps out temporaries whose windows are gone, so the table does not
            // keep destroyed handles.
            dead.push_back(std::move(it->second));
            it = o.temporary.erase(it);
        }
        // Repeated calls on one live handle return the same temporary.
        auto& slot = o.temporary[hwnd];
        if (!slot) {
            slot = std::make_unique<CWnd>();
            slot->m_hWnd = hwnd;  // a temporary object does not take the window's messages
        }
        result = slot.get();
    }
    // Temporaries of dead windows go without touching the handle tables.
    for (auto& w : dead) w->m_hWnd = nullptr;
    return result;
}

BOOL CWnd::Attach(HWND hwnd)
{
    // An object holds one window, so an object already attached fails.
    if (hwnd == nullptr || m_hWnd != nullptr) return FALSE;
    m_hWnd = hwnd;
    Objects& o = objects();
    std::lock_guard lock(o.mutex);
    o.permanent[hwnd] = this;
    o.temporary.erase(hwnd);
    // From here the window's messages go through AfxWndProc.
    platform::user::detail::SetWindowProc(hwnd, AfxWndProc);
    return TRUE;
}

HWND CWnd::Detach()
{
    HWND h = m_hWnd;
    if (h == nullptr) return nullptr;
    {
        Objects& o = objects();
        std::lock_guard lock(o.mutex);
        auto it = o.permanent.find(h);
        // Only this object's own entry is removed, so an entry that another object holds for the
        // handle stays.
        if (it != o.permanent.end() && it->second == this) o.permanent.erase(it);
    }
    // The window goes back to its class procedure.
    platform::user::detail::SetWindowProc(h, nullptr);
    m_hWnd = nullptr;
    return h;
}

BOOL CWnd::SubclassWindow(HWND hwnd)
{
    // A handle already owned by a permanent object is refused, not taken over.
    if (!::IsWindow(hwnd) || FromHandlePermanent(hwnd) != nullptr) return FALSE;
    if (!Attach(hwnd)) return FALSE;
    PreSubclassWindow();
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT id, CWnd* parent)
{
    if (parent == nullptr) return FALSE;
    // Example: for id 1001 the parent's child with that control id is attached. A missing item
    // gives a null handle, which SubclassWindow refuses.
    return SubclassWindow(::GetDlgItem(parent->m_hWnd, static_cast<int>(id)));
}

HWND CWnd::UnsubclassWindow() { return Detach(); }

BOOL CWnd::CreateEx(DWORD exStyle, LPCSTR className, LPCSTR windowName, DWORD style, int x, int y, int width, int height,
                    HWND parent, HMENU idOrMenu, LPVOID param)
{
    if (m_hWnd != nullptr) return FALSE;
    // The pending hook attaches this object from inside window creation. Clearing it right after
    // keeps later windows from being attached to this object.
    platform::user::detail::SetPendingAttach(attachHook, this);
    HWND h = CreateWindowExA(exStyle, className, windowName, style, x, y, width, height, parent, idOrMenu, nullptr, param);
    platform::user::detail::SetPendingAttach(nullptr, nullptr);
    // If creation failed after the hook attached this object, the handle is detached again.
    if (h == nullptr && m_hWnd != nullptr) Detach();
    return h != nullptr ? TRUE : FALSE;
}

BOOL CWnd::Create(LPCSTR className, LPCSTR windowName, DWORD style, const RECT& rect, CWnd* parent, UINT id, LPVOID param)
{
    // The result is always a child window. For example, rect (10,20,110,70) gives x 10, y 20,
    // width 100 and height 50.
    return CreateEx(0, className, windowName, style | WS_CHILD, rect.left, rect.top, rect.right - rect.left,
                    rect.bottom - rect.top, parent ? parent->m_hWnd : nullptr,
                    reinterpret_cast<HMENU>(static_cast<UINT_PTR>(id)), param);
}

BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == nullptr) return FALSE;
    // The object stays attached until WM_NCDESTROY reaches OnNcDestroy.
    return ::DestroyWindow(m_hWnd);
}

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

LRESULT AfxWndProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    CWnd* wnd = CWnd::FromHandlePermanent(hwnd);
    // Windows whose object is gone fall back to their class procedure.
    if (wnd == nullptr) return CallClassWindowProc(hwnd, message, wParam, lParam);
    // The entry links to the outer one and is restored after the call, so nested sends leave
    // Default correct at each level.
    const Current current{hwnd, message, wParam, lParam, t_current};
    t_current = &current;
    LRESULT r = wnd->WindowProc(message, wParam, lParam);
    t_current = current.outer;
    if (message == WM_NCDESTROY) {
        // The object may be gone (PostNcDestroy may delete it); only the table is touched.
        Objects& o = objects();
        std::lock_guard lock(o.mutex);
        o.permanent.erase(hwnd);
    }
    return r;
}

LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT result = 0;
    // Messages that no handler takes go to the class procedure.
    if (!OnWndMsg(message, wParam, lParam, &result)) result = DefWindowProc(message, wParam, lParam);
    return result;
}

LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    return CallClassWindowProc(m_hWnd, message, wParam, lParam);
}

LRESULT CWnd::Default()
{
    // Outside any message handling there is no message to forward, so the result is 0.
    if (t_current == nullptr) return 0;
    return DefWindowProc(t_current->message, t_current->wParam, t_current->lParam);
}

void CWnd::OnNcDestroy()
{
    // Default handling runs while the object is still attached. PostNcDestroy runs last because it
    // may delete the object.
    Default();
    forgetAsMainWindow(this);
    Detach();
    PostNcDestroy();
}

BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    LRESULT r = 0;
    if (message == WM_COMMAND) {
        // An unhandled command returns FALSE so WindowProc passes it to the default procedure.
        if (!OnCommand(wParam, lParam)) return FALSE;
        if (result) *result = 0;
        return TRUE;
    }
    if (message == WM_NOTIFY) {
        return OnNotify(wParam, lParam, result);
    }
    if (message == WM_DRAWITEM || message == WM_MEASUREITEM) {
        HWND child = nullptr;
        // Owner-draw messages go to the control's object first. The draw message carries the
        // control's handle; the measure message only carries its id, looked up among this window's
        // children.
        if (message == WM_DRAWITEM) child = reinterpret_cast<LPDRAWITEMSTRUCT>(lParam)->hwndItem;
        else child = ::GetDlgItem(m_hWnd, static_cast<int>(reinterpret_cast<LPMEASUREITEMSTRUCT>(lParam)->CtlID));
        CWnd* c = FromHandlePermanent(child);
        if (c && c->OnChildNotify(message, wParam, lParam, &r)) {
            if (result) *result = TRUE;
            return TRUE;
        }
    }
    UINT mapped = message;
    platform::user::msgmap::CtlColorArgs ctl{};
    // The WM_CTLCOLOR* range folds into one WM_CTLCOLOR entry, with the type as an offset;
    // WM_CTLCOLORMSGBOX gives 0. lParam then points at a local struct that is valid only during
    // this call.
    if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC) {
        mapped = WM_CTLCOLOR;
        ctl = {reinterpret_cast<HWND>(lParam), message - WM_CTLCOLORMSGBOX};
        lParam = reinterpret_cast<LPARAM>(&ctl);
    }
    // WM_NCDESTROY always goes to OnNcDestroy, never to a map entry.
    if (message == WM_NCDESTROY) {
        OnNcDestroy();
        if (result) *result = 0;
        return TRUE;
    }
    // Other messages match on the message alone, with code and id 0.
    const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), mapped, 0, 0);
    if (e == nullptr) return FALSE;
    r = e->thunk(this, wParam, lParam, nullptr);
    if (result) *result = r;
    return TRUE;
}

BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT id = LOWORD(wParam);
    UINT code = HIWORD(wParam);
    HWND control = reinterpret_cast<HWND>(lParam);
    // Commands from controls go to the control's own object first. Menu and accelerator commands
    // carry no control handle.
    if (control != nullptr) {
        CWnd* child = FromHandlePermanent(control);
        LRESULT r = 0;
        if (child && child->OnChildNotify(WM_COMMAND, wParam, lParam, &r)) return TRUE;
    }
    // Next comes this window's map, matched by id and code.
    return OnCmdMsg(id, static_cast<int>(code), nullptr);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* result)
{
    auto* hdr = reinterpret_cast<NMHDR*>(lParam);
    if (hdr == nullptr) return FALSE;
    // Notifications also go to the sender's object first.
    if (CWnd* child = FromHandlePermanent(hdr->hwndFrom)) {
        if (child->OnChildNotify(WM_NOTIFY, hdr->idFrom, lParam, result)) return TRUE;
    }
    const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_NOTIFY, hdr->code, static_cast<UINT>(hdr->idFrom));
    if (e == nullptr) return FALSE;
    // The thunk gets the control id in wParam and the header pointer in lParam.
    LRESULT r = e->thunk(this, hdr->idFrom, lParam, nullptr);
    if (result) *result = r;
    return TRUE;
}

BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    return ReflectChildNotify(message, wParam, lParam, result);
}

BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    UINT code;
    // Commands take the code from the high word of wParam, notifications from the header. Other
    // messages are not reflected.
    if (message == WM_COMMAND) code = HIWORD(wParam);
    else if (message == WM_NOTIFY) code = reinterpret_cast<NMHDR*>(lParam)->code;
    else return FALSE;
    // Reflected entries are stored under WM_REFLECT_BASE plus the original message.
    const AFX_MSGMAP_ENTRY* e = AfxFindMessageEntry(GetMessageMap(), WM_REFLECT_BASE + message, code, 0);
    if (e == nullptr) return FALSE;
    BOOL handled = TRUE;
    // The thunk can clear handled to let the parent process the notification too; its result is
    // stored either way.
    LRESULT r = e->thunk(this, wParam, lParam, &handled);
    if (result) *result = r;
    return handled;
}

BOOL CWnd::PreTranslateMessage(MSG*) { return FALSE; }

BOOL AfxPreTranslateTree(HWND stop, MSG* msg)
{
    for (HWND h = msg->hwnd; h != nullptr; h = ::GetParent(h)) {
        if (CWnd* w = CWnd::FromHandlePermanent(h); w && w->PreTranslateMessage(msg)) return TRUE;
        // The walk stops after the stop window or the first top-level window, so a dialog's keys
        // never reach its owner.
        if (h == stop || !(::GetWindowLong(h, GWL_STYLE) & WS_CHILD)) break;
    }
    return FALSE;
}

BOOL CWnd::SetWindowPos(const CWnd* insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    return ::SetWindowPos(m_hWnd, insertAfter ? insertAfter->m_hWnd : nullptr, x, y, cx, cy, flags);
}

void CWnd::ClientToScreen(LPRECT rect) const
{
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ClientToScreen(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::ScreenToClient(LPRECT rect) const
{
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->left));
    ::ScreenToClient(m_hWnd, reinterpret_cast<LPPOINT>(&rect->right));
}

void CWnd::CenterWindow(CWnd* alternateOwner)
{
    RECT me, area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
    GetWindowRect(&me);
    HWND owner = alternateOwner ? alternateOwner->m_hWnd : ::GetParent(m_hWnd);
    bool child = (GetStyle() & WS_CHILD) != 0;
    // A child is centred in its parent's client area and a top-level window on its owner's window
    // rect; without an owner, on the screen. For example, a 300-wide window in a 1000-wide area at
    // left 0 moves to x 350.
    if (child && owner) ::GetClientRect(owner, &area);
    else if (owner) ::GetWindowRect(owner, &area);
    int w = me.right - me.left, h = me.bottom - me.top;
    ::SetWindowPos(m_hWnd, nullptr, area.left + (area.right - area.left - w) / 2, area.top + (area.bottom - area.top - h) / 2, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER);
}

void CWnd::GetWindowText(CString& text) const
{
    int n = GetWindowTextLength();
    char* buffer = text.GetBuffer(n);
    ::GetWindowText(m_hWnd, buffer, n + 1);
    text.ReleaseBuffer(n);
}

BOOL CWnd::ModifyStyle(DWORD remove, DWORD add, UINT flags)
{
    DWORD style = GetStyle();
    // Example: style 0x10 with remove 0x10 and add 0x20 gives 0x20. An unchanged style returns
    // FALSE without touching the window.
    DWORD changed = (style & ~remove) | add;
    if (changed == style) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_STYLE, static_cast<LONG_PTR>(changed));
    if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
    return TRUE;
}

BOOL CWnd::ModifyStyleEx(DWORD remove, DWORD add, UINT flags)
{
    DWORD style = GetExStyle();
    DWORD changed = (style & ~remove) | add;
    if (changed == style) return FALSE;
    ::SetWindowLong(m_hWnd, GWL_EXSTYLE, static_cast<LONG_PTR>(changed));
    if (flags) ::SetWindowPos(m_hWnd, nullptr, 0, 0, 0, 0, flags | SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER);
    return TRUE;
}

CMenu* CWnd::GetSystemMenu(BOOL revert) const { return platform::user::MenuObject(::GetSystemMenu(m_hWnd, revert)); }

HICON CWnd::SetIcon(HICON icon, BOOL big)
{
    return reinterpret_cast<HICON>(::SendMessage(m_hWnd, WM_SETICON, big ? ICON_BIG : ICON_SMALL, reinterpret_cast<LPARAM>(icon)));
}

HICON CWnd::GetIcon(BOOL big) const
{
    // Icons are read from the window tree under its mutex. Unknown handles give null.
    std::lock_guard lock(platform::user::detail::TreeMutex());
    auto* n = platform::user::detail::Find(m_hWnd);
    return n ? (big ? n->bigIcon : n->smallIcon) : nullptr;
}

namespace {

// The loop of a window run modally: its messages pass through PreTranslateMessage of the window
// they are for and of its parents up to the modal one (the dialog keys).
class WindowModalLoop : public platform::user::ModalLoop {
public:
    WindowModalLoop(HWND window, const bool& running) : m_window(window), m_running(running) {}

private:
    // The flag is held by reference, so EndModalLoop clearing it ends the loop. Destroying the
    // window ends it too.
    bool Continue() override { return m_running && ::IsWindow(m_window); }
    void Handle(MSG& msg) override
    {
        // Keys that the window tree takes, such as a dialog's Escape and Enter, are not dispatched
        // further.
        if (!AfxPreTranslateTree(m_window, &msg)) ModalLoop::Handle(msg);
    }
    // A modal window shows itself once its initialisation has run and the queue idles.
    bool Idle() override
    {
        if (m_shown) return false;
        m_shown = true;
        // A window that initialisation already made visible is left in its state.
        if (::IsWindowVisible(m_window)) return false;
        ::ShowWindow(m_window, SW_SHOWNORMAL);
        return true;
    }

    HWND m_window;
    const bool& m_running;
    bool m_shown = false;
};

}  // namespace

int CWnd::RunModalLoop(DWORD)
{
    WindowModalLoop(m_hWnd, m_bContinueModal).Run();
    // The flag is also cleared when the loop ended because the window was destroyed.
    m_bContinueModal = false;
    return m_nModalResult;
}

void CWnd::EndModalLoop(int result)
{
    m_nModalResult = result;
    // Only the first call posts. The WM_NULL wakes a loop waiting for messages so that it sees the
    // cleared flag.
    if (m_bContinueModal) {
        m_bContinueModal = false;
        ::PostMessage(m_hWnd, WM_NULL, 0, 0);
    }
}

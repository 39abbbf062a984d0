/*
 * Builds dialogs from a dialog template, runs them modally or modeless, and binds controls to
 * objects through data exchange. DoModal picks and disables an owner and calls CreateFromTemplate,
 * which makes the hidden window and its controls, then sends WM_INITDIALOG. OnWndMsg turns that
 * message into OnInitDialog, which fills the controls through UpdateData. The inherited modal loop
 * runs until EndDialog, reached from OnOK, OnCancel or the Escape and Enter keys, stores the
 * result. DoModal then hides and destroys the window and re-enables the owner.
 */
#include "platform/user/CDialog.h"

#include <cstdlib>

#include "platform/user/CWinApp.h"
#include "platform/user/builtin_controls.h"
#include "platform/user/window_tree.h"

IMPLEMENT_DYNAMIC(CDialog, CWnd)
IMPLEMENT_DYNAMIC(CDialogEx, CDialog)

BEGIN_MESSAGE_MAP(CDialog, CWnd)
ON_COMMAND(IDOK, &CDialog::OnOK)
ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

BEGIN_MESSAGE_MAP(CDialogEx, CDialog)
END_MESSAGE_MAP()

void DDX_Control(CDataExchange* dx, int id, CWnd& control)
{
    // Only the first exchange subclasses. A control already attached is skipped, so repeated
    // UpdateData calls leave it alone.
    if (dx == nullptr || dx->m_pDlgWnd == nullptr || control.m_hWnd != nullptr) return;
    // A failed subclass marks the whole exchange failed, and UpdateData reports that as FALSE. It
    // fails when there is no such item or the handle already has an object.
    if (!control.SubclassDlgItem(static_cast<UINT>(id), dx->m_pDlgWnd)) dx->m_bFailed = TRUE;
}

BOOL CWnd::UpdateData(BOOL saveAndValidate)
{
    CDataExchange dx(this, saveAndValidate);
    DoDataExchange(&dx);
    return dx.m_bFailed ? FALSE : TRUE;
}

CDialog::CDialog(LPCSTR templateName, CWnd* parent) : m_pParentWnd(parent)
{
    // An integer resource id passed as a name becomes the template id. A string name leaves
    // m_nIDHelp at 0.
    if (IS_INTRESOURCE(templateName)) m_nIDHelp = static_cast<UINT>(reinterpret_cast<UINT_PTR>(templateName));
}

BOOL CDialog::CreateFromTemplate(UINT templateId, HWND parent)
{
    platform::user::DialogTemplate found;
    // An explicit m_lpDialogTemplate wins. Only without one is the id looked up, and an unknown id
    // fails before any window exists.
    if (m_lpDialogTemplate == nullptr && !platform::user::FindDialogTemplate(templateId, &found)) return FALSE;
    const platform::user::DialogTemplate& t = m_lpDialogTemplate ? *m_lpDialogTemplate : found;
    // WS_VISIBLE is removed so the window stays hidden while its controls are made and
    // WM_INITDIALOG runs.
    DWORD style = t.style & ~WS_VISIBLE;
    int width = t.PixelsX(t.cx), height = t.PixelsY(t.cy);
    // A bordered top-level dialog grows by one pixel on each side; for example, 200x100 becomes
    // 202x102.
    if ((style & WS_BORDER) && !(style & WS_CHILD)) width += 2, height += 2;
    int x = 0, y = 0;
    if (!(style & WS_CHILD)) {
        // Dialogs open centred on their owner, or on the screen.
        RECT area{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
        if (parent) ::GetWindowRect(parent, &area);
        // Example: a 1920-wide screen and a 202-wide dialog give x = 0 + (1920 - 202) / 2 = 859.
        x = area.left + ((area.right - area.left) - width) / 2;
        y = area.top + ((area.bottom - area.top) - height) / 2;
    }
    if (!CreateEx(t.exStyle, "#32770", t.caption.c_str(), style, x, y, width, height, parent, nullptr)) return FALSE;
    for (const auto& c : t.controls) {
        // Control positions use the same template-unit conversion as the dialog. The control id
        // travels as the menu handle, as child windows require.
        HWND child = CreateWindowExA(0, c.className.c_str(), c.text.c_str(), c.style, t.PixelsX(c.x), t.PixelsY(c.y),
                                     t.PixelsX(c.cx), t.PixelsY(c.cy), m_hWnd, reinterpret_cast<HMENU>(static_cast<INT_PTR>(c.id)),
                                     nullptr, nullptr);
        (void)child;  // a control that cannot be made is left out, as a dialog does
    }
    HWND self = m_hWnd;
    HWND first = ::GetWindow(self, GW_CHILD);
    // wParam names the first child as the control to focus. The message reaches OnInitDialog
    // through AfxWndProc and OnWndMsg.
    LRESULT focusDefault = ::SendMessage(self, WM_INITDIALOG, reinterpret_cast<WPARAM>(first), 0);
    // OnInitDialog may have destroyed the window, and creation then reports failure.
    if (!::IsWindow(self)) return FALSE;
    // A nonzero result asks for default focus. It goes to the first child only if initialisation
    // set no focus itself.
    if (focusDefault && first && !::GetFocus()) ::SetFocus(first);
    // A dialog that showed itself during its initialisation (maximised, say) keeps its state.
    if ((t.style & WS_VISIBLE) && !::IsWindowVisible(self)) ::ShowWindow(self, SW_SHOWNORMAL);
    return TRUE;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_INITDIALOG) {
        BOOL r = OnInitDialog();
        // The handler's BOOL becomes the message result, which CreateFromTemplate reads as the
        // request for default focus.
        if (result) *result = r;
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}

BOOL CDialog::OnInitDialog()
{
    // FALSE copies object data into the controls. The first exchange also attaches the DDX_Control
    // members.
    UpdateData(FALSE);
    return TRUE;
}

HWND CDialog::ModalOwner() const
{
    HWND owner = m_pParentWnd ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
    // Another program has the keyboard: the program's own main window is the owner.
    const CWnd* main = AfxGetMainWnd();
    if (owner == nullptr && main != nullptr && main != this) owner = main->m_hWnd;
    // The root ancestor is used, so naming a child window still disables its whole top-level
    // window.
    return owner ? ::GetAncestor(owner, GA_ROOT) : nullptr;
}

INT_PTR CDialog::DoModal()
{
    HWND parent = ModalOwner();
    bool disabledParent = false;
    // An owner already disabled, such as by an outer modal dialog, is left disabled afterwards, so
    // nested dialogs restore their owners in order.
    if (parent && ::IsWindowEnabled(parent)) {
        ::EnableWindow(parent, FALSE);
        disabledParent = true;
    }
    m_nModalResult = -1;
    // The flag is set before creation so that EndDialog called from OnInitDialog can clear it. The
    // loop then ends at once and returns that result.
    m_bContinueModal = true;
    if (!CreateFromTemplate(m_nIDHelp, parent)) {
        m_bContinueModal = false;
        if (disabledParent) ::EnableWindow(parent, TRUE);
        if (m_hWnd && ::IsWindow(m_hWnd)) DestroyWindow();
        return -1;
    }
    RunModalLoop();
    // The dialog is hidden before the owner is re-enabled and activated, so activation lands on
    // the owner.
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
    if (disabledParent) ::EnableWindow(parent, TRUE);
    if (parent && ::IsWindow(parent)) ::SetActiveWindow(parent);
    if (m_hWnd) DestroyWindow();
    return m_nModalResult;
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDHelp = templateId;
    if (parent) m_pParentWnd = parent;
    // Unlike DoModal, no owner is disabled and no loop runs. A parent given to the constructor is
    // kept when none is passed here.
    return CreateFromTemplate(templateId, m_pParentWnd ? m_pParentWnd->m_hWnd : nullptr);
}

void CDialog::EndDialog(int result)
{
    m_nModalResult = result;
    // Only a running modal loop is ended. A modeless dialog is just hidden, not destroyed.
    if (m_bContinueModal) EndModalLoop(result);
    if (m_hWnd) ::ShowWindow(m_hWnd, SW_HIDE);
}

void CDialog::OnOK()
{
    // A failed save-and-validate exchange keeps the dialog open.
    if (!UpdateData(TRUE)) return;
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* msg)
{
    // The dialog keys: Escape cancels, Enter is the default button.
    if (msg->message == WM_KEYDOWN && (msg->hwnd == m_hWnd || ::IsChild(m_hWnd, msg->hwnd))) {
        if (msg->wParam == VK_ESCAPE) {
            ::SendMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, IDCANCEL)));
            return TRUE;
        }
        if (msg->wParam == VK_RETURN) {
            const int id = DefaultButtonId();
            ::SendMessage(m_hWnd, WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), reinterpret_cast<LPARAM>(::GetDlgItem(m_hWnd, id)));
            return TRUE;
        }
    }
    return FALSE;
}

int CDialog::DefaultButtonId() const
{
    using namespace platform::user::detail;
    // The lock is held across both tree lookups.
    std::lock_guard lock(TreeMutex());
    const Node* dialog = Find(m_hWnd);
    // A handle missing from the tree gives an empty list and falls through to IDOK.
    for (HWND child : dialog ? dialog->children : std::vector<HWND>{}) {
        const Node* n = Find(child);
        // The low four bits of a button style hold its type, so only default push buttons match.
        // The first one in child order wins.
        if (n && n->classProc == ButtonProc && (n->style & 0xF) == BS_DEFPUSHBUTTON) return static_cast<int>(n->id);
    }
    return IDOK;
}

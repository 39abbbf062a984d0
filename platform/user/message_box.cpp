// Message boxes: a dialog of the layer's own, its text above a row of buttons, built from a
// template made for the text and run modally over its owner as every dialog is. Enter chooses
// the default button; Esc, Alt+F4 or the close box choose Cancel, or OK where that is the only
// button. Its loop ends at WM_QUIT (a termination signal) as every loop of the layer does, which
// the display's own message boxes could not be made to do; the box then answers as Cancel or No
// would, never yes to a question no one read. Headless, where no one could answer, the default
// button answers at once.
#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "platform/user/CDialog.h"
#include "platform/user/gdi_bridge.h"
#include "platform/user/window_tree.h"

namespace {

using platform::user::DialogControlTemplate;
using platform::user::DialogTemplate;

struct Choice {
    int id;
    const char* text;
};

std::vector<Choice> buttonsOf(UINT type)
{
    switch (type & MB_TYPEMASK) {
    case MB_OKCANCEL: return {{IDOK, "OK"}, {IDCANCEL, "Cancel"}};
    case MB_YESNOCANCEL: return {{IDYES, "Yes"}, {IDNO, "No"}, {IDCANCEL, "Cancel"}};
    case MB_YESNO: return {{IDYES, "Yes"}, {IDNO, "No"}};
    default: return {{IDOK, "OK"}};
    }
}

// The answer of Esc and of closing the box; 0 where neither ends it (Yes and No only).
int escapeOf(const std::vector<Choice>& buttons)
{
    if (buttons.size() == 1) return buttons[0].id;
    auto cancel = std::find_if(buttons.begin(), buttons.end(), [](const Choice& c) { return c.id == IDCANCEL; });
    return cancel == buttons.end() ? 0 : IDCANCEL;
}

// In dialog units of the template's font.
constexpr int kMarginX = 7;
constexpr int kMarginY = 7;
constexpr int kGap = 8;  // between the text and the buttons
constexpr int kButtonWidth = 46;
constexpr int kButtonHeight = 14;
constexpr int kButtonSpacing = 5;

// The text's lines in the standard look's font, one above the other, in pixels.
SIZE textSize(const std::string& text)
{
    const auto measure = platform::user::GetGdiBridge().measureControlText;
    SIZE size{0, 0};
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);) {
        const SIZE s = measure ? measure(line) : SIZE{static_cast<LONG>(line.size()) * 8, 16};  // no drawing layer: a guess
        size.cx = std::max(size.cx, s.cx);
        size.cy += s.cy;
    }
    return size;
}

// The fewest dialog units that cover a size in pixels.
SIZE unitsCovering(const DialogTemplate& t, SIZE pixels)
{
    SIZE units{0, 0};
    while (t.PixelsX(units.cx) < pixels.cx) ++units.cx;
    while (t.PixelsY(units.cy) < pixels.cy) ++units.cy;
    return units;
}

// The box's template: the text at the top left, the buttons in a row at the bottom right.
DialogTemplate templateOf(const std::string& text, const std::string& caption, const std::vector<Choice>& buttons,
                          std::size_t defaultIndex)
{
    DialogTemplate t;
    t.style = WS_POPUP | WS_CAPTION | WS_SYSMENU;
    t.caption = caption;
    const SIZE textUnits = unitsCovering(t, textSize(text));
    const int rowWidth = static_cast<int>(buttons.size()) * (kButtonWidth + kButtonSpacing) - kButtonSpacing;
    t.cx = std::max<int>(textUnits.cx, rowWidth) + 2 * kMarginX;
    t.cy = kMarginY + textUnits.cy + kGap + kButtonHeight + kMarginY;
    t.controls.push_back(DialogControlTemplate{"Static", -1, kMarginX, kMarginY, textUnits.cx, textUnits.cy,
                                               WS_CHILD | WS_VISIBLE | SS_LEFT, text});
    int x = t.cx - kMarginX - rowWidth;
    for (std::size_t i = 0; i < buttons.size(); ++i, x += kButtonWidth + kButtonSpacing) {
        const DWORD kind = i == defaultIndex ? BS_DEFPUSHBUTTON : BS_PUSHBUTTON;
        t.controls.push_back(DialogControlTemplate{"Button", buttons[i].id, x, t.cy - kMarginY - kButtonHeight, kButtonWidth,
                                                   kButtonHeight, WS_CHILD | WS_VISIBLE | WS_TABSTOP | kind, buttons[i].text});
    }
    return t;
}

class MessageBoxDialog : public CDialog {
public:
    MessageBoxDialog(const DialogTemplate& t, CWnd* owner, std::vector<Choice> buttons, int defaultId)
        : m_buttons(std::move(buttons)), m_default(defaultId), m_escape(escapeOf(m_buttons))
    {
        m_lpDialogTemplate = &t;
        m_pParentWnd = owner;
    }

    // The button chosen; where none was (a quit ended the box), what Cancel or No would say.
    int Ask()
    {
        const INT_PTR chosen = DoModal();
        if (chosen > 0) return static_cast<int>(chosen);
        return m_escape ? m_escape : IDNO;
    }

private:
    BOOL OnInitDialog() override
    {
        HWND button = ::GetDlgItem(m_hWnd, m_default);
        ::SetFocus(button);
        if (platform::user::detail::HostIsHeadless()) PostMessage(WM_COMMAND, MAKEWPARAM(m_default, BN_CLICKED), reinterpret_cast<LPARAM>(button));
        return FALSE;
    }
    // Esc and closing the box ask for IDCANCEL.
    BOOL OnCommand(WPARAM wParam, LPARAM) override
    {
        const int id = LOWORD(wParam) == IDCANCEL ? m_escape : LOWORD(wParam);
        if (std::any_of(m_buttons.begin(), m_buttons.end(), [id](const Choice& c) { return c.id == id; })) EndDialog(id);
        return TRUE;
    }

    std::vector<Choice> m_buttons;
    int m_default;
    int m_escape;
};

}  // namespace

int MessageBox(HWND owner, LPCSTR text, LPCSTR caption, UINT type)
{
    auto buttons = buttonsOf(type);
    const std::size_t defaultIndex = std::min<std::size_t>((type & MB_DEFMASK) >> 8, buttons.size() - 1);
    const int defaultId = buttons[defaultIndex].id;
    const DialogTemplate t = templateOf(text ? text : "", caption ? caption : "", buttons, defaultIndex);
    return MessageBoxDialog(t, CWnd::FromHandle(owner), std::move(buttons), defaultId).Ask();
}

int AfxMessageBox(LPCSTR text, UINT type, UINT) { return MessageBox(nullptr, text, "", type); }

// Windows that belong to another (owned pop-ups) and the focus that comes back with activation:
// an owned window hides while its owner is minimised and shows again with it, the activation
// given to a disabled owner goes to its modal window, and a dialog activated again gives the
// focus back to the control that had it.
#include <gtest/gtest.h>

#include <string>

#include "platform/user/window_manager.h"
#include "tests/platform_user/user_test_support.h"

using namespace user_test;
namespace window_manager = platform::user::window_manager;

namespace {

class OwnedWindowTest : public UserTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_owner.CreateTop(0, 0, 400, 300, WS_POPUP | WS_CAPTION | WS_VISIBLE));
        ASSERT_TRUE(m_owned.CreateTop(50, 50, 100, 80, WS_POPUP | WS_BORDER | WS_VISIBLE, m_owner.m_hWnd));
    }
    void TearDown() override
    {
        for (RecordingWnd* w : {&m_ownedByOwned, &m_hiddenOwned, &m_owned, &m_owner})
            if (w->m_hWnd) w->DestroyWindow();
        UserTest::TearDown();
    }

    RecordingWnd m_owner, m_owned, m_hiddenOwned, m_ownedByOwned;
};

// Who minimises the owner and brings it back.
struct Minimising {
    const char* name;
    void (*minimise)(HWND owner, HWND owned, HWND ownedByOwned);
    void (*bringBack)(HWND owner);
};

void PrintTo(const Minimising& m, std::ostream* out) { *out << m.name; }

class MinimisingTheOwnerTest : public OwnedWindowTest, public ::testing::WithParamInterface<Minimising> {};

TEST_P(MinimisingTheOwnerTest, ItsShownOwnedWindowsHideWithItAndComeBackWithIt)
{
    ASSERT_TRUE(m_ownedByOwned.CreateTop(60, 60, 50, 40, WS_POPUP | WS_VISIBLE, m_owned.m_hWnd));
    ASSERT_TRUE(m_hiddenOwned.CreateTop(70, 70, 50, 40, WS_POPUP, m_owner.m_hWnd));
    m_owned.log.clear();
    GetParam().minimise(m_owner.m_hWnd, m_owned.m_hWnd, m_ownedByOwned.m_hWnd);
    ASSERT_TRUE(m_owner.IsIconic());
    EXPECT_FALSE(m_owned.IsWindowVisible());
    EXPECT_FALSE(m_ownedByOwned.IsWindowVisible());
    ASSERT_NE(m_owned.Last(WM_SHOWWINDOW), nullptr);
    EXPECT_EQ(m_owned.Last(WM_SHOWWINDOW)->wParam, static_cast<WPARAM>(FALSE));

    GetParam().bringBack(m_owner.m_hWnd);
    ASSERT_FALSE(m_owner.IsIconic());
    EXPECT_TRUE(m_owned.IsWindowVisible());
    EXPECT_TRUE(m_ownedByOwned.IsWindowVisible());
    EXPECT_FALSE(m_owned.IsIconic());
    EXPECT_FALSE(m_hiddenOwned.IsWindowVisible()) << "a window hidden before stays hidden";
}

INSTANTIATE_TEST_SUITE_P(
    Owner, MinimisingTheOwnerTest,
    ::testing::Values(Minimising{"ByTheProgram", [](HWND o, HWND, HWND) { ShowWindow(o, SW_MINIMIZE); },
                                 [](HWND o) { ShowWindow(o, SW_RESTORE); }},
                      Minimising{"ByTheWindowManager", [](HWND o, HWND, HWND) { window_manager::Minimized(o); },
                                 window_manager::Unminimized},
                      // The window manager may iconify the owned windows first, with their owner.
                      Minimising{"ByTheWindowManagerOwnedWindowsFirst",
                                 [](HWND o, HWND owned, HWND ownedByOwned) {
                                     window_manager::Minimized(ownedByOwned);
                                     window_manager::Minimized(owned);
                                     window_manager::Minimized(o);
                                 },
                                 window_manager::Unminimized}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(OwnedWindowTest, TheActivationOfADisabledOwnerGoesToItsModalWindowShownLast)
{
    // The owner's modal window (the About box), disabled in turn under a message box of its own;
    // a popup menu and a hidden window of the owner take no activation.
    ASSERT_TRUE(m_ownedByOwned.CreateTop(60, 60, 50, 40, WS_POPUP | WS_VISIBLE, m_owned.m_hWnd));
    ASSERT_TRUE(m_hiddenOwned.CreateTop(70, 70, 50, 40, WS_POPUP, m_owner.m_hWnd));
    RecordingWnd menu;
    ASSERT_TRUE(menu.CreateEx(WS_EX_NOACTIVATE, nullptr, "menu", WS_POPUP | WS_VISIBLE, 0, 0, 20, 20, m_owner.m_hWnd, nullptr));
    m_owner.EnableWindow(FALSE);
    window_manager::Deactivated();

    window_manager::Activated(m_owner.m_hWnd);
    EXPECT_EQ(GetActiveWindow(), m_ownedByOwned.m_hWnd);

    m_owned.EnableWindow(FALSE);
    m_ownedByOwned.DestroyWindow();
    window_manager::Deactivated();
    window_manager::Activated(m_owner.m_hWnd);
    EXPECT_EQ(GetActiveWindow(), nullptr) << "no enabled window of its own: the activation goes nowhere";
    menu.DestroyWindow();
}

// A dialog with two buttons, the second of which has the focus, and another window of the
// program.
class DialogFocusTest : public UserTest {
protected:
    void SetUp() override
    {
        m_dialog = CreateWindowExA(0, "#32770", "dialog", WS_POPUP | WS_CAPTION | WS_VISIBLE, 0, 0, 300, 200, nullptr, nullptr,
                                   nullptr, nullptr);
        ASSERT_NE(m_dialog, nullptr);
        for (int id : {1, 2})
            m_buttons[id - 1] = CreateWindowExA(0, "Button", "button", WS_CHILD | WS_VISIBLE, 10, 10 + 40 * id, 80, 24, m_dialog,
                                                reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)), nullptr, nullptr);
        ASSERT_TRUE(m_other.CreateTop(400, 0, 100, 100));
        SetFocus(m_buttons[1]);
        ASSERT_EQ(GetFocus(), m_buttons[1]);
    }
    void TearDown() override
    {
        if (m_other.m_hWnd) m_other.DestroyWindow();
        DestroyWindow(m_dialog);
        UserTest::TearDown();
    }

    HWND m_dialog = nullptr;
    HWND m_buttons[2] = {};
    RecordingWnd m_other;
};

// How the dialog loses the activation and gets it back, and which window has the focus then.
struct AwayAndBack {
    const char* name;
    void (*away)(HWND dialog, HWND focused, HWND other);
    void (*back)(HWND dialog);
    bool focusBack;  // else the dialog itself has it
};

void PrintTo(const AwayAndBack& a, std::ostream* out) { *out << a.name; }

const AwayAndBack kAwayAndBack[] = {
    {"AnotherProgramHadTheKeyboard", [](HWND, HWND, HWND) { window_manager::Deactivated(); },
     window_manager::Activated, true},
    {"AnotherWindowOfTheProgramWasActive", [](HWND, HWND, HWND other) { SetActiveWindow(other); },
     [](HWND dialog) { SetActiveWindow(dialog); }, true},
    {"AModalWindowDisabledIt",
     [](HWND dialog, HWND, HWND other) {
         EnableWindow(dialog, FALSE);
         SetActiveWindow(other);
     },
     [](HWND dialog) {
         EnableWindow(dialog, TRUE);
         SetActiveWindow(dialog);
     },
     true},
    {"TheControlWasHiddenMeanwhile",
     [](HWND, HWND focused, HWND) {
         window_manager::Deactivated();
         ShowWindow(focused, SW_HIDE);
     },
     window_manager::Activated, false},
};

class DialogFocusAcrossActivationTest : public DialogFocusTest, public ::testing::WithParamInterface<AwayAndBack> {};

TEST_P(DialogFocusAcrossActivationTest, ComesBackToTheControlThatHadIt)
{
    GetParam().away(m_dialog, m_buttons[1], m_other.m_hWnd);
    ASSERT_NE(GetFocus(), m_buttons[1]);
    GetParam().back(m_dialog);
    EXPECT_EQ(GetActiveWindow(), m_dialog);
    EXPECT_EQ(GetFocus(), GetParam().focusBack ? m_buttons[1] : m_dialog);
}

INSTANTIATE_TEST_SUITE_P(Dialog, DialogFocusAcrossActivationTest, ::testing::ValuesIn(kAwayAndBack),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogFocusTest, AWindowThatIsNoDialogTakesTheFocusItselfWhenActivated)
{
    RecordingWnd child;
    ASSERT_TRUE(child.CreateChild(m_other, 0, 0, 20, 20));
    child.SetFocus();
    SetActiveWindow(m_dialog);
    SetActiveWindow(m_other.m_hWnd);
    EXPECT_EQ(GetFocus(), m_other.m_hWnd);
}

}  // namespace

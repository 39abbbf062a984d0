// A window of the layer that belongs to another (created with an owner, as a dialog, a message box
// or a tool window is) on a real X server: the desktop is told whose it is and what its title is,
// it stays above its owner whatever the user does to the owner, it goes and comes back with its
// owner, and when it is the owner's modal window it takes the activation given to the owner.
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>

#include "platform/gdi/gdi.h"
#include "platform/user/window_manager.h"
#include "tests/platform_user/user_test_support.h"
#include "tests/xserver/OwnWindowsOnXServer.h"
#include "tests/xserver/ScreenTestSupport.h"
#include "tests/xserver/XServer.h"

namespace xserver_test {
namespace {

using namespace std::chrono_literals;

constexpr const char* kOwnerTitle = "the owner";
constexpr const char* kOwnedTitle = "an owned window";
const RECT kOwnerPlace{300, 200, 900, 600};
const RECT kOwnedPlace{450, 300, 650, 450};
const RECT kOtherProgramsPlace{1400, 200, 1700, 500};

class OwnedWindowOnXServer : public OwnWindowsOnXServer {
protected:
    void SetUp() override
    {
        OwnWindowsOnXServer::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        // A main window with a caption, and a tool window without one.
        ASSERT_TRUE(Create(m_owner, kOwnerTitle, WS_POPUP | WS_CAPTION | WS_SYSMENU | WS_VISIBLE, kOwnerPlace, nullptr));
        ASSERT_TRUE(Create(m_owned, kOwnedTitle, WS_POPUP | WS_BORDER | WS_VISIBLE, kOwnedPlace, m_owner.GetSafeHwnd()));
        m_ownerShown = WaitForShown(kOwnerTitle);
        m_ownedShown = WaitForShown(kOwnedTitle);
        ASSERT_TRUE(m_ownerShown && m_ownedShown) << Shown();
    }
    void TearDown() override
    {
        if (m_owned.GetSafeHwnd()) m_owned.DestroyWindow();
        if (m_owner.GetSafeHwnd()) m_owner.DestroyWindow();
        user_test::Pump();
        OwnWindowsOnXServer::TearDown();
    }

    static BOOL Create(user_test::RecordingWnd& w, const char* title, DWORD style, const RECT& r, HWND owner)
    {
        return w.CreateEx(0, nullptr, title, style, r.left, r.top, r.right - r.left, r.bottom - r.top, owner, nullptr);
    }
    std::optional<ShownWindow> Find(const std::string& title)
    {
        for (const ShownWindow& w : m_x.Windows())
            if (w.title == title) return w;
        return std::nullopt;
    }
    // Handles the messages until the server shows a window of that title.
    std::optional<ShownWindow> WaitForShown(const std::string& title)
    {
        std::optional<ShownWindow> found;
        PumpUntil([&] { return (found = Find(title)).has_value(); }, 30s);
        return found;
    }
    // Whether the owned window lies above its owner in the server's stack (both shown).
    bool OwnedAboveOwner()
    {
        const auto windows = m_x.Windows();
        const auto at = [&](const char* title) {
            return std::find_if(windows.begin(), windows.end(), [&](const ShownWindow& w) { return w.title == title; });
        };
        return at(kOwnerTitle) != windows.end() && at(kOwnedTitle) != windows.end() && at(kOwnedTitle) > at(kOwnerTitle);
    }
    // The shown windows, bottom first, for a failure's message.
    std::string Shown()
    {
        std::string text;
        for (const ShownWindow& w : m_x.Windows()) text += " \"" + w.title + "\"";
        return text;
    }
    // Another program takes the keyboard: none of this program's windows is active then.
    void AnotherProgramTakesTheKeyboard()
    {
        const unsigned long other = m_x.OpenOtherProgramsWindow(kOtherProgramsPlace, "another program", true);
        // Once the window manager holds it in a frame, it obeys.
        ASSERT_TRUE(PumpUntil([&] { return Find("another program").has_value(); }, 30s)) << Shown();
        m_x.Activate(other);
        ASSERT_TRUE(PumpUntil([&] { return m_x.Focus() == other && GetActiveWindow() == nullptr; }, 30s))
            << "the other program never had the keyboard: " << m_x.Focus() << " has it, " << other << " is the other program's; "
            << GetActiveWindow() << " is active";
    }

    user_test::RecordingWnd m_owner;
    user_test::RecordingWnd m_owned;
    std::optional<ShownWindow> m_ownerShown;
    std::optional<ShownWindow> m_ownedShown;
};

TEST_F(OwnedWindowOnXServer, TheDesktopIsToldWhoseItIsAndItsTitle)
{
    EXPECT_EQ(m_x.TransientFor(m_ownedShown->id), m_ownerShown->id);
}

// What the user does to the owner: a click on it, or the desktop bringing it to the front.
struct TurningToTheOwner {
    const char* name;
    void (*act)(XServer& x, const ShownWindow& owner);
};

void PrintTo(const TurningToTheOwner& t, std::ostream* out) { *out << t.name; }

const TurningToTheOwner kTurningToTheOwner[] = {
    // Near its lower left corner, which the owned window leaves free.
    {"AClickOnIt", [](XServer& x, const ShownWindow& owner) { x.Click(POINT{owner.screen.left + 20, owner.screen.bottom - 20}); }},
    {"TheDesktopActivatingIt", [](XServer& x, const ShownWindow& owner) { x.Activate(owner.id); }},
};

class TurningToTheOwnerOnXServer : public OwnedWindowOnXServer, public ::testing::WithParamInterface<TurningToTheOwner> {};

TEST_P(TurningToTheOwnerOnXServer, LeavesTheOwnedWindowAboveIt)
{
    if (!m_x.HasWindowManager()) GTEST_SKIP() << "needs a window manager: without one nothing restacks a window the user turns to";
    ASSERT_TRUE(PumpUntil([&] { return m_x.Focus() == m_ownedShown->id; }, 30s)) << "the new window never had the keyboard";
    GetParam().act(m_x, *m_ownerShown);
    ASSERT_TRUE(PumpUntil([&] { return m_x.Focus() == m_ownerShown->id; }, 30s)) << "the owner never had the keyboard";
    PumpUntil([] { return false; }, 300ms);  // the window manager's restacking, which comes with the focus
    EXPECT_TRUE(OwnedAboveOwner()) << Shown();
}

TEST_P(TurningToTheOwnerOnXServer, GivesTheActivationOfTheDisabledOwnerToItsModalWindow)
{
    if (!m_x.HasWindowManager() && std::string(GetParam().name) == "AClickOnIt")
        GTEST_SKIP() << "needs a window manager: without one a click gives no window the keyboard";
    m_owner.EnableWindow(FALSE);
    AnotherProgramTakesTheKeyboard();
    GetParam().act(m_x, *m_ownerShown);
    EXPECT_TRUE(PumpUntil([&] { return m_x.Focus() == m_ownedShown->id && GetActiveWindow() == m_owned.GetSafeHwnd(); }, 30s))
        << "the keyboard is with " << m_x.Focus() << ", the owned window is " << m_ownedShown->id;
    EXPECT_TRUE(OwnedAboveOwner()) << Shown();
    m_owner.EnableWindow(TRUE);
}

INSTANTIATE_TEST_SUITE_P(Owner, TurningToTheOwnerOnXServer, ::testing::ValuesIn(kTurningToTheOwner),
                         [](const ::testing::TestParamInfo<TurningToTheOwner>& info) { return std::string(info.param.name); });

// Who minimises the owner and brings it back: the program itself, or the desktop.
struct MinimisingTheOwner {
    const char* name;
    bool byTheDesktop;
};

void PrintTo(const MinimisingTheOwner& m, std::ostream* out) { *out << m.name; }

class MinimisingTheOwnerOnXServer : public OwnedWindowOnXServer, public ::testing::WithParamInterface<MinimisingTheOwner> {};

TEST_P(MinimisingTheOwnerOnXServer, TheOwnedWindowGoesAndComesBackWithIt)
{
    const bool byTheDesktop = GetParam().byTheDesktop;
    if (byTheDesktop && !m_x.HasWindowManager()) GTEST_SKIP() << "needs a window manager, which minimises windows and brings them back";
    if (byTheDesktop) m_x.Iconify(m_ownerShown->id);
    else m_owner.ShowWindow(SW_MINIMIZE);
    EXPECT_TRUE(PumpUntil([&] { return m_owner.IsIconic() && !Find(kOwnedTitle) && !m_owned.IsWindowVisible(); }, 30s))
        << "shown:" << Shown() << "; the owned window visible to the program: " << m_owned.IsWindowVisible();

    if (byTheDesktop) m_x.Activate(m_ownerShown->id);
    else m_owner.ShowWindow(SW_RESTORE);
    EXPECT_TRUE(PumpUntil([&] { return !m_owner.IsIconic() && Find(kOwnedTitle) && m_owned.IsWindowVisible(); }, 30s))
        << "shown:" << Shown() << "; the owned window visible to the program: " << m_owned.IsWindowVisible();
    EXPECT_FALSE(m_owned.IsIconic());
    if (m_x.HasWindowManager()) EXPECT_TRUE(OwnedAboveOwner()) << Shown();
}

const MinimisingTheOwner kMinimisingTheOwner[] = {
    {"ByTheProgram", false},
    {"ByTheDesktop", true},
};

INSTANTIATE_TEST_SUITE_P(Owner, MinimisingTheOwnerOnXServer, ::testing::ValuesIn(kMinimisingTheOwner),
                         [](const ::testing::TestParamInfo<MinimisingTheOwner>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace xserver_test

// The window layer's windows on a real X server under a window manager, through the display host:
// a window that the window manager maximises and brings back knows its state as Windows would
// tell it, whichever way it comes back (the window manager's own restore, the window's own), and
// a press on another program's window that covers one of the layer's goes only to the window
// that has the capture.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "tests/platform_user/user_test_support.h"
#include "tests/xserver/OwnWindowsOnXServer.h"
#include "tests/xserver/ScreenTestSupport.h"
#include "tests/xserver/XServer.h"

namespace xserver_test {
namespace {

using namespace std::chrono_literals;

constexpr auto kPatience = 20s;
constexpr const char* kTitle = "a window of the layer";
const RECT kPlace{300, 200, 940, 680};

// A top-level window of the layer with its own title, shown where the test puts it.
class TitledWnd : public user_test::RecordingWnd {
public:
    BOOL CreateTitled(const char* title, const RECT& place)
    {
        return CreateEx(0, nullptr, title, WS_POPUP | WS_THICKFRAME | WS_MAXIMIZEBOX | WS_VISIBLE, place.left, place.top, place.right - place.left,
                        place.bottom - place.top, nullptr, nullptr);
    }
};

class LayerWindowsOnXServer : public OwnWindowsOnXServer {
protected:
    void TearDown() override
    {
        if (m_window.GetSafeHwnd()) m_window.DestroyWindow();
        OwnWindowsOnXServer::TearDown();
    }

    // Shows the window and waits until the server shows it where it was put.
    std::optional<ShownWindow> Show()
    {
        if (!m_window.CreateTitled(kTitle, kPlace)) return std::nullopt;
        std::optional<ShownWindow> shown;
        PumpUntil(
            [&] {
                for (const ShownWindow& w : m_x.Windows())
                    if (w.title == kTitle && Width(w.screen) == Width(kPlace)) shown = w;
                return shown.has_value();
            },
            kPatience);
        return shown;
    }
    static int Width(const RECT& r) { return r.right - r.left; }
    // The shown windows' titles, from the bottom of the stack to its top.
    std::string Stack()
    {
        std::string titles;
        for (const ShownWindow& w : m_x.Windows()) titles += " \"" + w.title + "\"";
        return titles;
    }
    static int Height(const RECT& r) { return r.bottom - r.top; }
    RECT Rect() const
    {
        RECT r{};
        m_window.GetWindowRect(&r);
        return r;
    }
    std::string Said() const
    {
        const RECT r = Rect();
        return "zoomed " + std::to_string(m_window.IsZoomed()) + ", at " + std::to_string(r.left) + "," + std::to_string(r.top) +
               " " + std::to_string(Width(r)) + "x" + std::to_string(Height(r));
    }

    TitledWnd m_window;
};

TEST_F(LayerWindowsOnXServer, MaximisedAndBroughtBackByTheWindowManagerItKnowsItIsRestored)
{
    if (!m_x.HasWindowManager()) GTEST_SKIP() << "needs a window manager, which maximises windows and brings them back";
    const auto shown = Show();
    ASSERT_TRUE(shown.has_value()) << "the window never showed";
    m_x.AskToMaximise(shown->id, true);
    ASSERT_TRUE(PumpUntil([&] { return m_window.IsZoomed() && Width(Rect()) > Width(kPlace); }, kPatience)) << Said();
    m_x.AskToMaximise(shown->id, false);
    EXPECT_TRUE(PumpUntil([&] { return !m_window.IsZoomed() && Width(Rect()) == Width(kPlace); }, kPatience)) << Said();
    const user_test::Logged* size = m_window.Last(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, static_cast<WPARAM>(SIZE_RESTORED));
}

// Maximised by the window manager, the window comes back to where it was by its own Restore,
// whether the window manager said it was maximised before it placed it there (openbox) or after
// (as the test itself does on a bare server).
struct Maximising {
    const char* name;
    bool underWindowManager;  // the case runs only there (else only on a bare server)
    void (*maximise)(XServer& x, unsigned long window);
};

void PrintTo(const Maximising& m, std::ostream* out) { *out << m.name; }

const Maximising kMaximisings[] = {
    {"AskedOfTheWindowManager", true, [](XServer& x, unsigned long window) { x.AskToMaximise(window, true); }},
    {"ByAWindowManagerThatPlacesItFirst", false,
     [](XServer& x, unsigned long window) { x.PlaceAndMarkMaximised(window, RECT{0, 0, 1920, 1080}); }},
};

class MaximisedThenRestoredByTheWindow : public LayerWindowsOnXServer, public ::testing::WithParamInterface<Maximising> {};

TEST_P(MaximisedThenRestoredByTheWindow, ItComesBackWhereItWas)
{
    if (m_x.HasWindowManager() != GetParam().underWindowManager)
        GTEST_SKIP() << (GetParam().underWindowManager ? "needs a window manager" : "needs a bare server, where the test is the window manager");
    const auto shown = Show();
    ASSERT_TRUE(shown.has_value()) << "the window never showed";
    GetParam().maximise(m_x, shown->id);
    ASSERT_TRUE(PumpUntil([&] { return m_window.IsZoomed() && Width(Rect()) > Width(kPlace); }, kPatience)) << Said();
    m_window.ShowWindow(SW_RESTORE);
    EXPECT_FALSE(m_window.IsZoomed());
    const RECT r = Rect();
    EXPECT_EQ(r.left, kPlace.left) << Said();
    EXPECT_EQ(r.top, kPlace.top) << Said();
    EXPECT_EQ(Width(r), Width(kPlace)) << Said();
    EXPECT_EQ(Height(r), Height(kPlace)) << Said();
    // On the screen too, and the window manager's report of it leaves the window restored.
    EXPECT_TRUE(PumpUntil(
        [&] {
            for (const ShownWindow& w : m_x.Windows())
                if (w.id == shown->id && Width(w.screen) == Width(kPlace) && Height(w.screen) == Height(kPlace)) return true;
            return false;
        },
        kPatience))
        << "the screen does not show it at its size again";
    EXPECT_FALSE(m_window.IsZoomed()) << Said();
}

INSTANTIATE_TEST_SUITE_P(Windows, MaximisedThenRestoredByTheWindow, ::testing::ValuesIn(kMaximisings),
                         [](const ::testing::TestParamInfo<Maximising>& info) { return std::string(info.param.name); });

// A window of the layer that gives up the capture at a left press, as a menu closes at a press
// outside it.
class ClosingAtAPress : public TitledWnd {
public:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_LBUTTONDOWN) ReleaseCapture();
        return TitledWnd::WindowProc(message, wParam, lParam);
    }
};

// A press on another program's window that covers a window of the layer, held as a hand holds it
// and let go, while a window of the layer has the capture: that window takes the press and gives
// the capture up, and the release goes to no window of the layer, least of all the covered one.
TEST_F(LayerWindowsOnXServer, APressOnAnotherProgramReachesOnlyTheCapturesWindowAndItsReleaseNone)
{
    ClosingAtAPress menu;
    ASSERT_TRUE(menu.CreateTitled("the capture's window", RECT{1100, 200, 1300, 400}));
    const auto shown = Show();
    ASSERT_TRUE(shown.has_value()) << "the covered window never showed";
    const RECT otherPlace{400, 300, 800, 600};
    // Brought to the front as the user would, above the layer's windows under any window manager.
    m_x.Activate(m_x.OpenOtherProgramsWindow(otherPlace, "another program", true));
    const POINT press{600, 450};
    ASSERT_TRUE(PumpUntil(
        [&] {
            const std::string stack = Stack();
            const auto other = stack.find("\"another program\"");
            return other != std::string::npos && other > stack.find(std::string("\"") + kTitle + "\"");
        },
        kPatience))
        << "the other program's window is not on top:" << Stack();
    menu.SetCapture();
    m_x.MovePointer(press);
    m_x.LeftButton(true);
    EXPECT_TRUE(PumpUntil([&] { return menu.Count(WM_LBUTTONDOWN) == 1; }, kPatience)) << "the capture's window never took the press";
    EXPECT_EQ(GetCapture(), nullptr);
    m_x.LeftButton(false);
    // The layer has taken the release once the display reported it and the queue ran empty.
    EXPECT_TRUE(PumpUntil([] { return GetAsyncKeyState(VK_LBUTTON) == 0; }, kPatience)) << "the release was never seen";
    PumpUntil([] { return false; }, 200ms);
    EXPECT_EQ(m_window.Count(WM_LBUTTONDOWN) + m_window.Count(WM_LBUTTONUP), 0) << "the covered window took a button";
    EXPECT_EQ(menu.Count(WM_LBUTTONUP), 0);
    menu.DestroyWindow();
}

}  // namespace
}  // namespace xserver_test

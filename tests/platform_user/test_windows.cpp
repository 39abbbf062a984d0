/*
 * Tests the windowing layer through its public calls. The areas covered are creation and
 * destruction, painting and update regions, show states and changes reported by the window
 * manager, activation, timers, mouse and keyboard input, and double clicks. Further tests cover
 * message maps with control reflection, owner drawing, presentation of painted pictures and
 * composition of a window tree into one picture. Each test builds RecordingWnd-derived windows and
 * drives them through input:: or window_manager:: calls or plain API calls. It then runs Pump so
 * posted and queued messages are dispatched before it checks the logged messages or the resulting
 * state. Some tests install process-wide hooks (a present observer, a GDI bridge, an icon loader),
 * and each of them puts the default back before it ends.
 */
#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/kernel/clock.h"
#include "platform/user/CButton.h"
#include "platform/user/CDialog.h"
#include "platform/user/CStatic.h"
#include "platform/user/gdi_bridge.h"
#include "platform/user/window_manager.h"
#include "tests/platform_user/user_test_support.h"

using namespace user_test;
using platform::user::input::Button;
namespace input = platform::user::input;
namespace window_manager = platform::user::window_manager;

namespace {

// Adds nothing to UserTest; it gives the plain window tests one shared fixture name.
class WindowTest : public UserTest {};

TEST_F(WindowTest, CreationSendsItsMessagesInOrderAndPaintsOnce)
{
    RecordingWnd w;
    // The arguments are x, y, width and height, so the WM_SIZE checked below must carry the 200 by
    // 100 given here.
    ASSERT_TRUE(w.CreateTop(10, 20, 200, 100));
    EXPECT_TRUE(InOrder(w.Messages(), {WM_NCCREATE, WM_CREATE, WM_SIZE, WM_MOVE, WM_SHOWWINDOW}));
    const Logged* size = w.Last(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(GET_X_LPARAM(size->lParam), 200);
    EXPECT_EQ(GET_Y_LPARAM(size->lParam), 100);
    EXPECT_EQ(w.Count(WM_PAINT), 0);  // painting waits for the loop
    Pump();
    EXPECT_EQ(w.Count(WM_PAINT), 1);
    Pump();
    EXPECT_EQ(w.Count(WM_PAINT), 1);  // a validated window is not painted again
}

TEST_F(WindowTest, FailedCreateLeavesNoWindow)
{
    RecordingWnd w;
    // With createResult at -1, creation fails. The test expects the teardown messages to run once
    // each and the wrapper's handle to be cleared again.
    w.createResult = -1;
    EXPECT_FALSE(w.CreateTop(0, 0, 50, 50));
    EXPECT_EQ(w.m_hWnd, nullptr);
    EXPECT_EQ(w.Count(WM_DESTROY), 1);
    EXPECT_EQ(w.Count(WM_NCDESTROY), 1);
}

TEST_F(WindowTest, ResizeSendsSizeReallocatesTheSurfaceAndRepaints)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop(0, 0, 100, 80));
    Pump();
    // The log is cleared after the first paint so the counts below only cover what the move
    // causes.
    w.log.clear();
    w.MoveWindow(5, 6, 300, 120);
    const Logged* size = w.Last(WM_SIZE);
    ASSERT_NE(size, nullptr);
    EXPECT_EQ(size->wParam, SIZE_RESTORED);
    EXPECT_EQ(GET_X_LPARAM(size->lParam), 300);
    EXPECT_EQ(w.Count(WM_MOVE), 1);
    auto* s = platform::user::GetWindowSurface(w.m_hWnd);
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(s->width, 300);
    EXPECT_EQ(s->height, 120);
    // Stride is in bytes: 300 pixels of four bytes each give 1200.
    EXPECT_EQ(s->stride, 1200);
    Pump();
    EXPECT_EQ(w.Count(WM_PAINT), 1);
    w.log.clear();
    w.MoveWindow(5, 6, 300, 120);  // the same rectangle changes nothing
    EXPECT_EQ(w.Count(WM_SIZE), 0);
}

TEST_F(WindowTest, ShowStatesWorkWithoutAWindowManager)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop(40, 30, 200, 100));
    // With no window manager, maximising fills the screen. The client rectangle takes the screen
    // metrics and WM_SIZE reports SIZE_MAXIMIZED.
    w.ShowWindow(SW_SHOWMAXIMIZED);
    EXPECT_TRUE(w.IsZoomed());
    RECT c;
    w.GetClientRect(&c);
    EXPECT_EQ(c.right, GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(c.bottom, GetSystemMetrics(SM_CYSCREEN));
    EXPECT_EQ(w.Last(WM_SIZE)->wParam, SIZE_MAXIMIZED);

    w.ShowWindow(SW_SHOWMINIMIZED);
    EXPECT_TRUE(w.IsIconic());
    EXPECT_FALSE(w.IsZoomed());
    EXPECT_EQ(w.Last(WM_SIZE)->wParam, SIZE_MINIMIZED);

    // SW_SHOWDEFAULT brings back the rectangle from before maximising: left 40 and width 200, as
    // created.
    w.ShowWindow(SW_SHOWDEFAULT);
    EXPECT_FALSE(w.IsIconic());
    EXPECT_FALSE(w.IsZoomed());
    RECT r;
    w.GetWindowRect(&r);
    EXPECT_EQ(r.left, 40);
    EXPECT_EQ(r.right - r.left, 200);

    // The pending paint is consumed first, so the Invalidate on the hidden window is the only work
    // left and must stay unpainted until the window is shown.
    Pump();
    w.ShowWindow(SW_HIDE);
    EXPECT_FALSE(w.IsWindowVisible());
    w.Invalidate();
    w.log.clear();
    Pump();
    EXPECT_EQ(w.Count(WM_PAINT), 0);  // hidden windows are not painted
    w.ShowWindow(SW_SHOW);
    Pump();
    EXPECT_EQ(w.Count(WM_PAINT), 1);
}

// What the window manager does to a top-level window on its own: the window takes the state and
// is told of it as Windows tells it, where the window manager put it; the echo of the program's
// own change tells it nothing more.
struct ManagerCase {
    // Used as the generated test name by the INSTANTIATE_TEST_SUITE_P name lambda.
    const char* name;
    std::vector<int> shows;  // the program's own show commands first
    // The window-manager report applied to the window's handle once the program's shows are done.
    void (*act)(HWND);
    // Expected IsIconic and IsZoomed results after act.
    bool iconic;
    bool zoomed;
    int sizeKind;  // of the WM_SIZE the window is sent; -1: none
};
class WindowManagerTest : public UserTest, public ::testing::WithParamInterface<ManagerCase> {};

TEST_P(WindowManagerTest, TheWindowTakesTheStateWhereItIs)
{
    const ManagerCase& c = GetParam();
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop(40, 30, 200, 100));
    // The program's shows run and the log is cleared before act, so only messages caused by the
    // report are checked.
    for (int show : c.shows) w.ShowWindow(show);
    RECT before, after;
    w.GetWindowRect(&before);
    w.log.clear();
    c.act(w.m_hWnd);
    EXPECT_EQ(w.IsIconic() != FALSE, c.iconic);
    EXPECT_EQ(w.IsZoomed() != FALSE, c.zoomed);
    const Logged* size = w.Last(WM_SIZE);
    if (c.sizeKind < 0) {
        EXPECT_EQ(size, nullptr);
    } else {
        ASSERT_NE(size, nullptr);
        EXPECT_EQ(size->wParam, static_cast<WPARAM>(c.sizeKind));
    }
    w.GetWindowRect(&after);
    EXPECT_EQ(std::tie(before.left, before.top, before.right, before.bottom), std::tie(after.left, after.top, after.right, after.bottom))
        << "the window manager places the window itself";
}
// Echo cases report a state the program already set, so no WM_SIZE is sent (sizeKind -1).
// Unminimising returns to the state held before minimising, maximised or restored. A hidden window
// ignores a minimise report altogether.
INSTANTIATE_TEST_SUITE_P(
    Changes, WindowManagerTest,
    ::testing::Values(
        ManagerCase{"MinimisesAMaximisedWindow", {SW_SHOWMAXIMIZED}, window_manager::Minimized, true, false, SIZE_MINIMIZED},
        ManagerCase{"BringsBackMaximisedWhatTheProgramMinimised", {SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED}, window_manager::Unminimized,
                    false, true, SIZE_MAXIMIZED},
        ManagerCase{"BringsBackARestoredWindow", {SW_SHOWNORMAL, SW_SHOWMINIMIZED}, window_manager::Unminimized, false, false,
                    SIZE_RESTORED},
        ManagerCase{"Maximises", {SW_SHOWNORMAL}, window_manager::Maximized, false, true, SIZE_MAXIMIZED},
        ManagerCase{"RestoresAMaximisedWindow", {SW_SHOWMAXIMIZED}, window_manager::Unmaximized, false, false, SIZE_RESTORED},
        ManagerCase{"BringsBackMaximisedAMaximisedWindowMinimised", {SW_SHOWMAXIMIZED, SW_SHOWMINIMIZED}, window_manager::Maximized,
                    false, true, SIZE_MAXIMIZED},
        ManagerCase{"EchoOfTheProgramsMinimise", {SW_SHOWMINIMIZED}, window_manager::Minimized, true, false, -1},
        ManagerCase{"EchoOfTheProgramsRestore", {SW_SHOWMINIMIZED, SW_RESTORE}, window_manager::Unminimized, false, false, -1},
        ManagerCase{"EchoOfTheProgramsMaximise", {SW_SHOWMAXIMIZED}, window_manager::Maximized, false, true, -1},
        ManagerCase{"NothingForAHiddenWindow", {SW_HIDE}, window_manager::Minimized, false, false, -1}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, TheWindowManagerDeactivatesTheProgramAndActivatesAnEnabledWindow)
{
    RecordingWnd first, second;
    ASSERT_TRUE(first.CreateTop(0, 0, 100, 100));
    ASSERT_TRUE(second.CreateTop(200, 0, 100, 100));
    // The most recently created top-level window is the active one.
    ASSERT_EQ(GetActiveWindow(), second.m_hWnd);
    second.log.clear();
    // The program loses activation. The active window gets WM_NCACTIVATE with FALSE and
    // WM_ACTIVATE with WA_INACTIVE, and no window is left active.
    window_manager::Deactivated();
    EXPECT_EQ(GetActiveWindow(), nullptr);
    ASSERT_NE(second.Last(WM_NCACTIVATE), nullptr);
    EXPECT_EQ(second.Last(WM_NCACTIVATE)->wParam, static_cast<WPARAM>(FALSE));
    ASSERT_NE(second.Last(WM_ACTIVATE), nullptr);
    EXPECT_EQ(LOWORD(second.Last(WM_ACTIVATE)->wParam), WA_INACTIVE);

    window_manager::Activated(first.m_hWnd);
    EXPECT_EQ(GetActiveWindow(), first.m_hWnd);
    ASSERT_NE(first.Last(WM_ACTIVATE), nullptr);
    EXPECT_EQ(LOWORD(first.Last(WM_ACTIVATE)->wParam), WA_ACTIVE);

    second.EnableWindow(FALSE);  // as under a modal dialog of its own
    // The report for a disabled window is refused, so first stays active.
    window_manager::Activated(second.m_hWnd);
    EXPECT_EQ(GetActiveWindow(), first.m_hWnd);
}

TEST_F(WindowTest, HiddenParentHidesChildren)
{
    RecordingWnd parent, child;
    ASSERT_TRUE(parent.CreateTop(0, 0, 100, 100));
    ASSERT_TRUE(child.CreateChild(parent, 10, 10, 20, 20));
    EXPECT_TRUE(child.IsWindowVisible());
    parent.ShowWindow(SW_HIDE);
    // Visibility takes the ancestors into account, while the child's own WS_VISIBLE bit stays set.
    EXPECT_FALSE(child.IsWindowVisible());
    EXPECT_TRUE(child.GetStyle() & WS_VISIBLE);
}

TEST_F(WindowTest, DestroyOrderAndDeadHandles)
{
    RecordingWnd parent, child;
    ASSERT_TRUE(parent.CreateTop(0, 0, 100, 100));
    ASSERT_TRUE(child.CreateChild(parent, 0, 0, 10, 10));
    HWND p = parent.m_hWnd, c = child.m_hWnd;
    std::vector<std::pair<HWND, UINT>> order;
    // Posted while the child is alive; the Pump below checks that it is dropped with the window.
    ASSERT_TRUE(PostMessage(c, WM_USER + 1, 0, 0));
    parent.log.clear();
    child.log.clear();
    // Destroying the parent takes the child down too, and both wrapper objects lose their handles.
    ASSERT_TRUE(::DestroyWindow(p));
    EXPECT_EQ(parent.Count(WM_DESTROY), 1);
    EXPECT_EQ(child.Count(WM_DESTROY), 1);
    EXPECT_FALSE(IsWindow(p));
    EXPECT_FALSE(IsWindow(c));
    EXPECT_EQ(parent.m_hWnd, nullptr);
    EXPECT_EQ(child.m_hWnd, nullptr);
    Pump();
    EXPECT_EQ(child.Count(WM_USER + 1), 0);  // queued before the destruction, dropped with it
    // On a dead handle every call below fails or returns 0 instead of reaching a window.
    EXPECT_FALSE(PostMessage(c, WM_USER + 1, 0, 0));
    EXPECT_EQ(SendMessage(c, WM_GETTEXTLENGTH, 0, 0), 0);
    EXPECT_FALSE(::DestroyWindow(c));
    EXPECT_FALSE(ShowWindow(c, SW_SHOW));
    EXPECT_FALSE(InvalidateRect(c, nullptr, TRUE));
    RECT r;
    EXPECT_FALSE(GetClientRect(c, &r));
}

TEST_F(WindowTest, DestroyMessagesGoParentFirstThenChildFirst)
{
    // Writes each destroy message into the shared list before handing it to the base procedure, so
    // the list shows the order across both windows.
    struct Order : RecordingWnd {
        std::vector<std::string>* out;
        std::string name;
        LRESULT WindowProc(UINT m, WPARAM w, LPARAM l) override
        {
            if (m == WM_DESTROY) out->push_back(name + ".destroy");
            if (m == WM_NCDESTROY) out->push_back(name + ".ncdestroy");
            return RecordingWnd::WindowProc(m, w, l);
        }
    };
    std::vector<std::string> out;
    Order parent, child;
    parent.out = child.out = &out;
    parent.name = "p";
    child.name = "c";
    ASSERT_TRUE(parent.CreateTop(0, 0, 100, 100));
    ASSERT_TRUE(child.CreateChild(parent, 0, 0, 10, 10));
    parent.DestroyWindow();
    // WM_DESTROY goes from the parent down the tree, and WM_NCDESTROY goes children first, so the
    // parent's comes last.
    EXPECT_EQ(out, (std::vector<std::string>{"p.destroy", "c.destroy", "c.ncdestroy", "p.ncdestroy"}));
}

TEST_F(WindowTest, UpdateRegionCollectsInvalidationsUntilTaken)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop(0, 0, 100, 100));
    Pump();
    RECT a{10, 10, 20, 20}, b{30, 5, 40, 15};
    w.InvalidateRect(&a, FALSE);
    w.InvalidateRect(&b, FALSE);
    RECT u;
    // The update rectangle is the union of both: left 10 from a, top 5 from b, right 40 from b,
    // bottom 20 from a.
    ASSERT_TRUE(GetUpdateRect(w.m_hWnd, &u, FALSE));
    EXPECT_EQ(u.left, 10);
    EXPECT_EQ(u.top, 5);
    EXPECT_EQ(u.right, 40);
    EXPECT_EQ(u.bottom, 20);
    BOOL erase = TRUE;
    // Taking hands over the region and empties it. erase comes back FALSE because both
    // invalidations passed FALSE, and a second take finds nothing.
    ASSERT_TRUE(platform::user::TakeUpdateRegion(w.m_hWnd, &u, &erase));
    EXPECT_FALSE(erase);
    EXPECT_FALSE(platform::user::TakeUpdateRegion(w.m_hWnd, &u, &erase));

    RECT outside{200, 200, 300, 300};
    w.InvalidateRect(&outside, TRUE);  // clipped to the client area: nothing to paint
    EXPECT_FALSE(GetUpdateRect(w.m_hWnd, &u, FALSE));
    w.Invalidate(TRUE);
    // A null rectangle validates the whole client area, leaving no update region.
    ValidateRect(w.m_hWnd, nullptr);
    EXPECT_FALSE(GetUpdateRect(w.m_hWnd, &u, FALSE));
    w.Invalidate(TRUE);
    w.log.clear();
    w.UpdateWindow();
    EXPECT_EQ(w.Count(WM_PAINT), 1);  // at once, not through the queue
}

// A window that asks for its next paint while painting, as a live picture does.
class RestlessWnd : public RecordingWnd {
public:
    // The base handler runs first, so each paint completes before the next one is requested.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        const LRESULT result = RecordingWnd::WindowProc(message, wParam, lParam);
        if (message == WM_PAINT) Invalidate(FALSE);
        return result;
    }
};

TEST_F(WindowTest, TheWindowWaitingLongestPaintsFirstSoARestlessOneStarvesNoOther)
{
    RecordingWnd top, later;
    RestlessWnd restless;
    ASSERT_TRUE(top.CreateTop(0, 0, 200, 100));
    ASSERT_TRUE(restless.CreateChild(top, 0, 0, 100, 100, 1));
    ASSERT_TRUE(later.CreateChild(top, 100, 0, 100, 100, 2));
    // Paints one message at a time, as a loop that also has other work would.
    auto paintOnce = [] {
        MSG msg;
        // Takes only a WM_PAINT and removes it, so each call dispatches exactly one paint.
        ASSERT_TRUE(PeekMessage(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE));
        DispatchMessage(&msg);
    };
    // One first paint for each of the three windows.
    for (int i = 0; i < 3; ++i) paintOnce();  // the first paints of all three
    later.log.clear();
    restless.log.clear();
    later.Invalidate(FALSE);
    // The restless window is always waiting, and it comes first in the tree; still the other is
    // painted within two paints.
    paintOnce();
    paintOnce();
    EXPECT_EQ(later.Count(WM_PAINT), 1);
    // One paint each: later was not passed over even though restless was waiting before it.
    EXPECT_EQ(restless.Count(WM_PAINT), 1);
}

TEST_F(WindowTest, TimersRepeatUntilKilledAndDieWithTheirWindow)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop(0, 0, 50, 50));
    // SetTimer returns the id asked for when a window is given.
    ASSERT_EQ(w.SetTimer(7, 10), 7u);
    MSG msg;
    int ticks = 0;
    // GetMessage blocks until the 10 ms timer fires; other messages are dispatched as they come.
    while (ticks < 3 && GetMessage(&msg, nullptr, 0, 0)) {
        DispatchMessage(&msg);
        if (msg.message == WM_TIMER && msg.hwnd == w.m_hWnd) {
            EXPECT_EQ(msg.wParam, 7u);
            ++ticks;
        }
    }
    EXPECT_EQ(ticks, 3);
    EXPECT_TRUE(w.KillTimer(7));
    // A second kill of the same id fails: the timer is gone.
    EXPECT_FALSE(w.KillTimer(7));
    // Thirty milliseconds cover three periods, and none may reach the window after the kill.
    Sleep(30);
    w.log.clear();
    Pump();
    EXPECT_EQ(w.Count(WM_TIMER), 0);

    w.SetTimer(8, 10);
    w.DestroyWindow();
    Sleep(30);
    Pump();  // a timer of a destroyed window fires no more
    // A handle that names no window gets no timer: the result is 0.
    EXPECT_EQ(SetTimer(reinterpret_cast<HWND>(0x12345), 1, 10, nullptr), 0u);
}

TEST_F(WindowTest, CaptureTakesTheMouseFromTheWindowUnderIt)
{
    RecordingWnd parent, a, b;
    ASSERT_TRUE(parent.CreateTop(100, 100, 300, 200));
    ASSERT_TRUE(a.CreateChild(parent, 0, 0, 100, 100, 1));
    ASSERT_TRUE(b.CreateChild(parent, 150, 0, 100, 100, 2));
    a.SetCapture();
    EXPECT_EQ(GetCapture(), a.m_hWnd);
    // Screen x 260 minus the parent's origin 100 minus a's offset 0 gives 160, outside a's
    // 100-wide client area.
    input::MouseMove(POINT{100 + 160, 100 + 10});
    Pump();
    const Logged* m = a.Last(WM_MOUSEMOVE);
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(GET_X_LPARAM(m->lParam), 160);  // a's client coordinates, outside a
    EXPECT_EQ(b.Count(WM_MOUSEMOVE), 0);
    ReleaseCapture();
    EXPECT_EQ(a.Count(WM_CAPTURECHANGED), 1);
    // Without capture the move goes to b under the cursor: 261 minus 100 minus b's offset 150
    // gives 11.
    input::MouseMove(POINT{100 + 161, 100 + 10});
    Pump();
    ASSERT_NE(b.Last(WM_MOUSEMOVE), nullptr);
    EXPECT_EQ(GET_X_LPARAM(b.Last(WM_MOUSEMOVE)->lParam), 11);
}

// Presses and releases that the display host finds outside the program's windows (over another
// program's window, which covers one of the program's): only the capture's window takes them, and
// nobody once it has given the capture up, as a menu does at the press that closes it.
struct OutsideCase {
    const char* name;
    bool captured;       // a window has the capture at the press
    bool givenUpAtPress;  // it gives the capture up at the press
    int downs, ups;      // what the capture's window takes
};

// Lets gtest print a parameter by its case name.
void PrintTo(const OutsideCase& c, std::ostream* out) { *out << c.name; }

// A window that gives the capture up at a left press when asked to.
class CapturingWnd : public RecordingWnd {
public:
    bool releaseAtPress = false;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        // The capture is released before the press is logged, so the later release finds no
        // capture's window and is not delivered.
        if (message == WM_LBUTTONDOWN && releaseAtPress) ReleaseCapture();
        return RecordingWnd::WindowProc(message, wParam, lParam);
    }
};

class OutsideTheProgram : public UserTest, public ::testing::WithParamInterface<OutsideCase> {};

TEST_P(OutsideTheProgram, ButtonsGoOnlyToTheCapturesWindow)
{
    const OutsideCase& c = GetParam();
    RecordingWnd covered;
    CapturingWnd menu;
    ASSERT_TRUE(covered.CreateTop(100, 100, 300, 200));
    ASSERT_TRUE(menu.CreateTop(500, 100, 100, 100));
    menu.releaseAtPress = c.givenUpAtPress;
    if (c.captured) menu.SetCapture();
    const POINT outside{150, 150};  // over `covered` as far as the program's windows go
    for (bool down : {true, false}) {
        // Reports each press and release as found outside the program, so the point is not hit
        // tested against covered.
        input::MouseButtonOutside(outside, Button::Left, down);
        Pump();
    }
    EXPECT_EQ(menu.Count(WM_LBUTTONDOWN), c.downs);
    EXPECT_EQ(menu.Count(WM_LBUTTONUP), c.ups);
    // The press reaches menu in its own client coordinates: 150 minus menu's left 500 gives -350.
    if (const Logged* down = menu.Last(WM_LBUTTONDOWN)) EXPECT_EQ(GET_X_LPARAM(down->lParam), 150 - 500);
    EXPECT_EQ(covered.Count(WM_LBUTTONDOWN) + covered.Count(WM_LBUTTONUP) + covered.Count(WM_NCLBUTTONDOWN) +
                  covered.Count(WM_NCLBUTTONUP),
              0);
    // The button state is tracked even when no window took the press or release.
    EXPECT_EQ(GetKeyState(VK_LBUTTON) & 0x8000, 0) << "the button is up again";
}

INSTANTIATE_TEST_SUITE_P(
    Windows, OutsideTheProgram,
    ::testing::Values(OutsideCase{"CaptureKept", true, false, 1, 1}, OutsideCase{"CaptureGivenUpAtThePress", true, true, 1, 0},
                      OutsideCase{"NoCapture", false, false, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(WindowTest, APressOnAChildActivatesItsTopLevelWindow)
{
    RecordingWnd first, second, child;
    ASSERT_TRUE(first.CreateTop(0, 0, 200, 150));
    ASSERT_TRUE(second.CreateTop(300, 0, 200, 150));
    ASSERT_TRUE(child.CreateChild(second, 20, 20, 100, 100));
    // first is made active so the press has to switch activation to second.
    SetActiveWindow(first.m_hWnd);
    second.log.clear();
    child.log.clear();
    input::MouseMove(POINT{350, 50});
    // The point lies inside child, which sits at 320..420 on screen.
    input::MouseButton(POINT{350, 50}, Button::Left, true);
    input::MouseButton(POINT{350, 50}, Button::Left, false);
    Pump();
    EXPECT_EQ(GetActiveWindow(), second.m_hWnd);
    const Logged* activated = second.Last(WM_ACTIVATE);
    ASSERT_NE(activated, nullptr);
    EXPECT_EQ(LOWORD(activated->wParam), WA_ACTIVE);
    EXPECT_EQ(child.Count(WM_ACTIVATE), 0) << "a child is never the active window";
    EXPECT_EQ(child.Count(WM_LBUTTONDOWN), 1);
    EXPECT_EQ(second.Count(WM_LBUTTONDOWN), 0);
}

TEST_F(WindowTest, CursorConfinementClampsTheCursor)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop(0, 0, 400, 300));
    RECT r{50, 60, 150, 160};
    // The confinement rectangle's right and bottom edges are exclusive.
    ClipCursor(&r);
    input::MouseMove(POINT{300, 10});
    Pump();
    POINT p;
    GetCursorPos(&p);
    // x 300 is clamped to right minus one, 149, and y 10 is raised to top, 60. The window at
    // origin 0 gets the same clamped x.
    EXPECT_EQ(p.x, 149);
    EXPECT_EQ(p.y, 60);
    ASSERT_NE(w.Last(WM_MOUSEMOVE), nullptr);
    EXPECT_EQ(GET_X_LPARAM(w.Last(WM_MOUSEMOVE)->lParam), 149);
    ClipCursor(nullptr);
    input::MouseMove(POINT{300, 10});
    Pump();
    GetCursorPos(&p);
    EXPECT_EQ(p.x, 300);
}

TEST_F(WindowTest, DraggingByCaptionMovesTheWindow)
{
    RecordingWnd w;
    // hitTest makes the window answer HTCAPTION at every point.
    w.hitTest = HTCAPTION;
    ASSERT_TRUE(w.CreateTop(100, 100, 200, 150));
    input::MouseMove(POINT{150, 150});
    input::MouseButton(POINT{150, 150}, Button::Left, true);
    Pump();
    EXPECT_EQ(w.Count(WM_LBUTTONDOWN), 0);  // a caption press is not a client press
    input::MouseMove(POINT{180, 170});
    input::MouseMove(POINT{210, 190});
    input::MouseButton(POINT{210, 190}, Button::Left, false);
    input::MouseMove(POINT{400, 400});
    Pump();
    RECT r;
    w.GetWindowRect(&r);
    // The press at 150,150 and release at 210,190 move the window by 60,40, from 100,100 to
    // 160,140. The move to 400,400 after the release does not move it further.
    EXPECT_EQ(r.left, 160);
    EXPECT_EQ(r.top, 140);
    EXPECT_EQ(r.right - r.left, 200);
}

TEST_F(WindowTest, MaximisedWindowIsNotDragged)
{
    RecordingWnd w;
    w.hitTest = HTCAPTION;
    ASSERT_TRUE(w.CreateTop(100, 100, 200, 150));
    // A maximised window keeps its place under a caption drag.
    w.ShowWindow(SW_SHOWMAXIMIZED);
    RECT before;
    w.GetWindowRect(&before);
    input::MouseButton(POINT{150, 150}, Button::Left, true);
    Pump();
    input::MouseMove(POINT{200, 200});
    input::MouseButton(POINT{200, 200}, Button::Left, false);
    Pump();
    RECT after;
    w.GetWindowRect(&after);
    EXPECT_EQ(after.left, before.left);
    EXPECT_EQ(after.top, before.top);
}

TEST_F(WindowTest, PlainStaticLetsHitTestsThroughAndNotifyingStaticDoesNot)
{
    RecordingWnd w;
    w.hitTest = HTCAPTION;
    ASSERT_TRUE(w.CreateTop(0, 0, 200, 100));
    CStatic plain, notify;
    ASSERT_TRUE(plain.Create("title", WS_CHILD | WS_VISIBLE, RECT{0, 0, 100, 30}, &w, 10));
    ASSERT_TRUE(notify.Create("", WS_CHILD | WS_VISIBLE | SS_NOTIFY, RECT{150, 0, 180, 30}, &w, 11));
    int hit = 0;
    // The plain static lets the point fall through to the parent's HTCAPTION. The SS_NOTIFY static
    // takes the point itself as client area.
    EXPECT_EQ(input::WindowAtScreenPoint(POINT{50, 10}, &hit), w.m_hWnd);
    EXPECT_EQ(hit, HTCAPTION);
    EXPECT_EQ(input::WindowAtScreenPoint(POINT{160, 10}, &hit), notify.m_hWnd);
    EXPECT_EQ(hit, HTCLIENT);
}

TEST_F(WindowTest, MouseLeaveIsPostedOnceWhenTheCursorLeaves)
{
    RecordingWnd parent, child;
    ASSERT_TRUE(parent.CreateTop(0, 0, 200, 100));
    ASSERT_TRUE(child.CreateChild(parent, 0, 0, 50, 50));
    input::MouseMove(POINT{10, 10});
    Pump();
    // Asks for a single WM_MOUSELEAVE for the child.
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, child.m_hWnd, HOVER_DEFAULT};
    ASSERT_TRUE(TrackMouseEvent(&t));
    input::MouseMove(POINT{20, 20});
    Pump();
    EXPECT_EQ(child.Count(WM_MOUSELEAVE), 0);
    input::MouseMove(POINT{100, 20});
    // Two moves outside give only one leave; the tracking ends once it has posted.
    input::MouseMove(POINT{120, 20});
    Pump();
    EXPECT_EQ(child.Count(WM_MOUSELEAVE), 1);
}

TEST_F(WindowTest, KeyStateFollowsTheKeysTakenAndKeysGoToTheFocus)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop(0, 0, 50, 50));
    w.SetFocus();
    // A non-negative GetKeyState means the key is not down.
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    input::Key(VK_CONTROL, true);
    // GetAsyncKeyState follows the input at once; GetKeyState changes only when Pump takes the key
    // messages.
    EXPECT_LT(GetAsyncKeyState(VK_CONTROL), 0);
    EXPECT_GE(GetKeyState(VK_CONTROL), 0) << "the key is not taken yet";
    Pump();
    EXPECT_LT(GetKeyState(VK_CONTROL), 0);
    input::Key('R', true);
    input::Key('R', false);
    input::Key(VK_CONTROL, false);
    EXPECT_GE(GetAsyncKeyState(VK_CONTROL), 0);
    Pump();
    EXPECT_GE(GetKeyState(VK_CONTROL), 0);
    // The keys went to w because it has the focus.
    ASSERT_NE(w.Last(WM_KEYDOWN), nullptr);
    EXPECT_EQ(w.Last(WM_KEYDOWN)->wParam, static_cast<WPARAM>('R'));
}

// A control of a class that records the mouse presses reaching it.
class PressRecorder : public RecordingWnd {
public:
    BOOL CreateOf(CWnd& parent, LPCSTR className, DWORD style)
    {
        // Always the same rectangle and control id 7; a null className is passed straight through.
        return Create(className, "", WS_CHILD | WS_VISIBLE | style, RECT{0, 0, 100, 100}, &parent, 7);
    }
};

// One case for QuickClickTest: press and doubleClick are the message ids for the button used, and
// wantsDoubleClicks is the expected outcome.
struct QuickClicks {
    LPCSTR className;
    DWORD style;
    Button button;
    UINT press, doubleClick;
    bool wantsDoubleClicks;
};

class QuickClickTest : public UserTest, public ::testing::WithParamInterface<QuickClicks> {};

// Registered during static initialisation with CS_DBLCLKS, so the class exists before any test;
// the WindowClass test asserts the result.
const BOOL kQuickClickClass = platform::user::RegisterWindowClass("QuickClickWanted", CS_DBLCLKS, nullptr);

TEST_P(QuickClickTest, SecondQuickPressIsADoubleClickOnlyForClassesThatAskForIt)
{
    const QuickClicks& c = GetParam();
    RecordingWnd top;
    ASSERT_TRUE(top.CreateTop(0, 0, 100, 100));
    PressRecorder w;
    ASSERT_TRUE(w.CreateOf(top, c.className, c.style));
    // Three quick clicks within the double-click distance: the second ends a pair, the third
    // begins a new one.
    for (int x : {10, 12, 14}) {
        // With double clicks the three clicks give down at 10, double click at 12 and down at 14,
        // which is two presses and one double click. Without them all three are plain presses.
        input::MouseButton(POINT{x, 10}, c.button, true);
        input::MouseButton(POINT{x, 10}, c.button, false);
    }
    Pump();
    EXPECT_EQ(w.Count(c.press), c.wantsDoubleClicks ? 2 : 3);
    EXPECT_EQ(w.Count(c.doubleClick), c.wantsDoubleClicks ? 1 : 0);
}

// Owner-drawn Button, notifying Static under either case of its name, drop-down ComboBox and the
// registered class take double clicks; the default and unregistered classes do not.
INSTANTIATE_TEST_SUITE_P(
    ByClass, QuickClickTest,
    ::testing::Values(QuickClicks{nullptr, 0, Button::Left, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, false},
                      QuickClicks{"SomeUnregisteredClass", 0, Button::Right, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, false},
                      QuickClicks{"QuickClickWanted", 0, Button::Left, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, true},
                      QuickClicks{"Button", BS_OWNERDRAW, Button::Left, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, true},
                      QuickClicks{"Static", SS_NOTIFY, Button::Left, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, true},
                      QuickClicks{"static", SS_NOTIFY, Button::Right, WM_RBUTTONDOWN, WM_RBUTTONDBLCLK, true},
                      QuickClicks{"ComboBox", CBS_DROPDOWNLIST, Button::Left, WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, true}));

TEST_F(WindowTest, DistantSecondPressIsNoDoubleClick)
{
    RecordingWnd top;
    ASSERT_TRUE(top.CreateTop(0, 0, 100, 100));
    PressRecorder w;
    ASSERT_TRUE(w.CreateOf(top, "Button", BS_OWNERDRAW));
    // The presses are 20 pixels apart, beyond the double-click distance.
    for (int x : {10, 30}) {
        input::MouseButton(POINT{x, 10}, Button::Left, true);
        input::MouseButton(POINT{x, 10}, Button::Left, false);
    }
    Pump();
    EXPECT_EQ(w.Count(WM_LBUTTONDOWN), 2);
    EXPECT_EQ(w.Count(WM_LBUTTONDBLCLK), 0);
}

TEST(WindowClass, ANameIsRegisteredOnceAndBuiltInNamesAreTaken)
{
    ASSERT_TRUE(kQuickClickClass);
    // Names are compared without regard to case. Built-in names, an empty name and a null name are
    // refused.
    EXPECT_FALSE(platform::user::RegisterWindowClass("quickclickwanted", 0, nullptr));
    EXPECT_FALSE(platform::user::RegisterWindowClass("BUTTON", 0, nullptr));
    EXPECT_FALSE(platform::user::RegisterWindowClass("", 0, nullptr));
    EXPECT_FALSE(platform::user::RegisterWindowClass(nullptr, 0, nullptr));
}

TEST_F(WindowTest, WheelGoesToTheParentWhenTheChildLeavesIt)
{
    RecordingWnd parent, child;
    ASSERT_TRUE(parent.CreateTop(0, 0, 200, 100));
    ASSERT_TRUE(child.CreateChild(parent, 0, 0, 50, 50));
    // The child logs the wheel and passes it on; the parent must see it with the delta unchanged.
    input::MouseWheel(POINT{10, 10}, WHEEL_DELTA);
    Pump();
    ASSERT_NE(child.Last(WM_MOUSEWHEEL), nullptr);
    ASSERT_NE(parent.Last(WM_MOUSEWHEEL), nullptr);
    EXPECT_EQ(GET_WHEEL_DELTA_WPARAM(parent.Last(WM_MOUSEWHEEL)->wParam), WHEEL_DELTA);
}

// ---- message maps, reflection and owner drawing ----

class OwnerButton : public CButton {
public:
    // The itemState of every DrawItem call, in order.
    std::vector<UINT> states;
    int reflected = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        EXPECT_EQ(dis->CtlType, ODT_BUTTON);
        EXPECT_EQ(dis->hwndItem, m_hWnd);
        states.push_back(dis->itemState);
    }
    // Reached through ON_CONTROL_REFLECT_EX, when the parent gets the button's BN_CLICKED.
    BOOL OnClicked()
    {
        ++reflected;
        return FALSE;  // the parent hears of the click too
    }
    DECLARE_MESSAGE_MAP()
};
// Routes the reflected BN_CLICKED to the button itself, before the parent's handler runs.
BEGIN_MESSAGE_MAP(OwnerButton, CButton)
ON_CONTROL_REFLECT_EX(BN_CLICKED, &OwnerButton::OnClicked)
END_MESSAGE_MAP()

class ButtonParent : public RecordingWnd {
public:
    std::vector<std::string> order;
    OwnerButton* button = nullptr;
    // Records whether the button's reflected handler had already run when the parent heard of the
    // click.
    void OnButton()
    {
        order.push_back(button->reflected ? "parent after reflection" : "parent first");
    }
    // Receives the id of any WM_COMMAND from 3001 through 3024.
    void OnRange(UINT id) { lastRange = id; }
    UINT lastRange = 0;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ButtonParent, RecordingWnd)
ON_BN_CLICKED(3000, &ButtonParent::OnButton)
ON_COMMAND_RANGE(3001, 3024, &ButtonParent::OnRange)
END_MESSAGE_MAP()

TEST_F(WindowTest, OwnerDrawnButtonIsDrawnPressedAndReportsClicksReflectedFirst)
{
    // The parent needs the button pointer so OnButton can read reflected.
    ButtonParent parent;
    OwnerButton button;
    parent.button = &button;
    ASSERT_TRUE(parent.CreateTop(0, 0, 200, 100));
    ASSERT_TRUE(button.Create("Go", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{10, 10, 60, 40}, &parent, 3000));
    Pump();
    ASSERT_EQ(button.states.size(), 1u);
    EXPECT_EQ(button.states[0] & ODS_SELECTED, 0u);
    // The press redraws the button selected; the release inside it makes one click.
    input::MouseButton(POINT{20, 20}, Button::Left, true);
    Pump();
    ASSERT_GE(button.states.size(), 2u);
    EXPECT_NE(button.states.back() & ODS_SELECTED, 0u);
    input::MouseButton(POINT{20, 20}, Button::Left, false);
    Pump();
    EXPECT_EQ(button.reflected, 1);
    EXPECT_EQ(parent.order, std::vector<std::string>{"parent after reflection"});
    EXPECT_EQ(button.states.back() & ODS_SELECTED, 0u);

    // Releasing outside the button is no click.
    input::MouseButton(POINT{20, 20}, Button::Left, true);
    // Moving out before the release cancels the click.
    input::MouseMove(POINT{150, 80});
    input::MouseButton(POINT{150, 80}, Button::Left, false);
    Pump();
    EXPECT_EQ(button.reflected, 1);

    ::SendMessage(parent.m_hWnd, WM_COMMAND, MAKEWPARAM(3017, BN_CLICKED), 0);
    // 3017 falls in the 3001..3024 range, so OnRange gets it.
    EXPECT_EQ(parent.lastRange, 3017u);
}

TEST_F(WindowTest, CheckBoxStateIsKeptOnlyForCheckBoxes)
{
    RecordingWnd parent;
    ASSERT_TRUE(parent.CreateTop(0, 0, 200, 100));
    CButton push, check;
    ASSERT_TRUE(push.Create("p", WS_CHILD | WS_VISIBLE, RECT{0, 0, 20, 20}, &parent, 1));
    ASSERT_TRUE(check.Create("c", WS_CHILD | WS_VISIBLE | BS_CHECKBOX, RECT{30, 0, 50, 20}, &parent, 2));
    // A push button ignores SetCheck, so its GetCheck stays 0.
    push.SetCheck(1);
    check.SetCheck(1);
    EXPECT_EQ(push.GetCheck(), 0);
    EXPECT_EQ(check.GetCheck(), 1);
}

class Preset : public CStatic {
public:
    // Runs during Create, before the first paint, and turns the static into an owner-drawn one.
    void PreSubclassWindow() override { ModifyStyle(0, SS_OWNERDRAW); }
    int draws = 0;
    void DrawItem(LPDRAWITEMSTRUCT dis) override
    {
        EXPECT_EQ(dis->CtlType, ODT_STATIC);
        ++draws;
    }
};

TEST_F(WindowTest, PreSubclassWindowRunsBeforeTheFirstPaint)
{
    RecordingWnd parent;
    ASSERT_TRUE(parent.CreateTop(0, 0, 100, 100));
    Preset light;
    ASSERT_TRUE(light.Create("x", WS_CHILD | WS_VISIBLE, RECT{0, 0, 50, 20}, &parent, 5));
    EXPECT_EQ(light.GetStyle() & SS_TYPEMASK, static_cast<DWORD>(SS_OWNERDRAW));
    Pump();
    EXPECT_EQ(light.draws, 1);
    // A text change repaints the owner-drawn static, drawing it a second time.
    light.SetWindowText("y");
    Pump();
    EXPECT_EQ(light.draws, 2);
    CString text;
    light.GetWindowText(text);
    EXPECT_EQ(text, "y");
}

TEST_F(WindowTest, IconsAreSetThroughTheirMessageAndKeptApart)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop(0, 0, 100, 100));
    // Arbitrary handle values; the icons are only stored and compared.
    const auto big = reinterpret_cast<HICON>(0x1230), small = reinterpret_cast<HICON>(0x4560);
    // The first SetIcon of each size replaces nothing, so it returns nullptr.
    EXPECT_EQ(w.SetIcon(big, TRUE), nullptr);
    EXPECT_EQ(w.SetIcon(small, FALSE), nullptr);
    EXPECT_EQ(w.Count(WM_SETICON), 2);
    EXPECT_EQ(w.GetIcon(TRUE), big);
    EXPECT_EQ(w.GetIcon(FALSE), small);
    EXPECT_EQ(w.SetIcon(small, TRUE), big) << "the icon it replaces";
}

struct BoxCase {
    UINT type;
    int expected;
};
class MessageBoxTest : public ::testing::TestWithParam<BoxCase> {};
TEST_P(MessageBoxTest, HeadlessReturnsTheDefaultButtonAtOnce)
{
    // Without a display the box returns its default button at once. MB_DEFBUTTON3 on a box with
    // one button falls back to IDOK.
    EXPECT_EQ(MessageBox(nullptr, "text", "caption", GetParam().type), GetParam().expected);
}
INSTANTIATE_TEST_SUITE_P(Buttons, MessageBoxTest,
                         ::testing::Values(BoxCase{MB_OK, IDOK}, BoxCase{MB_OKCANCEL | MB_DEFBUTTON2, IDCANCEL},
                                           BoxCase{MB_YESNO, IDYES}, BoxCase{MB_YESNO | MB_DEFBUTTON2, IDNO},
                                           BoxCase{MB_YESNOCANCEL | MB_DEFBUTTON3, IDCANCEL},
                                           BoxCase{MB_OK | MB_DEFBUTTON3, IDOK}));

// ---- presentation while messages keep coming ----

std::vector<HWND> g_presented;
// Appends the handle of every presented top-level window.
void RecordPresent(HWND top) { g_presented.push_back(top); }

class PresentTest : public UserTest {
protected:
    void SetUp() override
    {
        g_presented.clear();
        // The observer is process-wide, so TearDown removes it before the base teardown runs.
        platform::user::SetPresentObserver(RecordPresent);
    }
    void TearDown() override
    {
        platform::user::SetPresentObserver(nullptr);
        UserTest::TearDown();
    }
    static int PresentsOf(HWND top) { return static_cast<int>(std::count(g_presented.begin(), g_presented.end(), top)); }
};

// Paints slowly for ever, as a 3D scene does: every paint takes a while, draws a new picture and
// asks for the next paint at once, so a paint is always waiting.
class EndlessPainter : public RecordingWnd {
public:
    int paints = 0;
    int paintsWanted = 6;
    std::vector<int> presentsAtPaint;  // presents of this window seen as each paint began

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != WM_PAINT) return RecordingWnd::WindowProc(message, wParam, lParam);
        // How many pictures of this window had been presented when this paint began.
        presentsAtPaint.push_back(static_cast<int>(std::count(g_presented.begin(), g_presented.end(), m_hWnd)));
        // Null pointers: the update region is just discarded.
        platform::user::TakeUpdateRegion(m_hWnd, nullptr, nullptr);
        Sleep(25);
        // The colour changes with every paint, so each picture differs from the one before.
        Fill(m_hWnd, 0xFF000000u | static_cast<std::uint32_t>(++paints) * 0x010203u);
        if (paints < paintsWanted) Invalidate(FALSE);
        return 0;
    }
};

TEST_F(PresentTest, EachPictureIsPresentedBeforeTheNextSlowPaintBegins)
{
    EndlessPainter w;
    ASSERT_TRUE(w.CreateTop(0, 0, 60, 40));
    Pump();
    ASSERT_EQ(w.paints, w.paintsWanted);
    // Paint i must find at least i presents, one for each earlier paint.
    for (int i = 1; i < w.paints; ++i) EXPECT_GE(w.presentsAtPaint[i], i) << "paint " << i << " began before paint " << i - 1 << " was shown";
    EXPECT_GE(PresentsOf(w.m_hWnd), w.paints);
}

// Draws straight into its surface at every message it gets and posts itself the next one, so
// that the queue never runs empty.
class BusyDrawer : public RecordingWnd {
public:
    static constexpr UINT kBusy = WM_USER + 11;
    int draws = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message != kBusy) return RecordingWnd::WindowProc(message, wParam, lParam);
        Fill(m_hWnd, 0xFF000000u | static_cast<std::uint32_t>(++draws));
        // Posting the next message before returning keeps the queue from ever running empty.
        PostMessage(kBusy);
        return 0;
    }
};

TEST_F(PresentTest, ChangesAreShownWhileTheQueueNeverRunsEmpty)
{
    BusyDrawer w;
    ASSERT_TRUE(w.CreateTop(0, 0, 60, 40));
    Pump();
    const int before = PresentsOf(w.m_hWnd);
    w.PostMessage(BusyDrawer::kBusy);
    MSG msg{};
    bool ranEmpty = false;
    const DWORD start = GetTickCount();
    // Runs until three more presents arrive or ten seconds pass; the unsigned tick subtraction
    // stays correct across a wrap.
    while (PresentsOf(w.m_hWnd) < before + 3 && GetTickCount() - start < 10000) {
        // Records whether any peek found the queue empty.
        ranEmpty = ranEmpty || !PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE);
        DispatchMessage(&msg);
    }
    EXPECT_FALSE(ranEmpty);
    EXPECT_GE(PresentsOf(w.m_hWnd), before + 3);
    // Destroying the window stops its self-posting.
    w.DestroyWindow();
    Pump();
}

// ---- composition ----

TEST_F(WindowTest, CompositionLaysVisibleChildrenOverTheirParentClipped)
{
    RecordingWnd parent, child, hidden, grandchild;
    ASSERT_TRUE(parent.CreateTop(0, 0, 60, 40));
    // The child runs from 50 to 70, past the parent's width of 60, so composition must clip it.
    ASSERT_TRUE(child.CreateChild(parent, 50, 10, 20, 20, 1));  // sticks out to the right
    ASSERT_TRUE(hidden.CreateChild(parent, 0, 0, 10, 10, 2, WS_CHILD));
    ASSERT_TRUE(grandchild.CreateChild(child, 2, 2, 4, 4, 3));
    Pump();
    Fill(parent.m_hWnd, 0xFFFF0000u);
    Fill(child.m_hWnd, 0xFF0000FFu);
    Fill(hidden.m_hWnd, 0xFF00FF00u);
    Fill(grandchild.m_hWnd, 0x80000000u);  // half transparent black
    platform::user::Picture pic;
    // Composes the parent and its visible descendants into one picture the parent's size.
    ASSERT_TRUE(platform::user::RenderWindow(parent.m_hWnd, &pic));
    ASSERT_EQ(pic.width, 60);
    ASSERT_EQ(pic.height, 40);
    EXPECT_EQ(pic.at(5, 5), 0xFFFF0000u);    // the hidden child is skipped
    EXPECT_EQ(pic.at(55, 20), 0xFF0000FFu);  // the child
    // The grandchild sits at 52..55, 12..15 in parent coordinates; half black over full blue
    // leaves blue at 0x7F.
    EXPECT_EQ(pic.at(53, 13), 0xFF00007Fu);  // half black over blue
    // x 49 lies just left of the child, so the parent's red shows.
    EXPECT_EQ(pic.at(49, 20), 0xFFFF0000u);

    // The output directory comes from an environment variable, else /tmp, and is created if
    // needed.
    const char* tmp = std::getenv("VANTREL_TEST_TMP");
    std::string dir = tmp ? tmp : "/tmp";
    std::string cmd = "mkdir -p '" + dir + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::string path = dir + "/composed.png";
    ASSERT_TRUE(platform::user::RenderWindowToPng(parent.m_hWnd, path));
    cairo_surface_t* png = cairo_image_surface_create_from_png(path.c_str());
    ASSERT_EQ(cairo_surface_status(png), CAIRO_STATUS_SUCCESS);
    EXPECT_EQ(cairo_image_surface_get_width(png), 60);
    auto* data = reinterpret_cast<std::uint32_t*>(cairo_image_surface_get_data(png));
    // cairo rows are stride bytes apart; dividing by four gives pixels per row.
    int stride = cairo_image_surface_get_stride(png) / 4;
    EXPECT_EQ(data[20 * stride + 55], 0xFF0000FFu);
    cairo_surface_destroy(png);

    // Writing into a directory that does not exist fails, and so does rendering a handle that
    // names no window.
    EXPECT_FALSE(platform::user::RenderWindowToPng(parent.m_hWnd, "/nonexistent-dir/x.png"));
    EXPECT_FALSE(platform::user::RenderWindow(reinterpret_cast<HWND>(0x99), &pic));
}

TEST_F(WindowTest, PublishedPixelsAreConvertedAndFlipped)
{
    RecordingWnd w;
    ASSERT_TRUE(w.CreateTop(0, 0, 2, 2));
    // Two rows, bottom row first as OpenGL reads them: bottom red, top green (half alpha).
    std::uint8_t rgba[] = {255, 0, 0, 255, 255, 0, 0, 255, 0, 255, 0, 128, 0, 255, 0, 128};
    // Width 2, height 2, eight bytes per row; with both flags set the test expects the rows
    // flipped and the pixels premultiplied.
    ASSERT_TRUE(platform::user::WriteSurfacePixels(w.m_hWnd, rgba, 2, 2, 8, true, true));
    auto* s = platform::user::GetWindowSurface(w.m_hWnd);
    // Green 255 at alpha 128 premultiplies to 128, giving alpha 0x80 and green 0x80.
    EXPECT_EQ(s->row(0)[0], 0x80008000u);  // premultiplied green on top
    EXPECT_EQ(s->row(1)[1], 0xFFFF0000u);
    EXPECT_FALSE(platform::user::WriteSurfacePixels(reinterpret_cast<HWND>(0x99), rgba, 2, 2, 8, true, true));
}

}  // namespace

namespace {

class CursorWnd : public RecordingWnd {
public:
    // Records the hit-test code and picks the hand cursor while Control is down, else the cross.
    // Returning TRUE keeps the cursor it set.
    BOOL OnSetCursor(CWnd*, UINT hit, UINT)
    {
        lastHit = hit;
        SetCursor(LoadCursor(nullptr, GetKeyState(VK_CONTROL) < 0 ? IDC_HAND : IDC_CROSS));
        return TRUE;
    }
    UINT lastHit = 0;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(CursorWnd, RecordingWnd)
ON_WM_SETCURSOR()
END_MESSAGE_MAP()

TEST_F(WindowTest, SetCursorIsAskedOnEveryMoveOverTheWindow)
{
    CursorWnd w;
    ASSERT_TRUE(w.CreateTop(300, 300, 50, 50));
    input::MouseMove(POINT{310, 310});
    Pump();
    EXPECT_EQ(w.lastHit, static_cast<UINT>(HTCLIENT));
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_CROSS));
    input::Key(VK_CONTROL, true);
    // The move makes the layer ask again, now with Control down, so the hand is chosen.
    input::MouseMove(POINT{311, 310});
    Pump();
    EXPECT_EQ(GetCursor(), LoadCursor(nullptr, IDC_HAND));
    input::Key(VK_CONTROL, false);
    Pump();
    // A cursor name the layer does not know gives nullptr.
    EXPECT_EQ(LoadCursor(nullptr, "no such cursor"), nullptr);
}

// A drawing layer stand-in: brushes are colours, DCs are the window handles.
bool fakeBrushColor(HBRUSH brush, COLORREF* color)
{
    // Value 1 stands for the hollow brush and has no colour. Any other brush carries its colour
    // shifted eight bits left, so shifting right gives the COLORREF back.
    if (reinterpret_cast<UINT_PTR>(brush) == 1) return false;  // the hollow brush
    *color = static_cast<COLORREF>(reinterpret_cast<UINT_PTR>(brush) >> 8);
    return true;
}
// Each window's handle serves as its DC, so tests can tell which window a DC belongs to.
HDC fakeGetDC(HWND hwnd) { return reinterpret_cast<HDC>(hwnd); }
void fakeReleaseDC(HWND, HDC) {}

class ColouredDialog : public CDialog {
public:
    // Built from dialog template 902, registered by the test below.
    ColouredDialog() : CDialog(902u) {}
    UINT_PTR brush = 0;
    // Records the kind asked for and returns whatever brush value the test set.
    HBRUSH OnCtlColor(CDC*, CWnd*, UINT kind)
    {
        kinds.push_back(kind);
        return reinterpret_cast<HBRUSH>(brush);
    }
    std::vector<UINT> kinds;
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(ColouredDialog, CDialog)
ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

TEST_F(WindowTest, DialogErasesWithTheBrushItsCtlColorGives)
{
    // Template 902: a popup dialog of size 40 by 16.
    ASSERT_TRUE(platform::user::RegisterDialogTemplateText("dialog 902\nstyle WS_POPUP\nsize 40 16\n"));
    platform::user::GdiBridge bridge;
    bridge.solidBrushColor = fakeBrushColor;
    bridge.getWindowDC = fakeGetDC;
    bridge.releaseWindowDC = fakeReleaseDC;
    // The bridge is process-wide and is put back to an empty one at the end.
    platform::user::SetGdiBridge(bridge);
    ColouredDialog d;
    ASSERT_TRUE(d.Create(902u));
    // Encodes RGB(1,12,21) the way fakeBrushColor decodes it.
    d.brush = static_cast<UINT_PTR>(RGB(1, 12, 21)) << 8;
    // The class procedure asks OnCtlColor once with CTLCOLOR_DLG and fills the surface with the
    // brush's colour; pixel 3,3 shows it.
    CallClassWindowProc(d.m_hWnd, WM_ERASEBKGND, 0, 0);
    ASSERT_EQ(d.kinds, std::vector<UINT>{CTLCOLOR_DLG});
    EXPECT_EQ(platform::user::GetWindowSurface(d.m_hWnd)->row(3)[3], platform::user::OpaquePixel(RGB(1, 12, 21)));
    d.brush = 1;
    // A known pixel is filled in first, so the hollow erase can be seen to leave it alone.
    Fill(d.m_hWnd, 0xFF123456u);
    CallClassWindowProc(d.m_hWnd, WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(platform::user::GetWindowSurface(d.m_hWnd)->row(3)[3], 0xFF123456u);  // a hollow brush erases nothing
    platform::user::SetGdiBridge(platform::user::GdiBridge{});
    d.DestroyWindow();
}

TEST_F(WindowTest, OwnerDrawRequestCarriesTheDrawingLayersDC)
{
    platform::user::GdiBridge bridge;
    bridge.getWindowDC = fakeGetDC;
    bridge.releaseWindowDC = fakeReleaseDC;
    platform::user::SetGdiBridge(bridge);
    struct DcButton : CButton {
        HDC seen = nullptr;
        // Keeps the DC handed over in the owner-draw request.
        void DrawItem(LPDRAWITEMSTRUCT dis) override { seen = dis->hDC; }
    };
    RecordingWnd parent;
    ASSERT_TRUE(parent.CreateTop(0, 0, 100, 100));
    DcButton b;
    ASSERT_TRUE(b.Create("", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, RECT{0, 0, 10, 10}, &parent, 9));
    Pump();
    // The DC equals the button's own handle, so it came from getWindowDC for the button.
    EXPECT_EQ(b.seen, reinterpret_cast<HDC>(b.m_hWnd));
    platform::user::SetGdiBridge(platform::user::GdiBridge{});
}

namespace icon_loader {
// Counts every call of the loader.
int calls = 0;
HICON Fake(LPCSTR name)
{
    ++calls;
    // Only integer resource 7 loads, returning the address of calls as its handle; any other name
    // gives nullptr.
    return IS_INTRESOURCE(name) && reinterpret_cast<UINT_PTR>(name) == 7 ? reinterpret_cast<HICON>(&calls) : nullptr;
}
}  // namespace icon_loader

TEST(LoadIcon, ProgramIconsGoToTheLoaderOnce)
{
    // Before a loader is set, a program icon cannot load.
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(7)), nullptr);  // no loader yet
    platform::user::SetIconLoader(icon_loader::Fake);
    icon_loader::calls = 0;
    HICON icon = LoadIcon(nullptr, MAKEINTRESOURCE(7));
    EXPECT_EQ(icon, reinterpret_cast<HICON>(&icon_loader::calls));
    // A different module handle still gets the icon already loaded for id 7, without calling the
    // loader again.
    EXPECT_EQ(LoadIcon(reinterpret_cast<HINSTANCE>(&icon_loader::calls), MAKEINTRESOURCE(7)), icon);
    EXPECT_EQ(icon_loader::calls, 1);
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(8)), nullptr);
    EXPECT_EQ(LoadIcon(nullptr, nullptr), nullptr);
    // The standard application icon stays the layer's own.
    EXPECT_EQ(LoadIcon(nullptr, MAKEINTRESOURCE(32512)), reinterpret_cast<HICON>(static_cast<UINT_PTR>(32512)));
    // Two calls in all: the one for 7 and exactly one of the three later lookups.
    EXPECT_EQ(icon_loader::calls, 2);
    // The loader is process-wide, so it is removed again.
    platform::user::SetIconLoader(nullptr);
}

}  // namespace

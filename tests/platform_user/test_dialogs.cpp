/*
 * Dialog templates given as text are checked first: how they parse into a DialogTemplate, which
 * malformed texts are refused with an error, and which styles controls get by default. Then
 * CDialog is exercised on templates registered from that text: modeless creation with control
 * binding, the painted background, nested modal loops, a quit posted inside inner loops, the
 * window a modal loop disables, the Escape key, and the application forgetting its main window.
 * DialogTest registers templates 123, 900 and 901 before each case, so every case that creates a
 * dialog from those ids depends on that SetUp. Most dialogs post themselves a private message from
 * OnInitDialog, so their work runs once their modal loop is pumping, and call EndDialog to give
 * DoModal its result.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <string>
#include <tuple>

#include "platform/user/CDialog.h"
#include "platform/user/CStatic.h"
#include "platform/user/CWinApp.h"
#include "platform/user/window_manager.h"
#include "tests/platform_user/user_test_support.h"

using namespace user_test;
namespace input = platform::user::input;

namespace {

// The control line gives class, id, x, y, width, height, style and text; the escaped quotes in the
// text are expected to come back as plain quote characters.
constexpr const char* kCurveLike = R"(# a pop-up with one static control
dialog 123
style WS_POPUP | WS_BORDER | WS_SYSMENU | DS_SETFONT
size 297 149
font 9 "MS Shell Dlg"
control Static 1016 30 23 265 125 SS_LEFT "plot \"area\""
)";

// The style is written as a raw number rather than flag names; the parse test expects it kept
// exactly.
constexpr const char* kOuter = "dialog 900\nstyle 0x90880048\nexstyle WS_EX_APPWINDOW\nsize 200 100\nfont 9 \"MS Shell Dlg\"\n";
// The button's id 1 is the one the inner dialog below looks up with GetDlgItem(IDOK), and
// WS_VISIBLE is written on it explicitly.
constexpr const char* kInner = "dialog 901\nstyle WS_POPUP | WS_BORDER\nsize 100 50\ncaption \"inner\"\nfont 9 \"MS Shell Dlg\"\n"
                               "control Button 1 5 5 40 14 WS_VISIBLE \"OK\"\n";

class DialogTest : public UserTest {
protected:
    // A template that fails to register stops SetUp with its parser error, so a bad template shows
    // up here instead of as a missing dialog later.
    void SetUp() override
    {
        for (const char* t : {kCurveLike, kOuter, kInner}) {
            std::string error;
            ASSERT_TRUE(platform::user::RegisterDialogTemplateText(t, &error)) << error;
        }
    }
};

// The same DialogTemplate is parsed into twice; the second parse is expected to set the numeric
// style and the extended style it names.
TEST_F(DialogTest, TemplateTextIsParsed)
{
    platform::user::DialogTemplate t;
    std::string error;
    ASSERT_TRUE(platform::user::ParseDialogTemplate(kCurveLike, &t, &error)) << error;
    EXPECT_EQ(t.id, 123u);
    EXPECT_EQ(t.style, WS_POPUP | WS_BORDER | WS_SYSMENU | DS_SETFONT);
    EXPECT_EQ(t.cx, 297);
    EXPECT_EQ(t.faceName, "MS Shell Dlg");
    ASSERT_EQ(t.controls.size(), 1u);
    EXPECT_EQ(t.controls[0].className, "Static");
    EXPECT_EQ(t.controls[0].id, 1016);
    EXPECT_EQ(t.controls[0].cy, 125);
    EXPECT_EQ(t.controls[0].text, "plot \"area\"");
    // WS_CHILD is never written in the text, so the parser is expected to add it to every control.
    EXPECT_TRUE(t.controls[0].style & WS_CHILD);

    ASSERT_TRUE(platform::user::ParseDialogTemplate(kOuter, &t, &error)) << error;
    EXPECT_EQ(t.style, 0x90880048u);
    EXPECT_EQ(t.exStyle, WS_EX_APPWINDOW);
}

struct BadTemplate {
    const char* text;
    const char* why;
};
class BadTemplateTest : public ::testing::TestWithParam<BadTemplate> {};
// A refused template must also leave an error message, so both the result and the text are
// checked; the reason is printed only on failure.
TEST_P(BadTemplateTest, IsRefusedWithAReason)
{
    platform::user::DialogTemplate t;
    std::string error;
    EXPECT_FALSE(platform::user::ParseDialogTemplate(GetParam().text, &t, &error)) << GetParam().why;
    EXPECT_FALSE(error.empty());
}
// Between them the cases cover a missing id or size, ids of 0 and 70000, bad flag lists, unclosed
// text, short or negative rectangles, a zero font size, text left after a statement and an unknown
// keyword.
INSTANTIATE_TEST_SUITE_P(
    Cases, BadTemplateTest,
    ::testing::Values(BadTemplate{"", "empty"}, BadTemplate{"size 10 10\n", "no id"}, BadTemplate{"dialog 5\n", "no size"},
                      BadTemplate{"dialog 0\nsize 1 1\n", "id 0"}, BadTemplate{"dialog 70000\nsize 1 1\n", "id too large"},
                      BadTemplate{"dialog 5\nsize 1 1\nstyle WS_NOPE\n", "unknown flag"},
                      BadTemplate{"dialog 5\nsize 1 1\nstyle WS_POPUP |\n", "dangling bar"},
                      BadTemplate{"dialog 5\nsize 1 1\ncontrol Static 1 0 0 5 5 NOT \"\"\n", "NOT of nothing"},
                      BadTemplate{"dialog 5\nsize 1 1\ncontrol Static 1 0 0 5 5 NOT WS_NOPE \"\"\n", "NOT of an unknown flag"},
                      BadTemplate{"dialog 5\nsize 1 1\ncaption \"open\n", "unclosed text"},
                      BadTemplate{"dialog 5\nsize 1 1\ncontrol Static 1 0 0 5\n", "short rectangle"},
                      BadTemplate{"dialog 5\nsize 1 1\ncontrol Static 1 0 0 5 -5 0 \"\"\n", "negative size"},
                      BadTemplate{"dialog 5\nsize 1 1\nfont 0 \"x\"\n", "zero points"},
                      BadTemplate{"dialog 5\nsize 1 1 1\n", "trailing text"},
                      BadTemplate{"dialog 5\nsize 1 1\nwindow\n", "unknown statement"}));

struct ControlVisibility {
    const char* name;
    const char* flags;
    bool visible;
};
class ControlVisibilityTest : public ::testing::TestWithParam<ControlVisibility> {};
// A control is expected to be visible by default, and NOT WS_VISIBLE removes the flag wherever it
// stands, even after an explicit WS_VISIBLE.
TEST_P(ControlVisibilityTest, AControlIsAVisibleChildUnlessItsStyleHidesIt)
{
    const std::string text = std::string("dialog 5\nsize 10 10\ncontrol Static 1 0 0 5 5 ") + GetParam().flags + " \"\"\n";
    platform::user::DialogTemplate t;
    std::string error;
    ASSERT_TRUE(platform::user::ParseDialogTemplate(text, &t, &error)) << error;
    ASSERT_EQ(t.controls.size(), 1u);
    EXPECT_EQ((t.controls[0].style & WS_VISIBLE) != 0, GetParam().visible);
    EXPECT_TRUE(t.controls[0].style & WS_CHILD);
}
// The name of each case comes from its parameter's name field.
INSTANTIATE_TEST_SUITE_P(Styles, ControlVisibilityTest,
                         ::testing::Values(ControlVisibility{"Text", "SS_LEFT", true}, ControlVisibility{"Icon", "SS_ICON", true},
                                           ControlVisibility{"SaidVisible", "WS_VISIBLE | SS_NOTIFY", true},
                                           ControlVisibility{"Hidden", "SS_LEFT | NOT WS_VISIBLE", false},
                                           ControlVisibility{"HiddenFirst", "NOT WS_VISIBLE | WS_TABSTOP", false},
                                           ControlVisibility{"HiddenAfterAll", "WS_VISIBLE | NOT WS_VISIBLE", false}),
                         [](const auto& info) { return std::string(info.param.name); });

// DDX_Control ties control 1016 of template 123 to plot, so after Create the member must hold that
// control's window.
class BoundDialog : public CDialog {
public:
    BoundDialog() : CDialog(123u) {}
    CStatic plot;
    void DoDataExchange(CDataExchange* dx) override { DDX_Control(dx, 1016, plot); }
};

// Template 123 has no WS_VISIBLE, so the dialog stays hidden until ShowWindow, and its control
// shows only once the dialog does.
TEST_F(DialogTest, ModelessCreateBuildsControlsAndBindsThem)
{
    RecordingWnd owner;
    ASSERT_TRUE(owner.CreateTop(0, 0, 800, 600));
    BoundDialog d;
    ASSERT_TRUE(d.Create(123u, &owner));
    ASSERT_NE(d.plot.m_hWnd, nullptr);
    EXPECT_EQ(d.plot.GetDlgCtrlID(), 1016);
    EXPECT_FALSE(d.IsWindowVisible());  // the template has no WS_VISIBLE
    RECT r;
    d.plot.GetWindowRect(&r);
    // The template width of 265 is expected to come out as 265 * 7 / 4 = 463 pixels.
    EXPECT_EQ(r.right - r.left, 265 * 7 / 4);
    d.ShowWindow(SW_SHOW);
    EXPECT_TRUE(d.plot.IsWindowVisible()) << "a control of a template is visible unless its style hides it";
    // For a modeless dialog EndDialog only hides it; the window has to be destroyed explicitly
    // afterwards.
    d.EndDialog(IDCANCEL);  // a modeless dialog is hidden, not destroyed
    EXPECT_TRUE(IsWindow(d.m_hWnd));
    EXPECT_FALSE(d.IsWindowVisible());
    HWND h = d.m_hWnd;
    d.DestroyWindow();
    EXPECT_FALSE(IsWindow(h));
}

// Template 901 draws nothing of its own, so a pixel near its lower right corner, clear of the
// button at the top left, must be the button-face colour.
TEST_F(DialogTest, ADialogThatPaintsNothingItselfShowsItsBackground)
{
    CDialog d(901u);
    ASSERT_TRUE(d.Create(901u, nullptr));
    d.ShowWindow(SW_SHOW);
    platform::user::Picture p;
    ASSERT_TRUE(platform::user::RenderWindow(d.GetSafeHwnd(), &p));
    // A picture wider than 60 pixels guarantees the sampled point lies inside it.
    ASSERT_GT(p.width, 60);
    EXPECT_EQ(p.at(p.width - 5, p.height - 5), platform::user::OpaquePixel(GetSysColor(COLOR_BTNFACE)));
    d.DestroyWindow();
}

// Id 4242 is never registered, so DoModal must fail with -1 and create no window.
TEST_F(DialogTest, MissingTemplateGivesMinusOne)
{
    CDialog d(4242u);
    EXPECT_EQ(d.DoModal(), -1);
    EXPECT_EQ(d.m_hWnd, nullptr);
}

// Posted from OnInitDialog, this message is handled only after the dialog's modal loop has
// started, so the handler runs inside that loop.
constexpr UINT kStartInner = WM_USER + 7;

// Records whether its owner was disabled by the time it initialises, then presses and releases the
// left button two pixels inside its OK button, so its loop ends through the button and returns
// IDOK.
class InnerDialog : public CDialog {
public:
    InnerDialog(CWnd* parent) : CDialog(901u, parent) {}
    bool parentWasDisabled = false;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        parentWasDisabled = !m_pParentWnd->IsWindowEnabled();
        // The user presses the OK button of the shown dialog.
        ShowWindow(SW_SHOW);
        CWnd* ok = GetDlgItem(IDOK);
        RECT r;
        ok->GetWindowRect(&r);
        input::MouseButton(POINT{r.left + 2, r.top + 2}, input::Button::Left, true);
        input::MouseButton(POINT{r.left + 2, r.top + 2}, input::Button::Left, false);
        return TRUE;
    }
};

// Runs a second modal dialog from inside its own modal loop and records what it saw, then ends
// with 55 so the test can tell its result from the inner one.
class OuterDialog : public CDialog {
public:
    OuterDialog() : CDialog(900u) {}
    INT_PTR innerResult = 0;
    bool innerParentDisabled = false;
    bool enabledAgain = false;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        PostMessage(kStartInner);
        return TRUE;
    }
    LRESULT OnStartInner(WPARAM, LPARAM)
    {
        InnerDialog inner(this);
        innerResult = inner.DoModal();
        innerParentDisabled = inner.parentWasDisabled;
        // Checked after the inner DoModal returns: the owner that the inner loop disabled must be
        // enabled again.
        enabledAgain = IsWindowEnabled() != FALSE;
        EndDialog(55);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(OuterDialog, CDialog)
ON_MESSAGE(kStartInner, &OuterDialog::OnStartInner)
END_MESSAGE_MAP()

TEST_F(DialogTest, ModalLoopsNestAndEachReturnsItsResult)
{
    OuterDialog outer;
    EXPECT_EQ(outer.DoModal(), 55);
    EXPECT_EQ(outer.innerResult, IDOK);
    EXPECT_TRUE(outer.innerParentDisabled);
    EXPECT_TRUE(outer.enabledAgain);
    // After DoModal returns, no window is left behind.
    EXPECT_EQ(outer.m_hWnd, nullptr);  // DoModal destroys the window at the end
}

// ---- a quit in a loop inside a dialog ----

constexpr UINT kRunInner = WM_USER + 8;

// A dialog over which one more loop runs, and a quit comes as it begins. A dialog the quit never
// reaches is ended some seconds on, and the case fails.
class DialogWithAnInnerLoop : public CDialog {
public:
    explicit DialogWithAnInnerLoop(void (*inner)(CDialog& owner)) : CDialog(900u), m_inner(inner) {}
    bool innerEnded = false;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        PostMessage(kRunInner);
        // The five-second timer turns a hang into a failure: GiveUp ends the dialog with IDABORT
        // rather than the -1 a quit produces.
        SetTimer(1, 5000, GiveUp);
        return TRUE;
    }
    LRESULT OnRunInner(WPARAM, LPARAM)
    {
        // The quit is queued before the inner loop starts, so that loop meets it first; the test
        // expects it to end that loop, then the dialog's, and still reach the thread.
        PostQuitMessage(4);
        m_inner(*this);
        innerEnded = true;
        return 0;
    }
    DECLARE_MESSAGE_MAP()

private:
    // FromHandlePermanent maps the timer's window back to the dialog object so that EndDialog can
    // be called on it.
    static void GiveUp(HWND hwnd, UINT, UINT_PTR, DWORD) { static_cast<CDialog*>(CWnd::FromHandlePermanent(hwnd))->EndDialog(IDABORT); }
    void (*m_inner)(CDialog& owner);
};
BEGIN_MESSAGE_MAP(DialogWithAnInnerLoop, CDialog)
ON_MESSAGE(kRunInner, &DialogWithAnInnerLoop::OnRunInner)
END_MESSAGE_MAP()

struct InnerLoop {
    const char* name;
    void (*run)(CDialog& owner);
};
// Lets gtest print a parameter by its name.
void PrintTo(const InnerLoop& l, std::ostream* out) { *out << l.name; }

// Four kinds of inner loop: a popup menu, a message box, a nested modal dialog, and the move loop
// that SC_MOVE starts.
const InnerLoop kInnerLoops[] = {
    {"Menu", [](CDialog& owner) { platform::user::ChooseMenuItem(owner.m_hWnd, {{MF_STRING, 1, "&Item"}}, POINT{10, 10}); }},
    {"MessageBox", [](CDialog& owner) { owner.MessageBox("text", "caption", MB_YESNO); }},
    {"Dialog",
     [](CDialog& owner) {
         CDialog inner(901u, &owner);
         inner.DoModal();
     }},
    {"WindowMove", [](CDialog& owner) { owner.SendMessage(WM_SYSCOMMAND, SC_MOVE, 0); }},
};

class AQuitInAnInnerLoop : public DialogTest, public ::testing::WithParamInterface<InnerLoop> {};

// -1 shows that the quit, not the timer, ended the dialog; the WM_QUIT with code 4 must still be
// waiting afterwards for the thread's own loop.
TEST_P(AQuitInAnInnerLoop, EndsItAndEveryLoopAroundIt)
{
    DialogWithAnInnerLoop outer(GetParam().run);
    EXPECT_EQ(outer.DoModal(), -1) << "the dialog's loop ended at the quit, not given up on";
    EXPECT_TRUE(outer.innerEnded);
    MSG quit;
    ASSERT_TRUE(PeekMessage(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit reaches the thread's own loop";
    EXPECT_EQ(quit.wParam, 4u);
}

INSTANTIATE_TEST_SUITE_P(EachLoop, AQuitInAnInnerLoop, ::testing::ValuesIn(kInnerLoops),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- the window a modal dialog disables ----

// Ends itself as soon as its loop runs.
class AnsweredDialog : public CDialog {
public:
    explicit AnsweredDialog(CWnd* owner) : CDialog(901u, owner) {}
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        // Posted rather than handled at once, so the cancel arrives through the dialog's running
        // loop.
        PostMessage(WM_COMMAND, IDCANCEL);
        return TRUE;
    }
};

struct Modal {
    const char* name;
    void (*run)(CWnd* named);
};
const Modal kModals[] = {
    {"Dialog", [](CWnd* named) { AnsweredDialog(named).DoModal(); }},
    {"MessageBox", [](CWnd* named) { MessageBox(named ? named->m_hWnd : nullptr, "text", "caption", MB_OK); }},
};

struct Owner {
    const char* name;
    bool named;           // the caller names the main window
    bool programActive;   // another of its windows is active; else another program has the keyboard
    bool mainDisabled;    // else the active window
};
// The last flag picks which window is expected to be disabled: the main window when it is named or
// another program has the keyboard, otherwise the active window.
const Owner kOwners[] = {
    {"TheWindowNamed", true, true, true},
    {"TheActiveWindow", false, true, false},
    {"TheMainWindowWhileAnotherProgramHasTheKeyboard", false, false, true},
};

// Counts the WM_ENABLE messages whose wParam is FALSE, that is, how many times the window was
// disabled.
int TimesDisabled(const RecordingWnd& w)
{
    return static_cast<int>(std::count_if(w.log.begin(), w.log.end(), [](const Logged& l) { return l.message == WM_ENABLE && !l.wParam; }));
}

class ModalOwnerTest : public DialogTest, public ::testing::WithParamInterface<std::tuple<Modal, Owner>> {};

TEST_P(ModalOwnerTest, IsDisabledWhileItRuns)
{
    const auto& [modal, owner] = GetParam();
    CWinApp app;
    RecordingWnd main, other;
    ASSERT_TRUE(main.CreateTop(0, 0, 400, 300));
    ASSERT_TRUE(other.CreateTop(500, 0, 200, 200));
    app.m_pMainWnd = &main;
    other.SetActiveWindow();
    // Simulates the program losing the keyboard to another program while its other window is still
    // the active one.
    if (!owner.programActive) platform::user::window_manager::Deactivated();
    modal.run(owner.named ? &main : nullptr);
    // Exactly one of the two windows is disabled during the modal loop, and both must be enabled
    // again after it.
    EXPECT_EQ(TimesDisabled(main), owner.mainDisabled ? 1 : 0);
    EXPECT_EQ(TimesDisabled(other), owner.mainDisabled ? 0 : 1);
    EXPECT_TRUE(main.IsWindowEnabled());
    EXPECT_TRUE(other.IsWindowEnabled());
    app.m_pMainWnd = nullptr;
}

INSTANTIATE_TEST_SUITE_P(Owners, ModalOwnerTest, ::testing::Combine(::testing::ValuesIn(kModals), ::testing::ValuesIn(kOwners)),
                         [](const auto& info) { return std::string(std::get<0>(info.param).name) + std::get<1>(info.param).name; });

// Maximises itself during initialisation and checks IsZoomed only once the modal loop runs; the
// test expects the loop's own showing of the dialog to keep that state.
class MaximisedDialog : public CDialog {
public:
    MaximisedDialog() : CDialog(900u) {}
    bool zoomedInLoop = false;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        ShowWindow(SW_SHOWMAXIMIZED);
        PostMessage(kStartInner);
        return TRUE;
    }
    LRESULT OnStarted(WPARAM, LPARAM)
    {
        zoomedInLoop = IsZoomed() != FALSE;
        EndDialog(IDOK);
        return 0;
    }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MaximisedDialog, CDialog)
ON_MESSAGE(kStartInner, &MaximisedDialog::OnStarted)
END_MESSAGE_MAP()

TEST_F(DialogTest, VisibleTemplateKeepsTheStateItsInitialisationShowed)
{
    MaximisedDialog d;
    EXPECT_EQ(d.DoModal(), IDOK);
    EXPECT_TRUE(d.zoomedInLoop);
}

// Takes focus, queues an Escape press and release and then a WM_CLOSE, and counts how many times
// OnCancel runs.
class EscapeDialog : public CDialog {
public:
    EscapeDialog() : CDialog(901u) {}
    bool swallowEscape = false;
    int cancels = 0;
    BOOL OnInitDialog() override
    {
        CDialog::OnInitDialog();
        SetFocus();
        input::Key(VK_ESCAPE, true);
        input::Key(VK_ESCAPE, false);
        PostMessage(WM_CLOSE);
        return TRUE;
    }
    BOOL PreTranslateMessage(MSG* msg) override
    {
        // Returning TRUE drops the Escape key-down before the dialog can handle it, so only the
        // queued WM_CLOSE is left to cancel.
        if (swallowEscape && msg->message == WM_KEYDOWN && msg->wParam == VK_ESCAPE) return TRUE;
        return CDialog::PreTranslateMessage(msg);
    }
    void OnCancel() override
    {
        ++cancels;
        CDialog::OnCancel();
    }
};

TEST_F(DialogTest, EscapeCancelsUnlessPreTranslateMessageTakesIt)
{
    EscapeDialog plain;
    EXPECT_EQ(plain.DoModal(), IDCANCEL);
    EXPECT_EQ(plain.cancels, 1);  // Escape ended the loop; the later WM_CLOSE found no window

    EscapeDialog swallowing;
    swallowing.swallowEscape = true;
    EXPECT_EQ(swallowing.DoModal(), IDCANCEL);  // ended by WM_CLOSE instead
    EXPECT_EQ(swallowing.cancels, 1);
}

// The program's start-up: the main window is a dialog on the stack of InitInstance, run modally,
// and InitInstance returns FALSE. The application must not reach the dialog once it is gone.
class StackMainWindowApp : public CWinApp {
public:
    bool mainWindowSetWhileShown = false;
    BOOL InitInstance() override
    {
        EscapeDialog main;
        m_pMainWnd = &main;
        main.DoModal();
        // Checked after DoModal returns: by then the destroyed dialog must have cleared
        // m_pMainWnd.
        mainWindowSetWhileShown = m_pMainWnd == &main;
        return FALSE;
    }
};

TEST_F(DialogTest, MainWindowIsForgottenWhenItIsDestroyed)
{
    StackMainWindowApp app;
    ASSERT_EQ(AfxGetApp(), &app);
    // InitInstance returns FALSE, and the test expects AfxWinMain to end with 0.
    EXPECT_EQ(AfxWinMain(), 0);
    EXPECT_FALSE(app.mainWindowSetWhileShown);  // DoModal destroyed the window at its end
    EXPECT_EQ(app.m_pMainWnd, nullptr);
    EXPECT_EQ(AfxGetMainWnd(), nullptr);

    // The same clearing is expected for an ordinary top-level window destroyed while it is the
    // main window.
    RecordingWnd top;
    ASSERT_TRUE(top.CreateTop(0, 0, 50, 50));
    app.m_pMainWnd = &top;
    top.DestroyWindow();
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

// Writes to its file until a write fails, and keeps the reason.
class WritingPastTheLimitApp : public CWinApp {
public:
    explicit WritingPastTheLimitApp(std::string path) : m_path(std::move(path)) {}
    int writeError = 0;
    BOOL InitInstance() override
    {
        const int fd = open(m_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const char block[4096] = {};
        // At most sixteen 4096-byte writes, stopping at the first failure and keeping its errno;
        // with the limit of 3 * 4096 bytes set below, the fourth write goes past it.
        for (int i = 0; i < 16 && writeError == 0; ++i)
            if (write(fd, block, sizeof block) < 0) writeError = errno;
        close(fd);
        // The file is removed once the writes are done, so nothing is left in the temporary
        // directory.
        unlink(m_path.c_str());
        return FALSE;
    }

private:
    std::string m_path;
};

// The program's start takes the process's file-size limit for a full disk: the write past it
// fails, and the program goes on to its end. The signal's disposition is the process's for good,
// so the case runs in a child process.
TEST(ProgramStart, AWritePastTheFileSizeLimitFailsInsteadOfEndingTheProgram)
{
    // The threadsafe style runs the child as a fresh process instead of a fork of this one.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The process id in the name keeps separate runs on separate files.
    const std::string path = testing::TempDir() + "past-the-limit-" + std::to_string(getpid());
    // The child restores SIGXFSZ's default disposition, so only the program's start-up can keep
    // the signal from ending it, and lowers the soft file-size limit to 12288 bytes; it exits with
    // 0 only if the failed write reported EFBIG.
    EXPECT_EXIT(
        {
            std::signal(SIGXFSZ, SIG_DFL);
            rlimit limit{};
            getrlimit(RLIMIT_FSIZE, &limit);
            limit.rlim_cur = 3 * 4096;
            setrlimit(RLIMIT_FSIZE, &limit);
            WritingPastTheLimitApp app(path);
            AfxWinMain();
            std::_Exit(app.writeError == EFBIG ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A CDialog that never created a window still clears m_pMainWnd when the object is destroyed at
// the end of the block.
TEST_F(DialogTest, MainWindowObjectThatNeverHadAWindowIsForgottenToo)
{
    CWinApp app;
    {
        CDialog neverShown(4242u);
        app.m_pMainWnd = &neverShown;
    }
    EXPECT_EQ(app.m_pMainWnd, nullptr);
}

}  // namespace

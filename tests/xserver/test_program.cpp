// The program itself on a real X server, run as a user runs it: it starts maximised with the
// camera's live image and hands the desktop its icon, a click on a mode button and on the
// language button acts, Snap and Rec leave their files and thumbnails, a hot region sounds the
// alarm, a disk that fills during Rec ends the recording with a whole file, Alt+Space shows the
// system menu whose About item opens the About box, and its close button ends it with exit
// status 0 and the settings saved. Under a window manager, beside another program: brought back
// by the desktop after its minimise button it is maximised and minimises again, and its system
// menu closes when the user turns to the other program or the desktop; a curve window and the
// About box stay above the main window and go with it, and after the other program had the
// keyboard, R acts at once. With the default camera setting and the camera at the USB interface,
// isochronous or bulk: the bench scene live, Snap and Rec files that read back as the scene's, an
// unplug's notice, the image back after a replug.
#include <gtest/gtest.h>

#include <X11/keysym.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>

#include "acquisition/CVideoFile.h"
#include "acquisition/IrFrame.h"
#include "acquisition/ZelColorMap.h"
#include "acquisition/irfile.h"
#include "emulator/src/emulator.h"
#include "platform/kernel/thread.h"
#include "tests/support/AviFacts.h"
#include "tests/support/ProgramProcess.h"
#include "tests/xserver/ScreenTestSupport.h"
#include "tests/xserver/XServer.h"

namespace xserver_test {
namespace {

using namespace std::chrono_literals;

constexpr int kTolerance = 8;
// The main window's own colours: the line under the title and the buttons' default border.
const std::uint32_t kTitleLine = Rgb(0, 174, 254);
const std::uint32_t kButtonBorder = Rgb(0, 174, 254);
// The thermal display's own colour, where it draws nothing: around the image or the 3D surface.
const std::uint32_t kDisplayGround = Rgb(0, 16, 27);
// Over the status light on the 1920 x 1080 screen.
constexpr POINT kRestingPointer{960, 60};

class ProgramOnXServer : public ::testing::Test {
protected:
    // The program may be started under a file-size limit (0: none).
    explicit ProgramOnXServer(std::uint64_t fileSizeLimit = 0) { m_program.LimitFileSize(fileSizeLimit); }
    void SetUp() override
    {
        const std::string display = XServer::NamedDisplay();
        if (display.empty()) GTEST_SKIP() << "no X server named in VANTREL_XSERVER_DISPLAY: scripts/test starts one";
        std::string reason;
        ASSERT_TRUE(m_x.Open(display, &reason)) << reason;
        // A test before may have left the pointer over a button: each program starts with it over
        // the status light, where nothing shows a hover.
        m_x.MovePointer(kRestingPointer);
        std::map<std::string, std::string> environment = Environment();
        environment["DISPLAY"] = display;
        ASSERT_TRUE(m_program.Start(environment));
        m_pid = m_program.Pid();
        m_screen = m_x.Grab(RECT{0, 0, 1, 1});
    }
    // What the program is started with beside the display (an empty value removes a variable).
    virtual std::map<std::string, std::string> Environment() const
    {
        // Its sound goes to a file, which appears when a sound starts.
        return {{"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "disk"}, {"SDL_DISKAUDIOFILE", SoundFile().string()}};
    }
    void TearDown() override
    {
        if (HasFailure() && m_screen.width > 1)
            platform::user::WritePictureToPng(m_screen, ArtefactPath("xserver-program-screen.png"));
        // The next test's program must not find this one's windows on the display.
        if (m_pid <= 0) return;
        m_program.Kill();
        std::string left;
        EXPECT_TRUE(m_x.NoWindowLeft(m_pid, &left)) << "windows left on the display: " << left;
    }

    // Waits, reading the screen back, until the condition holds of it.
    bool WaitForScreen(const std::function<bool(const Picture&)>& condition)
    {
        const auto deadline = Clock::now() + 30s;
        for (;;) {
            m_screen = m_x.Grab(RECT{0, 0, m_width, m_height});
            if (condition(m_screen)) return true;
            if (Clock::now() > deadline) return false;
            Sleep(50);
        }
    }
    // Waits, reading that part of the screen back, until the condition holds of it.
    bool WaitForPicture(const RECT& screen, Picture* shown, const std::function<bool(const Picture&)>& condition)
    {
        const auto deadline = Clock::now() + 30s;
        for (;;) {
            *shown = m_x.Grab(screen);
            if (condition(*shown)) return true;
            if (Clock::now() > deadline) return false;
            Sleep(50);
        }
    }
    bool Near(const Picture& p, int x, int y, std::uint32_t colour) const
    {
        return Inside(p, POINT{x, y}) && ColourDistance(p.at(x, y), colour) <= kTolerance;
    }
    // The maximised window on the whole screen: its title line across, its gradient at both ends.
    bool MaximisedWindowShown(const Picture& p) const
    {
        return Near(p, 0, 130, kTitleLine) && Near(p, m_width / 2, 130, kTitleLine) &&
               Near(p, m_width - 1, 130, kTitleLine) && Near(p, 2, m_height - 3, Rgb(0, 12, 21)) &&
               Near(p, m_width - 3, m_height - 3, Rgb(1, 23, 50));
    }
    // The thermal display shows the bench scene: its warm components are bright.
    bool LiveImageShown(const Picture& p) const
    {
        return DistinctColours(p, m_display, [](std::uint32_t c) { return ((c >> 16) & 0xFF) > 150 || ((c >> 8) & 0xFF) > 150; }) > 0;
    }
    bool Started()
    {
        return WaitForScreen([&](const Picture& p) { return MaximisedWindowShown(p) && LiveImageShown(p); });
    }
    // Waits until a shown window is one the condition holds of.
    std::optional<ShownWindow> WaitForWindow(const std::function<bool(const ShownWindow&)>& condition)
    {
        const auto deadline = Clock::now() + 30s;
        for (;;) {
            for (const ShownWindow& w : m_x.Windows())
                if (condition(w)) return w;
            if (Clock::now() > deadline) return std::nullopt;
            Sleep(50);
        }
    }
    // Waits until no shown window is one the condition holds of.
    bool WaitUntilGone(const std::function<bool(const ShownWindow&)>& condition)
    {
        const auto deadline = Clock::now() + 30s;
        for (;;) {
            const auto windows = m_x.Windows();
            if (std::none_of(windows.begin(), windows.end(), condition)) return true;
            if (Clock::now() > deadline) return false;
            Sleep(50);
        }
    }
    // Waits until the main window has the keyboard back, as it must once a menu or dialog is gone,
    // before the test types to it.
    bool WaitForKeyboard()
    {
        const auto deadline = Clock::now() + 30s;
        for (;;) {
            const unsigned long focus = m_x.Focus();
            for (const ShownWindow& w : m_x.Windows())
                if (w.title == "Vantrel" && w.id == focus) return true;
            if (Clock::now() > deadline) return false;
            Sleep(50);
        }
    }
    // The shown windows, for a failure's message.
    std::string Shown()
    {
        std::string text;
        for (const ShownWindow& w : m_x.Windows())
            text += "\n\"" + w.title + "\" at " + std::to_string(w.screen.left) + "," + std::to_string(w.screen.top) + " " +
                    std::to_string(w.screen.right - w.screen.left) + "x" + std::to_string(w.screen.bottom - w.screen.top);
        return text;
    }
    static bool IsAbout(const ShownWindow& w) { return w.title == "关于 Pelmor IR"; }
    // The system menu: a small window at the main window's top-left corner.
    static bool IsMenu(const ShownWindow& w)
    {
        return w.screen.left == 0 && w.screen.top == 0 && w.screen.right < 600 && w.screen.bottom < 600;
    }
    // The number of pixels in which the region differs between two pictures.
    static long Changed(const Picture& a, const Picture& b, const RECT& region)
    {
        return static_cast<long>((1.0 - MatchingShare(a, b, region, kTolerance)) * (region.right - region.left) *
                                 (region.bottom - region.top));
    }

    std::filesystem::path SoundFile() const { return m_program.Dir() / "sound.raw"; }

    // Ends the program as a session does at logout: it exits with status 0, its settings saved.
    void EndAsAtLogout()
    {
        ASSERT_EQ(kill(m_program.Pid(), SIGTERM), 0);
        const int status = m_program.Ended();
        ASSERT_TRUE(WIFEXITED(status)) << (WIFSIGNALED(status) ? "ended by signal " + std::to_string(WTERMSIG(status)) : "");
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_NE(m_program.RegistryText().find("g_Language="), std::string::npos) << m_program.RegistryText();
    }

    XServer m_x;
    app_test::ProgramProcess m_program{"xserver-program"};
    pid_t m_pid = -1;
    Picture m_screen;
    const int m_width = 1920;
    const int m_height = 1080;
    // The thermal display, on the maximised window.
    const RECT m_display{125, 150, m_width - 510, m_height};
};

TEST_F(ProgramOnXServer, StartsMaximisedWithTheLiveImageAndHandsTheDesktopItsIcon)
{
    ASSERT_TRUE(Started());
    const auto main = WaitForWindow([](const ShownWindow& w) { return w.title == "Vantrel"; });
    ASSERT_TRUE(main.has_value());
    const Picture icon = m_x.Icon(main->id);
    EXPECT_EQ(icon.width, 32);
    EXPECT_EQ(icon.height, 32);
    EXPECT_GT(DistinctColours(icon, RECT{0, 0, icon.width, icon.height}, [](std::uint32_t c) { return (c >> 24) == 0xFF; }), 3u)
        << "an opaque picture of its own";
}

// The lowest row across a popup list in one colour other than the list's own: its last separator;
// -1 for none.
int SeparatorRow(const Picture& list)
{
    const std::uint32_t ground = list.at(3, 3);
    for (int y = list.height - 4; y > 2; --y)
        if (DistinctColours(list, RECT{4, y, list.width - 4, y + 1}) == 1 && ColourDistance(list.at(4, y), ground) > 20)
            return y;
    return -1;
}

// The About box's parts, where its template puts them (the icon at 14 x 14, the lines at 42 x 14
// and 42 x 26, OK at 113 x 41 dialog units: 7/4 and 15/8 pixels a unit, inside a border).
const RECT kAboutIcon{25, 27, 57, 59};
const RECT kAboutLines[] = {{74, 27, 274, 42}, {74, 49, 274, 64}};
const RECT kAboutOk{198, 77, 285, 103};

bool Dark(std::uint32_t c) { return ((c >> 8) & 0xFF) < 100; }
bool AboutIconShown(const Picture& p) { return DistinctColours(p, kAboutIcon) > 8; }
bool AboutLineShown(const Picture& p, int line) { return DistinctColours(p, kAboutLines[line], Dark) > 3; }
bool AboutOkShown(const Picture& p)
{
    return Inside(p, kAboutOk) && (p.at(kAboutOk.left, kAboutOk.top) & 0xFFFFFFu) == 0 &&
           DistinctColours(p, RECT{kAboutOk.left + 2, kAboutOk.top + 2, kAboutOk.right - 2, kAboutOk.bottom - 2}, Dark) > 3;
}

TEST_F(ProgramOnXServer, AltSpaceShowsTheSystemMenuThatEscClosesAndWhoseAboutItemOpensTheAboutBoxThatOkAndEnterClose)
{
    if (m_x.HasWindowManager()) GTEST_SKIP() << "needs a bare server: a window manager takes Alt+Space for a menu of its own";
    ASSERT_TRUE(Started());
    m_x.KeyWith(XK_Alt_L, XK_space);
    const auto menu = WaitForWindow(IsMenu);
    ASSERT_TRUE(menu.has_value()) << "no menu at the window's corner:" << Shown();
    Picture list;
    EXPECT_TRUE(WaitForPicture(menu->screen, &list, [](const Picture& p) {
        return DistinctColours(p, RECT{2, 2, p.width - 2, p.height - 2}) > 4 && SeparatorRow(p) > p.height / 2;
    })) << "a list of texts with a separator in its lower part, before the About item";
    platform::user::WritePictureToPng(list, ArtefactPath("xserver-system-menu.png"));

    // Esc closes it, and the keyboard still reaches the window: the menu opens again, and its
    // letter A opens the About box; OK closes that.
    m_x.Key(XK_Escape);
    EXPECT_TRUE(WaitUntilGone(IsMenu)) << "Esc left the menu open";
    ASSERT_TRUE(WaitForKeyboard()) << "the keyboard did not come back after Esc";
    m_x.KeyWith(XK_Alt_L, XK_space);
    ASSERT_TRUE(WaitForWindow(IsMenu).has_value()) << "no menu after Esc:" << Shown();
    m_x.Key(XK_a);
    const auto about = WaitForWindow(IsAbout);
    ASSERT_TRUE(about.has_value()) << "no About box:" << Shown();
    EXPECT_TRUE(WaitUntilGone(IsMenu)) << "the menu stayed open";
    const RECT box = about->screen;
    EXPECT_EQ(box.right - box.left, 299);
    EXPECT_EQ(box.bottom - box.top, 118);
    Picture shown;
    WaitForPicture(box, &shown, [](const Picture& p) {
        return AboutIconShown(p) && AboutLineShown(p, 0) && AboutLineShown(p, 1) && AboutOkShown(p);
    });
    platform::user::WritePictureToPng(shown, ArtefactPath("xserver-about.png"));
    EXPECT_TRUE(AboutIconShown(shown)) << "the icon";
    EXPECT_TRUE(AboutLineShown(shown, 0)) << "the first line";
    EXPECT_TRUE(AboutLineShown(shown, 1)) << "the second line";
    EXPECT_TRUE(AboutOkShown(shown)) << "the OK button";
    m_x.Click(POINT{box.left + (kAboutOk.left + kAboutOk.right) / 2, box.top + (kAboutOk.top + kAboutOk.bottom) / 2});
    EXPECT_TRUE(WaitUntilGone(IsAbout)) << "OK left the About box open";
    ASSERT_TRUE(WaitForKeyboard()) << "the keyboard did not come back after the About box";

    // A click on the About item opens it again; Enter closes it.
    m_x.KeyWith(XK_Alt_L, XK_space);
    const auto again = WaitForWindow(IsMenu);
    ASSERT_TRUE(again.has_value()) << "no menu the second time:" << Shown();
    EXPECT_TRUE(WaitForPicture(again->screen, &list, [](const Picture& p) { return SeparatorRow(p) > 0; }));
    m_x.Click(POINT{again->screen.left + 40, again->screen.bottom - 10});
    ASSERT_TRUE(WaitForWindow(IsAbout).has_value()) << "a click on the About item opened nothing";
    m_x.Key(XK_Return);
    EXPECT_TRUE(WaitUntilGone(IsAbout)) << "Enter left the About box open";
    EXPECT_TRUE(WaitForScreen([&](const Picture& p) { return MaximisedWindowShown(p) && LiveImageShown(p); }));
}

// A logout while the About box is open: the program ends all the same, with status 0, and saves
// the settings as they stand (the language just switched to English). The box is reached as on
// any desktop (a window manager keeps Alt+Space for itself): the window restored by its own
// button, the system menu by a right-click on its body, and the menu's letter A.
TEST_F(ProgramOnXServer, ATerminationSignalWhileTheAboutBoxIsOpenEndsItSavingTheSettings)
{
    ASSERT_TRUE(Started());
    const RECT language{m_width - 300, 10, m_width - 205, 35};
    const Picture chinese = m_screen;
    m_x.Click(POINT{m_width - 252, 22});
    ASSERT_TRUE(WaitForScreen([&](const Picture& p) { return Changed(chinese, p, language) > 20; }));
    m_x.Click(POINT{m_width - 56, 15});
    const auto restored = WaitForWindow([&](const ShownWindow& w) { return w.title == "Vantrel" && w.screen.right - w.screen.left < m_width; });
    ASSERT_TRUE(restored.has_value()) << "not restored:" << Shown();
    m_x.Click(POINT{restored->screen.left + 10, restored->screen.top + 140}, 3);
    ASSERT_TRUE(WaitForWindow([&](const ShownWindow& w) {
                    return w.id != restored->id && w.screen.right - w.screen.left < 300 && w.screen.bottom - w.screen.top < 300;
                }).has_value())
        << "no menu:" << Shown();
    // The letter goes where the keyboard is: on a loaded machine a window manager may still be
    // handing it to the program after the click (a bare server sends keys under the pointer).
    if (std::getenv("VANTREL_XSERVER_UNDER_WM"))
        ASSERT_TRUE(WaitForKeyboard()) << "the program never had the keyboard";
    m_x.Key(XK_a);
    ASSERT_TRUE(WaitForWindow(IsAbout).has_value()) << "no About box:" << Shown();
    EndAsAtLogout();
    EXPECT_NE(m_program.RegistryText().find("g_Language=dword:1"), std::string::npos) << m_program.RegistryText();
}

TEST_F(ProgramOnXServer, ModeAndLanguageButtonsActAndTheCloseButtonEndsItSavingTheSettings)
{
    ASSERT_TRUE(Started());
    // Thermal field: the grid button appears beside the display, the tool buttons go.
    const POINT gridBorder{m_width - 509, static_cast<int>((m_height - 150) * 0.2 + 150) + 125};
    const POINT pointToolBorder{m_width - 264, m_height - 185};
    ASSERT_TRUE(WaitForScreen([&](const Picture& p) { return Near(p, pointToolBorder.x, pointToolBorder.y, kButtonBorder); }));
    ASSERT_FALSE(Near(m_screen, gridBorder.x, gridBorder.y, kButtonBorder));
    m_x.Click(POINT{m_width - 265 + 125 + 57, m_height - 310 + 20});
    EXPECT_TRUE(WaitForScreen([&](const Picture& p) {
        return Near(p, gridBorder.x, gridBorder.y, kButtonBorder) && !Near(p, pointToolBorder.x, pointToolBorder.y, kButtonBorder);
    }));

    // The language button: its caption turns to English.
    const RECT language{m_width - 300, 10, m_width - 205, 35};
    const Picture chinese = m_screen;
    m_x.Click(POINT{m_width - 252, 22});
    EXPECT_TRUE(WaitForScreen([&](const Picture& p) { return Changed(chinese, p, language) > 20; }));

    // The close button ends the program, which saves its settings on the way out.
    m_x.Click(POINT{m_width - 16, 15});
    const int status = m_program.Ended();
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_NE(m_program.RegistryText().find("g_Language=dword:1"), std::string::npos) << m_program.RegistryText();
}

constexpr std::uint32_t kFrameBytes = 256 * 192 * 2;

// The files of the program's data folder with this extension.
std::vector<std::filesystem::path> SavedFiles(const app_test::ProgramProcess& program, const std::string& extension)
{
    std::vector<std::filesystem::path> files;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(program.Dir() / "data", ec))
        if (entry.path().extension() == extension) files.push_back(entry.path());
    return files;
}

TEST_F(ProgramOnXServer, SnapAndRecByClicksLeaveTheirFilesAndThumbnails)
{
    ASSERT_TRUE(Started());
    // Where the first item's thumbnail shows, in whichever list is shown.
    const RECT thumbnail{m_width - 262, 153, m_width - 205, 195};
    const auto thumbnailShown = [&](const Picture& p) {
        return DistinctColours(p, thumbnail, [](std::uint32_t c) { return ((c >> 16) & 0xFF) > 60 || ((c >> 8) & 0xFF) > 60; }) > 20;
    };
    ASSERT_FALSE(thumbnailShown(m_screen)) << "the data folder starts empty";

    m_x.Click(POINT{m_width - 295, 345 + 2 * 55 + 22});  // Snap
    EXPECT_TRUE(app_test::ProgramProcess::WaitFor([&] { return SavedFiles(m_program, ".ir").size() == 1; }))
        << "no snapshot";
    EXPECT_TRUE(WaitForScreen(thumbnailShown)) << "no thumbnail of the snapshot";

    m_x.Click(POINT{m_width - 295, 345 + 3 * 55 + 22});  // Rec
    m_x.Click(POINT{m_width - 295, 150 + 55 + 25});      // the video list, empty so far
    EXPECT_TRUE(WaitForScreen([&](const Picture& p) { return !thumbnailShown(p); }));
    // A second of frames of 256 x 192 samples, however long a loaded machine takes to record it.
    constexpr std::uintmax_t kSecondOfFrames = 25u * kFrameBytes;
    const auto recorded = [&] {
        const auto recordings = SavedFiles(m_program, ".avi");
        std::error_code ec;
        return recordings.size() == 1 && std::filesystem::file_size(recordings[0], ec) > kSecondOfFrames;
    };
    EXPECT_TRUE(app_test::ProgramProcess::WaitFor(recorded)) << "no recording";
    m_x.Click(POINT{m_width - 295, 345 + 3 * 55 + 22});  // Rec released
    // The recording is finished: its file is whole, then listed.
    const auto finished = [&] {
        const auto recordings = SavedFiles(m_program, ".avi");
        return recordings.size() == 1 && avi_test::ReadAviFacts(recordings[0].string(), kFrameBytes).riffSpansTheFile;
    };
    EXPECT_TRUE(app_test::ProgramProcess::WaitFor(finished)) << "the recording was not finished";
    EXPECT_TRUE(WaitForScreen(thumbnailShown)) << "no thumbnail of the recording";
    const auto recordings = SavedFiles(m_program, ".avi");
    ASSERT_EQ(recordings.size(), 1u);
    EXPECT_GT(std::filesystem::file_size(recordings[0]), kSecondOfFrames);
}

// ROI Check's rectangle takes in a component warmer than the alarm threshold: the alarm sounds.
TEST_F(ProgramOnXServer, AHotRegionSoundsTheAlarm)
{
    ASSERT_TRUE(Started());
    EXPECT_FALSE(std::filesystem::exists(SoundFile())) << "no region, no sound";
    m_x.Click(POINT{m_width - 265 + 125 + 57, m_height - 310 + 45 + 20});
    EXPECT_TRUE(app_test::ProgramProcess::WaitFor([&] {
        std::error_code ec;
        return std::filesystem::file_size(SoundFile(), ec) > 0 && !ec;
    }));
}

// Whether the process takes SIGTERM itself (its handler is installed, as the program's start
// does before it makes its window), as the kernel reports it.
bool TakesSigterm(pid_t pid)
{
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("SigCgt:", 0) == 0) return (std::stoull(line.substr(7), nullptr, 16) >> (SIGTERM - 1)) & 1;
    return false;
}

// A logout while the program starts, before its window is made or shown: it ends as its close
// button ends it, with status 0 and its settings saved.
TEST_F(ProgramOnXServer, ATerminationSignalAsItStartsEndsItAsTheCloseButtonDoes)
{
    const auto deadline = Clock::now() + 30s;
    while (!TakesSigterm(m_program.Pid()) && Clock::now() < deadline) std::this_thread::sleep_for(1ms);
    ASSERT_TRUE(TakesSigterm(m_program.Pid())) << "the program never took the signal";
    EndAsAtLogout();
    EXPECT_TRUE(WaitUntilGone([](const ShownWindow& w) { return w.title == "Vantrel"; }));
}

// The program whose crash reports have nowhere to go ("./errlog" is a file): it says so in a
// message box as it starts, before its window shows.
class ProgramWithoutCrashReports : public ProgramOnXServer {
protected:
    void SetUp() override
    {
        std::ofstream(m_program.Dir() / "errlog") << "not a folder";
        ProgramOnXServer::SetUp();
    }
};

TEST_F(ProgramWithoutCrashReports, ATerminationSignalEndsItsMessageBoxAndTheProgramSavingTheSettings)
{
    const auto box = WaitForWindow([](const ShownWindow& w) { return w.title.empty() && w.screen.right - w.screen.left < 600; });
    ASSERT_TRUE(box.has_value()) << "no message box:" << Shown();
    Picture shown;
    EXPECT_TRUE(WaitForPicture(box->screen, &shown, [](const Picture& p) { return DistinctColours(p, RECT{12, 12, 60, 28}) > 2; }))
        << "its text";
    platform::user::WritePictureToPng(shown, ArtefactPath("xserver-errlog-message-box.png"));
    EndAsAtLogout();
}

// The program on a disk that fills after some ten frames of a recording.
class ProgramOnAFullDisk : public ProgramOnXServer {
protected:
    ProgramOnAFullDisk() : ProgramOnXServer(10 * kFrameBytes + kFrameBytes / 2) {}
};

TEST_F(ProgramOnAFullDisk, RecEndsWithAWholeFileAndTheProgramLivesOn)
{
    ASSERT_TRUE(Started());
    const POINT rec{m_width - 295, 345 + 3 * 55 + 22};
    const RECT recButton{rec.x - 20, rec.y - 10, rec.x + 20, rec.y + 10};
    // The released button as it looks once painted: its caption shows.
    ASSERT_TRUE(WaitForScreen([&](const Picture& p) {
        return DistinctColours(p, recButton, [](std::uint32_t c) { return ColourDistance(c, Rgb(255, 255, 255)) < 60; }) > 0;
    }));
    const Picture released = m_x.Grab(recButton);
    m_x.Click(rec);
    m_x.MovePointer(kRestingPointer);
    // The program finishes the file itself and releases Rec.
    std::filesystem::path recording;
    avi_test::AviFacts facts;
    const bool finished = app_test::ProgramProcess::WaitFor([&] {
        if (m_program.HasEnded()) return true;
        const auto files = SavedFiles(m_program, ".avi");
        if (files.size() != 1) return false;
        recording = files[0];
        facts = avi_test::ReadAviFacts(recording.string(), kFrameBytes);
        const Picture button = m_x.Grab(recButton);
        return facts.riffSpansTheFile && facts.totalFrames > 0 &&
               MatchingShare(released, button, RECT{0, 0, button.width, button.height}, kTolerance) > 0.99;
    });
    ASSERT_TRUE(finished) << "frames in the header: " << facts.totalFrames;
    ASSERT_FALSE(m_program.HasEnded()) << "the program ended during Rec: status " << m_program.Ended();
    EXPECT_EQ(facts.streamLength, facts.totalFrames);
    EXPECT_EQ(facts.indexEntries, facts.totalFrames);
    EXPECT_EQ(facts.wholeFramesIndexed, facts.totalFrames);
    const std::string n = std::to_string(facts.totalFrames);
    EXPECT_EQ(avi_test::ProbeFrames(recording.string()), "nb_frames=" + n + "\nnb_read_frames=" + n + "\n");

    // It still runs, and ends as it always does, saving its settings.
    EndAsAtLogout();
}

// Thermal field: the 3D surface and the Rec button. A plain drag on the surface confines the
// cursor to the display; Ctrl+drag turns the surface and holds the capture.
class ThermalFieldOnXServer : public ProgramOnXServer {
protected:
    void EnterThermalField()
    {
        const POINT gridBorder{m_width - 509, static_cast<int>((m_height - 150) * 0.2 + 150) + 125};
        const Picture image = m_x.Grab(RECT{0, 0, m_width, m_height});
        m_x.Click(POINT{m_width - 265 + 125 + 57, m_height - 310 + 20});
        // The surface shows in place of the image, and then stays as it is: that is upright.
        ASSERT_TRUE(WaitForScreen([&](const Picture& p) {
            return Near(p, gridBorder.x, gridBorder.y, kButtonBorder) && CoveredAlike(p, image) < 0.9;
        }));
        m_upright = m_screen;
        ASSERT_TRUE(WaitForScreen([&](const Picture& p) {
            const bool still = Upright(p) > 0.99;
            m_upright = p;
            return still;
        }));
    }
    // The share of the display in which two pictures agree on whether something shows there (the
    // image, the surface or its axes) or only the display's own colour. Only where things lie
    // counts, which follows the view: their colours follow the colour window, which follows the
    // scene.
    double CoveredAlike(const Picture& a, const Picture& b) const
    {
        if (!Inside(a, m_display) || !Inside(b, m_display)) return 0.0;
        const auto covered = [](std::uint32_t c) { return ColourDistance(c, kDisplayGround) > kTolerance; };
        long alike = 0;
        for (int y = m_display.top; y < m_display.bottom; ++y)
            for (int x = m_display.left; x < m_display.right; ++x)
                alike += covered(a.at(x, y)) == covered(b.at(x, y)) ? 1 : 0;
        return static_cast<double>(alike) / ((m_display.right - m_display.left) * (m_display.bottom - m_display.top));
    }
    // The share of the display in which the surface covers what it covers upright.
    double Upright(const Picture& p) const { return CoveredAlike(p, m_upright); }
    // Ctrl and the left button held across the display: the surface turns.
    void Turn()
    {
        m_x.Hold(XK_Control_L, true);
        m_x.MovePointer(m_middle);
        m_x.LeftButton(true);
        for (int step = 1; step <= 10; ++step) m_x.MovePointer(POINT{m_middle.x + 20 * step, m_middle.y});
    }
    void LetGo()
    {
        m_x.LeftButton(false);
        m_x.Hold(XK_Control_L, false);
    }
    bool WaitUntilTurned() { return WaitForScreen([&](const Picture& p) { return Upright(p) < 0.9; }); }
    bool WaitUntilUpright() { return WaitForScreen([&](const Picture& p) { return Upright(p) > 0.95; }); }
    // A drag whose press and moves the program has taken, its button still held.
    bool DragTaken()
    {
        if (m_turns) {
            m_x.MovePointer(m_middle);  // the display takes the keyboard focus
            m_x.Key(XK_r);
            if (!WaitUntilUpright()) return false;
            Turn();
            return WaitUntilTurned();
        }
        Turn();
        if (!WaitUntilTurned()) return false;
        LetGo();
        m_x.MovePointer(m_middle);
        m_x.LeftButton(true);
        m_x.MovePointer(POINT{m_middle.x + 30, m_middle.y + 10});
        // The R key resets the view: taken, it shows that the press before it was taken too.
        m_x.Key(XK_r);
        return WaitUntilUpright();
    }
    // The user lets go and clicks Rec, moving the mouse there, while the program is stopped.
    void LetGoAndClickRecWhileStopped()
    {
        kill(m_program.Pid(), SIGSTOP);
        int status = 0;
        waitpid(m_program.Pid(), &status, WUNTRACED);
        LetGo();
        const POINT from = m_x.Pointer();
        MovePointerBy(m_rec.x - from.x, m_rec.y - from.y);
        m_x.LeftButton(true);
        m_x.LeftButton(false);
        kill(m_program.Pid(), SIGCONT);
    }
    bool RecShownOn(const Picture& p) const { return Near(p, m_width - 317, 345 + 3 * 55 + 3, Rgb(0, 197, 255)); }
    std::uintmax_t RecordedBytes() const
    {
        std::uintmax_t bytes = 0;
        for (const auto& file : SavedFiles(m_program, ".avi")) bytes += std::filesystem::file_size(file);
        return bytes;
    }
    // Whether the recordings grow, or stay as they are for a second, within the usual patience.
    bool RecordingRuns(bool runs) const
    {
        return app_test::ProgramProcess::WaitFor([&] {
            const std::uintmax_t before = RecordedBytes();
            Sleep(runs ? 100 : 1000);
            return (RecordedBytes() > before) == runs;
        });
    }

    // The pointer moved by an offset in steps, as a mouse moves it.
    void MovePointerBy(int dx, int dy)
    {
        const int steps = std::max(std::abs(dx), std::abs(dy)) / 20 + 1;
        for (int step = 1; step <= steps; ++step)
            m_x.MovePointerBy(dx * step / steps - dx * (step - 1) / steps, dy * step / steps - dy * (step - 1) / steps);
    }

    bool m_turns = false;
    const POINT m_middle{(125 + m_width - 510) / 2, (150 + m_height) / 2};
    const POINT m_rec{m_width - 295, 345 + 3 * 55 + 22};
    Picture m_upright;
};

TEST_F(ThermalFieldOnXServer, APlainDragOnTheSurfaceKeepsThePointerInsideTheDisplay)
{
    ASSERT_TRUE(Started());
    EnterThermalField();
    ASSERT_TRUE(DragTaken());
    MovePointerBy(m_width - m_middle.x, 0);
    EXPECT_TRUE(app_test::ProgramProcess::WaitFor([&] { return m_x.Pointer().x < m_display.right; })) << m_x.Pointer().x;
    m_x.LeftButton(false);
}

// Right after a drag on the surface, a click on Rec, while the program is too busy to take either.
struct DragOnTheSurface {
    const char* name;
    bool turns;
};

void PrintTo(const DragOnTheSurface& d, std::ostream* out) { *out << d.name; }

class RecRightAfterADrag : public ThermalFieldOnXServer, public ::testing::WithParamInterface<DragOnTheSurface> {
protected:
    void SetUp() override
    {
        ThermalFieldOnXServer::SetUp();
        m_turns = GetParam().turns;
    }
};

TEST_P(RecRightAfterADrag, ActsAndShowsWhetherARecordingRuns)
{
    ASSERT_TRUE(Started());
    EnterThermalField();
    for (int click = 0; click < 4; ++click) {
        ASSERT_TRUE(DragTaken()) << "click " << click << ": the drag never showed, upright " << Upright(m_screen);
        LetGoAndClickRecWhileStopped();
        const bool on = click % 2 == 0;
        ASSERT_TRUE(WaitForScreen([&](const Picture& p) { return RecShownOn(p) == on; })) << "click " << click;
        EXPECT_TRUE(RecordingRuns(on)) << "click " << click;
    }
    EXPECT_EQ(SavedFiles(m_program, ".avi").size(), 2u);
}

const DragOnTheSurface kDragsOnTheSurface[] = {
    {"Plain", false},
    {"Turning", true},
};

INSTANTIATE_TEST_SUITE_P(Program, RecRightAfterADrag, ::testing::ValuesIn(kDragsOnTheSurface),
                         [](const ::testing::TestParamInfo<DragOnTheSurface>& info) { return std::string(info.param.name); });

// The program's own window buttons, on the 1920 x 1080 screen.
constexpr POINT kMinimiseButton{1920 - 106 + 10, 15};
constexpr POINT kMaximiseButton{1920 - 66 + 10, 15};

bool IsMain(const ShownWindow& w) { return w.title == "Vantrel"; }

TEST_F(ProgramOnXServer, BroughtBackByTheDesktopAfterItsMinimiseButtonItIsMaximisedAndTheButtonMinimisesItAgain)
{
    if (!m_x.HasWindowManager()) GTEST_SKIP() << "needs a window manager, which minimises windows and brings them back";
    ASSERT_TRUE(Started());
    const auto main = WaitForWindow(IsMain);
    ASSERT_TRUE(main.has_value()) << Shown();
    m_x.Click(kMinimiseButton);
    ASSERT_TRUE(WaitUntilGone(IsMain)) << "the minimise button left the window shown:" << Shown();
    // As a task bar brings it back.
    m_x.Activate(main->id);
    ASSERT_TRUE(WaitForScreen([&](const Picture& p) { return MaximisedWindowShown(p) && LiveImageShown(p); }))
        << "not back maximised:" << Shown();
    m_x.Click(kMinimiseButton);
    EXPECT_TRUE(WaitUntilGone(IsMain)) << "the program took itself for minimised still:" << Shown();
    EndAsAtLogout();
}

// In Compare, a rectangle opens its curve window, which the desktop knows as the main window's
// and by its caption. A click on the main window (a tool button) leaves it above the main window,
// and it goes and comes back with the main window.
TEST_F(ProgramOnXServer, InCompareACurveWindowStaysAboveTheMainWindowAndGoesAndComesBackWithIt)
{
    if (!m_x.HasWindowManager()) GTEST_SKIP() << "needs a window manager: without one nothing restacks or minimises a window";
    ASSERT_TRUE(Started());
    const auto main = WaitForWindow(IsMain);
    ASSERT_TRUE(main.has_value()) << Shown();
    const POINT compare{m_width - 265 + 57, m_height - 310 + 45 + 20};
    const POINT rectangleTool{m_width - 86, m_height - 186};
    // Compare shows: the dashed line between the boards, in the middle of the image.
    const RECT middle{760, 240, 775, 990};
    m_x.Click(compare);
    ASSERT_TRUE(WaitForScreen([&](const Picture& p) {
        return DistinctColours(p, middle, [](std::uint32_t c) { return ColourDistance(c, Rgb(255, 255, 255)) < 60; }) > 0;
    })) << "Compare did not show";
    m_x.Click(rectangleTool);
    // A rectangle drawn at a hand's pace.
    m_x.MovePointer(POINT{380, 400});
    Sleep(50);
    m_x.LeftButton(true);
    for (int step = 1; step <= 10; ++step) {
        Sleep(20);
        m_x.MovePointer(POINT{380 + 10 * step, 400 + 10 * step});
    }
    m_x.LeftButton(false);
    const auto isCurve = [](const ShownWindow& w) { return w.title == "ROI #0"; };
    const auto curve = WaitForWindow(isCurve);
    ASSERT_TRUE(curve.has_value()) << "no curve window titled as its region:" << Shown();
    EXPECT_EQ(m_x.TransientFor(curve->id), main->id);

    // Above the main window: last in the stack, its grey title strip on the screen.
    const auto curveOnTop = [&] {
        const auto windows = m_x.Windows();
        const auto last = std::find_if(windows.rbegin(), windows.rend(), [&](const ShownWindow& w) { return IsMain(w) || isCurve(w); });
        return last != windows.rend() && isCurve(*last) && Near(m_x.Grab(last->screen), 100, 5, Rgb(0x60, 0x60, 0x60));
    };
    m_x.Click(rectangleTool);
    ASSERT_TRUE(app_test::ProgramProcess::WaitFor([&] { return m_x.Focus() == main->id; })) << "the click gave the main window no keyboard";
    Sleep(300);  // the window manager restacks as it gives the keyboard
    EXPECT_TRUE(curveOnTop()) << "the curve window went behind:" << Shown();

    m_x.Click(kMinimiseButton);
    EXPECT_TRUE(WaitUntilGone([&](const ShownWindow& w) { return IsMain(w) || isCurve(w); })) << "left shown:" << Shown();
    m_x.Activate(main->id);
    EXPECT_TRUE(WaitForWindow(isCurve).has_value()) << "the curve window did not come back:" << Shown();
    EXPECT_TRUE(app_test::ProgramProcess::WaitFor(curveOnTop)) << "the curve window came back behind:" << Shown();
    EndAsAtLogout();
}

// The About box of the restored main window, and the user turning to the main window behind it
// (a click on it, or the task bar after another program had the keyboard): the box stays above,
// takes the keyboard (Enter closes it), and the main window is its own again after.
TEST_F(ProgramOnXServer, TheAboutBoxStaysAboveTheMainWindowAndTakesTheActivationGivenToIt)
{
    if (!m_x.HasWindowManager()) GTEST_SKIP() << "needs a window manager: without one a click gives no window the keyboard";
    ASSERT_TRUE(Started());
    m_x.Click(kMaximiseButton);
    const auto restored = WaitForWindow([](const ShownWindow& w) { return IsMain(w) && w.screen.right - w.screen.left < 1500; });
    ASSERT_TRUE(restored.has_value()) << "not restored:" << Shown();
    ASSERT_TRUE(WaitForKeyboard()) << "the program never had the keyboard";
    m_x.Click(POINT{restored->screen.left + 330, restored->screen.top + 100}, 3);
    ASSERT_TRUE(WaitForWindow([&](const ShownWindow& w) { return !IsMain(w) && w.screen.right - w.screen.left < 300; }).has_value())
        << "no system menu:" << Shown();
    m_x.Key(XK_a);
    const auto about = WaitForWindow(IsAbout);
    ASSERT_TRUE(about.has_value()) << "no About box:" << Shown();
    const auto aboutHasTheKeyboardOnTop = [&] {
        const auto windows = m_x.Windows();
        return m_x.Focus() == about->id && !windows.empty() &&
               std::find_if(windows.rbegin(), windows.rend(), [](const ShownWindow& w) { return IsMain(w) || IsAbout(w); })->id == about->id;
    };
    const POINT awayFromTheBox{restored->screen.left + 60, restored->screen.bottom - 60};

    m_x.Click(awayFromTheBox);
    EXPECT_TRUE(app_test::ProgramProcess::WaitFor(aboutHasTheKeyboardOnTop)) << "after a click on the main window:" << Shown();

    const RECT otherPlace{restored->screen.right + 20, 100, restored->screen.right + 220, 300};
    const unsigned long other = m_x.OpenOtherProgramsWindow(otherPlace, "another program", true);
    ASSERT_TRUE(WaitForWindow([](const ShownWindow& w) { return w.title == "another program"; }).has_value()) << Shown();
    m_x.Activate(other);
    ASSERT_TRUE(app_test::ProgramProcess::WaitFor([&] { return m_x.Focus() == other; })) << "the other program never had the keyboard";
    m_x.Activate(restored->id);
    EXPECT_TRUE(app_test::ProgramProcess::WaitFor(aboutHasTheKeyboardOnTop)) << "after the task bar:" << Shown();

    m_x.Key(XK_Return);
    EXPECT_TRUE(WaitUntilGone(IsAbout)) << "Enter did not reach the About box";
    EXPECT_TRUE(WaitForKeyboard()) << "the keyboard did not come back to the main window";
    EndAsAtLogout();
}

// After another program had the keyboard, the user comes back to the main window and presses R
// at once, the mouse resting outside the image: the view, zoomed out, is reset.
struct ComingBack {
    const char* name;
    bool byAClick;  // else the desktop activates the window, as a task bar does
};

void PrintTo(const ComingBack& c, std::ostream* out) { *out << c.name; }

class ComingBackFromAnotherProgram : public ProgramOnXServer, public ::testing::WithParamInterface<ComingBack> {
protected:
    // The share of the display in which two pictures agree on where the image lies: pixels that
    // differ from the display's ground (its corner) by more than the tolerance.
    double ImageAlike(const Picture& a, const Picture& b) const
    {
        const RECT display{125, 150, m_width - 510, m_height};
        if (!Inside(a, display) || !Inside(b, display)) return 0.0;
        const auto covered = [&](const Picture& p, int x, int y) {
            return ColourDistance(p.at(x, y), p.at(display.left + 2, display.top + 2)) > kTolerance;
        };
        long alike = 0;
        for (int y = display.top; y < display.bottom; ++y)
            for (int x = display.left; x < display.right; ++x) alike += covered(a, x, y) == covered(b, x, y) ? 1 : 0;
        return static_cast<double>(alike) / ((display.right - display.left) * (display.bottom - display.top));
    }
};

TEST_P(ComingBackFromAnotherProgram, RResetsTheViewAtOnce)
{
    if (GetParam().byAClick && !m_x.HasWindowManager()) GTEST_SKIP() << "needs a window manager: without one a click gives no window the keyboard";
    ASSERT_TRUE(Started());
    const Picture start = m_screen;
    const auto main = WaitForWindow(IsMain);
    ASSERT_TRUE(main.has_value()) << Shown();
    ASSERT_TRUE(WaitForKeyboard()) << "the program never had the keyboard";
    // Over the image the display takes the keyboard focus; Ctrl+wheel zooms out.
    const POINT overTheImage{(125 + m_width - 510) / 2, (150 + m_height) / 2};
    m_x.MovePointer(overTheImage);
    m_x.Hold(XK_Control_L, true);
    for (int notch = 0; notch < 3; ++notch) m_x.Click(overTheImage, 4);
    m_x.Hold(XK_Control_L, false);
    ASSERT_TRUE(WaitForScreen([&](const Picture& p) { return ImageAlike(start, p) < 0.9; })) << "Ctrl+wheel did not zoom";
    m_x.MovePointer(kRestingPointer);

    const unsigned long other = m_x.OpenOtherProgramsWindow(RECT{1500, 300, 1800, 600}, "another program", true);
    if (m_x.HasWindowManager())
        ASSERT_TRUE(WaitForWindow([](const ShownWindow& w) { return w.title == "another program"; }).has_value()) << Shown();
    m_x.Activate(other);
    ASSERT_TRUE(app_test::ProgramProcess::WaitFor([&] { return m_x.Focus() == other; })) << "the other program never had the keyboard";
    Sleep(1000);  // the user works there a while, and the program sees that it has lost the keyboard

    if (GetParam().byAClick) m_x.Click(kRestingPointer);
    else m_x.Activate(main->id);
    ASSERT_TRUE(WaitForKeyboard()) << "the main window did not get the keyboard back";
    m_x.Key(XK_r);
    EXPECT_TRUE(WaitForScreen([&](const Picture& p) { return ImageAlike(start, p) > 0.97; })) << "R did not reset the view";
    EndAsAtLogout();
}

const ComingBack kComingBack[] = {
    {"ByAClickOnTheTitle", true},
    {"ByTheDesktop", false},
};

INSTANTIATE_TEST_SUITE_P(Program, ComingBackFromAnotherProgram, ::testing::ValuesIn(kComingBack),
                         [](const ::testing::TestParamInfo<ComingBack>& info) { return std::string(info.param.name); });

// The system menu of the restored main window (a right click on its body opens it at the mouse),
// beside the window of another program, closes with nothing chosen when the user turns to
// something else: a press on the other program's window (one that leaves the keyboard where it
// is) or on the desktop, held until the menu is gone as a hand holds it; or the other program
// taking the keyboard.
struct TurningAway {
    const char* name;
    std::optional<POINT> press;  // none: the other program takes the keyboard
    bool otherTakesKeyboard;
};

void PrintTo(const TurningAway& t, std::ostream* out) { *out << t.name; }

class SystemMenuBesideAnotherProgram : public ProgramOnXServer, public ::testing::WithParamInterface<TurningAway> {};

TEST_P(SystemMenuBesideAnotherProgram, ClosesWhenTheUserTurnsAway)
{
    ASSERT_TRUE(Started());
    const RECT otherPlace{1600, 100, 1850, 350};
    const unsigned long other = m_x.OpenOtherProgramsWindow(otherPlace, "another program", GetParam().otherTakesKeyboard);
    m_x.Click(kMaximiseButton);
    const auto restored = WaitForWindow([](const ShownWindow& w) { return IsMain(w) && w.screen.right - w.screen.left < 1500; });
    ASSERT_TRUE(restored.has_value()) << "not restored:" << Shown();
    ASSERT_LT(restored->screen.right, otherPlace.left) << "the windows overlap:" << Shown();
    ASSERT_TRUE(WaitForKeyboard()) << "the program never had the keyboard";
    const POINT body{restored->screen.left + 330, restored->screen.top + 100};
    const auto isMenu = [&](const ShownWindow& w) { return w.screen.left == body.x && w.screen.top == body.y; };
    m_x.Click(body, 3);
    ASSERT_TRUE(WaitForWindow(isMenu).has_value()) << "no system menu at the mouse:" << Shown();

    if (const auto press = GetParam().press) {
        m_x.MovePointer(*press);
        m_x.LeftButton(true);
        EXPECT_TRUE(WaitUntilGone(isMenu)) << "the menu stayed open:" << Shown();
        m_x.LeftButton(false);
    } else {
        m_x.Activate(other);
        EXPECT_TRUE(WaitUntilGone(isMenu)) << "the menu stayed open:" << Shown();
    }
    EndAsAtLogout();
}

const TurningAway kTurningAway[] = {
    {"APressOnTheOtherProgramsWindow", POINT{1725, 225}, false},
    {"APressOnTheDesktop", POINT{100, 1000}, false},
    {"TheOtherProgramTakingTheKeyboard", std::nullopt, true},
};

INSTANTIATE_TEST_SUITE_P(Program, SystemMenuBesideAnotherProgram, ::testing::ValuesIn(kTurningAway),
                         [](const ::testing::TestParamInfo<TurningAway>& info) { return std::string(info.param.name); });

#ifdef VANTREL_USB_TESTBED_PRELOAD
// The program as a user with the camera runs it, with the default camera setting: the camera is the
// emulated module at the USB interface, in a umockdev testbed preloaded into the program (its node
// answers the ioctls of the process that made it), streaming isochronously or in bulk (the
// parameter). The test plugs the camera out and back through the testbed's control FIFO.
class ProgramOnUsbCamera : public ProgramOnXServer, public ::testing::WithParamInterface<const char*> {
protected:
    ProgramOnUsbCamera()
    {
        mkfifo(Control().c_str(), 0600);
        // Read and write: a line written never waits for the program to open the FIFO.
        m_control = open(Control().c_str(), O_RDWR | O_CLOEXEC);
    }
    ~ProgramOnUsbCamera() override { close(m_control); }
    std::filesystem::path Control() const { return m_program.Dir() / "plug"; }
    std::map<std::string, std::string> Environment() const override
    {
        std::map<std::string, std::string> environment = ProgramOnXServer::Environment();
        environment["VANTREL_CAMERA"] = "";
        environment["LD_PRELOAD"] = VANTREL_USB_TESTBED_PRELOAD;
        environment["VANTREL_USB_TESTBED"] = GetParam();
        environment["VANTREL_USB_TESTBED_CONTROL"] = Control().string();
        return environment;
    }
    void Plug(const std::string& line)
    {
        const std::string text = line + "\n";
        ASSERT_EQ(write(m_control, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Where the image lies in the display: the bounds of the mat around the boards, the scene's
    // coldest place, in the colour map's darkest colours (the display's own is dark too).
    RECT ImageRect(const Picture& p) const
    {
        RECT r{m_width, m_height, 0, 0};
        for (int y = m_display.top; y < m_display.bottom; ++y)
            for (int x = m_display.left; x < m_display.right; ++x) {
                const std::uint32_t c = p.at(x, y);
                const bool mat = ((c >> 16) & 0xFF) < 40 && ((c >> 8) & 0xFF) < 40 && (c & 0xFF) < 80;
                if (!mat || ColourDistance(c, kDisplayGround) <= kTolerance) continue;
                r = RECT{std::min<LONG>(r.left, x), std::min<LONG>(r.top, y), std::max<LONG>(r.right, x + 1), std::max<LONG>(r.bottom, y + 1)};
            }
        return r;
    }
    // The bench scene fills the image: each warm component, at its place in the scene, is shown
    // brighter than the mat, and the right board's over-hot one brightest.
    bool BenchSceneShown(const Picture& p) const
    {
        const RECT image = ImageRect(p);
        const double scale = (image.right - image.left) / static_cast<double>(kSceneWidth);
        if (scale < 1 || std::abs((image.bottom - image.top) - scale * kSceneHeight) > scale) return false;
        const auto brightness = [&](const emu_component& c) {
            long sum = 0, pixels = 0;
            for (int y = c.y + c.h / 4; y < c.y + c.h * 3 / 4; ++y)
                for (int x = c.x + c.w / 4; x < c.x + c.w * 3 / 4; ++x, ++pixels) {
                    const std::uint32_t colour = p.at(image.left + static_cast<int>((x + 0.5) * scale),
                                                      image.top + static_cast<int>((y + 0.5) * scale));
                    sum += ((colour >> 16) & 0xFF) + ((colour >> 8) & 0xFF) + (colour & 0xFF);
                }
            return sum / std::max(pixels, 1L);
        };
        const unsigned count = emu_scene_component_count();
        emu_component hot{};
        emu_scene_component(count - 1, &hot);
        for (unsigned i = 0; i + 1 < count; ++i) {
            emu_component c{};
            emu_scene_component(i, &c);
            if (brightness(c) < 150 || brightness(c) >= brightness(hot)) return false;
        }
        return true;
    }
    // The image changes, as a live one does from frame to frame (or stays as it is for a second).
    bool WaitForImage(bool live)
    {
        const auto deadline = Clock::now() + 30s;
        Picture before = m_x.Grab(m_display);
        for (;;) {
            Sleep(live ? 100 : 1000);
            const Picture now = m_x.Grab(m_display);
            if ((MatchingShare(before, now, RECT{0, 0, now.width, now.height}, 0) < 0.99) == live) return true;
            if (Clock::now() > deadline) return false;
            before = now;
        }
    }
    Picture Status() { return m_x.Grab(kStatus); }
    bool WaitForStatus(const Picture& text, bool shown)
    {
        Picture now;
        return WaitForPicture(kStatus, &now, [&](const Picture& p) {
            return (MatchingShare(text, p, RECT{0, 0, p.width, p.height}, kTolerance) > 0.999) == shown;
        });
    }

    static constexpr int kSceneWidth = 256;
    static constexpr int kSceneHeight = 192;
    // The status light's text, across the top of the window.
    static constexpr RECT kStatus{340, 12, 1580, 56};
    int m_control = -1;
};

// The temperatures of a snapshot are the bench scene's: each component at its own.
void ExpectSceneTemperatures(const std::filesystem::path& snapshot)
{
    IrFrame frame;
    ASSERT_EQ(irfile_read(&frame, snapshot.c_str()), 0) << snapshot;
    ASSERT_EQ(frame.temp_info[0], 256);
    ASSERT_EQ(frame.temp_info[1], 192);
    for (unsigned i = 0; i < emu_scene_component_count(); ++i) {
        emu_component c{};
        emu_scene_component(i, &c);
        double sum = 0;
        for (int y = c.y; y < c.y + c.h; ++y)
            for (int x = c.x; x < c.x + c.w; ++x) sum += ZelColorMap::RawToCelsius(frame.temp_data[y * 256 + x]);
        EXPECT_NEAR(sum / (c.w * c.h), c.celsius, 1.0) << "component " << i;
    }
    ircam_frame_free(&frame);
}

// Every frame of a recording is a frame of the bench scene, whole, in the order the camera sent
// them; their number. A frame may come twice: the SDK holds the newest frame and counts those that
// came, so a worker a frame behind copies the newest twice.
std::size_t SceneFramesRecorded(const std::filesystem::path& recording)
{
    CVideoFile reader;
    if (reader.OpenInput(recording.c_str()) != 0) return 0;
    std::vector<std::uint16_t> samples(256 * 192);
    std::size_t frames = 0;
    std::uint32_t next = 0;
    while (reader.ReadFrame(samples.data(), samples.size() * 2) == 0) {
        const auto isFrame = [&](std::uint32_t n) {
            for (int y = 0; y < 192; ++y)
                for (int x = 0; x < 256; ++x)
                    if (samples[y * 256 + x] != emu_scene_sample(emu_seed(), n, x, y)) return false;
            return true;
        };
        // The launcher keeps the module's first seed; the camera has sent some minutes of frames at most.
        while (next < 25 * 600 && !isFrame(next)) ++next;
        EXPECT_LT(next, 25u * 600) << "frame " << frames << " is not one of the scene's";
        if (next == 25 * 600) break;
        ++frames;
    }
    reader.CloseInput();
    return frames;
}

TEST_P(ProgramOnUsbCamera, ShowsTheSceneSnapsRecordsAndComesBackAfterAnUnplug)
{
    ASSERT_TRUE(Started());
    EXPECT_TRUE(WaitForScreen([&](const Picture& p) { return BenchSceneShown(p); })) << "not the bench scene";
    ASSERT_TRUE(WaitForImage(true)) << "the image is still";
    const Picture connected = Status();

    // Snap, and Rec for a second of frames.
    m_x.Click(POINT{m_width - 295, 345 + 2 * 55 + 22});
    ASSERT_TRUE(app_test::ProgramProcess::WaitFor([&] { return SavedFiles(m_program, ".ir").size() == 1; })) << "no snapshot";
    ExpectSceneTemperatures(SavedFiles(m_program, ".ir")[0]);
    const POINT rec{m_width - 295, 345 + 3 * 55 + 22};
    m_x.Click(rec);
    EXPECT_TRUE(app_test::ProgramProcess::WaitFor([&] {
        const auto recordings = SavedFiles(m_program, ".avi");
        std::error_code ec;
        return recordings.size() == 1 && std::filesystem::file_size(recordings[0], ec) > 25u * kFrameBytes;
    })) << "no recording";
    m_x.Click(rec);
    avi_test::AviFacts facts;
    ASSERT_TRUE(app_test::ProgramProcess::WaitFor([&] {
        const auto recordings = SavedFiles(m_program, ".avi");
        if (recordings.size() == 1) facts = avi_test::ReadAviFacts(recordings[0].string(), kFrameBytes);
        return facts.riffSpansTheFile;
    })) << "the recording was not finished";
    EXPECT_EQ(facts.wholeFramesIndexed, facts.totalFrames);
    EXPECT_EQ(SceneFramesRecorded(SavedFiles(m_program, ".avi")[0]), facts.totalFrames);

    // Unplugged: the image stops and the status light gives a notice in place of the connected one.
    Plug("unplug");
    EXPECT_TRUE(WaitForImage(false)) << "the image goes on without the camera";
    EXPECT_TRUE(WaitForStatus(connected, false)) << "no notice of the unplug";
    // Plugged back: the image is live again and the camera connected.
    const auto replugged = Clock::now();
    Plug("replug");
    EXPECT_TRUE(WaitForImage(true)) << "no image after the camera came back";
    const double seconds = std::chrono::duration<double>(Clock::now() - replugged).count();
    RecordProperty("image_back_after_replug_ms", static_cast<int>(seconds * 1000));
    EXPECT_TRUE(WaitForStatus(connected, true)) << "the camera is not shown connected again";
    EXPECT_TRUE(BenchSceneShown(m_x.Grab(RECT{0, 0, m_width, m_height})));
    EndAsAtLogout();
}

INSTANTIATE_TEST_SUITE_P(Program, ProgramOnUsbCamera, ::testing::Values("isochronous", "bulk"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(std::strcmp(info.param, "bulk") == 0 ? "Bulk" : "Isochronous");
                         });
#endif

}  // namespace
}  // namespace xserver_test

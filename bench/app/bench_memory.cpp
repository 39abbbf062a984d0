// The program's resident memory over a working session: `vantrel` runs maximised on a 1920 x 1080
// X server of the benchmark's own under a window manager (Xvfb and openbox), with the emulated
// camera, and a seeded mixture of what a user does is played to it through the server (XTest):
// shapes drawn in every tool, zoom with Ctrl+wheel and R, the four modes (Compare with its curve
// windows), palettes, flip and mirror, Snap, Rec, opening snapshots and playing recordings back,
// unplugging the camera and plugging it back (the emulator's fault injection, reached through a
// small library preloaded into the program), and clearing the lists now and then so that the
// files stay a working day's few. The resident
// set (VmRSS) is read at the start and every minute, and the growth per minute over the second
// half is given: a program that holds its memory bounded levels off after the first minutes.
//
//   bench_memory [--minutes N (30)] [--seed S (1)]
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "tests/support/ProgramProcess.h"
#include "tests/support/ScreenOfItsOwn.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kWidth = 1920, kHeight = 1080;
// The image at zoom 4, in the middle of the thermal display (x 125 to W - 510, y 150 to H).
constexpr int kImageLeft = 255, kImageTop = 231, kImageWidth = 1024, kImageHeight = 768;
// Centres of the main window's buttons on this screen.
constexpr int kModesX[2] = {1712, 1837}, kModesY[2] = {790, 835};  // PCBA, thermal field / Compare, region
constexpr int kToolsX[2] = {1715, 1835}, kToolsY[2] = {895, 930};  // point, rectangle / polygon
constexpr int kSideX = 1625;                                        // list buttons, Delete, Clear, Snap, Rec
constexpr int kImageListY = 175, kVideoListY = 230, kClearY = 345 + 55 + 22, kSnapY = 345 + 2 * 55 + 22,
              kRecY = 345 + 3 * 55 + 22;
constexpr int kSourcesX = 62, kFlipY = 200, kMirrorY = 320, kCameraY = 440;
constexpr int kListX = 1785, kListFirstRowY = 173, kListRowStep = 47;
constexpr int kPalettesY = 105;
constexpr int kPalettesX[3] = {35, 100, 165};
constexpr int kColourModeX = 1792, kColourModeY = 1037;

double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

void SleepMs(int ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// A user at the mouse and keyboard of the server, with a seeded hand.
class User {
public:
    User(Display* display, unsigned seed) : m_display(display), m_random(seed) {}

    int Between(int low, int high) { return std::uniform_int_distribution<int>(low, high)(m_random); }
    bool Chance(double p) { return std::bernoulli_distribution(p)(m_random); }

    void MoveTo(int x, int y)
    {
        XTestFakeMotionEvent(m_display, -1, x, y, CurrentTime);
        XFlush(m_display);
        SleepMs(20);
    }
    void Button(unsigned button, bool down)
    {
        XTestFakeButtonEvent(m_display, button, down ? True : False, CurrentTime);
        XFlush(m_display);
        SleepMs(30);
    }
    void Click(int x, int y, unsigned button = 1)
    {
        MoveTo(x, y);
        Button(button, true);
        Button(button, false);
        SleepMs(150);
    }
    void Drag(int x0, int y0, int x1, int y1)
    {
        MoveTo(x0, y0);
        Button(1, true);
        for (int k = 1; k <= 6; ++k) MoveTo(x0 + (x1 - x0) * k / 6, y0 + (y1 - y0) * k / 6);
        Button(1, false);
        SleepMs(150);
    }
    void Key(KeySym key, KeySym modifier = NoSymbol)
    {
        if (modifier != NoSymbol) XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, modifier), True, CurrentTime);
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), True, CurrentTime);
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, key), False, CurrentTime);
        if (modifier != NoSymbol) XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, modifier), False, CurrentTime);
        XFlush(m_display);
        SleepMs(100);
    }
    // Ctrl+wheel at the point: up zooms in, down out.
    void CtrlWheel(int x, int y, bool up, int notches)
    {
        MoveTo(x, y);
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, XK_Control_L), True, CurrentTime);
        for (int n = 0; n < notches; ++n) {
            Button(up ? 4 : 5, true);
            Button(up ? 4 : 5, false);
        }
        XTestFakeKeyEvent(m_display, XKeysymToKeycode(m_display, XK_Control_L), False, CurrentTime);
        XFlush(m_display);
        SleepMs(100);
    }
    // A point of the image at zoom 4, away from its edges.
    int ImageX() { return Between(kImageLeft + 40, kImageLeft + kImageWidth - 140); }
    int ImageY() { return Between(kImageTop + 40, kImageTop + kImageHeight - 120); }

private:
    Display* m_display;
    std::mt19937 m_random;
};

// The mixture: each call does one thing a user does, chosen by weight.
class Session {
public:
    Session(User& user, const fs::path& dataDir, const fs::path& plugFifo) : m_user(user), m_data(dataDir), m_plug(plugFifo) {}

    void Step()
    {
        const int pick = m_user.Between(0, 99);
        if (pick < 30) DrawShape();
        else if (pick < 42) Zoom();
        else if (pick < 52) ChangeMode();
        else if (pick < 58) ChoosePalette();
        else if (pick < 62) FlipOrMirror();
        else if (pick < 72) Snap();
        else if (pick < 78) Record();
        else if (pick < 88) OpenFromList();
        else if (pick < 92) m_user.Click(kColourModeX, kColourModeY);
        else if (pick < 95) UnplugAndPlugBack();
        else Idle();
        KeepFilesFew();
    }
    int Actions() const { return m_actions; }

private:
    void DrawShape()
    {
        ++m_actions;
        const int tool = m_user.Between(0, 2);
        m_user.Click(kToolsX[tool % 2], kToolsY[tool / 2]);
        const int x = m_user.ImageX(), y = m_user.ImageY();
        if (tool == 0) {
            m_user.Click(x, y);
        } else if (tool == 1) {
            m_user.Drag(x, y, x + m_user.Between(20, 120), y + m_user.Between(20, 100));
        } else {
            for (int k = 0; k < m_user.Between(3, 6); ++k) m_user.Click(x + m_user.Between(0, 120), y + m_user.Between(0, 100));
            m_user.Click(x, y, 3);
        }
    }
    void Zoom()
    {
        ++m_actions;
        if (m_user.Chance(0.3)) {
            m_user.MoveTo(m_user.ImageX(), m_user.ImageY());
            m_user.Key(XK_r);
            return;
        }
        m_user.CtrlWheel(m_user.ImageX(), m_user.ImageY(), m_user.Chance(0.5), m_user.Between(1, 3));
    }
    void ChangeMode()
    {
        ++m_actions;
        const int mode = m_user.Between(0, 3);
        m_user.Click(kModesX[mode % 2], kModesY[mode / 2]);
        SleepMs(m_user.Between(500, 3000));
    }
    void ChoosePalette()
    {
        ++m_actions;
        m_user.Click(kPalettesX[m_user.Between(0, 2)], kPalettesY);
    }
    void FlipOrMirror()
    {
        ++m_actions;
        m_user.Click(kSourcesX, m_user.Chance(0.5) ? kFlipY : kMirrorY);
    }
    void Snap()
    {
        ++m_actions;
        m_user.Click(kSideX, kSnapY);
    }
    void Record()
    {
        ++m_actions;
        m_user.Click(kSideX, kRecY);
        SleepMs(m_user.Between(1000, 6000));
        m_user.Click(kSideX, kRecY);
    }
    // A snapshot or a recording opened from its list (a recording plays back), then the camera again.
    void OpenFromList()
    {
        ++m_actions;
        m_user.Click(kSideX, m_user.Chance(0.5) ? kImageListY : kVideoListY);
        m_user.Click(kListX, kListFirstRowY + kListRowStep * m_user.Between(0, 3));
        SleepMs(m_user.Between(1000, 5000));
        m_user.Click(kSourcesX, kCameraY);
    }
    void UnplugAndPlugBack()
    {
        ++m_actions;
        Cable('u');
        SleepMs(m_user.Between(1000, 5000));
        Cable('r');
        SleepMs(3000);
    }
    // A line to the hand at the cable; none when the program no longer listens.
    void Cable(char what)
    {
        for (int attempt = 0; attempt < 50; ++attempt) {
            const int fd = open(m_plug.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd >= 0) {
                const bool written = write(fd, &what, 1) == 1;
                close(fd);
                if (written) return;
            }
            SleepMs(20);
        }
    }
    void Idle()
    {
        ++m_actions;
        m_user.MoveTo(m_user.ImageX(), m_user.ImageY());
        SleepMs(m_user.Between(1000, 4000));
    }
    // A user clears the lists now and then: both at some two dozen files.
    void KeepFilesFew()
    {
        std::error_code ec;
        int files = 0;
        for (auto it = fs::directory_iterator(m_data, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++files;
        if (files < 24) return;
        for (const int list : {kImageListY, kVideoListY}) {
            m_user.Click(kSideX, list);
            m_user.Click(kSideX, kClearY);
        }
    }

    User& m_user;
    fs::path m_data;
    fs::path m_plug;
    int m_actions = 0;
};

// The samples in blocks of five minutes, lowest and highest: what a paint, a playback or the 3D
// view holds for a moment comes and goes between samples, the lows show what stays; and how fast
// the lows grow from the second block on.
void PrintBlocks(const std::vector<double>& mib)
{
    constexpr int kBlock = 5;
    std::vector<double> lows;
    for (std::size_t first = 1; first < mib.size(); first += kBlock) {
        const auto begin = mib.begin() + static_cast<long>(first);
        const auto end = mib.begin() + static_cast<long>(std::min(first + kBlock, mib.size()));
        lows.push_back(*std::min_element(begin, end));
        std::printf("minutes %2zu to %2zu: lowest %.1f, highest %.1f MiB\n", first, first + (end - begin) - 1, lows.back(),
                    *std::max_element(begin, end));
    }
    if (lows.size() > 2)
        std::printf("growth of the lows from minutes 6 to 10 on: %.2f MiB a minute\n",
                    (lows.back() - lows[1]) / (kBlock * static_cast<double>(lows.size() - 2)));
}

struct Options {
    int minutes = 30;
    unsigned seed = 1;
};

Options ParseOptions(int argc, char** argv)
{
    Options o;
    for (int i = 1; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--minutes") == 0) o.minutes = std::atoi(argv[i + 1]);
        if (std::strcmp(argv[i], "--seed") == 0) o.seed = static_cast<unsigned>(std::atoi(argv[i + 1]));
    }
    return o;
}

}  // namespace

int main(int argc, char** argv)
{
    const Options options = ParseOptions(argc, argv);
    app_test::ScreenOfItsOwn screen;
    if (!screen.Start(kWidth, kHeight, true)) {
        std::fprintf(stderr, "bench_memory: Xvfb with openbox did not start\n");
        return 1;
    }
    Display* display = XOpenDisplay(screen.Display().c_str());
    if (display == nullptr) return 1;
    app_test::ProgramProcess program("bench-memory");
    const fs::path plugFifo = program.Dir() / "plug";
    if (mkfifo(plugFifo.c_str(), 0600) != 0) return 1;
    if (!program.Start({{"DISPLAY", screen.Display()},
                        {"SDL_VIDEODRIVER", "x11"},
                        {"SDL_AUDIODRIVER", "dummy"},
                        {"LD_PRELOAD", VANTREL_PLUG_HAND},
                        {"VANTREL_BENCH_PLUG_FIFO", plugFifo.string()}}))
        return 1;
    // Started and showing the live image before the user begins.
    SleepMs(8000);
    User user(display, options.seed);
    Session session(user, program.Dir() / "data", plugFifo);
    const auto start = Clock::now();
    std::vector<double> mib{program.ResidentKiB() / 1024.0};
    std::printf("seed %u, %d minutes on %s; resident set at start: %.1f MiB\n", options.seed, options.minutes, screen.Display().c_str(), mib[0]);
    std::fflush(stdout);
    for (int minute = 1; minute <= options.minutes && !program.HasEnded(); ++minute) {
        while (SecondsSince(start) < 60.0 * minute && !program.HasEnded()) session.Step();
        mib.push_back(program.ResidentKiB() / 1024.0);
        std::printf("minute %2d: %.1f MiB (%d actions)\n", minute, mib.back(), session.Actions());
        std::fflush(stdout);
    }
    if (program.HasEnded()) {
        std::printf("the program ended during the session\n");
        return 1;
    }
    PrintBlocks(mib);
    kill(program.Pid(), SIGTERM);
    program.Ended();
    XCloseDisplay(display);
    return 0;
}

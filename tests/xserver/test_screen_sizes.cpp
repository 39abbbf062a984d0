// The program on screens of a user's common sizes, each an X server of the test's own (bare, or
// under the window manager for the .../openbox run): it starts maximised with the whole camera
// image in its thermal display, at the zoom its width gives (2 up to 1400 pixels or so, 4 on a
// full-HD screen). The zoom is read from the screen: the image of 256 x 192 pixels shown at zoom z
// is 256 z x 192 z screen pixels in the middle of the display's own ground colour.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "platform/kernel/thread.h"
#include "tests/support/ProgramProcess.h"
#include "tests/support/ScreenOfItsOwn.h"
#include "tests/xserver/ScreenTestSupport.h"
#include "tests/xserver/XServer.h"

namespace xserver_test {
namespace {

using namespace std::chrono_literals;

const std::uint32_t kDisplayGround = Rgb(0, 16, 27);
constexpr int kTolerance = 8;

struct ScreenSize {
    const char* name;
    int width;
    int height;
    int zoom;
};

void PrintTo(const ScreenSize& s, std::ostream* out) { *out << s.name; }

// The run of pixels from the first to the last one that is not the display's ground, along a line
// of the picture from `from` in steps of (dx, dy); 0 when there is none.
int ShownLength(const Picture& p, POINT from, int dx, int dy, int steps)
{
    int first = -1, last = -1;
    for (int k = 0; k < steps; ++k) {
        const POINT at{from.x + k * dx, from.y + k * dy};
        if (!Inside(p, at) || ColourDistance(p.at(at.x, at.y), kDisplayGround) <= kTolerance) continue;
        if (first < 0) first = k;
        last = k;
    }
    return first < 0 ? 0 : last - first + 1;
}

class ProgramOnAScreenOfItsSize : public ::testing::TestWithParam<ScreenSize> {
protected:
    void SetUp() override
    {
        // Run with the other tests of the real windows, which scripts/test runs with its servers.
        if (XServer::NamedDisplay().empty()) GTEST_SKIP() << "no X server named in VANTREL_XSERVER_DISPLAY: scripts/test starts one";
        const ScreenSize& s = GetParam();
        ASSERT_TRUE(m_screen.Start(s.width, s.height, std::getenv("VANTREL_XSERVER_UNDER_WM") != nullptr))
            << "Xvfb " << s.width << "x" << s.height << " (with openbox under the window manager) did not start";
        std::string reason;
        ASSERT_TRUE(m_x.Open(m_screen.Display(), &reason)) << reason;
        ASSERT_TRUE(m_program.Start({{"DISPLAY", m_screen.Display()}, {"SDL_VIDEODRIVER", "x11"}, {"SDL_AUDIODRIVER", "dummy"}}));
    }
    void TearDown() override
    {
        if (HasFailure() && m_shown.width > 1)
            platform::user::WritePictureToPng(m_shown, ArtefactPath(std::string("xserver-screen-") + GetParam().name + ".png"));
    }

    // Ended in this order's reverse: the program, the connection, then the server.
    app_test::ScreenOfItsOwn m_screen;
    XServer m_x;
    app_test::ProgramProcess m_program{"xserver-screen-size"};
    Picture m_shown;
};

TEST_P(ProgramOnAScreenOfItsSize, StartsWithTheWholeImageAtTheZoomOfItsWidth)
{
    const ScreenSize& s = GetParam();
    // The thermal display of the maximised window: x 125 to W - 510, y 150 to H.
    const RECT display{125, 150, s.width - 510, s.height};
    const POINT middle{(display.left + display.right) / 2, (display.top + display.bottom) / 2};
    int across = 0, down = 0;
    const auto deadline = Clock::now() + 30s;
    do {
        Sleep(100);
        m_shown = m_x.Grab(RECT{0, 0, s.width, s.height});
        across = ShownLength(m_shown, POINT{display.left, middle.y}, 1, 0, display.right - display.left);
        down = ShownLength(m_shown, POINT{middle.x, display.top}, 0, 1, display.bottom - display.top);
    } while ((across != 256 * s.zoom || down != 192 * s.zoom) && Clock::now() < deadline);
    EXPECT_EQ(across, 256 * s.zoom) << "the image across the display's middle, in screen pixels (display " << display.right - display.left << " wide)";
    EXPECT_EQ(down, 192 * s.zoom) << "the image down the display's middle, in screen pixels (display " << display.bottom - display.top << " high)";
}

const ScreenSize kScreenSizes[] = {
    {"Screen1366x768", 1366, 768, 2},
    {"Screen1600x900", 1600, 900, 2},
    {"Screen1920x1080", 1920, 1080, 4},
};

INSTANTIATE_TEST_SUITE_P(Program, ProgramOnAScreenOfItsSize, ::testing::ValuesIn(kScreenSizes),
                         [](const ::testing::TestParamInfo<ScreenSize>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace xserver_test

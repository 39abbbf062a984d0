// The main window as the program makes it, with the camera on the USB road (VANTREL_CAMERA=usb)
// in the testbed: the camera's arrival and removal reach it through libudev as the system's
// notices, and the capture worker finds, loses and finds the camera again.
#include "tests/app/MainWindowFixture.h"
#include "tests/usb/unplug_helpers.h"

#include "deverodi/src/deverodi.h"

#include <functional>

using namespace app_test;
using namespace usb_test;

namespace {

const std::string kArrive = EMU_SERIAL "arrive";
const std::string kRemove = EMU_SERIAL "remove";
const std::string kWaiting = "红外相机未连接.";
const std::string kConnected = "红外相机连接成功.";
const std::string kLost = "红外相机断开.";

class MainWindowOverUsb : public MainWindowTest {
protected:
    // The testbed comes before the window: the window's device notices and the worker's libusb
    // contexts are made in it. Unplugged, the program starts without its camera.
    void StartProgram(bool plugged)
    {
        setenv("VANTREL_CAMERA", "usb", 1);
        emu_reset();
        if (!plugged) emu_unplug();
        m_testbed = usb_testbed_new(USB_ENDPOINT_ISOCHRONOUS);
        ASSERT_NE(m_testbed, nullptr) << "run under umockdev's preload library (umockdev-wrapper)";
        MainWindowTest::SetUp();
    }
    void SetUp() override {}
    void TearDown() override
    {
        if (m_testbed == nullptr) return;
        MainWindowTest::TearDown();
        StopServing(theApp.m_capture);
        uvc_camera_release();
        usb_testbed_free(m_testbed);
        emu_reset();
    }
    std::string Status() { return TextOf(dlg.m_lightStatus); }
    // Handles the queue's messages one at a time, noting each text the status light shows, until
    // the condition holds; false after thirty seconds.
    bool WatchUntil(const std::function<bool()>& done)
    {
        const DWORD start = GetTickCount();
        MSG msg;
        while (!done()) {
            if (GetTickCount() - start > 30000) return false;
            if (!PeekMessage(&msg, nullptr, 0, 0, PM_REMOVE)) {
                Sleep(2);
                continue;
            }
            if (!AfxPreTranslateTree(nullptr, &msg)) {
                TranslateMessage(&msg);
                DispatchMessage(&msg);
            }
            if (m_shown.empty() || m_shown.back() != Status()) m_shown.push_back(Status());
        }
        return true;
    }
    bool WatchUntilShown(const std::string& text)
    {
        return WatchUntil([&] { return !m_shown.empty() && m_shown.back() == text; });
    }
    // Whether the status light showed these texts in this order since the last look (others may
    // come between them).
    bool ShownInOrder(const std::vector<std::string>& texts)
    {
        auto at = m_shown.begin();
        for (const std::string& text : texts) {
            at = std::find(at, m_shown.end(), text);
            if (at == m_shown.end()) return false;
        }
        m_shown.clear();
        return true;
    }
    // When the newest frame of the live record came.
    uint64_t LiveArrival()
    {
        CAutoLock lock(&theApp.m_capture.m_lockRecords);
        return theApp.m_capture.m_liveStamp.arrival_ns;
    }
    // Waits for a frame that came after the given one.
    bool WatchForFrameAfter(uint64_t arrival)
    {
        return WatchUntil([&] { return LiveArrival() > arrival; });
    }

    usb_testbed* m_testbed = nullptr;
    std::vector<std::string> m_shown;
};

TEST_F(MainWindowOverUsb, StartedWithoutTheCameraShowsItWithinSecondsOfItsArrival)
{
    StartProgram(false);
    ASSERT_TRUE(WatchUntilShown(kWaiting));
    EXPECT_EQ(LiveArrival(), 0u);
    const auto arrived = Clock::now();
    usb_testbed_replug(m_testbed);
    EXPECT_TRUE(WatchForFrameAfter(0));
    const double seconds = Since(arrived);
    EXPECT_TRUE(WatchUntilShown(kConnected));
    EXPECT_TRUE(ShownInOrder({kArrive, kConnected}));
    EXPECT_TRUE(WaitForLiveFrame());
    std::printf("live image %.2f s after the camera arrived\n", seconds);
}

TEST_F(MainWindowOverUsb, RemovalAndReturnShowTheirNoticesThenTheWorkersTips)
{
    StartProgram(true);
    ASSERT_TRUE(WatchUntilShown(kConnected));
    ASSERT_TRUE(WatchForFrameAfter(0));
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        m_shown.clear();
        usb_testbed_unplug(m_testbed);
        EXPECT_TRUE(WatchUntilShown(kWaiting));
        EXPECT_TRUE(ShownInOrder({kRemove, kLost, kWaiting}));
        const uint64_t before = LiveArrival();
        usb_testbed_replug(m_testbed);
        EXPECT_TRUE(WatchUntilShown(kConnected));
        EXPECT_TRUE(ShownInOrder({kArrive, kConnected}));
        EXPECT_TRUE(WatchForFrameAfter(before));
    }
}

}  // namespace

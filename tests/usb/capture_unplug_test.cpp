// The capture worker on the USB road, started as the program starts it, while the camera is
// unplugged and plugged back again and again: it gives the camera up, finds it again, frames
// come back, a recording keeps whole frames, and the worker ends cleanly at any moment.
#include "tests/usb/unplug_helpers.h"

#include "acquisition/CIRDataCapture.h"
#include "deverodi/src/deverodi.h"
#include "foundation/CAutoLock.h"
#include "tests/acquisition/TempDir.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <cstdio>
#include <memory>

using namespace usb_test;
using namespace std::chrono_literals;

namespace {

constexpr auto kPatience = 30s;
constexpr int kCycles = 20;
constexpr int kW = 256;
constexpr int kH = 192;

// The number of the scene frame (from `from` on, among those the module has sent) whose raw
// samples these are; -1 when they are no whole frame of the scene.
long SceneFrameOf(const std::vector<uint16_t>& samples, uint32_t from)
{
    std::vector<uint8_t> frame(kFrameSize);
    const auto sent = uint32_t(emu_frames_delivered());
    for (uint32_t n = from; n < sent; ++n) {
        bool probe = true;
        for (int k = 0; k < 8 && probe; ++k) {
            const int x = 31 * k + 5, y = 23 * k + 3;
            probe = samples[y * kW + x] == emu_scene_sample(emu_seed(), n, x, y);
        }
        if (!probe) continue;
        emu_scene_frame(emu_seed(), n, kWidth, kHeight, frame.data());
        if (std::memcmp(frame.data() + kFrameSize / 2, samples.data(), kFrameSize / 2) == 0) return long(n);
    }
    return -1;
}

class CaptureOverUsb : public UsbTest {
protected:
    void SetUp() override
    {
        UsbTest::SetUp();
        deverodi_log_register(2);
        av_log_set_level(AV_LOG_ERROR);
        m_worker = NewWorker();
    }
    void TearDown() override
    {
        EXPECT_TRUE(StopWorker()) << "the worker's thread never ended";
        uvc_camera_release();
        UsbTest::TearDown();
    }
    // A worker wired as the main window wires the program's.
    static std::unique_ptr<CIRDataCapture> NewWorker()
    {
        auto worker = std::make_unique<CIRDataCapture>();
        worker->m_bLoop = 1;
        worker->m_bNotify = 0;
        return worker;
    }
    // Stops the worker as its destructor does, asking again while its current step lasts; false
    // when its thread has not ended within the patience.
    bool StopWorker()
    {
        const auto until = Clock::now() + kPatience;
        while (!m_worker->ThreadWorkerStop())
            if (Clock::now() > until) return false;
        return true;
    }
    // The next tip; -100 when none came in time.
    int NextTip()
    {
        Tip tip{};
        return WaitFor([&] { return m_worker->GetTip(tip); }, kPatience) ? tip.code : -100;
    }
    void ClearNewFrame()
    {
        CAutoLock lock(&m_worker->m_lockFrame);
        m_worker->m_bNewFrame = 0;
    }
    // Waits for the new-frame flag and clears it, as the display worker does.
    bool TakeNewFrame()
    {
        return WaitFor([&] {
            CAutoLock lock(&m_worker->m_lockFrame);
            const bool raised = m_worker->m_bNewFrame != 0;
            m_worker->m_bNewFrame = 0;
            return raised;
        }, kPatience);
    }
    void StartStreaming()
    {
        ASSERT_TRUE(m_worker->ThreadWorkerStart());
        ASSERT_EQ(NextTip(), TIP_CAMERA_WAITING);
        ASSERT_EQ(NextTip(), TIP_CAMERA_CONNECTED);
        ASSERT_TRUE(TakeNewFrame());
    }
    void SetRecording(int on)
    {
        CAutoLock lock(&m_worker->m_lockFrame);
        m_worker->m_bRecording = on;
    }
    // Every frame of the recording is a whole frame of the scene, in the order sent; how many.
    int CheckRecording(const std::string& path)
    {
        CVideoFile reader;
        EXPECT_EQ(reader.OpenInput(path.c_str()), 0) << path;
        std::vector<uint16_t> samples(kW * kH);
        int read = 0;
        long last = 0;
        while (reader.ReadFrame(samples.data(), int(samples.size() * 2)) == 0) {
            const long n = SceneFrameOf(samples, uint32_t(last));
            EXPECT_GE(n, last) << "frame " << read << " of " << path;
            if (n < 0) break;
            last = n;
            ++read;
        }
        return read;
    }

    std::unique_ptr<CIRDataCapture> m_worker;
};

// Each cycle unplugs the camera while it streams, every other one while it records too; most
// replug it after the worker gave it up, every fourth at once, before the worker noticed. Every
// third unplug comes with stream transfers done but not yet reaped, which libusb reaps after it.
TEST_P(CaptureOverUsb, FindsTheCameraAgainAfterEachUnplug)
{
    TempDir dir;
    StartStreaming();
    const uint16_t* samples = m_worker->m_frameLive.temp_data;
    std::vector<double> givenUp, back;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        const bool recording = cycle % 2 == 1;
        const bool atOnce = cycle % 4 == 3;
        const std::string path = dir.File("cycle" + std::to_string(cycle) + ".avi");
        if (recording) {
            ASSERT_EQ(m_worker->m_videoWriter.OpenOutput(path.c_str(), kW, kH), 0);
            SetRecording(1);
        }
        for (int frames = 0; frames <= cycle % 3; ++frames)
            ASSERT_TRUE(TakeNewFrame());

        if (cycle % 3 == 0) {
            ASSERT_TRUE(HoldDoneTransfers(m_testbed));
        }
        const auto unplugged = Clock::now();
        usb_testbed_unplug(m_testbed);
        if (atOnce) usb_testbed_replug(m_testbed);
        ASSERT_EQ(NextTip(), TIP_CAMERA_LOST);
        if (!atOnce) givenUp.push_back(Since(unplugged));
        ASSERT_EQ(NextTip(), TIP_CAMERA_WAITING);
        const auto replugged = Clock::now();
        if (!atOnce) usb_testbed_replug(m_testbed);
        ASSERT_EQ(NextTip(), TIP_CAMERA_CONNECTED);
        ClearNewFrame();
        ASSERT_TRUE(TakeNewFrame());
        if (!atOnce) back.push_back(Since(replugged));

        if (recording) {
            SetRecording(0);
            ASSERT_EQ(m_worker->m_videoWriter.CloseOutput(), 0);
            EXPECT_GE(CheckRecording(path), 1) << path;
        }
    }
    // Readers of the live record kept its buffers through every reconnect.
    EXPECT_EQ(m_worker->m_frameLive.temp_data, samples);
    PrintFigures("given up after an unplug", givenUp);
    PrintFigures("first frame after a replug", back);
}

// The moments of an unplug and replug at which the program may end, in their order.
enum class Moment { Streaming, JustUnplugged, GivenUp, Waiting, JustReplugged, RepluggedAtOnce };

TEST_P(CaptureOverUsb, EndsCleanlyAtAnyMomentAndFreesTheCamera)
{
    const struct {
        const char* name;
        Moment moment;
    } cases[] = {{"streaming", Moment::Streaming},          {"just unplugged", Moment::JustUnplugged},
                 {"given up", Moment::GivenUp},             {"waiting for the camera", Moment::Waiting},
                 {"just replugged", Moment::JustReplugged}, {"replugged at once", Moment::RepluggedAtOnce}};
    std::vector<double> ended;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m_worker = NewWorker();
        StartStreaming();
        if (c.moment >= Moment::JustUnplugged) usb_testbed_unplug(m_testbed);
        if (c.moment == Moment::RepluggedAtOnce) usb_testbed_replug(m_testbed);
        if (c.moment >= Moment::GivenUp && c.moment <= Moment::JustReplugged) {
            ASSERT_EQ(NextTip(), TIP_CAMERA_LOST);
            if (c.moment >= Moment::Waiting) {
                ASSERT_EQ(NextTip(), TIP_CAMERA_WAITING);
            }
            if (c.moment == Moment::JustReplugged) usb_testbed_replug(m_testbed);
        }
        const auto asked = Clock::now();
        ASSERT_TRUE(StopWorker()) << "the worker's thread never ended";
        ended.push_back(Since(asked));
        EXPECT_EQ(m_worker->m_nAction, 0);
        if (!usb_testbed_plugged(m_testbed)) usb_testbed_replug(m_testbed);
        // The camera was let go: the program's next run finds it and streams.
        m_worker = NewWorker();
        StartStreaming();
        ASSERT_TRUE(StopWorker());
    }
    PrintFigures("worker ended after the stop", ended);
}

USB_TEST_ENDPOINTS(CaptureOverUsb);

}  // namespace

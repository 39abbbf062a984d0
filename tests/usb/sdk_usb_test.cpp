// The camera SDK over USB, through its public functions, as the program uses it with the
// camera: the list, the stream modes, open, the 256 x 384 stream at 25 frames a second of
// whole frames of the scene, close, and all of it again.
#include "tests/usb/sdk_usb_fixture.h"

#include <chrono>
#include <cstdio>

using namespace usb_test;

namespace {

TEST_P(SdkOverUsb, ListsTheCamera)
{
    sdk_test::ExpectTheModuleListed();
}

TEST_P(SdkOverUsb, GivesTheModulesStreamModes)
{
    camera_stream_info_t infos[DEVERODI_MAX_STREAM_INFOS] = {};
    ASSERT_EQ(uvc_camera_info_get(Camera(), infos), 0);
    for (unsigned i = 0; i < DEVERODI_MAX_STREAM_INFOS; i++) {
        emu_mode mode;
        if (emu_mode_get(i, &mode) != 0) {
            EXPECT_EQ(infos[i].format, nullptr) << i;
            continue;
        }
        ASSERT_NE(infos[i].format, nullptr) << i;
        EXPECT_STREQ(infos[i].format, "YUY2");
        EXPECT_EQ(infos[i].width, mode.width) << i;
        EXPECT_EQ(infos[i].height, mode.height) << i;
        EXPECT_EQ(infos[i].frame_size, mode.frame_size) << i;
        unsigned rates = 0;
        for (; mode.intervals[rates] != 0; rates++) EXPECT_EQ(infos[i].fps[rates], 10000000u / mode.intervals[rates]);
        EXPECT_EQ(infos[i].fps[rates], 0u);
    }
    for (auto& info : infos) free(info.format);
}

// Takes frames until count new ones came, checking each against the scene; false when none
// comes for ten seconds (a get gives up after about one).
class SceneStream {
public:
    bool Take(unsigned count)
    {
        std::vector<uint8_t> frame(kFrameSize);
        for (unsigned taken = 0; taken < count;) {
            frame_stamp_t stamp{};
            if (!WaitFor([&] { return uvc_frame_get_stamped(frame.data(), &stamp) == 0; })) return false;
            if (m_taken > 0 && stamp.sequence == m_sequence) continue;  // the same frame, got again
            const long n = m_scene.Find(frame.data(), frame.size(), m_next);
            EXPECT_GE(n, 0) << "frame " << m_taken << " is not the scene's next frame";
            if (n < 0) return false;
            if (m_taken++ == 0) m_first = std::chrono::steady_clock::now();
            m_last = std::chrono::steady_clock::now();
            m_sequence = stamp.sequence;
            m_next = uint32_t(n) + 1;
            taken++;
        }
        return true;
    }
    uint32_t Next() const { return m_next; }
    double Seconds() const { return std::chrono::duration<double>(m_last - m_first).count(); }

private:
    SceneFrames m_scene;
    uint32_t m_next = 0;
    uint32_t m_sequence = 0;
    unsigned m_taken = 0;
    std::chrono::steady_clock::time_point m_first, m_last;
};

TEST_P(SdkOverUsb, StreamsWholeSceneFramesOpenAfterOpen)
{
    SceneStream stream;
    for (int cycle = 0; cycle < 20; cycle++) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        OpenAsTheProgramDoes();
        ASSERT_EQ(uvc_camera_stream_start(StreamRequest(), nullptr), 0);
        const uint32_t before = stream.Next();
        ASSERT_TRUE(stream.Take(25)) << "the stream stopped";
        if (cycle == 0) {
            // A second of frames: the scene's frame numbers tell how many the module sent.
            const double rate = (stream.Next() - 1 - before) / stream.Seconds();
            RecordProperty("frames_per_second", std::to_string(rate));
            std::printf("%.1f frames a second\n", rate);
        }
        ASSERT_EQ(uvc_camera_stream_close(0), 0);
        uvc_camera_close();
    }
}

USB_TEST_ENDPOINTS(SdkOverUsb);

}  // namespace

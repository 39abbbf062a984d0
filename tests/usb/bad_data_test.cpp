// Bad data on the wire between the camera and the SDK over USB: each fault gives a clear error
// or a skipped frame, the stream goes on with whole frames of the scene, and nothing crashes.
#include "deverodi/src/data_rw.h"
#include "tests/usb/sdk_usb_fixture.h"

#include <functional>
#include <mutex>

using namespace usb_test;

namespace {

class BadDataOnTheWire : public SdkOverUsb {};

// Every frame that the SDK hands to the program's callback, kept for the test thread.
class Delivered {
public:
    static void OnFrame(void* frame, void* arg)
    {
        auto* d = static_cast<Delivered*>(arg);
        const auto* bytes = static_cast<const uint8_t*>(frame);
        std::lock_guard<std::mutex> hold(d->m_lock);
        d->m_frames.emplace_back(bytes, bytes + kFrameSize);
    }

    size_t Count()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_frames.size();
    }

    // The scene's frame numbers of the frames delivered; -1 for one that is not a scene frame.
    std::vector<long> SceneNumbers()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        std::vector<long> numbers;
        uint32_t next = 0;
        for (const auto& f : m_frames) {
            const long n = m_scene.Find(f.data(), f.size(), next);
            numbers.push_back(n);
            if (n >= 0) next = uint32_t(n) + 1;
        }
        return numbers;
    }

private:
    std::mutex m_lock;
    std::vector<std::vector<uint8_t>> m_frames;
    SceneFrames m_scene;
};

// Scene frames missing between the frames delivered from index `from` - 1 on.
long Skipped(const std::vector<long>& numbers, size_t from)
{
    long skipped = 0;
    for (size_t i = std::max<size_t>(from, 1); i < numbers.size(); i++) skipped += numbers[i] - numbers[i - 1] - 1;
    return skipped;
}

struct StreamFault {
    const char* name;
    std::function<void(usb_testbed*)> inject;
};

const StreamFault kStreamFaults[] = {
    {"a payload with the error bit", [](usb_testbed* t) { usb_testbed_fault_payload_error(t, 1); }},
    {"transfers ending in error", [](usb_testbed* t) { usb_testbed_fault_transfer_error(t, 2); }},
    {"a frame cut short", [](usb_testbed*) { emu_fault_frame_size(-4096, 1); }},
    {"a frame of another size", [](usb_testbed*) { emu_fault_frame_size(512, 1); }},
};

TEST_P(BadDataOnTheWire, DamagedFramesAreSkippedWithAnErrorAndTheStreamGoesOn)
{
    OpenAsTheProgramDoes();
    Delivered delivered;
    frame_callback_t callback{Delivered::OnFrame, &delivered};
    ASSERT_EQ(uvc_camera_stream_start(StreamRequest(), &callback), 0);
    ASSERT_TRUE(WaitFor([&] { return delivered.Count() >= 5; }));
    deverodi_log_register(1);
    for (const StreamFault& fault : kStreamFaults) {
        SCOPED_TRACE(fault.name);
        const size_t before = delivered.Count();
        ::testing::internal::CaptureStdout();
        fault.inject(m_testbed);
        const bool goes_on = WaitFor([&] { return delivered.Count() >= before + 10; });
        const std::string log = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(goes_on) << "the stream stopped";
        // The SDK names a damaged frame that reaches it; libuvc hands on only the newest frame,
        // so on a loaded machine the damaged one may be passed over before it does.
        const bool named = log.find("frame size error") != std::string::npos;
        EXPECT_TRUE(named || Skipped(delivered.SceneNumbers(), before) > 0) << "the damaged frame came through";
    }
    ASSERT_EQ(uvc_camera_stream_close(0), 0);

    // Every frame delivered is whole and the scene's; the damaged ones are missing.
    const std::vector<long> numbers = delivered.SceneNumbers();
    for (size_t i = 0; i < numbers.size(); i++) ASSERT_GE(numbers[i], 0) << "frame " << i << " is damaged";
    EXPECT_GE(Skipped(numbers, 0), long(std::size(kStreamFaults)));
}

TEST_P(BadDataOnTheWire, FailedControlTransfersGiveAnErrorAndTheStreamGoesOn)
{
    OpenAsTheProgramDoes();
    Delivered delivered;
    frame_callback_t callback{Delivered::OnFrame, &delivered};
    ASSERT_EQ(uvc_camera_stream_start(StreamRequest(), &callback), 0);
    for (emu_transfer_fault fault : {EMU_TRANSFER_FAIL, EMU_TRANSFER_SHORT}) {
        emu_fault_transfer(0, 1, fault);
        uint8_t status[1] = {};
        EXPECT_EQ(uvc_control_cmd(0xC1, 0x44, 0x78, 0x0200, status, 1, 1000), -15) << fault;
        EXPECT_EQ(uvc_control_cmd(0xC1, 0x44, 0x78, 0x0200, status, 1, 1000), 0) << fault;
    }
    const size_t before = delivered.Count();
    EXPECT_TRUE(WaitFor([&] { return delivered.Count() >= before + 10; })) << "the stream stopped";
}

USB_TEST_ENDPOINTS(BadDataOnTheWire);

}  // namespace

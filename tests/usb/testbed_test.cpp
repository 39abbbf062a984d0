// The emulated module at the USB interface, seen through libudev, libusb and libuvc as Debian
// ships them: what a program finds in /sys and /dev, and one stream through libuvc.
#include "emulator/src/emulator.h"
#include "emulator/src/usb_testbed.h"

#include <gtest/gtest.h>
#include <libudev.h>
#include <libusb.h>
#include <libuvc/libuvc.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

namespace {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 384;
constexpr size_t kFrameSize = kWidth * kHeight * 2;

class UsbTestbed : public ::testing::TestWithParam<usb_endpoint_kind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(usb_testbed_available()) << "run under umockdev-wrapper";
        emu_reset();
        m_testbed = usb_testbed_new(GetParam());
        ASSERT_NE(m_testbed, nullptr);
    }
    void TearDown() override
    {
        usb_testbed_free(m_testbed);
        emu_reset();
    }
    usb_testbed* m_testbed = nullptr;
};

// Frames as libuvc hands them over, on its stream thread.
struct Received {
    std::mutex lock;
    std::vector<std::vector<uint8_t>> frames;
    size_t Count()
    {
        std::lock_guard<std::mutex> hold(lock);
        return frames.size();
    }
};

void OnFrame(uvc_frame_t* frame, void* arg)
{
    auto* r = static_cast<Received*>(arg);
    const auto* data = static_cast<const uint8_t*>(frame->data);
    std::lock_guard<std::mutex> hold(r->lock);
    r->frames.emplace_back(data, data + frame->data_bytes);
}

template <typename Fn> bool WaitFor(Fn done, std::chrono::seconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

TEST_P(UsbTestbed, LibuvcStreamsWholeFramesOfTheScene)
{
    uvc_context_t* ctx = nullptr;
    ASSERT_EQ(uvc_init(&ctx, nullptr), UVC_SUCCESS);
    uvc_device_t* dev = nullptr;
    ASSERT_EQ(uvc_find_device(ctx, &dev, EMU_VENDOR_ID, EMU_PRODUCT_ID, nullptr), UVC_SUCCESS);
    uvc_device_handle_t* devh = nullptr;
    ASSERT_EQ(uvc_open(dev, &devh), UVC_SUCCESS);
    uvc_stream_ctrl_t ctrl;
    ASSERT_EQ(uvc_get_stream_ctrl_format_size(devh, &ctrl, UVC_FRAME_FORMAT_YUYV, kWidth, kHeight, 25), UVC_SUCCESS);
    EXPECT_EQ(ctrl.dwMaxVideoFrameSize, kFrameSize);
    Received received;
    ASSERT_EQ(uvc_start_streaming(devh, &ctrl, OnFrame, &received, 0), UVC_SUCCESS);
    EXPECT_TRUE(WaitFor([&] { return received.Count() >= 25; }));
    uvc_stop_streaming(devh);
    uvc_close(devh);
    uvc_unref_device(dev);
    uvc_exit(ctx);

    std::vector<uint8_t> expected(kFrameSize);
    uint32_t n = 0;
    for (const auto& frame : received.frames) {
        ASSERT_EQ(frame.size(), kFrameSize);
        emu_scene_frame(emu_seed(), n++, kWidth, kHeight, expected.data());
        EXPECT_TRUE(frame == expected) << "frame " << n - 1;
    }
}

INSTANTIATE_TEST_SUITE_P(Endpoints, UsbTestbed, ::testing::Values(USB_ENDPOINT_ISOCHRONOUS, USB_ENDPOINT_BULK),
                         [](const auto& info) { return info.param == USB_ENDPOINT_BULK ? "Bulk" : "Isochronous"; });

}  // namespace

// Shared set-up for the tests on the USB road: a freshly reset module plugged into a umockdev
// testbed, with the endpoint kind of the test's parameter, and what the tests check frames by.
#pragma once

#include "emulator/src/emulator.h"
#include "emulator/src/usb_testbed.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace usb_test {

constexpr uint32_t kWidth = 256;
constexpr uint32_t kHeight = 384;
constexpr size_t kFrameSize = kWidth * kHeight * 2;

class UsbTest : public ::testing::TestWithParam<usb_endpoint_kind> {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(usb_testbed_available()) << "run under umockdev's preload library (umockdev-wrapper)";
        // The platform's device layer lists the module of this machine's USB, not the emulated port.
        setenv("VANTREL_CAMERA", "usb", 1);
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

inline std::string EndpointName(const ::testing::TestParamInfo<usb_endpoint_kind>& info)
{
    return info.param == USB_ENDPOINT_BULK ? "Bulk" : "Isochronous";
}

#define USB_TEST_ENDPOINTS(suite)                                                                               \
    INSTANTIATE_TEST_SUITE_P(Endpoints, suite,                                                                  \
                             ::testing::Values(USB_ENDPOINT_ISOCHRONOUS, USB_ENDPOINT_BULK), usb_test::EndpointName)

// Waits until done() holds; false after the limit.
template <typename Fn> bool WaitFor(Fn done, std::chrono::milliseconds limit = std::chrono::seconds(10))
{
    const auto deadline = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// The bench scene's frames for the module's seed, rendered once each.
class SceneFrames {
public:
    const std::vector<uint8_t>& Frame(uint32_t n)
    {
        auto found = m_frames.find(n);
        if (found != m_frames.end()) return found->second;
        std::vector<uint8_t>& f = m_frames[n];
        f.resize(kFrameSize);
        emu_scene_frame(emu_seed(), n, kWidth, kHeight, f.data());
        return f;
    }

    // The scene frame, from `from` on (within `ahead` frames), that the bytes are; -1 if none.
    long Find(const uint8_t* data, size_t bytes, uint32_t from, uint32_t ahead = 64)
    {
        if (bytes != kFrameSize) return -1;
        for (uint32_t n = from; n < from + ahead; n++)
            if (std::memcmp(Frame(n).data(), data, bytes) == 0) return n;
        return -1;
    }

private:
    std::map<uint32_t, std::vector<uint8_t>> m_frames;
};

}  // namespace usb_test

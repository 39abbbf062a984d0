// The SDK on the USB road, opened and streaming as the capture worker opens it, with the camera
// unplugged at the moments the libraries below find hardest: with stream transfers done but not
// yet reaped, in the middle of vendor commands and of a firmware update. Each time the SDK
// reports a failure within seconds, closes, and after the replug opens, streams and answers again.
#include "tests/usb/unplug_helpers.h"

#include "acquisition/IrFrame.h"
#include "deverodi/src/deverodi.h"
#include "deverodi/src/doduze_dud.h"
#include "deverodi/src/vdcmd.h"
#include "emulator/src/command_model.h"
#include "emulator/src/spi_flash.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <future>

using namespace usb_test;
using namespace std::chrono_literals;

namespace {

constexpr int kCycles = 20;
constexpr uint32_t kFwSize = DODUZE_FW_SIZE;
using Bytes = std::vector<uint8_t>;

Bytes Image()
{
    Bytes img(kFwSize);
    for (uint32_t i = 0; i < kFwSize; i++) img[i] = uint8_t((i * 13 + (i >> 12)) ^ 0x5A);
    return img;
}

Bytes Flash(uint32_t address, size_t length)
{
    Bytes b(length);
    emu_flash_peek(address, length, b.data());
    return b;
}

// Runs fn on a thread of its own; when it has not returned within the limit, the process cannot
// end cleanly any more (the call holds the SDK), so the failure is reported and the program ends.
template <typename Fn> auto Within(std::chrono::seconds limit, const char* what, Fn fn)
{
    auto call = std::async(std::launch::async, fn);
    if (call.wait_for(limit) != std::future_status::ready) {
        ADD_FAILURE() << what << " has not returned after " << limit.count() << " s";
        std::fflush(stdout);
        std::_Exit(1);
    }
    return call.get();
}

class SdkUnplugged : public UsbTest {
protected:
    void SetUp() override
    {
        UsbTest::SetUp();
        deverodi_log_register(2);
    }
    void TearDown() override
    {
        JoinUnplugger();
        Close();
        uvc_camera_release();
        ircam_frame_free(&m_camera);
        // The opened camera's strings belong to the record, as they do to the capture worker's.
        std::free(m_camera.param.product);
        std::free(const_cast<char*>(m_camera.param.format));
        UsbTest::TearDown();
    }
    // Opens the camera as the capture worker does, retrying every 500 ms, and starts its stream.
    bool OpenAndStream()
    {
        const bool opened = WaitFor([&] {
            vdcmd_init();
            if (ircam_open(&m_camera) == 0) return true;
            std::this_thread::sleep_for(500ms);
            return false;
        }, 30s);
        return opened && ircam_frame_setup(&m_camera) == 0 && ircam_stream_start(&m_camera) == 0;
    }
    void Close()
    {
        Within(10s, "closing the camera", [&] {
            ircam_stream_close(&m_camera);
            ircam_close();
        });
    }
    // A frame of the stream, whole and one of the scene's.
    bool FrameOfTheScene()
    {
        Bytes frame(kFrameSize);
        if (uvc_frame_get(frame.data()) != 0) return false;
        const auto sent = uint32_t(emu_frames_delivered());
        return m_scene.Find(frame.data(), frame.size(), sent > 32 ? sent - 32 : 0) >= 0;
    }
    // Unplugs the camera from another thread once the module has seen this many more transfers.
    void UnplugAfter(size_t transfers)
    {
        emu_log_clear();
        m_unplugger = std::thread([this, transfers] {
            WaitFor([&] { return emu_log_count() >= transfers; }, 60s);
            m_unplugged = Clock::now();
            usb_testbed_unplug(m_testbed);
        });
    }
    void JoinUnplugger()
    {
        if (m_unplugger.joinable()) m_unplugger.join();
    }
    // The camera back on the bus, opened and streaming again.
    void PlugBackAndStream()
    {
        usb_testbed_replug(m_testbed);
        ASSERT_TRUE(OpenAndStream());
        ASSERT_TRUE(WaitFor([&] { return FrameOfTheScene(); }));
    }

    IrFrame m_camera{};
    SceneFrames m_scene;
    std::thread m_unplugger;
    Clock::time_point m_unplugged;
};

// libuvc submits a completed stream transfer again without looking at the result: transfers done
// before the unplug and reaped after it would never be freed, and the stream would never stop.
TEST_P(SdkUnplugged, StreamStopsWhenTransfersDoneBeforeAnUnplugAreReapedAfterIt)
{
    for (int cycle = 0; cycle < 3; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        ASSERT_TRUE(OpenAndStream());
        ASSERT_TRUE(WaitFor([&] { return FrameOfTheScene(); }));
        ASSERT_TRUE(HoldDoneTransfers(m_testbed));
        usb_testbed_unplug(m_testbed);
        Close();
        usb_testbed_replug(m_testbed);
    }
}

// The vendor commands of a session: reads, and waited writes whose completion is polled.
struct Session {
    int sn, flashRead, flashWrite;
};

Session RunCommands(Bytes& sn, Bytes& flash, Bytes& written)
{
    return Session{get_sn(sn.data()), user_flash_read(flash.data()), user_flash_write(written.data())};
}

TEST_P(SdkUnplugged, UnpluggedDuringVendorCommands)
{
    Bytes sn(16), flash(DODUZE_USER_FLASH_SIZE), written(DODUZE_USER_FLASH_SIZE, 0x3C);
    Bytes serial(16);
    emu_module_device_info(7, serial.data(), serial.size());
    std::vector<double> failed;
    ASSERT_TRUE(OpenAndStream());
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        written[cycle] = uint8_t(cycle);
        UnplugAfter(1 + size_t(cycle) * 37 % 400);
        // Over and over until the unplug makes one fail.
        Session s{};
        Within(30s, "the vendor commands", [&] {
            while ((s = RunCommands(sn, flash, written)).sn == 0 && s.flashRead == 0 && s.flashWrite == 0) {
            }
        });
        failed.push_back(Since(m_unplugged));
        JoinUnplugger();
        Close();
        PlugBackAndStream();
        const Session back = RunCommands(sn, flash, written);
        EXPECT_EQ(back.sn, 0);
        EXPECT_EQ(back.flashRead, 0);
        EXPECT_EQ(back.flashWrite, 0);
        EXPECT_EQ(sn, serial);
        EXPECT_EQ(Flash(DODUZE_USER_FLASH_ADDRESS, DODUZE_USER_FLASH_SIZE), written);
    }
    PrintFigures("vendor command failed after an unplug", failed);
}

TEST_P(SdkUnplugged, UnpluggedDuringAFirmwareUpdate)
{
    Bytes image = Image();
    ASSERT_TRUE(OpenAndStream());
    emu_log_clear();
    ASSERT_EQ(update_fw(image.data(), kFwSize), 0);
    const size_t transfers = emu_log_count();
    std::vector<double> failed;
    image[0] ^= 0xFF;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        SCOPED_TRACE("cycle " + std::to_string(cycle));
        // From the first transfer to the last sectors, in even steps.
        UnplugAfter(1 + size_t(cycle) * (transfers - 200) / (kCycles - 1));
        EXPECT_NE(Within(30s, "the update", [&] { return update_fw(image.data(), kFwSize); }), 0);
        failed.push_back(Since(m_unplugged));
        JoinUnplugger();
        Close();
        PlugBackAndStream();
    }
    // Run again from the start, the update is whole.
    EXPECT_EQ(update_fw(image.data(), kFwSize), 0);
    EXPECT_EQ(Flash(0, kFwSize), image);
    EXPECT_TRUE(emu_flash_tagged());
    EXPECT_TRUE(FrameOfTheScene());
    PrintFigures("update failed after an unplug", failed);
}

USB_TEST_ENDPOINTS(SdkUnplugged);

}  // namespace

// The camera SDK on its USB port, over the emulated module in the testbed: the port that every
// user with the camera takes.
#pragma once

#include "deverodi/src/camera_port.h"
#include "deverodi/src/deverodi.h"
#include "tests/sdk/sdk_fixture.h"
#include "tests/usb/usb_fixture.h"

namespace usb_test {

using sdk_test::StreamRequest;

inline camera_dev_t Camera()
{
    return sdk_test::EmulatedDevice();
}

class SdkOverUsb : public UsbTest {
protected:
    void SetUp() override
    {
        UsbTest::SetUp();
        deverodi_log_register(2);
        uvc_camera_release();
        camera_port_use(camera_port_usb());
        ASSERT_EQ(uvc_camera_init(), 0);
    }

    void TearDown() override
    {
        uvc_camera_stream_close(0);
        uvc_camera_close();
        uvc_camera_release();
        camera_port_use(nullptr);
        deverodi_log_register(2);
        UsbTest::TearDown();
    }

    // The camera opened as the capture worker opens it: its modes read first.
    static void OpenAsTheProgramDoes()
    {
        camera_stream_info_t infos[DEVERODI_MAX_STREAM_INFOS] = {};
        ASSERT_EQ(uvc_camera_info_get(Camera(), infos), 0);
        for (auto& info : infos) free(info.format);
        ASSERT_EQ(uvc_camera_open(Camera()), 0);
    }
};

}  // namespace usb_test

// The whole program on the USB road: `vantrel` with the default camera setting, the testbed
// preloaded into it, finds the camera and streams from it, as a user with the camera starts it.
#include "tests/support/ProgramProcess.h"
#include "tests/usb/usb_fixture.h"

#include <sys/stat.h>

#include <fstream>

using namespace usb_test;

namespace {

class ProgramOverUsb : public ::testing::TestWithParam<usb_endpoint_kind> {
protected:
    // Asks the preloaded testbed for its report and gives the value of one count; -1 if none.
    long long Count(const std::string& name)
    {
        std::ofstream(m_control) << "report\n";
        std::ifstream in(m_report);
        std::string field;
        while (in >> field)
            if (field.rfind(name + "=", 0) == 0) return std::stoll(field.substr(name.size() + 1));
        return -1;
    }

    bool Start()
    {
        m_control = (m_program.Dir() / "usb-control").string();
        m_report = (m_program.Dir() / "usb-report").string();
        if (mkfifo(m_control.c_str(), 0600) != 0) return false;
        return m_program.Start({{"LD_PRELOAD", VANTREL_USB_PRELOAD},
                                {"VANTREL_CAMERA", "usb"},
                                {"VANTREL_USB_TESTBED", GetParam() == USB_ENDPOINT_BULK ? "bulk" : "isochronous"},
                                {"VANTREL_USB_TESTBED_CONTROL", m_control},
                                {"VANTREL_USB_TESTBED_REPORT", m_report}});
    }

    app_test::ProgramProcess m_program{"program-usb"};
    std::string m_control, m_report;
};

TEST_P(ProgramOverUsb, StreamsFromTheCameraInThePreloadedTestbed)
{
    ASSERT_TRUE(Start());
    ASSERT_TRUE(m_program.WaitUntilStarted());
    EXPECT_TRUE(WaitFor([&] { return Count("frames_sent") >= 25; }, std::chrono::seconds(30)))
        << "frames sent: " << Count("frames_sent");
    EXPECT_EQ(Count("plugged"), 1);
}

USB_TEST_ENDPOINTS(ProgramOverUsb);

}  // namespace

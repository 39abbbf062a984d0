// The fixture of the tests of the window layer's own windows on a real X server, made in the test's
// own process: it connects to the server named for the tests (the test is skipped without one) and
// at the end holds the test to leaving no window of its own on the display, where the next test
// would take it for its own.
#pragma once

#include <gtest/gtest.h>

#include <unistd.h>

#include <string>

#include "platform/gdi/gdi.h"
#include "tests/xserver/XServer.h"

namespace xserver_test {

class OwnWindowsOnXServer : public ::testing::Test {
protected:
    void SetUp() override
    {
        const std::string display = XServer::NamedDisplay();
        if (display.empty()) GTEST_SKIP() << "no X server named in VANTREL_XSERVER_DISPLAY: scripts/test starts one";
        std::string reason;
        ASSERT_TRUE(m_x.Open(display, &reason)) << reason;
        platform::gdi::InstallWindowBridge();
    }
    // A test's own TearDown destroys its windows first.
    void TearDown() override
    {
        std::string left;
        EXPECT_TRUE(m_x.NoWindowLeft(getpid(), &left)) << "windows left on the display: " << left;
    }

    XServer m_x;
};

}  // namespace xserver_test

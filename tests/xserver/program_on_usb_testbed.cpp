// The program as a user with the camera runs it, its camera being the emulated module in a
// umockdev testbed: for tests and for people who want to see the USB road without a camera.
//   vantrel_on_usb_testbed isochronous|bulk CONTROL
// Run it under umockdev's preload library (umockdev-wrapper). The testbed is made here, before
// the program's own start, because its node answers the ioctls of this process only: it reads
// the transfers (isochronous ones with their packet lists) in place. CONTROL is a FIFO made by
// the caller; each line written to it, "unplug" or "replug", plugs the camera as a hand does.
// The program then runs as its own main runs it, with its own exit status.
#include "emulator/src/usb_testbed.h"
#include "platform/user/CWinApp.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <thread>

namespace {

constexpr char kQuit[] = "quit\n";

// Acts on the control lines until "quit".
void FollowControl(int control, usb_testbed* testbed)
{
    std::string pending;
    char bytes[64];
    for (ssize_t n; (n = read(control, bytes, sizeof bytes)) > 0;) {
        pending.append(bytes, static_cast<std::size_t>(n));
        for (std::size_t end; (end = pending.find('\n')) != std::string::npos; pending.erase(0, end + 1)) {
            const std::string line = pending.substr(0, end);
            if (line == "unplug")
                usb_testbed_unplug(testbed);
            else if (line == "replug")
                usb_testbed_replug(testbed);
            else if (line == "quit")
                return;
        }
    }
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 || (std::strcmp(argv[1], "isochronous") != 0 && std::strcmp(argv[1], "bulk") != 0)) {
        std::fprintf(stderr, "usage: %s isochronous|bulk CONTROL\n", argv[0]);
        return 2;
    }
    // Read and write: the FIFO never reads as ended while nobody else holds it open, and the
    // control thread is told to quit through it.
    const int control = open(argv[2], O_RDWR | O_CLOEXEC);
    if (control < 0) {
        std::perror(argv[2]);
        return 2;
    }
    usb_testbed* testbed = usb_testbed_new(std::strcmp(argv[1], "bulk") == 0 ? USB_ENDPOINT_BULK : USB_ENDPOINT_ISOCHRONOUS);
    if (testbed == nullptr) {
        std::fprintf(stderr, "%s: no testbed; run it under umockdev-wrapper\n", argv[0]);
        return 2;
    }
    std::thread follower(FollowControl, control, testbed);
    const int status = AfxWinMain();
    [[maybe_unused]] const ssize_t written = write(control, kQuit, sizeof kQuit - 1);
    follower.join();
    usb_testbed_free(testbed);
    close(control);
    return status;
}

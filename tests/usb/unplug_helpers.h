// What the tests of unplugging on the USB road share: the unplug with transfers done but not yet
// reaped, and the figures they print.
#pragma once

#include "tests/usb/usb_fixture.h"

#include <algorithm>
#include <cstdio>

namespace usb_test {

using Clock = std::chrono::steady_clock;

inline double Since(Clock::time_point t) { return std::chrono::duration<double>(Clock::now() - t).count(); }

inline void PrintFigures(const char* what, std::vector<double> seconds)
{
    if (seconds.empty()) return;
    std::sort(seconds.begin(), seconds.end());
    std::printf("%s: %.2f..%.2f s, median %.2f s (%zu times)\n", what, seconds.front(), seconds.back(),
                seconds[seconds.size() / 2], seconds.size());
}

// Stream transfers complete from now on but the host reaps none, as with a host slow to reap when
// the cable goes; true once one has completed so.
inline bool HoldDoneTransfers(usb_testbed* testbed)
{
    usb_node_counts counts;
    usb_testbed_counts(testbed, &counts);
    const uint64_t filled = counts.stream_filled;
    usb_testbed_fault_reaping_held(testbed, 1);
    return WaitFor([&] {
        usb_testbed_counts(testbed, &counts);
        return counts.stream_filled > filled;
    });
}

}  // namespace usb_test

// CPU time of the capture at 25 frames a second, per thread, side by side in one run: the capture
// worker on the camera's own road (the SDK's USB port, libuvc and libusb; the camera the emulated
// module in a umockdev testbed, streaming isochronously or in bulk, its node gated so that
// libusb's event thread sleeps until a transfer can be reaped) and on the emulated port. Each
// case runs 10 s; the counters are per cent of one core, read from /proc/self/task/*/stat:
//   capture_pct     the capture worker: fetches, averages and publishes each frame
//   frames_pct      the thread that hands each frame to the SDK: libuvc's over USB (it takes its
//                   name from the capture worker, which starts it), the module's stream thread on
//                   the emulated port
//   usb_events_pct  the port's thread that handles libusb's events (USB only)
//   libusb_pct      libusb's own thread (its device monitor; USB only)
//   module_pct      the rest: over USB the emulated module's side (its stream thread and
//                   umockdev's), which a real camera does not cost the machine
// Run it under umockdev-wrapper: without its preload library the USB cases are skipped.
#include "acquisition/CIRDataCapture.h"
#include "bench/support/ThreadCpu.h"
#include "deverodi/src/camera_port.h"
#include "deverodi/src/deverodi.h"
#include "emulator/src/emulator.h"
#include "emulator/src/usb_testbed.h"
#include "foundation/CAutoLock.h"

#include <benchmark/benchmark.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <map>
#include <string>
#include <thread>

namespace {

using namespace std::chrono_literals;
using bench_support::ThreadCpu;
using bench_support::ThreadPercent;
using bench_support::ThreadTicks;

constexpr auto kRun = 10s;

// The capture worker whose thread is named "capture" before it opens the camera, so that the
// threads it starts carry the name too.
class NamedCapture : public CIRDataCapture {
public:
    // The worker ends before this class's part of it goes.
    ~NamedCapture() override
    {
        while (!ThreadWorkerStop()) {
        }
    }

    std::atomic<long> m_tid{0};

protected:
    DWORD Action() override
    {
        if (m_tid == 0) {
            pthread_setname_np(pthread_self(), "capture");
            m_tid = gettid();
        }
        return CIRDataCapture::Action();
    }
};

uint32_t LiveSequence(NamedCapture &capture)
{
    CAutoLock lock(&capture.m_lockRecords);
    return capture.m_liveStamp.sequence;
}

bool WaitForFrames(NamedCapture &capture)
{
    const auto deadline = std::chrono::steady_clock::now() + 30s;
    const uint32_t first = LiveSequence(capture);
    while (LiveSequence(capture) < first + 25)
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        else
            std::this_thread::sleep_for(10ms);
    return true;
}

// The counters of the threads between two readings, by kind.
void CountThreads(benchmark::State &state, const std::map<long, ThreadCpu> &before,
                  const std::map<long, ThreadCpu> &after, long capture, double seconds)
{
    std::map<std::string, double> percent{
        {"capture_pct", 0}, {"frames_pct", 0}, {"usb_events_pct", 0}, {"libusb_pct", 0}, {"module_pct", 0}};
    for (const auto &[tid, thread] : after) {
        if (tid == gettid())
            continue;
        const std::string kind = tid == capture                   ? "capture_pct"
                                 : thread.name == "capture"        ? "frames_pct"
                                 : thread.name == "usb-events"     ? "usb_events_pct"
                                 : thread.name.rfind("libusb", 0) == 0 ? "libusb_pct"
                                                                   : "module_pct";
        percent[kind] += ThreadPercent(before, after, tid, seconds);
    }
    for (const auto &[kind, value] : percent)
        state.counters[kind] = value;
}

void MeasureCapture(benchmark::State &state)
{
    NamedCapture capture;
    capture.m_bLoop = 1;
    capture.m_bNotify = 0;
    if (!capture.ThreadWorkerStart() || !WaitForFrames(capture)) {
        state.SkipWithError("no frames came");
        return;
    }
    for (auto _ : state) {
        const auto before = ThreadTicks();
        const uint32_t first = LiveSequence(capture);
        const auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kRun);
        const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        CountThreads(state, before, ThreadTicks(), capture.m_tid, seconds);
        state.counters["fps"] = (LiveSequence(capture) - first) / seconds;
    }
}

// The capture on the port; the SDK lets go of the port's context after it, so that the next case
// starts with no thread of this one's.
void RunCapture(benchmark::State &state, const camera_port *port)
{
    camera_port_use(port);
    MeasureCapture(state);
    uvc_camera_release();
    camera_port_use(nullptr);
}

void BM_CaptureOverUsb(benchmark::State &state)
{
    emu_reset();
    usb_testbed *testbed = usb_testbed_new(static_cast<usb_endpoint_kind>(state.range(0)));
    if (!testbed) {
        state.SkipWithError("no testbed: run it under umockdev-wrapper");
        return;
    }
    state.SetLabel(state.range(0) == USB_ENDPOINT_BULK ? "bulk" : "isochronous");
    RunCapture(state, camera_port_usb());
    usb_testbed_free(testbed);
    emu_reset();
}
BENCHMARK(BM_CaptureOverUsb)
    ->Arg(USB_ENDPOINT_ISOCHRONOUS)
    ->Arg(USB_ENDPOINT_BULK)
    ->Iterations(1)
    ->UseRealTime()
    ->Unit(benchmark::kSecond);

void BM_CaptureOnTheEmulatedPort(benchmark::State &state)
{
    emu_reset();
    RunCapture(state, camera_port_emulated());
    emu_reset();
}
BENCHMARK(BM_CaptureOnTheEmulatedPort)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

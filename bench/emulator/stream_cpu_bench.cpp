// CPU time the emulated module's stream costs while it runs at 25 frames a second for 10 s, per
// thread, read from /proc/self/task/*/stat. Alone (a callback that does nothing), and behind the
// SDK with a reader fetching every frame as the capture worker does.
#include "deverodi/src/deverodi.h"
#include "emulator/src/emulator.h"
#include "bench/support/ThreadCpu.h"

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <map>
#include <thread>
#include <vector>

namespace {

constexpr auto kRun = std::chrono::seconds(10);
constexpr uint32_t kFrameSize = 256 * 384 * 2;

using bench_support::ThreadCpu;
using bench_support::ThreadPercent;
using bench_support::ThreadTicks;

// Per cent of one core that the threads other than `skip` used between the two readings.
double OthersPercent(const std::map<long, ThreadCpu> &before, const std::map<long, ThreadCpu> &after, long skip,
                     double seconds)
{
    double percent = 0;
    for (const auto &[tid, t] : after)
        if (tid != skip)
            percent += ThreadPercent(before, after, tid, seconds);
    return percent;
}

void Ignore(const void *, size_t, uint32_t, uint32_t, uint32_t, void *)
{
}

// The stream thread alone: the main thread sleeps while it runs.
void BM_EmulatorStreamAlone(benchmark::State &state)
{
    emu_reset();
    uint32_t token = 0;
    if (emu_open(0, &token) != 0 || emu_stream_start(token, 1, 25, Ignore, nullptr) != 0) {
        state.SkipWithError("emulated stream did not start");
        return;
    }
    const long self = gettid();
    for (auto _ : state) {
        auto before = ThreadTicks();
        uint64_t frames = emu_frames_delivered();
        auto start = std::chrono::steady_clock::now();
        std::this_thread::sleep_for(kRun);
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        state.counters["stream_cpu_pct"] = OthersPercent(before, ThreadTicks(), self, seconds);
        state.counters["fps"] = double(emu_frames_delivered() - frames) / seconds;
    }
    emu_stream_stop();
    emu_reset();
}
BENCHMARK(BM_EmulatorStreamAlone)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

// Behind the SDK: the stream thread copies each frame in, this thread fetches it as the capture
// worker would.
void BM_EmulatorStreamBehindSdk(benchmark::State &state)
{
    setenv("VANTREL_CAMERA", "emulated", 1);
    emu_reset();
    camera_dev_t dev{EMU_PRODUCT_ID, EMU_VENDOR_ID, const_cast<char *>(EMU_PRODUCT)};
    camera_param_t request{};
    request.format = "YUY2";
    request.width = 256;
    request.height = 384;
    request.frame_size = kFrameSize;
    request.fps = 25;
    request.timeout = 1000;
    if (uvc_camera_init() != 0 || uvc_camera_open(dev) != 0 || uvc_camera_stream_start(request, nullptr) != 0) {
        state.SkipWithError("emulated camera did not start");
        return;
    }
    std::vector<uint8_t> frame(kFrameSize);
    const long self = gettid();
    for (auto _ : state) {
        auto before = ThreadTicks();
        unsigned fetched = 0;
        auto start = std::chrono::steady_clock::now();
        while (std::chrono::steady_clock::now() - start < kRun)
            fetched += uvc_frame_get(frame.data()) == 0;
        double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        auto after = ThreadTicks();
        state.counters["stream_cpu_pct"] = OthersPercent(before, after, self, seconds);
        state.counters["reader_cpu_pct"] = ThreadPercent(before, after, self, seconds);
        state.counters["fps"] = fetched / seconds;
    }
    uvc_camera_stream_close(0);
    uvc_camera_close();
    uvc_camera_release();
    emu_reset();
}
BENCHMARK(BM_EmulatorStreamBehindSdk)->Iterations(1)->UseRealTime()->Unit(benchmark::kSecond);

} // namespace

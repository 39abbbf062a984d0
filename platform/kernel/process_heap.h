// The process heap kept as lean as Windows keeps its own: glibc's malloc holds on to what the
// program frees. A block of a megabyte, once freed, raises its threshold for mapping blocks on
// their own, so that every later pixel buffer of a window's paint comes from the heap, and the
// heaps keep freed pages among the live blocks for good. A long session of mixed painting (curve
// windows, thumbnails, playback beside the live image) then grows the resident set for hours
// though the live blocks do not grow. While a ProcessHeap lives, blocks of 128 KiB and more are
// always mapped on their own (and returned when freed), and the free pages inside the heaps are
// handed back to the system every period.
#pragma once

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace platform::kernel {

class ProcessHeap {
public:
    // The size from which a block is mapped on its own.
    static constexpr std::size_t kMappedBlock = 128 * 1024;

    explicit ProcessHeap(std::chrono::milliseconds trimPeriod = std::chrono::seconds(30));
    ~ProcessHeap();
    ProcessHeap(const ProcessHeap&) = delete;
    ProcessHeap& operator=(const ProcessHeap&) = delete;

private:
    void TrimEvery(std::chrono::milliseconds period);

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_stop = false;
    std::thread m_trimmer;
};

}  // namespace platform::kernel

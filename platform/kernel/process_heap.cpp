#include "platform/kernel/process_heap.h"

#include <malloc.h>

namespace platform::kernel {

ProcessHeap::ProcessHeap(std::chrono::milliseconds trimPeriod)
{
    // Setting it also fixes it: glibc no longer raises it after a mapped block is freed.
    mallopt(M_MMAP_THRESHOLD, static_cast<int>(kMappedBlock));
    m_trimmer = std::thread([this, trimPeriod] { TrimEvery(trimPeriod); });
}

ProcessHeap::~ProcessHeap()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stop = true;
    }
    m_wake.notify_one();
    m_trimmer.join();
}

void ProcessHeap::TrimEvery(std::chrono::milliseconds period)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    while (!m_wake.wait_for(lock, period, [this] { return m_stop; }))
        malloc_trim(0);
}

}  // namespace platform::kernel

// Ends the test program when what a test waits for does not come in time, saying what that was.
// A call that never returns (a reader looping inside a library on a file it cannot read) would
// otherwise hold the test, and its clean-up after it, until the suite's time-out, which says
// nothing of where.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>
#include <thread>

namespace test_support {

class Watchdog {
public:
    Watchdog(std::string what, std::chrono::seconds patience = std::chrono::seconds(30))
        : m_thread([this, what = std::move(what), patience] { Watch(what, patience); })
    {
    }
    // What the test waited for came.
    ~Watchdog()
    {
        {
            std::lock_guard lock(m_mutex);
            m_done = true;
        }
        m_wake.notify_one();
        m_thread.join();
    }
    Watchdog(const Watchdog&) = delete;
    Watchdog& operator=(const Watchdog&) = delete;

private:
    void Watch(const std::string& what, std::chrono::seconds patience)
    {
        std::unique_lock lock(m_mutex);
        if (m_wake.wait_for(lock, patience, [this] { return m_done; }))
            return;
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        std::fprintf(stderr, "[  FAILED  ] %s.%s: waited %lld s for %s; the test program ends here\n",
                     test ? test->test_suite_name() : "", test ? test->name() : "", static_cast<long long>(patience.count()),
                     what.c_str());
        std::fflush(stderr);
        std::_Exit(1);
    }

    std::mutex m_mutex;
    std::condition_variable m_wake;
    bool m_done = false;
    std::thread m_thread;  // last: it starts once the rest is ready
};

}  // namespace test_support

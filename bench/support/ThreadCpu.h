// CPU time of each thread of this process, from /proc/self/task/*/stat, for the benchmarks that
// give a thread's share of a core while something runs.
#pragma once

#include <dirent.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>

namespace bench_support {

struct ThreadCpu {
    std::string name;  // as the thread named itself (or inherited from the thread that made it)
    long ticks = 0;    // user and system time, in clock ticks
};

// Every thread of this process, by thread id.
inline std::map<long, ThreadCpu> ThreadTicks()
{
    std::map<long, ThreadCpu> threads;
    DIR* dir = opendir("/proc/self/task");
    if (!dir) return threads;
    while (dirent* entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        const std::string path = std::string("/proc/self/task/") + entry->d_name + "/stat";
        FILE* f = std::fopen(path.c_str(), "r");
        if (!f) continue;
        char line[1024] = {};
        const size_t n = std::fread(line, 1, sizeof line - 1, f);
        std::fclose(f);
        line[n] = 0;
        // The name is in parentheses and may hold spaces; after it, state is field 3, utime 14, stime 15.
        const char* open = std::strchr(line, '(');
        const char* close = std::strrchr(line, ')');
        long utime = 0, stime = 0;
        if (open && close && std::sscanf(close + 2, "%*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %ld %ld", &utime, &stime) == 2)
            threads[std::atol(entry->d_name)] = ThreadCpu{std::string(open + 1, close), utime + stime};
    }
    closedir(dir);
    return threads;
}

// Per cent of one core that the thread used between the two readings.
inline double ThreadPercent(const std::map<long, ThreadCpu>& before, const std::map<long, ThreadCpu>& after, long tid,
                            double seconds)
{
    const auto now = after.find(tid);
    if (now == after.end()) return 0.0;
    const auto then = before.find(tid);
    const long ticks = now->second.ticks - (then == before.end() ? 0 : then->second.ticks);
    return 100.0 * double(ticks) / double(sysconf(_SC_CLK_TCK)) / seconds;
}

}  // namespace bench_support

#include "platform/kernel/process_heap.h"

#include <gtest/gtest.h>
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

namespace {

using namespace std::chrono_literals;
using platform::kernel::ProcessHeap;

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kGlibcMalloc = false;
#else
constexpr bool kGlibcMalloc = true;
#endif

// The block as the program would use it: the compiler may not leave out its allocation.
void* Used(void* block)
{
    asm volatile("" : : "r"(block) : "memory");
    return block;
}

TEST(ProcessHeap, AFrameBufferIsMappedOnItsOwnAlsoAfterALargerOneWasFreed)
{
    if (!kGlibcMalloc) GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
    ProcessHeap heap;
    // A window's whole surface, freed: by default glibc then serves blocks up to its size from
    // the heap.
    void* surface = Used(std::malloc(16 << 20));
    std::memset(surface, 1, 16 << 20);
    std::free(surface);
    // Nothing left at the heaps' tops, where glibc would cut the buffer from whatever the threshold.
    malloc_trim(0);
    const auto mappedBefore = mallinfo2().hblks;
    // A display's frame of pixels.
    void* buffer = Used(std::malloc(4 << 20));
    EXPECT_EQ(mallinfo2().hblks, mappedBefore + 1) << "a frame's pixel buffer came from the heap";
    std::free(buffer);
}

// Whether the page that holds the address is in memory.
bool Resident(const void* address)
{
    const long page = sysconf(_SC_PAGESIZE);
    void* start = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(address) & ~static_cast<std::uintptr_t>(page - 1));
    unsigned char in = 0;
    return mincore(start, static_cast<std::size_t>(page), &in) == 0 && (in & 1) != 0;
}

TEST(ProcessHeap, PagesFreedAmongLiveBlocksGoBackToTheSystemWithinAPeriod)
{
    if (!kGlibcMalloc) GTEST_SKIP() << "the sanitizer's allocator stands in for glibc's";
    ProcessHeap heap(200ms);
    // Blocks of a few kilobytes, one in sixteen kept: the freed runs between the kept ones are
    // some 60 KiB each, whole pages in their middle, which glibc keeps in memory by itself.
    constexpr int kBlocks = 16 * 512, kStride = 16;
    constexpr std::size_t kSize = 4000;
    std::vector<char*> blocks(kBlocks);
    for (char*& b : blocks) {
        b = static_cast<char*>(Used(std::malloc(kSize)));
        std::memset(b, 1, kSize);
    }
    std::vector<const char*> middles;
    for (int i = 0; i < kBlocks; ++i) {
        if (i % kStride == 0) continue;
        if (i % kStride == kStride / 2) middles.push_back(blocks[i] + kSize / 2);
        std::free(blocks[i]);
    }
    auto residentShare = [&] {
        int resident = 0;
        for (const char* m : middles) resident += Resident(m) ? 1 : 0;
        return static_cast<double>(resident) / static_cast<double>(middles.size());
    };
    const auto deadline = std::chrono::steady_clock::now() + 10s;
    while (residentShare() > 0.5 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(20ms);
    EXPECT_LE(residentShare(), 0.5) << "the freed pages stayed in memory";
    for (int i = 0; i < kBlocks; i += kStride) std::free(blocks[i]);
}

}  // namespace

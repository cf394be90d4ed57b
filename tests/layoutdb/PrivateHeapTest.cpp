#include "layoutdb/PrivateHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <set>
#include <thread>
#include <vector>

namespace {

bool Aligned(void* p) { return (reinterpret_cast<uintptr_t>(p) & 7) == 0; }

TEST(PrivateHeap, SizesFromZeroToLargeGiveAlignedUsableBlocks) {
  const size_t sizes[] = {0, 1, 7, 8, 23, 24, 100, 240, 241, 255, 256, 257, 1000, 4096, 65535, 65536,
                          100000, 262128, 262129, 262144, 1 << 20, 5u << 20};
  std::vector<void*> blocks;
  for (size_t n : sizes) {
    void* p = PrivateHeapAlloc(n);
    ASSERT_NE(p, nullptr) << n;
    EXPECT_TRUE(Aligned(p)) << n;
    std::memset(p, 0xAB, n);  // the whole block is writable (ASan checks the bounds)
    blocks.push_back(p);
  }
  std::set<void*> distinct(blocks.begin(), blocks.end());
  EXPECT_EQ(distinct.size(), blocks.size());
  for (void* p : blocks) PrivateHeapFree(p);
  PrivateHeapFree(nullptr);  // does nothing
}

TEST(PrivateHeap, RefusedRequestsGiveNull) {
  EXPECT_EQ(PrivateHeapAlloc(SIZE_MAX), nullptr);
  EXPECT_EQ(PrivateHeapAlloc(SIZE_MAX - 127), nullptr);
  // A request the system cannot map.
  EXPECT_EQ(PrivateHeapAlloc(SIZE_MAX / 2), nullptr);
  // count * size overflows: checked because count exceeds 0xFFFF.
  EXPECT_EQ(PrivateHeapCalloc(0x10000, SIZE_MAX / 0x8000), nullptr);
  EXPECT_EQ(PrivateHeapCalloc(SIZE_MAX / 2, 3), nullptr);
}

TEST(PrivateHeap, CallocZeroesReusedMemory) {
  // Dirty a block, free it, and take the same size class again with calloc.
  for (size_t n : {24u, 200u, 3000u, 70000u, 300000u}) {
    unsigned char* dirty = static_cast<unsigned char*>(PrivateHeapAlloc(n));
    std::memset(dirty, 0xFF, n);
    PrivateHeapFree(dirty);
    unsigned char* p = static_cast<unsigned char*>(PrivateHeapCalloc(n / 4, 4));
    ASSERT_NE(p, nullptr);
    for (size_t i = 0; i < n / 4 * 4; ++i) ASSERT_EQ(p[i], 0) << n << " at " << i;
    PrivateHeapFree(p);
  }
  void* z = PrivateHeapCalloc(0, 16);
  EXPECT_NE(z, nullptr);
  PrivateHeapFree(z);
}

TEST(PrivateHeap, FreedSmallBlocksAreReused) {
  void* a = PrivateHeapAlloc(40);
  PrivateHeapFree(a);
  void* b = PrivateHeapAlloc(40);
  EXPECT_EQ(a, b);
  PrivateHeapFree(b);
}

TEST(PrivateHeap, DirectMappedBlocksGoBackToTheSystem) {
  size_t mappings = privheap::DirectMappingCount();
  size_t footprint = privheap::Footprint();
  // 262129 bytes pad to exactly 262144: the first request with a mapping of its own.
  void* big = PrivateHeapAlloc(262129);
  ASSERT_NE(big, nullptr);
  EXPECT_EQ(privheap::DirectMappingCount(), mappings + 1);
  EXPECT_GE(privheap::Footprint(), footprint + 262144);
  PrivateHeapFree(big);
  EXPECT_EQ(privheap::DirectMappingCount(), mappings);
  EXPECT_EQ(privheap::Footprint(), footprint);

  // One byte less stays in the heap.
  void* below = PrivateHeapAlloc(262128);
  EXPECT_EQ(privheap::DirectMappingCount(), mappings);
  PrivateHeapFree(below);
}

// Segments left without a block in use go back to the system; blocks still in
// use keep theirs, and nothing of a segment given back stays in the bins (a
// block taken from one would fault when written).
TEST(PrivateHeap, WhollyFreeSegmentsGoBackToTheSystem) {
  std::thread([] {  // a thread of its own: its own arena
    privheap::ReleaseFreeSegments();
    const size_t base = privheap::Footprint();
    constexpr size_t kSegment = 8u << 20;
    auto fill = [](std::vector<unsigned char*>& out) {
      for (int i = 0; i < 300000; ++i) {
        size_t n = 16 + static_cast<size_t>(i % 200);
        auto* p = static_cast<unsigned char*>(PrivateHeapAlloc(n));
        ASSERT_NE(p, nullptr);
        std::memset(p, 1, n);
        out.push_back(p);
      }
    };
    std::vector<unsigned char*> blocks;
    fill(blocks);
    ASSERT_GE(privheap::Footprint(), base + 4 * kSegment);
    unsigned char* first = blocks.front();
    unsigned char* middle = blocks[blocks.size() / 2];
    for (unsigned char* p : blocks)
      if (p != first && p != middle) PrivateHeapFree(p);
    EXPECT_GT(privheap::ReleaseFreeSegments(), 0u);
    EXPECT_LE(privheap::Footprint(), base + 2 * kSegment);
    EXPECT_EQ(first[0], 1);
    EXPECT_EQ(middle[15], 1);
    std::vector<unsigned char*> again;
    fill(again);
    for (unsigned char* p : again) PrivateHeapFree(p);
    PrivateHeapFree(first);
    PrivateHeapFree(middle);
    privheap::ReleaseFreeSegments();
    EXPECT_LE(privheap::Footprint(), base);
  }).join();
}

// A thread cuts its small blocks from a run of its own; when it ends, the
// rest of the run goes back, so the segments it filled can go to the system
// once another thread has freed its blocks.
TEST(PrivateHeap, AnEndedThreadLeavesNoSegmentBehind) {
  privheap::ReleaseFreeSegments();
  const size_t base = privheap::Footprint();
  std::vector<void*> blocks;
  std::thread([&blocks] {
    for (int i = 0; i < 300000; ++i) blocks.push_back(PrivateHeapAlloc(40));
  }).join();
  EXPECT_GT(privheap::Footprint(), base);
  for (void* p : blocks) PrivateHeapFree(p);
  privheap::ReleaseFreeSegments();
  EXPECT_LE(privheap::Footprint(), base);
}

// A thread that gives back its run and the untouched pages past it goes on
// with blocks that overlap none of its earlier ones, whose contents stay.
TEST(PrivateHeap, ThreadGivingBackItsRestGoesOn) {
  privheap::ReleaseFreeSegments();
  const size_t base = privheap::Footprint();
  std::vector<uint64_t*> blocks;
  std::thread([&blocks] {
    for (int round = 0; round < 3; ++round) {
      for (int i = 0; i < 20000; ++i) {
        auto* p = static_cast<uint64_t*>(PrivateHeapAlloc(48));
        for (int k = 0; k < 6; ++k) p[k] = blocks.size();
        blocks.push_back(p);
      }
      privheap::TrimThreadRest();
    }
  }).join();
  for (size_t i = 0; i < blocks.size(); ++i) {
    for (int k = 0; k < 6; ++k) ASSERT_EQ(blocks[i][k], i) << "block " << i;
    PrivateHeapFree(blocks[i]);
  }
  privheap::ReleaseFreeSegments();
  EXPECT_LE(privheap::Footprint(), base);
}

TEST(PrivateHeap, ThreadsAllocateAndFreeAtOnce) {
  constexpr int kThreads = 8;
  constexpr int kRounds = 20000;
  std::vector<std::thread> threads;
  std::vector<int> failures(kThreads, 0);
  // Segments are given back while the others allocate and free.
  std::atomic<bool> done{false};
  std::thread releaser([&done] {
    while (!done.load()) privheap::ReleaseFreeSegments();
  });
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([t, &failures] {
      std::vector<unsigned char*> mine;
      for (int i = 0; i < kRounds; ++i) {
        size_t n = 8 + static_cast<size_t>((i * 37 + t * 11) % 700);
        auto* p = static_cast<unsigned char*>(PrivateHeapAlloc(n));
        if (!p) { ++failures[t]; continue; }
        std::memset(p, t + 1, n);
        mine.push_back(p);
        if (i % 3 == 0) {
          unsigned char* q = mine[mine.size() / 2];
          if (q[0] != t + 1) ++failures[t];  // another thread wrote into our block
          PrivateHeapFree(q);
          mine.erase(mine.begin() + static_cast<long>(mine.size() / 2));
        }
      }
      for (auto* p : mine) {
        if (p[0] != t + 1) ++failures[t];
        PrivateHeapFree(p);
      }
    });
  }
  for (auto& th : threads) th.join();
  done = true;
  releaser.join();
  for (int t = 0; t < kThreads; ++t) EXPECT_EQ(failures[t], 0) << "thread " << t;
}

using PrivateHeapDeathTest = ::testing::Test;

TEST(PrivateHeapDeathTest, ForeignAndDoubleFreesAbort) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_DEATH(PrivateHeapFree(reinterpret_cast<void*>(16)), "");
  EXPECT_DEATH(
      {
        void* p = PrivateHeapAlloc(64);
        PrivateHeapFree(p);
        PrivateHeapFree(p);
      },
      "");
}

}  // namespace

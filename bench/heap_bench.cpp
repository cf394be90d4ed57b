// The private heap against glibc malloc: a million small blocks allocated and
// then freed, in creation order and in shuffled order, on one thread and on
// several at once.
//   build/bench/heap_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <random>
#include <vector>

#include "layoutdb/PrivateHeap.h"

namespace {

constexpr int kBlocks = 1000000;

struct Glibc {
  static void* Alloc(size_t n) { return std::malloc(n); }
  static void Free(void* p) { std::free(p); }
};
struct Private {
  static void* Alloc(size_t n) { return PrivateHeapAlloc(n); }
  static void Free(void* p) { PrivateHeapFree(p); }
};

// Sizes typical of element records and short coordinate blocks.
std::vector<size_t> Sizes() {
  std::mt19937 rng(1);
  std::vector<size_t> s(kBlocks);
  for (auto& v : s) v = 16 + rng() % 100;
  return s;
}

template <class A>
void AllocThenFree(benchmark::State& state) {
  auto sizes = Sizes();
  std::vector<void*> blocks(kBlocks);
  std::vector<size_t> order(kBlocks);
  for (int i = 0; i < kBlocks; ++i) order[i] = static_cast<size_t>(i);
  if (state.range(0)) std::shuffle(order.begin(), order.end(), std::mt19937(2));
  for (auto _ : state) {
    for (int i = 0; i < kBlocks; ++i) {
      blocks[i] = A::Alloc(sizes[i]);
      static_cast<char*>(blocks[i])[0] = 1;
    }
    for (size_t i : order) A::Free(blocks[i]);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kBlocks);
}

template <class A>
void Threads(benchmark::State& state) {
  auto sizes = Sizes();
  const int per = kBlocks / state.threads();
  std::vector<void*> blocks(static_cast<size_t>(per));
  for (auto _ : state) {
    for (int i = 0; i < per; ++i) blocks[i] = A::Alloc(sizes[i]);
    for (int i = 0; i < per; ++i) A::Free(blocks[i]);
  }
  state.SetItemsProcessed(state.iterations() * per);
}

BENCHMARK_TEMPLATE(AllocThenFree, Glibc)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(AllocThenFree, Private)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Threads, Glibc)->Threads(1)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK_TEMPLATE(Threads, Private)->Threads(1)->Threads(4)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

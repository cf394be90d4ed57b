// Nearest-point search over a layout whose geometry is mostly placed through
// arrays: the walk flattens every placed boundary once per query.
#include <benchmark/benchmark.h>

#include "layoutdb/CalcNnb.h"
#include "layoutdb/WalkFixtures.h"

namespace {

// LEAF: ten rectangles; ROW: 100 x 1 array of LEAF; TOP: 1 x 100 array of
// ROW turned by 90 degrees, and a few rectangles of its own.
struct ArrayLayout {
  LibBuilder b{0.001};
  WalkDocument doc{b.lib()};
  ArrayLayout() {
    b.Struct("LEAF");
    for (int i = 0; i < 10; ++i) b.Rect(1, 0, i * 100, 0, i * 100 + 50, 400);
    b.End();
    b.Struct("ROW").ARef("LEAF", 100, 1, 0, 0, 100000, 0, 0, 0).End();
    b.Struct("TOP").Rect(1, 0, -500, -500, -100, -100).ARef("ROW", 1, 100, 0, 0, 0, 0, 0, 100000, 90).End();
    doc.AddLayer(1, 0);
    doc.active = ShowTop(b, "TOP");
  }
};

void BM_NearestOverArrays(benchmark::State& state) {
  ArrayLayout layout;
  DBox view{-1e6, -1e6, 1e6, 1e6};
  DPoint q{37.3, 12.1};
  for (auto _ : state) {
    CCalcNnb search(&layout.doc, &q);
    search.SetViewBox(&view);
    search.Calculate();
    benchmark::DoNotOptimize(search.bestDist);
  }
  state.counters["boundaries/s"] =
      benchmark::Counter(10.0 * 100 * 100 * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_NearestOverArrays)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

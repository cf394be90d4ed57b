#include "document/core/LayerTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

LayerStatus* Make(int16_t layer, int16_t datatype) { return CreateDefaultLayerStatus(layer, datatype); }

TEST(LayerTable, CellsOfTheCoveredPairs) {
  struct Case {
    int layer, datatype, cell;
  } cases[] = {
      {0, -1, 0}, {0, 0, 1}, {1, -1, 257}, {1, 0, 258}, {255, 255, 65791},
      // No cell: outside layers 0-255 or datatypes -1 to 255.
      {-1, 0, -1}, {256, 0, -1}, {0, 256, -1}, {0, -2, -1}, {-32768, -32768, -1}, {32767, 32767, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CLayerTable::CellIndex(c.layer, c.datatype), c.cell) << c.layer << "," << c.datatype;
  }
}

TEST(LayerTable, PairsOutsideTheTableAreKeptApart) {
  CLayerTable t;
  // (0, 257) and (1, 0) share a layer key; (-1, 0) and (0, -258) too.
  LayerStatus* a = t.GetOrCreate(0, 257, Make);
  LayerStatus* b = t.GetOrCreate(1, 0, Make);
  LayerStatus* c = t.GetOrCreate(-1, 0, Make);
  LayerStatus* d = t.GetOrCreate(0, -258, Make);
  EXPECT_NE(a, b);
  EXPECT_NE(c, d);
  EXPECT_EQ(t.Get(0, 257), a);
  EXPECT_EQ(t.Get(1, 0), b);
  EXPECT_EQ(t.Get(-1, 0), c);
  EXPECT_EQ(t.Get(0, -258), d);
  EXPECT_EQ(t.Get(-32768, 32767), nullptr);
  EXPECT_EQ(a->datatype, 257);
  EXPECT_EQ(t.Count(), 4u);
}

TEST(LayerTable, SetKeepsReplacedEntriesUntilCleared) {
  CLayerTable t;
  LayerStatus* first = CreateDefaultLayerStatus(3, 1);
  LayerStatus* second = CreateDefaultLayerStatus(3, 1);
  LayerStatus* outside = CreateDefaultLayerStatus(300, 1);
  t.Set(first);
  t.Set(first);  // the same entry again replaces nothing
  t.Set(second);
  t.Set(outside);
  t.Set(nullptr);
  EXPECT_EQ(t.Get(3, 1), second);
  EXPECT_EQ(t.Get(300, 1), outside);
  // The replaced entry is still readable (a painter may hold it) and is freed
  // with the table: the address sanitizer checks that each goes exactly once.
  EXPECT_EQ(first->layer, 3);
  t.Clear();
  EXPECT_EQ(t.Get(3, 1), nullptr);
  EXPECT_EQ(t.Count(), 0u);
}

// The drawing thread and the GUI thread may meet a missing pair at the same
// moment; every thread must get the one entry, and no entry may leak.
TEST(LayerTable, ThreadsAskingForTheSameMissingPairGetOneEntry) {
  constexpr int kThreads = 8;
  const std::pair<int16_t, int16_t> pairs[] = {{7, 3}, {0, -1}, {255, 255}, {-5, 2}, {1000, -7}};
  for (int round = 0; round < 50; ++round) {
    CLayerTable t;
    std::atomic<int> ready{0};
    std::vector<std::vector<LayerStatus*>> got(kThreads);
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        ready.fetch_add(1);
        while (ready.load() < kThreads) {
        }
        for (auto [l, d] : pairs) got[i].push_back(t.GetOrCreate(l, d, Make));
      });
    }
    for (auto& th : threads) th.join();
    for (size_t p = 0; p < std::size(pairs); ++p) {
      LayerStatus* e = got[0][p];
      ASSERT_NE(e, nullptr);
      EXPECT_EQ(e->layer, pairs[p].first);
      EXPECT_EQ(e->datatype, pairs[p].second);
      EXPECT_EQ(t.Get(pairs[p].first, pairs[p].second), e);
      for (int i = 1; i < kThreads; ++i) EXPECT_EQ(got[i][p], e);
    }
    EXPECT_EQ(t.Count(), std::size(pairs));
  }
}

}  // namespace

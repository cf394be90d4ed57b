#include "document/core/LayerTable.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace {

LayerStatus* Make(uint16_t layer, uint16_t datatype) { return CreateDefaultLayerStatus(layer, datatype); }

TEST(LayerTable, CellsOfTheCoveredPairs) {
  struct Case {
    int layer, datatype, cell;
  } cases[] = {
      {0, 0, 1}, {1, 0, 258}, {255, 255, 65791},
      // No cell: outside layers 0-255 or datatypes 0 to 255.
      {256, 0, -1}, {0, 256, -1}, {40003, 0, -1}, {65535, 65535, -1}, {32767, 32767, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CLayerTable::CellIndex(c.layer, c.datatype), c.cell) << c.layer << "," << c.datatype;
  }
}

TEST(LayerTable, PairsOutsideTheTableAreKeptApart) {
  CLayerTable t;
  // (0, 257) sits where a cell of (1, 0) would under layer * 257 + datatype;
  // the full 16-bit range above 32767 has no cell either.
  LayerStatus* a = t.GetOrCreate(0, 257, Make);
  LayerStatus* b = t.GetOrCreate(1, 0, Make);
  LayerStatus* c = t.GetOrCreate(65535, 0, Make);
  LayerStatus* d = t.GetOrCreate(0, 65535, Make);
  EXPECT_NE(a, b);
  EXPECT_NE(c, d);
  EXPECT_EQ(t.Get(0, 257), a);
  EXPECT_EQ(t.Get(1, 0), b);
  EXPECT_EQ(t.Get(65535, 0), c);
  EXPECT_EQ(t.Get(0, 65535), d);
  EXPECT_EQ(c->layer, 65535);
  EXPECT_EQ(t.Get(32768, 32767), nullptr);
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
  const std::pair<uint16_t, uint16_t> pairs[] = {{7, 3}, {0, 0}, {255, 255}, {65531, 2}, {1000, 65529}};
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

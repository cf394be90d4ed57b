#include "document/core/StructureHierarchy.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "layoutdb/LayoutFixtures.h"

using namespace hierarchy;

namespace {

// The tree as "label/parent-label" lines in item order.
std::vector<std::string> Describe(const StructureSummary& s) {
  std::vector<std::string> out;
  for (size_t i = 0; i < s.tree.items.size(); ++i) {
    const int64_t parent = s.tree.items[i].parent;
    out.push_back(ItemLabel(s, i) + "/" + (parent < 0 ? "-" : ItemLabel(s, static_cast<size_t>(parent))));
  }
  return out;
}

}  // namespace

// T places A twice and an array of B once; A holds three boundaries, B a
// box, T a path.
TEST(StructureHierarchy, MergedChildrenCountsAndBothTextStyles) {
  LibBuilder b;
  b.Struct("A").Rect(1, 0, 0, 0, 1, 1).Rect(1, 0, 2, 0, 3, 1).Rect(2, 0, 0, 2, 1, 3).End();
  b.Struct("B").Box(3, 0, 0, 0, 4, 4).End();
  b.Struct("T").SRef("A", 0, 0).ARef("B", 2, 3, 0, 0, 20, 0, 0, 30).SRef("A", 50, 0);
  b.Path(4, 0, 2, 0, {{0, 0}, {100, 0}}).End();
  StructureSummary s = Summarize(b["T"]);
  EXPECT_EQ(Describe(s), (std::vector<std::string>{"T/-", "A (2)/T", "B/T"}));
  EXPECT_EQ(s.tree.references, 3u);
  EXPECT_EQ(s.totals.boundaries, 6u);
  EXPECT_EQ(s.totals.boxes, 1u);
  EXPECT_EQ(s.totals.paths, 1u);
  const std::string tail = " 1 arefs,  2 srefs,  6 boundaries,  1 boxes,  1 paths,  " +
                           std::to_string(s.totals.pairs) + " num_xy_pairs ";
  EXPECT_GT(s.totals.pairs, 0u);
  EXPECT_EQ(StatisticsText(s, TextStyle::Hierarchy), " 3 ref.structures,  2 hier. levels\n" + tail);
  EXPECT_EQ(StatisticsText(s, TextStyle::Switch), " 3 ref.structures, 2 hier. levels,\n" + tail);

  // A structure placing nothing: the root alone, no reference or levels part.
  StructureSummary leaf = Summarize(b["B"]);
  EXPECT_EQ(Describe(leaf), (std::vector<std::string>{"B/-"}));
  EXPECT_EQ(StatisticsText(leaf, TextStyle::Hierarchy), " 1 boxes,  5 num_xy_pairs ");
  // Nothing for null.
  EXPECT_TRUE(Summarize(nullptr).tree.items.empty());
}

// T -> D, E; D -> F; E -> F; F -> G; and a reference to a structure the
// library lacks, which is neither shown nor counted.
TEST(StructureHierarchy, SharedChildHasItsChildrenOnlyWhereFirstMet) {
  LibBuilder b;
  b.Struct("G").Rect(1, 0, 0, 0, 1, 1).End();
  b.Struct("F").SRef("G", 0, 0).End();
  b.Struct("D").SRef("F", 0, 0).SRef("MISSING", 0, 0).End();
  b.Struct("E").SRef("F", 0, 0).End();
  b.Struct("T").SRef("D", 0, 0).SRef("E", 0, 0).End();
  StructureSummary s = Summarize(b["T"]);
  EXPECT_EQ(Describe(s), (std::vector<std::string>{"T/-", "D/T", "E/T", "F/D", "F/E", "G (2)/F"}));
  EXPECT_EQ(s.tree.items[5].parent, 3);  // under D's F
  EXPECT_EQ(s.tree.references, 6u);      // D, E, F twice, G twice
  EXPECT_EQ(s.tree.deepestLevel, 3u);
  EXPECT_EQ(s.totals.boundaries, 2u);
}

TEST(StructureHierarchy, CyclesAreCutAndTheWalkEnds) {
  LibBuilder b;
  b.Struct("A").Rect(1, 0, 0, 0, 1, 1).SRef("B", 0, 0).End();
  b.Struct("B").SRef("A", 0, 0).SRef("C", 0, 0).End();
  b.Struct("C").SRef("C", 0, 0).Rect(2, 0, 0, 0, 1, 1).End();
  StructureSummary s = Summarize(b["A"]);
  EXPECT_EQ(Describe(s), (std::vector<std::string>{"A/-", "B/A", "C/B"}));
  EXPECT_EQ(s.tree.cyclesSkipped, 2u);
  EXPECT_EQ(s.totals.boundaries, 2u);
  // C's own reference is skipped but C still places something: level 3 counts.
  EXPECT_EQ(StatisticsText(s, TextStyle::Hierarchy).substr(0, 35), " 2 ref.structures,  4 hier. levels\n");
}

TEST(StructureHierarchy, TenThousandDeepChainAndCountsBeyondThirtyTwoBits) {
  constexpr int kDepth = 10000;
  LibBuilder chain;
  for (int i = kDepth - 1; i >= 0; --i) {
    chain.Struct("C" + std::to_string(i)).Rect(1, 0, 0, 0, 1, 1);
    if (i + 1 < kDepth) chain.SRef(("C" + std::to_string(i + 1)).c_str(), 0, 0);
    chain.End();
  }
  StructureSummary s = Summarize(chain["C0"]);
  ASSERT_EQ(s.tree.items.size(), size_t(kDepth));
  EXPECT_EQ(s.tree.items.back().parent, kDepth - 2);
  EXPECT_EQ(s.tree.deepestLevel, uint32_t(kDepth - 1));
  EXPECT_EQ(s.totals.boundaries, uint64_t(kDepth));
  EXPECT_EQ(StatisticsText(s, TextStyle::Switch).substr(0, 41), " 9999 ref.structures, 10000 hier. levels,");

  // 40 levels, each placing the next twice: 2^40 boundaries at the bottom.
  LibBuilder doubling;
  for (int i = 40; i >= 0; --i) {
    doubling.Struct("D" + std::to_string(i));
    if (i == 40) doubling.Rect(1, 0, 0, 0, 1, 1);
    else doubling.SRef(("D" + std::to_string(i + 1)).c_str(), 0, 0).SRef(("D" + std::to_string(i + 1)).c_str(), 9, 0);
    doubling.End();
  }
  StructureSummary d = Summarize(doubling["D0"]);
  EXPECT_EQ(d.totals.boundaries, uint64_t(1) << 40);
  EXPECT_EQ(d.tree.items.back().count, uint64_t(1) << 40);
  EXPECT_EQ(ItemLabel(d, d.tree.items.size() - 1), "D40 (1099511627776)");
}

TEST(StructureHierarchy, NewNamesTheFormatsCannotHoldAreRefused) {
  struct {
    std::string name;
    bool refused;
  } cases[] = {
      {"NEW_NAME$1?", false}, {std::string(kMaxStructureNameLength, 'A'), false}, {"", true},
      {"TWO WORDS", true},    {"TAB\tNAME", true},       {"caf\xc3\xa9", true},
      {std::string(kMaxStructureNameLength + 1, 'A'), true},
  };
  for (const auto& c : cases) EXPECT_EQ(!NewNameRefusal(c.name).empty(), c.refused) << c.name.size();
}

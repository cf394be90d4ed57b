#include "document/core/SelectionLists.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace selection;

namespace {

// The tree as "name/parent-name:count" lines in item order.
std::vector<std::string> Describe(const HierarchyTree& t, const std::vector<std::string>& names) {
  std::vector<std::string> out;
  for (const TreeItem& i : t.items) {
    std::string parent = i.parent < 0 ? "-" : names[t.items[i.parent].node];
    out.push_back(names[i.node] + "/" + parent + ":" + std::to_string(i.count));
  }
  return out;
}

}  // namespace

TEST(SelectionLists, PresenceCellsOnlyInsideTheTableAndLinesInOrder) {
  std::vector<unsigned char> table(kPresenceSize, 0);
  struct {
    int64_t layer, datatype;
    bool inside;
  } cases[] = {
      {3, 9, true}, {0, -1, true}, {255, 255, true}, {3, 0, true},  // inside, given out of order
      {-1, 0, false}, {256, 0, false}, {0, -2, false}, {0, 256, false}, {70000, 5, false}, {5, -40000, false},
  };
  for (const auto& c : cases) EXPECT_EQ(MarkPresence(table.data(), c.layer, c.datatype), c.inside) << c.layer;
  EXPECT_EQ(PresenceLines(table.data()),
            (std::vector<std::string>{"0     -1", "3     0", "3     9", "255     255"}));
  EXPECT_FALSE(MarkPresence(nullptr, 1, 1));
  EXPECT_TRUE(PresenceLines(nullptr).empty());
}

TEST(SelectionLists, ScanRowFilters) {
  struct {
    const char* name;
    uint8_t flags;
    bool rootsOnly, emptyAlso, shown;
  } cases[] = {
      {"A", 0, false, false, true},
      {"A", kFlagEmpty, false, false, false},
      {"A", kFlagEmpty, false, true, true},
      {"A", 0, true, false, false},
      {"A", kFlagRoot, true, false, true},
      {"A", kFlagRoot | kFlagEmpty, true, false, false},
      {"A", kFlagRoot | kFlagEmpty, true, true, true},
      {nullptr, kFlagRoot, false, true, false},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ScanRowShown(c.name, c.flags, c.rootsOnly, c.emptyAlso), c.shown)
        << int(c.flags) << c.rootsOnly << c.emptyAlso;
}

TEST(SelectionLists, TitlesAndInformationTexts) {
  EXPECT_EQ(ListTitle(0, -1), "  Structures:0 (#0)");
  EXPECT_EQ(ListTitle(12, 5), "  Structures:12 (#6)");

  ElementTotals t;
  t.boundaries = 4;
  t.srefs = 2;
  t.pairs = 5000000000ull;  // beyond 32 bits
  EXPECT_EQ(ScanInfoText(t, 6, 3, true),
            " 6 ref.structures,  4 hier. levels\n 2 srefs,  4 boundaries, \n 5000000000 num_xy_pairs ");
  EXPECT_EQ(ScanInfoText(t, 0, 0, true), " 2 srefs,  4 boundaries, \n 5000000000 num_xy_pairs ");
  // References only to structures the file does not define: levels, no count.
  EXPECT_EQ(ScanInfoText(t, 0, 1, true), " 2 hier. levels\n 2 srefs,  4 boundaries, \n 5000000000 num_xy_pairs ");
  EXPECT_EQ(ScanInfoText(t, 6, 3, false), "");
  EXPECT_EQ(LoadInfoText(t, 3, true), " 3 hier.levels \n 2 srefs,  4 boundaries, \n 5000000000 num_xy_pairs ");
  EXPECT_EQ(LoadInfoText(t, 1, true), " 2 srefs,  4 boundaries, \n 5000000000 num_xy_pairs ");
  EXPECT_EQ(LoadInfoText(t, 3, false), "");
  EXPECT_EQ(LoadInfoText(ElementTotals{}, 1, true), "");

  EXPECT_EQ(TreeItemLabel("D", 1), "D");
  EXPECT_EQ(TreeItemLabel("D", 3), "D (3)");
}

TEST(SelectionLists, HierarchyTreeListsEachChildOncePerLevelAndParent) {
  // A -> B, C; B -> D; C -> D; D -> E.
  const std::vector<std::string> names{"A", "B", "C", "D", "E"};
  std::vector<std::vector<int64_t>> refs{{1, 2}, {3}, {3}, {4}, {}};
  HierarchyTree t = BuildHierarchyTree(refs, 0);
  EXPECT_EQ(Describe(t, names),
            (std::vector<std::string>{"A/-:1", "B/A:1", "C/A:1", "D/B:1", "D/C:1", "E/D:2"}));
  EXPECT_EQ(t.items[5].parent, 3);  // under the D below B
  EXPECT_EQ(t.references, 6u);
  EXPECT_EQ(t.deepestLevel, 3u);
  EXPECT_EQ(ScanInfoText(ElementTotals{}, t.references, t.deepestLevel, true),
            " 6 ref.structures,  4 hier. levels\n");

  // One child placed three times, a reference to an undefined structure and a
  // structure without references.
  refs = {{1, -1, 1, 1, 99}, {}};
  t = BuildHierarchyTree(refs, 0);
  ASSERT_EQ(t.items.size(), 2u);
  EXPECT_EQ(t.items[1].count, 3u);
  EXPECT_EQ(t.references, 3u);
  t = BuildHierarchyTree(refs, 1);
  EXPECT_EQ(t.items.size(), 1u);
  EXPECT_EQ(t.references, 0u);
  EXPECT_EQ(t.deepestLevel, 0u);
  EXPECT_TRUE(BuildHierarchyTree(refs, 7).items.empty());

  // Every reference names a structure the file does not define: nothing is
  // counted, yet the structure has a second level.
  t = BuildHierarchyTree({{-1, 99}}, 0);
  EXPECT_EQ(t.references, 0u);
  EXPECT_EQ(ScanInfoText(ElementTotals{}, t.references, t.deepestLevel, true), " 2 hier. levels\n");
}

TEST(SelectionLists, HierarchyTreeEndsOnCyclesAndCountsManyPathsWithoutWalkingThem) {
  // A -> A and A -> B -> C -> B: the closing references are skipped.
  std::vector<std::vector<int64_t>> refs{{0, 1}, {2}, {1}};
  HierarchyTree t = BuildHierarchyTree(refs, 0);
  EXPECT_EQ(t.cyclesSkipped, 2u);
  EXPECT_EQ(Describe(t, {"A", "B", "C"}), (std::vector<std::string>{"A/-:1", "B/A:1", "C/B:1"}));

  // 64 levels of two references each: 2^64 - 1 paths saturate, in no time.
  refs.assign(65, {});
  for (int i = 0; i < 64; ++i) refs[i] = {i + 1, i + 1};
  t = BuildHierarchyTree(refs, 0);
  EXPECT_EQ(t.items.size(), 65u);
  EXPECT_EQ(t.items[64].count, UINT64_MAX);
  EXPECT_EQ(t.references, UINT64_MAX);
  EXPECT_EQ(t.deepestLevel, 64u);
}

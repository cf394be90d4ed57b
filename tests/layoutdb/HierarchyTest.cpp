/*
 * Checks structure levels, hierarchy nodes, bounding boxes and document extents in a library.
 * SmallLib builds TOP placing A and B, with A placing B turned by 90 degrees. The tests drive
 * CalcLevels, CalcHierBBoxes, RecalcBBox and RecalcAllBBoxes, then read levels, child nodes,
 * structure and reference boxes, and the ranges a TestDocument receives. Unresolved and empty
 * targets, cyclic placements and a deep chain of shared placements show that these passes end, log
 * once per pass, and compute each structure once.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <string>
#include <vector>

#include "layoutdb/Hierarchy.h"
#include "layoutdb/LayoutFixtures.h"
#include "layoutdb/ModelLogCapture.h"

namespace {

std::vector<std::string> Names(const std::vector<CGDSStructure*>& v) {
  std::vector<std::string> out;
  // A structure without a name shows up as an empty string.
  for (CGDSStructure* s : v) out.push_back(s->GetName() ? s->GetName() : "");
  return out;
}

DBox Box(CGDSStructure* s) { return DBox{s->x1, s->y1, s->x2, s->y2}; }

// Exact comparison holds because every coordinate here is a whole number.
void ExpectBox(const DBox& b, double x1, double y1, double x2, double y2) {
  EXPECT_DOUBLE_EQ(b.x1, x1);
  EXPECT_DOUBLE_EQ(b.y1, y1);
  EXPECT_DOUBLE_EQ(b.x2, x2);
  EXPECT_DOUBLE_EQ(b.y2, y2);
}

// TOP -> A -> B and TOP -> B, in user units of 1.
struct SmallLib : LibBuilder {
  SmallLib() : LibBuilder(1.0) {
    Struct("B").Rect(1, 0, 0, 0, 10, 5).End();
    Struct("A").Rect(1, 0, 0, 0, 1, 1).SRef("B", 100, 0, 90).End();
    Struct("TOP").SRef("A", 0, 1000).SRef("B", -50, 0).End();
  }
};

TEST(Hierarchy, LevelsNodesAndBoxesOfASmallLibrary) {
  SmallLib b;
  CGDSLib* lib = b.lib();
  std::vector<CGDSStructure*> deepest;
  lib->GetDeepestStructures(deepest);
  // Nothing counts as deepest before levels are calculated.
  EXPECT_TRUE(deepest.empty());
  lib->CalcLevels();
  EXPECT_EQ(b["TOP"]->GetLevel(), 3);
  EXPECT_EQ(b["A"]->GetLevel(), 2);
  EXPECT_EQ(b["B"]->GetLevel(), 1);
  lib->GetDeepestStructures(deepest);
  EXPECT_EQ(Names(deepest), std::vector<std::string>{"TOP"});
  std::vector<CGDSStructure*> roots;
  lib->GetRootStructures(roots);
  // All three structures come back, in the order they were defined.
  EXPECT_EQ(Names(roots), (std::vector<std::string>{"B", "A", "TOP"}));

  lib->CalcHierBBoxes(b["TOP"]);
  for (const char* n : {"TOP", "A", "B"}) EXPECT_TRUE(b[n]->IsBBoxValid()) << n;
  ExpectBox(Box(b["B"]), 0, 0, 10, 5);
  // B's (0, 0)-(10, 5) turned by 90 degrees is (-5, 0)-(0, 10); moved to (100, 0) it is (95,
  // 0)-(100, 10), and joined with A's unit square that gives (0, 0)-(100, 10).
  ExpectBox(Box(b["A"]), 0, 0, 100, 10);  // B turned by 90 degrees at (100, 0)
  // A at (0, 1000) covers (0, 1000)-(100, 1010), and B at (-50, 0) covers (-50, 0)-(-40, 5), so
  // together they span (-50, 0)-(100, 1010).
  ExpectBox(Box(b["TOP"]), -50, 0, 100, 1010);
  CGDSElement* refToA = (*b["TOP"]->refs)[0];
  // The reference element keeps the placed box of its target.
  EXPECT_EQ(refToA->xmax, 100);
  EXPECT_EQ(refToA->ymax, 1010);
  EXPECT_EQ(refToA->GetRefStructure(), b["A"]);

  ASSERT_NE(b["TOP"]->GetChildren(), nullptr);
  EXPECT_EQ(Names(*b["TOP"]->GetChildren()), (std::vector<std::string>{"A", "B"}));
  EXPECT_EQ(Names(*b["A"]->GetChildren()), std::vector<std::string>{"B"});
  for (CGDSStructure* node : *b["TOP"]->GetChildren()) {
    EXPECT_EQ(node->GetRoot(), b["TOP"]);
    EXPECT_FALSE(node->IsRoot());
    std::vector<CGDSStructure*> up;
    node->GetAncestors(up);
    EXPECT_EQ(up, std::vector<CGDSStructure*>{b["TOP"]});
  }
  EXPECT_TRUE(b["TOP"]->IsRoot());
  std::vector<CGDSStructure*> all;
  lib->CollectAllNodes(all);
  // Each structure is followed by its child nodes: B has none, A has B, and TOP has A and B.
  EXPECT_EQ(Names(all), (std::vector<std::string>{"B", "A", "B", "TOP", "A", "B"}));

  // A second pass makes no nodes and keeps the boxes.
  lib->CalcHierBBoxes(b["TOP"]);
  EXPECT_EQ(b["TOP"]->GetChildren()->size(), 2u);
  EXPECT_EQ(b["A"]->GetChildren()->size(), 1u);
  ExpectBox(Box(b["TOP"]), -50, 0, 100, 1010);

  // Invalidating and recomputing gives the same box.
  b["TOP"]->InvalidateBBox();
  b["TOP"]->RecalcBBox();
  EXPECT_TRUE(b["TOP"]->IsBBoxValid());
  ExpectBox(Box(b["TOP"]), -50, 0, 100, 1010);
  lib->RecalcAllBBoxes();
  ExpectBox(Box(b["TOP"]), -50, 0, 100, 1010);
  EXPECT_EQ(b["TOP"]->GetChildren()->size(), 2u);

  int depth = 1;
  // depth starts at 1 and reaches 3 through TOP, A and B.
  b["TOP"]->CalcDepth(b["TOP"], &depth);
  EXPECT_EQ(depth, 3);
  std::map<CGDSStructure*, int> collected;
  depth = 1;
  b["TOP"]->CollectHierarchy(collected, lib, b["TOP"], &depth);
  EXPECT_EQ(depth, 3);
  // The map holds the two distinct structures below TOP, A and B.
  EXPECT_EQ(collected.size(), 2u);
}

TEST(Hierarchy, UnknownAndEmptyTargets) {
  LibBuilder b(1.0);
  b.Struct("EMPTY").End();
  b.Struct("H1").Rect(1, 0, 0, 0, 1, 1).SRef("NOWHERE", 0, 0).End();
  b.Struct("H2").Rect(1, 0, 0, 0, 1, 1).SRef("EMPTY", 0, 0).End();
  b.lib()->CalcHierBBoxes(b["H1"]);
  b.lib()->CalcHierBBoxes(b["H2"]);
  // An unresolved reference leaves the box invalid and adds no node, yet the coordinates still
  // cover H1's own square.
  EXPECT_FALSE(b["H1"]->IsBBoxValid());
  EXPECT_EQ(b["H1"]->GetChildren(), nullptr);
  ExpectBox(Box(b["H1"]), 0, 0, 1, 1);
  CGDSElement* toEmpty = (*b["H2"]->refs)[0];
  // A reference to a structure with no elements is marked both box-valid and empty, so H2's box
  // counts as valid.
  EXPECT_EQ(toEmpty->flags & (kElemBoxValid | kElemRefEmpty), kElemBoxValid | kElemRefEmpty);
  EXPECT_TRUE(b["H2"]->IsBBoxValid());

  // ResolveRef of an unknown name: false, no box, one more node each call.
  CGDSElement* unknown = (*b["H1"]->refs)[0];
  EXPECT_FALSE(unknown->ResolveRef(b["H1"], nullptr));
  EXPECT_FALSE(unknown->ResolveRef(b["H1"], nullptr));
  EXPECT_EQ(unknown->flags & kElemBoxValid, 0);
  // Two calls on the unknown name leave two nodes.
  EXPECT_EQ(b["H1"]->GetChildren()->size(), 2u);
  EXPECT_EQ(b.lib()->ResolveStructRefs(b["H1"]), b["H1"]);
  // ResolveStructRefs returns the structure it is given, null included.
  EXPECT_EQ(b.lib()->ResolveStructRefs(nullptr), nullptr);
}

TEST(Hierarchy, CyclesTerminateAndLogOncePerPass) {
  ModelLogCapture log;
  LibBuilder b(1.0);
  b.Struct("SELF").Rect(1, 0, 0, 0, 10, 10).SRef("SELF", 100, 0).End();
  b.Struct("A").Rect(1, 0, 0, 0, 10, 10).SRef("B", 0, 100).End();
  b.Struct("B").Rect(1, 0, 0, 0, 20, 20).SRef("A", 0, 100).End();
  b.Struct("TOP").SRef("A", 0, 0).SRef("SELF", 0, 0).Rect(2, 0, 0, 0, 1, 1).End();
  CGDSLib* lib = b.lib();

  lib->CalcLevels();
  // Both cycles together give a single log line for the whole CalcLevels pass.
  EXPECT_EQ(log.Count("Cyclic reference"), 1u);
  // The placement of SELF inside itself does not raise its level.
  EXPECT_EQ(b["SELF"]->GetLevel(), 1);
  EXPECT_EQ(b["TOP"]->GetLevel(), 3);

  lib->CalcHierBBoxes(b["TOP"]);
  EXPECT_EQ(log.Count("Cyclic reference"), 2u);
  ExpectBox(Box(b["SELF"]), 0, 0, 10, 10);  // the cyclic placement adds nothing
  ExpectBox(Box(b["B"]), 0, 0, 20, 20);
  // B's placement back into A adds nothing, so B stays at (0, 0)-(20, 20); placed at (0, 100) it
  // spans up to (20, 120), joined with A's (0, 0)-(10, 10).
  ExpectBox(Box(b["A"]), 0, 0, 20, 120);
  ExpectBox(Box(b["TOP"]), 0, 0, 20, 120);
  EXPECT_TRUE(b["TOP"]->IsBBoxValid());
  lib->CalcHierBBoxes(b["TOP"]);  // idempotent, even here
  ExpectBox(Box(b["SELF"]), 0, 0, 10, 10);

  LibBuilder c(1.0);
  c.Struct("SELF").Rect(1, 0, 0, 0, 10, 10).SRef("SELF", 100, 0).End();
  c.Struct("A").Rect(1, 0, 0, 0, 10, 10).SRef("B", 0, 100).End();
  c.Struct("B").Rect(1, 0, 0, 0, 20, 20).SRef("A", 0, 100).End();
  size_t before = log.Count("Cyclic reference");
  c.lib()->RecalcAllBBoxes();
  EXPECT_GE(log.Count("Cyclic reference"), before + 1);
  // Without a named top, SELF's box stays invalid, yet its coordinates still hold its own square.
  EXPECT_FALSE(c["SELF"]->IsBBoxValid());
  ExpectBox(Box(c["SELF"]), 0, 0, 10, 10);
  c["SELF"]->CalcSBBox(c.lib());  // on its own, too, the self-placement adds nothing
  c["SELF"]->CalcSBBox(c.lib());
  ExpectBox(Box(c["SELF"]), 0, 0, 10, 10);
  int depth = 1;
  c["A"]->CalcDepth(c["A"], &depth);
  // The cycle through B is cut, so the depth reaches only 2.
  EXPECT_EQ(depth, 2);
  TestDocument doc;
  c["A"]->RegisterExtents(&doc);
  EXPECT_FALSE(doc.ranges.empty());
}

TEST(Hierarchy, DeepSharedChainIsComputedOncePerStructure) {
  LibBuilder b(1.0);
  b.Struct("L0").Rect(1, 0, 0, 0, 1, 1).End();
  // Each level places the one below twice, which gives 2^39 paths to L0, so the time bound only
  // holds if each structure is computed once.
  for (int k = 1; k < 40; ++k) {
    std::string prev = "L" + std::to_string(k - 1);
    b.Struct("L" + std::to_string(k)).SRef(prev.c_str(), 0, 0).SRef(prev.c_str(), 0, 1).End();
  }
  auto start = std::chrono::steady_clock::now();
  b.lib()->CalcLevels();
  b.lib()->CalcHierBBoxes(b["L39"]);
  int depth = 1;
  b["L39"]->CalcDepth(b["L39"], &depth);
  b.lib()->RecalcAllBBoxes();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_EQ(depth, 40);
  EXPECT_EQ(b["L39"]->GetLevel(), 40);
  // Each level shifts the second copy up by one, so 1 + 39 gives a height of 40.
  ExpectBox(Box(b["L39"]), 0, 0, 1, 40);

  // A chain whose bottom never resolves gets no box anywhere; each structure
  // is still computed once per pass, not once per path.
  LibBuilder c(1.0);
  c.Struct("L0").SRef("MISSING", 0, 0).End();
  for (int k = 1; k < 40; ++k) {
    std::string prev = "L" + std::to_string(k - 1);
    c.Struct("L" + std::to_string(k)).SRef(prev.c_str(), 0, 0).SRef(prev.c_str(), 0, 1).End();
  }
  start = std::chrono::steady_clock::now();
  c["L39"]->RecalcBBox();
  EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(2));
  EXPECT_FALSE(c["L39"]->IsBBoxValid());
  // GetBBox also reports failure when the bottom never resolves.
  EXPECT_FALSE(c["L39"]->GetBBox(nullptr, nullptr));
}

TEST(Hierarchy, BoxesThroughReferences) {
  LibBuilder b(1.0);
  b.Struct("S");
  DBox in{0, 0, 10, 5}, out{};
  b.SRef("X", 100, 0, 90);
  TfBBox(b.last(), in, &out);
  // (0, 0)-(10, 5) turned by 90 degrees and moved to (100, 0) becomes (95, 0)-(100, 10).
  ExpectBox(out, 95, 0, 100, 10);
  b.ARef("X", 3, 1, 0, 0, 60, 0, 0, 0);
  TfBBox(b.last(), in, &out);
  // Three columns over (60, 0) step by 20, so the copies start at x 0, 20 and 40 and end at x 50.
  ExpectBox(out, 0, 0, 50, 5);
  b.SRef("X", 0, 0, 0, 2, true);
  TfBBox(b.last(), in, &out);
  // Scaling by 2 gives (0, 0)-(20, 10), and mirroring across the x axis gives (0, -10)-(20, 0).
  ExpectBox(out, 0, -10, 20, 0);
  b.SRef("X", 0, 0, 30);
  TfBBox(b.last(), in, &out);
  // At 30 degrees the corner (0, 5) goes to x = -5 sin 30 = -2.5, and the top comes from (10, 5)
  // at y = 5 cos 30 + 10 sin 30.
  EXPECT_NEAR(out.x1, -2.5, 1e-9);
  EXPECT_NEAR(out.y2, 5 * std::cos(0.5235987755982988) + 10 * 0.5, 1e-9);
  b.Rect(1, 0, 0, 0, 1, 1);
  ModelLogCapture log;
  DBox kept{1, 2, 3, 4};
  // A boundary is not a reference: the output box keeps its previous value and one line is logged.
  TfBBox(b.last(), in, &kept);
  ExpectBox(kept, 1, 2, 3, 4);
  EXPECT_EQ(log.Count("tfbbx for unknown type element"), 1u);
  b.End();

  RefPlacement p{10, 20, 5, 0, 0, 7, 3, 2, 1.0, 0.0, false};
  DPoint corners[4];
  PlacePointAref(p, DPoint{1, 1}, corners);
  EXPECT_DOUBLE_EQ(corners[0].x, 11);
  EXPECT_DOUBLE_EQ(corners[1].x, 21);
  EXPECT_DOUBLE_EQ(corners[2].y, 28);
  // Corner 3 takes corner 1's x and corner 2's y, so it combines both array steps.
  EXPECT_DOUBLE_EQ(corners[3].x, 21);
  EXPECT_DOUBLE_EQ(corners[3].y, 28);
}

TEST(Hierarchy, ExtentsReachTheDocument) {
  SmallLib b;
  b.lib()->CalcHierBBoxes(b["TOP"]);
  TestDocument doc;
  b["TOP"]->RegisterExtents(&doc);
  ASSERT_EQ(doc.ranges.size(), 1u);
  // Only the valid structure box of TOP is registered, with its top edge at 1010.
  EXPECT_EQ(doc.ranges[0].box[3], 1010);
  // TOP was the third structure added, so its index is 2.
  EXPECT_EQ(doc.ranges[0].libIndex, 2);
  EXPECT_EQ(doc.featureUpdates, std::vector<const CGDSStructure*>{b["TOP"]});
  b["TOP"]->RegisterExtents(nullptr);  // no document: nothing

  // A structure whose box is not valid registers element by element,
  // repeated copies included.
  LibBuilder c(1.0);
  c.Struct("LEAF").Rect(1, 0, 0, 0, 1, 1).End();
  c.Struct("S").Rect(1, 0, 0, 0, 10, 10).Rect(1, 0, 30, 0, 40, 10).SRef("LEAF", 500, 500).End();
  TestDocument d2;
  c["S"]->RegisterExtents(&d2);
  ASSERT_FALSE(d2.ranges.empty());
  // The last range ends at x 40, the right edge of the second rectangle.
  EXPECT_EQ(d2.ranges.back().box[2], 40);
}

}  // namespace

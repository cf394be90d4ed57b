/*
 * Checks that flattening a shown top structure walks its references and passes each placed
 * boundary or box to a vertex writer as a point list in user units. FlattenTop builds a
 * FlattenWalk over a fresh RecordingVertexWriter and either a given or a local FlattenState, then
 * calls FlattenReferences from the top. Each test then inspects the recorded lists, their layer
 * entries and the model log. The cases cover placement transforms, arrays with repeated
 * boundaries, layer filtering and creation, the in-use mark, unresolved, cyclic and over-deep
 * references, oversized arrays, and two threads walking at once.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "layoutdb/ModelLogCapture.h"
#include "layoutdb/WalkFixtures.h"

namespace {

// Everything top places, as the vertex writer would receive it.
RecordingVertexWriter FlattenTop(WalkDocument& doc, CGDSStructure* top, FlattenState* state = nullptr) {
  // Used only when the caller passes no state, so the state then lasts just for this one walk.
  FlattenState own;
  RecordingVertexWriter out;
  FlattenWalk w(top, &doc, nullptr, FlatSink::Vertices(&out), state ? state : &own);
  FlattenReferences(w, top);
  return out;
}

// The 1e-9 tolerance absorbs rounding from the user-unit scale and from the rotation arithmetic.
void ExpectPoint(const DPoint& p, double x, double y) {
  EXPECT_NEAR(p.x, x, 1e-9);
  EXPECT_NEAR(p.y, y, 1e-9);
}

struct PlacementCase {
  double angle, mag;
  bool reflect;
  double x, y;  // where the leaf's corner (10, 5) lands, database units
};

TEST(Flatten, ReferencePlacesPointsInUserUnits) {
  // Worked case: with angle 90, mag 2 and reflect, the corner (10, 5) is mirrored to (10, -5),
  // scaled to (20, -10), turned to (10, 20), and moved by (100, 50) to (110, 70).
  const PlacementCase cases[] = {
      {0, 1, false, 110, 55},   {90, 1, false, 95, 60},      {0, 1, true, 110, 45},
      {90, 2, true, 110, 70},   {180, 0.5, false, 95, 47.5}, {270, 1, false, 105, 40},
  };
  for (const PlacementCase& c : cases) {
    SCOPED_TRACE(testing::Message() << "angle " << c.angle << " mag " << c.mag << " reflect " << c.reflect);
    LibBuilder b(0.001);
    b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 5).End();
    b.Struct("TOP").SRef("LEAF", 100, 50, c.angle, c.mag, c.reflect).End();
    WalkDocument doc(b.lib());
    doc.AddLayer(1, 0);
    auto out = FlattenTop(doc, ShowTop(b, "TOP"));
    // A rectangle arrives as one closed list of five points.
    ASSERT_EQ(out.lists.size(), 1u);
    ASSERT_EQ(out.lists[0].size(), 5u);
    // Point 0 is the leaf's origin, so it lands on the reference point (100, 50) under every
    // transform, scaled by 0.001.
    ExpectPoint(out.lists[0][0], 0.1, 0.05);
    // Point 2 of the rectangle is the corner (10, 5).
    ExpectPoint(out.lists[0][2], c.x * 0.001, c.y * 0.001);
  }
}

// TOP places MID turned by 90 degrees at (1000, 0); MID holds a 2 x 2 array
// of LEAF (column step (20, 0), row step (0, 30)); LEAF's boundary is repeated
// at three offsets.
TEST(Flatten, ArraysAndRepeatedBoundariesInCopyOrder) {
  LibBuilder b(0.001);
  b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 5).End();
  CGDSElement* base = b.last();
  // Each repetition adds a copy of the base boundary shifted by dx along x.
  for (int dx : {100, 200, 300}) b["LEAF"]->AddRepetition(base, dx, 0);
  // The column point (40, 0) over 2 columns gives a step of (20, 0), and the row point (0, 60)
  // over 2 rows gives a step of (0, 30).
  b.Struct("MID").ARef("LEAF", 2, 2, 0, 0, 40, 0, 0, 60).End();
  b.Struct("TOP").SRef("MID", 1000, 0, 90).End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  auto out = FlattenTop(doc, ShowTop(b, "TOP"));
  // Four array copies times one base and three repeated boundaries gives 16 lists.
  ASSERT_EQ(out.lists.size(), 16u);
  // The array's copies: (column 0, row 0), (0, 1), (1, 0), (1, 1).
  const DPoint inMid[4] = {{0, 0}, {0, 30}, {20, 0}, {20, 30}};
  for (int k = 0; k < 4; ++k) {
    SCOPED_TRACE(k);
    // (x, y) in MID lands at (1000 - y, x).
    ExpectPoint(out.lists[k][0], (1000 - inMid[k].y) * 0.001, inMid[k].x * 0.001);
  }
  // Then the repeated copies, offset by offset, each in the array's order.
  for (int o = 0; o < 3; ++o)
    for (int k = 0; k < 4; ++k) {
      SCOPED_TRACE(testing::Message() << "offset " << o << " copy " << k);
      // Offset o is the (o + 1)th repetition, 100, 200 or 300 units along x inside LEAF, before
      // the 90 degree turn.
      double dx = 100.0 * (o + 1);
      ExpectPoint(out.lists[4 + 4 * o + k][0], (1000 - inMid[k].y) * 0.001, (inMid[k].x + dx) * 0.001);
    }
}

// Paths and texts are not handed on, but their layer pairs get entries like
// any other (logged when the table lacks them).
TEST(Flatten, OnlyBoundariesAndBoxesAreHandedOn) {
  // User units of 1.0 leave the coordinates unscaled.
  LibBuilder b(1.0);
  b.Struct("LEAF")
      .Rect(1, 0, 0, 0, 10, 10)
      .Box(1, 0, 20, 20, 30, 30)
      .Path(1, 0, 4, 0, {{0, 50}, {100, 50}})
      .Text(1, 0, 5, 5, "label")
      .Path(5, 2, 4, 0, {{0, 60}, {100, 60}})
      .Text(6, 3, 5, 5, "other")
      .End();
  b.Struct("TOP").SRef("LEAF", 0, 0).End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  ModelLogCapture log;
  auto out = FlattenTop(doc, ShowTop(b, "TOP"));
  // Only the rectangle and the box arrive; the paths and texts on layer 1 and on the unknown pairs
  // do not.
  ASSERT_EQ(out.lists.size(), 2u);
  ExpectPoint(out.lists[0][2], 10, 10);
  ExpectPoint(out.lists[1][2], 30, 30);
  // Each unknown pair is logged once even though it is not drawn; the pair (1, 0) is in the table
  // and logs nothing.
  EXPECT_EQ(log.Count("unidentified layer 5??"), 1u);
  EXPECT_EQ(log.Count("unidentified layer 6??"), 1u);
  EXPECT_NE(doc.GetLayerStatus(5, 2), nullptr);
  EXPECT_NE(doc.GetLayerStatus(6, 3), nullptr);
  // Known now: a second walk logs nothing more.
  FlattenTop(doc, ShowTop(b, "TOP"));
  // The entries made by the first walk keep the total at two lines.
  EXPECT_EQ(log.Count("unidentified layer"), 2u);
}

TEST(Flatten, HiddenAndMissingLayers) {
  // createMissing decides whether a pair missing from the table gets an entry during the walk.
  for (bool create : {true, false}) {
    SCOPED_TRACE(create);
    LibBuilder b(1.0);
    b.Struct("LEAF").Rect(1, 0, 0, 0, 1, 1).Rect(2, 0, 0, 0, 2, 2).Rect(3, 7, 0, 0, 3, 3).End();
    b.Struct("TOP").SRef("LEAF", 0, 0).End();
    WalkDocument doc(b.lib());
    LayerStatus* shown = doc.AddLayer(1, 0);
    // Layer 2 is added hidden, so its rectangle never arrives in either case.
    doc.AddLayer(2, 0, false);
    doc.createMissing = create;
    CGDSStructure* top = ShowTop(b, "TOP");
    ModelLogCapture log;
    auto out = FlattenTop(doc, top);
    // Without createMissing no entry is made, so the pair is logged twice instead of once.
    EXPECT_EQ(log.Count("unidentified layer 3??"), create ? 1u : 2u);
    if (create) {
      ASSERT_EQ(out.lists.size(), 2u);
      // Each recorded list carries the layer entry it was drawn with; with createMissing, the
      // rectangle on (3, 7) comes after the one on (1, 0).
      EXPECT_EQ(out.layers[0], shown);
      EXPECT_EQ(out.layers[1], doc.GetLayerStatus(3, 7));
      ExpectPoint(out.lists[1][2], 3, 3);
    } else {
      ASSERT_EQ(out.lists.size(), 1u);
      ExpectPoint(out.lists[0][2], 1, 1);
    }
  }
}

TEST(Flatten, EmitHonoursLayerFilterVisibilityAndInUseMark) {
  LibBuilder b(1.0);
  b.Struct("TOP").Rect(1, 0, 0, 0, 1, 1).End();
  WalkDocument doc(b.lib());
  LayerStatus* entry = doc.AddLayer(1, 0);
  CGDSStructure* top = ShowTop(b, "TOP");
  FlattenState st;
  RecordingVertexWriter out;
  FlattenWalk w(top, &doc, nullptr, FlatSink::Vertices(&out), &st);
  // A record without a chain hands on its own outline once.
  CElemPaintRec& r = st.elemRec;
  r.chain = nullptr;
  r.layer = entry;
  r.node = top;
  for (int i = 0; i < 5; ++i) r.outline[i] = {double(i), double(-i)};
  const uint16_t other = 2, same = 1;
  // A filter naming layer 2 rejects a record on layer 1.
  FlatEmit(w, &r, &other);
  EXPECT_TRUE(out.lists.empty());
  // A matching filter and a null filter each let the outline through once.
  FlatEmit(w, &r, &same);
  FlatEmit(w, &r, nullptr);
  ASSERT_EQ(out.lists.size(), 2u);
  ExpectPoint(out.lists[0][4], 4, -4);
  // Neither a hidden layer nor a node whose inUse is 0 emits anything, so the count stays at two.
  entry->visible = false;
  FlatEmit(w, &r, nullptr);
  entry->visible = true;
  top->inUse = 0;
  FlatEmit(w, &r, nullptr);
  EXPECT_EQ(out.lists.size(), 2u);
  r.chain = &st.chain;
}

TEST(Flatten, SkipsUnresolvedTargetsAndWorksOnlyUnderAShownRoot) {
  LibBuilder b(1.0);
  b.Struct("LEAF").Rect(1, 0, 0, 0, 1, 1).End();
  // The reference to MISSING does not resolve and is skipped without a log line.
  b.Struct("MID").SRef("MISSING", 0, 0).SRef("LEAF", 5, 5).End();
  b.Struct("TOP").SRef("MID", 0, 0).End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  CGDSStructure* top = ShowTop(b, "TOP");
  {
    ModelLogCapture log;
    auto out = FlattenTop(doc, top);
    ASSERT_EQ(out.lists.size(), 1u);
    ExpectPoint(out.lists[0][0], 5, 5);
    EXPECT_TRUE(log.lines().empty());
  }
  // With inUse cleared, the top is no longer shown and the walk yields nothing.
  top->inUse = 0;
  EXPECT_TRUE(FlattenTop(doc, top).lists.empty());
}

TEST(Flatten, RaisesTheRootLevelToTheDeepestElement) {
  LibBuilder b(1.0);
  b.Struct("C").Rect(1, 0, 0, 0, 1, 1).End();
  b.Struct("B").SRef("C", 0, 0).End();
  b.Struct("A").SRef("B", 0, 0).End();
  b.Struct("TOP").SRef("A", 0, 0).End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  CGDSStructure* top = ShowTop(b, "TOP");
  // The level is set too low on purpose; TOP, A, B and C make four levels, which the walk raises
  // it to.
  top->level = 1;
  EXPECT_EQ(FlattenTop(doc, top).lists.size(), 1u);
  EXPECT_EQ(top->GetLevel(), 4);
}

TEST(Flatten, CyclicReferencesAreNotFollowed) {
  LibBuilder b(1.0);
  b.Struct("B").Rect(1, 0, 0, 0, 2, 2).SRef("A", 100, 0).End();
  CGDSElement* back = b.last();
  b.Struct("A").Rect(1, 0, 0, 0, 1, 1).SRef("B", 10, 0).End();
  b.Struct("TOP").SRef("A", 0, 0).End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  CGDSStructure* top;
  {
    // Catches whatever ShowTop logs, so the later count sees only the walk.
    ModelLogCapture quiet;
    top = ShowTop(b, "TOP");
  }
  back->SetRefStructure(b["A"]);  // resolved, so only the walk's own guard stops it
  ModelLogCapture log;
  auto out = FlattenTop(doc, top);
  ASSERT_EQ(out.lists.size(), 2u);
  ExpectPoint(out.lists[0][2], 1, 1);
  // B is placed at (10, 0), so its 2 x 2 rectangle's far corner lands at (12, 2); B's placement
  // back into A is cut off and logged.
  ExpectPoint(out.lists[1][2], 12, 2);
  EXPECT_EQ(log.Count("Cyclic reference"), 1u);
}

TEST(Flatten, NestingBeyondTheDepthLimitIsLeftOut) {
  LibBuilder b(1.0);
  // The chain runs S0 to Sn with n ten levels past the limit, and only Sn holds a shape.
  const int n = kMaxFlattenDepth + 10;
  b.Struct("S" + std::to_string(n)).Rect(1, 0, 0, 0, 1, 1).End();
  for (int i = n - 1; i >= 0; --i)
    b.Struct("S" + std::to_string(i)).SRef(("S" + std::to_string(i + 1)).c_str(), 0, 0).End();
  b.Struct("MID5").SRef("S1000", 0, 0).SRef(("S" + std::to_string(n)).c_str(), 7, 7).End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  ModelLogCapture log;
  auto out = FlattenTop(doc, ShowTop(b, "S0"));
  EXPECT_TRUE(out.lists.empty());
  EXPECT_EQ(log.Count("nested too deeply"), 1u);
  // A shallow placement of the same leaf still arrives.
  EXPECT_EQ(FlattenTop(doc, ShowTop(b, "MID5")).lists.size(), 2u);
}

TEST(Flatten, AbsurdArrayTotalsAreRefused) {
  LibBuilder b(1.0);
  b.Struct("LEAF").Rect(1, 0, 0, 0, 1, 1).End();
  // 30000 x 30000 copies of LEAF inside BIG, then 32767 x 32767 copies of BIG in TOP, is far
  // beyond any accepted total.
  b.Struct("BIG").ARef("LEAF", 30000, 30000, 0, 0, 60000, 0, 0, 60000).End();
  b.Struct("TOP").ARef("BIG", 32767, 32767, 0, 0, 32767, 0, 0, 32767).SRef("LEAF", 9, 9).End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  ModelLogCapture log;
  auto out = FlattenTop(doc, ShowTop(b, "TOP"));
  ASSERT_EQ(out.lists.size(), 1u);  // only the plain placement
  ExpectPoint(out.lists[0][0], 9, 9);
  EXPECT_GE(log.Count("Too many placed copies"), 1u);
}

TEST(Flatten, WalksOnTwoThreadsGiveTheSameLists) {
  LibBuilder b(0.001);
  b.Struct("LEAF").Boundary(1, 0, {{0, 0}, {7, 0}, {7, 3}, {2, 9}, {0, 5}, {0, 0}}).End();
  b.Struct("MID").ARef("LEAF", 3, 4, 0, 0, 30, 0, 0, 40, 30).End();
  b.Struct("TOP").ARef("MID", 5, 5, 0, 0, 500, 0, 0, 500, 90, 2).SRef("LEAF", 1, 1, 45, 1, true).End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  CGDSStructure* top = ShowTop(b, "TOP");
  auto expected = FlattenTop(doc, top).lists;
  // 25 copies of MID times 12 copies of LEAF, plus the single rotated, reflected placement.
  ASSERT_EQ(expected.size(), 5u * 5u * 3u * 4u + 1u);
  std::vector<std::vector<PointList>> got(2);
  std::vector<std::thread> threads;
  for (int t = 0; t < 2; ++t)
    threads.emplace_back([&, t] {
      for (int round = 0; round < 20; ++round) got[t] = FlattenTop(doc, top).lists;
    });
  for (auto& th : threads) th.join();
  for (const auto& lists : got) {
    ASSERT_EQ(lists.size(), expected.size());
    for (size_t i = 0; i < lists.size(); ++i)
      for (size_t p = 0; p < lists[i].size(); ++p) {
        // Exact equality is expected: concurrent walks must give the same bits, not merely close
        // values.
        EXPECT_EQ(lists[i][p].x, expected[i][p].x);
        EXPECT_EQ(lists[i][p].y, expected[i][p].y);
      }
  }
}

}  // namespace

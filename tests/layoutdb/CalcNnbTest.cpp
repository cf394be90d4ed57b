#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "layoutdb/CalcNnb.h"
#include "layoutdb/WalkFixtures.h"

namespace {

struct Found {
  bool any;
  DPoint p;
  double dist;
};

Found Search(WalkDocument& doc, DPoint q, const DBox* view = nullptr) {
  CCalcNnb search(&doc, &q);
  search.SetViewBox(view);
  search.Calculate();
  return Found{search.result != nullptr, search.result ? *search.result : DPoint{0, 0}, search.bestDist};
}

void ExpectFound(const Found& f, double x, double y, double dist) {
  ASSERT_TRUE(f.any);
  EXPECT_NEAR(f.p.x, x, 1e-9);
  EXPECT_NEAR(f.p.y, y, 1e-9);
  EXPECT_NEAR(f.dist, dist, 1e-9 * std::max(1.0, dist));
}

struct SegCase {
  DPoint q, a, b, expect;
};

TEST(NearestPoint, ClosestPointOnSegment) {
  const SegCase cases[] = {
      {{3, 4}, {0, 0}, {0, 10}, {0, 4}},      // vertical, beside
      {{3, -1}, {0, 0}, {0, 10}, {0, 0}},     // vertical, below
      {{3, 12}, {0, 10}, {0, 0}, {0, 10}},    // vertical, above, ends swapped
      {{5, -3}, {0, 0}, {10, 0}, {5, 0}},     // horizontal
      {{-4, 1}, {10, 0}, {0, 0}, {0, 0}},     // horizontal, left of both
      {{0, 10}, {0, 0}, {10, 10}, {5, 5}},    // sloped, foot inside
      {{-2, -1}, {0, 0}, {10, 10}, {0, 0}},   // sloped, beyond the low end
      {{20, 11}, {10, 10}, {0, 0}, {10, 10}}, // sloped, beyond the high end
      {{0, 0}, {0, 0}, {0, 0}, {0, 0}},       // a degenerate segment
  };
  for (const SegCase& c : cases) {
    DPoint got{};
    ASSERT_TRUE(ClosestPointOnSegment(c.q, c.a, c.b, &got));
    EXPECT_NEAR(got.x, c.expect.x, 1e-12) << c.q.x << "," << c.q.y;
    EXPECT_NEAR(got.y, c.expect.y, 1e-12) << c.q.x << "," << c.q.y;
  }
}

TEST(NearestPoint, SteepEdgeFarFromTheOrigin) {
  // Slope 1e6 at x = 5000: the foot stays accurate to well below a database
  // unit (slope and intercept alone would misplace it by 5e-7).
  DPoint a{5000, 0}, b{5000.001, 1000}, got{};
  ASSERT_TRUE(ClosestPointOnSegment({4990, 500}, a, b, &got));
  EXPECT_NEAR(got.y, 499.99999, 1e-8);
  EXPECT_NEAR(got.x, 5000.0005, 1e-8);
  EXPECT_TRUE(PointOnSegment(got, a, b));
}

TEST(NearestPoint, LinesAndSegments) {
  DPoint x{};
  // Parallel sloped lines, parallel verticals: no point.
  EXPECT_FALSE(IntersectLines(LineEq::Through({0, 0}, {1, 2}), LineEq::Through({5, 0}, {6, 2}), &x));
  EXPECT_FALSE(IntersectLines(LineEq::Through({0, 0}, {0, 2}), LineEq::Through({5, 0}, {5, 2}), &x));
  ASSERT_TRUE(IntersectLines(LineEq::Through({0, 0}, {2, 2}), LineEq::Through({0, 4}, {4, 0}), &x));
  EXPECT_NEAR(x.x, 2, 1e-12);
  EXPECT_NEAR(x.y, 2, 1e-12);
  ASSERT_TRUE(IntersectLines(LineEq::Through({3, -5}, {3, 5}), LineEq::Through({0, 1}, {10, 1}), &x));
  EXPECT_NEAR(x.x, 3, 1e-12);
  EXPECT_NEAR(x.y, 1, 1e-12);
  EXPECT_TRUE(IntersectSegLine({0, 0}, {2, 2}, LineEq::Through({0, 4}, {4, 0}), &x));
  EXPECT_FALSE(IntersectSegLine({0, 0}, {1, 1}, LineEq::Through({0, 4}, {4, 0}), &x));

  EXPECT_TRUE(SegmentsIntersect({0, 0}, {10, 10}, {0, 10}, {10, 0}));
  EXPECT_TRUE(SegmentsIntersect({0, 0}, {10, 0}, {10, -5}, {10, 5}));  // touching an end
  EXPECT_FALSE(SegmentsIntersect({0, 0}, {4, 4}, {0, 10}, {10, 0}));
  EXPECT_FALSE(SegmentsIntersect({0, 0}, {10, 0}, {0, 0}, {10, 0}));  // parallel, even on one line
  EXPECT_TRUE(PointOnSegment({5, 5}, {0, 0}, {10, 10}));
  EXPECT_FALSE(PointOnSegment({5, 5.01}, {0, 0}, {10, 10}));
}

TEST(NearestPoint, TopStructureBoundaries) {
  LibBuilder b(1.0);
  b.Struct("TOP")
      .Rect(1, 0, 0, 0, 10, 10)
      .Boundary(1, 0, {{100, 0}, {110, 0}, {110, 10}, {100, 10}})  // not closed
      .End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  doc.active = ShowTop(b, "TOP");
  ExpectFound(Search(doc, {5, -3}), 5, 0, 3);
  ExpectFound(Search(doc, {12, 12}), 10, 10, std::sqrt(8.0));
  // Left of the open one: its closing edge (100, 10)-(100, 0) is not
  // searched; the corners (100, 0) and (100, 10) are equally near and the
  // first edge's wins.
  ExpectFound(Search(doc, {97, 5}), 100, 0, std::sqrt(34.0));
  // Far away the search still answers.
  ExpectFound(Search(doc, {1e6, 5}), 110, 5, 1e6 - 110);
}

TEST(NearestPoint, OnePointCandidateIgnoresTheViewBox) {
  LibBuilder b(1.0);
  WalkDocument doc(b.lib());
  DPoint q{2, 5};
  CCalcNnb search(&doc, &q);
  DBox view{100, 100, 200, 200};
  search.SetViewBox(&view);
  search.unitScale = 1.0;
  const int32_t xy[2] = {2, 2};
  search.OnElementXY(xy, 1, DBox{2, 2, 2, 2});
  ASSERT_NE(search.result, nullptr);
  EXPECT_EQ(search.bestDist, 3);
  // Polygons outside the view box are not searched.
  const int32_t edge[4] = {2, 4, 3, 4};
  search.OnElementXY(edge, 2, DBox{2, 4, 3, 4});
  EXPECT_EQ(search.bestDist, 3);
}

TEST(NearestPoint, ReferencedGeometryAndTheViewBox) {
  LibBuilder b(1.0);
  b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).Box(1, 0, 50, 50, 60, 60).End();
  b.Struct("TOP")
      .Rect(1, 0, 1000, 0, 1010, 10)
      .Box(1, 0, 0, 50, 10, 60)
      .Path(1, 0, 2, 0, {{0, -20}, {10, -20}})
      .Text(1, 0, 5, -30, "t")
      .SRef("LEAF", 2000, 0)
      .End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  doc.active = ShowTop(b, "TOP");
  DBox view{-100, -100, 100, 100};
  // The top's own rectangle and the copy placed at (2000, 0) lie outside the
  // view box: neither is searched. A view box over the copy finds it.
  EXPECT_FALSE(Search(doc, {1005, -3}, &view).any);
  DBox overCopy{1900, -100, 2100, 100};
  ExpectFound(Search(doc, {1005, -3}, &overCopy), 2000, 0, std::hypot(995.0, 3.0));
  ExpectFound(Search(doc, {1005, -3}), 1005, 0, 3);
  // The top's box, path and text are never candidates; a placed box is.
  ExpectFound(Search(doc, {5, 55}), 1000, 10, std::hypot(995.0, 45.0));
  ExpectFound(Search(doc, {2055, 61}), 2055, 60, 1);
}

TEST(NearestPoint, TiesKeepTheFirstCandidate) {
  LibBuilder b(1.0);
  b.Struct("LEAF").Rect(1, 0, -10, 0, 10, 10).End();
  b.Struct("OVER").Rect(1, 0, 3, -10, 13, 10).End();
  b.Struct("TOP").Rect(1, 0, -10, 3, 10, 13).SRef("LEAF", 0, -13).End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  doc.active = ShowTop(b, "TOP");
  // The top's edge (0, 3) and the placed edge (0, -3) are equally near.
  ExpectFound(Search(doc, {0, 0}), 0, 3, 3);
  // The overlay's edge (3, 0) as well: the active top structure comes first.
  doc.overlay = ShowTop(b, "OVER");
  ExpectFound(Search(doc, {0, 0}), 0, 3, 3);
  doc.active = doc.overlay;
  doc.overlay = nullptr;
  ExpectFound(Search(doc, {0, 0}), 3, 0, 3);
}

TEST(NearestPoint, NothingVisibleFindsNothing) {
  LibBuilder b(1.0);
  b.Struct("EMPTY").End();
  b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).End();
  b.Struct("TOP").Rect(1, 0, 0, 0, 1, 1).SRef("LEAF", 5, 5).SRef("EMPTY", 0, 0).End();
  WalkDocument doc(b.lib());
  LayerStatus* layer = doc.AddLayer(1, 0, false);
  doc.createMissing = false;
  Found none = Search(doc, {0, 0});  // no active top structure
  EXPECT_FALSE(none.any);
  EXPECT_EQ(none.dist, kNoDistance);
  doc.active = ShowTop(b, "TOP");
  none = Search(doc, {0, 0});
  EXPECT_FALSE(none.any);
  EXPECT_EQ(none.dist, kNoDistance);
  doc.active = ShowTop(b, "EMPTY");
  layer->visible = true;
  EXPECT_FALSE(Search(doc, {0, 0}).any);
}

TEST(NearestPoint, RepeatedBoundariesOfTheTopAreSearched) {
  LibBuilder b(0.5);
  b.Struct("TOP").Rect(1, 0, 0, 0, 10, 10).End();
  b["TOP"]->AddRepetition(b.last(), 100, 0);
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  doc.active = ShowTop(b, "TOP");
  // The copy spans x 50..55 in user units.
  ExpectFound(Search(doc, {52, -1}), 52, 0, 1);
}

TEST(NearestPoint, EdgeAccumulator) {
  NearestEdgeAcc acc;
  acc.ref = {5, -3};
  const int32_t tall[] = {0, 0, 2, 0, 2, 20, 0, 20, 0, 0};
  AccumNearestEdge(&acc, 1.0, tall, 5);
  EXPECT_NEAR(acc.closest.x, 2, 1e-12);
  EXPECT_NEAR(acc.closest.y, 0, 1e-12);
  EXPECT_EQ(acc.minAxis, 1);
  EXPECT_EQ(acc.minExtent, 2);
  EXPECT_EQ(acc.x2, 2);
  EXPECT_EQ(acc.y2, 20);
  // A wide list placed nearer by its offset improves the answer.
  const int32_t wide[] = {0, 0, 30, 0, 30, 1, 0, 1, 0, 0};
  const int ox = 0, oy = -3;
  AccumNearestEdge(&acc, 1.0, wide, 5, &ox, &oy);
  EXPECT_NEAR(acc.bestDist, 0, 1e-12);
  EXPECT_EQ(acc.minAxis, 2);
  EXPECT_EQ(acc.minExtent, 1);
  // Fewer than three points add nothing.
  AccumNearestEdge(&acc, 1.0, wide, 2);
  EXPECT_EQ(acc.y1, -3);
}

}  // namespace

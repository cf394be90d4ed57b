/*
 * Checks CMClipper against a window of 0..10 user units. Boundaries are cut to the window and
 * written as closed point lists; paths and texts are written whole or not at all; placed copies
 * met while flattening a hierarchy are clipped the same way. Each test builds elements with a
 * LibBuilder at unit 0.001, passes them to the clipper and reads back what RecordingClipWriter
 * collected. Area2 and Covers judge pieces by shape, so the tests do not depend on the order in
 * which the clipper emits corners.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <utility>
#include <vector>

#include "layoutdb/ClipFixtures.h"
#include "layoutdb/MClipper.h"
#include "layoutdb/WalkFixtures.h"

namespace {

// Twice the signed area of a closed point list.
double Area2(const IntPts& p) {
  // Shoelace sum over consecutive pairs. The list repeats its first point at the end, so stopping
  // one short still closes the ring. For the 0..10000 square the sum is ±2e8, which is why tests
  // compare with 2.0 * w * h and take the absolute value to ignore winding.
  double a = 0;
  for (size_t i = 0; i + 1 < p.size(); ++i)
    a += double(p[i].first) * p[i + 1].second - double(p[i + 1].first) * p[i].second;
  return a;
}

// A point strictly inside a closed list (crossing count).
bool Covers(const IntPts& p, double x, double y) {
  bool in = false;
  // j trails i by one and starts at the last point, so every edge (j, i) is visited once, the
  // closing one included. On an empty list the body never runs and the result is false.
  for (size_t i = 0, j = p.size() - 1; i < p.size(); j = i++) {
    double xi = p[i].first, yi = p[i].second, xj = p[j].first, yj = p[j].second;
    // An edge counts only when it straddles the horizontal line through y, so the division never
    // meets yj == yi; x is then compared with where that edge crosses the line.
    if ((yi > y) != (yj > y) && x < (xj - xi) * (y - yi) / (yj - yi) + xi) in = !in;
  }
  return in;
}

// Unit 0.001: the window 0..10 user units is 0..10000 database units.
struct ClipFixture {
  LibBuilder b{0.001};
  WalkDocument doc{b.lib()};
  LayerStatus* layer = doc.AddLayer(1, 0);
  CMClipper clipper;
  RecordingClipWriter w;
  // SetWindow takes the window in user units with the unit, so 10 user units become 10000 database
  // units; tests needing another window call SetWindow again on the same clipper.
  ClipFixture() {
    CBBox window;
    window.x1 = 0, window.y1 = 0, window.x2 = 10, window.y2 = 10;
    clipper.SetWindow(window, 0.001);
  }
  CGDSElement* Boundary(const LibBuilder::Pts& pts) {
    b.Boundary(1, 0, pts);
    return b.last();
  }
};

TEST(WindowClipper, BoundaryInsideIsWrittenAsStored) {
  ClipFixture f;
  f.b.Struct("S");
  // All points lie inside or on the window's right edge x = 10000, so the boundary is written with
  // the same points in the same order, on the layer passed in.
  CGDSElement* e = f.Boundary({{1, 1}, {10000, 1}, {10000, 9999}, {1, 1}});
  ASSERT_TRUE(f.clipper.ClipBoundaryElem(&f.w, e, 0.001, f.layer));
  ASSERT_EQ(f.w.out.size(), 1u);
  EXPECT_EQ(f.w.out[0].pts, (IntPts{{1, 1}, {10000, 1}, {10000, 9999}, {1, 1}}));
  EXPECT_EQ(f.w.out[0].layer, f.layer);
}

TEST(WindowClipper, BoundaryAroundTheWindowBecomesTheWindow) {
  ClipFixture f;
  f.b.Struct("S");
  // Reaches 5000 past every side. The result is the window's four corners plus the repeated
  // closing point, with area 10000 × 10000.
  CGDSElement* e = f.Boundary({{-5000, -5000}, {20000, -5000}, {20000, 20000}, {-5000, 20000}, {-5000, -5000}});
  ASSERT_TRUE(f.clipper.ClipBoundaryElem(&f.w, e, 0.001, f.layer));
  ASSERT_EQ(f.w.out.size(), 1u);
  const IntPts& p = f.w.out[0].pts;
  ASSERT_EQ(p.size(), 5u);
  EXPECT_EQ(p.front(), p.back());
  EXPECT_EQ(std::abs(Area2(p)), 2.0 * 10000 * 10000);
  for (const auto& q : p) {
    EXPECT_TRUE(q.first == 0 || q.first == 10000);
    EXPECT_TRUE(q.second == 0 || q.second == 10000);
  }
}

TEST(WindowClipper, BoundaryLeavingAndReenteringGivesOnePiecePerPart) {
  ClipFixture f;
  f.b.Struct("S");
  // A U open at the top whose bottom bar lies below the window.
  CGDSElement* e = f.Boundary({{1000, 5000}, {1000, -3000}, {9000, -3000}, {9000, 5000}, {8000, 5000},
                               {8000, -2000}, {2000, -2000}, {2000, 5000}, {1000, 5000}});
  ASSERT_TRUE(f.clipper.ClipBoundaryElem(&f.w, e, 0.001, f.layer));
  // With the bar below y = 0 cut away, the two arms x 1000..2000 and 8000..9000, y 0..5000, stay
  // as two separate pieces, each 1000 by 5000.
  ASSERT_EQ(f.w.out.size(), 2u);
  for (const Written& piece : f.w.out) {
    EXPECT_EQ(piece.pts.front(), piece.pts.back());
    EXPECT_EQ(std::abs(Area2(piece.pts)), 2.0 * 1000 * 5000);
  }
}

TEST(WindowClipper, TouchingAndDisjointBoundaries) {
  ClipFixture f;
  f.b.Struct("S");
  // Its box shares the window's right edge: clipped, nothing of area is left.
  CGDSElement* touching = f.Boundary({{10000, 0}, {20000, 0}, {20000, 5000}, {10000, 5000}, {10000, 0}});
  // Three corners plus the closing point, lying wholly to the right of the window.
  CGDSElement* away = f.Boundary({{20000, 0}, {30000, 0}, {30000, 5000}, {20000, 0}});
  EXPECT_FALSE(f.clipper.ClipBoundaryElem(&f.w, touching, 0.001, f.layer));
  EXPECT_FALSE(f.clipper.ClipBoundaryElem(&f.w, away, 0.001, f.layer));
  // Neither call writes anything, since the touching box keeps no area inside the window.
  EXPECT_TRUE(f.w.out.empty());
  EXPECT_FALSE(f.clipper.ClipBoundaryElem(nullptr, away, 0.001, f.layer));
  EXPECT_FALSE(f.clipper.ClipBoundaryElem(&f.w, away, 0.001, nullptr));
}

TEST(WindowClipper, ClippedCoordinatesAreTruncatedTowardZero) {
  ClipFixture f;
  CBBox window;
  // The window is ±0.0109 user units, which is ±10.9 database units. Clipped corners land at ±10.9
  // and are truncated toward zero to ±10, not rounded to ±11 or floored to -11.
  window.x1 = -0.0109, window.y1 = -0.0109, window.x2 = 0.0109, window.y2 = 0.0109;
  f.clipper.SetWindow(window, 0.001);
  const DPoint big[] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}, {-1, -1}};
  ASSERT_TRUE(f.clipper.ClipBoundaryPts(&f.w, big, 5, 0.001, f.layer, true));
  ASSERT_EQ(f.w.out.size(), 1u);
  for (const auto& q : f.w.out[0].pts) {
    EXPECT_EQ(std::abs(q.first), 10);
    EXPECT_EQ(std::abs(q.second), 10);
  }
}

TEST(WindowClipper, PlacedBoundaryInsideHonoursTheWriteWholeFlag) {
  ClipFixture f;
  // Placed as the flattening places them: database units times the unit.
  // 2001 x 0.001 / 0.001 is 2000.9999999999998 and is still written as 2001;
  // 2000.9 is truncated.
  const double u = 0.001;
  const DPoint in[] = {{2001 * u, 1000 * u}, {2005 * u, 1000 * u}, {2000.9 * u, 3000 * u}, {2001 * u, 1000 * u}};
  // With the last argument false, an element lying wholly inside reports success but writes
  // nothing. The same call with true writes it.
  EXPECT_TRUE(f.clipper.ClipBoundaryPts(&f.w, in, 4, u, f.layer, false));
  EXPECT_TRUE(f.w.out.empty());
  EXPECT_TRUE(f.clipper.ClipBoundaryPts(&f.w, in, 4, u, f.layer, true));
  ASSERT_EQ(f.w.out.size(), 1u);
  EXPECT_EQ(f.w.out[0].pts, (IntPts{{2001, 1000}, {2005, 1000}, {2000, 3000}, {2001, 1000}}));
  // A count of zero points makes the call return false.
  EXPECT_FALSE(f.clipper.ClipBoundaryPts(&f.w, in, 0, u, f.layer, true));
}

TEST(WindowClipper, HoleOfAClippedRingStaysOpen) {
  ClipFixture f;
  // A ring (outer 2..8, hole 4..6) drawn as one boundary with a cut line,
  // reaching past the window at the left so that it is clipped.
  const DPoint ring[] = {{-2, 2}, {8, 2}, {8, 8}, {-2, 8}, {-2, 5}, {4, 5}, {4, 6},
                         {6, 6}, {6, 4}, {4, 4}, {4, 5}, {-2, 5}, {-2, 2}};
  ASSERT_TRUE(f.clipper.ClipBoundaryPts(&f.w, ring, 13, 0.001, f.layer, true));
  ASSERT_FALSE(f.w.out.empty());
  double area = 0;
  for (const Written& piece : f.w.out) {
    area += std::abs(Area2(piece.pts)) / 2;
    EXPECT_FALSE(Covers(piece.pts, 4500, 4500));  // the hole
    EXPECT_FALSE(Covers(piece.pts, 5500, 5500));
  }
  // Cutting at x = 0 leaves the outer 0..8 by 2..8 (8000 × 6000 database units) minus the 2000 ×
  // 2000 hole. No piece may cover a point of the hole.
  EXPECT_EQ(area, 8000.0 * 6000 - 2000.0 * 2000);
}

TEST(WindowClipper, PathsGoWholeWhenTheirCentreLineMeetsTheWindow) {
  ClipFixture f;
  f.b.Struct("S");
  f.b.Path(1, 0, 100, 0, {{-5000, -5000}, {-5000, 5000}, {20000, 5000}});
  CGDSElement* crossing = f.b.last();
  f.b.Path(1, 0, 4000, 0, {{-1000, -5000}, {-1000, 20000}});  // wide, beside the window
  CGDSElement* wide = f.b.last();
  f.b.Path(1, 0, 10, 0, {{5000, 5000}, {50000, 5000}});
  CGDSElement* oneInside = f.b.last();
  ASSERT_TRUE(f.clipper.ClipPathElem(&f.w, crossing, 0.001, f.layer));
  // Paths are judged by their centre line only. crossing is written with every point, those
  // outside included. wide sits at x = -1000 with width 4000, so its outline would reach x = 1000,
  // but its centre line misses the window.
  EXPECT_FALSE(f.clipper.ClipPathElem(&f.w, wide, 0.001, f.layer));
  ASSERT_TRUE(f.clipper.ClipPathElem(&f.w, oneInside, 0.001, f.layer));
  ASSERT_EQ(f.w.out.size(), 2u);
  EXPECT_EQ(f.w.out[0].kind, 'P');
  EXPECT_EQ(f.w.out[0].element, crossing);
  EXPECT_EQ(f.w.out[0].pts, (IntPts{{-5000, -5000}, {-5000, 5000}, {20000, 5000}}));
  // Placed points are written as truncated database units.
  const DPoint placed[] = {{-1, 5.0049}, {11, 5.0049}};
  ASSERT_TRUE(f.clipper.ClipPathPts(&f.w, placed, 2, 0.001, crossing, f.layer));
  // 5.0049 user units over 0.001 is 5004.9, written as 5004.
  EXPECT_EQ(f.w.out.back().pts, (IntPts{{-1000, 5004}, {11000, 5004}}));
  const DPoint outside[] = {{-1, 11}, {11, 12}};
  // Both points lie above y = 10, so the line never meets the window.
  EXPECT_FALSE(f.clipper.ClipPathPts(&f.w, outside, 2, 0.001, crossing, f.layer));
}

TEST(WindowClipper, TextsOnTheBorderAreInside) {
  ClipFixture f;
  f.b.Struct("S");
  f.b.Text(1, 0, 10000, 3000, "edge");
  CGDSElement* edge = f.b.last();
  f.b.Text(1, 0, 10001, 3000, "out");
  CGDSElement* out = f.b.last();
  // A text exactly on the border at x = 10000 counts as inside; one database unit beyond, at
  // 10001, it is out.
  EXPECT_TRUE(f.clipper.ClipPointElem(&f.w, edge, 0.001, f.layer));
  EXPECT_FALSE(f.clipper.ClipPointElem(&f.w, out, 0.001, f.layer));
  const DPoint placed{0, -0.0};
  // ClipPointPts uses the placed point rather than the element's stored one, so out is written at
  // 0, 0, with -0.0 giving 0.
  EXPECT_TRUE(f.clipper.ClipPointPts(&f.w, &placed, out, 0.001, f.layer));
  ASSERT_EQ(f.w.out.size(), 2u);
  EXPECT_EQ(f.w.out[0].pts, (IntPts{{10000, 3000}}));
  EXPECT_EQ(f.w.out[1].element, out);
  EXPECT_EQ(f.w.out[1].pts, (IntPts{{0, 0}}));
}

TEST(WindowClipper, FlatteningClipsPlacedCopies) {
  ClipFixture f;
  f.b.Struct("LEAF").Rect(1, 0, 0, 0, 4000, 4000).End();
  // Three copies at x = 0, 8000 and 16000: whole, cut, outside.
  f.b.Struct("TOP").ARef("LEAF", 3, 1, 0, 0, 24000, 0, 0, 0).End();
  CGDSStructure* top = ShowTop(f.b, "TOP");
  CBBox window;
  window.x1 = 0, window.y1 = 0, window.x2 = 10, window.y2 = 10;
  FlatClipTarget target{window, &f.clipper, &f.w};
  FlattenState st;
  FlattenWalk walk(top, &f.doc, nullptr, FlatSink::Clip(&target), &st);
  FlattenReferences(walk, top);
  // The copy at 0 is whole and written as stored. The copy at 8000 spans 8000..12000 and is cut at
  // 10000 to 2000 × 4000. The copy at 16000 writes nothing.
  ASSERT_EQ(f.w.out.size(), 2u);
  EXPECT_EQ(f.w.out[0].pts, (IntPts{{0, 0}, {4000, 0}, {4000, 4000}, {0, 4000}, {0, 0}}));
  EXPECT_EQ(std::abs(Area2(f.w.out[1].pts)), 2.0 * 2000 * 4000);
}

}  // namespace

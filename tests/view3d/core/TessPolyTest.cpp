/*
 * Tests the polygon tessellator and the prism builder that uses it. Area and Covers check
 * tessellator output without depending on vertex order: they read the output as consecutive
 * triples, one triple per triangle. The tessellator tests cover a concave outline, a self-crossing
 * outline, scaling with an offset, and error counting and logging for coordinates it cannot
 * handle. The prism tests count the triangle and line indices each wireframe style produces, and
 * check that an oversized ring is left out with a single notice.
 */
#include "view3d/core/TessPoly.h"

#include <gtest/gtest.h>

#include <cmath>

#include "layoutdb/ModelLogCapture.h"
#include "view3d/core/PrismGeometry.h"

namespace {

// Adds up half the absolute cross product of each triple, so winding does not matter. Any one or
// two vertices left over after the last full triple are ignored. For example, (0,0),(20,0),(20,10)
// gives 20·10/2 = 100.
double Area(const std::vector<CWTessPoly::Vertex>& t) {
  double a = 0;
  for (size_t i = 0; i + 2 < t.size(); i += 3)
    a += std::fabs((t[i + 1][0] - t[i][0]) * (t[i + 2][1] - t[i][1]) -
                   (t[i + 2][0] - t[i][0]) * (t[i + 1][1] - t[i][1])) / 2;
  return a;
}

// A point counts as covered when its three edge cross products all share a sign. A zero counts
// with either sign, so points on an edge or corner count as inside for triangles of either
// winding.
bool Covers(const std::vector<CWTessPoly::Vertex>& t, double x, double y) {
  for (size_t i = 0; i + 2 < t.size(); i += 3) {
    auto side = [&](size_t a, size_t b) {
      return (t[b][0] - t[a][0]) * (y - t[a][1]) - (t[b][1] - t[a][1]) * (x - t[a][0]);
    };
    const double d1 = side(i, i + 1), d2 = side(i + 1, i + 2), d3 = side(i + 2, i);
    if ((d1 >= 0 && d2 >= 0 && d3 >= 0) || (d1 <= 0 && d2 <= 0 && d3 <= 0)) return true;
  }
  return false;
}

TEST(TessPoly, ConcaveAndCrossingContours) {
  CWTessPoly tess;
  std::vector<CWTessPoly::Vertex> out;
  // An L of seven points with its closing point: the notch stays empty.
  const DPoint ell[] = {{0, 0}, {20, 0}, {20, 10}, {10, 10}, {10, 20}, {0, 20}, {0, 0}};
  ASSERT_TRUE(tess.TessDoublePoints(ell, 2.5, 1.0, 7, nullptr, out));
  EXPECT_EQ(out.size() % 3, 0u);
  // The L's area is the 20 x 10 bottom bar plus the 10 x 10 left arm: 200 + 100 = 300.
  EXPECT_NEAR(Area(out), 300, 1e-9);
  // (5, 15) lies in the left arm, and (15, 15) lies in the empty notch above the bar.
  EXPECT_TRUE(Covers(out, 5, 15));
  EXPECT_FALSE(Covers(out, 15, 15));
  for (const auto& v : out) EXPECT_EQ(v[2], 2.5);

  // A bow tie crosses itself: the crossing becomes a new vertex, and with
  // the positive winding rule only the counter-clockwise lobe is filled.
  out.clear();
  const int32_t bow[] = {0, 0, 10, 10, 10, 0, 0, 10, 0, 0};
  ASSERT_TRUE(tess.TessIntPoints(bow, 0, 1.0, 5, nullptr, out));
  // The filled lobe is the left triangle (0,0),(0,10),(5,5), with base 10 and height 5, so its
  // area is 25. The right lobe runs clockwise and is left out.
  EXPECT_NEAR(Area(out), 25, 1e-9);
  bool crossing = false;
  for (const auto& v : out) crossing |= v[0] == 5 && v[1] == 5;
  EXPECT_TRUE(crossing);

  // Scale and offset: (10, 10) with offset (3, -2) and scale 0.5 is (6.5, 4).
  out.clear();
  const int32_t tri[] = {10, 10, 20, 10, 10, 20, 10, 10};
  const int32_t offset[] = {3, -2};
  ASSERT_TRUE(tess.TessIntPoints(tri, 0, 0.5, 4, offset, out));
  bool moved = false;
  for (const auto& v : out) moved |= v[0] == 6.5 && v[1] == 4;
  EXPECT_TRUE(moved);
  // Three successful calls in a row leave the error count at zero.
  EXPECT_EQ(tess.Errors(), 0);
}

TEST(TessPoly, AnErrorDropsThatPolygonOnly) {
  ModelLogCapture log;
  CWTessPoly tess;
  std::vector<CWTessPoly::Vertex> out;
  const DPoint huge[] = {{0, 0}, {1e200, 0}, {1e200, 1e200}, {0, 1e200}, {0, 0}, {0, 0}};
  EXPECT_FALSE(tess.TessDoublePoints(huge, 0, 1.0, 6, nullptr, out));
  const DPoint nan[] = {{0, 0}, {NAN, 0}, {1, 1}, {0, 1}, {0, 0}, {0, 0}};
  EXPECT_FALSE(tess.TessDoublePoints(nan, 0, 1.0, 6, nullptr, out));
  // A failed call appends nothing to the output.
  EXPECT_TRUE(out.empty());
  // The error count rises once per failed polygon, but the log holds the "Tessellation Error"
  // notice only once.
  EXPECT_EQ(tess.Errors(), 2);
  EXPECT_EQ(log.Count("Tessellation Error"), 1u);
  // The tessellator still works afterwards.
  const DPoint sq[] = {{0, 0}, {4, 0}, {4, 4}, {2, 5}, {0, 4}, {0, 0}};
  EXPECT_TRUE(tess.TessDoublePoints(sq, 0, 1.0, 6, nullptr, out));
  // The area is the 4 x 4 square (16) plus the roof triangle (0,4),(4,4),(2,5), which is 4·1/2 =
  // 2.
  EXPECT_NEAR(Area(out), 18, 1e-9);
}

TEST(PrismGeometry, FacesSidesAndWireframes) {
  LayerStatus layer;
  layer.fillColor = LayerColour::Rgb(200, 10, 20);
  const DPoint quad[] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}};
  const DPoint hex[] = {{0, 0}, {4, 0}, {4, 2}, {2, 3}, {0, 2}, {0, 0}};
  struct Case {
    bool topWire, sideWire;
    const DPoint* pts;
    int32_t n;
    size_t triangles, lines;  // vertices
    size_t vertices;
  } cases[] = {
      {false, false, quad, 5, 2 * 2 * 3 + 4 * 6, 0, 8},          // a fan of two per face, two per side
      {true, false, quad, 5, 4 * 6, 2 * 4 * 2, 8},               // face outlines: four segments each
      {false, true, quad, 5, 2 * 2 * 3, 4 * 2, 8},               // one vertical line per corner
      {false, false, hex, 6, 2 * 3 * 3 + 5 * 6, 0, 10 + 2 * 9},  // the tessellator's triangles bring vertices
  };
  // Counts are indices. With face wireframes, only the 4 sides' 24 triangle indices remain, and
  // the face outlines give 2 faces · 4 segments · 2 endpoints = 16 line indices. With side
  // wireframes, the 4 corners give 4 · 2 = 8.
  for (const Case& k : cases) {
    PrismStyle style;
    style.topBottomWireframe = k.topWire;
    style.sideWireframe = k.sideWire;
    CPrismGeometry g(style);
    g.Prism(k.pts, k.n, 1.0f, 3.0f, layer);
    // The trace tag encodes the case: the quad with top wireframes gives 5·100 + 10 + 0 = 510.
    SCOPED_TRACE(k.n * 100 + k.topWire * 10 + k.sideWire);
    EXPECT_EQ(g.Triangles().size(), k.triangles);
    EXPECT_EQ(g.Lines().size(), k.lines);
    // The closing point is kept once in each ring.
    EXPECT_EQ(g.Vertices().size(), k.vertices);
    for (size_t i = 0; i < g.Triangles().size(); ++i) EXPECT_LT(g.Triangles()[i], g.Vertices().size());
    double b[6];
    g.Bounds(b);
    // The third and sixth bound entries match the two heights passed to Prism.
    EXPECT_EQ(b[2], 1.0);
    EXPECT_EQ(b[5], 3.0);
    // Takes the first vertex an index refers to, whether from a triangle or a line, and checks
    // that it carries the layer's fill colour.
    const Vertex3D& v = g.Vertices()[g.Triangles().empty() ? g.Lines()[0] : g.Triangles()[0]];
    EXPECT_EQ(v.r, 200);
    EXPECT_EQ(v.b, 20);
  }
}

TEST(PrismGeometry, APolygonOverTheLimitIsLeftOutWithOneNotice) {
  ModelLogCapture log;
  LayerStatus layer;
  std::vector<DPoint> ring(size_t(CPrismGeometry::kMaxPolygonPoints) + 1);
  // The ring zigzags, with x rising by one and y alternating 0, 1, 0, …, so it has one point more
  // than the limit.
  for (size_t i = 0; i < ring.size(); ++i) ring[i] = {double(i), double(i % 2)};
  const DPoint quad[] = {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}};
  CPrismGeometry g(PrismStyle{});
  g.Prism(ring.data(), int32_t(ring.size()), 0, 1, layer);
  g.Prism(ring.data(), int32_t(ring.size()), 0, 1, layer);
  g.Prism(quad, 5, 0, 1, layer);  // the rest of the scene is built
  // Both oversized rings are dropped, so only the quad is counted.
  EXPECT_EQ(g.PrismCount(), 1u);
  EXPECT_TRUE(g.PolygonDropped());
  EXPECT_EQ(log.Count("A polygon of " + std::to_string(ring.size()) + " points is longer than the 3D view takes (" +
                      std::to_string(CPrismGeometry::kMaxPolygonPoints) + " points); it is left out."),
            1u);
  // Two drops produce one notice in the log, not two.
  EXPECT_EQ(log.Count("longer than the 3D view takes"), 1u);
}

}  // namespace

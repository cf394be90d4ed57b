/*
 * Checks the rasterizer by comparing its clipped results with unclipped ones or with an
 * independent reference. Walk replays a LineWalk set up by ComputeLineWalk, so line clipping can
 * be checked pixel by pixel. Fills drawn through BufferPaintDC are compared with and without a
 * clip rectangle, and against an even-odd crossing count at each pixel's integer coordinates.
 * Random inputs come from fixed seeds, so every run draws the same shapes. The remaining cases
 * check thin lines with very distant end points, and the segment clipping and int32 conversion
 * helpers.
 */
#include "view/paint/Raster.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <set>
#include <utility>

#include "view/paint/BufferPaintDC.h"
#include "view/paint/PaintClip.h"

namespace {

using PixelSet = std::set<std::pair<int, int>>;

// Steps as in Bresenham's method: each step adds inc to err, and when err reaches limit it
// subtracts limit and moves one minorStep along the minor axis. The major axis moves by majorStep
// on every step. If ComputeLineWalk reports nothing to draw, the set stays empty.
PixelSet Walk(int x0, int y0, int x1, int y1, bool last, const ClipBox& clip) {
  PixelSet s;
  LineWalk w;
  if (!ComputeLineWalk(x0, y0, x1, y1, last, clip, &w)) return s;
  int x = w.x, y = w.y;
  for (int64_t i = 0; i < w.count; ++i) {
    s.insert({x, y});
    w.err += w.inc;
    if (w.err >= w.limit) {
      w.err -= w.limit;
      (w.xMajor ? y : x) += w.minorStep;
    }
    (w.xMajor ? x : y) += w.majorStep;
  }
  return s;
}

TEST(Raster, ClippedLinesSetExactlyThePixelsOfTheWholeLineInsideTheBox) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<int> coord(-60, 60);
  // The end points lie within -60..60, so this box never cuts a line, and the walk gives the
  // pixels of the whole line.
  const ClipBox all{-1000, -1000, 1000, 1000};
  for (int n = 0; n < 3000; ++n) {
    const int x0 = coord(rng), y0 = coord(rng), x1 = coord(rng), y1 = coord(rng);
    // Left and top fall in -35..25, right and bottom in 0..60, so some boxes are empty (for
    // example left 20, right 5); their expected set is then empty too.
    const ClipBox box{coord(rng) / 2 - 5, coord(rng) / 2 - 5, coord(rng) / 2 + 30, coord(rng) / 2 + 30};
    // Alternates between including and omitting the end pixel.
    const bool last = n % 2;
    const PixelSet whole = Walk(x0, y0, x1, y1, last, all);
    PixelSet expected;
    for (const auto& p : whole)
      if (p.first >= box.left && p.first < box.right && p.second >= box.top && p.second < box.bottom)
        expected.insert(p);
    // The clipped walk must match the whole line's pixels inside the box exactly: no pixel added,
    // none lost or shifted.
    ASSERT_EQ(Walk(x0, y0, x1, y1, last, box), expected) << x0 << "," << y0 << " " << x1 << "," << y1;
    // A line is a run of LinePixelCount pixels, one per major step.
    ASSERT_EQ(static_cast<int64_t>(whole.size()), LinePixelCount(x0, y0, x1, y1, last));
  }
}

TEST(Raster, FillsAreTheSameWithAndWithoutClipping) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> coord(-20, 80);
  for (int n = 0; n < 300; ++n) {
    PaintPoint pts[7];
    for (auto& p : pts) p = {coord(rng), coord(rng)};
    PixelBuffer full(100, 100), clipped(100, 100);
    BufferPaintDC a(full), b(clipped);
    PaintPen none;
    none.style = PenStyle::Transparent;
    a.SetPen(none);
    b.SetPen(none);
    // Black on the white buffer, so each filled pixel differs from kPaintWhite.
    a.SetBrush(PaintBrush::Solid(0));
    b.SetBrush(PaintBrush::Solid(0));
    const FillRule rule = n % 2 ? FillRule::EvenOdd : FillRule::NonZero;
    a.Polygon(pts, 7, rule);
    // The arguments are x, y, width and height, giving columns 13..52 and rows 21..53, the same
    // bounds as the check below.
    b.SetClipRect(13, 21, 40, 33);
    b.Polygon(pts, 7, rule);
    for (int y = 0; y < 100; ++y)
      for (int x = 0; x < 100; ++x) {
        const bool in = x >= 13 && x < 53 && y >= 21 && y < 54;
        ASSERT_EQ(clipped.At(x, y), in ? full.At(x, y) : kPaintWhite) << n << ": " << x << "," << y;
      }
  }
}

// Even-odd reference: sample (x, y) is inside when an odd number of edges
// cross row y at or left of x. Samples within 1e-6 of a crossing are ties,
// reported as -1 and not compared.
int ReferenceInside(const std::vector<PaintPointF>& poly, int x, int y) {
  int crossings = 0;
  for (size_t i = 0; i < poly.size(); ++i) {
    const PaintPointF& a = poly[i];
    const PaintPointF& b = poly[(i + 1) % poly.size()];
    const long double ya = a.y, yb = b.y;
    // Horizontal edges are skipped, and the half-open row range makes a vertex shared by two edges
    // count only once.
    if (ya == yb || y < std::min(ya, yb) || y >= std::max(ya, yb)) continue;
    // Uses long double so that far vertices, up to 5e7 away, still give a precise crossing column.
    const long double cx = a.x + (y - ya) * ((long double)b.x - a.x) / (yb - ya);
    if (std::fabs(cx - x) < 1e-6) return -1;
    if (cx <= x) ++crossings;
  }
  return crossings % 2;
}

TEST(Raster, PolygonsFillTheSamplesOfTheReference) {
  // Integer polygons through Polygon and polygons with fractions, some
  // reaching millions of pixels out, through PolygonF.
  std::mt19937 rng(3);
  std::uniform_int_distribution<int> near(-30, 90);
  std::uniform_real_distribution<double> far(-5e7, 5e7);
  PaintPen none;
  none.style = PenStyle::Transparent;
  for (int n = 0; n < 300; ++n) {
    // Between 3 and 7 vertices, cycling with n.
    std::vector<PaintPointF> poly(3 + n % 5);
    std::vector<PaintPoint> ints;
    const int kind = n % 3;  // 0 integers, 1 fractions, 2 far fractions
    for (auto& p : poly) {
      if (kind == 0) {
        p = {double(near(rng)), double(near(rng))};
        ints.push_back({int(p.x), int(p.y)});
      } else {
        p = {near(rng) + 0.37 * (n % 7), near(rng) + 0.11 * (n % 5)};
        // About half of the kind 2 vertices go millions of pixels out, so edges cross the picture
        // at steep or shallow slopes.
        if (kind == 2 && rng() % 2) p = {far(rng), far(rng)};
      }
    }
    PixelBuffer buf(60, 60);
    BufferPaintDC dc(buf);
    dc.SetPen(none);
    dc.SetBrush(PaintBrush::Solid(0));
    if (kind == 0) dc.Polygon(ints.data(), static_cast<int>(ints.size()));
    else dc.PolygonF(poly.data(), static_cast<int>(poly.size()));
    for (int y = 0; y < 60; ++y)
      for (int x = 0; x < 60; ++x) {
        const int ref = ReferenceInside(poly, x, y);
        // Ties are skipped, since either side of a crossing this close is acceptable.
        if (ref >= 0) {
          ASSERT_EQ(buf.At(x, y) == 0, ref == 1) << n << ": " << x << "," << y;
        }
      }
  }
}

TEST(Raster, FarLinesCrossThePictureAtTheNearestPixels) {
  // Thin lines given with far end points: on every column (or row) the pixel
  // nearest to the true line is drawn, and nothing else.
  struct Case {
    PaintPointF a, b;
  } cases[] = {
      {{-3e9, -1e9}, {3e9, 1e9}},            // y = x / 3
      {{-1e12, 1e12 + 40.2}, {1e12, -1e12 + 40.2}},  // y = 40.2 - x
      {{13.6, -7e10}, {13.6 + 7e8, 7e10}},   // steep: x = 13.6 + y / 100
      {{-1e300, 20.25}, {1e300, 20.25}},
  };
  for (const Case& c : cases) {
    PixelBuffer buf(64, 48);
    BufferPaintDC dc(buf);
    PaintPen pen;
    pen.colour = 0;
    dc.SetPen(pen);
    const PaintPointF pts[] = {c.a, c.b};
    dc.PolylineF(pts, 2);
    const long double dx = (long double)c.b.x - c.a.x, dy = (long double)c.b.y - c.a.y;
    // The expected pixel is found along the major axis, the same way a thin line steps.
    const bool xMajor = std::fabs((double)dx) >= std::fabs((double)dy);
    for (int y = 0; y < 48; ++y)
      for (int x = 0; x < 64; ++x) {
        bool expected;
        // Rounds to the nearest row. For example, for y = x / 3 at x = 10 the true y is 3.33, and
        // floor(3.83) gives row 3.
        if (xMajor) expected = y == (int)std::floor(c.a.y + (x - (long double)c.a.x) * dy / dx + 0.5L);
        else expected = x == (int)std::floor(c.a.x + (y - (long double)c.a.y) * dx / dy + 0.5L);
        ASSERT_EQ(buf.At(x, y) == 0, expected) << c.a.x << ": " << x << "," << y;
      }
  }
}

TEST(PaintClip, SegmentsAndConversions) {
  PaintPointF a{-1e15, 5}, b{1e15, 5};
  // The segment is clipped in place. Its x values, far outside 0..100, are moved onto the box
  // edges while y stays at 5.
  ASSERT_TRUE(ClipSegmentF(a, b, {0, 0, 100, 100}));
  EXPECT_EQ(a.x, 0);
  EXPECT_EQ(b.x, 100);
  EXPECT_EQ(a.y, 5);
  PaintPointF c{-10, -10}, d{-5, 200};
  // Returns false because the segment reaches past x = 0 nowhere inside the box, and for a NaN
  // coordinate as well.
  EXPECT_FALSE(ClipSegmentF(c, d, {0, 0, 100, 100}));
  PaintPointF e{std::nan(""), 0}, f{5, 5};
  EXPECT_FALSE(ClipSegmentF(e, f, {0, 0, 100, 100}));
  // Truncates toward zero, saturates at the int32 limits, and maps NaN to 0.
  EXPECT_EQ(TruncToInt32(-2.7), -2);
  EXPECT_EQ(TruncToInt32(1e300), INT32_MAX);
  EXPECT_EQ(TruncToInt32(-1e300), INT32_MIN);
  EXPECT_EQ(TruncToInt32(std::nan("")), 0);
}

}  // namespace

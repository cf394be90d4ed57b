// Axis steps and labels, rulers, grid snapping, grid points, the origin mark
// and the arithmetic of mouse zooms and pans, without a window.
#include "view/core/CanvasDecorations.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <set>

#include "view/paint/BufferPaintDC.h"

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Measures every text as 6 pixels per character, 10 high.
const AxisTextMeasure kMeasure = [](const std::string& text, const PaintFont&, int* w, int* h) {
  *w = 6 * static_cast<int>(text.size());
  *h = 10;
  return true;
};

CAxis Laid(double a, double b, double fixedStep = 0, int divisions = 5) {
  CAxis axis;
  axis.minorDivisions = divisions;
  axis.fixedStep = fixedStep;
  axis.rect = {0, 90, 1000, 11};
  axis.SetRange(a, b);
  axis.ComputeTicks();
  axis.Layout(kMeasure);
  return axis;
}

TEST(CAxis, StepsValuesAndTicksForRanges) {
  struct Case {
    double a, b, fixedStep, step;
    std::vector<double> majors;
  };
  const Case cases[] = {
      {0, 1000, 0, 200, {0, 200, 400, 600, 800, 1000}},
      {0, 7.3, 0, 2, {0, 2, 4, 6, 8}},
      {0, 1, 0, 0.2, {0, 0.2, 0.4, 0.6000000000000001, 0.8, 1}},
      {-3, 3, 0, 2, {-4, -2, 0, 2}},  // the series starts at the multiple nearest to min
      {0.4, 10.4, 0, 2, {0, 2, 4, 6, 8, 10}},
      {0, 150, 100, 50, {0, 50, 100, 150}},  // the fixed step halved once
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.a << ".." << c.b);
    CAxis axis = Laid(c.a, c.b, c.fixedStep);
    EXPECT_NEAR(axis.MajorStep(), c.step, 1e-12);
    ASSERT_EQ(axis.majorValues.size(), c.majors.size());
    for (size_t i = 0; i < c.majors.size(); ++i) EXPECT_NEAR(axis.majorValues[i], c.majors[i], 1e-9);
    // One label per major value inside the range, a full tick each.
    size_t inside = 0;
    for (double v : axis.majorValues) inside += (v >= c.a && v <= c.b);
    EXPECT_EQ(axis.labels.size(), inside);
  }
  // 0..1000 with 5 divisions: a minor tick every 40, majors span the band.
  CAxis axis = Laid(0, 1000);
  std::set<int> minorX, majorX;
  for (const CAxis::TickLine& t : axis.tickLines) (t.y1 - t.y2 > 5 ? majorX : minorX).insert(int(t.x1));
  EXPECT_EQ(majorX, (std::set<int>{0, 200, 400, 600, 800, 1000}));
  EXPECT_EQ(minorX.size(), 20u);
  EXPECT_TRUE(minorX.count(40) && minorX.count(960));
  // 0.4..10.4: the major 0 is outside and gets no mark, its minors 0.4 .. 1.6 do.
  CAxis shifted = Laid(0.4, 10.4);
  EXPECT_EQ(shifted.labels.front().text, "2");
  int minorsBelowTwo = 0;
  for (const CAxis::TickLine& t : shifted.tickLines) minorsBelowTwo += t.x1 < shifted.ValueToX(2);
  EXPECT_EQ(minorsBelowTwo, 4);
}

TEST(CAxis, DegenerateRangesDrawNoTicks) {
  for (auto [a, b] : {std::pair{5.0, 5.0}, {kNaN, 1.0}, {0.0, kInf}, {-kInf, kInf}, {3.0, 1.0}, {0.0, 1e-300}}) {
    SCOPED_TRACE(testing::Message() << a << ".." << b);
    CAxis axis = Laid(a, b);
    EXPECT_TRUE(axis.tickLines.empty());
    EXPECT_TRUE(axis.labels.empty());
    EXPECT_TRUE(std::isfinite(axis.inverseRange));
  }
  // A fixed step far below the range would make millions of ticks: none.
  EXPECT_TRUE(Laid(0, 1e9, 1e-6).tickLines.empty());
}

TEST(CAxis, LabelsPlacementAndReversal) {
  CAxis axis;
  EXPECT_EQ(axis.FormatLabel(0.30000000000000004), "0.3");
  EXPECT_EQ(axis.FormatLabel(-1250), "-1250");
  EXPECT_EQ(axis.FormatLabel(-0.0), "0");
  axis.logarithmic = 1;
  EXPECT_EQ(axis.FormatLabel(2.6), "1E3");
  // Horizontal labels stand above the band, vertical ones right of it.
  CAxis h = Laid(0, 1000);
  EXPECT_DOUBLE_EQ(h.labels[1].y, h.tickLines[9].y2 - 1.5 * 10);
  EXPECT_DOUBLE_EQ(h.tickLines[9].y2, 100 - 11);
  CAxis v;
  v.vertical = 1;
  v.rect = {0, 0, 11, 501};
  v.SetRange(0, 1000);
  v.ComputeTicks();
  v.Layout(kMeasure);
  EXPECT_EQ(v.ValueToY(0), 501);
  EXPECT_EQ(v.ValueToY(1000), 0);
  EXPECT_DOUBLE_EQ(v.labels[1].x, 11 + 9);  // "200": 18 wide, half of it past the tick
  // Reversed: max at the left edge.
  CAxis r;
  r.reversed = 1;
  r.rect = {10, 0, 100, 10};
  r.SetRange(0, 50);
  EXPECT_EQ(r.ValueToX(50), 10);
  EXPECT_EQ(r.ValueToX(0), 110);
}

TEST(CRulerAxis, OrientationRangeAndLengthText) {
  struct Case {
    PaintPointF s, e;
    int vertical;
    double min, max;
    const char* text;
  };
  const Case cases[] = {
      {{0, 0}, {3, 4}, 1, 0, 4, "4"},
      {{0, 0}, {4, 4}, 0, 0, 4, "4"},  // 45 degrees is horizontal
      {{10, 0}, {2.5, 1}, 0, -7.5, 0, "7.5"},
      {{0, 0}, {123.456, 3}, 0, 0, 123.456, "123.5"},
      {{0, 0}, {0, -0.000123456}, 1, -0.000123456, 0, "0.0001235"},
      {{5, 5}, {5, 5}, 1, 0, 0, "0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    CRulerAxis ruler;
    ruler.SetPoints(c.s, c.e);
    EXPECT_EQ(ruler.vertical, c.vertical);
    EXPECT_DOUBLE_EQ(ruler.min, c.min);
    EXPECT_DOUBLE_EQ(ruler.max, c.max);
    EXPECT_EQ(ruler.LengthText(), c.text);
  }
  EXPECT_TRUE(IsSteepSegment(1, 0, 1, 0));
  EXPECT_FALSE(IsSteepSegment(0, 0, -2, 2));
  EXPECT_TRUE(IsSteepSegment(0, 0, -2, 2.0001));
}

TEST(RulerSnapping, GridCandidatesTiesAndNegatives) {
  struct Case {
    PaintPointF q;
    double spacing;
    PaintPointF expected;
  };
  const Case cases[] = {
      {{14, 16}, 10, {10, 20}},
      {{18, 18}, 10, {20, 10}},  // tied with (10, 20): the earlier stays; the diagonal is no candidate
      {{-14, 5}, 10, {-10, 0}},  // base (-10, 0), tied with (-10, 10)
      {{-16, -4}, 10, {-20, 0}},
      {{0.24, 0.26}, 0.5, {0, 0.5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.q.x << "," << c.q.y);
    PaintPointF out;
    double d = -1;
    ASSERT_TRUE(SnapToGrid(c.q, c.spacing, &out, &d));
    EXPECT_DOUBLE_EQ(out.x, c.expected.x);
    EXPECT_DOUBLE_EQ(out.y, c.expected.y);
    EXPECT_DOUBLE_EQ(d, std::hypot(out.x - c.q.x, out.y - c.q.y));
  }
  for (double bad : {0.0, -10.0, kNaN, kInf}) EXPECT_FALSE(SnapToGrid({14, 16}, bad, nullptr, nullptr)) << bad;
  EXPECT_FALSE(SnapToGrid({kNaN, 1}, 10, nullptr, nullptr));

  // The vertex/edge point wins ties; the grid wins only when strictly nearer.
  PaintPointF out;
  const PaintPointF corner{1, 1}, grid{2, 2};
  ASSERT_TRUE(ChooseSnapPoint(true, corner, 3, true, grid, 3, &out));
  EXPECT_DOUBLE_EQ(out.x, 1);
  ASSERT_TRUE(ChooseSnapPoint(true, corner, 3.5, true, grid, 3, &out));
  EXPECT_DOUBLE_EQ(out.x, 2);
  ASSERT_TRUE(ChooseSnapPoint(false, corner, 0, true, grid, 9, &out));
  EXPECT_DOUBLE_EQ(out.x, 2);
  EXPECT_FALSE(ChooseSnapPoint(false, corner, 0, false, grid, 0, &out));

  // The first stored snap fixes the start, later ones move the end.
  ClearRulerSnapPoints();
  RulerSnapStore().Store({1, 2});
  RulerSnapStore().Store({3, 4});
  RulerSnapStore().Store({5, 6});
  EXPECT_DOUBLE_EQ(RulerSnapStore().start.x, 1);
  EXPECT_DOUBLE_EQ(RulerSnapStore().end.x, 5);
  ClearRulerSnapPoints();
  EXPECT_FALSE(RulerSnapStore().hasStart || RulerSnapStore().hasEnd);
}

TEST(Grid, PointsForAVisibleRectangle) {
  const std::vector<PaintPointF> points = GridPoints({-25, -5, 25, 5}, 10);
  std::multiset<double> columns, rows;
  std::set<std::pair<double, double>> distinct;
  for (const PaintPointF& p : points) distinct.insert({p.x, p.y});
  EXPECT_EQ(points.size(), 7u * 3u);
  for (const PaintPointF& p : points) {
    columns.insert(p.x);
    rows.insert(p.y);
  }
  EXPECT_EQ(std::set<double>(columns.begin(), columns.end()), (std::set<double>{-30, -20, -10, 0, 10, 20}));
  EXPECT_EQ(columns.count(0), 2u * 3u);  // column 0 twice
  EXPECT_EQ(std::set<double>(rows.begin(), rows.end()), (std::set<double>{-10, 0}));
  for (double x : {-20.0, -10.0, 0.0, 10.0, 20.0})
    for (double y : {0.0}) EXPECT_TRUE(distinct.count({x, y}));
  // Spacings that would loop forever or allocate without end give nothing.
  for (double bad : {0.0, -1.0, kNaN, kInf, 1e-12}) EXPECT_TRUE(GridPoints({-25, -5, 25, 5}, bad).empty()) << bad;
}

// A 200 x 100 client showing the user square 0..100 at 1 pixel per unit,
// without axis bands.
ViewState SquareView(ViewDataRange* range) {
  ViewState view;
  *range = {0, 0, 100, 100};
  view.ComputeFit(range, 200, 100, false);
  return view;
}

TEST(Grid, DrawsCrossesOnlyAboveTheDensityLimit) {
  ViewDataRange range;
  ViewState view = SquareView(&range);
  ASSERT_DOUBLE_EQ(view.fitScale, 1.0);
  PixelBuffer picture(200, 100, kPaintWhite);
  BufferPaintDC dc(picture);
  const PaintColour blue = PaintRGB(0, 0, 128);
  ASSERT_TRUE(DrawGrid(dc, view, range, 200, 100, 10, blue));
  // The world point (50, 50) is the pixel (100, 50): a cross three wide.
  PaintPoint p;
  view.WorldToScreen(&range, 50, 50, &p);
  for (auto [dx, dy] : {std::pair{-1, 0}, {0, 0}, {1, 0}, {0, -1}, {0, 1}})
    EXPECT_EQ(picture.At(p.x + dx, p.y + dy), blue) << dx << "," << dy;
  EXPECT_EQ(picture.At(p.x + 2, p.y), kPaintWhite);
  EXPECT_EQ(picture.At(p.x + 1, p.y + 1), kPaintWhite);
  // Cells below two pixels, or unusable spacings, draw nothing.
  PixelBuffer empty(200, 100, kPaintWhite);
  BufferPaintDC dc2(empty);
  for (double spacing : {1.5, 1e-9, 0.0, -10.0, kNaN}) EXPECT_FALSE(DrawGrid(dc2, view, range, 200, 100, spacing, blue));
  for (int y = 0; y < 100; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_EQ(empty.At(x, y), kPaintWhite);
}

TEST(OriginMark, OnlyWhileTheOriginIsVisible) {
  ViewDataRange range{-10, -10, 90, 90};
  ViewState view;
  view.ComputeFit(&range, 200, 100, false);
  PixelBuffer picture(200, 100, kPaintWhite);
  BufferPaintDC dc(picture);
  EXPECT_TRUE(DrawOriginMark(dc, view, range, 200, 100));
  PaintPoint o;
  view.WorldToScreen(&range, 0, 0, &o);
  EXPECT_EQ(picture.At(o.x + 20, o.y), kOriginMarkColour);
  EXPECT_EQ(picture.At(o.x, o.y - 2), kOriginMarkColour);
  // Panned so that the origin leaves the window.
  CViewTransformer pan = PanDrag({0, 0}, {-150, 0});
  view.history.Push(pan);
  EXPECT_FALSE(DrawOriginMark(dc, view, range, 200, 100));
}

TEST(AxisScales, FollowTheVisibleWorld) {
  ViewDataRange range;
  ViewState view = SquareView(&range);
  AxisScaleStyle style;
  CAxis h, v;
  LayoutAxisScales(view, range, 200, 100, style, kMeasure, &h, &v);
  PaintPointF left, right, bottom;
  view.ScreenToWorld(&range, {0, 0}, &left);
  view.ScreenToWorld(&range, {200, 0}, &right);
  view.ScreenToWorld(&range, {0, 100}, &bottom);
  EXPECT_DOUBLE_EQ(h.min, left.x);
  EXPECT_DOUBLE_EQ(h.max, right.x);
  EXPECT_DOUBLE_EQ(v.min, bottom.y);
  EXPECT_DOUBLE_EQ(v.max, left.y);
  ASSERT_FALSE(h.tickLines.empty());
  ASSERT_FALSE(v.tickLines.empty());
  for (const CAxis::TickLine& t : h.tickLines) {
    EXPECT_GE(t.x1, 0);
    EXPECT_LE(t.x1, 201);
    EXPECT_DOUBLE_EQ(t.y1, 100);  // rising from the bottom row of the band
  }
  // A label at the world x 0 sits at the pixel of x 0.
  PaintPoint zero;
  view.WorldToScreen(&range, 0, 0, &zero);
  bool found = false;
  for (const CAxis::Label& l : h.labels) found |= (l.text == "0" && std::abs(int(l.x) - zero.x) <= 1);
  EXPECT_TRUE(found);
}

TEST(MouseZoom, ClickDragZoomOutAndPanArithmetic) {
  const int w = 400, h = 300;
  // A click at (100, 80) zooms to the rectangle (0, 5)-(200, 155).
  PaintPoint s{100, 80}, l{100, 80};
  CViewTransformer t = ZoomInDrag(&s, &l, w, h);
  EXPECT_EQ(s, (PaintPoint{0, 5}));
  EXPECT_EQ(l, (PaintPoint{200, 155}));
  EXPECT_EQ(t.worldRect.width, 201);
  EXPECT_EQ(t.worldRect.height, 151);
  const double scale = std::min(400.0 / 201, 300.0 / 151);
  EXPECT_DOUBLE_EQ(t.scaleX, scale);
  EXPECT_DOUBLE_EQ(t.offsetY, -5 * scale);
  // Dragged the other way: the same rectangle.
  PaintPoint s2{200, 155}, l2{0, 5};
  CViewTransformer t2 = ZoomInDrag(&s2, &l2, w, h);
  EXPECT_DOUBLE_EQ(t2.scaleX, t.scaleX);
  EXPECT_DOUBLE_EQ(t2.offsetX, t.offsetX);
  EXPECT_DOUBLE_EQ(t2.offsetY, t.offsetY);
  // A one-pixel drag spans 2 x 2 pixels.
  PaintPoint s3{10, 10}, l3{11, 11};
  EXPECT_DOUBLE_EQ(ZoomInDrag(&s3, &l3, w, h).scaleX, 300.0 / 2);
  // Zoom out at the top-left pixel, and at the centre (about two).
  EXPECT_DOUBLE_EQ(ZoomOutAt({0, 0}, w, h).scaleX, std::min(400.0 / 401, 300.0 / 301));
  CViewTransformer out = ZoomOutAt({200, 150}, w, h);
  EXPECT_NEAR(1 / out.scaleX, 2.0, 0.01);
  EXPECT_DOUBLE_EQ(out.offsetX, 200 * out.scaleX);
  // Pan by (+30, -10).
  CViewTransformer pan = PanDrag({50, 50}, {80, 40});
  EXPECT_EQ(pan.scaleX, 1.0);
  EXPECT_EQ(pan.offsetX, 30.0);
  EXPECT_EQ(pan.offsetY, -10.0);
  // Clamping to the client area, both bounds allowed.
  EXPECT_EQ(ClampToClient({-5, 400}, w, h), (PaintPoint{0, 300}));
  EXPECT_EQ(ClampToClient({400, 0}, w, h), (PaintPoint{400, 0}));
}

TEST(MouseZoom, HardBoundStopsEndlessZoomingIn) {
  ZoomHistory history;
  const int w = 400, h = 300;
  int pushed = 0;
  for (int i = 0; i < 100; ++i) {
    PaintPoint s{10, 10}, l{11, 11};
    CViewTransformer t = ZoomInDrag(&s, &l, w, h);
    if (!WithinViewBounds(history.Current(), t)) continue;
    history.Push(t);
    ++pushed;
  }
  EXPECT_GT(pushed, 2);
  EXPECT_LT(pushed, 10);
  EXPECT_LE(history.Current().scaleX, kMaxViewScale);
  EXPECT_TRUE(std::isfinite(history.Current().offsetX));
  // Zooming out without end stops at the lower bound.
  ZoomHistory out;
  for (int i = 0; i < 200; ++i) {
    CViewTransformer t = ZoomOutAt({400, 300}, w, h);
    if (WithinViewBounds(out.Current(), t)) out.Push(t);
  }
  EXPECT_GE(out.Current().scaleX, kMinViewScale);
  CViewTransformer bad = PanDrag({0, 0}, {1, 1});
  bad.offsetX = kNaN;
  EXPECT_FALSE(WithinViewBounds(CViewTransformer(), bad));
}

}  // namespace

#include "layoutdb/CalcNnb.h"
#include "layoutdb/WalkFixtures.h"

namespace {

// The widening search around the pointer finds what one search over the
// whole visible rectangle finds, for points near and far from the layout.
TEST(RulerSnapping, WideningSearchAgreesWithTheWholeView) {
  LibBuilder b(0.001);
  b.Struct("LEAF");
  for (int i = 0; i < 4; ++i) b.Rect(1, 0, i * 1000, 0, i * 1000 + 500, 3000);
  b.End();
  b.Struct("ROW").ARef("LEAF", 10, 1, 0, 0, 50000, 0, 0, 0).End();
  b.Struct("TOP").Rect(1, 0, -5000, -5000, -1000, -1000).ARef("ROW", 1, 8, 0, 0, 0, 0, 0, 40000, 0).End();
  WalkDocument doc(b.lib());
  doc.AddLayer(1, 0);
  doc.active = ShowTop(b, "TOP");
  const WorldRect visible{-10, -10, 60, 40};
  for (PaintPointF q : {PaintPointF{0.2, 0.1}, {3.7, 1.2}, {24.9, 20.3}, {-7, -7}, {59, 39}, {-3, 35}, {12.25, 7.5}}) {
    SCOPED_TRACE(testing::Message() << q.x << "," << q.y);
    const DPoint query{q.x, q.y};
    const DBox box{visible.x1, visible.y1, visible.x2, visible.y2};
    CCalcNnb whole(&doc, &query);
    whole.SetViewBox(&box);
    whole.Calculate();
    PaintPointF found;
    double distance = 0;
    ASSERT_EQ(NearestLayoutPoint(&doc, q, visible, 0.01, &found, &distance), whole.result != nullptr);
    ASSERT_NE(whole.result, nullptr);
    EXPECT_DOUBLE_EQ(distance, whole.bestDist);
  }
  EXPECT_FALSE(NearestLayoutPoint(nullptr, {0, 0}, visible, 0.01, nullptr, nullptr));
}

}  // namespace

/*
 * Tests for the painting primitives: paths, polygons, text items, highlight markers, dashed lines
 * and layer style copying. Each case draws into an in-memory PixelBuffer through a BufferPaintDC,
 * then checks single pixels, counts of a colour, the text operations the context recorded, or the
 * pen, brush and font left selected. Small helpers build a layer style from a fill and an outline
 * colour, count matching pixels, make a transparent pen and a scaled transformer, and run the
 * polygon painter in fill mode. Several tests also check that drawing puts the context's earlier
 * state back.
 */
#include "view/core/PaintPrimitives.h"

#include <gtest/gtest.h>

#include <vector>

#include "layers/core/PatternRows.h"
#include "view/core/LayerStyleCopy.h"
#include "view/paint/BufferPaintDC.h"
#include "view/paint/DashedLine.h"

namespace {

// The tests compare buffer pixels with these values directly, and Style splits them into channels
// with PaintRed, PaintGreen and PaintBlue.
constexpr PaintColour kRed = 0xFF0000, kBlue = 0x0000FF;

// Visible style whose fill and solid brush take the first colour and whose outline takes the
// second; pattern index 20 is the one the hatch test checks against with PatternBit(20, x, y).
LayerStatus Style(PaintColour fill, PaintColour outline) {
  LayerStatus s;
  s.visible = true;
  s.fillColor = LayerColour::Rgb(PaintRed(fill), PaintGreen(fill), PaintBlue(fill));
  s.solidBrush = s.fillColor;
  s.outlineColor = LayerColour::Rgb(PaintRed(outline), PaintGreen(outline), PaintBlue(outline));
  s.patternIndex = 20;
  return s;
}

// Scans every row and column, adding one for each pixel equal to c.
int CountColour(const PixelBuffer& b, PaintColour c) {
  int n = 0;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) n += b.At(x, y) == c;
  return n;
}

// A Transparent pen, so fills can be checked without an outline around them.
PaintPen NoPen() {
  PaintPen p;
  p.style = PenStyle::Transparent;
  return p;
}

// Fills the points with the polygon painter on a canvas in fill mode.
void FillPolygon(PaintDC& dc, PaintPointF* pts, uint32_t n, const LayerStatus& style,
                 const CViewTransformer& t = CViewTransformer()) {
  CanvasPaintState canvas;
  canvas.outlineOnly = false;
  // The polygon draws from the canvas's point buffer, so the canvas has to stay alive until Draw
  // returns; here both are locals of this call.
  CPaintPolygon poly(canvas.pointBuffer);
  poly.SetPoints(pts, n);
  poly.Draw(dc, canvas, t, style, 0);
}

// Same scale on both axes plus an offset; the text test shows screen x = trunc(scale * x +
// offset), e.g. trunc(2 * 20.6 + 10) = 51.
CViewTransformer Scaled(double s, double ox = 0, double oy = 0) {
  CViewTransformer t;
  t.scaleX = t.scaleY = s;
  t.offsetX = ox;
  t.offsetY = oy;
  return t;
}

// The path type picks the cap and the join: 1 gives round/round, 2 projecting/miter, 3 flat/round,
// and 0 and 4 flat/miter; -7 also gets flat/round.
TEST(CPaintPath, CapsAndJoinsFollowThePathType) {
  struct Case {
    int type;
    PenCap cap;
    PenJoin join;
  } cases[] = {{0, PenCap::Flat, PenJoin::Miter},       {1, PenCap::Round, PenJoin::Round},
               {2, PenCap::Projecting, PenJoin::Miter}, {3, PenCap::Flat, PenJoin::Round},
               {4, PenCap::Flat, PenJoin::Miter},       {-7, PenCap::Flat, PenJoin::Round}};
  const LayerStatus style = Style(kRed, kBlue);
  for (const Case& c : cases) {
    CPaintPath path;
    path.pathType = c.type;
    path.width = 2.75;
    const PaintPen pen = path.PenFor(Scaled(2), style);
    EXPECT_EQ(pen.cap, c.cap) << c.type;
    EXPECT_EQ(pen.join, c.join) << c.type;
    EXPECT_EQ(pen.width, 5) << c.type;  // trunc(2 * 2.75)
    EXPECT_EQ(pen.colour, kRed) << "paths take the fill colour";
    EXPECT_EQ(pen.style, PenStyle::Solid);
  }
  // Drawn: a horizontal path from 10 to 20 of width 6 on row 10; the ends
  // show the caps, the corner the joins.
  struct Drawn {
    int type;
    bool beyondEnd;     // (22, 10): past the end by less than the half width
    bool outerCorner;   // (22, 33): the miter's tip region of the corner at (20, 30)
  } drawn[] = {{0, false, true}, {1, true, false}, {2, true, true}, {3, false, false}};
  for (const Drawn& d : drawn) {
    PixelBuffer buf(40, 50);
    BufferPaintDC dc(buf);
    PaintPointF pts[] = {{10, 10}, {20, 10}};
    CPaintPath path;
    path.pathType = d.type;
    path.width = 6;
    path.SetPoints(2, pts);
    path.Draw(dc, CViewTransformer(), style, 0);
    EXPECT_EQ(buf.At(22, 10) == kRed, d.beyondEnd) << d.type;
    // Two rows below the centre line and inside the half width of 3, so every type paints it.
    EXPECT_EQ(buf.At(15, 12), kRed);
    PixelBuffer corner(40, 50);
    BufferPaintDC dc2(corner);
    PaintPointF bend[] = {{5, 30}, {20, 30}, {20, 45}};
    path.SetPoints(3, bend);
    path.Draw(dc2, CViewTransformer(), style, 0);
    EXPECT_EQ(corner.At(22, 27) == kRed, d.outerCorner) << d.type;
  }
}

// At scale 2 the points become (2, 4), (22, 4), (22, 16). The context leaves out each segment's
// last pixel, so the rows give x 2..21 (20 pixels) and the column gives y 4..15 (12 pixels).
TEST(CPaintPath, ThinPathsDrawOnePixelWide) {
  // Width 0.4 at scale 2: pen width 0, the thinnest line.
  PixelBuffer buf(30, 20);
  BufferPaintDC dc(buf);
  PaintPointF pts[] = {{1, 2}, {11, 2}, {11, 8}};
  CPaintPath path;
  path.width = 0.4;
  path.pathType = 1;
  path.SetPoints(3, pts);
  const CViewTransformer t = Scaled(2);
  EXPECT_EQ(path.PenFor(t, Style(kRed, kBlue)).width, 0);
  path.Draw(dc, t, Style(kRed, kBlue), 0);
  for (int x = 2; x < 22; ++x) EXPECT_EQ(buf.At(x, 4), kRed) << x;
  for (int y = 4; y < 16; ++y) EXPECT_EQ(buf.At(22, y), kRed) << y;
  EXPECT_EQ(CountColour(buf, kRed), 20 + 12);
  EXPECT_EQ(dc.GetPen().colour, kRed) << "Draw leaves its pen selected";
  // DrawOnCanvas puts the previous pen back.
  PaintPen before;
  before.colour = kBlue;
  dc.SetPen(before);
  CanvasPaintState canvas;
  // DrawOnCanvas takes its transformer from the canvas state, not from an argument.
  canvas.transformer = &t;
  path.DrawOnCanvas(dc, canvas, Style(kRed, kBlue), 0);
  EXPECT_EQ(dc.GetPen(), before);
}

TEST(CPaintPath, LineFromFarOutsideCrossesThePictureAtTheRightPixels) {
  // An extreme zoom puts the ends billions of pixels away: y = x / 3 through
  // the picture's origin.
  PixelBuffer buf(60, 40);
  BufferPaintDC dc(buf);
  PaintPointF pts[] = {{-300, -100}, {300, 100}};
  CPaintPath path;
  path.width = 0;
  path.SetPoints(2, pts);
  // At scale 1e7 the ends land near ±3e9, which is beyond the 32-bit int range, yet the buffer
  // must show exactly the pixels of y = x / 3.
  path.Draw(dc, Scaled(1e7), Style(kRed, kBlue), 0);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 60; ++x) {
      // x / 3 has fraction 0, 1/3 or 2/3, so (x + 1) / 3 rounds it: x = 2 gives 1 (0.67), and x =
      // 4 gives 1 (1.33).
      const int expected = (x + 1) / 3;  // nearest to x / 3, never a tie
      ASSERT_EQ(buf.At(x, y) == kRed, y == expected) << x << "," << y;
    }
}

// In outline mode the points are stroked in the outline colour (blue) and never filled. (8, 8)
// lies on the missing closing edge from (15, 15) back to (2, 2).
TEST(CPaintPolygon, OutlineOnlyStrokesAnOpenPolylineInTheOutlinePen) {
  PixelBuffer buf(20, 20);
  BufferPaintDC dc(buf);
  PolygonPointBuffer pb;
  CanvasPaintState canvas;
  canvas.outlineOnly = true;
  PaintPointF tri[] = {{2, 2}, {15, 2}, {15, 15}};  // no repeated first point: stays open
  CPaintPolygon poly(pb);
  poly.SetPoints(tri, 3);
  const PaintPen before = dc.GetPen();
  poly.Draw(dc, canvas, CViewTransformer(), Style(kRed, kBlue), 0);
  EXPECT_EQ(buf.At(8, 2), kBlue);
  EXPECT_EQ(buf.At(15, 8), kBlue);
  EXPECT_EQ(buf.At(8, 8), kPaintWhite) << "no closing segment";
  EXPECT_EQ(CountColour(buf, kRed), 0);
  EXPECT_EQ(dc.GetPen(), before);
  // A single point is a dot.
  PaintPointF one[] = {{5, 9}};
  poly.SetPoints(one, 1);
  poly.Draw(dc, canvas, CViewTransformer(), Style(kRed, kBlue), 0);
  EXPECT_EQ(buf.At(5, 9), kBlue);
}

TEST(CPaintPolygon, FillModeUsesPatternThenSolidBrushOutlinedByTheCurrentPen) {
  PaintPointF sq[] = {{0, 0}, {16, 0}, {16, 16}, {0, 16}, {0, 0}};
  struct Case {
    bool hatch, solid;
    int red;  // red pixels in the 20 x 20 picture, outline excluded
  } cases[] = {{false, false, 0}, {true, false, 2 * 16}, {false, true, 16 * 16}, {true, true, 16 * 16}};
  for (const Case& c : cases) {
    PixelBuffer buf(20, 20);
    BufferPaintDC dc(buf);
    dc.SetRop(PaintRop::And);
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    dc.SetPen(NoPen());
    LayerStatus style = Style(kRed, kBlue);
    style.drawHatch = c.hatch;
    style.fillSolid = c.solid;
    FillPolygon(dc, sq, 5, style);
    EXPECT_EQ(CountColour(buf, kRed), c.red) << c.hatch << c.solid;
    if (c.hatch && !c.solid) {
      // With hatch only, column 5 is red exactly where pattern 20's bit is clear.
      for (int y = 0; y < 16; ++y) EXPECT_EQ(buf.At(5, y) == kRed, !PatternBit(20, 5, y)) << y;
    }
    EXPECT_EQ(dc.GetBrush(), PaintBrush::Solid(kPaintWhite)) << "brush restored";
  }
  // With a pen selected, each fill is outlined by it.
  PixelBuffer buf(20, 20);
  BufferPaintDC dc(buf);
  PaintPen pen;
  pen.colour = kBlue;
  dc.SetPen(pen);
  LayerStatus style = Style(kRed, kBlue);
  style.fillSolid = true;
  FillPolygon(dc, sq, 5, style);
  EXPECT_EQ(buf.At(16, 8), kBlue);
  EXPECT_EQ(buf.At(8, 8), kRed);
}

TEST(CPaintPolygon, FarPolygonsFillThePictureWithoutOverflow) {
  // At a zoom of 1e8 the polygon's corners lie far beyond the integer range.
  PixelBuffer buf(40, 30);
  BufferPaintDC dc(buf);
  dc.SetPen(NoPen());
  LayerStatus style = Style(kRed, kBlue);
  style.fillSolid = true;
  // A triangle with the edge y = x / 2 + 0.25 (window) across the picture.
  PaintPointF tri[] = {{-100, -50 + 0.25e-8}, {100, 50 + 0.25e-8}, {-100, 1000}};
  FillPolygon(dc, tri, 3, style, Scaled(1e8));
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_EQ(buf.At(x, y) == kRed, y >= x * 0.5 + 0.25) << x << "," << y;
}

// The buffer keeps its largest capacity and the same storage when fewer or no points follow. Each
// polygon writes only to the buffer it was built with.
TEST(CPaintPolygon, PointBufferGrowsToTheLargestPolygonAndNeverShrinks) {
  PolygonPointBuffer pb;
  CPaintPolygon poly(pb);
  std::vector<PaintPointF> ten(10), four(4);
  poly.SetPoints(ten.data(), 10);
  EXPECT_EQ(pb.capacity, 10u);
  const PaintPoint* storage = pb.points.get();
  poly.SetPoints(four.data(), 4);
  EXPECT_EQ(pb.capacity, 10u);
  EXPECT_EQ(pb.points.get(), storage);
  poly.SetPoints(nullptr, 0);
  EXPECT_EQ(pb.capacity, 10u);
  // Two drawings keep separate buffers.
  PolygonPointBuffer other;
  CPaintPolygon second(other);
  second.SetPoints(four.data(), 4);
  EXPECT_EQ(other.capacity, 4u);
  EXPECT_EQ(pb.capacity, 10u);
}

TEST(CPaintPolygon, DrawPixelMarksEachPixelOnceAndSkipsIndexesOutsideTheMap) {
  PixelBuffer buf(10, 10);
  BufferPaintDC dc(buf);
  // Xor with a white pen turns a white pixel black, and a second draw of the same pixel would turn
  // it white again. So "drawn" below means the buffer changed.
  dc.SetRop(PaintRop::Xor);  // a second draw would undo the first
  PaintPen pen;
  pen.colour = kPaintWhite;
  dc.SetPen(pen);
  std::vector<uint8_t> map(10 * 10);
  PolygonPointBuffer pb;
  CanvasPaintState canvas;
  canvas.outlineOnly = false;
  canvas.pixelMap = map.data();
  canvas.pixelMapSize = static_cast<int64_t>(map.size());
  canvas.clientWidth = 10;
  CPaintPolygon poly(pb);
  const LayerStatus style = Style(kRed, kBlue);
  struct Case {
    PaintPointF p;
    // The map index is y * clientWidth + x on truncated coordinates. (3.7, 4.2) and (3.1, 4.9)
    // both give 4 * 10 + 3 = 43, (5, 12) gives 125 ≥ 100, and (-4, -1) gives -14.
    bool drawn;
  } cases[] = {
      {{3.7, 4.2}, true},    // pixel (3, 4), index 43
      {{3.1, 4.9}, false},   // the same pixel: already marked
      {{5, 12}, false},      // index 125: beyond the map
      {{-4, -1}, false},     // negative index
      {{0, 0}, true},
  };
  for (const Case& c : cases) {
    PaintPointF p = c.p;
    poly.SetPoints(&p, 1);
    const PixelBuffer before = buf;
    poly.DrawPixel(dc, canvas, CViewTransformer(), style, 0);
    EXPECT_EQ(buf != before, c.drawn) << c.p.x << "," << c.p.y;
  }
  EXPECT_EQ(map[43], 1);
  EXPECT_EQ(map[0], 1);
  EXPECT_EQ(buf.At(3, 4), kPaintBlack);
  // Outline mode draws the dot in the outline pen; more than one point is not
  // a pixel.
  canvas.outlineOnly = true;
  PaintPointF q{7, 7};
  poly.SetPoints(&q, 1);
  dc.SetRop(PaintRop::Copy);
  poly.DrawPixel(dc, canvas, CViewTransformer(), style, 0);
  EXPECT_EQ(buf.At(7, 7), kBlue);
  PaintPointF two[] = {{1, 1}, {2, 2}};
  poly.SetPoints(two, 2);
  poly.DrawPixel(dc, canvas, CViewTransformer(), style, 0);
  // Two points are not a pixel, so DrawPixel leaves (1, 1) white.
  EXPECT_EQ(buf.At(1, 1), kPaintWhite);
}

// The measurer reports 41 x 12 for any text. The transformed y is trunc(2 * 40 + 20) = 100, and
// the position moves by half the extent along the rotated text: 6 at 0 and 180 degrees, trunc(41 /
// 2) = 20 at 90 and 270.
TEST(CPaintFastText, RotatedTextsAreCentredOnTheirExtent) {
  PixelBuffer buf(10, 10);
  BufferPaintDC dc(buf);
  dc.SetTextMeasurer([](const std::string&, const PaintFont&, int* w, int* h) {
    *w = 41;
    *h = 12;
    return true;
  });
  PaintFont font;
  font.pointSize = 17;
  CanvasPaintState canvas;
  const CViewTransformer t = Scaled(2, 10, 20);
  canvas.transformer = &t;
  struct Case {
    double angle;
    int y;  // 100 minus the shift
  } cases[] = {{0, 100 - 6}, {90, 100 - 20}, {180, 100 + 6}, {270, 100 + 20}};
  dc.SetTextColour(0x123456);
  for (const Case& c : cases) {
    // Declared inside the loop because Draw overwrites the position with its screen value (51.2),
    // and each angle must start again from 20.6.
    PaintPointF pos{20.6, 40};
    CPaintFastText text;
    text.position = &pos;
    text.font = &font;
    text.SetAngle(c.angle);
    text.Draw(dc, canvas, "W", Style(kRed, kBlue), 0);
    const PaintTextOp& op = dc.RecordedTexts().back();
    EXPECT_EQ(op.x, 51);  // trunc(2 * 20.6 + 10)
    EXPECT_EQ(op.y, c.y) << c.angle;
    EXPECT_EQ(op.angle, c.angle);
    EXPECT_EQ(op.colour, kRed);
    EXPECT_EQ(op.font.pointSize, 17);
    EXPECT_DOUBLE_EQ(pos.x, 51.2) << "transformed in place";
  }
  EXPECT_EQ(dc.GetFont().pointSize, PaintFont().pointSize) << "font restored";
  EXPECT_EQ(dc.GetTextColour(), 0x123456u) << "text colour restored";
  EXPECT_EQ(dc.GetBackgroundMode(), BackgroundMode::Opaque) << "background mode restored";
  // Without a measurer the centring is left to the renderer of the records.
  BufferPaintDC plain(buf);
  PaintPointF pos{3, 4};
  CPaintFastText text;
  text.position = &pos;
  text.Draw(plain, CanvasPaintState(), "ab", Style(kRed, kBlue), 0);
  // A null text records nothing, so only the "ab" call leaves a record, at the untransformed y of
  // 4.
  text.Draw(plain, CanvasPaintState(), nullptr, Style(kRed, kBlue), 0);
  ASSERT_EQ(plain.RecordedTexts().size(), 1u);
  EXPECT_TRUE(plain.RecordedTexts()[0].centreOnExtent);
  EXPECT_EQ(plain.RecordedTexts()[0].y, 4);
}

// A zero-size label is recorded one pixel left of its x (29). A 20 x 10 box keeps x 30 and is
// recorded at y = 40 + 10 - 1 = 49. SetText(nullptr) keeps the earlier text.
TEST(CPaintRawText, ZeroSizeLabelsStartOnePixelLeft) {
  PixelBuffer buf(10, 10);
  BufferPaintDC dc(buf);
  CPaintRawText label(30, 40, 0, 0);
  EXPECT_EQ(label.state, 2);
  EXPECT_EQ(label.text, "Text");
  EXPECT_EQ(label.frameMode, 3);
  label.SetText(nullptr);
  EXPECT_EQ(label.text, "Text");
  label.SetText("1.5");
  label.colour = kBlue;
  label.Draw(dc, CanvasPaintState());
  CPaintRawText box(30, 40, 20, 10);
  box.Draw(dc, CanvasPaintState());
  ASSERT_EQ(dc.RecordedTexts().size(), 2u);
  EXPECT_EQ(dc.RecordedTexts()[0].x, 29);
  EXPECT_EQ(dc.RecordedTexts()[0].y, 40);
  EXPECT_EQ(dc.RecordedTexts()[0].text, "1.5");
  EXPECT_EQ(dc.RecordedTexts()[0].colour, kBlue);
  EXPECT_EQ(dc.RecordedTexts()[1].x, 30);
  EXPECT_EQ(dc.RecordedTexts()[1].y, 49);
  EXPECT_EQ(dc.GetTextColour(), kPaintBlack);
}

TEST(Highlight, MarkersInTheHighlightColour) {
  PixelBuffer buf(40, 20);
  BufferPaintDC dc(buf);
  const PaintPen before = dc.GetPen();
  const PaintPoint pts[] = {{10, 10}, {30, 10}};
  // Size 5 draws a square around every point, covering at least (x - 3, y - 3) to (x + 3, y + 2).
  // Size 3 draws an X at the first point only, and size 0 draws nothing.
  DrawHighlight(dc, pts, 2, 5, kBlue);  // squares at every point
  EXPECT_EQ(dc.GetPen(), before);
  for (const PaintPoint& p : pts) {
    EXPECT_EQ(buf.At(p.x - 3, p.y - 3), kBlue);
    EXPECT_EQ(buf.At(p.x + 3, p.y + 2), kBlue);
  }
  PixelBuffer first(40, 20);
  BufferPaintDC dc2(first);
  DrawHighlight(dc2, pts, 2, 3, kBlue);  // X at the first point only
  EXPECT_EQ(first.At(7, 7), kBlue);
  EXPECT_EQ(first.At(27, 7), kPaintWhite);
  PixelBuffer none(40, 20);
  BufferPaintDC dc3(none);
  DrawHighlight(dc3, pts, 2, 0);
  EXPECT_EQ(CountColour(none, kPaintWhite), 40 * 20);
}

// Type 0 gives no runs, which means a solid line. Other types scale their pattern by the unit, and
// dotted changes it: with type 1 and unit 2, plain gives {6, 2} and dotted gives {4, 4}. Type 102
// fills all eight slots of runs.
TEST(DashedLine, MakeDashPatternRuns) {
  struct Case {
    bool dotted;
    int unit, type;
    std::vector<int> runs;
  } cases[] = {
      {false, 2, 0, {}},
      {false, 2, 1, {6, 2}},
      {true, 2, 1, {4, 4}},
      {false, 2, 5, {6, 4}},
      {false, 2, 2, {2, 2}},
      {true, 3, 6, {1, 12}},
      {false, 1, 3, {3, 1, 1, 1}},
      {false, 1, 8, {3, 2, 1, 2, 1, 2}},
      {false, 1, 102, {3, 2, 1, 2, 1, 2, 1, 2}},
  };
  for (const Case& c : cases) {
    int runs[8];
    const int n = MakeDashPattern(c.dotted, c.unit, c.type, runs);
    EXPECT_EQ(std::vector<int>(runs, runs + n), c.runs) << c.type;
  }
}

TEST(DashedLine, RunsCarryOverFromSegmentToSegment) {
  PixelBuffer buf(40, 5);
  BufferPaintDC dc(buf);
  PaintPen pen;
  pen.colour = kRed;
  dc.SetPen(pen);
  CWDashedLine line;
  line.SetTarget(&dc);
  // Null is ignored, so the line keeps drawing into dc.
  line.SetTarget(nullptr);  // ignored
  const int runs[] = {3, 2};
  line.SetPattern(runs, 2);
  line.MoveTo(0, 2);
  line.LineTo(7, 2);
  line.LineTo(20, 2);
  std::string row;
  for (int x = 0; x < 20; ++x) row += buf.At(x, 2) == kRed ? '#' : '.';
  // Each drawn run is a line from its first to its last pixel (the context
  // leaves out the last); the run still open at the end of the first segment
  // is drawn up to its end point, and its last pixel starts the second.
  EXPECT_EQ(row, "##...##...##...##...");
  // Without runs: a plain line.
  PixelBuffer plain(40, 5);
  BufferPaintDC dc2(plain);
  dc2.SetPen(pen);
  CWDashedLine solid;
  solid.SetTarget(&dc2);
  solid.SetPattern(nullptr, 0);
  solid.MoveTo(1, 1);
  solid.LineTo(30, 1);
  // Without runs, 1 to 30 draws x 1..29, because the context leaves out the last pixel.
  EXPECT_EQ(CountColour(plain, kRed), 29);
  // Runs of no length never hang.
  const int zero[] = {0, 0};
  solid.SetPattern(zero, 2);
  // Only checks that LineTo returns; nothing is drawn that can be tested.
  solid.LineTo(5, 1);
}

// ApplyLayerStatusMap copies panel entries onto document entries with the same key. Only pa
// matches: layer 7 has no document entry, and the null entry for layer 3 is passed over, which
// gives 1. ApplyToMatching counts document entries changed from a style; passing the stored object
// itself counts 0. Both maps own their statuses, so both are freed.
TEST(LayerStyleCopy, ApplyMapsAndMatchingEntries) {
  LayerStatusMap doc, panel;
  LayerStatus* a = CreateDefaultLayerStatus(1, 0);
  LayerStatus* b = CreateDefaultLayerStatus(2, 0);
  doc[LayerMapKey(*a)] = a;
  doc[LayerMapKey(*b)] = b;
  doc[LayerMapKey(3, 0)] = nullptr;
  LayerStatus* pa = CreateDefaultLayerStatus(1, 0);
  pa->visible = false;
  pa->fillColor = LayerColour::Rgb(1, 2, 3);
  LayerStatus* pc = CreateDefaultLayerStatus(7, 0);
  panel[LayerMapKey(*pa)] = pa;
  panel[LayerMapKey(*pc)] = pc;
  EXPECT_EQ(ApplyLayerStatusMap(panel, doc), 1);
  EXPECT_FALSE(a->visible);
  EXPECT_TRUE(a->fillColor.SameRgb(LayerColour::Rgb(1, 2, 3)));
  EXPECT_TRUE(b->visible);
  LayerStatus one = *b;
  one.outlineWidth = 4;
  EXPECT_EQ(ApplyToMatching(one, doc), 1);
  EXPECT_EQ(b->outlineWidth, 4u);
  EXPECT_EQ(ApplyToMatching(*b, doc), 0) << "the entry itself does not count";
  LayerStatus none = *b;
  none.layer = 99;
  EXPECT_EQ(ApplyToMatching(none, doc), 0);
  FreeLayerStatusMap(doc);
  FreeLayerStatusMap(panel);
}

}  // namespace

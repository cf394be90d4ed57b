#include "view/paint/BufferPaintDC.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <utility>

#include "layers/core/PatternRows.h"

namespace {

constexpr PaintColour kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

using PixelSet = std::set<std::pair<int, int>>;

// The pixels that differ from white.
PixelSet Painted(const PixelBuffer& b) {
  PixelSet s;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.At(x, y) != kPaintWhite) s.insert({x, y});
  return s;
}

// Rows of the picture as text ('#' painted, '.' white), for readable failures.
std::string Picture(const PixelBuffer& b) {
  std::string s;
  for (int y = 0; y < b.Height(); ++y) {
    for (int x = 0; x < b.Width(); ++x) s += b.At(x, y) == kPaintWhite ? '.' : '#';
    s += '\n';
  }
  return s;
}

PaintPen Pen(PaintColour c, int width, PenCap cap = PenCap::Round, PenJoin join = PenJoin::Round) {
  PaintPen p;
  p.colour = c;
  p.width = width;
  p.cap = cap;
  p.join = join;
  return p;
}

PaintPen NoPen() {
  PaintPen p;
  p.style = PenStyle::Transparent;
  return p;
}

TEST(BufferPaintDC, AndMixesOverlappingShapesWhateverTheOrder) {
  for (bool redFirst : {true, false}) {
    PixelBuffer buf(20, 10);
    BufferPaintDC dc(buf);
    dc.SetRop(PaintRop::And);
    dc.SetPen(NoPen());
    const PaintPoint left[] = {{0, 0}, {12, 0}, {12, 10}, {0, 10}};
    const PaintPoint right[] = {{8, 0}, {20, 0}, {20, 10}, {8, 10}};
    dc.SetBrush(PaintBrush::Solid(redFirst ? kRed : kGreen));
    dc.Polygon(redFirst ? left : right, 4);
    dc.SetBrush(PaintBrush::Solid(redFirst ? kGreen : kRed));
    dc.Polygon(redFirst ? right : left, 4);
    EXPECT_EQ(buf.At(3, 5), kRed);
    EXPECT_EQ(buf.At(10, 5), kPaintBlack) << "red AND green on white";
    EXPECT_EQ(buf.At(17, 5), kGreen);
  }
}

TEST(BufferPaintDC, RasterOperationsOnAPixel) {
  struct Case {
    PaintRop rop;
    PaintColour dst, src, expected;
  } cases[] = {
      {PaintRop::Copy, 0x123456, 0xABCDEF, 0xABCDEF},
      {PaintRop::And, 0xFFFF00, 0x00FFFF, 0x00FF00},
      {PaintRop::Xor, 0xFFFFFF, 0x00FF00, 0xFF00FF},
      {PaintRop::Xor, 0x00FF00, 0xFFFFFF, 0xFF00FF},  // XOR with white inverts
  };
  for (const Case& c : cases) {
    PixelBuffer buf(4, 4, c.dst);
    BufferPaintDC dc(buf);
    dc.SetRop(c.rop);
    dc.SetPen(Pen(c.src, 1));
    dc.DrawPoint(1, 1);
    dc.SetBrush(PaintBrush::Solid(c.src));
    dc.FillRect(2, 2, 1, 1);
    EXPECT_EQ(buf.At(1, 1), c.expected) << static_cast<int>(c.rop);
    EXPECT_EQ(buf.At(2, 2), c.expected) << static_cast<int>(c.rop);
    EXPECT_EQ(buf.At(0, 0), c.dst);
  }
}

TEST(BufferPaintDC, EvenOddPolygonWithAHoleLeavesTheHole) {
  // Outer square 0..20, inner square 6..14, joined by a cut line: one path.
  const PaintPoint ring[] = {{0, 0}, {20, 0}, {20, 20}, {0, 20}, {0, 0},
                             {6, 6}, {6, 14}, {14, 14}, {14, 6}, {6, 6}};
  for (FillRule rule : {FillRule::EvenOdd, FillRule::NonZero}) {
    PixelBuffer buf(24, 24);
    BufferPaintDC dc(buf);
    dc.SetPen(NoPen());
    dc.SetBrush(PaintBrush::Solid(kBlue));
    dc.Polygon(ring, 10, rule);
    EXPECT_EQ(buf.At(2, 2), kBlue);
    EXPECT_EQ(buf.At(18, 10), kBlue);
    EXPECT_EQ(buf.At(10, 10), kPaintWhite) << "hole";  // inner loop turns the other way: a hole for both rules
    EXPECT_EQ(buf.At(6, 10), kPaintWhite);
    EXPECT_EQ(buf.At(5, 10), kBlue);
    EXPECT_EQ(buf.At(20, 10), kPaintWhite) << "right edge is not filled";
  }
  // Two squares turning the same way: the overlap is a hole only for even-odd.
  const PaintPoint twice[] = {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}, {5, 5}, {15, 5}, {15, 15}, {5, 15}, {5, 5}};
  for (FillRule rule : {FillRule::EvenOdd, FillRule::NonZero}) {
    PixelBuffer buf(16, 16);
    BufferPaintDC dc(buf);
    dc.SetPen(NoPen());
    dc.SetBrush(PaintBrush::Solid(kBlue));
    dc.Polygon(twice, 10, rule);
    EXPECT_EQ(buf.At(7, 7), rule == FillRule::EvenOdd ? kPaintWhite : kBlue);
    EXPECT_EQ(buf.At(2, 2), kBlue);
    EXPECT_EQ(buf.At(12, 12), kBlue);
  }
}

TEST(BufferPaintDC, ShapesSharingAnEdgeNeitherOverlapNorLeaveAGap) {
  // A square cut along a slanted line into two triangles, filled with XOR:
  // every pixel of the square is toggled exactly once.
  PixelBuffer buf(40, 40);
  BufferPaintDC dc(buf);
  dc.SetPen(NoPen());
  dc.SetRop(PaintRop::Xor);
  dc.SetBrush(PaintBrush::Solid(kPaintWhite));
  const PaintPoint a[] = {{3, 2}, {37, 2}, {3, 31}};
  const PaintPoint b[] = {{37, 2}, {37, 31}, {3, 31}};
  dc.Polygon(a, 3);
  dc.Polygon(b, 3);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) {
      const bool inside = x >= 3 && x < 37 && y >= 2 && y < 31;
      ASSERT_EQ(buf.At(x, y), inside ? kPaintBlack : kPaintWhite) << x << "," << y;
    }
}

TEST(BufferPaintDC, ThinPensDrawOnePixelWideAndLeaveOutTheEndPixel) {
  for (int width : {0, 1}) {
    PixelBuffer buf(12, 8);
    BufferPaintDC dc(buf);
    dc.SetPen(Pen(kRed, width));
    dc.MoveTo(1, 1);
    dc.LineTo(9, 5);
    EXPECT_EQ(Picture(buf),
              "............\n"
              ".##.........\n"
              "...##.......\n"
              ".....##.....\n"
              ".......##...\n"
              "............\n"
              "............\n"
              "............\n")
        << "width " << width;
    EXPECT_EQ(dc.GetCurrentPoint(), (PaintPoint{9, 5}));
  }
  // A vertical and a diagonal thin line: one pixel per row.
  PixelBuffer buf(10, 10);
  BufferPaintDC dc(buf);
  dc.SetPen(Pen(kRed, 0));
  dc.DrawLine(2, 0, 2, 9);
  dc.DrawLine(4, 0, 9, 5);
  for (int y = 0; y < 9; ++y) EXPECT_EQ(buf.At(2, y), kRed);
  EXPECT_EQ(buf.At(1, 4), kPaintWhite);
  EXPECT_EQ(buf.At(3, 4), kPaintWhite);
  EXPECT_EQ(Painted(buf).size(), 9u + 5u);
}

TEST(BufferPaintDC, XorTwiceRestoresThePicture) {
  PixelBuffer buf(64, 48);
  for (int y = 0; y < 48; ++y)
    for (int x = 0; x < 64; ++x) buf.At(x, y) = PaintRGB(x * 4, y * 5, (x ^ y) * 3);
  const PixelBuffer before = buf;
  BufferPaintDC dc(buf);
  dc.SetRop(PaintRop::Xor);
  const PaintPoint star[] = {{32, 2}, {40, 40}, {5, 15}, {60, 15}, {24, 40}};
  const PaintPoint path[] = {{3, 3}, {50, 10}, {10, 44}, {60, 44}};
  auto drawAll = [&] {
    dc.SetPen(Pen(kPaintWhite, 1));
    dc.SetBrush(PaintBrush::Solid(0x808080));
    dc.Polygon(star, 5);
    dc.SetBrush(PaintBrush::Pattern(17, kPaintWhite));
    dc.Polygon(star, 5, FillRule::NonZero);
    dc.Polyline(path, 4);
    dc.SetPen(Pen(0x00FFFF, 5, PenCap::Round, PenJoin::Miter));
    dc.Polyline(path, 4);
    dc.FillRect(-10, -10, 20, 20);
  };
  drawAll();
  EXPECT_NE(buf, before);
  drawAll();
  EXPECT_EQ(buf, before);
}

TEST(BufferPaintDC, HatchPatternRepeatsWithThePeriodOfItsBitsAndAlignsToThePictureOrigin) {
  // 20: horizontal lines on rows 0 and 8; 21: vertical lines on columns 0 and
  // 8; 16: a diagonal falling to the right. The fill starts off the pattern
  // grid to show the alignment to the picture's origin.
  for (int pattern : {16, 20, 21}) {
    PixelBuffer buf(40, 40);
    BufferPaintDC dc(buf);
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    dc.SetPen(NoPen());
    dc.SetBrush(PaintBrush::Pattern(pattern, kRed));
    const PaintPoint square[] = {{5, 3}, {37, 3}, {37, 35}, {5, 35}};
    dc.Polygon(square, 4);
    for (int y = 0; y < 40; ++y)
      for (int x = 0; x < 40; ++x) {
        const bool inside = x >= 5 && x < 37 && y >= 3 && y < 35;
        const bool line = !PatternBit(pattern, x, y);
        ASSERT_EQ(buf.At(x, y), inside && line ? kRed : kPaintWhite) << pattern << ":" << x << "," << y;
      }
  }
  PixelBuffer buf(16, 16);
  BufferPaintDC dc(buf);
  dc.SetBrush(PaintBrush::Pattern(20, kRed));
  dc.SetBackgroundMode(BackgroundMode::Transparent);
  dc.FillRect(0, 0, 16, 16);
  for (int y = 0; y < 16; ++y) EXPECT_EQ(buf.At(7, y), y % 8 == 0 ? kRed : kPaintWhite) << y;
  // Opaque background paints the set bits in the background colour.
  dc.SetBackgroundMode(BackgroundMode::Opaque);
  dc.SetBackgroundColour(kGreen);
  dc.FillRect(0, 0, 16, 16);
  EXPECT_EQ(buf.At(3, 8), kRed);
  EXPECT_EQ(buf.At(3, 9), kGreen);
}

TEST(BufferPaintDC, WidePenCapsAndJoins) {
  // Horizontal segment from x 10 to 20 on row 10, width 4 (rows 8..11).
  struct Case {
    PenCap cap;
    int left, right;  // first and last painted column on row 10
    bool cornerAt20;  // pixel (21, 8): covered only by a projecting cap
  } cases[] = {
      {PenCap::Flat, 10, 19, false},
      {PenCap::Projecting, 8, 21, true},
      {PenCap::Round, 8, 21, false},
  };
  for (const Case& c : cases) {
    PixelBuffer buf(32, 20);
    BufferPaintDC dc(buf);
    dc.SetPen(Pen(kRed, 4, c.cap));
    dc.DrawLine(10, 10, 20, 10);
    int left = 99, right = -1;
    for (int x = 0; x < 32; ++x)
      if (buf.At(x, 10) == kRed) left = std::min(left, x), right = std::max(right, x);
    EXPECT_EQ(left, c.left) << static_cast<int>(c.cap) << "\n" << Picture(buf);
    EXPECT_EQ(right, c.right) << static_cast<int>(c.cap) << "\n" << Picture(buf);
    for (int y = 8; y < 12; ++y) EXPECT_EQ(buf.At(15, y), kRed) << y;
    EXPECT_EQ(buf.At(15, 7), kPaintWhite);
    EXPECT_EQ(buf.At(15, 12), kPaintWhite);
    EXPECT_EQ(buf.At(21, 8) == kRed, c.cornerAt20) << static_cast<int>(c.cap) << "\n" << Picture(buf);
  }
  // A right-angle corner at (20, 10), half width 3: the miter fills the outer
  // corner square up to (23, 7), the bevel cuts it along x - y = 13, the round
  // join rounds it with radius 3.
  struct JoinCase {
    PenJoin join;
    bool outerCorner;  // (22, 7)
    bool nearCorner;   // (22, 8)
  } joins[] = {{PenJoin::Miter, true, true}, {PenJoin::Bevel, false, false}, {PenJoin::Round, false, true}};
  for (const JoinCase& j : joins) {
    PixelBuffer buf(32, 32);
    BufferPaintDC dc(buf);
    dc.SetPen(Pen(kRed, 6, PenCap::Flat, j.join));
    const PaintPoint corner[] = {{5, 10}, {20, 10}, {20, 25}};
    dc.Polyline(corner, 3);
    EXPECT_EQ(buf.At(22, 7) == kRed, j.outerCorner) << static_cast<int>(j.join) << "\n" << Picture(buf);
    EXPECT_EQ(buf.At(22, 8) == kRed, j.nearCorner) << static_cast<int>(j.join) << "\n" << Picture(buf);
    EXPECT_EQ(buf.At(21, 9), kRed);
  }
}

TEST(BufferPaintDC, WidePenUnionIsPaintedOnce) {
  // Under XOR a self-overlapping wide polyline still toggles each pixel once.
  PixelBuffer buf(40, 40);
  BufferPaintDC dc(buf);
  dc.SetRop(PaintRop::Xor);
  dc.SetPen(Pen(kPaintWhite, 5, PenCap::Round, PenJoin::Round));
  const PaintPoint zig[] = {{5, 5}, {30, 30}, {30, 5}, {5, 30}};
  dc.Polyline(zig, 4);
  for (int y = 0; y < 40; ++y)
    for (int x = 0; x < 40; ++x) ASSERT_TRUE(buf.At(x, y) == kPaintWhite || buf.At(x, y) == kPaintBlack);
  EXPECT_EQ(buf.At(17, 17), kPaintBlack) << "crossing";
  EXPECT_EQ(buf.At(5, 5), kPaintBlack) << "round cap";
}

TEST(BufferPaintDC, DashedPensLeaveGaps) {
  PixelBuffer buf(40, 3);
  BufferPaintDC dc(buf);
  PaintPen pen = Pen(kRed, 1);
  pen.style = PenStyle::Dot;
  dc.SetPen(pen);
  dc.DrawLine(0, 1, 40, 1);
  std::string row;
  for (int x = 0; x < 12; ++x) row += buf.At(x, 1) == kRed ? '#' : '.';
  EXPECT_EQ(row, "#...#...#...");
  // The pattern carries over from segment to segment of a polyline.
  PixelBuffer buf2(40, 3);
  BufferPaintDC dc2(buf2);
  pen.style = PenStyle::ShortDash;
  dc2.SetPen(pen);
  const PaintPoint pts[] = {{0, 1}, {5, 1}, {12, 1}, {30, 1}};
  dc2.Polyline(pts, 4);
  std::string row2;
  for (int x = 0; x < 30; ++x) row2 += buf2.At(x, 1) == kRed ? '#' : '.';
  EXPECT_EQ(row2, "#########......#########......");
  // Wide dashes are cut along the length.
  PixelBuffer buf3(80, 9);
  BufferPaintDC dc3(buf3);
  pen.style = PenStyle::LongDash;
  pen.width = 2;
  pen.cap = PenCap::Flat;
  dc3.SetPen(pen);
  dc3.DrawLine(0, 4, 80, 4);
  EXPECT_EQ(buf3.At(10, 4), kRed);
  EXPECT_EQ(buf3.At(40, 4), kPaintWhite);  // 38..55 is the gap of 2 x (19 on, 9 off)
  EXPECT_EQ(buf3.At(60, 4), kRed);
}

TEST(BufferPaintDC, ClipRectangleLimitsEveryOperation) {
  PixelBuffer buf(20, 20);
  BufferPaintDC dc(buf);
  dc.SetClipRect(5, 5, 10, 10);
  dc.SetBrush(PaintBrush::Solid(kRed));
  dc.SetPen(Pen(kRed, 3));
  dc.FillRect(0, 0, 20, 20);
  const PaintPoint tri[] = {{-50, -50}, {70, 0}, {0, 70}};
  dc.Polygon(tri, 3);
  dc.DrawLine(0, 0, 19, 19);
  dc.SetPixel(1, 1, kRed);
  dc.DrawPoint(2, 2);
  for (const auto& p : Painted(buf)) {
    EXPECT_GE(p.first, 5);
    EXPECT_LT(p.first, 15);
    EXPECT_GE(p.second, 5);
    EXPECT_LT(p.second, 15);
  }
  EXPECT_EQ(Painted(buf).size(), 100u);
  dc.ResetClip();
  dc.SetPixel(1, 1, kRed);
  EXPECT_EQ(buf.At(1, 1), kRed);
  dc.SetClipRect(3, 3, 0, 5);  // empty
  dc.FillRect(0, 0, 20, 20);
  EXPECT_EQ(buf.At(0, 0), kPaintWhite);
}

TEST(BufferPaintDC, ExtremeIntegerCoordinatesAreDrawnExactly) {
  // Lines and polygons with end points near the int32 limits: the visible
  // pixels are the ones of the whole shape.
  PixelBuffer buf(64, 64);
  BufferPaintDC dc(buf);
  dc.SetPen(Pen(kRed, 1));
  dc.DrawLine(INT32_MIN + 1, INT32_MIN + 1, INT32_MAX, INT32_MAX);  // the diagonal
  for (int i = 0; i < 64; ++i) EXPECT_EQ(buf.At(i, i), kRed) << i;
  EXPECT_EQ(Painted(buf).size(), 64u);
  buf.Fill(kPaintWhite);
  dc.SetPen(NoPen());
  dc.SetBrush(PaintBrush::Solid(kRed));
  const PaintPoint big[] = {{INT32_MIN, 10}, {INT32_MAX, 10}, {INT32_MAX, 20}, {INT32_MIN, 30}};
  dc.Polygon(big, 4);
  EXPECT_EQ(buf.At(0, 10), kRed);
  EXPECT_EQ(buf.At(63, 19), kRed);
  EXPECT_EQ(buf.At(0, 9), kPaintWhite);
  // The slanted edge, 2^32 pixels long, reaches row 25 at x = -0.5: row 24
  // is inside on the whole picture, row 25 outside.
  for (int x : {0, 63}) {
    EXPECT_EQ(buf.At(x, 24), kRed) << x;
    EXPECT_EQ(buf.At(x, 25), kPaintWhite) << x;
  }
  buf.Fill(kPaintWhite);
  dc.SetPen(Pen(kRed, 7));
  dc.DrawLine(INT32_MIN, 32, INT32_MAX, 32);
  for (int y = 0; y < 64; ++y) EXPECT_EQ(buf.At(40, y) == kRed, y >= 29 && y <= 35) << y;
}

TEST(BufferPaintDC, TextsAreRecordedWithTheContextState) {
  PixelBuffer buf(10, 10);
  BufferPaintDC dc(buf);
  dc.SetTextColour(kBlue);
  dc.SetRop(PaintRop::And);
  PaintFont font;
  font.pointSize = 14;
  dc.SetFont(font);
  dc.DrawTextAt("ABC", 3, 4, 90, true);
  dc.DrawTextAt("", 3, 4, 0);  // nothing to draw
  ASSERT_EQ(dc.RecordedTexts().size(), 1u);
  const PaintTextOp& op = dc.RecordedTexts()[0];
  EXPECT_EQ(op.text, "ABC");
  EXPECT_EQ(op.x, 3);
  EXPECT_EQ(op.y, 4);
  EXPECT_EQ(op.angle, 90);
  EXPECT_EQ(op.colour, kBlue);
  EXPECT_EQ(op.rop, PaintRop::And);
  EXPECT_EQ(op.font.pointSize, 14);
  EXPECT_TRUE(op.centreOnExtent);
  EXPECT_EQ(Painted(buf).size(), 0u);
  // With a measurer the centring is done at once: 90 degrees moves up w / 2.
  dc.SetTextMeasurer([](const std::string&, const PaintFont&, int* w, int* h) {
    *w = 31;
    *h = 12;
    return true;
  });
  dc.DrawTextAt("ABC", 3, 40, 90, true);
  EXPECT_EQ(dc.RecordedTexts()[1].y, 40 - 15);
  EXPECT_FALSE(dc.RecordedTexts()[1].centreOnExtent);
  EXPECT_EQ(dc.TakeRecordedTexts().size(), 2u);
  EXPECT_TRUE(dc.RecordedTexts().empty());
}

TEST(BufferPaintDC, TextsInTheAtlasFontAreDrawnAtOnceAlikeFromStateOrRecord) {
  // 'A': a 2 x 3 block without its top-left pixel, advance 3, line height 4.
  TextAtlas atlas(PaintFont{});
  atlas.SetLineHeight(4);
  const uint8_t a[] = {0, 1, 1, 1, 1, 1};
  atlas.AddGlyph('A', 3, 0, 0, 2, 3, a);
  for (PaintRop rop : {PaintRop::Copy, PaintRop::And, PaintRop::Xor}) {
    for (double angle : {0.0, 90.0, 30.0}) {
      for (int x : {-1, 4, 9}) {  // cut at the left, inside, cut at the right
        PixelBuffer fromState(12, 12), fromRecord(12, 12);
        fromState.Fill(0xF0F0F0);
        fromRecord.Fill(0xF0F0F0);
        BufferPaintDC s(fromState), r(fromRecord);
        s.SetTextAtlas(&atlas);
        r.SetTextAtlas(&atlas);
        s.SetTextColour(0x0F0F0F);
        s.SetRop(rop);
        s.DrawTextAt("AA", x, 6, angle, true);
        PaintTextOp op;
        op.text = "AA";
        op.x = x;
        op.y = 6;
        op.angle = angle;
        op.colour = 0x0F0F0F;
        op.rop = rop;
        op.centreOnExtent = true;
        r.DrawText(op);
        EXPECT_TRUE(s.RecordedTexts().empty());
        EXPECT_TRUE(r.RecordedTexts().empty());
        EXPECT_EQ(Picture(fromState), Picture(fromRecord)) << int(rop) << " " << angle << " " << x;
        EXPECT_TRUE(std::equal(fromState.Data(), fromState.Data() + 144, fromRecord.Data()));
        if (rop == PaintRop::And && angle == 0 && x == 4) {
          // Centred: up by 4 / 2; the first A's inked top-right pixel.
          EXPECT_EQ(fromState.At(5, 4), 0x000000u);
          EXPECT_EQ(fromState.At(4, 4), 0xF0F0F0u);
        }
      }
    }
  }
  // A text the atlas does not cover is recorded.
  PixelBuffer buf(12, 12);
  BufferPaintDC dc(buf);
  dc.SetTextAtlas(&atlas);
  dc.DrawTextAt("AB", 1, 1, 0);
  ASSERT_EQ(dc.RecordedTexts().size(), 1u);
  EXPECT_EQ(dc.RecordedTexts()[0].text, "AB");
}

TEST(PaintTypes, TextCentreShiftUsesExactRightAngles) {
  EXPECT_EQ(TextCentreShift(0, 40, 11), 5);
  EXPECT_EQ(TextCentreShift(90, 40, 11), 20);
  EXPECT_EQ(TextCentreShift(180, 40, 11), -5);
  EXPECT_EQ(TextCentreShift(270, 41, 11), -20);
  EXPECT_EQ(TextCentreShift(-90, 41, 11), -20);
  EXPECT_EQ(TextCentreShift(45, 10, 10), 7);  // trunc(14.14) / 2
}

TEST(PaintTypes, PenStyleFromOutlineType) {
  EXPECT_EQ(PenStyleFromType(100), PenStyle::Solid);
  EXPECT_EQ(PenStyleFromType(101), PenStyle::Dot);
  EXPECT_EQ(PenStyleFromType(102), PenStyle::LongDash);
  EXPECT_EQ(PenStyleFromType(103), PenStyle::ShortDash);
  EXPECT_EQ(PenStyleFromType(104), PenStyle::DotDash);
  EXPECT_EQ(PenStyleFromType(106), PenStyle::Transparent);
  EXPECT_EQ(PenStyleFromType(7), PenStyle::Solid);
}

}  // namespace

/*
 * Checks the conversion between PixelBuffer and the toolkit's wxImage and wxBitmap in both
 * directions. It also checks the rendering of recorded text operations into a buffer with their
 * raster operation, angle and centring. The last test has WxPaintDC draw fills, a pattern and a
 * line onto a wxMemoryDC. Changed measures what each drawing altered against a known background
 * colour.
 */
#include "view/PaintImage.h"

#include <gtest/gtest.h>
#include <wx/dcmemory.h>

#include "layers/core/PatternRows.h"
#include "view/WxPaintDC.h"
#include "view/paint/BufferPaintDC.h"

namespace {

constexpr PaintColour kRed = 0xFF0000, kGreen = 0x00FF00, kBlue = 0x0000FF;

// Bounds of the changed pixels; the start values let the first changed pixel set all four, and a
// count of 0 means nothing changed.
struct Extent {
  int left = 1 << 30, top = 1 << 30, right = -1, bottom = -1, count = 0;
};

// Where the picture differs from the background colour.
Extent Changed(const PixelBuffer& b, PaintColour background) {
  Extent e;
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x)
      if (b.At(x, y) != background) {
        e.left = std::min(e.left, x), e.right = std::max(e.right, x);
        e.top = std::min(e.top, y), e.bottom = std::max(e.bottom, y);
        ++e.count;
      }
  return e;
}

TEST(PaintImage, BufferAndImageConvertBothWays) {
  PixelBuffer b(7, 5);
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 7; ++x) b.At(x, y) = PaintRGB(x * 30, y * 40, x ^ y);
  const wxImage image = PixelBufferToImage(b);
  ASSERT_TRUE(image.IsOk());
  EXPECT_EQ(image.GetWidth(), 7);
  EXPECT_EQ(image.GetRed(3, 2), 90);
  EXPECT_EQ(image.GetGreen(3, 2), 80);
  EXPECT_EQ(image.GetBlue(3, 2), 1);
  PixelBuffer back;
  ImageToPixelBuffer(image, back);
  EXPECT_EQ(back, b);
  const wxBitmap bitmap = PixelBufferToBitmap(b);
  ASSERT_TRUE(bitmap.IsOk());
  PixelBuffer fromBitmap;
  ImageToPixelBuffer(bitmap.ConvertToImage(), fromBitmap);
  EXPECT_EQ(fromBitmap, b);
  // An empty buffer gives a bitmap that is not OK.
  EXPECT_FALSE(PixelBufferToBitmap(PixelBuffer()).IsOk());
}

TEST(PaintImage, RecordedTextsAreRenderedWithTheirRasterOperation) {
  // "HELLO" in red ANDed onto green: the glyphs turn black, nothing else.
  PixelBuffer b(200, 60, kGreen);
  // Texts drawn through this context are rasterized into b by RenderRecordedTexts from
  // dc.RecordedTexts().
  BufferPaintDC dc(b);
  dc.SetRop(PaintRop::And);
  dc.SetTextColour(kRed);
  PaintFont font;
  font.pointSize = 14;
  dc.SetFont(font);
  dc.DrawTextAt("HELLO", 20, 10, 0);
  RenderRecordedTexts(b, dc.RecordedTexts());
  // 0xFF0000 AND 0x00FF00 is 0, so every glyph pixel turns black and all other pixels stay green.
  const Extent e = Changed(b, kGreen);
  ASSERT_GT(e.count, 30);
  int w = 0, h = 0;
  ASSERT_TRUE(MeasureTextWx("HELLO", font, &w, &h));
  // The bounds allow one pixel around the measured text box.
  EXPECT_GE(e.left, 19);
  EXPECT_LE(e.right, 20 + w + 1);
  EXPECT_GE(e.top, 9);
  EXPECT_LE(e.bottom, 10 + h + 1);
  for (int y = 0; y < 60; ++y)
    for (int x = 0; x < 200; ++x) ASSERT_TRUE(b.At(x, y) == kGreen || b.At(x, y) == kPaintBlack);
  // XOR twice restores.
  PixelBuffer x(120, 60, kGreen);
  const PixelBuffer before = x;
  PaintTextOp op;
  op.text = "Xor";
  op.x = 5;
  op.y = 5;
  op.colour = kPaintWhite;
  op.rop = PaintRop::Xor;
  RenderRecordedTexts(x, {op});
  EXPECT_NE(x, before);
  RenderRecordedTexts(x, {op});
  EXPECT_EQ(x, before);
}

TEST(PaintImage, RotatedAndCentredTexts) {
  // At 90 degrees the text runs upwards from its corner; centred on its
  // extent it moves up by half its width, as its painter asks.
  PaintFont font;
  font.pointSize = 12;
  int w = 0, h = 0;
  ASSERT_TRUE(MeasureTextWx("ABCDEFG", font, &w, &h));
  ASSERT_GT(w, h);
  for (bool centre : {false, true}) {
    PixelBuffer b(100, 200);
    PaintTextOp op;
    op.text = "ABCDEFG";
    op.x = 40;
    op.y = 150;
    op.angle = 90;
    op.colour = kBlue;
    op.font = font;
    op.centreOnExtent = centre;
    RenderRecordedTexts(b, {op});
    const Extent e = Changed(b, kPaintWhite);
    ASSERT_GT(e.count, 20);
    // At 90 degrees the text spans w pixels upwards from y 150, or from 150 - w / 2 when centred,
    // and about h pixels across.
    const int base = centre ? 150 - w / 2 : 150;
    EXPECT_LE(e.bottom, base + 1) << centre;
    EXPECT_GE(e.top, base - w - 1) << centre;
    EXPECT_LT(e.bottom - e.top, w + 2);
    EXPECT_LE(e.right - e.left, h + 2);
  }
  // A text far outside the picture changes nothing.
  PixelBuffer b(50, 50);
  PaintTextOp far;
  far.text = "far";
  // Coordinates near the int limits must leave the buffer untouched.
  far.x = 2000000000;
  far.y = -2000000000;
  RenderRecordedTexts(b, {far});
  EXPECT_EQ(Changed(b, kPaintWhite).count, 0);
}

TEST(WxPaintDC, CopyDrawingOnAToolkitContext) {
  wxBitmap bitmap(64, 48, 24);
  {
    wxMemoryDC mem(bitmap);
    mem.SetBackground(*wxWHITE_BRUSH);
    mem.Clear();
    WxPaintDC dc(mem);
    EXPECT_EQ(dc.Width(), 64);
    EXPECT_EQ(dc.Height(), 48);
    dc.SetBrush(PaintBrush::Solid(kRed));
    // 10 by 8 from (2, 3) covers x 2..11 and y 3..10, so (11, 10) is red and (12, 10) is white.
    dc.FillRect(2, 3, 10, 8);
    // With a transparent background, the pattern's clear bits keep the white underneath.
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    dc.SetBrush(PaintBrush::Pattern(20, kBlue));
    dc.FillRect(32, 0, 32, 32);
    PaintPen pen;
    pen.colour = kGreen;
    dc.SetPen(pen);
    // Points far beyond the bitmap still draw the visible stretch of the row at y 40.
    const PaintPointF far[] = {{-1e12, 40}, {1e12, 40}};
    dc.PolylineF(far, 2);
  }
  PixelBuffer b;
  ImageToPixelBuffer(bitmap.ConvertToImage(), b);
  EXPECT_EQ(b.At(2, 3), kRed);
  EXPECT_EQ(b.At(11, 10), kRed);
  EXPECT_EQ(b.At(12, 10), kPaintWhite);
  EXPECT_EQ(b.At(1, 3), kPaintWhite);
  // Pattern 20: lines on rows 0 and 8 of every 16, aligned to the picture.
  for (int y = 0; y < 32; ++y) EXPECT_EQ(b.At(40, y), PatternBit(20, 40, y) ? kPaintWhite : kBlue) << y;
  EXPECT_EQ(b.At(30, 40), kGreen);
}

}  // namespace

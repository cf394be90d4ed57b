#include "layers/core/LayerSamples.h"

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace {

std::unique_ptr<LayerStatus> Entry(int16_t layer) { return std::unique_ptr<LayerStatus>(CreateDefaultLayerStatus(layer, 0)); }

// Rows of the picture at which some pixel differs from the background.
std::vector<int> MarkedRows(const SamplePicture& p, SampleColour background) {
  std::vector<int> rows;
  for (int y = 0; y < p.height; ++y) {
    for (int x = 0; x < p.width; ++x) {
      if (p.At(x, y) != background) {
        rows.push_back(y);
        break;
      }
    }
  }
  return rows;
}

}  // namespace

TEST(LayerSamples, FillSampleAndsBackgroundPatternInkAndFillColour) {
  // Layer 13: blue (0, 0, 255), pattern 13, whose row 3 is 0010 0111 0010 0111
  // (clear bits are the ink) and whose row 0 is all set.
  auto blue = Entry(13);
  struct Case {
    const char* what;
    SampleColour background;
    int x, y;
    SampleColour expected;
  } cases[] = {
      {"set bit on white shows the fill colour", kSampleWhite, 5, 0, 0x0000FF},
      {"ink on white is black", kSampleWhite, 0, 3, 0x000000},
      {"set bit of row 3", kSampleWhite, 2, 3, 0x0000FF},
      {"the pattern repeats every 16 pixels", kSampleWhite, 16, 3, 0x000000},
      {"grey cell darkens the colour", kSampleLightGrey, 5, 0, 0x0000C0},
      {"a selection colour combines per channel", 0x3399FF, 5, 0, 0x0000FF},
  };
  for (const Case& c : cases) {
    SamplePicture p = BuildCellSample(blue.get(), FillSample, 20, 10, c.background);
    ASSERT_EQ(p.width, 20);
    EXPECT_EQ(p.At(c.x, c.y), c.expected) << c.what;
  }

  // A pattern sample has no solid brush: the pattern alone, ink over white.
  LayerStatus patternOnly;
  patternOnly.patternIndex = 13;
  SamplePicture p = BuildCellSample(&patternOnly, FillSample, 16, 16, kSampleWhite);
  EXPECT_EQ(p.At(0, 3), kSampleBlack);
  EXPECT_EQ(p.At(2, 3), kSampleWhite);
  EXPECT_EQ(p.At(5, 0), kSampleWhite);

  // Without a pattern only the colour is ANDed.
  LayerStatus plain;
  plain.solidBrush = LayerColour::Rgb(255, 0, 0);
  p = BuildCellSample(&plain, FillSample, 4, 4, kSampleLightGrey);
  for (SampleColour px : p.pixels) EXPECT_EQ(px, 0xC00000u);
}

TEST(LayerSamples, OutlineSwatchAndModesThatDrawNothing) {
  auto e = Entry(9);  // (255, 104, 32)
  SamplePicture swatch = BuildCellSample(e.get(), OutlineColorSwatch, 8, 5, kSampleWhite);
  for (SampleColour px : swatch.pixels) EXPECT_EQ(px, 0xFF6820u);
  swatch = BuildCellSample(e.get(), OutlineColorSwatch, 8, 5, kSampleLightGrey);
  EXPECT_EQ(swatch.At(7, 4), 0xC04000u);

  // No entry, mode 2 or an unknown mode: the background alone.
  for (int32_t mode : {2, 4, -1}) {
    SamplePicture p = BuildCellSample(e.get(), mode, 8, 5, 0x123456);
    EXPECT_EQ(MarkedRows(p, 0x123456).size(), 0u) << mode;
  }
  EXPECT_EQ(MarkedRows(BuildCellSample(nullptr, FillSample, 8, 5, kSampleWhite), kSampleWhite).size(), 0u);

  // Sizes that are not pictures give empty ones, never a huge allocation.
  EXPECT_TRUE(BuildCellSample(e.get(), FillSample, 0, 5, kSampleWhite).pixels.empty());
  EXPECT_TRUE(BuildCellSample(e.get(), FillSample, -3, 5, kSampleWhite).pixels.empty());
  EXPECT_TRUE(BuildCellSample(e.get(), FillSample, 1 << 30, 1 << 30, kSampleWhite).pixels.empty());
}

TEST(LayerSamples, OutlineLineLiesInTheMiddleWithTheTypesDashes) {
  auto e = Entry(16);  // red
  struct Case {
    uint32_t type;
    uint32_t width;
    int height;
    std::vector<int> rows;         // rows the line covers
    std::vector<int> onColumns;    // sampled columns that are drawn
    std::vector<int> offColumns;   // sampled columns that are gaps
  } cases[] = {
      {kOutlineSolid, 1, 9, {4}, {0, 1, 2, 59}, {}},
      {kOutlineSolid, 0, 10, {5}, {0, 59}, {}},  // width 0: the thinnest line
      {kOutlineDot, 1, 9, {4}, {0, 4, 8}, {1, 2, 3, 5}},
      {kOutlineShortDash, 1, 9, {4}, {0, 8, 15}, {9, 14}},
      {kOutlineLongDash, 1, 9, {4}, {0, 18, 28}, {19, 27}},
      {kOutlineDotDash, 1, 9, {4}, {0, 8, 15, 17, 21}, {9, 14, 18, 20}},
      {kOutlineDot, 3, 9, {3, 4, 5}, {0, 2, 12}, {3, 11}},  // runs in pen widths
      {999, 1, 9, {4}, {0, 30}, {}},                      // unknown type: solid
  };
  for (const Case& c : cases) {
    e->outlineType = c.type;
    e->outlineWidth = c.width;
    SamplePicture p = BuildCellSample(e.get(), OutlineLineSample, 60, c.height, kSampleWhite);
    EXPECT_EQ(MarkedRows(p, kSampleWhite), c.rows) << c.type << "/" << c.width;
    const int y = c.rows[0];
    for (int x : c.onColumns) EXPECT_EQ(p.At(x, y), 0xFF0000u) << c.type << " x=" << x;
    for (int x : c.offColumns) EXPECT_EQ(p.At(x, y), kSampleWhite) << c.type << " x=" << x;
  }
  // A transparent pen draws nothing.
  e->outlineType = kOutlineNone;
  EXPECT_TRUE(MarkedRows(BuildCellSample(e.get(), OutlineLineSample, 60, 9, kSampleWhite), kSampleWhite).empty());
  EXPECT_TRUE(MarkedRows(BuildLineTypeSample(*e, 60, 9), kSampleWhite).empty());
  // On grey the line is ANDed; the line-type button draws it as it is.
  e->outlineType = kOutlineSolid;
  e->outlineWidth = 1;
  EXPECT_EQ(BuildCellSample(e.get(), OutlineLineSample, 10, 9, kSampleLightGrey).At(3, 4), 0xC00000u);
  SamplePicture button = BuildLineTypeSample(*e, 10, 8);
  EXPECT_EQ(MarkedRows(button, kSampleWhite), std::vector<int>{4});
  EXPECT_EQ(button.At(9, 4), 0xFF0000u);
}

TEST(LayerSamples, PreviewFillsInsideASixPixelMarginAndFramesIt) {
  auto e = Entry(13);  // blue fill, pattern 13
  e->outlineColor = LayerColour::Rgb(255, 0, 0);
  SamplePicture p = BuildPreviewSample(*e, 40, 30);
  ASSERT_EQ(p.width, 40);
  // The margin stays white; the fill covers x 6..33, y 6..23.
  EXPECT_EQ(p.At(5, 10), kSampleWhite);
  EXPECT_EQ(p.At(10, 5), kSampleWhite);
  EXPECT_EQ(p.At(34, 10), kSampleWhite);
  EXPECT_EQ(p.At(10, 16), 0x0000FFu);  // row 16 is pattern row 0: all set bits
  EXPECT_EQ(p.At(16, 19), kSampleBlack);  // pattern row 3, column 0: ink
  // The fill polygon's own black frame, also on its last row, where no
  // outline goes; the outline: red ANDed over the fill on the top row, red on
  // white on the bottom edge one row below the fill.
  EXPECT_EQ(p.At(10, 23), kSampleBlack);
  EXPECT_EQ(p.At(10, 6), 0x000000u);
  EXPECT_EQ(p.At(10, 24), 0xFF0000u);
  EXPECT_EQ(p.At(10, 25), kSampleWhite);
  EXPECT_EQ(p.At(33, 24), 0xFF0000u);

  // A default entry (outline in its fill colour) shows the black frame all
  // round the fill, inside its outline.
  auto plain = Entry(13);
  SamplePicture d = BuildPreviewSample(*plain, 40, 30);
  const SampleColour outline = ToSampleColour(plain->outlineColor);
  for (auto [x, y] : {std::pair{10, 6}, {6, 16}, {33, 16}, {10, 23}}) EXPECT_EQ(d.At(x, y), kSampleBlack) << x << "," << y;
  EXPECT_EQ(d.At(10, 24), outline);
  EXPECT_EQ(d.At(10, 16), 0x0000FFu);

  // A preview narrower than 12 pixels collapses to its middle: nothing is
  // filled, the frame and the outline leave the two middle columns.
  SamplePicture narrow = BuildPreviewSample(*e, 10, 30);
  std::vector<int> rows;
  for (int y = 6; y <= 24; ++y) rows.push_back(y);
  EXPECT_EQ(MarkedRows(narrow, kSampleWhite), rows);
  for (int x = 0; x < 10; ++x) EXPECT_EQ(narrow.At(x, 12) != kSampleWhite, x == 4 || x == 5) << x;
}

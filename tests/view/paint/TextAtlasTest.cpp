// The glyph atlas: measuring, coverage of code points (UTF-8 or one per
// byte), and texts composed upright and turned.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "view/paint/TextAtlas.h"

namespace {

// 'A' is a 2 x 3 block with its top-left pixel missing; 'B' a single pixel
// one row down; both advance 3. Line height 4.
TextAtlas SmallAtlas() {
  TextAtlas atlas(PaintFont{});
  atlas.SetLineHeight(4);
  const uint8_t a[] = {0, 1, 1, 1, 1, 1};
  atlas.AddGlyph('A', 3, 0, 0, 2, 3, a);
  const uint8_t b[] = {1};
  atlas.AddGlyph('B', 3, 1, 1, 1, 1, b);
  atlas.AddGlyph(' ', 2, 0, 0, 0, 0, nullptr);
  atlas.AddGlyph(0xE9, 1, 0, 0, 1, 1, b);  // é
  return atlas;
}

using Pixels = std::set<std::pair<int, int>>;

Pixels Draw(const TextAtlas& atlas, const std::string& text, int x, int y, double angle, bool upright = false) {
  Pixels out;
  const ClipBox clip{-100, -100, 100, 100};
  auto plot = [&](int row, int x0, int x1) {
    for (int px = x0; px < x1; ++px) out.insert({px, row});
  };
  if (upright) EXPECT_TRUE(atlas.ComposeUpright(text, x, y, clip, plot));
  else EXPECT_TRUE(atlas.Compose(text, x, y, angle, clip, plot));
  return out;
}

TEST(TextAtlas, MeasuresCoveredTextsAndRefusesOthers) {
  const TextAtlas atlas = SmallAtlas();
  struct Case {
    std::string text;
    bool covered;
    int width;
  } cases[] = {
      {"AB", true, 6},       {"A B", true, 8},  {"", true, 0},
      {"\xC3\xA9", true, 1},  // é in UTF-8
      {"\xE9", true, 1},      // é as a Latin-1 byte (no UTF-8)
      {"C", false, 0},       {"A\xE2\x82\xAC", false, 0},  // the euro sign is beyond the atlas
      {"C\xC3\xA9", false, 0},  {"A\x01", false, 0},       // a glyph missing before UTF-8, a control
  };
  for (const Case& c : cases) {
    int w = -1, h = -1;
    EXPECT_EQ(atlas.Measure(c.text, &w, &h), c.covered) << c.text;
    if (c.covered) {
      EXPECT_EQ(w, c.width) << c.text;
      EXPECT_EQ(h, 4);
    }
  }
  bool called = false;
  EXPECT_FALSE(atlas.Compose("AC", 0, 0, 0, ClipBox{0, 0, 10, 10}, [&](int, int, int) { called = true; }));
  EXPECT_FALSE(called);
}

TEST(TextAtlas, QuarterTurnsMoveEveryPixelAroundTheCorner) {
  const TextAtlas atlas = SmallAtlas();
  const Pixels upright = Draw(atlas, "AB", 10, 20, 0);
  EXPECT_EQ(upright, (Pixels{{11, 20}, {10, 21}, {11, 21}, {10, 22}, {11, 22}, {14, 21}}));
  EXPECT_EQ(Draw(atlas, "AB", 10, 20, 0, true), upright);
  // Upright pixel (u, v) of a text at (x, y) lands at: 90: (x+v, y-1-u);
  // 180: (x-1-u, y-1-v); 270: (x-1-v, y+u).
  for (double angle : {90.0, 180.0, 270.0, -90.0, 450.0}) {
    Pixels expected;
    for (auto [px, py] : upright) {
      const int u = px - 10, v = py - 20;
      const int turns = (static_cast<int>(angle) % 360 + 360) % 360 / 90;
      if (turns == 1) expected.insert({10 + v, 20 - 1 - u});
      if (turns == 2) expected.insert({10 - 1 - u, 20 - 1 - v});
      if (turns == 3) expected.insert({10 - 1 - v, 20 + u});
    }
    EXPECT_EQ(Draw(atlas, "AB", 10, 20, angle), expected) << angle;
  }
  // Sampled at another angle: as many pixels, give or take the edges, all
  // near the turned box.
  const Pixels turned = Draw(atlas, "AB", 10, 20, 45);
  EXPECT_GE(turned.size(), 3u);
  EXPECT_LE(turned.size(), 10u);
  for (auto [px, py] : turned) {
    EXPECT_GE(px, 8);
    EXPECT_LE(px, 17);
    EXPECT_GE(py, 13);
    EXPECT_LE(py, 24);
  }
}

TEST(TextAtlas, UprightGlyphsAreCutExactlyAtEveryEdgeOfTheClip) {
  // Glyphs wholly inside the clip are plotted without cutting their runs;
  // whatever the clip, the pixels are the upright text's within it.
  const TextAtlas atlas = SmallAtlas();
  const Pixels whole = Draw(atlas, "ABA", 10, 20, 0);
  ASSERT_EQ(whole.size(), 11u);
  for (int left : {0, 10, 11, 13, 14, 16}) {
    for (int right : {12, 14, 15, 17, 18, 100}) {
      for (int top : {0, 20, 21, 22}) {
        for (int bottom : {21, 22, 23, 24, 100}) {
          const ClipBox clip{left, top, right, bottom};
          Pixels expected, got;
          for (auto [px, py] : whole)
            if (px >= left && px < right && py >= top && py < bottom) expected.insert({px, py});
          atlas.ComposeUpright("ABA", 10, 20, clip, [&](int row, int x0, int x1) {
            for (int px = x0; px < x1; ++px) EXPECT_TRUE(got.insert({px, row}).second) << "plotted twice";
          });
          EXPECT_EQ(got, expected) << left << " " << top << " " << right << " " << bottom;
        }
      }
    }
  }
}

TEST(TextAtlas, AndUprightInksThePixelsComposeUprightPlots) {
  // Small glyphs go by their bit masks when inside the clip, by runs when
  // cut; a glyph of more than 64 columns always by runs.
  TextAtlas atlas = SmallAtlas();
  std::vector<uint8_t> wide(70 * 2, 0);
  for (int c = 0; c + 1 < 70; c += 3) wide[c] = wide[70 + c + 1] = 1;
  atlas.AddGlyph('W', 71, -1, 1, 70, 2, wide.data());
  constexpr int kW = 90, kH = 30;
  for (const char* text : {"ABA", "AWB"}) {
    for (const ClipBox& clip : {ClipBox{0, 0, kW, kH}, ClipBox{11, 0, kW, kH}, ClipBox{0, 21, kW, kH},
                                ClipBox{0, 0, 14, kH}, ClipBox{0, 0, kW, 22}, ClipBox{12, 21, 50, 23}}) {
      std::vector<uint32_t> pixels(kW * kH, 0xFFFFFF);
      ASSERT_TRUE(atlas.AndUpright(text, 10, 20, clip, pixels.data(), kW, 0x00FF00));
      Pixels got, expected;
      for (int i = 0; i < kW * kH; ++i) {
        if (pixels[i] == 0xFFFFFF) continue;
        EXPECT_EQ(pixels[i], 0x00FF00u);
        got.insert({i % kW, i / kW});
      }
      atlas.ComposeUpright(text, 10, 20, clip, [&](int row, int x0, int x1) {
        for (int px = x0; px < x1; ++px) expected.insert({px, row});
      });
      EXPECT_FALSE(expected.empty());
      EXPECT_EQ(got, expected) << text << " " << clip.left << " " << clip.top << " " << clip.right << " "
                               << clip.bottom;
    }
  }
  std::vector<uint32_t> pixels(4, 0xFFFFFF);
  EXPECT_FALSE(atlas.AndUpright("AC", 0, 0, ClipBox{0, 0, 2, 2}, pixels.data(), 2, 0));
  EXPECT_EQ(pixels, std::vector<uint32_t>(4, 0xFFFFFF));
}

TEST(TextAtlas, ClipsToTheGivenBox) {
  const TextAtlas atlas = SmallAtlas();
  Pixels out;
  atlas.ComposeUpright("AB", 10, 20, ClipBox{11, 21, 14, 30}, [&](int row, int x0, int x1) {
    for (int px = x0; px < x1; ++px) out.insert({px, row});
  });
  EXPECT_EQ(out, (Pixels{{11, 21}, {11, 22}}));
}

}  // namespace

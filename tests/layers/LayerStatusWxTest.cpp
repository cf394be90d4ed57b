// The toolkit objects made from layer entries. Runs without a display: colours,
// pens, brushes and the pattern bitmaps need no window system.
#include "layers/LayerStatusWx.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>

#include <memory>

#include "layers/PatternTables.h"

namespace {

class LayerStatusWxTest : public ::testing::Test {
 protected:
  void TearDown() override { FreePatternTables(); }
};

TEST_F(LayerStatusWxTest, ColoursConvertBothWays) {
  wxColour c = ToWxColour(LayerColour::Rgb(153, 102, 102));
  ASSERT_TRUE(c.IsOk());
  EXPECT_EQ(c.Red(), 153);
  EXPECT_EQ(c.Green(), 102);
  EXPECT_EQ(c.Blue(), 102);
  EXPECT_EQ(c.Alpha(), 255);
  EXPECT_FALSE(ToWxColour(LayerColour()).IsOk());

  LayerColour back = FromWxColour(wxColour(1, 2, 3, 4));
  EXPECT_TRUE(back.valid);
  EXPECT_TRUE(back.SameRgb(LayerColour::Rgb(1, 2, 3)));
  EXPECT_EQ(back.alpha, 4);
  EXPECT_FALSE(FromWxColour(wxColour()).valid);
}

TEST_F(LayerStatusWxTest, PenAndBrushFollowTheFields) {
  std::unique_ptr<LayerStatus> s(CreateDefaultLayerStatus(13, 0));
  wxPen pen = GetOutlinePen(*s);
  EXPECT_EQ(pen.GetColour(), wxColour(0, 0, 255));
  EXPECT_EQ(pen.GetWidth(), 1);
  EXPECT_EQ(pen.GetStyle(), wxPENSTYLE_SOLID);
  wxBrush brush = GetSolidBrush(*s);
  ASSERT_TRUE(brush.IsOk());
  EXPECT_EQ(brush.GetStyle(), wxBRUSHSTYLE_SOLID);
  EXPECT_EQ(brush.GetColour(), wxColour(0, 0, 255));

  // After a copy from a long-dash source of width 3 the pen strokes that.
  LayerStatus src;
  src.outlineColor = LayerColour::Rgb(10, 20, 30);
  src.outlineType = kOutlineLongDash;
  src.outlineWidth = 3;
  s->Assign(src);
  pen = GetOutlinePen(*s);
  EXPECT_EQ(pen.GetStyle(), wxPENSTYLE_LONG_DASH);
  EXPECT_EQ(pen.GetWidth(), 3);
  EXPECT_EQ(pen.GetColour(), wxColour(10, 20, 30));
  // The source had no solid brush.
  EXPECT_FALSE(GetSolidBrush(*s).IsOk());
}

TEST_F(LayerStatusWxTest, PatternObjectsComeFromTheTables) {
  FreePatternTables();
  std::unique_ptr<LayerStatus> s(CreateDefaultLayerStatus(25, 0));  // pattern 25 mod 22 = 3
  wxBitmap* bitmap = GetPatternBitmap(*s);  // builds the tables
  ASSERT_NE(PatternBitmaps, nullptr);
  EXPECT_EQ(bitmap, PatternBitmaps[3]);
  EXPECT_EQ(GetPatternIndex(bitmap), 3);
  EXPECT_EQ(GetPatternMask(*s), PatternMasks[3]);
  EXPECT_EQ(GetPatternBrush(*s), PatternBrushes[3]);

  LayerStatus none;
  EXPECT_EQ(GetPatternBitmap(none), nullptr);
  EXPECT_EQ(GetPatternMask(none), nullptr);
  EXPECT_EQ(GetPatternBrush(none), nullptr);
}

TEST_F(LayerStatusWxTest, DescriptionText) {
  LayerStatus s;
  EXPECT_TRUE(GetDescriptionText(s).empty());
  SetDescriptionText(s, wxString::FromUTF8("poly \xC2\xB5m"));
  ASSERT_NE(s.GetDescription(), nullptr);
  EXPECT_STREQ(s.GetDescription(), "poly \xC2\xB5m");
  EXPECT_EQ(GetDescriptionText(s), wxString::FromUTF8("poly \xC2\xB5m"));
  // Bytes from a file that are not UTF-8 still show.
  s.description = "caf\xE9";
  EXPECT_EQ(GetDescriptionText(s), wxString(L"caf\u00E9"));
}

}  // namespace

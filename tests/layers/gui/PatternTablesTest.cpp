/*
 * Checks the shared pattern tables that CreatePatternTables fills and FreePatternTables releases.
 * Each of the 22 slots must hold a 16x16 bitmap carrying its own mask, and a brush with a stipple.
 * Selected bitmaps must match PatternBit pixel for pixel, and GetPatternIndex must map a bitmap
 * pointer back to its slot. The last test checks that the GUI harness records wxLog messages.
 */
#include "layers/PatternTables.h"

#include <gtest/gtest.h>
#include <wx/bitmap.h>
#include <wx/brush.h>
#include <wx/image.h>
#include <wx/log.h>

#include "layers/core/PatternRows.h"
#include "support/GuiTest.h"

namespace {

// Builds the global tables before each test and frees them afterwards, so each TEST_F starts from
// newly created tables.
class PatternTablesTest : public ::testing::Test {
 protected:
  void SetUp() override { CreatePatternTables(); }
  void TearDown() override { FreePatternTables(); }
};

TEST_F(PatternTablesTest, BitmapsMatchTheBitRows) {
  ASSERT_EQ(PatternCount, 22);
  for (int i = 0; i < PatternCount; ++i) {
    ASSERT_NE(PatternBitmaps[i], nullptr);
    ASSERT_TRUE(PatternBitmaps[i]->IsOk());
    EXPECT_EQ(PatternBitmaps[i]->GetWidth(), 16);
    EXPECT_EQ(PatternBitmaps[i]->GetHeight(), 16);
    EXPECT_NE(PatternMasks[i], nullptr);
    EXPECT_EQ(PatternBitmaps[i]->GetMask(), PatternMasks[i]);
    ASSERT_NE(PatternBrushes[i], nullptr);
    EXPECT_TRUE(PatternBrushes[i]->IsOk());
    EXPECT_TRUE(PatternBrushes[i]->GetStipple() != nullptr);
  }
  // Pixels of pattern 20 (horizontal lines) and 16 (falling diagonal): black
  // where a bit is set.
  for (int p : {16, 20, 0}) {
    wxBitmap plain(*PatternBitmaps[p]);
    // The copy drops its mask so that ConvertToImage yields the raw pixels; a red value below 128
    // counts as black.
    plain.SetMask(nullptr);
    wxImage img = plain.ConvertToImage();
    for (int y = 0; y < 16; ++y) {
      for (int x = 0; x < 16; ++x) {
        bool black = img.GetRed(x, y) < 128;
        EXPECT_EQ(black, PatternBit(p, x, y)) << p << " " << x << "," << y;
      }
    }
  }
}

TEST_F(PatternTablesTest, IndexIsFoundByIdentity) {
  EXPECT_EQ(GetPatternIndex(PatternBitmaps[21]), 21);
  EXPECT_EQ(GetPatternIndex(PatternBitmaps[7]), 7);
  wxBitmap copy(*PatternBitmaps[21]);
  // Lookup compares addresses, not pixels: an identical copy at another address answers 0, and so
  // does null.
  EXPECT_EQ(GetPatternIndex(&copy), 0);
  EXPECT_EQ(GetPatternIndex(nullptr), 0);
}

TEST(PatternTables, WithoutTablesIndexIsZero) {
  FreePatternTables();
  wxBitmap bmp(16, 16);
  EXPECT_EQ(GetPatternIndex(&bmp), 0);
}

TEST(GuiHarness, RecordsWxLogMessages) {
  wxLogMessage("Done Loading file:%s", "a.gds");
  wxLogError("Error:%s\n", "bad record");
  EXPECT_TRUE(guitest::LogContains("Done Loading file:a.gds"));
  EXPECT_TRUE(guitest::LogContains("Error:bad record"));
  EXPECT_EQ(guitest::LoggedMessages().size(), 2u);
}

}  // namespace

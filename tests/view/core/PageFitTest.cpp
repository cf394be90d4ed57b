#include "view/core/PageFit.h"

#include <gtest/gtest.h>

namespace {

struct FitCase {
  int pictureW, pictureH;
  PageMargins margins;
  int pageW, pageH;
  float scale;
  int originX, originY;
};

TEST(PageFit, ScalesToTheTighterSideAndCentresBetweenTheMargins) {
  const FitCase cases[] = {
      // 800 x 600 on 4800 x 6400 with 20 each: the width decides.
      {800, 600, {20, 20, 20, 20}, 4800, 6400, 4800.0f / 840, 114, 1485},
      // A wide page: the height decides, the picture is centred across.
      {800, 600, {20, 20, 20, 20}, 6400, 1280, 2.0f, (6400 - 1600) / 2, 40},
      // Uneven margins shift the picture by half their difference (scaled).
      {100, 100, {40, 0, 0, 0}, 140, 100, 1.0f, 40, 0},
      {100, 100, {0, 60, 0, 20}, 100, 180, 1.0f, 0, 60},
      // No margins: the picture fills the page exactly.
      {400, 300, {0, 0, 0, 0}, 400, 300, 1.0f, 0, 0},
      // The picture without a canvas (200 x 200) on a small page: shrunk.
      {200, 200, {20, 20, 20, 20}, 120, 480, 0.5f, 10, 190},
  };
  for (const FitCase& c : cases) {
    PageFit fit;
    ASSERT_TRUE(FitPictureToPage(c.pictureW, c.pictureH, c.margins, c.pageW, c.pageH, &fit))
        << c.pictureW << "x" << c.pictureH << " on " << c.pageW << "x" << c.pageH;
    EXPECT_FLOAT_EQ(fit.scale, c.scale) << c.pageW << "x" << c.pageH;
    EXPECT_EQ(fit.originX, c.originX) << c.pageW << "x" << c.pageH;
    EXPECT_EQ(fit.originY, c.originY) << c.pageW << "x" << c.pageH;
  }
}

TEST(PageFit, TheExampleScaleRoundsInSinglePrecision) {
  PageFit fit;
  ASSERT_TRUE(FitPictureToPage(800, 600, PageMargins{}, 4800, 6400, &fit));
  EXPECT_NEAR(fit.scale, 5.714286f, 1e-6);
  // origin x = trunc((4800 - 4571.43) / 2), origin y = trunc((6400 - 3428.57) / 2)
  EXPECT_EQ(fit.originX, 114);
  EXPECT_EQ(fit.originY, 1485);
}

TEST(PageFit, RefusesWhatCannotBeFitted) {
  const struct {
    int pictureW, pictureH;
    PageMargins margins;
    int pageW, pageH;
  } bad[] = {
      {0, 600, {}, 4800, 6400},              // no picture
      {800, 600, {}, 0, 6400},               // no page
      {800, 600, {}, 4800, -1},
      {10, 10, {-10, 0, -10, 0}, 100, 100},  // margins that eat the picture
      {10, 10, {0, -5, 0, -5}, 100, 100},
  };
  for (const auto& b : bad) {
    PageFit fit{7.0f, 1, 2};
    EXPECT_FALSE(FitPictureToPage(b.pictureW, b.pictureH, b.margins, b.pageW, b.pageH, &fit));
    EXPECT_EQ(fit.scale, 7.0f);
    EXPECT_EQ(fit.originX, 1);
  }
  EXPECT_FALSE(FitPictureToPage(1, 1, PageMargins{}, 1, 1, nullptr));
}

}  // namespace

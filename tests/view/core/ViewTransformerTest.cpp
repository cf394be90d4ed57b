/*
 * Checks the view mapping and its zoom state. CViewTransformer turns a window rectangle and a
 * world rectangle with an origin into one scale and one offset per axis. ViewState builds on it:
 * it fits a data range into the client and zooms by a factor, to an area or to a fixed scale. It
 * also keeps a history of transformers that previous and next walk through. Each ViewState test
 * starts from the single identity entry, so the expected numbers follow from an 800 by 600 client
 * traced by hand.
 */
#include "view/core/ViewTransformer.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Zoom limits wide enough that no case here is rejected for its scale; ZoomLimitsAreStrict and the
// end of the ZoomToArea test exercise the bounds themselves.
constexpr double kNoMin = 1e-12, kNoMax = 1e12;

TEST(CViewTransformer, UpdateKeepsTheAspectAndSkipsEmptyRectangles) {
  CViewTransformer t;
  EXPECT_TRUE(t.IsIdentity());
  const ViewRect window{0, 0, 800, 600}, world{0, 0, 401, 301};
  const PaintPoint origin{200, 150};
  t.SetWindowRect(&window);
  t.SetWorldRect(&world, &origin);
  t.SetWindowRect(nullptr);          // ignored
  t.SetWorldRect(&world, nullptr);   // ignored
  // With keepAspect the smaller ratio wins: 800/401 is about 1.995 and 600/301 about 1.993, so
  // both scales are 600/301.
  ASSERT_TRUE(t.Update());
  EXPECT_DOUBLE_EQ(t.scaleX, 600.0 / 301);
  EXPECT_DOUBLE_EQ(t.scaleY, 600.0 / 301);
  t.keepAspect = false;
  ASSERT_TRUE(t.Update());
  EXPECT_DOUBLE_EQ(t.scaleX, 800.0 / 401);
  // offsetX is minus the world origin times the scale, so world x 200 lands on window x 0 (200 *
  // scaleX + offsetX = 0).
  EXPECT_DOUBLE_EQ(t.offsetX, -200 * 800.0 / 401);
  // An empty window or world leaves the state as it is: no division by zero.
  for (ViewRect bad : {ViewRect{0, 0, 0, 600}, ViewRect{0, 0, 800, -3}}) {
    // Each failing Update works on a copy of t, so its fields can be compared with the last good
    // state.
    CViewTransformer u = t;
    u.SetWindowRect(&bad);
    EXPECT_FALSE(u.Update());
    EXPECT_DOUBLE_EQ(u.scaleX, t.scaleX);
    CViewTransformer v = t;
    v.SetWorldRect(&bad, &origin);
    EXPECT_FALSE(v.Update());
    EXPECT_DOUBLE_EQ(v.offsetY, t.offsetY);
  }
  // Both directions of the mapping.
  PaintPointF p{10, 20};
  t.WorldToWindow(p);
  EXPECT_DOUBLE_EQ(p.x, t.scaleX * 10 + t.offsetX);
  const PaintPointF back = t.WindowToWorld({100, 50});
  EXPECT_DOUBLE_EQ(back.x, (100 - t.offsetX) / t.scaleX);
  EXPECT_DOUBLE_EQ(back.y, (50 - t.offsetY) / t.scaleY);
}

TEST(ViewState, ZoomStepsOnAnEightHundredBySixHundredClient) {
  struct Case {
    double factor;
    int worldW, worldH, originX, originY;
    double scale, offsetX, offsetY;
  } cases[] = {
      {0.5, 401, 301, 200, 150, 600.0 / 301, -200 * 600.0 / 301, -150 * 600.0 / 301},
      {2.0, 1601, 1201, -400, -300, 600.0 / 1201, 400 * 600.0 / 1201, 300 * 600.0 / 1201},
  };
  // A centred zoom by 0.5 on 800 by 600 gives a world rectangle of half the client plus one pixel,
  // 401 by 301, with its origin at a quarter, (200, 150). A zoom by 2.0 gives 1601 by 1201 at
  // (-400, -300). The scale is the kept-aspect ratio and each offset is minus origin times scale.
  for (const Case& c : cases) {
    ViewState v;
    ASSERT_TRUE(v.ZoomByFactor(c.factor, true, 800, 600, kNoMin, kNoMax));
    ASSERT_EQ(v.history.Count(), 2);
    ASSERT_EQ(v.history.Index(), 1);
    const CViewTransformer& t = v.Current();
    EXPECT_EQ(t.worldRect.width, c.worldW);
    EXPECT_EQ(t.worldRect.height, c.worldH);
    EXPECT_EQ(t.worldOrigin.x, c.originX);
    EXPECT_EQ(t.worldOrigin.y, c.originY);
    EXPECT_DOUBLE_EQ(t.scaleX, c.scale);
    EXPECT_DOUBLE_EQ(t.scaleY, c.scale);
    EXPECT_NEAR(t.offsetX, c.offsetX, 1e-9);
    EXPECT_NEAR(t.offsetY, c.offsetY, 1e-9);
  }
  // Pins the rounded values of the table's entries.
  EXPECT_NEAR(600.0 / 301, 1.99336, 1e-5);
  EXPECT_NEAR(-200 * 600.0 / 301, -398.671, 1e-3);
  EXPECT_NEAR(400 * 600.0 / 1201, 199.833, 1e-3);
  // Not centred: the corner stays put.
  ViewState v;
  // Uncentred, the origin stays at (0, 0), so both offsets are exactly zero.
  ASSERT_TRUE(v.ZoomByFactor(0.5, false, 800, 600, kNoMin, kNoMax));
  EXPECT_EQ(v.Current().offsetX, 0);
  EXPECT_EQ(v.Current().offsetY, 0);
}

TEST(ViewState, ZoomsComposeWithTheCurrentState) {
  ViewState v;
  ViewDataRange r{0, 0, 100, 100};
  ASSERT_TRUE(v.ComputeFit(&r, 800, 600, true));  // offsets (105, 5)
  // The zoom composes with the fitted offsets: new offset = scale * old offset - origin * scale,
  // e.g. in x s * 105 - 200 * s.
  ASSERT_TRUE(v.ZoomByFactor(0.5, true, 800, 600, kNoMin, kNoMax));
  const double s = 600.0 / 301;
  EXPECT_DOUBLE_EQ(v.Current().scaleX, s);
  EXPECT_DOUBLE_EQ(v.Current().offsetX, s * 105 - 200 * s);
  EXPECT_DOUBLE_EQ(v.Current().offsetY, s * 5 - 150 * s);
  // The window centre stays (about) where it was in the layout.
  PaintPointF before, after;
  v.ZoomPrevious();
  v.ScreenToWorld(&r, {400, 300}, &before);
  v.ZoomNext();
  v.ScreenToWorld(&r, {400, 300}, &after);
  // The tolerance is one fitted pixel expressed in world units.
  EXPECT_NEAR(before.x, after.x, 1.0 / v.fitScale);
  EXPECT_NEAR(before.y, after.y, 1.0 / v.fitScale);
}

TEST(ViewState, ZoomLimitsAreStrict) {
  // From the identity a zoom in by two gives scales 600/301 (both, with the
  // aspect kept): it passes only when the limits lie strictly around them.
  const double s = 600.0 / 301;
  struct Case {
    double lo, hi;
    bool applied;
  } cases[] = {{1, 2, true}, {s, 2, false}, {1, s, false}, {2, 3, false}, {0.1, 1.5, false}};
  for (const Case& c : cases) {
    ViewState v;
    // s is about 1.9934: (1, 2) encloses it, (s, 2) and (1, s) touch it and so fail, (2, 3) and
    // (0.1, 1.5) miss it.
    EXPECT_EQ(v.ZoomByFactor(0.5, true, 800, 600, c.lo, c.hi), c.applied) << c.lo << " " << c.hi;
    // A rejected zoom pushes no history entry.
    EXPECT_EQ(v.history.Count(), c.applied ? 2 : 1);
  }
}

TEST(ViewState, FitCentresTheFittedPicture) {
  struct Case {
    ViewDataRange range;
    bool axes;
    int fw, fh;
    double offsetX, offsetY, scale;
    ViewDataRange widened;
  } cases[] = {
      // Square range, axes on: o = 590 / 600.
      {{0, 0, 10, 10}, true, 590, 590, 105, 5, 59, {0, 0, 10, 10}},
      {{0, 0, 10, 10}, false, 600, 600, 100, 0, 60, {0, 0, 10, 10}},
      {{-5, 2, 35, 12}, false, 800, 200, 0, 200, 20, {-5, 2, 35, 12}},
      // A single point is widened to the client size around it.
      {{3, 4, 3, 4}, false, 800, 600, 0, 0, 1, {-397, -296, 403, 304}},
      // No height: widened only in y, by the client height.
      {{0, 7, 400, 7}, false, 400, 600, 200, 0, 1, {0, -293, 400, 307}},
  };
  // With axes on, the square fits into 590 of the 600 pixels, so fitScale is 590 / 10 = 59 and the
  // picture is centred at ((800 - 590) / 2, (600 - 590) / 2) = (105, 5). The range -5..35 by 2..12
  // is 40 by 10: min(800 / 40, 600 / 10) = 20 gives 800 by 200, centred at y 200. A side of zero
  // length is widened by the client size about its centre, e.g. 3 +- 400 and 4 +- 300.
  for (const Case& c : cases) {
    ViewState v;
    ViewDataRange r = c.range;
    ASSERT_TRUE(v.ComputeFit(&r, 800, 600, c.axes));
    EXPECT_EQ(v.fitWidth, c.fw);
    EXPECT_EQ(v.fitHeight, c.fh);
    EXPECT_DOUBLE_EQ(v.fitScale, c.scale);
    // The fit puts its scale in fitScale and leaves the current transformer at unit scale,
    // carrying only the centring offsets.
    EXPECT_EQ(v.Current().scaleX, 1.0);
    EXPECT_EQ(v.Current().scaleY, 1.0);
    EXPECT_DOUBLE_EQ(v.Current().offsetX, c.offsetX);
    EXPECT_DOUBLE_EQ(v.Current().offsetY, c.offsetY);
    EXPECT_DOUBLE_EQ(r.x1, c.widened.x1);
    EXPECT_DOUBLE_EQ(r.y1, c.widened.y1);
    EXPECT_DOUBLE_EQ(r.x2, c.widened.x2);
    EXPECT_DOUBLE_EQ(r.y2, c.widened.y2);
    EXPECT_EQ(v.clientWidth, 800);
    EXPECT_EQ(v.clientHeight, 600);
    // The range's corners land on the fitted picture's corners.
    PaintPoint ll, ur;
    ASSERT_TRUE(v.WorldToScreen(&r, r.x1, r.y1, &ll));
    ASSERT_TRUE(v.WorldToScreen(&r, r.x2, r.y2, &ur));
    // Screen y grows downwards, so the range's lower-left corner lands on the bottom of the fitted
    // picture, fh + offsetY, and its upper-right corner on offsetY.
    EXPECT_EQ(ll.x, static_cast<int>(c.offsetX));
    EXPECT_EQ(ll.y, static_cast<int>(c.fh + c.offsetY));
    EXPECT_EQ(ur.x, static_cast<int>(c.fw + c.offsetX));
    EXPECT_EQ(ur.y, static_cast<int>(c.offsetY));
  }
}

TEST(ViewState, NothingWithoutARangeOrAUsableClient) {
  ViewState v;
  ViewDataRange r{0, 0, 10, 10};
  // Zero or negative client sides make all three calls fail.
  for (auto size : {std::pair<int, int>{0, 600}, {800, 0}, {-5, 600}, {800, -1}}) {
    EXPECT_FALSE(v.ComputeFit(&r, size.first, size.second, true));
    EXPECT_FALSE(v.ZoomByFactor(0.5, true, size.first, size.second, kNoMin, kNoMax));
    EXPECT_FALSE(v.ZoomToArea(&r, 5, 5, 2, 2, size.first, size.second, kNoMin, kNoMax));
  }
  EXPECT_FALSE(v.ComputeFit(nullptr, 800, 600, true));
  ViewDataRange bad{0, 0, std::nan(""), 10};
  EXPECT_FALSE(v.ComputeFit(&bad, 800, 600, true));
  // None of the failures above pushed or changed an entry.
  EXPECT_EQ(v.history.Count(), 1);
  EXPECT_TRUE(v.Current().IsIdentity());
  // A very thin range leaves a fitted side of no pixels: the axis bands must
  // not divide by it.
  ViewDataRange thin{0, 0, 1, 5000};
  // 1 by 5000 units fitted to the height gives a width far below one pixel, which ends as 0.
  ASSERT_TRUE(v.ComputeFit(&thin, 800, 600, true));
  EXPECT_EQ(v.fitWidth, 0);
  EXPECT_TRUE(std::isfinite(v.fitScale));
  PaintPoint p{7, 7};
  // A null range fails and leaves the output point as it was.
  EXPECT_FALSE(v.WorldToScreen(nullptr, 1, 1, &p));
  EXPECT_EQ(p.x, 7);
  PaintPointF q{7, 7};
  EXPECT_FALSE(v.ScreenToWorld(nullptr, {1, 1}, &q));
  EXPECT_EQ(q.x, 7);
  // Factors that are zero, negative or NaN are rejected.
  for (double f : {0.0, -1.0, std::nan("")}) EXPECT_FALSE(v.ZoomByFactor(f, true, 800, 600, kNoMin, kNoMax));
}

TEST(ViewState, ZoomToAreaFillsTheWindowWithTheArea) {
  ViewState v;
  ViewDataRange r{0, 0, 800, 600};
  // 800 by 600 units in an 800 by 600 client without axes gives fitScale 1 and offsets 0, so world
  // and screen coordinates differ only by the y flip.
  ASSERT_TRUE(v.ComputeFit(&r, 800, 600, false));  // one pixel per unit
  // An area of 400 by 300 centred at (200, 150) covers x 0..400 and y 0..300. Its top-left on
  // screen is (0, 600 - 300) = (0, 300), which becomes the world origin, and the rectangle is 401
  // by 301 pixels as in a zoom by 0.5.
  ASSERT_TRUE(v.ZoomToArea(&r, 200, 150, 400, 300, 800, 600, kNoMin, kNoMax));
  const CViewTransformer& t = v.Current();
  EXPECT_EQ(t.worldRect.width, 401);
  EXPECT_EQ(t.worldRect.height, 301);
  EXPECT_EQ(t.worldOrigin.x, 0);
  EXPECT_EQ(t.worldOrigin.y, 300);
  PaintPoint tl, br;
  v.WorldToScreen(&r, 0, 300, &tl);
  v.WorldToScreen(&r, 400, 0, &br);
  EXPECT_EQ(tl.x, 0);
  EXPECT_EQ(tl.y, 0);
  // The tolerances allow for the extra pixel of the 401 by 301 rectangle and for rounding.
  EXPECT_NEAR(br.x, 800, 3);
  EXPECT_NEAR(br.y, 600, 3);
  // A tall area is widened to the window's aspect: its height fills the window.
  ViewState w;
  ViewDataRange r2{0, 0, 800, 600};
  ASSERT_TRUE(w.ComputeFit(&r2, 800, 600, false));
  // 30 by 300 at (400, 300) is widened to 400 by 300, the window's 4:3. So y 450 maps to the top,
  // y 150 to the bottom, and x 400 stays in the middle.
  ASSERT_TRUE(w.ZoomToArea(&r2, 400, 300, 30, 300, 800, 600, kNoMin, kNoMax));
  PaintPoint top, bottom;
  w.WorldToScreen(&r2, 400, 450, &top);
  w.WorldToScreen(&r2, 400, 150, &bottom);
  EXPECT_NEAR(top.y, 0, 2);
  EXPECT_NEAR(bottom.y, 600, 3);
  EXPECT_NEAR(top.x, 400, 2);
  // Outside the limits: nothing is pushed.
  EXPECT_FALSE(w.ZoomToArea(&r2, 400, 300, 1e-9, 1e-9, 800, 600, 1e-5, 100));
  EXPECT_FALSE(w.ZoomToArea(&r2, 400, 300, -30, -300, 800, 600, kNoMin, kNoMax));
  EXPECT_EQ(w.history.Count(), 2);
}

TEST(ZoomHistory, PreviousNextAndInsertionAfterPrevious) {
  ViewState v;
  EXPECT_FALSE(v.history.CanPrevious());
  EXPECT_FALSE(v.history.CanNext());
  EXPECT_FALSE(v.ZoomPrevious());  // at index 0: nothing changes
  EXPECT_FALSE(v.ZoomNext());      // at the last entry: likewise
  EXPECT_EQ(v.history.Index(), 0);
  ASSERT_TRUE(v.ZoomByFactor(0.5, true, 800, 600, kNoMin, kNoMax));
  ASSERT_TRUE(v.ZoomByFactor(0.5, true, 800, 600, kNoMin, kNoMax));
  ASSERT_EQ(v.history.Count(), 3);
  const double thirdScale = v.Current().scaleX;
  EXPECT_FALSE(v.ZoomNext());
  EXPECT_TRUE(v.history.CanPrevious());
  // Back from the third entry to the second, then a new zoom: it becomes the
  // third entry and the current one, the former third entry the fourth.
  ASSERT_TRUE(v.ZoomPrevious());
  ASSERT_TRUE(v.ZoomByFactor(2.0, true, 800, 600, kNoMin, kNoMax));
  // The new entry goes after the current one without dropping the later entries.
  ASSERT_EQ(v.history.Count(), 4);
  EXPECT_EQ(v.history.Index(), 2);
  EXPECT_TRUE(v.history.CanNext());
  ASSERT_TRUE(v.ZoomNext());
  EXPECT_EQ(v.history.Index(), 3);
  EXPECT_DOUBLE_EQ(v.Current().scaleX, thirdScale);
  EXPECT_FALSE(v.history.CanNext());
  // Steps back until ZoomPrevious reports no change, which happens at index 0.
  while (v.ZoomPrevious()) {
  }
  EXPECT_EQ(v.history.Index(), 0);
  EXPECT_TRUE(v.Current().IsIdentity());
  // Reset leaves a single entry.
  v.history.Reset();
  EXPECT_EQ(v.history.Count(), 1);
}

TEST(ViewState, SetZoomScaleClampsAndKeepsTheOffsets) {
  ViewState v;
  ViewDataRange r{0, 0, 10, 10};
  v.ComputeFit(&r, 800, 600, false);
  // The fitted 10 by 10 range without axes has offsets (100, 0). The scale is clamped to [1e-5,
  // 1e9] and the offsets are kept.
  for (auto c : {std::pair<double, double>{2.5, 2.5}, {1e-9, 1e-5}, {1e12, 1e9}}) {
    v.SetZoomScale(c.first);
    EXPECT_EQ(v.Current().scaleX, c.second);
    EXPECT_EQ(v.Current().scaleY, c.second);
    EXPECT_EQ(v.Current().offsetX, 100);
    EXPECT_EQ(v.Current().offsetY, 0);
  }
  const int count = v.history.Count();
  // A NaN scale adds no history entry.
  v.SetZoomScale(std::nan(""));
  EXPECT_EQ(v.history.Count(), count);
}

}  // namespace

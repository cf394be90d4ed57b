#include "view3d/core/Camera3D.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A camera fitted to a 100 x 50 layout at (0, 0) in an 800 x 600 window.
C3DCamera Fitted(float zExtent = 1) {
  C3DCamera c;
  c.zExtent = zExtent;
  const double range[4] = {0, 0, 100, 50};
  c.InitProjection(range, 800, 600);
  return c;
}

TEST(Camera3D, ProjectionFitsTheDataRangeAndTheZExtent) {
  struct Case {
    float zExtent;
    float nearZ;   // expected near plane
    float farBase;
  } cases[] = {
      {1, 0.1f, 200},       // 0.001 x the largest side
      {0.05f, 0.05f, 200},  // a thin stack: the z extent itself
      {0, 0.1f, 200},       // no extent at all: still strictly positive
      {500, 0.5f, 1000},    // taller than wide: the z extent leads
  };
  for (const Case& k : cases) {
    C3DCamera c = Fitted(k.zExtent);
    SCOPED_TRACE(k.zExtent);
    EXPECT_FLOAT_EQ(c.zNear, k.nearZ);
    EXPECT_FLOAT_EQ(c.farBase, k.farBase);
    EXPECT_GT(c.zNear, 0);
    EXPECT_FLOAT_EQ(c.FarPlane(), 2 * k.farBase - k.nearZ);
  }
  C3DCamera c = Fitted();
  EXPECT_FLOAT_EQ(c.centreX, 50);
  EXPECT_FLOAT_EQ(c.centreY, 25);
  const double fovy = 2 * std::atan2(100.0, (200.0 - 0.1) * 0.5 + 0.1) * 180 / M_PI;
  EXPECT_NEAR(c.fovy, fovy, 1e-4);

  // Without a range: the 2 x 2 box centred on (1, 1).
  C3DCamera none;
  none.InitProjection(nullptr, 10, 10);
  EXPECT_FLOAT_EQ(none.centreX, 1);
  EXPECT_FLOAT_EQ(none.farBase, 4);
}

TEST(Camera3D, TheCentreOfTheLayoutIsInTheMiddleOfTheWindow) {
  C3DCamera c = Fitted();
  double x = 0, y = 0, depth = 0;
  ASSERT_TRUE(c.Project(50, 25, 0, 800, 600, &x, &y, &depth));
  EXPECT_NEAR(x, 400, 1e-6);
  EXPECT_NEAR(y, 300, 1e-6);
  EXPECT_GT(depth, 0);
  EXPECT_LT(depth, 1);
  // x to the right, y up (window y down), higher z nearer the eye.
  double x2 = 0, y2 = 0, d2 = 0;
  ASSERT_TRUE(c.Project(100, 50, 10, 800, 600, &x2, &y2, &d2));
  EXPECT_GT(x2, 400);
  EXPECT_LT(y2, 300);
  EXPECT_LT(d2, depth);
  // A wider window widens the view, not the field of view: the same point
  // keeps its height above the centre and its distance from it.
  double x3 = 0, y3 = 0;
  c.Resize(1600, 600);
  ASSERT_TRUE(c.Project(100, 50, 10, 1600, 600, &x3, &y3));
  EXPECT_NEAR(300 - y3, 300 - y2, 1e-6);
  EXPECT_NEAR(x3 - 800, x2 - 400, 1e-6);
}

TEST(Camera3D, RotationCentre) {
  // Without rotation both centres give the same picture; with one they differ.
  for (float rot : {0.0f, 30.0f}) {
    C3DCamera a = Fitted(), b = Fitted();
    b.rotateAboutOrigin = true;
    a.rotY = b.rotY = rot;
    double ax = 0, ay = 0, bx = 0, by = 0;
    ASSERT_TRUE(a.Project(10, 10, 0, 800, 600, &ax, &ay));
    ASSERT_TRUE(b.Project(10, 10, 0, 800, 600, &bx, &by));
    if (rot == 0) EXPECT_NEAR(ax, bx, 1e-6);
    else EXPECT_GT(std::fabs(ax - bx), 1);
  }
  // About the layout centre the centre stays put whatever the rotation.
  C3DCamera c = Fitted();
  c.rotX = 40, c.rotY = -70;
  double x = 0, y = 0;
  ASSERT_TRUE(c.Project(50, 25, 0, 800, 600, &x, &y));
  EXPECT_NEAR(x, 400, 1e-6);
  EXPECT_NEAR(y, 300, 1e-6);
}

TEST(Camera3D, KeyCommands) {
  C3DCamera c = Fitted();
  for (int i = 0; i < 5; ++i) EXPECT_EQ(c.ApplyKey('Z', 800, 600), Camera3DKeyEffect::Repaint);
  EXPECT_NEAR(c.zoom, std::pow(1.2, 5), 1e-5);
  c.zoom = 1;
  c.ApplyKey('Z', 800, 600);
  c.ApplyKey('z', 800, 600);
  EXPECT_FLOAT_EQ(c.zoom, 0.96f);  // not back at 1
  c.ApplyKey('V', 800, 600);
  EXPECT_FLOAT_EQ(c.heightScale, 1.2f);
  c.ApplyKey(kKey3DLeft, 800, 600);
  c.ApplyKey(kKey3DLeft, 800, 600);
  c.ApplyKey(kKey3DUp, 800, 600);
  EXPECT_FLOAT_EQ(c.rotY, -30);
  EXPECT_FLOAT_EQ(c.rotX, 15);
  c.Pan(0, 0, 30, 20);
  EXPECT_EQ(c.ApplyKey('l', 800, 600), Camera3DKeyEffect::Lighting);
  EXPECT_FALSE(c.lighting);
  EXPECT_EQ(c.ApplyKey('S', 800, 600), Camera3DKeyEffect::Shading);
  EXPECT_TRUE(c.smoothShading);
  EXPECT_EQ(c.ApplyKey('q', 800, 600), Camera3DKeyEffect::None);

  // "f" keeps the rotation; "r" resets it too; both restore the viewport.
  c.ApplyKey('f', 800, 600);
  EXPECT_FLOAT_EQ(c.rotY, -30);
  EXPECT_FLOAT_EQ(c.zoom, 1);
  EXPECT_FLOAT_EQ(c.heightScale, 1);
  c.Pan(0, 0, 30, 20);
  c.ApplyKey('r', 800, 600);
  EXPECT_FLOAT_EQ(c.rotX, 0);
  EXPECT_FLOAT_EQ(c.rotY, 0);
  EXPECT_EQ(c.viewport, (std::array<int32_t, 4>{0, 0, 800, 600}));
}

TEST(Camera3D, ZoomAndPanDrags) {
  C3DCamera c = Fitted();
  // A click in the middle zooms on a 401 x 301 rectangle.
  c.ZoomToRect(400, 300, 400, 300, 800, 600);
  EXPECT_NEAR(c.zoom, 0.8 * std::min(800.0 / 401, 600.0 / 301), 1e-5);
  C3DCamera d = Fitted();
  d.ZoomToRect(100, 100, 299, 199, 800, 600);  // 200 x 100
  EXPECT_NEAR(d.zoom, 0.8 * 4, 1e-5);
  // A pan moves the viewport with the mouse, GL's y pointing up.
  C3DCamera p = Fitted();
  p.Pan(100, 100, 130, 120);
  EXPECT_EQ(p.viewport, (std::array<int32_t, 4>{30, -20, 800, 600}));
}

}  // namespace

/*
 * Checks CRTM, the transform taken from a reference element. It covers the 2x2 matrix built from
 * angle, magnification and reflection, the offset scaled by the library units, and the per-column
 * and per-row steps of an array reference. It also covers box mapping, and the copying and freeing
 * of the ArefBlock each CRTM owns. Each element is built with LibBuilder and read back through
 * last().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "layoutdb/LayoutFixtures.h"
#include "layoutdb/RTM.h"

namespace {

TEST(Transform, MatrixTable) {
  struct Case {
    double angle, mag;
    bool reflect;
    double m11, m12, m21, m22;
  } cases[] = {
      {0, 1, false, 1, 0, 0, 1},   {90, 2, false, 0, 2, -2, 0},  {180, 1, false, -1, 0, 0, -1},
      {270, 1, false, 0, -1, 1, 0}, {0, 1, true, 1, 0, 0, -1},    {90, 1, true, 0, 1, 1, 0},
      {0, 0.5, false, 0.5, 0, 0, 0.5},
  };
  LibBuilder b(0.5);
  b.Struct("S");
  for (const Case& c : cases) {
    b.SRef("X", 10, -4, c.angle, c.mag, c.reflect);
    CRTM t;
    t.SetFromSRef(b.last());
    EXPECT_EQ(t.m11, c.m11) << c.angle;
    EXPECT_EQ(t.m12, c.m12) << c.angle;
    EXPECT_EQ(t.m21, c.m21) << c.angle;
    EXPECT_EQ(t.m22, c.m22) << c.angle;
    // The offset (10, -4) times the builder's 0.5 gives (5, -2) in every case, while magnification
    // 1 still gives unit entries: only the offset is scaled.
    EXPECT_EQ(t.dx, 5.0);
    EXPECT_EQ(t.dy, -2.0);
    EXPECT_EQ(t.aref, nullptr);
  }
  b.SRef("X", 0, 0, 90, 2);
  CRTM t;
  t.SetFromSRef(b.last());
  DPoint p[2] = {{1, 0}, {0, 1}};
  // With 90 degrees and magnification 2, x' = m11 x + m21 y and y' = m12 x + m22 y, so (1, 0) goes
  // to (0, 2) and (0, 1) goes to (-2, 0).
  t.Apply(p, 2);
  EXPECT_EQ(p[0].x, 0);
  EXPECT_EQ(p[0].y, 2);
  EXPECT_EQ(p[1].x, -2);
  EXPECT_EQ(p[1].y, 0);

  // 360 is computed, not taken as 0; arbitrary angles use the radian factor.
  b.SRef("X", 0, 0, 360);
  t.SetFromSRef(b.last());
  EXPECT_NE(t.m12, 0.0);
  EXPECT_NEAR(t.m12, -2.4492935982947064e-16, 1e-30);
  b.SRef("X", 0, 0, 30, 2);
  t.SetFromSRef(b.last());
  EXPECT_DOUBLE_EQ(t.m11, 2 * std::cos(30 * 0.017453292519943295));
  EXPECT_DOUBLE_EQ(t.m12, 2 * std::sin(30 * 0.017453292519943295));
  b.End();

  CRTM none;
  none.SetFromSRef(nullptr);
  EXPECT_EQ(none.m11, 1.0);
}

TEST(Transform, ArraySteps) {
  LibBuilder b(1.0);
  b.Struct("S");
  struct Case {
    int cols, rows;
    double csx, rsy;
  } cases[] = {{4, 2, 10, 25}, {1, 2, 0, 25}, {4, 1, 10, 0}, {0, 0, 0, 0}};
  for (const Case& c : cases) {
    // The points are origin (5, 5), column end (45, 5) and row end (5, 55). 4 columns give (45 -
    // 5) / 4 = 10 and 2 rows give (55 - 5) / 2 = 25, while a count of one or zero gives a step of
    // 0.
    b.ARef("X", c.cols, c.rows, 5, 5, 45, 5, 5, 55);
    CRTM t;
    t.SetFromARef(b.last());
    ASSERT_NE(t.aref, nullptr);
    EXPECT_EQ(t.aref->cols, c.cols);
    EXPECT_EQ(t.aref->colStepX, c.csx) << c.cols;
    EXPECT_EQ(t.aref->colStepY, 0);
    EXPECT_EQ(t.aref->rowStepY, c.rsy) << c.rows;
    EXPECT_EQ(t.dx, 5);
  }
  // Wrong point counts: the matrix only.
  CGDSStructure* s = b.lib()->GetCurStructure();
  s->NewARef();
  s->SetColRow(2, 2);
  s->SetAngle(90);
  s->AllocXY(2);
  int x = 7;
  s->SetXY(0, &x, &x);
  s->SetXY(1, &x, &x);
  CGDSElement* two = s->EndElement(nullptr, nullptr);
  CRTM t;
  t.SetFromARef(two);
  EXPECT_EQ(t.aref, nullptr);
  EXPECT_EQ(t.dx, 0);
  EXPECT_EQ(t.m12, 1);
  b.End();
}

TEST(Transform, BoxesCopiesAndStacks) {
  CRTM t;
  t.m11 = t.m22 = -1;  // 180 degrees
  double x1 = 0, y1 = 0, x2 = 10, y2 = 5;
  t.ApplyToBox(x1, y1, x2, y2);
  EXPECT_GT(x1, x2);
  EXPECT_GT(y1, y2);
  t.Apply(nullptr, 3);

  CRTM a;
  a.dx = 3;
  a.aref = new ArefBlock{2, 3, 0, 1, 1, 0};
  CRTM b;
  b.CopyFrom(a);
  EXPECT_EQ(b.dx, 3);
  ASSERT_NE(b.aref, nullptr);
  EXPECT_NE(b.aref, a.aref);
  a.FreeAref();
  EXPECT_EQ(b.aref->rows, 3);
  b.CopyFrom(a);  // the copy's own block is released
  EXPECT_EQ(b.aref, nullptr);

  std::vector<CRTM*> stack{new CRTM(), nullptr, new CRTM(b)};
  stack[0]->aref = new ArefBlock{1, 1, 0, 0, 0, 0};
  DeleteCRTMs(stack);
  EXPECT_TRUE(stack.empty());
}

}  // namespace

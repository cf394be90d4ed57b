/*
 * Tests how a paint chain expands an element or an origin with offsets under a stack of transforms
 * (shifts, rotations, arrays) into a buffer of placed copies in user units. Each test fills a
 * stack, points the chain's prtm at it, calls Expand, ExpandAt or ExpandInto with a FlattenState,
 * then reads the copies back. ReleaseBuffers either frees the point buffer or, given the state,
 * parks it as the state's spare for the next expansion. The tests also cover box helpers, paint
 * records and states freeing what they own, and walks on two threads, each with its own state.
 */
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "layoutdb/LayoutFixtures.h"
#include "layoutdb/ModelLogCapture.h"
#include "layoutdb/PaintRec.h"

namespace {

// A chain over element e with a stack of transforms set by the caller.
struct Chain {
  FlattenState st;
  std::vector<CRTM> stack;
  CRefChain chain;
  // The chain's prtm points into stack's storage, so stack must outlive the chain and must not
  // grow after construction.
  Chain(CGDSElement* e, std::vector<CRTM> s) : stack(std::move(s)) {
    chain.element = e;
    chain.prtm = stack.data();
    chain.count = static_cast<int32_t>(stack.size());
  }
  ~Chain() { chain.ReleaseBuffers(); }
  // Copy k starts at b->Copy(k) and holds pointsPerCopy points.
  std::vector<DPoint> Copy(int k) const {
    const CPointBuf* b = chain.pcoords;
    return std::vector<DPoint>(b->Copy(k), b->Copy(k) + b->pointsPerCopy);
  }
};

CRTM Shift(double dx, double dy) {
  CRTM t;
  t.dx = dx;
  t.dy = dy;
  return t;
}

CRTM Array(int cols, int rows, double colStepX, double rowStepY) {
  CRTM t;
  t.aref = new ArefBlock{cols, rows, 0, rowStepY, colStepX, 0};
  return t;
}

TEST(PaintRec, BoxOperations) {
  DBox a{0, 0, 10, 10}, edge{10, 0, 20, 10}, apart{11, 0, 20, 10};
  // Boxes that only share the edge x = 10 count as overlapping; a gap of one unit (x1 = 11) does
  // not.
  EXPECT_TRUE(BoxOverlaps(a, edge));
  EXPECT_FALSE(BoxOverlaps(a, apart));
  EXPECT_TRUE(BoxContains(a, a));
  EXPECT_FALSE(BoxContains(a, edge));
  EXPECT_TRUE(BoxInsideRect({0, 0}, {10, 10}, a));
  // Fails because a reaches x = 10, past the rectangle's right side at 9.
  EXPECT_FALSE(BoxInsideRect({0, 0}, {9, 10}, a));
  DBox s = a;
  // Returns the shift applied; both sides move, so x2 goes from 10 to 15.
  EXPECT_EQ(BoxShiftX(s, 5), 5);
  EXPECT_EQ(s.x2, 15);
  EXPECT_EQ(BoxShiftY(s, -1), -1);
  DBox u = kEmptyBox;
  BoxUnion(u, a);
  BoxUnion(u, apart);
  EXPECT_EQ(u.x1, 0);
  EXPECT_EQ(u.x2, 20);
  DBox untouched{1, 2, 3, 4};
  DPoint pts[3] = {{5, 1}, {-2, 7}, {0, 0}};
  // With zero points the box keeps its earlier values.
  CalcPointsBBox(pts, 0, &untouched);
  EXPECT_EQ(untouched.x1, 1);
  CalcPointsBBox(pts, 3, &untouched);
  EXPECT_EQ(untouched.x1, -2);
  EXPECT_EQ(untouched.y2, 7);

  CBBox src, dst;
  src.x1 = 4;
  src.tag = 9;
  dst.layer = reinterpret_cast<LayerStatus*>(&dst);  // only carried, never read
  // Assign takes the coordinates from src but leaves dst's layer pointer in place and does not
  // carry tag 9 across.
  dst.Assign(src);
  EXPECT_EQ(dst.x1, 4);
  EXPECT_EQ(dst.layer, reinterpret_cast<LayerStatus*>(&dst));
  EXPECT_EQ(dst.tag, 0);
}

TEST(PaintRec, SrefStackGivesOneCopy) {
  LibBuilder b(0.5);
  b.Struct("S").Boundary(1, 0, {{0, 0}, {4, 0}, {4, 2}, {0, 2}, {0, 0}}).End();
  CGDSElement* e = (*b["S"]->layerGroups)[0]->elems[0];
  CRTM rot;  // 90 degrees
  rot.m11 = rot.m22 = 0;
  rot.m12 = 1;
  rot.m21 = -1;
  Chain c(e, {Shift(100, 0), rot, Shift(1, 1)});
  c.chain.Expand(c.st);
  ASSERT_NE(c.chain.pcoords, nullptr);
  EXPECT_EQ(c.chain.pcoords->copies, 1);
  EXPECT_EQ(c.chain.pcoords->pointsPerCopy, 5);
  // (2, 1) in user units: inner shift to (3, 2), turned to (-2, 3), moved to (98, 3).
  std::vector<DPoint> pts = c.Copy(0);
  EXPECT_EQ(pts[2].x, 98);
  EXPECT_EQ(pts[2].y, 3);
  // Point (0, 0) is shifted to (1, 1), turned to (-1, 1), then moved to (99, 1).
  EXPECT_EQ(pts[0].x, 99);
  EXPECT_EQ(pts[0].y, 1);
}

TEST(PaintRec, ArrayCopyOrder) {
  LibBuilder b(1.0);
  b.Struct("S").Boundary(1, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}}).End();
  CGDSElement* e = (*b["S"]->layerGroups)[0]->elems[0];
  {
    Chain c(e, {Array(2, 3, 10, 100)});
    c.chain.Expand(c.st);
    ASSERT_EQ(c.chain.pcoords->copies, 6);
    // Copies run column by column: the three rows of column 0 first, then column 1.
    const double want[6][2] = {{0, 0}, {0, 100}, {0, 200}, {10, 0}, {10, 100}, {10, 200}};
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(c.Copy(k)[0].x, want[k][0]) << k;
      EXPECT_EQ(c.Copy(k)[0].y, want[k][1]) << k;
    }
    int outer = 0, rows = 0, cols = 0;
    // With a single array, outer is 1 and cols and rows come from that array.
    c.chain.GetArefCounts(&outer, &rows, &cols);
    EXPECT_EQ(outer, 1);
    EXPECT_EQ(cols, 2);
    EXPECT_EQ(rows, 3);
  }
  {
    Chain c(e, {Array(2, 1, 1000, 0), Shift(0, 7), Array(3, 1, 10, 0)});
    c.chain.Expand(c.st);
    ASSERT_EQ(c.chain.pcoords->copies, 6);
    // The outer 2-copy array varies slowest: each of its copies holds the inner array's 3 columns
    // at steps of 10, and the shift gives every copy y = 7.
    const double want[6] = {0, 10, 20, 1000, 1010, 1020};
    for (int k = 0; k < 6; ++k) {
      EXPECT_EQ(c.Copy(k)[0].x, want[k]) << k;
      EXPECT_EQ(c.Copy(k)[0].y, 7) << k;
    }
    int outer = 0, rows = 0, cols = 0;
    c.chain.GetArefCounts(&outer, &rows, &cols);
    // outer is the copy count of the outer array; cols and rows are the inner array's.
    EXPECT_EQ(outer, 2);
    EXPECT_EQ(cols, 3);
    EXPECT_EQ(rows, 1);
    // The walk's buffers are reused for the next element.
    c.chain.ReleaseBuffers();
    c.chain.Expand(c.st);
    EXPECT_EQ(c.chain.pcoords->copies, 6);
  }
  {
    Chain c(e, {Array(0, 4, 10, 10)});
    c.chain.Expand(c.st);
    ASSERT_NE(c.chain.pcoords, nullptr);
    // Zero columns still gives a buffer, holding no copies.
    EXPECT_EQ(c.chain.pcoords->copies, 0);
  }
  {
    // Totals past every limit are refused, not under-allocated.
    ModelLogCapture log;
    // Each array gives 32767 × 32767 copies, so the total is about 1.15e18; the expansion logs
    // once and leaves pcoords null.
    Chain c(e, {Array(32767, 32767, 1, 1), Array(32767, 32767, 1, 1)});
    c.chain.Expand(c.st);
    EXPECT_EQ(c.chain.pcoords, nullptr);
    EXPECT_EQ(log.Count("Too many placed copies"), 1u);
  }
}

TEST(PaintRec, ExpandAtUsesTheWalkScale) {
  LibBuilder b(0.001);
  b.Struct("S").Boundary(1, 0, {{0, 0}, {1000, 0}, {1000, 1000}, {0, 1000}, {0, 0}}).End();
  CGDSElement* e = (*b["S"]->layerGroups)[0]->elems[0];
  Chain c(e, {Shift(0, 0)});
  c.st.userUnitScale = 0.001;
  const int offset[2] = {10, -5};
  // The offset is added in database units before scaling: (0 + 10) × 0.001 = 0.01 and (1000 + 10)
  // × 0.001 = 1.01.
  c.chain.ExpandAt(offset, c.st);
  ASSERT_NE(c.chain.pcoords, nullptr);
  EXPECT_DOUBLE_EQ(c.Copy(0)[0].x, 0.01);
  EXPECT_DOUBLE_EQ(c.Copy(0)[0].y, -0.005);
  EXPECT_DOUBLE_EQ(c.Copy(0)[1].x, 1.01);
  c.chain.ReleaseBuffers();
  // With no offset there is nothing to place, and no buffer results.
  c.chain.ExpandAt(nullptr, c.st);
  EXPECT_EQ(c.chain.pcoords, nullptr);
}

TEST(PaintRec, ExpandIntoPlacesTheOffsetPointsOfEveryInstance) {
  // Under a shift by (100, 0) of a 2 x 1 array of column step 10 (database
  // units of 0.5): two instances of the origin and its copies.
  Chain c(nullptr, {Shift(100, 0), Array(2, 1, 10, 0)});
  c.st.userUnitScale = 0.5;
  const RepOffsetList offsets = {{4, 0}, {0, 6}};
  // Going by the expected values, the origin (1, 1) lands at (101, 1) and is not scaled, while
  // offsets are: (4, 0) adds 4 × 0.5 = 2 to give (103, 1), and (0, 6) adds 3 to give (101, 4); the
  // second column moves by 10 × 0.5 = 5.
  c.chain.ExpandInto({1, 1}, offsets, c.st, true);
  ASSERT_NE(c.chain.pcoords, nullptr);
  ASSERT_EQ(c.chain.pcoords->copies, 2);
  const std::vector<std::pair<double, double>> want[2] = {{{101, 1}, {103, 1}, {101, 4}},
                                                           {{106, 1}, {108, 1}, {106, 4}}};
  for (int k = 0; k < 2; ++k) {
    std::vector<DPoint> got = c.Copy(k);
    ASSERT_EQ(got.size(), 3u);
    for (size_t i = 0; i < 3; ++i) {
      EXPECT_DOUBLE_EQ(got[i].x, want[k][i].first) << k << " " << i;
      EXPECT_DOUBLE_EQ(got[i].y, want[k][i].second) << k << " " << i;
    }
  }
  // Leaving out the origin keeps only the two offset points, so the first point of copy 1 is 103 +
  // 5 = 108.
  c.chain.ExpandInto({1, 1}, offsets, c.st, false);  // without the origin
  EXPECT_EQ(c.chain.pcoords->pointsPerCopy, 2);
  EXPECT_DOUBLE_EQ(c.Copy(1)[0].x, 108);
  c.chain.ReleaseBuffers();
  // An empty offset list gives no buffer even when the origin is asked for.
  c.chain.ExpandInto({1, 1}, {}, c.st, true);
  EXPECT_EQ(c.chain.pcoords, nullptr);
}

TEST(PaintRec, ExpansionsOneAfterAnotherReuseTheReleasedBuffer) {
  // A small element, then one of more points under an array, then the small
  // one again, each released to the walk's state between: every expansion
  // holds its own points, and the state keeps one buffer, not a large one.
  LibBuilder b(1.0);
  b.Struct("S")
      .Boundary(1, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}})
      .Boundary(2, 0, {{0, 0}, {3, 0}, {3, 1}, {2, 2}, {1, 2}, {0, 1}, {0, 0}})
      .End();
  CGDSElement* small = (*b["S"]->layerGroups)[0]->elems[0];
  CGDSElement* large = (*b["S"]->layerGroups)[1]->elems[0];
  std::vector<CRTM> stack;
  stack.push_back(Shift(10, 0));
  stack.push_back(Array(3, 2, 5, 7));
  FlattenState st;
  CRefChain chain;
  chain.prtm = stack.data();
  chain.count = 2;
  struct Step {
    CGDSElement* e;
    int points;
  } steps[] = {{small, 5}, {large, 7}, {small, 5}};
  for (const Step& s : steps) {
    chain.element = s.e;
    chain.Expand(st);
    ASSERT_NE(chain.pcoords, nullptr);
    EXPECT_EQ(st.spareCoords, nullptr) << "taken by the expansion";
    ASSERT_EQ(chain.pcoords->copies, 6);
    ASSERT_EQ(chain.pcoords->pointsPerCopy, s.points);
    // The last instance (column 2, row 1): moved by (10, 7), then by 10 in x.
    const DPoint* last = chain.pcoords->Copy(5);
    EXPECT_EQ(last[1].x, (s.e == small ? 1 : 3) + 20);
    EXPECT_EQ(last[1].y, 7);
    // Handing the state in parks the buffer in st.spareCoords, and the next Expand takes it back.
    chain.ReleaseBuffers(&st);
    EXPECT_EQ(chain.pcoords, nullptr);
    EXPECT_NE(st.spareCoords, nullptr);
  }
  // Without the state the buffer is freed; a buffer larger than a state
  // keeps is freed too.
  chain.Expand(st);
  chain.ReleaseBuffers();
  EXPECT_EQ(st.spareCoords, nullptr);
  chain.pcoords = new CPointBuf();
  chain.pcoords->Alloc(kMaxSparePoints + 1, 1);
  // One point past kMaxSparePoints is too large to park, so it is freed.
  chain.ReleaseBuffers(&st);
  EXPECT_EQ(st.spareCoords, nullptr);
  chain.Expand(st);
  chain.ReleaseBuffers(&st);
  ClearFlattenState(st);
  EXPECT_EQ(st.spareCoords, nullptr);
}

TEST(PaintRec, RecordsAndStateReleaseWhatTheyOwn) {
  CElemPaintRec rec;
  rec.InitPoints(5);
  EXPECT_EQ(rec.outlineCount, 5);
  // InitPoints zero-fills the outline.
  EXPECT_EQ(rec.outline[4].x, 0);
  auto* chain = new CRefChain();
  chain->prtm = mem_free_expand(nullptr, 0, 2);
  chain->count = 2;
  // ReleaseAll has to free this array block, the point buffer and the transforms, and then null
  // the chain.
  chain->prtm[1].aref = new ArefBlock{2, 2, 0, 0, 0, 0};
  chain->pcoords = new CPointBuf();
  chain->pcoords->Alloc(2, 5);
  rec.chain = chain;
  rec.ReleaseAll();
  EXPECT_EQ(rec.chain, nullptr);
  EXPECT_EQ(rec.outline, nullptr);

  CTextPaintRec text;
  EXPECT_EQ(text.paintState, 1);
  text.SetText("label");
  // A null text leaves the earlier text in place.
  text.SetText(nullptr);
  EXPECT_EQ(text.text, "label");
  text.chain = new CRefChain();
  text.chain->prtm = mem_free_expand(nullptr, 0, 1);
  text.chain->count = 1;
  text.ReleaseAll();
  EXPECT_EQ(text.chain, nullptr);

  FlattenState st;
  // A fresh state's element record points at the state's own chain and starts with a 5-point
  // outline.
  EXPECT_EQ(st.elemRec.chain, &st.chain);
  EXPECT_EQ(st.elemRec.outlineCount, 5);
  st.prtm = mem_free_expand(st.prtm, st.prtmCapacity, 4);
  st.prtmCapacity = 4;
  st.prtm[0].aref = new ArefBlock{1, 1, 0, 0, 0, 0};
  st.work.Alloc(3, 3);
  ClearFlattenState(st);
  EXPECT_EQ(st.prtm, nullptr);
  EXPECT_EQ(st.work.capacity, 0);

  CPointBuf buf;
  // 2^20 × 2^20 points cannot be allocated, and Alloc throws instead of returning a short buffer.
  EXPECT_THROW(buf.Alloc(int64_t(1) << 20, int64_t(1) << 20), std::bad_alloc);
}

TEST(PaintRec, WalksOnTwoThreadsKeepTheirOwnState) {
  LibBuilder b(1.0);
  b.Struct("S").Boundary(1, 0, {{0, 0}, {3, 0}, {3, 3}, {0, 3}, {0, 0}, {0, 0}, {0, 0}}).End();
  CGDSElement* e = (*b["S"]->layerGroups)[0]->elems[0];
  bool ok[2] = {true, true};
  std::vector<std::thread> threads;
  for (int k = 0; k < 2; ++k) {
    threads.emplace_back([&, k] {
      Chain c(e, {Array(4 + k, 2, 10, 10)});
      for (int r = 0; r < 300 && ok[k]; ++r) {
        c.chain.Expand(c.st);
        // Thread k places 4 + k columns by 2 rows; its last copy is column 3 + k, row 1, so point
        // (3, 3) lands at x = 10 × (3 + k) + 3. Each thread writes only ok[k], and a failure ends
        // its loop early.
        ok[k] = c.chain.pcoords && c.chain.pcoords->copies == 2 * (4 + k) && c.Copy(2 * (4 + k) - 1)[2].x == 10 * (3 + k) + 3;
        c.chain.ReleaseBuffers();
      }
      // Called on each thread before it exits.
      FreePointScratchBuffers();
    });
  }
  for (auto& t : threads) t.join();
  EXPECT_TRUE(ok[0]);
  EXPECT_TRUE(ok[1]);
}

}  // namespace

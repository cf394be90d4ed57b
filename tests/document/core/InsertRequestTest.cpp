// Structure insertion without windows: the placement outlines of single and
// array placements, the refusal of a placement that would close a reference
// cycle at any depth, and the reference filed into the structure, written
// through the GDSII writer and read back.
#include "document/core/InsertRequest.h"

#include <gtest/gtest.h>

#include <string>

#include "document/core/WrittenLayout.h"
#include "layoutdb/LayoutFixtures.h"
#include "layoutdb/ModelLogCapture.h"
#include "support/TempDir.h"

namespace {

// Builds a three-level hierarchy, TOP over MID over LEAF, with unit 0.001, so coordinates 10000
// and 20000 are 10 and 20 user units. Levels and hierarchical boxes are computed before any test
// reads a box.
struct Lib {
  LibBuilder b{0.001};
  Lib() {
    b.Struct("LEAF").Rect(1, 0, 0, 0, 10000, 20000).End();
    b.Struct("MID").SRef("LEAF", 0, 0).End();
    b.Struct("TOP").SRef("MID", 0, 0).Rect(2, 0, -5000, -5000, 1000, 1000).End();
    b.lib()->CalcLevels();
    b.lib()->CalcHierBBoxes(b["TOP"]);
  }
};

// Single placement traced: LEAF's box (0, 0)-(10, 20) magnified by 2 becomes (0, 0)-(20, 40), and
// turning by 90 maps (x, y) to (-y, x), giving x from -40 to 0 and y from 0 to 20.
TEST(InsertRequest, OutlinesOfSingleAndArrayPlacements) {
  Lib l;
  InsertRequest q;
  q.structure = l.b["LEAF"];  // box (0, 0)-(10, 20) user units
  q.mag = 2;
  q.angle = 90;  // exactly (0, 1): no rounding
  ASSERT_TRUE(BuildSRefOutline(q));
  ASSERT_EQ(q.outline.size(), 1u);
  EXPECT_EQ(q.outline[0].x1, -40);
  EXPECT_EQ(q.outline[0].y1, 0);
  EXPECT_EQ(q.outline[0].x2, 0);
  EXPECT_EQ(q.outline[0].y2, 20);

  struct Case {
    int cols, rows;
    size_t boxes;
  };
  // 30 x 30 gets one box per placement (900). 31 x 30 = 930 placements is summarised in 5 boxes,
  // with the overall box last. A zero or negative count still succeeds but builds no boxes.
  for (const Case& c : {Case{30, 30, 900}, Case{31, 30, 5}, Case{0, 3, 0}, Case{3, -1, 0}}) {
    InsertRequest a;
    a.structure = l.b["LEAF"];
    a.kind = kInsertARef;
    a.cols = c.cols, a.rows = c.rows;
    a.colX = 100, a.rowY = 50;
    ASSERT_TRUE(BuildARefOutline(a));
    EXPECT_EQ(a.outline.size(), c.boxes) << c.cols << "x" << c.rows;
    // 30 rows put the last row at 29 x 50 = 1450, and adding LEAF's height of 20 gives 1470.
    if (c.boxes == 5) {
      const InsertBox& all = a.outline[4];
      EXPECT_EQ(all.x1, 0);
      EXPECT_EQ(all.x2, 30 * 100 + 10);  // the last column starts at 30 x 100
      EXPECT_EQ(all.y2, 29 * 50 + 20);
    }
  }
  // A structure without a box builds nothing.
  l.b.Struct("EMPTY").End();
  InsertRequest e;
  e.structure = l.b["EMPTY"];
  EXPECT_FALSE(BuildSRefOutline(e));
  EXPECT_FALSE(BuildARefOutline(e));
  EXPECT_TRUE(e.outline.empty());
}

TEST(InsertRequest, PlacementsThatCloseACycleAreRefusedAtAnyDepth) {
  Lib l;
  CGDSLib* lib = l.b.lib();
  CGDSStructure *top = l.b["TOP"], *mid = l.b["MID"], *leaf = l.b["LEAF"];
  struct Case {
    const char* what;
    CGDSStructure* into;
    CGDSStructure* placed;
    bool cycle;
  };
  // A cycle appears when the placed structure already reaches the target through its references.
  // Placing TOP into LEAF closes one, since TOP reaches MID and MID reaches LEAF.
  for (const Case& c : {Case{"itself", top, top, true}, Case{"its parent", mid, top, true},
                        Case{"two levels up", leaf, top, true}, Case{"one below", top, leaf, false},
                        Case{"beside", mid, leaf, false}}) {
    EXPECT_EQ(InsertWouldCloseCycle(lib, c.into, c.placed), c.cycle) << c.what;
  }
  // A cycle already in the library ends the search.
  ModelLogCapture quiet;
  l.b.Struct("X").SRef("Y", 0, 0).End();
  l.b.Struct("Y").SRef("X", 0, 0).End();
  // X only reaches Y and back again, never TOP. The search must stop on the existing cycle and
  // answer false rather than loop.
  EXPECT_FALSE(InsertWouldCloseCycle(lib, top, l.b["X"]));
  // Y references X, so placing Y into X closes a cycle.
  EXPECT_TRUE(InsertWouldCloseCycle(lib, l.b["X"], l.b["Y"]));

  InsertRequest q;
  q.structure = top;
  // The refused insert must return null and leave LEAF's references as they were, counted here
  // before and after.
  size_t refs = leaf->refs ? leaf->refs->size() : 0;
  EXPECT_EQ(InsertReference(lib, leaf, q, 0, 0, 0.001), nullptr);
  EXPECT_EQ(leaf->refs ? leaf->refs->size() : 0, refs);
}

TEST(InsertRequest, InsertedReferencesDrawFromTheirPlaceAndReadBack) {
  Lib l;
  CGDSLib* lib = l.b.lib();
  CGDSStructure* top = l.b["TOP"];
  InsertRequest s;
  s.structure = l.b["LEAF"];
  s.angle = 90;
  s.reflection = 1;
  // Position (100, 200) in user units with unit 0.001 is stored as 100 / 0.001 = 100000 and
  // 200000.
  CGDSElement* single = InsertReference(lib, top, s, 100, 200, 0.001);
  ASSERT_TRUE(single);
  int x, y;
  ASSERT_TRUE(single->GetFirstXY(&x, &y));
  EXPECT_EQ(x, 100000);
  EXPECT_EQ(y, 200000);
  EXPECT_EQ(single->GetRefStructure(), l.b["LEAF"]);
  ASSERT_TRUE(top->children);
  // The new reference is also filed as TOP's last child node, and TOP's box already reflects it
  // when read below.
  EXPECT_EQ(top->children->back()->refElem, single);
  DPoint lo, hi;
  ASSERT_TRUE(top->GetBBox(&lo, &hi));
  EXPECT_DOUBLE_EQ(hi.y, 210);  // turned by 90 and reflected: (10, 20) goes to (20, 10)
  EXPECT_DOUBLE_EQ(hi.x, 120);

  InsertRequest a;
  a.structure = l.b["MID"];
  a.kind = kInsertARef;
  a.cols = 3, a.rows = 2;
  a.colX = 50, a.rowY = 40;
  // Three columns at a pitch of 50 and two rows at a pitch of 40, starting at (-100, 0).
  ASSERT_TRUE(InsertReference(lib, top, a, -100, 0, 0.001));
  a.cols = 40000;  // beyond a GDSII count
  EXPECT_EQ(InsertReference(lib, top, a, 0, 0, 0.001), nullptr);

  TempDir dir;
  // The library is written through the GDSII writer and read back, so the checks below see what
  // the file holds.
  WrittenLayout written(lib, top, dir.Path("inserted.gds"));
  CGDSStructure* back = written.Find("TOP");
  ASSERT_TRUE(back && back->refs);
  // The original reference to MID plus the two accepted inserts; the 40000-column request added
  // nothing.
  ASSERT_EQ(back->refs->size(), 3u);
  CGDSElement* aref = (*back->refs)[2];
  EXPECT_EQ(aref->GetCols(), 3);
  EXPECT_EQ(aref->GetRows(), 2);
  const int32_t* p = aref->UnpackXY();
  // The array's three points are the origin, the origin plus cols x colX along x, and the origin
  // plus rows x rowY along y, in database units: -100000 + 3 x 50000 = 50000 and 2 x 40000 =
  // 80000.
  EXPECT_EQ(std::vector<int>(p, p + 6), (std::vector<int>{-100000, 0, 50000, 0, -100000, 80000}));
  // Index 1 is the single placement, which keeps its reflection and 90-degree angle through the
  // file.
  EXPECT_TRUE((*back->refs)[1]->IsReflected());
  EXPECT_EQ((*back->refs)[1]->GetAngle(), 90);
}

}  // namespace

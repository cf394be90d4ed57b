// The selection of a document and its edits on layouts built in code:
// registration by rectangle and by pick, the edits of delete, move, scale,
// rotate and vertex move with their records, each element changed and
// released once however many pixels it stands under, and the edited layout
// written through the GDSII writer and read back.
#include "document/core/SelectCond.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "document/core/WrittenLayout.h"
#include "layoutdb/HierarchyWalk.h"
#include "layoutdb/LayoutFixtures.h"
#include "layoutdb/ModelLogCapture.h"
#include "support/TempDir.h"

namespace {

// One user unit a pixel, y growing downwards from 1000.
class PixelCanvas : public ISelectionCanvas {
 public:
  bool WorldToPixel(double x, double y, int32_t* px, int32_t* py) const override {
    *px = static_cast<int32_t>(std::floor(x));
    *py = static_cast<int32_t>(std::floor(1000 - y));
    return true;
  }
};

std::vector<int> Points(const CGDSElement* e) {
  std::vector<int> out;
  const int32_t* p = e->UnpackXY();
  for (unsigned i = 0; p && i < 2 * e->GetNumPoints(); ++i) out.push_back(p[i]);
  return out;
}

// Offers every element of a structure (and every element of a placed
// structure once per placement, moved by the placement) to the selection,
// as a paint does.
void Paint(CSelectCond& sel, CGDSStructure* s, int dx = 0, int dy = 0, double unit = 1.0) {
  if (s->layerGroups)
    for (LayerGroup* g : *s->layerGroups)
      for (CGDSElement* e : g->elems) sel.TestPackedPoints(e->UnpackXY(), e->GetNumPoints(), e, unit, 1.0, dx, dy);
  if (s->refs)
    for (CGDSElement* r : *s->refs) {
      int x, y;
      r->GetFirstXY(&x, &y);
      if (CGDSStructure* t = layoutdb::RefTarget(s->lib, r)) Paint(sel, t, dx + x, dy + y, unit);
      sel.TestPackedPoints(r->UnpackXY(), r->GetNumPoints(), r, unit, 1.0, dx, dy);
    }
}

struct Layout {
  LibBuilder b{1.0};
  CGDSStructure* Top() { return b["TOP"]; }
  void Boxes() {
    b.lib()->CalcLevels();
    b.lib()->CalcHierBBoxes(Top());
  }
};

TEST(SelectCond, RectangleRegistersElementsWhollyInsideEdgesIncluded) {
  Layout l;
  l.b.Struct("LEAF").Rect(1, 0, 0, 0, 5, 5).End();
  l.b.Struct("TOP")
      .Rect(1, 0, 10, 10, 20, 20)  // on the rectangle's edges: inside
      .Rect(1, 0, 10, 10, 30, 15)  // the same first pixel: not stored, but widens the box
      .Rect(1, 0, 50, 50, 61, 62)  // partly outside
      .SRef("LEAF", 12, 12)
      .ARef("LEAF", 2, 1, 14, 14, 16, 14, 14, 15)
      .End();
  PixelCanvas canvas;
  CSelectCond sel(&canvas);
  sel.SetRect(kSelectRect, 30, 10, 10, 55, 0, 0, 0, 0);
  EXPECT_EQ(sel.x1, 10);
  EXPECT_EQ(sel.x2, 30);

  struct Case {
    const char* what;
    CGDSElement* e;
    int16_t code;
  };
  std::vector<CGDSElement*> elems = (*l.Top()->layerGroups)[0]->elems;
  std::vector<CGDSElement*> refs = *l.Top()->refs;
  for (const Case& c : {Case{"edges", elems[0], kSelRect}, Case{"same pixel", elems[1], kSelNot},
                        Case{"outside", elems[2], kSelNot}}) {
    EXPECT_EQ(sel.TestPackedPoints(c.e->UnpackXY(), c.e->GetNumPoints(), c.e), c.code) << c.what;
  }
  // The world-point test answers the kind whatever the registration gives.
  double sref[2] = {12, 12}, aref[6] = {14, 14, 16, 14, 14, 15}, empty[2] = {0, 0};
  EXPECT_EQ(sel.TestPoints(sref, 1, 0, refs[0]), kSelRectSRef);
  EXPECT_EQ(sel.TestPoints(aref, 3, 0, refs[1]), kSelRectARef);
  EXPECT_EQ(sel.TestPoints(empty, 0, 0, elems[0]), kSelNot);
  EXPECT_EQ(sel.GetCount(), 3);
  EXPECT_EQ(sel.selBox.x2, 30);  // the second rectangle widened it
  EXPECT_EQ(sel.state, 5);
  EXPECT_EQ(sel.GetFirstElement(), elems[0]);
  std::map<CGDSElement*, int32_t> collected;
  sel.CollectElements(collected);
  EXPECT_EQ(collected.size(), 3u);
  EXPECT_EQ(collected[elems[0]], 0);
  EXPECT_EQ(sel.FindElementNear(10 + 3, 990 + 3), elems[0]);  // 3 right, 3 down
  EXPECT_EQ(sel.FindElementNear(10, 990 + 4), nullptr);
  EXPECT_EQ(sel.FindElementNear(10, 990, false), nullptr);
}

TEST(SelectCond, PickRegistersOneElementWithinFourPixels) {
  Layout l;
  l.b.Struct("TOP").Rect(1, 0, 0, 0, 10, 10).Rect(1, 0, 1, 1, 9, 9).Rect(1, 0, 100, 100, 111, 110).End();
  std::vector<CGDSElement*> elems = (*l.Top()->layerGroups)[0]->elems;
  PixelCanvas canvas;
  for (double scale : {1.0, 4.0}) {
    CSelectCond sel(&canvas);
    sel.SetRect(kSelectPick, 100, 112, 0, 0, 100, 888, 0, 0);
    int16_t far = sel.TestPackedPoints(elems[2]->UnpackXY(), 5, elems[2], 0, scale);
    // 2 user units above the corner (100, 110): 2 pixels at scale 1, 8 at scale 4.
    EXPECT_EQ(far, scale == 1.0 ? kSelPicked : kSelNot) << scale;
  }
  CSelectCond sel(&canvas);
  sel.SetRect(kSelectPick, 0, 0, 0, 0, 0, 1000, 0, 0);
  EXPECT_EQ(sel.TestPackedPoints(elems[0]->UnpackXY(), 5, elems[0]), kSelPicked);
  EXPECT_EQ(sel.TestPackedPoints(elems[1]->UnpackXY(), 5, elems[1]), kSelNot);  // one pick, one element
  EXPECT_EQ(sel.GetCount(), 1);
  CSelectCond none(&canvas);
  EXPECT_EQ(none.TestPackedPoints(elems[0]->UnpackXY(), 5, elems[0]), kSelNot);
}

// LEAF is placed twice: its rectangle stands under two pixels.
struct TwicePlaced : Layout {
  PixelCanvas canvas;
  CSelectCond sel{&canvas};
  CUnitsDocument doc;
  TwicePlaced() {
    b.Struct("LEAF").Rect(1, 0, 1, 1, 11, 11).Path(2, 0, 2, 0, {{3, 0}, {3, 8}}).End();
    b.Struct("TOP").Rect(1, 0, 100, 100, 111, 112).SRef("LEAF", 20, 0).SRef("LEAF", 40, 0).End();
    Boxes();
    sel.SetRect(kSelectRect, -1, -1, 200, 200, 0, 0, 0, 0);
    Paint(sel, Top());
  }
  CGDSElement* LeafRect() { return (*b["LEAF"]->layerGroups)[0]->elems[0]; }
};

TEST(SelectCond, DeleteRemovesAndReleasesEachElementOnce) {
  TwicePlaced t;
  // 3 top elements (rectangle, two references), 2 leaf elements twice.
  EXPECT_EQ(t.sel.GetCount(), 7);
  std::map<CGDSElement*, int32_t> distinct;
  t.sel.CollectElements(distinct);
  EXPECT_EQ(distinct.size(), 5u);
  t.sel.heldElement = t.LeafRect();
  EXPECT_EQ(t.sel.DeleteElements(nullptr), nullptr);  // no document
  std::unique_ptr<CHistModif> rec = t.sel.DeleteElements(&t.doc);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->kind, kHistDelete);
  ASSERT_TRUE(rec->edited);
  EXPECT_EQ(rec->edited->size(), 5u);
  EXPECT_EQ(t.sel.GetCount(), 0);
  EXPECT_EQ(t.sel.heldElement, nullptr);
  for (CGDSStructure* s : {t.Top(), t.b["LEAF"]}) {
    for (LayerGroup* g : *s->layerGroups) EXPECT_TRUE(g->elems.empty());
    EXPECT_TRUE(!s->refs || s->refs->empty());
    EXPECT_TRUE(!s->children || s->children->empty());
  }
  DPoint lo, hi;
  EXPECT_FALSE(t.Top()->GetBBox(&lo, &hi));  // nothing left to have a box
  rec.reset();  // releases the removed elements and nodes (once: ASan watches)
  EXPECT_EQ(t.sel.DeleteElements(&t.doc), nullptr);  // nothing left to delete
}

TEST(SelectCond, DeletingAPlacedElementShrinksTheBoxesAbove) {
  Layout l;
  l.b.Struct("LEAF").Rect(1, 0, 0, 0, 10, 10).Rect(1, 0, 0, 0, 50, 50).End();
  l.b.Struct("TOP").SRef("LEAF", 100, 0).End();
  l.Boxes();
  DPoint lo, hi;
  ASSERT_TRUE(l.Top()->GetBBox(&lo, &hi));
  EXPECT_EQ(hi.x, 150);
  PixelCanvas canvas;
  CSelectCond sel(&canvas);
  sel.SetRect(kSelectPick, 150, 50, 0, 0, 150, 950, 0, 0);
  Paint(sel, l.Top());
  ASSERT_EQ(sel.GetCount(), 1);
  CUnitsDocument doc;
  ASSERT_TRUE(sel.DeleteElements(&doc));
  ASSERT_TRUE(l.Top()->GetBBox(&lo, &hi));
  EXPECT_EQ(hi.x, 110);
  EXPECT_EQ(hi.y, 10);
}

TEST(SelectCond, MoveChangesEachElementOnceUntilTheEditedSetIsEmptied) {
  TwicePlaced t;
  CGDSElement* leaf = t.LeafRect();
  std::unique_ptr<CHistModif> rec = t.sel.MoveBy(&t.doc, 5.7, -3.2, 5, 3, 1.0);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->kind, kHistMove);
  EXPECT_EQ(rec->changed.size(), 5u);
  EXPECT_EQ(rec->params.dx, 5.7);
  EXPECT_EQ(rec->params.dpy, 3);
  EXPECT_EQ(Points(leaf), (std::vector<int>{6, -2, 16, -2, 16, 8, 6, 8, 6, -2}));  // truncated, moved once
  EXPECT_EQ(leaf->xmin, 6);
  EXPECT_EQ(t.sel.GetCount(), 0);
  EXPECT_EQ(t.sel.x1, -1 + 5.7);
  EXPECT_EQ(t.sel.px1, 5);
  DPoint lo, hi;
  ASSERT_TRUE(t.Top()->GetBBox(&lo, &hi));
  EXPECT_EQ(lo.x, 31);  // the moved rectangle placed by the moved reference
  // The next paint registers the moved elements only, and a further move
  // without emptying the edited set moves nothing.
  t.sel.SetRect(kSelectRect, -1000, -1000, 1000, 1000, 0, 0, 0, 0);
  t.b.Struct("EXTRA").Rect(1, 0, 0, 0, 1, 1).End();
  CGDSElement* extra = (*t.b["EXTRA"]->layerGroups)[0]->elems[0];
  EXPECT_FALSE(t.sel.AddElement(0, 0, extra));
  Paint(t.sel, t.Top());
  EXPECT_EQ(t.sel.GetCount(), 7);
  EXPECT_EQ(t.sel.MoveBy(&t.doc, 1, 1, 1, 1, 1.0), nullptr);
  t.sel.ClearEdited();
  Paint(t.sel, t.Top());
  ASSERT_TRUE(t.sel.MoveBy(&t.doc, 1, 1, 1, 1, 1.0));
  EXPECT_EQ(Points(leaf)[0], 7);
  // A unit size of 0 or an offset beyond 32 bits moves nothing.
  t.sel.ClearEdited();
  Paint(t.sel, t.Top());
  EXPECT_EQ(t.sel.MoveBy(&t.doc, 1, 1, 0, 0, 0.0), nullptr);
  EXPECT_EQ(t.sel.MoveBy(&t.doc, 1e12, 0, 0, 0, 1.0), nullptr);
  EXPECT_EQ(Points(leaf)[0], 7);
}

TEST(SelectCond, MoveBeyondTheCoordinateRangeLeavesTheElementAsItWas) {
  Layout l;
  l.b.Struct("TOP").Rect(1, 0, 2147483000, 0, 2147483600, 10).Rect(1, 0, 0, 0, 10, 10).End();
  l.Boxes();
  PixelCanvas canvas;
  CSelectCond sel(&canvas);
  sel.SetRect(kSelectRect, -1, -1, 3e9, 20, 0, 0, 0, 0);
  Paint(sel, l.Top());
  ASSERT_EQ(sel.GetCount(), 2);
  CUnitsDocument doc;
  ModelLogCapture log;
  std::unique_ptr<CHistModif> rec = sel.MoveBy(&doc, 1000, 0, 0, 0, 1.0);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->changed.size(), 1u);
  std::vector<CGDSElement*> elems = (*l.Top()->layerGroups)[0]->elems;
  EXPECT_EQ(Points(elems[0])[0], 2147483000);
  EXPECT_EQ(Points(elems[1])[0], 1000);
}

TEST(SelectCond, ScaleAndRotateChangeEachElementOnceAndCarryThePixels) {
  struct Case {
    const char* what;
    bool rotate;
    double value;
    std::vector<int> leaf;  // the leaf rectangle afterwards
  };
  // Selection box (20, 0)-(111, 112) from the painted elements: centre (65, 56).
  for (const Case& c : {Case{"scale", false, 2.0, {-63, -54, -43, -54, -43, -34, -63, -34, -63, -54}},
                        Case{"rotate", true, 90.0, {120, -8, 120, 2, 110, 2, 110, -8, 120, -8}}}) {
    TwicePlaced t;
    CGDSElement* ref = (*t.Top()->refs)[0];
    ASSERT_EQ(ref->GetRefInfo()->strans, nullptr);
    int64_t before = t.sel.GetCount();
    std::unique_ptr<CHistModif> rec =
        c.rotate ? t.sel.RotateBy(&t.doc, c.value, 1.0) : t.sel.ScaleBy(&t.doc, c.value, 1.0);
    ASSERT_TRUE(rec) << c.what;
    EXPECT_EQ(rec->kind, c.rotate ? kHistRotate : kHistScale);
    EXPECT_EQ(rec->changed.size(), 5u) << c.what;
    EXPECT_EQ(rec->params.cx, 65);
    if (!c.rotate) {
      EXPECT_EQ(Points(t.LeafRect()), c.leaf) << c.what;
    } else {
      // Rotation through cos/sin: compare within a unit.
      std::vector<int> got = Points(t.LeafRect());
      ASSERT_EQ(got.size(), c.leaf.size());
      for (size_t i = 0; i < got.size(); ++i) EXPECT_NEAR(got[i], c.leaf[i], 1) << c.what << i;
    }
    // A reference without a transform block got one.
    ASSERT_NE(ref->GetRefInfo()->strans, nullptr);
    EXPECT_EQ(c.rotate ? ref->GetAngle() : ref->GetMag(), c.value);
    EXPECT_EQ(c.rotate ? ref->GetMag() : ref->GetAngle(), c.rotate ? 1.0 : 0.0);
    EXPECT_GT(t.sel.GetCount(), 0);
    EXPECT_LE(t.sel.GetCount(), before);
  }
  TwicePlaced t;
  EXPECT_EQ(t.sel.ScaleBy(&t.doc, 2, 1e-16), nullptr);
  EXPECT_EQ(t.sel.RotateBy(nullptr, 30, 1.0), nullptr);
  EXPECT_EQ(Points(t.LeafRect())[2], 11);
}

TEST(SelectCond, VertexMoveOnlyForARegisteredElementOnce) {
  Layout l;
  l.b.Struct("TOP").Rect(1, 0, 0, 0, 10, 10).Rect(1, 0, 50, 50, 61, 62).End();
  l.Boxes();
  std::vector<CGDSElement*> elems = (*l.Top()->layerGroups)[0]->elems;
  PixelCanvas canvas;
  CSelectCond sel(&canvas);
  sel.SetRect(kSelectPick, 0, 0, 0, 0, 0, 1000, 0, 0);
  Paint(sel, l.Top());
  CUnitsDocument doc;
  EXPECT_EQ(sel.MoveVertex(&doc, elems[1], 0, -1, 1, 1), nullptr);  // not registered
  EXPECT_EQ(sel.MoveVertex(&doc, elems[0], 9, -1, 1, 1), nullptr);  // no such vertex
  // The first and last vertex of a boundary move together.
  std::unique_ptr<CHistModif> rec = sel.MoveVertex(&doc, elems[0], 0, 4, -5, -2);
  ASSERT_TRUE(rec);
  EXPECT_EQ(rec->kind, kHistMoveVertex);
  EXPECT_EQ(rec->params.vdx, -5);
  EXPECT_EQ(rec->params.vdy, -2);
  EXPECT_EQ(Points(elems[0]), (std::vector<int>{-5, -2, 10, 0, 10, 10, 0, 10, -5, -2}));
  EXPECT_EQ(elems[0]->xmin, -5);
  EXPECT_EQ(sel.MoveVertex(&doc, elems[0], 1, -1, 0, 0), nullptr);  // once until emptied
  EXPECT_EQ(sel.GetCount(), 1);  // the pixel map stays
}

TEST(SelectCond, EditedLayoutWritesAndReadsBack) {
  TempDir dir;
  TwicePlaced t;
  t.sel.ScaleBy(&t.doc, 2.0, 1.0);
  t.sel.ClearEdited();
  t.sel.ClearPixelMap();
  t.sel.SetRect(kSelectPick, 135, 144, 0, 0, 0, 0, 0, 0);  // the scaled top rectangle's corner
  Paint(t.sel, t.Top());
  ASSERT_EQ(t.sel.GetCount(), 1);
  ASSERT_TRUE(t.sel.DeleteElements(&t.doc));
  WrittenLayout back(t.b.lib(), t.Top(), dir.Path("edited.gds"));
  CGDSStructure* top = back.Find("TOP");
  CGDSStructure* leaf = back.Find("LEAF");
  ASSERT_TRUE(top && leaf);
  ASSERT_TRUE(top->refs);
  EXPECT_EQ(top->refs->size(), 2u);
  for (LayerGroup* g : *top->layerGroups) EXPECT_TRUE(g->elems.empty()) << "the picked rectangle is gone";
  EXPECT_EQ((*top->refs)[0]->GetMag(), 2.0);
  CGDSElement* rect = (*leaf->layerGroups)[0]->elems[0];
  EXPECT_EQ(Points(rect), Points(t.LeafRect()));
}

}  // namespace

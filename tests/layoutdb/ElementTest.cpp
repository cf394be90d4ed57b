/*
 * Checks CGDSElement records taken raw from the private heap. Record types select a kind and, for
 * paths, texts and references, an extension block. Attributes only take effect on kinds that hold
 * them, and text presentation and strans bytes decode into font, justification and transform
 * flags. Bounding boxes are computed per kind and in user units, coordinate storage enforces its
 * limits and updates the owning library's smallest steps, and moves, rotations and scalings
 * rewrite the points and repack them. Errors surface as CGDSError, and integer overflow is refused
 * rather than wrapped.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "base/LayoutError.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/PrivateHeap.h"

namespace {

// An element record from the private heap, released with its contents.
struct Elem {
  CGDSElement* e;
  // The record is initialised in place because it is allocated as raw bytes rather than
  // constructed; SetElemType runs after Init and creates the kind's extension block; owner may be
  // null.
  explicit Elem(int recordType, CGDSStructure* owner = nullptr) {
    e = static_cast<CGDSElement*>(PrivateHeapAlloc(kElementRecordBytes));
    e->Init();
    e->SetStructure(owner);
    e->SetElemType(recordType);
  }
  // Clear releases the record's coordinate and extension storage before the record itself goes
  // back to the heap.
  ~Elem() {
    e->Clear();
    PrivateHeapFree(e);
  }
  CGDSElement* operator->() { return e; }
  void Points(std::vector<std::pair<int, int>> pts) {
    e->AllocXY(static_cast<int>(pts.size()));
    for (size_t i = 0; i < pts.size(); ++i) e->SetXY(static_cast<unsigned>(i), pts[i].first, pts[i].second);
  }
};

// lib is declared before owner, so it exists when owner.lib is pointed at it; elements owned here
// convert to user units and update lib.minStepX and lib.minStepY.
struct Owned {
  CGDSLib lib;
  CGDSStructure owner;
  explicit Owned(double units = 1.0) {
    std::memset(static_cast<void*>(&owner), 0, sizeof owner);
    owner.lib = &lib;
    lib.userUnits = units;
  }
};

// Only paths, texts and the two reference types get an extension block, and only the reference
// types set kElemIsRef.
TEST(Element, KindsFromRecordTypes) {
  struct Case {
    int record;
    int kind;
    bool path, text, ref;
  } cases[] = {
      {8, kElemBoundary, false, false, false}, {45, kElemBox, false, false, false},
      {9, kElemPath, true, false, false},      {12, kElemText, false, true, false},
      {10, kElemSRef, false, false, true},     {11, kElemARef, false, false, true},
  };
  for (const Case& c : cases) {
    Elem e(c.record);
    EXPECT_EQ(e->kind, c.kind) << c.record;
    EXPECT_EQ(e->GetPathInfo() != nullptr, c.path) << c.record;
    EXPECT_EQ(e->GetTextInfo() != nullptr, c.text) << c.record;
    EXPECT_EQ(e->GetRefInfo() != nullptr, c.ref) << c.record;
    EXPECT_EQ((e->flags & kElemIsRef) != 0, c.ref) << c.record;
    EXPECT_EQ(e->Ext() == nullptr, !c.path && !c.text && !c.ref) << c.record;
  }
}

TEST(Element, UnknownRecordTypeIsRefused) {
  Elem e(8);
  // These types are not element records: SetElemType throws and leaves the record with no kind and
  // no extension.
  for (int t : {21, 0, 13}) {
    CGDSElement* raw = static_cast<CGDSElement*>(PrivateHeapAlloc(kElementRecordBytes));
    raw->Init();
    try {
      raw->SetElemType(t);
      ADD_FAILURE() << t;
    } catch (const CGDSError& err) {
      EXPECT_EQ(err.GetMessage(), "CGDSElement::SetElemType unknown elem. type " + std::to_string(t) + " line 352");
      EXPECT_EQ(err.GetTitle(), "GDSError");
    }
    EXPECT_EQ(raw->kind, kElemNone);
    EXPECT_EQ(raw->Ext(), nullptr);
    PrivateHeapFree(raw);
  }
}

TEST(Element, AttributesFollowTheKind) {
  Owned o(0.001);
  int index = -1;
  // Supplies an index for "CELL" that SetRefNameIndex later resolves back to the name through the
  // owner's library.
  o.lib.LocateNdx4Sname("CELL", &index);
  Elem sref(10, &o.owner);
  EXPECT_EQ(sref->GetCols(), 0);
  EXPECT_EQ(sref->GetRows(), 0);
  EXPECT_EQ(sref->GetRefName(), nullptr);
  sref->SetRefNameIndex(index);
  EXPECT_STREQ(sref->GetRefName(), "CELL");
  sref->SetColRow(3, 4);
  EXPECT_EQ(sref->GetCols(), 3);
  EXPECT_EQ(sref->GetRows(), 4);

  Elem boundary(8, &o.owner);
  // Non-references answer -1 for columns and rows, while a new reference answers 0.
  EXPECT_EQ(boundary->GetCols(), -1);
  EXPECT_EQ(boundary->GetRows(), -1);
  boundary->SetWidth(100);  // not a path: nothing
  boundary->SetString("x");
  // Setters that do not apply to a boundary are ignored, and the getters fall back to width 1.0,
  // no string and magnification 1.0.
  EXPECT_EQ(boundary->GetWidth(), 1.0);
  EXPECT_EQ(boundary->GetString(), nullptr);
  EXPECT_EQ(boundary->GetMag(), 1.0);
  boundary->SetDataType(7);
  EXPECT_EQ(boundary->GetDataType(), 7);

  Elem text(12, &o.owner);
  EXPECT_EQ(text->datatype, 0);
  text->SetTextType(5);
  text->SetDataType(9);
  EXPECT_EQ(text->GetDataType(), 5);  // a text answers its text type
  text->SetString("hello");
  EXPECT_STREQ(text->GetString(), "hello");
  // A null string is ignored and the previous text stays.
  text->SetString(nullptr);
  EXPECT_STREQ(text->GetString(), "hello");

  Elem path(9, &o.owner);
  // The sign of the width is dropped when it is stored, and the relative flag stays 0 for both
  // signs.
  path->SetWidth(-100);
  EXPECT_EQ(path->GetPathInfo()->width, 100);
  EXPECT_EQ(path->GetPathInfo()->relative, 0);
  path->SetWidth(100);
  EXPECT_EQ(path->GetPathInfo()->relative, 0);
  EXPECT_DOUBLE_EQ(path->GetWidthUU(), 0.1);  // absolute widths are database units too
  Elem rel(9, &o.owner);
  rel->SetWidth(100);
  rel->SetBgnExtn(20);
  // With user units of 0.001, width 100 gives 0.1 and begin extension 20 gives 0.02.
  EXPECT_DOUBLE_EQ(rel->GetWidthUU(), 0.1);
  EXPECT_DOUBLE_EQ(rel->GetBgnExtnUU(), 0.02);
  // INT_MIN has no positive magnitude in 32 bits, so SetWidth refuses it.
  EXPECT_THROW(rel->SetWidth(INT_MIN), CGDSError);
}

TEST(Element, PresentationAndStrans) {
  struct P {
    unsigned char b;
    int font, v, h;
  } pres[] = {{0x3F, 3, 1, 1}, {0x1A, 1, 2, 2}, {0x00, 0, 0, 0}, {0x25, 2, 1, 1}};
  for (const P& p : pres) {
    Elem t(12);
    // Only the second of the two bytes carries each case's value.
    unsigned char bytes[2] = {0, p.b};
    t->SetPresentation(bytes, 2);
    EXPECT_EQ(t->GetFont(), p.font) << int(p.b);
    EXPECT_EQ(t->GetVJustify(), p.v) << int(p.b);
    EXPECT_EQ(t->GetHJustify(), p.h) << int(p.b);
  }
  {
    Elem t(12);
    unsigned char one = 0xFF;
    t->SetPresentation(&one, 1);  // too short: no second byte to read
    EXPECT_EQ(t->GetFont(), 0);
  }
  struct S {
    unsigned char b0, b1;
    bool refl, absMag, absAngle;
  } strans[] = {{0x00, 0x04, false, true, false}, {0x80, 0x02, true, false, true}, {0, 0, false, false, false}};
  for (const S& s : strans) {
    // SREF, AREF and TEXT decode the same strans bytes identically, and none of these bytes moves
    // the magnification off 1.0.
    for (int type : {10, 11, 12}) {
      Elem e(type);
      unsigned char bytes[2] = {s.b0, s.b1};
      e->SetStrans(bytes, 2);
      EXPECT_EQ(e->IsReflected(), s.refl);
      EXPECT_EQ(e->IsAbsMag(), s.absMag);
      EXPECT_EQ(e->IsAbsAngle(), s.absAngle);
      EXPECT_EQ(e->GetMag(), 1.0);
    }
  }
  Elem sref(10);
  sref->SetReflection(true);  // no transform yet: nothing
  EXPECT_FALSE(sref->IsReflected());
  // SetMag creates the transform block, after which reflection and absolute angle take effect.
  sref->SetMag(2.0);
  sref->SetReflection(true);
  sref->SetAbsAngle(true);
  EXPECT_TRUE(sref->IsReflected());
  EXPECT_TRUE(sref->IsAbsAngle());
  EXPECT_EQ(sref->GetMag(), 2.0);
  EXPECT_EQ(sref->GetAngle(), 0.0);
  sref->SetAngle(90);
  EXPECT_EQ(sref->GetAngle(), 90.0);
  unsigned char again[2] = {0, 0};
  sref->SetStrans(again, 2);  // a new transform block
  // The new strans block replaces the old one, so the magnification of 2.0 and the reflection are
  // gone.
  EXPECT_EQ(sref->GetMag(), 1.0);
  EXPECT_FALSE(sref->IsReflected());
}

TEST(Element, BoxOfEachKind) {
  using Pts = std::vector<std::pair<int, int>>;
  struct Case {
    const char* name;
    int record;
    int pathType, width, bgn, end;
    Pts pts;
    int x1, y1, x2, y2;
  } cases[] = {
      {"flush", 9, 0, 10, 0, 0, {{0, 0}, {100, 0}}, 0, -5, 100, 5},
      {"half-width ends", 9, 2, 10, 0, 0, {{0, 0}, {100, 0}}, -5, -5, 105, 5},
      {"round ends", 9, 1, 10, 0, 0, {{0, 0}, {100, 0}}, -5, -5, 105, 5},
      {"own extensions", 9, 4, 10, 3, 7, {{0, 0}, {100, 0}}, -3, -5, 107, 5},
      {"leftwards", 9, 2, 10, 0, 0, {{100, 0}, {0, 0}}, -5, -5, 105, 5},
      {"bend", 9, 0, 10, 0, 0, {{0, 0}, {100, 0}, {100, 100}}, 0, -5, 105, 100},
      {"vertical up", 9, 2, 10, 0, 0, {{0, 0}, {0, 50}}, -5, -5, 5, 55},
      {"diagonal", 9, 2, 10, 0, 0, {{0, 0}, {100, 100}}, 0, 0, 100, 100},
      {"one point path", 9, 0, 0, 0, 0, {{4, 4}}, 4, 4, 5, 5},
      {"zero length path", 9, 0, 10, 0, 0, {{4, 4}, {4, 4}}, 4, -1, 5, 9},
      {"text", 12, 0, 0, 0, 0, {{10, 20}}, 7, 17, 13, 23},
      {"boundary", 8, 0, 0, 0, 0, {{0, 0}, {10, -2}, {3, 7}, {0, 0}}, 0, -2, 10, 7},
      {"box", 45, 0, 0, 0, 0, {{1, 1}, {9, 1}, {9, 8}, {1, 8}, {1, 1}}, 1, 1, 9, 8},
  };
  // Paths take their type, width and extensions before their points. For "half-width ends", width
  // 10 from (0,0) to (100,0) adds 5 on both sides and past both ends, giving (-5,-5)-(105,5),
  // while flush ends keep x at 0..100. A text point is widened by 3 on each side: (10,20) gives
  // (7,17)-(13,23).
  for (const Case& c : cases) {
    Elem e(c.record);
    if (c.record == 9) {
      e->SetPathType(static_cast<int16_t>(c.pathType));
      e->SetWidth(c.width);
      e->SetBgnExtn(c.bgn);
      e->SetEndExtn(c.end);
    }
    e.Points(c.pts);
    DPoint lo{}, hi{};
    // Setting points does not compute the box: GetBBox reports false and leaves the INT_MAX
    // sentinel until EnsureBBox runs.
    EXPECT_FALSE(e->GetBBox(&lo, &hi)) << c.name;
    EXPECT_EQ(lo.x, 2147483647.0) << c.name;
    e->EnsureBBox();
    ASSERT_TRUE(e->GetBBox(&lo, &hi)) << c.name;
    EXPECT_EQ(e->flags & kElemBoxValid, kElemBoxValid) << c.name;
    EXPECT_EQ(lo.x, c.x1) << c.name;
    EXPECT_EQ(lo.y, c.y1) << c.name;
    EXPECT_EQ(hi.x, c.x2) << c.name;
    EXPECT_EQ(hi.y, c.y2) << c.name;
  }
}

TEST(Element, BoxInUserUnitsAndNearTheLimits) {
  Owned o(0.5);
  Elem b(8, &o.owner);
  b.Points({{2, 4}, {10, 4}, {10, 8}, {2, 4}});
  // With user units of 0.5, the stored box (2,4)-(10,8) reads back as (1,2)-(5,4).
  b->CalcBBox();
  DPoint lo, hi;
  ASSERT_TRUE(b->GetBBox(&lo, &hi));
  EXPECT_EQ(lo.x, 1.0);
  EXPECT_EQ(hi.y, 4.0);
  // OffsetBBox shifts the stored database-unit box, so xmin 2 becomes 3 and ymax 8 becomes 7; a
  // shift that would overflow throws.
  b->OffsetBBox(1, -1);
  EXPECT_EQ(b->xmin, 3);
  EXPECT_EQ(b->ymax, 7);
  EXPECT_THROW(b->OffsetBBox(INT_MAX, 0), CGDSError);

  // Caps and the text margin past the 32-bit range are refused, not wrapped.
  Elem path(9);
  path->SetWidth(10);
  path->SetPathType(2);
  path.Points({{INT_MAX - 2, 0}, {INT_MAX - 1, 0}});
  // The half-width cap of 5 pushes xmax past INT_MAX, so CalcBBox throws and leaves kElemBoxValid
  // clear.
  EXPECT_THROW(path->CalcBBox(), CGDSError);
  EXPECT_EQ(path->flags & kElemBoxValid, 0);
  Elem text(12);
  text.Points({{INT_MIN, INT_MIN}});
  // The text margin of 3 below INT_MIN overflows in the same way.
  EXPECT_THROW(text->CalcBBox(), CGDSError);
  Elem edge(8);
  edge.Points({{INT_MIN, INT_MIN}, {INT_MAX, INT_MIN}, {INT_MAX, INT_MAX}, {INT_MIN, INT_MIN}});
  // Boundary points at the extremes need no widening, so they fit and nothing throws.
  edge->CalcBBox();
  EXPECT_EQ(edge->xmin, INT_MIN);
  EXPECT_EQ(edge->xmax, INT_MAX);
}

TEST(Element, CoordinatesAndSmallestSteps) {
  Owned o;
  Elem e(8, &o.owner);
  // Points set through an owner update the library's smallest nonzero step: the x steps 7, 0 and
  // 107 give 7, and the y steps give 3.
  e.Points({{0, 0}, {7, 0}, {7, 3}, {-100, 3}});
  EXPECT_EQ(o.lib.minStepX, 7);
  EXPECT_EQ(o.lib.minStepY, 3);
  EXPECT_EQ(e->GetNumPoints(), 4u);
  EXPECT_EQ(e->header, 8u);
  int x = 1, y = 1;
  EXPECT_TRUE(e->GetFirstXY(&x, &y));
  EXPECT_EQ(x, 0);
  // Index 4 is past the four allocated points, counts of -1 and 1<<28 are refused, and
  // SetNumPoints cannot grow past the allocation.
  EXPECT_THROW(e->SetXY(4, 0, 0), CGDSError);
  EXPECT_THROW(e->AllocXY(-1), CGDSError);
  EXPECT_THROW(e->AllocXY(1 << 28), CGDSError);
  EXPECT_THROW(e->SetNumPoints(5), CGDSError);
  // LimitNumPoints only shrinks the count: 9 leaves 4 points and 2 cuts them to 2.
  e->LimitNumPoints(9);
  EXPECT_EQ(e->GetNumPoints(), 4u);
  e->LimitNumPoints(2);
  EXPECT_EQ(e->GetNumPoints(), 2u);

  // Steps across the whole range do not wrap.
  Owned wide;
  Elem far(8, &wide.owner);
  far.Points({{INT_MIN, 0}, {INT_MAX, 0}});
  // The step from INT_MIN to INT_MAX exceeds int, so minStepX is expected to stop at INT_MAX.
  EXPECT_EQ(wide.lib.minStepX, INT_MAX);

  Elem none(8);
  // Without points there is no first point and UnpackXY returns null.
  EXPECT_FALSE(none->GetFirstXY(&x, &y));
  EXPECT_EQ(none->UnpackXY(), nullptr);
}

TEST(Element, ClearKeepsKindLayerAndBox) {
  Elem t(12);
  t->SetLayer(3);
  t->SetString("abc");
  unsigned char st[2] = {0x80, 0};
  t->SetStrans(st, 2);
  t.Points({{1, 1}});
  t->CalcBBox();
  // Clear drops the string, transform, coordinates, header and flags but keeps kind, layer and
  // box: xmin -2 is the point 1 less the text margin 3.
  t->Clear();
  EXPECT_EQ(t->kind, kElemText);
  EXPECT_EQ(t->layer, 3);
  EXPECT_EQ(t->xmin, -2);
  EXPECT_EQ(t->Ext(), nullptr);
  EXPECT_EQ(t->Coords(), nullptr);
  EXPECT_EQ(t->header, 0u);
  EXPECT_EQ(t->flags, 0);
  EXPECT_EQ(t->GetString(), nullptr);
}

TEST(Element, Placements) {
  Owned o(0.5);
  Elem sref(10, &o.owner);
  sref.Points({{10, 20}});
  sref->SetMag(2.0);
  sref->SetAngle(90);
  RefPlacement p{};
  // With user units of 0.5, origin (10,20) becomes (5,10), while magnification and angle pass
  // through unchanged.
  sref->GetPlacement(&p);
  EXPECT_EQ(p.x, 5.0);
  EXPECT_EQ(p.y, 10.0);
  EXPECT_EQ(p.mag, 2.0);
  EXPECT_EQ(p.angle, 90.0);
  EXPECT_EQ(p.cols, 0);

  struct Case {
    int cols, rows;
    double csx, rsy;
  } cases[] = {{4, 2, 2.5, 5.0}, {1, 2, 0.0, 5.0}, {4, 1, 2.5, 0.0}, {0, 0, 0.0, 0.0}};
  // The AREF corners (20,0) and (0,20) lie 10 user units from the origin, so 4 columns give a step
  // of 2.5 and 2 rows give 5; a single column or row gives step 0.
  for (const Case& c : cases) {
    Elem aref(11, &o.owner);
    aref.Points({{0, 0}, {20, 0}, {0, 20}});
    aref->SetColRow(static_cast<int16_t>(c.cols), static_cast<int16_t>(c.rows));
    RefPlacement a{};
    aref->GetArefPlacement(&a);
    EXPECT_EQ(a.colStepX, c.csx) << c.cols;
    EXPECT_EQ(a.rowStepY, c.rsy) << c.rows;
    EXPECT_EQ(a.cols, c.cols);
  }
  // Wrong point counts write nothing.
  Elem bad(11, &o.owner);
  bad.Points({{0, 0}, {20, 0}});
  RefPlacement untouched{};
  untouched.x = 42;
  bad->GetArefPlacement(&untouched);
  EXPECT_EQ(untouched.x, 42);
}

TEST(Element, EditsChangePointsAndRepack) {
  Elem e(8);
  e.Points({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}});
  // A closed five-point axis-parallel rectangle packs into the kRectAlongX form.
  e->PackXY();
  ASSERT_EQ(e->GetDeltaWidth(), kRectAlongX);
  // MoveBy shifts every point and packs them again, so the rectangle keeps that form.
  e->MoveBy(5, -3);
  EXPECT_EQ(e->GetDeltaWidth(), kRectAlongX);  // packed again
  const int32_t* p = e->UnpackXY();
  EXPECT_EQ(p[0], 5);
  EXPECT_EQ(p[1], -3);
  EXPECT_EQ(p[4], 15);
  EXPECT_EQ(p[5], 7);

  int dx = 0, dy = 0;
  e->MoveVertex(5, 1, 1, &dx, &dy);  // past the last point: nothing
  EXPECT_EQ(e->UnpackXY()[0], 5);
  // Vertex 2 moves from (15,7) to (20,20), and dx and dy report the shift of (5,13).
  e->MoveVertex(2, 20, 20, &dx, &dy);
  EXPECT_EQ(dx, 5);
  EXPECT_EQ(dy, 13);
  EXPECT_EQ(e->Bitmap(), nullptr);  // no longer axis-parallel: packed form
  EXPECT_NE(e->GetDeltaWidth(), 0u);
  EXPECT_LT(e->GetDeltaWidth(), kRectAlongX);
  EXPECT_EQ(e->UnpackXY()[4], 20);

  Elem r(8);
  r.Points({{10, 0}, {0, 0}, {0, 0}, {0, 0}, {10, 0}});
  // Rotating (10,0) by 90 degrees about the origin gives (0,10); scaling by 2.5 then gives y 25.
  r->RotateAbout(90, 0, 0);
  EXPECT_EQ(r->UnpackXY()[0], 0);
  EXPECT_EQ(r->UnpackXY()[1], 10);
  r->ScaleAbout(2.5, 0, 0);
  EXPECT_EQ(r->UnpackXY()[1], 25);
  // Results past the 32-bit range throw rather than wrap.
  EXPECT_THROW(r->ScaleAbout(1e12, 0, 0), CGDSError);
  EXPECT_THROW(r->MoveBy(0, INT_MAX), CGDSError);
}

}  // namespace

/*
 * Places one structure, singly or as an array, into another structure. The outline builders map
 * the structure's box through the placement's magnification, reflection and rotation to give boxes
 * relative to the placement's origin. InsertReference rejects a placement that would make a
 * structure reference itself, converts every point to database units before the element is
 * started, and then files the reference.
 */
#include "document/core/InsertRequest.h"

#include <algorithm>
#include <cmath>
#include <set>

#include "base/LayoutError.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HierarchyWalk.h"
#include "layoutdb/HistModif.h"

namespace {

// Scales by m, negates y when r is -1, rotates by the angle with cosine c and sine s, then adds
// (dx, dy): with angle 90, m 2 and no reflection, (1, 0) maps to (0, 2).
struct Placement {
  double c, s, m, r;
  void Map(double x, double y, double dx, double dy, double* ox, double* oy) const {
    *ox = c * m * x - s * r * m * y + dx;
    *oy = s * m * x + c * r * m * y + dy;
  }
};

Placement PlacementOf(const InsertRequest& q) {
  Placement p{1, 0, q.mag, q.reflection ? -1.0 : 1.0};
  double a = q.angle;
  // The right angles get exact cosines and sines, so quarter turns leave no rounding residue in
  // the outline.
  if (a == 0) p.c = 1, p.s = 0;
  else if (a == 180) p.c = -1, p.s = 0;
  else if (a == 90) p.c = 0, p.s = 1;
  else if (a == 270) p.c = 0, p.s = -1;
  else p.c = std::cos(a * M_PI / 180.0), p.s = std::sin(a * M_PI / 180.0);
  return p;
}

// Rotation or reflection can swap corners, so the box is rebuilt with x1 <= x2 and y1 <= y2.
InsertBox Ordered(double ax, double ay, double bx, double by) {
  return {std::min(ax, bx), std::min(ay, by), std::max(ax, bx), std::max(ay, by)};
}

// Divides and truncates toward zero: 3 with unit 0.25 gives 12, and -0.7 with unit 0.5 gives -1. A
// NaN fails both comparisons, and a value outside the 32-bit range is rejected too; either way
// *out is left untouched.
bool ToDb(double v, double unit, int32_t* out) {
  double t = std::trunc(v / unit);
  if (!(t >= -2147483648.0 && t <= 2147483647.0)) return false;
  *out = static_cast<int32_t>(t);
  return true;
}

}  // namespace

bool BuildSRefOutline(InsertRequest& q) {
  DPoint lo, hi;
  if (!q.structure || !q.structure->GetBBox(&lo, &hi)) return false;
  Placement p = PlacementOf(q);
  double ax, ay, bx, by;
  // Relative to the placement's origin, as the array outline is: the outline
  // drawn at the pointer is where the placement puts the structure.
  p.Map(lo.x, lo.y, 0, 0, &ax, &ay);
  p.Map(hi.x, hi.y, 0, 0, &bx, &by);
  q.outline.assign(1, Ordered(ax, ay, bx, by));
  return true;
}

bool BuildARefOutline(InsertRequest& q) {
  DPoint lo, hi;
  if (!q.structure || !q.structure->GetBBox(&lo, &hi)) return false;
  Placement p = PlacementOf(q);
  double p0x, p0y, p2x, p2y;
  p.Map(lo.x, lo.y, 0, 0, &p0x, &p0y);
  p.Map(hi.x, hi.y, 0, 0, &p2x, &p2y);
  q.outline.clear();
  // A count below 1 leaves an empty outline but still succeeds, because the structure's box was
  // found.
  if (q.rows < 1 || q.cols < 1) return true;
  // The product is taken in 64 bits, so large counts cannot overflow before the comparison.
  const int64_t n = int64_t(q.rows) * q.cols;
  auto instance = [&](int64_t j, int64_t k) {
    double ox = k * q.rowX + j * q.colX, oy = k * q.rowY + j * q.colY;
    return Ordered(p0x + ox, p0y + oy, p2x + ox, p2y + oy);
  };
  // A 30 by 30 array lists all 900 boxes. A 31 by 30 array gives the five boxes below instead.
  if (n <= kMaxListedOutlineBoxes) {
    for (int64_t j = 0; j < q.cols; ++j)
      for (int64_t k = 0; k < q.rows; ++k) q.outline.push_back(instance(j, k));
    return true;
  }
  // Positions 0, rows - 1, (cols - 1) x rows and rows x cols - 1 of the
  // column-major order: the four corners.
  const InsertBox corners[4] = {instance(0, 0), instance(0, q.rows - 1), instance(q.cols - 1, 0),
                                instance(q.cols - 1, q.rows - 1)};
  InsertBox all = corners[0];
  for (const InsertBox& b : corners) {
    q.outline.push_back(b);
    all = Ordered(std::min(all.x1, b.x1), std::min(all.y1, b.y1), std::max(all.x2, b.x2), std::max(all.y2, b.y2));
  }
  q.outline.push_back(all);
  return true;
}

bool InsertWouldCloseCycle(CGDSLib* lib, const CGDSStructure* into, const CGDSStructure* placed) {
  if (!into || !placed) return false;
  if (into == placed) return true;
  // The walk is depth-first from placed. The seen set stops revisits, so an existing cycle ends
  // the search.
  std::set<const CGDSStructure*> seen{placed};
  std::vector<const CGDSStructure*> work{placed};
  while (!work.empty()) {
    const CGDSStructure* s = work.back();
    work.pop_back();
    if (!s->refs) continue;
    for (const CGDSElement* r : *s->refs) {
      const CGDSStructure* t = r ? r->GetRefStructure() : nullptr;
      if (!t) t = layoutdb::RefTarget(lib, r);
      if (!t) continue;
      if (t == into) return true;
      if (seen.insert(t).second) work.push_back(t);
    }
  }
  return false;
}

CGDSElement* InsertReference(CGDSLib* lib, CGDSStructure* into, const InsertRequest& q, double x, double y,
                             double unitSize) {
  // A unit size that is zero, negative, NaN or infinite rejects the placement before anything
  // changes.
  if (!lib || !into || !q.structure || !q.structure->GetName() || !(unitSize > 0) || !std::isfinite(unitSize))
    return nullptr;
  if (InsertWouldCloseCycle(lib, into, q.structure)) return nullptr;
  const bool array = q.kind == kInsertARef;
  int32_t pts[6] = {0, 0, 0, 0, 0, 0};
  if (!ToDb(x, unitSize, &pts[0]) || !ToDb(y, unitSize, &pts[1])) return nullptr;
  if (array) {
    // All three points are converted before NewARef, so any rejection leaves into unchanged.
    if (q.cols < 0 || q.rows < 0 || q.cols > INT16_MAX || q.rows > INT16_MAX) return nullptr;
    // The second point is displaced by cols column steps and the third by rows row steps: cols 3
    // with colX 10 at x 0 and unit 1 gives 30.
    if (!ToDb(x + q.cols * q.colX, unitSize, &pts[2]) || !ToDb(y + q.cols * q.colY, unitSize, &pts[3]) ||
        !ToDb(x + q.rows * q.rowX, unitSize, &pts[4]) || !ToDb(y + q.rows * q.rowY, unitSize, &pts[5]))
      return nullptr;
  }
  if (array)
    into->NewARef();
  else
    into->NewSRef();
  into->SetRefName(q.structure->GetName());
  if (array) into->SetColRow(q.cols, q.rows);
  // A transformation is stored only when it is not the identity. The flag bytes set only the
  // reflection bit.
  if (q.reflection || q.mag != 1 || q.angle != 0) {
    const unsigned char flags[2] = {static_cast<unsigned char>(q.reflection ? 0x80 : 0), 0};
    into->SetStrans(flags, 2);
    into->SetMag(q.mag);
    into->SetAngle(q.angle);
  }
  const int n = array ? 3 : 1;
  into->AllocXY(n);
  for (int i = 0; i < n; ++i) into->SetXY(i, &pts[2 * i], &pts[2 * i + 1]);
  CGDSElement* e = into->EndElement(nullptr, nullptr);
  if (!e) return nullptr;
  // Finds the structure and makes the reference's hierarchy node.
  e->ResolveRef(into, nullptr);
  // Updates into and the structures above it, whose extents the new reference may change.
  UpdateEditedStructures(lib, {into});
  return e;
}

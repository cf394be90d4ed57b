/*
 * Finds the point of the shown geometry nearest a query point, and supplies the line and segment
 * routines behind it. Calculate gathers the active top structure and the overlay, and CProcWorker
 * walks each of them once by name. The structure's own visible boundaries reach OnElementXY
 * through VisitElement, and placed copies below references reach OnElementPts through the
 * flattening. Both feed Offer, which keeps the strictly nearest candidate in result and bestDist.
 * AccumNearestEdge keeps its own best point in a NearestEdgeAcc.
 */
#include "layoutdb/CalcNnb.h"

#include <cmath>

#include "layoutdb/LayoutOwner.h"
#include "layoutdb/Flatten.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/ModelLog.h"

namespace {

double Dist(const DPoint& p, const DPoint& q) {
  double dx = p.x - q.x, dy = p.y - q.y;
  return std::sqrt(dx * dx + dy * dy);
}

DPoint ToUser(const int32_t* xy, int i, double unit, double bx, double by) {
  return DPoint{xy[2 * i] * unit + bx, xy[2 * i + 1] * unit + by};
}

}  // namespace

// ------------------------------------------------------------ line routines

LineEq LineEq::Through(const DPoint& p0, const DPoint& p1) {
  // A line that is vertical within kLineEps gets b = 0 and reads -x + k = 0; any other gets b =
  // -1, so (0,1)-(2,5) gives m = 2, c = 1, the line y = 2x + 1.
  if (std::fabs(p1.x - p0.x) <= kLineEps) return LineEq{-1, 0, p0.x};
  if (std::fabs(p1.y - p0.y) <= kLineEps) return LineEq{0, -1, p0.y};
  double m = (p1.y - p0.y) / (p1.x - p0.x);
  return LineEq{m, -1, p0.y - p0.x * m};
}

bool PointOnSegment(const DPoint& p, const DPoint& a, const DPoint& b) {
  // The path a-p-b equals |ab| only for p on the segment, so the gap is held against an absolute
  // tolerance.
  return std::fabs(Dist(p, a) + Dist(p, b) - Dist(a, b)) <= kLineEps;
}

bool IntersectLines(const LineEq& l1, const LineEq& l2, DPoint* out) {
  // v1 and v2 mean the line is vertical; non-vertical lines are read as y = a*x + c, the b = -1
  // form that Through builds.
  bool v1 = std::fabs(l1.b) <= kLineEps, v2 = std::fabs(l2.b) <= kLineEps;
  if (!v1) {
    if (std::fabs(l2.a - (l2.b / l1.b) * l1.a) <= kLineEps) return false;
  } else if (v2) {
    return false;
  }
  DPoint p;
  if (v1) {
    p.x = l1.c;
    p.y = l2.a * p.x + l2.c;
  } else if (v2) {
    p.x = l2.c;
    p.y = l1.a * p.x + l1.c;
  } else {
    // From a1*x + c1 = a2*x + c2: y = 2x + 1 and y = -x + 4 give x = (1 - 4) / (-1 - 2) = 1, y =
    // 3.
    p.x = (l1.c - l2.c) / (l2.a - l1.a);
    p.y = l1.a * p.x + l1.c;
  }
  if (out) *out = p;
  return true;
}

bool IntersectSegLine(const DPoint& p, const DPoint& q, const LineEq& l, DPoint* out) {
  DPoint x;
  if (!IntersectLines(LineEq::Through(p, q), l, &x) || !PointOnSegment(x, p, q)) return false;
  if (out) *out = x;
  return true;
}

bool ClosestPointOnSegment(const DPoint& q, const DPoint& a, const DPoint& b, DPoint* out) {
  if (!out) return false;
  // lo: the end of smaller y (b for equal y).
  const DPoint& lo = a.y < b.y ? a : b;
  const DPoint& hi = a.y < b.y ? b : a;
  if (std::fabs(a.x - b.x) <= kLineEps) {
    // On a vertical edge q's y is clamped to the edge, so edge (0,0)-(0,4) with q (3,5) gives
    // (0,4).
    if (q.y < lo.y) *out = lo;
    else if (q.y > hi.y) *out = hi;
    else *out = DPoint{a.x, q.y};
    return true;
  }
  if (std::fabs(a.y - b.y) <= kLineEps) {
    const DPoint& left = a.x < b.x ? a : b;
    const DPoint& right = a.x < b.x ? b : a;
    if (q.x < left.x) *out = left;
    else if (q.x > right.x) *out = right;
    else *out = DPoint{q.x, a.y};
    return true;
  }
  // The foot of the perpendicular, as a parameter along lo -> hi: stable for
  // steep edges far from the origin, where slope and intercept lose the
  // digits that place the foot on the edge.
  double dx = hi.x - lo.x, dy = hi.y - lo.y;
  // q is projected onto the edge and clamped to its ends: lo (0,0), hi (2,2), q (2,0) give t = 4 /
  // 8 = 0.5, the point (1,1).
  double t = ((q.x - lo.x) * dx + (q.y - lo.y) * dy) / (dx * dx + dy * dy);
  if (t < 0) *out = lo;
  else if (t > 1) *out = hi;
  else *out = DPoint{lo.x + t * dx, lo.y + t * dy};
  return true;
}

bool SegmentsIntersect(const DPoint& p, const DPoint& q, const DPoint& a, const DPoint& b) {
  // Where the lines meet, as parameters along both segments.
  double rx = q.x - p.x, ry = q.y - p.y, sx = b.x - a.x, sy = b.y - a.y;
  double lr = std::hypot(rx, ry), ls = std::hypot(sx, sy);
  double d = rx * sy - ry * sx;
  // d is |r||s| times the sine of the angle between the segments, so this compares that sine with
  // kLineEps; near-zero segments fail too.
  if (lr <= kLineEps || ls <= kLineEps || std::fabs(d) <= kLineEps * lr * ls) return false;  // parallel
  double wx = a.x - p.x, wy = a.y - p.y;
  // p (0,0), q (2,0), a (1,-1), b (1,1) give d = 4 and t = u = 0.5, so they meet at (1,0).
  double t = (wx * sy - wy * sx) / d, u = (wx * ry - wy * rx) / d;
  // The tolerances are divided by the lengths, so ends within about kLineEps of the other segment
  // still count.
  double et = kLineEps / lr, eu = kLineEps / ls;
  return t >= -et && t <= 1 + et && u >= -eu && u <= 1 + eu;
}

// ------------------------------------------------------------------ search

CCalcNnb::CCalcNnb(ILayoutOwner* d, const DPoint* q) : doc(d), query(q) {}

CCalcNnb::~CCalcNnb() { delete result; }

void CCalcNnb::Calculate() {
  if (!doc || !query) return;
  std::vector<CGDSStructure*> tops;
  CGDSStructure* active = doc->GetActiveTopStructure();
  if (!active) return;
  tops.push_back(active);
  if (CGDSStructure* overlay = doc->GetOverlayStructure()) tops.push_back(overlay);
  unitScale = doc->GetUserUnits();
  CProcWorker worker(doc);
  worker.mode = kFlatNearest;
  worker.Run(tops, this);
}

void CCalcNnb::Offer(const DPoint& c) {
  double d = Dist(c, *query);
  // The negated test also rejects a NaN distance; result is allocated on the first accepted
  // candidate, so null means none yet.
  if (!(d < bestDist)) return;  // ties keep the earlier candidate
  if (!result) result = new DPoint;
  *result = c;
  bestDist = d;
}

void CCalcNnb::OfferEdge(const DPoint& a, const DPoint& b) {
  DPoint c;
  if (ClosestPointOnSegment(*query, a, b, &c)) Offer(c);
}

void CCalcNnb::OnElementXY(const int32_t* xy, int count, const DBox& box, const int* ox, const int* oy) {
  if (!xy || count <= 0 || !query) return;
  // Offsets are in database units and are scaled like the points, so they add in user units.
  double bx = ox ? *ox * unitScale : 0.0, by = oy ? *oy * unitScale : 0.0;
  // A single point is a vertex candidate, taken without the view-box test.
  if (count == 1) {
    Offer(ToUser(xy, 0, unitScale, bx, by));
    return;
  }
  if (viewBox && !BoxOverlaps(box, *viewBox)) return;
  // The closing edge from the last point back to the first is not examined.
  DPoint a = ToUser(xy, 0, unitScale, bx, by);
  for (int i = 0; i + 1 < count; ++i) {
    DPoint b = ToUser(xy, i + 1, unitScale, bx, by);
    OfferEdge(a, b);
    a = b;
  }
}

void CCalcNnb::OnElementPts(const DPoint* pts, int count) {
  if (!pts || count <= 0 || !query) return;
  if (count == 1) {
    Offer(pts[0]);
    return;
  }
  for (int i = 0; i + 1 < count; ++i) OfferEdge(pts[i], pts[i + 1]);
}

// ------------------------------------------------------------------ walker

void CProcWorker::Run(const std::vector<CGDSStructure*>& tops, CCalcNnb* search) {
  if (!doc) return;
  unitScale = doc->GetUserUnits();
  // Names walked in this run, so an overlay that shares the active structure's name is walked
  // once.
  std::set<std::string> walked;
  for (CGDSStructure* s : tops)
    if (s) WalkStructure(s, walked, search);
}

void CProcWorker::WalkStructure(CGDSStructure* s, std::set<std::string>& walked, CCalcNnb* search) {
  const char* name = s ? s->GetName() : nullptr;
  if (!name || walked.count(name)) return;
  WalkStructureXf(s, search);
  walked.insert(name);
}

void CProcWorker::WalkStructureXf(CGDSStructure* s, CCalcNnb* search) {
  if (!s || !doc || (!s->layerGroups && !s->refs)) return;
  // The structure's own shown boundaries are visited first, each unshifted and once per repetition
  // offset; its references then go to the flattening.
  ForEachShownBoundary(s, doc, [&](const CGDSElement* e, LayerStatus* entry, const RepOffset* o) {
    if (o) VisitElement(e, entry, search, &o->dx, &o->dy);
    else VisitElement(e, entry, search);
  });
  FlattenState state;
  FlattenWalk walk(s, doc, nullptr, FlatSink::Nearest(search), &state);
  walk.sink.mode = mode;
  // Only what the view shows: references placed outside it are not walked.
  if (mode == kFlatNearest && search) walk.pruneBox = search->viewBox;
  FlattenReferences(walk, s);
}

void CProcWorker::VisitElement(const CGDSElement* e, LayerStatus* layer, CCalcNnb* search, const int* ox,
                               const int* oy) {
  if (!e || !layer || !doc || !doc->GetLayerFields(*layer).visible) return;
  const int32_t* xy = e->UnpackXY();
  int n = static_cast<int>(e->GetNumPoints());
  if (!xy || n == 0 || !search) return;
  // elemBox is a member reused for every element; the shift keeps it in step with the offset
  // points that OnElementXY builds.
  if (!ElementBox(e, elemBox)) return;
  if (ox) BoxShiftX(elemBox, *ox * unitScale);
  if (oy) BoxShiftY(elemBox, *oy * unitScale);
  search->OnElementXY(xy, n, elemBox, ox, oy);
}

// ------------------------------------------------------------- accumulator

void AccumNearestEdge(NearestEdgeAcc* acc, double u, const int32_t* xy, int count, const int* ox, const int* oy) {
  if (!acc || !xy || count < 3) return;
  double dx = ox ? *ox * u : 0.0, dy = oy ? *oy * u : 0.0;
  DBox box = kEmptyBox;
  for (int i = 0; i < count; ++i) {
    DPoint p = ToUser(xy, i, u, dx, dy);
    BoxUnion(box, DBox{p.x, p.y, p.x, p.y});
  }
  // The accumulator's box is replaced by this list's box on every call, offsets included.
  acc->x1 = box.x1, acc->y1 = box.y1, acc->x2 = box.x2, acc->y2 = box.y2;
  for (int i = 0; i + 1 < count; ++i) {
    DPoint c;
    if (!ClosestPointOnSegment(acc->ref, ToUser(xy, i, u, dx, dy), ToUser(xy, i + 1, u, dx, dy), &c)) continue;
    double d = Dist(c, acc->ref);
    if (!(d < acc->bestDist)) continue;
    acc->closest = c;
    acc->bestDist = d;
    // The extent comes from this list's box and is recorded only when this list improves the
    // closest point: a box 2 wide and 5 tall sets minExtent 2 and minAxis 1 if 2 is below the
    // current value; equal sides are taken as height.
    double w = std::fabs(acc->x2 - acc->x1), h = std::fabs(acc->y2 - acc->y1);
    if (w < h && w < acc->minExtent) {
      acc->minExtent = w;
      acc->minAxis = 1;
    } else if (w >= h && h < acc->minExtent) {
      acc->minExtent = h;
      acc->minAxis = 2;
    }
  }
}

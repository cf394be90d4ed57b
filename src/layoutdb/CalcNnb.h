// Nearest vertex and edge search: the point of the displayed geometry closest
// to a query point, for snapping ruler ends. CCalcNnb looks at the visible
// boundaries of the document's active top structure (and its overlay) and at
// every boundary and box placed below them through references; CProcWorker
// walks the structures, handing references to the flattening. The segment
// routines here also serve the window clipper.
//
// Coordinates are doubles in user units; distances are Euclidean.
#pragma once
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "layoutdb/BBox.h"
#include "layoutdb/LayoutTypes.h"

class ILayoutOwner;

// Distance below which two coordinates count as equal in the line routines.
constexpr double kLineEps = 1e-7;
// "Nothing found yet": FLT_MAX as a double.
constexpr double kNoDistance = 3.4028234663852886e38;

class CCalcNnb {
 public:
  CCalcNnb(ILayoutOwner* doc, const DPoint* query);
  CCalcNnb(const CCalcNnb&) = delete;
  CCalcNnb& operator=(const CCalcNnb&) = delete;
  virtual ~CCalcNnb();

  // The visible world box of the view (owned by the caller); without one the
  // top structure's polygons are not limited.
  void SetViewBox(const DBox* box) { viewBox = box; }
  // Runs the search; result (null when nothing was found) and bestDist hold
  // the answer. A second run only improves on the first.
  void Calculate();

  // Candidate test for an element of a top structure: 32-bit points in
  // database units, the element's box (user units) and optional offsets
  // (database units).
  void OnElementXY(const int32_t* xy, int count, const DBox& box, const int* ox = nullptr, const int* oy = nullptr);
  // Candidate test for placed geometry (user units), handed on by the
  // flattening.
  void OnElementPts(const DPoint* pts, int count);

  ILayoutOwner* doc;
  const DPoint* query;
  DPoint* result = nullptr;
  double bestDist = kNoDistance;
  double unitScale = 1.0;
  const DBox* viewBox = nullptr;

 private:
  void Offer(const DPoint& candidate);
  void OfferEdge(const DPoint& a, const DPoint& b);
};

// The hierarchy walker of the search.
class CProcWorker {
 public:
  explicit CProcWorker(ILayoutOwner* doc) : doc(doc) {}
  virtual ~CProcWorker() = default;

  void Run(const std::vector<CGDSStructure*>& tops, CCalcNnb* search);
  void WalkStructure(CGDSStructure* s, std::set<std::string>& walked, CCalcNnb* search);
  void WalkStructureXf(CGDSStructure* s, CCalcNnb* search);
  void VisitElement(const CGDSElement* e, LayerStatus* layer, CCalcNnb* search, const int* ox = nullptr,
                    const int* oy = nullptr);

  ILayoutOwner* doc;
  int32_t mode = 1;
  DBox elemBox = {0, 0, 0, 0};
  double unitScale = 1.0;
};

// A line a*x + b*y + c = 0: vertical x = k is (-1, 0, k), horizontal y = k
// is (0, -1, k), any other (m, -1, y0 - x0*m).
struct LineEq {
  double a, b, c;
  static LineEq Through(const DPoint& p0, const DPoint& p1);
};

// The point of segment a-b closest to q; false when there is none.
bool ClosestPointOnSegment(const DPoint& q, const DPoint& a, const DPoint& b, DPoint* out);
// p lies on segment a-b (within kLineEps of the path through it).
bool PointOnSegment(const DPoint& p, const DPoint& a, const DPoint& b);
// The intersection of two lines; false for parallel lines.
bool IntersectLines(const LineEq& l1, const LineEq& l2, DPoint* out);
// The intersection of the line through p and q with l, kept only when it
// lies on the segment p-q.
bool IntersectSegLine(const DPoint& p, const DPoint& q, const LineEq& l, DPoint* out);
// Segments p-q and a-b meet (parallel segments never do).
bool SegmentsIntersect(const DPoint& p, const DPoint& q, const DPoint& a, const DPoint& b);

// Closest edge point to ref over the point lists given, with the smallest
// box extent seen at an improvement (minAxis 1: width, 2: height).
struct NearestEdgeAcc {
  double minExtent = kNoDistance;
  int32_t minAxis = 0;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  DPoint ref = {0, 0};
  DPoint closest = {0, 0};
  double bestDist = kNoDistance;
};

// Adds the edges of one point list (database units, unit u, optional
// offsets in database units) to the accumulator.
void AccumNearestEdge(NearestEdgeAcc* acc, double u, const int32_t* xy, int count, const int* ox = nullptr,
                      const int* oy = nullptr);

/*
 * Clips elements against a window held in user units. Each public call first loads the element's
 * points into m_user as user units through a Measure variant, which also sets m_elemBox and counts
 * the points inside the window. That count chooses between writing the element whole, writing
 * nothing, or, for boundaries only, a Clipper intersection on a grid of 1/1024 database unit whose
 * pieces with holes are cut apart. Output is 32-bit database units passed to the writer through
 * one shared scratch array. SetWindow must come first: ClipToWindow divides by its scale, while
 * each call's s converts that call's points.
 */
#include "layoutdb/MClipper.h"

#include <clipper.hpp>

#include <algorithm>
#include <cmath>

#include "layoutdb/CalcNnb.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/ModelLog.h"

namespace cl = ClipperLib;

namespace {

// Boundaries are clipped on a grid of 1/1024 database unit: stored points
// and window corners land on it exactly (up to rounding noise), crossings
// are kept to well below the truncation applied on output.
constexpr double kSub = 1024.0;
// Largest grid coordinate handed to the library.
constexpr double kMaxGrid = 4.0e18;
// Holes opened up per clipped piece before giving up on a piece.
constexpr int kMaxHoleSplits = 64;

// Rounds a database-unit value onto the grid. A magnitude above kMaxGrid, or NaN (for which the
// negated comparison holds), is refused before the cast to cInt.
bool ToGrid(double dbu, cl::cInt* out) {
  double g = std::round(dbu * kSub);
  if (!(std::fabs(g) <= kMaxGrid)) return false;
  *out = static_cast<cl::cInt>(g);
  return true;
}

// Integer division toward zero keeps the truncation of the output exact.
int64_t GridToDbu(cl::cInt g) { return static_cast<int64_t>(g / static_cast<cl::cInt>(kSub)); }

// Placed points in database units: the integer part, except that a value
// within noise of an integer is that integer (4000 x u / u may come out as
// 3999.9999999999995 and must stay 4000).
double ToDbu(double v, double s) {
  // d = 3999.9999999999995 is within 1e-6 of 4000 and gives 4000; 3999.4 is 0.4 away and truncates
  // to 3999; -2.7 truncates to -2.
  double d = v / s, r = std::round(d);
  return std::fabs(d - r) <= 1e-6 ? r : std::trunc(d);
}

bool InInt32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

cl::Path Rect(cl::cInt x1, cl::cInt y1, cl::cInt x2, cl::cInt y2) {
  return cl::Path{{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}};
}

// Even-odd fill on both operands means a self-overlapping boundary keeps only the areas covered an
// odd number of times. The PolyTree nests each hole under its outer contour.
void Intersect(const cl::Paths& subject, const cl::Path& clip, cl::PolyTree& tree) {
  cl::Clipper c;
  c.AddPaths(subject, cl::ptSubject, true);
  c.AddPath(clip, cl::ptClip, true);
  c.Execute(cl::ctIntersection, tree, cl::pftEvenOdd, cl::pftEvenOdd);
}

// A boundary cannot have holes: an outer contour with holes is cut by a
// vertical line through its first hole into pieces until none is left.
void CollectPieces(const cl::PolyNode& outer, cl::Paths& out, int depth) {
  // depth counts cuts, not nesting: islands inside holes recurse at the same depth, and each half
  // of a cut goes one deeper. At kMaxHoleSplits the outer contour is emitted alone, so its holes
  // become filled.
  if (outer.ChildCount() == 0 || depth >= kMaxHoleSplits) {
    if (outer.ChildCount() != 0)
      ModelLog(ModelLogLevel::Message, "A clipped boundary keeps too many holes; they are filled.");
    out.push_back(outer.Contour);
    return;
  }
  // The region holds the outer contour and all its holes, so intersecting it with each half keeps
  // the holes open. Islands inside holes are filled areas of their own and are collected
  // separately.
  cl::Paths region{outer.Contour};
  for (const cl::PolyNode* hole : outer.Childs) {
    region.push_back(hole->Contour);
    for (const cl::PolyNode* island : hole->Childs) CollectPieces(*island, out, depth);
  }
  cl::cInt lo = outer.Contour.front().X, hi = lo, y1 = outer.Contour.front().Y, y2 = y1;
  for (const cl::IntPoint& p : outer.Contour) {
    lo = std::min(lo, p.X), hi = std::max(hi, p.X);
    y1 = std::min(y1, p.Y), y2 = std::max(y2, p.Y);
  }
  const cl::Path& h = outer.Childs.front()->Contour;
  cl::cInt hx1 = h.front().X, hx2 = hx1;
  for (const cl::IntPoint& p : h) hx1 = std::min(hx1, p.X), hx2 = std::max(hx2, p.X);
  // The cut falls in the middle of the first hole's x range, so that hole opens into the outline
  // of each half: a hole spanning x 100..300 is cut at 200. With integer halving, a hole 0 or 1
  // grid step wide gives cut == hx1.
  cl::cInt cut = hx1 + (hx2 - hx1) / 2;
  if (cut <= hx1) {  // a hole narrower than the grid: nothing to cut through
    out.push_back(outer.Contour);
    return;
  }
  // Both rectangles span the outer contour's full height. A resulting piece may still hold other
  // holes and is cut again one level deeper.
  for (const cl::Path& half : {Rect(lo, y1, cut, y2), Rect(cut, y1, hi, y2)}) {
    cl::PolyTree tree;
    Intersect(region, half, tree);
    for (const cl::PolyNode* piece : tree.Childs) CollectPieces(*piece, out, depth + 1);
  }
}

}  // namespace

void CMClipper::SetWindow(const CBBox& window, double scale) {
  m_window = window;
  m_scale = scale;
}

bool CMClipper::Inside(const DPoint& p) const {
  return m_window.x1 <= p.x && p.x <= m_window.x2 && m_window.y1 <= p.y && p.y <= m_window.y2;
}

// The count covers the closed window, edges included. Callers compare it with the total (the
// element is wholly inside) or with zero (no point is inside).
int CMClipper::Measure() {
  DBox b = kEmptyBox;
  CalcPointsBBox(m_user.data(), static_cast<int>(m_user.size()), &b);
  m_elemBox.x1 = b.x1, m_elemBox.y1 = b.y1, m_elemBox.x2 = b.x2, m_elemBox.y2 = b.y2;
  return static_cast<int>(std::count_if(m_user.begin(), m_user.end(), [this](const DPoint& p) { return Inside(p); }));
}

int CMClipper::Measure(const DPoint* pts, int count) {
  m_user.assign(pts, pts + count);
  return Measure();
}

// Stored coordinates are multiplied by s into user units, the reverse of the division in ToDbu.
int CMClipper::MeasureStored(const int32_t* xy, int count, double s) {
  m_user.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) m_user[static_cast<size_t>(i)] = {xy[2 * i] * s, xy[2 * i + 1] * s};
  return Measure();
}

// The array only grows and every operation shares it, so a pointer returned earlier may be invalid
// once a later call resizes it.
int32_t* CMClipper::Scratch(size_t points) {
  if (m_scratch.size() < 2 * points) m_scratch.resize(2 * points);
  return m_scratch.data();
}

// Writes the m_user.size() pairs with no closing point. It stops at the first out-of-range point,
// leaving the scratch array partly filled.
bool CMClipper::ConvertUser(double s) {
  int32_t* out = Scratch(m_user.size());
  for (size_t i = 0; i < m_user.size(); ++i) {
    double x = ToDbu(m_user[i].x, s), y = ToDbu(m_user[i].y, s);
    if (!(x >= INT32_MIN && x <= INT32_MAX && y >= INT32_MIN && y <= INT32_MAX)) {
      ModelLog(ModelLogLevel::Message, "A clipped element lies outside the coordinate range; it is not written.");
      return false;
    }
    out[2 * i] = static_cast<int32_t>(x);
    out[2 * i + 1] = static_cast<int32_t>(y);
  }
  return true;
}

bool CMClipper::ClipToWindow(IClipWriter* writer, LayerStatus* layer) {
  // The window and every point are divided by m_scale, so a zero, negative or NaN scale writes
  // nothing.
  if (!(m_scale > 0)) return false;
  cl::Path subject(m_user.size());
  cl::cInt wx1, wy1, wx2, wy2;
  // Each window corner and point goes from user units to database units and then onto the grid. A
  // single one outside the grid range abandons the whole element.
  bool ok = ToGrid(m_window.x1 / m_scale, &wx1) && ToGrid(m_window.y1 / m_scale, &wy1) &&
            ToGrid(m_window.x2 / m_scale, &wx2) && ToGrid(m_window.y2 / m_scale, &wy2);
  for (size_t i = 0; ok && i < m_user.size(); ++i)
    ok = ToGrid(m_user[i].x / m_scale, &subject[i].X) && ToGrid(m_user[i].y / m_scale, &subject[i].Y);
  if (!ok) {
    ModelLog(ModelLogLevel::Message, "A clipped element lies outside the coordinate range; it is not written.");
    return false;
  }
  cl::PolyTree tree;
  Intersect(cl::Paths{subject}, Rect(wx1, wy1, wx2, wy2), tree);
  cl::Paths pieces;
  for (const cl::PolyNode* outer : tree.Childs) CollectPieces(*outer, pieces, 0);
  bool wrote = false;
  for (const cl::Path& piece : pieces) {
    if (piece.empty()) continue;
    // One extra pair closes the outline by repeating the first vertex, so a four-corner piece is
    // written as five points.
    int32_t* out = Scratch(piece.size() + 1);
    bool inRange = true;
    for (size_t i = 0; i < piece.size(); ++i) {
      // Division toward zero truncates grid values back to database units: 5120 gives 5, -5120
      // gives -5, and -5119 gives -4.
      int64_t x = GridToDbu(piece[i].X), y = GridToDbu(piece[i].Y);
      inRange = inRange && InInt32(x) && InInt32(y);
      out[2 * i] = static_cast<int32_t>(x);
      out[2 * i + 1] = static_cast<int32_t>(y);
    }
    // Only this piece is skipped; the other pieces are still written.
    if (!inRange) continue;
    out[2 * piece.size()] = out[0];
    out[2 * piece.size() + 1] = out[1];
    writer->WriteBoundaryPoints(layer, out, static_cast<int>(piece.size() + 1));
    wrote = true;
  }
  return wrote;
}

bool CMClipper::ClipBoundaryElem(IClipWriter* writer, const CGDSElement* e, double s, LayerStatus* layer) {
  if (!writer || !e || !layer || !(s > 0)) return false;
  int n = static_cast<int>(e->GetNumPoints());
  const int32_t* xy = n ? e->UnpackXY() : nullptr;
  if (!xy) return false;
  // When every point is inside, the stored points are written unchanged, with no round trip
  // through the grid. Otherwise an element box clear of the window means nothing is written.
  if (MeasureStored(xy, n, s) == n) {
    int32_t* out = Scratch(static_cast<size_t>(n));
    std::copy(xy, xy + 2 * n, out);
    writer->WriteBoundaryPoints(layer, out, n);
    return true;
  }
  if (!BoxOverlaps(m_elemBox, m_window)) return false;
  return ClipToWindow(writer, layer);
}

bool CMClipper::ClipBoundaryPts(IClipWriter* writer, const DPoint* pts, int count, double s, LayerStatus* layer,
                                bool writeWhole) {
  if (!writer || !pts || count <= 0 || !layer || !(s > 0)) return false;
  // With writeWhole clear, a caller can test containment alone: a boundary wholly inside returns
  // true without writing anything.
  if (Measure(pts, count) == count) {
    if (!writeWhole) return true;
    if (!ConvertUser(s)) return false;
    writer->WriteBoundaryPoints(layer, m_scratch.data(), count);
    return true;
  }
  if (!BoxOverlaps(m_elemBox, m_window)) return false;
  return ClipToWindow(writer, layer);
}

bool CMClipper::PathMeetsWindow() const {
  // With fewer than two points there is no segment to test. A box clear of the window rules out
  // any crossing before the segment-by-edge tests run.
  if (m_user.size() < 2 || !BoxOverlaps(m_elemBox, m_window)) return false;
  const DPoint c1{m_window.x1, m_window.y1}, c2{m_window.x2, m_window.y1}, c3{m_window.x2, m_window.y2},
      c4{m_window.x1, m_window.y2};
  const DPoint edges[4][2] = {{c1, c2}, {c2, c3}, {c4, c3}, {c1, c4}};
  for (size_t k = 1; k < m_user.size(); ++k)
    for (const auto& edge : edges)
      if (SegmentsIntersect(m_user[k - 1], m_user[k], edge[0], edge[1])) return true;
  return false;
}

bool CMClipper::ClipPathElem(IClipWriter* writer, const CGDSElement* e, double s, LayerStatus* layer) {
  if (!writer || !e || !layer || !(s > 0)) return false;
  int n = static_cast<int>(e->GetNumPoints());
  const int32_t* xy = n ? e->UnpackXY() : nullptr;
  if (!xy) return false;
  // Paths are never cut. One point in the window, or one segment crossing a window side, sends the
  // whole stored path, which may then reach past the window.
  if (MeasureStored(xy, n, s) == 0 && !PathMeetsWindow()) return false;
  int32_t* out = Scratch(static_cast<size_t>(n));
  std::copy(xy, xy + 2 * n, out);
  writer->WritePathPoints(e, layer, out, n);
  return true;
}

bool CMClipper::ClipPathPts(IClipWriter* writer, const DPoint* pts, int count, double s, const CGDSElement* path,
                            LayerStatus* layer) {
  if (!writer || !pts || count <= 0 || !path || !layer || !(s > 0)) return false;
  // As for stored paths, the whole path is sent, but its placed points are first converted back
  // through ConvertUser.
  if (Measure(pts, count) == 0 && !PathMeetsWindow()) return false;
  if (!ConvertUser(s)) return false;
  writer->WritePathPoints(path, layer, m_scratch.data(), count);
  return true;
}

bool CMClipper::ClipPointElem(IClipWriter* writer, const CGDSElement* e, double s, LayerStatus* layer) {
  // Only a single-point element qualifies, and its point must lie in the closed window; a point on
  // an edge counts as inside.
  if (!writer || !e || !layer || !(s > 0) || e->GetNumPoints() != 1) return false;
  const int32_t* xy = e->UnpackXY();
  if (!xy || MeasureStored(xy, 1, s) != 1) return false;
  int32_t* out = Scratch(1);
  out[0] = xy[0];
  out[1] = xy[1];
  writer->WriteText(e, layer, out);
  return true;
}

bool CMClipper::ClipPointPts(IClipWriter* writer, const DPoint* pt, const CGDSElement* e, double s,
                             LayerStatus* layer) {
  if (!writer || !pt || !e || !layer || !(s > 0)) return false;
  if (Measure(pt, 1) != 1 || !ConvertUser(s)) return false;
  writer->WriteText(e, layer, m_scratch.data());
  return true;
}

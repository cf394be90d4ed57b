/*
 * Floating-point clipping helpers: a saturating conversion to int32, the guard rectangle around a
 * picture, Liang-Barsky clipping of one segment, and Sutherland-Hodgman clipping of a polygon in
 * four passes, one for each rectangle edge. Both clippers work on doubles so that callers can
 * convert the results to integers without overflow, and both give nothing for non-finite input.
 */
#include "view/paint/PaintClip.h"

#include <cmath>

int32_t TruncToInt32(double v) {
  // Only NaN compares unequal to itself.
  if (!(v == v)) return 0;
  // The clamping comes before the cast because converting an out-of-range double to int32 is
  // undefined behaviour.
  if (v >= 2147483647.0) return INT32_MAX;
  if (v <= -2147483648.0) return INT32_MIN;
  return static_cast<int32_t>(v);
}

PaintRectF PaintGuardRect(int width, int height) {
  return {-kPaintGuard, -kPaintGuard, width + kPaintGuard, height + kPaintGuard};
}

bool ClipSegmentF(PaintPointF& a, PaintPointF& b, const PaintRectF& r) {
  if (!std::isfinite(a.x) || !std::isfinite(a.y) || !std::isfinite(b.x) || !std::isfinite(b.y)) return false;
  const double dx = b.x - a.x, dy = b.y - a.y;
  // Finite ends can still give an infinite difference when they lie near opposite ends of the
  // double range.
  if (!std::isfinite(dx) || !std::isfinite(dy)) return false;
  double t0 = 0, t1 = 1;
  int e0 = -1, e1 = -1;  // the edge that cut each end
  // Each edge: p * t <= q keeps the point inside.
  const double p[4] = {-dx, dx, -dy, dy};
  const double q[4] = {a.x - r.x1, r.x2 - a.x, a.y - r.y1, r.y2 - a.y};
  for (int i = 0; i < 4; ++i) {
    // A segment parallel to this edge is either wholly outside it or not limited by it.
    if (p[i] == 0) {
      if (q[i] < 0) return false;
      continue;
    }
    const double t = q[i] / p[i];
    // A negative p means the segment enters across this edge, which raises t0; a positive p means
    // it leaves, which lowers t1. The segment is rejected once t0 passes t1.
    if (p[i] < 0) {
      if (t > t1) return false;
      if (t > t0) t0 = t, e0 = i;
    } else {
      if (t < t0) return false;
      if (t < t1) t1 = t, e1 = i;
    }
  }
  // A cut end lies exactly on its edge; the other coordinate is interpolated
  // from the nearer end point.
  const double edge[4] = {r.x1, r.x2, r.y1, r.y2};
  auto cut = [&](double t, int e) {
    // Example: a (-10, 5), b (10, 5), x from 0 to 100 gives t0 0.5 at edge 0. Starting from b
    // gives x 0, which is then snapped exactly to the edge.
    PaintPointF c = t < 0.5 ? PaintPointF{a.x + t * dx, a.y + t * dy} : PaintPointF{b.x - (1 - t) * dx, b.y - (1 - t) * dy};
    if (e < 2) c.x = edge[e];
    else c.y = edge[e];
    return c;
  };
  const PaintPointF na = e0 >= 0 ? cut(t0, e0) : a;
  const PaintPointF nb = e1 >= 0 ? cut(t1, e1) : b;
  a = na;
  b = nb;
  return true;
}

namespace {

// One Sutherland-Hodgman pass against the half plane where inside(p) holds.
template <class Inside, class Cross>
void ClipPass(const std::vector<PaintPointF>& in, std::vector<PaintPointF>& out, Inside inside, Cross cross) {
  out.clear();
  const size_t n = in.size();
  for (size_t i = 0; i < n; ++i) {
    // The previous vertex wraps around to the last one, so the closing edge is clipped too.
    const PaintPointF& s = in[(i + n - 1) % n];
    const PaintPointF& e = in[i];
    const bool si = inside(s), ei = inside(e);
    if (ei) {
      if (!si) out.push_back(cross(s, e));
      out.push_back(e);
    } else if (si) {
      out.push_back(cross(s, e));
    }
  }
}

PaintPointF AtX(const PaintPointF& s, const PaintPointF& e, double x) {
  // This is only called when s and e lie on opposite sides of x, so e.x differs from s.x and the
  // division is defined.
  const double t = (x - s.x) / (e.x - s.x);
  return {x, s.y + t * (e.y - s.y)};
}
PaintPointF AtY(const PaintPointF& s, const PaintPointF& e, double y) {
  const double t = (y - s.y) / (e.y - s.y);
  return {s.x + t * (e.x - s.x), y};
}

}  // namespace

void ClipPolygonF(const PaintPointF* in, int count, const PaintRectF& r, std::vector<PaintPointF>& out) {
  out.clear();
  if (!in || count <= 0) return;
  std::vector<PaintPointF> a;
  a.reserve(static_cast<size_t>(count) + 8);
  for (int i = 0; i < count; ++i) {
    // One non-finite vertex leaves the output empty.
    if (!std::isfinite(in[i].x) || !std::isfinite(in[i].y)) return;  // no sensible shape
    a.push_back(in[i]);
  }
  std::vector<PaintPointF> b;
  b.reserve(a.size() + 8);
  // The passes alternate between the two buffers, and the last pass writes into out.
  ClipPass(a, b, [&](const PaintPointF& p) { return p.x >= r.x1; },
           [&](const PaintPointF& s, const PaintPointF& e) { return AtX(s, e, r.x1); });
  ClipPass(b, a, [&](const PaintPointF& p) { return p.x <= r.x2; },
           [&](const PaintPointF& s, const PaintPointF& e) { return AtX(s, e, r.x2); });
  ClipPass(a, b, [&](const PaintPointF& p) { return p.y >= r.y1; },
           [&](const PaintPointF& s, const PaintPointF& e) { return AtY(s, e, r.y1); });
  ClipPass(b, out, [&](const PaintPointF& p) { return p.y <= r.y2; },
           [&](const PaintPointF& s, const PaintPointF& e) { return AtY(s, e, r.y2); });
}

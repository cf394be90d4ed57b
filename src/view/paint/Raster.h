// Rasterisation in integer arithmetic: Bresenham lines clipped exactly (the
// pixels inside the clip box are the ones the whole line would set) and a
// scanline polygon filler on fixed-point vertices. Pixel (i, j) is the
// sample point (i, j); a fill covers the samples with left <= x < right and
// top <= y < bottom, so shapes that share an edge neither overlap nor leave
// a gap.
#pragma once
#include <cstdint>
#include <vector>

#include "view/paint/PaintTypes.h"

// Half-open pixel box [left, right) x [top, bottom).
struct ClipBox {
  int left = 0, top = 0, right = 0, bottom = 0;
  bool Empty() const { return left >= right || top >= bottom; }
};

// The visible run of a line: count pixels starting at (x, y), the first being
// pixel number `first` of the whole line (0 = its start point).
struct LineWalk {
  int64_t first = 0;
  int64_t count = 0;
  int x = 0, y = 0;
  bool xMajor = true;
  int majorStep = 1;  // +-1 along the major axis
  int minorStep = 1;  // +-1 along the minor axis (0 for axis-parallel lines)
  int64_t err = 0;    // Bresenham error: minor step when err >= limit after += inc
  int64_t inc = 0;
  int64_t limit = 0;
};

// Bresenham line from (x0, y0) to (x1, y1), the end pixel included or not,
// clipped to the box. Exact for any int32 end points. False when no pixel is
// visible.
bool ComputeLineWalk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool includeLast, const ClipBox& clip,
                     LineWalk* walk);

// Number of pixels of the whole line (major-axis steps, plus one with the end).
int64_t LinePixelCount(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool includeLast);

// A point in fixed point: the value times 2^shift, the shift being given
// with the operation.
struct FixPoint {
  int64_t x = 0, y = 0;
};

// A line between points with fractions, in fixed point: the pixel on each
// major-axis column (or row) is the nearest to the line there. Columns run
// from the start point's up to the end point's, that one left out. The walk
// is clipped on the major axis only: the caller tests the minor coordinate.
// |coordinates| < 2^38, shift <= 16.
bool ComputeLineWalkFix(const FixPoint& a, const FixPoint& b, int shift, const ClipBox& clip, LineWalk* walk);

// Scanline polygon filler. Add the edges of any number of closed contours,
// then Fill calls span(y, x0, x1) for every covered run [x0, x1) of row y,
// top to bottom, clipped to the box given to Begin. Buffers are kept between
// polygons, so filling allocates only while a polygon is larger than any
// before.
class ScanFiller {
 public:
  // Vertices are fixed point with the given shift: 0 for integer pixels.
  void Begin(const ClipBox& clip, int shift = 0);
  // Edge from a to b; |coordinates| << (16 - shift) must stay below 2^47.
  void AddEdge(const FixPoint& a, const FixPoint& b);
  void AddContour(const FixPoint* points, int count);
  bool HasEdges() const { return !m_edges.empty(); }

  template <class Span>
  void Fill(FillRule rule, Span span);

 private:
  struct Edge {
    int32_t j0, j1;  // rows [j0, j1)
    int32_t wind;
    int64_t q;   // ceil of x on the current row
    int64_t r;   // q * d - exact numerator, in [0, d)
    int64_t d;   // denominator (dy << shift)
    int64_t sq;  // per-row step: dx << shift = sq * d + sr
    int64_t sr;
  };
  void SortEdges();

  ClipBox m_clip;
  int m_shift = 0;
  std::vector<Edge> m_edges;
  std::vector<int> m_active;
};

template <class Span>
void ScanFiller::Fill(FillRule rule, Span span) {
  if (m_edges.empty()) return;
  SortEdges();
  m_active.clear();
  const size_t n = m_edges.size();
  size_t next = 0;
  int32_t j = m_edges[0].j0;
  while (true) {
    // Drop the edges that ended above this row, take in the ones that start.
    size_t keep = 0;
    for (size_t k = 0; k < m_active.size(); ++k) {
      if (m_edges[m_active[k]].j1 > j) m_active[keep++] = m_active[k];
    }
    m_active.resize(keep);
    if (m_active.empty()) {
      if (next >= n) break;
      if (m_edges[next].j0 > j) j = m_edges[next].j0;
    }
    while (next < n && m_edges[next].j0 == j) m_active.push_back(static_cast<int>(next++));
    // Insertion sort by x: the order changes little from row to row.
    for (size_t k = 1; k < m_active.size(); ++k) {
      const int e = m_active[k];
      const int64_t q = m_edges[e].q;
      size_t m = k;
      while (m > 0 && m_edges[m_active[m - 1]].q > q) {
        m_active[m] = m_active[m - 1];
        --m;
      }
      m_active[m] = e;
    }
    const int64_t left = m_clip.left, right = m_clip.right;
    auto emit = [&](int64_t a, int64_t b) {
      if (a < left) a = left;
      if (b > right) b = right;
      if (a < b) span(j, static_cast<int>(a), static_cast<int>(b));
    };
    if (rule == FillRule::EvenOdd) {
      for (size_t k = 0; k + 1 < m_active.size(); k += 2) emit(m_edges[m_active[k]].q, m_edges[m_active[k + 1]].q);
    } else {
      int wind = 0;
      int64_t start = 0;
      for (size_t k = 0; k < m_active.size(); ++k) {
        const Edge& e = m_edges[m_active[k]];
        const int before = wind;
        wind += e.wind;
        if (before == 0 && wind != 0) start = e.q;
        else if (before != 0 && wind == 0) emit(start, e.q);
      }
    }
    for (int idx : m_active) {
      Edge& e = m_edges[idx];
      e.r -= e.sr;
      if (e.r < 0) {
        e.r += e.d;
        e.q += e.sq + 1;
      } else {
        e.q += e.sq;
      }
    }
    ++j;
  }
}

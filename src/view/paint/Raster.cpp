/*
 * Computes clipped Bresenham walks for integer and fixed-point lines, and builds the edge table
 * for the scanline filler. ComputeLineWalk solves the minor-step formula for the range of step
 * indices whose pixels fall inside the box, using 128-bit arithmetic, and then seeds the error
 * term so stepping from there reproduces the unclipped line. ScanFiller keeps each edge's x on the
 * current row as a ceiling quotient q with remainder r, so Fill can advance row by row without
 * drift. Begin must come before AddEdge, which reads the clip and shift that Begin stores.
 */
#include "view/paint/Raster.h"

#include <algorithm>

namespace {

using i128 = __int128;

// C++ division truncates, so a negative inexact quotient is lowered by one; FloorDiv(-7, 2) = -4.
i128 FloorDiv(i128 a, i128 b) {  // b > 0
  i128 q = a / b;
  if ((a % b) != 0 && a < 0) --q;
  return q;
}
i128 CeilDiv(i128 a, i128 b) {  // b > 0
  // CeilDiv(7, 2) = -FloorDiv(-7, 2) = 4.
  return -FloorDiv(-a, b);
}

// For negative a, truncation already rounds up, so q * b >= a and q stays as it is; CeilDiv64(-7,
// 2) = -3.
int64_t CeilDiv64(int64_t a, int64_t b) {  // b > 0, no overflow
  int64_t q = a / b;
  if (q * b < a) ++q;
  return q;
}

}  // namespace

int64_t LinePixelCount(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool includeLast) {
  const int64_t adx = std::abs(int64_t{x1} - x0), ady = std::abs(int64_t{y1} - y0);
  // For example, (0,0) to (5,2) gives 5 pixels, or 6 with the end.
  return std::max(adx, ady) + (includeLast ? 1 : 0);
}

bool ComputeLineWalk(int32_t x0, int32_t y0, int32_t x1, int32_t y1, bool includeLast, const ClipBox& clip,
                     LineWalk* walk) {
  if (clip.Empty()) return false;
  const int64_t dx = int64_t{x1} - x0, dy = int64_t{y1} - y0;
  const int64_t adx = dx < 0 ? -dx : dx, ady = dy < 0 ? -dy : dy;
  // Ties go to x, so a 45-degree line is x-major.
  const bool xMajor = adx >= ady;
  // Both ends inside the box, as most lines are: the walk starts at the start.
  if (x0 >= clip.left && x0 < clip.right && y0 >= clip.top && y0 < clip.bottom && x1 >= clip.left &&
      x1 < clip.right && y1 >= clip.top && y1 < clip.bottom) {
    const int64_t aM = xMajor ? adx : ady, am = xMajor ? ady : adx;
    const int64_t count = includeLast ? aM + 1 : aM;
    // A zero-length line without its end draws nothing.
    if (count <= 0) return false;
    walk->first = 0;
    walk->count = count;
    walk->x = x0;
    walk->y = y0;
    walk->xMajor = xMajor;
    walk->majorStep = (xMajor ? dx : dy) < 0 ? -1 : 1;
    const int64_t dm = xMajor ? dy : dx;
    walk->minorStep = dm < 0 ? -1 : (dm > 0 ? 1 : 0);
    walk->inc = 2 * am;
    // For example, (0,0) to (4,1) gives aM 4, inc 2, limit 8 and err 3; the error runs 5, 7, 9, so
    // the minor step falls on step 3 and the pixels are (0,0) (1,0) (2,0) (3,1) (4,1), with the
    // tie at step 2 staying at y 0.
    walk->limit = 2 * aM;
    walk->err = aM - 1;  // k(0) = 0 for aM >= 1; a lone point never steps
    return true;
  }
  // Work in (major, minor) coordinates.
  const int64_t M0 = xMajor ? x0 : y0, m0 = xMajor ? y0 : x0;
  const int64_t aM = xMajor ? adx : ady, am = xMajor ? ady : adx;
  const int64_t dM = xMajor ? dx : dy, dm = xMajor ? dy : dx;
  const int sM = dM < 0 ? -1 : 1, sm = dm < 0 ? -1 : (dm > 0 ? 1 : 0);
  const int64_t Lm = xMajor ? clip.left : clip.top, Rm = xMajor ? clip.right : clip.bottom;
  const int64_t Ln = xMajor ? clip.top : clip.left, Rn = xMajor ? clip.bottom : clip.right;

  // Products such as 2 aM kmin can exceed 64 bits for int32 ends and clip sides.
  i128 lo = 0, hi = includeLast ? aM : aM - 1;
  if (hi < lo) return false;
  // Major axis inside [Lm, Rm).
  if (sM > 0) {
    lo = std::max<i128>(lo, Lm - M0);
    hi = std::min<i128>(hi, Rm - 1 - M0);
  } else {
    lo = std::max<i128>(lo, M0 - (Rm - 1));
    hi = std::min<i128>(hi, M0 - Lm);
  }
  if (lo > hi) return false;
  // Minor axis inside [Ln, Rn). The minor step count at major step i is
  // k(i) = floor((2 i am + aM - 1) / (2 aM)): the nearest pixel, a tie going
  // to the one nearer the start, as the classic Bresenham loop does.
  if (am == 0) {
    if (m0 < Ln || m0 >= Rn) return false;
  } else {
    i128 kmin, kmax;
    if (sm > 0) {
      kmin = Ln - m0;
      kmax = Rn - 1 - m0;
    } else {
      kmin = m0 - (Rn - 1);
      kmax = m0 - Ln;
    }
    // k(i) is never negative, so the box lies wholly behind the start on the minor axis.
    if (kmax < 0) return false;
    const i128 twoM = i128{2} * aM, twom = i128{2} * am;
    // The smallest i with k(i) >= kmin comes from 2 i am + aM - 1 >= 2 aM kmin; the upper bound is
    // one less than the smallest i with k(i) >= kmax + 1.
    lo = std::max<i128>(lo, CeilDiv(twoM * kmin - aM + 1, twom));
    hi = std::min<i128>(hi, CeilDiv(twoM * (kmax + 1) - aM + 1, twom) - 1);
    if (lo > hi) return false;
  }
  const i128 twoM = i128{2} * aM;
  // The remainder of n0 mod 2 aM is the error the unclipped loop would hold after lo steps, so the
  // walk resumes exactly mid-line.
  const i128 n0 = i128{2} * lo * am + aM - 1;
  // aM == 0 is a single point, which never steps.
  const i128 k0 = aM == 0 ? 0 : FloorDiv(n0, twoM);
  walk->first = static_cast<int64_t>(lo);
  walk->count = static_cast<int64_t>(hi - lo + 1);
  walk->xMajor = xMajor;
  walk->majorStep = sM;
  walk->minorStep = sm;
  walk->inc = 2 * am;
  walk->limit = 2 * aM;
  walk->err = static_cast<int64_t>(n0 - twoM * k0);
  const int64_t M = M0 + sM * static_cast<int64_t>(lo);
  const int64_t m = m0 + sm * static_cast<int64_t>(k0);
  walk->x = static_cast<int>(xMajor ? M : m);
  walk->y = static_cast<int>(xMajor ? m : M);
  return true;
}

bool ComputeLineWalkFix(const FixPoint& a, const FixPoint& b, int shift, const ClipBox& clip, LineWalk* walk) {
  if (clip.Empty()) return false;
  const int64_t S = int64_t{1} << shift;
  const int64_t dx = b.x - a.x, dy = b.y - a.y;
  // A zero-length segment has no major axis and draws nothing.
  if (dx == 0 && dy == 0) return false;
  const bool xMajor = (dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy);
  const int64_t MA = xMajor ? a.x : a.y, MB = xMajor ? b.x : b.y, mA = xMajor ? a.y : a.x;
  const int64_t dM = xMajor ? dx : dy, dm = xMajor ? dy : dx;
  const int sM = dM < 0 ? -1 : 1;
  const int64_t Lm = xMajor ? clip.left : clip.top, Rm = xMajor ? clip.right : clip.bottom;
  int64_t first, last;
  if (sM > 0) {
    // Columns M with MA <= M S < MB are taken. For example, with S 16, MA 20 and MB 52, this gives
    // columns 2 and 3.
    first = std::max<int64_t>(static_cast<int64_t>(CeilDiv(MA, S)), Lm);
    last = std::min<int64_t>(static_cast<int64_t>(CeilDiv(MB, S)) - 1, Rm - 1);
    if (first > last) return false;
  } else {
    // Going down, columns with MB < M S <= MA are taken: with S 16, MA 52 and MB 20, this gives
    // columns 3 and 2.
    first = std::min<int64_t>(static_cast<int64_t>(FloorDiv(MA, S)), Rm - 1);
    last = std::max<int64_t>(static_cast<int64_t>(FloorDiv(MB, S)) + 1, Lm);
    if (first < last) return false;
  }
  // The minor pixel at major M is p = floor(m(M) / S + 1/2), m(M) the line's
  // minor coordinate there: p = floor((2 num + den) / (2 den)) with
  // num = sM (mA dM + (M S - MA) dm) and den = S |dM|. Each major step adds
  // 2 S dm to the numerator, at most one minor step.
  const i128 den = i128{S} * (dM < 0 ? -dM : dM);
  const i128 num = sM * (i128{mA} * dM + (i128{first} * S - MA) * dm);
  const i128 n = 2 * num + den, d = 2 * den;
  const i128 q = FloorDiv(n, d);
  const int64_t rem = static_cast<int64_t>(n - q * d);
  walk->first = 0;
  walk->count = (sM > 0 ? last - first : first - last) + 1;
  walk->xMajor = xMajor;
  walk->majorStep = sM;
  // When dm is 0, inc is 0, so the walk never steps on the minor axis.
  walk->minorStep = dm < 0 ? -1 : 1;
  walk->limit = static_cast<int64_t>(d);
  walk->inc = 2 * S * (dm < 0 ? -dm : dm);
  // When the minor coordinate falls, the remainder is mirrored so that err still climbs toward
  // limit; a step then happens when the floor would drop.
  walk->err = dm < 0 ? walk->limit - 1 - rem : rem;
  walk->x = static_cast<int>(xMajor ? first : static_cast<int64_t>(q));
  walk->y = static_cast<int>(xMajor ? static_cast<int64_t>(q) : first);
  return true;
}

// Clears the edges; AddEdge depends on the clip and shift set here.
void ScanFiller::Begin(const ClipBox& clip, int shift) {
  m_clip = clip;
  m_shift = shift;
  m_edges.clear();
}

void ScanFiller::AddEdge(const FixPoint& a, const FixPoint& b) {
  // A horizontal edge changes no row's winding, and an empty clip fills nothing.
  if (a.y == b.y || m_clip.Empty()) return;
  const bool down = a.y < b.y;
  const FixPoint& u = down ? a : b;
  const FixPoint& l = down ? b : a;
  const int64_t one = int64_t{1} << m_shift;
  // The rows taken are those j with u.y <= j one < l.y, so a shared vertex counts for only one of
  // its edges. For example, with shift 0, an edge from y 2 to y 5 covers rows 2, 3 and 4.
  const int64_t j0 = std::max<int64_t>(CeilDiv64(u.y, one), m_clip.top);
  const int64_t j1 = std::min<int64_t>(CeilDiv64(l.y, one), m_clip.bottom);
  if (j0 >= j1) return;
  const int64_t dx = l.x - u.x, dy = l.y - u.y;
  const int64_t d = dy * one;
  const int64_t step = dx * one;
  Edge e;
  e.j0 = static_cast<int32_t>(j0);
  e.j1 = static_cast<int32_t>(j1);
  // The non-zero rule sums these values: +1 for downward edges and -1 for upward ones.
  e.wind = down ? 1 : -1;
  e.d = d;
  constexpr int64_t kSmall = int64_t{1} << 30;
  const int64_t J = j0 * one;
  if (u.x > -kSmall && u.x < kSmall && l.x > -kSmall && l.x < kSmall && u.y > -kSmall && l.y < kSmall &&
      J > -kSmall && J < kSmall) {
    // Everything within 2^30: the products fit in 64 bits.
    const int64_t num = u.x * dy + (J - u.y) * dx;
    // x in pixels at row j0 is num / d, and q is its ceiling, the first sample at or right of the
    // edge. For example, with shift 0, the edge (0,0) to (3,2) gives d 2, q 0, sq 1 and sr 1;
    // after one row r becomes -1, then 1, and q becomes 2, which is ceil(1.5).
    const int64_t q = CeilDiv64(num, d);
    int64_t sq = step / d;
    if (sq * d > step) --sq;  // floor
    e.q = q;
    e.r = q * d - num;
    e.sq = sq;
  } else {
    const i128 num = i128{u.x} * dy + (i128{J} - u.y) * dx;
    const i128 q = CeilDiv(num, d);
    e.q = static_cast<int64_t>(q);
    e.r = static_cast<int64_t>(q * d - num);
    e.sq = static_cast<int64_t>(FloorDiv(step, d));
  }
  // sr lies in [0, d) because sq is the floor of step / d.
  e.sr = step - e.sq * d;
  m_edges.push_back(e);
}

void ScanFiller::AddContour(const FixPoint* points, int count) {
  if (!points || count < 2) return;
  // The last point joins back to the first, closing the contour.
  for (int i = 0; i < count; ++i) AddEdge(points[i], points[i + 1 < count ? i + 1 : 0]);
}

void ScanFiller::SortEdges() {
  // Sorting by first row lets Fill bring edges in as it reaches their start rows.
  std::sort(m_edges.begin(), m_edges.end(), [](const Edge& a, const Edge& b) { return a.j0 < b.j0; });
}

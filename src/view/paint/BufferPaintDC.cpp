/*
 * Paints into a PixelBuffer of 32-bit pixels, reducing every raster operation to a pair (a, x)
 * applied as p = (p & a) ^ x. Setters record the pen, brush, rop and background and mark the
 * derived ops dirty; drawing calls run UpdatePen or UpdateBrush before touching pixels. Pens one
 * pixel wide are drawn by integer or fixed-point line walks, using a per-pixel dash mask whose
 * phase carries from call to call. Wider pens are cut into convex pieces by StrokeBuilder and
 * painted by one non-zero scan fill. Fills use a rectangle fast path or the scan filler with a
 * solid op or a 16-row pattern table. Text goes to a glyph atlas, the base painter, or a list for
 * TakeRecordedTexts.
 */
#include "view/paint/BufferPaintDC.h"

#include <algorithm>
#include <cmath>

#include "layers/core/PatternRows.h"
#include "view/paint/PaintClip.h"

namespace {

// The 24 colour bits; MakeOp and SetPixel mask colours to them.
constexpr uint32_t kAll = 0xFFFFFF;
// Beyond this a pen is wider than any picture; the stroke code keeps its
// fixed-point coordinates in range with it.
constexpr int kMaxPenWidth = 1 << 22;
// Longest miter, in half pen widths, before a join is bevelled.
constexpr double kMiterLimit = 10.0;

// Dash runs (on, off, ...) in pen widths, as the toolkit draws its styles.
const std::vector<int>& DashRuns(PenStyle style) {
  // Static, so the returned references stay valid; styles without runs, Solid among them, get the
  // empty list.
  static const std::vector<int> none, dot{1, 3}, shortDash{9, 6}, longDash{19, 9}, dotDash{9, 6, 3, 3};
  switch (style) {
    case PenStyle::Dot: return dot;
    case PenStyle::ShortDash: return shortDash;
    case PenStyle::LongDash: return longDash;
    case PenStyle::DotDash: return dotDash;
    default: return none;
  }
}

// A width of 0 or less draws as one pixel.
int PenPixels(const PaintPen& pen) { return std::clamp(pen.width, 1, kMaxPenWidth); }

// Fast paths of (p & a) ^ x. a = 0 is a plain fill; x = 0 with a = kAll leaves the span untouched;
// a = kAll alone is a pure XOR.
inline void ApplySpan(uint32_t* p, int n, uint32_t a, uint32_t x) {
  if (a == 0) {
    std::fill_n(p, n, x);
  } else if (x == 0) {
    if (a != kAll)
      for (int i = 0; i < n; ++i) p[i] &= a;
  } else if (a == kAll) {
    for (int i = 0; i < n; ++i) p[i] ^= x;
  } else {
    for (int i = 0; i < n; ++i) p[i] = (p[i] & a) ^ x;
  }
}

PaintPointF Sub(PaintPointF a, PaintPointF b) { return {a.x - b.x, a.y - b.y}; }
PaintPointF Add(PaintPointF a, PaintPointF b) { return {a.x + b.x, a.y + b.y}; }
PaintPointF Mul(PaintPointF a, double s) { return {a.x * s, a.y * s}; }
bool Inside(const PaintPointF& p, const PaintRectF& r) {
  return p.x >= r.x1 && p.x <= r.x2 && p.y >= r.y1 && p.y <= r.y2;
}

// Collects the convex pieces of a wide stroke as fixed-point contours, all
// turning the same way, so that a non-zero fill paints their union once.
class StrokeBuilder {
 public:
  StrokeBuilder(ScanFiller& filler, double halfWidth, int shift) : m_filler(filler), m_hw(halfWidth), m_shift(shift) {}

  // Scales by 2^shift into fixed point (shift 8 turns 1.5 into 384). It then sums twice the signed
  // area in 128 bits, since a product of two 64-bit coordinates can exceed 64 bits. Zero-area
  // contours are dropped and negative ones reversed, so every piece winds the same way.
  void Contour(const PaintPointF* p, int n) {
    m_fix.resize(static_cast<size_t>(n));
    __int128 area = 0;
    for (int i = 0; i < n; ++i) m_fix[i] = {std::llround(std::ldexp(p[i].x, m_shift)), std::llround(std::ldexp(p[i].y, m_shift))};
    for (int i = 0; i < n; ++i) {
      const FixPoint& a = m_fix[i];
      const FixPoint& b = m_fix[(i + 1) % n];
      area += static_cast<__int128>(a.x) * b.y - static_cast<__int128>(b.x) * a.y;
    }
    if (area == 0) return;
    if (area < 0) std::reverse(m_fix.begin(), m_fix.end());
    m_filler.AddContour(m_fix.data(), n);
  }

  void Disc(PaintPointF c) {
    // Wider pens get more vertices: a half width of 5 gives 18, within the range 8 to 96.
    const int n = std::clamp(static_cast<int>(m_hw * 2) + 8, 8, 96);
    m_pts.resize(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double t = 2 * M_PI * i / n;
      m_pts[i] = {c.x + m_hw * std::cos(t), c.y + m_hw * std::sin(t)};
    }
    Contour(m_pts.data(), n);
  }

  // Segment a-b (direction d, unit length) with its end caps where asked.
  void Segment(PaintPointF a, PaintPointF b, PaintPointF d, PenCap cap, bool capA, bool capB) {
    // n is the left normal of d scaled to the half width, so the quad runs from a ± n to b ± n.
    const PaintPointF n{-d.y * m_hw, d.x * m_hw};
    // Projecting caps lengthen the quad by a half width at each capped end; other caps add nothing
    // here.
    if (cap == PenCap::Projecting) {
      if (capA) a = Sub(a, Mul(d, m_hw));
      if (capB) b = Add(b, Mul(d, m_hw));
    }
    const PaintPointF q[4] = {Add(a, n), Add(b, n), Sub(b, n), Sub(a, n)};
    Contour(q, 4);
    if (cap == PenCap::Round) {
      if (capA) Disc(a);
      if (capB) Disc(b);
    }
  }

  // A lone point: a disc or a square as the cap says.
  void Dot(PaintPointF c, PenCap cap) {
    // A lone point with neither a round nor a projecting cap paints nothing.
    if (cap == PenCap::Round) {
      Disc(c);
    } else if (cap == PenCap::Projecting) {
      const PaintPointF q[4] = {{c.x - m_hw, c.y - m_hw}, {c.x + m_hw, c.y - m_hw}, {c.x + m_hw, c.y + m_hw},
                                {c.x - m_hw, c.y + m_hw}};
      Contour(q, 4);
    }
  }

  // Join at v between the directions d1 (in) and d2 (out).
  void Join(PaintPointF v, PaintPointF d1, PaintPointF d2, PenJoin join) {
    // The sign of cross gives the side of the turn; dot tells a reversal (dot < 0) apart from a
    // straight continuation.
    const double cross = d1.x * d2.y - d1.y * d2.x;
    const double dot = d1.x * d2.x + d1.y * d2.y;
    if (join == PenJoin::Round) {
      // A straight continuation leaves no gap, so it gets no disc.
      if (cross != 0 || dot < 0) Disc(v);
      return;
    }
    // Collinear directions, a full reversal included, get no miter or bevel piece.
    if (cross == 0) return;
    const double s = cross > 0 ? -1.0 : 1.0;  // the outer side of the turn
    const PaintPointF n1{-d1.y * s, d1.x * s}, n2{-d2.y * s, d2.x * s};
    const PaintPointF p1 = Add(v, Mul(n1, m_hw)), p2 = Add(v, Mul(n2, m_hw));
    // len = |n1 + n2| = 2cos(h), where h is half the angle between the normals, so 1 / cosHalf is
    // the miter length in half widths. A right angle gives len 1.414, cosHalf 0.707 and a tip
    // 1.414 half widths out; beyond kMiterLimit the join falls back to a bevel.
    if (join == PenJoin::Miter) {
      const PaintPointF m = Add(n1, n2);
      const double len = std::hypot(m.x, m.y);
      const double cosHalf = len / 2;
      if (cosHalf > 0 && 1 / cosHalf <= kMiterLimit) {
        // m / len is the unit bisector, and the tip lies hw / cosHalf along it.
        const PaintPointF tip = Add(v, Mul(m, m_hw / (len * cosHalf)));
        const PaintPointF q[4] = {v, p1, tip, p2};
        Contour(q, 4);
        return;
      }
    }
    // The bevel is the triangle between the vertex and the two outer corners.
    const PaintPointF t[3] = {v, p1, p2};
    Contour(t, 3);
  }

 private:
  ScanFiller& m_filler;
  double m_hw;
  int m_shift;
  std::vector<FixPoint> m_fix;
  std::vector<PaintPointF> m_pts;
};

}  // namespace

BufferPaintDC::BufferPaintDC(PixelBuffer& buffer) : m_buffer(buffer) {}

// Copy writes the colour; And keeps only the bits also set in the colour; Xor keeps every bit and
// flips those of the colour.
BufferPaintDC::PixelOp BufferPaintDC::MakeOp(PaintRop rop, PaintColour colour) {
  colour &= kAll;
  switch (rop) {
    case PaintRop::Copy: return {0, colour};
    case PaintRop::And: return {colour, 0};
    case PaintRop::Xor: return {kAll, colour};
  }
  return {};
}

void BufferPaintDC::SetPen(const PaintPen& pen) {
  // Every painter saves and restores the pen: the same pen again changes
  // nothing (the dash phase runs on).
  if (pen == m_pen) return;
  // A new pen starts its dash pattern afresh.
  m_dashPhase = 0;
  PaintDC::SetPen(pen);
  m_penDirty = true;
}
void BufferPaintDC::SetBrush(const PaintBrush& brush) {
  PaintDC::SetBrush(brush);
  m_brushDirty = true;
}
void BufferPaintDC::SetRop(PaintRop rop) {
  if (rop == m_rop) return;
  PaintDC::SetRop(rop);
  // Both ops are derived from the rop, so both need rebuilding.
  m_penDirty = m_brushDirty = true;
}
void BufferPaintDC::SetBackgroundMode(BackgroundMode mode) {
  if (mode == m_bkMode) return;
  PaintDC::SetBackgroundMode(mode);
  // Only pattern brushes use the background, through their background op.
  m_brushDirty = true;
}
void BufferPaintDC::SetBackgroundColour(PaintColour c) {
  PaintDC::SetBackgroundColour(c);
  m_brushDirty = true;
}

void BufferPaintDC::SetClipRect(int x, int y, int width, int height) {
  m_hasClip = true;
  // A negative width or height counts as 0 and gives an empty clip. The right and bottom edges are
  // summed in 64 bits and saturated at INT32_MAX.
  const int64_t r = int64_t{x} + std::max(width, 0), b = int64_t{y} + std::max(height, 0);
  m_clipRect = {x, y, static_cast<int>(std::min<int64_t>(r, INT32_MAX)), static_cast<int>(std::min<int64_t>(b, INT32_MAX))};
}
void BufferPaintDC::ResetClip() { m_hasClip = false; }

ClipBox BufferPaintDC::Clip() const {
  // The buffer bounds always apply; a clip can only narrow them, and the intersection may be
  // empty.
  ClipBox c{0, 0, m_buffer.Width(), m_buffer.Height()};
  if (m_hasClip) {
    c.left = std::max(c.left, m_clipRect.left);
    c.top = std::max(c.top, m_clipRect.top);
    c.right = std::min(c.right, m_clipRect.right);
    c.bottom = std::min(c.bottom, m_clipRect.bottom);
  }
  return c;
}

void BufferPaintDC::UpdatePen() {
  if (!m_penDirty) return;
  m_penDirty = false;
  m_penOp = MakeOp(m_rop, m_pen.colour);
  m_dashOn.clear();
  if (m_pen.style == PenStyle::Solid) return;
  const std::vector<int>& runs = DashRuns(m_pen.style);
  // Only one-pixel pens get a per-pixel mask; an empty mask means a solid line to ThinLine and
  // ThinLineF.
  if (runs.empty() || PenPixels(m_pen) > 1) return;  // wide dashes are cut by length
  // Each run becomes that many flags, set for even runs: Dot {1, 3} gives on, off, off, off, a
  // period of 4.
  for (size_t i = 0; i < runs.size(); ++i) m_dashOn.insert(m_dashOn.end(), static_cast<size_t>(runs[i]), i % 2 == 0);
}

void BufferPaintDC::UpdateBrush() {
  if (!m_brushDirty) return;
  m_brushDirty = false;
  m_brushPattern = false;
  if (m_brush.kind == BrushKind::Solid) {
    m_brushOp = MakeOp(m_rop, m_brush.colour);
  } else if (m_brush.kind == BrushKind::Pattern && m_brush.pattern >= 0 && m_brush.pattern < kPatternCount) {
    m_brushPattern = true;
    const PatternKey key{m_brush.pattern, m_brush.colour, m_rop, m_bkMode, m_bkColour};
    // The 32 x 16 tables depend only on these five values, so they are rebuilt only when one of
    // them changes.
    if (key == m_patternKey) return;
    m_patternKey = key;
    const PixelOp fg = MakeOp(m_rop, m_brush.colour);
    const PixelOp bg = m_bkMode == BackgroundMode::Opaque ? MakeOp(m_rop, m_bkColour) : PixelOp{};
    for (int y = 0; y < 16; ++y)
      for (int x = 0; x < 32; ++x) {
        // Set pattern bits take the background op, which is the default op unless the background
        // is opaque; clear bits take the brush colour's op.
        const PixelOp& o = PatternBit(m_brush.pattern, x, y) ? bg : fg;
        m_patternA[y][x] = o.a;
        m_patternX[y][x] = o.x;
      }
  } else {
    m_brushOp = PixelOp{};  // no brush, or a pattern that does not exist
  }
}

void BufferPaintDC::FillSpan(int y, int x0, int x1) {
  uint32_t* row = m_buffer.Row(y);
  if (!m_brushPattern) {
    ApplySpan(row + x0, x1 - x0, m_brushOp.a, m_brushOp.x);
    return;
  }
  // The pattern is anchored to the buffer: it uses row y & 15 and column offset start & 15.
  const uint32_t* a = m_patternA[y & 15];
  const uint32_t* x = m_patternX[y & 15];
  // Steps of 16 keep start & 15 fixed, and reading up to 16 entries from that offset reaches
  // column 30 at most, so the 32-wide table needs no wrap.
  for (int start = x0; start < x1; start += 16) {
    const int n = std::min(16, x1 - start);
    uint32_t* p = row + start;
    const uint32_t* pa = a + (start & 15);
    const uint32_t* px = x + (start & 15);
    for (int i = 0; i < n; ++i) p[i] = (p[i] & pa[i]) ^ px[i];
  }
}

void BufferPaintDC::FillRectClipped(const ClipBox& box) {
  for (int y = box.top; y < box.bottom; ++y) FillSpan(y, box.left, box.right);
}

void BufferPaintDC::ThinLine(int x0, int y0, int x1, int y1, bool includeLast) {
  // The full pixel count, clipped or not, is what advances the dash phase at the end.
  const int64_t total = LinePixelCount(x0, y0, x1, y1, includeLast);
  const int64_t period = static_cast<int64_t>(m_dashOn.size());
  // Exactly one coordinate is shared, so this is a horizontal or vertical line of more than one
  // pixel.
  if (period == 0 && (x0 == x1) != (y0 == y1)) {
    // Axis-parallel solid line: a run of one row or one column.
    if (m_penOp.Noop()) return;
    const ClipBox clip = Clip();
    const bool horizontal = y0 == y1;
    const int64_t a = horizontal ? x0 : y0, b = horizontal ? x1 : y1;
    // [lo, hi) covers the walked pixels. Going from 10 to 3 without the last pixel gives [4, 11):
    // the start pixel is included and the end pixel left out.
    int64_t lo = a < b ? a : (includeLast ? b : b + 1);
    int64_t hi = a < b ? (includeLast ? b + 1 : b) : a + 1;  // [lo, hi)
    const int fixed = horizontal ? y0 : x0;
    if (horizontal) {
      if (fixed < clip.top || fixed >= clip.bottom) return;
      lo = std::max<int64_t>(lo, clip.left);
      hi = std::min<int64_t>(hi, clip.right);
      if (lo < hi) ApplySpan(m_buffer.Row(fixed) + lo, static_cast<int>(hi - lo), m_penOp.a, m_penOp.x);
    } else {
      if (fixed < clip.left || fixed >= clip.right) return;
      lo = std::max<int64_t>(lo, clip.top);
      hi = std::min<int64_t>(hi, clip.bottom);
      for (int64_t y = lo; y < hi; ++y) {
        uint32_t& p = m_buffer.Row(static_cast<int>(y))[fixed];
        p = (p & m_penOp.a) ^ m_penOp.x;
      }
    }
    return;
  }
  LineWalk w;
  // The walk's first pixel, count and error terms drive the loops below; a false result paints
  // nothing.
  if (!m_penOp.Noop() && ComputeLineWalk(x0, y0, x1, y1, includeLast, Clip(), &w)) {
    uint32_t* base = m_buffer.Data();
    const int64_t stride = m_buffer.Width();
    // A flat 64-bit index, so y * stride cannot overflow; the major and minor steps become index
    // deltas.
    int64_t idx = int64_t{w.y} * stride + w.x;
    const int64_t majorD = w.xMajor ? w.majorStep : w.majorStep * stride;
    const int64_t minorD = w.xMajor ? w.minorStep * stride : w.minorStep;
    const uint32_t a = m_penOp.a, x = m_penOp.x;
    if (period == 0) {
      for (int64_t c = 0; c < w.count; ++c) {
        base[idx] = (base[idx] & a) ^ x;
        w.err += w.inc;
        if (w.err >= w.limit) {
          w.err -= w.limit;
          idx += minorD;
        }
        idx += majorD;
      }
    } else {
      // w.first offsets the phase from the line's own start, keeping the dashes where the whole
      // line would put them.
      int64_t phase = (m_dashPhase + w.first % period) % period;
      for (int64_t c = 0; c < w.count; ++c) {
        if (m_dashOn[phase]) base[idx] = (base[idx] & a) ^ x;
        if (++phase == period) phase = 0;
        w.err += w.inc;
        if (w.err >= w.limit) {
          w.err -= w.limit;
          idx += minorD;
        }
        idx += majorD;
      }
    }
  }
  // Advanced by the whole line, so the next connected line continues the pattern.
  if (period) m_dashPhase = (m_dashPhase + total % period) % period;
}

void BufferPaintDC::ThinLineF(PaintPointF a, PaintPointF b) {
  // Fixed point with 16 bits of fraction after clipping to the box grown by a
  // pixel, so the cut ends lie on the true line.
  constexpr int kShift = 16;
  const int64_t period = static_cast<int64_t>(m_dashOn.size());
  const bool xMajor = std::fabs(b.x - a.x) >= std::fabs(b.y - a.y);
  // The major-axis pixels are the integer positions from ceil(start) on; their count sets the
  // phase advance even when the line is clipped.
  const double startMajor = std::ceil(xMajor ? a.x : a.y);
  const double pixels = std::fabs(std::ceil(xMajor ? b.x : b.y) - startMajor);
  const ClipBox clip = Clip();
  PaintPointF ca = a, cb = b;
  const PaintRectF box{clip.left - 1.0, clip.top - 1.0, clip.right + 1.0, clip.bottom + 1.0};
  LineWalk w;
  if (!m_penOp.Noop() && !clip.Empty() && ClipSegmentF(ca, cb, box)) {
    const FixPoint fa{std::llround(std::ldexp(ca.x, kShift)), std::llround(std::ldexp(ca.y, kShift))};
    const FixPoint fb{std::llround(std::ldexp(cb.x, kShift)), std::llround(std::ldexp(cb.y, kShift))};
    if (ComputeLineWalkFix(fa, fb, kShift, clip, &w)) {
      int x = w.x, y = w.y;
      int& major = w.xMajor ? x : y;
      int& minor = w.xMajor ? y : x;
      // Only the minor coordinate is tested per pixel; the start and count come from
      // ComputeLineWalkFix with the clip.
      const int lo = w.xMajor ? clip.top : clip.left, hi = w.xMajor ? clip.bottom : clip.right;
      int64_t phase = 0;
      // Offsets the phase by the pixels between the unclipped start and the walk's first pixel.
      if (period) phase = (m_dashPhase + static_cast<int64_t>(std::fmod(std::fabs(major - startMajor), period))) % period;
      for (int64_t c = 0; c < w.count; ++c) {
        if (minor >= lo && minor < hi && (!period || m_dashOn[phase])) {
          uint32_t& p = m_buffer.At(x, y);
          p = (p & m_penOp.a) ^ m_penOp.x;
        }
        if (period && ++phase == period) phase = 0;
        w.err += w.inc;
        if (w.err >= w.limit) {
          w.err -= w.limit;
          minor += w.minorStep;
        }
        major += w.majorStep;
      }
    }
  }
  if (period) m_dashPhase = (m_dashPhase + static_cast<int64_t>(std::fmod(pixels, period))) % period;
}

void BufferPaintDC::StrokePath(const PaintPoint* points, int count, bool closed) {
  m_scratchF.resize(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) m_scratchF[i] = {double(points[i].x), double(points[i].y)};
  StrokePathF(m_scratchF.data(), count, closed);
}

void BufferPaintDC::StrokePathF(const PaintPointF* points, int count, bool closed) {
  auto same = [](const PaintPointF& a, const PaintPointF& b) { return a.x == b.x && a.y == b.y; };
  m_stroke.clear();
  for (int i = 0; i < count; ++i) {
    // One non-finite point drops the whole stroke. Consecutive duplicates are dropped so that no
    // segment has zero length.
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
    if (m_stroke.empty() || !same(points[i], m_stroke.back())) m_stroke.push_back(points[i]);
  }
  // An explicit closing point would add a zero-length segment back to the start.
  if (closed && m_stroke.size() > 1 && same(m_stroke.back(), m_stroke.front())) m_stroke.pop_back();
  if (m_stroke.empty()) return;
  const ClipBox clip = Clip();
  if (clip.Empty() || m_penOp.Noop()) return;
  constexpr int kShift = 8;
  const double hw = PenPixels(m_pen) * 0.5;
  // The guard reaches hw + 2 beyond the clip, so cutting segments at it cannot remove any piece
  // that touches the clip.
  const PaintRectF guard{clip.left - hw - 2, clip.top - hw - 2, clip.right + hw + 2, clip.bottom + hw + 2};
  m_filler.Begin(clip, kShift);
  StrokeBuilder sb(m_filler, hw, kShift);
  const int m = static_cast<int>(m_stroke.size());
  if (m == 1) {
    if (Inside(m_stroke[0], guard)) sb.Dot(m_stroke[0], m_pen.cap);
  } else {
    const int segments = closed ? m : m - 1;
    const std::vector<int>& runs = DashRuns(m_pen.style);
    double runLen[8] = {};
    double period = 0;
    // Run lengths in pixels are runs times the pen width: a 4-pixel ShortDash gives 36 on and 24
    // off, a period of 60. Styles without runs leave the period at 0, a solid stroke.
    for (size_t i = 0; i < runs.size() && i < 8; ++i) period += runLen[i] = runs[i] * 2 * hw;
    double phase = 0;  // length into the dash period at the segment's start
    for (int s = 0; s < segments; ++s) {
      const PaintPointF a = m_stroke[s], b = m_stroke[(s + 1) % m];
      const PaintPointF v = Sub(b, a);
      const double len = std::hypot(v.x, v.y);
      // A length that overflows to infinity gives no direction, so that segment is skipped.
      if (!std::isfinite(len)) continue;
      const PaintPointF d{v.x / len, v.y / len};
      PaintPointF ca = a, cb = b;
      const bool visible = ClipSegmentF(ca, cb, guard);
      if (period == 0) {
        if (visible) {
          // Caps go only on the true ends of an open path, and not where the guard cut the end
          // off.
          const bool capA = !closed && s == 0 && same(ca, a);
          const bool capB = !closed && s == segments - 1 && same(cb, b);
          sb.Segment(ca, cb, d, m_pen.cap, capA, capB);
        }
      } else if (visible) {
        // Dashes that fall inside the guard, each with its own caps, walked
        // from the cut start so that the numbers stay small.
        const double t0 = (ca.x - a.x) * d.x + (ca.y - a.y) * d.y;
        const double length = std::hypot(cb.x - ca.x, cb.y - ca.y);
        // The position within the period at the cut start; with phase + t0 = 70 it is 10, inside
        // the first 36-pixel dash.
        double pos = std::fmod(phase + t0, period);
        size_t run = 0;
        while (run < runs.size() && pos >= runLen[run]) pos -= runLen[run++];
        // Rounding can leave pos beyond every run; the walk then restarts at the first run.
        if (run == runs.size()) run = 0, pos = 0;
        for (double u = 0; u < length;) {
          const double end = std::min(length, u + runLen[run] - pos);
          // Even runs are dashes, and each gets caps at both ends because dashes are separate
          // pieces.
          if (run % 2 == 0) sb.Segment(Add(ca, Mul(d, u)), Add(ca, Mul(d, end)), d, m_pen.cap, true, true);
          u = end;
          pos = 0;
          if (++run == runs.size()) run = 0;
        }
      }
      // The phase advances by the full segment length, clipped or not, so dashes continue across
      // corners.
      if (period > 0) phase = std::fmod(phase + len, period);
    }
    // Only solid strokes get joins.
    if (period == 0) {
      // Open paths join their interior vertices; closed paths join every vertex.
      const int first = closed ? 0 : 1, last = closed ? m : m - 1;
      for (int i = first; i < last; ++i) {
        const PaintPointF v = m_stroke[i];
        if (!Inside(v, guard)) continue;
        const PaintPointF p = m_stroke[(i + m - 1) % m], n = m_stroke[(i + 1) % m];
        const PaintPointF d1 = Sub(v, p), d2 = Sub(n, v);
        const double l1 = std::hypot(d1.x, d1.y), l2 = std::hypot(d2.x, d2.y);
        sb.Join(v, {d1.x / l1, d1.y / l1}, {d2.x / l2, d2.y / l2}, m_pen.join);
      }
    }
  }
  const uint32_t a = m_penOp.a, x = m_penOp.x;
  // One non-zero fill paints the union, so overlapping pieces change each pixel once, which
  // matters under XOR.
  m_filler.Fill(FillRule::NonZero, [&](int y, int x0, int x1) { ApplySpan(m_buffer.Row(y) + x0, x1 - x0, a, x); });
}

void BufferPaintDC::DrawLine(int x0, int y0, int x1, int y1) {
  if (m_pen.style == PenStyle::Transparent) return;
  UpdatePen();
  if (PenPixels(m_pen) <= 1) {
    // false leaves out the end pixel.
    ThinLine(x0, y0, x1, y1, false);
  } else {
    const PaintPoint p[2] = {{x0, y0}, {x1, y1}};
    StrokePath(p, 2, false);
  }
}

void BufferPaintDC::Polyline(const PaintPoint* points, int count) {
  if (!points || count < 2 || m_pen.style == PenStyle::Transparent) return;
  UpdatePen();
  if (PenPixels(m_pen) <= 1) {
    // Each line leaves out its end pixel, which is the next line's start, so shared vertices are
    // painted once; the final point is not painted.
    for (int i = 0; i + 1 < count; ++i) ThinLine(points[i].x, points[i].y, points[i + 1].x, points[i + 1].y, false);
  } else {
    StrokePath(points, count, false);
  }
}

void BufferPaintDC::Polygon(const PaintPoint* points, int count, FillRule rule) {
  if (!points || count < 2) return;
  const ClipBox clip = Clip();
  if (clip.Empty()) return;
  if (m_brush.kind != BrushKind::None) {
    UpdateBrush();
    if (m_brushPattern || !m_brushOp.Noop()) {
      const PaintPoint* p = points;
      // Four corners, or five with the first repeated, form an axis-parallel rectangle in either
      // vertex order.
      const bool rect4 = count == 4 || (count == 5 && p[4] == p[0]);
      if (rect4 && ((p[0].x == p[1].x && p[1].y == p[2].y && p[2].x == p[3].x && p[3].y == p[0].y) ||
                    (p[0].y == p[1].y && p[1].x == p[2].x && p[2].y == p[3].y && p[3].x == p[0].x))) {
        // Axis-parallel rectangle: its samples are [min, max) on both axes.
        ClipBox r{std::min(p[0].x, p[2].x), std::min(p[0].y, p[2].y), std::max(p[0].x, p[2].x),
                  std::max(p[0].y, p[2].y)};
        r.left = std::max(r.left, clip.left);
        r.top = std::max(r.top, clip.top);
        r.right = std::min(r.right, clip.right);
        r.bottom = std::min(r.bottom, clip.bottom);
        if (!r.Empty()) FillRectClipped(r);
      } else {
        m_filler.Begin(clip);
        m_fix.resize(static_cast<size_t>(count));
        for (int i = 0; i < count; ++i) m_fix[i] = {points[i].x, points[i].y};
        m_filler.AddContour(m_fix.data(), count);
        m_filler.Fill(rule, [this](int y, int x0, int x1) { FillSpan(y, x0, x1); });
      }
    }
  }
  if (m_pen.style == PenStyle::Transparent) return;
  UpdatePen();
  if (PenPixels(m_pen) <= 1) {
    // The closing edge back to the first point is always drawn.
    for (int i = 0; i < count; ++i) {
      const PaintPoint& a = points[i];
      const PaintPoint& b = points[i + 1 < count ? i + 1 : 0];
      ThinLine(a.x, a.y, b.x, b.y, false);
    }
  } else {
    StrokePath(points, count, true);
  }
}

void BufferPaintDC::OutlineF(const PaintPointF* points, int count, bool closed) {
  if (m_pen.style == PenStyle::Transparent) return;
  UpdatePen();
  if (PenPixels(m_pen) <= 1) {
    const int segments = closed ? count : count - 1;
    for (int i = 0; i < segments; ++i) ThinLineF(points[i], points[i + 1 < count ? i + 1 : 0]);
  } else {
    StrokePathF(points, count, closed);
  }
}

void BufferPaintDC::PolylineF(const PaintPointF* points, int count) {
  if (!points || count < 2) return;
  OutlineF(points, count, false);
}

void BufferPaintDC::PolygonF(const PaintPointF* points, int count, FillRule rule) {
  if (!points || count < 2) return;
  const ClipBox clip = Clip();
  if (clip.Empty()) return;
  // Far points are cut at a rectangle well around the picture, so that the
  // fixed-point vertices keep 16 bits of fraction.
  constexpr int kShift = 16;
  // With 16 fraction bits, coordinates within 2^20 of the clip stay near 2^36 in fixed point, well
  // inside 64 bits.
  constexpr double kReach = 1048576.0;  // 2^20
  const PaintRectF reach{clip.left - kReach, clip.top - kReach, clip.right + kReach, clip.bottom + kReach};
  const PaintPointF* pts = points;
  int n = count;
  for (int i = 0; i < count; ++i) {
    if (!std::isfinite(points[i].x) || !std::isfinite(points[i].y)) return;
    // The polygon is clipped only when some vertex lies beyond the reach; otherwise the caller's
    // points are used as they are.
    if (!Inside(points[i], reach)) {
      ClipPolygonF(points, count, reach, m_clipped);
      pts = m_clipped.data();
      n = static_cast<int>(m_clipped.size());
      break;
    }
  }
  // Clipping can leave too few vertices, and then neither the fill nor the outline is drawn.
  if (n < 2) return;
  if (m_brush.kind != BrushKind::None) {
    UpdateBrush();
    if (m_brushPattern || !m_brushOp.Noop()) {
      m_filler.Begin(clip, kShift);
      m_fix.resize(static_cast<size_t>(n));
      for (int i = 0; i < n; ++i)
        m_fix[i] = {std::llround(std::ldexp(pts[i].x, kShift)), std::llround(std::ldexp(pts[i].y, kShift))};
      m_filler.AddContour(m_fix.data(), n);
      m_filler.Fill(rule, [this](int y, int x0, int x1) { FillSpan(y, x0, x1); });
    }
  }
  // The outline follows the clipped polygon, so edges cut at the reach are stroked too.
  OutlineF(pts, n, true);
}

void BufferPaintDC::FillRect(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0 || m_brush.kind == BrushKind::None) return;
  const ClipBox clip = Clip();
  // The far edges are summed in 64 bits and then limited by the clip, so the sum cannot overflow.
  ClipBox r{std::max(x, clip.left), std::max(y, clip.top),
            static_cast<int>(std::min<int64_t>(int64_t{x} + width, clip.right)),
            static_cast<int>(std::min<int64_t>(int64_t{y} + height, clip.bottom))};
  if (r.Empty()) return;
  UpdateBrush();
  FillRectClipped(r);
}

void BufferPaintDC::DrawPoint(int x, int y) {
  if (m_pen.style == PenStyle::Transparent) return;
  const ClipBox clip = Clip();
  if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
  // UpdatePen runs only once the point is known to be inside the clip.
  UpdatePen();
  uint32_t& p = m_buffer.At(x, y);
  p = (p & m_penOp.a) ^ m_penOp.x;
}

void BufferPaintDC::SetPixel(int x, int y, PaintColour colour) {
  const ClipBox clip = Clip();
  if (x < clip.left || x >= clip.right || y < clip.top || y >= clip.bottom) return;
  // Writes the colour outright, ignoring the pen and the rop.
  m_buffer.At(x, y) = colour & kAll;
}

bool BufferPaintDC::DrawFromAtlas(const std::string& text, int x, int64_t y, double angle, PaintColour colour,
                                  PaintRop rop, bool centreOnExtent) {
  // The composers refuse a text the atlas does not cover before drawing any
  // of it; only a text to be centred is measured first.
  int w = 0, h = 0;
  if (centreOnExtent) {
    // If a text to be centred cannot be measured, it is refused whole and the caller falls back.
    if (!m_atlas->Measure(text, &w, &h)) return false;
    y -= TextCentreShift(angle, w, h);
  }
  const PixelOp pixel = MakeOp(rop, colour);
  // An op that changes nothing draws nothing, but the call still reports whether the atlas covers
  // the text, so the caller does not fall back.
  if (pixel.Noop()) return centreOnExtent || m_atlas->Measure(text, &w, &h);
  auto plot = [&](int row, int x0, int x1) { ApplySpan(m_buffer.Row(row) + x0, x1 - x0, pixel.a, pixel.x); };
  // Glyph by glyph where a pixel done twice stays the same.
  if (rop != PaintRop::Xor && QuarterTurns(angle) == 0) {
    if (pixel.x == 0) {
      // AND, as every layout text is drawn: glyph runs are a few pixels long.
      return m_atlas->AndUpright(text, x, y, Clip(), m_buffer.Data(), static_cast<size_t>(m_buffer.Width()), pixel.a);
    }
    return m_atlas->ComposeUpright(text, x, y, Clip(), plot);
  }
  // XOR and rotated text go through Compose.
  return m_atlas->Compose(text, x, y, angle, Clip(), plot);
}

void BufferPaintDC::DrawText(const PaintTextOp& op) {
  if (op.text.empty()) return;
  // When the atlas does not draw the text, the op is kept in m_texts, which TakeRecordedTexts
  // hands out.
  if (m_atlas && op.font == m_atlas->Font() && DrawFromAtlas(op.text, op.x, op.y, op.angle, op.colour, op.rop, op.centreOnExtent))
    return;
  int w = 0, h = 0;
  m_texts.push_back(op);
  PaintTextOp& t = m_texts.back();
  // The centring shift is applied once here, saturated to int32, and the flag is cleared. If no
  // extent is known, the flag stays set on the recorded op.
  if (t.centreOnExtent && GetTextExtent(t.text, t.font, &w, &h)) {
    const int64_t yy = int64_t{t.y} - TextCentreShift(t.angle, w, h);
    t.y = static_cast<int32_t>(std::clamp<int64_t>(yy, INT32_MIN, INT32_MAX));
    t.centreOnExtent = false;
  }
}

void BufferPaintDC::DrawTextAt(const std::string& text, int x, int y, double angle, bool centreOnExtent) {
  if (text.empty()) return;
  if (m_atlas && m_font == m_atlas->Font() && DrawFromAtlas(text, x, y, angle, m_textColour, m_rop, centreOnExtent)) return;
  PaintDC::DrawTextAt(text, x, y, angle, centreOnExtent);
}

bool BufferPaintDC::GetTextExtent(const std::string& text, const PaintFont& font, int* width, int* height) {
  // Tries the atlas first, then the measurer callback; returns false when neither gives an extent.
  if (m_atlas && font == m_atlas->Font() && m_atlas->Measure(text, width, height)) return true;
  return m_measurer && m_measurer(text, font, width, height);
}

std::vector<PaintTextOp> BufferPaintDC::TakeRecordedTexts() {
  std::vector<PaintTextOp> out;
  // The swap hands over the list and leaves the recorder empty.
  out.swap(m_texts);
  return out;
}

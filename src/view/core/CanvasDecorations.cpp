/*
 * Draws everything on the canvas besides the layout, working from a ViewState and its data range.
 * The client corners are turned into a visible world rectangle, which feeds the grid crosses, the
 * origin mark and the snapping search. The two axis scales and the measurement rulers are laid out
 * as CAxis objects and then drawn. The mouse zoom and pan results are returned as relative
 * CViewTransformer values that WithinViewBounds checks against the current view. Ruler snapping
 * combines SnapToGrid and NearestLayoutPoint through ChooseSnapPoint and keeps its ends in the
 * process-wide RulerSnapStore, which ClearRulerSnapPoints resets so the next Store fixes a new
 * start. Pixel sums are done in int64 and narrowed with ClampInt.
 */
#include "view/core/CanvasDecorations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "layoutdb/CalcNnb.h"
#include "view/core/PaintPrimitives.h"
#include "view/paint/PaintClip.h"

namespace {

// Saves a context's pen and puts it back.
struct PenKeeper {
  PaintDC& dc;
  PaintPen pen;
  // The pen is captured at construction and written back by the destructor, so a keeper declared
  // before the first SetPen restores the caller's pen on every return path.
  explicit PenKeeper(PaintDC& d) : dc(d), pen(d.GetPen()) {}
  ~PenKeeper() { dc.SetPen(pen); }
};

// Only colour, width and style are set; any other PaintPen fields keep their defaults.
PaintPen MakePen(PaintColour colour, int width, PenStyle style) {
  PaintPen pen;
  pen.colour = colour;
  pen.width = width;
  pen.style = style;
  return pen;
}

// Saturates instead of wrapping: INT32_MAX + 40, computed in int64, becomes INT32_MAX.
int32_t ClampInt(int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// Number of indices i >= 0 with lo - g + i * g < hi + g.
int64_t GridSteps(double lo, double hi, double g) {
  // (hi - lo) / g cells, plus one spacing of margin on each side, rounded up. For lo=0, hi=10, g=3
  // this gives ceil(5.33)=6, the columns -3, 0, 3, 6, 9 and 12, all below hi + g = 13.
  const double n = std::ceil((hi - lo) / g + 2);
  // The negated test also turns a NaN count, such as from an infinite span minus an infinite span,
  // into 0 steps.
  if (!(n > 0)) return 0;
  // Huge or infinite counts saturate to INT64_MAX so the cast cannot overflow, and callers then
  // reject them against maxPoints.
  return n > 9e15 ? INT64_MAX : static_cast<int64_t>(n);
}

}  // namespace

bool VisibleWorldRect(const ViewState& view, const ViewDataRange& range, int width, int height, WorldRect* out) {
  if (!out) return false;
  PaintPointF a, b;
  // Uses the last pixel, (width - 1, height - 1), not width and height. The world y order may be
  // the reverse of the screen order, hence the min/max below.
  if (!view.ScreenToWorld(&range, {0, 0}, &a) || !view.ScreenToWorld(&range, {width - 1, height - 1}, &b))
    return false;
  *out = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  return true;
}

// ---------------------------------------------------------------- grid

bool GridSpacingUsable(double spacing) { return spacing > 0 && std::isfinite(spacing); }

std::vector<PaintPointF> GridPoints(const WorldRect& r, double g, int64_t maxPoints) {
  std::vector<PaintPointF> points;
  if (!GridSpacingUsable(g)) return points;
  const int64_t nx = GridSteps(r.x1, r.x2, g), ny = GridSteps(r.y1, r.y2, g);
  // Testing ny > maxPoints / nx bounds the product without computing nx * ny, which could overflow
  // once a count has saturated.
  if (nx == 0 || ny == 0 || nx > maxPoints || ny > maxPoints / nx) return points;
  points.reserve(static_cast<size_t>(nx * ny));
  for (int64_t i = 0; i < nx; ++i) {
    const double bx = r.x1 - g + static_cast<double>(i) * g;
    // Truncation toward zero puts the column on a multiple of g. For x1=1 and g=3, i=2 gives bx=4,
    // trunc(1.33)=1, and so x=3.
    const double x = std::trunc(bx / g) * g;
    for (int64_t j = 0; j < ny; ++j) {
      const double by = r.y1 - g + static_cast<double>(j) * g;
      points.push_back({x, std::trunc(by / g) * g});
    }
  }
  return points;
}

bool DrawGrid(PaintDC& dc, const ViewState& view, const ViewDataRange& range, int width, int height, double spacing,
              PaintColour colour) {
  if (!GridSpacingUsable(spacing)) return false;
  // Pixels per world unit along x: fitScale times the current zoom's x scale. For example, 0.5 * 4
  // = 2, so a spacing of 1 makes 2-pixel cells, exactly the minimum.
  const double pixelsPerUnit = view.fitScale * std::fabs(view.Current().scaleX);
  // Written as a negated >= so a NaN product also skips drawing.
  if (!(spacing * pixelsPerUnit >= kMinGridCellPixels)) return false;
  WorldRect r;
  if (!VisibleWorldRect(view, range, width, height, &r)) return false;
  // Uses the default cap of 4,000,000 points; an empty result means the spacing was unusable or
  // the grid too dense.
  const std::vector<PaintPointF> points = GridPoints(r, spacing);
  if (points.empty()) return false;
  // Declared before SetPen so the caller's pen is restored when the loop ends.
  PenKeeper keep(dc);
  dc.SetPen(MakePen(colour, 1, PenStyle::Solid));
  for (const PaintPointF& p : points) {
    PaintPoint q;
    view.WorldToScreen(&range, p.x, p.y, &q);
    // The one-spacing margin puts points outside the client, and a 2-pixel slack keeps those whose
    // cross arms still reach inside.
    if (q.x < -2 || q.y < -2 || q.x > width + 2 || q.y > height + 2) continue;
    dc.DrawLine(q.x - 1, q.y, q.x + 2, q.y);
    dc.DrawLine(q.x, q.y - 1, q.x, q.y + 2);
  }
  return true;
}

// -------------------------------------------------- axis scales, origin

void LayoutAxisScales(const ViewState& view, const ViewDataRange& range, int width, int height,
                      const AxisScaleStyle& style, const AxisTextMeasure& measure, CAxis* horizontal,
                      CAxis* vertical) {
  PaintPointF topLeft, topRight, bottomLeft;
  // Maps the full width and height, unlike VisibleWorldRect. If any of the three conversions
  // fails, neither axis is touched.
  if (!view.ScreenToWorld(&range, {0, 0}, &topLeft) || !view.ScreenToWorld(&range, {width, 0}, &topRight) ||
      !view.ScreenToWorld(&range, {0, height}, &bottomLeft))
    return;
  // Either axis pointer may be null; only the axes present get the style.
  for (CAxis* axis : {horizontal, vertical}) {
    if (!axis) continue;
    axis->minorDivisions = 5;
    axis->tickColour = axis->labelColour = style.colour;
    axis->labelFont = style.font;
  }
  if (horizontal) {
    horizontal->vertical = 0;
    // The band's top is height - bandHeight, so the scale sits on the bottom edge, one pixel wider
    // and taller than the client width and band.
    horizontal->rect = {0, height - style.bandHeight, width + 1, style.bandHeight + 1};
    horizontal->SetRange(topLeft.x, topRight.x);
    horizontal->ComputeTicks();
    horizontal->Layout(measure);
  }
  if (vertical) {
    vertical->vertical = 1;
    vertical->rect = {0, 0, style.bandWidth + 1, height + 1};
    // Starts from the bottom-left's world y so the range runs from the bottom edge up to the top
    // edge. Both axes follow range, then ticks, then layout.
    vertical->SetRange(bottomLeft.y, topLeft.y);
    vertical->ComputeTicks();
    vertical->Layout(measure);
  }
}

void DrawAxisScales(PaintDC& dc, const ViewState& view, const ViewDataRange& range, int width, int height,
                    const AxisScaleStyle& style, const AxisTextMeasure& measure) {
  CAxis horizontal, vertical;
  LayoutAxisScales(view, range, width, height, style, measure, &horizontal, &vertical);
  // A default brush and the style's pen stay selected afterwards, since no PenKeeper is used here.
  dc.SetBrush(PaintBrush());
  dc.SetPen(MakePen(style.colour, 1, PenStyle::Solid));
  horizontal.Draw(dc);
  vertical.Draw(dc);
}

bool DrawOriginMark(PaintDC& dc, const ViewState& view, const ViewDataRange& range, int width, int height,
                    PaintColour colour) {
  WorldRect r;
  if (!VisibleWorldRect(view, range, width, height, &r)) return false;
  // The border counts: a visible x span of 0..50 still holds x = 0.
  if (!(r.x1 <= 0 && 0 <= r.x2 && r.y1 <= 0 && 0 <= r.y2)) return false;
  PaintPoint p;
  if (!view.WorldToScreen(&range, 0, 0, &p)) return false;
  PenKeeper keep(dc);
  dc.SetPen(MakePen(colour, 2, PenStyle::LongDash));
  // Computed in int64 and clamped so a p.x near INT32_MAX cannot wrap. The second arm ends at p.y
  // - 40, which is up on a screen whose y grows downward.
  dc.DrawLine(p.x, p.y, ClampInt(int64_t{p.x} + 40), p.y);
  dc.DrawLine(p.x, p.y, p.x, ClampInt(int64_t{p.y} - 40));
  return true;
}

// --------------------------------------------------------------- rulers

bool IsSteepSegment(double x0, double y0, double x1, double y1) {
  const double dx = x1 - x0;
  // dx == 0 is tested first so there is no division by zero. (0,0)-(3,3) gives a ratio of 1, which
  // is not > 1, so the segment is horizontal; (0,0)-(3,4) gives 1.33, so it is vertical.
  return dx == 0 || std::fabs(y1 - y0) / std::fabs(dx) > 1;
}

void CRulerAxis::SetPoints(PaintPointF start, PaintPointF end) {
  m_start = start;
  m_end = end;
  vertical = IsSteepSegment(start.x, start.y, end.x, end.y) ? 1 : 0;
  // s and e are the ends' coordinates along the chosen orientation only.
  const double s = vertical ? start.y : start.x, e = vertical ? end.y : end.x;
  const double d = e - s;
  // The range always runs low to high with 0 at the start. Start 3 and end 10 give 0..7; start 10
  // and end 3 give d = -7, so the range is -7..0.
  if (s < e) SetRange(0, d);
  else SetRange(d, 0);
}

double CRulerAxis::Length() const {
  // Only the dominant axis counts: (0,0)-(3,4) is vertical with length 4, not 5.
  return vertical ? std::fabs(m_start.y - m_end.y) : std::fabs(m_start.x - m_end.x);
}

std::string CRulerAxis::LengthText() const {
  char text[64];
  // Four significant digits: 0.5 prints as 0.5, while 12345.6 prints as 1.235e+04.
  std::snprintf(text, sizeof text, "%.*g", kRulerLabelPrecision, Length());
  return text;
}

void CRulerAxis::DrawLengthLabel(PaintDC& dc, PaintPoint at) const {
  CPaintRawText text(at.x, at.y, 1, 1);
  text.text = LengthText();
  text.font = labelFont;
  text.colour = labelColour;
  CanvasPaintState none;
  text.Draw(dc, none);
}

void CRulerAxis::Draw(PaintDC& dc, const ViewState& view, const ViewDataRange& range, int band, bool preview,
                      const AxisTextMeasure& measure) {
  PaintPoint s, e;
  // If either end fails to map, nothing is drawn and rect keeps its earlier layout.
  if (!view.WorldToScreen(&range, m_start.x, m_start.y, &s) || !view.WorldToScreen(&range, m_end.x, m_end.y, &e)) return;
  if (vertical) {
    // The band lies to the right of the line at s.x. Its height spans both ends inclusively:
    // s.y=100 and e.y=40 give y=40 and height 61.
    rect = {s.x, std::min(s.y, e.y), band + 1, ClampInt(std::llabs(int64_t{e.y} - s.y) + 1)};
  } else {
    // The band lies above the line, from s.y - band down to s.y, and its width is the inclusive
    // span of the two x values.
    rect = {std::min(s.x, e.x), ClampInt(int64_t{s.y} - band), ClampInt(std::llabs(int64_t{e.x} - s.x) + 1),
            band + 1};
  }
  // A preview, drawn while dragging, hides the tick labels.
  labelsShown = preview ? 0 : 1;
  ComputeTicks();
  Layout(measure);
  CAxis::Draw(dc);
  // The label sits at the end's coordinate along the ruler but on the start's line: (s.x, e.y) or
  // (e.x, s.y).
  if (!preview) DrawLengthLabel(dc, vertical ? PaintPoint{s.x, e.y} : PaintPoint{e.x, s.y});
  // The line in the tick pen.
  PaintPen pen;
  // A default pen with only the tick colour set; it stays selected after the call.
  pen.colour = tickColour;
  dc.SetPen(pen);
  // The line runs along the band's edge to its last pixel, rect.y + height - 1, computed in int64.
  if (vertical) dc.DrawLine(s.x, rect.y, s.x, ClampInt(int64_t{rect.y} + rect.height - 1));
  else dc.DrawLine(rect.x, s.y, ClampInt(int64_t{rect.x} + rect.width - 1), s.y);
}

RulerSnapSwitches& RulerSnap() {
  // A function-local static, created on the first call and shared by every caller.
  static RulerSnapSwitches switches;
  return switches;
}

void RulerSnapPoints::Store(PaintPointF p) {
  if (!hasStart) {
    start = p;
    hasStart = true;
  }
  // end is always updated, so after the first Store start and end are the same point.
  end = p;
  hasEnd = true;
}

RulerSnapPoints& RulerSnapStore() {
  static RulerSnapPoints points;
  return points;
}

void ClearRulerSnapPoints() { RulerSnapStore().Clear(); }

bool SnapToGrid(PaintPointF q, double g, PaintPointF* out, double* distance) {
  if (!GridSpacingUsable(g) || !std::isfinite(q.x) || !std::isfinite(q.y)) return false;
  // Truncation toward zero can leave a neighbour nearer than the centre. For q=(-2.9, 0) and g=1,
  // cx=-2; the distances are 0.9, 1.9 and 0.1 for -2, -1 and -3, so -3 wins.
  const double cx = std::trunc(q.x / g) * g, cy = std::trunc(q.y / g) * g;
  const PaintPointF candidates[] = {{cx, cy}, {cx + g, cy}, {cx - g, cy}, {cx, cy + g}, {cx, cy - g}};
  double best = 0;
  PaintPointF chosen;
  bool first = true;
  for (const PaintPointF& c : candidates) {
    const double d = std::hypot(c.x - q.x, c.y - q.y);
    // Strict < keeps the earlier candidate on ties.
    if (first || d < best) {
      best = d;
      chosen = c;
      first = false;
    }
  }
  // Either output pointer may be null.
  if (out) *out = chosen;
  if (distance) *distance = best;
  return true;
}

bool NearestLayoutPoint(ILayoutOwner* doc, PaintPointF q, const WorldRect& visible, double pixel,
                        PaintPointF* out, double* distance) {
  // out and distance are written without null checks, so both must be valid.
  if (!doc || !std::isfinite(q.x) || !std::isfinite(q.y)) return false;
  const DPoint query{q.x, q.y};
  const DBox whole{visible.x1, visible.y1, visible.x2, visible.y2};
  // The square's half-width is 16 pixels in user units. A non-positive or non-finite pixel size
  // gives r=0, which makes the first pass search the whole rectangle.
  double r = 16 * (pixel > 0 && std::isfinite(pixel) ? pixel : 0);
  for (;;) {
    DBox box = whole;
    const bool all = !(r > 0) || (q.x - r <= whole.x1 && q.x + r >= whole.x2 && q.y - r <= whole.y1 &&
                                  q.y + r >= whole.y2);
    // The square is clipped to the visible rectangle.
    if (!all) box = {std::max(whole.x1, q.x - r), std::max(whole.y1, q.y - r), std::min(whole.x2, q.x + r),
                     std::min(whole.y2, q.y + r)};
    CCalcNnb search(doc, &query);
    search.SetViewBox(&box);
    search.Calculate();
    // Anything nearer than the point found would lie inside the square.
    if (search.result && (all || search.bestDist <= r)) {
      *out = {search.result->x, search.result->y};
      *distance = search.bestDist;
      return true;
    }
    // The whole rectangle was searched and found nothing.
    if (all) return false;
    // The square grows to 16, 64, 256 pixels and so on, until it covers the visible rectangle;
    // then all is true and the loop ends.
    r *= 4;
  }
}

bool ChooseSnapPoint(bool haveCorner, PaintPointF corner, double cornerDistance, bool haveGrid, PaintPointF grid,
                     double gridDistance, PaintPointF* out) {
  // Ties go to the corner because equal distances fail the > test. A corner at 0.3 and a grid
  // point at 0.2 picks the grid point.
  if (haveGrid && (!haveCorner || cornerDistance > gridDistance)) {
    *out = grid;
    return true;
  }
  if (haveCorner) {
    *out = corner;
    return true;
  }
  return false;
}

// ------------------------------------------------------ mouse zoom, pan

PaintPoint ClampToClient(PaintPoint p, int width, int height) {
  // std::clamp needs lo <= hi, so std::max(0, width) keeps the upper bound non-negative; a
  // negative width clamps to 0.
  return {std::clamp(p.x, 0, std::max(0, width)), std::clamp(p.y, 0, std::max(0, height))};
}

namespace {

CViewTransformer RelativeTo(int width, int height, int64_t x, int64_t y, int64_t w, int64_t h) {
  CViewTransformer t;
  const ViewRect window{0, 0, width, height};
  t.SetWindowRect(&window);
  const ViewRect world{ClampInt(x), ClampInt(y), ClampInt(w), ClampInt(h)};
  const PaintPoint origin{ClampInt(x), ClampInt(y)};
  t.SetWorldRect(&world, &origin);
  t.Update();
  return t;
}

}  // namespace

CViewTransformer ZoomInDrag(PaintPoint* start, PaintPoint* last, int width, int height) {
  // A click becomes a half-client rectangle. With an 800x600 client and a click at (100,100),
  // qw=200 and qh=150, so start becomes (0,0), clamped at 0 only, and last becomes (300,250).
  if (*start == *last) {
    const int qw = width / 4, qh = height / 4;
    *start = {std::max(start->x - qw, 0), std::max(start->y - qh, 0)};
    *last = {last->x + qw, last->y + qh};
  }
  const int64_t x = std::min(start->x, last->x), y = std::min(start->y, last->y);
  // The +1 counts both end pixels, and the sums are done in int64.
  const int64_t w = std::llabs(int64_t{last->x} - start->x) + 1, h = std::llabs(int64_t{last->y} - start->y) + 1;
  return RelativeTo(width, height, x, y, w, h);
}

CViewTransformer ZoomOutAt(PaintPoint start, int width, int height) {
  // The world rectangle runs from (-x, -y) with width 2x + width + 1. With width 800 and a press
  // at x=100, it spans -100..800, 901 pixels, larger than the client.
  return RelativeTo(width, height, -int64_t{start.x}, -int64_t{start.y}, 2 * int64_t{start.x} + width + 1,
                    2 * int64_t{start.y} + height + 1);
}

CViewTransformer PanDrag(PaintPoint start, PaintPoint last) {
  CViewTransformer t;
  // Computed in double so the difference cannot overflow int.
  t.offsetX = double(last.x) - start.x;
  t.offsetY = double(last.y) - start.y;
  return t;
}

bool WithinViewBounds(const CViewTransformer& c, const CViewTransformer& r) {
  // Composes the relative transform onto the current one. c.scaleX 2 and offsetX 10 with r.scaleX
  // 3 and offsetX 5 give a scale of 6 and an offset of 35.
  const double sx = r.scaleX * c.scaleX, sy = r.scaleY * c.scaleY;
  const double ox = r.scaleX * c.offsetX + r.offsetX, oy = r.scaleY * c.offsetY + r.offsetY;
  // Comparisons with NaN fail, so a NaN scale is rejected here too.
  const auto scaleOk = [](double s) { return s >= kMinViewScale && s <= kMaxViewScale; };
  const auto offsetOk = [](double o) { return std::isfinite(o) && std::fabs(o) <= kMaxViewOffset; };
  return scaleOk(sx) && scaleOk(sy) && offsetOk(ox) && offsetOk(oy);
}

/*
 * Draws layout shapes, texts, labels and highlight markers through a PaintDC. Points are taken
 * through the view transformer into copies, so the stored points are left unchanged. If every
 * point lies within the safe range, the integer entry points draw them; otherwise near coordinates
 * are truncated and the floating-point entry points draw them. The truncated integer points are
 * kept in either case, because the highlight is drawn from them after the shape. Context state is
 * put back either by PaintPenSaver for the pen alone or by ContextStateSaver for pen, brush,
 * colours, mode and font.
 */
#include "view/core/PaintPrimitives.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "view/paint/DashedLine.h"

namespace {

// The points under t (unless it is the identity).
void Transform(const CViewTransformer* t, PaintPointF* pts, size_t n) {
  // A null or identity transformer leaves the points as they are.
  if (!t || t->IsIdentity()) return;
  for (size_t i = 0; i < n; ++i) t->WorldToWindow(pts[i]);
}

bool AllSafe(const PaintPointF* pts, size_t n) {
  for (size_t i = 0; i < n; ++i)
    if (!PaintInSafeRange(pts[i])) return false;
  return true;
}

// Truncation of points that lie within the safe range; for the others the
// context's floating-point entry points clip first. Coordinates near the
// picture are truncated exactly as on the integer path.
void TruncateNear(std::vector<PaintPointF>& pts) {
  for (auto& p : pts) {
    if (std::fabs(p.x) <= kPaintSafeCoord) p.x = std::trunc(p.x);
    if (std::fabs(p.y) <= kPaintSafeCoord) p.y = std::trunc(p.y);
  }
}

void ToPixels(const PaintPointF* in, size_t n, PaintPoint* out) {
  for (size_t i = 0; i < n; ++i) out[i] = {TruncToInt32(in[i].x), TruncToInt32(in[i].y)};
}

// Saves the pen, brush, text colour, font and background of a context and
// puts them back.
class ContextStateSaver {
 public:
  // Captures the state at construction and restores it in the destructor. Copying is deleted so
  // the restore happens exactly once.
  explicit ContextStateSaver(PaintDC& dc)
      : m_dc(dc), m_pen(dc.GetPen()), m_brush(dc.GetBrush()), m_text(dc.GetTextColour()),
        m_bk(dc.GetBackgroundColour()), m_mode(dc.GetBackgroundMode()), m_font(dc.GetFont()) {}
  ~ContextStateSaver() {
    m_dc.SetPen(m_pen);
    m_dc.SetBrush(m_brush);
    m_dc.SetTextColour(m_text);
    m_dc.SetBackgroundColour(m_bk);
    m_dc.SetBackgroundMode(m_mode);
    m_dc.SetFont(m_font);
  }
  ContextStateSaver(const ContextStateSaver&) = delete;
  ContextStateSaver& operator=(const ContextStateSaver&) = delete;

 private:
  PaintDC& m_dc;
  PaintPen m_pen;
  PaintBrush m_brush;
  PaintColour m_text, m_bk;
  BackgroundMode m_mode;
  PaintFont m_font;
};

// Open polyline through transformed points, by the integer path when every
// point fits, else by the floating-point path.
void PolylineOf(PaintDC& dc, std::vector<PaintPointF>& pts, std::vector<PaintPoint>& ints) {
  const int n = static_cast<int>(pts.size());
  if (AllSafe(pts.data(), pts.size())) {
    ints.resize(pts.size());
    ToPixels(pts.data(), pts.size(), ints.data());
    dc.Polyline(ints.data(), n);
  } else {
    // The integer copy is still filled on this path, because the highlight can only be drawn from
    // integer points.
    TruncateNear(pts);
    ints.resize(pts.size());
    ToPixels(pts.data(), pts.size(), ints.data());  // for the highlight
    dc.PolylineF(pts.data(), n);
  }
}

}  // namespace

void DrawHighlight(PaintDC& dc, const PaintPoint* points, int count, int16_t type, PaintColour colour) {
  // No points, a non-positive count or type 0 draws nothing.
  if (!points || count <= 0 || type == 0) return;
  PaintPenSaver saver(dc);
  PaintPen pen;
  // Only the low 24 bits of the colour are kept.
  pen.colour = colour & 0xFFFFFF;
  pen.width = 2;
  pen.style = PenStyle::LongDash;
  dc.SetPen(pen);
  dc.Polyline(points, count);
  int marker = 0;  // 1 square, 2 X, 3 diamond
  bool every = false;
  // Type 2 and any unlisted type leave marker at 0, so only the dashed line is drawn. The comma in
  // cases 5 to 7 sets both marker and every.
  switch (type) {
    case 1: marker = 1; break;
    case 3: marker = 2; break;
    case 4: marker = 3; break;
    case 5: marker = 1, every = true; break;
    case 6: marker = 2, every = true; break;
    case 7: marker = 3, every = true; break;
    default: break;
  }
  if (!marker) return;
  const int h = kMarkerHalfSize;
  PaintPen mp;
  mp.colour = pen.colour;
  // Squares are stroked at width 1, and X and diamond markers at width 2.
  mp.width = marker == 1 ? 1 : 2;
  dc.SetPen(mp);
  // With every set there is one marker per point, otherwise only at points[0]. With h = 3 at (10,
  // 10), the square runs from (7, 7) to (13, 13).
  for (int i = 0; i < (every ? count : 1); ++i) {
    const int x = points[i].x, y = points[i].y;
    if (marker == 1) {
      const PaintPoint sq[] = {{x - h, y - h}, {x + h, y - h}, {x + h, y + h}, {x - h, y + h}, {x - h, y - h}};
      dc.Polyline(sq, 5);
    } else if (marker == 2) {
      dc.DrawLine(x - h, y - h, x + h, y + h);
      dc.DrawLine(x - h, y + h, x + h, y - h);
    } else {
      const PaintPoint di[] = {{x - h, y}, {x, y + h}, {x + h, y}, {x, y - h}, {x - h, y}};
      dc.Polyline(di, 5);
    }
  }
}

// The buffer only grows. The old array is released and capacity zeroed before allocating, so if
// the allocation throws, capacity still matches the null pointer. The new array is
// zero-initialised.
void PolygonPointBuffer::Ensure(uint32_t count) {
  if (count <= capacity) return;
  points.reset();
  capacity = 0;
  points.reset(new PaintPoint[count]());
  capacity = count;
}

bool LayerPaintColour(const LayerColour& colour, PaintColour* out) {
  // An unset colour returns false and leaves out untouched, which callers rely on to keep their
  // defaults.
  if (!colour.valid) return false;
  *out = PaintRGB(colour.red, colour.green, colour.blue);
  return true;
}

PaintPen LayerOutlinePen(const LayerStatus& style) {
  PaintPen pen;
  // The unsigned values are clamped before conversion, so they cannot wrap into negative int
  // widths or types.
  pen.width = static_cast<int>(std::min<uint32_t>(style.outlineWidth, 0x7FFF));
  pen.style = PenStyleFromType(static_cast<int>(std::min<uint32_t>(style.outlineType, 0x7FFFFFFF)));
  // A layer without an outline colour gets a transparent pen.
  if (!LayerPaintColour(style.outlineColor, &pen.colour)) pen.style = PenStyle::Transparent;
  return pen;
}

// --- paths ------------------------------------------------------------------

void CPaintPath::SetPoints(int32_t n, PaintPointF* pts) {
  // A null pts keeps the earlier pointer but still replaces the count.
  count = n;
  if (pts) points = pts;
}

void CPaintPath::FreePoints() {
  delete[] points;
  points = nullptr;
}

PaintPen CPaintPath::PenFor(const CViewTransformer& t, const LayerStatus& style) const {
  PaintPen pen;
  // Only scaleX scales the width, and a negative product becomes 0. For example, scaleX 0.5 and
  // width 7 give a width of 3.
  pen.width = std::max(0, TruncToInt32(t.scaleX * width));
  pen.style = PenStyle::Solid;
  switch (pathType) {
    case 0: case 4: pen.cap = PenCap::Flat, pen.join = PenJoin::Miter; break;
    case 1: pen.cap = PenCap::Round, pen.join = PenJoin::Round; break;
    case 2: pen.cap = PenCap::Projecting, pen.join = PenJoin::Miter; break;
    default: pen.cap = PenCap::Flat, pen.join = PenJoin::Round; break;
  }
  // The path is stroked in the layer's fill colour, and transparent when that colour is unset.
  if (!LayerPaintColour(style.fillColor, &pen.colour)) pen.style = PenStyle::Transparent;
  return pen;
}

void CPaintPath::Draw(PaintDC& dc, const CViewTransformer& t, const LayerStatus& style, int16_t highlight,
                      PaintColour highlightColour) {
  if (!points || count <= 0) return;
  // Works on a copy, so the stored points stay in world coordinates for later draws.
  std::vector<PaintPointF> pts(points, points + count);
  Transform(&t, pts.data(), pts.size());
  dc.SetPen(PenFor(t, style));
  std::vector<PaintPoint> ints;  // the integer copy, per call
  PolylineOf(dc, pts, ints);
  DrawHighlight(dc, ints.data(), count, highlight, highlightColour);
}

void CPaintPath::DrawOnCanvas(PaintDC& dc, const CanvasPaintState& canvas, const LayerStatus& style,
                              int16_t highlight) {
  if (!points || count <= 0 || !canvas.transformer) return;
  const CViewTransformer& t = *canvas.transformer;
  std::vector<PaintPointF> pts(points, points + count);
  Transform(&t, pts.data(), pts.size());
  std::vector<PaintPoint> ints;
  {
    // The braces restore the pen before the highlight, which sets and restores its own pen.
    PaintPenSaver saver(dc);
    dc.SetPen(PenFor(t, style));
    PolylineOf(dc, pts, ints);
  }
  DrawHighlight(dc, ints.data(), count, highlight, canvas.highlightColour);
}

// --- polygons ---------------------------------------------------------------

void CPaintPolygon::SetPoints(PaintPointF* pts, uint32_t n) {
  points = pts;
  count = n;
  // Sizing the shared buffer here means Draw usually finds it large enough already.
  m_buffer.Ensure(n);
}

void CPaintPolygon::FreePoints() {
  delete[] points;
  points = nullptr;
}

void CPaintPolygon::Draw(PaintDC& dc, const CanvasPaintState& canvas, const CViewTransformer& t,
                         const LayerStatus& style, int16_t highlight) {
  if (!points || count == 0) return;
  // The count is capped to int range for the context calls.
  const int n = static_cast<int>(std::min<uint32_t>(count, INT32_MAX));
  m_buffer.Ensure(count);
  PaintPoint* ints = m_buffer.points.get();
  std::vector<PaintPointF> far;  // only when some point lies beyond the integer range
  bool safe = true;
  const bool identity = t.IsIdentity();
  // Each point is transformed once into the integer buffer. At the first point outside the safe
  // range, the whole set is transformed once more into far and truncated near the picture. safe
  // then stays false so this happens only once, and the integer buffer is still filled for the
  // highlight.
  for (int i = 0; i < n; ++i) {
    PaintPointF p = points[i];
    if (!identity) t.WorldToWindow(p);
    if (safe && !PaintInSafeRange(p)) {
      safe = false;
      far.assign(points, points + n);
      Transform(&t, far.data(), far.size());
      TruncateNear(far);
    }
    ints[i] = {TruncToInt32(p.x), TruncToInt32(p.y)};
  }
  if (canvas.outlineOnly) {
    PaintPenSaver saver(dc);
    dc.SetPen(LayerOutlinePen(style));
    if (n == 1) {
      // A single point outside the safe range is skipped rather than drawn as a dot.
      if (safe) dc.DrawPoint(ints[0].x, ints[0].y);  // a far point is off the picture
    } else if (safe) dc.Polyline(ints, n);
    else dc.PolylineF(far.data(), n);
  } else {
    // The fill changes brush and text colour, so the full state is saved, not just the pen.
    ContextStateSaver saver(dc);
    PaintColour fill = kPaintBlack;
    const bool hasFill = LayerPaintColour(style.fillColor, &fill);
    auto fillWith = [&](const PaintBrush& brush) {
      dc.SetBrush(brush);
      if (safe) dc.Polygon(ints, n, FillRule::EvenOdd);
      else dc.PolygonF(far.data(), n, FillRule::EvenOdd);
    };
    // The hatch needs the flag, a pattern and a valid fill colour. It is drawn before the solid
    // brush, so a solid fill covers it when both apply. Each fill is outlined with whatever pen
    // the context holds.
    if (style.drawHatch && style.HasPattern() && hasFill) {
      // The pattern takes the text colour, as a masked stipple does.
      dc.SetTextColour(fill);
      fillWith(PaintBrush::Pattern(style.patternIndex, fill));
    }
    PaintColour solid;
    if (style.fillSolid && LayerPaintColour(style.solidBrush, &solid)) fillWith(PaintBrush::Solid(solid));
  }
  DrawHighlight(dc, ints, n, highlight, canvas.highlightColour);
}

void CPaintPolygon::DrawPixel(PaintDC& dc, CanvasPaintState& canvas, const CViewTransformer& t,
                              const LayerStatus& style, int16_t highlight) {
  // Anything but exactly one point is ignored.
  if (!points || count != 1) return;
  PaintPointF p = points[0];
  if (!t.IsIdentity()) t.WorldToWindow(p);
  // Non-finite coordinates are dropped before truncation.
  if (!std::isfinite(p.x) || !std::isfinite(p.y)) return;
  const PaintPoint q{TruncToInt32(p.x), TruncToInt32(p.y)};
  if (canvas.pixelMap) {
    // Row-major index in 64 bits. With clientWidth 100, the point (5, 2) gives index 205. Negative
    // or too-large indices are skipped, and so is an already marked byte, so each pixel is drawn
    // once per drawing.
    const int64_t index = int64_t{q.y} * canvas.clientWidth + q.x;
    if (index < 0 || index >= canvas.pixelMapSize || canvas.pixelMap[index]) return;
    canvas.pixelMap[index] = 1;
  }
  // A one-point fill would paint nothing; the mark stands for the element, so
  // a dot is drawn in fill mode as well.
  if (canvas.outlineOnly) {
    PaintPenSaver saver(dc);
    dc.SetPen(LayerOutlinePen(style));
    dc.DrawPoint(q.x, q.y);
  } else {
    dc.DrawPoint(q.x, q.y);
  }
  DrawHighlight(dc, &q, 1, highlight, canvas.highlightColour);
}

// --- texts ------------------------------------------------------------------

void CPaintFastText::Draw(PaintDC& dc, const CanvasPaintState& canvas, const char* text, const LayerStatus& style,
                          int16_t highlight) {
  // Defers to the string overload. A null text draws nothing.
  if (!text) return;
  Draw(dc, canvas, std::string(text), style, highlight);
}

void CPaintFastText::Draw(PaintDC& dc, const CanvasPaintState& canvas, const std::string& text,
                          const LayerStatus& style, int16_t highlight) {
  if (!position) return;
  PaintColour colour;
  // An unset fill colour draws nothing and changes no state.
  if (!LayerPaintColour(style.fillColor, &colour)) return;
  // Only the text colour, the font and the background mode change here; a
  // text is drawn for every placed label, so the pen and brush are left alone
  // and the font is swapped only when it differs.
  const PaintColour savedColour = dc.GetTextColour();
  const BackgroundMode savedMode = dc.GetBackgroundMode();
  // The font is swapped only when one is set and it differs from the context's, saving two font
  // changes per label.
  const bool swapFont = font && *font != dc.GetFont();
  PaintFont savedFont;
  if (swapFont) {
    savedFont = dc.GetFont();
    dc.SetFont(*font);
  }
  dc.SetTextColour(colour);
  // The stored position is overwritten with window coordinates.
  if (canvas.transformer && !canvas.transformer->IsIdentity()) canvas.transformer->WorldToWindow(*position);
  PaintPoint at{TruncToInt32(position->x), TruncToInt32(position->y)};
  int w = 0, h = 0;
  bool centre = true;
  // When the extent can be measured, y is shifted by TextCentreShift in 64 bits, clamped back to
  // int32, and drawn uncentred. Otherwise centre stays true and the context does the centring.
  if (dc.GetTextExtent(text, dc.GetFont(), &w, &h)) {
    at.y = static_cast<int32_t>(std::clamp<int64_t>(int64_t{at.y} - TextCentreShift(angle, w, h), INT32_MIN, INT32_MAX));
    centre = false;
  }
  // The transparent background applies only to this one call. Mode, colour and font are restored
  // in reverse order of setting.
  dc.SetBackgroundMode(BackgroundMode::Transparent);
  dc.DrawTextAt(text, at.x, at.y, angle, centre);
  dc.SetBackgroundMode(savedMode);
  dc.SetTextColour(savedColour);
  if (swapFont) dc.SetFont(savedFont);
  // The marker sits at the shifted anchor, not at the raw position.
  DrawHighlight(dc, &at, 1, highlight, canvas.highlightColour);
}

// --- paint objects ----------------------------------------------------------

void CPaintRect::DrawRect(PaintDC& dc, const CanvasPaintState& canvas, const LayerStatus& style) {
  // Any state other than 2 draws nothing.
  if (state != 2) return;
  double x1 = worldRect.x1, y1 = worldRect.y1, x2 = worldRect.x2, y2 = worldRect.y2;
  if (canvas.transformer && !canvas.transformer->IsIdentity()) canvas.transformer->WorldToWindowRect(x1, y1, x2, y2);
  // Taking min and max orders the corners even when the view state flips an axis.
  const int l = TruncToInt32(std::min(x1, x2)), r = TruncToInt32(std::max(x1, x2));
  const int t = TruncToInt32(std::min(y1, y2)), b = TruncToInt32(std::max(y1, y2));
  ContextStateSaver saver(dc);
  // Fill mode uses a transparent pen, so only the brushes paint. The pattern goes first and the
  // solid brush is laid over it.
  if (!outline) {
    PaintColour fill, solid;
    PaintPen none;
    none.style = PenStyle::Transparent;
    dc.SetPen(none);
    const PaintPoint box[] = {{l, t}, {r, t}, {r, b}, {l, b}};
    if (style.HasPattern() && LayerPaintColour(style.fillColor, &fill)) {
      dc.SetBrush(PaintBrush::Pattern(style.patternIndex, fill));
      dc.Polygon(box, 4);
    }
    if (LayerPaintColour(style.solidBrush, &solid)) {
      dc.SetBrush(PaintBrush::Solid(solid));
      dc.Polygon(box, 4);
    }
    return;
  }
  PaintPen pen = LayerOutlinePen(style);
  // The pen is made solid because the dash runs produce the dashes. A transparent pen stays
  // transparent.
  pen.style = pen.style == PenStyle::Transparent ? pen.style : PenStyle::Solid;  // the runs make the dashes
  dc.SetPen(pen);
  int runs[8];
  // The outline type is clamped the same way as in LayerOutlinePen. n is the number of runs to
  // use.
  const int n = MakeDashPattern(false, pen.width, static_cast<int>(std::min<uint32_t>(style.outlineType, 0x7FFFFFFF)), runs);
  CWDashedLine line;
  line.SetTarget(&dc);
  line.SetPattern(runs, n);
  // The last segment returns to the start, closing the outline.
  line.MoveTo(l, t);
  line.LineTo(r, t);
  line.LineTo(r, b);
  line.LineTo(l, b);
  line.LineTo(l, t);
}

void CPaintRawText::Draw(PaintDC& dc, const CanvasPaintState& canvas) {
  (void)canvas;
  // Frame modes 0 to 2 would draw a frame first; no label has one.
  ContextStateSaver saver(dc);
  dc.SetFont(font);
  dc.SetBackgroundMode(BackgroundMode::Transparent);
  dc.SetTextColour(colour);
  // The sums are taken in 64 bits to avoid overflow, then clamped to int. For height 10 at y = 5,
  // y becomes 14. A width of 0 moves x to x - 1.
  const int64_t x = std::min<int64_t>(rect.x, int64_t{rect.x} + rect.width - 1);
  const int64_t y = std::max<int64_t>(rect.y, int64_t{rect.y} + rect.height - 1);
  dc.DrawTextAt(text, static_cast<int>(std::clamp<int64_t>(x, INT32_MIN, INT32_MAX)),
                static_cast<int>(std::clamp<int64_t>(y, INT32_MIN, INT32_MAX)), 0);
}

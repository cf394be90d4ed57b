// The structure paint: preparation, the top structure's own elements, tiny
// elements and structures as single pixels, and the hand-over of the top
// structure's references to the reference expansion.
#include "view/core/LayoutRenderer.h"

#include <algorithm>
#include <cmath>

#include "document/core/SelectCond.h"
#include "layoutdb/Flatten.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/ModelLog.h"

CLayoutRenderer::CLayoutRenderer(CLayerTable& layers, const ViewState& view, const ViewDataRange& range,
                                 const LayoutRenderSettings& settings)
    : m_layers(layers), m_view(view), m_range(range), m_settings(settings) {}

LayoutRenderResult CLayoutRenderer::Paint(PaintDC& dc, CGDSStructure* top, CGDSStructure* overlay,
                                          RenderStop* stop) {
  m_dc = &dc;
  m_stop = stop;
  m_result = LayoutRenderResult();
  // The three notices (reference cycle, too deep nesting, hull) are given at most once per paint,
  // so their flags start clear each time.
  m_cycleReported = m_nestingReported = m_hullReported = false;
  m_penStyle = nullptr;
  PrepareTextFont(dc);
  if (top) {
    PreparePaintState(dc);
    const BackgroundMode mode = dc.GetBackgroundMode();
    const PaintRop rop = dc.GetRop();
    dc.SetBackgroundMode(BackgroundMode::Transparent);
    dc.SetRop(PaintRop::And);
    // The unit size carries over from the previous paint; the top structure's library supplies it
    // only while no paint has set it yet. Element painters overwrite it from each element's
    // library.
    if (m_unitSize == kUnsetBox && top->GetLib()) m_unitSize = top->GetLib()->userUnits;
    PaintStructure(top);
    // A stop during the top structure leaves the overlay undrawn.
    if (overlay && !(m_stop && m_stop->Stopped())) PaintStructure(overlay);
    dc.SetRop(rop);
    dc.SetBackgroundMode(mode);
  }
  // The decode buffers of this thread grow with the largest element; a paint
  // does not keep them.
  FreePointScratchBuffers();
  // Read after both structures, so a stop that came during the overlay is reported too.
  m_result.stopped = m_stop && m_stop->Stopped();
  m_dc = nullptr;
  m_stop = nullptr;
  m_top = nullptr;
  return m_result;
}

PaintFont ScaledTextFont(const PaintFont& base, double scaleX) {
  PaintFont font = base;
  const double size = std::trunc(base.pointSize * scaleX);
  // std::trunc drops the fraction, e.g. 10 points at zoom 1.55 gives 15. An infinite or NaN
  // product becomes 0; finite sizes are held to 0..1e6 before the int conversion.
  font.pointSize = std::isfinite(size) ? static_cast<int>(std::clamp(size, 0.0, 1e6)) : 0;
  return font;
}

void CLayoutRenderer::PrepareTextFont(PaintDC& dc) {
  m_textFont = ScaledTextFont(m_settings.textFont, m_view.Current().scaleX);
  int w = 0, h = 0;
  const PaintFont saved = dc.GetFont();
  dc.SetFont(m_textFont);
  // Measure reads m_dc, which Paint has already set, so the context measures with the scaled font
  // selected; only the height of the sample is kept, and the caller's font is put back.
  Measure("WWW", &w, &h);
  dc.SetFont(saved);
  m_textHeight = h;
}

void CLayoutRenderer::Measure(const std::string& text, int* w, int* h) {
  // When the context cannot measure, a 12-point font gives h = lround(16) = 16 and "WWW" gives w =
  // 3 × 16 × 0.6 = 28.8, truncated to 28.
  if (m_dc && m_dc->GetTextExtent(text, m_textFont, w, h)) return;
  // The context cannot measure on this thread: a typical sans-serif extent
  // (the point size at 96 pixels per inch, glyphs 0.6 of that wide).
  *h = std::max(1, static_cast<int>(std::lround(m_textFont.pointSize * 4.0 / 3.0)));
  *w = static_cast<int>(std::min<double>(text.size() * *h * 0.6, 1e9));
}

void CLayoutRenderer::PreparePaintState(PaintDC& dc) {
  m_paintScale = m_view.fitScale;
  m_fitHeight = m_view.fitHeight;
  m_width = std::max(0, dc.Width());
  m_height = std::max(0, dc.Height());
  PaintPointF a{0, 0}, b{0, 0};
  // The window's two opposite corners are mapped back to world coordinates; min and max order
  // them, because the fit flips y.
  m_view.ScreenToWorld(&m_range, PaintPoint{0, 0}, &a);
  m_view.ScreenToWorld(&m_range, PaintPoint{m_width - 1, m_height - 1}, &b);
  m_visible = {std::min(a.x, b.x), std::min(a.y, b.y), std::max(a.x, b.x), std::max(a.y, b.y)};
  m_canvas.outlineOnly = m_settings.outlineOnly;
  m_canvas.highlightColour = m_settings.highlightColour;
  m_canvas.transformer = &m_view.Current();
  // The canvas state points at the live transformer, so painters see the same zoom as the
  // renderer.
  m_canvas.clientWidth = m_width;
}

int16_t CLayoutRenderer::TestSelection(CGDSElement* e, const int32_t* xy, uint32_t n, int32_t dx, int32_t dy) {
  if (!m_select || !xy) return 0;
  // The scale handed on is pixels per user unit, the view zoom times the fit scale. Without a
  // selection or points the answer is 0, no highlight.
  return m_select->TestPackedPoints(xy, n, e, m_unitSize, m_paintScale * m_view.Current().scaleX, dx, dy);
}

int16_t CLayoutRenderer::TestSelection(CGDSElement* e, const DPoint* pts, int32_t n) {
  if (!m_select || !pts || n <= 0) return 0;
  return m_select->TestPoints(&pts[0].x, n, m_paintScale * m_view.Current().scaleX, e);
}

bool CLayoutRenderer::Stop() {
  // Every element visited counts, even in synchronous drawing; only with a stop object does it ask
  // RenderStop::Check.
  ++m_result.elements;
  return m_stop && m_stop->Check();
}

double CLayoutRenderer::Threshold() const {
  // Resolution pixels over pixels per user unit give a size in user units. For example, resolution
  // 1, zoom 2 and fit scale 0.5 give 1 user unit: anything smaller becomes a dot.
  return m_settings.Resolution() / (m_view.Current().scaleX * m_paintScale);
}

bool CLayoutRenderer::PixelOf(double x, double y, PaintPoint* out) const {
  PaintPointF p = Fitted(x, y);
  const CViewTransformer& t = m_view.Current();
  if (!t.IsIdentity()) t.WorldToWindow(p);
  // A point off the picture has no pixel: its index would wrap into another
  // row of the map.
  if (!(p.x >= 0 && p.x < m_width && p.y >= 0 && p.y < m_height)) return false;
  *out = {static_cast<int32_t>(p.x), static_cast<int32_t>(p.y)};
  return true;
}

bool CLayoutRenderer::MarkPoint(double x, double y, bool useMap) {
  PaintPoint p;
  if (!PixelOf(x, y, &p)) return false;
  if (useMap) {
    // Row-major index into the map of m_width × m_height bytes; PixelOf has already bounded x and
    // y.
    uint8_t& m = m_pixelMap[static_cast<size_t>(p.y) * static_cast<size_t>(m_width) + static_cast<size_t>(p.x)];
    // A pixel already marked is not drawn again, so many tiny shapes on one pixel cost one draw.
    if (m) return false;
    m = 1;
  }
  m_dc->DrawPoint(p.x, p.y);
  return true;
}

void CLayoutRenderer::SelectLayerPen(const LayerStatus& style) {
  // Runs of elements share a layer; its entries do not change during a paint.
  if (&style != m_penStyle) {
    m_penStyle = &style;
    // The pen is rebuilt only when a different entry (by address) is selected.
    m_layerPen = LayerOutlinePen(style);
  }
  m_dc->SetPen(m_layerPen);
  // The raster operation is set to AND again on each selection.
  m_dc->SetRop(PaintRop::And);
}

PaintPointF* CLayoutRenderer::FittedBuffer(size_t n) {
  // The buffer only grows. A later call with a larger n may move it, so a pointer is valid only
  // until the next call.
  if (m_fitted.size() < n) m_fitted.resize(n);
  return m_fitted.data();
}

const RepElemRecord* CLayoutRenderer::RepeatsOf(const CGDSStructure* s, CGDSElement* e) const {
  if (!s || !e || !s->repRecords || !s->repIndex) return nullptr;
  auto it = s->repIndex->find(e);
  // A negative or out-of-range index counts as no repeats, like an element missing from the index.
  if (it == s->repIndex->end() || it->second < 0 || static_cast<size_t>(it->second) >= s->repRecords->size())
    return nullptr;
  const RepElemRecord* rep = (*s->repRecords)[static_cast<size_t>(it->second)];
  // A record without a base or without offsets also counts as none.
  return rep && rep->base && !rep->offsets.empty() ? rep : nullptr;
}

// ------------------------------------------------------------ structure

void CLayoutRenderer::PaintStructure(CGDSStructure* s) {
  const double scale = m_view.Current().scaleX * m_paintScale;
  // A zero, negative, NaN or infinite scale draws nothing.
  if (!s || !(scale > 0) || !std::isfinite(scale)) return;
  DPoint lo, hi;
  if (!s->GetBBox(&lo, &hi)) return;
  m_top = s;
  // One byte per window pixel, zeroed for each structure, so the overlay's dots are not held back
  // by pixels the top structure marked.
  m_pixelMap.assign(static_cast<size_t>(m_width) * static_cast<size_t>(m_height), 0);
  m_canvas.pixelMap = m_pixelMap.data();
  m_canvas.pixelMapSize = static_cast<int64_t>(m_pixelMap.size());
  const DBox box{lo.x, lo.y, hi.x, hi.y};
  if (BoxOverlaps(box, m_visible)) {
    m_result.drawn = true;
    // Any structure drawn counts as level 1 at least.
    m_result.deepestLevel = std::max(m_result.deepestLevel, 1);
    const double t = Threshold();
    // The whole structure is below the resolution when even its larger side is smaller than the
    // threshold: it becomes one dot.
    if (t > std::max(hi.x - lo.x, hi.y - lo.y)) {
      PaintTinyStructure(s);
    } else if (s->layerGroups) {
      PaintPenSaver saver(*m_dc);
      for (LayerGroup* g : *s->layerGroups) {
        if (!g) continue;
        for (CGDSElement* e : g->elems) {
          // Stop counts the element. A stop breaks this inner loop, and the check below it ends
          // the outer loop over layer groups.
          if (Stop()) break;
          // An element whose box is not cached yet is drawn all the same.
          if (!e || (e->flags & kElemRefEmpty)) continue;
          PaintTopElement(s, e, t);
        }
        if (m_stop && m_stop->Stopped()) break;
      }
    }
    // References are walked only after all of the structure's own elements.
    if (!(m_stop && m_stop->Stopped())) PaintTopReferences(s);
  }
  m_pixelMap.clear();
  // shrink_to_fit gives the map's memory back, since its size follows the window.
  m_pixelMap.shrink_to_fit();
  m_canvas.pixelMap = nullptr;
  m_canvas.pixelMapSize = 0;
  ClearFlattenState(m_flat);
}

void CLayoutRenderer::PaintTinyStructure(CGDSStructure* s) {
  if (!InsideVisible(s->x1, s->y1)) return;
  int l = -1, d = -1;
  // The colour comes from the first element FindLayeredElement reports, with its layer and
  // datatype written to l and d.
  CGDSElement* e = s->FindLayeredElement(&l, &d);
  LayerStatus* style = e ? m_layers.Get(uint16_t(l), uint16_t(d)) : nullptr;
  // Nothing of its own to take a colour from (a structure of references
  // only): its references still make their pixels.
  if (!style) return;
  PaintPoint p;
  const bool valid = PixelOf(s->x1, s->y1, &p);
  // An off-picture point is not looked up in the map: Marked would index outside it, and MarkPoint
  // fails for it anyway.
  if (valid && Marked(p)) return;
  PaintPenSaver saver(*m_dc);
  SelectLayerPen(*style);  // the structure's dot shows even on a hidden layer
  MarkPoint(s->x1, s->y1, true);
  // The folded copies of that element each get their own dot.
  if (const RepElemRecord* rep = RepeatsOf(s, e)) PaintRepeatDots(e, *rep, *style);
}

void CLayoutRenderer::PaintTopElement(CGDSStructure* s, CGDSElement* e, double t) {
  DBox box;
  // An element without a box is skipped.
  if (!ElementBox(e, box)) return;
  const DPoint lo{box.x1, box.y1}, hi{box.x2, box.y2};
  double size;
  if (e->kind == kElemText) {
    if (!m_settings.drawText) return;
    const char* text = e->GetString();
    if (!text || !*text) return;
    int w = 0, h = 0;
    Measure(text, &w, &h);
    // A text's size is the larger of its measured width and the font's sample height, in pixels,
    // divided by the zoom.
    size = std::max(w, m_textHeight) / m_view.Current().scaleX;
  } else {
    size = std::max(hi.x - lo.x, hi.y - lo.y);
  }
  // The tiny test comes before the reference test, so a tiny reference also becomes one dot here.
  if (t > size) {
    PaintTinyElement(s, e, lo);
    return;
  }
  // Larger references are left to PaintTopReferences.
  if (e->IsRef()) return;  // drawn with the references
  LayerStatus* style = m_layers.Get(e->layer, e->GetDataType());
  if (!style || !style->visible) return;
  // Texts and elements with folded copies are not culled by their own box: a copy may be on the
  // picture while the base is not.
  if (e->kind != kElemText && !RepeatsOf(s, e)) {
    // Off the picture, outline pen included, nothing of it would show.
    double margin = (double(std::min<uint32_t>(style->outlineWidth, 0xFFFF)) + 2) * t / m_settings.Resolution();
    // A path also reaches half its width plus its larger end extension beyond its points.
    if (e->kind == kElemPath)
      margin += e->GetWidthUU() / 2 + std::max(std::fabs(e->GetBgnExtnUU()), std::fabs(e->GetEndExtnUU()));
    if (!BoxOverlaps({lo.x - margin, lo.y - margin, hi.x + margin, hi.y + margin}, m_visible)) return;
  }
  PaintPenSaver saver(*m_dc);
  SelectLayerPen(*style);
  switch (e->kind) {
    case kElemBoundary: PaintPolygonElement(e, *style); break;
    case kElemBox: PaintPolygonElement(e, *style); break;
    case kElemPath: PaintPathElement(e, *style); break;
    case kElemText: PaintTextElement(e, *style); break;
    // An unknown kind is logged and drawn neither itself nor as copies.
    default: ModelLog(ModelLogLevel::Message, "Unknown elem type!"); return;
  }
  // Every kind but box then draws its folded copies.
  if (e->kind != kElemBox) PaintRepeatsOf(s, e, *style, t > size);
}

void CLayoutRenderer::PaintTinyElement(CGDSStructure* s, CGDSElement* e, DPoint lo) {
  const RepElemRecord* rep = RepeatsOf(s, e);
  const bool inside = InsideVisible(lo.x, lo.y);
  // With repeats, a base point off the picture still lets its copies make dots.
  if (!inside && !rep) return;
  int l = -1, d = -1;
  if (!e->GetLayerDataType(&l, &d)) {
    ModelLog(ModelLogLevel::Message, "could not find first real layer!");
    return;
  }
  LayerStatus* style = m_layers.Get(uint16_t(l), uint16_t(d));
  if (!style || !style->visible) return;
  if (inside) {
    PaintPoint p;
    // A pixel already set stands for this element and its copies too.
    if (PixelOf(lo.x, lo.y, &p) && Marked(p)) return;
  }
  PaintPenSaver saver(*m_dc);
  SelectLayerPen(*style);
  // The base dot only when its point is visible; MarkPoint culls each copy's dot itself.
  if (inside) MarkPoint(lo.x, lo.y, true);
  if (rep) PaintRepeatDots(e, *rep, *style);
}

// ------------------------------------------------------------- elements

const int32_t* CLayoutRenderer::ElementPoints(CGDSElement* e, uint32_t* n) {
  CGDSLib* lib = e->GetLib();
  if (!lib) return nullptr;
  // A side effect the painters rely on: the cached unit size follows the library of the element
  // last unpacked. Without a library, n is left untouched.
  m_unitSize = lib->userUnits;
  *n = e->GetNumPoints();
  return *n ? e->UnpackXY() : nullptr;
}

void CLayoutRenderer::PaintPolygonElement(CGDSElement* e, const LayerStatus& style) {
  uint32_t n = 0;
  const int32_t* xy = ElementPoints(e, &n);
  if (!xy) return;
  PaintPointF* pts = FittedBuffer(n);
  // Database coordinates become user units through the unit size, then fitted coordinates.
  for (uint32_t i = 0; i < n; ++i) pts[i] = Fitted(xy[2 * i] * m_unitSize, xy[2 * i + 1] * m_unitSize);
  CPaintPolygon poly(m_canvas.pointBuffer);
  poly.SetPoints(pts, n);
  // The polygon painter reads the renderer's buffer; its highlight comes from the selection test
  // on the unmoved database points.
  poly.Draw(*m_dc, m_canvas, m_view.Current(), style, TestSelection(e, xy, n));
  poly.points = nullptr;  // ours
}

namespace {

// Lengthens a flush path end by d (fitted units) away from its neighbour:
// along y when the two differ in y, else along x.
void ExtendEnd(PaintPointF& end, const PaintPointF& next, double d) {
  // For example, end (0, 0) with neighbour (0, 10) and d = 2 moves to (0, -2). End (5, 3) with
  // neighbour (0, 3) moves to (7, 3). In both cases the end moves away from its neighbour.
  if (end.y != next.y) end.y += end.y <= next.y ? -d : d;
  else end.x += end.x <= next.x ? -d : d;
}

}  // namespace

void AdjustPathEnds(PaintPointF* pts, uint32_t n, int pathType, double bgn, double end, double paintScale,
                    bool zeroLength) {
  // A path of fewer than two points has no end segment and is left as it is.
  if (n < 2) return;
  if (pathType == 4) {
    // Only type 4 takes the extensions; a zero extension leaves its end alone.
    if (bgn != 0) ExtendEnd(pts[0], pts[1], bgn * paintScale);
    if (end != 0) ExtendEnd(pts[n - 1], pts[n - 2], end * paintScale);
  }
  // A path of square ends whose points coincide still shows.
  if (zeroLength && pathType == 2) pts[1].x += 1;
}

void CLayoutRenderer::PaintPathElement(CGDSElement* e, const LayerStatus& style, int32_t dx, int32_t dy) {
  uint32_t n = 0;
  const int32_t* xy = ElementPoints(e, &n);
  if (!xy) return;
  PaintPointF* pts = FittedBuffer(n);
  int64_t length = 0;
  for (uint32_t i = 0; i < n; ++i) {
    // Offsets are added in 64 bits, so a copy's coordinate cannot overflow 32 bits before it is
    // scaled.
    pts[i] = Fitted(double(int64_t(xy[2 * i]) + dx) * m_unitSize, double(int64_t(xy[2 * i + 1]) + dy) * m_unitSize);
    if (i > 0)
      length += std::llabs(int64_t(xy[2 * i]) - xy[2 * i - 2]) + std::llabs(int64_t(xy[2 * i + 1]) - xy[2 * i - 1]);
  }
  AdjustPathEnds(pts, n, e->GetPathType(), e->GetBgnExtnUU(), e->GetEndExtnUU(), m_paintScale, length == 0);
  CPaintPath path;
  // The width in user units times the fit scale is in fitted units; the view transformer applies
  // the zoom.
  path.width = e->GetWidthUU() * m_paintScale;
  path.pathType = e->GetPathType();
  // The count is capped at INT32_MAX for the path painter's int count.
  path.SetPoints(static_cast<int32_t>(std::min<uint32_t>(n, INT32_MAX)), pts);
  path.Draw(*m_dc, m_view.Current(), style, TestSelection(e, xy, n, dx, dy), m_settings.highlightColour);
  path.points = nullptr;
}

void CLayoutRenderer::PaintTextElement(CGDSElement* e, const LayerStatus& style, int32_t dx, int32_t dy) {
  // Only texts of exactly one point are drawn.
  if (!m_settings.drawText || e->GetNumPoints() != 1) return;
  CGDSLib* lib = e->GetLib();
  if (!lib) return;
  m_unitSize = lib->userUnits;
  const char* text = e->GetString();
  int x = 0, y = 0;
  if (!text || !e->GetFirstXY(&x, &y)) return;
  PaintPointF at = Fitted(double(int64_t(x) + dx) * m_unitSize, double(int64_t(y) + dy) * m_unitSize);
  CPaintFastText painter;
  painter.position = &at;
  painter.font = &m_textFont;
  painter.element = e;
  painter.SetAngle(e->GetAngle());
  int32_t at32[2] = {x, y};
  // The selection sees the text's own point, with the copy's offset passed beside it.
  painter.Draw(*m_dc, m_canvas, text, style, TestSelection(e, at32, 1, dx, dy));
}

// ------------------------------------------------------ repeated copies

void CLayoutRenderer::PaintRepeatsOf(CGDSStructure* s, CGDSElement* e, const LayerStatus& style, bool tiny) {
  const RepElemRecord* rep = RepeatsOf(s, e);
  // Stop counts the copies of the element once before any are drawn.
  if (!rep || Stop()) return;
  PaintPenSaver saver(*m_dc);
  SelectLayerPen(style);
  if (tiny) PaintRepeatDots(e, *rep, style);
  else PaintRepeats(e, *rep, style);
}

void CLayoutRenderer::PaintRepeats(CGDSElement* e, const RepElemRecord& rep, const LayerStatus& style) {
  // Paths and texts go through their element painters once per offset. Each of those calls unpacks
  // the points again and checks for a stop between copies.
  if (e->kind == kElemPath || e->kind == kElemText) {
    for (const RepOffset& o : rep.offsets) {
      if (Stop()) return;
      if (e->kind == kElemPath) PaintPathElement(e, style, o.dx, o.dy);
      else PaintTextElement(e, style, o.dx, o.dy);
    }
    return;
  }
  uint32_t n = 0;
  const int32_t* xy = ElementPoints(e, &n);
  if (!xy) return;
  // Polygon points are unpacked once and only re-fitted for each offset.
  PaintPointF* pts = FittedBuffer(n);
  CPaintPolygon poly(m_canvas.pointBuffer);
  for (const RepOffset& o : rep.offsets) {
    for (uint32_t i = 0; i < n; ++i)
      pts[i] = Fitted(double(int64_t(xy[2 * i]) + o.dx) * m_unitSize, double(int64_t(xy[2 * i + 1]) + o.dy) * m_unitSize);
    poly.SetPoints(pts, n);
    // Folded polygon copies are drawn with highlight 0.
    poly.Draw(*m_dc, m_canvas, m_view.Current(), style, 0);
  }
  poly.points = nullptr;
}

void CLayoutRenderer::PaintRepeatDots(CGDSElement* e, const RepElemRecord& rep, const LayerStatus& style) {
  (void)style;  // the dots take the pen already selected
  CGDSLib* lib = e->GetLib();
  int x = 0, y = 0;
  // Each copy's dot is the element's first point moved by the offset. The map keeps copies that
  // fall on the same pixel from being drawn twice.
  if (!lib || !e->GetFirstXY(&x, &y)) return;
  m_unitSize = lib->userUnits;
  for (const RepOffset& o : rep.offsets)
    MarkPoint(double(int64_t(x) + o.dx) * m_unitSize, double(int64_t(y) + o.dy) * m_unitSize, true);
}

// ------------------------------------------------------------ references

void CLayoutRenderer::PaintTopReferences(CGDSStructure* s) {
  std::vector<CGDSStructure*>* nodes = s->GetChildren();
  if (!nodes) return;
  for (CGDSStructure* node : *nodes) {
    if (m_stop && m_stop->Stopped()) break;
    CGDSElement* r = node ? node->refElem : nullptr;
    // Only structure and array references that resolve to a structure are followed; other child
    // nodes are passed over.
    if (!r || !r->GetRefStructure() || (r->kind != kElemSRef && r->kind != kElemARef)) continue;
    if (m_select && r->GetLib()) {
      // The reference itself, by its placement points.
      m_unitSize = r->GetLib()->userUnits;
      uint32_t n = r->GetNumPoints();
      const int32_t* xy = r->UnpackXY();
      m_refPoints.resize(n);
      // Placement points are turned into user units with the reference's own library unit.
      for (uint32_t i = 0; xy && i < n; ++i) m_refPoints[i] = DPoint{xy[2 * i] * m_unitSize, xy[2 * i + 1] * m_unitSize};
      // The answer is not kept: the call only offers the reference itself to the selection.
      if (xy) TestSelection(r, m_refPoints.data(), static_cast<int32_t>(n));
    }
    m_stack.clear();
    // Each reference starts a fresh walk: one transform taken from the reference, and a path
    // holding the top structure only.
    m_stack.emplace_back();
    if (r->kind == kElemSRef) m_stack.back().SetFromSRef(r);
    else m_stack.back().SetFromARef(r);
    m_path.assign(1, s);
    // The referenced structure is level 2, since the top is level 1.
    PaintRefStructure(r->GetRefStructure(), 2);
  }
  // Nothing of the walk outlives the paint.
  m_stack.clear();
  m_path.clear();
}

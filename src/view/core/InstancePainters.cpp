// The instance painters: one element of a referenced structure in every place
// its reference chain puts it. Each first decides from the box of all
// instances whether anything shows, then draws one pixel (all instances below
// the resolution), a crossed box (array outline mode) or the instances in
// full (all of them, or in edges mode only those on the border of their
// array).
#include <algorithm>
#include <cmath>

#include "layoutdb/GDSLib.h"
#include "view/core/LayoutRenderer.h"

namespace {

// The largest side of the box, which is what the resolution threshold is compared against.
double BoxSize(const DBox& b) { return std::max(std::fabs(b.x2 - b.x1), std::fabs(b.y2 - b.y1)); }

// The bounding box of copy i's n points.
DBox CopyBox(const CPointBuf& buf, int32_t i, int32_t n) {
  DBox b;
  CalcPointsBBox(buf.Copy(i), n, &b);
  return b;
}

// The box grown by v on every side.
DBox Grown(DBox b, double v) { return {b.x1 - v, b.y1 - v, b.x2 + v, b.y2 + v}; }

}  // namespace

bool CLayoutRenderer::RecordGates(const LayerStatus* style, int depth) const {
  // style is tested before its visible flag is read, so a null style simply fails.
  return style && style->visible && m_top && m_top->inUse && depth <= m_settings.drawDepth;
}

void CLayoutRenderer::PrepareEdgesFilter(const CRefChain& chain) {
  int outer = 1, rows = 1, cols = 1;
  chain.GetArefCounts(&outer, &rows, &cols);
  // The counts are floored at 1, so a chain without arrays gives m_edgeInner = 1, which turns off
  // the filter in EdgesPass.
  m_edgeCols = std::max(cols, 1);
  m_edgeRows = std::max(rows, 1);
  m_edgeInner = int64_t(m_edgeCols) * m_edgeRows;
}

bool CLayoutRenderer::EdgesPass(int64_t i) const {
  // Every instance passes outside edges mode, or when the innermost array holds a single cell.
  if (m_settings.arrayMode != ArrayDisplayMode::kArrayEdges || m_edgeInner <= 1) return true;
  // Instance i within its innermost array: the rows of a column are
  // consecutive. Under nested arrays every copy of the innermost array
  // shows its own border.
  const int64_t j = i % m_edgeInner;
  // With 3 columns by 4 rows and i=17: j=5, col=1, row=1, which is interior, so it is filtered
  // out. With i=4: col=1, row=0, which is on the border.
  const int64_t col = j / m_edgeRows, row = j % m_edgeRows;
  return col == 0 || col == m_edgeCols - 1 || row == 0 || row == m_edgeRows - 1;
}

void CLayoutRenderer::DrawCrossBox(const DBox& b, const LayerStatus& style) {
  PaintPointF* pts = FittedBuffer(8);
  // One 8-point polygon traces the outline, then the diagonal x1y1 to x2y2, then the diagonal x2y1
  // to x1y2.
  const double xs[8] = {b.x1, b.x2, b.x2, b.x1, b.x1, b.x2, b.x2, b.x1};
  const double ys[8] = {b.y1, b.y1, b.y2, b.y2, b.y1, b.y2, b.y1, b.y2};
  for (int i = 0; i < 8; ++i) pts[i] = Fitted(xs[i], ys[i]);
  CPaintPolygon poly(m_canvas.pointBuffer);
  poly.SetPoints(pts, 8);
  poly.Draw(*m_dc, m_canvas, m_view.Current(), style, 0);
  poly.points = nullptr;
}

const CPointBuf* CLayoutRenderer::ExpandInstances(CElemPaintRec& rec, bool useMap) {
  CRefChain* chain = rec.chain;
  const LayerStatus& style = *rec.layer;
  const DBox box{rec.x1, rec.y1, rec.x2, rec.y2};
  const double t = Threshold();
  // If the whole record box is below the threshold, one pixel at its corner stands for every
  // instance, without expanding the chain.
  if (t > BoxSize(box)) {
    if (InsideVisible(box.x1, box.y1)) MarkPoint(box.x1, box.y1, useMap);
    return nullptr;
  }
  // Outline mode draws the record box crossed and expands nothing.
  if (m_settings.arrayMode == ArrayDisplayMode::kArrayOutline) {
    DrawCrossBox(box, style);
    return nullptr;
  }
  chain->Expand(m_flat);
  const CPointBuf* pts = chain->pcoords;
  if (!pts || pts->copies == 0 || !chain->boxes) return nullptr;
  PrepareEdgesFilter(*chain);
  // Judged from the first instance's corner box alone; if it is below the threshold, each instance
  // becomes a pixel instead of a shape.
  if (t > BoxSize(CopyBox(*chain->boxes, 0, 4))) {
    // Each instance is below the resolution: a pixel at its first point.
    for (int32_t i = 0; i < pts->copies; ++i) {
      const DPoint& p = pts->Copy(i)[0];
      // The edges filter applies here too, so in edges mode only border instances get a pixel.
      if (EdgesPass(i) && InsideVisible(p.x, p.y)) MarkPoint(p.x, p.y, useMap);
    }
    return nullptr;
  }
  // A null return tells the caller nothing is left to draw in full.
  return pts;
}

bool CLayoutRenderer::InstanceShows(const CRefChain& chain, int32_t i) const {
  // i is checked against the box count as well, since the point and box buffers are counted
  // separately.
  return EdgesPass(i) && i < chain.boxes->copies && BoxOverlaps(CopyBox(*chain.boxes, i, 4), m_visible);
}

void CLayoutRenderer::PaintRefPolygon(CElemPaintRec& rec) {
  if (!rec.chain || !rec.layer || !BoxOverlaps(DBox{rec.x1, rec.y1, rec.x2, rec.y2}, m_visible)) return;
  PaintPenSaver saver(*m_dc);
  SelectLayerPen(*rec.layer);
  // useMap is true: polygon pixels go into the pixel map.
  const CPointBuf* pts = ExpandInstances(rec, true);
  if (!pts) return;
  const int32_t n = pts->pointsPerCopy;
  // One fitted buffer of n points is reused for every instance.
  PaintPointF* fitted = FittedBuffer(static_cast<size_t>(n));
  CPaintPolygon poly(m_canvas.pointBuffer);
  for (int32_t i = 0; i < pts->copies; ++i) {
    if (Poll(i)) break;
    if (!InstanceShows(*rec.chain, i)) continue;
    const DPoint* in = pts->Copy(i);
    for (int32_t k = 0; k < n; ++k) fitted[k] = Fitted(in[k].x, in[k].y);
    poly.SetPoints(fitted, static_cast<uint32_t>(n));
    // The selection is tested on the world points, not the fitted ones.
    poly.Draw(*m_dc, m_canvas, m_view.Current(), *rec.layer, TestSelection(rec.chain->element, in, n));
  }
  poly.points = nullptr;
}

void CLayoutRenderer::PaintRefPath(CElemPaintRec& rec) {
  if (!rec.chain || !rec.layer || !BoxOverlaps(DBox{rec.x1, rec.y1, rec.x2, rec.y2}, m_visible)) return;
  PaintPenSaver saver(*m_dc);
  SelectLayerPen(*rec.layer);
  // Paths leave the pixel map alone: their marks may fall on marked pixels.
  const CPointBuf* pts = ExpandInstances(rec, false);
  if (!pts) return;
  const int32_t n = pts->pointsPerCopy;
  PaintPointF* fitted = FittedBuffer(static_cast<size_t>(n));
  CPaintPath path;
  // The world width is scaled by m_paintScale for drawing.
  path.width = rec.width * m_paintScale;
  path.pathType = rec.pathType;
  for (int32_t i = 0; i < pts->copies; ++i) {
    if (Poll(i)) break;
    if (!InstanceShows(*rec.chain, i)) continue;
    const DPoint* in = pts->Copy(i);
    double length = 0;
    for (int32_t k = 0; k < n; ++k) {
      fitted[k] = Fitted(in[k].x, in[k].y);
      // A Manhattan length in world units, used only to flag a path whose points all coincide:
      // (0,0),(0,0) gives 0.
      if (k > 0) length += std::fabs(in[k].x - in[k - 1].x) + std::fabs(in[k].y - in[k - 1].y);
    }
    // The ends are extended in fitted coordinates, after all points are converted.
    AdjustPathEnds(fitted, static_cast<uint32_t>(n), rec.pathType, rec.bgnExtn, rec.endExtn, m_paintScale,
                   length == 0);
    path.SetPoints(n, fitted);
    path.DrawOnCanvas(*m_dc, m_canvas, *rec.layer, TestSelection(rec.chain->element, in, n));
  }
  path.points = nullptr;
}

void CLayoutRenderer::PaintRefText(const CTextPaintRec& rec, const LayerStatus& style) {
  CRefChain* chain = rec.chain;
  if (!chain || rec.text.empty()) return;
  int w = 0, h = 0;
  Measure(rec.text, &w, &h);
  // The text margin in user units: the larger of the text height and measured width, divided by
  // scaleX. For example, width 60, height 12 and scaleX 2 give 30.
  const double v = std::max(m_textHeight, w) / m_view.Current().scaleX;
  const DBox box{rec.box.x1, rec.box.y1, rec.box.x2, rec.box.y2};
  const DBox textBox = Grown(box, v);
  if (!BoxOverlaps(textBox, m_visible)) return;
  PaintPenSaver saver(*m_dc);
  SelectLayerPen(style);
  const double t = Threshold();
  // If the whole text block is below the threshold, one pixel at the box corner stands for all
  // instances.
  if (t > BoxSize(textBox)) {
    if (InsideVisible(box.x1, box.y1)) MarkPoint(box.x1, box.y1, false);
    return;
  }
  if (m_settings.arrayMode == ArrayDisplayMode::kArrayOutline) {
    DrawCrossBox(box, style);
    return;
  }
  chain->Expand(m_flat);
  const CPointBuf* pts = chain->pcoords;
  if (!pts || pts->copies == 0 || !chain->boxes) return;
  PrepareEdgesFilter(*chain);
  const CPointBuf& corners = *chain->boxes;
  CPaintFastText painter;
  painter.font = &m_textFont;
  painter.element = chain->element;
  painter.SetAngle(rec.angle);
  for (int32_t i = 0; i < pts->copies; ++i) {
    if (Poll(i)) break;
    if (!EdgesPass(i)) continue;
    const DPoint& p = pts->Copy(i)[0];
    // A margin below the threshold turns every instance into a pixel at its anchor.
    if (t > v) {
      if (InsideVisible(p.x, p.y)) MarkPoint(p.x, p.y, false);
      continue;
    }
    // The instance's corner box is grown by the margin, so a label anchored just outside the view
    // still shows.
    if (i >= corners.copies || !BoxOverlaps(Grown(CopyBox(corners, i, 4), v), m_visible)) continue;
    PaintPointF at = Fitted(p.x, p.y);
    painter.position = &at;
    painter.Draw(*m_dc, m_canvas, rec.text, style, 0);
  }
}

void CLayoutRenderer::PaintRefRepeatPolygons(CElemPaintRec& rec, const CGDSElement* base,
                                              const RepOffsetList& offsets) {
  CRefChain* chain = rec.chain;
  int fx = 0, fy = 0;
  if (!chain || !rec.layer || offsets.empty() || !base->GetFirstXY(&fx, &fy)) return;
  const LayerStatus& style = *rec.layer;
  const DBox box{rec.x1, rec.y1, rec.x2, rec.y2};
  // The base's first XY, scaled into user units, is the origin the repeats are expanded from.
  const DPoint origin{fx * m_flat.userUnitScale, fy * m_flat.userUnitScale};
  PaintPenSaver saver(*m_dc);
  SelectLayerPen(style);
  const double t = Threshold();
  if (t > BoxSize(box)) {
    // All instances of the base lie within one pixel, so the copies of the
    // first instance stand for the copies of all of them.
    chain->ExpandInto(origin, offsets, m_flat, false);
    if (const CPointBuf* pts = chain->pcoords) {
      // No copies gives m = 0. Only the points of the first copy, read from pPts at index 0, are
      // marked.
      const int32_t m = pts->copies > 0 ? pts->pointsPerCopy : 0;
      for (int32_t k = 0; k < m; ++k) {
        const DPoint& p = pts->pPts[k];
        if (InsideVisible(p.x, p.y)) MarkPoint(p.x, p.y, true);
      }
    }
    // Buffers are released after each expansion, and boxes is pointed back at m_flat.boxes before
    // the chain is used again.
    chain->ReleaseBuffers(&m_flat);
    chain->boxes = &m_flat.boxes;
    return;
  }
  if (m_settings.arrayMode == ArrayDisplayMode::kArrayOutline) {
    chain->ExpandInto(origin, offsets, m_flat, true);
    if (const CPointBuf* pts = chain->pcoords) {
      if (pts->copies > 0) {
        const DPoint q0 = pts->pPts[0];
        // Each point after the first gives its shift from the first, and the record box is drawn
        // crossed at that shift: q0 (0,0) and a point (5,2) move it by (5,2).
        for (int32_t k = 1; k < pts->pointsPerCopy; ++k) {
          const double dx = pts->pPts[k].x - q0.x, dy = pts->pPts[k].y - q0.y;
          DrawCrossBox({box.x1 + dx, box.y1 + dy, box.x2 + dx, box.y2 + dy}, style);
        }
      }
    }
    chain->ReleaseBuffers(&m_flat);
    chain->boxes = &m_flat.boxes;
    return;
  }
  CPaintPolygon poly(m_canvas.pointBuffer);
  PrepareEdgesFilter(*chain);
  for (const RepOffset& o : offsets) {
    // Stop is checked once per offset here, and per instance through Poll.
    if (m_stop && m_stop->Stopped()) break;
    const int offset[2] = {o.dx, o.dy};
    chain->ExpandAt(offset, m_flat);
    const CPointBuf* pts = chain->pcoords;
    if (pts) {
      const int32_t n = pts->pointsPerCopy;
      PaintPointF* fitted = FittedBuffer(static_cast<size_t>(n));
      for (int32_t i = 0; i < pts->copies; ++i) {
        if (Poll(i)) break;
        // Here each copy's own point box is tested, not a corner box.
        if (!EdgesPass(i) || !BoxOverlaps(CopyBox(*pts, i, n), m_visible)) continue;
        const DPoint* in = pts->Copy(i);
        for (int32_t k = 0; k < n; ++k) fitted[k] = Fitted(in[k].x, in[k].y);
        poly.SetPoints(fitted, static_cast<uint32_t>(n));
        poly.Draw(*m_dc, m_canvas, m_view.Current(), style, 0);
      }
    }
    chain->ReleaseBuffers(&m_flat);
    chain->boxes = &m_flat.boxes;
  }
  poly.points = nullptr;
}

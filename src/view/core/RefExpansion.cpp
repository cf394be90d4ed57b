// The reference expansion: walks what the top structure references, depth
// first, with one transform per level, and hands every element with the
// corners of all its placed instances to the instance painters. An instance
// is carried by the four corners of the element's box; the points themselves
// are expanded only when a painter draws the full shapes.
#include <algorithm>

#include "layoutdb/Flatten.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/ModelLog.h"
#include "view/core/LayoutRenderer.h"

void CLayoutRenderer::PaintRefStructure(CGDSStructure* s, int depth) {
  if (!s || (!s->layerGroups && !s->refs)) return;
  if (std::find(m_path.begin(), m_path.end(), s) != m_path.end()) {
    if (!m_cycleReported) {
      const CGDSStructure* holder = m_path.back();
      ModelLog(ModelLogLevel::Message,
               "Cyclic reference: structure %s places %s, which already contains it; that reference is not drawn.",
               holder->GetName() ? holder->GetName() : "?", s->GetName() ? s->GetName() : "?");
      m_cycleReported = true;
    }
    return;
  }
  if (m_path.size() > static_cast<size_t>(kMaxRefNesting)) {
    if (!m_nestingReported) {
      ModelLog(ModelLogLevel::Message, "References nested deeper than %d levels are not drawn.", kMaxRefNesting);
      m_nestingReported = true;
    }
    return;
  }
  m_path.push_back(s);
  auto stopped = [this] { return m_stop && m_stop->Stopped(); };
  auto follow = [&](CGDSElement* r) {
    m_stack.emplace_back();
    if (r->kind == kElemSRef) m_stack.back().SetFromSRef(r);
    else if (r->kind == kElemARef) m_stack.back().SetFromARef(r);
    else ModelLog(ModelLogLevel::Message, "Unknown Elem type for ref. structure\n");
    CGDSStructure* target = r->GetRefStructure();
    if (target && !Stop()) PaintRefStructure(target, depth + 1);
    m_stack.pop_back();
  };
  if (s->layerGroups) {
    for (LayerGroup* g : *s->layerGroups) {
      if (!g) continue;
      for (CGDSElement* e : g->elems) {
        if (stopped()) break;
        if (!e) continue;
        if (e->IsRef()) {
          follow(e);
          continue;
        }
        if (Stop()) break;
        PaintRefElement(e, depth);
        if (const RepElemRecord* rep = RepeatsOf(s, e)) {
          if (e->kind == kElemBoundary) PaintRefRepeats(e, *rep, depth);
          else PaintRefCopies(e, *rep, depth);
        }
      }
      if (stopped()) break;
    }
  }
  if (s->refs && !stopped()) {
    for (CGDSElement* r : *s->refs) {
      if (r && r->IsRef()) follow(r);
      if (stopped()) break;
    }
  }
  m_path.pop_back();
}

LayerStatus* CLayoutRenderer::RefLayerStatus(const CGDSElement* e, bool repeated) {
  const uint16_t l = e->layer, d = e->GetDataType();
  LayerStatus* style = m_layers.Get(l, d);
  if (style) return style;
  if (repeated) ModelLog(ModelLogLevel::Message, "unidentified layer %d %d??\n", l, d);
  else ModelLog(ModelLogLevel::Message, "unidentified layer %d??\n", l);
  return m_layers.GetOrCreate(l, d, CreateDefaultLayerStatus);
}

CLayoutRenderer::Corners CLayoutRenderer::ExpandCorners(const CGDSElement* e, double unit) {
  const int32_t k = static_cast<int32_t>(m_stack.size());
  bool single = k > 0;
  for (int32_t level = 0; level < k && single; ++level) single = !m_stack[static_cast<size_t>(level)].aref;
  if (single) {
    // No array on the path, as under most references: one instance, its
    // corners taken through the levels innermost first, the same steps as
    // the general walk below without its working copies.
    DBox box;
    if (!ElementBox(e, box)) return Corners::None;
    DPoint corners[4] = {{box.x1, box.y1}, {box.x2, box.y1}, {box.x2, box.y2}, {box.x1, box.y2}};
    for (int32_t level = k - 1; level >= 0; --level) m_stack[static_cast<size_t>(level)].Apply(corners, 4);
    CPointBuf& b = m_flat.boxes;
    b.Prepare(1, 4);
    b.Append(corners);
    return Corners::Listed;
  }
  const int64_t n = StackCopies(m_stack.data(), k);
  DBox box;
  if (n <= 0 || !ElementBox(e, box)) return Corners::None;
  // Listing every instance of a large array would take gigabytes.
  if (n > kMaxListedInstances) return Corners::TooMany;
  DPoint corners[4] = {{box.x1, box.y1}, {box.x2, box.y1}, {box.x2, box.y2}, {box.x1, box.y2}};
  CPointBuf& a = m_flat.boxWork;
  CPointBuf& b = m_flat.boxes;
  a.Prepare(n, 4);
  b.Prepare(n, 4);
  m_stack[static_cast<size_t>(k - 1)].Apply(corners, 4);
  a.Append(corners);
  ReplicateByAref(a, b, m_stack[static_cast<size_t>(k - 1)], unit);
  for (int32_t level = k - 2; level >= 0; --level) {
    const CRTM& t = m_stack[static_cast<size_t>(level)];
    a.copies = 0;
    for (int32_t i = 0; i < b.copies; ++i) {
      a.Append(b.Copy(i));
      t.Apply(a.Copy(a.copies - 1), 4);
    }
    b.copies = 0;
    ReplicateByAref(a, b, t, unit);
  }
  return b.copies > 0 ? Corners::Listed : Corners::None;
}

DBox CLayoutRenderer::PlacedHull(DBox box, double unit) const {
  for (size_t level = m_stack.size(); level-- > 0;) {
    const CRTM& t = m_stack[level];
    DPoint c[4] = {{box.x1, box.y1}, {box.x2, box.y1}, {box.x2, box.y2}, {box.x1, box.y2}};
    t.Apply(c, 4);
    CalcPointsBBox(c, 4, &box);
    if (const ArefBlock* a = t.aref) {
      // The last column and row of the lattice (steps in the holder's units).
      const double cx = (a->cols - 1) * a->colStepX * unit, cy = (a->cols - 1) * a->colStepY * unit;
      const double rx = (a->rows - 1) * a->rowStepX * unit, ry = (a->rows - 1) * a->rowStepY * unit;
      const DBox first = box;
      for (const DPoint& d : {DPoint{cx, cy}, DPoint{rx, ry}, DPoint{cx + rx, cy + ry}})
        BoxUnion(box, {first.x1 + d.x, first.y1 + d.y, first.x2 + d.x, first.y2 + d.y});
    }
  }
  return box;
}

void CLayoutRenderer::PaintHull(const DBox& hull, const LayerStatus& style, bool useMap) {
  if (!BoxOverlaps(hull, m_visible)) return;
  PaintPenSaver saver(*m_dc);
  SelectLayerPen(style);
  if (Threshold() > std::max(hull.x2 - hull.x1, hull.y2 - hull.y1)) {
    if (InsideVisible(hull.x1, hull.y1)) MarkPoint(hull.x1, hull.y1, useMap);
    return;
  }
  if (!m_hullReported) {
    ModelLog(ModelLogLevel::Message,
             "An element is placed more than %lld times; it is drawn as the outline of all its places.",
             static_cast<long long>(kMaxListedInstances));
    m_hullReported = true;
  }
  DrawCrossBox(hull, style);
}

void CLayoutRenderer::FillRecord(CElemPaintRec& rec, LayerStatus* style, int depth, const CGDSElement* e) {
  (void)e;
  DBox all = kEmptyBox;
  const CPointBuf& b = m_flat.boxes;
  for (int32_t i = 0; i < b.copies; ++i) {
    // The box of the copy's four corners, then the union (as CalcPointsBBox
    // and BoxUnion do it, in the same order, here without two calls a copy).
    const DPoint* c = b.Copy(i);
    DBox one{c[0].x, c[0].y, c[0].x, c[0].y};
    for (int k = 1; k < 4; ++k) {
      one.x1 = std::min(one.x1, c[k].x);
      one.y1 = std::min(one.y1, c[k].y);
      one.x2 = std::max(one.x2, c[k].x);
      one.y2 = std::max(one.y2, c[k].y);
    }
    all.x1 = std::min(all.x1, one.x1);
    all.y1 = std::min(all.y1, one.y1);
    all.x2 = std::max(all.x2, one.x2);
    all.y2 = std::max(all.y2, one.y2);
  }
  rec.x1 = all.x1, rec.y1 = all.y1, rec.x2 = all.x2, rec.y2 = all.y2;
  if (rec.outline && rec.outlineCount >= 5) {
    const DPoint ring[5] = {{all.x1, all.y1}, {all.x2, all.y1}, {all.x2, all.y2}, {all.x1, all.y2}, {all.x1, all.y1}};
    std::copy(ring, ring + 5, rec.outline);
  }
  rec.layer = style;
  rec.level = depth;
  rec.chain = &m_flat.chain;
}

CRefChain& CLayoutRenderer::StartChain(CGDSElement* e) {
  CRefChain& chain = m_flat.chain;
  chain.pcoords = nullptr;
  chain.boxes = &m_flat.boxes;
  chain.prtm = m_stack.data();
  chain.count = static_cast<int32_t>(m_stack.size());
  chain.element = e;
  return chain;
}

void CLayoutRenderer::EndChain() {
  // The stack and the corner sets stay the walk's: only the expanded points go.
  m_flat.chain.ReleaseBuffers(&m_flat);
  m_flat.chain.prtm = nullptr;
  m_flat.chain.count = 0;
  m_flat.elemRec.chain = nullptr;
}

void CLayoutRenderer::PaintRefElement(CGDSElement* e, int depth) {
  // An element whose box is not cached yet is drawn all the same.
  if (m_stack.empty() || e->GetNumPoints() == 0) return;
  m_result.deepestLevel = std::max(m_result.deepestLevel, depth);
  LayerStatus* style = RefLayerStatus(e, false);
  if (e->kind == kElemText && !m_settings.drawText) return;
  // The painters draw nothing of a hidden layer, below the drawing depth or
  // while the top structure is not in use: those instances are not expanded.
  if (!RecordGates(style, depth)) return;
  const Corners corners = ExpandCorners(e, e->GetUserUnits());
  if (corners == Corners::TooMany) {
    if (Clipping()) {
      ReportUnclipped();
    } else {
      DBox box;
      ElementBox(e, box);
      const bool shape = e->kind == kElemBoundary || e->kind == kElemBox;
      PaintHull(PlacedHull(box, e->GetUserUnits()), *style, shape);
    }
  }
  if (corners != Corners::Listed) return;
  CRefChain& chain = StartChain(e);
  CElemPaintRec& rec = m_flat.elemRec;
  switch (e->kind) {
    case kElemPath:
      FillRecord(rec, style, depth, e);
      rec.width = e->GetWidthUU();
      rec.pathType = e->GetPathType();
      rec.bgnExtn = e->GetBgnExtnUU();
      rec.endExtn = e->GetEndExtnUU();
      if (Clipping()) ClipRefPath(rec);
      else PaintRefPath(rec);
      break;
    case kElemText: {
      CTextPaintRec text;
      FillRecord(rec, style, depth, e);
      text.box.x1 = rec.x1, text.box.y1 = rec.y1, text.box.x2 = rec.x2, text.box.y2 = rec.y2;
      text.box.layer = style;
      text.SetText(e->GetString());
      text.angle = e->GetAngle();
      text.level = depth;
      text.chain = &chain;
      if (Clipping()) ClipRefText(text);
      else PaintRefText(text, *style);
      text.chain = nullptr;  // the state's
      break;
    }
    case kElemBoundary:
    case kElemBox:
      FillRecord(rec, style, depth, e);
      if (Clipping()) ClipRefPolygon(rec);
      else PaintRefPolygon(rec);
      break;
    default: ModelLog(ModelLogLevel::Message, "Unknown Elem type!"); break;
  }
  EndChain();
}

void CLayoutRenderer::PaintRefCopies(CGDSElement* e, const RepElemRecord& rep, int depth) {
  // Each copy is the element placed one step further in: a move by its
  // offset before the references' own transforms.
  const double u = e->GetUserUnits();
  for (const RepOffset& o : rep.offsets) {
    if (Stop()) return;
    m_stack.emplace_back();
    m_stack.back().dx = o.dx * u;
    m_stack.back().dy = o.dy * u;
    PaintRefElement(e, depth);
    m_stack.pop_back();
  }
}

void CLayoutRenderer::PaintRefRepeats(CGDSElement* e, const RepElemRecord& rep, int depth) {
  if (m_stack.empty() || rep.offsets.empty() || e->GetNumPoints() == 0) return;
  LayerStatus* style = RefLayerStatus(e, true);
  if (!RecordGates(style, depth)) return;
  m_flat.userUnitScale = e->GetUserUnits();
  const Corners corners = ExpandCorners(e, m_flat.userUnitScale);
  if (corners == Corners::TooMany) {
    if (Clipping()) {
      ReportUnclipped();
    } else {
      // The base with all its copies, under every instance.
      DBox base;
      ElementBox(e, base);
      DBox group = base;
      const double u = m_flat.userUnitScale;
      for (const RepOffset& o : rep.offsets)
        BoxUnion(group, {base.x1 + o.dx * u, base.y1 + o.dy * u, base.x2 + o.dx * u, base.y2 + o.dy * u});
      PaintHull(PlacedHull(group, u), *style, true);
    }
  }
  if (corners != Corners::Listed) return;
  StartChain(e);
  CElemPaintRec& rec = m_flat.elemRec;
  FillRecord(rec, style, depth, e);
  if (Clipping()) ClipRefRepeats(rec, rep.offsets);
  else PaintRefRepeatPolygons(rec, e, rep.offsets);
  EndChain();
}

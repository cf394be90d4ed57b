// The clipping twins of the instance painters: when the reference walk is
// given a window clipper, each element of a referenced structure is handed
// to it in every place the reference chain puts it (boundaries and boxes as
// polygons, paths as point lists, texts as positions, in user units) instead
// of being drawn. Only instances whose box meets the visible world rectangle
// are handed on; there is no pixel, crossed-box or edges shortcut, since the
// clipper needs every shape in full.
#include "layoutdb/GDSLib.h"
#include "layoutdb/MClipper.h"
#include "layoutdb/ModelLog.h"
#include "view/core/LayoutRenderer.h"

namespace {

// Expands the chain's points and calls hand(points, count, unit) for every
// instance whose corner box overlaps visible, in the chain's instance order;
// unit is the element's size of a database unit in user units.
template <class Hand>
void EachVisibleInstance(CRefChain* chain, FlattenState& st, const DBox& visible, RenderStop* stop, Hand&& hand) {
  if (!chain || !chain->element) return;
  const double unit = chain->element->GetUserUnits();
  chain->Expand(st);
  const CPointBuf* pts = chain->pcoords;
  if (!pts || !chain->boxes) return;
  for (int32_t i = 0; i < pts->copies && i < chain->boxes->copies; ++i) {
    if (stop && stop->Poll(i)) break;
    DBox box;
    CalcPointsBBox(chain->boxes->Copy(i), 4, &box);
    if (BoxOverlaps(box, visible)) hand(pts->Copy(i), pts->pointsPerCopy, unit);
  }
}

// A record of a boundary, box or path with a layer, whose instances together
// meet visible.
bool RecordMeets(const CElemPaintRec& rec, const DBox& visible) {
  return rec.layer && BoxOverlaps(DBox{rec.x1, rec.y1, rec.x2, rec.y2}, visible);
}

}  // namespace

void CLayoutRenderer::ClipRefPolygon(CElemPaintRec& rec) {
  if (!RecordMeets(rec, m_visible)) return;
  EachVisibleInstance(rec.chain, m_flat, m_visible, m_stop, [&](const DPoint* pts, int32_t n, double unit) {
    m_clipSink->ClipBoundaryPts(m_clipOutput, pts, n, unit, rec.layer, true);
  });
}

void CLayoutRenderer::ClipRefPath(CElemPaintRec& rec) {
  if (!RecordMeets(rec, m_visible)) return;
  EachVisibleInstance(rec.chain, m_flat, m_visible, m_stop, [&](const DPoint* pts, int32_t n, double unit) {
    m_clipSink->ClipPathPts(m_clipOutput, pts, n, unit, rec.chain->element, rec.layer);
  });
}

void CLayoutRenderer::ClipRefText(const CTextPaintRec& rec) {
  LayerStatus* layer = rec.box.layer;
  if (!layer || rec.text.empty()) return;
  EachVisibleInstance(rec.chain, m_flat, m_visible, m_stop, [&](const DPoint* pts, int32_t, double unit) {
    m_clipSink->ClipPointPts(m_clipOutput, pts, rec.chain->element, unit, layer);
  });
}

void CLayoutRenderer::ClipRefRepeats(CElemPaintRec& rec, const RepOffsetList& offsets) {
  CRefChain* chain = rec.chain;
  if (!chain || !chain->element || !rec.layer) return;
  const double unit = chain->element->GetUserUnits();
  // Copy by copy, each under every instance of the chain, as the painter
  // draws them.
  for (const RepOffset& o : offsets) {
    if (m_stop && m_stop->Stopped()) break;
    const int offset[2] = {o.dx, o.dy};
    chain->ExpandAt(offset, m_flat);
    if (const CPointBuf* pts = chain->pcoords) {
      const int32_t n = pts->pointsPerCopy;
      for (int32_t i = 0; i < pts->copies; ++i) {
        if (Poll(i)) break;
        DBox box;
        CalcPointsBBox(pts->Copy(i), n, &box);
        if (BoxOverlaps(box, m_visible)) m_clipSink->ClipBoundaryPts(m_clipOutput, pts->Copy(i), n, unit, rec.layer, true);
      }
    }
    chain->ReleaseBuffers(&m_flat);
    chain->boxes = &m_flat.boxes;
  }
}

void CLayoutRenderer::ReportUnclipped() {
  if (m_unclippedReported) return;
  ModelLog(ModelLogLevel::Message, "An element is placed more than %lld times; it is left out of the clipping.",
           static_cast<long long>(kMaxListedInstances));
  m_unclippedReported = true;
}

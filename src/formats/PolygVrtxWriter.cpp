/*
 * Writes the vertex text file: a UNITS and orientation header, then one BGNSTR/ENDSTR block per
 * structure holding one BOUNDARY block per exported ring. Write chooses the walk:
 * WriteHierarchical lists each root's own boundary elements on visible layers, and WriteFlattened
 * writes each root with its shown boundaries plus, through the flattening walk calling
 * WriteBoundaryPoints, those of what it references. Both paths end in WriteBlock, which fixes the
 * orientation, drops repeated points and counts the block; m_ring and m_listed are scratch reused
 * from block to block.
 */
#include "formats/PolygVrtxWriter.h"

#include <algorithm>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <set>

#include "base/LayoutError.h"
#include "formats/GDSWriter.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/ModelLog.h"
#include "layoutdb/PaintRec.h"

namespace {

// printf's "%g" without the locale.
std::string General(double v) {
  char buf[64];
  // Six significant digits in general form, as %g gives by default.
  auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::general, 6);
  return std::string(buf, r.ptr);
}

bool SamePoint(const DPoint& a, const DPoint& b) { return a.x == b.x && a.y == b.y; }

}  // namespace

void CWPolygVrtxWriter::Number(double v) {
  char buf[400];
  buf[0] = ' ', buf[1] = ' ';
  // Fixed notation with m_precision decimals (0 to 40 by the setter); the buffer holds the largest
  // double's integer digits plus 40 decimals, and %g is used if to_chars still reports an error.
  auto r = std::to_chars(buf + 2, buf + sizeof buf, v, std::chars_format::fixed, m_precision);
  if (r.ec != std::errc()) {
    int n = std::snprintf(buf + 2, sizeof buf - 2, "%g", v);
    r.ptr = buf + 2 + std::max(n, 0);
  }
  m_out.Put(buf, static_cast<size_t>(r.ptr - buf));
}

void CWPolygVrtxWriter::Write(const char* path) {
  if (!path || !*path || !m_doc || !m_lib) return;
  m_written = 0;
  if (!m_out.Open(path))
    throw CGDSError::Format("GDSError", "Could not open file:%s\n(%s)", path, m_out.Error().c_str());
  std::vector<CGDSStructure*> list;
  std::vector<std::pair<CGDSStructure*, uint8_t>> marks;
  try {
    m_out.Put("UNITS  " + General(m_lib->userUnits) + "  " + General(m_lib->meterUnits) + "\n");
    static const char* const kOrient[] = {"AS_IS", "CW", "CCW"};
    // SetOrientation keeps m_orientation within 0 to 2, so it indexes kOrient directly.
    m_out.Put(std::string("VERTICES_ORIENT  ") + kOrient[m_orientation] + "\n");
    if (m_top) list.push_back(m_top);
    else m_lib->GetRootStructures(list);
    // The walk places only what is in use; the marks are given back afterwards.
    for (CGDSStructure* s : list) {
      marks.emplace_back(s, s->inUse);
      s->inUse = 1;
    }
    if (m_flatten) WriteFlattened(list);
    else WriteHierarchical(list);
  } catch (...) {
    // The flags are put back before Abandon and the rethrow, so a failed write leaves them as they
    // were found.
    for (auto& m : marks) m.first->inUse = m.second;
    m_out.Abandon();
    throw;
  }
  for (auto& m : marks) m.first->inUse = m.second;
  if (!m_out.Commit())
    throw CGDSError::Format("GDSError", "Could not write file:%s\n(%s)", path, m_out.Error().c_str());
}

void CWPolygVrtxWriter::StructureStart(const CGDSStructure* s) {
  Line("BGNSTR\n");
  m_out.Put(std::string("  STRNAME  '") + (s->GetName() ? s->GetName() : "") + "'\n");
}

void CWPolygVrtxWriter::StructureEnd(const CGDSStructure* s) {
  DPoint lo, hi;
  if (s->GetBBox(&lo, &hi)) {
    Line("  STRBBOX_XY");
    Number(lo.x), Number(lo.y), Number(hi.x), Number(hi.y);
    Line("\n");
  }
  Line("ENDSTR\n");
}

void CWPolygVrtxWriter::WriteHierarchical(const std::vector<CGDSStructure*>& list) {
  for (CGDSStructure* s : list) {
    StructureStart(s);
    if (s->layerGroups) {
      for (LayerGroup* g : *s->layerGroups) {
        if (!g || !g->entry || g->elems.empty()) continue;
        LayerStatus* status = m_doc->GetLayerStatus(static_cast<uint16_t>(g->entry->layer),
                                                    static_cast<uint16_t>(g->entry->datatype));
        if (!status || !m_doc->GetLayerFields(*status).visible) continue;
        for (CGDSElement* e : g->elems)
          if (e && e->kind == kElemBoundary) WriteElementBoundary(e, 0, 0, false);
      }
    }
    StructureEnd(s);
  }
}

void CWPolygVrtxWriter::WriteFlattened(const std::vector<CGDSStructure*>& list) {
  std::vector<std::string> written;
  for (CGDSStructure* s : list) {
    if (!s->IsBBoxValid()) s->RecalcBBox();
    WriteStructureFlat(s, written);
  }
}

void CWPolygVrtxWriter::WriteStructureFlat(CGDSStructure* s, std::vector<std::string>& written) {
  const char* name = s->GetName();
  // A name already written, or no name at all, is skipped, so a structure listed twice appears
  // once in the flattened file.
  if (!name || std::find(written.begin(), written.end(), name) != written.end()) return;
  StructureStart(s);
  ForEachShownBoundary(s, m_doc, [this](const CGDSElement* e, LayerStatus*, const RepOffset* o) {
    // Without an offset the element is written where it stands.
    WriteElementBoundary(e, o ? o->dx : 0, o ? o->dy : 0, true);
  });
  if (s->refs) {
    FlattenState st;
    FlattenWalk walk(s, m_doc, nullptr, FlatSink::Vertices(this), &st);
    for (CGDSElement* ref : *s->refs) FlattenOneReference(walk, s, ref);
    ClearFlattenState(st);
  }
  StructureEnd(s);
  written.emplace_back(name);
}

void CWPolygVrtxWriter::WriteElementBoundary(const CGDSElement* e, int32_t dx, int32_t dy, bool withBox) {
  unsigned n = e->GetNumPoints();
  const int32_t* xy = n ? e->UnpackXY() : nullptr;
  if (!xy) return;
  double u = m_lib->userUnits;
  m_ring.resize(n);
  for (unsigned i = 0; i < n; ++i)
    m_ring[i] = DPoint{(double(xy[2 * i]) + dx) * u, (double(xy[2 * i + 1]) + dy) * u};
  WriteBlock(e->layer, e->datatype, m_ring.data(), n, withBox);
}

void CWPolygVrtxWriter::WriteBoundaryPoints(const DPoint* pts, int count, LayerStatus* layer) {
  if (!pts || count <= 0 || !layer) return;
  LayerFields f = m_doc->GetLayerFields(*layer);
  m_ring.assign(pts, pts + count);
  WriteBlock(f.layer, f.datatype, m_ring.data(), static_cast<unsigned>(count), true);
}

void CWPolygVrtxWriter::WriteBlock(int layer, int datatype, const DPoint* pts, unsigned n, bool withBox) {
  if (n == 0) return;
  // Orientation from the first n - 1 points (the closing point left out).
  bool reverse = false;
  // Fewer than four points close no area, so their order is kept as given.
  if (m_orientation != kOrientAsIs && n >= 4) {
    const DPoint& o = pts[0];
    double sum = 0;
    // Twice the signed area from triangles fanned about pts[0]; positive means counter-clockwise.
    // Example: (0,0),(1,0),(1,1),(0,1),(0,0) with n = 5 sums 0 + 1 + 1 = 2, so kOrientCW reverses
    // it and kOrientCCW keeps it; a zero sum is reversed only for kOrientCCW.
    for (unsigned i = 0; i + 1 < n - 1; ++i)
      sum += (pts[i].x - o.x) * (pts[i + 1].y - o.y) - (pts[i].y - o.y) * (pts[i + 1].x - o.x);
    reverse = m_orientation == kOrientCW ? sum > 0 : sum <= 0;
  }
  m_listed.clear();
  auto list = [&](const DPoint& p) {
    // Only consecutive repeats are dropped, so NUM_VERTICES counts exactly the points listed.
    if (m_listed.empty() || !SamePoint(m_listed.back(), p)) m_listed.push_back(p);
  };
  if (!reverse) {
    for (unsigned i = 0; i + 1 < n; ++i) list(pts[i]);
  } else {
    // The reversed listing starts at the closing point, which equals pts[0] in a closed ring, and
    // stops before pts[0]: the square above lists (0,0),(0,1),(1,1),(1,0).
    for (unsigned i = n - 1; i >= 1; --i) list(pts[i]);
  }
  char head[96];
  std::snprintf(head, sizeof head, "  BOUNDARY\n    LAYER  %d\n    DATATYPE  %d\n    NUM_VERTICES  %zu\n    XY", layer,
                datatype, m_listed.size());
  Line(head);
  for (const DPoint& p : m_listed) Number(p.x), Number(p.y);
  Line("\n");
  if (withBox && !m_listed.empty()) {
    // The box spans the listed vertices of this ring only.
    DPoint lo = m_listed[0], hi = lo;
    for (const DPoint& p : m_listed) {
      lo.x = std::min(lo.x, p.x), lo.y = std::min(lo.y, p.y);
      hi.x = std::max(hi.x, p.x), hi.y = std::max(hi.y, p.y);
    }
    Line("    BBOX_XY");
    Number(lo.x), Number(lo.y), Number(hi.x), Number(hi.y);
    Line("\n");
  }
  Line("  ENDEL\n");
  ++m_written;
}

/*
 * Walks a top structure and its reference tree and hands each drawn boundary (and, below the top,
 * each box) to the sink as a prism between its layer's z-level and z-level plus height. Extrude
 * resets the result and runs TopElements for the structure's own elements. It then follows each
 * child node's reference through FollowRef, which pushes one transform per level onto m_stack and
 * recurses through Structure into RefElement. RefElement loads that stack into the shared flatten
 * chain to expand the placed copies, and EmitCopies or OutlineCopies decide which ones reach Emit.
 * The chain, stack, path and scratch buffers are shared by the whole walk and released at its end,
 * also after memory is refused.
 */
#include "view3d/core/Extrusion3D.h"

#include <algorithm>
#include <new>

#include "layoutdb/Flatten.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/ModelLog.h"

const char* const kUnknownTopElemText = "Unknown elem type!";
const char* const kUnknownRefElemText = "Unknown Elem type!";
const char* const kNoMemoryText = "Not enough memory case #300!";

std::string UnidentifiedLayerText(int64_t layer, int64_t datatype, bool repeated) {
  std::string text = "unidentified layer " + std::to_string(layer);
  if (repeated) text += " " + std::to_string(datatype);
  return text + "??";
}

// A linear search keeps each text only once, in the order first met.
void CExtruder::Notice(std::string text) {
  if (std::find(m_result.notices.begin(), m_result.notices.end(), text) == m_result.notices.end())
    m_result.notices.push_back(std::move(text));
}

ExtrusionResult CExtruder::Extrude(CGDSStructure* top, IPrismSink& sink) {
  // The result is reset on every call, so one extruder can walk again; a top with no bounding box
  // or no library returns it empty.
  m_result = ExtrusionResult();
  DPoint lo, hi;
  if (!top || !top->GetBBox(&lo, &hi) || !top->GetLib()) return m_result;
  m_sink = &sink;
  m_top = top;
  try {
    TopElements(top);
    if (std::vector<CGDSStructure*>* nodes = top->GetChildren()) {
      for (CGDSStructure* node : *nodes) {
        CGDSElement* r = node ? node->refElem : nullptr;
        if (!r || !r->GetRefStructure() || (r->kind != kElemSRef && r->kind != kElemARef)) continue;
        // Each child reference starts with a fresh transform stack and only top on the path, so
        // top is the first holder the cycle check sees.
        m_stack.clear();
        m_path.assign(1, top);
        FollowRef(r, 1);
      }
    }
  } catch (const std::bad_alloc&) {
    // What was drawn so far stays; the rest of the layout is left out.
    m_result.outOfMemory = true;
    Notice(kNoMemoryText);
  }
  // The chain is detached from m_stack before the stack is cleared, so it keeps no pointer into
  // the emptied stack; this cleanup runs on the out-of-memory path too.
  CRefChain& chain = m_flat.chain;
  chain.ReleaseBuffers(&m_flat);
  chain.prtm = nullptr;
  chain.count = 0;
  chain.element = nullptr;
  m_stack.clear();
  m_path.clear();
  ClearFlattenState(m_flat);
  FreePointScratchBuffers();
  m_sink = nullptr;
  m_top = nullptr;
  return m_result;
}

void CExtruder::TopElements(CGDSStructure* s) {
  if (!s->layerGroups) return;
  for (LayerGroup* g : *s->layerGroups) {
    if (!g) continue;
    for (CGDSElement* e : g->elems) {
      // Texts and references are left out before the kind is looked at,
      // and so is what lies on a layer that is missing or hidden.
      // An element whose box is not cached yet is extruded all the same.
      if (!e || (e->flags & kElemRefEmpty) || e->IsRef()) continue;
      if (e->kind == kElemText) continue;
      const LayerStatus* layer = m_layers.Get(e->layer, e->GetDataType());
      if (!layer || !layer->visible) continue;
      if (e->kind == kElemBox || e->kind == kElemPath) continue;  // top-level boxes and paths give no prism
      if (e->kind != kElemBoundary) {
        Notice(kUnknownTopElemText);
        continue;
      }
      // Boundaries of the top structure count as level 1.
      m_result.deepestLevel = std::max(m_result.deepestLevel, 1);
      // The base is drawn first, then one more copy for each offset of the element's repetition
      // record.
      TopBoundary(e, *layer, nullptr);
      if (const RepElemRecord* rep = FindRepRecord(s, e))
        for (const RepOffset& o : rep->offsets) TopBoundary(e, *layer, &o);
    }
  }
}

void CExtruder::TopBoundary(CGDSElement* e, const LayerStatus& layer, const RepOffset* offset) {
  CGDSLib* lib = e->GetLib();
  const uint32_t n = e->GetNumPoints();
  // Without a library or points the element gives nothing.
  const int32_t* xy = lib && n ? e->UnpackXY() : nullptr;
  if (!xy) return;
  const double s = lib->userUnits;
  const int64_t ox = offset ? offset->dx : 0, oy = offset ? offset->dy : 0;
  m_points.resize(n);
  for (uint32_t i = 0; i < n; ++i)
    m_points[i] = {double(xy[2 * i] + ox) * s, double(xy[2 * i + 1] + oy) * s};
  Emit(m_points.data(), static_cast<int32_t>(n), layer);
}

void CExtruder::FollowRef(CGDSElement* r, int depth) {
  // The transform is pushed before the target is walked and popped after it, so m_stack holds one
  // transform per reference level from top down to the current structure; a reference of another
  // kind pushes a default-constructed transform and is still followed.
  m_stack.emplace_back();
  if (r->kind == kElemSRef) m_stack.back().SetFromSRef(r);
  else if (r->kind == kElemARef) m_stack.back().SetFromARef(r);
  else ModelLog(ModelLogLevel::Message, "Unknown Elem type for ref. structure\n");
  // Top is depth 1, so a reference placed by top leads to depth 2.
  if (CGDSStructure* target = r->GetRefStructure()) Structure(target, depth + 1);
  m_stack.pop_back();
}

void CExtruder::Structure(CGDSStructure* s, int depth) {
  // A structure with neither element groups nor references is not entered.
  if (!s || (!s->layerGroups && !s->refs)) return;
  // Entering a structure that is already on the path would recurse without end; only the first
  // such skip in a walk is logged.
  if (std::find(m_path.begin(), m_path.end(), s) != m_path.end()) {
    if (!m_result.cycleSkipped) {
      const CGDSStructure* holder = m_path.back();
      ModelLog(ModelLogLevel::Message,
               "Cyclic reference: structure %s places %s, which already contains it; that reference is not shown "
               "in 3D.",
               holder->GetName() ? holder->GetName() : "?", s->GetName() ? s->GetName() : "?");
      m_result.cycleSkipped = true;
    }
    return;
  }
  // m_path holds top plus every structure entered, so once it has more than kMaxExtrusionNesting
  // entries the walk stops descending, logging this once.
  if (m_path.size() > static_cast<size_t>(kMaxExtrusionNesting)) {
    if (!m_result.nestingCut) {
      ModelLog(ModelLogLevel::Message, "References nested deeper than %d levels are not shown in 3D.",
               kMaxExtrusionNesting);
      m_result.nestingCut = true;
    }
    return;
  }
  // Nothing below the drawing depth is drawn: the walk need not go there.
  const int32_t limit = m_settings.drawDepth > 0 ? m_settings.drawDepth : INT32_MAX;
  if (depth > limit) return;
  // s stays on the path only while its own elements and references are walked.
  m_path.push_back(s);
  if (s->layerGroups) {
    for (LayerGroup* g : *s->layerGroups) {
      if (!g) continue;
      for (CGDSElement* e : g->elems) {
        if (!e) continue;
        if (e->IsRef()) {
          // A reference inside a layer group is followed at the same depth; FollowRef adds the
          // level.
          FollowRef(e, depth);
          continue;
        }
        RefElement(e, depth, nullptr);
        // Here only boundaries have repeated copies, drawn in one further call that gets the whole
        // offset list.
        if (e->kind == kElemBoundary)
          if (const RepElemRecord* rep = FindRepRecord(s, e))
            if (!rep->offsets.empty()) RefElement(e, depth, &rep->offsets);
      }
    }
  }
  // References held in refs are followed after the groups' elements.
  if (s->refs)
    for (CGDSElement* r : *s->refs)
      if (r && r->IsRef()) FollowRef(r, depth);
  m_path.pop_back();
}

LayerStatus* CExtruder::RefLayer(const CGDSElement* e, bool repeated) {
  const auto l = e->layer;
  const auto d = e->GetDataType();
  // A missing layer is noticed and then created with default status, so later elements find it and
  // raise no further notice.
  if (LayerStatus* layer = m_layers.Get(l, d)) return layer;
  // Once per missing layer: the layer exists afterwards.
  Notice(UnidentifiedLayerText(l, d, repeated));
  return m_layers.GetOrCreate(l, d, CreateDefaultLayerStatus);
}

bool CExtruder::Drawn(const LayerStatus* layer, int depth) const {
  const int32_t limit = m_settings.drawDepth > 0 ? m_settings.drawDepth : INT32_MAX;
  // Referenced elements show only while the top structure is marked in use.
  return layer && layer->visible && m_top && m_top->inUse && depth <= limit;
}

void CExtruder::RefElement(CGDSElement* e, int depth, const RepOffsetList* offsets) {
  // An empty stack means the element lies under no reference.
  if (m_stack.empty() || e->GetNumPoints() == 0) return;
  if (e->kind == kElemPath || e->kind == kElemText) return;  // paths and texts give no prism
  if (e->kind != kElemBoundary && e->kind != kElemBox) {
    Notice(kUnknownRefElemText);
    return;
  }
  // The level is raised before the layer and depth checks, so it also counts elements that are not
  // drawn.
  m_top->RaiseLevel(depth);
  const LayerStatus* layer = RefLayer(e, offsets != nullptr);
  if (!Drawn(layer, depth)) return;
  // Zero copies draw nothing; more than kMaxExtrudedCopies (2^21, that is 2097152) leave the
  // element out, logged once per walk.
  const int64_t copies = StackCopies(m_stack.data(), static_cast<int32_t>(m_stack.size()));
  if (copies <= 0) return;
  if (copies > kMaxExtrudedCopies) {
    if (!m_result.tooManyCopies)
      ModelLog(ModelLogLevel::Message, "An element is placed more than %lld times; it is left out of the 3D view.",
               static_cast<long long>(kMaxExtrudedCopies));
    m_result.tooManyCopies = true;
    return;
  }
  m_result.deepestLevel = std::max(m_result.deepestLevel, depth);
  // The chain borrows m_stack's storage; pcoords and boxes are nulled so that no buffer from an
  // earlier element is read.
  CRefChain& chain = m_flat.chain;
  chain.pcoords = nullptr;
  chain.boxes = nullptr;
  chain.prtm = m_stack.data();
  chain.count = static_cast<int32_t>(m_stack.size());
  chain.element = e;
  int outer = 1, rows = 1, cols = 1;
  // These counts feed the edges filter, with counts below 1 raised to 1.
  chain.GetArefCounts(&outer, &rows, &cols);
  m_edgeCols = std::max(cols, 1);
  m_edgeRows = std::max(rows, 1);
  m_edgeInner = int64_t(m_edgeCols) * m_edgeRows;
  m_flat.userUnitScale = e->GetUserUnits();
  if (!offsets) {
    chain.Expand(m_flat);
    if (chain.pcoords) EmitCopies(*chain.pcoords, *layer);
    chain.ReleaseBuffers(&m_flat);
  } else if (m_settings.arrayMode == ArrayDisplayMode::kArrayOutline) {
    OutlineCopies(e, *offsets, *layer);
  } else {
    for (const RepOffset& o : *offsets) {
      const int at[2] = {o.dx, o.dy};
      // Each offset is expanded on its own, and its buffer is released before the next one.
      chain.ExpandAt(at, m_flat);
      if (chain.pcoords) EmitCopies(*chain.pcoords, *layer);
      chain.ReleaseBuffers(&m_flat);
    }
  }
  // The chain is detached again so it points into m_stack only during this call.
  chain.prtm = nullptr;
  chain.count = 0;
  chain.element = nullptr;
}

void CExtruder::EmitCopies(const CPointBuf& pts, const LayerStatus& layer) {
  // The edges filter is only used when the array has more than one copy.
  const bool edges = m_settings.arrayMode == ArrayDisplayMode::kArrayEdges && m_edgeInner > 1;
  for (int32_t i = 0; i < pts.copies; ++i) {
    if (edges) {
      // The rows of a column are consecutive; under nested arrays every copy
      // of the innermost array shows its own border.
      const int64_t j = i % m_edgeInner, col = j / m_edgeRows, row = j % m_edgeRows;
      if (col != 0 && col != m_edgeCols - 1 && row != 0 && row != m_edgeRows - 1) continue;
    }
    Emit(pts.Copy(i), pts.pointsPerCopy, layer);
  }
}

void CExtruder::OutlineCopies(CGDSElement* e, const RepOffsetList& offsets, const LayerStatus& layer) {
  CRefChain& chain = m_flat.chain;
  DBox box;
  int fx = 0, fy = 0;
  // Without the element's box or first point nothing is drawn.
  if (!ElementBox(e, box) || !e->GetFirstXY(&fx, &fy)) return;
  // The extent of every placed copy of the element.
  const int32_t n = chain.ExpandBox(box, m_flat);
  if (n <= 0 || !chain.boxes) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
  // The first corner of the first copy seeds all four bounds.
  for (int32_t i = 0; i < n; ++i)
    for (int k = 0; k < 4; ++k) {
      const DPoint& p = chain.boxes->Copy(i)[k];
      if ((i == 0 && k == 0) || p.x < x1) x1 = p.x;
      if ((i == 0 && k == 0) || p.y < y1) y1 = p.y;
      if ((i == 0 && k == 0) || p.x > x2) x2 = p.x;
      if ((i == 0 && k == 0) || p.y > y2) y2 = p.y;
    }
  // Where each repeated copy lies relative to the base: its first point
  // placed as the first placed copy of the base.
  const DPoint origin{fx * m_flat.userUnitScale, fy * m_flat.userUnitScale};
  chain.ExpandInto(origin, offsets, m_flat, true);
  if (const CPointBuf* pts = chain.pcoords) {
    if (pts->copies > 0) {
      // Point 0 of the first expanded copy stands for the base; each later point k gives the shift
      // of one box, drawn as a closed five-point polygon.
      const DPoint q0 = pts->pPts[0];
      for (int32_t k = 1; k < pts->pointsPerCopy; ++k) {
        const double dx = pts->pPts[k].x - q0.x, dy = pts->pPts[k].y - q0.y;
        const DPoint box[5] = {
            {x1 + dx, y1 + dy}, {x2 + dx, y1 + dy}, {x2 + dx, y2 + dy}, {x1 + dx, y2 + dy}, {x1 + dx, y1 + dy}};
        Emit(box, 5, layer);
      }
    }
  }
  chain.ReleaseBuffers(&m_flat);
}

// Fewer than two points make no prism and are not counted.
void CExtruder::Emit(const DPoint* pts, int32_t n, const LayerStatus& layer) {
  if (n < 2) return;
  ++m_result.prisms;
  // The bottom is the layer's z-level and the top is z-level plus height.
  m_sink->Prism(pts, n, layer.zLevel, layer.zLevel + layer.height, layer);
}

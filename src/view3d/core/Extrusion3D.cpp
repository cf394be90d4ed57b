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

void CExtruder::Notice(std::string text) {
  if (std::find(result_.notices.begin(), result_.notices.end(), text) == result_.notices.end())
    result_.notices.push_back(std::move(text));
}

ExtrusionResult CExtruder::Extrude(CGDSStructure* top, IPrismSink& sink) {
  result_ = ExtrusionResult();
  DPoint lo, hi;
  if (!top || !top->GetBBox(&lo, &hi) || !top->GetLib()) return result_;
  sink_ = &sink;
  top_ = top;
  try {
    TopElements(top);
    if (std::vector<CGDSStructure*>* nodes = top->GetChildren()) {
      for (CGDSStructure* node : *nodes) {
        CGDSElement* r = node ? node->refElem : nullptr;
        if (!r || !r->GetRefStructure() || (r->kind != kElemSRef && r->kind != kElemARef)) continue;
        stack_.clear();
        path_.assign(1, top);
        FollowRef(r, 1);
      }
    }
  } catch (const std::bad_alloc&) {
    // What was drawn so far stays; the rest of the layout is left out.
    result_.outOfMemory = true;
    Notice(kNoMemoryText);
  }
  CRefChain& chain = flat_.chain;
  chain.ReleaseBuffers(&flat_);
  chain.prtm = nullptr;
  chain.count = 0;
  chain.element = nullptr;
  stack_.clear();
  path_.clear();
  ClearFlattenState(flat_);
  FreePointScratchBuffers();
  sink_ = nullptr;
  top_ = nullptr;
  return result_;
}

void CExtruder::TopElements(CGDSStructure* s) {
  if (!s->layerGroups) return;
  for (LayerGroup* g : *s->layerGroups) {
    if (!g) continue;
    for (CGDSElement* e : g->elems) {
      // Texts and references are left out before the kind is looked at,
      // and so is what lies on a layer that is missing or hidden.
      if (!e || !(e->flags & kElemBoxValid) || (e->flags & kElemRefEmpty) || e->IsRef()) continue;
      if (e->kind == kElemText) continue;
      const LayerStatus* layer = layers_.Get(e->layer, e->GetDataType());
      if (!layer || !layer->visible) continue;
      if (e->kind == kElemBox || e->kind == kElemPath) continue;  // top-level boxes and paths give no prism
      if (e->kind != kElemBoundary) {
        Notice(kUnknownTopElemText);
        continue;
      }
      result_.deepestLevel = std::max(result_.deepestLevel, 1);
      TopBoundary(e, *layer, nullptr);
      if (const RepElemRecord* rep = FindRepRecord(s, e))
        for (const RepOffset& o : rep->offsets) TopBoundary(e, *layer, &o);
    }
  }
}

void CExtruder::TopBoundary(CGDSElement* e, const LayerStatus& layer, const RepOffset* offset) {
  CGDSLib* lib = e->GetLib();
  const uint32_t n = e->GetNumPoints();
  const int32_t* xy = lib && n ? e->UnpackXY() : nullptr;
  if (!xy) return;
  const double s = lib->userUnits;
  const int64_t ox = offset ? offset->dx : 0, oy = offset ? offset->dy : 0;
  points_.resize(n);
  for (uint32_t i = 0; i < n; ++i)
    points_[i] = {double(xy[2 * i] + ox) * s, double(xy[2 * i + 1] + oy) * s};
  Emit(points_.data(), static_cast<int32_t>(n), layer);
}

void CExtruder::FollowRef(CGDSElement* r, int depth) {
  stack_.emplace_back();
  if (r->kind == kElemSRef) stack_.back().SetFromSRef(r);
  else if (r->kind == kElemARef) stack_.back().SetFromARef(r);
  else ModelLog(ModelLogLevel::Message, "Unknown Elem type for ref. structure\n");
  if (CGDSStructure* target = r->GetRefStructure()) Structure(target, depth + 1);
  stack_.pop_back();
}

void CExtruder::Structure(CGDSStructure* s, int depth) {
  if (!s || (!s->layerGroups && !s->refs)) return;
  if (std::find(path_.begin(), path_.end(), s) != path_.end()) {
    if (!result_.cycleSkipped) {
      const CGDSStructure* holder = path_.back();
      ModelLog(ModelLogLevel::Message,
               "Cyclic reference: structure %s places %s, which already contains it; that reference is not shown "
               "in 3D.",
               holder->GetName() ? holder->GetName() : "?", s->GetName() ? s->GetName() : "?");
      result_.cycleSkipped = true;
    }
    return;
  }
  if (path_.size() > static_cast<size_t>(kMaxExtrusionNesting)) {
    if (!result_.nestingCut) {
      ModelLog(ModelLogLevel::Message, "References nested deeper than %d levels are not shown in 3D.",
               kMaxExtrusionNesting);
      result_.nestingCut = true;
    }
    return;
  }
  // Nothing below the drawing depth is drawn: the walk need not go there.
  const int32_t limit = settings_.drawDepth > 0 ? settings_.drawDepth : INT32_MAX;
  if (depth > limit) return;
  path_.push_back(s);
  if (s->layerGroups) {
    for (LayerGroup* g : *s->layerGroups) {
      if (!g) continue;
      for (CGDSElement* e : g->elems) {
        if (!e) continue;
        if (e->IsRef()) {
          FollowRef(e, depth);
          continue;
        }
        RefElement(e, depth, nullptr);
        if (e->kind == kElemBoundary)
          if (const RepElemRecord* rep = FindRepRecord(s, e))
            if (!rep->offsets.empty()) RefElement(e, depth, &rep->offsets);
      }
    }
  }
  if (s->refs)
    for (CGDSElement* r : *s->refs)
      if (r && r->IsRef()) FollowRef(r, depth);
  path_.pop_back();
}

LayerStatus* CExtruder::RefLayer(const CGDSElement* e, bool repeated) {
  const auto l = e->layer;
  const auto d = e->GetDataType();
  if (LayerStatus* layer = layers_.Get(l, d)) return layer;
  // Once per missing layer: the layer exists afterwards.
  Notice(UnidentifiedLayerText(l, d, repeated));
  return layers_.GetOrCreate(l, d, CreateDefaultLayerStatus);
}

bool CExtruder::Drawn(const LayerStatus* layer, int depth) const {
  const int32_t limit = settings_.drawDepth > 0 ? settings_.drawDepth : INT32_MAX;
  return layer && layer->visible && top_ && top_->inUse && depth <= limit;
}

void CExtruder::RefElement(CGDSElement* e, int depth, const std::vector<RepOffset>* offsets) {
  if (stack_.empty() || e->GetNumPoints() == 0 || !(e->flags & kElemBoxValid)) return;
  if (e->kind == kElemPath || e->kind == kElemText) return;  // paths and texts give no prism
  if (e->kind != kElemBoundary && e->kind != kElemBox) {
    Notice(kUnknownRefElemText);
    return;
  }
  top_->RaiseLevel(depth);
  const LayerStatus* layer = RefLayer(e, offsets != nullptr);
  if (!Drawn(layer, depth)) return;
  const int64_t copies = StackCopies(stack_.data(), static_cast<int32_t>(stack_.size()));
  if (copies <= 0) return;
  if (copies > kMaxExtrudedCopies) {
    if (!result_.tooManyCopies)
      ModelLog(ModelLogLevel::Message, "An element is placed more than %lld times; it is left out of the 3D view.",
               static_cast<long long>(kMaxExtrudedCopies));
    result_.tooManyCopies = true;
    return;
  }
  result_.deepestLevel = std::max(result_.deepestLevel, depth);
  CRefChain& chain = flat_.chain;
  chain.pcoords = nullptr;
  chain.boxes = nullptr;
  chain.prtm = stack_.data();
  chain.count = static_cast<int32_t>(stack_.size());
  chain.element = e;
  int outer = 1, rows = 1, cols = 1;
  chain.GetArefCounts(&outer, &rows, &cols);
  edgeCols_ = std::max(cols, 1);
  edgeRows_ = std::max(rows, 1);
  edgeInner_ = int64_t(edgeCols_) * edgeRows_;
  flat_.userUnitScale = e->GetUserUnits();
  if (!offsets) {
    chain.Expand(flat_);
    if (chain.pcoords) EmitCopies(*chain.pcoords, *layer);
    chain.ReleaseBuffers(&flat_);
  } else if (settings_.arrayMode == 2) {
    OutlineCopies(e, *offsets, *layer);
  } else {
    for (const RepOffset& o : *offsets) {
      const int at[2] = {o.dx, o.dy};
      chain.ExpandAt(at, flat_);
      if (chain.pcoords) EmitCopies(*chain.pcoords, *layer);
      chain.ReleaseBuffers(&flat_);
    }
  }
  chain.prtm = nullptr;
  chain.count = 0;
  chain.element = nullptr;
}

void CExtruder::EmitCopies(const CPointBuf& pts, const LayerStatus& layer) {
  const bool edges = settings_.arrayMode == 1 && edgeInner_ > 1;
  for (int32_t i = 0; i < pts.copies; ++i) {
    if (edges) {
      // The rows of a column are consecutive; under nested arrays every copy
      // of the innermost array shows its own border.
      const int64_t j = i % edgeInner_, col = j / edgeRows_, row = j % edgeRows_;
      if (col != 0 && col != edgeCols_ - 1 && row != 0 && row != edgeRows_ - 1) continue;
    }
    Emit(pts.Copy(i), pts.pointsPerCopy, layer);
  }
}

void CExtruder::OutlineCopies(CGDSElement* e, const std::vector<RepOffset>& offsets, const LayerStatus& layer) {
  CRefChain& chain = flat_.chain;
  DPoint lo, hi;
  int fx = 0, fy = 0;
  if (!e->GetBBox(&lo, &hi) || !e->GetFirstXY(&fx, &fy)) return;
  // The extent of every placed copy of the element.
  const int32_t n = chain.ExpandBox(DBox{lo.x, lo.y, hi.x, hi.y}, flat_);
  if (n <= 0 || !chain.boxes) return;
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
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
  const DPoint origin{fx * flat_.userUnitScale, fy * flat_.userUnitScale};
  chain.ExpandInto(origin, offsets, flat_, true);
  if (const CPointBuf* pts = chain.pcoords) {
    if (pts->copies > 0) {
      const DPoint q0 = pts->pPts[0];
      for (int32_t k = 1; k < pts->pointsPerCopy; ++k) {
        const double dx = pts->pPts[k].x - q0.x, dy = pts->pPts[k].y - q0.y;
        const DPoint box[5] = {
            {x1 + dx, y1 + dy}, {x2 + dx, y1 + dy}, {x2 + dx, y2 + dy}, {x1 + dx, y2 + dy}, {x1 + dx, y1 + dy}};
        Emit(box, 5, layer);
      }
    }
  }
  chain.ReleaseBuffers(&flat_);
}

void CExtruder::Emit(const DPoint* pts, int32_t n, const LayerStatus& layer) {
  if (n < 2) return;
  ++result_.prisms;
  sink_->Prism(pts, n, layer.zLevel, layer.zLevel + layer.height, layer);
}

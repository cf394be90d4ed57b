/*
 * Flattens the reference hierarchy below a top structure and hands each placed copy of boundaries
 * and boxes to one sink: vertex text, nearest-point search or window clipping. FlattenReferences
 * starts at each child node of the top with the transform of its reference. Walk then recurses
 * through Enter, which pushes transform, target and reference together and pops them on every
 * exit. FlattenElement and FlattenElementAt fill the state's single element record with
 * PlaceRecord, and FlatEmit or FlatEmitAt expand that record into copies for Hand. Cycles, a depth
 * limit and a prune box stop the descent.
 */
#include "layoutdb/Flatten.h"

#include <algorithm>
#include <cmath>

#include "layoutdb/CalcNnb.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/Hierarchy.h"
#include "layoutdb/MClipper.h"
#include "layoutdb/ModelLog.h"

const RepElemRecord* FindRepRecord(const CGDSStructure* s, const CGDSElement* e) {
  if (!s || !e || !s->repRecords || !s->repIndex) return nullptr;
  // The index maps an element to a slot of repRecords; a missing key, a negative slot or one past
  // the end all give null.
  auto it = s->repIndex->find(const_cast<CGDSElement*>(e));
  if (it == s->repIndex->end() || it->second < 0 || size_t(it->second) >= s->repRecords->size()) return nullptr;
  return (*s->repRecords)[static_cast<size_t>(it->second)];
}

bool ElementBox(const CGDSElement* e, DBox& box) {
  DPoint lo, hi;
  // The cached box is used only when it is flagged valid and GetBBox succeeds; otherwise it is
  // built from the points in database units and scaled at the end.
  if ((e->flags & kElemBoxValid) && e->GetBBox(&lo, &hi)) {
    box = DBox{lo.x, lo.y, hi.x, hi.y};
    return true;
  }
  const unsigned n = e->GetNumPoints();
  const int32_t* xy = n ? e->UnpackXY() : nullptr;
  if (!xy) return false;
  double x1 = xy[0], y1 = xy[1], x2 = xy[0], y2 = xy[1];
  for (unsigned i = 1; i < n; ++i) {
    x1 = std::min(x1, double(xy[2 * i])), x2 = std::max(x2, double(xy[2 * i]));
    y1 = std::min(y1, double(xy[2 * i + 1])), y2 = std::max(y2, double(xy[2 * i + 1]));
  }
  // Texts get a margin of 3 database units; a path gets half its width plus the larger extension,
  // with negatives counted as 0, so width 10 with extensions 4 and -2 gives 9.
  double margin = e->kind == kElemText ? 3.0 : 0.0;
  if (const PathInfo* p = e->kind == kElemPath ? e->GetPathInfo() : nullptr)
    margin = std::fabs(double(p->width)) / 2 + std::max({0.0, double(e->GetBgnExtn()), double(e->GetEndExtn())});
  const double u = e->GetUserUnits();
  // The margin is added before scaling: x 100..200 with margin 9 and unit 0.001 gives
  // 0.091..0.209.
  box = DBox{(x1 - margin) * u, (y1 - margin) * u, (x2 + margin) * u, (y2 + margin) * u};
  return true;
}

void ForEachShownBoundary(CGDSStructure* s, ILayoutOwner* doc,
                          const std::function<void(const CGDSElement*, LayerStatus*, const RepOffset*)>& visit) {
  // Only the layer groups are read; references are left to the flattening.
  if (!s || !doc || !s->layerGroups) return;
  for (LayerGroup* g : *s->layerGroups) {
    if (!g) continue;
    for (CGDSElement* e : g->elems) {
      // Whether the box is cached yet says nothing about the element.
      if (!e || (e->flags & (kElemIsRef | kElemRefEmpty))) continue;
      LayerStatus* entry = GetElementLayerStatus(*doc, *e);
      if (!entry || !doc->GetLayerFields(*entry).visible) continue;
      switch (e->kind) {
        case kElemBoundary: {
          // A boundary is visited unshifted, then once per repetition offset; boxes, paths and
          // texts are passed over here, and other kinds are logged.
          visit(e, entry, nullptr);
          if (const RepElemRecord* rep = FindRepRecord(s, e))
            for (const RepOffset& o : rep->offsets) visit(e, entry, &o);
          break;
        }
        case kElemBox:
        case kElemPath:
        case kElemText:
          break;
        default:
          ModelLog(ModelLogLevel::Message, "Unknown elem type!");
          break;
      }
    }
  }
}

namespace {

// The walk's own copy of the stack in the state's transform array, for the
// chain of the element being placed.
void CopyStack(FlattenState& st, const std::vector<const CRTM*>& stack) {
  uint32_t n = static_cast<uint32_t>(stack.size());
  // The array grows only when the stack is deeper than any seen before, and its capacity never
  // shrinks.
  if (st.prtmCapacity < n) {
    st.prtm = mem_free_expand(st.prtm, st.prtmCapacity, n);
    st.prtmCapacity = n;
  }
  for (uint32_t i = 0; i < n; ++i) st.prtm[i].CopyFrom(*stack[i]);
}

// Releases the copies of the state's chain and the blocks of its stack; the
// box outlines stay with the state.
void ReleaseStateChain(FlattenState& st, CElemPaintRec& r) {
  st.chain.boxes = nullptr;
  r.ReleaseChain();
  r.chain = &st.chain;
}

// Fills the state's element record for e placed through stack, runs emit on
// it and releases the record's chain whatever happens.
template <class Emit>
void PlaceRecord(FlattenState& st, const std::vector<const CRTM*>& stack, CGDSElement* e, CGDSStructure* node,
                 int level, LayerStatus* entry, Emit&& emit) {
  // The state holds one element record and one chain, reused for every element placed through it.
  CElemPaintRec& r = st.elemRec;
  CopyStack(st, stack);
  r.chain = &st.chain;
  st.chain.pcoords = nullptr;
  st.chain.boxes = nullptr;
  st.chain.prtm = st.prtm;
  st.chain.count = static_cast<int32_t>(stack.size());
  st.chain.element = e;
  r.level = level;
  r.node = node;
  r.layer = entry;
  try {
    emit(r);
  } catch (...) {
    ReleaseStateChain(st, r);
    throw;
  }
  ReleaseStateChain(st, r);
}

// The entry of e's pair, created when the document has none.
LayerStatus* LayerOf(ILayoutOwner* doc, const CGDSElement* e, const char* missingText) {
  if (!doc) return nullptr;
  // A missing entry is logged and then created; a creation that fails is logged a second time and
  // gives null.
  LayerStatus* entry = GetElementLayerStatus(*doc, *e);
  if (entry) return entry;
  ModelLog(ModelLogLevel::Message, missingText, e->layer, e->GetDataType());
  entry = GetOrCreateElementLayerStatus(*doc, *e);
  if (!entry) ModelLog(ModelLogLevel::Message, missingText, e->layer, e->GetDataType());
  return entry;
}

bool SinkPresent(const FlatSink& s) {
  // A sink counts as present only when the pointer of its mode is set; any other mode never emits.
  switch (s.mode) {
    case kFlatVertexText: return s.vertices != nullptr;
    case kFlatNearest: return s.search != nullptr;
    case kFlatClip: return s.clip != nullptr;
    default: return false;
  }
}

// Hands one copy (count points with their box) to the consumer; expanded
// tells a placed copy from a record's own outline.
void Hand(FlattenWalk& w, const CElemPaintRec& r, const DPoint* pts, int count, const DBox& box, bool expanded) {
  const FlatSink& s = w.sink;
  switch (s.mode) {
    case kFlatVertexText:
      s.vertices->WriteBoundaryPoints(pts, count, r.layer);
      break;
    case kFlatNearest:
      // Expanded copies outside the view box are dropped, while a record's own outline always goes
      // to the search.
      if (expanded && s.search->viewBox && !BoxOverlaps(box, *s.search->viewBox)) return;
      s.search->OnElementPts(pts, count);
      break;
    case kFlatClip: {
      const FlatClipTarget* t = s.clip;
      if (!t->writer || !t->clipper) return;
      CGDSLib* lib = nullptr;
      // Units come from the element's library, else from the document's; without a positive unit
      // nothing is clipped.
      if (r.chain && r.chain->element) lib = r.chain->element->GetLib();
      else if (w.doc) lib = w.doc->GetLib();
      double unit = lib ? lib->userUnits : 0.0;
      if (!(unit > 0)) return;
      if (expanded && !BoxOverlaps(box, t->window)) return;
      t->clipper->ClipBoundaryPts(t->writer, pts, count, unit, r.layer, true);
      break;
    }
    default:
      break;
  }
}

// The common tests of both emit steps.
bool MayEmit(FlattenWalk& w, const CElemPaintRec* r, const uint16_t* layerFilter) {
  // Emits only with an entry, a present sink and a document, a visible entry, and a node (the
  // record's, else the root) in use; a filter of 5 then passes only an entry whose layer is 5.
  if (!r || !r->layer || !SinkPresent(w.sink) || !w.doc) return false;
  LayerFields f = w.doc->GetLayerFields(*r->layer);
  if (!f.visible) return false;
  const CGDSStructure* node = r->node ? r->node : w.root;
  if (!node || !node->inUse) return false;
  return !(layerFilter && *layerFilter != f.layer);
}

DBox CopyBox(const DPoint* pts, int n) {
  DBox b = kEmptyBox;
  CalcPointsBBox(pts, n, &b);
  return b;
}

// Walks s (already on the path) at the given level under w.stack.
void Walk(FlattenWalk& w, CGDSStructure* node, CGDSStructure* s, int level);

// True when the walk prunes and target, placed by ref under the references
// of the path, lies wholly outside the prune box. The placed box is the box
// of the placed corners at every level: never smaller than the geometry.
bool PlacedBoxMisses(const FlattenWalk& w, const CGDSElement* ref, const CGDSStructure* target) {
  // Pruning needs a prune box and one reference per transform on the stack, as FlattenReferences
  // and Enter keep them; otherwise nothing is pruned.
  if (!w.pruneBox || w.refs.size() != w.stack.size()) return false;
  DPoint lo{}, hi{};
  if (!target->GetBBox(&lo, &hi)) return false;
  DBox b{lo.x, lo.y, hi.x, hi.y};
  TfBBox(ref, b, &b);
  // The box is carried through ref first, then through each enclosing reference from innermost to
  // outermost.
  for (auto it = w.refs.rbegin(); it != w.refs.rend(); ++it) TfBBox(*it, b, &b);
  return !BoxOverlaps(b, *w.pruneBox);
}

// Enters reference ref held by s.
void Enter(FlattenWalk& w, CGDSStructure* s, CGDSElement* ref, int level) {
  CRTM t;
  // A reference of another kind is logged and entered with the default transform.
  if (ref->kind == kElemSRef) {
    t.SetFromSRef(ref);
  } else if (ref->kind == kElemARef) {
    t.SetFromARef(ref);
  } else {
    ModelLog(ModelLogLevel::Message, "Unknown Elem type for ref. structure\n");
  }
  CGDSStructure* target = ref->GetRefStructure();
  if (!target) return;
  // A target already on the path is a cycle: it is reported and not entered.
  if (std::find(w.path.begin(), w.path.end(), target) != w.path.end()) {
    w.cycles.Cycle(s, ref, target);
    return;
  }
  if (PlacedBoxMisses(w, ref, target)) return;
  // Past kMaxFlattenDepth the branch is cut, and the notice is given only once for a walk through
  // depthReported.
  if (level + 1 > kMaxFlattenDepth) {
    if (!w.depthReported)
      ModelLog(ModelLogLevel::Message, "Structure %s is nested too deeply; what lies below it is left out.",
               target->GetName() ? target->GetName() : "?");
    w.depthReported = true;
    return;
  }
  // The node of the next level lives for that level only.
  struct TempNode {
    CGDSStructure n;
    TempNode() { n.Init(); }
    ~TempNode() { n.Free(); }
  } temp;
  temp.n.parent = s;
  temp.n.refElem = ref;
  // The temporary node takes the root's in-use value, which MayEmit tests on the node it is given.
  temp.n.inUse = w.root ? w.root->inUse : 0;
  // t lives in this frame, so the pointer is valid only during the nested Walk; the three stacks
  // are pushed and popped together, keeping refs and stack the same length for PlacedBoxMisses.
  w.stack.push_back(&t);
  w.path.push_back(target);
  w.refs.push_back(ref);
  try {
    Walk(w, &temp.n, target, level + 1);
  } catch (...) {
    w.stack.pop_back();
    w.path.pop_back();
    w.refs.pop_back();
    throw;
  }
  w.stack.pop_back();
  w.path.pop_back();
  w.refs.pop_back();
}

void Walk(FlattenWalk& w, CGDSStructure* node, CGDSStructure* s, int level) {
  if (!s || (!s->layerGroups && !s->refs)) return;
  if (s->layerGroups) {
    for (LayerGroup* g : *s->layerGroups) {
      if (!g) continue;
      for (CGDSElement* e : g->elems) {
        if (!e) continue;
        // References among the elements are entered where they stand; other elements are placed,
        // and a boundary with repetition offsets is placed again at those offsets.
        if (e->IsRef()) {
          Enter(w, s, e, level);
          continue;
        }
        FlattenElement(w, node, e, w.stack, level);
        if (e->kind != kElemBoundary) continue;
        const RepElemRecord* rep = FindRepRecord(s, e);
        if (rep && !rep->offsets.empty()) FlattenElementAt(w, node, e, w.stack, level, &rep->offsets);
      }
    }
  }
  if (s->refs)
    for (CGDSElement* e : *s->refs)
      if (e && e->IsRef()) Enter(w, s, e, level);
}

}  // namespace

void FlattenStructure(FlattenWalk& w, CGDSStructure* node, CGDSStructure* s, const std::vector<CRTM*>& stack,
                      int level) {
  if (!s || (!s->layerGroups && !s->refs)) return;
  if (!w.state) return;
  // The walk takes a copy of the caller's stack; path starts with the root, so an s equal to the
  // root is reported as a cycle through entryRef.
  w.stack.assign(stack.begin(), stack.end());
  w.path.clear();
  if (w.root) w.path.push_back(w.root);
  if (std::find(w.path.begin(), w.path.end(), s) != w.path.end()) {
    w.cycles.Cycle(w.root, w.entryRef, s);
    return;
  }
  w.path.push_back(s);
  Walk(w, node, s, level);
  // Path and stack are cleared after the walk, and the caller's stack is left untouched.
  w.path.clear();
  w.stack.clear();
}

void FlattenReferences(FlattenWalk& w, CGDSStructure* top) {
  std::vector<CGDSStructure*>* children = top ? top->GetChildren() : nullptr;
  if (!children) return;
  for (CGDSStructure* child : *children) {
    // Each child node names the reference that placed it; children without a target, or whose
    // reference is not an SRef or ARef, are skipped.
    CGDSElement* ref = child ? child->refElem : nullptr;
    CGDSStructure* target = ref ? ref->GetRefStructure() : nullptr;
    if (!target || (ref->kind != kElemSRef && ref->kind != kElemARef)) continue;
    w.stack.clear();
    // Both stacks are emptied before the prune test, so that test uses ref alone.
    w.refs.clear();
    if (PlacedBoxMisses(w, ref, target)) continue;
    // The transform is owned here and freed through DeleteCRTMs on both the normal and the
    // exceptional exit.
    CRTM* t = new CRTM();
    std::vector<CRTM*> stack{t};
    w.entryRef = ref;
    try {
      if (ref->kind == kElemSRef) t->SetFromSRef(ref);
      else t->SetFromARef(ref);
      w.refs.assign(1, ref);
      FlattenStructure(w, child, target, stack, 2);
    } catch (...) {
      w.refs.clear();
      DeleteCRTMs(stack);
      throw;
    }
    w.refs.clear();
    DeleteCRTMs(stack);
  }
}

void FlattenElement(FlattenWalk& w, CGDSStructure* node, CGDSElement* e, const std::vector<const CRTM*>& stack,
                    int level) {
  if (!e || stack.empty() || !w.state) return;
  FlattenState& st = *w.state;
  st.userUnitScale = e->GetUserUnits();
  DBox own{};
  // An element without a box is skipped before it touches the hierarchy nodes or the layer table.
  if (!ElementBox(e, own)) return;
  // Written only when they change: hierarchy nodes are shared with the
  // drawing thread, which reads them.
  if (w.root) w.root->RaiseLevel(level);
  if (node && w.root && node->inUse != w.root->inUse) node->inUse = w.root->inUse;
  // Every element placed gets the entry of its pair, whether or not it is
  // handed on, so a pair met only in paths or texts is in the table too.
  LayerStatus* entry = LayerOf(w.doc, e, "unidentified layer %d??\n");
  if (!entry) return;
  // Only boundaries and boxes are placed; paths and texts stop here with their entry already made.
  switch (e->kind) {
    case kElemBoundary:
    case kElemBox:
      break;
    case kElemPath:
    case kElemText:
      return;  // not handed on
    default:
      ModelLog(ModelLogLevel::Message, "Unknown Elem type!");
      return;
  }
  PlaceRecord(st, stack, e, node, level, entry, [&](CElemPaintRec& r) {
    int32_t copies = st.chain.ExpandBox(own, st);
    if (copies <= 0) return;  // no copies, or too many to place (logged)
    DBox all = kEmptyBox;
    // The record's box is the union of the 4-corner boxes of all copies.
    for (int32_t k = 0; k < copies; ++k) BoxUnion(all, CopyBox(st.boxes.Copy(k), 4));
    r.x1 = all.x1, r.y1 = all.y1, r.x2 = all.x2, r.y2 = all.y2;
    DPoint* o = r.outline;
    // The outline is written as a closed rectangle of five points, and only when the record has
    // room for five.
    if (o && r.outlineCount >= 5) {
      o[0] = {all.x1, all.y1};
      o[1] = {all.x2, all.y1};
      o[2] = {all.x2, all.y2};
      o[3] = {all.x1, all.y2};
      o[4] = {all.x1, all.y1};
    }
    // The filter is the element's own layer, which MayEmit compares with the layer of the entry's
    // fields.
    uint16_t filter = e->layer;
    FlatEmit(w, &r, &filter);
  });
}

void FlattenElementAt(FlattenWalk& w, CGDSStructure* node, CGDSElement* e, const std::vector<const CRTM*>& stack,
                      int level, const RepOffsetList* offsets) {
  if (!e || !offsets || offsets->empty() || stack.empty() || !w.state) return;
  if (e->GetNumPoints() == 0) return;
  LayerStatus* entry = LayerOf(w.doc, e, "unidentified layer %d %d??\n");
  // Unlike FlattenElement, this turns an invisible entry away before anything is placed.
  if (!entry || !w.doc->GetLayerFields(*entry).visible) return;
  if (e->kind != kElemBoundary) {
    ModelLog(ModelLogLevel::Message, "Unknown Elem type!");
    return;
  }
  FlattenState& st = *w.state;
  st.userUnitScale = e->GetUserUnits();  // as FlattenElement left it for e
  PlaceRecord(st, stack, e, node, level, entry, [&](CElemPaintRec& r) {
    uint16_t filter = e->layer;
    FlatEmitAt(w, &r, &filter, offsets);
  });
}

void FlatEmit(FlattenWalk& w, CElemPaintRec* r, const uint16_t* layerFilter) {
  if (!MayEmit(w, r, layerFilter)) return;
  CRefChain* c = r->chain;
  // Without a chain of boxes, the record's own outline is handed on unexpanded, so Hand applies no
  // box test to it.
  if (!c || !c->boxes) {
    Hand(w, *r, r->outline, r->outlineCount, DBox{r->x1, r->y1, r->x2, r->y2}, false);
    return;
  }
  if (!c->element || !c->element->GetLib()) return;
  c->Expand(*w.state);
  CPointBuf* pc = c->pcoords;
  if (!pc) return;
  // Once built, Release frees pcoords on every exit, a throwing Hand included.
  struct Release {
    CRefChain* c;
    ~Release() {
      if (c->pcoords) {
        c->pcoords->Free();
        delete c->pcoords;
        c->pcoords = nullptr;
      }
    }
  } release{c};
  for (int32_t k = 0; k < pc->copies; ++k) {
    DBox box;
    // Where the chain has a box copy, its corners 0 and 2, ordered low to high, give the box;
    // further copies take the box of their points.
    if (k < c->boxes->copies) {
      const DPoint* o = c->boxes->Copy(k);
      box = DBox{std::min(o[0].x, o[2].x), std::min(o[0].y, o[2].y), std::max(o[0].x, o[2].x),
                 std::max(o[0].y, o[2].y)};
    } else {
      box = CopyBox(pc->Copy(k), pc->pointsPerCopy);
    }
    Hand(w, *r, pc->Copy(k), pc->pointsPerCopy, box, true);
  }
}

void FlatEmitAt(FlattenWalk& w, CElemPaintRec* r, const uint16_t* layerFilter, const RepOffsetList* offsets) {
  if (!offsets || !MayEmit(w, r, layerFilter)) return;
  CRefChain* c = r->chain;
  if (!c) return;
  // Each offset is expanded separately and its buffer freed before the next; Release is built only
  // after pcoords is known to be set.
  for (const RepOffset& off : *offsets) {
    int o[2] = {off.dx, off.dy};
    c->ExpandAt(o, *w.state);
    CPointBuf* pc = c->pcoords;
    if (!pc) continue;
    struct Release {
      CRefChain* c;
      ~Release() {
        c->pcoords->Free();
        delete c->pcoords;
        c->pcoords = nullptr;
      }
    } release{c};
    for (int32_t k = 0; k < pc->copies; ++k)
      Hand(w, *r, pc->Copy(k), pc->pointsPerCopy, CopyBox(pc->Copy(k), pc->pointsPerCopy), true);
  }
}

// Resolving references into hierarchy nodes, levels, and boxes that include
// everything a structure places. Every pass terminates on cyclic files: a
// reference that leads back to a structure on the current path is not
// followed, and the first one of a pass is logged.
#include "layoutdb/Hierarchy.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <unordered_map>

#include "base/LayoutError.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HierarchyWalk.h"
#include "layoutdb/ModelLog.h"
#include "layoutdb/PrivateHeap.h"

using layoutdb::CycleReport;
using layoutdb::HeightMemo;
using layoutdb::RefTarget;
using layoutdb::WalkBelow;

namespace {

// Degrees to radians; PlacePoint uses it only for angles other than 0, 90, 180 and 270.
constexpr double kDegToRad = 0.017453292519943295;
// Deepest nesting of the recursive box computation.
constexpr int kMaxBoxDepth = 2048;

// State of the box computation running on this thread.
thread_local int t_boxDepth = 0;
// Incremented once per outermost CalcBBox call. A structure whose walkMark equals it was already
// computed in the current walk and is not entered again, even if its box stayed invalid.
thread_local uint32_t t_boxWalk = 0;
// Set only while an outermost CalcBBox runs, so every cycle met in that walk goes to one report
// and is logged once.
thread_local CycleReport* t_boxReport = nullptr;

// Without an active box walk, each call gets a fresh report, so each such cycle is logged on its
// own.
void ReportCycle(const CGDSStructure* holder, const CGDSElement* ref, const CGDSStructure* target) {
  if (t_boxReport) {
    t_boxReport->Cycle(holder, ref, target);
  } else {
    CycleReport once;
    once.Cycle(holder, ref, target);
  }
}

// A placed box in user units as the integer box of a reference (database
// units, truncated toward zero, held within the 32-bit range).
int32_t ToDbu(double v, double u) {
  // Example: v = 2.5 with u = 0.001 gives 2500. A NaN quotient fails both comparisons below and
  // yields INT32_MIN, and values outside the range clamp to its ends.
  double d = std::trunc(v / u);
  if (!(d >= INT32_MIN)) return INT32_MIN;
  if (!(d <= INT32_MAX)) return INT32_MAX;
  return static_cast<int32_t>(d);
}

// Writes the placed box into the reference's integer extent, converting each coordinate with the
// element's own user units.
void SetRefBox(CGDSElement* e, const DBox& b) {
  double u = e->GetUserUnits();
  e->xmin = ToDbu(b.x1, u);
  e->ymin = ToDbu(b.y1, u);
  e->xmax = ToDbu(b.x2, u);
  e->ymax = ToDbu(b.y2, u);
}

DBox StructBox(const CGDSStructure* s) { return DBox{s->x1, s->y1, s->x2, s->y2}; }

// Only grows the structure's box to cover b and never shrinks it, so a recomputation from scratch
// must reset the box first.
void UniteInto(CGDSStructure* s, const DBox& b) {
  s->x1 = std::min(s->x1, b.x1);
  s->y1 = std::min(s->y1, b.y1);
  s->x2 = std::max(s->x2, b.x2);
  s->y2 = std::max(s->y2, b.y2);
}

DBox ElemBox(const CGDSElement* e, bool* ok) {
  DPoint lo{}, hi{};
  *ok = e->GetBBox(&lo, &hi);
  return DBox{lo.x, lo.y, hi.x, hi.y};
}

// A hierarchy node for reference e under parent, naming the referenced
// structure through the library's name table.
CGDSStructure* MakeNode(CGDSStructure* parent, CGDSLib* lib, CGDSElement* e) {
  // The node is allocated on the private heap and initialised in place. It keeps the reference
  // element and the parent's inUse, and gets a library and name index only when lib's table knows
  // the name.
  auto* node = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
  if (!node) throw CGDSError("Out of free memory for application.\n", "GDSError", 0);
  node->Init();
  node->parent = parent;
  const char* name = e->GetRefName();
  int index = -1;
  if (lib && name && lib->LocateNdx4Sname(name, &index)) {
    node->SetLib(lib);
    node->SetNameIndex(index);
  }
  node->refElem = e;
  node->inUse = parent->inUse;
  parent->AddChild(node);
  return node;
}

}  // namespace

// ------------------------------------------------------------ placing boxes

void PlacePoint(const RefPlacement& p, const DPoint& in, DPoint* out) {
  if (!out) return;
  double x = in.x, y = in.y;
  // Order matters: scaling and reflection act in the structure's own frame before rotation and
  // translation. Example: mag 2, angle 90, origin (5,0) takes (1,0) to (2,0), then (0,2), then
  // (5,2).
  if (p.mag != 1) {
    x *= p.mag;
    y *= p.mag;
  }
  if (p.reflected) y = -y;
  double c, s;
  // Right angles use exact sine and cosine, so axis-aligned placements add no rounding error.
  if (p.angle == 0) {
    c = 1, s = 0;
  } else if (p.angle == 90) {
    c = 0, s = 1;
  } else if (p.angle == 180) {
    c = -1, s = 0;
  } else if (p.angle == 270) {
    c = 0, s = -1;
  } else {
    c = std::cos(p.angle * kDegToRad);
    s = std::sin(p.angle * kDegToRad);
  }
  *out = DPoint{x * c - y * s + p.x, x * s + y * c + p.y};
}

void PlacePointAref(const RefPlacement& p, const DPoint& in, DPoint out[4]) {
  DPoint q;
  PlacePoint(p, in, &q);
  // Offsets to the last column and the last row. Example: 3 columns with column step (10,0) give
  // cx 20, so out[1] lies 20 to the right of the placed point and out[3] is the array's opposite
  // corner.
  double cx = (p.cols - 1) * p.colStepX, cy = (p.cols - 1) * p.colStepY;
  double rx = (p.rows - 1) * p.rowStepX, ry = (p.rows - 1) * p.rowStepY;
  if (p.cols < 1) cx = cy = 0;  // no columns: no extent
  if (p.rows < 1) rx = ry = 0;
  out[0] = q;
  out[1] = DPoint{q.x + cx, q.y + cy};
  out[2] = DPoint{q.x + rx, q.y + ry};
  out[3] = DPoint{q.x + cx + rx, q.y + cy + ry};
}

void TfBBox(const CGDSElement* ref, const DBox& in, DBox* out) {
  if (!ref || !out) return;
  // All four corners are placed, because rotation can make any of them the extreme. An array
  // reference yields four points per corner (sixteen in all), a single reference one each.
  const DPoint corners[4] = {{in.x1, in.y1}, {in.x2, in.y1}, {in.x2, in.y2}, {in.x1, in.y2}};
  DPoint placed[16];
  int n = 0;
  // Identity placement until the element fills it in.
  RefPlacement p{0, 0, 0, 0, 0, 0, 0, 0, 1.0, 0.0, false};
  if (ref->kind == kElemSRef) {
    ref->GetPlacement(&p);
    for (const DPoint& c : corners) PlacePoint(p, c, &placed[n++]);
  } else if (ref->kind == kElemARef) {
    ref->GetArefPlacement(&p);
    for (const DPoint& c : corners) {
      PlacePointAref(p, c, &placed[n]);
      n += 4;
    }
  } else {
    ModelLog(ModelLogLevel::Message, "tfbbx for unknown type element\n");
    return;
  }
  DBox b;
  CalcPointsBBox(placed, n, &b);
  *out = b;
}

// ------------------------------------------------------------- node access

CGDSStructure* CGDSStructure::GetRoot() {
  CGDSStructure* s = this;
  while (s->parent) s = s->parent;
  return s;
}

void CGDSStructure::AddChild(CGDSStructure* node) {
  if (!node) return;
  // The child list is created on first insertion; null nodes are ignored.
  if (!children) children = new std::vector<CGDSStructure*>();
  children->push_back(node);
}

void CGDSStructure::GetAncestors(std::vector<CGDSStructure*>& out) const {
  for (CGDSStructure* p = parent; p; p = p->parent) out.push_back(p);
}

// Preorder: each child comes before its own descendants in out.
void CGDSStructure::CollectDescendants(std::vector<CGDSStructure*>& out) const {
  if (!children) return;
  for (CGDSStructure* c : *children) {
    out.push_back(c);
    c->CollectDescendants(out);
  }
}

// -------------------------------------------------------- structure passes

void CGDSStructure::CalcDepth(CGDSStructure* origin, int* depth) {
  if (!depth || !refs || !origin || !origin->lib) return;
  CycleReport report;
  // The height counts the structure itself, so height − 1 levels lie below it. Example: *depth 3
  // and height 4 give 6. Without refs, *depth is left as given.
  HeightMemo memo(origin->lib, report);
  *depth = std::max(*depth, *depth + memo.Height(this) - 1);
}

void CGDSStructure::CollectHierarchy(std::map<CGDSStructure*, int>& collected, CGDSLib* library, CGDSStructure*,
                                     int* depth) {
  if (!depth || !library || !refs) return;
  CycleReport report;
  HeightMemo memo(library, report);
  // Collects every structure placed by this one or by anything below it. Each key is kept once
  // with value 0, and this itself enters only if something below places it.
  WalkBelow(this, library, report, [&](CGDSStructure* s) {
    if (!s->refs) return;
    for (CGDSElement* ref : *s->refs)
      if (CGDSStructure* t = RefTarget(library, ref)) collected.emplace(t, 0);
  });
  *depth = std::max(*depth, *depth + memo.Height(this) - 1);
}

void CGDSStructure::InvalidateBBox() {
  // Empty references keep their valid element box, since they have no box to recompute.
  flags &= static_cast<uint8_t>(~kStructBoxValid);
  if (!layerGroups) return;
  for (LayerGroup* g : *layerGroups)
    for (CGDSElement* e : g->elems)
      if (!(e->flags & kElemRefEmpty)) e->flags &= static_cast<uint8_t>(~kElemBoxValid);
}

int CGDSStructure::CalcBBox(LayerCountMap* collector) {
  // Returns at once for structures that are empty, already valid, or busy (on the current call
  // chain), which is how a cyclic placement ends.
  if (flags & (kStructEmpty | kStructBoxValid | kStructBusy)) return flags;
  // The outermost call starts a walk; within it every structure is computed
  // once, even one whose box cannot become valid.
  CycleReport report;
  // walkMark is checked only on nested calls. An outermost call always starts a new walk, so a
  // structure left invalid is tried again by a later walk.
  bool outermost = t_boxDepth == 0;
  if (outermost) {
    ++t_boxWalk;
    t_boxReport = &report;
  } else if (walkMark == t_boxWalk) {
    return flags;
  }
  // Bounds the recursion through ResolveRef into CalcBBox. Beyond it the structure keeps the box
  // it has and is not marked valid.
  if (t_boxDepth >= kMaxBoxDepth) {
    ModelLog(ModelLogLevel::Message, "Structure %s is nested too deeply; its box is left incomplete.",
             GetName() ? GetName() : "?");
    return flags;
  }
  // On every exit, exceptions included, the guard clears the busy flag, lowers the depth and, for
  // the outermost call, drops the report pointer. It exists only after the checks above, so their
  // early returns undo nothing.
  struct Guard {
    CGDSStructure* s;
    bool outermost;
    ~Guard() {
      s->flags &= static_cast<uint8_t>(~kStructBusy);
      --t_boxDepth;
      if (outermost) t_boxReport = nullptr;
    }
  } guard{this, outermost};
  ++t_boxDepth;
  flags |= kStructBusy;
  // Marked before any element is visited, so a reference back to this structure within the walk
  // finds it busy.
  walkMark = t_boxWalk;

  // count is the number of references visited, and n the number whose ResolveRef placed a box. The
  // box becomes valid only if the two match.
  int count = 0, n = 0;
  auto visit = [&](CGDSElement* e) {
    if (e->IsRef()) {
      ++count;
      if (e->ResolveRef(this, collector)) ++n;
    }
    if (e->flags & kElemRefEmpty) return;
    if (!(e->flags & kElemBoxValid)) e->EnsureBBox();
    bool ok;
    DBox b = ElemBox(e, &ok);
    if (ok && b.x1 != 2147483647.0) UniteInto(this, b);
  };
  if (layerGroups) {
    for (LayerGroup* g : *layerGroups) {
      if (g->elems.empty()) continue;
      // With a collector, each non-empty layer group makes sure its layer/datatype key has an
      // entry, created with zero counts. Existing entries are kept.
      if (g->entry && collector) {
        int64_t key = layoutdb::LayerKey(uint16_t(g->entry->layer), uint16_t(g->entry->datatype));
        if (!collector->count(key)) (*collector)[key] = new LayerCount{g->entry->layer, g->entry->datatype, 0, 0, 0, 0};
      }
      for (CGDSElement* e : g->elems) visit(e);
    }
  }
  if (refs)
    for (CGDSElement* e : *refs) visit(e);
  AddRepBBoxes(collector);
  if (n == count) flags |= kStructBoxValid;
  return 0;
}

void CGDSStructure::RecalcBBox() {
  // The collector is local, so the per-layer entries gathered here are freed and discarded.
  LayerCountMap collector;
  CalcBBox(&collector);
  DeleteMapValues(collector);
}

void CGDSStructure::CalcSBBox(CGDSLib* library) { CalcSBBoxSkipping(library, nullptr); }

void CGDSStructure::CalcSBBoxSkipping(CGDSLib* library, const std::vector<const CGDSElement*>* cyclic) {
  // A structure without references keeps its box as it stands and counts it as valid.
  if (!refs) {
    flags |= kStructBoxValid;
    return;
  }
  int count = 0, n = 0;
  for (CGDSElement* e : *refs) {
    ++count;
    CGDSStructure* t = e ? RefTarget(library, e) : nullptr;
    if (!t) continue;
    // A reference closing a cycle adds nothing and gets no node.
    bool known = cyclic && std::find(cyclic->begin(), cyclic->end(), e) != cyclic->end();
    if (known || t == this) {
      if (!known) ReportCycle(this, e, t);
      ++n;
      continue;
    }
    // An empty target marks the reference valid and empty. A target whose x1 is still kUnsetBox
    // adds nothing and leaves n short, so this box stays invalid; targets must therefore be done
    // first.
    if (t->flags & kStructEmpty) {
      e->flags |= kElemBoxValid | kElemRefEmpty;
      ++n;
    } else if (t->x1 != kUnsetBox) {
      DBox b = StructBox(t);
      TfBBox(e, b, &b);
      SetRefBox(e, b);
      UniteInto(this, b);
      e->flags |= kElemBoxValid;
      ++n;
    }
    // A node is made once per reference, when it first gets its target here.
    if (!e->GetRefStructure()) {
      MakeNode(this, library, e);
      e->SetRefStructure(t);
    }
  }
  if (n == count) flags |= kStructBoxValid;
}

namespace {
void ResolveRefsOn(CGDSStructure* s, CGDSLib* lib, std::vector<CGDSStructure*>& path) {
  // path holds the structures being resolved: re-entering one returns at once, and a target found
  // on it is reported as a cycle and skipped.
  if (!s->layerGroups || std::find(path.begin(), path.end(), s) != path.end()) return;
  path.push_back(s);
  for (LayerGroup* g : *s->layerGroups) {
    for (CGDSElement* e : g->elems) {
      if (!e->IsRef()) continue;
      if (!e->GetRefName()) {
        ModelLog(ModelLogLevel::Message, "Unresolved structure!");
        continue;
      }
      CGDSStructure* t = RefTarget(lib, e);
      if (!t) continue;
      if (std::find(path.begin(), path.end(), t) != path.end()) {
        ReportCycle(s, e, t);
        continue;
      }
      // Unresolved targets are resolved first, so their boxes exist when ResolveRef asks for them.
      if (t->flags & kStructUnresolved) ResolveRefsOn(t, lib, path);
      e->SetRefStructure(t);
      if (!(t->flags & kStructEmpty)) {
        if (!s->stats) s->stats = NewStructStats();
        e->ResolveRef(s, &s->stats->boxLayers);
      }
    }
  }
  // The box is computed last, after every reference of the structure has a target.
  if (!s->stats) s->stats = NewStructStats();
  s->CalcBBox(&s->stats->boxLayers);
  path.pop_back();
}
}  // namespace

void CGDSStructure::ResolveRefs(CGDSLib* library) {
  std::vector<CGDSStructure*> path;
  ResolveRefsOn(this, library, path);
}

void CGDSStructure::RegisterExtents(ILayoutOwner* doc) {
  if (!doc) return;
  // A valid box extends the owner's range in one call. Otherwise each element's box is resolved
  // and merged in turn, growing this box as it goes.
  if (flags & kStructBoxValid) {
    DBox b = StructBox(this);
    doc->ExtendDataRange(&b.x1, this);
  } else if (layerGroups) {
    for (LayerGroup* g : *layerGroups) {
      for (CGDSElement* e : g->elems) {
        bool ok = false;
        DBox eb{};
        if (e->IsRef()) {
          if (!stats) stats = NewStructStats();
          if (e->ResolveRef(this, &stats->boxLayers)) {
            eb = ElemBox(e, &ok);
            if (ok)
              for (size_t k = 0; k < stats->boxLayers.size(); ++k) doc->ExtendDataRange(&eb.x1, this);
          }
        } else {
          eb = ElemBox(e, &ok);
          if (ok) doc->ExtendDataRange(&eb.x1, this);
        }
        eb = ElemBox(e, &ok);
        if (ok) {
          UniteInto(this, eb);
          DBox sb = StructBox(this);
          doc->ExtendDataRange(&sb.x1, this);
        }
        // Offsets recorded for the element add copies of its box shifted by each offset times the
        // element's user units. Example: offset (10,0) with units 0.001 shifts the box by 0.01.
        if (repIndex && ok) {
          auto it = repIndex->find(e);
          if (it != repIndex->end() && !(*repRecords)[it->second]->offsets.empty()) {
            double u = e->GetUserUnits();
            for (const RepOffset& o : (*repRecords)[it->second]->offsets)
              UniteInto(this, DBox{eb.x1 + o.dx * u, eb.y1 + o.dy * u, eb.x2 + o.dx * u, eb.y2 + o.dy * u});
            DBox sb = StructBox(this);
            doc->ExtendDataRange(&sb.x1, this);
          }
        }
      }
    }
  }
  // Only a structure without a parent updates the minimum feature size.
  if (!parent) doc->UpdateMinFeatureSize(this);
}

// ------------------------------------------------------- element references

bool CGDSElement::ResolveRef(CGDSStructure* parent, LayerCountMap* collector) {
  // Returns true only when the reference ends with a placed box. Non-references, missing info,
  // unknown names, cycles and empty targets all give false.
  if (!(flags & kElemIsRef)) return false;
  RefInfo* r = GetRefInfo();
  if (!r) return false;
  CGDSLib* lib = GetLib();
  CGDSStructure* t = r->target;
  // The target is looked up once and cached in the ref info. A node is added under parent whenever
  // the lookup runs, whether or not the name is found.
  if (!t) {
    CGDSStructure* found = RefTarget(lib, this);
    if (found && (found->flags & kStructBusy)) {
      ReportCycle(owner, this, found);
      return false;
    }
    if (parent) MakeNode(parent, lib, this);
    if (!found) return false;
    r->target = t = found;
  }
  // A busy target is on the current CalcBBox chain, and following it would recurse without end.
  if (t->flags & kStructBusy) {
    ReportCycle(owner, this, t);
    return false;
  }
  // Only a target flagged empty marks the reference empty. One that merely has no elements is
  // marked valid but gets no box.
  if (t->GetNumElements() == 0 || (t->flags & kStructEmpty)) {
    if (t->flags & kStructEmpty) flags |= kElemRefEmpty;
    flags |= kElemBoxValid;
    return false;
  }
  // The target's box is computed first (a nested CalcBBox), then placed. A target that still has
  // no box leaves this element valid but without a box.
  t->CalcBBox(collector);
  DPoint lo, hi;
  if (!t->GetBBox(&lo, &hi)) {
    flags |= kElemBoxValid;
    return false;
  }
  DBox b{lo.x, lo.y, hi.x, hi.y};
  TfBBox(this, b, &b);
  SetRefBox(this, b);
  flags |= kElemBoxValid;
  return true;
}

// ----------------------------------------------------------- library passes

void CGDSLib::GetRootStructures(std::vector<CGDSStructure*>& out) const {
  for (CGDSStructure* s : m_structures)
    if (s->IsRoot()) out.push_back(s);
}

void CGDSLib::GetDeepestStructures(std::vector<CGDSStructure*>& out) const {
  for (CGDSStructure* s : m_structures)
    if (s->flags & kStructDeepest) out.push_back(s);
}

void CGDSLib::CollectAllNodes(std::vector<CGDSStructure*>& out) const {
  for (CGDSStructure* s : m_structures) {
    out.push_back(s);
    s->CollectDescendants(out);
  }
}

void CGDSLib::CalcLevels() {
  if (!m_nameMap) return;
  CycleReport report;
  HeightMemo memo(this, report);
  // The named structures in file order (the walk's order decides where a
  // cycle is cut).
  std::vector<CGDSStructure*> named;
  // A structure counts only if looking up its own name returns it, so a later duplicate of a name
  // is left out.
  for (CGDSStructure* s : m_structures)
    if (s->GetName() && FindStructure(s->GetName()) == s) named.push_back(s);
  int m = 0;
  // Each named structure's level is raised to its height. kStructDeepest then marks every one
  // whose level equals the greatest height.
  for (CGDSStructure* s : named) {
    s->RaiseLevel(memo.Height(s));
    m = std::max(m, memo.Height(s));
  }
  for (CGDSStructure* s : named)
    if (s->GetLevel() == m) s->flags |= kStructDeepest;
}

// Returns null when it had to resolve s, and s itself otherwise.
CGDSStructure* CGDSLib::ResolveStructRefs(CGDSStructure* s) {
  if (s && (s->flags & kStructUnresolved)) {
    s->ResolveRefs(this);
    return nullptr;
  }
  return s;
}

void CGDSLib::CalcHierBBoxes(CGDSStructure* top) {
  if (!top) return;
  // Structures below top, ordered by record address, with their levels.
  std::map<CGDSStructure*, int> below;
  // top joins the set only when it is a root, or when something below it places it.
  if (top->IsRoot()) below[top] = 0;
  CycleReport report;
  HeightMemo memo(this, report);
  WalkBelow(top, this, report, [&](CGDSStructure* s) {
    if (!s->refs) return;
    for (CGDSElement* ref : *s->refs)
      if (CGDSStructure* t = RefTarget(this, ref)) below.emplace(t, 0);
  });
  int levels = memo.Height(top);
  top->RaiseLevel(levels);
  // Leaves first: every structure a structure places has a lower level
  // (cyclic references aside, which are not followed).
  std::vector<std::vector<CGDSStructure*>> buckets(static_cast<size_t>(levels));
  // Heights are clamped to 1..levels to index the buckets. Example: a top of height 3 puts leaves
  // (height 1) in bucket 0, computed first, so each target's box is set before CalcSBBoxSkipping
  // reads it.
  for (auto& kv : below) {
    int v = std::min(std::max(memo.Height(kv.first), 1), levels);
    kv.first->RaiseLevel(v);
    kv.second = v;
    buckets[v - 1].push_back(kv.first);
  }
  // References recorded as cyclic by this pass's walks count as done instead of waiting for a box.
  for (auto& bucket : buckets)
    for (CGDSStructure* s : bucket) s->CalcSBBoxSkipping(this, &report.Cyclic());
}

void CGDSLib::RecalcAllBBoxes() {
  // Every box is invalidated before any is recomputed, so CalcBBox never returns early on a stale
  // valid flag reached through a reference.
  for (CGDSStructure* s : m_structures) s->InvalidateBBox();
  for (CGDSStructure* s : m_structures) s->RecalcBBox();
}

#include "remote/core/XmlLayout.h"

#include <algorithm>
#include <climits>
#include <limits>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/HierarchyWalk.h"

namespace {

// ---- hierarchy

// The references of a structure to follow: those naming a structure of its
// library that do not close a cycle.
class CReferenceGraph {
 public:
  CReferenceGraph(CGDSStructure* top, CGDSLib* lib) : m_lib(lib) {
    // Depth-first from the top: a reference to a structure on the current
    // path closes a cycle and is left out.
    std::unordered_map<const CGDSStructure*, char> state;  // 1 on the path, 2 done
    struct Frame {
      CGDSStructure* s;
      size_t next;
    };
    std::vector<Frame> path{{top, 0}};
    state[top] = 1;
    while (!path.empty()) {
      Frame& f = path.back();
      if (!f.s->refs || f.next >= f.s->refs->size()) {
        state[f.s] = 2;
        path.pop_back();
        continue;
      }
      CGDSElement* ref = (*f.s->refs)[f.next++];
      CGDSStructure* t = Target(ref);
      if (!t) continue;
      char& st = state[t];
      if (st == 1) {
        m_cyclic.insert(ref);
      } else if (st == 0) {
        st = 1;
        path.push_back({t, 0});
      }
    }
  }
  // The structure the reference names, or null.
  CGDSStructure* Target(const CGDSElement* ref) const {
    if (!ref || !ref->GetRefName()) return nullptr;
    return layoutdb::RefTarget(m_lib, ref);
  }
  // The structure to follow the reference to, or null.
  CGDSStructure* Follow(const CGDSElement* ref) const { return m_cyclic.count(ref) ? nullptr : Target(ref); }

 private:
  CGDSLib* m_lib;
  std::unordered_set<const CGDSElement*> m_cyclic;
};

uint64_t SaturatingAdd(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max() : a + b;
}

// One depth's table: structure to its entry and count.
struct LevelEntry {
  size_t entry = kHierarchyUnderTop;
  bool listed = false;
  uint64_t count = 0;
};
using LevelTable = std::unordered_map<const CGDSStructure*, LevelEntry>;

// ---- layers

// The layer and datatype types of a layer entry, whatever width they have.
using LayerNumber = decltype(LayerStatus::layer);
using DatatypeNumber = decltype(LayerStatus::datatype);

template <class T>
bool FitsIn(int v) {
  return static_cast<long long>(v) >= static_cast<long long>(std::numeric_limits<T>::min()) &&
         static_cast<long long>(v) <= static_cast<long long>(std::numeric_limits<T>::max());
}

// Outline widths a layer may take, pixels.
constexpr int kMaxOutlineWidth = 100;

int ClampToInt(uint32_t v) { return static_cast<int>(std::min<uint32_t>(v, INT_MAX)); }

}  // namespace

std::vector<HierarchyEntry> CollectHierarchy(CGDSStructure* top) {
  std::vector<HierarchyEntry> entries;
  CGDSLib* lib = top ? top->GetLib() : nullptr;
  if (!lib) return entries;
  const CReferenceGraph graph(top, lib);
  // tables[d - 1] is the table of depth d; the top and its children share
  // depth 1.
  std::vector<LevelTable> tables(1);
  tables[0][top] = LevelEntry{kHierarchyUnderTop, true, 1};

  // Entries: depth-first, each structure expanded once per depth (a second
  // expansion at the same depth meets only names already entered).
  struct Frame {
    CGDSStructure* s;
    size_t entry;
    int depth;
    size_t next;
  };
  std::vector<std::unordered_set<const CGDSStructure*>> expanded(1);
  expanded[0].insert(top);
  std::vector<Frame> stack{{top, kHierarchyUnderTop, 1, 0}};
  while (!stack.empty()) {
    Frame& f = stack.back();
    if (!f.s->refs || f.next >= f.s->refs->size()) {
      stack.pop_back();
      continue;
    }
    CGDSStructure* child = graph.Follow((*f.s->refs)[f.next++]);
    if (!child || !child->GetName()) continue;
    const int d = f.depth;
    LevelEntry& level = tables[d - 1][child];
    if (!level.listed) {
      level.listed = true;
      level.entry = entries.size();
      entries.push_back(HierarchyEntry{child->GetName(), f.entry, 1});
    }
    if (d >= kHierarchyMaxLevels) continue;
    const size_t entry = level.entry;
    if (static_cast<size_t>(d) >= tables.size()) tables.resize(d + 1);
    if (static_cast<size_t>(d) >= expanded.size()) expanded.resize(d + 1);
    if (!expanded[d].insert(child).second) continue;
    stack.push_back({child, entry, d + 1, 0});
  }

  // Counts: the structures expanded at each depth with their number of paths.
  std::unordered_map<CGDSStructure*, uint64_t> level{{top, 1}};
  for (int d = 1; !level.empty() && d <= kHierarchyMaxLevels; ++d) {
    std::unordered_map<CGDSStructure*, uint64_t> next;
    for (const auto& [s, paths] : level) {
      if (!s->refs) continue;
      for (CGDSElement* ref : *s->refs) {
        CGDSStructure* child = graph.Follow(ref);
        if (!child || !child->GetName()) continue;
        auto it = tables[d - 1].find(child);
        if (it != tables[d - 1].end()) it->second.count = SaturatingAdd(it->second.count, paths);
        next[child] = SaturatingAdd(next[child], paths);
      }
    }
    level = std::move(next);
  }
  for (const LevelTable& table : tables)
    for (const auto& [s, e] : table)
      if (e.listed && e.entry != kHierarchyUnderTop) entries[e.entry].occurrences = e.count;
  return entries;
}

std::vector<LayerRecord> CollectLayerRecords(const LayerStatusMap& layers) {
  std::vector<LayerRecord> records;
  records.reserve(layers.size());
  for (const auto& [key, entry] : layers) {
    (void)key;
    if (!entry) continue;
    LayerRecord r;
    r.visible = entry->visible;
    r.number = static_cast<int>(entry->layer);
    r.datatype = static_cast<int>(entry->datatype);
    r.fillSolid = entry->fillSolid;
    r.fillColour = entry->fillColor;
    r.outlineWidth = ClampToInt(entry->outlineWidth);
    r.outlineType = ClampToInt(entry->outlineType);
    r.outlineColour = entry->outlineColor;
    r.drawHatch = entry->drawHatch;
    r.patternId = entry->HasPattern() ? entry->patternIndex : kNoPattern;
    records.push_back(r);
  }
  return records;
}

bool ApplyLayerSettings(const std::vector<LayerSetting>& settings, const LayerStatusMap& layers,
                        const std::function<void()>& beforeChange) {
  bool changed = false;
  for (const LayerSetting& s : settings) {
    if (!FitsIn<LayerNumber>(s.number) || !FitsIn<DatatypeNumber>(s.datatype)) continue;
    LayerStatus* entry =
        FindLayerStatus(layers, static_cast<LayerNumber>(s.number), static_cast<DatatypeNumber>(s.datatype));
    if (!entry) continue;
    LayerStatus work;
    work.Assign(*entry);
    if (s.visible) work.visible = *s.visible;
    if (s.fillSolid) work.fillSolid = *s.fillSolid;
    if (s.fillColour) work.fillColor = *s.fillColour;
    if (s.drawHatch) work.drawHatch = *s.drawHatch;
    if (s.patternId) {
      // A pattern id renews the solid brush from the fill colour given (black
      // without one); a pattern of the tables replaces the entry's own.
      work.solidBrush = s.fillColour ? *s.fillColour : LayerColour::Rgb(0, 0, 0);
      if (*s.patternId >= 0 && *s.patternId < kPatternCount && work.HasPattern()) work.patternIndex = *s.patternId;
    }
    if (s.outlineWidth && *s.outlineWidth >= 0 && *s.outlineWidth <= kMaxOutlineWidth)
      work.outlineWidth = static_cast<uint32_t>(*s.outlineWidth);
    if (s.outlineType && IsDrawableOutlineType(*s.outlineType)) work.outlineType = static_cast<uint32_t>(*s.outlineType);
    if (s.outlineColour) work.outlineColor = *s.outlineColour;
    if (!work.IsEqual(*entry)) {
      if (!changed && beforeChange) beforeChange();
      entry->Assign(work);
      changed = true;
    }
  }
  return changed;
}

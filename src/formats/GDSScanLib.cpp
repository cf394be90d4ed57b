/*
 * Keeps the first-pass picture of one library. CGDSScanLib owns its structures in file order, and
 * its builder calls act on the current structure and on that structure's open element, which
 * StartElement opens and EndElement folds into per-layer counts. A reference is stored as an index
 * into a name table that LocateNdx4Sname grows, and RefTarget turns it back into a structure by
 * name, so a reference may name a structure defined later in the file. SumElements and
 * CollectSelection walk these references below one structure: the first sums memoized totals, the
 * second gathers names into a selection while reporting progress.
 */
#include "formats/GDSScanLib.h"

#include <cstring>
#include <unordered_set>

#include "base/Host.h"
#include "base/LayoutError.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/HierarchyWalk.h"

namespace {

// Addition that sticks at UINT64_MAX instead of wrapping: with a = UINT64_MAX - 1 and b = 5, the
// test a > UINT64_MAX - 5 holds and the result is UINT64_MAX.
uint64_t SatAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace

// ---------------------------------------------------------------- structure

void CGDSScanStructure::StartElement(uint8_t kind) {
  // An element still current is dropped uncounted.
  m_elem = Element{0, 0, 0, 0, 0, kind};
  // The flag is cleared at the start of an element, not at its end, so a structure counts as
  // non-empty even if its only element is never ended.
  flags = static_cast<uint8_t>(flags & ~ScanFlagEmpty);
}

void CGDSScanStructure::EndElement() {
  // The element is copied and its kind reset first, so every return below leaves no element
  // current.
  const Element e = m_elem;
  m_elem.kind = kElemNone;
  switch (e.kind) {
    case kElemSRef:
      ++m_srefs;
      return;
    case kElemARef:
      ++m_arefs;
      return;
    case kElemBoundary:
    case kElemBox:
    case kElemPath:
    case kElemText:
      break;
    default:
      return;  // no current element
  }
  // A text is counted under its TEXTTYPE and the other drawn kinds under their DATATYPE; the pair
  // becomes the map key.
  uint16_t d = e.kind == kElemText ? e.textType : e.datatype;
  LayerMapKey key(e.layer, d);
  auto it = m_layers.find(key);
  // The first element of a pair creates its entry with all counts at zero.
  if (it == m_layers.end()) it = m_layers.emplace(key, ScanLayerCount{e.layer, d, 0, 0, 0, 0}).first;
  ScanLayerCount& c = it->second;
  switch (e.kind) {
    case kElemPath: ++c.paths; break;
    case kElemBoundary: ++c.boundaries; break;
    case kElemBox: ++c.boxes; break;
    default: ++c.texts; break;
  }
  // Only drawn elements add points, because SREF and AREF have already returned above, so their XY
  // pairs are never counted.
  m_points = SatAdd(m_points, e.points);
}

void CGDSScanStructure::SumElements(uint64_t* boundaries, uint64_t* boxes, uint64_t* texts, uint64_t* paths,
                                    uint64_t* srefs, uint64_t* arefs, uint64_t* pairs,
                                    unsigned char* presence) const {
  // The totals below each structure are computed once and reused for every
  // placement of it; they saturate rather than wrap.
  struct Totals {
    uint64_t v[7];
  };
  std::unordered_map<const CGDSScanStructure*, Totals> memo;
  layoutdb::CycleLog cycles;
  auto target = [](const CGDSScanStructure* s, size_t i) {
    return s->m_owner ? s->m_owner->RefTarget(s->m_refs[i]) : nullptr;
  };
  layoutdb::WalkGraphBelow(
      this,
      [&](const CGDSScanStructure* s, size_t i, const CGDSScanStructure** t) {
        if (i >= s->m_refs.size()) return false;
        *t = target(s, i);
        return true;
      },
      [&](const CGDSScanStructure* s, size_t, const CGDSScanStructure* t) { cycles.Cycle(s->GetName(), t->GetName()); },
      [&](const CGDSScanStructure* s) {
        // Slots 0 to 3 are filled from the layer map below; slots 4 to 6 (srefs, arefs, pairs)
        // come straight from the structure's own counters.
        Totals t{{0, 0, 0, 0, s->m_srefs, s->m_arefs, s->m_points}};
        for (const auto& kv : s->m_layers) {
          const ScanLayerCount& c = kv.second;
          t.v[0] = SatAdd(t.v[0], c.boundaries);
          t.v[1] = SatAdd(t.v[1], c.boxes);
          t.v[2] = SatAdd(t.v[2], c.texts);
          t.v[3] = SatAdd(t.v[3], c.paths);
          // Only pairs with layer and datatype in 0..255 are marked: layer 3, datatype 7 sets cell
          // 3 * 257 + 7 + 1 = 779, since the +1 makes room for datatype -1 in each row.
          if (presence && c.layer >= 0 && c.layer <= 255 && c.datatype >= 0 && c.datatype <= 255)
            presence[c.layer * 257 + c.datatype + 1] = 1;
        }
        // Totals are added once per reference, so a structure placed three times contributes its
        // totals three times; a target finished earlier already has its entry in memo.
        for (size_t i = 0; i < s->m_refs.size(); ++i) {
          auto it = memo.find(target(s, i));
          if (it == memo.end()) continue;  // an unknown name, or a reference closing a cycle
          for (int k = 0; k < 7; ++k) t.v[k] = SatAdd(t.v[k], it->second.v[k]);
        }
        memo[s] = t;
      },
      [](const CGDSScanStructure*) { return false; });
  // If the walk never finished this structure, memo[this] creates a zero entry, and the outputs
  // are left unchanged.
  const Totals& t = memo[this];
  uint64_t* out[7] = {boundaries, boxes, texts, paths, srefs, arefs, pairs};
  // Outputs are added to rather than overwritten, so a caller can accumulate over several
  // structures; null outputs are skipped.
  for (int k = 0; k < 7; ++k)
    if (out[k]) *out[k] = SatAdd(*out[k], t.v[k]);
}

bool CGDSScanStructure::CollectSelection(StrNameSet* selection, uint32_t* counter, uint32_t total) const {
  // Without a selection or a counter, nothing is collected and the call reports no cancel.
  if (!selection || !counter) return true;
  bool cancelled = false;
  // Inserts the name of s; true when the structures below s are to be
  // collected too.
  auto enter = [&](const CGDSScanStructure* s) {
    const char* name = s->GetName();
    // A nameless structure, or one whose name is already in the selection, is neither counted nor
    // walked below, so a shared substructure is walked once.
    if (!name || !selection->emplace(name).second) return false;
    // The percent comes from the counter before its increment and is capped at 100: counter 3 of
    // total 12 shows 25, and a zero total shows 100.
    uint64_t percent = total ? uint64_t(*counter) * 100 / total : 100;
    if (percent > 100) percent = 100;
    // A cancel needs both a stop from the host and a refusal to resume; the name stays in the
    // selection, but nothing below it is walked.
    if (!Host().UpdateProgress(static_cast<int>(percent)) && !Host().QueryResume()) {
      cancelled = true;
      return false;
    }
    ++*counter;
    return true;
  };
  // If the top structure itself is not entered, there is nothing below it to walk.
  if (!enter(this)) return !cancelled;
  // Depth first on a path of our own: each structure enters it at most once,
  // so the walk ends on cyclic files and no hierarchy is too deep for it.
  struct Frame {
    const CGDSScanStructure* s;
    size_t next;
  };
  std::vector<Frame> path{{this, 0}};
  std::unordered_set<const CGDSScanStructure*> onPath{this};
  layoutdb::CycleLog cycles;
  while (!path.empty()) {
    // f is a reference into path and is used only before push_back, which may reallocate the
    // vector.
    Frame& f = path.back();
    const CGDSScanStructure* s = f.s;
    // Once all its references are done, s leaves the path; a later branch that reaches it again is
    // stopped by the selection check in enter.
    if (f.next >= s->m_refs.size()) {
      onPath.erase(s);
      path.pop_back();
      continue;
    }
    const CGDSScanStructure* t = s->m_owner ? s->m_owner->RefTarget(s->m_refs[f.next]) : nullptr;
    ++f.next;
    if (!t) continue;
    // A target already on the current path closes a cycle; it is passed to cycles.Cycle and not
    // followed.
    if (onPath.count(t)) {
      cycles.Cycle(s->GetName(), t->GetName());
      continue;
    }
    if (enter(t)) {
      path.push_back({t, 0});
      onPath.insert(t);
    }
  }
  return !cancelled;
}

// ------------------------------------------------------------------ library

void CGDSScanLib::AddStructure(CGDSScanStructure* s) {
  if (!s) return;
  s->m_owner = this;
  m_structures.emplace_back(s);
  m_cur = s;
}

void CGDSScanLib::SetStrName(const char* name, int length, ILayoutOwner* doc) {
  if (!m_cur || !name) return;
  CGDSScanStructure* s = m_cur;
  // The name ends at the first NUL within length bytes, so padding is dropped: TOP plus one NUL
  // with length 4 gives TOP. A length of 0 or less gives an empty name.
  s->m_name.assign(name, strnlen(name, length > 0 ? size_t(length) : 0));
  s->m_named = true;
  RegisterName(s, doc);
}

void CGDSScanLib::RegisterName(CGDSScanStructure* s, ILayoutOwner* doc) {
  // The document is told before the repeat check, so it hears of the name even when this call then
  // throws.
  if (doc) doc->AddStrName(s->m_name.c_str(), s);
  if (m_nameMap.count(s->m_name))
    throw CGDSError::Format("Assign StrName", "CGDSScanLib::SetStrName Structure %s repeated again!",
                            s->m_name.c_str());
  // The map key is a string_view, so the owned copy goes into a deque first; deque::emplace_back
  // leaves existing elements in place, which keeps every earlier key valid.
  const std::string& key = m_nameKeys.emplace_back(s->m_name);
  m_nameMap.emplace(key, s);
}

void CGDSScanLib::EndStructure(ILayoutOwner* doc) {
  if (m_cur && doc) {
    // Without a document, the structure stays current and its open element is kept.
    m_cur->m_elem.kind = kElemNone;  // an element still current is not counted
    m_cur = nullptr;
  }
}

void CGDSScanLib::NewBoundary() {
  if (m_cur) m_cur->StartElement(kElemBoundary);
}
void CGDSScanLib::NewBox() {
  if (m_cur) m_cur->StartElement(kElemBox);
}
void CGDSScanLib::NewPath() {
  if (m_cur) m_cur->StartElement(kElemPath);
}
void CGDSScanLib::NewText() {
  if (m_cur) m_cur->StartElement(kElemText);
}
void CGDSScanLib::NewSRef() {
  if (m_cur) m_cur->StartElement(kElemSRef);
}
void CGDSScanLib::NewARef() {
  if (m_cur) m_cur->StartElement(kElemARef);
}

void CGDSScanLib::SetLayer(int layer) {
  if (m_cur && m_cur->m_elem.kind != kElemNone) m_cur->m_elem.layer = static_cast<uint16_t>(layer);
}

void CGDSScanLib::SetDataType(int datatype) {
  if (m_cur && m_cur->m_elem.kind != kElemNone) m_cur->m_elem.datatype = static_cast<uint16_t>(datatype);
}

void CGDSScanLib::SetTextType(int type) {
  if (m_cur && m_cur->m_elem.kind == kElemText) m_cur->m_elem.textType = static_cast<uint16_t>(type);
}

void CGDSScanLib::SetPathType(int type) {
  if (m_cur && m_cur->m_elem.kind == kElemPath) m_cur->m_elem.pathType = static_cast<int16_t>(type);
}

void CGDSScanLib::SetNumPoints(uint64_t n) {
  if (m_cur && m_cur->m_elem.kind != kElemNone) m_cur->m_elem.points = n;
}

void CGDSScanLib::AddReference(const char* name, ILayoutOwner* doc) {
  if (!m_cur || !name) return;
  CGDSScanStructure* s = m_cur;
  // The index is recorded only while an element is open; the document hears of the name either
  // way.
  if (s->m_elem.kind != kElemNone) {
    int index = 0;
    // An unknown name gets a new table index here, which is how a reference can come before the
    // structure it names.
    LocateNdx4Sname(name, &index);
    s->m_refs.push_back(index);
  }
  if (doc) doc->AddStrRefName(name, s);
}

void CGDSScanLib::EndElement() {
  if (m_cur) m_cur->EndElement();
}

void CGDSScanLib::RenamePlaceholder(const std::string& from, const std::string& to, ILayoutOwner* doc) {
  // The name table: the entry keeps its index, so the references keep it too.
  if (auto it = m_nameIndex.find(std::string_view(from)); it != m_nameIndex.end()) {
    const int32_t index = it->second;
    // The map's key views the table string, so the entry is erased before that string is
    // overwritten and is then inserted again with a view of the new text.
    m_nameIndex.erase(it);
    m_nameTable[static_cast<size_t>(index)] = to;
    m_nameIndex.emplace(m_nameTable[static_cast<size_t>(index)], index);  // kept when "to" is there already
  }
  auto it = m_nameMap.find(std::string_view(from));
  if (it == m_nameMap.end()) return;
  CGDSScanStructure* s = it->second;
  // The structure is filed again under its new name; RegisterName throws if that name already
  // belongs to another structure.
  m_nameMap.erase(it);
  s->m_name = to;
  RegisterName(s, doc);
}

const char* CGDSScanLib::GetStrName(unsigned index) const {
  return index < m_nameTable.size() ? m_nameTable[index].c_str() : nullptr;
}

CGDSScanStructure* CGDSScanLib::FindStructure(const char* name) const {
  if (!name) return nullptr;
  auto it = m_nameMap.find(std::string_view(name));
  return it == m_nameMap.end() ? nullptr : it->second;
}

CGDSScanStructure* CGDSScanLib::RefTarget(int32_t index) const {
  // A negative index, an index past the table, or a name that no structure carries all give null.
  return index >= 0 ? FindStructure(GetStrName(static_cast<unsigned>(index))) : nullptr;
}

bool CGDSScanLib::LocateNdx4Sname(const char* name, int* index) {
  if (!name || !index) return false;
  auto it = m_nameIndex.find(std::string_view(name));
  if (it != m_nameIndex.end()) {
    *index = it->second;
    return true;
  }
  // Indexes are stored as int32_t, so the table stops before INT32_MAX entries.
  if (m_nameTable.size() >= size_t(INT32_MAX))
    throw CGDSError("Too many structure names in one library!", "GDSError", 0);
  int32_t n = static_cast<int32_t>(m_nameTable.size());
  const std::string& entry = m_nameTable.emplace_back(name);
  m_nameIndex.emplace(entry, n);
  *index = n;
  return true;
}

void CGDSScanLib::GetTopStructures(std::vector<CGDSScanStructure*>& out) const {
  out.reserve(out.size() + m_structures.size());
  for (const auto& s : m_structures) out.push_back(s.get());
}

void CGDSScanLib::Clear() {
  m_cur = nullptr;
  // The maps are cleared before the deques that hold the strings their keys view, and m_cur is
  // nulled before the structures are destroyed.
  m_nameMap.clear();
  m_nameKeys.clear();
  m_nameIndex.clear();
  m_nameTable.clear();
  m_structures.clear();
}

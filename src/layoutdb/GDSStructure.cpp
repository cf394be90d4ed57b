/*
 * Implements a layout structure: its elements are built one at a time as a current element, filed
 * into layer groups or into the reference list, counted, and given boxes when the structure ends.
 * When a finished boundary is a shifted copy of one of the library's recently filed boundaries,
 * filing drops the copy and keeps only its offset in a repetition record of the earlier boundary.
 * Filing shares state with the owning CGDSLib: the ring of recent boundaries, the per-structure
 * filing caches, the build box and the last fold. Free must clear these before it releases any
 * element. The file also holds the growable pointer array of a group, the offset list of a record,
 * and the open-addressing map from a base element to its record.
 */
#include "layoutdb/GDSStructure.h"

#include <new>
#include <cmath>
#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <unordered_map>

#include "base/Host.h"
#include "base/LayoutError.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/HierarchyWalk.h"
#include "layoutdb/HistModif.h"
#include "layoutdb/ModelLog.h"
#include "layoutdb/OsVirtualMemory.h"
#include "layoutdb/PrivateHeap.h"

// When non-zero, File has CompactElement pack the points of each element it settles.
unsigned char IntCompress = 1;

namespace {

// Values outside -32768..32767 throw CGDSError rather than wrap; for example, a column count of
// 40000 throws instead of becoming negative.
int16_t Narrow16(int v, const char* what) {
  if (v < INT16_MIN || v > INT16_MAX) throw CGDSError::Format("GDSError", "%s %d outside the 16-bit range", what, v);
  return static_cast<int16_t>(v);
}

// Layers, datatypes and text types: 0 to 65535.
uint16_t LayerNumber(int v, const char* what) {
  // A value of -1 or one above kMaxLayerNumber throws before any element is changed.
  if (v < 0 || v > kMaxLayerNumber)
    throw CGDSError::Format("GDSError", "%s %d outside the range 0 to %d", what, v, kMaxLayerNumber);
  return static_cast<uint16_t>(v);
}

// A null pointer is ignored, so callers can pass a slot or current element that may be empty.
void ReleaseElement(CGDSElement* e) {
  if (e) e->Release();
}

// Releases n elements. Their chunks lie all over the heap by now and each
// release first waits for its chunk to come from memory: the chunks a few
// elements ahead are fetched meanwhile (the size word before the record and
// the record's kind and flags).
void ReleaseElements(CGDSElement* const* elems, size_t n) {
  // The prefetch distance in elements: each element's chunk is requested eight releases before it
  // is released.
  constexpr size_t kAhead = 8;
  for (size_t i = 0; i < n; ++i) {
    // The last eight elements get no prefetch, so nothing past the array is read.
    if (i + kAhead < n) {
      const char* ahead = reinterpret_cast<const char*>(elems[i + kAhead]);
      // The second argument asks for a fetch meant for writing, since the release changes the
      // chunk.
      __builtin_prefetch(ahead - 8, 1);
      __builtin_prefetch(ahead + offsetof(CGDSElement, kind), 1);
    }
    ReleaseElement(elems[i]);
  }
}

// Empties the node's own contents through Free, then returns its block to the private heap; a null
// node does nothing.
void ReleaseNode(CGDSStructure* node) {
  if (!node) return;
  node->Free();
  PrivateHeapFree(node);
}

// Two leading bytes are all that is read of presentation and transformation
// flags.
unsigned char* CopyTwoBytes(const unsigned char* b) {
  // A null source yields null; otherwise the copy is exactly two bytes long, whatever length the
  // original had.
  if (!b) return nullptr;
  unsigned char* copy = HeapBytes(2);
  std::memcpy(copy, b, 2);
  return copy;
}

StransInfo* CopyStrans(const StransInfo* s) {
  // The flag bytes get their own copy, so the new transformation shares no block with the source.
  return s ? HeapNew(StransInfo{CopyTwoBytes(s->flagBytes), s->mag, s->angle}) : nullptr;
}

// A copy of the extension of a path or text (the only repeated elements that
// carry one).
void* CopyExtension(const CGDSElement& e) {
  // An element without an extension, or of any kind other than path or text, yields null.
  if (!e.Ext()) return nullptr;
  if (e.kind == kElemPath) {
    PathInfo info = *static_cast<const PathInfo*>(e.Ext());
    // The copy records that its begin and end extensions follow the path information in the same
    // block.
    info.ends = static_cast<uint8_t>(info.ends | kPathEndsFollow);
    return HeapNew(PathBlock{info, PathEnds{e.GetBgnExtn(), e.GetEndExtn()}});
  }
  if (e.kind != kElemText) return nullptr;
  const auto* t = static_cast<const TextInfo*>(e.Ext());
  // The shallow copy is then given its own presentation, transformation and string, so releasing
  // either element leaves the other intact.
  auto* copy = HeapNew(*t);
  copy->presentation = CopyTwoBytes(t->presentation);
  copy->strans = CopyStrans(t->strans);
  if (t->string) {
    size_t n = std::strlen(t->string);
    copy->string = reinterpret_cast<char*>(HeapBytes(n + 1));
    std::memcpy(copy->string, t->string, n + 1);
  }
  return copy;
}

// Adds without wrapping; for example, UINT64_MAX - 1 plus 5 gives UINT64_MAX.
uint64_t SatAdd(uint64_t a, uint64_t b) { return a > UINT64_MAX - b ? UINT64_MAX : a + b; }

}  // namespace

namespace {
// Group arrays from this size on have mappings of their own, whole large
// pages on large-page boundaries: growing then moves them whole, and the
// pages they add are large ones.
constexpr size_t kMappedStorage = size_t(1) << 20;
// Two MiB: mapped group arrays are reserved and grown in multiples of this.
constexpr size_t kLargePage = size_t(2) << 20;
// Half of SIZE_MAX in pointer counts, so a capacity in bytes can never overflow size_t.
constexpr size_t kMaxGroupElements = (SIZE_MAX >> 1) / sizeof(CGDSElement*);
// Rounds up to the next multiple of 2 MiB (a power of two, so masking works); for example,
// 1,048,577 bytes become 2,097,152.
size_t MappedBytes(size_t bytes) { return (bytes + kLargePage - 1) & ~(kLargePage - 1); }
}  // namespace

// The copy holds the same element pointers as other; no element is duplicated, so both arrays
// point at the same records.
GroupElements::GroupElements(const GroupElements& other) {
  if (other.m_size == 0) return;
  // Grow sizes the storage for other's count before the pointers are copied in.
  Grow(other.m_size);
  std::memcpy(m_data, other.m_data, other.m_size * sizeof(CGDSElement*));
  m_size = other.m_size;
}

// Takes other's storage as it is and leaves other empty, so other's destructor frees nothing.
GroupElements::GroupElements(GroupElements&& other) noexcept
    : m_data(other.m_data), m_size(other.m_size), m_cap(other.m_cap) {
  other.m_data = nullptr;
  other.m_size = other.m_cap = 0;
}

GroupElements& GroupElements::operator=(const GroupElements& other) {
  if (this == &other) return *this;
  // The old pointers are dropped, not released: the elements stay with whoever owns them.
  m_size = 0;
  reserve(other.m_size);
  if (other.m_size) std::memcpy(m_data, other.m_data, other.m_size * sizeof(CGDSElement*));
  m_size = other.m_size;
  return *this;
}

GroupElements& GroupElements::operator=(GroupElements&& other) noexcept {
  if (this == &other) return *this;
  // The current storage is freed before other's is taken.
  Release();
  m_data = other.m_data;
  m_size = other.m_size;
  m_cap = other.m_cap;
  other.m_data = nullptr;
  other.m_size = other.m_cap = 0;
  return *this;
}

GroupElements::~GroupElements() { Release(); }

void GroupElements::Release() {
  if (!m_data) return;
  // The capacity in bytes decides how the storage was obtained, by the same threshold that Grow
  // uses.
  const size_t bytes = m_cap * sizeof(CGDSElement*);
  if (bytes < kMappedStorage)
    std::free(m_data);
  else
    osvm::Release(m_data, bytes);
  m_data = nullptr;
  m_size = m_cap = 0;
}

GroupElements::iterator GroupElements::erase(const_iterator pos) { return erase(pos, pos + 1); }

// Closes the gap by moving the tail down and returns a pointer to the first element after the
// erased ones; an empty range changes nothing. The erased pointers are not released.
GroupElements::iterator GroupElements::erase(const_iterator first, const_iterator last) {
  const size_t from = static_cast<size_t>(first - m_data), to = static_cast<size_t>(last - m_data);
  if (to > from) {
    std::memmove(m_data + from, m_data + to, (m_size - to) * sizeof(CGDSElement*));
    m_size -= to - from;
  }
  return m_data + from;
}

void GroupElements::Grow(size_t need) {
  // A request beyond kMaxGroupElements throws std::bad_alloc before any storage is touched.
  if (need > kMaxGroupElements) throw std::bad_alloc();
  // Capacity starts at 8 and doubles until it covers need; for example, need 20 from an empty
  // array gives 8, 16, then 32.
  size_t cap = m_cap < 8 ? 8 : m_cap;
  while (cap < need) cap = cap > kMaxGroupElements / 2 ? kMaxGroupElements : cap * 2;
  size_t bytes = cap * sizeof(CGDSElement*);
  const size_t oldBytes = m_cap * sizeof(CGDSElement*);
  // Below 1 MiB the array lives on the C heap; for example, doubling 65,536 pointers to 131,072
  // reaches exactly 1 MiB and so switches to a mapping.
  if (bytes < kMappedStorage) {
    // realloc: grown in place where the heap has room behind the array.
    auto* grown = static_cast<CGDSElement**>(std::realloc(m_data, bytes));
    if (!grown) throw std::bad_alloc();
    m_data = grown;
    m_cap = cap;
    return;
  }
  // Rounds the mapping up to whole large pages, so the 1 MiB from the example above becomes 2 MiB,
  // or 262,144 pointers.
  bytes = MappedBytes(bytes);
  void* grown = nullptr;
  // Growing in place is tried only when the array is already mapped; a realloc'd array must be
  // copied into the first mapping.
  if (m_data && oldBytes >= kMappedStorage) grown = osvm::GrowAligned(m_data, oldBytes, bytes, kLargePage);
  if (!grown) {
    grown = osvm::ReserveCommitAligned(bytes, kLargePage);
    if (!grown) throw std::bad_alloc();
    // Only the m_size pointers in use are copied.
    if (m_size) std::memcpy(grown, m_data, m_size * sizeof(CGDSElement*));
    const size_t keep = m_size;
    // Release runs while m_cap still holds the old capacity, so the old storage is freed the way
    // it was obtained; it zeroes the size, which is then put back.
    Release();
    m_size = keep;
  }
  m_data = static_cast<CGDSElement**>(grown);
  m_cap = bytes / sizeof(CGDSElement*);
}

// All counters start at zero and the last-count cache starts empty.
StructStats* NewStructStats() { return new StructStats{{}, {}, 0, 0, 0, 0, nullptr}; }

// Deletes every LayerCount the map points at and clears the pointers; the keys stay in the map.
void DeleteMapValues(LayerCountMap& map) {
  for (auto& kv : map) {
    delete kv.second;
    kv.second = nullptr;
  }
}

// ---------------------------------------------------------------- record life

void CGDSStructure::Init() {
  // GetBBox reports no box while x1 still equals kUnsetBox.
  x1 = y1 = kUnsetBox;
  x2 = y2 = -kUnsetBox;
  refElem = nullptr;
  parent = nullptr;
  children = nullptr;
  stats = nullptr;
  lib = nullptr;
  ownName = nullptr;
  curElem = nullptr;
  layerGroups = nullptr;
  refs = nullptr;
  repRecords = nullptr;
  repIndex = nullptr;
  elemCount = 0;
  nameIndex = -1;
  level = 1;
  libIndex = 0;
  inUse = 0;
  // A structure starts as empty; Begin and AdoptElement clear the flag.
  flags = kStructEmpty;
  curFiled = 0;
  walkMark = 0;
}

void CGDSStructure::Free() {
  // Nothing of this structure may stay reachable through the library's ring
  // or its filing caches.
  if (lib) {
    lib->ResetRecentBoundaries();
    lib->ForgetFiling(this);
    lib->ForgetBuild(this);
  }
  // A begun element that was never filed is released here; a filed one is released with its group.
  ReleaseCurrentIfUnfiled();
  curElem = nullptr;
  delete[] ownName;
  ownName = nullptr;
  if (layerGroups) {
    // Each group's elements are released before the group itself is deleted.
    for (LayerGroup* g : *layerGroups) {
      ReleaseElements(g->elems.data(), g->elems.size());
      delete g;
    }
    delete layerGroups;
    layerGroups = nullptr;
  }
  if (refs) {
    ReleaseElements(refs->data(), refs->size());
    delete refs;
    refs = nullptr;
  }
  if (children) {
    // The child hierarchy nodes are owned by this structure and released with it.
    for (CGDSStructure* c : *children) ReleaseNode(c);
    delete children;
    children = nullptr;
  }
  if (stats) {
    DeleteMapValues(stats->boxLayers);
    DeleteMapValues(stats->counts);
    delete stats;
    stats = nullptr;
  }
  // Cleared before the records are freed; once lib is null, GetName finds no text for a name
  // index.
  lib = nullptr;
  if (repRecords) {
    // Filed bases were already released with their groups, so only the records themselves are
    // freed here.
    for (RepElemRecord* r : *repRecords) HeapDelete(r);
    delete repRecords;
    repRecords = nullptr;
  }
  delete repIndex;
  repIndex = nullptr;
}

// --------------------------------------------------------- names, attributes

const char* CGDSStructure::GetName() const {
  // A name index is looked up in the library's name table; without a library the structure then
  // has no name.
  if (nameIndex != -1) return lib ? lib->GetSName(nameIndex) : nullptr;
  return ownName;
}

// A null name is ignored and a length of zero or less gives an empty name; for example, "TOP\0xx"
// with length 6 becomes "TOP".
void CGDSStructure::SetName(const unsigned char* name, int length) {
  if (!name) return;
  // The name ends at its length or at its first zero byte.
  size_t n = length > 0 ? strnlen(reinterpret_cast<const char*>(name), static_cast<size_t>(length)) : 0;
  std::string text(reinterpret_cast<const char*>(name), n);
  delete[] ownName;
  ownName = nullptr;
  // In a library the name lives only in the name table: the index is replaced only when the
  // library locates the name, and any own copy is dropped.
  if (lib) {
    int index = -1;
    if (lib->LocateNdx4Sname(text.c_str(), &index)) nameIndex = index;
    return;
  }
  char* copy = new (std::nothrow) char[n + 1];
  // Allocation failure is turned into the library's out-of-memory error.
  if (!copy) ThrowOutOfMemory();
  std::memcpy(copy, text.c_str(), n + 1);
  ownName = copy;
}

bool CGDSStructure::GetBBox(DPoint* p1, DPoint* p2) const {
  // Either output pointer may be null; there is no box while the structure is empty or its box is
  // still unset.
  if ((flags & kStructEmpty) || x1 == kUnsetBox) return false;
  if (p1) *p1 = DPoint{x1, y1};
  if (p2) *p2 = DPoint{x2, y2};
  return true;
}

// Widens the box to take in lo and hi; it never shrinks.
void CGDSStructure::UniteBox(const DPoint& lo, const DPoint& hi) {
  x1 = std::min(x1, lo.x);
  y1 = std::min(y1, lo.y);
  x2 = std::max(x2, hi.x);
  y2 = std::max(y2, hi.y);
}

// Statistics are created on first use, so every caller of Stats gets a valid block.
StructStats* CGDSStructure::Stats() {
  if (!stats) stats = NewStructStats();
  return stats;
}

// ------------------------------------------------------------ building

void CGDSStructure::ReleaseCurrentIfUnfiled() {
  // A filed element belongs to its group or to refs, so only an unfiled one is released.
  if (curElem && !curFiled) ReleaseElement(curElem);
  curElem = nullptr;
  curFiled = 0;
}

CGDSElement* CGDSStructure::NewElement() {
  // An element that was begun and never filed (a reader that stopped in the
  // middle of it) is released here rather than lost.
  ReleaseCurrentIfUnfiled();
  CGDSElement* e = NewElementRecord();
  curElem = e;
  curFiled = 0;
  return e;
}

// Makes an element built elsewhere the current, unfiled element; a null element still drops the
// previous current one.
void CGDSStructure::AdoptElement(CGDSElement* e) {
  ReleaseCurrentIfUnfiled();
  if (!e) return;
  e->SetStructure(this);
  curElem = e;
  curFiled = 0;
  flags &= static_cast<uint8_t>(~kStructEmpty);
}

// Hands out the current element only if it is unfiled; the caller then owns it, and a filed or
// missing element gives null.
CGDSElement* CGDSStructure::TakeCurrentElement() {
  CGDSElement* e = curFiled ? nullptr : curElem;
  curElem = nullptr;
  curFiled = 0;
  return e;
}

namespace {
// The structure stops being empty as soon as an element is begun, even if that element is never
// filed.
void Begin(CGDSStructure* s, int recordType) {
  CGDSElement* e = s->NewElement();
  e->SetElemType(recordType);
  e->SetStructure(s);
  s->flags &= static_cast<uint8_t>(~kStructEmpty);
}
}  // namespace

void CGDSStructure::NewBoundary() { Begin(this, kRecBoundary); }
void CGDSStructure::NewPath() { Begin(this, kRecPath); }
void CGDSStructure::NewSRef() { Begin(this, kRecSRef); }
void CGDSStructure::NewARef() { Begin(this, kRecARef); }
void CGDSStructure::NewText() { Begin(this, kRecText); }
void CGDSStructure::NewNode() { Begin(this, kRecNode); }
void CGDSStructure::NewBox() { Begin(this, kRecBox); }

// The name becomes an index into the library's name table; if the name cannot be located, or there
// is no library, the element stays unchanged.
void CGDSStructure::SetRefName(const char* name) {
  if (!curElem || !name || !lib) return;
  int index = -1;
  if (lib->LocateNdx4Sname(name, &index)) curElem->SetRefNameIndex(index);
}
void CGDSStructure::SetString(const char* text) {
  if (curElem && text) curElem->SetString(text);
}
void CGDSStructure::SetLayer(int layer) {
  if (curElem) curElem->SetLayer(LayerNumber(layer, "Layer"));
}
// -1 when no element is being built.
int CGDSStructure::GetCurDataType() const { return curElem ? curElem->GetDataType() : -1; }
void CGDSStructure::AllocXY(int n) {
  if (curElem) curElem->AllocXY(n);
}
void CGDSStructure::SetXY(int i, const int* x, const int* y) {
  if (!curElem || !x || !y) return;
  // A negative point index throws; the point is otherwise handed to the element as an unsigned
  // index.
  if (i < 0) throw CGDSError::Format("GDSError", "CGDSElement::SetXY point %d outside the points", i);
  curElem->SetXY(static_cast<unsigned>(i), *x, *y);
}
void CGDSStructure::LimitNumPoints(int n) {
  // A negative count is ignored.
  if (curElem && n >= 0) curElem->LimitNumPoints(static_cast<unsigned>(n));
}
void CGDSStructure::SetPathType(int t) {
  if (curElem) curElem->SetPathType(Narrow16(t, "Path type"));
}
void CGDSStructure::SetDataType(int d) {
  if (curElem) curElem->SetDataType(LayerNumber(d, "Datatype"));
}
void CGDSStructure::SetWidth(int w) {
  if (curElem) curElem->SetWidth(w);
}
void CGDSStructure::SetBgnExtn(int e) {
  if (curElem) curElem->SetBgnExtn(e);
}
void CGDSStructure::SetEndExtn(int e) {
  if (curElem) curElem->SetEndExtn(e);
}
void CGDSStructure::SetTextType(int t) {
  if (curElem) curElem->SetTextType(LayerNumber(t, "Text type"));
}
void CGDSStructure::SetStrans(const unsigned char* bytes, int length) {
  if (curElem && bytes) curElem->SetStrans(bytes, length);
}
void CGDSStructure::SetPresentation(const unsigned char* bytes, int length) {
  if (curElem && bytes) curElem->SetPresentation(bytes, static_cast<int16_t>(length));
}
void CGDSStructure::SetMag(double m) {
  if (curElem) curElem->SetMag(m);
}
void CGDSStructure::SetAngle(double a) {
  if (curElem) curElem->SetAngle(a);
}
void CGDSStructure::SetColRow(int cols, int rows) {
  // Both counts are range-checked before the element is touched, so either one out of range leaves
  // it unchanged.
  if (curElem) curElem->SetColRow(Narrow16(cols, "Column count"), Narrow16(rows, "Row count"));
}
void CGDSStructure::SetPropAttr(int attr) {
  if (curElem) curElem->SetPropAttr(attr);
}

// ------------------------------------------------------------------ filing

bool CGDSStructure::FoldsInto(const CGDSElement* e, const CGDSElement* base, int off[2]) {
  // A boundary's datatype is its own field (only a text keeps another).
  if (base->kind != kElemBoundary || base->layer != e->layer ||
      base->datatype != (e->kind == kElemBoundary ? e->datatype : e->GetDataType()))
    return false;
  // The box test runs only when both boxes are valid; differences are taken in 64 bits so extreme
  // coordinates cannot overflow. For example, boxes 0..100 and 500..600 pass it.
  if (base->flags & e->flags & kElemBoxValid) {
    if (int64_t(base->xmax) - base->xmin != int64_t(e->xmax) - e->xmin ||
        int64_t(base->ymax) - base->ymin != int64_t(e->ymax) - e->ymin)
      return false;
    // A shifted copy also has its first point at the same place in its
    // box; every storage form keeps the first point plainly, so equal
    // boxes of different shapes are told apart without decoding points.
    int bx, by, ex, ey;
    // Skipped when either element cannot give its first point; IsShiftedCopy then decides alone.
    if (base->GetFirstXY(&bx, &by) && e->GetFirstXY(&ex, &ey) &&
        (int64_t(bx) - base->xmin != int64_t(ex) - e->xmin || int64_t(by) - base->ymin != int64_t(ey) - e->ymin))
      return false;
  }
  bool isCopy = false;
  // IsShiftedCopy reports whether e is base moved by some offset, and writes that offset into off.
  e->IsShiftedCopy(base, &isCopy, off);
  return isCopy;
}

CGDSElement* CGDSStructure::File(CGDSElement* callerLast, LayerGroup* group, bool mayFold) {
  CGDSElement* e = curElem;
  // Only boundaries of a structure in a library are folded; EndElementWithCopies turns folding off
  // so that its element becomes a base itself.
  if (mayFold && lib && e->kind == kElemBoundary) {
    // Repetition check against the last boundaries filed in this library. A
    // shifted copy has a box of the same size: that settles most candidates
    // without decoding their points.
    e->EnsureBBox();
    RecentBoundaries& ring = lib->Recent();
    // The ring is filled from slot 0 onward, so the first empty slot ends the search.
    for (int k = 0; k < RecentBoundaries::kSize && ring.slot[k]; ++k) {
      CGDSElement* base = ring.slot[k];
      // FoldsInto's first test, without a call for the many that fail it.
      if (base->layer != e->layer || base->datatype != e->datatype || base->kind != kElemBoundary) continue;
      int off[2] = {0, 0};
      if (!FoldsInto(e, base, off)) continue;
      lib->LastFold() = FoldRecord{base, off[0], off[1]};
      // The copy survives only as an offset in base's record. It is counted as an element and then
      // released, and callerLast is returned because no new element was filed.
      AddRepetition(base, off[0], off[1]);
      CountElement(e);
      ReleaseElement(e);
      curElem = nullptr;
      curFiled = 0;
      return callerLast;
    }
  }
  // The element settles in one chunk with its extension and points (packed
  // when compression is on) before anything points at it; a reader's worker
  // may have settled it already.
  if (!e->IsRef()) e->EnsureBBox();
  // Compacting may return a different record, so the current element is updated before it is
  // placed.
  e = CompactElement(e, IntCompress != 0);
  curElem = e;
  PlaceFiled(e, e->IsRef(), group, e->xmin, e->ymin, e->xmax, e->ymax);
  // Only boundaries enter the ring, since only boundaries are folded.
  if (lib && e->kind == kElemBoundary) lib->Recent().Push(e);
  CountElement(e);
  return e;
}

void CGDSStructure::PlaceFiled(CGDSElement* e, bool isRef, LayerGroup* group, int32_t xmin, int32_t ymin,
                               int32_t xmax, int32_t ymax) {
  // References always go to refs; every other element goes to the given group.
  if (isRef) {
    if (!refs) refs = new std::vector<CGDSElement*>();
    refs->push_back(e);
  } else {
    group->elems.push_back(e);
    // While a build box is tracked, every grouped element is counted, but only those in groups of
    // a layer entry add their box, which End later checks against the groups.
    if (BuildBox* b = lib ? lib->Build(this) : nullptr) {
      ++b->inGroups;
      if (group->entry) {
        ++b->inEntryGroups;
        b->Unite(xmin, ymin, xmax, ymax);
      }
    }
  }
  // Being marked as filed makes the End* calls return the element instead of filing it again.
  curFiled = 1;
  ++elemCount;
}

// The reader has already decided the fold or the placement and supplied the box and counts in how,
// so nothing here decodes points, settles a box or compacts the element. Returns the current
// element if it is already filed, and null if there is none.
CGDSElement* CGDSStructure::FileKnown(CGDSElement* callerLast, LayerEntry* entry, const KnownFiling& how) {
  if (!curElem || curFiled) return curElem ? curElem : nullptr;
  CGDSElement* e = curElem;
  if (how.foldBase) {
    // Its base lies in this structure, in the group of its layer entry.
    AddRepetition(how.foldBase, how.dx, how.dy);
    if (lib) lib->LastFold() = FoldRecord{how.foldBase, how.dx, how.dy};
    // The dropped copy is counted from how's fields, because its record is released next.
    CountKind(how.kind, how.layer, how.datatype, how.points);
    ReleaseElement(e);
    curElem = nullptr;
    curFiled = 0;
    return callerLast;
  }
  const bool isRef = how.kind == kElemSRef || how.kind == kElemARef;
  PlaceFiled(e, isRef, GroupOf(entry), how.xmin, how.ymin, how.xmax, how.ymax);
  if (lib && how.kind == kElemBoundary) lib->Recent().Push(e);
  CountKind(how.kind, how.layer, how.datatype, how.points);
  return e;
}

// Resolves the group and the count of one layer once, so that a run of elements can be filed
// through FileKnownTo without repeated lookups. It must run first: its CountOf creates the stats
// that FileKnownTo adds to.
CGDSStructure::KnownTarget CGDSStructure::TargetOf(LayerEntry* entry, uint16_t layer, uint16_t datatype) {
  return KnownTarget{GroupOf(entry), CountOf(layer, datatype)};
}

// Places the element in the target group without a fold check and without any reference handling;
// only the kind counts and the point total are updated.
CGDSElement* CGDSStructure::FileKnownTo(const KnownTarget& target, const KnownFiling& how) {
  if (!curElem || curFiled) return curElem ? curElem : nullptr;
  CGDSElement* e = curElem;
  PlaceFiled(e, false, target.group, how.xmin, how.ymin, how.xmax, how.ymax);
  LayerCount* c = target.count;
  switch (how.kind) {
    case kElemPath: c->paths += 1; break;
    case kElemBoundary:
      c->boundaries += 1;
      if (lib) lib->Recent().Push(e);
      break;
    case kElemBox: c->boxes += 1; break;
    case kElemText: c->texts += 1; break;
    default: break;
  }
  stats->points += how.points;
  return e;
}

LayerGroup* CGDSStructure::GroupOf(LayerEntry* entry) {
  // Groups go only with the structure, and no two hold the same entry: a
  // group cached for an entry stays its group.
  LayerGroup* unused = nullptr;
  // Without a library, a local null slot stands in for the cache, so nothing is cached. A null
  // entry uses slot 0.
  LayerGroup*& cached = lib ? lib->Filing(this).Group(entry) : unused;
  // Different entries can hash to the same slot, so a cached group is used only if its entry
  // matches.
  if (cached && cached->entry == entry) return cached;
  LayerGroup* group = FindGroupByEntry(entry);
  if (!group) {
    if (!layerGroups) layerGroups = new std::vector<LayerGroup*>();
    group = new LayerGroup{entry, {}};
    layerGroups->push_back(group);
  }
  cached = group;
  return group;
}

// Returns the current element if it is already filed, null if there is none; otherwise files it
// with folding allowed.
CGDSElement* CGDSStructure::EndElement(CGDSElement* callerLast, LayerEntry* entry) {
  if (!curElem || curFiled) return curElem ? curElem : nullptr;
  return File(callerLast, GroupOf(entry));
}

// When b is given, extent must be non-null; the record's index is stored under base, replacing any
// earlier one.
void CGDSStructure::KeepCopies(CGDSElement* base, RepOffsetList&& copies, BuildBox* b, const RepExtent* extent) {
  const int32_t index = NewRepRecord(base, std::move(copies));
  (*repIndex)[base] = index;
  if (b) {
    ++b->repRecords;
    AddCopyBoxes(b, base, *extent);
  }
}

CGDSElement* CGDSStructure::EndElementWithCopies(CGDSElement* callerLast, LayerEntry* entry,
                                                 RepOffsetList&& copies, const RepExtent* extent) {
  if (!curElem || curFiled) return curElem ? curElem : nullptr;
  // Filed without folding, so the element itself becomes the base of the given copies.
  CGDSElement* e = File(callerLast, GroupOf(entry), false);
  const size_t n = copies.size();
  // References and empty copy lists get no record.
  if (n == 0 || e->IsRef()) return e;
  BuildBox* b = lib ? lib->Build(this) : nullptr;
  RepExtent scanned;
  // The extreme offsets are scanned only when a build box needs them and the caller supplied none.
  if (b && !extent) {
    for (const RepOffset& o : copies) scanned.Add(o.dx, o.dy);
    extent = &scanned;
  }
  KeepCopies(e, std::move(copies), b, extent);
  // CountElement takes a 32-bit copy count, so very large lists are counted in parts; for example,
  // 5,000,000,000 copies go as 4,294,967,295 and then 705,032,705.
  for (size_t done = 0; done < n;) {
    uint32_t part = static_cast<uint32_t>(std::min<size_t>(n - done, UINT32_MAX));
    CountElement(e, part);
    done += part;
  }
  return e;
}

CGDSElement* CGDSStructure::AddElement(CGDSElement* callerLast, int layer, int datatype,
                                       ILayerEntrySource* layers) {
  if (!curElem || curFiled) return curElem ? curElem : nullptr;
  // An existing group is found by the layer and datatype of its entry; otherwise the entry comes
  // from layers.
  LayerGroup* group = FindGroupByLayer(layer, datatype);
  if (!group) {
    LayerEntry* entry = layers ? layers->GetLayerEntry(layer, datatype) : nullptr;
    // A reference is filed into refs whatever its group, so only a layered element without an
    // entry is an error.
    if (!entry && !curElem->IsRef())
      throw CGDSError::Format("GDSError", "No layer entry for layer %d datatype %d", layer, datatype);
    if (!layerGroups) layerGroups = new std::vector<LayerGroup*>();
    group = new LayerGroup{entry, {}};
    layerGroups->push_back(group);
  }
  return File(callerLast, group);
}

void CGDSStructure::End(CGDSLib*, ILayoutOwner*) {
  BuildBox build;
  // The build box is taken even for an empty structure, so it never carries over to the next one.
  bool known = lib && lib->TakeBuild(this, &build);
  if (elemCount < 1) return;
  if (known) {
    // The build box stands for every element of the groups only when each
    // came through filing (then no reference lies in a group) and the units
    // keep the order of coordinates.
    uint64_t inGroups = 0, inEntryGroups = 0;
    if (layerGroups)
      for (const LayerGroup* g : *layerGroups) {
        inGroups += g->elems.size();
        if (g->entry) inEntryGroups += g->elems.size();
      }
    const double u = lib->userUnits;
    // Any mismatch means some element reached a group by another path, or units that are zero,
    // negative or not finite would flip the box; the elements are then visited instead.
    known = inGroups == build.inGroups && inEntryGroups == build.inEntryGroups && std::isfinite(u) && u > 0;
  }
  // Filing never puts references into groups, so the scan for them is needed only when the build
  // box cannot be trusted.
  if (!known) CheckUnresolved();
  // A structure with references inside its groups gets no boxes at this point.
  if (!(flags & kStructUnresolved)) CalcLayerBBoxes(known ? &build : nullptr);
}

void CGDSStructure::CheckUnresolved() {
  // Any reference found inside a layer group marks the structure as unresolved.
  if (!layerGroups) return;
  for (LayerGroup* g : *layerGroups)
    for (CGDSElement* e : g->elems)
      if (e->IsRef()) {
        flags |= kStructUnresolved;
        return;
      }
}

void CGDSStructure::CalcLayerBBoxes(const BuildBox* known) {
  // Empty structures, and those whose box is already valid, are left as they are.
  if (flags & (kStructEmpty | kStructBoxValid)) return;
  StructStats* st = Stats();
  int n = 0;
  DPoint lo, hi;
  // An xmin of INT32_MAX means that no element of an entry group had a box. For example, with
  // units of 0.001, xmin -5000 becomes -5.0.
  if (known && known->xmin != INT32_MAX) {
    // Positive units keep the order: the smallest coordinate times the units
    // is the smallest of the coordinates times the units.
    const double u = lib ? lib->userUnits : 1.0;
    UniteBox(DPoint{known->xmin * u, known->ymin * u}, DPoint{known->xmax * u, known->ymax * u});
  }
  if (layerGroups) {
    for (LayerGroup* g : *layerGroups) {
      // Each non-empty group of a layer entry gets a layer key in boxLayers, with zero counts,
      // even when its elements are not visited.
      if (!g->entry || g->elems.empty()) continue;
      int64_t key = layoutdb::LayerKey(uint16_t(g->entry->layer), uint16_t(g->entry->datatype));
      if (!st->boxLayers.count(key)) st->boxLayers[key] = new LayerCount{g->entry->layer, g->entry->datatype, 0, 0, 0, 0};
      if (known) continue;
      for (CGDSElement* e : g->elems) {
        if (e->IsRef()) {
          // A reference inside a group counts toward n, which keeps the box from being marked
          // valid.
          ModelLog(ModelLogLevel::Message, "Surpise - found ref.element in the structure!");
          ++n;
        }
        if (e->flags & kElemRefEmpty) continue;
        if (!(e->flags & kElemBoxValid)) e->EnsureBBox();
        if (e->GetBBox(&lo, &hi)) UniteBox(lo, hi);
      }
    }
  }
  if (refs) {
    for (CGDSElement* e : *refs) {
      // Each reference counts toward n, so a structure with references never has its box marked
      // valid here.
      ++n;
      if (!(e->flags & kElemRefEmpty) && e->GetBBox(&lo, &hi)) UniteBox(lo, hi);
    }
  }
  AddRepBBoxes(&st->boxLayers, known);
  if (n == 0) flags |= kStructBoxValid;
}

void CGDSStructure::AddRepBBoxes(LayerCountMap* layerKeys, const BuildBox* known) {
  if ((flags & kStructEmpty) || !repRecords) return;
  // Filing added up the copies' boxes of every record: no offset is looked at.
  const bool added = known && known->repRecords == repRecords->size();
  // repX1 above repX2 means that no copy box was added.
  if (added && known->repX1 <= known->repX2)
    UniteBox(DPoint{known->repX1, known->repY1}, DPoint{known->repX2, known->repY2});
  // Only runs of consecutive records with the same layer key skip the map look-up; the map still
  // receives each key only once.
  int64_t lastKey = -1;  // inserted or found last: runs of one layer look once
  for (RepElemRecord* r : *repRecords) {
    // Skips records without a base, without a base box, or without offsets.
    if (!r->base || r->base->xmin == INT32_MAX || r->offsets.empty()) continue;  // no box
    if (!added) {
      // The copies' boxes are the base's moved by the extreme offsets.
      RepExtent x;
      for (const RepOffset& o : r->offsets) x.Add(o.dx, o.dy);
      DPoint lo, hi;
      r->base->GetBBox(&lo, &hi);
      double u = r->base->GetUserUnits();
      // For example, with a base box (1,1)-(2,2), units 0.01 and x offsets from -100 to 300, the
      // copies reach from x 0 to x 5.
      UniteBox(DPoint{lo.x + x.x1 * u, lo.y + x.y1 * u}, DPoint{hi.x + x.x2 * u, hi.y + x.y2 * u});
    }
    if (layerKeys) {
      int64_t key = layoutdb::LayerKey(r->base->layer, r->base->GetDataType());
      if (key == lastKey) continue;
      if (!layerKeys->count(key)) (*layerKeys)[key] = new LayerCount{r->base->layer, r->base->GetDataType(), 0, 0, 0, 0};
      lastKey = key;
    }
  }
}

void CGDSStructure::AddCopyBoxes(BuildBox* b, const CGDSElement* base, const RepExtent& extent) {
  DPoint lo, hi;
  // An extent still at INT32_MAX holds no offsets, and a base without a box adds nothing.
  if (extent.x1 == INT32_MAX || !base->GetBBox(&lo, &hi)) return;
  // As AddRepBBoxes unites them: with positive units the smallest of the
  // moved coordinates is the one moved by the smallest offset.
  const double u = base->GetUserUnits();
  const double x1 = lo.x + extent.x1 * u, y1 = lo.y + extent.y1 * u;
  const double x2 = hi.x + extent.x2 * u, y2 = hi.y + extent.y2 * u;
  // The first copy box replaces the empty marker instead of being united with it.
  if (b->repX1 > b->repX2) {
    b->repX1 = x1, b->repY1 = y1, b->repX2 = x2, b->repY2 = y2;
    return;
  }
  b->repX1 = std::min(b->repX1, x1), b->repY1 = std::min(b->repY1, y1);
  b->repX2 = std::max(b->repX2, x2), b->repY2 = std::max(b->repY2, y2);
}

// Returns the record's position in repRecords. Storing that position under base in repIndex is
// left to the caller.
int32_t CGDSStructure::NewRepRecord(CGDSElement* base, RepOffsetList&& offsets) {
  if (!repRecords) repRecords = new std::vector<RepElemRecord*>();
  if (!repIndex) repIndex = new RepIndex();
  // The record count stays below INT32_MAX so that every index fits its int32 slot.
  if (repRecords->size() >= size_t(INT32_MAX)) ThrowOutOfMemory();
  // Records live in the private heap: no general-heap block per record.
  void* p = PrivateHeapAlloc(sizeof(RepElemRecord));
  if (!p) ThrowOutOfMemory();
  auto* rec = new (p) RepElemRecord{base, std::move(offsets)};
  try {
    repRecords->push_back(rec);
  } catch (...) {
    HeapDelete(rec);
    throw;
  }
  return static_cast<int32_t>(repRecords->size() - 1);
}

// Prepares room for `more` new records and index entries.
void CGDSStructure::ReserveRepetitions(size_t more) {
  if (more == 0) return;
  if (!repRecords) repRecords = new std::vector<RepElemRecord*>();
  if (!repIndex) repIndex = new RepIndex();
  const size_t have = repRecords->size();
  // A request that would pass the record limit reserves nothing.
  if (more > size_t(INT32_MAX) - have) return;  // NewRepRecord refuses them
  // Growth stays geometric when many small reservations follow one another.
  if (have + more > repRecords->capacity())
    repRecords->reserve(std::max(have + more, repRecords->capacity() * 2));
  repIndex->reserve(repIndex->size() + more);
}

// Adds a copy of base at offset (dx, dy), creating base's record if it has none, and keeps the
// build box in step.
void CGDSStructure::AddRepetition(CGDSElement* base, int dx, int dy) {
  if (!repIndex) repIndex = new RepIndex();
  BuildBox* b = lib ? lib->Build(this) : nullptr;
  RepExtent extent;
  extent.Add(dx, dy);
  // One look-up whether base has a record or not.
  const size_t before = repIndex->size();
  // operator[] inserts 0 for an element it has not seen; an unchanged size means base already had
  // a record.
  int32_t& index = (*repIndex)[base];
  if (repIndex->size() == before) {
    (*repRecords)[static_cast<size_t>(index)]->offsets.push_back({dx, dy});
    if (b) AddCopyBoxes(b, base, extent);
    return;
  }
  try {
    index = NewRepRecord(base, {{dx, dy}});  // leaves the index as it is
  } catch (...) {
    // The inserted placeholder is removed, so base does not appear to own record 0.
    repIndex->erase(repIndex->find(base));
    throw;
  }
  if (b) {
    // The new record is counted so that AddRepBBoxes can trust the build box.
    ++b->repRecords;
    AddCopyBoxes(b, base, extent);
  }
}

// -------------------------------------------------------- RepOffsetList

RepOffsetList::RepOffsetList(const RepOffset* first, size_t n) {
  // Offsets are copied in bulk into a block from the private heap.
  if (n == 0) return;
  Resize(n);
  std::memcpy(m_data, first, n * sizeof(RepOffset));
  m_size = static_cast<uint32_t>(n);
}

RepOffsetList& RepOffsetList::operator=(RepOffsetList&& o) noexcept {
  if (this != &o) {
    Release();
    m_data = o.m_data;
    m_size = o.m_size;
    m_cap = o.m_cap;
    o.m_data = nullptr;
    o.m_size = o.m_cap = 0;
  }
  return *this;
}

void RepOffsetList::Resize(size_t cap) {
  // A capacity above UINT32_MAX, or below the current size, throws std::bad_alloc.
  if (cap > UINT32_MAX || cap < m_size) throw std::bad_alloc();
  // Every resize takes a new block, copies the held offsets, then frees the old block.
  auto* fresh = static_cast<RepOffset*>(PrivateHeapAlloc(cap * sizeof(RepOffset)));
  if (!fresh) throw std::bad_alloc();
  if (m_size) std::memcpy(fresh, m_data, size_t(m_size) * sizeof(RepOffset));
  if (m_data) PrivateHeapFree(m_data);
  m_data = fresh;
  m_cap = static_cast<uint32_t>(cap);
}

void RepOffsetList::Release() {
  if (m_data) PrivateHeapFree(m_data);
  m_data = nullptr;
  m_size = m_cap = 0;
}

void RepOffsetList::erase(const RepOffset* pos) {
  // A position outside the held offsets is ignored; otherwise the tail moves down by one.
  if (pos < m_data || pos >= m_data + m_size) return;
  const size_t at = static_cast<size_t>(pos - m_data);
  std::memmove(m_data + at, m_data + at + 1, (m_size - at - 1) * sizeof(RepOffset));
  --m_size;
}

// ------------------------------------------------------------- RepIndex

RepIndex::~RepIndex() { std::free(m_slots); }

// RepIndex is an open-addressing table with linear probing; the slot count is a power of two, and
// m_mask is that count minus one.
size_t RepIndex::Home(const CGDSElement* e) const {
  // Elements are 8-byte aligned: the bits above those spread by a
  // multiplicative hash.
  // The product's top bits are the well mixed ones.
  const uint64_t h = (uint64_t(reinterpret_cast<uintptr_t>(e)) >> 3) * 0x9E3779B97F4A7C15ull;
  // The mask is 2^k - 1, so its bit count is k; for example, 16 slots give 4 bits, and the
  // product's top 4 bits choose the slot.
  const int bits = __builtin_popcountll(m_mask);
  // k is 0 only before any table exists.
  return bits ? static_cast<size_t>(h >> (64 - bits)) : 0;
}

// A null key marks an empty slot, so null is never looked up. The load limit guarantees an empty
// slot, which ends the probe.
const RepIndex::Slot* RepIndex::find(const CGDSElement* e) const {
  if (!m_slots || !e) return nullptr;
  for (size_t i = Home(e);; i = (i + 1) & m_mask) {
    const Slot& s = m_slots[i];
    if (s.first == e) return &s;
    if (!s.first) return nullptr;
  }
}

int32_t& RepIndex::operator[](CGDSElement* e) {
  // At most seven slots in ten in use: probes stay short.
  if (!m_slots || (m_size + 1) * 10 > (m_mask + 1) * 7) {
    // A key that is already present is returned without growing, so looking it up never moves the
    // table.
    if (Slot* s = find(e)) return s->second;
    Rehash(m_slots ? (m_mask + 1) * 2 : 16);
  }
  size_t i = Home(e);
  for (; m_slots[i].first; i = (i + 1) & m_mask)
    if (m_slots[i].first == e) return m_slots[i].second;
  // A new key starts with the value 0.
  m_slots[i] = Slot{e, 0};
  ++m_size;
  return m_slots[i].second;
}

// Removes an entry by backward shifting, so no tombstones are left behind.
void RepIndex::erase(const Slot* slot) {
  if (!slot || !m_slots) return;
  size_t hole = static_cast<size_t>(slot - m_slots);
  // Pairs after the hole that would no longer be found move into it.
  for (size_t j = (hole + 1) & m_mask; m_slots[j].first; j = (j + 1) & m_mask) {
    const size_t home = Home(m_slots[j].first);
    // An entry moves into the hole only if its home lies at or before the hole in probe order. For
    // example, with 16 slots and the hole at 5, an entry at 6 with home 5 moves, while one at 7
    // with home 7 stays.
    if (((j - home) & m_mask) >= ((j - hole) & m_mask)) {
      m_slots[hole] = m_slots[j];
      hole = j;
    }
  }
  m_slots[hole] = Slot{nullptr, 0};
  --m_size;
}

void RepIndex::reserve(size_t n) {
  if (n > (SIZE_MAX / sizeof(Slot)) / 2) throw std::bad_alloc();
  // Finds the smallest power of two, at least 16, that holds n within the 70% load; for example, n
  // = 100 gives 256 slots. The table is never shrunk.
  size_t slots = 16;
  while (n * 10 > slots * 7) slots *= 2;
  if (!m_slots || slots > m_mask + 1) Rehash(slots);
}

void RepIndex::Rehash(size_t slots) {
  if (slots > SIZE_MAX / sizeof(Slot)) throw std::bad_alloc();
  // calloc: a large table comes as zero pages of a mapping of its own.
  auto* fresh = static_cast<Slot*>(std::calloc(slots, sizeof(Slot)));
  if (!fresh) throw std::bad_alloc();
  Slot* old = m_slots;
  const size_t oldSlots = old ? m_mask + 1 : 0;
  m_slots = fresh;
  m_mask = slots - 1;
  for (size_t i = 0; i < oldSlots; ++i) {
    if (!old[i].first) continue;
    // Each old entry is reinserted at its new home, with its value kept.
    size_t k = Home(old[i].first);
    while (m_slots[k].first) k = (k + 1) & m_mask;
    m_slots[k] = old[i];
  }
  std::free(old);
}

// ---------------------------------------------------------------- editing

// The base of a repetition leaves the structure: its first copy becomes a
// filed element and the new base of the remaining copies, so no record ever
// points at an element outside the structure.
void CGDSStructure::PromoteRepetitionBase(CGDSElement* base) {
  if (!repIndex) return;
  // The build box no longer matches the groups, so it is dropped.
  if (lib) lib->ForgetBuild(this);
  auto it = repIndex->find(base);
  if (it == repIndex->end()) return;
  // The record keeps its position in repRecords; only its index entry moves to the new base.
  int32_t index = it->second;
  repIndex->erase(it);
  RepElemRecord* rec = (*repRecords)[index];
  rec->base = nullptr;
  // A record without offsets is left with a null base, which AddRepBBoxes skips.
  if (rec->offsets.empty()) return;
  // The remaining offsets become relative to the first copy; for example, (10,0), (20,0) and
  // (30,0) become a new base at +10 with copies at (10,0) and (20,0).
  RepOffset first = rec->offsets.front();
  rec->offsets.erase(rec->offsets.begin());
  for (RepOffset& o : rec->offsets) {
    o.dx -= first.dx;
    o.dy -= first.dy;
  }
  size_t bytes = base->CoordBytes();
  auto* points = static_cast<unsigned char*>(PrivateHeapAlloc(bytes));
  if (!points) throw std::bad_alloc();
  std::memcpy(points, base->Coords(), bytes);
  // Every storage form keeps the first point plainly.
  int32_t p0[2];
  // The first point is stored as two int32 values in the first 8 bytes, and only it is moved by
  // the offset.
  std::memcpy(p0, points, 8);
  p0[0] += first.dx;
  p0[1] += first.dy;
  std::memcpy(points, p0, 8);
  CGDSElement* copy = NewElementCopy(*base, CopyExtension(*base), points);  // its blocks are its own
  // The copy's box is moved only if it has one.
  if (copy->xmin != INT32_MAX) copy->OffsetBBox(first.dx, first.dy);
  rec->base = copy;
  (*repIndex)[copy] = index;
  // Without a group for its layer, the copy goes into the first group.
  if (LayerGroup* g = FindGroupByLayer(copy->layer, copy->GetDataType())) {
    g->elems.push_back(copy);
  } else if (layerGroups && !layerGroups->empty()) {
    layerGroups->front()->elems.push_back(copy);
  }
  // The copy was counted as an element when it was folded, so the stats are left as they are.
  ++elemCount;
}

void CGDSStructure::RemoveElement(CGDSElement* e, CHistModif* edit) {
  if (!e || !layerGroups) return;
  if (lib) lib->ForgetBuild(this);
  // References stand in refs, the others in the group of their layer.
  LayerGroup* g = e->IsRef() ? nullptr : FindGroupByLayer(e->layer, e->GetDataType());
  if (e->IsRef() ? !refs : !g) return;
  const auto removeFrom = [e](auto& holder) {
    auto pos = std::find(holder.begin(), holder.end(), e);
    if (pos == holder.end()) return false;
    holder.erase(pos);
    return true;
  };
  // An element that is not found changes nothing beyond the dropped build box.
  if (!(e->IsRef() ? removeFrom(*refs) : removeFrom(g->elems))) return;
  UncountElement(e);
  CGDSStructure* node = nullptr;
  // The hierarchy node placed by this reference is detached together with it.
  if (e->IsRef() && children) {
    for (auto c = children->begin(); c != children->end(); ++c) {
      if ((*c)->refElem == e) {
        node = *c;
        children->erase(c);
        break;
      }
    }
  }
  // The ring must not offer a removed boundary as a base for later folds.
  if (lib) lib->Recent().Forget(e);
  if (curElem == e) {
    curElem = nullptr;
    curFiled = 0;
  }
  // Promotion runs before any release, because it copies the base's points.
  PromoteRepetitionBase(e);
  // With an edit record, the element and its node are handed to edit instead of being released.
  if (edit) {
    edit->Add(e, this, node);
  } else {
    ReleaseElement(e);
    ReleaseNode(node);  // its referencing element is gone
  }
}

void CGDSStructure::ChangeElementLayer(CGDSElement* e, int layer, int datatype, ILayerEntrySource* layers) {
  if (!e) return;
  if (lib) lib->ForgetBuild(this);
  // Both numbers are range-checked before anything moves.
  uint16_t l = LayerNumber(layer, "Layer"), d = LayerNumber(datatype, "Datatype");
  if (!layerGroups) layerGroups = new std::vector<LayerGroup*>();
  LayerGroup* target = FindGroupByLayer(l, d);
  if (!target) {
    LayerEntry* entry = layers ? layers->GetLayerEntry(l, d) : nullptr;
    // A missing entry throws before the element leaves its group.
    if (!entry) throw CGDSError::Format("GDSError", "No layer entry for layer %d datatype %d", layer, datatype);
    target = new LayerGroup{entry, {}};
    layerGroups->push_back(target);
  }
  // The element is taken out of its old group, if it is found there, and appended to the target
  // group.
  if (LayerGroup* from = FindGroupByLayer(e->layer, e->GetDataType())) {
    auto pos = std::find(from->elems.begin(), from->elems.end(), e);
    if (pos != from->elems.end()) from->elems.erase(pos);
  }
  target->elems.push_back(e);
  e->SetLayer(l);
  e->SetDataType(d);
}

// ---------------------------------------------------------------- queries

LayerGroup* CGDSStructure::FindGroupByEntry(const LayerEntry* entry) const {
  if (!layerGroups) return nullptr;
  for (LayerGroup* g : *layerGroups)
    if (g->entry == entry) return g;
  return nullptr;
}

// Groups without an entry never match.
LayerGroup* CGDSStructure::FindGroupByLayer(int layer, int datatype) const {
  if (!layerGroups) return nullptr;
  for (LayerGroup* g : *layerGroups)
    if (g->entry && g->entry->layer == layer && g->entry->datatype == datatype) return g;
  return nullptr;
}

namespace {
// Depth-first search for the first element with a layer; structures on the
// current path are not entered again.
CGDSElement* FindLayered(const CGDSStructure* s, int* l, int* d, std::vector<const CGDSStructure*>& path) {
  // The path guards against reference cycles. Only the elements of layer groups are searched,
  // following references found among them.
  if (!s->layerGroups || std::find(path.begin(), path.end(), s) != path.end()) return nullptr;
  path.push_back(s);
  CGDSElement* found = nullptr;
  for (LayerGroup* g : *s->layerGroups) {
    for (CGDSElement* e : g->elems) {
      if (e->kind == kElemSRef || e->kind == kElemARef) {
        CGDSStructure* t = e->GetRefStructure();
        // The reference is returned as the found element, and the layer comes from deeper in the
        // hierarchy.
        if (t && FindLayered(t, l, d, path)) found = e;
      } else if (e->GetLayerDataType(l, d)) {
        found = e;
      }
      if (found) break;
    }
    if (found) break;
  }
  path.pop_back();
  return found;
}
}  // namespace

CGDSElement* CGDSStructure::FindLayeredElement(int* layerOut, int* datatypeOut) const {
  std::vector<const CGDSStructure*> path;
  return FindLayered(this, layerOut, datatypeOut, path);
}

// -------------------------------------------------------------- statistics

void CGDSStructure::CountElement(const CGDSElement* e, uint32_t copies) {
  if (!e) return;
  if (e->kind == kElemSRef || e->kind == kElemARef) {
    CountKind(e->kind, 0, 0, 0, copies);
    return;
  }
  CountKind(e->kind, e->layer, e->GetDataType(), e->GetNumPoints(), copies);
}

void CGDSStructure::CountKind(uint8_t kind, uint16_t layer, uint16_t d, uint32_t points, uint32_t copies) {
  StructStats* st = Stats();
  if (kind == kElemSRef) {
    st->srefs += copies;
    return;
  }
  if (kind == kElemARef) {
    st->arefs += copies;
    return;
  }
  CountOf(layer, d)->Add(kind, copies);
  // Points are multiplied in 64 bits, so a large copy count cannot overflow 32 bits.
  st->points += int64_t(points) * copies;
}

// Looks in three places: the stats' last key, which serves runs on one layer without hashing, then
// the library's filing slot, checked by layer and datatype, then the map, which creates the count
// if it is missing.
LayerCount* CGDSStructure::CountOf(uint16_t layer, uint16_t d) {
  StructStats* st = Stats();
  int64_t key = layoutdb::LayerKey(layer, d);
  LayerCount* c = st->lastCount;
  if (!c || st->lastKey != key) {
    LayerCount* unused = nullptr;
    LayerCount*& cached = lib ? lib->Filing(this).Count(layer, d) : unused;
    if (cached && cached->layer == layer && cached->datatype == d) {
      c = cached;
    } else {
      LayerCount*& slot = st->counts[key];
      if (!slot) slot = new LayerCount{layer, d, 0, 0, 0, 0};
      c = cached = slot;
    }
    st->lastKey = key;
    st->lastCount = c;
  }
  return c;
}

// Takes away one element; an element whose layer has no count entry leaves the counts as they are.
void CGDSStructure::UncountElement(const CGDSElement* e) {
  if (!e || !stats) return;
  if (e->kind == kElemSRef) {
    --stats->srefs;
    return;
  }
  if (e->kind == kElemARef) {
    --stats->arefs;
    return;
  }
  auto it = stats->counts.find(layoutdb::LayerKey(e->layer, e->GetDataType()));
  // A layer without a count entry changes nothing.
  if (it == stats->counts.end() || !it->second) return;
  LayerCount* c = it->second;
  switch (e->kind) {
    case kElemPath: --c->paths; break;
    case kElemBoundary: --c->boundaries; break;
    case kElemBox: --c->boxes; break;
    case kElemText: --c->texts; break;
    default: break;
  }
  stats->points -= e->GetNumPoints();
}

void CGDSStructure::CollectStats(uint64_t* boundaries, uint64_t* boxes, uint64_t* texts, uint64_t* paths,
                                 uint64_t* srefs, uint64_t* arefs, uint64_t* points, unsigned char* presence,
                                 int* levels) {
  // Returns at once when levels is null.
  if (!levels) return;
  Stats();
  // Totals below each structure are computed once and reused for every
  // placement of it (saturating, so absurd hierarchies cannot wrap).
  struct Totals {
    uint64_t v[7];
    int height;
  };
  std::unordered_map<const CGDSStructure*, Totals> memo;
  auto own = [presence](CGDSStructure* s, Totals& t) {
    StructStats* st = s->Stats();
    // Negative counts are treated as zero.
    t.v[4] = uint64_t(std::max(st->srefs, 0));
    t.v[5] = uint64_t(std::max(st->arefs, 0));
    t.v[6] = uint64_t(std::max<int64_t>(st->points, 0));
    for (const auto& kv : st->counts) {
      const LayerCount* c = kv.second;
      if (!c) continue;
      t.v[0] = SatAdd(t.v[0], uint64_t(std::max(c->boundaries, 0)));
      t.v[1] = SatAdd(t.v[1], uint64_t(std::max(c->boxes, 0)));
      t.v[2] = SatAdd(t.v[2], uint64_t(std::max(c->texts, 0)));
      t.v[3] = SatAdd(t.v[3], uint64_t(std::max(c->paths, 0)));
      // Only layers and datatypes 0..255 are marked; for example, layer 2, datatype 3 sets entry
      // 2*257+3+1 = 518.
      if (presence && c->layer >= 0 && c->layer <= 255 && c->datatype >= 0 && c->datatype <= 255)
        presence[c->layer * 257 + c->datatype + 1] = 1;
    }
  };
  layoutdb::CycleReport report;
  CGDSLib* walkLib = refs ? lib : nullptr;  // without references only the own counts
  // Totals below a structure can be summed only if the referenced structure is already in memo
  // when s is visited; a missing one adds nothing.
  layoutdb::WalkBelow(this, walkLib, report, [&](CGDSStructure* s) {
    Totals t{{0, 0, 0, 0, 0, 0, 0}, 1};
    own(s, t);
    if (walkLib && s->refs) {
      for (CGDSElement* ref : *s->refs) {
        auto it = memo.find(layoutdb::RefTarget(walkLib, ref));
        if (it == memo.end()) continue;  // unknown name, or a reference closing a cycle
        for (int k = 0; k < 7; ++k) t.v[k] = SatAdd(t.v[k], it->second.v[k]);
        // The height is one more than the tallest referenced structure; for example, A referencing
        // B, which references C, gives heights 1, 2 and 3.
        t.height = std::max(t.height, it->second.height + 1);
      }
    }
    memo[s] = t;
  });
  const Totals& t = memo[this];
  // Each non-null output gets this structure's total added to it, with saturation.
  uint64_t* out[7] = {boundaries, boxes, texts, paths, srefs, arefs, points};
  for (int k = 0; k < 7; ++k)
    if (out[k]) *out[k] = SatAdd(*out[k], t.v[k]);
  *levels = *levels + t.height - 1;
}

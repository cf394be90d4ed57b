// One structure (cell) of a library, also used as the hierarchy node that
// stands for one resolved reference under the structure holding it. A plain
// record from the private heap: Init sets it up, Free empties it, and whoever
// allocated it returns it with PrivateHeapFree.
#pragma once
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <map>
#include <vector>

#include "layoutdb/LayoutTypes.h"

class ILayoutOwner;
class CHistModif;

// The elements of a layer group, in filing order: a plain array of element
// pointers. Small arrays come from the general heap; large ones (a flat
// structure's groups reach tens of megabytes) live in mappings of their own
// on large pages and grow by remapping, so the pages already filled move
// instead of being copied into fresh ones the system clears first.
class GroupElements {
 public:
  using value_type = CGDSElement*;
  using size_type = size_t;
  using difference_type = std::ptrdiff_t;
  using reference = CGDSElement*&;
  using const_reference = CGDSElement* const&;
  using iterator = CGDSElement**;
  using const_iterator = CGDSElement* const*;

  GroupElements() = default;
  GroupElements(const GroupElements& other);
  GroupElements(GroupElements&& other) noexcept;
  GroupElements& operator=(const GroupElements& other);
  GroupElements& operator=(GroupElements&& other) noexcept;
  ~GroupElements();

  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  size_t capacity() const { return m_cap; }
  CGDSElement** data() { return m_data; }
  CGDSElement* const* data() const { return m_data; }
  iterator begin() { return m_data; }
  iterator end() { return m_data + m_size; }
  const_iterator begin() const { return m_data; }
  const_iterator end() const { return m_data + m_size; }
  CGDSElement*& operator[](size_t i) { return m_data[i]; }
  CGDSElement* const& operator[](size_t i) const { return m_data[i]; }
  CGDSElement*& front() { return m_data[0]; }
  CGDSElement* const& front() const { return m_data[0]; }
  CGDSElement*& back() { return m_data[m_size - 1]; }
  CGDSElement* const& back() const { return m_data[m_size - 1]; }

  void push_back(CGDSElement* e) {
    if (m_size == m_cap) Grow(m_size + 1);
    m_data[m_size++] = e;
  }
  void pop_back() { --m_size; }
  iterator erase(const_iterator pos);
  iterator erase(const_iterator first, const_iterator last);
  void clear() { m_size = 0; }
  void reserve(size_t n) {
    if (n > m_cap) Grow(n);
  }
  // A copy as a plain vector, where one is wanted.
  operator std::vector<CGDSElement*>() const { return std::vector<CGDSElement*>(begin(), end()); }

 private:
  void Grow(size_t need);
  void Release();
  CGDSElement** m_data = nullptr;
  size_t m_size = 0;
  size_t m_cap = 0;
};

// The non-reference elements of one layer entry, in filing order.
struct LayerGroup {
  LayerEntry* entry;  // null for the group of references
  GroupElements elems;
};

struct RepOffset {
  int32_t dx;
  int32_t dy;
};

// The extreme offsets of a list of copies (x1 INT32_MAX: none yet).
struct RepExtent {
  int32_t x1 = INT32_MAX, y1 = INT32_MAX, x2 = INT32_MIN, y2 = INT32_MIN;
  void Add(int32_t dx, int32_t dy) {
    if (dx < x1) x1 = dx;
    if (dx > x2) x2 = dx;
    if (dy < y1) y1 = dy;
    if (dy > y2) y2 = dy;
  }
};

// The offsets of a repetition's copies in one block of the private heap: no
// general-heap block per repetition, and a list a reader's worker filled is
// taken over by the structure as it is. Shaped like the vector it stands for.
class RepOffsetList {
 public:
  RepOffsetList() = default;
  RepOffsetList(std::initializer_list<RepOffset> offsets) : RepOffsetList(offsets.begin(), offsets.size()) {}
  RepOffsetList(const RepOffset* first, size_t n);
  RepOffsetList(RepOffsetList&& o) noexcept : m_data(o.m_data), m_size(o.m_size), m_cap(o.m_cap) {
    o.m_data = nullptr;
    o.m_size = o.m_cap = 0;
  }
  RepOffsetList& operator=(RepOffsetList&& o) noexcept;
  RepOffsetList(const RepOffsetList&) = delete;
  RepOffsetList& operator=(const RepOffsetList&) = delete;
  ~RepOffsetList() { Release(); }

  size_t size() const { return m_size; }
  size_t capacity() const { return m_cap; }
  bool empty() const { return m_size == 0; }
  RepOffset* data() { return m_data; }
  const RepOffset* data() const { return m_data; }
  RepOffset* begin() { return m_data; }
  RepOffset* end() { return m_data + m_size; }
  const RepOffset* begin() const { return m_data; }
  const RepOffset* end() const { return m_data + m_size; }
  RepOffset& operator[](size_t i) { return m_data[i]; }
  const RepOffset& operator[](size_t i) const { return m_data[i]; }
  const RepOffset& front() const { return m_data[0]; }
  const RepOffset& back() const { return m_data[m_size - 1]; }
  // Room for n offsets in all (std::bad_alloc beyond 2^32 - 1 or without memory).
  void reserve(size_t n) {
    if (n > m_cap) Resize(n);
  }
  void push_back(const RepOffset& o) {
    if (m_size == m_cap) Resize(m_cap ? size_t(m_cap) * 2 : 4);
    m_data[m_size++] = o;
  }
  void clear() { m_size = 0; }
  // Removes the offset at pos.
  void erase(const RepOffset* pos);

 private:
  void Resize(size_t cap);
  void Release();
  RepOffset* m_data = nullptr;
  uint32_t m_size = 0;
  uint32_t m_cap = 0;
};

// A boundary with shifted copies: each copy is the base moved by one offset.
struct RepElemRecord {
  CGDSElement* base;
  RepOffsetList offsets;
};

// Which repetition record a base element has: (element, record index) pairs
// in one open-addressed array, no allocation per element. Shaped like the
// map it stands for: find gives the pair or end(), operator[] inserts.
class RepIndex {
 public:
  struct Slot {
    CGDSElement* first;  // null: free
    int32_t second;
  };
  RepIndex() = default;
  ~RepIndex();
  RepIndex(const RepIndex&) = delete;
  RepIndex& operator=(const RepIndex&) = delete;

  Slot* find(const CGDSElement* e) { return const_cast<Slot*>(static_cast<const RepIndex*>(this)->find(e)); }
  const Slot* find(const CGDSElement* e) const;
  const Slot* end() const { return nullptr; }
  // The index of e's record, inserted as 0 when e has none.
  int32_t& operator[](CGDSElement* e);
  void erase(const Slot* slot);
  size_t size() const { return m_size; }
  bool empty() const { return m_size == 0; }
  // Room for n pairs without growing.
  void reserve(size_t n);

 private:
  size_t Home(const CGDSElement* e) const;
  void Rehash(size_t slots);
  Slot* m_slots = nullptr;
  size_t m_mask = 0;  // slots - 1 (a power of two), 0 without slots
  size_t m_size = 0;
};

struct StructStats {
  LayerCountMap boxLayers;  // layers met by the box computation
  LayerCountMap counts;     // element counts per layer key
  int32_t srefs;
  int32_t arefs;
  int64_t points;
  int64_t lastKey;         // the entry of counts used last, to spare lookups
  LayerCount* lastCount;   // in runs of one layer
};

StructStats* NewStructStats();
// Releases the values of the map; the entries stay.
void DeleteMapValues(LayerCountMap& map);

enum StructFlags : uint8_t {
  kStructUnresolved = 0x01,  // a reference lies in a layer group
  kStructBoxValid = 0x02,
  kStructEmpty = 0x04,
  kStructDeepest = 0x08,  // at the largest hierarchy level of the library
  kStructBusy = 0x10,     // its box is being computed (cycle guard)
};

// An element's filing worked out before it is filed (by a reader's worker):
// filed as new (foldBase null) or folded into foldBase moved by (dx, dy), and
// the attributes filing reads from the element, so that filing it need not.
struct KnownFiling {
  CGDSElement* foldBase;
  int32_t dx, dy;
  int32_t xmin, ymin, xmax, ymax;  // its box (xmin INT32_MAX: none)
  uint32_t points;
  uint16_t layer;
  uint16_t datatype;  // as GetDataType gives it
  uint8_t kind;
};

struct BuildBox;

// Unset box coordinate: FLT_MAX held as a double.
constexpr double kUnsetBox = 3.4028234663852886e38;

// Integer compression of finished elements (the preferences' "Int. compress"),
// 1 by default: elements filed by AddElement pack their coordinates.
extern unsigned char IntCompress;

class CGDSStructure {
 public:
  double x1, y1, x2, y2;  // box, user units
  CGDSElement* refElem;   // hierarchy nodes: the reference they stand for
  CGDSStructure* parent;  // hierarchy nodes: the structure holding it
  std::vector<CGDSStructure*>* children;
  StructStats* stats;
  CGDSLib* lib;  // owning library, not owned
  char* ownName;
  CGDSElement* curElem;
  std::vector<LayerGroup*>* layerGroups;
  std::vector<CGDSElement*>* refs;
  std::vector<RepElemRecord*>* repRecords;
  RepIndex* repIndex;
  int32_t elemCount;
  int32_t nameIndex;
  int32_t level;
  int32_t libIndex;
  uint8_t inUse;
  uint8_t flags;
  uint8_t curFiled;   // the current element has been filed (or folded)
  uint32_t walkMark;  // the box walk that last computed this structure

  // Record life.
  void Init();
  void Free();

  // Names and attributes.
  const char* GetName() const;
  void SetName(const unsigned char* name, int length);
  void SetNameIndex(int index) { nameIndex = index; }
  void SetLib(CGDSLib* l) {
    if (l) lib = l;
  }
  CGDSLib* GetLib() const { return lib; }
  int GetNumElements() const { return elemCount; }
  bool GetBBox(DPoint* p1, DPoint* p2) const;
  bool IsBBoxValid() const { return (flags & kStructBoxValid) != 0; }

  // Building elements: each New operation makes a new current element.
  CGDSElement* NewElement();
  // Makes e (built elsewhere, owned from now on) the current element, as if
  // it had been built here.
  void AdoptElement(CGDSElement* e);
  // Hands over the current element when it is not filed (the caller owns
  // it); null otherwise. The structure has no current element afterwards.
  CGDSElement* TakeCurrentElement();
  void NewBoundary();
  void NewPath();
  void NewSRef();
  void NewARef();
  void NewText();
  void NewNode();
  void NewBox();
  void SetRefName(const char* name);
  void SetString(const char* text);
  void SetLayer(int layer);
  // The current element's datatype (text type of a text), -1 without one.
  int GetCurDataType() const;
  void AllocXY(int n);
  void SetXY(int i, const int* x, const int* y);
  void LimitNumPoints(int n);
  void SetPathType(int t);
  void SetDataType(int d);
  void SetWidth(int w);
  void SetBgnExtn(int e);
  void SetEndExtn(int e);
  void SetTextType(int t);
  void SetStrans(const unsigned char* bytes, int length);
  void SetPresentation(const unsigned char* bytes, int length);
  void SetMag(double m);
  void SetAngle(double a);
  void SetColRow(int cols, int rows);
  void SetPropAttr(int attr);
  void SetPropValue(const char*) {}

  // Filing: the filed element, the caller's pointer when the element was
  // folded into a repetition, null without a current element.
  CGDSElement* EndElement(CGDSElement* callerLast, LayerEntry* entry);
  // Files the current element as a new element (never folded into an earlier
  // one) and folds the copies, each the element moved by one offset, into it
  // (taking the list); every copy counts as an element of its kind. Returns
  // the filed element. extent, when given, is that of the copies (the
  // caller vouches for it): the structure's box takes them from it.
  CGDSElement* EndElementWithCopies(CGDSElement* callerLast, LayerEntry* entry, RepOffsetList&& copies,
                                    const RepExtent* extent = nullptr);
  CGDSElement* AddElement(CGDSElement* callerLast, int layer, int datatype, ILayerEntrySource* layers);
  // Files the current element as EndElement would, by the decision and with
  // the attributes of how, which are the element's own: the caller vouches
  // that the library's recent boundaries would fold it the same way.
  CGDSElement* FileKnown(CGDSElement* callerLast, LayerEntry* entry, const KnownFiling& how);
  // Where FileKnownTo files a shape of one layer key: the group of its layer
  // entry and the key's counts, made on first use. Stays valid while the
  // structure keeps its groups.
  struct KnownTarget {
    LayerGroup* group;
    LayerCount* count;
  };
  KnownTarget TargetOf(LayerEntry* entry, uint16_t layer, uint16_t datatype);
  // FileKnown of a shape (not a reference) filed as new (how.foldBase null)
  // into target, the TargetOf of its entry and layer key.
  CGDSElement* FileKnownTo(const KnownTarget& target, const KnownFiling& how);
  // True when boundary e is a shifted copy of boundary base, *off the shift:
  // the test filing folds by.
  static bool FoldsInto(const CGDSElement* e, const CGDSElement* base, int off[2]);
  void End(CGDSLib* library, ILayoutOwner* doc);
  void CheckUnresolved();
  void CalcLayerBBoxes(const BuildBox* known = nullptr);
  // Unites the boxes of the repetitions' copies into the structure's box;
  // known, the build box of the structure's filing, holds them when it
  // added up every record.
  void AddRepBBoxes(LayerCountMap* layerKeys, const BuildBox* known = nullptr);
  void AddRepetition(CGDSElement* base, int dx, int dy);
  // Unites the boxes of base's copies at the extreme offsets into b's.
  static void AddCopyBoxes(BuildBox* b, const CGDSElement* base, const RepExtent& extent);
  // Room for `more` further repetition records without growing their list
  // and index one step at a time (a reader that knows how many follow).
  void ReserveRepetitions(size_t more);

  // Hierarchy nodes.
  CGDSStructure* GetRoot();
  bool IsRoot() const { return parent == nullptr; }
  std::vector<CGDSStructure*>* GetChildren() const { return children; }
  void AddChild(CGDSStructure* node);
  void GetAncestors(std::vector<CGDSStructure*>& out) const;
  void CollectDescendants(std::vector<CGDSStructure*>& out) const;
  int GetLevel() const { return level; }
  void RaiseLevel(int n) {
    if (n > level) level = n;
  }

  // Hierarchy passes. References that close a cycle are not followed (one
  // message per pass).
  void CalcDepth(CGDSStructure* origin, int* depth);
  void CollectHierarchy(std::map<CGDSStructure*, int>& collected, CGDSLib* library, CGDSStructure* top,
                        int* depth);
  int CalcBBox(LayerCountMap* collector);
  void RecalcBBox();
  void InvalidateBBox();
  void CalcSBBox(CGDSLib* library);
  void ResolveRefs(CGDSLib* library);
  void RegisterExtents(ILayoutOwner* doc);

  // Editing.
  void RemoveElement(CGDSElement* e, CHistModif* edit);
  void ChangeElementLayer(CGDSElement* e, int layer, int datatype, ILayerEntrySource* layers);

  // Queries.
  LayerGroup* FindGroupByEntry(const LayerEntry* entry) const;
  LayerGroup* FindGroupByLayer(int layer, int datatype) const;
  CGDSElement* FindLayeredElement(int* layerOut, int* datatypeOut) const;

  // Statistics.
  void CountElement(const CGDSElement* e, uint32_t copies = 1);
  void CountKind(uint8_t kind, uint16_t layer, uint16_t datatype, uint32_t points, uint32_t copies = 1);
  void UncountElement(const CGDSElement* e);
  // Adds the counts of this structure and of everything it places (a
  // structure placed k times counts k times); presence is a 256 x 257 table
  // or null; *levels (start with 1) becomes the number of hierarchy levels.
  void CollectStats(uint64_t* boundaries, uint64_t* boxes, uint64_t* texts, uint64_t* paths, uint64_t* srefs,
                    uint64_t* arefs, uint64_t* points, unsigned char* presence, int* levels);

 private:
  StructStats* Stats();
  void UniteBox(const DPoint& lo, const DPoint& hi);
  CGDSElement* File(CGDSElement* callerLast, LayerGroup* group, bool mayFold = true);
  LayerGroup* GroupOf(LayerEntry* entry);
  // The counts of a layer key, made on first use.
  LayerCount* CountOf(uint16_t layer, uint16_t datatype);
  // Puts a filed element in its place (a reference among the references, a
  // shape in group, its box joining the structure's build box) and counts it
  // as filed.
  void PlaceFiled(CGDSElement* e, bool isRef, LayerGroup* group, int32_t xmin, int32_t ymin, int32_t xmax,
                  int32_t ymax);
  void ReleaseCurrentIfUnfiled();
  void PromoteRepetitionBase(CGDSElement* base);
  // Appends a record of base's copies; its index.
  int32_t NewRepRecord(CGDSElement* base, RepOffsetList&& offsets);
  // Keeps base's copies (taking the list, not empty) as a repetition record
  // of base; b, the library's build box of this structure if any, counts the
  // record and takes the copies' boxes at *extent, their extreme offsets.
  void KeepCopies(CGDSElement* base, RepOffsetList&& copies, BuildBox* b, const RepExtent* extent);
  friend class CGDSLib;
  friend class CKnownShapeFiler;
  void CalcSBBoxSkipping(CGDSLib* library, const std::vector<const CGDSElement*>* cyclic);
};

// One layout library in memory: its structures, units, name, dates and the
// name table through which elements and hierarchy nodes name structures (a
// rename replaces one text and is seen by all of them). Readers build it
// through the builder operations (a current structure receiving element
// records); the library owns its structures and releases them in Clear.
#pragma once
#include <climits>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "layoutdb/LayoutTypes.h"

class ILayoutOwner;
struct RepOffset;
class RepOffsetList;
struct RepExtent;
struct LayerGroup;

// The last boundaries filed in one library, compared with each new boundary
// to fold shifted copies into repetitions. Emptied whenever a structure is
// started or elements of the library are released.
struct RecentBoundaries {
  static constexpr int kSize = 8;
  CGDSElement* slot[kSize] = {};
  uint16_t pos = 0;

  void Reset();
  void Push(CGDSElement* e) {
    if (pos >= kSize) pos = 0;
    slot[pos++] = e;
  }
  void Forget(const CGDSElement* e);
};

// Small caches of filing into one structure, by a hash of the layer key: the
// layer group of an entry and the counts of a layer key met lately (checked on
// use). Emptied when another structure is filed into or the structure goes.
struct FilingCache {
  static constexpr size_t kSlots = 32;
  const CGDSStructure* owner = nullptr;
  LayerGroup* groups[kSlots] = {};
  LayerCount* counts[kSlots] = {};

  static size_t Slot(int layer, int datatype) {
    return (static_cast<size_t>(layer) * 7 + static_cast<size_t>(datatype)) % kSlots;
  }
  LayerGroup*& Group(const LayerEntry* entry) { return groups[entry ? Slot(entry->layer, entry->datatype) : 0]; }
  LayerCount*& Count(int layer, int datatype) { return counts[Slot(layer, datatype)]; }
};

// What the elements filed into one structure since its build began add up
// to, kept while a reader asks for it: the structure's end then takes the box
// of its layered elements from here instead of visiting every element again.
// Editing operations and a second structure's filing forget it.
struct BuildBox {
  const CGDSStructure* owner = nullptr;
  uint64_t inGroups = 0;       // non-reference elements filed into layer groups
  uint64_t inEntryGroups = 0;  // of those, into groups of a layer entry
  int32_t xmin = INT32_MAX, ymin = INT32_MAX, xmax = INT32_MIN, ymax = INT32_MIN;  // their boxes, database units
  // Repetition records made while filing, each with its copies' boxes
  // united into rep (user units, as CGDSStructure::AddRepBBoxes unites them;
  // repX1 above repX2 while none).
  uint64_t repRecords = 0;
  double repX1 = 1.0, repY1 = 1.0, repX2 = 0.0, repY2 = 0.0;

  void Unite(int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    if (x1 == INT32_MAX) return;  // no box
    if (x1 < xmin) xmin = x1;
    if (y1 < ymin) ymin = y1;
    if (x2 > xmax) xmax = x2;
    if (y2 > ymax) ymax = y2;
  }
};

// The last fold of a boundary into an earlier one made by filing.
struct FoldRecord {
  const CGDSElement* base = nullptr;
  int32_t dx = 0;
  int32_t dy = 0;
};

class CGDSLib {
 public:
  CGDSLib();
  CGDSLib(const CGDSLib&) = delete;
  CGDSLib& operator=(const CGDSLib&) = delete;
  virtual ~CGDSLib();

  // Smallest non-zero x and y difference between consecutive points stored so
  // far, database units; INT_MAX until one is seen.
  int32_t minStepX = INT32_MAX;
  int32_t minStepY = INT32_MAX;
  // Size of one database unit in user units (1.0 until a reader sets it) and
  // in metres (1e-9 until a GDSII UNITS record sets it).
  double userUnits = 1.0;
  double meterUnits = 1e-9;

  void Init();
  // Releases every structure, name and table; idempotent. The library then
  // has no name map: it is about to be destroyed.
  void Clear();

  void SetLibName(const char* name);
  const char* GetLibName() const { return m_libName; }
  // Dates: at most 19 characters are kept, always terminated.
  void SetModDate(const char* text);
  void SetAccDate(const char* text);
  const char* GetModDate() const { return m_modDate; }
  const char* GetAccDate() const { return m_accDate; }

  // Structures and names.
  const std::vector<CGDSStructure*>& GetStructures() const { return m_structures; }
  CGDSStructure* GetCurStructure() const { return m_cur; }
  void AddStructure(CGDSStructure* s);
  void SetStrName(const unsigned char* name, int length);
  CGDSStructure* FindStructure(const unsigned char* name) const;
  CGDSStructure* FindStructure(const char* name) const {
    return FindStructure(reinterpret_cast<const unsigned char*>(name));
  }
  // The structure named by entry index of the name table (as FindStructure
  // of its text), null for none; constant time.
  CGDSStructure* FindStructureByIndex(int index) const;
  bool LocateNdx4Sname(const unsigned char* name, int* index);
  bool LocateNdx4Sname(const char* name, int* index) {
    return LocateNdx4Sname(reinterpret_cast<const unsigned char*>(name), index);
  }
  const char* GetSName(int index) const;
  int GetNumSNames() const { return static_cast<int>(m_names.size()); }
  void RenameStructure(const unsigned char* oldName, const unsigned char* newName, int newLength);
  void DropLastStructure();

  // Builder interface: forwarded to the current structure.
  void EndStructure(ILayoutOwner* doc);
  void SetCurStructure(ILayoutOwner* doc, CGDSStructure* s);
  void NewBoundary();
  void NewPath();
  void NewSRef();
  void NewARef();
  void NewText();
  void NewNode();
  void NewBox();
  CGDSElement* EndElement(CGDSElement* callerLast, LayerEntry* entry);
  CGDSElement* EndElementWithCopies(CGDSElement* callerLast, LayerEntry* entry, RepOffsetList&& copies,
                                    const RepExtent* extent = nullptr);
  void SetRefName(const char* name);
  void SetString(const char* text);
  void SetLayer(int layer);
  int GetCurLayer() const;
  int GetCurDataType() const;
  void AllocXY(int n);
  void SetXY(int i, const int* x, const int* y);
  void LimitNumPoints(int n);
  void SetPathType(int t);
  void SetDataType(int d);
  void SetWidth(int w);
  void SetBgnExtn(int e);
  void SetEndExtn(int e);
  void SetStrans(const unsigned char* bytes, int length);
  void SetPresentation(const unsigned char* bytes, int length);
  void SetPropAttr(int attr);
  void SetPropValue(const char* text);
  void SetMag(double m);
  void SetAngle(double a);
  void SetColRow(int cols, int rows);
  void SetTextType(int t);

  // Hierarchy over the library's structures.
  void GetRootStructures(std::vector<CGDSStructure*>& out) const;
  void GetDeepestStructures(std::vector<CGDSStructure*>& out) const;
  void CollectAllNodes(std::vector<CGDSStructure*>& out) const;
  void CalcLevels();
  CGDSStructure* ResolveStructRefs(CGDSStructure* s);
  void CalcHierBBoxes(CGDSStructure* top);
  void RecalcAllBBoxes();

  // The filing caches, for filing into s.
  FilingCache& Filing(const CGDSStructure* s) {
    if (m_filing.owner != s) m_filing = FilingCache{s, {}, {}};
    return m_filing;
  }
  void ForgetFiling(const CGDSStructure* s) {
    if (m_filing.owner == s) m_filing = FilingCache{};
  }

  // Build boxes: off until a reader turns them on for its build.
  void SetTrackBuild(bool on) {
    m_trackBuild = on;
    m_build = BuildBox{};
  }
  // The build box of filing into s, null while not tracked.
  BuildBox* Build(const CGDSStructure* s) {
    if (!m_trackBuild) return nullptr;
    if (m_build.owner != s) m_build = BuildBox{s};
    return &m_build;
  }
  // Hands over the build box of s and forgets it; false without one.
  bool TakeBuild(const CGDSStructure* s, BuildBox* out) {
    if (!m_trackBuild || m_build.owner != s) return false;
    *out = m_build;
    m_build = BuildBox{};
    return true;
  }
  void ForgetBuild(const CGDSStructure* s) {
    if (m_build.owner == s) m_build = BuildBox{};
  }
  FoldRecord& LastFold() { return m_lastFold; }

  // The ring of recent boundaries of this library's build.
  RecentBoundaries& Recent() { return m_recent; }
  void ResetRecentBoundaries() { m_recent.Reset(); }

 private:
  // Hash maps keyed by views of texts the library holds: lookups by name stay
  // constant-time in files of hundreds of thousands of structures.
  using NameMap = std::unordered_map<std::string_view, CGDSStructure*>;

  char* m_libName = nullptr;
  std::vector<CGDSStructure*> m_structures;
  CGDSStructure* m_cur = nullptr;
  NameMap* m_nameMap = nullptr;                     // keys owned
  std::unordered_map<std::string_view, int32_t> m_nameIndex;  // keys are the name table's texts
  std::vector<std::string*> m_names;
  // The structure of each name table entry (entries past the end: none).
  // Holds as long as every text stands in the table once; a rename onto a
  // text already there ends that, and lookups by index go by name.
  std::vector<CGDSStructure*> m_byNameIndex;
  bool m_namesUnique = true;
  void SetStructureOfName(const char* text, CGDSStructure* s, CGDSStructure* expected);
  char m_modDate[20] = {};
  char m_accDate[20] = {};
  RecentBoundaries m_recent;
  FilingCache m_filing;
  BuildBox m_build;
  bool m_trackBuild = false;
  FoldRecord m_lastFold;
};

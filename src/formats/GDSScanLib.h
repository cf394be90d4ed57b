// The scan database: what the first pass over a layout file learns without
// building the layout. Per library its structures in file order; per
// structure its name, its elements counted by kind on each layer/datatype
// pair, its structure and array references, its coordinate pairs and the
// names it references. GDSII and OASIS scanners fill it through the same
// builder operations (a current structure, a current element); the
// scan-selection dialog reads it, and the Stage-3 collection gathers a chosen
// structure with everything below it into the reader's selection.
//
// No coordinates are kept: an element lives from its start to its end record,
// long enough to be counted. Counts are 64-bit.
#pragma once
#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "formats/GDSSelection.h"
#include "layoutdb/LayoutTypes.h"

class ILayoutOwner;
class CGDSScanLib;

enum ScanFlags : uint8_t {
  ScanFlagEmpty = 0x04,         // no element has been started in the structure
  ScanFlagUnreferenced = 0x08,  // no reference names the structure (set by the document)
};

// Elements of one layer/datatype pair of a scan structure.
struct ScanLayerCount {
  int32_t layer;
  int32_t datatype;
  uint64_t paths;
  uint64_t boundaries;
  uint64_t boxes;
  uint64_t texts;
};

// By layer key, pairs whose keys coincide kept apart.
using ScanLayerCountMap = std::map<LayerMapKey, ScanLayerCount>;

class CGDSScanStructure {
 public:
  CGDSScanStructure() = default;
  virtual ~CGDSScanStructure() = default;
  CGDSScanStructure(const CGDSScanStructure&) = delete;
  CGDSScanStructure& operator=(const CGDSScanStructure&) = delete;

  // The name given by SetStrName, or null.
  const char* GetName() const { return m_named ? m_name.c_str() : nullptr; }
  CGDSScanLib* GetOwner() const { return m_owner; }
  // One name-table index of the owner per reference record, in file order.
  const std::vector<int32_t>& GetReferences() const { return m_refs; }
  const ScanLayerCountMap& GetLayerCounts() const { return m_layers; }
  uint64_t GetSRefCount() const { return m_srefs; }
  uint64_t GetARefCount() const { return m_arefs; }
  uint64_t GetPointCount() const { return m_points; }

  // ScanFlagEmpty and ScanFlagUnreferenced.
  uint8_t flags = ScanFlagEmpty;

  // Adds the totals of this structure and of everything it references, each
  // structure once per placement path (an AREF is one placement), to the
  // seven totals (any may be null). presence, when not null, is a table of
  // 256 x 257 cells (layers 0..255, datatypes -1..255) in which each pair met
  // is set to 1. A reference that closes a cycle is not followed.
  void SumElements(uint64_t* boundaries, uint64_t* boxes, uint64_t* texts, uint64_t* paths, uint64_t* srefs,
                   uint64_t* arefs, uint64_t* pairs, unsigned char* presence) const;

  // Stage 3: inserts the name of this structure and of every structure below
  // it into selection, each once; a structure already there is not walked
  // again. Shows counter x 100 / total per structure through the host; a
  // cancel the user does not resume stops the walk below the structure at
  // hand, and the walk goes on above it. False when such a cancel happened
  // (the selection is then incomplete).
  bool CollectSelection(StrNameSet* selection, uint32_t* counter, uint32_t total) const;

 private:
  friend class CGDSScanLib;

  // The element being scanned.
  struct Element {
    uint64_t points;
    uint16_t layer;  // 0 until a LAYER record, as the reader counts it
    uint16_t datatype;
    uint16_t textType;
    int16_t pathType;
    uint8_t kind;  // ElemKind, kElemNone when there is none
  };

  void StartElement(uint8_t kind);
  void EndElement();

  ScanLayerCountMap m_layers;
  CGDSScanLib* m_owner = nullptr;
  std::string m_name;
  std::vector<int32_t> m_refs;
  Element m_elem{0, 0, 0, 0, 0, 0};
  uint64_t m_srefs = 0;
  uint64_t m_arefs = 0;
  uint64_t m_points = 0;
  bool m_named = false;
};

class CGDSScanLib {
 public:
  CGDSScanLib() = default;
  virtual ~CGDSScanLib() { Clear(); }
  CGDSScanLib(const CGDSScanLib&) = delete;
  CGDSScanLib& operator=(const CGDSScanLib&) = delete;

  // Builder operations, in file order. Element operations do nothing without
  // a current structure or without a current element.
  // Takes ownership; the structure becomes the current one.
  void AddStructure(CGDSScanStructure* s);
  // Names the current structure and registers the name with the document
  // (which refuses a name it holds already). A name met twice throws
  // "CGDSScanLib::SetStrName Structure %s repeated again!" ("Assign StrName").
  void SetStrName(const char* name, int length, ILayoutOwner* doc);
  // With a document: no current structure.
  void EndStructure(ILayoutOwner* doc);
  void NewBoundary();
  void NewBox();
  void NewPath();
  void NewText();
  void NewSRef();
  void NewARef();
  void SetLayer(int layer);
  // The datatype, and a box's BOXTYPE.
  void SetDataType(int datatype);
  void SetTextType(int type);
  void SetPathType(int type);
  void SetNumPoints(uint64_t n);
  // Records the name as referenced by the current element and counts it as
  // referenced with the document (also without a current element).
  void AddReference(const char* name, ILayoutOwner* doc);
  // Counts the current element and ends it.
  void EndElement();
  // Gives the name "to" to what was recorded under the stand-in "from" (a
  // name a reader could not know yet): the structure named so, registered
  // with the document when given (a name met twice throws as SetStrName),
  // and the references to it.
  void RenamePlaceholder(const std::string& from, const std::string& to, ILayoutOwner* doc);

  // Queries.
  // The name of a name-table entry, or null past the table.
  const char* GetStrName(unsigned index) const;
  // The structure named so by SetStrName, or null.
  CGDSScanStructure* FindStructure(const char* name) const;
  // The name-table index of a name, appended when new; false for a null name
  // or index pointer.
  bool LocateNdx4Sname(const char* name, int* index);
  // Appends every structure, in file order.
  void GetTopStructures(std::vector<CGDSScanStructure*>& out) const;
  CGDSScanStructure* GetCurStructure() const { return m_cur; }

  // Deletes every structure and name; the library stays usable, empty.
  void Clear();

 private:
  friend class CGDSScanStructure;
  CGDSScanStructure* RefTarget(int32_t index) const;
  // Files the structure under its name, registered with the document when
  // given; a name met twice throws.
  void RegisterName(CGDSScanStructure* s, ILayoutOwner* doc);

  std::vector<std::unique_ptr<CGDSScanStructure>> m_structures;
  CGDSScanStructure* m_cur = nullptr;
  // Structure names (keys are the owned copies in m_nameKeys).
  std::deque<std::string> m_nameKeys;
  std::unordered_map<std::string_view, CGDSScanStructure*> m_nameMap;
  // Name table: entries and their index by name.
  std::deque<std::string> m_nameTable;
  std::unordered_map<std::string_view, int32_t> m_nameIndex;
};

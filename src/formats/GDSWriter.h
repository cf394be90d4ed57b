// Writes the layout of one document as a GDSII stream file: the whole library
// (the view's save command), or the active top structure cut to a window
// (the layout extraction), with references kept or flattened into the window
// through the flattening walk and the window clipper.
//
// What is written is what is shown: boundaries, paths and texts only when
// their layer has a visible display entry in the document; references
// whatever their layer. Box elements, properties, references to structures
// the file does not define, and the absolute-width flag of paths are not
// written.
//
// The file is written under a temporary name beside the target and renamed
// over it when complete, so a failed write leaves an existing file as it was.
// The output depends only on the layout: records come in a fixed order and
// referenced structures follow in byte order of their names.
#pragma once
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "formats/OutFile.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/BBox.h"
#include "layoutdb/LayoutTypes.h"
#include "layoutdb/MClipper.h"

class ILayoutOwner;
class CGDSLib;
struct FlattenState;
struct NearestEdgeAcc;
struct FlattenWalk;
struct RepOffset;

// A window extraction request; the writer owns it once attached.
struct ExtractionRecord {
  CBBox window;                       // user units
  std::unique_ptr<CMClipper> clipper;  // already given the window
  bool outsideRegion = false;          // keep whole what touches the window
  bool hasName = false;                // structureName must match the active top structure
  std::string structureName;
};

// Flattens what reference ref of holder places through the walk (one
// transform, level 2), through ref's hierarchy node when holder has one, else
// through a node of its own. Nothing when the reference names no structure.
void FlattenOneReference(FlattenWalk& w, CGDSStructure* holder, CGDSElement* ref);
// The structure a reference places: its resolved target, else the structure
// of its name in its library; null when there is none.
CGDSStructure* ReferencedStructure(const CGDSElement* ref);

// Largest number of points one XY record holds (its length is 16 bits).
constexpr unsigned kMaxXYPoints = 8191;
// Longest name or string one record holds.
constexpr size_t kMaxRecordText = 65530;

class CDBGDSWriter : public IClipWriter {
 public:
  CDBGDSWriter();
  ~CDBGDSWriter() override;
  CDBGDSWriter(const CDBGDSWriter&) = delete;
  CDBGDSWriter& operator=(const CDBGDSWriter&) = delete;

  // Counters to zero, no document, no extraction, flatten clear.
  void Reset();
  // A null document is ignored.
  void SetDocument(ILayoutOwner* doc) {
    if (doc) m_doc = doc;
  }
  // Attaches an extraction (owned from now on) and its flatten flag.
  void SetExtraction(std::unique_ptr<ExtractionRecord> record, bool flatten);
  // Attaches an edge accumulator (not owned, not initialised here; null
  // detaches): every point list written in an XY record is also handed to
  // it, in the user units of the library named by LIBNAME, when there is one.
  void SetEdgeAccumulator(NearestEdgeAcc* acc) { m_edgeAcc = acc; }

  // Writes the file. Without a path or a document nothing happens. Throws
  // CGDSError when the file can't be created or written, or when the layout
  // holds something GDSII can't carry (a point list longer than one record,
  // a reference without a name); the target is then left as it was.
  void WriteFile(const char* path);

  uint64_t GetBytesWritten() const { return m_bytes; }
  uint64_t GetPolygons() const { return m_polygons; }
  uint64_t GetPaths() const { return m_paths; }
  uint64_t GetTexts() const { return m_texts; }

  // Sinks of the window clipper.
  void WriteBoundaryPoints(LayerStatus* layer, const int32_t* xy, int count) override;
  void WritePathPoints(const CGDSElement* path, LayerStatus* layer, const int32_t* xy, int count) override;
  void WriteText(const CGDSElement* text, LayerStatus* layer, const int32_t* xy) override;

 private:
  struct NameLess {
    bool operator()(const std::string& a, const std::string& b) const;
  };
  using NameSet = std::map<std::string, CGDSStructure*, NameLess>;

  void WriteStructures();
  void WriteStructure(CGDSStructure* s, NameSet& written, NameSet& pending, ExtractionRecord* rec);
  void WriteElements(CGDSStructure* s, NameSet& written, NameSet& pending, ExtractionRecord* rec);
  void WorkOffPending(NameSet& written, NameSet& pending);
  void WriteReference(CGDSStructure* s, CGDSElement* ref, NameSet& pending, ExtractionRecord* rec,
                      FlattenState& st);

  void WriteBoundary(const CGDSElement* e, const LayerFields& f, int32_t dx = 0, int32_t dy = 0);
  void WritePath(const CGDSElement* e, const LayerFields& f, const int32_t* xy, unsigned n);
  void WriteTextElement(const CGDSElement* e, const LayerFields& f, const int32_t* xy);
  // A folded copy of a path or text, moved by off, written or cut by the
  // extraction's clipper.
  void WriteOpenCopy(const CGDSElement* e, const LayerFields& f, LayerStatus* layer, CMClipper* clipper,
                     const RepOffset& off);
  void PutSRef(const CGDSElement* e, const char* name);
  void PutARef(const CGDSElement* e, const char* name);
  void PutTransform(const CGDSElement* e);
  LayerFields Fields(LayerStatus* layer) const;

  // Records.
  void Record(uint8_t type, uint8_t dataType, size_t payload);
  void Short(uint8_t type, int v);
  void Int(uint8_t type, int32_t v);
  void Real(uint8_t type, double v);
  void Text(uint8_t type, const char* text, const char* what);
  void Empty(uint8_t type) { Record(type, 0, 0); }
  void XY(const int32_t* xy, unsigned n, int64_t dx = 0, int64_t dy = 0);
  void Dates(uint8_t type);
  unsigned char* Bytes(size_t n) {
    unsigned char* p = m_out.Reserve(n);
    m_out.Advance(n);
    return p;
  }

  ILayoutOwner* m_doc = nullptr;
  std::unique_ptr<ExtractionRecord> m_extraction;
  bool m_flatten = false;
  COutFile m_out;
  uint64_t m_bytes = 0;
  uint64_t m_polygons = 0, m_paths = 0, m_texts = 0;
  uint64_t m_unresolved = 0;
  uint16_t m_dateWords[12] = {};
  CGDSStructure* m_current = nullptr;  // the structure being written, for messages
  CGDSLib* m_library = nullptr;        // the library whose name LIBNAME wrote
  NearestEdgeAcc* m_edgeAcc = nullptr;
};

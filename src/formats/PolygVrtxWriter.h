// Vertex text export: the boundary polygons of a library as a keyword text
// file, one block per structure and one per boundary with its layer,
// datatype and vertices in user units, optionally with every ring turned
// clockwise or counter-clockwise. Either each structure's own boundaries
// (hierarchical) or each structure with everything it references flattened
// into it. Paths, texts and boxes are never exported; boundaries on hidden
// layers or layers without a display entry are left out.
//
// Numbers are written independently of the locale. The file is written under
// a temporary name and renamed over the target when complete.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "formats/OutFile.h"
#include "layoutdb/Flatten.h"
#include "layoutdb/LayoutTypes.h"

class ILayoutOwner;

enum VertexOrientation : int { kOrientAsIs = 0, kOrientCW = 1, kOrientCCW = 2 };

class CWPolygVrtxWriter : public IFlatVertexWriter {
 public:
  CWPolygVrtxWriter(CGDSLib* library, ILayoutOwner* doc) : m_lib(library), m_doc(doc) {}
  ~CWPolygVrtxWriter() override = default;

  void SetOrientation(int orientation) {
    m_orientation = orientation >= 0 && orientation <= 2 ? orientation : kOrientAsIs;
  }
  void SetTopStructure(CGDSStructure* s) { m_top = s; }
  // Decimals of every coordinate, 0 to 40.
  void SetPrecision(int precision) { m_precision = precision < 0 ? 0 : precision > 40 ? 40 : precision; }
  void SetFlatten(bool on) { m_flatten = on; }

  // Writes the file; nothing without a path, document or library. Throws
  // CGDSError when the file can't be created or written (the target is then
  // left as it was).
  void Write(const char* path);
  uint64_t GetBoundariesWritten() const { return m_written; }

  // The flattening walk's sink: one boundary block from a placed ring.
  void WriteBoundaryPoints(const DPoint* pts, int count, LayerStatus* layer) override;

 private:
  void WriteHierarchical(const std::vector<CGDSStructure*>& list);
  void WriteFlattened(const std::vector<CGDSStructure*>& list);
  void WriteStructureFlat(CGDSStructure* s, std::vector<std::string>& written);
  void WriteElementBoundary(const CGDSElement* e, int32_t dx, int32_t dy, bool withBox);
  // One block from n points in user units (the closing point included).
  void WriteBlock(int layer, int datatype, const DPoint* pts, unsigned n, bool withBox);
  void StructureStart(const CGDSStructure* s);
  void StructureEnd(const CGDSStructure* s);
  void Line(const char* text) { m_out.Put(text, std::strlen(text)); }
  void Number(double v);

  CGDSLib* m_lib;
  ILayoutOwner* m_doc;
  int m_orientation = kOrientAsIs;
  CGDSStructure* m_top = nullptr;
  int m_precision = 4;
  bool m_flatten = false;
  uint64_t m_written = 0;
  COutFile m_out;
  std::vector<DPoint> m_ring;    // scratch: the ring in user units
  std::vector<DPoint> m_listed;  // scratch: the vertices listed
};

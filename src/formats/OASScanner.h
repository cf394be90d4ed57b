// The first pass of an OASIS load, plain or gzip: one pass over the whole
// file that fills the scan database (CGDSScanLib) with the cells, their
// elements counted by kind on each layer/datatype pair and the names they
// place, and tells the document every cell name and every placed name,
// without building any layout. The records are read by the OASIS reader's
// own record handlers in its scan mode, so both passes read the same syntax.
// The scan raises errors under its own texts and titles, and makes none of
// the checks that only building an element needs: modal variables other than
// layer and datatype may be undefined, a repetition of type 0 needs none
// before it, a text's layer and type and a compact trapezoid's type are not
// judged, layer numbers count by their low 16 bits, and a placement without
// a cell of its own names none. CBLOCKs are inflated once, repetitions and
// point lists are read through and dropped.
#pragma once
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "formats/GDSScanLib.h"
#include "formats/OASReader.h"

class ILayoutOwner;

class COASScanner {
 public:
  COASScanner() = default;
  virtual ~COASScanner() = default;
  COASScanner(const COASScanner&) = delete;
  COASScanner& operator=(const COASScanner&) = delete;

  // Null is ignored.
  void SetDocument(ILayoutOwner* doc) {
    if (doc) m_reader.SetDocument(doc);
  }
  // 2 plain OASIS, 4 gzip-compressed OASIS.
  void SetFileKind(FileType kind) { m_reader.SetFileKind(kind); }
  void SetMemoryBudget(uint64_t bytes) { m_reader.SetMemoryBudget(bytes); }

  // Scans the file; nothing for a null path. Throws COASError or CGDSError.
  void ScanFile(const char* path) { m_reader.ScanFile(path); }

  // Appends the structures of every library completed by END (kept while a
  // document is set), in file order.
  void GetTopStructures(std::vector<CGDSScanStructure*>& out) const;
  const std::vector<std::unique_ptr<CGDSScanLib>>& GetLibraries() const { return m_reader.GetScanLibraries(); }
  // The cell names of the CELLNAME records, by reference number: the read
  // that follows judges cells opened by number with them.
  const std::unordered_map<uint64_t, std::string>& GetCellNames() const { return m_reader.GetCellNames(); }

 private:
  COASReader m_reader;
};

// Stage 1 of a GDSII load: a fast pass over the whole file, plain or gzip,
// that builds no layout but fills the scan database (CGDSScanLib) with the
// structures, their element counts by kind and layer/datatype pair, their
// coordinate pairs and the names they reference, and tells the document every
// structure name and every referenced name as the records arrive.
#pragma once
#include <cstdint>
#include <memory>
#include <vector>

#include "formats/GDSRecordLoop.h"
#include "formats/FileType.h"
#include "formats/GDSScanLib.h"

class ILayoutOwner;

class CGDSScanner : public CGDSRecordLoop {
 public:
  CGDSScanner() = default;
  ~CGDSScanner() override = default;

  void SetDocument(ILayoutOwner* doc) {
    if (doc) m_doc = doc;
  }
  // Plain or gzip-compressed GDSII.
  void SetFileKind(FileType kind) { m_fileKind = kind; }

  // Scans the file; nothing for a null path. Throws CGDSError.
  void ScanFile(const char* path);

  // Appends the structures of every library completed by ENDLIB (those are
  // kept while a document is set), in file order.
  void GetTopStructures(std::vector<CGDSScanStructure*>& out) const;
  const std::vector<std::unique_ptr<CGDSScanLib>>& GetLibraries() const { return m_libs; }

 private:
  void ParseRecord(uint8_t type) override;
  void OnEndLib() override;
  void OnUnknownRecord(uint8_t type, uint64_t offset) override;
  void OnStrName(const char* name, size_t length) override;
  const char* SizeRuleMessage(const GdsRecordInfo& info) const override;

  ILayoutOwner* m_doc = nullptr;
  std::unique_ptr<CGDSScanLib> m_lib;  // being filled, until ENDLIB
  std::vector<std::unique_ptr<CGDSScanLib>> m_libs;
  FileType m_fileKind = FileType::kFileUnknown;
};

/*
 * Drives the first pass over a GDSII file. ScanFile checks the file kind and hands the file to the
 * record loop, which calls ParseRecord for each record; each record becomes a builder call on the
 * library that BGNLIB opened. At ENDLIB the library moves into m_libs, but only when a document is
 * set.
 */
#include "formats/GDSScanner.h"

#include "base/LayoutError.h"
#include "layoutdb/LayoutOwner.h"

namespace {

constexpr const char* kScanError = "GDSScanner: File Error";

}  // namespace

void CGDSScanner::ScanFile(const char* path) {
  static const RunTexts kTexts = {
      "Scan File %s (Stage 1)",
      "scanning %.2f%%",
      "scanning %.2f%% unzipped",
      "Canceled scanning!",
      kScanError,
      kScanError,
      "CGDSScanner::ScanFile cannot open file %s!",
      kScanError,
      "CGDSScanner::ScanFile file %s is not zipped!",
      true,
  };
  if (!path) return;
  // Only GDSII kinds are scanned; any other kind throws with its type number.
  if (!IsGdsKind(m_fileKind))
    throw CGDSError::Format(kScanError, "CGDSScanner::ScanFile file %s unknown type %d!", path,
                            FileTypeNumber(m_fileKind));
  RunFile(path, IsGzipKind(m_fileKind), FileSizeOf(path), kTexts);
}

void CGDSScanner::GetTopStructures(std::vector<CGDSScanStructure*>& out) const {
  for (const auto& lib : m_libs) lib->GetTopStructures(out);
}

void CGDSScanner::OnUnknownRecord(uint8_t type, uint64_t) {
  throw CGDSError::Format(Zipped() ? "CGDSScanner: unzipped File Error" : "CGDSScanner: File Error",
                          "CGDSScanner found unsupported record type %d\n", int(type));
}

void CGDSScanner::OnEndLib() {
  // Without a document, the library stays in m_lib, and the next BGNLIB replaces it.
  if (m_lib && m_doc) m_libs.push_back(std::move(m_lib));
}

void CGDSScanner::ParseRecord(uint8_t type) {
  CGDSScanLib* lib = m_lib.get();
  switch (type) {
    case kGdsBgnLib:
      // The BGNLIB payload is read and discarded.
      Values();
      m_lib = std::make_unique<CGDSScanLib>();
      return;
    case kGdsUnits: {
      // Both reals are read even without a library, and reach the document only when both a
      // library and a document exist.
      double user = Real(0), metres = Real(1);
      if (lib && m_doc) {
        m_doc->SetUserUnits(user);
        m_doc->SetMeterUnits(metres);
      }
      return;
    }
    case kGdsBgnStr:
      if (lib) lib->AddStructure(new CGDSScanStructure());
      return;
    case kGdsEndStr:
      if (lib && m_doc) lib->EndStructure(m_doc);
      return;
    case kGdsXY: {
      // Values() / 2 turns coordinate values into pairs, so an XY with 0 or 1 values sets nothing.
      unsigned points = Values() / 2;  // the coordinates are skipped
      if (points && lib) lib->SetNumPoints(points);
      return;
    }
    case kGdsEndEl:
      if (lib) lib->EndElement();
      return;
    case kGdsColRow: {  // refused as the reader refuses it
      int cols = 0, rows = 0;
      if (lib) ColRow(cols, rows);
      return;
    }
    case kGdsSName: {
      const char* name = Text();
      // An empty SNAME is dropped.
      if (*name && lib) lib->AddReference(name, m_doc);
      return;
    }
    default:
      ParseElementRecord(lib, type);  // else HEADER, LIBNAME, WIDTH, COLROW, STRANS, ...: skipped
      return;
  }
}

const char* CGDSScanner::SizeRuleMessage(const GdsRecordInfo& info) const {
  // Entries are compared by address, so only the BOXTYPE and PATHTYPE entries get these messages
  // instead of the table's own.
  if (&info == FindGdsRecord(kGdsBoxType)) return "Incorrect number of boxtypes in GDS file!";
  if (&info == FindGdsRecord(kGdsPathType)) return "Incorrect number of pathtypes in GDS file!";
  return info.message;
}

void CGDSScanner::OnStrName(const char* name, size_t length) {
  if (m_lib) m_lib->SetStrName(name, static_cast<int>(length), m_doc);
}

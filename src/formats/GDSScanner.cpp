#include "formats/GDSScanner.h"

#include <cstring>

#include "base/LayoutError.h"
#include "layoutdb/DocumentServices.h"

namespace {

constexpr const char* kScanError = "GDSScanner: File Error";
// Record types up to this one are known to the scanner; a later one means the
// file is not GDSII (or is damaged).
constexpr uint8_t kLastKnownRecord = 69;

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
  if (m_fileKind != 1 && m_fileKind != 3)
    throw CGDSError::Format(kScanError, "CGDSScanner::ScanFile file %s unknown type %d!", path, m_fileKind);
  m_skipElement = false;
  RunFile(path, m_fileKind == 3, FileSizeOf(path), kTexts);
}

void CGDSScanner::GetTopStructures(std::vector<CGDSScanStructure*>& out) const {
  for (const auto& lib : m_libs) lib->GetTopStructures(out);
}

void CGDSScanner::OnEndLib() {
  if (m_lib && m_doc) m_libs.push_back(std::move(m_lib));
}

void CGDSScanner::ParseRecord(uint8_t type) {
  if (type > kLastKnownRecord)
    throw CGDSError::Format(Zipped() ? "CGDSScanner: unzipped File Error" : "CGDSScanner: File Error",
                            "CGDSScanner found unsupported record type %d\n", type);
  if (m_skipElement) {  // inside a NODE element: everything up to its ENDEL
    if (type == kGdsEndEl) m_skipElement = false;
    return;
  }
  CGDSScanLib* lib = m_lib.get();
  switch (type) {
    case kGdsBgnLib:
      if (m_payloadLen != 24) throw CGDSError("Incorrect size of BGNLIB record!", "GDSError", 0);
      m_lib = std::make_unique<CGDSScanLib>();
      return;
    case kGdsUnits: {
      CheckCount(8, 2, "Unexpected number of units while reading GDS file!");
      ReadPayload();
      if (lib && m_doc) {
        m_doc->SetUserUnits(PayloadReal(0));
        m_doc->SetMeterUnits(PayloadReal(1));
      }
      return;
    }
    case kGdsBgnStr:
      if (m_payloadLen != 24) throw CGDSError("Incorrect size of BGNSTR record!", "GDSError", 0);
      if (lib) lib->AddStructure(new CGDSScanStructure());
      return;
    case kGdsStrName:
      OnStrName();
      return;
    case kGdsEndStr:
      if (lib && m_doc) lib->EndStructure(m_doc);
      return;
    case kGdsNode:
      // Connectivity only: the element is passed over up to its ENDEL, as
      // the reader does, and counted nowhere.
      m_skipElement = true;
      return;
    case kGdsBoxType:
      CheckCount(2, 1, "Incorrect number of boxtypes in GDS file!");
      ReadPayload();
      if (lib) lib->SetDataType(Payload16(0));
      return;
    case kGdsPathType:
      CheckCount(2, 1, "Incorrect number of pathtypes in GDS file!");
      ReadPayload();
      if (lib) lib->SetPathType(Payload16(0));
      return;
    case kGdsXY:
      if ((m_payloadLen / 4u) % 2u) throw CGDSError("Uneven number of coord pairs!", "GDSError", 0);
      if (m_payloadLen >= 8 && lib) lib->SetNumPoints(m_payloadLen / 8u);
      return;  // the coordinates are skipped
    case kGdsEndEl:
      if (lib) lib->EndElement();
      return;
    case kGdsSName: {
      const char* name = PayloadString();
      if (*name && lib) lib->AddReference(name, m_doc);
      return;
    }
    default:
      ParseElementRecord(lib, type);  // else HEADER, LIBNAME, WIDTH, COLROW, STRANS, ...: skipped
      return;
  }
}

void CGDSScanner::OnStrName() {
  const char* name = PayloadString();
  int length = static_cast<int>(std::strlen(name));
  if (length == 0) {
    name = "EMPTYSTRNAME";
    length = 12;
  }
  if (m_lib) m_lib->SetStrName(name, length, m_doc);
}

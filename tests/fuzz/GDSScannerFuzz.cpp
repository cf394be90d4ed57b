// libFuzzer target: the GDSII scanner (first pass), plain or gzip.
#include "FuzzSupport.h"
#include "base/LayoutError.h"
#include "formats/GDSScanner.h"

// Writes the input to this process's file and scans it, choosing gzip from the first two bytes,
// then asks for the top structures; layout errors raised by malformed input are caught and
// ignored.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz::InputFile(data, size);
  CUnitsDocument doc;
  CGDSScanner scanner;
  scanner.SetDocument(&doc);
  scanner.SetFileKind(fuzz::Gzipped(data, size) ? FileType::kFileGDSIIGzip : FileType::kFileGDSII);
  try {
    scanner.ScanFile(path);
    std::vector<CGDSScanStructure*> tops;
    scanner.GetTopStructures(tops);
  } catch (const CLayoutErrorBase&) {
  }
  return 0;
}

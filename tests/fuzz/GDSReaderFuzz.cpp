// libFuzzer target: the GDSII reader, plain or gzip, and the passes after it.
#include "FuzzSupport.h"
#include "base/LayoutError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz::InputFile(data, size);
  CUnitsDocument doc;
  CGDSReader reader;
  reader.SetDocument(&doc);
  reader.SetFileKind(fuzz::Gzipped(data, size) ? FileType::kFileGDSIIGzip : FileType::kFileGDSII);
  try {
    reader.ReadFile(path);
    for (CGDSLib* lib : reader.GetLibraries())
      if (lib) fuzz::RunDocumentPasses(*lib, doc);
  } catch (const CLayoutErrorBase&) {
  }
  return 0;
}

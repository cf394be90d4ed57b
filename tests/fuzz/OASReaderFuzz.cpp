// libFuzzer target: the OASIS reader, plain or gzip, and the passes after it.
#include "FuzzSupport.h"
#include "base/LayoutError.h"
#include "formats/OASReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const char* path = fuzz::InputFile(data, size);
  CUnitsDocument doc;
  COASReader reader;
  reader.SetDocument(&doc);
  reader.SetFileKind(fuzz::Gzipped(data, size) ? FileType::kFileOASISGzip : FileType::kFileOASIS);
  try {
    reader.ReadFile(path);
    for (CGDSLib* lib : reader.GetLibs())
      if (lib) fuzz::RunDocumentPasses(*lib, doc);
  } catch (const CLayoutErrorBase&) {
  }
  return 0;
}

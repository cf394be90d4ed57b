// libFuzzer target: the 3D layers CSV reader over a map of a few entries.
#include <sstream>

#include "CsvFuzz.h"
#include "view3d/core/Layers3DCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::ReadCsv(data, size, [](std::istream& in, LayerStatusMap& layers, const CsvMessageSink& report) {
    return Read3DLayersCsv(in, "fuzz3d.csv", layers, report);
  });
}

// libFuzzer target: the layers CSV reader over a map of a few entries.
#include <sstream>

#include "CsvFuzz.h"
#include "layers/core/LayersCsv.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  return fuzz::ReadCsv(data, size, [](std::istream& in, LayerStatusMap& layers, const CsvMessageSink& report) {
    return ReadLayersCsv(in, "fuzz.csv", layers, report);
  });
}

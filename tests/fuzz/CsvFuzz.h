// The CSV fuzz targets' common part: a map of a few entries (two of them
// under coinciding layer keys) read into from the fuzz input, then written
// back out.
#pragma once
#include <cstdint>
#include <sstream>
#include <string>

#include "layers/core/LayersCsv.h"

namespace fuzz {

template <class Read>
int ReadCsv(const uint8_t* data, size_t size, Read read) {
  LayerStatusMap layers;
  const int16_t pairs[][2] = {{0, 0}, {1, 0}, {0, 257}, {5, 7}, {255, 255}, {32767, 32767}};
  for (const auto& p : pairs) layers[LayerMapKey(p[0], p[1])] = CreateDefaultLayerStatus(p[0], p[1]);
  std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
  size_t messages = 0;
  read(in, layers, [&messages](const std::string& m) { messages += m.size(); });
  std::ostringstream out;
  WriteLayersCsv(out, layers);
  FreeLayerStatusMap(layers);
  return 0;
}

}  // namespace fuzz

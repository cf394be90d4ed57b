/*
 * Gives layer entries stacked z-levels and measures the z extent the camera fits.
 */
#include "view3d/core/LayerStack3D.h"

#include <cmath>

float StackLayers(const std::vector<LayerStatus*>& rows) {
  float sum = 0;
  for (LayerStatus* s : rows) {
    if (!s) continue;
    s->zLevel = sum;
    // A non-finite height leaves the sum as it is, so the layers after it stack as if it were 0.
    if (std::isfinite(s->height)) sum += s->height;
  }
  return sum;
}

float LayersZExtent(const std::vector<LayerStatus*>& rows, float commonHeight) {
  float extent = 0;
  for (const LayerStatus* s : rows) {
    if (!s) continue;
    // Z-order is stored unsigned; a negative one read from a file wraps.
    const float x = commonHeight * static_cast<float>(static_cast<int32_t>(s->zOrder)) + s->height;
    // Non-finite values are passed over; no entries, or only negative values, give 0.
    if (std::isfinite(x) && x > extent) extent = x;
  }
  return extent;
}

// The stacking of layers in the 3D view: each layer starts where the layers
// before it in the list end, whatever their visibility or Z-order value, and
// the z extent the camera fits is the highest top of a layer placed at
// (common height x Z-order).
#pragma once
#include <vector>

#include "layers/core/LayerStatus.h"

// Sets the z-level of every entry (nulls skipped) to the sum of the heights
// of the entries before it; returns the height of the whole stack.
float StackLayers(const std::vector<LayerStatus*>& rows);
// The largest (commonHeight x Z-order + height) over the entries, at least 0.
float LayersZExtent(const std::vector<LayerStatus*>& rows, float commonHeight);

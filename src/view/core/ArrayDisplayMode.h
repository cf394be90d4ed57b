// How elements placed through array references are shown, by the 2D canvas
// and by the 3D view that follows it. The values are those the array-mode
// menu items and tools have always stood for (fill, edges, outline).
#pragma once
#include <cstdint>

enum class ArrayDisplayMode : int32_t {
  kArrayFill = 0,     // every instance in full
  kArrayEdges = 1,    // only the instances on the border of their array
  kArrayOutline = 2,  // one crossed box over the extent of all instances
};

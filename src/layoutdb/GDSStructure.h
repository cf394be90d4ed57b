// One structure (cell) of a library, also used as the hierarchy node that
// stands for one resolved reference. A plain record from the private heap.
#pragma once
#include <cstdint>

#include "layoutdb/LayoutTypes.h"

class CGDSStructure {
 public:
  CGDSLib* lib;  // owning library, not owned
};

// Records the document keeps per top structure.
#pragma once
#include <cfloat>

class CGDSStructure;

// A value the document has not been given yet: FLT_MAX held as a double.
constexpr double kDocUnset = static_cast<double>(FLT_MAX);

// One entry of the document's top list; the library owns the structure.
struct TopStructureEntry {
  CGDSStructure* structure = nullptr;
};

// The box of the shapes registered for one top structure, user units. Empty
// while x1 > x2; grown only by box union.
struct DataRange {
  double x1 = kDocUnset;
  double y1 = kDocUnset;
  double x2 = -kDocUnset;
  double y2 = -kDocUnset;

  bool IsEmpty() const { return x1 > x2; }
  // x1 and y1 take the smaller, x2 and y2 the larger values.
  void Unite(double bx1, double by1, double bx2, double by2) {
    if (bx1 < x1) x1 = bx1;
    if (by1 < y1) y1 = by1;
    if (bx2 > x2) x2 = bx2;
    if (by2 > y2) y2 = by2;
  }
};

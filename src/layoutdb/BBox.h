// Boxes of four doubles in user units (low corner first) and their tests.
#pragma once
#include <cstdint>

#include "layoutdb/LayoutTypes.h"

struct DBox {
  double x1, y1, x2, y2;
};

// A box that acts as empty for BoxUnion.
constexpr DBox kEmptyBox = {3.4028234663852886e38, 3.4028234663852886e38, -3.4028234663852886e38,
                            -3.4028234663852886e38};

// Boxes that only touch overlap.
bool BoxOverlaps(const DBox& a, const DBox& b);
// b lies in a, borders included.
bool BoxContains(const DBox& a, const DBox& b);
// Both corners of box lie in the rectangle lo..hi, borders included.
bool BoxInsideRect(const DPoint& lo, const DPoint& hi, const DBox& box);
// Adds d to both x (y) coordinates; returns the new x1 (y1).
double BoxShiftX(DBox& box, double d);
double BoxShiftY(DBox& box, double d);
// The box of n points; nothing when out is null or n <= 0.
void CalcPointsBBox(const DPoint* pts, int n, DBox* out);
// Widens box to include other, coordinate by coordinate.
void BoxUnion(DBox& box, const DBox& other);

// A box that can carry its owner's layer entry and hierarchy node.
class CBBox : public DBox {
 public:
  CBBox() : DBox{0, 0, 0, 0} {}
  CBBox(const CBBox& other) : DBox{0, 0, 0, 0} { Assign(other); }
  // Copies the coordinates, and layer and node only where the source's are
  // set; tag is not copied.
  void Assign(const CBBox& source);
  CBBox& operator=(const CBBox& source) {
    if (this != &source) Assign(source);
    return *this;
  }

  LayerStatus* layer = nullptr;  // not owned
  CGDSStructure* node = nullptr;
  int32_t tag = 0;
};

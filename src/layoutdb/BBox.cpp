/*
 * Box tests and updates on DBox, whose low corner is x1/y1, and the copy rule of CBBox, which both
 * its copy constructor and its assignment apply through Assign.
 */
#include "layoutdb/BBox.h"

#include <algorithm>

bool BoxOverlaps(const DBox& a, const DBox& b) {
  // Per axis, the overlap length min(high) - max(low) must be at least zero, so shared borders
  // count: x 0..2 and x 2..5 give min(2,5) - max(0,2) = 0.
  return std::min(a.x2, b.x2) - std::max(a.x1, b.x1) >= 0 && std::min(a.y2, b.y2) - std::max(a.y1, b.y1) >= 0;
}

bool BoxContains(const DBox& a, const DBox& b) {
  return b.x1 >= a.x1 && a.x2 >= b.x2 && b.y1 >= a.y1 && a.y2 >= b.y2;
}

bool BoxInsideRect(const DPoint& lo, const DPoint& hi, const DBox& box) {
  auto inside = [&](double x, double y) { return x >= lo.x && x <= hi.x && y >= lo.y && y <= hi.y; };
  return inside(box.x1, box.y1) && inside(box.x2, box.y2);
}

double BoxShiftX(DBox& box, double d) {
  box.x1 += d;
  box.x2 += d;
  return box.x1;
}

double BoxShiftY(DBox& box, double d) {
  box.y1 += d;
  box.y2 += d;
  return box.y1;
}

void CalcPointsBBox(const DPoint* pts, int n, DBox* out) {
  if (!out || !pts || n <= 0) return;
  // Seeding with the first point makes a single point give a zero-size box.
  DBox b{pts[0].x, pts[0].y, pts[0].x, pts[0].y};
  for (int i = 1; i < n; ++i) {
    b.x1 = std::min(b.x1, pts[i].x);
    b.y1 = std::min(b.y1, pts[i].y);
    b.x2 = std::max(b.x2, pts[i].x);
    b.y2 = std::max(b.y2, pts[i].y);
  }
  *out = b;
}

void BoxUnion(DBox& box, const DBox& other) {
  box.x1 = std::min(box.x1, other.x1);
  box.y1 = std::min(box.y1, other.y1);
  box.x2 = std::max(box.x2, other.x2);
  box.y2 = std::max(box.y2, other.y2);
}

void CBBox::Assign(const CBBox& source) {
  x1 = source.x1;
  y1 = source.y1;
  x2 = source.x2;
  y2 = source.y2;
  if (source.layer) layer = source.layer;
  if (source.node) node = source.node;
}

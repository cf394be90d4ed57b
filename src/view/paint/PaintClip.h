// Clipping in floating point, so that coordinates far outside the picture (an
// extreme zoom) become integers without overflow and without moving the part
// of a line that crosses the picture.
#pragma once
#include <cstdint>
#include <vector>

#include "view/paint/PaintTypes.h"

struct PaintRectF {
  double x1 = 0, y1 = 0, x2 = 0, y2 = 0;
};

// Coordinates within +-kPaintSafeCoord convert to integers directly; points
// beyond are first clipped to the picture grown by kPaintGuard on every side,
// far enough that the cut edges and their pens stay out of sight.
constexpr double kPaintSafeCoord = 1073741824.0;  // 2^30
constexpr double kPaintGuard = 16777216.0;        // 2^24

// Truncation toward zero, saturated to the int32 range; NaN gives 0.
int32_t TruncToInt32(double v);

inline bool PaintInSafeRange(const PaintPointF& p) {
  return p.x >= -kPaintSafeCoord && p.x <= kPaintSafeCoord && p.y >= -kPaintSafeCoord && p.y <= kPaintSafeCoord;
}

// The guard rectangle of a picture of the given size.
PaintRectF PaintGuardRect(int width, int height);

// Clips the segment a-b to the rectangle (Liang-Barsky); false when nothing
// of it is inside. Non-finite points are never inside.
bool ClipSegmentF(PaintPointF& a, PaintPointF& b, const PaintRectF& r);

// Clips a closed polygon to the rectangle (Sutherland-Hodgman). The result's
// even-odd fill inside the rectangle is the same as the input's; it may hold
// zero-width edges along the rectangle.
void ClipPolygonF(const PaintPointF* in, int count, const PaintRectF& r, std::vector<PaintPointF>& out);

// Placing points and boxes through a reference (user units).
#pragma once
#include "layoutdb/BBox.h"
#include "layoutdb/GDSElement.h"

// Magnification, reflection about the x axis, rotation, then the origin.
void PlacePoint(const RefPlacement& p, const DPoint& in, DPoint* out);
// The placed point and the three further corners of the array's extent.
void PlacePointAref(const RefPlacement& p, const DPoint& in, DPoint out[4]);
// The box the referenced structure covers when placed by ref; a reference
// element of another kind logs and leaves out unchanged.
void TfBBox(const CGDSElement* ref, const DBox& in, DBox* out);

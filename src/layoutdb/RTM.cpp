/*
 * Builds a reference's placement transform from an SREF or AREF element: SetMatrix makes the
 * rotation, reflection and magnification matrix, each setter then adds the offset (the first point
 * times the library's userUnits), and SetFromARef also records the array lattice in a block the
 * transform owns. Apply maps points through matrix then offset, and copying gives each transform
 * its own block.
 */
#include "layoutdb/RTM.h"

#include <cmath>

#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"

namespace {
constexpr double kDegToRad = 0.017453292519943295;
}

CRTM& CRTM::operator=(const CRTM& other) {
  if (this != &other) CopyFrom(other);
  return *this;
}

CRTM::~CRTM() { FreeAref(); }

void CRTM::FreeAref() {
  delete aref;
  aref = nullptr;
}

// The y axis is flipped first when reflected, then the point is turned and scaled: angle 90, mag 2
// maps (1, 0) to (0, 2).
void CRTM::SetMatrix(const CGDSElement* e) {
  double angle = e->GetAngle(), mag = e->GetMag();
  double r = e->IsReflected() ? -1.0 : 1.0;
  // Quarter turns are exact; any other angle (360 included) is computed.
  double c, s;
  if (angle == 0) {
    c = 1, s = 0;
  } else if (angle == 180) {
    c = -1, s = 0;
  } else if (angle == 90) {
    c = 0, s = 1;
  } else if (angle == 270) {
    c = 0, s = -1;
  } else {
    c = std::cos(angle * kDegToRad);
    s = std::sin(angle * kDegToRad);
  }
  m11 = c * mag;
  m12 = s * mag;
  m21 = -((s * r) * mag);
  m22 = (c * r) * mag;
}

void CRTM::SetFromSRef(const CGDSElement* e) {
  CGDSLib* lib = e ? e->GetLib() : nullptr;
  if (!lib) return;
  SetMatrix(e);
  int x = 0, y = 0;  // an SREF without a point sits at the origin
  e->GetFirstXY(&x, &y);
  dx = x * lib->userUnits;
  dy = y * lib->userUnits;
}

void CRTM::SetFromARef(const CGDSElement* e) {
  CGDSLib* lib = e ? e->GetLib() : nullptr;
  if (!lib) return;
  SetMatrix(e);
  // With other than three points only the matrix is set; the offset and any block keep their
  // earlier values.
  if (e->GetNumPoints() != 3) return;
  const int32_t* p = e->UnpackXY();
  if (!p) return;
  double u = lib->userUnits;
  dx = p[0] * u;
  dy = p[1] * u;
  // Steps stay in database units, unscaled by u: origin (0, 0), column corner (1000, 0) and 4
  // columns give csx 250.
  int32_t cols = e->GetCols(), rows = e->GetRows();
  // Counts of 1 (and of 0 or less, which place nothing) have no step.
  double csx = 0, csy = 0, rsx = 0, rsy = 0;
  if (cols > 1) {
    csx = (double(p[2]) - p[0]) / cols;
    csy = (double(p[3]) - p[1]) / cols;
  }
  if (rows > 1) {
    rsx = (double(p[4]) - p[0]) / rows;
    rsy = (double(p[5]) - p[1]) / rows;
  }
  if (!aref) aref = new ArefBlock{cols, rows, rsx, rsy, csx, csy};
}

void CRTM::Apply(DPoint* pts, int n) const {
  if (!pts) return;
  for (int i = 0; i < n; ++i) {
    double x = pts[i].x, y = pts[i].y;
    pts[i].x = (m11 * x + m21 * y) + dx;
    pts[i].y = (m12 * x + m22 * y) + dy;
  }
}

void CRTM::ApplyToBox(double& x1, double& y1, double& x2, double& y2) const {
  DPoint p[2] = {{x1, y1}, {x2, y2}};
  Apply(p, 2);
  x1 = p[0].x;
  y1 = p[0].y;
  x2 = p[1].x;
  y2 = p[1].y;
}

void CRTM::CopyFrom(const CRTM& source) {
  if (this == &source) return;
  m11 = source.m11;
  m12 = source.m12;
  m21 = source.m21;
  m22 = source.m22;
  dx = source.dx;
  dy = source.dy;
  // The self-check above matters here: freeing first would destroy the source's own block.
  FreeAref();
  if (source.aref) aref = new ArefBlock(*source.aref);
}

void DeleteCRTMs(std::vector<CRTM*>& stack) {
  for (CRTM* t : stack) delete t;
  stack.clear();
}

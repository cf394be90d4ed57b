// The placement of one structure reference: an affine map from the referenced
// structure's coordinates into the holder's (user units), plus the lattice of
// an array reference. Walks keep one per reference level in a transform
// stack, index 0 outermost; points pass through every level in turn,
// innermost first.
#pragma once
#include <cstdint>
#include <vector>

#include "layoutdb/LayoutTypes.h"

// Lattice of an array reference; steps in database units.
struct ArefBlock {
  int32_t cols;
  int32_t rows;
  double rowStepX, rowStepY;
  double colStepX, colStepY;
};

class CRTM {
 public:
  CRTM() = default;
  CRTM(const CRTM& other) { CopyFrom(other); }
  CRTM& operator=(const CRTM& other);
  virtual ~CRTM();

  // x' = (m11 x + m21 y) + dx, y' = (m12 x + m22 y) + dy.
  double m11 = 1.0, m12 = 0.0, m21 = 0.0, m22 = 1.0;
  double dx = 0.0, dy = 0.0;  // user units
  ArefBlock* aref = nullptr;  // owned

  void SetFromSRef(const CGDSElement* e);
  void SetFromARef(const CGDSElement* e);
  void Apply(DPoint* pts, int n) const;
  // Maps (x1, y1) and (x2, y2); the corners are not reordered.
  void ApplyToBox(double& x1, double& y1, double& x2, double& y2) const;
  // Copies the map and gives this transform its own copy of the block (or
  // none); a block this transform held is released first.
  void CopyFrom(const CRTM& source);
  void FreeAref();

 private:
  void SetMatrix(const CGDSElement* e);
};

// Destroys every transform of the stack and empties it.
void DeleteCRTMs(std::vector<CRTM*>& stack);

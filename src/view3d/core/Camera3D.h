// The camera of the 3D view as plain arithmetic: the perspective fitted to
// the data range of the structure shown and to the stacked height of its
// layers, the model transform (rotation about y then x, zoom of x and y, a
// separate scale of z, rotation about the data-range centre or the origin),
// the key commands and the zoom and pan drags. The GL canvas loads the
// matrices this class computes, so what it shows can be checked without GL.
#pragma once
#include <array>
#include <cstdint>

// A 4 x 4 matrix in GL's column-major order: element (row r, column c) is
// m[c * 4 + r].
using Mat4 = std::array<double, 16>;

Mat4 MatIdentity();
Mat4 MatMultiply(const Mat4& a, const Mat4& b);  // a * b
Mat4 MatTranslate(double x, double y, double z);
Mat4 MatScale(double x, double y, double z);
// Rotation by degrees about the axis (x, y, z), as glRotate.
Mat4 MatRotate(double degrees, double x, double y, double z);
// The perspective of gluPerspective.
Mat4 MatPerspective(double fovyDegrees, double aspect, double zNear, double zFar);

// Key codes the camera understands besides printable characters (the
// toolkit's codes of the arrow keys).
enum Camera3DKey : int32_t {
  kKey3DLeft = 314,
  kKey3DUp = 315,
  kKey3DRight = 316,
  kKey3DDown = 317,
};

// What a key did.
enum class Camera3DKeyEffect {
  None,      // not a camera key: pass it on
  Repaint,   // the picture changes
  Lighting,  // the lighting switch flipped
  Shading,   // the shading model flipped
};

class C3DCamera {
 public:
  // Model transform.
  float rotX = 0, rotY = 0;  // degrees; rotation about y is applied first
  float zoom = 1;
  float heightScale = 1;
  float centreX = 0, centreY = 0;  // user units
  bool rotateAboutOrigin = false;
  // Display switches the keys flip.
  bool lighting = true;
  bool smoothShading = false;

  // The dialog's z extent; enters the depth range at the set-up.
  float zExtent = 0;
  // Set up by InitProjection.
  float fovy = 90;
  float zNear = 0.001f;
  float farBase = 4;
  int32_t setupWidth = 1, setupHeight = 1;
  // The GL viewport (x, y, width, height); a pan shifts it.
  std::array<int32_t, 4> viewport{0, 0, 1, 1};

  // Fits the perspective to the box (x1, y1, x2, y2) in user units (null: the
  // 2 x 2 box at the origin) for a client area of width x height pixels. The
  // near plane is strictly positive, also for a z extent of 0, so that the
  // depth test keeps working.
  void InitProjection(const double* range, int32_t width, int32_t height);
  // The far clipping distance.
  float FarPlane() const { return 2 * farBase - zNear; }
  // The viewport for a new client size.
  void Resize(int32_t width, int32_t height);
  // Projection for the client size: the set-up field of view and the
  // client's own aspect, so the layout is never stretched.
  Mat4 Projection(int32_t width, int32_t height) const;
  // Eye position (0, 0, 0.9 far base) and the model transform.
  Mat4 ModelView() const;

  // One key command (character or arrow code) for a client area of
  // width x height pixels.
  Camera3DKeyEffect ApplyKey(int32_t key, int32_t width, int32_t height);
  // A finished zoom-in drag from (sx, sy) to (cx, cy) in window pixels; a
  // click (start = end) zooms on a rectangle of half the client size.
  void ZoomToRect(int32_t sx, int32_t sy, int32_t cx, int32_t cy, int32_t width, int32_t height);
  // A finished pan drag: the viewport follows the mouse (window y down, GL y up).
  void Pan(int32_t sx, int32_t sy, int32_t cx, int32_t cy);

  // Window position (x right, y down, pixels) of a model point for a client
  // area of width x height; false when it lies behind the eye.
  bool Project(double x, double y, double z, int32_t width, int32_t height, double* wx, double* wy,
               double* depth = nullptr) const;
};

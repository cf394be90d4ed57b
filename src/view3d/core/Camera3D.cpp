/*
 * Computes the 3D view's matrices in GL's column-major layout and keeps the camera state they are
 * built from. InitProjection has to run first: it fixes the data-range centre, near plane, far
 * base and field of view from the range, the client size and zExtent. Projection and ModelView
 * then combine that state with the rotation, zoom and height scale that ApplyKey, ZoomToRect and
 * Pan change. Project multiplies both matrices to map a model point to window pixels, so the
 * picture can be checked without GL.
 */
#include "view3d/core/Camera3D.h"

#include <algorithm>
#include <cmath>

namespace {
constexpr double kPi = 3.14159265358979323846;

// Aspect of a client area; a collapsed window counts as square.
double Aspect(int32_t w, int32_t h) { return w > 0 && h > 0 ? double(w) / double(h) : 1.0; }
}  // namespace

Mat4 MatIdentity() { return {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; }

// Column c of the product is a times column c of b: entry (row, c) sums a(row, k) * b(k, c), each
// read through the column-major index c * 4 + row.
Mat4 MatMultiply(const Mat4& a, const Mat4& b) {
  Mat4 r{};
  for (int c = 0; c < 4; ++c)
    for (int row = 0; row < 4; ++row) {
      double s = 0;
      for (int k = 0; k < 4; ++k) s += a[k * 4 + row] * b[c * 4 + k];
      r[c * 4 + row] = s;
    }
  return r;
}

Mat4 MatTranslate(double x, double y, double z) {
  Mat4 m = MatIdentity();
  // The translation sits in the fourth column, elements 12 to 14.
  m[12] = x, m[13] = y, m[14] = z;
  return m;
}

Mat4 MatScale(double x, double y, double z) {
  Mat4 m = MatIdentity();
  m[0] = x, m[5] = y, m[10] = z;
  return m;
}

Mat4 MatRotate(double degrees, double x, double y, double z) {
  const double len = std::sqrt(x * x + y * y + z * z);
  // A zero-length or NaN axis fails this test and gives no rotation instead of a division by zero.
  if (!(len > 0)) return MatIdentity();
  x /= len, y /= len, z /= len;
  const double a = degrees * kPi / 180.0, c = std::cos(a), s = std::sin(a), t = 1 - c;
  return {t * x * x + c,     t * x * y + s * z, t * x * z - s * y, 0,  //
          t * x * y - s * z, t * y * y + c,     t * y * z + s * x, 0,  //
          t * x * z + s * y, t * y * z - s * x, t * z * z + c,     0,  //
          0,                 0,                 0,                 1};
}

Mat4 MatPerspective(double fovyDegrees, double aspect, double zNear, double zFar) {
  // f is the cotangent of half the vertical field of view, since half of fovy in radians is fovy *
  // pi / 360; for 90 degrees f is 1.
  const double f = 1.0 / std::tan(fovyDegrees * kPi / 360.0);
  Mat4 m{};
  m[0] = f / aspect;
  m[5] = f;
  m[10] = (zFar + zNear) / (zNear - zFar);
  // The -1 copies -z into w, so the later division by w gives the perspective.
  m[11] = -1;
  m[14] = 2 * zFar * zNear / (zNear - zFar);
  return m;
}

void C3DCamera::InitProjection(const double* range, int32_t width, int32_t height) {
  float w = 2, h = 2;
  if (range && std::isfinite(range[0]) && std::isfinite(range[1]) && std::isfinite(range[2]) &&
      std::isfinite(range[3])) {
    // The sizes are absolute, and the centre is the first corner plus half of each size.
    w = static_cast<float>(std::fabs(range[2] - range[0]));
    h = static_cast<float>(std::fabs(range[3] - range[1]));
    centreX = static_cast<float>(range[0] + 0.5 * w);
    centreY = static_cast<float>(range[1] + 0.5 * h);
  } else {
    centreX = centreY = 1;
  }
  // Sizes are clamped to 1 so that a collapsed client still has a viewport.
  setupWidth = std::max(width, 1);
  setupHeight = std::max(height, 1);
  viewport = {0, 0, setupWidth, setupHeight};
  // A negative or non-finite z extent counts as 0.
  const float z = std::isfinite(zExtent) && zExtent > 0 ? zExtent : 0.0f;
  float m = std::max({w, h, z});
  // A layout of no extent at all (a single point) still gets a camera.
  if (!(m > 0) || !std::isfinite(m)) m = 2;
  const float minNear = 0.001f * m;
  // The near plane is a thousandth of the largest extent, or the z extent if that is smaller: with
  // m = 10 and z = 0.005 it is 0.005.
  zNear = z > 0 ? std::min(minNear, z) : minNear;
  // The eye sits at 0.9 farBase (see ModelView), and the far plane lies at 2 farBase - zNear.
  farBase = 2 * m;
  // Twice the angle whose tangent is the larger side over the distance halfway between near plane
  // and far base: with w = h = m = 10, zNear = 0.01 and farBase = 20 this is 2 * atan2(10,
  // 10.005), about 90 degrees.
  fovy = static_cast<float>(2 * std::atan2(double(std::max(w, h) > 0 ? std::max(w, h) : m),
                                           (farBase - zNear) * 0.5 + zNear) *
                            180.0 / kPi);
}

// The viewport origin goes back to 0, so any pan is undone.
void C3DCamera::Resize(int32_t width, int32_t height) { viewport = {0, 0, std::max(width, 1), std::max(height, 1)}; }

Mat4 C3DCamera::Projection(int32_t width, int32_t height) const {
  return MatPerspective(fovy, Aspect(width, height), zNear, FarPlane());
}

Mat4 C3DCamera::ModelView() const {
  // Followed from the point's side: scale x and y by zoom and z by heightScale, rotate about x and
  // then y, shift the zoomed centre to the origin before or after the rotations, and finally move
  // 0.9 farBase away along -z.
  Mat4 m = MatTranslate(0, 0, -0.9 * double(farBase));
  const Mat4 shift = MatTranslate(-double(zoom) * centreX, -double(zoom) * centreY, 0);
  // With rotateAboutOrigin the shift comes after the rotations on the point's path, so the picture
  // turns about the model origin; otherwise it comes before them and the picture turns about the
  // centre.
  if (rotateAboutOrigin) m = MatMultiply(m, shift);
  m = MatMultiply(m, MatRotate(rotY, 0, 1, 0));
  m = MatMultiply(m, MatRotate(rotX, 1, 0, 0));
  if (!rotateAboutOrigin) m = MatMultiply(m, shift);
  return MatMultiply(m, MatScale(zoom, zoom, heightScale));
}

Camera3DKeyEffect C3DCamera::ApplyKey(int32_t key, int32_t width, int32_t height) {
  switch (key) {
    case 'L':
    // The lighting and shading keys return their own effects so the canvas can change GL state;
    // they never reach the Repaint return.
    case 'l': lighting = !lighting; return Camera3DKeyEffect::Lighting;
    case 'S':
    case 's': smoothShading = !smoothShading; return Camera3DKeyEffect::Shading;
    // Z multiplies the zoom by 1.2 and z by 0.8, so Z followed by z leaves 0.96 of the zoom rather
    // than the old value.
    case 'Z': zoom *= 1.2f; break;
    case 'z': zoom *= 0.8f; break;
    case 'V': heightScale *= 1.2f; break;
    case 'v': heightScale *= 0.8f; break;
    // r clears the rotation and then does everything f does: zoom and height scale back to 1, and
    // the pan undone by Resize.
    case 'r':
      rotX = rotY = 0;
      [[fallthrough]];
    case 'f':
      zoom = heightScale = 1;
      Resize(width, height);
      break;
    // d changes nothing but still asks for a repaint.
    case 'd': break;
    // Each arrow turns by 15 degrees, with the sum taken in double.
    case kKey3DLeft: rotY = static_cast<float>(double(rotY) - 15.0); break;
    case kKey3DRight: rotY = static_cast<float>(double(rotY) + 15.0); break;
    case kKey3DUp: rotX = static_cast<float>(double(rotX) + 15.0); break;
    case kKey3DDown: rotX = static_cast<float>(double(rotX) - 15.0); break;
    // Any other key returns None so the caller can pass it on.
    default: return Camera3DKeyEffect::None;
  }
  return Camera3DKeyEffect::Repaint;
}

void C3DCamera::ZoomToRect(int32_t sx, int32_t sy, int32_t cx, int32_t cy, int32_t width, int32_t height) {
  // A click is widened to a quarter of the client size on each side, clamped at 0 on the start
  // side only: at (100, 100) in a 400 x 400 client this gives (0, 0) to (200, 200).
  if (sx == cx && sy == cy) {
    sx = std::max(cx - width / 4, 0);
    sy = std::max(cy - height / 4, 0);
    cx += width / 4;
    cy += height / 4;
  }
  // The +1 counts pixels inclusively. The factor is how often the rectangle fits along its tighter
  // side, and 0.8 of it is kept as a margin: a 100 x 50 drag in 400 x 400 gives rw = 101, rh = 51,
  // factor 3.96, and the zoom grows by about 3.17.
  const double rw = std::fabs(double(cx) - sx) + 1, rh = std::fabs(double(cy) - sy) + 1;
  const float factor = static_cast<float>(std::min(width / rw, height / rh));
  zoom = static_cast<float>(zoom * (0.8 * factor));
  // Resizing after the zoom also undoes any pan.
  Resize(width, height);
}

void C3DCamera::Pan(int32_t sx, int32_t sy, int32_t cx, int32_t cy) {
  // Window y grows downwards and GL y upwards, so the vertical shift is negated.
  viewport[0] += cx - sx;
  viewport[1] += sy - cy;
}

bool C3DCamera::Project(double x, double y, double z, int32_t width, int32_t height, double* wx, double* wy,
                        double* depth) const {
  // The clip coordinates are Projection * ModelView * (x, y, z, 1), read column-major as GL does.
  const Mat4 m = MatMultiply(Projection(width, height), ModelView());
  const double in[4] = {x, y, z, 1};
  double out[4] = {0, 0, 0, 0};
  for (int r = 0; r < 4; ++r)
    for (int k = 0; k < 4; ++k) out[r] += m[k * 4 + r] * in[k];
  // A w of zero or less means the point is at or behind the eye, and nothing is written then.
  if (!(out[3] > 0)) return false;
  const double nx = out[0] / out[3], ny = out[1] / out[3];
  *wx = viewport[0] + (nx + 1) * 0.5 * viewport[2];
  // GL's window y grows upwards from the bottom of the client area.
  const double glY = viewport[1] + (ny + 1) * 0.5 * viewport[3];
  *wy = height - glY;
  // Normalized z is mapped from -1..1 to 0..1, GL's default depth range.
  if (depth) *depth = (out[2] / out[3] + 1) * 0.5;
  return true;
}

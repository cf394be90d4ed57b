#include "view3d/core/PrismGeometry.h"

#include <algorithm>

#include "layoutdb/ModelLog.h"

void CPrismGeometry::Clear() {
  triangles_.clear();
  lines_.clear();
  truncated_ = false;
}

void CPrismGeometry::ReleaseArrays() {
  std::vector<Vertex3D>().swap(triangles_);
  std::vector<Vertex3D>().swap(lines_);
}

bool CPrismGeometry::Room(size_t more) {
  if (triangles_.size() + lines_.size() + more <= kMaxVertices) return true;
  if (!truncated_)
    ModelLog(ModelLogLevel::Message, "The 3D scene needs more than %zu vertices; the rest of the layout is left out.",
             kMaxVertices);
  truncated_ = true;
  return false;
}

void CPrismGeometry::Prism(const DPoint* pts, int32_t n, float z0, float z1, const LayerStatus& layer) {
  if (!pts || n < 2 || truncated_) return;
  rgb_[0] = layer.fillColor.red, rgb_[1] = layer.fillColor.green, rgb_[2] = layer.fillColor.blue;
  const size_t un = static_cast<size_t>(n);
  // Worst case of this prism without tessellation: two faces and the sides.
  if (!Room(12 * un)) return;
  auto put = [this](std::vector<Vertex3D>& v, const DPoint& p, float z) {
    v.push_back({static_cast<float>(p.x), static_cast<float>(p.y), z, rgb_[0], rgb_[1], rgb_[2], 255});
  };
  if (style_.topBottomWireframe) {
    for (float z : {z0, z1})
      for (int32_t i = 0; i + 1 < n; ++i) {
        put(lines_, pts[i], z);
        put(lines_, pts[i + 1], z);
      }
  } else {
    Face(pts, n, z0);
    Face(pts, n, z1);
  }
  if (style_.sideWireframe) {
    for (int32_t i = 0; i < n; ++i) {
      put(lines_, pts[i], z0);
      put(lines_, pts[i], z1);
    }
  } else {
    for (int32_t i = 0; i + 1 < n; ++i) {
      const DPoint& a = pts[i];
      const DPoint& b = pts[i + 1];
      put(triangles_, a, z0);
      put(triangles_, b, z0);
      put(triangles_, b, z1);
      put(triangles_, a, z0);
      put(triangles_, b, z1);
      put(triangles_, a, z1);
    }
  }
}

void CPrismGeometry::Face(const DPoint* pts, int32_t n, float z) {
  if (n <= 5) {
    // GL would draw these as one convex polygon: a fan from the first point.
    int32_t m = n;
    if (m > 1 && pts[m - 1].x == pts[0].x && pts[m - 1].y == pts[0].y) --m;
    for (int32_t i = 1; i + 1 < m; ++i)
      for (const DPoint* p : {&pts[0], &pts[i], &pts[i + 1]})
        triangles_.push_back({static_cast<float>(p->x), static_cast<float>(p->y), z, rgb_[0], rgb_[1], rgb_[2], 255});
    return;
  }
  tessOut_.clear();
  if (!tess_.TessDoublePoints(pts, z, 1.0, n, nullptr, tessOut_)) return;
  if (!Room(tessOut_.size())) return;
  for (const CWTessPoly::Vertex& v : tessOut_)
    triangles_.push_back({static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), rgb_[0],
                          rgb_[1], rgb_[2], 255});
}

void CPrismGeometry::Bounds(double out[6]) const {
  bool any = false;
  for (const auto* list : {&triangles_, &lines_})
    for (const Vertex3D& v : *list) {
      const double p[3] = {v.x, v.y, v.z};
      for (int k = 0; k < 3; ++k) {
        if (!any || p[k] < out[k]) out[k] = p[k];
        if (!any || p[k] > out[k + 3]) out[k + 3] = p[k];
      }
      any = true;
    }
  if (!any) std::fill(out, out + 6, 0.0);
}

#include "view3d/core/PrismGeometry.h"

#include <algorithm>

#include "layoutdb/ModelLog.h"

Vertex3D* CVertexBlocks::Append(size_t n) {
  if (blocks_.empty() || used_.back() + n > kBlockVertices) {
    blocks_.emplace_back(new Vertex3D[kBlockVertices]);
    used_.push_back(0);
  }
  Vertex3D* at = blocks_.back().get() + used_.back();
  used_.back() += n;
  size_ += n;
  return at;
}

void CVertexBlocks::Clear() {
  blocks_.clear();
  used_.clear();
  size_ = 0;
}

const Vertex3D& CVertexBlocks::operator[](size_t i) const {
  size_t b = 0;
  while (i >= used_[b]) i -= used_[b++];
  return blocks_[b][i];
}

void CPrismGeometry::Clear() {
  triangles_.Clear();
  lines_.Clear();
  truncated_ = false;
}

void CPrismGeometry::ReleaseArrays() {
  triangles_.Clear();
  lines_.Clear();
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
  // A polygon longer than a block holds is left out (no layout has one).
  if (static_cast<size_t>(n) * 6 > CVertexBlocks::kBlockVertices) return;
  rgb_[0] = layer.fillColor.red, rgb_[1] = layer.fillColor.green, rgb_[2] = layer.fillColor.blue;
  const size_t un = static_cast<size_t>(n);
  // Worst case of this prism without tessellation: two faces and the sides.
  if (!Room(12 * un)) return;
  const uint8_t r = rgb_[0], g = rgb_[1], b = rgb_[2];
  auto at = [r, g, b](Vertex3D* v, const DPoint& p, float z) {
    *v = {static_cast<float>(p.x), static_cast<float>(p.y), z, r, g, b, 255};
  };
  if (style_.topBottomWireframe) {
    Vertex3D* v = lines_.Append(4 * (un - 1));
    for (float z : {z0, z1})
      for (int32_t i = 0; i + 1 < n; ++i) {
        at(v++, pts[i], z);
        at(v++, pts[i + 1], z);
      }
  } else {
    Face(pts, n, z0);
    Face(pts, n, z1);
  }
  if (style_.sideWireframe) {
    Vertex3D* v = lines_.Append(2 * un);
    for (int32_t i = 0; i < n; ++i) {
      at(v++, pts[i], z0);
      at(v++, pts[i], z1);
    }
  } else {
    Vertex3D* v = triangles_.Append(6 * (un - 1));
    for (int32_t i = 0; i + 1 < n; ++i) {
      const DPoint& a = pts[i];
      const DPoint& c = pts[i + 1];
      at(v++, a, z0);
      at(v++, c, z0);
      at(v++, c, z1);
      at(v++, a, z0);
      at(v++, c, z1);
      at(v++, a, z1);
    }
  }
}

void CPrismGeometry::Face(const DPoint* pts, int32_t n, float z) {
  if (n <= 5) {
    // GL would draw these as one convex polygon: a fan from the first point.
    int32_t m = n;
    if (m > 1 && pts[m - 1].x == pts[0].x && pts[m - 1].y == pts[0].y) --m;
    if (m < 3) return;
    Vertex3D* v = triangles_.Append(3 * static_cast<size_t>(m - 2));
    for (int32_t i = 1; i + 1 < m; ++i)
      for (const DPoint* p : {&pts[0], &pts[i], &pts[i + 1]})
        *v++ = {static_cast<float>(p->x), static_cast<float>(p->y), z, rgb_[0], rgb_[1], rgb_[2], 255};
    return;
  }
  tessOut_.clear();
  if (!tess_.TessDoublePoints(pts, z, 1.0, n, nullptr, tessOut_)) return;
  if (!Room(tessOut_.size())) return;
  // Whole triangles per block.
  for (size_t done = 0; done < tessOut_.size();) {
    const size_t k = std::min(tessOut_.size() - done, CVertexBlocks::kBlockVertices / 3 * 3);
    Vertex3D* out = triangles_.Append(k);
    for (size_t i = 0; i < k; ++i) {
      const CWTessPoly::Vertex& v = tessOut_[done + i];
      out[i] = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2]), rgb_[0], rgb_[1],
                rgb_[2], 255};
    }
    done += k;
  }
}

void CPrismGeometry::Bounds(double out[6]) const {
  bool any = false;
  for (const auto* list : {&triangles_, &lines_})
    list->ForEachBlock([&](const Vertex3D* vs, size_t count) {
      for (size_t i = 0; i < count; ++i) {
        const double p[3] = {vs[i].x, vs[i].y, vs[i].z};
        for (int k = 0; k < 3; ++k) {
          if (!any || p[k] < out[k]) out[k] = p[k];
          if (!any || p[k] > out[k + 3]) out[k + 3] = p[k];
        }
        any = true;
      }
    });
  if (!any) std::fill(out, out + 6, 0.0);
}

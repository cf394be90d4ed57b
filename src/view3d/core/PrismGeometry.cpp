#include "view3d/core/PrismGeometry.h"

#include <algorithm>

#include "layoutdb/ModelLog.h"

void CPrismGeometry::Clear() {
  vertices_.Clear();
  triangles_.Clear();
  lines_.Clear();
  truncated_ = false;
  longPolygon_ = false;
}

void CPrismGeometry::ReleaseArrays() {
  vertices_.Clear();
  triangles_.Clear();
  lines_.Clear();
}

bool CPrismGeometry::Room(size_t more) {
  if (vertices_.size() + more <= kMaxVertices) return true;
  if (!truncated_)
    ModelLog(ModelLogLevel::Message, "The 3D scene needs more than %zu vertices; the rest of the layout is left out.",
             kMaxVertices);
  truncated_ = true;
  return false;
}

uint32_t CPrismGeometry::Ring(const DPoint* pts, int32_t n, float z) {
  const auto first = static_cast<uint32_t>(vertices_.size());
  Vertex3D* v = vertices_.Append(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i)
    v[i] = {static_cast<float>(pts[i].x), static_cast<float>(pts[i].y), z, rgb_[0], rgb_[1], rgb_[2], 255};
  return first;
}

void CPrismGeometry::Prism(const DPoint* pts, int32_t n, float z0, float z1, const LayerStatus& layer) {
  if (!pts || n < 2 || truncated_) return;
  // A polygon longer than a block holds is left out, with one notice.
  if (static_cast<size_t>(n) * 6 > CBlocks<uint32_t>::kBlockItems) {
    if (!longPolygon_)
      ModelLog(ModelLogLevel::Message,
               "A polygon of %d points is longer than the 3D view takes (%zu points); it is left out.", int(n),
               kMaxPolygonPoints);
    longPolygon_ = true;
    return;
  }
  rgb_[0] = layer.fillColor.red, rgb_[1] = layer.fillColor.green, rgb_[2] = layer.fillColor.blue;
  // A stored polygon repeats its first point last: the rings keep that
  // point once and their edges wrap round (a fifth fewer vertices to
  // transform at every frame, and no vertical edge drawn twice).
  const bool closed = n > 2 && pts[n - 1].x == pts[0].x && pts[n - 1].y == pts[0].y;
  const uint32_t m = static_cast<uint32_t>(closed ? n - 1 : n);  // vertices a ring
  const uint32_t edges = static_cast<uint32_t>(n - 1);            // edges a face
  if (!Room(2 * static_cast<size_t>(m))) return;
  const uint32_t bottom = Ring(pts, static_cast<int32_t>(m), z0), top = Ring(pts, static_cast<int32_t>(m), z1);
  auto next = [m](uint32_t i) { return i + 1 == m ? 0 : i + 1; };
  if (style_.topBottomWireframe) {
    uint32_t* l = lines_.Append(4 * static_cast<size_t>(edges));
    for (uint32_t ring : {bottom, top})
      for (uint32_t i = 0; i < edges; ++i) {
        *l++ = ring + i;
        *l++ = ring + next(i);
      }
  } else {
    Face(pts, n, z0, bottom);
    Face(pts, n, z1, top);
  }
  if (style_.sideWireframe) {
    uint32_t* l = lines_.Append(2 * static_cast<size_t>(m));
    for (uint32_t i = 0; i < m; ++i) {
      *l++ = bottom + i;
      *l++ = top + i;
    }
  } else {
    uint32_t* t = triangles_.Append(6 * static_cast<size_t>(edges));
    for (uint32_t i = 0; i < edges; ++i) {
      const uint32_t a0 = bottom + i, b0 = bottom + next(i), a1 = top + i, b1 = top + next(i);
      *t++ = a0, *t++ = b0, *t++ = b1;
      *t++ = a0, *t++ = b1, *t++ = a1;
    }
  }
}

void CPrismGeometry::Face(const DPoint* pts, int32_t n, float z, uint32_t ring) {
  if (n <= 5) {
    // GL would draw these as one convex polygon: a fan from the first point.
    int32_t m = n;
    if (m > 1 && pts[m - 1].x == pts[0].x && pts[m - 1].y == pts[0].y) --m;
    if (m < 3) return;
    uint32_t* t = triangles_.Append(3 * static_cast<size_t>(m - 2));
    for (uint32_t i = 1; i + 1 < static_cast<uint32_t>(m); ++i) *t++ = ring, *t++ = ring + i, *t++ = ring + i + 1;
    return;
  }
  tessOut_.clear();
  if (!tess_.TessDoublePoints(pts, z, 1.0, n, nullptr, tessOut_)) return;
  if (!Room(tessOut_.size())) return;
  // The tessellator's triangles bring their own vertices (crossings are new
  // points), whole triangles per block.
  for (size_t done = 0; done < tessOut_.size();) {
    const size_t k = std::min(tessOut_.size() - done, CBlocks<uint32_t>::kBlockItems / 3 * 3);
    const auto first = static_cast<uint32_t>(vertices_.size());
    Vertex3D* v = vertices_.Append(k);
    uint32_t* t = triangles_.Append(k);
    for (size_t i = 0; i < k; ++i) {
      const CWTessPoly::Vertex& p = tessOut_[done + i];
      v[i] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), rgb_[0], rgb_[1], rgb_[2],
              255};
      t[i] = first + static_cast<uint32_t>(i);
    }
    done += k;
  }
}

void CPrismGeometry::Bounds(double out[6]) const {
  bool any = false;
  vertices_.ForEachBlock([&](const Vertex3D* vs, size_t count) {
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

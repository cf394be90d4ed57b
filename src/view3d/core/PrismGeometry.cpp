#include "view3d/core/PrismGeometry.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <new>

#include "layoutdb/ModelLog.h"
#include "layoutdb/OsVirtualMemory.h"

namespace {
constexpr size_t kLargePage = size_t(2) << 20;
}  // namespace

void* MapBlock(size_t bytes) {
  // Whole large pages on a large-page boundary.
  const size_t rounded = (bytes + kLargePage - 1) / kLargePage * kLargePage;
  if (void* p = osvm::ReserveCommitAligned(rounded, kLargePage)) return p;
  throw std::bad_alloc();
}

void UnmapBlock(void* block, size_t bytes) {
  if (block) osvm::Release(block, (bytes + kLargePage - 1) / kLargePage * kLargePage);
}

void CPrismGeometry::Clear() {
  m_vertices.Clear();
  m_triangles.Clear();
  m_lines.Clear();
  m_boxes.clear();
  m_truncated = false;
  m_polygonDropped = false;
}

void CPrismGeometry::ReleaseArrays() {
  m_vertices.Clear();
  m_triangles.Clear();
  m_lines.Clear();
}

bool CPrismGeometry::Room(size_t more) {
  if (m_vertices.size() + more <= kMaxVertices) return true;
  if (!m_truncated)
    ModelLog(ModelLogLevel::Message, "The 3D scene needs more than %zu vertices; the rest of the layout is left out.",
             kMaxVertices);
  m_truncated = true;
  return false;
}

void CPrismGeometry::Prism(const DPoint* pts, int32_t n, float z0, float z1, const LayerStatus& layer) {
  if (!pts || n < 2 || m_truncated) return;
  if (static_cast<size_t>(n) > kMaxPolygonPoints) {
    if (!m_polygonDropped)
      ModelLog(ModelLogLevel::Message,
               "A polygon of %d points is longer than the 3D view takes (%zu points); it is left out.", int(n),
               kMaxPolygonPoints);
    m_polygonDropped = true;
    return;
  }
  if (!Room(2 * static_cast<size_t>(n))) return;
  const uint8_t rgb[3] = {layer.fillColor.red, layer.fillColor.green, layer.fillColor.blue};
  Build(pts, n, z0, z1, rgb);
  double x1 = pts[0].x, y1 = pts[0].y, x2 = x1, y2 = y1;
  for (int32_t i = 1; i < n; ++i) {
    x1 = std::min(x1, pts[i].x), x2 = std::max(x2, pts[i].x);
    y1 = std::min(y1, pts[i].y), y2 = std::max(y2, pts[i].y);
  }
  PrismBox b;
  b.c[0] = static_cast<float>(0.5 * (x1 + x2));
  b.c[1] = static_cast<float>(0.5 * (y1 + y2));
  b.c[2] = 0.5f * (z0 + z1);
  b.h[0] = static_cast<float>(0.5 * (x2 - x1));
  b.h[1] = static_cast<float>(0.5 * (y2 - y1));
  b.h[2] = 0.5f * std::fabs(z1 - z0);
  b.key = 2 * std::sqrt(b.h[0] * b.h[0] + b.h[1] * b.h[1] + b.h[2] * b.h[2]);
  b.firstCap = z0 <= z1 ? -1 : 1;
  std::copy(rgb, rgb + 3, b.rgb);
  b.triangleEnd = static_cast<uint32_t>(m_triangles.size());
  b.lineEnd = static_cast<uint32_t>(m_lines.size());
  m_boxes.push_back(b);
}

void CPrismGeometry::Build(const DPoint* pts, int32_t n, float z0, float z1, const uint8_t rgb[3]) {
  // A stored polygon repeats its first point last: the rings keep that
  // point once and their edges wrap round (a fifth fewer vertices to
  // transform at every frame, and no vertical edge drawn twice).
  const bool closed = n > 2 && pts[n - 1].x == pts[0].x && pts[n - 1].y == pts[0].y;
  const uint32_t m = static_cast<uint32_t>(closed ? n - 1 : n);  // vertices a ring
  const uint32_t edges = static_cast<uint32_t>(n - 1);            // edges a face
  const auto bottom = static_cast<uint32_t>(m_vertices.size()), top = bottom + m;
  Vertex3D* v = m_vertices.Append(2 * size_t(m));
  for (uint32_t i = 0; i < m; ++i) {
    const float x = static_cast<float>(pts[i].x), y = static_cast<float>(pts[i].y);
    v[i] = {x, y, z0, rgb[0], rgb[1], rgb[2], 255};
    v[m + i] = {x, y, z1, rgb[0], rgb[1], rgb[2], 255};
  }
  auto next = [m](uint32_t i) { return i + 1 == m ? 0 : i + 1; };
  auto grow = [](CBlocks<uint32_t>& list, size_t more) { return list.Append(more); };
  if (m_style.topBottomWireframe) {
    uint32_t* l = grow(m_lines, 4 * size_t(edges));
    for (uint32_t ring : {bottom, top})
      for (uint32_t i = 0; i < edges; ++i) *l++ = ring + i, *l++ = ring + next(i);
  } else if (n <= 5) {
    // GL would draw these as one convex polygon: a fan from the first point.
    const uint32_t fan = m >= 3 ? m - 2 : 0;
    uint32_t* t = grow(m_triangles, 6 * size_t(fan));
    for (uint32_t ring : {bottom, top})
      for (uint32_t i = 1; i <= fan; ++i) *t++ = ring, *t++ = ring + i, *t++ = ring + i + 1;
  } else {
    Face(pts, n, z0, rgb);
    Face(pts, n, z1, rgb);
  }
  if (m_style.sideWireframe) {
    uint32_t* l = grow(m_lines, 2 * size_t(m));
    for (uint32_t i = 0; i < m; ++i) *l++ = bottom + i, *l++ = top + i;
  } else {
    uint32_t* t = grow(m_triangles, 6 * size_t(edges));
    for (uint32_t i = 0; i < edges; ++i) {
      const uint32_t a0 = bottom + i, b0 = bottom + next(i), a1 = top + i, b1 = top + next(i);
      *t++ = a0, *t++ = b0, *t++ = b1, *t++ = a0, *t++ = b1, *t++ = a1;
    }
  }
}

void CPrismGeometry::Face(const DPoint* pts, int32_t n, float z, const uint8_t rgb[3]) {
  m_tessOut.clear();
  if (!m_tess.TessDoublePoints(pts, z, 1.0, n, nullptr, m_tessOut)) return;
  if (!Room(m_tessOut.size())) return;
  // The tessellator's triangles bring their own vertices (crossings are new
  // points), whole triangles per block.
  for (size_t done = 0; done < m_tessOut.size();) {
    const size_t k = std::min(m_tessOut.size() - done, CBlocks<uint32_t>::kBlockItems / 3 * 3);
    const auto first = static_cast<uint32_t>(m_vertices.size());
    Vertex3D* v = m_vertices.Append(k);
    uint32_t* t = m_triangles.Append(k);
    for (size_t i = 0; i < k; ++i) {
      const CWTessPoly::Vertex& p = m_tessOut[done + i];
      v[i] = {static_cast<float>(p[0]), static_cast<float>(p[1]), static_cast<float>(p[2]), rgb[0], rgb[1], rgb[2], 255};
      t[i] = first + static_cast<uint32_t>(i);
    }
    done += k;
  }
}

namespace {

double Cross(const double a[2], const double b[2]) { return a[0] * b[1] - a[1] * b[0]; }

// The part [s0, s1] of the segment a + s (b - a), 0 <= s <= 1, that lies in
// the open diamond |x - px| + |y - py| < 1/2 of the pixel centred at
// (px, py); false when it misses it. In u = x + y, v = x - y the diamond is
// the square |u - pu| < 1/2, |v - pv| < 1/2.
bool ClipToDiamond(const double a[2], const double b[2], double px, double py, double* s0, double* s1) {
  const double au = a[0] + a[1] - (px + py), av = a[0] - a[1] - (px - py);
  const double du = (b[0] + b[1]) - (a[0] + a[1]), dv = (b[0] - b[1]) - (a[0] - a[1]);
  double lo = 0, hi = 1;
  for (const auto& [p, d] : {std::pair<double, double>{au, du}, {av, dv}}) {
    if (d == 0) {
      if (!(std::fabs(p) < 0.5)) return false;
      continue;
    }
    double t0 = (-0.5 - p) / d, t1 = (0.5 - p) / d;
    if (t0 > t1) std::swap(t0, t1);
    lo = std::max(lo, t0);
    hi = std::min(hi, t1);
  }
  if (!(lo < hi)) return false;
  *s0 = lo;
  *s1 = hi;
  return true;
}

bool InDiamond(const double p[2], double px, double py) { return std::fabs(p[0] - px) + std::fabs(p[1] - py) < 0.5; }

}  // namespace

void CPrismGeometry::LightPixels(const PrismBox& box, const double clip[16], const std::array<int32_t, 4>& viewport,
                                 PrismFramePlan& plan) const {
  // The box seen through the camera near its centre: the projection is
  // affine across something this small, so the box on screen is the centre
  // plus t0 g0 + t1 g1 + t2 g2 with every |t| <= 1 (g the projected half
  // axes), in GL window pixels (y up).
  const double c[3] = {box.c[0], box.c[1], box.c[2]};
  double q[4];
  for (int r = 0; r < 4; ++r) q[r] = clip[r] * c[0] + clip[4 + r] * c[1] + clip[8 + r] * c[2] + clip[12 + r];
  if (!(q[3] > 0)) return;
  const double sx = q[0] / q[3], sy = q[1] / q[3];
  const double hw = 0.5 * viewport[2], hh = 0.5 * viewport[3];
  const double centre[2] = {viewport[0] + (sx + 1) * hw, viewport[1] + (sy + 1) * hh};
  // Nothing to light well outside the window.
  if (centre[0] < viewport[0] - 2.0 || centre[0] > viewport[0] + viewport[2] + 2.0 || centre[1] < viewport[1] - 2.0 ||
      centre[1] > viewport[1] + viewport[3] + 2.0)
    return;
  double g[3][2];
  for (int a = 0; a < 3; ++a) {
    g[a][0] = hw * (clip[4 * a] - sx * clip[4 * a + 3]) / q[3] * box.h[a];
    g[a][1] = hh * (clip[4 * a + 1] - sy * clip[4 * a + 3]) / q[3] * box.h[a];
  }
  // The pair of axes that spans the screen best, to turn screen offsets
  // into box coordinates.
  const double k[3] = {Cross(g[1], g[2]), Cross(g[2], g[0]), Cross(g[0], g[1])};
  int bi = 0, bj = 1;
  double best = std::fabs(k[2]);
  if (std::fabs(k[1]) > best) bi = 0, bj = 2, best = std::fabs(k[1]);
  if (std::fabs(k[0]) > best) bi = 1, bj = 2;
  const double det = Cross(g[bi], g[bj]);
  if (!(std::fabs(det) > 1e-9)) return;  // seen edge-on: no area, nothing lit
  auto toBox = [&](const double d[2], double t[3]) {
    t[bi] += Cross(d, g[bj]) / det;
    t[bj] += Cross(g[bi], d) / det;
  };
  auto vertex = [&](const double t[3]) {
    return Vertex3D{static_cast<float>(c[0] + t[0] * box.h[0]), static_cast<float>(c[1] + t[1] * box.h[1]),
                    static_cast<float>(c[2] + t[2] * box.h[2]), box.rgb[0], box.rgb[1], box.rgb[2], 255};
  };
  // One fragment at the pixel of box point t: a tiny triangle round it, or
  // a line from it to the pixel's corner (which lies in no pixel's diamond).
  auto triangle = [&](const double t[3]) {
    const auto first = static_cast<uint32_t>(plan.streamVertices.size());
    static const double offsets[3][2] = {{-0.2, -0.2}, {0.25, -0.1}, {-0.1, 0.25}};
    for (const auto& o : offsets) {
      double u[3] = {t[0], t[1], t[2]};
      toBox(o, u);
      plan.streamVertices.push_back(vertex(u));
    }
    plan.streamTriangles.insert(plan.streamTriangles.end(), {first, first + 1, first + 2});
  };
  auto line = [&](const double t[3], double px, double py, const double at[2]) {
    const auto first = static_cast<uint32_t>(plan.streamVertices.size());
    // From the pixel centre to its corner.
    double a[3] = {t[0], t[1], t[2]}, b[3] = {t[0], t[1], t[2]};
    const double toCentre[2] = {px - at[0], py - at[1]}, toCorner[2] = {px + 0.45 - at[0], py + 0.45 - at[1]};
    toBox(toCentre, a);
    toBox(toCorner, b);
    plan.streamVertices.push_back(vertex(a));
    plan.streamVertices.push_back(vertex(b));
    plan.streamLines.insert(plan.streamLines.end(), {first, first + 1});
  };
  const double ex = std::fabs(g[0][0]) + std::fabs(g[1][0]) + std::fabs(g[2][0]);
  const double ey = std::fabs(g[0][1]) + std::fabs(g[1][1]) + std::fabs(g[2][1]);
  const bool capsFilled = !m_style.topBottomWireframe, sidesFilled = !m_style.sideWireframe;
  if (capsFilled || sidesFilled) {
    // Pixel centres inside the box's outline: the view ray there enters and
    // leaves the box. Its two crossings are lit when their faces are filled,
    // in the order the faces are drawn: the z0 face, the z1 face, the sides.
    for (double py = std::ceil(centre[1] - ey - 0.5) + 0.5; py <= centre[1] + ey; py += 1)
      for (double px = std::ceil(centre[0] - ex - 0.5) + 0.5; px <= centre[0] + ex; px += 1) {
        const double d[2] = {px - centre[0], py - centre[1]};
        double t[3] = {0, 0, 0};
        toBox(d, t);
        // Every t + s k with all |t| <= 1 lands on this pixel centre.
        double lo = -std::numeric_limits<double>::infinity(), hi = std::numeric_limits<double>::infinity();
        for (int a = 0; a < 3 && lo <= hi; ++a) {
          if (k[a] == 0) {
            if (std::fabs(t[a]) > 1) hi = -std::numeric_limits<double>::infinity();
            continue;
          }
          double s0 = (-1 - t[a]) / k[a], s1 = (1 - t[a]) / k[a];
          if (s0 > s1) std::swap(s0, s1);
          lo = std::max(lo, s0), hi = std::min(hi, s1);
        }
        if (!(lo <= hi)) continue;
        double hit[2][3];
        for (int a = 0; a < 3; ++a) hit[0][a] = t[a] + lo * k[a], hit[1][a] = t[a] + hi * k[a];
        // 0: the z0 face, 1: the z1 face, 2: a side.
        auto rank = [&](const double* h) {
          if (std::fabs(h[2]) < 1 - 1e-9) return 2;
          return (h[2] < 0) == (box.firstCap < 0) ? 0 : 1;
        };
        const int r0 = rank(hit[0]), r1 = rank(hit[1]);
        const int order[2] = {r0 <= r1 ? 0 : 1, r0 <= r1 ? 1 : 0};
        for (int o : order) {
          const bool cap = rank(hit[o]) < 2;
          if (cap ? capsFilled : sidesFilled) triangle(hit[o]);
        }
      }
  }
  if (!m_style.topBottomWireframe && !m_style.sideWireframe) return;
  // Edges as lines. The diamonds' borders lie on the lines x + y and x - y
  // = integer + 1/2, which cut the plane into unit cells that are
  // each either one diamond or a gap between diamonds: an edge that stays in
  // one cell lights nothing (it ends in the diamond it is in, or meets
  // none). So does a box whose corners all share a cell.
  double corner[8][2];
  int64_t cell[8];
  for (int k = 0; k < 8; ++k) {
    const double sx = (k & 1) ? 1 : -1, sy = (k & 2) ? 1 : -1, sz = (k & 4) ? 1 : -1;
    corner[k][0] = centre[0] + sx * g[0][0] + sy * g[1][0] + sz * g[2][0];
    corner[k][1] = centre[1] + sx * g[0][1] + sy * g[1][1] + sz * g[2][1];
    const auto u = static_cast<int64_t>(std::floor(corner[k][0] + corner[k][1] + 0.5));
    const auto v = static_cast<int64_t>(std::floor(corner[k][0] - corner[k][1] + 0.5));
    cell[k] = u * 1000003 + v;
  }
  if (std::all_of(cell + 1, cell + 8, [&](int64_t c) { return c == cell[0]; })) return;
  auto edge = [&](int from, int to) {
    if (cell[from] == cell[to]) return;
    const double* p0 = corner[from];
    const double* p1 = corner[to];
    double t0[3], t1[3];
    for (int i = 0; i < 3; ++i) t0[i] = (from >> i) & 1 ? 1 : -1, t1[i] = (to >> i) & 1 ? 1 : -1;
    // Diamond exit: each pixel whose diamond the edge crosses, unless the
    // edge ends inside it.
    const double x1 = std::min(p0[0], p1[0]), x2 = std::max(p0[0], p1[0]);
    const double y1 = std::min(p0[1], p1[1]), y2 = std::max(p0[1], p1[1]);
    for (double py = std::ceil(y1 - 1) + 0.5; py < y2 + 0.5; py += 1)
      for (double px = std::ceil(x1 - 1) + 0.5; px < x2 + 0.5; px += 1) {
        double s0 = 0, s1 = 0;
        if (InDiamond(p1, px, py) || !ClipToDiamond(p0, p1, px, py, &s0, &s1)) continue;
        const double s = 0.5 * (s0 + s1);
        double t[3];
        for (int i = 0; i < 3; ++i) t[i] = t0[i] + s * (t1[i] - t0[i]);
        const double at[2] = {p0[0] + s * (p1[0] - p0[0]), p0[1] + s * (p1[1] - p0[1])};
        line(t, px, py, at);
      }
  };
  // Corner k has x = +1 when bit 0 is set, y with bit 1, z with bit 2.
  if (m_style.topBottomWireframe)
    for (int z : {box.firstCap > 0 ? 4 : 0, box.firstCap > 0 ? 0 : 4}) {
      // Round the face: (-1,-1), (1,-1), (1,1), (-1,1).
      edge(z | 0, z | 1);
      edge(z | 1, z | 3);
      edge(z | 3, z | 2);
      edge(z | 2, z | 0);
    }
  if (m_style.sideWireframe) {
    const int z0 = box.firstCap > 0 ? 4 : 0;
    for (int xy : {0, 1, 3, 2}) edge(xy | z0, xy | (4 - z0));
  }
}

void CPrismGeometry::PlanFrame(const Mat4& projection, const Mat4& modelView, const std::array<int32_t, 4>& viewport,
                               PrismFramePlan& plan) const {
  plan.triangleDraws.clear();
  plan.lineDraws.clear();
  plan.streamVertices.clear();
  plan.streamTriangles.clear();
  plan.streamLines.clear();
  plan.fullPrisms = plan.smallPrisms = 0;
  const Mat4 clip = MatMultiply(projection, modelView);
  // The most a model length grows on its way to eye space (the model-view is
  // a rotation times a scale of each axis: the largest column length).
  double grow = 0;
  for (int c = 0; c < 3; ++c)
    grow = std::max(grow, std::sqrt(modelView[c * 4] * modelView[c * 4] + modelView[c * 4 + 1] * modelView[c * 4 + 1] +
                                    modelView[c * 4 + 2] * modelView[c * 4 + 2]));
  // Pixels per eye-space unit at eye distance 1, the larger of the two axes.
  const double perUnit = grow * std::max(std::fabs(projection[0]) * 0.5 * std::max(viewport[2], 1),
                                         std::fabs(projection[5]) * 0.5 * std::max(viewport[3], 1));
  // A draw list grows by ranges; adjacent ranges of one source join.
  auto add = [](std::vector<PrismDraw>& draws, bool stream, uint32_t first, uint32_t count) {
    if (count == 0) return;
    if (!draws.empty() && draws.back().stream == stream && draws.back().first + draws.back().count == first)
      draws.back().count += count;
    else
      draws.push_back({stream, first, count});
  };
  uint32_t runFirst = 0;  // the first prism of the current run drawn whole
  size_t streamTriangles = 0, streamLines = 0;  // the stream's sizes when the run began
  auto flushRun = [&](uint32_t end) {
    // The stream's part before the run, then the run itself.
    if (runFirst == end) return;
    const uint32_t t0 = runFirst ? m_boxes[runFirst - 1].triangleEnd : 0, l0 = runFirst ? m_boxes[runFirst - 1].lineEnd : 0;
    add(plan.triangleDraws, false, t0, m_boxes[end - 1].triangleEnd - t0);
    add(plan.lineDraws, false, l0, m_boxes[end - 1].lineEnd - l0);
  };
  // The stream's part up to its given sizes becomes a draw.
  auto flushStream = [&](size_t triangles, size_t lines) {
    add(plan.triangleDraws, true, static_cast<uint32_t>(streamTriangles), static_cast<uint32_t>(triangles - streamTriangles));
    add(plan.lineDraws, true, static_cast<uint32_t>(streamLines), static_cast<uint32_t>(lines - streamLines));
    streamTriangles = triangles;
    streamLines = lines;
  };
  const auto count = static_cast<uint32_t>(m_boxes.size());
  bool inRun = false;
  for (uint32_t i = 0; i < count; ++i) {
    const PrismBox& b = m_boxes[i];
    // Eye distance of the box's centre; the box is under a pixel when its
    // diagonal is, seen from its nearest point.
    const double w = clip[3] * b.c[0] + clip[7] * b.c[1] + clip[11] * b.c[2] + clip[15];
    const double nearest = w - 0.5 * grow * b.key;
    const bool small = nearest > 0 && b.key * perUnit < nearest;
    if (!small) {
      ++plan.fullPrisms;
      if (!inRun) {
        inRun = true;
        runFirst = i;
      }
      continue;
    }
    ++plan.smallPrisms;
    const size_t trianglesBefore = plan.streamTriangles.size(), linesBefore = plan.streamLines.size();
    LightPixels(b, clip.data(), viewport, plan);
    // A prism that lights nothing does not end a run.
    if (!inRun || (plan.streamTriangles.size() == trianglesBefore && plan.streamLines.size() == linesBefore)) continue;
    // What the stream held before the run, then the run; the pixels just
    // lit follow in the stream.
    flushStream(trianglesBefore, linesBefore);
    flushRun(i);
    inRun = false;
  }
  flushStream(plan.streamTriangles.size(), plan.streamLines.size());
  if (inRun) flushRun(count);
}

void CPrismGeometry::Bounds(double out[6]) const {
  if (m_boxes.empty()) {
    std::fill(out, out + 6, 0.0);
    return;
  }
  for (int k = 0; k < 3; ++k) {
    out[k] = std::numeric_limits<double>::max();
    out[k + 3] = std::numeric_limits<double>::lowest();
  }
  for (const PrismBox& b : m_boxes)
    for (int k = 0; k < 3; ++k) {
      out[k] = std::min(out[k], double(b.c[k]) - b.h[k]);
      out[k + 3] = std::max(out[k + 3], double(b.c[k]) + b.h[k]);
    }
}

// Which prisms a frame draws whole, and which pixels the others light.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>

#include "view3d/core/Camera3D.h"
#include "view3d/core/PrismGeometry.h"

namespace {

constexpr int32_t kW = 400, kH = 300;

struct Scene {
  explicit Scene(PrismStyle style = {}) : geometry(style) {}
  CPrismGeometry geometry;
  std::vector<std::array<double, 6>> boxes;  // x1 y1 z1 x2 y2 z2 of each prism, in the order given

  void Add(double x, double y, double size, float z0, float z1) {
    const DPoint sq[] = {{x, y}, {x + size, y}, {x + size, y + size}, {x, y + size}, {x, y}};
    LayerStatus layer;
    layer.fillColor = LayerColour::Rgb(10, 20, 30);
    geometry.Prism(sq, 5, z0, z1, layer);
    boxes.push_back({x, y, std::min(z0, z1) * 1.0, x + size, y + size, std::max(z0, z1) * 1.0});
  }
};

C3DCamera Camera(double extent, float rotX, float rotY, float zoom = 1, float heightScale = 1) {
  C3DCamera cam;
  cam.zExtent = 3;
  const double range[4] = {0, 0, extent, extent};
  cam.InitProjection(range, kW, kH);
  cam.rotX = rotX, cam.rotY = rotY, cam.zoom = zoom, cam.heightScale = heightScale;
  return cam;
}

PrismFramePlan Plan(const Scene& s, const C3DCamera& cam) {
  PrismFramePlan plan;
  s.geometry.PlanFrame(cam.Projection(kW, kH), cam.ModelView(), cam.viewport, plan);
  return plan;
}

// GL window position (y up) of a model point.
std::pair<double, double> Window(const C3DCamera& cam, double x, double y, double z) {
  double wx = 0, wy = 0;
  EXPECT_TRUE(cam.Project(x, y, z, kW, kH, &wx, &wy));
  return {wx, kH - wy};
}

// Whether (px, py) lies inside the convex hull of the points.
bool InHull(std::vector<std::pair<double, double>> p, double px, double py) {
  std::sort(p.begin(), p.end());
  auto cross = [](std::pair<double, double> o, std::pair<double, double> a, std::pair<double, double> b) {
    return (a.first - o.first) * (b.second - o.second) - (a.second - o.second) * (b.first - o.first);
  };
  std::vector<std::pair<double, double>> h;
  for (int pass = 0; pass < 2; ++pass) {
    const size_t base = h.size();
    for (const auto& q : p) {
      while (h.size() >= base + 2 && cross(h[h.size() - 2], h.back(), q) <= 0) h.pop_back();
      h.push_back(q);
    }
    h.pop_back();
    std::reverse(p.begin(), p.end());
  }
  for (size_t i = 0; i < h.size(); ++i)
    if (cross(h[i], h[(i + 1) % h.size()], {px, py}) < 0) return false;
  return h.size() >= 3;
}

TEST(PrismPlan, PrismsUnderAPixelAreLeftToTheStreamAndOthersStayWhole) {
  // A 1000 x 1000 layout: a grid of 0.5-unit prisms and a few of 40 and 400
  // units, seen whole in 400 x 300 pixels (about 0.3 pixel a unit).
  Scene s;
  for (int i = 0; i < 60; ++i)
    for (int j = 0; j < 60; ++j) s.Add(i * 16.0, j * 16.0, 0.5, 0, 1);
  for (int i = 0; i < 5; ++i) s.Add(100 + i * 150.0, 500, 40, 0, 2);
  s.Add(300, 300, 400, 1, 3);
  const int64_t count = static_cast<int64_t>(s.boxes.size());
  ASSERT_EQ(s.geometry.PrismCount(), static_cast<size_t>(count));
  struct Case {
    const char* name;
    float rotX, rotY, zoom, heightScale;
    int64_t small;  // -1: some, but not all of the 3600
  } cases[] = {
      {"straight", 0, 0, 1, 1, 3600},
      {"tilted", -50, 20, 1, 1, 3600},
      {"tall layers", -60, 30, 1, 400, 0},  // the small ones are no longer under a pixel
      {"zoomed in", -30, 10, 400, 1, -1},  // only those far away
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PrismFramePlan plan = Plan(s, Camera(1000, c.rotX, c.rotY, c.zoom, c.heightScale));
    EXPECT_EQ(plan.fullPrisms + plan.smallPrisms, count);
    if (c.small >= 0) EXPECT_EQ(plan.smallPrisms, c.small);
    else EXPECT_TRUE(plan.smallPrisms > 0 && plan.smallPrisms < 3600) << plan.smallPrisms;
    // Every draw stays inside its arrays.
    for (const auto* draws : {&plan.triangleDraws, &plan.lineDraws})
      for (const PrismDraw& d : *draws) {
        const size_t size = d.stream ? (draws == &plan.triangleDraws ? plan.streamTriangles.size() : plan.streamLines.size())
                                     : (draws == &plan.triangleDraws ? s.geometry.TriangleIndexCount()
                                                                     : s.geometry.LineIndexCount());
        EXPECT_LE(size_t(d.first) + d.count, size);
      }
    for (uint32_t i : plan.streamTriangles) EXPECT_LT(i, plan.streamVertices.size());
    for (uint32_t i : plan.streamLines) EXPECT_LT(i, plan.streamVertices.size());
    if (c.small == 0) {
      // Nothing under a pixel: one draw of the whole arrays.
      ASSERT_EQ(plan.triangleDraws.size(), 1u);
      EXPECT_FALSE(plan.triangleDraws[0].stream);
      EXPECT_EQ(plan.triangleDraws[0].count, s.geometry.TriangleIndexCount());
      EXPECT_TRUE(plan.streamVertices.empty());
    }
  }
}

TEST(PrismPlan, FilledPrismsUnderAPixelLightThePixelCentresTheyCover) {
  // Prisms of 0.2 to 2 pixels placed at odd fractions of a pixel, seen
  // straight and at an angle: each lights exactly the pixel centres inside
  // its outline on screen, twice (the face where the view ray enters the
  // box and the one where it leaves).
  PrismStyle solid;
  solid.topBottomWireframe = solid.sideWireframe = false;
  for (const auto& [rotX, rotY] : {std::pair<float, float>{0, 0}, {-50, 20}, {-70, -35}}) {
    Scene s(solid);
    for (int i = 0; i < 300; ++i)
      s.Add(40 + 0.737 * i + 0.13 * (i % 7), 100 + 3.71 * (i % 9) + 0.29 * i, 0.1 + 0.04 * (i % 6), 0, 0.1f);
    const C3DCamera cam = Camera(300, rotX, rotY, 3);  // about 0.7 pixel a unit
    const PrismFramePlan plan = Plan(s, cam);
    ASSERT_EQ(plan.smallPrisms, 300);
    std::multiset<std::pair<int, int>> lit;
    for (size_t t = 0; t + 2 < plan.streamTriangles.size(); t += 3) {
      double x = 0, y = 0;
      for (int k = 0; k < 3; ++k) {
        const Vertex3D& v = plan.streamVertices[plan.streamTriangles[t + k]];
        const auto w = Window(cam, v.x, v.y, v.z);
        x += w.first / 3, y += w.second / 3;
      }
      lit.insert({static_cast<int>(std::floor(x)), static_cast<int>(std::floor(y))});
    }
    std::multiset<std::pair<int, int>> expected;
    int64_t small = 0;
    for (const auto& b : s.boxes) {
      std::vector<std::pair<double, double>> corners;
      for (int c = 0; c < 8; ++c) corners.push_back(Window(cam, b[(c & 1) ? 3 : 0], b[(c & 2) ? 4 : 1], b[(c & 4) ? 5 : 2]));
      double x1 = 1e300, x2 = -1e300, y1 = 1e300, y2 = -1e300;
      for (const auto& p : corners)
        x1 = std::min(x1, p.first), x2 = std::max(x2, p.first), y1 = std::min(y1, p.second), y2 = std::max(y2, p.second);
      ++small;
      for (int py = static_cast<int>(std::floor(y1)); py <= static_cast<int>(std::floor(y2)); ++py)
        for (int px = static_cast<int>(std::floor(x1)); px <= static_cast<int>(std::floor(x2)); ++px)
          if (px >= 0 && py >= 0 && px < kW && py < kH && InHull(corners, px + 0.5, py + 0.5))
            expected.insert({px, py}), expected.insert({px, py});
    }
    SCOPED_TRACE(rotX);
    ASSERT_EQ(small, 300);
    ASSERT_FALSE(expected.empty());
    EXPECT_EQ(lit, expected);
  }
}

TEST(PrismPlan, TheWalksOrderIsKeptBetweenWholePrismsAndLitPixels) {
  // Large and tiny prisms alternate: the draws alternate between the built
  // arrays and the stream, each part in order.
  PrismStyle solid;
  solid.topBottomWireframe = solid.sideWireframe = false;
  Scene s(solid);
  for (int i = 0; i < 6; ++i) {
    s.Add(i * 150.0, 100, 100, 0, 1);
    for (int k = 0; k < 100; ++k) s.Add(i * 150.0 + 5 + k * 1.3, 300 + k * 3.7, 0.6, 0, 0.2f);
  }
  const PrismFramePlan plan = Plan(s, Camera(900, -40, 15, 4));
  EXPECT_EQ(plan.fullPrisms, 6);
  ASSERT_GE(plan.triangleDraws.size(), 7u);
  uint32_t nextStatic = 0, nextStream = 0;
  bool last = true;
  for (const PrismDraw& d : plan.triangleDraws) {
    EXPECT_NE(d.stream, last);  // adjacent draws of one source are joined
    last = d.stream;
    // The stream is drawn through; the built arrays skip the prisms under a
    // pixel.
    uint32_t& next = d.stream ? nextStream : nextStatic;
    if (d.stream) EXPECT_EQ(d.first, next);
    else EXPECT_GE(d.first, next);
    next = d.first + d.count;
  }
  EXPECT_EQ(nextStream, plan.streamTriangles.size());
  EXPECT_FALSE(plan.streamTriangles.empty());
}

}  // namespace

// The raster paint layer at the sizes of a real picture: a million small
// rectangles and a hundred thousand polygons into a 1920 x 1080 buffer with
// the AND raster operation, as the layout renderer draws them; also thin
// lines, and the same shapes through the polygon painter with a view state.
//   build/bench/paint_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>
#include <vector>

#include "layers/core/LayerStatus.h"
#include "view/core/PaintPrimitives.h"
#include "view/paint/BufferPaintDC.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;
constexpr int kRectangles = 1000000;
constexpr int kPolygons = 100000;

// Closed five-point rectangles of 1 to 12 pixels a side.
std::vector<PaintPoint> Rectangles() {
  std::mt19937 rng(1);
  std::vector<PaintPoint> v;
  v.reserve(static_cast<size_t>(kRectangles) * 5);
  for (int i = 0; i < kRectangles; ++i) {
    const int x = static_cast<int>(rng() % kWidth), y = static_cast<int>(rng() % kHeight);
    const int w = 1 + static_cast<int>(rng() % 12), h = 1 + static_cast<int>(rng() % 12);
    v.insert(v.end(), {{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}});
  }
  return v;
}

// Star-shaped polygons of 6 to 16 vertices, up to 80 pixels across.
std::vector<std::vector<PaintPoint>> Polygons() {
  std::mt19937 rng(2);
  std::uniform_real_distribution<double> unit(0, 1);
  std::vector<std::vector<PaintPoint>> v(kPolygons);
  for (auto& poly : v) {
    const double cx = unit(rng) * kWidth, cy = unit(rng) * kHeight, r = 5 + unit(rng) * 35;
    const int n = 6 + static_cast<int>(rng() % 11);
    for (int k = 0; k < n; ++k) {
      const double a = 2 * M_PI * k / n, rr = r * (0.4 + 0.6 * unit(rng));
      poly.push_back({static_cast<int>(cx + rr * std::cos(a)), static_cast<int>(cy + rr * std::sin(a))});
    }
    poly.push_back(poly.front());
  }
  return v;
}

void Prepare(BufferPaintDC& dc, bool outline, bool pattern) {
  dc.SetRop(PaintRop::And);
  dc.SetBackgroundMode(BackgroundMode::Transparent);
  PaintPen pen;
  pen.colour = 0x3060C0;
  if (!outline) pen.style = PenStyle::Transparent;
  dc.SetPen(pen);
  dc.SetBrush(pattern ? PaintBrush::Pattern(16, 0xC03060) : PaintBrush::Solid(0xC03060));
}

void BM_SmallRectangles(benchmark::State& state) {
  static const std::vector<PaintPoint> rects = Rectangles();
  PixelBuffer buf(kWidth, kHeight);
  BufferPaintDC dc(buf);
  Prepare(dc, state.range(0), state.range(1));
  for (auto _ : state) {
    for (int i = 0; i < kRectangles; ++i) dc.Polygon(&rects[static_cast<size_t>(i) * 5], 5);
    benchmark::DoNotOptimize(buf.Data());
  }
  state.SetItemsProcessed(state.iterations() * kRectangles);
}
BENCHMARK(BM_SmallRectangles)->ArgNames({"outline", "pattern"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

void BM_Polygons(benchmark::State& state) {
  static const std::vector<std::vector<PaintPoint>> polys = Polygons();
  PixelBuffer buf(kWidth, kHeight);
  BufferPaintDC dc(buf);
  Prepare(dc, state.range(0), state.range(1));
  for (auto _ : state) {
    for (const auto& p : polys) dc.Polygon(p.data(), static_cast<int>(p.size()));
    benchmark::DoNotOptimize(buf.Data());
  }
  state.SetItemsProcessed(state.iterations() * kPolygons);
}
BENCHMARK(BM_Polygons)->ArgNames({"outline", "pattern"})->Args({0, 0})->Args({1, 0})->Args({0, 1})->Unit(benchmark::kMillisecond);

void BM_ThinLines(benchmark::State& state) {
  std::mt19937 rng(3);
  std::vector<PaintPoint> pts(2 * static_cast<size_t>(kRectangles));
  for (auto& p : pts) p = {static_cast<int>(rng() % kWidth), static_cast<int>(rng() % kHeight)};
  // Short lines like polygon edges: the second point near the first.
  for (size_t i = 0; i < pts.size(); i += 2) pts[i + 1] = {pts[i].x + int(rng() % 21) - 10, pts[i].y + int(rng() % 21) - 10};
  PixelBuffer buf(kWidth, kHeight);
  BufferPaintDC dc(buf);
  Prepare(dc, true, false);
  for (auto _ : state) {
    for (size_t i = 0; i < pts.size(); i += 2) dc.DrawLine(pts[i].x, pts[i].y, pts[i + 1].x, pts[i + 1].y);
    benchmark::DoNotOptimize(buf.Data());
  }
  state.SetItemsProcessed(state.iterations() * kRectangles);
}
BENCHMARK(BM_ThinLines)->Unit(benchmark::kMillisecond);

// The polygon painter in fill mode with a zoomed view state: transformation,
// truncation into the drawing's point buffer, hatch and solid fill.
void BM_PolygonPainter(benchmark::State& state) {
  static const std::vector<std::vector<PaintPoint>> polys = Polygons();
  std::vector<std::vector<PaintPointF>> fitted(polys.size());
  for (size_t i = 0; i < polys.size(); ++i)
    for (const auto& p : polys[i]) fitted[i].push_back({p.x / 2.0, p.y / 2.0});
  PixelBuffer buf(kWidth, kHeight);
  BufferPaintDC dc(buf);
  Prepare(dc, true, false);
  CanvasPaintState canvas;
  canvas.outlineOnly = false;
  CViewTransformer t;
  t.scaleX = t.scaleY = 2.0;
  LayerStatus* style = CreateDefaultLayerStatus(5, 0);
  style->drawHatch = true;
  style->fillSolid = state.range(0);
  for (auto _ : state) {
    for (auto& f : fitted) {
      CPaintPolygon poly(canvas.pointBuffer);
      poly.SetPoints(f.data(), static_cast<uint32_t>(f.size()));
      poly.Draw(dc, canvas, t, *style, 0);
    }
    benchmark::DoNotOptimize(buf.Data());
  }
  delete style;
  state.SetItemsProcessed(state.iterations() * kPolygons);
}
BENCHMARK(BM_PolygonPainter)->ArgNames({"solid"})->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

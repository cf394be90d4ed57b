// The layout renderer on a generated layout of a million rectangles fitted
// into a 1920 x 1080 picture: once flat (every rectangle in the top
// structure), once as an array hierarchy (a cell of 100 rectangles placed by
// a 100 x 100 array reference), in fill and outline drawing and in the three
// array display modes, and zoomed in so that most of the layout lies outside.
//   build/bench/render_bench [--benchmark_filter=...]
#include <benchmark/benchmark.h>

#include <memory>
#include <random>

#include "layoutdb/LayoutFixtures.h"
#include "view/core/LayoutRenderer.h"
#include "view/paint/BufferPaintDC.h"

namespace {

constexpr int kWidth = 1920, kHeight = 1080;

struct Layout {
  LibBuilder b{0.001};
  CGDSStructure* top = nullptr;
};

void AddRect(LibBuilder& b, std::mt19937& rng, int layer, int x, int y) {
  // 0.2 to 2.4 um a side, database unit 1 nm.
  const int w = 200 + static_cast<int>(rng() % 2200), h = 200 + static_cast<int>(rng() % 2200);
  b.Rect(layer, 0, x, y, x + w, y + h);
}

void Finish(Layout& l, const char* top) {
  l.top = l.b[top];
  l.b.lib()->CalcLevels();
  l.b.lib()->CalcHierBBoxes(l.top);
  l.top->inUse = 1;
}

// 1000 x 1000 rectangles on a 4 um grid.
Layout* Flat() {
  static std::unique_ptr<Layout> l;
  if (l) return l.get();
  l.reset(new Layout);
  std::mt19937 rng(7);
  l->b.Struct("TOP");
  for (int i = 0; i < 1000; ++i)
    for (int j = 0; j < 1000; ++j) AddRect(l->b, rng, 1 + (i + j) % 4, i * 4000, j * 2250);
  l->b.End();
  Finish(*l, "TOP");
  return l.get();
}

// A 40 x 22.5 um cell of 100 rectangles, placed 100 x 100 times.
Layout* Arrayed() {
  static std::unique_ptr<Layout> l;
  if (l) return l.get();
  l.reset(new Layout);
  std::mt19937 rng(7);
  l->b.Struct("CELL");
  for (int i = 0; i < 10; ++i)
    for (int j = 0; j < 10; ++j) AddRect(l->b, rng, 1 + (i + j) % 4, i * 4000, j * 2250);
  l->b.End();
  l->b.Struct("TOP").ARef("CELL", 100, 100, 0, 0, 4000000, 0, 0, 2250000).End();
  Finish(*l, "TOP");
  return l.get();
}

void AddLayers(CLayerTable& layers) {
  const PaintColour colours[4] = {0xFF8080, 0x80FF80, 0x8080FF, 0xFFFF80};
  for (int16_t k = 1; k <= 4; ++k) {
    auto* s = new LayerStatus();
    s->layer = k;
    s->datatype = 0;
    s->visible = true;
    s->fillSolid = true;
    const PaintColour c = colours[k - 1];
    s->fillColor = s->outlineColor = s->solidBrush = LayerColour::Rgb(PaintRed(c), PaintGreen(c), PaintBlue(c));
    layers.Set(s);
  }
}

void Render(benchmark::State& state, Layout* l, bool outlineOnly, ArrayDisplayMode arrayMode, double zoom) {
  CLayerTable layers;
  AddLayers(layers);
  ViewState view;
  ViewDataRange range{l->top->x1, l->top->y1, l->top->x2, l->top->y2};
  view.ComputeFit(&range, kWidth, kHeight, false);
  if (zoom != 1) view.ZoomByFactor(1 / zoom, true, kWidth, kHeight, 1e-9, 1e9);
  LayoutRenderSettings settings;
  settings.outlineOnly = outlineOnly;
  settings.arrayMode = arrayMode;
  PixelBuffer pic(kWidth, kHeight);
  CLayoutRenderer renderer(layers, view, range, settings);
  int64_t elements = 0;
  for (auto _ : state) {
    pic.Fill(kPaintWhite);
    BufferPaintDC dc(pic);
    RenderStop stop([] { return false; });
    elements = renderer.Paint(dc, l->top, nullptr, &stop).elements;
    benchmark::DoNotOptimize(pic.Data());
  }
  state.counters["visited"] = static_cast<double>(elements);
}

void BM_FlatFill(benchmark::State& s) { Render(s, Flat(), false, ArrayDisplayMode::kArrayFill, 1); }
void BM_FlatOutline(benchmark::State& s) { Render(s, Flat(), true, ArrayDisplayMode::kArrayFill, 1); }
void BM_FlatZoom8(benchmark::State& s) { Render(s, Flat(), false, ArrayDisplayMode::kArrayFill, 8); }
void BM_ArrayFill(benchmark::State& s) { Render(s, Arrayed(), false, ArrayDisplayMode::kArrayFill, 1); }
void BM_ArrayOutlineOnly(benchmark::State& s) { Render(s, Arrayed(), true, ArrayDisplayMode::kArrayFill, 1); }
void BM_ArrayEdges(benchmark::State& s) { Render(s, Arrayed(), false, ArrayDisplayMode::kArrayEdges, 1); }
void BM_ArrayCrossedBoxes(benchmark::State& s) { Render(s, Arrayed(), false, ArrayDisplayMode::kArrayOutline, 1); }
void BM_ArrayZoom8(benchmark::State& s) { Render(s, Arrayed(), false, ArrayDisplayMode::kArrayFill, 8); }

BENCHMARK(BM_FlatFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatOutline)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_FlatZoom8)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayFill)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayOutlineOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayEdges)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayCrossedBoxes)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ArrayZoom8)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

// render-file FILE OUT.bmp [WIDTH HEIGHT] [--structure NAME]: reads a layout
// through the viewer's own loader without dialogs, takes the top structure
// NAME (default: the first top structure with the deepest hierarchy), fits it
// into a WIDTH x HEIGHT picture (default 1200 x 800) and draws it headless
// through the canvas's renderer with the default layer styles and display
// settings, writes the picture as a 24-bit BMP and prints
//   seconds=S        drawing only, the best of the runs made
//   cpu_seconds=C    the processor time of the drawing thread, the least of
//                    the runs, steadier than S on a busy machine
//   pixels_set=N     pixels that differ from the background
//   structure=NAME   the structure drawn
// The glyphs of texts come from the toolkit, which needs a display: without
// one the tool runs itself again under xvfb-run.
#include <algorithm>
#include <chrono>
#include <ctime>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "HeadlessDocument.h"
#include "layoutdb/GDSStructure.h"
#include "view/LayoutPicture.h"

namespace {

bool WriteBmp(const char* path, const PixelBuffer& picture) {
  const int w = picture.Width(), h = picture.Height();
  const int rowBytes = (w * 3 + 3) & ~3;
  const uint32_t dataSize = static_cast<uint32_t>(rowBytes) * static_cast<uint32_t>(h);
  unsigned char header[54] = {'B', 'M'};
  auto put32 = [&](int at, uint32_t v) {
    for (int k = 0; k < 4; ++k) header[at + k] = static_cast<unsigned char>(v >> (8 * k));
  };
  put32(2, 54 + dataSize);
  put32(10, 54);
  put32(14, 40);
  put32(18, static_cast<uint32_t>(w));
  put32(22, static_cast<uint32_t>(h));
  header[26] = 1;
  header[28] = 24;
  put32(34, dataSize);
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  bool ok = std::fwrite(header, 1, sizeof header, f) == sizeof header;
  std::vector<unsigned char> row(static_cast<size_t>(rowBytes), 0);
  for (int y = h - 1; y >= 0 && ok; --y) {
    const uint32_t* src = picture.Row(y);
    for (int x = 0; x < w; ++x) {
      row[3 * x] = static_cast<unsigned char>(src[x]);
      row[3 * x + 1] = static_cast<unsigned char>(src[x] >> 8);
      row[3 * x + 2] = static_cast<unsigned char>(src[x] >> 16);
    }
    ok = std::fwrite(row.data(), 1, row.size(), f) == row.size();
  }
  return std::fclose(f) == 0 && ok;
}

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

int Usage() {
  std::fprintf(stderr, "usage: render-file FILE OUT.bmp [WIDTH HEIGHT] [--structure NAME]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  bool badOption = false;
  const std::string structure = TakeStructureOption(argc, argv, &badOption);
  if (badOption) {
    std::fprintf(stderr, "error: --structure needs a name\n");
    return 2;
  }
  if (argc != 3 && argc != 5) return Usage();
  int width = 1200, height = 800;
  if (argc == 5) {
    char* end = nullptr;
    const long w = std::strtol(argv[3], &end, 10);
    const bool wOk = end && *end == 0;
    const long h = std::strtol(argv[4], &end, 10);
    if (!wOk || !end || *end || w < 1 || h < 1 || w > 16384 || h > 16384) {
      std::fprintf(stderr, "error: WIDTH and HEIGHT must be whole numbers from 1 to 16384\n");
      return 2;
    }
    width = static_cast<int>(w);
    height = static_cast<int>(h);
  }
  return RunWithHeadlessDocument(argc, argv, argv[1], structure, [&](CWBriselDoc* doc) {
    int status = 0;
    // The canvas's defaults: minimum feature 10 pixels, every level,
    // arrays in full, outlines only, texts on, axis bands kept free.
    LayoutRenderSettings settings;
    settings.minFeature = 10;
    ViewState view;
    DataRange* r = doc->GetDataRange();
    ViewDataRange range{r->x1, r->y1, r->x2, r->y2};
    view.ComputeFit(&range, width, height, true);
    r->x1 = range.x1, r->y1 = range.y1, r->x2 = range.x2, r->y2 = range.y2;
    const PaintColour background = PaintRGB(192, 192, 192);
    PixelBuffer picture;
    double best = 1e300, bestCpu = 1e300;
    const auto begin = std::chrono::steady_clock::now();
    for (int run = 0; run < 10; ++run) {
      const auto start = std::chrono::steady_clock::now();
      const double cpuStart = ThreadCpuSeconds();
      LayoutPictureJob job;
      PrepareLayoutPicture(doc, view, settings, background, width, height, &job);
      picture.Resize(width, height, background);
      std::vector<PaintTextOp> leftovers;
      DrawLayoutPicture(job, picture, &leftovers, nullptr);
      FinishLayoutPicture(picture, leftovers);
      const double cpu = ThreadCpuSeconds() - cpuStart;
      const auto end = std::chrono::steady_clock::now();
      const double wall = std::chrono::duration<double>(end - start).count();
      best = std::min(best, wall);
      bestCpu = std::min(bestCpu, cpu);
      if (run >= 2 && std::chrono::duration<double>(end - begin).count() > 3.0) break;
    }
    int64_t set = 0;
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) set += picture.At(x, y) != background;
    if (!WriteBmp(argv[2], picture)) {
      std::printf("error: cannot write %s\n", argv[2]);
      status = 1;
    } else {
      const char* name = doc->GetActiveTopStructureName();
      std::printf("seconds=%.4f\ncpu_seconds=%.4f\npixels_set=%lld\nstructure=%s\n", best, bestCpu,
                  static_cast<long long>(set), name ? name : "");
    }
    return status;
  });
}

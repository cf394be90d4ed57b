// snap-bench FILE [N] [--structure NAME]: reads a layout through the viewer's
// own loader without dialogs, takes the top structure NAME (default: the
// first top structure with the deepest hierarchy) and runs the ruler's
// nearest vertex or edge search the way a mouse move in ruler mode does with
// the whole structure in view (fully zoomed out): N x N query points over the
// data range (default 5 x 5), each searched within the visible rectangle.
// Prints
//   queries=N        searches made
//   max_ms=T         the slowest search
//   median_ms=T      the median search
//   mean_ms=T        the mean search
//   found=K          searches that found a point
//   structure=NAME   the structure searched
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "HeadlessDocument.h"
#include "document/BriselDoc.h"
#include "layoutdb/LayoutTypes.h"
#include "view/core/CanvasDecorations.h"

int main(int argc, char** argv) {
  bool badOption = false;
  const std::string structure = TakeStructureOption(argc, argv, &badOption);
  if (badOption) {
    std::fprintf(stderr, "error: --structure needs a name\n");
    return 2;
  }
  if (argc != 2 && argc != 3) {
    std::fprintf(stderr, "usage: snap-bench FILE [N] [--structure NAME]\n");
    return 2;
  }
  int n = 5;
  if (argc == 3) {
    char* end = nullptr;
    const long v = std::strtol(argv[2], &end, 10);
    if (!end || *end || v < 1 || v > 100) {
      std::fprintf(stderr, "error: N must be a whole number from 1 to 100\n");
      return 2;
    }
    n = static_cast<int>(v);
  }
  return RunWithHeadlessDocument(argc, argv, argv[1], structure, [n](CWBriselDoc* doc) {
    // What a 1200 x 800 canvas shows fully zoomed out.
    DataRange* r = doc->GetDataRange();
    ViewDataRange range{r->x1, r->y1, r->x2, r->y2};
    ViewState view;
    view.ComputeFit(&range, 1200, 800, true);
    WorldRect visible;
    VisibleWorldRect(view, range, 1200, 800, &visible);
    const double pixel = 1 / view.fitScale;
    std::vector<double> ms;
    int found = 0;
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j) {
        const DPoint q{range.x1 + (range.x2 - range.x1) * (i + 0.5) / n,
                       range.y1 + (range.y2 - range.y1) * (j + 0.5) / n};
        const auto start = std::chrono::steady_clock::now();
        PaintPointF point;
        double distance = 0;
        found += NearestLayoutPoint(doc, {q.x, q.y}, visible, pixel, &point, &distance);
        const auto end = std::chrono::steady_clock::now();
        ms.push_back(std::chrono::duration<double, std::milli>(end - start).count());
      }
    std::vector<double> sorted = ms;
    std::sort(sorted.begin(), sorted.end());
    double sum = 0;
    for (double v : ms) sum += v;
    const char* name = doc->GetActiveTopStructureName();
    std::printf("queries=%zu\nmax_ms=%.3f\nmedian_ms=%.3f\nmean_ms=%.3f\nfound=%d\nstructure=%s\n", ms.size(),
                sorted.back(), sorted[sorted.size() / 2], sum / static_cast<double>(ms.size()), found,
                name ? name : "");
    return 0;
  });
}

// Speed of the GDSII first pass against the full read: one synthetic layout
// (cells of rectangles, paths and texts on ten layers, each cell placing the
// previous ones) written as plain and as gzip GDSII; each file is scanned and
// read several times and the best time per record is printed.
//   build-release/bench/gds_scan_bench [thousands of elements, default 2000]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>

#include "formats/GDSReader.h"
#include "formats/GDSScanner.h"
#include "support/GdsBuilder.h"
#include "support/GzipFile.h"
#include "layoutdb/LayoutOwner.h"
#include "support/TempDir.h"

namespace {

GdsBuilder::Bytes MakeLayout(size_t elements, size_t perCell) {
  GdsBuilder g;
  g.Begin();
  for (size_t i = 0; i < elements; ++i) {
    size_t cell = i / perCell;
    if (i % perCell == 0) {
      if (i) g.EndStr();
      g.BgnStr().StrName("C" + std::to_string(cell));
      for (size_t k = 1; k <= 3 && k <= cell; ++k)
        g.SRef().SName("C" + std::to_string(cell - k)).XY({{int32_t(k) * 100, 0}}).EndEl();
    }
    int layer = static_cast<int>(i % 10);
    int32_t x = static_cast<int32_t>((i * 7919) % 1000000), y = static_cast<int32_t>((i * 104729) % 1000000);
    switch (i % 3) {
      case 0: g.Rect(layer, 0, x, y, x + 100, y + 40); break;
      case 1: g.Path().Layer(layer).DataType(1).Width(10).XY({{x, y}, {x + 50, y}, {x + 50, y + 70}}).EndEl(); break;
      default: g.Text().Layer(layer).TextType(0).XY({{x, y}}).StringRec("T").EndEl(); break;
    }
  }
  return g.EndStr().EndLib().Take();
}

double Best(int runs, const std::function<void()>& f) {
  double best = 1e30;
  for (int r = 0; r < runs; ++r) {
    auto t0 = std::chrono::steady_clock::now();
    f();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  size_t thousands = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 2000;
  size_t elements = thousands * 1000;
  TempDir dir;
  GdsBuilder::Bytes bytes = MakeLayout(elements, 500);
  std::string plain = dir.Write("bench.gds", bytes);
  std::string zipped = WriteGzipBytes(dir.Path("bench.gds.gz"), bytes);
  std::printf("%zu elements, %.1f MB\n", elements, double(bytes.size()) / 1e6);
  for (FileType kind : {FileType::kFileGDSII, FileType::kFileGDSIIGzip}) {
    const std::string& path = IsGzipKind(kind) ? zipped : plain;
    double scan = Best(3, [&] {
      CUnitsDocument doc;
      CGDSScanner s;
      s.SetDocument(&doc);
      s.SetFileKind(kind);
      s.ScanFile(path.c_str());
    });
    double read = Best(3, [&] {
      CUnitsDocument doc;
      CGDSReader r;
      r.SetDocument(&doc);
      r.SetFileKind(kind);
      r.ReadFile(path.c_str());
    });
    std::printf("%s: scan %.3f s (%.1f ns/element), read %.3f s (%.1f ns/element)\n", IsGzipKind(kind) ? "gzip" : "plain",
                scan, scan * 1e9 / double(elements), read, read * 1e9 / double(elements));
  }
  return 0;
}

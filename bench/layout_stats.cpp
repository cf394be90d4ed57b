// layout-stats [--threads N] [--scan | --only NAME] FILE: reads a layout file through the
// viewer's reading code (the kind found by content) and prints one line of
// totals:
//   structures=N boundaries=N boxes=N paths=N texts=N srefs=N arefs=N shapes=N
//   placements=N seconds=S peak_rss_mb=M levels=N top_structures=A,B bbox=x1,y1,x2,y2
// --scan runs only the first pass (GDSII or OASIS) and prints the scan
// database's totals:
//   structures=N boundaries=N boxes=N paths=N texts=N srefs=N arefs=N
//   xy_pairs=N seconds=S peak_rss_mb=M
// --only NAME reads as the viewer does with the scan on and NAME chosen: the
// scan, the collection of NAME and what it references, the scanner released,
// then the read keeping those structures only; the line above follows
// "selected=N scan_seconds=S" (seconds are those of the read).
// --threads N: the threads of the read (default: what the viewer uses; 1: the
// calling thread alone).
// On failure: "error: MESSAGE" and a non-zero exit status.
#include <sys/resource.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "document/FileKind.h"
#include "BenchRead.h"
#include "base/LayoutError.h"
#include "formats/GDSReader.h"
#include "formats/GDSScanLib.h"
#include "formats/GDSScanner.h"
#include "formats/OASReader.h"
#include "formats/OASScanner.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/LayoutCounts.h"
#include "layoutdb/ModelLog.h"

namespace {

void QuietLog(ModelLogLevel, const char*) {}

double PeakRssMb() {
  struct rusage ru;
  getrusage(RUSAGE_SELF, &ru);
  return static_cast<double>(ru.ru_maxrss) / 1024.0;
}

int Fail(const std::string& message) {
  std::string m = message;
  std::replace(m.begin(), m.end(), '\n', ' ');
  std::printf("error: %s\n", m.c_str());
  return 1;
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The first pass over the file, by the scanner of its kind.
struct BenchScan {
  std::unique_ptr<CGDSScanner> gds;
  std::unique_ptr<COASScanner> oas;
  explicit operator bool() const { return gds || oas; }
  void GetTopStructures(std::vector<CGDSScanStructure*>& out) const {
    if (gds) gds->GetTopStructures(out);
    if (oas) oas->GetTopStructures(out);
  }
  std::unordered_map<uint64_t, std::string> CellNames() const {
    return oas ? oas->GetCellNames() : std::unordered_map<uint64_t, std::string>();
  }
};

template <class Scanner>
std::unique_ptr<Scanner> ScanWith(const char* path, FileType kind, CUnitsDocument* doc) {
  auto scanner = std::make_unique<Scanner>();
  scanner->SetDocument(doc);
  scanner->SetFileKind(kind);
  scanner->ScanFile(path);
  return scanner;
}

// Empty for a kind without a scanner.
BenchScan Scan(const char* path, FileType kind, CUnitsDocument* doc) {
  BenchScan scan;
  if (IsGdsKind(kind)) scan.gds = ScanWith<CGDSScanner>(path, kind, doc);
  if (IsOasisKind(kind)) scan.oas = ScanWith<COASScanner>(path, kind, doc);
  return scan;
}

int RunScan(const char* path, FileType kind) {
  CUnitsDocument doc;
  auto start = std::chrono::steady_clock::now();
  BenchScan scanner = Scan(path, kind, &doc);
  if (!scanner) return Fail("file kind not recognised");
  const double seconds = SecondsSince(start);
  std::vector<CGDSScanStructure*> all;
  scanner.GetTopStructures(all);
  uint64_t v[7] = {0, 0, 0, 0, 0, 0, 0};  // boundaries boxes paths texts srefs arefs pairs
  for (const CGDSScanStructure* s : all) {
    for (const auto& kv : s->GetLayerCounts()) {
      v[0] += kv.second.boundaries;
      v[1] += kv.second.boxes;
      v[2] += kv.second.paths;
      v[3] += kv.second.texts;
    }
    v[4] += s->GetSRefCount();
    v[5] += s->GetARefCount();
    v[6] += s->GetPointCount();
  }
  std::printf("structures=%zu boundaries=%" PRIu64 " boxes=%" PRIu64 " paths=%" PRIu64 " texts=%" PRIu64
              " srefs=%" PRIu64 " arefs=%" PRIu64 " xy_pairs=%" PRIu64 " seconds=%.3f peak_rss_mb=%.1f\n",
              all.size(), v[0], v[1], v[2], v[3], v[4], v[5], v[6], seconds, PeakRssMb());
  return 0;
}

int Run(const char* path, const char* only, unsigned threads) {
  std::string kindMessage;
  FileType kind = GetFileType(path, [&](const std::string& text) { kindMessage = text; });
  CUnitsDocument doc;
  // With a chosen structure: the scan stages as the loader runs them.
  StrNameSet selection;
  std::unordered_map<uint64_t, std::string> cellNames;
  if (only) {
    auto scanStart = std::chrono::steady_clock::now();
    BenchScan scanner = Scan(path, kind, &doc);
    if (!scanner) return Fail("file kind not recognised");
    std::vector<CGDSScanStructure*> all;
    scanner.GetTopStructures(all);
    const CGDSScanStructure* chosen = nullptr;
    for (const CGDSScanStructure* s : all)
      if (s->GetName() && std::string(s->GetName()) == only) chosen = s;
    if (!chosen) return Fail(std::string("no structure named ") + only);
    uint32_t counter = 0;
    chosen->CollectSelection(&selection, &counter, static_cast<uint32_t>(all.size()));
    cellNames = scanner.CellNames();
    scanner = BenchScan();  // the end of the collection
    std::printf("selected=%zu scan_seconds=%.3f ", selection.size(), SecondsSince(scanStart));
  }
  if (!IsGdsKind(kind) && !IsOasisKind(kind))
    return Fail(kindMessage.empty() ? "file kind not recognised" : kindMessage);
  auto start = std::chrono::steady_clock::now();
  BenchLayout layout = ReadBenchLayout(path, kind, &doc, only ? &selection : nullptr, std::move(cellNames), threads);
  CGDSLib* lib = layout.First();
  double seconds = SecondsSince(start);
  if (!lib) return Fail("no library read");

  LayoutCounts c;
  CountLibrary(*lib, &c);

  // Hierarchy: resolution, depths and the box of the first top structure,
  // through the library as the GDSII reader's passes do.
  for (CGDSStructure* s : lib->GetStructures()) lib->ResolveStructRefs(s);
  std::vector<CGDSStructure*> all;
  lib->CollectAllNodes(all);
  CGDSReader passes;
  passes.ComputeDataRanges(&doc, all);
  std::vector<CGDSStructure*> tops = FindUnplacedStructures(*lib);
  std::sort(tops.begin(), tops.end(),
            [](CGDSStructure* a, CGDSStructure* b) { return std::string(a->GetName()) < b->GetName(); });
  int levels = 0;
  for (CGDSStructure* s : lib->GetStructures()) levels = std::max(levels, s->GetLevel());
  std::string topNames;
  for (size_t i = 0; i < tops.size() && i < 8; ++i) topNames += (i ? "," : "") + std::string(tops[i]->GetName());
  std::string bbox = "none";
  if (!tops.empty()) {
    lib->CalcHierBBoxes(tops.front());
    DPoint lo, hi;
    if (tops.front()->GetBBox(&lo, &hi)) {
      double u = lib->userUnits > 0 ? lib->userUnits : 1.0;
      char b[160];
      std::snprintf(b, sizeof b, "%.0f,%.0f,%.0f,%.0f", std::round(lo.x / u), std::round(lo.y / u),
                    std::round(hi.x / u), std::round(hi.y / u));
      bbox = b;
    }
  }

  std::printf("structures=%" PRIu64 " boundaries=%" PRIu64 " boxes=%" PRIu64 " paths=%" PRIu64 " texts=%" PRIu64
              " srefs=%" PRIu64 " arefs=%" PRIu64 " shapes=%" PRIu64 " placements=%" PRIu64
              " seconds=%.3f peak_rss_mb=%.1f levels=%d top_structures=%s bbox=%s\n",
              c.structures, c.boundaries, c.boxes, c.paths, c.texts, c.srefs, c.arefs, c.shapes, c.placements,
              seconds, PeakRssMb(), levels, topNames.c_str(), bbox.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int threadsOption = TakeThreadsOption(argc, argv, "layout-stats");
  if (threadsOption < 0) return 2;
  const unsigned threads = static_cast<unsigned>(threadsOption);
  const std::string first = argc > 1 ? argv[1] : "";
  const bool scan = argc == 3 && first == "--scan";
  const bool only = argc == 4 && first == "--only";
  if (argc != 2 && !scan && !only) {
    std::fprintf(stderr, "usage: layout-stats [--threads N] [--scan | --only NAME] FILE\n");
    return 2;
  }
  SetModelLogSink(&QuietLog);
  try {
    const char* path = argv[argc - 1];
    if (scan) {
      std::string kindMessage;
      return RunScan(path, GetFileType(path, [&](const std::string& text) { kindMessage = text; }));
    }
    return Run(path, only ? argv[2] : nullptr, threads);
  } catch (const CGDSError& e) {
    return Fail(e.GetMessage());
  } catch (const COASError& e) {
    return Fail(e.GetMessage());
  } catch (const std::bad_alloc&) {
    return Fail("out of memory");
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

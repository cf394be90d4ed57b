// layout-stats FILE: reads a layout file through the viewer's reading code
// (the kind found by content) and prints one line of totals:
//   structures=N boundaries=N boxes=N paths=N texts=N srefs=N arefs=N shapes=N
//   placements=N seconds=S peak_rss_mb=M levels=N top_structures=A,B bbox=x1,y1,x2,y2
// On failure: "error: MESSAGE" and a non-zero exit status.
#include <sys/resource.h>

#include <algorithm>
#include <cfloat>
#include <chrono>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "document/FileKind.h"
#include "base/LayoutError.h"
#include "formats/GDSReader.h"
#include "formats/OASReader.h"
#include "layoutdb/DocumentServices.h"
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

int Run(const char* path) {
  std::string kindMessage;
  int kind = GetFileType(path, [&](const std::string& text) { kindMessage = text; });
  CUnitsDocument doc;
  auto start = std::chrono::steady_clock::now();
  std::unique_ptr<CGDSReader> gds;
  std::unique_ptr<COASReader> oas;
  CGDSLib* lib = nullptr;
  if (kind == kFileGDSII || kind == kFileGDSIIGzip) {
    gds = std::make_unique<CGDSReader>();
    gds->SetDocument(&doc);
    gds->SetFileKind(kind);
    gds->ReadFile(path);
    lib = gds->GetLib();
  } else if (kind == kFileOASIS || kind == kFileOASISGzip) {
    oas = std::make_unique<COASReader>();
    oas->SetDocument(&doc);
    oas->SetFileKind(kind);
    oas->ReadFile(path);
    if (oas->GetLibs().empty()) return Fail("no library read");
    lib = oas->GetLibs()[0];
  } else {
    return Fail(kindMessage.empty() ? "file kind not recognised" : kindMessage);
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();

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
  if (argc != 2) {
    std::fprintf(stderr, "usage: layout-stats FILE\n");
    return 2;
  }
  SetModelLogSink(&QuietLog);
  try {
    return Run(argv[1]);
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

// close_bench FILE [ROUNDS]: memory returned after closing. Opens the layout
// file as the viewer does (read, reference resolution, depths and data
// ranges), releases it the way closing its document does, ROUNDS times
// (default 5), and prints the resident memory before the first open, while
// open and after each close:
//   round=N rss_open_mb=M rss_closed_mb=M private_heap_mb=M malloc_free_mb=M close_seconds=S
//   rss_before_mb=M rss_after_mb=M held_mb=M
// held_mb is what the process still holds after the last close beyond what it
// held before the first open; private_heap_mb is what the private heap holds
// from the system, malloc_free_mb what the general heap keeps free.
#include <malloc.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "BenchRead.h"
#include "base/LayoutError.h"
#include "formats/GDSReader.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/ModelLog.h"
#include "layoutdb/PrivateHeap.h"

namespace {

void QuietLog(ModelLogLevel, const char*) {}

double RssMb() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (!f) return -1;
  long pages = 0, resident = 0;
  if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = -1;
  std::fclose(f);
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / 1048576.0;
}

// Reads the file and runs the passes the document runs after a read.
void OpenAndClose(const char* path, FileType kind, double* openMb, std::chrono::steady_clock::time_point* closing) {
  CUnitsDocument doc;
  BenchLayout layout = ReadBenchLayout(path, kind, &doc);
  const std::vector<CGDSLib*>& libs = layout.libs;
  std::vector<CGDSStructure*> all;
  for (CGDSLib* lib : libs) {
    for (CGDSStructure* s : lib->GetStructures()) lib->ResolveStructRefs(s);
    lib->CollectAllNodes(all);
  }
  CGDSReader::ComputeDataRanges(&doc, all);
  *openMb = RssMb();
  *closing = std::chrono::steady_clock::now();
  // The readers own their libraries: releasing them is closing the document.
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: close_bench FILE [ROUNDS]\n");
    return 2;
  }
  SetModelLogSink(&QuietLog);
  const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
  std::string kindMessage;
  FileType kind = BenchFileKind(argv[1], &kindMessage);
  if (!kindMessage.empty()) {
    std::printf("error: %s\n", kindMessage.c_str());
    return 1;
  }
  const double before = RssMb();
  double after = before;
  try {
    for (int r = 1; r <= rounds; ++r) {
      double open = 0;
      std::chrono::steady_clock::time_point closing;
      OpenAndClose(argv[1], kind, &open, &closing);
      const double closeSeconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - closing).count();
      after = RssMb();
      struct mallinfo2 mi = mallinfo2();
      std::printf("round=%d rss_open_mb=%.1f rss_closed_mb=%.1f private_heap_mb=%.1f malloc_free_mb=%.1f close_seconds=%.3f\n",
                  r, open, after, static_cast<double>(privheap::Footprint()) / 1048576.0,
                  static_cast<double>(mi.fordblks) / 1048576.0, closeSeconds);
      std::fflush(stdout);
    }
  } catch (const CGDSError& e) {
    std::printf("error: %s\n", e.GetMessage().c_str());
    return 1;
  } catch (const COASError& e) {
    std::printf("error: %s\n", e.GetMessage().c_str());
    return 1;
  } catch (const std::exception& e) {
    std::printf("error: %s\n", e.what());
    return 1;
  }
  std::printf("rss_before_mb=%.1f rss_after_mb=%.1f held_mb=%.1f\n", before, after, after - before);
  return 0;
}

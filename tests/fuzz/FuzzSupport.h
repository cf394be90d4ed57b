// Shared pieces of the fuzz targets: the input as a file for the readers that
// take a path, and the passes a document runs over a library it read.
#pragma once
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "formats/GDSReader.h"
#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/LayoutCounts.h"
#include "layoutdb/ModelLog.h"

namespace fuzz {

inline void QuietLog(ModelLogLevel, const char*) {}

// The fuzz input written to a file of this process (in memory where /dev/shm
// exists); the file stays for the next input.
inline const char* InputFile(const uint8_t* data, size_t size) {
  static std::string path = [] {
    const char* dir = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : (std::getenv("TMPDIR") ? std::getenv("TMPDIR") : "/tmp");
    return std::string(dir) + "/quarnel-fuzz-" + std::to_string(getpid());
  }();
  static bool quiet = (SetModelLogSink(&QuietLog), true);
  (void)quiet;
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (size && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  return path.c_str();
}

inline bool Gzipped(const uint8_t* data, size_t size) { return size >= 2 && data[0] == 0x1f && data[1] == 0x8b; }

// Counting, reference resolution, data ranges, the top structures sorted by
// name and the box of the first one, as a document does after a read.
inline void RunDocumentPasses(CGDSLib& lib, ILayoutOwner& doc) {
  LayoutCounts counts;
  CountLibrary(lib, &counts);
  for (CGDSStructure* s : lib.GetStructures()) lib.ResolveStructRefs(s);
  std::vector<CGDSStructure*> all;
  lib.CollectAllNodes(all);
  CGDSReader::ComputeDataRanges(&doc, all);
  std::vector<CGDSStructure*> tops = FindUnplacedStructures(lib);
  std::sort(tops.begin(), tops.end(),
            [](CGDSStructure* a, CGDSStructure* b) { return std::string(a->GetName()) < b->GetName(); });
  if (!tops.empty()) lib.CalcHierBBoxes(tops.front());
}

}  // namespace fuzz

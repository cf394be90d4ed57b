// The benchmarks' one way to read a layout file the viewer reads (GDSII or
// OASIS, plain or gzip): the file kind picks the reader, and the result keeps
// the reader, which owns the libraries it read.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "document/FileKind.h"
#include "formats/GDSReader.h"
#include "formats/OASReader.h"
#include "layoutdb/GDSLib.h"

struct BenchLayout {
  std::unique_ptr<CGDSReader> gds;
  std::unique_ptr<COASReader> oas;
  std::vector<CGDSLib*> libs;  // in file order
  CGDSLib* First() const { return libs.empty() ? nullptr : libs.front(); }
};

// Takes a leading "--threads N" (1 to 256) off the command line: its value,
// 0 without one; -1 after a message on stderr when N is out of range.
inline int TakeThreadsOption(int& argc, char**& argv, const char* tool) {
  if (argc <= 2 || std::string(argv[1]) != "--threads") return 0;
  const int n = std::atoi(argv[2]);
  if (n < 1 || n > 256) {
    std::fprintf(stderr, "%s: --threads takes 1 to 256\n", tool);
    return -1;
  }
  argv[2] = argv[0];
  argc -= 2;
  argv += 2;
  return n;
}

// The kind of PATH as the viewer decides it; *message explains a kind that is
// not a layout.
inline FileType BenchFileKind(const char* path, std::string* message) {
  std::string text;
  FileType kind = GetFileType(path, [&](const std::string& t) { text = t; });
  if (!IsGdsKind(kind) && !IsOasisKind(kind)) *message = text.empty() ? "file kind not recognised" : text;
  return kind;
}

// Reads PATH of the given kind for DOC; the read keeps only SELECTION when
// one is given (an OASIS read judges cells opened by number by the scan's
// CELL_NAMES). THREADS as the readers take them (0: the viewer's default).
// Reading faults are thrown as the readers throw them.
inline BenchLayout ReadBenchLayout(const char* path, FileType kind, ILayoutOwner* doc,
                                   const StrNameSet* selection = nullptr,
                                   std::unordered_map<uint64_t, std::string> cellNames = {}, unsigned threads = 0) {
  BenchLayout out;
  if (IsGdsKind(kind)) {
    out.gds = std::make_unique<CGDSReader>();
    out.gds->SetThreads(threads);
    out.gds->SetDocument(doc);
    out.gds->SetFileKind(kind);
    if (selection) {
      out.gds->SetSelection(selection);
      out.gds->SetIgnoreSelection(false);
    }
    out.gds->ReadFile(path);
    out.libs = out.gds->GetLibraries();
    if (out.libs.empty()) out.libs.push_back(out.gds->GetLib());  // throws when there is none
  } else if (IsOasisKind(kind)) {
    out.oas = std::make_unique<COASReader>();
    out.oas->SetThreads(threads);
    out.oas->SetDocument(doc);
    out.oas->SetFileKind(kind);
    if (selection) {
      out.oas->SetSelection(selection);
      out.oas->SetCellNameHints(std::move(cellNames));
    }
    out.oas->ReadFile(path);
    out.libs = out.oas->GetLibs();
  }
  return out;
}

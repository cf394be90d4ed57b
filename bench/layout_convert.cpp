// layout-convert [--threads N] IN OUT.gds: reads a layout file the viewer opens (GDSII or
// OASIS, plain or gzip; the kind by content) with every layer shown, resolves
// its references as the loader does, and writes the whole library through the
// GDSII writer as the view's save command does. Prints
//   seconds_read=S seconds_write=S
// On failure: "error: MESSAGE" and exit status 1.
// --threads N: the threads of the read (default: what the viewer uses; 1: the
// calling thread alone).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <memory>
#include <new>
#include <string>

#include "BenchRead.h"
#include "base/LayoutError.h"
#include "formats/GDSWriter.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/ModelLog.h"
#include "support/VisibleLayersDocument.h"

namespace {

void QuietLog(ModelLogLevel, const char*) {}

int Fail(const std::string& message) {
  std::string m = message;
  std::replace(m.begin(), m.end(), '\n', ' ');
  std::printf("error: %s\n", m.c_str());
  return 1;
}

double Since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

int Run(const char* in, const char* out, unsigned threads) {
  std::string kindMessage;
  FileType kind = BenchFileKind(in, &kindMessage);
  if (!kindMessage.empty()) return Fail(kindMessage);
  VisibleLayersDocument doc;
  auto start = std::chrono::steady_clock::now();
  BenchLayout layout = ReadBenchLayout(in, kind, &doc, nullptr, {}, threads);
  CGDSLib* lib = layout.First();
  if (!lib) return Fail("no library read");
  for (CGDSStructure* s : lib->GetStructures()) lib->ResolveStructRefs(s);
  doc.SetLib(lib);
  double readSeconds = Since(start);

  start = std::chrono::steady_clock::now();
  CDBGDSWriter writer;
  writer.SetDocument(&doc);
  writer.WriteFile(out);
  double writeSeconds = Since(start);
  std::printf("seconds_read=%.3f seconds_write=%.3f\n", readSeconds, writeSeconds);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const int threadsOption = TakeThreadsOption(argc, argv, "layout-convert");
  if (threadsOption < 0) return 2;
  const unsigned threads = static_cast<unsigned>(threadsOption);
  if (argc != 3) {
    std::fprintf(stderr, "usage: layout-convert [--threads N] IN OUT.gds\n");
    return 2;
  }
  SetModelLogSink(&QuietLog);
  try {
    return Run(argv[1], argv[2], threads);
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

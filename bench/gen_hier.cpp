// gen_hier gds|oas chain|tree OUT [STRUCTURES]: writes a file of many
// structures (default 100,000) for the scale benchmark (bench/scale_bench.sh).
//   chain: structure S0 places S1, which places S2, ... (each holds one
//          rectangle, so the hierarchy is STRUCTURES levels deep);
//   tree:  TOP places every other structure once, each holding one rectangle.
// Structures are written parents first, so every reference names a structure
// that comes later in the file. The OASIS files open cells by reference
// number and give the CELLNAME table only at the end: every name is a forward
// reference.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "BenchGds.h"
#include "support/OasisBuilder.h"

namespace {

std::string Name(long long i, bool tree) {
  if (tree && i == 0) return "TOP";
  return (tree ? "LEAF" : "S") + std::to_string(i);
}

// Whom structure i places: -1 none.
long long Child(long long i, long long n, bool tree, long long k) {
  if (tree) return i == 0 && k + 1 < n ? k + 1 : -1;
  return k == 0 && i + 1 < n ? i + 1 : -1;
}

void WriteGds(FILE* f, long long n, bool tree) {
  benchgds::Writer w(f);
  w.Prologue("SCALE");
  for (long long i = 0; i < n; ++i) {
    w.BeginStructure(Name(i, tree));
    int32_t x = int32_t(i % 1000) * 10, y = int32_t(i / 1000) * 10;
    w.Record(8, 0);
    w.Int16(13, int(i % 4));
    w.Int16(14, 0);
    w.Int32s(16, {x, y, x + 5, y, x + 5, y + 5, x, y + 5, x, y});
    w.Record(17, 0);
    for (long long k = 0;; ++k) {
      long long c = Child(i, n, tree, k);
      if (c < 0) break;
      w.Record(10, 0);
      w.String(18, Name(c, tree));
      w.Int32s(16, {int32_t(k % 1000) * 20, int32_t(k / 1000) * 20});
      w.Record(17, 0);
    }
    w.Record(7, 0);
  }
  w.Record(4, 0);
}

void WriteOas(FILE* f, long long n, bool tree) {
  OasisBuilder b;
  b.Magic().Start(1000, true);
  auto flush = [&](OasisBuilder& out, bool all) {
    if (all || out.size() > (1 << 20)) {
      std::fwrite(out.bytes().data(), 1, out.size(), f);
      out = OasisBuilder();
    }
  };
  for (long long i = 0; i < n; ++i) {
    b.Cell(uint64_t(i));
    int32_t x = int32_t(i % 1000) * 10, y = int32_t(i / 1000) * 10;
    b.Rect(unsigned(i % 4), 0, 5, 5, x, y);
    for (long long k = 0;; ++k) {
      long long c = Child(i, n, tree, k);
      if (c < 0) break;
      // PLACEMENT by reference number, x and y given, no repetition.
      b.U(OasisBuilder::PLACEMENT).Byte(0xF0).U(uint64_t(c)).S((k % 1000) * 20).S((k / 1000) * 20);
    }
    flush(b, false);
  }
  for (long long i = 0; i < n; ++i) b.CellName(Name(i, tree));
  b.End(true);
  flush(b, true);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4 || (std::strcmp(argv[1], "gds") && std::strcmp(argv[1], "oas")) ||
      (std::strcmp(argv[2], "chain") && std::strcmp(argv[2], "tree"))) {
    std::fprintf(stderr, "usage: gen_hier gds|oas chain|tree OUT [STRUCTURES]\n");
    return 2;
  }
  long long n = argc > 4 ? std::atoll(argv[4]) : 100000;
  if (n < 1) n = 1;
  FILE* f = std::fopen(argv[3], "wb");
  if (!f) {
    std::perror(argv[3]);
    return 1;
  }
  const bool tree = std::strcmp(argv[2], "tree") == 0;
  if (argv[1][0] == 'g')
    WriteGds(f, n, tree);
  else
    WriteOas(f, n, tree);
  std::fclose(f);
  return 0;
}

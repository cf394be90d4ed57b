// gen_flat_gds OUT [ELEMENTS]: writes a flat GDSII file for reading
// benchmarks: one structure holding ELEMENTS (default 4,000,000) boundaries and
// paths in equal parts on 16 layers, rectangles and 2-point paths of varying
// sizes at pseudo-random places (so that no boundary is a shifted copy of a
// recent one). About 56 bytes per element.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchGds.h"

using namespace benchgds;

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_flat_gds OUT [ELEMENTS]\n");
    return 2;
  }
  long long n = argc > 2 ? std::atoll(argv[2]) : 4000000;
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  {
    Writer w(f);
    w.Prologue("BENCH");
    w.BeginStructure("TOP");
    for (long long i = 0; i < n; ++i) {
      int32_t x = int32_t(Next() % 10000000), y = int32_t(Next() % 10000000);
      int32_t dx = 50 + int32_t(Next() % 2000), dy = 50 + int32_t(Next() % 2000);
      int layer = int(Next() % 16);
      if (i % 2 == 0) {
        w.Record(8, 0);
        w.Int16(13, layer);
        w.Int16(14, 0);
        w.Int32s(16, {x, y, x + dx, y, x + dx, y + dy, x, y + dy, x, y});
      } else {
        w.Record(9, 0);
        w.Int16(13, layer);
        w.Int16(14, 0);
        w.Int32s(15, {40 + int32_t(Next() % 100)});
        w.Int32s(16, {x, y, x + dx, y});
      }
      w.Record(17, 0);
    }
    w.Record(7, 0);
    w.Record(4, 0);
  }
  std::fclose(f);
  return 0;
}

// gen_oas OUT [SHAPES]: writes an OASIS file of about SHAPES shapes (default
// 4,000,000, repetitions counted one per position) for reading benchmarks, as
// production writers encode layouts: cells of rectangles (a few sizes, so
// boundaries of equal size are common), pentagons and paths on 16 layers,
// every tenth rectangle repeated on a 4 x 4 grid, each cell's records packed
// into CBLOCKs of about 4,000 records; TOP places every cell once.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchGds.h"
#include "support/OasisBuilder.h"

namespace {

constexpr long long kShapesPerCell = 20000;
constexpr int kRecordsPerBlock = 4000;

void Put(FILE* f, OasisBuilder& b) {
  std::fwrite(b.bytes().data(), 1, b.size(), f);
  b = OasisBuilder();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_oas OUT [SHAPES]\n");
    return 2;
  }
  long long total = argc > 2 ? std::atoll(argv[2]) : 4000000;
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  using benchgds::Next;
  OasisBuilder out;
  out.Magic().Start(1000);
  long long made = 0;
  int cells = 0;
  while (made < total) {
    out.Cell("C" + std::to_string(cells++));
    Put(f, out);
    long long inCell = 0;
    while (inCell < kShapesPerCell && made < total) {
      OasisBuilder block;
      for (int r = 0; r < kRecordsPerBlock && inCell < kShapesPerCell && made < total; ++r) {
        int64_t x = Next() % 2000000, y = Next() % 2000000;
        unsigned layer = Next() % 16;
        unsigned kind = Next() % 10;
        if (kind < 6) {
          uint64_t w = 100 + 20 * (Next() % 4), h = 40 + 20 * (Next() % 2);
          bool repeated = kind == 0;
          block.U(OasisBuilder::RECTANGLE).Byte(repeated ? 0x7F : 0x7B).U(layer).U(0).U(w).U(h).S(x).S(y);
          if (repeated) block.U(1).U(2).U(2).U(w + 60).U(h + 60);  // 4 x 4
          long long n = repeated ? 16 : 1;
          inCell += n;
          made += n;
        } else if (kind < 8) {
          int32_t w = 100 + int32_t(Next() % 50), h = 40 + int32_t(Next() % 17);
          block.U(OasisBuilder::POLYGON).Byte(0x3B).U(layer).U(0).U(4).U(4);
          block.GDeltaXY(w, 0).GDeltaXY(0, h).GDeltaXY(-w / 2, h).GDeltaXY(-w / 2, -h);
          block.S(x).S(y);
          ++inCell;
          ++made;
        } else {
          uint64_t a = 100 + Next() % 300, b = 40 + Next() % 100;
          block.U(OasisBuilder::PATH).Byte(0x7B).U(layer).U(0).U(5).U(2).U(3);
          block.Delta2(a, 0).Delta2(b, 1).Delta2(a, 0);
          block.S(x).S(y);
          ++inCell;
          ++made;
        }
      }
      out.CBlock(block.bytes());
      Put(f, out);
    }
  }
  out.Cell("TOP");
  for (int c = 0; c < cells; ++c)
    out.U(OasisBuilder::PLACEMENT).Byte(0xB0).Str("C" + std::to_string(c)).S(0).S(0);
  out.End();
  Put(f, out);
  std::fclose(f);
  return 0;
}

// gen_text_gds OUT [PLACEMENTS]: writes a GDSII standard-cell block for the
// text drawing benchmark: 300 cells of rectangles and short labels (pins and
// net names) placed PLACEMENTS times (default 10,000) in rows, as a placed
// and routed block looks. With the default about 430 thousand shapes and 212
// thousand texts once the placements are flattened.
//   gen_text_gds block.gds && render-file block.gds block.bmp
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "BenchGds.h"

using namespace benchgds;

namespace {

constexpr int kCells = 300;
constexpr int32_t kRowHeight = 2720;  // 2.72 um rows
constexpr int32_t kSite = 460;        // placement site width

struct Cell {
  int32_t width = 0;
};

void Rect(Writer& w, int layer, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
  w.Record(8, 0);
  w.Int16(13, layer);
  w.Int16(14, 0);
  w.Int32s(16, {x1, y1, x2, y1, x2, y2, x1, y2, x1, y1});
  w.Record(17, 0);
}

void Label(Writer& w, int layer, int32_t x, int32_t y, const std::string& text) {
  w.Record(12, 0);
  w.Int16(13, layer);
  w.Int16(22, 0);
  w.Int32s(16, {x, y});
  w.String(25, text);
  w.Record(17, 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: gen_text_gds OUT [PLACEMENTS]\n");
    return 2;
  }
  const long long placements = argc > 2 ? std::atoll(argv[2]) : 10000;
  if (placements < 1 || placements > 100000000) {
    std::fprintf(stderr, "PLACEMENTS must be from 1 to 100000000\n");
    return 2;
  }
  FILE* f = std::fopen(argv[1], "wb");
  if (!f) {
    std::perror(argv[1]);
    return 1;
  }
  std::vector<Cell> cells(kCells);
  {
    Writer w(f);
    w.Prologue("BLOCK");
    // Each cell: power rails, wells, diffusions, gates and pins; about 43
    // shapes and 21 labels on average.
    for (int c = 0; c < kCells; ++c) {
      const int sites = 2 + static_cast<int>(Next() % 14);
      const int32_t width = sites * kSite;
      cells[c].width = width;
      w.BeginStructure("CELL_" + std::to_string(c));
      Rect(w, 68, 0, -240, width, 240);                            // ground rail
      Rect(w, 68, 0, kRowHeight - 240, width, kRowHeight + 240);  // power rail
      Rect(w, 64, -190, 1300, width + 190, 2910);                 // well
      const int shapes = 40 + static_cast<int>(Next() % 7) - 3;
      for (int s = 3; s < shapes; ++s) {
        const int32_t x = static_cast<int32_t>(Next() % static_cast<uint32_t>(width - 170));
        const int32_t y = 300 + static_cast<int32_t>(Next() % 1900);
        const int32_t dx = 150 + static_cast<int32_t>(Next() % 400), dy = 150 + static_cast<int32_t>(Next() % 600);
        const int layers[] = {65, 66, 67, 68, 69};
        Rect(w, layers[Next() % 5], x, y, std::min(x + dx, width), std::min(y + dy, kRowHeight - 300));
      }
      const int labels = 18 + static_cast<int>(Next() % 7);
      static const char* pins[] = {"A", "B", "C", "D", "Y", "X", "Q", "CLK", "VPWR", "VGND", "S", "Z"};
      for (int l = 0; l < labels; ++l) {
        const int32_t x = static_cast<int32_t>(Next() % static_cast<uint32_t>(width));
        const int32_t y = 300 + static_cast<int32_t>(Next() % 2100);
        std::string text = pins[Next() % 12];
        if (l % 3 == 0) text += std::to_string(l);
        Label(w, l % 2 ? 67 : 68, x, y, text);
      }
      w.Record(7, 0);
    }
    // The block: rows of cells side by side, flipped every other row.
    w.BeginStructure("BLOCK_TOP");
    long long row = 0;
    int32_t x = 0;
    const int32_t rowWidth = static_cast<int32_t>(std::min<long long>(2000000, placements * 4000 / 100 + 20000));
    for (long long p = 0; p < placements; ++p) {
      const int c = static_cast<int>(Next() % kCells);
      if (x + cells[c].width > rowWidth) {
        ++row;
        x = 0;
      }
      const bool flip = row % 2 == 1;
      w.Record(10, 0);
      w.String(18, "CELL_" + std::to_string(c));
      if (flip) w.Raw(26, 1, {0x80, 0x00});  // mirrored about x
      const int32_t y = static_cast<int32_t>(row * kRowHeight + (flip ? kRowHeight : 0));
      w.Int32s(16, {x, y});
      w.Record(17, 0);
      x += cells[c].width;
    }
    w.Record(7, 0);
    w.Record(4, 0);
  }
  std::fclose(f);
  return 0;
}

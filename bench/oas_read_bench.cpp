// Reading speed of the OASIS reader: one synthetic layout (cells of
// rectangles, polygons and paths, as writers commonly encode them) written as
// plain OASIS, gzip-compressed OASIS and plain GDSII; each is read several
// times and the best time per shape is printed.
//   build-release/bench/oas_read_bench [thousands of shapes, default 2000]
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "formats/GDSReader.h"
#include "formats/OASReader.h"
#include "layoutdb/GDSLib.h"
#include "support/OasisBuilder.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// One shape of the layout.
struct Shape {
  // Shapes cycle through the three kinds by index, so a layout of n shapes holds about n/3 of
  // each.
  int kind;  // 0 rectangle, 1 polygon, 2 path
  int layer;
  int32_t x, y, w, h;
};

// Shape i goes to cell i / perCell, so the cell count is the rounded-up quotient: 25000 shapes at
// 10000 per cell give three cells, the last holding 5000. Every field is a pure function of i,
// which makes the layout identical on each run. For example, i = 2 gives kind 2, layer 2, x 15838,
// y 209458, w 102, h 42.
std::vector<std::vector<Shape>> MakeLayout(size_t shapes, size_t perCell) {
  std::vector<std::vector<Shape>> cells((shapes + perCell - 1) / perCell);
  for (size_t i = 0; i < shapes; ++i) {
    Shape s;
    s.kind = static_cast<int>(i % 3);
    s.layer = static_cast<int>(i % 10);
    s.x = static_cast<int32_t>((i * 7919) % 1000000);
    s.y = static_cast<int32_t>((i * 104729) % 1000000);
    s.w = 100 + static_cast<int32_t>(i % 50);
    s.h = 40 + static_cast<int32_t>(i % 17);
    cells[i / perCell].push_back(s);
  }
  return cells;
}

// The polygon of a shape of kind 1: a pentagon in the box.
void Pentagon(const Shape& s, int32_t* xy) {
  // Six points closed back on the first, with the apex at twice the height. For x 0, y 0, w 100, h
  // 40 they are (0,0), (100,0), (100,40), (50,80), (0,40), (0,0).
  const int32_t p[12] = {s.x, s.y, s.x + s.w, s.y, s.x + s.w, s.y + s.h, s.x + s.w / 2, s.y + 2 * s.h, s.x, s.y + s.h, s.x, s.y};
  std::copy(p, p + 12, xy);
}

Bytes WriteOasis(const std::vector<std::vector<Shape>>& cells) {
  OasisBuilder b;
  b.Magic().Start();
  for (size_t c = 0; c < cells.size(); ++c) {
    // Cells are named C0, C1 and so on, the same names WriteGds gives, so both files describe one
    // layout.
    b.Cell("C" + std::to_string(c));
    for (const Shape& s : cells[c]) {
      if (s.kind == 0) {
        b.Rect(static_cast<unsigned>(s.layer), 0, static_cast<uint64_t>(s.w), static_cast<uint64_t>(s.h), s.x, s.y);
      } else if (s.kind == 1) {
        int32_t xy[12];
        Pentagon(s, xy);
        b.U(OasisBuilder::POLYGON).Byte(0x3B).U(static_cast<uint64_t>(s.layer)).U(0).U(4).U(4);
        // Writes the four steps between the first five pentagon points, such as (100,0), (0,40),
        // (-50,40), (-50,-40) for the example box. The closing sixth point is not written, and the
        // start point follows as the two signed values on the next line.
        for (int i = 1; i < 5; ++i) b.GDeltaXY(xy[2 * i] - xy[2 * i - 2], xy[2 * i + 1] - xy[2 * i - 1]);
        b.S(s.x).S(s.y);
      } else {
        b.U(OasisBuilder::PATH).Byte(0x7B).U(static_cast<uint64_t>(s.layer)).U(0).U(5).U(2).U(3);
        b.Delta2(static_cast<uint64_t>(s.w), 0).Delta2(static_cast<uint64_t>(s.h), 1).Delta2(static_cast<uint64_t>(s.w), 0);
        b.S(s.x).S(s.y);
      }
    }
  }
  b.End();
  return b.bytes();
}

// GDSII records of the same layout.
class GdsWriter {
 public:
  // The length field counts the payload plus the four header bytes and is written high byte first,
  // followed by the record type and data type bytes.
  void Rec(int type, int dataType, const std::vector<unsigned char>& payload = {}) {
    size_t n = payload.size() + 4;
    Put16(static_cast<int>(n));
    m_b.push_back(static_cast<unsigned char>(type));
    m_b.push_back(static_cast<unsigned char>(dataType));
    m_b.insert(m_b.end(), payload.begin(), payload.end());
  }
  // Each value becomes two big-endian bytes under data type 2.
  void Int16Rec(int type, std::vector<int> v) {
    Bytes p;
    for (int x : v) p.push_back(static_cast<unsigned char>(x >> 8)), p.push_back(static_cast<unsigned char>(x));
    Rec(type, 2, p);
  }
  // Each value becomes four big-endian bytes of its unsigned bit pattern under data type 3, so
  // negative coordinates keep their two's-complement form.
  void Int32Rec(int type, const int32_t* v, size_t n) {
    Bytes p;
    for (size_t i = 0; i < n; ++i)
      for (int k = 3; k >= 0; --k) p.push_back(static_cast<unsigned char>(static_cast<uint32_t>(v[i]) >> (8 * k)));
    Rec(type, 3, p);
  }
  void StrRec(int type, std::string s) {
    // Odd-length strings get a trailing NUL because GDSII records have even length. "C10" becomes
    // four bytes, which makes a record of length 8.
    if (s.size() % 2) s.push_back('\0');
    Rec(type, 6, Bytes(s.begin(), s.end()));
  }
  Bytes& bytes() { return m_b; }

 private:
  void Put16(int v) {
    m_b.push_back(static_cast<unsigned char>(v >> 8));
    m_b.push_back(static_cast<unsigned char>(v));
  }
  Bytes m_b;
};

Bytes WriteGds(const std::vector<std::vector<Shape>>& cells) {
  GdsWriter g;
  g.Int16Rec(0x00, {600});                                  // HEADER
  g.Int16Rec(0x01, {2026, 1, 1, 0, 0, 0, 2026, 1, 1, 0, 0, 0});  // BGNLIB
  g.StrRec(0x02, "LIB");                                    // LIBNAME
  // UNITS 0.001 and 1e-9 as GDSII reals.
  g.Rec(0x03, 5, {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF, 0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x51});
  for (size_t c = 0; c < cells.size(); ++c) {
    g.Int16Rec(0x05, {2026, 1, 1, 0, 0, 0, 2026, 1, 1, 0, 0, 0});  // BGNSTR
    g.StrRec(0x06, "C" + std::to_string(c));
    for (const Shape& s : cells[c]) {
      int32_t xy[12];
      size_t n;
      // The rectangle is written as five closed points (ten integers) and the pentagon as six. The
      // path gets four open points with a fixed width of 10.
      if (s.kind == 0) {
        const int32_t r[10] = {s.x, s.y, s.x + s.w, s.y, s.x + s.w, s.y + s.h, s.x, s.y + s.h, s.x, s.y};
        std::copy(r, r + 10, xy);
        n = 10;
      } else if (s.kind == 1) {
        Pentagon(s, xy);
        n = 12;
      } else {
        const int32_t p[8] = {s.x, s.y, s.x + s.w, s.y, s.x + s.w, s.y + s.h, s.x + 2 * s.w, s.y + s.h};
        std::copy(p, p + 8, xy);
        n = 8;
      }
      g.Rec(s.kind == 2 ? 0x09 : 0x08, 0);  // PATH or BOUNDARY
      g.Int16Rec(0x0D, {s.layer});         // LAYER
      g.Int16Rec(0x0E, {0});               // DATATYPE
      if (s.kind == 2) {
        int32_t width = 10;
        g.Int32Rec(0x0F, &width, 1);  // WIDTH
      }
      g.Int32Rec(0x10, xy, n);  // XY
      g.Rec(0x11, 0);           // ENDEL
    }
    g.Rec(0x07, 0);  // ENDSTR
  }
  g.Rec(0x04, 0);  // ENDLIB
  return g.bytes();
}

// Keeps the shortest wall time of the runs, so that one slow run does not count. With zero runs it
// returns 1e30.
double BestSeconds(int runs, const std::function<void()>& read) {
  double best = 1e30;
  for (int i = 0; i < runs; ++i) {
    auto t0 = std::chrono::steady_clock::now();
    read();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count());
  }
  return best;
}

// For example, 0.5 s over 2,000,000 shapes prints 250 ns/shape.
void Report(const char* what, double seconds, size_t shapes, size_t bytes) {
  std::printf("%-22s %8.3f s  %7.1f ns/shape  %7.1f MB/s  (%zu bytes)\n", what, seconds, seconds * 1e9 / static_cast<double>(shapes),
              static_cast<double>(bytes) / seconds / 1e6, bytes);
}

void ReadOasis(const std::string& path, FileType kind) {
  COASReader r;
  r.SetFileKind(kind);
  r.ReadFile(path.c_str());
}

void ReadGds(const std::string& path, FileType kind) {
  CGDSReader r;
  r.SetFileKind(kind);
  r.ReadFile(path.c_str());
}

}  // namespace

int main(int argc, char** argv) {
  // The argument counts thousands of shapes, so the default reads 2,000,000 shapes. Text that
  // std::atol cannot parse yields zero shapes.
  size_t shapes = (argc > 1 ? static_cast<size_t>(std::atol(argv[1])) : 2000) * 1000;
  // With 10000 shapes per cell, the default layout has 200 cells.
  auto layout = MakeLayout(shapes, 10000);
  TempDir dir;
  Bytes oas = WriteOasis(layout);
  Bytes gds = WriteGds(layout);
  std::string oasPath = dir.Write("layout.oas", oas);
  std::string gdsPath = dir.Write("layout.gds", gds);
  std::string gzPath = dir.Path("layout.oas.gz");
  std::string gdsGzPath = dir.Path("layout.gds.gz");
  // Both gzip files are written from the same in-memory bytes as the plain files, so each
  // decompresses to exactly the file it accompanies.
  for (auto& f : {std::make_pair(&gzPath, &oas), std::make_pair(&gdsGzPath, &gds)}) {
    gzFile z = gzopen(f.first->c_str(), "wb");
    gzwrite(z, f.second->data(), static_cast<unsigned>(f.second->size()));
    gzclose(z);
  }
  const int runs = 5;
  std::printf("%zu shapes in %zu cells\n", shapes, layout.size());
  try {
    Report("OASIS", BestSeconds(runs, [&] { ReadOasis(oasPath, FileType::kFileOASIS); }), shapes, oas.size());
    // The gzip rows pass the uncompressed size, so their MB/s measures layout data delivered
    // rather than bytes read from disk.
    Report("OASIS gzip", BestSeconds(runs, [&] { ReadOasis(gzPath, FileType::kFileOASISGzip); }), shapes, oas.size());
    Report("GDSII", BestSeconds(runs, [&] { ReadGds(gdsPath, FileType::kFileGDSII); }), shapes, gds.size());
    // This row is timed once, so its figure is a single run and not the best of several.
    Report("GDSII gzip", BestSeconds(1, [&] { ReadGds(gdsGzPath, FileType::kFileGDSIIGzip); }), shapes, gds.size());
  } catch (const CLayoutErrorBase& e) {
    std::fprintf(stderr, "read failed: %s\n", e.GetMessage().c_str());
    return 1;
  }
  return 0;
}

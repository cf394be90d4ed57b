// Packing and unpacking of typical elements: rectangles (5 points, manhattan),
// 20-point polygons and 2-point paths, a third each. Prints the memory per
// element (private-heap footprint and the exact bytes of record, coordinate
// block and extension) and elements per second for building and packing, and
// for unpacking.
//   build-release/bench/element_bench [millions of elements, default 3]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "layoutdb/GDSElement.h"
#include "layoutdb/PrivateHeap.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Chunk the private heap takes for a request (one size word, 8-byte steps,
// 32 bytes at least).
size_t Chunk(size_t n) { return std::max<size_t>(32, (n + 15) & ~size_t(7)); }

}  // namespace

int main(int argc, char** argv) {
  const size_t count = static_cast<size_t>((argc > 1 ? std::atof(argv[1]) : 3.0) * 1e6);
  std::mt19937 rng(1);
  std::vector<CGDSElement*> elems(count);
  std::vector<int32_t> xy(40);
  size_t payload = 0, chunks = 0, points = 0;
  size_t footprint0 = privheap::Footprint();

  auto t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < count; ++i) {
    auto* e = static_cast<CGDSElement*>(PrivateHeapAlloc(sizeof(CGDSElement)));
    e->Init();
    int kind = static_cast<int>(i % 3);
    int32_t x = static_cast<int32_t>(rng() % 20000000), y = static_cast<int32_t>(rng() % 20000000);
    int n = 0;
    if (kind == 0) {
      int32_t w = 50 + rng() % 2000, h = 50 + rng() % 2000;
      int32_t r[10] = {x, y, x + w, y, x + w, y + h, x, y + h, x, y};
      std::copy(r, r + 10, xy.begin());
      n = 5;
      e->SetElemType(kRecBoundary);
    } else if (kind == 1) {
      n = 20;
      for (int k = 0; k < n; ++k) {
        xy[2 * k] = x + static_cast<int32_t>(rng() % 4000);
        xy[2 * k + 1] = y + static_cast<int32_t>(rng() % 4000);
      }
      xy[38] = xy[0];
      xy[39] = xy[1];
      e->SetElemType(kRecBoundary);
    } else {
      n = 2;
      xy[0] = x;
      xy[1] = y;
      xy[2] = x + static_cast<int32_t>(rng() % 10000);
      xy[3] = y;
      e->SetElemType(kRecPath);
      e->SetWidth(100);
    }
    e->SetLayer(1);
    e->SetDataType(0);
    e->AllocXY(n);
    for (int k = 0; k < n; ++k) e->SetXY(static_cast<unsigned>(k), xy[2 * k], xy[2 * k + 1]);
    e->EnsureBBox();
    e->PackXY();
    elems[i] = e;
    points += static_cast<size_t>(n);
  }
  double build = Seconds(t0);
  for (CGDSElement* e : elems) {
    size_t ext = e->kind == kElemPath ? sizeof(PathInfo) : 0;
    payload += sizeof(CGDSElement) + e->CoordBytes() + ext;
    chunks += Chunk(sizeof(CGDSElement)) + Chunk(e->CoordBytes()) + ext;
  }
  size_t footprint = privheap::Footprint() - footprint0;

  t0 = std::chrono::steady_clock::now();
  int64_t sum = 0;
  for (int rep = 0; rep < 3; ++rep)
    for (CGDSElement* e : elems) sum += e->UnpackXY()[2 * (e->GetNumPoints() - 1)];
  double unpack = Seconds(t0) / 3;

  std::printf("elements                    %zu (%zu points)\n", count, points);
  std::printf("plain coordinates           %.1f bytes/element\n", 8.0 * points / count);
  std::printf("record+coords+ext, exact    %.1f bytes/element\n", double(payload) / count);
  std::printf("record+coords+ext, chunks   %.1f bytes/element\n", double(chunks) / count);
  std::printf("private heap footprint      %.1f bytes/element\n", double(footprint) / count);
  std::printf("build, box and pack         %.2f M elements/s\n", count / build / 1e6);
  std::printf("unpack                      %.2f M elements/s (%.0f M points/s)\n", count / unpack / 1e6,
              points / unpack / 1e6);
  std::printf("checksum                    %lld\n", static_cast<long long>(sum));
  for (CGDSElement* e : elems) {
    e->Clear();
    PrivateHeapFree(e);
  }
  return 0;
}

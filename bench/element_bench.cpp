// Packing and unpacking of typical elements: rectangles (5 points, manhattan),
// 20-point polygons and 2-point paths, a third each. Prints the memory per
// element (private-heap footprint and the exact bytes of record, coordinate
// block and extension, in one chunk) and elements per second for building and packing, and
// for unpacking; then the same mix filed through the library's builder (the
// readers' path: repetition check, layer groups, statistics, packing).
//   build-release/bench/element_bench [millions of elements, default 3]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <vector>

#include "layoutdb/LayoutOwner.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/PrivateHeap.h"

namespace {

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// Chunk the private heap takes for a request (one size word, 8-byte steps,
// 32 bytes at least).
size_t Chunk(size_t n) { return std::max<size_t>(32, (n + 15) & ~size_t(7)); }

// Element i of the mix: its points in xy; returns the number of points and
// sets path for the 2-point paths.
int MakeShape(std::mt19937& rng, size_t i, std::vector<int32_t>& xy, bool* path) {
  int32_t x = static_cast<int32_t>(rng() % 20000000), y = static_cast<int32_t>(rng() % 20000000);
  *path = i % 3 == 2;
  if (i % 3 == 0) {
    int32_t w = 50 + rng() % 2000, h = 50 + rng() % 2000;
    int32_t r[10] = {x, y, x + w, y, x + w, y + h, x, y + h, x, y};
    std::copy(r, r + 10, xy.begin());
    return 5;
  }
  if (i % 3 == 1) {
    for (int k = 0; k < 20; ++k) {
      xy[2 * k] = x + static_cast<int32_t>(rng() % 4000);
      xy[2 * k + 1] = y + static_cast<int32_t>(rng() % 4000);
    }
    xy[38] = xy[0];
    xy[39] = xy[1];
    return 20;
  }
  xy[0] = x;
  xy[1] = y;
  xy[2] = x + static_cast<int32_t>(rng() % 10000);
  xy[3] = y;
  return 2;
}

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
    auto* e = static_cast<CGDSElement*>(PrivateHeapAlloc(kElementRecordBytes));
    e->Init();
    bool path = false;
    int n = MakeShape(rng, i, xy, &path);
    if (path) {
      e->SetElemType(kRecPath);
      e->SetWidth(100);
    } else {
      e->SetElemType(kRecBoundary);
    }
    e->SetLayer(1);
    e->SetDataType(0);
    e->SetPoints(xy.data(), static_cast<unsigned>(n));
    e->EnsureBBox();
    e = CompactElement(e, true);
    elems[i] = e;
    points += static_cast<size_t>(n);
  }
  double build = Seconds(t0);
  for (CGDSElement* e : elems) {
    size_t ext = e->kind == kElemPath ? sizeof(PathInfo) : 0;
    payload += sizeof(CGDSElement) + e->CoordBytes() + ext;
    chunks += Chunk(e->span);  // one chunk per element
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
  elems.clear();

  // The same mix through the builder, into one structure.
  LayerEntry entry{1, 0};
  CGDSLib lib;
  auto* s = static_cast<CGDSStructure*>(PrivateHeapAlloc(sizeof(CGDSStructure)));
  s->Init();
  lib.AddStructure(s);
  lib.SetStrName(reinterpret_cast<const unsigned char*>("TOP"), 3);
  rng.seed(1);
  t0 = std::chrono::steady_clock::now();
  for (size_t i = 0; i < count; ++i) {
    bool path = false;
    int n = MakeShape(rng, i, xy, &path);
    if (path) {
      lib.NewPath();
      lib.SetWidth(100);
    } else {
      lib.NewBoundary();
    }
    lib.SetLayer(1);
    lib.SetDataType(0);
    lib.AllocXY(n);
    for (int k = 0; k < n; ++k) lib.SetXY(k, &xy[2 * k], &xy[2 * k + 1]);
    lib.EndElement(nullptr, &entry);
  }
  double filed = Seconds(t0);
  // The heap reuses the blocks freed above, so this phase takes no new pages.
  std::printf("builder: file, box and pack %.2f M elements/s\n", count / filed / 1e6);
  return 0;
}

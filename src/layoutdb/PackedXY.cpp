// Coordinate blocks of elements: the plain form (x, y as int32 per point), the
// packed form (first point plain, then dx and dy of every point in w bytes),
// the manhattan form (first point plain, then one delta per segment in w
// bytes, with an axis bitmap telling which coordinate changes) and the
// rectangle form (first point plain, then the opposite corner's dx and dy as
// int32). The bitmap sits right after the deltas in the same block. A finished element holds its
// block in its record's chunk (CompactElement). Plain points are int32 pairs
// in 8-byte aligned blocks (read in place); the integers of the other forms
// are little-endian, unaligned.
#include <new>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "base/Host.h"
#include "base/LayoutError.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/ModelLog.h"
#include "layoutdb/PrivateHeap.h"

void KeepBuildBlocks(CGDSElement* e);  // GDSElement.cpp

namespace {

// A decode buffer of one thread: grows to the largest element, never shrinks.
struct DecodeBuffer {
  int32_t* data = nullptr;
  size_t capacity = 0;  // in 32-bit integers
  ~DecodeBuffer() { Release(); }
  int32_t* Reserve(size_t ints) {
    if (ints < 2) ints = 2;
    if (ints > capacity) {
      delete[] data;
      data = nullptr;
      capacity = 0;
      data = new int32_t[ints];
      capacity = ints;
    }
    return data;
  }
  void Release() {
    delete[] data;
    data = nullptr;
    capacity = 0;
  }
};

thread_local DecodeBuffer t_bufA;
thread_local DecodeBuffer t_bufB;

inline int32_t ReadI32(const unsigned char* p) {
  uint32_t v = uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
  return static_cast<int32_t>(v);
}

inline void WriteI32(unsigned char* p, int32_t value) {
  uint32_t v = static_cast<uint32_t>(value);
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
  p[2] = static_cast<unsigned char>(v >> 16);
  p[3] = static_cast<unsigned char>(v >> 24);
}

template <int W>
inline int32_t ReadDelta(const unsigned char* p) {
  if constexpr (W == 1) {
    return static_cast<int8_t>(p[0]);
  } else if constexpr (W == 2) {
    return static_cast<int16_t>(static_cast<uint16_t>(p[0] | p[1] << 8));
  } else if constexpr (W == 3) {
    int32_t mag = int32_t(p[0]) | int32_t(p[1]) << 8 | int32_t(p[2] & 0x7F) << 16;
    return (p[2] & 0x80) ? -mag : mag;
  } else {
    return ReadI32(p);
  }
}

// Adds in 32 bits without overflow traps: packing checked that every sum is
// the next stored coordinate.
inline int32_t Add(int32_t a, int32_t d) {
  return static_cast<int32_t>(static_cast<uint32_t>(a) + static_cast<uint32_t>(d));
}

template <int W>
void DecodePacked(const unsigned char* c, unsigned n, int32_t* out) {
  int32_t x = ReadI32(c), y = ReadI32(c + 4);
  out[0] = x;
  out[1] = y;
  const unsigned char* p = c + 8;
  for (unsigned i = 1; i < n; ++i, p += 2 * W) {
    x = Add(x, ReadDelta<W>(p));
    y = Add(y, ReadDelta<W>(p + W));
    out[2 * i] = x;
    out[2 * i + 1] = y;
  }
}

template <int W>
void DecodeManhattan(const unsigned char* c, const unsigned char* bitmap, unsigned n, int32_t* out) {
  int32_t x = ReadI32(c), y = ReadI32(c + 4);
  out[0] = x;
  out[1] = y;
  const unsigned char* p = c + 8;
  for (unsigned i = 1; i < n; ++i, p += W) {
    int32_t d = ReadDelta<W>(p);
    if (bitmap[i >> 3] & (0x80u >> (i & 7)))
      x = Add(x, d);
    else
      y = Add(y, d);
    out[2 * i] = x;
    out[2 * i + 1] = y;
  }
}

// The five points of a rectangle from its first point and the opposite
// corner's offset.
void DecodeRect(const unsigned char* c, bool alongX, int32_t* out) {
  int32_t x0 = ReadI32(c), y0 = ReadI32(c + 4);
  int32_t x2 = Add(x0, ReadI32(c + 8)), y2 = Add(y0, ReadI32(c + 12));
  const int32_t pts[10] = {x0, y0, alongX ? x2 : x0, alongX ? y0 : y2, x2, y2, alongX ? x0 : x2,
                           alongX ? y2 : y0, x0, y0};
  std::memcpy(out, pts, sizeof pts);
}

const int32_t* Decode(const CGDSElement* e, DecodeBuffer& buf) {
  const unsigned char* coords = e->Coords();
  if (!coords) return nullptr;
  unsigned n = e->GetNumPoints();
  int32_t* out = buf.Reserve(2 * static_cast<size_t>(n));
  if (n == 0) return out;
  unsigned w = e->GetDeltaWidth();
  if (w == 0) {
    std::memcpy(out, coords, 8 * static_cast<size_t>(n));
  } else if (w == kRectAlongX || w == kRectAlongY) {
    if (n == 5) DecodeRect(coords, w == kRectAlongX, out);
  } else if (const unsigned char* bitmap = e->Bitmap()) {
    switch (w) {
      case 1: DecodeManhattan<1>(coords, bitmap, n, out); break;
      case 2: DecodeManhattan<2>(coords, bitmap, n, out); break;
      case 3: DecodeManhattan<3>(coords, bitmap, n, out); break;
      default: DecodeManhattan<4>(coords, bitmap, n, out); break;
    }
  } else {
    switch (w) {
      case 1: DecodePacked<1>(coords, n, out); break;
      case 2: DecodePacked<2>(coords, n, out); break;
      case 3: DecodePacked<3>(coords, n, out); break;
      default: DecodePacked<4>(coords, n, out); break;
    }
  }
  return out;
}

inline bool FitsI32(int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; }

// How a plain block of points packs: delta width (or rectangle form), form
// and bytes.
struct PackPlan {
  int w;
  bool manhattan;
  size_t bytes;  // the packed block, bitmap included
};

// The rectangle form of five plain points, 0 when they are not a rectangle
// whose corner offsets fit in 32 bits.
unsigned RectForm(const int32_t* p) {
  if (p[8] != p[0] || p[9] != p[1]) return 0;
  if (!FitsI32(int64_t(p[4]) - p[0]) || !FitsI32(int64_t(p[5]) - p[1])) return 0;
  if (p[3] == p[1] && p[2] == p[4] && p[7] == p[5] && p[6] == p[0]) return kRectAlongX;
  if (p[2] == p[0] && p[3] == p[5] && p[6] == p[4] && p[7] == p[1]) return kRectAlongY;
  return 0;
}

// The form of n points whose widest delta takes w bytes: manhattan when every
// segment is axis-parallel and the axis bitmap does not outweigh the saving.
PackPlan ChoosePlan(unsigned n, int w, bool axisParallel) {
  size_t segs = n - 1;
  size_t manhattanSize = segs * w + 8;
  size_t packedSize = segs * 2 * w + 8;
  size_t bitmapSize = n / 8 + 1;
  const bool manhattan = axisParallel && bitmapSize + manhattanSize < packedSize;
  return PackPlan{w, manhattan, manhattan ? manhattanSize + bitmapSize : packedSize};
}

// Plans the packing of e's plain points; false when they stay plain (a
// reference, fewer than five points, already packed, or a delta beyond 32
// bits, as with points near both ends of the range). Plain blocks are 8-byte
// aligned wherever they stand: their points are read in place.
bool PlanPacking(const CGDSElement& e, PackPlan* plan) {
  unsigned n = e.GetNumPoints();
  const unsigned char* c = e.Coords();
  if (e.IsRef() || n < 5 || !c || e.GetDeltaWidth() != 0) return false;
  const int32_t* p = reinterpret_cast<const int32_t*>(c);
  if (n == 5) {
    if (unsigned form = RectForm(p)) {
      *plan = PackPlan{static_cast<int>(form), false, 16};
      return true;
    }
  }
  // One pass: the extreme deltas (0 included: a zero delta takes one byte)
  // and whether every segment is axis-parallel.
  int64_t lo = 0, hi = 0;
  bool manhattan = true;
  int64_t px = p[0], py = p[1];
  for (unsigned i = 1; i < n; ++i) {
    const int64_t x = p[2 * i], y = p[2 * i + 1];
    const int64_t dx = x - px, dy = y - py;
    lo = std::min(lo, std::min(dx, dy));
    hi = std::max(hi, std::max(dx, dy));
    manhattan = manhattan && (dx == 0 || dy == 0);
    px = x;
    py = y;
  }
  if (!FitsI32(lo) || !FitsI32(hi)) return false;
  const int w = std::max<int>(PackedWidth(static_cast<int>(lo)), PackedWidth(static_cast<int>(hi)));
  *plan = ChoosePlan(n, w, manhattan);
  return true;
}

// Bytes of a packed block of n points.
size_t PackedBytes(unsigned n, int w, bool manhattan) {
  if (w == kRectAlongX || w == kRectAlongY) return 16;
  size_t segs = n - 1;
  return manhattan ? segs * w + 8 + n / 8 + 1 : segs * 2 * w + 8;
}

// The plan EndPoints left in an element being built, else PlanPacking's.
bool PlanOf(const CGDSElement& e, PackPlan* plan) {
  const uint16_t mark = e.pointsAt;
  if (!(e.flags & kElemCompact) && (mark & kPointsPlanned) && e.GetDeltaWidth() == 0 && e.Coords()) {
    const int w = mark & 7;
    const bool manhattan = (mark & kPointsPlanManhattan) != 0;
    *plan = PackPlan{w, manhattan, PackedBytes(e.GetNumPoints(), w, manhattan)};
    return true;
  }
  return PlanPacking(e, plan);
}

// The encoding of PackDelta in W bytes.
template <int W>
inline void PutDelta(unsigned char* p, int32_t d) {
  uint32_t v = static_cast<uint32_t>(d);
  if constexpr (W == 3) {
    if (d < 0) v = static_cast<uint32_t>(-static_cast<int64_t>(d)) | 0x800000u;
  }
  p[0] = static_cast<unsigned char>(v);
  if constexpr (W > 1) p[1] = static_cast<unsigned char>(v >> 8);
  if constexpr (W > 2) p[2] = static_cast<unsigned char>(v >> 16);
  if constexpr (W > 3) p[3] = static_cast<unsigned char>(v >> 24);
}

// The deltas of the n points c in W bytes each, from p on (the planned
// width: every delta fits).
template <int W>
void EncodeDeltas(const int32_t* c, unsigned n, bool manhattan, unsigned char* p, unsigned char* bitmap) {
  int32_t px = c[0], py = c[1];
  if (manhattan) {
    for (unsigned i = 1; i < n; ++i, p += W) {
      const int32_t x = c[2 * i], y = c[2 * i + 1];
      if (x == px) {
        PutDelta<W>(p, y - py);
      } else {
        PutDelta<W>(p, x - px);
        bitmap[i >> 3] |= static_cast<unsigned char>(0x80u >> (i & 7));
      }
      px = x;
      py = y;
    }
  } else {
    for (unsigned i = 1; i < n; ++i, p += 2 * W) {
      const int32_t x = c[2 * i], y = c[2 * i + 1];
      PutDelta<W>(p, x - px);
      PutDelta<W>(p + W, y - py);
      px = x;
      py = y;
    }
  }
}

// Writes the n plain points c in the planned form to block (plan.bytes).
void EncodePacked(const unsigned char* coords, unsigned n, const PackPlan& plan, unsigned char* block) {
  const int32_t* c = reinterpret_cast<const int32_t*>(coords);
  const int w = plan.w;
  std::memcpy(block, c, 8);
  if (w == kRectAlongX || w == kRectAlongY) {
    WriteI32(block + 8, static_cast<int32_t>(int64_t(c[4]) - c[0]));
    WriteI32(block + 12, static_cast<int32_t>(int64_t(c[5]) - c[1]));
    return;
  }
  unsigned char* bitmap = nullptr;
  if (plan.manhattan) {
    size_t bitmapSize = n / 8 + 1;
    bitmap = block + plan.bytes - bitmapSize;
    std::memset(bitmap, 0, bitmapSize);
    bitmap[0] = 0x80;
  }
  switch (w) {
    case 1: EncodeDeltas<1>(c, n, plan.manhattan, block + 8, bitmap); break;
    case 2: EncodeDeltas<2>(c, n, plan.manhattan, block + 8, bitmap); break;
    case 3: EncodeDeltas<3>(c, n, plan.manhattan, block + 8, bitmap); break;
    default: EncodeDeltas<4>(c, n, plan.manhattan, block + 8, bitmap); break;
  }
}

// The header and flags of e once its points are in the planned form.
void MarkPacked(CGDSElement* e, const PackPlan& plan) {
  e->header = (e->header & 0x1FFFFFFFu) | (static_cast<uint32_t>(plan.w) << 29);
  if (plan.manhattan) e->flags |= kElemManhattan;
}

}  // namespace

int16_t PackedWidth(int d) {
  if (d >= -128 && d <= 127) return 1;
  if (d >= -32768 && d <= 32767) return 2;
  if (d >= -8388607 && d <= 8388607) return 3;
  return 4;
}

void PackDelta(int d, int16_t w, unsigned char out[4]) {
  uint32_t v = static_cast<uint32_t>(d);
  int bytes = 4;
  if (w == 1 || w == 2) {
    bytes = w;
  } else if (w == 3 && d < 0) {
    v = static_cast<uint32_t>(-static_cast<int64_t>(d)) | 0x800000u;
    bytes = 3;
  }
  out[0] = out[1] = out[2] = out[3] = 0;
  for (int k = 0; k < bytes; ++k) out[k] = static_cast<unsigned char>(v >> (8 * k));
}

int UnpackDelta(const unsigned char b[4], int16_t w) {
  switch (w) {
    case 1: return ReadDelta<1>(b);
    case 2: return ReadDelta<2>(b);
    case 3:
      if (b[2] & 0x80) return ReadDelta<3>(b);
      return ReadI32(b);
    default: return ReadI32(b);
  }
}

void FreePointScratchBuffers() {
  t_bufA.Release();
  t_bufB.Release();
}

namespace {

// What one pass over n >= 1 plain points finds: their box and, for five or
// more, the packing they take (0: none, as with a delta beyond 32 bits). The
// library's smallest steps take theirs.
struct PointScan {
  int32_t box[4];
  int w;           // the delta width or the rectangle form
  bool manhattan;  // every segment axis-parallel (not for a rectangle)
};

// The pass over points whose deltas may reach beyond 32 bits: the deltas,
// their extremes and the steps in 64 bits.
void ScanWide(const int32_t* p, unsigned n, PointScan& r, uint64_t& stepX, uint64_t& stepY) {
  int64_t lo = 0, hi = 0, px = p[0], py = p[1];
  bool manhattan = true;
  for (unsigned i = 1; i < n; ++i) {
    const int32_t x = p[2 * i], y = p[2 * i + 1];
    const int64_t dx = x - px, dy = y - py;
    lo = std::min(lo, std::min(dx, dy));
    hi = std::max(hi, std::max(dx, dy));
    manhattan = manhattan && (dx == 0 || dy == 0);
    const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx), ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
    if (ax - 1 < stepX - 1) stepX = ax;
    if (ay - 1 < stepY - 1) stepY = ay;
    px = x;
    py = y;
  }
  if (FitsI32(lo) && FitsI32(hi)) {
    r.w = std::max<int>(PackedWidth(static_cast<int>(lo)), PackedWidth(static_cast<int>(hi)));
    r.manhattan = manhattan;
  }
}

// What a pass over n >= 2 points finds with their deltas taken in 32 bits
// (wrapping): the box, the extreme deltas, the smallest non-zero magnitude
// less one of each coordinate (a zero one counts as INT32_MAX: magnitude 0
// less one, its sign bit dropped) and whether a segment is skew.
struct NarrowScan {
  int32_t x1, y1, x2, y2;
  int32_t lo, hi;
  int32_t mx, my;
  bool skew;
};

#if defined(__SSE2__)
// Lane-wise minimum and maximum of signed 32-bit lanes.
inline __m128i Min32(__m128i a, __m128i b) {
  const __m128i gt = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(gt, b), _mm_andnot_si128(gt, a));
}
inline __m128i Max32(__m128i a, __m128i b) {
  const __m128i gt = _mm_cmpgt_epi32(a, b);
  return _mm_or_si128(_mm_and_si128(gt, a), _mm_andnot_si128(gt, b));
}

// Two points a step, as (x, y, x, y) lanes; a lone last point fills both
// halves (every gathering is idempotent).
NarrowScan ScanNarrow(const int32_t* p, unsigned n) {
  const __m128i first = _mm_shuffle_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)), 0x44);
  __m128i bmin = first, bmax = first, lo = _mm_setzero_si128(), hi = lo, skew = lo;
  __m128i mag = _mm_set1_epi32(INT32_MAX);
  const __m128i one = _mm_set1_epi32(1), low31 = _mm_set1_epi32(INT32_MAX), zero = _mm_setzero_si128();
  auto step = [&](__m128i cur, __m128i prev) {
    bmin = Min32(bmin, cur);
    bmax = Max32(bmax, cur);
    const __m128i d = _mm_sub_epi32(cur, prev);
    lo = Min32(lo, d);
    hi = Max32(hi, d);
    const __m128i sign = _mm_srai_epi32(d, 31);
    const __m128i a = _mm_sub_epi32(_mm_xor_si128(d, sign), sign);
    mag = Min32(mag, _mm_and_si128(_mm_sub_epi32(a, one), low31));
    // A segment is skew when neither of its deltas is zero.
    const __m128i z = _mm_cmpeq_epi32(d, zero);
    skew = _mm_or_si128(skew, _mm_andnot_si128(_mm_or_si128(z, _mm_shuffle_epi32(z, 0xB1)), low31));
  };
  unsigned i = 1;
  for (; i + 1 < n; i += 2)
    step(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i)),
         _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 2 * i - 2)));
  if (i < n)
    step(_mm_shuffle_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * i)), 0x44),
         _mm_shuffle_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p + 2 * i - 2)), 0x44));
  // The two points' lanes together: x in lane 0, y in lane 1.
  bmin = Min32(bmin, _mm_shuffle_epi32(bmin, 0x4E));
  bmax = Max32(bmax, _mm_shuffle_epi32(bmax, 0x4E));
  mag = Min32(mag, _mm_shuffle_epi32(mag, 0x4E));
  lo = Min32(lo, _mm_shuffle_epi32(lo, 0x4E));
  lo = Min32(lo, _mm_shuffle_epi32(lo, 0xB1));
  hi = Max32(hi, _mm_shuffle_epi32(hi, 0x4E));
  hi = Max32(hi, _mm_shuffle_epi32(hi, 0xB1));
  NarrowScan q;
  q.x1 = _mm_cvtsi128_si32(bmin), q.y1 = _mm_cvtsi128_si32(_mm_shuffle_epi32(bmin, 0x55));
  q.x2 = _mm_cvtsi128_si32(bmax), q.y2 = _mm_cvtsi128_si32(_mm_shuffle_epi32(bmax, 0x55));
  q.mx = _mm_cvtsi128_si32(mag), q.my = _mm_cvtsi128_si32(_mm_shuffle_epi32(mag, 0x55));
  q.lo = _mm_cvtsi128_si32(lo), q.hi = _mm_cvtsi128_si32(hi);
  q.skew = _mm_movemask_epi8(skew) != 0;
  return q;
}
#else
NarrowScan ScanNarrow(const int32_t* p, unsigned n) {
  NarrowScan q{p[0], p[1], p[0], p[1], 0, 0, INT32_MAX, INT32_MAX, false};
  uint32_t skew = 0;
  for (unsigned i = 1; i < n; ++i) {
    const int32_t x = p[2 * i], y = p[2 * i + 1];
    q.x1 = std::min(q.x1, x), q.x2 = std::max(q.x2, x);
    q.y1 = std::min(q.y1, y), q.y2 = std::max(q.y2, y);
    const uint32_t ux = static_cast<uint32_t>(x) - static_cast<uint32_t>(p[2 * i - 2]);
    const uint32_t uy = static_cast<uint32_t>(y) - static_cast<uint32_t>(p[2 * i - 1]);
    const int32_t dx = static_cast<int32_t>(ux), dy = static_cast<int32_t>(uy);
    q.lo = std::min(q.lo, std::min(dx, dy));
    q.hi = std::max(q.hi, std::max(dx, dy));
    skew |= static_cast<uint32_t>(dx != 0) & static_cast<uint32_t>(dy != 0);
    const uint32_t ax = dx < 0 ? 0u - ux : ux, ay = dy < 0 ? 0u - uy : uy;
    q.mx = std::min(q.mx, static_cast<int32_t>((ax - 1) & 0x7FFFFFFFu));
    q.my = std::min(q.my, static_cast<int32_t>((ay - 1) & 0x7FFFFFFFu));
  }
  q.skew = skew != 0;
  return q;
}
#endif

PointScan ScanPoints(const int32_t* p, unsigned n, CGDSLib* lib) {
  // Smallest steps as magnitudes: step - 1 < smallest - 1 in 64 bits passes
  // every non-zero step below the smallest so far and never a zero one.
  uint64_t stepX = lib ? static_cast<uint64_t>(lib->minStepX) : 0, stepY = lib ? static_cast<uint64_t>(lib->minStepY) : 0;
  PointScan r{{p[0], p[1], p[0], p[1]}, 0, false};
  const unsigned form = n == 5 ? RectForm(p) : 0;
  if (form) {
    // A rectangle: its box and steps from two corners.
    r.box[0] = std::min(p[0], p[4]), r.box[2] = std::max(p[0], p[4]);
    r.box[1] = std::min(p[1], p[5]), r.box[3] = std::max(p[1], p[5]);
    const uint64_t sx = static_cast<uint64_t>(int64_t(r.box[2]) - r.box[0]);
    const uint64_t sy = static_cast<uint64_t>(int64_t(r.box[3]) - r.box[1]);
    if (sx - 1 < stepX - 1) stepX = sx;
    if (sy - 1 < stepY - 1) stepY = sy;
    r.w = static_cast<int>(form);
  } else if (n < 5) {
    // Too few points to pack: their box and steps.
    int32_t x1 = p[0], y1 = p[1], x2 = x1, y2 = y1;
    for (unsigned i = 1; i < n; ++i) {
      const int32_t x = p[2 * i], y = p[2 * i + 1];
      x1 = std::min(x1, x), x2 = std::max(x2, x);
      y1 = std::min(y1, y), y2 = std::max(y2, y);
      const int64_t dx = int64_t(x) - p[2 * i - 2], dy = int64_t(y) - p[2 * i - 1];
      const uint64_t ax = static_cast<uint64_t>(dx < 0 ? -dx : dx), ay = static_cast<uint64_t>(dy < 0 ? -dy : dy);
      stepX = ax - 1 < stepX - 1 ? ax : stepX;
      stepY = ay - 1 < stepY - 1 ? ay : stepY;
    }
    r.box[0] = x1, r.box[1] = y1, r.box[2] = x2, r.box[3] = y2;
  } else {
    // One pass without a branch per point: deltas in 32 bits, which are the
    // true ones when the box is no wider (checked after the pass).
    const NarrowScan q = ScanNarrow(p, n);
    r.box[0] = q.x1, r.box[1] = q.y1, r.box[2] = q.x2, r.box[3] = q.y2;
    if (int64_t(q.x2) - q.x1 <= INT32_MAX && int64_t(q.y2) - q.y1 <= INT32_MAX) {
      // The smallest magnitudes less one, INT32_MAX without one.
      if (q.mx != INT32_MAX && uint64_t(q.mx) < stepX - 1) stepX = uint64_t(q.mx) + 1;
      if (q.my != INT32_MAX && uint64_t(q.my) < stepY - 1) stepY = uint64_t(q.my) + 1;
      r.w = std::max<int>(PackedWidth(q.lo), PackedWidth(q.hi));
      r.manhattan = !q.skew;
    } else {
      ScanWide(p, n, r, stepX, stepY);
    }
  }
  if (lib) {
    lib->minStepX = static_cast<int32_t>(stepX);
    lib->minStepY = static_cast<int32_t>(stepY);
  }
  return r;
}

// The plan of points scanned, when they pack (the rectangle form only for
// five).
inline PackPlan PlanOfScan(const PointScan& scan, unsigned n) {
  return scan.w == static_cast<int>(kRectAlongX) || scan.w == static_cast<int>(kRectAlongY)
             ? PackPlan{scan.w, false, 16}
             : ChoosePlan(n, scan.w, scan.manhattan);
}

thread_local DecodeBuffer t_shapeRoom;

}  // namespace

void CGDSElement::EndPoints(unsigned n, int32_t* box) {
  if (GetDeltaWidth() != 0 || n > GetNumPoints())
    throw CGDSError::Format("GDSError", "CGDSElement::EndPoints %u points of the %u given room", n, GetNumPoints());
  ForgetPlan();
  header = 2u * n;
  if (n == 0) return;
  const int32_t* p = reinterpret_cast<const int32_t*>(Coords());
  const PointScan scan = ScanPoints(p, n, owner ? owner->lib : nullptr);
  if (kind == kElemBoundary || kind == kElemBox) {
    xmin = scan.box[0], ymin = scan.box[1], xmax = scan.box[2], ymax = scan.box[3];
    flags |= kElemBoxValid;
  }
  if (box) std::memcpy(box, scan.box, sizeof scan.box);
  // The packing, for CompactElement or PackXY (as PlanPacking would find it).
  if (scan.w && !IsRef() && n >= 5 && !(flags & kElemCompact)) {
    const PackPlan plan = PlanOfScan(scan, n);
    pointsAt = static_cast<uint16_t>(kPointsPlanned | plan.w | (plan.manhattan ? kPointsPlanManhattan : 0));
  }
}

int32_t* FinishedShapeRoom(unsigned n) { return t_shapeRoom.Reserve(2 * static_cast<size_t>(n)); }

void ElementBoxOf(uint8_t kind, const int32_t* p, unsigned n, const PathInfo* path, int32_t bgn, int32_t end,
                  const int32_t* pointsBox, int32_t out[4]);  // GDSElement.cpp

namespace {

// The smallest step of a library coordinate with a step s (0 is none), as
// ScanPoints takes it.
inline void TakeStep(int32_t& smallest, uint64_t s) {
  if (s - 1 < static_cast<uint64_t>(smallest) - 1) smallest = static_cast<int32_t>(s);
}

// NewFinishedShape of a boundary or box whose five points p are a rectangle
// of the given form, packed.
CGDSElement* FinishedRectangle(const ShapeHead& head, const int32_t* p, unsigned form, int32_t* pointsBox) {
  const int32_t x1 = std::min(p[0], p[4]), x2 = std::max(p[0], p[4]);
  const int32_t y1 = std::min(p[1], p[5]), y2 = std::max(p[1], p[5]);
  if (CGDSLib* lib = head.owner ? head.owner->lib : nullptr) {
    TakeStep(lib->minStepX, static_cast<uint64_t>(int64_t(x2) - x1));
    TakeStep(lib->minStepY, static_cast<uint64_t>(int64_t(y2) - y1));
  }
  if (pointsBox) pointsBox[0] = x1, pointsBox[1] = y1, pointsBox[2] = x2, pointsBox[3] = y2;
  static_assert(sizeof(CGDSElement) + 16 <= kElementRecordBytes, "a rectangle takes the smallest chunk");
  auto* c = static_cast<CGDSElement*>(PrivateHeapAlloc(kElementRecordBytes));
  if (!c) throw std::bad_alloc();
  c->xmin = x1, c->ymin = y1, c->xmax = x2, c->ymax = y2;
  c->owner = head.owner;
  c->header = 10u | form << 29;
  c->layer = head.layer;
  c->datatype = head.datatype;
  c->kind = head.kind;
  c->flags = kElemBoxValid | kElemCompact;
  c->pointsAt = sizeof(CGDSElement);
  c->span = kElementRecordBytes;
  unsigned char* at = reinterpret_cast<unsigned char*>(c + 1);
  std::memcpy(at, p, 8);
  WriteI32(at + 8, static_cast<int32_t>(int64_t(p[4]) - p[0]));
  WriteI32(at + 12, static_cast<int32_t>(int64_t(p[5]) - p[1]));
  return c;
}

// The box of a path of n >= 2 points whose end segments have a length (the
// commonest): its points' box with what its caps add, as ElementBoxOf finds
// it; false, out untouched, for any other path or a box beyond the range.
bool EndsPathBox(const PathBlock& path, const int32_t* p, unsigned n, const int32_t* pointsBox, int32_t out[4]) {
  const int pathType = path.info.pathType;
  const int64_t h = path.info.width / 2;  // the width is a magnitude
  int64_t eb = 0, ee = 0;
  if (pathType == 1 || pathType == 2) eb = ee = h;
  if (pathType == 4) eb = path.ends.bgnExtn, ee = path.ends.endExtn;
  int64_t x1 = pointsBox[0], y1 = pointsBox[1], x2 = pointsBox[2], y2 = pointsBox[3];
  // An end along an axis adds its cap's two corners; a skew end only its
  // point, which the box holds.
  auto cap = [&](int64_t x, int64_t y, int64_t ox, int64_t oy, int64_t e) {
    if (y == oy) {
      const int64_t xc = ox < x ? x + e : x - e;
      x1 = std::min(x1, xc), x2 = std::max(x2, xc);
      y1 = std::min(y1, y - h), y2 = std::max(y2, y + h);
    } else if (x == ox) {
      const int64_t yc = oy < y ? y + e : y - e;
      y1 = std::min(y1, yc), y2 = std::max(y2, yc);
      x1 = std::min(x1, x - h), x2 = std::max(x2, x + h);
    }
  };
  const unsigned last = 2 * (n - 1);
  if ((p[0] == p[2] && p[1] == p[3]) || (p[last] == p[last - 2] && p[last + 1] == p[last - 1])) return false;
  cap(p[0], p[1], p[2], p[3], eb);
  cap(p[last], p[last + 1], p[last - 2], p[last - 1], ee);
  if (!FitsI32(x1) || !FitsI32(y1) || !FitsI32(x2) || !FitsI32(y2)) return false;
  out[0] = static_cast<int32_t>(x1), out[1] = static_cast<int32_t>(y1);
  out[2] = static_cast<int32_t>(x2), out[3] = static_cast<int32_t>(y2);
  return true;
}

}  // namespace

CGDSElement* NewFinishedShape(const ShapeHead& head, const int32_t* xy, unsigned n, bool pack, int32_t* pointsBox) {
  if (n == 0 || n > kMaxElementPoints)
    throw CGDSError::Format("GDSError", "NewFinishedShape bad number of points %u", n);
  const bool isPath = head.kind == kElemPath;
  if (n == 5 && pack && !isPath) {
    if (const unsigned form = RectForm(xy)) return FinishedRectangle(head, xy, form, pointsBox);
  }
  const PointScan scan = ScanPoints(xy, n, head.owner ? head.owner->lib : nullptr);
  if (pointsBox) std::memcpy(pointsBox, scan.box, sizeof scan.box);
  // A path's box takes its ends; its ends stay only when one is set or they
  // are to be set later (as CompactElement keeps them).
  int32_t pathBox[4];
  const PathEnds& pe = head.path.ends;
  if (isPath && (n < 2 || !EndsPathBox(head.path, xy, n, scan.box, pathBox)))
    ElementBoxOf(kElemPath, xy, n, &head.path.info, pe.bgnExtn, pe.endExtn, scan.box, pathBox);
  const bool keep = head.keepEnds || (head.path.info.ends & kPathEndsKept);
  const bool ends = isPath && (keep || pe.bgnExtn != 0 || pe.endExtn != 0);
  const size_t extBytes = !isPath ? 0 : ends ? sizeof(PathBlock) : sizeof(PathInfo);
  const bool packing = pack && scan.w && n >= 5;
  const PackPlan plan = packing ? PlanOfScan(scan, n) : PackPlan{0, false, 0};
  const size_t coordBytes = packing ? plan.bytes : 8 * static_cast<size_t>(n);
  const size_t pointsAt = sizeof(CGDSElement) + extBytes;
  const size_t total = std::max(pointsAt + coordBytes, kElementRecordBytes);
  auto* c = static_cast<CGDSElement*>(PrivateHeapAlloc(total));
  if (!c) throw std::bad_alloc();
  const int32_t* box = isPath ? pathBox : scan.box;
  c->xmin = box[0], c->ymin = box[1], c->xmax = box[2], c->ymax = box[3];
  c->owner = head.owner;
  c->header = 2u * n | (packing ? static_cast<uint32_t>(plan.w) << 29 : 0u);
  c->layer = head.layer;
  c->datatype = head.datatype;
  c->kind = head.kind;
  c->flags = static_cast<uint8_t>(kElemBoxValid | kElemCompact | (packing && plan.manhattan ? kElemManhattan : 0));
  c->pointsAt = static_cast<uint16_t>(pointsAt);
  c->span = static_cast<uint32_t>(total);
  unsigned char* at = reinterpret_cast<unsigned char*>(c + 1);
  if (isPath) {
    PathBlock block = head.path;
    block.info.ends = static_cast<uint8_t>(
        ends ? (block.info.ends | kPathEndsFollow | (keep ? kPathEndsKept : 0)) : 0);
    std::memcpy(at, &block, extBytes);
    at += extBytes;
  }
  if (packing)
    EncodePacked(reinterpret_cast<const unsigned char*>(xy), n, plan, at);
  else
    std::memcpy(at, xy, coordBytes);
  return c;
}

const int32_t* CGDSElement::UnpackXY() const { return Decode(this, t_bufA); }
const int32_t* CGDSElement::UnpackXY2() const { return Decode(this, t_bufB); }

const unsigned char* CGDSElement::Bitmap() const {
  const unsigned char* coords = (flags & kElemManhattan) ? Coords() : nullptr;
  if (!coords) return nullptr;
  return coords + 8 + size_t(GetNumPoints() - 1) * GetDeltaWidth();
}

size_t CGDSElement::CoordBytes() const {
  if (!Coords()) return 0;
  size_t n = GetNumPoints();
  size_t w = GetDeltaWidth();
  if (w == 0) return 8 * n;
  if (w == kRectAlongX || w == kRectAlongY) return 16;
  if (flags & kElemManhattan) return 8 + (n - 1) * w + n / 8 + 1;
  return 8 + (n - 1) * 2 * w;
}

void CGDSElement::PackXY() {
  if (GetDeltaWidth() != 0) {
    if (!(flags & kElemManhattan) && GetDeltaWidth() < kRectAlongX && !IsRef() && GetNumPoints() >= 5)
      ModelLog(ModelLogLevel::Error, "The logic of code is not correct\n");
    return;
  }
  PackPlan plan;
  if (!PlanOf(*this, &plan)) return;
  unsigned char* block = static_cast<unsigned char*>(PrivateHeapAlloc(plan.bytes));
  if (!block) throw std::bad_alloc();
  EncodePacked(Coords(), GetNumPoints(), plan, block);
  FreeCoordBlock();
  SetCoords(block);
  MarkPacked(this, plan);
}

namespace {

// Writes an element's points at `at` in the compact chunk `c`, packed when a
// plan was found; with no points, an empty block of their own stands in their
// place.
void PlacePoints(CGDSElement* c, const CGDSElement* e, const unsigned char* coords, bool packing,
                 const PackPlan& plan, size_t coordBytes, unsigned char* at) {
  if (coords) {
    if (packing) {
      EncodePacked(coords, e->GetNumPoints(), plan, at);
      MarkPacked(c, plan);
    } else if (coordBytes) {
      std::memcpy(at, coords, coordBytes);
    }
  } else {
    c->flags |= kElemPointsApart;
    std::memset(at, 0, sizeof(void*));
  }
}

// CompactElement for a boundary, box or path: no transformation, string or
// presentation to carry over.
CGDSElement* CompactShape(CGDSElement* e, bool pack) {
  PackPlan plan{};
  const bool packing = pack && PlanOf(*e, &plan);
  void* ext = e->Ext();
  unsigned char* coords = e->Coords();
  // A path's ends stay only when one of them is set or they are to be set
  // later.
  PathInfo* path = e->GetPathInfo();
  const bool ends = path && ((path->ends & kPathEndsKept) || e->GetBgnExtn() != 0 || e->GetEndExtn() != 0);
  const size_t extBytes = !ext ? 0 : path && !ends ? sizeof(PathInfo) : CGDSElement::ExtBytes(e->kind);
  const size_t coordBytes = packing ? plan.bytes : e->CoordBytes();
  const size_t pointsAt = sizeof(CGDSElement) + extBytes;
  size_t total = pointsAt + std::max(coordBytes, sizeof(void*));
  total = std::max(total, kElementRecordBytes);
  if (total > UINT32_MAX) return e;  // far beyond any real element: left in its blocks
  auto* c = static_cast<CGDSElement*>(PrivateHeapAlloc(total));
  if (!c) throw std::bad_alloc();
  std::memcpy(static_cast<void*>(c), e, sizeof(CGDSElement));
  unsigned char* at = reinterpret_cast<unsigned char*>(c + 1);
  if (extBytes) std::memcpy(at, ext, extBytes);
  if (path) {
    PathInfo* to = reinterpret_cast<PathInfo*>(at);
    to->ends = static_cast<uint8_t>(ends ? (to->ends | kPathEndsFollow) : 0);
  }
  at += extBytes;
  c->pointsAt = static_cast<uint16_t>(pointsAt);
  c->flags |= kElemCompact;
  PlacePoints(c, e, coords, packing, plan, coordBytes, at);
  c->span = static_cast<uint32_t>(total);
  KeepBuildBlocks(e);
  return c;
}

}  // namespace

CGDSElement* CompactElement(CGDSElement* e, bool pack) {
  if (!e || (e->flags & kElemCompact)) return e;
  if (e->kind == kElemBoundary || e->kind == kElemBox || e->kind == kElemPath) return CompactShape(e, pack);
  PackPlan plan{};
  const bool packing = pack && PlanOf(*e, &plan);
  void* ext = e->Ext();
  unsigned char* coords = e->Coords();
  const size_t extBytes = ext ? CGDSElement::ExtBytes(e->kind) : 0;
  const size_t coordBytes = packing ? plan.bytes : e->CoordBytes();
  // What a text or a reference holds besides: two bytes are all that is read
  // of the transformation flags and of the presentation.
  TextInfo* text = e->GetTextInfo();
  RefInfo* ref = e->GetRefInfo();
  StransInfo* strans = text ? text->strans : ref ? ref->strans : nullptr;
  const unsigned char* flagBytes = strans ? strans->flagBytes : nullptr;
  const unsigned char* pres = text ? text->presentation : nullptr;
  const char* str = text ? text->string : nullptr;
  const size_t strBytes = str ? std::strlen(str) + 1 : 0;
  // The points' place holds at least an address, for a block of their own
  // after an edit; the chunk has room for the pointers of a record being
  // built, for a cleared element. The extension's records are multiples of 8
  // bytes long: the transformation and the points stay aligned.
  const size_t pointsAt = sizeof(CGDSElement) + extBytes + (strans ? sizeof(StransInfo) : 0);
  const size_t pointsRoom = std::max(coordBytes, sizeof(void*));
  size_t total = pointsAt + pointsRoom + (flagBytes ? 2 : 0) + (pres ? 2 : 0) + strBytes;
  total = std::max(total, kElementRecordBytes);
  if (total > UINT32_MAX) return e;  // far beyond any real element: left in its blocks
  auto* c = static_cast<CGDSElement*>(PrivateHeapAlloc(total));
  if (!c) throw std::bad_alloc();
  std::memcpy(static_cast<void*>(c), e, sizeof(CGDSElement));
  unsigned char* at = reinterpret_cast<unsigned char*>(c + 1);
  if (extBytes) {
    std::memcpy(at, ext, extBytes);
    at += extBytes;
  }
  StransInfo* newStrans = nullptr;
  if (strans) {
    newStrans = new (at) StransInfo(*strans);
    at += sizeof(StransInfo);
  }
  c->pointsAt = static_cast<uint16_t>(pointsAt);
  PlacePoints(c, e, coords, packing, plan, coordBytes, at);
  at += pointsRoom;
  auto take = [&at](const void* from, size_t n) {
    unsigned char* to = at;
    std::memcpy(to, from, n);
    at += n;
    return to;
  };
  if (newStrans) newStrans->flagBytes = flagBytes ? take(flagBytes, 2) : nullptr;
  c->flags |= kElemCompact;
  if (TextInfo* t = c->GetTextInfo()) {
    t->strans = newStrans;
    t->presentation = pres ? take(pres, 2) : nullptr;
    t->string = str ? reinterpret_cast<char*>(take(str, strBytes)) : nullptr;
  } else if (RefInfo* r = c->GetRefInfo()) {
    r->strans = newStrans;
  }
  c->span = static_cast<uint32_t>(total);
  // What the extension pointed at was copied; the other old blocks serve the
  // next element.
  if (strans) {
    PrivateHeapFree(strans->flagBytes);
    PrivateHeapFree(strans);
  }
  if (text) {
    PrivateHeapFree(text->presentation);
    PrivateHeapFree(text->string);
  }
  KeepBuildBlocks(e);
  return c;
}

void CGDSElement::IsShiftedCopy(const CGDSElement* other, bool* isCopy, int offset[2]) const {
  if (!other || owner != other->owner) return;
  if (kind != other->kind || GetNumPoints() != other->GetNumPoints()) return;
  const unsigned char* coords = Coords();
  if (!coords || !other->Coords()) return;
  unsigned n = GetNumPoints();
  if (n == 0) return;
  // A plain block is read in place; packed ones are decoded.
  const int32_t* b = other->UnpackXY();
  const int32_t* a = GetDeltaWidth() == 0 ? nullptr : UnpackXY2();
  auto at = [&](unsigned k) { return a ? a[k] : ReadI32(coords + 4 * size_t(k)); };
  int64_t ox = int64_t(at(0)) - b[0], oy = int64_t(at(1)) - b[1];
  if (!FitsI32(ox) || !FitsI32(oy)) return;
  if (offset) {
    offset[0] = static_cast<int>(ox);
    offset[1] = static_cast<int>(oy);
  }
  for (unsigned i = 1; i < n; ++i) {
    if (int64_t(at(2 * i)) - b[2 * i] != ox || int64_t(at(2 * i + 1)) - b[2 * i + 1] != oy) return;
  }
  if (isCopy) *isCopy = true;
}

// The edit operations' points are changed in decode buffer A.
int32_t* MutableUnpackXY(const CGDSElement* e) { return const_cast<int32_t*>(Decode(e, t_bufA)); }

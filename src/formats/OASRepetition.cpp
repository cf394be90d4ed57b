#include "formats/OASRepetition.h"

#include <algorithm>
#include <cinttypes>

#include "formats/OASStream.h"

namespace {

const char* const kTitle = "OAS Read Error";

// No offset beyond this can place anything at a 32-bit coordinate; with at
// most 2^28 positions an axis, every position then fits 62 bits.
constexpr uint64_t kMaxMagnitude = uint64_t(1) << 33;

[[noreturn]] void OutOfRange(int type) {
  throw COASError::Format(kTitle, "repetition of type %d: a space or displacement out of range", type);
}

uint64_t Checked(uint64_t v, int type) {
  if (v > kMaxMagnitude) OutOfRange(type);
  return v;
}

// Positions along one axis: dimension + 2, bounded.
uint64_t Positions(uint64_t dimension, int type) {
  if (dimension > COASRepetition::kMaxPositions - 2)
    throw COASError::Format(kTitle, "repetition of type %d: %" PRIu64 " positions is too many", type, dimension + 2);
  return dimension + 2;
}

// The largest value that times the grid stays in range; any value when the
// grid is 0 (every product is then 0).
uint64_t MostOnGrid(uint64_t grid) { return grid ? kMaxMagnitude / grid : UINT64_MAX; }

OASOffset ReadDisplacement(COASStream& in, int type, uint64_t grid = 1) {
  GDelta g;
  in.ReadGDelta(g);
  if (g.m1 > MostOnGrid(grid) || g.m2 > MostOnGrid(grid)) OutOfRange(type);
  int64_t dx, dy;
  GDeltaToXY(g, dx, dy);
  return {dx * static_cast<int64_t>(grid), dy * static_cast<int64_t>(grid)};
}

void AddOffset(std::vector<OASOffset>& out, OASOffset step, int type) {
  OASOffset last = out.back();
  OASOffset next{last.dx + step.dx, last.dy + step.dy};
  int64_t lim = static_cast<int64_t>(kMaxMagnitude);
  if (next.dx > lim || next.dx < -lim || next.dy > lim || next.dy < -lim) OutOfRange(type);
  out.push_back(next);
}

// Positions of a listed type: bounded by what the caller can hold.
uint64_t ListedPositions(uint64_t dimension, int type, uint64_t maxListed) {
  uint64_t n = Positions(dimension, type);
  if (n > maxListed) {
    if (maxListed < COASRepetition::kMaxExpanded)
      throw COASError::Format(kTitle, "repetition of type %d: %" PRIu64 " positions are more than memory allows", type, n);
    throw COASError::Format(kTitle, "repetition of type %d: %" PRIu64 " positions is too many", type, n);
  }
  return n;
}

// Types 4 to 7: spaces along one axis, optionally on a grid. Every space is
// a multiple of the grid, so a grid of 0 puts every copy at the record's own
// position.
void ReadSpaces(COASStream& in, COASRepetition& r, bool alongY, bool withGrid, uint64_t maxListed) {
  uint64_t n = ListedPositions(in.ReadUnsigned(), r.type, maxListed);
  uint64_t grid = withGrid ? Checked(in.ReadUnsigned(), r.type) : 1;
  r.offsets.reserve(static_cast<size_t>(std::min<uint64_t>(n, 4096)));
  r.offsets.push_back({0, 0});
  for (uint64_t i = 1; i < n; ++i) {
    uint64_t space = in.ReadUnsigned();
    if (space > MostOnGrid(grid)) OutOfRange(r.type);
    int64_t s = static_cast<int64_t>(space * grid);
    AddOffset(r.offsets, alongY ? OASOffset{0, s} : OASOffset{s, 0}, r.type);
  }
}

// The n - 1 displacements after out's (0, 0) decoded where they lie in the
// input's buffer, each checked once; false (nothing consumed) when they are
// not wholly there, an integer takes ten bytes or more, or a value is out of
// range: the careful read then starts over and reports the fault.
bool TakeDisplacements(COASStream& in, std::vector<OASOffset>& out, uint64_t n, uint64_t grid) {
  CGDSByteSource* src = in.Source();
  size_t available;
  const unsigned char* p = src->Peek(&available);
  constexpr size_t kMaxBytes = 18;  // a g-delta of two integers of nine bytes
  if (available / kMaxBytes < n) return false;
  const unsigned char* const start = p;
  out.resize(static_cast<size_t>(n));
  const uint64_t most = MostOnGrid(grid);
  const int64_t lim = static_cast<int64_t>(kMaxMagnitude), g = static_cast<int64_t>(grid);
  int64_t x = 0, y = 0;
  for (uint64_t i = 1; i < n; ++i) {
    uint64_t u;
    const unsigned char* q = OASTakeUnsigned(p, u);
    if (!q) return false;
    p = q;
    int64_t dx, dy;
    if (!(u & 1)) {
      if ((u >> 4) > most) return false;
      OASDirectionToXY(static_cast<unsigned>((u >> 1) & 7), u >> 4, dx, dy);
    } else {
      uint64_t v;
      if (!(q = OASTakeUnsigned(p, v))) return false;
      p = q;
      if ((u >> 2) > most || (v >> 1) > most) return false;
      dx = static_cast<int64_t>(u >> 2), dy = static_cast<int64_t>(v >> 1);
      if (u & 2) dx = -dx;
      if (v & 1) dy = -dy;
    }
    x += dx * g, y += dy * g;
    if (x > lim || x < -lim || y > lim || y < -lim) return false;
    out[static_cast<size_t>(i)] = {x, y};
  }
  src->Consume(static_cast<size_t>(p - start));
  return true;
}

// Types 10 and 11: displacements, optionally on a grid (0 as for the spaces).
void ReadDisplacements(COASStream& in, COASRepetition& r, bool withGrid, uint64_t maxListed) {
  uint64_t n = ListedPositions(in.ReadUnsigned(), r.type, maxListed);
  uint64_t grid = withGrid ? Checked(in.ReadUnsigned(), r.type) : 1;
  r.offsets.reserve(static_cast<size_t>(std::min<uint64_t>(n, 4096)));
  r.offsets.push_back({0, 0});
  if (TakeDisplacements(in, r.offsets, n, grid)) return;
  r.offsets.resize(1);
  for (uint64_t i = 1; i < n; ++i) AddOffset(r.offsets, ReadDisplacement(in, r.type, grid), r.type);
}

}  // namespace

void SkipOASRepetition(COASStream& in) {
  const uint64_t type = in.ReadUnsigned();
  if (type > 11) throw COASError::Format(kTitle, "rpt type %" PRIu64 " is not implemented", type);
  GDelta g;
  switch (type) {
    case 1:
      for (int i = 0; i < 4; ++i) in.ReadUnsigned();
      return;
    case 2:
    case 3:
      in.ReadUnsigned();
      in.ReadUnsigned();
      return;
    case 4:
    case 5:
    case 6:
    case 7: {
      const uint64_t dimension = in.ReadUnsigned();
      if (type == 5 || type == 7) in.ReadUnsigned();  // grid
      for (uint64_t i = 0; i <= dimension; ++i) in.ReadUnsigned();
      return;
    }
    case 8:
      in.ReadUnsigned();
      in.ReadUnsigned();
      in.ReadGDelta(g);
      in.ReadGDelta(g);
      return;
    case 9:
      in.ReadUnsigned();
      in.ReadGDelta(g);
      return;
    case 10:
    case 11: {
      const uint64_t dimension = in.ReadUnsigned();
      if (type == 11) in.ReadUnsigned();  // grid
      for (uint64_t i = 0; i <= dimension; ++i) in.ReadGDelta(g);
      return;
    }
    default:  // 0: the previous repetition, nothing to read
      return;
  }
}

const COASRepetition& ParseOASRepetition(COASStream& in, COASModalValue<COASRepetition>& modal, uint64_t maxListed) {
  uint64_t type = in.ReadUnsigned();
  if (type == 0) return modal.Get([] { throw COASError::Format(kTitle, "rpt type %d is not implemented", 0); });
  // The positions go where the last listed ones were: one record after
  // another reuses the storage instead of growing a new list each time.
  COASRepetition r;
  r.offsets.swap(modal.Storage().offsets);
  r.offsets.clear();
  modal.Reset();
  if (type > 11) throw COASError::Format(kTitle, "rpt type %" PRIu64 " is not implemented", type);
  r.type = static_cast<int>(type);
  switch (r.type) {
    case 1: {
      uint64_t xd = in.ReadUnsigned(), yd = in.ReadUnsigned();
      r.cols = Positions(xd, r.type);
      r.rows = Positions(yd, r.type);
      r.colStep = {static_cast<int64_t>(Checked(in.ReadUnsigned(), r.type)), 0};
      r.rowStep = {0, static_cast<int64_t>(Checked(in.ReadUnsigned(), r.type))};
      break;
    }
    case 2:
      r.cols = Positions(in.ReadUnsigned(), r.type);
      r.rows = 1;
      r.colStep = {static_cast<int64_t>(Checked(in.ReadUnsigned(), r.type)), 0};
      break;
    case 3:
      r.cols = 1;
      r.rows = Positions(in.ReadUnsigned(), r.type);
      r.rowStep = {0, static_cast<int64_t>(Checked(in.ReadUnsigned(), r.type))};
      break;
    case 4:
    case 5:
      ReadSpaces(in, r, false, r.type == 5, maxListed);
      break;
    case 6:
    case 7:
      ReadSpaces(in, r, true, r.type == 7, maxListed);
      break;
    case 8: {
      uint64_t nd = in.ReadUnsigned(), md = in.ReadUnsigned();
      r.cols = Positions(nd, r.type);
      r.rows = Positions(md, r.type);
      r.colStep = ReadDisplacement(in, r.type);
      r.rowStep = ReadDisplacement(in, r.type);
      break;
    }
    case 9:
      r.cols = Positions(in.ReadUnsigned(), r.type);
      r.rows = 1;
      r.colStep = ReadDisplacement(in, r.type);
      break;
    case 10:
    case 11:
      ReadDisplacements(in, r, r.type == 11, maxListed);
      break;
  }
  return modal.Set(std::move(r));
}

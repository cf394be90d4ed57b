// Geometry, text and placement records: RECTANGLE, POLYGON, PATH, TRAPEZOID,
// CTRAPEZOID, CIRCLE, TEXT and PLACEMENT, with their point lists and their
// repetitions.

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <limits>

#include "formats/OASReader.h"
#include "layoutdb/GDSElement.h"
#include "layoutdb/GDSLib.h"
#include "layoutdb/GDSStructure.h"
#include "layoutdb/OsVirtualMemory.h"

namespace {

const char* const kReadTitle = "OAS Read Error";

// Largest displacement a single point-list delta may carry, and the largest
// distance of a vertex from the record's position: nothing beyond can land on
// a 32-bit coordinate.
constexpr int64_t kMaxDelta = int64_t(1) << 33;
constexpr int64_t kMaxReach = int64_t(1) << 40;

// What the budget of a read takes for one element (record, its slot in a
// layer group, heap overhead) and for each of its points; a folded copy takes
// one offset.
constexpr uint64_t kElementBytes = 96;
constexpr uint64_t kPointBytes = 8;
constexpr uint64_t kPathExtraBytes = 32;
constexpr uint64_t kTextExtraBytes = 64;
constexpr uint64_t kRefBytes = 160;

// Columns or rows of one array reference (16-bit fields of the element).
constexpr uint64_t kMaxArrayAxis = 32767;
// Most array references one regular placement repetition may be split into.
constexpr uint64_t kMaxArrayPieces = 65536;

int32_t Coordinate(int64_t v) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw COASError::Format(kReadTitle, "coordinate %" PRId64 " out of range", v);
  return static_cast<int32_t>(v);
}

int64_t Dimension(uint64_t v, const char* what) {
  if (v > static_cast<uint64_t>(std::numeric_limits<int32_t>::max()))
    throw COASError::Format(kReadTitle, "%s %" PRIu64 " out of range", what, v);
  return static_cast<int64_t>(v);
}

void CheckDelta(int64_t dx, int64_t dy) {
  if (dx > kMaxDelta || dx < -kMaxDelta || dy > kMaxDelta || dy < -kMaxDelta)
    throw COASError("point list delta out of range", kReadTitle, 0);
}

// The same as a step of a walk over p (false, p unchanged, for an integer
// of ten bytes or more).
inline bool TakeUnsigned(const unsigned char*& p, uint64_t& v) {
  const unsigned char* end = OASTakeUnsigned(p, v);
  if (!end) return false;
  p = end;
  return true;
}

inline bool Reaches(int64_t x, int64_t y) { return x > kMaxReach || x < -kMaxReach || y > kMaxReach || y < -kMaxReach; }

// Most bytes one delta of a point list takes in the fast read (a g-delta of
// two integers of nine bytes each).
constexpr size_t kMaxDeltaBytes = 18;

// The shape of count points at (x, y) straight as the finished current
// element of lib's structure: what its New call, the layer key (and a path's
// settings in head), StoreShape and finishing would make of it; the points'
// box goes to lo and hi. False, nothing filed, where that build is left to
// report a fault (no structure, a layer key or a coordinate out of range, a
// path box beyond the range) or has no point to store.
bool StoreFinishedShape(CGDSLib* lib, ShapeHead head, int64_t layer, int64_t datatype, const OASOffset* shape,
                        size_t count, int64_t x, int64_t y, int64_t lo[2], int64_t hi[2]) {
  CGDSStructure* s = lib ? lib->GetCurStructure() : nullptr;
  const int l = static_cast<int>(layer), d = static_cast<int>(datatype);
  if (!s || count == 0 || count > kMaxElementPoints || l < 0 || l > kMaxLayerNumber || d < 0 || d > kMaxLayerNumber)
    return false;
  const unsigned n = static_cast<unsigned>(count);
  int32_t* xy = FinishedShapeRoom(n);
  // Offsets from the range's low end: one unsigned test a coordinate, told
  // after the pass.
  constexpr int64_t kLo = std::numeric_limits<int32_t>::min();
  const uint64_t bx = static_cast<uint64_t>(x) - static_cast<uint64_t>(kLo);
  const uint64_t by = static_cast<uint64_t>(y) - static_cast<uint64_t>(kLo);
  uint64_t far = 0;
  for (unsigned i = 0; i < n; ++i) {
    const uint64_t px = bx + static_cast<uint64_t>(shape[i].dx), py = by + static_cast<uint64_t>(shape[i].dy);
    far |= (px | py) >> 32;
    xy[2 * i] = static_cast<int32_t>(static_cast<uint32_t>(px) ^ 0x80000000u);
    xy[2 * i + 1] = static_cast<int32_t>(static_cast<uint32_t>(py) ^ 0x80000000u);
  }
  if (far) return false;
  head.owner = s;
  head.layer = static_cast<uint16_t>(l);
  head.datatype = static_cast<uint16_t>(d);
  int32_t box[4];
  CGDSElement* e = nullptr;
  try {
    e = NewFinishedShape(head, xy, n, IntCompress != 0, box);
  } catch (...) {
    return false;
  }
  s->AdoptElement(e);
  for (int a = 0; a < 2; ++a) lo[a] = box[a], hi[a] = box[2 + a];
  return true;
}

}  // namespace

// ---- common steps ----

uint64_t COASReader::CheckedRepetitionCount(const COASRepetition& rep) {
  uint64_t n = rep.Count();
  if (n > COASRepetition::kMaxExpanded)
    throw COASError::Format(kReadTitle, "repetition of %" PRIu64 " positions is too many", n);
  return n;
}

const COASRepetition* COASReader::ReadRepetition() {
  if (m_scanning) {
    SkipOASRepetition(*m_in);  // the scan keeps no repetition
    return nullptr;
  }
  uint64_t affordable = BudgetLeft() / sizeof(OASOffset);
  const COASRepetition& rep =
      ParseOASRepetition(*m_in, m_modal.repetition, std::min(COASRepetition::kMaxExpanded, affordable));
  // The main run checks listed positions against what its budget has left.
  if (m_chunk && !rep.IsRegular()) m_needBytes = std::max(m_needBytes, m_spent + rep.offsets.size() * sizeof(OASOffset));
  return &rep;
}

void COASReader::StoreShape(const OASOffset* shape, size_t count, int64_t x, int64_t y) {
  if (count > kMaxElementPoints) throw COASError::Format(kReadTitle, "%zu points are too many for one element", count);
  // Straight into the current element (the points are its only ones).
  CGDSStructure* s = m_lib->GetCurStructure();
  CGDSElement* e = s ? s->curElem : nullptr;
  const unsigned n = static_cast<unsigned>(count);
  int32_t box[4] = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
  if (e) {
    // The points' box comes with them (and a boundary's box is set here, not
    // computed again from the stored points when it is filed).
    int32_t* xy = e->BeginPoints(n);
    try {
      for (unsigned i = 0; i < n; ++i) {
        xy[2 * i] = Coordinate(x + shape[i].dx);
        xy[2 * i + 1] = Coordinate(y + shape[i].dy);
      }
    } catch (...) {
      e->EndPoints(0);  // no point of it is kept
      throw;
    }
    e->EndPoints(n, box);
  } else {
    for (unsigned i = 0; i < n; ++i) {
      const int32_t px = Coordinate(x + shape[i].dx);
      const int32_t py = Coordinate(y + shape[i].dy);
      box[0] = std::min(box[0], px), box[2] = std::max(box[2], px);
      box[1] = std::min(box[1], py), box[3] = std::max(box[3], py);
    }
  }
  for (int a = 0; a < 2; ++a) m_shapeLo[a] = box[a], m_shapeHi[a] = box[2 + a];
}

template <class Build, class Filed>
void COASReader::MakeRepeated(const COASRepetition* repeated, LayerEntry* entry, uint64_t elementBytes, Build build,
                              Filed filed) {
  uint64_t n = repeated ? CheckedRepetitionCount(*repeated) : 1;
  Spend(elementBytes + (n - 1) * sizeof(RepOffset), n);
  build(OASOffset{0, 0});  // every repetition's first position is (0, 0)
  if (n == 1) {
    FinishElement(entry);
    filed();
    return;
  }
  const COASRepetition& rep = *repeated;
  // The list becomes the element's record: sized for every copy at once.
  m_copies.clear();
  m_copies.reserve(static_cast<size_t>(n - 1));
  // A big block about to be filled front to back: first touching memory a
  // page at a time costs far more than storing the copies themselves.
  const size_t bytes = m_copies.capacity() * sizeof(RepOffset);
  if (bytes >= (size_t(8) << 20)) osvm::AdviseLargePages(m_copies.data(), bytes);
  m_farCopies.clear();
  RepExtent extent;  // of the folded copies, for the structure's box
  constexpr int64_t kLo = std::numeric_limits<int32_t>::min(), kHi = std::numeric_limits<int32_t>::max();
  if (rep.IsRegular() && LatticeFolds(rep)) {
    // Every copy folds and every point of it lands on a 32-bit coordinate:
    // the copies are stored column by column without a test each.
    OASOffset column{0, 0};
    for (uint64_t i = 0; i < rep.cols; ++i) {
      int64_t x = column.dx, y = column.dy;
      for (uint64_t j = 0; j < rep.rows; ++j) {
        if (i || j) {
          m_copies.push_back({static_cast<int32_t>(x), static_cast<int32_t>(y)});
          extent.Add(static_cast<int32_t>(x), static_cast<int32_t>(y));
        }
        x += rep.rowStep.dx, y += rep.rowStep.dy;
      }
      column.dx += rep.colStep.dx, column.dy += rep.colStep.dy;
    }
    n = 1;  // nothing left for the loop below
  }
  for (uint64_t k = 1; k < n; ++k) {
    OASOffset at = rep.At(k);
    // Every point of the copy must land on a 32-bit coordinate, as it must
    // for an element of its own.
    Coordinate(m_shapeLo[0] + at.dx), Coordinate(m_shapeHi[0] + at.dx);
    Coordinate(m_shapeLo[1] + at.dy), Coordinate(m_shapeHi[1] + at.dy);
    if (at.dx >= kLo && at.dx <= kHi && at.dy >= kLo && at.dy <= kHi) {
      m_copies.push_back({static_cast<int32_t>(at.dx), static_cast<int32_t>(at.dy)});
      extent.Add(static_cast<int32_t>(at.dx), static_cast<int32_t>(at.dy));
    } else {
      m_farCopies.push_back(at);
    }
  }
  if (m_chunk)
    EmitElement(entry, &m_copies, &extent);  // takes the list
  else
    m_lastElement = m_lib->EndElementWithCopies(m_lastElement, entry, std::move(m_copies), &extent);
  m_copies = RepOffsetList();
  filed();
  for (const OASOffset& at : m_farCopies) {
    Spend(elementBytes, 0);
    build(at);
    FinishElement(entry);
    filed();
  }
}

bool COASReader::LatticeFolds(const COASRepetition& rep) const {
  // The extreme offsets of the lattice are sums of its corner steps (each
  // product below 2^62: at most 2^28 positions of steps below 2^34).
  auto span = [](uint64_t count, int64_t step, int64_t& lo, int64_t& hi) {
    const int64_t far = static_cast<int64_t>(count - 1) * step;
    lo += std::min<int64_t>(0, far), hi += std::max<int64_t>(0, far);
  };
  int64_t lo[2] = {0, 0}, hi[2] = {0, 0};
  span(rep.cols, rep.colStep.dx, lo[0], hi[0]);
  span(rep.rows, rep.rowStep.dx, lo[0], hi[0]);
  span(rep.cols, rep.colStep.dy, lo[1], hi[1]);
  span(rep.rows, rep.rowStep.dy, lo[1], hi[1]);
  constexpr int64_t kLo = std::numeric_limits<int32_t>::min(), kHi = std::numeric_limits<int32_t>::max();
  for (int a = 0; a < 2; ++a)
    if (lo[a] < kLo || hi[a] > kHi || m_shapeLo[a] + lo[a] < kLo || m_shapeHi[a] + hi[a] > kHi) return false;
  return true;
}

void COASReader::MakeBoundaries(const LayerPair& pair, const OASOffset* shape, size_t count, const COASRepetition* rep) {
  if (m_scanning) return m_scan.Shape(kElemBoundary, pair.layer, pair.datatype);
  if (!Building()) return;
  LayerEntry* entry = m_layers.EntryOf(pair.layer, pair.datatype);
  MakeRepeated(
      rep, entry, kElementBytes + kPointBytes * count,
      [&](OASOffset at) {
        if (StoreFinishedShape(m_lib, ShapeHead{nullptr, kElemBoundary, 0, 0, PathBlock{}, false}, pair.layer,
                               pair.datatype, shape, count, m_modal.geometryX + at.dx, m_modal.geometryY + at.dy,
                               m_shapeLo, m_shapeHi))
          return;
        m_lib->NewBoundary();
        // Layer numbers were read as 0 to 65535.
        CGDSStructure* s = m_lib->GetCurStructure();
        if (CGDSElement* e = s ? s->curElem : nullptr) {
          e->SetLayer(static_cast<uint16_t>(pair.layer));
          e->SetDataType(static_cast<uint16_t>(pair.datatype));
        }
        StoreShape(shape, count, m_modal.geometryX + at.dx, m_modal.geometryY + at.dy);
      },
      [] {});
}

// ---- point lists ----

void COASReader::ParsePointList(COASModalValue<OASPointList>& modal) {
  // The points are rewritten below: those of the last list keep their room
  // (no fresh zeroes for the next list's).
  modal.Reset();
  OASPointList& list = modal.Storage();
  uint64_t type = m_in->ReadUnsigned();
  if (type > 5) throw COASError::Format(kReadTitle, "point list type %" PRIu64 " is not implemented", type);
  uint64_t count = m_in->ReadUnsigned();
  if (m_scanning) {  // read through and dropped: the scan builds no points
    list.type = static_cast<int>(type);
    modal.MarkSet();
    uint64_t m;
    int f;
    GDelta g;
    for (uint64_t i = 0; i < count; ++i) {
      if (type <= 1) m_in->Read1Delta(m, f);
      else if (type == 2) m_in->Read2Delta(m, f);
      else if (type == 3) m_in->Read3Delta(m, f);
      else m_in->ReadGDelta(g);
    }
    return;
  }
  // Checked before the deltas are read: a count that cannot make an element
  // or that memory cannot hold stops the read at once.
  if (count > kMaxElementPoints - 3)
    throw COASError::Format(kReadTitle, "point list of %" PRIu64 " points is too long", count);
  Spend((count + 3) * sizeof(OASOffset), 0, false);
  list.type = static_cast<int>(type);
  modal.MarkSet();
  if (ReadPointsInPlace(static_cast<unsigned>(type), count, list.points)) return;
  list.points.clear();
  // Every delta takes at least one byte: memory follows the data read.
  std::vector<OASOffset>& pts = list.points;
  pts.reserve(static_cast<size_t>(std::min<uint64_t>(count, 1 << 16)) + 1);
  pts.push_back({0, 0});
  int64_t x = 0, y = 0;
  auto add = [&](int64_t dx, int64_t dy) {
    CheckDelta(dx, dy);
    x += dx;
    y += dy;
    if (x > kMaxReach || x < -kMaxReach || y > kMaxReach || y < -kMaxReach)
      throw COASError("point list reaches out of range", kReadTitle, 0);
    pts.push_back({x, y});
  };
  uint64_t m;
  int f;
  int64_t dx, dy;
  switch (type) {
    case 0:
    case 1:
      // Manhattan: edges alternate, horizontal first for type 0.
      for (uint64_t i = 0; i < count; ++i) {
        m_in->Read1Delta(m, f);
        if (m > static_cast<uint64_t>(kMaxDelta)) CheckDelta(kMaxDelta + 1, 0);
        int64_t v = f ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
        if ((i % 2 == 0) == (type == 0))
          add(v, 0);
        else
          add(0, v);
      }
      break;
    case 2:
    case 3:
      for (uint64_t i = 0; i < count; ++i) {
        if (type == 2)
          m_in->Read2Delta(m, f);
        else
          m_in->Read3Delta(m, f);
        if (m > static_cast<uint64_t>(kMaxDelta)) CheckDelta(kMaxDelta + 1, 0);
        OASDirectionToXY(static_cast<unsigned>(f), m, dx, dy);
        add(dx, dy);
      }
      break;
    default: {
      // Type 5 (double-delta): each g-delta adds to a running displacement.
      int64_t runX = 0, runY = 0;
      for (uint64_t i = 0; i < count; ++i) {
        GDelta g;
        m_in->ReadGDelta(g);
        if (g.m1 > static_cast<uint64_t>(kMaxDelta) || g.m2 > static_cast<uint64_t>(kMaxDelta)) CheckDelta(kMaxDelta + 1, 0);
        GDeltaToXY(g, dx, dy);
        if (type == 5) {
          runX += dx;
          runY += dy;
          CheckDelta(runX, runY);
          dx = runX;
          dy = runY;
        }
        add(dx, dy);
      }
      break;
    }
  }
}

bool COASReader::ReadPointsInPlace(unsigned type, uint64_t count, std::vector<OASOffset>& pts) {
  // The deltas are decoded where they lie in the input's buffer, checked
  // once each; a list that is not wholly there, an integer of ten bytes or
  // more and every value out of range leave it to the careful read below,
  // which starts over and reports the fault as it always has.
  CGDSByteSource* src = m_in->Source();
  size_t available;
  const unsigned char* p = src->Peek(&available);
  if (available / kMaxDeltaBytes < count) return false;
  const unsigned char* const start = p;
  pts.resize(static_cast<size_t>(count) + 1);
  OASOffset* out = pts.data();
  out[0] = {0, 0};
  int64_t x = 0, y = 0;
  constexpr uint64_t kMax = static_cast<uint64_t>(kMaxDelta);
  uint64_t u;
  int64_t dx, dy;
  if (type <= 1) {
    // Manhattan: edges alternate, horizontal first for type 0.
    bool horizontal = type == 0;
    for (uint64_t i = 0; i < count; ++i) {
      if (!TakeUnsigned(p, u) || (u >> 1) > kMax) return false;
      const int64_t m = static_cast<int64_t>(u >> 1);
      const int64_t v = (u & 1) ? -m : m;
      if (horizontal)
        x += v;
      else
        y += v;
      horizontal = !horizontal;
      if (Reaches(x, y)) return false;
      out[i + 1] = {x, y};
    }
  } else if (type <= 3) {
    const unsigned shift = type == 2 ? 2 : 3;
    for (uint64_t i = 0; i < count; ++i) {
      if (!TakeUnsigned(p, u) || (u >> shift) > kMax) return false;
      OASDirectionToXY(static_cast<unsigned>(u & ((1u << shift) - 1)), u >> shift, dx, dy);
      x += dx, y += dy;
      if (Reaches(x, y)) return false;
      out[i + 1] = {x, y};
    }
  } else {
    // Type 5 (double-delta): each g-delta adds to a running displacement.
    int64_t runX = 0, runY = 0;
    for (uint64_t i = 0; i < count; ++i) {
      if (!TakeUnsigned(p, u)) return false;
      if (!(u & 1)) {
        if ((u >> 4) > kMax) return false;
        OASDirectionToXY(static_cast<unsigned>((u >> 1) & 7), u >> 4, dx, dy);
      } else {
        uint64_t v;
        if (!TakeUnsigned(p, v) || (u >> 2) > kMax || (v >> 1) > kMax) return false;
        dx = static_cast<int64_t>(u >> 2), dy = static_cast<int64_t>(v >> 1);
        if (u & 2) dx = -dx;
        if (v & 1) dy = -dy;
      }
      if (type == 5) {
        runX += dx, runY += dy;
        if (runX > kMaxDelta || runX < -kMaxDelta || runY > kMaxDelta || runY < -kMaxDelta) return false;
        dx = runX, dy = runY;
      }
      x += dx, y += dy;
      if (Reaches(x, y)) return false;
      out[i + 1] = {x, y};
    }
  }
  src->Consume(static_cast<size_t>(p - start));
  return true;
}

const std::vector<OASOffset>& COASReader::PointListVertices(const OASPointList& list, bool closed) {
  if (!closed) return list.points;
  size_t count = list.points.size() - 1;
  if (list.type <= 1 && (count < 2 || count % 2 != 0))
    throw COASError::Format(kReadTitle, "wrong point list count %zu for type %d", count, list.type);
  m_vertices.assign(list.points.begin(), list.points.end());
  // Manhattan lists imply the vertex that brings the last edge back to the
  // start: the next edge of type 0 is horizontal (count is even), of type 1
  // vertical.
  const OASOffset last = list.points.back();
  if (list.type == 0) m_vertices.push_back({0, last.dy});
  if (list.type == 1) m_vertices.push_back({last.dx, 0});
  m_vertices.push_back({0, 0});
  return m_vertices;
}

// ---- records ----

void COASReader::ParseRectangle() {
  unsigned info = m_in->ReadByte();
  const LayerPair pair = ReadLayerDatatype(info, 6101, 2001, 2004);
  if (info & 0x40) m_modal.geometryW.Set(Dimension(m_in->ReadUnsigned(), "width"));
  if (info & 0x20) m_modal.geometryH.Set(Dimension(m_in->ReadUnsigned(), "height"));
  if (info & 0x10) ReadCoordinate(m_modal.geometryX, "geometry-x", kKnownGeometryX);
  if (info & 0x08) ReadCoordinate(m_modal.geometryY, "geometry-y", kKnownGeometryY);
  if (info & 0x80) m_modal.geometryH = m_modal.geometryW;  // square
  const COASRepetition* rep = (info & 0x04) ? ReadRepetition() : nullptr;
  NeedKnown(kKnownGeometryX | kKnownGeometryY);
  if (m_scanning) return m_scan.Shape(kElemBox, pair.layer, pair.datatype);  // the scan needs no size
  const int64_t w = m_modal.geometryW.Get("RECTANGLE", "geometry-w");
  const int64_t h = m_modal.geometryH.Get("RECTANGLE", "geometry-h");
  const OASOffset rect[5] = {{0, 0}, {w, 0}, {w, h}, {0, h}, {0, 0}};
  MakeBoundaries(pair, rect, 5, rep);
}

void COASReader::ParsePolygon() {
  unsigned info = m_in->ReadByte();
  const LayerPair pair = ReadLayerDatatype(info, 6201, 1811, 1815);
  if (info & 0x20) ParsePointList(m_modal.polygonPoints);
  if (info & 0x10) ReadCoordinate(m_modal.geometryX, "geometry-x", kKnownGeometryX);
  if (info & 0x08) ReadCoordinate(m_modal.geometryY, "geometry-y", kKnownGeometryY);
  const COASRepetition* rep = (info & 0x04) ? ReadRepetition() : nullptr;
  NeedKnown(kKnownGeometryX | kKnownGeometryY);
  if (m_scanning) return m_scan.Shape(kElemBoundary, pair.layer, pair.datatype);
  const std::vector<OASOffset>& vertices =
      PointListVertices(m_modal.polygonPoints.Get("POLYGON", "polygon-point-list"), true);
  MakeBoundaries(pair, vertices.data(), vertices.size(), rep);
}

void COASReader::ParsePath() {
  unsigned info = m_in->ReadByte();
  const LayerPair pair = ReadLayerDatatype(info, 6301, 2098, 2101);
  if (info & 0x40) m_modal.halfwidth.Set(Dimension(m_in->ReadUnsigned(), "half-width"));
  if (info & 0x80) {
    // Each end by its own scheme: 0 modal, 1 flush, 2 half the width, 3 explicit.
    unsigned scheme = static_cast<unsigned>(m_in->ReadUnsigned() & 0x0F);
    int32_t* ends[2] = {&m_modal.pathStartExt, &m_modal.pathEndExt};
    for (int e = 0; e < 2; ++e) {
      unsigned s = e == 0 ? (scheme >> 2) & 3 : scheme & 3;
      if (s != 0) m_known |= e == 0 ? kKnownStartExt : kKnownEndExt;
      if (s == 1) *ends[e] = 0;
      if (s == 2)  // the scan does not look: an undefined one is -1 there
        *ends[e] = static_cast<int32_t>(m_scanning ? m_modal.halfwidth.ValueOr(-1)
                                                   : m_modal.halfwidth.Get("PATH", "half-width"));
      if (s == 3) *ends[e] = OASNarrowS32(m_in->ReadSigned(), "path extension");
    }
  }
  if (info & 0x20) ParsePointList(m_modal.pathPoints);
  if (info & 0x10) ReadCoordinate(m_modal.geometryX, "geometry-x", kKnownGeometryX);
  if (info & 0x08) ReadCoordinate(m_modal.geometryY, "geometry-y", kKnownGeometryY);
  const COASRepetition* rep = (info & 0x04) ? ReadRepetition() : nullptr;
  NeedKnown(kKnownGeometryX | kKnownGeometryY);
  // A worker that does not know an extension builds the path without it;
  // the main run sets the ends from its own state.
  if (!(m_known & kKnownStartExt)) m_entryUse |= kKnownStartExt, m_modal.pathStartExt = 0;
  if (!(m_known & kKnownEndExt)) m_entryUse |= kKnownEndExt, m_modal.pathEndExt = 0;
  if (m_scanning) return m_scan.Shape(kElemPath, pair.layer, pair.datatype);
  const int64_t halfwidth = m_modal.halfwidth.Get("PATH", "half-width");
  const std::vector<OASOffset>& vertices = PointListVertices(m_modal.pathPoints.Get("PATH", "path-point-list"), false);

  int32_t bgn = m_modal.pathStartExt, end = m_modal.pathEndExt;
  int32_t hw = static_cast<int32_t>(halfwidth);
  // Both ends alike: the path type says it; else explicit extensions.
  int pathType = 4;
  if (bgn == 0 && end == 0) pathType = 0;
  else if (bgn == hw && end == hw) pathType = 2;
  int32_t width = OASNarrowS32(2 * halfwidth, "path width");
  if (!Building()) return;
  LayerEntry* entry = m_layers.EntryOf(pair.layer, pair.datatype);
  MakeRepeated(
      rep, entry, kElementBytes + kPathExtraBytes + kPointBytes * vertices.size(),
      [&](OASOffset at) {
        // A worker keeps room for the ends the main run sets.
        const PathBlock block{PathInfo{width, static_cast<int16_t>(pathType), 1, kPathEndsFollow},
                              pathType == 4 ? PathEnds{bgn, end} : PathEnds{0, 0}};
        const bool keepEnds = m_chunk && (m_entryUse & (kKnownStartExt | kKnownEndExt));
        if (StoreFinishedShape(m_lib, ShapeHead{nullptr, kElemPath, 0, 0, block, keepEnds}, pair.layer,
                               pair.datatype, vertices.data(), vertices.size(), m_modal.geometryX + at.dx,
                               m_modal.geometryY + at.dy, m_shapeLo, m_shapeHi))
          return;
        m_lib->NewPath();
        m_lib->SetLayer(static_cast<int>(pair.layer));
        m_lib->SetDataType(static_cast<int>(pair.datatype));
        m_lib->SetPathType(pathType);
        m_lib->SetWidth(width);
        if (pathType == 4) {
          m_lib->SetBgnExtn(bgn);
          m_lib->SetEndExtn(end);
        }
        StoreShape(vertices.data(), vertices.size(), m_modal.geometryX + at.dx, m_modal.geometryY + at.dy);
      },
      [] {});
}

void COASReader::ParseTrapezoid(unsigned type) {
  unsigned info = m_in->ReadByte();
  const LayerPair pair = ReadLayerDatatype(info, 6401, 2215, 2219);
  if (info & 0x40) m_modal.geometryW.Set(Dimension(m_in->ReadUnsigned(), "width"));
  if (info & 0x20) m_modal.geometryH.Set(Dimension(m_in->ReadUnsigned(), "height"));
  int64_t a = 0, b = 0;
  uint64_t m;
  int sign;
  if (type == 23 || type == 24) {
    m_in->Read1Delta(m, sign);
    a = sign ? -Dimension(m, "delta-a") : Dimension(m, "delta-a");
  }
  if (type == 23 || type == 25) {
    m_in->Read1Delta(m, sign);
    b = sign ? -Dimension(m, "delta-b") : Dimension(m, "delta-b");
  }
  if (info & 0x10) ReadCoordinate(m_modal.geometryX, "geometry-x", kKnownGeometryX);
  if (info & 0x08) ReadCoordinate(m_modal.geometryY, "geometry-y", kKnownGeometryY);
  const COASRepetition* rep = (info & 0x04) ? ReadRepetition() : nullptr;
  NeedKnown(kKnownGeometryX | kKnownGeometryY);
  if (m_scanning) return m_scan.Shape(kElemBoundary, pair.layer, pair.datatype);
  const int64_t w = m_modal.geometryW.Get("TRAPEZOID", "geometry-w");
  const int64_t h = m_modal.geometryH.Get("TRAPEZOID", "geometry-h");
  // (x, y, w, h) is the bounding box. Horizontal: delta-a is the x of the
  // upper left corner less that of the lower left one, delta-b the same on
  // the right. Vertical: delta-a is the y of the lower left corner less that
  // of the lower right one, delta-b the upper left less the upper right.
  int64_t lo = std::max<int64_t>(a, 0), hi = std::min<int64_t>(b, 0);
  int64_t bp = std::max<int64_t>(b, 0), an = std::min<int64_t>(a, 0);
  OASOffset shape[5];
  if (info & 0x80) {
    shape[0] = {0, lo}, shape[1] = {0, h + hi}, shape[2] = {w, h - bp}, shape[3] = {w, -an};
  } else {
    shape[0] = {lo, h}, shape[1] = {w + hi, h}, shape[2] = {w - bp, 0}, shape[3] = {-an, 0};
  }
  shape[4] = shape[0];
  MakeBoundaries(pair, shape, 5, rep);
}

void COASReader::ParseCTrapezoid() {
  unsigned info = m_in->ReadByte();
  const LayerPair pair = ReadLayerDatatype(info, 6501, 2369, 2372);
  if (info & 0x80) {
    uint64_t t = m_in->ReadUnsigned();
    // The scan builds no points: it does not judge the type.
    if (t > 25 && !m_scanning)
      throw COASError::Format(kReadTitle, "FillPointList4CTrapezoid type %" PRIu64 " is not implemented", t);
    if (t > 25)
      m_ctrapezoidType.Reset();
    else
      m_ctrapezoidType.Set(static_cast<int>(t));
  }
  if (info & 0x40) m_modal.geometryW.Set(Dimension(m_in->ReadUnsigned(), "width"));
  if (info & 0x20) m_modal.geometryH.Set(Dimension(m_in->ReadUnsigned(), "height"));
  if (info & 0x10) ReadCoordinate(m_modal.geometryX, "geometry-x", kKnownGeometryX);
  if (info & 0x08) ReadCoordinate(m_modal.geometryY, "geometry-y", kKnownGeometryY);
  const COASRepetition* rep = (info & 0x04) ? ReadRepetition() : nullptr;
  NeedKnown(kKnownGeometryX | kKnownGeometryY);
  if (m_scanning) return m_scan.Shape(kElemBoundary, pair.layer, pair.datatype);
  const int t = m_ctrapezoidType.Get(
      [] { throw COASError::Format(kReadTitle, "FillPointList4CTrapezoid type %d is not implemented", -1); });

  // The types that imply one dimension set it, and its modal variable.
  const bool needW = !(t == 20 || t == 21);
  const bool needH = !(t >= 16 && t <= 19) && t != 22 && t != 23 && t != 25;
  int64_t w = needW ? m_modal.geometryW.Get("CTRAPEZOID", "geometry-w") : 0;
  int64_t h = needH ? m_modal.geometryH.Get("CTRAPEZOID", "geometry-h") : 0;
  if ((t >= 16 && t <= 19) || t == 25) h = m_modal.geometryH.Set(w);
  if (t == 20 || t == 21) w = m_modal.geometryW.Set(OASNarrowS32(2 * h, "width"));
  if (t == 22 || t == 23) h = m_modal.geometryH.Set(OASNarrowS32(2 * w, "height"));

  struct SizeCheck {
    bool bad;
    const char* fmt;
    int64_t a, b;
  };
  SizeCheck check{false, nullptr, 0, 0};
  if (t <= 3) check = {w < h, "FillPointList4CTrapezoid type %d w(%" PRId64 ") < h(%" PRId64 ")", w, h};
  else if (t <= 7) check = {w < 2 * h, "FillPointList4CTrapezoid type %d w(%" PRId64 ") < 2*h(%" PRId64 ")", w, 2 * h};
  else if (t <= 11) check = {h < w, "FillPointList4CTrapezoid type %d h(%" PRId64 ") < w(%" PRId64 ")", h, w};
  else if (t <= 15) check = {h < 2 * w, "FillPointList4CTrapezoid type %d h(%" PRId64 ") < 2*w(%" PRId64 ")", h, 2 * w};
  if (check.bad) throw COASError::Format(kReadTitle, check.fmt, t, check.a, check.b);

  static const signed char kShapes[26][4][4] = {
      // Each corner as (a, b, c, d): x = a*w + b*h, y = c*w + d*h.
      {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, -1, 0, 1}, {1, 0, 0, 0}},    // 0
      {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, -1, 0, 0}},    // 1
      {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}},     // 2
      {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}},     // 3
      {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, -1, 0, 1}, {1, 0, 0, 0}},    // 4
      {{0, 0, 0, 1}, {1, 0, 0, 1}, {1, -1, 0, 0}, {0, 1, 0, 0}},    // 5
      {{0, 0, 0, 0}, {0, 1, 0, 1}, {1, 0, 0, 1}, {1, -1, 0, 0}},    // 6
      {{0, 0, 0, 1}, {1, -1, 0, 1}, {1, 0, 0, 0}, {0, 1, 0, 0}},    // 7
      {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, -1, 1}, {1, 0, 0, 0}},    // 8
      {{0, 0, 0, 0}, {0, 0, -1, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}},    // 9
      {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 1, 0}},     // 10
      {{0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}},     // 11
      {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, -1, 1}, {1, 0, 1, 0}},    // 12
      {{0, 0, 1, 0}, {0, 0, -1, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}},    // 13
      {{0, 0, 0, 0}, {0, 0, -1, 1}, {1, 0, 0, 1}, {1, 0, 1, 0}},    // 14
      {{0, 0, 1, 0}, {0, 0, 0, 1}, {1, 0, -1, 1}, {1, 0, 0, 0}},    // 15
      {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}},     // 16
      {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}, {0, 0, 0, 0}},     // 17
      {{0, 0, 0, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}},     // 18
      {{0, 0, 1, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}},     // 19
      {{0, 0, 0, 0}, {0, 1, 0, 1}, {0, 2, 0, 0}, {0, 0, 0, 0}},     // 20
      {{0, 0, 0, 1}, {0, 2, 0, 1}, {0, 1, 0, 0}, {0, 0, 0, 0}},     // 21
      {{0, 0, 0, 0}, {0, 0, 2, 0}, {1, 0, 1, 0}, {0, 0, 0, 0}},     // 22
      {{0, 0, 1, 0}, {1, 0, 2, 0}, {1, 0, 0, 0}, {0, 0, 0, 0}},     // 23
      {{0, 0, 0, 0}, {0, 0, 0, 1}, {1, 0, 0, 1}, {1, 0, 0, 0}},     // 24
      {{0, 0, 0, 0}, {0, 0, 1, 0}, {1, 0, 1, 0}, {1, 0, 0, 0}},     // 25
  };
  int corners = (t >= 16 && t <= 23) ? 3 : 4;
  OASOffset shape[5];
  for (int i = 0; i < corners; ++i) {
    const signed char* c = kShapes[t][i];
    shape[i] = {c[0] * w + c[1] * h, c[2] * w + c[3] * h};
  }
  shape[corners] = shape[0];
  MakeBoundaries(pair, shape, static_cast<size_t>(corners) + 1, rep);
}

void COASReader::ParseCircle() {
  unsigned info = m_in->ReadByte();
  const LayerPair pair = ReadLayerDatatype(info, 6601, 2754, 2757);
  if (info & 0x20) m_modal.circleRadius.Set(Dimension(m_in->ReadUnsigned(), "radius"));
  if (info & 0x10) ReadCoordinate(m_modal.geometryX, "geometry-x", kKnownGeometryX);
  if (info & 0x08) ReadCoordinate(m_modal.geometryY, "geometry-y", kKnownGeometryY);
  const COASRepetition* rep = (info & 0x04) ? ReadRepetition() : nullptr;
  NeedKnown(kKnownGeometryX | kKnownGeometryY);
  // A circle of radius 0 covers nothing; the scan counts one of an undefined
  // radius.
  if (m_scanning) {
    if (m_modal.circleRadius.ValueOr(-1) != 0) m_scan.Shape(kElemBoundary, pair.layer, pair.datatype);
    return;
  }
  const int64_t radius = m_modal.circleRadius.Get("CIRCLE", "circle-radius");
  if (radius == 0) return;
  // A polygon whose edges stay within half a database unit of the circle,
  // with 8 to 1024 vertices.
  double r = static_cast<double>(radius);
  int n = 8;
  if (r > 0.5) n = static_cast<int>(std::ceil(M_PI / std::acos(1.0 - 0.5 / r)));
  n = std::min(std::max(n, 8), 1024);
  n = (n + 3) / 4 * 4;  // keeps the shape symmetric about both axes
  std::vector<OASOffset> shape;
  shape.reserve(static_cast<size_t>(n) + 1);
  for (int i = 0; i < n; ++i) {
    double a = 2.0 * M_PI * i / n;
    shape.push_back({static_cast<int64_t>(std::llround(r * std::cos(a))), static_cast<int64_t>(std::llround(r * std::sin(a)))});
  }
  shape.push_back(shape[0]);
  MakeBoundaries(pair, shape.data(), shape.size(), rep);
}

// ---- texts ----

void COASReader::ParseText() {
  unsigned info = m_in->ReadByte();
  if (info & 0x40) {
    OASNameRef& s = m_modal.textString.Storage();  // a number keeps the last name (see OASNameRef)
    m_modal.textString.MarkSet();
    m_known |= kKnownTextString;
    s.byNumber = info & 0x20;
    if (s.byNumber)
      s.number = m_in->ReadUnsigned();
    else
      s.name = m_in->ParseAString();
  }
  if (info & 0x01) {
    m_modal.textlayer.Set(ReadLayerNumber("textlayer"));
    m_known |= kKnownTextlayer;
  }
  if (info & 0x02) {
    m_modal.texttype.Set(ReadLayerNumber("texttype"));
    m_known |= kKnownTexttype;
  }
  if (info & 0x10) ReadCoordinate(m_modal.textX, "text-x", kKnownTextX);
  if (info & 0x08) ReadCoordinate(m_modal.textY, "text-y", kKnownTextY);
  const COASRepetition* rep = (info & 0x04) ? ReadRepetition() : nullptr;
  NeedKnown(kKnownTextX | kKnownTextY | kKnownTextString);
  // The scan does not look at them: an undefined one counts as -1.
  if (m_scanning) return m_scan.Shape(kElemText, m_modal.textlayer.ValueOr(-1), m_modal.texttype.ValueOr(-1));
  // A worker that does not know them takes 0 and leaves the check to the
  // main run.
  int64_t textlayer = 0, texttype = 0;
  if (!(m_known & kKnownTextlayer))
    m_entryUse |= kKnownTextlayer;
  else
    textlayer = m_modal.textlayer.Get("TEXT", "textlayer");
  if (!(m_known & kKnownTexttype))
    m_entryUse |= kKnownTexttype;
  else
    texttype = m_modal.texttype.Get("TEXT", "texttype");
  if (!Building()) return;

  // Undefined: a text without a string.
  static const std::string kNoString;
  const OASNameRef* text = m_modal.textString.IfSet();
  const std::string* str = text ? &text->name : &kNoString;
  bool pending = false;
  if (text && text->byNumber) {
    // A worker leaves the string to the main run, which holds the table.
    const std::string* found = m_names.TextString(text->number);
    pending = m_chunk || !found;
    if (!pending) str = found;
  }
  // A text files under its text type as the datatype.
  LayerEntry* entry = GetLayerEntry(static_cast<int>(textlayer), static_cast<int>(texttype));
  MakeRepeated(
      rep, entry, kElementBytes + kTextExtraBytes + str->size(),
      [&](OASOffset at) {
        m_lib->NewText();
        m_lib->SetLayer(static_cast<int>(textlayer));
        m_lib->SetTextType(static_cast<int>(texttype));
        if (!pending && !str->empty()) m_lib->SetString(str->c_str());
        const OASOffset origin{0, 0};
        StoreShape(&origin, 1, m_modal.textX + at.dx, m_modal.textY + at.dy);
        if (m_chunk && pending) {
          m_emitName = OASChunkItem::kTextByNumber;
          m_emitNumber = text->number;
        }
      },
      [&] {
        if (pending && m_lastElement && !m_chunk) m_names.AddPendingText(m_lastElement, text->number);
      });
}

// ---- placements ----

void COASReader::ParsePlacement(bool withMagAngle) {
  unsigned info = m_in->ReadByte();
  if (info & 0x80) {
    OASNameRef& c = m_modal.placementCell.Storage();  // a number keeps the last name (see OASNameRef)
    m_modal.placementCell.MarkSet();
    c.byNumber = info & 0x40;
    if (c.byNumber)
      c.number = m_in->ReadUnsigned();
    else
      c.name = m_in->ParseNString();
  }
  double mag = 1.0, angle = 0.0;
  bool hasMag = false, hasAngle = false;
  if (withMagAngle) {
    if (info & 0x04) {
      mag = m_in->ReadReal();
      if (!std::isfinite(mag)) throw COASError("bad magnif. value NaN or Inf", kReadTitle, 0);
      if (mag <= 0.0) throw COASError::Format(kReadTitle, "bad magnif. value:%e", mag);
      hasMag = true;
    }
    if (info & 0x02) {
      angle = m_in->ReadReal();
      if (!std::isfinite(angle) && !m_scanning) throw COASError("bad angle value NaN or Inf", kReadTitle, 0);
      hasAngle = true;
    }
  } else {
    unsigned aa = (info >> 1) & 3;
    angle = 90.0 * aa;
    hasAngle = aa != 0;
  }
  if (info & 0x20) ReadCoordinate(m_modal.placementX, "placement-x", kKnownPlacementX);
  if (info & 0x10) ReadCoordinate(m_modal.placementY, "placement-y", kKnownPlacementY);
  const COASRepetition* rep = (info & 0x08) ? ReadRepetition() : nullptr;
  if (m_scanning) {
    // The scan keeps no modal cell: a placement without its own names none.
    const OASNameRef* own = (info & 0x80) ? m_modal.placementCell.IfSet() : nullptr;
    return m_scan.Placement(own, info & 0x08, withMagAngle, m_names, m_doc);
  }
  NeedKnown(kKnownPlacementX | kKnownPlacementY);
  MakePlacements(m_modal.placementCell.Get("PLACEMENT", "placement-cell"), info & 0x01, angle, hasAngle, mag, hasMag,
                 rep);
}

void COASReader::MakePlacements(const OASNameRef& cell, bool flip, double angle, bool hasAngle, double mag, bool hasMag,
                                const COASRepetition* repeated) {
  if (!Building()) return;
  const std::string* name = &cell.name;
  bool pending = false;
  if (cell.byNumber) {
    name = m_names.CellName(cell.number);
    pending = !name;
  }
  unsigned char strans[2] = {static_cast<unsigned char>(flip ? 0x80 : 0), 0};
  auto finish = [&]() {
    if (m_chunk) {
      // The main run names it: the name table is its own.
      m_emitName = cell.byNumber ? OASChunkItem::kRefByNumber : OASChunkItem::kRefByString;
      m_emitNumber = cell.number;
      m_emitString = &cell.name;
    } else if (!pending) {
      m_lib->SetRefName(name->c_str());
    }
    m_lib->SetStrans(strans, 2);
    if (hasMag) m_lib->SetMag(mag);
    if (hasAngle) m_lib->SetAngle(angle);
    FinishElement(nullptr);  // references have no layer
    if (pending && m_lastElement && !m_chunk) m_names.AddPendingRef(m_lastElement, cell.number);
  };
  int64_t x0 = m_modal.placementX, y0 = m_modal.placementY;
  if (repeated && repeated->IsRegular()) {
    const COASRepetition& rep = *repeated;
    // One array reference, or several where the columns or rows exceed the
    // element's 16-bit fields; together they place exactly the same copies.
    uint64_t colPieces = (rep.cols + kMaxArrayAxis - 1) / kMaxArrayAxis;
    uint64_t rowPieces = (rep.rows + kMaxArrayAxis - 1) / kMaxArrayAxis;
    if (colPieces * rowPieces > kMaxArrayPieces)
      throw COASError::Format(kReadTitle, "placement array of %" PRIu64 " x %" PRIu64 " is too large", rep.cols, rep.rows);
    Spend(colPieces * rowPieces * kRefBytes, colPieces * rowPieces);
    for (uint64_t ci = 0; ci < rep.cols; ci += kMaxArrayAxis) {
      for (uint64_t ri = 0; ri < rep.rows; ri += kMaxArrayAxis) {
        int64_t cols = static_cast<int64_t>(std::min(kMaxArrayAxis, rep.cols - ci));
        int64_t rows = static_cast<int64_t>(std::min(kMaxArrayAxis, rep.rows - ri));
        int64_t ox = x0 + static_cast<int64_t>(ci) * rep.colStep.dx + static_cast<int64_t>(ri) * rep.rowStep.dx;
        int64_t oy = y0 + static_cast<int64_t>(ci) * rep.colStep.dy + static_cast<int64_t>(ri) * rep.rowStep.dy;
        m_lib->NewARef();
        m_lib->SetColRow(static_cast<int>(cols), static_cast<int>(rows));
        const OASOffset corners[3] = {
            {0, 0}, {cols * rep.colStep.dx, cols * rep.colStep.dy}, {rows * rep.rowStep.dx, rows * rep.rowStep.dy}};
        StoreShape(corners, 3, ox, oy);
        finish();
      }
    }
    return;
  }
  uint64_t n = repeated ? CheckedRepetitionCount(*repeated) : 1;
  Spend(n * kRefBytes, n);
  for (uint64_t k = 0; k < n; ++k) {
    OASOffset at = repeated ? repeated->At(k) : OASOffset{0, 0};
    m_lib->NewSRef();
    const OASOffset origin{0, 0};
    StoreShape(&origin, 1, x0 + at.dx, y0 + at.dy);
    finish();
  }
}

// Geometry, text and placement records with their point lists and
// repetitions.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "OASTestSupport.h"

namespace {

using B = OasisBuilder;

// A file with one cell "A" holding the body.
B InCell(const B& body) { return B().Magic().Start().Cell("A").Raw(body.bytes()).End(); }

// Reads the body inside cell "A" and returns its shapes. A failed read is reported as a test
// failure and gives an empty list, so callers' size assertions stop the case instead of touching a
// cell that was never made.
std::vector<ShapeView> ShapesOf(const B& body) {
  OasRead r = ReadOasis(InCell(body));
  EXPECT_TRUE(r.ok) << r.error;
  return r.ok ? Shapes(r.Cell("A")) : std::vector<ShapeView>{};
}

// Gives the reader's error text for the body in cell "A". An empty string means the read
// succeeded, which is how the top-of-range checks below expect a read to pass.
std::string ErrorOf(const B& body) { return ReadOasis(InCell(body)).error; }

// Repeats the first point at the end, because boundaries come back with a closing vertex. The list
// must not be empty.
Pts Closed(Pts p) {
  p.push_back(p.front());
  return p;
}

// Shifts every point by x and y. The compact trapezoid cases use it to move their shapes, drawn at
// the origin, to the record's position 100,200.
Pts Moved(Pts p, int x, int y) {
  for (auto& q : p) q.first += x, q.second += y;
  return p;
}

// Each case is one list under both record kinds. Traced from the expected points, type 0 starts
// along x: 10, 20, -30 and 40 lead from 1000,2000 to 980,2060. A polygon then gets an implied
// vertex back onto the start's x, 1000,2060, plus the closing vertex. A path ends at the last
// delta. Type 5 adds each delta to a running one: 5,7 then -6,-6 then 11,11 then -8,-8.
TEST(OASGeometry, PointListsOfEveryType) {
  // POLYGON: P X Y D L; PATH: W P X Y D L.
  struct Case {
    const char* name;
    B list;
    bool polygon;
    Pts expected;
  } cases[] = {
      {"type 0 polygon", B().U(0).U(4).Delta1(10).Delta1(20).Delta1(-30).Delta1(40), true,
       {{1000, 2000}, {1010, 2000}, {1010, 2020}, {980, 2020}, {980, 2060}, {1000, 2060}, {1000, 2000}}},
      {"type 0 path", B().U(0).U(4).Delta1(10).Delta1(20).Delta1(-30).Delta1(40), false,
       {{1000, 2000}, {1010, 2000}, {1010, 2020}, {980, 2020}, {980, 2060}}},
      {"type 1 polygon", B().U(1).U(4).Delta1(10).Delta1(20).Delta1(-30).Delta1(40), true,
       {{1000, 2000}, {1000, 2010}, {1020, 2010}, {1020, 1980}, {1060, 1980}, {1060, 2000}, {1000, 2000}}},
      {"type 2 polygon", B().U(2).U(2).Delta2(10, 0).Delta2(20, 1), true, {{1000, 2000}, {1010, 2000}, {1010, 2020}, {1000, 2000}}},
      {"type 3 polygon", B().U(3).U(2).Delta3(10, 4).Delta3(10, 3), true, {{1000, 2000}, {1010, 2010}, {1010, 2000}, {1000, 2000}}},
      {"type 4 path", B().U(4).U(4).GDeltaXY(5, 7).GDeltaXY(-11, -13).GDeltaDir(17, 4).GDeltaDir(19, 6), false,
       {{1000, 2000}, {1005, 2007}, {994, 1994}, {1011, 2011}, {992, 1992}}},
      {"type 5 path", B().U(5).U(4).GDeltaXY(5, 7).GDeltaXY(-11, -13).GDeltaDir(17, 4).GDeltaDir(19, 6), false,
       {{1000, 2000}, {1005, 2007}, {999, 2001}, {1010, 2012}, {1002, 2004}}},
  };
  for (auto& c : cases) {
    // Writes the values 1 and 2 (and 3 for a path), then the list, then the position 1000,2000
    // that every expected list starts from.
    B rec = c.polygon ? B().U(B::POLYGON).Byte(0x3B).U(1).U(2) : B().U(B::PATH).Byte(0x7B).U(1).U(2).U(3);
    rec.Raw(c.list.bytes()).S(1000).S(2000);
    std::vector<ShapeView> s = ShapesOf(rec);
    ASSERT_EQ(s.size(), 1u) << c.name;
    EXPECT_EQ(s[0].kind, c.polygon ? kElemBoundary : kElemPath) << c.name;
    EXPECT_EQ(s[0].pts, c.expected) << c.name;
    if (c.polygon) {
      // A boundary's box is its points' box.
      std::array<int, 4> box = {INT32_MAX, INT32_MAX, INT32_MIN, INT32_MIN};
      for (auto& p : c.expected)
        box = {std::min(box[0], p.first), std::min(box[1], p.second), std::max(box[2], p.first), std::max(box[3], p.second)};
      EXPECT_TRUE(s[0].boxValid) << c.name;
      EXPECT_EQ(s[0].box, box) << c.name;
    }
  }
  // The list declares 3 points for type 0, and the reader refuses that count by name.
  EXPECT_EQ(ErrorOf(B().U(B::POLYGON).Byte(0x23).U(1).U(2).U(0).U(3).Delta1(1).Delta1(2).Delta1(3)),
            "wrong point list count 3 for type 0");
  // 6 is past the types listed above, so it is rejected with its number.
  EXPECT_EQ(ErrorOf(B().U(B::POLYGON).Byte(0x23).U(1).U(2).U(6).U(0)), "point list type 6 is not implemented");
  // At the start of a file no point list has been read yet, so a record that leaves it out has
  // nothing modal to fall back on.
  EXPECT_EQ(ErrorOf(B().U(B::POLYGON).Byte(0x03).U(1).U(2)), "POLYGON: the modal variable polygon-point-list is undefined");
  // A vertex outside 32 bits is an error, not a wrapped coordinate.
  EXPECT_EQ(ErrorOf(B().U(B::POLYGON).Byte(0x3B).U(1).U(2).U(2).U(2).Delta2(2000000000, 0).Delta2(1, 1).S(2000000000).S(0)),
            "coordinate 4000000000 out of range");
}

// Reads 9000 generated paths in one cell and compares them with points computed independently in
// the loop. It also checks the smallest x and y steps the library records.
TEST(OASGeometry, PointListsReadAlikeWhereverTheyStand) {
  // Paths with lists of every type and many lengths, more than the input's
  // buffer holds, so that lists stand everywhere in it (wholly inside and
  // across its end); some integers are written in ten bytes (zero groups
  // padded on), which the quick decoding leaves to the careful one.
  uint64_t seed = 12345;
  // A 64-bit linear congruential generator with a fixed seed takes its upper bits modulo bound.
  // Every run builds the same file, so a failing path index can be reproduced.
  auto next = [&seed](uint64_t bound) {
    seed = seed * 6364136223846793005ull + 1442695040888963407ull;
    return (seed >> 33) % bound;
  };
  int serial = 0;
  // Writes every 37th unsigned integer in the ten-byte form and the rest in the short one. The
  // long form is nine bytes, each with the continuation bit set and carrying the next seven-bit
  // group of v, followed by a final zero byte.
  auto unsignedTo = [&serial](B& b, uint64_t v) {
    if (++serial % 37 != 0) return b.U(v), void();
    for (int i = 0; i < 9; ++i) b.Byte(static_cast<unsigned char>(0x80 | ((v >> (7 * i)) & 0x7F)));
    b.Byte(0);
  };
  B body;
  std::vector<Pts> expected;
  // Hold the smallest nonzero step seen along each axis across all paths. They start at the
  // maximum so that the first real step replaces them.
  int64_t stepX = INT64_MAX, stepY = INT64_MAX;
  // r % 6 cycles the list types 0 to 5 in turn, and each list has 1 to 40 points.
  for (int r = 0; r < 9000; ++r) {
    const unsigned type = static_cast<unsigned>(r % 6);
    const uint64_t count = 1 + next(40);
    // x0 falls in [0, 2^20) and y0 in (-2^20, 0], so starts differ in sign between the axes.
    const int64_t x0 = static_cast<int64_t>(next(1 << 20)), y0 = -static_cast<int64_t>(next(1 << 20));
    B list;
    list.U(type).U(count);
    Pts pts = {{static_cast<int>(x0), static_cast<int>(y0)}};
    // x and y are the offset of the current point from the start. runX and runY are the running
    // delta that type 5 accumulates.
    int64_t x = 0, y = 0, runX = 0, runY = 0;
    for (uint64_t i = 0; i < count; ++i) {
      // Multiples of 3: no step between points is smaller.
      const uint64_t m = 3 * (next(4) == 0 ? next(1 << 21) : next(200));
      int64_t dx = 0, dy = 0;
      // For 1-deltas the low bit is the sign and the magnitude sits above it. The axis alternates
      // per point: type 0 puts even points on x, type 1 puts them on y.
      if (type <= 1) {
        const bool negative = next(2);
        unsignedTo(list, (m << 1) | (negative ? 1 : 0));
        const int64_t v = negative ? -static_cast<int64_t>(m) : static_cast<int64_t>(m);
        ((i % 2 == 0) == (type == 0) ? dx : dy) = v;
      } else if (type <= 3) {
        const unsigned dir = static_cast<unsigned>(next(type == 2 ? 4 : 8));
        unsignedTo(list, type == 2 ? (m << 2) | dir : (m << 3) | dir);
        OASDirectionToXY(dir, m, dx, dy);
      } else if (next(2)) {
        const unsigned dir = static_cast<unsigned>(next(8));
        unsignedTo(list, (m << 4) | (dir << 1));
        OASDirectionToXY(dir, m, dx, dy);
      } else {
        // dx = m - 300 and dy stay multiples of 3 and may be negative or zero. They exercise the
        // sign bits of both parts: bit 1 for x in the first integer, bit 0 for y in the second.
        dx = static_cast<int64_t>(m) - 300, dy = 3 * (static_cast<int64_t>(next(300)) - 150);
        unsignedTo(list, ((dx < 0 ? -dx : dx) << 2) | (dx < 0 ? 2 : 0) | 1);
        unsignedTo(list, ((dy < 0 ? -dy : dy) << 1) | (dy < 0 ? 1 : 0));
      }
      // For type 5 the step actually taken is the running sum of all deltas so far, not the delta
      // just encoded.
      if (type == 5) runX += dx, runY += dy, dx = runX, dy = runY;
      // px and py are the previous point. sx and sy measure this step along each axis, and
      // zero-length moves are ignored below.
      const int64_t px = x0 + x, py = y0 + y;
      x += dx, y += dy;
      pts.push_back({static_cast<int>(x0 + x), static_cast<int>(y0 + y)});
      const int64_t sx = std::llabs(x0 + x - px), sy = std::llabs(y0 + y - py);
      if (sx > 0) stepX = std::min(stepX, sx);
      if (sy > 0) stepY = std::min(stepY, sy);
    }
    // Writes the same three values as the single-list test, then this list and its start.
    body.U(B::PATH).Byte(0x7B).U(1).U(2).U(3).Raw(list.bytes()).S(x0).S(y0);
    expected.push_back(pts);
  }
  // The body must exceed two of the input's buffers, or lists could never straddle a buffer end.
  ASSERT_GT(body.bytes().size(), 2 * CGDSByteSource::kBufferSize);
  OasRead r = ReadOasis(InCell(body));
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<ShapeView> s = Shapes(r.Cell("A"));
  ASSERT_EQ(s.size(), expected.size());
  // ASSERT stops at the first differing path, so the report names one index instead of thousands.
  for (size_t i = 0; i < s.size(); ++i) ASSERT_EQ(s[i].pts, expected[i]) << "path " << i;
  // The smallest steps between points of an element, as the library keeps
  // them (3 here: a step of 0 is none).
  EXPECT_EQ(r.Lib()->minStepX, stepX);
  // Both minima come from every point of every path, across all six list types.
  EXPECT_EQ(r.Lib()->minStepY, stepY);
}

// Each faulty list is read both at the end of the input and with padding after it.
TEST(OASGeometry, PointListFaultsWhereverTheListStands) {
  // A delta beyond 2^33 and vertices beyond 2^40 from the start, with the
  // list near the end of the input or well inside it.
  B tooFar = B().U(2).U(129);
  // 129 eastward deltas of 2^33 each are individually accepted, since this case expects a reach
  // error and not a delta error. Their sum, 129 × 2^33, passes 2^40 = 128 × 2^33 only at the last
  // point.
  for (int i = 0; i < 129; ++i) tooFar.Delta2(uint64_t(1) << 33, 0);
  struct Case {
    const char* name;
    B list;
    const char* error;
  } cases[] = {
      {"1-delta", B().U(0).U(2).Delta1(int64_t(1) << 34).Delta1(1), "point list delta out of range"},
      {"3-delta", B().U(3).U(1).Delta3(uint64_t(1) << 34, 5), "point list delta out of range"},
      {"g-delta", B().U(4).U(1).GDeltaXY(1, int64_t(1) << 34), "point list delta out of range"},
      {"double delta", B().U(5).U(2).GDeltaDir(uint64_t(1) << 33, 0).GDeltaDir(1, 0), "point list delta out of range"},
      {"reach", tooFar, "point list reaches out of range"},
  };
  // In the type-5 case the first delta is exactly 2^33 and the raw second one is 1. The running
  // sum 2^33 + 1 is what exceeds the delta limit.
  for (const Case& c : cases)
    for (bool padded : {false, true}) {
      B rec = B().U(B::PATH).Byte(0x7B).U(1).U(2).U(3).Raw(c.list.bytes()).S(0).S(0);
      // 4096 zero bytes follow the record, so the faulty list no longer sits at the end of the
      // input.
      if (padded) rec.Raw(std::vector<unsigned char>(4096, 0));  // PAD records
      EXPECT_EQ(ErrorOf(rec), c.error) << c.name << (padded ? " (padded)" : "");
    }
}

// Boxes are in database units and are converted with the library's unit. Lattice: three columns
// and two rows at steps 100 and 50 put the last 10×10 copy at 200,50, giving 0,0 to 210,60.
// Listed: the second copy at -400,70 gives -400,0 to 10,80. Both: two copies 30 apart plus a
// rectangle at 0,-500 give 0,-500 to 40,10.
TEST(OASGeometry, CopiesWidenTheBoxOfTheirCell) {
  // The cell's box takes in every copy: of a regular and of a listed
  // repetition, and of a shape filing folded into an earlier one.
  struct Case {
    const char* name;
    B body;
    std::array<int, 4> box;  // database units
  } cases[] = {
      {"lattice", B().U(B::RECTANGLE).Byte(0x7F).U(1).U(0).U(10).U(10).S(0).S(0).U(1).U(1).U(0).U(100).U(50),
       {0, 0, 210, 60}},
      {"listed", B().U(B::RECTANGLE).Byte(0x7F).U(1).U(0).U(10).U(10).S(0).S(0).U(10).U(0).GDeltaXY(-400, 70),
       {-400, 0, 10, 80}},
      {"folded", B().Rect(2, 0, 5, 5, 1000, 1000).Rect(2, 0, 5, 5, 1000, -900), {1000, -900, 1005, 1005}},
      {"both", B().U(B::RECTANGLE).Byte(0x7F).U(1).U(0).U(10).U(10).S(0).S(0).U(2).U(0).U(30).Rect(1, 0, 10, 10, 0, -500),
       {0, -500, 40, 10}},
  };
  for (const Case& c : cases) {
    TestDocument doc;  // a cell is finished (its box made) for a document
    OasRead r = ReadOasis(InCell(c.body), FileType::kFileOASIS, &doc);
    ASSERT_TRUE(r.ok) << c.name << ": " << r.error;
    CGDSStructure* s = r.Cell("A");
    // The structure keeps its box in user units, so each expected side is scaled by userUnits.
    const double u = r.Lib()->userUnits;
    EXPECT_DOUBLE_EQ(s->x1, c.box[0] * u) << c.name;
    EXPECT_DOUBLE_EQ(s->y1, c.box[1] * u) << c.name;
    EXPECT_DOUBLE_EQ(s->x2, c.box[2] * u) << c.name;
    EXPECT_DOUBLE_EQ(s->y2, c.box[3] * u) << c.name;
  }
}

// Checks that x and y accumulate once relative mode is on. Overflow of a 32-bit coordinate is
// refused in both modes.
TEST(OASGeometry, CoordinatesAbsoluteAndRelative) {
  // XYRELATIVE (16) adds each coordinate to the last one; a value that does
  // not fit 32 bits is an error in either mode, written short or long.
  auto xOf = [](const B& body) {
    std::vector<int> xs;
    for (const ShapeView& v : ShapesOf(body)) xs.push_back(v.pts[0].first);
    return xs;
  };
  // -7 is absolute. After XYRELATIVE, -7 + 2000000000 = 1999999993, then adding -3 gives
  // 1999999990.
  EXPECT_EQ(xOf(B().Rect(1, 0, 1, 1, -7, 0).U(16).Rect(1, 0, 1, 1, 2000000000, 0).Rect(1, 0, 1, 1, -3, 0)),
            (std::vector<int>{-7, 1999999993, 1999999990}));
  B longForm = B().U(B::RECTANGLE).Byte(0x7B).U(1).U(0).U(1).U(1).Byte(0x8A);  // x = 5 in ten bytes
  // Eight 0x80 bytes and a closing zero pad the x value out to ten bytes without changing it. S(0)
  // then gives y.
  longForm.Raw(std::string(8, '\x80')).Byte(0).S(0);
  EXPECT_EQ(xOf(longForm), (std::vector<int>{5}));
  // In absolute mode a single value of 3e9 already exceeds int32.
  EXPECT_EQ(ErrorOf(B().Rect(1, 0, 1, 1, 3000000000LL, 0)), "geometry-x 3000000000 does not fit 32 bits");
  // Each relative value fits, but their sum 2000000000 + 2000000000 = 4000000000 does not. The
  // check is on the accumulated coordinate.
  EXPECT_EQ(ErrorOf(B().U(16).Rect(1, 0, 1, 1, 2000000000, 0).Rect(1, 0, 1, 1, 2000000000, 0)),
            "geometry-x 4000000000 does not fit 32 bits");
  // The same check applies on y with negative sums: -2000000000 twice gives -4000000000.
  EXPECT_EQ(ErrorOf(B().U(16).Rect(1, 0, 1, 1, 0, -2000000000).Rect(1, 0, 1, 1, 0, -2000000000)),
            "geometry-y -4000000000 does not fit 32 bits");
}

TEST(OASGeometry, RectanglesAndModalValues) {
  std::vector<ShapeView> s = ShapesOf(B()
                                          .U(B::RECTANGLE).Byte(0xFB).U(1).U(2).U(10).U(99).S(0).S(0)  // S: h := w
                                          .U(B::XYRELATIVE)
                                          .U(B::RECTANGLE).Byte(0x10).S(50)   // same w, h, layer; x += 50
                                          .U(B::XYABSOLUTE)
                                          .U(B::RECTANGLE).Byte(0x30).U(4).S(50));  // h = 4, x = 50
  // The first rectangle is 10×10: its explicit h of 99 is replaced by w. The second keeps w, h and
  // layer and moves x by 50 in relative mode. The third, absolute again, takes h 4 and x 50 and
  // keeps y 0.
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].pts, Closed({{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
  EXPECT_EQ(s[0].layer, 1);
  EXPECT_EQ(s[0].datatype, 2);
  EXPECT_EQ(s[1].pts, Closed({{50, 0}, {60, 0}, {60, 10}, {50, 10}}));
  EXPECT_EQ(s[2].pts, Closed({{50, 0}, {60, 0}, {60, 4}, {50, 4}}));

  // Each body leaves out a value that no earlier record set, or gives one outside its range. The
  // message is compared whole.
  struct Undefined {
    B body;
    const char* message;
  } cases[] = {
      {B().U(B::RECTANGLE).Byte(0x22).U(1).U(5), "COASReader undefined layer at line:6101\n"},
      {B().U(B::RECTANGLE).Byte(0x21).U(1).U(5), "COASReader undefined datatype at line:6104\n"},
      {B().U(B::RECTANGLE).Byte(0x23).U(1).U(1).U(5), "RECTANGLE: the modal variable geometry-w is undefined"},
      {B().U(B::PATH).Byte(0x23).U(1).U(1).U(2).U(1).Delta2(1, 0), "PATH: the modal variable half-width is undefined"},
      {B().U(B::CIRCLE).Byte(0x03).U(1).U(1), "CIRCLE: the modal variable circle-radius is undefined"},
      {B().U(B::TEXT).Byte(0x42).Str("u").U(1), "TEXT: the modal variable textlayer is undefined"},
      {B().U(B::PLACEMENT).Byte(0x00), "PLACEMENT: the modal variable placement-cell is undefined"},
      {B().U(B::CTRAPEZOID).Byte(0x63).U(1).U(1).U(5).U(5), "FillPointList4CTrapezoid type -1 is not implemented"},
      // Layers and datatypes run from 0 to 65535.
      {B().U(B::RECTANGLE).Byte(0x63).U(1).U(65536).U(5).U(5), "datatype 65536 out of range (0 to 65535)"},
      {B().U(B::RECTANGLE).Byte(0x63).U(70000).U(0).U(5).U(5), "layer 70000 out of range (0 to 65535)"},
      {B().U(B::TEXT).Byte(0x43).Str("u").U(65536).U(0), "textlayer 65536 out of range (0 to 65535)"},
      {B().U(B::TEXT).Byte(0x43).Str("u").U(0).U(uint64_t(1) << 40), "texttype 1099511627776 out of range (0 to 65535)"},
  };
  // Every case is read as the only record of cell "A", so nothing modal carries over between
  // cases.
  for (auto& c : cases) EXPECT_EQ(ErrorOf(c.body), c.message);
  // The top of the range reads.
  EXPECT_EQ(ErrorOf(B().U(B::RECTANGLE).Byte(0x63).U(65535).U(65535).U(5).U(5)), "");
  EXPECT_EQ(ErrorOf(B().U(B::TEXT).Byte(0x5B).Str("u").U(40003).U(65535).S(0).S(0)), "");
}

// The half-width is 10, so width is always 20. Path type 2 stands for a half-width extension at
// both ends, and type 4 for explicit extensions.
TEST(OASGeometry, PathExtensions) {
  // Half-width 10; each case: extension scheme byte (or -1 for none) and
  // explicit values; expected path type and extensions.
  struct Case {
    int scheme;
    std::vector<int64_t> values;
    int pathType, bgn, end;
  } cases[] = {
      {-1, {}, 0, 0, 0},         // after the reset both ends are flush
      {0x5, {}, 0, 0, 0},        // 1, 1
      {0xA, {}, 2, 0, 0},        // 2, 2: half the width
      {0xF, {5, 5}, 4, 5, 5},    // 3, 3
      {0xE, {10}, 2, 0, 0},      // explicit start equal to the half-width, end 2
      {0xD, {7}, 4, 7, 0},       // 3, 1
      {0x9, {}, 4, 10, 0},       // 2, 1
      {0xC, {-3}, 4, -3, 0},     // 3, 0: the end keeps its modal value (0)
  };
  for (auto& c : cases) {
    // With a scheme, the record's info byte differs in its top bit and a scheme integer follows
    // the half-width. The explicit extension values come after it.
    B rec = B().U(B::PATH).Byte(c.scheme < 0 ? 0x7B : 0xFB).U(1).U(2).U(10);
    if (c.scheme >= 0) rec.U(static_cast<uint64_t>(c.scheme));
    for (int64_t v : c.values) rec.S(v);
    // A type 2 list with a single delta of 100 along x, at position 0,0, gives a two-point path.
    rec.U(2).U(1).Delta2(100, 0).S(0).S(0);
    std::vector<ShapeView> s = ShapesOf(rec);
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].pathType, c.pathType) << c.scheme;
    EXPECT_EQ(s[0].width, 20) << c.scheme;
    // Extension values are only compared for type 4, because the other types carry no explicit
    // values.
    if (c.pathType == 4) {
      EXPECT_EQ(s[0].bgnExtn, c.bgn) << c.scheme;
      EXPECT_EQ(s[0].endExtn, c.end) << c.scheme;
    }
  }
  // Without E a path takes the extensions of the one before it.
  std::vector<ShapeView> s = ShapesOf(B()
                                          .U(B::PATH).Byte(0xFB).U(1).U(2).U(10).U(0xD).S(7).U(2).U(1).Delta2(100, 0).S(0).S(0)
                                          .U(B::PATH).Byte(0x10).S(50));
  // The second record gives only x = 50. Half-width, list and extensions come from the first, so
  // its start extension is still 7.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[1].pathType, 4);
  EXPECT_EQ(s[1].bgnExtn, 7);
  EXPECT_EQ(s[1].pts, (Pts{{50, 0}, {150, 0}}));
}

// Traced from the expected points for a 100×50 trapezoid at 1000,2000. Horizontal a = 3 moves the
// top-left corner to 1003, and b = 7 pulls the bottom-right corner to 1093. Negative signs move
// the opposite corners instead. Vertical cases move the y of the corners on the left and right
// edges in the same way.
TEST(OASGeometry, TrapezoidsInBothOrientationsAndSigns) {
  struct Case {
    bool vertical;
    int64_t a, b;
    Pts expected;
  } cases[] = {
      {false, 3, 7, {{1003, 2050}, {1100, 2050}, {1093, 2000}, {1000, 2000}}},
      {false, -3, -7, {{1000, 2050}, {1093, 2050}, {1100, 2000}, {1003, 2000}}},
      {true, 3, 7, {{1000, 2003}, {1000, 2050}, {1100, 2043}, {1100, 2000}}},
      {true, -3, -7, {{1000, 2000}, {1000, 2043}, {1100, 2050}, {1100, 2003}}},
  };
  for (auto& c : cases) {
    std::vector<ShapeView> s = ShapesOf(
        B().U(B::TRAPEZOID).Byte(c.vertical ? 0xFB : 0x7B).U(1).U(2).U(100).U(50).Delta1(c.a).Delta1(c.b).S(1000).S(2000));
    ASSERT_EQ(s.size(), 1u);
    EXPECT_EQ(s[0].pts, Closed(c.expected)) << c.vertical << " " << c.a;
  }
  // 24 carries delta-a only, 25 delta-b only.
  std::vector<ShapeView> s = ShapesOf(B()
                                          .U(B::TRAPEZOID_A).Byte(0x7B).U(1).U(2).U(100).U(50).Delta1(3).S(0).S(0)
                                          .U(B::TRAPEZOID_B).Byte(0x03).U(1).U(2).Delta1(7));
  ASSERT_EQ(s.size(), 2u);
  // With delta-a only, the top-left corner moves to 3 and the other corners stay square.
  EXPECT_EQ(s[0].pts, Closed({{3, 50}, {100, 50}, {100, 0}, {0, 0}}));
  // The second record sets only delta-b, 7. Size, layer and position carry over, so its
  // bottom-right corner is at 93.
  EXPECT_EQ(s[1].pts, Closed({{0, 50}, {100, 50}, {93, 0}, {0, 0}}));
}

TEST(OASGeometry, CompactTrapezoidsOfEveryType) {
  struct Case {
    int type;
    uint64_t w, h;
    Pts expected;
  } cases[] = {
      {0, 30, 10, {{0, 0}, {0, 10}, {20, 10}, {30, 0}}},    {1, 30, 10, {{0, 0}, {0, 10}, {30, 10}, {20, 0}}},
      {2, 30, 10, {{0, 0}, {10, 10}, {30, 10}, {30, 0}}},   {3, 30, 10, {{0, 10}, {30, 10}, {30, 0}, {10, 0}}},
      {4, 30, 10, {{0, 0}, {10, 10}, {20, 10}, {30, 0}}},   {5, 30, 10, {{0, 10}, {30, 10}, {20, 0}, {10, 0}}},
      {6, 30, 10, {{0, 0}, {10, 10}, {30, 10}, {20, 0}}},   {7, 30, 10, {{0, 10}, {20, 10}, {30, 0}, {10, 0}}},
      {8, 10, 30, {{0, 0}, {0, 30}, {10, 20}, {10, 0}}},    {9, 10, 30, {{0, 0}, {0, 20}, {10, 30}, {10, 0}}},
      {10, 10, 30, {{0, 0}, {0, 30}, {10, 30}, {10, 10}}},  {11, 10, 30, {{0, 10}, {0, 30}, {10, 30}, {10, 0}}},
      {12, 10, 30, {{0, 0}, {0, 30}, {10, 20}, {10, 10}}},  {13, 10, 30, {{0, 10}, {0, 20}, {10, 30}, {10, 0}}},
      {14, 10, 30, {{0, 0}, {0, 20}, {10, 30}, {10, 10}}},  {15, 10, 30, {{0, 10}, {0, 30}, {10, 20}, {10, 0}}},
      {16, 10, 1, {{0, 0}, {0, 10}, {10, 0}}},              {17, 10, 1, {{0, 0}, {0, 10}, {10, 10}}},
      {18, 10, 1, {{0, 0}, {10, 10}, {10, 0}}},             {19, 10, 1, {{0, 10}, {10, 10}, {10, 0}}},
      {20, 1, 10, {{0, 0}, {10, 10}, {20, 0}}},             {21, 1, 10, {{0, 10}, {20, 10}, {10, 0}}},
      {22, 10, 1, {{0, 0}, {0, 20}, {10, 10}}},             {23, 10, 1, {{0, 10}, {10, 20}, {10, 0}}},
      {24, 30, 10, {{0, 0}, {0, 10}, {30, 10}, {30, 0}}},   {25, 10, 1, {{0, 0}, {0, 10}, {10, 10}, {10, 0}}},
  };
  for (auto& c : cases) {
    // A modal dimension of 1 that the type does not use is no reason to refuse.
    std::vector<ShapeView> s =
        ShapesOf(B().U(B::CTRAPEZOID).Byte(0xFB).U(1).U(2).U(static_cast<uint64_t>(c.type)).U(c.w).U(c.h).S(100).S(200));
    // The type is streamed so that a failure names the trapezoid type.
    ASSERT_EQ(s.size(), 1u) << c.type;
    // Expected shapes are drawn at the origin, then moved to 100,200 and closed to compare with
    // the read boundary.
    EXPECT_EQ(s[0].pts, Closed(Moved(c.expected, 100, 200))) << "type " << c.type;
  }
  // Implied dimensions become modal: after type 20 (h = 10) w is 20, after
  // type 16 (w = 10) h is 10.
  std::vector<ShapeView> s = ShapesOf(B()
                                          .U(B::CTRAPEZOID).Byte(0xBB).U(1).U(2).U(20).U(10).S(0).S(0)
                                          .U(B::RECTANGLE).Byte(0x00)
                                          .U(B::CTRAPEZOID).Byte(0xC0).U(16).U(7)
                                          .U(B::RECTANGLE).Byte(0x00));
  ASSERT_EQ(s.size(), 4u);
  // Type 20 was given h = 10 and its width came out as 20, twice h. The following rectangle, which
  // gives nothing of its own, is therefore 20×10.
  EXPECT_EQ(s[1].pts, Closed({{0, 0}, {20, 0}, {20, 10}, {0, 10}}));
  // The type 16 record gives 7, and the next rectangle is 7×7. The missing dimension became equal
  // to the one given.
  EXPECT_EQ(s[3].pts, Closed({{0, 0}, {7, 0}, {7, 7}, {0, 7}}));
  // The kept type serves a record without T.
  s = ShapesOf(B().U(B::CTRAPEZOID).Byte(0xFB).U(1).U(2).U(0).U(30).U(10).S(0).S(0).U(B::CTRAPEZOID).Byte(0x10).S(100));
  ASSERT_EQ(s.size(), 2u);
  // The second record names no type, so the kept type 0 with w 30 and h 10 is drawn at x = 100.
  EXPECT_EQ(s[1].pts, Closed({{100, 0}, {100, 10}, {120, 10}, {130, 0}}));

  // Type 0 needs w ≥ h, and 10 < 100 is refused with both values.
  EXPECT_EQ(ErrorOf(B().U(B::CTRAPEZOID).Byte(0xE3).U(1).U(2).U(0).U(10).U(100)),
            "FillPointList4CTrapezoid type 0 w(10) < h(100)");
  // Type 4 needs w ≥ 2h, and 15 < 20 is refused.
  EXPECT_EQ(ErrorOf(B().U(B::CTRAPEZOID).Byte(0xE3).U(1).U(2).U(4).U(15).U(10)),
            "FillPointList4CTrapezoid type 4 w(15) < 2*h(20)");
  // Types run 0 to 25, so 26 is rejected by number.
  EXPECT_EQ(ErrorOf(B().U(B::CTRAPEZOID).Byte(0x83).U(1).U(2).U(26)), "FillPointList4CTrapezoid type 26 is not implemented");
}

TEST(OASGeometry, CirclesArePolygons) {
  std::vector<ShapeView> s = ShapesOf(B()
                                          .U(B::RECTANGLE).Byte(0x7B).U(1).U(2).U(30).U(40).S(0).S(0)
                                          .U(B::CIRCLE).Byte(0x3B).U(1).U(2).U(1000).S(100).S(200)
                                          .U(B::RECTANGLE).Byte(0x18).S(7).S(8));
  // The list order is rectangle, shifted rectangle, circle, which puts the circle at index 2 as
  // used below.
  ASSERT_EQ(s.size(), 3u);
  // The second rectangle is a shifted copy of the first and is listed with it.
  EXPECT_EQ(s[1].pts, Closed({{7, 8}, {37, 8}, {37, 48}, {7, 48}}));  // width and height unchanged
  // A circle of radius 0 covers nothing and makes no element.
  EXPECT_TRUE(ShapesOf(B().U(B::CIRCLE).Byte(0x3B).U(1).U(2).U(0).S(100).S(200)).empty());
  const Pts& c = s[2].pts;
  // At least 32 vertices plus the closing one.
  ASSERT_GE(c.size(), 33u);
  EXPECT_EQ(c.front(), c.back());
  for (auto& p : c) EXPECT_NEAR(std::hypot(p.first - 100, p.second - 200), 1000.0, 1.0);
  // Edges stay close to the circle: the middle of each edge is within a unit.
  for (size_t i = 0; i + 1 < c.size(); ++i) {
    // The midpoint of each edge lies at most 1.5 units inside the radius of 1000. This bounds how
    // far a chord may cut into the circle.
    double mx = (c[i].first + c[i + 1].first) / 2.0 - 100, my = (c[i].second + c[i + 1].second) / 2.0 - 200;
    EXPECT_GT(std::hypot(mx, my), 998.5);
  }
}

TEST(OASGeometry, Texts) {
  // Text string 9 is defined before the cell. The second text refers to it by that number, and the
  // third reuses it modally.
  OasRead r = ReadOasis(B().Magic().Start().TextString("by number", 9).Cell("A")
                            .U(B::TEXT).Byte(0x5B).Str("plain").U(3).U(7).S(1).S(2)
                            .U(B::TEXT).Byte(0x7B).U(9).U(3).U(7).S(3).S(4)
                            .U(B::TEXT).Byte(0x10).S(5)  // modal string, layer, type
                            .End());
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<ShapeView> s = Shapes(r.Cell("A"));
  ASSERT_EQ(s.size(), 3u);
  EXPECT_EQ(s[0].text, "plain");
  EXPECT_EQ(s[1].text, "by number");
  EXPECT_EQ(s[2].text, "by number");
  // The third text gives only x = 5, so y stays at the previous text's 4.
  EXPECT_EQ(s[2].pts, (Pts{{5, 4}}));
  for (auto& t : s) {
    EXPECT_EQ(t.kind, kElemText);
    EXPECT_EQ(t.layer, 3);
    EXPECT_EQ(t.datatype, 7);
  }
  // Three texts on layer 3, type 7 leave exactly one entry under that key in the reader's layer
  // map.
  ASSERT_EQ(r.reader->GetLayerMap().count(LayerMapKey(3, 7)), 1u);
  // Without any string the text has none.
  s = ShapesOf(B().U(B::TEXT).Byte(0x1B).U(1).U(2).S(3).S(4));
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].kind, kElemText);
  EXPECT_EQ(s[0].text, "");
}

TEST(OASGeometry, Placements) {
  OasRead r = ReadOasis(B().Magic().Start().CellName("SUB").Cell("A")
                            .U(B::PLACEMENT).Byte(0xB0).Str("NAMED").S(1).S(2)
                            .U(B::PLACEMENT).Byte(0xF7).U(0).S(3).S(4)          // by number, AA = 3, flip
                            .U(B::PLACEMENT).Byte(0x20).S(5)                    // modal cell
                            .U(B::PLACEMENT_MA).Byte(0xB7).Str("M").RealUInt(2).RealUInt(90, true).S(6).S(7)
                            .U(B::PLACEMENT_MA).Byte(0x32).RealDouble(450).S(8).S(9)
                            .End());
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<ShapeView> s = Shapes(r.Cell("A"));
  // Five placements come back as five single references, in record order.
  ASSERT_EQ(s.size(), 5u);
  EXPECT_EQ(s[0].text, "NAMED");
  EXPECT_EQ(s[0].pts, (Pts{{1, 2}}));
  EXPECT_EQ(s[0].angle, 0.0);
  EXPECT_FALSE(s[0].reflected);
  EXPECT_EQ(s[1].text, "SUB");
  // Going by the record's own comment, the quarter-turn count 3 is read as 270 degrees, with
  // reflection.
  EXPECT_EQ(s[1].angle, 270.0);
  EXPECT_TRUE(s[1].reflected);
  EXPECT_EQ(s[2].text, "SUB");
  // The modal cell and y carry over from the previous placement, and only x = 5 is new.
  EXPECT_EQ(s[2].pts, (Pts{{5, 4}}));
  EXPECT_EQ(s[3].text, "M");
  EXPECT_EQ(s[3].mag, 2.0);
  // The angle written as 90 with its negative flag comes back as -90.
  EXPECT_EQ(s[3].angle, -90.0);
  EXPECT_TRUE(s[3].reflected);
  // A real angle of 450 is kept as given, not reduced modulo 360.
  EXPECT_EQ(s[4].angle, 450.0);
  for (auto& p : s) EXPECT_EQ(p.kind, kElemSRef);

  // Magnifications that are negative, zero or not finite are refused, each with its own message.
  EXPECT_EQ(ErrorOf(B().U(B::PLACEMENT_MA).Byte(0x84).Str("M").RealUInt(1, true)), "bad magnif. value:-1.000000e+00");
  EXPECT_EQ(ErrorOf(B().U(B::PLACEMENT_MA).Byte(0x84).Str("M").RealUInt(0)), "bad magnif. value:0.000000e+00");
  EXPECT_EQ(ErrorOf(B().U(B::PLACEMENT_MA).Byte(0x84).Str("M").RealDouble(INFINITY)), "bad magnif. value NaN or Inf");
}

// The repetition bytes of each type and the positions they give.
struct RepCase {
  // The repetition bytes as they follow a record.
  B rep;
  // The expected copies, relative to the record's own position. Duplicates are allowed.
  Pts offsets;
  // Whether a placement with this repetition should become one array reference instead of single
  // ones.
  bool regular;
};

// Counts are stored minus 2 in types 1, 2, 3 and 8, so U(1) means 3 copies. Type 4 lists spacings:
// 10 then 20 gives 0, 10, 30. Type 5 multiplies them by the grid 3: 0, 30, 90. In type 11,
// direction 2 times grid 5 gives -10,0.
std::vector<RepCase> RepCases() {
  return {
      {B().U(1).U(1).U(0).U(10).U(20), {{0, 0}, {0, 20}, {10, 0}, {10, 20}, {20, 0}, {20, 20}}, true},
      {B().U(2).U(1).U(7), {{0, 0}, {7, 0}, {14, 0}}, true},
      {B().U(3).U(0).U(5), {{0, 0}, {0, 5}}, true},
      {B().U(4).U(1).U(10).U(20), {{0, 0}, {10, 0}, {30, 0}}, false},
      {B().U(5).U(1).U(3).U(10).U(20), {{0, 0}, {30, 0}, {90, 0}}, false},
      {B().U(6).U(0).U(4), {{0, 0}, {0, 4}}, false},
      {B().U(7).U(0).U(2).U(4), {{0, 0}, {0, 8}}, false},
      {B().U(8).U(0).U(1).GDeltaXY(10, 0).GDeltaDir(30, 1), {{0, 0}, {0, 30}, {0, 60}, {10, 0}, {10, 30}, {10, 60}}, true},
      {B().U(9).U(0).GDeltaXY(-3, 4), {{0, 0}, {-3, 4}}, true},
      {B().U(10).U(1).GDeltaXY(1, 2).GDeltaXY(3, 4), {{0, 0}, {1, 2}, {4, 6}}, false},
      {B().U(11).U(0).U(5).GDeltaDir(2, 2), {{0, 0}, {-10, 0}}, false},
      // A grid of 0: every copy at the record's own position.
      {B().U(5).U(1).U(0).U(10).U(20), {{0, 0}, {0, 0}, {0, 0}}, false},
      {B().U(7).U(0).U(0).U(4), {{0, 0}, {0, 0}}, false},
      {B().U(11).U(1).U(0).GDeltaXY(3, 4).GDeltaDir(7, 1), {{0, 0}, {0, 0}, {0, 0}}, false},
  };
}

TEST(OASGeometry, RepeatedGeometryMakesOneElementPerPosition) {
  // Each repetition is applied to a rectangle, to a text and to a path that reuse it, and all
  // three must land on the same positions.
  for (auto& c : RepCases()) {
    // Rectangles (folded into repetitions by the structure), texts and paths.
    std::vector<ShapeView> s = ShapesOf(B()
                                            .U(B::RECTANGLE).Byte(0x7F).U(1).U(2).U(2).U(3).S(100).S(200).Raw(c.rep.bytes())
                                            .U(B::TEXT).Byte(0x47).Str("t").U(4).U(5).U(0)  // position 0, same repetition
                                            .U(B::PATH).Byte(0x7F).U(6).U(0).U(1).U(2).U(1).Delta2(9, 0).S(0).S(0).U(0));
    // Multisets keep the coinciding copies of the zero-grid cases, which a set would collapse.
    std::multiset<std::pair<int, int>> rects, texts, paths, expected;
    for (auto& o : c.offsets) expected.insert(o);
    for (auto& v : s) {
      if (v.kind == kElemBoundary) {
        EXPECT_EQ(v.pts.size(), 5u);
        // The rectangle sits at 100,200, so its first corner minus that position is the copy's
        // offset.
        rects.insert({v.pts[0].first - 100, v.pts[0].second - 200});
      }
      if (v.kind == kElemText) texts.insert(v.pts[0]);
      if (v.kind == kElemPath) {
        EXPECT_EQ(v.pts.size(), 2u);  // open, no closing vertex
        paths.insert(v.pts[0]);
      }
    }
    EXPECT_EQ(rects, expected);
    EXPECT_EQ(texts, expected);
    EXPECT_EQ(paths, expected);
  }
  // Reuse needs a repetition in the same cell.
  EXPECT_EQ(ErrorOf(B().U(B::RECTANGLE).Byte(0x7F).U(1).U(2).U(2).U(3).S(0).S(0).U(2).U(0).U(5)
                        .U(B::CELL_N).Str("B").U(B::RECTANGLE).Byte(0x7F).U(1).U(2).U(2).U(3).S(0).S(0).U(0)),
            "rpt type 0 is not implemented");
  // 9000 + 2 columns by 9000 + 2 rows is 81036004 positions, which the reader refuses before
  // producing any of them.
  EXPECT_EQ(ErrorOf(B().U(B::RECTANGLE).Byte(0x7F).U(1).U(2).U(2).U(3).S(0).S(0).U(1).U(9000).U(9000).U(1).U(1)),
            "repetition of 81036004 positions is too many");
}

// Regular repetitions must yield one array whose columns and rows cover exactly the expected
// positions. The others must yield one single reference per position.
TEST(OASGeometry, RepeatedPlacementsBecomeArraysOrSingles) {
  for (auto& c : RepCases()) {
    std::vector<ShapeView> s = ShapesOf(B().U(B::PLACEMENT).Byte(0xBB).Str("S").S(5).S(5).Raw(c.rep.bytes()));
    std::multiset<std::pair<int, int>> placed, expected;
    for (auto& o : c.offsets) expected.insert({o.first + 5, o.second + 5});
    if (c.regular) {
      ASSERT_EQ(s.size(), 1u);
      const ShapeView& a = s[0];
      EXPECT_EQ(a.kind, kElemARef);
      // Every copy keeps the record's rotation of 90.
      EXPECT_EQ(a.angle, 90.0);
      ASSERT_EQ(a.pts.size(), 3u);
      // The per-column step is the span to the second point divided by the column count. The zero
      // guard avoids dividing when no columns are reported.
      int cx = a.cols ? (a.pts[1].first - a.pts[0].first) / a.cols : 0;
      int cy = a.cols ? (a.pts[1].second - a.pts[0].second) / a.cols : 0;
      int rx = a.rows ? (a.pts[2].first - a.pts[0].first) / a.rows : 0;
      int ry = a.rows ? (a.pts[2].second - a.pts[0].second) / a.rows : 0;
      for (int i = 0; i < a.cols; ++i)
        for (int j = 0; j < a.rows; ++j) placed.insert({a.pts[0].first + i * cx + j * rx, a.pts[0].second + i * cy + j * ry});
    } else {
      for (auto& v : s) {
        EXPECT_EQ(v.kind, kElemSRef);
        EXPECT_EQ(v.text, "S");
        EXPECT_EQ(v.angle, 90.0);
        placed.insert(v.pts[0]);
      }
    }
    EXPECT_EQ(placed, expected);
  }
  // Columns beyond the 16-bit field: several arrays, the same copies.
  std::vector<ShapeView> s = ShapesOf(B().U(B::PLACEMENT).Byte(0xB8).Str("S").S(0).S(0).U(2).U(39998).U(3));
  // 39998 + 2 = 40000 copies at a step of 3 exceed 32767 columns, so they are split into two
  // arrays.
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].cols, 32767);
  // The span of the first array is 32767 × 3 = 98301.
  EXPECT_EQ(s[0].pts, (Pts{{0, 0}, {98301, 0}, {0, 0}}));
  EXPECT_EQ(s[1].cols, 40000 - 32767);
  EXPECT_EQ(s[1].rows, 1);
  EXPECT_EQ(s[1].pts[0], std::make_pair(98301, 0));
  // The second array starts at 98301 and holds 7233 columns, ending at 98301 + 7233 × 3 = 120000.
  EXPECT_EQ(s[1].pts[1], std::make_pair(120000, 0));
}


// Rows beyond the 16-bit field, alone or with columns and along any
// direction: each further array starts where the rows before it end, so
// the arrays together place every copy once, the last one included.
TEST(OASGeometry, PlacementArraysOfMoreThan32767RowsPlaceEveryCopy) {
  // The expected array described by its full column and row counts and its two step vectors. It is
  // compared with the union of the arrays actually read.
  struct Case {
    const char* name;
    B rep;
    int64_t cols, rows;
    std::pair<int64_t, int64_t> colStep, rowStep;
  } cases[] = {
      {"type 3", B().U(3).U(40000 - 2).U(3), 1, 40000, {0, 0}, {0, 3}},
      {"type 1", B().U(1).U(0).U(40000 - 2).U(7).U(3), 2, 40000, {7, 0}, {0, 3}},
      {"type 8", B().U(8).U(0).U(70000 - 2).GDeltaXY(5, -1).GDeltaXY(1, 2), 2, 70000, {5, -1}, {1, 2}},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<ShapeView> s = ShapesOf(B().U(B::PLACEMENT).Byte(0xB8).Str("S").S(10).S(20).Raw(c.rep.bytes()));
    // 40000 and 70000 rows both exceed 32767, so at least two arrays must come back.
    ASSERT_GE(s.size(), 2u);
    std::set<std::pair<int64_t, int64_t>> placed, expected;
    int64_t copies = 0;
    for (const ShapeView& a : s) {
      ASSERT_EQ(a.kind, kElemARef);
      ASSERT_EQ(a.pts.size(), 3u);
      ASSERT_LE(a.rows, 32767);
      // Steps are recovered per array from its corner points. Each array must keep the same steps
      // for its copies to match the expected grid.
      const int64_t cx = (a.pts[1].first - a.pts[0].first) / a.cols, cy = (a.pts[1].second - a.pts[0].second) / a.cols;
      const int64_t rx = (a.pts[2].first - a.pts[0].first) / a.rows, ry = (a.pts[2].second - a.pts[0].second) / a.rows;
      for (int64_t i = 0; i < a.cols; ++i)
        for (int64_t j = 0; j < a.rows; ++j) placed.insert({a.pts[0].first + i * cx + j * rx, a.pts[0].second + i * cy + j * ry});
      // Summing cols × rows catches arrays that overlap. A set of positions alone would hide
      // duplicate copies.
      copies += int64_t(a.cols) * a.rows;
    }
    for (int64_t i = 0; i < c.cols; ++i)
      for (int64_t j = 0; j < c.rows; ++j)
        expected.insert({10 + i * c.colStep.first + j * c.rowStep.first, 20 + i * c.colStep.second + j * c.rowStep.second});
    EXPECT_EQ(copies, c.cols * c.rows);
    // The far corner of the whole lattice is checked separately, so a missing final row is named
    // directly.
    const std::pair<int64_t, int64_t> last{10 + (c.cols - 1) * c.colStep.first + (c.rows - 1) * c.rowStep.first,
                                           20 + (c.cols - 1) * c.colStep.second + (c.rows - 1) * c.rowStep.second};
    EXPECT_EQ(placed.count(last), 1u) << "the last copy at " << last.first << "," << last.second << " is missing";
    // Set equality then requires the union of the arrays to be exactly the expected lattice, with
    // nothing extra.
    EXPECT_TRUE(placed == expected);
  }
}

}  // namespace

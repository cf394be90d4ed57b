// gen_damaged OUTDIR SEED COUNT: writes COUNT seeded damaged layout files,
// GDSII and OASIS, for bench/damage_compare.sh, which reads each with two
// builds of the readers on one thread and several and compares what they
// give. The same SEED and COUNT give the same files.
//
// Sources are generated layouts, most of them large enough to be read on
// several threads (280 KB to 1.5 MB, a few past 3 MiB or 8 MiB; see SourceSize):
// - GDSII: leaf structures and large ones of rectangles, runs of equal
//   rectangles (folded by the reader), polygons, paths with every path type
//   and extensions, boxes, nodes, texts with presentation and
//   transformation, SREFs and AREFs (forward and missing names),
//   properties; a top structure placing them.
// - OASIS: name tables by number or in order, cells chosen by number and by
//   name, contents in CBLOCKs of about 4,000 records (a few much larger)
//   with modal state carried from record to record and block to block,
//   every repetition and point-list type, rectangles, squares, polygons,
//   paths with extensions, trapezoids, circles, texts by number and by
//   string, placements with magnification, angle and flip, properties,
//   relative coordinates; names at the start or the end.
// Each source gets about 40 damaged copies, one or a few damages each: cut
// short (at a record, in a header, in a payload, at any byte), records left
// out or doubled, bytes changed or flipped, lengths, counts, types and data
// types changed, whole elements left out or doubled, points that look like a
// part's cut, names that are missing, and for OASIS damage inside CBLOCK
// data before compression (a modal variable used before it is set, a name
// number that no table holds, info bits, repetitions) and in the blocks as
// written (byte counts, compressed data). About half the damage is put near
// the places the threaded reads cut their input (128 KiB parts, the 256 KiB
// buffer, 1, 3 and 8 MiB), 0 to 62 bytes before or after. Every cut of one
// small file (GDSII for seeds 1, 5, 9 ..., OASIS for seeds 2, 6, 10 ...) is
// written too, beside the COUNT files.
// 15 % of the sources and their damaged copies are gzip compressed (a few
// copies with a damaged gzip trailer or stream). The undamaged sources are
// written too, as sSEED-NNNNNN-FORMAT-source.EXT.
//
// Files are named sSEED-NNNNNN-FORMAT-KIND.EXT; OUTDIR/manifest-SEED.txt lists each
// with its damage in words.
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "support/GdsBuilder.h"
#include "support/GzipFile.h"
#include "support/OasisBuilder.h"

namespace {

using Bytes = std::vector<unsigned char>;

struct Rng {
  uint64_t s;
  uint64_t Next() {
    s += 0x9E3779B97F4A7C15ull;
    uint64_t z = s;
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  size_t Below(size_t n) { return n ? static_cast<size_t>(Next() % n) : 0; }
  int64_t Range(int64_t lo, int64_t hi) { return lo + static_cast<int64_t>(Below(static_cast<size_t>(hi - lo + 1))); }
  bool Chance(unsigned percent) { return Below(100) < percent; }
};

// The places where threaded reads cut their input: GDSII parts of 128 KiB,
// the input buffer of 256 KiB, the gzip ring's 1 MiB slices, the OASIS
// read-ahead of 3 MiB, and 8 MiB.
size_t NearCut(Rng& rnd, size_t size, std::string* where) {
  std::vector<size_t> marks;
  for (size_t m = 128u << 10; m < size && marks.size() < 400; m += 128u << 10) marks.push_back(m);
  for (size_t m = 1u << 20; m < size; m += 1u << 20) marks.push_back(m);
  for (size_t m = 3u << 20; m < size; m += 3u << 20) marks.push_back(m);
  if (size > (8u << 20)) {
    marks.push_back(8u << 20);
    marks.push_back(8u << 20);
  }
  if (marks.empty()) marks.push_back(size / 2);
  const size_t mark = marks[rnd.Below(marks.size())];
  const int64_t shift = rnd.Range(-62, 62);
  const int64_t at = std::clamp<int64_t>(static_cast<int64_t>(mark) + shift, 0, static_cast<int64_t>(size) - 1);
  *where = "near " + std::to_string(mark) + (shift < 0 ? "" : "+") + std::to_string(shift);
  return static_cast<size_t>(at);
}

// ---------------------------------------------------------------------------
// GDSII sources

const std::vector<int> kDates = {126, 12, 14, 9, 30, 0, 126, 12, 14, 9, 31, 5};

void GdsElement(GdsBuilder& g, Rng& rnd, const std::vector<std::string>& refs, int64_t cx, int64_t cy) {
  const int layer = static_cast<int>(rnd.Below(12)), dt = static_cast<int>(rnd.Below(3));
  const int32_t x = static_cast<int32_t>(cx + rnd.Range(0, 200000)),
                y = static_cast<int32_t>(cy + rnd.Range(0, 200000));
  const size_t kind = rnd.Below(100);
  if (kind < 30) {
    g.Rect(layer, dt, x, y, x + static_cast<int32_t>(rnd.Range(20, 400)), y + static_cast<int32_t>(rnd.Range(20, 400)));
  } else if (kind < 48) {  // a run of equal rectangles, as the readers fold them
    const int n = static_cast<int>(rnd.Range(3, 40));
    const int32_t w = static_cast<int32_t>(rnd.Range(20, 120)), h = static_cast<int32_t>(rnd.Range(20, 120));
    const int32_t px = w + static_cast<int32_t>(rnd.Range(0, 60)), py = rnd.Chance(30) ? h + 10 : 0;
    for (int i = 0; i < n; ++i) g.Rect(layer, dt, x + i * px, y + i * py, x + i * px + w, y + i * py + h);
  } else if (kind < 58) {  // a polygon
    std::vector<std::pair<int32_t, int32_t>> pts;
    const int n = static_cast<int>(rnd.Range(3, 14));
    for (int i = 0; i < n; ++i) {
      const double a = 6.2831853 * i / n;
      const int32_t r = static_cast<int32_t>(rnd.Range(50, 500));
      pts.push_back({x + static_cast<int32_t>(r * std::cos(a)), y + static_cast<int32_t>(r * std::sin(a))});
    }
    pts.push_back(pts.front());
    g.Boundary().Layer(layer).DataType(dt);
    if (rnd.Chance(5)) g.PropAttr(1).PropValue("net" + std::to_string(rnd.Below(50)));
    g.XY(pts).EndEl();
  } else if (kind < 70) {  // a path
    const int type = static_cast<int>(std::vector<int>{0, 1, 2, 4}[rnd.Below(4)]);
    std::vector<std::pair<int32_t, int32_t>> pts{{x, y}};
    const int n = static_cast<int>(rnd.Range(1, 8));
    for (int i = 0; i < n; ++i) {
      auto p = pts.back();
      if (i % 2)
        p.second += static_cast<int32_t>(rnd.Range(-500, 500));
      else
        p.first += static_cast<int32_t>(rnd.Range(-500, 500));
      pts.push_back(p);
    }
    g.Path().Layer(layer).DataType(dt).PathType(type).Width(static_cast<int32_t>(rnd.Range(2, 60)) *
                                                            (rnd.Chance(3) ? -1 : 1));
    if (type == 4) g.BgnExtn(static_cast<int32_t>(rnd.Range(-5, 30))).EndExtn(static_cast<int32_t>(rnd.Range(-5, 30)));
    g.XY(pts).EndEl();
  } else if (kind < 75) {
    const int32_t w = static_cast<int32_t>(rnd.Range(5, 300)), h = static_cast<int32_t>(rnd.Range(5, 300));
    g.Box().Layer(layer).BoxType(dt).XY({{x, y}, {x + w, y}, {x + w, y + h}, {x, y + h}, {x, y}}).EndEl();
  } else if (kind < 77) {
    g.Node().Layer(layer).NodeType(dt).XY({{x, y}, {x + 10, y + 10}}).EndEl();
  } else if (kind < 85) {  // a text
    g.Text().Layer(layer).TextType(dt);
    if (rnd.Chance(50)) g.Presentation(static_cast<int>(rnd.Below(16)));
    if (rnd.Chance(30)) g.PathType(static_cast<int>(rnd.Below(3))).Width(static_cast<int32_t>(rnd.Range(0, 40)));
    if (rnd.Chance(40)) {
      g.Strans(rnd.Chance(50) ? 0x8000 : 0);
      if (rnd.Chance(50)) g.Mag(0.5 * static_cast<double>(rnd.Range(1, 8)));
      if (rnd.Chance(50)) g.Angle(90.0 * static_cast<double>(rnd.Below(4)));
    }
    g.XY({{x, y}}).StringRec("T" + std::to_string(rnd.Below(100000))).EndEl();
  } else if (!refs.empty()) {  // a reference
    const std::string& name = rnd.Chance(2) ? std::string("MISSING") : refs[rnd.Below(refs.size())];
    const bool aref = kind >= 93;
    if (aref)
      g.ARef();
    else
      g.SRef();
    g.SName(name);
    if (rnd.Chance(40)) {
      g.Strans(rnd.Chance(30) ? 0x8000 : 0);
      if (rnd.Chance(40)) g.Mag(static_cast<double>(rnd.Range(1, 4)));
      if (rnd.Chance(60)) g.Angle(90.0 * static_cast<double>(rnd.Below(4)));
    }
    if (aref) {
      const int c = static_cast<int>(rnd.Range(1, 6)), r = static_cast<int>(rnd.Range(1, 6));
      g.ColRow(c, r).XY({{x, y}, {x + c * 1000, y}, {x, y + r * 1200}});
    } else {
      g.XY({{x, y}});
    }
    g.EndEl();
  } else {
    g.Rect(layer, dt, x, y, x + 10, y + 10);
  }
}

// A library of about TARGET bytes.
Bytes GdsSource(Rng& rnd, size_t target) {
  GdsBuilder g;
  g.Header().BgnLib(kDates).LibName("DMG").Units(0.001, 1e-9);
  std::vector<std::string> leaves, bigs;
  const int nLeaves = static_cast<int>(rnd.Range(2, 8));
  const bool topFirst = rnd.Chance(30);
  const int nBigs = std::max<int>(1, static_cast<int>(target / static_cast<size_t>(rnd.Range(150000, 1500000))));
  for (int b = 0; b < nBigs; ++b) bigs.push_back("BIG" + std::to_string(b));
  auto top = [&] {
    g.BgnStr(kDates).StrName("TOP");
    for (int b = 0; b < nBigs; ++b) {
      if (rnd.Chance(50))
        g.SRef().SName(bigs[size_t(b)]).XY({{b * 300000, 0}}).EndEl();
      else
        g.ARef()
            .SName(bigs[size_t(b)])
            .ColRow(2, 1)
            .XY({{b * 300000, 0}, {b * 300000 + 600000, 0}, {b * 300000, 10}})
            .EndEl();
    }
    for (int i = 0; i < 20; ++i) GdsElement(g, rnd, leaves, 0, -300000);
    g.EndStr();
  };
  for (int l = 0; l < nLeaves; ++l) leaves.push_back("LEAF" + std::to_string(l));
  if (topFirst) top();
  for (int l = 0; l < nLeaves; ++l) {
    g.BgnStr(kDates).StrName(leaves[size_t(l)]);
    std::vector<std::string> below(leaves.begin(), leaves.begin() + l);
    const int n = static_cast<int>(rnd.Range(1, 60));
    for (int i = 0; i < n; ++i) GdsElement(g, rnd, below, 0, 0);
    g.EndStr();
  }
  const size_t perBig = target / static_cast<size_t>(nBigs);
  for (int b = 0; b < nBigs; ++b) {
    g.BgnStr(kDates).StrName(bigs[size_t(b)]);
    const size_t end = g.Size() + perBig;
    int64_t cx = 0;
    while (g.Size() < end) {
      GdsElement(g, rnd, leaves, cx, 0);
      cx = (cx + 1000) % 5000000;
    }
    g.EndStr();
  }
  if (!topFirst) top();
  g.EndLib();
  return g.Take();
}

// A small library for every cut.
Bytes GdsSmall(Rng& rnd) {
  GdsBuilder g;
  g.Header().BgnLib(kDates).LibName("S").Units(0.001, 1e-9);
  g.BgnStr(kDates).StrName("A");
  g.Rect(1, 0, 0, 0, 10, 10).Rect(1, 0, 20, 0, 30, 10);
  g.Path()
      .Layer(2)
      .PathType(4)
      .Width(4)
      .BgnExtn(1)
      .EndExtn(2)
      .XY({{0, 0}, {0, static_cast<int32_t>(rnd.Range(10, 90))}})
      .EndEl();
  g.EndStr();
  g.BgnStr(kDates).StrName("T");
  g.SRef().SName("A").Strans(0x8000).Angle(90).XY({{5, 5}}).EndEl();
  g.ARef().SName("A").ColRow(2, 3).XY({{0, 0}, {200, 0}, {0, 300}}).EndEl();
  g.Text().Layer(3).XY({{1, 2}}).StringRec("X").EndEl();
  g.EndStr().EndLib();
  return g.Take();
}

using GdsRec = GdsRecordAt;

size_t RecordAt(const std::vector<GdsRec>& recs, size_t pos) {
  auto it = std::upper_bound(recs.begin(), recs.end(), pos, [](size_t p, const GdsRec& r) { return p < r.at; });
  return it == recs.begin() ? 0 : static_cast<size_t>(it - recs.begin()) - 1;
}

bool IsElementStart(uint8_t t) {
  return t == kGdsBoundary || t == kGdsPath || t == kGdsSRef || t == kGdsARef || t == kGdsText || t == kGdsBox ||
         t == kGdsNode;
}

// One damage of the given kind; returns the words for it, or "" where the
// kind does not fit the record picked.
struct Edit {
  size_t at;           // position in the source
  size_t removeBytes;  // bytes of the source replaced
  Bytes insert;        // by these
  bool cut = false;    // everything from at on is dropped
};

std::string GdsDamageOne(Rng& rnd, const Bytes& src, const std::vector<GdsRec>& recs, const std::string& kind,
                         bool near, Edit* e) {
  std::string where = "random";
  size_t pos = near ? NearCut(rnd, src.size(), &where) : rnd.Below(src.size());
  size_t i = RecordAt(recs, pos);
  const GdsRec* r = &recs[i];
  auto setBytes = [&](size_t at, Bytes b) {
    e->at = at;
    e->removeBytes = b.size();
    e->insert = std::move(b);
  };
  std::string what;
  if (kind == "cut-record") {
    e->at = r->at, e->cut = true;
    what = "cut at record " + std::to_string(i);
  } else if (kind == "cut-header") {
    e->at = r->at + 1 + rnd.Below(3), e->cut = true;
    what = "cut in the header of record " + std::to_string(i);
  } else if (kind == "cut-payload") {
    if (r->length <= 5) return "";
    e->at = r->at + 4 + 1 + rnd.Below(r->length - 5), e->cut = true;
    what = "cut in the payload of record " + std::to_string(i);
  } else if (kind == "cut-byte") {
    e->at = pos, e->cut = true;
    what = "cut at byte " + std::to_string(pos);
  } else if (kind == "drop" || kind == "drop-structural") {
    if (kind == "drop-structural") {  // the next ENDEL, ENDSTR, BGNSTR, STRNAME or element start
      while (i < recs.size() && recs[i].type != kGdsEndEl && recs[i].type != kGdsEndStr && recs[i].type != kGdsBgnStr &&
             recs[i].type != kGdsStrName && !IsElementStart(recs[i].type))
        ++i;
      if (i >= recs.size()) return "";
      r = &recs[i];
    }
    e->at = r->at, e->removeBytes = r->length;
    what = "record " + std::to_string(i) + " (type " + std::to_string(r->type) + ") left out";
  } else if (kind == "double") {
    e->at = r->at, e->removeBytes = 0;
    e->insert.assign(src.begin() + static_cast<std::ptrdiff_t>(r->at),
                     src.begin() + static_cast<std::ptrdiff_t>(r->at + r->length));
    what = "record " + std::to_string(i) + " (type " + std::to_string(r->type) + ") twice";
  } else if (kind == "element-dropped" || kind == "element-doubled") {
    size_t s = i;
    while (s > 0 && !IsElementStart(recs[s].type)) --s;
    size_t t = s;
    while (t < recs.size() && recs[t].type != kGdsEndEl) ++t;
    if (!IsElementStart(recs[s].type) || t >= recs.size()) return "";
    const size_t from = recs[s].at, to = recs[t].at + recs[t].length;
    e->at = from;
    if (kind == "element-dropped") {
      e->removeBytes = to - from;
    } else {
      e->removeBytes = 0;
      e->insert.assign(src.begin() + static_cast<std::ptrdiff_t>(from), src.begin() + static_cast<std::ptrdiff_t>(to));
    }
    what = "element at record " + std::to_string(s) + (kind == "element-dropped" ? " left out" : " twice");
  } else if (kind == "flip") {
    setBytes(pos, {static_cast<unsigned char>(src[pos] ^ (1u << rnd.Below(8)))});
    what = "bit flipped at byte " + std::to_string(pos);
  } else if (kind == "byte-value") {
    if (r->length <= 4) return "";
    const size_t at = r->at + 4 + rnd.Below(r->length - 4);
    static const unsigned char kValues[] = {0x00, 0xFF, 0x80, 0x7F, 0x04, 0x11, 0x20, 0xFE};
    setBytes(at, {kValues[rnd.Below(sizeof kValues)]});
    what =
        "payload byte " + std::to_string(at) + " of record " + std::to_string(i) + " = " + std::to_string(e->insert[0]);
  } else if (kind == "length") {
    static const int kLengths[] = {0, 1, 2, 3, 4, 5, -2, -1, 2, 8, 0xFFFE, 0xFFFF, 6, 7};
    const int pick = kLengths[rnd.Below(sizeof kLengths / sizeof kLengths[0])];
    size_t length = static_cast<size_t>(pick);
    if (pick < 0)
      length = r->length + static_cast<size_t>(pick) < 65536 ? r->length + static_cast<size_t>(pick) : 0;
    else if ((pick == 2 || pick == 8) && rnd.Chance(50))
      length = r->length + static_cast<size_t>(pick);
    setBytes(r->at, {static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
    what = "record " + std::to_string(i) + " length " + std::to_string(length & 0xFFFF);
  } else if (kind == "type") {
    static const uint8_t kTypes[] = {
        kGdsEndEl, kGdsBoundary, kGdsPath,  kGdsXY,     kGdsEndStr, kGdsBgnStr, kGdsSName,   kGdsColRow, 0x77, kGdsNode,
        kGdsText,  kGdsARef,     kGdsLayer, kGdsEndLib, kGdsHeader, kGdsBox,    kGdsStrName, 0x3B,       0xFF};
    setBytes(r->at + 2, {kTypes[rnd.Below(sizeof kTypes)]});
    what = "record " + std::to_string(i) + " type " + std::to_string(e->insert[0]);
  } else if (kind == "datatype") {
    static const uint8_t kDataTypes[] = {0, 1, 2, 3, 4, 5, 6, 7, 0x44, 0xFF};
    setBytes(r->at + 3, {kDataTypes[rnd.Below(sizeof kDataTypes)]});
    what = "record " + std::to_string(i) + " data type " + std::to_string(e->insert[0]);
  } else if (kind == "fake-cut") {  // points holding an ENDEL and an element's or ENDSTR's header
    while (i < recs.size() && !(recs[i].type == kGdsXY && recs[i].length >= 20)) ++i;
    if (i >= recs.size()) return "";
    r = &recs[i];
    const size_t at = r->at + 4 + 4 * rnd.Below((r->length - 8) / 4 - 1);
    const uint8_t next = std::vector<uint8_t>{kGdsBoundary, kGdsEndStr, kGdsPath, kGdsBgnStr}[rnd.Below(4)];
    setBytes(at, {0, 4, kGdsEndEl, 0, 0, 4, next, 0});
    what = "a cut's bytes in the points of record " + std::to_string(i);
  } else if (kind == "xy-count") {
    while (i < recs.size() && recs[i].type != kGdsXY) ++i;
    if (i >= recs.size()) return "";
    r = &recs[i];
    const size_t pick = rnd.Below(4);
    size_t length = pick == 0 ? 12 : pick == 1 ? r->length - 4 : pick == 2 ? r->length - 8 : 4;
    if (length < 4) length = 4;
    // The record shortened: its last bytes left out of it become records.
    setBytes(r->at, {static_cast<unsigned char>(length >> 8), static_cast<unsigned char>(length)});
    what = "XY record " + std::to_string(i) + " of " + std::to_string(length) + " bytes";
  } else if (kind == "colrow") {
    while (i < recs.size() && recs[i].type != kGdsColRow) ++i;
    if (i >= recs.size()) return "";
    r = &recs[i];
    static const int kCounts[] = {0, -1, 32767, 1, 0x8000, 2};
    const int c = kCounts[rnd.Below(6)], w = kCounts[rnd.Below(6)];
    setBytes(r->at + 4, {static_cast<unsigned char>(c >> 8), static_cast<unsigned char>(c),
                         static_cast<unsigned char>(w >> 8), static_cast<unsigned char>(w)});
    what = "COLROW " + std::to_string(c) + " " + std::to_string(w) + " at record " + std::to_string(i);
  } else if (kind == "sname") {
    while (i < recs.size() && recs[i].type != kGdsSName && recs[i].type != kGdsStrName) ++i;
    if (i >= recs.size() || recs[i].length < 6) return "";
    r = &recs[i];
    Bytes name(r->length - 4, 'Z');
    if (rnd.Chance(30))
      name.assign(name.size(), 0);
    else if (rnd.Chance(30))
      name[0] = 0xE9;
    setBytes(r->at + 4, name);
    what = "name of record " + std::to_string(i) + " changed";
  } else if (kind == "real") {  // MAG, ANGLE, UNITS: reals out of range
    while (i < recs.size() && recs[i].type != kGdsMag && recs[i].type != kGdsAngle && recs[i].type != kGdsUnits) ++i;
    if (i >= recs.size()) return "";
    r = &recs[i];
    static const unsigned char kReals[][8] = {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                              {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
                                              {0, 0, 0, 0, 0, 0, 0, 0},
                                              {0x80, 0, 0, 0, 0, 0, 0, 0},
                                              {0x01, 0x10, 0, 0, 0, 0, 0, 0}};
    const auto& v = kReals[rnd.Below(5)];
    setBytes(r->at + 4, Bytes(v, v + 8));
    what = "real of record " + std::to_string(i) + " out of range";
  } else {
    return "";
  }
  return what + " (" + where + ")";
}

const char* const kGdsKinds[] = {
    "cut-record", "cut-header",      "cut-payload",     "cut-byte", "drop",       "drop-structural",
    "double",     "element-dropped", "element-doubled", "flip",     "byte-value", "length",
    "type",       "datatype",        "fake-cut",        "xy-count", "colrow",     "sname",
    "real"};

Bytes ApplyEdits(const Bytes& src, std::vector<Edit> edits) {
  std::sort(edits.begin(), edits.end(), [](const Edit& a, const Edit& b) { return a.at > b.at; });
  Bytes b = src;
  for (const Edit& e : edits) {
    if (e.at > b.size()) continue;
    if (e.cut) {
      b.resize(e.at);
      continue;
    }
    const size_t remove = std::min(e.removeBytes, b.size() - e.at);
    b.erase(b.begin() + static_cast<std::ptrdiff_t>(e.at), b.begin() + static_cast<std::ptrdiff_t>(e.at + remove));
    b.insert(b.begin() + static_cast<std::ptrdiff_t>(e.at), e.insert.begin(), e.insert.end());
  }
  return b;
}

// ---------------------------------------------------------------------------
// OASIS sources

enum Tag : uint8_t { kPlain, kFirstInCell, kCellRef, kPlacementRef, kTextRef, kName, kGeometry, kRepeated };

struct ORec {
  Bytes b;
  uint8_t tag = kPlain;
  uint8_t refAt = 0;  // where the name number of a reference starts
};

struct OPiece {
  bool block = false;
  std::vector<ORec> recs;
  Bytes Joined() const {
    Bytes out;
    for (const ORec& r : recs) out.insert(out.end(), r.b.begin(), r.b.end());
    return out;
  }
};

using B = OasisBuilder;

void Repetition(B& b, Rng& rnd, bool known) {
  const unsigned type = known && rnd.Chance(20) ? 0 : static_cast<unsigned>(rnd.Range(1, 11));
  b.U(type);
  auto n = [&](int lo, int hi) { return static_cast<uint64_t>(rnd.Range(lo, hi)); };
  switch (type) {
    case 0:
      break;
    case 1:
      b.U(n(0, 4)).U(n(0, 4)).U(n(50, 400)).U(n(50, 400));
      break;
    case 2:
      b.U(n(0, 6)).U(n(50, 400));
      break;
    case 3:
      b.U(n(0, 6)).U(n(50, 400));
      break;
    case 4: {
      const uint64_t c = n(0, 4);
      b.U(c);
      for (uint64_t i = 0; i <= c; ++i) b.U(n(40, 300));
      break;
    }
    case 5: {
      const uint64_t c = n(0, 4);
      b.U(c).U(n(1, 20));
      for (uint64_t i = 0; i <= c; ++i) b.U(n(2, 30));
      break;
    }
    case 6: {
      const uint64_t c = n(0, 4);
      b.U(c);
      for (uint64_t i = 0; i <= c; ++i) b.U(n(40, 300));
      break;
    }
    case 7: {
      const uint64_t c = n(0, 4);
      b.U(c).U(n(1, 20));
      for (uint64_t i = 0; i <= c; ++i) b.U(n(2, 30));
      break;
    }
    case 8:
      b.U(n(0, 3))
          .U(n(0, 3))
          .GDeltaXY(rnd.Range(-300, 300), rnd.Range(1, 300))
          .GDeltaDir(n(10, 500), unsigned(n(0, 7)));
      break;
    case 9:
      b.U(n(0, 5)).GDeltaDir(n(10, 500), unsigned(n(0, 7)));
      break;
    case 10: {
      const uint64_t c = n(0, 4);
      b.U(c);
      for (uint64_t i = 0; i <= c; ++i) b.GDeltaXY(rnd.Range(-700, 700), rnd.Range(-700, 700));
      break;
    }
    default: {
      const uint64_t c = n(0, 4);
      b.U(c).U(n(1, 9));
      for (uint64_t i = 0; i <= c; ++i) {
        if (rnd.Chance(50))
          b.GDeltaXY(rnd.Range(-50, 50), rnd.Range(-50, 50));
        else
          b.GDeltaDir(n(1, 60), unsigned(n(0, 7)));
      }
      break;
    }
  }
}

void PointList(B& b, Rng& rnd, bool forPolygon) {
  const unsigned type = static_cast<unsigned>(rnd.Below(6));
  auto m = [&] { return static_cast<uint64_t>(rnd.Range(5, 300)); };
  b.U(type);
  switch (type) {
    case 0:
    case 1: {  // manhattan, alternating; an odd count closes by itself on a polygon
      const unsigned n = forPolygon ? 4 : static_cast<unsigned>(rnd.Range(1, 6));
      b.U(n);
      for (unsigned i = 0; i < n; ++i) b.Delta1(rnd.Range(-300, 300));
      break;
    }
    case 2: {
      const unsigned n = static_cast<unsigned>(rnd.Range(forPolygon ? 3 : 1, 7));
      b.U(n);
      for (unsigned i = 0; i < n; ++i) b.Delta2(m(), unsigned(rnd.Below(4)));
      break;
    }
    case 3: {
      const unsigned n = static_cast<unsigned>(rnd.Range(forPolygon ? 3 : 1, 7));
      b.U(n);
      for (unsigned i = 0; i < n; ++i) b.Delta3(m(), unsigned(rnd.Below(8)));
      break;
    }
    default: {
      const unsigned n = static_cast<unsigned>(rnd.Range(forPolygon ? 3 : 1, 9));
      b.U(n);
      for (unsigned i = 0; i < n; ++i) {
        if (rnd.Chance(60))
          b.GDeltaXY(rnd.Range(-400, 400), rnd.Range(-400, 400));
        else
          b.GDeltaDir(m(), unsigned(rnd.Below(8)));
      }
      break;
    }
  }
}

// The modal variables a writer may leave out, as the generator knows them.
struct Modal {
  bool layer = false, datatype = false, w = false, h = false, hw = false, ext = false, radius = false, poly = false,
       path = false, rep = false, tlayer = false, ttype = false, tstring = false, pcell = false, prop = false,
       ctype = false;
};

struct OasNames {
  bool explicitCells, explicitTexts;
  std::vector<std::string> cells;  // number -> name
  int texts;
};

// One record of a cell's contents.
ORec OasGeometry(Rng& rnd, Modal& m, const OasNames& names, const std::vector<int>& placeable, bool& relative) {
  B b;
  ORec rec;
  rec.tag = kGeometry;
  auto keep = [&](bool known) { return known && rnd.Chance(55); };  // leave a known value out
  auto xy = [&](unsigned& info, unsigned xbit, unsigned ybit) {
    if (!rnd.Chance(3)) info |= xbit;
    if (!rnd.Chance(3)) info |= ybit;
  };
  auto putXY = [&](unsigned info, unsigned xbit, unsigned ybit) {
    const int64_t span = relative ? 3000 : 4000000;
    if (info & xbit) b.S(rnd.Range(relative ? -span : 0, span));
    if (info & ybit) b.S(rnd.Range(relative ? -span : 0, span));
  };
  auto rep = [&](unsigned& info, unsigned bit, unsigned percent) {
    if (rnd.Chance(percent)) info |= bit;
  };
  const size_t kind = rnd.Below(100);
  const unsigned layer = static_cast<unsigned>(rnd.Below(16)), dt = static_cast<unsigned>(rnd.Below(3));
  if (kind < 44) {  // RECTANGLE: S W H X Y R D L
    unsigned info = 0;
    const bool square = rnd.Chance(10);
    if (square) info |= 0x80;
    if (!keep(m.layer)) info |= 0x01;
    if (!keep(m.datatype)) info |= 0x02;
    if (!keep(m.w)) info |= 0x40;
    if (!square && !keep(m.h)) info |= 0x20;
    xy(info, 0x10, 0x08);
    rep(info, 0x04, 14);
    if ((info & 0x04) && !(info & 0x18)) info |= 0x10;
    b.U(B::RECTANGLE).Byte(info);
    if (info & 0x01) b.U(layer), m.layer = true;
    if (info & 0x02) b.U(dt), m.datatype = true;
    if (info & 0x40) b.U(static_cast<uint64_t>(20 * rnd.Range(1, 8))), m.w = true;
    if (info & 0x20) b.U(static_cast<uint64_t>(20 * rnd.Range(1, 4))), m.h = true;
    if (square) m.h = true;
    putXY(info, 0x10, 0x08);
    if (info & 0x04) Repetition(b, rnd, m.rep), m.rep = true, rec.tag = kRepeated;
  } else if (kind < 54) {  // POLYGON: 0 0 P X Y R D L
    unsigned info = 0;
    if (!keep(m.layer)) info |= 0x01;
    if (!keep(m.datatype)) info |= 0x02;
    if (!keep(m.poly)) info |= 0x20;
    xy(info, 0x10, 0x08);
    rep(info, 0x04, 8);
    b.U(B::POLYGON).Byte(info);
    if (info & 0x01) b.U(layer), m.layer = true;
    if (info & 0x02) b.U(dt), m.datatype = true;
    if (info & 0x20) PointList(b, rnd, true), m.poly = true;
    putXY(info, 0x10, 0x08);
    if (info & 0x04) Repetition(b, rnd, m.rep), m.rep = true;
  } else if (kind < 66) {  // PATH: E W P X Y R D L
    unsigned info = 0;
    if (!keep(m.layer)) info |= 0x01;
    if (!keep(m.datatype)) info |= 0x02;
    if (!keep(m.hw)) info |= 0x40;
    if (!keep(m.ext)) info |= 0x80;
    if (!keep(m.path)) info |= 0x20;
    xy(info, 0x10, 0x08);
    rep(info, 0x04, 8);
    b.U(B::PATH).Byte(info);
    if (info & 0x01) b.U(layer), m.layer = true;
    if (info & 0x02) b.U(dt), m.datatype = true;
    if (info & 0x40) b.U(static_cast<uint64_t>(rnd.Range(1, 30))), m.hw = true;
    if (info & 0x80) {
      const unsigned ss = static_cast<unsigned>(rnd.Range(m.ext ? 0 : 1, 3)),
                     ee = static_cast<unsigned>(rnd.Range(m.ext ? 0 : 1, 3));
      b.U((ss << 2) | ee);
      if (ss == 3) b.S(rnd.Range(-10, 40));
      if (ee == 3) b.S(rnd.Range(-10, 40));
      m.ext = true;
    }
    if (info & 0x20) PointList(b, rnd, false), m.path = true;
    putXY(info, 0x10, 0x08);
    if (info & 0x04) Repetition(b, rnd, m.rep), m.rep = true;
  } else if (kind < 72) {  // TRAPEZOID, _A, _B: O W H X Y R D L
    const unsigned type = B::TRAPEZOID + static_cast<unsigned>(rnd.Below(3));
    unsigned info = rnd.Chance(50) ? 0x80 : 0;
    if (!keep(m.layer)) info |= 0x01;
    if (!keep(m.datatype)) info |= 0x02;
    if (!keep(m.w)) info |= 0x40;
    if (!keep(m.h)) info |= 0x20;
    xy(info, 0x10, 0x08);
    rep(info, 0x04, 6);
    b.U(type).Byte(info);
    if (info & 0x01) b.U(layer), m.layer = true;
    if (info & 0x02) b.U(dt), m.datatype = true;
    if (info & 0x40) b.U(static_cast<uint64_t>(rnd.Range(100, 300))), m.w = true;
    if (info & 0x20) b.U(static_cast<uint64_t>(rnd.Range(100, 300))), m.h = true;
    if (type != B::TRAPEZOID_B) b.S(rnd.Range(-40, 40));
    if (type != B::TRAPEZOID_A) b.S(rnd.Range(-40, 40));
    putXY(info, 0x10, 0x08);
    if (info & 0x04) Repetition(b, rnd, m.rep), m.rep = true;
  } else if (kind < 76) {  // CTRAPEZOID: T W H X Y R D L, the type, width and height given (they must fit)
    unsigned info = 0xE0;
    if (!keep(m.layer)) info |= 0x01;
    if (!keep(m.datatype)) info |= 0x02;
    xy(info, 0x10, 0x08);
    b.U(B::CTRAPEZOID).Byte(info);
    if (info & 0x01) b.U(layer), m.layer = true;
    if (info & 0x02) b.U(dt), m.datatype = true;
    const uint64_t type = rnd.Below(16), longSide = static_cast<uint64_t>(rnd.Range(400, 600)),
                   shortSide = static_cast<uint64_t>(rnd.Range(50, 190));
    b.U(type);
    if (type < 8)
      b.U(longSide).U(shortSide);
    else
      b.U(shortSide).U(longSide);
    m.ctype = m.w = m.h = true;
    putXY(info, 0x10, 0x08);
  } else if (kind < 79) {  // CIRCLE: 0 0 r X Y R D L
    unsigned info = 0;
    if (!keep(m.layer)) info |= 0x01;
    if (!keep(m.datatype)) info |= 0x02;
    if (!keep(m.radius)) info |= 0x20;
    xy(info, 0x10, 0x08);
    rep(info, 0x04, 10);
    b.U(B::CIRCLE).Byte(info);
    if (info & 0x01) b.U(layer), m.layer = true;
    if (info & 0x02) b.U(dt), m.datatype = true;
    if (info & 0x20) b.U(static_cast<uint64_t>(rnd.Range(1, 200))), m.radius = true;
    putXY(info, 0x10, 0x08);
    if (info & 0x04) Repetition(b, rnd, m.rep), m.rep = true;
  } else if (kind < 86) {  // TEXT: 0 C N X Y R T L
    unsigned info = 0;
    const bool byString = !keep(m.tstring);
    if (byString) info |= 0x40;
    const bool byNumber = byString && rnd.Chance(60);
    if (byNumber) info |= 0x20;
    if (!keep(m.tlayer)) info |= 0x01;
    if (!keep(m.ttype)) info |= 0x02;
    xy(info, 0x10, 0x08);
    rep(info, 0x04, 5);
    b.U(B::TEXT).Byte(info);
    if (byNumber) {
      rec.tag = kTextRef, rec.refAt = 2;
      b.U(rnd.Below(static_cast<size_t>(names.texts)));
    } else if (byString) {
      b.Str("S" + std::to_string(rnd.Below(1000)));
    }
    m.tstring = true;
    if (info & 0x01) b.U(layer), m.tlayer = true;
    if (info & 0x02) b.U(dt), m.ttype = true;
    putXY(info, 0x10, 0x08);
    if (info & 0x04) Repetition(b, rnd, m.rep), m.rep = true;
  } else if (kind < 90 && !placeable.empty()) {  // PLACEMENT: C N X Y R AA F, or _MA: C N X Y R M A F
    const bool ma = rnd.Chance(30);
    unsigned info = 0;
    const bool cell = !keep(m.pcell);
    const bool byNumber = cell && rnd.Chance(60);
    if (cell) info |= 0x80;
    if (byNumber) info |= 0x40;
    info |= 0x30;
    if (rnd.Chance(8)) info |= 0x08;
    if (rnd.Chance(10)) info |= 0x01;
    if (ma) {
      if (rnd.Chance(50)) info |= 0x04;
      if (rnd.Chance(50)) info |= 0x02;
    } else {
      info |= static_cast<unsigned>(rnd.Below(4)) << 1;
    }
    b.U(ma ? B::PLACEMENT_MA : B::PLACEMENT).Byte(info);
    const int c = placeable[rnd.Below(placeable.size())];
    if (byNumber) {
      rec.tag = kPlacementRef, rec.refAt = 2;
      b.U(static_cast<uint64_t>(c));
    } else if (cell) {
      b.Str(names.cells[size_t(c)]);
    }
    m.pcell = true;
    if (ma && (info & 0x04))
      b.RealRatio(static_cast<uint64_t>(rnd.Range(1, 4)), static_cast<uint64_t>(rnd.Range(1, 3)));
    if (ma && (info & 0x02)) {
      if (rnd.Chance(50))
        b.RealUInt(90 * rnd.Below(4));
      else
        b.RealDouble(45.0);
    }
    b.S(rnd.Range(relative ? -3000 : 0, relative ? 3000 : 4000000))
        .S(rnd.Range(relative ? -3000 : 0, relative ? 3000 : 4000000));
    if (info & 0x08) Repetition(b, rnd, m.rep), m.rep = true;
  } else if (kind < 92) {  // PROPERTY: U U U U V C N S, by number, one unsigned value
    if (m.prop && rnd.Chance(30)) {
      b.U(B::PROPERTY_REPEAT);
    } else {
      b.U(B::PROPERTY).Byte(0x16).U(0).U(8).U(rnd.Below(1000));
      m.prop = true;
    }
  } else if (kind < 93) {
    relative = !relative;
    b.U(relative ? B::XYRELATIVE : B::XYABSOLUTE);
    rec.tag = kPlain;
  } else {  // a plain rectangle of every field
    b.U(B::RECTANGLE)
        .Byte(0x7B)
        .U(layer)
        .U(dt)
        .U(static_cast<uint64_t>(rnd.Range(10, 900)))
        .U(static_cast<uint64_t>(rnd.Range(10, 900)))
        .S(rnd.Range(0, 4000000))
        .S(rnd.Range(0, 4000000));
    m.layer = m.datatype = m.w = m.h = true;
  }
  rec.b = b.bytes();
  return rec;
}

ORec Simple(const B& b, uint8_t tag = kPlain, uint8_t refAt = 0) {
  ORec r;
  r.b = b.bytes();
  r.tag = tag;
  r.refAt = refAt;
  return r;
}

// A file of about TARGET bytes (its records' coordinates make blocks that
// compress little). Large blocks: one block of about 30,000 records
// in each large cell, so that its data run past the input buffer's end.
std::vector<OPiece> OasSource(Rng& rnd, size_t target, bool largeBlocks) {
  std::vector<OPiece> pieces;
  OasNames names;
  names.explicitCells = rnd.Chance(60);
  names.explicitTexts = rnd.Chance(60);
  names.texts = static_cast<int>(rnd.Range(1, 30));
  const int nLeaves = static_cast<int>(rnd.Range(1, 6));
  const int nBigs = std::max<int>(1, static_cast<int>(target / static_cast<size_t>(rnd.Range(100000, 1000000))));
  for (int l = 0; l < nLeaves; ++l) names.cells.push_back("LEAF" + std::to_string(l));
  for (int c = 0; c < nBigs; ++c) names.cells.push_back("CELL" + std::to_string(c));
  names.cells.push_back("TOP");
  const bool namesAtEnd = rnd.Chance(25);
  const bool offsetsAtEnd = rnd.Chance(40);
  OPiece head;
  {
    B b;
    b.Magic();
    head.recs.push_back(Simple(b));
    B s;
    s.U(B::START).Str("1.0").RealUInt(1000);
    s.StartOffsets(offsetsAtEnd);
    head.recs.push_back(Simple(s));
  }
  // Cell numbers are given in an order of their own when they are explicit.
  std::vector<uint64_t> numbers(names.cells.size());
  for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = i;
  auto nameRecords = [&](OPiece& p) {
    std::vector<size_t> order(names.cells.size());
    for (size_t i = 0; i < order.size(); ++i) order[i] = i;
    if (names.explicitCells) std::reverse(order.begin(), order.end());
    for (size_t i : order) {
      B b;
      if (names.explicitCells)
        b.CellName(names.cells[i], numbers[i]);
      else
        b.CellName(names.cells[i]);
      p.recs.push_back(Simple(b, kName));
    }
    for (int t = 0; t < names.texts; ++t) {
      B b;
      if (names.explicitTexts)
        b.TextString("NET" + std::to_string(t), static_cast<uint64_t>(t));
      else
        b.TextString("NET" + std::to_string(t));
      p.recs.push_back(Simple(b, kName));
    }
    B pn;
    pn.U(B::PROPNAME).Str("P");
    p.recs.push_back(Simple(pn, kName));
    B ln;
    ln.U(B::LAYERNAME).Str("M1").U(3).U(1).U(3).U(0);
    p.recs.push_back(Simple(ln, kName));
  };
  if (!namesAtEnd) nameRecords(head);
  pieces.push_back(std::move(head));
  auto cellRecord = [&](int c) {
    B b;
    if (rnd.Chance(50)) {
      b.Cell(numbers[size_t(c)]);
      return Simple(b, kCellRef, 1);
    }
    b.Cell(names.cells[size_t(c)]);
    return Simple(b);
  };
  bool relative = false;
  // Leaves: records at the file's level.
  for (int l = 0; l < nLeaves; ++l) {
    OPiece p;
    p.recs.push_back(cellRecord(l));
    Modal m;
    relative = false;
    std::vector<int> below;
    for (int k = 0; k < l; ++k) below.push_back(k);
    const int n = static_cast<int>(rnd.Range(1, 40));
    for (int i = 0; i < n; ++i) {
      p.recs.push_back(OasGeometry(rnd, m, names, below, relative));
      if (i == 0) p.recs.back().tag = kFirstInCell;
    }
    pieces.push_back(std::move(p));
  }
  std::vector<int> leaves;
  for (int l = 0; l < nLeaves; ++l) leaves.push_back(l);
  const size_t perBig = target / static_cast<size_t>(nBigs);  // record bytes, about as many packed
  for (int c = 0; c < nBigs; ++c) {
    OPiece open;
    open.recs.push_back(cellRecord(nLeaves + c));
    pieces.push_back(std::move(open));
    Modal m;
    relative = false;
    size_t made = 0;
    bool first = true;
    bool large = largeBlocks;
    while (made < perBig) {
      OPiece p;
      p.block = !rnd.Chance(4);  // now and then records at the file's level between blocks
      const int n = !p.block ? static_cast<int>(rnd.Range(1, 50))
                    : large  ? 30000
                             : static_cast<int>(rnd.Range(3000, 5000));
      if (p.block) large = false;
      for (int i = 0; i < n && made < perBig; ++i) {
        p.recs.push_back(OasGeometry(rnd, m, names, leaves, relative));
        if (first) p.recs.back().tag = kFirstInCell, first = false;
        made += p.recs.back().b.size();
      }
      pieces.push_back(std::move(p));
    }
  }
  {
    OPiece top;
    top.recs.push_back(cellRecord(nLeaves + nBigs));
    Modal m;
    for (int c = 0; c < nBigs + nLeaves; ++c) {
      B b;
      const bool byNumber = rnd.Chance(50);
      b.U(B::PLACEMENT).Byte(byNumber ? 0xF0 : 0xB0);
      if (byNumber)
        b.U(numbers[size_t(c)]);
      else
        b.Str(names.cells[size_t(c)]);
      b.S(c * 100000).S(-1000);
      top.recs.push_back(Simple(b, byNumber ? kPlacementRef : kPlain, 2));
    }
    pieces.push_back(std::move(top));
  }
  OPiece tail;
  if (namesAtEnd) nameRecords(tail);
  B end;
  end.End(offsetsAtEnd);
  tail.recs.push_back(Simple(end));
  pieces.push_back(std::move(tail));
  return pieces;
}

std::vector<OPiece> OasSmall(Rng& rnd) {
  std::vector<OPiece> pieces(3);
  B h;
  h.Magic().Start(1000).CellName("A").CellName("T").TextString("N");
  pieces[0].recs.push_back(Simple(h));
  B c;
  c.Cell(static_cast<uint64_t>(0));
  pieces[0].recs.push_back(Simple(c, kCellRef, 1));
  pieces[1].block = true;
  OasNames names{false, false, {"A", "T"}, 1};
  Modal m;
  bool relative = false;
  for (int i = 0; i < 6; ++i) pieces[1].recs.push_back(OasGeometry(rnd, m, names, {}, relative));
  B t;
  t.Cell("T").U(B::PLACEMENT).Byte(0xF8).U(0).S(5).S(5).U(2).U(3).U(100);
  t.U(B::TEXT).Byte(0x7B).U(0).U(1).U(0).S(1).S(2);
  pieces[2].recs.push_back(Simple(t));
  B e;
  e.End();
  pieces[2].recs.push_back(Simple(e));
  return pieces;
}

struct Packed {
  std::vector<Bytes> pieces;      // each piece as written
  std::vector<size_t> at;         // where each piece starts in the file
  std::vector<size_t> recordsAt;  // the starts of the records at the file's level
};

Bytes PackPiece(const OPiece& p) {
  if (!p.block) return p.Joined();
  const Bytes raw = p.Joined();
  const Bytes packed = DeflateBytes(raw, -MAX_WBITS, Z_DEFAULT_COMPRESSION);
  B b;
  b.U(B::CBLOCK).U(0).U(raw.size()).U(packed.size()).Raw(packed);
  return b.bytes();
}

Packed Pack(const std::vector<OPiece>& pieces) {
  Packed out;
  size_t at = 0;
  for (const OPiece& p : pieces) {
    out.pieces.push_back(PackPiece(p));
    out.at.push_back(at);
    if (p.block) {
      out.recordsAt.push_back(at);
    } else {
      size_t r = at;
      for (const ORec& rec : p.recs) out.recordsAt.push_back(r), r += rec.b.size();
    }
    at += out.pieces.back().size();
  }
  return out;
}

// The file with some pieces replaced.
Bytes Assemble(const Packed& base, const std::map<size_t, OPiece>& replaced) {
  Bytes out;
  for (size_t i = 0; i < base.pieces.size(); ++i) {
    auto it = replaced.find(i);
    if (it == replaced.end()) {
      out.insert(out.end(), base.pieces[i].begin(), base.pieces[i].end());
    } else {
      const Bytes packed = PackPiece(it->second);
      out.insert(out.end(), packed.begin(), packed.end());
    }
  }
  return out;
}

size_t VarintEnd(const Bytes& b, size_t at) {
  while (at < b.size() && (b[at] & 0x80)) ++at;
  return std::min(at + 1, b.size());
}

// A damage to the records of a piece before it is packed, or to the file as
// packed. Returns "" where the kind does not fit.
struct OasDamage {
  std::map<size_t, OPiece> replaced;
  std::vector<Edit> fileEdits;
};

std::string OasDamageOne(Rng& rnd, const std::vector<OPiece>& src, const Packed& packed, size_t fileSize,
                         const std::string& kind, bool near, OasDamage* d) {
  std::string where = "random";
  auto pieceAt = [&](size_t pos) {
    auto it = std::upper_bound(packed.at.begin(), packed.at.end(), pos);
    return static_cast<size_t>(it - packed.at.begin()) - 1;
  };
  const size_t pos = near ? NearCut(rnd, fileSize, &where) : 14 + rnd.Below(fileSize - 14);
  size_t p = pieceAt(pos);
  if (p == 0 && src.size() > 1) p = 1 + rnd.Below(src.size() - 1);  // not the magic and START
  auto piece = [&](size_t i) -> OPiece& {
    auto it = d->replaced.find(i);
    if (it == d->replaced.end()) it = d->replaced.emplace(i, src[i]).first;
    return it->second;
  };
  auto tagged = [&](uint8_t tag, size_t* pi, size_t* ri) {  // the next record of the tag from p on
    for (size_t k = 0; k < src.size(); ++k) {
      const size_t i = (p + k) % src.size();
      auto now = d->replaced.find(i);
      const std::vector<ORec>& recs = now == d->replaced.end() ? src[i].recs : now->second.recs;
      const size_t start = rnd.Below(recs.size());
      for (size_t j = 0; j < recs.size(); ++j) {
        const size_t r = (start + j) % recs.size();
        if (recs[r].tag == tag) {
          *pi = i, *ri = r;
          return true;
        }
      }
    }
    return false;
  };
  const size_t r = rnd.Below(src[p].recs.size());
  const std::string at =
      "piece " + std::to_string(p) + (src[p].block ? " (block)" : "") + " record " + std::to_string(r);
  std::string what;
  if (kind == "cut-byte") {
    Edit e{pos, 0, {}, true};
    d->fileEdits.push_back(e);
    what = "cut at byte " + std::to_string(pos);
  } else if (kind == "cut-record") {
    auto it = std::upper_bound(packed.recordsAt.begin(), packed.recordsAt.end(), pos);
    const size_t start = it == packed.recordsAt.begin() ? 14 : *(it - 1);
    d->fileEdits.push_back(Edit{std::max<size_t>(start, 14), 0, {}, true});
    what = "cut at the record at " + std::to_string(start);
  } else if (kind == "cut-in-block") {  // the block's data end inside a record; the file goes on
    size_t bp = p;
    while (bp < src.size() && !src[bp].block) ++bp;
    if (bp >= src.size()) return "";
    OPiece& q = piece(bp);
    const size_t rr = rnd.Below(q.recs.size());
    q.recs.resize(rr + 1);
    q.recs.back().b.resize(rnd.Below(q.recs.back().b.size()));
    what = "block " + std::to_string(bp) + " ends inside record " + std::to_string(rr);
  } else if (kind == "drop" || kind == "double") {
    OPiece& q = piece(p);
    if (r >= q.recs.size() || (p == src.size() - 1 && r == q.recs.size() - 1 && kind == "double")) return "";
    if (kind == "drop") {
      q.recs.erase(q.recs.begin() + static_cast<std::ptrdiff_t>(r));
    } else {
      const ORec copy = q.recs[r];
      q.recs.insert(q.recs.begin() + static_cast<std::ptrdiff_t>(r), copy);
    }
    what = at + (kind == "drop" ? " left out" : " twice");
  } else if (kind == "byte-value" || kind == "flip-record") {
    OPiece& q = piece(p);
    if (r >= q.recs.size() || q.recs[r].b.empty()) return "";
    Bytes& b = q.recs[r].b;
    const size_t k = rnd.Below(b.size());
    static const unsigned char kValues[] = {0x00, 0x7F, 0x80, 0xFF, 0x01, 0x0F, 0x3F, 0x22};
    b[k] = kind == "flip-record" ? static_cast<unsigned char>(b[k] ^ (1u << rnd.Below(8))) : kValues[rnd.Below(8)];
    what = at + " byte " + std::to_string(k) + " = " + std::to_string(b[k]);
  } else if (kind == "modal-unset" || kind == "info-bit") {
    size_t pi = 0, ri = 0;
    if (!tagged(kind == "modal-unset" ? kFirstInCell : kGeometry, &pi, &ri)) return "";
    OPiece& q = piece(pi);
    Bytes& b = q.recs[ri].b;
    if (b.size() < 2) return "";
    if (kind == "modal-unset") {  // the first record of a cell leaves a value out
      // Rebuild: drop the layer (bit 0) when the record gives it; fields follow in order,
      // so leaving the bit and the value out keeps the record whole.
      if (!(b[1] & 0x01) || b[0] == B::XYRELATIVE || b[0] == B::XYABSOLUTE || b[0] == B::PROPERTY ||
          b[0] == B::PLACEMENT || b[0] == B::PLACEMENT_MA || b[0] == B::PROPERTY_REPEAT)
        return "";
      const size_t fieldStart = b[0] == B::TEXT ? 0 : 2;
      if (fieldStart == 0) return "";
      const size_t fieldEnd = VarintEnd(b, 2);
      b.erase(b.begin() + static_cast<std::ptrdiff_t>(fieldStart), b.begin() + static_cast<std::ptrdiff_t>(fieldEnd));
      b[1] = static_cast<unsigned char>(b[1] & ~0x01u);
      what =
          "piece " + std::to_string(pi) + " record " + std::to_string(ri) + ": a cell's first record without its layer";
    } else {
      const unsigned bit = 1u << rnd.Below(8);
      b[1] = static_cast<unsigned char>(b[1] ^ bit);
      what = "piece " + std::to_string(pi) + " record " + std::to_string(ri) + ": info bit " + std::to_string(bit) +
             " turned";
    }
  } else if (kind == "missing-name") {
    const uint8_t tags[] = {kCellRef, kPlacementRef, kTextRef};
    size_t pi = 0, ri = 0;
    if (!tagged(tags[rnd.Below(3)], &pi, &ri)) return "";
    OPiece& q = piece(pi);
    ORec& rec = q.recs[ri];
    const size_t end = VarintEnd(rec.b, rec.refAt);
    B n;
    n.U(static_cast<uint64_t>(rnd.Range(1000, 5000000)));
    rec.b.erase(rec.b.begin() + rec.refAt, rec.b.begin() + static_cast<std::ptrdiff_t>(end));
    rec.b.insert(rec.b.begin() + rec.refAt, n.bytes().begin(), n.bytes().end());
    what = "piece " + std::to_string(pi) + " record " + std::to_string(ri) + ": a name number no table holds";
  } else if (kind == "name-dropped") {
    size_t pi = 0, ri = 0;
    if (!tagged(kName, &pi, &ri)) return "";
    OPiece& q = piece(pi);
    q.recs.erase(q.recs.begin() + static_cast<std::ptrdiff_t>(ri));
    what = "name record " + std::to_string(ri) + " of piece " + std::to_string(pi) + " left out";
  } else if (kind == "repetition") {
    size_t pi = 0, ri = 0;
    if (!tagged(kRepeated, &pi, &ri)) return "";
    OPiece& q = piece(pi);
    Bytes& b = q.recs[ri].b;
    if (b.size() < 3) return "";
    // The repetition follows x and y; its type is a byte in the record's last part.
    const size_t k = b.size() - 1 - rnd.Below(std::min<size_t>(b.size() - 2, 8));
    static const unsigned char kValues[] = {0, 12, 13, 0xFF, 1, 11, 0x80};
    b[k] = kValues[rnd.Below(sizeof kValues)];
    what = "piece " + std::to_string(pi) + " record " + std::to_string(ri) + ": repetition byte " + std::to_string(k) +
           " = " + std::to_string(b[k]);
  } else if (kind == "cblock-header" || kind == "cblock-data") {
    size_t bp = p;
    while (bp < src.size() && !src[bp].block) ++bp;
    if (bp >= src.size()) return "";
    const Bytes& w = packed.pieces[bp];
    // CBLOCK, type, raw count, packed count: varints after the record type.
    const size_t typeAt = 1, rawAt = VarintEnd(w, typeAt), packedAt = VarintEnd(w, rawAt),
                 dataAt = VarintEnd(w, packedAt);
    if (kind == "cblock-data") {
      const size_t k = dataAt + rnd.Below(w.size() - dataAt);
      d->fileEdits.push_back(Edit{packed.at[bp] + k, 1, {static_cast<unsigned char>(w[k] ^ (1u << rnd.Below(8)))}});
      what = "block " + std::to_string(bp) + " compressed byte " + std::to_string(k) + " flipped";
    } else {
      const size_t which = rnd.Below(3);
      const size_t fAt = which == 0 ? typeAt : which == 1 ? rawAt : packedAt;
      const size_t fEnd = VarintEnd(w, fAt);
      uint64_t v = 0;
      for (size_t k = fEnd; k-- > fAt;) v = (v << 7) | (w[k] & 0x7F);
      static const int64_t kDelta[] = {-1, 1, -100, 100, 1 << 20};
      const int64_t dv = which == 0 ? 1 : kDelta[rnd.Below(5)];
      const uint64_t nv = static_cast<uint64_t>(std::max<int64_t>(0, static_cast<int64_t>(v) + dv));
      B n;
      n.U(nv);
      d->fileEdits.push_back(Edit{packed.at[bp] + fAt, fEnd - fAt, n.bytes()});
      what = "block " + std::to_string(bp) +
             (which == 0   ? " compression type "
              : which == 1 ? " data count "
                           : " compressed count ") +
             std::to_string(nv);
    }
  } else if (kind == "file-byte") {
    d->fileEdits.push_back(Edit{pos, 1, {static_cast<unsigned char>(rnd.Chance(50) ? 0xFF : rnd.Below(256))}});
    what = "file byte " + std::to_string(pos) + " changed";
  } else {
    return "";
  }
  return what + " (" + where + ")";
}

const char* const kOasKinds[] = {"cut-byte",     "cut-record",  "cut-in-block",  "drop",        "double",
                                 "byte-value",   "flip-record", "modal-unset",   "info-bit",    "missing-name",
                                 "name-dropped", "repetition",  "cblock-header", "cblock-data", "file-byte"};

// ---------------------------------------------------------------------------

struct Out {
  std::string dir;
  uint64_t seed;
  FILE* manifest;
  long long next = 0;
  long long count;
  uint64_t bytes = 0;
  bool Full() const { return next >= count; }
  void Write(const std::string& format, const std::string& kind, bool gzip, const Bytes& b, const std::string& what) {
    char name[64];
    std::snprintf(name, sizeof name, "s%llu-%06lld", static_cast<unsigned long long>(seed), next++);
    std::string file = std::string(name) + "-" + format + "-" + kind + (format == "gds" ? ".gds" : ".oas");
    Bytes data = b;
    std::string note = what;
    if (gzip) {
      data = GzipBytes(b);
      file += ".gz";
    }
    const std::string path = dir + "/" + file;
    FILE* f = std::fopen(path.c_str(), "wb");
    if (!f || (!data.empty() && std::fwrite(data.data(), 1, data.size(), f) != data.size())) {
      std::perror(path.c_str());
      std::exit(1);
    }
    std::fclose(f);
    bytes += data.size();
    std::fprintf(manifest, "%s\t%zu\t%s\n", file.c_str(), data.size(), note.c_str());
  }
};

// Damage to the gzip member itself: the trailer, or the stream cut.
void GzipDamaged(Out& out, Rng& rnd, const std::string& format, const Bytes& clean) {
  Bytes gz = GzipBytes(clean);
  std::string what;
  switch (rnd.Below(4)) {
    case 0:
      gz.resize(gz.size() - 8), what = "gzip trailer cut off";
      break;
    case 1:
      gz[gz.size() - 8] ^= 1, what = "gzip CRC wrong";
      break;
    case 2:
      gz.resize(10 + rnd.Below(gz.size() - 10)), what = "gzip stream cut";
      break;
    default: {
      const size_t k = 10 + rnd.Below(gz.size() - 18);
      gz[k] ^= static_cast<unsigned char>(1u << rnd.Below(8));
      what = "gzip stream byte " + std::to_string(k) + " flipped";
    }
  }
  // Written as it stands: Out::Write would compress it again.
  char name[64];
  std::snprintf(name, sizeof name, "s%llu-%06lld", static_cast<unsigned long long>(out.seed), out.next++);
  const std::string file =
      std::string(name) + "-" + format + "-gzip-damage" + (format == "gds" ? ".gds.gz" : ".oas.gz");
  FILE* f = std::fopen((out.dir + "/" + file).c_str(), "wb");
  if (!f) {
    std::perror(file.c_str());
    std::exit(1);
  }
  std::fwrite(gz.data(), 1, gz.size(), f);
  std::fclose(f);
  out.bytes += gz.size();
  std::fprintf(out.manifest, "%s\t%zu\t%s\n", file.c_str(), gz.size(), what.c_str());
}

// A source's size: most from 280 KB (OASIS: 330 KB, its blocks pack a little
// smaller) to 600 KB, a sixth to 1.5 MB, a few past
// 8 MiB (GDSII) or past 3 MiB (OASIS, whose reads take longer a byte). A
// gzip compressed GDSII file is read on several threads from 256 KiB of
// compressed data: its sources are 1.4 to 2.5 MB (a fourth of that packed).
size_t SourceSize(Rng& rnd, bool oasis, bool gzip) {
  const size_t pick = rnd.Below(100);
  if (gzip && !oasis) return static_cast<size_t>(rnd.Range(1400000, 2500000));
  if (oasis && pick < 80) return static_cast<size_t>(rnd.Range(330000, 600000));
  if (pick < 80) return static_cast<size_t>(rnd.Range(280000, 600000));
  if (pick < 97) return static_cast<size_t>(rnd.Range(600000, 1500000));
  return oasis ? static_cast<size_t>(rnd.Range(3200000, 3600000)) : static_cast<size_t>(rnd.Range(8500000, 9500000));
}

constexpr int kPerSource = 40;

void GdsFamily(Out& out, Rng& rnd, long long quota) {
  const bool gzip = rnd.Chance(15);  // the whole family
  const Bytes src = GdsSource(rnd, SourceSize(rnd, false, gzip));
  const std::vector<GdsRec> recs = GdsRecords(src);
  out.Write("gds", "source", gzip, src, "undamaged source");
  for (int k = 0; k < kPerSource && quota > 0 && !out.Full(); ++k) {
    if (gzip && rnd.Chance(8)) {
      GzipDamaged(out, rnd, "gds", src);
      --quota;
      continue;
    }
    const int n = rnd.Chance(15) ? static_cast<int>(rnd.Range(2, 4)) : 1;
    std::vector<Edit> edits;
    std::string what, kind;
    for (int j = 0; j < n; ++j) {
      const std::string kd = kGdsKinds[rnd.Below(sizeof kGdsKinds / sizeof kGdsKinds[0])];
      Edit e{};
      const std::string w = GdsDamageOne(rnd, src, recs, kd, rnd.Chance(50), &e);
      if (w.empty()) continue;
      edits.push_back(e);
      what += (what.empty() ? "" : "; ") + w;
      kind = kind.empty() ? kd : "multi";
    }
    if (edits.empty()) continue;
    out.Write("gds", kind, gzip, ApplyEdits(src, edits), what);
    --quota;
  }
}

void OasFamily(Out& out, Rng& rnd, long long quota) {
  const bool largeBlocks = rnd.Chance(15);
  const bool gzip = rnd.Chance(15);  // the whole family
  const std::vector<OPiece> src = OasSource(rnd, SourceSize(rnd, true, gzip), largeBlocks);
  const Packed packed = Pack(src);
  const Bytes whole = Assemble(packed, {});
  out.Write("oas", largeBlocks ? "big-source" : "source", gzip, whole, "undamaged source");
  for (int k = 0; k < kPerSource && quota > 0 && !out.Full(); ++k) {
    if (gzip && rnd.Chance(8)) {
      GzipDamaged(out, rnd, "oas", whole);
      --quota;
      continue;
    }
    const int n = rnd.Chance(15) ? static_cast<int>(rnd.Range(2, 3)) : 1;
    OasDamage d;
    std::string what, kind;
    for (int j = 0; j < n; ++j) {
      const std::string kd = kOasKinds[rnd.Below(sizeof kOasKinds / sizeof kOasKinds[0])];
      const std::string w = OasDamageOne(rnd, src, packed, whole.size(), kd, rnd.Chance(50), &d);
      if (w.empty()) continue;
      what += (what.empty() ? "" : "; ") + w;
      kind = kind.empty() ? kd : "multi";
    }
    if (kind.empty()) continue;
    // File edits are at positions of the file as first packed: put them on
    // it when no piece changed, else on the new file (the positions then
    // are near, not at, the same records).
    const Bytes file = ApplyEdits(d.replaced.empty() ? whole : Assemble(packed, d.replaced), d.fileEdits);
    out.Write("oas", (largeBlocks ? "big-" : "") + kind, gzip, file, what);
    --quota;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fprintf(stderr, "usage: gen_damaged OUTDIR SEED COUNT\n");
    return 2;
  }
  const uint64_t seed = std::strtoull(argv[2], nullptr, 10);
  Out out;
  out.dir = argv[1];
  out.seed = seed;
  out.count = std::atoll(argv[3]);
  const std::string manifest = out.dir + "/manifest-" + argv[2] + ".txt";
  out.manifest = std::fopen(manifest.c_str(), "w");
  if (!out.manifest) {
    std::perror(manifest.c_str());
    return 1;
  }
  Rng rnd{seed * 0x100000001B3ull + 7};
  // Every cut of one small file, GDSII for seeds 1, 5, 9 ..., OASIS for 2, 6,
  // 10 ..., beside the COUNT files.
  if (seed % 4 == 1) {
    const Bytes small = GdsSmall(rnd);
    for (size_t at = 0; at < small.size(); ++at)
      out.Write("gds", "small-cut", false, Bytes(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(at)),
                "small file cut at byte " + std::to_string(at));
  } else if (seed % 4 == 2) {
    const Bytes small = Assemble(Pack(OasSmall(rnd)), {});
    // The END record's padding: its first and last bytes.
    const size_t endAt = small.size() - 256;
    for (size_t at = 14; at < small.size(); ++at) {
      if (at > endAt + 4 && at < small.size() - 4) continue;
      out.Write("oas", "small-cut", false, Bytes(small.begin(), small.begin() + static_cast<std::ptrdiff_t>(at)),
                "small file cut at byte " + std::to_string(at));
    }
  }
  out.count += out.next;
  while (!out.Full()) {
    const long long left = out.count - out.next;
    if (rnd.Chance(50))
      GdsFamily(out, rnd, std::min<long long>(left, kPerSource));
    else
      OasFamily(out, rnd, std::min<long long>(left, kPerSource));
  }
  std::fclose(out.manifest);
  std::printf("%lld files, %.1f MB in %s\n", out.next, static_cast<double>(out.bytes) / 1e6, out.dir.c_str());
  return 0;
}

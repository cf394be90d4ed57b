// Builds GDSII byte streams for test fixtures, record by record.
//   GdsBuilder g;
//   g.Header().BgnLib().LibName("LIB").Units(0.001, 1e-9)
//    .BgnStr().StrName("TOP").Boundary().Layer(1).DataType(0)
//    .XY({{0, 0}, {10, 0}, {10, 10}, {0, 10}, {0, 0}}).EndEl()
//    .EndStr().EndLib();
#pragma once
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

#include "formats/GDSReal.h"
#include "formats/GDSRecords.h"

class GdsBuilder {
 public:
  using Bytes = std::vector<unsigned char>;
  using RecordData = GdsDataType;
  static constexpr GdsDataType kNoData = kGdsNoData, kBits = kGdsBitArray, kInt16 = kGdsInt16, kInt32 = kGdsInt32,
                               kReal8 = kGdsReal8, kAscii = kGdsAscii;

  // A record with an explicit payload (length computed, may be overridden).
  GdsBuilder& Record(uint8_t type, uint8_t dataType, const Bytes& payload = {}, int lengthOverride = -1) {
    size_t len = lengthOverride >= 0 ? static_cast<size_t>(lengthOverride) : payload.size() + 4;
    Put16(static_cast<uint16_t>(len));
    m_bytes.push_back(type);
    m_bytes.push_back(dataType);
    m_bytes.insert(m_bytes.end(), payload.begin(), payload.end());
    return *this;
  }
  GdsBuilder& Int16s(uint8_t type, std::initializer_list<int> values) {
    Bytes p;
    for (int v : values) Append16(p, static_cast<uint16_t>(v));
    return Record(type, kInt16, p);
  }
  GdsBuilder& Int32s(uint8_t type, std::initializer_list<int32_t> values) {
    Bytes p;
    for (int32_t v : values) Append32(p, static_cast<uint32_t>(v));
    return Record(type, kInt32, p);
  }
  GdsBuilder& Reals(uint8_t type, std::initializer_list<double> values) {
    Bytes p;
    for (double v : values) {
      unsigned char b[8];
      GDSRealBytes(v, b);
      p.insert(p.end(), b, b + 8);
    }
    return Record(type, kReal8, p);
  }
  GdsBuilder& String(uint8_t type, const std::string& s) {
    Bytes p(s.begin(), s.end());
    if (p.size() % 2) p.push_back(0);
    return Record(type, kAscii, p);
  }

  GdsBuilder& Header(int version = 600) { return Int16s(kGdsHeader, {version}); }
  GdsBuilder& BgnLib(const std::vector<int>& dates = std::vector<int>(12, 0)) { return Dates(kGdsBgnLib, dates); }
  GdsBuilder& LibName(const std::string& n) { return String(kGdsLibName, n); }
  GdsBuilder& Units(double user, double metres) { return Reals(kGdsUnits, {user, metres}); }
  GdsBuilder& EndLib() { return Record(kGdsEndLib, kNoData); }
  GdsBuilder& BgnStr(const std::vector<int>& dates = std::vector<int>(12, 0)) { return Dates(kGdsBgnStr, dates); }
  GdsBuilder& StrName(const std::string& n) { return String(kGdsStrName, n); }
  GdsBuilder& EndStr() { return Record(kGdsEndStr, kNoData); }
  GdsBuilder& Boundary() { return Record(kGdsBoundary, kNoData); }
  GdsBuilder& Path() { return Record(kGdsPath, kNoData); }
  GdsBuilder& SRef() { return Record(kGdsSRef, kNoData); }
  GdsBuilder& ARef() { return Record(kGdsARef, kNoData); }
  GdsBuilder& Text() { return Record(kGdsText, kNoData); }
  GdsBuilder& Layer(int l) { return Int16s(kGdsLayer, {l}); }
  GdsBuilder& DataType(int d) { return Int16s(kGdsDataType, {d}); }
  GdsBuilder& Width(int32_t w) { return Int32s(kGdsWidth, {w}); }
  GdsBuilder& XY(std::initializer_list<std::pair<int32_t, int32_t>> pts) {
    Bytes p;
    for (auto& pt : pts) {
      Append32(p, static_cast<uint32_t>(pt.first));
      Append32(p, static_cast<uint32_t>(pt.second));
    }
    return Record(kGdsXY, kInt32, p);
  }
  GdsBuilder& XY(const std::vector<std::pair<int32_t, int32_t>>& pts) {
    Bytes p;
    for (auto& pt : pts) {
      Append32(p, static_cast<uint32_t>(pt.first));
      Append32(p, static_cast<uint32_t>(pt.second));
    }
    return Record(kGdsXY, kInt32, p);
  }
  GdsBuilder& EndEl() { return Record(kGdsEndEl, kNoData); }
  GdsBuilder& SName(const std::string& n) { return String(kGdsSName, n); }
  GdsBuilder& ColRow(int cols, int rows) { return Int16s(kGdsColRow, {cols, rows}); }
  GdsBuilder& Node() { return Record(kGdsNode, kNoData); }
  GdsBuilder& TextType(int t) { return Int16s(kGdsTextType, {t}); }
  GdsBuilder& Presentation(int bits) { return Int16s(kGdsPresentation, {bits}); }
  GdsBuilder& StringRec(const std::string& s) { return String(kGdsString, s); }
  GdsBuilder& Strans(int bits) { return Int16s(kGdsStrans, {bits}); }
  GdsBuilder& Mag(double m) { return Reals(kGdsMag, {m}); }
  GdsBuilder& Angle(double a) { return Reals(kGdsAngle, {a}); }
  GdsBuilder& PathType(int t) { return Int16s(kGdsPathType, {t}); }
  GdsBuilder& NodeType(int t) { return Int16s(kGdsNodeType, {t}); }
  GdsBuilder& PropAttr(int a) { return Int16s(kGdsPropAttr, {a}); }
  GdsBuilder& PropValue(const std::string& v) { return String(kGdsPropValue, v); }
  GdsBuilder& Box() { return Record(kGdsBox, kNoData); }
  GdsBuilder& BoxType(int t) { return Int16s(kGdsBoxType, {t}); }
  GdsBuilder& BgnExtn(int32_t e) { return Int32s(kGdsBgnExtn, {e}); }
  GdsBuilder& EndExtn(int32_t e) { return Int32s(kGdsEndExtn, {e}); }

  // A rectangle boundary from (x1, y1) to (x2, y2), closed.
  GdsBuilder& Rect(int layer, int datatype, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return Boundary().Layer(layer).DataType(datatype).XY({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}).EndEl();
  }
  // A library prologue: HEADER, BGNLIB, LIBNAME, UNITS.
  GdsBuilder& Begin(const std::string& lib = "LIB", double user = 0.001, double metres = 1e-9) {
    return Header().BgnLib().LibName(lib).Units(user, metres);
  }

  // Bytes of another builder, as they stand.
  GdsBuilder& Append(const Bytes& bytes) {
    m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
    return *this;
  }

  const Bytes& Bytes_() const { return m_bytes; }
  Bytes Take() { return std::move(m_bytes); }
  size_t Size() const { return m_bytes.size(); }

 private:
  GdsBuilder& Dates(uint8_t type, const std::vector<int>& dates) {
    Bytes p;
    for (size_t i = 0; i < 12; ++i) Append16(p, static_cast<uint16_t>(i < dates.size() ? dates[i] : 0));
    return Record(type, kInt16, p);
  }
  void Put16(uint16_t v) { Append16(m_bytes, v); }
  static void Append16(Bytes& b, uint16_t v) {
    b.push_back(static_cast<unsigned char>(v >> 8));
    b.push_back(static_cast<unsigned char>(v));
  }
  static void Append32(Bytes& b, uint32_t v) {
    for (int s = 24; s >= 0; s -= 8) b.push_back(static_cast<unsigned char>(v >> s));
  }

  Bytes m_bytes;
};

// A library with one structure TOP holding whatever body adds.
template <class Body>
GdsBuilder::Bytes OneStructure(Body body) {
  GdsBuilder g;
  g.Begin().BgnStr().StrName("TOP");
  body(g);
  return g.EndStr().EndLib().Take();
}

// One record of a GDSII byte stream: where it starts, its length and type.
struct GdsRecordAt {
  size_t at, length;
  uint8_t type;
};

// The records of a GDSII byte stream, up to the first whose length cannot
// be one (under 4) or the end.
inline std::vector<GdsRecordAt> GdsRecords(const std::vector<unsigned char>& b) {
  std::vector<GdsRecordAt> out;
  for (size_t p = 0; p + 4 <= b.size();) {
    const size_t length = (size_t(b[p]) << 8) | b[p + 1];
    out.push_back({p, length, b[p + 2]});
    if (length < 4) break;
    p += length;
  }
  return out;
}

// A cell of large overlapping rectangles and labels on four layers, placed
// copies x copies times by an array of small pitch: every copy is large on
// the screen, so the whole layout takes a while to draw. shift widens the
// rectangles (another picture of the same kind).
inline std::vector<unsigned char> HeavyLayout(int copies, int shift = 0) {
  GdsBuilder g;
  g.Begin("HEAVY");
  g.BgnStr().StrName("CELL");
  for (int i = 0; i < 40; ++i) {
    const int32_t s = 40000 + 1500 * i + shift;
    g.Rect(1 + i % 4, 0, i * 300, i * 200, i * 300 + s, i * 200 + s * 2 / 3);
  }
  for (int i = 0; i < 6; ++i)
    g.Text().Layer(1 + i % 4).TextType(0).XY({{i * 9000, i * 7000}}).StringRec("net_" + std::to_string(i)).EndEl();
  g.EndStr();
  g.BgnStr().StrName("TOP");
  g.ARef().SName("CELL").ColRow(copies, copies).XY({{0, 0}, {copies * 700, 0}, {0, copies * 500}}).EndEl();
  g.EndStr();
  g.EndLib();
  return g.Take();
}

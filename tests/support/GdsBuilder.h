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

class GdsBuilder {
 public:
  using Bytes = std::vector<unsigned char>;
  enum RecordData : uint8_t { kNoData = 0, kBits = 1, kInt16 = 2, kInt32 = 3, kReal8 = 5, kAscii = 6 };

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

  GdsBuilder& Header(int version = 600) { return Int16s(0, {version}); }
  GdsBuilder& BgnLib(const std::vector<int>& dates = std::vector<int>(12, 0)) { return Dates(1, dates); }
  GdsBuilder& LibName(const std::string& n) { return String(2, n); }
  GdsBuilder& Units(double user, double metres) { return Reals(3, {user, metres}); }
  GdsBuilder& EndLib() { return Record(4, kNoData); }
  GdsBuilder& BgnStr(const std::vector<int>& dates = std::vector<int>(12, 0)) { return Dates(5, dates); }
  GdsBuilder& StrName(const std::string& n) { return String(6, n); }
  GdsBuilder& EndStr() { return Record(7, kNoData); }
  GdsBuilder& Boundary() { return Record(8, kNoData); }
  GdsBuilder& Path() { return Record(9, kNoData); }
  GdsBuilder& SRef() { return Record(10, kNoData); }
  GdsBuilder& ARef() { return Record(11, kNoData); }
  GdsBuilder& Text() { return Record(12, kNoData); }
  GdsBuilder& Layer(int l) { return Int16s(13, {l}); }
  GdsBuilder& DataType(int d) { return Int16s(14, {d}); }
  GdsBuilder& Width(int32_t w) { return Int32s(15, {w}); }
  GdsBuilder& XY(std::initializer_list<std::pair<int32_t, int32_t>> pts) {
    Bytes p;
    for (auto& pt : pts) {
      Append32(p, static_cast<uint32_t>(pt.first));
      Append32(p, static_cast<uint32_t>(pt.second));
    }
    return Record(16, kInt32, p);
  }
  GdsBuilder& XY(const std::vector<std::pair<int32_t, int32_t>>& pts) {
    Bytes p;
    for (auto& pt : pts) {
      Append32(p, static_cast<uint32_t>(pt.first));
      Append32(p, static_cast<uint32_t>(pt.second));
    }
    return Record(16, kInt32, p);
  }
  GdsBuilder& EndEl() { return Record(17, kNoData); }
  GdsBuilder& SName(const std::string& n) { return String(18, n); }
  GdsBuilder& ColRow(int cols, int rows) { return Int16s(19, {cols, rows}); }
  GdsBuilder& Node() { return Record(21, kNoData); }
  GdsBuilder& TextType(int t) { return Int16s(22, {t}); }
  GdsBuilder& Presentation(int bits) { return Int16s(23, {bits}); }
  GdsBuilder& StringRec(const std::string& s) { return String(25, s); }
  GdsBuilder& Strans(int bits) { return Int16s(26, {bits}); }
  GdsBuilder& Mag(double m) { return Reals(27, {m}); }
  GdsBuilder& Angle(double a) { return Reals(28, {a}); }
  GdsBuilder& PathType(int t) { return Int16s(33, {t}); }
  GdsBuilder& NodeType(int t) { return Int16s(42, {t}); }
  GdsBuilder& PropAttr(int a) { return Int16s(43, {a}); }
  GdsBuilder& PropValue(const std::string& v) { return String(44, v); }
  GdsBuilder& Box() { return Record(45, kNoData); }
  GdsBuilder& BoxType(int t) { return Int16s(46, {t}); }
  GdsBuilder& BgnExtn(int32_t e) { return Int32s(48, {e}); }
  GdsBuilder& EndExtn(int32_t e) { return Int32s(49, {e}); }

  // A rectangle boundary from (x1, y1) to (x2, y2), closed.
  GdsBuilder& Rect(int layer, int datatype, int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
    return Boundary().Layer(layer).DataType(datatype).XY({{x1, y1}, {x2, y1}, {x2, y2}, {x1, y2}, {x1, y1}}).EndEl();
  }
  // A library prologue: HEADER, BGNLIB, LIBNAME, UNITS.
  GdsBuilder& Begin(const std::string& lib = "LIB", double user = 0.001, double metres = 1e-9) {
    return Header().BgnLib().LibName(lib).Units(user, metres);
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

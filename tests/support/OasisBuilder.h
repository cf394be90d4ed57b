// Builds OASIS byte sequences for test fixtures: primitives (integers, reals,
// deltas, strings) and whole records. Every call appends and returns the
// builder, so fixtures read as one chain:
//   OasisBuilder b; b.Magic().Start(1000).CellName("TOP").End();
#pragma once
#include <zlib.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "support/GzipFile.h"

class OasisBuilder {
 public:
  using Bytes = std::vector<unsigned char>;

  // Record types.
  enum {
    PAD = 0, START = 1, END = 2, CELLNAME = 3, CELLNAME_R = 4, TEXTSTRING = 5, TEXTSTRING_R = 6, PROPNAME = 7,
    PROPNAME_R = 8, PROPSTRING = 9, PROPSTRING_R = 10, LAYERNAME = 11, LAYERNAME_T = 12, CELL_R = 13, CELL_N = 14,
    XYABSOLUTE = 15, XYRELATIVE = 16, PLACEMENT = 17, PLACEMENT_MA = 18, TEXT = 19, RECTANGLE = 20, POLYGON = 21,
    PATH = 22, TRAPEZOID = 23, TRAPEZOID_A = 24, TRAPEZOID_B = 25, CTRAPEZOID = 26, CIRCLE = 27, PROPERTY = 28,
    PROPERTY_REPEAT = 29, XNAME = 30, XNAME_R = 31, XELEMENT = 32, XGEOMETRY = 33, CBLOCK = 34
  };

  const Bytes& bytes() const { return m_bytes; }
  size_t size() const { return m_bytes.size(); }

  OasisBuilder& Byte(unsigned v) {
    m_bytes.push_back(static_cast<unsigned char>(v));
    return *this;
  }
  OasisBuilder& Raw(const Bytes& b) {
    m_bytes.insert(m_bytes.end(), b.begin(), b.end());
    return *this;
  }
  OasisBuilder& Raw(const std::string& s) {
    m_bytes.insert(m_bytes.end(), s.begin(), s.end());
    return *this;
  }

  // Unsigned integer in 7-bit groups, shortest form.
  OasisBuilder& U(uint64_t v) {
    do {
      unsigned char b = v & 0x7F;
      v >>= 7;
      if (v) b |= 0x80;
      m_bytes.push_back(b);
    } while (v);
    return *this;
  }
  // Signed integer: sign in bit 0, magnitude above it.
  OasisBuilder& S(int64_t v) {
    uint64_t m = v < 0 ? 0 - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
    return U((m << 1) | (v < 0 ? 1 : 0));
  }

  // Reals of each type.
  OasisBuilder& RealUInt(uint64_t v, bool negative = false) { return U(negative ? 1 : 0).U(v); }
  OasisBuilder& RealRecip(uint64_t v, bool negative = false) { return U(negative ? 3 : 2).U(v); }
  OasisBuilder& RealRatio(uint64_t n, uint64_t d, bool negative = false) { return U(negative ? 5 : 4).U(n).U(d); }
  OasisBuilder& RealFloat(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, 4);
    U(6);
    for (int i = 0; i < 4; ++i) Byte((bits >> (8 * i)) & 0xFF);
    return *this;
  }
  OasisBuilder& RealDouble(double d) {
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    U(7);
    for (int i = 0; i < 8; ++i) Byte(static_cast<unsigned>((bits >> (8 * i)) & 0xFF));
    return *this;
  }

  // Deltas.
  OasisBuilder& Delta1(int64_t v) { return S(v); }
  OasisBuilder& Delta2(uint64_t magnitude, unsigned dir) { return U((magnitude << 2) | (dir & 3)); }
  OasisBuilder& Delta3(uint64_t magnitude, unsigned dir) { return U((magnitude << 3) | (dir & 7)); }
  // g-delta, octangular form.
  OasisBuilder& GDeltaDir(uint64_t magnitude, unsigned dir) { return U((magnitude << 4) | ((dir & 7) << 1)); }
  // g-delta, two-integer form.
  OasisBuilder& GDeltaXY(int64_t dx, int64_t dy) {
    uint64_t mx = dx < 0 ? 0 - static_cast<uint64_t>(dx) : static_cast<uint64_t>(dx);
    uint64_t my = dy < 0 ? 0 - static_cast<uint64_t>(dy) : static_cast<uint64_t>(dy);
    U((mx << 2) | (dx < 0 ? 2 : 0) | 1);
    return U((my << 1) | (dy < 0 ? 1 : 0));
  }

  // Strings: a length, then the bytes.
  OasisBuilder& Str(const std::string& s) {
    U(s.size());
    return Raw(s);
  }

  // ---- records ----
  OasisBuilder& Magic() { return Raw(std::string("%SEMI-OASIS\r\n")); }
  // START with its unit as a whole-number real; offsets in START (flag 0, all
  // zero) or in END (flag 1).
  OasisBuilder& Start(uint64_t unit = 1000, bool offsetsAtEnd = false) {
    U(START).Str("1.0").RealUInt(unit);
    return StartOffsets(offsetsAtEnd);
  }
  OasisBuilder& StartOffsets(bool offsetsAtEnd) {
    U(offsetsAtEnd ? 1 : 0);
    if (!offsetsAtEnd) TableOffsets();
    return *this;
  }
  OasisBuilder& TableOffsets() {
    for (int i = 0; i < 12; ++i) U(0);
    return *this;
  }
  // END padded to 256 bytes as the standard asks, no validation.
  OasisBuilder& End(bool offsetsHere = false) {
    size_t at = m_bytes.size();
    U(END);
    if (offsetsHere) TableOffsets();
    size_t used = m_bytes.size() - at;
    // padding b-string, then validation scheme 0
    size_t pad = 256 - used - 1 - 2;
    U(pad);
    m_bytes.insert(m_bytes.end(), pad, 0);
    return U(0);
  }
  OasisBuilder& CellName(const std::string& name) { return U(CELLNAME).Str(name); }
  OasisBuilder& CellName(const std::string& name, uint64_t ref) { return U(CELLNAME_R).Str(name).U(ref); }
  OasisBuilder& TextString(const std::string& s) { return U(TEXTSTRING).Str(s); }
  OasisBuilder& TextString(const std::string& s, uint64_t ref) { return U(TEXTSTRING_R).Str(s).U(ref); }
  OasisBuilder& Cell(uint64_t ref) { return U(CELL_R).U(ref); }
  OasisBuilder& Cell(const std::string& name) { return U(CELL_N).Str(name); }
  // RECTANGLE with layer, datatype, width, height, x and y all given.
  OasisBuilder& Rect(unsigned layer, unsigned datatype, uint64_t w, uint64_t h, int64_t x, int64_t y) {
    return U(RECTANGLE).Byte(0x7B).U(layer).U(datatype).U(w).U(h).S(x).S(y);
  }
  // CBLOCK of the given record bytes, compressed as raw DEFLATE.
  OasisBuilder& CBlock(const Bytes& inner) {
    Bytes packed = Deflate(inner);
    return U(CBLOCK).U(0).U(inner.size()).U(packed.size()).Raw(packed);
  }

  static Bytes Deflate(const Bytes& in) { return DeflateBytes(in, -MAX_WBITS, Z_BEST_COMPRESSION); }

 private:
  Bytes m_bytes;
};

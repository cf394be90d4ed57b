/*
 * Checks conversion between 8-byte GDSII reals and doubles in both directions. Read and Write wrap
 * the pointer-based calls so that each table case compares a whole array or a double by exact
 * equality. The in-place variants GDSRealToDouble and DoubleToGDSReal rewrite one 8-byte buffer,
 * and round trips tie the two directions together.
 */
#include "formats/GDSReal.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

using Bytes = std::array<unsigned char, 8>;

// Takes the array by value, so the conversion works on a copy and the const case table is never
// handed a writable pointer.
double Read(Bytes b) { return GDSRealValue(b.data()); }
// b starts uninitialized, so whole-array comparisons of the result depend on GDSRealBytes filling
// all 8 bytes.
Bytes Write(double v) {
  Bytes b;
  GDSRealBytes(v, b.data());
  return b;
}

struct ReadCase {
  Bytes bytes;
  double value;
};

TEST(GDSReal, ReadsTable) {
  const ReadCase cases[] = {
      {{0x41, 0x10, 0, 0, 0, 0, 0, 0}, 1.0},
      {{0xC1, 0x10, 0, 0, 0, 0, 0, 0}, -1.0},
      {{0x40, 0, 0, 0, 0, 0, 0, 0x01}, std::ldexp(1.0, -56)},
      {{0x80, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {{0, 0, 0, 0, 0, 0, 0, 0}, 0.0},
      {{0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF}, 0.0009999999999999998},
      {{0xC1, 0x28, 0, 0, 0, 0, 0, 0}, -2.5},
      // largest magnitude: 0x7F exponent, all-ones mantissa (truncated to 53 bits)
      {{0x7F, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}, std::ldexp(std::ldexp(1.0, 53) - 1, 252 - 53)},
      // smallest magnitude: exponent 0, mantissa 1
      {{0x00, 0, 0, 0, 0, 0, 0, 0x01}, std::ldexp(1.0, -56 - 256)},
  };
  for (const auto& c : cases) {
    double v = Read(c.bytes);
    EXPECT_EQ(v, c.value) << std::hexfloat << c.value;
    // Both zero encodings, including the one with only the top byte set, must read back as +0.0;
    // EXPECT_EQ alone cannot see this because -0.0 == 0.0.
    EXPECT_FALSE(std::signbit(v) && v == 0.0);
  }
  // In place.
  Bytes b = {0x41, 0x10, 0, 0, 0, 0, 0, 0};
  // The buffer is overwritten with the double's own bytes, so memcpy reads it back as a double
  // without aliasing through a cast.
  GDSRealToDouble(b.data());
  double d;
  std::memcpy(&d, b.data(), 8);
  EXPECT_EQ(d, 1.0);
}

struct WriteCase {
  double value;
  Bytes bytes;
};

TEST(GDSReal, WritesTable) {
  const WriteCase cases[] = {
      {0.001, {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF}},
      {1e-9, {0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x51}},
      {0.0009999999999999998, {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEC}},
      {1.0, {0x41, 0x10, 0, 0, 0, 0, 0, 0}},
      {-2.5, {0xC1, 0x28, 0, 0, 0, 0, 0, 0}},
      {0.0, {0, 0, 0, 0, 0, 0, 0, 0}},
      {-0.0, {0x80, 0, 0, 0, 0, 0, 0, 0}},
      {1e80, {0x80, 0, 0, 0, 0, 0, 0, 0}},
      {1e-80, {0x80, 0, 0, 0, 0, 0, 0, 0}},
      {std::numeric_limits<double>::denorm_min(), {0, 0, 0, 0, 0, 0, 0, 0}},
      {-std::numeric_limits<double>::denorm_min(), {0x80, 0, 0, 0, 0, 0, 0, 0}},
      {std::ldexp(1.0, -260), {0x00, 0x10, 0, 0, 0, 0, 0, 0}},
  };
  // The table shows that writing is not the inverse of reading for every pattern: bytes ending
  // 0xEF read as 0.0009999999999999998, yet that value writes back ending 0xEC. It also shows that
  // 1e80 and 1e-80 give the same bytes as -0.0.
  for (const auto& c : cases) EXPECT_EQ(Write(c.value), c.bytes) << c.value;
  // In place.
  Bytes b;
  double one = 1.0;
  std::memcpy(b.data(), &one, 8);
  DoubleToGDSReal(b.data());
  EXPECT_EQ(b, (Bytes{0x41, 0x10, 0, 0, 0, 0, 0, 0}));
}

TEST(GDSReal, RoundTripIsExactForRepresentableValues) {
  const double values[] = {1.0, -1.0, 1e-3 * 1.5, 2.5e-7, 123456.789, -9.87654321e20, std::ldexp(1.0, 200),
                           std::ldexp(1.0, -250), 3.14159265358979};
  // Each value must survive Write then Read unchanged; the list spans both signs and magnitudes
  // from 2^-250 to 2^200.
  for (double v : values) EXPECT_EQ(Read(Write(v)), v) << v;
}

}  // namespace

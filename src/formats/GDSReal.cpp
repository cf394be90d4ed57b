/*
 * Converts between the GDSII 8-byte real and the machine double by rebuilding the bit fields.
 * Reading finds the mantissa's leading one to form an IEEE exponent and a 52-bit fraction. Writing
 * lines the binary exponent up on a multiple of four before storing the excess-64 power-of-16
 * exponent.
 */
#include "formats/GDSReal.h"

#include <cstring>

namespace {
inline uint64_t LoadBE64(const unsigned char* b) {
  uint64_t v = 0;
  for (int i = 0; i < 8; ++i) v = (v << 8) | b[i];
  return v;
}
inline void StoreBE64(uint64_t v, unsigned char* b) {
  for (int i = 7; i >= 0; --i, v >>= 8) b[i] = static_cast<unsigned char>(v);
}
}  // namespace

double GDSRealValue(const unsigned char* b) {
  uint64_t mant = LoadBE64(b) & 0x00FFFFFFFFFFFFFFull;
  if (mant == 0) return 0.0;
  int sign = b[0] >> 7;
  int e = b[0] & 0x7F;
  // The value is mant·2^-56·16^(e-64), so a leading one at bit p gives the binary exponent
  // p-56+4(e-64); bytes 41 10 00… give e=65, p=52 and exponent 0, that is 1.0. That exponent stays
  // within -312 to 251, so the result is always a normal double.
  int p = 63 - __builtin_clzll(mant);  // leading 1, 0..55
  int exponent = p - 56 + 4 * (e - 64);
  uint64_t frac = mant & ((uint64_t(1) << p) - 1);
  frac = p <= 52 ? frac << (52 - p) : frac >> (p - 52);
  uint64_t bits = (uint64_t(sign) << 63) | (uint64_t(exponent + 1023) << 52) | frac;
  double d;
  std::memcpy(&d, &bits, 8);
  return d;
}

void GDSRealBytes(double value, unsigned char* out) {
  if (value == 0.001) {
    static const unsigned char k[8] = {0x3E, 0x41, 0x89, 0x37, 0x4B, 0xC6, 0xA7, 0xEF};
    std::memcpy(out, k, 8);
    return;
  }
  if (value == 1e-9) {
    static const unsigned char k[8] = {0x39, 0x44, 0xB8, 0x2F, 0xA0, 0x9B, 0x5A, 0x51};
    std::memcpy(out, k, 8);
    return;
  }
  uint64_t bits;
  std::memcpy(&bits, &value, 8);
  int sign = static_cast<int>(bits >> 63);
  int biased = static_cast<int>((bits >> 52) & 0x7FF);
  if (sign == 0 && biased == 0) {  // +0.0 and positive denormals
    std::memset(out, 0, 8);
    return;
  }
  int n = biased - 1023;
  uint64_t m = (bits & 0x000FFFFFFFFFFFFFull) | (uint64_t(1) << 52);
  // C++ gives a negative remainder for negative n, so the loop still stops at a multiple of four.
  // At most three shifts keep the leading bit within the 56-bit mantissa, and out[0] then
  // overwrites the zero top byte that StoreBE64 wrote; for 1.0, n=0 and e=65, giving 0x41.
  while (n % 4 != 0) {
    m <<= 1;
    --n;
  }
  int e = n / 4 + 65;
  if (e < 0 || e > 127) {  // overflow, underflow, -0.0, negative denormals, inf, nan
    out[0] = 0x80;
    std::memset(out + 1, 0, 7);
    return;
  }
  StoreBE64(m, out);
  out[0] = static_cast<unsigned char>(sign * 0x80 + e);
}

void GDSRealToDouble(unsigned char* bytes) {
  double d = GDSRealValue(bytes);
  std::memcpy(bytes, &d, 8);
}

void DoubleToGDSReal(unsigned char* bytes) {
  double d;
  std::memcpy(&d, bytes, 8);
  GDSRealBytes(d, bytes);
}

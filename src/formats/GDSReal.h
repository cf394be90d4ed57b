// Conversion between the GDSII 8-byte real (sign, excess-64 power-of-16
// exponent, 56-bit mantissa, big-endian) and the machine double. Both work in
// place on 8 bytes and keep no shared state, so any thread may call them.
#pragma once
#include <cstdint>

// Replaces 8 GDSII-real bytes by the bytes of the double of the same value
// (truncated toward zero where the mantissa has more than 53 bits).
void GDSRealToDouble(unsigned char* bytes);
// Replaces the 8 bytes of a machine double by the GDSII real.
void DoubleToGDSReal(unsigned char* bytes);

// Value forms of the same conversions.
double GDSRealValue(const unsigned char* gdsBytes);
void GDSRealBytes(double value, unsigned char* gdsBytes);

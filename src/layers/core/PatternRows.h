// The 22 fixed 16 x 16 fill patterns as bit rows: row 0 is the top, the most
// significant bit the leftmost pixel, a set bit a black pixel. The wx tables
// and our own renderer are both built from these rows.
#pragma once
#include <cstdint>

constexpr int kPatternCount = 22;
constexpr int kPatternSize = 16;

extern const uint16_t kPatternRows[kPatternCount][kPatternSize];

// Whether pixel (x, y) of the pattern is set; x and y repeat every 16 pixels.
inline bool PatternBit(int pattern, int x, int y) {
  return (kPatternRows[pattern][y & 15] >> (15 - (x & 15))) & 1;
}

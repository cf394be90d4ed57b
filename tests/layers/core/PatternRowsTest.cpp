#include "layers/core/PatternRows.h"

#include <gtest/gtest.h>

namespace {

// Clear (white) pixels of a pattern row as a string, for readable expectations.
std::string Row(int pattern, int y) {
  std::string s;
  for (int x = 0; x < 16; ++x) s += PatternBit(pattern, x, y) ? '#' : '.';
  return s;
}

TEST(PatternRows, HorizontalAndVerticalLinesHaveAPeriodOfEight) {
  // 20: horizontal white lines on rows 0 and 8.
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 16; ++x) EXPECT_EQ(PatternBit(20, x, y), y % 8 != 0) << x << "," << y;
  }
  // 21: vertical white lines on columns 0 and 8.
  for (int y = 0; y < 16; ++y) EXPECT_EQ(Row(21, y), ".#######.#######");
}

TEST(PatternRows, DiagonalsRunTheWayTheirNamesSay) {
  // 16 falls to the right: the clear pixel moves right as y grows.
  // 18 rises to the right: it moves left as y grows.
  for (int y = 0; y < 16; ++y) {
    EXPECT_FALSE(PatternBit(16, y % 8, y)) << y;
    EXPECT_FALSE(PatternBit(18, 7 - y % 8, y)) << y;
  }
  EXPECT_EQ(Row(16, 0), ".#######.#######");
  EXPECT_EQ(Row(18, 0), "#######.#######.");
}

TEST(PatternRows, GridAndFirstPatternRows) {
  EXPECT_EQ(Row(19, 1), ".#.......#......");  // 0x4040
  EXPECT_EQ(Row(19, 0), "#.#######.######");  // 0xbfbf
  EXPECT_EQ(Row(0, 2), "####..###..#####");   // 0xf39f
  EXPECT_EQ(kPatternRows[5][15], 0xfffe);
  EXPECT_EQ(kPatternRows[14][0], 0xfffd);
}

}  // namespace

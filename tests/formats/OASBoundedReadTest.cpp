// Hostile OASIS files read quickly and within bounded memory: repeated texts
// and paths folded like boundaries, the memory budget of a read, CBLOCK
// inflation, and point-list and repetition sizes checked before their data
// are read.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <set>

#include "OASTestSupport.h"
#include "layoutdb/LayoutCounts.h"

namespace {

using B = OasisBuilder;

B InCell(const B& body) { return B().Magic().Start().Cell("A").Raw(body.bytes()).End(); }

OasRead ReadWithBudget(const B& body, uint64_t budget) {
  return ReadOasisBytes(InCell(body).bytes(), FileType::kFileOASIS, nullptr, false,
                        [budget](COASReader& r) { r.SetMemoryBudget(budget); });
}

// A text "t" on 4/5 and a path on 6/0, both repeated by rep.
B TextAndPath(const B& rep) {
  return B()
      .U(B::TEXT).Byte(0x5F).Str("t").U(4).U(5).S(10).S(20).Raw(rep.bytes())
      .U(B::PATH).Byte(0x7F).U(6).U(0).U(1).U(2).U(1).Delta2(9, 0).S(0).S(0).U(0);
}

TEST(OASBoundedRead, RepeatedTextsAndPathsAreFoldedIntoOneElement) {
  // 3 x 2 positions, two of them coinciding (a zero row step): every copy is
  // kept, coinciding ones too.
  OasRead r = ReadOasis(InCell(TextAndPath(B().U(1).U(1).U(0).U(7).U(0))));
  ASSERT_TRUE(r.ok) << r.error;
  const CGDSStructure* a = r.Cell("A");
  EXPECT_EQ(a->GetNumElements(), 2);  // one text, one path
  ASSERT_NE(a->repRecords, nullptr);
  ASSERT_EQ(a->repRecords->size(), 2u);
  std::multiset<std::pair<int, int>> texts, paths;
  for (const ShapeView& v : Shapes(a)) {
    if (v.kind == kElemText) {
      EXPECT_EQ(v.text, "t");
      texts.insert(v.pts[0]);
    }
    if (v.kind == kElemPath) paths.insert(v.pts[0]);
  }
  std::multiset<std::pair<int, int>> expected = {{10, 20}, {10, 20}, {17, 20}, {17, 20}, {24, 20}, {24, 20}};
  EXPECT_EQ(texts, expected);
  EXPECT_EQ(paths.size(), 6u);
  LayoutCounts c;
  CountLibrary(*r.Lib(), &c);
  EXPECT_EQ(c.texts, 6u);
  EXPECT_EQ(c.paths, 6u);

  // A text string named by a number read only at the end reaches every copy.
  OasRead later = ReadOasis(B().Magic().Start().Cell("A")
                                .U(B::TEXT).Byte(0x7F).U(3).U(1).U(2).S(0).S(0).U(2).U(2).U(5)
                                .TextString("late", 3).End());
  ASSERT_TRUE(later.ok) << later.error;
  for (const ShapeView& v : Shapes(later.Cell("A"))) EXPECT_EQ(v.text, "late");
  EXPECT_EQ(Shapes(later.Cell("A")).size(), 4u);
}

TEST(OASBoundedRead, CopiesBeyondAFoldedOffsetAreElementsOfTheirOwn) {
  // A text at the far left repeated to the far right: the copy lies more
  // than 2^31 units away, so it is an element of its own at the right place.
  const int64_t left = -2000000000, step = 4000000000;
  OasRead r = ReadOasis(InCell(B().U(B::TEXT).Byte(0x5F).Str("t").U(1).U(0).S(left).S(0).U(2).U(0).U(step)));
  ASSERT_TRUE(r.ok) << r.error;
  std::vector<ShapeView> s = Shapes(r.Cell("A"));
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].pts[0].first, left);
  EXPECT_EQ(s[1].pts[0].first, left + step);
  // Beyond the 32-bit range a copy is an error, as an element would be.
  EXPECT_EQ(ReadOasis(InCell(B().U(B::TEXT).Byte(0x5F).Str("t").U(1).U(0).S(0).S(0).U(2).U(0).U(step))).error,
            "coordinate 4000000000 out of range");
}

TEST(OASBoundedRead, AReadStopsAtItsMemoryBudget) {
  const char* stopped = "reading stopped: the file expands to more elements than memory allows";
  struct Case {
    const char* what;
    B body;
  } cases[] = {
      // Eight records of 2^23 rectangles each.
      {"rectangles", [] {
         B b;
         for (int i = 0; i < 8; ++i) b.U(B::RECTANGLE).Byte(0x7F).U(1).U(0).U(1).U(1).S(0).S(0).U(1).U(2046).U(4094).U(1).U(1);
         return b;
       }()},
      {"texts", TextAndPath(B().U(1).U(2046).U(4094).U(1).U(1))},
      {"placements", [] {
         B b;
         b.U(B::PLACEMENT).Byte(0xB8).Str("S").S(0).S(0).U(10).U(100000);
         for (int i = 0; i < 100001; ++i) b.GDeltaDir(1, 0);
         return b;
       }()},
      {"one point list", B().U(B::POLYGON).Byte(0x3B).U(1).U(0).U(2).U(1000000)},
  };
  for (const Case& c : cases) {
    OasRead r = ReadWithBudget(c.body, uint64_t(4) << 20);
    EXPECT_EQ(r.error.rfind(stopped, 0), 0u) << c.what << ": " << r.error;
  }
  // The same budget holds a modest repetition.
  OasRead small = ReadWithBudget(TextAndPath(B().U(1).U(98).U(98).U(1).U(1)), uint64_t(4) << 20);
  EXPECT_TRUE(small.ok) << small.error;
  EXPECT_GT(COASReader::DefaultMemoryBudget(), uint64_t(63) << 20);
}

// Copies of a regular repetition are stored at memory speed: eight records of
// 1024 x 1024 rectangles (8.4 million copies, 64 MiB of offsets) read within
// seconds even in a checked build, every copy kept.
TEST(OASBoundedRead, LargeRegularRepetitionsReadQuickly) {
  B body;
  for (int i = 0; i < 8; ++i)
    body.U(B::RECTANGLE).Byte(0x7F).U(1 + i).U(0).U(1).U(1).S(0).S(i * 10).U(1).U(1022).U(1022).U(2).U(3);
  const auto start = std::chrono::steady_clock::now();
  OasRead r = ReadWithBudget(body, uint64_t(512) << 20);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_TRUE(r.ok) << r.error;
  EXPECT_LT(seconds, 10.0);
  LayoutCounts c;
  CountLibrary(*r.Lib(), &c);
  EXPECT_EQ(c.shapes, uint64_t(8) << 20);
  // Column by column: the last copy of a record is its far corner.
  const CGDSStructure* a = r.Cell("A");
  ASSERT_NE(a->repRecords, nullptr);
  ASSERT_EQ(a->repRecords->size(), 8u);
  const RepElemRecord* first = (*a->repRecords)[0];
  ASSERT_EQ(first->offsets.size(), (size_t(1) << 20) - 1);
  EXPECT_EQ(first->offsets[0].dx, 0);
  EXPECT_EQ(first->offsets[0].dy, 3);
  EXPECT_EQ(first->offsets[1023].dx, 2);
  EXPECT_EQ(first->offsets[1023].dy, 0);
  EXPECT_EQ(first->offsets.back().dx, 2046);
  EXPECT_EQ(first->offsets.back().dy, 3069);
}

TEST(OASBoundedRead, SizesAreCheckedBeforeTheirDataAreRead) {
  struct Case {
    const char* what;
    B body;
    const char* message;
  } cases[] = {
      // Neither the points nor the positions follow: a check after reading
      // would report the end of the input instead.
      {"point list", B().U(B::POLYGON).Byte(0x3B).U(1).U(0).U(2).U(uint64_t(1) << 28),
       "point list of 268435456 points is too long"},
      {"listed repetition", B().Rect(1, 0, 1, 1, 0, 0).U(B::RECTANGLE).Byte(0x04).U(10).U(uint64_t(1) << 27),
       "repetition of type 10: 134217730 positions is too many"},
      {"inside a CBLOCK", B().CBlock(B().U(B::TEXT).Byte(0x5F).Str("t").U(1).U(0).S(0).S(0).U(4).U(uint64_t(1) << 27).bytes()),
       "repetition of type 4: 134217730 positions is too many"},
  };
  for (const Case& c : cases) EXPECT_EQ(ReadOasis(InCell(c.body)).error, c.message) << c.what;
}

TEST(OASBoundedRead, CBlockInflationIsBounded) {
  // Two MiB of padding deflate to a few kilobytes: far beyond any real block.
  B::Bytes padding(size_t(2) << 20, 0);
  B::Bytes packed = B::Deflate(padding);
  OasRead r = ReadOasis(InCell(B().CBlock(padding)));
  EXPECT_EQ(r.error, "CBLOCK of " + std::to_string(packed.size()) +
                         " compressed bytes announces 2097152 bytes: more than 256 times as many");
  // A small block may compress well.
  OasRead ok = ReadOasis(InCell(B().CBlock(B::Bytes(4000, 0))));
  EXPECT_TRUE(ok.ok) << ok.error;
}

}  // namespace

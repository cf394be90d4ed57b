/*
 * Tests ParseOASRepetition, which reads a repetition from a COASMemStream into a COASModalValue
 * and returns the repetition now in force. That repetition's Count and At give each position's
 * offset. The first test decodes a sample of every type from 1 to 11 and checks both the offsets
 * and that exactly the encoding's bytes are consumed. The second test covers type 0 reusing the
 * previous repetition, the messages for unknown types, too many positions and out-of-range values,
 * and the limit passed as a third argument. A failed parse is expected to leave the modal value
 * unset.
 */
#include "formats/OASRepetition.h"

#include <gtest/gtest.h>

#include "formats/OASStream.h"
#include "support/OasisBuilder.h"

namespace {

// Expands a repetition into its offsets in index order, so a whole decoded repetition compares as
// one vector.
std::vector<std::pair<int64_t, int64_t>> Offsets(const COASRepetition& r) {
  std::vector<std::pair<int64_t, int64_t>> out;
  for (uint64_t k = 0; k < r.Count(); ++k) out.emplace_back(r.At(k).dx, r.At(k).dy);
  return out;
}

// Counts in the encoding are two less than the positions they give: in type 1, counts 1 and 0 with
// spaces 10 and 20 give three columns by two rows. Type 4 adds up its listed spaces, 10 and then
// 10+20=30. Type 5 first multiplies them by its grid of 3, giving 30 and 90. Type 11's grid of 5
// times a westward magnitude of 2 gives (-10, 0).
TEST(OASRepetition, EveryTypeGivesItsPositions) {
  using P = std::vector<std::pair<int64_t, int64_t>>;
  struct Case {
    OasisBuilder bytes;
    P expected;
  } cases[] = {
      // 1: column by column
      {OasisBuilder().U(1).U(1).U(0).U(10).U(20), {{0, 0}, {0, 20}, {10, 0}, {10, 20}, {20, 0}, {20, 20}}},
      {OasisBuilder().U(2).U(1).U(7), {{0, 0}, {7, 0}, {14, 0}}},
      {OasisBuilder().U(3).U(0).U(5), {{0, 0}, {0, 5}}},
      {OasisBuilder().U(4).U(1).U(10).U(20), {{0, 0}, {10, 0}, {30, 0}}},
      {OasisBuilder().U(5).U(1).U(3).U(10).U(20), {{0, 0}, {30, 0}, {90, 0}}},
      {OasisBuilder().U(6).U(0).U(4), {{0, 0}, {0, 4}}},
      {OasisBuilder().U(7).U(0).U(2).U(4), {{0, 0}, {0, 8}}},
      {OasisBuilder().U(8).U(0).U(1).GDeltaXY(10, 0).GDeltaDir(30, 1), {{0, 0}, {0, 30}, {0, 60}, {10, 0}, {10, 30}, {10, 60}}},
      {OasisBuilder().U(9).U(0).GDeltaXY(-3, 4), {{0, 0}, {-3, 4}}},
      {OasisBuilder().U(10).U(1).GDeltaXY(1, 2).GDeltaXY(-3, -4), {{0, 0}, {1, 2}, {-2, -2}}},
      {OasisBuilder().U(11).U(0).U(5).GDeltaDir(2, 2), {{0, 0}, {-10, 0}}},
      // A grid of 0 multiplies every space and displacement to nothing, however
      // large; the values are read all the same.
      {OasisBuilder().U(5).U(1).U(0).U(10).U(uint64_t(1) << 40), {{0, 0}, {0, 0}, {0, 0}}},
      {OasisBuilder().U(7).U(0).U(0).U(4), {{0, 0}, {0, 0}}},
      {OasisBuilder().U(11).U(1).U(0).GDeltaXY(int64_t(1) << 40, 4).GDeltaDir(7, 1), {{0, 0}, {0, 0}, {0, 0}}},
      // A g-delta of (3, 0) written in ten bytes (zero groups padded on).
      {OasisBuilder().U(10).U(0).Byte(0xB0).Raw(std::string(8, '\x80')).Byte(0), {{0, 0}, {3, 0}}},
  };
  COASModalValue<COASRepetition> r;  // one for all: each replaces the one before, as a record's does
  for (auto& c : cases)
    for (size_t more : {size_t(0), size_t(256)}) {
      // At the end of the input, or with more of it (records) after it.
      std::vector<unsigned char> bytes = c.bytes.bytes();
      // The zero bytes appended after the encoding must not be read, so the position check below
      // holds for both lengths.
      bytes.resize(bytes.size() + more, 0);
      COASMemStream in(bytes);
      const COASRepetition& got = ParseOASRepetition(in, r);
      EXPECT_EQ(Offsets(got), c.expected) << "type " << got.type << " +" << more;
      // Compared with the unpadded size, so a parser that stopped short or read into the padding
      // fails on either pass.
      EXPECT_EQ(in.Position(), c.bytes.bytes().size()) << "type " << got.type << " +" << more;
    }
}

TEST(OASRepetition, ReuseAndErrors) {
  COASModalValue<COASRepetition> r;
  {
    COASMemStream in(OasisBuilder().U(0).bytes());
    try {
      ParseOASRepetition(in, r);
      FAIL();
    } catch (const COASError& e) {
      // Type 0 with nothing set before is refused with the same wording as an unknown type.
      EXPECT_EQ(e.GetMessage(), "rpt type 0 is not implemented");
    }
  }
  {
    // A type 2 repetition (count 0, so two positions, space 9) followed by a lone type 0 byte that
    // the second parse reads.
    COASMemStream in(OasisBuilder().U(2).U(0).U(9).U(0).bytes());
    ParseOASRepetition(in, r);
    const COASRepetition& again = ParseOASRepetition(in, r);  // type 0 keeps the last one
    // The returned reference is the repetition stored in the modal value itself.
    EXPECT_EQ(&again, r.IfSet());
    EXPECT_EQ(again.type, 2);
    EXPECT_EQ(Offsets(again), (std::vector<std::pair<int64_t, int64_t>>{{0, 0}, {9, 0}}));
  }
  struct Bad {
    OasisBuilder bytes;
    const char* message;
  } bad[] = {
      {OasisBuilder().U(12), "rpt type 12 is not implemented"},
      {OasisBuilder().U(2).U(uint64_t(1) << 40).U(1), "repetition of type 2: 1099511627778 positions is too many"},
      {OasisBuilder().U(2).U(1).U(uint64_t(1) << 40), "repetition of type 2: a space or displacement out of range"},
      {OasisBuilder().U(5).U(0).U(uint64_t(1) << 20).U(uint64_t(1) << 20),
       "repetition of type 5: a space or displacement out of range"},
      {OasisBuilder().U(10).U(0).GDeltaXY(int64_t(1) << 40, 0), "repetition of type 10: a space or displacement out of range"},
      {OasisBuilder().U(10).U(1).GDeltaDir(uint64_t(1) << 33, 0).GDeltaDir(1, 0),
       "repetition of type 10: a space or displacement out of range"},
      {OasisBuilder().U(11).U(0).U(1024).GDeltaXY(0, int64_t(1) << 24),
       "repetition of type 11: a space or displacement out of range"},
  };
  for (auto& b : bad)
    for (size_t more : {size_t(0), size_t(256)}) {
      std::vector<unsigned char> bytes = b.bytes.bytes();
      bytes.resize(bytes.size() + more, 0);
      COASMemStream in(bytes);
      try {
        // r still holds the type 2 repetition from above when the first bad case runs, so the
        // check below shows that a failure clears it rather than keeping the old one.
        ParseOASRepetition(in, r);
        ADD_FAILURE() << b.message;
      } catch (const COASError& e) {
        EXPECT_EQ(e.GetMessage(), b.message) << "+" << more;
        EXPECT_FALSE(r.IsSet());  // left undefined
      }
    }
  // A listed count beyond the limit is refused before any position is read;
  // one within it does not allocate ahead of its data: the input simply ends.
  struct Listed {
    uint64_t count;
    uint64_t limit;
    const char* message;
  } listed[] = {
      {100000000, COASRepetition::kMaxExpanded, "repetition of type 4: 100000002 positions is too many"},
      {1000, 100, "repetition of type 4: 1002 positions are more than memory allows"},
      {1000000, COASRepetition::kMaxExpanded, "Unexpected end of file"},
  };
  for (const Listed& c : listed) {
    // Type 4 with the case's count and then only two spaces; the message counts c.count + 2
    // positions, so 1000 is reported as 1002.
    COASMemStream in(OasisBuilder().U(4).U(c.count).U(1).U(2).bytes());
    try {
      // The third argument replaces the default limit: 1002 positions against 100 gets the memory
      // message, not the kMaxExpanded one.
      ParseOASRepetition(in, r, c.limit);
      ADD_FAILURE() << c.message;
    } catch (const COASError& e) {
      EXPECT_EQ(e.GetMessage(), c.message);
    }
  }
}

}  // namespace

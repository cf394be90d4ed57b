// The ring of a gzip file's inflated data: the main reader gets every byte
// once, in order, whatever the slices; readers ahead of it get what the ring
// holds or can take and are told when it cannot; a damaged member ends the
// data where a one-thread read meets the damage. Slices of a few bytes make
// the ring cycle many times over a small file.
#include "formats/GzipRing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/GzipFile.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

Bytes Sample(size_t n) {
  Bytes b(n);
  unsigned seed = 7;
  for (auto& c : b) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<unsigned char>((seed >> 16) % 11);  // compresses, but not to nothing
  }
  return b;
}

// What the main reader gets, in reads of `piece` bytes.
Bytes ReadAll(CGzipRing& ring, size_t piece, bool* failed) {
  Bytes out;
  *failed = false;
  for (;;) {
    Bytes buf(piece);
    const size_t got = ring.ReadMain(out.size(), buf.data(), piece, failed);
    if (got == 0) break;
    out.insert(out.end(), buf.begin(), buf.begin() + static_cast<std::ptrdiff_t>(got));
  }
  return out;
}

// What a one-thread read gets before the end or the damage.
Bytes ReadOneThread(const std::string& path, bool* failed) {
  CGZipGDS src;
  EXPECT_TRUE(src.Open(path.c_str(), zlib::CZipper::ModeRead));
  Bytes out;
  unsigned char b[4096];
  for (size_t got; (got = src.Read(b, sizeof b)) > 0;) out.insert(out.end(), b, b + got);
  *failed = src.Failed();
  return out;
}

TEST(GzipRing, MainReaderGetsEveryByteOnce) {
  const Bytes data = Sample(5000);
  Bytes twoMembers = GzipBytes(Bytes(data.begin(), data.begin() + 1234));
  const Bytes second = GzipBytes(Bytes(data.begin() + 1234, data.end()));
  twoMembers.insert(twoMembers.end(), second.begin(), second.end());
  TempDir dir;
  for (const auto& [what, gz] : {std::make_pair("one member", GzipBytes(data)), std::make_pair("two members", twoMembers)}) {
    SCOPED_TRACE(what);
    const std::string path = dir.Write("f.gz", gz);
    for (size_t slice : {size_t(1), size_t(97), size_t(1) << 20}) {
      for (size_t piece : {size_t(1), size_t(300)}) {
        SCOPED_TRACE("slice " + std::to_string(slice) + " piece " + std::to_string(piece));
        CGzipRing ring(slice, 3);
        ASSERT_TRUE(ring.Open(path.c_str()));
        bool failed = true;
        EXPECT_EQ(ReadAll(ring, piece, &failed), data);
        EXPECT_FALSE(failed);
        EXPECT_EQ(ring.ConsumedAt(data.size()), gz.size());
      }
    }
  }
  CGzipRing plain;
  EXPECT_FALSE(plain.Open(dir.Write("plain", data).c_str()));  // not gzip
  EXPECT_FALSE(plain.Open(dir.Path("none").c_str()));
}

TEST(GzipRing, ReadersAheadGetWhatTheRingCanHold) {
  const Bytes data = Sample(2000);
  TempDir dir;
  const std::string path = dir.Write("f.gz", GzipBytes(data));
  CGzipRing ring(100, 4);  // holds 400 bytes
  ASSERT_TRUE(ring.Open(path.c_str()));
  unsigned char b[50];
  // Within what the ring can hold: the reader waits for the data.
  ASSERT_EQ(ring.ReadAhead(350, b, 50), 50u);
  EXPECT_EQ(Bytes(b, b + 50), Bytes(data.begin() + 350, data.begin() + 400));
  // Beyond it, while the main reader holds the first slice: none.
  EXPECT_EQ(ring.ReadAhead(400, b, 50), 0u);
  // The main reader moves on: the ring takes the next slices, and what it
  // passed is gone for readers ahead.
  bool failed = false;
  ASSERT_EQ(ring.ReadMain(250, b, 50, &failed), 50u);
  ASSERT_EQ(ring.ReadAhead(550, b, 50), 50u);
  EXPECT_EQ(Bytes(b, b + 50), Bytes(data.begin() + 550, data.begin() + 600));
  EXPECT_EQ(ring.ReadAhead(600, b, 50), 0u);
  EXPECT_EQ(ring.ReadAhead(150, b, 50), 0u);
  EXPECT_EQ(ring.InflatedFrom(250), 350u);  // slices 200 to 600
  // After the end of the data, and after Interrupt: none.
  ASSERT_EQ(ring.ReadMain(1990, b, 50, &failed), 10u);
  EXPECT_EQ(ring.ReadAhead(2000, b, 50), 0u);
  EXPECT_EQ(ring.ReadMain(2000, b, 50, &failed), 0u);
  EXPECT_FALSE(failed);
  ring.Interrupt();
  EXPECT_EQ(ring.ReadAhead(1990, b, 50), 0u);
}

TEST(GzipRing, DamageEndsTheDataWhereOneThreadMeetsIt) {
  const Bytes data = Sample(600000);  // more than zlib is asked for at once
  const Bytes gz = GzipBytes(data);
  std::vector<std::pair<std::string, Bytes>> cases;
  for (auto& [what, bytes] : DamagedGzipTrailers(gz)) cases.emplace_back(what, bytes);
  cases.emplace_back("cut two thirds in", Bytes(gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(gz.size() * 2 / 3)));
  Bytes flipped = gz;
  for (size_t i = gz.size() * 2 / 3; i < gz.size() * 2 / 3 + 8; ++i) flipped[i] ^= 0x5A;
  cases.emplace_back("data damaged two thirds in", flipped);
  TempDir dir;
  for (const auto& [what, bytes] : cases) {
    SCOPED_TRACE(what);
    const std::string path = dir.Write("f.gz", bytes);
    bool oneFailed = false, failed = false;
    const Bytes one = ReadOneThread(path, &oneFailed);
    EXPECT_TRUE(oneFailed);
    CGzipRing ring(70000, 3);
    ASSERT_TRUE(ring.Open(path.c_str()));
    EXPECT_EQ(ReadAll(ring, 4096, &failed), one);
    EXPECT_TRUE(failed);
  }
}

}  // namespace

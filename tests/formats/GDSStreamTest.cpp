/*
 * Tests the sources that read GDSII's big-endian shorts, ints and reals from a plain FILE, through
 * zlib (gzip or plain), as raw gzip input and through an fstream, plus the error types the readers
 * throw. Each test writes its bytes into a TempDir, opens a source on them and checks the values,
 * then Position, AtEnd and Failed. ExpectValues is the shared check for any CGDSByteSource. Failed
 * is what separates a clean end of data from damaged gzip data or an I/O error.
 */
#include "formats/GDSStream.h"
#include "base/LayoutError.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <filesystem>
#include <vector>

#include "support/GzipFile.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// A short GDSII-like value sequence: 16-bit 0x1234, 32-bit 0x00000102, real 1.0.
const Bytes kValues = {0x12, 0x34, 0x00, 0x00, 0x01, 0x02, 0x41, 0x10, 0, 0, 0, 0, 0, 0};

// Compresses data into a gzip file under dir with zlib's gzopen and gzwrite, and returns the path.
std::string WriteGzip(const TempDir& dir, const std::string& name, const Bytes& data) {
  std::string path = dir.Path(name);
  gzFile f = gzopen(path.c_str(), "wb");
  gzwrite(f, data.data(), static_cast<unsigned>(data.size()));
  gzclose(f);
  return path;
}

// Loads a whole file so a test can cut or damage the compressed bytes before writing them back.
Bytes ReadFileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

// Reads kValues' short, int and real in that order from any source, so the plain, zlib and
// write-then-read tests share one expectation.
void ExpectValues(CGDSByteSource& src) {
  uint16_t s = 0;
  uint32_t i = 0;
  double r = 0;
  EXPECT_TRUE(src.ReadShort(s));
  EXPECT_TRUE(src.ReadInt(i));
  EXPECT_TRUE(src.ReadReal(r));
  EXPECT_EQ(s, 0x1234);
  EXPECT_EQ(i, 0x102u);
  EXPECT_EQ(r, 1.0);
  // 2 + 4 + 8 bytes read, so the position is 14.
  EXPECT_EQ(src.Position(), kValues.size());
  // Nothing left: a further read fails and stores 0, not the last value.
  EXPECT_FALSE(src.ReadShort(s));
  EXPECT_EQ(s, 0);
  EXPECT_FALSE(src.ReadInt(i));
  EXPECT_EQ(i, 0u);
  EXPECT_TRUE(src.AtEnd());
}

TEST(GDSStream, PlainFileValues) {
  TempDir dir;
  std::string path = dir.Write("v.gds", kValues);
  FILE* f = std::fopen(path.c_str(), "rb");
  ASSERT_NE(f, nullptr);
  CGDSfile src(f);
  ExpectValues(src);
  EXPECT_FALSE(src.Failed());
  EXPECT_EQ(src.ProgressPosition(), kValues.size());
  std::fclose(f);
}

TEST(GDSStream, GzipAndPlainThroughZlib) {
  TempDir dir;
  struct Case {
    std::string path;
    bool zipped;
  } cases[] = {{WriteGzip(dir, "v.gds.gz", kValues), true}, {dir.Write("p.gds", kValues), false}};
  for (auto& c : cases) {
    CGZipGDS src;
    ASSERT_TRUE(src.Open(c.path.c_str(), zlib::CZipper::ModeRead)) << c.path;
    EXPECT_EQ(src.IsZipped(), c.zipped);
    ExpectValues(src);
    EXPECT_FALSE(src.Failed());
    EXPECT_GT(src.CompressedBytesRead(), 0u);
    EXPECT_TRUE(src.Close());
  }
}

TEST(GDSStream, ShortReadInsideAValueIsReported) {
  TempDir dir;
  Bytes three = {0x12, 0x34, 0x56};
  std::string path = dir.Write("three", three);
  FILE* f = std::fopen(path.c_str(), "rb");
  CGDSfile src(f);
  uint16_t s;
  uint32_t i = 99;
  EXPECT_TRUE(src.ReadShort(s));
  // After the 2-byte short only 1 of the int's 4 bytes is left: the read fails and writes 0 over
  // the 99.
  EXPECT_FALSE(src.ReadInt(i));  // one byte left
  EXPECT_EQ(i, 0u);
  EXPECT_FALSE(src.Failed());  // a clean end, not an error
  std::fclose(f);
}

TEST(GDSStream, TruncatedGzipIsAnError) {
  TempDir dir;
  Bytes big(200000);
  // For i = 8 this is 63352 >> 3 = 7919, stored as its low byte 0xEF.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<unsigned char>((i * 7919) >> 3);
  Bytes whole = ReadFileBytes(WriteGzip(dir, "big.gz", big));
  // Keeps the first half of the compressed file, so the gzip stream ends inside its data and has
  // no trailer.
  Bytes cut(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 2));
  std::string path = dir.Write("cut.gz", cut);

  CGZipGDS src;
  ASSERT_TRUE(src.Open(path.c_str(), zlib::CZipper::ModeRead));
  Bytes got(big.size());
  size_t n = src.Read(got.data(), got.size());
  EXPECT_LT(n, big.size());
  // Whatever arrived before the cut must match the start of the original.
  EXPECT_TRUE(std::equal(got.begin(), got.begin() + static_cast<long>(n), big.begin()));
  EXPECT_TRUE(src.Failed());
  EXPECT_TRUE(src.AtEnd());

  // The bare wrapper says -1 once the cut is reached.
  zlib::CGZip z;
  ASSERT_TRUE(z.Open(path.c_str(), zlib::CZipper::ModeRead));
  long r;
  // Drains the file in 4096-byte reads until Read returns 0 or less, then checks that it stopped
  // on -1.
  while ((r = z.Read(got.data(), 4096)) > 0) {
  }
  EXPECT_EQ(r, -1);
  EXPECT_EQ(z.CompressedBytesRead(), 0u);
}

TEST(GDSStream, CorruptGzipDataIsAnError) {
  TempDir dir;
  Bytes whole = ReadFileBytes(WriteGzip(dir, "x.gz", Bytes(5000, 'a')));
  // Leaves the first 12 bytes and the 8-byte gzip trailer (CRC and length) as written, so only the
  // compressed data are damaged.
  for (size_t i = 12; i < whole.size() - 8; ++i) whole[i] ^= 0x5A;
  std::string path = dir.Write("bad.gz", whole);
  CGZipGDS src;
  ASSERT_TRUE(src.Open(path.c_str(), zlib::CZipper::ModeRead));
  Bytes got(5000);
  src.Read(got.data(), got.size());
  EXPECT_TRUE(src.Failed());
}

// The raw input a reading thread takes a gzip file through delivers the
// bytes a one-thread read delivers, also up to a damage: zlib drops what it
// inflated in a call that meets the damage, so the pieces it is asked for
// decide what arrives first.
TEST(GDSStream, RawGzipInputDeliversWhatAOneThreadReadDelivers) {
  Bytes data(700000);
  unsigned seed = 3;
  // With seed 3 the first step gives 3310558080, and >> 28 keeps its top 4 bits, 12, so every byte
  // is 0 to 15.
  for (auto& c : data) c = static_cast<unsigned char>((seed = seed * 1103515245u + 12345u) >> 28);
  const Bytes gz = GzipBytes(data);
  Bytes flipped = gz;
  for (size_t i = gz.size() * 2 / 3; i < gz.size() * 2 / 3 + 8; ++i) flipped[i] ^= 0x5A;
  const struct {
    const char* what;
    Bytes bytes;
    bool damaged;
  } cases[] = {{"whole", gz, false},
               {"cut two thirds in", Bytes(gz.begin(), gz.begin() + static_cast<std::ptrdiff_t>(gz.size() * 2 / 3)), true},
               {"data damaged two thirds in", flipped, true}};
  TempDir dir;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string path = dir.Write("f.gz", c.bytes);
    CGZipGDS one;
    ASSERT_TRUE(one.Open(path.c_str(), zlib::CZipper::ModeRead));
    // One byte more than the data, so a full read still returns less than the buffer size, and
    // resize trims the buffer to what arrived.
    Bytes expected(data.size() + 1);
    expected.resize(one.Read(expected.data(), expected.size()));
    EXPECT_EQ(one.Failed(), c.damaged);
    CGDSRawGzip raw;
    ASSERT_TRUE(raw.Open(path.c_str()));
    Bytes got;
    bool failed = false;
    for (;;) {
      unsigned char b[1000];
      // Asks for 1000 bytes at a time. A shorter piece ends the loop, and failed reports damage.
      const size_t n = raw.Read(b, sizeof b, &failed);
      got.insert(got.end(), b, b + n);
      if (n < sizeof b) break;
    }
    EXPECT_EQ(got, expected);
    EXPECT_EQ(failed, c.damaged);
    if (!c.damaged) {
      // Only an undamaged file is consumed to its last compressed byte.
      EXPECT_EQ(raw.Consumed(), gz.size());
    }
  }
  CGDSRawGzip notZipped;
  // Raw gzip input refuses a file without gzip data.
  EXPECT_FALSE(notZipped.Open(dir.Write("plain", data).c_str()));
}

TEST(GDSStream, IOErrorIsReported) {
  TempDir dir;
  // Reading a directory opened as a file fails with an I/O error.
  FILE* f = std::fopen(dir.Root().c_str(), "rb");
  ASSERT_NE(f, nullptr);
  CGDSfile src(f);
  uint16_t s = 7;
  EXPECT_FALSE(src.ReadShort(s));
  EXPECT_EQ(s, 0);
  EXPECT_TRUE(src.Failed());
  std::fclose(f);
}

TEST(GZip, OpenCloseAndModes) {
  TempDir dir;
  std::string plain = dir.Write("plain", kValues);
  zlib::CGZip z;
  // A CGZip that was never opened has mode 0, refuses Close and reports Eof.
  EXPECT_EQ(z.GetMode(), 0);
  EXPECT_FALSE(z.Close());
  EXPECT_TRUE(z.Eof());
  EXPECT_FALSE(z.Open(dir.Path("missing").c_str(), zlib::CZipper::ModeRead));
  EXPECT_EQ(z.GetMode(), 0);
  ASSERT_TRUE(z.Open(plain.c_str(), zlib::CZipper::ModeRead));
  EXPECT_FALSE(z.IsZipped());
  EXPECT_FALSE(z.Open(plain.c_str(), zlib::CZipper::ModeRead));  // already open: refused, kept
  EXPECT_TRUE(z.IsOpen());
  unsigned char* all = nullptr;
  size_t len = 0;
  // ReadAll hands back a buffer allocated with new[], which the caller frees with delete[].
  EXPECT_TRUE(z.ReadAll(&all, &len));
  EXPECT_EQ(Bytes(all, all + len), kValues);
  delete[] all;
  EXPECT_TRUE(z.Close());
  EXPECT_EQ(z.GetMode(), zlib::CZipper::ModeRead);  // Close keeps the mode
  unsigned char b[4];
  // Once closed, Read delivers nothing.
  EXPECT_EQ(z.Read(b, 4), 0);

  // Writing, then reading back through the GDSII stream.
  zlib::CGZip w;
  std::string out = dir.Path("w.gz");
  ASSERT_TRUE(w.Open(out.c_str(), zlib::CZipper::ModeWrite));
  EXPECT_TRUE(w.SetParams());
  EXPECT_TRUE(w.Write(kValues.data(), kValues.size()));
  EXPECT_TRUE(w.WriteString(""));
  EXPECT_EQ(w.Read(b, 4), 0);  // not open for reading
  EXPECT_TRUE(w.Close());
  CGZipGDS src;
  ASSERT_TRUE(src.Open(out.c_str(), zlib::CZipper::ModeRead));
  EXPECT_TRUE(src.IsZipped());
  ExpectValues(src);
}

TEST(GDSfstream, BigEndianValues) {
  TempDir dir;
  std::string path = dir.Path("f.bin");
  {
    CGDSfstream s(path, std::ios::out | std::ios::binary);
    // Each write returns the stream, so they chain. -2.5 as a GDSII real is 0xC1 (sign bit plus
    // exponent 65, that is 16^1) followed by mantissa 0x28/256 = 0.15625, and 0.15625 × 16 = 2.5.
    s.WriteShort(4660).WriteInt(258).WriteByte(0xAB).WriteReal(-2.5);
  }
  EXPECT_EQ(ReadFileBytes(path),
            (Bytes{0x12, 0x34, 0x00, 0x00, 0x01, 0x02, 0xAB, 0xC1, 0x28, 0, 0, 0, 0, 0, 0}));
  CGDSfstream in(path, std::ios::in | std::ios::binary);
  uint16_t v = 0;
  unsigned char c = 0;
  in.ReadShort(v);
  EXPECT_EQ(v, 0x1234);
  // Skips the int's high half (0x0000), then reads its low half 0x0102 and the 0xAB byte.
  in.ReadShort(v).ReadShort(v).ReadByte(c);
  EXPECT_EQ(v, 0x0102);
  EXPECT_EQ(c, 0xAB);
  // Stands on the last byte, so the short that follows has only half its bytes.
  in.seekg(-1, std::ios::end);
  in.ReadShort(v);  // one byte left: the missing byte counts as 0
  EXPECT_EQ(v, 0x0000);
  EXPECT_TRUE(in.eof());
  c = 0x11;
  in.clear();
  in.seekg(0, std::ios::end);
  in.ReadByte(c);
  EXPECT_EQ(c, 0x11);  // unchanged when nothing can be read
}

TEST(GDSError, CarriesMessageTitleAndCode) {
  try {
    // Formats the message printf-style; the code is 0 when none is given.
    throw CGDSError::Format("GDSReader: File Error", "Bad record %d in %s", 7, "a.gds");
  } catch (const CGDSError& e) {
    EXPECT_EQ(e.GetMessage(), "Bad record 7 in a.gds");
    EXPECT_EQ(e.GetTitle(), "GDSReader: File Error");
    EXPECT_EQ(e.GetCode(), 0);
  }
  COASError o("m", "OAS Read Error", 0);
  COASError copy = o;
  EXPECT_EQ(copy.GetTitle(), "OAS Read Error");
  std::string longText(2000, 'x');
  // 2000 characters plus "!" come back whole, so Format does not cut long messages.
  EXPECT_EQ(CGDSError::Format("t", "%s!", longText.c_str()).GetMessage().size(), 2001u);
}

}  // namespace

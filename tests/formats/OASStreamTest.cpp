/*
 * Tests the OASIS byte streams: COASMemStream over a buffer, COASfstream and CGZipOAS over plain
 * and gzip files, COASInflateStream over a CBLOCK's compressed bytes, and COASFileRangeStream over
 * a slice of a file descriptor. All of them share the same calls for reading integers, deltas,
 * reals and strings. The tests check each value, where the position ends up, and the message and
 * title of every error. Inflating is layered on another stream, whose position after Finish must
 * be just past the compressed block. The range and inflate streams are reused from block to block
 * through Reset and Restart.
 */
#include "formats/OASStream.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "support/OasisBuilder.h"
#include "support/TempDir.h"

namespace {

using Bytes = std::vector<unsigned char>;

// Runs f and returns the COASError it throws ("" message when it throws none).
COASError Thrown(const std::function<void()>& f) {
  try {
    f();
  } catch (const COASError& e) {
    return e;
  }
  return COASError("", "", 0);
}

// Unsigned values are built seven bits per byte, low group first, and a set top bit means another
// byte follows: 0x80 0x01 is 0 + 1×128. Zero groups of padding leave the value unchanged, however
// many there are.
TEST(OASStream, UnsignedAndSignedIntegers) {
  struct Case {
    Bytes bytes;
    uint64_t value;
  } unsignedCases[] = {
      {{0x00}, 0},
      {{0x7F}, 127},
      {{0x80, 0x01}, 128},
      {{0xFF, 0xFF, 0xFF, 0x7F}, 268435455},
      {{0x80, 0x80, 0x80, 0x80, 0x01}, 1ull << 28},          // beyond the old 2^28 limit
      {{0x80, 0x80, 0x80, 0x80, 0x00}, 0},                   // padded zero
      {{0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x00}, 0},  // long padding
      {OasisBuilder().U(std::numeric_limits<uint64_t>::max()).bytes(), std::numeric_limits<uint64_t>::max()},
      {OasisBuilder().U(5000000000ull).bytes(), 5000000000ull},
  };
  for (const auto& c : unsignedCases) {
    COASMemStream s(c.bytes);
    EXPECT_EQ(s.ReadUnsigned(), c.value);
    // The position shows that every byte of the encoding, padding included, is consumed.
    EXPECT_EQ(s.Position(), c.bytes.size());
  }

  // Signed values keep the sign in the lowest bit and the magnitude above it: 0x03 is magnitude 1,
  // negative, and the four bytes that read as 268435455 unsigned give -134217727.
  struct SCase {
    Bytes bytes;
    int64_t value;
  } signedCases[] = {
      {{0x02}, 1},
      {{0x03}, -1},
      {{0x01}, 0},
      {{0xFF, 0xFF, 0xFF, 0x7F}, -134217727},
      {OasisBuilder().S(-(1ll << 40)).bytes(), -(1ll << 40)},
      {OasisBuilder().S(std::numeric_limits<int64_t>::max()).bytes(), std::numeric_limits<int64_t>::max()},
      {OasisBuilder().S(-std::numeric_limits<int64_t>::max()).bytes(), -std::numeric_limits<int64_t>::max()},
  };
  for (const auto& c : signedCases) {
    COASMemStream s(c.bytes);
    EXPECT_EQ(s.ReadSigned(), c.value);
  }
}

TEST(OASStream, IntegersBeyond64BitsAreRefusedAfterAllTheirBytes) {
  // 2^64: ten bytes whose last one carries bit 64.
  Bytes tooBig = {0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x80, 0x02, 0x05};
  COASMemStream s(tooBig);
  // The error comes only after the whole integer is consumed, so the position is 10 and the next
  // byte, 0x05, can still be read.
  COASError e = Thrown([&] { s.ReadUnsigned(); });
  EXPECT_EQ(e.GetMessage(), "unsigned integer beyond 64 bits");
  EXPECT_EQ(e.GetTitle(), "OAS Read Error");
  EXPECT_EQ(s.Position(), 10u);
  EXPECT_EQ(s.ReadByte(), 0x05);

  COASMemStream t(tooBig);
  EXPECT_EQ(Thrown([&] { t.ReadSigned(); }).GetMessage(), "signed integer beyond 64 bits");
}

TEST(OASStream, NarrowingIsRangeChecked) {
  // 2^32 and -2^31-1 each lie one past the 32-bit range; the values read after them are the
  // extremes that fit.
  COASMemStream s(OasisBuilder().U(1ull << 32).U(4294967295ull).S(-2147483649ll).S(-2147483648ll).bytes());
  COASError e = Thrown([&] { s.ReadUnsigned32("layer"); });
  // The name passed in begins the message.
  EXPECT_EQ(e.GetMessage(), "layer 4294967296 does not fit 32 bits");
  EXPECT_EQ(s.ReadUnsigned32("layer"), 4294967295u);
  EXPECT_EQ(Thrown([&] { s.ReadSigned32("x"); }).GetMessage(), "x -2147483649 does not fit 32 bits");
  EXPECT_EQ(s.ReadSigned32("x"), std::numeric_limits<int32_t>::min());
}

TEST(OASStream, Deltas) {
  uint64_t m = 0;
  int f = 0;
  {
    COASMemStream s({0x29, 0x55, 0x15});
    // The three bytes are read as a 2-delta, a 3-delta and a 1-delta in turn, each giving
    // magnitude 10 with its own direction result.
    s.Read2Delta(m, f);
    EXPECT_EQ(m, 10u);
    EXPECT_EQ(f, kOASNorth);
    s.Read3Delta(m, f);
    EXPECT_EQ(m, 10u);
    EXPECT_EQ(f, kOASNorthWest);
    s.Read1Delta(m, f);
    EXPECT_EQ(m, 10u);
    EXPECT_EQ(f, 1);
  }
  {
    // Six-byte and longer deltas are fine as long as the value fits.
    COASMemStream s(OasisBuilder().Delta1(-(1ll << 40)).Delta3(1ull << 50, 6).bytes());
    // A negative 1-delta comes back as its magnitude, with f set to 1.
    s.Read1Delta(m, f);
    EXPECT_EQ(m, 1ull << 40);
    EXPECT_EQ(f, 1);
    s.Read3Delta(m, f);
    EXPECT_EQ(m, 1ull << 50);
    EXPECT_EQ(f, 6);
  }
  {
    COASMemStream s({0x0B, 0x0E, 0x48});
    GDelta g;
    int64_t dx = 0, dy = 0;
    s.ReadGDelta(g);
    EXPECT_EQ(g.form, 1);
    // A form 1 g-delta holds an x and y pair; the form 0 one read next holds a direction in bits
    // and a magnitude, here north-east, giving (4, 4).
    GDeltaToXY(g, dx, dy);
    EXPECT_EQ(dx, -2);
    EXPECT_EQ(dy, 7);
    s.ReadGDelta(g);
    EXPECT_EQ(g.form, 0);
    EXPECT_EQ(g.bits, kOASNorthEast);
    GDeltaToXY(g, dx, dy);
    EXPECT_EQ(dx, 4);
    EXPECT_EQ(dy, 4);
  }
  // Every direction code through the builder's octangular form.
  const int64_t kExpect[8][2] = {{5, 0}, {0, 5}, {-5, 0}, {0, -5}, {5, 5}, {-5, 5}, {-5, -5}, {5, -5}};
  // Codes 0 to 7 run east, north, west, south, then north-east, north-west, south-west,
  // south-east. Each is written once by direction and once as an x, y pair, and both must decode
  // alike.
  for (unsigned d = 0; d < 8; ++d) {
    COASMemStream s(OasisBuilder().GDeltaDir(5, d).GDeltaXY(kExpect[d][0], kExpect[d][1]).bytes());
    GDelta g;
    int64_t dx, dy;
    s.ReadGDelta(g);
    GDeltaToXY(g, dx, dy);
    EXPECT_EQ(dx, kExpect[d][0]) << d;
    EXPECT_EQ(dy, kExpect[d][1]) << d;
    s.ReadGDelta(g);
    GDeltaToXY(g, dx, dy);
    EXPECT_EQ(dx, kExpect[d][0]) << d;
    EXPECT_EQ(dy, kExpect[d][1]) << d;
  }
}

TEST(OASStream, RealsOfEveryType) {
  struct Case {
    Bytes bytes;
    double value;
  } cases[] = {
      {OasisBuilder().RealUInt(1000).bytes(), 1000.0},
      {OasisBuilder().RealUInt(5, true).bytes(), -5.0},
      {OasisBuilder().RealRecip(4).bytes(), 0.25},
      {OasisBuilder().RealRecip(4, true).bytes(), -0.25},
      {OasisBuilder().RealRatio(3, 4).bytes(), 0.75},
      {OasisBuilder().RealRatio(3, 4, true).bytes(), -0.75},
      {OasisBuilder().RealFloat(1.5f).bytes(), 1.5},
      {{0x07, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x8F, 0x40}, 1000.0},
      {OasisBuilder().RealDouble(-0.001).bytes(), -0.001},
  };
  // Each case must also consume its encoding to the end.
  for (const auto& c : cases) {
    COASMemStream s(c.bytes);
    EXPECT_EQ(s.ReadReal(), c.value);
    EXPECT_TRUE(s.AtEnd());
  }

  // Type 8 is past the known types; only its type byte is consumed before the error.
  COASMemStream bad({0x08, 0x00});
  COASError e = Thrown([&] { bad.ReadReal(); });
  EXPECT_EQ(e.GetMessage(), "Unexpected real number type 8");
  EXPECT_EQ(e.GetTitle(), "OasError");
  EXPECT_EQ(bad.Position(), 1u);

  // Types 2 and 3 carry one unsigned value, and types 4 and 5 a numerator and then a denominator;
  // each case is given a zero where the divisor goes.
  for (unsigned type : {2u, 3u, 4u, 5u}) {
    OasisBuilder b;
    b.U(type);
    if (type >= 4) b.U(1);
    b.U(0);
    COASMemStream s(b.bytes());
    EXPECT_NE(Thrown([&] { s.ReadReal(); }).GetMessage().find("zero denominator"), std::string::npos) << type;
  }
}

// Every partial read throws the same end-of-file error and leaves the position at the input's
// size, so all available bytes are consumed before it fails.
TEST(OASStream, EndOfInputInsideEveryPrimitive) {
  struct Case {
    const char* name;
    Bytes bytes;
    std::function<void(COASStream&)> read;
  } cases[] = {
      {"byte", {}, [](COASStream& s) { s.ReadByte(); }},
      {"unsigned", {0x80, 0x80}, [](COASStream& s) { s.ReadUnsigned(); }},
      {"signed", {0x81}, [](COASStream& s) { s.ReadSigned(); }},
      {"real type", {}, [](COASStream& s) { s.ReadReal(); }},
      {"real 0", {0x00, 0x80}, [](COASStream& s) { s.ReadReal(); }},
      {"real 4", {0x04, 0x03}, [](COASStream& s) { s.ReadReal(); }},
      {"real 6", {0x06, 0, 0}, [](COASStream& s) { s.ReadReal(); }},
      {"real 7", {0x07, 0, 0, 0}, [](COASStream& s) { s.ReadReal(); }},
      {"1-delta", {0x81}, [](COASStream& s) { uint64_t m; int f; s.Read1Delta(m, f); }},
      {"2-delta", {0x81}, [](COASStream& s) { uint64_t m; int f; s.Read2Delta(m, f); }},
      {"3-delta", {0x81}, [](COASStream& s) { uint64_t m; int f; s.Read3Delta(m, f); }},
      {"g-delta first", {0x81}, [](COASStream& s) { GDelta g; s.ReadGDelta(g); }},
      {"g-delta second", {0x01}, [](COASStream& s) { GDelta g; s.ReadGDelta(g); }},
      {"a-string", {0x03, 'a', 'b'}, [](COASStream& s) { s.ParseAString(); }},
      {"n-string length", {0x83}, [](COASStream& s) { s.ParseNString(); }},
      {"b-string", {0x02, 0}, [](COASStream& s) { s.ParseBString(); }},
      // A crafted length does not make the reader allocate ahead of the data.
      {"huge b-string", OasisBuilder().U(1ull << 60).Raw(std::string("xy")).bytes(), [](COASStream& s) { s.ParseBString(); }},
      {"skip", {1, 2}, [](COASStream& s) { s.SkipBytes(3); }},
  };
  for (auto& c : cases) {
    COASMemStream s(c.bytes);
    COASError e = Thrown([&] { c.read(s); });
    EXPECT_EQ(e.GetMessage(), "Unexpected end of file") << c.name;
    EXPECT_EQ(e.GetTitle(), "OAS Read Error") << c.name;
    EXPECT_EQ(s.Position(), c.bytes.size()) << c.name;
  }
}

TEST(OASStream, Strings) {
  {
    // a-strings accept a space and '~', n-strings accept '!' through '~', and b-strings accept any
    // byte, including 0 and 0xFF; empty a-strings and b-strings are accepted.
    COASMemStream s(OasisBuilder().Str("").Str("A b~").Str("TOP").Str("!~").Str(std::string("\0\xff", 2)).Str("").bytes());
    EXPECT_EQ(s.ParseAString(), "");
    EXPECT_EQ(s.ParseAString(), "A b~");
    EXPECT_EQ(s.ParseNString(), "TOP");
    EXPECT_EQ(s.ParseNString(), "!~");  // the first and last byte an n-string takes
    EXPECT_EQ(s.ParseBString(), std::string("\0\xff", 2));
    EXPECT_EQ(s.ParseBString(), "");
  }
  const std::string nTitle = "OASParser::ParseNString File Error";
  {
    COASMemStream s(OasisBuilder().Str("a\tb").bytes());
    COASError e = Thrown([&] { s.ParseAString(); });
    EXPECT_EQ(e.GetMessage(), "non-printable character 09(dec) in the a-ASCII string!");
    EXPECT_EQ(e.GetTitle(), "OASParser::ParseAString File Error");
    COASMemStream empty(OasisBuilder().Str("").bytes());
    e = Thrown([&] { empty.ParseNString(); });
    // The n-string alone refuses zero length.
    EXPECT_EQ(e.GetMessage(), "zero length n-string!");
    EXPECT_EQ(e.GetTitle(), nTitle);
  }
  // Bytes an n-string refuses: a space (which the a-string takes) anywhere,
  // and those outside 0x21..0x7E.
  const struct {
    const char* text;
    int byte;
  } refused[] = {{" XYZ", 32}, {"A B", 32}, {"AB ", 32}, {"A\x1f", 31}, {"a\x7f", 127}, {"\x80", 128}};
  // The refused byte is reported in decimal, wherever it stands in the name.
  for (const auto& c : refused) {
    COASMemStream s(OasisBuilder().Str(c.text).bytes());
    COASError e = Thrown([&] { s.ParseNString(); });
    EXPECT_EQ(e.GetMessage(), "non-printable character " + std::to_string(c.byte) + "(dec) in the n-ASCII string!")
        << c.text;
    EXPECT_EQ(e.GetTitle(), nTitle);
  }
}

TEST(OASStream, PlainAndGzipFiles) {
  TempDir dir;
  // 300000 fits in three seven-bit groups and the double is a type byte plus eight bytes, so 12
  // bytes are read before the string.
  Bytes data = OasisBuilder().U(300000).RealDouble(1000.0).Str("CELL").bytes();
  std::string plain = dir.Write("p.oas", data);
  std::string zipped = dir.Path("z.oas.gz");
  {
    gzFile f = gzopen(zipped.c_str(), "wb");
    gzwrite(f, data.data(), static_cast<unsigned>(data.size()));
    gzclose(f);
  }

  COASfstream p;
  // A stream that was never opened reports end of file on its first read.
  EXPECT_EQ(Thrown([&] { p.ReadByte(); }).GetMessage(), "Unexpected end of file");  // nothing open
  ASSERT_TRUE(p.Open(plain.c_str()));
  EXPECT_EQ(p.ReadUnsigned(), 300000u);
  EXPECT_EQ(p.ReadReal(), 1000.0);
  EXPECT_EQ(p.BytesRead(), 12u);
  EXPECT_EQ(p.ParseNString(), "CELL");
  EXPECT_TRUE(p.AtEnd());
  p.Close();

  CGZipOAS z;
  EXPECT_EQ(Thrown([&] { z.ReadByte(); }).GetMessage(), "Unexpected end of file");  // nothing open
  ASSERT_TRUE(z.Open(zipped.c_str()));
  EXPECT_TRUE(z.IsZipped());
  EXPECT_EQ(z.ReadUnsigned(), 300000u);
  EXPECT_EQ(z.ReadReal(), 1000.0);
  EXPECT_EQ(z.ParseNString(), "CELL");
  EXPECT_TRUE(z.AtEnd());
  // The gzip stream also counts how many compressed bytes it has taken from the file.
  EXPECT_GT(z.CompressedBytesRead(), 0u);
  EXPECT_TRUE(z.Close());
}

TEST(OASStream, GzipCutShortIsAnError) {
  TempDir dir;
  Bytes data(200000);
  // A varied byte pattern, so the compressed data is long enough that halving the file cuts into
  // it.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>((i * 7919) >> 3);
  std::string path = dir.Path("cut.gz");
  {
    gzFile f = gzopen(path.c_str(), "wb");
    gzwrite(f, data.data(), static_cast<unsigned>(data.size()));
    gzclose(f);
  }
  // Halves the gzip file, so its compressed data stops partway through.
  std::filesystem::resize_file(path, std::filesystem::file_size(path) / 2);
  CGZipOAS z;
  ASSERT_TRUE(z.Open(path.c_str()));
  COASError e = Thrown([&] { z.SkipBytes(data.size()); });
  // Only a nonempty message is required; its wording is left to the decompressor.
  EXPECT_NE(e.GetMessage(), "");
  EXPECT_EQ(e.GetTitle(), "OAS Read Error");
}

TEST(OASStream, InflateStreamReadsACBlockPayload) {
  Bytes inner = OasisBuilder().U(123456).Str("INSIDE").bytes();
  Bytes packed = OasisBuilder::Deflate(inner);
  Bytes file = packed;
  file.push_back(0x42);  // the byte after the block

  {
    COASMemStream parent(file);
    // The arguments are the inflated size announced for the block and the compressed size to take
    // from the parent.
    COASInflateStream in(parent, inner.size(), packed.size());
    EXPECT_EQ(in.ReadUnsigned(), 123456u);
    EXPECT_EQ(in.ParseNString(), "INSIDE");
    // Finish checks that the announced bytes were all used, and it leaves the parent just past the
    // compressed data, here on 0x42.
    in.Finish();
    EXPECT_EQ(parent.ReadByte(), 0x42);
  }
  {
    // More bytes announced than the data hold.
    COASMemStream parent(file);
    // One byte more is announced than inflates: the reads succeed and Finish reports the
    // shortfall.
    COASInflateStream in(parent, inner.size() + 1, packed.size());
    in.ReadUnsigned();
    in.ParseNString();
    EXPECT_NE(Thrown([&] { in.Finish(); }).GetMessage().find("announced"), std::string::npos);
  }
  {
    // Fewer bytes announced than the data hold.
    COASMemStream parent(file);
    // Two bytes fewer are announced: the reads run past that size, and the error comes from the
    // read rather than from Finish.
    COASInflateStream in(parent, inner.size() - 2, packed.size());
    EXPECT_NE(Thrown([&] {
                in.ReadUnsigned();
                in.ParseNString();
              }).GetMessage().find("more data"),
              std::string::npos);
  }
  {
    // Compressed data cut short by the end of the file.
    Bytes cut(packed.begin(), packed.begin() + packed.size() / 2);
    COASMemStream parent(cut);
    COASInflateStream in(parent, inner.size(), packed.size());
    EXPECT_NE(Thrown([&] { in.SkipBytes(inner.size()); }).GetMessage().find("CBLOCK"), std::string::npos);
  }
  {
    // Garbage that is not DEFLATE data.
    Bytes junk(40, 0xFF);
    COASMemStream parent(junk);
    COASInflateStream in(parent, 100, junk.size());
    EXPECT_EQ(Thrown([&] { in.SkipBytes(100); }).GetMessage(), "CBLOCK: corrupt compressed data");
  }
}

// Skips past the buffer seek in a plain file: the bytes after them, the
// position and the end of the file inside a skip are those of reading through.
TEST(OASStream, PlainFileSkipsLikeReadingThrough) {
  TempDir dir;
  // Three full buffers plus a remainder, so skips can land inside a buffer, across buffers and at
  // the end.
  Bytes data(3 * CGDSByteSource::kBufferSize + 1234);
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<unsigned char>((i * 7919) >> 5);
  const std::string path = dir.Write("big.oas", data);
  struct Case {
    uint64_t first, skip;  // bytes read, then skipped
    bool fits;
  } cases[] = {
      {1, CGDSByteSource::kBufferSize + 5000, true},
      {100, 2 * CGDSByteSource::kBufferSize, true},
      {7, data.size() - 8, true},  // to the last byte
      {7, data.size() - 7, true},  // to the end
      {7, data.size() - 6, false},  // one byte past it
      {CGDSByteSource::kBufferSize - 3, CGDSByteSource::kBufferSize + 1, true},
  };
  // Each case reads some bytes, then skips. The cases cross one and two buffer boundaries, reach
  // the last byte, reach the end exactly, and go one byte beyond, which must fail like a read.
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.first) + " then " + std::to_string(c.skip));
    COASfstream in;
    ASSERT_TRUE(in.Open(path.c_str()));
    for (uint64_t i = 0; i < c.first; ++i) ASSERT_EQ(in.ReadByte(), data[i]);
    if (!c.fits) {
      EXPECT_EQ(Thrown([&] { in.SkipBytes(c.skip); }).GetMessage(), "Unexpected end of file");
      continue;
    }
    in.SkipBytes(c.skip);
    const uint64_t at = c.first + c.skip;
    // BytesRead counts skipped bytes the same as read ones.
    EXPECT_EQ(in.BytesRead(), at);
    if (at == data.size()) {
      EXPECT_TRUE(in.AtEnd());
      continue;
    }
    // Up to two bytes after the skip must match the data at that offset.
    for (uint64_t i = at; i < std::min<uint64_t>(at + 2, data.size()); ++i) EXPECT_EQ(in.ReadByte(), data[i]);
  }
}

// A worker's streams: a range of a file, inflated, then the next range with
// the same streams, also after a block that failed.
TEST(OASStream, FileRangeInflatesBlockAfterBlock) {
  const Bytes a = OasisBuilder().U(111).Str("FIRST").bytes();
  const Bytes b = OasisBuilder().U(222).Str("SECOND").bytes();
  const Bytes pa = OasisBuilder::Deflate(a), pb = OasisBuilder::Deflate(b);
  Bytes junk(40, 0xFF);
  Bytes file;
  file.reserve(2 + pa.size() + junk.size() + pb.size());
  // Two leading bytes put the first block at offset 2, so the start of the range is not the start
  // of the file.
  file.push_back(0x01);
  file.push_back(0x02);
  const uint64_t atA = file.size();
  file.insert(file.end(), pa.begin(), pa.end());
  const uint64_t atJunk = file.size();
  file.insert(file.end(), junk.begin(), junk.end());
  const uint64_t atB = file.size();
  file.insert(file.end(), pb.begin(), pb.end());
  TempDir dir;
  const std::string path = dir.Write("blocks.bin", file);
  const int fd = ::open(path.c_str(), O_RDONLY);
  ASSERT_GE(fd, 0);
  // A range of the descriptor starting at atA and pa.size() long; its Position counts from the
  // start of the range.
  COASFileRangeStream source(fd, atA, pa.size());
  COASInflateStream in(source, a.size(), pa.size());
  EXPECT_EQ(in.ReadUnsigned(), 111u);
  EXPECT_EQ(in.ParseNString(), "FIRST");
  in.Finish();
  // Finish took exactly the compressed block, which ends the range.
  EXPECT_EQ(source.Position(), pa.size());
  EXPECT_TRUE(source.AtEnd());

  // The same objects are reused: the source is pointed at the junk range, and the inflate stream
  // is restarted with its sizes.
  source.Reset(fd, atJunk, junk.size());
  in.Restart(100, junk.size());
  EXPECT_EQ(Thrown([&] { in.SkipBytes(100); }).GetMessage(), "CBLOCK: corrupt compressed data");

  // After the failed block the next one inflates normally, so the failure leaves nothing behind
  // that Reset and Restart do not clear.
  source.Reset(fd, atB, pb.size());
  in.Restart(b.size(), pb.size());
  EXPECT_EQ(in.ReadUnsigned(), 222u);
  EXPECT_EQ(in.ParseNString(), "SECOND");
  in.Finish();
  EXPECT_EQ(source.Position(), pb.size());

  // A range that runs past the end of the file ends where the file does.
  source.Reset(fd, atB, pb.size() + 10);
  in.Restart(b.size(), pb.size() + 10);
  EXPECT_EQ(in.ReadUnsigned(), 222u);
  EXPECT_EQ(in.ParseNString(), "SECOND");
  // The data ends before the range claims it does, so Finish reports end of file.
  EXPECT_EQ(Thrown([&] { in.Finish(); }).GetMessage(), "Unexpected end of file");
  ::close(fd);
}

}  // namespace

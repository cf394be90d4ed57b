/*
 * Implements the byte-level reads of the OASIS streams on top of a CGDSByteSource: integer
 * continuation and overflow checks, reals, length-prefixed strings, and bulk skips and reads. Each
 * concrete stream supplies bytes through its Fill or Pass hook. The file, file-range and memory
 * sources hand out raw bytes, while the CBLOCK source pulls compressed bytes from its parent's
 * source and inflates them. Every short read ends in ThrowEnd, and the CBLOCK totals are checked
 * only by Finish.
 */
#include "formats/OASStream.h"

#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cerrno>
#include <cinttypes>
#include <cmath>
#include <cstring>
#include <limits>

namespace {

const char* const kReadTitle = "OAS Read Error";

// Strings and skipped data are taken in pieces of this size, so memory grows
// only with bytes that have really arrived.
constexpr size_t kChunk = 64 * 1024;

}  // namespace

uint32_t OASNarrowU32(uint64_t v, const char* what) {
  if (v > std::numeric_limits<uint32_t>::max())
    throw COASError::Format(kReadTitle, "%s %" PRIu64 " does not fit 32 bits", what, v);
  return static_cast<uint32_t>(v);
}

int32_t OASNarrowS32(int64_t v, const char* what) {
  if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max())
    throw COASError::Format(kReadTitle, "%s %" PRId64 " does not fit 32 bits", what, v);
  return static_cast<int32_t>(v);
}

void COASStream::ThrowEnd() const {
  // A source in the failed state gives the failure message; a plain end of input gives the end
  // message.
  throw COASError(m_src->Failed() ? FailureMessage() : EndMessage(), kReadTitle, 0);
}

// Continues an integer whose first byte had bit 7 set. Every byte of the
// integer is consumed before a value beyond 64 bits is refused; leading-zero
// padding of any length is accepted.
uint64_t COASStream::DecodeTail(uint64_t value, const char* what) {
  // The first byte held bits 0..6; this loop takes bytes two to nine at shifts 7 to 56, which
  // covers bits up to 62. A tenth byte therefore reaches DecodeBeyond63 carrying only bit 63.
  for (int shift = 7; shift < 63; shift += 7) {
    unsigned char b = ReadByte();
    value |= static_cast<uint64_t>(b & 0x7F) << shift;
    if (!(b & 0x80)) return value;
  }
  return DecodeBeyond63(value, ReadByte(), what);
}

// The tenth byte and later: only bit 63 may still be set.
uint64_t COASStream::DecodeBeyond63(uint64_t value, unsigned char b, const char* what) {
  // In the tenth byte, bits 1..6 would land above bit 63; in any later byte, every payload bit
  // would. Continuation bytes are still read to the end before the throw, so a byte run such as
  // 0x80 0x80 ... 0x00 decodes without error.
  bool overflow = (b & 0x7E) != 0;
  value |= static_cast<uint64_t>(b & 1) << 63;
  while (b & 0x80) {
    b = ReadByte();
    if (b & 0x7F) overflow = true;
  }
  if (overflow) throw COASError::Format(kReadTitle, "%s beyond 64 bits", what);
  return value;
}

double COASStream::ReadRealValue(uint64_t type) {
  switch (type) {
    case 0:
      return static_cast<double>(ReadUnsigned());
    case 1:
      return -static_cast<double>(ReadUnsigned());
    case 2:
    case 3: {
      uint64_t d = ReadUnsigned();
      // Type 2 is 1/d and type 3 is -1/d, so d = 4 gives 0.25 or -0.25.
      if (d == 0) throw COASError::Format(kReadTitle, "real number of type %d with a zero denominator", static_cast<int>(type));
      double v = 1.0 / static_cast<double>(d);
      return type == 2 ? v : -v;
    }
    case 4:
    case 5: {
      uint64_t n = ReadUnsigned();
      uint64_t d = ReadUnsigned();
      if (d == 0) throw COASError::Format(kReadTitle, "real number of type %d with a zero denominator", static_cast<int>(type));
      // For example, type 4 with n = 3 and d = 4 gives 0.75, and type 5 gives -0.75.
      double v = static_cast<double>(n) / static_cast<double>(d);
      return type == 4 ? v : -v;
    }
    case 6: {
      unsigned char b[4];
      for (auto& c : b) c = ReadByte();
      // b[0] is the lowest byte, so the bits come out the same whatever the host byte order.
      uint32_t bits = uint32_t(b[0]) | (uint32_t(b[1]) << 8) | (uint32_t(b[2]) << 16) | (uint32_t(b[3]) << 24);
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    case 7: {
      unsigned char b[8];
      for (auto& c : b) c = ReadByte();
      uint64_t bits = 0;
      // Walking from b[7] down places b[7] highest and b[0] lowest.
      for (int i = 7; i >= 0; --i) bits = (bits << 8) | b[i];
      double d;
      std::memcpy(&d, &bits, sizeof d);
      return d;
    }
    default:
      throw COASError::Format("OasError", "Unexpected real number type %" PRIu64, type);
  }
}

template <class Check>
std::string COASStream::ParseString(Check check) {
  uint64_t length = ReadUnsigned();
  std::string out;
  while (out.size() < length) {
    // A length of 150000 is taken as 65536, 65536 and 18928 bytes, so a false length fails at the
    // first short piece instead of reserving the whole length up front.
    size_t part = static_cast<size_t>(std::min<uint64_t>(kChunk, length - out.size()));
    size_t at = out.size();
    out.resize(at + part);
    size_t got = m_src->Read(&out[at], part);
    // The bytes that did arrive are checked before the short read throws, so a bad character is
    // reported ahead of the end of input.
    for (size_t i = 0; i < got; ++i) check(static_cast<unsigned char>(out[at + i]));
    if (got < part) ThrowEnd();
  }
  return out;
}

std::string COASStream::ParseAString() {
  return ParseString([](unsigned char c) {
    if (c < 0x20 || c > 0x7E)
      throw COASError::Format("OASParser::ParseAString File Error", "non-printable character %02d(dec) in the a-ASCII string!", c);
  });
}

std::string COASStream::ParseNString() {
  std::string s = ParseString([](unsigned char c) {
    // No space: a name with one is refused, as the standard has it.
    if (c < 0x21 || c > 0x7E)
      throw COASError::Format("OASParser::ParseNString File Error", "non-printable character %02d(dec) in the n-ASCII string!", c);
  });
  // An empty n-string passes no byte to the check, so it is refused here.
  if (s.empty()) throw COASError("zero length n-string!", "OASParser::ParseNString File Error", 0);
  return s;
}

std::string COASStream::ParseBString() {
  return ParseString([](unsigned char) {});
}

void COASStream::SkipBytes(uint64_t n) {
  while (n > 0) {
    // Pieces are capped at half of size_t so that the cast and the Skip argument stay in range.
    size_t part = static_cast<size_t>(std::min<uint64_t>(n, std::numeric_limits<size_t>::max() / 2));
    size_t got = m_src->Skip(part);
    n -= got;
    if (got < part) ThrowEnd();
  }
}

void COASStream::ReadBytes(uint64_t n, std::vector<unsigned char>& out) {
  while (n > 0) {
    size_t part = static_cast<size_t>(std::min<uint64_t>(kChunk, n));
    size_t at = out.size();
    out.resize(at + part);
    size_t got = m_src->Read(out.data() + at, part);
    n -= got;
    if (got < part) {
      // On a short read, out is trimmed to the bytes actually received before the throw.
      out.resize(at + got);
      ThrowEnd();
    }
  }
}

bool COASfstream::Open(const char* path) {
  if (m_file || !path) return false;
  m_file = std::fopen(path, "rb");
  // The source gets the FILE pointer even when fopen failed, in which case it is null.
  m_source.SetFile(m_file);
  struct stat st;
  // A size of 0, when fstat fails or the file is empty, makes Pass decline every seek.
  m_source.SetSize(m_file && ::fstat(::fileno(m_file), &st) == 0 && st.st_size > 0 ? static_cast<uint64_t>(st.st_size) : 0);
  return m_file != nullptr;
}

size_t COASfstream::Source::Pass(size_t n) {
  // Only over stretches that lie inside the file: the end of the file inside
  // one is found by reading, as without the seek.
  FILE* f = GetFile();
  // Returning 0 declines the seek, so short stretches and a missing file are read through instead.
  if (!f || n < 4096) return 0;
  const off_t at = ::ftello(f);
  // The stretch must end inside the file: with a size of 10000, a position of 8000 and n = 5000,
  // the seek is declined because 5000 exceeds the 2000 bytes left.
  if (at < 0 || static_cast<uint64_t>(at) >= m_size || n > m_size - static_cast<uint64_t>(at)) return 0;
  if (::fseeko(f, static_cast<off_t>(n), SEEK_CUR) != 0) return 0;
  return n;
}

COASFileRangeStream::COASFileRangeStream(int fd, uint64_t start, uint64_t length)
    : COASStream(&m_source), m_source(fd, start, length) {}

long COASFileRangeStream::Source::Fill(unsigned char* buf, size_t cap) {
  // m_left is the part of the range not yet delivered; once it reaches 0, Fill returns 0, which
  // marks the end of the range.
  const size_t want = static_cast<size_t>(std::min<uint64_t>(cap, m_left));
  if (want == 0) return 0;
  if (m_memory) {
    // In memory mode, m_next counts from the data pointer, because ResetMemory starts the range at
    // 0.
    std::memcpy(buf, m_memory + m_next, want);
    m_next += want;
    m_left -= want;
    return static_cast<long>(want);
  }
  ssize_t got;
  do {
    // pread takes an absolute offset and leaves the descriptor's shared position alone, which is
    // why several readers can use one descriptor; a call interrupted by a signal is retried.
    got = ::pread(m_fd, buf, want, static_cast<off_t>(m_next));
  } while (got < 0 && errno == EINTR);
  if (got < 0) return -1;
  m_next += static_cast<uint64_t>(got);
  m_left -= static_cast<uint64_t>(got);
  return static_cast<long>(got);
}

void COASfstream::Close() {
  if (!m_file) return;
  std::fclose(m_file);
  m_file = nullptr;
  // Clears the source's FILE pointer so that it never reads through a closed stream.
  m_source.SetFile(nullptr);
}

COASMemStream::COASMemStream(std::vector<unsigned char> bytes) : COASStream(&m_source), m_source(std::move(bytes)) {}

long COASMemStream::Source::Fill(unsigned char* buf, size_t cap) {
  // m_at never passes the end of the vector, so this subtraction cannot wrap.
  size_t n = std::min(cap, m_bytes.size() - m_at);
  if (n == 0) return 0;
  std::memcpy(buf, m_bytes.data() + m_at, n);
  m_at += n;
  return static_cast<long>(n);
}

// ---- CBLOCK inflation ----

struct COASInflateStream::Source::Impl {
  z_stream z{};
  bool ready = false;
  // Compressed input is read from the parent into this buffer, up to kChunk bytes at a time.
  unsigned char in[kChunk];
};

COASInflateStream::Source::Source(COASStream& parent, uint64_t uncompressed, uint64_t compressed)
    : m_parent(parent), m_expected(uncompressed), m_compLeft(compressed), m_impl(new Impl) {
  // Raw DEFLATE data: no zlib or gzip header.
  if (inflateInit2(&m_impl->z, -MAX_WBITS) == Z_OK) m_impl->ready = true;
}

void COASInflateStream::Source::Restart(uint64_t uncompressed, uint64_t compressed) {
  // Drops bytes still buffered from the previous block and any input that zlib had not yet used.
  ResetBuffer();
  m_expected = uncompressed;
  m_compLeft = compressed;
  m_produced = 0;
  m_streamEnd = false;
  m_message = "CBLOCK: corrupt compressed data";
  Impl& s = *m_impl;
  s.z.next_in = nullptr;
  s.z.avail_in = 0;
  // If the reset fails, the decompressor is released and marked not ready, so the next Fill
  // reports that it could not be started.
  if (s.ready && inflateReset(&s.z) != Z_OK) {
    inflateEnd(&s.z);
    s.ready = false;
  }
}

COASInflateStream::Source::~Source() {
  if (m_impl->ready) inflateEnd(&m_impl->z);
}

long COASInflateStream::Source::Fill(unsigned char* buf, size_t cap) {
  Impl& s = *m_impl;
  if (!s.ready) return Fail("CBLOCK: the decompressor could not be started");
  if (m_streamEnd) return 0;
  s.z.next_out = buf;
  // Output is capped at 2^30 bytes per call so that the count fits zlib's uInt.
  s.z.avail_out = static_cast<uInt>(std::min<size_t>(cap, 1u << 30));
  while (s.z.avail_out > 0) {
    if (s.z.avail_in == 0 && m_compLeft > 0) {
      size_t part = static_cast<size_t>(std::min<uint64_t>(sizeof s.in, m_compLeft));
      // Reads the parent's source directly, not through its throwing reads, so a failure becomes
      // this source's message instead.
      size_t got = m_parent.Source()->Read(s.in, part);
      m_compLeft -= got;
      if (got == 0) return Fail(m_parent.Failed() ? "CBLOCK: read error in its compressed data" : "CBLOCK: the file ends inside its compressed data");
      s.z.next_in = s.in;
      s.z.avail_in = static_cast<uInt>(got);
    }
    uInt outBefore = s.z.avail_out;
    uInt inBefore = s.z.avail_in;
    int rc = inflate(&s.z, Z_NO_FLUSH);
    if (rc == Z_STREAM_END) {
      m_streamEnd = true;
      break;
    }
    // Z_BUF_ERROR means only that no progress was possible, and the check below catches a stall.
    if (rc != Z_OK && rc != Z_BUF_ERROR) return Fail("CBLOCK: corrupt compressed data");
    // If neither input nor output moved and no compressed bytes remain, the block is truncated; if
    // they remain, the data are corrupt.
    if (s.z.avail_out == outBefore && s.z.avail_in == inBefore) {
      if (s.z.avail_in == 0 && m_compLeft == 0) return Fail("CBLOCK: its compressed data end before the DEFLATE stream does");
      return Fail("CBLOCK: corrupt compressed data");
    }
  }
  size_t produced = static_cast<size_t>(s.z.next_out - buf);
  m_produced += produced;
  // Only an overrun is caught here: with 100 announced bytes, the Fill that brings the total to
  // 120 fails. A shortfall is caught by Finish.
  if (m_produced > m_expected) return Fail("CBLOCK: more data than its uncompressed byte count");
  return static_cast<long>(produced);
}

COASInflateStream::COASInflateStream(COASStream& parent, uint64_t uncompressedBytes, uint64_t compressedBytes)
    : COASStream(&m_source), m_source(parent, uncompressedBytes, compressedBytes) {}

COASInflateStream::~COASInflateStream() = default;

void COASInflateStream::Finish() {
  // Checks for records ending early first, then a read failure, then the byte count, and only then
  // moves the parent past the block.
  if (!AtEnd()) throw COASError("CBLOCK: data left after its last record", kReadTitle, 0);
  if (Failed()) ThrowEnd();
  if (m_source.Produced() != m_source.Expected())
    throw COASError::Format(kReadTitle, "CBLOCK: %" PRIu64 " bytes inflated, %" PRIu64 " announced", m_source.Produced(),
                            m_source.Expected());
  // Compressed bytes after the end of the DEFLATE stream keep the file in step.
  m_source.Parent().SkipBytes(m_source.CompressedLeft());
}

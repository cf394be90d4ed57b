// OASIS primitive streams.
//
// COASStream decodes the primitive values of an OASIS file (unsigned and
// signed integers in 7-bit groups, reals of all eight types, 1-, 2-, 3- and
// g-deltas, a-, b- and n-strings) from a buffered byte source. Integers are
// held in 64 bits; callers narrow them to their fields with the range-checked
// helpers below. Every value that cannot be read (end of input, I/O or
// decompression error, bad encoding) throws COASError.
//
// COASfstream reads a plain file, CGZipOAS a gzip-compressed one, COASMemStream
// a block of bytes held in memory, and COASInflateStream the raw DEFLATE data
// of a CBLOCK read from another stream.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/LayoutError.h"
#include "formats/GDSStream.h"
#include "formats/GzipRing.h"

// One g-delta as read: form 0 is the octangular form (direction code in bits,
// magnitude in m1), form 1 the two-integer form (bit 0 of bits: x negative,
// bit 1: y negative; magnitudes in m1 and m2).
struct GDelta {
  uint8_t form = 0;
  uint8_t bits = 0;
  uint64_t m1 = 0;
  uint64_t m2 = 0;
};

// Direction codes of 2-, 3- and octangular g-deltas.
enum OASDirection { kOASEast = 0, kOASNorth, kOASWest, kOASSouth, kOASNorthEast, kOASNorthWest, kOASSouthWest, kOASSouthEast };

// The displacement of magnitude m in direction code dir (0..7), 64-bit.
inline void OASDirectionToXY(unsigned dir, uint64_t m, int64_t& dx, int64_t& dy) {
  // Magnitudes come from at most 61 bits of an integer, so they fit int64.
  const int64_t v = static_cast<int64_t>(m);
  static constexpr signed char kX[8] = {1, 0, -1, 0, 1, -1, -1, 1};
  static constexpr signed char kY[8] = {0, 1, 0, -1, 1, 1, -1, -1};
  dx = kX[dir & 7] * v;
  dy = kY[dir & 7] * v;
}
// The displacement of a g-delta, 64-bit.
inline void GDeltaToXY(const GDelta& g, int64_t& dx, int64_t& dy) {
  if (g.form == 0) {
    OASDirectionToXY(g.bits, g.m1, dx, dy);
    return;
  }
  dx = static_cast<int64_t>(g.m1);
  dy = static_cast<int64_t>(g.m2);
  if (g.bits & 1) dx = -dx;
  if (g.bits & 2) dy = -dy;
}

// An unsigned integer of at most nine bytes at p, which has at least nine
// bytes readable: the byte after it, and the value in v; null for a longer
// one (the stream's careful read judges those).
inline const unsigned char* OASTakeUnsigned(const unsigned char* p, uint64_t& v) {
  uint64_t r = 0;
#pragma GCC unroll 9
  for (int i = 0; i < 9; ++i) {
    const uint64_t b = p[i];
    r |= (b & 0x7F) << (7 * i);
    if (b < 0x80) return v = r, p + i + 1;
  }
  return nullptr;
}

// Range checks used when a 64-bit value from the file goes into a narrower
// field; they throw COASError naming the field.
uint32_t OASNarrowU32(uint64_t v, const char* what);
int32_t OASNarrowS32(int64_t v, const char* what);

class COASStream {
 public:
  explicit COASStream(CGDSByteSource* src) : m_src(src) {}
  virtual ~COASStream() = default;
  COASStream(const COASStream&) = delete;
  COASStream& operator=(const COASStream&) = delete;

  unsigned char ReadByte() {
    unsigned char b;
    if (m_src->Read(&b, 1) == 1) return b;
    ThrowEnd();
  }
  void ReadByte(unsigned char& b) { b = ReadByte(); }

  // Unsigned integer of any length whose value fits 64 bits.
  uint64_t ReadUnsigned() { return ReadUnsignedAs("unsigned integer"); }
  // Signed integer (bit 0 of the first byte is the sign), magnitude below 2^63.
  int64_t ReadSigned() {
    uint64_t u = ReadUnsignedAs("signed integer");
    int64_t m = static_cast<int64_t>(u >> 1);
    return (u & 1) ? -m : m;
  }
  // The same, narrowed with a range check to 32 bits.
  uint32_t ReadUnsigned32(const char* what) { return OASNarrowU32(ReadUnsigned(), what); }
  int32_t ReadSigned32(const char* what) { return OASNarrowS32(ReadSigned(), what); }

  // A real: its type as an unsigned integer, then the value of that type.
  double ReadReal() { return ReadRealValue(ReadUnsigned()); }
  // Types 0..5: positive and negative whole numbers, reciprocals and ratios;
  // 6: IEEE single, 7: IEEE double, both little-endian.
  double ReadRealValue(uint64_t type);

  // 1-delta: magnitude and sign flag (1 = negative).
  void Read1Delta(uint64_t& magnitude, int& sign) {
    uint64_t u = ReadUnsignedAs("1-delta");
    sign = static_cast<int>(u & 1);
    magnitude = u >> 1;
  }
  // 2-delta: magnitude and direction 0..3.
  void Read2Delta(uint64_t& magnitude, int& dir) {
    uint64_t u = ReadUnsignedAs("2-delta");
    dir = static_cast<int>(u & 3);
    magnitude = u >> 2;
  }
  // 3-delta: magnitude and direction 0..7.
  void Read3Delta(uint64_t& magnitude, int& dir) {
    uint64_t u = ReadUnsignedAs("3-delta");
    dir = static_cast<int>(u & 7);
    magnitude = u >> 3;
  }
  void ReadGDelta(GDelta& g) {
    const uint64_t u = ReadUnsignedAs("g-delta");
    if (!(u & 1)) {
      g.form = 0;
      g.bits = static_cast<uint8_t>((u >> 1) & 7);
      g.m1 = u >> 4;
      g.m2 = 0;
      return;
    }
    g.form = 1;
    g.bits = static_cast<uint8_t>((u >> 1) & 1);
    g.m1 = u >> 2;
    const uint64_t v = ReadUnsignedAs("g-delta");
    if (v & 1) g.bits |= 2;
    g.m2 = v >> 1;
  }

  // Strings. The a-string takes bytes 0x20..0x7E, the n-string 0x21..0x7E
  // (no space) and must not be empty, the b-string takes any byte. Memory
  // grows with the bytes that actually arrive, never ahead of them from the
  // length alone.
  std::string ParseAString();
  std::string ParseNString();
  std::string ParseBString();

  // Skips n bytes; the end of input inside them throws.
  void SkipBytes(uint64_t n);
  // Reads n bytes into out (appended as they arrive).
  void ReadBytes(uint64_t n, std::vector<unsigned char>& out);

  // True when no further byte can be read.
  bool AtEnd() { return m_src->AtEnd(); }
  // True after an I/O or decompression error.
  bool Failed() const { return m_src->Failed(); }
  // Bytes delivered so far.
  uint64_t Position() const { return m_src->Position(); }
  // Bytes of the underlying file consumed so far (compressed bytes for gzip).
  uint64_t ProgressPosition() const { return m_src->ProgressPosition(); }

  CGDSByteSource* Source() const { return m_src; }

 protected:
  // The message of a failed read (not the plain end of input).
  virtual const char* FailureMessage() const { return "Read error in the file data (I/O error or corrupt compressed data)"; }
  // The message of a read past the end of the input.
  virtual const char* EndMessage() const { return "Unexpected end of file"; }
  [[noreturn]] void ThrowEnd() const;

 private:
  uint64_t ReadUnsignedAs(const char* what) {
    // Fast path: an integer of up to 9 bytes wholly in the buffer.
    size_t available;
    const unsigned char* p = m_src->Peek(&available);
    if (available >= 9) {
      uint64_t v;
      if (const unsigned char* end = OASTakeUnsigned(p, v)) {
        m_src->Consume(static_cast<size_t>(end - p));
        return v;
      }
    }
    unsigned char b = ReadByte();
    if (!(b & 0x80)) return b;
    return DecodeTail(b & 0x7F, what);
  }
  // Continues an integer after a first byte with bit 7 set.
  uint64_t DecodeTail(uint64_t value, const char* what);
  uint64_t DecodeBeyond63(uint64_t value, unsigned char b, const char* what);
  template <class Check>
  std::string ParseString(Check check);

  CGDSByteSource* m_src;
};

// A plain OASIS file. Skipping more than its buffer holds seeks (a CBLOCK
// another thread has read is passed over, not read through).
class COASfstream : public COASStream {
 public:
  COASfstream() : COASStream(&m_source) {}
  ~COASfstream() override { Close(); }
  // Opens the file for binary input; false when it cannot be opened or a file
  // is already open.
  bool Open(const char* path);
  void Close();
  bool IsOpen() const { return m_file != nullptr; }
  // Bytes consumed since the file was opened.
  uint64_t BytesRead() const { return Position(); }

 private:
  class Source : public CGDSfile {
   public:
    void SetSize(uint64_t size) { m_size = size; }

   protected:
    size_t Pass(size_t n) override;

   private:
    uint64_t m_size = 0;
  };
  FILE* m_file = nullptr;
  Source m_source;
};

// The bytes [start, start + length) of an open file descriptor, read with
// pread (several threads may read one descriptor at once). Position()
// counts from start.
class COASFileRangeStream : public COASStream {
 public:
  COASFileRangeStream(int fd, uint64_t start, uint64_t length);
  // Reads another range, keeping the buffer.
  void Reset(int fd, uint64_t start, uint64_t length) { m_source.Reset(fd, start, length); }
  // Reads length bytes held in memory instead (a range copied out of a gzip
  // file's inflated data).
  void ResetMemory(const unsigned char* data, uint64_t length) {
    m_source.Reset(-1, 0, length);
    m_source.SetMemory(data);
  }

 private:
  class Source : public CGDSByteSource {
   public:
    Source(int fd, uint64_t start, uint64_t length) : m_fd(fd), m_next(start), m_left(length) {}
    uint64_t ProgressPosition() const override { return Position(); }
    void Reset(int fd, uint64_t start, uint64_t length) {
      ResetBuffer();
      m_fd = fd;
      m_next = start;
      m_left = length;
      m_memory = nullptr;
    }
    void SetMemory(const unsigned char* data) { m_memory = data; }

   protected:
    long Fill(unsigned char* buf, size_t cap) override;

   private:
    const unsigned char* m_memory = nullptr;
    int m_fd;
    uint64_t m_next;
    uint64_t m_left;
  };
  Source m_source;
};

// A gzip-compressed OASIS file (zlib passes a plain file through unchanged;
// IsZipped tells which it was).
class CGZipOAS : public COASStream {
 public:
  CGZipOAS() : COASStream(&m_zip) {}
  bool Open(const char* path) { return m_zip.Open(path, zlib::CZipper::ModeRead); }
  bool Close() { return m_zip.Close(); }
  bool IsOpen() const { return m_zip.IsOpen(); }
  bool IsZipped() const { return m_zip.IsZipped(); }
  uint64_t CompressedBytesRead() const { return m_zip.CompressedBytesRead(); }
  // Reads what is left after END and checks the gzip trailer.
  bool ReadToEnd() { return m_zip.ReadToEnd(); }

 private:
  CGZipGDS m_zip;
};

// A gzip-compressed OASIS file inflated by a thread of its own into a ring
// that readers ahead of this one (a scout) read too.
class COASRingStream : public COASStream {
 public:
  explicit COASRingStream(CGzipRing& ring) : COASStream(&m_source), m_source(ring) {}

 private:
  CGzipRingSource m_source;
};

// Bytes held in memory (copied at construction).
class COASMemStream : public COASStream {
 public:
  explicit COASMemStream(std::vector<unsigned char> bytes);

 private:
  class Source : public CGDSByteSource {
   public:
    explicit Source(std::vector<unsigned char> bytes) : m_bytes(std::move(bytes)) {}
    uint64_t ProgressPosition() const override { return Position(); }

   protected:
    long Fill(unsigned char* buf, size_t cap) override;

   private:
    std::vector<unsigned char> m_bytes;
    size_t m_at = 0;
  };
  Source m_source;
};

// The uncompressed bytes of a CBLOCK: inflates compressedBytes of raw DEFLATE
// data taken from the parent stream, which must deliver exactly
// uncompressedBytes. Reading it consumes the compressed bytes of the parent
// as it goes; Finish checks the totals and leaves the parent right after the
// block.
class COASInflateStream : public COASStream {
 public:
  COASInflateStream(COASStream& parent, uint64_t uncompressedBytes, uint64_t compressedBytes);
  ~COASInflateStream() override;
  // Throws unless the data inflated to exactly the announced byte count;
  // skips compressed bytes that the DEFLATE stream did not use.
  void Finish();
  // Starts on the next block of the same parent, keeping the buffers and
  // the decompressor.
  void Restart(uint64_t uncompressedBytes, uint64_t compressedBytes) { m_source.Restart(uncompressedBytes, compressedBytes); }

 protected:
  const char* FailureMessage() const override { return m_source.Message(); }
  const char* EndMessage() const override { return "CBLOCK: a record runs past the end of its block"; }

 private:
  class Source : public CGDSByteSource {
   public:
    Source(COASStream& parent, uint64_t uncompressed, uint64_t compressed);
    ~Source() override;
    uint64_t ProgressPosition() const override { return m_parent.ProgressPosition(); }
    const char* Message() const { return m_message; }
    uint64_t Produced() const { return m_produced; }
    uint64_t Expected() const { return m_expected; }
    uint64_t CompressedLeft() const { return m_compLeft; }
    bool StreamEnded() const { return m_streamEnd; }
    COASStream& Parent() const { return m_parent; }
    void Restart(uint64_t uncompressed, uint64_t compressed);

   protected:
    long Fill(unsigned char* buf, size_t cap) override;

   private:
    long Fail(const char* message) {
      m_message = message;
      return -1;
    }
    COASStream& m_parent;
    uint64_t m_expected;
    uint64_t m_compLeft;
    uint64_t m_produced = 0;
    bool m_streamEnd = false;
    const char* m_message = "CBLOCK: corrupt compressed data";
    struct Impl;
    std::unique_ptr<Impl> m_impl;
  };
  Source m_source;
};

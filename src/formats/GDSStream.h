// Big-endian value streams of the GDSII side.
//
// CGDSfstream: a std::fstream that writes and reads GDSII values (the writer,
// the loader's file-kind probe). Errors stay in the stream state.
//
// CGDSByteSource: the buffered input the GDSII reader and scanner read
// through; CGDSfile reads a C FILE, CGZipGDS a gzip (or plain) file through
// zlib. A short read returns false and stores 0, never the bytes of an earlier
// value; Failed() tells an I/O or decompression error from a clean end.
#pragma once
#include <algorithm>
#include <cstddef>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <memory>

#include "formats/GDSReal.h"
#include "formats/GZip.h"

class CGDSfstream : public std::fstream {
 public:
  using std::fstream::fstream;

  CGDSfstream& WriteByte(unsigned char c);
  CGDSfstream& WriteShort(int v);
  CGDSfstream& WriteInt(int32_t v);
  CGDSfstream& WriteReal(double x);
  CGDSfstream& ReadByte(unsigned char& c);
  CGDSfstream& ReadShort(int16_t& v);
  CGDSfstream& ReadShort(uint16_t& v);

 private:
  unsigned char m_scratch[8] = {};
};

class CGDSByteSource {
 public:
  static constexpr size_t kBufferSize = 256 * 1024;

  CGDSByteSource() : m_buffer(new unsigned char[kBufferSize]) {}
  virtual ~CGDSByteSource() = default;
  CGDSByteSource(const CGDSByteSource&) = delete;
  CGDSByteSource& operator=(const CGDSByteSource&) = delete;

  // Copies up to n bytes; returns how many arrived (fewer only at the end of
  // the input or on an error).
  size_t Read(void* dst, size_t n) {
    if (n <= static_cast<size_t>(m_end - m_pos)) {
      std::memcpy(dst, m_pos, n);
      m_pos += n;
      return n;
    }
    return ReadSlow(static_cast<unsigned char*>(dst), n);
  }
  bool ReadShort(uint16_t& v) {
    unsigned char b[2];
    if (Read(b, 2) != 2) return v = 0, false;
    v = static_cast<uint16_t>((b[0] << 8) | b[1]);
    return true;
  }
  bool ReadInt(uint32_t& v) {
    unsigned char b[4];
    if (Read(b, 4) != 4) return v = 0, false;
    v = (uint32_t(b[0]) << 24) | (uint32_t(b[1]) << 16) | (uint32_t(b[2]) << 8) | b[3];
    return true;
  }
  bool ReadReal(double& v) {
    unsigned char b[8];
    if (Read(b, 8) != 8) return v = 0.0, false;
    v = GDSRealValue(b);
    return true;
  }
  // Skips n bytes; returns how many were skipped.
  size_t Skip(size_t n);
  // The bytes already buffered and not yet taken (possibly none), for
  // decoders that look ahead; Consume(n) takes n of them.
  const unsigned char* Peek(size_t* available) const {
    *available = static_cast<size_t>(m_end - m_pos);
    return m_pos;
  }
  void Consume(size_t n) { m_pos += n; }

  // True when no further byte can be read (clean end or error).
  bool AtEnd();
  // Passes over everything left; false when the input failed (an I/O or
  // decompression error, a gzip member cut short or failing its check).
  bool ReadToEnd();
  // True once an I/O or decompression error (a truncated gzip member included)
  // has been seen.
  bool Failed() const { return m_failed; }
  // Bytes delivered to the caller so far.
  uint64_t Position() const { return m_delivered + static_cast<uint64_t>(m_pos - m_begin); }
  // Bytes of the file consumed so far (compressed bytes for gzip), for progress.
  virtual uint64_t ProgressPosition() const = 0;

 protected:
  // Fills up to cap bytes: the count, 0 at the end, -1 on an error.
  virtual long Fill(unsigned char* buf, size_t cap) = 0;
  // The next bytes as a view into memory the source keeps unchanged until
  // the following Refill: *data and the count, 0 at the end, -1 on an error.
  // By default Fill copies them into the source's buffer; sources whose bytes
  // already lie in memory hand them out in place instead.
  virtual long FillView(const unsigned char** data) {
    *data = m_buffer.get();
    return Fill(m_buffer.get(), kBufferSize);
  }
  // Passes over up to n bytes that follow what Fill delivered, without
  // delivering them; returns how many (0: the source cannot, Skip reads them).
  virtual size_t Pass(size_t) { return 0; }
  // Forgets buffered bytes (after the underlying file changed).
  void ResetBuffer() {
    m_begin = m_pos = m_end = m_buffer.get();
    m_delivered = 0;
    m_failed = false;
    m_ended = false;
  }
  // Makes Position() count from a byte of the file other than its first (a
  // source over one part of a file).
  void SetBasePosition(uint64_t position) { m_delivered = position; }

 private:
  size_t ReadSlow(unsigned char* dst, size_t n);
  bool Refill();

  std::unique_ptr<unsigned char[]> m_buffer;
  const unsigned char* m_begin = m_buffer.get();  // the bytes of the last fill (the buffer or a view)
  const unsigned char* m_pos = m_begin;
  const unsigned char* m_end = m_begin;
  uint64_t m_delivered = 0;  // bytes delivered before m_begin
  bool m_failed = false;
  bool m_ended = false;
};

// Reads a C FILE opened with "rb" by its user, who also closes it.
class CGDSfile : public CGDSByteSource {
 public:
  CGDSfile() = default;
  explicit CGDSfile(FILE* f) { SetFile(f); }
  void SetFile(FILE* f) {
    m_file = f;
    ResetBuffer();
  }
  FILE* GetFile() const { return m_file; }
  uint64_t ProgressPosition() const override { return Position(); }

 protected:
  long Fill(unsigned char* buf, size_t cap) override;

 private:
  FILE* m_file = nullptr;
};

// Reads bytes held in memory that stand at a given byte of a file, so that
// positions (and the offsets in error messages) are those of the file.
class CGDSMemorySource : public CGDSByteSource {
 public:
  void Reset(const unsigned char* data, size_t size, uint64_t fileOffset) {
    ResetBuffer();
    SetBasePosition(fileOffset);
    m_data = data;
    m_size = size;
    m_next = 0;
  }
  uint64_t ProgressPosition() const override { return Position(); }

 protected:
  long Fill(unsigned char* buf, size_t cap) override {
    size_t n = std::min(cap, m_size - m_next);
    if (n) std::memcpy(buf, m_data + m_next, n);
    m_next += n;
    return static_cast<long>(n);
  }
  // The bytes are read where they lie.
  long FillView(const unsigned char** data) override {
    const size_t n = std::min<size_t>(m_size - m_next, size_t(LONG_MAX));
    *data = m_data + m_next;
    m_next += n;
    return static_cast<long>(n);
  }

 private:
  const unsigned char* m_data = nullptr;
  size_t m_size = 0;
  size_t m_next = 0;
};

// Reads through zlib: gzip-compressed or plain files.
class CGZipGDS : public zlib::CGZip, public CGDSByteSource {
 public:
  // Buffered reads; zlib::CGZip::Read stays reachable by its full name.
  using CGDSByteSource::Read;
  bool Open(const char* path, int mode) {
    ResetBuffer();
    m_compressedPos = 0;
    return zlib::CGZip::Open(path, mode);
  }
  // The compressed position moves only when the buffer is refilled; asking
  // zlib for it costs a system call, so it is taken once per refill.
  uint64_t ProgressPosition() const override { return m_compressedPos; }
  // Reads what is left after the last record and checks the gzip trailer
  // (CRC and length of the data): false when the data were cut short or do
  // not match it. A reader that stops at its last record would otherwise
  // take a damaged file for a complete one.
  bool ReadToEnd() { return CGDSByteSource::ReadToEnd() && !HasError(); }
  // The message for a file that fails ReadToEnd; %s takes its path.
  static constexpr const char* kDamagedMessage =
      "The gzip file %s is damaged: its data are cut short or fail their check (CRC or length).";

 protected:
  long Fill(unsigned char* buf, size_t cap) override {
    long got = zlib::CGZip::Read(buf, cap);
    m_compressedPos = CompressedBytesRead();
    return got;
  }

 private:
  uint64_t m_compressedPos = 0;
};

// The bytes of a GDSII file in file order for a reading thread that hands
// them on in parts: the file itself, or the inflated data of a gzip file
// (one stream: one thread inflates it).
class CGDSRawInput {
 public:
  virtual ~CGDSRawInput() = default;
  // Reads up to n bytes into buf; fewer only at the end of the data, with
  // *failed set when that end is an I/O or decompression error (a gzip
  // member cut short or failing its CRC or length check included).
  virtual size_t Read(unsigned char* buf, size_t n, bool* failed) = 0;
  // Bytes of the file consumed so far: compressed bytes for gzip, for
  // progress as a one-thread read counts it.
  virtual uint64_t Consumed() const = 0;
  virtual bool Zipped() const = 0;
};

// A plain file opened with "rb" by its user, who also closes it.
class CGDSRawFile : public CGDSRawInput {
 public:
  explicit CGDSRawFile(FILE* file) : m_file(file) {}
  size_t Read(unsigned char* buf, size_t n, bool* failed) override;
  uint64_t Consumed() const override { return m_consumed; }
  bool Zipped() const override { return false; }

 private:
  FILE* m_file;
  uint64_t m_consumed = 0;
};

// The inflated data of a gzip file (every member, trailers checked). zlib is
// asked for them in the pieces CGZipGDS asks for: what a damaged member
// delivers before its damage depends on them, and a read through this input
// meets the damage where a one-thread read meets it.
class CGDSRawGzip : public CGDSRawInput {
 public:
  CGDSRawGzip() : m_buffer(new unsigned char[CGDSByteSource::kBufferSize]) {}
  // False when the file does not open or does not start with a gzip header.
  bool Open(const char* path);
  size_t Read(unsigned char* buf, size_t n, bool* failed) override;
  uint64_t Consumed() const override { return m_consumed; }
  bool Zipped() const override { return true; }

 private:
  zlib::CGZip m_gz;
  std::unique_ptr<unsigned char[]> m_buffer;
  size_t m_pos = 0;
  size_t m_end = 0;
  bool m_ended = false;
  bool m_failed = false;
  uint64_t m_consumed = 0;
};

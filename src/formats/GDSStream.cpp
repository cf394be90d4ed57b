/*
 * Reads and writes big-endian GDSII values. CGDSfstream does so directly on an fstream.
 * CGDSByteSource serves reads from one buffer that Refill and Skip replace, and m_delivered keeps
 * Position continuous across those replacements. The raw inputs hand a reading thread either the
 * plain bytes or the inflated gzip data, in buffer-sized pieces.
 */
#include "formats/GDSStream.h"

#include <algorithm>

CGDSfstream& CGDSfstream::WriteByte(unsigned char c) {
  put(static_cast<char>(c));
  return *this;
}

CGDSfstream& CGDSfstream::WriteShort(int v) {
  // The high byte is written first: 0x1234 is written as 0x12 then 0x34.
  m_scratch[0] = static_cast<unsigned char>((v >> 8) & 0xFF);
  m_scratch[1] = static_cast<unsigned char>(v & 0xFF);
  write(reinterpret_cast<const char*>(m_scratch), 2);
  return *this;
}

CGDSfstream& CGDSfstream::WriteInt(int32_t v) {
  uint32_t u = static_cast<uint32_t>(v);
  for (int i = 3; i >= 0; --i, u >>= 8) m_scratch[i] = static_cast<unsigned char>(u);
  write(reinterpret_cast<const char*>(m_scratch), 4);
  return *this;
}

CGDSfstream& CGDSfstream::WriteReal(double x) {
  GDSRealBytes(x, m_scratch);
  write(reinterpret_cast<const char*>(m_scratch), 8);
  return *this;
}

CGDSfstream& CGDSfstream::ReadByte(unsigned char& c) {
  int got = get();
  // At end of file, c keeps its earlier value.
  if (got != traits_type::eof()) c = static_cast<unsigned char>(got);
  return *this;
}

CGDSfstream& CGDSfstream::ReadShort(uint16_t& v) {
  std::memset(m_scratch, 0, sizeof m_scratch);
  for (int i = 0; i < 2; ++i) {
    int got = get();
    // A missing byte reads as 0: 0xAB followed by end of file gives 0xAB00.
    m_scratch[i] = got == traits_type::eof() ? 0 : static_cast<unsigned char>(got);
  }
  v = static_cast<uint16_t>((m_scratch[0] << 8) | m_scratch[1]);
  return *this;
}

CGDSfstream& CGDSfstream::ReadShort(int16_t& v) {
  uint16_t u;
  ReadShort(u);
  v = static_cast<int16_t>(u);
  return *this;
}

bool CGDSByteSource::Refill() {
  if (m_ended) return false;
  // The bytes of the last fill count as delivered before the buffer is dropped, so Position never
  // moves back.
  m_delivered += static_cast<uint64_t>(m_pos - m_begin);
  m_begin = m_pos = m_end = m_buffer.get();
  const unsigned char* data = nullptr;
  long got = FillView(&data);
  if (got <= 0) {
    // A negative count marks failure; either way the source is ended, and later refills return
    // false at once.
    if (got < 0) m_failed = true;
    m_ended = true;
    return false;
  }
  m_begin = m_pos = data;
  m_end = data + got;
  return true;
}

// Copies up to n bytes into dst (or passes over them when dst is null),
// refilling the buffer as needed; returns how many bytes there were.
size_t CGDSByteSource::ReadSlow(unsigned char* dst, size_t n) {
  size_t done = 0;
  while (done < n) {
    size_t have = static_cast<size_t>(m_end - m_pos);
    if (have == 0) {
      if (!Refill()) break;
      continue;
    }
    size_t take = std::min(have, n - done);
    if (dst) std::memcpy(dst + done, m_pos, take);
    m_pos += take;
    done += take;
  }
  return done;
}

size_t CGDSByteSource::Skip(size_t n) {
  const size_t have = static_cast<size_t>(m_end - m_pos);
  // A source that can pass bytes jumps past the rest directly: with have 100, n 1000 and 900
  // passed, Skip returns 1000; if only 500 pass, ReadSlow tries the last 400.
  if (n > have && !m_ended) {
    const size_t passed = Pass(n - have);
    if (passed > 0) {
      // The buffer is used up and the bytes passed count as delivered.
      m_delivered += static_cast<uint64_t>(m_end - m_begin) + passed;
      m_begin = m_pos = m_end = m_buffer.get();
      return have + passed + (have + passed < n ? ReadSlow(nullptr, n - have - passed) : 0);
    }
  }
  return ReadSlow(nullptr, n);
}

bool CGDSByteSource::AtEnd() { return m_pos == m_end && !Refill(); }

long CGDSfile::Fill(unsigned char* buf, size_t cap) {
  if (!m_file) return 0;
  size_t got = std::fread(buf, 1, cap, m_file);
  // Zero bytes with the error flag set report -1; zero bytes without it mean the end.
  if (got == 0 && std::ferror(m_file)) return -1;
  return static_cast<long>(got);
}

bool CGDSByteSource::ReadToEnd() {
  if (Failed()) return false;
  // The loop stops at the first short skip, which means either the end or an error.
  while (Skip(kBufferSize) == kBufferSize) {
  }
  return !Failed();
}

size_t CGDSRawFile::Read(unsigned char* buf, size_t n, bool* failed) {
  const size_t got = std::fread(buf, 1, n, m_file);
  m_consumed += got;
  if (got < n) *failed = std::ferror(m_file) != 0;
  return got;
}

bool CGDSRawGzip::Open(const char* path) {
  m_pos = m_end = 0;
  m_ended = m_failed = false;
  m_consumed = 0;
  if (!m_gz.Open(path, zlib::CZipper::ModeRead)) return false;
  if (m_gz.IsZipped()) return true;
  m_gz.Close();
  return false;
}

size_t CGDSRawGzip::Read(unsigned char* buf, size_t n, bool* failed) {
  size_t done = 0;
  while (done < n) {
    if (m_pos == m_end) {
      if (m_ended) {
        *failed = m_failed;
        break;
      }
      m_pos = m_end = 0;
      // zlib is read in pieces of kBufferSize, the size CGZipGDS asks for, so damage shows at the
      // same point in both reads.
      const long got = m_gz.Read(m_buffer.get(), CGDSByteSource::kBufferSize);
      // Asking zlib for its position costs a system call: once a refill.
      const uint64_t at = m_gz.CompressedBytesRead();
      // The consumed count only ever rises.
      if (at > m_consumed) m_consumed = at;
      if (got <= 0) {
        m_ended = true;
        m_failed = got < 0;
        // The loop goes back so that the ended branch reports the failure and stops.
        continue;
      }
      m_end = static_cast<size_t>(got);
    }
    const size_t take = std::min(n - done, m_end - m_pos);
    std::memcpy(buf + done, m_buffer.get() + m_pos, take);
    m_pos += take;
    done += take;
  }
  return done;
}

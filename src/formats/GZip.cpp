/*
 * Reads and writes gzip files through zlib's gzFile calls, with Open choosing one direction and
 * SetMode recording it so every later call can check it. A failed read sets m_error, and that
 * error stays set until the next Open. ReadAll builds on Read, and CompressedBytesRead reports the
 * compressed position for progress.
 */
#include "formats/GZip.h"

#include <climits>
#include <cstring>
#include <vector>

namespace zlib {

CGZip::~CGZip() {
  // Closed here too, so an object dropped while open does not leak its zlib handle.
  if (m_file) gzclose(m_file);
}

bool CGZip::Open(const char* path, int mode) {
  if (m_file || !path) return false;
  if (mode == ModeWrite) {
    m_file = gzopen(path, "wb");
  } else if (mode == ModeRead) {
    m_file = gzopen(path, "rb");
    // zlib needs gzbuffer before the first read; this widens its input buffer to 256 KiB.
    if (m_file) gzbuffer(m_file, 256 * 1024);
  }
  m_error = false;
  // A failed open records ModeClosed, so Read and Write refuse the object until a later Open
  // succeeds.
  SetMode(m_file ? mode : ModeClosed);
  return m_file != nullptr;
}

bool CGZip::Close() {
  if (!m_file) return false;
  int rc = gzclose(m_file);
  m_file = nullptr;
  return rc == Z_OK;
}

long CGZip::Read(void* buffer, size_t length) {
  if (!m_file || m_mode != ModeRead) return 0;
  if (m_error) return -1;
  // gzread returns an int, so one call is capped at UINT_MAX / 2; a larger request gets a short
  // count, which is then judged below.
  unsigned len = length > UINT_MAX / 2 ? UINT_MAX / 2 : static_cast<unsigned>(length);
  int got = gzread(m_file, buffer, len);
  if (got < 0) {
    m_error = true;
    return -1;
  }
  if (static_cast<unsigned>(got) < len) {
    // A short count is the end of the data, unless zlib recorded an error
    // (a member cut short shows as Z_BUF_ERROR "unexpected end of file").
    int err = Z_OK;
    gzerror(m_file, &err);
    if (err != Z_OK) {
      m_error = true;
      return got > 0 ? got : -1;
    }
  }
  return got;
}

bool CGZip::Write(const void* data, size_t length) {
  if (!m_file || m_mode != ModeWrite) return false;
  const char* p = static_cast<const char*>(data);
  while (length > 0) {
    // Parts of at most 1 GiB keep each count within gzwrite's int result; 3 GiB goes as three
    // parts.
    unsigned part = length > (1u << 30) ? (1u << 30) : static_cast<unsigned>(length);
    if (gzwrite(m_file, p, part) != static_cast<int>(part)) return false;
    p += part;
    length -= part;
  }
  return true;
}

bool CGZip::WriteString(const char* text) { return text && Write(text, std::strlen(text)); }

bool CGZip::SetParams() {
  if (!m_file || m_mode != ModeWrite) return false;
  return gzsetparams(m_file, m_level, m_strategy) == Z_OK;
}

bool CGZip::ReadAll(unsigned char** buffer, size_t* length) {
  *length = 0;
  if (!m_file || m_mode != ModeRead) return false;
  if (m_chunkSize == 0) m_chunkSize = 1024;
  std::vector<std::vector<unsigned char>> chunks;
  long got = 0;
  for (;;) {
    std::vector<unsigned char> chunk(static_cast<size_t>(m_chunkSize));
    got = Read(chunk.data(), chunk.size());
    // The loop stops at 0 (end of the data) or -1 (error); on an error no buffer is allocated and
    // *buffer is left as it was.
    if (got < 1) break;
    chunk.resize(static_cast<size_t>(got));
    *length += chunk.size();
    chunks.push_back(std::move(chunk));
  }
  if (got < 0) return false;
  *buffer = new unsigned char[*length ? *length : 1];
  size_t at = 0;
  for (const auto& c : chunks) {
    std::memcpy(*buffer + at, c.data(), c.size());
    at += c.size();
  }
  return *length != 0;
}

bool CGZip::Eof() const { return !m_file || gzeof(m_file); }

// gzdirect is true for a file read as plain data.
bool CGZip::IsZipped() const { return m_file && !gzdirect(m_file); }

uint64_t CGZip::CompressedBytesRead() const {
  if (!m_file || m_mode != ModeRead || m_error) return 0;
  int err = Z_OK;
  gzerror(m_file, &err);
  // After a data or I/O error the offset means nothing, so 0 is reported.
  if (err == Z_DATA_ERROR || err == Z_ERRNO) return 0;
  z_off_t off = gzoffset(m_file);
  return off < 0 ? 0 : static_cast<uint64_t>(off);
}

}  // namespace zlib

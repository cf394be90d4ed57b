// A file written under a temporary name beside its target and renamed over
// the target only when every byte has reached the file: a failed or
// abandoned write leaves an existing target untouched. Buffered; the GDSII
// writer and the vertex text export write through it.
#pragma once
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

class COutFile {
 public:
  COutFile() = default;
  COutFile(const COutFile&) = delete;
  COutFile& operator=(const COutFile&) = delete;
  // Abandons an uncommitted file (the temporary is removed).
  ~COutFile();

  // Creates the temporary file beside path; false (with Error() set) when it
  // can't be created.
  bool Open(const char* path);
  bool IsOpen() const { return m_fd >= 0; }

  void Put(const void* data, size_t n) {
    std::memcpy(Reserve(n), data, n);
    m_used += n;
  }
  void Put(const std::string& text) { Put(text.data(), text.size()); }
  // Room for n more bytes, to be filled by the caller and taken by Advance.
  unsigned char* Reserve(size_t n) {
    if (m_used + n > m_buf.size()) FlushOrGrow(n);
    return m_buf.data() + m_used;
  }
  void Advance(size_t n) { m_used += n; }

  // Writes what is buffered, closes the temporary file and renames it over
  // the target. False (with Error() set) on any failure; the temporary is
  // then removed and the target left as it was.
  bool Commit();
  // Closes and removes the temporary file.
  void Abandon();

  // The reason of the last failure (without the path).
  const std::string& Error() const { return m_error; }
  const std::string& TargetPath() const { return m_target; }

 private:
  void FlushOrGrow(size_t n);
  bool Flush();
  void Fail(const char* what, int err);

  int m_fd = -1;
  std::string m_target;
  std::string m_temp;
  std::vector<unsigned char> m_buf;
  size_t m_used = 0;
  bool m_failed = false;
  std::string m_error;
};
